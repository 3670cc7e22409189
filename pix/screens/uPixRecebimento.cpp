/*
 * Runs the dialog that charges a Pix amount to a customer: it creates the charge at the provider,
 * shows its QR code, polls until it is paid, removed or expired, and then closes itself. Prepara
 * must fill the fields before the dialog is shown, since the first show starts FormShow, which
 * looks for an earlier paid charge and otherwise goes to CriaCobranca. From there timers drive
 * ConsultaCobranca, and Recebido takes the payment, writes its row in table PIX and starts the
 * countdown to the close. Handlers share m_ocupado so that they do not run over each other while a
 * request or message is open. A close passes through done(), which first tries to remove a charge
 * that is still payable. The outcome is left in Resultado; the dialog code alone does not tell
 * whether the charge was paid.
 */
#include "pix/screens/uPixRecebimento.h"

#include "core/data/ProdutosComandos.h"
#include "core/data/UDM.h"
#include "core/data/untFuncoesBanco.h"
#include "core/routines/Globais.h"
#include "core/routines/Logs.h"
#include "core/routines/Mensagens.h"
#include "core/routines/PixEstatico.h"
#include "core/routines/untFuncoes.h"
#include "pix/engine/VUZoPIXEndPoints.h"
#include "platform/base/Format.h"
#include "platform/ui/ChamadaServico.h"
#include "platform/ui/CurrencyEdit.h"
#include "platform/ui/ExceptionGuard.h"
#include "platform/ui/FechaSozinho.h"
#include "platform/ui/Teclado.h"
#include "platform/ui/PromptService.h"
#include "sale/data/ImpressoesFechamento.h"
#include "sale/rules/EstadoVenda.h"
#include "sale/screens/EditValor.h"
#include "sale/screens/UMonitorDuplo.h"

#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

// The QPointer turns null by itself if the dialog is destroyed; done() also clears it earlier,
// when the dialog closes but still exists.
QPointer<TfrmPixRecebimento> frmPixRecebimento;

TemposTelaPix &TemposPix()
{
    // One instance serves every screen, and callers get a reference they may change. Most handlers
    // read it again each time they start a timer, so a new value counts from the next start on.
    static TemposTelaPix t;
    return t;
}

namespace {

// A handler runs alone: a timer that fires while another one waits for the
// provider (or for a message box) comes back later.
class Ocupado {
public:
    // The former value is kept because guards nest: ConsultaERemove holds one while
    // ConsultaCobranca takes another. Leaving the inner one puts back true, and only the outermost
    // brings the flag to false; a plain reset would free the screen in the middle of the removal.
    explicit Ocupado(bool &flag) : m_flag(flag), m_antes(flag) { m_flag = true; }
    ~Ocupado() { m_flag = m_antes; }

private:
    bool &m_flag;
    bool m_antes;
};

// A request to the provider that takes more than a second says so under
// the status: the seconds left of its time-out, and that Esc stops it.
class EsperaDoProvedor : public EsperaNoRotulo {
public:
    EsperaDoProvedor(QLabel *rotulo, int timeOutMs) : EsperaNoRotulo(rotulo, QStringLiteral("provedor Pix"), timeOutMs) {}
};

// Read at the moment of each request and not kept, because ConsultaERemove shortens the provider's
// time-out as its limit runs down, and the waiting note must count from the shortened value.
// Without a Pix module it is 0.
int TimeOutPix()
{
    TdmPixCobranca *dm = DmPix();
    return dm ? dm->VUZoPixCD1.TimeOut() : 0;
}

// Both removals, by the receiver and by the provider, end a charge the same way: it is no longer
// polled and done() has nothing left to remove.
bool Removida(TVUZoPIXStatusCobranca s)
{
    return s == stcREMOVIDA_PELO_USUARIO_RECEBEDOR || s == stcREMOVIDA_PELO_PSP;
}

// Two decimals and no thousands separator. The amount of the screen is kept as this text in
// edtValor, and Valor() parses it back.
QString Dinheiro(Currency v)
{
    return FormatFloat(QStringLiteral("0.00"), v);
}

// A text edit that selects everything it holds when clicked.
class MemoSelecionaTudo : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    // The base class goes first: it ends its own mouse selection on release, and would otherwise
    // have the last word over selectAll().
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        QPlainTextEdit::mouseReleaseEvent(e);
        selectAll();
    }
    void focusInEvent(QFocusEvent *e) override
    {
        QPlainTextEdit::focusInEvent(e);
        selectAll();
    }
};

} // namespace

