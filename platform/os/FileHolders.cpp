#include "platform/os/FileHolders.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QStringList>

#include <algorithm>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace pdv::os {

namespace {

// "FLOCK ADVISORY WRITE 1234 fd:01:5678 0 EOF": a lock as the kernel lists
// it, without the list's running number, so that /proc/locks and a
// descriptor's fdinfo give the same text for the same lock.
QString textoDaTrava(const QByteArray &linha)
{
    QStringList f = QString::fromLatin1(linha).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (!f.isEmpty())
        f.removeFirst();
    return f.join(QLatin1Char(' '));
}

QString nomeDoProcesso(qint64 pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (pid <= 0 || !comm.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(comm.readAll()).trimmed();
}

} // namespace

QList<FileHolder> fileLockHolders(const QString &path)
{
    QList<FileHolder> holders;
    struct stat alvo {};
    if (::stat(QFile::encodeName(path).constData(), &alvo) != 0)
        return holders;
    // The kernel names the file as "major:minor:inode", the device numbers in hexadecimal.
    const QString file = QStringLiteral("%1:%2:%3")
                             .arg(major(alvo.st_dev), 2, 16, QLatin1Char('0'))
                             .arg(minor(alvo.st_dev), 2, 16, QLatin1Char('0'))
                             .arg(quint64(alvo.st_ino));
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly | QIODevice::Text))
        return holders;
    const qint64 self = ::getpid();
    // "1: FLOCK  ADVISORY  WRITE 1234 fd:01:5678 0 EOF"; a waiter's line has
    // "->" after the number, and waits rather than holds.
    struct Trava {
        QString texto;
        qint64 pid = 0;
        bool dono = false; // a process seen holding it
    };
    QList<Trava> travas;
    for (const QByteArray &line : locks.readAll().split('\n')) {
        const QStringList f = QString::fromLatin1(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (f.size() < 6 || f.value(1) == QLatin1String("->") || f.value(5) != file)
            continue;
        Trava t;
        t.texto = textoDaTrava(line);
        t.pid = f.value(4).toLongLong();
        travas << t;
    }
    if (travas.isEmpty())
        return holders;

    // The number the list gives is the process that took the lock; a lock
    // that goes with an open file (flock, OFD) stays with every process that
    // inherited the descriptor, after the one that took it has ended. The
    // holders are the processes with a descriptor of the file that carries
    // the lock (its fdinfo lists it).
    QList<qint64> vistos;
    const QStringList processos = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &p : processos) {
        bool ok = false;
        const qint64 pid = p.toLongLong(&ok);
        if (!ok || pid == self)
            continue;
        const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
        for (const QString &fd : QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            struct stat st {};
            if (::stat(QFile::encodeName(fds + QLatin1Char('/') + fd).constData(), &st) != 0 ||
                st.st_dev != alvo.st_dev || st.st_ino != alvo.st_ino)
                continue;
            QFile info(QStringLiteral("/proc/%1/fdinfo/%2").arg(pid).arg(fd));
            if (!info.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray &linha : info.readAll().split('\n')) {
                if (!linha.startsWith("lock:"))
                    continue;
                const QString texto = textoDaTrava(linha.mid(5));
                for (Trava &t : travas)
                    if (t.texto == texto) {
                        t.dono = true;
                        if (!vistos.contains(pid))
                            vistos << pid;
                    }
            }
        }
    }
    std::sort(vistos.begin(), vistos.end());
    for (qint64 pid : vistos) {
        FileHolder h;
        h.pid = pid;
        h.name = nomeDoProcesso(pid);
        holders << h;
    }
    // A lock no visible process was seen holding (another user's process, a
    // process of another pid namespace, listed as 0): the number the list
    // gives while that process lives; when it has ended, a process that
    // cannot be seen holds it.
    for (const Trava &t : travas) {
        if (t.dono || t.pid == self || t.pid < 0)
            continue;
        const qint64 pid = t.pid > 0 && QFile::exists(QStringLiteral("/proc/%1").arg(t.pid)) ? t.pid : 0;
        if (std::any_of(holders.begin(), holders.end(), [&](const FileHolder &h) { return h.pid == pid; }))
            continue;
        FileHolder h;
        h.pid = pid;
        h.name = nomeDoProcesso(pid);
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
