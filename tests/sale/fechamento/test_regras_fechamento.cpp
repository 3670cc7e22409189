// The closing's rules without screens: offered forms, the amount checks of a
// confirmation, the discount limits, the tax sum and the printout choice.
#include "sale/rules/RegrasFechamento.h"

#include "platform/base/Format.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

Currency V(const char *t)
{
    return *Currency::parse(QString::fromLatin1(t));
}

FormaFechamento Forma(int codigo, const char *tipo, const char *valor, const char *usaTef = "N",
                      const char *manual = "N")
{
    FormaFechamento f;
    f.CODIGO = codigo;
    f.TIPO = QString::fromLatin1(tipo);
    f.DESCRICAO = QStringLiteral("FORMA %1").arg(codigo);
    f.VALOR = V(valor);
    f.USA_TEF = QString::fromLatin1(usaTef);
    f.LANCA_CARTAO_MANUAL = QString::fromLatin1(manual);
    return f;
}

QStringList Tipos(const FormasFechamento &formas)
{
    QStringList r;
    for (const FormaFechamento &f : formas)
        r << f.TIPO;
    return r;
}

TEST(RegrasFechamento, FormasOferecidasPeloTipoDeCredito)
{
    const QStringList todos = {"DN", "CA", "CV", "TI", "PR", "CH", "BO", "PC"};
    const auto oferecidos = [&](const QString &credito, bool prazo) {
        QStringList r;
        for (const QString &t : todos)
            if (FormaOferecida(t, TipoCreditoEfetivo(credito, prazo)))
                r << t;
        return r.join(',');
    };
    // A cash sale type: cheques whatever the customer's credit type.
    EXPECT_EQ(oferecidos("PC", false), "DN,CA,CV,TI,CH");
    EXPECT_EQ(oferecidos("", false), "DN,CA,CV,TI,CH");
    // A credit sale type follows the customer.
    EXPECT_EQ(oferecidos("PC", true), "DN,CA,CV,TI,PR,CH,BO,PC");
    EXPECT_EQ(oferecidos("BO", true), "DN,CA,CV,TI,BO");
    EXPECT_EQ(oferecidos("PR", true), "DN,CA,CV,TI,PR");
    EXPECT_EQ(oferecidos("", true), "DN,CA,CV,TI");
}

TEST(RegrasFechamento, FormasPermitidasDoTipoDeVenda)
{
    const FormasFechamento base = {Forma(1, "DN", "0"), Forma(2, "CA", "0"), Forma(4, "CV", "0"), Forma(7, "CH", "0")};
    const struct {
        const char *permitidas;
        const char *esperado;
    } casos[] = {
        {"DN;CA", "DN,CA"}, {"todos", "DN,CA,CV,CH"}, {"Todos os tipos", "DN,CA,CV,CH"}, {"", "DN,CA,CV,CH"},
        {"dn;ca", ""}, // compared as stored
    };
    for (const auto &c : casos) {
        FormasFechamento f = base;
        FiltraFormasTipoVenda(f, QString::fromLatin1(c.permitidas));
        EXPECT_EQ(Tipos(f).join(','), QString::fromLatin1(c.esperado)) << c.permitidas;
    }
}

TEST(RegrasFechamento, TotaisTrocoEResto)
{
    FormasFechamento f = {Forma(1, "DN", "30"), Forma(2, "CA", "20"), Forma(3, "CA", "10")};
    EXPECT_EQ(TotalizaFormasPagamento(f, "CA"), V("30"));
    EXPECT_EQ(TotalizaFormasPagamento(f, " CA ", 3), V("10"));
    EXPECT_EQ(TotalizaFormasPagamento(f, "CA", 99), V("0"));
    EXPECT_EQ(TotalRecebido(f), V("60"));
    EXPECT_EQ(FaltaPagar(V("100"), V("5"), V("60")), V("35"));
    EXPECT_EQ(FaltaPagar(V("50"), V("0"), V("60")), V("0"));
    EXPECT_EQ(Troco(f, V("100"), V("5")), V("-35"));
    // Ctrl+Enter: 30 in the others, a sale of 100 with a discount of 5: the gross rest.
    f = {Forma(1, "DN", "0"), Forma(2, "CA", "30")};
    ColocaResto(f, 0, V("100"));
    EXPECT_EQ(f[0].VALOR, V("70"));
    ColocaResto(f, 5, V("100")); // no such row: nothing
    EXPECT_EQ(TotalRecebido(f), V("100"));
    EXPECT_TRUE(UsaProvedorPix("Sicredi"));
    for (const char *nenhum : {"", " ", "0", "Nenhum"})
        EXPECT_FALSE(UsaProvedorPix(QString::fromLatin1(nenhum))) << nenhum;
}

