// The program ends cleanly on SIGTERM, SIGINT and SIGHUP: a real run of the
// program (its own process, the demo shop), signalled while its login is on
// screen, exits at once with status 0 and notes the end in the operation
// log; the database is left usable, and the engine kept its locks beside
// the database.

#include "tests/app/ProgramaReal.h"
#include "tests/support/ProgramaFixture.h"
#include "tests/support/Sinal.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <csignal>

namespace {

struct CasoSinal {
    int sinal;
    const char *nome;
};

class EncerramentoPorSinal : public ProgramaFixture, public ::testing::WithParamInterface<CasoSinal> {};

} // namespace

TEST_P(EncerramentoPorSinal, EncerraNoLoginERegistra)
{
    QProcess pdv;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PDV_HOME"), home.path());
    // The running-window check looks in the temporary folder: this run must
    // not meet another test's program.
    env.insert(QStringLiteral("TMPDIR"), home.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    pdv.setProcessEnvironment(env);
    pdv.setProcessChannelMode(QProcess::MergedChannels);
    pdv.start(QStringLiteral(PDV_PROGRAMA), {});
    ASSERT_TRUE(pdv.waitForStarted(10000));

    // Both databases connected: the login comes next, in its own loop.
    QElapsedTimer relogio;
    relogio.start();
    while (!TextoDosArquivos(home.path()).contains(QLatin1String("IBDatabaseServerAfterConnect"))
           && pdv.state() == QProcess::Running && relogio.elapsed() < 60000)
        QThread::msleep(20);
    ASSERT_EQ(pdv.state(), QProcess::Running) << pdv.readAll().toStdString();
    ASSERT_TRUE(TextoDosArquivos(home.path()).contains(QLatin1String("IBDatabaseServerAfterConnect")));

    ASSERT_TRUE(pdv::test::Sinaliza(pdv, GetParam().sinal));
    ASSERT_TRUE(pdv.waitForFinished(30000)) << "still running after " << GetParam().nome;
    EXPECT_EQ(pdv.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(pdv.exitCode(), 0) << pdv.readAll().toStdString();
    EXPECT_TRUE(TextoDosArquivos(home.path())
                    .contains(QStringLiteral("Encerrado pelo sistema (%1)").arg(QLatin1String(GetParam().nome))));

    // Nothing left locked or half written: the database answers.
    EXPECT_GT(Valor(QStringLiteral("select count(*) from USUARIO")).toInt(), 0);
    EXPECT_TRUE(QFileInfo::exists(base->folder() + QStringLiteral("/firebird-lock/fb_init")));
}

INSTANTIATE_TEST_SUITE_P(Sinais, EncerramentoPorSinal,
                         ::testing::Values(CasoSinal{SIGTERM, "SIGTERM"}, CasoSinal{SIGINT, "SIGINT"},
                                           CasoSinal{SIGHUP, "SIGHUP"}),
                         [](const auto &i) { return std::string(i.param.nome); });
