// Rules of the tabs without database: kinds by number, the table's fee,
// cover and split, persons, fractions and the ticket texts.
#include "restaurant/data/RegrasMesa.h"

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

    // 100.00 for three persons: 33.33 each (four decimals kept, 2 shown).
    const ValoresMesa tres = CalculaValoresMesa(TaxasMesa{C("100"), Currency(), Currency(), 3, true, true, true});
    EXPECT_EQ(tres.porPessoa, Currency::fromRaw(333333));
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