// Change beyond the largest note is asked about; up to it, not.
TEST(RegrasFechamento, TrocoAcimaDaMaiorNotaPedeConfirmacao)
{
    const struct {
        const char *troco;
        bool pergunta;
    } casos[] = {{"-94.57", false}, {"0", false}, {"87.43", false}, {"200", false},
                 {"200.01", true},  {"287.43", true}, {"12345678187.43", true}};
    for (const auto &c : casos)
        EXPECT_EQ(TrocoPedeConfirmacao(V(c.troco)), c.pergunta) << c.troco;
}

// A payment received goes on its form and is taken off the others in list
// order, never off a form that holds another payment received: a paid PIX
// keeps its amount when an approved card comes too.
TEST(RegrasFechamento, ValorRecebidoTiradoDasOutrasFormas)
{
    // PIX (5) 40 paid, before the cash row holding the rest; card (2) 60 approved.
    FormasFechamento f = {Forma(5, "PX", "40"), Forma(1, "DN", "60"), Forma(2, "CA", "0")};
    FormasFechamento sem = f;
    EXPECT_TRUE(PoeValorRecebido(f, 2, V("60"), 5));
    EXPECT_EQ(f[0].VALOR, V("40"));
    EXPECT_EQ(f[1].VALOR, V("0"));
    EXPECT_EQ(f[2].VALOR, V("60"));
    // Without the fixed form the first row with a value gives first.
    EXPECT_TRUE(PoeValorRecebido(sem, 2, V("60")));
    EXPECT_EQ(sem[0].VALOR, V("0"));
    EXPECT_EQ(sem[1].VALOR, V("40"));
    EXPECT_FALSE(PoeValorRecebido(f, 9, V("10"), 5));
}

