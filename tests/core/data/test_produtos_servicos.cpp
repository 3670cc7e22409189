// Product services of the central data module on the demo shop: bar code,
// price factor of the sale type, stock, related items, expiry dates, tax
// group of an NCM and the tax copy into automatic products; the item's
// look-ups write nothing to disk.
#include "core/data/Produtos.h"
#include "core/data/UDM.h"
#include "core/data/untFuncoesBanco.h"
#include "tests/core/test_dm_fixture.h"

#include <gtest/gtest.h>

namespace {

// The tests share the demo shop and the data module dm. Several pick low product codes such as 3,
// 4 or 7 and count on what the demo data holds for them, so a change there can shift the expected
// counts.
class ProdutosServicos : public DmDemo {
protected:
    // Returns the first column of the first row as text, read in a transaction of its own, so it
    // sees only what the service under test has committed. No row gives a null QString. The locals
    // are destroyed in reverse order: query, then transaction, then connection.
    QString Texto(const QString &sql)
    {
        auto c = base->connect();
        pdv::db::Transaction tr(c.get());
        pdv::db::Query q(c.get(), &tr);
        q.setSQL(sql);
        q.open();
        return q.isEmpty() ? QString() : q.field(0).asString();
    }
};

// The first three fields are strings because they are pasted into the UPDATE text: the two
// percentages as bare SQL numbers, tabela between quotes, so a trailing blank reaches the column.
struct CasoFator {
    const char *acrescimo;
    const char *desconto;
    const char *tabela;
    double fator;
    bool prazo;
};

TEST_F(ProdutosServicos, TabelaPrecoEscolheOFatorEATabelaAPrazo)
{
    // A discount wins over a surcharge; "P" (trailing blank or not) marks
    // the credit price table.
    const CasoFator casos[] = {
        {"10", "0", "N", 1.10, false},
        {"10", "5", "P", 0.95, true},
        {"0", "0", "", 1.0, false},
        {"0", "12.5", "P ", 0.875, true},
    };
    // Each case rewrites the same row, so TabelaPreco has to read the table afresh on each call; a
    // factor kept from the first case would fail in the second.
    for (const CasoFator &c : casos) {
        Executa(QStringLiteral("UPDATE TIPO_VENDA SET ACRESCIMO_TPV = %1, DESCONTO_TPV = %2, TABELA_PRECO_TPV = '%3' "
                               "WHERE COD_TPV = 1")
                    .arg(QLatin1String(c.acrescimo), QLatin1String(c.desconto), QLatin1String(c.tabela)));
        // Both globals start at a value the case does not expect, so a call that leaves them
        // untouched fails.
        bTabelaPrecoPrazo = !c.prazo;
        fFatorAcrescimoTPV = -1;
        dm->TabelaPreco(1);
        // A surcharge of 10 gives 1 + 10/100 = 1.10. With a discount of 5 next to it the result is
        // 1 - 5/100 = 0.95, not a mix of the two, and 12.5 gives 0.875.
        EXPECT_DOUBLE_EQ(fFatorAcrescimoTPV, c.fator) << c.acrescimo << " / " << c.desconto;
        EXPECT_EQ(bTabelaPrecoPrazo, c.prazo) << c.tabela;
    }
}

TEST_F(ProdutosServicos, TabelaPrecoDeTipoInexistenteVoltaAoFatorUm)
{
    // These stand for the leftovers of an earlier sale type. A missing row must reset them, or the
    // next items would be priced at three times their value.
    fFatorAcrescimoTPV = 3;
    bTabelaPrecoPrazo = true;
    dm->TabelaPreco(999);
    EXPECT_DOUBLE_EQ(fFatorAcrescimoTPV, 1.0);
    EXPECT_FALSE(bTabelaPrecoPrazo);
}

TEST_F(ProdutosServicos, BuscaCodigoProdutoIgnoraBrancosEDevolveZeroSemProduto)
{
    EXPECT_EQ(dm->BuscaCodigoProduto(QStringLiteral("  7891234000071 ")), 1);
    EXPECT_EQ(dm->BuscaCodigoProduto(QStringLiteral("7891234000149")), 2);
    EXPECT_EQ(dm->BuscaCodigoProduto(QStringLiteral("0000000000000")), 0);
    EXPECT_EQ(dm->BuscaCodigoProduto(QString()), 0);
    // An unknown or empty code is an ordinary answer: 0 and no message. Only a database failure
    // warns.
    EXPECT_TRUE(prompt.registros().isEmpty());
}

TEST_F(ProdutosServicos, ConsultasDoItemNaoEscrevemNoDisco)
{
    // Pages the engine has written to the database file so far.
    auto paginasEscritas = [this] {
        // Firebird freezes the MON$ tables at their first read within a transaction, so each
        // reading needs a new one or the counter would never move. Group 0 is the whole database,
        // not a single connection. The transaction is read-only so that the measuring adds as
        // little as possible to the count.
        pdv::db::Transaction tr(&dm->IBDatabase);
        tr.startReadOnly();
        pdv::db::Query q(&dm->IBDatabase, &tr);
        q.setSQL(QStringLiteral("SELECT MON$PAGE_WRITES FROM MON$IO_STATS WHERE MON$STAT_GROUP = 0"));
        q.open();
        return q.field(0).asInt64();
    };
    // The results are checked as well as the writes, since look-ups that failed early would also
    // write nothing.
    auto consultas = [this] {
        EXPECT_EQ(dm->BuscaCodigoProduto(QStringLiteral("7891234000071")), 1);
        dm->TabelaPreco(1);
        EXPECT_GT(dm->BuscaEstoqueProduto(1, 1), Currency());
        EXPECT_EQ(BuscaNCMProduto(1, dm->qAjuda, dm->IBTRAux), QStringLiteral("19059090"));
        EXPECT_GT(dm->RetornaCurrencyTabela(QStringLiteral("PRECO_CUSTO"), QStringLiteral("PRODUTO"),
                                            QStringLiteral("COD_PRO"), 1),
                  Currency());
    };
    consultas(); // statements prepared
    const int64_t antes = paginasEscritas();
    // Ten rounds of five look-ups make 50. At two pages each that would be about 100 writes, so a
    // limit of 5 tells the two apart and still leaves room for a stray write by the engine.
    for (int i = 0; i < 10; ++i)
        consultas();
    // Read-write transactions would have written two pages per look-up.
    EXPECT_LT(paginasEscritas() - antes, 5);

    // The shared transaction writes again after them.
    EXPECT_FALSE(dm->IBTransaction.inTransaction());
    // The update goes through the same transaction object the look-ups may have used, so a
    // read-only setting left on it would make execSQL fail here.
    ReiniciaTransacao(dm->IBTransaction);
    pdv::db::Query q(&dm->IBDatabase, &dm->IBTransaction);
    q.setSQL(QStringLiteral("UPDATE PRODUTO SET VALOR_PRO = 25 WHERE COD_PRO = 1"));
    q.execSQL();
    dm->IBTransaction.commit();
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT CAST(VALOR_PRO AS INTEGER) FROM PRODUTO WHERE COD_PRO = 1")), 25);
}

TEST_F(ProdutosServicos, BuscaCodigoProdutoComFalhaDoBancoAvisaEDevolveZero)
{
    // The register database is gone.
    dm->IBDatabase.close();
    // A closed database alone might simply be opened again; with the name of a file that does not
    // exist, that fails too.
    dm->IBDatabase.setDatabaseName(base->folder() + QStringLiteral("/nao_existe.fdb"));
    EXPECT_EQ(dm->BuscaCodigoProduto(QStringLiteral("7891234000071")), 0);
    // The 0 is the same answer as for an unknown code, so the warning is all that tells a failure
    // apart. Here the list must hold exactly one text; after the stock look-up the check is only
    // for containment, because the first warning is still recorded.
    EXPECT_EQ(prompt.textos(PromptKind::Aviso), QStringList{QStringLiteral("Erro ao buscar o código do produto")});
    EXPECT_EQ(dm->BuscaEstoqueProduto(1, 1), Currency());
    EXPECT_TRUE(prompt.textos(PromptKind::Aviso).contains(QStringLiteral("Erro ao buscar o estoque do produto")));
}

TEST_F(ProdutosServicos, CodigoBarraProdutoAchaOutroProdutoSemAparar)
{
    // Products 1 and 5 now share a bar code. The second argument is the product to leave out, so
    // each of them finds the other.
    Executa(QStringLiteral("UPDATE PRODUTO SET CODIGO_BARRA_PRO = '7891234000071' WHERE COD_PRO = 5"));
    EXPECT_EQ(dm->CodigoBarraProduto(QStringLiteral("7891234000071"), 1), 5);
    EXPECT_EQ(dm->CodigoBarraProduto(QStringLiteral("7891234000071"), 5), 1);
    // Unlike BuscaCodigoProduto, this search compares the code as typed, and a leading blank makes
    // it a different code.
    EXPECT_EQ(dm->CodigoBarraProduto(QStringLiteral(" 7891234000071"), 1), 0);
    // Product 2 is the one holding this code, and it is left out, so nothing remains to report.
    EXPECT_EQ(dm->CodigoBarraProduto(QStringLiteral("7891234000149"), 2), 0);
    // A quote in the typed code is a character of the code, not SQL.
    EXPECT_EQ(dm->CodigoBarraProduto(QStringLiteral("x' OR '1'='1"), 0), 0);
}

TEST_F(ProdutosServicos, EstoqueSomaOsLocaisDaEmpresa)
{
    // The demo stock of product 3 goes first, so the sums depend on the three rows below: 10.5 +
    // 2.125 = 12.625 for company 1 and 100 for company 2, although both use location 1.
    Executa(QStringLiteral("DELETE FROM ESTOQUE WHERE COD_PRO = 3"));
    Executa(QStringLiteral("INSERT INTO ESTOQUE (COD_PRO, CODIGO_LOCAL_ESTOQUE, COD_EMP, ESTOQUE) VALUES (3, 1, 1, 10.5)"));
    Executa(QStringLiteral("INSERT INTO ESTOQUE (COD_PRO, CODIGO_LOCAL_ESTOQUE, COD_EMP, ESTOQUE) VALUES (3, 2, 1, 2.125)"));
    Executa(QStringLiteral("INSERT INTO ESTOQUE (COD_PRO, CODIGO_LOCAL_ESTOQUE, COD_EMP, ESTOQUE) VALUES (3, 1, 2, 100)"));
    EXPECT_EQ(dm->BuscaEstoqueProduto(3, 1), *Currency::parse(QStringLiteral("12.625")));
    EXPECT_EQ(dm->BuscaEstoqueProduto(3, 2), Currency::fromInt(100));
    // No stock row, be it for the company or for the product, counts as zero stock and not as an
    // error.
    EXPECT_EQ(dm->BuscaEstoqueProduto(3, 3), Currency());
    EXPECT_EQ(dm->BuscaEstoqueProduto(999999, 1), Currency());
}

TEST_F(ProdutosServicos, ItensRelacionadosContadosNoServidor)
{
    // The expected count comes from the table itself, so the demo relations of product 41 may
    // change. Product 7 is compared with a fixed 2 and must start without any.
    EXPECT_EQ(dm->BuscaItensRelacionado(41), Inteiro(QStringLiteral(
                                                 "SELECT COUNT(*) FROM PRODUTO_PRODUTOS WHERE COD_PRO = 41")));
    Executa(QStringLiteral("INSERT INTO PRODUTO_PRODUTOS (COD_PRO, COD_PRO_REL) VALUES (7, 1)"));
    Executa(QStringLiteral("INSERT INTO PRODUTO_PRODUTOS (COD_PRO, COD_PRO_REL) VALUES (7, 2)"));
    EXPECT_EQ(dm->BuscaItensRelacionado(7), 2);
    EXPECT_EQ(dm->BuscaItensRelacionado(999999), 0);
}

TEST_F(ProdutosServicos, VencimentoRegistradoUmaVezPorData)
{
    const QDate d(2026, 6, 30);
    dm->AdicionaVencimentoProduto(4, d);
    // The repeated date must add no second row, and the null QDate none at all, which leaves one
    // row out of three calls.
    dm->AdicionaVencimentoProduto(4, d);
    dm->AdicionaVencimentoProduto(4, QDate());
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(*) FROM PRODUTO_VALIDADES WHERE COD_PRO = 4")), 1);
    EXPECT_EQ(Texto(QStringLiteral("SELECT DATA_LANC FROM PRODUTO_VALIDADES WHERE COD_PRO = 4")),
              QStringLiteral("10/03/2026"));

    // An inactive row above the active ones does not make the next insert
    // collide with the key.
    Executa(QStringLiteral("INSERT INTO PRODUTO_VALIDADES (COD_PRO, ORDEM, DATA_VALIDADE, ATIVO) "
                           "VALUES (4, 2, '2026-01-01', 'N')"));
    // The next ORDEM is taken over active and inactive rows alike: the highest is 2, so this one
    // gets 3. Numbering by the active rows alone would give 2 again and hit the key.
    dm->AdicionaVencimentoProduto(4, QDate(2026, 7, 31));
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT ORDEM FROM PRODUTO_VALIDADES WHERE COD_PRO = 4 AND "
                                     "DATA_VALIDADE = '2026-07-31'")),
              3);
}

