#include "platform/db/Transaction.h"

#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/FbApi.h"

namespace pdv::db {

Transaction::Transaction(Database *db)
{
    setDatabase(db);
}

Transaction::~Transaction()
{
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
    if (m_handle)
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
    if (m_handle)
        throw DbError::usage(QStringLiteral("A transação já está ativa."));
    if (!m_db)
        throw DbError::usage(QStringLiteral("Transação sem banco de dados."));
    if (!m_db->connected())
        m_db->open();
    unsigned char tpb[16];
    unsigned n = 0;
    tpb[n++] = isc_tpb_version3;
    tpb[n++] = readOnly ? isc_tpb_read : isc_tpb_write;
    if (isolation == Isolation::ReadCommitted) {
        tpb[n++] = isc_tpb_read_committed;
        tpb[n++] = isc_tpb_rec_version;
    } else {
        tpb[n++] = isc_tpb_concurrency;
    }
    if (m_lockTimeout > 0) {
        tpb[n++] = isc_tpb_wait;
        tpb[n++] = isc_tpb_lock_timeout;
        tpb[n++] = 1;
        tpb[n++] = static_cast<unsigned char>(std::min(m_lockTimeout, 255));
    } else {
        tpb[n++] = isc_tpb_nowait;
    }
    FbStatus st;
    m_handle = m_db->attachment()->startTransaction(&st, n, tpb);
    if (st.failed())
        m_handle = nullptr;
    st.check();
    m_runReadOnly = readOnly;
}

void Transaction::commit()
{
    if (!m_handle)
        throw DbError::usage(QStringLiteral("Não há transação ativa para confirmar."));
    FbStatus st;
    m_handle->commit(&st);
    // On failure the transaction stays open so the caller can roll it back.
    st.check();
    m_handle = nullptr;
}

void Transaction::commitRetaining()
{
    if (!m_handle)
        throw DbError::usage(QStringLiteral("Não há transação ativa para confirmar."));
    FbStatus st;
    m_handle->commitRetaining(&st);
    st.check();
}

void Transaction::rollback()
{
    if (!m_handle)
        return;
    FbStatus st;
    m_handle->rollback(&st);
    if (st.failed()) {
        // A lost connection cannot roll back; the engine discards the work itself.
        m_handle->release();
        m_handle = nullptr;
        st.check();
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
    if (!m_handle)
        return;
    FbStatus st;
    m_handle->rollbackRetaining(&st);
    st.check();
}

void Transaction::releaseOnDisconnect()
{
    if (!m_handle)
        return;
    FbStatus st;
    m_handle->rollback(&st);
    if (st.failed())
        m_handle->release();
    m_handle = nullptr;
}

}
