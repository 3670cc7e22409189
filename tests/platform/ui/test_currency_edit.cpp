// The money edit: what a cashier types and what the edit reads from it.
#include "platform/ui/CurrencyEdit.h"

#include <gtest/gtest.h>

#include <QTest>

namespace {

TEST(CurrencyEdit, ReadsWhatTheCashierTypes)
{
    // `centavos` holds the expected amount in hundredths, so 15050 is 150,50; `nullopt` means the
    // text must be refused, which differs from 0.
    struct Caso {
        const char *texto;
        std::optional<int64_t> centavos;
    };
    // A lone dot is read by the digits after it: "1.500" gives 150000 (thousands), "150.5" gives
    // 15050 (decimals). Empty text counts as zero.
    const Caso casos[] = {
        {"", 0},           {"150", 15000},        {"150,5", 15050},     {"1.500,00", 150000}, {"150.5", 15050},
        {"150.50", 15050}, {"1.500", 150000},     {"-0,01", -1},        {" 12,34 ", 1234},    {"abc", std::nullopt},
        {"1,2,3", std::nullopt},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.texto);
        const auto v = pdv::ui::CurrencyEdit::parse(QString::fromLatin1(c.texto));
        // Ends the test on a mismatch, so `*c.centavos` below is read only when both sides hold a
        // value.
        ASSERT_EQ(v.has_value(), c.centavos.has_value());
        if (v)
            EXPECT_EQ(*v, Currency::fromScaled(*c.centavos, 2));
    }
}

TEST(CurrencyEdit, TypedDigitsAndTheKeypadDecimalKey)
{
    pdv::ui::CurrencyEdit e;
    EXPECT_EQ(e.text(), "0,00");
    // Without this the typed digits would meet the initial "0,00".
    e.clear();
    QTest::keyClicks(&e, QStringLiteral("1234"));
    // The keypad's dot must enter a comma.
    QTest::keyClick(&e, Qt::Key_Period, Qt::KeypadModifier);
    QTest::keyClicks(&e, QStringLiteral("5"));
    EXPECT_EQ(e.text(), "1234,5");
    EXPECT_EQ(e.value(), Currency::fromScaled(12345, 1));
    // Letters never get in.
    QTest::keyClicks(&e, QStringLiteral("x"));
    EXPECT_EQ(e.text(), "1234,5");
    e.setValue(Currency::fromScaled(123456, 2));
    EXPECT_EQ(e.text(), "1.234,56");
    e.setAllowNegative(false);
    e.clear();
    // The minus is dropped but the digit after it still gets in.
    QTest::keyClicks(&e, QStringLiteral("-7"));
    EXPECT_EQ(e.text(), "7");
}

} // namespace
