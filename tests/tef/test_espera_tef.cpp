// The cashier ends the program's wait for the TEF manager (Esc) through the
// screen's own exchange environment: the wait ends at once, the card that
// may be approved at the manager is undone, and the message says both.

#include "tests/tef/apoio_tef.h"

#include "tef/ServicosTef.h"

#include <QTest>
#include <QWidget>

using namespace tef;
using namespace tef_teste;

namespace {

struct CasoEsperaTef {
    const char *nome;
    SimuladorTef::Modo modo;
    QString mensagem;
    EstadoTef estado;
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
    QTimer::singleShot(1500, &janela, [&] { QTest::keyClick(&janela, Qt::Key_Escape); });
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
                                    MSG_ESPERA_INTERROMPIDA + MSG_DESFEITA, EstadoTef::Desfeita},
                      CasoEsperaTef{"NaoAtivo", SimuladorTef::Modo::NaoAtivo,
                                    MSG_ESPERA_INTERROMPIDA + MSG_NAO_ENVIADA, EstadoTef::Recusada}),
    [](const auto &i) { return std::string(i.param.nome); });
