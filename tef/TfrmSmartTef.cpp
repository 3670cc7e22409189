/*
 * Takes the payment of one sale through a SmartTEF order and ends the dialog as Accepted when it
 * is paid. The first show reads the settings and decides whether to offer the payment buttons,
 * look again at an earlier approval or report a missing setting. A button sends the order,
 * TimerConsulta then asks for its state, and TrataStatusPagamento turns each answer into a message
 * and the next state. The kept record of pending orders is updated along the way. The sale,
 * payment form, client and amount must be set before the first show. m_ocupado keeps polls,
 * buttons and cancelling from overlapping, since events can run while a service call is waited
 * for.
 */
#include "tef/TfrmSmartTef.h"

#include "tef/SmartTefPendente.h"

#include "core/data/UDM.h"
#include "core/routines/Globais.h"
#include "core/routines/Logs.h"
#include "core/routines/Mensagens.h"
#include "core/routines/TeclasForm.h"
#include "core/routines/untFuncoes.h"
#include "platform/base/Format.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/paths/WindowsPaths.h"
#include "platform/ui/ChamadaServico.h"
#include "platform/ui/FechaSozinho.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

// Points to the screen created last. Being a QPointer, it turns null by itself when that dialog is
// destroyed, so test it before use.
QPointer<TfrmSmartTef> frmSmartTef;

TfrmSmartTef::TfrmSmartTef(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSmartTef"));
    setWindowTitle(QStringLiteral("Smart TEF"));
    MontaTela();
    // Creation: the caller sets the prefix afterwards.
    sPreTexto.clear();
    frmSmartTef = this;
}

TfrmSmartTef::~TfrmSmartTef() = default;

