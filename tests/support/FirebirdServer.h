#pragma once
// The Firebird server that the test command starts on 127.0.0.1 (see
// fbserver.sh). Tests that need it skip themselves when it is not there.

#include <QString>

namespace pdv::test {

class FirebirdServer {
public:
    // False, with the reason, when no server runs (for example not root).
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
