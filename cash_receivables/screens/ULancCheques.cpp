/*
 * Records the cheques received for a sale and compares their total with the amount the sale
 * expects in cheques. LancaChequesVenda fills the dialog's public fields and runs it; the first
 * show then triggers FormShow, which reads those fields, so they must be set before exec. Each
 * confirmed entry is checked and written, then the form is cleared and the list read back, so the
 * totals come from the recorded cheques and not from what was typed. Every way out passes through
 * reject, which leaves the dialog open until PodeFechar agrees.
 */
#include "cash_receivables/screens/ULancCheques.h"

#include "cash_receivables/data/DadosCrediario.h"
#include "cash_receivables/rules/TextosReceber.h"
#include "cash_receivables/screens/ApoioTelasReceber.h"
#include "core/data/UDM.h"
#include "core/data/untFuncoesBanco.h"
#include "core/routines/Globais.h"
#include "core/routines/Mensagens.h"
#include "core/screens/USenhaEspecial.h"
#include "platform/ui/CurrencyEdit.h"
#include "sale/data/UECF.h"
#include "sale/rules/EstadoVenda.h"
#include "sale/screens/UFechaVenda.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace receber;

namespace {

QLineEdit *CampoData(QWidget *pai, const char *nome)
{
    auto *e = new QLineEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    e->setInputMask(QStringLiteral("99/99/9999;_"));
    return e;
}

// A masked field keeps its slashes, so a blank one reads as "//" and not as an empty string. That
// text, a half-typed date or an impossible one such as 31/02 gives an invalid QDate, which
// BtnOKClick tests with isValid.
QDate LeData(const QLineEdit *e)
{
    return QDate::fromString(e->text(), QStringLiteral("dd/MM/yyyy"));
}

QString TextoData(const QDate &d)
{
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace

TFrmLancCheques::TFrmLancCheques(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmLancCheques"));
    setWindowTitle(QStringLiteral("Lançamento dos Cheques"));

    EdtCodCliente = Codigo(this, "EdtCodCliente");
    EdtNomeCliente = Leitura(this, "EdtNomeCliente");
    BtnConsCli = BotaoConsulta(this, "BtnConsCli");
    EdtCodEmitente = Codigo(this, "EdtCodEmitente");
    EdtNomeEmitente = Texto(this, "EdtNomeEmitente", 100, true);
    BtnConsEmitente = BotaoConsulta(this, "BtnConsEmitente");
    EdtCodBanco = Codigo(this, "EdtCodBanco");
    EdtNomeBanco = Leitura(this, "EdtNomeBanco");
    BtnConsBanco = BotaoConsulta(this, "BtnConsBanco");
    EdtAgencia = Texto(this, "EdtAgencia", 10, true);
    edtDgAgencia = Texto(this, "edtDgAgencia", 5, true);
    EdtConta = Texto(this, "EdtConta", 10, true);
    edtDgConta = Texto(this, "edtDgConta", 5, true);
    EdtNumero = Texto(this, "EdtNumero", 10, true);
    EdtDataEmi = CampoData(this, "EdtDataEmi");
    EdtDataEmi->setReadOnly(true);
    btnDestravarDataEmissao = Botao(this, "btnDestravarDataEmissao", QStringLiteral("Destravar"));
    btnDestravarDataEmissao->setToolTip(QStringLiteral("Destravar Data Emissão"));
    EdtDias = Codigo(this, "EdtDias");
    EdtDataVenc = CampoData(this, "EdtDataVenc");
    EdtValor = Valor(this, "EdtValor");
    EdtObs = Texto(this, "EdtObs", 50, true);
    cod_che = Leitura(this, "cod_che");
    edtChVenda = Valor(this, "edtChVenda", true);
    edtChLancados = Valor(this, "edtChLancados", true);
    edtChDiferenca = Valor(this, "edtChDiferenca", true);

    auto *g = new QGridLayout;
    int l = 0;
    // The row counter l is captured by reference and advanced by each call, so the three calls
    // below take rows 0 to 2 and the fields placed by hand start at row 3. The name spans columns
    // 3 to 7, up to the last column of the grid.
    const auto linha = [&](const QString &rotulo, QWidget *codigo, QWidget *botao, QWidget *nome) {
        g->addWidget(Rotulo(this, rotulo, codigo), l, 0);
        g->addWidget(codigo, l, 1);
        g->addWidget(botao, l, 2);
        g->addWidget(nome, l, 3, 1, 5);
        ++l;
    };
    linha(QStringLiteral("Cliente"), EdtCodCliente, BtnConsCli, EdtNomeCliente);
    linha(QStringLiteral("Emitente"), EdtCodEmitente, BtnConsEmitente, EdtNomeEmitente);
    linha(QStringLiteral("Banco"), EdtCodBanco, BtnConsBanco, EdtNomeBanco);
    g->addWidget(Rotulo(this, QStringLiteral("Agência"), EdtAgencia), l, 0);
    g->addWidget(EdtAgencia, l, 1);
    g->addWidget(edtDgAgencia, l, 2);
    g->addWidget(Rotulo(this, QStringLiteral("Conta"), EdtConta), l, 3);
    g->addWidget(EdtConta, l, 4);
    g->addWidget(edtDgConta, l, 5);
    g->addWidget(Rotulo(this, QStringLiteral("Número"), EdtNumero), l, 6);
    g->addWidget(EdtNumero, l, 7);
    ++l;
    g->addWidget(Rotulo(this, QStringLiteral("Emissão"), EdtDataEmi), l, 0);
    g->addWidget(EdtDataEmi, l, 1);
    g->addWidget(btnDestravarDataEmissao, l, 2);
    g->addWidget(Rotulo(this, QStringLiteral("Dias"), EdtDias), l, 3);
    g->addWidget(EdtDias, l, 4);
    g->addWidget(Rotulo(this, QStringLiteral("Vencimento"), EdtDataVenc), l, 5);
    g->addWidget(EdtDataVenc, l, 6, 1, 2);
    ++l;
    g->addWidget(Rotulo(this, QStringLiteral("Valor"), EdtValor), l, 0);
    g->addWidget(EdtValor, l, 1, 1, 2);
    g->addWidget(Rotulo(this, QStringLiteral("Obs."), EdtObs), l, 3);
    g->addWidget(EdtObs, l, 4, 1, 3);
    g->addWidget(cod_che, l, 7);
    for (int c : {1, 4, 7})
        g->setColumnStretch(c, 1);

    // The column names must match the fields returned by BuscaChequesVenda. VALOR_CHE and COD_CHE
    // are also read back by name, in Buscacheque and BtnExcluirClick, so renaming one here means
    // changing it there too.
    QConsCheque = new pdv::db::ResultModel(this);
    QConsCheque->setColumns({Coluna("COD_CHE", "COD.", 50), Coluna("COD_BANCO", "COD.BANCO", 70),
                             Coluna("NOME_BAN", "BANCO", 140), Coluna("AGENCIA_CHE", "AGÊNCIA", 70),
                             Coluna("CONTA_CHE", "CONTA", 80), Coluna("NUMERO_CHE", "NÚMERO", 80),
                             ColunaMoeda("VALOR_CHE", "VALOR", 80), ColunaData("EMISSAO_CHE", "EMISSÃO", 85),
                             ColunaData("VENCTO_CHE", "VENCTO", 85), Coluna("NOME_CLI", "CLIENTE", 160)});
    DBGrid1 = Grade(this, "DBGrid1", QConsCheque);
    AjustaColunas(DBGrid1, QConsCheque);

    auto *totais = new QHBoxLayout;
    totais->addWidget(Rotulo(this, QStringLiteral("Cheque Venda"), edtChVenda));
    totais->addWidget(edtChVenda);
    totais->addWidget(Rotulo(this, QStringLiteral("Cheques Lançados"), edtChLancados));
    totais->addWidget(edtChLancados);
    totais->addWidget(Rotulo(this, QStringLiteral("Diferença"), edtChDiferenca));
    totais->addWidget(edtChDiferenca);

    BtnOK = Botao(this, "BtnOK", QStringLiteral("&OK"));
    BtnExcluir = Botao(this, "BtnExcluir", QStringLiteral("&Excluir"));
    BtnSair = Botao(this, "BtnSair", QStringLiteral("&Sair"));
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(BtnOK);
    botoes->addWidget(BtnExcluir);
    botoes->addWidget(BtnSair);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(g);
    layout->addLayout(botoes);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(totais);

    // The chain begins at EdtDias, where FormShow and BtnOKClick put the focus, and ends at BtnOK,
    // so a whole cheque can be typed with Tab alone.
    setTabOrder(EdtDias, EdtDataVenc);
    setTabOrder(EdtDataVenc, EdtCodCliente);
    setTabOrder(EdtCodCliente, EdtCodEmitente);
    setTabOrder(EdtCodEmitente, EdtNomeEmitente);
    setTabOrder(EdtNomeEmitente, EdtCodBanco);
    setTabOrder(EdtCodBanco, EdtAgencia);
    setTabOrder(EdtAgencia, edtDgAgencia);
    setTabOrder(edtDgAgencia, EdtConta);
    setTabOrder(EdtConta, edtDgConta);
    setTabOrder(edtDgConta, EdtNumero);
    setTabOrder(EdtNumero, EdtValor);
    setTabOrder(EdtValor, EdtObs);
    setTabOrder(EdtObs, BtnOK);

    connect(BtnOK, &QPushButton::clicked, this, &TFrmLancCheques::BtnOKClick);
    connect(BtnExcluir, &QPushButton::clicked, this, &TFrmLancCheques::BtnExcluirClick);
    connect(BtnSair, &QPushButton::clicked, this, &TFrmLancCheques::reject);
    connect(btnDestravarDataEmissao, &QPushButton::clicked, this, &TFrmLancCheques::btnDestravarDataEmissaoClick);
    connect(BtnConsCli, &QPushButton::clicked, this, &TFrmLancCheques::BtnConsCliClick);
    connect(BtnConsEmitente, &QPushButton::clicked, this, &TFrmLancCheques::BtnConsEmitenteClick);
    connect(BtnConsBanco, &QPushButton::clicked, this, &TFrmLancCheques::BtnConsBancoClick);
    // Customer and issuer share one handler. It tells them apart by the pointer it receives, so
    // each lambda has to pass its own field.
    AoSair(EdtCodCliente, {BtnSair, BtnConsCli}, [this] { EdtCodClienteExit(EdtCodCliente); });
    AoSair(EdtCodEmitente, {BtnSair, BtnConsEmitente}, [this] { EdtCodClienteExit(EdtCodEmitente); });
    AoSair(EdtCodBanco, {BtnSair, BtnConsBanco}, [this] { EdtCodBancoExit(); });
    AoSair(EdtDias, {BtnSair}, [this] { EdtDiasExit(); });
    // F2 opens the lookup that belongs to the field it was pressed in. The result is true only
    // when a lookup was opened; other keys, and F2 elsewhere, return false.
    receber::Teclas(this, [this](QKeyEvent *ke, QWidget *alvo) {
        if (ke->key() != Qt::Key_F2)
            return false;
        if (alvo == EdtCodCliente)
            BtnConsCliClick();
        else if (alvo == EdtCodEmitente)
            BtnConsEmitenteClick();
        else if (alvo == EdtCodBanco)
            BtnConsBancoClick();
        else
            return false;
        return true;
    });
    resize(900, 560);
}

// A dialog can receive more than one show event, for instance after being hidden. The flag keeps
// FormShow to the first one, since running it again would wipe a half-typed cheque.
void TFrmLancCheques::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_mostrado) {
        m_mostrado = true;
        FormShow();
    }
}

