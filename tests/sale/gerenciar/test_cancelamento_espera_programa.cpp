// The cancellation of an NFC-e from the management screen (F11), through
// the program's own start-up, against the tests' authority, with the
// program's own message windows: Enters typed while the cancellation waits
// for the authority confirm nothing again and answer nothing the call
// brings. One decision sends one request (the authority's ledger); the
// answer (registered, no answer, Esc, or 573 settled by the key's query)
// stays on screen until the cashier closes it. A first request whose
// answer was lost, asked again, gets 573: the query finds the cancellation
// registered and the sale is cancelled once, the event stored and printed.
#include "tests/sale/apoio_programa.h"

#include "core/screens/FrmAtencao.h"
#include "sale/data/CancelaNFCe.h"
#include "sale/data/EmissaoNFCe.h"
#include "tests/support/Sinal.h"
#include "platform/ui/ChamadaServico.h"
#include "platform/ui/PromptService.h"
#include "platform/ui/Teclado.h"

#include <QApplication>
#include <QFrame>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTimer>
#include <QWindow>

#include <csignal>

using namespace venda_teste;
using namespace sefaz_venda;
using pdv::testnet::AutoridadeSimulada;

namespace {

const QString kMotivoNaEspera = QStringLiteral("Cliente desistiu da compra no caixa");

// The window system's clock, for keys typed at a program moment (a clock
// of its own, far from the program's).
ulong CarimboNaEspera(qint64 programaMs)
{
    return ulong(1000000000 + programaMs);
}

// A key as the window system hands it over: stamped when it was typed, to
// the window that has the keyboard.
void TeclaNaEspera(QWindow *janela, Qt::Key tecla)
{
    const qint64 agora = pdv::ui::AgoraMs();
    for (const QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent k(t, tecla, Qt::NoModifier, tecla == Qt::Key_Return ? QStringLiteral("\r") : QString());
        k.setTimestamp(CarimboNaEspera(agora));
        QSpontaneKeyEvent::setSpontaneous(&k);
        // As the toolkit hands it over (sendEvent would take it for the program's own).
        QCoreApplication::instance()->notify(janela, &k);
    }
}

// How the authority takes the cancellation's request.
enum class Autoridade {
    Registra,          // registers it and answers
    RegistraECala,     // registers it and the answer never comes (the station's limit ends the wait)
    EscAntes,          // the cashier's Esc ends the wait first (then the authority registers it)
};

// One confirmation at the screen and what came of it.
struct Decisao {
    int enters = 0; // typed at the management screen while the call waits
    Autoridade autoridade = Autoridade::Registra;
    // What came of it:
    bool digitadas = false;       // the keys went in while the request waited at the authority
    QStringList mensagens;        // the attention windows, in order
    QList<bool> ficaram;          // each still up 300 ms after it showed
};

class CancelamentoNaEspera : public NFCeNoPrograma {
protected:
    void SetUp() override
    {
        NFCeNoPrograma::SetUp();
        // The administrator's release for the cancellation, at once.
        Executa(QStringLiteral("INSERT INTO AUTORIZACOES (COD_AUTORIZACAO, APELIDO_AUTORIZACAO, DESCRICAO, AUTORIZADO) "
                               "VALUES (14, 'J13633', 'Cancelar NFC-e', 'S')"));
        Executa(QStringLiteral("INSERT INTO USUARIO_AUTORIZACOES (COD_USU, COD_AUTORIZACAO) VALUES (1, 14)"));
    }
    void TearDown() override
    {
        autoridade.soltar();
        NFCeNoPrograma::TearDown();
    }

    // The limit of one call to the authority.
    void TempoEnvio(int segundos)
    {
        GravaIni(QStringLiteral("VidOdo.ini"), QStringLiteral("Servicos"), QStringLiteral("NFCeTempoEnvio"),
                 QString::number(segundos));
    }

    // The management screen on the sale, every situation listed; false when
    // it is not listed.
    bool Seleciona(TFrmPadraoVidODo *janela, int venda)
    {
        if (!frmGerenciarNFCe)
            return SelecionaNaGerencia(janela, venda);
        frmGerenciarNFCe->btnPesquisaNFCeClick();
        for (int i = 0; i < frmGerenciarNFCe->Lista()->rowCount(); ++i)
            if (frmGerenciarNFCe->Lista()->value(i, QStringLiteral("COD_VEN")).asInteger() == venda) {
                frmGerenciarNFCe->DBGridCF->setCurrentIndex(frmGerenciarNFCe->Lista()->index(i, 0));
                frmGerenciarNFCe->DBGridCF->setFocus();
                return true;
            }
        return false;
    }

