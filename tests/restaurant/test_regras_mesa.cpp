// Rules of the tabs without database: kinds by number, the table's fee,
// cover and split, persons, fractions and the ticket texts.
#include "restaurant/data/RegrasMesa.h"

#include "core/routines/Globais.h"
#include "platform/base/Format.h"
#include "restaurant/data/ConferenciaMesa.h"

#include <gtest/gtest.h>

namespace {

Currency C(const char *texto)
{
    return *Currency::parse(QString::fromLatin1(texto));
}

} // namespace

TEST(RegrasMesa, NumerosDizemOTipoEOBotao)
{
    struct Caso {
        int conta;
        char tipo;
        const char *botao;
    } casos[] = {{0, 'M', "btnM0"},     {5, 'M', "btnM5"},     {999, 'M', "btnM999"}, {1000, 'B', "btnM1000"},
                 {1003, 'B', "btnB3"},  {1020, 'B', "btnB20"}, {2999, 'B', "btnB1999"}, {3000, 'D', ""},
                 {3001, 'D', ""}};
    for (const Caso &c : casos) {
        EXPECT_EQ(TipoConta(c.conta), QLatin1Char(c.tipo)) << c.conta;
        EXPECT_EQ(NomeBotaoMesa(c.conta), QString::fromLatin1(c.botao)) << c.conta;
    }
    EXPECT_EQ(NumeroDaLegenda(QStringLiteral("12")), 12);
    EXPECT_EQ(NumeroDaLegenda(QStringLiteral("B 3")), 1003);
    EXPECT_EQ(ColunaImpressaoComanda(1000), QStringLiteral("IMP_COMANDA_BALCAO"));
    EXPECT_EQ(ColunaImpressaoComanda(3005), QStringLiteral("IMP_COMANDA_DELIVERY"));
}

// What a waiter types in the table field: a number a tab may have, and
// whether it opens one. A phone number is none of them.
TEST(RegrasMesa, NumeroDigitadoNaMesa)
{
    struct Caso {
        const char *digitado;
        int conta;
        bool abre;
    } casos[] = {{"5", 5, true},          {" 12 ", 12, true},        {"1000", 1000, true},
                 {"2999", 2999, true},    {"3000", 3000, false},     {"3001", 3001, false},
                 {"0", 0, false},         {"999999999", 999999999, false},
                 {"62980031003", -1, false}, {"2147483648", -1, false}, {"", -1, false},
                 {"12a", -1, false},      {"-3", -1, false}};
    for (const Caso &c : casos) {
        const int conta = NumeroDigitadoConta(QString::fromLatin1(c.digitado));
        EXPECT_EQ(conta, c.conta) << c.digitado;
        EXPECT_EQ(conta >= 0 && NumeroAbreConta(conta), c.abre) << c.digitado;
    }
}

TEST(RegrasMesa, TaxaCoverEValorPorPessoa)
{
    TaxasMesa t{C("150"), C("10"), C("5"), 4, true, true, true};
    ValoresMesa v = CalculaValoresMesa(t);
    EXPECT_EQ(v.servico, C("15"));
    EXPECT_EQ(v.cover, C("20"));
    EXPECT_EQ(v.total, C("185"));
    EXPECT_EQ(v.porPessoa, C("46.25"));

    // The fee box unticked: the check charges what the sale charges.
    t.gorjeta = false;
    v = CalculaValoresMesa(t);
    EXPECT_EQ(v.servico, Currency());
    EXPECT_EQ(v.total, C("170"));

    // No persons, or persons not counted: no cover and no split.
    t.gorjeta = true;
    t.pessoas = 0;
    v = CalculaValoresMesa(t);
    EXPECT_FALSE(v.pessoasContam);
    EXPECT_EQ(v.total, C("165"));
    t.pessoas = 4;
    t.pessoasVisiveis = false;
    EXPECT_EQ(CalculaValoresMesa(t).total, C("165"));

    // An empty tab has no fee.
    EXPECT_EQ(CalculaValoresMesa(TaxasMesa{Currency(), C("10"), Currency(), 0, false, true, false}).total, Currency());

    // 100.00 for three persons: 33.33 each, and one of them 33.34, so the
    // shares are the total.
    const ValoresMesa tres = CalculaValoresMesa(TaxasMesa{C("100"), Currency(), Currency(), 3, true, true, true});
    EXPECT_EQ(tres.porPessoa, C("33.33"));
    EXPECT_EQ(tres.pessoasAjuste, 1);
    EXPECT_EQ(tres.valorAjuste, C("33.34"));
}

