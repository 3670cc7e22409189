#pragma once
// The rows of one query, fetched whole: they stay readable after the
// transaction that read them has ended.

#include <memory>
#include <vector>
#include <QHash>
#include <QString>

#include "platform/db/Value.h"

namespace pdv::db {

struct Column {
    QString name;      // the label: alias when given, else the column name
    QString fieldName; // the column of the table, when it is one
    QString relation;  // its table
    unsigned sqlType = 0;
    int scale = 0;     // decimals of a NUMERIC/DECIMAL
    int subType = 0;
    unsigned charSet = 0;
    unsigned length = 0;
    bool nullable = true;
};

struct ResultSet {
    std::vector<Column> columns;
    std::vector<std::vector<Value>> rows;

    // Case-insensitive; with two columns of one name, the first.
    int indexOf(const QString &name) const;
    void buildIndex();

private:
    QHash<QString, int> m_index;
};

using ResultSetPtr = std::shared_ptr<const ResultSet>;

// A field of the current row: a name and a value with the typed getters.
class Field {
public:
    Field() = default;
    Field(const Column *column, const Value *value) : m_column(column), m_value(value) {}

    QString name() const { return m_column ? m_column->name : QString(); }
    const Column *column() const { return m_column; }
    const Value &value() const { static const Value null; return m_value ? *m_value : null; }

    bool isNull() const { return value().isNull(); }
    QString asString() const { return value().asString(); }
    int asInteger() const { return value().asInteger(); }
    int64_t asInt64() const { return value().asInt64(); }
    Currency asCurrency() const { return value().asCurrency(); }
    double asDouble() const { return value().asDouble(); }
    double asFloat() const { return value().asDouble(); }
    bool asBoolean() const { return value().asBoolean(); }
    QDate asDate() const { return value().asDate(); }
    QTime asTime() const { return value().asTime(); }
    QDateTime asDateTime() const { return value().asDateTime(); }
    QByteArray asBytes() const { return value().asBytes(); }
    QVariant toVariant() const { return value().toVariant(); }

private:
    const Column *m_column = nullptr;
    const Value *m_value = nullptr;
};

}
