// Access key and the checks of document codes.

#include "fiscal/services/ChaveAcesso.h"
#include "fiscal/document/NFeModelo.h"
#include "fiscal/services/NotasFiscaisComponente.h"
#include "fiscal/services/VUZoDFeConfiguracoes.h"
#include "fiscal/services/VUZoDFeException.h"

#include "tests/support/FusoDaMaquina.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTimeZone>
#include <QSet>

namespace {

// The key holds just the year and month of this date, so the day chosen by a test does not reach
// it: 15 March 2024 is written as 2403.
TDateTime Data(int y, int m, int d) { return ToTDateTime(QDate(y, m, d)); }

// Check digit computed straight from the weight text of the layout.
int DigitoPelaTabela(const QString &k43)
{
    // The weights run 2 to 9 from the rightmost digit and start again, so the leftmost of the 43
    // gets 4. Keeping them as a literal gives the tests a reference that does not call the
    // function under test.
    const QString pesos = QStringLiteral("4329876543298765432987654329876543298765432");
    int soma = 0;
    for (int i = 0; i < 43; ++i)
        soma += k43.at(i).digitValue() * pesos.at(i).digitValue();
    const int r = soma % 11;
    // Remainders 0 and 1 would give 11 and 10, which do not fit in one position, so both become 0.
    // For the first key below the sum is 636, 636 mod 11 is 9, and the digit is 11 - 9 = 2.
    return r <= 1 ? 0 : 11 - r;
}

} // namespace

TEST(ChaveAcesso, ExampleKeyHasEveryFieldInPlace)
{
    // The expected text splits as 52 (state), 2403 (year and month), 12345678000195 (CNPJ), 65
    // (model), 001 (series), 000000123 (number), 1 (tpEmis), 12345678 (cNF) and 2 (check digit).
    // The CNPJ goes in with its punctuation and comes out without it.
    const QString k = GerarChaveAcesso(52, Data(2024, 3, 15), QStringLiteral("12.345.678/0001-95"), 1, 123, 1,
                                       12345678, 65);
    EXPECT_EQ(k, QStringLiteral("52240312345678000195650010000001231123456782"));
    EXPECT_EQ(ExtrairDigitoChave(k), DigitoPelaTabela(k.left(43)));
    EXPECT_TRUE(ValidarChave(k));
    EXPECT_TRUE(ValidarChave(QStringLiteral("NFe") + k));           // the Id form
    EXPECT_TRUE(ValidarChave(FormatarChaveAcesso(k)));              // blanks
    EXPECT_EQ(FormatarChaveAcesso(k), QStringLiteral("5224 0312 3456 7800 0195 6500 1000 0001 2311 2345 6782"));
}

// Each combination is built into a key and every field is read back, so a builder and an extractor
// that disagree about a position show up here. The limits matter most: series 0 and 999, number
// 999999999, and both ends of the CPF series range.
TEST(ChaveAcesso, GridOfIssuersModelsSeriesAndNumbersRoundTrips)
{
    struct Emitente { QString doc; bool cpf; };
    const QList<Emitente> emitentes = {{QStringLiteral("12345678000195"), false},
                                       {QStringLiteral("11222333000181"), false},
                                       {QStringLiteral("123.456.789-09"), true}};
    int chaves = 0;
    for (const Emitente &e : emitentes) {
        for (int uf : {11, 35, 52, 53}) {
            for (int modelo : {55, 65}) {
                for (int serie : {0, 1, 99, 910, 969, 999}) {
                    // A CPF issuer is recognised only on series 910 to 969.
                    if (e.cpf != (serie >= 910 && serie <= 969))
                        continue;
                    for (int numero : {1, 123, 999999999}) {
                        for (int tpEmis : {1, 9}) {
                            // The code 87654321 must come back unchanged, while 0 asks the
                            // generator to draw one. The drawn value is not known beforehand, so
                            // that case is checked against the rule for permitted codes.
                            for (int cnf : {87654321, 0}) {
                                const QString k =
                                    GerarChaveAcesso(uf, Data(2025, 12, 1), e.doc, serie, numero, tpEmis, cnf, modelo);
                                SCOPED_TRACE(k.toStdString());
                                ASSERT_EQ(k.size(), 44);
                                EXPECT_TRUE(ValidarChave(k));
                                EXPECT_EQ(ExtrairUFChave(k), uf);
                                EXPECT_EQ(ExtrairModeloChave(k), QString::number(modelo));
                                EXPECT_EQ(ExtrairSerieChave(k), serie);
                                EXPECT_EQ(ExtrairNumeroChave(k), numero);
                                EXPECT_EQ(ExtrairTipoEmissaoChave(k), tpEmis);
                                EXPECT_EQ(ExtrairDataChave(k), QDate(2025, 12, 1));
                                // The extractor returns bare digits, so the punctuated CPF
                                // 123.456.789-09 has to be reduced to 12345678909 before
                                // comparing. On these series it comes back with 11 digits, without
                                // the zeros that fill the CNPJ field.
                                QString digits = e.doc;
                                digits.remove(QRegularExpression(QStringLiteral("\\D")));
                                EXPECT_EQ(ExtrairCNPJCPFChave(k), digits);
                                if (cnf != 0)
                                    EXPECT_EQ(ExtrairCodigoNumericoChave(k), cnf);
                                else
                                    EXPECT_TRUE(CodigoNumericoPermitido(ExtrairCodigoNumericoChave(k), numero, 8));
                                EXPECT_EQ(ExtrairDigitoChave(k), DigitoPelaTabela(k.left(43)));
                                ++chaves;
                            }
                        }
                    }
                }
            }
        }
    }
    // CNPJ issuers on four series, the CPF issuer on its two.
    EXPECT_EQ(chaves, 2 * 4 * 2 * 4 * 3 * 2 * 2 + 1 * 4 * 2 * 2 * 3 * 2 * 2);
}