TEST_F(ProdutosServicos, AnalizaNCMDevolveOPrimeiroGrupoComPrefixo)
{
    // The NCM column holds one prefix per line. Group 1 separates them with CR LF and group 2 with
    // LF alone, so both line endings are covered.
    Executa(QStringLiteral("UPDATE TRIBUTACOES SET NCM = '1905' || ASCII_CHAR(13) || ASCII_CHAR(10) || '0402' WHERE CODIGO = 1"));
    // The leading line feed makes an empty first line. Every code starts with an empty prefix, so
    // unless such lines are skipped group 2 would claim 99999999.
    Executa(QStringLiteral("UPDATE TRIBUTACOES SET NCM = ASCII_CHAR(10) || '2203' || ASCII_CHAR(10) || '2204' WHERE CODIGO = 2"));
    // The match is by prefix: 22030000 starts with 2203 and 22049910 with 2204, both lines of
    // group 2.
    EXPECT_EQ(dm->AnalizaNCM(QStringLiteral("22030000")), 2);
    EXPECT_EQ(dm->AnalizaNCM(QStringLiteral("22049910")), 2);
    EXPECT_EQ(dm->AnalizaNCM(QStringLiteral("04021010")), 1); // the line before a CR LF
    EXPECT_EQ(dm->AnalizaNCM(QStringLiteral("99999999")), 0); // empty lines match nothing
    EXPECT_EQ(dm->AnalizaNCM(QString()), 0);

    // An earlier row with a shorter prefix wins.
    Executa(QStringLiteral("UPDATE TRIBUTACOES SET NCM = '220' WHERE CODIGO = 1"));
    EXPECT_EQ(dm->AnalizaNCM(QStringLiteral("22030000")), 1);
}

