/*
 * Shows the sales and cash movements of one register period, with its totals, lists, printing and
 * a few corrections. Each choice narrows the next: company, then register and operator, then start
 * date, then period; a change reruns the steps below it and ends in LimpaTotais, which discards
 * the loaded data. btnCarregarClick reads the choices through Selecao, keeps the result in
 * m_carregada and has MostraTotais spread it over the fields and grids. Those are found by name in
 * m_totais and m_modelos, so the names used when building and when filling must agree. Printing
 * needs m_carregado.
 */
#include "cash_receivables/register/UConsVendaCaixa.h"

#include "cash_receivables/register/ImpressoesConferencia.h"
#include "cash_receivables/register/RelatorioControleCaixa.h"
#include "core/data/Impressora.h"
#include "core/data/UDM.h"
#include "core/routines/ExportaGrid.h"
#include "core/routines/Globais.h"
#include "core/routines/Mensagens.h"
#include "core/routines/untFuncoes.h"
#include "core/screens/USenhaEspecial.h"
#include "platform/base/DateUtils.h"
#include "platform/base/Format.h"
#include "platform/db/ResultModel.h"

#include <QComboBox>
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
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace caixa;
using pdv::db::ColumnSpec;
using pdv::db::ResultModel;
using pdv::db::Value;

// A QPointer turns null by itself when the screen is destroyed, so code holding this global can
// test it before use.
QPointer<TFrmConsVendaCaixa> FrmConsVendaCaixa;

namespace {

const QString kHoraVazia = QStringLiteral("  :  :  ");
// Text of the first entry of comboIDCaixa, which carries code 0 and stands for no period chosen.
const QString kSemPeriodo = QStringLiteral("0000000000");

// A grid model that paints rows by a rule of their values.
class ModeloCores : public ResultModel {
public:
    using ResultModel::ResultModel;
    // Returns the text colour for a row; an invalid QColor, or no function at all, leaves the row
    // to the normal colours.
    std::function<QColor(int row)> cor;
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Only the text colour is intercepted; every other role, and a row without a colour of its
        // own, goes to ResultModel.
        if (role == Qt::ForegroundRole && cor && index.isValid()) {
            const QColor c = cor(index.row());
            if (c.isValid())
                return c;
        }
        return ResultModel::data(index, role);
    }
};

QString Moeda(const Value &v) { return FormatFloat(QStringLiteral(",#0.00"), v.asCurrency()); }

// A width of 0 means none is imposed: AjustaLarguras skips such a column.
ColumnSpec Col(const char *campo, const QString &titulo, int largura = 0)
{
    ColumnSpec c;
    c.field = QString::fromLatin1(campo);
    c.caption = titulo;
    c.width = largura;
    return c;
}
ColumnSpec ColMoeda(const char *campo, const QString &titulo, int largura = 90)
{
    ColumnSpec c = Col(campo, titulo, largura);
    c.format = Moeda;
    c.alignment = Qt::AlignRight | Qt::AlignVCenter;
    return c;
}
// The column stays in the model with its field but is marked as not visible.
ColumnSpec ColOculta(const char *campo, const QString &titulo)
{
    ColumnSpec c = Col(campo, titulo);
    c.visible = false;
    return c;
}

// Gives each list the same read-only look with whole-row, single selection. The model is set here
// because a view gets its selection model from setModel, and MontaListas connects to that
// selection model afterwards.
QTableView *Grade(QWidget *pai, const char *nome, ResultModel *modelo)
{
    auto *g = new QTableView(pai);
    g->setObjectName(QString::fromLatin1(nome));
    g->setModel(modelo);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->setDefaultSectionSize(20);
    g->verticalHeader()->hide();
    g->horizontalHeader()->setStretchLastSection(true);
    g->setAlternatingRowColors(true);
    return g;
}

void AjustaLarguras(QTableView *g)
{
    // The cast is unchecked, so a grid passed here must have been given a ResultModel, as Grade's
    // parameter type ensures.
    auto *m = static_cast<ResultModel *>(g->model());
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->columnSpec(c).width > 0)
            g->setColumnWidth(c, m->columnSpec(c).width);
}

QString TextoHora(const QTime &t) { return t.isValid() ? t.toString(QStringLiteral("HH:mm:ss")) : QString(); }

} // namespace

TFrmConsVendaCaixa::TFrmConsVendaCaixa(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmConsVendaCaixa"));
    setWindowTitle(QStringLiteral("Conferência de Vendas/Caixa"));
    // The widgets must exist before anything below fills or reads them.
    MontaTela();

    // Creation: the companies, the registers and operators of the chosen
    // one, today's range.
    CarregaEmpresas();
    PageControl1->setCurrentIndex(0);
    // This first pass runs while the start date is still blank unless an open period is found, so
    // the period list is built again once today's date is in place.
    CarregaCaixasOperadores();
    BtnImp->setEnabled(false);
    btnImpDetalhada->setEnabled(false);
    EdtHoraIni->setText(QStringLiteral("00:00:00"));
    EdtHoraFin->setText(QStringLiteral("23:59:59"));
    const QString hoje = DateToStr(DataHoraAtual().date());
    edtDataFin->setText(hoje);
    edtDataIni->setText(hoje);
    // setText does not emit editingFinished, so the reaction to a new start date is called by
    // hand.
    edtDataIniExit();
    pcPrincipal->setCurrentIndex(0);
    pcVendas->setCurrentIndex(0);
    // Repeats the chain with the date filled in. If company, register and operator are all
    // settled, comboCaixaChange looks for the operator's open period and moves the start date from
    // today to its opening day.
    if (ComboEmpresa->currentIndex() > 0)
        ComboEmpresaChange();
}

TFrmConsVendaCaixa::~TFrmConsVendaCaixa() = default;

