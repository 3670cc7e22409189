#include "sale/screens/ItensVenda.h"

#include "core/data/ProdutosComandos.h"
#include "core/data/UDM.h"
#include "platform/base/Format.h"
#include "platform/base/Rounding.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QBrush>

using pdv::db::Value;

pdv::db::ResultSetPtr LeItensVenda(pdv::db::Database &banco, pdv::db::Transaction &tr, int iCodVenda, int depoisDe)
{
    ReiniciaLeitura(tr);
    try {
        // Kept prepared: it runs after every item.
        pdv::db::Query &q = pdv::core::Comando(
            *DM, "ItensVenda.Itens", banco, tr,
            QStringLiteral("SELECT I.*, P.DESC_CUPOM, P.BLOQUEIA_VENDA_CARTAO_PAF, P.BLOQUEIA_VENDA_CUPOM "
                           "FROM ITENS_VENDA I INNER JOIN PRODUTO P ON (I.COD_PRO = P.COD_PRO) "
                           "WHERE I.COD_VEN = :CODVEN AND I.ORDEM > :DEPOIS ORDER BY I.ORDEM"));
        q.paramByName(QStringLiteral("CODVEN")).setInteger(iCodVenda);
        q.paramByName(QStringLiteral("DEPOIS")).setInteger(depoisDe);
        q.open();
        pdv::db::ResultSetPtr r = q.resultSet();
        q.close();
        tr.commit();
        return r;
    } catch (...) {
        tr.rollbackQuietly();
        throw;
    }
}

Currency ValorTotalItem(Currency quantidade, Currency valor, Currency desconto, bool truncar)
{
    return ItemAmount(quantidade, valor, truncar) - desconto;
}

ModeloItensVenda::ModeloItensVenda(QObject *parent) : QAbstractTableModel(parent) {}

void ModeloItensVenda::Carrega(pdv::db::ResultSetPtr itens, bool truncar)
{
    beginResetModel();
    // A copy of its own, which later items are added to.
    m_itens = itens ? std::make_shared<pdv::db::ResultSet>(*itens) : nullptr;
    m_totais.clear();
    m_total = Currency();
    const auto idx = [&](const char *n) { return m_itens ? m_itens->indexOf(QString::fromLatin1(n)) : -1; };
    m_ordem = idx("ORDEM");
    m_cod = idx("COD_PRO");
    m_desc = idx("DESC_CUPOM");
    m_quant = idx("QUANT");
    m_valor = idx("VALOR");
    m_desconto = idx("DESCONTO");
    m_cancelado = idx("CANCELADO");
    m_promocao = idx("PRODUTO_PROMOCAO");
    if (m_itens) {
        for (int i = 0; i < int(m_itens->rows.size()); ++i)
            Soma(i, truncar);
    }
    endResetModel();
}

void ModeloItensVenda::Acrescenta(const pdv::db::ResultSetPtr &novos, bool truncar)
{
    if (!novos || novos->rows.empty())
        return;
    if (!m_itens || m_itens->columns.size() != novos->columns.size()) {
        Carrega(novos, truncar);
        return;
    }
    const int primeira = rowCount();
    beginInsertRows({}, primeira, primeira + int(novos->rows.size()) - 1);
    m_itens->rows.insert(m_itens->rows.end(), novos->rows.begin(), novos->rows.end());
    for (int i = primeira; i < int(m_itens->rows.size()); ++i)
        Soma(i, truncar);
    endInsertRows();
}

void ModeloItensVenda::Soma(int linha, bool truncar)
{
    const Currency t = ValorTotalItem(Campo(linha, m_quant).asCurrency(), Campo(linha, m_valor).asCurrency(),
                                      Campo(linha, m_desconto).asCurrency(), truncar);
    m_totais.push_back(t);
    if (!Cancelado(linha))
        m_total += t;
}

void ModeloItensVenda::Limpa()
{
    Carrega(nullptr, false);
}

const Value &ModeloItensVenda::Campo(int linha, int coluna) const
{
    static const Value nulo;
    if (!m_itens || coluna < 0 || linha < 0 || linha >= int(m_itens->rows.size()))
        return nulo;
    return m_itens->rows[size_t(linha)][size_t(coluna)];
}

QList<ItemRegistrado> ModeloItensVenda::Registrados() const
{
    QList<ItemRegistrado> r;
    for (int i = 0; i < rowCount(); ++i)
        r.append({Campo(i, m_cod).asInteger(), Campo(i, m_quant).asCurrency(), Promocao(i)});
    return r;
}

int ModeloItensVenda::UltimaOrdem() const
{
    int maior = 0;
    for (int i = 0; i < rowCount(); ++i)
        maior = qMax(maior, Campo(i, m_ordem).asInteger());
    return maior;
}

Currency ModeloItensVenda::ValorTotal(int linha) const
{
    return linha >= 0 && linha < int(m_totais.size()) ? m_totais[size_t(linha)] : Currency();
}

Currency ModeloItensVenda::ValorUnitarioCalculado(int linha) const
{
    const Currency q = Campo(linha, m_quant).asCurrency();
    return q.isZero() ? Currency() : ValorTotal(linha) / q;
}