TEST(ChaveAcesso, NumericCodeRules)
{
    // -5 is written as zeros; 0 and -1 draw a permitted code.
    const QString zeros = GerarChaveAcesso(35, Data(2024, 1, 2), QStringLiteral("12345678000195"), 1, 5, 1, -5, 65);
    // Index 35 with length 8 is the cNF field. The zeros written for -5 are a code that
    // CodigoNumericoPermitido refuses further down, so this value goes around the rule that drawn
    // codes obey.
    EXPECT_EQ(zeros.mid(35, 8), QStringLiteral("00000000"));
    for (int cnf : {0, -1}) {
        const QString k = GerarChaveAcesso(35, Data(2024, 1, 2), QStringLiteral("12345678000195"), 1, 5, 1, cnf, 65);
        EXPECT_TRUE(CodigoNumericoPermitido(ExtrairCodigoNumericoChave(k), 5, 8));
    }
    // The extra-digit variant: digit at 36, cNF in 7 digits.
    const QString extra = GerarChaveAcesso(35, Data(2024, 1, 2), QStringLiteral("12345678000195"), 1, 5, 1, 7654321, 55, 4);
    EXPECT_EQ(extra.mid(35, 8), QStringLiteral("47654321"));
    // The extra digit takes the first place of the cNF field instead of lengthening the key, so
    // the total stays at 44 characters and the ordinary validation still applies.
    EXPECT_TRUE(ValidarChave(extra));

    // Repeated digits and ascending runs are refused, including the run that wraps from 9 to 0.
    // The conversion to int drops leading zeros, so the width argument has to restore them:
    // 1234567 is judged as 01234567 at width 8 and as 1234567 at width 7.
    for (const char *p : {"00000000", "11111111", "12345678", "90123456", "01234567", "99999999"})
        EXPECT_FALSE(CodigoNumericoPermitido(QString::fromLatin1(p).toInt(), 1, 8)) << p;
    for (const char *p : {"0000000", "1234567", "0123456"})
        EXPECT_FALSE(CodigoNumericoPermitido(QString::fromLatin1(p).toInt(), 1, 7)) << p;
    // A code equal to the document's own number is refused even when its digits form no pattern.
    // The next check shows how narrow the run rule is: 12345679 differs from 12345678 in one digit
    // and passes.
    EXPECT_FALSE(CodigoNumericoPermitido(4711, 4711, 8));
    EXPECT_TRUE(CodigoNumericoPermitido(12345679, 1, 8));

    QSet<int> vistos;
    for (int i = 0; i < 3000; ++i) {
        // The document number passed here, 33333334, is itself a value the draw must avoid, as the
        // permitted check on the next line receives the same number.
        const int c = GerarCodigoNumerico(33333334, 8);
        ASSERT_TRUE(CodigoNumericoPermitido(c, 33333334, 8)) << c;
        ASSERT_GE(c, 0);
        ASSERT_LT(c, 99999999);
        vistos.insert(c);
    }
    // With 3000 draws among nearly a hundred million codes a repeat is rare, and the margin of ten
    // keeps a chance collision from failing the test while a generator with a short cycle still
    // would.
    EXPECT_GT(vistos.size(), 2990); // really random
}

