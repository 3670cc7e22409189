/*
 * Serves a tab's lines to a Qt view as a flat, read-only table: a row is one item, and the column
 * list given at construction decides which value stands where. defineItens replaces the lines in
 * one go, and the view then asks data for text, alignment, colour and tip cell by cell. Titles
 * come from that same column list, so they keep in step with the values.
 */
#include "restaurant/screens/ModeloItensConta.h"

#include "platform/base/Format.h"

#include <QBrush>
#include <QColor>

ModeloItensConta::ModeloItensConta(QList<DefColuna> colunas, QObject *parent)
    : QAbstractTableModel(parent), m_colunas(std::move(colunas))
{
}

QList<ModeloItensConta::DefColuna> ModeloItensConta::ColunasDaMesa()
{
    return {{Item, QStringLiteral("ITEM")},         {Codigo, QStringLiteral("COD.")},
            {Produto, QStringLiteral("PRODUTO")},   {Quant, QStringLiteral("QUANT.")},
            {Unitario, QStringLiteral("UNITÁRIO")}, {Total, QStringLiteral("TOTAL")},
            {Garcon, QStringLiteral("GARÇON")}};
}

void ModeloItensConta::defineItens(const QList<ItemConta> &itens)
{
    beginResetModel();
    m_itens = itens;
    endResetModel();
}

// The pointer leads into the model's own list and holds only until the next defineItens; a row out
// of range, such as -1 with nothing selected, gives null.
const ItemConta *ModeloItensConta::item(int linha) const
{
    return linha >= 0 && linha < m_itens.size() ? &m_itens[linha] : nullptr;
}

int ModeloItensConta::rowCount(const QModelIndex &parent) const
{
    // Qt asks for the children of a cell through a valid parent; a flat table has to answer 0
    // there.
    return parent.isValid() ? 0 : int(m_itens.size());
}

int ModeloItensConta::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_colunas.size());
}

QVariant ModeloItensConta::data(const QModelIndex &index, int role) const
{
    const ItemConta *i = item(index.row());
    if (!i || index.column() >= m_colunas.size())
        return {};
    const Coluna c = m_colunas[index.column()].coluna;
    // Tested without regard to the column, so the whole cancelled line turns red; for other lines
    // this role ends in an empty value and the view keeps its own colour.
    if (role == Qt::ForegroundRole && i->cancelado)
        return QBrush(QColor(Qt::red));
    if (role == Qt::TextAlignmentRole) {
        switch (c) {
        case Item: case Codigo: case Quant: case Unitario: case Total:
            return int(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        }
    }
    // A text cut by its column is read whole in its tip.
    if (role == Qt::ToolTipRole) {
        switch (c) {
        case Produto: return i->descricao();
        case NomeProduto: return i->nomeProduto;
        case Garcon: return i->nomeVendedor;
        default: return {};
        }
    }
    if (role != Qt::DisplayRole)
        return {};
    switch (c) {
    case Item: return i->ordem;
    case Codigo: return i->codProduto;
    case Produto: return i->descricao();
    case NomeProduto: return i->nomeProduto;
    case Quant: return FormatFloat(QStringLiteral(",#0.000"), i->quant);
    case Unitario: return FormatFloat(QStringLiteral(",#0.00"), i->valor);
    case Total: return FormatFloat(QStringLiteral(",#0.00"), i->total());
    case Garcon: return i->nomeVendedor;
    }
    return {};
}

QVariant ModeloItensConta::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < m_colunas.size())
        return m_colunas[section].titulo;
    return QAbstractTableModel::headerData(section, orientation, role);
}
