#pragma once
// What the keyword look-ups (customers, products) share: the piece of the
// text searched in a name-word index, whether that piece is rare enough for
// the index to pay, and the read of one page of a search.
#include "platform/db/ResultSet.h"

#include <QString>
#include <QStringList>

#include <memory>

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
// At most this many index words start with a piece for a look-up to read
// them one by one.
constexpr int kTermosPorPeca = 24;

// The index words of each typed piece (between blanks, at least three
// characters) that at most `limite` index words start with; the other
// pieces are left to the caller's pattern.
QList<QStringList> TermosDasPecas(pdv::db::Database *banco, pdv::db::Transaction *tr, const QString &tabelaIndice,
                                  const QString &texto, int limite);

// The records of the name-word index that hold every piece of a text (each
// piece by any of its index words), in name order (the index's NOME_ORDEM,
// then the code). The walk seeks each word's entries from the current name
// instead of reading them all, so a page costs about its own rows even when
// each word alone is common. Each record found is then read by the caller's
// query, which applies the whole condition (the pattern on the full name,
// the filters): it takes the codes as ":C1" to ":C16" and returns the rows
// that pass, in any order.
class BuscaPorPecas {
public:
    static constexpr int kCodigosPorLeitura = 16;
    // "(:C1, ..., :C16)", for the caller's query: "... AND code IN " + this.
    static QString ListaCodigos();

    // `tabelaIndice` is the index table (PALAVRA, NOME_ORDEM and the code
    // column `colunaCodigo`); one list of index words per piece.
    BuscaPorPecas(pdv::db::Database *banco, pdv::db::Transaction *tr, const QString &tabelaIndice,
                  const QString &colunaCodigo, QList<QStringList> termosPorPeca);
    BuscaPorPecas(const BuscaPorPecas &) = delete;
    BuscaPorPecas &operator=(const BuscaPorPecas &) = delete;
    ~BuscaPorPecas();

    // Rows `primeira` to `ultima` of the records that pass `registros`, in a
    // read-only run of the transaction.
    pdv::db::ResultSetPtr Le(pdv::db::Query &registros, int primeira, int ultima);

private:
    struct Estado;
    pdv::db::Transaction *m_tr;
    QString m_colunaCodigo;
    QList<QStringList> m_termos;
    std::unique_ptr<pdv::db::Query> m_entradas;
};
// Rows `primeira` to `ultima` of a prepared paged search (":PRIMEIRA",
// ":ULTIMA"), in a read-only run of the transaction.
pdv::db::ResultSetPtr LePagina(pdv::db::Query &q, pdv::db::Transaction &tr, int primeira, int ultima);
