/*
 * Turns the text of the code field into values a sale can act on: it splits an entry into
 * quantity, code and price, reads scale labels, and sorts keys into product codes and bar codes.
 * The functions keep no state and report bad input through flags or a 0 result, which a caller
 * must test before using the values.
 */
#include "sale/rules/RegrasCodigo.h"

#include "platform/base/Format.h"
#include "platform/base/Rounding.h"

#include <limits>

namespace {

bool SoDigitos(const QString &t)
{
    if (t.isEmpty())
        return false;
    for (const QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// A number typed with "," or "." as its decimal separator.
bool LeNumero(const QString &texto, Currency &valor)
{
    QString t = texto.trimmed();
    t.replace(QLatin1Char('.'), QLatin1Char(','));
    return TryStrToCurr(t, valor);
}

} // namespace

Currency QuantidadeGravada(Currency quantidade)
{
    return RoundHalfAwayFromZero(quantidade, 3);
}

bool ItemVendavel(Currency quantidade, Currency valor, bool truncar)
{
    const Currency gravada = QuantidadeGravada(quantidade);
    return gravada > Currency() && ItemAmount(gravada, valor, truncar) > Currency();
}

EntradaCodigo InterpretaEntrada(const QString &texto, bool precoNoCodigo)
{
    EntradaCodigo e;
    QString codigo = texto.trimmed();
    const qsizetype asterisco = codigo.indexOf(QLatin1Char('*'));
    if (asterisco >= 0) {
        const QString antes = codigo.left(asterisco);
        codigo = codigo.mid(asterisco + 1, 15).trimmed();
        if (codigo.isEmpty()) {
            e.produtoNaoInformado = true;
            e.quantidade = Currency::fromInt(1);
        } else if (!LeNumero(antes, e.quantidade) || QuantidadeGravada(e.quantidade) <= Currency()) {
            // 0,0004 also ends here: it is a number, but it rounds to 0,000. The quantity is
            // cleared so that no rejected value stays beside the flag.
            e.quantidadeInvalida = true;
            e.quantidade = Currency();
        } else {
            e.quantidadeDada = true;
        }
    }
    if (codigo.size() == 15) {
        QString digitos;
        for (const QChar c : codigo)
            if (c.isDigit())
                digitos += c;
        codigo = digitos;
    }
    if (precoNoCodigo) {
        const qsizetype menos = codigo.indexOf(QLatin1Char('-'));
        if (menos >= 0) {
            const QString preco = codigo.mid(menos + 1, 10);
            codigo = codigo.left(menos);
            // A hyphen with nothing after it is accepted and leaves the price at 0.
            if (!preco.isEmpty() && !LeNumero(preco, e.valorDigitado)) {
                e.valorInvalido = true;
                e.valorDigitado = Currency();
            }
        }
    }
    e.codigo = codigo;
    return e;
}

EtiquetaBalanca LeEtiquetaBalanca(const QString &codigo, int tamanhoCodigo, int precoPeso)
{
    EtiquetaBalanca r;
    const QString c = codigo.trimmed();
    if (c.size() != 13 || !c.startsWith(QLatin1Char('2')) || !SoDigitos(c))
        return r;
    // A negative length would make mid return the whole rest of the label, so it is raised to 0.
    r.chave = c.mid(1, qMax(0, tamanhoCodigo));
    // 2012345012349 with a code length of 6 gives the key 012345 and either 12,34 as a price or
    // 1,234 as a weight.
    const QString valor = precoPeso == 0 ? c.mid(7, 3) + QLatin1Char(',') + c.mid(10, 2)
                                         : c.mid(7, 2) + QLatin1Char(',') + c.mid(9, 3);
    r.valor = StrToCurr(valor);
    r.valida = true;
    return r;
}

bool PesquisaPorCodigoProduto(const QString &chave, bool consultaPorCodigo)
{
    return consultaPorCodigo && chave.size() != 13 && !chave.isEmpty() &&
           !chave.toUpper().startsWith(QLatin1Char('I')) && SoDigitos(chave);
}

int CodigoProdutoDaChave(const QString &chave)
{
    if (!SoDigitos(chave))
        return 0;
    bool ok = false;
    const qlonglong n = chave.toLongLong(&ok);
    // toLongLong fails on digit strings too long for it, while 2147483648 converts but is above
    // the int range; both give 0.
    if (!ok || n <= 0 || n > std::numeric_limits<int>::max())
        return 0;
    return int(n);
}
