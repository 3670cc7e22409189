#pragma once
// One transaction on a connection. A connection can have any number of them;
// each starts, commits (or commits retaining) and rolls back on its own.

#include <QString>
#include <QStringList>

namespace Firebird { class ITransaction; }

namespace pdv::db {

class Database;

class Transaction {
public:
    enum class Isolation { ReadCommitted, Snapshot };

    explicit Transaction(Database *db = nullptr);
    // An open transaction that goes out of scope is rolled back.
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void setDatabase(Database *db);
    Database *database() const { return m_db; }

    // Read committed with record versions and a lock wait of `lockTimeout`
    // seconds by default: a row held by another station waits, then fails.
    void setIsolation(Isolation i) { m_isolation = i; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    void setLockTimeout(int seconds) { m_lockTimeout = seconds; }
    // Tables this read-write run reserves for protected read from its start
    // to its end: others read them, and any transaction that writes one of
    // them waits until this run ends (and this run waits to start while one
    // writes them). A lock the engine keeps in its lock table, where locking
    // a row would write a new version of it to the disk. For the runs
    // started after it is set.
    void setProtectedRead(const QStringList &tables) { m_protectedRead = tables; }
    // Queries on this transaction leave their prepared statements with the
    // connection for the next query of the same text (a path run again and
    // again, as the emission of every sale).
    void setKeepStatements(bool keep) { m_keepStatements = keep; }
    bool keepStatements() const { return m_keepStatements; }

    // A read-only read-committed run (startReadOnly, or setReadOnly with the
    // default isolation) runs on the connection's one read-only transaction,
    // started when the connection opens and kept open; its commit, rollback and
    // their retaining forms here leave it running, and it ends with the
    // connection. Each statement sees what was committed before it, as in a
    // run of its own, and the engine counts such a transaction committed at
    // its start, so it holds no record version back. Its start and its
    // commit each write a page to the disk in the engine's Classic mode: shared,
    // they are paid once per connection instead of once per look-up. A
    // statement on the monitoring tables (MON$...), whose figures stay fixed
    // for a transaction's life, moves the run to a transaction of its own.
    //
    // A read-write read-committed run starts on the engine at its first
    // statement: a run that ran none (started and committed by a step that
    // then had nothing to do) costs the engine nothing, where a transaction
    // started and ended there writes its start and its commit mark. What a
    // read-committed run sees is decided statement by statement, so the
    // moment it starts on the engine changes nothing of what it reads.
    void startTransaction();
    // Starts this run read-only, whatever setReadOnly says; the next
    // startTransaction() follows the setting again. For look-ups on a
    // transaction that also writes.
    void startReadOnly();
    // A read-only snapshot run of its own (a start and a commit paid, as for
    // a write), for reads that must see one moment of the database across
    // statements. Never for a run kept open: an open snapshot holds old
    // record versions back from garbage collection.
    void startReadOnlySnapshot();
    // The running transaction can only read.
    bool readOnly() const { return inTransaction() && m_runReadOnly; }
    void commit();
    void commitRetaining();
    void rollback();
    void rollbackRetaining();
    // For error paths: rolls back when open and never throws (a connection
    // that is already gone has discarded the work anyway).
    void rollbackQuietly() noexcept;
    // A run its lost connection took away stays "in transaction" until
    // rolled back: its commit fails, never passes for done.
    bool inTransaction() const { return m_handle != nullptr || m_pending || m_lostRun; }
    bool active() const { return inTransaction(); }
    // Starts the transaction when it is not running (queries do this on use),
    // and on the engine when it waits for its first statement.
    void ensureStarted();

    // The engine's transaction, started on it now if it waited for its
    // first statement; null when the run is not started.
    Firebird::ITransaction *handle();

private:
    friend class Database;
    friend class Query;
    // The connection is closing or was lost: drop the handle, rolling back if possible.
    void releaseOnDisconnect();
    // The connection was lost: the handle let go, nothing said to the engine.
    void dropOnLoss() noexcept;
    void start(bool readOnly, Isolation isolation);
    // A run on the connection's shared read-only transaction moves to one of
    // its own, read-only read committed (a look-up of the monitoring tables).
    void runOnOwn();

    Database *m_db = nullptr;
    Firebird::ITransaction *m_handle = nullptr;
    Isolation m_isolation = Isolation::ReadCommitted;
    bool m_readOnly = false;
    bool m_runReadOnly = false;
    int m_lockTimeout = 10;
    bool m_keepStatements = false;
    // The run is on the connection's shared read-only transaction.
    bool m_shared = false;
    // The run is started but waits for its first statement to start on the
    // engine (m_handle null until then).
    bool m_pending = false;
    // The run was under way when its connection was lost.
    bool m_lostRun = false;
    QStringList m_protectedRead;
};

}
