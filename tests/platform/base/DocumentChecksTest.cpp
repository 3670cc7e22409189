/*
 * Runs the Brazilian document validators over tables of text and expected verdict, then checks the
 * e-mail list, state code and filter functions one call at a time. The validators take bare text;
 * the filters at the end strip a mask and yield the form that the CPF and CNPJ checks accept. A
 * mismatch prints the row's text and the loop goes on, so one bad row does not hide the next.
 */
#include "platform/base/DocumentChecks.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char *text;
    bool valid;
};

TEST(DocumentChecks, Cpf)
{
    // For 529982247 the weights 10 down to 2 give the sum 295; 295 mod 11 is 9, and 11 - 9 makes
    // the first check digit 2. Eleven zeros satisfy the sums as well, so they too depend on the
    // repeated-digit refusal.
    const Case cases[] = {
        {"52998224725", true},
        {"11144477735", true},
        {"52998224724", false},   // second check digit wrong
        {"52998224715", false},   // first check digit wrong
        {"11111111111", false},   // repeated digit checks but is refused
        {"00000000000", false},
        {"5299822472", false},    // 10 digits
        {"529982247250", false},  // 12 digits
        {"529.982.247-25", false}, // callers strip the mask first
        {"5299822472A", false},
        {"", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CpfValido(QString::fromLatin1(c.text)), c.valid) << c.text;
}

TEST(DocumentChecks, Cnpj)
{
    // A letter counts as its ASCII code minus 48, so A is 17 in the weighted sum. Fourteen zeros
    // satisfy the sums and need a refusal of their own; fourteen nines fail anyway, as their first
    // check digit would have to be 6.
    const Case cases[] = {
        {"11222333000181", true},
        {"11222333000182", false},
        {"11222333000171", false},
        {"12ABC34501DE35", true},   // alphanumeric form
        {"12ABC34501DE36", false},
        {"12abc34501DE35", false},  // letters are upper case only
        {"12ABC34501DEA5", false},  // check digits are digits
        {"00000000000000", false},
        {"99999999999999", false},
        {"1122233300018", false},
        {"", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CnpjValido(QString::fromLatin1(c.text)), c.valid) << c.text;

    EXPECT_TRUE(CnpjNumericoValido(QStringLiteral("11222333000181")));
    // CnpjValido accepts this same text, so the two functions are not interchangeable.
    EXPECT_FALSE(CnpjNumericoValido(QStringLiteral("12ABC34501DE35")));
}

TEST(DocumentChecks, Email)
{
    const Case cases[] = {
        {"loja@exemplo.com.br", true},
        {"a.b+c@x-y.io", true},
        {"semarroba.com", false},
        {"@exemplo.com", false},
        {"a@b", false},
        {"a@b.c", false},
        {"a@@b.com", false},
        {"a..b@x.com", false},
        {".a@x.com", false},
        {"a@-x.com", false},
        {"a b@x.com", false},
        {"a@x.com.", false},
        {"", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(EmailValido(QString::fromLatin1(c.text)), c.valid) << c.text;

    EXPECT_TRUE(EmailsValidos(QStringLiteral("a@x.com; b@y.com.br")));
    EXPECT_TRUE(EmailsValidos(QStringLiteral("a@x.com|b@y.com")));
    // A trailing separator leaves an empty last address, and that makes the whole list invalid.
    EXPECT_FALSE(EmailsValidos(QStringLiteral("a@x.com;")));
    EXPECT_FALSE(EmailsValidos(QStringLiteral("a@x.com;b@")));
}

TEST(DocumentChecks, UfAndDigits)
{
    EXPECT_TRUE(UFValida(QStringLiteral("SP")));
    EXPECT_TRUE(UFValida(QStringLiteral("DF")));
    EXPECT_FALSE(UFValida(QStringLiteral("sp")));
    EXPECT_FALSE(UFValida(QStringLiteral("XX")));
    EXPECT_FALSE(UFValida(QString()));
    EXPECT_EQ(SomenteDigitos(QStringLiteral("529.982.247-25")), QStringLiteral("52998224725"));
    EXPECT_EQ(SomenteDigitos(QStringLiteral("abc")), QString());
    // Letters come out in upper case because CnpjValido refuses lower case.
    EXPECT_EQ(DigitosELetras(QStringLiteral("12.abc.345/01De-35")), QStringLiteral("12ABC34501DE35"));
    EXPECT_EQ(DigitosELetras(QStringLiteral(" 529.982.247-25 ")), QStringLiteral("52998224725"));
    // Letters outside ASCII are dropped, not reduced to a plain c or a.
    EXPECT_EQ(DigitosELetras(QStringLiteral("çã-ª")), QString());
}

} // namespace
