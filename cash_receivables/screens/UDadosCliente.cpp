/*
 * Serves two tasks in one window, told apart by Tag. With Tag 1, started by Lanca, it posts a
 * sale's credit payment: BtnOKClick updates the sale and generates the instalments, and
 * FinalizaLancamento prints the documents and marks the payment as posted. With Tag 0, started by
 * EscolheCliente, it only checks a customer and hands him to the sales screen. FormShow prepares
 * both on each showing, and EdtCodCliExit holds the customer checks. Closing runs through Fecha,
 * and cancelling deletes the instalments of the posting.
 */
#include "cash_receivables/screens/UDadosCliente.h"

#include "cash_receivables/data/DadosCrediario.h"
#include "cash_receivables/reports/DocumentosReceber.h"
#include "cash_receivables/rules/AcrescimoReceber.h"
#include "cash_receivables/rules/TextosReceber.h"
#include "cash_receivables/screens/ApoioTelasReceber.h"
#include "core/data/ImpressaoGerencial.h"
#include "core/data/Impressora.h"
#include "core/data/UDM.h"
#include "core/routines/Globais.h"
#include "core/routines/Mensagens.h"
#include "core/routines/untFuncoes.h"
#include "core/screens/USenhaEspecial.h"
#include "platform/base/Format.h"
#include "platform/print/RenderedDocument.h"
#include "platform/ui/CurrencyEdit.h"
#include "reports_messaging/UEnviarRelatorioReport.h"
#include "sale/data/UECF.h"
#include "sale/rules/EstadoVenda.h"
#include "sale/screens/UFechaVenda.h"
#include "sale/screens/UVendasCaixa.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

using namespace receber;

namespace {

// Reads one setting of the current company. Trimming matters because callers compare the text with
// "S" or with a printer choice, and padding from the database would make those comparisons fail.
QString Parametro(const char *coluna)
{
    return DM->RetornaStringTabela(QString::fromLatin1(coluna), QStringLiteral("PARAMETROS"), QStringLiteral("COD_EMP"),
                                   iCodEmpresa)
        .trimmed();
}

// Callers treat zero as not set: ATRASO_MAXIMO, for example, applies only when above zero.
int ParametroInteiro(const char *coluna)
{
    return DM->RetornaIntegerTabela(QString::fromLatin1(coluna), QStringLiteral("PARAMETROS"), QStringLiteral("COD_EMP"),
                                    iCodEmpresa);
}

} // namespace

