#pragma once
// Price rules of the price change screens: the product key of a scanned
// code (scale labels) and the sale price from a margin and back.
#ifndef Q_MOC_RUN
#include "platform/base/Currency.h"
#endif

#include <QString>

#include <optional>

// Price change by bar code: the text itself when it is a registered bar
// code; else, for a scale label (13 or more characters starting with "2"),
// the product code of `tamanhoCodigoBalanca` characters after the "2"; else
// the trimmed text.
QString ChaveAlteracaoPreco(const QString &texto, bool codigoRegistrado, int tamanhoCodigoBalanca);
// Price check: a scale label is exactly 13 characters starting with "2".
QString ChaveConsultaPreco(const QString &texto, int tamanhoCodigoBalanca);

// Retail price from cost and margin: with `lucroReal` (margin on the sale
// price) cost / ((100 - margin) / 100) for 0 < margin < 100, else cost +
// cost x margin / 100 for margin > 0; nothing when the cost is not above 0
// or the margin does not apply.
std::optional<Currency> PrecoPelaMargem(Currency custo, Currency margem, bool lucroReal);
// Margin of a price over the cost, the same two ways; nothing unless both
// are above 0.
std::optional<Currency> MargemPeloPreco(Currency custo, Currency preco, bool lucroReal);
// Wholesale price from the retail price and the company's wholesale
// discount percentage (unchanged price for a discount not above 0).
Currency PrecoAtacado(Currency varejo, Currency percentualDesconto);
// An NCM typed for a save: empty, or 2 or 8 characters.
bool NcmAceito(const QString &ncm);
