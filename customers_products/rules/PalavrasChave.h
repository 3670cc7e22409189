#pragma once
// What the keyword look-ups (customers, products) share: the piece of the
// text searched in a name-word index, whether that piece is rare enough for
// the index to pay, and the read of one page of a search.
#include "platform/db/ResultSet.h"

#include <QString>

namespace pdv::db {
class Database;
class Query;
class Transaction;
}

// Index entries hold at most this many characters of a word's tail.
inline constexpr int kTamanhoPalavraIndice = 30;

// The longest piece of the text between blanks: any name holding the text
// holds it inside one of its words.
QString PecaMaisLonga(const QString &texto);
// True when at most `comum` entries of the index table (PALAVRA column)
// start with the piece. Read in a read-only run of the transaction.
bool PalavraRara(pdv::db::Database *banco, pdv::db::Transaction *tr, const QString &tabelaIndice,
                 const QString &chave, int comum = 2000);
// Rows `primeira` to `ultima` of a prepared paged search (":PRIMEIRA",
// ":ULTIMA"), in a read-only run of the transaction.
pdv::db::ResultSetPtr LePagina(pdv::db::Query &q, pdv::db::Transaction &tr, int primeira, int ultima);
