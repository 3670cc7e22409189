/*
 * Pins down the text, number and date helpers the screens share, mostly through tables of input
 * and expected result. The expected strings are exact down to doubled blanks and odd spellings, so
 * they record present behaviour rather than ideal wording. Bad input is answered in different
 * ways, by a default, an empty string, an unchanged argument or an exception, and the tests fix
 * which helper does which. The last test only feeds awkward strings through many of the helpers to
 * see that they return.
 */
#include "core/routines/untFuncoes.h"
#include "platform/ui/PromptService.h"

#include <gtest/gtest.h>

#include <QDate>

namespace {
QString U(const char *s) { return QString::fromUtf8(s); }
} // namespace

TEST(TextoNumeros, StrParaInteiroFamily)
{
    // The three columns differ only for bad or negative text. Unreadable text gives 0, 0 and the
    // default 5, while "-7" is readable and gives -7, 0 and -7. Leading blanks are accepted but
    // trailing ones are not, "$" introduces hexadecimal ("$1F" is 16 + 15 = 31), and one step past
    // the 32-bit range counts as unreadable instead of wrapping round.
    struct Caso {
        const char *texto;
        int inteiro, positivo, padrao5;
    } casos[] = {
        {"", 0, 0, 5},       {"abc", 0, 0, 5},         {"12,5", 0, 0, 5},   {"-7", -7, 0, -7},
        {"  42", 42, 42, 42}, {"42 ", 0, 0, 5},        {"+3", 3, 3, 3},     {"$1F", 31, 31, 31},
        {"x", 0, 0, 5},      {"2147483647", 2147483647, 2147483647, 2147483647},
        {"2147483648", 0, 0, 5}, {"-2147483648", int(-2147483648LL), 0, int(-2147483648LL)},
        {"99999999999999999999999", 0, 0, 5}, {"-", 0, 0, 5}, {"١٢", 0, 0, 5},
    };
    for (const Caso &c : casos) {
        EXPECT_EQ(StrParaInteiro(U(c.texto)), c.inteiro) << c.texto;
        EXPECT_EQ(StrParaInteiroPositivo(U(c.texto)), c.positivo) << c.texto;
        EXPECT_EQ(StrParaInteiroPadrao(U(c.texto), 5), c.padrao5) << c.texto;
    }
    // The strict variant has no fallback value, so its callers must be ready for the exception.
    EXPECT_THROW(StrParaInteiroEstrito(QStringLiteral("1a")), ErroConversao);
}

TEST(TextoNumeros, FiltersAndChecks)
{
    EXPECT_TRUE(VerificaNumerico(QStringLiteral("0123")));
    EXPECT_FALSE(VerificaNumerico(QStringLiteral("12a")));
    // Empty text passes as numeric, so a caller that needs at least one digit has to test for that
    // itself.
    EXPECT_TRUE(VerificaNumerico(QString()));
    EXPECT_FALSE(VerificaNumerico(U("１２")));
    EXPECT_EQ(SomenteNumeros(QStringLiteral("12.345.678/0001-95")), QStringLiteral("12345678000195"));
    EXPECT_EQ(SomenteNumeros(QStringLiteral("    ")), QString());
    // Plus signs and commas survive here, unlike in SomenteNumeros, so a list of numbers stays
    // separable.
    EXPECT_EQ(SomenteNumerosTelefones(QStringLiteral("+55 (62) 9999-0000, +55 (11) 3333-4444")),
              QStringLiteral("+556299990000,+551133334444"));
    EXPECT_EQ(PontoParaVirgula(QStringLiteral("1.234.5")), QStringLiteral("1,234,5"));
    EXPECT_EQ(RemoveBrancos(QStringLiteral(" a b ")), QStringLiteral("ab"));
    EXPECT_EQ(RemoveEspacos(QStringLiteral(" a\tb ")), QStringLiteral("a\tb"));
    EXPECT_EQ(RepeteTexto(QStringLiteral("ab"), 3), QStringLiteral("ababab"));
    EXPECT_EQ(RepeteTexto(QStringLiteral("ab"), 0), QString());
    EXPECT_EQ(RepeteTexto(QStringLiteral("ab"), -2), QString());
    // Eight characters two billion times is 16 billion; the size is refused with an exception
    // rather than overflowing into a small one.
    EXPECT_THROW(RepeteTexto(QStringLiteral("abcdefgh"), 2000000000), std::length_error);
    // The search ignores case. An empty search text, below, must return the input unchanged, since
    // it would otherwise match everywhere.
    EXPECT_EQ(SubstituiTexto(QStringLiteral("Tubo TUBO tubo"), QStringLiteral("tubo"), QStringLiteral("x")),
              QStringLiteral("x x x"));
    EXPECT_EQ(SubstituiTexto(QStringLiteral("abc"), QString(), QStringLiteral("x")), QStringLiteral("abc"));
    EXPECT_EQ(IIf(true, 1, 2), 1);
    EXPECT_EQ(IIf(false, "S", "N"), QStringLiteral("N"));
    EXPECT_EQ(RetornaVersao(1), QStringLiteral("5273"));
    EXPECT_EQ(RetornaVersao(2, false), QStringLiteral("4795"));
    EXPECT_EQ(SomenteData(QDateTime(QDate(2026, 12, 10), QTime(17, 45))), QDateTime(QDate(2026, 12, 10), QTime(0, 0)));
}

