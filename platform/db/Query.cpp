/*
 * Runs SQL text against Firebird and holds the rows it returns. The text is parsed into named
 * parameters, prepared on the connection, and run by execute(), which packs the parameter values
 * into an input message and decodes what comes back into memory. Cursor calls such as next() and
 * locate() then move over those rows without asking the engine. When the transaction keeps
 * statements, a query done with its prepared statement hands it to the Database's pool, where a
 * later query with the same text finds it. A transaction must be set before anything is prepared
 * or run.
 */
#include "platform/db/Query.h"

#include "platform/base/Win1252.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/FbApi.h"
#include "platform/db/SqlText.h"
#include "platform/db/Transaction.h"

#include <cstring>
#include <utility>

namespace pdv::db {

using namespace Firebird;

namespace {

// Distance between the engine's day count and the Julian day Qt uses: 2000-01-01 is Julian day
// 2451545, so it is sent as 51544.
constexpr int kJulianOffset = 2400001; // ISC_DATE 0 is 1858-11-17
constexpr unsigned kCharsetNone = 0, kCharsetOctets = 1, kCharsetUtf8 = 4, kCharsetWin1252 = 53;

// One parameter as the message describes it. The scale keeps the engine's sign (-2 for two
// decimals), unlike Column::scale. Equality lets execute() see whether the layout of the last run
// still fits.
struct InDesc {
    unsigned type = 0;
    unsigned length = 0;
    int scale = 0;
    int subType = 0;
    unsigned charSet = 0;
    bool operator==(const InDesc &) const = default;
};

bool isText(unsigned t) { return t == SQL_TEXT || t == SQL_VARYING; }
bool isNumber(unsigned t) { return t == SQL_SHORT || t == SQL_LONG || t == SQL_INT64 || t == SQL_FLOAT || t == SQL_DOUBLE || t == SQL_D_FLOAT; }

QDate iscToDate(ISC_DATE d) { return QDate::fromJulianDay(qint64(d) + kJulianOffset); }
QTime iscToTime(ISC_TIME t) { return QTime::fromMSecsSinceStartOfDay(int(t / 10)); }
ISC_DATE dateToIsc(const QDate &d) { return ISC_DATE(d.toJulianDay() - kJulianOffset); }
ISC_TIME timeToIsc(const QTime &t) { return ISC_TIME(t.msecsSinceStartOfDay()) * 10; }

}

// What a prepare yields: the engine's statement and the layouts made from
// its metadata. Owned by one query at a time; a query of a connection that
// keeps its statements hands it to the connection's pool instead of freeing
// it, and the next query of the same text takes it from there.
struct PreparedStatement {
    PreparedStatement() = default;
    PreparedStatement(const PreparedStatement &) = delete;
    PreparedStatement &operator=(const PreparedStatement &) = delete;
    ~PreparedStatement() { free(); }

    IStatement *stmt = nullptr;
    // Database::generation() at the time of the prepare. A different number now means the handle
    // is no longer good on that Database.
    uint64_t generation = 0;
    // Weak, so a statement can outlive the Database and find that out before touching db.
    std::weak_ptr<const void> preparedOn;
    Database *db = nullptr; // valid while preparedOn has not expired
    unsigned stmtType = 0;
    IMessageMetadata *inMeta = nullptr;   // as prepared
    IMessageMetadata *outMeta = nullptr;
    std::vector<InDesc> preparedIn;
    // The input layout of the last run, reused while the value types stay.
    std::vector<InDesc> lastIn;
    IMessageMetadata *lastInMeta = nullptr;
    // Offsets into the message laid out by lastInMeta, not inMeta; they are refilled when
    // lastInMeta is rebuilt.
    std::vector<unsigned> inOffsets, inNullOffsets;
    unsigned inLength = 0;
    std::vector<Column> columns;
    // The columns with their name index, made once per prepare: each run
    // copies it (shared data) instead of upper-casing and hashing names again.
    ResultSet shape;
    std::vector<unsigned> outOffsets, outNullOffsets;
    unsigned outLength = 0;

    bool usable() const
    {
        // The order matters: the token is tested before db is dereferenced, as the Database may be
        // gone. The generation test then rejects a handle from an earlier connection even though
        // db is valid and connected.
        return stmt && !preparedOn.expired() && db && db->connected() && db->generation() == generation;
    }

    // Takes over the handles and layouts of o. What this object held is freed first, and the
    // pointers in o are set to null, so that its closing free() releases nothing that was moved.
    void moveFrom(PreparedStatement &o)
    {
        free();
        stmt = std::exchange(o.stmt, nullptr);
        generation = o.generation;
        preparedOn = std::move(o.preparedOn);
        db = o.db;
        stmtType = o.stmtType;
        inMeta = std::exchange(o.inMeta, nullptr);
        outMeta = std::exchange(o.outMeta, nullptr);
        preparedIn = std::move(o.preparedIn);
        lastIn = std::move(o.lastIn);
        lastInMeta = std::exchange(o.lastInMeta, nullptr);
        inOffsets = std::move(o.inOffsets);
        inNullOffsets = std::move(o.inNullOffsets);
        inLength = o.inLength;
        columns = std::move(o.columns);
        shape = std::move(o.shape);
        outOffsets = std::move(o.outOffsets);
        outNullOffsets = std::move(o.outNullOffsets);
        outLength = o.outLength;
        o.free();
    }

