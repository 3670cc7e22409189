#pragma once
// The two ways the receivables records reach the register's database: a
// look-up on a read-only transaction of its own, and a write in one
// transaction of its own, committed when the work returns and rolled back
// (by the transaction going out of scope) when it throws.
#include "core/data/UDM.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

namespace receber {

template <typename F>
auto Le(F f)
{
    pdv::db::Transaction tr(&DM->IBDatabase);
    tr.startReadOnly();
    pdv::db::Query q(&DM->IBDatabase, &tr);
    auto r = f(q);
    q.close();
    tr.commit();
    return r;
}

template <typename F>
void Grava(F f)
{
    pdv::db::Transaction tr(&DM->IBDatabase);
    tr.startTransaction();
    pdv::db::Query q(&DM->IBDatabase, &tr);
    f(q, tr);
    q.close();
    tr.commit();
}

} // namespace receber
