#pragma once
// Grid rows of a look-up read one page at a time: the search shows the first
// page at once and the next ones are read as the grid scrolls down to the
// last row, so a search that matches thousands of rows costs no more than a
// screenful until the user asks for more.
//
// The reader runs the look-up's statement for rows `primeira` to `ultima`
// (1-based, both included; "ROWS :PRIMEIRA TO :ULTIMA" in Firebird). A page
// shorter than asked ends the result.
#include "platform/db/ResultModel.h"

#include <QColor>

#include <functional>

class ModeloPaginado : public pdv::db::ResultModel {
    Q_OBJECT
public:
    using Leitor = std::function<pdv::db::ResultSetPtr(int primeira, int ultima)>;

    explicit ModeloPaginado(QObject *parent = nullptr, int tamanhoPagina = 60);

    // Shows the first page of a new search. Database errors reach the caller
    // (and leave the grid empty).
    void Inicia(Leitor leitor);
    // Empties the grid and forgets the reader.
    void Limpa();
    // Reads the next page now (what scrolling to the end does). False when the
    // result had no more rows or the read failed (the error was shown).
    bool LeProximaPagina();

    int TamanhoPagina() const { return m_tamanho; }
    bool Completo() const { return m_fim; }

    // Text colour of a row (an invalid colour: the grid's own).
    void DefineCorTexto(std::function<QColor(int linha)> cor) { m_cor = std::move(cor); }

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

private:
    Leitor m_leitor;
    std::function<QColor(int)> m_cor;
    int m_tamanho;
    bool m_fim = true;
};
