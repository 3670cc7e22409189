/*
 * Checks the conversion of numbers to text and back with Delphi masks and syntax, for double,
 * Currency and integers. Text uses a decimal comma and a thousands point unless
 * InvariantFormatSettings is passed, whatever the default locale of Qt is. Doubles are read to 15
 * significant digits before rounding, while Currency keeps its exact four decimals. The parsers
 * come in a form that throws EConvertError, a Def form that returns a fallback and a Try form that
 * returns false, and the tables run the same texts through several of them.
 */
#include "platform/base/Format.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <cmath>
#include <limits>

namespace {

// Throws on text that does not parse, so a mistyped row fails its test instead of being compared
// as some other amount.
Currency C(const char *text)
{
    auto v = Currency::parse(QString::fromLatin1(text));
    if (!v)
        throw std::invalid_argument(text);
    return *v;
}

TEST(FormatFloat, DelphiMasksWithBrazilianSeparators)
{
    struct Case {
        const char *mask;
        double value;
        const char *expected;
    };
    // A 0 forces a digit and a # shows one just when it is there: 5 under #,#00.00 gives 05,00 and
    // 0.05 under #.## gives ,05. A comma in the integer part turns on grouping by three wherever
    // it stands. Digits beyond the placeholders are kept and go before the first one, so 1234567
    // under 000-000 gives 1234-567. With an exponent, rounding can carry: 9.999 becomes 10.00 and
    // is written 1,00e+01.
    const Case cases[] = {
        {"#,##0.00", 1234.56, "1.234,56"},
        {"#,##0.00", -1234.5, "-1.234,50"},
        {"#,##0.00", 0.5, "0,50"},
        {"#,##0.00", 1234567890.125, "1.234.567.890,13"},
        {"#,##0.00", 999.995, "1.000,00"},
        {"0.000", 1.5, "1,500"},
        {"000000", 42, "000042"},
        {"000", 7, "007"},
        {"0", 1234567, "1234567"},
        {"0", 0.5, "1"},            // halves away from zero
        {"0", 1.5, "2"},
        {"0", 2.5, "3"},
        {"0", -2.5, "-3"},
        {"0", -0.4, "0"},           // rounds to zero: no sign
        {"0.00", -0.001, "0,00"},
        {"0.00", 2.675, "2,68"},    // 15 significant digits, then half away
        {"0.00", 1.005, "1,01"},
        {"0.00", 0.125, "0,13"},
        {"0.00", 1e20, "100000000000000000000,00"},
        {"0.00", 0.1 + 0.2, "0,30"},
        {"0.##", 1, "1"},           // no separator without decimals
        {"0.##", 1.5, "1,5"},
        {"0.##", 1.256, "1,26"},
        {"#.##", 0.05, ",05"},
        {"#", 0, ""},
        {"#.##", 0, ""},
        {"0.0#", 1, "1,0"},
        {"##0.00", 12.5, "12,50"},
        {"##0.000", 0.75, "0,750"},
        {"#0.00", 3, "3,00"},
        {"#####00.00", 5, "05,00"},
        {"#,#00.00", 5, "05,00"},
        {"#,#00.00", 1234.5, "1.234,50"},
        {",#0.00", 1234567.891, "1.234.567,89"},
        {",0.00", 1234.5, "1.234,50"},
        {",#0", 1234, "1.234"},
        {",#0.000", 1.5, "1,500"},
        {"###,###,##0", 1234567, "1.234.567"},
        {"###,##0.00", 100, "100,00"},
        {"########0.00", 123456.789, "123456,79"},
        {"000,000", 42, "000.042"},
        {"000-000", 1234567, "1234-567"},
        {"R$ #,##0.00", 1234.5, "R$ 1.234,50"},
        {"R$ #,##0.00", -3, "-R$ 3,00"},
        {"0.00 KB/s", 12.345, "12,35 KB/s"},
        {"\"R$\" 0.00", 1, "R$ 1,00"},
        {"'#0.' 0", 5, "#0. 5"},
        {"0.00E+00", 1234.5, "1,23E+03"},
        {"0.00E+00", 0.00012345, "1,23E-04"},
        {"0.00E-00", 1234.5, "1,23E03"},
        {"0.0E+0", 0, "0,0E+0"},
        {"0.00e+00", 9.999, "1,00e+01"},
        {"E0", 5, "E5"},            // E without a sign is literal text
        {"", 1234.5, "1234,5"},     // empty mask: FloatToStr
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.mask), c.value), QString::fromUtf8(c.expected))
            << "mask " << c.mask << " value " << c.value;
}

