// Windows found by their exact title across processes: the running copy is
// found, receives the close request or is brought back, and a title nobody
// holds is not found.

#include "platform/os/WindowTitleRegistry.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLocalServer>
#include <QProcess>
#include <QSignalSpy>
#include <QUuid>

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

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
    EXPECT_FALSE(WindowTitleRegistry::postClose(titulo));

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

    EXPECT_TRUE(WindowTitleRegistry::postClose(titulo));
    EXPECT_TRUE(esperaAte([&] { return fechou == 1; }));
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
// asked to close.
TEST(InstanciaJanela, ProgramaAuxiliar)
{
    const QString titulo = qEnvironmentVariable(kTituloAuxiliar);
    if (titulo.isEmpty())
        GTEST_SKIP() << "processo filho: only runs as the other program of SegundaInstanciaEncontraAPrimeira";
    WindowTitleRegistry registro;
    bool fechar = false;
    registro.onClose = [&] { fechar = true; };
    ASSERT_TRUE(registro.registerTitle(titulo));
    std::printf("pronto\n");
    std::fflush(stdout);
    ASSERT_TRUE(esperaAte([&] { return fechar; }));
}

TEST(InstanciaJanela, SegundaInstanciaEncontraAPrimeira)
{
    const QString titulo = tituloUnico(QStringLiteral("PDV-NFCE ZelkorSoft "));
    QProcess primeira;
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
    EXPECT_TRUE(WindowTitleRegistry::postClose(titulo));
    ASSERT_TRUE(primeira.waitForFinished(30000));
    EXPECT_EQ(primeira.exitCode(), 0) << primeira.readAll().constData();
    EXPECT_FALSE(WindowTitleRegistry::findWindow(titulo));
}