TFrmDadosClienteTela::TFrmDadosClienteTela(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmDadosCliente"));
    setWindowTitle(QStringLiteral("Informações do Cliente"));

    EdtCodTPV = Codigo(this, "EdtCodTPV");
    EdtNomeTPV = Leitura(this, "EdtNomeTPV");
    BtnConsTPV = BotaoConsulta(this, "BtnConsTPV");
    BtnConsTPV->setToolTip(QStringLiteral("Consultar Tipo de Venda (F2)"));
    EdtCodCli = Codigo(this, "EdtCodCli");
    EdtNomeCli = Leitura(this, "EdtNomeCli");
    BtnConsCli = BotaoConsulta(this, "BtnConsCli");
    BtnConsCli->setToolTip(QStringLiteral("Consultar Cliente (F2)"));
    EdtAutorizado = Texto(this, "EdtAutorizado", 60, true);
    LCredito = new QLabel(this);
    LCredito->setObjectName(QStringLiteral("LCredito"));
    LConvenio = new QLabel(this);
    LConvenio->setObjectName(QStringLiteral("LConvenio"));
    EdtLimite = Valor(this, "EdtLimite", true);
    EdtDev = Valor(this, "EdtDev", true);
    EdtSaldo = Valor(this, "EdtSaldo", true);
    EdtDias = Leitura(this, "EdtDias", true);
    MemoObs = new QPlainTextEdit(this);
    MemoObs->setObjectName(QStringLiteral("MemoObs"));
    MemoObs->setReadOnly(true);
    // Read-only alone would still let Tab stop here; without focus the keyboard goes straight
    // through the fields to be filled in.
    MemoObs->setFocusPolicy(Qt::NoFocus);
    MemoObs->setMaximumHeight(60);

    auto *dados = new QGridLayout;
    dados->addWidget(Rotulo(this, QStringLiteral("Tipo de Venda"), EdtCodTPV), 0, 0);
    dados->addWidget(EdtCodTPV, 0, 1);
    dados->addWidget(BtnConsTPV, 0, 2);
    dados->addWidget(EdtNomeTPV, 0, 3, 1, 5);
    dados->addWidget(Rotulo(this, QStringLiteral("Cliente"), EdtCodCli), 1, 0);
    dados->addWidget(EdtCodCli, 1, 1);
    dados->addWidget(BtnConsCli, 1, 2);
    dados->addWidget(EdtNomeCli, 1, 3, 1, 5);
    dados->addWidget(Rotulo(this, QStringLiteral("Autorizado"), EdtAutorizado), 2, 0);
    dados->addWidget(EdtAutorizado, 2, 1, 1, 7);
    dados->addWidget(Rotulo(this, QStringLiteral("Crédito:")), 3, 0);
    dados->addWidget(LCredito, 3, 1, 1, 3);
    dados->addWidget(Rotulo(this, QStringLiteral("Convênio:")), 3, 4);
    dados->addWidget(LConvenio, 3, 5, 1, 3);
    dados->addWidget(Rotulo(this, QStringLiteral("Limite"), EdtLimite), 4, 0);
    dados->addWidget(EdtLimite, 4, 1);
    dados->addWidget(Rotulo(this, QStringLiteral("Débito"), EdtDev), 4, 2);
    dados->addWidget(EdtDev, 4, 3);
    dados->addWidget(Rotulo(this, QStringLiteral("Saldo"), EdtSaldo), 4, 4);
    dados->addWidget(EdtSaldo, 4, 5);
    dados->addWidget(Rotulo(this, QStringLiteral("Dias Atraso"), EdtDias), 4, 6);
    dados->addWidget(EdtDias, 4, 7);
    dados->addWidget(MemoObs, 5, 0, 1, 8);
    for (int c : {1, 3, 5, 7})
        dados->setColumnStretch(c, 1);

    // The grid and its two buttons share this panel so that EscolheCliente can hide them with one
    // call.
    Panel3 = new QFrame(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    QBuscaParc = new pdv::db::ResultModel(this);
    // COD_CTR and SEQUENCIA_CTR are not shown, yet the result must carry them: together they
    // identify an instalment for changing, deleting and issuing boletos.
    QBuscaParc->setColumns({Coluna("NUMDOCUMENTO_CTR", "DOCUMENTO", 140), Coluna("PARCELA_CTR", "PARC.", 50),
                            ColunaData("DATA_CTR", "EMISSÃO", 90), ColunaMoeda("VALOR_CTR", "VALOR", 90),
                            ColunaData("VENCTO_CTR", "VENCTO", 90), ColunaData("DTPAGTO_CTR", "PAGTO", 90)});
    DBGrid1 = Grade(Panel3, "DBGrid1", QBuscaParc);
    AjustaColunas(DBGrid1, QBuscaParc);
    Btnalterar = Botao(Panel3, "Btnalterar", QStringLiteral("&Alterar"));
    BtnExcluir = Botao(Panel3, "BtnExcluir", QStringLiteral("&Exclui"));
    auto *painel = new QVBoxLayout(Panel3);
    painel->setContentsMargins(0, 0, 0, 0);
    painel->addWidget(DBGrid1);
    auto *botoesGrade = new QHBoxLayout;
    botoesGrade->addWidget(Btnalterar);
    botoesGrade->addWidget(BtnExcluir);
    botoesGrade->addStretch();
    painel->addLayout(botoesGrade);

    BtnOK = Botao(this, "BtnOK", QStringLiteral("Lancar Receber"));
    BtnCancelar = Botao(this, "BtnCancelar", QStringLiteral("&Cancelar"));
    BtnSair = Botao(this, "BtnSair", QStringLiteral("&sair"));
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(BtnOK);
    botoes->addWidget(BtnCancelar);
    botoes->addWidget(BtnSair);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(dados);
    layout->addWidget(Panel3, 1);
    layout->addLayout(botoes);

    setTabOrder(EdtCodTPV, EdtCodCli);
    setTabOrder(EdtCodCli, EdtAutorizado);
    setTabOrder(EdtAutorizado, BtnOK);
    setTabOrder(BtnOK, BtnSair);
    setTabOrder(BtnSair, BtnCancelar);

    connect(BtnOK, &QPushButton::clicked, this, &TFrmDadosClienteTela::BtnOKClick);
    connect(BtnSair, &QPushButton::clicked, this, &TFrmDadosClienteTela::BtnSairClick);
    connect(BtnCancelar, &QPushButton::clicked, this, &TFrmDadosClienteTela::BtnCancelarClick);
    connect(Btnalterar, &QPushButton::clicked, this, &TFrmDadosClienteTela::BtnalterarClick);
    connect(BtnExcluir, &QPushButton::clicked, this, &TFrmDadosClienteTela::BtnExcluirClick);
    connect(BtnConsTPV, &QPushButton::clicked, this, &TFrmDadosClienteTela::BtnConsTPVClick);
    connect(BtnConsCli, &QPushButton::clicked, this, &TFrmDadosClienteTela::BtnConsCliClick);
    AoSair(EdtCodTPV, {BtnSair, BtnCancelar, BtnConsTPV}, [this] { EdtCodTPVExit(); });
    AoSair(EdtCodCli, {BtnSair, BtnCancelar, BtnConsCli}, [this] { EdtCodCliExit(); });
    // The namespace is needed because this class has its own Teclas, which would hide the helper
    // that installs the key handling.
    receber::Teclas(this, [this](QKeyEvent *ke, QWidget *alvo) { return Teclas(ke, alvo); });
    resize(720, 509);
}

TFrmDadosClienteTela::~TFrmDadosClienteTela() = default;

// F2 is ignored in a read-only field, so it cannot open the look-up over a customer that FormShow
// has locked. False leaves the key unhandled.
bool TFrmDadosClienteTela::Teclas(QKeyEvent *ke, QWidget *alvo)
{
    if (ke->key() == Qt::Key_F2 && alvo == EdtCodTPV && !EdtCodTPV->isReadOnly()) {
        BtnConsTPVClick();
        return true;
    }
    if (ke->key() == Qt::Key_F2 && alvo == EdtCodCli && !EdtCodCli->isReadOnly()) {
        BtnConsCliClick();
        return true;
    }
    return false;
}

// ---- Opening ------------------------------------------------------------------------

bool TFrmDadosClienteTela::Lanca(const PedidoDadosCliente &p)
{
    // Request, Tag and payment type must be in place before exec, because FormShow reads them once
    // the window is up. The result is bPagamentoLancado and not exec's code, so only a finished
    // posting counts.
    m_pedido = p;
    Tag = 1;
    sTipoPagamento = p.sTipoPagamento.trimmed();
    Panel3->setVisible(true);
    resize(width(), sTipoPagamento == QLatin1String("BO") ? 509 : 480);
    bPagamentoLancado = false;
    exec();
    return bPagamentoLancado;
}

bool TFrmDadosClienteTela::EscolheCliente(int iCodCli)
{
    // The whole request is replaced, so a window used earlier for a posting keeps nothing of that
    // sale but the customer given here.
    m_pedido = PedidoDadosCliente{};
    m_pedido.iCodCliente = iCodCli;
    Tag = 0;
    Panel3->setVisible(false);
    resize(width(), 353);
    bPagamentoLancado = false;
    // Accepted comes only from Fecha(true); cancelling, Esc and a refused customer end in a
    // rejection.
    return exec() == QDialog::Accepted;
}

int TFrmDadosClienteTela::Mostra(int iCodCli)
{
    return EscolheCliente(iCodCli) ? 1 : 0;
}

void TFrmDadosClienteTela::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Fecha leaves this flag set. Without the reset, a window shown a second time would let itself
    // be closed by its title bar.
    m_fechando = false;
    // After the window is on screen, as the show handler runs.
    QTimer::singleShot(0, this, [this] { FormShow(); });
}