TEST(FormatFloat, SectionsForNegativeAndZero)
{
    struct Case {
        const char *mask;
        double value;
        const char *expected;
    };
    // The sign picks the section, but a value that rounds to zero there is then shown as a zero.
    // Under 0.00;(0), -0.4 goes to (0), rounds to 0 and comes out through the first section as
    // 0,00, although 0.00 alone would give -0,40. When the third section is absent or empty, zero
    // uses the first.
    const Case cases[] = {
        {"#,##0.00;(#,##0.00)", -1234.5, "(1.234,50)"},
        {"#,##0.00;(#,##0.00)", 1234.5, "1.234,50"},
        {"#,##0.00;(#,##0.00)", 0, "0,00"},
        {"0.00;-0.00;zero", 0, "zero"},
        {"0.00;-0.00;zero", 0.001, "zero"},      // zero after rounding
        {"0.00;-0.00;zero", -0.001, "zero"},
        {"0.00;(0.00)", -0.001, "0,00"},
        {"0.00;;zero", -5, "-5,00"},            // empty negative section: the first, with sign
        {"0.00;(0.00);", 0, "0,00"},            // empty zero section
        {"0.00;'a;b' 0", -1, "a;b 1"},          // a quoted ";" does not split
        {"0.00;(0)", -0.4, "0,00"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.mask), c.value), QString::fromUtf8(c.expected))
            << "mask " << c.mask << " value " << c.value;
}

TEST(FormatFloat, NonFiniteValues)
{
    // The mask has no effect on these values, which have no digits to place in it; INF and NAN are
    // also what FloatToStr writes.
    EXPECT_EQ(FormatFloat("0.00", INFINITY), "INF");
    EXPECT_EQ(FormatFloat("0.00", -INFINITY), "-INF");
    EXPECT_EQ(FormatFloat("0.00", std::nan("")), "NAN");
}

TEST(FormatCurr, UsesTheExactCurrencyValue)
{
    struct Case {
        const char *mask;
        const char *value;
        const char *expected;
    };
    // The two extremes are the int64 limits divided by 10000 and have 19 significant digits. Read
    // to 15 digits, the first would become 922337203685478 and lose its cents. Ties move away from
    // zero on both sides, so -0.005 gives -0,01.
    const Case cases[] = {
        {"#,##0.00", "922337203685477.5807", "922.337.203.685.477,58"},
        {"#,##0.00", "-922337203685477.5808", "-922.337.203.685.477,58"},
        {"0.00", "0.005", "0,01"},
        {"0.00", "-0.005", "-0,01"},
        {"0.00", "0.0049", "0,00"},
        {"0.00", "1.2350", "1,24"},
        {"0.00", "1.2250", "1,23"},     // half away, not to even
        {"0.0000", "0.0001", "0,0001"},
        {"R$ #,##0.00", "1234.5", "R$ 1.234,50"},
        {"0", "0.5", "1"},
        {"", "1234.5", "1234,5"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(FormatCurr(QString::fromUtf8(c.mask), C(c.value)), QString::fromUtf8(c.expected))
            << "mask " << c.mask << " value " << c.value;
        // FormatFloat has to match for a Currency as well, extremes included, so the amount must
        // not pass through a double on the way.
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.mask), C(c.value)), QString::fromUtf8(c.expected));
    }
}

TEST(FormatFloat, InvariantSettingsAndLocaleIndependence)
{
    EXPECT_EQ(FormatFloat("#,##0.00", 1234.5, InvariantFormatSettings()), "1,234.50");
    EXPECT_EQ(FormatCurr("0.00", C("0.125"), InvariantFormatSettings()), "0.13");
    EXPECT_EQ(FloatToStr(0.5, InvariantFormatSettings()), "0.5");
    EXPECT_EQ(StrToFloat("1.5", InvariantFormatSettings()), 1.5);
    // Under these settings the comma is no decimal separator, and it is not skipped as a thousands
    // mark either.
    EXPECT_THROW(StrToFloat("1,5", InvariantFormatSettings()), EConvertError);

    // A default-constructed QLocale copies the current default, so it has to be taken before
    // setDefault changes it.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(FormatFloat("#,##0.00", 1234.5), "1.234,50");
    EXPECT_EQ(StrToCurr("1234,5"), C("1234.5"));
    // The default locale belongs to the whole process; left changed, it would reach the tests that
    // run after this one.
    QLocale::setDefault(saved);
}