bool ModeloItensVenda::Cancelado(int linha) const
{
    return Campo(linha, m_cancelado).asInteger() == 1;
}

bool ModeloItensVenda::Promocao(int linha) const
{
    return Campo(linha, m_promocao).asString().trimmed() == QLatin1String("S");
}

int ModeloItensVenda::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_itens ? 0 : int(m_itens->rows.size());
}

int ModeloItensVenda::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 5;
}

QVariant ModeloItensVenda::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const int l = index.row();
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case 0: return Campo(l, m_ordem).asInteger();
        case 1: return Campo(l, m_desc).asString();
        case 2: return FormatFloat(QStringLiteral(",#0.000"), Campo(l, m_quant).asCurrency());
        case 3: return FormatFloat(QStringLiteral(",#0.00"), Campo(l, m_valor).asCurrency());
        case 4: return FormatFloat(QStringLiteral(",#0.00"), ValorTotal(l));
        }
        return {};
    case Qt::ForegroundRole:
        return Cancelado(l) ? QVariant(QBrush(Qt::red)) : QVariant();
    case Qt::FontRole:
        if (index.column() == 1 && Promocao(l)) {
            QFont f = m_fonte;
            f.setUnderline(true);
            return f;
        }
        return {};
    case Qt::TextAlignmentRole:
        return index.column() == 1 ? QVariant(int(Qt::AlignLeft | Qt::AlignVCenter))
                                   : QVariant(int(Qt::AlignRight | Qt::AlignVCenter));
    }
    return {};
}

QVariant ModeloItensVenda::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char *const titulos[] = {"Item", "Descrição", "Quant.", "Unit.", "Total"};
    return section >= 0 && section < 5 ? QString::fromUtf8(titulos[section]) : QVariant();
}

// ---- The grid ------------------------------------------------------------------------

GradeItensVenda::GradeItensVenda(QWidget *parent) : QTableView(parent)
{
    // No row lit under the mouse: the grid is read, never pointed at, and
    // rows that scroll under a resting pointer would be painted again.
    viewport()->setAttribute(Qt::WA_Hover, false);
    setMouseTracking(false);
    // Scrolled by pixels: the rows already shown move by exactly the height
    // of the row added, and the view never shifts them again afterwards to
    // line the top row up (which by items it does, repainting them all).
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // A flat scrollbar: its slider moves with every item, and the shaded
    // one of the style is painted with gradients the raster engine splits
    // among worker threads, the cashier's thread waiting on them each time.
    verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { background: #e6e6e6; width: 16px; margin: 0px; border: none; } "
        "QScrollBar::handle:vertical { background: #a8a8a8; min-height: 24px; } "
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; border: none; background: none; } "
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));
}

void GradeItensVenda::setModel(QAbstractItemModel *model)
{
    if (QAbstractItemModel *antigo = this->model())
        disconnect(antigo, nullptr, this, nullptr);
    QTableView::setModel(model);
    m_tudo = true;
    if (!model)
        return;
    connect(model, &QAbstractItemModel::rowsInserted, this, &GradeItensVenda::Acrescimo);
    const auto tudo = [this] { m_tudo = true; };
    connect(model, &QAbstractItemModel::modelReset, this, tudo);
    connect(model, &QAbstractItemModel::layoutChanged, this, tudo);
    connect(model, &QAbstractItemModel::rowsRemoved, this, tudo);
    connect(model, &QAbstractItemModel::rowsMoved, this, tudo);
    connect(model, &QAbstractItemModel::columnsInserted, this, tudo);
    connect(model, &QAbstractItemModel::columnsRemoved, this, tudo);
    connect(model, &QAbstractItemModel::columnsMoved, this, tudo);
}

void GradeItensVenda::verticalScrollbarValueChanged(int valor)
{
    // What the view does, but the row under a resting mouse pointer: after
    // each item the grid scrolls, and marking the row that now lies under
    // the pointer would paint two more rows for nothing.
    if (model() && verticalScrollBar()->maximum() == valor && model()->canFetchMore(rootIndex()))
        model()->fetchMore(rootIndex());
}

void GradeItensVenda::Acrescimo(const QModelIndex &pai, int primeira, int ultima)
{
    // Rows after the last one only: one put before others moves them.
    if (pai.isValid() || ultima != model()->rowCount() - 1) {
        m_tudo = true;
        return;
    }
    m_acrescimoDesde = m_acrescimoDesde < 0 ? primeira : qMin(m_acrescimoDesde, primeira);
}

void GradeItensVenda::doItemsLayout()
{
    const int desde = m_acrescimoDesde;
    const bool tudo = m_tudo || desde < 0;
    m_acrescimoDesde = -1;
    m_tudo = false;
    if (tudo) {
        QTableView::doItemsLayout();
        return;
    }
    // What the table view's layout does, with the repaint limited to the
    // appended rows and below them (the empty area they now cover).
    updateGeometries();
    if (!verticalHeader()->updatesEnabled())
        verticalHeader()->setUpdatesEnabled(true);
    const int topo = rowViewportPosition(desde);
    QRect area = viewport()->rect();
    if (topo > area.top())
        area.setTop(topo);
    viewport()->update(area);
}
