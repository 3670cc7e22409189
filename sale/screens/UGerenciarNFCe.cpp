/*
 * Lets the user filter, inspect and act on the NFC-e of past sales: send, consult, print, e-mail,
 * SMS, cancel and void. A search turns the filter widgets into a FiltroNFCe and hands the paged
 * list a reader for it; the list's current row then drives the detail tabs and the log. A command
 * runs through Executa, which blocks a second one meanwhile and turns exceptions into messages,
 * and re-reads the sale from the database rather than relying on the list row. Commands that
 * change a receipt search again once Executa has returned, because a search started inside it
 * would be dropped. Cancelling and voiding take two steps: one method opens a floating panel,
 * another sends what the panel holds.
 */
#include "sale/screens/UGerenciarNFCe.h"

#include "core/data/ModeloPaginado.h"
#include "core/data/ProdutosComandos.h"
#include "core/data/UDM.h"
#include "core/routines/Globais.h"
#include "core/routines/Logs.h"
#include "core/routines/Mensagens.h"
#include "core/routines/Telas.h"
#include "core/screens/USenhaEspecial.h"
#include "platform/base/DateUtils.h"
#include "platform/base/Format.h"
#include "sale/data/CancelaNFCe.h"
#include "sale/data/EmissaoNFCe.h"
#include "sale/data/ReenviaNFCe.h"
#include "sale/data/ResolveNFCe.h"

#include <algorithm>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

using pdv::core::TextoErro;
using pdv::db::ColumnSpec;
using pdv::db::ResultModel;
using pdv::db::Value;

// The screen last constructed, set by the constructor. Being a QPointer it turns null by itself
// when that screen is destroyed, so test it before use.
QPointer<TfrmGerenciarNFCe> frmGerenciarNFCe;

namespace {

// Doubles as the open/closed state: DetalhesAbertos compares the panel's minimum width with this
// value, so it must stay larger than kLarguraFechado.
constexpr int kLarguraDetalhes = 400;
// Wide enough for its "<<" to be read.
constexpr int kLarguraFechado = 24;

// Cor picks among these and data() compares its result with kAmarelo to choose the text colour, so
// a change of the yellow must go through this constant.
const QColor kVermelho(255, 0, 0), kAmarelo(255, 255, 0), kAzul(0, 0, 255);

// The title of the detail panel, written from bottom to top.
class RotuloVertical : public QLabel {
public:
    using QLabel::QLabel;
    QSize sizeHint() const override
    {
        // Width and height swap because the text is drawn turned: a title that would measure 120 x
        // 16 asks for 16 x 120.
        const QSize s = QLabel::sizeHint();
        return {s.height(), s.width()};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setFont(font());
        // The origin goes to the bottom left corner and the axes turn a quarter left, so x now
        // runs up the label and y runs to the right. That is why the rectangle below is height()
        // wide and width() high.
        p.translate(0, height());
        p.rotate(-90);
        p.drawText(QRect(0, 0, height(), width()), Qt::AlignCenter, text());
    }
};

// The list with the rows' colours: cancelled red, voided yellow, emitted in
// contingency blue (in that order, the last that applies wins).
class ListaNFCeModelo : public ModeloPaginado {
public:
    using ModeloPaginado::ModeloPaginado;

    QColor Cor(int linha) const
    {
        // Stays invalid when no state applies, which data() takes as "leave the row to the base
        // model".
        QColor cor;
        if (value(linha, QStringLiteral("CANCELADA_VEN")).asInteger() == 1)
            cor = kVermelho;
        if (value(linha, QStringLiteral("INUTILIZADA")).asString().trimmed() == QLatin1String("S"))
            cor = kAmarelo;
        // Tested last, so it beats the others: a row with CANCELADA_VEN = 1 and STATUS_FISCAL = 1
        // comes out blue, not red.
        if (value(linha, QStringLiteral("STATUS_FISCAL")).asInteger() > 0)
            cor = kAzul;
        return cor;
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        // Ground and text are answered together so that they stay readable as a pair: black on
        // yellow, white on red or blue. Other roles, and rows without a state, go to
        // ModeloPaginado.
        if (index.isValid() && (role == Qt::BackgroundRole || role == Qt::ForegroundRole)) {
            const QColor cor = Cor(index.row());
            if (cor.isValid())
                return role == Qt::BackgroundRole ? cor : (cor == kAmarelo ? QColor(Qt::black) : QColor(Qt::white));
        }
        return ModeloPaginado::data(index, role);
    }
};

// The current row stands apart from every state the list colours (white,
// red, yellow, blue): a dark ground with white text, its own state kept as a
// band at the row's left end. The text keeps its weight, so nothing that
// fits the other rows is cut in this one.
class LinhaAtual : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Width in pixels of the state band; paint() also shifts the first cell's content by it, so
    // the band does not cover the text.
    static constexpr int kFaixa = 8;

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem o(option);
        // This goes by selection, not by the view's current index. With multiple selection on, the
        // selected rows are all drawn dark.
        const bool atual = o.state & QStyle::State_Selected;
        // Without these flags the style draws neither its own highlight nor a focus frame, either
        // of which would hide the list's colours or the dark ground.
        o.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        if (!atual) {
            QStyledItemDelegate::paint(p, o, index);
            return;
        }
        // Fills the option from the model, including the state's ground and text colours. The
        // overrides below must come after it or they would be overwritten.
        initStyleOption(&o, index);
        // The model's colour is read here because the dark ground replaces it in the option; it
        // returns at the end as the band.
        const QVariant estado = index.data(Qt::BackgroundRole);
        o.backgroundBrush = kFundoAtual;
        o.palette.setColor(QPalette::Text, Qt::white);
        const auto *grade = qobject_cast<const QTableView *>(option.widget);
        const QHeaderView *h = grade ? grade->horizontalHeader() : nullptr;
        // logicalIndex(0) is the model column shown leftmost, so the band stays at the row's left
        // end even if the columns are reordered. Without a QTableView there is no header and so no
        // band.
        const bool primeira = h && index.column() == h->logicalIndex(0);
        if (primeira)
            o.rect.adjust(kFaixa, 0, 0, 0);
        // Fills the full cell, not o.rect: in the first column o.rect starts 8 pixels further
        // right, and that strip would otherwise keep whatever was under it.
        p->fillRect(option.rect, kFundoAtual);
        const QWidget *w = option.widget;
        QStyle *estilo = w ? w->style() : QApplication::style();
        estilo->drawControl(QStyle::CE_ItemViewItem, &o, p, w);
        // Drawn last, over the dark ground. A row without a state has no valid colour and stays
        // dark up to its edge.
        if (primeira && estado.canConvert<QColor>() && estado.value<QColor>().isValid())
            p->fillRect(QRect(option.rect.left(), option.rect.top(), kFaixa, option.rect.height()),
                        estado.value<QColor>());
    }

    static inline const QColor kFundoAtual{0x20, 0x20, 0x20};
};

// A column at least as wide as its longest text (`amostra`) in the list's font.
void LarguraMinima(QTableView *g, int coluna, const QString &amostra)
{
    // A negative index stands for a column that was not found, and there is nothing to widen.
    if (coluna < 0)
        return;
    // The 16 extra pixels leave room for the cell's margins: a sample 75 pixels wide asks for a
    // column of 91.
    const int largura = g->fontMetrics().horizontalAdvance(amostra) + 16;
    // It only widens. A column already broader, by its specification or an earlier call, keeps its
    // width.
    if (g->columnWidth(coluna) < largura)
        g->setColumnWidth(coluna, largura);
}

// Display formatter for ColumnSpec: the cell shows two decimals and grouped thousands, while code
// reading the model by field name still gets the plain value.
QString Moeda(const Value &v)
{
    return FormatFloat(QStringLiteral("#,##0.00"), v.asCurrency());
}

QString DataHoraCurta(const Value &v)
{
    // In Qt's pattern MM is the month and mm the minute, so the case matters. Seconds are dropped,
    // and an invalid date and time gives an empty text.
    return v.asDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm"));
}

QTableView *NovaGrade(QWidget *pai, const char *nome)
{
    auto *g = new QTableView(pai);
    g->setObjectName(QString::fromLatin1(nome));
    // Whole-row selection is something the screen relies on: VendasSelecionadas uses
    // selectedRows(), which returns just the rows whose cells are all selected.
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setAlternatingRowColors(true);
    g->verticalHeader()->setDefaultSectionSize(22);
    g->verticalHeader()->setVisible(false);
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

// `tecla` goes into the tooltip and nowhere else, as in "Imprimir [F8]". The key itself is handled
// in keyPressEvent, so a change of key has to be made in both places, and in the key legend of
// MontaBotoes.
QPushButton *NovoBotao(QWidget *pai, const char *nome, const QString &texto, const QString &tecla)
{
    auto *b = new QPushButton(texto, pai);
    b->setObjectName(QString::fromLatin1(nome));
    b->setToolTip(texto + QStringLiteral(" [") + tecla + QLatin1Char(']'));
    return b;
}

QLineEdit *NovoCampo(QWidget *pai, const char *nome, bool somenteLeitura)
{
    auto *e = new QLineEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    e->setReadOnly(somenteLeitura);
    return e;
}

// Applies the widths given in the column specifications; a width of 0 leaves the view's default.
// Call it after setModel, since the view has no columns to size before that.
void AplicaLarguras(QTableView *g, const ResultModel *m)
{
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->columnSpec(c).width > 0)
            g->setColumnWidth(c, m->columnSpec(c).width);
}

} // namespace

