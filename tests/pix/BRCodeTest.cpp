/*
 * Checks how PIX payment codes are written and read, for the static kind built from a key and the
 * dynamic kind built from a URL. Most of the checks fill an object through its setters, take the
 * text from AsString, and look at its fields, lengths and closing CRC. The round-trip tests then
 * feed that text to a fresh object through setAsString and expect the same text back. Refused
 * input is compared by exception message, and several tests repeat a refusal with IgnoreErrors on
 * to show which limits it does not lift. Sample codes are also appended to a shared text file in
 * the test output folder.
 */
#include "pix/VUZoPIXBRCode.h"
#include "pix/VUZoPIXException.h"
#include "pix/VUZoPIXUtil.h"
#include "tests/pix/TestOutput.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTextStream>

namespace {

// At 36 characters, this key accounts for the "0136" in the expected static code and for the 36 in
// the template sum of the last test.
const QString kChave = QStringLiteral("123e4567-e12b-12d1-a456-426655440000");
// 32 characters without punctuation: inside the dynamic minimum of 26, but too long for the 25
// that a static code accepts.
const QString kTxIdDinamico = QStringLiteral("7978c0c97ea847e78e8849634473c1f1");

// Every generated code, one per line, for reading with a phone or a
// decoder. Each test runs in a process of its own: appending keeps the codes
// of all of them.
void guardar(const QString &code)
{
    QFile file(PixTestOutputDir() + QStringLiteral("/brcodes.txt"));
    // ASSERT needs a function returning void, and a failure here leaves only this helper: the
    // calling test is marked as failed but carries on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
    file.write(code.toLatin1() + '\n');
}

// Walks the TLV text and returns the ids in order, checking every length.
QList<int> idsDe(const QString &code)
{
    // An element is a two-digit id, a two-digit length and the value. "5802BR" gives id 58 and
    // length 2, so the next element starts 6 characters on. Templates such as 26 and 62 are
    // stepped over whole, so their inner ids are not listed.
    QList<int> ids;
    qsizetype pos = 0;
    while (pos < code.size()) {
        ids << code.mid(pos, 2).toInt();
        // The step is at least 4 even when the length is not a number, since toInt then gives 0,
        // so malformed text still ends the loop.
        pos += 4 + code.mid(pos + 2, 2).toInt();
    }
    // A last length that is too long pushes the position past the end: "5805BR" would stop at 9
    // with only 6 characters.
    EXPECT_EQ(pos, code.size());
    return ids;
}

// The checksum covers everything before its own four digits, including the "6304" that announces
// them. That is why the text passed to the CRC is cut by 4 characters and not by 8.
void esperarCrcValido(const QString &code)
{
    ASSERT_GE(code.size(), 8);
    EXPECT_EQ(code.mid(code.size() - 8, 4), QStringLiteral("6304"));
    EXPECT_EQ(code.right(4), CalcularCRC16PIX(code.left(code.size() - 4)));
}

// Runs the callable and returns the message of the EVUZoPixException it throws, or an empty string
// when it throws nothing; comparing with QString() therefore asserts success. Exceptions of other
// types are not caught here and fail the test through gtest.
template <typename F>
QString mensagemDe(F &&f)
{
    try {
        f();
    } catch (const EVUZoPixException &e) {
        return e.message();
    }
    return QString();
}

TEST(BRCode, StaticCodeMatchesTheCentralBankExample)
{
    TVUZoPIXQRCodeEstatico qr;
    qr.setPixKey(kChave);
    qr.setMerchantName(QStringLiteral("Fulano de Tal"));
    qr.setMerchantCity(QStringLiteral("BRASILIA"));
    const QString code = qr.AsString();
    // Field 26 is a template: "0014" plus 14 characters and "0136" plus 36 make 18 + 40 = 58, its
    // stated length. A static code made this way has no field 01, and with no amount set there is
    // no field 54 either.
    EXPECT_EQ(code, QStringLiteral("00020126580014br.gov.bcb.pix0136123e4567-e12b-12d1-a456-426655440000"
                                   "5204000053039865802BR5913Fulano de Tal6008BRASILIA62070503***63041D3D"));
    EXPECT_EQ(idsDe(code), (QList<int>{0, 26, 52, 53, 58, 59, 60, 62, 63}));
    EXPECT_EQ(qr.CRC16(), QStringLiteral("1D3D"));
    EXPECT_EQ(qr.PixKeyType(), tchAleatoria);
    guardar(code);
}

TEST(BRCode, StaticCodeWithEverythingParsesBackIdentically)
{
    TVUZoPIXQRCodeEstatico qr;
    qr.setPixKey(QStringLiteral("52998224725"));
    qr.setAdditionalInfo(QStringLiteral("Pedido 123 - Café"));
    qr.setpss(18236120);
    // Given with one decimal on purpose: the writer must pad it to "1234.50", whose 7 characters
    // give the "5407" expected below.
    qr.setTransactionAmount(*Currency::parse(QStringLiteral("1234.5")));
    qr.setTxId(QStringLiteral("VENDA123"));
    // The outer spaces go and the accents are folded, leaving "Padaria Sao Joao Ltda" with 21
    // characters. The length must be counted after that cleaning, or the elements that follow
    // would be read from the wrong place.
    qr.setMerchantName(QStringLiteral("  Padaria São João Ltda  "));
    qr.setMerchantCity(QStringLiteral("São Paulo"));
    qr.setPostalCode(QStringLiteral("01310-100"));
    const QString code = qr.AsString();
    esperarCrcValido(code);
    EXPECT_EQ(idsDe(code), (QList<int>{0, 26, 52, 53, 54, 58, 59, 60, 61, 62, 63}));
    EXPECT_TRUE(code.contains(QStringLiteral("54071234.50")));
    EXPECT_TRUE(code.contains(QStringLiteral("5921Padaria Sao Joao Ltda")));
    EXPECT_TRUE(code.contains(QStringLiteral("6009Sao Paulo")));
    // The hyphen of the postal code is dropped, so 01310-100 takes 8 characters.
    EXPECT_TRUE(code.contains(QStringLiteral("610801310100")));
    EXPECT_TRUE(code.contains(QStringLiteral("0217Pedido 123 - Cafe")));
    // Inside template 26, the free text is element 02 and this 8-digit number is element 03.
    EXPECT_TRUE(code.contains(QStringLiteral("030818236120")));
    for (QChar c : code)
        EXPECT_TRUE(c.unicode() >= 0x20 && c.unicode() < 0x7F) << code.toStdString();
    // What goes into the QR code: the same ASCII bytes, no byte-order mark.
    const QByteArray bytes = qr.AsQRCodeBytes();
    EXPECT_EQ(bytes, code.toLatin1());
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));

    // Reading into a new object proves that the values come from the text and not from what the
    // setters left in qr. They return in their folded form, "Cafe" and "Sao Paulo", and writing
    // them again must change nothing.
    TVUZoPIXQRCodeEstatico lido;
    lido.setAsString(code);
    EXPECT_EQ(lido.PixKey(), QStringLiteral("52998224725"));
    EXPECT_EQ(lido.PixKeyType(), tchCPF);
    EXPECT_EQ(lido.AdditionalInfo(), QStringLiteral("Pedido 123 - Cafe"));
    EXPECT_EQ(lido.pss(), 18236120);
    EXPECT_EQ(lido.TransactionAmount(), *Currency::parse(QStringLiteral("1234.50")));
    EXPECT_EQ(lido.TxId(), QStringLiteral("VENDA123"));
    EXPECT_EQ(lido.MerchantCity(), QStringLiteral("Sao Paulo"));
    EXPECT_EQ(lido.CRC16(), code.right(4));
    EXPECT_EQ(lido.AsString(), code);
    guardar(code);
}

