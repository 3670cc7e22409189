// Windows found by their exact title across processes: the running copy is
// found, receives the close request or is brought back, and a title nobody
// holds is not found. A close request stands only while its sender waits:
// taken back, or its sender gone, before the window reads it (a window busy
// meanwhile), the window keeps running; acted on, the sender learns it.

#include "tests/support/Sinal.h"
#include "platform/os/WindowTitleRegistry.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLocalServer>
#include <QProcess>
#include <QThread>
#include <QSignalSpy>
#include <QUuid>

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <cstring>

#include <csignal>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using pdv::os::CloseRequest;
using pdv::os::WindowTitleRegistry;

namespace {

// A title no other test or program holds.
QString tituloUnico(const QString &base)
{
    return base + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(" ");
}

// Runs the event loop until `done` holds; the request travels through it.
template <typename F>
bool esperaAte(F done)
{
    QSignalSpy never(qApp, &QObject::destroyed);
    for (int i = 0; i < 200 && !done(); ++i)
        never.wait(10);
    return done();
}

const char *kTituloAuxiliar = "PDV_TESTE_TITULO_AUXILIAR";

}

TEST(InstanciaJanela, TituloExatoEncontradoFechadoEMostrado)
{
    const QString titulo = tituloUnico(QStringLiteral("PDV-NFCE TavondSoft "));
    EXPECT_FALSE(WindowTitleRegistry::findWindow(titulo));
    EXPECT_FALSE(CloseRequest().send(titulo));

    WindowTitleRegistry primeiro;
    int fechou = 0, mostrou = 0;
    primeiro.onClose = [&] { ++fechou; };
    primeiro.onShow = [&] { ++mostrou; };
    ASSERT_TRUE(primeiro.registerTitle(titulo));

    EXPECT_TRUE(WindowTitleRegistry::findWindow(titulo));
    // Without the trailing blank it is another title.
    EXPECT_FALSE(WindowTitleRegistry::findWindow(titulo.chopped(1)));

    // A second holder of the same title is refused while the first lives.
    WindowTitleRegistry segundo;
    EXPECT_FALSE(segundo.registerTitle(titulo));

    CloseRequest pedido;
    EXPECT_TRUE(pedido.send(titulo));
    EXPECT_TRUE(esperaAte([&] { return fechou == 1; }));
    // The sender learns it; too late to take it back.
    EXPECT_TRUE(esperaAte([&] { return pedido.accepted(); }));
    EXPECT_FALSE(pedido.withdraw());
    EXPECT_TRUE(WindowTitleRegistry::postShowNormal(titulo));
    EXPECT_TRUE(esperaAte([&] { return mostrou == 1; }));
    EXPECT_EQ(fechou, 1);

    primeiro.unregister();
    EXPECT_FALSE(WindowTitleRegistry::findWindow(titulo));
}

TEST(InstanciaJanela, SocketDeProgramaMortoEAssumido)
{
    const QString titulo = tituloUnico(QStringLiteral("PDV "));
    // A socket file nobody answers on, as a crashed program leaves it: bound,
    // then closed without removing the file.
    const QByteArray caminho =
        (QDir::tempPath() + QLatin1Char('/') + WindowTitleRegistry::socketName(titulo)).toLocal8Bit();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un endereco{};
    endereco.sun_family = AF_UNIX;
    ASSERT_LT(size_t(caminho.size()), sizeof(endereco.sun_path));
    std::memcpy(endereco.sun_path, caminho.constData(), size_t(caminho.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&endereco), sizeof(endereco)), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(QString::fromLocal8Bit(caminho)));
    EXPECT_FALSE(WindowTitleRegistry::findWindow(titulo));

    WindowTitleRegistry registro;
    EXPECT_TRUE(registro.registerTitle(titulo));
    EXPECT_TRUE(WindowTitleRegistry::findWindow(titulo));
}

// The second program: started by the next test, holds a title until it is
// asked to close, and says when it acts on the request.
TEST(InstanciaJanela, ProgramaAuxiliar)
{
    const QString titulo = qEnvironmentVariable(kTituloAuxiliar);
    if (titulo.isEmpty())
        GTEST_SKIP() << "processo filho: only runs as the other program of PedidoDeFechamento";
    WindowTitleRegistry registro;
    bool fechar = false;
    registro.onClose = [&] {
        std::printf("fechando\n");
        std::fflush(stdout);
        fechar = true;
    };
    ASSERT_TRUE(registro.registerTitle(titulo));
    std::printf("pronto\n");
    std::fflush(stdout);
    QSignalSpy never(qApp, &QObject::destroyed);
    for (int i = 0; i < 6000 && !fechar; ++i)
        never.wait(10);
    EXPECT_TRUE(fechar);
}

namespace {

enum class Desistencia { Nenhuma, Retira, RemetenteSome, RetiraNaHora };

struct CasoPedido {
    const char *nome;
    // The window is busy (stopped) from before the request until after its
    // sender gave up.
    bool ocupada;
    Desistencia desistencia;
};

class PedidoDeFechamento : public ::testing::TestWithParam<CasoPedido> {
protected:
    void TearDown() override
    {
        if (primeira.state() != QProcess::NotRunning) {
            pdv::test::Sinaliza(primeira, SIGCONT);
            primeira.kill();
            primeira.waitForFinished(10000);
        }
    }