TEST(ChaveAcesso, InvalidKeys)
{
    const QString k = QStringLiteral("52240312345678000195650010000001231123456782");
    // Recomputes the check digit after a field has been altered. Without it the keys with a bad
    // state, month or CNPJ would already fail on the digit, and the checks of those fields would
    // go untested.
    auto comDigito = [](QString k43) {
        int dv = 0;
        CalcularDigitoChave(k43, dv);
        return k43 + QString::number(dv);
    };
    const QList<QPair<QString, const char *>> casos = {
        {k.left(43), "43 dígitos"},
        {k + QStringLiteral("1"), "45 dígitos"},
        {k.left(43) + QStringLiteral("3"), "dígito errado"},
        {comDigito(QStringLiteral("00") + k.mid(2, 41)), "UF 00"},
        {comDigito(QStringLiteral("522413") + k.mid(6, 37)), "mês 13"},
        {comDigito(k.left(6) + QStringLiteral("12345678000196") + k.mid(20, 23)), "CNPJ inválido"},
        {QString(), "vazia"},
    };
    for (const auto &c : casos)
        EXPECT_FALSE(ValidarChave(c.first)) << c.second;
    // The variable starts at 7 so that the test can tell a written 0 from one left untouched: on
    // input of the wrong length the function returns false and also clears the output.
    int dv = 7;
    EXPECT_FALSE(CalcularDigitoChave(QStringLiteral("123"), dv));
    EXPECT_EQ(dv, 0);
}

TEST(ChaveAcesso, OtherModelsAndIssuerDocument)
{
    // Model 59: equipment serial 23-31, no tpEmis, cNF of 6 digits.
    const QString sat = QStringLiteral("3524011234567800019559900000123456789012345") + QStringLiteral("0");
    // The key reads 35, 2401, the CNPJ, 59, then 900000123 as equipment serial, 456789 as number
    // and 012345 as code. The final 0 is a filler and not a computed digit, so the extractors are
    // seen to work by position without validating the key.
    EXPECT_EQ(ExtrairSerieChave(sat), 900000123);
    EXPECT_EQ(ExtrairTipoEmissaoChave(sat), 0);
    EXPECT_EQ(ExtrairCodigoNumericoChave(sat), 12345);
    // Models 62, 66 and 99: cNF of 7 digits.
    const QString m66 = QStringLiteral("3524011234567800019566001000000123198765432") + QStringLiteral("0");
    // The eight characters before the last one are 98765432, and this model takes just the final
    // seven of them as the code, which leaves out the 9.
    EXPECT_EQ(ExtrairCodigoNumericoChave(m66), 8765432);
    // Contingency (tpEmis 3) with 2 at position 30: CPF.
    QString k = GerarChaveAcesso(35, Data(2024, 1, 1), QStringLiteral("00012345678909"), 1, 1, 3, 2, 55);
    // Index 29 is the 30th position, which in this layout falls inside the document number. The
    // check digit is not recomputed after the change, and extracting the issuer does not need it.
    k.replace(29, 1, QLatin1Char('2'));
    EXPECT_EQ(ExtrairCNPJCPFChave(k).size(), 11);
    // Model 57 with tpEmis 3: CPF; model 58 series 920: CPF; any other model: CNPJ.
    const QString cte = GerarChaveAcesso(35, Data(2024, 1, 1), QStringLiteral("12345678909"), 1, 1, 3, 5, 57);
    EXPECT_EQ(ExtrairCNPJCPFChave(cte), QStringLiteral("12345678909"));
    const QString mdfe = GerarChaveAcesso(35, Data(2024, 1, 1), QStringLiteral("12345678909"), 920, 1, 1, 5, 58);
    EXPECT_EQ(ExtrairCNPJCPFChave(mdfe), QStringLiteral("12345678909"));
    const QString cpfSerie1 = GerarChaveAcesso(35, Data(2024, 1, 1), QStringLiteral("12345678909"), 1, 1, 1, 5, 65);
    // Model 65 on series 1 gives no sign of a CPF, so the same document comes back as the whole
    // 14-character field, with its three leading zeros. Callers get 11 digits only when the model,
    // series or emission type marks a CPF.
    EXPECT_EQ(ExtrairCNPJCPFChave(cpfSerie1), QStringLiteral("00012345678909"));
    EXPECT_EQ(ExtrairUFChave(QStringLiteral("ab")), 0);
}

