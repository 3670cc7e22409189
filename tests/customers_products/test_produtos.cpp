// The product screens and rules against the demo database: the look-up and
// its keyword search, the combo fills, the promotion run, the quick product
// registration, the price changes and the checkout's product dialogs.
#include "tests/customers_products/apoio_produtos.h"

#include "customers_products/rules/AtualizaPromocao.h"
#include "customers_products/rules/MontaCombobox.h"
#include "customers_products/rules/PesquisaProdutos.h"
#include "customers_products/rules/PrecosProduto.h"
#include "customers_products/screens/Combos.h"
#include "customers_products/screens/UAlteracaoDePrecoCodBarra.h"
#include "customers_products/screens/UCadProdutoSimplificado.h"
#include "customers_products/screens/UConsProd.h"
#include "customers_products/screens/UDialogosProduto.h"
#include "platform/ui/CurrencyEdit.h"
#include "sale/rules/EstadoVenda.h"
#include "sale/screens/EditValor.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Seeds four products on top of the demo data before each test, each unlike the others in one way
// the tests lean on: a full set of prices, the same words in reverse order, no bar code, or
// inactive. The base SetUp runs first, so the rows go into the database it has prepared. Tests
// build a screen, fill its fields, call its handlers directly and then read back the screen, the
// recorded prompts or the table.
class Produtos : public TelasProdutos {
protected:
    void SetUp() override
    {
        TelasProdutos::SetUp();
        // The price choice goes back to its default before each test, because tests below set
        // these variables to other columns or tables and the screens read them.
        sTipoPreco.clear();
        sTipoPreco2.clear();
        bTabelaPrecoPrazo = false;
        bPrecoAtacado = false;
        // The four prices 20, 21, 18 and 19 all differ, so the number alone tells which column a
        // screen read.
        Executa(QStringLiteral(
            "INSERT INTO PRODUTO (COD_PRO, CODIGO_BARRA_PRO, NOME_PRO, DESC_CUPOM, CODIGO_UNIDADE_SAIDA, VALOR_PRO, "
            "PRECO_PRAZO_PRO, VALOR_ATACADO_PRO, PRECO_PRAZO_ATACADO_PRO, ATIVO_PRO, CODIGO_TIPO) VALUES "
            "(100, '7890000001001', 'ARROZ AGULHINHA TIPO 1', 'ARROZ AGULHINHA', 1, 20, 21, 18, 19, 'S', 1)"));
        // Holds ARROZ and TIPO in the opposite order to product 100, and is of type 2, which the
        // type filter needs to pick it out.
        Executa(QStringLiteral("INSERT INTO PRODUTO (COD_PRO, CODIGO_BARRA_PRO, NOME_PRO, DESC_CUPOM, VALOR_PRO, "
                               "ATIVO_PRO, CODIGO_TIPO) VALUES (101, '7890000001018', 'TIPO ARROZ', 'TIPO ARROZ', 9, 'S', 2)"));
        // The doubled quote is SQL's way to write one apostrophe, so the stored name is BISCOITO
        // O'BRIEN. Its bar code is NULL, for the capture that must be refused.
        Executa(QStringLiteral("INSERT INTO PRODUTO (COD_PRO, CODIGO_BARRA_PRO, NOME_PRO, DESC_CUPOM, VALOR_PRO, "
                               "ATIVO_PRO) VALUES (102, NULL, 'BISCOITO O''BRIEN', 'BISCOITO', 3, 'S')"));
        // Inactive, with the four-digit bar code 0077 that the scale label 2007700123456 carries
        // after its leading 2.
        Executa(QStringLiteral("INSERT INTO PRODUTO (COD_PRO, CODIGO_BARRA_PRO, NOME_PRO, DESC_CUPOM, VALOR_PRO, "
                               "ATIVO_PRO) VALUES (103, '0077', 'LINGUICA TOSCANA KG', 'LINGUICA', 22.5, 'N')"));
    }

    // Reads only the rows loaded so far, so a result longer than one page needs LeProximaPagina
    // first. Sorting makes the comparison independent of the list's order, while a product listed
    // twice still shows up as a difference.
    QList<int> Codigos(TFrmConsProd &f)
    {
        QList<int> r;
        for (int i = 0; i < f.RegistrosEncontrados(); ++i)
            r << f.QConsProd->value(i, QStringLiteral("COD_PRO")).asInteger();
        std::sort(r.begin(), r.end());
        return r;
    }
};

// ------------------------------------------------------------------- look-up