TEST(BRCode, DynamicCodeParsesBackIdentically)
{
    TVUZoPIXQRCodeDinamico qr;
    qr.setMerchantName(QStringLiteral("Loja Exemplo"));
    qr.setMerchantCity(QStringLiteral("Curitiba"));
    qr.setPostalCode(QStringLiteral("80000000"));
    qr.setURL(QStringLiteral("https://pix.example.com.br/qr/v2/9d36b84fc70b478fb95c12729b90ca25"));
    qr.setTxId(kTxIdDinamico);
    qr.setTransactionAmount(Currency::fromInt(10));
    const QString code = qr.AsString();
    esperarCrcValido(code);
    EXPECT_TRUE(code.startsWith(QStringLiteral("000201010212")));
    EXPECT_TRUE(code.contains(QStringLiteral("2557pix.example.com.br/qr/v2/9d36b84fc70b478fb95c12729b90ca25")));
    EXPECT_TRUE(code.contains(QStringLiteral("540510.00")));
    EXPECT_EQ(idsDe(code), (QList<int>{0, 1, 26, 52, 53, 54, 58, 59, 60, 61, 62, 63}));
    // The charge's txid travels in the URL; 62-05 of a dynamic code is "***".
    EXPECT_TRUE(code.contains(QStringLiteral("62070503***6304")));
    EXPECT_FALSE(code.contains(kTxIdDinamico));

    TVUZoPIXQRCodeDinamico lido;
    lido.setAsString(code);
    EXPECT_EQ(lido.URL(), QStringLiteral("pix.example.com.br/qr/v2/9d36b84fc70b478fb95c12729b90ca25"));
    EXPECT_EQ(lido.TxId(), QStringLiteral("***"));
    EXPECT_EQ(lido.PointOfInformationMethod(), 12);
    EXPECT_EQ(lido.AsString(), code);

    // The copy is taken from an object filled by parsing, so Assign has to carry over the parsed
    // fields as well.
    TVUZoPIXQRCodeDinamico copia;
    copia.Assign(lido);
    EXPECT_EQ(copia.AsString(), code);
    guardar(code);

    // Upper-case scheme is not the prefix the standard drops.
    qr.setURL(QStringLiteral("HTTPS://pix.example.com.br/x"));
    EXPECT_EQ(qr.URL(), QStringLiteral("HTTPS://pix.example.com.br/x"));
}

