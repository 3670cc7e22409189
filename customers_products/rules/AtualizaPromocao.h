#pragma once
// The promotion run: every promotion price of PRODUTO is cleared, then the
// PROMOCOES rows valid on the chosen date for the company (COD_EMP null:
// every company), started by `agora`, are written into their products,
// latest end first, so that a product with several promotions keeps the one
// that ends first. Optionally the programmed prices become the regular
// prices afterwards.
//
// Clearing and writing run in one transaction: a failure anywhere leaves
// every price as it was before the run. The programmed prices move in a
// second transaction of their own (also all or nothing).
#include <QDate>
#include <QDateTime>
#include <QString>

#include <functional>

namespace pdv::db {
class Database;
class Transaction;
}

struct ResultadoPromocoes {
    int aplicadas = 0;  // promotion rows written
};

// `status` receives the progress texts ("Zerando as promoções...
// Aguarde!" ...), an empty text at the end. Database errors reach the
// caller after the rollback.
ResultadoPromocoes AtualizaPromocoes(pdv::db::Database &banco, pdv::db::Transaction &tr, const QDate &data,
                                     const QDateTime &agora, int codEmpresa, bool precosProgramados,
                                     const std::function<void(const QString &)> &status = {});
