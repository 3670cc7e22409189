/*
 * Closes a register period from the amounts the operator counted. The first show queues FormShow,
 * which loads the transfer accounts, the period and the payment forms, and builds one amount
 * editor per form. BtnOkClick asks for the releases, gathers everything into one ResumoFechamento
 * and records it; the totals, the messages and the printout then work from that same summary. The
 * recording is the dividing point: a failure before it leaves the dialog open for another try,
 * while a failure in the totals or messages after it does not stop the printout.
 */
#include "cash_receivables/register/UFechamento.h"

#include "cash_receivables/register/ConferenciaCaixa.h"
#include "cash_receivables/register/RelatorioControleCaixa.h"
#include "cash_receivables/register/SaidasCaixa.h"
#include "core/data/ImpressaoGerencial.h"
#include "core/data/Impressora.h"
#include "core/data/UDM.h"
#include "core/routines/Estacao.h"
#include "core/routines/Globais.h"
#include "core/routines/Mensagens.h"
#include "core/routines/TeclasForm.h"
#include "core/screens/USenhaEspecial.h"
#include "platform/base/DateUtils.h"
#include "platform/ui/CurrencyEdit.h"

#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace caixa;

namespace {

// A display field that neither Tab nor a mouse click can focus, so the operator moves between the
// fields that take input.
QLineEdit *SoLeitura(QWidget *pai, const char *nome)
{
    auto *e = new QLineEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    return e;
}

} // namespace