TEST_F(Produtos, PalavraChaveEmOrdemTextoLigadoECriterios)
{
    struct Caso {
        int criterio, situacao;
        const char *texto;
        QList<int> codigos;
    };
    // ARROZ TIPO leaves out product 101, which has both words but reversed; product 1 comes from
    // the demo data. ProNome with TIPO gives only 101, since it matches the start of the name,
    // although 100 also contains the word. The ProTodos cases reach 103 in spite of its being
    // inactive.
    const Caso casos[] = {
        {ProPalavraChave, ProAtivos, "ARROZ TIPO", {1, 100}},  // both words, in that order
        {ProPalavraChave, ProAtivos, "AGULHINHA", {100}},      // a rare word: read through the word index
        {ProPalavraChave, ProAtivos, "O'BRIEN", {102}},
        {ProPalavraChave, ProAtivos, "%_", {}},                 // plain characters, not wildcards
        {ProPalavraChave, ProAtivos, "TOSCANA", {}},            // inactive
        {ProPalavraChave, ProDesativados, "TOSCANA", {103}},
        {ProNome, ProAtivos, "TIPO", {101}},
        {ProNome, ProAtivos, "ARROZ' OR ''='", {}},
        {ProCodBarras, ProTodos, "0077", {103}},
        {ProCodigo, ProTodos, "102", {102}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.texto);
        // A new screen for each case keeps the filters and rows of one case out of the next.
        TFrmConsProd f;
        f.RDG->setItemIndex(c.criterio);
        f.RdgAtivo->setItemIndex(c.situacao);
        f.EdtConsulta->setText(QString::fromUtf8(c.texto));
        f.Consulta();
        EXPECT_EQ(Codigos(f), c.codigos);
        // Texts of one or two characters are exempt, because something like %_ could stand in the
        // statement for reasons of its own.
        EXPECT_FALSE(f.Sql().contains(QString::fromUtf8(c.texto)) && QString::fromUtf8(c.texto).size() > 2)
            << "the typed text is bound, never part of the statement";
    }
    // An empty or non-numeric code lists every active product, filtered by type.
    for (const char *texto : {"", "ABC"}) {
        TFrmConsProd f;
        f.RDG->setItemIndex(ProCodigo);
        f.EdtConsulta->setText(QString::fromLatin1(texto));
        f.Consulta();
        // The first search loads one page only; all pages must be read before the count can equal
        // the table's total.
        while (f.QConsProd->LeProximaPagina()) {
        }
        EXPECT_EQ(f.RegistrosEncontrados(), Inteiro(QStringLiteral("SELECT COUNT(*) FROM PRODUTO WHERE ATIVO_PRO = 'S'")));
        // The item is looked up by its full text, code included. Only product 101 is expected, the
        // one seeded with type 2.
        f.ComboClassif->setCurrentIndex(f.ComboClassif->findText(QStringLiteral("[02] PRODUTO ACABADO")));
        f.Consulta();
        EXPECT_EQ(Codigos(f), QList<int>({101}));
    }
    // The rule is asked directly here, since the rows found would be the same whichever way they
    // were read. Prepara comes first because it is what settles whether the word index is used.
    PesquisaProdutos p(&dm->IBDatabase, &dm->IBTransaction);
    FiltroProdutos filtro;
    filtro.texto = QStringLiteral("AGULHINHA");
    p.Prepara(filtro);
    EXPECT_TRUE(p.UsaIndicePalavras());
    // Covers the whole test: none of the odd texts above may have raised a warning.
    EXPECT_TRUE(prompt.textos(PromptKind::Aviso).isEmpty()) << prompt.textos(PromptKind::Aviso).join('|').toStdString();
}

TEST_F(Produtos, PalavrasDoIndiceLidasEmOrdemDeNomePaginaAPagina)
{
    // Each insert takes the highest code plus one, so code order is CASAL, CASACO, CASA, PRATO.
    // That differs from name order, and a list sorted by code would fail below.
    for (const char *nome : {"CASAL PRATA", "CASACO AZUL", "CASA AMARELA", "PRATO CASADO"})
        Executa(QStringLiteral("INSERT INTO PRODUTO (COD_PRO, NOME_PRO, ATIVO_PRO) VALUES ((SELECT MAX(COD_PRO) + 1 FROM PRODUTO), "
                               "'%1', 'S')")
                    .arg(QLatin1String(nome)));
    // Creates codes 500 to 629, named LATA TESTE 000 to LATA TESTE 129. The zero padding makes
    // name order equal code order; without it 10 would sort before 2.
    Executa(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 130) DO BEGIN INSERT INTO PRODUTO "
                           "(COD_PRO, NOME_PRO, ATIVO_PRO) VALUES (500 + :I, 'LATA TESTE ' || LPAD(:I, 3, '0'), 'S'); "
                           "I = I + 1; END END"));
    {
        TFrmConsProd f;
        // The typed word also matches inside longer ones: CASACO, CASAL and, as the second word of
        // its name, CASADO.
        f.EdtConsulta->setText(QStringLiteral("CASA"));
        f.Consulta();
        QStringList nomes;
        for (int i = 0; i < f.RegistrosEncontrados(); ++i)
            nomes << f.QConsProd->value(i, QStringLiteral("NOME_PRO")).asString();
        EXPECT_EQ(nomes, QStringList({QStringLiteral("CASA AMARELA"), QStringLiteral("CASACO AZUL"),
                                      QStringLiteral("CASAL PRATA"), QStringLiteral("PRATO CASADO")}));
    }
    // Every one of them holds "LATA" twice: each comes once, and the pages go on.
    Executa(QStringLiteral("UPDATE PRODUTO SET NOME_PRO = NOME_PRO || ' LATA' WHERE COD_PRO >= 500"));
    // LATA TESTE matches from the start of its words, ATA TES only from inside them. Both must
    // give the same rows in the same pages.
    for (const char *texto : {"LATA TESTE", "ATA TES"}) {
        TFrmConsProd f;
        f.EdtConsulta->setText(QLatin1String(texto));
        f.Consulta();
        // Consulta stops after exactly one full page; the rest comes only on request.
        EXPECT_EQ(f.RegistrosEncontrados(), f.QConsProd->TamanhoPagina()) << texto;
        while (f.QConsProd->LeProximaPagina()) {
        }
        // An assertion rather than an expectation, so that the loop below never reads rows that
        // are not there.
        ASSERT_EQ(f.RegistrosEncontrados(), 130) << texto;
        // Row i must be code 500 + i, which exposes a row repeated, skipped or out of order at a
        // page boundary.
        for (int i = 0; i < 130; ++i)
            ASSERT_EQ(f.QConsProd->value(i, QStringLiteral("COD_PRO")).asInteger(), 500 + i) << texto;
    }
}