TEST(ChaveAcesso, StateMunicipalityAndCountryCodes)
{
    for (int uf : {11, 12, 35, 52, 53, 90, 91})
        EXPECT_TRUE(ValidarCodigoUF(uf)) << uf;
    for (int uf : {0, 10, 18, 54, 92, 2})
        EXPECT_FALSE(ValidarCodigoUF(uf)) << uf;
    EXPECT_TRUE(ValidarUF(QStringLiteral("GO")));
    EXPECT_TRUE(ValidarUF(QStringLiteral("EX")));
    EXPECT_FALSE(ValidarUF(QStringLiteral("XX")));
    // Two state codes joined by a dot are refused, so the text must be one whole code and not
    // merely a piece of some list of codes.
    EXPECT_FALSE(ValidarUF(QStringLiteral("GO.SP")));
    EXPECT_FALSE(ValidarUF(QString()));

    // For 355030 the weights 1 and 2 alternate and the digits of each product are added:
    // 3+1+5+0+3+0 = 12, so the digit is 8. The same sum for 430587 is 24, which asks for 6, yet
    // 4305871 is accepted: some listed codes do not follow the computed digit and must pass by the
    // list.
    for (int m : {9999999, 3550308, 5208707, 5300108, 1100015, 4305871, 2201919})
        EXPECT_TRUE(ValidarCodigoMunicipio(m)) << m;
    // Unlisted code sharing six digits with a listed one; wrong digit; 0000; bad UF; short.
    for (int m : {4305872, 3550309, 3500000, 1000005, 355030})
        EXPECT_FALSE(ValidarCodigoMunicipio(m)) << m;

    // The result has three values: 1 for a listed country, 0 for an unlisted code whose check
    // digit is right, and -1 for a wrong digit. A caller that treats it as a boolean would take -1
    // for success.
    EXPECT_EQ(ValidarCodigoPais(1058), 1);
    EXPECT_EQ(ValidarCodigoPais(132), 1); // "0132"
    // Unlisted with the right digit: 1,2,3 -> s = 4+6+6 = 16, r = 5, digit 6.
    EXPECT_EQ(ValidarCodigoPais(1236), 0);
    EXPECT_EQ(ValidarCodigoPais(1237), -1);
    // r = 0 with digit 0 gives 0; r = 0 with another digit -1.
    EXPECT_EQ(ValidarCodigoPais(0), 0);
    EXPECT_EQ(ValidarCodigoPais(1), -1);
}

TEST(ChaveAcesso, OtherDocumentCodes)
{
    // The reference date is passed in, so the checks that depend on the year give the same answer
    // whenever the test runs.
    const QDate hoje(2024, 5, 1);
    EXPECT_TRUE(ValidarAAMM(QStringLiteral("2412")));
    EXPECT_FALSE(ValidarAAMM(QStringLiteral("2413")));
    EXPECT_FALSE(ValidarAAMM(QStringLiteral("2400")));
    EXPECT_FALSE(ValidarAAMM(QStringLiteral("24a1")));

    EXPECT_TRUE(ValidarNRE(QString(), hoje));
    EXPECT_TRUE(ValidarNRE(QStringLiteral("000000000000"), hoje));
    // The first two digits are the year. With a reference date in 2024, year 25 is still accepted
    // and 26 is not. Empty text and twelve zeros pass as well, but a real year followed by a zero
    // sequence does not.
    EXPECT_TRUE(ValidarNRE(QStringLiteral("250000000001"), hoje));
    EXPECT_FALSE(ValidarNRE(QStringLiteral("260000000001"), hoje)); // two years ahead
    EXPECT_FALSE(ValidarNRE(QStringLiteral("240000000000"), hoje)); // sequence 0
    EXPECT_FALSE(ValidarNRE(QStringLiteral("24000000001"), hoje));

    EXPECT_TRUE(ValidarNDraw(QStringLiteral("240000129"), hoje));
    EXPECT_TRUE(ValidarNDraw(QStringLiteral("20240000129"), hoje)); // 11 digits: the last nine
    EXPECT_FALSE(ValidarNDraw(QStringLiteral("240000128"), hoje));
    // The same number that passed with a 2024 date is refused in 2030, so its year is compared
    // with the reference date and not just checked for format.
    EXPECT_FALSE(ValidarNDraw(QStringLiteral("240000129"), QDate(2030, 1, 1)));

    EXPECT_TRUE(ValidarNRECOPI(QStringLiteral("20120412000000000179")));
    EXPECT_FALSE(ValidarNRECOPI(QStringLiteral("20120412000000000178")));
    EXPECT_TRUE(ValidarSUFRAMA(QStringLiteral("20.0000.160")));
    EXPECT_FALSE(ValidarSUFRAMA(QStringLiteral("200000161")));
    EXPECT_FALSE(ValidarSUFRAMA(QStringLiteral("2000")));

    EXPECT_TRUE(ValidarNVE(QStringLiteral("AB1234")));
    EXPECT_TRUE(ValidarNVE(QStringLiteral("zz0000")));
    EXPECT_FALSE(ValidarNVE(QStringLiteral("A12345")));
    EXPECT_FALSE(ValidarNVE(QStringLiteral("AB12345")));

    // The layout version decides here: model 2 may be referenced in version 4.0 but not in 3.10,
    // while model 1 is accepted in 3.10.
    EXPECT_TRUE(ValidarModeloNFRef(2, 4.0));
    EXPECT_FALSE(ValidarModeloNFRef(2, 3.10));
    EXPECT_TRUE(ValidarModeloNFRef(1, 3.10));

    // Codes are the item times 100 plus the subitem, so 716 stands for 7.16. The refused 714 and
    // 1707 lie between valid codes, which means the check needs a list and not a range for each
    // item.
    for (int c : {101, 108, 716, 1708, 4001})
        EXPECT_TRUE(ValidarCodigoListaServico(c)) << c;
    for (int c : {100, 109, 714, 1707, 4002, 0})
        EXPECT_FALSE(ValidarCodigoListaServico(c)) << c;

    EXPECT_TRUE(ValidarCNPJouCPF(QStringLiteral("12.345.678/0001-95")));
    EXPECT_TRUE(ValidarCNPJouCPF(QStringLiteral("123.456.789-09")));
    EXPECT_FALSE(ValidarCNPJouCPF(QStringLiteral("123.456.789-00")));
    EXPECT_TRUE(ValidarIE(QStringLiteral("ISENTO"), QStringLiteral("SP")));
    EXPECT_FALSE(ValidarIE(QStringLiteral("ABC"), QStringLiteral("SP")));
    // The hook answers with an empty string for a valid registration and with a message otherwise.
    // It compares with an uppercase SP, so the call below with a lowercase sp passes only because
    // ValidarIE normalises the state before calling it.
    DefinirValidadorIE([](const QString &ie, const QString &uf) {
        return ie == QLatin1String("110042490114") && uf == QLatin1String("SP") ? QString() : QStringLiteral("inválida");
    });
    EXPECT_TRUE(ValidarIE(QStringLiteral("110042490114"), QStringLiteral("sp")));
    EXPECT_FALSE(ValidarIE(QStringLiteral("110042490115"), QStringLiteral("SP")));
    // The hook is set outside the arguments of ValidarIE and so outlives the call. Clearing it
    // keeps this fake rule, which knows a single registration, from deciding later checks in the
    // same process.
    DefinirValidadorIE(nullptr);

    EXPECT_TRUE(EhNumerico(QStringLiteral("0123")));
    EXPECT_FALSE(EhNumerico(QString()));
    EXPECT_FALSE(EhNumerico(QStringLiteral("-1")));
}

