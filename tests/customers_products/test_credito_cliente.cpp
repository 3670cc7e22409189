// The customer's credit position: interest on open items, the sale's
// situation and the situation screen's block decision.
#include "customers_products/rules/SituacaoCredito.h"

#include <gtest/gtest.h>

namespace {

// Checks the credit rules on values built in memory, with no database or screen. Open items go
// through TotalItemAberto for their interest and through SomaItensAbertos into one position, which
// SituacaoVenda and DecideSituacao then turn into a status text and a block decision. V builds the
// amounts and rates and dereferences the parse result unchecked, so each literal has to be a valid
// number.
Currency V(const char *texto)
{
    return *Currency::parse(QString::fromLatin1(texto));
}

TEST(CreditoCliente, JurosDiariosDepoisDaCarenciaArredondadosMetadeParaPar)
{
    struct Caso {
        const char *bruto;
        int dias;
        const char *taxa;
        int carencia;
        const char *total;
    };
    const Caso casos[] = {
        {"100.00", 30, "3.00", 10, "103.0000"}, // 3 % a month over 30 days
        {"100.00", 10, "3.00", 10, "100.0000"}, // on the last grace day: no interest
        {"100.00", 11, "3.00", 10, "101.1000"}, // all the days count once the grace is over
        {"0.15", 1, "1.00", 0, "0.1500"},       // interest 0.00005: half to even gives 0
        {"0.45", 1, "1.00", 0, "0.4502"},       // interest 0.00015: half to even gives 0.0002
        {"123.45", 7, "2.50", 0, "124.1701"},   // 0.72012... rounded down
        {"50.00", 0, "5.00", 0, "50.0000"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.bruto);
        // Three rows share the amount 100.00, so the days are needed to tell which one failed.
        SCOPED_TRACE(c.dias);
        const ItemAberto i{V(c.bruto), c.dias, V(c.taxa), c.carencia};
        EXPECT_EQ(TotalItemAberto(i).toPlainString(), QString::fromLatin1(c.total));
    }
}

// The items have different delays: 30 days at 3 % gives 103, while 10 days is still within the
// grace of 10 and stays 100, hence 203. The delay kept is the greatest, 30, although the 10-day
// item comes last. Against a limit of 30 those 30 days are not yet late, only pending.
TEST(CreditoCliente, DiasDoItemMaisAtrasadoQualquerQueSejaAOrdem)
{
    const std::vector<ItemAberto> itens = {{V("100"), 30, V("3"), 10}, {V("100"), 10, V("3"), 10}};
    const PosicaoCredito p = SomaItensAbertos(itens);
    EXPECT_TRUE(p.temItens);
    EXPECT_EQ(p.diasAtraso, 30);
    EXPECT_EQ(p.total, V("203"));
    EXPECT_EQ(SituacaoVenda(p, 0), QStringLiteral("ATRASADO"));
    EXPECT_EQ(SituacaoVenda(p, 30), QStringLiteral("PENDENTE"));
    EXPECT_EQ(SituacaoVenda(SomaItensAbertos({}), 0), QStringLiteral("OK"));
    // An item with no delay still counts as open: the text is PENDENTE, whereas an empty list
    // gives OK.
    const PosicaoCredito emDia = SomaItensAbertos({{V("10"), 0, V("3"), 0}});
    EXPECT_EQ(SituacaoVenda(emDia, 0), QStringLiteral("PENDENTE"));
}

TEST(CreditoCliente, DecisaoDeBloqueioDaSituacao)
{
    struct Caso {
        const char *nome;
        bool bloqueadoCadastro, controlar;
        int dias, negativacao;
        const char *saldoAtual, *saldoCheque;
        const char *texto;
        bool vermelho, bloqueado;
    };
    // The text and the block are separate results. A cheque balance of -0.01 blocks under control
    // while the text stays OK, and balances of exactly 0 do not block. 31 days against 30 block
    // even without control.
    const Caso casos[] = {
        {"em dia sem controle", false, false, 0, 30, "10", "10", "OK", false, false},
        {"negativacao 0: atrasado le-se negativado, livre sem controle", false, false, 5, 0, "10", "10", "NEGATIVADO",
         true, false},
        {"negativacao 0 com controle: bloqueado", false, true, 5, 0, "10", "10", "NEGATIVADO", true, true},
        {"controle, OK, cheque negativo", false, true, 0, 30, "10", "-0.01", "OK", false, true},
        {"controle, atrasado dentro do prazo, saldos em ordem", false, true, 5, 30, "0", "0", "ATRASADO", false,
         false},
        {"sem controle, alem de negativacao positiva", false, false, 31, 30, "10", "10", "NEGATIVADO", true, true},
        {"bloqueado no cadastro sem controle: nao decide", true, false, 0, 30, "10", "10", "BLOQUEADO", true, false},
        {"bloqueado no cadastro com controle", true, true, 0, 30, "10", "10", "BLOQUEADO", true, true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        DadosSituacao d;
        d.bloqueadoCadastro = c.bloqueadoCadastro;
        d.controlarLimite = c.controlar;
        // With 0 days the position stays without items, which the OK rows need; an item of 0 days
        // would be an open one.
        if (c.dias > 0)
            d.credito = SomaItensAbertos({{V("10"), c.dias, V("0"), 0}});
        d.diasNegativacao = c.negativacao;
        d.saldoAtual = V(c.saldoAtual);
        d.saldoCheque = V(c.saldoCheque);
        const Situacao s = DecideSituacao(d);
        EXPECT_EQ(s.texto, QString::fromLatin1(c.texto));
        EXPECT_EQ(s.vermelho, c.vermelho);
        EXPECT_EQ(s.bloqueado, c.bloqueado);
    }
}

} // namespace
