/*
 * Reads company parameters as trimmed text, ready for direct comparison, and formats list entries
 * and amounts for the register code.
 */
#include "cash_receivables/register/ComumCaixa.h"

#include "core/data/UDM.h"
#include "platform/base/Format.h"

namespace caixa {

QString Parametro(const QString &coluna, int empresa)
{
    // Before the data module exists, a parameter reads as blank, just like one without a row.
    if (!DM)
        return QString();
    return DM->RetornaStringTabela(coluna, QStringLiteral("PARAMETROS"), QStringLiteral("COD_EMP"), empresa).trimmed();
}

QString ItemSelecao(int codigo, const QString &nome)
{
    // Two is a minimum width: 7 gives "07-", while 123 stays "123-".
    return QStringLiteral("%1").arg(codigo, 2, 10, QLatin1Char('0')) + QLatin1Char('-') + nome;
}

QString Valor2(Currency valor) { return FormatFloat(QStringLiteral("##0.00"), valor); }

QString ValorMilhar(Currency valor) { return FormatFloat(QStringLiteral("###,##0.00"), valor); }

} // namespace caixa
