/*
 * Carries ready-made bytes to a printer without any page painting. A destination text is parsed
 * into a kind and a target, either directly or through the printer map, and sendRaw hands the
 * bytes to the one sender for that kind. The TCP and device senders share a non-blocking write
 * loop guarded by poll, the file sender uses QFile, and the queue sender pipes the bytes into the
 * lp command. Each sender fills in its own error message and returns false on failure.
 */
#include "platform/print/RawOutput.h"

#include "platform/os/Launcher.h"
#include "platform/print/Printers.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace pdv::print {

static void setError(QString *error, const QString &message)
{
    if (error)
        *error = message;
}

// Tests the prefixes from the most specific to the least; text that fits none of them is a queue
// name. Blank text, or a prefix with nothing after it, gives Kind::None.
RawDestination RawDestination::parse(const QString &text)
{
    RawDestination d;
    const QString t = text.trimmed();
    if (t.isEmpty())
        return d;
    auto hostPort = [&](const QString &rest) {
        d.kind = Kind::Tcp;
        QString host = rest;
        while (host.endsWith(QLatin1Char('/')))
            host.chop(1);
        const int colon = host.lastIndexOf(QLatin1Char(':'));
        // A text ending in "]" is a bracketed IPv6 address without a port, so its last colon
        // belongs to the address.
        if (colon > 0 && !host.endsWith(QLatin1Char(']'))) {
            bool ok = false;
            const uint port = host.mid(colon + 1).toUInt(&ok);
            // A port outside 1-65535, or one that is no number, leaves the default in place; the
            // host is cut at the colon either way.
            if (ok && port > 0 && port < 65536)
                d.port = quint16(port);
            host = host.left(colon);
        }
        if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
            host = host.mid(1, host.size() - 2);
        d.target = host;
    };
    if (t.startsWith(QLatin1String("tcp://"), Qt::CaseInsensitive)) {
        hostPort(t.mid(6));
    } else if (t.startsWith(QLatin1String("socket://"), Qt::CaseInsensitive)) {
        hostPort(t.mid(9));
    } else if (t.startsWith(QLatin1String("cups:"), Qt::CaseInsensitive)) {
        d.kind = Kind::CupsQueue;
        d.target = t.mid(5);
        while (d.target.startsWith(QLatin1Char('/')))
            d.target.remove(0, 1);
    } else if (t.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        d.kind = Kind::File;
        QString path = t.mid(5);
        if (path.startsWith(QLatin1String("//")))
            path = path.mid(2);
        d.target = path;
    } else if (t.startsWith(QLatin1String("/dev/"))) {
        d.kind = Kind::Device;
        d.target = t;
    } else if (t.startsWith(QLatin1Char('/'))) {
        d.kind = Kind::File;
        d.target = t;
    } else {
        d.kind = Kind::CupsQueue;
        d.target = t;
    }
    if (d.target.isEmpty())
        d.kind = Kind::None;
    return d;
}

// Spells out the kind even when the input left it implicit: the bare name COZINHA comes back as
// "cups:COZINHA". Device paths need no prefix, because parse recognises "/dev/".
QString RawDestination::toString() const
{
    switch (kind) {
    case Kind::None: return QString();
    case Kind::CupsQueue: return QStringLiteral("cups:") + target;
    case Kind::Device: return target;
    case Kind::Tcp: return QStringLiteral("tcp://%1:%2").arg(target).arg(port);
    case Kind::File: return QStringLiteral("file:") + target;
    }
    return QString();
}

// Every access to the map goes through this, so that setting and looking up agree on one spelling:
// "\\localhost\Cozinha" and "cozinha" both become COZINHA.
QString PrinterMap::key(const QString &printerName)
{
    QString name = printerName.trimmed();
    if (name.startsWith(QLatin1String("\\\\")) || name.startsWith(QLatin1String("//"))) {
        // The later of the two separators counts, as a share may be written with either slash; the
        // name starts right after it.
        const int slash = std::max(name.lastIndexOf(QLatin1Char('\\')), name.lastIndexOf(QLatin1Char('/')));
        name = name.mid(slash + 1);
    }
    return name.toUpper();
}