TfrmPixRecebimento::TfrmPixRecebimento(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPixRecebimento"));
    setWindowTitle(QStringLiteral("Pix - Recebimento"));
    auto *raiz = new QVBoxLayout(this);

    // What is charged, to whom.
    lblFormaPagamento = new QLabel(this);
    lblFormaPagamento->setObjectName(QStringLiteral("lblFormaPagamento"));
    QFont negrito = lblFormaPagamento->font();
    negrito.setBold(true);
    negrito.setPointSize(12);
    lblFormaPagamento->setFont(negrito);
    lblReferencia = new QLabel(this);
    lblReferencia->setObjectName(QStringLiteral("lblReferencia"));
    auto *topo = new QHBoxLayout;
    topo->addWidget(lblFormaPagamento, 1);
    topo->addWidget(lblReferencia);
    raiz->addLayout(topo);

    edtCodCli = new QLineEdit(this);
    edtCodCli->setObjectName(QStringLiteral("edtCodCli"));
    edtCodCli->setReadOnly(true);
    edtCodCli->setMaximumWidth(90);
    edtNomeCli = new QLineEdit(this);
    edtNomeCli->setObjectName(QStringLiteral("edtNomeCli"));
    edtNomeCli->setReadOnly(true);
    edtValor = new QLineEdit(this);
    edtValor->setObjectName(QStringLiteral("edtValor"));
    edtValor->setReadOnly(true);
    edtValor->setAlignment(Qt::AlignRight);
    QFont grande = edtValor->font();
    grande.setPointSize(18);
    grande.setBold(true);
    edtValor->setFont(grande);
    edtValor->setMaximumWidth(200);
    auto *cliente = new QHBoxLayout;
    cliente->addWidget(new QLabel(QStringLiteral("Cliente"), this));
    cliente->addWidget(edtCodCli);
    cliente->addWidget(edtNomeCli, 1);
    cliente->addWidget(new QLabel(QStringLiteral("Valor R$"), this));
    cliente->addWidget(edtValor);
    raiz->addLayout(cliente);

    edtCodFormaPagamento = new QLineEdit(this);
    edtCodFormaPagamento->setObjectName(QStringLiteral("edtCodFormaPagamento"));
    edtCodFormaPagamento->hide();
    edtPixChave = new QLineEdit(this);
    edtPixChave->setObjectName(QStringLiteral("edtPixChave"));
    edtPixChave->hide();

    pgPrincipal = new QStackedWidget(this);
    pgPrincipal->setObjectName(QStringLiteral("pgPrincipal"));
    raiz->addWidget(pgPrincipal, 1);

    // ---- Page "Pix": the charge.
    tsPix = new QWidget(pgPrincipal);
    tsPix->setObjectName(QStringLiteral("tsPix"));
    auto *pix = new QVBoxLayout(tsPix);
    pnFluxoStatus = new QLabel(tsPix);
    pnFluxoStatus->setObjectName(QStringLiteral("pnFluxoStatus"));
    pnFluxoStatus->setAlignment(Qt::AlignCenter);
    pnFluxoStatus->setMinimumHeight(44);
    pnFluxoStatus->setFont(grande);
    pnFluxoStatus->setAutoFillBackground(true);
    pix->addWidget(pnFluxoStatus);
    lblCronometro = new QLabel(tsPix);
    lblCronometro->setObjectName(QStringLiteral("lblCronometro"));
    lblCronometro->setAlignment(Qt::AlignCenter);
    lblCronometro->setFont(negrito);
    pix->addWidget(lblCronometro);
    lblEspera = new QLabel(tsPix);
    lblEspera->setObjectName(QStringLiteral("lblEspera"));
    lblEspera->setAlignment(Qt::AlignCenter);
    lblEspera->setMinimumHeight(lblEspera->fontMetrics().height());
    lblEspera->setWordWrap(true);
    pix->addWidget(lblEspera);

    pnlQrCode = new QWidget(tsPix);
    pnlQrCode->setObjectName(QStringLiteral("pnlQrCode"));
    auto *qr = new QHBoxLayout(pnlQrCode);
    imgQrCode = new QLabel(pnlQrCode);
    imgQrCode->setObjectName(QStringLiteral("imgQrCode"));
    imgQrCode->setFixedSize(280, 280);
    imgQrCode->setAlignment(Qt::AlignCenter);
    imgQrCode->setStyleSheet(QStringLiteral("background: white;"));
    qr->addWidget(imgQrCode);
    auto *texto = new QVBoxLayout;
    texto->addWidget(new QLabel(QStringLiteral("Pix Copia e Cola"), pnlQrCode));
    mmResultPix = new MemoSelecionaTudo(pnlQrCode);
    mmResultPix->setObjectName(QStringLiteral("mmResultPix"));
    mmResultPix->setReadOnly(true);
    texto->addWidget(mmResultPix, 1);
    qr->addLayout(texto, 1);
    pix->addWidget(pnlQrCode, 1);

    btnCopiar = new QPushButton(QStringLiteral("&Copiar Chave"), tsPix);
    btnCopiar->setObjectName(QStringLiteral("btnCopiar"));
    btnImprimir = new QPushButton(QStringLiteral("&Imprimir"), tsPix);
    btnImprimir->setObjectName(QStringLiteral("btnImprimir"));
    btnConsultaPix = new QPushButton(QStringLiteral("F4 - Consulta Pix"), tsPix);
    btnConsultaPix->setObjectName(QStringLiteral("btnConsultaPix"));
    btnFechar = new QPushButton(QStringLiteral("Esc - Fechar"), tsPix);
    btnFechar->setObjectName(QStringLiteral("btnFechar"));
    auto *botoes = new QHBoxLayout;
    for (QPushButton *b : {btnCopiar, btnImprimir, btnConsultaPix, btnFechar}) {
        b->setMinimumHeight(36);
        b->setAutoDefault(true);
        botoes->addWidget(b);
    }
    pix->addLayout(botoes);
    pgPrincipal->addWidget(tsPix);

    // ---- Page "Consultas": the charges of table PIX.
    tsConsultas = new QWidget(pgPrincipal);
    tsConsultas->setObjectName(QStringLiteral("tsConsultas"));
    auto *cons = new QVBoxLayout(tsConsultas);
    btnBuscarPix = new QPushButton(QStringLiteral("&Buscar Pix Relacionados"), tsConsultas);
    btnBuscarPix->setObjectName(QStringLiteral("btnBuscarPix"));
    btnConsultarPix = new QPushButton(QStringLiteral("C&onsutar Pix Selecionado"), tsConsultas);
    btnConsultarPix->setObjectName(QStringLiteral("btnConsultarPix"));
    btnPix = new QPushButton(QStringLiteral("F5 - Pix"), tsConsultas);
    btnPix->setObjectName(QStringLiteral("btnPix"));
    auto *botoesCons = new QHBoxLayout;
    for (QPushButton *b : {btnBuscarPix, btnConsultarPix, btnPix}) {
        b->setMinimumHeight(36);
        b->setAutoDefault(true);
        botoesCons->addWidget(b);
    }
    cons->addLayout(botoesCons);
    gridPix = new QTableWidget(0, 7, tsConsultas);
    gridPix->setObjectName(QStringLiteral("gridPix"));
    gridPix->setHorizontalHeaderLabels({QStringLiteral("Ordem"), QStringLiteral("Data/Hora"), QStringLiteral("TxID"),
                                        QStringLiteral("E2E"), QStringLiteral("Valor"), QStringLiteral("Recebido"),
                                        QStringLiteral("Conf.")});
    gridPix->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridPix->setSelectionMode(QAbstractItemView::SingleSelection);
    gridPix->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridPix->horizontalHeader()->setStretchLastSection(true);
    cons->addWidget(gridPix, 1);
    mmConsulta = new QPlainTextEdit(tsConsultas);
    mmConsulta->setObjectName(QStringLiteral("mmConsulta"));
    mmConsulta->setReadOnly(true);
    cons->addWidget(mmConsulta, 1);
    pgPrincipal->addWidget(tsConsultas);

    tmConsultarPagto = new QTimer(this);
    tmConsultarPagto->setObjectName(QStringLiteral("tmConsultarPagto"));
    // Single shot, so the next poll is started by tmConsultarPagtoTimer only after the last one
    // was answered or failed. A repeating timer would go on firing during a slow request.
    tmConsultarPagto->setSingleShot(true);
    tmCronometro = new QTimer(this);
    tmCronometro->setObjectName(QStringLiteral("tmCronometro"));
    tmFecharTela = new QTimer(this);
    tmFecharTela->setObjectName(QStringLiteral("tmFecharTela"));
    tmFecharTela->setSingleShot(true);
    tmContagemFechamento = new QTimer(this);
    tmContagemFechamento->setObjectName(QStringLiteral("tmContagemFechamento"));
    // Five looks a second at the time left, so that the seconds shown do not skip a number when a
    // tick comes late. It only refreshes the text; tmFecharTela does the closing.
    tmContagemFechamento->setInterval(200);
    tmConsultarPagto->setInterval(TemposPix().consultaMs);
    tmCronometro->setInterval(TemposPix().cronometroMs);
    tmFecharTela->setInterval(TemposPix().fechaMs);
    connect(tmConsultarPagto, &QTimer::timeout, this, &TfrmPixRecebimento::tmConsultarPagtoTimer);
    connect(tmCronometro, &QTimer::timeout, this, &TfrmPixRecebimento::tmCronometroTimer);
    connect(tmFecharTela, &QTimer::timeout, this, &TfrmPixRecebimento::tmFecharTelaTimer);
    connect(tmContagemFechamento, &QTimer::timeout, this, &TfrmPixRecebimento::MostraFechamento);
    // A key typed in it as it is about to close: it waits for the cashier.
    m_fechaSozinho = new pdv::ui::FechaSozinho(this, tmFecharTela, pdv::ui::FechaSozinho::Tipo::Mensagem);
    // When a key stops the automatic close, the text under the status must change from the
    // countdown to the waiting form at once.
    m_fechaSozinho->aoParar = [this] { MostraFechamento(); };
    // A scanner's code read whole as it says what became of the charge:
    // said here; before that, where the keyboard's owner says it.
    pdv::ui::NomeiaNestaJanela(this, [this](const pdv::ui::Leitura &leitura) {
        // Returning false leaves the code to whoever normally names it; true says it was dealt
        // with here. m_noFim is true only between FechaEm and the end of done().
        if (!m_noFim)
            return false;
        LidoNoFim(leitura.codigo);
        return true;
    });

    connect(btnCopiar, &QPushButton::clicked, this, &TfrmPixRecebimento::btnCopiarClick);
    connect(btnImprimir, &QPushButton::clicked, this, &TfrmPixRecebimento::btnImprimirClick);
    connect(btnConsultaPix, &QPushButton::clicked, this, [this] { pgPrincipal->setCurrentWidget(tsConsultas); });
    connect(btnPix, &QPushButton::clicked, this, [this] { pgPrincipal->setCurrentWidget(tsPix); });
    // Closing by the button takes the same way as Esc: reject() leads to done(), where an unpaid
    // charge is removed.
    connect(btnFechar, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnBuscarPix, &QPushButton::clicked, this, &TfrmPixRecebimento::btnBuscarPixClick);
    connect(btnConsultarPix, &QPushButton::clicked, this, &TfrmPixRecebimento::btnConsultarPixClick);

    setStyleSheet(QStringLiteral("QPushButton:focus { border: 2px solid #1f6fd1; border-radius: 3px; }"));
    resize(760, 560);
    frmPixRecebimento = this;
}

TfrmPixRecebimento::~TfrmPixRecebimento() = default;

