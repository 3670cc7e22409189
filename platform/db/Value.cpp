/*
 * Converts a database value from the alternative it holds to the type a caller asks for, and
 * numbers, dates and times to and from text. The getters switch on type(), which is the index of
 * the variant, so a case may call std::get for its own alternative without a further check. NULL
 * yields an empty, zero, false or invalid result, while a value that has no sensible reading ends
 * in conversionError, which throws. The parse functions do not throw on bad text: they return
 * nullopt or an invalid date or time, and the getters decide what that means. No state is kept
 * between calls.
 */
#include "platform/db/Value.h"

#include "platform/base/Format.h"
#include "platform/db/DbError.h"

#include <cmath>

namespace pdv::db {

namespace {

// Zero or a negative n skips the loop and gives 1. The largest power of ten that fits in int64_t
// is 10^18, which is why parseDecimal refuses a scale above 18.
int64_t pow10(int n)
{
    int64_t p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// Being [[noreturn]], it can close a switch branch in the getters with no return value after it.
// Both texts go into one arg() call, so a "%2" inside the rejected value is not taken for a
// placeholder.
[[noreturn]] void conversionError(const QString &text, const char *target)
{
    throw DbError(DbError::Kind::Conversion,
                  QStringLiteral("'%1' não é um valor %2 válido").arg(text, QString::fromUtf8(target)));
}

QString floatToString(double d)
{
    return FloatToStr(d);
}

}

// Splits the scaled integer into whole part and fraction: -1250 at scale 2 gives 12 and 50, the
// trailing zero is cut, and the result is "-12,5". A zero fraction drops the comma too, so 1200 at
// scale 2 is "12".
QString decimalToString(int64_t value, int scale)
{
    if (scale <= 0)
        return QString::number(value);
    const bool negative = value < 0;
    // The sign is removed in unsigned arithmetic because the smallest int64_t has no positive
    // counterpart in that type; negating it as signed would overflow.
    const uint64_t a = negative ? uint64_t(0) - uint64_t(value) : uint64_t(value);
    const uint64_t p = uint64_t(pow10(scale));
    uint64_t intPart = a / p, frac = a % p;
    QString out = negative ? QStringLiteral("-") : QString();
    out += QString::number(intPart);
    if (frac != 0) {
        // Padding to the full scale keeps the leading zeros of the fraction: 105 at scale 2 leaves
        // 5, which must be written "05" to give "1,05" and not "1,5".
        QString f = QStringLiteral("%1").arg(frac, scale, 10, QLatin1Char('0'));
        while (f.endsWith(QLatin1Char('0')))
            f.chop(1);
        out += QLatin1Char(',') + f;
    }
    return out;
}

// Gathers the digits as one integer and counts those after the separator: "-0,50" becomes value
// -50 with scale 2. Comma and point both serve as the decimal separator, but only one may appear,
// so "1.234,56" is refused rather than misread as a thousands group.
std::optional<Decimal> parseDecimal(const QString &textIn)
{
    const QString text = textIn.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    int i = 0;
    bool negative = false;
    if (text[0] == u'-' || text[0] == u'+') {
        negative = text[0] == u'-';
        ++i;
    }
    int64_t digits = 0;
    int scale = 0;
    bool sep = false, any = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c >= u'0' && c <= u'9') {
            // Tested before multiplying: below this limit digits * 10 + 9 still fits in int64_t,
            // so the next line cannot overflow whatever the digit is.
            if (digits > (INT64_MAX - 9) / 10)
                return std::nullopt;
            digits = digits * 10 + (c.unicode() - '0');
            any = true;
            if (sep)
                ++scale;
        } else if ((c == u',' || c == u'.') && !sep) {
            sep = true;
        } else {
            return std::nullopt;
        }
    }
    // A lone sign or separator has no digit and is refused, while "12," passes as 12.
    if (!any || scale > 18)
        return std::nullopt;
    return Decimal{negative ? -digits : digits, scale};
}

