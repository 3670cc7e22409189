/*
 * Feeds a grid from one of two sources, a fetched ResultSet or a live MemTable; setting one clears
 * the other. resolveColumns turns the column descriptors into two index tables, and a cell read
 * follows them from model column to descriptor to source field to value, then to display text.
 * Whatever changes the source's columns or the descriptors must run resolveColumns between
 * beginResetModel and endResetModel, or the indexes would point at the old fields. Changes in a
 * MemTable arrive through the Observer, which passes them on as Qt notices.
 */
#include "platform/db/ResultModel.h"

#include "platform/db/DbError.h"
#include "platform/db/FbApi.h"
#include "platform/db/MemTable.h"

namespace pdv::db {

namespace {

bool isNumberColumn(const Column &c)
{
    switch (c.sqlType) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return true;
    default:
        return false;
    }
}

// Judges one value rather than a column, for cells with no source column to ask. A NULL there
// counts as not a number and goes to the left.
bool isNumberValue(const Value &v)
{
    return v.type() == Value::Integer || v.type() == Value::Numeric || v.type() == Value::Float;
}

}

// Turns the table's before/after notices into the model's begin/end calls.
class ResultModel::Observer : public MemTableObserver {
public:
    explicit Observer(ResultModel *m) : m(m) {}
    void tableAboutToReset() override { m->beginResetModel(); }
    void tableReset() override
    {
        // Resolved before endResetModel, because views read the new columns as soon as the reset
        // ends.
        m->resolveColumns();
        m->endResetModel();
    }
    void rowAboutToBeInserted(int row) override { m->beginInsertRows({}, row, row); }
    void rowInserted(int) override { m->endInsertRows(); }
    void rowAboutToBeRemoved(int row) override { m->beginRemoveRows({}, row, row); }
    void rowRemoved(int) override { m->endRemoveRows(); }
    // Moving row 1 to row 3 passes destination 4; moving row 3 to row 1 passes 1 unchanged.
    void rowAboutToMove(int from, int to) override
    {
        // Qt wants the destination before the move: below the row it lands after.
        m->beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    }
    void rowMoved(int, int) override { m->endMoveRows(); }
    void rowChanged(int row) override
    {
        if (m->columnCount() > 0)
            emit m->dataChanged(m->index(row, 0), m->index(row, m->columnCount() - 1));
    }
    void tableDestroyed() override
    {
        m->beginResetModel();
        // Cleared without removeObserver, as the table is going away itself. Automatic columns
        // then vanish, while listed ones stay with no source field.
        m->m_table = nullptr;
        m->resolveColumns();
        m->endResetModel();
    }

private:
    ResultModel *m;
};

// The observer is created here, so it already exists when the delegating constructor goes on to
// call reset.
ResultModel::ResultModel(QObject *parent) : QAbstractTableModel(parent), m_observer(std::make_unique<Observer>(this)) {}

ResultModel::ResultModel(ResultSetPtr rs, QObject *parent) : ResultModel(parent)
{
    reset(std::move(rs));
}

ResultModel::~ResultModel()
{
    // The table holds a bare pointer to the observer, which dies with this model, so it has to be
    // unregistered first.
    detachTable();
}

void ResultModel::detachTable()
{
    if (m_table) {
        m_table->removeObserver(m_observer.get());
        m_table = nullptr;
    }
}

void ResultModel::setColumns(std::vector<ColumnSpec> columns)
{
    beginResetModel();
    m_autoColumns = columns.empty();
    m_specs = std::move(columns);
    resolveColumns();
    endResetModel();
}

// `spec` counts hidden descriptors too, so it is not a model column. An unknown index or an
// unchanged state returns before any reset, which would cost the view its selection.
void ResultModel::setColumnVisible(int spec, bool visible)
{
    if (spec < 0 || spec >= int(m_specs.size()) || m_specs[size_t(spec)].visible == visible)
        return;
    beginResetModel();
    m_specs[size_t(spec)].visible = visible;
    resolveColumns();
    endResetModel();
}

void ResultModel::reset(ResultSetPtr rs)
{
    beginResetModel();
    detachTable();
    m_rs = std::move(rs);
    resolveColumns();
    endResetModel();
}

void ResultModel::append(const ResultSetPtr &more)
{
    // Over a MemTable this replaces the table with the new rows instead of adding to it.
    if (!m_rs || m_table) {
        reset(more);
        return;
    }
    if (!more || more->rows.empty())
        return;
    // The shown set is const and may be held by others through resultSet(), so the page is added
    // to a copy. Each call therefore copies the rows already shown.
    auto merged = std::make_shared<ResultSet>(*m_rs);
    merged->rows.insert(merged->rows.end(), more->rows.begin(), more->rows.end());
    const int first = rowCount();
    // With 50 rows shown and 20 more, the new ones are announced as 50 to 69, before m_rs changes.
    beginInsertRows({}, first, first + int(more->rows.size()) - 1);
    m_rs = std::move(merged);
    endInsertRows();
}

void ResultModel::setMemTable(MemTable *table)
{
    beginResetModel();
    detachTable();
    m_rs.reset();
    m_table = table;
    if (m_table)
        m_table->addObserver(m_observer.get());
    resolveColumns();
    endResetModel();
}

const std::vector<Column> *ResultModel::sourceColumns() const
{
    if (m_table)
        return &m_table->columns();
    if (m_rs)
        return &m_rs->columns;
    return nullptr;
}

