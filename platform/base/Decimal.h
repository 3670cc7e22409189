#pragma once
// Exact decimal numbers for reading and writing money and floats as text.
// Shared by Currency, the rounding helpers and the Delphi-style formatting;
// nothing here goes through double except fromDouble itself.

#include <cstdint>
#include <optional>
#include <string>
#include <QStringView>

enum class RoundingMode {
    HalfEven,         // banker's: 2.5 -> 2, 3.5 -> 4
    HalfAwayFromZero, // 2.5 -> 3, -2.5 -> -3
    TowardZero,       // truncation
};

namespace decimal {

// n / d rounded by `mode`; d must not be zero (either sign).
__int128 divRound(__int128 n, __int128 d, RoundingMode mode);

// value = 0.d1d2d3... x 10^exponent; `digits` has no leading or trailing
// zeros, so zero is the empty string (with exponent 0).
struct Number {
    bool negative = false;
    std::string digits;
    int exponent = 0;

    bool isZero() const { return digits.empty(); }
};

// The 15 significant digits a Delphi program shows for a double.
Number fromDouble(double value);
// A fixed-point integer with `scale` decimals (Currency raw: scale 4).
Number fromScaled(int64_t value, int scale);
// Round to `decimals` places after the point (negative: tens, hundreds...).
void roundTo(Number &n, int decimals, RoundingMode mode);
// Round to `count` significant digits, half away from zero.
void roundToSignificant(Number &n, int count);
// The number as an integer of `scale` decimals, rounded by `mode`;
// nullopt when it does not fit in int64.
std::optional<int64_t> toScaled(Number n, int scale, RoundingMode mode);
// The nearest double; nullopt when out of the double's range.
std::optional<double> toDouble(const Number &n);

// Reads [sign] digits [separator digits] [e|E [sign] digits] from `pos`,
// where a separator is any character of `separators`. At least one digit
// is needed; `pos` ends on the first character not taken.
bool scan(QStringView text, qsizetype &pos, QStringView separators, Number &out);

}