void TfrmSmartTef::MontaTela()
{
    resize(620, 330);
    auto *raiz = new QVBoxLayout(this);
    auto *campos = new QGridLayout();
    // These fields only display what the caller filled in. Without focus they cannot swallow the
    // keys 1, 2, 3 and Enter, and they are named so that they can be found by object name.
    const auto edit = [&](const char *nome) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(nome));
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        return e;
    };
    edtCodCli = edit("edtCodCli");
    edtNome = edit("edtNome");
    edtValor = edit("edtValor");
    edtValor->setAlignment(Qt::AlignRight);
    QFont grande = edtValor->font();
    grande.setPointSize(grande.pointSize() + 6);
    grande.setBold(true);
    edtValor->setFont(grande);
    lblValor = new QLabel(QStringLiteral("Valor"), this);
    lblValor->setObjectName(QStringLiteral("lblValor"));
    campos->addWidget(new QLabel(QStringLiteral("Cliente"), this), 0, 0);
    campos->addWidget(edtCodCli, 0, 1);
    campos->addWidget(new QLabel(QStringLiteral("Nome"), this), 0, 2);
    campos->addWidget(edtNome, 0, 3);
    campos->addWidget(lblValor, 1, 0);
    campos->addWidget(edtValor, 1, 1, 1, 3);
    campos->setColumnStretch(3, 1);
    raiz->addLayout(campos);

    lblMensagem = new QLabel(this);
    lblMensagem->setObjectName(QStringLiteral("lblMensagem"));
    lblMensagem->setAlignment(Qt::AlignCenter);
    lblMensagem->setWordWrap(true);
    QFont f = lblMensagem->font();
    f.setPointSize(16);
    f.setBold(true);
    lblMensagem->setFont(f);
    lblMensagem->setMinimumHeight(60);
    // Hidden until there is something to say; whoever sets a text here must also call show().
    lblMensagem->hide();
    raiz->addWidget(lblMensagem, 1);
    lblEspera = new QLabel(this);
    lblEspera->setObjectName(QStringLiteral("lblEspera"));
    lblEspera->setAlignment(Qt::AlignCenter);
    raiz->addWidget(lblEspera);

    auto *botoes = new QHBoxLayout();
    const auto botao = [&](const char *nome, const QString &texto) {
        auto *b = new QPushButton(texto, this);
        b->setObjectName(QString::fromLatin1(nome));
        b->setMinimumHeight(44);
        botoes->addWidget(b);
        return b;
    };
    btnPagar = botao("btnPagar", QStringLiteral("Pagar"));
    btnCredito = botao("btnCredito", QStringLiteral("1 - Cartao Crédito"));
    btnDebito = botao("btnDebito", QStringLiteral("2 - Cartao Debito"));
    btnPix = botao("btnPix", QStringLiteral("3 - Pix"));
    btnCancelar = botao("btnCancelar", QStringLiteral("Cancelar"));
    // Pressed by a click or Space on it, never as the dialog's default.
    btnCancelar->setAutoDefault(false);
    raiz->addLayout(botoes);
    // The tag is the button's position in Botoes(): Pagar 0, credit 1, debit 2, Pix 3. It travels
    // to CriaOrdemPagamento, where it indexes the table of payment types. It is copied into t
    // because the lambda runs long after the loop has ended.
    int tag = 0;
    for (QPushButton *b : Botoes()) {
        const int t = tag++;
        connect(b, &QPushButton::clicked, this, [this, t] { BotaoPagamentoClick(t); });
    }
    connect(btnCancelar, &QPushButton::clicked, this, [this] { btnCancelarClick(); });

    TimerConsulta = new QTimer(this);
    TimerConsulta->setObjectName(QStringLiteral("TimerConsulta"));
    // The poll repeats every 3 seconds until stopped. A tick that falls during a running call is
    // dropped by m_ocupado, not queued.
    TimerConsulta->setInterval(3000);
    connect(TimerConsulta, &QTimer::timeout, this, [this] { TimerConsultaTimer(); });
    TimerFechar = new QTimer(this);
    TimerFechar->setObjectName(QStringLiteral("TimerFechar"));
    TimerFechar->setInterval(2000);
    TimerFechar->setSingleShot(true);
    connect(TimerFechar, &QTimer::timeout, this, [this] {
        // When Fecha() refuses, the dialog stays open with the payment already counted, and
        // TeclaForm or Esc closes it later.
        if (!m_fechaSozinho->Fecha())
            return;
        // Set before done() so that a late tick, click or queued cancel finds the screen already
        // leaving.
        m_saindo = true;
        done(QDialog::Accepted);
    });
    // A key typed in it after the payment: it waits for Enter or Esc.
    m_fechaSozinho = new pdv::ui::FechaSozinho(this, TimerFechar, pdv::ui::FechaSozinho::Tipo::Mensagem);
    TimerIniciar = new QTimer(this);
    TimerIniciar->setObjectName(QStringLiteral("TimerIniciar"));
    // Not a single shot: its handler stops it on the first tick, and btnCancelarClick stops it if
    // the cashier leaves within that second.
    TimerIniciar->setInterval(1000);
    connect(TimerIniciar, &QTimer::timeout, this, [this] { TimerIniciarTimer(); });

    // The form sees the keys first: Enter pays, 1, 2 and 3 pick the kind.
    new TeclasForm(this, [this](QKeyEvent *k, QWidget *) { return TeclaForm(k); });
}

// The order is part of the contract: the click tags and the payment types in CriaOrdemPagamento
// follow it. A button inserted in the middle would send the wrong kind of payment.
QList<QPushButton *> TfrmSmartTef::Botoes() const
{
    return {btnPagar, btnCredito, btnDebito, btnPix};
}

// Enables or disables the four buttons together, hidden ones included, and gives the focus to the
// first visible one. When disabling, or when none is visible, the focus goes to the dialog itself.
void TfrmSmartTef::HabilitaBotoes(bool sim)
{
    for (QPushButton *b : Botoes())
        b->setEnabled(sim);
    if (sim) {
        for (QPushButton *b : Botoes())
            if (b->isVisible()) {
                b->setFocus();
                return;
            }
    }
    AguardaSemBotao();
}

void TfrmSmartTef::AguardaSemBotao()
{
    // Waiting for the customer: the keyboard on no button, so that no Enter
    // (a scanner's, one typed for something else) undoes the payment.
    // Esc, or a click on "Cancelar", cancels it.
    setFocusPolicy(Qt::StrongFocus);
    setFocus(Qt::OtherFocusReason);
}

