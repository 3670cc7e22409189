/*
 * Connects Pix charges to the program's screens and settles the ones left open. InstalaPix sets
 * the module factory and chains the start-up check behind the company configuration hook. That
 * check and the one made before a sale is closed follow the same path: look for open rows, let the
 * data module query the provider within a time limit while a status window counts down, then tell
 * the cashier the outcome. They differ on failure: the start goes on, whereas the sale is held.
 */
#include "pix/screens/InstalaPix.h"

#include "core/data/Modulos.h"
#include "core/data/ProdutosComandos.h"
#include "core/routines/Logs.h"
#include "core/routines/Mensagens.h"
#include "core/screens/FrmStatus.h"
#include "core/screens/USelEmp.h"
#include "pix/screens/uPixRecebimento.h"
#include "platform/base/Format.h"
#include "platform/ui/ChamadaServico.h"

#include <QApplication>
#include <QDeadlineTimer>

#include <algorithm>

namespace {

// The hook that stood in ConfiguraNFCeEmpresa before InstalaPix; it is called from the new hook
// and put back by DesinstalaPix.
std::function<void()> g_configuraAnterior;

// The first positive code wins, in the order sale, receiving, credit: a row with iCodVen 12 gives
// "Venda 12" whatever its other codes are. With none of them the text is empty, which the list
// builders test before adding a separator.
QString Referencia(const RegistroPix &r)
{
    if (r.iCodVen > 0)
        return QStringLiteral("Venda %1").arg(r.iCodVen);
    if (r.iCodRecebimento > 0)
        return QStringLiteral("Recebimento %1").arg(r.iCodRecebimento);
    if (r.iCodCredito > 0)
        return QStringLiteral("Crédito %1").arg(r.iCodCredito);
    return QString();
}

} // namespace

RespostaCobrancaPix CobrancaPixTela(const PedidoCobrancaPix &pedido)
{
    // An open modal dialog is preferred as parent, so that the charge screen stands above it; the
    // active window serves when there is none.
    QWidget *pai = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
    TfrmPixRecebimento f(pai);
    f.Prepara(pedido);
    f.exec();
    // The result is copied out here because the form is destroyed on return. It is read after
    // exec() ends, however the screen was closed.
    return f.Resultado;
}

