// A program the station starts keeps nothing of the station: the remote
// support tool started from the main window's "Suporte" (the program's own
// start-up, in a process of its own) runs on after the station ends by
// "Sair", SIGTERM or kill -9, holding no descriptor, and the station's
// database and folder are free at once: pdv-dbtool adds a cashier.

#include "core/routines/Globais.h"
#include "core/screens/UPadraoVidOdo.h"
#include "platform/os/FileHolders.h"
#include "platform/os/TerminationSignals.h"
#include "tests/app/ProgramaReal.h"
#include "tests/support/ProgramaFixture.h"
#include "tests/support/Sinal.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <QToolButton>

#include <csignal>
#include <cstdio>

namespace {

constexpr const char *kRelatoSuporte = "PDV_TESTE_RELATO_SUPORTE";

// The descriptors of process `pid` beyond 0, 1 and 2, as "number -> target".
QStringList DescritoresAlemDoPadrao(qint64 pid)
{
    QStringList r;
    const QString pasta = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString &fd : QDir(pasta).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        if (fd.toInt() > 2)
            r << fd + QStringLiteral(" -> ") + QFile::symLinkTarget(pasta + QLatin1Char('/') + fd);
    return r;
}

// The support tool the INI names: writes its process number, then stays.
QString ComandoDoSuporte(const QString &relato)
{
    return QStringLiteral("/bin/sh -c \"echo $$ > %1.tmp && mv %1.tmp %1; exec sleep 120\"").arg(relato);
}

class EstacaoComSuporte : public ProgramaFixture {};

struct CasoFim {
    const char *nome;
    enum { Sair, Sigterm, Sigkill } fim;
};

void PrintTo(const CasoFim &c, std::ostream *os)
{
    *os << c.nome;
}

class SuporteSemPasta : public ::testing::TestWithParam<CasoFim> {
protected:
    void TearDown() override
    {
        alvo.Sinaliza(SIGKILL);
        if (estacao.state() != QProcess::NotRunning) {
            estacao.kill();
            estacao.waitForFinished(10000);
        }
        for (const QString &p : guardadas)
            if (!p.isEmpty() && p.startsWith(QDir::tempPath()))
                QDir(p).removeRecursively();
    }

    QProcess estacao;
    qint64 ferramenta = 0;
    // The tool, held while its number is its own: it is no child of the
    // test, so its number alone may be another process's by the end.
    pdv::test::ProcessoAlvo alvo;
    QStringList guardadas;
};

} // namespace

// The station of the test below, in a process of its own: the program's
// start-up, the cashier's login, the main window's "Suporte". It ends by the
// main window's "Sair" when the test lays its file, or by a signal (SIGTERM
// ends it as the program's handler does, through its loop). Its folders are
// kept for the test. Runs only when that test starts it.
TEST_F(EstacaoComSuporte, Auxiliar)
{
    const QString relato = qEnvironmentVariable(kRelatoSuporte);
    if (relato.isEmpty())
        GTEST_SKIP() << "processo filho: executado por SuporteSemPasta";
    home.setAutoRemove(false);
    const QString banco = base->path();
    const QString pastaBanco = base->folder();
    // The database's folder outlives this process; the test removes it.
    (void)base.release();
    GravaIni(QStringLiteral("VidOdo.ini"), QStringLiteral("Suporte"), QStringLiteral("SuporteRemoto"),
             ComandoDoSuporte(relato));
    TFrmPadraoVidODo *janela = IniciaCaixa();
    ASSERT_NE(janela, nullptr) << Mensagens();
    ASSERT_TRUE(janela->btnSuporte->isVisible());
    janela->btnSuporte->click();
    ASSERT_TRUE(prompt.registros().isEmpty()) << Mensagens();

    ASSERT_TRUE(pdv::os::installTerminationHandler([](int) { QCoreApplication::exit(0); }));
    QTimer sair;
    QObject::connect(&sair, &QTimer::timeout, [&] {
        if (QFileInfo::exists(relato + QStringLiteral(".sair"))) {
            sair.stop();
            janela->Sair1->trigger();
        }
    });
    sair.start(20);
    std::printf("pronto\t%s\t%s\t%s\n", qPrintable(home.path()), qPrintable(banco), qPrintable(pastaBanco));
    std::fflush(stdout);
    QEventLoop laco;
    QTimer::singleShot(120000, &laco, &QEventLoop::quit);
    laco.exec();
    pdv::os::uninstallTerminationHandler();
}