void TfrmSmartTef::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A dialog hidden and shown again gets another show event. The flag keeps FormShow from
    // running twice, which would clear sPayIdent while an order may be open.
    if (!m_mostrado) {
        m_mostrado = true;
        FormShow();
    }
}

// Fills the service object as a side effect of ConfiguraSmartTef; the token and address that
// FormShow tests afterwards come from there.
void TfrmSmartTef::LeConfiguracao()
{
    const ConfiguracaoSmartTef c = ConfiguraSmartTef(VUZoSmartTEF, iCodigo_FormaPagamento);
    sSerialPOS = c.sSerialPOS;
    iTipoRecebimento = c.iTipoRecebimento;
}

// Prepares the screen in one of three ways: following an earlier approval, ready for a new order,
// or blocked for lack of settings. A failure while reading the settings is shown and the method
// goes on, so the test of token and address below still decides.
void TfrmSmartTef::FormShow()
{
    sPayIdent.clear();
    try {
        if (DM) {
            edtNome->setText(DM->RetornaStringTabela(QStringLiteral("nome_cli"), QStringLiteral("cliente"),
                                                     QStringLiteral("cod_cli"), edtCodCli->text().toInt()));
            LeConfiguracao();
        }
    } catch (const std::exception &e) {
        MensagemAtencao(QStringLiteral("Erro ao ler a configuração do SmartTEF:\r") + QString::fromUtf8(e.what()));
    }

    // Payment buttons by the form's kind of payment.
    QList<QPushButton *> visiveis;
    // Kind 0 offers the three card and Pix buttons, 4 leaves out credit, and 5 shows just the
    // general Pagar button. An unknown number shows all four instead of leaving the cashier
    // without a button.
    switch (iTipoRecebimento) {
    case 0: visiveis = {btnCredito, btnDebito, btnPix}; break;
    case 1: visiveis = {btnCredito}; break;
    case 2: visiveis = {btnDebito}; break;
    case 3: visiveis = {btnPix}; break;
    case 4: visiveis = {btnDebito, btnPix}; break;
    case 5: visiveis = {btnPagar}; break;
    default: visiveis = Botoes(); break;
    }
    for (QPushButton *b : Botoes())
        b->setVisible(visiveis.contains(b));
    if (iTipoRecebimento == 5)
        resize(width(), 250);

    // Both the token and the address are needed. If both are missing, the message names the
    // payment form first.
    m_configurado = !VUZoSmartTEF.GWTokenIntegrador.isEmpty() && !VUZoSmartTEF.URLBase.trimmed().isEmpty();
    if (m_configurado && !sPayIdentAprovado.isEmpty()) {
        // The payment approved before the stop: looked at, never asked again.
        m_aprovadaAntes = true;
        // The charge id is rebuilt from the sale code, so sale 120 gives "VEN_120" again, the same
        // id its order was sent with.
        sCodTransacao = QStringLiteral("VEN_") + QString::number(iCodigo_Venda);
        sPayIdent = sPayIdentAprovado;
        // Marks the order as sent although this run did not send it, so OrdemAberta() is true
        // until the service confirms the payment.
        m_ordemEnviada = true;
        for (QPushButton *b : Botoes())
            b->setEnabled(false);
        AguardaSemBotao();
        lblMensagem->setText(QStringLiteral("Pagamento aprovado antes da parada do programa: conferindo no SmartTEF"));
        lblMensagem->show();
        TimerConsulta->start();
        // Asks once as soon as the event loop is free instead of waiting 3 seconds for the first
        // tick. TimerIniciar is not started here, so no new order goes out by itself.
        QTimer::singleShot(0, this, [this] { TimerConsultaTimer(); });
    } else if (m_configurado) {
        HabilitaBotoes(true);
        TimerIniciar->start();
    } else {
        for (QPushButton *b : Botoes())
            b->setEnabled(false);
        lblMensagem->setText(VUZoSmartTEF.GWTokenIntegrador.isEmpty()
                                 ? QStringLiteral("Configurar Forma de Pagamento")
                                 : QStringLiteral("Configurar o endereço do SmartTEF (VidOdo.ini, [SmartTEF] URL)"));
        lblMensagem->show();
        edtValor->hide();
        lblValor->hide();
        btnCancelar->setFocus();
    }
}