TEST(TextoNumeros, AccentsAndSpecialCharacters)
{
    // Besides dropping accents this trims the ends and shrinks runs of blanks to one. The 'è' is
    // left as it is, so the result is not guaranteed to be plain ASCII.
    EXPECT_EQ(RemoveAcentos(U("  Ação   Çaí  ÜBER è ")), U("Acao Cai UBER è"));
    EXPECT_EQ(RemoveCaracteresEspeciais(U("Pão-de-Açúcar"), false), QStringLiteral("Pao de Acucar"));
    EXPECT_EQ(RemoveCaracteresEspeciais(U("Pão-de-Açúcar"), true), QStringLiteral("PaodeAcucar"));
    // Blanks inside the text become underscores, yet a hyphen becomes a blank, as in the first
    // case above. The two replacements must therefore not feed each other: a blank made from a
    // hyphen stays a blank.
    EXPECT_EQ(RemoveCaracteresEspeciais(U(" a b/c:d.e'f[g]h\\i "), false), QStringLiteral("a_b_c_d_e_f_g_h_i"));
    // Both hyphens shrink to one blank. The three underscores in a row are the blank, the 'Ÿ' and
    // the next blank.
    EXPECT_EQ(RemoveCaracteresEspeciais(U("x--y ¢ Ÿ ò"), false), U("x y_O___ò"));
    EXPECT_EQ(RemoveCaracteresEspeciais(QString(), true), QString());
}

