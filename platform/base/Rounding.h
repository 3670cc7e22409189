#pragma once
// The shop's rounding rules, exact on Currency's ten-thousandths.
// `decimals` counts places after the point: 4 leaves a Currency unchanged,
// 2 gives cents, 0 whole units, -1 tens. Results beyond the Currency range
// raise std::overflow_error.

#include "platform/base/Currency.h"
#include "platform/base/Decimal.h"

Currency RoundCurrency(Currency value, int decimals, RoundingMode mode);
inline Currency RoundHalfEven(Currency value, int decimals)
{
    return RoundCurrency(value, decimals, RoundingMode::HalfEven);
}
inline Currency RoundHalfAwayFromZero(Currency value, int decimals)
{
    return RoundCurrency(value, decimals, RoundingMode::HalfAwayFromZero);
}
// Cuts the places beyond `decimals` (toward zero: -1.239 -> -1.23).
inline Currency TruncTo(Currency value, int decimals)
{
    return RoundCurrency(value, decimals, RoundingMode::TowardZero);
}

// Delphi's names and digit convention: digit -2 rounds to cents, 0 to units,
// 2 to hundreds.
// RoundTo: halves to even ("banker's"): RoundTo(1.125, -2) = 1.12.
inline Currency RoundTo(Currency value, int digit) { return RoundHalfEven(value, -digit); }
// SimpleRoundTo: halves away from zero: SimpleRoundTo(1.125) = 1.13. This is
// also what "format with two decimals and read back" gives.
inline Currency SimpleRoundTo(Currency value, int digit = -2)
{
    return RoundHalfAwayFromZero(value, -digit);
}
// The Double forms, for values a Part keeps in Double. They round the
// double's 15-digit decimal value, so RoundTo(2.675, -2) = 2.68 and
// RoundTo(2.665, -2) = 2.66, as the numbers read.
double RoundTo(double value, int digit);
double SimpleRoundTo(double value, int digit = -2);

// Delphi's Round and Trunc to a whole number. Round halves to even
// (Round(2.5) = 2, Round(3.5) = 4); Trunc goes toward zero. The double forms
// raise std::overflow_error outside int64 or for NaN.
int64_t Round(Currency value);
int64_t Trunc(Currency value);
int64_t Round(double value);
int64_t Trunc(double value);

// a x b / c computed exactly and rounded once (no rounding of a x b on the
// way), to `decimals` places (-15..4; more than 4 is 4).
Currency MulDiv(Currency a, Currency b, Currency c, int decimals = 4,
                RoundingMode mode = RoundingMode::HalfEven);
// a / b rounded once to `decimals` places: the coupon count
// DivRound(total, couponValue, 0) rounds 2.50004 up, not via 2.5000 to 2.
Currency DivRound(Currency a, Currency b, int decimals, RoundingMode mode = RoundingMode::HalfEven);
// value x percent / 100, rounded once.
inline Currency PercentOf(Currency value, Currency percent, int decimals = 4,
                          RoundingMode mode = RoundingMode::HalfEven)
{
    return MulDiv(value, percent, Currency::fromInt(100), decimals, mode);
}

// Sale item total with the register's truncation on (CAIXA.TRUNCAR_CAI):
// Q x P cut to cents after adding 0.0009 of a cent, i.e. on the raw values
// trunc((Q x P x 100 + 90000) / 100000000) / 100. 3 x 0,333 gives 0,99.
Currency ItemTotalTruncated(Currency quantity, Currency unitPrice);
// The item total as the sale computes it: truncated as above, or Q x P
// rounded half to even to four decimals.
inline Currency ItemTotal(Currency quantity, Currency unitPrice, bool truncate)
{
    return truncate ? ItemTotalTruncated(quantity, unitPrice) : quantity * unitPrice;
}
// What an item is sold for, in cents: the amount its line shows, that the
// sale's total adds up, that is charged and that its receipt states. Cut
// as above when the register truncates; otherwise the exact Q x P rounded
// once to cents with halves up, as the line shows it (1,5 x 4,99 = 7,485
// gives 7,49).
Currency ItemAmount(Currency quantity, Currency unitPrice, bool truncate);
