/*
 * Checks the rounding of Currency and double values, from the general function with a mode to the
 * totals of a sale item. Currency holds four decimals, so many rows tell apart rounding the exact
 * product or quotient once from rounding it to four decimals first and to cents afterwards.
 * RoundTo and SimpleRoundTo take a power of ten, -2 for cents, where RoundCurrency takes a count
 * of decimals, 2 for cents. Results that do not fit throw std::overflow_error and a zero divisor
 * throws std::domain_error.
 */
#include "platform/base/Format.h"
#include "platform/base/Rounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// A literal with more than four decimals is already rounded when it gets here, so the tests cannot
// use one to pass a finer value. Text that does not parse throws and fails the test.
Currency C(const char *text)
{
    auto v = Currency::parse(QString::fromLatin1(text));
    if (!v)
        throw std::invalid_argument(text);
    return *v;
}

// As a raw amount this is 922337203685477.5807, the largest Currency.
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

TEST(Rounding, RoundCurrencyByModeAndPlaces)
{
    using M = RoundingMode;
    struct Case {
        const char *value;
        int decimals;
        M mode;
        const char *expected;
    };
    // Negative places round to tens, hundreds and so on: 125 at -1 is a tie between 120 and 130
    // and goes to the even 120. Four places or more change nothing. At -15 the step is 10^15, and
    // 400000000000000 is below half of it, so the result is 0; at -40 the step is far beyond the
    // type and the result must still be 0, not an error.
    const Case cases[] = {
        {"1.125", 2, M::HalfEven, "1.12"},
        {"1.135", 2, M::HalfEven, "1.14"},
        {"-1.125", 2, M::HalfEven, "-1.12"},
        {"1.1251", 2, M::HalfEven, "1.13"},
        {"2.5", 0, M::HalfEven, "2"},
        {"3.5", 0, M::HalfEven, "4"},
        {"-2.5", 0, M::HalfEven, "-2"},
        {"125", -1, M::HalfEven, "120"},
        {"135", -1, M::HalfEven, "140"},
        {"1.23456", 3, M::HalfEven, "1.235"}, // parse already made it 1.2346
        {"1.2345", 4, M::HalfEven, "1.2345"},
        {"1.2345", 7, M::HalfEven, "1.2345"},
        {"1.125", 2, M::HalfAwayFromZero, "1.13"},
        {"-1.125", 2, M::HalfAwayFromZero, "-1.13"},
        {"1.1249", 2, M::HalfAwayFromZero, "1.12"},
        {"2.5", 0, M::HalfAwayFromZero, "3"},
        {"-2.5", 0, M::HalfAwayFromZero, "-3"},
        {"0.0050", 2, M::HalfAwayFromZero, "0.01"},
        {"1.129", 2, M::TowardZero, "1.12"},
        {"-1.129", 2, M::TowardZero, "-1.12"},
        {"0.9999", 0, M::TowardZero, "0"},
        {"199", -2, M::TowardZero, "100"},
        {"922337203685477.5807", -14, M::HalfEven, "900000000000000"},
        {"400000000000000", -15, M::HalfAwayFromZero, "0"},
        {"922337203685477.5807", -40, M::HalfEven, "0"},
        {"922337203685477.5807", 2, M::HalfAwayFromZero, "922337203685477.58"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RoundCurrency(C(c.value), c.decimals, c.mode), C(c.expected))
            << c.value << " to " << c.decimals << " mode " << int(c.mode);

    // The nearest whole number is 922337203685478, just above what Currency can hold.
    EXPECT_THROW(RoundHalfEven(Currency::fromRaw(kMax), 0), std::overflow_error);
    EXPECT_THROW(RoundHalfAwayFromZero(Currency::fromRaw(kMax), -15), std::overflow_error); // 10^15
}

TEST(Rounding, DelphiNamesUseDigitAndTheirOwnTieRule)
{
    // The digit is an exponent, so -2 means cents and 2 means hundreds. 1250 lies halfway between
    // 1200 and 1300: RoundTo picks the even 12 hundreds, SimpleRoundTo moves away from zero to
    // 1300.
    EXPECT_EQ(RoundTo(C("1.125"), -2), C("1.12"));
    EXPECT_EQ(RoundTo(C("1.135"), -2), C("1.14"));
    EXPECT_EQ(RoundTo(C("1250"), 2), C("1200"));
    EXPECT_EQ(RoundTo(C("1350"), 2), C("1400"));
    // Without a second argument SimpleRoundTo works to cents.
    EXPECT_EQ(SimpleRoundTo(C("1.125")), C("1.13"));
    EXPECT_EQ(SimpleRoundTo(C("-1.125")), C("-1.13"));
    EXPECT_EQ(SimpleRoundTo(C("1250"), 2), C("1300"));
    // TruncTo counts decimals, so its 2 means cents, the opposite sign to RoundTo.
    EXPECT_EQ(TruncTo(C("9.9999"), 2), C("9.99"));
    EXPECT_EQ(RoundHalfAwayFromZero(C("0.125"), 2), SimpleRoundTo(C("0.125")));
    EXPECT_EQ(RoundHalfEven(C("0.125"), 2), RoundTo(C("0.125"), -2));
}

TEST(Rounding, DoubleFormsRoundTheDecimalValueAsItReads)
{
    struct Case {
        double value;
        int digit;
        double even, away;
    };
    // 2.665 read as a decimal is a tie, so the two functions part: 2.66 to even and 2.67 away from
    // zero. 1235 to tens gives 1240 in both, since 124 is even and also the farther from zero.
    // 1e300 comes back unchanged, as the result stays a double and has no Currency range to
    // overflow.
    const Case cases[] = {
        {2.675, -2, 2.68, 2.68},   // binary 2.67499999..., read as 2.675: a tie
        {2.665, -2, 2.66, 2.67},
        {-2.665, -2, -2.66, -2.67},
        {1.005, -2, 1.0, 1.01},
        {1234.5, 0, 1234, 1235},
        {1235.0, 1, 1240, 1240},
        {0.0, -2, 0.0, 0.0},
        {1e-20, -2, 0.0, 0.0},
        {1e300, -2, 1e300, 1e300},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(RoundTo(c.value, c.digit), c.even) << c.value;
        EXPECT_EQ(SimpleRoundTo(c.value, c.digit), c.away) << c.value;
    }
    EXPECT_EQ(SimpleRoundTo(0.125), 0.13);
    // NaN is unequal to itself, so EXPECT_EQ could not check it.
    EXPECT_TRUE(std::isnan(RoundTo(std::nan(""), -2)));
    EXPECT_EQ(SimpleRoundTo(INFINITY), INFINITY);
}

TEST(Rounding, WholeNumberRoundAndTrunc)
{
    EXPECT_EQ(Round(C("2.5")), 2);
    EXPECT_EQ(Round(C("3.5")), 4);
    EXPECT_EQ(Round(C("-2.5")), -2);
    EXPECT_EQ(Round(C("2.5001")), 3);
    // Trunc drops the fraction toward zero; a floor would give -3.
    EXPECT_EQ(Trunc(C("-2.9999")), -2);
    EXPECT_EQ(Trunc(C("2.9999")), 2);
    EXPECT_EQ(Round(2.5), 2);
    EXPECT_EQ(Round(-3.5), -4);
    // This is the largest double below 0.5. Adding 0.5 and taking the floor would give 1, because
    // the binary sum rounds up to 1.0.
    EXPECT_EQ(Round(0.49999999999999994), 0);
    EXPECT_EQ(Trunc(-2.9), -2);
    // The result is a whole number of limited range, so a value that RoundTo could return as a
    // double has to throw here. NaN has no whole number either and takes the same exception.
    EXPECT_THROW(Round(1e20), std::overflow_error);
    EXPECT_THROW(Trunc(std::nan("")), std::overflow_error);
}

TEST(Rounding, MulDivRoundsOnceOnTheExactValue)
{
    using M = RoundingMode;
    // Through the operators 0.0001 x 0.5 is already 0 before the division.
    EXPECT_EQ(C("0.0001") * C("0.5") / C("0.5"), Currency());
    // Kept exact, 0.0001 x 0.5 is 0.00005, and dividing by 0.5 brings back 0.0001.
    EXPECT_EQ(MulDiv(C("0.0001"), C("0.5"), C("0.5")), C("0.0001"));
    // A discount share: vProd x D / G to cents, halves to even.
    EXPECT_EQ(MulDiv(C("10"), C("1"), C("30"), 2), C("0.33"));
    EXPECT_EQ(MulDiv(C("20"), C("1"), C("30"), 2), C("0.67"));
    EXPECT_EQ(MulDiv(C("1"), C("0.125"), C("1"), 2), C("0.12"));
    EXPECT_EQ(MulDiv(C("1"), C("0.125"), C("1"), 2, M::HalfAwayFromZero), C("0.13"));
    EXPECT_EQ(MulDiv(C("-1"), C("0.125"), C("1"), 2, M::HalfAwayFromZero), C("-0.13"));
    EXPECT_EQ(MulDiv(C("1"), C("0.129"), C("1"), 2, M::TowardZero), C("0.12"));
    // With no places given the result keeps four decimals: -0.66666... becomes -0.6667.
    EXPECT_EQ(MulDiv(C("1"), C("2"), C("-3")), C("-0.6667"));
    const Currency max = Currency::fromRaw(kMax);
    // The product of two such raw values needs about 126 bits, so the intermediate must be wider
    // than int64_t; just the final result has to fit.
    EXPECT_EQ(MulDiv(max, max, max), max);
    EXPECT_THROW(MulDiv(max, C("2"), C("1")), std::overflow_error);
    EXPECT_THROW(MulDiv(C("1"), C("1"), Currency()), std::domain_error);
}

TEST(Rounding, DivRoundAndPercentOf)
{
    // The draw-coupon count: total / coupon value to a whole number, ties even.
    EXPECT_EQ(DivRound(C("100"), C("40"), 0), C("2"));
    EXPECT_EQ(DivRound(C("140"), C("40"), 0), C("4"));
    // The exact quotient is above the tie and goes up to 3. Stored in a Currency first it would be
    // 2.5000, a tie again, and go to the even 2.
    EXPECT_EQ(DivRound(C("100.0004"), C("40"), 0), C("3"));       // 2.50001
    EXPECT_EQ(RoundHalfEven(C("100.0004") / C("40"), 0), C("2")); // why one step matters
    EXPECT_EQ(DivRound(C("10"), C("3"), 2), C("3.33"));
    EXPECT_THROW(DivRound(C("1"), Currency(), 0), std::domain_error);

    EXPECT_EQ(PercentOf(C("33.33"), C("10")), C("3.333"));
    // 10 percent of 0.05 is 0.005, a tie at cents: away from zero it gives 0.01, and with the
    // default mode 0.
    EXPECT_EQ(PercentOf(C("0.05"), C("10"), 2, RoundingMode::HalfAwayFromZero), C("0.01"));
    EXPECT_EQ(PercentOf(C("0.05"), C("10"), 2), C("0"));
    EXPECT_EQ(PercentOf(C("0.0001"), C("50")), C("0"));   // 0.00005, tie to even
    // The exact 0.00015 lies between 0.0001 and 0.0002 and goes to the even 2.
    EXPECT_EQ(PercentOf(C("0.0003"), C("50")), C("0.0002"));
}

TEST(Rounding, ItemTotalTruncatesToCentsAfterAddingANinthOfAMil)
{
    struct Case {
        const char *quantity, *price, *truncated, *rounded;
    };
    // For the truncated column the product is taken in cents, 0.0009 is added and the fraction is
    // cut: 0.999 x 10.01 is 999.999 cents, 999.9999 after the addition, hence 9.99. The rounded
    // column keeps four decimals, not cents, so the same item gives 10. Negative quantities mirror
    // the positive ones.
    const Case cases[] = {
        {"3", "0.333", "0.99", "0.999"},
        {"1.5", "0.66", "0.99", "0.99"},
        {"0.335", "12.99", "4.35", "4.3516"},      // 4.35165: a tie, the even 6 stays
        {"2", "1.995", "3.99", "3.99"},
        {"1", "0.0099", "0", "0.0099"},
        {"0.999", "10.01", "9.99", "10"},          // 9.99999
        {"99.9991", "0.01", "1", "1"},             // 99.9991 cents + 0.0009 reaches 100
        {"9999.9099", "0.0001", "0.99", "1"},      // 99.99099 cents stays at 99
        {"-3", "0.333", "-0.99", "-0.999"},
        {"0", "5", "0", "0"},
        {"1000", "999999.999", "999999999", "999999999"},
    };
    for (const auto &c : cases) {
        const Currency q = C(c.quantity), p = C(c.price);
        EXPECT_EQ(ItemTotalTruncated(q, p), C(c.truncated)) << c.quantity << " x " << c.price;
        // The flag chooses between the two rules, and true must agree with ItemTotalTruncated.
        EXPECT_EQ(ItemTotal(q, p, true), C(c.truncated)) << c.quantity << " x " << c.price;
        EXPECT_EQ(ItemTotal(q, p, false), C(c.rounded)) << c.quantity << " x " << c.price;
    }
    const Currency max = Currency::fromRaw(kMax);
    EXPECT_THROW(ItemTotalTruncated(max, max), std::overflow_error);
}

TEST(Rounding, ItemAmountIsRoundedOnceToCents)
{
    struct Case {
        const char *quantity, *price, *truncated, *rounded;
    };
    // Both columns end in cents here, unlike ItemTotal, which leaves 3 x 0.333 at 0.999 when it
    // does not truncate. For 1.5 x 4.99 the exact 7.485 is cut to 7.48 or rounded away from zero
    // to 7.49.
    const Case cases[] = {
        {"1.5", "4.99", "7.48", "7.49"},      // 7,485: halves up, not to the even 8
        {"0.65", "32.9", "21.38", "21.39"},   // 21,385
        {"0.15", "59.9", "8.98", "8.99"},     // 8,985
        {"0.45", "9.9", "4.45", "4.46"},      // 4,455: the even digit would give 4,46 too
        {"2.5", "4.99", "12.47", "12.48"},    // 12,475
        {"3", "0.333", "0.99", "1"},          // 0,999
        {"0.335", "12.99", "4.35", "4.35"},   // 4,35165
        {"0.5", "14.9699", "7.48", "7.48"},   // 7,48495: once from the exact product, not via 7,4850
        {"-1.5", "4.99", "-7.48", "-7.49"},   // a return: halves away from zero
        {"0", "5", "0", "0"},
    };
    for (const auto &c : cases) {
        const Currency q = C(c.quantity), p = C(c.price);
        EXPECT_EQ(ItemAmount(q, p, true), C(c.truncated)) << c.quantity << " x " << c.price;
        EXPECT_EQ(ItemAmount(q, p, false), C(c.rounded)) << c.quantity << " x " << c.price;
    }
}

TEST(Rounding, ItemOfThreeAtAThirdShowsAsTheGridShowsIt)
{
    // Truncation on: 0,99. Off: 0,999 kept, shown with two decimals as 1,00.
    const Currency q = C("3"), p = C("0.333");
    EXPECT_EQ(FormatFloat("0.00", ItemTotal(q, p, true)), "0,99");
    EXPECT_EQ(FormatFloat("0.00", ItemTotal(q, p, false)), "1,00");
    // Dividing the truncated total by the quantity gives a unit price of 0.33, no longer the 0.333
    // that was entered.
    EXPECT_EQ(RoundHalfEven(ItemTotal(q, p, true) / q, 4), C("0.33"));
}

}
