#pragma once
// A read of the sale data in a read-only run, committed at once: it runs on
// the connection's shared read-only transaction, so neither its start nor
// its commit costs a disk write. `ler` gets the query on that transaction
// and may return what it read; errors reach the caller after the rollback.
// With `manterComandos` the prepared statements stay with the connection
// for the next read of the same text (a list paged or refreshed).
#include "core/data/ProdutosComandos.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <type_traits>

template <typename F>
auto Leitura(pdv::db::Database &banco, F &&ler, bool manterComandos = false)
{
    pdv::db::Transaction tr(&banco);
    tr.setReadOnly(true);
    tr.setKeepStatements(manterComandos);
    pdv::db::Query q(&banco, &tr);
    try {
        if constexpr (std::is_void_v<decltype(ler(q))>) {
            ler(q);
            tr.commit();
        } else {
            auto r = ler(q);
            tr.commit();
            return r;
        }
    } catch (...) {
        pdv::core::DesfazTransacao(tr);
        throw;
    }
}