TEST(ChaveAcesso, FormattersAndHash)
{
    // With the flag on, a numeric value is trimmed and filled with zeros to three digits, and text
    // such as S/N is left alone. With the flag off, just the trimming remains.
    EXPECT_EQ(AjustarNumeroLogradouro(true, QStringLiteral(" 7")), QStringLiteral("007"));
    EXPECT_EQ(AjustarNumeroLogradouro(true, QStringLiteral("12")), QStringLiteral("012"));
    EXPECT_EQ(AjustarNumeroLogradouro(true, QStringLiteral("123")), QStringLiteral("123"));
    EXPECT_EQ(AjustarNumeroLogradouro(true, QStringLiteral("S/N")), QStringLiteral("S/N"));
    EXPECT_EQ(AjustarNumeroLogradouro(false, QStringLiteral(" 7 ")), QStringLiteral("7"));
    EXPECT_EQ(FormatarNumeroDocumento(QStringLiteral("123")), QStringLiteral("000.000.123"));
    // The format has room for nine digits, so a ten-digit input keeps its first nine and loses the
    // last.
    EXPECT_EQ(FormatarNumeroDocumento(QStringLiteral("1234567890")), QStringLiteral("123.456.789"));

    // The published example of the technical note.
    const QString h = CalcularHashCSRT(QStringLiteral("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO"),
                                       QStringLiteral("41180678393592000146558900000006041028190697"));
    EXPECT_EQ(h, QStringLiteral("aWv6LeEM4X6u4+qBI2OYZ8grigw="));
    // A SHA-1 digest has 20 bytes whatever the length of the input, and Base64 writes 20 bytes as
    // 28 characters.
    EXPECT_EQ(CalcularHashCSRT(QString(), QString()).size(), 28);
}

