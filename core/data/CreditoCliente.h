#pragma once
// Customer credit: every movement is a CLIENTE_CRED_LOG row written by
// SP_LANCAR_CREDITO_CLIENTE; CLIENTE_CRED holds the balances, derived data
// that can be rebuilt from the movements at any time.
//
// Balances follow CONFIGGERAL.UNIFICAR_CREDITOS_CLI: "N" keeps one row per
// customer and company (the movement's company), anything else one row per
// customer with COD_EMP 0. Either way the rows of a customer add up to his
// credits minus his debits, and the central data module's balance query
// reads them by the same setting.
#include "platform/base/Currency.h"

#include <QDateTime>
#include <QString>

// Records a credit ("C") or debit ("D") of the customer for the session's
// register, company and user; the balance rows follow in the same
// transaction. The movement's CODIGO, 0 on failure (after the system
// WhatsApp report and the message "Erro ao lançar Credito/Debito Cliente").
int LancaCreditoDebitoCliente(int iCodCli, int iCodTroca, const QString &sTipo, const QString &sJustificativa,
                              Currency cValor, const QString &sCheque, int iCodForma);

// The same movement inside the caller's transaction, for a write it must
// stand or fall with: nothing is committed, reported or shown; errors (an
// unreadable cheque number included) reach the caller.
namespace pdv::db {
class Database;
class Transaction;
}
int LancaCreditoDebitoClienteEm(pdv::db::Database *banco, pdv::db::Transaction &tr, int iCodCli, int iCodTroca,
                                const QString &sTipo, const QString &sJustificativa, Currency cValor,
                                const QString &sCheque, int iCodForma);

// The summary of a movement, as reported on failure.
QString ResumoLancamentoCredito(int iCodCli, const QString &sTipo, const QString &sJustificativa, Currency cValor,
                                const QDateTime &momento);

// Rebuilds the balances of one customer (0: every customer, then
// "Atualizado com sucesso!" and the empty rows removed). One transaction:
// a failure leaves the balances as they were and returns false without a
// message (it goes to the error log file).
bool RecalculaCreditoCliente(int iCodCli, bool bIgnorado = false);

// Puts the rebuild into the central data module's balance query
// (TDM::RecalculaCreditoCliente). The start-up calls it once; calling it
// again changes nothing.
void InstalaCreditoCliente();
