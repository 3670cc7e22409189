// A call off the screen's thread when the program is asked to end during it
// (the screen thread's loops told to end, as a close of the main window does):
// the screen's thread never waits on a worker that waits for it; the call's
// steps still run on the screen's thread; the call is waited for a bounded
// time, said on screen, shared by every call after the end; then the end
// that does not wait. Each case runs inside the application's own loop, as
// the program's calls do.

#include "platform/ui/ChamadaServico.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A screen thread that never comes back fails the whole program at once,
// saying so, instead of hanging until the test's time-out.
class Vigia {
public:
    explicit Vigia(std::chrono::seconds limite)
        : m_thread([this, limite] {
              std::unique_lock<std::mutex> l(m_mutex);
              if (!m_cv.wait_for(l, limite, [this] { return m_fim; })) {
                  std::fprintf(stderr, "FAIL: the screen's thread did not come back (deadlock)\n");
                  std::fflush(stderr);
                  std::_Exit(1);
              }
          })
    {
    }
    ~Vigia()
    {
        {
            std::lock_guard<std::mutex> l(m_mutex);
            m_fim = true;
        }
        m_cv.notify_one();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_fim = false;
    std::thread m_thread;
};

// Waits on a worker, up to `limite`, for `sinal`.
bool EsperaSinal(const std::atomic<bool> &sinal, std::chrono::milliseconds limite = 20s)
{
    const auto fim = std::chrono::steady_clock::now() + limite;
    while (!sinal && std::chrono::steady_clock::now() < fim)
        std::this_thread::sleep_for(5ms);
    return sinal;
}

QString TextoDoAviso()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("frmFechandoPrograma") && w->isVisible())
            if (auto *l = w->findChild<QLabel *>(QStringLiteral("lblMensagem")))
                return l->text();
    return {};
}

// Runs `corpo` from the application's loop and returns once that loop has
// ended (the end asked in `corpo` ends it); the loop's state is clean after.
void NoLacoDaAplicacao(const std::function<void()> &corpo)
{
    QTimer::singleShot(0, qApp, corpo);
    QApplication::exec();
}

struct CasoFim {
    const char *nome;
    // The end is asked from a step the call runs on the screen's thread
    // (a close arriving while the step waits), not from a timer.
    bool noPasso;
    // The call holds on after the end, until the end that does not wait.
    bool alemDaEspera;
};

class FimDuranteChamadaTest : public ::testing::TestWithParam<CasoFim> {
protected:
    void TearDown() override { DefineFimDuranteChamada({}); }
};

} // namespace

TEST_P(FimDuranteChamadaTest, PassosServidosEEsperaLimitada)
{
    const CasoFim caso = GetParam();
    constexpr int kEsperaMs = 1200;
    std::atomic<bool> fimPedido{false}, solta{false};
    QElapsedTimer desdeOPedido;
    qint64 semEsperarEm = -1;
    int semEsperar = 0;
    DefineFimDuranteChamada({kEsperaMs, [&] {
                                 ++semEsperar;
                                 semEsperarEm = desdeOPedido.elapsed();
                                 solta = true;
                             }});
    const auto pedeFim = [&] {
        desdeOPedido.start();
        QCoreApplication::exit(0);
        fimPedido = true;
    };
    std::thread::id threadDoPasso;
    QString avisoNoPasso;
    bool voltou = false;
    const Vigia vigia(60s);
    NoLacoDaAplicacao([&] {
        if (!caso.noPasso)
            QTimer::singleShot(50, qApp, pedeFim);
        ExecutaSemTravar([&] {
            if (caso.noPasso)
                NaLinhaDaTela(pedeFim);
            ASSERT_TRUE(EsperaSinal(fimPedido));
            if (caso.alemDaEspera)
                ASSERT_TRUE(EsperaSinal(solta));
            // The step a worker hands to the screen while the run ends.
            NaLinhaDaTela([&] {
                threadDoPasso = std::this_thread::get_id();
                avisoNoPasso = TextoDoAviso();
            });
        });
        voltou = true;
    });
    EXPECT_TRUE(voltou);
    EXPECT_EQ(threadDoPasso, std::this_thread::get_id());
    if (caso.alemDaEspera) {
        EXPECT_EQ(semEsperar, 1);
        EXPECT_GE(semEsperarEm, kEsperaMs - 50);
        EXPECT_LT(semEsperarEm, kEsperaMs + 3000);
        // The wait's window says what it waits for.
        EXPECT_EQ(avisoNoPasso,
                  QStringLiteral("O programa está fechando.\nAguardando o fim da operação em andamento: 0 s"));
    } else {
        EXPECT_EQ(semEsperar, 0);
        EXPECT_TRUE(avisoNoPasso.startsWith(
            QStringLiteral("O programa está fechando.\nAguardando o fim da operação em andamento: ")))
            << avisoNoPasso.toStdString();
    }
    // Gone with the wait.
    EXPECT_TRUE(TextoDoAviso().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Casos, FimDuranteChamadaTest,
                         ::testing::Values(CasoFim{"PedidoDuranteAChamada", false, false},
                                           CasoFim{"PedidoNumPassoNaTela", true, false},
                                           CasoFim{"ChamadaAlemDaEspera", false, true},
                                           CasoFim{"PassoAlemDaEspera", true, true}),
                         [](const auto &i) { return std::string(i.param.nome); });

// The calls after the end share its wait: one made once the end was asked
// (its loop would return at once) still runs and is served, and the end that
// does not wait comes when the first wait is over, not a wait later; an
// error of such a call still reaches its caller.
TEST(FimDuranteChamada, ChamadasDepoisDoFimDividemAEspera)
{
    constexpr int kEsperaMs = 1500;
    QElapsedTimer desdeOPedido;
    qint64 semEsperarEm = -1;
    std::atomic<bool> solta{false};
    DefineFimDuranteChamada({kEsperaMs, [&] {
                                 semEsperarEm = desdeOPedido.elapsed();
                                 solta = true;
                             }});
    int passos = 0;
    bool erroChegou = false;
    const Vigia vigia(60s);
    NoLacoDaAplicacao([&] {
        desdeOPedido.start();
        QCoreApplication::exit(0);
        ExecutaSemTravar([&] {
            std::this_thread::sleep_for(300ms);
            NaLinhaDaTela([&] { ++passos; });
        });
        try {
            ExecutaSemTravar([&] {
                NaLinhaDaTela([&] { ++passos; });
                throw std::runtime_error("sem resposta");
            });
        } catch (const std::runtime_error &) {
            erroChegou = true;
        }
        ExecutaSemTravar([&] {
            ASSERT_TRUE(EsperaSinal(solta));
            NaLinhaDaTela([&] { ++passos; });
        });
    });
    DefineFimDuranteChamada({});
    EXPECT_EQ(passos, 3);
    EXPECT_TRUE(erroChegou);
    EXPECT_GE(semEsperarEm, kEsperaMs - 50);
    EXPECT_LT(semEsperarEm, kEsperaMs + 1500);
}

// Without an end set (a test, a tool), the call asked to end is served until
// it ends, however long: never a join on a worker that waits.
TEST(FimDuranteChamada, SemFimDefinidoAChamadaTermina)
{
    DefineFimDuranteChamada({500, {}});
    bool passo = false;
    const Vigia vigia(60s);
    NoLacoDaAplicacao([&] {
        QCoreApplication::exit(0);
        ExecutaSemTravar([&] {
            std::this_thread::sleep_for(1500ms);
            NaLinhaDaTela([&] { passo = true; });
        });
    });
    DefineFimDuranteChamada({});
    EXPECT_TRUE(passo);
}