// Builds the widgets, then connects them, then sets the starting filter. LigaSinais needs the
// grids' selection models, which exist once MontaTela has given them their models. Nothing is
// searched here: the first search waits for the first show.
TfrmGerenciarNFCe::TfrmGerenciarNFCe(QWidget *parent, bool bTodasAsDatas) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmGerenciarNFCe"));
    setWindowTitle(QStringLiteral("Gerenciar NFC-e"));
    MontaTela();
    LigaSinais();
    frmGerenciarNFCe = this;

    // Creation: details collapsed, this register's receipts not authorized.
    lblFecharNFCeClick();
    // The combo has "all" at index 0 and registers 1 to 10 at the index of the same number, so up
    // to 10 the register number is the index. A higher one gets an entry of its own: register 25
    // is added as "025 - Caixa 25" at index 11, and `caixa` becomes 11.
    int caixa = iCodCaixa;
    if (caixa > 10) {
        cbxNFCeCaixa->addItem(QStringLiteral("%1 - Caixa %2").arg(caixa, 3, 10, QLatin1Char('0')).arg(caixa), caixa);
        caixa = cbxNFCeCaixa->count() - 1;
    }
    // A negative register number falls back to index 0, which lists every register.
    cbxNFCeCaixa->setCurrentIndex(qMax(0, caixa));
    cbxNFCeSituacao->setCurrentIndex(int(SituacaoLista::NaoAutorizadas));
    // setChecked does not emit clicked, so the date fields are not disabled yet; FormShow calls
    // the handler for that.
    chkNFCeTodasAsDatas->setChecked(bTodasAsDatas);
}

// The widgets and models are children of the screen and go with it, as do the connections that
// have it as context, the one to the application's focusChanged included.
TfrmGerenciarNFCe::~TfrmGerenciarNFCe() = default;

// ---- Layout ---------------------------------------------------------------------

void TfrmGerenciarNFCe::MontaTela()
{
    // The raiz layout stacks title, filters, warning, list with details, and buttons. The list has
    // the stretch, so it takes the height left over. The two command panels stay out of the layout
    // and float above it.
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(4, 4, 4, 4);
    raiz->setSpacing(4);

    auto *topo = new QHBoxLayout;
    lblTitulo = new QLabel(this);
    lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
    QFont grande = lblTitulo->font();
    grande.setPointSize(grande.pointSize() + 4);
    grande.setBold(true);
    lblTitulo->setFont(grande);
    btnFechar = new QToolButton(this);
    btnFechar->setObjectName(QStringLiteral("btnFechar"));
    btnFechar->setText(QStringLiteral("X"));
    btnFechar->setToolTip(QStringLiteral("Sair"));
    topo->addWidget(lblTitulo);
    topo->addStretch();
    topo->addWidget(btnFechar);
    raiz->addLayout(topo);

    raiz->addWidget(MontaFiltros());
    raiz->addWidget(MontaRecusas());

    auto *meio = new QHBoxLayout;
    meio->setSpacing(2);
    DBGridCF = NovaGrade(this, "DBGridCF");
    DBGridCF->setContextMenuPolicy(Qt::CustomContextMenu);
    m_lista = new ListaNFCeModelo(this, 200);
    // The names are the keys by which the rest of the screen reads a row through value(). Cor also
    // reads CANCELADA_VEN, INUTILIZADA and STATUS_FISCAL, which are not shown as columns but must
    // still come with the rows. Where a specification ends in a function, that function formats
    // the cell's text.
    m_lista->setColumns({
        {QStringLiteral("NFCE_AMBIENTE"), QStringLiteral("Amb."), true, 40},
        {QStringLiteral("COD_VEN"), QStringLiteral("Cod. Venda"), true, 82},
        {QStringLiteral("NFCE_NUM"), QStringLiteral("Num. CF"), true, 65},
        {QStringLiteral("DATA_VEN"), QStringLiteral("Dt. Venda"), true, 80},
        {QStringLiteral("NFCE_EMISSAO"), QStringLiteral("Dt. NFCE"), true, 115, {}, DataHoraCurta},
        {QStringLiteral("COD_CAI"), QStringLiteral("Caixa"), true, 45},
        {QStringLiteral("CALC_TOTAL"), QStringLiteral("Valor"), true, 80, {}, Moeda},
        {QStringLiteral("NFCE_CHAVE"), QStringLiteral("Chave"), true, 300},
        {QStringLiteral("NFCE_PROTOCOLO"), QStringLiteral("Protocolo"), true, 120},
        {QStringLiteral("NFCE_PROT_CANCELAMENTO"), QStringLiteral("Protocolo Cancelamento"), true, 140},
        {QStringLiteral("NFCE_MOTIVO_CANCELAMENTO"), QStringLiteral("Motivo Cancelamento"), true, 200},
        {QStringLiteral("R04_NOME_CLIENTE"), QStringLiteral("Nome Cupom"), true, 200},
        {QStringLiteral("R04_CNPJ_CLIENTE"), QStringLiteral("Cpf/Cnpj Cupom"), true, 130},
        {QStringLiteral("R04_CELULAR_CLIENTE"), QStringLiteral("Celular"), true, 110},
    });
    DBGridCF->setModel(m_lista);
    // The view does not take ownership of a delegate, so the grid is given as its parent to have
    // it deleted along with the grid.
    DBGridCF->setItemDelegate(new LinhaAtual(DBGridCF));
    AplicaLarguras(DBGridCF, m_lista);
    // The specified widths are in pixels and do not follow the font. With a large font 80 pixels
    // may cut a date, so these two columns grow to fit a full sample.
    LarguraMinima(DBGridCF, m_lista->columnOf(QStringLiteral("DATA_VEN")), QStringLiteral("00/00/0000"));
    LarguraMinima(DBGridCF, m_lista->columnOf(QStringLiteral("NFCE_EMISSAO")), QStringLiteral("00/00/0000 00:00"));
    meio->addWidget(DBGridCF, 1);
    meio->addWidget(MontaDetalhes());
    raiz->addLayout(meio, 1);

    raiz->addWidget(MontaBotoes());

    PopupMenuCF = new QMenu(this);
    PopupMenuCF->setObjectName(QStringLiteral("PopupMenuCF"));
    Inutilizar1 = PopupMenuCF->addAction(QStringLiteral("Inutilizar"));
    Inutilizar1->setObjectName(QStringLiteral("Inutilizar1"));
    // Shows the key beside the menu entry. With the focus on this screen, event() claims F12 first
    // and keyPressEvent runs the command.
    Inutilizar1->setShortcut(Qt::Key_F12);

    MontaPaineis();
}