// Creates the controls first, then the two halves of the splitter, and connects signals and
// shortcuts last. That order matters for the grid shortcuts: DBGridVendas and DBGridMovCaixa are
// assigned by MontaListas.
void TFrmConsVendaCaixa::MontaTela()
{
    lblTitulo = new QLabel(windowTitle(), this);
    lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
    QFont ft = lblTitulo->font();
    ft.setBold(true);
    ft.setPointSize(ft.pointSize() + 2);
    lblTitulo->setFont(ft);

    auto combo = [this](const char *nome) {
        auto *c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(nome));
        c->setMinimumWidth(90);
        return c;
    };
    ComboEmpresa = combo("ComboEmpresa");
    comboCaixa = combo("comboCaixa");
    comboOperador = combo("comboOperador");
    comboIDCaixa = combo("comboIDCaixa");
    comboIDCaixa->setMinimumWidth(105);
    auto edit = [this](const char *nome, const QString &mascara, int largura) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(nome));
        e->setInputMask(mascara);
        e->setMaximumWidth(largura);
        return e;
    };
    edtDataIni = edit("edtDataIni", QStringLiteral("99/99/9999"), 95);
    edtDataFin = edit("edtDataFin", QStringLiteral("99/99/9999"), 95);
    // In a Qt mask 9 demands a digit while 0 accepts a blank, so an hour can be left incomplete;
    // EdtHoraExit checks the text afterwards.
    EdtHoraIni = edit("EdtHoraIni", QStringLiteral("90:00:00"), 80);
    EdtHoraFin = edit("EdtHoraFin", QStringLiteral("90:00:00"), 80);
    // Equal minimum and maximum widths fix the size, so the row cannot squeeze the dates and
    // hours.
    for (QLineEdit *e : {edtDataIni, edtDataFin, EdtHoraIni, EdtHoraFin})
        e->setMinimumWidth(e->maximumWidth());
    auto ferramenta = [this](const char *nome, const QString &texto, const QString &dica) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(nome));
        b->setText(texto);
        b->setToolTip(dica);
        return b;
    };
    btnCarregaID_CX = ferramenta("btnCarregaID_CX", QStringLiteral("↻"), QStringLiteral("Buscar os caixas da data"));
    btnAlterarHoraAbertura =
        ferramenta("btnAlterarHoraAbertura", QStringLiteral("Alterar"), QStringLiteral("Alterar Hora Abertura"));
    btnGravarHoraFechamento =
        ferramenta("btnGravarHoraFechamento", QStringLiteral("Gravar"), QStringLiteral("Gravar Hora Fechamento"));
    // Shown only while the hours are being changed, when it takes the place of
    // btnAlterarHoraAbertura.
    btnGravarHoraFechamento->hide();
    btnCarregar = new QPushButton(QStringLiteral("&Carregar"), this);
    btnCarregar->setObjectName(QStringLiteral("btnCarregar"));
    btnCarregar->setToolTip(QStringLiteral("F5"));
    btnSair = new QPushButton(QStringLiteral("&Sair"), this);
    btnSair->setObjectName(QStringLiteral("btnSair"));

    // Two rows that fit the smallest screen: the lists and the period on
    // the first, the range on the second, the two commands at the right.
    auto rotulo = [this](const QString &t, QWidget *buddy) {
        auto *l = new QLabel(t, this);
        l->setBuddy(buddy);
        return l;
    };
    auto *linha1 = new QHBoxLayout;
    linha1->addWidget(rotulo(QStringLiteral("&Empresa"), ComboEmpresa));
    linha1->addWidget(ComboEmpresa, 3);
    linha1->addWidget(rotulo(QStringLiteral("C&aixa"), comboCaixa));
    linha1->addWidget(comboCaixa, 2);
    linha1->addWidget(rotulo(QStringLiteral("&Usuário"), comboOperador));
    linha1->addWidget(comboOperador, 2);
    linha1->addWidget(rotulo(QStringLiteral("&ID Mov. Caixa"), comboIDCaixa));
    linha1->addWidget(comboIDCaixa, 1);
    linha1->addWidget(btnCarregaID_CX);
    auto *linha2 = new QHBoxLayout;
    linha2->addWidget(rotulo(QStringLiteral("&Data de Abertura"), edtDataIni));
    linha2->addWidget(edtDataIni);
    linha2->addWidget(rotulo(QStringLiteral("Abertura"), EdtHoraIni));
    linha2->addWidget(EdtHoraIni);
    linha2->addWidget(btnAlterarHoraAbertura);
    linha2->addWidget(btnGravarHoraFechamento);
    linha2->addSpacing(12);
    linha2->addWidget(rotulo(QStringLiteral("Data de &Fechamento"), edtDataFin));
    linha2->addWidget(edtDataFin);
    linha2->addWidget(rotulo(QStringLiteral("Fechamento"), EdtHoraFin));
    linha2->addWidget(EdtHoraFin);
    linha2->addStretch();
    auto *selecao = new QGridLayout;
    selecao->setVerticalSpacing(2);
    selecao->addLayout(linha1, 0, 0);
    selecao->addLayout(linha2, 1, 0);
    selecao->addWidget(btnCarregar, 0, 1);
    selecao->addWidget(btnSair, 1, 1);
    selecao->setColumnStretch(0, 1);

    BtnImp = new QPushButton(QStringLiteral("&Imprimir Resumida"), this);
    BtnImp->setObjectName(QStringLiteral("BtnImp"));
    BtnImp->setToolTip(QStringLiteral("F6"));
    btnImpDetalhada = new QPushButton(QStringLiteral("Imprimir &Detalhada"), this);
    btnImpDetalhada->setObjectName(QStringLiteral("btnImpDetalhada"));
    btnImpDetalhada->setToolTip(QStringLiteral("F7"));
    BtnSair2 = new QPushButton(QStringLiteral("Sair"), this);
    BtnSair2->setObjectName(QStringLiteral("BtnSair"));
    auto *ajuda = new QLabel(QStringLiteral("F5 Carregar  F6 Resumida  F7 Detalhada  Movimento: F8 2ª Via, Del Excluir  "
                                            "Vendas: Ctrl+E Excel  Esc Sair"),
                             this);
    // The hint never widens the screen beyond the smallest display.
    ajuda->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    ajuda->setObjectName(QStringLiteral("lblAjuda"));
    auto *rodape = new QHBoxLayout;
    rodape->addWidget(ajuda, 1);
    rodape->addWidget(BtnImp);
    rodape->addWidget(btnImpDetalhada);
    rodape->addWidget(BtnSair2);

    auto *divisor = new QSplitter(Qt::Vertical, this);
    divisor->addWidget(MontaTotais());
    divisor->addWidget(MontaListas());
    // Extra height goes to the lists; the totals panel is capped at 200 pixels in MontaTotais
    // anyway.
    divisor->setStretchFactor(1, 1);
    divisor->setSizes({175, 400});

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);
    layout->addWidget(lblTitulo);
    layout->addLayout(selecao);
    layout->addWidget(divisor, 1);
    layout->addLayout(rodape);

    // Filling a combo changes its index and emits this signal. m_preenchendo silences the handlers
    // meanwhile, and the filling method calls the next step once, when the list is complete.
    connect(ComboEmpresa, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_preenchendo)
            ComboEmpresaChange();
    });
    for (QComboBox *c : {comboCaixa, comboOperador})
        connect(c, &QComboBox::currentIndexChanged, this, [this] {
            if (!m_preenchendo)
                comboCaixaChange();
        });
    connect(comboIDCaixa, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_preenchendo)
            comboIDCaixaChange();
    });
    // editingFinished also comes when the field is merely left. The modified flag is set by typing
    // and not by setText, so only a date the operator edited rebuilds the periods. It is cleared
    // before the call, because a message shown in there could take the focus and emit the signal
    // again.
    connect(edtDataIni, &QLineEdit::editingFinished, this, [this] {
        if (edtDataIni->isModified()) {
            edtDataIni->setModified(false);
            edtDataIniExit();
        }
    });
    for (QLineEdit *e : {EdtHoraIni, EdtHoraFin})
        connect(e, &QLineEdit::editingFinished, this, [this, e] {
            // A locked hour is not validated: it may rightly be blank, as the closing hour of a
            // period still open.
            if (e->isEnabled() && !e->isReadOnly())
                EdtHoraExit(e);
        });
    connect(btnCarregaID_CX, &QToolButton::clicked, this, &TFrmConsVendaCaixa::btnCarregaID_CXClick);
    connect(btnAlterarHoraAbertura, &QToolButton::clicked, this, &TFrmConsVendaCaixa::btnAlterarHoraAberturaClick);
    connect(btnGravarHoraFechamento, &QToolButton::clicked, this, &TFrmConsVendaCaixa::btnGravarHoraFechamentoClick);
    connect(btnCarregar, &QPushButton::clicked, this, &TFrmConsVendaCaixa::btnCarregarClick);
    connect(BtnImp, &QPushButton::clicked, this, &TFrmConsVendaCaixa::BtnImpClick);
    connect(btnImpDetalhada, &QPushButton::clicked, this, &TFrmConsVendaCaixa::btnImpDetalhadaClick);
    for (QPushButton *b : {btnSair, BtnSair2})
        connect(b, &QPushButton::clicked, this, [this] {
            // When the screen sits in an MDI window the frame is what must close; closing only the
            // inner widget would leave an empty frame behind.
            if (auto *sw = qobject_cast<QMdiSubWindow *>(parentWidget()))
                sw->close();
            else
                close();
        });

    // Without a widget the shortcut works anywhere on the screen. With one it works only while
    // that grid has the focus, so Delete in a date field removes a character and not a cash
    // movement.
    auto atalho = [this](const QKeySequence &k, QWidget *onde, std::function<void()> f) {
        auto *s = new QShortcut(k, onde ? onde : this);
        s->setContext(onde ? Qt::WidgetShortcut : Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, std::move(f));
    };
    atalho(Qt::Key_F5, nullptr, [this] { btnCarregar->click(); });
    // The shortcut calls the handler directly and so has to respect the disabled button itself;
    // for F5, click() already ignores a disabled button.
    atalho(Qt::Key_F6, nullptr, [this] { if (BtnImp->isEnabled()) BtnImpClick(); });
    atalho(Qt::Key_F7, nullptr, [this] { if (btnImpDetalhada->isEnabled()) btnImpDetalhadaClick(); });
    atalho(Qt::Key_F8, DBGridMovCaixa, [this] { SegundaVia1Click(); });
    atalho(Qt::Key_Delete, DBGridMovCaixa, [this] { ExcluirSupSanClick(); });
    atalho(QKeySequence(Qt::CTRL | Qt::Key_E), DBGridVendas, [this] { ExportarExcel1Click(); });
}

