#pragma once
// A connection to one Firebird database: a file opened with the embedded
// engine ("/data/pdv.fdb") or a database on a server ("host:/path/db.fdb").

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <QString>
#include <QStringList>

namespace Firebird { class IAttachment; }

namespace pdv::db {

class Transaction;
class StatementPool;
class DbError;

class Database {
public:
    Database();
    explicit Database(const QString &databaseName, const QStringList &params = {});
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // The name as Firebird takes it: a path, or "host:path" for a server.
    void setDatabaseName(const QString &name);
    QString databaseName() const { return m_name; }

    // Connection parameters in the "name=value" form: user_name, password,
    // lc_ctype (WIN1252 when absent), sql_role_name. Changing them takes
    // effect on the next connect.
    void setParams(const QStringList &params) { m_params = params; }
    QStringList params() const { return m_params; }
    QString param(const QString &name) const;
    void setParam(const QString &name, const QString &value);

    void open();
    void close();
    // Takes over the open connection of `other` instead of attaching again
    // (the connect hooks run as open() runs them); `other` is left closed
    // without detaching. Nothing happens when this one is already open or
    // `other` is not; `other` must have no transaction.
    void adopt(Database &other);
    // Rolls back every transaction running on this connection, leaving it
    // open (the end of a run asked for from outside).
    void rollbackAll() noexcept;
    void setConnected(bool connected) { connected ? open() : close(); }
    bool connected() const { return m_attachment != nullptr; }
    // A live round trip to the engine: false when the connection is gone
    // (server down, file removed, network cut) even if it was open; the
    // connection is then lost.
    bool testConnected();

    // The connection went away while open (the server stopped, the network
    // cut, the attachment ended from outside), found by the first call that
    // failed for it, which let go of all it held of the engine. Until open()
    // (or close()) is called, every statement and transaction on it fails at
    // once with ConnectionLost, and none connects anew by itself: the work
    // that was under way when it went must not go on, unaware, on a new
    // connection; the program decides where to connect again.
    bool lost() const { return m_lost; }
    // A call on this connection failed with `e`: one that failed because
    // the connection went away leaves it lost.
    void noteFailure(const DbError &e) noexcept;
    // Opens the connection unless it is open; a lost one is refused.
    void ensureOpen();
    // What a call on a lost connection raises.
    static DbError lostError();

    // The next value of a generator. The name must come from the program,
    // never from what a user typed.
    int64_t genId(const QString &generator, int64_t step = 1);

    // Runs one statement in its own transaction and commits it.
    void executeImmediate(const QString &sql);

    // Called around connect and disconnect, for the connection log.
    std::function<void()> beforeConnect, afterConnect, beforeDisconnect, afterDisconnect;

    // The page size of a new database. The file's safety after a power cut
    // assumes a page reaches the disk whole, and disks of 4 KB sectors write
    // only 4096 bytes at once: a page of 8192 cut in half keeps rows of two
    // moments side by side that no validation sees. A file made with 8192
    // is converted by pdv-dbtool convert-pages.
    static constexpr int defaultPageSize = 4096;
    // Creates a new database file (or server database); it is left closed.
    // Character set WIN1252, page size defaultPageSize unless given.
    static void createDatabase(const QString &name, const QString &user, const QString &password,
                               int pageSize = defaultPageSize);
    // Drops the connected database: closes it and removes the file.
    void dropDatabase();

    Firebird::IAttachment *attachment() const { return m_attachment; }
    // Changes on every connect, so statements prepared on an older
    // attachment know to prepare again.
    uint64_t generation() const { return m_generation; }
    // Text travels as Windows-1252 (the usual lc_ctype) or else as UTF-8.
    bool isWin1252() const { return m_win1252; }
    // Expires with the connection object, so statements that outlive it
    // know not to touch it.
    std::weak_ptr<const void> lifeToken() const { return m_life; }
    // Statements kept prepared for the transactions that ask for it
    // (Transaction::setKeepStatements); freed when the connection closes.
    StatementPool &statementPool();
    void clearStatementPool();
    size_t keptStatements() const;

    // Waits until every page written to an embedded database's file is on
    // the disk; nothing for a server's database, whose server forces its
    // own pages.
    void syncFile();

private:
    friend class Transaction;
    friend class ReconnectAttempt;
    // A connection of the layer's own, left out of the list of the run's
    // connections (closeAllConnections).
    struct Unlisted {};
    Database(const QString &databaseName, const QStringList &params, Unlisted);
    void attach(bool create, int pageSize);
    // forceWrite: 0 or 1 sets the file's forced-writes flag, -1 leaves it.
    Firebird::IAttachment *attachWith(bool create, int pageSize, int forceWrite);
    void registerTransaction(Transaction *t);
    void unregisterTransaction(Transaction *t);
    // Lets go of the attachment and of everything on it without a word to
    // the engine, which is gone.
    void markLost() noexcept;
    // A new attachment: the runs the last one lost are over.
    void forgetLostRuns() noexcept;

    QString m_name;
    QStringList m_params;
    Firebird::IAttachment *m_attachment = nullptr;
    uint64_t m_generation = 0;
    bool m_lost = false;
    bool m_win1252 = true;
    std::vector<Transaction *> m_transactions;
    std::shared_ptr<const void> m_life = std::make_shared<int>(0);
    StatementPool *m_pool = nullptr;
};

// One attempt to connect a lost connection again, on a thread of its own:
// the caller's thread (the screen's) never waits on the network. Made on
// the connection's thread, asked finished() as often as wanted (it never
// blocks), then takeOver() there. An attempt still running when the object
// goes is waited for.
class ReconnectAttempt {
public:
    // Tries the connection's database with its parameters, the connect
    // itself limited to `connectTimeoutSeconds`.
    explicit ReconnectAttempt(const Database &db, int connectTimeoutSeconds = 5);
    ~ReconnectAttempt();
    ReconnectAttempt(const ReconnectAttempt &) = delete;
    ReconnectAttempt &operator=(const ReconnectAttempt &) = delete;

    bool finished() const { return m_finished; }
    // Finished with the database attached.
    bool succeeded() const;
    // The connection (closed or lost) opened with what the attempt attached,
    // its connect hooks run: true. False, with error(), when the attempt
    // failed; an unfinished one is waited for.
    bool takeOver(Database &db);
    QString error() const;

private:
    std::unique_ptr<Database> m_probe;
    std::thread m_thread;
    std::atomic<bool> m_finished{false};
    QString m_error;
};

// The end of a run asked for from outside: every transaction of every
// connection object alive rolled back, then every connection closed. For the
// thread that uses the connections (the program's main thread).
void rollbackAllConnections() noexcept;
void closeAllConnections() noexcept;

// "host:path" names go to a server; anything else is a file for the embedded engine.
bool isServerName(const QString &databaseName);

}
