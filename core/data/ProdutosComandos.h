#pragma once
// Prepared statements of the item-entry services, kept per data module so
// that the look-ups made for every item are prepared once per connection
// instead of on every call (the shared queries change text all the time).
#include "core/data/UDM.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QString>

namespace pdv::core {

// The statement `chave` of the module, on the given connection and
// transaction, with its SQL text set. Made on first use; made again when
// the module is a new one.
pdv::db::Query &Comando(TDM &dm, const char *chave, pdv::db::Database &banco, pdv::db::Transaction &tr,
                        const QString &sql);

// Rolls the transaction back when it is running; never throws.
void DesfazTransacao(pdv::db::Transaction &tr) noexcept;

// The text of the exception being handled (for the error log).
QString TextoErro(const std::exception &e);

} // namespace pdv::core