// The index keeps only a name's first 40 characters and each spelling of a
// word apart: a word past them, and every spelling, is still found, in name
// order.
TEST_F(Produtos, PalavrasAlemDoInicioDoNomeEGrafiasDaPalavra)
{
    // PISCINA starts at character 49 of the first name, beyond the 40 that are indexed. The
    // escapes are the Latin-1 letters É and é, which is why the names are converted with
    // fromLatin1.
    for (const char *nome : {"CASA DE PRAIA COM VARANDA AMPLA E JARDIM GRANDE PISCINA AZUL", "CAFE TORRADO MOIDO B",
                             "CAF\xc9 TORRADO MOIDO A", "caf\xe9 torrado moido C", "PISCINA DE CASA"})
        Executa(QStringLiteral("INSERT INTO PRODUTO (COD_PRO, NOME_PRO, ATIVO_PRO) VALUES ((SELECT MAX(COD_PRO) + 1 FROM PRODUTO), "
                               "'%1', 'S')")
                    .arg(QString::fromLatin1(nome)));
    struct Caso {
        const char *texto;
        QStringList nomes;
    };
    // Word order still counts: CASA PISCINA must not return PISCINA DE CASA, nor the other way
    // round. In the last case the name ending in B comes before the one ending in A, because E
    // sorts ahead of É earlier in the name.
    const Caso casos[] = {
        {"CASA PISCINA", {QStringLiteral("CASA DE PRAIA COM VARANDA AMPLA E JARDIM GRANDE PISCINA AZUL")}},
        {"PRAIA PISCINA AZUL", {QStringLiteral("CASA DE PRAIA COM VARANDA AMPLA E JARDIM GRANDE PISCINA AZUL")}},
        {"PISCINA CASA", {QStringLiteral("PISCINA DE CASA")}},
        {"CAFE MOIDO", {QStringLiteral("CAFE TORRADO MOIDO B"), QString::fromLatin1("CAF\xc9 TORRADO MOIDO A"),
                        QString::fromLatin1("caf\xe9 torrado moido C")}},
    };
    for (const Caso &c : casos) {
        TFrmConsProd f;
        f.EdtConsulta->setText(QLatin1String(c.texto));
        f.Consulta();
        QStringList nomes;
        for (int i = 0; i < f.RegistrosEncontrados(); ++i)
            nomes << f.QConsProd->value(i, QStringLiteral("NOME_PRO")).asString();
        EXPECT_EQ(nomes, c.nomes) << c.texto;
    }
}

// The first part captures product 100 under each price table; the second shows that a product
// without a bar code cannot be captured.
TEST_F(Produtos, CapturaNaVendaPelaTabelaDePrecoESemCodigoDeBarrasRecusa)
{
    struct Caso {
        bool prazo, atacado;
        const char *preco;
    };
    // The two flags pick one of four columns: neither gives VALOR_PRO (20), wholesale alone
    // VALOR_ATACADO_PRO (18), term alone PRECO_PRAZO_PRO (21), and both PRECO_PRAZO_ATACADO_PRO
    // (19).
    for (const Caso &c : {Caso{false, false, "20.0000"}, Caso{false, true, "18.0000"}, Caso{true, false, "21.0000"},
                          Caso{true, true, "19.0000"}}) {
        bTabelaPrecoPrazo = c.prazo;
        bPrecoAtacado = c.atacado;
        TFrmConsProd f;
        f.Tag = 0;
        f.RDG->setItemIndex(ProCodigo);
        f.EdtConsulta->setText(QStringLiteral("100"));
        f.Consulta();
        f.CapturaProduto(false);
        EXPECT_EQ(f.Capturado().codProduto, 100);
        EXPECT_EQ(f.Capturado().codigoBarra, QStringLiteral("7890000001001"));
        EXPECT_EQ(f.Capturado().descricao, QStringLiteral("ARROZ AGULHINHA"));
        EXPECT_EQ(f.Capturado().preco.toPlainString(), QLatin1String(c.preco));
        // A successful capture also closes the dialog as accepted, which is how a caller can tell
        // it from a cancelled one.
        EXPECT_EQ(f.result(), int(QDialog::Accepted));
    }
    TFrmConsProd f;
    // The screen has to be shown first, otherwise the later visibility check would say nothing
    // about whether the refused capture left it open.
    f.show();
    f.RDG->setItemIndex(ProCodigo);
    f.EdtConsulta->setText(QStringLiteral("102"));
    f.Consulta();
    f.CapturaProduto(false);
    // Code 0 means nothing was captured.
    EXPECT_EQ(f.Capturado().codProduto, 0);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(prompt.textos(PromptKind::Atencao), QStringList({QStringLiteral("Produto sem Código de Barras")}));
}

TEST_F(Produtos, ColunasDePrecoSoDaListaESegundaColunaOcultaQuandoIgual)
{
    // Both settings name the same column, so the second one would only repeat the first. It must
    // be absent from the grid altogether, hence columnOf giving -1.
    Executa(QStringLiteral("UPDATE PARAMETROS SET PAF_TIPO_PRECO = 'PRECO_PRAZO_PRO', PAF_TIPO_PRECO2 = 'PRECO_PRAZO_PRO'"));
    {
        TFrmConsProd f;
        EXPECT_EQ(f.QConsProd->columnOf(QStringLiteral("VALOR2_PRO")), -1);
        const int col = f.QConsProd->columnOf(QStringLiteral("VALOR_TABELA"));
        // Stops the test if the column is missing, since -1 is no valid index for the header and
        // value reads that follow.
        ASSERT_GE(col, 0);
        EXPECT_EQ(f.QConsProd->headerData(col, Qt::Horizontal).toString(), QStringLiteral("VR. VP"));
        f.RDG->setItemIndex(ProCodigo);
        f.EdtConsulta->setText(QStringLiteral("100"));
        f.Consulta();
        // The column shows the chosen table's price; the capture still reads the product's own.
        EXPECT_EQ(f.QConsProd->value(0, QStringLiteral("VALOR_TABELA")).asCurrency().toPlainString(),
                  QStringLiteral("21.0000"));
    }
    // Neither value is the name of a price column. The search must still run and find products,
    // with no trace of the text in its statement.
    sTipoPreco = QStringLiteral("VALOR_PRO FROM PRODUTO; --");
    sTipoPreco2 = QStringLiteral("NENHUM");
    TFrmConsProd f;
    f.RDG->setItemIndex(ProPalavraChave);
    f.EdtConsulta->setText(QStringLiteral("ARROZ"));
    f.Consulta();
    EXPECT_FALSE(f.Sql().contains(QStringLiteral("--")));
    EXPECT_GE(f.RegistrosEncontrados(), 2);
}