TEST(FloatToStr, FifteenDigitsFixedOrScientific)
{
    struct Case {
        double value;
        const char *expected;
    };
    // Fixed notation lasts up to 15 integer digits: 123456789012345 stays as it is, while 1e15
    // needs 16 and becomes 1E15. At the small end 0.0001 is still fixed and 0.00001 turns into
    // 1E-5. Negative zero loses its sign.
    const Case cases[] = {
        {1234.5, "1234,5"},
        {-1234.5, "-1234,5"},
        {0, "0"},
        {-0.0, "0"},
        {100, "100"},
        {0.1 + 0.2, "0,3"},
        {1.0 / 3, "0,333333333333333"},
        {2.0 / 3, "0,666666666666667"},
        {0.0001, "0,0001"},
        {0.00001, "1E-5"},
        {1.5e-7, "1,5E-7"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},
        {1.5e20, "1,5E20"},
        {-1e100, "-1E100"},
        {123456789012345678.0, "1,23456789012346E17"},
        {INFINITY, "INF"},
        {std::nan(""), "NAN"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FloatToStr(c.value), QString::fromUtf8(c.expected)) << c.value;
}

TEST(CurrToStr, AllSignificantDecimalsNoExponent)
{
    struct Case {
        const char *value;
        const char *expected;
    };
    // All 19 digits of the extremes are written, where FloatToStr would stop at 15. Trailing zeros
    // are dropped, so 12.3400 gives 12,34.
    const Case cases[] = {
        {"1234.5", "1234,5"},
        {"0", "0"},
        {"-0.0001", "-0,0001"},
        {"1000000", "1000000"},
        {"922337203685477.5807", "922337203685477,5807"},
        {"-922337203685477.5808", "-922337203685477,5808"},
        {"12.3400", "12,34"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CurrToStr(C(c.value)), QString::fromUtf8(c.expected)) << c.value;
}

TEST(StrToFloat, ReadsDelphiSyntaxWithComma)
{
    struct Case {
        const char *text;
        double value;
    };
    // Spaces around the number are accepted, and the digits on one side of the comma may be left
    // out. A value too small for a double becomes 0, whereas one too large, such as 1e400, is an
    // error.
    const Case cases[] = {
        {"1234,5", 1234.5},
        {"  -0,5  ", -0.5},
        {"+2", 2},
        {",5", 0.5},
        {"5,", 5},
        {"1,5E3", 1500},
        {"1,5e-3", 0.0015},
        {"2,675", 2.675},
        {"0,1", 0.1},
        {"1e-400", 0},
        {"123456789012345678901234567890", 123456789012345678901234567890.0},
    };
    for (const auto &c : cases) {
        // The comparison is exact, so 2,675 must give the very double that the compiler makes of
        // 2.675.
        EXPECT_EQ(StrToFloat(QString::fromUtf8(c.text)), c.value) << c.text;
        double v = -1;
        EXPECT_TRUE(TryStrToFloat(QString::fromUtf8(c.text), v)) << c.text;
        // No row expects -1, so a fallback returned by mistake shows up as a mismatch.
        EXPECT_EQ(StrToFloatDef(QString::fromUtf8(c.text), -1), c.value) << c.text;
    }
}

TEST(StrToFloat, RejectsWhatDelphiRejected)
{
    // Thousands points are refused, so text formatted with #,##0.00 does not read back once it has
    // a group. A tab is not taken as a blank, and neither INF nor NAN is read although FloatToStr
    // writes them.
    const char *const bad[] = {
        "", " ", "abc", "1.5", "1.234,5", "1,2,3", "1e", "1e+", "1,5 x", "\t1", "1\t",
        "--1", "R$ 1", "1 000", "1e400", "-1e400", ",", "-", "INF", "NAN",
    };
    for (const char *text : bad) {
        const QString t = QString::fromUtf8(text);
        EXPECT_THROW(StrToFloat(t), EConvertError) << text;
        EXPECT_EQ(StrToFloatDef(t, -7.5), -7.5) << text;
        double v = 3;
        EXPECT_FALSE(TryStrToFloat(t, v)) << text;
        EXPECT_EQ(v, 3) << text; // untouched on failure
    }
    try {
        StrToFloat("abc");
        // Reached just when nothing was thrown; without it a missing exception would pass
        // unnoticed.
        FAIL();
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.message(), QString::fromUtf8("'abc' não é um valor de ponto flutuante válido"));
    }
}

TEST(StrToCurr, ReadsExactlyAndRoundsHalfToEven)
{
    struct Case {
        const char *text;
        int64_t raw;
    };
    // The raw value counts ten-thousandths, so 12,50 is 125000. 0,00005 is half a unit and goes to
    // the even 0, while 0,00015 is one and a half and goes to 2.
    const Case cases[] = {
        {"12,50", 125000},
        {" -0,005 ", -50},
        {"0,00005", 0},
        {"0,00015", 2},
        {"2,675", 26750},
        {"1,5E2", 1500000},
        {"922337203685477,5807", std::numeric_limits<int64_t>::max()},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(StrToCurr(QString::fromUtf8(c.text)).raw(), c.raw) << c.text;
        Currency v;
        EXPECT_TRUE(TryStrToCurr(QString::fromUtf8(c.text), v)) << c.text;
        EXPECT_EQ(v.raw(), c.raw) << c.text;
    }
    // 922337203685477,5808 is one unit past the largest amount and is refused, not wrapped or
    // clamped. 12.50 is refused too, so a point can never turn it into 1250.
    const char *const bad[] = {"", "abc", "12.50", "1.234,56", "922337203685477,5808", "1e20", "12,50 R$"};
    for (const char *text : bad) {
        EXPECT_THROW(StrToCurr(QString::fromUtf8(text)), EConvertError) << text;
        EXPECT_EQ(StrToCurrDef(QString::fromUtf8(text), C("9.99")), C("9.99")) << text;
    }
    try {
        // The wording is the floating-point one that StrToFloat also uses; there is no separate
        // message for Currency.
        StrToCurr("12.50");
        FAIL();
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.message(), QString::fromUtf8("'12.50' não é um valor de ponto flutuante válido"));
    }
}