// With kind 2 only btnDebito is visible, so it is clicked one second after the screen opens; kind
// 4 leaves two buttons and waits for the cashier. The enabled test avoids a second order when the
// cashier was faster than the timer.
void TfrmSmartTef::TimerIniciarTimer()
{
    TimerIniciar->stop();
    QList<QPushButton *> visiveis;
    for (QPushButton *b : Botoes())
        if (b->isVisible())
            visiveis << b;
    // A form limited to one kind of payment starts its order by itself.
    if (visiveis.size() == 1 && visiveis.first()->isEnabled())
        visiveis.first()->click();
}

// Sends an order and starts following it. Polling starts and the buttons lock even when the
// service answered with an error, because the order may exist there all the same.
void TfrmSmartTef::BotaoPagamentoClick(int iTipo)
{
    if (m_ocupado || m_saindo)
        return;
    sCodTransacao = QStringLiteral("VEN_") + QString::number(iCodigo_Venda);
    try {
        CriaOrdemPagamento(iTipo);
    } catch (const EsperaInterrompida &) {
        // It may have reached the service: the screen's leaving says what
        // becomes of it.
        m_ordemEnviada = true;
        return;
    } catch (const std::exception &e) {
        // The order was not sent: the buttons stay for another try.
        MensagemAtencao(QStringLiteral("Erro ao criar a ordem de pagamento no SmartTEF:\r") + QString::fromUtf8(e.what()));
        return;
    }
    TimerConsulta->start();
    HabilitaBotoes(false);
}

// Fills the request, records the order as pending, sends it and records it again with the
// identifier received. A refusal by the service is shown in the label and does not throw; what
// throws is left to BotaoPagamentoClick.
void TfrmSmartTef::CriaOrdemPagamento(int iTipo)
{
    TVUZoSmartTEFOrderCreateRequest &o = VUZoSmartTEF.OrdemPagamento().OrdemPagamentoSolicitada();
    o.Clear();
    QString valor = edtValor->text().trimmed();
    // Drops the thousands separators before the conversion: "1.234,56" becomes "1234,56", and the
    // amount is kept in the pending order as "1234.56".
    valor.remove(QLatin1Char('.'));
    o.value = StrToCurr(valor).toDouble();
    o.installments = 0;
    o.charge_id = sCodTransacao;
    o.user_id = 0;
    if (!sSerialPOS.isEmpty())
        o.serial_pos = sSerialPOS;
    // The order type follows the serial: with a terminal configured the order names it and uses
    // sotCrdUnico, otherwise it goes without a serial as sotNrm.
    o.order_type = sSerialPOS.isEmpty() ? TVUZoSmartTEFOrderType::sotNrm : TVUZoSmartTEFOrderType::sotCrdUnico;
    static const TVUZoSmartTEFPaymentType tipos[] = {TVUZoSmartTEFPaymentType::stpNone, TVUZoSmartTEFPaymentType::stpCredit,
                                                     TVUZoSmartTEFPaymentType::stpDebit, TVUZoSmartTEFPaymentType::stpPix};
    // Tag 0, the Pagar button, and any tag outside 0 to 3 send stpNone, so a bad tag cannot read
    // past the table.
    o.payment_type = iTipo >= 0 && iTipo <= 3 ? tipos[iTipo] : TVUZoSmartTEFPaymentType::stpNone;
    o.fee_type = TVUZoSmartTEFFeeType::sftNone;
    o.has_details = true;
    o.extras().CPF.clear();
    o.extras().CNPJ.clear();
    o.extras().Nome = sPreTexto + edtNome->text();

    m_ocupado = true;
    // Clears m_ocupado on every way out, exceptions included. If it stayed set, polls, payment
    // buttons and Cancelar would all be ignored from then on.
    struct Libera {
        bool &b;
        ~Libera() { b = false; }
    } libera{m_ocupado};
    IVUZoSmartTEFOrderResponsePtr resposta;
    bool ok = false;
    // Kept before it is sent: a stop of the program from here on finds it at the next start.
    OrdemSmartTefPendente pendente;
    pendente.iCodVenda = iCodigo_Venda;
    pendente.iCodFormaPagamento = iCodigo_FormaPagamento;
    pendente.sChargeId = sCodTransacao;
    pendente.sValor = QString::number(o.value, 'f', 2);
    GuardaOrdemSmartTef(pendente);
    // Asks to leave at the end of the method, when m_ordemEnviada and the identifier are already
    // stored. Declared after libera, it is destroyed before it, so m_ocupado is still set at that
    // moment; this is why PedeSaida queues the cancelling instead of calling it.
    struct AoSair {
        TfrmSmartTef *tela;
        bool inteira = true;
        ~AoSair()
        {
            if (!inteira)
                tela->PedeSaida();
        }
    } aoSair{this};
    {
        const EsperaNoRotulo espera(lblEspera, QStringLiteral("SmartTEF"), LimiteDaChamada());
        aoSair.inteira = ExecutaSemTravar([&] { ok = VUZoSmartTEF.OrdemPagamento().Criar(resposta); });
    }
    // Set whatever the answer was, so that leaving the screen still looks for the order and
    // cancels it.
    m_ordemEnviada = true;
    if (ok) {
        sPayIdent = resposta->payment_identifier();
        pendente.sPayIdent = sPayIdent;
        GuardaOrdemSmartTef(pendente);
        TimerConsulta->start();
    } else {
        // The order may still exist: the poll looks for it by its charge id.
        const QString erro = TextoErroSmartTef(VUZoSmartTEF.OrdemPagamento().RespostaErro());
        if (!erro.isEmpty()) {
            lblMensagem->setText(erro);
            lblMensagem->show();
        }
    }
}

