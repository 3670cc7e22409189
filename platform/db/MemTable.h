#pragma once
// An in-memory table, as the screens use client datasets: field definitions,
// rows kept in a vector, a cursor, insert/edit/post/cancel/delete, an
// optional index on one field (rows then stay in key order and are found by
// binary search), a range check on numeric fields, and loading from a query.
//
//   MemTable t;
//   t.addField("CODIGO", Value::Integer);
//   t.addField("VALOR", Value::Numeric, 2);
//   t.setMaxValue("VALOR", Currency::fromInt(100));
//   t.setIndex("CODIGO", true);
//   t.append(); t.setFieldValue("CODIGO", 1); t.setFieldValue("VALOR", Currency::fromInt(5)); t.post();
//   for (t.first(); !t.eof(); t.next()) ... t.fieldByName("VALOR").asCurrency();
//
// Values are converted to the field's type when set (a blank text sets NULL
// in a non-text field), so keys compare and sort by type. A text longer than
// its field's size is refused, never cut.

#include <optional>
#include <vector>
#include <QHash>
#include <QString>
#include <QStringList>

#include "platform/db/ResultSet.h"
#include "platform/db/Value.h"

namespace pdv::db {

class Query;

struct FieldDef {
    QString name;
    Value::Type type = Value::String;
    // Text: the most characters (0: no limit). Numeric: decimals kept
    // (0 means 4, as Currency). Other types ignore it.
    int size = 0;
    bool required = false;      // posting with it NULL is refused
    QString displayLabel = {};  // for messages and grid captions; the name when empty
};

// Told about every change of the rows, before and after, so a table model
// can keep its views in step. Row numbers are positions in the table's order.
class MemTableObserver {
public:
    virtual ~MemTableObserver() = default;
    virtual void tableAboutToReset() {}
    virtual void tableReset() {} // rows or fields replaced wholesale
    virtual void rowAboutToBeInserted(int row) {}
    virtual void rowInserted(int row) {}
    virtual void rowAboutToBeRemoved(int row) {}
    virtual void rowRemoved(int row) {}
    // `to` is the row's position once moved (its key changed under an index).
    virtual void rowAboutToMove(int from, int to) {}
    virtual void rowMoved(int from, int to) {}
    virtual void rowChanged(int row) {}
    virtual void tableDestroyed() {}
};

class MemTable {
public:
    enum class State { Browse, Insert, Edit };

    MemTable() = default;
    explicit MemTable(std::vector<FieldDef> defs);
    ~MemTable();
    MemTable(const MemTable &) = delete;
    MemTable &operator=(const MemTable &) = delete;

    // --- Structure. Changing the fields empties the table.
    void setFieldDefs(std::vector<FieldDef> defs);
    void addField(const QString &name, Value::Type type, int size = 0, bool required = false);
    const std::vector<FieldDef> &fieldDefs() const { return m_defs; }
    int fieldCount() const { return int(m_defs.size()); }
    // Case-insensitive; -1 when there is no such field.
    int fieldIndex(const QString &name) const;
    bool hasField(const QString &name) const { return fieldIndex(name) >= 0; }
    QStringList fieldNames() const;
    QString displayName(int field) const;

    // Range of a numeric field, checked on post. An empty Value removes the limit.
    void setMaxValue(const QString &field, const Value &max);
    void setMinValue(const QString &field, const Value &min);

    // --- Index: rows kept ordered by one field (stable for equal keys).
    // An empty name removes the index; the rows keep their current order.
    // A unique index refuses a second row with the same key (DuplicateKey),
    // also when it is set on rows that already repeat a key.
    void setIndex(const QString &field, bool unique = false);
    QString indexField() const { return m_indexCol >= 0 ? m_defs[size_t(m_indexCol)].name : QString(); }
    bool indexUnique() const { return m_indexUnique; }
    // Moves to the first row with the key (binary search); false leaves the cursor.
    // Needs an index.
    bool findKey(const Value &key);

