#pragma once
// What the keyword look-ups (customers, products) share: the piece of the
// text searched in a name-word index, whether that piece is rare enough for
// the index to pay, and the read of one page of a search.
#include "platform/db/ResultSet.h"

#include <QString>
#include <QStringList>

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
// The distinct words of the index table that start with the piece (read
// from its "_TERMOS" table of distinct words), at most `limite`; empty (and
// `demais` true) when there are more.
QStringList TermosDoIndice(pdv::db::Database *banco, pdv::db::Transaction *tr, const QString &tabelaIndice,
                           const QString &chave, int limite, bool &demais);
// Rows `primeira` to `ultima` of a search run once per index word (the
// prepared query takes ":TERMO" and returns its rows ordered by name and
// code, ":PRIMEIRA"/":ULTIMA" bounding them): the words' rows merged in
// name and code order, each record once.
pdv::db::ResultSetPtr LePaginaPorTermos(pdv::db::Query &q, pdv::db::Transaction &tr, const QStringList &termos,
                                        const QString &colunaNome, const QString &colunaCodigo, int primeira,
                                        int ultima);
// Rows `primeira` to `ultima` of a prepared paged search (":PRIMEIRA",
// ":ULTIMA"), in a read-only run of the transaction.
pdv::db::ResultSetPtr LePagina(pdv::db::Query &q, pdv::db::Transaction &tr, int primeira, int ultima);
