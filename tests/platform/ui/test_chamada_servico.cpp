// A call off the screen's thread when the program is asked to end during it
// (the screen thread's loops told to end, as a close of the main window does):
// the screen's thread never waits on a worker that waits for it; the call's
// steps still run on the screen's thread; the call is waited for a bounded
// time, said on screen, shared by every call after the end; then the end
// that does not wait. Each case runs inside the application's own loop, as
// the program's calls do.

#include "platform/net/HttpClient.h"
#include "platform/net/NetError.h"
#include "platform/ui/ChamadaServico.h"
#include "tests/support/NoLaco.h"
#include "tests/support/TeclaDoSistema.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QShortcut>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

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

// The process's first window loads its fonts and styles, which on a busy
// machine takes longer than the waits measured here; the program's own
// windows are long up when an end comes.
void AqueceJanelas()
{
    QWidget janela;
    auto *texto = new QLabel(QStringLiteral("Aguardando: 0 s"), &janela);
    texto->adjustSize();
    janela.show();
    QApplication::processEvents();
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
    AqueceJanelas();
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
    AqueceJanelas();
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

// ---- The cashier ends the wait ----------------------------------------------

namespace {

// Takes connections (the kernel does, it never accepts them) and never
// answers: a provider or an authority that went silent.
class ServidorCalado {
public:
    ServidorCalado()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr *>(&a), n) != 0 || ::listen(m_fd, 16) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &n) != 0)
            throw std::runtime_error("servidor calado");
        m_porta = ntohs(a.sin_port);
    }
    ~ServidorCalado() { ::close(m_fd); }
    // A connection came (the kernel took it; nobody accepts it).
    bool Conectado() const
    {
        pollfd p{m_fd, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
    }
    // https: the secure connection's handshake is what never ends.
    QString url(const char *esquema = "http") const
    {
        return QStringLiteral("%1://127.0.0.1:%2/cob").arg(QLatin1String(esquema)).arg(m_porta);
    }

private:
    int m_fd = -1;
    int m_porta = 0;
};

// A request to it with a time-out far beyond any test: only a stop ends it.
// What ended it is kept.
struct PedidoCalado {
    QString url;
    std::atomic<int> tipo{-1}; // NetError::Kind, or -2 when it was answered
    void operator()()
    {
        pdv::net::HttpSettings conf;
        conf.totalTimeoutMs = 600000;
        pdv::net::HttpClient cliente(conf);
        try {
            cliente.get(url);
            tipo = -2;
        } catch (const pdv::net::NetError &e) {
            tipo = int(e.kind());
            throw;
        }
    }
};

// A window the cashier types into, active.
struct JanelaDaEspera {
    QWidget w;
    QLineEdit *campo = new QLineEdit(&w);
    JanelaDaEspera()
    {
        (new QVBoxLayout(&w))->addWidget(campo);
        w.show();
        w.activateWindow();
        campo->setFocus();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
    }
};

} // namespace

using pdv::test::NoLacoAte;

// Esc while a call waits for a silent server (for its answer, or in the
// secure connection's handshake): the call's transfer is stopped (not
// timed out), the wait ends, and the caller learns it as
// EsperaInterrompida. (Close messages of the window system are heard from
// the X server: tests/platform/x11 tries them on a real one.)
TEST(Desistencia, EscTerminaAEspera)
{
    for (const char *esquema : {"http", "https"}) {
        SCOPED_TRACE(esquema);
        const Vigia vigia(120s);
        ServidorCalado calado;
        JanelaDaEspera janela;
        PedidoCalado pedido;
        pedido.url = calado.url(esquema);
        // Esc once the request is on its way (its connection made): on a
        // busy machine a fixed 300 ms came before the transfer began, and
        // the wait said, rightly, that the request was never sent.
        QElapsedTimer desdeOEsc;
        QTimer olha;
        QObject::connect(&olha, &QTimer::timeout, &janela.w, [&] {
            if (!calado.Conectado())
                return;
            olha.stop();
            desdeOEsc.start();
            QTest::keyClick(janela.campo, Qt::Key_Escape);
        });
        olha.start(20);
        bool interrompida = false;
        QString texto;
        int tipoDaCausa = -1;
        try {
            ExecutaSemTravar(std::ref(pedido));
        } catch (const EsperaInterrompida &e) {
            interrompida = true;
            texto = QString::fromUtf8(e.what());
            try {
                std::rethrow_exception(e.Causa());
            } catch (const pdv::net::NetError &n) {
                tipoDaCausa = int(n.kind());
            } catch (...) {
            }
        }
        EXPECT_TRUE(interrompida);
        EXPECT_EQ(pedido.tipo.load(), int(pdv::net::NetError::Kind::Cancelled));
        // The call's own words reach the caller (what became of the request), and its kind.
        EXPECT_TRUE(texto.contains(QStringLiteral("Transferência cancelada"))) << texto.toStdString();
        EXPECT_EQ(tipoDaCausa, int(pdv::net::NetError::Kind::Cancelled));
        // Far below the call's own limit (ten minutes).
        EXPECT_LT(desdeOEsc.elapsed(), 60000);
        EXPECT_TRUE(janela.w.isVisible());
        EXPECT_FALSE(EsperaEmCurso());
    }
}