TEST_F(Produtos, AberturaNoCadastroSoComUmProduto)
{
    // No product has code 999, so no screen may be created and the shared pointer to it stays
    // null.
    AbreCadastroProdutoPorCodigo(999);
    EXPECT_TRUE(FrmCadProdutoSimplificado.isNull());
    AbreCadastroProdutoPorCodigo(103); // inactive products too
    ASSERT_FALSE(FrmCadProdutoSimplificado.isNull());
    EXPECT_EQ(FrmCadProdutoSimplificado->edtNome->text(), QStringLiteral("LINGUICA TOSCANA KG"));
    EXPECT_FALSE(FrmCadProdutoSimplificado->CheckAtivo->isChecked());
    EXPECT_TRUE(FrmCadProdutoSimplificado->BtnAlterar->isEnabled());
    // The screen outlives the call that opened it. The test deletes it so that it does not stay
    // behind for the next one.
    delete FrmCadProdutoSimplificado.data();
}

// -------------------------------------------------------------- combo fills

TEST_F(Produtos, ItensDeComboEPosicao)
{
    // Three edge cases for the fills: a name with spaces around it, a code wider than the
    // four-digit padding, and a unit with an empty description.
    Executa(QStringLiteral("INSERT INTO SECAO (COD_SEC, NOME_SEC) VALUES (7, '  FRIOS  ')"));
    Executa(QStringLiteral("INSERT INTO SECAO (COD_SEC, NOME_SEC) VALUES (12345, 'GRANDE')"));
    Executa(QStringLiteral("INSERT INTO UNIDADE_MEDIDA (CODIGO, DESCRICAO, APELIDO) VALUES (9, '', 'XX')"));
    // The caption becomes the first item, under code 0. Codes are padded to four digits, so 7
    // reads [0007], while 12345 keeps its five digits instead of being cut.
    const QStringList secoes = MontaComboSecao(QStringLiteral("SELECIONE"));
    EXPECT_EQ(secoes.first(), QStringLiteral("[0000] SELECIONE"));
    EXPECT_TRUE(secoes.contains(QStringLiteral("[0007] FRIOS")));
    EXPECT_TRUE(secoes.contains(QStringLiteral("[12345] GRANDE")));
    // A unit without a description is left out of the list.
    EXPECT_FALSE(MontaComboUnidadeMedida(QString()).join('|').contains(QStringLiteral("[0009]")));
    EXPECT_EQ(MontaComboTipoProduto(QStringLiteral("TODOS")).first(), QStringLiteral("[00] TODOS"));
    // A table name that is not a plain identifier yields an empty list, without even the caption
    // item.
    EXPECT_TRUE(MontaComboGenerico(QStringLiteral("SECAO; DROP"), QStringLiteral("COD_SEC"), QStringLiteral("NOME_SEC"),
                                   QStringLiteral("X"))
                    .isEmpty());

    QComboBox c;
    PreencheCombo(&c, secoes);
    PosicionaCombo(0, 4, &c);
    EXPECT_EQ(c.currentIndex(), 0);
    PosicionaCombo(12345, 4, &c); // a wide code is found by its whole number
    EXPECT_EQ(c.currentText(), QStringLiteral("[12345] GRANDE"));
    EXPECT_EQ(CodigoCombo(&c), 12345);
    // An unknown code clears the selection rather than leaving the previous item chosen.
    // CodigoCombo then returns 0, the same value the caption item gives, so 0 means no real choice
    // in both cases.
    PosicionaCombo(777, 4, &c);
    EXPECT_EQ(c.currentIndex(), -1);
    EXPECT_EQ(CodigoCombo(&c), 0);
    // The code is the number inside the brackets: the 1 before them and the x after them are
    // ignored.
    EXPECT_EQ(CodigoItemCombo(QStringLiteral("Conta 1 [007]x")), 7);
}

// ---------------------------------------------------------------- promotions