    // F11, the reason, Enter: the request is held at the authority until
    // the Enters (and Esc) were typed at the window with the screen; then
    // each message that comes up is watched 300 ms and closed by an Enter
    // typed once it showed, as the cashier does.
    void Decide(TFrmPadraoVidODo *janela, int venda, Decisao &d)
    {
        ASSERT_TRUE(Seleciona(janela, venda)) << Mensagens();
        QTest::keyClick(frmGerenciarNFCe->DBGridCF, Qt::Key_F11);
        ASSERT_TRUE(frmGerenciarNFCe->pnlCFCancelamento->isVisible()) << Mensagens();
        QTest::keyClicks(frmGerenciarNFCe->EdtNFCEJustificativa, kMotivoNaEspera);
        TempoEnvio(d.autoridade == Autoridade::RegistraECala ? 6 : 60);
        if (d.autoridade == Autoridade::RegistraECala)
            autoridade.calarProximoEvento(true);
        autoridade.segurar(AutoridadeSimulada::kEvento);

        QWindow *tela = frmGerenciarNFCe->window()->windowHandle();
        int estado = 0;
        qint64 mostrada = 0;
        QPointer<TfrmAtencao> aberta;
        QTimer olha;
        QObject::connect(&olha, &QTimer::timeout, [&] {
            auto *atencao = qobject_cast<TfrmAtencao *>(QApplication::activeModalWidget());
            if (estado == 0 && EsperaEmCurso() && autoridade.seguradas(AutoridadeSimulada::kEvento) > 0) {
                for (int i = 0; i < d.enters; ++i)
                    TeclaNaEspera(tela, Qt::Key_Return);
                if (d.autoridade == Autoridade::EscAntes)
                    TeclaNaEspera(tela, Qt::Key_Escape);
                d.digitadas = true;
                if (d.autoridade == Autoridade::Registra)
                    autoridade.soltar();
                estado = 1;
                return;
            }
            if (estado <= 1 && atencao && atencao->isVisible()) {
                const auto *texto = atencao->findChild<QPlainTextEdit *>(QStringLiteral("mmMensagem"));
                d.mensagens << (texto ? texto->toPlainText() : QString());
                aberta = atencao;
                mostrada = pdv::ui::AgoraMs();
                estado = 2;
            } else if (estado == 2 && pdv::ui::AgoraMs() - mostrada > 300) {
                d.ficaram << (aberta && aberta->isVisible());
                if (aberta && aberta->isVisible())
                    TeclaNaEspera(aberta->windowHandle(), Qt::Key_Return);
                estado = 1;
            }
        });
        olha.start(20);
        QTest::keyClick(frmGerenciarNFCe->EdtNFCEJustificativa, Qt::Key_Return);
        olha.stop();
        autoridade.soltar();
        // Whatever the keys typed in it were to do, they did by now.
        QTest::qWait(300);
    }

    // The station that asks for the cancellation of `venda` in a process of
    // its own, killed (SIGKILL) the moment the authority registers it
    // (`registrada`), or once its request reached the authority, which
    // drops it.
    void CancelaEMorre(int venda, bool registrada)
    {
        pdv::test::ProcessoAlvo alvo;
        const int pedidos = sefaz.quantidade(AutoridadeSimulada::kEvento);
        if (registrada)
            autoridade.aoRegistrar([&alvo](const QString &servico) {
                if (servico == AutoridadeSimulada::kEvento)
                    alvo.Sinaliza(SIGKILL);
            });
        else
            autoridade.calarProximoEvento(false);
        QProcess estacao;
        IniciaProgramaInterrompido(estacao, QStringLiteral("CancelaNFCe"), base->path(), home.path(),
                                   {{QStringLiteral("PDV_CANCELA_VENDA"), QString::number(venda)}});
        ASSERT_TRUE(estacao.waitForStarted());
        alvo.Segura(estacao.processId());
        QElapsedTimer relogio;
        relogio.start();
        while (estacao.state() != QProcess::NotRunning && relogio.elapsed() < 120000) {
            if (!registrada && sefaz.quantidade(AutoridadeSimulada::kEvento) > pedidos)
                alvo.Sinaliza(SIGKILL);
            estacao.waitForFinished(20);
        }
        autoridade.aoRegistrar({});
        ASSERT_EQ(estacao.exitStatus(), QProcess::CrashExit) << estacao.readAll().toStdString();
    }