// A close the program asks for itself during a wait (another copy's close
// request closing the main window) closes the window: it is not the
// cashier's close box, and the call runs to its end.
TEST(Desistencia, FechoPedidoPeloProgramaNaoTerminaAEspera)
{
    const Vigia vigia(120s);
    JanelaDaEspera janela;
    std::atomic<bool> solta{false};
    QTimer::singleShot(200, &janela.w, [&] {
        janela.w.close();
        solta = true;
    });
    EXPECT_TRUE(ExecutaSemTravar([&] { ASSERT_TRUE(EsperaSinal(solta)); }));
    EXPECT_FALSE(janela.w.isVisible());
}

// Keys typed during a wait are the cashier's: held while the call runs
// (neither the field nor a shortcut sees them then, nor right after the
// call returns, in the middle of its caller), then delivered in order, the
// shortcut acting as typed. A call that ends by itself returns true.
TEST(Desistencia, TeclasDuranteAEsperaChegamDepois)
{
    const Vigia vigia(120s);
    JanelaDaEspera janela;
    int atalhos = 0;
    QString campoNoAtalho;
    auto *atalho = new QShortcut(QKeySequence(Qt::Key_F5), &janela.w);
    QObject::connect(atalho, &QShortcut::activated, &janela.w, [&] {
        ++atalhos;
        campoNoAtalho = janela.campo->text();
    });
    std::atomic<bool> solta{false};
    QString duranteAChamada;
    int atalhosDurante = -1;
    QTimer::singleShot(200, &janela.w, [&] {
        QTest::keyClicks(janela.campo, QStringLiteral("12"));
        QTest::keyClick(janela.campo, Qt::Key_F5);
        QTest::keyClicks(janela.campo, QStringLiteral("3"));
        duranteAChamada = janela.campo->text();
        atalhosDurante = atalhos;
        solta = true;
    });
    const bool inteira = ExecutaSemTravar([&] { ASSERT_TRUE(EsperaSinal(solta)); });
    EXPECT_TRUE(inteira);
    EXPECT_EQ(duranteAChamada, QString());
    EXPECT_EQ(atalhosDurante, 0);
    EXPECT_EQ(janela.campo->text(), QString());
    EXPECT_TRUE(NoLacoAte([&] { return janela.campo->text() == QLatin1String("123"); }, 10000))
        << janela.campo->text().toStdString();
    EXPECT_EQ(atalhos, 1);
    EXPECT_EQ(campoNoAtalho, QStringLiteral("12"));
}

// One Esc ends a sequence: in its scope the calls after it start stopped
// (the query after a send is not waited for), and the scope says so; a call
// after the scope waits as usual. A step the call runs on the screen's
// thread takes its keys as usual (a message it shows can be answered).
TEST(Desistencia, UmEscValeParaASequencia)
{
    const Vigia vigia(120s);
    ServidorCalado calado;
    JanelaDaEspera janela;
    PedidoCalado primeiro, segundo;
    primeiro.url = segundo.url = calado.url();
    bool pedida = false;
    QString noPasso;
    {
        const DesistenciaDaEspera desistencia;
        QTimer::singleShot(300, &janela.w, [&] { QTest::keyClick(janela.campo, Qt::Key_Escape); });
        EXPECT_THROW(ExecutaSemTravar(std::ref(primeiro)), EsperaInterrompida);
        EXPECT_THROW(ExecutaSemTravar(std::ref(segundo)), EsperaInterrompida);
        EXPECT_EQ(segundo.tipo.load(), int(pdv::net::NetError::Kind::Cancelled));
        // A call that does not look at the stop still ends, and says it was stopped.
        EXPECT_FALSE(ExecutaSemTravar([] {}));
        pedida = desistencia.Pedida();
    }
    EXPECT_TRUE(pedida);
    EXPECT_TRUE(ExecutaSemTravar([&] {
        NaLinhaDaTela([&] {
            QTest::keyClicks(janela.campo, QStringLiteral("ok"));
            noPasso = janela.campo->text();
        });
    }));
    EXPECT_EQ(noPasso, QStringLiteral("ok"));
}

