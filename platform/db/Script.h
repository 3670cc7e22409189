#pragma once
// SQL scripts in the isql style: statements ended by ";", "SET TERM" to
// change the terminator around procedure bodies, comments anywhere.

#include <QString>
#include <QStringList>
#include <vector>

namespace pdv::db {

class Database;

struct ScriptStatement {
    QString sql;
    int line = 0; // where it starts, 1-based
};

// Splits a script into statements. "SET TERM", "COMMIT", "SET SQL DIALECT",
// "SET NAMES" and "SET AUTODDL" lines are consumed here (each statement is
// committed on its own).
std::vector<ScriptStatement> splitScript(const QString &script);

// Runs every statement of the script, each committed in turn. `name` names
// the script in error messages.
void runScript(Database &db, const QString &script, const QString &name = {});

// Every *.sql file of the folder, in file-name order.
QStringList scriptFiles(const QString &folder);

// Runs the script files in order on an open database (UTF-8 files; the
// database stores Windows-1252).
void runScriptFiles(Database &db, const QStringList &files);

// Creates a new database file from the scripts of the folders, in order.
// The file appears only when every script ran: a failure leaves nothing.
// An existing file is an error, never overwritten.
void createDatabaseFromScripts(const QString &path, const QStringList &folders,
                               const QString &user = QStringLiteral("SYSDBA"),
                               const QString &password = QStringLiteral("masterkey"));

}