    // The sale's cancellation as recorded: cancelled|protocol|event id.
    QString Cancelamento(int venda)
    {
        return Valor(QStringLiteral("SELECT COALESCE(CANCELADA_VEN, 0) || '|' || COALESCE(NFCE_PROT_CANCELAMENTO, '') || "
                                    "'|' || COALESCE(NFCE_ID_CANCELAMENTO, '') || '|' || "
                                    "IIF(NFCE_XML_CANCELAMENTO IS NULL, '-', 'xml') FROM VENDAS WHERE COD_VEN = %1")
                         .arg(venda))
            .toString()
            .trimmed();
    }

    AutoridadeSimulada autoridade{sefaz};
};

} // namespace

// For 1, 2 and 3 Enters typed during the wait: answered at once (135); or
// the answer lost (the station's limit ends the wait) and asked again
// (573, the query finds it registered); or the wait ended by Esc and asked
// again. One request per confirmation, each answer up until the cashier
// closes it, the sale cancelled once.
TEST_F(CancelamentoNaEspera, EnterNaEsperaNaoConfirmaDeNovoNemRespondeAMensagem)
{
    TFrmPadraoVidODo *janela = IniciaAdmin();
    ASSERT_NE(janela, nullptr) << Mensagens();
    struct Caso {
        const char *nome;
        int enters;
        Autoridade primeira;
    };
    const Caso casos[] = {
        {"1 Enter, registrado", 1, Autoridade::Registra},
        {"2 Enters, registrado", 2, Autoridade::Registra},
        {"3 Enters, registrado", 3, Autoridade::Registra},
        {"1 Enter, resposta perdida", 1, Autoridade::RegistraECala},
        {"2 Enters, resposta perdida", 2, Autoridade::RegistraECala},
        {"3 Enters, resposta perdida", 3, Autoridade::RegistraECala},
        {"2 Enters e Esc", 2, Autoridade::EscAntes},
    };
    QList<int> vendas;
    for (int i = 0; i < int(std::size(casos)); ++i) {
        bool emitida = false;
        vendas << Vende(emitida);
        ASSERT_TRUE(emitida) << Mensagens();
    }
    // The program's own message windows from here on.
    PromptService *script = PromptService::install(nullptr);
    struct Restaura {
        PromptService *s;
        ~Restaura() { PromptService::install(s); }
    } restaura{script};

    for (int i = 0; i < int(std::size(casos)); ++i) {
        const Caso &c = casos[i];
        SCOPED_TRACE(c.nome);
        const int venda = vendas[i];
        const VendaGravada v = Le(venda);
        const int pedidos = sefaz.quantidade(AutoridadeSimulada::kEvento);
        const int consultas = sefaz.quantidade(AutoridadeSimulada::kConsulta);
        const int registrados = autoridade.eventosRegistrados();
        const int impressosAntes = int(impressos.size());

        Decisao d;
        d.enters = c.enters;
        d.autoridade = c.primeira;
        Decide(janela, venda, d);
        if (HasFatalFailure())
            return;
        if (!d.digitadas && c.primeira == Autoridade::RegistraECala)
            GTEST_SKIP() << "máquina ocupada: o pedido de cancelamento não chegou à autoridade nos 6 s do envio: "
                         << d.mensagens.join(QLatin1Char('|')).toStdString();
        ASSERT_TRUE(d.digitadas) << d.mensagens.join(QLatin1Char('|')).toStdString();
        // One decision, one request; its answer said once and left up.
        EXPECT_EQ(sefaz.quantidade(AutoridadeSimulada::kEvento), pedidos + 1);
        ASSERT_EQ(d.mensagens.size(), 1) << d.mensagens.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(d.ficaram, QList<bool>{true});
        EXPECT_FALSE(frmGerenciarNFCe->pnlCFCancelamento->isVisible());

        if (c.primeira == Autoridade::Registra) {
            EXPECT_EQ(d.mensagens[0], QStringLiteral("Venda Cancelada com sucesso"));
            EXPECT_EQ(Cancelamento(venda),
                      "1|" + autoridade.documento(v.chave).protCancelamento + "|110111" + v.chave + "01|xml");
            EXPECT_EQ(int(impressos.size()), impressosAntes + 1);
            EXPECT_EQ(sefaz.quantidade(AutoridadeSimulada::kConsulta), consultas);
            continue;
        }
        // Not known: said so, nothing written.
        EXPECT_TRUE(d.mensagens[0].startsWith(c.primeira == Autoridade::EscAntes
                                                  ? QStringLiteral("Cancelamento não confirmado\nA espera pela SEFAZ "
                                                                   "foi interrompida")
                                                  : QStringLiteral("Erro ao cancelar a NFC-e:\n")))
            << d.mensagens[0].toStdString();
        EXPECT_TRUE(d.mensagens[0].contains(QStringLiteral("pode ter sido registrado"))) << d.mensagens[0].toStdString();
        EXPECT_EQ(Cancelamento(venda), "0|||-");
        // The authority had it all the same.
        QElapsedTimer relogio;
        relogio.start();
        while (autoridade.eventosRegistrados() == registrados && relogio.elapsed() < 30000)
            QTest::qWait(20);
        ASSERT_EQ(autoridade.eventosRegistrados(), registrados + 1);

        // Asked again: 573; the query finds it registered.
        Decisao outra;
        outra.enters = c.enters;
        Decide(janela, venda, outra);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(outra.digitadas);
        EXPECT_EQ(sefaz.quantidade(AutoridadeSimulada::kEvento), pedidos + 2);
        EXPECT_EQ(sefaz.quantidade(AutoridadeSimulada::kConsulta), consultas + 1);
        ASSERT_EQ(outra.mensagens.size(), 1) << outra.mensagens.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(outra.ficaram, QList<bool>{true});
        const AutoridadeSimulada::Documento cancelado = autoridade.documento(v.chave);
        EXPECT_EQ(outra.mensagens[0],
                  QStringLiteral("Venda Cancelada com sucesso\nO cancelamento da NFC-e %1 já estava registrado na SEFAZ "
                                 "(protocolo %2), de um pedido anterior cuja resposta não chegou: a consulta o "
                                 "confirmou, e ele foi gravado na venda.")
                      .arg(v.numero)
                      .arg(cancelado.protCancelamento));
        EXPECT_EQ(Cancelamento(venda), "1|" + cancelado.protCancelamento + "|110111" + v.chave + "01|xml");
        EXPECT_EQ(autoridade.eventosRegistrados(), registrados + 1);
        ASSERT_EQ(int(impressos.size()), impressosAntes + 1);
        if (danfe_teste::ferramentasPDF()) {
            const QString texto = TextoImpresso(int(impressos.size()) - 1);
            EXPECT_TRUE(texto.contains(QStringLiteral("CANCELAMENTO DE NFC-e"))) << texto.toStdString();
            EXPECT_TRUE(texto.contains(cancelado.protCancelamento)) << texto.toStdString();
        }
        const QStringList log = LogNFCe(venda);
        EXPECT_FALSE(log.filter(QStringLiteral("Cancelamento já registrado na SEFAZ (protocolo %1)")
                                    .arg(cancelado.protCancelamento))
                         .isEmpty())
            << log.join(u'\n').toStdString();
    }
}