namespace {

QString ValorPix(Currency v)
{
    return FormatFloat(QStringLiteral("0.00"), v);
}

QString CabecalhoPixTardio(const PixResolvido &p)
{
    // The three texts go into a single arg() call, which replaces them in one pass: a "%1" inside
    // a TxID would not be taken for a placeholder.
    return QStringLiteral("Pix recebido depois que a cobrança foi fechada.\r%1\rValor recebido R$ %2\rTxID: %3\r")
        .arg(Referencia(p.pix), ValorPix(p.pix.cValorRecebido), p.pix.sTxID);
}

QString VendaRecebidaDeOutraForma(const PixResolvido &p)
{
    // Only the cancelled state is told apart; any other one reads as received another way. It
    // therefore suits payments whose refund was made or refused, the two cases that call it.
    return p.venda == VendaDoPix::Cancelada ? QStringLiteral("A venda %1 foi cancelada").arg(p.pix.iCodVen)
                                            : QStringLiteral("A venda %1 já tinha sido recebida de outra forma").arg(p.pix.iCodVen);
}

// A payment the check recorded, told with what the cashier does next.
void AvisaPixTardio(TdmPixCobranca &dm, const PixResolvido &p)
{
    // The refund outcome is tested before the sale's state: a payment already given back, or whose
    // refund was refused, must not reach the question below, which would ask for the refund again.
    const QString cabecalho = CabecalhoPixTardio(p);
    if (p.bDevolvido) {
        MensagemAtencao(cabecalho + VendaRecebidaDeOutraForma(p) +
                        QStringLiteral(": o valor foi devolvido ao pagador pelo provedor. Nada mais a fazer."));
        return;
    }
    if (!p.sErroDevolucao.isEmpty()) {
        MensagemAtencao(cabecalho + VendaRecebidaDeOutraForma(p) +
                        QStringLiteral(", mas o provedor recusou a devolução ao pagador:\r%1\r"
                                       "A devolução será pedida de novo na próxima abertura do programa; se a recusa "
                                       "continuar, devolva o valor ao cliente pelo banco.")
                            .arg(p.sErroDevolucao));
        return;
    }
    switch (p.venda) {
    case VendaDoPix::Aberta:
        // arg() binds to the literal, not to the whole sum, so the header joined in front is never
        // searched for placeholders.
        MensagemAtencao(cabecalho + QStringLiteral("A venda %1 continua aberta: abra-a na tela de vendas e feche-a; "
                                                   "o Pix recebido entra como pagamento, sem nova cobrança.")
                                        .arg(p.pix.iCodVen));
        return;
    case VendaDoPix::Fechada:
    case VendaDoPix::Cancelada: {
        // Paid twice: the cashier says whether the provider gives it back.
        const QString situacao = p.venda == VendaDoPix::Cancelada
                                     ? QStringLiteral("A venda %1 foi cancelada").arg(p.pix.iCodVen)
                                     : QStringLiteral("A venda %1 já foi fechada com outro pagamento").arg(p.pix.iCodVen);
        // Any answer but IDYES, closing the question included, leaves the payment recorded and
        // requests no refund.
        if (Pergunta(cabecalho + situacao + QStringLiteral(": o cliente pagou duas vezes.\r"
                                                           "Devolver R$ %1 ao pagador pelo provedor agora?")
                                                .arg(ValorPix(p.pix.cValorRecebido)),
                     QStringLiteral("Pix recebido em duplicidade")) != IDYES) {
            MensagemAtencao(QStringLiteral("O Pix de R$ %1 ficou registrado na venda %2, sem devolução: acerte o valor "
                                           "com o cliente.")
                                .arg(ValorPix(p.pix.cValorRecebido))
                                .arg(p.pix.iCodVen));
            return;
        }
        QString erro;
        // DevolvePix reports refusal by returning false, and only then is erro shown. The cashier
        // is told to pay the customer back through the bank in that case.
        if (dm.DevolvePix(p.pix, erro))
            MensagemAtencao(QStringLiteral("Devolução pedida ao provedor: R$ %1 voltam ao pagador do Pix da venda %2.")
                                .arg(ValorPix(p.pix.cValorRecebido))
                                .arg(p.pix.iCodVen));
        else
            MensagemAtencao(QStringLiteral("O provedor recusou a devolução do Pix da venda %1:\r%2\r"
                                           "Devolva R$ %3 ao cliente pelo banco.")
                                .arg(p.pix.iCodVen)
                                .arg(erro, ValorPix(p.pix.cValorRecebido)));
        return;
    }
    // A payment tied to no known sale leaves the switch and gets the general message after it.
    case VendaDoPix::Nenhuma:
        break;
    }
    MensagemAtencao(cabecalho + QStringLiteral("O recebimento foi registrado; confira o pagamento desta cobrança."));
}

} // namespace

namespace {

// The wait on the providers shown in the status window, with the seconds
// left of its limit; hidden when it goes.
class EsperaPixNaTela {
public:
    // The countdown receives a callback that paints the window again, so the seconds can change
    // while one charge is still being waited for.
    explicit EsperaPixNaTela(const QDeadlineTimer &prazo)
        : m_prazo(prazo), m_contagem([this] { Mostra(); })
    {
    }
    ~EsperaPixNaTela() { TfrmStatus::Esconde(); }
    // The callback holds this object's address, and the destructor hides the shared window. A copy
    // would repaint through the original and hide the window too early.
    EsperaPixNaTela(const EsperaPixNaTela &) = delete;
    EsperaPixNaTela &operator=(const EsperaPixNaTela &) = delete;

