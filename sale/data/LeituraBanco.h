#pragma once
// A read of the sale's data layer in a read-only transaction of its own:
// nothing is held after it, and its commit costs no disk write.
#include "core/ProdutosComandos.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <type_traits>

// Runs `ler(query)` on the database and returns what it returns; an error
// rolls the transaction back and reaches the caller.
template <typename F>
auto Leitura(pdv::db::Database &banco, F &&ler)
{
    pdv::db::Transaction tr(&banco);
    tr.setReadOnly(true);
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
