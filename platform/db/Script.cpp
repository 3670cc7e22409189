/*
 * Splits SQL scripts into statements, runs them one by one, and builds a new database file from
 * folders of them. The text goes from scriptFiles to runScriptFiles, then through runScript to
 * splitScript, which keeps each statement's starting line for error messages.
 * createDatabaseFromScripts does all its work on a temporary file beside the target and renames it
 * last, so the order of its steps matters.
 */
#include "platform/db/Script.h"

#include "platform/db/ForcedWrites.h"

#include "platform/base/Win1252.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace pdv::db {

// One forward pass collects text in `current` until the terminator. Literals and comments are
// tested before the terminator, so a ";" inside them splits nothing.
std::vector<ScriptStatement> splitScript(const QString &script)
{
    std::vector<ScriptStatement> out;
    QString term = QStringLiteral(";");
    QString current;
    int line = 1, startLine = 1;
    const qsizetype n = script.size();
    // Ends the collected statement. SET TERM changes `term` for the text that follows, the session
    // commands in `skip` are dropped, and blank text, as between two terminators, adds nothing.
    auto flush = [&]() {
        const QString sql = current.trimmed();
        current.clear();
        if (sql.isEmpty())
            return;
        static const QRegularExpression setTerm(QStringLiteral("^SET\\s+TERM\\s+(\\S+)\\s*$"),
                                                QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression skip(
            QStringLiteral("^(COMMIT(\\s+WORK)?|SET\\s+SQL\\s+DIALECT\\s+\\d+|SET\\s+NAMES\\s+\\S+|SET\\s+AUTODDL\\s+\\S+)$"),
            QRegularExpression::CaseInsensitiveOption);
        auto m = setTerm.match(sql);
        if (m.hasMatch()) {
            term = m.captured(1);
            return;
        }
        if (skip.match(sql).hasMatch())
            return;
        out.push_back({sql, startLine});
    };
    for (qsizetype i = 0; i < n;) {
        const QChar c = script[i];
        // Follows the current line until real text is collected, so blank lines and comments ahead
        // of a statement do not count as its start.
        if (current.trimmed().isEmpty())
            startLine = line;
        if (c == u'\'' || c == u'"') {
            qsizetype j = i + 1;
            while (j < n) {
                if (script[j] == c) {
                    if (j + 1 < n && script[j + 1] == c) { // doubled quote
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // An unclosed literal runs to the end of the script; the min keeps the length within
            // it.
            const QString lit = script.mid(i, std::min(j + 1, n) - i);
            line += int(lit.count(QLatin1Char('\n')));
            current += lit;
            i = j + 1;
        } else if (c == u'-' && i + 1 < n && script[i + 1] == u'-') {
            // Stops at the line break, which the next pass counts and keeps as the separator
            // between words.
            while (i < n && script[i] != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < n && script[i + 1] == u'*') {
            qsizetype j = script.indexOf(QLatin1String("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            line += int(QStringView(script).mid(i, j - i).count(QLatin1Char('\n')));
            current += QLatin1Char(' ');
            i = j;
        } else if (QStringView(script).mid(i, term.size()) == term) {
            flush();
            i += term.size();
        } else if (current.trimmed().isEmpty() && (c == u'S' || c == u's')
                   && QStringView(script).mid(i, 8).compare(QLatin1String("SET TERM"), Qt::CaseInsensitive) == 0) {
            // "SET TERM ^ ;" ends with the old terminator, which may be the new one's prefix.
            qsizetype j = script.indexOf(term, i + 8);
            if (j < 0)
                j = n;
            current = script.mid(i, j - i);
            flush();
            i = j + term.size();
        } else {
            if (c == u'\n')
                ++line;
            current += c;
            ++i;
        }
    }
    // The last statement may come without a terminator.
    flush();
    return out;
}

// The first failure stops the run; statements already executed are not undone here. The error is
// raised again with its kind and codes intact, and only the message gains the script and line.
void runScript(Database &db, const QString &script, const QString &name)
{
    for (const ScriptStatement &s : splitScript(script)) {
        try {
            // Procedure bodies hold ":variables": the text runs as it stands.
            db.executeImmediate(s.sql);
        } catch (const DbError &e) {
            throw DbError(e.kind(),
                          QStringLiteral("Erro no script %1, linha %2:\n%3").arg(name).arg(s.line).arg(e.message()),
                          e.engineText(), e.codes(), e.sqlCode());
        }
    }
}

// The order is by text, so "10.sql" comes before "2.sql"; numbered names need leading zeros. An
// empty folder gives an empty list, a missing one an error.
QStringList scriptFiles(const QString &folder)
{
    QDir dir(folder);
    if (!dir.exists())
        throw DbError::usage(QStringLiteral("Pasta de scripts não encontrada: %1").arg(folder));
    QStringList out;
    for (const QString &f : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name))
        out << dir.filePath(f);
    return out;
}

void runScriptFiles(Database &db, const QStringList &files)
{
    for (const QString &file : files) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            throw DbError::usage(QStringLiteral("Não foi possível ler o script %1").arg(file));
        // Scripts are UTF-8 files; the database stores Windows-1252.
        runScript(db, QString::fromUtf8(f.readAll()), QFileInfo(file).fileName());
    }
}

void createDatabaseFromScripts(const QString &path, const QStringList &folders, const QString &user,
                               const QString &password)
{
    const QString target = QFileInfo(path).absoluteFilePath();
    if (QFileInfo::exists(target))
        throw DbError::usage(QStringLiteral("O banco de dados já existe: %1").arg(target));
    // Gathered before the disk is touched, so a missing folder fails with nothing created.
    QStringList files;
    for (const QString &folder : folders)
        files += scriptFiles(folder);
    const QString temp = target + QStringLiteral(".criando");
    // A run that was cut short may have left its temporary file behind.
    QFile::remove(temp);
    QDir().mkpath(QFileInfo(target).absolutePath());
    try {
        const QStringList params = {QStringLiteral("user_name=") + user, QStringLiteral("password=") + password,
                                    QStringLiteral("lc_ctype=WIN1252")};
        UnforcedBuild build(temp, params);
        Database::createDatabase(temp, user, password);
        Database db(temp, params);
        db.open();
        runScriptFiles(db, files);
        // Closed before build.finish() and the rename, which work on the file itself.
        db.close();
        build.finish();
    } catch (...) {
        // By now unwinding has destroyed `db` and then `build`, so neither still holds the file
        // being removed.
        QFile::remove(temp);
        throw;
    }
    // QFile::rename does not overwrite, so a target that appeared in the meantime is kept and
    // reported as a failure.
    if (!QFile::rename(temp, target)) {
        QFile::remove(temp);
        throw DbError::usage(QStringLiteral("Não foi possível criar o arquivo %1").arg(target));
    }
}

}