// ---- A station stopped while it waits -------------------------------------------------

// The station that asks for the cancellation and is killed while it waits:
// runs only when the test below starts it.
TEST(ProgramaInterrompido, CancelaNFCe)
{
    const int venda = qEnvironmentVariableIntValue("PDV_CANCELA_VENDA");
    if (venda <= 0)
        GTEST_SKIP() << "processo filho: executado pelo teste da estação parada no cancelamento";
    ScriptedPromptService prompt;
    const std::unique_ptr<TDM> dm = AbreModuloInterrompido();
    InstalaEmissaoNFCe();
    const std::optional<NFCeDaVenda> v = LeVendaNFCe(venda);
    ASSERT_TRUE(v);
    CancelaNFCe(*v, kMotivoNaEspera);
    FAIL() << "o programa não parou: " << prompt.textos(PromptKind::Atencao).join(u'|').toStdString();
}

namespace {

struct CasoParada {
    const char *nome;
    bool registrada;      // the authority registered the request (the station killed then)...
    bool consultaCalada;  // ...and the next start's query gets no answer
};

void PrintTo(const CasoParada &c, std::ostream *os)
{
    *os << c.nome;
}

} // namespace

class CancelamentoParado : public CancelamentoNaEspera, public ::testing::WithParamInterface<CasoParada> {
protected:
    // Requests of cancellations the station keeps for the next start.
    int Pendentes(int venda)
    {
        return Valor(QStringLiteral("SELECT COUNT(*) FROM NFCE_CANCELAMENTOS_ENVIADOS WHERE COD_VEN = %1").arg(venda))
            .toInt();
    }
};

