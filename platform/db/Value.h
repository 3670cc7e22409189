#pragma once
// One database value as the program reads and writes it: a field of a result,
// a parameter of a statement, a cell of an in-memory table. The typed getters
// convert the way the screens and routines expect (a NULL reads as "", 0
// or an invalid date; numbers read as text with a decimal comma).

#include <cstdint>
#include <variant>
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariant>

#include "platform/base/Currency.h"

namespace pdv::db {

// A fixed-point number as the engine stores NUMERIC and DECIMAL columns.
struct Decimal {
    int64_t value = 0;
    int scale = 0; // decimals
    bool operator==(const Decimal &) const = default;
};

class Value {
public:
    using Data = std::variant<std::monostate, int64_t, Decimal, double, bool, QString, QByteArray, QDate, QTime, QDateTime>;
    enum Type { Null, Integer, Numeric, Float, Boolean, String, Bytes, Date, Time, DateTime };

    Value() = default;
    Value(int v) : m_data(int64_t(v)) {}
    Value(int64_t v) : m_data(v) {}
    Value(Currency v) : m_data(Decimal{v.raw(), 4}) {}
    Value(Decimal v) : m_data(v) {}
    Value(double v) : m_data(v) {}
    Value(bool v) : m_data(v) {}
    Value(const QString &v) : m_data(v) {}
    Value(const char *v) : m_data(QString::fromUtf8(v)) {}
    Value(const QByteArray &v) : m_data(v) {}
    Value(const QDate &v) { if (v.isValid()) m_data = v; }
    Value(const QTime &v) { if (v.isValid()) m_data = v; }
    Value(const QDateTime &v) { if (v.isValid()) m_data = v; }
    static Value fromVariant(const QVariant &v);

    Type type() const { return Type(m_data.index()); }
    bool isNull() const { return m_data.index() == 0; }
    const Data &data() const { return m_data; }

    QString asString() const;
    int asInteger() const;
    int64_t asInt64() const;
    Currency asCurrency() const;
    double asDouble() const;
    double asFloat() const { return asDouble(); }
    bool asBoolean() const;
    QDate asDate() const;
    QTime asTime() const;
    QDateTime asDateTime() const;
    QByteArray asBytes() const;
    QVariant toVariant() const;

    bool operator==(const Value &o) const { return m_data == o.m_data; }

private:
    Data m_data;
};

// "12,5" for 12.50: Brazilian decimal comma, no thousands separator, no trailing zeros.
QString decimalToString(int64_t value, int scale);
// Reads "1234,56", "1234.56", "-0,5"; nullopt when it is not a number.
std::optional<Decimal> parseDecimal(const QString &text);
// Reads "dd/mm/yyyy" (or "dd/mm/yy") and "yyyy-mm-dd"; an invalid date otherwise.
QDate parseDate(const QString &text);
QTime parseTime(const QString &text);

}
