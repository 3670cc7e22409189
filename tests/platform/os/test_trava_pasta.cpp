// One program per folder: the folder's lock keeps a second taker out however
// it names the folder (a link, a relative path, a trailing slash) and
// whoever it runs as; the one refused is told who holds it, by the holder's
// own note or, when that note is not the holder's, by the kernel's list of
// locks; a holder killed leaves the folder free at once.

#include "platform/os/FolderLock.h"
#include "tests/support/OutroUsuario.h"
#include "tests/support/Sinal.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <unistd.h>

using pdv::os::FolderLock;

namespace {

// util-linux's flock(1) holding the folder's file: a holder that writes no
// note of its own. The lock is flock's alone (-o): its command does not
// inherit it.
struct FlockExterno {
    QProcess p;
    explicit FlockExterno(const QString &arquivo)
    {
        // Held as long as the test runs (killed at its end): a busy machine
        // made it longer than the 30 s it once held.
        p.start(QStringLiteral("flock"), {QStringLiteral("-o"), QStringLiteral("-x"), arquivo, QStringLiteral("-c"),
                                         QStringLiteral("echo pronto; exec sleep 600")});
        p.waitForReadyRead(20000);
    }
    ~FlockExterno()
    {
        p.kill();
        p.waitForFinished(10000);
    }
};

} // namespace

TEST(TravaPasta, QualquerGrafiaDaPastaEncontraODono)
{
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    const QString pasta = base.filePath(QStringLiteral("dados"));
    ASSERT_TRUE(QDir().mkpath(pasta));
    ASSERT_TRUE(QFile::link(pasta, base.filePath(QStringLiteral("atalho"))));

    FolderLock dono;
    ASSERT_EQ(dono.tryLock(pasta, QStringLiteral("pdv")), FolderLock::State::Held);
    const QString esperado = QStringLiteral("pdv (processo %1)").arg(::getpid());

    const QString antes = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(base.path()));
    const QString grafias[] = {pasta + QLatin1Char('/'), base.filePath(QStringLiteral("atalho")),
                               QStringLiteral("dados"), QStringLiteral("./atalho/"),
                               base.filePath(QStringLiteral("atalho/../dados"))};
    for (const QString &g : grafias) {
        FolderLock outro;
        EXPECT_EQ(outro.tryLock(g, QStringLiteral("pdv")), FolderLock::State::Busy) << g.toStdString();
        EXPECT_EQ(outro.holder(), esperado) << g.toStdString();
        EXPECT_EQ(outro.holderProgram(), QStringLiteral("pdv"));
    }
    QDir::setCurrent(antes);

    if (::geteuid() == 0) {
        // Another user may only read the file: still kept out, still told.
        ASSERT_TRUE(QFile::setPermissions(base.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                           QFileDevice::ExeOwner | QFileDevice::ExeOther));
        const QString resposta = pdv::test::ComoOutroUsuario([&] {
            FolderLock outro;
            const FolderLock::State s = outro.tryLock(pasta, QStringLiteral("pdv"));
            return s == FolderLock::State::Busy ? outro.holder() : QStringLiteral("estado %1").arg(int(s));
        });
        EXPECT_EQ(resposta, esperado);
    }

    dono.release();
    FolderLock depois;
    EXPECT_EQ(depois.tryLock(pasta + QLatin1Char('/'), QStringLiteral("pdv-dbtool")), FolderLock::State::Held);
    QFile nota(pasta + QLatin1Char('/') + QLatin1String(FolderLock::FileName));
    ASSERT_TRUE(nota.open(QIODevice::ReadOnly));
    EXPECT_EQ(nota.readAll(), QStringLiteral("pdv-dbtool %1\n").arg(::getpid()).toUtf8());
}

TEST(TravaPasta, NotaDeOutroDonoNaoEnganaEDonoMortoLibera)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QString arquivo = pasta.filePath(QLatin1String(FolderLock::FileName));
    // The note a holder killed long ago left behind.
    QFile nota(arquivo);
    ASSERT_TRUE(nota.open(QIODevice::WriteOnly));
    nota.write("pdv 999999\n");
    nota.close();

    FlockExterno externo(arquivo);
    ASSERT_EQ(externo.p.state(), QProcess::Running);
    FolderLock outro;
    ASSERT_EQ(outro.tryLock(pasta.path(), QStringLiteral("pdv")), FolderLock::State::Busy);
    EXPECT_EQ(outro.holder(), QStringLiteral("flock (processo %1)").arg(externo.p.processId()));
    EXPECT_EQ(outro.holderProgram(), QStringLiteral("flock"));

    // Killed: the kernel lets the folder go with the process.
    ASSERT_TRUE(pdv::test::Sinaliza(externo.p, SIGKILL));
    ASSERT_TRUE(externo.p.waitForFinished(10000));
    EXPECT_EQ(outro.tryLock(pasta.path(), QStringLiteral("pdv")), FolderLock::State::Held);

    // A folder that cannot hold the file says why.
    FolderLock semPasta;
    EXPECT_EQ(semPasta.tryLock(pasta.filePath(QStringLiteral("nao/existe")), QStringLiteral("pdv")),
              FolderLock::State::Unusable);
    EXPECT_TRUE(semPasta.error().contains(QStringLiteral("nao/existe"))) << semPasta.error().toStdString();
}

TEST(TravaPasta, EsperaPeloDonoQueSai)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QString arquivo = pasta.filePath(QLatin1String(FolderLock::FileName));
    QProcess breve;
    breve.start(QStringLiteral("flock"), {QStringLiteral("-x"), arquivo, QStringLiteral("-c"),
                                          QStringLiteral("echo pronto; exec sleep 1")});
    ASSERT_TRUE(breve.waitForReadyRead(20000));
    FolderLock espera;
    EXPECT_EQ(espera.lockWithin(pasta.path(), QStringLiteral("pdv"), 30000), FolderLock::State::Held);
    breve.waitForFinished(10000);
    // Held elsewhere for longer than the wait: it gives up when the time is up.
    FolderLock outro;
    EXPECT_EQ(outro.lockWithin(pasta.path(), QStringLiteral("pdv"), 300), FolderLock::State::Busy);
}
