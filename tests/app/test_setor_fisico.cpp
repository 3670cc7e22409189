// The physical sector of a folder's disk, read from a sysfs of the test's
// own: a partition of a disk of 512-byte sectors, a "512e" disk, a disk of
// 4 KB sectors, a folder with no disk behind it. Where the database's disk
// writes 512-byte sectors, the station says so once in its connection log
// at start and convert-pages says so on its output; nothing is said where
// the disk writes 4 KB or is unknown.

#include "platform/os/SetorFisico.h"
#include "tests/app/ProgramaReal.h"
#include "tests/support/ProgramaFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

// A sysfs under `raiz` where the device of `pasta` is `caminho` (below
// devices/), with the disk `disco` of those sector sizes; `particao` puts
// the device one level below the disk, as a partition is.
bool FalsoSysfs(const QString &raiz, const QString &pasta, const QString &disco, bool particao, int fisico, int logico)
{
    struct stat st {};
    if (::stat(QFile::encodeName(pasta).constData(), &st) != 0)
        return false;
    const QString dirDisco = raiz + QStringLiteral("/devices/pci0000:00/ata1/block/") + disco;
    QString dispositivo = dirDisco;
    if (!QDir().mkpath(dirDisco + QStringLiteral("/queue")) || !QDir().mkpath(raiz + QStringLiteral("/dev/block")))
        return false;
    auto escreve = [](const QString &arquivo, const QByteArray &texto) {
        QFile f(arquivo);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(texto) == texto.size();
    };
    if (particao) {
        dispositivo = dirDisco + QLatin1Char('/') + disco + QLatin1Char('1');
        if (!QDir().mkpath(dispositivo) || !escreve(dispositivo + QStringLiteral("/partition"), "1\n"))
            return false;
    }
    const QString nome = QStringLiteral("%1/dev/block/%2:%3").arg(raiz).arg(major(st.st_dev)).arg(minor(st.st_dev));
    QFile::remove(nome);
    return escreve(dirDisco + QStringLiteral("/queue/physical_block_size"), QByteArray::number(fisico) + '\n') &&
           escreve(dirDisco + QStringLiteral("/queue/logical_block_size"), QByteArray::number(logico) + '\n') &&
           QFile::link(dispositivo, nome);
}

TEST(SetorFisico, DiscoDaPastaPeloSysfs)
{
    QTemporaryDir pasta, raiz;
    ASSERT_TRUE(pasta.isValid() && raiz.isValid());
    const struct {
        const char *nome;
        bool particao;
        int fisico, logico;
        bool avisa;
    } casos[] = {
        {"particao_de_disco_de_512", true, 512, 512, true},
        {"disco_512e", true, 4096, 512, false},
        {"disco_de_4k_inteiro", false, 4096, 4096, false},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        QDir(raiz.path()).removeRecursively();
        ASSERT_TRUE(FalsoSysfs(raiz.path(), pasta.path(), QStringLiteral("sdz"), c.particao, c.fisico, c.logico));
        // A file not made yet is taken on the disk of its folder.
        const pdv::os::SetorFisico s =
            pdv::os::setorFisico(pasta.filePath(QStringLiteral("ainda/nao/existe")), raiz.path());
        EXPECT_EQ(s.disco, QStringLiteral("sdz"));
        EXPECT_EQ(s.fisico, c.fisico);
        EXPECT_EQ(s.logico, c.logico);
        const QString aviso = pdv::os::avisoSetor512(pasta.path(), s);
        EXPECT_EQ(!aviso.isEmpty(), c.avisa) << aviso.toStdString();
        if (c.avisa)
            EXPECT_TRUE(aviso.contains(QStringLiteral("o disco sdz, onde fica %1, grava setores físicos de 512 bytes "
                                                      "(/sys/block/sdz/queue/physical_block_size)")
                                           .arg(pasta.path())))
                << aviso.toStdString();
    }
    // No entry for the device (tmpfs, overlay): unknown, nothing said.
    QDir(raiz.path()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(raiz.filePath(QStringLiteral("dev/block"))));
    const pdv::os::SetorFisico s = pdv::os::setorFisico(pasta.path(), raiz.path());
    EXPECT_FALSE(s.conhecido());
    EXPECT_EQ(pdv::os::avisoSetor512(pasta.path(), s), QString());
}

class SetorFisicoNaPartida : public ProgramaFixture {
protected:
    void TearDown() override
    {
        qunsetenv("PDV_SYSFS");
        ProgramaFixture::TearDown();
    }
    QTemporaryDir raiz;
};

// Through the program's own start: the note once in the connection log, for
// the database's disk; and on convert-pages' output.
TEST_F(SetorFisicoNaPartida, DiscoDe512DitoUmaVezNoLogENaFerramenta)
{
    ASSERT_TRUE(raiz.isValid());
    const QString pastaDoBanco = base->folder();
    ASSERT_TRUE(FalsoSysfs(raiz.path(), pastaDoBanco, QStringLiteral("sdz"), true, 512, 512));
    qputenv("PDV_SYSFS", QFile::encodeName(raiz.path()));
    ASSERT_NE(IniciaCaixa(), nullptr);
    const QString log = TextoDosArquivos(home.filePath(QStringLiteral("temp/LogPDV")));
    const QString aviso = QStringLiteral("o disco sdz, onde fica %1, grava setores físicos de 512 bytes").arg(pastaDoBanco);
    EXPECT_EQ(log.count(QString::fromLatin1(aviso.toLatin1())), 1) << log.toStdString();

    // The tool's check on a copy of the database in the same folder.
    const QString copia = pastaDoBanco + QStringLiteral("/copia.fdb");
    ASSERT_TRUE(QFile::copy(base->path(), copia));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PDV_SYSFS"), raiz.path());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(PDV_DBTOOL), {QStringLiteral("convert-pages"), copia});
    ASSERT_TRUE(p.waitForFinished(120000));
    const QString saida = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_TRUE(saida.contains(QStringLiteral("já tem páginas de 4096 bytes: nada a converter.\nAtenção: ") + aviso))
        << saida.toStdString();

    // A disk of 4 KB sectors: nothing said.
    QDir(raiz.path()).removeRecursively();
    ASSERT_TRUE(FalsoSysfs(raiz.path(), pastaDoBanco, QStringLiteral("sdz"), false, 4096, 512));
    p.start(QStringLiteral(PDV_DBTOOL), {QStringLiteral("convert-pages"), copia});
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_FALSE(QString::fromUtf8(p.readAllStandardOutput()).contains(QStringLiteral("Atenção")));
}

} // namespace
