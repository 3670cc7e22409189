// The cashier ends the program's wait for the TEF manager (Esc) through the
// screen's own exchange environment: the wait ends at once, the card that
// may be approved at the manager is undone, and the message says both.

#include "tests/tef/apoio_tef.h"

#include "platform/ui/ChamadaServico.h"
#include "tef/ServicosTef.h"

#include <QFile>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWidget>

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
    c.tentativasVenda = 600;
    PastasTef p;
    AmbienteTefTela a;
    TTefDiscado t(a, p.local(), c);
    t.sPastaRequisicaoTef = p.req() + QLatin1Char('/');
    t.sPastaRespostaTef = p.resp() + QLatin1Char('/');
    SimuladorTef s(p.opcoes(caso.modo));
    s.inicia();
    QWidget janela;
    janela.show();
    // The Esc is typed while the program waits for the manager, as a
    // cashier's key reaches it: the window system gives keys only to a loop
    // that takes them, never to the repaint of the status window between
    // two pauses (where this test's timer could also fire on a busy machine).
    QTimer tecla;
    tecla.setInterval(50);
    QObject::connect(&tecla, &QTimer::timeout, &janela, [&] {
        if (!EsperaEmCurso() || QThread::currentThread()->loopLevel() == 0 ||
            (caso.depoisDeTomado && !QFile::exists(p.resp() + QStringLiteral("/INTPOS.STS"))))
            return;
        tecla.stop();
        QTest::keyClick(&janela, Qt::Key_Escape);
    });
    QTimer::singleShot(1500, &tecla, qOverload<>(&QTimer::start));
    QElapsedTimer relogio;
    relogio.start();
    TransacaoTef tr;
    QString rede, nsu, aut, tipo;
    EXPECT_EQ(t.TefRequisitaVenda(QStringLiteral("77"), QStringLiteral("300"), 1, QDateTime::currentDateTime(), rede,
                                  nsu, aut, tipo, &tr),
              0);
    // Far below the manager's own limits (ten minutes).
    EXPECT_LT(relogio.elapsed(), 300000);
    EXPECT_EQ(a.UltimaMensagem(), caso.mensagem);
    EXPECT_EQ(tr.estado, caso.estado);
    if (caso.estado == EstadoTef::Desfeita) {
        ASSERT_EQ(s.transacoes().size(), 1);
        EXPECT_EQ(s.transacoes().at(0).estado, SimuladorTef::Estado::Desfeita);
    } else {
        EXPECT_TRUE(s.transacoes().isEmpty());
    }
    EXPECT_TRUE(Arquivos(p.req()).isEmpty());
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
    // Before then only if the Esc were lost.
    c.limiteRespostaMs = 60000;
    c.pausaMs = 5000;
    c.tentativasVenda = 600;
    PastasTef p;
    AmbienteTefTela a;
    TTefDiscado t(a, p.local(), c);
    t.sPastaRequisicaoTef = p.req() + QLatin1Char('/');
    t.sPastaRespostaTef = p.resp() + QLatin1Char('/');
    SimuladorTef s(p.opcoes(SimuladorTef::Modo::SemResposta));
    QWidget janela;
    janela.show();
    // In the first pause of the wait for the manager: the manager starts,
    // takes the request, and only then the Esc, before the pause ends.
    bool tomado = false;
    QTimer tecla;
    tecla.setInterval(10);
    QObject::connect(&tecla, &QTimer::timeout, &janela, [&] {
        if (!EsperaEmCurso() || QThread::currentThread()->loopLevel() == 0)
            return;
        tecla.stop();
        s.inicia();
        const QString status = p.resp() + QStringLiteral("/INTPOS.STS");
        QElapsedTimer limite;
        limite.start();
        while (!QFile::exists(status) && limite.elapsed() < 120000)
            QThread::msleep(10);
        tomado = QFile::exists(status);
        QTest::keyClick(&janela, Qt::Key_Escape);
    });
    tecla.start();
    TransacaoTef tr;
    QString rede, nsu, aut, tipo;
    EXPECT_EQ(t.TefRequisitaVenda(QStringLiteral("78"), QStringLiteral("300"), 1, QDateTime::currentDateTime(), rede,
                                  nsu, aut, tipo, &tr),
              0);
    ASSERT_TRUE(tomado);
    EXPECT_EQ(a.UltimaMensagem(), MSG_ESPERA_INTERROMPIDA + MSG_DESFEITA);
    EXPECT_EQ(tr.estado, EstadoTef::Desfeita);
    ASSERT_EQ(s.transacoes().size(), 1);
    EXPECT_EQ(s.transacoes().at(0).estado, SimuladorTef::Estado::Desfeita);
    EXPECT_TRUE(Arquivos(p.req()).isEmpty());
}