// The amount checks, with the cases a cashier meets at the counter.
TEST(RegrasFechamento, ConferenciaDosValores)
{
    struct Caso {
        const char *nome;
        FormasFechamento formas;
        const char *venda, *desconto;
        RecusaFechamento recusa;
        const char *troco;
    };
    const Caso casos[] = {
        {"dinheiro 100 para 80", {Forma(1, "DN", "100"), Forma(2, "CA", "0")}, "80", "0", RecusaFechamento::Nenhuma, "20"},
        {"cartão 50 e dinheiro 50", {Forma(2, "CA", "50"), Forma(1, "DN", "50")}, "80", "0", RecusaFechamento::Nenhuma, "20"},
        {"dinheiro 50 e cartão 50", {Forma(1, "DN", "50"), Forma(2, "CA", "50")}, "80", "0", RecusaFechamento::Nenhuma, "20"},
        {"dinheiro 100 e cartão 20", {Forma(1, "DN", "100"), Forma(2, "CA", "20")}, "80", "0",
         RecusaFechamento::FormasPagamento, "40"},
        {"cartões 50 e 40 sem dinheiro", {Forma(2, "CA", "50"), Forma(3, "CA", "40")}, "80", "0",
         RecusaFechamento::TrocoMaiorQueDinheiro, "10"},
        {"desconto de 5 pago com 75", {Forma(1, "DN", "75")}, "80", "5", RecusaFechamento::Nenhuma, "0"},
        {"falta pagar", {Forma(1, "DN", "50"), Forma(2, "CA", "0")}, "80", "0", RecusaFechamento::FormasPagamento,
         "-30"},
        {"nada digitado", {Forma(1, "DN", "0")}, "80", "0", RecusaFechamento::FormasPagamento, "-80"},
        {"exato em três formas", {Forma(2, "CA", "30"), Forma(4, "CV", "30"), Forma(1, "DN", "20")}, "80", "0",
         RecusaFechamento::Nenhuma, "0"},
        {"excesso depois do cartão sem dinheiro", {Forma(2, "CA", "80"), Forma(4, "CV", "10"), Forma(1, "DN", "0")},
         "80", "0", RecusaFechamento::TrocoMaiorQueDinheiro, "10"},
        // A card typed by hand opens one card window: another card form that
        // needs its own step would be recorded with nothing behind it.
        {"débito e crédito à mão", {Forma(2, "CA", "10", "N", "S"), Forma(3, "CA", "20", "N", "S"), Forma(1, "DN", "50")},
         "80", "0", RecusaFechamento::CartaoManualComOutro, "0"},
        {"cartão à mão e TEF", {Forma(2, "CA", "30", "N", "S"), Forma(5, "CA", "50", "S")}, "80", "0",
         RecusaFechamento::CartaoManualComOutro, "0"},
        {"cartão à mão e outro sem lançamento", {Forma(2, "CA", "30", "N", "S"), Forma(3, "CA", "50")}, "80", "0",
         RecusaFechamento::Nenhuma, "0"},
        {"à mão com valor e outra à mão vazia", {Forma(2, "CA", "80", "N", "S"), Forma(3, "CA", "0", "N", "S")}, "80",
         "0", RecusaFechamento::Nenhuma, "0"},
    };
    for (const Caso &c : casos) {
        const ConferenciaFechamento r = ConfereFechamento(c.formas, V(c.venda), V(c.venda), V(c.desconto));
        EXPECT_EQ(int(r.recusa), int(c.recusa)) << c.nome << ": " << r.mensagem.toStdString();
        EXPECT_EQ(r.cTroco, V(c.troco)) << c.nome;
        EXPECT_EQ(r.bAntesDaGaveta, c.recusa == RecusaFechamento::TrocoMaiorQueDinheiro) << c.nome;
    }
    // The texts the cashier reads.
    const auto mensagem = [](FormasFechamento f, const char *total = "80") {
        return ConfereFechamento(f, V("80"), V(total), V("0")).mensagem;
    };
    EXPECT_EQ(mensagem({Forma(2, "CA", "90")}), "Troco maior que o dinheiro!");
    EXPECT_EQ(mensagem({Forma(1, "DN", "10")}), "Verifique as formas de pagamento");
    // A total of 0 is the sale value.
    EXPECT_TRUE(ConfereFechamento({Forma(1, "DN", "80")}, V("80"), V("0"), V("0")).aceita());
}

TEST(RegrasFechamento, ResumoDasFormasUsadas)
{
    FormasFechamento f = {Forma(1, "DN", "10"), Forma(2, "CA", "20", "N", "S"), Forma(3, "CA", "0", "S"),
                          Forma(5, "TI", "5"),  Forma(6, "PR", "5"),            Forma(4, "CV", "40")};
    f[1].TABELA_PRECO = 1;
    const ResumoFormas r = ResumeFormas(f, V("80"));
    EXPECT_TRUE(r.bCartaoManual);
    EXPECT_FALSE(r.bCartaoDebito); // on the credit price table
    EXPECT_EQ(r.iCodFormaPagamentoCARTAOManual, 2);
    EXPECT_EQ(r.cValorCartaoManual, V("20"));
    EXPECT_FALSE(r.bFormaPagamentoTef); // the TEF card row has no amount
    EXPECT_FALSE(r.bTefEmUso);
    EXPECT_EQ(r.cSomaNaoCartao, V("20"));
    EXPECT_EQ(r.cTotalDinheiro, V("10"));
    EXPECT_EQ(r.cTotalOutras, V("70"));
    EXPECT_TRUE(r.bAlcancouDevido);
    EXPECT_TRUE(r.bImprimirPromissoria);
    EXPECT_TRUE(r.bImprimirCarne); // neither booklet nor note asked for: booklet
    EXPECT_EQ(r.iCodFormaPagamentoTICKET, 5);
    EXPECT_EQ(r.iFormaPagamentoCV, 4);
    EXPECT_EQ(r.sFormaPagamentoCV, "FORMA 4");
}

