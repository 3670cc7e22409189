#include "cash_receivables/rules/ParcelasReceber.h"

#include "platform/base/Format.h"
#include "platform/base/Rounding.h"

#include <algorithm>
#include <stdexcept>

namespace {

constexpr int64_t kCentavo = Currency::Scale / 100;

// n - 1 parts of `parte`, the last one the rest.
QList<Currency> Partes(Currency total, int n, Currency parte)
{
    QList<Currency> partes;
    for (int i = 1; i < n; ++i)
        partes.append(parte);
    partes.append(total - parte * (n - 1));
    return partes;
}

// The part cut down to a multiple of `unidade` (raw units).
Currency Corta(Currency total, int n, int64_t unidade)
{
    return Currency::fromRaw(total.raw() / n / unidade * unidade);
}

} // namespace

QString ErroDivisaoParcelas(Currency total, int n)
{
    if (n < 1 || total.raw() >= kCentavo * n)
        return QString();
    return QStringLiteral("Não é possível dividir R$ %1 em %2 parcelas: cada parcela precisa ser de pelo menos R$ 0,01.")
        .arg(FormatFloat(QStringLiteral("#,##0.00"), total))
        .arg(n);
}

QList<Currency> DivideEmParcelas(Currency total, int n, int casas)
{
    if (n < 1)
        return {};
    const QString erro = ErroDivisaoParcelas(total, n);
    if (!erro.isEmpty())
        throw std::invalid_argument(erro.toStdString());
    const Currency arredondada = DivRound(total, Currency::fromInt(n), casas, RoundingMode::HalfEven);
    if (arredondada.raw() > 0 && arredondada * (n - 1) < total)
        return Partes(total, n, arredondada);
    // Rounding up would take the last part to zero or below.
    int64_t unidade = Currency::Scale;
    for (int c = 0; c < casas && unidade > kCentavo; ++c)
        unidade /= 10;
    const Currency cortada = Corta(total, n, unidade);
    if (cortada.raw() > 0)
        return Partes(total, n, cortada);
    return Partes(total, n, Corta(total, n, kCentavo));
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
    const QDate vencimento(ano, mes, std::min(dia, inicio.daysInMonth()));
    // A later day cut to a short month's end can be today itself (30/04
    // with day 31): due on the day of the sale, overdue the next morning.
    // It goes to the customer's day of the next month.
    if (vencimento <= hoje) {
        const QDate seguinte = inicio.addMonths(1);
        return QDate(seguinte.year(), seguinte.month(), std::min(dia, seguinte.daysInMonth()));
    }
    return vencimento;
}

QDate VencimentoDiaFixo(const QDate &hoje, int dia, int indice, int iDiasEntre)
{
    const QDate primeiro = PrimeiroVencimentoDiaFixo(hoje, dia);
    // Counted from the first's month, so a short month never moves the
    // later ones off the customer's day.
    const int meses = std::max(1, (std::max(iDiasEntre, 0) + 15) / 30);
    const QDate mes = QDate(primeiro.year(), primeiro.month(), 1).addMonths(indice * meses);
    return QDate(mes.year(), mes.month(), std::min(dia, mes.daysInMonth()));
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
    for (int i = 0; i < valores.size(); ++i) {
        const QDate vencimento = iDiaFixo > 0 ? VencimentoDiaFixo(hoje, iDiaFixo, i, plano.iDiasEntre)
                                              : hoje.addDays(plano.iDiasPrimeira + qint64(i) * plano.iDiasEntre);
        r.parcelas.append({r.cEntrada > Currency() ? i + 2 : i + 1, vencimento, valores[i]});
    }
    return r;
}
