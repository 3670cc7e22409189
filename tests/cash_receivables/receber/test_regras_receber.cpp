// The receivables rules without a database: instalment plans and their
// money, due dates, interest and fine, the customer's debt and situation,
// the booklet code, and how one receipt is spread over instalments.
#include "cash_receivables/rules/AcrescimoReceber.h"
#include "cash_receivables/rules/BaixaReceber.h"
#include "cash_receivables/rules/ParcelasReceber.h"
#include "cash_receivables/rules/TextosReceber.h"
#include "tests/cash_receivables/receber/calendario.h"

#include <gtest/gtest.h>

namespace {

// Checks the receivables rules as plain functions, with no screen or database. Most tests run a
// table of inputs with hand-worked results through one rule. The plan tests call
// MontaPlanoParcelas, which takes the entry off the total, splits the rest into instalments and
// dates them. The receipt tests follow a fixed path: TotalizaParcelas adds up the instalments,
// ParcelasAlcancadas may drop some and lower those totals, and DistribuiRecebimento spreads the
// money using the same totals, so the list and the totals passed to it must match. Amounts are
// written as text and parsed, which keeps binary fractions out of the expected values.
Currency R(const char *t)
{
    return *Currency::parse(QString::fromLatin1(t));
}

// Turns amounts into text with four decimals, so a failed comparison prints readable numbers and a
// stray fraction of a cent would show up.
QStringList Textos(const QList<Currency> &valores)
{
    QStringList r;
    for (Currency v : valores)
        r << v.toPlainString();
    return r;
}

TEST(RegrasReceber, PartesSomamOTotal)
{
    // The field casas is the number of decimals each part is rounded to. All parts but the last
    // get the rounded quotient and the last takes what is left: 100 in 3 with 0 decimals gives 33
    // + 33, leaving 34. The last part may therefore carry cents even when the others are whole:
    // 100.50 in 2 gives 50, then 50.50.
    struct Caso {
        const char *total;
        int n, casas;
        QStringList partes;
    } casos[] = {
        {"100", 3, 2, {"33.3300", "33.3300", "33.3400"}},
        {"100", 3, 0, {"33.0000", "33.0000", "34.0000"}},
        {"100.50", 2, 0, {"50.0000", "50.5000"}},
        {"101", 2, 0, {"50.0000", "51.0000"}},   // 50,5 goes to the even 50
        {"900", 3, 2, {"300.0000", "300.0000", "300.0000"}},
        {"10", 1, 0, {"10.0000"}},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(Textos(DivideEmParcelas(R(c.total), c.n, c.casas)), c.partes) << c.total << " em " << c.n;
    // Zero parts is not treated as an error here: the result is an empty list, with no exception,
    // unlike the totals refused in the next test.
    EXPECT_TRUE(DivideEmParcelas(R("10"), 0, 2).isEmpty());
}

// Amounts the rounding rule cannot split: every part stays positive and
// they still add up to the total; more parts than cents is refused.
TEST(RegrasReceber, PartesNuncaZeroOuNegativas)
{
    // Plain rounding fails for these rows. 7.50 in 5 is 1.50 each, which rounds to 2, and four
    // parts of 2 already exceed the total; so the parts drop to 1 and the last takes 3.50. 2.50 in
    // 5 is 0.50, which rounds to 0 in whole units, so the split goes down to cents although casas
    // is 0. 0.15 in 10 rounds to 0.02, nine of which make 0.18, so 0.01 is used and the last part
    // gets 0.06.
    struct Caso {
        const char *total;
        int n, casas;
        QStringList partes;
    } casos[] = {
        {"7.50", 5, 0, {"1.0000", "1.0000", "1.0000", "1.0000", "3.5000"}},
        {"13.50", 9, 0, {"1.0000", "1.0000", "1.0000", "1.0000", "1.0000", "1.0000", "1.0000", "1.0000", "5.5000"}},
        {"2.50", 5, 0, {"0.5000", "0.5000", "0.5000", "0.5000", "0.5000"}},
        {"0.15", 10, 2, {"0.0100", "0.0100", "0.0100", "0.0100", "0.0100", "0.0100", "0.0100", "0.0100", "0.0100",
                         "0.0600"}},
        {"0.05", 5, 2, {"0.0100", "0.0100", "0.0100", "0.0100", "0.0100"}},
        {"0.07", 3, 0, {"0.0200", "0.0200", "0.0300"}},
    };
    for (const Caso &c : casos) {
        const QList<Currency> partes = DivideEmParcelas(R(c.total), c.n, c.casas);
        EXPECT_EQ(Textos(partes), c.partes) << c.total << " em " << c.n;
        // A default Currency is zero, so it serves both as the start of the sum and, below, as the
        // bound each part must exceed.
        Currency soma;
        for (Currency p : partes) {
            EXPECT_GT(p, Currency()) << c.total << " em " << c.n;
            soma += p;
        }
        EXPECT_EQ(soma, R(c.total));
    }
    // The same refusal comes in two forms: ErroDivisaoParcelas returns a text to show, empty when
    // the split is possible, and DivideEmParcelas throws. Four cents cannot fill five parts, and a
    // zero or negative total cannot give even one positive part.
    for (const auto &[total, n] : {std::pair{"0.04", 5}, std::pair{"0", 1}, std::pair{"-10", 2}}) {
        EXPECT_FALSE(ErroDivisaoParcelas(R(total), n).isEmpty()) << total;
        EXPECT_THROW(DivideEmParcelas(R(total), n, 0), std::invalid_argument) << total;
    }
    EXPECT_EQ(ErroDivisaoParcelas(R("0.04"), 5),
              "Não é possível dividir R$ 0,04 em 5 parcelas: cada parcela precisa ser de pelo menos R$ 0,01.");
    // The exact limit, one cent for each part, is still accepted.
    EXPECT_TRUE(ErroDivisaoParcelas(R("0.05"), 5).isEmpty());
    // The credit sale's plan: 0,15 in 10 instalments.
    const PlanoParcelas p = MontaPlanoParcelas(R("0.15"), PlanoVenda{10, 30, 30, false, {}}, 0, QDate(2026, 3, 10));
    ASSERT_EQ(p.parcelas.size(), 10);
    // Nine instalments of 0.01 use up 0.09, and the last takes the other 0.06.
    EXPECT_EQ(p.parcelas.last().cValor, R("0.06"));
    // The refusal is not swallowed on the way up: five cents in ten instalments throws out of the
    // plan builder too, so its callers have to expect the exception.
    EXPECT_THROW(MontaPlanoParcelas(R("0.05"), PlanoVenda{10, 30, 30, false, {}}, 0, QDate(2026, 3, 10)),
                 std::invalid_argument);
}

TEST(RegrasReceber, PlanoComEntradaDeDezPorCento)
{
    // The plan's fields are the number of instalments, the days to the first, the days between
    // them, whether there is an entry, and the entry's percentage. The 10 % is taken first, 100 of
    // 1000, and only the remaining 900 is split, giving 300 each.
    PlanoVenda plano{3, 30, 30, true, R("10")};
    const PlanoParcelas p = MontaPlanoParcelas(R("1000"), plano, 0, QDate(2026, 3, 10));
    EXPECT_TRUE(p.bTemEntrada);
    EXPECT_EQ(p.cEntrada, R("100"));
    ASSERT_EQ(p.parcelas.size(), 3);
    // With no fixed day the dates are counted in days, not months: 10 March plus 30 is 9 April,
    // then 9 May, then 8 June.
    const QDate vencimentos[] = {QDate(2026, 4, 9), QDate(2026, 5, 9), QDate(2026, 6, 8)};
    Currency soma = p.cEntrada;
    for (int i = 0; i < 3; ++i) {
        // The entry takes number 1, so the instalments start at 2.
        EXPECT_EQ(p.parcelas[i].iParcela, i + 2);
        EXPECT_EQ(p.parcelas[i].cValor, R("300"));
        EXPECT_EQ(p.parcelas[i].dVencimento, vencimentos[i]);
        soma += p.parcelas[i].cValor;
    }
    EXPECT_EQ(soma, R("1000"));
}

TEST(RegrasReceber, PlanosSemEntradaEntradaZeroESemParcelas)
{
    const PlanoParcelas sem = MontaPlanoParcelas(R("100"), PlanoVenda{3, 30, 30, false, {}}, 0, QDate(2026, 3, 10));
    EXPECT_FALSE(sem.bTemEntrada);
    ASSERT_EQ(sem.parcelas.size(), 3);
    EXPECT_EQ(sem.parcelas[0].iParcela, 1);
    // The plan splits to the cent: 33.33 twice, and the last instalment absorbs the odd cent.
    EXPECT_EQ(sem.parcelas[2].cValor, R("33.34"));

    // An entry of 0 % is still written (and paid), the instalments count from 1.
    const PlanoParcelas zero = MontaPlanoParcelas(R("100"), PlanoVenda{2, 30, 30, true, {}}, 0, QDate(2026, 3, 10));
    EXPECT_TRUE(zero.bTemEntrada);
    EXPECT_TRUE(zero.cEntrada.isZero());
    EXPECT_EQ(zero.parcelas[0].iParcela, 1);

    // A plan of no instalments with an entry is valid: 25 % of 200 gives an entry of 50, and the
    // list stays empty instead of raising an error.
    const PlanoParcelas soEntrada = MontaPlanoParcelas(R("200"), PlanoVenda{0, 30, 30, true, R("25")}, 0,
                                                       QDate(2026, 3, 10));
    EXPECT_EQ(soEntrada.cEntrada, R("50"));
    EXPECT_TRUE(soEntrada.parcelas.isEmpty());
}

TEST(RegrasReceber, VencimentoComDiaFixo)
{
    // The due day is taken in the current month only if it is still ahead. On the 5th, day 10
    // gives the same month; on the 10th itself it already moves to April. Day 31 is cut to 28 in
    // February, and a day already gone in December rolls into January of the next year.
    struct Caso {
        QDate hoje;
        int dia;
        QDate primeiro;
    } casos[] = {
        {QDate(2026, 3, 5), 10, QDate(2026, 3, 10)},
        {QDate(2026, 3, 10), 10, QDate(2026, 4, 10)},
        {QDate(2026, 3, 20), 10, QDate(2026, 4, 10)},
        {QDate(2026, 2, 15), 31, QDate(2026, 2, 28)},
        {QDate(2026, 12, 20), 5, QDate(2027, 1, 5)},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(PrimeiroVencimentoDiaFixo(c.hoje, c.dia), c.primeiro) << c.hoje.toString().toStdString();
}

// With a fixed due day every instalment falls on the customer's day, one
// month apart for an interval of 30 days (neither 30 days apart, which
// drifts, nor the first instalment's days added again, which skips a
// month); the month's last day where the month is shorter.
TEST(RegrasReceber, ParcelasNoDiaFixoDoCliente)
{
    // Each date is worked out from the customer's day, not from the previous date, so a short
    // month does not drag the later ones down: day 31 gives 28 February and then 31 March. The
    // interval is turned into whole months: 60 days step two months, while 15 or 0 days still step
    // one, so two instalments never share a date.
    struct Caso {
        const char *caso;
        QDate hoje;
        int dia, diasPrimeira, diasEntre;
        QList<QDate> vencimentos;
    } casos[] = {
        {"dia 15, hoje 15", QDate(2026, 1, 15), 15, 30, 30,
         {QDate(2026, 2, 15), QDate(2026, 3, 15), QDate(2026, 4, 15)}},
        {"dia 10 em marco", QDate(2026, 3, 10), 10, 30, 30,
         {QDate(2026, 4, 10), QDate(2026, 5, 10), QDate(2026, 6, 10)}},
        {"dia 31: fevereiro e meses de 30", QDate(2026, 1, 31), 31, 30, 30,
         {QDate(2026, 2, 28), QDate(2026, 3, 31), QDate(2026, 4, 30), QDate(2026, 5, 31)}},
        {"dia 30 em ano bissexto", QDate(2028, 1, 10), 30, 30, 30,
         {QDate(2028, 1, 30), QDate(2028, 2, 29), QDate(2028, 3, 30)}},
        {"dia 31 em fevereiro bissexto", QDate(2024, 2, 15), 31, 30, 30,
         {QDate(2024, 2, 29), QDate(2024, 3, 31), QDate(2024, 4, 30)}},
        {"dia 29 na virada do ano", QDate(2026, 12, 29), 29, 30, 30,
         {QDate(2027, 1, 29), QDate(2027, 2, 28), QDate(2027, 3, 29)}},
        // The first instalment's days do not move the first date.
        {"primeira em 45 dias", QDate(2026, 3, 5), 10, 45, 30,
         {QDate(2026, 3, 10), QDate(2026, 4, 10)}},
        {"a cada 60 dias: meses alternados", QDate(2026, 3, 5), 10, 30, 60,
         {QDate(2026, 3, 10), QDate(2026, 5, 10), QDate(2026, 7, 10)}},
        {"intervalo menor que um mes: todo mes", QDate(2026, 11, 20), 5, 0, 15,
         {QDate(2026, 12, 5), QDate(2027, 1, 5), QDate(2027, 2, 5)}},
        {"sem intervalo: todo mes", QDate(2026, 11, 20), 5, 0, 0, {QDate(2026, 12, 5), QDate(2027, 1, 5)}},
        // The month ends before the customer's day on the day of the sale:
        // the first is next month's day, never the day of the sale.
        {"fevereiro curto, dia 30", QDate(2026, 2, 28), 30, 30, 30, {QDate(2026, 3, 30), QDate(2026, 4, 30)}},
        {"30 de abril, dia 31", QDate(2026, 4, 30), 31, 30, 30, {QDate(2026, 5, 31), QDate(2026, 6, 30)}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.caso);
        // The number of instalments comes from the expected list, so a row may have any length
        // without a separate count to keep in step.
        const int n = int(c.vencimentos.size());
        const PlanoParcelas p = MontaPlanoParcelas(R("100"), PlanoVenda{n, c.diasPrimeira, c.diasEntre, false, {}},
                                                   c.dia, c.hoje);
        // Dates are compared as ISO text so that a failure prints them in readable form.
        std::vector<std::string> obtidos, esperados;
        for (const ParcelaPlano &parcela : p.parcelas)
            obtidos.push_back(parcela.dVencimento.toString(Qt::ISODate).toStdString());
        for (const QDate &d : c.vencimentos)
            esperados.push_back(d.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(obtidos, esperados);
    }
    // Without a fixed day the days count from today.
    const PlanoParcelas sem = MontaPlanoParcelas(R("90"), PlanoVenda{3, 30, 30, false, {}}, 0, QDate(2026, 1, 15));
    // Passing 0 as the day turns the fixed day off: 15 January plus 60 days is 16 March, not the
    // 15th.
    EXPECT_EQ(sem.parcelas[1].dVencimento, QDate(2026, 3, 16));
    EXPECT_EQ(sem.parcelas[2].dVencimento, QDate(2026, 4, 15));
}

// Every sale day of two years, a leap year's February included, with every fixed due
// day, against an independent calendar: the first due date falls after
// the sale, each next one on the customer's day of the following month.
TEST(RegrasReceber, DiaFixoConfereComOCalendario)
{
    int casos = 0;
    // Mismatches are gathered and reported once at the end, because a check inside the loops could
    // print thousands of failures.
    QStringList diferentes;
    for (QDate venda(2027, 1, 1); venda <= QDate(2028, 12, 31); venda = venda.addDays(1)) {
        for (int dia = 1; dia <= 31; ++dia, ++casos) {
            const PlanoParcelas p = MontaPlanoParcelas(R("90"), PlanoVenda{3, 30, 30, false, {}}, dia, venda);
            QList<QDate> obtidos;
            for (const ParcelaPlano &parcela : p.parcelas)
                obtidos << parcela.dVencimento;
            // The count of 3 must equal the number of instalments in the plan above, or every
            // comparison would differ.
            const QString esperado = DatasISO(VencimentosPeloCalendario(venda, dia, 3));
            if (DatasISO(obtidos) != esperado)
                diferentes << venda.toString(Qt::ISODate) + QStringLiteral(" dia %1: ").arg(dia) + DatasISO(obtidos) +
                                  QStringLiteral(" (calendário: ") + esperado + QLatin1Char(')');
        }
    }
    // Guards against loops that silently run short: 365 days of 2027 plus 366 of 2028 make 731,
    // each tried with 31 due days.
    EXPECT_EQ(casos, 731 * 31);
    EXPECT_TRUE(diferentes.isEmpty()) << diferentes.size() << " de " << casos << " diferem:\n"
                                      << diferentes.mid(0, 20).join(QLatin1Char('\n')).toStdString();
}

TEST(RegrasReceber, JurosEMultaDaParcelaAtrasada)
{
    const QDate ref(2026, 3, 20);
    // After the value and the returns come the monthly interest rate, the fine's percentage, the
    // grace days and the due date. Interest runs by the day on a 30-day month: 3 % of 100 over 30
    // days, times 10 days late, is 1.00. The grace days are not deducted once they have passed;
    // otherwise only 5 days would count.
    ParcelaAberta p{R("100"), {}, R("3"), R("2"), 5, ref.addDays(-10)};
    AcrescimoParcela a = CalculaAcrescimo(p, ref);
    EXPECT_EQ(a.iDias, 10);
    EXPECT_EQ(a.cAcrescimo, R("3"));   // interest 1,00 + fine 2,00
    EXPECT_EQ(a.cTotal, R("103"));
    // Returns of 20,00: interest on 80,00, the fine on the full value.
    p.cDevolucao = R("20");
    a = CalculaAcrescimo(p, ref);
    // Interest is 3 % of 80 for 10 days out of 30, or 0.80, plus the unchanged fine of 2.00; the
    // total starts from the 80 still owed.
    EXPECT_EQ(a.cAcrescimo, R("2.80"));
    EXPECT_EQ(a.cTotal, R("82.80"));
    // Exactly the grace days late: nothing added.
    p.cDevolucao = {};
    p.dVencimento = ref.addDays(-5);
    a = CalculaAcrescimo(p, ref);
    EXPECT_TRUE(a.cAcrescimo.isZero());
    EXPECT_EQ(a.cTotal, R("100"));
    // Not yet due.
    p.dVencimento = ref.addDays(7);
    // Before the due date the count is negative, so callers must not read it as days late without
    // checking the sign.
    EXPECT_EQ(CalculaAcrescimo(p, ref).iDias, -7);
}

TEST(RegrasReceber, DividaESituacaoDoCliente)
{
    const QDate hoje(2026, 3, 20);
    // The third argument is the tolerance in days and the fourth the monthly rate. Past the
    // tolerance all the days count: 10 at 3 % over 40 days is 0.40, where counting only the 30
    // days beyond it would give 0.30.
    DividaCliente d = CalculaDivida({{R("10"), hoje.addDays(-40)}}, hoje, 10, R("3"));
    EXPECT_EQ(d.cDevido, R("10.40"));
    EXPECT_EQ(d.iDiasAtraso, 40);
    // A delay equal to the tolerance still counts as none: no interest is added and the days late
    // are reported as 0, not 10.
    d = CalculaDivida({{R("10"), hoje.addDays(-10)}}, hoje, 10, R("3"));
    EXPECT_EQ(d.cDevido, R("10"));
    EXPECT_EQ(d.iDiasAtraso, 0);

    // The limit of 30 passed below separates the two late situations, and 31 days is past it. Due
    // today is still in order, a future date is pending, and a customer with no open date at all
    // is in order.
    struct Caso {
        std::optional<QDate> primeiro;
        const char *situacao;
    } casos[] = {
        {hoje, "OK"}, {hoje.addDays(-1), "ATRASADO"}, {hoje.addDays(-31), "NEGATIVADO"}, {hoje.addDays(7), "PENDENTE"},
        {std::nullopt, "OK"},
    };
    for (const Caso &c : casos) {
        const int dias = c.primeiro ? int(c.primeiro->daysTo(hoje)) : 0;
        EXPECT_EQ(SituacaoReceber(c.primeiro, dias, hoje, 30), QString::fromLatin1(c.situacao));
    }
}

TEST(RegrasReceber, EscolhaPorValorECodigoDoCarne)
{
    // The result holds positions in the list, not instalment codes. 150 covers the first 100 and
    // only half of the second, which is still chosen; an amount above the sum simply picks them
    // all.
    EXPECT_EQ(EscolhePorValor({R("100"), R("100"), R("100")}, R("150")), (QList<int>{0, 1}));
    EXPECT_EQ(EscolhePorValor({R("100"), R("100")}, R("500")), (QList<int>{0, 1}));

    // The code is the number between CTR and the '#', in either case and with text before it
    // allowed. Without CTR it is the number after the '#'. A missing '#', letters in place of
    // digits or a number too long for an int give 0, which stands for no code.
    struct Caso {
        const char *leitura;
        int codigo;
    } casos[] = {
        {"CTR1234#abc", 1234}, {"xxCTR55#1", 55}, {"CTR12345678901#", 0}, {"CTR1234", 0}, {"CTRabc#", 0},
        {"3/2#77", 77},        {"", 0},           {"  ctr9#2 ", 9},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(CodigoParcelaDoCarne(QString::fromLatin1(c.leitura)), c.codigo) << c.leitura;
    // A first argument of "0" counts as absent and the second takes its place. The last number
    // goes after the '#', which is where CodigoParcelaDoCarne looks, so reading this text back
    // gives 12.
    EXPECT_EQ(CodigoBarraCarne(QStringLiteral("0"), QStringLiteral("57"), QStringLiteral("2"), 12), "57/2#12");
    EXPECT_EQ(CodigoBarraCarne(QStringLiteral("881"), QStringLiteral("57"), QStringLiteral("2"), 12), "881/2#12");
    EXPECT_EQ(ContratoCarne(QStringLiteral("0"), QString(), 12), "12");
}

TEST(RegrasReceber, JustificativasEItensDeForma)
{
    // A number of 0 leaves its section out of the text, so only the receivables list appears.
    EXPECT_EQ(JustificativaAutomatica(QStringLiteral("RECEBER"), 0, 0, 0, 0, QStringLiteral("12,15")),
              "AUTO-LANC. RECEBER # Receber: 12,15");
    EXPECT_EQ(JustificativaAutomatica(QStringLiteral("CHEQUE "), 7, 3, 0, 0),
              QStringLiteral("AUTO-LANC. CHEQUE  # Venda: 7 # Orçamento: 3"));
    EXPECT_EQ(ItemFormaPagamento(6, QStringLiteral("PR"), QStringLiteral("PROMISSORIA")), "06-PR-PROMISSORIA");
    // The code is everything before the first dash, not a fixed two characters, since codes above
    // 99 take three.
    EXPECT_EQ(CodigoItemFormaPagamento(QStringLiteral("105-TI-CREDITO Saldo [1.00]")), 105);
}

// ---- Receiving ----------------------------------------------------------------------

ParcelaRecebida P(int ctr, const char *valor, const char *acrescimo = "0", const char *devolucao = "0")
{
    // The struct takes the returns before the addition, the reverse of this helper's parameters;
    // swapping them here would compile and quietly change the sums.
    return ParcelaRecebida{ctr, 1, R(valor), R(devolucao), R(acrescimo)};
}

TEST(RegrasReceber, RecebimentoParcialDeixaResto)
{
    const QList<ParcelaRecebida> ps = {P(1, "100"), P(2, "50")};
    TotaisRecebimento t = TotalizaParcelas(ps);
    // 120 pays the first 100 and part of the 50, so both stay; an instalment need not be covered
    // in full to be kept.
    EXPECT_EQ(ParcelasAlcancadas(ps, t, R("120"), {}, false).size(), 2);
    const ResultadoBaixa b = DistribuiRecebimento(ps, t, {}, R("120"));
    EXPECT_EQ(b.parcelas[0].cPago, R("100"));
    EXPECT_EQ(b.parcelas[1].cPago, R("20"));
    EXPECT_EQ(b.cResto, R("30"));
}

TEST(RegrasReceber, ParcelasQueODinheiroNaoAlcancaSaem)
{
    const QList<ParcelaRecebida> ps = {P(1, "100"), P(2, "100"), P(3, "100")};
    TotaisRecebimento t = TotalizaParcelas(ps);
    // This call also changes t: the two instalments that 60 cannot reach leave the totals, which
    // fall from 300 to 100.
    const QList<int> mantidas = ParcelasAlcancadas(ps, t, R("60"), {}, false);
    EXPECT_EQ(mantidas, QList<int>{0});
    EXPECT_EQ(t.liquido(), R("100"));
    // Only the kept instalment is passed, to match the reduced totals; what remains owed is then
    // 100 - 60 = 40.
    const ResultadoBaixa b = DistribuiRecebimento({ps[0]}, t, {}, R("60"));
    EXPECT_EQ(b.parcelas[0].cPago, R("60"));
    EXPECT_EQ(b.cResto, R("40"));
}

TEST(RegrasReceber, AcrescimoExtraDescontoEDevolucoes)
{
    // Computed 10 + 5, the field raised to 20: the first takes its own and
    // the extra.
    QList<ParcelaRecebida> ps = {P(1, "100", "10"), P(2, "50", "5")};
    TotaisRecebimento t = TotalizaParcelas(ps);
    t.cAcrescimo = R("20");
    // The third argument is the addition as computed, 10 + 5 = 15. The field says 20, so the
    // difference of 5 goes to the first instalment on top of its own 10.
    ResultadoBaixa b = DistribuiRecebimento(ps, t, R("15"), t.liquido());
    EXPECT_EQ(b.parcelas[0].cAcrescimoRecebido, R("15"));
    EXPECT_EQ(b.parcelas[1].cAcrescimoRecebido, R("5"));
    EXPECT_TRUE(b.cResto.isZero());

    // A discount of 15 on 150: 10 % of each value.
    ps = {P(1, "100"), P(2, "50")};
    t = TotalizaParcelas(ps);
    t.cDesconto = R("15");
    b = DistribuiRecebimento(ps, t, {}, t.liquido());
    EXPECT_EQ(b.parcelas[0].cDescontoConcedido, R("10"));
    EXPECT_EQ(b.parcelas[1].cDescontoConcedido, R("5"));
    EXPECT_EQ(b.parcelas[0].cPago + b.parcelas[1].cPago, R("135"));

    // A discount that does not divide evenly still adds up to the cent.
    ps = {P(1, "100"), P(2, "100"), P(3, "100")};
    t = TotalizaParcelas(ps);
    t.cDesconto = R("10");
    // A third of 10 has no exact value in cents, so the parts cannot all be equal; only their sum
    // is checked, not which instalment takes the odd cent.
    b = DistribuiRecebimento(ps, t, {}, t.liquido());
    EXPECT_EQ(b.parcelas[0].cDescontoConcedido + b.parcelas[1].cDescontoConcedido + b.parcelas[2].cDescontoConcedido,
              R("10"));

    // Returns come off what is owed, once: 100 with 20 returned and 50.
    ps = {P(1, "100", "0", "20"), P(2, "50")};
    t = TotalizaParcelas(ps);
    EXPECT_EQ(t.liquido(), R("130"));
    b = DistribuiRecebimento(ps, t, {}, R("130"));
    EXPECT_EQ(b.parcelas[0].cPago, R("80"));
    EXPECT_EQ(b.parcelas[1].cPago, R("50"));
    EXPECT_TRUE(b.cResto.isZero());

    // Everything returned: no percentage out of nothing.
    ps = {P(1, "100", "0", "100")};
    t = TotalizaParcelas(ps);
    b = DistribuiRecebimento(ps, t, {}, R("0.01"));
    EXPECT_TRUE(b.parcelas[0].cDescontoConcedido.isZero());
}

TEST(RegrasReceber, ConferenciaAntesDeReceber)
{
    // The third field is the addition and the fourth the discount. The checks have an order: with
    // a discount of 151 the net value is -1, so a receipt of 10 is also above it, yet the discount
    // message is the one expected. Receiving exactly the net value passes, with an empty message.
    TotaisRecebimento t{R("150"), {}, {}, {}};
    struct Caso {
        TotaisRecebimento t;
        const char *recebido;
        const char *mensagem;
    } casos[] = {
        {{R("150"), {}, {}, R("151")}, "10", "Valor do Desconto superior ao valor total a receber"},
        {t, "0", "Valor a ser recebido deve ser maior que ZERO"},
        {t, "150.01", "O valor recebido está maior que o valor líquido"},
        {{R("150"), {}, R("5"), R("5")}, "10", "Digitar somente acréscimo ou somente desconto"},
        {{R("150"), {}, R("-5"), {}}, "10", "Acrescimo não pode ser negativo"},
        {t, "150", ""},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(ConfereRecebimento(c.t, R(c.recebido)).mensagem, QString::fromUtf8(c.mensagem)) << c.mensagem;
}

} // namespace
