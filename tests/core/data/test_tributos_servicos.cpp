// Tax and fiscal look-ups: IBPT burden per item (table read once, a refused
// one not read again), GTIN check digit, municipality code, pending NFC-e and
// the fiscal movement type.
#include "core/data/Tributos.h"
#include "core/data/UDM.h"
#include "fiscal/services/IBPTax.h"
#include "platform/ui/ExceptionGuard.h"
#include "tests/core/test_dm_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

// GS1 weights the digits before the last by 3 and 1 in turn, starting with 3 at the right. For
// 7891234000071 the sum is 79, and 1 is missing to the next multiple of ten, which is the last
// digit.
TEST(ValidaGTIN, DigitoVerificadorGS1)
{
    struct Caso {
        const char *codigo;
        bool valido;
    } casos[] = {
        {"7891234000071", true},   // EAN-13
        {"7891234000072", false},  // wrong check digit
        {"96385074", true},        // EAN-8
        {"036000291452", true},    // UPC-A
        {"00012345600012", true},  // GTIN-14
        {"00012345600013", false},
        {"789123400007", false},   // 12 digits whose last is not the check digit
        {"78912340000711", false}, // 14 digits, wrong
        {"1234567", false},        // no GTIN length
        {"78912340A0071", false},
        {" 7891234000071", false}, // blanks are not trimmed before the check
        {"", false},
        {"   ", false},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(ValidaGTIN(QString::fromLatin1(c.codigo)), c.valido) << c.codigo;
}

// Runs each test in a temporary folder and replaces the two IBPT hooks, one giving the table
// version and the other asking for a refresh, so nothing is downloaded and the refreshes can be
// counted.
class TributosServicos : public DmDemo {
protected:
    void SetUp() override
    {
        DmDemo::SetUp();
        ASSERT_TRUE(pasta.isValid());
        anterior = QDir::currentPath();
        // The table file is opened relative to the current folder, so the process moves into the
        // temporary one.
        QDir::setCurrent(pasta.path());
        sEstadoEmpresa = QStringLiteral("GO");
        // The hook reads the member at call time, so a test switches to another version just by
        // assigning versao.
        DefineVersaoIBPT([this] { return versao; });
        DefineAtualizacaoIBPT([this] { ++atualizacoes; });
    }
    void TearDown() override
    {
        // The hooks capture this fixture and must be gone before it is destroyed. The current
        // folder is also put back before the temporary one is deleted with the members.
        DefineVersaoIBPT({});
        DefineAtualizacaoIBPT({});
        QDir::setCurrent(anterior);
        DmDemo::TearDown();
    }
    void GravaTabela(const QString &nome)
    {
        QFile f(QDir(pasta.path()).filePath(nome));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // NCM 22030000 has an exception row ahead of its plain one. Taking the first row found
        // would give 1 + 1 + 1 = 3, so the expected 31.45 also proves that the plain row is
        // preferred.
        f.write("codigo;ex;tipo;descricao;nacionalfederal;importadosfederal;estadual;municipal;vigenciainicio;"
                "vigenciafim;chave;versao;fonte\r\n"
                "22030000;01;0;Cerveja exc;1,00;1,00;1,00;1,00;01/01/2026;30/06/2026;K;25.2.C;IBPT\r\n"
                "22030000;;0;Cerveja de malte;13,45;16,10;18,00;0,00;01/01/2026;30/06/2026;K;25.2.C;IBPT\r\n"
                "19059090;;0;Outros;7,85;9,00;17,00;0,50;01/01/2026;30/06/2026;K;25.2.C;IBPT\r\n"
                "22021000;01;0;So com excecao;4,20;6,10;17,00;0,00;01/01/2026;30/06/2026;K;25.2.C;IBPT\r\n");
    }

    QTemporaryDir pasta;
    QString anterior;
    QString versao = QStringLiteral("25.2.C");
    int atualizacoes = 0;
};

TEST_F(TributosServicos, SomaNacionalEstadualEMunicipalSemOImportado)
{
    GravaTabela(QStringLiteral("TabelaIBPTaxGO25.2.C.csv"));
    // 13.45 + 18.00 + 0.00 = 31.45; the imported rate of 16.10 stays out. In the same way 7.85 +
    // 17.00 + 0.50 = 25.35.
    EXPECT_DOUBLE_EQ(BuscaTaxImposto(QStringLiteral("22030000"), 0), 31.45);
    EXPECT_DOUBLE_EQ(BuscaTaxImposto(QStringLiteral("19059090"), 0), 25.35);
    // Only an exception row for the NCM: that row.
    EXPECT_DOUBLE_EQ(BuscaTaxImposto(QStringLiteral("22021000"), 0), 21.20);
    EXPECT_DOUBLE_EQ(BuscaTaxImposto(QStringLiteral("99999999"), 0), 0.0);
    // No NCM: the product's (product 1 has 19059090).
    EXPECT_DOUBLE_EQ(BuscaTaxImposto(QString(), 1), 25.35);
    // The table was there from the start, so no refresh may have been asked for, not even for the
    // unknown NCM.
    EXPECT_EQ(atualizacoes, 0);
}

TEST_F(TributosServicos, TabelaLidaUmaVezENaoPorItem)
{
    const QString nome = QStringLiteral("TabelaIBPTaxGO25.2.C.csv");
    GravaTabela(nome);
    EXPECT_DOUBLE_EQ(BuscaTaxImposto(QStringLiteral("22030000"), 0), 31.45);
    // All four records are kept, exception rows included; the header does not count.
    const int registros = dm->VUZoIBPTax1().Itens().Count();
    EXPECT_EQ(registros, 4);
    // The file is gone: the next items are still answered from memory.
    ASSERT_TRUE(QFile::remove(QDir(pasta.path()).filePath(nome)));
    for (int i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(BuscaTaxImposto(QStringLiteral("22030000"), 0), 31.45);
    EXPECT_EQ(atualizacoes, 0);

    // A new version is another file: without it, one refresh, then 0.
    versao = QStringLiteral("25.3.A");
    EXPECT_DOUBLE_EQ(BuscaTaxImposto(QStringLiteral("22030000"), 0), 0.0);
    EXPECT_DOUBLE_EQ(BuscaTaxImposto(QStringLiteral("19059090"), 0), 0.0);
    // The refresh hook only counts here, so the file stays missing. The second NCM must not ask
    // again, or every item sold would start a refresh.
    EXPECT_EQ(atualizacoes, 1);
}

TEST_F(TributosServicos, TabelaRecusadaNaoELidaDeNovoPorItem)
{
    const QString arquivo = QDir(pasta.path()).filePath(QStringLiteral("TabelaIBPTaxGO25.2.C.csv"));
    {
        // The inner block closes the file, so its content is on disk before the look-up opens it.
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The state rate of 180,00 is above 100 and makes the only record unusable; with none
        // left, the table as a whole is refused.
        f.write("codigo;ex;tipo;descricao;nacionalfederal;importadosfederal;estadual;municipal;vigenciainicio;"
                "vigenciafim;chave;versao;fonte\r\n"
                "22030000;;0;Cerveja de malte;13,45;16,10;180,00;0,00;01/01/2026;30/06/2026;K;25.2.C;IBPT\r\n");
    }
    EXPECT_DOUBLE_EQ(BuscaTaxImposto(QStringLiteral("22030000"), 0), 0.0);
    // Not looked for again: a missing file would start the refresh.
    ASSERT_TRUE(QFile::remove(arquivo));
    for (int i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(BuscaTaxImposto(QStringLiteral("22030000"), 0), 0.0);
    EXPECT_EQ(atualizacoes, 0);
    QFile log(ExceptionGuard::errorLog().currentFile());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // One entry after four look-ups: the refusal is remembered and not logged again for each item.
    EXPECT_EQ(log.readAll().count("Tabela IBPT recusada"), 1);

    // The next version's table is read.
    versao = QStringLiteral("25.3.A");
    // The refusal holds for its version only, so the new name is tried and read.
    GravaTabela(QStringLiteral("TabelaIBPTaxGO25.3.A.csv"));
    EXPECT_DOUBLE_EQ(BuscaTaxImposto(QStringLiteral("22030000"), 0), 31.45);
}

// One bad line costs its own NCM only; a refused table of a new version
// leaves the one read before in use, as the refusal says.
TEST_F(TributosServicos, LinhaRuimSoTiraSeuNCMETabelaRecusadaMantemAAnterior)
{
    const auto grava = [&](const QString &nome, const QByteArray &registros) {
        QFile f(QDir(pasta.path()).filePath(nome));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("codigo;ex;tipo;descricao;nacionalfederal;importadosfederal;estadual;municipal;vigenciainicio;"
                "vigenciafim;chave;versao;fonte\r\n" + registros);
    };
    // Three of the four records are bad: a rate that is no number, an empty NCM, and a rate of
    // 100,01, just above the limit. The good one must survive them.
    grava(QStringLiteral("TabelaIBPTaxGO25.2.C.csv"),
          "22030000;;0;Cerveja de malte;13,45;16,10;abc;0,00;01/01/2026;30/06/2026;K;25.2.C;IBPT\r\n"
          "19059090;;0;Outros;7,85;9,00;17,00;0,50;01/01/2026;30/06/2026;K;25.2.C;IBPT\r\n"
          ";;0;Sem NCM;7,85;9,00;17,00;0,50;01/01/2026;30/06/2026;K;25.2.C;IBPT\r\n"
          "22021000;;0;Agua;4,20;6,10;100,01;0,00;01/01/2026;30/06/2026;K;25.2.C;IBPT\r\n");
    EXPECT_DOUBLE_EQ(BuscaTaxImposto(QStringLiteral("19059090"), 0), 25.35);
    EXPECT_DOUBLE_EQ(BuscaTaxImposto(QStringLiteral("22030000"), 0), 0.0);
    EXPECT_DOUBLE_EQ(BuscaTaxImposto(QStringLiteral("22021000"), 0), 0.0);
    {
        QFile log(ExceptionGuard::errorLog().currentFile());
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        // Latin-1 is enough for this, because the accented letters checked below have the same
        // codes in Windows-1252.
        const QString texto = QString::fromLatin1(log.readAll()); // the log is Windows-1252
        EXPECT_TRUE(texto.contains(QStringLiteral("Linha 2: alíquota estadual \"abc\""))) << texto.toStdString();
        EXPECT_TRUE(texto.contains(QStringLiteral("Linha 4: Registro inválido, registro sem código NCM!")));
        EXPECT_TRUE(texto.contains(QStringLiteral("Linha 5: alíquota estadual \"100,01\"")));
    }

    versao = QStringLiteral("25.3.A");
    // "nan" could pass a plain conversion to double, so it has to be refused explicitly. As the
    // only record it takes the table down with it, and the rates of 25.2.C keep answering with
    // 25.35.
    grava(QStringLiteral("TabelaIBPTaxGO25.3.A.csv"),
          "19059090;;0;Outros;nan;9,00;17,00;0,50;01/01/2026;30/06/2026;K;25.3.A;IBPT\r\n");
    for (int i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(BuscaTaxImposto(QStringLiteral("19059090"), 0), 25.35);
    // The refused file did exist, and only a missing one asks for a refresh.
    EXPECT_EQ(atualizacoes, 0);
    // Another state's table is no stand-in.
    sEstadoEmpresa = QStringLiteral("SP");
    EXPECT_DOUBLE_EQ(BuscaTaxImposto(QStringLiteral("19059090"), 0), 0.0);
}

TEST_F(TributosServicos, TabelaBaixadaPelaAtualizacaoEUsada)
{
    // Replaces the counting hook with one that also delivers the file. The look-up that asked for
    // the refresh must try the table again and answer 31.45 itself, not just the next one.
    DefineAtualizacaoIBPT([this] {
        ++atualizacoes;
        GravaTabela(QStringLiteral("TabelaIBPTaxGO25.2.C.csv"));
    });
    EXPECT_DOUBLE_EQ(BuscaTaxImposto(QStringLiteral("22030000"), 0), 31.45);
    EXPECT_EQ(atualizacoes, 1);
}

TEST_F(TributosServicos, SemVersaoOuDeOutroEstadoDaZero)
{
    GravaTabela(QStringLiteral("TabelaIBPTaxGO25.2.C.csv"));
    // Without a version there is no file name to look for, so the answer is 0.
    versao.clear();
    EXPECT_DOUBLE_EQ(BuscaTaxImposto(QStringLiteral("22030000"), 0), 0.0);
    versao = QStringLiteral("25.2.C");
    sEstadoEmpresa = QStringLiteral("SP");
    EXPECT_DOUBLE_EQ(BuscaTaxImposto(QStringLiteral("22030000"), 0), 0.0);
    // The one refresh belongs to SP, whose file is missing; the call without a version asked for
    // none.
    EXPECT_EQ(atualizacoes, 1);
}

TEST_F(TributosServicos, MunicipioPorNomeCodigoEPadrao)
{
    Executa(QStringLiteral("INSERT INTO MUNICIPIOS (CODIGO_MUNICIPIO, DESCRICAO, UF) VALUES "
                           "(2111003, 'SAO RAIMUNDO DAS MANGABEIRAS', 'MA')"));
    Executa(QStringLiteral("INSERT INTO MUNICIPIOS (CODIGO_MUNICIPIO, DESCRICAO, UF) VALUES (5201405, 'APARECIDA DE GOIANIA', 'GO')"));
    // City and state are passed as variables because the look-up rewrites them with the row it
    // found. The shortened name finds the row in MA although the state says GO.
    QString cidade = QStringLiteral("S R DAS MANGABEIRAS"), uf = QStringLiteral("GO");
    EXPECT_EQ(BuscaCodigoMunicipio(cidade, uf, 0, 5208707), 2111003);
    EXPECT_EQ(cidade, QStringLiteral("SAO RAIMUNDO DAS MANGABEIRAS"));
    EXPECT_EQ(uf, QStringLiteral("MA"));

    // Accents and letter case do not matter for the match, neither in the name nor in the state.
    cidade = QStringLiteral("Aparecida de Goiânia");
    uf = QStringLiteral("go");
    EXPECT_EQ(BuscaCodigoMunicipio(cidade, uf, 0, 5208707), 5201405);

    cidade = QStringLiteral("CIDADE QUE NAO EXISTE");
    uf = QStringLiteral("GO");
    // The last argument is the default code. When the name is not found, its row supplies the code
    // as well as the city and state.
    EXPECT_EQ(BuscaCodigoMunicipio(cidade, uf, 0, 5208707), 5208707);
    EXPECT_EQ(cidade, QStringLiteral("Goiânia"));
    EXPECT_EQ(uf, QStringLiteral("GO"));

    cidade.clear();
    uf.clear();
    // With no name to search for, the code in the third argument decides, ahead of the default.
    EXPECT_EQ(BuscaCodigoMunicipio(cidade, uf, 3550308, 5208707), 3550308);
    EXPECT_EQ(uf, QStringLiteral("SP"));
}

TEST_F(TributosServicos, MunicipioSemPadraoTerminaComZero)
{
    // With the default's own row gone, falling back to it finds nothing either. The look-up has to
    // stop there with 0 and leave the typed city as it was, not fall back over and over.
    Executa(QStringLiteral("DELETE FROM MUNICIPIOS WHERE CODIGO_MUNICIPIO = 5208707"));
    QString cidade = QStringLiteral("CIDADE QUE NAO EXISTE"), uf = QStringLiteral("GO");
    EXPECT_EQ(BuscaCodigoMunicipio(cidade, uf, 0, 5208707), 0);
    EXPECT_EQ(cidade, QStringLiteral("CIDADE QUE NAO EXISTE"));
    EXPECT_EQ(BuscaCodigoMunicipio(cidade, uf, 0, 1234), 0);
}

TEST_F(TributosServicos, NFCePendentesDaEmpresa)
{
    // The demo sales may already include pending ones, so the test checks the increase and not a
    // total.
    const int antes = ContaNFCePendentes();
    // Each string holds the values in the column order of the INSERT below. A NULL protocol and an
    // empty one both mean pending, and both environments, 'P' and 'H', count.
    const char *vendas[] = {
        "901, 1, 1, 'P', NULL, 'N'",   // pending
        "902, 1, 2, 'H', '', 'N'",     // pending
        "903, 1, 3, 'P', '1520', 'N'", // authorized
        "904, 1, 4, 'P', NULL, 'S'",   // voided
        "905, 2, 1, 'P', NULL, 'N'",   // other company
    };
    for (const char *v : vendas)
        Executa(QStringLiteral("INSERT INTO VENDAS (COD_VEN, COD_EMP, NFCE_NUM, NFCE_AMBIENTE, NFCE_PROTOCOLO, "
                               "INUTILIZADA) VALUES (%1)")
                    .arg(QLatin1String(v)));
    EXPECT_EQ(ContaNFCePendentes(), antes + 2);
    dm->IBDatabaseServer.close();
    dm->IBDatabase.close();
    // Not reachable and not reconnected: 0.
    TDM::EncerraAplicacao = [] {};
    // Both databases point to a file that does not exist, so no connection can be made again.
    dm->IBDatabaseServer.setDatabaseName(pasta.path() + QStringLiteral("/nada.fdb"));
    dm->IBDatabase.setDatabaseName(pasta.path() + QStringLiteral("/nada.fdb"));
    EXPECT_EQ(ContaNFCePendentes(), 0);
    // The handler is static and would stay in force for later tests.
    TDM::EncerraAplicacao = nullptr;
}

TEST_F(TributosServicos, TipoDeMovimentoFiscalDaVenda)
{
    Executa(QStringLiteral("INSERT INTO VENDAS (COD_VEN, COD_EMP, COD_CAI, COD_ES) VALUES (910, 1, 1, 1)"));
    // COD_ES_F = 0 means the register has no fiscal type of its own, so the sale keeps type 1.
    // Once it is 5, the same call moves the sale to 5.
    Executa(QStringLiteral("UPDATE CAIXA SET COD_ES = 1, COD_ES_F = 0 WHERE COD_CAI = 1"));
    AtualizaESVendaFiscal(910);
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COD_ES FROM VENDAS WHERE COD_VEN = 910")), 1);
    Executa(QStringLiteral("UPDATE CAIXA SET COD_ES_F = 5 WHERE COD_CAI = 1"));
    AtualizaESVendaFiscal(910);
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COD_ES FROM VENDAS WHERE COD_VEN = 910")), 5);
    EXPECT_TRUE(prompt.registros().isEmpty());
    // QString treats null and empty as equal, so either one passes here.
    EXPECT_EQ(ConsultaNCMWeb(QStringLiteral("cerveja")), QString());
}

} // namespace