QWidget *TfrmGerenciarNFCe::MontaFiltros()
{
    auto *filtros = new QFrame(this);
    filtros->setObjectName(QStringLiteral("pnlFiltros"));
    filtros->setFrameShape(QFrame::StyledPanel);
    auto *g = new QGridLayout(filtros);
    g->setContentsMargins(6, 4, 6, 4);
    g->setVerticalSpacing(4);

    auto *lblPeriodo = new QLabel(QStringLiteral("Período"), filtros);
    // The dates are left at the widget's default here; FormShow sets them just before the first
    // search.
    edtNFCeDataIni = new QDateEdit(filtros);
    edtNFCeDataIni->setObjectName(QStringLiteral("edtNFCeDataIni"));
    edtNFCeDataFin = new QDateEdit(filtros);
    edtNFCeDataFin->setObjectName(QStringLiteral("edtNFCeDataFin"));
    for (QDateEdit *d : {edtNFCeDataIni, edtNFCeDataFin}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    }
    chkNFCeTodasAsDatas = new QCheckBox(QStringLiteral("Todas as Datas"), filtros);
    chkNFCeTodasAsDatas->setObjectName(QStringLiteral("chkNFCeTodasAsDatas"));
    auto *periodo = new QHBoxLayout;
    periodo->addWidget(edtNFCeDataIni);
    periodo->addWidget(new QLabel(QStringLiteral("A"), filtros));
    periodo->addWidget(edtNFCeDataFin);
    periodo->addWidget(chkNFCeTodasAsDatas);
    periodo->addStretch();
    lblPeriodo->setBuddy(edtNFCeDataIni);
    g->addWidget(lblPeriodo, 0, 0);
    g->addLayout(periodo, 0, 1);

    cbxNFCeSituacao = new QComboBox(filtros);
    cbxNFCeSituacao->setObjectName(QStringLiteral("cbxNFCeSituacao"));
    // The order must match the SituacaoLista enumeration: the search casts the index to it, and
    // the constructor and chkNFCeTodasSituacoesClick cast the other way. Inserting an entry in
    // just one of the two shifts the filter without an error.
    cbxNFCeSituacao->addItems({QStringLiteral("Todas"), QStringLiteral("Autorizadas"), QStringLiteral("Não Autorizadas"),
                               QStringLiteral("Canceladas"), QStringLiteral("Inutilizada"), QStringLiteral("Contigencia")});
    chkNFCeTodasSituacoes = new QCheckBox(QStringLiteral("Todas as Situações"), filtros);
    chkNFCeTodasSituacoes->setObjectName(QStringLiteral("chkNFCeTodasSituacoes"));
    auto *situacao = new QHBoxLayout;
    situacao->addWidget(cbxNFCeSituacao);
    situacao->addWidget(chkNFCeTodasSituacoes);
    situacao->addStretch();
    g->addWidget(new QLabel(QStringLiteral("Situação"), filtros), 0, 2);
    g->addLayout(situacao, 0, 3);

    cbxNFCeCaixa = new QComboBox(filtros);
    cbxNFCeCaixa->setObjectName(QStringLiteral("cbxNFCeCaixa"));
    // The second argument is the item's data, which the search reads as the register filter; 0
    // stands for no restriction. chkNFCeTodosCaicasClick relies on this entry being at index 0.
    cbxNFCeCaixa->addItem(QStringLiteral("000 - Todos os Caixas"), 0);
    // The number is padded to three digits and then to two, so 3 reads "003 - Caixa 03". The
    // constructor relies on index and register number being equal for these ten.
    for (int i = 1; i <= 10; ++i)
        cbxNFCeCaixa->addItem(QStringLiteral("%1 - Caixa %2").arg(i, 3, 10, QLatin1Char('0')).arg(i, 2, 10, QLatin1Char('0')),
                              i);
    chkNFCeTodosCaicas = new QCheckBox(QStringLiteral("Todos os Caixas"), filtros);
    chkNFCeTodosCaicas->setObjectName(QStringLiteral("chkNFCeTodosCaicas"));
    auto *caixa = new QHBoxLayout;
    caixa->addWidget(cbxNFCeCaixa);
    caixa->addWidget(chkNFCeTodosCaicas);
    caixa->addStretch();
    g->addWidget(new QLabel(QStringLiteral("Caixa"), filtros), 1, 0);
    g->addLayout(caixa, 1, 1);

    auto *grupoNumeros = new QGroupBox(QStringLiteral("Número do NFC-e (multiplas separar por ',' virgula)"), filtros);
    grupoNumeros->setObjectName(QStringLiteral("gbNumsNFCe"));
    auto *numeros = new QHBoxLayout(grupoNumeros);
    numeros->setContentsMargins(4, 2, 4, 2);
    edtNumsNFCe = NovoCampo(grupoNumeros, "edtNumsNFCe", false);
    edtNumsNFCe->setPlaceholderText(QStringLiteral("12,15,20"));
    numeros->addWidget(edtNumsNFCe);
    btnPesquisaNFCe = NovoBotao(filtros, "btnPesquisaNFCe", QStringLiteral("Pesquisar NFC-e"), QStringLiteral("F5"));
    auto *busca = new QHBoxLayout;
    busca->addWidget(grupoNumeros, 1);
    busca->addWidget(btnPesquisaNFCe, 0, Qt::AlignBottom);
    // Spans columns 2 and 3 so that the number field gets the width of column 3, the one that
    // stretches.
    g->addLayout(busca, 1, 2, 1, 2);
    g->setColumnStretch(3, 1);
    return filtros;
}

QWidget *TfrmGerenciarNFCe::MontaRecusas()
{
    // The warning bar for sales with two authorized receipts. It starts hidden, and
    // AtualizaRecusas fills, shows or hides it after each search.
    pnlRecusas = new QFrame(this);
    pnlRecusas->setObjectName(QStringLiteral("pnlRecusas"));
    // The "#pnlRecusas" selector keeps the ground and border on the frame itself; a rule without
    // it would be inherited by the label and the button inside.
    pnlRecusas->setStyleSheet(QStringLiteral("#pnlRecusas { background: #fff4c2; border: 2px solid #c00000; }"));
    auto *h = new QHBoxLayout(pnlRecusas);
    h->setContentsMargins(8, 6, 8, 6);
    lblRecusas = new QLabel(pnlRecusas);
    lblRecusas->setObjectName(QStringLiteral("lblRecusas"));
    lblRecusas->setWordWrap(true);
    // The text carries data from the records. As plain text a "<" in it is shown as it is instead
    // of being taken for markup, and the '\n' between the lines breaks them.
    lblRecusas->setTextFormat(Qt::PlainText);
    // The ground is a fixed light colour, so the text colour is fixed too; a theme with light text
    // would be unreadable on it.
    lblRecusas->setStyleSheet(QStringLiteral("color: #000000;"));
    btnCienteRecusas = NovoBotao(pnlRecusas, "btnCienteRecusas", QStringLiteral("Ciente (gerente)"), QStringLiteral("F4"));
    h->addWidget(lblRecusas, 1);
    h->addWidget(btnCienteRecusas, 0, Qt::AlignVCenter);
    pnlRecusas->hide();
    return pnlRecusas;
}

QWidget *TfrmGerenciarNFCe::MontaDetalhes()
{
    // A narrow strip that stays visible, with the arrows and the vertical title, beside the
    // content that opening and closing show and hide. lblAbrirNFCeClick and lblFecharNFCeClick
    // switch between the two.
    pnlDetalheNFCe = new QFrame(this);
    pnlDetalheNFCe->setObjectName(QStringLiteral("pnlDetalheNFCe"));
    pnlDetalheNFCe->setFrameShape(QFrame::StyledPanel);
    auto *h = new QHBoxLayout(pnlDetalheNFCe);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);

    auto *faixa = new QVBoxLayout;
    faixa->setContentsMargins(1, 2, 1, 2);
    lblAbrirNFCe = new QLabel(QStringLiteral("<<"), pnlDetalheNFCe);
    lblAbrirNFCe->setObjectName(QStringLiteral("lblAbrirNFCe"));
    lblAbrirNFCe->setToolTip(QStringLiteral("Abrir Detalhes [F3]"));
    lblFecharNFCe = new QLabel(QStringLiteral(">>"), pnlDetalheNFCe);
    lblFecharNFCe->setObjectName(QStringLiteral("lblFecharNFCe"));
    lblFecharNFCe->setToolTip(QStringLiteral("Fechar Detalhes [F3]"));
    RzLabel3 = new RotuloVertical(QStringLiteral("Detalhes do NFC-e"), pnlDetalheNFCe);
    RzLabel3->setObjectName(QStringLiteral("RzLabel3"));
    // A QLabel has no clicked signal, so the screen filters the labels' events and eventFilter
    // treats a mouse release as the click.
    for (QLabel *l : {lblAbrirNFCe, lblFecharNFCe, RzLabel3}) {
        l->setCursor(Qt::PointingHandCursor);
        l->installEventFilter(this);
    }
    faixa->addWidget(lblAbrirNFCe);
    faixa->addWidget(lblFecharNFCe);
    faixa->addWidget(RzLabel3, 1);
    h->addLayout(faixa);

    auto *conteudo = new QWidget(pnlDetalheNFCe);
    // The open and close methods look this widget up by name and use the result without testing
    // it, so the name must be changed in all three places together.
    conteudo->setObjectName(QStringLiteral("pnlConteudoDetalhe"));
    auto *v = new QVBoxLayout(conteudo);
    v->setContentsMargins(2, 2, 2, 2);
    edtNFCeChave = NovoCampo(conteudo, "edtNFCeChave", true);
    v->addWidget(edtNFCeChave);
    pcDetralhesNFCe = new QTabWidget(conteudo);
    pcDetralhesNFCe->setObjectName(QStringLiteral("pcDetralhesNFCe"));

    DBGridItens = NovaGrade(pcDetralhesNFCe, "DBGridItens");
    // With this policy the grid builds its context menu from its own actions, so adding the
    // QAction below is enough and no signal has to be connected for the menu.
    DBGridItens->setContextMenuPolicy(Qt::ActionsContextMenu);
    AbrirCadastroProdutoNFCE = new QAction(QStringLiteral("Abrir Cadastro Produto"), DBGridItens);
    AbrirCadastroProdutoNFCE->setObjectName(QStringLiteral("AbrirCadastroProdutoNFCE"));
    DBGridItens->addAction(AbrirCadastroProdutoNFCE);
    m_itens = new ResultModel(this);
    m_itens->setColumns({
        {QStringLiteral("ORDEM"), QStringLiteral("ORDEM"), true, 45},
        {QStringLiteral("COD_PRO"), QStringLiteral("COD.PRO"), true, 60},
        {QStringLiteral("CODIGO_BARRA_PRO"), QStringLiteral("COD. BARRAS"), true, 110},
        {QStringLiteral("COD_NCM"), QStringLiteral("NCM"), true, 70},
        {QStringLiteral("CEST"), QStringLiteral("CEST"), true, 60},
        {QStringLiteral("NOME_PRO"), QStringLiteral("DESCRIÇÃO"), true, 220},
        {QStringLiteral("CFOP_VENDAS_CONT_EST"), QStringLiteral("CFOP"), true, 50},
        {QStringLiteral("CST_CONT_EST"), QStringLiteral("CST"), true, 40},
    });
    DBGridItens->setModel(m_itens);
    AplicaLarguras(DBGridItens, m_itens);
    // The position of the tabs matters: opening the panel selects 0 (Itens), and AtualizaLog shows
    // or hides 3 (Log Nfce) and 4 (Erro NFce). A tab inserted before them means changing those
    // numbers.
    pcDetralhesNFCe->addTab(DBGridItens, QStringLiteral("Itens"));

    mmMotivoCancelamento = new QPlainTextEdit(pcDetralhesNFCe);
    mmMotivoCancelamento->setObjectName(QStringLiteral("mmMotivoCancelamento"));
    mmMotivoCancelamento->setReadOnly(true);
    pcDetralhesNFCe->addTab(mmMotivoCancelamento, QStringLiteral("Cancelamento"));

    edtNFCEXml = new QPlainTextEdit(pcDetralhesNFCe);
    edtNFCEXml->setObjectName(QStringLiteral("edtNFCEXml"));
    edtNFCEXml->setReadOnly(true);
    edtNFCEXml->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    pcDetralhesNFCe->addTab(edtNFCEXml, QStringLiteral("Xml"));

    DBGridLog = NovaGrade(pcDetralhesNFCe, "DBGridLog");
    m_log = new ResultModel(this);
    // The message cell shows one line: the first 200 characters with line breaks and repeated
    // spaces collapsed, so a 500 character message is cut. The model keeps the full text, which
    // mmErroNFCe shows for the current log row.
    m_log->setColumns({
        {QStringLiteral("DATA_HORA"), QStringLiteral("Data Hora"), true, 120, {}, DataHoraCurta},
        {QStringLiteral("MENSAGEM"), QStringLiteral("Mensagem"), true, 250, {},
         [](const Value &v) { return v.asString().left(200).simplified(); }},
    });
    DBGridLog->setModel(m_log);
    AplicaLarguras(DBGridLog, m_log);
    pcDetralhesNFCe->addTab(DBGridLog, QStringLiteral("Log Nfce"));

    mmErroNFCe = new QPlainTextEdit(pcDetralhesNFCe);
    mmErroNFCe->setObjectName(QStringLiteral("mmErroNFCe"));
    mmErroNFCe->setReadOnly(true);
    pcDetralhesNFCe->addTab(mmErroNFCe, QStringLiteral("Erro NFce"));
    v->addWidget(pcDetralhesNFCe, 1);
    h->addWidget(conteudo, 1);
    return pnlDetalheNFCe;
}