// A window that runs a loop of its own during the wait (a message a timer
// shows) takes its keys and its Esc as usual: the wait neither holds them
// nor ends for them.
TEST(Desistencia, UmaJanelaAbertaDuranteAEsperaRecebeSuasTeclas)
{
    const Vigia vigia(120s);
    std::atomic<bool> solta{false};
    QString naJanela;
    int resultado = -1;
    QTimer::singleShot(200, qApp, [&] {
        QDialog d;
        auto *campo = new QLineEdit(&d);
        (new QVBoxLayout(&d))->addWidget(campo);
        QTimer::singleShot(200, &d, [&] {
            QTest::keyClicks(campo, QStringLiteral("ab"));
            naJanela = campo->text();
            QTest::keyClick(campo, Qt::Key_Escape);
        });
        resultado = d.exec();
        solta = true;
    });
    EXPECT_TRUE(ExecutaSemTravar([&] { ASSERT_TRUE(EsperaSinal(solta)); }));
    EXPECT_EQ(naJanela, QStringLiteral("ab"));
    EXPECT_EQ(resultado, int(QDialog::Rejected));
}

// Keys typed during a wait (a scanner's code, as the window system hands
// it to the window that has the keyboard) for a window that can no longer
// take them once the wait is over (it went, or a window shown after the
// wait covers it) reach no other window: the code is named whole, once, by
// whoever names codes read where no screen took them. A window still up
// gets them as typed.
TEST(Desistencia, TeclasDeUmaJanelaQueSeFoiVaoAoDestinoDelas)
{
    enum class Depois { FicaNaTela, Escondida, Destruida, ModalPorCima };
    struct Caso {
        const char *nome;
        Depois depois;
    };
    const Caso casos[] = {
        {"a janela ainda na tela", Depois::FicaNaTela},
        {"a janela escondida (o fechamento que terminou)", Depois::Escondida},
        {"a janela destruída", Depois::Destruida},
        {"uma mensagem mostrada sobre ela", Depois::ModalPorCima},
    };
    const Vigia vigia(120s);
    QString recebidas;
    int entregas = 0;
    pdv::ui::DefineQuemNomeia([&](QWidget *, const pdv::ui::Leitura &l) {
        ++entregas;
        recebidas += l.codigo + QStringLiteral("\r");
        return true;
    });
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        recebidas.clear();
        entregas = 0;
        // The screen beneath (the sale), then the window of the wait over it (the closing).
        JanelaDaEspera tela;
        auto *janela = new JanelaDaEspera;
        pdv::test::EnsinaCarimbos(&janela->w);
        std::atomic<bool> solta{false};
        QTimer::singleShot(100, &janela->w, [&] {
            QWidget *alvo = &janela->w;
            for (const Qt::Key k : {Qt::Key_7, Qt::Key_8, Qt::Key_9, Qt::Key_Return})
                for (const QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease})
                    pdv::test::TeclaDoSistema(alvo, t, k, pdv::ui::AgoraMs());
            solta = true;
        });
        EXPECT_TRUE(ExecutaSemTravar([&] { ASSERT_TRUE(EsperaSinal(solta)); }));
        QString naMensagem;
        switch (c.depois) {
        case Depois::FicaNaTela:
            break;
        case Depois::Escondida:
            janela->w.hide();
            break;
        case Depois::Destruida:
            delete janela;
            janela = nullptr;
            break;
        case Depois::ModalPorCima: {
            QDialog mensagem(&janela->w);
            auto *campo = new QLineEdit(&mensagem);
            (new QVBoxLayout(&mensagem))->addWidget(campo);
            QTimer::singleShot(0, &mensagem, [&] {
                NoLacoAte([&] { return entregas > 0; }, 10000);
                naMensagem = campo->text();
                mensagem.reject();
            });
            mensagem.exec();
            break;
        }
        }
        if (c.depois == Depois::FicaNaTela) {
            EXPECT_TRUE(NoLacoAte([&] { return janela->campo->text() == QLatin1String("789"); }, 10000))
                << janela->campo->text().toStdString();
            EXPECT_EQ(entregas, 0);
        } else {
            EXPECT_TRUE(NoLacoAte([&] { return entregas > 0; }, 10000));
            EXPECT_EQ(recebidas, QStringLiteral("789\r"));
            EXPECT_EQ(entregas, 1);
            if (janela) {
                EXPECT_EQ(janela->campo->text(), QString());
            }
        }
        EXPECT_EQ(naMensagem, QString());
        EXPECT_EQ(tela.campo->text(), QString());
        delete janela;
    }
    pdv::ui::DefineQuemNomeia({});
}
