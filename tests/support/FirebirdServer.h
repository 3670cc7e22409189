#pragma once
// The Firebird server that the test command starts on 127.0.0.1 (see
// fbserver.sh). Tests that need it skip themselves only where the machine
// cannot run one (fbserver.sh leaves the reason in its folder); anywhere
// else a missing server is a failure of the test.

#include <QString>

namespace pdv::test {

class FirebirdServer {
public:
    // True when the server answers. Otherwise false with the reason, for the
    // caller to skip; unless fbserver.sh said this machine cannot run a
    // server (not root, package missing), the test is also marked failed:
    // the test command was to start one, so its absence is a fault.
    static bool available(QString *why = nullptr);
    static QString host() { return QStringLiteral("127.0.0.1"); }
    static QString user() { return QStringLiteral("SYSDBA"); }
    static QString password();
    // Creates an empty database on the server; returns its "host:path" name.
    static QString createDatabase(const QString &fileName);
    // A copy of a database file (a test template) in the server's folder,
    // owned by the server's user; returns its "host:path" name.
    static QString copyDatabase(const QString &sourceFile, const QString &fileName);
    // Removes the database file made by createDatabase or copyDatabase.
    static void dropDatabase(const QString &name);
};

}