QWidget *TfrmGerenciarNFCe::MontaBotoes()
{
    auto *barra = new QWidget(this);
    barra->setObjectName(QStringLiteral("pnlBotoes"));
    auto *v = new QVBoxLayout(barra);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    auto *h = new QHBoxLayout;
    btnCFEnviar = NovoBotao(barra, "btnCFEnviar", QStringLiteral("Enviar NFC-e"), QStringLiteral("F6"));
    btnConsultarNFCe = NovoBotao(barra, "btnConsultarNFCe", QStringLiteral("Consultar NFC-e"), QStringLiteral("F7"));
    btnCFImprimir = NovoBotao(barra, "btnCFImprimir", QStringLiteral("Imprimir"), QStringLiteral("F8"));
    btnCFEnviarEmail = NovoBotao(barra, "btnCFEnviarEmail", QStringLiteral("Enviar E-mail"), QStringLiteral("F9"));
    btnEnviarSMSNFCE = NovoBotao(barra, "btnEnviarSMSNFCE", QStringLiteral("Enviar SMS"), QStringLiteral("F10"));
    btnCFCancelamento = NovoBotao(barra, "btnCFCancelamento", QStringLiteral("Cancelar NFC-e"), QStringLiteral("F11"));
    for (QPushButton *b : {btnCFEnviar, btnConsultarNFCe, btnCFImprimir, btnCFEnviarEmail, btnEnviarSMSNFCE,
                           btnCFCancelamento})
        h->addWidget(b);
    h->addStretch();
    chkSelecionarMultiplasNFCe = new QCheckBox(QStringLiteral("Selecionar Multiplas NFC-e"), barra);
    chkSelecionarMultiplasNFCe->setObjectName(QStringLiteral("chkSelecionarMultiplasNFCe"));
    ChkCFSelecionarTodos = new QCheckBox(QStringLiteral("Selecionar Todos"), barra);
    ChkCFSelecionarTodos->setObjectName(QStringLiteral("ChkCFSelecionarTodos"));
    // It has a meaning while several receipts can be selected; chkSelecionarMultiplasNFCeClick
    // shows it then.
    ChkCFSelecionarTodos->hide();
    h->addWidget(chkSelecionarMultiplasNFCe);
    h->addWidget(ChkCFSelecionarTodos);
    v->addLayout(h);
    auto *teclas = new QLabel(QStringLiteral("F5 Pesquisar   F6 Enviar   F7 Consultar   F8 Imprimir   F9 E-mail   "
                                             "F10 SMS   F11 Cancelar   F12 Inutilizar   F3 Detalhes   Esc Sair"),
                              barra);
    teclas->setObjectName(QStringLiteral("lblTeclas"));
    teclas->setStyleSheet(QStringLiteral("color: #555555;"));
    v->addWidget(teclas);
    return barra;
}

void TfrmGerenciarNFCe::MontaPaineis()
{
    // Makes a hidden bordered frame with a bold title and returns it with its layout, so the
    // caller can add the fields below the title.
    const auto painel = [this](const char *nome, const QString &titulo) {
        auto *p = new QFrame(this);
        p->setObjectName(QString::fromLatin1(nome));
        p->setFrameShape(QFrame::Box);
        p->setLineWidth(2);
        // The panel floats over the list; without a ground of its own the rows would show through
        // it.
        p->setAutoFillBackground(true);
        auto *t = new QLabel(titulo, p);
        QFont f = t->font();
        f.setBold(true);
        t->setFont(f);
        auto *v = new QVBoxLayout(p);
        v->addWidget(t);
        p->hide();
        return std::pair{p, v};
    };

    auto [canc, vc] = painel("pnlCFCancelamento", QStringLiteral("Cancelamento Cupom Fiscal"));
    pnlCFCancelamento = canc;
    lblNFCeCancelamento = new QLabel(canc);
    lblNFCeCancelamento->setObjectName(QStringLiteral("lblNFCeCancelamento"));
    QFont destaque = lblNFCeCancelamento->font();
    destaque.setBold(true);
    destaque.setPointSize(destaque.pointSize() + 2);
    lblNFCeCancelamento->setFont(destaque);
    vc->addWidget(lblNFCeCancelamento);
    vc->addWidget(new QLabel(QStringLiteral("Justificativa (mínimo 15 caracteres)"), canc));
    EdtNFCEJustificativa = NovoCampo(canc, "EdtNFCEJustificativa", false);
    // What the sale's record can keep.
    EdtNFCEJustificativa->setMaxLength(200);
    vc->addWidget(EdtNFCEJustificativa);
    btnEnviarCancelamentoCF = new QPushButton(QStringLiteral("Enviar Cancelamento do Cupom Fiscal"), canc);
    btnEnviarCancelamentoCF->setObjectName(QStringLiteral("btnEnviarCancelamentoCF"));
    vc->addWidget(btnEnviarCancelamentoCF);

    auto [inu, vi] = painel("pnlCFInutilizacao", QStringLiteral("Inutilizar Numeração NFC-e"));
    pnlCFInutilizacao = inu;
    auto *g = new QGridLayout;
    // These five are filled by Inutilizar1Click and read back by btnEnviarInutilizacaoClick,
    // except the model, which is for display. Read-only, they keep the user to the number of the
    // chosen sale.
    edtInuModelo = NovoCampo(inu, "edtInuModelo", true);
    edtInuSerie = NovoCampo(inu, "edtInuSerie", true);
    edtInuAno = NovoCampo(inu, "edtInuAno", true);
    edtInuInicial = NovoCampo(inu, "edtInuInicial", true);
    edtInuFinal = NovoCampo(inu, "edtInuFinal", true);
    const QList<std::pair<QString, QLineEdit *>> campos = {{QStringLiteral("Modelo"), edtInuModelo},
                                                           {QStringLiteral("Série"), edtInuSerie},
                                                           {QStringLiteral("Ano"), edtInuAno},
                                                           {QStringLiteral("Número Inicial"), edtInuInicial},
                                                           {QStringLiteral("Número Final"), edtInuFinal}};
    for (int i = 0; i < campos.size(); ++i) {
        // Neither Tab nor a click lands on a field that cannot be edited, so the focus stays on
        // the justification and the button.
        campos[i].second->setFocusPolicy(Qt::NoFocus);
        g->addWidget(new QLabel(campos[i].first, inu), 0, i);
        g->addWidget(campos[i].second, 1, i);
    }
    vi->addLayout(g);
    vi->addWidget(new QLabel(QStringLiteral(" Jutificativa"), inu));
    edtInuJustificativa = NovoCampo(inu, "edtInuJustificativa", false);
    edtInuJustificativa->setMaxLength(255);
    vi->addWidget(edtInuJustificativa);
    btnEnviarInutilizacao = new QPushButton(QStringLiteral("Enviar Inutilização"), inu);
    btnEnviarInutilizacao->setObjectName(QStringLiteral("btnEnviarInutilizacao"));
    vi->addWidget(btnEnviarInutilizacao);
}