TEST_P(SuporteSemPasta, FerramentaNaoPrendeNada)
{
    const CasoFim &c = GetParam();
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString relato = tmp.filePath(QStringLiteral("suporte"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kRelatoSuporte), relato);
    estacao.setProcessEnvironment(env);
    estacao.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_filter=EstacaoComSuporte.Auxiliar")});
    QByteArray saida;
    ASSERT_TRUE(EsperaSaida(estacao, saida, "pronto\t", 120000)) << saida.toStdString();
    ASSERT_TRUE(EsperaSaida(estacao, saida, "\n", 10000));
    const QStringList campos = QString::fromUtf8(saida.mid(saida.indexOf("pronto\t"))).trimmed().split(QLatin1Char('\t'));
    ASSERT_EQ(campos.size(), 4) << saida.toStdString();
    const QString home = campos[1], banco = campos[2];
    guardadas = {home, campos[3]};
    ASSERT_TRUE(EsperaAte([&] { return QFileInfo::exists(relato); }, 20000)) << saida.toStdString();
    QFile r(relato);
    ASSERT_TRUE(r.open(QIODevice::ReadOnly));
    ferramenta = r.readAll().trimmed().toLongLong();
    ASSERT_GT(ferramenta, 0);
    ASSERT_TRUE(alvo.Segura(ferramenta));
    // The station holds its database meanwhile.
    EXPECT_FALSE(pdv::os::fileLockHolders(banco).isEmpty());

    switch (c.fim) {
    case CasoFim::Sair:
        QFile(relato + QStringLiteral(".sair")).open(QIODevice::WriteOnly);
        break;
    case CasoFim::Sigterm:
        ASSERT_TRUE(pdv::test::Sinaliza(estacao, SIGTERM));
        break;
    case CasoFim::Sigkill:
        ASSERT_TRUE(pdv::test::Sinaliza(estacao, SIGKILL));
        break;
    }
    ASSERT_TRUE(estacao.waitForFinished(60000));
    saida += estacao.readAll();
    if (c.fim != CasoFim::Sigkill) {
        EXPECT_EQ(estacao.exitStatus(), QProcess::NormalExit) << saida.toStdString();
        EXPECT_EQ(estacao.exitCode(), 0) << saida.toStdString();
    }

    // The tool runs on, with nothing of the station's.
    ASSERT_TRUE(alvo.Sinaliza(0));
    EXPECT_EQ(DescritoresAlemDoPadrao(ferramenta).join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(pdv::os::describeHolders(pdv::os::fileLockHolders(banco)).toStdString(), "");
    EXPECT_EQ(pdv::os::describeHolders(pdv::os::fileLockHolders(home + QStringLiteral("/pdv.lock"))).toStdString(),
              "");
    // The README's cashier tool gets the database at once.
    QProcess dbtool;
    dbtool.start(QStringLiteral(PDV_DBTOOL), {QStringLiteral("cashier"), banco, QStringLiteral("MARIA")});
    dbtool.write("4321\n");
    dbtool.closeWriteChannel();
    ASSERT_TRUE(dbtool.waitForFinished(60000));
    EXPECT_EQ(dbtool.exitCode(), 0) << dbtool.readAllStandardError().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Fins, SuporteSemPasta,
                         ::testing::Values(CasoFim{"sair", CasoFim::Sair}, CasoFim{"sigterm", CasoFim::Sigterm},
                                           CasoFim{"sigkill", CasoFim::Sigkill}),
                         [](const auto &i) { return std::string(i.param.nome); });
