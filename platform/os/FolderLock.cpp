/*
 * Takes an exclusive flock on one file of a folder and, when refused, works out who has it.
 * lockWithin repeats tryLock, which keeps the locked descriptor in m_fd; that open descriptor is
 * the whole "held" state. On refusal, the name in the file is checked against the kernel's lock
 * holders before it is reported.
 */
#include "platform/os/FolderLock.h"

#include "platform/os/FileHolders.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace pdv::os {

namespace {

// What the holder wrote: "<program> <pid>".
bool leDono(const QString &caminho, QString *programa, qint64 *pid)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> partes = f.read(512).trimmed().split(' ');
    // An empty file, just truncated by a new holder, gives one part and counts as unread.
    if (partes.size() != 2)
        return false;
    bool ok = false;
    *pid = partes[1].toLongLong(&ok);
    *programa = QString::fromUtf8(partes[0]);
    return ok && *pid > 0 && !programa->isEmpty();
}

} // namespace

FolderLock::~FolderLock()
{
    release();
}

void FolderLock::release()
{
    // Closing drops the lock but leaves the file: if it were removed, a newcomer could lock a new
    // file while another process still held the old one.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

FolderLock::State FolderLock::tryLock(const QString &folder, const QString &program)
{
    // The folder is not compared, so call release() before locking another.
    if (m_fd >= 0)
        return State::Held;
    m_holder.clear();
    m_holderProgram.clear();
    m_error.clear();
    m_path = QDir(folder).absoluteFilePath(QLatin1String(FileName));
    const QByteArray nome = QFile::encodeName(m_path);
    // Another user's file may be only readable: a lock on a read-only
    // descriptor still keeps the two apart.
    int fd = ::open(nome.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0 && (errno == EACCES || errno == EROFS))
        fd = ::open(nome.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        m_error = QStringLiteral("%1: %2").arg(m_path, QString::fromLocal8Bit(std::strerror(errno)));
        return State::Unusable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, because close may change errno.
        const int erro = errno;
        ::close(fd);
        if (erro != EWOULDBLOCK) {
            m_error = QStringLiteral("%1: %2").arg(m_path, QString::fromLocal8Bit(std::strerror(erro)));
            return State::Unusable;
        }
        // The holder writes its name right after it takes the lock; until
        // then the file may still name an earlier holder, which the kernel's
        // list of locks no longer has.
        qint64 pid = 0;
        QString programa;
        QList<FileHolder> donos;
        bool confirmado = false;
        // Ten looks with nine pauses of 20 ms: up to 180 ms on top of the reads.
        for (int i = 0; i < 10 && !confirmado; ++i) {
            if (i > 0)
                QThread::msleep(20);
            donos = fileLockHolders(m_path);
            // With no holder listed, the file's word is enough; a listed pid 0 cannot contradict
            // it.
            confirmado = leDono(m_path, &programa, &pid) &&
                         (donos.isEmpty() || std::any_of(donos.begin(), donos.end(), [&](const FileHolder &d) {
                              return d.pid == pid || d.pid == 0;
                          }));
        }
        if (confirmado || (donos.isEmpty() && pid > 0)) {
            m_holderProgram = programa;
            m_holder = QStringLiteral("%1 (processo %2)").arg(programa).arg(pid);
        } else {
            m_holderProgram = donos.isEmpty() ? QString() : donos.first().name;
            m_holder = describeHolders(donos);
        }
        return State::Busy;
    }
    const QByteArray dono = program.toUtf8() + ' ' + QByteArray::number(qint64(::getpid())) + '\n';
    // Truncated first, or a shorter line would leave the tail of the old one.
    if (::ftruncate(fd, 0) == 0 && ::pwrite(fd, dono.constData(), size_t(dono.size()), 0) == dono.size()) {
        // Written or not, the lock is what keeps others out.
    }
    m_fd = fd;
    return State::Held;
}

FolderLock::State FolderLock::lockWithin(const QString &folder, const QString &program, int limitMs, int stepMs)
{
    QElapsedTimer relogio;
    relogio.start();
    for (;;) {
        const State s = tryLock(folder, program);
        // Checked after the try, so a limit of 0 still tries once. With 250 and 100, quick tries
        // fall near 0, 100, 200 and 300 ms.
        if (s != State::Busy || relogio.elapsed() >= limitMs)
            return s;
        QThread::msleep(ulong(stepMs));
    }
}

FolderLock &dataFolderLock()
{
    // Built on the first call; a normal exit destroys it and so releases the lock.
    static FolderLock trava;
    return trava;
}

}