TEST(BRCode, FieldRules)
{
    TVUZoPIXQRCodeEstatico qr;
    qr.setPixKey(kChave);
    // Names are cut at 25 characters and cities at 15, without an error. "Itaquaquecetuba" is
    // exactly 15 long, so the cut falls just before the space.
    qr.setMerchantName(QString(30, u'N'));
    EXPECT_EQ(qr.MerchantName(), QString(25, u'N'));
    qr.setMerchantCity(QStringLiteral("Itaquaquecetuba do Sul"));
    EXPECT_EQ(qr.MerchantCity(), QStringLiteral("Itaquaquecetuba"));
    // The country code is upper-cased and forced to two characters: a shorter one is padded with a
    // space, a longer one is cut.
    qr.setCountryCode(QStringLiteral("b"));
    EXPECT_EQ(qr.CountryCode(), QStringLiteral("B "));
    qr.setCountryCode(QStringLiteral("bra"));
    EXPECT_EQ(qr.CountryCode(), QStringLiteral("BR"));

    qr.setTransactionAmount(Currency());
    // A zero amount leaves field 54 out instead of writing "54040.00", whose beginning is what
    // this looks for.
    EXPECT_FALSE(qr.AsString().contains(QStringLiteral("5404")));
    qr.setTransactionAmount(Currency::fromInt(10));
    EXPECT_TRUE(qr.AsString().contains(QStringLiteral("540510.00")));
    guardar(qr.AsString());
    // A negative amount is stored as zero, with no exception, unlike an amount that is too large.
    qr.setTransactionAmount(Currency::fromInt(-1));
    EXPECT_EQ(qr.TransactionAmount(), Currency());

    qr.setMerchantCategoryCode(5812);
    EXPECT_TRUE(qr.AsString().contains(QStringLiteral("52045812")));
    guardar(qr.AsString());
    // IgnoreErrors does not lift the category range: 50 and 10000 are both refused and the 5812
    // set before stays.
    qr.setIgnoreErrors(true);
    EXPECT_EQ(mensagemDe([&] { qr.setMerchantCategoryCode(50); }), QStringLiteral("MCC fora da Faixa, 0100-9999"));
    EXPECT_EQ(mensagemDe([&] { qr.setMerchantCategoryCode(10000); }), QStringLiteral("MCC fora da Faixa, 0100-9999"));
    EXPECT_EQ(qr.MerchantCategoryCode(), 5812);

    qr.setpss(0);
    EXPECT_EQ(qr.pss(), 0);
    qr.setpss(1234);
    // The number is padded with zeros to 8 digits in the text, though pss() gives it back as a
    // plain integer.
    EXPECT_EQ(qr.MerchantAccountInformation().Value(3), QStringLiteral("00001234"));

    // Characters beyond Latin-1, and symbols, never reach the CRC as
    // anything but ASCII.
    qr.setMerchantName(QStringLiteral("Škoda € Ñandú™"));
    // The euro sign becomes a space between the two already there, which makes three; the sign at
    // the end leaves nothing behind.
    EXPECT_EQ(qr.MerchantName(), QStringLiteral("Skoda   Nandu"));
}