TEST_F(Produtos, PromocoesSobrepostasFicaAQueTerminaPrimeiroEOutrasEmpresasDeFora)
{
    const QDate hoje = dDataHoraAtual.date();
    // Start and end are given in days relative to hoje. The company is passed as text so that NULL
    // can be written, which stands for a promotion of every company. The other three prices are
    // fixed: 1 wholesale, NULL for term and 2 for term wholesale.
    auto promocao = [&](int cod, int pro, const char *emp, int inicio, int fim, const char *valor) {
        Executa(QStringLiteral("INSERT INTO PROMOCOES (COD_PROMOCAO, COD_PRO, COD_EMP, DATA_INICIO, DATA_TERMINO, "
                               "VALOR_PROMOCAO, VALOR_PROMOCAO_ATACADO, VALOR_PROMOCAO_PRAZO, "
                               "VALOR_PROMOCAO_PRAZO_ATACADO) VALUES (%1, %2, %3, '%4', '%5', %6, 1, NULL, 2)")
                    .arg(cod)
                    .arg(pro)
                    .arg(QLatin1String(emp), hoje.addDays(inicio).toString(Qt::ISODate),
                         hoje.addDays(fim).toString(Qt::ISODate), QLatin1String(valor)));
    };
    promocao(1, 1, "NULL", -5, 20, "19.90"); // ends on the 20th
    promocao(2, 1, "1", 0, 10, "18.90");     // ends on the 10th: wins
    promocao(3, 2, "2", -1, 10, "7.00");     // another company
    promocao(4, 3, "NULL", 1, 10, "3.00");   // starts tomorrow
    Executa(QStringLiteral("UPDATE PRODUTO SET PROMOCAO_PRO = 4.5 WHERE COD_PRO = 4")); // an old promotion
    Executa(QStringLiteral("UPDATE PRODUTO SET PRECO_PROGRAMADO = 30 WHERE COD_PRO = 5"));

    // Runs for company 1, with the programmed prices switched off by the last argument.
    const ResultadoPromocoes r =
        AtualizaPromocoes(dm->IBDatabase, dm->IBTransaction, hoje, dDataHoraAtual, 1, false);
    // Counts promotions, not products: numbers 1 and 2 both apply to product 1.
    EXPECT_EQ(r.aplicadas, 2);
    // The term price was NULL in the promotion and must arrive as zero. A NULL in any of these
    // columns would turn the whole concatenation into NULL and fail the comparison.
    EXPECT_EQ(Valor(QStringLiteral("SELECT PROMOCAO_PRO || '/' || PROMOCAO_ATACADO_PRO || '/' || PROMOCAO_PRAZO_PRO || "
                                   "'/' || DATA_TERMINO_PROMOCAO FROM PRODUTO WHERE COD_PRO = 1"))
                  .toString(),
              QStringLiteral("18.900/1.000/0.000/") + hoje.addDays(10).toString(Qt::ISODate));
    EXPECT_EQ(Valor(QStringLiteral("SELECT PROMOCAO_PRO FROM PRODUTO WHERE COD_PRO = 2")).toString(), QStringLiteral("0"));
    EXPECT_EQ(Valor(QStringLiteral("SELECT PROMOCAO_PRO FROM PRODUTO WHERE COD_PRO = 3")).toString(), QStringLiteral("0"));
    // Product 4 has no promotion in force, so the run takes its old 4.5 back to zero.
    EXPECT_EQ(Valor(QStringLiteral("SELECT PROMOCAO_PRO FROM PRODUTO WHERE COD_PRO = 4")).toString(), QStringLiteral("0"));
    // Without the box the programmed price waits.
    EXPECT_EQ(Valor(QStringLiteral("SELECT VALOR_PRO || '/' || PRECO_PROGRAMADO FROM PRODUTO WHERE COD_PRO = 5")).toString(),
              QStringLiteral("7.290/30.000"));
    // With the last argument true, the programmed 30 becomes the sale price and is then zeroed, so
    // a later run does not apply it again.
    AtualizaPromocoes(dm->IBDatabase, dm->IBTransaction, hoje, dDataHoraAtual, 1, true);
    EXPECT_EQ(Valor(QStringLiteral("SELECT VALOR_PRO || '/' || PRECO_PROGRAMADO FROM PRODUTO WHERE COD_PRO = 5")).toString(),
              QStringLiteral("30.000/0.000"));
}

TEST_F(Produtos, FalhaNoMeioDaAtualizacaoDeixaOsPrecosComoEstavam)
{
    const QDate hoje = dDataHoraAtual.date();
    Executa(QStringLiteral("UPDATE PRODUTO SET PROMOCAO_PRO = 4.5, DATA_TERMINO_PROMOCAO = '2026-03-09' WHERE COD_PRO = 1"));
    Executa(QStringLiteral("CREATE EXCEPTION E_TESTE_PROMOCAO 'falha no meio'"));
    // The trigger sees each update of PRODUTO but raises only for the price 99.99, so the other
    // updates of the run go through and the failure comes from one product alone.
    Executa(QStringLiteral("CREATE TRIGGER T_TESTE_PROMOCAO FOR PRODUTO BEFORE UPDATE AS BEGIN IF (NEW.PROMOCAO_PRO = "
                           "99.99) THEN EXCEPTION E_TESTE_PROMOCAO; END"));
    Executa(QStringLiteral("INSERT INTO PROMOCOES (COD_PROMOCAO, COD_PRO, DATA_INICIO, DATA_TERMINO, VALOR_PROMOCAO) "
                           "VALUES (1, 2, '%1', '%2', 5)")
                .arg(hoje.toString(Qt::ISODate), hoje.addDays(3).toString(Qt::ISODate)));
    Executa(QStringLiteral("INSERT INTO PROMOCOES (COD_PROMOCAO, COD_PRO, DATA_INICIO, DATA_TERMINO, VALOR_PROMOCAO) "
                           "VALUES (2, 3, '%1', '%2', 99.99)")
                .arg(hoje.toString(Qt::ISODate), hoje.addDays(2).toString(Qt::ISODate)));
    // The error must reach the caller, not be swallowed by the run.
    EXPECT_ANY_THROW(AtualizaPromocoes(dm->IBDatabase, dm->IBTransaction, hoje, dDataHoraAtual, 1, false));
    // The promotion of product 1 had ended and would have been cleared; product 2 had a valid one
    // worth 5. Both keep their former values, so the run is undone as a whole.
    EXPECT_EQ(Valor(QStringLiteral("SELECT PROMOCAO_PRO FROM PRODUTO WHERE COD_PRO = 1")).toString(), QStringLiteral("4.5"));
    EXPECT_EQ(Valor(QStringLiteral("SELECT PROMOCAO_PRO FROM PRODUTO WHERE COD_PRO = 2")).toString(), QStringLiteral("0"));
}

// ------------------------------------------------------- quick registration

class CadastroProduto : public Produtos {
protected:
    void SetUp() override
    {
        Produtos::SetUp();
        // With this setting at N the tests type a single price, and the first one expects the
        // wholesale prices to take the same value.
        Executa(QStringLiteral("UPDATE PARAMETROS SET EXIBIR_PRODUTO_VR_ATACADO = 'N'"));
    }
    // Starts a record and fills it but does not save, so a test can still set the tax group or
    // unit before calling BtnGravarClick. An empty barra means no bar code; valor must be a valid
    // number, because the parse result is used unchecked.
    void Novo(TFrmCadProdutoSimplificado &f, const QString &nome, const QString &barra, const char *valor)
    {
        f.BtnNovo->click();
        f.edtNome->setText(nome);
        f.EdtCodBarra->setText(barra);
        f.EdtValor->setValue(*Currency::parse(QLatin1String(valor)));
    }
};