// Prepares the form for the next cheque. It leaves cod_che and the three totals alone: the code of
// the last recorded cheque stays visible, and the callers refresh the totals themselves.
void TFrmLancCheques::Limpa()
{
    for (QLineEdit *e : {EdtCodCliente, EdtNomeCliente, EdtCodEmitente, EdtNomeEmitente, EdtCodBanco, EdtNomeBanco,
                         EdtAgencia, edtDgAgencia, EdtConta, edtDgConta, EdtNumero, EdtDias, EdtDataVenc, EdtObs})
        e->clear();
    EdtValor->setValue(Currency());
    EdtDataEmi->setText(TextoData(DataHoraAtual().date()));
    // The sale's customer pays, and is the issuer until another is typed.
    if (iCodCliente > 0) {
        EdtCodCliente->setText(QString::number(iCodCliente));
        // Called by hand because setting the text does not move the focus. It fills the customer's
        // name, which the issuer's name is copied from just below, so it has to run first.
        EdtCodClienteExit(EdtCodCliente);
        EdtCodEmitente->setText(EdtCodCliente->text());
        EdtNomeEmitente->setText(EdtNomeCliente->text());
    }
}

// Limpa zeroes the value, so the expected cheque amount is put in after it. The first cheque is
// thus offered at the full amount, while later ones start from zero.
void TFrmLancCheques::FormShow()
{
    bPagamentoLancado = false;
    Limpa();
    cod_che->clear();
    if (Tag == 0) {
        EdtValor->setValue(cValorCheques);
        edtChVenda->setValue(cValorCheques);
    }
    // Must follow the setting of edtChVenda, because the difference is computed from that field.
    Buscacheque();
    try {
        pdv::db::Query q(&DM->IBDatabase, &DM->IBTRAux);
        BuscaLimiteCheque(EdtCodCliente->text().toInt(), m_cLimValor, m_iLimQuantidade, q, DM->IBTRAux);
    } catch (const std::exception &) {
        m_cLimValor = Currency();
        m_iLimQuantidade = 0;
    }
    Foca(EdtDias);
}