// Looks up this screen's order and returns true with its details. False with erro filled means the
// question failed; false with erro untouched means the service answered without a matching order,
// and btnCancelarClick relies on that difference. It may also learn sPayIdent on the way.
bool TfrmSmartTef::Consulta(TVUZoSmartTEFCardDetails &ordem, QString *erro)
{
    IVUZoSmartTEFCardDetailsListResponsePtr resposta;
    bool ok = false;
    bool inteira = true;
    try {
        const EsperaNoRotulo espera(lblEspera, QStringLiteral("SmartTEF"), LimiteDaChamada());
        inteira = ExecutaSemTravar([&] {
            // Until the service has given an identifier, the order can only be asked for by its
            // charge id.
            ok = sPayIdent.isEmpty() ? VUZoSmartTEF.OrdemPagamento().Consultar(QString(), resposta, sCodTransacao)
                                     : VUZoSmartTEF.OrdemPagamento().Consultar(sPayIdent, resposta);
        });
    } catch (const EsperaInterrompida &) {
        inteira = false;
    }
    if (!inteira)
        PedeSaida();
    // An answer that arrived in spite of the interruption is still used, so a payment seen at that
    // moment is not lost.
    if (!inteira && !ok) {
        if (erro)
            *erro = QStringLiteral("a espera foi interrompida");
        return false;
    }
    if (!ok) {
        if (erro)
            *erro = TextoErroSmartTef(VUZoSmartTEF.OrdemPagamento().RespostaErro());
        return false;
    }
    // The order of this screen: by its identifier, else the newest of the
    // charge id that did not end before.
    const TVUZoSmartTEFCardDetailsList &lista = resposta->cards();
    int escolhida = -1;
    for (int i = 0; i < lista.Count(); ++i) {
        const TVUZoSmartTEFCardDetails &c = lista[i];
        if (!sPayIdent.isEmpty()) {
            if (c.payment_identifier == sPayIdent) {
                escolhida = i;
                break;
            }
            continue;
        }
        // Every try of a sale shares one charge id, so ended orders must be skipped. With A ended,
        // B created at 10:05 and C at 10:09, C is chosen; on equal times the later one in the list
        // wins. A card without a charge id is accepted too.
        if (m_encerradas.contains(c.payment_identifier) || (!c.charge_id.isEmpty() && c.charge_id != sCodTransacao))
            continue;
        if (escolhida < 0 || c.create_at >= lista[escolhida].create_at)
            escolhida = i;
    }
    // The question was made by identifier, so a single card that comes back without one is taken
    // as its answer.
    if (escolhida < 0 && !sPayIdent.isEmpty() && lista.Count() == 1 && lista[0].payment_identifier.isEmpty())
        escolhida = 0;
    if (escolhida < 0)
        return false;
    ordem = lista[escolhida];
    if (sPayIdent.isEmpty() && !ordem.payment_identifier.isEmpty()) {
        // From here on the polls ask by identifier, and the kept order can be updated or forgotten
        // by it.
        sPayIdent = ordem.payment_identifier;
        GuardaOrdemSmartTef({iCodigo_Venda, iCodigo_FormaPagamento, sCodTransacao, sPayIdent,
                             QString::number(ordem.value, 'f', 2)});
    }
    return true;
}