// The destination is kept as text and parsed at each resolve. A second call for the same key
// replaces the first.
void PrinterMap::set(const QString &printerName, const QString &destination)
{
    m_map.insert(key(printerName), destination);
}

bool PrinterMap::contains(const QString &printerName) const
{
    return m_map.contains(key(printerName));
}

RawDestination PrinterMap::resolve(const QString &printerName) const
{
    const QString k = key(printerName);
    if (k.isEmpty())
        return {};
    auto it = m_map.constFind(k);
    // A mapped name ends the search here, even if its text is empty: it then resolves to
    // Kind::None instead of falling back to a queue.
    if (it != m_map.constEnd())
        return RawDestination::parse(*it);
    RawDestination d;
    d.kind = RawDestination::Kind::CupsQueue;
    // Repeats the share reduction of key() without upper-casing, because CUPS queue names are
    // case-sensitive.
    QString bare = printerName.trimmed();
    if (bare.startsWith(QLatin1String("\\\\")) || bare.startsWith(QLatin1String("//")))
        bare = bare.mid(std::max(bare.lastIndexOf(QLatin1Char('\\')), bare.lastIndexOf(QLatin1Char('/'))) + 1);
    const QString installed = findPrinter(bare);
    // Without an installed match the name is still passed on, and lp reports the failure if the
    // queue does not exist.
    d.target = installed.isEmpty() ? bare : installed;
    return d;
}

// Writes until all bytes are taken, waiting with poll before each attempt. The time-out limits
// each wait, not the whole transfer, so a slow printer that keeps accepting data is not cut off.
// The caller keeps ownership of the descriptor.
static bool writeAllFd(int fd, const QByteArray &bytes, int timeoutMs, QString *error, const QString &what)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        pollfd p{fd, POLLOUT, 0};
        const int r = ::poll(&p, 1, timeoutMs);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0) {
            setError(error, r == 0 ? QStringLiteral("Tempo esgotado ao enviar para %1.").arg(what)
                                   : QStringLiteral("Falha ao enviar para %1: %2").arg(what, QString::fromLocal8Bit(std::strerror(errno))));
            return false;
        }
        // On a non-blocking descriptor a write may take just part of the data; the loop goes on
        // from the first byte not yet taken.
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            // Interrupted, or the buffer filled up again: back to poll, with nothing lost.
            if (errno == EINTR || errno == EAGAIN)
                continue;
            setError(error, QStringLiteral("Falha ao enviar para %1: %2").arg(what, QString::fromLocal8Bit(std::strerror(errno))));
            return false;
        }
        done += n;
    }
    return true;
}

static bool sendTcp(const RawDestination &d, const QByteArray &bytes, QString *error, int timeoutMs)
{
    const QString what = QStringLiteral("%1:%2").arg(d.target).arg(d.port);
    addrinfo hints{};
    // Accepts both IPv4 and IPv6; the loop below tries the addresses in the order the resolver
    // gives them.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *list = nullptr;
    const QByteArray host = d.target.toUtf8();
    const QByteArray port = QByteArray::number(d.port);
    if (::getaddrinfo(host.constData(), port.constData(), &hints, &list) != 0 || !list) {
        setError(error, QStringLiteral("Endereço da impressora não encontrado: %1").arg(d.target));
        return false;
    }
    QString lastError = QStringLiteral("Não foi possível conectar à impressora %1.").arg(what);
    bool ok = false;
    for (addrinfo *a = list; a && !ok; a = a->ai_next) {
        // Non-blocking so that connect returns at once and poll can apply the time-out, instead of
        // the system's much longer one.
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0)
            continue;
        int rc = ::connect(fd, a->ai_addr, a->ai_addrlen);
        if (rc < 0 && errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            rc = ::poll(&p, 1, timeoutMs);
            int soError = 0;
            socklen_t len = sizeof soError;
            // poll also reports a socket as writable when the connection was refused, so SO_ERROR
            // has to tell success from failure.
            if (rc == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) == 0 && soError == 0)
                rc = 0;
            else
                rc = -1;
        }
        if (rc == 0) {
            // A write failure replaces the general connection message in lastError with a more
            // exact one.
            ok = writeAllFd(fd, bytes, timeoutMs, &lastError, what);
            ::shutdown(fd, SHUT_WR);
        }
        ::close(fd);
    }
    ::freeaddrinfo(list);
    if (!ok)
        setError(error, lastError);
    return ok;
}