TEST(StrToInt, FollowsDelphiVal)
{
    struct Case {
        const char *text;
        int64_t value;
    };
    // Leading zeros do not mean octal, and both $ and 0x introduce hexadecimal. Hexadecimal gives
    // the bit pattern, which is why $FFFFFFFF is -1 and not 4294967295.
    const Case good[] = {
        {"42", 42},
        {"  42", 42},           // leading blanks are skipped
        {"-17", -17},
        {"+17", 17},
        {"007", 7},
        {"$FF", 255},
        {"0x1f", 31},
        {"0X1F", 31},
        {"$FFFFFFFF", -1},      // hexadecimal fills all 32 bits
        {"2147483647", 2147483647},
        {"-2147483648", -2147483648LL},
    };
    for (const auto &c : good) {
        EXPECT_EQ(StrToInt(QString::fromUtf8(c.text)), c.value) << c.text;
        EXPECT_EQ(StrToIntDef(QString::fromUtf8(c.text), -99), c.value) << c.text;
    }
    // A trailing blank is refused although leading ones are skipped, and a sign may not stand
    // before hexadecimal. $100000000 would need 33 bits. The last text holds full-width digits,
    // which Unicode counts as digits but this parser does not.
    const char *const bad[] = {
        "", " ", "abc", "42 ", "4 2", "12a", "1.0", "1,0", "-", "+", "$", "0x", "--1",
        "-$1", "2147483648", "-2147483649", "$100000000", "99999999999999999999", "１２",
    };
    for (const char *text : bad) {
        EXPECT_THROW(StrToInt(QString::fromUtf8(text)), EConvertError) << text;
        EXPECT_EQ(StrToIntDef(QString::fromUtf8(text), -99), -99) << text;
        int v = 5;
        EXPECT_FALSE(TryStrToInt(QString::fromUtf8(text), v)) << text;
        EXPECT_EQ(v, 5);
    }
    try {
        StrToInt("abc");
        FAIL();
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.message(), QString::fromUtf8("'abc' não é um valor inteiro válido"));
    }
}

TEST(StrToInt, Int64Range)
{
    // Both ends of the range must parse. Reading the digits first and negating afterwards would
    // break the minimum, since 9223372036854775808 does not fit a positive int64_t.
    EXPECT_EQ(StrToInt64("9223372036854775807"), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(StrToInt64("-9223372036854775808"), std::numeric_limits<int64_t>::min());
    // One past the largest 32-bit value: StrToInt refuses this same text.
    EXPECT_EQ(StrToInt64("2147483648"), 2147483648LL);
    EXPECT_EQ(StrToInt64("$FFFFFFFFFFFFFFFF"), -1);
    EXPECT_THROW(StrToInt64("9223372036854775808"), EConvertError);
    EXPECT_THROW(StrToInt64("-9223372036854775809"), EConvertError);
    EXPECT_EQ(StrToInt64Def("x", 3), 3);
    int64_t v = 0;
    EXPECT_TRUE(TryStrToInt64(" -5", v));
    EXPECT_EQ(v, -5);
}

}