// Builds the upper half: the summary, one tab of totals per payment type for each group, the
// cancelled and discount boxes and the closing's payment forms. Every amount field is made by the
// local function total, which is what makes it reachable for MostraTotais and LimpaTotais.
QWidget *TFrmConsVendaCaixa::MontaTotais()
{
    auto *painel = new QWidget(this);
    painel->setMaximumHeight(200);
    auto *h = new QHBoxLayout(painel);
    h->setContentsMargins(0, 0, 0, 0);
    auto compacta = [](QGridLayout *g) {
        g->setContentsMargins(4, 2, 4, 2);
        g->setVerticalSpacing(1);
        g->setHorizontalSpacing(4);
    };

    auto total = [this](const char *nome, QWidget *pai) {
        auto *e = new QLineEdit(pai);
        e->setObjectName(QString::fromLatin1(nome));
        e->setReadOnly(true);
        // Tab skips these fields, yet a click still lets the operator select and copy an amount.
        e->setFocusPolicy(Qt::ClickFocus);
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        e->setMaximumWidth(100);
        // The key is the object name; a second field with the same name would replace the first in
        // the map and leave it without a value.
        m_totais[e->objectName()] = e;
        return e;
    };

    auto *gbTotais = new QGroupBox(QStringLiteral("Totais"), painel);
    gbTotais->setObjectName(QStringLiteral("gbTotais"));
    auto *g = new QGridLayout(gbTotais);
    compacta(g);
    const std::pair<const char *, const char *> resumo[] = {
        {"edtTotalVendas", "Total Vendas"}, {"EdtRecebimento", "Recebimento"}, {"edtSuprimento", "Suprimento"},
        {"edtSangria", "Sangria"},          {"edtPagamento", "Pagamento"},     {"edtTotal", "Total"},
        {"edtCheques", "Cheques"},          {"edtDevolucoes", "Devoluções"},   {"edtAbertura", "Abertura"},
        {"edtFechamento", "Fechamento"}};
    int i = 0;
    for (const auto &[nome, rotulo] : resumo) {
        // Two pairs of label and field per row. For edtTotal i is 5: row 5 / 2 = 2, label in
        // column (5 % 2) * 2 = 2, field in column 3.
        g->addWidget(new QLabel(QString::fromUtf8(rotulo), gbTotais), i / 2, (i % 2) * 2);
        g->addWidget(total(nome, gbTotais), i / 2, (i % 2) * 2 + 1);
        ++i;
    }
    QFont negrito = m_totais["edtTotal"]->font();
    negrito.setBold(true);
    m_totais["edtTotal"]->setFont(negrito);

    PageControl1 = new QTabWidget(painel);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // tipos, rotulos and sufixos run in parallel: position k describes the same payment type in
    // each. MostraTotais repeats the codes and suffixes, so a new type has to be added in both
    // places, and the loop limit of 8 raised.
    const char *tipos[] = {"DN", "PR", "CH", "CA", "BO", "TI", "CV", "TR"};
    const char *rotulos[] = {"DINHEIRO", "PROMISSORIA", "CHEQUE", "CARTAO", "BOLETO", "TICKET", "BANCARIA", "TROCO"};
    const char *sufixos[] = {"Dinheiro", "Promissoria", "Cheque", "Cartao", "Boleto", "Ticket", "Carteira", "Troco"};
    const std::pair<const char *, const char *> abas[] = {
        {"Vendas", "edtTT"}, {"Cred/Deb", "edtTTCred"}, {"Recebimento", "edtTTRec"}, {"Pagamento", "edtTTPag"}};
    for (const auto &[aba, prefixo] : abas) {
        auto *w = new QWidget(PageControl1);
        auto *gt = new QGridLayout(w);
        compacta(gt);
        gt->setRowStretch(4, 1);
        for (int k = 0; k < 8; ++k) {
            // Payments have no change.
            if (QLatin1String(prefixo) == QLatin1String("edtTTPag") && QLatin1String(tipos[k]) == QLatin1String("TR"))
                continue;
            // Four types per line, with the label above its field. TICKET has k = 5: its label
            // goes to row (5 / 4) * 2 = 2, column 1, and its field to row 3. On the Recebimento
            // tab that field is named edtTTRecTicket.
            gt->addWidget(new QLabel(QString::fromLatin1(rotulos[k]), w), (k / 4) * 2, k % 4);
            gt->addWidget(total((QString::fromLatin1(prefixo) + QString::fromLatin1(sufixos[k])).toLatin1().constData(), w),
                          (k / 4) * 2 + 1, k % 4);
        }
        PageControl1->addTab(w, QString::fromUtf8(aba));
    }
    auto *mFormas = new ResultModel(this);
    mFormas->setColumns({Col("DESCRICAO", QStringLiteral("Forma"), 220), ColMoeda("TOTAL", QStringLiteral("Total"))});
    // This key, like FormasFechamento below, is the one MostraTotais uses to hand over the result
    // set.
    m_modelos[QStringLiteral("Formas")] = mFormas;
    PageControl1->addTab(Grade(PageControl1, "gridTotalFormas", mFormas), QStringLiteral("Formas"));

    auto *direita = new QWidget(painel);
    auto *vd = new QVBoxLayout(direita);
    vd->setContentsMargins(0, 0, 0, 0);
    vd->setSpacing(2);
    auto *gbCanc = new QGroupBox(QStringLiteral("Vendas Canceladas"), direita);
    auto *gc = new QGridLayout(gbCanc);
    compacta(gc);
    gc->addWidget(new QLabel(QStringLiteral("Vendas Canc."), gbCanc), 0, 0);
    gc->addWidget(total("EdtVendasCanceladas", gbCanc), 0, 1);
    gc->addWidget(new QLabel(QStringLiteral("Itens Canc."), gbCanc), 1, 0);
    gc->addWidget(total("EdtItensCancelados", gbCanc), 1, 1);
    auto *gbDesc = new QGroupBox(QStringLiteral("Descontos Concedidos"), direita);
    auto *gd = new QGridLayout(gbDesc);
    compacta(gd);
    gd->addWidget(new QLabel(QStringLiteral("SubTotal"), gbDesc), 0, 0);
    gd->addWidget(total("EdtDescontosVendas", gbDesc), 0, 1);
    gd->addWidget(new QLabel(QStringLiteral("Itens"), gbDesc), 1, 0);
    gd->addWidget(total("EdtDescontosItens", gbDesc), 1, 1);
    auto *mFechamento = new ResultModel(this);
    mFechamento->setColumns({Col("DESCRICAO", QStringLiteral("Formas de Pagamento"), 125),
                             ColMoeda("VALOR", QStringLiteral("Valor"), 70)});
    m_modelos[QStringLiteral("FormasFechamento")] = mFechamento;
    gridFormas = Grade(direita, "gridFormas", mFechamento);
    vd->addWidget(gbCanc);
    vd->addWidget(gbDesc);
    vd->addWidget(gridFormas, 1);

    h->addWidget(gbTotais);
    h->addWidget(PageControl1, 1);
    h->addWidget(direita);
    return painel;
}

