/*
 * Works out what lateness costs from dates and amounts alone, with no state kept between calls.
 * Interest is simple and goes by the day; the divisor 3000 joins the thirtieth of a month and the
 * percentage in one division. Grace days only decide whether interest is due: once they are
 * passed, it counts from the due date, not from the end of the grace.
 */
#include "cash_receivables/rules/AcrescimoReceber.h"

#include "platform/base/Rounding.h"

AcrescimoParcela CalculaAcrescimo(const ParcelaAberta &p, const QDate &referencia)
{
    AcrescimoParcela r;
    r.iDias = p.dVencimento.isValid() && referencia.isValid() ? int(p.dVencimento.daysTo(referencia)) : 0;
    // 1000,00 with 100,00 returned, 3 per cent a month, a 2 per cent fine and 10 days late, past
    // the grace: 900 x 10 x 3 / 3000 = 9,00 plus 20,00, total 929,00.
    if (r.iDias > p.iCarencia) {
        // (V - D) x J x days / 30 / 100, then the fine M x V / 100.
        const Currency juros = MulDiv((p.cValor - p.cDevolucao) * r.iDias, p.cJuros, Currency::fromInt(3000));
        const Currency multa = MulDiv(p.cMulta, p.cValor, Currency::fromInt(100));
        r.cAcrescimo = RoundHalfAwayFromZero(juros + multa, 2);
    }
    r.cTotal = p.cValor + r.cAcrescimo - p.cDevolucao;
    return r;
}

DividaCliente CalculaDivida(const QList<ParcelaDevida> &parcelas, const QDate &hoje, int iDiasCarencia,
                            Currency cJurosAtraso)
{
    DividaCliente r;
    for (const ParcelaDevida &p : parcelas) {
        const int atraso = p.dVencimento.isValid() ? int(p.dVencimento.daysTo(hoje)) : 0;
        if (atraso <= iDiasCarencia) {
            r.cDevido += p.cValor;
            continue;
        }
        r.cDevido += p.cValor + MulDiv(p.cValor * atraso, cJurosAtraso, Currency::fromInt(3000));
        r.iDiasAtraso = std::max(r.iDiasAtraso, atraso);
    }
    return r;
}

QString SituacaoReceber(const std::optional<QDate> &primeiroVencimento, int iDias, const QDate &hoje,
                        int iDiasNegativacao)
{
    if (!primeiroVencimento || iDias == 0)
        return QStringLiteral("OK");
    if (hoje > *primeiroVencimento)
        return iDias > iDiasNegativacao ? QStringLiteral("NEGATIVADO") : QStringLiteral("ATRASADO");
    return QStringLiteral("PENDENTE");
}

QList<int> EscolhePorValor(const QList<Currency> &totaisLinhas, Currency cValor)
{
    QList<int> escolhidas;
    Currency soma;
    // 100,00 against rows of 60, 50 and 30 chooses the first two, and the sum stops at 110.
    for (int i = 0; i < totaisLinhas.size() && cValor >= soma; ++i) {
        escolhidas.append(i);
        soma += totaisLinhas[i];
    }
    return escolhidas;
}
