/*
 * Holds the arithmetic of a receipt: summing the chosen instalments, checking the amounts,
 * dropping the instalments the money does not reach and spreading it over a list of them.
 * TotaisRecebimento is the link between these steps. Summing fills in only what the instalments
 * carry, so the discount and the operator's extra addition have to be put into the totals
 * afterwards, and again whenever they are summed anew.
 */
#include "cash_receivables/rules/BaixaReceber.h"

#include "platform/base/Rounding.h"

TotaisRecebimento TotalizaParcelas(const QList<ParcelaRecebida> &parcelas)
{
    TotaisRecebimento t;
    for (const ParcelaRecebida &p : parcelas) {
        t.cBruto += p.cValor;
        t.cDevolucao += p.cDevolucao;
        t.cAcrescimo += p.cAcrescimo;
    }
    return t;
}

RecusaRecebimento ConfereRecebimento(const TotaisRecebimento &t, Currency cRecebido)
{
    const Currency zero;
    // A discount can only come off what is still owed (value less returns).
    if (t.cDesconto > t.cBruto - t.cDevolucao)
        return {QStringLiteral("Valor do Desconto superior ao valor total a receber"), QString()};
    if (cRecebido <= zero)
        return {QStringLiteral("Valor a ser recebido deve ser maior que ZERO"), QStringLiteral("EdtValorRec")};
    if (cRecebido > t.liquido())
        return {QStringLiteral("O valor recebido está maior que o valor líquido"), QString()};
    if (!t.cAcrescimo.isZero() && !t.cDesconto.isZero())
        return {QStringLiteral("Digitar somente acréscimo ou somente desconto"), QStringLiteral("EdtAcres")};
    if (t.cAcrescimo < zero)
        return {QStringLiteral("Acrescimo não pode ser negativo"), QStringLiteral("EdtAcres")};
    return {};
}

QList<int> ParcelasAlcancadas(const QList<ParcelaRecebida> &parcelas, TotaisRecebimento &totais,
                                  Currency cRecebido, Currency cExtra, bool bSemJuros)
{
    QList<int> mantidas;
    for (int i = 0; i < parcelas.size(); ++i)
        mantidas.append(i);
    Currency liquido = totais.liquido();
    // Three instalments of 100,00 and 150,00 received: without the third 200 is left, still above
    // 150, so it is dropped; without the second only 100 would be left, so the loop stops and the
    // second stays, to be paid in part.
    for (int i = int(parcelas.size()) - 1; i >= 0; --i) {
        const ParcelaRecebida &p = parcelas[i];
        const Currency devida = p.cValor - p.cDevolucao + (bSemJuros ? Currency() : p.cAcrescimo);
        if (liquido - devida <= cRecebido)
            break;
        liquido -= devida;
        mantidas.removeAll(i);
    }
    // With nothing dropped, totais stays as the caller filled it and cExtra is not added here.
    if (mantidas.size() == parcelas.size())
        return mantidas;
    QList<ParcelaRecebida> restantes;
    for (int i : mantidas)
        restantes.append(parcelas[i]);
    // TotalizaParcelas starts from empty totals, so the discount has to be carried across the
    // call.
    const Currency desconto = totais.cDesconto;
    totais = TotalizaParcelas(restantes);
    totais.cDesconto = desconto;
    totais.cAcrescimo = bSemJuros ? Currency() : totais.cAcrescimo + cExtra;
    return mantidas;
}

namespace {

// value x part / whole rounded to the cent; 0 when there is no whole.
Currency Parte(Currency valor, Currency parte, Currency todo)
{
    // Guards the division: the whole is zero when the returns equal the gross value.
    if (todo.isZero())
        return Currency();
    return MulDiv(valor, parte, todo, 2, RoundingMode::HalfAwayFromZero);
}

} // namespace

ResultadoBaixa DistribuiRecebimento(const QList<ParcelaRecebida> &parcelas, const TotaisRecebimento &totais,
                                    Currency cAcrescimoCalculado, Currency cRecebido)
{
    ResultadoBaixa r;
    const Currency base = totais.cBruto - totais.cDevolucao;
    Currency dinheiro = cRecebido;
    Currency acrescimos = totais.cAcrescimo; // the addition field, to hand out
    Currency extra = totais.cAcrescimo - cAcrescimoCalculado;
    Currency descontoDado, acrescimoDado;
    const bool calculados = cAcrescimoCalculado > Currency();
    for (int i = 0; i < parcelas.size(); ++i) {
        const ParcelaRecebida &p = parcelas[i];
        const bool ultima = i == parcelas.size() - 1;
        const Currency liquida = p.cValor - p.cDevolucao;
        BaixaParcela b;
        // A discount of 10,00 on three instalments of 100,00 gives 3,33 and 3,33, and the last
        // takes 10,00 - 6,66 = 3,34.
        b.cDescontoConcedido = ultima ? totais.cDesconto - descontoDado : Parte(liquida, totais.cDesconto, base);
        descontoDado += b.cDescontoConcedido;
        if (calculados) {
            // acrescimos is what is left of the addition field. With 5, 5 and 5 computed, a field
            // of 8,00 hands out 5, 3 and 0; a field of 20,00 puts the 5,00 extra on the first: 10,
            // 5 and 5.
            if (acrescimos >= p.cAcrescimo) {
                b.cAcrescimoRecebido = p.cAcrescimo;
                if (extra > Currency()) {
                    b.cAcrescimoRecebido += extra;
                    extra = Currency();
                }
                b.cAcrescimoRecebido = std::min(b.cAcrescimoRecebido, acrescimos);
                acrescimos -= b.cAcrescimoRecebido;
            } else {
                b.cAcrescimoRecebido = acrescimos;
                acrescimos = Currency();
            }
        } else {
            b.cAcrescimoRecebido = ultima ? totais.cAcrescimo - acrescimoDado : Parte(liquida, totais.cAcrescimo, base);
            acrescimoDado += b.cAcrescimoRecebido;
        }
        b.cDevido = liquida + b.cAcrescimoRecebido - b.cDescontoConcedido;
        b.cPago = std::min(b.cDevido, dinheiro);
        // A negative amount due counts as nothing paid; subtracting it would raise the money left
        // for the following instalments.
        if (b.cPago < Currency())
            b.cPago = Currency();
        dinheiro -= b.cPago;
        r.parcelas.append(b);
    }
    // Whatever the extra addition or a lowered addition left, the shares add
    // up to the net total; the money short of it stays owed.
    Currency devido;
    for (const BaixaParcela &b : r.parcelas)
        devido += b.cDevido;
    // The bracket is the money actually used: 150,00 on two instalments of 100,00 pays 100 and 50,
    // so 50 stays unpaid.
    r.cResto = devido - (cRecebido - dinheiro);
    if (r.cResto < Currency())
        r.cResto = Currency();
    return r;
}