// Builds the lower half, one tab per list. The models are created empty with their columns and
// registered by key; most are filled by MostraTotais, while the items, the cancelled items and the
// account entries have queries of their own.
QWidget *TFrmConsVendaCaixa::MontaListas()
{
    pcPrincipal = new QTabWidget(this);
    pcPrincipal->setObjectName(QStringLiteral("pcPrincipal"));
    // A model left out of m_modelos would be neither filled by MostraTotais nor emptied by
    // LimpaTotais.
    auto modelo = [this](const QString &nome, std::vector<ColumnSpec> colunas) {
        auto *m = new ModeloCores(this);
        m->setColumns(std::move(colunas));
        m_modelos[nome] = m;
        return m;
    };

    // Sales: active (with the items of the chosen one), cancelled, cancelled items.
    pcVendas = new QTabWidget(pcPrincipal);
    pcVendas->setObjectName(QStringLiteral("pcVendas"));
    auto *mVendas = modelo(QStringLiteral("Vendas"),
                           {Col("COD_VEN", QStringLiteral("CÓD."), 60), Col("COD_ORC", QStringLiteral("ORC"), 50),
                            Col("COD_OS", QStringLiteral("OS"), 45), Col("DATA_VEN", QStringLiteral("DATA"), 80),
                            Col("HORA", QStringLiteral("HORA"), 65), Col("CUPOM_FISCAL_VEN", QStringLiteral("CUPOM"), 60),
                            Col("NUMERO_NOTA_FISCAL", QStringLiteral("NF"), 60),
                            ColMoeda("TOTAL_VEN", QStringLiteral("TOTAL VENDA")), ColMoeda("VALOR", QStringLiteral("VALOR")),
                            Col("PAGAMENTO", QStringLiteral("FORMA PAG."), 110), Col("CLIENTE", QStringLiteral("CLIENTE"), 180),
                            Col("NOME_USU", QStringLiteral("USUARIO"), 90), Col("NOME_VEND", QStringLiteral("VENDEDOR"), 100),
                            ColOculta("COD_EMP", QStringLiteral("EMP")), ColOculta("COD_CAI", QStringLiteral("CAIXA"))});
    // Sales with a total of zero are painted red. The function is stored inside the model it
    // reads, so the captured pointer lives as long as the function does.
    mVendas->cor = [mVendas](int r) {
        return mVendas->value(r, QStringLiteral("TOTAL_VEN")).asCurrency().isZero() ? QColor(255, 0, 0) : QColor();
    };
    auto *mItens = modelo(QStringLiteral("Itens"),
                          {Col("ORDEM", QStringLiteral("Ordem"), 45), Col("COD_PRO", QStringLiteral("Cod."), 60),
                           Col("TIPO_PRODUCAO", QStringLiteral("P/S"), 35),
                           Col("NOME_PRO", QStringLiteral("Descrição do Produto"), 260),
                           Col("QUANT", QStringLiteral("Quant."), 70), Col("VALOR", QStringLiteral("Unitário"), 80),
                           ColMoeda("DESCONTO", QStringLiteral("Desconto"), 70), ColMoeda("CALC_TOTAL", QStringLiteral("Total")),
                           Col("ALIQUOTA_GRP", QStringLiteral("ICMS"), 50), Col("COD_NCM", QStringLiteral("NCM"), 80),
                           Col("CEST", QStringLiteral("CEST"), 70), ColOculta("VALOR_CUSTO_PRO", QStringLiteral("Custo"))});
    auto *ativas = new QSplitter(Qt::Vertical, pcVendas);
    DBGridVendas = Grade(ativas, "DBGridVendas", mVendas);
    DBGridItens = Grade(ativas, "DBGridItens", mItens);
    ativas->addWidget(DBGridVendas);
    ativas->addWidget(DBGridItens);
    pcVendas->addTab(ativas, QStringLiteral("Ativas"));
    DBGridVendas->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *exportar = new QAction(QStringLiteral("Exportar Excel"), DBGridVendas);
    exportar->setObjectName(QStringLiteral("ExportarExcel1"));
    connect(exportar, &QAction::triggered, this, &TFrmConsVendaCaixa::ExportarExcel1Click);
    DBGridVendas->addAction(exportar);

    auto *mCanc = modelo(QStringLiteral("Canceladas"),
                         {Col("COD_VEN", QStringLiteral("CÓD."), 60), Col("DATA_VEN", QStringLiteral("DATA"), 80),
                          Col("COD_CAI", QStringLiteral("CAIXA"), 50), Col("COD_EMP", QStringLiteral("EMP"), 40),
                          Col("CUPOM_FISCAL_VEN", QStringLiteral("CUPOM"), 60),
                          ColMoeda("DESCONTO_VEN", QStringLiteral("DESCONTO")), ColMoeda("TOTAL_VEN", QStringLiteral("TOTAL")),
                          Col("NOME_CLI", QStringLiteral("CLIENTE"), 200), Col("NOME_USU", QStringLiteral("OPERADOR"), 100),
                          Col("HORA", QStringLiteral("HORA"), 70)});
    pcVendas->addTab(Grade(pcVendas, "DBGridVendasExc", mCanc), QStringLiteral("Canceladas"));
    auto *mItensCanc = modelo(QStringLiteral("ItensCancelados"),
                              {Col("COD_VEN", QStringLiteral("VENDA"), 60), Col("COD_PRO", QStringLiteral("PROD."), 60),
                               Col("ORDEM", QStringLiteral("ORD"), 40),
                               Col("NOME_PRO", QStringLiteral("DESCRIÇÃO DO PRODUTO"), 240),
                               Col("QUANT", QStringLiteral("QUANT."), 60), Col("VALOR", QStringLiteral("VALOR"), 70),
                               ColMoeda("TOTAL", QStringLiteral("TOTAL"), 80), ColMoeda("DESCONTO", QStringLiteral("DESCONTO"), 70),
                               Col("DATA_VEN", QStringLiteral("DATA"), 80), Col("DATA_HORA_VEN", QStringLiteral("DATA_HORA"), 130),
                               Col("NOME_USU", QStringLiteral("OPERADOR"), 90), Col("COD_EMP", QStringLiteral("EMP"), 40)});
    pcVendas->addTab(Grade(pcVendas, "DBGridItensExcluidos", mItensCanc), QStringLiteral("Itens Cancelados"));
    pcPrincipal->addTab(pcVendas, QStringLiteral("Vendas"));
    // The cancelled items are queried only when their tab is opened. The 2 is the position given
    // by the addTab calls above: Ativas 0, Canceladas 1, Itens Cancelados 2; inserting a tab
    // before it means changing this number.
    connect(pcVendas, &QTabWidget::currentChanged, this, [this](int i) {
        if (i == 2)
            CarregaItensCancelados();
    });

    // Adds a grid as a tab of its own and returns it, for the lists that need more wiring, such as
    // the cash movements.
    auto aba = [this](const char *grade, const QString &titulo, ResultModel *m) {
        QTableView *g = Grade(pcPrincipal, grade, m);
        pcPrincipal->addTab(g, titulo);
        return g;
    };
    aba("DBGridRec", QStringLiteral("Recebimento"),
        modelo(QStringLiteral("Recebimento"),
               {Col("COD_CTR", QStringLiteral("CÓD."), 60), Col("SEQUENCIA_CTR", QStringLiteral("SEQ."), 40),
                Col("NOME_CLI", QStringLiteral("CLIENTE"), 200), Col("DTPAGTO_CTR", QStringLiteral("DT PAGTO."), 80),
                ColMoeda("VALOR_CTR", QStringLiteral("VALOR")), ColMoeda("VLRPAGO_CTR", QStringLiteral("VLR PAGO")),
                Col("TIPO_RECEBIMENTO", QStringLiteral("PAGAMENTO"), 80),
                ColMoeda("ACRESCIMO_RECEBIDO_CTR", QStringLiteral("ACRES.REC.")),
                ColMoeda("DESCONTO_CONCEDIDO_CTR", QStringLiteral("DESC.REC.")),
                ColMoeda("ACRESCIMO_CTR", QStringLiteral("ACRESC.")), ColMoeda("DESCONTO_CTR", QStringLiteral("DESC.")),
                Col("COD_VENDA", QStringLiteral("VENDA"), 60), Col("FORMA_PAGAMENTO", QStringLiteral("FORMA PAGAMENTO"), 120)}));
    aba("DBGridPag", QStringLiteral("Pagamento"),
        modelo(QStringLiteral("Pagamento"),
               {Col("COD_CPT", QStringLiteral("CÓD."), 60), Col("RAZAO_FOR", QStringLiteral("FORNECEDOR"), 200),
                Col("DTPAGTO_CTP", QStringLiteral("DT PAGTO."), 80), ColMoeda("VALOR_CTP", QStringLiteral("VALOR")),
                ColMoeda("VALOR_PAGO_CTP", QStringLiteral("VLR PAGO")),
                Col("FORMAPAGAMENTO", QStringLiteral("PAGAMENTO"), 110), Col("TIPOPAGAMENTO", QStringLiteral("TIPO"), 40),
                Col("COD_ENTRADA", QStringLiteral("ENTRADA"), 60), Col("OBS_CTP", QStringLiteral("OBS_CTP"), 200)}));
    aba("DBGridCheques", QStringLiteral("Cheques"),
        modelo(QStringLiteral("Cheques"),
               {Col("COD_CHE", QStringLiteral("COD."), 50), Col("NOME_CLI", QStringLiteral("CLIENTE"), 160),
                Col("EMITENTE_CHE", QStringLiteral("EMITENTE_CHE"), 140), Col("NOME_BAN", QStringLiteral("BANCO"), 110),
                Col("AGENCIA_CHE", QStringLiteral("AGENCIA"), 60), Col("CONTA_CHE", QStringLiteral("CONTA"), 70),
                Col("NUMERO_CHE", QStringLiteral("NUMERO"), 70), Col("EMISSAO_CHE", QStringLiteral("EMISSÃO"), 80),
                Col("VENCTO_CHE", QStringLiteral("VENCTO"), 80), ColMoeda("VALOR_CHE", QStringLiteral("VALOR")),
                Col("OBS_CHE", QStringLiteral("OBSERVAÇÃO"), 150), Col("COD_VENDA", QStringLiteral("COD.VENDA"), 60),
                Col("COD_CAIXA", QStringLiteral("CAIXA"), 45), Col("NOME_USU", QStringLiteral("USUÁRIO"), 90)}));
    auto *mMov = modelo(QStringLiteral("Movimento"),
                        {Col("CODIGO", QStringLiteral("CODIGO"), 60), Col("TIPO", QStringLiteral("TIPO"), 40),
                         ColMoeda("VALOR", QStringLiteral("VALOR")), Col("MOTIVO", QStringLiteral("MOTIVO"), 300),
                         Col("COD_CONTA", QStringLiteral("CONTA"), 50), Col("NOME_CONTA", QStringLiteral("NOME CONTA"), 140),
                         Col("DATA_HORA", QStringLiteral("DATA HORA"), 140)});
    // Type C is painted green and any other type red.
    mMov->cor = [mMov](int r) {
        return mMov->value(r, QStringLiteral("TIPO")).asString() == QLatin1String("C") ? QColor(0, 0x80, 0) : QColor(255, 0, 0);
    };
    DBGridMovCaixa = aba("DBGridMovCaixa", QStringLiteral("Movimento Caixa"), mMov);
    // The grid's own actions form its context menu, so adding an action below is enough to show
    // it.
    DBGridMovCaixa->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *excluir = new QAction(QStringLiteral("Excluir Movimento (Sangria/Suprimento)"), DBGridMovCaixa);
    excluir->setObjectName(QStringLiteral("ExcluirSupSan"));
    connect(excluir, &QAction::triggered, this, &TFrmConsVendaCaixa::ExcluirSupSanClick);
    auto *segunda = new QAction(QStringLiteral("Segunda Via"), DBGridMovCaixa);
    segunda->setObjectName(QStringLiteral("SegundaVia1"));
    connect(segunda, &QAction::triggered, this, &TFrmConsVendaCaixa::SegundaVia1Click);
    DBGridMovCaixa->addAction(excluir);
    DBGridMovCaixa->addAction(segunda);

    auto *mCred = modelo(QStringLiteral("CredDeb"),
                         {Col("CODIGO", QStringLiteral("COD"), 60), Col("COD_EMP", QStringLiteral("EMP"), 40),
                          Col("COD_CLI", QStringLiteral("CLIENTE"), 60), Col("NOME_CLI", QStringLiteral("NOME"), 180),
                          Col("TIPO", QStringLiteral("TIPO"), 40), ColMoeda("VALOR", QStringLiteral("VALOR")),
                          Col("FORMAPAGAMENTO", QStringLiteral("Forma"), 110),
                          Col("JUSTIFICATIVA", QStringLiteral("JUSTIFICATIVA"), 250),
                          Col("COMPUTADOR", QStringLiteral("COMPUTADOR"), 100)});
    mCred->cor = [mCred](int r) {
        return mCred->value(r, QStringLiteral("TIPO")).asString().trimmed() == QLatin1String("C") ? QColor(0, 0x80, 0)
                                                                                                 : QColor(255, 0, 0);
    };
    aba("DBGridCredDeb", QStringLiteral("Crédito/Debito"), mCred);
    aba("DBGridTransf", QStringLiteral("Transferencias"),
        modelo(QStringLiteral("Transferencias"),
               {Col("CODIGO", QStringLiteral("CÓD."), 60), Col("DATA", QStringLiteral("DATA"), 80),
                Col("COD_EMP", QStringLiteral("EMP SAIDA"), 60), Col("SAI_EMP", QStringLiteral("EMPRESA SAIDA"), 160),
                Col("COD_EMP_ENTRADA", QStringLiteral("EMP ENTRADA"), 60),
                Col("ENT_EMP", QStringLiteral("EMPRESA ENTRADA"), 160), Col("OBSERVACAO", QStringLiteral("OBSERVACAO"), 200)}));
    aba("DBGridDevolucoes", QStringLiteral("Devoluções"),
        modelo(QStringLiteral("Devolucoes"),
               {Col("COD_OUTRA", QStringLiteral("COD."), 60), Col("DEV_COD_VENDA", QStringLiteral("NOTA FISCAL"), 70),
                Col("DATA_OUTRA", QStringLiteral("DATA"), 80), Col("NOME", QStringLiteral("ORIGEM"), 200),
                Col("NOME_ES", QStringLiteral("TIPO DE OUTRAS ENTRADAS"), 160),
                ColMoeda("TOTAL_OUTRA", QStringLiteral("TOTAL")), Col("COD_EMP", QStringLiteral("EMP"), 40),
                Col("TIPO_DEV", QStringLiteral("TIPO_DEV"), 70), Col("NOME_USU", QStringLiteral("USUÁRIO"), 90)}));

    auto *contas = new QSplitter(Qt::Horizontal, pcPrincipal);
    auto *mSaldo = modelo(QStringLiteral("SaldoCC"), {Col("CODIGO_CONTA", QStringLiteral("COD."), 50),
                                                      Col("NOME_CONTA", QStringLiteral("DESCRIÇÃO DA CONTA"), 180),
                                                      ColMoeda("SALDO", QStringLiteral("SALDO"))});
    auto *mCons = modelo(QStringLiteral("ConsCC"),
                         {Col("COD_LAN", QStringLiteral("COD."), 50), Col("CONCILIADO_LAN", QStringLiteral("CONC."), 40),
                          Col("DATAEMI_LAN", QStringLiteral("EMISSÃO"), 80), Col("DATAVENC_LAN", QStringLiteral("VENCTO"), 80),
                          ColMoeda("VALOR_LAN", QStringLiteral("VALOR")), Col("DC", QStringLiteral("D/C"), 35),
                          Col("CLIENTE", QStringLiteral("DESTINO"), 120), Col("HISTORICO_LAN", QStringLiteral("HISTÓRICO"), 250),
                          Col("NOME_DOC", QStringLiteral("TIPO DE DOCUMENTO"), 110),
                          Col("DOCUMENTO_LAN", QStringLiteral("DOCUMENTO"), 80)});
    QTableView *gSaldo = Grade(contas, "DBGridSaldoCC", mSaldo);
    contas->addWidget(gSaldo);
    contas->addWidget(Grade(contas, "DBGridConsCC", mCons));
    contas->setStretchFactor(1, 1);
    pcPrincipal->addTab(contas, QStringLiteral("Contas"));

    // Both detail lists follow the current row of their master grid. The connection is to the
    // selection model the grid has now; giving the grid another model would create a new one and
    // leave this connection behind.
    connect(DBGridVendas->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TFrmConsVendaCaixa::CarregaItensVenda);
    connect(gSaldo->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TFrmConsVendaCaixa::CarregaLancamentosConta);
    return pcPrincipal;
}