// Tries the formats in order and takes the first that gives a valid date. Text that fits none of
// them but holds a blank is tried again with only what precedes the blank; that part has no blank
// left, so the recursion goes one level deep.
QDate parseDate(const QString &textIn)
{
    const QString text = textIn.trimmed();
    for (const char *fmt : {"dd/MM/yyyy", "d/M/yyyy", "yyyy-MM-dd", "dd.MM.yyyy", "dd/MM/yy"}) {
        QDate d = QDate::fromString(text, QString::fromLatin1(fmt));
        if (d.isValid()) {
            // A two-digit year is read by Qt as 19xx. Years before 1950 move up a century:
            // "05/03/24" becomes 2024, while "05/03/50" stays 1950.
            if (QLatin1String(fmt) == QLatin1String("dd/MM/yy") && d.year() < 1950)
                d = d.addYears(100);
            return d;
        }
    }
    // "dd/mm/yyyy hh:nn:ss": the date part.
    int blank = text.indexOf(QLatin1Char(' '));
    if (blank > 0)
        return parseDate(text.left(blank));
    return {};
}

QTime parseTime(const QString &textIn)
{
    const QString text = textIn.trimmed();
    for (const char *fmt : {"HH:mm:ss", "H:mm:ss", "HH:mm", "HH:mm:ss.zzz"}) {
        QTime t = QTime::fromString(text, QString::fromLatin1(fmt));
        if (t.isValid())
            return t;
    }
    return {};
}

