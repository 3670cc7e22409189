// PAF-ECF movement file: a fixture month of a fiscal-printer register,
// compared byte for byte with a file assembled by hand from the record
// layouts (tests/core/data/dados/movimento_paf_marco.txt).
#include "tests/core/test_dm_fixture.h"

#include "core/data/MovimentoPafEcf.h"
#include "platform/base/Win1252.h"

#include <QDir>
#include <QFile>

namespace {

// Exports one register's fiscal movement for a period and checks the resulting file, its name, the
// message shown and the failures. SetUp moves the process into the temporary home, writes the
// identification file there and completes the data of register 1, all of which GeraMovimento needs
// before it can run. Marco then adds the month's rows, mixed with rows of other periods, registers
// and companies that the export has to leave out. The remaining tests cover a period without
// movement, refused exports, and the field and file name formats without a database export.
class MovimentoPaf : public DmDemo {
protected:
    void SetUp() override
    {
        DmDemo::SetUp();
        // The current folder belongs to the whole process, so it is kept here for TearDown to
        // restore.
        pastaAntes = QDir::currentPath();
        // The export writes PAF_ECF below the current folder; without this the files would land
        // wherever the tests were started.
        QDir::setCurrent(home.path());
        EscreveIdentificacao(7);
        // The national code 050102 and the last 14 characters of the serial number,
        // 10100011223344, become the start of the file name. The UPDATE relies on the demo
        // database already having register 1 of company 1; without that row it would change
        // nothing.
        Executa(QStringLiteral(
            "UPDATE CAIXA SET R01_NUMERO_SERIE = 'BE091010100011223344', R01_MF_ADICIONAL = 'A', R01_TIPO_ECF = 'ECF-IF', "
            "R01_MARCA_ECF = 'MARCA TESTE', R01_MODELO_ECF = 'MODELO X', R01_VERSAO_SB = '01.00.05', "
            "R01_DATAHORA_SB = NULL, R01_CNPJ_USUARIO = '12345678000195', R01_IE_USUARIO = ' 123456789 ', "
            "R01_NUMERO_USUARIO = 1, CODIGO_NACIONAL_IDENTIFICACAO = '050102' WHERE COD_CAI = 1 AND COD_EMP = 1"));
    }
    void TearDown() override
    {
        // Leaves the temporary folder before the base class tears down.
        QDir::setCurrent(pastaAntes);
        DmDemo::TearDown();
    }
    void EscreveIdentificacao(int linhas)
    {
        // Seven lines make a complete file; linhas may ask for fewer to build an incomplete one,
        // but never for more, since the list is indexed directly.
        const QStringList texto = {QStringLiteral("11.222.333/0001-81"), QStringLiteral("10.123.456-7"),
                                   QStringLiteral("98765"), QStringLiteral("ZELKORSOFT SISTEMAS LTDA"),
                                   QStringLiteral("PDV-NFCE ZELKORSOFT"), QStringLiteral("1.0"),
                                   QStringLiteral("0123456789ABCDEF0123456789ABCDEF")};
        // Truncating lets a test call this again to replace the file, for instance going from six
        // lines back to seven.
        QFile f(home.filePath(QStringLiteral("PAF_ZELKOR.QXT")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        for (int i = 0; i < linhas; ++i) {
            // Checks that the encoding can be undone for each line, so a wrong export is not
            // blamed on a damaged identity. A failed ASSERT leaves only this helper; the test goes
            // on.
            ASSERT_EQ(DecodificaTexto(CodificaTexto(texto[i])), texto[i]);
            // The encoded text is written as Windows-1252 bytes with CRLF, one item per line.
            f.write(win1252::encode(CodificaTexto(texto[i])) + "\r\n");
        }
    }
    // Two Z reductions of March (and others that must stay out), their
    // totalizers, two fiscal receipts with three items, other documents and
    // payment means.
    void Marco()
    {
        // Reductions 1 and 2 count; 3 is of April, 4 of register 2, 5 of company 2. The one with
        // the lower code has the later date, so ordering by code and by date give different files.
        // Sale 503 has no receipt number and 504 is of register 2, document 3 is of February and
        // payment 4 of register 2. Some rows are irregular on purpose of coverage: the index ' F1'
        // has a leading space, and the item of sale 502 uses group 9, which has no row in
        // INDICE_ECF.
        for (const char *s : {
                 "INSERT INTO PRODUTO (COD_PRO, CODIGO_BARRA_PRO, NOME_PRO, DESC_CUPOM, CODIGO_UNIDADE_SAIDA, TIPO_PRODUCAO) "
                 "VALUES (9001, '7890000000017', 'ARROZ', 'ARROZ TIPO 1 5KG', 1, 'T')",
                 "INSERT INTO PRODUTO (COD_PRO, CODIGO_BARRA_PRO, NOME_PRO, DESC_CUPOM, CODIGO_UNIDADE_SAIDA, TIPO_PRODUCAO) "
                 "VALUES (9002, '2000041', 'QUEIJO', 'QUEIJO MUSSARELA KG', 2, 'P')",
                 "INSERT INTO PRODUTO (COD_PRO, CODIGO_BARRA_PRO, NOME_PRO, DESC_CUPOM, CODIGO_UNIDADE_SAIDA) "
                 "VALUES (9003, '7890000000031', 'SABAO', 'SABAO EM BARRA', 99)",
                 "INSERT INTO MAPA_RESUMO (CODIGO, DATA, CHECKOUT, COD_EMP, CONT_REDUCAO, COO_FINAL, "
                 "CONTADOR_REINICIO_OPERACAO, DATA_EMISSAO, HORA_EMISSAO, GT_INICIAL, GT_FINAL) "
                 "VALUES (1, '2026-03-10', 1, 1, 15, 1234, 2, '2026-03-11', '08:05:09', 1000.00, 1234.56)",
                 "INSERT INTO MAPA_RESUMO (CODIGO, DATA, CHECKOUT, COD_EMP, CONT_REDUCAO, COO_FINAL, "
                 "CONTADOR_REINICIO_OPERACAO, DATA_EMISSAO, HORA_EMISSAO, GT_INICIAL, GT_FINAL) "
                 "VALUES (2, '2026-03-09', 1, 1, 14, 1100, 2, '2026-03-10', '07:00:00', 900.00, 1000.00)",
                 "INSERT INTO MAPA_RESUMO (CODIGO, DATA, CHECKOUT, COD_EMP, CONT_REDUCAO) VALUES (3, '2026-04-01', 1, 1, 16)",
                 "INSERT INTO MAPA_RESUMO (CODIGO, DATA, CHECKOUT, COD_EMP, CONT_REDUCAO) VALUES (4, '2026-03-10', 2, 1, 7)",
                 "INSERT INTO MAPA_RESUMO (CODIGO, DATA, CHECKOUT, COD_EMP, CONT_REDUCAO) VALUES (5, '2026-03-10', 1, 2, 8)",
                 "INSERT INTO ITENS_MAPA_RESUMO (CODIGO, INDICE_R03, VALOR, COD_GRP, COD_EMP) VALUES (1, 'T1800', 150.50, 2, 1)",
                 "INSERT INTO ITENS_MAPA_RESUMO (CODIGO, INDICE_R03, VALOR, COD_GRP, COD_EMP) VALUES (1, 'F1', 84.06, 1, 1)",
                 "INSERT INTO ITENS_MAPA_RESUMO (CODIGO, INDICE_R03, VALOR, COD_GRP, COD_EMP) VALUES (1, 'I1', 9.99, 3, 2)",
                 "INSERT INTO ITENS_MAPA_RESUMO (CODIGO, INDICE_R03, VALOR, COD_GRP, COD_EMP) VALUES (2, 'T1800', 100.00, 2, 1)",
                 "INSERT INTO ITENS_MAPA_RESUMO (CODIGO, INDICE_R03, VALOR, COD_GRP, COD_EMP) VALUES (3, 'T1800', 1.00, 2, 1)",
                 "DELETE FROM INDICE_ECF",
                 "INSERT INTO INDICE_ECF (COD_CAI, COD_EMP, COD_GRP, INDICE_R03) VALUES (1, 1, 2, 'T1800')",
                 "INSERT INTO INDICE_ECF (COD_CAI, COD_EMP, COD_GRP, INDICE_R03) VALUES (1, 1, 1, ' F1')",
                 "INSERT INTO VENDAS (COD_VEN, DATA_VEN, COD_EMP, COD_CAI, CUPOM_FISCAL_VEN, R04_CCF, TOTAL_VEN, "
                 "DESCONTO_VEN, CANCELADA_VEN, R04_NOME_CLIENTE, R04_CNPJ_CLIENTE) "
                 "VALUES (501, '2026-03-10', 1, 1, '1230', 45, 19.00, 1.00, 0, 'MARIA DA SILVA', '123.456.789-09')",
                 "INSERT INTO VENDAS (COD_VEN, DATA_VEN, COD_EMP, COD_CAI, CUPOM_FISCAL_VEN, R04_CCF, TOTAL_VEN, "
                 "DESCONTO_VEN, CANCELADA_VEN) VALUES (502, '2026-03-15', 1, 1, '1231', 46, 5.99, 0, 1)",
                 "INSERT INTO VENDAS (COD_VEN, DATA_VEN, COD_EMP, COD_CAI, TOTAL_VEN) VALUES (503, '2026-03-15', 1, 1, 8.00)",
                 "INSERT INTO VENDAS (COD_VEN, DATA_VEN, COD_EMP, COD_CAI, CUPOM_FISCAL_VEN, TOTAL_VEN) "
                 "VALUES (504, '2026-03-15', 1, 2, '77', 8.00)",
                 "INSERT INTO ITENS_VENDA (COD_VEN, ORDEM, COD_PRO, QUANT, VALOR, DESCONTO, COD_GRP_ICMS, CANCELADO, "
                 "TIPO_PRODUCAO) VALUES (501, 1, 9001, 1.5, 10.000, 0.50, 2, 0, 'T')",
                 "INSERT INTO ITENS_VENDA (COD_VEN, ORDEM, COD_PRO, QUANT, VALOR, DESCONTO, COD_GRP_ICMS, CANCELADO) "
                 "VALUES (501, 2, 9002, 0.350, 39.900, 0, 1, 1)",
                 "INSERT INTO ITENS_VENDA (COD_VEN, ORDEM, COD_PRO, QUANT, VALOR, DESCONTO, COD_GRP_ICMS, CANCELADO) "
                 "VALUES (502, 1, 9003, 1, 5.990, 0, 9, 0)",
                 "INSERT INTO ITENS_VENDA (COD_VEN, ORDEM, COD_PRO, QUANT, VALOR) VALUES (503, 1, 9003, 1, 8.000)",
                 "INSERT INTO OUTROS_DOCUMENTOS_ECF (CODIGO, COO, GNF, GRG, CDC, DESCRICAO, DATA_FINAL, HORA_FINAL, "
                 "COD_CAI, COD_EMP) VALUES (1, 1240, 12, 0, 0, 'RV', '2026-03-10', '18:30:00', 1, 1)",
                 "INSERT INTO OUTROS_DOCUMENTOS_ECF (CODIGO, COO, GNF, GRG, CDC, DESCRICAO, DATA_FINAL, HORA_FINAL, "
                 "COD_CAI, COD_EMP) VALUES (2, 1241, 13, 1, 1, 'CN', '2026-03-12', '09:00:00', 1, 1)",
                 "INSERT INTO OUTROS_DOCUMENTOS_ECF (CODIGO, COO, DESCRICAO, DATA_FINAL, COD_CAI, COD_EMP) "
                 "VALUES (3, 1200, 'RV', '2026-02-28', 1, 1)",
                 "INSERT INTO MEIOS_PAGAMENTOS_ECF (CODIGO, COD_CAI, COD_EMP, COO, CCF, GNF, MEIO_PAGAMENTO, VALOR_PAGO, DATA) "
                 "VALUES (1, 1, 1, 1230, 45, 0, 'DINHEIRO', 10.00, '2026-03-10')",
                 "INSERT INTO MEIOS_PAGAMENTOS_ECF (CODIGO, COD_CAI, COD_EMP, COO, CCF, GNF, MEIO_PAGAMENTO, VALOR_PAGO, DATA) "
                 "VALUES (2, 1, 1, 1230, 45, 0, 'CARTAO CREDITO', 9.00, '2026-03-10')",
                 "INSERT INTO MEIOS_PAGAMENTOS_ECF (CODIGO, COD_CAI, COD_EMP, COO, CCF, GNF, MEIO_PAGAMENTO, VALOR_PAGO, DATA) "
                 "VALUES (3, 1, 1, 1231, 46, 0, 'DINHEIRO', 5.99, '2026-03-15')",
                 "INSERT INTO MEIOS_PAGAMENTOS_ECF (CODIGO, COD_CAI, COD_EMP, COO, CCF, MEIO_PAGAMENTO, VALOR_PAGO, DATA) "
                 "VALUES (4, 2, 1, 77, 9, 'DINHEIRO', 8.00, '2026-03-15')",
             })
            Executa(QString::fromUtf8(s));
    }
    static QByteArray Le(const QString &caminho)
    {
        QFile f(caminho);
        // A missing file and an empty one both give an empty array, so a caller that compares two
        // results must first check that one has content.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The folder to go back to after the test.
    QString pastaAntes;
};

TEST_F(MovimentoPaf, MonthOfTheFixtureIsByteIdenticalToTheHandBuiltFile)
{
    Marco();
    TMovimentoPafEcf paf(*DM);
    // The last argument 1 dates the name by the end of the period and names the file in the
    // message; the test of the empty period passes 0 for the other form.
    const QString caminho = paf.GeraMovimento(1, QDate(2026, 3, 1), QDate(2026, 3, 31), 1);
    // Three parts make the name: 050102, then 10100011223344 from the serial number, then 31032026
    // for 31 March 2026.
    EXPECT_EQ(caminho, QDir(home.path()).filePath(QStringLiteral("PAF_ECF/05010210100011223344" "31032026.TXT")));
    const QByteArray esperado = Le(pdv::test::sourceDir() + QStringLiteral("/tests/core/data/dados/movimento_paf_marco.txt"));
    // Without this, a missing reference file and a missing export would compare as equal.
    ASSERT_FALSE(esperado.isEmpty());
    const QByteArray gerado = Le(caminho);
    const QList<QByteArray> a = gerado.split('\n'), b = esperado.split('\n');
    // Comparing line by line names the record that differs. It stops at the shorter file, so the
    // whole comparison below is what catches missing or extra lines.
    for (int i = 0; i < qMin(a.size(), b.size()); ++i)
        EXPECT_EQ(a[i].toStdString(), b[i].toStdString()) << "linha " << i + 1;
    EXPECT_EQ(gerado, esperado);
    // The message shows a fixed C:\PAF_ECF folder, while the file itself is under the current
    // folder.
    EXPECT_EQ(prompt.textos(PromptKind::Aviso),
              QStringList{QStringLiteral("Arquivo C:\\PAF_ECF\\0501021010001122334431032026.TXT gerado com sucesso")});
}

TEST_F(MovimentoPaf, EmptyPeriodWritesOnlyTheHeaderAndTagZeroDatesTheFileToday)
{
    Marco();
    TMovimentoPafEcf paf(*DM);
    // Marco has rows for 2026 only, so January 2025 finds the register but no movement.
    const QString caminho = paf.GeraMovimento(1, QDate(2025, 1, 1), QDate(2025, 1, 31), 0);
    // The name ends in 10032026 although the period ends in January 2025: with 0 the date is the
    // program's current day, which is 10 March 2026 in this fixture.
    EXPECT_TRUE(caminho.endsWith(QStringLiteral("/PAF_ECF/0501021010001122334410032026.TXT"))) << caminho.toStdString();
    const QList<QByteArray> linhas = Le(caminho).split('\n');
    // A single record ending in a line break splits into the record and an empty tail, hence 2.
    ASSERT_EQ(linhas.size(), 2); // one record and the end of its line
    EXPECT_TRUE(linhas[0].startsWith("R01BE091010100011223344"));
    // The record closes with the period, 20250101 and 20250131, followed by 3.50. The split took
    // only the line feed, so the carriage return is still there.
    EXPECT_TRUE(linhas[0].endsWith("20250101202501313.50\r"));
    EXPECT_EQ(prompt.textos(PromptKind::Aviso),
              QStringList{QStringLiteral("Arquivo(s) gerado com sucesso na pasta C:\\PAF_ECF")});
}

TEST_F(MovimentoPaf, FailuresLeaveNoFileBehind)
{
    TMovimentoPafEcf paf(*DM);
    // An identity file of six lines stops the export before anything is written.
    EscreveIdentificacao(6);
    EXPECT_THROW(paf.GeraMovimento(1, QDate(2026, 3, 1), QDate(2026, 3, 31), 1), ErroMovimentoPaf);
    // An absent identity file must stop the export just as an incomplete one does.
    QFile::remove(home.filePath(QStringLiteral("PAF_ZELKOR.QXT")));
    EXPECT_THROW(paf.GeraMovimento(1, QDate(2026, 3, 1), QDate(2026, 3, 31), 1), ErroMovimentoPaf);
    // With the identity complete again, the next failure can only come from the last argument, 2,
    // which is neither of the two accepted above.
    EscreveIdentificacao(7);
    EXPECT_THROW(paf.GeraMovimento(1, QDate(2026, 3, 1), QDate(2026, 3, 31), 2), ErroMovimentoPaf);
    // The list is also empty when the folder does not exist, so this holds whether or not an
    // attempt got as far as creating it.
    EXPECT_TRUE(QDir(home.filePath(QStringLiteral("PAF_ECF"))).entryList(QDir::Files).isEmpty());
    // Failures reach the caller as exceptions alone; showing them to the operator is left to that
    // caller.
    EXPECT_TRUE(prompt.registros().isEmpty());
}

TEST_F(MovimentoPaf, FieldFormatsAndFileNames)
{
    using T = TMovimentoPafEcf;
    // The amounts are the final and initial totals of reduction 1 in Marco. Their difference,
    // 234.56, equals its two totalizers of company 1, 150.50 and 84.06.
    EXPECT_EQ(T::V(Currency::fromDouble(1234.56) - Currency::fromDouble(1000), 14), QStringLiteral("00000000023456"));
    EXPECT_EQ(T::V(Currency::fromDouble(1234.5), 8), QStringLiteral("00123450"));
    EXPECT_EQ(T::V(Currency::fromDouble(-2.5), 6), QStringLiteral("000250"));
    EXPECT_EQ(T::Q(Currency::fromDouble(1.5), 7), QStringLiteral("0001500"));
    EXPECT_EQ(T::N(QStringLiteral("12345678"), 6), QStringLiteral("12345678"));
    EXPECT_EQ(T::A(QStringLiteral("ABC"), 5), QStringLiteral("ABC  "));
    // Of a 20-character serial number only the last 14 enter the name, so the leading BE0910 is
    // dropped.
    EXPECT_EQ(T::NomeArquivo(QStringLiteral("050102"), QStringLiteral("BE091010100011223344"), QDate(2026, 3, 31)),
              QStringLiteral("0501021010001122334431032026.TXT"));
    // The outer spaces go first, leaving 12 characters; two zeros on the left then bring them to
    // 14: 00BE0910101000.
    EXPECT_EQ(T::NomeArquivo(QStringLiteral("050102"), QStringLiteral(" BE0910101000 "), QDate(2026, 3, 31)),
              QStringLiteral("05010200BE091010100031032026.TXT"));
    // An empty national code adds nothing and is not padded, so the name starts at the serial
    // number. Its 15 digits lose the first one, and day and month keep their leading zeros:
    // 02012026.
    EXPECT_EQ(T::NomeArquivo(QString(), QStringLiteral("123456789012345"), QDate(2026, 1, 2)),
              QStringLiteral("2345678901234502012026.TXT"));
}

} // namespace
