// A case that ends its process (exit() from the code under test) fails the
// group of cases ctest runs in that process, naming the case, where the
// cases after it would never have run and the group counted as passed; a
// process running one case keeps the status it gave.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>

#include <cstdlib>

namespace {

struct Saida {
    int status;
    QString erros;
};

Saida RodaOsCasos(const QString &filtro)
{
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_filter=") + filtro, QStringLiteral("--gtest_also_run_disabled_tests")});
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

// Run only by the test below, as a program of its own.
TEST(DISABLED_SaidaNoGrupo, Sai)
{
    std::exit(std::atoi(qgetenv("PDV_TESTE_SAIDA").constData()));
}

TEST(DISABLED_SaidaNoGrupo, Depois)
{
    SUCCEED();
}

TEST(SaidaNoGrupo, ExitNoMeioDoGrupoFalhaEDizOCaso)
{
    for (const char *status : {"0", "7"}) {
        SCOPED_TRACE(status);
        qputenv("PDV_TESTE_SAIDA", status);
        const Saida grupo = RodaOsCasos(QStringLiteral("DISABLED_SaidaNoGrupo.*"));
        EXPECT_EQ(grupo.status, 1);
        EXPECT_TRUE(grupo.erros.contains(QStringLiteral("terminou (exit) durante DISABLED_SaidaNoGrupo.Sai, com 0 dos 2 casos")))
            << grupo.erros.toStdString();
        // One case alone: its own status, nothing said.
        const Saida so = RodaOsCasos(QStringLiteral("DISABLED_SaidaNoGrupo.Sai"));
        EXPECT_EQ(so.status, std::atoi(status));
        EXPECT_FALSE(so.erros.contains(QStringLiteral("terminou (exit)"))) << so.erros.toStdString();
    }
    qunsetenv("PDV_TESTE_SAIDA");
}