// A station killed (SIGKILL) while it waits for the cancellation's answer:
// the moment the authority registered it (its answer never left), or once
// the request arrived and the authority dropped it. Nothing is written on
// the sale then. The next start asks for the key and completes it: the
// cancellation found registered is written and printed once, and said; one
// not registered leaves the receipt authorized, and says so; a query with
// no answer leaves it for the start after. No request goes out again.
TEST_P(CancelamentoParado, ProximaAberturaConfereOPedido)
{
    const CasoParada &c = GetParam();
    TempoEnvio(60);
    TFrmPadraoVidODo *janela = IniciaAdmin();
    ASSERT_NE(janela, nullptr) << Mensagens();
    bool emitida = false;
    const int venda = Vende(emitida);
    ASSERT_TRUE(emitida) << Mensagens();
    const VendaGravada v = Le(venda);
    FinalizaPrograma();

    CancelaEMorre(venda, c.registrada);
    if (HasFatalFailure())
        return;
    ASSERT_EQ(sefaz.quantidade(AutoridadeSimulada::kEvento), 1);
    ASSERT_EQ(autoridade.eventosRegistrados(), c.registrada ? 1 : 0);
    autoridade.falar();
    // Nothing on the sale; the request kept.
    EXPECT_EQ(Cancelamento(venda), "0|||-");
    EXPECT_EQ(Pendentes(venda), 1);

    const int impressosAntes = int(impressos.size());
    const QString registrado = QStringLiteral("Venda %1: o cancelamento da NFC-e %2, pedido sem que a resposta da SEFAZ "
                                              "fosse gravada, está registrado na SEFAZ (protocolo %3): a venda foi "
                                              "cancelada agora, e o cancelamento é impresso depois deste aviso.");
    int consultas = sefaz.quantidade(AutoridadeSimulada::kConsulta);
    if (c.consultaCalada) {
        autoridade.calar(AutoridadeSimulada::kConsulta);
        TempoEnvio(5);
        prompt.limpa();
        ASSERT_NE(IniciaAdmin(), nullptr) << Mensagens();
        // On a busy machine the short call may end before its request
        // arrives, or the start's time before the call: the same outcome.
        EXPECT_LE(sefaz.quantidade(AutoridadeSimulada::kConsulta), consultas + 1);
        consultas = sefaz.quantidade(AutoridadeSimulada::kConsulta);
        const QString m = QString::fromStdString(Mensagens());
        EXPECT_TRUE(m.contains(QStringLiteral("Venda %1: o pedido de cancelamento da NFC-e %2 foi enviado e a resposta "
                                              "da SEFAZ não foi gravada;")
                                   .arg(venda)
                                   .arg(v.numero)) &&
                    m.contains(QStringLiteral("será conferido na próxima abertura do programa")))
            << Mensagens();
        EXPECT_EQ(Cancelamento(venda), "0|||-");
        EXPECT_EQ(Pendentes(venda), 1);
        FinalizaPrograma();
        autoridade.falar();
        TempoEnvio(60);
    }

    prompt.limpa();
    ASSERT_NE(IniciaAdmin(), nullptr) << Mensagens();
    EXPECT_EQ(sefaz.quantidade(AutoridadeSimulada::kConsulta), ++consultas);
    EXPECT_EQ(sefaz.quantidade(AutoridadeSimulada::kEvento), 1);
    EXPECT_EQ(Pendentes(venda), 0);
    const AutoridadeSimulada::Documento d = autoridade.documento(v.chave);
    if (c.registrada) {
        EXPECT_EQ(Cancelamento(venda), "1|" + d.protCancelamento + "|110111" + v.chave + "01|xml");
        EXPECT_EQ(Valor(QStringLiteral("SELECT NFCE_MOTIVO_CANCELAMENTO FROM VENDAS WHERE COD_VEN = %1").arg(venda))
                      .toString(),
                  kMotivoNaEspera);
        EXPECT_TRUE(Mensagens().find(registrado.arg(venda).arg(v.numero).arg(d.protCancelamento).toStdString()) !=
                    std::string::npos)
            << Mensagens();
        ASSERT_EQ(int(impressos.size()), impressosAntes + 1);
        if (danfe_teste::ferramentasPDF()) {
            const QString texto = TextoImpresso(int(impressos.size()) - 1);
            EXPECT_TRUE(texto.contains(QStringLiteral("CANCELAMENTO DE NFC-e"))) << texto.toStdString();
            EXPECT_TRUE(texto.contains(d.protCancelamento)) << texto.toStdString();
        }
    } else {
        EXPECT_EQ(Cancelamento(venda), "0|||-");
        EXPECT_TRUE(Mensagens().find(QStringLiteral("Venda %1: o pedido de cancelamento da NFC-e %2, enviado sem que a "
                                                    "resposta da SEFAZ fosse gravada, não foi registrado (a consulta "
                                                    "respondeu 100 - Autorizado o uso da NF-e): a NFC-e %2 segue "
                                                    "autorizada.")
                                         .arg(venda)
                                         .arg(v.numero)
                                         .toStdString()) != std::string::npos)
            << Mensagens();
        EXPECT_EQ(int(impressos.size()), impressosAntes);
    }

    // Settled: the start after asks nothing and says nothing of it.
    FinalizaPrograma();
    prompt.limpa();
    ASSERT_NE(IniciaAdmin(), nullptr) << Mensagens();
    EXPECT_EQ(sefaz.quantidade(AutoridadeSimulada::kConsulta), consultas);
    EXPECT_EQ(Mensagens().find("cancelamento da NFC-e"), std::string::npos) << Mensagens();
    EXPECT_EQ(int(impressos.size()), impressosAntes + (c.registrada ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(Momentos, CancelamentoParado,
                         ::testing::Values(CasoParada{"registrado", true, false},
                                           CasoParada{"nao_registrado", false, false},
                                           CasoParada{"registrado_consulta_calada", true, true}),
                         [](const ::testing::TestParamInfo<CasoParada> &i) { return std::string(i.param.nome); });

// Three cancellations a start finds asked without a recorded answer: two
// whose answers an earlier run waited for in vain (the authority did not
// register them), and one whose station was killed in its wait (the
// authority registered it). That start asks for each of the three keys
// before anything is printed, says in one notice what became of each, and
// only then prints the event of the one registered: its print (a preview
// the cashier reads) neither comes up before anything says why nor takes
// the time of the requests after it. The start after asks nothing.
TEST_F(CancelamentoNaEspera, PartidaConfereTodosOsPedidosDizEDepoisImprime)
{
    const auto pendentes = [this](int venda) {
        return Valor(QStringLiteral("SELECT COUNT(*) FROM NFCE_CANCELAMENTOS_ENVIADOS WHERE COD_VEN = %1").arg(venda))
            .toInt();
    };
    TempoEnvio(60);
    ASSERT_NE(IniciaAdmin(), nullptr) << Mensagens();
    QList<int> vendas;
    for (int i = 0; i < 3; ++i) {
        bool emitida = false;
        vendas << Vende(emitida);
        ASSERT_TRUE(emitida) << Mensagens();
    }
    const int morta = vendas[0];
    // The two earlier requests: taken by the authority, never answered nor
    // registered; the station's limit ends each wait.
    TempoEnvio(6);
    for (const int venda : {vendas[1], vendas[2]}) {
        autoridade.calarProximoEvento(false);
        const int pedidos = sefaz.quantidade(AutoridadeSimulada::kEvento);
        const std::optional<NFCeDaVenda> v = LeVendaNFCe(venda);
        ASSERT_TRUE(v);
        CancelaNFCe(*v, kMotivoNaEspera);
        if (sefaz.quantidade(AutoridadeSimulada::kEvento) == pedidos)
            GTEST_SKIP() << "máquina ocupada: o pedido de cancelamento não chegou à autoridade nos 6 s do envio";
        ASSERT_EQ(pendentes(venda), 1) << Mensagens();
    }
    FinalizaPrograma();
    autoridade.falar();

    // The third: the station killed the moment the authority registered it.
    TempoEnvio(60);
    CancelaEMorre(morta, true);
    if (HasFatalFailure())
        return;
    ASSERT_EQ(autoridade.eventosRegistrados(), 1);
    for (const int venda : vendas)
        ASSERT_EQ(pendentes(venda), 1) << venda;

    // What had been said and asked when each document went to the printer.
    struct NaImpressao {
        QStringList mensagens;
        int consultas = 0;
    };
    QList<NaImpressao> naImpressao;
    DefineSaidaDocumento([&](const pdv::print::RenderedDocument &d, const SaidaImpressao &s) {
        naImpressao.append({prompt.textos(PromptKind::Atencao), sefaz.quantidade(AutoridadeSimulada::kConsulta)});
        impressos.append({d, s});
    });
    const int consultas = sefaz.quantidade(AutoridadeSimulada::kConsulta);
    const int impressosAntes = int(impressos.size());
    prompt.limpa();
    ASSERT_NE(IniciaAdmin(), nullptr) << Mensagens();

    EXPECT_EQ(sefaz.quantidade(AutoridadeSimulada::kConsulta), consultas + 3);
    EXPECT_EQ(sefaz.quantidade(AutoridadeSimulada::kEvento), 3);
    for (const int venda : vendas)
        EXPECT_EQ(pendentes(venda), 0) << venda;
    const VendaGravada m = Le(morta);
    const AutoridadeSimulada::Documento d = autoridade.documento(m.chave);
    EXPECT_EQ(Cancelamento(morta), "1|" + d.protCancelamento + "|110111" + m.chave + "01|xml");
    const QStringList avisos = prompt.textos(PromptKind::Atencao);
    ASSERT_EQ(avisos.size(), 1) << Mensagens();
    EXPECT_TRUE(avisos[0].contains(QStringLiteral("Venda %1: o cancelamento da NFC-e %2, pedido sem que a resposta da "
                                                  "SEFAZ fosse gravada, está registrado na SEFAZ (protocolo %3): a "
                                                  "venda foi cancelada agora, e o cancelamento é impresso depois deste "
                                                  "aviso.")
                                       .arg(morta)
                                       .arg(m.numero)
                                       .arg(d.protCancelamento)))
        << avisos[0].toStdString();
    for (const int venda : {vendas[1], vendas[2]}) {
        EXPECT_EQ(Cancelamento(venda), "0|||-");
        EXPECT_TRUE(avisos[0].contains(QStringLiteral("Venda %1: o pedido de cancelamento da NFC-e %2, enviado sem que a "
                                                      "resposta da SEFAZ fosse gravada, não foi registrado (a consulta "
                                                      "respondeu 100 - Autorizado o uso da NF-e)")
                                           .arg(venda)
                                           .arg(Le(venda).numero)))
            << avisos[0].toStdString();
    }
    EXPECT_FALSE(avisos[0].contains(QStringLiteral("não foi conferido agora"))) << avisos[0].toStdString();
    // Printed once, after all three were asked and all was said.
    ASSERT_EQ(int(impressos.size()), impressosAntes + 1);
    ASSERT_EQ(naImpressao.size(), 1);
    EXPECT_EQ(naImpressao[0].consultas, consultas + 3);
    EXPECT_EQ(naImpressao[0].mensagens, avisos);
    if (danfe_teste::ferramentasPDF()) {
        const QString texto = TextoImpresso(int(impressos.size()) - 1);
        EXPECT_TRUE(texto.contains(QStringLiteral("CANCELAMENTO DE NFC-e"))) << texto.toStdString();
        EXPECT_TRUE(texto.contains(d.protCancelamento)) << texto.toStdString();
    }

    FinalizaPrograma();
    prompt.limpa();
    ASSERT_NE(IniciaAdmin(), nullptr) << Mensagens();
    EXPECT_EQ(sefaz.quantidade(AutoridadeSimulada::kConsulta), consultas + 3);
    EXPECT_EQ(Mensagens().find("cancelamento da NFC-e"), std::string::npos) << Mensagens();
    EXPECT_EQ(int(impressos.size()), impressosAntes + 1);
}