// What the table's figures are made of is what the sale charges: each line
// rounded once to cents (halves up, or cut where the register truncates),
// the fee in cents with halves up, the split adding up to the total.
TEST(RegrasMesa, LinhasTaxaEDivisaoComoAVendaCobra)
{
    struct Linha {
        const char *quant, *valor, *arredondado, *truncado;
    } linhas[] = {{"0.650", "59.90", "38.94", "38.93"}, {"1.333", "59.90", "79.85", "79.84"},
                  {"0.455", "59.90", "27.25", "27.25"}, {"1.5", "4.99", "7.49", "7.48"},
                  {"2", "18", "36", "36"},               {"0.001", "4.99", "0", "0"}};
    for (const Linha &l : linhas) {
        bTruncar = false;
        EXPECT_EQ(TotalItem(C(l.quant), C(l.valor)), C(l.arredondado)) << l.quant << " x " << l.valor;
        bTruncar = true;
        EXPECT_EQ(TotalItem(C(l.quant), C(l.valor)), C(l.truncado)) << l.quant << " x " << l.valor;
    }
    bTruncar = false;

    struct Mesa {
        const char *nome, *subtotal;
        int pessoas;
        const char *servico, *total, *porPessoa;
        int ajuste;
        const char *valorAjuste;
    } mesas[] = {
        // 38,94 + 79,85 + 38,94 + 18,00, 10 %, 5,00 of cover each.
        {"mesa 5", "175.73", 3, "17.57", "208.30", "69.43", 1, "69.44"},
        // 79,85 + 38,94 + 22,00 + 9,00 for two.
        // 87,385 each: rounded up, one pays a cent less.
        {"mesa 7", "149.79", 2, "14.98", "174.77", "87.39", 1, "87.38"},
        {"divisão exata", "150", 4, "15", "185", "46.25", 0, "0"},
        {"um terço para cima", "168.18", 3, "16.82", "200", "66.67", 1, "66.66"},
        // 25,015 each: two of the four pay 25,01.
        {"dois pagam menos", "72.78", 4, "7.28", "100.06", "25.02", 2, "25.01"},
    };
    for (const Mesa &m : mesas) {
        const ValoresMesa v = CalculaValoresMesa(TaxasMesa{C(m.subtotal), C("10"), C("5"), m.pessoas, true, true, true});
        EXPECT_EQ(v.servico, C(m.servico)) << m.nome;
        EXPECT_EQ(v.total, C(m.total)) << m.nome;
        EXPECT_EQ(v.porPessoa, C(m.porPessoa)) << m.nome;
        EXPECT_EQ(v.pessoasAjuste, m.ajuste) << m.nome;
        EXPECT_EQ(v.valorAjuste, C(m.valorAjuste)) << m.nome;
        EXPECT_EQ(v.porPessoa * int64_t(m.pessoas - v.pessoasAjuste) + v.valorAjuste * int64_t(v.pessoasAjuste), v.total)
            << m.nome;
    }
}

TEST(RegrasMesa, PessoasSaoUmNumeroInteiro)
{
    EXPECT_EQ(LePessoas(QStringLiteral("4")), 4);
    EXPECT_EQ(LePessoas(QStringLiteral("00")), 0);
    EXPECT_EQ(LePessoas(QStringLiteral(" 3 ")), 3);
    EXPECT_EQ(LePessoas(QStringLiteral("-2")), -1);
    EXPECT_EQ(LePessoas(QStringLiteral("2a")), -1);
    EXPECT_EQ(LePessoas(QString()), -1);
}

TEST(RegrasMesa, PartesDeUmaFracaoFormamUmInteiro)
{
    EXPECT_EQ(QuantidadeParteFracao(2, 0, 2), C("0.5"));
    EXPECT_EQ(QuantidadeParteFracao(2, 1, 2), C("0.5"));
    EXPECT_EQ(QuantidadeParteFracao(3, 0, 3) + QuantidadeParteFracao(3, 1, 3) + QuantidadeParteFracao(3, 2, 3),
              C("1"));
    EXPECT_EQ(QuantidadeParteFracao(3, 2, 3), C("0.34"));
    // Two of three thirds launched: each is a third.
    EXPECT_EQ(QuantidadeParteFracao(3, 1, 2), C("0.33"));
    EXPECT_EQ(QuantidadeParteFracao(4, 3, 4), C("0.25"));
}