TEST(TextoNumeros, SeparaTextoParsesLikeDelimitedText)
{
    // Outside quotes a blank separates items just as the delimiter does, and a doubled quote
    // inside quotes stands for one. A trailing comma adds an empty item, but empty or blank text
    // gives no items at all. An unclosed quote takes the rest of the text.
    struct Caso {
        const char *texto;
        QStringList itens;
    } casos[] = {
        {"a,b,c", {"a", "b", "c"}},
        {"a b,c", {"a", "b", "c"}},
        {"\"a b\",c", {"a b", "c"}},
        {"a,", {"a", ""}},
        {"a,,b", {"a", "", "b"}},
        {"", {}},
        {"  ", {}},
        {"\"x\"\"y\",z", {"x\"y", "z"}},
        {"\"sem fim", {"sem fim"}},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(SeparaTexto(QLatin1Char(','), QString::fromUtf8(c.texto)), c.itens) << c.texto;
    // Minimal inputs found by fuzzing: a NUL is consumed like any control
    // character (it used to add empty items until memory ran out).
    const QChar nul(u'\0');
    EXPECT_EQ(SeparaTexto(QLatin1Char(','), QString(nul)), QStringList());
    EXPECT_EQ(SeparaTexto(QLatin1Char(','), QStringLiteral("a") + nul + QStringLiteral("b")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(SeparaTexto(QLatin1Char(','), QStringLiteral("a") + nul + QStringLiteral(",b")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // Inside quotes the NUL is ordinary text and is kept. After the last comma it stands where
    // nothing follows, and no empty item is added, unlike for "a,".
    EXPECT_EQ(SeparaTexto(QLatin1Char(','), QStringLiteral("\"x") + nul + QStringLiteral("\",") + nul),
              (QStringList{QStringLiteral("x") + nul}));
    QStringList lista{QStringLiteral("velho")};
    // This overload replaces the contents of the list, so "velho" must be gone.
    SeparaTexto(QLatin1Char(';'), QStringLiteral("1;2"), lista);
    EXPECT_EQ(lista, (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
}

TEST(TextoNumeros, ValidaEmailAutomaton)
{
    // Empty text is valid, which leaves the check for a required address to the caller. Quotes in
    // the local part allow blanks and escaped quotes. The domain needs a dot, and its labels may
    // not begin with a digit or end with a hyphen; accented letters pass before the "@" but not
    // after it.
    struct Caso {
        const char *texto;
        bool valido;
    } casos[] = {
        {"", true},
        {"joao@loja.com.br", true},
        {"joao.silva@loja.com", true},
        {"\"joao silva\"@loja.com", true},
        {"\"a\\\"b\"@x.io", true},
        {"a@b-c.com", true},
        {"a@b--c.com", true},
        {"joao@loja", false},
        {"joao@1loja.com", false},
        {"joao.@loja.com", false},
        {".joao@loja.com", false},
        {"joao@loja.com.", false},
        {"joao@loja-.com", false},
        {"jo ao@loja.com", false},
        {"joão@loja.com", true},
        {"joao@lojá.com", false},
        {"@loja.com", false},
        {"joao", false},
        {"a@b.c", true},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(ValidaEmail(QString::fromUtf8(c.texto)), c.valido) << c.texto;
    EXPECT_FALSE(ValidaEmail(QStringLiteral("a@b.c") + QChar(0x4E2D)));
}

TEST(TextoUtilidades, ValorPorExtensoWordsAndBlanks)
{
    // The blanks are part of the contract. "de Real" appears for 50 cents alone but not for a
    // single cent, and "de Reais" follows only a round million or billion: 1500000 ends in "Mil
    // Reais". Exactly 100 is "Cem", 101 starts with "Cento e". Zero and negative amounts give
    // empty text.
    struct Caso {
        double valor;
        const char *texto;
    } casos[] = {
        {0, ""},
        {0.01, " Hum  Centavo "},
        {0.50, " Cinquenta  Centavos  de Real "},
        {1, " Hum  Real "},
        {1.01, " Hum  Real  e  Hum  Centavo "},
        {1.50, " Hum  Real  e  Cinquenta  Centavos "},
        {2.50, " Dois  Reais  e  Cinquenta  Centavos "},
        {3, " Treis  Reais "},
        {10, " Dez  Reais "},
        {11, " Onze  Reais "},
        {14, " Catorze  Reais "},
        {21, " Vinte e  Hum  Reais "},
        {100, " Cem  Reais "},
        {101, " Cento e  Hum  Reais "},
        {115, " Cento e  Quinze  Reais "},
        {1000, "hum Mil  Reais "},
        {1001, "hum Mil ,  Hum  Real "},
        {1000000, "hum Milhão  de Reais "},
        {1500000, "hum Milhão ,  Quinhentos  Mil  Reais "},
        {2000000000, " Dois  Bilhões  de Reais "},
        {-5, ""},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(ValorPorExtenso(c.valor), QString::fromUtf8(c.texto)) << c.valor;

    QString l1 = QStringLiteral("x"), l2 = QStringLiteral("y"), t;
    ValorPorExtenso(1234567.89, l1, l2, t);
    EXPECT_GT(t.size(), 50);
    // The long text is divided between words: the first line takes 49 characters up to the comma,
    // and the second starts with the blank that follows.
    EXPECT_EQ(l1, U("hum Milhão ,  Duzentos e  Trinta e  Quatro  Mil ,"));
    EXPECT_EQ(l2, U(" Quinhentos e  Sessenta e  Sete  Reais  e  Oitenta e  Nove  Centavos "));

    // The earlier call filled both lines, so they are set again to show that a negative amount
    // empties only the full text and leaves the two lines alone.
    l1 = QStringLiteral("x");
    l2 = QStringLiteral("y");
    ValorPorExtenso(-1234.5, l1, l2, t);
    EXPECT_EQ(t, QString());
    EXPECT_EQ(l1, QStringLiteral("x"));
    EXPECT_EQ(l2, QStringLiteral("y"));
    ValorPorExtenso(std::numeric_limits<double>::quiet_NaN(), l1, l2, t);
    EXPECT_EQ(t, QString());
    EXPECT_EQ(ValorPorExtenso(1e30), ValorPorExtenso(1e30)); // no crash on huge amounts
    // A group must be three digits long; shorter or non-numeric groups give empty text.
    EXPECT_EQ(CentenaPorExtenso(QStringLiteral("1")), QString());
    EXPECT_EQ(CentenaPorExtenso(QStringLiteral("a1b")), QString());
}

TEST(TextoUtilidades, DatesAndFills)
{
    EXPECT_EQ(DataSql(QDate(2024, 3, 5)), QStringLiteral("'2024-03-05'"));
    // 2000 is a leap year because 400 divides it, 1900 is not because only 100 does. A month
    // outside 1 to 12 has 0 days.
    struct {
        int ano, mes, dias;
    } meses[] = {{2000, 2, 29}, {2024, 2, 29}, {1900, 2, 28}, {2023, 2, 28}, {2023, 12, 31}, {2023, 4, 30}, {2023, 13, 0}, {2023, 0, 0}};
    for (const auto &m : meses)
        EXPECT_EQ(DiasNoMes(m.ano, m.mes), m.dias) << m.ano << "/" << m.mes;
    EXPECT_EQ(DiaDaSemana(true, QDate(2026, 12, 13)), QStringLiteral("Domingo"));
    // Days are numbered from Sunday as 01, so Tuesday is 03. QDate itself counts from Monday as 1,
    // so its number cannot be used directly.
    EXPECT_EQ(DiaDaSemana(false, QDate(2026, 12, 13)), QStringLiteral("01"));
    EXPECT_EQ(DiaDaSemana(true, QDate(2026, 12, 12)), U("Sábado"));
    EXPECT_EQ(DiaDaSemana(false, QDate(2026, 12, 15)), QStringLiteral("03"));
    EXPECT_EQ(DiaDaSemana(true, QDate()), QString());

    EXPECT_EQ(PreencheEsquerda(QStringLiteral("123"), QStringLiteral("5"), QStringLiteral("0")), QStringLiteral("00123"));
    EXPECT_EQ(PreencheEsquerda(QStringLiteral("123456"), QStringLiteral("5"), QStringLiteral("0")), QStringLiteral("123456"));
    // The fill is repeated once per missing character, 4 - 2 = 2 times, so a fill of two
    // characters overshoots the width and gives six.
    EXPECT_EQ(PreencheDireita(QStringLiteral("ab"), QStringLiteral("4"), QStringLiteral("xy")), QStringLiteral("abxyxy"));
    EXPECT_THROW(PreencheEsquerda(QStringLiteral("1"), QStringLiteral("x"), QStringLiteral("0")), ErroConversao);
    EXPECT_THROW(PreencheDireita(QStringLiteral("1"), QStringLiteral("2000000000"), QStringLiteral("0123456789")),
                 std::length_error);

    EXPECT_EQ(RetiraSeparadores(QStringLiteral("12.345.678/0001-95")), QStringLiteral("12345678000195"));
    EXPECT_EQ(RetiraSeparadores(QStringLiteral("1..2 3:4,5")), QStringLiteral("12 345"));
    // Colon and blanks stay here, whereas RetiraSeparadores above drops the colon.
    EXPECT_EQ(RetiraMascara(QStringLiteral("(62) 3333-4444: a,b")), QStringLiteral("62 33334444: ab"));
    // The arguments are the character sought, its replacement and then the text. An empty
    // replacement deletes the character.
    EXPECT_EQ(SubstituiCaractere(QStringLiteral("a"), QStringLiteral("xy"), QStringLiteral("banana")), QStringLiteral("bxynxynxy"));
    EXPECT_EQ(SubstituiCaractere(QStringLiteral("a"), QString(), QStringLiteral("banana")), QStringLiteral("bnn"));
    EXPECT_EQ(SubstituiCaractere(QString(), QStringLiteral("z"), QStringLiteral("banana")), QStringLiteral("banana"));
}

TEST(TextoUtilidades, CodificaDecodificaRoundTrip)
{
    const QString texto = U("Razão Social: ZÉ & Cia. 123 ~{}");
    const QString codigo = CodificaTexto(texto);
    // 'É' is not in the table and is dropped.
    EXPECT_EQ(codigo.size(), (texto.size() - 1) * 4);
    EXPECT_EQ(DecodificaTexto(codigo), U("Razão Social: Z & Cia. 123 ~{}"));
    // An incomplete group at the end is ignored, and a group that matches nothing, as below,
    // decodes to nothing.
    EXPECT_EQ(DecodificaTexto(codigo + QStringLiteral("zz")), DecodificaTexto(codigo));
    EXPECT_EQ(DecodificaTexto(QStringLiteral("????")), QString());
    EXPECT_EQ(CodificaTexto(QString()), QString());
}

TEST(TextoUtilidades, ColocaAspasWarnsAboutQuotes)
{
    ScriptedPromptService prompt;
    EXPECT_EQ(ColocaAspas(QStringLiteral("TUBO 1/2\"")), QStringLiteral("'TUBO 1/2pol '"));
    ASSERT_EQ(prompt.registros().size(), 1);
    EXPECT_EQ(prompt.registros()[0].texto, QStringLiteral("Erro de Descricao: TUBO 1/2\""));
    EXPECT_EQ(ColocaAspas(QStringLiteral("D'Avila \"x\"")), QStringLiteral("'D'Avila pol xpol '"));
    // One warning is given per double quote, not per call: 1 from before plus 2 here makes 3.
    EXPECT_EQ(prompt.registros().size(), 3);
    EXPECT_EQ(ColocaAspas(QStringLiteral("simples")), QStringLiteral("'simples'"));
    EXPECT_EQ(prompt.registros().size(), 3);
}

// Screens pass whatever the user typed: no routine may crash or hang on it.
TEST(TextoUtilidades, AnyInputIsSafe)
{
    // Some inputs contain double quotes, for which ColocaAspas raises warnings; the scripted
    // service takes them.
    ScriptedPromptService prompt;
    const QString entradas[] = {
        QString(),
        QStringLiteral(" "),
        QString(100000, QLatin1Char('9')),
        QString(50000, QLatin1Char(' ')) + QStringLiteral("x"),
        QString::fromUtf8("😀çã\u0000\u00A0\u200B\"'"),
        QString(QChar(0xD800)),
        QStringLiteral("\"\"\"\",,,,\t\r\n"),
    };
    // Results are ignored on purpose: an exception, a crash or an endless loop is what would fail
    // here.
    for (const QString &e : entradas) {
        StrParaInteiro(e);
        StrParaInteiroPadrao(e, 1);
        RemoveAcentos(e);
        RemoveCaracteresEspeciais(e, true);
        SomenteNumeros(e);
        SomenteNumerosTelefones(e);
        SeparaTexto(QLatin1Char(','), e);
        ValidaEmail(e);
        RetiraMascara(e);
        RetiraSeparadores(e);
        DecodificaTexto(CodificaTexto(e));
        ValidaCPF(e);
        ValidaCNPJ(e);
        FormataCPF(e);
        FormataCNPJ(e);
        ColocaAspas(e);
        // Search, replacement and text are the same string, so a loop that searched its own output
        // again would not end.
        SubstituiTexto(e, e, e);
        EXPECT_NO_THROW(PreencheEsquerda(e, QStringLiteral("20"), e));
    }
}