TEST_F(CadastroProduto, SemCodigoDeBarrasGanhaOProprioCodigoETributosDoGrupo)
{
    TFrmCadProdutoSimplificado f;
    f.show();
    ASSERT_TRUE(f.BtnGravar->isEnabled()) << prompt.textos(PromptKind::Atencao).join('|').toStdString();
    Novo(f, QStringLiteral("PAO DE QUEIJO MINEIRINHO"), QString(), "30");
    // Tax group 2 is the source of the 060 and 5405 expected below.
    PosicionaCombo(2, 4, f.cbxTributacao);
    f.BtnGravarClick();
    const int codigo = f.cod_pro->text().toInt();
    // 103 is the highest code seeded by the fixture. If the save was refused the field holds no
    // new code, and the test stops here with the prompts as explanation.
    ASSERT_GT(codigo, 103) << prompt.textos(PromptKind::Atencao).join('|').toStdString();
    EXPECT_EQ(Valor(QStringLiteral("SELECT CODIGO_BARRA_PRO || '/' || CST_CF_EST || '/' || CFOP_VENDAS_CF_EST || '/' || "
                                   "VALOR_ATACADO_PRO || '/' || PRECO_PRAZO_ATACADO_PRO || '/' || TRIBUTACAOAUTOMATICO "
                                   "FROM PRODUTO WHERE COD_PRO = %1")
                      .arg(codigo))
                  .toString(),
              QString::number(codigo) + QStringLiteral("/060/5405/30.000/30.000/S"));
    EXPECT_FALSE(f.BtnGravar->isEnabled());
    EXPECT_TRUE(f.BtnAlterar->isEnabled());
    // The new product is found by its name's words at once.
    TFrmConsProd c;
    c.EdtConsulta->setText(QStringLiteral("MINEIRINHO"));
    c.Consulta();
    EXPECT_EQ(c.RegistrosEncontrados(), 1);
}

// Another station registers a product with the next code while this one
// saves one without a bar code: the code is drawn again, never refused.
TEST_F(CadastroProduto, SemCodigoDeBarrasDuasEstacoesNuncaTomamOMesmoCodigo)
{
    const int maximo = Inteiro(QStringLiteral("SELECT MAX(COD_PRO) FROM PRODUTO"));
    // The flag is atomic because both threads use it at once. The error text needs no such care:
    // the main thread reads it only after join.
    std::atomic<bool> inserido{false};
    std::string erro;
    // The other station gets its own connection and transaction, so its uncommitted row competes
    // with this one's save as a separate machine's would.
    std::thread outra([&] {
        try {
            auto c = base->connect();
            pdv::db::Transaction tr(c.get());
            pdv::db::Query q(c.get(), &tr);
            q.setSQL(QStringLiteral("INSERT INTO PRODUTO (COD_PRO, NOME_PRO, CODIGO_BARRA_PRO, ATIVO_PRO) VALUES "
                                    "(%1, 'DA OUTRA ESTACAO', '%1', 'S')")
                         .arg(maximo + 1));
            q.execSQL();
            inserido = true;
            // Committed while this station waits on the same code.
            std::this_thread::sleep_for(std::chrono::milliseconds(800));
            tr.commit();
        } catch (const std::exception &e) {
            // The flag is raised on failure too, or the main thread would wait for ever. The
            // exception must also be caught here, since one that leaves a thread ends the program.
            erro = e.what();
            inserido = true;
        }
    });
    // The save starts only once the other row is inserted, while its transaction is normally still
    // open; that overlap is what the test is about.
    while (!inserido)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    TFrmCadProdutoSimplificado f;
    f.show();
    Novo(f, QStringLiteral("BOLO DE FUBA"), QString(), "12");
    PosicionaCombo(2, 4, f.cbxTributacao);
    f.BtnGravarClick();
    // Joining comes before any ASSERT, because an early return with the thread still joinable
    // would terminate the whole test program.
    outra.join();
    ASSERT_TRUE(erro.empty()) << erro;
    // The other station holds maximo + 1, so this product must end up with the next code, as its
    // own bar code too.
    EXPECT_EQ(f.cod_pro->text().toInt(), maximo + 2) << prompt.textos(PromptKind::Atencao).join('|').toStdString();
    EXPECT_EQ(Valor(QStringLiteral("SELECT CODIGO_BARRA_PRO FROM PRODUTO WHERE NOME_PRO = 'BOLO DE FUBA'")).toString(),
              QString::number(maximo + 2));
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(*) FROM PRODUTO WHERE COD_PRO > %1").arg(maximo)), 2);
}

// The code drawn for a product without a bar code is already another
// product's bar code (committed by another station before the check, or
// typed by hand): nobody typed it, so it is drawn again, never refused.
TEST_F(CadastroProduto, SemCodigoDeBarrasCodigoQueJaEBarrasDeOutroESorteadoDeNovo)
{
    const int maximo = Inteiro(QStringLiteral("SELECT MAX(COD_PRO) FROM PRODUTO"));
    // The next two codes are both made bar codes of existing products, so one new draw is not
    // enough: maximo + 1 and maximo + 2 are passed over and maximo + 3 is taken.
    Executa(QStringLiteral("UPDATE PRODUTO SET CODIGO_BARRA_PRO = '%1' WHERE COD_PRO = %2").arg(maximo + 1).arg(maximo));
    Executa(QStringLiteral("UPDATE PRODUTO SET CODIGO_BARRA_PRO = '%1' WHERE COD_PRO = %2").arg(maximo + 2).arg(maximo - 1));
    TFrmCadProdutoSimplificado f;
    f.show();
    Novo(f, QStringLiteral("BOLO DE MILHO"), QString(), "15");
    PosicionaCombo(2, 4, f.cbxTributacao);
    f.BtnGravarClick();
    EXPECT_TRUE(prompt.textos(PromptKind::Atencao).isEmpty()) << prompt.textos(PromptKind::Atencao).join('|').toStdString();
    EXPECT_EQ(f.cod_pro->text().toInt(), maximo + 3);
    EXPECT_EQ(Valor(QStringLiteral("SELECT CODIGO_BARRA_PRO FROM PRODUTO WHERE NOME_PRO = 'BOLO DE MILHO'")).toString(),
              QString::number(maximo + 3));
}