    void Consultando(const QString &texto)
    {
        m_texto = texto;
        Mostra();
    }

private:
    void Mostra()
    {
        // Until Consultando has named a charge there is nothing to say, so an early tick of the
        // countdown opens no window.
        if (m_texto.isEmpty())
            return;
        // remainingTime() gives -1 for a timer that never expires; the floor of 0 keeps a negative
        // count off the screen.
        const qint64 resta = std::max<qint64>(m_prazo.remainingTime(), 0);
        // Rounded up to whole seconds: 14200 ms left shows 15 and 1 ms shows 1, so 0 appears only
        // once the limit is over.
        TfrmStatus::Mostra(m_texto + QStringLiteral("\nAguardando o provedor Pix: %1 s").arg((resta + 999) / 1000));
    }
    QDeadlineTimer m_prazo;
    QString m_texto;
    // Declared last on purpose of order: members are built from top to bottom and destroyed in
    // reverse, so the deadline and the text that Mostra reads exist as long as the countdown does.
    ContagemDaEspera m_contagem;
};

// What is asked for each charge, as the status window says it.
QString TextoConsulta(const RegistroPix &r, int atual, int total, const QString &onde)
{
    // For the first of three charges, belonging to sale 12, the top line ends in "(1 de 3) - Venda
    // 12"; without a reference the dash is left out too.
    const QString ref = Referencia(r);
    return QStringLiteral("Consultando %1 (%2 de %3)%4\nR$ %5 - TxID: %6")
        .arg(onde)
        .arg(atual)
        .arg(total)
        .arg(ref.isEmpty() ? QString() : QStringLiteral(" - ") + ref)
        .arg(ValorPix(r.cValor), r.sTxID);
}

// What becomes of a payment of a charge still payable, by where its sale
// stands: the sale's payment when it is closed; given back when the sale
// was received another way; asked about when it was closed or cancelled
// without that decision; recorded otherwise.
QString DestinoPagamentoTardio(const RegistroPix &r)
{
    const QString registrado = QStringLiteral("Um pagamento desta cobrança é registrado na próxima abertura do programa.");
    if (r.iCodVen <= 0)
        return registrado;
    VendaDoPix venda = VendaDoPix::Nenhuma;
    try {
        // This reads the database for each charge listed. A failure must not lose the whole
        // warning, so it only changes the sentence to one that promises a check at the next start.
        venda = SituacaoVendaPix(r.iCodVen);
    } catch (const std::exception &) {
        return QStringLiteral("Um pagamento desta cobrança é conferido na próxima abertura do programa.");
    }
    const QString devolvido = QStringLiteral(": um pagamento desta cobrança será devolvido ao pagador na próxima "
                                             "abertura do programa.");
    const QString perguntado = QStringLiteral(": um pagamento desta cobrança será mostrado na próxima abertura do "
                                              "programa, que pergunta se ele é devolvido ao pagador.");
    switch (venda) {
    case VendaDoPix::Aberta:
        return QStringLiteral("A venda continua aberta: um pagamento desta cobrança entra na venda quando ela for "
                              "fechada.");
    case VendaDoPix::Fechada:
        // bDevolverSePaga() separates the two endings: when it holds, the refund needs no further
        // question; otherwise the next start asks the cashier.
        return r.bDevolverSePaga() ? QStringLiteral("A venda foi recebida de outra forma") + devolvido
                                   : QStringLiteral("A venda já foi fechada com outro pagamento") + perguntado;
    case VendaDoPix::Cancelada:
        return QStringLiteral("A venda foi cancelada") + (r.bDevolverSePaga() ? devolvido : perguntado);
    case VendaDoPix::Nenhuma:
        break;
    }
    return registrado;
}

// Two lines per charge: which, and what a payment of it will do.
QString ListaComDestino(const QList<RegistroPix> &cobrancas)
{
    QString lista;
    for (const RegistroPix &r : cobrancas) {
        const QString ref = Referencia(r);
        lista += (ref.isEmpty() ? QString() : ref + QStringLiteral(" - ")) +
                 QStringLiteral("R$ %1 - TxID: %2\r%3\r").arg(ValorPix(r.cValor), r.sTxID, DestinoPagamentoTardio(r));
    }
    return lista;
}

// The limit of the closing's check of a sale's charges, all of them.
constexpr int kEsperaPixFechamentoMs = 15000;

} // namespace

