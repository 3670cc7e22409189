/*
 * Does decimal arithmetic on a Number, a sign with a digit string and an exponent whose value is
 * 0.digits times ten to the exponent. Doubles, scaled integers and text are turned into that form,
 * rounded on their digits, and turned back into integers or doubles. The functions that change or
 * build digits end in normalize, and roundTo relies on the form it leaves. divRound stands apart
 * and rounds plain 128-bit quotients.
 */
#include "platform/base/Decimal.h"

#include <charconv>
#include <cmath>

namespace decimal {

namespace {

// Removes zeros at both ends. Only leading ones move the exponent: "00120" with exponent 5 becomes
// "12" with exponent 3, still 120. Zero has one form, with no digits, exponent 0 and no minus
// sign.
void normalize(Number &n)
{
    size_t lead = 0;
    while (lead < n.digits.size() && n.digits[lead] == '0')
        ++lead;
    if (lead) {
        n.digits.erase(0, lead);
        n.exponent -= int(lead);
    }
    while (!n.digits.empty() && n.digits.back() == '0')
        n.digits.pop_back();
    if (n.digits.empty()) {
        n.exponent = 0;
        n.negative = false;
    }
}

bool isAsciiDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }

}

__int128 divRound(__int128 n, __int128 d, RoundingMode mode)
{
    // With a positive divisor, the signs of the remainder and of the result both follow n. The
    // divisor must not be zero.
    if (d < 0) {
        n = -n;
        d = -d;
    }
    __int128 q = n / d;
    const __int128 r = n % d;
    if (r == 0 || mode == RoundingMode::TowardZero)
        return q;
    const __int128 ar = r < 0 ? -r : r;
    // Comparing the two distances finds the half without doubling the remainder, which could
    // overflow.
    const __int128 other = d - ar; // distance to the next quotient away from zero
    bool away = ar > other;
    // On an exact half, HalfEven moves only from an odd quotient: -25 / 10 stays -2, while -35 /
    // 10 goes from -3 to -4.
    if (ar == other)
        away = mode == RoundingMode::HalfAwayFromZero || (q % 2 != 0);
    // The direction comes from n because q may be 0 and carry no sign: -7 / 10 becomes -1.
    if (away)
        q += n < 0 ? -1 : 1;
    return q;
}

Number fromDouble(double value)
{
    Number n;
    // NaN and infinities come back as zero, so a caller that must refuse them checks first.
    if (!std::isfinite(value) || value == 0)
        return n;
    // "d.dddddddddddddde[+-]x": fifteen significant digits, correctly rounded,
    // whatever the process locale says.
    char buf[40];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    const char *p = buf;
    if (*p == '-') {
        n.negative = true;
        ++p;
    }
    for (; p < res.ptr && *p != 'e'; ++p)
        if (*p != '.')
            n.digits.push_back(*p);
    int exp = 0;
    // from_chars does not accept a plus sign, so it is stepped over.
    if (p < res.ptr)
        std::from_chars(p + 1 + (p[1] == '+'), res.ptr, exp);
    // The text has one digit before the point and Number has none, hence + 1: 2.675 is "2675" with
    // exponent 1.
    n.exponent = exp + 1;
    normalize(n);
    return n;
}

Number fromScaled(int64_t value, int scale)
{
    Number n;
    n.negative = value < 0;
    uint64_t mag = n.negative ? uint64_t(0) - uint64_t(value) : uint64_t(value);
    n.digits = std::to_string(mag);
    // 12345 with scale 2 has five digits and exponent 3, which is 123.45.
    n.exponent = int(n.digits.size()) - scale;
    normalize(n);
    return n;
}

void roundTo(Number &n, int decimals, RoundingMode mode)
{
    if (n.isZero())
        return;
    // How many stored digits survive. For 2.675 to two decimals it is 1 + 2 = 3: the dropped digit
    // is a lone 5 and the 7 before it is odd, so HalfEven gives 2.68.
    const long long keepLong = (long long)n.exponent + decimals;
    const auto len = (long long)n.digits.size();
    if (keepLong >= len)
        return;
    if (keepLong < 0) {
        // Every kept place is zero and the first dropped digit too: below half.
        n = Number();
        return;
    }
    const auto keep = size_t(keepLong);
    const char first = n.digits[keep];
    const bool restNonZero = len > keepLong + 1; // no trailing zeros are stored
    bool up = false;
    switch (mode) {
    case RoundingMode::TowardZero:
        break;
    case RoundingMode::HalfAwayFromZero:
        up = first >= '5';
        break;
    case RoundingMode::HalfEven: {
        // With no digit kept, the last one counts as an even 0, so 0.5 rounds to 0.
        const bool lastOdd = keep > 0 && ((n.digits[keep - 1] - '0') % 2 == 1);
        up = first > '5' || (first == '5' && (restNonZero || lastOdd));
        break;
    }
    }
    n.digits.resize(keep);
    if (up) {
        size_t i = keep;
        // Carries through nines: 9.996 to two decimals turns "999" into "000", then "1000" with
        // exponent 2, which is 10.
        while (i > 0 && n.digits[i - 1] == '9') {
            n.digits[i - 1] = '0';
            --i;
        }
        if (i == 0) {
            n.digits.insert(n.digits.begin(), '1');
            n.exponent += 1;
        } else {
            n.digits[i - 1] += 1;
        }
    }
    normalize(n);
}