TEST(RegrasFechamento, LimitesDoDesconto)
{
    // Limits 5 and 10: the first inclusive, the second strict.
    const struct {
        const char *p;
        DecisaoDesconto d;
    } casos[] = {{"0", DecisaoDesconto::Permitido},   {"5", DecisaoDesconto::Permitido},
                 {"5.0001", DecisaoDesconto::PedeSenha}, {"7", DecisaoDesconto::PedeSenha},
                 {"9.9999", DecisaoDesconto::PedeSenha}, {"10", DecisaoDesconto::Recusado},
                 {"12", DecisaoDesconto::Recusado}};
    for (const auto &c : casos)
        EXPECT_EQ(int(DecideDesconto(V(c.p), V("5"), V("10"))), int(c.d)) << c.p;
    // Only items outside promotion make the base.
    EXPECT_EQ(DescontoDoPercentual(V("10"), V("33.33")), V("3.33"));
    EXPECT_EQ(DescontoDoPercentual(V("2.5"), V("10.10")), V("0.25"));
    EXPECT_EQ(PercentualDoValor(V("2"), V("40")), V("5"));
    EXPECT_EQ(PercentualDoValor(V("1"), V("3")), V("33.3333"));
    EXPECT_EQ(CentavosDe(V("52.37")), V("0.37"));
    EXPECT_EQ(CentavosDe(V("52")), V("0"));
}

TEST(RegrasFechamento, SoAsFormasQueConcedemDescontoFicam)
{
    FormasFechamento f = {Forma(1, "DN", "80"), Forma(2, "CA", "0"), Forma(4, "CV", "0")};
    f[0].CONCEDER_DESCONTO = "S";
    f[1].CONCEDER_DESCONTO = "N";
    f[2].CONCEDER_DESCONTO = ""; // empty stays, with 0
    ASSERT_TRUE(AplicaFormasComDesconto(f, 1, V("75")));
    EXPECT_EQ(Tipos(f).join(','), "DN,CV");
    EXPECT_EQ(f[0].VALOR, V("75"));
    EXPECT_EQ(f[1].VALOR, V("0"));
    // None grants: nothing changes.
    FormasFechamento nenhuma = {Forma(2, "CA", "80")};
    nenhuma[0].CONCEDER_DESCONTO = "N";
    EXPECT_FALSE(AplicaFormasComDesconto(nenhuma, 2, V("75")));
    EXPECT_EQ(nenhuma.size(), 1);
    EXPECT_EQ(nenhuma[0].VALOR, V("80"));
}

TEST(RegrasFechamento, DescontoDaVendaRateadoSemPassarDoDescontoNemDoItem)
{
    struct Caso {
        const char *nome;
        QStringList itens; // "amount/what it has after its own discount"
        const char *desconto, *bruto;
        const char *partes;
    };
    const Caso casos[] = {
        {"the rest on the last item", {"10/10", "20/20", "30/30"}, "1", "60", "0,17 0,33 0,50"},
        {"halves to even", {"0.25/0.25", "0.75/0.75"}, "0.02", "1", "0,00 0,02"},
        // Four shares of 0,0063 would each round up to 0,01: 0,04 for 0,03.
        {"never more than the discount", {"1.99/1.99", "1.99/1.99", "1.99/1.99", "1.99/1.99", "1.49/1.49"}, "0.03",
         "9.45", "0,01 0,01 0,01 0,00 0,00"},
        // The last item was given away by its own discount: what it cannot
        // hold goes to the item before it.
        {"an item with nothing left", {"3/3", "3/3", "1/0"}, "3", "9", "1,00 2,00 0,00"},
        {"back over several items", {"1/1", "1/0.5", "2/0"}, "1.5", "3.5", "1,00 0,50 0,00"},
        {"no discount", {"5/5", "5/5"}, "0", "10", "0,00 0,00"},
        {"no gross total", {"5/5", "5/5"}, "1", "0", "0,00 1,00"},
        {"one item", {"7.49/7.49"}, "0.49", "7.49", "0,49"},
    };
    for (const Caso &c : casos) {
        QList<ItemRateio> itens;
        for (const QString &i : c.itens)
            itens.append({*Currency::parse(i.section('/', 0, 0)), *Currency::parse(i.section('/', 1, 1))});
        const QList<Currency> partes = RateiaDescontoVenda(itens, V(c.desconto), V(c.bruto));
        QStringList texto;
        Currency soma;
        for (int i = 0; i < partes.size(); ++i) {
            texto << FormatFloat(QStringLiteral("0.00"), partes[i]);
            soma += partes[i];
            EXPECT_LE(partes[i], itens[i].cLimite) << c.nome << " item " << i;
        }
        EXPECT_EQ(texto.join(' '), QString::fromLatin1(c.partes)) << c.nome;
        EXPECT_LE(soma, V(c.desconto)) << c.nome;
    }
    EXPECT_TRUE(RateiaDescontoVenda({}, V("1"), V("1")).isEmpty());
}