void ResolvePixNaPartida()
{
    TdmPixCobranca *dm = DmPix();
    if (!dm)
        return;
    QList<PixResolvido> pagas;
    TdmPixCobranca::EsperaPixAbertas espera;
    bool interrompida = false;
    try {
        // With no open row for this computer in the period, the function leaves before any window
        // is shown or provider called. The period starts three days back, at midnight.
        if (CobrancasPixAbertas(0, 0, QDate::currentDate().addDays(-3)).isEmpty())
            return;
        // The start waits for it within the limit of its checks: what the
        // provider does not answer by then is left for the next time.
        espera.iTimeOutMs = kEsperaPixFechamentoMs;
        espera.prazo = PrazoVerificacoesPartida();
        // A start without a limit would give the window no seconds to count, so it then shows the
        // 15 seconds of kEsperaPixFechamentoMs. Only the display changes; espera.prazo stays as it
        // was.
        EsperaPixNaTela tela(espera.prazo.isForever() ? QDeadlineTimer(kEsperaPixFechamentoMs) : espera.prazo);
        // The callback keeps tela by reference while espera outlives it, so it may be called only
        // inside this block.
        espera.aoConsultar = [&tela](const RegistroPix &r, int atual, int total) {
            tela.Consultando(TextoConsulta(r, atual, total, QStringLiteral("as cobranças Pix em aberto")));
        };
        // Created before the wait and asked after it, so that a request to stop made during the
        // queries is known when the messages are worded.
        const DesistenciaDaEspera desistencia;
        pagas = dm->ResolveCobrancasAbertas(0, 0, true, espera);
        interrompida = desistencia.Pedida();
    } catch (const std::exception &) {
        // An error ends the check without a message and the program continues to start; rows still
        // open in the table are found again by a later check.
        return;
    }
    // The messages come after the block above, whose end destroyed tela and hid the status window;
    // inside it they would compete with the countdown.
    for (const PixResolvido &p : pagas)
        AvisaPixTardio(*dm, p);
    if (!espera.naoRemovidas.isEmpty())
        MensagemAtencao(QStringLiteral("O provedor Pix não cancelou estas cobranças em aberto: o QR Code de cada uma "
                                       "ainda pode ser pago.\r") +
                        ListaComDestino(espera.naoRemovidas) +
                        QStringLiteral("Na próxima abertura do programa elas serão conferidas de novo e o "
                                       "cancelamento será pedido outra vez."));
    if (!espera.semResposta.isEmpty())
        MensagemAtencao((interrompida ? QStringLiteral("Cobranças Pix em aberto que não foram conferidas agora (a "
                                                      "espera pelo provedor foi interrompida):\r")
                                      : QStringLiteral("Cobranças Pix em aberto que não puderam ser conferidas agora "
                                                       "(o provedor não respondeu a tempo):\r")) +
                        ListaComDestino(espera.semResposta) +
                        QStringLiteral("Nenhuma foi cobrada de novo. Elas serão conferidas na próxima abertura do "
                                       "programa."));
}