// On the first show only, the heading takes the window title again, in case it was changed after
// the constructor, and the cursor goes to the start date. Later shows leave the focus where it
// was.
void TFrmConsVendaCaixa::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_mostrado) {
        m_mostrado = true;
        lblTitulo->setText(windowTitle());
        edtDataIni->setFocus();
    }
}

// Receives the keys the focused control did not use itself. Esc leaves through btnSair, so it
// takes the same path as the button. Enter presses a focused button and otherwise moves on to the
// next field.
void TFrmConsVendaCaixa::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        btnSair->click();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        QWidget *w = focusWidget();
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            b->click();
        else
            focusNextChild();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Looks the field up without creating an entry and returns null for an unknown name. MostraTotais
// depends on that for the change field that the payments tab does not have.
QLineEdit *TFrmConsVendaCaixa::Total(const QString &nome) const
{
    const auto it = m_totais.find(nome);
    return it == m_totais.end() ? nullptr : it->second;
}

// Returns null for a key that was not registered. The callers use the result unchecked, so each
// key they pass must be one created in MontaTotais or MontaListas.
ResultModel *TFrmConsVendaCaixa::Modelo(const QString &lista) const
{
    const auto it = m_modelos.find(lista);
    return it == m_modelos.end() ? nullptr : it->second;
}

// Searches by the code stored with each entry, not by its text. When the code is absent the
// selection stays as it was and the caller picks the fallback.
bool TFrmConsVendaCaixa::SelecionaCodigo(QComboBox *combo, int codigo)
{
    const int i = combo->findData(codigo);
    if (i < 0)
        return false;
    combo->setCurrentIndex(i);
    return true;
}

// Entry 0 is the "select" line and -1 an empty combo; both give 0, which the whole screen reads as
// nothing chosen.
int TFrmConsVendaCaixa::CodigoSelecionado(const QComboBox *combo)
{
    return combo->currentIndex() > 0 ? combo->currentData().toInt() : 0;
}

// Fills the companies the user may choose, with the change signal silenced. If the query fails the
// list keeps what was added, at least the first entry, and the screen stays usable.
void TFrmConsVendaCaixa::CarregaEmpresas()
{
    m_preenchendo = true;
    ComboEmpresa->clear();
    ComboEmpresa->addItem(QStringLiteral("00-Selecione a Empresa"), 0);
    try {
        for (const ItemLista &i : BuscaEmpresasUsuario(iCodUsuario))
            ComboEmpresa->addItem(i.texto, i.codigo);
    } catch (const std::exception &e) {
        MensagemAtencao(QStringLiteral("Erro ao buscar as empresas\r") + QString::fromUtf8(e.what()));
    }
    // Two entries mean the "select" line plus a single company, which is then chosen at once. With
    // more, the company in iCodEmpresa is preselected if it is in the list, and otherwise none.
    if (ComboEmpresa->count() == 2)
        ComboEmpresa->setCurrentIndex(1);
    else if (!SelecionaCodigo(ComboEmpresa, iCodEmpresa))
        ComboEmpresa->setCurrentIndex(0);
    m_preenchendo = false;
}

void TFrmConsVendaCaixa::ComboEmpresaChange() { CarregaCaixasOperadores(); }

