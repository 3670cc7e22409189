// The bank rules without a database: bar code, digitable line, the banks'
// own numbers and check digits.
#include "apoio_bancos.h"

#include "cash_receivables/boletos/CodigoBarras.h"

#include <gtest/gtest.h>

using namespace boletos;
using namespace boletos_teste;

// The factor is the number of days since 7 October 1997, so 3 July 2000 gives 1000. It has four
// digits: 21 February 2025 gives 9999 and the next day goes back to 1000. From there 10 March 2026
// is 381 days on, hence 1381. A null date gives 0, while a date before the first factor of 1000
// throws ErroBoleto.
TEST(FatorVencimento, ContaDiasDesde1997ERecomecaEm1000)
{
    const struct {
        QDate data;
        int fator;
    } casos[] = {
        {QDate(2000, 7, 3), 1000},
        {QDate(2000, 7, 4), 1001},
        {QDate(2025, 2, 21), 9999},
        {QDate(2025, 2, 22), 1000}, // the factor starts again
        {QDate(2026, 3, 10), 1381},
        {QDate(), 0},
    };
    for (const auto &c : casos)
        EXPECT_EQ(FatorVencimento(c.data), c.fator) << c.data.toString(Qt::ISODate).toStdString();
    EXPECT_THROW(FatorVencimento(QDate(1999, 1, 1)), ErroBoleto);
}

TEST(CodigoBarras, CadaBancoMontaCodigoDe44DigitosComDigitoGeralELinhaQueConfere)
{
    // Every bank runs through the same checks, since only the 25-digit free field differs. The
    // other 19 digits are bank (3), currency 9, general check digit, due factor (4) and value in
    // cents (10).
    for (const CasoBanco &caso : CasosBancos()) {
        SCOPED_TRACE(caso.nome);
        auto banco = CriaBanco(caso.tipo);
        ASSERT_TRUE(banco);
        EXPECT_EQ(banco->Numero(), QString::fromLatin1(caso.numero));
        // The fallback passed here is Nenhum, for which CriaBanco gives null, so a name missing
        // from the table cannot pass by falling back to the expected type.
        EXPECT_EQ(TipoCobrancaDoNome(QString::fromLatin1(caso.nome), TipoCobranca::Nenhum), caso.tipo);
        // The numbers grow from one digit to five, so both zero padding and full widths are tried.
        // Five digits is the most the Sicred rules accept, so a longer number here would throw for
        // that bank.
        for (qint64 numero : {1LL, 123LL, 999LL, 1000LL, 54321LL}) {
            Titulo t = TituloBase(caso.carteira, numero);
            const QString livre = banco->CampoLivre(t, caso.cedente);
            ASSERT_EQ(livre.size(), 25);
            const QString codigo = banco->MontarCodigoBarras(t, caso.cedente);
            ASSERT_EQ(codigo.size(), 44) << codigo.toStdString();
            EXPECT_TRUE(CodigoBarrasValido(codigo));
            // Index 4 is the fifth digit of the code: mid() counts from 0, the layout from 1.
            EXPECT_EQ(codigo.mid(4, 1).toInt(), DigitoGeralTeste(codigo)) << codigo.toStdString();
            EXPECT_EQ(codigo.left(4), QString::fromLatin1(caso.numero) + QLatin1Char('9'));
            EXPECT_EQ(codigo.mid(5, 4), QStringLiteral("1412")); // 10/04/2026
            // 300,00 is written as 30000 cents, padded to ten digits.
            EXPECT_EQ(codigo.mid(9, 10), QStringLiteral("0000030000"));
            EXPECT_EQ(codigo.mid(19), livre);
            const QString linha = banco->MontarLinhaDigitavel(codigo);
            // The line has 47 digits, three dots and four spaces, which makes 54 characters.
            EXPECT_EQ(linha.size(), 54) << linha.toStdString();
            EXPECT_TRUE(LinhaValidaTeste(linha, codigo)) << linha.toStdString() << " / " << codigo.toStdString();
            EXPECT_TRUE(LinhaConfereComCodigo(linha, codigo));
            // The number on the slip ends with the bank's own check digit.
            const QString impresso = banco->NossoNumeroImpresso(t, caso.cedente);
            // The last five digits must appear unbroken on the slip, whatever prefix, separator or
            // check digit the bank puts around them.
            EXPECT_TRUE(impresso.contains(banco->NossoNumeroSemDigito(t, caso.cedente).right(5)))
                << impresso.toStdString();
        }
    }
}

