#pragma once
// A customer's credit position: the open items with their interest, the
// days overdue, and the situation the sale's customer screens show and act
// on. The same rules serve the customer choice, the card look-up and the
// customer situation.
#include "platform/base/Currency.h"

#include <QString>

#include <vector>

namespace pdv::db {
class Database;
class Query;
class Transaction;
}

// One row of SP_SALDO_CREDITO_CLIENTE.
struct ItemAberto {
    Currency valorBruto;
    int diasAtraso = 0;
    Currency taxaJuros; // percent a month
    int diasCarencia = 0;
};

// The item's amount with interest: up to the grace days the gross amount;
// after them gross + rate / 30 x days x gross / 100 (the monthly rate
// applied per day over all the days overdue), rounded once, half to even,
// to four decimals.
Currency TotalItemAberto(const ItemAberto &item);

struct PosicaoCredito {
    bool temItens = false;
    Currency total;     // the items' totals summed
    int diasAtraso = 0; // the most overdue item's days (0 when none is overdue)
};
PosicaoCredito SomaItensAbertos(const std::vector<ItemAberto> &itens);

// The customer's open items, read with the query on its connection and
// transaction (its text is replaced). Errors reach the caller.
std::vector<ItemAberto> LeItensAbertos(pdv::db::Query &q, int iCodCli);

// The sale's view of a customer: "PENDENTE" with open items, "ATRASADO"
// when the most overdue item is later than the customer's maximum delay,
// else "OK".
QString SituacaoVenda(const PosicaoCredito &p, int atrasoMaximo);

// What the sale's customer screens load of an active customer.
struct ClienteCredito {
    bool achou = false;
    int codigo = 0;
    QString nome, convenio, obsVenda, tipoCredito; // tipoCredito trimmed
    bool controlarLimite = false, bloqueado = false, atacado = false;
    int atrasoMaximo = 0;      // ATRAZO_MAXIMO_CLI, 0 when empty
    Currency descontoConvenio; // DESCONTO_CON, 0 when empty
    Currency limite;           // LIMITE_CLI
    Currency saldoCredito;     // the customer's credit balance
    PosicaoCredito credito;
    Currency disponivel;       // limit - open total (the limit without open items)
};
// Reads the customer (active only) with its agreement, credit balance and
// open items, in read-only runs of the transaction. Errors reach the caller.
ClienteCredito LeClienteCredito(pdv::db::Database *banco, pdv::db::Transaction *tr, int iCodCli);

// Labels of a credit type (CLIENTE.TIPO_CREDITO_CLI, trimmed):
// the sale's choice screens: "PR-PROMISSORIA" ... ; "" for an unknown type.
QString RotuloCreditoVenda(const QString &tipo);
// the credit-sale and situation screens: "PROMISSORIA" (with the accent
// when `acento`), "CHEQUE", "CONTAS CORRENTE", else "PROMISSÓRIA/CHEQUE".
QString RotuloCreditoCliente(const QString &tipo, bool acento);

// What the customer situation screen decides for the sale.
struct DadosSituacao {
    bool bloqueadoCadastro = false; // BLOQUEADO_CLI = "S"
    bool controlarLimite = false;
    PosicaoCredito credito;
    int diasNegativacao = 0;  // PARAMETROS.DIAS_NEGATIVACAO
    Currency saldoAtual;      // credit still available
    Currency saldoCheque;     // cheque limit still available
};
struct Situacao {
    QString texto;        // "OK", "PENDENTE", "ATRASADO", "NEGATIVADO", "BLOQUEADO"
    bool vermelho = false;
    bool bloqueado = false; // the sale may not keep the customer unless released
};
Situacao DecideSituacao(const DadosSituacao &d);
