/*
 * Turns numbers into text and text into numbers without consulting the machine's locale.
 * Formatting first makes a decimal::Number from the double or Currency, then either writes it in
 * general form or picks a mask section, rounds to the places that section has, and lets MaskWriter
 * lay the digits out. Reading goes the other way through one scanner for decimals and one for
 * integers. Each target type has a Try function that does the work and reports failure as false;
 * the throwing and defaulting variants are wrappers around it.
 */
#include "platform/base/Format.h"

#include "platform/base/Decimal.h"

#include <cmath>

// Stored as UTF-8, which is what message() decodes again, so accented text survives the trip
// through what().
EConvertError::EConvertError(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

const TFormatSettings &BrazilianFormatSettings()
{
    // Lives until the program ends, so the returned reference can be kept, as MaskWriter does
    // while it runs.
    static const TFormatSettings s{u',', u'.'};
    return s;
}

const TFormatSettings &InvariantFormatSettings()
{
    static const TFormatSettings s{u'.', u','};
    return s;
}

namespace {

using decimal::Number;

// ---- masks ----------------------------------------------------------------

bool isQuote(QChar c) { return c == u'"' || c == u'\''; }

// Index just past the quoted text that starts at `i`.
qsizetype skipQuoted(QStringView f, qsizetype i)
{
    // Only the same kind of quote closes the text, so an apostrophe may stand inside double
    // quotes. Without a closing quote the text runs to the end of the mask, taking any ";" with
    // it.
    const QChar q = f[i++];
    while (i < f.size() && f[i] != q)
        ++i;
    return i < f.size() ? i + 1 : i;
}

// Start of section `index` (0 positive, 1 negative, 2 zero), or -1 when the
// mask has no such section or it is empty.
qsizetype findSection(QStringView f, int index)
{
    if (index == 0)
        return 0;
    int section = 0;
    qsizetype i = 0;
    // Quoted text is stepped over so that a ";" inside it does not start a section. In
    // "0.00;;zero" section 1 is empty and gives -1, while section 2 starts at 6.
    while (i < f.size()) {
        if (f[i] == u';') {
            ++i;
            if (++section == index)
                return (i >= f.size() || f[i] == u';') ? -1 : i;
        } else if (isQuote(f[i])) {
            i = skipQuoted(f, i);
        } else {
            ++i;
        }
    }
    return -1;
}

// The layout of one mask section, counted in placeholders. "#,##0.00" gives digitCount 6,
// decimalIndex 4, firstDigit 1 and lastDigit -2: at least one integer place and two decimals are
// shown.
struct Section {
    qsizetype start = 0;
    int digitCount = 0;   // all 0 and # placeholders
    int decimalIndex = 0; // placeholders before the decimal point
    int firstDigit = 0;   // integer places forced to show (from the first 0)
    int lastDigit = 0;    // minus the decimal places forced to show
    bool thousands = false;
    bool scientific = false;
};

Section scanSection(QStringView f, qsizetype start)
{
    Section s;
    s.start = start;
    // The large firstZero stands for "no 0 seen"; it makes firstDigit clamp to 0, so no integer
    // place is forced.
    int decimalIndex = -1, firstZero = 32767, afterLastZero = 0;
    qsizetype i = start;
    while (i < f.size() && f[i] != u';') {
        const QChar c = f[i];
        if (c == u'#') {
            ++s.digitCount;
        } else if (c == u'0') {
            if (s.digitCount < firstZero)
                firstZero = s.digitCount;
            ++s.digitCount;
            afterLastZero = s.digitCount;
        } else if (c == u'.') {
            if (decimalIndex == -1)
                decimalIndex = s.digitCount;
        } else if (c == u',') {
            s.thousands = true;
        } else if ((c == u'e' || c == u'E') && i + 1 < f.size() && (f[i + 1] == u'+' || f[i + 1] == u'-')) {
            // The zeros after E+ or E- set the exponent's width and must not be counted as digit
            // placeholders.
            s.scientific = true;
            i += 2;
            while (i < f.size() && f[i] == u'0')
                ++i;
            continue;
        } else if (isQuote(c)) {
            i = skipQuoted(f, i);
            continue;
        }
        ++i;
    }
    // Without a point, every placeholder is an integer place.
    if (decimalIndex == -1)
        decimalIndex = s.digitCount;
    s.decimalIndex = decimalIndex;
    s.lastDigit = std::min(0, decimalIndex - afterLastZero);
    s.firstDigit = std::max(0, decimalIndex - firstZero);
    return s;
}

// Writes the digits of `n` (already rounded) through the section's mask.
class MaskWriter {
public:
    // Keeps references to the section, number and settings and a view of the mask, so all of them
    // must outlive the writer. m_place is the number of integer places still to come, reaching 0
    // at the decimal separator and going negative after it. m_delta is how many integer digits the
    // mask lacks, or, when negative, how many places it has to spare.
    MaskWriter(QStringView mask, const Section &s, const Number &n, bool withSign, const TFormatSettings &fs)
        : m_mask(mask), m_s(s), m_n(n), m_fs(fs)
    {
        if (withSign && n.negative)
            m_out += u'-';
        if (s.scientific) {
            m_place = s.decimalIndex;
            m_delta = 0;
            // The digits fill the mask from its first placeholder, and the exponent makes up the
            // difference: 1234 through "0.00E+00" has exponent 4 and one integer place, so it
            // shows as "1,23E+03".
            m_exponent = n.isZero() ? 0 : n.exponent - s.decimalIndex;
        } else {
            m_delta = n.exponent - s.decimalIndex;
            m_place = m_delta > 0 ? n.exponent : s.decimalIndex;
        }
    }

    QString run()
    {
        qsizetype i = m_s.start;
        while (i < m_mask.size() && m_mask[i] != u';') {
            const QChar c = m_mask[i];
            if (c == u'#' || c == u'0') {
                putPlaceholder();
            } else if (c == u'.' || c == u',') {
                // placed by the digits themselves
            } else if (isQuote(c)) {
                const qsizetype end = skipQuoted(m_mask, i);
                // An unclosed quote has no end mark to drop. The first condition keeps a lone
                // quote at the end of the mask from being taken for its own closing one.
                const qsizetype textEnd = (end > i + 1 && m_mask[end - 1] == c) ? end - 1 : end;
                m_out += m_mask.sliced(i + 1, textEnd - i - 1);
                i = end;
                continue;
            } else if ((c == u'e' || c == u'E') && i + 1 < m_mask.size()
                       && (m_mask[i + 1] == u'+' || m_mask[i + 1] == u'-')) {
                const bool alwaysSign = m_mask[i + 1] == u'+';
                i += 2;
                int zeros = 0;
                while (i < m_mask.size() && m_mask[i] == u'0') {
                    ++zeros;
                    ++i;
                }
                m_out += c;
                if (m_exponent < 0)
                    m_out += u'-';
                else if (alwaysSign)
                    m_out += u'+';
                // The zeros set a minimum width, capped at four; a longer exponent is not cut.
                m_out += QString::number(std::abs(m_exponent)).rightJustified(std::min(zeros, 4), u'0');
                continue;
            } else {
                m_out += c;
            }
            ++i;
        }
        return m_out;
    }

private:
    void writeDigit(QChar d)
    {
        // The separator is written just before the first decimal, not where the mask has its
        // point, so "0.##" shows 1 as "1" with nothing dangling.
        if (m_place == 0)
            m_out += m_fs.DecimalSeparator;
        m_out += d;
        --m_place;
        // Tested after the count has dropped: in 1234,56 three places remain after the "1", so the
        // separator follows it. Requiring more than 0 keeps one from appearing before the
        // decimals.
        if (m_s.thousands && m_place > 0 && m_place % 3 == 0)
            m_out += m_fs.ThousandSeparator;
    }

    void addDigit()
    {
        // The digits carry no trailing zeros, so 1200 runs out after "12" and its last two places
        // are filled here. lastDigit is never above 0, so integer places are always filled and
        // only unforced decimals are skipped.
        if (m_next < m_n.digits.size())
            writeDigit(QLatin1Char(m_n.digits[m_next++]));
        else if (m_place <= m_s.lastDigit)
            --m_place; // an optional decimal place with nothing to show
        else
            writeDigit(u'0');
    }

    void putPlaceholder()
    {
        if (m_delta < 0) {
            // The mask has more places before the number's first digit.
            ++m_delta;
            // Also supplies zeros after the separator: 0.05 through "0.00" starts with m_delta -2
            // and m_place 1, writes "0" and then ",0", and the third placeholder takes the 5.
            if (m_place <= m_s.firstDigit)
                writeDigit(u'0');
            else
                --m_place;
        } else {
            // The first placeholder takes every integer digit the mask lacks.
            while (m_delta > 0) {
                addDigit();
                --m_delta;
            }
            addDigit();
        }
    }

    QStringView m_mask;
    const Section &m_s;
    const Number &m_n;
    const TFormatSettings &m_fs;
    QString m_out;
    size_t m_next = 0;
    int m_place = 0;
    int m_delta = 0;
    int m_exponent = 0;
};

// Delphi's general format: `precision` significant digits, fixed unless the
// exponent is out of reach.
QString generalText(Number n, int precision, bool allowScientific, const TFormatSettings &fs)
{
    // Works on its own copy of the number, so rounding does not reach the caller.
    decimal::roundToSignificant(n, precision);
    if (n.isZero())
        return QStringLiteral("0");
    QString out;
    if (n.negative)
        out += u'-';
    const auto &d = n.digits;
    const int len = int(d.size());
    // The exponent belongs to the form 0.d1d2..., one more than the exponent shown. 0.0001 has -3
    // and stays fixed as "0,0001"; 0.00001 has -4 and becomes "1E-5".
    if (allowScientific && (n.exponent > precision || n.exponent < -3)) {
        out += QLatin1Char(d[0]);
        if (len > 1) {
            out += fs.DecimalSeparator;
            out += QLatin1StringView(d.data() + 1, len - 1);
        }
        out += u'E';
        out += QString::number(n.exponent - 1);
        return out;
    }
    if (n.exponent <= 0) {
        out += u'0';
        out += fs.DecimalSeparator;
        out += QString(-n.exponent, u'0');
        out += QLatin1StringView(d.data(), len);
        return out;
    }
    // No decimals are left; the zeros missing from the digits are put back, so "12" with exponent
    // 4 gives "1200".
    if (len <= n.exponent) {
        out += QLatin1StringView(d.data(), len);
        out += QString(n.exponent - len, u'0');
        return out;
    }
    out += QLatin1StringView(d.data(), n.exponent);
    out += fs.DecimalSeparator;
    out += QLatin1StringView(d.data() + n.exponent, len - n.exponent);
    return out;
}

QString formatNumber(QStringView mask, const Number &value, bool isCurrency, const TFormatSettings &fs)
{
    if (mask.isEmpty())
        return generalText(value, isCurrency ? 19 : 15, !isCurrency, fs);

    int index = value.isZero() ? 2 : value.negative ? 1 : 0;
    qsizetype start = findSection(mask, index);
    // Falling back to the first section also resets the index, which is what makes MaskWriter add
    // the minus sign. A negative section of its own supplies its marks: "0.00;(0.00)" shows -5 as
    // "(5,00)".
    if (start < 0) {
        start = 0;
        index = 0;
    }
    Section s = scanSection(mask, start);
    Number n = value;
    // A scientific mask limits significant digits, at least one even without placeholders; a fixed
    // mask limits decimals.
    if (s.scientific)
        decimal::roundToSignificant(n, std::max(1, s.digitCount));
    else
        decimal::roundTo(n, s.digitCount - s.decimalIndex, RoundingMode::HalfAwayFromZero);
    // The section was chosen by the unrounded value, so it must be chosen again, and rescanned
    // because its layout may differ.
    if (n.isZero() && index != 2) {
        // Rounded away to nothing: the zero section, else the first one.
        qsizetype zero = findSection(mask, 2);
        index = zero < 0 ? 0 : 2;
        s = scanSection(mask, zero < 0 ? 0 : zero);
    }
    return MaskWriter(mask, s, n, index == 0, fs).run();
}

QString nonFinite(double value)
{
    // NaN has to be tested first: it compares false with 0 and would otherwise come out as "INF".
    if (std::isnan(value))
        return QStringLiteral("NAN");
    return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

// ---- reading ----------------------------------------------------------------

qsizetype skipSpaces(QStringView t, qsizetype i)
{
    // Only the plain space is skipped; a tab makes the number invalid.
    while (i < t.size() && t[i] == u' ')
        ++i;
    return i;
}

// Delphi's TextToFloat syntax with blanks around.
bool scanFloatText(const QString &text, const TFormatSettings &fs, Number &n)
{
    const QStringView t(text);
    qsizetype i = skipSpaces(t, 0);
    const QChar sep = fs.DecimalSeparator;
    // Only the decimal separator is offered to the scanner, so "1.234,56" stops at the "." under
    // Brazilian settings and is refused for its unread rest.
    if (!decimal::scan(t, i, QStringView(&sep, 1), n))
        return false;
    return skipSpaces(t, i) == t.size();
}

QString invalidFloat(const QString &text)
{
    return QStringLiteral("'%1' não é um valor de ponto flutuante válido").arg(text);
}

QString invalidInteger(const QString &text)
{
    return QStringLiteral("'%1' não é um valor inteiro válido").arg(text);
}

// Delphi's Val for an integer of `bits` bits (32 or 64).
bool scanInteger(const QString &text, int bits, int64_t &value)
{
    // A sign and a hexadecimal prefix exclude each other, so "-$10" is refused, as is a prefix or
    // sign with nothing after it. The result is stored only on success.
    const QStringView t(text);
    qsizetype i = skipSpaces(t, 0);
    bool negative = false, hex = false;
    if (i < t.size()) {
        if (t[i] == u'$') {
            hex = true;
            ++i;
        } else if (t[i] == u'0' && i + 1 < t.size() && (t[i + 1] == u'x' || t[i + 1] == u'X')) {
            hex = true;
            i += 2;
        } else if (t[i] == u'-' || t[i] == u'+') {
            negative = t[i] == u'-';
            ++i;
        }
    }
    if (i >= t.size())
        return false;
    const unsigned base = hex ? 16 : 10;
    // Hexadecimal may fill every bit (Delphi's $FFFFFFFF is -1); decimal
    // stops at the signed limits.
    const uint64_t limit = hex ? (bits == 64 ? UINT64_MAX : 0xFFFFFFFFull)
                               : (bits == 64 ? uint64_t(INT64_MAX) : uint64_t(INT32_MAX)) + (negative ? 1 : 0);
    uint64_t mag = 0;
    for (; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        unsigned d;
        if (c >= u'0' && c <= u'9')
            d = c - u'0';
        else if (hex && c >= u'a' && c <= u'f')
            d = c - u'a' + 10;
        else if (hex && c >= u'A' && c <= u'F')
            d = c - u'A' + 10;
        else
            return false;
        // Checked before multiplying, so mag cannot wrap. For 2147483648 in 32 bits, the last step
        // compares 214748364 with (2147483647 - 8) / 10 = 214748363 and refuses; with a minus sign
        // the limit is one higher and the value is accepted.
        if (mag > (limit - d) / base)
            return false;
        mag = mag * base + d;
    }
    // The 32-bit hexadecimal case narrows first so that the top bit becomes the sign. Negation is
    // done unsigned because the magnitude of the lowest int64 does not fit in the signed type.
    if (hex)
        value = bits == 64 ? int64_t(mag) : int64_t(int32_t(uint32_t(mag)));
    else
        value = negative ? int64_t(uint64_t(0) - mag) : int64_t(mag);
    return true;
}

}

QString FormatFloat(const QString &mask, double value, const TFormatSettings &settings)
{
    // Infinities and NaN have no digits to lay out, so the mask is ignored for them.
    if (!std::isfinite(value))
        return nonFinite(value);
    return formatNumber(mask, decimal::fromDouble(value), false, settings);
}

QString FormatFloat(const QString &mask, Currency value, const TFormatSettings &settings)
{
    // Goes through the raw integer, so a Currency is not converted to double on the way.
    return FormatCurr(mask, value, settings);
}

QString FormatCurr(const QString &mask, Currency value, const TFormatSettings &settings)
{
    return formatNumber(mask, decimal::fromScaled(value.raw(), 4), true, settings);
}

QString FloatToStr(double value, const TFormatSettings &settings)
{
    if (!std::isfinite(value))
        return nonFinite(value);
    return generalText(decimal::fromDouble(value), 15, true, settings);
}

QString CurrToStr(Currency value, const TFormatSettings &settings)
{
    // An int64 has at most 19 digits, so this precision leaves the value unrounded.
    return generalText(decimal::fromScaled(value.raw(), 4), 19, false, settings);
}

bool TryStrToFloat(const QString &text, double &value, const TFormatSettings &settings)
{
    Number n;
    if (!scanFloatText(text, settings, n))
        return false;
    const auto d = decimal::toDouble(n);
    // Well-formed text can still fail here: "1E400" is beyond a double. The caller's value is then
    // left untouched.
    if (!d)
        return false;
    value = *d;
    return true;
}

double StrToFloat(const QString &text, const TFormatSettings &settings)
{
    double v = 0;
    if (!TryStrToFloat(text, v, settings))
        throw EConvertError(invalidFloat(text));
    return v;
}

double StrToFloatDef(const QString &text, double defaultValue, const TFormatSettings &settings)
{
    double v = 0;
    return TryStrToFloat(text, v, settings) ? v : defaultValue;
}

bool TryStrToCurr(const QString &text, Currency &value, const TFormatSettings &settings)
{
    Number n;
    if (!scanFloatText(text, settings, n))
        return false;
    // Rounds ties to the even fourth decimal: "0,00005" becomes 0 and "0,00015" becomes 0,0002.
    const auto raw = decimal::toScaled(std::move(n), 4, RoundingMode::HalfEven);
    if (!raw)
        return false;
    value = Currency::fromRaw(*raw);
    return true;
}

Currency StrToCurr(const QString &text, const TFormatSettings &settings)
{
    Currency v;
    if (!TryStrToCurr(text, v, settings))
        throw EConvertError(invalidFloat(text));
    return v;
}

Currency StrToCurrDef(const QString &text, Currency defaultValue, const TFormatSettings &settings)
{
    Currency v;
    // The default stands in for malformed, empty and out-of-range text alike.
    return TryStrToCurr(text, v, settings) ? v : defaultValue;
}

bool TryStrToInt(const QString &text, int &value)
{
    int64_t v = 0;
    if (!scanInteger(text, 32, v))
        return false;
    // Loses nothing, since the scanner has already held the value to 32 bits.
    value = int(v);
    return true;
}

int StrToInt(const QString &text)
{
    int v = 0;
    if (!TryStrToInt(text, v))
        throw EConvertError(invalidInteger(text));
    return v;
}

int StrToIntDef(const QString &text, int defaultValue)
{
    int v = 0;
    return TryStrToInt(text, v) ? v : defaultValue;
}

bool TryStrToInt64(const QString &text, int64_t &value) { return scanInteger(text, 64, value); }

int64_t StrToInt64(const QString &text)
{
    int64_t v = 0;
    if (!TryStrToInt64(text, v))
        throw EConvertError(invalidInteger(text));
    return v;
}

int64_t StrToInt64Def(const QString &text, int64_t defaultValue)
{
    int64_t v = 0;
    return TryStrToInt64(text, v) ? v : defaultValue;
}
