#pragma once
// Every database file keeps the engine's forced writes: each page is written
// synchronously, in the engine's careful order (data, index and blob pages
// before the page that marks the commit), so a power cut leaves every
// committed transaction whole. Database::open switches them back on for a
// file left unforced (by an earlier version of the program).

#include <QString>
#include <QStringList>

namespace pdv::db {

class Database;

// True when the last connect of `db` found its file unforced and switched
// its forced writes back on: for the shop's log, once.
bool forcedWritesRestored(const Database &db);

// Sets a database's forced-writes flag through an attachment of its own
// (the owner's rights; params as Database takes them). Throws DbError.
void setForcedWrites(const QString &name, const QStringList &params, bool on);

// A file being built from scripts (createDatabaseFromScripts): created and
// filled with its pages unforced, as nobody uses it before it is whole and
// it is thrown away when a script fails. finish() turns its forced writes on
// and waits until the file is on the disk.
class UnforcedBuild {
public:
    UnforcedBuild(const QString &name, const QStringList &params);
    ~UnforcedBuild();
    UnforcedBuild(const UnforcedBuild &) = delete;
    UnforcedBuild &operator=(const UnforcedBuild &) = delete;
    void finish();

private:
    QString m_name;
    QStringList m_params;
    bool m_building = true;
};

}
