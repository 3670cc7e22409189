/*
 * Checks that the local Firebird server answers and makes, copies and drops test databases on it.
 * Names have the form "host:path", and the path is also valid on this machine, because the copying
 * and the fallback removal work directly on the file system. createDatabase leaves the writing to
 * the server, while copyDatabase lays the file itself and then hands it to the server's user. Both
 * take a fresh path from novoCaminho, and either result can go to dropDatabase.
 */
#include "tests/support/FirebirdServer.h"

#include "platform/db/Database.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QUuid>
#include <unistd.h>
#include <pwd.h>
#include <stdexcept>

namespace pdv::test {

QString FirebirdServer::password()
{
    QFile f(QStringLiteral("/etc/firebird/3.0/SYSDBA.password"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("masterkey");
    // The multiline option lets ^ match at any line of the file, not just the first. The quotes
    // are optional: ISC_PASSWORD="abc" and ISC_PASSWORD=abc both give abc.
    static const QRegularExpression re(QStringLiteral("^ISC_PASSWORD=\"?([^\"\\n]*)\"?"), QRegularExpression::MultilineOption);
    auto m = re.match(QString::fromUtf8(f.readAll()));
    return m.hasMatch() ? m.captured(1) : QStringLiteral("masterkey");
}

bool FirebirdServer::available(QString *why)
{
    QTcpSocket s;
    s.connectToHost(host(), 3050);
    if (s.waitForConnected(2000))
        return true;
    // Looked at only after the connection failed, so a server that answers counts even if this
    // file exists.
    QFile impossivel(QStringLiteral(PDV_FBSERVER_DIR "/sem-servidor"));
    if (impossivel.open(QIODevice::ReadOnly)) {
        if (why)
            *why = QStringLiteral("this machine cannot run a Firebird server: ")
                   + QString::fromUtf8(impossivel.readAll()).trimmed();
        return false;
    }
    const QString falta = QStringLiteral(
        "no Firebird server on 127.0.0.1:3050, though the test command was to start one (ctest's "
        "start_firebird_server, or tests/support/fbserver.sh start " PDV_FBSERVER_DIR ")");
    // Records a non-fatal failure and goes on, so the caller still gets the reason; the test
    // counts as failed even if the caller then skips.
    ADD_FAILURE() << falta.toStdString();
    if (why)
        *why = falta;
    return false;
}

namespace {

// Gives a file or folder to the server's user (when we may).
void entregaAoServidor(const QString &path)
{
    // Without a "firebird" account getpwnam gives null and the owner stays as it is.
    if (struct passwd *pw = getpwnam("firebird"))
        if (chown(QFile::encodeName(path).constData(), pw->pw_uid, pw->pw_gid) != 0) {
            // Not root: the server may still write there if the folder allows it.
        }
}

// A new name in the server's folder, which the server's user can write.
QString novoCaminho(const QString &fileName)
{
    const QString dir = QStringLiteral(PDV_FBSERVER_DIR) + QStringLiteral("/db");
    QDir().mkpath(dir);
    entregaAoServidor(dir);
    // Replaces the whole permission set: owner and group get full access, other users none.
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                   | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup);
    // The first eight hex digits of a UUID make the name unique: "loja.fdb" becomes, say,
    // "1b9d6bcd-loja.fdb", so repeated calls with one name do not collide.
    return dir + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8) + QLatin1Char('-')
           + fileName;
}

}

QString FirebirdServer::createDatabase(const QString &fileName)
{
    const QString name = host() + QLatin1Char(':') + novoCaminho(fileName);
    db::Database::createDatabase(name, user(), password());
    return name;
}

QString FirebirdServer::copyDatabase(const QString &sourceFile, const QString &fileName)
{
    const QString path = novoCaminho(fileName);
    // QFile::copy does not overwrite; an existing target counts as a failure too.
    if (!QFile::copy(sourceFile, path))
        throw std::runtime_error(("não copiou " + sourceFile + " para " + path).toStdString());
    // The copy takes over the template's permissions, so a read-only template would otherwise give
    // a database that cannot be written.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                    | QFileDevice::WriteGroup);
    entregaAoServidor(path);
    return host() + QLatin1Char(':') + path;
}

void FirebirdServer::dropDatabase(const QString &name)
{
    db::Database d(name, {QStringLiteral("user_name=") + user(), QStringLiteral("password=") + password()});
    try {
        d.dropDatabase();
    } catch (...) {
        QFile::remove(name.mid(name.indexOf(QLatin1Char(':')) + 1));
    }
}

}