// Starts from a pair that agrees and changes one digit at a time, so each refusal has a single
// cause.
TEST(CodigoBarras, LinhaComDigitoErradoOuCodigoTrocadoNaoConfere)
{
    auto banco = CriaBanco(TipoCobranca::Itau);
    Titulo t = TituloBase(QStringLiteral("109"));
    const QString codigo = banco->MontarCodigoBarras(t, CedenteBase());
    QString linha = banco->MontarLinhaDigitavel(codigo);
    ASSERT_TRUE(LinhaConfereComCodigo(linha, codigo));
    QString errada = linha;
    // The first field is nine digits plus its check digit with a dot after the fifth digit, which
    // puts the check digit at index 10. Swapping 0 and 1 guarantees that the digit really changes.
    errada[10] = errada[10] == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0'); // first field's digit
    EXPECT_FALSE(LinhaConfereComCodigo(errada, codigo));
    QString outroCodigo = codigo;
    // The last digit belongs to the free field, which ends in 000 for Itaú, so it becomes 1. The
    // line still carries the old free field, and the code's own general digit no longer fits.
    outroCodigo[43] = outroCodigo[43] == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
    EXPECT_FALSE(LinhaConfereComCodigo(linha, outroCodigo));
    EXPECT_FALSE(CodigoBarrasValido(outroCodigo));
}