static bool sendDevice(const RawDestination &d, const QByteArray &bytes, QString *error, int timeoutMs)
{
    const QByteArray path = QFile::encodeName(d.target);
    // O_NONBLOCK keeps an unready printer from blocking the caller, and O_NOCTTY keeps a serial
    // port from becoming the controlling terminal.
    const int fd = ::open(path.constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        setError(error, QStringLiteral("Não foi possível abrir a impressora %1: %2")
                            .arg(d.target, QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    const bool ok = writeAllFd(fd, bytes, timeoutMs, error, d.target);
    ::close(fd);
    return ok;
}

static bool sendFile(const RawDestination &d, const QByteArray &bytes, QString *error)
{
    QFileInfo info(d.target);
    QDir().mkpath(info.absolutePath());
    QFile file(d.target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        setError(error, QStringLiteral("Não foi possível gravar em %1: %2").arg(d.target, file.errorString()));
        return false;
    }
    // QFile buffers its writes, so an error such as a full disk may not show until flush.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        setError(error, QStringLiteral("Falha ao gravar em %1: %2").arg(d.target, file.errorString()));
        return false;
    }
    file.close();
    return true;
}

static bool sendCups(const RawDestination &d, const QByteArray &bytes, QString *error, int timeoutMs)
{
    const QString lp = QStandardPaths::findExecutable(QStringLiteral("lp"));
    if (lp.isEmpty()) {
        setError(error, QStringLiteral("Comando lp não encontrado; não é possível imprimir na fila %1.").arg(d.target));
        return false;
    }
    QProcess process;
    pdv::os::keepDescriptorsFromChild(process);
    // The queue name is one argument: no shell sees it.
    process.start(lp, {QStringLiteral("-d"), d.target, QStringLiteral("-o"), QStringLiteral("raw"), QStringLiteral("-s")});
    if (!process.waitForStarted(timeoutMs)) {
        setError(error, QStringLiteral("Não foi possível executar lp para a fila %1.").arg(d.target));
        return false;
    }
    process.write(bytes);
    // End of input tells lp that the job is complete; without it lp would keep waiting and run
    // into the time-out below.
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        // Gives the killed process a moment to be collected before the QProcess object is
        // destroyed.
        process.waitForFinished(1000);
        setError(error, QStringLiteral("Tempo esgotado ao enviar para a fila %1.").arg(d.target));
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString detail = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        setError(error, QStringLiteral("Falha ao enviar para a fila %1: %2").arg(d.target, detail));
        return false;
    }
    return true;
}

bool sendRaw(const RawDestination &destination, const QByteArray &bytes, QString *error, int timeoutMs)
{
    // Clears any message left from an earlier call, so that text in it afterwards belongs to this
    // one.
    setError(error, QString());
    switch (destination.kind) {
    case RawDestination::Kind::None:
        setError(error, QStringLiteral("Impressora não configurada."));
        return false;
    case RawDestination::Kind::Tcp:
        return sendTcp(destination, bytes, error, timeoutMs);
    case RawDestination::Kind::Device:
        return sendDevice(destination, bytes, error, timeoutMs);
    case RawDestination::Kind::File:
        return sendFile(destination, bytes, error);
    case RawDestination::Kind::CupsQueue:
        return sendCups(destination, bytes, error, timeoutMs);
    }
    return false;
}

}