    // Can be called repeatedly, as each pointer becomes null once released. The statement goes
    // through usable(), which needs stmt still set, so stmt is cleared last.
    void free()
    {
        if (lastInMeta) { lastInMeta->release(); lastInMeta = nullptr; }
        if (inMeta) { inMeta->release(); inMeta = nullptr; }
        if (outMeta) { outMeta->release(); outMeta = nullptr; }
        if (stmt) {
            // A statement of a closed connection cannot be freed on the server any more.
            if (usable()) {
                // A successful free() also ends the interface object, so release() is called only
                // when it fails; doing both would release it twice.
                FbStatus st;
                stmt->free(&st);
                if (st.failed()) {
                    st.clear();
                    stmt->release();
                }
            } else {
                stmt->release();
            }
            stmt = nullptr;
        }
        // The descriptions go together with lastInMeta; a later run must not match them against a
        // layout that is gone.
        lastIn.clear();
        columns.clear();
        shape = ResultSet();
    }
};

// Prepared statements a connection keeps between the queries that use
// them, by SQL text, at most one per text. Emptied when the connection
// closes or is lost, and before any statement run by text alone (schema
// changes must not find their tables held by statements kept here).
class StatementPool {
public:
    // Past this number the front entry goes. That is the one given back longest ago, since take()
    // removes entries and give() appends them.
    static constexpr size_t kMaximo = 64;

    // Hands over ownership and removes the entry, so two queries with the same text cannot share
    // one statement: the second finds nothing and prepares its own.
    std::unique_ptr<PreparedStatement> take(const QString &sql)
    {
        for (auto it = m_itens.begin(); it != m_itens.end(); ++it) {
            if (it->first != sql)
                continue;
            std::unique_ptr<PreparedStatement> p = std::move(it->second);
            m_itens.erase(it);
            if (p->usable())
                return p;
            return nullptr; // freed here: prepared on a connection that is gone
        }
        return nullptr;
    }

    void give(const QString &sql, std::unique_ptr<PreparedStatement> p)
    {
        for (const auto &item : m_itens)
            if (item.first == sql)
                return; // one per text is enough; this one is freed
        m_itens.emplace_back(sql, std::move(p));
        if (m_itens.size() > kMaximo)
            m_itens.erase(m_itens.begin());
    }

    void clear() { m_itens.clear(); }
    size_t size() const { return m_itens.size(); }

private:
    std::vector<std::pair<QString, std::unique_ptr<PreparedStatement>>> m_itens;
};

// The delete is done where StatementPool is a complete type; through a mere forward declaration
// its destructor would not run and the statements would not be freed.
void destroyStatementPool(StatementPool *pool) { delete pool; }

void clearStatementPool(StatementPool *pool)
{
    if (pool)
        pool->clear();
}

// Made on first use. Until then m_pool is null, which keptStatements() and clearStatementPool()
// allow for.
StatementPool &Database::statementPool()
{
    if (!m_pool)
        m_pool = new StatementPool;
    return *m_pool;
}

size_t Database::keptStatements() const { return m_pool ? m_pool->size() : 0; }

// The inherited part can move to and from the pool. The fields added here stay with the query, so
// they have to be filled in again when a kept statement is taken.
struct Query::Impl : PreparedStatement {
    ~Impl()
    {
        affectedPending = false; // nobody can read it any more
        freeStatement();
    }

    ParsedSql parsed;
    // The text reads the monitoring tables (MON$...).
    bool monitoring = false;
    std::vector<unsigned char> inBuf, outBuf;
    FbStatus st;
    // Prepared on a transaction whose connection keeps its statements.
    bool keep = false;
    // The text the statement was prepared from, which is its key in the pool.
    QString keptSql;

    // Rows changed by the last insert, update or delete. The engine is asked
    // only when the program reads the count: asking after every run costs an
    // engine call (a round trip to a server) that most statements never need.
    bool affectedPending = false;
    int64_t affected = 0;

    bool statementUsable() const { return usable(); }

    // Asks at most once per run, as the flag is cleared before the call. An engine error counts as
    // 0 rows instead of raising, since this also runs while a statement is being freed.
    void resolveAffected()
    {
        if (!affectedPending)
            return;
        affectedPending = false;
        affected = 0;
        if (statementUsable()) {
            affected = int64_t(stmt->getAffectedRecords(&st));
            if (st.failed()) {
                st.clear();
                affected = 0;
            }
        }
    }