// Generating, listing, deleting and printing all ask here, so they work on the same payment form.
// The closing's own code wins when it is above zero; otherwise the form is looked up by type. Any
// type other than "BO" is handled as "PR".
int TFrmDadosClienteTela::CodigoFormaPagamento() const
{
    const bool boleto = sTipoPagamento == QLatin1String("BO");
    if (FrmFechaVenda) {
        const int c = boleto ? FrmFechaVenda->iCodFormaPagamentoBOLETA : FrmFechaVenda->iCodFormaPagamentoPROMISSORIA;
        if (c > 0)
            return c;
    }
    return DM->BuscaFormaPagamento(boleto ? QStringLiteral("BO") : QStringLiteral("PR"));
}

void TFrmDadosClienteTela::FormShow()
{
    // Only a posting has an amount to finance; choosing a customer starts from zero whatever an
    // earlier use left.
    m_cValorFinanciar = Tag == 1 ? m_pedido.cValor : Currency();
    bPagamentoLancado = false;
    BtnSair->setEnabled(true);
    // The sale type is picked in this order: the pre-sale's type when both its codes are above
    // zero, then iTipoVendaPrazo, then the company's default. With no pre-sale and iTipoVendaPrazo
    // at 0, the default from the settings is shown.
    const int tipoPrazo = iTipoVendaPrazo > 0 ? iTipoVendaPrazo : ParametroInteiro("TIPO_VENDA_PADRAO_PRAZO");
    EdtCodTPV->setText(QString::number(iCodPreVenda > 0 && iCodTipoVenda > 0 ? iCodTipoVenda : tipoPrazo));
    // Setting the text from code does not leave the field, so the check is called directly to load
    // the name and the price table flag.
    EdtCodTPVExit();
    const int cliente = m_pedido.iCodCliente > 0 ? m_pedido.iCodCliente
                                                  : (FrmVendasCaixa ? FrmVendasCaixa->iCodCliente : 0);
    // A customer that comes with the request or from the sales screen is locked in the field. The
    // failing checks in EdtCodCliExit unlock it again, or the operator could not enter another.
    if (cliente > 0) {
        EdtCodCli->setText(QString::number(cliente));
        EdtCodCli->setReadOnly(true);
    } else {
        EdtCodCli->setReadOnly(false);
    }
    if (Tag == 1) {
        const bool alterar = Parametro("ALTERAR_PARCELAS") == QLatin1String("S");
        Btnalterar->setEnabled(alterar);
        BtnExcluir->setEnabled(alterar);
        BuscaParcelas();
    }
    Foca(EdtCodTPV);
    // Forgetting the last checked code forces a full check at each opening; otherwise the same
    // customer in a reused window would skip the block and delay tests.
    m_iClienteVerificado = 0;
    if (!EdtCodCli->text().isEmpty())
        EdtCodCliExit();
    // EdtCodCliExit closes the window when an overdue customer is not released, and the automatic
    // posting below must not run for him.
    if (!isVisible())
        return;
    // Automatic posting does what the operator would do with the two buttons: generate, then
    // finish. With no instalment in the grid FinalizaLancamento cancels and bPagamentoLancado
    // stays false, so the timed close is not set up.
    if (Tag == 1 && Parametro("PDV_FECHA_REC_AUTO") == QLatin1String("S")) {
        BtnOKClick();
        FinalizaLancamento();
        if (bPagamentoLancado)
            QTimer::singleShot(0, this, [this] { Fecha(true); });
    }
}