// Fills the fields that the rest of the screen reads back as its data, the hidden ones included. A
// sale goes before a receipt, and a receipt before a credit, when the request carries more than
// one. The text of lblReferencia is more than a caption: Registro, CobrancaAnteriorPaga and
// AvisaCobrancaAberta look for VENDA, RECEB or CREDIT in it to know what is being charged, so a
// change of wording here must be made there too.
void TfrmPixRecebimento::Prepara(const PedidoCobrancaPix &p)
{
    edtCodFormaPagamento->setText(QString::number(p.iCodFormaPagamento));
    edtValor->setText(Dinheiro(p.cValor));
    edtCodCli->setText(QString::number(p.iCodCliente));
    edtNomeCli->setText(p.sNomeCliente);
    lblFormaPagamento->setText(QString::number(p.iCodFormaPagamento) + QStringLiteral(" - ") + p.sDescricaoForma);
    edtPixChave->setText(p.sPixChave);
    if (p.iCodVenda > 0) {
        lblReferencia->setText(QStringLiteral("VENDA %1").arg(p.iCodVenda));
        iCodReferencia = p.iCodVenda;
    } else if (p.bRecebimento) {
        lblReferencia->setText(QStringLiteral("RECEB"));
        // A receipt has no code yet. CriaCobranca draws one after the provider has made the
        // charge, and 0 is the sign that it still has to.
        iCodReferencia = 0;
    } else if (p.iCodCredito > 0) {
        lblReferencia->setText(QStringLiteral("CREDITO %1").arg(p.iCodCredito));
        iCodReferencia = p.iCodCredito;
    }
}

Currency TfrmPixRecebimento::Valor() const
{
    // A text that cannot be parsed counts as zero instead of raising an error.
    return pdv::ui::CurrencyEdit::parse(edtValor->text()).value_or(Currency());
}

// Builds a table row from the state of the screen: the reference code goes to exactly one of sale,
// receipt or credit, following the label. The end-to-end id and the amount received stay empty;
// Recebido adds them for the payment row. Before a charge is made the TxID is empty as well.
RegistroPix TfrmPixRecebimento::Registro() const
{
    RegistroPix r;
    const QString ref = lblReferencia->text();
    if (ref.contains(QLatin1String("VENDA")))
        r.iCodVen = iCodReferencia;
    else if (ref.contains(QLatin1String("RECEB")))
        r.iCodRecebimento = iCodReferencia;
    else if (ref.contains(QLatin1String("CREDIT")))
        r.iCodCredito = iCodReferencia;
    r.iCodForma = StrParaInteiro(edtCodFormaPagamento->text());
    r.sTxID = sFluxoDadosTxID;
    r.sQRCode = sFluxoDadosQRCode;
    r.cValor = Valor();
    return r;
}

void TfrmPixRecebimento::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Qt sends a show event again when a hidden window is shown once more. Without this flag
    // FormShow would run a second time and could make a second charge.
    if (m_mostrado)
        return;
    m_mostrado = true;
    // The window is painted before the first request goes out.
    QTimer::singleShot(0, this, &TfrmPixRecebimento::FormShow);
}

