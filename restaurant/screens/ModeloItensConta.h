#pragma once
// The lines of a tab in a grid: the columns each screen shows, cancelled
// lines in red.
#ifndef Q_MOC_RUN // moc does not parse the C++20 standard headers
#include "restaurant/data/ContasMesa.h"
#endif

#include <QAbstractTableModel>
#include <QList>

class ModeloItensConta : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Coluna { Item, Codigo, Produto, Quant, Unitario, Total, Garcon, NomeProduto };
    struct DefColuna {
        Coluna coluna;
        QString titulo;
    };
    explicit ModeloItensConta(QList<DefColuna> colunas, QObject *parent = nullptr);
    // Item, code, product, quantity, unit price, total and waiter, as the
    // table screens title them.
    static QList<DefColuna> ColunasDaMesa();

    void defineItens(const QList<ItemConta> &itens);
    const QList<ItemConta> &itens() const { return m_itens; }
    const ItemConta *item(int linha) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<DefColuna> m_colunas;
    QList<ItemConta> m_itens;
};