// ---- Checks -------------------------------------------------------------------------

void TFrmDadosClienteTela::EdtCodTPVExit()
{
    if (EdtCodTPV->text().trimmed().isEmpty()) {
        MensagemAtencao(QStringLiteral("Digite o código do do Tipo de Venda"));
        Foca(EdtCodTPV);
        return;
    }
    try {
        const std::optional<TipoVendaCrediario> t = BuscaTipoVendaCrediario(EdtCodTPV->text().toInt());
        if (!t) {
            // An unknown type also drops the term price table, or the previous type's flag would
            // go on applying. When the query itself fails, name and flag stay as they were.
            bTabelaPrecoPrazo = false;
            EdtNomeTPV->clear();
            MensagemAtencao(QStringLiteral("Tipo de Venda não Cadastrada"));
            Foca(EdtCodTPV);
            return;
        }
        EdtNomeTPV->setText(t->sNome);
        bTabelaPrecoPrazo = t->bTabelaPrazo;
    } catch (const std::exception &) {
        MensagemAtencao(QStringLiteral("Erro ao buscar o Tipo de Venda"));
    }
}

// The parameter tells whether the typed code goes too: it stays after an unknown code, for
// correction, and goes for a blocked customer. Emptying the name matters beyond display, because
// BtnOKClick takes an empty name as having no accepted customer.
void TFrmDadosClienteTela::LimpaCliente(bool bCodigo)
{
    EdtNomeCli->clear();
    LConvenio->clear();
    LCredito->clear();
    MemoObs->clear();
    EdtLimite->setValue(Currency());
    EdtDev->setValue(Currency());
    EdtSaldo->setValue(Currency());
    EdtDias->clear();
    m_cLimite = Currency();
    if (bCodigo)
        EdtCodCli->clear();
}

// Loads a customer and decides whether he may buy on credit. An unknown or blocked one is cleared
// and the field opened again; one too far in arrears needs a special password, and without it the
// whole window closes.
void TFrmDadosClienteTela::EdtCodCliExit()
{
    if (EdtCodCli->text().trimmed().isEmpty()) {
        LimpaCliente(false);
        EdtAutorizado->clear();
        Foca(EdtCodCli);
        return;
    }
    const int codigo = EdtCodCli->text().toInt();
    // Leaving the field again asks nothing twice.
    if (codigo == m_iClienteVerificado && !EdtNomeCli->text().isEmpty())
        return;
    // Set back before the checks and filled only at the very end, so a customer refused halfway is
    // checked in full the next time.
    m_iClienteVerificado = 0;
    std::optional<ClienteCrediario> c;
    try {
        c = BuscaClienteCrediario(codigo);
    } catch (const std::exception &) {
        LimpaCliente(false);
        MensagemAtencao(QStringLiteral("Erro ao buscar o cliente"));
        EdtCodCli->setReadOnly(false);
        Foca(EdtCodCli);
        return;
    }
    if (!c) {
        LimpaCliente(false);
        MensagemAtencao(QStringLiteral("Cliente não Cadastrado"));
        EdtCodCli->setReadOnly(false);
        Foca(EdtCodCli);
        return;
    }
    // These values are taken over before the block test, which is why a refusal further down has
    // to reset the agreement discount.
    m_bControlarLimite = c->bControlarLimite;
    bControlarLimite = c->bControlarLimite;
    m_bBloqueado = c->bBloqueado;
    m_iAtrasoMaximoCliente = c->iAtrasoMaximo;
    cDescontoConvenio = c->cDescontoConvenio;
    m_cLimite = c->cLimite;
    EdtNomeCli->setText(c->sNome);
    LConvenio->setText(c->sConvenio);
    MemoObs->setPlainText(c->sObsVenda);
    EdtLimite->setValue(c->cLimite);
    LCredito->setText(RotuloTipoCredito(c->sTipoCredito));
    m_sTipoCredito = c->sTipoCredito;
    // The receipt data is secondary: if it cannot be read it is emptied, so no other customer's
    // name is left in it, and the checks go on.
    try {
        const ClienteCupom cupom = BuscaClienteCupom(codigo);
        snome_cli = cupom.sNome;
        sendres_cli = cupom.sEndereco;
        scnpj_cli = cupom.sCpfCnpj;
    } catch (const std::exception &) {
        snome_cli.clear();
        sendres_cli.clear();
        scnpj_cli.clear();
    }

    // A zero limit refuses only customers under limit control: 0.00 with control is turned away,
    // 0.00 without it goes on.
    if (m_bBloqueado || (c->cLimite.isZero() && m_bControlarLimite)) {
        cDescontoConvenio = Currency();
        LimpaCliente(true);
        MensagemAtencao(QStringLiteral("Cliente Bloqueado,\rou está com o limite zerado\rVerifique com a Gerência"));
        EdtCodCli->setReadOnly(false);
        Foca(EdtCodCli);
        return;
    }
    // Has to run before the delay tests, which take the days from the field it fills.
    BuscaDadosCliente();
    const int dias = EdtDias->text().toInt();
    const auto recusa = [this](int maximo) {
        MensagemAtencao(QStringLiteral("O Cliente ultrapassou o atrazo máximo que é de ") + QString::number(maximo) +
                        QStringLiteral(" dias"));
        Fecha(false);
    };
    const int atrasoEmpresa = ParametroInteiro("ATRASO_MAXIMO");
    // Reaching the maximum already counts: with 30 set, 29 days pass and 30 ask for the password.
    // Zero switches the test off.
    if (atrasoEmpresa > 0 && dias >= atrasoEmpresa) {
        iLibCodCliente = codigo;
        if (!PedeSenhaEspecial(QStringLiteral("D85473"))) {
            recusa(atrasoEmpresa);
            return;
        }
    }
    // The customer's own maximum is tested separately from the company's. With 30 for the company
    // and 15 for the customer, 20 days ask once, here; 40 days ask twice, and both must be
    // granted.
    if (m_iAtrasoMaximoCliente > 0 && dias >= m_iAtrasoMaximoCliente) {
        iLibCodCliente = codigo;
        if (!PedeSenhaEspecial(QStringLiteral("D85473"))) {
            recusa(m_iAtrasoMaximoCliente);
            return;
        }
    }
    m_iClienteVerificado = codigo;
}