// Turns a number of days into the due date, counted from the current date and not from the issue
// date field: 30 days on 10 March gives 9 April. An empty field leaves the due date as it is, so
// it can also be typed directly. Text that is not a number converts to 0 and is refused like zero
// or a negative.
void TFrmLancCheques::EdtDiasExit()
{
    if (EdtDias->text().isEmpty())
        return;
    const int dias = EdtDias->text().toInt();
    if (dias <= 0) {
        MensagemAtencao(QStringLiteral("Digite a quantidade de dias"));
        Foca(EdtDias);
        return;
    }
    EdtDataVenc->setText(TextoData(DataHoraAtual().date().addDays(dias)));
}

// Looks up the typed code, and either fills the matching name or refuses the client. An empty code
// returns at once without a message, so the field can be left blank while moving around the form.
void TFrmLancCheques::EdtCodClienteExit(QLineEdit *codigo)
{
    if (codigo->text().isEmpty())
        return;
    const bool emitente = codigo == EdtCodEmitente;
    QLineEdit *nome = emitente ? EdtNomeEmitente : EdtNomeCliente;
    std::optional<ClienteCheque> c;
    try {
        c = BuscaClienteCheque(codigo->text().toInt());
    } catch (const std::exception &) {
        MensagemAtencao(QStringLiteral("Erro ao buscar os dados do cliente"));
        if (emitente)
            EdtCodEmitente->setText(EdtCodCliente->text());
        return;
    }
    // The order of the tests matters: the later branches read through c, which holds nothing when
    // the client was not found. Only the credit types CH and PC get past the last one.
    QString recusa;
    if (!c)
        recusa = QStringLiteral("Cliente não Cadastrado");
    else if (c->bBloqueado)
        recusa = emitente ? QStringLiteral("Cliente BLOQUADO") : QStringLiteral("Cliente BLOQUEADO");
    else if (c->sTipoCredito != QLatin1String("CH") && c->sTipoCredito != QLatin1String("PC"))
        recusa = QStringLiteral("Cliente não tem como tipo de crédito CHEQUE/TODOS");
    if (!recusa.isEmpty()) {
        // Clearing the name is what stops a refused customer later, since BtnOKClick checks the
        // customer's name and not the code.
        nome->clear();
        MensagemAtencao(recusa);
        Foca(codigo);
        return;
    }
    nome->setText(c->sNome);
}

