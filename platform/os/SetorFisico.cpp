/*
 * Finds the disk under a folder from the device number stat reports, reads its sector sizes from
 * sysfs and words a warning from them. setorFisico fills the SetorFisico that avisoSetor512 takes;
 * a lookup that fails leaves the fields empty or zero, and the warning then comes back empty.
 */
#include "platform/os/SetorFisico.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace pdv::os {

namespace {

// Zero covers a file that cannot be opened, text that is no number and a number not above zero.
int LeNumero(const QString &arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    bool ok = false;
    const int n = f.read(32).trimmed().toInt(&ok);
    return ok && n > 0 ? n : 0;
}

} // namespace

SetorFisico setorFisico(const QString &pasta, const QString &raizSys)
{
    SetorFisico s;
    QString raiz = raizSys.isEmpty() ? qEnvironmentVariable("PDV_SYSFS", QStringLiteral("/sys")) : raizSys;
    QString p = QFileInfo(pasta).absoluteFilePath();
    struct stat st {};
    // Climbs until a path exists, so a folder not created yet still finds its disk. At "/" the
    // parent is the path itself, which ends the climb.
    while (::stat(QFile::encodeName(p).constData(), &st) != 0) {
        const QString acima = QFileInfo(p).absolutePath();
        if (acima == p)
            return s;
        p = acima;
    }
    // The device's folder; a partition's "queue" is its disk's, one level up.
    const QString dev =
        QStringLiteral("%1/dev/block/%2:%3").arg(raiz).arg(major(st.st_dev)).arg(minor(st.st_dev));
    // The entry is a symbolic link, resolved so that a partition's parent folder is its disk.
    QString disco = QFileInfo(dev).canonicalFilePath();
    if (disco.isEmpty())
        return s;
    if (QFileInfo::exists(disco + QStringLiteral("/partition")))
        disco = QFileInfo(disco).absolutePath();
    s.fisico = LeNumero(disco + QStringLiteral("/queue/physical_block_size"));
    s.logico = LeNumero(disco + QStringLiteral("/queue/logical_block_size"));
    if (s.fisico > 0)
        s.disco = QFileInfo(disco).fileName();
    return s;
}

QString avisoSetor512(const QString &pasta, const SetorFisico &s)
{
    if (!s.setoresDe512())
        return {};
    return QStringLiteral("Atenção: o disco %1, onde fica %2, grava setores físicos de %3 bytes "
                          "(/sys/block/%1/queue/physical_block_size). Numa queda de energia ele pode gravar só parte "
                          "de uma página de 4096 bytes do banco de dados, sem que nada perceba. Use um disco de "
                          "setores de 4 KB (os de 4 KB nativos, os \"512e\" e os SSD) ou um nobreak.")
        .arg(s.disco, QDir::toNativeSeparators(pasta))
        .arg(s.fisico);
}

}