TEST(RegrasMesa, TextosDosTickets)
{
    EXPECT_EQ(CentralizaTexto(20), 4);
    EXPECT_EQ(CentralizaTexto(23), 2);  // 2.5 -> 2
    EXPECT_EQ(CentralizaTexto(21), 4);  // 3.5 -> 4
    EXPECT_EQ(CentralizaTexto(28), 0);
    EXPECT_EQ(CentralizaTexto(40), 0);

    const QString sessenta = QString(60, QLatin1Char('A'));
    const QStringList partes = PartesNomeTicket(sessenta);
    ASSERT_EQ(partes.size(), 3);
    EXPECT_EQ(partes[0].size(), 27);
    EXPECT_EQ(partes[1].size(), 27);
    EXPECT_EQ(partes[2].size(), 6);
    EXPECT_EQ(PartesNomeTicket(QString(40, QLatin1Char('B'))).size(), 2);
    EXPECT_EQ(PartesNomeTicket(QStringLiteral("PIZZA")), QStringList{QStringLiteral("PIZZA")});

    EXPECT_EQ(SeparaImpressoras(QStringLiteral("COZINHA 1;BAR, ,CAIXA")),
              (QStringList{QStringLiteral("COZINHA 1"), QStringLiteral("BAR"), QStringLiteral("CAIXA")}));
    EXPECT_EQ(SenhaPedido(7), QStringLiteral("007"));
    EXPECT_EQ(SenhaPedido(12345), QStringLiteral("345"));
    EXPECT_EQ(DescricaoItemConta(QStringLiteral("SUCO"), 7), QStringLiteral("SUCO TRANSF. DA MESA 007"));
    EXPECT_EQ(DescricaoItemConta(QStringLiteral("SUCO"), 0), QStringLiteral("SUCO"));
    EXPECT_EQ(MesaDaFicha(QStringLiteral("F007X")), 7);
    EXPECT_EQ(MesaDaFicha(QStringLiteral("012")), 12);
    EXPECT_EQ(MesaDaFicha(QStringLiteral("FABC")), 0);
}

namespace {

ItemConta LinhaConta(int ordem, int produto, const char *quant, const char *valor, const char *nome)
{
    ItemConta i;
    i.ordem = ordem;
    i.codProduto = produto;
    i.quant = C(quant);
    i.valor = C(valor);
    i.nomeProduto = i.descCupom = QString::fromLatin1(nome);
    return i;
}

} // namespace

// The checks add the lines the sale charges: comanda 3002's two plates of
// 0,650 kg are 38,94 each and 77,88 together; grouped by product they stay
// two lines (1,300 kg would print 77,87), while unit lines still group; the
// table's split prints who pays the odd cent.
TEST(RegrasMesa, ConferenciasSomamOQueAVendaCobra)
{
    const QList<ItemConta> comanda = {LinhaConta(1, 52, "0.650", "59.90", "REFEICAO SELF-SERVICE KG"),
                                      LinhaConta(2, 52, "0.650", "59.90", "REFEICAO SELF-SERVICE KG")};
    const QStringList slip = LinhasConferenciaComanda(3002, QDate(2026, 3, 10), QTime(12, 0), comanda, false);
    EXPECT_TRUE(slip.contains(QStringLiteral("TOTAL: ").rightJustified(39) + QStringLiteral("77,88").rightJustified(9)))
        << slip.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(SomaItens(comanda), C("77.88"));

    QList<ItemConta> mesa = comanda;
    mesa << LinhaConta(3, 49, "1", "18", "X-BURGUER") << LinhaConta(4, 49, "2", "18", "X-BURGUER")
         << LinhaConta(5, 52, "1.333", "59.90", "REFEICAO SELF-SERVICE KG");
    QStringList grupos;
    for (const ItemConta &g : AgrupaItens(mesa))
        grupos << CurrToStr(g.quant) + QStringLiteral(" x ") + CurrToStr(g.valor) + QStringLiteral(" = ") +
                      CurrToStr(g.total());
    EXPECT_EQ(grupos, (QStringList{"0,65 x 59,9 = 38,94", "0,65 x 59,9 = 38,94", "1,333 x 59,9 = 79,85", "3 x 18 = 54"}));
    Currency somaGrupos;
    for (const ItemConta &g : AgrupaItens(mesa))
        somaGrupos += g.total();
    EXPECT_EQ(somaGrupos, SomaItens(mesa));

    const ValoresMesa v = CalculaValoresMesa(TaxasMesa{SomaItens(mesa), C("10"), C("5"), 3, true, true, true});
    const QStringList check = LinhasConferenciaMesa(5, QDate(2026, 3, 10), QTime(19, 30), mesa, v);
    for (const QString &l : {QStringLiteral("SUB-TOTAL: ").rightJustified(39) + QStringLiteral("211,73").rightJustified(9),
                             QStringLiteral("TAXA SERVIÇO: ").rightJustified(39) + QStringLiteral("21,17").rightJustified(9),
                             QStringLiteral("TOTAL: ").rightJustified(39) + QStringLiteral("247,90").rightJustified(9),
                             QStringLiteral("VALOR P/ PESSOA: ").rightJustified(39) + QStringLiteral("82,63").rightJustified(9),
                             QStringLiteral("1 PESSOA PAGA: ").rightJustified(39) + QStringLiteral("82,64").rightJustified(9)})
        EXPECT_TRUE(check.contains(l)) << l.toStdString() << "\n" << check.join(QLatin1Char('\n')).toStdString();
}