TEST(ChaveAcesso, XmlHelpers)
{
    const QString nfe = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"4.00\">"
                                       "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" Id=\"NFe123\">"
                                       "<ide/></infNFe></NFe></nfeProc>");
    EXPECT_EQ(ExtrairURI(nfe, QStringLiteral("infNFe")), QStringLiteral("NFe123"));
    EXPECT_EQ(ExtrairURI(nfe), QStringLiteral("NFe123"));
    // A missing element gives an empty result, but an Id attribute without quotes or without its
    // closing quote raises an exception. Callers have to handle both outcomes.
    EXPECT_EQ(ExtrairURI(nfe, QStringLiteral("infEvento")), QString());
    EXPECT_THROW(ExtrairURI(QStringLiteral("<infNFe Id=NFe1>"), QStringLiteral("infNFe")), EVUZoDFeException);
    EXPECT_THROW(ExtrairURI(QStringLiteral("<infNFe Id=\"NFe1>"), QStringLiteral("infNFe")), EVUZoDFeException);

    EXPECT_FALSE(XmlEstaAssinado(nfe));
    EXPECT_TRUE(XmlEstaAssinado(QStringLiteral("<a><SIGNATURE/></a>")));

    const QString sig = MontarElementoSignature(QStringLiteral("NFe123"));
    EXPECT_TRUE(sig.startsWith(QLatin1String("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>")));
    EXPECT_TRUE(sig.contains(QLatin1String("<Reference URI=\"#NFe123\">")));
    EXPECT_TRUE(sig.contains(QLatin1String("xmldsig#rsa-sha1")));
    EXPECT_TRUE(sig.contains(QLatin1String("<X509Data><X509Certificate></X509Certificate></X509Data>")));
    // The template must have no blank before a tag: white space inside SignedInfo survives
    // canonicalization and would become part of the signed bytes.
    EXPECT_FALSE(sig.contains(QLatin1String(" <")));
    // An empty URI makes the reference point to the whole document, the false flag leaves KeyInfo
    // without its X509Data, and the attribute text is inserted as given, which is why it brings
    // its own leading blank.
    const QString sig256 = MontarElementoSignature(QString(), false, QStringLiteral(" Id=\"S1\""), QString(), TDFeDigest::dgstSHA256);
    EXPECT_TRUE(sig256.contains(QLatin1String("<Reference URI=\"\">")));
    EXPECT_TRUE(sig256.contains(QLatin1String("xmlenc#sha256")));
    EXPECT_TRUE(sig256.contains(QLatin1String("<KeyInfo></KeyInfo>")));
    EXPECT_TRUE(sig256.startsWith(QLatin1String("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"S1\">")));

    const QString ns = QStringLiteral("http://www.portalfiscal.inf.br/nfe");
    // The element is taken out of the nfeProc wrapper while the XML declaration of the source
    // stays in front of it.
    EXPECT_EQ(ExtrairElementoComNamespace(nfe, QStringLiteral("NFe"), ns),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
                             "<infNFe versao=\"4.00\" Id=\"NFe123\"><ide/></infNFe></NFe>"));
    // The search ignores the prefix and the letter case, and the result is written with the
    // requested name and namespace and no prefix. When the element is missing the answer is empty,
    // even if the source had a declaration.
    EXPECT_EQ(ExtrairElementoComNamespace(QStringLiteral("<x><p:nfe><a>1</a></p:NFe></x>"), QStringLiteral("NFe"), ns),
              QStringLiteral("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><a>1</a></NFe>"));
    EXPECT_EQ(ExtrairElementoComNamespace(QStringLiteral("<?xml version=\"1.0\"?><outro/>"), QStringLiteral("NFe"), ns),
              QString());
}

TEST(ChaveAcesso, TimeZonesOfStates)
{
    EXPECT_EQ(TimeZoneDaUF(QStringLiteral("AC")), QStringLiteral("-05:00"));
    for (const char *uf : {"AM", "RO", "RR", "MT", "MS"})
        EXPECT_EQ(TimeZoneDaUF(QString::fromLatin1(uf)), QStringLiteral("-04:00")) << uf;
    for (const char *uf : {"SP", "GO", "DF", "RS", "ba"})
        EXPECT_EQ(TimeZoneDaUF(QString::fromLatin1(uf)), QStringLiteral("-03:00")) << uf;
    EXPECT_EQ(TimeZoneDaUF(QStringLiteral("XX")), QString());
    // The bias is the number of minutes to add to local time to reach UTC, so its sign is the
    // reverse of the offset: -03:00 gives 180 and +01:30 gives -90.
    EXPECT_EQ(BiasDoFuso(QStringLiteral("-03:00")), 180);
    EXPECT_EQ(BiasDoFuso(QStringLiteral("+01:30")), -90);
    EXPECT_EQ(BiasDoFuso(QStringLiteral("Z")), 0);

    const QDateTime agora(QDate(2024, 6, 1), QTime(15, 0), Qt::UTC);
    // At 15:00 UTC the manual offset of -04:00 gives 11:00 although the state is SP. In the next
    // mode the offset comes from the state, which gives 12:00 for SP and 10:00 for AC.
    EXPECT_EQ(DataHoraNoFuso(TTimeZoneModoDeteccao::tzManual, QStringLiteral("-04:00"), QStringLiteral("SP"), agora),
              QDateTime(QDate(2024, 6, 1), QTime(11, 0)));
    EXPECT_EQ(DataHoraNoFuso(TTimeZoneModoDeteccao::tzPCN, QString(), QStringLiteral("SP"), agora),
              QDateTime(QDate(2024, 6, 1), QTime(12, 0)));
    EXPECT_EQ(DataHoraNoFuso(TTimeZoneModoDeteccao::tzPCN, QString(), QStringLiteral("AC"), agora),
              QDateTime(QDate(2024, 6, 1), QTime(10, 0)));
    // A state four hours behind is one hour behind a state three hours behind.
    EXPECT_EQ(DataHoraNoFuso(TTimeZoneModoDeteccao::tzPCN, QString(), QStringLiteral("SP"), agora)
                  .secsTo(DataHoraNoFuso(TTimeZoneModoDeteccao::tzPCN, QString(), QStringLiteral("MT"), agora)),
              -3600);
    EXPECT_EQ(DataHoraNoFuso(TTimeZoneModoDeteccao::tzSistema, QString(), QString(), agora), agora.toLocalTime());
}