// An empty code, an unknown bank and a failed search all leave nome empty, so the three end in the
// same message and the same return to the field.
void TFrmLancCheques::EdtCodBancoExit()
{
    QString nome;
    try {
        nome = EdtCodBanco->text().isEmpty() ? QString() : BuscaNomeBanco(EdtCodBanco->text().toInt());
    } catch (const std::exception &) {
    }
    EdtNomeBanco->setText(nome);
    if (nome.isEmpty()) {
        MensagemAtencao(QStringLiteral("Banco não Cadastrado"));
        Foca(EdtCodBanco);
    }
}

// The issue date is read-only from the constructor on. Once the password is accepted it stays
// editable for as long as this dialog exists; Limpa resets the date, not the lock.
void TFrmLancCheques::btnDestravarDataEmissaoClick()
{
    if (PedeSenhaEspecial(QStringLiteral("P00054"))) {
        EdtDataEmi->setReadOnly(false);
        Foca(EdtDataEmi);
    }
}

// Whatever code the field holds after the lookup goes through the same checks as one typed by
// hand.
void TFrmLancCheques::BtnConsCliClick()
{
    ConsultaCliente(this, 4);
    EdtCodClienteExit(EdtCodCliente);
}

void TFrmLancCheques::BtnConsEmitenteClick()
{
    ConsultaCliente(this, 5);
    EdtCodClienteExit(EdtCodEmitente);
}