void TfrmSmartTef::TimerConsultaTimer()
{
    if (m_ocupado || m_saindo)
        return;
    m_ocupado = true;
    struct Libera {
        bool &b;
        ~Libera() { b = false; }
    } libera{m_ocupado};
    TVUZoSmartTEFCardDetails ordem;
    try {
        // No order found or no answer leaves the label as it was, and the next tick asks again.
        if (!Consulta(ordem))
            return;
    } catch (const std::exception &e) {
        // A failed poll is tried again at the next tick.
        lblMensagem->setText(QStringLiteral("Erro ao consultar o pagamento: ") + QString::fromUtf8(e.what()));
        lblMensagem->show();
        return;
    }
    // Stored before the status is handled, because TrataStatusPagamento takes the amount, brand
    // and NSU from OrdemAtual.
    OrdemAtual = ordem;
    lblMensagem->setText(TrataStatusPagamento(SmartTEFStatusToString(ordem.payment_status)));
    lblMensagem->show();
}

// Returns the label's text and also changes the screen's state. CNC means paid here; PDT and
// PROC_PAG keep waiting; CAN_ERP and REJ_PAG end the order and free the buttons. Another status
// gives an empty text and the polling goes on.
QString TfrmSmartTef::TrataStatusPagamento(const QString &sStatus)
{
    if (sStatus == QLatin1String("CNC")) {
        TimerConsulta->stop();
        // Known as paid before the sale is recorded: a stop from here on
        // finds the approval at the next start.
        if (!bPodeLancamentoEfetuado) {
            OrdemSmartTefPendente aprovada;
            aprovada.iCodVenda = iCodigo_Venda;
            aprovada.iCodFormaPagamento = iCodigo_FormaPagamento;
            aprovada.sChargeId = sCodTransacao;
            aprovada.sPayIdent = sPayIdent.isEmpty() ? OrdemAtual.payment_identifier : sPayIdent;
            // The amount actually paid is preferred. If payment_value is 0 and value is 49.8,
            // "49.80" is kept.
            aprovada.sValor = QString::number(
                OrdemAtual.payment_value > 0 ? OrdemAtual.payment_value : OrdemAtual.value, 'f', 2);
            aprovada.bAprovada = true;
            aprovada.sDetalhe = OrdemAtual.card_brand + QStringLiteral(" NSU ") +
                                (OrdemAtual.nsu_host.isEmpty() ? OrdemAtual.nsu_sitef : OrdemAtual.nsu_host);
            // The customer has already paid, so a failure to write the record goes to the log and
            // must not stop the sale from being recorded.
            try {
                GuardaOrdemSmartTef(aprovada);
            } catch (const std::exception &e) {
                GravaLogOperacao(QStringLiteral("SmartTEF - ") + QString::fromUtf8(e.what()));
            }
        }
        bPodeLancamentoEfetuado = true;
        lblMensagem->setText(QStringLiteral("PAGAMENTO EFETUADO"));
        // Paints the message at once. User input is held back, so an Esc or a click cannot start
        // the cancelling in the middle of this method.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        TimerFechar->start();
        return QStringLiteral("PAGAMENTO EFETUADO");
    }
    if (sStatus == QLatin1String("PDT") || sStatus == QLatin1String("PROC_PAG"))
        return QStringLiteral("AGUARDANDO PAGAMENTO");
    // An approval from before the stop may have been reversed since: the
    // sale is to be paid again.
    const bool estornada = m_aprovadaAntes && sStatus == QLatin1String("EST");
    if (sStatus == QLatin1String("CAN_ERP") || sStatus == QLatin1String("REJ_PAG") || estornada) {
        m_aprovadaAntes = false;
        TimerConsulta->stop();
        // Forgetting and marking as ended both need the identifier, so they come before it is
        // cleared. Otherwise the next lookup by charge id could pick this ended order again.
        EsqueceOrdemSmartTef(sCodTransacao, sPayIdent);
        // The next order gets its own identifier; this one never counts again.
        m_encerradas.insert(sPayIdent);
        sPayIdent.clear();
        m_ordemEnviada = false;
        HabilitaBotoes(true);
        bPodeLancamentoEfetuado = false;
        if (estornada)
            return QStringLiteral("PAGAMENTO ESTORNADO");
        return sStatus == QLatin1String("CAN_ERP") ? QStringLiteral("CANCELADO SISTEMA") : QStringLiteral("CANCELADO POS");
    }
    return QString();
}