TEST_F(CadastroProduto, CodigoDeBarrasDeEmbalagemOuDeProdutoEUnidadeRecusados)
{
    TFrmCadProdutoSimplificado f;
    f.show();
    // Three refusals in turn: the bar code of a package, the bar code of product 100, and a free
    // bar code with no unit chosen.
    Novo(f, QStringLiteral("CERVEJA LATA"), QStringLiteral("1789123400179"), "4");
    f.BtnGravarClick();
    Novo(f, QStringLiteral("CERVEJA LATA"), QStringLiteral("7890000001001"), "4");
    f.BtnGravarClick();
    Novo(f, QStringLiteral("CERVEJA LATA"), QStringLiteral("7890000009999"), "4");
    f.cbxUnidadeMedida->setCurrentIndex(0);
    f.BtnGravarClick();
    // The tab with index 1 is in front after the missing unit is refused.
    EXPECT_EQ(f.PageControl1->currentIndex(), 1);
    // One message per attempt, in this order, shows that each save stops at its first problem.
    EXPECT_EQ(prompt.textos(PromptKind::Atencao),
              QStringList({QStringLiteral("Codigo de Barra ja cadastrado em uma embalagem!"),
                           QStringLiteral("Codigo de Barra ja cadastrado em um produto!"),
                           QStringLiteral("Unidade Não informada")}));
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(*) FROM PRODUTO WHERE NOME_PRO = 'CERVEJA LATA'")), 0);
}

TEST_F(CadastroProduto, AlteracaoMantemColunasForaDaListaEExclusaoInativaApaga)
{
    // Product 103 was seeded without these codes. TIPO_PRODUCAO and the N in TRIBUTACAOAUTOMATICO
    // are the values to watch: a new product is saved with S there, so an edit that rewrote the
    // column would show.
    Executa(QStringLiteral("UPDATE PRODUTO SET TIPO_PRODUCAO = 'P', TRIBUTACAOAUTOMATICO = 'N', COD_TRIBUTACAO = 1, "
                           "COD_SEC = 1, COD_LAB = 1, CODIGO_UNIDADE_ENTRADA = 1 WHERE COD_PRO = 103"));
    // A stock row that has to disappear together with its product.
    Executa(QStringLiteral("INSERT INTO ESTOQUE (COD_PRO, CODIGO_LOCAL_ESTOQUE, COD_EMP, ESTOQUE) VALUES (103, 1, 1, 5)"));
    TFrmCadProdutoSimplificado f;
    f.show();
    ASSERT_TRUE(CarregaProdutoNoCadastro(&f, 103, false));
    f.BtnAlterarClick();
    f.EdtValor->setValue(Currency::fromInt(25));
    f.BtnGravarClick();
    EXPECT_EQ(Valor(QStringLiteral("SELECT VALOR_PRO || '/' || TIPO_PRODUCAO || '/' || TRIBUTACAOAUTOMATICO FROM PRODUTO "
                                   "WHERE COD_PRO = 103"))
                  .toString(),
              QStringLiteral("25.000/P/N"));
    // The answer is queued before the click, because the question is asked while BtnExcluirClick
    // is running.
    prompt.respondeSim();
    f.BtnExcluirClick();
    // Product 103 is inactive, and deleting it removes the row itself.
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(*) FROM PRODUTO WHERE COD_PRO = 103")), 0);
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(*) FROM ESTOQUE WHERE COD_PRO = 103")), 0);
}

// ------------------------------------------------------------- price changes

TEST_F(Produtos, RegrasDePreco)
{
    const Currency custo = Currency::fromInt(60), margem = Currency::fromInt(40);
    // With true the margin is a share of the sale price: 60 / (1 - 0.40) = 100. With false it is
    // added to the cost: 60 x 1.40 = 84.
    EXPECT_EQ(PrecoPelaMargem(custo, margem, true)->toPlainString(), QStringLiteral("100.0000"));
    EXPECT_EQ(PrecoPelaMargem(custo, margem, false)->toPlainString(), QStringLiteral("84.0000"));
    // A margin of 100% of the sale price would divide by zero, so there is no result.
    EXPECT_FALSE(PrecoPelaMargem(custo, Currency::fromInt(100), true).has_value());
    // The second argument is a percentage taken off: 20 less 10% is 18.
    EXPECT_EQ(PrecoAtacado(Currency::fromInt(20), Currency::fromInt(10)).toPlainString(), QStringLiteral("18.0000"));
    // A 13-digit label starting with 2 holds the product's code in the next four digits: 2 0077
    // 00123456 gives 0077. With the second argument true the code is kept whole.
    EXPECT_EQ(ChaveAlteracaoPreco(QStringLiteral("2007700123456"), false, 4), QStringLiteral("0077"));
    EXPECT_EQ(ChaveAlteracaoPreco(QStringLiteral("2007700123456"), true, 4), QStringLiteral("2007700123456"));
    // Fourteen digits do not form a scale label, so the text is used as it stands even though it
    // starts with 2.
    EXPECT_EQ(ChaveConsultaPreco(QStringLiteral("20077001234567"), 4), QStringLiteral("20077001234567"));
    EXPECT_TRUE(NcmAceito(QStringLiteral("19")));
    EXPECT_FALSE(NcmAceito(QStringLiteral("1905")));
}