// Chooses the constructor from the variant's type; the integer types listed are widened to
// int64_t. A date, time or date-time that is invalid becomes NULL, since those constructors store
// only valid ones.
Value Value::fromVariant(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return {};
    switch (v.typeId()) {
    case QMetaType::Bool: return Value(v.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::LongLong:
    case QMetaType::Long: return Value(int64_t(v.toLongLong()));
    case QMetaType::Double:
    case QMetaType::Float: return Value(v.toDouble());
    case QMetaType::QByteArray: return Value(v.toByteArray());
    case QMetaType::QDate: return Value(v.toDate());
    case QMetaType::QTime: return Value(v.toTime());
    case QMetaType::QDateTime: return Value(v.toDateTime());
    default:
        // Currency is tried before text so that an amount is stored as a Decimal of scale 4 and
        // not as a string.
        if (v.canConvert<Currency>())
            return Value(v.value<Currency>());
        return Value(v.toString());
    }
}

// std::visit calls the overload for the alternative held. Dates are written in the first format
// parseDate tries and times in the first one of parseTime, so the text can be read back;
// milliseconds are dropped.
QString Value::asString() const
{
    struct V {
        QString operator()(std::monostate) const { return {}; }
        QString operator()(int64_t v) const { return QString::number(v); }
        QString operator()(Decimal v) const { return decimalToString(v.value, v.scale); }
        QString operator()(double v) const { return floatToString(v); }
        QString operator()(bool v) const { return v ? QStringLiteral("True") : QStringLiteral("False"); }
        QString operator()(const QString &v) const { return v; }
        // Latin-1 turns each byte into one character, so no byte sequence is malformed here.
        QString operator()(const QByteArray &v) const { return QString::fromLatin1(v); }
        QString operator()(const QDate &v) const { return v.toString(QStringLiteral("dd/MM/yyyy")); }
        QString operator()(const QTime &v) const { return v.toString(QStringLiteral("HH:mm:ss")); }
        QString operator()(const QDateTime &v) const
        {
            // Midnight shows as the date alone.
            if (v.time() == QTime(0, 0))
                return v.date().toString(QStringLiteral("dd/MM/yyyy"));
            return v.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        }
    };
    return std::visit(V{}, m_data);
}

// Fractions are rounded, not cut, and text must be a whole number: "12,5" or an empty string
// throws. Dates and times have no integer reading and throw as well.
int64_t Value::asInt64() const
{
    switch (type()) {
    case Null: return 0;
    case Integer: return std::get<int64_t>(m_data);
    case Numeric: {
        const Decimal d = std::get<Decimal>(m_data);
        // A negative scale stands for trailing zeros, so 12 at scale -2 is 1200. With a positive
        // scale the value is divided: 1250 at scale 2 goes in as 1250 over 100.
        return d.scale <= 0 ? d.value * pow10(-d.scale) : divRoundHalfEven(d.value, pow10(d.scale));
    }
    case Float: {
        const double d = std::get<double>(m_data);
        // Converting a double outside the int64_t range is undefined behaviour. The bound lies a
        // little under the maximum of about 9.22e18, and the first test catches NaN and the
        // infinities.
        if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
            conversionError(floatToString(d), "inteiro");
        // nearbyint follows the current rounding mode, by default ties to even: 2.5 gives 2 and
        // 3.5 gives 4.
        return int64_t(std::nearbyint(d));
    }
    case Boolean: return std::get<bool>(m_data) ? 1 : 0;
    case String:
    case Bytes: {
        const QString s = asString().trimmed();
        bool ok = false;
        const int64_t v = s.toLongLong(&ok);
        if (!ok)
            conversionError(s, "inteiro");
        return v;
    }
    default: conversionError(asString(), "inteiro");
    }
}

int Value::asInteger() const
{
    const int64_t v = asInt64();
    // Checked before narrowing, so a value too large for an int throws instead of wrapping round.
    if (v > INT32_MAX || v < INT32_MIN)
        conversionError(asString(), "inteiro");
    return int(v);
}

// Integers, NUMERIC values and text reach Currency as an integer with its scale, with no detour
// through double, so no binary rounding enters on the way. Text that parseDecimal refuses, the
// empty string included, throws.
Currency Value::asCurrency() const
{
    switch (type()) {
    case Null: return {};
    case Integer: return Currency::fromInt(std::get<int64_t>(m_data));
    case Numeric: {
        const Decimal d = std::get<Decimal>(m_data);
        return Currency::fromScaled(d.value, d.scale);
    }
    case Float: return Currency::fromDouble(std::get<double>(m_data));
    case Boolean: return Currency::fromInt(std::get<bool>(m_data) ? 1 : 0);
    case String:
    case Bytes: {
        const QString s = asString();
        auto d = parseDecimal(s);
        if (!d)
            conversionError(s, "numérico");
        return Currency::fromScaled(d->value, d->scale);
    }
    default: conversionError(asString(), "numérico");
    }
}

double Value::asDouble() const
{
    switch (type()) {
    case Null: return 0;
    case Integer: return double(std::get<int64_t>(m_data));
    case Numeric: {
        const Decimal d = std::get<Decimal>(m_data);
        return double(d.value) / double(pow10(d.scale));
    }
    case Float: return std::get<double>(m_data);
    case Boolean: return std::get<bool>(m_data) ? 1 : 0;
    case String:
    case Bytes: {
        QString s = asString().trimmed();
        s.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        const double v = s.toDouble(&ok);
        if (!ok)
            conversionError(asString(), "numérico");
        return v;
    }
    // Dates count as days from 30/12/1899, so 01/01/1900 is 2.
    case Date: return double(QDate(1899, 12, 30).daysTo(std::get<QDate>(m_data)));
    case DateTime: {
        const QDateTime dt = std::get<QDateTime>(m_data);
        // The time is added as a fraction of the 86400000 milliseconds of a day: 01/01/1900 06:00
        // is 2.25.
        return double(QDate(1899, 12, 30).daysTo(dt.date())) + dt.time().msecsSinceStartOfDay() / 86400000.0;
    }
    default: conversionError(asString(), "numérico");
    }
}

// Text is compared trimmed and without regard to case; blank text is false, and a word outside
// both lists throws instead of passing for false. Other types go through asInt64, so a Float of
// 0.4 rounds to 0 and is false.
bool Value::asBoolean() const
{
    switch (type()) {
    case Null: return false;
    case Boolean: return std::get<bool>(m_data);
    case String: {
        const QString s = std::get<QString>(m_data).trimmed().toUpper();
        if (s == QLatin1String("TRUE") || s == QLatin1String("S") || s == QLatin1String("1") || s == QLatin1String("T"))
            return true;
        if (s.isEmpty() || s == QLatin1String("FALSE") || s == QLatin1String("N") || s == QLatin1String("0") || s == QLatin1String("F"))
            return false;
        conversionError(s, "lógico");
    }
    default: return asInt64() != 0;
    }
}

QDate Value::asDate() const
{
    switch (type()) {
    case Null: return {};
    case Date: return std::get<QDate>(m_data);
    case DateTime: return std::get<QDateTime>(m_data).date();
    case String: {
        const QString s = std::get<QString>(m_data);
        // Blank text is treated like NULL. The test has to come before parseDate, whose invalid
        // result would otherwise throw.
        if (s.trimmed().isEmpty())
            return {};
        QDate d = parseDate(s);
        if (!d.isValid())
            conversionError(s, "de data");
        return d;
    }
    default: conversionError(asString(), "de data");
    }
}

QTime Value::asTime() const
{
    switch (type()) {
    case Null: return {};
    case Time: return std::get<QTime>(m_data);
    case DateTime: return std::get<QDateTime>(m_data).time();
    case String: {
        const QString s = std::get<QString>(m_data);
        QTime t = parseTime(s);
        if (!t.isValid())
            conversionError(s, "de hora");
        return t;
    }
    default: conversionError(asString(), "de hora");
    }
}

QDateTime Value::asDateTime() const
{
    switch (type()) {
    case Null: return {};
    case DateTime: return std::get<QDateTime>(m_data);
    case Date: return QDateTime(std::get<QDate>(m_data), QTime(0, 0));
    // A time alone is placed on the day asDouble counts as zero, so 06:00 converted this way has
    // the numeric value 0.25.
    case Time: return QDateTime(QDate(1899, 12, 30), std::get<QTime>(m_data));
    case String: {
        const QString s = std::get<QString>(m_data).trimmed();
        if (s.isEmpty())
            return {};
        // The formats with a time come first because parseDate would also accept such text, but
        // without its time. Text with a date alone falls through to it and gets midnight.
        for (const char *fmt : {"dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy HH:mm", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss",
                                "yyyy-MM-dd HH:mm:ss.zzz"}) {
            QDateTime dt = QDateTime::fromString(s, QString::fromLatin1(fmt));
            if (dt.isValid())
                return dt;
        }
        const QDate d = parseDate(s);
        if (d.isValid())
            return QDateTime(d, QTime(0, 0));
        conversionError(s, "de data e hora");
    }
    default: conversionError(asString(), "de data e hora");
    }
}

// Only Bytes come back untouched. Other types give the UTF-8 bytes of their text, so the integer 5
// yields the character "5" and not a binary number.
QByteArray Value::asBytes() const
{
    switch (type()) {
    case Null: return {};
    case Bytes: return std::get<QByteArray>(m_data);
    default: return asString().toUtf8();
    }
}

QVariant Value::toVariant() const
{
    struct V {
        QVariant operator()(std::monostate) const { return {}; }
        QVariant operator()(int64_t v) const { return QVariant::fromValue<qlonglong>(v); }
        // A Decimal leaves as a double, so passing it through a QVariant and fromVariant brings it
        // back as Float, not Numeric.
        QVariant operator()(Decimal v) const { return double(v.value) / double(pow10(v.scale)); }
        QVariant operator()(double v) const { return v; }
        QVariant operator()(bool v) const { return v; }
        QVariant operator()(const QString &v) const { return v; }
        QVariant operator()(const QByteArray &v) const { return v; }
        QVariant operator()(const QDate &v) const { return v; }
        QVariant operator()(const QTime &v) const { return v; }
        QVariant operator()(const QDateTime &v) const { return v; }
    };
    return std::visit(V{}, m_data);
}

}