// While this is true, leaving must first settle the order at the service; once paid, the screen
// may simply close.
bool TfrmSmartTef::OrdemAberta() const
{
    return m_ordemEnviada && !bPodeLancamentoEfetuado;
}

// The wait shown in the label is given the HTTP call's own total timeout, so both have the same
// limit.
int TfrmSmartTef::LimiteDaChamada()
{
    return VUZoSmartTEF.ConfiguracaoHttp().totalTimeoutMs;
}

// Turns an interrupted wait into a cancelling. It runs while the caller still holds m_ocupado,
// when btnCancelarClick would return without doing anything, so the click is queued for the event
// loop. The flags are tested again there because the screen may have started to leave meanwhile.
void TfrmSmartTef::PedeSaida()
{
    m_esperaInterrompida = true;
    if (m_cancelando || m_saindo)
        return;
    // Said at once: the cashier's Esc was taken, the screen is leaving.
    lblMensagem->setText(QStringLiteral("ESPERA INTERROMPIDA"));
    lblMensagem->show();
    TimerConsulta->stop();
    QTimer::singleShot(0, this, [this] {
        if (!m_cancelando && !m_saindo)
            btnCancelarClick();
    });
}

// The way out for the button, Esc, an interrupted wait and Enter after a payment. An open order is
// looked up first: paid keeps the screen for its normal closing, ended or nonexistent just leaves,
// and still open is cancelled at the service. If that fails, the cashier decides.
void TfrmSmartTef::btnCancelarClick()
{
    if (m_ocupado)
        return;
    TimerIniciar->stop();
    TimerConsulta->stop();
    // An Esc that ended a wait: the calls of the leaving are not waited for.
    DesistenciaDaEspera desistencia;
    // Reads and clears the flag in one step, so that if the cashier stays, a later cancelling
    // waits for its calls as usual.
    if (std::exchange(m_esperaInterrompida, false))
        desistencia.Marca();
    // Sets m_cancelando and clears it on every return. While it is set, PedeSaida does not queue a
    // second cancelling.
    struct Cancelando {
        bool &b;
        ~Cancelando() { b = false; }
    } cancelando{m_cancelando = true};
    // The approval from before the stop stays: the closing takes it or has it reversed.
    if (OrdemAberta() && !m_aprovadaAntes) {
        m_ocupado = true;
        QString erro;
        bool cancelada = false;
        try {
            TVUZoSmartTEFCardDetails ordem;
            const bool achou = Consulta(ordem, &erro);
            if (achou && ordem.payment_status == TVUZoSmartTEFStatus::stsCNC) {
                // Paid while the cashier was leaving: the payment counts.
                m_ocupado = false;
                OrdemAtual = ordem;
                lblMensagem->setText(TrataStatusPagamento(QStringLiteral("CNC")));
                lblMensagem->show();
                return;
            }
            const bool encerrada = achou && (ordem.payment_status == TVUZoSmartTEFStatus::stsCAN_ERP ||
                                             ordem.payment_status == TVUZoSmartTEFStatus::stsREJ_PAG);
            // Nothing is left to cancel when the order has already ended, or when the service
            // answered without error, no order matched and no identifier is known. An error with
            // no identifier leaves cancelada false and leads to the question.
            if (encerrada || (!achou && sPayIdent.isEmpty() && erro.isEmpty())) {
                cancelada = true;
            } else if (!sPayIdent.isEmpty()) {
                IVUZoSmartTEFOrderResponsePtr resposta;
                const EsperaNoRotulo espera(lblEspera, QStringLiteral("SmartTEF"), LimiteDaChamada());
                ExecutaSemTravar([&] { cancelada = VUZoSmartTEF.OrdemPagamento().Cancelar(sPayIdent, resposta); });
                if (!cancelada)
                    erro = TextoErroSmartTef(VUZoSmartTEF.OrdemPagamento().RespostaErro());
            }
        } catch (const std::exception &e) {
            erro = QString::fromUtf8(e.what());
        }
        m_ocupado = false;
        const QString pergunta =
            desistencia.Pedida()
                ? QStringLiteral("A espera pelo SmartTEF foi interrompida: a ordem de pagamento não foi cancelada e o "
                                 "terminal ainda pode receber este pagamento.\rA ordem fica registrada e é conferida "
                                 "na próxima abertura do programa: paga, com a venda ainda aberta, o pagamento é "
                                 "oferecido a ela; com a venda fechada de outra forma, ele é estornado.\r\rSair mesmo "
                                 "assim?")
                : QStringLiteral("Não foi possível cancelar a ordem de pagamento no SmartTEF%1.\r"
                                 "O terminal ainda pode receber este pagamento.\r\rSair mesmo assim?")
                      .arg(erro.isEmpty() ? QString() : QStringLiteral(":\r") + erro);
        // The question is asked only if the order was not cancelled. Yes leaves with the order
        // still on record for the next start.
        if (!cancelada && Pergunta(pergunta) != IDYES) {
            // The order stays open: the screen waits for its payment again
            // (the next poll's wait counts down under it).
            lblMensagem->setText(QStringLiteral("AGUARDANDO PAGAMENTO"));
            lblMensagem->show();
            TimerConsulta->start();
            return;
        }
        if (cancelada) {
            EsqueceOrdemSmartTef(sCodTransacao, sPayIdent);
            m_encerradas.insert(sPayIdent);
            GravaLogOperacao(QStringLiteral("SmartTEF - ordem %1 (%2) cancelada ao sair").arg(sPayIdent, sCodTransacao));
        }
    }
    m_saindo = true;
    // Accepted is also reached here, when a paid screen held open by a key is left by Enter or
    // Esc.
    done(bPodeLancamentoEfetuado ? QDialog::Accepted : QDialog::Rejected);
}