// Runs once, after MontaTela. The check boxes are connected by clicked, not toggled: it comes from
// the user's action or click() and not from setChecked, so code that sets a box must call its
// handler itself, as MostraTodasAsDatas does.
void TfrmGerenciarNFCe::LigaSinais()
{
    connect(btnFechar, &QToolButton::clicked, this, &TfrmGerenciarNFCe::btnFecharClick);
    connect(btnPesquisaNFCe, &QPushButton::clicked, this, &TfrmGerenciarNFCe::btnPesquisaNFCeClick);
    connect(edtNumsNFCe, &QLineEdit::returnPressed, this, &TfrmGerenciarNFCe::btnPesquisaNFCeClick);
    connect(chkNFCeTodasAsDatas, &QCheckBox::clicked, this, &TfrmGerenciarNFCe::chkNFCeTodasAsDatasClick);
    connect(chkNFCeTodasSituacoes, &QCheckBox::clicked, this, &TfrmGerenciarNFCe::chkNFCeTodasSituacoesClick);
    connect(chkNFCeTodosCaicas, &QCheckBox::clicked, this, &TfrmGerenciarNFCe::chkNFCeTodosCaicasClick);
    connect(chkSelecionarMultiplasNFCe, &QCheckBox::clicked, this,
            &TfrmGerenciarNFCe::chkSelecionarMultiplasNFCeClick);
    connect(ChkCFSelecionarTodos, &QCheckBox::clicked, this, &TfrmGerenciarNFCe::ChkCFSelecionarTodosClick);
    connect(btnCFImprimir, &QPushButton::clicked, this, &TfrmGerenciarNFCe::btnCFImprimirClick);
    connect(btnCFEnviarEmail, &QPushButton::clicked, this, &TfrmGerenciarNFCe::btnCFEnviarEmailClick);
    connect(btnEnviarSMSNFCE, &QPushButton::clicked, this, &TfrmGerenciarNFCe::btnEnviarSMSNFCEClick);
    connect(btnCFEnviar, &QPushButton::clicked, this, &TfrmGerenciarNFCe::btnCFEnviarClick);
    connect(btnConsultarNFCe, &QPushButton::clicked, this, &TfrmGerenciarNFCe::btnConsultarNFCeClick);
    connect(btnCFCancelamento, &QPushButton::clicked, this, &TfrmGerenciarNFCe::btnCFCancelamentoClick);
    connect(btnEnviarCancelamentoCF, &QPushButton::clicked, this, &TfrmGerenciarNFCe::btnEnviarCancelamentoCFClick);
    connect(EdtNFCEJustificativa, &QLineEdit::returnPressed, this, &TfrmGerenciarNFCe::btnEnviarCancelamentoCFClick);
    connect(btnEnviarInutilizacao, &QPushButton::clicked, this, &TfrmGerenciarNFCe::btnEnviarInutilizacaoClick);
    connect(btnCienteRecusas, &QPushButton::clicked, this, &TfrmGerenciarNFCe::btnCienteRecusasClick);
    connect(edtInuJustificativa, &QLineEdit::returnPressed, this, &TfrmGerenciarNFCe::btnEnviarInutilizacaoClick);
    connect(Inutilizar1, &QAction::triggered, this, &TfrmGerenciarNFCe::Inutilizar1Click);
    connect(AbrirCadastroProdutoNFCE, &QAction::triggered, this, &TfrmGerenciarNFCe::AbrirCadastroProdutoNFCEClick);
    // For a scroll area the point comes in viewport coordinates, so it is mapped through the
    // viewport; mapping through the grid would place the menu off by the header's height.
    connect(DBGridCF, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenuCF->popup(DBGridCF->viewport()->mapToGlobal(p)); });
    // The selection model belongs to the model set in MontaTela. A later setModel on this grid
    // would create another one and leave this connection behind.
    connect(DBGridCF->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        AtualizaDetalhes();
        AtualizaLog();
    });
    // Moving through the log shows the whole message, which the grid's cell shortens. With no
    // current row the text is emptied.
    connect(DBGridLog->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &atual) {
                mmErroNFCe->setPlainText(atual.isValid() ? m_log->value(atual.row(), QStringLiteral("MENSAGEM")).asString()
                                                         : QString());
            });
    // A panel goes away when the focus moves elsewhere on this screen (not
    // when a message box of its own command takes it).
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *agora) {
        if (!agora || !isAncestorOf(agora))
            return;
        for (QFrame *p : {pnlCFCancelamento, pnlCFInutilizacao})
            if (p->isVisible() && !p->isAncestorOf(agora))
                p->hide();
    });
}

// ---- Life of the screen -------------------------------------------------------------

void TfrmGerenciarNFCe::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A screen is shown again whenever it was hidden, as on a change of tab. The flag limits the
    // setup to the first time, so the user's filter and list survive.
    if (!m_mostrado) {
        m_mostrado = true;
        FormShow();
    }
}

// The first search. The dates must be set before it, and the check box handler has to run by hand
// because the constructor ticked the box without a click.
void TfrmGerenciarNFCe::FormShow()
{
    lblTitulo->setText(windowTitle());
    const QDate hoje = DataHoraAtual().date();
    // The starting period is yesterday and today: opened on the 10th, it runs from the 9th to the
    // 10th.
    edtNFCeDataIni->setDate(hoje.addDays(-1));
    edtNFCeDataFin->setDate(hoje);
    chkNFCeTodasAsDatasClick();
    btnPesquisaNFCeClick();
    DBGridCF->setFocus();
}

// Gives an instance that already exists what bTodasAsDatas gives a new one: the box ticked, its
// handler run and a new search.
void TfrmGerenciarNFCe::MostraTodasAsDatas()
{
    chkNFCeTodasAsDatas->setChecked(true);
    chkNFCeTodasAsDatasClick();
    btnPesquisaNFCeClick();
}

void TfrmGerenciarNFCe::btnFecharClick()
{
    // Inside an MDI area the subwindow around this widget is what has to close; elsewhere the
    // widget closes itself.
    if (auto *sw = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sw->close();
    else
        close();
}

void TfrmGerenciarNFCe::keyPressEvent(QKeyEvent *event)
{
    // The keys go through the buttons, so a disabled button disables its key as well: with
    // multiple selection on, F6, F8 and F11 do nothing.
    const auto clica = [](QAbstractButton *b) {
        if (b->isEnabled())
            b->click();
    };
    switch (event->key()) {
    case Qt::Key_F3: DetalhesAbertos() ? lblFecharNFCeClick() : lblAbrirNFCeClick(); return;
    // F4 acts while the warning bar is visible and is swallowed otherwise, so it does not travel
    // on to the parent.
    case Qt::Key_F4:
        if (pnlRecusas->isVisible())
            clica(btnCienteRecusas);
        return;
    case Qt::Key_F5: clica(btnPesquisaNFCe); return;
    case Qt::Key_F6: clica(btnCFEnviar); return;
    case Qt::Key_F7: clica(btnConsultarNFCe); return;
    case Qt::Key_F8: clica(btnCFImprimir); return;
    case Qt::Key_F9: clica(btnCFEnviarEmail); return;
    case Qt::Key_F10: clica(btnEnviarSMSNFCE); return;
    case Qt::Key_F11: clica(btnCFCancelamento); return;
    case Qt::Key_F12: Inutilizar1Click(); return;
    case Qt::Key_Escape:
        // Esc works in two stages: with a panel open it closes the panel and returns to the list,
        // and a further press leaves the screen.
        if (pnlCFCancelamento->isVisible() || pnlCFInutilizacao->isVisible()) {
            EscondePaineis();
            DBGridCF->setFocus();
        } else {
            btnFecharClick();
        }
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // Enter presses a focused button, does nothing more on the list or in a plain text field,
        // and elsewhere moves on like Tab.
        QWidget *w = focusWidget();
        // The number and justification fields act on Enter themselves.
        const bool campo = qobject_cast<QLineEdit *>(w) && !qobject_cast<QAbstractSpinBox *>(w->parentWidget());
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            clica(b);
        else if (!campo && w != DBGridCF)
            focusNextChild();
        return;
    }
    default: break;
    }
    QWidget::keyPressEvent(event);
}

