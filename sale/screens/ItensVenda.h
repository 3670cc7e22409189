#pragma once
// The items of a sale as the sale screen and the customer monitor show
// them: every row, cancelled ones included (drawn in red), with the item's
// amount in cents (truncated when the register truncates) less the item's
// discount, and promotion items underlined.
#ifndef Q_MOC_RUN // moc does not parse the C++20 standard headers
#include "sale/rules/RegrasPreco.h"

#include "platform/base/Currency.h"
#include "platform/db/ResultSet.h"
#endif

#include <QAbstractTableModel>
#include <QFont>
#include <QList>
#include <QTableView>

namespace pdv::db {
class Database;
class Transaction;
}

// Reads the sale's rows after item number `depoisDe` (0: every row), in
// item order, on the given transaction (restarted read-only and committed).
// Database errors reach the caller.
pdv::db::ResultSetPtr LeItensVenda(pdv::db::Database &banco, pdv::db::Transaction &tr, int iCodVenda,
                                   int depoisDe = 0);

// VALOR_TOTAL of a row: the item's amount in cents (ItemAmount, truncated
// when `truncar`) less DESCONTO.
Currency ValorTotalItem(Currency quantidade, Currency valor, Currency desconto, bool truncar);

class ModeloItensVenda : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ModeloItensVenda(QObject *parent = nullptr);

    void Carrega(pdv::db::ResultSetPtr itens, bool truncar);
    // Adds rows read by LeItensVenda after the last one shown, so an item
    // entered does not reload the whole sale.
    void Acrescenta(const pdv::db::ResultSetPtr &novos, bool truncar);
    void Limpa();
    // The font of the grid showing the model (promotion rows underline it).
    void setFonte(const QFont &fonte) { m_fonte = fonte; }

    // Sum of VALOR_TOTAL of the rows that are not cancelled.
    Currency Total() const { return m_total; }
    // The rows as the price rules count them.
    QList<ItemRegistrado> Registrados() const;
    // The highest item number (cancelled items included), 0 without rows.
    int UltimaOrdem() const;

    Currency ValorTotal(int linha) const;
    Currency ValorUnitarioCalculado(int linha) const; // CALC_VALOR_UNIT
    bool Cancelado(int linha) const;
    bool Promocao(int linha) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const pdv::db::Value &Campo(int linha, int coluna) const;
    void Soma(int linha, bool truncar);
    std::shared_ptr<pdv::db::ResultSet> m_itens;
    std::vector<Currency> m_totais;
    Currency m_total;
    QFont m_fonte;
    int m_ordem = -1, m_cod = -1, m_desc = -1, m_quant = -1, m_valor = -1, m_desconto = -1, m_cancelado = -1,
        m_promocao = -1;
};

// The grid of a sale's items. An item entered appends a row at the end:
// only that row, the rows whose selection changes and the strip a scroll
// uncovers are painted again, not every row of the grid (the view lays its
// items out again after every insertion and would repaint them all). Any
// other change of the model lays out and repaints the whole grid as a table
// view does.
class GradeItensVenda : public QTableView {
    Q_OBJECT
public:
    explicit GradeItensVenda(QWidget *parent = nullptr);
    void setModel(QAbstractItemModel *model) override;
    void doItemsLayout() override;

protected:
    void verticalScrollbarValueChanged(int valor) override;

private:
    void Acrescimo(const QModelIndex &pai, int primeira, int ultima);
    // First row appended since the last layout; -1: none, or something else
    // changed and the whole grid is laid out again.
    int m_acrescimoDesde = -1;
    bool m_tudo = true;
};