// Works out debt, balance and days late from the open instalments, with the company's grace days
// and interest. It needs m_cLimite already set by EdtCodCliExit.
void TFrmDadosClienteTela::BuscaDadosCliente()
{
    m_bDividaDesconhecida = false;
    try {
        // Throwing here sends a server that is down through the same path as a failed query, with
        // one message and one state for both.
        if (!DM->IBDatabaseServer.testConnected())
            throw std::runtime_error("servidor fora do ar");
        const DividaCliente d =
            CalculaDivida(BuscaParcelasDevidas(EdtCodCli->text().toInt()), DataHoraAtual().date(),
                          ParametroInteiro("DIAS_CARENCIA"),
                          DM->RetornaCurrencyTabela(QStringLiteral("JUROS_ATRASO"), QStringLiteral("PARAMETROS"),
                                                    QStringLiteral("COD_EMP"), iCodEmpresa));
        EdtDev->setValue(d.cDevido);
        // A limit of 500.00 with 620.00 owed gives -120.00, in red; with 500.00 owed it gives
        // 0.00, in navy. For a customer under limit control that 0.00 still asks for a password in
        // BtnOKClick.
        const Currency saldo = m_cLimite - d.cDevido;
        EdtSaldo->setValue(saldo);
        EdtSaldo->setStyleSheet(saldo < Currency() ? QStringLiteral("color: red;") : QStringLiteral("color: navy;"));
        EdtDias->setText(QString::number(d.iDiasAtraso));
    } catch (const std::exception &) {
        // An unknown debt is never taken for none: the balance counts as spent.
        m_bDividaDesconhecida = true;
        EdtDev->setValue(Currency());
        EdtSaldo->setValue(Currency());
        EdtDias->clear();
        MensagemAtencao(QStringLiteral("Não foi possível verificar o débito do cliente"));
    }
}

// ---- Confirmation -------------------------------------------------------------------

