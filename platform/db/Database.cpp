#include "platform/db/Database.h"

#include "platform/db/DbError.h"
#include "platform/db/Engine.h"
#include "platform/db/FbApi.h"
#include "platform/db/ForcedWrites.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/base/Win1252.h"

#include <QFile>
#include <fcntl.h>
#include <unistd.h>
#include <QRegularExpression>
#include <atomic>
#include <mutex>
#include <set>
#include <vector>
#include <utility>

namespace pdv::db {

void destroyStatementPool(StatementPool *pool);
void clearStatementPool(StatementPool *pool);
void beginSharedReadOnly(Database &db) noexcept;
void endSharedReadOnly(const Database *db, bool alive) noexcept;
void moveSharedReadOnly(const Database *from, const Database *to) noexcept;

namespace {
std::atomic<uint64_t> g_generation{0};

// Every connection object alive, for the end of a run.
std::mutex g_allMutex;
std::vector<Database *> g_all;

std::vector<Database *> allConnections()
{
    std::lock_guard lock(g_allMutex);
    return g_all;
}

QString paramName(const QString &entry)
{
    int eq = entry.indexOf(QLatin1Char('='));
    return (eq < 0 ? entry : entry.left(eq)).trimmed().toLower();
}

QString paramValue(const QString &entry)
{
    int eq = entry.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : entry.mid(eq + 1);
}
}

namespace {
std::mutex g_forcedMutex;
// Connections whose last connect switched their file's forced writes back on.
std::set<const Database *> g_restored;
// Files being built from scripts, by name: written unforced until whole.
std::set<QString> g_building;

void markRestored(const Database *db, bool restored)
{
    std::lock_guard lock(g_forcedMutex);
    if (restored)
        g_restored.insert(db);
    else
        g_restored.erase(db);
}

bool beingBuilt(const QString &name)
{
    std::lock_guard lock(g_forcedMutex);
    return g_building.count(name) > 0;
}
}

bool isServerName(const QString &name)
{
    int colon = name.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    // "C:\..." and "c:/..." are Windows drive letters, not hosts.
    if (colon == 1 && name.size() > 2 && (name[2] == u'\\' || name[2] == u'/'))
        return false;
    return true;
}

Database::Database()
{
    std::lock_guard lock(g_allMutex);
    g_all.push_back(this);
}

Database::Database(const QString &databaseName, const QStringList &params)
    : Database()
{
    m_name = databaseName;
    m_params = params;
}

Database::Database(const QString &databaseName, const QStringList &params, Unlisted)
    : m_name(databaseName), m_params(params)
{
}

Database::~Database()
{
    {
        std::lock_guard lock(g_allMutex);
        std::erase(g_all, this);
    }
    try {
        close();
    } catch (...) {
        // A connection that is already gone has nothing left to release.
    }
    // Transactions that outlive the connection must not reach back to it.
    for (Transaction *t : m_transactions)
        t->m_db = nullptr;
    endSharedReadOnly(this, false);
    destroyStatementPool(m_pool);
    markRestored(this, false);
}

void Database::clearStatementPool()
{
    pdv::db::clearStatementPool(m_pool);
}

void Database::setDatabaseName(const QString &name)
{
    m_name = name;
}

QString Database::param(const QString &name) const
{
    const QString key = name.toLower();
    for (const QString &p : m_params)
        if (paramName(p) == key)
            return paramValue(p);
    return {};
}

void Database::setParam(const QString &name, const QString &value)
{
    const QString key = name.toLower();
    for (QString &p : m_params)
        if (paramName(p) == key) {
            p = name + QLatin1Char('=') + value;
            return;
        }
    m_params << name + QLatin1Char('=') + value;
}

namespace {
// The file's forced-writes flag as the engine has it: 1 on, 0 off, -1 unknown.
int forcedWrites(Firebird::IAttachment *att)
{
    const unsigned char items[] = {isc_info_forced_writes, isc_info_end};
    unsigned char buf[32] = {};
    FbStatus st;
    att->getInfo(&st, sizeof items, items, sizeof buf, buf);
    if (st.failed() || buf[0] != isc_info_forced_writes)
        return -1;
    const int len = buf[1] | (buf[2] << 8);
    if (len < 1 || len > 4)
        return -1;
    return isc_portable_integer(buf + 3, static_cast<short>(len)) ? 1 : 0;
}

// The user, password and role of `params` into `dpb`; the character set
// named there, if any, into `charset`.
void insereCredenciais(Firebird::IXpbBuilder *dpb, FbStatus &st, const QStringList &params, QString *charset)
{
    for (const QString &p : params) {
        const QString n = paramName(p);
        const QByteArray v = paramValue(p).toUtf8();
        if (n == QLatin1String("user_name") || n == QLatin1String("user"))
            dpb->insertString(&st, isc_dpb_user_name, v.constData());
        else if (n == QLatin1String("password"))
            dpb->insertString(&st, isc_dpb_password, v.constData());
        else if (n == QLatin1String("lc_ctype") && charset)
            *charset = paramValue(p).trimmed().toUpper();
        else if (n == QLatin1String("sql_role_name"))
            dpb->insertString(&st, isc_dpb_sql_role_name, v.constData());
        else if (n == QLatin1String("connect_timeout"))
            dpb->insertInt(&st, isc_dpb_connect_timeout, paramValue(p).toInt());
    }
}
}

Firebird::IAttachment *Database::attachWith(bool create, int pageSize, int forceWrite)
{
    using namespace Firebird;
    FbStatus st;
    IXpbBuilder *dpb = fbUtil()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
    st.check();
    QString charset = QStringLiteral("WIN1252");
    insereCredenciais(dpb, st, m_params, &charset);
    dpb->insertString(&st, isc_dpb_lc_ctype, charset.toLatin1().constData());
    // A bare path is a file for the embedded engine only: a missing file must
    // not fall through to a local server and its network wait.
    if (!isServerName(m_name))
        dpb->insertString(&st, isc_dpb_config, "Providers=Engine12");
    if (forceWrite >= 0)
        dpb->insertInt(&st, isc_dpb_force_write, forceWrite);
    if (create) {
        dpb->insertString(&st, isc_dpb_set_db_charset, "WIN1252");
        dpb->insertInt(&st, isc_dpb_page_size, pageSize);
        dpb->insertInt(&st, isc_dpb_sql_dialect, 3);
    }
    st.check();
    const QByteArray name = m_name.toLocal8Bit();
    IAttachment *att = create
        ? fbProvider()->createDatabase(&st, name.constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st))
        : fbProvider()->attachDatabase(&st, name.constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
    dpb->dispose();
    st.check(QStringLiteral("[%1]").arg(m_name));
    m_win1252 = charset == QLatin1String("WIN1252");
    return att;
}

bool forcedWritesRestored(const Database &db)
{
    std::lock_guard lock(g_forcedMutex);
    return g_restored.count(&db) > 0;
}

void Database::attach(bool create, int pageSize)
{
    const bool building = beingBuilt(m_name);
    m_attachment = attachWith(create, pageSize, create && building ? 0 : -1);
    markRestored(this, false);
    m_generation = ++g_generation;
    // Every page is written forced (the engine opens the file with O_DSYNC
    // and writes data, index and blob pages before the page that marks the
    // commit): a power cut then leaves the file with every committed
    // transaction whole and nothing of one that was not. A file an earlier
    // version left unforced gets its forced writes back here.
    if (building || forcedWrites(m_attachment) != 0)
        return;
    try {
        // Switching the flag takes the owner's rights; a user without them
        // works on as the file is.
        Firebird::IAttachment *other = attachWith(false, 0, 1);
        FbStatus st;
        other->detach(&st);
        if (st.failed())
            other->release();
    } catch (const DbError &) {
        return;
    }
    // What the unforced runs left in the kernel's cache (and the header
    // page that switched the flag) reaches the disk before the first page
    // written forced.
    syncFile();
    markRestored(this, forcedWrites(m_attachment) == 1);
}

void Database::syncFile()
{
    if (isServerName(m_name))
        return;
    const int fd = ::open(QFile::encodeName(m_name).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fdatasync(fd);
    ::close(fd);
}

void Database::open()
{
    if (m_attachment)
        return;
    if (m_name.trimmed().isEmpty())
        throw DbError::usage(QStringLiteral("Caminho do banco de dados não informado."));
    if (beforeConnect)
        beforeConnect();
    attach(false, 0);
    m_lost = false;
    forgetLostRuns();
    beginSharedReadOnly(*this);
    if (afterConnect)
        afterConnect();
}

void Database::ensureOpen()
{
    if (m_lost)
        throw lostError();
    if (!m_attachment)
        open();
}

DbError Database::lostError()
{
    return DbError(DbError::Kind::ConnectionLost, QStringLiteral("A conexão com o banco de dados foi perdida."));
}

void Database::noteFailure(const DbError &e) noexcept
{
    // A server that cannot be reached any more, for a connection that was
    // open, is the same loss.
    if (e.kind() == DbError::Kind::ConnectionLost || e.kind() == DbError::Kind::ServerUnreachable)
        markLost();
}

void Database::markLost() noexcept
{
    if (!m_attachment)
        return;
    Firebird::IAttachment *att = std::exchange(m_attachment, nullptr);
    m_lost = true;
    for (Transaction *t : std::vector<Transaction *>(m_transactions))
        t->dropOnLoss();
    endSharedReadOnly(this, false);
    // Not connected any more: the kept statements are released, not freed
    // on the engine.
    clearStatementPool();
    att->release();
}

void Database::forgetLostRuns() noexcept
{
    for (Transaction *t : m_transactions)
        t->m_lostRun = false;
}

void Database::adopt(Database &other)
{
    if (m_attachment || !other.m_attachment || &other == this)
        return;
    if (!other.m_transactions.empty())
        throw DbError::usage(QStringLiteral("Conexão com transações abertas não pode ser transferida."));
    other.clearStatementPool();
    if (beforeConnect)
        beforeConnect();
    m_attachment = std::exchange(other.m_attachment, nullptr);
    m_lost = false;
    forgetLostRuns();
    moveSharedReadOnly(&other, this);
    m_win1252 = other.m_win1252;
    markRestored(this, forcedWritesRestored(other));
    markRestored(&other, false);
    m_generation = ++g_generation;
    if (afterConnect)
        afterConnect();
}

void Database::rollbackAll() noexcept
{
    for (Transaction *t : std::vector<Transaction *>(m_transactions))
        t->rollbackQuietly();
}

void Database::close()
{
    if (!m_attachment) {
        // Closed on purpose: the next statement may connect again.
        if (std::exchange(m_lost, false))
            forgetLostRuns();
        return;
    }
    if (beforeDisconnect)
        beforeDisconnect();
    // Transactions left open are rolled back: nothing half-written stays.
    for (Transaction *t : std::vector<Transaction *>(m_transactions))
        t->releaseOnDisconnect();
    endSharedReadOnly(this, true);
    clearStatementPool();
    FbStatus st;
    m_attachment->detach(&st);
    if (st.failed()) {
        // A dead connection cannot detach; drop our handle all the same.
        st.clear();
        m_attachment->release();
    }
    m_attachment = nullptr;
    if (afterDisconnect)
        afterDisconnect();
}

ReconnectAttempt::ReconnectAttempt(const Database &db, int connectTimeoutSeconds)
    : m_probe(new Database(db.databaseName(), db.params(), Database::Unlisted{}))
{
    m_probe->setParam(QStringLiteral("connect_timeout"), QString::number(connectTimeoutSeconds));
    m_thread = std::thread([this] {
        try {
            m_probe->open();
        } catch (const std::exception &e) {
            const auto *db = dynamic_cast<const DbError *>(&e);
            m_error = db ? db->message() : QString::fromUtf8(e.what());
            try {
                m_probe->close();
            } catch (...) {
            }
        }
        m_finished = true;
    });
}

ReconnectAttempt::~ReconnectAttempt()
{
    if (m_thread.joinable())
        m_thread.join();
}

bool ReconnectAttempt::takeOver(Database &db)
{
    if (m_thread.joinable())
        m_thread.join();
    if (!m_probe->connected())
        return false;
    // The attachment goes with the parameters the connection has, not the
    // attempt's own time limit.
    db.close();
    db.adopt(*m_probe);
    return db.connected();
}

bool ReconnectAttempt::succeeded() const
{
    return m_finished && m_probe->connected();
}

QString ReconnectAttempt::error() const
{
    return m_finished ? m_error : QString();
}

void rollbackAllConnections() noexcept
{
    for (Database *db : allConnections())
        db->rollbackAll();
}

void closeAllConnections() noexcept
{
    for (Database *db : allConnections()) {
        try {
            db->close();
        } catch (...) {
            // A connection already gone has nothing left to release.
        }
    }
}

bool Database::testConnected()
{
    if (!m_attachment)
        return false;
    FbStatus st;
    m_attachment->ping(&st);
    if (st.failed()) {
        markLost();
        return false;
    }
    return true;
}

int64_t Database::genId(const QString &generator, int64_t step)
{
    for (QChar c : generator)
        if (!(c.isLetterOrNumber() || c == u'_' || c == u'$'))
            throw DbError::usage(QStringLiteral("Nome de gerador inválido: %1").arg(generator));
    Transaction tr(this);
    Query q(this, &tr);
    q.setSQL(QStringLiteral("SELECT GEN_ID(%1, %2) FROM RDB$DATABASE").arg(generator).arg(step));
    q.open();
    int64_t value = q.field(0).asInt64();
    tr.commit();
    return value;
}

void Database::executeImmediate(const QString &sql)
{
    // A change of the schema must not find its objects held by statements
    // kept prepared; a plain change of rows leaves them.
    static const QRegularExpression dados(QStringLiteral("^\\s*(INSERT|UPDATE|DELETE|MERGE)\\s"),
                                          QRegularExpression::CaseInsensitiveOption);
    if (!dados.match(sql).hasMatch())
        clearStatementPool();
    Transaction tr(this);
    tr.startTransaction();
    FbStatus st;
    const QByteArray text = m_win1252 ? win1252::encode(sql) : sql.toUtf8();
    Firebird::ITransaction *handle = tr.handle();
    m_attachment->execute(&st, handle, 0, text.constData(), 3, nullptr, nullptr, nullptr, nullptr);
    try {
        st.checkSql(sql);
    } catch (const DbError &e) {
        noteFailure(e);
        throw;
    }
    tr.commit();
}

void Database::createDatabase(const QString &name, const QString &user, const QString &password, int pageSize)
{
    Database db(name, {QStringLiteral("user_name=") + user, QStringLiteral("password=") + password});
    db.attach(true, pageSize);
    FbStatus st;
    db.m_attachment->detach(&st);
    db.m_attachment = nullptr;
    st.check();
}

void setForcedWrites(const QString &name, const QStringList &params, bool on)
{
    using namespace Firebird;
    FbStatus st;
    IXpbBuilder *dpb = fbUtil()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
    st.check();
    insereCredenciais(dpb, st, params, nullptr);
    if (!isServerName(name))
        dpb->insertString(&st, isc_dpb_config, "Providers=Engine12");
    dpb->insertInt(&st, isc_dpb_force_write, on ? 1 : 0);
    st.check();
    const QByteArray nome = name.toLocal8Bit();
    IAttachment *att = fbProvider()->attachDatabase(&st, nome.constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
    dpb->dispose();
    st.check(QStringLiteral("[%1]").arg(name));
    att->detach(&st);
    if (st.failed()) {
        st.clear();
        att->release();
    }
}

UnforcedBuild::UnforcedBuild(const QString &name, const QStringList &params) : m_name(name), m_params(params)
{
    std::lock_guard lock(g_forcedMutex);
    g_building.insert(m_name);
}

UnforcedBuild::~UnforcedBuild()
{
    if (!m_building)
        return;
    std::lock_guard lock(g_forcedMutex);
    g_building.erase(m_name);
}

void UnforcedBuild::finish()
{
    {
        std::lock_guard lock(g_forcedMutex);
        g_building.erase(m_name);
        m_building = false;
    }
    setForcedWrites(m_name, m_params, true);
    const int fd = ::open(QFile::encodeName(m_name).constData(), O_RDONLY | O_CLOEXEC);
    const bool gravado = fd >= 0 && ::fdatasync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!gravado)
        throw DbError::usage(QStringLiteral("Não foi possível gravar no disco o arquivo %1").arg(m_name));
}

void Database::dropDatabase()
{
    if (!m_attachment)
        open();
    for (Transaction *t : std::vector<Transaction *>(m_transactions))
        t->releaseOnDisconnect();
    endSharedReadOnly(this, true);
    FbStatus st;
    m_attachment->dropDatabase(&st);
    st.check(QStringLiteral("[%1]").arg(m_name));
    m_attachment = nullptr;
}

void Database::registerTransaction(Transaction *t)
{
    m_transactions.push_back(t);
}

void Database::unregisterTransaction(Transaction *t)
{
    std::erase(m_transactions, t);
}

}