TEST_F(ProdutosServicos, AtualizaTributacaoCopiaSoParaOProdutoAutomatico)
{
    Executa(QStringLiteral("UPDATE TRIBUTACOES SET ICMS_CF_EST = 3, CST_CF_EST = '040', RED_CF_FORA = 12.5 WHERE CODIGO = 1"));
    // This reset goes by tax group, so it has to run before product 3 is moved to group 77, or
    // that product would be passed over. The old '000' makes a later copy of '040' visible.
    Executa(QStringLiteral("UPDATE PRODUTO SET ICMS_CF_EST = 1, CST_CF_EST = '000' WHERE COD_TRIBUTACAO = 1"));
    Executa(QStringLiteral("UPDATE PRODUTO SET TRIBUTACAOAUTOMATICO = 'N' WHERE COD_PRO = 2"));
    Executa(QStringLiteral("UPDATE PRODUTO SET COD_TRIBUTACAO = 77 WHERE COD_PRO = 3"));
    iCodUsuario = 2;

    // The first argument is a purchase entry and the second a product; 0 means no restriction by
    // that one. Only product 1 is named here, so product 4 of the same group keeps '000' until the
    // call with two zeros.
    dm->AtualizaTributacao(0, 1);
    EXPECT_EQ(Texto(QStringLiteral("SELECT CST_CF_EST FROM PRODUTO WHERE COD_PRO = 1")), QStringLiteral("040"));
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT ICMS_CF_EST FROM PRODUTO WHERE COD_PRO = 1")), 3);
    // The text form of a number field uses a decimal comma, so 12.5 reads back as 12,5.
    EXPECT_EQ(Texto(QStringLiteral("SELECT RED_CF_FORA FROM PRODUTO WHERE COD_PRO = 1")), QStringLiteral("12,5"));
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COD_USU_ALT FROM PRODUTO WHERE COD_PRO = 1")), 2);
    EXPECT_EQ(Texto(QStringLiteral("SELECT CST_CF_EST FROM PRODUTO WHERE COD_PRO = 4")), QStringLiteral("000"));

    // Every automatic product of an existing group; the manual one and the
    // one whose group does not exist keep their settings.
    dm->AtualizaTributacao(0, 0);
    EXPECT_EQ(Texto(QStringLiteral("SELECT CST_CF_EST FROM PRODUTO WHERE COD_PRO = 4")), QStringLiteral("040"));
    EXPECT_EQ(Texto(QStringLiteral("SELECT CST_CF_EST FROM PRODUTO WHERE COD_PRO = 2")), QStringLiteral("000"));
    EXPECT_EQ(Texto(QStringLiteral("SELECT CST_CF_EST FROM PRODUTO WHERE COD_PRO = 3")), QStringLiteral("000"));
}