TEST(RegrasFechamento, SomaDosTributosComESemTruncamento)
{
    const QList<ItemTributos> itens = {{V("3"), V("0.333"), V("100")}, {V("2"), V("10"), V("10")}};
    EXPECT_EQ(SomaTributos(itens, true), V("2.99"));  // 0.99 + 2.00
    EXPECT_EQ(SomaTributos(itens, false), V("2.999"));
}

// What the sale charged beyond its document comes off the payments the
// document lists: off the cash first (never below the change it gave),
// then the other forms, the cards and PIX last; the payments less the
// change are then vNF.
TEST(RegrasFechamento, PagamentosDoDocumentoDeixamDeForaOQueEleNaoCobra)
{
    struct Caso {
        const char *nome;
        QList<PagamentoDocumento> pagos;
        const char *fora, *vNF;
        const char *esperado; // the amounts, blank-separated
    };
    const PagamentoDocumento dinheiro{true, false, {}}, cartao{false, true, {}}, cheque{false, false, {}};
    const auto com = [](PagamentoDocumento p, const char *valor) {
        p.cValor = V(valor);
        return p;
    };
    const Caso casos[] = {
        {"nada de fora", {com(dinheiro, "200")}, "0", "174.77", "200"},
        {"dinheiro e cartão da mesa 7", {com(dinheiro, "100"), com(cartao, "74.77")}, "24.98", "149.79", "75.02 74.77"},
        {"dinheiro com troco", {com(dinheiro, "200")}, "24.98", "149.79", "175.02"},
        {"só cartão", {com(cartao, "174.77")}, "24.98", "149.79", "149.79"},
        {"troco fica no dinheiro", {com(dinheiro, "30"), com(cartao, "150")}, "24.98", "149.79", "5.23 149.79"},
        {"cheque antes do cartão", {com(cartao, "100"), com(cheque, "74.77")}, "24.98", "149.79", "100 49.79"},
        {"frete do orçamento", {com(dinheiro, "80")}, "10", "67.17", "70"},
    };
    for (const Caso &c : casos) {
        const QList<Currency> r = PagamentosDoDocumento(c.pagos, V(c.fora), V(c.vNF));
        QStringList texto;
        Currency soma, pagos;
        for (const Currency &v : r) {
            texto << CurrToStr(v).replace(QLatin1Char(','), QLatin1Char('.'));
            soma += v;
        }
        for (const PagamentoDocumento &p : c.pagos)
            pagos += p.cValor;
        EXPECT_EQ(texto.join(QLatin1Char(' ')), QString::fromLatin1(c.esperado)) << c.nome;
        // The change the document states is the change given.
        EXPECT_EQ(soma - V(c.vNF), pagos - V(c.fora) - V(c.vNF)) << c.nome;
    }
}

TEST(RegrasFechamento, ImpressaoDoComprovanteOuDocumento)
{
    const struct {
        bool tef;
        int modelo, caixa;
        const char *ecf, *todas, *qual;
        ImpressaoVenda esperada;
    } casos[] = {
        {false, 99, 99, "S", "N", "1", ImpressaoVenda::Comprovante},
        {false, 99, 99, "S", "N", "", ImpressaoVenda::Comprovante},
        {false, 99, 99, "S", "N", "2", ImpressaoVenda::Documento},
        {false, 99, 99, "S", "N", "3", ImpressaoVenda::Nenhuma},
        {false, 99, 99, "N", "S", "1", ImpressaoVenda::Nenhuma},
        {false, 7, 7, "S", "N", "1", ImpressaoVenda::Nenhuma},
        {false, 7, 7, "S", "S", "1", ImpressaoVenda::Comprovante},
        {true, 7, 7, "S", "S", "1", ImpressaoVenda::Nenhuma},
        {true, 99, 7, "S", "N", "1", ImpressaoVenda::Comprovante},
    };
    for (const auto &c : casos)
        EXPECT_EQ(int(EscolheImpressaoVenda(c.tef, c.modelo, c.caixa, c.ecf, c.todas, c.qual)), int(c.esperada))
            << c.tef << " " << c.modelo << " " << c.ecf << c.todas << c.qual;
}

} // namespace