// Rebuilds the register and operator lists for the chosen company. Both combos are enabled first,
// to undo the lock a previous company may have left. Without a company they hold only their first
// entry, and comboCaixaChange then clears what depended on them.
void TFrmConsVendaCaixa::CarregaCaixasOperadores()
{
    m_preenchendo = true;
    comboCaixa->setEnabled(true);
    comboOperador->setEnabled(true);
    comboCaixa->clear();
    comboOperador->clear();
    comboCaixa->addItem(QStringLiteral("00 - Seleciona Caixa"), 0);
    comboOperador->addItem(QStringLiteral("00 - Selecionar"), 0);
    const int empresa = CodigoSelecionado(ComboEmpresa);
    if (empresa > 0) {
        try {
            const CaixasOperadores l = BuscaCaixasOperadores(empresa);
            for (const ItemLista &i : l.caixas)
                comboCaixa->addItem(i.texto, i.codigo);
            for (const ItemLista &i : l.operadores)
                comboOperador->addItem(i.texto, i.codigo);
            // A restricted result locks both combos, so the operator cannot move away from the
            // entry chosen below.
            comboCaixa->setEnabled(!l.restrito);
            comboOperador->setEnabled(!l.restrito);
        } catch (const std::exception &e) {
            MensagemAtencao(QStringLiteral("Erro ao buscar os caixas\r") + QString::fromUtf8(e.what()));
        }
    }
    // The same rule as for the companies: a single real entry is selected, while several leave the
    // choice open.
    for (QComboBox *c : {comboCaixa, comboOperador})
        c->setCurrentIndex(c->count() == 2 ? 1 : 0);
    m_preenchendo = false;
    // Called by hand because the signals were silenced, and once for both combos.
    comboCaixaChange();
}

// Serves the register and the operator combo alike. Once company, register and operator are chosen
// it looks for an open period before listing the day's periods. If that lookup fails, aberto stays
// at its defaults and the typed start date is kept.
void TFrmConsVendaCaixa::comboCaixaChange()
{
    const int empresa = CodigoSelecionado(ComboEmpresa);
    const int caixa = CodigoSelecionado(comboCaixa);
    const int usuario = CodigoSelecionado(comboOperador);
    if (empresa > 0 && caixa > 0 && usuario > 0) {
        PeriodoCaixa aberto;
        try {
            aberto = BuscaPeriodoAbertoOperador(empresa, caixa, usuario);
        } catch (const std::exception &e) {
            MensagemAtencao(QStringLiteral("Erro ao buscar o caixa aberto\r") + QString::fromUtf8(e.what()));
        }
        // Straight to the operator's open period; without one, the periods
        // of the start date.
        if (aberto.existe && aberto.codigo > 0)
            edtDataIni->setText(DateToStr(aberto.dataAbre));
        btnCarregaID_CXClick();
        return;
    }
    btnCarregaID_CXClick();
    LimpaTotais();
}

// Rebuilds the list of periods for the start date and is the step every earlier choice leads to.
// It first returns the screen to its resting state, which also abandons an unfinished change of
// hours. An incomplete choice or an invalid date leaves only the "no period" entry.
void TFrmConsVendaCaixa::btnCarregaID_CXClick()
{
    LimpaTotais();
    btnGravarHoraFechamento->hide();
    btnAlterarHoraAbertura->show();
    EdtHoraIni->setEnabled(false);
    EdtHoraIni->setReadOnly(true);
    edtDataFin->clear();
    EdtHoraFin->clear();
    EdtHoraIni->clear();
    m_preenchendo = true;
    comboIDCaixa->clear();
    comboIDCaixa->addItem(kSemPeriodo, 0);
    // m_periodos and the combo are emptied and filled together, so that each code in the combo can
    // be found again by comboIDCaixaChange.
    m_periodos.clear();
    const int empresa = CodigoSelecionado(ComboEmpresa);
    const int caixa = CodigoSelecionado(comboCaixa);
    const int usuario = CodigoSelecionado(comboOperador);
    QDate data;
    if (empresa > 0 && caixa > 0 && usuario > 0 && TryStrToDate(edtDataIni->text(), data)) {
        try {
            m_periodos = BuscaPeriodosDia(empresa, caixa, usuario, data);
        } catch (const std::exception &e) {
            MensagemAtencao(QStringLiteral("Erro ao buscar os caixas da data\r") + QString::fromUtf8(e.what()));
        }
        for (const PeriodoCaixa &p : m_periodos)
            comboIDCaixa->addItem(QString::number(p.codigo), p.codigo);
    }
    // A single period that day is selected, at index 1 behind the "no period" entry. With none or
    // several the selection stays at 0: three periods are all listed, and the operator picks one.
    comboIDCaixa->setCurrentIndex(m_periodos.size() == 1 ? 1 : 0);
    m_preenchendo = false;
    // Setting the index emitted nothing while m_preenchendo was on, so the dates and hours are
    // updated by this one call.
    comboIDCaixaChange();
}

// Copies one period from m_periodos to the fields. They are cleared first, so an index out of
// range leaves them blank, and so does the closing part of a period that has no valid closing date
// or hour yet.
void TFrmConsVendaCaixa::MostraPeriodo(int indice)
{
    edtDataFin->clear();
    EdtHoraFin->clear();
    EdtHoraIni->clear();
    if (indice < 0 || indice >= m_periodos.size())
        return;
    const PeriodoCaixa &p = m_periodos[indice];
    if (p.dataFecha.isValid())
        edtDataFin->setText(DateToStr(p.dataFecha));
    if (p.horaFecha.isValid())
        EdtHoraFin->setText(TextoHora(p.horaFecha));
    EdtHoraIni->setText(TextoHora(p.horaAbre));
}

// Switches between two ways of selecting. Code 0 means a free range, preset to the whole start
// date: 00:00:00 to 23:59:59 with the end date equal to the start. A real code takes the range
// from the period and locks the end date and both hours.
void TFrmConsVendaCaixa::comboIDCaixaChange()
{
    const int id = CodigoSelecionado(comboIDCaixa);
    if (id == 0) {
        edtDataFin->setEnabled(true);
        EdtHoraIni->setEnabled(true);
        EdtHoraFin->setEnabled(true);
        EdtHoraIni->setText(QStringLiteral("00:00:00"));
        EdtHoraFin->setText(QStringLiteral("23:59:59"));
        edtDataFin->setText(edtDataIni->text());
    } else {
        edtDataFin->setEnabled(false);
        EdtHoraIni->setEnabled(false);
        EdtHoraFin->setEnabled(false);
        // Searches by code and not by position, since the combo has one entry more than
        // m_periodos.
        for (int i = 0; i < m_periodos.size(); ++i)
            if (m_periodos[i].codigo == id)
                MostraPeriodo(i);
    }
    // The figures shown belong to the former selection and must not remain beside the new one.
    LimpaTotais();
}

// Empties everything a load produced and blocks printing until the next one. It runs on every
// change of company, register, operator, start date or period, so figures never stand beside a
// selection they were not loaded for. It also ends the mode for changing hours.
void TFrmConsVendaCaixa::LimpaTotais()
{
    btnGravarHoraFechamento->hide();
    btnAlterarHoraAbertura->show();
    EdtHoraIni->setEnabled(false);
    EdtHoraIni->setReadOnly(true);
    for (auto &[nome, e] : m_totais)
        e->clear();
    // A null result set empties the grid but keeps its columns. All registered models are covered,
    // including the three detail lists with queries of their own.
    for (auto &[nome, m] : m_modelos)
        m->reset(nullptr);
    m_carregada = {};
    m_carregado = false;
    BtnImp->setEnabled(false);
    btnImpDetalhada->setEnabled(false);
}

// A new start date invalidates the list of periods as well as the figures, so the list is rebuilt
// and the choice of period starts over.
void TFrmConsVendaCaixa::edtDataIniExit()
{
    btnCarregaID_CXClick();
    LimpaTotais();
}

// Checks an hour when the operator leaves the field. An invalid one brings a message and the focus
// back to that field; the text is not corrected.
bool TFrmConsVendaCaixa::EdtHoraExit(QLineEdit *edit)
{
    QTime t;
    if (TryStrToTime(edit->text(), t))
        return true;
    MensagemAtencao(QStringLiteral("Hora Inválida"));
    edit->setFocus();
    return false;
}

// Unlocks the hours of the chosen period once the special password is accepted. It does nothing
// while no real period is selected, because the new hours are written to a period code.
void TFrmConsVendaCaixa::btnAlterarHoraAberturaClick()
{
    if (CodigoSelecionado(comboIDCaixa) <= 0)
        return;
    btnCarregaID_CX->setFocus();
    if (!PedeSenhaEspecial(QStringLiteral("V54232")))
        return;
    // From here the operator either saves through btnGravarHoraFechamento or gives up by any
    // action that reaches LimpaTotais, which puts the first button back.
    btnGravarHoraFechamento->show();
    btnAlterarHoraAbertura->hide();
    for (QLineEdit *e : {EdtHoraIni, EdtHoraFin}) {
        e->setEnabled(true);
        e->setReadOnly(false);
    }
    EdtHoraIni->setFocus();
}