    // --- Editing.
    State state() const { return m_state; }
    bool modified() const { return m_modified; }
    // A new row before the current one (in key order when indexed).
    void insert();
    // A new row at the end (in key order when indexed).
    void append();
    // Edits the current row; on an empty table it inserts, as a dataset does.
    void edit();
    // Validates (required fields, ranges, unique key) and writes the row. On
    // error the row stays in insert or edit, with what was typed, and the
    // stored rows are untouched.
    void post();
    void cancel();
    // Deletes the current row (cancels a pending insert instead).
    void remove();
    // The whole row in one call, as AppendRecord: values by field position.
    void appendRecord(const std::vector<Value> &values);
    // During insert or edit. Converts to the field's type; bad text raises
    // DbError (Conversion or StringTooLong) and leaves the field as it was.
    void setFieldValue(const QString &name, const Value &value);
    void setFieldValue(int field, const Value &value);

    // --- Cursor. Moving posts a modified row (or cancels an unmodified one).
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    bool isEmpty() const { return m_rows.empty(); }
    int recordCount() const { return int(m_rows.size()); }
    // 1-based position of the current row; 0 on an empty table.
    int recNo() const { return m_rows.empty() ? 0 : m_cur + 1; }
    void setRecNo(int recNo);
    void first();
    void next();
    void prior();
    void last();
    // Moves to the first row (in table order) whose field matches: texts
    // case-insensitively, with `partial` a text that starts with the value;
    // other values after conversion to the field's type. False leaves the cursor.
    bool locate(const QString &fieldName, const Value &value, bool partial = false);

    // --- Fields of the current row (the edit buffer during insert or edit).
    // Unknown names raise DbError; on an empty table every field is NULL.
    // A Field points into the table: read it before the table changes.
    Field field(int index) const;
    Field fieldByName(const QString &name) const;
    Value fieldValue(const QString &name) const { return fieldByName(name).value(); }

    // Stored rows by position, for models and reports (no cursor move).
    const Value &valueAt(int row, int field) const;
    const std::vector<Value> &rowAt(int row) const { return m_rows[size_t(row)]; }
    // Columns named after the fields, as a query result has them.
    const std::vector<Column> &columns() const { return m_columns; }

    // --- Contents.
    // Removes every row; keeps fields, index and ranges.
    void emptyTable();
    // Removes rows, fields, index and ranges.
    void clear();
    // Replaces the rows with those of a result. Without fields yet, they are
    // made from the result's columns; otherwise columns are matched by name
    // (missing ones stay NULL, extra ones are ignored). A value that does not
    // fit, or a repeated key under a unique index, raises and keeps the old rows.
    void loadFrom(const ResultSet &rs);
    void loadFrom(const Query &q);
    // The rows as a result set (a snapshot), in table order.
    ResultSetPtr toResultSet() const;

    // Screens walking the rows stop telling views about each change; the
    // last enableControls() tells them once that everything changed.
    void disableControls() { ++m_controlsDisabled; }
    void enableControls();
    bool controlsDisabled() const { return m_controlsDisabled > 0; }

    void addObserver(MemTableObserver *o);
    void removeObserver(MemTableObserver *o);

    // The field's type for a column of a query result.
    static FieldDef fieldDefFor(const Column &c);

private:
    using Row = std::vector<Value>;

    int requireField(const QString &name) const;
    Value coerce(int field, const Value &v) const;
    // Position for a row with this key: after equal keys.
    int upperBound(const Value &key) const;
    int lowerBound(const Value &key) const;
    void beginEditing(State s, int insertPos);
    void checkBrowseMode();
    void validate(const Row &row, int ignoreRow) const;
    void rebuildColumns();
    void resetCursor();
    void notifyReset(bool before);
    template<typename F> void notify(F f);

    std::vector<FieldDef> m_defs;
    std::vector<Column> m_columns;
    QHash<QString, int> m_names; // upper-case name -> field
    std::vector<std::optional<Value>> m_max, m_min;
    std::vector<Row> m_rows;

    int m_indexCol = -1;
    bool m_indexUnique = false;

    State m_state = State::Browse;
    Row m_buffer;
    int m_insertPos = 0;
    bool m_modified = false;

    int m_cur = 0;
    bool m_bof = true;
    bool m_eof = true;

    int m_controlsDisabled = 0;
    bool m_changedWhileDisabled = false;
    std::vector<MemTableObserver *> m_observers;
};

}