// The offset of a fiscal instant comes from the configuration and the
// document's state, never from the machine's clock zone (except where the
// configuration itself asks for the machine's zone).
TEST(ChaveAcesso, ConfiguredOffsetAndTheFieldSetWithIt)
{
    using M = TTimeZoneModoDeteccao;
    const QDateTime instante(QDate(2026, 3, 10), QTime(14, 21, 14), Qt::UTC);
    const struct {
        M modo;
        const char *manual;
        const char *uf;
        const char *fuso;
    } casos[] = {
        {M::tzManual, "-03:00", "SP", "-03:00"}, {M::tzManual, "-04:00", "SP", "-04:00"},
        {M::tzManual, "-0300", "AC", "-03:00"},  {M::tzManual, " -5:00 ", "SP", "-05:00"},
        {M::tzManual, "", "MT", "-04:00"},       {M::tzManual, "America/Sao_Paulo", "AC", "-05:00"},
        {M::tzPCN, "-01:00", "GO", "-03:00"},    {M::tzPCN, "", "AM", "-04:00"},
        {M::tzPCN, "", "XX", "-03:00"},          {M::tzPCN, "", "", "-03:00"},
        // Only whole hours from -11:00 to +12:00; anything else is the state's.
        {M::tzManual, "+12:00", "SP", "+12:00"}, {M::tzManual, "-11:00", "SP", "-11:00"},
        {M::tzManual, "+00:00", "SP", "+00:00"}, {M::tzManual, "+25:00", "AC", "-05:00"},
        {M::tzManual, "-12:00", "SP", "-03:00"}, {M::tzManual, "+13:00", "SP", "-03:00"},
        {M::tzManual, "-03:30", "MT", "-04:00"}, {M::tzManual, "+05:45", "SP", "-03:00"},
        {M::tzManual, "-03:60", "SP", "-03:00"}, {M::tzManual, "-003:00", "SP", "-03:00"},
    };
    // The table shows the fallback order. A manual text is trimmed and normalised, so " -5:00 "
    // becomes -05:00; one that cannot be used gives way to the state's offset; and an unknown or
    // empty state ends at -03:00. In tzPCN mode the manual text is ignored even when it is well
    // formed.
    for (const auto &c : casos)
        EXPECT_EQ(FusoConfigurado(c.modo, QLatin1String(c.manual), QLatin1String(c.uf), instante), QLatin1String(c.fuso))
            << c.manual << " " << c.uf;
    // UTC and Tokyo are far from the expected -03:00, so an offset taken from the machine's clock
    // would fail under them. São Paulo alone would hide such a mistake, because its zone gives the
    // same answer.
    for (const char *tz : {"UTC", "Asia/Tokyo", "America/Sao_Paulo"}) {
        FusoDaMaquina maquina(tz);
        EXPECT_EQ(FusoConfigurado(M::tzPCN, QString(), QStringLiteral("SP"), instante), QStringLiteral("-03:00")) << tz;
        // The machine's own zone only when the configuration asks for it.
        EXPECT_EQ(FusoConfigurado(M::tzSistema, QString(), QStringLiteral("SP"), instante),
                  FormatarFuso(QTimeZone::systemTimeZone().offsetFromUtc(instante)))
            << tz;

        // A field set through the helper holds the state's clock and
        // carries the offset: the writer and the QR code write both.
        TNFe n;
        // State 51 is four hours behind UTC, so the instant 14:21:14 must be stored as 10:21:14
        // with -04:00 beside it. The local time and its offset have to be set together, since
        // neither identifies the instant alone.
        n.Ide.cUF = 51;
        TVUZoNFe nfe;
        nfe.Configuracoes().WebServices().TimeZoneConf().ModoDeteccao = M::tzPCN;
        DefinirAgoraFiscal(nfe, n.Ide.cUF, n.Ide.dEmi, n.Ide.FusodhEmi, instante);
        EXPECT_EQ(ToQDateTime(n.Ide.dEmi), QDateTime(QDate(2026, 3, 10), QTime(10, 21, 14))) << tz;
        EXPECT_EQ(n.Ide.FusodhEmi.Para(n.Ide.dEmi), QStringLiteral("-04:00")) << tz;
        DefinirAgoraFiscal(nfe, 0, n.Ide.dhCont, n.Ide.FusodhCont, instante.addMSecs(750));
        EXPECT_EQ(ToQDateTime(n.Ide.dhCont).time().msec(), 0) << tz; // whole seconds, as written
    }
}