// Writes both hours to the selected period. The lines after the catch run on success and on
// failure alike: the fields are locked and the periods read again, so the screen shows the stored
// hours and not the typed ones.
void TFrmConsVendaCaixa::btnGravarHoraFechamentoClick()
{
    QTime abre, fecha;
    const bool horasValidas = TryStrToTime(EdtHoraIni->text(), abre) && TryStrToTime(EdtHoraFin->text(), fecha);
    try {
        // Invalid hours are thrown into the catch below so that they share its message, and
        // AlteraHorasPeriodo is not reached.
        if (!horasValidas)
            throw std::runtime_error("Hora inválida");
        AlteraHorasPeriodo(CodigoSelecionado(comboIDCaixa), abre, fecha);
    } catch (const std::exception &e) {
        MensagemAtencao(QStringLiteral("Erro ao alterar a hora de abertura\r") + QString::fromUtf8(e.what()));
    }
    btnGravarHoraFechamento->hide();
    btnAlterarHoraAbertura->show();
    for (QLineEdit *e : {EdtHoraIni, EdtHoraFin}) {
        e->setEnabled(false);
        e->setReadOnly(true);
    }
    btnCarregaID_CXClick();
}

// Collects the choices for the queries and is called anew for each of them, so it reflects the
// screen at that moment. Parse failures are not reported here; btnCarregarClick checks the start
// date, while the end date may be missing because an open period has none. The hours travel as the
// text of their fields.
SelecaoConferencia TFrmConsVendaCaixa::Selecao() const
{
    SelecaoConferencia s;
    s.empresa = CodigoSelecionado(ComboEmpresa);
    s.caixa = CodigoSelecionado(comboCaixa);
    s.usuario = CodigoSelecionado(comboOperador);
    s.idCaixa = CodigoSelecionado(comboIDCaixa);
    TryStrToDate(edtDataIni->text(), s.dataIni);
    TryStrToDate(edtDataFin->text(), s.dataFin);
    s.horaIni = EdtHoraIni->text();
    s.horaFin = EdtHoraFin->text();
    s.agora = DataHoraAtual();
    return s;
}

// Validates the choices, loads everything in one call and shows it. Company, register, operator
// and start date are checked in the order of the screen, and the first one missing gets the
// message and the focus. Nothing is queried before all four are present.
void TFrmConsVendaCaixa::btnCarregarClick()
{
    // A detailed print may have switched the sale items off; each load switches them on again.
    m_exibirItens = true;
    const SelecaoConferencia s = Selecao();
    if (s.empresa == 0) {
        MensagemAtencao(QStringLiteral("Empresa não selecionado"));
        ComboEmpresa->setFocus();
        return;
    }
    if (s.caixa == 0) {
        MensagemAtencao(QStringLiteral("Caixa não selecionado"));
        comboCaixa->setFocus();
        return;
    }
    if (s.usuario == 0) {
        MensagemAtencao(QStringLiteral("Usuário não selecionado"));
        comboOperador->setFocus();
        return;
    }
    if (!s.dataIni.isValid()) {
        MensagemAtencao(QStringLiteral("Data de abertura inválida"));
        edtDataIni->setFocus();
        return;
    }
    try {
        // If Carrega throws, the assignment does not happen, so m_carregada is never left half
        // filled and neither MostraTotais nor the print buttons are reached.
        m_carregada = ConferenciaCaixa().Carrega(s);
    } catch (const std::exception &e) {
        MensagemAtencao(QStringLiteral("Erro ao carregar a conferência\r") + QString::fromUtf8(e.what()));
        return;
    }
    // Must be set before MostraTotais, because CarregaLancamentosConta empties its list while this
    // flag is false.
    m_carregado = true;
    MostraTotais();
    BtnImp->setEnabled(true);
    btnImpDetalhada->setEnabled(true);
    // A notice only, given after the figures are on the screen: the load stands and can be
    // printed.
    if (m_carregada.vendasZeradas > 0)
        MensagemAtencao(QStringLiteral("ATENÇÃO\rExiste(m) [") + QString::number(m_carregada.vendasZeradas) +
                        QStringLiteral("] Vendas ZERADAS\rQue não foram finalizadas"));
}

// Spreads m_carregada over the screen: the single totals, the totals per payment type, the lists,
// and last the two detail lists that depend on a selected row. A misspelt total name is silently
// skipped, whereas a misspelt list key would dereference null.
void TFrmConsVendaCaixa::MostraTotais()
{
    const ConferenciaCarregada &c = m_carregada;
    auto mostra = [this](const char *nome, Currency v) {
        if (QLineEdit *e = Total(QString::fromLatin1(nome)))
            e->setText(FormatFloat(QStringLiteral(",#0.00"), v));
    };
    mostra("edtTotalVendas", c.totalVendas);
    mostra("EdtRecebimento", c.recebimento);
    mostra("edtPagamento", c.pagamento);
    mostra("edtSuprimento", c.suprimento);
    mostra("edtSangria", c.sangria);
    mostra("edtTotal", c.total);
    mostra("edtCheques", c.cheques);
    mostra("edtDevolucoes", c.devolucoes);
    mostra("edtAbertura", c.abertura);
    mostra("edtFechamento", c.fechamento);
    mostra("EdtVendasCanceladas", c.vendasCanceladas);
    mostra("EdtItensCancelados", c.itensCancelados);
    mostra("EdtDescontosVendas", c.descontosVendas);
    mostra("EdtDescontosItens", c.descontosItens);
    const char *tipos[] = {"DN", "PR", "CH", "CA", "BO", "TI", "CV", "TR"};
    const char *sufixos[] = {"Dinheiro", "Promissoria", "Cheque", "Cartao", "Boleto", "Ticket", "Carteira", "Troco"};
    const std::pair<const char *, const TotaisTipo *> abas[] = {
        {"edtTT", &c.vendas}, {"edtTTCred", &c.credDeb}, {"edtTTRec", &c.recebimentos}, {"edtTTPag", &c.pagamentos}};
    // Builds the same field names as MontaTotais. For edtTTCred and Cartao the field is
    // edtTTCredCartao, and its value is the CA entry of c.credDeb. The name edtTTPagTroco has no
    // field and is passed over by the null test in mostra.
    for (const auto &[prefixo, totais] : abas)
        for (int k = 0; k < 8; ++k)
            mostra((QString::fromLatin1(prefixo) + QString::fromLatin1(sufixos[k])).toLatin1().constData(),
                   totais->value(QString::fromLatin1(tipos[k])));

    // Itens, ItensCancelados and ConsCC are absent because they are not part of the load; their
    // own methods query them when needed.
    const std::pair<const char *, pdv::db::ResultSetPtr> listas[] = {
        {"Formas", c.totalFormas},
        {"FormasFechamento", c.formasFechamento},
        {"Vendas", c.vendasLista},
        {"Canceladas", c.vendasCanceladasLista},
        {"Recebimento", c.recebimentosLista},
        {"Pagamento", c.pagamentosLista},
        {"Cheques", c.chequesLista},
        {"Movimento", c.movimento},
        {"CredDeb", c.credDebLista},
        {"Transferencias", c.transferencias},
        {"Devolucoes", c.devolucoesLista},
        {"SaldoCC", c.saldoContas}};
    for (const auto &[nome, rs] : listas)
        Modelo(QString::fromLatin1(nome))->reset(rs);
    // Widths are applied after the models have been filled. The search covers every table of the
    // screen, so a table added here must have a ResultModel for the cast in AjustaLarguras.
    for (QTableView *g : findChildren<QTableView *>())
        AjustaLarguras(g);
    if (Modelo(QStringLiteral("Vendas"))->rowCount() > 0)
        DBGridVendas->selectRow(0);
    // Resetting a model emits no row change, so with an empty sales list nothing else would clear
    // the items of the sale shown before. The call for the account entries below has the same
    // reason.
    CarregaItensVenda();
    if (QTableView *g = findChild<QTableView *>(QStringLiteral("DBGridSaldoCC")); g && g->model()->rowCount() > 0)
        g->selectRow(0);
    CarregaLancamentosConta();
}

// Shows the items of the current sale, and runs whenever the row changes. Without a current row,
// or with the items switched off by the detailed print, the list is emptied and no query is made.
void TFrmConsVendaCaixa::CarregaItensVenda()
{
    ResultModel *itens = Modelo(QStringLiteral("Itens"));
    const QModelIndex atual = DBGridVendas->currentIndex();
    if (!m_exibirItens || !atual.isValid()) {
        itens->reset(nullptr);
        return;
    }
    try {
        itens->reset(ConferenciaCaixa().ItensVenda(
            Modelo(QStringLiteral("Vendas"))->value(atual.row(), QStringLiteral("COD_VEN")).asInteger()));
        AjustaLarguras(DBGridItens);
    } catch (const std::exception &e) {
        MensagemAtencao(QStringLiteral("Erro ao buscar os itens da venda\r") + QString::fromUtf8(e.what()));
    }
}