// The lookup form is opened by its class name and receives this dialog as a plain QObject pointer.
// The type matters: a QVariant holding another pointer type would be a different value for whoever
// reads it.
void TFrmLancCheques::BtnConsBancoClick()
{
    QVariantMap campos;
    campos.insert(QStringLiteral("Chamador"), QVariant::fromValue<QObject *>(this));
    AbreModal(QStringLiteral("TFrmConsBanco"), this, 4, campos);
}

// Runs the checks from cheapest to most demanding: missing fields, due date, cheques already known
// for the account, then the limits. Any of them can return early, and the typed data then stays on
// screen to be corrected.
void TFrmLancCheques::BtnOKClick()
{
    // What the cheque row cannot go without.
    const QDate emissao = LeData(EdtDataEmi), vencimento = LeData(EdtDataVenc);
    // The first missing item decides which field gets the focus, so the order follows the form.
    // Customer and bank are tested by name, because a code that was typed but not accepted leaves
    // the name empty. An invalid due date sends the operator to EdtDias, from which the date can
    // be worked out. A value of zero or less counts as missing.
    const std::pair<bool, QWidget *> faltas[] = {
        {EdtNomeCliente->text().isEmpty(), EdtCodCliente},
        {EdtCodEmitente->text().isEmpty(), EdtCodEmitente},
        {EdtNomeBanco->text().isEmpty(), EdtCodBanco},
        {EdtNumero->text().trimmed().isEmpty(), EdtNumero},
        {!emissao.isValid(), EdtDataEmi},
        {!vencimento.isValid(), EdtDias},
        {EdtValor->value() <= Currency(), EdtValor},
    };
    for (const auto &[falta, campo] : faltas) {
        if (falta) {
            MensagemAtencao(QStringLiteral("Preencha os dados do cheque"));
            Foca(campo);
            return;
        }
    }
    // The comparison is strict: a cheque due today passes, one due yesterday needs the password.
    if (DataHoraAtual().date() > vencimento && !PedeSenhaEspecial(QStringLiteral("A00014"))) {
        Foca(EdtDataVenc);
        return;
    }
    int quantidade = 0;
    Currency soma;
    try {
        pdv::db::Query q(&DM->IBDatabase, &DM->IBTRAux);
        if (!VerificaChequesCliente(EdtCodBanco->text().toInt(), EdtAgencia->text(), EdtConta->text(), q, DM->IBTRAux,
                                    quantidade, soma, EdtNumero->text())) {
            Foca(EdtNumero);
            return;
        }
    } catch (const std::exception &e) {
        // Without an answer about the account's cheques the limits below cannot be judged, so
        // nothing is recorded.
        MensagemAtencao(QStringLiteral("Erro ao verificar os cheques do cliente\r") + QString::fromUtf8(e.what()));
        return;
    }
    // The added 1 is the cheque on screen. With a limit of 3 and 2 cheques found, 3 is allowed;
    // with 3 found, 4 exceeds it and the password is asked for. A limit of zero turns this check
    // off.
    if (m_iLimQuantidade > 0 && quantidade + 1 > m_iLimQuantidade && !PedeSenhaEspecial(QStringLiteral("A00017"))) {
        MensagemAtencao(QStringLiteral("Não é possivel receber este cheque"));
        return;
    }
    // Reaching the limit exactly is allowed: with a limit of 1000 and 800 already found, a cheque
    // of 200 passes and one of 200.01 needs the password. Here too a limit of zero means no check.
    if (m_cLimValor > Currency() && EdtValor->value() + soma > m_cLimValor &&
        !PedeSenhaEspecial(QStringLiteral("A00018"))) {
        MensagemAtencao(QStringLiteral("Não é possivel receber este cheque"));
        return;
    }
    Cheque c;
    c.iCodCli = EdtCodCliente->text().toInt();
    c.iCodBanco = EdtCodBanco->text().toInt();
    c.iCodEmitente = EdtCodEmitente->text().toInt();
    c.iCodVenda = iCodVenda;
    c.sAgencia = EdtAgencia->text();
    c.sConta = EdtConta->text();
    c.sDgAgencia = edtDgAgencia->text();
    c.sDgConta = edtDgConta->text();
    c.sNumero = EdtNumero->text();
    c.sEmitente = EdtNomeEmitente->text();
    c.sObs = EdtObs->text();
    c.dEmissao = emissao;
    c.dVencimento = vencimento;
    c.cValor = EdtValor->value();
    try {
        cod_che->setText(QString::number(GravaCheque(c)));
    } catch (const std::exception &) {
        MensagemAtencao(QStringLiteral("Erro ao Gravar o Cheque"));
    }
    try {
        // Has its own try block, so a failure here gives a warning and does not undo the recorded
        // cheque.
        AtualizaClienteVenda(iCodVenda, c.iCodCli);
    } catch (const std::exception &) {
        MensagemAtencao(QStringLiteral("Erro ao gravar o cliente na venda"));
    }
    Limpa();
    // Set before Buscacheque, which subtracts the recorded cheques from this field.
    edtChVenda->setValue(cValorCheques);
    Buscacheque();
    Foca(EdtDias);
}

