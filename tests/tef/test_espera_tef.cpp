// The cashier ends the program's wait for the TEF manager (Esc) through the
// screen's own exchange environment: the wait ends at once, the card that
// may be approved at the manager is undone, and the message says both. The
// pause for the first copy of a receipt to be torn off counts down and
// ends on Esc.

#include "tests/tef/apoio_tef.h"

#include "platform/ui/ChamadaServico.h"
#include "platform/ui/Teclado.h"
#include "tef/ServicosTef.h"
#include "tests/support/TeclaDoSistema.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <functional>

using namespace tef;
using namespace tef_teste;

namespace {

struct CasoEsperaTef {
    const char *nome;
    SimuladorTef::Modo modo;
    QString mensagem;
    EstadoTef estado;
    // The Esc waits for the manager to take the request.
    bool depoisDeTomado;
};

class EsperaTef : public ::testing::TestWithParam<CasoEsperaTef> {};

// A card sale through the screen's exchange environment, its limits far
// beyond the test's (only the Esc ends its waits), and the manager beside
// it. `aoEsperar` runs in the program's wait for the manager, as a
// cashier's key reaches it: the window system gives keys only to a loop
// that takes them, never to the repaint of the status window between two
// pauses (where a test's timer could also fire on a busy machine). It
// returns false while it is not its moment yet.
struct VendaComEsc {
    PastasTef p;
    AmbienteTefTela a;
    SimuladorTef s;
    QWidget janela;
    TransacaoTef tr;
    int resultado = -99;

    VendaComEsc(SimuladorTef::Modo modo) : s(p.opcoes(modo)) { janela.show(); }

    void Venda(tef::ConfiguracaoTef c, int inicioMs, const std::function<bool()> &aoEsperar)
    {
        c.tentativasVenda = 600;
        TTefDiscado t(a, p.local(), c);
        t.sPastaRequisicaoTef = p.req() + QLatin1Char('/');
        t.sPastaRespostaTef = p.resp() + QLatin1Char('/');
        QTimer tecla;
        tecla.setInterval(10);
        QObject::connect(&tecla, &QTimer::timeout, &janela, [&] {
            if (!EsperaEmCurso() || QThread::currentThread()->loopLevel() == 0 || !aoEsperar())
                return;
            tecla.stop();
            QTest::keyClick(&janela, Qt::Key_Escape);
        });
        QTimer::singleShot(inicioMs, &tecla, qOverload<>(&QTimer::start));
        QString rede, nsu, aut, tipo;
        resultado = t.TefRequisitaVenda(QStringLiteral("77"), QStringLiteral("300"), 1, QDateTime::currentDateTime(),
                                        rede, nsu, aut, tipo, &tr);
    }
    bool Tomado() const { return QFile::exists(p.resp() + QStringLiteral("/INTPOS.STS")); }
};

} // namespace

