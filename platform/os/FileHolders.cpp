#include "platform/os/FileHolders.h"

#include <QFile>
#include <QStringList>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace pdv::os {

QList<FileHolder> fileLockHolders(const QString &path)
{
    QList<FileHolder> holders;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return holders;
    // The kernel names the file as "major:minor:inode", the device numbers in hexadecimal.
    const QString file = QStringLiteral("%1:%2:%3")
                             .arg(major(st.st_dev), 2, 16, QLatin1Char('0'))
                             .arg(minor(st.st_dev), 2, 16, QLatin1Char('0'))
                             .arg(quint64(st.st_ino));
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly | QIODevice::Text))
        return holders;
    const qint64 self = ::getpid();
    // "1: FLOCK  ADVISORY  WRITE 1234 fd:01:5678 0 EOF"; a waiter's line has
    // "->" after the number, and waits rather than holds.
    for (const QByteArray &line : locks.readAll().split('\n')) {
        const QStringList f = QString::fromLatin1(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (f.size() < 6 || f.value(1) == QLatin1String("->") || f.value(5) != file)
            continue;
        bool ok = false;
        const qint64 pid = f.value(4).toLongLong(&ok);
        if (!ok || pid == self)
            continue;
        bool known = false;
        for (const FileHolder &h : holders)
            known = known || (h.pid == pid && pid != 0);
        if (known)
            continue;
        FileHolder h;
        h.pid = pid;
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        if (pid > 0 && comm.open(QIODevice::ReadOnly))
            h.name = QString::fromLocal8Bit(comm.readAll()).trimmed();
        holders << h;
    }
    return holders;
}

QString describeHolders(const QList<FileHolder> &holders)
{
    QStringList parts;
    for (const FileHolder &h : holders) {
        const QString name = h.name.isEmpty() ? QStringLiteral("programa") : h.name;
        parts << (h.pid > 0 ? QStringLiteral("%1 (processo %2)").arg(name).arg(h.pid)
                            : QStringLiteral("%1 (de outro contêiner ou usuário)").arg(name));
    }
    return parts.join(QStringLiteral(", "));
}

}