// Reloads the grid and recomputes both totals from its rows. For a sale expecting 500 with cheques
// of 200 and 150, the recorded total is 350 and the difference 150; the difference turns negative
// when the cheques exceed the sale's amount.
void TFrmLancCheques::Buscacheque()
{
    try {
        QConsCheque->reset(BuscaChequesVenda(iCodVenda));
    } catch (const std::exception &e) {
        QConsCheque->reset(nullptr);
        MensagemAtencao(QStringLiteral("Erro ao buscar os cheques\r") + QString::fromUtf8(e.what()));
    }
    Currency lancados;
    for (int i = 0; i < QConsCheque->rowCount(); ++i)
        lancados += QConsCheque->value(i, QStringLiteral("VALOR_CHE")).asCurrency();
    edtChLancados->setValue(lancados);
    edtChDiferenca->setValue(edtChVenda->value() - lancados);
}

void TFrmLancCheques::BtnExcluirClick()
{
    // With no current row the index is invalid and row() gives -1. Otherwise the grid's row is
    // used directly as the model's row, which holds only while the grid shows QConsCheque in its
    // own order.
    const int linha = DBGrid1->currentIndex().row();
    if (linha < 0)
        return;
    if (Pergunta(QStringLiteral("Confirma a Exclusão do Cheque?"), QStringLiteral("Atenção")) == IDYES) {
        try {
            ExcluiCheque(QConsCheque->value(linha, QStringLiteral("COD_CHE")).asInteger());
        } catch (const std::exception &) {
            MensagemAtencao(QStringLiteral("Erro ao Excluir o Cheque"));
        }
    }
    // Reloads even when the answer was no or the deletion failed, so grid and totals match what is
    // recorded.
    Buscacheque();
}

// Hands the totals to FechaLancamentos, whose result decides whether the dialog may close. The
// customer is the one in the field, or iCodCliente when the field is blank or not a positive
// number. Without a payment form code from the caller, the one for "CH" is looked up.
bool TFrmLancCheques::PodeFechar()
{
    const int cliente = EdtCodCliente->text().toInt() > 0 ? EdtCodCliente->text().toInt() : iCodCliente;
    return FechaLancamentos(edtChDiferenca->value(), edtChLancados->value(), cliente,
                            JustificativaAutomatica(QStringLiteral("CHEQUE "), iCodVenda, iCodOrcamento, iCodPreVenda,
                                                    iCodOrdemServico),
                            iCodFormaPagamento > 0 ? iCodFormaPagamento : DM->BuscaFormaPagamento(QStringLiteral("CH")),
                            bPagamentoLancado);
}

// An accepted close event would let Qt close the window at once, so it is ignored and reject makes
// the decision.
void TFrmLancCheques::closeEvent(QCloseEvent *event)
{
    // The window's close button leaves as "&Sair" does, under the same check.
    event->ignore();
    reject();
}

// QDialog also calls this for Esc, so that key meets the same check as the button. When PodeFechar
// returns false nothing happens and exec keeps running.
void TFrmLancCheques::reject()
{
    if (PodeFechar())
        QDialog::reject();
}

// Returns bPagamentoLancado and not the result of exec, because this dialog leaves through reject
// even after a successful entry. Without an open closing screen the current sale's code is used,
// with a zero amount and no payment form code, which PodeFechar then looks up.
bool LancaChequesVenda(int iCodCliente, QWidget *pai)
{
    TFrmLancCheques frm(pai);
    frm.Tag = 0;
    frm.iCodCliente = iCodCliente;
    frm.iCodVenda = FrmFechaVenda ? FrmFechaVenda->Venda().iCodVenda : iCodVendaAtual;
    frm.cValorCheques = FrmFechaVenda ? FrmFechaVenda->TotalizaFormasPagamento(QStringLiteral("CH")) : Currency();
    frm.iCodFormaPagamento = FrmFechaVenda ? FrmFechaVenda->iCodFormaPagamentoCHEQUE : 0;
    frm.exec();
    return frm.bPagamentoLancado;
}
