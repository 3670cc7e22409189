#pragma once
// A table model for grids over the rows of a query (read only) or over an
// in-memory table (live, and editable where a column says so). The columns
// come from a descriptor list, as a data-aware grid's columns did: field,
// caption, visibility, width, alignment and display text. Without a list,
// every field is a column captioned with its name.
//
//   ResultModel m;
//   m.setColumns({{"COD_PRO", "Código"}, {"NOME_PRO", "Descrição", true, 300},
//                 {"VALOR_PRO", "Valor", true, 80, {}, [](const Value &v) { return FormatFloat("#,##0.00", v.asCurrency()); }}});
//   m.reset(q.resultSet());
//
// QtCore only: views and delegates are the screens' business.

#include <functional>
#include <memory>
#include <vector>
#include <QAbstractTableModel>
#include <QString>

#include "platform/db/ResultSet.h"
#include "platform/db/Value.h"

namespace pdv::db {

class MemTable;

struct ColumnSpec {
    QString field = {};            // field of the rows; empty for a calculated column
    QString caption = {};          // header text; the field name when empty
    bool visible = true;           // hidden columns stay in the list but not in the model
    int width = 0;                 // for the view, in pixels; 0 lets it decide
    Qt::Alignment alignment = {};  // none: numbers to the right, the rest to the left
    // Display text of a value; Value::asString ("12,5", "31/12/2026") when unset.
    // NULL shows empty without calling it.
    std::function<QString(const Value &)> format = {};
    // A calculated column: its value for a model row (see ResultModel::value).
    std::function<Value(int row)> calc = {};
    // Over a MemTable: the grid may change this field (edit and post).
    bool editable = false;
};

class ResultModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ResultModel(QObject *parent = nullptr);
    explicit ResultModel(ResultSetPtr rs, QObject *parent = nullptr);
    ~ResultModel() override;

    // The descriptor list; an empty list shows every field of the rows.
    void setColumns(std::vector<ColumnSpec> columns);
    // Every descriptor, hidden ones included, in order.
    const std::vector<ColumnSpec> &columnSpecs() const { return m_specs; }
    void setColumnVisible(int spec, bool visible);

    // New rows for the same columns (a query opened again).
    void reset(ResultSetPtr rs);
    // Adds the rows of a further page of the same query below the shown ones
    // (the view keeps its position); with nothing shown yet, as reset.
    void append(const ResultSetPtr &more);
    // Shows an in-memory table and follows its changes until it goes away.
    void setMemTable(MemTable *table);
    ResultSetPtr resultSet() const { return m_rs; }
    MemTable *memTable() const { return m_table; }

    // The descriptor of a model column (only visible columns are model columns).
    const ColumnSpec &columnSpec(int column) const;
    // Model column showing the field, or -1.
    int columnOf(const QString &field) const;
    // A cell's value, or any field of a row, shown or not (NULL when absent).
    Value value(int row, int column) const;
    Value value(int row, const QString &field) const;
    // The text a cell shows.
    QString text(int row, int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Edits an editable MemTable column: moves the table to the row, edits,
    // sets and posts. A refused value (range, conversion, key) cancels the
    // edit, emits editFailed with the message and returns false.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

signals:
    void editFailed(const QString &message);

private:
    class Observer;
    friend class Observer;

    const std::vector<Column> *sourceColumns() const;
    int sourceIndex(const QString &field) const;
    const Value *sourceValue(int row, int field) const;
    void resolveColumns();
    void detachTable();

    std::vector<ColumnSpec> m_specs;
    bool m_autoColumns = true;
    std::vector<int> m_visible;  // model column -> spec
    std::vector<int> m_source;   // spec -> field of the rows, -1 when none
    ResultSetPtr m_rs;
    MemTable *m_table = nullptr;
    std::unique_ptr<Observer> m_observer;
};

}