TEST(BRCode, AmountThatDoesNotFitFieldFiftyFourIsRefused)
{
    TVUZoPIXQRCodeEstatico qr;
    qr.setPixKey(kChave);
    qr.setMerchantName(QStringLiteral("Loja"));
    qr.setMerchantCity(QStringLiteral("Cidade"));
    // The largest amount that fits: 10 digits, the dot and 2 decimals make 13 characters. One cent
    // more gives "10000000000.00", which has 14.
    qr.setTransactionAmount(*Currency::parse(QStringLiteral("9999999999.99")));
    const QString code = qr.AsString();
    EXPECT_TRUE(code.contains(QStringLiteral("54139999999999.99")));
    esperarCrcValido(code);
    guardar(code);
    for (const char *valor : {"10000000000", "922337203685477.5807"}) {
        const QString msg = mensagemDe([&] { qr.setTransactionAmount(*Currency::parse(QString::fromLatin1(valor))); });
        EXPECT_TRUE(msg.contains(QStringLiteral("não cabe no BR Code"))) << valor << msg.toStdString();
        EXPECT_TRUE(msg.contains(QStringLiteral("13 caracteres")));
    }
    // Even with errors ignored the amount is refused, and the refusal must happen before the
    // stored value is touched.
    qr.setIgnoreErrors(true);
    EXPECT_FALSE(mensagemDe([&] { qr.setTransactionAmount(Currency::fromInt(10000000000)); }).isEmpty());
    // The amount set before stays.
    EXPECT_EQ(qr.TransactionAmount(), *Currency::parse(QStringLiteral("9999999999.99")));
}

TEST(BRCode, MandatoryFieldsEmptyAfterFoldingAreRefused)
{
    TVUZoPIXQRCodeEstatico qr;
    qr.setPixKey(kChave);
    // None of these characters has an ASCII form, so the name ends up empty. The setter accepts
    // it, and the missing field is reported only when AsString builds the code.
    qr.setMerchantName(QStringLiteral("東京 商店"));
    qr.setMerchantCity(QStringLiteral("Brasília"));
    EXPECT_EQ(mensagemDe([&] { qr.AsString(); }), QStringLiteral("Campo obrigatório, não informado: MerchantName"));
    qr.setMerchantName(QStringLiteral("Loja"));
    qr.setMerchantCity(QStringLiteral("Москва"));
    EXPECT_EQ(mensagemDe([&] { qr.AsString(); }), QStringLiteral("Campo obrigatório, não informado: MerchantCity"));
    qr.setMerchantCity(QStringLiteral("  \t "));
    EXPECT_EQ(mensagemDe([&] { qr.AsString(); }), QStringLiteral("Campo obrigatório, não informado: MerchantCity"));
    qr.setMerchantCity(QStringLiteral("Brasília"));
    const QString code = qr.AsString();
    EXPECT_TRUE(code.contains(QStringLiteral("5904Loja6008Brasilia")));
    guardar(code);
}

// Minimal inputs found by fuzzing: a length that runs past the end of the
// text is a code cut short, never a shorter value.
TEST(BRCode, FieldLengthPastTheEndIsAnError)
{
    // Each text promises more than it holds: 6 characters with 1 left, 6 with 4 left, 30 with 18
    // left, and a template of 7 with 6 left.
    for (const char *texto : {"0002015406" "1", "000201540610.0", "0002012630" "0014br.gov.bcb.pix", "62070503**"}) {
        TVUZoPIXQRCodeEstatico qr;
        EXPECT_EQ(mensagemDe([&] { qr.setAsString(QString::fromLatin1(texto)); }), QStringLiteral("String EMV inválida"))
            << texto;
        // The refused text must leave no partial amount in the object.
        EXPECT_EQ(qr.TransactionAmount(), Currency());
    }
    // A template whose inner length runs past its own value.
    TVUZoPIXQRCodeEstatico qr;
    // The outer length is right, 6 for "0009ab", but the inner element asks for 9 characters and
    // has 2. The error must therefore come from reading the template's content.
    EXPECT_EQ(mensagemDe([&] { qr.setAsString(QStringLiteral("26060009ab")); }), QStringLiteral("String EMV inválida"));
}

