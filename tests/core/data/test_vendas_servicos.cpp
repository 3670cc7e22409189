// Sale and payment look-ups of the central data module: payment forms, card
// brands, fiscal-printer indices, item and sale cancellation and totals.
#include "core/data/UDM.h"
#include "tests/core/test_dm_fixture.h"

#include <gtest/gtest.h>

namespace {

// Dereferences the parse result directly, so the text must be a valid amount, written with a dot
// for the decimals.
Currency C(const char *texto) { return *Currency::parse(QString::fromLatin1(texto)); }

// Each test starts from sale 900 with four items, three of them active: 20,00 + 5,00 + 1,00 =
// 26,00. The totals expected below all derive from these lines, so a changed price or quantity
// here shifts them.
class VendasServicos : public DmDemo {
protected:
    void SetUp() override
    {
        DmDemo::SetUp();
        // Sale 900 of today (10/03/2026) on register 1, receipt 123.
        Executa(QStringLiteral("INSERT INTO VENDAS (COD_VEN, DATA_VEN, COD_EMP, COD_CAI, CUPOM_FISCAL_VEN, CANCELADA_VEN) "
                               "VALUES (900, '2026-03-10', 1, 1, '123', 0)"));
        // Values follow the column order of the INSERT below: sale, line, product, quantity,
        // price, discount, promotion flag. The discount comes off the line: 1 x 5.5 - 0.5 = 5,00.
        const char *itens[] = {
            "900, 1, 1, 2, 10, 0, 'N'",      // 20,00
            "900, 2, 2, 1, 5.5, 0.5, 'S'",   // 5,00
            "900, 3, 3, 3, 0.333, 0, 'N'",   // 0,999 sold for 1,00 (0,99 when truncating)
            "900, 4, 4, 1, 100, 0, 'N'",     // already cancelled
        };
        for (const char *i : itens)
            Executa(QStringLiteral("INSERT INTO ITENS_VENDA (COD_VEN, ORDEM, COD_PRO, QUANT, VALOR, DESCONTO, "
                                   "PRODUTO_PROMOCAO) VALUES (%1)")
                        .arg(QLatin1String(i)));
        Executa(QStringLiteral("UPDATE ITENS_VENDA SET CANCELADO = 1 WHERE COD_VEN = 900 AND ORDEM = 4"));
    }
};

// The returned total is what the remaining active lines add up to: 26 - 20 = 6, then 6 - 5 = 1,
// then zero.
TEST_F(VendasServicos, CancelaItemDevolveONovoTotal)
{
    // Each item counts what it is sold for, in cents.
    EXPECT_EQ(dm->CancelaItemVenda(900, 1), C("6"));
    // An item already cancelled leaves the total as it was.
    EXPECT_EQ(dm->CancelaItemVenda(900, 1), C("6"));
    // This line was cancelled by the fixture, so its 100 must not be subtracted from the 6.
    EXPECT_EQ(dm->CancelaItemVenda(900, 4), C("6"));
    // What remains is 3 x 0.333 = 0,999, rounded to 1,00.
    EXPECT_EQ(dm->CancelaItemVenda(900, 2), C("1"));
    // Cancelling the last active item gives zero, which is a valid total and distinct from the -1
    // of a failure.
    EXPECT_EQ(dm->CancelaItemVenda(900, 3), Currency());
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(*) FROM ITENS_VENDA WHERE COD_VEN = 900 AND CANCELADO = 1")), 4);
    // The calls must leave no transaction open on the shared connection.
    EXPECT_FALSE(dm->IBTransaction.inTransaction());
}

TEST_F(VendasServicos, CancelaItemComFalhaDevolveMenosUm)
{
    // The register database is gone.
    dm->IBDatabase.close();
    // With the name pointing at a missing file, connecting again cannot succeed either.
    dm->IBDatabase.setDatabaseName(base->folder() + QStringLiteral("/nao_existe.fdb"));
    EXPECT_EQ(dm->CancelaItemVenda(900, 1), Currency::fromInt(-1));
    EXPECT_EQ(prompt.textos(PromptKind::Atencao), QStringList{QStringLiteral("Erro ao cancelar o item")});
}

// Promotion and normal items are totalled apart by the flag, and cancelled lines count in neither:
// 5 + 21 = 26.
TEST_F(VendasServicos, TotaisDePromocaoENormaisSomamOTotalAtivo)
{
    const Currency promocao = dm->TotalizaProdutos(QStringLiteral("S"), 900);
    const Currency normal = dm->TotalizaProdutos(QStringLiteral("N"), 900);
    EXPECT_EQ(promocao, C("5"));
    EXPECT_EQ(normal, C("21"));
    EXPECT_EQ(promocao + normal, C("26"));
    // A sale without items totals zero.
    EXPECT_EQ(dm->TotalizaProdutos(QStringLiteral("S"), 901), Currency());
    // A register that truncates cuts the 0,999 to 0,99, as its sale screen does.
    bTruncar = true;
    EXPECT_EQ(dm->TotalizaProdutos(QStringLiteral("N"), 900), C("20.99"));
    // A failed EXPECT does not end the test, so the rounding mode is put back even when the check
    // above fails.
    bTruncar = false;
}

TEST_F(VendasServicos, CancelaVendaPeloCupomDeHoje)
{
    // The same receipt number on another day is not touched.
    Executa(QStringLiteral("INSERT INTO VENDAS (COD_VEN, DATA_VEN, COD_EMP, COD_CAI, CUPOM_FISCAL_VEN, CANCELADA_VEN) "
                           "VALUES (800, '2026-03-09', 1, 1, '123', 0)"));
    // Sales 800 and 900 share receipt 123; only the date tells them apart.
    dm->CancelaVenda(123);
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT CANCELADA_VEN FROM VENDAS WHERE COD_VEN = 900")), 1);
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT CANCELADA_VEN FROM VENDAS WHERE COD_VEN = 800")), 0);
    // All four items are marked, including the one cancelled earlier: VENDA_CANCELADA is kept
    // apart from the item's own CANCELADO.
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(*) FROM ITENS_VENDA WHERE COD_VEN = 900 AND VENDA_CANCELADA = 1")), 4);
    // An unknown receipt changes nothing, so the count of cancelled sales stays at 1.
    dm->CancelaVenda(555);
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(*) FROM VENDAS WHERE CANCELADA_VEN = 1")), 1);
}

// Three outcomes: the receipt number, -1 when the day's sale is cancelled, and 0 when the day has
// no sale.
TEST_F(VendasServicos, UltimoCupomDoDia)
{
    EXPECT_EQ(dm->UltimoCOOVendido(), 123);
    Executa(QStringLiteral("UPDATE VENDAS SET CANCELADA_VEN = 1 WHERE COD_VEN = 900"));
    EXPECT_EQ(dm->UltimoCOOVendido(), -1);
    // The day comes from this variable, so moving it to 11/03 leaves sale 900 outside the search.
    dDataHoraAtual = QDateTime(QDate(2026, 3, 11), QTime(8, 0));
    EXPECT_EQ(dm->UltimoCOOVendido(), 0);
}

TEST_F(VendasServicos, FormasDePagamento)
{
    EXPECT_EQ(dm->BuscaFormaPagamento(QStringLiteral("DN")), 1);
    // Blanks around the code are ignored.
    EXPECT_EQ(dm->BuscaFormaPagamento(QStringLiteral(" CV ")), 4);
    EXPECT_EQ(dm->BuscaFormaPagamento(QStringLiteral("XX")), 0);
    // A quote in the code is just an unmatched value: the result is 0 and, as checked at the end,
    // no message appears.
    EXPECT_EQ(dm->BuscaFormaPagamento(QStringLiteral("D'")), 0);
    EXPECT_EQ(dm->BuscaFormaPagamentoCod(6), QStringLiteral("PR"));
    EXPECT_EQ(dm->BuscaFormaPagamentoCod(99), QString());
    // The index is text with its leading zero, not a number.
    EXPECT_EQ(dm->BuscaIndiceForma(2), QStringLiteral("02"));
    EXPECT_EQ(dm->BuscaDescricaoFormaNaECF(1), QStringLiteral("DINHEIRO"));
    EXPECT_EQ(dm->BuscaIndiceForma(99), QString());
    EXPECT_TRUE(prompt.registros().isEmpty());
}

TEST_F(VendasServicos, BandeiraDevolveTaxaEDiasDoTipo)
{
    Executa(QStringLiteral("INSERT INTO ADMINISTRADORA_CARTAO (CODIGO, DESCRICAO, CODIGO_TEF) VALUES (70, 'REDE X', '00051')"));
    // The three rows get the same rates and days, so only the card type decides the result: C
    // takes the credit pair (3.5, 30), while D and A take the debit pair (1.2, 1).
    struct Caso {
        int codigo;
        const char *tipo;
        const char *tef;
        const char *taxa;
        int dias;
    } casos[] = {{71, "C", "10", "3.5", 30}, {72, "D", "20", "1.2", 1}, {73, "A", "30", "1.2", 1}};
    for (const Caso &c : casos)
        Executa(QStringLiteral("INSERT INTO BANDEIRAS_CARTAO (CODIGO, DESCRICAO, CODIGO_ADMINISTRADORA, CODIGO_TEF, "
                               "TIPO_CARTAO, TAXA_CREDITO, TAXA_DEBITO, DIAS_CREDITO, DIAS_DEBITO) VALUES (%1, 'B', 70, "
                               "'%2', '%3', 3.5, 1.2, 30, 1)")
                    .arg(c.codigo)
                    .arg(QLatin1String(c.tef), QLatin1String(c.tipo)));
    for (const Caso &c : casos) {
        // Starting at 9, a value no case expects, shows that the call really writes both outputs.
        Currency taxa = Currency::fromInt(9);
        int dias = 9;
        EXPECT_EQ(dm->BuscaCodigoBandeira(QStringLiteral("00051"), QLatin1String(c.tef), taxa, dias), c.codigo);
        EXPECT_EQ(taxa, C(c.taxa)) << c.tipo;
        EXPECT_EQ(dias, c.dias) << c.tipo;
    }
    Currency taxa = Currency::fromInt(9);
    int dias = 9;
    // The quotes are matched as part of the code, so no brand is found, and both outputs are reset
    // to zero.
    EXPECT_EQ(dm->BuscaCodigoBandeira(QStringLiteral("00051' OR ''='"), QStringLiteral("10"), taxa, dias), 0);
    EXPECT_EQ(taxa, Currency());
    EXPECT_EQ(dias, 0);

    const pdv::db::ResultSetPtr rs = dm->AbreQBandeira();
    const int calc = rs->indexOf(QStringLiteral("CALC_TIPO"));
    const int cod = rs->indexOf(QStringLiteral("CODIGO"));
    // Stops here if the calculated column is missing, before its position is used as an index.
    ASSERT_GE(calc, 0);
    QStringList tipos;
    // Codes from 71 up are the rows inserted above; other brands are left out of the comparison.
    for (const auto &linha : rs->rows)
        if (linha[size_t(cod)].asInteger() >= 71)
            tipos << linha[size_t(calc)].asString();
    EXPECT_EQ(tipos, (QStringList{QStringLiteral("CRÉDITO"), QStringLiteral("DÉBITO"), QStringLiteral("CRÉDITO/DÉBITO")}));
    EXPECT_EQ(TDM::QBandeiraCalcFields(QStringLiteral("X")), QString());
}

TEST_F(VendasServicos, IndicesDoCaixa)
{
    Executa(QStringLiteral("UPDATE CAIXA SET INDICE_GER_OS = 3, INDICE_GER_ORCAMENTO = 4, INDICE_GER_MESA = 5, ST = 7 "
                           "WHERE COD_CAI = 1"));
    EXPECT_EQ(dm->IndiceRelGerencial(QStringLiteral(" MESA ")), QStringLiteral("5"));
    EXPECT_EQ(dm->IndiceRelGerencial(QStringLiteral("OS")), QStringLiteral("3"));
    EXPECT_EQ(dm->IndiceRelGerencial(QStringLiteral("ORCAMENTO")), QStringLiteral("4"));
    // An origin without an index of its own falls back to "01", with two digits, while the stored
    // ones come back unpadded.
    EXPECT_EQ(dm->IndiceRelGerencial(QStringLiteral("BALCAO")), QStringLiteral("01"));
    EXPECT_EQ(dm->BuscaECF_ST(), 7);
    // The look-up follows the current register: 42 was given no ST here, so 0 comes back instead
    // of 7.
    iCodCaixa = 42;
    EXPECT_EQ(dm->BuscaECF_ST(), 0);
}

} // namespace
