/*
 * Fetches the client library's master, utility and provider interfaces once, on first use, and
 * keeps them for the process, and gives each FbStatus a status object of its own, disposed with
 * it.
 */
#include "platform/db/FbApi.h"

#include "platform/db/DbError.h"

namespace pdv::db {

Firebird::IMaster *fbMaster()
{
    static Firebird::IMaster *master = Firebird::fb_get_master_interface();
    return master;
}

Firebird::IUtil *fbUtil()
{
    static Firebird::IUtil *util = fbMaster()->getUtilInterface();
    return util;
}

Firebird::IProvider *fbProvider()
{
    static Firebird::IProvider *provider = fbMaster()->getDispatcher();
    return provider;
}

FbStatus::FbStatus() : m_status(fbMaster()->getStatus()), m_wrapper(m_status) {}

FbStatus::~FbStatus() { m_status->dispose(); }

void FbStatus::check(const QString &context)
{
    if (failed()) {
        // The error is built first because init() wipes the status it reads from.
        DbError e = DbError::fromStatus(m_status, context);
        m_status->init();
        throw e;
    }
}

void FbStatus::checkSql(const QString &sql)
{
    if (failed()) {
        DbError e = DbError::fromStatement(m_status, sql);
        m_status->init();
        throw e;
    }
}

}