// Field 54 holds an amount above zero in the forms EMV allows (digits,
// then a dot with up to two decimals), in at most 13 characters: each of
// them is read as its amount; anything else is refused naming the field,
// never read as another amount (or as none).
TEST(BRCode, AmountReadOnlyInItsOwnForm)
{
    // The length is computed from the value, so the element is well formed and only its content
    // can be at fault: "10.50" gives "000201", "540510.50" and "5802BR". There is no CRC element,
    // and the reader accepts the text without one.
    const auto codigo = [](const QString &valor) {
        return QStringLiteral("000201") + QStringLiteral("54%1").arg(valor.size(), 2, 10, QLatin1Char('0')) + valor +
               QStringLiteral("5802BR");
    };
    const QString forma = QStringLiteral("não é um valor acima de zero em dígitos, com ponto e até duas casas decimais");
    const struct {
        const char *valor;
        const char *trecho; // empty: the message of the form
    } ruins[] = {
        {"1.2.3", ""},          // was 12,30
        {"1.234.567,89", ""},   // thousands and a comma
        {"1,234.56", ""},
        {".50", ""},            // no integer part
        {"10,50", ""},
        {"10,5", ""},
        {"10..", ""},
        {"10.5.", ""},
        {" 10.00", ""},
        {"10.00 ", ""},
        {"+10.00", ""},
        {"abc", ""},
        {"1O.00", ""},
        {"-5.00", ""},
        {"1e3", ""},
        {"1e5", ""},
        {"1e1.00", ""},
        {"0.00", ""},
        {"0", ""},
        {"0.", ""},
        {".", ""},
        {"10.505", ""},         // a part of a cent
        {"1234567890.123", "tem 14 caracteres, no máximo 13"},
        {"1234567890123.45", "tem 16 caracteres, no máximo 13"},
    };
    for (const auto &c : ruins) {
        const QString valor = QString::fromLatin1(c.valor);
        // An empty fragment stands for the general message, which quotes the rejected value and
        // then describes the accepted form; the two entries that are too long expect their
        // character count instead.
        const QString trecho = *c.trecho ? QString::fromUtf8(c.trecho) : QStringLiteral("\"%1\" ").arg(valor) + forma;
        TVUZoPIXQRCodeEstatico qr;
        const QString msg = mensagemDe([&] { qr.setAsString(codigo(valor)); });
        EXPECT_TRUE(msg.startsWith(QStringLiteral("String EMV inválida: o campo 54 (valor)"))) << c.valor << " " << msg.toStdString();
        EXPECT_TRUE(msg.contains(trecho)) << c.valor << " " << msg.toStdString();
        // A field set by id is read the same way.
        TVUZoPIXQRCodeEstatico porId;
        // SetValue takes the text as it is, outside mensagemDe, so an exception here would fail
        // the test. The check happens when TransactionAmount reads the field, with the same
        // message as parsing.
        porId.SetValue(54, valor);
        EXPECT_EQ(mensagemDe([&] { (void)porId.TransactionAmount(); }), msg) << c.valor;
    }
    // Each form EMV allows reads as its amount; the code made again carries
    // the amount in the writer's "0.00" form.
    const struct {
        const char *valor, *lido;
    } bons[] = {
        {"10.50", "10.50"}, {"0.01", "0.01"},       {"1234.56", "1234.56"}, {"9999999999.99", "9999999999.99"},
        {"10", "10.00"},    {"10.5", "10.50"},      {"10.", "10.00"},       {"123.9", "123.90"},
        {"0.5", "0.50"},    {"007.25", "7.25"},     {"1234567890123", "1234567890123.00"},
    };
    for (const auto &c : bons) {
        const QString valor = QString::fromLatin1(c.valor);
        TVUZoPIXQRCodeEstatico qr;
        EXPECT_EQ(mensagemDe([&] { qr.setAsString(codigo(valor)); }), QString()) << c.valor;
        EXPECT_EQ(qr.TransactionAmount(), *Currency::parse(QString::fromLatin1(c.lido))) << c.valor;
        EXPECT_EQ(ValorPixComoTexto(qr.TransactionAmount()), QString::fromLatin1(c.lido)) << c.valor;
        // Reading accepts some amounts that cannot be written again: "1234567890123" fits in 13
        // characters, but its written form "1234567890123.00" needs 16 and the setter would refuse
        // it.
        if (QString::fromLatin1(c.lido).size() <= 13) {
            TVUZoPIXQRCodeEstatico refeito;
            refeito.setTransactionAmount(qr.TransactionAmount());
            EXPECT_EQ(refeito.Value(54), QString::fromLatin1(c.lido)) << c.valor;
        }
    }
    // No field: no amount (the payer chooses it).
    TVUZoPIXQRCodeEstatico semValor;
    semValor.setAsString(QStringLiteral("0002015802BR"));
    EXPECT_EQ(semValor.TransactionAmount(), Currency());
}

