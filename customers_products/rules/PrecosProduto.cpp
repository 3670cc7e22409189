/*
 * Derives a product key from a scanned code, and converts between cost, margin and sale price. The
 * functions keep no state and do not call one another. A price or margin that cannot be worked out
 * comes back as an empty optional, so the caller tests it before use.
 */
#include "customers_products/rules/PrecosProduto.h"

#include "platform/base/Rounding.h"

namespace {
const Currency kCem = Currency::fromInt(100);
}

QString ChaveAlteracaoPreco(const QString &texto, bool codigoRegistrado, int tamanhoCodigoBalanca)
{
    const QString t = texto.trimmed();
    if (codigoRegistrado)
        return t;
    // With a code size of 5, "2001234567890" gives "00123"; a size of 0 keeps the whole text.
    if (t.size() >= 13 && t.startsWith(QLatin1Char('2')) && tamanhoCodigoBalanca > 0)
        return t.mid(1, tamanhoCodigoBalanca);
    return t;
}

QString ChaveConsultaPreco(const QString &texto, int tamanhoCodigoBalanca)
{
    const QString t = texto.trimmed();
    if (t.size() == 13 && t.startsWith(QLatin1Char('2')) && tamanhoCodigoBalanca > 0)
        return t.mid(1, tamanhoCodigoBalanca);
    return t;
}

std::optional<Currency> PrecoPelaMargem(Currency custo, Currency margem, bool lucroReal)
{
    if (custo <= Currency())
        return std::nullopt;
    if (lucroReal) {
        // A margin of 100 would divide by zero. Cost 80 at margin 20 gives 80 / 0.80 = 100 here,
        // and 96 by the formula below.
        if (margem <= Currency() || margem >= kCem)
            return std::nullopt;
        return RoundTo(custo / ((kCem - margem) / kCem), -2);
    }
    if (margem <= Currency())
        return std::nullopt;
    return RoundTo(custo + custo * margem / kCem, -2);
}

std::optional<Currency> MargemPeloPreco(Currency custo, Currency preco, bool lucroReal)
{
    if (custo <= Currency() || preco <= Currency())
        return std::nullopt;
    if (lucroReal)
        return RoundTo(kCem - custo / preco * kCem, -2);
    return RoundTo((preco - custo) / custo * kCem, -2);
}

Currency PrecoAtacado(Currency varejo, Currency percentualDesconto)
{
    if (percentualDesconto <= Currency())
        return varejo;
    return RoundTo(varejo - varejo * percentualDesconto / kCem, -2);
}

bool NcmAceito(const QString &ncm)
{
    // Only the length is checked, not that the characters are digits.
    const int n = ncm.trimmed().size();
    return n == 0 || n == 2 || n == 8;
}