// Check digits worked out by hand (and, where the bank publishes one, its
// own example).
TEST(NossoNumero, DigitosDosBancos)
{
    // Shared by all the blocks below and left unchanged: a block that needs another agreement or
    // beneficiary code edits its own copy, so the order of the blocks does not matter.
    Cedente c = CedenteBase();
    // Itaú's example: agency 0057, account 12345, carteira 110, 12345678.
    {
        auto itau = CriaBanco(TipoCobranca::Itau);
        Titulo t = TituloBase(QStringLiteral("110"), 12345678);
        // Modulo 10 over agency, account, carteira and number, with weights 2 and 1 from the right
        // and the digits of each product added up: the sum is 72, and 80 - 72 = 8. The same rule
        // over agency and account alone gives 23, hence the 7 in the free field below.
        EXPECT_EQ(itau->DigitoNossoNumero(t, c), QStringLiteral("8"));
        EXPECT_EQ(itau->NossoNumeroImpresso(t, c), QStringLiteral("110/12345678-8"));
        // carteira + number + DAC + agency + account + DAC of agency/account + 000
        EXPECT_EQ(itau->CampoLivre(t, c), QStringLiteral("1101234567880057123457000"));
    }
    // Bradesco's example: carteira 19, number 00000000002 gives 8; rest 1 is "P".
    {
        auto bradesco = CriaBanco(TipoCobranca::Bradesco);
        // Weights run from 2 to 7 from the right and start again, so the carteira's digits get 2
        // and 7: 2x2 + 9x7 + 1x2 = 69, rest 3, and 11 - 3 = 8.
        EXPECT_EQ(bradesco->DigitoNossoNumero(TituloBase(QStringLiteral("19"), 2), c), QStringLiteral("8"));
        // 09 + 00000000006: 6x2 + 9x7 = 75, rest 9 -> 2.
        EXPECT_EQ(bradesco->DigitoNossoNumero(TituloBase(QStringLiteral("09"), 6), c), QStringLiteral("2"));
        // 09 + 00000000010: 1x3 + 9x7 = 66, rest 0 -> 0.
        EXPECT_EQ(bradesco->DigitoNossoNumero(TituloBase(QStringLiteral("09"), 10), c), QStringLiteral("0"));
        // 09 + 00000000009: 9x2 + 9x7 = 81, rest 4 -> 7.
        EXPECT_EQ(bradesco->DigitoNossoNumero(TituloBase(QStringLiteral("09"), 9), c), QStringLiteral("7"));
        // 19 + 00000000001: 2 + 63 + 2 = 67, rest 1 -> P.
        EXPECT_EQ(bradesco->DigitoNossoNumero(TituloBase(QStringLiteral("19"), 1), c), QStringLiteral("P"));
        // Agency (4), carteira (2), number (11), account (7) and a closing zero fill the 25
        // positions; the number's check digit is not among them.
        EXPECT_EQ(bradesco->CampoLivre(TituloBase(QStringLiteral("09"), 123), c),
                  QStringLiteral("0057") + QStringLiteral("09") + QStringLiteral("00000000123") + QStringLiteral("0012345")
                      + QStringLiteral("0"));
    }
    // Banrisul's two digits of 00009194: 38 (the first is raised once).
    {
        auto banrisul = CriaBanco(TipoCobranca::Banrisul);
        Titulo t = TituloBase(QStringLiteral("1"), 9194);
        // Modulo 10 gives 2 first. With it appended, the modulo 11 sum is 111, rest 1, which has
        // no single digit. The first digit is therefore raised to 3, the sum becomes 113, rest 3,
        // and the second digit is 8.
        EXPECT_EQ(banrisul->DigitoNossoNumero(t, c), QStringLiteral("38"));
        EXPECT_EQ(banrisul->NossoNumeroImpresso(t, c), QStringLiteral("00009194.38"));
    }
    // Santander: 000000012345 -> 5x2 + 4x3 + 3x4 + 2x5 + 1x6 = 50, rest 6 -> 5.
    {
        Cedente s = c;
        s.CodigoCedente = QStringLiteral("1234567");
        auto santander = CriaBanco(TipoCobranca::Santander);
        Titulo t = TituloBase(QStringLiteral("101"), 12345);
        EXPECT_EQ(santander->DigitoNossoNumero(t, s), QStringLiteral("5"));
        EXPECT_EQ(santander->CampoLivre(t, s), QStringLiteral("9") + QStringLiteral("1234567")
                                                   + QStringLiteral("000000012345") + QStringLiteral("5")
                                                   + QStringLiteral("0") + QStringLiteral("101"));
    }
    // Caixa: beneficiary 123456 -> 77, rest 0 -> 11 -> 0; the number is
    // modality 1, issuer 4 and 15 digits spread over the free field.
    {
        Cedente cx = c;
        cx.CodigoCedente = QStringLiteral("123456");
        auto caixa = CriaBanco(TipoCobranca::CaixaEconomica);
        Titulo t = TituloBase(QStringLiteral("RG"), 987654321);
        EXPECT_EQ(caixa->NossoNumeroSemDigito(t, cx), QStringLiteral("14000000987654321"));
        // The 15 digits are cut in three: 000, 000 and 987654321, with the modality after the
        // first group and the issuer after the second. The checks below cover the first 24 of the
        // 25 positions.
        const QString livre = caixa->CampoLivre(t, cx);
        EXPECT_EQ(livre.left(7), QStringLiteral("1234560"));
        EXPECT_EQ(livre.mid(7, 3), QStringLiteral("000"));
        EXPECT_EQ(livre.mid(10, 1), QStringLiteral("1"));
        EXPECT_EQ(livre.mid(11, 3), QStringLiteral("000"));
        EXPECT_EQ(livre.mid(14, 1), QStringLiteral("4"));
        EXPECT_EQ(livre.mid(15, 9), QStringLiteral("987654321"));
        EXPECT_EQ(caixa->AgenciaCodigoCedente(cx), QStringLiteral("0057 / 123456-0"));
    }
    // Banco do Brasil, 7-digit agreement: 17-digit number, no check digit.
    {
        Cedente bb = c;
        bb.Convenio = QStringLiteral("1234567");
        auto banco = CriaBanco(TipoCobranca::BancoDoBrasil);
        Titulo t = TituloBase(QStringLiteral("17"), 1);
        // Six zeros, the 7-digit agreement with a 10-digit number, and the carteira make up the 25
        // positions.
        EXPECT_EQ(banco->CampoLivre(t, bb), QStringLiteral("000000") + QStringLiteral("12345670000000001") + QStringLiteral("17"));
        EXPECT_EQ(banco->NossoNumeroImpresso(t, bb), QStringLiteral("12345670000000001"));
        // A 6-digit agreement: 11 digits with modulo 11; 10 is written X.
        bb.Convenio = QStringLiteral("123456");
        EXPECT_EQ(banco->CampoLivre(t, bb).left(11), QStringLiteral("12345600001"));
        // A 6-digit agreement leaves five digits for the number, so 123456 is refused instead of
        // being cut.
        EXPECT_THROW(banco->CampoLivre(TituloBase(QStringLiteral("17"), 123456), bb), ErroBoleto);
        bb.Convenio = QStringLiteral("12345");
        // The title's number 1 fits, so the refusal comes from the 5-digit agreement alone.
        EXPECT_THROW(banco->CampoLivre(t, bb), ErroBoleto);
    }
}