void TFrmDadosClienteTela::BtnOKClick()
{
    if (Tag == 0) {
        // Limit control asks for a release when there is no limit, when nothing is left of it, or
        // when the debt could not be read. A balance of exactly 0.00 counts as nothing left.
        if (m_bControlarLimite && (EdtLimite->value().isZero() || EdtSaldo->value() <= Currency() || m_bDividaDesconhecida)) {
            iLibCodCliente = FrmVendasCaixa ? FrmVendasCaixa->iCodCliente : EdtCodCli->text().toInt();
            // The sale and budget codes are replaced only by real ones, so a zero does not wipe
            // what was there.
            if (iCodVendaAtual > 0)
                iLibCodVenda = iCodVendaAtual;
            if (iCodOrcamento > 0)
                iLibCodOrcamento = iCodOrcamento;
            if (!PedeSenhaEspecial(QStringLiteral("O74815")))
                return;
        }
        const int cliente = EdtCodCli->text().toInt();
        // The name is filled only for a customer that was found and not refused, so a code alone
        // is not enough.
        if (cliente <= 0 || EdtNomeCli->text().isEmpty()) {
            MensagemAtencao(QStringLiteral("Cliente não Cadastrado"));
            Foca(EdtCodCli);
            return;
        }
        iCodTipoVenda = EdtCodTPV->text().toInt();
        cLimiteDisponivelCliente = EdtSaldo->value();
        // The sales screen gets everything in one structure, including the balance left and the
        // agreement discount. Without that screen only the shared variables carry the choice.
        if (FrmVendasCaixa) {
            ClienteVenda c;
            c.iCodCliente = cliente;
            c.sNome = EdtNomeCli->text();
            c.iCodTipoVenda = iCodTipoVenda;
            c.sNomeTipoVenda = EdtNomeTPV->text();
            c.bPrecoAtacado = bPrecoAtacado;
            c.bControlarLimite = m_bControlarLimite;
            c.cLimiteDisponivel = EdtSaldo->value();
            c.sTipoCredito = m_sTipoCredito;
            c.cDescontoConvenio = cDescontoConvenio;
            FrmVendasCaixa->AplicaCliente(c);
        }
        if (FrmFechaVenda) {
            FrmFechaVenda->sNomeClienteCupom = snome_cli;
            FrmFechaVenda->sEnderecoClienteCupom = sendres_cli;
            FrmFechaVenda->sCpfCnpjClienteCupom = scnpj_cli;
        }
        if (!sTipoPagamento.isEmpty())
            iCodFormaPagamentoVenda = DM->BuscaFormaPagamento(sTipoPagamento);
        bPagamentoLancado = true;
        Fecha(true);
        return;
    }
    // From here on it is a posting. As above, an empty name means the customer was not accepted.
    if (EdtNomeCli->text().isEmpty()) {
        MensagemAtencao(QStringLiteral("Cliente não Cadastrado"));
        Foca(EdtCodCli);
        return;
    }
    try {
        // The sale gets its type, customer and authorised person before the instalments are made;
        // if that fails, none are generated.
        AtualizaVendaCrediario(m_pedido.iCodVenda, EdtCodTPV->text().toInt(), EdtCodCli->text().toInt(),
                               EdtAutorizado->text());
    } catch (const std::exception &) {
        MensagemAtencao(QStringLiteral("Erro ao Atualizar a Venda"));
        return;
    }
    if (!GeraParcelas())
        return;
    BuscaParcelas();
    // The payment is not posted yet: bPagamentoLancado is set only in FinalizaLancamento, reached
    // through this button. The operator can still look over or change the instalments first.
    if (BtnSair->isEnabled())
        BtnSair->setFocus(Qt::OtherFocusReason);
}

