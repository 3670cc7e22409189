/*
 * Checks the free functions that classify keys, validate identifiers, generate ids, write amounts
 * and compute the CRC. The validating functions return a message, and an empty string means that
 * the value is accepted, so the tests compare exact texts. For the CRC, two local implementations
 * built on different methods are compared with each other, and the table-driven one gives the
 * expected value for the library function. The remaining groups are tables or single calls that
 * sit on both sides of a limit.
 */
#include "pix/VUZoPIXUtil.h"

#include <gtest/gtest.h>

namespace {

TEST(PIXUtil, KeyKinds)
{
    struct Case {
        const char *key;
        TVUZoPIXTipoChave kind;
    };
    // The refused keys near the random form keep its 36 characters, so their length cannot be what
    // refuses them: one has an "@", one a dash in the wrong place and one an underscore. Blanks
    // around a key do not change its kind.
    const Case cases[] = {
        {"52998224725", tchCPF},
        {" 52998224725 ", tchCPF},
        {"52998224724", tchNenhuma},     // 11 digits, bad CPF: not taken as a phone
        {"11222333000181", tchCNPJ},
        {"11222333000182", tchNenhuma},
        {"123456789012", tchNenhuma},    // digits of another length
        {"+5511987654321", tchCelular},
        {"+551198765432", tchNenhuma},   // +55 and 10 digits falls to the random-key rule
        {"loja@exemplo.com.br", tchEmail},
        {"loja@exemplo", tchNenhuma},
        {"123e4567-e12b-12d1-a456-426655440000", tchAleatoria},
        {"zzze4567-e12b-12d1-a456-426655440000", tchAleatoria}, // letters beyond f pass
        {"123e4567-e12b-12d1-a456-42665544000@", tchNenhuma},   // "@" decides: bad e-mail
        {"123e4567e12b-12d1-a456-4266554400000", tchNenhuma},   // dash misplaced
        {"123e4567-e12b-12d1-a456-4266554400_0", tchNenhuma},
        {"", tchNenhuma},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TipoDaChavePix(QString::fromLatin1(c.key)), c.kind) << c.key;

    EXPECT_EQ(ChecarChavePix(QStringLiteral("52998224725")), QString());
    // The message quotes the key as it was passed, blanks included, although blanks are ignored
    // when the kind is decided.
    EXPECT_EQ(ChecarChavePix(QStringLiteral(" xyz ")), QStringLiteral("Chave Inválida:  xyz "));
}

TEST(PIXUtil, TxIdChecks)
{
    // Lengths just outside and just on the limits of 26 and 35. ChecarTxId takes the maximum first
    // and the minimum second.
    const QString a25(25, u'A'), a26(26, u'A'), a35(35, u'A'), a36(36, u'A');
    EXPECT_EQ(ChecarTxId(a25, 35, 26), QStringLiteral("Chave TxId inferior a 26 Caracteres"));
    EXPECT_EQ(ChecarTxId(a36, 35, 26), QStringLiteral("Chave TxId excede 35 Caracteres"));
    // 29 letters and a dash make 30 characters, inside the range, so only the character rule can
    // refuse this one.
    EXPECT_EQ(ChecarTxId(QString(29, u'a') + u'-', 35, 26), QStringLiteral("Caracteres inválidos no TxId"));
    // The blanks and the tab are not counted: 26 letters remain, exactly the minimum.
    EXPECT_EQ(ChecarTxId(QStringLiteral("  ") + a26 + QStringLiteral("\t"), 35, 26), QString());
    EXPECT_EQ(ChecarTxId(a35, 35, 26), QString());
    // With a minimum of 0 an empty id is accepted.
    EXPECT_EQ(ChecarTxId(QString(), 25, 0), QString());
}

TEST(PIXUtil, OtherIdentifiers)
{
    // Two letters and 27 digits make the required 29 characters, so the variants below fail on a
    // letter and not on length.
    const QString rec = QStringLiteral("RR") + QString(27, u'1');
    EXPECT_EQ(ChecarIdRec(rec), QString());
    EXPECT_EQ(ChecarIdRec(QStringLiteral("RN") + QString(27, u'1')), QString());
    EXPECT_EQ(ChecarIdRec(QStringLiteral("RX") + QString(27, u'1')),
              QStringLiteral("O segundo caractere do idRec deve ser R/N"));
    EXPECT_EQ(ChecarIdRec(QStringLiteral("R/") + QString(27, u'1')),
              QStringLiteral("O segundo caractere do idRec deve ser R/N"));
    // The letters are case-sensitive: a small "r" in front is refused.
    EXPECT_EQ(ChecarIdRec(QStringLiteral("rR") + QString(27, u'1')),
              QStringLiteral("O primeiro caractere do idRec deve ser R"));
    EXPECT_EQ(ChecarIdRec(QStringLiteral("RR1")), QStringLiteral("Campo idRec deve conter 29 caracteres"));
    EXPECT_EQ(ChecarIdSolicRec(QStringLiteral("SC") + QString(27, u'1')), QString());
    EXPECT_EQ(ChecarIdSolicRec(QStringLiteral("SX") + QString(27, u'1')),
              QStringLiteral("O segundo caractere do idSolicRec deve ser C"));

    EXPECT_EQ(ChecarISPB(99999999), QString());
    EXPECT_EQ(ChecarISPB(-1), QString());
    EXPECT_EQ(ChecarISPB(100000000), QStringLiteral("Código ISPB fora da Faixa, 0-99999999"));

    EXPECT_EQ(ChecarEndToEnd(QString()), QString());
    EXPECT_EQ(ChecarEndToEnd(QStringLiteral("   ")), QString());
    // 32 characters with a small letter among them. The first refused value below has 31, and the
    // second has 32 but ends in a dash.
    EXPECT_EQ(ChecarEndToEnd(QStringLiteral("E18236120202405011000s0123456789")), QString());
    const QString e2eMsg = QStringLiteral("EndToEndIdentification deve ser 32 caracteres alfanuméricos");
    EXPECT_EQ(ChecarEndToEnd(QStringLiteral("E18236120202405011000s012345678")), e2eMsg);
    EXPECT_EQ(ChecarEndToEnd(QStringLiteral("E18236120202405011000s012345678-")), e2eMsg);
}

TEST(PIXUtil, GeneratedIds)
{
    const QString a = GerarIdTransacao();
    const QString b = GerarIdTransacao();
    // 32 lies between the limits of 26 and 35, so a generated id can serve as a txid without
    // padding or cutting.
    ASSERT_EQ(a.size(), 32);
    EXPECT_NE(a, b);
    EXPECT_EQ(a, a.toUpper());
    EXPECT_EQ(ChecarTxId(a, 35, 26), QString());
    // The dashes go in after 8, 12, 16 and 20 characters, and the letters keep their case.
    EXPECT_EQ(InserirHifensUUID(QStringLiteral("123E4567E12B12D1A456426655440000")),
              QStringLiteral("123E4567-E12B-12D1-A456-426655440000"));
    EXPECT_TRUE(ChecarChaveAleatoria(InserirHifensUUID(a)));
}

TEST(PIXUtil, AmountText)
{
    struct Case {
        const char *value;
        const char *text;
    };
    // Two decimals with a dot and no thousands separator. Halves round away from zero on both
    // sides: 0.125 gives 0.13 and -0.005 gives -0.01, while 1000000.994 goes down to .99.
    const Case cases[] = {
        {"1234.5", "1234.50"}, {"0", "0.00"}, {"0.125", "0.13"}, {"-2", "-2.00"},
        {"-2.5", "-2.50"}, {"10", "10.00"}, {"0.005", "0.01"}, {"-0.005", "-0.01"},
        {"1000000.994", "1000000.99"},
    };
    // The result of parse is dereferenced unchecked, so each value in the table must be readable
    // as an amount.
    for (const Case &c : cases)
        EXPECT_EQ(ValorPixComoTexto(*Currency::parse(QString::fromLatin1(c.value))),
                  QString::fromLatin1(c.text)) << c.value;
    EXPECT_EQ(ValorPixComoTexto(1234.5), QStringLiteral("1234.50"));
}

// Reference CRC written independently of the library: table-driven.
quint16 crcTabela(const QByteArray &data)
{
    static quint16 table[256];
    static bool ready = false;
    if (!ready) {
        for (int n = 0; n < 256; ++n) {
            // The byte starts in the high half and is shifted out bit by bit, with 0x1021 applied
            // when a set bit leaves the top. For n = 1 this happens only at the eighth shift, so
            // table[1] is 0x1021.
            quint16 v = quint16(n << 8);
            for (int k = 0; k < 8; ++k)
                v = (v & 0x8000) ? quint16((v << 1) ^ 0x1021) : quint16(v << 1);
            table[n] = v;
        }
        ready = true;
    }
    // With no bytes the start value is the result, which is why empty text must give "FFFF".
    quint16 crc = 0xFFFF;
    // The high byte of the register is combined with the next byte to choose the entry. For "A"
    // (0x41) the first index is 0xFF xor 0x41, which is 0xBE.
    for (char ch : data)
        crc = quint16((crc << 8) ^ table[((crc >> 8) ^ quint8(ch)) & 0xFF]);
    return crc;
}

// And one that shifts the message in bit by bit through the register
// (augmented form): no shortcut shared with either implementation above.
quint16 crcBitABit(const QByteArray &data)
{
    // Init 0xFFFF in the direct form equals 0x84CF in the augmented form.
    quint32 reg = 0x84CF;
    // Two zero bytes follow the message because a bit acts on the result only after crossing all
    // 16 places; without them the last two bytes would not be worked in.
    QByteArray msg = data;
    msg.append('\0');
    msg.append('\0');
    for (char ch : msg)
        for (int bit = 7; bit >= 0; --bit) {
            reg = (reg << 1) | ((quint8(ch) >> bit) & 1);
            // Bit 16 is the one just pushed out. The 17-bit constant clears it again, so the
            // register is back to 16 bits before the next shift.
            if (reg & 0x10000)
                reg ^= 0x11021;
        }
    return quint16(reg);
}

TEST(PIXUtil, Crc16)
{
    // 29B1 is the published check value of this CRC variant for the digits 1 to 9.
    EXPECT_EQ(CalcularCRC16PIX(QStringLiteral("123456789")), QStringLiteral("29B1"));
    EXPECT_EQ(CalcularCRC16PIX(QString()), QStringLiteral("FFFF"));
    // The two adjacent literals at the end join into one sample, the fourth, which is used again
    // below as samples[3].
    const QByteArray samples[] = {
        "123456789", "", "A",
        "00020126580014br.gov.bcb.pix0136123e4567-e12b-12d1-a456-4266554400005204000053039865802BR"
        "5913Fulano de Tal6008BRASILIA62070503***6304",
    };
    for (const QByteArray &s : samples) {
        // Four places filled with zeros, then upper case: a small CRC must keep its leading zeros.
        const QString expected = QStringLiteral("%1").arg(crcTabela(s), 4, 16, QLatin1Char('0')).toUpper();
        EXPECT_EQ(CalcularCRC16PIX(QString::fromLatin1(s)), expected) << s.constData();
        EXPECT_EQ(crcBitABit(s), crcTabela(s)) << s.constData();
    }
    EXPECT_EQ(crcBitABit("123456789"), 0x29B1);
    // Every length up to a few blocks: the table walk takes eight bytes, then
    // four, then one at a time.
    const QByteArray longo = samples[3];
    for (int n = 0; n <= 40; ++n)
        EXPECT_EQ(CalcularCRC16PIX(QString::fromLatin1(longo.left(n))),
                  QStringLiteral("%1").arg(crcTabela(longo.left(n)), 4, 16, QLatin1Char('0')).toUpper())
            << n;
    // Outside ASCII the text counts in Windows-1252.
    EXPECT_EQ(CalcularCRC16PIX(QString::fromUtf8("Pão de açúcar €")),
              QStringLiteral("%1").arg(crcTabela("P\xe3o de a\xe7\xfa" "car \x80"), 4, 16, QLatin1Char('0')).toUpper());
}

} // namespace
