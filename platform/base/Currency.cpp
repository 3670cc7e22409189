/*
 * Turns Currency's integer of ten-thousandths into doubles, text and other scales and back, and
 * does the products and quotients that need rounding. Doubles and text pass through
 * decimal::Number and are rounded once, by decimal::toScaled. A change of scale multiplies by a
 * power of ten with an overflow check, or divides by one through divRoundHalfEven.
 */
#include "platform/base/Currency.h"

#include "platform/base/Decimal.h"

#include <cmath>

int64_t divRoundHalfEven(__int128 n, int64_t d)
{
    if (d == 0)
        throw std::domain_error("divisão por zero");
    const __int128 q = decimal::divRound(n, d, RoundingMode::HalfEven);
    if (q > INT64_MAX || q < INT64_MIN)
        throw std::overflow_error("valor fora da faixa");
    return int64_t(q);
}

static int64_t pow10i(int n)
{
    int64_t p = 1;
    // Callers pass 0..14 after checkScale, so the result fits int64; 0 gives 1.
    while (n-- > 0)
        p *= 10;
    return p;
}

static void checkScale(int scale)
{
    if (scale < 0 || scale > 18)
        throw std::invalid_argument("escala decimal inválida");
}

Currency Currency::fromDouble(double value)
{
    // The 15-digit decimal text of the double is what the user saw; round
    // that, so 2.675 stays 2.675 and not 2.67499999...
    if (!std::isfinite(value))
        throw std::invalid_argument("valor não numérico");
    auto raw = decimal::toScaled(decimal::fromDouble(value), 4, RoundingMode::HalfEven);
    if (!raw)
        overflow();
    return fromRaw(*raw);
}

Currency Currency::fromScaled(int64_t value, int scale)
{
    checkScale(scale);
    if (scale == 4)
        return fromRaw(value);
    if (scale < 4)
        return fromRaw(checkedMul(value, pow10i(4 - scale)));
    return fromRaw(divRoundHalfEven(value, pow10i(scale - 4)));
}

int64_t Currency::toScaled(int scale) const
{
    checkScale(scale);
    if (scale == 4)
        return m_raw;
    if (scale > 4)
        return checkedMul(m_raw, pow10i(scale - 4));
    return divRoundHalfEven(m_raw, pow10i(4 - scale));
}

std::optional<Currency> Currency::parse(const QString &textIn)
{
    const QString text = textIn.trimmed();
    decimal::Number n;
    qsizetype pos = 0;
    // The scan must use up the whole text, so "12,5x" is refused although it starts with a number.
    if (!decimal::scan(text, pos, u".,", n) || pos != text.size())
        return std::nullopt;
    auto raw = decimal::toScaled(std::move(n), 4, RoundingMode::HalfEven);
    if (!raw)
        return std::nullopt;
    return fromRaw(*raw);
}

QString Currency::toPlainString() const
{
    // Negating in unsigned arithmetic also works for INT64_MIN. The sign is written apart because
    // raw -5000 has a whole part of 0 and would lose it: "-0.5000".
    const uint64_t a = m_raw < 0 ? uint64_t(0) - uint64_t(m_raw) : uint64_t(m_raw);
    return QStringLiteral("%1%2.%3")
        .arg(m_raw < 0 ? "-" : "")
        .arg(a / Scale)
        .arg(a % Scale, 4, 10, QLatin1Char('0'));
}

Currency Currency::operator*(Currency o) const
{
    // The raw product counts in 1/Scale², hence 128 bits and one division: 1.5 * 2.25 is 15000 *
    // 22500 / 10000 = 33750, or 3.3750.
    return fromRaw(divRoundHalfEven(__int128(m_raw) * o.m_raw, Scale));
}

Currency Currency::operator/(Currency o) const
{
    if (o.m_raw == 0)
        throw std::domain_error("divisão por zero");
    // Scaling the dividend first keeps four decimals: 1 / 3 is 10000 * 10000 / 30000 = 3333, or
    // 0.3333.
    const __int128 q = decimal::divRound(__int128(m_raw) * Scale, o.m_raw, RoundingMode::HalfEven);
    if (q > INT64_MAX || q < INT64_MIN)
        overflow();
    return fromRaw(int64_t(q));
}