bool TFrmDadosClienteTela::GeraParcelas()
{
    // Cleared first, so that a promissory note is not generated with the account of an earlier
    // boleto. ImprimeDocumentos later uses the same account to start the boletos.
    iCodContaBoleta = 0;
    if (sTipoPagamento == QLatin1String("BO"))
        iCodContaBoleta = DM->RetornaIntegerTabela(QStringLiteral("CODIGO_CONTA_BOLETO"), QStringLiteral("FORMAS_PAGAMENTO"),
                                                   QStringLiteral("CODIGO"), CodigoFormaPagamento());
    GeracaoParcelas g;
    g.iCodVenda = m_pedido.iCodVenda;
    g.iCooVenda = iCooVendaAtual;
    g.iCodCli = EdtCodCli->text().toInt();
    g.iCodTipoVenda = EdtCodTPV->text().toInt();
    g.iCodFormaPagamento = CodigoFormaPagamento();
    g.iCodConta = iCodContaBoleta;
    g.cFinanciado = m_cValorFinanciar;
    g.dAgora = DataHoraAtual();
    try {
        GeraParcelasVenda(g);
    } catch (const std::exception &e) {
        // Reports the cause and returns false, which makes BtnOKClick stop before it rereads the
        // grid or moves the focus.
        MensagemAtencao(QStringLiteral("Erro ao Gravar parcelas\r") + QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

void TFrmDadosClienteTela::DeleteParcelas()
{
    // Without a sale, or when only choosing a customer, there are no instalments of this window to
    // take back, so cancelling may call this in both modes.
    if (m_pedido.iCodVenda <= 0 || Tag != 1)
        return;
    try {
        DeleteParcelasVenda(m_pedido.iCodVenda, CodigoFormaPagamento());
    } catch (const std::exception &) {
        // Nothing left half-done: the next generation replaces them anyway.
    }
}

void TFrmDadosClienteTela::BuscaParcelas()
{
    try {
        // Uses the same sale and payment form as DeleteParcelas. The number of rows left here
        // later decides whether FinalizaLancamento finishes or cancels.
        QBuscaParc->reset(BuscaParcelasVenda(m_pedido.iCodVenda, CodigoFormaPagamento()));
    } catch (const std::exception &e) {
        QBuscaParc->reset(nullptr);
        MensagemAtencao(QStringLiteral("Erro ao buscar as parcelas\r") + QString::fromUtf8(e.what()));
    }
}

// ---- Leaving ------------------------------------------------------------------------

void TFrmDadosClienteTela::BtnSairClick()
{
    // Closes only a finished posting. With an empty grid FinalizaLancamento has already closed the
    // window itself and the flag is still false.
    FinalizaLancamento();
    if (bPagamentoLancado)
        Fecha(true);
}

void TFrmDadosClienteTela::FinalizaLancamento()
{
    // Disabled so that a second click cannot start the printing again while it is under way; each
    // way out of the method enables it again.
    BtnSair->setEnabled(false);
    // Without instalments there is nothing to post, so in a posting leaving counts as cancelling
    // and Lanca returns false.
    if (QBuscaParc->rowCount() == 0) {
        BtnSair->setEnabled(true);
        if (Tag == 0)
            Fecha(true);
        else
            BtnCancelarClick();
        return;
    }
    // If the customer cannot be read, the receipt fields become empty instead of stopping a
    // posting whose instalments are already stored.
    const ClienteCupom cupom = [&] {
        try {
            return BuscaClienteCupom(EdtCodCli->text().toInt());
        } catch (const std::exception &) {
            return ClienteCupom{};
        }
    }();
    sNomeClienteCupom = cupom.sNome;
    sEnderecoClienteCupom = cupom.sEndereco;
    sCpfCnpjClienteCupom = cupom.sCpfCnpj;
    if (FrmFechaVenda) {
        FrmFechaVenda->sNomeClienteCupom = cupom.sNome;
        FrmFechaVenda->sEnderecoClienteCupom = cupom.sEndereco;
        FrmFechaVenda->sCpfCnpjClienteCupom = cupom.sCpfCnpj;
    }
    // Read and print errors in the promissory note and booklet part are reported there and not
    // passed on, so the posting counts as done even when that paper is missing and has to be
    // printed again.
    ImprimeDocumentos();
    bPagamentoLancado = true;
    BtnSair->setEnabled(true);
}

void TFrmDadosClienteTela::ImprimeDocumentos()
{
    bool boleta = false, promissoria = false, carne = false;
    // The closing screen's choices win when it is open; otherwise they come from the payment
    // form's own settings.
    if (FrmFechaVenda) {
        boleta = FrmFechaVenda->bImprimirBoleta;
        promissoria = FrmFechaVenda->bImprimirPromissoria;
        carne = FrmFechaVenda->bImprimirCarne;
    } else {
        const int forma = CodigoFormaPagamento();
        auto flag = [&](const char *coluna) {
            return DM->RetornaStringTabela(QString::fromLatin1(coluna), QStringLiteral("FORMAS_PAGAMENTO"),
                                           QStringLiteral("CODIGO"), forma)
                       .trimmed() == QLatin1String("S");
        };
        boleta = sTipoPagamento == QLatin1String("BO");
        promissoria = sTipoPagamento == QLatin1String("PR") && flag("IMPRIMIRPROMISSORIA");
        // Outside the closing, a "PR" payment gets at least one document. With neither flag on "S"
        // the booklet is printed; with only the promissory flag, just the promissory note; with
        // both, both.
        carne = sTipoPagamento == QLatin1String("PR") && (flag("IMPRIMIRCARNE") || !flag("IMPRIMIRPROMISSORIA"));
    }
    if (boleta && sTipoPagamento == QLatin1String("BO") && DMBoletos) {
        // Boletos are inserted only if the account could be started, and printed together after
        // the loop, not one at a time.
        if (DMBoletos->IniciaBoleta(iCodContaBoleta, 0)) {
            for (int i = 0; i < QBuscaParc->rowCount(); ++i) {
                // The entry was paid at the counter: no boleto for it.
                if (!QBuscaParc->value(i, QStringLiteral("DTPAGTO_CTR")).isNull())
                    continue;
                DMBoletos->InsereBoleto(QBuscaParc->value(i, QStringLiteral("COD_CTR")).asInteger(),
                                        QBuscaParc->value(i, QStringLiteral("SEQUENCIA_CTR")).asInteger(), 0, false,
                                        OcorrenciaBoleto::RemessaRegistrar);
            }
            DMBoletos->ImprimeBoletos();
        }
    }
    if (!promissoria && !carne)
        return;
    DocumentosReceber documentos;
    // All the data is read before anything prints, so a failing query ends with a message and not
    // with a half-filled document.
    try {
        SelecaoDocumento s;
        s.iCodVenda = m_pedido.iCodVenda;
        documentos.AbreParcelas(s);
        documentos.AbreCliente(EdtCodCli->text().toInt());
        documentos.AbreEmpresa(iCodEmpresa);
    } catch (const std::exception &e) {
        MensagemAtencao(QStringLiteral("Erro ao buscar as parcelas\r") + QString::fromUtf8(e.what()));
        return;
    }
    // "Abrir Configuração": the print dialog; "Visualizar" or empty: the
    // output dialog; any other text: that printer, without a dialog.
    const auto imprime = [&](const std::shared_ptr<pdv::print::Report> &relatorio, const QString &impressora) {
        if (!relatorio)
            return;
        // Errors are caught for each document, so a promissory note that fails to print does not
        // hold back the booklet.
        try {
            if (impressora == IMPRESSAO_CONFIGURACAO) {
                EnviaDocumento(pdv::print::render(*relatorio), SaidaImpressao{QString(), false, true, 1, relatorio->name});
            } else if (impressora.isEmpty() || impressora == IMPRESSAO_VISUALIZAR) {
                bool enviou = false;
                QString nome = documentos.NomeCliente();
                ExibeRelatorioReport(*relatorio, enviou, nome, documentos.EmailCliente(), relatorio->name, false, false,
                                     false, 1);
            } else {
                EnviaDocumento(pdv::print::render(*relatorio), SaidaImpressao{impressora, false, false, 1, relatorio->name});
            }
        } catch (const ErroImpressao &e) {
            MensagemAtencao(QStringLiteral("Erro ao imprimir\r") + e.mensagem());
        }
    };
    if (promissoria)
        imprime(documentos.ppDuplicata(), Parametro("IMPRESSORAPROMISSORIA"));
    if (carne)
        imprime(documentos.Carne(ParametroInteiro("MODELOCARNE")), Parametro("IMPRESSORACARNE"));
}

void TFrmDadosClienteTela::BtnCancelarClick()
{
    // Order counts: the flag goes first so Lanca reports no payment, then the instalments are
    // deleted while the sale is still known, and closing comes last. When choosing a customer, the
    // sales screen's customer data is cleared instead.
    bPagamentoLancado = false;
    DeleteParcelas();
    if (Tag == 0 && FrmVendasCaixa)
        FrmVendasCaixa->LimpaDadosCliente();
    Fecha(false);
}

void TFrmDadosClienteTela::Fecha(bool aceito)
{
    // Set before closing, because closeEvent refuses while it is false. The base reject is named
    // explicitly: this class's own reject calls BtnCancelarClick, which calls Fecha(false), and
    // the two would call each other without end.
    m_fechando = true;
    if (aceito)
        accept();
    else
        QDialog::reject();
}

void TFrmDadosClienteTela::reject()
{
    // Esc cancels, as the cancel button does.
    BtnCancelarClick();
}

void TFrmDadosClienteTela::closeEvent(QCloseEvent *event)
{
    // Only Fecha sets the flag, so the title bar button gets the message, and the operator has to
    // choose between finishing and cancelling.
    if (!m_fechando) {
        MensagemAtencao(QStringLiteral("Para Sair clique no botão Sair"));
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// ---- Look-ups and the instalment grid -----------------------------------------------

void TFrmDadosClienteTela::BtnConsTPVClick()
{
    QVariantMap campos;
    campos.insert(QStringLiteral("Chamador"), QVariant::fromValue<QObject *>(this));
    AbreModal(QStringLiteral("TFrmConsTipoVenda"), this, 0, campos);
    EdtCodTPVExit();
    // A locked customer field takes no typing, so the focus skips to the next one, the authorised
    // person.
    Foca(EdtCodCli->isReadOnly() ? static_cast<QWidget *>(EdtAutorizado) : EdtCodCli);
}

void TFrmDadosClienteTela::BtnConsCliClick()
{
    const QString antes = EdtCodCli->text();
    ConsultaCliente(this, 0);
    // A different code drops the last check's result and so gets the full one. If the look-up
    // changed nothing, a customer already checked is not asked about twice.
    if (EdtCodCli->text() != antes)
        m_iClienteVerificado = 0;
    if (!EdtCodCli->text().isEmpty())
        EdtCodCliExit();
}

void TFrmDadosClienteTela::BtnalterarClick()
{
    const int linha = DBGrid1->currentIndex().row();
    if (linha < 0)
        return;
    QVariantMap campos;
    // The first two columns identify the instalment and go as text. The dates below are written
    // day first with a four-digit year, so the fifth of March starts with 05/03.
    for (const char *c : {"COD_CTR", "SEQUENCIA_CTR", "VALOR_CTR"})
        campos.insert(QString::fromLatin1(c), QBuscaParc->value(linha, QString::fromLatin1(c)).asString());
    for (const char *c : {"DATA_CTR", "VENCTO_CTR"})
        campos.insert(QString::fromLatin1(c),
                      QBuscaParc->value(linha, QString::fromLatin1(c)).asDate().toString(QStringLiteral("dd/MM/yyyy")));
    AbreModal(QStringLiteral("TFrmAlteraParcela"), this, 0, campos);
    // The change window's outcome is not asked for; reading again shows the stored instalments
    // whether or not it saved.
    BuscaParcelas();
}

void TFrmDadosClienteTela::BtnExcluirClick()
{
    const int linha = DBGrid1->currentIndex().row();
    if (linha < 0)
        return;
    if (Pergunta(QStringLiteral("Confirma a Exclusão da Parcela?"), QStringLiteral("Atenção")) == IDYES) {
        try {
            // Both numbers are needed to name a single instalment. Deleting the last one leaves
            // the grid empty, and leaving through FinalizaLancamento then cancels the posting.
            ExcluiParcela(QBuscaParc->value(linha, QStringLiteral("COD_CTR")).asInteger(),
                          QBuscaParc->value(linha, QStringLiteral("SEQUENCIA_CTR")).asInteger());
        } catch (const std::exception &) {
            MensagemAtencao(QStringLiteral("Erro ao Excluir a Parcela"));
        }
    }
    BuscaParcelas();
}