    // The count is read first, because only this statement can give it and it may be about to pass
    // to another query. After a hand-over this object is empty and the last free() has nothing to
    // do; otherwise that call frees the statement.
    void freeStatement()
    {
        resolveAffected();
        if (keep && usable()) {
            auto p = std::make_unique<PreparedStatement>();
            p->moveFrom(*this);
            db->statementPool().give(keptSql, std::move(p));
        }
        keep = false;
        free();
    }
};

Query::Query(Database *db, Transaction *tr) : m_db(db), m_tr(tr), m_impl(std::make_unique<Impl>()) {}

Query::~Query() = default;

// A prepared statement belongs to one connection, so another database means giving it up and
// preparing again on the next run.
void Query::setDatabase(Database *db)
{
    if (db != m_db) {
        unprepare();
        m_db = db;
    }
}

// A Firebird statement belongs to the connection and not to a transaction, so a prepared one
// stays. The transaction's database is adopted only when none was set.
void Query::setTransaction(Transaction *tr)
{
    m_tr = tr;
    if (tr && !m_db)
        m_db = tr->database();
}

// Setting the same text again keeps both the open result and the prepared statement. A new text
// drops both, but m_params stays until parseIfNeeded() has copied its values.
void Query::setSQL(const QString &sql)
{
    if (sql == m_sql)
        return;
    close();
    unprepare();
    m_sql = sql;
    m_parsed = false;
}

// Goes through setSQL(), so adding a line drops a prepared statement; parsing waits until the
// parameters or a run need it.
void Query::sqlAdd(const QString &line)
{
    setSQL(m_sql.isEmpty() ? line : m_sql + QLatin1Char('\n') + line);
}

void Query::parseIfNeeded()
{
    if (m_parsed)
        return;
    m_impl->parsed = parseSql(m_sql);
    m_impl->monitoring = m_sql.contains(QLatin1String("MON$"), Qt::CaseInsensitive);
    std::vector<Param> params;
    params.reserve(size_t(m_impl->parsed.names.size()));
    for (const QString &name : m_impl->parsed.names) {
        Param p(name);
        // m_params still holds the old list here, so a value survives a change of text under the
        // same name: with ID set to 7, a new text that also uses :ID starts with 7.
        if (Param *old = findParam(name))
            p.setValue(old->value());
        params.push_back(p);
    }
    // References got earlier from param() or paramByName() end here, because the old list is
    // replaced. Fetch them again after changing the text.
    m_params = std::move(params);
    m_parsed = true;
}

Param *Query::findParam(const QString &name)
{
    for (Param &p : m_params)
        if (p.name().compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

Param &Query::paramByName(const QString &name)
{
    parseIfNeeded();
    if (Param *p = findParam(name))
        return *p;
    throw DbError::usage(QStringLiteral("Parâmetro \"%1\" não encontrado no comando SQL.").arg(name));
}

Param &Query::param(int index)
{
    parseIfNeeded();
    if (index < 0 || index >= int(m_params.size()))
        throw DbError::usage(QStringLiteral("Parâmetro %1 não existe no comando SQL.").arg(index));
    return m_params[size_t(index)];
}

int Query::paramCount()
{
    parseIfNeeded();
    return int(m_params.size());
}

QStringList Query::paramNames()
{
    parseIfNeeded();
    return m_impl->parsed.names;
}

bool Query::hasParam(const QString &name)
{
    parseIfNeeded();
    return findParam(name) != nullptr;
}

void Query::clearParams()
{
    for (Param &p : m_params)
        p.clear();
}

// Asks about the query's current database, while usable() asks about the one the statement was
// prepared on. A changed generation makes this false, and prepareStatement() then starts over.
bool Query::prepared() const
{
    return m_impl->stmt && m_db && m_db->connected() && m_impl->generation == m_db->generation();
}

void Query::unprepare()
{
    m_impl->freeStatement();
}

// execute() calls prepareStatement() directly, not this method, so a single notingLoss() surrounds
// a whole run and a failure is noted once.
void Query::prepare()
{
    notingLoss([this] { prepareStatement(); });
}

template<typename F>
void Query::notingLoss(F f)
{
    try {
        f();
    } catch (const DbError &e) {
        // The connection learns it went away from the statement that found out.
        if (Database *db = m_db ? m_db : m_tr ? m_tr->database() : nullptr)
            db->noteFailure(e);
        throw;
    }
}

void Query::prepareStatement()
{
    if (!m_tr)
        throw DbError::usage(QStringLiteral("Comando SQL sem transação."));
    if (!m_db)
        m_db = m_tr->database();
    if (!m_db)
        throw DbError::usage(QStringLiteral("Comando SQL sem banco de dados."));
    if (m_sql.trimmed().isEmpty())
        throw DbError::usage(QStringLiteral("Comando SQL vazio."));
    if (prepared())
        return;
    // A statement may still be held here from a connection that has since changed; it must go
    // before a new handle overwrites it.
    m_impl->freeStatement();
    parseIfNeeded();
    // The connection comes first: the transaction needs it open, and the generation recorded below
    // has to be that of the open connection.
    m_db->ensureOpen();
    m_tr->ensureStarted();

    Impl &d = *m_impl;
    FbStatus &st = d.st;
    d.keep = m_tr->keepStatements();
    if (d.keep) {
        d.keptSql = m_sql;
        // A hit skips the engine's prepare and the reading of the columns. The row buffer belongs
        // to the query and did not move with the statement, so it is sized here.
        if (std::unique_ptr<PreparedStatement> kept = m_db->statementPool().take(m_sql)) {
            d.moveFrom(*kept);
            d.outBuf.assign(d.outLength, 0);
            return;
        }
    }
    // The engine takes the text as bytes in the connection's character set, and the length passed
    // is in bytes, not characters.
    const QByteArray text = m_db->isWin1252() ? win1252::encode(d.parsed.positional) : d.parsed.positional.toUtf8();
    // The 3 is the SQL dialect. Prefetching brings the metadata along with the prepare, which
    // saves the getters below a trip to the server.
    d.stmt = m_db->attachment()->prepare(&st, m_tr->handle(), unsigned(text.size()), text.constData(), 3,
                                         IStatement::PREPARE_PREFETCH_METADATA);
    if (st.failed()) {
        // Cleared before checkSql() throws, so that a later free() finds no handle to act on.
        d.stmt = nullptr;
        st.checkSql(m_sql);
    }
    d.generation = m_db->generation();
    d.preparedOn = m_db->lifeToken();
    d.db = m_db;
    d.stmtType = d.stmt->getType(&st);
    d.inMeta = d.stmt->getInputMetadata(&st);
    d.outMeta = d.stmt->getOutputMetadata(&st);
    st.checkSql(m_sql);

    const unsigned nIn = d.inMeta->getCount(&st);
    d.preparedIn.resize(nIn);
    for (unsigned i = 0; i < nIn; ++i) {
        InDesc &x = d.preparedIn[i];
        // The lowest bit of a type code means nullable. It is cleared so that the code equals the
        // plain SQL_ constants compared against later.
        x.type = d.inMeta->getType(&st, i) & ~1u;
        x.length = d.inMeta->getLength(&st, i);
        x.scale = d.inMeta->getScale(&st, i);
        x.subType = d.inMeta->getSubType(&st, i);
        x.charSet = d.inMeta->getCharSet(&st, i);
    }

    const unsigned nOut = d.outMeta->getCount(&st);
    d.columns.resize(nOut);
    d.outOffsets.resize(nOut);
    d.outNullOffsets.resize(nOut);
    auto metaText = [&](const char *s) {
        return m_db->isWin1252() ? win1252::decode(QByteArray(s)) : QString::fromUtf8(s);
    };
    for (unsigned i = 0; i < nOut; ++i) {
        Column &c = d.columns[i];
        c.fieldName = metaText(d.outMeta->getField(&st, i));
        c.relation = metaText(d.outMeta->getRelation(&st, i));
        c.name = metaText(d.outMeta->getAlias(&st, i));
        if (c.name.isEmpty())
            c.name = c.fieldName;
        c.sqlType = d.outMeta->getType(&st, i) & ~1u;
        // The engine gives NUMERIC(15,2) a scale of -2; the column keeps 2, the number of
        // decimals.
        c.scale = -d.outMeta->getScale(&st, i);
        c.subType = d.outMeta->getSubType(&st, i);
        c.charSet = d.outMeta->getCharSet(&st, i);
        c.length = d.outMeta->getLength(&st, i);
        c.nullable = d.outMeta->isNullable(&st, i);
        d.outOffsets[i] = d.outMeta->getOffset(&st, i);
        d.outNullOffsets[i] = d.outMeta->getNullOffset(&st, i);
    }
    d.outLength = d.outMeta->getMessageLength(&st);
    d.outBuf.assign(d.outLength, 0);
    d.shape.columns = d.columns;
    d.shape.buildIndex();
    st.checkSql(m_sql);
    // execute() looks up positions[i] for each of the nIn markers of the engine, so the two counts
    // must agree before anything runs.
    if (d.parsed.positions.size() != qsizetype(nIn)) {
        // A ":name" inside a procedure body or similar: the text and the engine disagree.
        const qsizetype expected = d.parsed.positions.size();
        // Without this freeStatement() would hand the statement to the pool, and a later query
        // would take it without passing this check.
        d.keep = false;
        d.freeStatement();
        throw DbError::usage(QStringLiteral("O comando SQL tem %1 parâmetros, mas o banco espera %2.\n%3")
                                 .arg(expected).arg(nIn).arg(m_sql));
    }
}

void Query::open()
{
    notingLoss([this] { execute(true); });
}

// Differs from open() only in the flag. A statement with output columns is marked active either
// way, so a returned row can be read after this call too.
void Query::execSQL()
{
    notingLoss([this] { execute(false); });
}

// Drops the rows but keeps the prepared statement and the parameter values, so the same query can
// be opened again without another prepare.
void Query::close()
{
    m_active = false;
    m_rs.reset();
    m_row = 0;
    m_bof = true;
}

void Query::execute(bool wantRows)
{
    close();
    // Given up before prepareStatement(), which may free the old statement and would otherwise ask
    // the engine for a count that is no longer wanted.
    m_impl->affectedPending = false;
    m_impl->affected = 0;
    m_rowsAffected = 0;
    prepareStatement();
    // prepareStatement() returns early for a statement already prepared, without looking at the
    // transaction, so it has to be started here.
    m_tr->ensureStarted();
    // The monitoring tables keep the figures of a transaction's first look
    // at them for its whole life: not those of the connection's shared one.
    if (m_impl->monitoring)
        m_tr->runOnOwn();
    Impl &d = *m_impl;
    FbStatus &st = d.st;
    IAttachment *att = m_db->attachment();
    // Taken after runOnOwn(), so the statement and its blobs use the transaction that call settled
    // on.
    ITransaction *tra = m_tr->handle();
    const bool win = m_db->isWin1252();
    const unsigned connCharset = win ? kCharsetWin1252 : kCharsetUtf8;

    // Input: each value travels in its own type; the engine converts it to
    // the parameter's. Texts for numbers and dates are read here the
    // Brazilian way ("12,50", "31/12/2026"), which the engine would not.
    const size_t nIn = d.preparedIn.size();
    std::vector<InDesc> descs(nIn);
    std::vector<Value> values(nIn);
    std::vector<QByteArray> bytes(nIn);
    for (size_t i = 0; i < nIn; ++i) {
        const InDesc &target = d.preparedIn[i];
        // positions maps the engine's markers to parameters, so one parameter may feed several
        // markers: positions 0, 1, 0 send the first value twice.
        const Param &p = m_params[size_t(d.parsed.positions[qsizetype(i)])];
        Value v = p.value();
        // Text and blob parameters take a string as it is, so an empty text stays an empty text
        // there. For other types a blank one becomes NULL.
        if ((v.type() == Value::String || v.type() == Value::Bytes) && !isText(target.type) && target.type != SQL_BLOB) {
            const QString s = v.asString();
            if (s.trimmed().isEmpty()) {
                v = Value();
            } else if (isNumber(target.type)) {
                auto dec = parseDecimal(s);
                if (!dec)
                    throw DbError(DbError::Kind::Conversion,
                                  QStringLiteral("'%1' não é um valor numérico válido para o parâmetro %2.").arg(s, p.name()));
                v = Value(*dec);
            } else if (target.type == SQL_TYPE_DATE) {
                const QDate dt = parseDate(s);
                if (!dt.isValid())
                    throw DbError(DbError::Kind::Conversion,
                                  QStringLiteral("'%1' não é uma data válida para o parâmetro %2.").arg(s, p.name()));
                v = Value(dt);
            } else if (target.type == SQL_TIMESTAMP) {
                v = Value(Value(s).asDateTime());
            } else if (target.type == SQL_TYPE_TIME) {
                v = Value(Value(s).asTime());
            }
        }
        // NULL keeps the parameter's own description. For an INTEGER parameter that differs from
        // the 8-byte SQL_INT64 of a real value, so switching between the two rebuilds the layout.
        InDesc x = target;
        switch (v.type()) {
        case Value::Null:
            break;
        case Value::Integer:
            x = {SQL_INT64, 8, 0, 0, 0};
            break;
        case Value::Numeric: {
            // Decimals travel as a scaled integer: 12.50 held as 1250 with scale 2 is described
            // with scale -2, and the engine fits it to the parameter's type.
            const Decimal dec = std::get<Decimal>(v.data());
            x = {SQL_INT64, 8, -dec.scale, 0, 0};
            break;
        }
        case Value::Float:
            x = {SQL_DOUBLE, 8, 0, 0, 0};
            break;
        case Value::Boolean:
            x = {SQL_BOOLEAN, 1, 0, 0, 0};
            break;
        case Value::Date:
            x = {SQL_TYPE_DATE, 4, 0, 0, 0};
            break;
        case Value::Time:
            x = {SQL_TYPE_TIME, 4, 0, 0, 0};
            break;
        case Value::DateTime:
            x = {SQL_TIMESTAMP, 8, 0, 0, 0};
            break;
        case Value::String:
        case Value::Bytes: {
            // The message carries just the 8-byte id of a blob. The content waits in bytes[i]
            // until the blob is created while the buffer is filled.
            if (target.type == SQL_BLOB) {
                x = {SQL_BLOB, 8, 0, target.subType, target.charSet};
                bytes[i] = v.type() == Value::Bytes ? std::get<QByteArray>(v.data())
                                                    : (win ? win1252::encode(v.asString()) : v.asString().toUtf8());
                break;
            }
            const bool raw = v.type() == Value::Bytes;
            bytes[i] = raw ? std::get<QByteArray>(v.data())
                           : (win ? win1252::encode(std::get<QString>(v.data())) : std::get<QString>(v.data()).toUtf8());
            // Bytes go as OCTETS. Text for an OCTETS or NONE parameter takes on that set, so the
            // engine does not convert it; other text is labelled with the connection's set, in
            // which it was encoded.
            const unsigned cs = raw ? kCharsetOctets
                                    : (isText(target.type) && (target.charSet == kCharsetOctets || target.charSet == kCharsetNone)
                                           ? target.charSet : connCharset);
            // The declared length stays that of the parameter when the text fits,
            // so the layout of the message is reused from run to run.
            unsigned len = unsigned(bytes[i].size());
            // For a parameter of 40 bytes, texts of 3 and 12 bytes are both described as 40, so
            // the second run finds the same description.
            if (isText(target.type) && target.length >= len)
                len = target.length;
            // An empty text still gets a declared length of 1; its real length, 0, goes in the
            // prefix written below.
            x = {SQL_VARYING, std::max(len, 1u), 0, 0, cs};
            break;
        }
        }
        descs[i] = x;
        values[i] = std::move(v);
    }

    IMessageMetadata *inMeta = d.inMeta;
    if (nIn > 0) {
        // Equal descriptions give equal offsets, so the engine's builder is used only when one
        // changed or this statement has no layout yet. lastIn and lastInMeta move with the
        // statement, so a kept one brings its layout along.
        if (descs != d.lastIn || !d.lastInMeta) {
            IMetadataBuilder *b = d.inMeta->getBuilder(&st);
            st.checkSql(m_sql);
            for (unsigned i = 0; i < nIn; ++i) {
                b->setType(&st, i, descs[i].type);
                b->setLength(&st, i, descs[i].length);
                b->setScale(&st, i, descs[i].scale);
                b->setSubType(&st, i, descs[i].subType);
                b->setCharSet(&st, i, descs[i].charSet);
            }
            IMessageMetadata *m = b->getMetadata(&st);
            b->release();
            st.checkSql(m_sql);
            if (d.lastInMeta)
                d.lastInMeta->release();
            d.lastInMeta = m;
            d.lastIn = descs;
            d.inOffsets.resize(nIn);
            d.inNullOffsets.resize(nIn);
            for (unsigned i = 0; i < nIn; ++i) {
                d.inOffsets[i] = m->getOffset(&st, i);
                d.inNullOffsets[i] = m->getNullOffset(&st, i);
            }
            d.inLength = m->getMessageLength(&st);
            st.checkSql(m_sql);
        }
        inMeta = d.lastInMeta;
        // Zeroed on every run, so a NULL parameter does not carry bytes of an earlier value. The
        // null flag is -1 for NULL and 0 otherwise.
        d.inBuf.assign(d.inLength, 0);
        unsigned char *buf = d.inBuf.data();
        for (size_t i = 0; i < nIn; ++i) {
            unsigned char *p = buf + d.inOffsets[i];
            short nullFlag = values[i].isNull() ? -1 : 0;
            std::memcpy(buf + d.inNullOffsets[i], &nullFlag, sizeof nullFlag);
            if (nullFlag)
                continue;
            const Value &v = values[i];
            switch (descs[i].type) {
            case SQL_INT64: {
                // Integer and Numeric share this type. For a Numeric the scaled number is written
                // as it is, since its scale is already in the metadata.
                int64_t raw = v.type() == Value::Integer ? std::get<int64_t>(v.data()) : std::get<Decimal>(v.data()).value;
                std::memcpy(p, &raw, 8);
                break;
            }
            case SQL_DOUBLE: {
                double x = std::get<double>(v.data());
                std::memcpy(p, &x, 8);
                break;
            }
            case SQL_BOOLEAN:
                *p = std::get<bool>(v.data()) ? 1 : 0;
                break;
            case SQL_TYPE_DATE: {
                ISC_DATE x = dateToIsc(std::get<QDate>(v.data()));
                std::memcpy(p, &x, 4);
                break;
            }
            case SQL_TYPE_TIME: {
                ISC_TIME x = timeToIsc(std::get<QTime>(v.data()));
                std::memcpy(p, &x, 4);
                break;
            }
            case SQL_TIMESTAMP: {
                const QDateTime dt = std::get<QDateTime>(v.data());
                ISC_TIMESTAMP x{dateToIsc(dt.date()), timeToIsc(dt.time())};
                std::memcpy(p, &x, 8);
                break;
            }
            case SQL_VARYING: {
                const QByteArray &b = bytes[i];
                // A varying value is a 2-byte length followed by the bytes. The size is tested
                // before n is used, as the cast alone would turn 70000 into 4464.
                unsigned short n = static_cast<unsigned short>(b.size());
                if (b.size() > 65533)
                    throw DbError(DbError::Kind::StringTooLong,
                                  QStringLiteral("Texto maior que o tamanho do campo no banco de dados (parâmetro %1).")
                                      .arg(m_params[size_t(d.parsed.positions[qsizetype(i)])].name()));
                std::memcpy(p, &n, 2);
                std::memcpy(p + 2, b.constData(), n);
                break;
            }
            case SQL_BLOB: {
                ISC_QUAD id{};
                IBlob *blob = att->createBlob(&st, tra, &id, 0, nullptr);
                st.checkSql(m_sql);
                const QByteArray &b = bytes[i];
                // Written in pieces of at most 32768 bytes: 70000 bytes go as 32768, 32768 and
                // 4464. Empty content writes no piece and gives an empty blob, not NULL.
                for (qsizetype off = 0; off < b.size(); off += 32768) {
                    const unsigned chunk = unsigned(std::min<qsizetype>(32768, b.size() - off));
                    blob->putSegment(&st, chunk, b.constData() + off);
                    if (st.failed()) {
                        // A second status takes the outcome of the cancel, so the first error is
                        // still in st for checkSql() to raise.
                        FbStatus ignored;
                        blob->cancel(&ignored);
                        st.checkSql(m_sql);
                    }
                }
                blob->close(&st);
                st.checkSql(m_sql);
                std::memcpy(p, &id, sizeof id);
                break;
            }
            default:
                break;
            }
        }
    }

    auto rs = std::make_shared<ResultSet>(d.shape);
    const size_t nOut = d.columns.size();

    auto decodeRow = [&]() {
        // Entries start as NULL and stay so for columns whose null flag is set.
        std::vector<Value> row(nOut);
        const unsigned char *buf = d.outBuf.data();
        for (size_t i = 0; i < nOut; ++i) {
            short nullFlag;
            std::memcpy(&nullFlag, buf + d.outNullOffsets[i], 2);
            if (nullFlag)
                continue;
            const Column &c = d.columns[i];
            const unsigned char *p = buf + d.outOffsets[i];
            auto text = [&](const char *s, unsigned n) -> Value {
                // OCTETS columns are bytes without a character set, so they come back as Bytes and
                // not as text.
                if (c.charSet == kCharsetOctets)
                    return Value(QByteArray(s, n));
                return win ? Value(win1252::decode(s, n)) : Value(QString::fromUtf8(s, n));
            };
            switch (c.sqlType) {
            case SQL_TEXT:
                // A CHAR has no length prefix, so its whole declared width is decoded.
                row[i] = text(reinterpret_cast<const char *>(p), c.length);
                break;
            case SQL_VARYING: {
                unsigned short n;
                std::memcpy(&n, p, 2);
                row[i] = text(reinterpret_cast<const char *>(p + 2), n);
                break;
            }
            case SQL_SHORT: {
                int16_t x;
                std::memcpy(&x, p, 2);
                // With a scale the stored integer becomes a Decimal: 1250 with scale 2 reads as
                // 12.50. Without one it is a plain integer.
                row[i] = c.scale ? Value(Decimal{x, c.scale}) : Value(int64_t(x));
                break;
            }
            case SQL_LONG: {
                int32_t x;
                std::memcpy(&x, p, 4);
                row[i] = c.scale ? Value(Decimal{x, c.scale}) : Value(int64_t(x));
                break;
            }
            case SQL_INT64: {
                int64_t x;
                std::memcpy(&x, p, 8);
                row[i] = c.scale ? Value(Decimal{x, c.scale}) : Value(x);
                break;
            }
            case SQL_FLOAT: {
                float x;
                std::memcpy(&x, p, 4);
                row[i] = Value(double(x));
                break;
            }
            case SQL_DOUBLE:
            case SQL_D_FLOAT: {
                double x;
                std::memcpy(&x, p, 8);
                row[i] = Value(x);
                break;
            }
            case SQL_BOOLEAN:
                row[i] = Value(*p != 0);
                break;
            case SQL_TYPE_DATE: {
                ISC_DATE x;
                std::memcpy(&x, p, 4);
                row[i] = Value(iscToDate(x));
                break;
            }
            case SQL_TYPE_TIME: {
                ISC_TIME x;
                std::memcpy(&x, p, 4);
                row[i] = Value(iscToTime(x));
                break;
            }
            case SQL_TIMESTAMP: {
                ISC_TIMESTAMP x;
                std::memcpy(&x, p, 8);
                row[i] = Value(QDateTime(iscToDate(x.timestamp_date), iscToTime(x.timestamp_time)));
                break;
            }
            case SQL_BLOB: {
                ISC_QUAD id;
                std::memcpy(&id, p, sizeof id);
                // Blobs are read in full while the transaction is at hand, so the row holds the
                // content and needs no engine call later.
                IBlob *blob = att->openBlob(&st, tra, &id, 0, nullptr);
                st.checkSql(m_sql);
                QByteArray data;
                char chunk[32768];
                for (;;) {
                    unsigned got = 0;
                    const int r = blob->getSegment(&st, sizeof chunk, chunk, &got);
                    // RESULT_SEGMENT means the segment is longer than chunk and the rest follows,
                    // so both results carry bytes to append.
                    if (r == IStatus::RESULT_OK || r == IStatus::RESULT_SEGMENT) {
                        data.append(chunk, got);
                        continue;
                    }
                    if (r == IStatus::RESULT_NO_DATA)
                        break;
                    blob->release();
                    st.checkSql(m_sql);
                    break;
                }
                blob->close(&st);
                st.checkSql(m_sql);
                // Subtype 1 is a text blob; the others stay as bytes.
                if (c.subType == 1)
                    row[i] = win ? Value(win1252::decode(data)) : Value(QString::fromUtf8(data));
                else
                    row[i] = Value(data);
                break;
            }
            default:
                break;
            }
        }
        return row;
    };

    // Done before the statement runs. The statement about to run is not affected, because take()
    // removes an entry from the pool when a query gets it.
    if (d.stmtType == isc_info_sql_stmt_ddl)
        m_db->clearStatementPool(); // a schema change: nothing kept may hold its objects
    const bool isSelect = d.stmtType == isc_info_sql_stmt_select || d.stmtType == isc_info_sql_stmt_select_for_upd;
    if (isSelect) {
        // The cursor is read to its end and closed within this call, so the whole result sits in
        // memory and moving through it later does not depend on the transaction.
        IResultSet *cursor = d.stmt->openCursor(&st, tra, inMeta, d.inBuf.data(), d.outMeta, 0);
        st.checkSql(m_sql);
        for (;;) {
            const int r = cursor->fetchNext(&st, d.outBuf.data());
            if (r != IStatus::RESULT_OK)
                break;
            rs->rows.push_back(decodeRow());
        }
        // The loop ends alike at the last row and on an error, and only the status tells them
        // apart. release() leaves st as it is, so the fetch error is the one raised.
        if (st.failed()) {
            cursor->release();
            st.checkSql(m_sql);
        }
        cursor->close(&st);
        st.checkSql(m_sql);
    } else {
        // A statement that is not a select but has output columns, such as an INSERT with
        // RETURNING, delivers one row straight into outBuf.
        d.stmt->execute(&st, tra, inMeta, d.inBuf.data(), nOut ? d.outMeta : nullptr, nOut ? d.outBuf.data() : nullptr);
        st.checkSql(m_sql);
        if (nOut)
            rs->rows.push_back(decodeRow());
    }
    // A select counts the rows it fetched; other statements ask the engine
    // when rowsAffected() is read.
    if (isSelect) {
        m_rowsAffected = int64_t(rs->rows.size());
        d.affected = m_rowsAffected;
    } else {
        d.affectedPending = true;
    }

    // Set once everything has succeeded; after an exception the query stays closed, as close()
    // left it at the start.
    m_rs = std::move(rs);
    m_active = wantRows || nOut > 0;
    m_row = 0;
    m_bof = true;
}

// The first read after a run that was not a select asks the engine; later reads use the stored
// number. When the engine cannot answer, the result is 0.
int64_t Query::rowsAffected() const
{
    m_impl->resolveAffected();
    return m_impl->affected;
}

// Also true when nothing is open, so a loop on !eof() ends at once.
bool Query::eof() const
{
    return !m_rs || m_row >= int(m_rs->rows.size());
}

void Query::setRecNo(int recNo)
{
    if (!m_rs || m_rs->rows.empty())
        return;
    // Out-of-range numbers go to the nearest row: with 10 rows, 0 gives the first and 99 the
    // tenth.
    m_row = std::clamp(recNo - 1, 0, int(m_rs->rows.size()) - 1);
    m_bof = false;
}

void Query::first()
{
    m_row = 0;
    m_bof = true;
}

// Stops one past the last row, where eof() is true: with 3 rows m_row goes 0, 1, 2, 3 and no
// further.
void Query::next()
{
    if (!m_rs)
        return;
    if (m_row < int(m_rs->rows.size()))
        ++m_row;
    m_bof = false;
}

// From the end this goes back to the last row. On the first row it does not move but sets m_bof,
// which is how a backward loop ends.
void Query::prior()
{
    if (m_row > 0)
        --m_row;
    else
        m_bof = true;
}

void Query::last()
{
    if (!m_rs || m_rs->rows.empty()) {
        m_row = 0;
        return;
    }
    m_row = int(m_rs->rows.size()) - 1;
    m_bof = false;
}

// Searches from the first row, not from the current one, so repeating the call finds the same row.
// When nothing matches, the cursor stays where it was.
bool Query::locate(const QString &fieldName, const Value &value, bool partial)
{
    if (!m_rs)
        return false;
    const int col = m_rs->indexOf(fieldName);
    if (col < 0)
        throw DbError::usage(QStringLiteral("Campo \"%1\" não encontrado.").arg(fieldName));
    const bool textual = value.type() == Value::String;
    const QString wanted = value.asString();
    for (int r = 0; r < int(m_rs->rows.size()); ++r) {
        const Value &v = m_rs->rows[size_t(r)][size_t(col)];
        bool match;
        if (textual) {
            const QString s = v.asString();
            match = partial ? s.startsWith(wanted, Qt::CaseInsensitive) : s.compare(wanted, Qt::CaseInsensitive) == 0;
        } else {
            // Values of different types also match when their texts are equal. The text comparison
            // leaves out NULL on either side, so a NULL cannot match through its text.
            match = v == value || (!v.isNull() && !value.isNull() && v.asString() == wanted);
        }
        if (match) {
            m_row = r;
            m_bof = false;
            return true;
        }
    }
    return false;
}

// The Field receives pointers into the rows of m_rs, which close() and the next run let go. Past
// the end it gets the column but no value, so an empty result can still be asked about its fields.
Field Query::field(int index) const
{
    if (!m_rs || index < 0 || index >= int(m_rs->columns.size()))
        throw DbError::usage(QStringLiteral("Campo %1 não existe no resultado.").arg(index));
    const Column *c = &m_rs->columns[size_t(index)];
    if (eof())
        return Field(c, nullptr);
    return Field(c, &m_rs->rows[size_t(m_row)][size_t(index)]);
}

Field Query::fieldByName(const QString &name) const
{
    // A closed query has no columns, so any name raises; an open result without rows still finds
    // the field.
    const int i = m_rs ? m_rs->indexOf(name) : -1;
    if (i < 0)
        throw DbError::usage(QStringLiteral("Campo \"%1\" não encontrado.").arg(name));
    return field(i);
}

QStringList Query::fieldNames() const
{
    QStringList out;
    if (m_rs)
        for (const Column &c : m_rs->columns)
            out << c.name;
    return out;
}

// On a Win1252 database the text passes through that character set and back, so the UTF-8 bytes
// match what the text becomes once stored there. On other databases it is just encoded.
QByteArray utf8TextBlob(const Database &db, const QString &text)
{
    return (db.isWin1252() ? win1252::decode(win1252::encode(text)) : text).toUtf8();
}

}
