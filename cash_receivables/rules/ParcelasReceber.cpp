#include "cash_receivables/rules/ParcelasReceber.h"

#include "platform/base/Rounding.h"

QList<Currency> DivideEmParcelas(Currency total, int n, int casas)
{
    QList<Currency> partes;
    if (n < 1)
        return partes;
    Currency soma;
    for (int i = 1; i < n; ++i) {
        const Currency parte = DivRound(total, Currency::fromInt(n), casas, RoundingMode::HalfEven);
        partes.append(parte);
        soma += parte;
    }
    partes.append(total - soma);
    return partes;
}

QDate PrimeiroVencimentoDiaFixo(const QDate &hoje, int dia)
{
    int ano = hoje.year(), mes = hoje.month();
    if (hoje.day() >= dia) {
        if (++mes > 12) {
            mes = 1;
            ++ano;
        }
    }
    const QDate inicio(ano, mes, 1);
    return QDate(ano, mes, std::min(dia, inicio.daysInMonth()));
}

PlanoParcelas MontaPlanoParcelas(Currency cFinanciado, const PlanoVenda &plano, int iDiaFixo, const QDate &hoje)
{
    PlanoParcelas r;
    if (plano.bPossuiEntrada) {
        r.bTemEntrada = true;
        // Two decimals, as the amount is written and read back.
        r.cEntrada = MulDiv(plano.cPercEntrada, cFinanciado, Currency::fromInt(100), 2, RoundingMode::HalfAwayFromZero);
    }
    const QList<Currency> valores = DivideEmParcelas(cFinanciado - r.cEntrada, plano.iQtdParcelas, 2);
    QDate vencimento = iDiaFixo > 0 ? PrimeiroVencimentoDiaFixo(hoje, iDiaFixo) : hoje.addDays(plano.iDiasPrimeira);
    for (int i = 0; i < valores.size(); ++i) {
        if (i > 0)
            vencimento = vencimento.addDays(plano.iDiasEntre);
        r.parcelas.append({r.cEntrada > Currency() ? i + 2 : i + 1, vencimento, valores[i]});
    }
    return r;
}