// Decides whether the closing of a sale may go on. bLiberada becomes false when a payment was
// found, when the database or the query failed, or when the cashier chose to wait; bRecebido tells
// the first case from the others. Without a data module, a sale code or open charges, the result
// returns as it was created.
PixAbertoVenda ResolvePixAbertoDaVenda(int iCodVenda)
{
    PixAbertoVenda r;
    TdmPixCobranca *dm = DmPix();
    if (!dm || iCodVenda <= 0)
        return r;
    const QDate desde = QDate::currentDate().addDays(-3);
    QList<PixResolvido> resolvidas;
    TdmPixCobranca::EsperaPixAbertas espera;
    // The cashier stopped the wait (Esc).
    bool interrompida = false;
    try {
        if (CobrancasPixAbertas(iCodVenda, 0, desde).isEmpty())
            return r;
        // Queried, and removed when still payable; the closing waits for
        // it, the screen painted, within one limit for all of them.
        espera.iTimeOutMs = kEsperaPixFechamentoMs;
        espera.prazo = QDeadlineTimer(kEsperaPixFechamentoMs);
        EsperaPixNaTela tela(espera.prazo);
        espera.aoConsultar = [&tela](const RegistroPix &c, int atual, int total) {
            tela.Consultando(TextoConsulta(c, atual, total, QStringLiteral("a cobrança Pix desta venda")));
        };
        const DesistenciaDaEspera desistencia;
        resolvidas = dm->ResolveCobrancasAbertas(iCodVenda, 0, true, espera);
        interrompida = desistencia.Pedida();
    } catch (const std::exception &e) {
        // Unlike the start-up check, an error here holds the sale: it is not known whether the
        // customer has paid, and taking another payment could charge twice.
        MensagemAtencao(QStringLiteral("Erro ao consultar as cobranças Pix da venda\r") + pdv::core::TextoErro(e));
        r.bLiberada = false;
        return r;
    }
    for (const PixResolvido &p : resolvidas) {
        // A payment given back, or meant to be and refused, does not pay this sale. It is only
        // told to the cashier, and the loop goes on to the next.
        if (p.bDevolvido || !p.sErroDevolucao.isEmpty()) {
            AvisaPixTardio(*dm, p);
            continue;
        }
        r.bRecebido = true;
        GravaLogOperacao(QStringLiteral("Pix - pagamento da cobrança %1 da venda %2 encontrado no fechamento: R$ %3")
                             .arg(p.pix.sTxID)
                             .arg(iCodVenda)
                             .arg(ValorPix(p.pix.cValorRecebido)));
        MensagemAtencao(QStringLiteral("Pix recebido nesta venda depois que a cobrança foi fechada.\r"
                                       "Valor recebido R$ %1 - TxID: %2\r"
                                       "O valor foi lançado na forma Pix: confira as formas de pagamento e confirme "
                                       "de novo.")
                            .arg(ValorPix(p.pix.cValorRecebido), p.pix.sTxID));
    }
    // One payment found is enough to stop this closing, since the amounts the cashier confirmed no
    // longer hold; the sale has to be confirmed again with the Pix in it.
    if (r.bRecebido) {
        r.bLiberada = false;
        return r;
    }

    // Still payable, or not known, and the cashier has not decided yet.
    QList<RegistroPix> abertas, semResposta;
    // A charge counts as answered when its TxID is not among those the wait left without an
    // answer.
    const auto respondida = [&espera](const RegistroPix &a) {
        return std::none_of(espera.semResposta.cbegin(), espera.semResposta.cend(),
                            [&a](const RegistroPix &s) { return s.sTxID == a.sTxID; });
    };
    try {
        // The rows are read again because the resolution above may have closed some. Those with
        // bDevolverSePaga() already carry the cashier's decision and do not raise the question a
        // second time.
        for (const RegistroPix &a : CobrancasPixAbertas(iCodVenda, 0, desde))
            if (!a.bDevolverSePaga())
                (respondida(a) ? abertas : semResposta) << a;
    } catch (const std::exception &e) {
        MensagemAtencao(QStringLiteral("Erro ao consultar as cobranças Pix da venda\r") + pdv::core::TextoErro(e));
        r.bLiberada = false;
        return r;
    }
    if (abertas.isEmpty() && semResposta.isEmpty())
        return r;
    const auto lista = [](const QList<RegistroPix> &l) {
        QString t;
        for (const RegistroPix &a : l)
            t += QStringLiteral("Valor R$ %1 - TxID: %2\r").arg(ValorPix(a.cValor), a.sTxID);
        return t;
    };
    QString texto;
    if (!abertas.isEmpty())
        texto += QStringLiteral("A cobrança Pix desta venda continua aberta no provedor: o cliente ainda pode "
                                "pagá-la.\r") +
                 lista(abertas);
    // Both groups can be present, for instance one charge still payable and another unanswered; a
    // blank line then parts them. The reason given depends on whether the cashier stopped the wait
    // or the 15 seconds ran out.
    if (!semResposta.isEmpty())
        texto += (texto.isEmpty() ? QString() : QStringLiteral("\r")) +
                 (interrompida ? QStringLiteral("A consulta da cobrança Pix desta venda foi interrompida: não se "
                                                "sabe se o cliente já a pagou.\r")
                               : QStringLiteral("O provedor não respondeu à consulta da cobrança Pix desta venda em "
                                                "%1 s: não se sabe se o cliente já a pagou.\r")
                                     .arg(kEsperaPixFechamentoMs / 1000)) +
                 lista(semResposta);
    // One unanswered charge is enough for the second wording, which also covers a payment that may
    // have arrived already.
    texto += semResposta.isEmpty()
                 ? QStringLiteral("\rSe o cliente está pagando, responda Não, aguarde o pagamento e confirme de novo: o "
                                  "Pix pago entra como pagamento da venda.\r"
                                  "Receber esta venda de outra forma? Um Pix desta cobrança que chegar depois será "
                                  "devolvido ao pagador.")
                 : QStringLiteral("\rSe o cliente está pagando ou diz que já pagou, responda Não e confirme de novo daqui "
                                  "a pouco: o Pix pago entra como pagamento da venda.\r"
                                  "Receber esta venda de outra forma? Um Pix desta cobrança que já tiver chegado ou "
                                  "chegar depois será devolvido ao pagador.");
    if (Pergunta(texto, QStringLiteral("Pix em aberto")) != IDYES) {
        r.bLiberada = false;
        return r;
    }
    try {
        // Each mark is committed on its own, before its log entry. If the second of two fails, the
        // first stays marked and the sale is held, so the cashier has to confirm again.
        for (const RegistroPix &a : abertas + semResposta) {
            MarcaDevolucaoPix(a.sTxID);
            GravaLogOperacao(QStringLiteral("Pix - cobrança %1 da venda %2 %3: venda recebida de outra forma; um "
                                            "pagamento dela será devolvido")
                                 .arg(a.sTxID)
                                 .arg(iCodVenda)
                                 .arg(respondida(a) ? QStringLiteral("em aberto no provedor")
                                                         : QStringLiteral("sem resposta do provedor")));
        }
    } catch (const std::exception &e) {
        MensagemAtencao(QStringLiteral("Erro ao gravar a decisão sobre a cobrança Pix\r") + pdv::core::TextoErro(e));
        r.bLiberada = false;
    }
    return r;
}

// To be called once before DesinstalaPix. A second call would save the new hook as the previous
// one, and it would then call itself without end.
void InstalaPix()
{
    FabricasDosModulos().pix = [] { return std::make_unique<TdmPixCobranca>(); };
    // After the company choice (the receiver of a charge is the company).
    g_configuraAnterior = ConfiguraNFCeEmpresa;
    ConfiguraNFCeEmpresa = [] {
        // The earlier hook runs first and may be empty, hence the test; the check needs the
        // company it sets up.
        if (g_configuraAnterior)
            g_configuraAnterior();
        ResolvePixNaPartida();
    };
}

// Undoes InstalaPix. Without a preceding call the saved hook is empty, and ConfiguraNFCeEmpresa
// would be emptied with it.
void DesinstalaPix()
{
    FabricasDosModulos().pix = nullptr;
    ConfiguraNFCeEmpresa = g_configuraAnterior;
    g_configuraAnterior = nullptr;
}
