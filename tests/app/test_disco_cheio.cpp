// The real program on a small disk of the test's own. A disk without room
// for the data folder or for the database stops the start before the engine
// touches it: the message names the folder and its free room, the end is
// status 1, never a signal, and the engine's lock folder stays empty. A disk
// with little room still opens (the engine's lock files get their blocks at
// once), and filling it behind the station's back costs no signal at its
// end. A SIGBUS all the same ends the run with its message and status 1.
// The database tool on a full disk says so too.

#include "tests/app/ProgramaReal.h"
#include "tests/support/DiscoPequeno.h"
#include "tests/support/ProgramaFixture.h"
#include "tests/support/Sinal.h"

#include "platform/base/Win1252.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QTemporaryDir>

#include <csignal>
#include <ostream>

#include <sys/stat.h>

namespace {

constexpr qint64 kMB = 1 << 20;

class DiscoCheioReal : public ProgramaFixture {
protected:
    void SetUp() override
    {
        ProgramaFixture::SetUp();
        ASSERT_TRUE(tmp.isValid());
    }
    void TearDown() override
    {
        if (pdv.state() != QProcess::NotRunning) {
            pdv.kill();
            pdv.waitForFinished(10000);
        }
        ProgramaFixture::TearDown();
    }
    // The station's files in `pasta`: its INI files naming `banco`, and the
    // database itself there when `banco` is in it.
    void MudaEstacao(const QString &pasta, const QString &banco)
    {
        for (const char *nome : {"VidOdo.ini", "Paf_Ecf.ini", "derereririv.ini"}) {
            QFile f(home.filePath(QString::fromLatin1(nome)));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            QByteArray texto = f.readAll();
            texto.replace(base->path().toLocal8Bit(), banco.toLocal8Bit());
            QFile g(pasta + QLatin1Char('/') + QString::fromLatin1(nome));
            ASSERT_TRUE(g.open(QIODevice::WriteOnly | QIODevice::Truncate));
            g.write(texto);
        }
        if (banco != base->path())
            ASSERT_TRUE(QFile::copy(base->path(), banco));
    }
    bool Inicia(const QString &pasta)
    {
        PreparaPrograma(pdv, pasta, tmp.path());
        pdv.start(QStringLiteral(PDV_PROGRAMA), {});
        return pdv.waitForStarted(30000);
    }
    bool vivo() { return pdv.state() == QProcess::Running; }
    // Ends the program by `sinal`: its exit status, -1 when a signal ended it
    // or it did not end.
    int Termina(int sinal = SIGTERM)
    {
        pdv::test::Sinaliza(pdv, sinal);
        if (!pdv.waitForFinished(30000) || pdv.exitStatus() != QProcess::NormalExit)
            return -1;
        return pdv.exitCode();
    }