TEST(BRCode, TxIdRules)
{
    TVUZoPIXQRCodeEstatico qr;
    EXPECT_EQ(qr.TxId(), QStringLiteral("***"));
    EXPECT_EQ(mensagemDe([&] { qr.setTxId(QString(26, u'A')); }), QStringLiteral("Chave TxId excede 25 Caracteres"));
    // A refused TxId leaves the earlier value in place, here the "***" that stands for none.
    EXPECT_EQ(qr.TxId(), QStringLiteral("***"));
    qr.setTxId(QString(25, u'A'));
    EXPECT_EQ(qr.TxId(), QString(25, u'A'));
    // Field 62-05 holds at most 25 characters, whatever IgnoreErrors says.
    qr.setIgnoreErrors(true);
    EXPECT_EQ(mensagemDe([&] { qr.setTxId(QString(26, u'B')); }), QStringLiteral("Chave TxId excede 25 Caracteres"));
    EXPECT_EQ(qr.TxId(), QString(25, u'A'));
    qr.setTxId(QStringLiteral("com-hifen"));   // reported only, stored with IgnoreErrors
    EXPECT_EQ(qr.TxId(), QStringLiteral("com-hifen"));
    // Clearing the TxId brings back the "***" placeholder, not an empty field.
    qr.setTxId(QString());
    EXPECT_EQ(qr.TxId(), QStringLiteral("***"));

    TVUZoPIXQRCodeDinamico din;
    // The dynamic kind starts where the static one ends: at least 26 characters against at most
    // 25, so a TxId valid for one is refused by the other.
    EXPECT_EQ(mensagemDe([&] { din.setTxId(QStringLiteral("CURTO")); }),
              QStringLiteral("Chave TxId inferior a 26 Caracteres"));
    // 29 letters and a hyphen make 30 characters, long enough to pass the length check and reach
    // the one on characters.
    EXPECT_EQ(mensagemDe([&] { din.setTxId(QString(29, u'A') + u'-'); }),
              QStringLiteral("Caracteres inválidos no TxId"));
    din.setTxId(kTxIdDinamico);
    // The TxId is checked but not given back: the getter answers with what field 62 carries, which
    // is "***".
    EXPECT_EQ(din.TxId(), QStringLiteral("***"));
}

TEST(BRCode, ReportedErrors)
{
    TVUZoPIXQRCodeEstatico qr;
    EXPECT_EQ(mensagemDe([&] { qr.setPixKey(QStringLiteral("chave ruim")); }),
              QStringLiteral("Chave Inválida: chave ruim"));
    EXPECT_EQ(qr.PixKey(), QString());
    qr.setIgnoreErrors(true);
    // With errors ignored an invalid key is stored after trimming, whereas the strict call above
    // left the key empty.
    qr.setPixKey(QStringLiteral(" chave ruim "));
    EXPECT_EQ(qr.PixKey(), QStringLiteral("chave ruim"));
    qr.setIgnoreErrors(false);

    TVUZoPIXQRCodeEstatico vazio;
    // Missing fields are reported one at a time, in the order key, name, city; filling each one
    // uncovers the next.
    EXPECT_EQ(mensagemDe([&] { vazio.AsString(); }),
              QStringLiteral("Campo obrigatório, não informado: PixKey"));
    vazio.setPixKey(kChave);
    EXPECT_EQ(mensagemDe([&] { vazio.AsString(); }),
              QStringLiteral("Campo obrigatório, não informado: MerchantName"));
    vazio.setMerchantName(QStringLiteral("X"));
    EXPECT_EQ(mensagemDe([&] { vazio.AsString(); }),
              QStringLiteral("Campo obrigatório, não informado: MerchantCity"));
    vazio.setIgnoreErrors(true);
    vazio.setMerchantName(QString());
    // Here IgnoreErrors does have an effect: a code is produced even without the mandatory name
    // and city.
    EXPECT_NO_THROW(vazio.AsString());

    TVUZoPIXQRCodeDinamico din;
    din.setMerchantName(QStringLiteral("X"));
    din.setMerchantCity(QStringLiteral("Y"));
    EXPECT_EQ(mensagemDe([&] { din.AsString(); }), QStringLiteral("Campo obrigatório, não informado: URL"));

    // One above the highest number that fits in the 8 digits of its element.
    EXPECT_EQ(mensagemDe([&] { qr.setpss(100000000); }), QStringLiteral("Código ISPB fora da Faixa, 0-99999999"));
}