TEST_F(ProdutosServicos, AtualizaTributacaoPorEntrada)
{
    Executa(QStringLiteral("UPDATE TRIBUTACOES SET CST_CF_EST = '041' WHERE CODIGO = 1"));
    Executa(QStringLiteral("UPDATE PRODUTO SET CST_CF_EST = '000' WHERE COD_TRIBUTACAO = 1"));
    // Entry 50 has product 6 as its only item. The count of 1 below shows that the other products
    // of group 1 were left alone.
    Executa(QStringLiteral("INSERT INTO ITENS_ENTRADA (COD_ENT, ORDEM, COD_PRO) VALUES (50, 1, 6)"));
    dm->AtualizaTributacao(50, 0);
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(*) FROM PRODUTO WHERE CST_CF_EST = '041'")), 1);
    EXPECT_EQ(Texto(QStringLiteral("SELECT CST_CF_EST FROM PRODUTO WHERE COD_PRO = 6")), QStringLiteral("041"));
}

TEST_F(ProdutosServicos, CadastroSimplificadoAbreSoProdutoValido)
{
    QList<int> abertos;
    DefineAberturaCadastroProduto([&](int cod) { abertos << cod; });
    dm->AbreCadastroProdutoSimplificado(0);
    dm->AbreCadastroProdutoSimplificado(-3);
    dm->AbreCadastroProdutoSimplificado(12);
    // The handler holds a reference to the local list, so it must be taken out before the test
    // ends. The call with 13 then runs without a handler and must simply do nothing.
    DefineAberturaCadastroProduto({});
    dm->AbreCadastroProdutoSimplificado(13);
    EXPECT_EQ(abertos, QList<int>{12});
}

} // namespace
