// The exchange files: lines "ccc-iii = value", the receipt lines within the
// count of field 028, and files the manager has not finished writing.
#include "tef/discado/ArquivoTef.h"

#include <gtest/gtest.h>

using namespace tef;

namespace {

QByteArray Texto(const char *s)
{
    return QByteArray(s).replace("\n", "\r\n");
}

} // namespace

TEST(ArquivoTef, ReadsFieldsAndTheReceiptLinesOfTheCount)
{
    ArquivoTef a;
    ASSERT_EQ(LeArquivoTef(Texto("000-000 = CRT\n"
                                 "001-000 = 093015\n"
                                 "009-000 = 0\n"
                                 "010-000 = REDE X\n"
                                 "028-000 = 3\n"
                                 "029-001 = \"LINHA UM\"\n"
                                 "029-002 = \"  LINHA \"DOIS\"  \"\n"
                                 "030-000 = fora da contagem\n"
                                 "030-000 = APROVADA\n"
                                 "999-999 = 0\n"),
                           a),
              LeituraTef::Completa);
    EXPECT_EQ(a.valor(OPERACAO), "CRT");
    EXPECT_EQ(a.valor(IDENTIFICACAO), "093015");
    EXPECT_TRUE(a.aprovado());
    EXPECT_EQ(a.valor(REDE), "REDE X");
    // The third counted line is not a receipt line: consumed by the count.
    EXPECT_EQ(a.comprovante, (QStringList{"LINHA UM", "  LINHA \"DOIS\"  "}));
    EXPECT_EQ(a.valor(MENSAGEM), "APROVADA");
}

TEST(ArquivoTef, AFileCutShortIsNotReadyYet)
{
    const struct {
        const char *nome;
        const char *texto;
    } casos[] = {
        {"sem a linha final", "000-000 = CRT\n009-000 = 0\n"},
        {"linha cortada no meio", "000-000 = CRT\n00"},
        {"linha que não começa por código, sem o fim", "000-000 = CRT\nxyz-000 = 1\n"},
        {"vazio", ""},
    };
    for (const auto &c : casos) {
        ArquivoTef a;
        EXPECT_EQ(LeArquivoTef(Texto(c.texto), a), LeituraTef::Incompleta) << c.nome;
    }
    // A count running past the end line still ends at it.
    ArquivoTef a;
    EXPECT_EQ(LeArquivoTef(Texto("028-000 = 5\n029-001 = \"A\"\n999-999 = 0\n"), a), LeituraTef::Completa);
    EXPECT_EQ(a.comprovante, QStringList{"A"});
}

TEST(ArquivoTef, AFileWrittenToItsEndWithALineNotUnderstoodIsInvalid)
{
    const struct {
        const char *nome;
        const char *texto;
        const char *erro;
    } casos[] = {
        {"código com letras", "000-000 = CRT\nxyz-000 = 1\n999-999 = 0\n", "linha 2: xyz-000 = 1"},
        {"linha sem código", "000-000 = CRT\n009-000 = 0\nNSU\t1234\n012-000 = 1234\n999-999 = 0\n",
         "linha 3: NSU\t1234"},
    };
    for (const auto &c : casos) {
        ArquivoTef a;
        EXPECT_EQ(LeArquivoTef(Texto(c.texto), a), LeituraTef::Invalida) << c.nome;
        EXPECT_EQ(a.erro, QString::fromUtf8(c.erro)) << c.nome;
        // Nothing past the bad line is taken as read.
        EXPECT_FALSE(a.tem(NSU)) << c.nome;
    }
}

TEST(ArquivoTef, WritesRequestsAndReceiptsWithCrLf)
{
    MontaArquivoTef m;
    m.campo(OPERACAO, "CRT").campo(IDENTIFICACAO, "101010").campo(VALOR, "1234");
    EXPECT_EQ(m.bytes(), QByteArray("000-000 = CRT\r\n001-000 = 101010\r\n003-000 = 1234\r\n999-999 = 0\r\n"));

    const QByteArray r = TextoComprovante({"UM", "", "TRÊS"});
    EXPECT_EQ(r, QByteArray("UM\r\n\r\nTR\xCA" "S\r\n\r\n"));
    // The final empty line is a line of the receipt.
    EXPECT_EQ(LinhasComprovante(r), (QStringList{"UM", "", "TRÊS", ""}));
}

TEST(ArquivoTef, CentsOfTheCancellationBox)
{
    EXPECT_EQ(ValorCentavosFormatado("1234"), "12,34");
    EXPECT_EQ(ValorCentavosFormatado("123456"), "1.234,56");
    EXPECT_EQ(ValorCentavosFormatado("5"), "0,05");
    // Not cents: shown as it came, never as another amount.
    EXPECT_EQ(ValorCentavosFormatado("12a"), "12a");
}