// Taken but never answered: the Esc ends the answer's wait and the card is
// undone by its identification. Never taken (the manager is not running):
// the Esc ends the wait for it to take the request, nothing is charged.
TEST_P(EsperaTef, EscTerminaAEsperaPeloGerenciador)
{
    const CasoEsperaTef caso = GetParam();
    auto c = ConfiguracaoRapida();
    c.limiteRespostaMs = 600000;
    c.pausaMs = 1000;
    VendaComEsc v(caso.modo);
    v.s.inicia();
    QElapsedTimer relogio;
    relogio.start();
    v.Venda(c, 1500, [&] { return !caso.depoisDeTomado || v.Tomado(); });
    EXPECT_EQ(v.resultado, 0);
    // Far below the manager's own limits (ten minutes).
    EXPECT_LT(relogio.elapsed(), 300000);
    EXPECT_EQ(v.a.UltimaMensagem(), caso.mensagem);
    EXPECT_EQ(v.tr.estado, caso.estado);
    if (caso.estado == EstadoTef::Desfeita) {
        ASSERT_EQ(v.s.transacoes().size(), 1);
        EXPECT_EQ(v.s.transacoes().at(0).estado, SimuladorTef::Estado::Desfeita);
    } else {
        EXPECT_TRUE(v.s.transacoes().isEmpty());
    }
    EXPECT_TRUE(Arquivos(v.p.req()).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Casos, EsperaTef,
    ::testing::Values(CasoEsperaTef{"SemResposta", SimuladorTef::Modo::SemResposta,
                                    MSG_ESPERA_INTERROMPIDA + MSG_DESFEITA, EstadoTef::Desfeita, true},
                      CasoEsperaTef{"NaoAtivo", SimuladorTef::Modo::NaoAtivo,
                                    MSG_ESPERA_INTERROMPIDA + MSG_NAO_ENVIADA, EstadoTef::Recusada, false}),
    [](const auto &i) { return std::string(i.param.nome); });

// The Esc typed in the pause during which the manager takes the request is
// for the answer's wait too: the wait ends there, the card is undone, and
// the cashier is not kept waiting for an answer he already gave up on.
TEST(EsperaTefTomada, EscDuranteATomadaValeParaAResposta)
{
    auto c = ConfiguracaoRapida();
    // Reached only if the Esc were lost.
    c.limiteRespostaMs = 60000;
    c.pausaMs = 5000;
    VendaComEsc v(SimuladorTef::Modo::SemResposta);
    // In the first pause of the wait for the manager: the manager starts,
    // takes the request, and only then the Esc, before the pause ends.
    bool tomado = false;
    v.Venda(c, 0, [&] {
        v.s.inicia();
        QElapsedTimer limite;
        limite.start();
        while (!v.Tomado() && limite.elapsed() < 120000)
            QThread::msleep(10);
        tomado = v.Tomado();
        return true;
    });
    EXPECT_EQ(v.resultado, 0);
    ASSERT_TRUE(tomado);
    EXPECT_EQ(v.a.UltimaMensagem(), MSG_ESPERA_INTERROMPIDA + MSG_DESFEITA);
    EXPECT_EQ(v.tr.estado, EstadoTef::Desfeita);
    ASSERT_EQ(v.s.transacoes().size(), 1);
    EXPECT_EQ(v.s.transacoes().at(0).estado, SimuladorTef::Estado::Desfeita);
    EXPECT_TRUE(Arquivos(v.p.req()).isEmpty());
}

namespace {

// The screen's environment; what it prints is kept, not sent to a printer.
class AmbienteSemImpressora : public AmbienteTefTela {
public:
    using AmbienteTefTela::AmbienteTefTela;
    void Imprime(const QStringList &linhas) override { impressos << linhas; }
    QList<QStringList> impressos;
};

} // namespace

// A receipt printed again stops for the first copy to be torn off. The
// pause says the seconds left before the second copy; Esc prints it at
// once. A key typed meanwhile reaches its field once the pause is over.
TEST(EsperaTefDestaque, APausaDaPrimeiraViaContaEAcabaNoEsc)
{
    PastasTef p;
    QWidget janela;
    auto *rotulo = new QLabel(&janela);
    auto *campo = new QLineEdit(&janela);
    auto *layout = new QVBoxLayout(&janela);
    layout->addWidget(rotulo);
    layout->addWidget(campo);
    janela.show();
    janela.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
    campo->setFocus();
    pdv::test::EnsinaCarimbos(&janela);

    AmbienteSemImpressora a(rotulo);
    SimuladorTef s(p.opcoes(SimuladorTef::Modo::Aprova));
    s.inicia();
    auto c = ConfiguracaoRapida();
    // Reached only if the Esc were lost.
    c.pausaDestaqueMs = 60000;
    TTefDiscado t(a, p.local(), c);
    t.sPastaRequisicaoTef = p.req() + QLatin1Char('/');
    t.sPastaRespostaTef = p.resp() + QLatin1Char('/');
    QString rede, nsu, aut, tipo;
    ASSERT_EQ(t.TefRequisitaVenda(QStringLiteral("77"), QStringLiteral("300"), 1, QDateTime::currentDateTime(), rede,
                                  nsu, aut, tipo),
              1);

    QString naPausa;
    QElapsedTimer desdeOEsc;
    QTimer olha;
    QObject::connect(&olha, &QTimer::timeout, &janela, [&] {
        if (!naPausa.isEmpty() || !EsperaEmCurso() ||
            !rotulo->text().startsWith(QStringLiteral("Por favor, destaque a 1ª via.")))
            return;
        naPausa = rotulo->text();
        const qint64 agora = pdv::ui::AgoraMs();
        pdv::test::TeclaDoSistema(&janela, QEvent::KeyPress, Qt::Key_7, agora);
        pdv::test::TeclaDoSistema(&janela, QEvent::KeyRelease, Qt::Key_7, agora);
        desdeOEsc.start();
        pdv::test::TeclaDoSistema(&janela, QEvent::KeyPress, Qt::Key_Escape, agora);
        pdv::test::TeclaDoSistema(&janela, QEvent::KeyRelease, Qt::Key_Escape, agora);
    });
    olha.start(20);
    EXPECT_EQ(t.TefImprimeTransacao(1, t.sPastaRespostaTef), 1);
    olha.stop();
    ASSERT_TRUE(desdeOEsc.isValid());
    // Far below the pause (a minute).
    EXPECT_LT(desdeOEsc.elapsed(), 30000);
    EXPECT_TRUE(naPausa.startsWith(QStringLiteral("Por favor, destaque a 1ª via.\nA 2ª via será impressa em ")))
        << naPausa.toStdString();
    EXPECT_TRUE(naPausa.endsWith(QStringLiteral(" s.\nEsc: imprimir agora"))) << naPausa.toStdString();
    EXPECT_TRUE(rotulo->text().isEmpty()) << rotulo->text().toStdString();
    // Both copies, in one print.
    ASSERT_EQ(a.impressos.size(), 1);
    EXPECT_EQ(a.impressos.at(0).count(QStringLiteral("\r\n\r\n\r\n\r\n\r\n")), 1);
    // The digit typed during the pause is the cashier's: it reaches its
    // field once the screen waits for her again (an event loop that sleeps).
    EXPECT_TRUE(campo->text().isEmpty());
    QEventLoop laco;
    QTimer ve;
    QObject::connect(&ve, &QTimer::timeout, &laco, [&] {
        if (campo->text() == QLatin1String("7"))
            laco.quit();
    });
    ve.start(20);
    QTimer::singleShot(15000, &laco, &QEventLoop::quit);
    laco.exec();
    EXPECT_EQ(campo->text(), QStringLiteral("7"));
}
