/*
 * Checks how a static Pix payload is built, from the bottom up: first the CRC and the small
 * formatters, then whole payloads for several kinds of key, and last the QR drawing. Expected
 * payloads are spelled out as tag, two-digit length and value, so a change in one value also
 * changes the length of the field around it. Results come back through the image and payload
 * arguments, while messages to the user are recorded by a ScriptedPromptService created before the
 * calls.
 */
#include "core/routines/PixEstatico.h"
#include "core/routines/untFuncoes.h"
#include "platform/ui/PromptService.h"

#include <gtest/gtest.h>

#include <QLabel>

namespace {

// The checksum covers the whole text, the closing "6304" included, and is padded to four digits,
// so 0xA3 is added as "00A3". Only those digits are upper-cased; the payload before them keeps its
// case.
QString ComCrc(const QString &semCrc)
{
    return semCrc + QStringLiteral("%1").arg(CalculaCRC16(semCrc), 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace

TEST(PixEstatico, Crc16CcittFalse)
{
    // 0x29B1 is the published check value of this CRC variant. ComCrc uses the same function, so
    // this test is what anchors the checksum expected in the payload test.
    EXPECT_EQ(CalculaCRC16(QStringLiteral("123456789"), 0x1021, 0xFFFF), 0x29B1);
    EXPECT_EQ(CalculaCRC16(QString(), 0x1021, 0xFFFF), 0xFFFF);
    EXPECT_EQ(CalculaCRC16(QStringLiteral("A")), 0xB915);
}

TEST(PixEstatico, SmallHelpers)
{
    EXPECT_EQ(CampoComTamanho(QStringLiteral("abc")), QStringLiteral("03abc"));
    // Accents go and characters are counted, not bytes: "São" is 4 bytes in UTF-8 but its field
    // says 03.
    EXPECT_EQ(CampoComTamanho(QString::fromUtf8("São")), QStringLiteral("03Sao"));
    EXPECT_EQ(CampoComTamanho(QString()), QStringLiteral("00"));
    EXPECT_EQ(FormataNumeroZeros(2, 0, 7), QStringLiteral("07"));
    EXPECT_EQ(FormataNumeroZeros(2, 0, 123), QStringLiteral("123"));
    // The width includes the point and the decimals, 3 + 1 + 2 = 6. It is a minimum, which is why
    // 123 above is not cut to two digits.
    EXPECT_EQ(FormataNumeroZeros(6, 2, 1.5), QStringLiteral("001.50"));
    EXPECT_EQ(FormataTelefonePix(QStringLiteral("(62) 99999-0000")), QStringLiteral("+5562 999990000"));
    EXPECT_EQ(FormataTelefonePix(QStringLiteral("+5562999990000")), QStringLiteral("+5562999990000"));
}

TEST(PixEstatico, PayloadOfARandomKey)
{
    ScriptedPromptService prompt;
    QImage img;
    QString payload;
    const QString chave = QStringLiteral("123e4567-e89b-12d3-a456-426655440000");
    GeraQRCodePix(QStringLiteral("Aleatoria"), chave, QStringLiteral("Venda 12"), QStringLiteral("1,00"), img, payload);
    // Field 26 is 65 long: 4+14 for the domain, 4+36 for the key and 4+3 for "###". Field 62 is 11
    // long, because "Venda 12" loses its blank and leaves 4+7.
    const QString esperado = QStringLiteral("00020126650014br.gov.bcb.pix0136") + chave
                             + QStringLiteral("0203###52040000530398654041.005802BR5903###6003###62110507Venda126304");
    EXPECT_EQ(payload, ComCrc(esperado));
    EXPECT_EQ(payload.size(), esperado.size() + 4);
    EXPECT_TRUE(prompt.registros().isEmpty());
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.width(), img.height());
    EXPECT_EQ(img.width() % 3, 0);
    // A QR symbol has a dark finder pattern in this corner, so a white pixel shows that a margin
    // surrounds it.
    EXPECT_EQ(img.pixelColor(0, 0), QColor(Qt::white));
}

TEST(PixEstatico, KeyTypesAmountAndIdentifier)
{
    ScriptedPromptService prompt;
    QImage img;
    QString payload;
    GeraQRCodePix(QStringLiteral("CPF"), QStringLiteral("529.982.247-25"), QString(), QStringLiteral("10,5"), img, payload);
    EXPECT_TRUE(payload.contains(QStringLiteral("011152998224725")));
    EXPECT_TRUE(payload.contains(QStringLiteral("54" "05" "10.50")));
    EXPECT_TRUE(payload.contains(QStringLiteral("62" "07" "05" "03" "***" "6304")));
    // 40 is 18 for the domain, 15 for the eleven digits with their tag and length, and 7 for
    // "###".
    EXPECT_TRUE(payload.startsWith(QStringLiteral("0002012640")));

    GeraQRCodePix(QStringLiteral("Telefone"), QStringLiteral("(62) 9999-0000"), QStringLiteral("a&b c"), QStringLiteral("2"), img, payload);
    // The blank after the area code stays and is counted, which makes the length 14.
    EXPECT_TRUE(payload.contains(QStringLiteral("0114+5562 99990000")));
    EXPECT_TRUE(payload.contains(QStringLiteral("62" "07" "05" "03" "abc")));

    GeraQRCodePix(QStringLiteral("CNPJ"), QStringLiteral("11.222.333/0001-81"), QString::fromUtf8("Pedido-Nº 5/Ação"),
                  QStringLiteral("0"), img, payload);
    EXPECT_TRUE(payload.contains(QStringLiteral("011411222333000181")));
    EXPECT_TRUE(payload.contains(QStringLiteral("54040.00")));
    // Hyphen and blank vanish, the slash turns into an underscore and 'º' into a question mark.
    EXPECT_TRUE(payload.contains(QStringLiteral("PedidoN?5_Acao6304")));
    EXPECT_TRUE(prompt.registros().isEmpty());
    EXPECT_THROW(GeraQRCodePix(QStringLiteral("CPF"), QStringLiteral("52998224725"), QString(), QStringLiteral("dez"), img, payload),
                 ErroConversao);
}

TEST(PixEstatico, InvalidKeysGiveTwoMessagesAndKeepThePayload)
{
    // One reason for refusal per row: type in lower case, wrong last check digit in a CPF and in a
    // CNPJ, unknown type, empty key.
    struct Caso {
        const char *tipo, *chave;
    } casos[] = {
        {"cpf", "529.982.247-25"},
        {"CPF", "529.982.247-24"},
        {"CNPJ", "11222333000182"},
        {"Outro", "x"},
        {"E-mail", ""},
    };
    for (const Caso &c : casos) {
        ScriptedPromptService prompt;
        QImage img;
        QString payload = QStringLiteral("anterior");
        GeraQRCodePix(QString::fromUtf8(c.tipo), QString::fromUtf8(c.chave), QStringLiteral("V1"), QStringLiteral("1"), img, payload);
        EXPECT_EQ(payload, QStringLiteral("anterior")) << c.tipo;
        EXPECT_TRUE(img.isNull());
        ASSERT_EQ(prompt.registros().size(), 2) << c.tipo;
        EXPECT_EQ(prompt.registros()[0].texto, QString::fromUtf8("Chave Pix não pode ser em branco"));
        EXPECT_EQ(prompt.registros()[1].texto, QString::fromUtf8("Pix inválido !"));
    }
}

TEST(PixEstatico, FieldLengthsStayTwoDigits)
{
    ScriptedPromptService prompt;
    QImage img;
    QString payload;
    // 75 characters: the key fits, the "###" description is left out.
    const QString chave75 = QString(63, QLatin1Char('a')) + QStringLiteral("@exemplo.com");
    ASSERT_EQ(chave75.size(), 75);
    GeraQRCodePix(QStringLiteral("E-mail"), chave75, QStringLiteral("V1"), QStringLiteral("1"), img, payload);
    // With "###" field 26 would need 18 + 79 + 7 = 104 characters; without it the 97 still fit in
    // two digits.
    EXPECT_TRUE(payload.startsWith(QStringLiteral("00020126970014br.gov.bcb.pix0175") + chave75 + QStringLiteral("5204")));
    EXPECT_TRUE(prompt.registros().isEmpty());
    // 80 characters cannot be written in a two-digit field.
    const QString chave80 = QString(68, QLatin1Char('a')) + QStringLiteral("@exemplo.com");
    payload = QStringLiteral("anterior");
    // Here even the key alone is too much: 18 + 84 = 102.
    GeraQRCodePix(QStringLiteral("E-mail"), chave80, QStringLiteral("V1"), QStringLiteral("1"), img, payload);
    EXPECT_EQ(payload, QStringLiteral("anterior"));
    // The key is invalid: the one message for an invalid PIX.
    ASSERT_EQ(prompt.registros().size(), 1);
    EXPECT_EQ(prompt.registros()[0].texto, QString::fromUtf8("Pix inválido !"));
    QString semCrc = QStringLiteral("anterior");
    // Called directly, the builder refuses the key silently: the output keeps its value and the
    // message count stays at 1.
    GeraPixCopiaECola(chave80, QString(), QStringLiteral("1"), QString(), QString(), QString(), semCrc);
    EXPECT_EQ(semCrc, QStringLiteral("anterior"));
    EXPECT_EQ(prompt.registros().size(), 1);
}

TEST(PixEstatico, QrIntoALabel)
{
    ScriptedPromptService prompt;
    QLabel rotulo;
    QString payload;
    GeraQRCodePix(QStringLiteral("Aleatoria"), QStringLiteral("abc"), QString(), QStringLiteral("5"), &rotulo, payload);
    EXPECT_FALSE(rotulo.pixmap().isNull());
    EXPECT_FALSE(DesenhaQRCode(QString(2000, QLatin1Char('x'))).isNull());
}