// Each maximum is the largest number that fits the bank's field. One more must throw, because a
// cut number would identify another title.
TEST(NossoNumero, NumeroMaiorQueOBancoAceitaEInvalidoSaoRecusados)
{
    const struct {
        TipoCobranca tipo;
        qint64 maximo;
    } casos[] = {
        {TipoCobranca::Itau, 99999999},      {TipoCobranca::Bancoob, 9999999}, {TipoCobranca::Banrisul, 99999999},
        {TipoCobranca::Sicred, 99999},       {TipoCobranca::CaixaSicob, 999999999},
    };
    for (const CasoBanco &caso : CasosBancos()) {
        for (const auto &c : casos) {
            if (c.tipo != caso.tipo)
                continue;
            SCOPED_TRACE(caso.nome);
            auto banco = CriaBanco(caso.tipo);
            EXPECT_NO_THROW(banco->CampoLivre(TituloBase(caso.carteira, c.maximo), caso.cedente));
            EXPECT_THROW(banco->CampoLivre(TituloBase(caso.carteira, c.maximo + 1), caso.cedente), ErroBoleto);
        }
    }
    auto itau = CriaBanco(TipoCobranca::Itau);
    Titulo t = TituloBase(QStringLiteral("109"));
    // In order: empty, zero, a letter, a negative number, and eleven digits where Itaú takes
    // eight. The text is set straight on the title because TituloBase takes a number.
    for (const char *ruim : {"", "0", "12A", "-5", "12345678901"}) {
        t.NossoNumero = QString::fromLatin1(ruim);
        EXPECT_THROW(itau->CampoLivre(t, CedenteBase()), ErroBoleto) << ruim;
    }
}

TEST(TabelaBancos, NomeForaDaTabelaMantemOTipo)
{
    // The fallback is returned only for a name the table does not know. "Nenhum" is a known name
    // and so replaces the Itaú passed in.
    EXPECT_EQ(TipoCobrancaDoNome(QStringLiteral("Banco X"), TipoCobranca::Itau), TipoCobranca::Itau);
    EXPECT_EQ(TipoCobrancaDoNome(QStringLiteral("Nenhum"), TipoCobranca::Itau), TipoCobranca::Nenhum);
    EXPECT_EQ(CriaBanco(TipoCobranca::Nenhum), nullptr);
}