TEST(ChaveAcesso, AlphanumericIssuerKeepsItsLettersAndTheirWeight)
{
    // Letters count as their code minus 48 in the check digit.
    const QString k = GerarChaveAcesso(35, Data(2026, 7, 1), QStringLiteral("12ABC34501DE35"), 1, 42, 1, 12345678, 65);
    ASSERT_EQ(k.size(), 44);
    EXPECT_EQ(k.mid(6, 14), QStringLiteral("12ABC34501DE35"));
    const QString k43 = k.left(43);
    const QString pesos = QStringLiteral("4329876543298765432987654329876543298765432");
    // The sum is written out here because digitValue, used by DigitoPelaTabela, returns -1 for a
    // letter. Subtracting the code of '0' gives 17 for A and leaves the digits unchanged.
    int soma = 0;
    for (int i = 0; i < 43; ++i)
        soma += (k43.at(i).unicode() - '0') * pesos.at(i).digitValue();
    const int r = soma % 11;
    EXPECT_EQ(k.right(1).toInt(), r <= 1 ? 0 : 11 - r);
    // The Id prefix is made of letters too, so with this kind of CNPJ it cannot be removed by
    // discarding everything that is not a digit.
    EXPECT_EQ(ExtrairCNPJCPFChave(QStringLiteral("NFe") + k), QStringLiteral("12ABC34501DE35"));
    EXPECT_EQ(ExtrairModeloChave(QStringLiteral("NFe") + k), QStringLiteral("65"));
    EXPECT_EQ(ExtrairNumeroChave(QStringLiteral("NFe") + k), 42);
    EXPECT_EQ(ExtrairCodigoNumericoChave(k), 12345678);
}

TEST(ChaveAcesso, NoEmissionDateWritesZerosNotDecember1899)
{
    // A TDateTime of 0 is 30 December 1899, which formatted as a normal date would put 9912 in the
    // key. Zeros make the missing date visible, and reading them back gives an invalid QDate.
    const QString k = GerarChaveAcesso(52, 0, QStringLiteral("12345678000195"), 1, 1, 1, 12345678, 65);
    EXPECT_EQ(k.mid(2, 4), QStringLiteral("0000"));
    EXPECT_FALSE(ExtrairDataChave(k).isValid());
}

// The alphanumeric CNPJ: its letters stay in the key, weigh their code
// minus 48 in the check digit, and are accepted only where the CNPJ sits.
TEST(ChaveAcesso, AlphanumericCnpjKeepsItsLetters)
{
    const QString k = GerarChaveAcesso(35, Data(2026, 7, 1), QStringLiteral("12.ABC.345/01DE-35"), 1, 9, 1, 12345678, 65);
    ASSERT_EQ(k.size(), 44);
    EXPECT_EQ(k.mid(6, 14), QStringLiteral("12ABC34501DE35"));
    int dv = -1;
    ASSERT_TRUE(CalcularDigitoChave(k.left(43), dv));
    EXPECT_EQ(dv, ExtrairDigitoChave(k));
    // This sum walks from the right, raising the weight from 2 to 9 and starting over, so it does
    // not rely on the weight text used by the other tests.
    int soma = 0, peso = 2;
    for (int i = 42; i >= 0; --i) {
        soma += (k.at(i).unicode() - u'0') * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    EXPECT_EQ(dv, soma % 11 < 2 ? 0 : 11 - soma % 11);
    EXPECT_TRUE(ValidarChave(k));
    EXPECT_TRUE(ValidarChave(QStringLiteral("NFe") + k));
    // Removing the prefix and the blanks of the printed form must give back the exact key, with
    // the letters of the CNPJ preserved.
    EXPECT_EQ(CaracteresChaveAcesso(QStringLiteral("NFe") + FormatarChaveAcesso(k)), k);
    EXPECT_EQ(ExtrairCNPJCPFChave(k), QStringLiteral("12ABC34501DE35"));

    QString letraForaDoCNPJ = k;
    // Index 30 lies in the document number, which spans indexes 25 to 33, where letters are not
    // allowed.
    letraForaDoCNPJ[30] = u'A';
    EXPECT_FALSE(ValidarChave(letraForaDoCNPJ));
    QString outroDigito = k;
    // Adding 1 modulo 10 always yields a single digit different from the right one; a 9 becomes 0.
    outroDigito[43] = QChar(u'0' + (dv + 1) % 10);
    EXPECT_FALSE(ValidarChave(outroDigito));
}
