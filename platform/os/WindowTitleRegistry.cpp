#include "platform/os/WindowTitleRegistry.h"

#include "platform/paths/AppPaths.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>

#include <unistd.h>

namespace pdv::os {

namespace {

// Connecting to a local socket is immediate when someone listens; the wait
// only bounds a server that is stuck.
constexpr int kConnectTimeoutMs = 500;
constexpr int kWriteTimeoutMs = 500;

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
        auto handle = [self = QPointer<WindowTitleRegistry>(this), socket = QPointer<QLocalSocket>(socket)]() {
            QList<QByteArray> lines;
            while (socket && socket->canReadLine())
                lines << socket->readLine().trimmed();
            for (const QByteArray &line : lines) {
                if (!self)
                    return;
                const std::function<void()> handler = line == "close" ? self->onClose
                                                      : line == "show"  ? self->onShow
                                                                        : std::function<void()>();
                if (handler)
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

bool WindowTitleRegistry::post(const QString &title, const QByteArray &message)
{
    QLocalSocket socket;
    socket.connectToServer(socketName(title));
    if (!socket.waitForConnected(kConnectTimeoutMs))
        return false;
    socket.write(message + '\n');
    const bool written = socket.waitForBytesWritten(kWriteTimeoutMs) || socket.bytesToWrite() == 0;
    socket.disconnectFromServer();
    return written;
}

bool WindowTitleRegistry::postClose(const QString &title)
{
    return post(title, "close");
}

bool WindowTitleRegistry::postShowNormal(const QString &title)
{
    return post(title, "show");
}

}
