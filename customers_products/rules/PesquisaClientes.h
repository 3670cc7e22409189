#pragma once
// The customer look-up's search: active customers with an existing
// agreement, by code, name start, CPF/CNPJ, phone or a keyword anywhere in
// the name, limited to the credit types the calling screen may take. Every
// typed text is a bound parameter and is matched as typed ("%" and "_" are
// plain characters).
//
// The keyword search takes the longest piece of the text. When few words of
// the name-word index (CLIENTE_PALAVRAS) start with it, it reads each
// word's customers from the index in name order and merges them (a page
// costs about its own rows); otherwise it reads the index when few names
// hold the piece, or the name index in name order (common texts fill a
// page at once).
// Either way the rows come in name order, a page at a time.
#include "platform/db/Query.h"
#include "platform/db/ResultSet.h"

#include <QString>
#include <QStringList>

namespace pdv::db {
class Database;
class Transaction;
}

// Criteria of the customer look-up, in the order of its combo.
enum CriterioCliente { CliCodigo = 0, CliNome = 1, CliCpfCnpj = 2, CliTelefone = 3, CliPalavraChave = 4 };

// The customers a caller may pick: any, promissory ("PR", "PC") or cheque
// ("CH", "PC") credit.
enum class GrupoCredito { Aberto, Promissoria, Cheque };
GrupoCredito GrupoCreditoDaTag(int tag);

class PesquisaClientes {
public:
    PesquisaClientes(pdv::db::Database *banco, pdv::db::Transaction *tr);

    // Builds the search. False, with the text to show, when the criterion
    // cannot search that text (no CPF/CNPJ typed, a code that is no number).
    bool Prepara(int tag, int criterio, const QString &texto, QString &recusa);
    // Rows `primeira` to `ultima` (1-based) of the prepared search, read in a
    // read-only run of the transaction: COD_CLI, TIPO_CREDITO_CLI, NOME_CLI,
    // TELRES_CLI, ENDRES_CLI, BAIRES_CLI, BLOQUEADO_CLI, ATIVO_CLI.
    pdv::db::ResultSetPtr Le(int primeira, int ultima);

    // The statement of the prepared search (for the log and the tests).
    QString Sql() const { return m_q.sql(); }
    bool UsaIndicePalavras() const { return m_indicePalavras || m_porTermos; }

private:
    pdv::db::Transaction *m_tr;
    pdv::db::Query m_q;
    bool m_indicePalavras = false;
    // The keyword search reads these index words one by one.
    bool m_porTermos = false;
    QStringList m_termos;
};

// The customer's whole row with its agreement's name (NOME_CON); empty when
// there is no such customer. Read in a read-only run of the transaction.
pdv::db::ResultSetPtr LeLinhaCliente(pdv::db::Database *banco, pdv::db::Transaction *tr, int iCodCli);