// Shows the entries of the account selected in the balance grid, limited by the selection on the
// screen. That grid has no member of its own and is found by its object name, which must therefore
// stay as MontaListas sets it.
void TFrmConsVendaCaixa::CarregaLancamentosConta()
{
    ResultModel *cons = Modelo(QStringLiteral("ConsCC"));
    auto *grade = findChild<QTableView *>(QStringLiteral("DBGridSaldoCC"));
    const QModelIndex atual = grade ? grade->currentIndex() : QModelIndex();
    // The row change can also come when nothing is loaded, and then there is no account to ask
    // for.
    if (!m_carregado || !atual.isValid()) {
        cons->reset(nullptr);
        return;
    }
    try {
        cons->reset(ConferenciaCaixa().LancamentosConta(
            Modelo(QStringLiteral("SaldoCC"))->value(atual.row(), QStringLiteral("CODIGO_CONTA")).asInteger(), Selecao()));
    } catch (const std::exception &e) {
        MensagemAtencao(QStringLiteral("Erro ao buscar os lançamentos da conta\r") + QString::fromUtf8(e.what()));
    }
}

// Opening the tab before a load does nothing. After one, each opening of the tab runs the query
// again.
void TFrmConsVendaCaixa::CarregaItensCancelados()
{
    if (!m_carregado)
        return;
    try {
        Modelo(QStringLiteral("ItensCancelados"))->reset(ConferenciaCaixa().ItensCancelados(Selecao()));
    } catch (const std::exception &e) {
        MensagemAtencao(QStringLiteral("Erro ao buscar os itens cancelados\r") + QString::fromUtf8(e.what()));
    }
}

// Prints the short closing from the figures already loaded, without another query for them. The
// register and the dates are taken as the texts on the screen.
void TFrmConsVendaCaixa::BtnImpClick()
{
    if (!m_carregado)
        return;
    ResumoConferencia r;
    // A masked date field is never quite empty: blank, it still holds its slashes. Without them
    // "//" becomes "", so there is no end date, while "04/05/2024" leaves "04052024" and counts as
    // one.
    r.temDataFim = !edtDataFin->text().remove(QLatin1Char('/')).trimmed().isEmpty();
    r.dataIni = edtDataIni->text();
    r.dataFin = edtDataFin->text();
    r.caixa = comboCaixa->currentText();
    try {
        DM->AbreRelatorioGerencialDM();
        for (const QString &l : LinhasResumoConferencia(m_carregada, r))
            DM->ImprimeRelatorioGerencialDM(l);
        DM->FechaRelatorioGerencialDM(0, QStringLiteral("Fechamento de Caixa Resumido"));
    } catch (const std::exception &e) {
        MensagemAtencao(QStringLiteral("Erro ao imprimir\r") + QString::fromUtf8(e.what()));
    }
}

// Produces the detailed closing from the loaded data and returns the text that caixa::FecharCaixa
// gives back, or an empty one when nothing is loaded. Errors are not caught here, so each caller
// decides how to report them.
QString TFrmConsVendaCaixa::FecharCaixa(bool bAuto)
{
    if (!m_carregado)
        return QString();
    const TextosSelecao textos{ComboEmpresa->currentText(), comboCaixa->currentText(), comboOperador->currentText()};
    // The namespace must be written out: inside the class the plain name means this method, which
    // would hide the function in caixa.
    return caixa::FecharCaixa(Selecao(), textos, m_carregada, m_exibirItens, bAuto);
}

// Prints the detailed closing. Whether the sale items go along is decided by a parameter of the
// chosen company, and only the value "S" includes them.
void TFrmConsVendaCaixa::btnImpDetalhadaClick()
{
    if (!m_carregado)
        return;
    // The flag outlives the print: while it is false, moving to another sale shows no items, until
    // the next load sets it again.
    m_exibirItens =
        Parametro(QStringLiteral("CAIXA_EXIBIR_ITENS"), CodigoSelecionado(ComboEmpresa)) == QLatin1String("S");
    if (!m_exibirItens)
        Modelo(QStringLiteral("Itens"))->reset(nullptr);
    try {
        // false is passed on as bAuto; the returned text is not needed here.
        FecharCaixa(false);
    } catch (const std::exception &e) {
        MensagemAtencao(QStringLiteral("Erro ao gerar o relatório\r") + QString::fromUtf8(e.what()));
    }
}

// Copies the current cash movement into m and returns true. With no current row, or one beyond the
// rows now in the model, it returns false and leaves m untouched, so callers must test the result
// before using it.
bool TFrmConsVendaCaixa::MovimentoSelecionado(MovimentoCaixa &m) const
{
    const QModelIndex atual = DBGridMovCaixa->currentIndex();
    ResultModel *mov = Modelo(QStringLiteral("Movimento"));
    if (!atual.isValid() || atual.row() >= mov->rowCount())
        return false;
    const int r = atual.row();
    m.codigo = mov->value(r, QStringLiteral("CODIGO")).asInteger();
    // Trimmed so that a padded type still compares equal to "D" in ExcluirSupSanClick.
    m.tipo = mov->value(r, QStringLiteral("TIPO")).asString().trimmed();
    m.valor = mov->value(r, QStringLiteral("VALOR")).asCurrency();
    m.motivo = mov->value(r, QStringLiteral("MOTIVO")).asString();
    m.conta = mov->value(r, QStringLiteral("COD_CONTA")).asInteger();
    m.nomeConta = mov->value(r, QStringLiteral("NOME_CONTA")).asString();
    m.dataHora = mov->value(r, QStringLiteral("DATA_HORA")).asDateTime();
    // This field and COD_USU have no column in the grid; they are asked for by name, so the
    // movement query has to deliver them.
    m.caixa = mov->value(r, QStringLiteral("COD_CAI")).asInteger();
    m.usuario = mov->value(r, QStringLiteral("COD_USU")).asInteger();
    return true;
}

// Prints the selected movement again. MovimentoSelecionado supplies only the operator's code, so
// the name is looked up here before the lines are composed. The movement keeps its own date and
// hour, and the current ones are passed beside it.
void TFrmConsVendaCaixa::SegundaVia1Click()
{
    MovimentoCaixa m;
    if (!MovimentoSelecionado(m))
        return;
    try {
        m.nomeUsuario = DM->RetornaStringTabela(QStringLiteral("NOME_USU"), QStringLiteral("USUARIO"),
                                                QStringLiteral("COD_USU"), m.usuario);
        DM->AbreRelatorioGerencialDM();
        for (const QString &l : LinhasSegundaVia(m, DataHoraAtual(), sNomeUsuario))
            DM->ImprimeRelatorioGerencialDM(l);
        DM->FechaRelatorioGerencialDM(0, QString());
    } catch (const std::exception &e) {
        MensagemAtencao(QStringLiteral("Erro ao imprimir a segunda via\r") + QString::fromUtf8(e.what()));
    }
}

// Deletes the selected movement after the special password and a confirmation, in that order;
// stopping at either leaves everything as it was.
void TFrmConsVendaCaixa::ExcluirSupSanClick()
{
    MovimentoCaixa m;
    if (!MovimentoSelecionado(m))
        return;
    if (!PedeSenhaEspecial(QStringLiteral("X66670")))
        return;
    // Type D is a sangria and any other type counts as suprimento. The flag chooses the word in
    // the question and tells ExcluiMovimentoCaixa which kind the code belongs to.
    const bool sangria = m.tipo == QLatin1String("D");
    if (Pergunta(QStringLiteral("Confirma a EXCLUSÃO do Lançamento?\r") +
                 (sangria ? QStringLiteral("SANGRIA") : QStringLiteral("SUPRIMENTO")) + QStringLiteral("\rValor: ") +
                 FormatFloat(QStringLiteral("0.00"), m.valor)) != IDYES)
        return;
    try {
        ExcluiMovimentoCaixa(sangria, m.codigo);
    } catch (const std::exception &e) {
        MensagemAtencao(QStringLiteral("Erro ao excluir o Lançamento\r") + QString::fromUtf8(e.what()));
    }
    // Loads again after a failure too, so the totals and the list come from what is stored and not
    // from what was expected. As with any load, this also switches the sale items back on.
    btnCarregarClick();
}

// Exports the model of active sales, whichever tab is open; before a load it has no rows. Only
// ErroExportacao is turned into a message here, and other exceptions pass through.
void TFrmConsVendaCaixa::ExportarExcel1Click()
{
    try {
        ExportaGrid(*Modelo(QStringLiteral("Vendas")), this, true, QString(), QString());
    } catch (const ErroExportacao &e) {
        MensagemAtencao(e.mensagem());
    }
}
