#pragma once
// Instalment plans of credit sales and card vouchers: the down payment, the
// amounts and the due dates. Money is exact: the amounts of a plan always
// add up to what was financed.
#include "platform/base/Currency.h"

#include <QDate>
#include <QList>

// A sale type's plan (TIPO_VENDA).
struct PlanoVenda {
    int iQtdParcelas = 0;      // QTDPARCELAS_TPV
    int iDiasPrimeira = 0;     // DIASPRIPARC_TPV
    int iDiasEntre = 0;        // DIASENTREPARC_TPV
    bool bPossuiEntrada = false; // POSSUI_ENTRADA "S"
    Currency cPercEntrada;     // PERC_ENTRADA, per cent
};

struct ParcelaPlano {
    int iParcela = 0; // PARCELA_CTR
    QDate dVencimento;
    Currency cValor;
};

struct PlanoParcelas {
    bool bTemEntrada = false;
    Currency cEntrada;          // paid at once, PARCELA_CTR 1
    QList<ParcelaPlano> parcelas;
};

// `total` in `n` parts, each rounded half to even to `casas` decimals (2:
// cents, 0: whole reais); the last part takes what is left, so the parts add
// up to the total. Where rounding up would leave the last part at zero or
// below (7,50 in 5 whole reais), the parts are cut down instead (1 1 1 1
// 3,50), and in cents when whole reais give zero (2,50 in 5: 0,50 each):
// every part is positive and they add up to the total. n below 1 gives no
// part. A plan with more parts than cents raises std::invalid_argument with
// the message of ErroDivisaoParcelas.
QList<Currency> DivideEmParcelas(Currency total, int n, int casas);

// Why `total` cannot be split into `n` positive parts (less than a cent each);
// empty when it can.
QString ErroDivisaoParcelas(Currency total, int n);

// The first due date with a fixed due day: day `dia` of this month while
// today is before it, else of the next month; a day past the month's end is
// the month's last day. Always after today: where that last day is today
// (30/04 with day 31), it is the day of the next month (31/05).
QDate PrimeiroVencimentoDiaFixo(const QDate &hoje, int dia);

// Due date `indice` (0 for the first) of a customer with the fixed due day
// `dia`: the first is PrimeiroVencimentoDiaFixo, each next one on the same
// day of a later month (the month's last day where it is shorter), the
// sale type's interval counted in months of 30 days, at least one: 30 days
// is every month, 60 every other month.
QDate VencimentoDiaFixo(const QDate &hoje, int dia, int indice, int iDiasEntre);

// The plan of a credit sale of `cFinanciado` made `hoje`:
// - with an entry: PERC_ENTRADA of the amount, rounded to the cent, paid now
//   and numbered 1 (also an entry of 0,00); the instalments then count from 2;
// - n instalments of the rest, rounded to the cent, the last taking the rest;
// - due dates: without a fixed day (dia <= 0) the first is today +
//   iDiasPrimeira and each next one iDiasEntre days after the one before;
//   with one they keep the customer's day (VencimentoDiaFixo).
PlanoParcelas MontaPlanoParcelas(Currency cFinanciado, const PlanoVenda &plano, int iDiaFixo, const QDate &hoje);