// Qt calls this for Esc, which must not close the dialog over an open order, so it takes the same
// path as Cancelar. Once m_saindo is set, the base class may close it.
void TfrmSmartTef::reject()
{
    if (m_saindo) {
        QDialog::reject();
        return;
    }
    btnCancelarClick();
}

// Returns true when the key was used here. A hidden button's key is passed on, as are all keys
// during a service call. A key whose button is visible but disabled is still consumed, so Enter
// does not reach another widget.
bool TfrmSmartTef::TeclaForm(QKeyEvent *k)
{
    // Paid, and held open by a key: Enter leaves as Esc does.
    if (!m_ocupado && bPodeLancamentoEfetuado && m_fechaSozinho->Parada() &&
        (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
        btnCancelarClick();
        return true;
    }
    if (!m_ocupado) {
        QPushButton *alvo = nullptr;
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && btnPagar->isVisible())
            alvo = btnPagar;
        else if (k->key() == Qt::Key_1 && btnCredito->isVisible())
            alvo = btnCredito;
        else if (k->key() == Qt::Key_2 && btnDebito->isVisible())
            alvo = btnDebito;
        else if (k->key() == Qt::Key_3 && btnPix->isVisible())
            alvo = btnPix;
        if (alvo) {
            // A disabled button (an order already open) ignores its key.
            if (alvo->isEnabled())
                alvo->click();
            return true;
        }
    }
    return false;
}
