/*
 * Checks a fixed-point money value held as a signed 64-bit count of ten-thousandths, so raw 26750
 * is 2.675. Values enter as doubles, whole numbers, scaled integers, raw counts or text, and the
 * tests compare what comes back out. Two rules recur: digits past the fourth decimal round half to
 * even, and a result that does not fit is refused instead of wrapped. The tests share only the two
 * limit constants and can run in any order.
 */
#include "platform/base/Currency.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The ends of the raw range, 922337203685477.5807 and -922337203685477.5808 as money. The negative
// end reaches one step further, so negating kMin does not fit.
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

TEST(Currency, FromDoubleRoundsTheShownDigitsHalfToEven)
{
    struct Case {
        double value;
        int64_t raw;
    };
    const Case cases[] = {
        {2.675, 26750},     // binary 2.67499999... but the user typed 2.675
        {1.005, 10050},
        {-0.5, -5000},
        {0.1 + 0.2, 3000},  // 0.30000000000000004
        {1.00005, 10000},   // a tie goes to the even neighbour
        {1.00015, 10002},
        {-1.00005, -10000},
        {-1.00015, -10002},
        {1.000051, 10001},
        {0.00005, 0},
        {-0.00005, 0},
        {1e-300, 0},
        {5e-324, 0},
        {-0.0, 0},
        {123456789.1234, 1234567891234},
        {922337203685477.0, 9223372036854770000},
        {-922337203685477.0, -9223372036854770000},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Currency::fromDouble(c.value).raw(), c.raw) << c.value;
}

TEST(Currency, FromDoubleRejectsWhatCannotBeMoney)
{
    // Values that are not finite are bad arguments, while finite ones that are too large are
    // overflows: 1e15 would need raw 1e19, above about 9.22e18.
    EXPECT_THROW(Currency::fromDouble(std::nan("")), std::invalid_argument);
    EXPECT_THROW(Currency::fromDouble(INFINITY), std::invalid_argument);
    EXPECT_THROW(Currency::fromDouble(-INFINITY), std::invalid_argument);
    EXPECT_THROW(Currency::fromDouble(1e15), std::overflow_error);
    EXPECT_THROW(Currency::fromDouble(-1e15), std::overflow_error);
    EXPECT_THROW(Currency::fromDouble(1e300), std::overflow_error);
}

TEST(Currency, ToDoubleIsTheNearestDouble)
{
    EXPECT_EQ(Currency::fromRaw(26750).toDouble(), 2.675);
    EXPECT_EQ(Currency::fromRaw(-1).toDouble(), -0.0001);
    // Raw 123456789 has nine digits, well within the 15 a double keeps, so the way back restores
    // it exactly.
    EXPECT_EQ(Currency::fromDouble(Currency::fromRaw(123456789).toDouble()).raw(), 123456789);
}

// The amount is value / 10^scale. Below scale 4 the value is multiplied by 10^(4 - scale), so 125
// at scale 1 is 125 x 1000; above 4 it is divided by 10^(scale - 4) and rounded.
TEST(Currency, FromScaledMapsEveryNumericScale)
{
    struct Case {
        int64_t value;
        int scale;
        int64_t raw;
    };
    const Case cases[] = {
        {12, 0, 120000},
        {-12, 0, -120000},
        {125, 1, 125000},
        {1250, 2, 125000},
        {1, 2, 100},
        {12345, 3, 123450},
        {12345, 4, 12345},
        {123455, 5, 12346},    // 1.23455 -> tie, odd neighbour -> up
        {123445, 5, 12344},    // 1.23445 -> tie, even neighbour stays
        {-123455, 5, -12346},
        {123451, 5, 12345},
        {123459, 5, 12346},
        {1, 18, 0},
        {50000000000000, 18, 0},      // 0.00005: tie to even 0
        {150000000000000, 18, 2},     // 0.00015: tie to even 2
        {kMax, 18, 92234},            // 9.223372036854775807
        {kMin, 18, -92234},
        {922337203685477, 0, 9223372036854770000},
        {kMax, 4, kMax},
        {kMin, 4, kMin},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Currency::fromScaled(c.value, c.scale).raw(), c.raw) << c.value << " scale " << c.scale;

    EXPECT_THROW(Currency::fromScaled(922337203685478, 0), std::overflow_error);
    EXPECT_THROW(Currency::fromScaled(kMax, 3), std::overflow_error);
    // Scales run from 0 to 18, as 10^18 is the largest power of ten that fits in 64 bits.
    EXPECT_THROW(Currency::fromScaled(1, -1), std::invalid_argument);
    EXPECT_THROW(Currency::fromScaled(1, 19), std::invalid_argument);
}