TFrmFechamento::TFrmFechamento(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmFechamento"));
    setWindowTitle(QStringLiteral("Fechamento do Caixa"));
    iModeloDocumento = iModeloDocumentoCaixa;

    EdtCodCaixa = SoLeitura(this, "EdtCodCaixa");
    EdtCodCaixa->setMaximumWidth(70);
    EdtNomeCaixa = SoLeitura(this, "EdtNomeCaixa");
    EdtDataAbertura = SoLeitura(this, "EdtDataAbertura");
    EdtHoraAbertura = SoLeitura(this, "EdtHoraAbertura");
    // The closing takes the moment of the click.
    EdtDataFechamento = SoLeitura(this, "EdtDataFechamento");
    EdtHoraFechamento = SoLeitura(this, "EdtHoraFechamento");
    for (QLineEdit *e : {EdtDataAbertura, EdtDataFechamento, EdtHoraAbertura, EdtHoraFechamento})
        e->setMaximumWidth(110);

    DBGrid1 = new QTableWidget(0, 2, this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setHorizontalHeaderLabels({QStringLiteral("Forma de Pagamento"), QStringLiteral("Valor")});
    DBGrid1->verticalHeader()->hide();
    DBGrid1->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    DBGrid1->setColumnWidth(1, 150);
    // The grid takes no focus itself; the amount editors that CarregaFormas puts in its cells do,
    // and they form the tab chain.
    DBGrid1->setFocusPolicy(Qt::NoFocus);
    DBGrid1->setSelectionMode(QAbstractItemView::NoSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);

    cbxContas1 = new QComboBox(this);
    cbxContas1->setObjectName(QStringLiteral("cbxContas1"));
    cbxContas2 = new QComboBox(this);
    cbxContas2->setObjectName(QStringLiteral("cbxContas2"));
    // Transfers and the fund refuse negative amounts, as the counted amounts do in CarregaFormas.
    auto moeda = [this](const char *nome) {
        auto *e = new pdv::ui::CurrencyEdit(this);
        e->setObjectName(QString::fromLatin1(nome));
        e->setAllowNegative(false);
        return e;
    };
    EdtValor1 = moeda("EdtValor1");
    EdtValor2 = moeda("EdtValor2");
    edtVrFundoDeCaixa = moeda("edtVrFundoDeCaixa");
    QFont grande = edtVrFundoDeCaixa->font();
    grande.setPointSize(grande.pointSize() + 2);
    edtVrFundoDeCaixa->setFont(grande);

    BtnOk = new QPushButton(QStringLiteral("&Fechar Caixa"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    // Qt makes the push buttons of a dialog auto-default, so Enter in a field could press one of
    // them. Here Enter moves to the next field, so both buttons turn that off.
    BtnOk->setAutoDefault(false);
    BtnSair = new QPushButton(QStringLiteral("&Sair"), this);
    BtnSair->setObjectName(QStringLiteral("BtnSair"));
    BtnSair->setAutoDefault(false);
    lblStatus = new QLabel(QStringLiteral("Enter: próximo campo   ESC p/Sair"), this);
    lblStatus->setObjectName(QStringLiteral("StatusBar1"));

    auto *topo = new QGridLayout;
    topo->addWidget(new QLabel(QStringLiteral("Caixa"), this), 0, 0);
    auto *caixa = new QHBoxLayout;
    caixa->addWidget(EdtCodCaixa);
    caixa->addWidget(EdtNomeCaixa, 1);
    topo->addLayout(caixa, 0, 1, 1, 3);
    topo->setColumnStretch(3, 1);
    topo->addWidget(new QLabel(QStringLiteral("Abertura"), this), 1, 0);
    topo->addWidget(EdtDataAbertura, 1, 1);
    topo->addWidget(EdtHoraAbertura, 1, 2);
    topo->addWidget(new QLabel(QStringLiteral("Fechamento"), this), 2, 0);
    topo->addWidget(EdtDataFechamento, 2, 1);
    topo->addWidget(EdtHoraFechamento, 2, 2);

    auto *gbFormas = new QGroupBox(QStringLiteral("Formas para Repasse"), this);
    gbFormas->setObjectName(QStringLiteral("gbFormas"));
    auto *lf = new QVBoxLayout(gbFormas);
    lf->addWidget(DBGrid1);

    auto *gbTransf = new QGroupBox(QStringLiteral("Transferências"), this);
    gbTransf->setObjectName(QStringLiteral("gbTransferencias"));
    auto *lt = new QGridLayout(gbTransf);
    auto *l1 = new QLabel(QStringLiteral("Conta &1"), gbTransf);
    l1->setBuddy(cbxContas1);
    auto *l2 = new QLabel(QStringLiteral("Conta &2"), gbTransf);
    l2->setBuddy(cbxContas2);
    lt->addWidget(l1, 0, 0);
    lt->addWidget(cbxContas1, 0, 1);
    lt->addWidget(EdtValor1, 0, 2);
    lt->addWidget(l2, 1, 0);
    lt->addWidget(cbxContas2, 1, 1);
    lt->addWidget(EdtValor2, 1, 2);
    auto *lFundo = new QLabel(QStringLiteral("Valor Fundo de Caixa para o dia &seguinte"), gbTransf);
    lFundo->setBuddy(edtVrFundoDeCaixa);
    lt->addWidget(lFundo, 2, 0, 1, 2);
    lt->addWidget(edtVrFundoDeCaixa, 2, 2);
    lt->setColumnStretch(1, 1);
    lt->setRowStretch(3, 1);

    auto *meio = new QHBoxLayout;
    meio->addWidget(gbFormas, 1);
    meio->addWidget(gbTransf, 1);
    auto *botoes = new QHBoxLayout;
    botoes->addWidget(lblStatus, 1);
    botoes->addWidget(BtnOk);
    botoes->addWidget(BtnSair);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(topo);
    layout->addLayout(meio, 1);
    layout->addLayout(botoes);
    resize(900, 520);

    connect(BtnOk, &QPushButton::clicked, this, &TFrmFechamento::BtnOkClick);
    connect(BtnSair, &QPushButton::clicked, this, &QDialog::reject);
    new TeclasForm(this, [this](QKeyEvent *ke, QWidget *alvo) { return EnterAvancaOuPressiona(this, ke, alvo); });
}

// The zero timer runs FormShow after the show event has returned. FormShow may open message boxes
// or reject the dialog, which should happen once the window is shown and not in the middle of
// showing it.
void TFrmFechamento::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_mostrado) {
        m_mostrado = true;
        QTimer::singleShot(0, this, &TFrmFechamento::FormShow);
    }
}

// Both lists are filled from m_contas in the same order, with the account code as item data. The
// first entry is the choice for no transfer, and LeTransferencia relies on that position.
void TFrmFechamento::CarregaContas()
{
    cbxContas1->clear();
    cbxContas2->clear();
    try {
        m_contas = BuscaContasTransferencia();
    } catch (const std::exception &e) {
        // When the search fails, this single entry still gives both lists an index 0 that reads as
        // account 0, so the register can be closed without transfers.
        m_contas = {{0, QStringLiteral("[000] Sem Transferência")}};
        MensagemAtencao(QStringLiteral("Erro ao buscar contas\r") + QString::fromUtf8(e.what()));
    }
    for (const ContaTransferencia &c : m_contas) {
        cbxContas1->addItem(c.texto, c.codigo);
        cbxContas2->addItem(c.texto, c.codigo);
    }
    cbxContas1->setCurrentIndex(0);
    cbxContas2->setCurrentIndex(0);
}

// Row i of the grid, m_formas[i] and edtFormas[i] stand for the same payment form.
// DefineValorForma and CDSFormas pair them by index, so the three must be rebuilt together and in
// the same order.
void TFrmFechamento::CarregaFormas()
{
    try {
        m_formas = BuscaFormasFechamento();
    } catch (const std::exception &e) {
        m_formas.clear();
        MensagemAtencao(QStringLiteral("erro ao buscar as formas de pagamento\r") + QString::fromUtf8(e.what()));
    }
    DBGrid1->setRowCount(int(m_formas.size()));
    // The old pointers are dropped because the table deletes an editor when its row is removed or
    // its cell gets a new widget.
    edtFormas.clear();
    QWidget *anterior = nullptr;
    for (int i = 0; i < m_formas.size(); ++i) {
        auto *item = new QTableWidgetItem(m_formas[i].descricao);
        DBGrid1->setItem(i, 0, item);
        auto *e = new pdv::ui::CurrencyEdit(DBGrid1);
        // The name carries the code of the form and not its row: code 7 in row 0 becomes
        // "edtForma7".
        e->setObjectName(QStringLiteral("edtForma%1").arg(m_formas[i].codigo));
        e->setAllowNegative(false);
        e->setDisplayFormat(QStringLiteral("########0.00"));
        e->setFrame(false);
        DBGrid1->setCellWidget(i, 1, e);
        edtFormas.append(e);
        // The row of the amount being typed stays in sight.
        connect(e, &pdv::ui::CurrencyEdit::cursorPositionChanged, this,
                [this, i] { DBGrid1->scrollTo(DBGrid1->model()->index(i, 1)); });
        if (anterior)
            setTabOrder(anterior, e);
        anterior = e;
    }
    // The chain goes on from the last amount through each account and its value to the fund and
    // the buttons. Without payment forms there is nothing to link from, and the order of creation
    // stays.
    if (anterior) {
        setTabOrder(anterior, cbxContas1);
        setTabOrder(cbxContas1, EdtValor1);
        setTabOrder(EdtValor1, cbxContas2);
        setTabOrder(cbxContas2, EdtValor2);
        setTabOrder(EdtValor2, edtVrFundoDeCaixa);
        setTabOrder(edtVrFundoDeCaixa, BtnOk);
        setTabOrder(BtnOk, BtnSair);
    }
}

// The period is checked before the forms are loaded, since a closing without an open period has
// nothing to refer to. A failed search also ends here, with an empty period in m_periodo.
void TFrmFechamento::FormShow()
{
    CarregaContas();
    try {
        m_periodo = BuscaPeriodoCaixa(iIdCaixa);
    } catch (const std::exception &e) {
        m_periodo = {};
        MensagemAtencao(QStringLiteral("Erro ao buscar o caixa\r") + QString::fromUtf8(e.what()));
    }
    if (!m_periodo.existe) {
        MensagemAtencao(QStringLiteral("Não Existe Caixa Aberto"));
        // The rejection is queued so that FormShow returns before the dialog closes.
        QTimer::singleShot(0, this, &QDialog::reject);
        return;
    }
    EdtDataAbertura->setText(DateToStr(m_periodo.dataAbre));
    EdtHoraAbertura->setText(m_periodo.horaAbre.toString(QStringLiteral("HH:mm")));
    CarregaFormas();
    BuscaCaixa();
    // This time is for display while the operator types; BtnOkClick replaces it with the one that
    // is recorded.
    const QDateTime agora = DataHoraAtual();
    EdtDataFechamento->setText(DateToStr(agora.date()));
    EdtHoraFechamento->setText(agora.time().toString(QStringLiteral("HH:mm")));
    if (!edtFormas.isEmpty())
        edtFormas.first()->setFocus();
    else
        edtVrFundoDeCaixa->setFocus();
}

void TFrmFechamento::BuscaCaixa()
{
    EdtCodCaixa->setText(QString::number(iCodCaixa));
    try {
        const QString desc = DM->RetornaStringTabela(QStringLiteral("DESC_CAI"), QStringLiteral("CAIXA"),
                                                     QStringLiteral("COD_CAI"), iCodCaixa,
                                                     {{QStringLiteral("COD_EMP"), iCodEmpresa}});
        // An empty description can mean a register without a name or no register at all. The
        // second query asks for the code itself, and a result of 0 is read as no such row, so a
        // nameless register gives no warning.
        if (desc.isEmpty() && DM->RetornaIntegerTabela(QStringLiteral("COD_CAI"), QStringLiteral("CAIXA"),
                                                        QStringLiteral("COD_CAI"), iCodCaixa,
                                                        {{QStringLiteral("COD_EMP"), iCodEmpresa}}) == 0)
            MensagemAviso(QStringLiteral("Caixa não Cadastrado"));
        EdtNomeCaixa->setText(desc);
    } catch (const std::exception &e) {
        MensagemAtencao(QStringLiteral("Erro ao buscar o caixa\r") + QString::fromUtf8(e.what()));
    }
}

// A code that is not in the grid changes nothing, so the forms must be loaded before this is
// called.
void TFrmFechamento::DefineValorForma(int codigo, Currency valor)
{
    for (int i = 0; i < m_formas.size(); ++i)
        if (m_formas[i].codigo == codigo)
            edtFormas[i]->setValue(valor);
}

// The amounts go into a copy, so m_formas stays as it was loaded. The second bound keeps the loop
// inside the editors if the lists differ in length, and the forms left over keep their loaded
// amount.
QList<FormaCaixa> TFrmFechamento::CDSFormas() const
{
    QList<FormaCaixa> formas = m_formas;
    for (int i = 0; i < formas.size() && i < edtFormas.size(); ++i)
        formas[i].valor = edtFormas[i]->value();
    return formas;
}

Transferencia TFrmFechamento::LeTransferencia(QComboBox *lista, pdv::ui::CurrencyEdit *valor) const
{
    Transferencia t;
    // Index 0 is the entry for no transfer and -1 an empty list; both give account 0. With index 2
    // and item data 15 the account is 15. The typed amount is returned in either case.
    t.conta = lista->currentIndex() > 0 ? lista->currentData().toInt() : 0;
    t.texto = lista->currentText();
    t.valor = valor->value();
    return t;
}

void TFrmFechamento::BtnOkClick()
{
    if (!PedeSenhaEspecial(QStringLiteral("Y75276")))
        return;
    // The period's id is read once, so the recording and the report use the same one even if the
    // global changes while the dialogs below are open.
    const int idCaixa = iIdCaixa;
    BtnOk->setEnabled(false);
    // The destructor turns the button on again on each way out, be it a refused password, a "no"
    // to the question, a failed recording or an exception.
    struct Reabilita {
        QPushButton *b;
        ~Reabilita() { b->setEnabled(true); }
    } reabilita{BtnOk};

    // One moment serves the screen, the recording, the totals and the messages. It is taken before
    // the questions, so the time spent answering them does not move the end of the period.
    const QDateTime momento = DataHoraAtual();
    EdtDataFechamento->setText(DateToStr(momento.date()));
    EdtHoraFechamento->setText(momento.time().toString(QStringLiteral("HH:mm")));
    // The closing screen is opened with Tag 0: the release is asked again.
    if (Tag == 0 && !PedeSenhaEspecial(QStringLiteral("Y75276")))
        return;
    // The receipts the authority has not authorized yet are told before
    // the question, so the operator may send them first.
    try {
        const QString aviso = AvisoNFCeNaoAutorizadas(ContaNFCeNaoAutorizadas());
        if (!aviso.isEmpty())
            MensagemAtencao(aviso);
    } catch (const std::exception &) {
        // The count is a courtesy: the closing goes on without it.
    }
    if (Pergunta(QStringLiteral("Deseja fechar o Caixa?")) != IDYES)
        return;

    ResumoFechamento r;
    r.periodo = m_periodo;
    r.dados.idCaixa = idCaixa;
    r.dados.momento = momento;
    r.dados.contados = CDSFormas();
    // Both transfers are passed on even when unused, with account 0 standing for none.
    r.dados.transferencias = {LeTransferencia(cbxContas1, EdtValor1), LeTransferencia(cbxContas2, EdtValor2)};
    r.dados.fundo = edtVrFundoDeCaixa->value();
    GravacaoFechamento gravacao;
    try {
        gravacao = GravaFechamento(r.dados);
    } catch (const std::exception &e) {
        MensagemAtencao(QStringLiteral("Erro ao gravar o Fechamento do Caixa\r\r") + QString::fromUtf8(e.what()));
        // The dialog stays open with the typed values, so the operator can try again.
        return;
    }
    // Set right after the recording, so Gravado() tells the truth even if a later step fails or
    // the printout is still being confirmed.
    m_gravado = true;
    DM->VerificaCaixaAberto(0);

    // The time of issue, read again after the recording; it can be later than the closing moment
    // in r.dados.momento.
    r.agora = DataHoraAtual();
    r.usuario = sNomeUsuario;
    r.codUsuario = iCodUsuario;
    r.codCaixa = iCodCaixa;
    r.computador = RetornaNomeComputador();
    try {
        // Read before the totals, so an error while searching them does not lose this choice for
        // the printout.
        r.imprimeFormas = Parametro(QStringLiteral("IMP_VALORES_FECHAR_CAIXA")) == QLatin1String("S");
        // The seconds of the opening are dropped: 08:15:42 becomes 08:15:00, and movements from
        // the opening minute stay inside the range.
        const QDateTime inicio(m_periodo.dataAbre,
                               QTime(m_periodo.horaAbre.hour(), m_periodo.horaAbre.minute()));
        r.totais = BuscaTotaisFechamento(inicio, QDateTime(momento.date(), HoraFechamento(momento)), iCodUsuario,
                                         gravacao.sangrias,
                                         Parametro(QStringLiteral("IMP_TOT_VEND_FECHAR_CAIXA")) == QLatin1String("S"));
        EnviaMensagens(r);
    } catch (...) {
        // The period is closed; the totals and messages are a courtesy and
        // the printout below still comes out.
    }
    ImprimeFechamento(r);
    accept();
}

// Sends the summary to the numbers and the address set in the parameters. With neither set it
// returns before building the report, which is needed for the messages alone.
void TFrmFechamento::EnviaMensagens(const ResumoFechamento &r)
{
    const QString numeros = Parametro(QStringLiteral("EVENTO_SMS_FECHA_CAIXA"));
    const QString email = Parametro(QStringLiteral("EVENTO_EMAIL_FECHA_CAIXA"));
    if (numeros.isEmpty() && email.isEmpty())
        return;

    QString arquivo;
    // The report covers the same register, user and period as the closing. If it cannot be built,
    // arquivo stays empty and the messages still go out with their text.
    try {
        SelecaoConferencia s;
        s.empresa = iCodEmpresa;
        s.caixa = iCodCaixa;
        s.usuario = iCodUsuario;
        s.idCaixa = r.dados.idCaixa;
        s.dataIni = r.periodo.dataAbre;
        s.horaIni = r.periodo.horaAbre.toString(QStringLiteral("HH:mm:ss"));
        s.dataFin = r.dados.momento.date();
        s.horaFin = HoraFechamento(r.dados.momento).toString(QStringLiteral("HH:mm:ss"));
        s.agora = r.agora;
        const ConferenciaCarregada c = ConferenciaCaixa().Carrega(s);
        const TextosSelecao textos{ItemSelecao(iCodEmpresa, sNomeFantasia), ItemSelecao(iCodCaixa, EdtNomeCaixa->text()),
                                   ItemSelecao(iCodUsuario, sNomeUsuario)};
        arquivo = FecharCaixa(s, textos, c, true, true);
    } catch (...) {
        arquivo.clear();
    }

    const QString texto = TextoFechamento(r);
    const QString caixa = QString::number(iCodCaixa);
    if (!numeros.isEmpty()) {
        iStatusInternet = -1;
        try {
            EnviaWhatsappCaixa(Parametro(QStringLiteral("ZUDAZEVOV_SENHA_INTERNO")), sNomeFantasia, numeros,
                               QStringLiteral("Fechamento de Caixa [ *") + caixa + QStringLiteral("* ]#####") + texto,
                               arquivo);
        } catch (...) {
            return;
        }
    }
    if (!email.isEmpty()) {
        EmailCaixa e;
        e.para = email;
        e.anexo = arquivo;
        e.assunto = QStringLiteral("Fechamento de Caixa [") + caixa + QStringLiteral("] Data: ") +
                    DateToStr(r.dados.momento.date()) + QLatin1Char(' ') +
                    r.dados.momento.time().toString(QStringLiteral("HH:mm")) + QStringLiteral(" ##") + sNomeFantasia;
        // The shared text marks line breaks with "#####" and also holds backticks. For the mail,
        // "A#####B`" becomes "A<br>B" followed by a space. The replacement works on a copy, as
        // texto is const.
        e.corpo = QString(texto).replace(QStringLiteral("#####"), QStringLiteral("<br>")).replace(QLatin1Char('`'), QLatin1Char(' '));
        try {
            EnviaEmailCaixa(e);
        } catch (...) {
        }
        // The attachment is removed after the attempt to mail it, whether that worked or not.
        if (!arquivo.isEmpty() && QFile::exists(arquivo))
            QFile::remove(arquivo);
    }
}

// Prints again until the operator confirms, with no limit on attempts. The attempt number starts
// at 1 and goes to LinhasImpressaoFechamento, so the lines can depend on it. A printing error is
// shown and the question still follows, so the operator decides whether the paper will do.
void TFrmFechamento::ImprimeFechamento(const ResumoFechamento &r)
{
    for (int tentativa = 1;; ++tentativa) {
        try {
            DM->AbreRelatorioGerencialDM();
            for (const QString &linha : LinhasImpressaoFechamento(r, tentativa))
                DM->ImprimeRelatorioGerencialDM(linha);
            DM->FechaRelatorioGerencialDM(0, QStringLiteral("Fechamento de Caixa"));
        } catch (const std::exception &e) {
            MensagemAtencao(QStringLiteral("Erro ao imprimir o Fechamento de Caixa\r") + QString::fromUtf8(e.what()));
        }
        if (Pergunta(QStringLiteral("Confirma que foi feito a impressão?")) == IDYES)
            return;
    }
}