void roundToSignificant(Number &n, int count)
{
    if (!n.isZero())
        roundTo(n, count - n.exponent, RoundingMode::HalfAwayFromZero);
}

std::optional<int64_t> toScaled(Number n, int scale, RoundingMode mode)
{
    roundTo(n, scale, mode);
    if (n.isZero())
        return int64_t(0);
    const long long intLen = (long long)n.exponent + scale;
    // The first digit is not zero, so 20 digits or more cannot fit int64.
    if (intLen > 19)
        return std::nullopt;
    unsigned __int128 mag = 0;
    // Missing places are filled with zeros: 12.5 at scale 4 has length 6 and gives 125000.
    for (long long i = 0; i < intLen; ++i)
        mag = mag * 10 + (i < (long long)n.digits.size() ? n.digits[size_t(i)] - '0' : 0);
    // The negative side reaches one further, so INT64_MIN is accepted.
    const unsigned __int128 limit = n.negative ? (unsigned __int128)INT64_MAX + 1 : INT64_MAX;
    if (mag > limit)
        return std::nullopt;
    return n.negative ? int64_t(-(__int128)mag) : int64_t(mag);
}

std::optional<double> toDouble(const Number &n)
{
    if (n.isZero())
        return 0.0;
    std::string text;
    text.reserve(n.digits.size() + 16);
    if (n.negative)
        text += '-';
    text += "0.";
    text += n.digits;
    text += 'e';
    text += std::to_string(n.exponent);
    double value = 0;
    auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    if (res.ec == std::errc::result_out_of_range) {
        // Too small a value becomes a signed zero; too large a one has no result.
        if (n.exponent < 0)
            return n.negative ? -0.0 : 0.0;
        return std::nullopt;
    }
    if (res.ec != std::errc())
        return std::nullopt;
    return value;
}

// Reads the longest number starting at pos and leaves what follows to the caller. On failure pos
// and out are unchanged.
bool scan(QStringView t, qsizetype &pos, QStringView separators, Number &out)
{
    qsizetype i = pos;
    const qsizetype size = t.size();
    Number n;
    if (i < size && (t[i] == u'+' || t[i] == u'-')) {
        n.negative = t[i] == u'-';
        ++i;
    }
    long long intDigits = 0;
    bool seenSep = false, anyDigit = false;
    while (i < size) {
        const QChar c = t[i];
        if (isAsciiDigit(c)) {
            n.digits.push_back(char(c.unicode()));
            if (!seenSep)
                ++intDigits;
            anyDigit = true;
        } else if (!seenSep && separators.contains(c)) {
            seenSep = true;
        } else {
            break;
        }
        ++i;
    }
    // One digit on either side of the separator is enough, so ".5" and "5." are numbers.
    if (!anyDigit)
        return false;
    long long exp = 0;
    if (i < size && (t[i] == u'e' || t[i] == u'E')) {
        qsizetype j = i + 1;
        bool expNegative = false;
        if (j < size && (t[j] == u'+' || t[j] == u'-')) {
            expNegative = t[j] == u'-';
            ++j;
        }
        if (j < size && isAsciiDigit(t[j])) {
            while (j < size && isAsciiDigit(t[j])) {
                // Far beyond any range: keep the sign of the exponent only.
                if (exp < 1000000)
                    exp = exp * 10 + (t[j].unicode() - u'0');
                ++j;
            }
            if (expNegative)
                exp = -exp;
            i = j;
        }
        // A bare "e" is left for the caller to reject as trailing text.
    }
    // The digits before the separator place the point: "12,5" has exponent 2, and "1e-3" has 1 - 3
    // = -2, which is 0.001. The clamp keeps the sum within int.
    const long long e = intDigits + exp;
    n.exponent = int(e > 100000000 ? 100000000 : e < -100000000 ? -100000000 : e);
    normalize(n);
    out = std::move(n);
    pos = i;
    return true;
}

}