// In this direction the small scales are the ones that lose digits: raw 12350 at scale 2 is 12350
// / 100 = 123.5, which goes to 124.
TEST(Currency, ToScaledMapsEveryNumericScale)
{
    struct Case {
        int64_t raw;
        int scale;
        int64_t value;
    };
    const Case cases[] = {
        {12345, 2, 123},      // 1.2345
        {12350, 2, 124},      // 1.235: tie, odd neighbour -> up
        {12250, 2, 122},      // 1.225: tie, even neighbour stays
        {-12350, 2, -124},
        {25000, 0, 2},
        {35000, 0, 4},
        {-25000, 0, -2},
        {12345, 3, 1234},     // 1.2345: tie, even neighbour stays
        {12355, 3, 1236},
        {12345, 4, 12345},
        {12345, 5, 123450},
        {12345, 18, 12345LL * 100000000000000LL},
        {90000, 18, 9000000000000000000},
        {kMax, 0, 922337203685478},
        {kMin, 0, -922337203685478},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Currency::fromRaw(c.raw).toScaled(c.scale), c.value) << c.raw << " scale " << c.scale;

    EXPECT_THROW(Currency::fromInt(10).toScaled(18), std::overflow_error);
    EXPECT_THROW(Currency::fromRaw(kMax).toScaled(5), std::overflow_error);
    EXPECT_THROW(Currency::fromInt(1).toScaled(19), std::invalid_argument);
}

TEST(Currency, ScaledRoundTripIsExactFromFourDecimalsUp)
{
    const int64_t raws[] = {0, 1, -1, 9999, 123456789, -987654321, 90000, -92233, kMax, kMin};
    int64_t limit = kMax; // the largest raw value that fits the scale
    // Each further decimal costs a factor of 10, so the limit shrinks with the scale: at 18 it is
    // kMax / 10^14 = 92233, which still lets 90000 and -92233 through.
    for (int scale = 4; scale <= 18; ++scale, limit /= 10)
        for (int64_t raw : raws) {
            if (raw > limit || raw < -limit)
                continue;
            const Currency c = Currency::fromRaw(raw);
            EXPECT_EQ(Currency::fromScaled(c.toScaled(scale), scale), c) << raw << " scale " << scale;
        }
    // Below scale 4 the trip starts from the scaled side, since raw 12345 at scale 2 would return
    // as 12300.
    for (int scale = 0; scale < 4; ++scale)
        for (int64_t v : {int64_t(0), int64_t(7), int64_t(-7), int64_t(123456789)})
            EXPECT_EQ(Currency::fromScaled(v, scale).toScaled(scale), v) << v << " scale " << scale;
}

TEST(Currency, ArithmeticKeepsFourDecimalsHalfToEven)
{
    auto r = [](int64_t raw) { return Currency::fromRaw(raw); };
    EXPECT_EQ(r(15000) + r(2501), r(17501));
    EXPECT_EQ(r(15000) - r(25000), r(-10000));
    EXPECT_EQ(-r(5), r(-5));
    EXPECT_EQ(r(30000) * int64_t(3), r(90000));

    struct Case {
        int64_t a, b, product;
    };
    // The raw product is a x b / 10000, rounded once at the end: 3 x 5000 = 15000 gives 1.5, so 2.
    // For kMax x 10000 the product before the division exceeds 64 bits.
    const Case products[] = {
        {1, 5000, 0},           // 0.0001 x 0.5 = 0.00005 -> 0
        {3, 5000, 2},           // 0.00015 -> 0.0002
        {-3, 5000, -2},
        {30000, 3330, 9990},    // 3 x 0.333
        {15, 15, 0},            // 0.0015 x 0.0015
        {kMax, 10000, kMax},    // x 1 through 128 bits
        {kMin, 10000, kMin},
    };
    for (const auto &c : products)
        EXPECT_EQ((r(c.a) * r(c.b)).raw(), c.product) << c.a << " x " << c.b;

    // The product field holds the expected quotient here, a x 10000 / b. Scaling before dividing
    // keeps the decimals: 10000 x 10000 / 30000 = 3333.33.
    const Case quotients[] = {
        {10000, 30000, 3333},    // 1/3
        {20000, 30000, 6667},    // 2/3
        {-20000, 30000, -6667},
        {20000, -30000, -6667},
        {-20000, -30000, 6667},
        {1, 20000, 0},           // 0.00005 -> 0
        {3, 20000, 2},           // 0.00015 -> 0.0002
        {kMax, 10000, kMax},
        {kMin, 10000, kMin},
        {kMax, kMin, -10000},    // a divisor of -2^63 works too
        {kMin, kMin, 10000},
    };
    for (const auto &c : quotients)
        EXPECT_EQ((r(c.a) / r(c.b)).raw(), c.product) << c.a << " / " << c.b;
}

