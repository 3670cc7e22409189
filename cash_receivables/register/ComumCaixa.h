#pragma once
// Small pieces shared by the register screens and their rules.

#include "core/routines/Globais.h"
#include "platform/base/Currency.h"

#include <QMap>
#include <QString>
#include <QStringList>

namespace caixa {

// A PARAMETROS column of a company (the station's by default), trimmed;
// "" when there is no row.
QString Parametro(const QString &coluna, int empresa = iCodEmpresa);

// Kinds of payment form (FORMAS_PAGAMENTO.TIPO, trimmed) as the register
// totals group them: cash, promissory note, cheque, card, boleto, customer
// credit ("TICKET"), bank ("BANCARIA") and change given back.
inline const QStringList kTiposForma = {QStringLiteral("DN"), QStringLiteral("PR"), QStringLiteral("CH"),
                                        QStringLiteral("CA"), QStringLiteral("BO"), QStringLiteral("TI"),
                                        QStringLiteral("CV"), QStringLiteral("TR")};
// Sum per kind; a kind never seen reads 0.
using TotaisTipo = QMap<QString, Currency>;

// Amounts as the register texts print them ("##0.00": "1234,50").
QString Valor2(Currency valor);
// "###,##0.00": "1.234,50".
QString ValorMilhar(Currency valor);

// An item of the company, register and operator lists: the code padded
// with "0" to two digits, "-" and the name ("01-CAIXA 01").
QString ItemSelecao(int codigo, const QString &nome);

// "Dinheiro" is the only payment form of the register's deposits.
inline const QString FORMA_DINHEIRO = QStringLiteral("Dinheiro");

} // namespace caixa
