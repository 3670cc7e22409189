#pragma once
// Money as the shop counts it: a 64-bit integer of ten-thousandths.
// Never carried through double on the way in or out of the database.

#include <cstdint>
#include <compare>
#include <optional>
#include <stdexcept>
#include <QString>

// Results beyond the int64 range raise std::overflow_error("valor fora da
// faixa") instead of wrapping round; division by zero raises std::domain_error.

class Currency {
public:
    static constexpr int64_t Scale = 10000;

    constexpr Currency() = default;
    static constexpr Currency fromRaw(int64_t raw) { Currency c; c.m_raw = raw; return c; }
    static constexpr Currency fromInt(int64_t units) { return fromRaw(checkedMul(units, Scale)); }
    // The double's 15 significant digits (what the user saw) rounded half to
    // even to four decimals: 2.675 -> 2.6750, 1.00005 -> 1.0000.
    // NaN and infinities raise std::invalid_argument.
    static Currency fromDouble(double value);
    // A fixed-point number with `scale` decimals, 0..18 (a NUMERIC column
    // value). More than four decimals are rounded half to even. Another scale
    // raises std::invalid_argument.
    static Currency fromScaled(int64_t value, int scale);
    // Plain decimal text: "-1234.5678", "12,5" (comma or point), surrounding
    // blanks allowed, no thousands separators; an exponent ("1e-3") is taken.
    // More than four decimals are rounded half to even. Returns nullopt when
    // the text is not a number or is out of range.
    static std::optional<Currency> parse(const QString &text);

    constexpr int64_t raw() const { return m_raw; }
    double toDouble() const { return double(m_raw) / double(Scale); }
    // The value as a fixed-point number with `scale` decimals (0..18),
    // rounded half to even when scale < 4. Overflow raises (a value above
    // 9.2233 does not fit NUMERIC(18,18)).
    int64_t toScaled(int scale) const;
    // "1234.5600" style, point separator, four decimals; for logs and SQL-free text.
    QString toPlainString() const;

    constexpr bool isZero() const { return m_raw == 0; }
    constexpr bool isNegative() const { return m_raw < 0; }
    constexpr Currency abs() const { return m_raw < 0 ? -*this : *this; }

    constexpr Currency operator-() const { return fromRaw(checkedSub(0, m_raw)); }
    constexpr Currency operator+(Currency o) const { return fromRaw(checkedAdd(m_raw, o.m_raw)); }
    constexpr Currency operator-(Currency o) const { return fromRaw(checkedSub(m_raw, o.m_raw)); }
    Currency &operator+=(Currency o) { return *this = *this + o; }
    Currency &operator-=(Currency o) { return *this = *this - o; }
    // Products and quotients keep four decimals, rounded half to even.
    Currency operator*(Currency o) const;
    Currency operator/(Currency o) const;
    constexpr Currency operator*(int64_t n) const { return fromRaw(checkedMul(m_raw, n)); }

    constexpr auto operator<=>(const Currency &) const = default;
    constexpr bool operator==(const Currency &) const = default;

private:
    [[noreturn]] static void overflow() { throw std::overflow_error("valor fora da faixa"); }
    static constexpr int64_t checkedAdd(int64_t a, int64_t b)
    {
        int64_t r = 0;
        if (__builtin_add_overflow(a, b, &r))
            overflow();
        return r;
    }
    static constexpr int64_t checkedSub(int64_t a, int64_t b)
    {
        int64_t r = 0;
        if (__builtin_sub_overflow(a, b, &r))
            overflow();
        return r;
    }
    static constexpr int64_t checkedMul(int64_t a, int64_t b)
    {
        int64_t r = 0;
        if (__builtin_mul_overflow(a, b, &r))
            overflow();
        return r;
    }

    int64_t m_raw = 0;
};

// Integer division rounded half to even; the divisor must be positive.
// A quotient outside int64 raises std::overflow_error.
int64_t divRoundHalfEven(__int128 numerator, int64_t divisor);