TEST(Currency, OverflowAndDivisionByZeroRaiseInsteadOfWrapping)
{
    const Currency max = Currency::fromRaw(kMax), min = Currency::fromRaw(kMin), tiny = Currency::fromRaw(1);
    EXPECT_THROW(max + tiny, std::overflow_error);
    EXPECT_THROW(min - tiny, std::overflow_error);
    EXPECT_THROW(-min, std::overflow_error);
    EXPECT_THROW(max * Currency::fromInt(2), std::overflow_error);
    EXPECT_THROW(max * int64_t(2), std::overflow_error);
    EXPECT_THROW(max / tiny, std::overflow_error);
    // kMax / 10000 is 922337203685477, the largest whole amount, so one more is the first to fail.
    EXPECT_THROW(Currency::fromInt(kMax / 10000 + 1), std::overflow_error);
    EXPECT_THROW(tiny / Currency(), std::domain_error);
    Currency c = max;
    EXPECT_THROW(c += tiny, std::overflow_error);
    EXPECT_EQ(c, max); // left as it was
    EXPECT_EQ(max.abs(), max);
    EXPECT_THROW(min.abs(), std::overflow_error);
}

TEST(Currency, ComparesByValue)
{
    EXPECT_EQ(Currency::fromInt(1), Currency::fromRaw(10000));
    EXPECT_LT(Currency::fromRaw(-1), Currency());
    EXPECT_GT(Currency::fromRaw(10001), Currency::fromInt(1));
    EXPECT_LE(Currency::fromInt(2), Currency::fromRaw(20000));
    EXPECT_TRUE(Currency().isZero());
    EXPECT_TRUE(Currency::fromRaw(-1).isNegative());
    EXPECT_EQ(Currency::fromRaw(-25).abs(), Currency::fromRaw(25));
}

TEST(Currency, ParseReadsCommaOrPointDecimals)
{
    struct Case {
        const char *text;
        int64_t raw;
    };
    // Blanks around the number are dropped, and one side of the separator may be empty. A huge
    // exponent is accepted when the result still fits, as with 1e-999999 and 0e999999.
    const Case cases[] = {
        {"12,50", 125000},
        {"12.50", 125000},
        {"-0,005", -50},
        {"+3", 30000},
        {"  7 ", 70000},
        {"\t7\n", 70000},
        {",5", 5000},
        {"5,", 50000},
        {"007", 70000},
        {"-0", 0},
        {"1e2", 1000000},
        {"1,5E-2", 150},
        {"2.5e+1", 250000},
        {"0,00005", 0},         // tie -> even
        {"0,00015", 2},
        {"0,000150000000000000000001", 2},
        {"0,1234567890123456789012345678901", 1235},
        {"1e-999999", 0},
        {"0e999999", 0},
        {"922337203685477,5807", kMax},
        {"-922337203685477,5808", kMin},
    };
    for (const auto &c : cases) {
        const auto v = Currency::parse(QString::fromUtf8(c.text));
        // ASSERT ends the test on a failed parse, because the next line reads the optional.
        ASSERT_TRUE(v.has_value()) << c.text;
        EXPECT_EQ(v->raw(), c.raw) << c.text;
    }
}

TEST(Currency, ParseRejectsGarbageAndOutOfRange)
{
    // Bad text gives an empty optional, not an exception. Grouping, inner blanks and digits other
    // than 0 to 9 are refused, as is the first raw step past either limit.
    const char *const bad[] = {
        "", " ", "abc", "-", "+", ",", "1,2,3", "1.234,56", "--1", "+-1", "1e", "1e+",
        "12a", "R$ 5", "1 000", "1e5x", "٣", "922337203685477,5808", "-922337203685477,5809",
        "1e999999999", "99999999999999999999999999999e18",
    };
    for (const char *text : bad)
        EXPECT_FALSE(Currency::parse(QString::fromUtf8(text)).has_value()) << text;
}

TEST(Currency, PlainStringHasFourDecimalsAndAPoint)
{
    // Raw counts below 10000 need a leading zero and padding. kMin must print too, although its
    // magnitude does not fit a signed 64-bit value.
    EXPECT_EQ(Currency::fromRaw(-15000).toPlainString(), "-1.5000");
    EXPECT_EQ(Currency::fromRaw(1).toPlainString(), "0.0001");
    EXPECT_EQ(Currency::fromRaw(kMin).toPlainString(), "-922337203685477.5808");
    EXPECT_EQ(Currency::fromRaw(kMax).toPlainString(), "922337203685477.5807");
}

TEST(Currency, DivRoundHalfEven)
{
    EXPECT_EQ(divRoundHalfEven(5, 2), 2);
    EXPECT_EQ(divRoundHalfEven(7, 2), 4);
    // Rounding is symmetric about zero: -2.5 goes to -2, where rounding down would give -3.
    EXPECT_EQ(divRoundHalfEven(-5, 2), -2);
    EXPECT_EQ(divRoundHalfEven(-7, 2), -4);
    EXPECT_EQ(divRoundHalfEven(11, 4), 3);
    // The cast comes before the multiplication, so the numerator is formed in 128 bits; it is the
    // quotient, 2 x kMax, that is too large.
    EXPECT_THROW(divRoundHalfEven(__int128(kMax) * 4, 2), std::overflow_error);
    EXPECT_THROW(divRoundHalfEven(1, 0), std::domain_error);
}

}
