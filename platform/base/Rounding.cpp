/*
 * Rounds Currency values on their raw ten-thousandths, with 128-bit integers in between, and
 * doubles by way of a decimal form. The Currency roundings count whole steps of the wanted size,
 * round that count once and multiply back; toInt64 throws where the result would wrap. DivRound
 * and the untruncated ItemAmount go through MulDiv.
 */
#include "platform/base/Rounding.h"

#include <cmath>

namespace {

[[noreturn]] void outOfRange() { throw std::overflow_error("valor fora da faixa"); }

int64_t toInt64(__int128 v)
{
    if (v > INT64_MAX || v < INT64_MIN)
        outOfRange();
    return int64_t(v);
}

__int128 pow10(int n)
{
    __int128 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// Raw units (ten-thousandths) in one step of `decimals` places.
__int128 quantum(int decimals) { return pow10(4 - decimals); }

// The sign of digit flips to give decimal places: -2 keeps two. NaN and infinities come back
// unchanged, as does the input when the rounded decimal yields no double.
double roundDouble(double value, int digit, RoundingMode mode)
{
    if (!std::isfinite(value))
        return value;
    decimal::Number n = decimal::fromDouble(value);
    decimal::roundTo(n, -digit, mode);
    return decimal::toDouble(n).value_or(value);
}

}

Currency RoundCurrency(Currency value, int decimals, RoundingMode mode)
{
    if (decimals >= 4)
        return value;
    if (decimals < -15) // every Currency is below half of 10^16
        return Currency();
    const __int128 q = quantum(decimals);
    return Currency::fromRaw(toInt64(decimal::divRound(value.raw(), q, mode) * q));
}

double RoundTo(double value, int digit) { return roundDouble(value, digit, RoundingMode::HalfEven); }

double SimpleRoundTo(double value, int digit)
{
    return roundDouble(value, digit, RoundingMode::HalfAwayFromZero);
}

int64_t Round(Currency value)
{
    return int64_t(decimal::divRound(value.raw(), Currency::Scale, RoundingMode::HalfEven));
}

int64_t Trunc(Currency value) { return value.raw() / Currency::Scale; }

int64_t Round(double value)
{
    // nearbyint follows the default rounding mode: to nearest, halves to even.
    const double r = std::nearbyint(value);
    // The upper bound is exclusive because 2^63 does not fit int64; the negated test also catches
    // NaN.
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0))
        outOfRange();
    return int64_t(r);
}

int64_t Trunc(double value)
{
    const double r = std::trunc(value);
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0))
        outOfRange();
    return int64_t(r);
}

Currency MulDiv(Currency a, Currency b, Currency c, int decimals, RoundingMode mode)
{
    if (c.isZero())
        throw std::domain_error("divisão por zero");
    if (decimals < -15)
        throw std::invalid_argument("casas decimais fora da faixa");
    // a*b/c in raw units is a.raw*b.raw/c.raw; |c.raw * q| stays below 2^127.
    const __int128 q = decimals >= 4 ? 1 : quantum(decimals);
    const __int128 steps = decimal::divRound(__int128(a.raw()) * b.raw(), __int128(c.raw()) * q, mode);
    // Checked before multiplying back: with steps inside int64 and q at most 10^19, steps * q
    // cannot overflow 128 bits.
    if (steps > INT64_MAX || steps < INT64_MIN)
        outOfRange();
    return Currency::fromRaw(toInt64(steps * q));
}

Currency DivRound(Currency a, Currency b, int decimals, RoundingMode mode)
{
    return MulDiv(a, Currency::fromInt(1), b, decimals, mode);
}

// One cent is 1000000 raw product units: 3 x 0,333 is 99900000, plus 900, which divides to 99
// cents.
Currency ItemTotalTruncated(Currency quantity, Currency unitPrice)
{
    // (Q*P*100 + 90000) / 1e8 in whole cents equals (Q*P + 900) / 1e6, and
    // the latter cannot overflow 128 bits.
    const __int128 cents = (__int128(quantity.raw()) * unitPrice.raw() + 900) / 1000000;
    return Currency::fromRaw(toInt64(cents * 100));
}

// Untruncated, 1,5 x 4,99 is 748500000 / 1000000 = 748.5 steps, so 749 cents.
Currency ItemAmount(Currency quantity, Currency unitPrice, bool truncate)
{
    if (truncate)
        return ItemTotalTruncated(quantity, unitPrice);
    return MulDiv(quantity, unitPrice, Currency::fromInt(1), 2, RoundingMode::HalfAwayFromZero);
}