bool TfrmGerenciarNFCe::event(QEvent *event)
{
    // Its function keys are its own, before the main window's menu keys
    // around the tab (F8 there opens the receivables for who may see them).
    if (event->type() == QEvent::ShortcutOverride) {
        // Accepting a ShortcutOverride tells Qt to deliver the key as an ordinary press instead of
        // firing a shortcut, and it then arrives in keyPressEvent. With a modifier, as in
        // Shift+F8, the key is left to the shortcuts. Esc is outside this range too.
        const auto *ke = static_cast<QKeyEvent *>(event);
        const int k = ke->key();
        if (ke->modifiers() == Qt::NoModifier && k >= Qt::Key_F3 && k <= Qt::Key_F12) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

bool TfrmGerenciarNFCe::eventFilter(QObject *watched, QEvent *event)
{
    // The event is passed on to the base afterwards, so the labels still receive it. The title
    // toggles, while the arrows open or close.
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == lblAbrirNFCe)
            lblAbrirNFCeClick();
        else if (watched == lblFecharNFCe)
            lblFecharNFCeClick();
        else if (watched == RzLabel3)
            DetalhesAbertos() ? lblFecharNFCeClick() : lblAbrirNFCeClick();
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Filters and list ------------------------------------------------------------------

void TfrmGerenciarNFCe::chkNFCeTodasAsDatasClick()
{
    // Runs from a click and is also called by FormShow and MostraTodasAsDatas. Ticking disables
    // the two dates and puts them back to yesterday and today, so unticking starts again from that
    // period and not from the one typed before.
    const bool todas = chkNFCeTodasAsDatas->isChecked();
    edtNFCeDataIni->setEnabled(!todas);
    edtNFCeDataFin->setEnabled(!todas);
    if (todas) {
        const QDate hoje = DataHoraAtual().date();
        edtNFCeDataIni->setDate(hoje.addDays(-1));
        edtNFCeDataFin->setDate(hoje);
    }
}

void TfrmGerenciarNFCe::chkNFCeTodasSituacoesClick()
{
    // Ticking forces the combo to Todas and locks it. Unticking unlocks it but does not bring back
    // the earlier choice. The list changes at the next search.
    const bool todas = chkNFCeTodasSituacoes->isChecked();
    cbxNFCeSituacao->setEnabled(!todas);
    if (todas)
        cbxNFCeSituacao->setCurrentIndex(int(SituacaoLista::Todas));
}

void TfrmGerenciarNFCe::chkNFCeTodosCaicasClick()
{
    // Same behaviour as the situation box: index 0 carries the value 0, which the search passes on
    // as the register filter.
    const bool todos = chkNFCeTodosCaicas->isChecked();
    cbxNFCeCaixa->setEnabled(!todos);
    if (todos)
        cbxNFCeCaixa->setCurrentIndex(0);
}

void TfrmGerenciarNFCe::btnPesquisaNFCeClick()
{
    QString erro;
    // Read before anything else so that a text that cannot be understood leaves the current list
    // untouched; the field is selected for retyping.
    const std::optional<QList<int>> numeros = LeNumerosNFCe(edtNumsNFCe->text(), &erro);
    if (!numeros) {
        MensagemAtencao(erro);
        edtNumsNFCe->setFocus();
        edtNumsNFCe->selectAll();
        return;
    }
    // Must be taken before Inicia replaces the rows, after which the current index no longer
    // points to this sale.
    const int manter = VendaAtual();
    Executa(QStringLiteral("Erro ao pesquisar as NFC-e:\r"), [&] {
        DM->VerificaConexaoBanco();
        FiltroNFCe f;
        f.bTodasAsDatas = chkNFCeTodasAsDatas->isChecked();
        f.dDataIni = edtNFCeDataIni->date();
        f.dDataFin = edtNFCeDataFin->date();
        // An empty combo selection has index -1; qMax turns it into 0, the first situation.
        f.situacao = SituacaoLista(qMax(0, cbxNFCeSituacao->currentIndex()));
        // The item's data, not its index: register 25 may sit at index 11.
        f.iCaixa = cbxNFCeCaixa->currentData().toInt();
        f.numeros = *numeros;
        m_filtro = f;
        // The filter is captured by copy because the model goes on calling this reader for further
        // pages long after the method has returned; a reference to f would dangle.
        m_lista->Inicia([f](int primeira, int ultima) { return ListaNFCe(f, primeira, ultima); });
        // Back on the sale that was current, when it is still listed.
        int linha = 0;
        // Looks through the rows loaded so far. With no earlier sale (0), or one that is not among
        // them, the first row becomes current.
        for (int i = 0; manter > 0 && i < m_lista->rowCount(); ++i)
            if (m_lista->value(i, QStringLiteral("COD_VEN")).asInteger() == manter) {
                linha = i;
                break;
            }
        if (m_lista->rowCount() > 0)
            DBGridCF->setCurrentIndex(m_lista->index(linha, 0));
        // Called outright because the row signal may not come, as when the new list is empty, and
        // the old sale's details would stay on screen.
        AtualizaDetalhes();
        AtualizaLog();
    });
    // Outside Executa, so the warning is refreshed even when the search itself failed.
    AtualizaRecusas();
}

void TfrmGerenciarNFCe::AtualizaRecusas()
{
    QList<RecusaDefinitiva> recusas;
    try {
        // On failure `recusas` stays empty, so the bar is hidden and the error goes to the log
        // instead of a message.
        recusas = RecusasSemCiencia();
    } catch (const std::exception &e) {
        // The list works without it; the next search tries again.
        GravaLogErro(QStringLiteral("Gerenciar NFC-e"), QStringLiteral("Erro ao ler as NFC-e autorizadas em dobro"),
                     TextoErro(e));
    }
    m_recusas.clear();
    if (recusas.isEmpty()) {
        pnlRecusas->hide();
        return;
    }
    constexpr int kMostradas = 3;
    QStringList linhas{QStringLiteral("ATENÇÃO: venda com duas NFC-e autorizadas na SEFAZ")};
    for (int i = 0; i < int(recusas.size()); ++i) {
        // The keys are kept for every sale, including those beyond the three described: with five,
        // the text details three and adds "E mais 2 vendas assim.", and m_recusas holds five. The
        // acknowledgement covers them all.
        m_recusas << recusas[i].sChave;
        if (i < kMostradas)
            linhas << QStringLiteral("Venda %1: ").arg(recusas[i].iCodVenda) + TextoRecusaDefinitiva(recusas[i]);
    }
    if (recusas.size() > kMostradas)
        linhas << QStringLiteral("E mais %1 vendas assim.").arg(recusas.size() - kMostradas);
    linhas << QStringLiteral("Quando o caso estiver com o contador, o gerente marca \"Ciente\" (F4) e o aviso sai desta tela.");
    lblRecusas->setText(linhas.join(QLatin1Char('\n')));
    pnlRecusas->show();
}

void TfrmGerenciarNFCe::btnCienteRecusasClick()
{
    // A copy of the keys behind the warning the manager is looking at. A case that turns up after
    // this is not in it and stays for the next warning.
    const QStringList chaves = m_recusas;
    if (chaves.isEmpty())
        return;
    Executa(QStringLiteral("Erro ao registrar a ciência:\r"), [&] {
        // Read before the acknowledgement is recorded, since it supplies the sale and receipt
        // numbers for the log below.
        const QList<RecusaDefinitiva> recusas = RecusasSemCiencia();
        // A global set ahead of the password request, with the first pending sale or 0 when there
        // is none.
        iLibCodVenda = recusas.isEmpty() ? 0 : recusas.first().iCodVenda;
        if (!PedeSenhaEspecial(QStringLiteral("J13633")))
            return;
        // The person who authorized is the one recorded; without one, the user logged in.
        const int gerente = iLibUsuarioAutorizou > 0 ? iLibUsuarioAutorizou : iCodUsuario;
        RegistraCienciaRecusas(chaves, gerente);
        // Logs the sales that were both in the warning and still pending at the reading above, one
        // entry under each sale.
        for (const RecusaDefinitiva &r : recusas)
            if (chaves.contains(r.sChave))
                GravaLogNFCe(QStringLiteral("O gerente (usuário %1) ficou ciente de que as NFC-e %2 e %3 estão as duas "
                                            "autorizadas na SEFAZ; o caso segue com o contador.")
                                 .arg(gerente)
                                 .arg(r.iNumero)
                                 .arg(r.iNumeroSubstituta),
                             r.iCodVenda, true);
    });
    AtualizaRecusas();
}

// Returns 0 when no row is current; callers test for a value above 0 before reading a sale.
int TfrmGerenciarNFCe::VendaAtual() const
{
    const QModelIndex atual = DBGridCF->currentIndex();
    return atual.isValid() ? m_lista->value(atual.row(), QStringLiteral("COD_VEN")).asInteger() : 0;
}

QList<int> TfrmGerenciarNFCe::VendasSelecionadas() const
{
    QList<int> vendas;
    for (const QModelIndex &i : DBGridCF->selectionModel()->selectedRows())
        vendas << m_lista->value(i.row(), QStringLiteral("COD_VEN")).asInteger();
    // selectedRows() does not promise the list's order, so the codes are sorted to give the batch
    // a steady one.
    std::sort(vendas.begin(), vendas.end());
    return vendas;
}

QColor TfrmGerenciarNFCe::CorLinha(int linha) const
{
    // Valid because MontaTela creates m_lista as a ListaNFCeModelo; with another model class there
    // this cast would have to change.
    return static_cast<ListaNFCeModelo *>(m_lista)->Cor(linha);
}

bool TfrmGerenciarNFCe::DetalhesAbertos() const
{
    // setFixedWidth sets the minimum too, so it is 400 when open and 24 when closed. There is no
    // separate flag to keep in step.
    return pnlDetalheNFCe->minimumWidth() >= kLarguraDetalhes;
}

// ---- Details ---------------------------------------------------------------------------

void TfrmGerenciarNFCe::lblAbrirNFCeClick()
{
    // The width comes first because AtualizaDetalhes returns at once while DetalhesAbertos is
    // false.
    pnlDetalheNFCe->setFixedWidth(kLarguraDetalhes);
    pnlDetalheNFCe->findChild<QWidget *>(QStringLiteral("pnlConteudoDetalhe"))->show();
    lblAbrirNFCe->hide();
    lblFecharNFCe->show();
    pcDetralhesNFCe->setCurrentIndex(0);
    AtualizaDetalhes();
}

void TfrmGerenciarNFCe::lblFecharNFCeClick()
{
    // The content is hidden but keeps its old values; while closed the details are not read, and
    // opening reads them again for the row current by then.
    pnlDetalheNFCe->setFixedWidth(kLarguraFechado);
    pnlDetalheNFCe->findChild<QWidget *>(QStringLiteral("pnlConteudoDetalhe"))->hide();
    lblFecharNFCe->hide();
    lblAbrirNFCe->show();
}

void TfrmGerenciarNFCe::AtualizaDetalhes()
{
    // Spares the queries for items and XML while the panel is collapsed and the user moves through
    // the list.
    if (!DetalhesAbertos())
        return;
    const QModelIndex atual = DBGridCF->currentIndex();
    const int venda = VendaAtual();
    try {
        // A null result empties the grid. If either reading fails, the items are cleared and the
        // XML box shows the error, so one sale's items are not left beside another's data.
        m_itens->reset(venda > 0 ? ItensDaNFCe(venda) : nullptr);
        edtNFCEXml->setPlainText(venda > 0 ? XmlDaNFCe(venda) : QString());
    } catch (const std::exception &e) {
        m_itens->reset(nullptr);
        edtNFCEXml->setPlainText(QStringLiteral("Erro ao ler os detalhes da venda:\n") + TextoErro(e));
    }
    // Key and reason come from the list row already loaded, so they are shown even when the
    // readings above failed.
    edtNFCeChave->setText(atual.isValid() ? m_lista->value(atual.row(), QStringLiteral("NFCE_CHAVE")).asString() : QString());
    mmMotivoCancelamento->setPlainText(
        atual.isValid() ? m_lista->value(atual.row(), QStringLiteral("NFCE_MOTIVO_CANCELAMENTO")).asString() : QString());
}

void TfrmGerenciarNFCe::AtualizaLog()
{
    const int venda = VendaAtual();
    try {
        // Runs whether or not the panel is open, since the tabs' visibility depends on it. A
        // failed reading counts as no log.
        m_log->reset(venda > 0 ? LogDaNFCe(venda) : nullptr);
    } catch (const std::exception &) {
        m_log->reset(nullptr);
    }
    const bool temLog = m_log->rowCount() > 0;
    pcDetralhesNFCe->setTabVisible(3, temLog);
    pcDetralhesNFCe->setTabVisible(4, temLog);
    // Making the first row current fires the signal connected in LigaSinais, and that fills the
    // error text. Without rows there is no signal, so the text is cleared by hand.
    if (temLog)
        DBGridLog->setCurrentIndex(m_log->index(0, 0));
    else
        mmErroNFCe->clear();
}

void TfrmGerenciarNFCe::AbrirCadastroProdutoNFCEClick()
{
    const QModelIndex atual = DBGridItens->currentIndex();
    if (!atual.isValid())
        return;
    // An item without a product code gives 0 and opens nothing.
    const int produto = m_itens->value(atual.row(), QStringLiteral("COD_PRO")).asInteger();
    if (produto > 0)
        DM->AbreCadastroProdutoSimplificado(produto);
}

// ---- Multiple selection ------------------------------------------------------------------

void TfrmGerenciarNFCe::chkSelecionarMultiplasNFCeClick()
{
    const bool multiplas = chkSelecionarMultiplasNFCe->isChecked();
    // The e-mail is what several receipts are selected for; the commands
    // on one receipt wait.
    for (QPushButton *b : {btnCFEnviar, btnCFImprimir, btnCFCancelamento})
        b->setEnabled(!multiplas);
    // setChecked does not emit clicked, so ChkCFSelecionarTodosClick does not run; the text is
    // reset here for the same reason.
    ChkCFSelecionarTodos->setChecked(false);
    ChkCFSelecionarTodos->setText(QStringLiteral("Selecionar Todos"));
    ChkCFSelecionarTodos->setVisible(multiplas);
    DBGridCF->setSelectionMode(multiplas ? QAbstractItemView::MultiSelection : QAbstractItemView::SingleSelection);
    // Going back to single selection keeps the current row and drops the rest. The row is noted
    // first and selected again, since clearSelection would leave the current row unmarked.
    if (!multiplas) {
        const QModelIndex atual = DBGridCF->currentIndex();
        DBGridCF->clearSelection();
        if (atual.isValid())
            DBGridCF->selectRow(atual.row());
    }
}

void TfrmGerenciarNFCe::ChkCFSelecionarTodosClick()
{
    if (ChkCFSelecionarTodos->isChecked()) {
        // selectAll reaches just the rows the model has loaded, so the remaining pages are read
        // until LeProximaPagina reports no more. On a wide filter this takes as many queries as
        // there are pages.
        while (m_lista->LeProximaPagina()) {
        }
        DBGridCF->selectAll();
        ChkCFSelecionarTodos->setText(QStringLiteral("DesMarcar Todas CF"));
    } else {
        DBGridCF->clearSelection();
        ChkCFSelecionarTodos->setText(QStringLiteral("Marcar Todas CF"));
    }
    // NoUpdate moves the current row to the top without touching the selection just made; an
    // ordinary setCurrentIndex could alter it.
    if (m_lista->rowCount() > 0)
        DBGridCF->selectionModel()->setCurrentIndex(m_lista->index(0, 0), QItemSelectionModel::NoUpdate);
}

// ---- Commands -------------------------------------------------------------------------------

template <typename F>
void TfrmGerenciarNFCe::Executa(const QString &erro, F &&comando)
{
    // A second key press while the authority answers starts nothing.
    if (m_ocupado)
        return;
    // A nested Executa returns without a word, so a method must not count on calling another
    // command, or the search, from inside its own.
    m_ocupado = true;
    // Clears the flag on every way out of the function. It is declared outside the try, so the
    // flag is still set while the error message below is open, and a key pressed then starts
    // nothing.
    struct Libera {
        bool &b;
        ~Libera() { b = false; }
    } libera{m_ocupado};
    try {
        // A return inside the command ends the command, not the method that called Executa.
        // Callers learn the outcome through a captured variable.
        comando();
    } catch (const std::exception &e) {
        MensagemAtencao(erro + TextoErro(e));
    }
}

// The current sale, read afresh from the database. When it returns empty the user has already been
// told why, so callers just stop.
std::optional<NFCeDaVenda> TfrmGerenciarNFCe::VendaSelecionada()
{
    const int venda = VendaAtual();
    if (venda <= 0) {
        MensagemAtencao(QStringLiteral("Selecione uma NFC-e da lista"));
        return std::nullopt;
    }
    DM->VerificaConexaoBanco();
    std::optional<NFCeDaVenda> v = LeVendaNFCe(venda);
    if (!v)
        MensagemAtencao(QStringLiteral("Venda %1 não encontrada").arg(venda));
    return v;
}

void TfrmGerenciarNFCe::btnCFImprimirClick()
{
    Executa(QStringLiteral("Erro ao imprimir a NFC-e:\r"), [this] {
        if (const auto v = VendaSelecionada())
            ImprimeNFCe(*v);
    });
}

void TfrmGerenciarNFCe::btnCFEnviarEmailClick()
{
    // Becomes true once the e-mail screen has been opened and left, whatever was done in it; it
    // decides whether the list is read again.
    bool enviado = false;
    Executa(QStringLiteral("Erro ao preparar o e-mail:\r"), [&] {
        std::optional<EmailNFCe> email;
        if (chkSelecionarMultiplasNFCe->isChecked()) {
            // In multiple mode the selected rows count, not the current one. A sale that can no
            // longer be read is left out of the batch.
            const QList<int> codigos = VendasSelecionadas();
            if (codigos.isEmpty()) {
                MensagemAtencao(QStringLiteral("Selecione as NFC-e da lista"));
                return;
            }
            DM->VerificaConexaoBanco();
            QList<NFCeDaVenda> vendas;
            for (int c : codigos)
                if (const auto v = LeVendaNFCe(c))
                    vendas << *v;
            email = MontaEmailNFCeLote(vendas);
        } else if (const auto v = VendaSelecionada()) {
            email = MontaEmailNFCe(*v);
        }
        // No e-mail was built, so no screen opens and the list is not read again.
        if (!email)
            return;
        PedidoTela pedido;
        // The keys are the names under which the e-mail screen looks for its starting values, so
        // they have to match that screen.
        pedido.campos.insert(QStringLiteral("edtPara"), email->sPara);
        pedido.campos.insert(QStringLiteral("edtAssunto"), email->sAssunto);
        pedido.campos.insert(QStringLiteral("MemoMensagem"), email->sMensagem);
        pedido.campos.insert(QStringLiteral("Anexos"), email->anexos);
        QWidget *tela = CriaTela(Telas::SendEmail, this, pedido);
        if (auto *dlg = qobject_cast<QDialog *>(tela)) {
            // The dialog may delete itself on closing. The QPointer is then null and deleting null
            // does nothing; otherwise it is deleted here.
            QPointer<QDialog> vivo(dlg);
            dlg->exec();
            delete vivo.data();
        }
        enviado = true;
    });
    // After Executa, because m_ocupado is still set inside it and the search would be skipped.
    if (enviado)
        btnPesquisaNFCeClick();
}

void TfrmGerenciarNFCe::btnEnviarSMSNFCEClick()
{
    Executa(QStringLiteral("Erro ao enviar o SMS:\r"), [this] {
        if (const auto v = VendaSelecionada())
            EnviaSmsNFCe(*v);
    });
}

void TfrmGerenciarNFCe::btnCFEnviarClick()
{
    bool executou = false;
    Executa(QStringLiteral("Erro ao Enviar NFCE:\r"), [&] {
        if (const auto v = VendaSelecionada()) {
            // Set before the sending, so the list is read again even if ReenviaNFCe throws halfway
            // and the receipt's state has changed.
            executou = true;
            // The settling of a note replaced in contingency tells its own outcome.
            const bool substituida = !SubstituidasPendentes(v->iCodVenda).isEmpty();
            // `substituida` has to be worked out before this call, because the sending may settle
            // the very pending notes it asks about.
            ReenviaNFCe(*v);
            // Refusals and failures were told on the way; what went well is told here.
            const auto depois = LeVendaNFCe(v->iCodVenda);
            // `v` is the sale before the sending and `depois` the sale after it. Authorized in
            // both means it was a reprint; authorized only in `depois` means this sending obtained
            // the protocol that is shown.
            if (!substituida && depois && depois->autorizada() && !depois->bCancelada) {
                const QString nfce = QStringLiteral("NFC-e nº %1 série %2").arg(depois->iNumero).arg(depois->iSerie);
                if (v->autorizada())
                    MensagemAtencao(nfce + QStringLiteral(" impressa novamente"));
                else
                    MensagemAtencao(nfce + QStringLiteral(" autorizada\rProtocolo: ") + depois->sProtocolo);
            }
        }
    });
    if (executou)
        btnPesquisaNFCeClick();
}

void TfrmGerenciarNFCe::btnConsultarNFCeClick()
{
    bool executou = false;
    Executa(QStringLiteral("Erro ao consultar a NFC-e:\r"), [&] {
        if (const auto v = VendaSelecionada()) {
            // As in the sending, set first so that a consultation that fails midway still
            // refreshes the list.
            executou = true;
            ConsultaNFCe(*v);
        }
    });
    if (executou)
        btnPesquisaNFCeClick();
}

void TfrmGerenciarNFCe::MostraPainel(QFrame *painel, QWidget *foco)
{
    // Both are hidden first, so at most one panel is open at a time.
    EscondePaineis();
    painel->adjustSize();
    // At least 560 wide, but 20 pixels clear of the screen on either side: a hint of 300 gives 560
    // on a screen 1000 wide and 460 on one 500 wide.
    const int largura = qMin(width() - 40, qMax(painel->sizeHint().width(), 560));
    painel->resize(largura, painel->sizeHint().height());
    painel->move((width() - painel->width()) / 2, (height() - painel->height()) / 2);
    painel->raise();
    painel->show();
    // Last, once the panel is visible, so that the focus lands inside it. The focusChanged handler
    // hides a visible panel when the focus goes to another part of the screen.
    foco->setFocus();
}

void TfrmGerenciarNFCe::EscondePaineis()
{
    pnlCFCancelamento->hide();
    pnlCFInutilizacao->hide();
}

void TfrmGerenciarNFCe::btnCFCancelamentoClick()
{
    Executa(QStringLiteral("Erro ao cancelar a NFC-e:\r"), [this] {
        const auto v = VendaSelecionada();
        // PodeCancelarNFCe decides whether the sale may be cancelled; on a refusal the panel does
        // not open.
        if (!v || !PodeCancelarNFCe(*v))
            return;
        // The sale is fixed here. The sending uses this code and not the current row, so it
        // concerns the receipt named in the panel even if the list has moved since.
        m_vendaPainel = v->iCodVenda;
        // Which receipt goes: the one the list is on, as the list shows it.
        const QModelIndex atual = DBGridCF->currentIndex();
        // The total as the list shows it, so that panel and row agree; the sale's own total serves
        // if there is no current row.
        const Currency valor = atual.isValid() ? m_lista->value(atual.row(), QStringLiteral("CALC_TOTAL")).asCurrency()
                                               : v->cTotal;
        lblNFCeCancelamento->setText(QStringLiteral("NFC-e nº %1   Série %2   Valor R$ %3")
                                         .arg(v->iNumero)
                                         .arg(v->iSerie)
                                         .arg(FormatFloat(QStringLiteral("#,##0.00"), valor)));
        EdtNFCEJustificativa->clear();
        MostraPainel(pnlCFCancelamento, EdtNFCEJustificativa);
    });
}

void TfrmGerenciarNFCe::btnEnviarCancelamentoCFClick()
{
    bool concluido = false;
    Executa(QStringLiteral("Erro ao cancelar a NFC-e:\r"), [&] {
        DM->VerificaConexaoBanco();
        // Read again, since time may have passed with the panel open and the receipt may have
        // changed.
        const auto v = LeVendaNFCe(m_vendaPainel);
        if (!v) {
            MensagemAtencao(QStringLiteral("Venda %1 não encontrada").arg(m_vendaPainel));
            return;
        }
        // The text goes on as typed: the 15 characters mentioned in the panel are not checked in
        // this method. Any outcome but Concluido leaves `concluido` false.
        concluido = CancelaNFCe(*v, EdtNFCEJustificativa->text()) == DesfechoCancelamento::Concluido;
    });
    // Without success the panel stays open with its text, ready for another try. The focus is
    // given back only if it is still visible.
    if (!concluido) {
        if (pnlCFCancelamento->isVisible())
            EdtNFCEJustificativa->setFocus();
        return;
    }
    EscondePaineis();
    btnPesquisaNFCeClick();
    DBGridCF->setFocus();
}

// First step of voiding, reached by the context menu and by F12. It checks the sale and fills the
// panel; nothing is sent until btnEnviarInutilizacaoClick.
void TfrmGerenciarNFCe::Inutilizar1Click()
{
    Executa(QStringLiteral("Erro ao inutilizar a NFC-e:\r"), [this] {
        const auto v = VendaSelecionada();
        if (!v)
            return;
        if (v->bInutilizada) {
            MensagemAtencao(QStringLiteral("NFCe já INUTILIZADA"));
            return;
        }
        // A number with an authorized receipt is used, not void.
        if (v->autorizada()) {
            MensagemAtencao(QStringLiteral("NFCe autorizada\rNão pode ser inutilizada!"));
            return;
        }
        const PedidoInutilizacao p = InutilizacaoDaVenda(*v);
        edtInuAno->setText(QString::number(p.iAno));
        // 65 is the fiscal document model of the NFC-e. The field just shows it: the request put
        // together on sending does not read it.
        edtInuModelo->setText(QStringLiteral("65"));
        edtInuSerie->setText(QString::number(p.iSerie));
        edtInuInicial->setText(QString::number(p.iInicial));
        edtInuFinal->setText(QString::number(p.iFinal));
        edtInuJustificativa->clear();
        MostraPainel(pnlCFInutilizacao, edtInuJustificativa);
    });
}

// Second step: the request is rebuilt from the panel's fields, not from the list, so it covers the
// numbers the user has in view.
void TfrmGerenciarNFCe::btnEnviarInutilizacaoClick()
{
    bool enviado = false;
    Executa(QStringLiteral("Erro ao inutilizar a NFC-e:\r"), [&] {
        DM->VerificaConexaoBanco();
        PedidoInutilizacao p;
        // toInt gives 0 for a text that is not a number. These fields are read-only and filled
        // from numbers by Inutilizar1Click, so they convert back unchanged.
        p.iAno = edtInuAno->text().toInt();
        p.iSerie = edtInuSerie->text().toInt();
        p.iInicial = edtInuInicial->text().toInt();
        p.iFinal = edtInuFinal->text().toInt();
        p.sJustificativa = edtInuJustificativa->text();
        enviado = InutilizaNFCe(p);
    });
    // As with the cancellation, a sending that did not go through keeps the panel and its
    // justification for another try.
    if (!enviado) {
        if (pnlCFInutilizacao->isVisible())
            edtInuJustificativa->setFocus();
        return;
    }
    EscondePaineis();
    btnPesquisaNFCeClick();
    DBGridCF->setFocus();
}

// ---- Entry of the main window -----------------------------------------------------------

void InstalaGerenciarNFCe()
{
    // Registers a factory instead of a screen: the main window gets a new instance for the parent
    // it passes, and TodasAsDatas in the request decides whether it opens with the period ignored.
    RegistraTela(Telas::GerenciarNFCe, [](QWidget *pai, const PedidoTela &p) -> QWidget * {
        return new TfrmGerenciarNFCe(pai, p.campos.value(QStringLiteral("TodasAsDatas")).toBool());
    });
}

void DesinstalaGerenciarNFCe()
{
    // Undoes InstalaGerenciarNFCe by removing the entry; it does not close a screen that is
    // already open.
    RemoveEntradaTela(Telas::GerenciarNFCe);
}