int ResultModel::sourceIndex(const QString &field) const
{
    const std::vector<Column> *cols = sourceColumns();
    if (!cols || field.isEmpty())
        return -1;
    // With two columns of one name, the first, as fieldByName reads it.
    for (size_t i = 0; i < cols->size(); ++i)
        if ((*cols)[i].name.compare(field, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// The pointer leads into the source's own storage, so use or copy it before the rows change. Null
// means there is no such cell, which includes a row shorter than the column list.
const Value *ResultModel::sourceValue(int row, int field) const
{
    // This also guards m_rs below: with no source rowCount() is 0, so every row is refused here.
    if (row < 0 || field < 0 || row >= rowCount())
        return nullptr;
    if (m_table)
        return field < m_table->fieldCount() ? &m_table->valueAt(row, field) : nullptr;
    const auto &r = m_rs->rows[size_t(row)];
    return size_t(field) < r.size() ? &r[size_t(field)] : nullptr;
}

// Rebuilds m_source, with one entry per descriptor, and m_visible, with one per shown column. With
// descriptors A, B (hidden) and C, m_visible becomes {0, 2}, so model column 1 is C. A field the
// source lacks gets -1 and its cells read as NULL, but the column stays.
void ResultModel::resolveColumns()
{
    if (m_autoColumns) {
        m_specs.clear();
        if (const std::vector<Column> *cols = sourceColumns())
            for (const Column &c : *cols)
                m_specs.push_back(ColumnSpec{c.name});
    }
    m_source.assign(m_specs.size(), -1);
    m_visible.clear();
    for (size_t i = 0; i < m_specs.size(); ++i) {
        m_source[i] = sourceIndex(m_specs[i].field);
        if (m_specs[i].visible)
            m_visible.push_back(int(i));
    }
}

const ColumnSpec &ResultModel::columnSpec(int column) const
{
    if (column < 0 || column >= int(m_visible.size()))
        throw DbError::usage(QStringLiteral("Coluna %1 não existe na grade.").arg(column));
    return m_specs[size_t(m_visible[size_t(column)])];
}

int ResultModel::columnOf(const QString &field) const
{
    for (size_t c = 0; c < m_visible.size(); ++c)
        if (m_specs[size_t(m_visible[c])].field.compare(field, Qt::CaseInsensitive) == 0)
            return int(c);
    return -1;
}

Value ResultModel::value(int row, int column) const
{
    if (column < 0 || column >= int(m_visible.size()) || row < 0 || row >= rowCount())
        return {};
    const int spec = m_visible[size_t(column)];
    const ColumnSpec &s = m_specs[size_t(spec)];
    // A calculation wins over a field named in the same descriptor. It gets the model row and can
    // read other fields through value(row, field).
    if (s.calc)
        return s.calc(row);
    const Value *v = sourceValue(row, m_source[size_t(spec)]);
    return v ? *v : Value();
}

Value ResultModel::value(int row, const QString &field) const
{
    const Value *v = sourceValue(row, sourceIndex(field));
    return v ? *v : Value();
}

QString ResultModel::text(int row, int column) const
{
    const Value v = value(row, column);
    // A cell out of range also reads as NULL and leaves here, before columnSpec could throw.
    if (v.isNull())
        return {};
    const ColumnSpec &s = columnSpec(column);
    return s.format ? s.format(v) : v.asString();
}

int ResultModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    if (m_table)
        return m_table->recordCount();
    return m_rs ? int(m_rs->rows.size()) : 0;
}

int ResultModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_visible.size());
}

QVariant ResultModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return text(index.row(), index.column());
    case Qt::EditRole:
        return value(index.row(), index.column()).toVariant();
    case Qt::TextAlignmentRole: {
        const int spec = m_visible[size_t(index.column())];
        const ColumnSpec &s = m_specs[size_t(spec)];
        if (s.alignment)
            return int(s.alignment);
        bool number;
        // Without a source field each cell is judged by its own value. Otherwise the column's type
        // decides, so NULL cells line up with the numbers around them.
        if (s.calc || m_source[size_t(spec)] < 0)
            number = isNumberValue(value(index.row(), index.column()));
        else
            number = isNumberColumn((*sourceColumns())[size_t(m_source[size_t(spec)])]);
        return int((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    default:
        return {};
    }
}

QVariant ResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    const ColumnSpec &s = columnSpec(section);
    if (role == Qt::DisplayRole)
        return s.caption.isEmpty() ? s.field : s.caption;
    return {};
}

// setData relies on this check: the editable flag implies a MemTable, a valid column and a
// resolved source field.
Qt::ItemFlags ResultModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    const int spec = index.column() < columnCount() ? m_visible[size_t(index.column())] : -1;
    if (m_table && spec >= 0 && m_specs[size_t(spec)].editable && !m_specs[size_t(spec)].calc && m_source[size_t(spec)] >= 0)
        f |= Qt::ItemIsEditable;
    return f;
}

bool ResultModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const int field = m_source[size_t(m_visible[size_t(index.column())])];
    MemTable *t = m_table;
    try {
        // Record numbers start at 1, model rows at 0.
        t->setRecNo(index.row() + 1);
        t->edit();
        t->setFieldValue(field, Value::fromVariant(value));
        t->post();
        return true;
    } catch (const DbError &e) {
        // A failure before the edit began leaves nothing to cancel; one in setFieldValue or post
        // can leave the edit open.
        if (t->state() != MemTable::State::Browse)
            t->cancel();
        emit editFailed(e.message());
        return false;
    }
}

}