    QProcess primeira;
};

} // namespace

TEST_P(PedidoDeFechamento, AtendidoOuAJanelaContinua)
{
    const CasoPedido caso = GetParam();
    const QString titulo = tituloUnico(QStringLiteral("PDV-NFCE ZelkorSoft "));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kTituloAuxiliar), titulo);
    primeira.setProcessEnvironment(env);
    primeira.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--gtest_filter=InstanciaJanela.ProgramaAuxiliar")});
    ASSERT_TRUE(primeira.waitForStarted());
    QByteArray saida;
    while (!saida.contains("pronto") && primeira.waitForReadyRead(30000))
        saida += primeira.readAllStandardOutput();
    ASSERT_TRUE(saida.contains("pronto")) << saida.constData();
    EXPECT_TRUE(WindowTitleRegistry::findWindow(titulo));
    const pid_t pid = pid_t(primeira.processId());

    bool parada = caso.ocupada && ::kill(pid, SIGSTOP) == 0;
    ASSERT_EQ(parada, caso.ocupada);
    const auto acorda = [&] {
        if (parada)
            ::kill(pid, SIGCONT);
        parada = false;
    };
    bool fechou = true;
    {
        CloseRequest pedido;
        ASSERT_TRUE(pedido.send(titulo));
        switch (caso.desistencia) {
        case Desistencia::Nenhuma:
            // A window busy a while acts on the request once it can.
            QThread::msleep(500);
            acorda();
            EXPECT_TRUE(esperaAte([&] { return pedido.accepted(); }));
            break;
        case Desistencia::Retira:
            // No answer from a busy window: taken back all the same.
            EXPECT_TRUE(pedido.withdraw());
            fechou = false;
            break;
        case Desistencia::RemetenteSome:
            fechou = false;
            break;
        case Desistencia::RetiraNaHora:
            // A window that may read the request before or after it is taken
            // back: either way, the answer is the window's fate.
            fechou = !pedido.withdraw();
            break;
        }
    }
    acorda();
    // Its end may already have been seen while the answer was waited for.
    const auto terminou = [&] { return primeira.state() == QProcess::NotRunning || primeira.waitForFinished(30000); };
    if (fechou) {
        ASSERT_TRUE(terminou());
        EXPECT_EQ(primeira.exitCode(), 0) << primeira.readAll().constData();
        EXPECT_FALSE(WindowTitleRegistry::findWindow(titulo));
        return;
    }
    // Awake again, it reads the request and its end, and goes on.
    EXPECT_TRUE(primeira.state() == QProcess::Running && !primeira.waitForFinished(2000));
    saida += primeira.readAllStandardOutput();
    EXPECT_FALSE(saida.contains("fechando")) << saida.constData();
    EXPECT_TRUE(WindowTitleRegistry::findWindow(titulo));
    // A request that stands is still acted on.
    CloseRequest outro;
    ASSERT_TRUE(outro.send(titulo));
    EXPECT_TRUE(esperaAte([&] { return outro.accepted(); }));
    ASSERT_TRUE(terminou());
    EXPECT_EQ(primeira.exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, PedidoDeFechamento,
    ::testing::Values(CasoPedido{"Atendido", false, Desistencia::Nenhuma},
                      CasoPedido{"AtendidoDepoisDeOcupada", true, Desistencia::Nenhuma},
                      CasoPedido{"RetiradoComAJanelaOcupada", true, Desistencia::Retira},
                      CasoPedido{"RemetenteSumiuComAJanelaOcupada", true, Desistencia::RemetenteSome},
                      CasoPedido{"RetiradoNaHora", false, Desistencia::RetiraNaHora}),
    [](const auto &i) { return std::string(i.param.nome); });

// In one process (the window's loop runs only when the sender's does): a
// request read together with its taking back, or after its sender went,
// is dropped; the window answers that it stays.
TEST(InstanciaJanela, PedidoRetiradoAntesDeLidoNaoFecha)
{
    const QString titulo = tituloUnico(QStringLiteral("PDV "));
    WindowTitleRegistry janela;
    int fechou = 0;
    janela.onClose = [&] { ++fechou; };
    ASSERT_TRUE(janela.registerTitle(titulo));
    {
        CloseRequest pedido;
        ASSERT_TRUE(pedido.send(titulo));
        EXPECT_TRUE(pedido.withdraw());
    }
    {
        CloseRequest pedido;
        ASSERT_TRUE(pedido.send(titulo));
    }
    QSignalSpy never(qApp, &QObject::destroyed);
    never.wait(300);
    EXPECT_EQ(fechou, 0);
    CloseRequest pedido;
    ASSERT_TRUE(pedido.send(titulo));
    EXPECT_TRUE(esperaAte([&] { return fechou == 1; }));
    EXPECT_TRUE(pedido.accepted());
}