    QTemporaryDir tmp;
    QProcess pdv;
};

// The engine's files in a lock folder.
QStringList ArquivosDeTravas(const QString &pasta)
{
    return QDir(pasta).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

struct CasoPartida {
    const char *nome;
    // The data folder on the full disk (else only the database is there).
    bool pastaNoDisco;
};

void PrintTo(const CasoPartida &c, std::ostream *os)
{
    *os << c.nome;
}

class PartidaSemEspaco : public DiscoCheioReal, public ::testing::WithParamInterface<CasoPartida> {};

} // namespace

TEST_P(PartidaSemEspaco, DizAPastaEOsLivresETerminaComStatus1)
{
    DiscoPequeno disco(64);
    SKIP_SEM_DISCO_PEQUENO(disco);
    const bool pastaNoDisco = GetParam().pastaNoDisco;
    const QString pasta = pastaNoDisco ? disco.filePath(QStringLiteral("dados")) : home.path();
    const QString pastaDoBanco = pastaNoDisco ? pasta : disco.filePath(QStringLiteral("banco"));
    ASSERT_TRUE(QDir().mkpath(pasta) && QDir().mkpath(pastaDoBanco));
    MudaEstacao(pasta, pastaDoBanco + QStringLiteral("/pdv.fdb"));
    ASSERT_TRUE(disco.deixaLivres(0));
    const QFileInfo banco(pastaDoBanco + QStringLiteral("/pdv.fdb"));
    const auto retrato = [&] {
        QFileInfo b(banco.filePath());
        return QStringLiteral("%1 %2").arg(b.size()).arg(b.lastModified().toMSecsSinceEpoch());
    };
    const QString bancoAntes = retrato();
    const QString pastaAntes = RetratoDaPasta(pasta);
    const QString logsAntes = RetratoDaPasta(pasta + QStringLiteral("/temp"));

    ASSERT_TRUE(Inicia(pasta));
    QByteArray saida;
    // Said on the terminal too, and on screen, where it waits for the user:
    // a SIGTERM there ends the failed start.
    EXPECT_TRUE(EsperaSaida(pdv, saida, "abra o PDV novamente.")) << saida.toStdString();
    QThread::msleep(300);
    EXPECT_EQ(Termina(), 1) << saida.toStdString();
    saida += pdv.readAll();
    EXPECT_TRUE(QString::fromUtf8(saida).contains(
        QStringLiteral("pdv: Não há espaço livre suficiente no disco para o PDV abrir: %1 Livres: 0 KB (o PDV precisa "
                       "de pelo menos 32 MB para gravar com segurança). Libere espaço nesse disco (apague ou mova "
                       "arquivos que não servem mais) e abra o PDV novamente.")
            .arg(pastaDoBanco)))
        << saida.toStdString();
    // The engine never came: nothing in its lock folders, the database as it was.
    EXPECT_EQ(ArquivosDeTravas(pasta + QStringLiteral("/firebird-lock")), QStringList());
    EXPECT_EQ(ArquivosDeTravas(pastaDoBanco + QStringLiteral("/firebird-lock")), QStringList());
    EXPECT_EQ(retrato(), bancoAntes);
    EXPECT_FALSE(saida.contains("SIGBUS")) << saida.toStdString();
    // The refused start wrote nothing: no lock file left on the full disk,
    // no error log (which would be left empty there).
    if (pastaNoDisco)
        EXPECT_EQ(RetratoDaPasta(pasta).toStdString(), pastaAntes.toStdString());
    EXPECT_EQ(RetratoDaPasta(pasta + QStringLiteral("/temp")).toStdString(), logsAntes.toStdString());
}

INSTANTIATE_TEST_SUITE_P(Casos, PartidaSemEspaco,
                         ::testing::Values(CasoPartida{"pasta_de_dados", true}, CasoPartida{"banco_em_outro_disco", false}),
                         [](const auto &i) { return std::string(i.param.nome); });

// Little room, above the minimum: the station opens, and the engine's lock
// files have every block they may touch. The disk filled behind its back,
// its end (rollback, detach, the engine's shutdown, all on those files) costs
// no signal.
TEST_F(DiscoCheioReal, PoucoEspacoAbreEDiscoCheioDepoisNaoMata)
{
    DiscoPequeno disco(128);
    SKIP_SEM_DISCO_PEQUENO(disco);
    const QString pasta = disco.filePath(QStringLiteral("dados"));
    ASSERT_TRUE(QDir().mkpath(pasta));
    MudaEstacao(pasta, pasta + QStringLiteral("/pdv.fdb"));
    ASSERT_TRUE(disco.deixaLivres(40 * kMB));

    ASSERT_TRUE(Inicia(pasta));
    ASSERT_TRUE(EsperaAte([&] { return ChegouAoLogin(pasta); }, 180000, [&] { return vivo(); }))
        << pdv.readAll().toStdString();
    const QString travas = pasta + QStringLiteral("/firebird-lock");
    const QStringList arquivos = ArquivosDeTravas(travas);
    EXPECT_FALSE(arquivos.filter(QStringLiteral("fb_lock_")).isEmpty()) << arquivos.join(QLatin1Char(' ')).toStdString();
    for (const QString &a : arquivos) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(travas + QLatin1Char('/') + a).constData(), &st), 0);
        EXPECT_GE(qint64(st.st_blocks) * 512, qint64(st.st_size)) << a.toStdString() << " left sparse";
    }

    ASSERT_TRUE(disco.deixaLivres(0));
    QElapsedTimer relogio;
    relogio.start();
    pdv::test::Sinaliza(pdv, SIGTERM);
    pdv.waitForFinished(30000);
    EXPECT_TRUE(FimEmOrdem(pdv, relogio.elapsed(), pdv.readAll()));
}

// The database tool on a full disk: said before the engine maps anything
// there, status 1.
TEST_F(DiscoCheioReal, FerramentaNoDiscoCheioDizEPara)
{
    DiscoPequeno disco(64);
    SKIP_SEM_DISCO_PEQUENO(disco);
    const QString banco = disco.filePath(QStringLiteral("pdv.fdb"));
    ASSERT_TRUE(QFile::copy(base->path(), banco));
    ASSERT_TRUE(disco.deixaLivres(0));
    QProcess dbtool;
    dbtool.start(QStringLiteral(PDV_DBTOOL), {QStringLiteral("cashier"), banco, QStringLiteral("7")});
    dbtool.closeWriteChannel();
    ASSERT_TRUE(dbtool.waitForFinished(60000));
    const QString erro = QString::fromUtf8(dbtool.readAllStandardError());
    EXPECT_EQ(dbtool.exitStatus(), QProcess::NormalExit) << erro.toStdString();
    EXPECT_EQ(dbtool.exitCode(), 1) << erro.toStdString();
    EXPECT_TRUE(erro.contains(QStringLiteral("Não há espaço livre suficiente no disco para gravar com segurança:\n%1\n"
                                             "Livres: 0 KB (o mínimo é 32 MB). Nada foi gravado.")
                                  .arg(disco.path())))
        << erro.toStdString();
    EXPECT_EQ(ArquivosDeTravas(disco.filePath(QStringLiteral("firebird-lock"))), QStringList());
}

// A SIGBUS reaching the station: said in plain words on the terminal and in
// the error log, status 1 instead of the signal.
TEST_F(DiscoCheioReal, SigbusDizOQueHouveETerminaComStatus1)
{
    ASSERT_TRUE(Inicia(home.path()));
    ASSERT_TRUE(EsperaAte([&] { return ChegouAoLogin(home.path()); }, 180000, [&] { return vivo(); }))
        << pdv.readAll().toStdString();
    EXPECT_EQ(Termina(SIGBUS), 1);
    const QString saida = QString::fromUtf8(pdv.readAll());
    const QString inicio = QStringLiteral("O PDV parou: uma gravação no disco falhou (SIGBUS). Espaço livre no disco de ");
    EXPECT_TRUE(saida.contains(QStringLiteral("pdv: ") + inicio)) << saida.toStdString();
    QString log;
    QDirIterator it(home.filePath(QStringLiteral("temp/Log")), {QStringLiteral("LogErro_*.txt")}, QDir::Files);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            log += win1252::decode(f.readAll());
    }
    EXPECT_TRUE(log.contains(inicio)) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("libere espaço e abra o PDV novamente"))) << log.toStdString();
}