TEST(BRCode, ElementLimitsAndParseErrors)
{
    TVUZoEMVList list;
    EXPECT_EQ(mensagemDe([&] { list.SetValue(100, QStringLiteral("x")); }), QStringLiteral("O ID máximo para EMV é 99"));
    EXPECT_EQ(mensagemDe([&] { list.Value(100); }), QStringLiteral("O ID máximo para EMV é 99"));
    // Lengths are written with two digits, so a value of 100 characters could not be described and
    // is refused, not cut.
    EXPECT_EQ(mensagemDe([&] { list.SetValue(5, QString(100, u'x')); }),
              QStringLiteral("O tamanho máximo para conteúdo EMV é 99"));
    list.SetValue(5, QString(99, u'x'));
    list.SetValue(1, QStringLiteral("a"));
    // Element 5 was set first but comes out after element 1: the list writes by id, not by order
    // of insertion.
    EXPECT_EQ(list.AsString(), QStringLiteral("0101a0599") + QString(99, u'x'));
    // Setting an empty value removes the element; it does not write "0500".
    list.SetValue(5, QString());
    EXPECT_EQ(list.AsString(), QStringLiteral("0101a"));

    TVUZoPIXQRCodeDinamico qr;
    // Three separate faults: an element of length zero, an id that is not numeric and a length
    // that is not numeric.
    EXPECT_EQ(mensagemDe([&] { qr.setAsString(QStringLiteral("0000")); }), QStringLiteral("String EMV inválida"));
    EXPECT_EQ(mensagemDe([&] { qr.setAsString(QStringLiteral("AB02xx")); }), QStringLiteral("String EMV inválida"));
    EXPECT_EQ(mensagemDe([&] { qr.setAsString(QStringLiteral("01x1a")); }), QStringLiteral("String EMV inválida"));
    // Missing ids keep the variant's defaults.
    qr.setAsString(QStringLiteral("5802BR"));
    EXPECT_EQ(qr.PointOfInformationMethod(), 12);
    EXPECT_EQ(qr.TransactionCurrency(), 986);

    TVUZoTLV tlv;
    tlv.setAsString(QStringLiteral("0503abc"));
    EXPECT_EQ(tlv.T(), 5);
    EXPECT_EQ(tlv.L(), 3);
    EXPECT_EQ(tlv.AsString(), QStringLiteral("0503abc"));
    EXPECT_EQ(mensagemDe([&] { tlv.setAsString(QStringLiteral("0504abc")); }), QStringLiteral("String TLV inválida"));
    // A failed parse clears the element, so the 5 and "abc" read before do not survive.
    EXPECT_EQ(tlv.T(), 0);
    EXPECT_EQ(tlv.V(), QString());
    tlv.setV(QString(120, u'z'));
    // A single element cuts its value to 99 characters, while the list above refuses one that is
    // too long.
    EXPECT_EQ(tlv.L(), 99);
}

TEST(BRCode, LongAdditionalInfoIsShortenedToFitTheTemplate)
{
    TVUZoPIXQRCodeEstatico qr;
    qr.setPixKey(kChave);
    qr.setMerchantName(QStringLiteral("Loja"));
    qr.setMerchantCity(QStringLiteral("Cidade"));
    // With 70 characters template 26 would need 62 + 70 = 132, over the limit of 99. Only this
    // text may give way: shortening the key would send the payment to another key or to none.
    qr.setAdditionalInfo(QString(70, u'i'));
    const QString code = qr.AsString();
    esperarCrcValido(code);
    TVUZoPIXQRCodeEstatico lido;
    lido.setAsString(code);
    EXPECT_EQ(lido.PixKey(), kChave);
    // 4 + 14 + 4 + 36 + 4 + n = 99
    EXPECT_EQ(lido.AdditionalInfo(), QString(37, u'i'));
    // The shortened text already fits, so writing it again must not cut it further.
    EXPECT_EQ(lido.AsString(), code);
    guardar(code);
}

} // namespace
