/*
 * Keeps typed rows in memory, with a cursor, one optional index, value ranges and observers. A new
 * or edited record lives in m_buffer, where setFieldValue stores values converted by coerce, until
 * post() validates it and puts it in m_rows. With an index set, m_rows itself stays sorted by that
 * column, and the binary searches depend on this. Moving the cursor or changing the index first
 * posts a modified record or drops an untouched one, through checkBrowseMode. Changes to the rows
 * are announced to the observers, or gathered into one reset while controls are disabled.
 */
#include "platform/db/MemTable.h"

#include "platform/base/Decimal.h"
#include "platform/db/DbError.h"
#include "platform/db/FbApi.h"
#include "platform/db/Query.h"

#include <algorithm>
#include <cmath>

namespace pdv::db {

namespace {

constexpr int kDefaultDecimals = 4;

// Good for n up to 18, as 10^18 is the largest power of ten that fits in int64_t. Zero or a
// negative n gives 1.
int64_t pow10(int n)
{
    int64_t p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// For a Numeric field, size is the number of decimals and not a width: 2 gives two decimals, 30 is
// cut to 18, and 0 or less gives the default of 4.
int decimalsOf(const FieldDef &f)
{
    return f.size > 0 ? std::min(f.size, 18) : kDefaultDecimals;
}

bool isNumericType(Value::Type t)
{
    return t == Value::Integer || t == Value::Numeric || t == Value::Float;
}

// A fixed-point value moved to `to` decimals, halves to even; nullopt on overflow.
std::optional<int64_t> rescale(int64_t value, int from, int to)
{
    if (from == to)
        return value;
    // The product is formed in 128 bits so that overflow shows before narrowing: 150 at 2 decimals
    // becomes 15000 at 4, while 10^18 at 0 decimals has no room for 2 more and gives nullopt.
    if (to > from) {
        const __int128 r = __int128(value) * pow10(to - from);
        if (r > INT64_MAX || r < INT64_MIN)
            return std::nullopt;
        return int64_t(r);
    }
    if (from - to > 18)
        return 0;
    // A half goes to the even neighbour: from 3 decimals to 2, 1005 becomes 100 and 1015 becomes
    // 102.
    return divRoundHalfEven(value, pow10(from - to));
}

// Fails in two ways that coerce tells apart: nullopt when the value does not fit or a double is
// not finite, and a thrown Conversion error when a text is not a number.
std::optional<int64_t> toScaled(const Value &v, int scale)
{
    switch (v.type()) {
    case Value::Integer:
        return rescale(std::get<int64_t>(v.data()), 0, scale);
    case Value::Numeric: {
        const Decimal d = std::get<Decimal>(v.data());
        return rescale(d.value, d.scale, scale);
    }
    case Value::Float: {
        const double d = std::get<double>(v.data());
        if (!std::isfinite(d))
            return std::nullopt;
        return decimal::toScaled(decimal::fromDouble(d), scale, RoundingMode::HalfEven);
    }
    case Value::Boolean:
        return rescale(std::get<bool>(v.data()) ? 1 : 0, 0, scale);
    default: {
        auto d = parseDecimal(v.asString());
        if (!d)
            throw DbError(DbError::Kind::Conversion, QStringLiteral("'%1' não é um valor numérico válido").arg(v.asString()));
        return rescale(d->value, d->scale, scale);
    }
    }
}

template<typename T>
int cmp(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// The order behind the index, the ranges and the key searches. Values of different types are
// ordered by type number and not by content, so an Integer 5 and a Numeric 5.00 are not equal
// here; a key must first be coerced to the field's type. Strings compare with case, unlike in
// locate.
int compareValues(const Value &a, const Value &b)
{
    if (a.type() != b.type())
        return cmp(int(a.type()), int(b.type())); // NULL (0) sorts first
    switch (a.type()) {
    case Value::Null: return 0;
    case Value::Integer: return cmp(std::get<int64_t>(a.data()), std::get<int64_t>(b.data()));
    case Value::Numeric: {
        const Decimal x = std::get<Decimal>(a.data()), y = std::get<Decimal>(b.data());
        if (x.scale == y.scale)
            return cmp(x.value, y.value);
        // Both sides are brought to the larger scale: 15 at 1 decimal and 150 at 2 both become
        // 150, so they are equal. A value near the int64_t limit would overflow on the way up
        // without 128 bits.
        const int s = std::max(x.scale, y.scale);
        return cmp(__int128(x.value) * pow10(s - x.scale), __int128(y.value) * pow10(s - y.scale));
    }
    case Value::Float: return cmp(std::get<double>(a.data()), std::get<double>(b.data()));
    case Value::Boolean: return cmp(std::get<bool>(a.data()), std::get<bool>(b.data()));
    case Value::String: return std::get<QString>(a.data()).compare(std::get<QString>(b.data()));
    case Value::Bytes: return cmp(std::get<QByteArray>(a.data()), std::get<QByteArray>(b.data()));
    case Value::Date: return cmp(std::get<QDate>(a.data()), std::get<QDate>(b.data()));
    case Value::Time: return cmp(std::get<QTime>(a.data()), std::get<QTime>(b.data()));
    case Value::DateTime: return cmp(std::get<QDateTime>(a.data()), std::get<QDateTime>(b.data()));
    }
    return 0;
}

// Describes a field in the engine's own type codes, as a query's column is described. A Numeric
// becomes a scaled 64-bit integer whose scale is a positive count of decimals.
Column columnFor(const FieldDef &f)
{
    Column c;
    c.name = c.fieldName = f.name;
    c.nullable = !f.required;
    switch (f.type) {
    case Value::Integer: c.sqlType = SQL_INT64; c.length = 8; break;
    case Value::Numeric: c.sqlType = SQL_INT64; c.length = 8; c.scale = decimalsOf(f); break;
    case Value::Float: c.sqlType = SQL_DOUBLE; c.length = 8; break;
    case Value::Boolean: c.sqlType = SQL_BOOLEAN; c.length = 1; break;
    case Value::String: c.sqlType = SQL_VARYING; c.length = unsigned(std::max(f.size, 0)); break;
    case Value::Bytes: c.sqlType = SQL_BLOB; c.length = 8; break;
    case Value::Date: c.sqlType = SQL_TYPE_DATE; c.length = 4; break;
    case Value::Time: c.sqlType = SQL_TYPE_TIME; c.length = 4; break;
    case Value::DateTime: c.sqlType = SQL_TIMESTAMP; c.length = 8; break;
    case Value::Null: break;
    }
    return c;
}

int findColumn(const ResultSet &rs, const QString &name)
{
    for (size_t i = 0; i < rs.columns.size(); ++i)
        if (rs.columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

}

MemTable::MemTable(std::vector<FieldDef> defs)
{
    setFieldDefs(std::move(defs));
}

// Goes straight to the observers instead of through notify(), so they hear of it even while
// controls are disabled. The copied list lets an observer remove itself during the call.
MemTable::~MemTable()
{
    for (MemTableObserver *o : std::vector<MemTableObserver *>(m_observers))
        o->tableDestroyed();
}

// --- Structure

void MemTable::setFieldDefs(std::vector<FieldDef> defs)
{
    // The names are checked before anything changes, so a blank or repeated one leaves the table
    // as it was. They are compared trimmed and upper-cased: "Total" and " total " clash.
    QHash<QString, int> names;
    for (int i = 0; i < int(defs.size()); ++i) {
        defs[size_t(i)].name = defs[size_t(i)].name.trimmed();
        const QString key = defs[size_t(i)].name.toUpper();
        if (key.isEmpty())
            throw DbError::usage(QStringLiteral("Campo sem nome na tabela em memória."));
        if (names.contains(key))
            throw DbError::usage(QStringLiteral("Campo \"%1\" definido duas vezes.").arg(defs[size_t(i)].name));
        names.insert(key, i);
    }
    // From here the table starts over. Rows, ranges, the index and an open record are tied to the
    // old column positions, so they all go.
    notifyReset(true);
    m_defs = std::move(defs);
    m_names = std::move(names);
    m_max.assign(m_defs.size(), std::nullopt);
    m_min.assign(m_defs.size(), std::nullopt);
    m_rows.clear();
    m_indexCol = -1;
    m_indexUnique = false;
    m_state = State::Browse;
    m_buffer.clear();
    m_modified = false;
    rebuildColumns();
    resetCursor();
    notifyReset(false);
}

// Goes through setFieldDefs, so adding a field also empties the table; the ranges and the index
// are put back afterwards. Their column numbers still hold because the new field is added at the
// end.
void MemTable::addField(const QString &name, Value::Type type, int size, bool required)
{
    std::vector<FieldDef> defs = m_defs;
    defs.push_back(FieldDef{name, type, size, required});
    // Keep the ranges and the index already set.
    auto max = m_max, min = m_min;
    const int index = m_indexCol;
    const bool unique = m_indexUnique;
    setFieldDefs(std::move(defs));
    for (size_t i = 0; i < max.size(); ++i) {
        m_max[i] = max[i];
        m_min[i] = min[i];
    }
    m_indexCol = index;
    m_indexUnique = unique;
}

void MemTable::rebuildColumns()
{
    m_columns.clear();
    m_columns.reserve(m_defs.size());
    for (const FieldDef &f : m_defs)
        m_columns.push_back(columnFor(f));
}

int MemTable::fieldIndex(const QString &name) const
{
    // Few fields: comparing the names costs less than upper-casing and hashing one.
    if (m_defs.size() <= 16) {
        for (size_t i = 0; i < m_defs.size(); ++i)
            if (m_defs[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return int(i);
        // Trimming is tried only after a miss. The second call gets a name that trimming cannot
        // shorten, so the recursion ends there.
        const QString trimmed = name.trimmed();
        return trimmed.size() == name.size() ? -1 : fieldIndex(trimmed);
    }
    auto it = m_names.constFind(name.trimmed().toUpper());
    return it == m_names.constEnd() ? -1 : it.value();
}

int MemTable::requireField(const QString &name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw DbError::usage(QStringLiteral("Campo \"%1\" não encontrado.").arg(name));
    return i;
}

QStringList MemTable::fieldNames() const
{
    QStringList out;
    for (const FieldDef &f : m_defs)
        out << f.name;
    return out;
}

QString MemTable::displayName(int field) const
{
    const FieldDef &f = m_defs.at(size_t(field));
    return f.displayLabel.isEmpty() ? f.name : f.displayLabel;
}

void MemTable::setMaxValue(const QString &field, const Value &max)
{
    const int i = requireField(field);
    if (!isNumericType(m_defs[size_t(i)].type))
        throw DbError::usage(QStringLiteral("O campo \"%1\" não é numérico: não aceita valor máximo.").arg(field));
    // NULL lifts the limit. Any other limit is coerced to the field's own type and scale, so that
    // validate can compare it with the stored values.
    m_max[size_t(i)] = max.isNull() ? std::nullopt : std::optional<Value>(coerce(i, max));
}

void MemTable::setMinValue(const QString &field, const Value &min)
{
    const int i = requireField(field);
    if (!isNumericType(m_defs[size_t(i)].type))
        throw DbError::usage(QStringLiteral("O campo \"%1\" não é numérico: não aceita valor mínimo.").arg(field));
    m_min[size_t(i)] = min.isNull() ? std::nullopt : std::optional<Value>(coerce(i, min));
}

// --- Values

Value MemTable::coerce(int field, const Value &v) const
{
    // Returns a value of the field's type or NULL, or throws an error naming the field; a field of
    // type Null keeps what it is given. NULL is accepted even for a required field, because
    // validate asks that question at post().
    const FieldDef &f = m_defs[size_t(field)];
    if (v.isNull())
        return {};
    const bool blankText = (v.type() == Value::String || v.type() == Value::Bytes) && v.asString().trimmed().isEmpty();
    try {
        switch (f.type) {
        case Value::Null:
            return v;
        case Value::String: {
            // Only a positive size limits the text, counted in QString's UTF-16 units. A longer
            // text is refused, not cut.
            QString s = v.asString();
            if (f.size > 0 && s.size() > f.size)
                throw DbError(DbError::Kind::StringTooLong,
                              QStringLiteral("Texto maior que o tamanho do campo %1 (%2 caracteres): \"%3\".")
                                  .arg(displayName(field)).arg(f.size).arg(s));
            return Value(s);
        }
        case Value::Bytes:
            return Value(v.asBytes());
        default:
            break;
        }
        // A blank text in a field that is not text clears it, as an emptied grid cell does.
        if (blankText)
            return {};
        switch (f.type) {
        case Value::Integer:
            return Value(v.asInt64());
        case Value::Numeric: {
            const int scale = decimalsOf(f);
            auto raw = toScaled(v, scale);
            if (!raw)
                throw DbError(DbError::Kind::NumericOverflow,
                              QStringLiteral("Valor %1 fora da faixa do campo %2.").arg(v.asString(), displayName(field)));
            return Value(Decimal{*raw, scale});
        }
        case Value::Float:
            return Value(v.asDouble());
        case Value::Boolean:
            return Value(v.asBoolean());
        case Value::Date:
            return Value(v.asDate());
        case Value::Time:
            return Value(v.asTime());
        case Value::DateTime:
            return Value(v.asDateTime());
        default:
            return v;
        }
    } catch (const DbError &e) {
        // Only a Conversion error is reworded: its final dots are cut so the field's name can
        // follow. This handler must stay ahead of the next one, which would also catch a DbError
        // and report it as an overflow.
        if (e.kind() != DbError::Kind::Conversion)
            throw;
        QString text = e.message();
        while (text.endsWith(QLatin1Char('.')))
            text.chop(1);
        throw DbError(DbError::Kind::Conversion, QStringLiteral("%1 para o campo %2.").arg(text, displayName(field)));
    } catch (const std::exception &) {
        // Currency overflow and the like.
        throw DbError(DbError::Kind::NumericOverflow,
                      QStringLiteral("Valor %1 fora da faixa do campo %2.").arg(v.asString(), displayName(field)));
    }
}

// Needs m_indexCol set and m_rows sorted by that column, as does upperBound. For key 20 among 10,
// 20, 20, 30 this gives 1 and upperBound gives 3.
int MemTable::lowerBound(const Value &key) const
{
    const size_t col = size_t(m_indexCol);
    auto it = std::lower_bound(m_rows.begin(), m_rows.end(), key,
                               [&](const Row &r, const Value &k) { return compareValues(r[col], k) < 0; });
    return int(it - m_rows.begin());
}

int MemTable::upperBound(const Value &key) const
{
    const size_t col = size_t(m_indexCol);
    auto it = std::upper_bound(m_rows.begin(), m_rows.end(), key,
                               [&](const Value &k, const Row &r) { return compareValues(k, r[col]) < 0; });
    return int(it - m_rows.begin());
}

// --- Index

void MemTable::setIndex(const QString &field, bool unique)
{
    // Posting an open record can add or move a row, or throw, so it comes before the rows are
    // copied for sorting.
    checkBrowseMode();
    if (field.trimmed().isEmpty()) {
        m_indexCol = -1;
        m_indexUnique = false;
        return;
    }
    const int col = requireField(field);
    // A copy is sorted and checked before the table is touched, so a repeated value leaves the
    // rows and the old index in place. The stable sort keeps rows of equal key in their earlier
    // order. NULL may repeat even under a unique index.
    std::vector<Row> sorted = m_rows;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](const Row &a, const Row &b) { return compareValues(a[size_t(col)], b[size_t(col)]) < 0; });
    if (unique)
        for (size_t i = 1; i < sorted.size(); ++i) {
            const Value &k = sorted[i][size_t(col)];
            if (!k.isNull() && compareValues(sorted[i - 1][size_t(col)], k) == 0)
                throw DbError(DbError::Kind::DuplicateKey,
                              QStringLiteral("Não é possível criar o índice único em %1: o valor %2 se repete.")
                                  .arg(displayName(col), k.asString()));
        }
    notifyReset(true);
    m_rows = std::move(sorted);
    m_indexCol = col;
    m_indexUnique = unique;
    resetCursor();
    notifyReset(false);
}

// Moves the cursor to the first row holding the key; a NULL key finds the first row whose key is
// NULL. An open record is posted or dropped first, even when the search then returns false.
bool MemTable::findKey(const Value &key)
{
    if (m_indexCol < 0)
        throw DbError::usage(QStringLiteral("A tabela em memória não tem índice para a busca por chave."));
    checkBrowseMode();
    Value k;
    try {
        k = coerce(m_indexCol, key);
    } catch (const DbError &) {
        return false; // a key that cannot be of the field's type is in no row
    }
    const int pos = lowerBound(k);
    if (pos >= int(m_rows.size()) || compareValues(m_rows[size_t(pos)][size_t(m_indexCol)], k) != 0)
        return false;
    m_cur = pos;
    m_bof = m_eof = false;
    return true;
}

// --- Editing

void MemTable::beginEditing(State s, int insertPos)
{
    if (m_defs.empty())
        throw DbError::usage(QStringLiteral("A tabela em memória não tem campos."));
    m_state = s;
    m_insertPos = insertPos;
    m_modified = false;
    // An insertion starts with NULL in each field, an edit with a copy of the current row, so
    // m_rows stays untouched until post(). The copy needs a row at m_cur, which edit() makes sure
    // of.
    if (s == State::Insert)
        m_buffer.assign(m_defs.size(), Value());
    else
        m_buffer = m_rows[size_t(m_cur)];
}

// The position chosen here counts only without an index; with one, post() places the row by its
// key.
void MemTable::insert()
{
    checkBrowseMode();
    beginEditing(State::Insert, m_rows.empty() ? 0 : m_cur);
}

void MemTable::append()
{
    checkBrowseMode();
    beginEditing(State::Insert, int(m_rows.size()));
}

// Does nothing when a record is already open, which keeps the values set so far, and becomes an
// insertion when there is no row to edit.
void MemTable::edit()
{
    if (m_state != State::Browse)
        return;
    if (m_rows.empty()) {
        insert();
        return;
    }
    beginEditing(State::Edit, m_cur);
}

// post() also ends with this, once the buffer has been moved into the rows. Neither the rows nor
// the cursor change, so the cursor stands where it was before the record was opened.
void MemTable::cancel()
{
    m_state = State::Browse;
    m_buffer.clear();
    m_modified = false;
}

// Decides by m_modified: an untouched record is dropped, a changed one is posted. If post()
// throws, the caller's own action does not happen and the record stays open.
void MemTable::checkBrowseMode()
{
    if (m_state == State::Browse)
        return;
    if (m_modified)
        post();
    else
        cancel();
}

// Changes nothing and throws at the first broken rule. ignoreRow is the row being edited, whose
// old copy is still in m_rows and would otherwise count as a duplicate of itself; -1 excuses no
// row.
void MemTable::validate(const Row &row, int ignoreRow) const
{
    for (size_t i = 0; i < m_defs.size(); ++i) {
        const Value &v = row[i];
        if (v.isNull()) {
            if (m_defs[i].required)
                throw DbError(DbError::Kind::NotNull,
                              QStringLiteral("O campo %1 precisa ter um valor.").arg(displayName(int(i))));
            continue;
        }
        // The limits themselves are allowed: with a minimum of 0 and a maximum of 100, both 0 and
        // 100 pass.
        const auto &max = m_max[i];
        const auto &min = m_min[i];
        const bool above = max && compareValues(v, *max) > 0;
        const bool below = min && compareValues(v, *min) < 0;
        if (above || below) {
            QString range;
            if (max && min)
                range = QStringLiteral("a faixa permitida é de %1 a %2").arg(min->asString(), max->asString());
            else if (max)
                range = QStringLiteral("o máximo permitido é %1").arg(max->asString());
            else
                range = QStringLiteral("o mínimo permitido é %1").arg(min->asString());
            throw DbError(DbError::Kind::NumericOverflow,
                          QStringLiteral("%1 não é um valor válido para o campo %2: %3.")
                              .arg(v.asString(), displayName(int(i)), range));
        }
    }
    if (m_indexCol >= 0 && m_indexUnique) {
        const Value &k = row[size_t(m_indexCol)];
        // Equal keys stand side by side in the sorted rows, so the scan starts at the first of
        // them and stops at the first different key. NULL keys are exempt.
        if (!k.isNull())
            for (int p = lowerBound(k); p < int(m_rows.size()); ++p) {
                if (compareValues(m_rows[size_t(p)][size_t(m_indexCol)], k) != 0)
                    break;
                if (p != ignoreRow)
                    throw DbError(DbError::Kind::DuplicateKey,
                                  QStringLiteral("Já existe um registro com %1 = %2.").arg(displayName(m_indexCol), k.asString()));
            }
    }
}

void MemTable::post()
{
    if (m_state == State::Browse)
        throw DbError::usage(QStringLiteral("A tabela em memória não está em inclusão ou edição."));
    const bool inserting = m_state == State::Insert;
    // Runs before any change, so a refused record stays open in the buffer and can be corrected or
    // cancelled.
    validate(m_buffer, inserting ? -1 : m_cur);

    if (inserting) {
        // The key is read here, before the buffer is moved away. A new row goes after those of
        // equal key: 20 among 10, 20, 20, 30 lands at 3. Without an index, the position asked for
        // is clamped to the present rows.
        const int pos = m_indexCol >= 0 ? upperBound(m_buffer[size_t(m_indexCol)])
                                        : std::clamp(m_insertPos, 0, int(m_rows.size()));
        notify([&](MemTableObserver *o) { o->rowAboutToBeInserted(pos); });
        m_rows.insert(m_rows.begin() + pos, std::move(m_buffer));
        m_cur = pos;
        // Back to Browse before the observers are told, so that field() reads the new row and not
        // the emptied buffer.
        cancel();
        m_bof = m_eof = false;
        notify([&](MemTableObserver *o) { o->rowInserted(pos); });
        return;
    }

    const int from = m_cur;
    int to = from;
    if (m_indexCol >= 0) {
        const size_t col = size_t(m_indexCol);
        // An unchanged key keeps the row in its place, even among others of equal key.
        const Value &key = m_buffer[col];
        if (compareValues(key, m_rows[size_t(from)][col]) != 0) {
            // Where the row lands among the others once taken out of its place.
            const bool fitsHere = (from == 0 || compareValues(m_rows[size_t(from - 1)][col], key) <= 0)
                                  && (from + 1 >= int(m_rows.size()) || compareValues(key, m_rows[size_t(from + 1)][col]) < 0);
            if (!fitsHere) {
                // The old row is still counted in this search, so a target beyond it is one too
                // high. With keys 10, 20, 30, 40, changing 10 to 35 gives ub 3 and to 2; changing
                // 40 to 15 gives 1 for both.
                const int ub = upperBound(key);
                to = ub > from ? ub - 1 : ub;
            }
        }
    }
    if (to == from) {
        m_rows[size_t(from)] = std::move(m_buffer);
        cancel();
        notify([&](MemTableObserver *o) { o->rowChanged(from); });
        return;
    }
    notify([&](MemTableObserver *o) { o->rowAboutToMove(from, to); });
    // The old row is taken out before the new one goes in, because the target index is counted
    // without it.
    Row row = std::move(m_buffer);
    m_rows.erase(m_rows.begin() + from);
    m_rows.insert(m_rows.begin() + to, std::move(row));
    m_cur = to;
    cancel();
    m_bof = m_eof = false;
    notify([&](MemTableObserver *o) { o->rowMoved(from, to); });
}

// During an insertion this only drops the new record. During an edit the changes are dropped and
// the stored row is removed as well.
void MemTable::remove()
{
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    cancel();
    if (m_rows.empty())
        throw DbError::usage(QStringLiteral("Não há registro para excluir."));
    const int row = m_cur;
    notify([&](MemTableObserver *o) { o->rowAboutToBeRemoved(row); });
    m_rows.erase(m_rows.begin() + row);
    // The following row slides into the freed index, so the cursor steps back only when the last
    // row went: removing index 2 of three rows leaves it at 1. For an emptied table it is 0.
    if (m_cur >= int(m_rows.size()))
        m_cur = std::max(0, int(m_rows.size()) - 1);
    m_bof = m_eof = m_rows.empty();
    notify([&](MemTableObserver *o) { o->rowRemoved(row); });
}

void MemTable::appendRecord(const std::vector<Value> &values)
{
    if (values.size() > m_defs.size())
        throw DbError::usage(QStringLiteral("Registro com %1 valores para %2 campos.").arg(values.size()).arg(m_defs.size()));
    // Stands outside the try: if posting a record opened earlier fails here, that record stays
    // open instead of being cancelled below.
    append();
    try {
        // Fields beyond the given values stay NULL, so a required one among them makes post()
        // fail. The new record is then cancelled and the error passed on.
        for (size_t i = 0; i < values.size(); ++i)
            setFieldValue(int(i), values[i]);
        post();
    } catch (...) {
        cancel();
        throw;
    }
}

void MemTable::setFieldValue(const QString &name, const Value &value)
{
    setFieldValue(requireField(name), value);
}

void MemTable::setFieldValue(int field, const Value &value)
{
    if (field < 0 || field >= int(m_defs.size()))
        throw DbError::usage(QStringLiteral("Campo %1 não existe na tabela em memória.").arg(field));
    if (m_state == State::Browse)
        throw DbError::usage(QStringLiteral("A tabela em memória não está em inclusão ou edição (campo %1).").arg(m_defs[size_t(field)].name));
    // A value that cannot be converted throws here, before m_modified is set, and the buffer keeps
    // the previous one.
    m_buffer[size_t(field)] = coerce(field, value);
    m_modified = true;
}

// --- Cursor

void MemTable::resetCursor()
{
    // m_cur is 0 even for an empty table, so it names a row only while m_rows has some. m_bof is
    // set either way, m_eof only without rows.
    m_cur = 0;
    m_bof = true;
    m_eof = m_rows.empty();
}

void MemTable::setRecNo(int recNo)
{
    checkBrowseMode();
    if (m_rows.empty())
        return;
    // recNo counts from 1 and is clamped: among five rows, 0 goes to the first and 9 to the last.
    m_cur = std::clamp(recNo - 1, 0, int(m_rows.size()) - 1);
    m_bof = m_eof = false;
}

void MemTable::first()
{
    checkBrowseMode();
    resetCursor();
}

void MemTable::next()
{
    checkBrowseMode();
    if (m_rows.empty()) {
        m_eof = true;
        return;
    }
    // On the last row the cursor stays and only m_eof is set, so a loop from first() until m_eof
    // visits each row once. prior() does the same with m_bof at the first row.
    if (m_cur + 1 < int(m_rows.size()))
        ++m_cur;
    else
        m_eof = true;
    m_bof = false;
}

void MemTable::prior()
{
    checkBrowseMode();
    if (m_rows.empty()) {
        m_bof = true;
        return;
    }
    if (m_cur > 0)
        --m_cur;
    else
        m_bof = true;
    m_eof = false;
}

void MemTable::last()
{
    checkBrowseMode();
    if (m_rows.empty()) {
        resetCursor();
        return;
    }
    m_cur = int(m_rows.size()) - 1;
    // Unlike first(), which sets m_bof, this leaves m_eof clear; a further next() sets it.
    m_bof = m_eof = false;
}

// Scans from the first row without using the index, and does not move the cursor when nothing
// matches. Text is compared without case, and partial, which counts only for text, asks for a
// matching beginning. Other values are coerced first, so an Integer 5 finds 5.00 in a Numeric
// field.
bool MemTable::locate(const QString &fieldName, const Value &value, bool partial)
{
    const int col = requireField(fieldName);
    checkBrowseMode();
    const bool textual = value.type() == Value::String;
    const QString wanted = value.asString();
    std::optional<Value> typed;
    if (!textual || m_defs[size_t(col)].type != Value::String) {
        try {
            typed = coerce(col, value);
        } catch (const DbError &) {
            // A text that does not convert is compared with the text form of each stored value; a
            // value of another type that does not convert matches nothing.
            typed.reset();
        }
    }
    for (int r = 0; r < int(m_rows.size()); ++r) {
        const Value &v = m_rows[size_t(r)][size_t(col)];
        bool match;
        if (textual && (partial || !typed)) {
            const QString s = v.asString();
            match = partial ? s.startsWith(wanted, Qt::CaseInsensitive) : s.compare(wanted, Qt::CaseInsensitive) == 0;
        } else if (textual && v.type() == Value::String) {
            match = v.asString().compare(wanted, Qt::CaseInsensitive) == 0;
        } else {
            match = typed && compareValues(v, *typed) == 0;
        }
        if (match) {
            m_cur = r;
            m_bof = m_eof = false;
            return true;
        }
    }
    return false;
}

// --- Fields

Field MemTable::field(int index) const
{
    if (index < 0 || index >= int(m_defs.size()))
        throw DbError::usage(QStringLiteral("Campo %1 não existe na tabela em memória.").arg(index));
    // An open record is read from the buffer, so its new values show before post(). The addresses
    // passed on point into the table's own vectors and go stale when the definitions, rows or
    // buffer change.
    const Column *c = &m_columns[size_t(index)];
    if (m_state != State::Browse)
        return Field(c, &m_buffer[size_t(index)]);
    if (m_rows.empty())
        return Field(c, nullptr);
    return Field(c, &m_rows[size_t(m_cur)][size_t(index)]);
}

Field MemTable::fieldByName(const QString &name) const
{
    return field(requireField(name));
}

// Reads stored rows only: unlike field(), it does not show the changes of an open record until
// post().
const Value &MemTable::valueAt(int row, int field) const
{
    if (row < 0 || row >= int(m_rows.size()) || field < 0 || field >= int(m_defs.size()))
        throw DbError::usage(QStringLiteral("Posição %1, %2 fora da tabela em memória.").arg(row).arg(field));
    return m_rows[size_t(row)][size_t(field)];
}

// --- Contents

void MemTable::emptyTable()
{
    // An open record is dropped, not posted. The definitions, ranges and index stay, while clear()
    // loses those too.
    cancel();
    notifyReset(true);
    m_rows.clear();
    resetCursor();
    notifyReset(false);
}

void MemTable::clear()
{
    setFieldDefs({});
}

FieldDef MemTable::fieldDefFor(const Column &c)
{
    FieldDef f;
    f.name = c.name;
    switch (c.sqlType) {
    case SQL_TEXT:
    case SQL_VARYING: {
        if (c.charSet == 1) { // OCTETS
            f.type = Value::Bytes;
            break;
        }
        // The column's length is in bytes and the field's size in characters: 40 bytes with
        // charSet 4 give 10.
        const unsigned bytesPerChar = c.charSet == 4 ? 4 : (c.charSet == 3 ? 3 : 1);
        f.type = Value::String;
        f.size = int(c.length / bytesPerChar);
        break;
    }
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        // The count of decimals becomes the size, which is where decimalsOf looks for it.
        if (c.scale > 0) {
            f.type = Value::Numeric;
            f.size = c.scale;
        } else {
            f.type = Value::Integer;
        }
        break;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: f.type = Value::Float; break;
    case SQL_BOOLEAN: f.type = Value::Boolean; break;
    case SQL_TYPE_DATE: f.type = Value::Date; break;
    case SQL_TYPE_TIME: f.type = Value::Time; break;
    case SQL_TIMESTAMP: f.type = Value::DateTime; break;
    case SQL_BLOB: f.type = c.subType == 1 ? Value::String : Value::Bytes; break;
    default: f.type = Value::Null; break; // kept as it comes
    }
    return f;
}

void MemTable::loadFrom(const ResultSet &rs)
{
    // An open record is dropped at once, even if the load fails later. The new rows are converted,
    // sorted and checked aside, so an error there leaves the old rows and definitions in place.
    // Required fields and ranges are not checked, as validate is not called.
    cancel();
    std::vector<FieldDef> newDefs;
    const bool makeDefs = m_defs.empty();
    if (makeDefs) {
        for (const Column &c : rs.columns) {
            bool repeated = false;
            for (const FieldDef &f : newDefs)
                repeated = repeated || f.name.compare(c.name, Qt::CaseInsensitive) == 0;
            if (!repeated) // with two columns of one name, the first (as fieldByName reads it)
                newDefs.push_back(fieldDefFor(c));
        }
    }
    // Conversions run against the definitions the table will have.
    MemTable staging(makeDefs ? newDefs : m_defs);
    // coerce needs definitions to work from, so a table that has none yet borrows those of the
    // scratch table.
    const MemTable &shape = makeDefs ? staging : *this;
    // Columns are matched by name and not by position. A field the result lacks gets -1 and stays
    // NULL in each row.
    std::vector<int> source(shape.m_defs.size());
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = findColumn(rs, shape.m_defs[i].name);

    std::vector<Row> rows;
    rows.reserve(rs.rows.size());
    for (const auto &src : rs.rows) {
        Row row(source.size());
        for (size_t i = 0; i < source.size(); ++i)
            if (source[i] >= 0 && size_t(source[i]) < src.size())
                row[i] = shape.coerce(int(i), src[size_t(source[i])]);
        rows.push_back(std::move(row));
    }
    // When the definitions come from the result, setFieldDefs clears the index further down, so
    // there is no order to keep.
    if (m_indexCol >= 0 && !makeDefs) {
        const size_t col = size_t(m_indexCol);
        std::stable_sort(rows.begin(), rows.end(),
                         [&](const Row &a, const Row &b) { return compareValues(a[col], b[col]) < 0; });
        if (m_indexUnique)
            for (size_t i = 1; i < rows.size(); ++i)
                if (!rows[i][col].isNull() && compareValues(rows[i - 1][col], rows[i][col]) == 0)
                    throw DbError(DbError::Kind::DuplicateKey,
                                  QStringLiteral("Já existe um registro com %1 = %2.")
                                      .arg(displayName(m_indexCol), rows[i][col].asString()));
    }

    if (makeDefs)
        setFieldDefs(std::move(newDefs));
    notifyReset(true);
    m_rows = std::move(rows);
    resetCursor();
    notifyReset(false);
}

void MemTable::loadFrom(const Query &q)
{
    ResultSetPtr rs = q.resultSet();
    if (!rs)
        throw DbError::usage(QStringLiteral("A consulta não está aberta: nada para carregar na tabela em memória."));
    loadFrom(*rs);
}

ResultSetPtr MemTable::toResultSet() const
{
    // Copies the stored rows, so an open record is left out and later changes to the table do not
    // reach the copy.
    auto rs = std::make_shared<ResultSet>();
    rs->columns = m_columns;
    rs->rows = m_rows;
    rs->buildIndex();
    return rs;
}

// --- Observers

void MemTable::addObserver(MemTableObserver *o)
{
    // Null and an observer already listed are ignored, so one removeObserver undoes repeated adds.
    if (o && std::find(m_observers.begin(), m_observers.end(), o) == m_observers.end())
        m_observers.push_back(o);
}

void MemTable::removeObserver(MemTableObserver *o)
{
    std::erase(m_observers, o);
}

template<typename F>
void MemTable::notify(F f)
{
    // While controls are disabled, changes leave only a flag behind, and enableControls sends a
    // single reset for them all.
    if (m_controlsDisabled > 0) {
        m_changedWhileDisabled = true;
        return;
    }
    // The copy lets an observer add or remove itself during the call; one added hears from the
    // next notice on.
    for (MemTableObserver *o : std::vector<MemTableObserver *>(m_observers))
        f(o);
}

void MemTable::notifyReset(bool before)
{
    notify([&](MemTableObserver *o) { before ? o->tableAboutToReset() : o->tableReset(); });
}

// m_controlsDisabled is a count and not a switch: from 2, the first call only lowers it to 1, and
// the second sends the reset if something changed. A call at 0 is ignored.
void MemTable::enableControls()
{
    if (m_controlsDisabled == 0)
        return;
    if (--m_controlsDisabled == 0 && m_changedWhileDisabled) {
        m_changedWhileDisabled = false;
        notifyReset(true);
        notifyReset(false);
    }
}

}