TEST_F(Produtos, AlteracaoPorEtiquetaDeBalancaComPrecoUnicoRecopiaTributos)
{
    // CST_CF_EST starts as 000, unlike the 060 of tax group 2, so that the copy made by the update
    // can be seen.
    Executa(QStringLiteral("UPDATE PRODUTO SET ATIVO_PRO = 'S', COD_TRIBUTACAO = 2, COD_NCM = '22021000', "
                           "CST_CF_EST = '000' WHERE COD_PRO = 103"));
    TfrmAlteracaoDePrecoCodBarra f;
    f.show();
    f.CheckPrecoUnico->setChecked(true);
    // Called by hand because setChecked does not emit the clicked signal.
    f.PrecoUnicoClick();
    f.EdtCodBarra->setText(QStringLiteral("2007700123456"));
    f.BuscaCodigo();
    ASSERT_TRUE(f.ProdutoCarregado());
    EXPECT_EQ(f.lblDescricao->text(), QStringLiteral("LINGUICA"));
    EXPECT_FALSE(f.edtCodNcm->isEnabled());
    f.EdtValor->setValue(*Currency::parse(QStringLiteral("24.9")));
    // The password answer has to be in place before the update, which asks for it; pedidos then
    // shows which permission was requested.
    LiberaSenhas(true);
    f.btnAtualizarClick();
    EXPECT_EQ(pedidos, QStringList({QStringLiteral("A00104")})) << prompt.textos(PromptKind::Atencao).join('|').toStdString();
    // The single price 24.9 goes to all four columns, and the tax code changes from 000 to that of
    // group 2.
    EXPECT_EQ(Valor(QStringLiteral("SELECT VALOR_PRO || '/' || PRECO_PRAZO_PRO || '/' || VALOR_ATACADO_PRO || '/' || "
                                   "PRECO_PRAZO_ATACADO_PRO || '/' || CST_CF_EST FROM PRODUTO WHERE COD_PRO = 103"))
                  .toString(),
              QStringLiteral("24.900/24.900/24.900/24.900/060"));
    // A successful update empties the screen, so a second press cannot repeat it on the same
    // product.
    EXPECT_FALSE(f.ProdutoCarregado());

    // A four-digit NCM is refused.
    f.EdtCodBarra->setText(QStringLiteral("0077"));
    f.BuscaCodigo();
    // The NCM box was locked for this product above, so it is enabled by hand to let a wrong code
    // reach the check.
    f.edtCodNcm->setEnabled(true);
    f.edtCodNcm->setText(QStringLiteral("2202"));
    f.btnAtualizarClick();
    EXPECT_TRUE(prompt.textos(PromptKind::Atencao).contains(QStringLiteral("Codigo NCM Inválido")));
}

// --------------------------------------------------------- the sale's dialogs

TEST_F(Produtos, ConsultaDePrecoAchaEmbalagemEEtiquetaDeBalanca)
{
    struct Caso {
        const char *codigo, *descricao;
    };
    // A null description marks the case that is checked by product code instead: the package must
    // lead to product 25.
    const Caso casos[] = {
        {"1789123400179", nullptr}, // a package: its product's name and price
        {"2007700123456", "LINGUICA"},
        {"7890000001001", "ARROZ AGULHINHA"},
    };
    for (const Caso &c : casos) {
        TfrmConsultaPreco f;
        f.EdtCodBarra->setText(QLatin1String(c.codigo));
        f.EdtCodBarraEnter();
        if (c.descricao)
            EXPECT_EQ(f.lblDescricao->text(), QLatin1String(c.descricao));
        else
            EXPECT_EQ(f.edtCodPro->text(), QStringLiteral("25"));
    }
    TfrmConsultaPreco f;
    // setText cuts its text at the maximum length, so the limit is raised to let all fifteen
    // digits through to the check.
    f.EdtCodBarra->setMaxLength(20);
    f.EdtCodBarra->setText(QStringLiteral("123456789012345"));
    f.EdtCodBarraEnter();
    // The list holds this one message only, so none of the three valid codes above caused a
    // warning.
    EXPECT_EQ(prompt.textos(PromptKind::Atencao), QStringList({QStringLiteral("Codigo de Barras Inválido")}));
}

TEST_F(Produtos, EscolhaDaColunaDePrecoPeloTecladoEAlteracaoNaVenda)
{
    {
        TfrmConsTipoPreco f;
        f.show();
        // The choice is made by a key on the numeric keypad; 3 stands for the wholesale column.
        QTest::keyClick(&f, Qt::Key_3, Qt::KeypadModifier);
        EXPECT_EQ(f.edtTipo->text(), QStringLiteral("VALOR_ATACADO_PRO"));
    }
    {
        TfrmConsTipoPreco f;
        f.show();
        QTest::keyClick(&f, Qt::Key_Escape);
        // Leaving with Escape still gives a usable column, the normal sale price.
        EXPECT_EQ(f.edtTipo->text(), QStringLiteral("VALOR_PRO"));
    }
    TfrmAlteracaoDePreco f;
    // The dialog is filled directly, without a search. Product 101 was seeded with VALOR_PRO
    // alone, so the other three prices can only come from this update.
    f.edtCodPro->setText(QStringLiteral("101"));
    f.edtCodNcm->setText(QStringLiteral("19059090"));
    f.EdtValor->setValue(*Currency::parse(QStringLiteral("12.5")));
    LiberaSenhas(true);
    f.btnAtualizarClick();
    EXPECT_EQ(Valor(QStringLiteral("SELECT VALOR_PRO || '/' || PRECO_PRAZO_PRO || '/' || VALOR_ATACADO_PRO || '/' || "
                                   "PRECO_PRAZO_ATACADO_PRO || '/' || COD_NCM FROM PRODUTO WHERE COD_PRO = 101"))
                  .toString(),
              QStringLiteral("12.500/12.500/12.500/12.500/19059090"));
}

} // namespace
