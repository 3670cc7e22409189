#include "platform/db/Transaction.h"

#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/FbApi.h"

#include <algorithm>
#include <vector>
#include <mutex>
#include <unordered_map>

namespace pdv::db {

namespace {

// The read-only read-committed transaction each connection shares among its
// read-only runs.
std::mutex g_sharedMutex;
std::unordered_map<const Database *, Firebird::ITransaction *> g_shared;

constexpr int kDefaultLockTimeout = 10;

std::vector<unsigned char> buildTpb(bool readOnly, Transaction::Isolation isolation, int lockTimeout,
                                    const QStringList &protectedRead = {})
{
    std::vector<unsigned char> tpb;
    tpb.push_back(isc_tpb_version3);
    tpb.push_back(readOnly ? isc_tpb_read : isc_tpb_write);
    if (isolation == Transaction::Isolation::ReadCommitted) {
        tpb.push_back(isc_tpb_read_committed);
        tpb.push_back(isc_tpb_rec_version);
    } else {
        tpb.push_back(isc_tpb_concurrency);
    }
    if (lockTimeout > 0) {
        tpb.push_back(isc_tpb_wait);
        tpb.push_back(isc_tpb_lock_timeout);
        tpb.push_back(1);
        tpb.push_back(static_cast<unsigned char>(std::min(lockTimeout, 255)));
    } else {
        tpb.push_back(isc_tpb_nowait);
    }
    for (const QString &table : protectedRead) {
        const QByteArray name = table.toUpper().toLatin1();
        tpb.push_back(isc_tpb_lock_read);
        tpb.push_back(static_cast<unsigned char>(name.size()));
        tpb.insert(tpb.end(), name.begin(), name.end());
        tpb.push_back(isc_tpb_protected);
    }
    return tpb;
}

// Raises the failure of a call on `db`, which learns of a lost connection.
void checkOn(FbStatus &st, Database *db)
{
    try {
        st.check();
    } catch (const DbError &e) {
        if (db)
            db->noteFailure(e);
        throw;
    }
}

Firebird::ITransaction *startOn(Database &db, bool readOnly, Transaction::Isolation isolation, int lockTimeout,
                                const QStringList &protectedRead = {})
{
    db.ensureOpen();
    const std::vector<unsigned char> tpb = buildTpb(readOnly, isolation, lockTimeout, protectedRead);
    FbStatus st;
    Firebird::ITransaction *t = db.attachment()->startTransaction(&st, unsigned(tpb.size()), tpb.data());
    if (st.failed())
        t = nullptr;
    checkOn(st, &db);
    return t;
}

Firebird::ITransaction *sharedReadOnly(Database &db)
{
    std::lock_guard lock(g_sharedMutex);
    Firebird::ITransaction *&t = g_shared[&db];
    if (!t) {
        try {
            t = startOn(db, true, Transaction::Isolation::ReadCommitted, kDefaultLockTimeout);
        } catch (...) {
            g_shared.erase(&db);
            throw;
        }
    }
    return t;
}

// A shared transaction the engine no longer knows (its connection lost, or
// ended from outside) is dropped, for the next run to start a new one.
void checkSharedReadOnly(const Database &db)
{
    std::lock_guard lock(g_sharedMutex);
    const auto it = g_shared.find(&db);
    if (it == g_shared.end())
        return;
    const unsigned char items[] = {isc_info_tra_id, isc_info_end};
    unsigned char buf[16];
    FbStatus st;
    it->second->getInfo(&st, sizeof items, items, sizeof buf, buf);
    if (!st.failed())
        return;
    it->second->release();
    g_shared.erase(it);
}

}

// For the connection just opened: its shared read-only transaction started
// now, so that not even the first look-up writes a page. One that cannot
// start now starts at the first look-up, which then reports why.
void beginSharedReadOnly(Database &db) noexcept
{
    try {
        sharedReadOnly(db);
    } catch (...) {
    }
}

// For the connection: its shared read-only transaction ended (committed
// when `alive`, else only released: the connection is gone).
void endSharedReadOnly(const Database *db, bool alive) noexcept
{
    Firebird::ITransaction *t = nullptr;
    {
        std::lock_guard lock(g_sharedMutex);
        const auto it = g_shared.find(db);
        if (it == g_shared.end())
            return;
        t = it->second;
        g_shared.erase(it);
    }
    FbStatus st;
    if (alive)
        t->commit(&st);
    if (!alive || st.failed())
        t->release();
}

// The connection `from` handed its attachment to `to`, with the transaction.
void moveSharedReadOnly(const Database *from, const Database *to) noexcept
{
    std::lock_guard lock(g_sharedMutex);
    const auto it = g_shared.find(from);
    if (it == g_shared.end())
        return;
    Firebird::ITransaction *t = it->second;
    g_shared.erase(it);
    g_shared[to] = t;
}

Transaction::Transaction(Database *db)
{
    setDatabase(db);
}

Transaction::~Transaction()
{
    m_pending = false;
    if (m_shared) {
        m_handle = nullptr;
        m_shared = false;
    }
    if (m_handle) {
        FbStatus st;
        m_handle->rollback(&st);
        if (st.failed())
            m_handle->release();
        m_handle = nullptr;
    }
    if (m_db)
        m_db->unregisterTransaction(this);
}

void Transaction::setDatabase(Database *db)
{
    if (db == m_db)
        return;
    if (inTransaction())
        throw DbError::usage(QStringLiteral("Não é possível trocar o banco de uma transação ativa."));
    if (m_db)
        m_db->unregisterTransaction(this);
    m_db = db;
    if (m_db)
        m_db->registerTransaction(this);
}

void Transaction::startTransaction()
{
    start(m_readOnly, m_isolation);
}

void Transaction::startReadOnly()
{
    start(true, m_isolation);
}

void Transaction::startReadOnlySnapshot()
{
    start(true, Isolation::Snapshot);
}

void Transaction::start(bool readOnly, Isolation isolation)
{
    if (m_db && m_db->lost())
        throw Database::lostError();
    if (inTransaction())
        throw DbError::usage(QStringLiteral("A transação já está ativa."));
    if (!m_db)
        throw DbError::usage(QStringLiteral("Transação sem banco de dados."));
    m_db->ensureOpen();
    // Reads never wait on a row in read committed with record versions: the
    // lock time-out of the shared run changes nothing for them.
    if (readOnly && isolation == Isolation::ReadCommitted) {
        m_handle = sharedReadOnly(*m_db);
        m_shared = true;
    } else if (isolation == Isolation::ReadCommitted) {
        m_pending = true;
    } else {
        m_handle = startOn(*m_db, readOnly, isolation, m_lockTimeout, readOnly ? QStringList() : m_protectedRead);
    }
    m_runReadOnly = readOnly;
}

void Transaction::ensureStarted()
{
    if (!inTransaction())
        startTransaction();
    handle();
}

Firebird::ITransaction *Transaction::handle()
{
    if (m_pending) {
        m_handle = startOn(*m_db, false, m_isolation, m_lockTimeout, m_protectedRead);
        m_pending = false;
    }
    return m_handle;
}

void Transaction::runOnOwn()
{
    if (!m_shared)
        return;
    m_handle = startOn(*m_db, true, Isolation::ReadCommitted, m_lockTimeout);
    m_shared = false;
}

void Transaction::commit()
{
    // Left open, as any commit that fails, for the caller to roll back.
    if (m_lostRun)
        throw Database::lostError();
    if (m_pending) {
        m_pending = false;
        return;
    }
    if (!m_handle)
        throw DbError::usage(QStringLiteral("Não há transação ativa para confirmar."));
    if (m_shared) {
        m_handle = nullptr;
        m_shared = false;
        return;
    }
    FbStatus st;
    m_handle->commit(&st);
    // On failure the transaction stays open so the caller can roll it back.
    checkOn(st, m_db);
    m_handle = nullptr;
}

void Transaction::commitRetaining()
{
    if (m_lostRun)
        throw Database::lostError();
    if (m_pending)
        return;
    if (!m_handle)
        throw DbError::usage(QStringLiteral("Não há transação ativa para confirmar."));
    if (m_shared)
        return;
    FbStatus st;
    m_handle->commitRetaining(&st);
    checkOn(st, m_db);
}

void Transaction::rollback()
{
    m_pending = false;
    m_lostRun = false;
    if (!m_handle)
        return;
    if (m_shared) {
        // Rolled back after an error, maybe of the shared transaction itself.
        m_handle = nullptr;
        m_shared = false;
        checkSharedReadOnly(*m_db);
        return;
    }
    FbStatus st;
    m_handle->rollback(&st);
    if (st.failed()) {
        // A lost connection cannot roll back; the engine discards the work itself.
        m_handle->release();
        m_handle = nullptr;
        checkOn(st, m_db);
    }
    m_handle = nullptr;
}

void Transaction::rollbackQuietly() noexcept
{
    try {
        rollback();
    } catch (...) {
    }
}

void Transaction::rollbackRetaining()
{
    m_lostRun = false;
    if (!m_handle || m_shared)
        return;
    FbStatus st;
    m_handle->rollbackRetaining(&st);
    checkOn(st, m_db);
}

void Transaction::dropOnLoss() noexcept
{
    if (m_handle || m_pending)
        m_lostRun = true;
    m_pending = false;
    if (m_handle && !m_shared)
        m_handle->release();
    m_handle = nullptr;
    m_shared = false;
}

void Transaction::releaseOnDisconnect()
{
    m_pending = false;
    m_lostRun = false;
    if (!m_handle)
        return;
    if (m_shared) {
        // The connection ends the shared transaction itself.
        m_handle = nullptr;
        m_shared = false;
        return;
    }
    FbStatus st;
    m_handle->rollback(&st);
    if (st.failed())
        m_handle->release();
    m_handle = nullptr;
}

}