// F4 and F5 change pages only when pressed without modifiers, so combinations such as Alt+F4 keep
// their usual meaning. Other keys go to QDialog, which turns Esc into reject().
void TfrmPixRecebimento::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F4 && event->modifiers() == Qt::NoModifier) {
        pgPrincipal->setCurrentWidget(tsConsultas);
        btnBuscarPix->setFocus();
        return;
    }
    if (event->key() == Qt::Key_F5 && event->modifiers() == Qt::NoModifier) {
        pgPrincipal->setCurrentWidget(tsPix);
        btnCopiar->setFocus();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmPixRecebimento::FormShow()
{
    // This runs one turn of the event loop after the show, and the screen may have been closed in
    // between. No charge may be made then.
    if (m_fechando)
        return;
    pgPrincipal->setCurrentWidget(tsPix);
    btnCopiar->setFocus();
    Reinicia();
    // A charge of this sale or credit that the provider took after its screen
    // closed is the payment: no second charge.
    {
        const DesistenciaDaEspera desistencia;
        // Looked at before the question of whether the cashier gave up: if the earlier charge
        // turns out to be paid, that payment is taken even when Esc was pressed during the wait.
        if (CobrancaAnteriorPaga())
            return;
        if (desistencia.Pedida()) {
            // Nothing was charged: the earlier charges are checked again later.
            MensagemAtencao(QStringLiteral("A espera pelo provedor Pix foi interrompida: nenhuma cobrança nova foi "
                                           "criada.\rReceba de outra forma ou tente o Pix de novo."));
            // The reason was already told in the message above, and Resultado carries that along
            // with the outcome.
            Resultado.bAvisado = true;
            Desiste();
            return;
        }
    }
    CriaCobranca();
}

// Closes the screen after the cashier gave up waiting. The reject is put off to the event loop
// because callers are still inside a handler with m_ocupado set; if it is still set by then,
// done() tries again by itself. The flag lets several callers ask while only one reject is queued,
// and m_fechando drops it if the close has begun meanwhile.
void TfrmPixRecebimento::Desiste()
{
    if (m_desistiu)
        return;
    m_desistiu = true;
    tmConsultarPagto->stop();
    QTimer::singleShot(0, this, [this] {
        if (!m_fechando)
            reject();
    });
}

// Forgets the charge on screen and stops the timers, so that CriaCobranca can start from nothing,
// at the first show or after an expired charge. iCodReferencia is kept on purpose of the flow that
// follows: a receipt that already drew its code uses the same one for its next charge. m_pago is
// reset by CriaCobranca.
void TfrmPixRecebimento::Reinicia()
{
    // Before the first ConfiguraPix there may be no provider object to clear.
    if (TdmPixCobranca *dm = DmPix(); dm && dm->PSP())
        dm->PSP()->Clear();
    sFluxoDadosTxID.clear();
    sFluxoDadosQRCode.clear();
    sFluxoDadosE2E.clear();
    bFluxoDadosEmErro = false;
    m_avisouErro = false;
    FluxoDadosStatusCobranca = stcNENHUM;
    tmConsultarPagto->stop();
    tmCronometro->stop();
    tmFecharTela->stop();
    tmContagemFechamento->stop();
    lblEspera->clear();
    MostraStatus();
}

// Settles the open charges of this sale or credit and, if one of them was paid, takes that payment
// as the result of this screen. Receipts return false at once, as their code is not drawn yet and
// there is nothing to search by. True means the screen is already counting down to its close and
// no charge may be created.
bool TfrmPixRecebimento::CobrancaAnteriorPaga()
{
    TdmPixCobranca *dm = DmPix();
    const QString ref = lblReferencia->text();
    const int venda = ref.contains(QLatin1String("VENDA")) ? iCodReferencia : 0;
    const int credito = ref.contains(QLatin1String("CREDIT")) ? iCodReferencia : 0;
    if (!dm || (venda <= 0 && credito <= 0))
        return false;
    QList<PixResolvido> resolvidas;
    {
        // The inner block ends both the busy flag and the waiting note before the result is
        // handled, so that Recebido and its messages do not run under a note about the provider.
        Ocupado o(m_ocupado);
        const EsperaDoProvedor espera(lblEspera, 0);
        try {
            resolvidas = dm->ResolveCobrancasAbertas(venda, credito, true);
        } catch (const std::exception &) {
            return false;
        }
    }
    // A payment given back (or still to be) is not this one's.
    const auto paga = std::find_if(resolvidas.cbegin(), resolvidas.cend(), [](const PixResolvido &r) {
        return !r.bDevolvido && r.sErroDevolucao.isEmpty();
    });
    if (paga == resolvidas.cend())
        return false;
    // The first charge that qualifies is the one taken; its own amount and codes are used, not
    // those of a new request.
    const RegistroPix &p = paga->pix;
    // The TxID and the code must be in the fields before Recebido runs, since it builds the
    // payment row through Registro().
    sFluxoDadosTxID = p.sTxID;
    sFluxoDadosQRCode = p.sQRCode;
    Resultado.sTxID = p.sTxID;
    Resultado.sQRCode = p.sQRCode;
    // No query of this screen has set the status, so it is set here; otherwise the banner would
    // stay at RECEBENDO although the payment is in.
    FluxoDadosStatusCobranca = stcCONCLUIDA;
    // Finding the payment row already written does no harm, because GravaPagamentoPix writes one
    // row per end-to-end id.
    Recebido(p.sE2E, p.cValorRecebido);
    MostraStatus();
    return true;
}

// Configures the provider for the payment form, sends the charge, stores and shows its code,
// writes the creation row and asks for its status once. Then it starts the poll and the countdown
// to the expiry. A failed creation leaves the screen open in the error state with only the
// countdown running, as there is no TxID to poll.
void TfrmPixRecebimento::CriaCobranca()
{
    // Held for the whole method, message boxes included: their event loops let timers fire, and a
    // poll must not meet a half-made charge.
    Ocupado o(m_ocupado);
    TdmPixCobranca *dm = DmPix();
    m_pago = false;
    const int forma = StrParaInteiro(edtCodFormaPagamento->text());
    if (!dm) {
        MensagemAtencao(QStringLiteral("[0] PSP configurado é inválido"));
        bFluxoDadosEmErro = true;
    } else if (!dm->ConfiguraPix(forma)) {
        bFluxoDadosEmErro = true;
    }
    if (bFluxoDadosEmErro) {
        // Without a provider there is nothing to charge: the screen closes.
        MostraStatus();
        FechaEm(TemposPix().fechaMs);
        return;
    }
    pnlQrCode->show();
    try {
        TVUZoPixEndPointCob &cob = dm->PSP()->epCob();
        // The request object belongs to the provider module and outlives a charge, so fields of
        // the last request would otherwise go out with this one.
        cob.CobSolicitada().Clear();
        if (!dm->PSP()->ChavePIX().isEmpty())
            cob.CobSolicitada().setchave(dm->PSP()->ChavePIX());
        cob.CobSolicitada().calendario().setexpiracao(dm->iCobrancaExpiracao);
        cob.CobSolicitada().valor().setoriginal(Valor());
        dm->sReferenciaCobranca = lblReferencia->text();
        // Created before the waiting note and asked after it is gone, so that an Esc pressed at
        // any time during the request is still known afterwards.
        const DesistenciaDaEspera desistencia;
        bool criada = false;
        // The interruption is caught here and not by the outer handler, which would report the
        // cashier's own Esc as an error of the provider.
        try {
            const EsperaDoProvedor espera(lblEspera, TimeOutPix());
            criada = dm->CriaCobranca();
        } catch (const EsperaInterrompida &) {
            criada = false;
        }
        // Only without an answer is the charge treated as never made. If the provider did answer,
        // the charge exists and takes the path below, where it is stored first and then removed.
        if (!criada && desistencia.Pedida()) {
            // No code was shown: nobody can pay what the request may have made.
            bFluxoDadosEmErro = true;
            MensagemAtencao(QStringLiteral("A espera pelo provedor Pix foi interrompida: a cobrança não foi criada e "
                                           "nenhum QR Code foi mostrado ao cliente.\rReceba de outra forma ou tente o "
                                           "Pix de novo."));
            Resultado.bAvisado = true;
            Desiste();
            return;
        }
        if (criada) {
            sFluxoDadosTxID = cob.CobGerada().txId();
            sFluxoDadosQRCode = cob.CobGerada().pixCopiaECola().trimmed();
            // Some answers carry no copy-and-paste text; the code is then built from the location
            // the provider returned.
            if (sFluxoDadosQRCode.isEmpty())
                sFluxoDadosQRCode = dm->VUZoPixCD1.GerarQRCodeDinamico(cob.CobGerada().location());
            mmResultPix->setPlainText(sFluxoDadosQRCode);
            MostraQrCode();
            Resultado.sTxID = sFluxoDadosTxID;
            Resultado.sQRCode = sFluxoDadosQRCode;
            GravaValorIni(QStringLiteral("derereririv.ini"), QStringLiteral("Pix"), QStringLiteral("sPix_TxID"), sFluxoDadosTxID);
            GravaValorIni(QStringLiteral("derereririv.ini"), QStringLiteral("Pix"), QStringLiteral("sPix_QrCode"),
                          sFluxoDadosQRCode);
            try {
                // The receipt code is drawn only now, so an attempt that the provider refuses uses
                // up no number. It must come before the row is written, because Registro() reads
                // iCodReferencia. For a second charge of the same receipt the code is no longer 0
                // and is used again.
                if (lblReferencia->text().contains(QLatin1String("RECEB")) && iCodReferencia == 0 && DM) {
                    iCodReferencia = ProximoCodigoConfigGeral(DM->IBDatabase, QStringLiteral("COD_RECEBIMENTO"));
                    Resultado.iCodRecebimento = iCodReferencia;
                }
                // A failure here is told but does not stop the charge: the code is already
                // payable, so it is still shown and polled.
                GravaCobrancaPix(Registro());
            } catch (const std::exception &e) {
                MensagemAtencao(QStringLiteral("Erro ao gravar a cobrança Pix\r") + pdv::core::TextoErro(e));
            }
            // Made although the cashier stopped waiting: it is removed at once.
            if (desistencia.Pedida()) {
                // The charge counts as open, so the reject queued by Desiste reaches done() and is
                // led to the removal there. Returning here leaves the poll and the countdown
                // unstarted.
                FluxoDadosStatusCobranca = stcATIVA;
                Desiste();
                return;
            }
            // Asked at once, because the answer moves the status to ATIVA and MostraStatus shows
            // the QR code only in that state.
            ConsultaCobranca();
        } else {
            bFluxoDadosEmErro = true;
            MensagemAviso(QStringLiteral("Erro ao criar cobrança: \r\n") + cob.Problema().AsJSON());
        }
    } catch (const std::exception &e) {
        bFluxoDadosEmErro = true;
        MensagemAtencao(QStringLiteral("Erro ao criar cobrança: \r\n") + pdv::core::TextoErro(e));
    }
    // A form without a lifetime leaves the provider's own, a day.
    tHoraFinal = QDateTime::currentDateTime().addSecs(dm->iCobrancaExpiracao > 0 ? dm->iCobrancaExpiracao : 86400);
    // The first query may already have found the payment. Recebido has then stopped these timers
    // and begun the close, and starting them again would undo that.
    if (m_pago)
        return;
    if (!sFluxoDadosTxID.isEmpty())
        tmConsultarPagto->start(TemposPix().consultaMs);
    tmCronometro->start(TemposPix().cronometroMs);
    MostraStatus();
}

void TfrmPixRecebimento::MostraQrCode()
{
    // The drawn image is kept at its own size, so that the customer's monitor can scale it afresh
    // instead of enlarging the copy made for this label. Fast scaling leaves the edges of the
    // modules sharp.
    m_qr = DesenhaQRCode(sFluxoDadosQRCode);
    imgQrCode->setPixmap(QPixmap::fromImage(m_qr).scaled(imgQrCode->size(), Qt::KeepAspectRatio, Qt::FastTransformation));
}

// Asks the provider about the charge once and acts on the answer: a payment goes to Recebido, a
// removal ends the creation row, anything else only refreshes the banner. A failure sets
// bFluxoDadosEmErro but leaves the last known status as it was, so the charge still counts as open
// and callers may ask again. It is used by the poll, right after the creation and around the
// removal.
void TfrmPixRecebimento::ConsultaCobranca()
{
    Ocupado o(m_ocupado);
    if (sFluxoDadosTxID.isEmpty()) {
        MensagemAviso(QStringLiteral("Nenhum TxID para ser consultado"));
        return;
    }
    TdmPixCobranca *dm = DmPix();
    SituacaoCobrancaPix s;
    QString erro;
    const DesistenciaDaEspera desistencia;
    try {
        // Thrown so that a lacking module takes the same path as a failed request.
        if (!dm)
            throw std::runtime_error("sem módulo Pix");
        const EsperaDoProvedor espera(lblEspera, TimeOutPix());
        s = dm->ConsultaCobranca(sFluxoDadosTxID);
        if (!s.bConsultada)
            erro = QStringLiteral("Erro ao consultar cobrança\r\n") + s.sTitulo + QStringLiteral("\r\n") + s.sDetalhe;
    } catch (const std::exception &e) {
        erro = QStringLiteral("Erro ao consultar cobrança\r\n") + pdv::core::TextoErro(e);
    }
    // The cashier stopped waiting: the screen closes (an answer that came
    // is still taken first).
    struct AoSair {
        // A destructor does this because the method has more than one way out, and on each of them
        // the screen must close if the cashier asked for it. It looks at Resultado at the very
        // end, so a payment taken by this query wins over the wish to leave.
        TfrmPixRecebimento *tela;
        bool pedida;
        ~AoSair()
        {
            if (pedida && !tela->Resultado.paga())
                tela->Desiste();
        }
    } aoSair{this, desistencia.Pedida()};
    if (!erro.isEmpty()) {
        // The poll goes on: said once until a query is answered again.
        bFluxoDadosEmErro = true;
        MostraStatus();
        // Not while the screen closes, nor when the cashier stopped the wait.
        if (!m_avisouErro && !m_fechando && !desistencia.Pedida()) {
            // Set before the message, and cleared only by a query that is answered. A provider
            // that is down for ten polls in a row is thus reported once, while each new failure
            // after a good answer is reported again.
            m_avisouErro = true;
            MensagemAviso(erro);
        }
        return;
    }
    bFluxoDadosEmErro = false;
    m_avisouErro = false;
    FluxoDadosStatusCobranca = s.status;
    // The payment is judged by what the answer says was paid, before the removed states are looked
    // at.
    if (s.paga()) {
        Recebido(s.sE2E, s.cValorPago);
    } else if (Removida(s.status)) {
        try {
            EncerraCobrancaPix(sFluxoDadosTxID);
        } catch (const std::exception &) {
            // Still open in the table: the next check ends it.
        }
    }
    MostraStatus();
}

// The single place where a payment is taken, whether it was seen by the poll, by the last query of
// a close or on an earlier charge. It fills Resultado, writes the payment row, warns about a
// different amount and starts the close. sFluxoDadosTxID must already be set.
void TfrmPixRecebimento::Recebido(const QString &sE2E, Currency cValorPago)
{
    // More than one query can see the same payment; only the first may fill the result and start
    // the countdown.
    if (m_pago)
        return;
    m_pago = true;
    tmConsultarPagto->stop();
    tmCronometro->stop();
    sFluxoDadosE2E = sE2E;
    Resultado.sTxID = sFluxoDadosTxID;
    Resultado.sQRCode = sFluxoDadosQRCode;
    Resultado.sE2E = sE2E;
    Resultado.cValorRecebido = cValorPago;
    // Built after the fields above are set; the creation side comes from the screen and the
    // payment side from the provider.
    RegistroPix r = Registro();
    r.sE2E = sE2E;
    r.cValorRecebido = cValorPago;
    try {
        GravaPagamentoPix(r);
    } catch (const std::exception &e) {
        // The payment stands; the charge stays open in the table and its
        // payment is recorded at the next check.
        MensagemAtencao(QStringLiteral("Erro ao gravar o recebimento do Pix\r") + pdv::core::TextoErro(e));
    }
    // The cashier sees the payment before any warning about it.
    pnlQrCode->hide();
    MostraStatus();
    // A different amount is a warning, not a refusal. With 50.00 charged and 45.00 paid, the
    // payment stands, Resultado carries 45.00 and the cashier reads both figures.
    if (Valor() != cValorPago)
        MensagemAtencao(QStringLiteral("ATENÇÃO, VALOR DE PAGAMENTO NÃO CONFERE COM O VALOR DO SISTEMA\rVALOR RECEBIDO R$") +
                        Dinheiro(cValorPago) + QStringLiteral("\r") + QStringLiteral("VALOR DO SISTEMA R$") + Dinheiro(Valor()));
    // Started after the messages, so the time they stay open is not taken from the countdown.
    FechaEm(TemposPix().fechaMs);
}

// Paints the banner here and on the customer's monitor. A cancellation in progress goes before an
// error, and an error before the status of the charge. In those first two cases the QR panel is
// left alone, so a code that can still be paid does not vanish because one query failed.
void TfrmPixRecebimento::MostraStatus()
{
    QString texto;
    QColor cor;
    if (m_cancelando) {
        texto = QStringLiteral("CANCELANDO A COBRANÇA");
        cor = QColor(255, 140, 0);
    } else if (bFluxoDadosEmErro) {
        texto = QStringLiteral("ERRO AO CONSULTAR");
        cor = QColor(255, 0, 0);
    } else {
        switch (FluxoDadosStatusCobranca) {
        case stcATIVA:
            texto = QStringLiteral("AGUARDANDO PAGAMENTO");
            cor = QColor(227, 218, 26);
            break;
        case stcCONCLUIDA:
            texto = QStringLiteral("PAGAMENTO FINALIZADO");
            cor = QColor(31, 227, 9);
            break;
        case stcREMOVIDA_PELO_USUARIO_RECEBEDOR:
            texto = QStringLiteral("PAGAMENTO CANCELADO");
            cor = QColor(234, 0, 6);
            break;
        case stcREMOVIDA_PELO_PSP:
            texto = QStringLiteral("CANCELADO PELO PSP");
            cor = QColor(234, 0, 6);
            break;
        // Also the state before the first answer, when the status is still stcNENHUM.
        default:
            texto = QStringLiteral("RECEBENDO");
            cor = palette().color(QPalette::Highlight);
            break;
        }
        // The code is shown only while it can be paid.
        const bool ativa = FluxoDadosStatusCobranca == stcATIVA && !m_pago;
        pnlQrCode->setVisible(ativa);
        if (!ativa)
            mmResultPix->clear();
    }
    const QString estilo = QStringLiteral("background-color: %1; color: black;").arg(cor.name());
    pnFluxoStatus->setText(texto);
    pnFluxoStatus->setStyleSheet(estilo);
    if (bMonitorDuplo && frmMonitorDuplo) {
        frmMonitorDuplo->pnFluxoStatus->setText(texto);
        frmMonitorDuplo->pnFluxoStatus->setStyleSheet(estilo);
    }
    // Painted now and not at the next turn of the event loop, because callers may go straight into
    // a request or a message that keeps the program waiting.
    pnFluxoStatus->repaint();
}

// True while the customer might still pay. An unknown status or a failed query counts as open:
// only a payment taken or a removal confirmed closes the matter. done() and the expiry rely on
// this to decide whether a removal is needed.
bool TfrmPixRecebimento::TemCobrancaAberta() const
{
    return !sFluxoDadosTxID.isEmpty() && !m_pago && !Removida(FluxoDadosStatusCobranca);
}

// Tries to end the charge without losing a payment: query, remove, short pause, query again, all
// within the given limit. The return value tells only whether it was paid; for the rest the caller
// asks TemCobrancaAberta() and the status. bFluxoDadosEmErro left true means that the last word of
// the provider is not known.
bool TfrmPixRecebimento::ConsultaERemove(const QDeadlineTimer &prazo)
{
    Ocupado o(m_ocupado);
    TdmPixCobranca *dm = DmPix();
    // Each request gets what is left of the limit; the provider's own
    // time-out is given back afterwards.
    struct Devolve {
        TdmPixCobranca *dm;
        int antes;
        ~Devolve()
        {
            if (dm)
                dm->VUZoPixCD1.setTimeOut(antes);
        }
    } devolve{dm, dm ? dm->VUZoPixCD1.TimeOut() : 0};
    // A request shorter than this is not worth starting.
    constexpr qint64 kMinimoMs = 300;
    // Says whether another request fits and sets its time-out to the smaller of the provider's own
    // and what is left. With a time-out of 5000 ms and 8000 ms left it stays 5000; with 3000 left
    // it becomes 3000; with 200 left nothing is started. A time-out of 0 is replaced by the whole
    // remainder. An endless limit changes nothing.
    const auto cabe = [&] {
        if (prazo.isForever() || !dm)
            return true;
        const qint64 resta = prazo.remainingTime();
        if (resta < kMinimoMs)
            return false;
        const int antes = devolve.antes;
        dm->VUZoPixCD1.setTimeOut(antes > 0 ? int(std::min<qint64>(antes, resta)) : int(resta));
        return true;
    };
    // No time even for the first query: flagged as an error, so that done() speaks of a provider
    // that did not answer and not of one that refused.
    if (!cabe()) {
        bFluxoDadosEmErro = true;
        return m_pago;
    }
    ConsultaCobranca();
    // The first query may have found the payment or a charge already removed; either way there is
    // nothing left to remove.
    if (m_pago || !TemCobrancaAberta())
        return m_pago;
    bool removida = false;
    if (cabe()) {
        try {
            const EsperaDoProvedor espera(lblEspera, TimeOutPix());
            removida = dm && dm->RemoveCobranca(sFluxoDadosTxID);
        } catch (const std::exception &) {
            // Not reported here: whether the removal failed or only its answer was lost, the
            // second query finds out.
            removida = false;
        }
    }
    // Esc ends it: a charge the provider removed can no longer be paid.
    if (removida)
        PausaSemTravar(TemposPix().esperaRemocaoMs);
    // A payment that arrived meanwhile (or that made the provider refuse
    // the removal) is still taken.
    if (cabe())
        ConsultaCobranca();
    else
        bFluxoDadosEmErro = true;
    // The second query can fail, or still show the charge as it was before. The provider's own yes
    // to the removal then counts, and the row is ended here because ConsultaCobranca did not do
    // it.
    if (removida && !m_pago && !Removida(FluxoDadosStatusCobranca)) {
        // The provider said it removed the charge.
        FluxoDadosStatusCobranca = stcREMOVIDA_PELO_USUARIO_RECEBEDOR;
        try {
            EncerraCobrancaPix(sFluxoDadosTxID);
        } catch (const std::exception &) {
        }
        MostraStatus();
    }
    return m_pago;
}

// Tells the cashier that the code can still be paid and what will happen to such a payment, worded
// for a sale or for anything else. bSemResposta separates a provider that gave no answer from one
// that kept the charge. The flag it sets in Resultado also keeps done() from giving the same
// warning twice.
void TfrmPixRecebimento::AvisaCobrancaAberta(bool bSemResposta)
{
    // The provider kept the charge: its code can still be paid, and what
    // comes next depends on who receives it.
    Resultado.bCobrancaAberta = true;
    const QString ref = lblReferencia->text();
    QString seguinte;
    if (ref.contains(QLatin1String("VENDA")))
        seguinte = QStringLiteral("Antes de esta venda receber outro pagamento, a cobrança será consultada de novo: "
                                  "se o cliente pagar, o Pix entra como pagamento da venda.");
    else
        seguinte = QStringLiteral("Se o cliente pagar, o Pix será registrado na próxima consulta desta cobrança "
                                  "(na próxima abertura do programa).");
    if (bSemResposta) {
        if (ref.contains(QLatin1String("VENDA")))
            seguinte += QStringLiteral("\rSe a venda for recebida de outra forma, um Pix desta cobrança que chegar "
                                       "depois será devolvido ao pagador, uma vez.");
        MensagemAtencao(QStringLiteral("O provedor Pix não respondeu: a cobrança está sendo cancelada e será "
                                       "conferida.\rValor R$ %1 - TxID: %2\r")
                            .arg(Dinheiro(Valor()), sFluxoDadosTxID) +
                        seguinte);
        return;
    }
    MensagemAtencao(QStringLiteral("A cobrança Pix não pôde ser cancelada no provedor: o QR Code ainda pode ser pago "
                                   "pelo cliente.\rValor R$ %1 - TxID: %2\r")
                        .arg(Dinheiro(Valor()), sFluxoDadosTxID) +
                    seguinte);
}

// One step of the poll. The timer is single shot, so each way out decides whether there is
// another: busy means try again later, a closing or paid screen means no more, and after a query
// it goes on only while the charge is open.
void TfrmPixRecebimento::tmConsultarPagtoTimer()
{
    tmConsultarPagto->stop();
    if (m_fechando || m_pago)
        return;
    if (m_ocupado) {
        tmConsultarPagto->start(TemposPix().consultaMs);
        return;
    }
    if (sFluxoDadosTxID.isEmpty()) {
        MensagemAviso(QStringLiteral("Nenhuma cobrança a ser consultada"));
        return;
    }
    ConsultaCobranca();
    // A failed query is repeated; a paid or removed charge is not.
    if (!m_pago && !m_fechando && TemCobrancaAberta() && FluxoDadosStatusCobranca != stcCONCLUIDA)
        tmConsultarPagto->start(TemposPix().consultaMs);
}

void TfrmPixRecebimento::MonitorInicial()
{
    if (m_monitorMostrado || !bMonitorDuplo || !frmMonitorDuplo)
        return;
    m_monitorMostrado = true;
    frmMonitorDuplo->Tag = 0;
    frmMonitorDuplo->MostraPagina(1);
    if (!m_qr.isNull()) {
        // As large as the monitor's picture allows, never too small to read.
        const QSize area = frmMonitorDuplo->imgQrCode->size();
        // The shorter side of the picture area is used, with 300 as the least. An area of 400 by
        // 350 gives 350, and one of 200 by 180 gives 300.
        const int lado = qMax(300, qMin(area.width(), area.height()));
        frmMonitorDuplo->imgQrCode->setPixmap(
            QPixmap::fromImage(m_qr).scaled(lado, lado, Qt::KeepAspectRatio, Qt::FastTransformation));
    }
    frmMonitorDuplo->edtValor->setValor(Valor());
    frmMonitorDuplo->pnlQrCode->show();
}

// Runs on each tick to show the time left, and once the time is over it ends the charge and asks
// about a new one. The old charge must be out of the way first: a payment found by the last query
// ends the matter, and a charge that could not be removed closes the screen without offering
// another code.
void TfrmPixRecebimento::tmCronometroTimer()
{
    MonitorInicial();
    const QDateTime agora = QDateTime::currentDateTime();
    // Kept at zero after the end, so the display never turns negative while the expiry waits for a
    // busy handler. As an example, 3725 seconds are shown as 01:02:05.
    const qint64 falta = qMax<qint64>(0, agora.secsTo(tHoraFinal));
    lblCronometro->setText(QStringLiteral("%1:%2:%3")
                               .arg(falta / 3600, 2, 10, QLatin1Char('0'))
                               .arg(falta % 3600 / 60, 2, 10, QLatin1Char('0'))
                               .arg(falta % 60, 2, 10, QLatin1Char('0')));
    // Nothing is lost by leaving when busy: this timer repeats, so the expiry is looked at again
    // on the next tick.
    if (m_ocupado || m_fechando || agora <= tHoraFinal)
        return;
    tmCronometro->stop();
    tmConsultarPagto->stop();
    // A payment of the last seconds is taken, and the charge ends at the
    // provider before another one is made.
    if (TemCobrancaAberta() && ConsultaERemove(QDeadlineTimer(QDeadlineTimer::Forever)))
        return;
    if (TemCobrancaAberta()) {
        // Still payable: a second code would let the customer pay twice.
        AvisaCobrancaAberta();
        FechaEm(TemposPix().fechaMs);
        return;
    }
    int resposta = IDNO;
    {
        // The question runs its own event loop. The flag keeps the other handlers out of it and
        // makes a close asked for meanwhile wait for the answer.
        Ocupado o(m_ocupado);
        resposta = Pergunta(QStringLiteral("Cobrança foi cancelada, porem ainda não foi paga. \rDeseja gerar uma nova cobrança?"));
    }
    if (resposta == IDYES) {
        // The order matters: Reinicia forgets the old TxID and the error state, which CriaCobranca
        // would otherwise take as its own and stop at once.
        Reinicia();
        CriaCobranca();
    } else {
        FechaEm(TemposPix().fechaMs);
    }
}

void TfrmPixRecebimento::tmFecharTelaTimer()
{
    tmFecharTela->stop();
    // The helper may refuse the close, for example after a key stopped it; the screen then stays
    // until the cashier closes it.
    if (!m_fechaSozinho->Fecha())
        return;
    if (frmMonitorDuplo)
        frmMonitorDuplo->MostraPagina(0);
    // Also reached when no charge could be made, so the accepted code means only that the screen
    // ran to its end. The payment is read from Resultado.
    accept();
}

// Puts the screen in its final phase: it says what became of the charge, counts down and closes.
// It may be called again to set a new time, as done() does after a removal. The event filter goes
// on the whole application, because keys are delivered to whichever child has the focus, and is
// taken off again in done().
void TfrmPixRecebimento::FechaEm(int ms)
{
    if (!m_noFim) {
        m_noFim = true;
        qApp->installEventFilter(this);
    }
    // Armed again before the timer starts, so that a stop left from an earlier countdown does not
    // hold this one.
    m_fechaSozinho->Rearma();
    tmFecharTela->start(std::max(ms, 0));
    tmContagemFechamento->start();
    // Enter closes it too, never a copy or a print of a code gone.
    btnFechar->setFocus();
    // Shown now instead of at the first tick, which would leave the old text there for a moment.
    MostraFechamento();
}

// The order of the tests matters. A payment goes before any status, and the provider's own removal
// is tested before Removida(), which would match it too and give the general sentence. The last
// line is left for a screen that never got a TxID.
QString TfrmPixRecebimento::Destino() const
{
    if (m_pago)
        return QStringLiteral("Pix recebido: R$ %1.").arg(Dinheiro(Resultado.cValorRecebido));
    if (FluxoDadosStatusCobranca == stcREMOVIDA_PELO_PSP)
        return QStringLiteral("A cobrança foi cancelada pelo provedor Pix: o QR Code não pode mais ser pago.");
    if (Removida(FluxoDadosStatusCobranca))
        return QStringLiteral("A cobrança foi cancelada no provedor Pix: o QR Code não pode mais ser pago.");
    if (TemCobrancaAberta())
        return QStringLiteral("A cobrança continua aberta no provedor Pix: o QR Code ainda pode ser pago.");
    return QStringLiteral("Nenhuma cobrança foi criada.");
}

void TfrmPixRecebimento::MostraFechamento()
{
    if (tmFecharTela->isActive()) {
        // Rounded up, so the last second reads 1 and not 0: with 2400 ms left it shows 3, with 1
        // ms left it shows 1.
        const int segundos = int((std::max(tmFecharTela->remainingTime(), 0) + 999) / 1000);
        lblEspera->setText(Destino() + NotaDosLidos() +
                           QStringLiteral("\nA tela fecha em %1 s - Esc: fechar agora").arg(segundos));
        return;
    }
    // The closing timer is no longer running, because it fired or was stopped, so there is nothing
    // left to refresh.
    tmContagemFechamento->stop();
    // A key stopped it: the screen waits for the cashier.
    if (m_fechaSozinho->Parada())
        lblEspera->setText(Destino() + NotaDosLidos() + QStringLiteral("\nEsc: fechar"));
}

// The list of codes scanned while the screen was closing, as a line to add below the outcome. It
// begins with a line break for that reason; LidoNoFim cuts it off for the log.
QString TfrmPixRecebimento::NotaDosLidos() const
{
    if (m_lidosNoFim.isEmpty())
        return QString();
    return (m_lidosNoFim.size() == 1
                ? QStringLiteral("\nLido com esta tela fechando e não registrado: %1. Leia-o de novo depois de fechá-la.")
                : QStringLiteral("\nLidos com esta tela fechando e não registrados: %1. Leia-os de novo depois de "
                                 "fechá-la."))
        .arg(m_lidosNoFim.join(QStringLiteral(", ")));
}

// Watches key presses in the final phase before the focused widget gets them. The test on the
// window leaves message boxes and other windows alone, and objects that are not widgets fall out
// at the cast. Returning true keeps the key from going further.
bool TfrmPixRecebimento::eventFilter(QObject *objeto, QEvent *evento)
{
    if (m_noFim && evento->type() == QEvent::KeyPress) {
        auto *w = qobject_cast<QWidget *>(objeto);
        if (w && w->window() == this && isVisible())
            return TeclaNoFim(static_cast<QKeyEvent *>(evento));
    }
    return QDialog::eventFilter(objeto, evento);
}

void TfrmPixRecebimento::LidoNoFim(const QString &codigo)
{
    m_lidosNoFim << codigo;
    // Someone is at it: it closes only by her hand.
    m_fechaSozinho->Para();
    MostraFechamento();
    // Said to the cashier, so in the error log too, where support reads
    // what she saw.
    try {
        // The first character is the line break that serves only the label.
        ExceptionGuard::errorLog().write(windowTitle(), NotaDosLidos().mid(1), DataHoraAtualLogs());
    } catch (...) {
    }
    // Logging and beeping are separate attempts, so a log that cannot be written does not cost the
    // cashier the sound, and neither can disturb the close.
    try {
        PromptService::current().beep();
    } catch (...) {
    }
}

// Gathers what is typed in the final phase, so that a scanned product is not taken for a command
// to the screen. A scanner types its characters and then Enter: 7, 8, 9 and Enter become one call
// of LidoNoFim with 789, and that Enter does not press the focused close button. False lets the
// key through to the screen.
bool TfrmPixRecebimento::TeclaNoFim(QKeyEvent *tecla)
{
    const int k = tecla->key();
    if (k == Qt::Key_Return || k == Qt::Key_Enter) {
        // The buffer is emptied as it is read, so the next code starts clean. An Enter with
        // nothing gathered passes on and closes the screen as usual.
        const QString codigo = std::exchange(m_lendoNoFim, QString()).trimmed();
        if (codigo.isEmpty())
            return false;
        LidoNoFim(codigo);
        return true;
    }
    if (k == Qt::Key_Backspace && !m_lendoNoFim.isEmpty()) {
        m_lendoNoFim.chop(1);
        return true;
    }
    // Esc drops what was gathered and still goes on to the dialog, which closes.
    if (k == Qt::Key_Escape) {
        m_lendoNoFim.clear();
        return false;
    }
    const QString t = tecla->text();
    // Keys without a printable character, such as F4 and F5, and combinations with Ctrl or Alt
    // keep their function. A space passes too, so it can still press the focused button.
    if (t.isEmpty() || !t.at(0).isPrint() || t == QLatin1String(" ") ||
        (tecla->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    m_lendoNoFim += t;
    // Someone is at it: it closes only by her hand.
    m_fechaSozinho->Para();
    MostraFechamento();
    return true;
}

// accept() and reject() both end here, and it can be entered several times for one close. The
// first entry with the screen idle tries to remove an open charge; if there is an outcome to read,
// it returns without closing and lets the countdown or Esc call it again. The later entry skips
// that part, clears what the screen left in the application and closes.
void TfrmPixRecebimento::done(int r)
{
    if (m_ocupado) {
        // A request or a message of a handler is still open: the screen
        // closes right after it.
        QTimer::singleShot(50, this, [this, r] { done(r); });
        return;
    }
    // The close asked for stands while the screen says what became of the charge.
    if (m_resultadoFinal >= 0)
        r = m_resultadoFinal;
    if (!m_fechando) {
        // Set before the requests, as waiting for them can let other events run: the timers see it
        // and do not start a new poll or expiry during the removal.
        m_fechando = true;
        tmConsultarPagto->stop();
        tmCronometro->stop();
        tmFecharTela->stop();
        // A charge that was not paid is removed at the provider; a payment
        // that arrives meanwhile is still taken.
        // Within a few seconds, said on screen; Esc again stops it at once.
        if (TemCobrancaAberta()) {
            m_cancelando = true;
            MostraStatus();
            bool pago = false;
            bool parou = false;
            {
                const DesistenciaDaEspera desistencia;
                // Bounded, because the cashier is waiting to go on with the sale. The query,
                // removal and second query share this one limit.
                pago = ConsultaERemove(QDeadlineTimer(TemposPix().cancelamentoMs));
                parou = desistencia.Pedida();
            }
            // Still said while the cashier reads what comes of it.
            m_cancelando = TemCobrancaAberta() && bFluxoDadosEmErro;
            MostraStatus();
            if (pago || Removida(FluxoDadosStatusCobranca)) {
                // Read before the screen goes, unless the cashier already
                // asked not to wait: it closes by itself, at once on Esc.
                if (!parou) {
                    // The code of the original request is kept because the second entry comes from
                    // the countdown's accept() or from an Esc, and would otherwise replace it.
                    m_resultadoFinal = r;
                    // If the payment was taken just now, Recebido has already started a countdown;
                    // this one replaces it with the waiting time meant for a close.
                    FechaEm(TemposPix().esperaFinalMs);
                    return;
                }
            } else if (TemCobrancaAberta() && !Resultado.bCobrancaAberta) {
                AvisaCobrancaAberta(bFluxoDadosEmErro);
            }
        }
    }
    tmFecharTela->stop();
    tmContagemFechamento->stop();
    if (m_noFim) {
        m_noFim = false;
        // The filter is on the whole application, so it is removed here and does not depend on
        // when the dialog object is destroyed.
        qApp->removeEventFilter(this);
    }
    if (frmMonitorDuplo)
        frmMonitorDuplo->MostraPagina(0);
    // A removal that went through at the last try leaves nothing payable.
    Resultado.bCobrancaAberta = Resultado.bCobrancaAberta && TemCobrancaAberta();
    // The object may outlive the close, so the global pointer is cleared now, and only if it still
    // points to this screen.
    if (frmPixRecebimento == this)
        frmPixRecebimento = nullptr;
    QDialog::done(r);
}

void TfrmPixRecebimento::btnCopiarClick()
{
    QApplication::clipboard()->setText(mmResultPix->toPlainText());
    MensagemAtencao(QStringLiteral("Codigo de Copiar/Colar copiado para memória"));
}

void TfrmPixRecebimento::btnImprimirClick()
{
    DadosVoucherPix d;
    d.sNomeCliente = edtNomeCli->text();
    d.cValor = Valor();
    d.sCopiaECola = sFluxoDadosQRCode;
    ImprimeVoucherPix(d);
}

// Lists the table rows related to what is being charged. Registro() supplies one reference code at
// most; a receipt whose code is not drawn yet has none, and the search then goes by the TxID of
// the charge.
void TfrmPixRecebimento::btnBuscarPixClick()
{
    const RegistroPix ref = Registro();
    QList<RegistroPix> linhas;
    try {
        linhas = PixRelacionados(ref.iCodVen, ref.iCodRecebimento, ref.iCodCredito, sFluxoDadosTxID);
    } catch (const std::exception &e) {
        MensagemAtencao(QStringLiteral("Erro ao buscar os Pix\r") + pdv::core::TextoErro(e));
        return;
    }
    // Emptied only after the query succeeded, so an error leaves the former list on screen.
    gridPix->setRowCount(0);
    for (const RegistroPix &p : linhas) {
        const int l = gridPix->rowCount();
        gridPix->insertRow(l);
        // The order must follow the grid's headings, and btnConsultarPixClick counts on the TxID
        // being in column 2.
        const QStringList valores = {QString::number(p.iOrdem),
                                     p.dDataHora.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")),
                                     p.sTxID,
                                     p.sE2E,
                                     Dinheiro(p.cValor),
                                     Dinheiro(p.cValorRecebido),
                                     p.sConfirmado};
        for (int c = 0; c < valores.size(); ++c) {
            auto *item = new QTableWidgetItem(valores.at(c));
            // The payment form of the row has no column of its own; it travels with the cells so
            // that the row can be queried at the provider it was made with.
            item->setData(Qt::UserRole, p.iCodForma);
            gridPix->setItem(l, c, item);
        }
    }
    if (gridPix->rowCount() > 0) {
        gridPix->selectRow(0);
        gridPix->setFocus();
    }
}

// Queries the selected row and shows the full answer. It changes nothing of the screen's own
// charge: neither status nor result is touched, even if the selected row is that very charge.
void TfrmPixRecebimento::btnConsultarPixClick()
{
    const int l = gridPix->currentRow();
    if (l < 0 || !gridPix->item(l, 2) || gridPix->item(l, 2)->text().isEmpty())
        return;
    TdmPixCobranca *dm = DmPix();
    // A click during another request is ignored, since both would use the same provider module.
    if (!dm || m_ocupado)
        return;
    Ocupado o(m_ocupado);
    const QString txid = gridPix->item(l, 2)->text();
    const int formaLinha = gridPix->item(l, 2)->data(Qt::UserRole).toInt();
    const int formaTela = StrParaInteiro(edtCodFormaPagamento->text());
    mmConsulta->clear();
    try {
        // The module holds one provider at a time, so it is switched to the form of the row. A row
        // without a form code uses the one of the screen. If the configuration fails, the text
        // area stays empty.
        if (dm->ConfiguraPix(formaLinha > 0 ? formaLinha : formaTela)) {
            const SituacaoCobrancaPix s = dm->ConsultaCobranca(txid);
            // The endpoint keeps the last answer, so it is read here, before the module is
            // switched back to the screen's own provider.
            TVUZoPixEndPointCob &cob = dm->PSP()->epCob();
            mmConsulta->setPlainText(s.bConsultada ? cob.CobCompleta().AsJSON() + QStringLiteral("\n\n") +
                                                         DescreveCobrancaPix(cob.CobCompleta())
                                                   : cob.Problema().AsJSON());
        }
    } catch (const std::exception &e) {
        mmConsulta->setPlainText(pdv::core::TextoErro(e));
    }
    // This screen's own charge goes on at its own provider.
    if (formaLinha > 0 && formaLinha != formaTela && !sFluxoDadosTxID.isEmpty())
        dm->ConfiguraPixSemAviso(formaTela);
}

// Writes the answer of the provider as one line per field, each with its full path, so that nested
// entries stay clear: the second refund of the first payment starts with
// Cobranca.Pix[0].devolucoes[1]. The indexes begin at 0. Optional parts such as the payer and the
// copy-and-paste text are left out when empty.
QString DescreveCobrancaPix(TVUZoPIXCobCompleta &cob)
{
    QStringList l;
    const QString p = QStringLiteral("  Cobranca");
    const auto dataHora = [](const QDateTime &d) { return d.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")); };
    const auto linha = [&](const QString &prefixo, const char *sufixo, const QString &valor) {
        l << prefixo + QString::fromLatin1(sufixo) + valor;
    };
    const auto dinheiro = [](Currency v) { return FormatFloat(QStringLiteral("#,##0.00"), v); };
    linha(p, ".calendario.criacao: ", dataHora(cob.calendario().criacao()));
    linha(p, ".calendario.expiracao: ", QString::number(cob.calendario().expiracao()));
    linha(p, ".txId: ", cob.txId());
    linha(p, ".revisao: ", QString::number(cob.revisao()));
    // The whole payer block hangs on the name. Of the two documents only one is written: the cpf
    // if there is one, otherwise the cnpj.
    if (!cob.devedor().nome().isEmpty()) {
        linha(p, ".devedor.nome: ", cob.devedor().nome());
        if (!cob.devedor().cpf().isEmpty())
            linha(p, ".devedor.cpf: ", cob.devedor().cpf());
        else
            linha(p, ".devedor.cnpj: ", cob.devedor().cnpj());
    }
    linha(p, ".loc.id: ", QString::number(cob.loc().id()));
    linha(p, ".loc.txId: ", cob.loc().txId());
    linha(p, ".loc.location: ", cob.loc().location());
    linha(p, ".loc.criacao: ", dataHora(cob.loc().criacao()));
    linha(p, ".location: ", cob.location());
    linha(p, ".status: ", StatusCobrancaParaTexto(cob.status()));
    linha(p, ".valor.original: ", dinheiro(cob.valor().original()));
    linha(p, ".valor.modalidadeAlteracao: ", cob.valor().modalidadeAlteracao() ? QStringLiteral("1") : QStringLiteral("0"));
    if (!cob.pixCopiaECola().isEmpty())
        linha(p, ".pixCopiaECola: ", cob.pixCopiaECola());
    for (int i = 0; i < cob.pix().Count(); ++i) {
        TVUZoPIX &px = cob.pix()[i];
        // Two more blanks than the charge's own lines set each payment apart from the charge that
        // it belongs to.
        const QString q = QStringLiteral("  ") + p + QStringLiteral(".Pix[%1]").arg(i);
        linha(q, ".endToEndId: ", px.endToEndId());
        linha(q, ".TxId: ", px.txid());
        linha(q, ".valor: ", dinheiro(px.valor()));
        linha(q, ".chave: ", px.chave());
        linha(q, ".horario: ", dataHora(px.horario()));
        linha(q, ".infoPagador: ", px.infoPagador());
        linha(q, ".devolucoes: ", QString::number(px.devolucoes().Count()));
        // A payment can carry several refunds, each with its own status and times, so they are
        // listed one by one below it.
        for (int j = 0; j < px.devolucoes().Count(); ++j) {
            TVUZoPIXDevolucao &d = px.devolucoes()[j];
            const QString r = q + QStringLiteral(".devolucoes[%1]").arg(j);
            linha(r, ".valor: ", dinheiro(d.valor()));
            linha(r, ".natureza: ", NaturezaDevolucaoParaTexto(d.natureza()));
            linha(r, ".descricao: ", d.descricao());
            linha(r, ".id: ", d.id());
            linha(r, ".rtrId: ", d.rtrId());
            linha(r, ".horario.solicitacao: ", dataHora(d.horario().solicitacao()));
            linha(r, ".horario.liquidacao: ", dataHora(d.horario().liquidacao()));
            linha(r, ".status: ", StatusDevolucaoParaTexto(d.status()));
            linha(r, ".motivo: ", d.motivo());
        }
    }
    return l.join(QLatin1Char('\n'));
}
