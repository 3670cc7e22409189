#include "platform/os/WindowTitleRegistry.h"

#include "platform/paths/AppPaths.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>

#include <cerrno>
#include <memory>

#include <sys/socket.h>
#include <unistd.h>

namespace pdv::os {

namespace {

// Connecting to a local socket is immediate when someone listens; the wait
// only bounds a server that is stuck.
constexpr int kConnectTimeoutMs = 500;
constexpr int kWriteTimeoutMs = 500;

enum class Sender { Waiting, MoreComing, Gone };

// Where the sender of a request stands, read without waiting: more of its
// lines on the way, still connected with nothing more to say, or gone.
Sender senderState(QLocalSocket *socket)
{
    if (!socket || socket->state() != QLocalSocket::ConnectedState)
        return Sender::Gone;
    if (socket->bytesAvailable() > 0)
        return Sender::MoreComing;
    const qintptr fd = socket->socketDescriptor();
    if (fd < 0)
        return Sender::Gone;
    char c;
    const ssize_t n = ::recv(int(fd), &c, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n > 0)
        return Sender::MoreComing;
    if (n == 0)
        return Sender::Gone;
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? Sender::Waiting : Sender::Gone;
}

// A line back to a sender still there (a gone one is not written to).
void answer(QLocalSocket *socket, const QByteArray &line)
{
    if (!socket || senderState(socket) == Sender::Gone)
        return;
    socket->write(line + '\n');
    socket->flush();
}

}

WindowTitleRegistry::WindowTitleRegistry(QObject *parent) : QObject(parent) {}

WindowTitleRegistry::~WindowTitleRegistry()
{
    unregister();
}

QString WindowTitleRegistry::socketName(const QString &title)
{
    // One running program per data folder: a copy for another folder (a
    // training copy) with the same title and temporary folder is another
    // program. A digest of the exact UTF-8 texts keeps titles that differ
    // only in a trailing blank apart, and gives a short valid file name
    // whatever they hold (socket paths are limited to about 100 bytes).
    const QString folder = AppPaths::programFolder();
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(title.toUtf8());
    hash.addData(QByteArrayView("\n", 1));
    hash.addData((canonical.isEmpty() ? folder : canonical).toUtf8());
    const QByteArray digest = hash.result().toHex();
    return QStringLiteral("pdv-janela-%1-%2").arg(::getuid()).arg(QString::fromLatin1(digest));
}

bool WindowTitleRegistry::registered() const
{
    return m_server && m_server->isListening();
}

bool WindowTitleRegistry::registerTitle(const QString &title)
{
    unregister();
    const QString name = socketName(title);
    // A live program holding the title answers; a socket file left by one
    // that died does not, and is replaced.
    if (findWindow(title))
        return false;
    QLocalServer::removeServer(name);
    auto *server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(name)) {
        delete server;
        return false;
    }
    m_server = server;
    m_title = title;
    connect(m_server, &QLocalServer::newConnection, this, &WindowTitleRegistry::acceptConnections);
    return true;
}

void WindowTitleRegistry::unregister()
{
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
    m_title.clear();
}

void WindowTitleRegistry::acceptConnections()
{
    while (m_server && m_server->hasPendingConnections()) {
        QLocalSocket *socket = m_server->nextPendingConnection();
        if (!socket)
            break;
        // A request arrives as one line; handle whatever lines are there
        // whenever they arrive, and forget the socket when it goes.
        // A handler may unregister or destroy this registry (and with it the
        // socket): the lines are read first, and nothing is touched after a
        // handler once it is gone.
        // A close stands while its sender waits: it is acted on only when
        // nothing more is on the way from the sender (a "cancel") and the
        // sender has not gone.
        auto closeAsked = std::make_shared<bool>(false);
        auto handle = [self = QPointer<WindowTitleRegistry>(this), socket = QPointer<QLocalSocket>(socket),
                       closeAsked]() {
            QList<QByteArray> lines;
            while (socket && socket->canReadLine())
                lines << socket->readLine().trimmed();
            for (const QByteArray &line : lines) {
                if (!self)
                    return;
                if (line == "close") {
                    *closeAsked = true;
                } else if (line == "cancel") {
                    *closeAsked = false;
                    answer(socket, "kept");
                } else if (line == "show" && self->onShow) {
                    const std::function<void()> handler = self->onShow;
                    handler();
                }
            }
            if (!*closeAsked || !self)
                return;
            const Sender sender = senderState(socket);
            if (sender == Sender::MoreComing)
                return; // decided when the rest arrives
            *closeAsked = false;
            if (sender == Sender::Gone)
                return;
            answer(socket, "closing");
            if (self->onClose) {
                const std::function<void()> handler = self->onClose;
                handler();
            }
        };
        connect(socket, &QLocalSocket::readyRead, this, handle);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        handle();
    }
}

bool WindowTitleRegistry::findWindow(const QString &title)
{
    QLocalSocket socket;
    socket.connectToServer(socketName(title));
    if (!socket.waitForConnected(kConnectTimeoutMs))
        return false;
    socket.disconnectFromServer();
    return true;
}

bool WindowTitleRegistry::postShowNormal(const QString &title)
{
    QLocalSocket socket;
    socket.connectToServer(socketName(title));
    if (!socket.waitForConnected(kConnectTimeoutMs))
        return false;
    socket.write("show\n");
    const bool written = socket.waitForBytesWritten(kWriteTimeoutMs) || socket.bytesToWrite() == 0;
    socket.disconnectFromServer();
    return written;
}

CloseRequest::CloseRequest(QObject *parent) : QObject(parent) {}

CloseRequest::~CloseRequest()
{
    // Gone without a word: the window finds the sender gone.
    if (m_socket)
        m_socket->abort();
}

bool CloseRequest::send(const QString &title)
{
    delete m_socket;
    m_accepted = m_kept = false;
    m_socket = new QLocalSocket(this);
    m_socket->connectToServer(WindowTitleRegistry::socketName(title));
    if (!m_socket->waitForConnected(kConnectTimeoutMs)) {
        delete m_socket;
        m_socket = nullptr;
        return false;
    }
    m_socket->write("close\n");
    return m_socket->waitForBytesWritten(kWriteTimeoutMs) || m_socket->bytesToWrite() == 0;
}

void CloseRequest::readAnswers()
{
    if (!m_socket)
        return;
    if (!m_socket->canReadLine() && m_socket->state() == QLocalSocket::ConnectedState)
        m_socket->waitForReadyRead(0);
    while (m_socket->canReadLine()) {
        const QByteArray line = m_socket->readLine().trimmed();
        if (line == "closing")
            m_accepted = true;
        else if (line == "kept")
            m_kept = true;
    }
}

bool CloseRequest::accepted()
{
    readAnswers();
    return m_accepted;
}

bool CloseRequest::withdraw(int waitMs)
{
    if (!m_socket)
        return !m_accepted;
    readAnswers();
    if (!m_accepted && m_socket->state() == QLocalSocket::ConnectedState) {
        m_socket->write("cancel\n");
        m_socket->flush();
        // The window answers at once unless it is busy; a busy one reads the
        // "cancel" (or finds this side gone) before it could act on the close.
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            readAnswers();
            if (m_accepted || m_kept || m_socket->state() != QLocalSocket::ConnectedState ||
                clock.elapsed() >= waitMs)
                break;
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
            if (!m_socket->canReadLine() && m_socket->state() == QLocalSocket::ConnectedState)
                m_socket->waitForReadyRead(10);
        }
        readAnswers();
    }
    m_socket->abort();
    delete m_socket;
    m_socket = nullptr;
    return !m_accepted;
}

}
