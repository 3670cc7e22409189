// The program started as main() starts it, the cashier logged in, a call to
// an outside service running off the screen's thread (as a send to the tax
// authority runs it) when another copy of the same session asks the main
// window to close: the window closes through its own close path, the
// call's steps on the screen (the data module's status of the send) still
// run there, and the run's loop ends instead of the screen's thread waiting
// for ever on the call. A call that holds on past the close's wait gets the
// end that does not wait. Closed during a call of the start's checks, the
// run ends there instead of showing a window that was closed.

#include "core/data/UDM.h"
#include "core/screens/USelEmp.h"
#include "platform/os/WindowTitleRegistry.h"
#include "platform/ui/ChamadaServico.h"
#include "platform/ui/ExceptionGuard.h"
#include "tests/app/ProgramaReal.h"
#include "tests/support/ProgramaFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

#include <unistd.h>

namespace {

using namespace std::chrono_literals;

struct CasoFecho {
    const char *nome;
    // The call ends only once the close's wait is over.
    bool alemDaEspera;
};

class FechoDuranteChamada : public ProgramaFixture, public ::testing::WithParamInterface<CasoFecho> {
protected:
    void TearDown() override
    {
        DefineFimDuranteChamada({});
        ProgramaFixture::TearDown();
    }
};

bool EsperaSinal(const std::atomic<bool> &sinal)
{
    for (int i = 0; i < 2000 && !sinal; ++i)
        std::this_thread::sleep_for(10ms);
    return sinal;
}

} // namespace

TEST_P(FechoDuranteChamada, PedidoDaOutraCopiaNaoTravaATela)
{
    const CasoFecho caso = GetParam();
    TFrmPadraoVidODo *janela = IniciaCaixa();
    ASSERT_NE(janela, nullptr) << Mensagens();
    ASSERT_TRUE(janela->isVisible());

    // The end that does not wait, in place of the program's (which ends the
    // process): it lets the call go.
    constexpr int kEsperaMs = 1000;
    std::atomic<bool> aceito{false}, solta{false};
    int semEsperar = 0;
    qint64 semEsperarEm = -1;
    QElapsedTimer desdeOPedido;
    DefineFimDuranteChamada({kEsperaMs, [&] {
                                 ++semEsperar;
                                 semEsperarEm = desdeOPedido.elapsed();
                                 solta = true;
                             }});
    QStringList status;
    bool statusNaTela = true;
    DM->OnStatusNFCe = [&](const QString &texto) {
        status << texto;
        statusNaTela = statusNaTela && QThread::currentThread() == qApp->thread();
    };

    // A screen's thread that never comes back ends the test program (SIGALRM)
    // instead of hanging until the suite's time-out.
    ::alarm(120);
    pdv::os::CloseRequest pedido;
    bool voltou = false;
    QTimer::singleShot(0, qApp, [&] {
        // The other copy's Yes arrives while the call runs.
        QTimer::singleShot(100, qApp, [&] {
            desdeOPedido.start();
            ASSERT_TRUE(pedido.send(PdvApplication::title()));
        });
        QTimer vigiaAceite;
        QObject::connect(&vigiaAceite, &QTimer::timeout, [&] { aceito = aceito || pedido.accepted(); });
        vigiaAceite.start(10);
        ExecutaSemTravar([&] {
            DM->NFCeStatusChange(StatusNFe::stNFeRecepcao);
            ASSERT_TRUE(EsperaSinal(aceito));
            if (caso.alemDaEspera)
                ASSERT_TRUE(EsperaSinal(solta));
            DM->NFCeStatusChange(StatusNFe::stIdle);
        });
        voltou = true;
    });
    QApplication::exec();
    ::alarm(0);

    EXPECT_TRUE(voltou);
    EXPECT_TRUE(aceito);
    // Closed by its close path: hidden, its close noted in the day's log.
    EXPECT_TRUE(janela->Fechada());
    EXPECT_FALSE(janela->isVisible());
    EXPECT_TRUE(TextoDosArquivos(home.path()).contains(QStringLiteral("Sair")));
    EXPECT_EQ(status, (QStringList{QStringLiteral("Enviando dados da NFCe..."), QString()}));
    EXPECT_TRUE(statusNaTela);
    if (caso.alemDaEspera) {
        EXPECT_EQ(semEsperar, 1);
        EXPECT_GE(semEsperarEm, kEsperaMs - 50);
        EXPECT_LT(semEsperarEm, kEsperaMs + 3000);
    } else {
        EXPECT_EQ(semEsperar, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Casos, FechoDuranteChamada,
                         ::testing::Values(CasoFecho{"ChamadaTerminaNaEspera", false},
                                           CasoFecho{"ChamadaAlemDaEspera", true}),
                         [](const auto &i) { return std::string(i.param.nome); });

namespace {

// The start's checks at the company choice, with one call more whose
// answer comes only once the other copy's close request was acted on.
class FechoNaPartida : public ProgramaFixture {
protected:
    void ProgramaInstalado() override
    {
        m_anterior = ConfiguraNFCeEmpresa;
        ConfiguraNFCeEmpresa = [this] {
            if (m_anterior)
                m_anterior();
            QTimer::singleShot(50, qApp, [this] { ASSERT_TRUE(pedido.send(PdvApplication::title())); });
            QTimer vigiaAceite;
            QObject::connect(&vigiaAceite, &QTimer::timeout, [this] { aceito = aceito || pedido.accepted(); });
            vigiaAceite.start(10);
            ExecutaSemTravar([this] {
                for (int i = 0; i < 2000 && !aceito; ++i)
                    std::this_thread::sleep_for(10ms);
                NaLinhaDaTela([this] { passoNaTela = QThread::currentThread() == qApp->thread(); });
            });
        };
    }
    void TearDown() override
    {
        ProgramaFixture::TearDown();
        // The loops were told to end outside the application's loop: one
        // run of it leaves the next test's loops as they were.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QApplication::exec();
    }

    std::function<void()> m_anterior;
    pdv::os::CloseRequest pedido;
    std::atomic<bool> aceito{false};
    bool passoNaTela = false;
};

} // namespace

TEST_F(FechoNaPartida, RunTerminaSemMostrarAJanela)
{
    ::alarm(120);
    TFrmPadraoVidODo *janela = IniciaCaixa();
    ::alarm(0);
    EXPECT_EQ(janela, nullptr);
    EXPECT_TRUE(FrmPadraoVidODo.isNull());
    EXPECT_TRUE(aceito);
    EXPECT_TRUE(passoNaTela);
}
