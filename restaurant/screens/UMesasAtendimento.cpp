// The table service screen: layout, the board of tables, opening and
// closing tabs, waiters, keys and timers. Items are in
// UMesasAtendimentoItens.cpp, the check, delivery and the sale in
// UMesasAtendimentoConta.cpp.
#include "restaurant/screens/UMesasAtendimento.h"

#include "core/data/UDM.h"
#include "core/routines/Globais.h"
#include "core/routines/Mensagens.h"
#include "core/routines/TeclasForm.h"
#include "core/routines/Telas.h"
#include "core/routines/untFuncoes.h"
#include "core/screens/USenhaEspecial.h"
#include "platform/db/DbError.h"
#include "platform/ui/BotoesComSetas.h"
#include "platform/ui/PromptService.h"
#include "platform/ui/TextoElidido.h"
#include "restaurant/data/RegrasMesa.h"
#include "restaurant/screens/ApoioTelasMesa.h"
#include "restaurant/screens/ModeloItensConta.h"
#include "restaurant/screens/UfraProdMesa.h"
#include "sale/screens/EditValor.h"
#include "sale/screens/VizinhosVenda.h"
#include "scales/VUZoBAL.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

// The QPointer turns null by itself when the dialog is destroyed, so code elsewhere can test it
// before reaching the screen. The constructor points it at the newest instance.
QPointer<TfrmMesasAtendimento> frmMesasAtendimento;

namespace {

// The label belongs to pai, so Qt deletes it with the page and callers may drop the returned
// pointer.
QLabel *Rotulo(QWidget *pai, const QString &texto)
{
    return new QLabel(texto, pai);
}

// White button of a free table. The three button styles go with the ImageIndex property that
// PintaMesa sets: 0 free, 1 open with a total above zero, 2 open with a total of zero. The closing
// commands read the property, not the colour, so both must change together.
const QString kBotaoLivre = QStringLiteral(
    "QPushButton { background-color: white; color: black; font-size: 15pt; font-weight: normal; }"
    "QPushButton:focus { border: 2px solid #1565c0; }");
// Red: the tab has something to charge, so "Fechar Mesa Vazia" refuses it.
const QString kBotaoOcupado = QStringLiteral(
    "QPushButton { background-color: #e53935; color: white; font-size: 15pt; font-weight: bold; }"
    "QPushButton:focus { border: 2px solid black; }");
// The frame of the control that has the keyboard, where the style draws
// none (a check box keeps room for it, so its text does not move).
const QString kFocoVisivel = QStringLiteral(
    "QPushButton:focus, QPlainTextEdit:focus, QTableView:focus { border: 2px solid #1565c0; }"
    "QCheckBox { border: 2px solid transparent; } QCheckBox:focus { border-color: #1565c0; }");
// Blue: a tab is open but its total is zero. These are the tables that the commands for closing
// empty ones act on.
const QString kBotaoVazio = QStringLiteral(
    "QPushButton { background-color: #1e63d6; color: white; font-size: 15pt; font-weight: bold; }"
    "QPushButton:focus { border: 2px solid black; }");

} // namespace

// The order matters. CriaComponentes makes the widgets, FormCreate reads the settings and adds the
// table buttons, and PreparaTeclado then chains all of them for Tab and the arrows, so a table
// button made after it would be left out of both. The first data is loaded later, by showEvent.
TfrmMesasAtendimento::TfrmMesasAtendimento(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmMesasAtendimento"));
    setWindowTitle(QStringLiteral("Atendimento Mesas"));
    OcupaTelaInteira(this);
    frmMesasAtendimento = this;
    // m_tr is the screen's own transaction, used to read and open the tab being served. The board
    // and the closing commands use short local transactions instead, so they do not disturb it.
    if (DM)
        m_tr.setDatabase(&DM->IBDatabaseServer);
    CriaComponentes();
    FormCreate();
    PreparaTeclado();
    new TeclasForm(this, [this](QKeyEvent *ke, QWidget *alvo) { return FormKeyDown(ke, alvo); });
}

TfrmMesasAtendimento::~TfrmMesasAtendimento()
{
    // Whatever the screen still holds open is undone without raising an error, since an exception
    // must not leave a destructor.
    m_tr.rollbackQuietly();
}

// ---- Layout -----------------------------------------------------------------------------------

void TfrmMesasAtendimento::CriaComponentes()
{
    // Two tab widgets side by side over a status bar: on the left the order being typed, on the
    // right the page that helps with the current step (tables, waiters or products). The stretch
    // of 1 gives the spare height to this middle part.
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(4, 4, 4, 2);
    raiz->setSpacing(3);
    auto *meio = new QHBoxLayout;
    raiz->addLayout(meio, 1);

    pcAtendimento = new QTabWidget(this);
    pcAtendimento->setObjectName(QStringLiteral("pcAtendimento"));
    pcAtendimento->addTab(CriaPaginaPedido(), QStringLiteral("Pedido"));
    // The left page keeps a fixed width and the right one takes the rest, so a wider screen gives
    // its room to the table and product buttons.
    pcAtendimento->setFixedWidth(472);
    meio->addWidget(pcAtendimento);

    pcPaginas = new QTabWidget(this);
    pcPaginas->setObjectName(QStringLiteral("pcPaginas"));
    tsAtendimento = new QWidget(this);
    tsAtendimento->setObjectName(QStringLiteral("tsAtendimento"));
    auto *la = new QVBoxLayout(tsAtendimento);
    la->setContentsMargins(2, 2, 2, 2);
    // The kind of tab, over both pages of the board: from the delivery
    // customer the keyboard goes back to the tables as well.
    auto *tipo = new QHBoxLayout;
    tipo->addWidget(Rotulo(tsAtendimento, QStringLiteral("Tipo:")));
    btnBalcao = BotaoTela(tsAtendimento, "AdvGlowButton1", QStringLiteral("&Balcão"));
    btnDelMesa = BotaoTela(tsAtendimento, "btnDelMesa", QStringLiteral("Mes&a"));
    btnDelEntrega = BotaoTela(tsAtendimento, "btnDelEntrega", QStringLiteral("&Entrega"));
    for (QPushButton *b : {btnBalcao, btnDelMesa, btnDelEntrega})
        tipo->addWidget(b);
    tipo->addStretch(1);
    la->addLayout(tipo);
    // "Balcão" and "Mesa" do the same thing: both start over with an empty number field and the
    // board in view. Whether the tab is a table or a counter position follows from the number
    // chosen.
    connect(btnBalcao, &QPushButton::clicked, this, &TfrmMesasAtendimento::EdtMesaEnter);
    connect(btnDelMesa, &QPushButton::clicked, this, &TfrmMesasAtendimento::EdtMesaEnter);
    connect(btnDelEntrega, &QPushButton::clicked, this, &TfrmMesasAtendimento::btnDelEntregaClick);
    PCComanda = new QTabWidget(tsAtendimento);
    PCComanda->setObjectName(QStringLiteral("PCComanda"));
    tsMesas = CriaPaginaMesas();
    tsDelivery = CriaPaginaDelivery();
    PCComanda->addTab(tsMesas, QStringLiteral("Mesas"));
    PCComanda->addTab(tsDelivery, QStringLiteral("Delivery"));
    la->addWidget(PCComanda);
    tsGarcon = CriaPaginaGarcons();
    tsProdutos = CriaPaginaProdutos();
    // One page shows at a time; F10 takes the keyboard to its buttons.
    pcPaginas->addTab(tsAtendimento, QStringLiteral("Atendimento [F10]"));
    pcPaginas->addTab(tsGarcon, QStringLiteral("Garçon [F10]"));
    pcPaginas->addTab(tsProdutos, QStringLiteral("Produtos [F10]"));
    meio->addWidget(pcPaginas, 1);

    auto *barra = new QHBoxLayout;
    barra->setSpacing(2);
    const char *nomes[7] = {"SB0", "SB1", "SB2", "SB3", "SB4", "SB5", "SB6"};
    for (int i = 0; i < 7; ++i) {
        SB[i] = new QLabel(this);
        SB[i]->setObjectName(QString::fromLatin1(nomes[i]));
        SB[i]->setFrameShape(QFrame::StyledPanel);
        barra->addWidget(SB[i], i == 0 ? 2 : 1);
    }
    SB[0]->setText(QStringLiteral("[F4] Novo Atendimento"));
    lblBalanca = new QLabel(this);
    lblBalanca->setObjectName(QStringLiteral("lblBalanca"));
    barra->addWidget(lblBalanca, 1);
    raiz->addLayout(barra);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Timer1 moves the clock once a second and Timer2 repaints the board every ten seconds. Both
    // are created stopped; FormShow starts them and done() stops them.
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TfrmMesasAtendimento::Timer1Timer);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(10000);
    connect(Timer2, &QTimer::timeout, this, &TfrmMesasAtendimento::AtualizaMesas);

    VUZoBAL1 = new TVUZoBAL(this);
    VUZoBAL1->setObjectName(QStringLiteral("VUZoBAL1"));
    // The signal also carries raw bytes, which this screen drops; the weight alone goes on to the
    // handler.
    connect(VUZoBAL1, &TVUZoBAL::LePesoLido, this, [this](double peso, const QByteArray &) { VUZoBAL1LePeso(peso); });

    // Connected after the page was added, because adding the first page changes the current index
    // as well and would run this while the rest of the screen is still being built.
    connect(pcAtendimento, &QTabWidget::currentChanged, this, [this](int i) {
        if (i == 0) {
            EdtMesa->setFocus(Qt::OtherFocusReason);
            pcPaginas->setTabVisible(pcPaginas->indexOf(tsAtendimento), false);
        }
    });
    // None of the three tab bars takes the keyboard. Clicking a tab therefore leaves the focus in
    // the field being typed and does not count as leaving that field.
    pcPaginas->tabBar()->setFocusPolicy(Qt::NoFocus);
    pcAtendimento->tabBar()->setFocusPolicy(Qt::NoFocus);
    PCComanda->tabBar()->setFocusPolicy(Qt::NoFocus);
    connect(PCComanda, &QTabWidget::currentChanged, this, [this](int i) {
        // The customer panel waits for "Entrega".
        if (i == PCComanda->indexOf(tsDelivery) && !edtTelCli->hasFocus() && edtCodCli->text().isEmpty())
            pnlDelivery->setVisible(false);
    });
}

QWidget *TfrmMesasAtendimento::CriaPaginaPedido()
{
    // Builds the left page from top to bottom: table, waiter, product, quantity, note, fraction
    // parts, item grid, totals and commands. The signals are connected at the end, once every
    // widget exists, so the initial values set on the way trigger no handler.
    auto *p = new QWidget(this);
    p->setObjectName(QStringLiteral("tsPedido"));
    auto *l = new QVBoxLayout(p);
    l->setContentsMargins(3, 3, 3, 3);
    l->setSpacing(3);

    auto *g = new QGridLayout;
    g->setSpacing(3);
    EdtMesa = CampoTela(p, "EdtMesa", true);
    EdtMesa->setMaximumWidth(90);
    QFont grande = EdtMesa->font();
    grande.setPointSize(14);
    grande.setBold(true);
    EdtMesa->setFont(grande);
    BtnConsMesa = BotaoTela(p, "BtnConsMesa", QStringLiteral("..."));
    BtnConsMesa->setFixedWidth(28);
    // The look-up buttons refuse the focus, so a click on one does not leave the field beside it
    // and run that field's exit handler first.
    BtnConsMesa->setFocusPolicy(Qt::NoFocus);
    EdtCodigo = CampoTela(p, "EdtCodigo");
    EdtCodigo->setReadOnly(true);
    EdtCodigo->setFocusPolicy(Qt::NoFocus);
    EdtCodigo->setMaximumWidth(80);
    // The caption is the value itself: three spaces and the number of persons. The places that
    // reset it write the same text, and CarregaMesaAberta puts the tab's number there.
    btnPessoas = BotaoTela(p, "btnPessoas", QStringLiteral("   0"));
    btnPessoas->setToolTip(QStringLiteral("Pessoas na mesa [F9]"));
    // Reached by F9 or Shift+Tab from the waiter; a click leaves the focus
    // where the waiter types.
    btnPessoas->setFocusPolicy(Qt::TabFocus);
    btnPessoas->setStyleSheet(kFocoVisivel);
    // The filter watches this button being shown and hidden, so that its label lblPessoas follows
    // it wherever the visibility is changed.
    btnPessoas->installEventFilter(this);
    lblPessoas = Rotulo(p, QStringLiteral("Pessoas [F9]"));
    lblPessoas->setObjectName(QStringLiteral("lblPessoas"));
    lblPessoas->setBuddy(btnPessoas);
    LData = new QLabel(p);
    LData->setObjectName(QStringLiteral("LData"));
    LCliente = new QLabel(p);
    LCliente->setObjectName(QStringLiteral("LCliente"));
    // Never seen by the waiter: it carries the tab's note for the screen's code, written when a
    // tab is loaded or opened and cleared by LimpaTudo.
    edtMesaOBS = CampoTela(p, "edtMesaOBS");
    edtMesaOBS->hide();
    g->addWidget(Rotulo(p, QStringLiteral("Mesa")), 0, 0);
    g->addWidget(EdtMesa, 0, 1);
    g->addWidget(BtnConsMesa, 0, 2);
    g->addWidget(Rotulo(p, QStringLiteral("Código")), 0, 3);
    g->addWidget(EdtCodigo, 0, 4);
    auto *pessoas = new QHBoxLayout;
    pessoas->setSpacing(2);
    pessoas->addWidget(lblPessoas);
    pessoas->addWidget(btnPessoas);
    g->addLayout(pessoas, 0, 5);
    g->addWidget(LData, 1, 0, 1, 3);
    g->addWidget(LCliente, 1, 3, 1, 3);

    EdtCodGarcon = CampoTela(p, "EdtCodGarcon", true);
    EdtCodGarcon->setMaximumWidth(60);
    BtnConsGarcon = BotaoTela(p, "BtnConsGarcon", QStringLiteral("..."));
    BtnConsGarcon->setFixedWidth(28);
    BtnConsGarcon->setFocusPolicy(Qt::NoFocus);
    // A waiter's name holds 60 characters: its start shows, the whole in the tip.
    EdtNomeGarcon = new pdv::ui::CampoElidido(p);
    EdtNomeGarcon->setObjectName(QStringLiteral("EdtNomeGarcon"));
    EdtNomeGarcon->setReadOnly(true);
    EdtNomeGarcon->setFocusPolicy(Qt::NoFocus);
    g->addWidget(Rotulo(p, QStringLiteral("Garçon")), 2, 0);
    g->addWidget(EdtCodGarcon, 2, 1);
    g->addWidget(BtnConsGarcon, 2, 2);
    g->addWidget(EdtNomeGarcon, 2, 3, 1, 3);

    EdtCodPro = CampoTela(p, "EdtCodPro", true);
    EdtCodPro->setMaximumWidth(90);
    EdtCodPro->setToolTip(QStringLiteral("F2 - Consultar Produto"));
    BtnConsPro = BotaoTela(p, "BtnConsPro", QStringLiteral("..."));
    BtnConsPro->setFixedWidth(28);
    BtnConsPro->setFocusPolicy(Qt::NoFocus);
    EdtNomePro = CampoTela(p, "EdtNomePro");
    EdtNomePro->setReadOnly(true);
    EdtNomePro->setFocusPolicy(Qt::NoFocus);
    edtCodProRel = CampoTela(p, "edtCodProRel");
    edtCodProRel->setEnabled(false);
    edtCodProRel->hide();
    edtTAMANHO = CampoTela(p, "edtTAMANHO");
    edtTAMANHO->hide();
    g->addWidget(Rotulo(p, QStringLiteral("Produto")), 3, 0);
    g->addWidget(EdtCodPro, 3, 1);
    g->addWidget(BtnConsPro, 3, 2);
    g->addWidget(EdtNomePro, 3, 3, 1, 3);

    // Quantities have three decimals because weighed products are sold in fractions of a unit; the
    // two money fields have two decimals and cannot be edited here.
    EdtQuant = new EditValor(QStringLiteral(",#0.000"), p);
    EdtQuant->setObjectName(QStringLiteral("EdtQuant"));
    EdtValor = new EditValor(QStringLiteral(",#0.00"), p);
    EdtValor->setObjectName(QStringLiteral("EdtValor"));
    EdtValor->setReadOnly(true);
    EdtValor->setFocusPolicy(Qt::NoFocus);
    EdtTotalItem = new EditValor(QStringLiteral(",#0.00"), p);
    EdtTotalItem->setObjectName(QStringLiteral("EdtTotalItem"));
    EdtTotalItem->setReadOnly(true);
    EdtTotalItem->setFocusPolicy(Qt::NoFocus);
    auto *lq = new QHBoxLayout;
    lq->addWidget(Rotulo(p, QStringLiteral("Qtd.")));
    lq->addWidget(EdtQuant);
    lq->addWidget(Rotulo(p, QStringLiteral("Unit.")));
    lq->addWidget(EdtValor);
    lq->addWidget(Rotulo(p, QStringLiteral("Total")));
    lq->addWidget(EdtTotalItem);
    g->addLayout(lq, 4, 0, 1, 6);
    l->addLayout(g);

    mmObservacao = new QPlainTextEdit(p);
    mmObservacao->setObjectName(QStringLiteral("mmObservacao"));
    mmObservacao->setMaximumHeight(48);
    // Tab has to leave the note for the next control; without this a multi-line editor would
    // insert a tab character and the keyboard would be stuck in it.
    mmObservacao->setTabChangesFocus(true);
    mmObservacao->setStyleSheet(kFocoVisivel);
    mmObservacao2 = new QPlainTextEdit(p);
    mmObservacao2->setObjectName(QStringLiteral("mmObservacao2"));
    mmObservacao2->hide();
    l->addWidget(Rotulo(p, QStringLiteral("Observação  (CTRL+ENTER para adicionar linha)")));
    l->addWidget(mmObservacao);

    auto *lb = new QHBoxLayout;
    BtnGravar = BotaoTela(p, "BtnGravar", QStringLiteral("&Gravar"));
    BtnCancelar = BotaoTela(p, "BtnCancelar", QStringLiteral("&Cancelar"));
    chkImprimeComanda = new QCheckBox(QStringLiteral("Imprime Comanda"), p);
    chkImprimeComanda->setObjectName(QStringLiteral("chkImprimeComanda"));
    chkImprimeComanda->setChecked(true);
    chkImprimeComanda->hide();
    lb->addWidget(BtnGravar);
    lb->addWidget(BtnCancelar);
    l->addLayout(lb);

    pnlFracionado = new QFrame(p);
    pnlFracionado->setObjectName(QStringLiteral("pnlFracionado"));
    pnlFracionado->setFrameShape(QFrame::StyledPanel);
    auto *lf = new QGridLayout(pnlFracionado);
    lf->setContentsMargins(2, 2, 2, 2);
    lf->addWidget(Rotulo(pnlFracionado, QStringLiteral("Sabores Personalizados")), 0, 0, 1, 2);
    // The first entry is unused so that the index equals the number in the button's name:
    // btnProduto[1] is btnProduto01, up to 4.
    const char *partes[5] = {nullptr, "btnProduto01", "btnProduto02", "btnProduto03", "btnProduto04"};
    for (int i = 1; i <= 4; ++i) {
        // Two a row in the left page's width, whatever the product's caption.
        btnProduto[i] = new pdv::ui::BotaoElidido(pnlFracionado);
        btnProduto[i]->setObjectName(QString::fromLatin1(partes[i]));
        btnProduto[i]->setProperty("Tag", 0);
        btnProduto[i]->setFocusPolicy(Qt::NoFocus);
        btnProduto[i]->hide();
        btnProduto[i]->setContextMenuPolicy(Qt::CustomContextMenu);
        QPushButton *b = btnProduto[i];
        // The button's name is stored before the menu opens, because LimparFracionado1Click gets
        // no argument telling it which part was meant. exec() waits for the choice, so the menu on
        // the stack is still alive when its action runs.
        connect(b, &QWidget::customContextMenuRequested, this, [this, b](const QPoint &pos) {
            sBotaoFracionado = b->objectName();
            QMenu m(this);
            QAction *a = m.addAction(QStringLiteral("Limpar Fracionado"));
            a->setObjectName(QStringLiteral("LimparFracionado1"));
            connect(a, &QAction::triggered, this, &TfrmMesasAtendimento::LimparFracionado1Click);
            m.exec(b->mapToGlobal(pos));
        });
        // Row 0 holds the title, so the parts start in row 1, two to a row. Part 3 gives row 1 +
        // 2/2 = 2 and column 2 % 2 = 0, the start of the second row.
        lf->addWidget(btnProduto[i], 1 + (i - 1) / 2, (i - 1) % 2);
    }
    btnLancarFracionado = BotaoTela(pnlFracionado, "btnLancarFracionado", QStringLiteral("Lançar"));
    btnCancelarFracionado = BotaoTela(pnlFracionado, "btnCancelarFracionado", QStringLiteral("Cancelar"));
    lf->addWidget(btnLancarFracionado, 3, 0);
    lf->addWidget(btnCancelarFracionado, 3, 1);
    pnlFracionado->hide();
    l->addWidget(pnlFracionado);

    DBGrid1 = new QTableView(p);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // The order of this list is the order of the columns. The width rules below address the
    // product as column 1 and the waiter as column 5, so moving an entry here means changing those
    // numbers too.
    QBuscaItens = new ModeloItensConta({{ModeloItensConta::Codigo, QStringLiteral("Cod.")},
                                        {ModeloItensConta::Produto, QStringLiteral("Produto")},
                                        {ModeloItensConta::Quant, QStringLiteral("Qtd.")},
                                        {ModeloItensConta::Total, QStringLiteral("Total")},
                                        {ModeloItensConta::Unitario, QStringLiteral("Unit.")},
                                        {ModeloItensConta::Garcon, QStringLiteral("Garçon")}},
                                       this);
    DBGrid1->setModel(QBuscaItens);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->verticalHeader()->setDefaultSectionSize(20);
    // The numbers as wide as they are, the waiter in the room of about
    // twelve capitals (a longer name cut, whole in its tip), the product's
    // name the rest.
    for (int c = 0; c < QBuscaItens->columnCount(); ++c)
        DBGrid1->horizontalHeader()->setSectionResizeMode(c, c == 1   ? QHeaderView::Stretch
                                                             : c == 5 ? QHeaderView::Fixed
                                                                      : QHeaderView::ResizeToContents);
    // Twelve times the width of a capital X in the grid's font, plus 12 pixels for the cell's
    // margins, so the column grows with the font instead of having a fixed pixel size.
    DBGrid1->setColumnWidth(5, DBGrid1->fontMetrics().horizontalAdvance(QLatin1Char('X')) * 12 + 12);
    DBGrid1->setTextElideMode(Qt::ElideRight);
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu is built anew for each click and may be null, in which case nothing opens. The
    // position arrives in viewport coordinates, so it is mapped from the viewport and not from the
    // grid, whose header would shift it.
    connect(DBGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        if (QMenu *m = MontaMenuObservacao()) {
            m->exec(DBGrid1->viewport()->mapToGlobal(pos));
            m->deleteLater();
        }
    });
    l->addWidget(DBGrid1, 1);

    pnlTotais = new QFrame(p);
    pnlTotais->setObjectName(QStringLiteral("pnlTotais"));
    auto *lt = new QGridLayout(pnlTotais);
    lt->setContentsMargins(0, 0, 0, 0);
    // This label and lblValorTotal share one grid cell. LimpaTudo shows "Total Bruto" when at
    // least one fee is in use and "Valor Total:" when there is none; showing both would print one
    // over the other.
    lblTotalBruto = Rotulo(pnlTotais, QStringLiteral("Total Bruto"));
    lblTotalBruto->setObjectName(QStringLiteral("lblTotalBruto"));
    lblValorTotal = Rotulo(pnlTotais, QStringLiteral("Valor Total:"));
    lblValorTotal->setObjectName(QStringLiteral("lblValorTotal"));
    EdtTotalBruto = new EditValor(QStringLiteral(",#0.00"), pnlTotais);
    EdtTotalBruto->setObjectName(QStringLiteral("EdtTotalBruto"));
    EdtTotalBruto->setReadOnly(true);
    EdtTotalBruto->setFocusPolicy(Qt::NoFocus);
    EdtTotalTotal = new EditValor(QStringLiteral(",#0.00"), pnlTotais);
    EdtTotalTotal->setObjectName(QStringLiteral("EdtTotalTotal"));
    EdtTotalTotal->setReadOnly(true);
    EdtTotalTotal->setFocusPolicy(Qt::NoFocus);
    EdtTotalTotal->setToolTip(QStringLiteral("Total Liqudo + Gorjeta + Cover"));
    QFont ft = EdtTotalTotal->font();
    ft.setPointSize(14);
    ft.setBold(true);
    EdtTotalTotal->setFont(ft);
    chkTaxaGorjeta = new QCheckBox(QStringLiteral("Tx Gor&jeta"), pnlTotais);
    chkTaxaGorjeta->setObjectName(QStringLiteral("chkTaxaGorjeta"));
    chkTaxaCover = new QCheckBox(QStringLiteral("Tx Co&ver"), pnlTotais);
    chkTaxaCover->setObjectName(QStringLiteral("chkTaxaCover"));
    lt->addWidget(lblTotalBruto, 0, 0);
    lt->addWidget(lblValorTotal, 0, 0);
    lt->addWidget(EdtTotalBruto, 1, 0);
    lt->addWidget(chkTaxaGorjeta, 0, 1);
    lt->addWidget(chkTaxaCover, 1, 1);
    lt->addWidget(Rotulo(pnlTotais, QStringLiteral("Total Liquido + Gorjeta + Cover")), 0, 2);
    lt->addWidget(EdtTotalTotal, 1, 2);
    l->addWidget(pnlTotais);

    auto *lc = new QGridLayout;
    lc->setSpacing(3);
    CheckManterMesaSelecionada = new QCheckBox(QStringLiteral("Ma&nter Mesa"), p);
    CheckManterMesaSelecionada->setObjectName(QStringLiteral("CheckManterMesaSelecionada"));
    btnFinalizarPedido = BotaoTela(p, "btnFinalizarPedido", QStringLiteral("Finalizar Pedido [F12]"));
    BtnConferencia = BotaoTela(p, "BtnConferencia", QStringLiteral("Conferência [F5]"));
    BtnRecebimento = BotaoTela(p, "BtnRecebimento", QStringLiteral("Recebimento [F6]"));
    BtnMesasAbertas = BotaoTela(p, "BtnMesasAbertas", QStringLiteral("Consulta &Mesas"));
    btnTrocaMesa = BotaoTela(p, "btnTrocaMesa", QStringLiteral("[F8] Transf.de Mesa"));
    btnJuntarMesa = BotaoTela(p, "btnJuntarMesa", QStringLiteral("[F4] Juntar Mesa"));
    BtnSair = BotaoTela(p, "BtnSair", QStringLiteral("&Sair"));
    btnSuporte = BotaoTela(p, "btnSuporte", QStringLiteral("Suporte"));
    lc->addWidget(CheckManterMesaSelecionada, 0, 0);
    lc->addWidget(btnFinalizarPedido, 0, 1);
    lc->addWidget(BtnConferencia, 0, 2);
    lc->addWidget(BtnRecebimento, 1, 0);
    lc->addWidget(BtnMesasAbertas, 1, 1);
    lc->addWidget(btnTrocaMesa, 1, 2);
    lc->addWidget(btnJuntarMesa, 2, 0);
    lc->addWidget(btnSuporte, 2, 1);
    lc->addWidget(BtnSair, 2, 2);
    l->addLayout(lc);

    // Field handlers.
    for (QWidget *w : {static_cast<QWidget *>(EdtMesa), static_cast<QWidget *>(EdtCodGarcon),
                       static_cast<QWidget *>(EdtCodPro), static_cast<QWidget *>(EdtQuant),
                       static_cast<QWidget *>(mmObservacao)})
        w->installEventFilter(this);
    // The "..." beside the table number runs the same command as "Consulta Mesas". That command
    // checks whether BtnMesasAbertas is visible, so for a user without the right to it the small
    // button does nothing either.
    connect(BtnConsMesa, &QPushButton::clicked, this, &TfrmMesasAtendimento::BtnMesasAbertasClick);
    connect(BtnConsGarcon, &QPushButton::clicked, this, &TfrmMesasAtendimento::BtnConsGarconClick);
    connect(BtnConsPro, &QPushButton::clicked, this, &TfrmMesasAtendimento::BtnConsProClick);
    connect(btnPessoas, &QPushButton::clicked, this, &TfrmMesasAtendimento::btnPessoasClick);
    connect(BtnGravar, &QPushButton::clicked, this, &TfrmMesasAtendimento::BtnGravarClick);
    connect(BtnCancelar, &QPushButton::clicked, this, &TfrmMesasAtendimento::BtnCancelarClick);
    connect(btnLancarFracionado, &QPushButton::clicked, this, &TfrmMesasAtendimento::btnLancarFracionadoClick);
    connect(btnCancelarFracionado, &QPushButton::clicked, this, &TfrmMesasAtendimento::btnCancelarFracionadoClick);
    // toggled also fires when code changes a box, not just on a click. That is why the methods
    // that load the rates raise m_carregandoTaxa around their own setChecked calls.
    for (QCheckBox *c : {chkTaxaGorjeta, chkTaxaCover, chkImprimeComanda})
        connect(c, &QCheckBox::toggled, this, &TfrmMesasAtendimento::chkTaxaGorjetaClick);
    // Here it is clicked, which setChecked does not emit. FormShow therefore calls the handler
    // itself after restoring the saved state.
    connect(CheckManterMesaSelecionada, &QCheckBox::clicked, this,
            &TfrmMesasAtendimento::CheckManterMesaSelecionadaClick);
    connect(btnFinalizarPedido, &QPushButton::clicked, this, &TfrmMesasAtendimento::btnFinalizarPedidoClick);
    connect(BtnConferencia, &QPushButton::clicked, this, &TfrmMesasAtendimento::BtnConferenciaClick);
    connect(BtnRecebimento, &QPushButton::clicked, this, &TfrmMesasAtendimento::BtnRecebimentoClick);
    connect(BtnMesasAbertas, &QPushButton::clicked, this, &TfrmMesasAtendimento::BtnMesasAbertasClick);
    connect(btnTrocaMesa, &QPushButton::clicked, this, &TfrmMesasAtendimento::btnTrocaMesaClick);
    connect(btnJuntarMesa, &QPushButton::clicked, this, &TfrmMesasAtendimento::btnJuntarMesaClick);
    // close() reaches reject() through the dialog's close event, so this button asks about a
    // pending fraction just as Esc does.
    connect(BtnSair, &QPushButton::clicked, this, &QDialog::close);
    connect(btnSuporte, &QPushButton::clicked, this, [] { ExecutaRotina(Telas::AbreAcessoRemoto); });
    return p;
}

QWidget *TfrmMesasAtendimento::CriaPaginaMesas()
{
    // The table page has two parts: a scrolled panel whose buttons are added later, once the table
    // range is known, and a fixed block of twenty counter positions below it.
    auto *p = new QWidget(this);
    p->setObjectName(QStringLiteral("tsMesas"));
    auto *l = new QVBoxLayout(p);
    l->setContentsMargins(2, 2, 2, 2);

    sbMesas = new QScrollArea(p);
    sbMesas->setObjectName(QStringLiteral("sbMesas"));
    // The panel keeps the size PosicionaBotoesMesas gives it. If the area resized it to the
    // viewport, rows beyond the visible height could not be scrolled to.
    sbMesas->setWidgetResizable(false);
    pnlBotoesMesa = new QWidget;
    pnlBotoesMesa->setObjectName(QStringLiteral("pnlBotoesMesa"));
    sbMesas->setWidget(pnlBotoesMesa);
    l->addWidget(sbMesas, 1);

    // One menu serves all the buttons of the board. The button clicked with the right mouse button
    // leaves its number in iMesaMenu, and the three actions find the button again from there.
    pmMesa = new QMenu(this);
    pmMesa->setObjectName(QStringLiteral("pmMesa"));
    QAction *a = pmMesa->addAction(QStringLiteral("Fechar Mesa Vazia"));
    a->setObjectName(QStringLiteral("FecharMesaVasia1"));
    connect(a, &QAction::triggered, this, &TfrmMesasAtendimento::FecharMesaVasia1Click);
    a = pmMesa->addAction(QStringLiteral("Fechar Todas as Mesas Vazias"));
    a->setObjectName(QStringLiteral("FecharTodasasMesasAbertas1"));
    connect(a, &QAction::triggered, this, &TfrmMesasAtendimento::FecharTodasasMesasAbertas1Click);
    a = pmMesa->addAction(QStringLiteral("Fechar Mesa Ocupada"));
    a->setObjectName(QStringLiteral("FecharMesaOcupada1"));
    connect(a, &QAction::triggered, this, &TfrmMesasAtendimento::FecharMesaOcupada1Click);

    auto *balcao = new QGroupBox(QStringLiteral("Balcão"), p);
    balcao->setObjectName(QStringLiteral("gbBalcao"));
    auto *gb = new QGridLayout(balcao);
    // Ten a row in the room the item grid leaves at 1024 pixels.
    gb->setContentsMargins(2, 2, 2, 2);
    gb->setSpacing(2);
    // Ten buttons of 49 pixels, nine gaps of 2 and two margins of 2 make 512 pixels for a row.
    auto prepara = [this](QPushButton *b) {
        b->setFixedSize(49, 34);
        PreparaBotaoMesa(b);
    };
    btnM0 = BotaoTela(balcao, "btnM0", QStringLiteral("B 0"));
    prepara(btnM0);
    // Set after prepara, which goes through FechaBotao and would put the Tag back to 0.
    // AtualizaMesas writes the same -1 for number 0 on each refresh.
    btnM0->setProperty("Tag", -1);
    btnM0->hide();
    // Ten a row: position 10 lands in row 0, column 9, and position 11 in row 1, column 0. On the
    // board these twenty positions are painted under the account numbers 1001 to 1020.
    for (int i = 1; i <= 20; ++i) {
        btnB[i] = BotaoTela(balcao, QStringLiteral("btnB%1").arg(i).toLatin1().constData(), QStringLiteral("B %1").arg(i));
        prepara(btnB[i]);
        gb->addWidget(btnB[i], (i - 1) / 10, (i - 1) % 10);
    }
    l->addWidget(balcao);
    return p;
}

QWidget *TfrmMesasAtendimento::CriaPaginaDelivery()
{
    // The customer form for delivery and pick-up orders. The panel starts hidden inside its page,
    // and AbreNovaConta later reads the customer code and the kind of delivery straight from these
    // widgets.
    auto *p = new QWidget(this);
    p->setObjectName(QStringLiteral("tsDelivery"));
    auto *l = new QVBoxLayout(p);
    pnlDelivery = new QFrame(p);
    pnlDelivery->setObjectName(QStringLiteral("pnlDelivery"));
    auto *g = new QGridLayout(pnlDelivery);
    g->setSpacing(3);
    edtTelCli = CampoTela(pnlDelivery, "edtTelCli", true);
    edtCodCli = CampoTela(pnlDelivery, "edtCodCli", true);
    edtNomeCli = CampoTela(pnlDelivery, "edtNomeCli");
    MaiusculasAoDigitar(edtNomeCli);
    edtEnderecoCli = CampoTela(pnlDelivery, "edtEnderecoCli");
    edtNumeroCli = CampoTela(pnlDelivery, "edtNumeroCli");
    edtBairroCli = CampoTela(pnlDelivery, "edtBairroCli");
    EdtIBGECli = CampoTela(pnlDelivery, "EdtIBGECli", true);
    // The municipality codes of IBGE have seven digits.
    EdtIBGECli->setMaxLength(7);
    EdtCidadeCli = CampoTela(pnlDelivery, "EdtCidadeCli");
    EdtCidadeCli->setReadOnly(true);
    EdtCidadeCli->setFocusPolicy(Qt::NoFocus);
    EdtCidadeCli->setMaxLength(30);
    EdtCepCli = CampoTela(pnlDelivery, "EdtCepCli");
    // With an input mask, text() keeps the separators even when nothing was typed: an empty postal
    // code reads as a lone hyphen and an empty birth date as two slashes. Testing these fields
    // with isEmpty() therefore does not tell whether they were filled in.
    EdtCepCli->setInputMask(QStringLiteral("99999-999;_"));
    edtPontoReferencia = CampoTela(pnlDelivery, "edtPontoReferencia");
    edtEmailCli = CampoTela(pnlDelivery, "edtEmailCli");
    MinusculasAoDigitar(edtEmailCli);
    EdtNasc = CampoTela(pnlDelivery, "EdtNasc");
    EdtNasc->setInputMask(QStringLiteral("99/99/9999;_"));
    ComboEstadoCli = new QComboBox(pnlDelivery);
    ComboEstadoCli->setObjectName(QStringLiteral("ComboEstadoCli"));
    ComboEstadoCli->addItems({QStringLiteral("AC"), QStringLiteral("AL"), QStringLiteral("AM"), QStringLiteral("AP"),
                              QStringLiteral("BA"), QStringLiteral("CE"), QStringLiteral("DF"), QStringLiteral("ES"),
                              QStringLiteral("GO"), QStringLiteral("MA"), QStringLiteral("MG"), QStringLiteral("MS"),
                              QStringLiteral("MT"), QStringLiteral("PA"), QStringLiteral("PB"), QStringLiteral("PE"),
                              QStringLiteral("PI"), QStringLiteral("PR"), QStringLiteral("RJ"), QStringLiteral("RN"),
                              QStringLiteral("RO"), QStringLiteral("RR"), QStringLiteral("RS"), QStringLiteral("SC"),
                              QStringLiteral("SE"), QStringLiteral("SP"), QStringLiteral("TO"), QStringLiteral("EX")});
    // Filling an empty combo box selects its first entry. Going back to -1 keeps a new customer
    // from silently getting the first state of the list.
    ComboEstadoCli->setCurrentIndex(-1);
    rbEntrega = new QRadioButton(QStringLiteral("Entrega"), pnlDelivery);
    rbEntrega->setObjectName(QStringLiteral("rbEntrega"));
    // Delivery is the default. The two radio buttons exclude each other because they share a
    // parent, and they still do after the layout below moves both into the group box.
    rbEntrega->setChecked(true);
    rbRetirar = new QRadioButton(QStringLiteral("A Retirar"), pnlDelivery);
    rbRetirar->setObjectName(QStringLiteral("rbRetirar"));
    btnConsCliEntrega = BotaoTela(pnlDelivery, "btnConsCliEntrega", QStringLiteral("..."));
    BtnConsCidade = BotaoTela(pnlDelivery, "BtnConsCidade", QStringLiteral("..."));
    btnNovoCancelaCliente = BotaoTela(pnlDelivery, "btnNovoCancelaCliente", QStringLiteral("Novo / Cancela"));
    btnGravarCliente = BotaoTela(pnlDelivery, "btnGravarCliente", QStringLiteral("Gavar"));
    // Alt+P: the customer found, the order without walking the panel.
    btnEfetuarPedido = BotaoTela(pnlDelivery, "btnEfetuarPedido", QStringLiteral("Efetuar &Pedido"));
    for (QPushButton *b : {btnConsCliEntrega, BtnConsCidade})
        b->setFocusPolicy(Qt::NoFocus);
    int r = 0;
    // Adds one labelled row and moves r on to the next. A field with no button beside it spans two
    // columns; with an extra button it takes one and the button the third, so the right edges line
    // up.
    auto linha = [&](const QString &rotulo, QWidget *w, QWidget *extra = nullptr) {
        g->addWidget(Rotulo(pnlDelivery, rotulo), r, 0);
        g->addWidget(w, r, 1, 1, extra ? 1 : 2);
        if (extra)
            g->addWidget(extra, r, 2);
        ++r;
    };
    linha(QStringLiteral("Fone"), edtTelCli);
    linha(QStringLiteral("Código"), edtCodCli, btnConsCliEntrega);
    linha(QStringLiteral("Nome"), edtNomeCli);
    linha(QStringLiteral("Endereço"), edtEnderecoCli);
    linha(QStringLiteral("Número"), edtNumeroCli);
    linha(QStringLiteral("Bairro"), edtBairroCli);
    linha(QStringLiteral("IBGE"), EdtIBGECli, BtnConsCidade);
    linha(QStringLiteral("Cidade"), EdtCidadeCli);
    linha(QStringLiteral("Estado"), ComboEstadoCli);
    linha(QStringLiteral("CEP"), EdtCepCli);
    linha(QStringLiteral("Ponto Referência/Complemnto"), edtPontoReferencia);
    linha(QStringLiteral("E-mail"), edtEmailCli);
    linha(QStringLiteral("Nascimento"), EdtNasc);
    auto *tipo = new QGroupBox(QStringLiteral(" Tipo Delivery "), pnlDelivery);
    tipo->setObjectName(QStringLiteral("rdgTipoDelivery"));
    auto *lt = new QHBoxLayout(tipo);
    lt->addWidget(rbEntrega);
    lt->addWidget(rbRetirar);
    // The group and the button row take their numbers from the same counter, so adding or removing
    // a field row above needs no renumbering.
    g->addWidget(tipo, r++, 0, 1, 3);
    auto *lb = new QHBoxLayout;
    lb->addWidget(btnNovoCancelaCliente);
    lb->addWidget(btnGravarCliente);
    lb->addWidget(btnEfetuarPedido);
    g->addLayout(lb, r++, 0, 1, 3);
    l->addWidget(pnlDelivery);
    l->addStretch(1);
    pnlDelivery->hide();

    for (QLineEdit *e : {edtTelCli, edtCodCli, EdtIBGECli})
        e->installEventFilter(this);
    // textEdited fires for typing but not for setText, so filling the panel with a stored customer
    // does not count as a change made by the user. The phone is not in this list: it has its own
    // handler further down.
    for (QLineEdit *e : {edtCodCli, edtNomeCli, edtEnderecoCli, edtNumeroCli, edtBairroCli, EdtIBGECli, EdtCepCli,
                         edtPontoReferencia, edtEmailCli, EdtNasc})
        connect(e, &QLineEdit::textEdited, this, &TfrmMesasAtendimento::CampoClienteAlterado);
    // activated, unlike currentIndexChanged, comes from the user's choice alone, for the same
    // reason as textEdited on the fields.
    connect(ComboEstadoCli, &QComboBox::activated, this, &TfrmMesasAtendimento::CampoClienteAlterado);
    // The cashier emptying the phone starts the customer over; a customer
    // captured without a home phone keeps the panel as it was filled.
    connect(edtTelCli, &QLineEdit::textEdited, this, [this](const QString &t) {
        if (t.isEmpty())
            LimpaEntrega();
    });
    connect(btnConsCliEntrega, &QPushButton::clicked, this, &TfrmMesasAtendimento::btnConsCliEntregaClick);
    connect(BtnConsCidade, &QPushButton::clicked, this, &TfrmMesasAtendimento::BtnConsCidadeClick);
    connect(btnNovoCancelaCliente, &QPushButton::clicked, this, &TfrmMesasAtendimento::btnNovoCancelaClienteClick);
    connect(btnGravarCliente, &QPushButton::clicked, this, &TfrmMesasAtendimento::btnGravarClienteClick);
    connect(btnEfetuarPedido, &QPushButton::clicked, this, &TfrmMesasAtendimento::btnEfetuarPedidoClick);
    return p;
}

QWidget *TfrmMesasAtendimento::CriaPaginaGarcons()
{
    // The waiter buttons are made once, hidden and with Tag 0. CarregaGarcons later fills as many
    // as there are active waiters, and the widgets themselves stay the same, so the Tab order and
    // the arrow group built on them remain valid.
    auto *p = new QWidget(this);
    p->setObjectName(QStringLiteral("tsGarcon"));
    auto *g = new QGridLayout(p);
    g->setSpacing(4);
    for (int i = 1; i <= iQtdBotoesGarcon; ++i) {
        // Three a row whatever the names: a long one is cut, whole in the tip.
        btnGarcon[i] = new pdv::ui::BotaoElidido(p);
        btnGarcon[i]->setObjectName(QStringLiteral("btnGarcon%1").arg(i));
        btnGarcon[i]->setMinimumHeight(48);
        btnGarcon[i]->setProperty("Tag", 0);
        btnGarcon[i]->hide();
        QPushButton *b = btnGarcon[i];
        // b is copied into the lambda, so each button passes itself and the shared handler reads
        // the waiter's code from its Tag.
        connect(b, &QPushButton::clicked, this, [this, b] { btnGarcon1Click(b); });
        g->addWidget(b, (i - 1) / 3, (i - 1) % 3);
    }
    // 24 buttons in threes fill rows 0 to 7. The stretch on row 8 takes the spare height, so the
    // buttons stay together at the top.
    g->setRowStretch(8, 1);
    return p;
}

QWidget *TfrmMesasAtendimento::CriaPaginaProdutos()
{
    auto *p = new QWidget(this);
    p->setObjectName(QStringLiteral("tsProdutos"));
    // The product page has a search line on top and twelve boards under it, of which ten scroll
    // together and two stay fixed below. All the boards start hidden.
    auto *l = new QVBoxLayout(p);
    l->setContentsMargins(2, 2, 2, 2);
    auto *busca = new QHBoxLayout;
    edtConsProduto = CampoTela(p, "edtConsProduto");
    btnBuscaProduto = BotaoTela(p, "btnBuscaProduto", QStringLiteral("Buscar"));
    busca->addWidget(Rotulo(p, QStringLiteral("Produto:")));
    busca->addWidget(edtConsProduto, 1);
    busca->addWidget(btnBuscaProduto);
    l->addLayout(busca);
    lblTeclasProdutos = Rotulo(p, QStringLiteral("Setas: escolher   Enter: lançar   +: quantidade   "
                                                 "Menu: frações e tamanhos"));
    lblTeclasProdutos->setObjectName(QStringLiteral("lblTeclasProdutos"));
    lblTeclasProdutos->setWordWrap(true);
    l->addWidget(lblTeclasProdutos);
    connect(btnBuscaProduto, &QPushButton::clicked, this, &TfrmMesasAtendimento::btnBuscaProdutoClick);
    // Emptying the search field runs the search again with no text, without waiting for the
    // button. Since this is textChanged, clearing the field from code does the same.
    connect(edtConsProduto, &QLineEdit::textChanged, this, [this](const QString &t) {
        if (t.isEmpty())
            btnBuscaProdutoClick();
    });
    auto *area = new QScrollArea(p);
    area->setObjectName(QStringLiteral("sbQuadrosArea"));
    area->setWidgetResizable(true);
    sbQuadros = new QWidget;
    sbQuadros->setObjectName(QStringLiteral("sbQuadros"));
    // Boards 1 to 10 side by side, the two strips under them.
    auto *lado = new QHBoxLayout(sbQuadros);
    lado->setContentsMargins(0, 0, 0, 0);
    lado->setSpacing(0);
    area->setWidget(sbQuadros);
    l->addWidget(area, 1);
    // Boards 1 to 10 stack their contents downwards and stand side by side in the scrolled widget.
    // Boards 11 and 12 belong to the page itself, lay their contents out in a row and are named
    // pnl11 and pnl12 instead of gbp11 and gbp12.
    for (int n = 1; n <= 12; ++n) {
        gbp[n] = new QGroupBox(n <= 10 ? sbQuadros : p);
        if (n <= 10)
            lado->addWidget(gbp[n], 0, Qt::AlignTop);
        // The stretch goes in once, after the tenth board, and pushes the visible ones to the left
        // when they do not fill the width.
        if (n == 10)
            lado->addStretch(1);
        gbp[n]->setObjectName(QStringLiteral("gbp%1").arg(n));
        // The two layout classes have no common type for the conditional operator, so one side is
        // cast to their base QBoxLayout, which is all the lines below need.
        auto *lq = n <= 10 ? static_cast<QBoxLayout *>(new QVBoxLayout(gbp[n])) : new QHBoxLayout(gbp[n]);
        lq->setContentsMargins(2, 2, 2, 2);
        lq->setSpacing(2);
        if (n > 10) {
            gbp[n]->setObjectName(QStringLiteral("pnl%1").arg(n));
            l->addWidget(gbp[n]);
        }
        gbp[n]->hide();
    }
    return p;
}

// ---- Keyboard -------------------------------------------------------------------------------------

void TfrmMesasAtendimento::PreparaTeclado()
{
    // Every command is reached by Tab as well; a click still leaves the
    // keyboard where the waiter types.
    for (QWidget *w : std::initializer_list<QWidget *>{
             chkTaxaGorjeta, chkTaxaCover, CheckManterMesaSelecionada, btnFinalizarPedido, BtnConferencia,
             BtnRecebimento, BtnMesasAbertas, btnTrocaMesa, btnJuntarMesa, btnSuporte, BtnSair, btnBalcao, btnDelMesa,
             btnDelEntrega, btnBuscaProduto, btnLancarFracionado, btnCancelarFracionado}) {
        // TabFocus accepts the Tab key and setFocus but not a mouse click. A click on a command
        // thus leaves the current field focused, and its exit handler does not run in the middle
        // of the command.
        w->setFocusPolicy(Qt::TabFocus);
        w->setStyleSheet(kFocoVisivel);
    }
    // The scrolled boards are not stops of their own: their buttons are.
    sbMesas->setFocusPolicy(Qt::NoFocus);
    // This scroll area is a local variable of CriaPaginaProdutos and has no member, so it is found
    // by its object name. Renaming it there would quietly make it a Tab stop again.
    if (auto *area = findChild<QScrollArea *>(QStringLiteral("sbQuadrosArea")))
        area->setFocusPolicy(Qt::NoFocus);
    // Tab leaves the item grid; the arrows move in it.
    DBGrid1->setTabKeyNavigation(false);
    DBGrid1->setStyleSheet(kFocoVisivel);
    // Through the filter the grid selects a line as soon as it gets the keyboard.
    DBGrid1->installEventFilter(this);

    // Tables and counter positions join one group, so the arrows can pass from one block to the
    // other. The waiters and the products each have a group of their own, which FocaBotoesDaPagina
    // enters according to the page shown.
    m_setasMesas = new pdv::ui::BotoesComSetas(this);
    for (QPushButton *b : m_botoesMesa)
        m_setasMesas->adiciona(b);
    for (int i = 1; i <= 20; ++i)
        m_setasMesas->adiciona(btnB[i]);
    m_setasGarcons = new pdv::ui::BotoesComSetas(this);
    for (int i = 1; i <= iQtdBotoesGarcon; ++i) {
        btnGarcon[i]->setStyleSheet(kFocoVisivel);
        m_setasGarcons->adiciona(btnGarcon[i]);
    }
    m_setasProdutos = new pdv::ui::BotoesComSetas(this);
    for (int n = 1; n <= 12; ++n)
        for (TfraProdMesa *f : quadro[n])
            m_setasProdutos->adiciona(f->btnProduto);

    // Tab follows the work: the table, the item, the buttons of the page on
    // the right (which enter items, waiters or tables too), the parts of a
    // fraction picked there, then the tab's lines, its fees and the commands.
    QList<QWidget *> ordem = {EdtMesa,  btnPessoas,   EdtCodGarcon, EdtCodPro,  EdtQuant,  mmObservacao,
                              BtnGravar, BtnCancelar, btnBalcao,    btnDelMesa, btnDelEntrega};
    for (QPushButton *b : m_botoesMesa)
        ordem << b;
    for (int i = 1; i <= 20; ++i)
        ordem << btnB[i];
    ordem << edtTelCli << edtCodCli << edtNomeCli << edtEnderecoCli << edtNumeroCli << edtBairroCli << EdtIBGECli
          << ComboEstadoCli << EdtCepCli << edtPontoReferencia << edtEmailCli << EdtNasc << rbEntrega << rbRetirar
          << btnNovoCancelaCliente << btnGravarCliente << btnEfetuarPedido;
    for (int i = 1; i <= iQtdBotoesGarcon; ++i)
        ordem << btnGarcon[i];
    ordem << edtConsProduto << btnBuscaProduto;
    for (int n = 1; n <= 12; ++n)
        for (TfraProdMesa *f : quadro[n])
            ordem << f->btnProduto;
    ordem << btnLancarFracionado << btnCancelarFracionado << DBGrid1 << chkTaxaGorjeta << chkTaxaCover << CheckManterMesaSelecionada << btnFinalizarPedido
          << BtnConferencia << BtnRecebimento << BtnMesasAbertas << btnTrocaMesa << btnJuntarMesa << btnSuporte
          << BtnSair;
    // Each call puts one widget right after the one before it, so the pairs have to be joined from
    // first to last. A new control that should be reached in its working order must be added to
    // the list above.
    for (int i = 1; i < ordem.size(); ++i)
        QWidget::setTabOrder(ordem[i - 1], ordem[i]);
}

bool TfrmMesasAtendimento::MesaDigitadaPorAbrir() const
{
    // True when a number is typed whose tab is not the one on screen. With tab 12 loaded, "12"
    // gives false, so passing through the field does not load it again, while "15" gives true.
    // With no tab loaded, anything but blanks gives true.
    return !EdtMesa->text().trimmed().isEmpty()
        && (iCodigoContaMesa <= 0 || StrParaInteiro(EdtMesa->text()) != m_contaNaTela);
}

void TfrmMesasAtendimento::FocaBotoesDaPagina()
{
    // A number typed and not taken yet opens its tab first, as Enter does;
    // the page of the next step is then the one shown.
    if (QApplication::focusWidget() == EdtMesa && MesaDigitadaPorAbrir())
        EdtMesaExit();
    // Read after the call above, since opening a tab may have changed the page on the right.
    QWidget *pagina = pcPaginas->currentWidget();
    if (pagina == tsProdutos) {
        // With no product button to take the keyboard, it goes to the search field, where the
        // waiter can bring some up.
        if (!m_setasProdutos->foca())
            edtConsProduto->setFocus(Qt::OtherFocusReason);
    } else if (pagina == tsGarcon) {
        // The waiter typed, when he has a button.
        const int garcon = StrParaInteiro(EdtCodGarcon->text());
        // The test on garcon > 0 matters: unused buttons carry Tag 0, and an empty code field
        // would otherwise match the first of them. When nobody matches, foca() gets a null
        // pointer.
        QPushButton *atual = nullptr;
        for (int i = 1; i <= iQtdBotoesGarcon && garcon > 0 && !atual; ++i)
            if (btnGarcon[i]->property("Tag").toInt() == garcon)
                atual = btnGarcon[i];
        m_setasGarcons->foca(atual);
    } else if (PCComanda->currentWidget() == tsDelivery) {
        if (pnlDelivery->isVisible())
            edtTelCli->setFocus(Qt::OtherFocusReason);
        else
            btnDelEntrega->setFocus(Qt::OtherFocusReason);
    } else {
        // The arrows start from the table typed, if it has a button. With an empty number or one
        // outside the board there may be none.
        m_setasMesas->foca(BotaoMesa(StrParaInteiro(EdtMesa->text())));
    }
}

void TfrmMesasAtendimento::MostraTeclaFinalizar()
{
    // F12 finishes the order also while its button is hidden.
    SB[1]->setText(btnFinalizarPedido->isVisibleTo(this) ? QString() : QStringLiteral("[F12] Finalizar Pedido"));
}

// ---- Creation and show --------------------------------------------------------------------------

void TfrmMesasAtendimento::FormCreate()
{
    // With no connection the settings are not read and no table buttons are made; the rest of the
    // screen is still built.
    if (DM && !DM->VerificaConexaoBanco())
        return;
    // Settings that cannot be read are reported, and the screen goes on with the values config
    // already holds.
    try {
        config = LeConfigMesa();
    } catch (const std::exception &e) {
        MensagemAtencao(QStringLiteral("Erro ao buscar as configurações do caixa\r") + QString::fromUtf8(e.what()));
    }
    // cTaxaServicoPadrao keeps the configured rate. CarregaMesaAberta goes back to it for each
    // tab, so a rate changed for one table does not carry over to the next.
    cTaxaServico = cTaxaServicoPadrao = config.taxaServico;
    cTaxaCover = config.taxaCover;
    bTaxaServicoBalcao = config.taxaServicoBalcao;
    pcAtendimento->setCurrentIndex(0);
    iQtdBotoesGarcon = 24;
    // The range is taken once. LimpaTudo reads config again later, but these two stay as they are
    // and keep matching the buttons created below.
    iPrimeiraMesa = config.mesaInicial;
    iUltimaMesa = config.mesaFinal;

    // Hiding these buttons is also how the commands are refused: their handlers test the
    // visibility, so F4, F6, F7 and F8 obey the same rule as the mouse.
    if (!UsuarioOperaCaixa()) {
        for (QPushButton *b : {BtnMesasAbertas, BtnRecebimento, btnTrocaMesa, btnJuntarMesa})
            b->hide();
    }
    // Tag -1 marks the number of persons as switched off in the settings, so that
    // CarregaMesaAberta does not bring the button back for a tab that has persons recorded.
    btnPessoas->setVisible(config.pessoasPorMesa);
    btnPessoas->setProperty("Tag", config.pessoasPorMesa ? 0 : -1);

    CriaBotoesMesas();
    CriaQuadros();
    lblBalanca->clear();
    // Both a model and a port must be configured; otherwise the scale is left alone and its label
    // stays blank.
    if (iModeloBalanca > 0 && !sPortaBalanca.isEmpty())
        AtivaBalanca();
}

void TfrmMesasAtendimento::AtivaBalanca()
{
    bBalancaAtiva = true;
    try {
        // A scale already active is switched off first, so that the model, speed and port are set
        // on a closed device.
        if (VUZoBAL1->Ativo())
            VUZoBAL1->Desativar();
        VUZoBAL1->setModelo(TVUZoBALModelo(iModeloBalanca));
        VUZoBAL1->Device()->setData(8);
        VUZoBAL1->Device()->setBaud(iBaudBalanca);
        VUZoBAL1->Device()->setPorta(sPortaBalanca);
        VUZoBAL1->Ativar();
        lblBalanca->setText(QStringLiteral("Balança Conectada"));
    } catch (const std::exception &) {
        // A scale that does not answer is reported and noted in the status bar, but it does not
        // keep the screen from opening.
        MensagemAtencao(QStringLiteral("Não foi possivel conectar na balança"));
        lblBalanca->setText(QStringLiteral("Erro na balança"));
    }
}

void TfrmMesasAtendimento::CriaBotoesMesas()
{
    // One button for each number from iPrimeiraMesa to iUltimaMesa, both included: 1 and 10 give
    // btnM1 to btnM10. The name is what BotaoMesa searches for. A last number below the first
    // makes no buttons.
    int criados = 0;
    for (int n = iPrimeiraMesa; n <= iUltimaMesa; ++n) {
        const int numero = iPrimeiraMesa + criados;
        auto *b = new QPushButton(QString::number(numero), pnlBotoesMesa);
        b->setObjectName(QStringLiteral("btnM%1").arg(numero));
        // The panel has no layout. The size of 70 by 40 goes with the steps of 71 and 41 in
        // PosicionaBotoesMesas, which leave one pixel between neighbours; change them together.
        b->resize(70, 40);
        b->setCursor(Qt::PointingHandCursor);
        PreparaBotaoMesa(b);
        m_botoesMesa.append(b);
        ++criados;
    }
    PosicionaBotoesMesas();
}

void TfrmMesasAtendimento::PosicionaBotoesMesas()
{
    // Ten a row where there is room, fewer on a narrow screen.
    const int largura = sbMesas->viewport()->width();
    // A viewport 500 pixels wide gives (500 - 10) / 71 = 6 buttons a row, and button index 7 then
    // goes to column 1, row 1, at x 81 and y 56. The lower bound of 1 also prevents a division by
    // zero while the area has no width yet.
    const int porLinha = qBound(1, (largura - 10) / 71, 10);
    for (int i = 0; i < m_botoesMesa.size(); ++i)
        m_botoesMesa[i]->move(10 + (i % porLinha) * 71, 15 + (i / porLinha) * 41);
    // Rounds up so that a part-filled row counts: 25 tables at 10 a row give (25 + 9) / 10 = 3
    // rows. The panel is then 15 + 3 * 41 + 10 = 148 pixels high, which is what the scroll bar
    // works from.
    const int linhas = (int(m_botoesMesa.size()) + porLinha - 1) / porLinha;
    pnlBotoesMesa->resize(10 + porLinha * 71, 15 + linhas * 41 + 10);
}

void TfrmMesasAtendimento::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // Put off until control is back in the event loop, because the scroll area's viewport gets its
    // new width from the layouts and may still have the old one here. Tied to this, the call is
    // dropped if the dialog goes first.
    QTimer::singleShot(0, this, [this] { PosicionaBotoesMesas(); });
}

void TfrmMesasAtendimento::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The start-up work runs on the first show alone. The flag is raised before FormShow because
    // FormShow calls LimpaTudo, which may call show() itself, and because the screen is shown
    // again after a sale.
    if (!m_mostrado) {
        m_mostrado = true;
        Tag = 1;
        FormShow();
    }
}

void TfrmMesasAtendimento::FormShow()
{
    // Cleared first, so that the settings and fee boxes are in place before anything is loaded.
    // The keyboard goes to the table number last, since the steps before it move the focus.
    LimpaTudo();
    MostraSoPagina(tsAtendimento);
    // The box is restored from the local ini file, where S means the table stays on screen. The
    // handler is then called by hand: it writes the value back and shows or hides the button that
    // finishes the order.
    const bool manter = LeValorIni(QStringLiteral("Paf_Ecf.ini"), QStringLiteral("CONFIGURACOES"),
                                   QStringLiteral("ManterMesaAberta")) == QLatin1String("S");
    CheckManterMesaSelecionada->setChecked(manter);
    CheckManterMesaSelecionadaClick();
    if (manter)
        CheckManterMesaSelecionada->hide();
    AtualizaMesas();
    CarregaGarcons();
    pcAtendimento->setCurrentIndex(0);
    Timer1->start();
    Timer2->start();
    // Fills the status bar at once; otherwise date and time would stay blank until the first tick
    // a second later.
    Timer1Timer();
    EdtMesa->setFocus(Qt::OtherFocusReason);
}

void TfrmMesasAtendimento::MostraSoPagina(QWidget *pagina)
{
    // Hiding the current tab makes Qt pick another one, so the wanted page is made current after
    // the loop. A page that held the keyboard loses it here, which is why callers raise m_limpando
    // when that must not look like the waiter entering the number field.
    for (QWidget *w : {tsAtendimento, tsGarcon, tsProdutos})
        pcPaginas->setTabVisible(pcPaginas->indexOf(w), w == pagina);
    pcPaginas->setCurrentWidget(pagina);
}

void TfrmMesasAtendimento::CheckManterMesaSelecionadaClick()
{
    // The choice is saved on this station right away. If the file cannot be written, the waiter is
    // told and the choice still holds for the screen as it is.
    try {
        GravaValorIni(QStringLiteral("Paf_Ecf.ini"), QStringLiteral("CONFIGURACOES"), QStringLiteral("ManterMesaAberta"),
                      CheckManterMesaSelecionada->isChecked() ? QStringLiteral("S") : QStringLiteral("N"));
    } catch (const std::exception &e) {
        MensagemAtencao(QString::fromUtf8(e.what()));
    }
    // With the table kept on screen, an order needs an explicit end, so the button appears along
    // with the option; the status bar then no longer needs to mention F12.
    btnFinalizarPedido->setVisible(CheckManterMesaSelecionada->isChecked());
    MostraTeclaFinalizar();
    EdtMesa->setFocus(Qt::OtherFocusReason);
}

void TfrmMesasAtendimento::Timer1Timer()
{
    // The time is read once, so the date, the time and the weekday agree with each other even when
    // the tick falls on midnight.
    const QDateTime agora = QDateTime::currentDateTime();
    SB[3]->setText(agora.date().toString(QStringLiteral("dd/MM/yyyy")));
    SB[4]->setText(agora.time().toString(QStringLiteral("hh:mm:ss")));
    SB[5]->setText(QStringLiteral("Caixa: ") + QString::number(iCodCaixa));
    SB[6]->setText(DiaDaSemana(false, agora.date()));
}

// ---- Board ------------------------------------------------------------------------------------------

QPushButton *TfrmMesasAtendimento::BotaoMesa(int conta) const
{
    // An empty name means the number has no place on the board. A valid name can still give null
    // when the table lies outside the range the buttons were made for, so callers must check the
    // result.
    const QString nome = NomeBotaoMesa(conta);
    if (nome.isEmpty())
        return nullptr;
    return findChild<QPushButton *>(nome);
}

void TfrmMesasAtendimento::PintaMesa(int codigo, int conta, bool aberta, Currency total)
{
    // A tab whose number has no button is skipped: it stays open and can be served by typing its
    // number.
    QPushButton *b = BotaoMesa(conta);
    if (!b)
        return;
    // The Tag holds the code of the tab, not the table number; FechaContaDoBotao closes by this
    // code. A free table gets 0.
    b->setProperty("Tag", codigo);
    if (!aberta) {
        b->setProperty("ImageIndex", 0);
        b->setStyleSheet(kBotaoLivre);
    } else if (total > Currency()) {
        b->setProperty("ImageIndex", 1);
        b->setStyleSheet(kBotaoOcupado);
    } else {
        b->setProperty("ImageIndex", 2);
        b->setStyleSheet(kBotaoVazio);
    }
}

void TfrmMesasAtendimento::AtualizaMesas()
{
    // Everything is first painted free and the open tabs are painted over that, so a table closed
    // at another station turns white without anyone comparing the old state with the new.
    PintaMesa(-1, 0, false, Currency());
    // Every counter position: a tab sold or closed elsewhere frees its button.
    for (int n = 1001; n <= 1020; ++n)
        PintaMesa(0, n, false, Currency());
    for (int n = iPrimeiraMesa; n <= iUltimaMesa; ++n)
        PintaMesa(0, n, false, Currency());
    if (!DM)
        return;
    try {
        // A read-only transaction of its own: the refresh runs every ten seconds, also while a tab
        // is being served, and must neither commit nor restart what m_tr is doing.
        pdv::db::Transaction tr(&DM->IBDatabaseServer);
        tr.startReadOnly();
        for (const ContaAberta &c : ContasAbertas(tr))
            PintaMesa(c.codigo, c.conta, true, c.total);
        tr.commit();
    } catch (const std::exception &) {
        // The next tick tries again.
    }
}

void TfrmMesasAtendimento::btnM0000Click(QPushButton *botao)
{
    // Pages hidden here move the focus around: that is not the waiter
    // entering the table number.
    m_limpando = true;
    // Lowers the flag on every way out of the method, an exception included; left raised, it would
    // keep the number field from starting over when the waiter enters it.
    struct Fim {
        bool &f;
        ~Fim() { f = false; }
    } fim{m_limpando};
    // The customer panel has to be empty before the tab is opened: AbreNovaConta takes a customer
    // code found there as a delivery order and would attach the last customer to this table.
    LimpaEntrega();
    pcAtendimento->setCurrentIndex(0);
    EdtMesa->setText(QString::number(NumeroDaLegenda(botao->text())));
    pcPaginas->setTabVisible(pcPaginas->indexOf(tsAtendimento), false);
    // Writing the text does not leave the field, so the exit handler is called by hand to load the
    // tab or open a new one.
    EdtMesaExit();
    EdtCodGarcon->setFocus(Qt::OtherFocusReason);
    MostraSoPagina(tsGarcon);
    // Slot 1 filled and slot 2 empty means exactly one active waiter, who is chosen without
    // asking. The "visivel" property is read because isVisible() is false for buttons on a page
    // that is not shown.
    if (!btnGarcon[2]->property("visivel").toBool() && btnGarcon[1]->property("visivel").toBool())
        btnGarcon1Click(btnGarcon[1]);
}

void TfrmMesasAtendimento::EdtMesaEnter()
{
    // Starts over for a new number. LimpaTudo puts the focus in the field with a reason that
    // eventFilter does not take for the waiter's own, so this method is not entered a second time
    // from there.
    LimpaTudo();
    PCComanda->setCurrentWidget(tsMesas);
    MostraSoPagina(tsAtendimento);
    AtualizaMesas();
    EdtMesa->selectAll();
}

void TfrmMesasAtendimento::CarregaMesaAberta()
{
    // Loads the header of the open tab with the number typed; the items are loaded separately by
    // CarregaItens. Callers learn the result from iCodigoContaMesa, which is 0 when no tab was
    // found or the read failed.
    try {
        ReiniciaTransacao(m_tr);
        const std::optional<ContaCliente> c = LeContaAberta(m_tr, StrParaInteiro(EdtMesa->text()));
        // Committed as soon as the header is read, so no transaction stays open while the waiter
        // types.
        m_tr.commit();
        if (!c) {
            iCodigoContaMesa = 0;
            m_contaNaTela = -1;
            LData->clear();
            LCliente->clear();
            return;
        }
        cTaxaServico = cTaxaServicoPadrao;
        // Raised around setChecked so that the handler of the fee boxes can tell the loading of a
        // tab from a click by the waiter.
        m_carregandoTaxa = true;
        // Numbers up to 1000 are tables and start with the service fee ticked. Above that are
        // counter positions: 12 is always ticked, 1003 only when the settings charge the fee at
        // the counter.
        chkTaxaGorjeta->setChecked(c->conta <= 1000 || bTaxaServicoBalcao);
        m_carregandoTaxa = false;
        iCodigoContaMesa = c->codigo;
        m_contaNaTela = c->conta;
        EdtCodigo->setText(QString::number(c->codigo));
        LData->setText(c->dataAbertura.toString(QStringLiteral("dd/MM/yyyy")) + QLatin1Char(' ') +
                       c->horaAbertura.toString(QStringLiteral("hh:mm:ss")));
        // The name counts only with a customer code above zero; any other tab leaves the line
        // blank.
        LCliente->setText(c->codCliente > 0 ? c->nomeCliente : QString());
        btnPessoas->setText(QStringLiteral("   ") + QString::number(c->qtdPessoa));
        // A tab with persons recorded shows the button again, unless Tag -1 says the feature is
        // switched off.
        if (c->qtdPessoa > 0 && btnPessoas->property("Tag").toInt() != -1)
            btnPessoas->show();
        edtMesaOBS->setText(c->observacao);
    } catch (const std::exception &) {
        m_tr.rollbackQuietly();
        m_carregandoTaxa = false;
        iCodigoContaMesa = 0;
        MensagemAtencao(QStringLiteral("Erro ao buscar a Mesa"));
    }
}

void TfrmMesasAtendimento::EdtMesaExit()
{
    // Opening a tab moves the focus and may show dialogs, and both can make the field report an
    // exit again. The flag stops that second run.
    if (m_emSaidaMesa)
        return;
    QWidget *foco = QApplication::focusWidget();
    // Going to "Sair", to "Manter Mesa" or into the customer panel does not open the number: the
    // waiter is leaving, changing an option or starting a delivery.
    if (foco && (foco == BtnSair || foco == CheckManterMesaSelecionada || tsDelivery->isAncestorOf(foco)))
        return;
    // An empty number holds the keyboard in the field, since the other fields have no tab to work
    // on.
    if (EdtMesa->text().trimmed().isEmpty()) {
        EdtMesa->setFocus(Qt::OtherFocusReason);
        return;
    }
    AbreMesaDoCampo();
}

void TfrmMesasAtendimento::AbreMesaDoCampo()
{
    // The path for every number typed or clicked: check it, look for an open tab, then either
    // serve that tab or open a new one. m_emSaidaMesa stays raised all the way, through the
    // questions of AbreNovaConta too.
    m_emSaidaMesa = true;
    struct Fim {
        bool &f;
        ~Fim() { f = false; }
    } fim{m_emSaidaMesa};
    // A copy is needed: RecusaNumero clears the field before it shows the message that quotes this
    // text.
    const QString digitado = EdtMesa->text();
    const int conta = NumeroDigitadoConta(digitado);
    if (conta < 0) {
        RecusaNumero(digitado);
        return;
    }
    // Reset before loading, because CarregaMesaAberta returns without touching the caption when
    // the table has no tab.
    btnPessoas->setText(QStringLiteral("   0"));
    CarregaMesaAberta();
    if (iCodigoContaMesa <= 0) {
        // A tab already open is served whatever its number; a new one only
        // for a table or a counter position.
        if (!NumeroAbreConta(conta)) {
            RecusaNumero(digitado);
            return;
        }
        AbreNovaConta();
    } else {
        CarregaItens();
        // With a waiter already filled in, the next step is the product, and entering that field
        // brings up the product page. Otherwise a waiter has to be chosen first.
        if (!EdtCodGarcon->text().trimmed().isEmpty())
            EdtCodPro->setFocus(Qt::OtherFocusReason);
        else
            EscolheGarcon();
    }
}

void TfrmMesasAtendimento::RecusaNumero(const QString &digitado)
{
    // Nothing opened: the screen as for a new number, the waiter told.
    LimpaTudo();
    RecusaNumeroConta(digitado, true);
    EdtMesa->setFocus(Qt::OtherFocusReason);
}

QString TfrmMesasAtendimento::PedeObservacaoMesa()
{
    // Asks until the answer consists of digits alone. "12a" is asked again because its digits "12"
    // differ from the text, and so is an empty answer. Cancelling counts as "0", which passes, so
    // the loop can be left without typing.
    for (;;) {
        const PromptAnswer r = PromptService::current().inputBox(QStringLiteral("MESA "), QStringLiteral("MESA"),
                                                                 QStringLiteral("0"));
        const QString resposta = r.aceito() ? r.texto : QStringLiteral("0");
        const QString digitos = SomenteNumeros(resposta);
        const int lido = StrParaInteiro(resposta);
        if (!resposta.trimmed().isEmpty() && (digitos.isEmpty() ? -1 : StrParaInteiro(digitos)) == lido &&
            digitos == resposta.trimmed())
            return resposta.trimmed();
    }
}

void TfrmMesasAtendimento::AbreNovaConta()
{
    // Questions come first and the transaction after them, so nothing is held open in the database
    // while a dialog waits for the waiter.
    NovaConta n;
    n.data = QDate::currentDate();
    n.hora = QTime::currentTime();
    n.conta = StrParaInteiro(EdtMesa->text());
    n.codCaixa = iCodCaixa;
    n.codEmpresa = iCodEmpresa;
    n.comCliente = true;
    int clientePedido = 0;
    if (config.solicitaNome) {
        // The edtCodCli searched for here belongs to the dialog, not to this screen's customer
        // panel. It is read in the callback, while the dialog still exists, and counts only if the
        // dialog was accepted.
        ExecutaTelaModal(QStringLiteral("TfrmMesaInformeCliente"), this, {}, [&](QDialog *dlg, bool aceito) {
            if (auto *cod = dlg->findChild<QLineEdit *>(QStringLiteral("edtCodCli")); cod && aceito)
                clientePedido = StrParaInteiro(cod->text());
        });
    }
    // The customer given in the question wins over the one in the delivery panel. The kind becomes
    // C in the first case, R or E by the radio button in the second, and M when there is no
    // customer.
    if (clientePedido > 0) {
        n.codCliente = clientePedido;
        n.tipoDelivery = QStringLiteral("C");
    } else if (StrParaInteiro(edtCodCli->text()) > 0) {
        n.codCliente = StrParaInteiro(edtCodCli->text());
        n.tipoDelivery = rbRetirar->isChecked() ? QStringLiteral("R") : QStringLiteral("E");
    } else {
        n.tipoDelivery = QStringLiteral("M");
    }
    if (config.solicitaObs) {
        n.observacao = PedeObservacaoMesa();
        edtMesaOBS->setText(n.observacao);
    }
    try {
        ReiniciaTransacao(m_tr);
        const int codigo = AbreConta(m_tr, n);
        m_tr.commit();
        // Set at once from the new tab. CarregaMesaAberta then replaces it, along with the code
        // and the opening time, by what the database really has under this number.
        iCodigoContaMesa = codigo;
        EdtCodigo->setText(QString::number(codigo));
        LData->setText(n.data.toString(QStringLiteral("dd/MM/yyyy")) + QLatin1Char(' ') +
                       n.hora.toString(QStringLiteral("hh:mm:ss")));
        // Opened a moment ago by another station: that tab is the one on screen.
        CarregaMesaAberta();
        if (EdtCodGarcon->text().trimmed().isEmpty())
            EscolheGarcon();
        // Also loaded for a tab just opened, since the one found under this number may come from
        // another station and already have items.
        CarregaItens();
    } catch (const std::exception &) {
        // Nothing of a half-made tab is kept: the insertion is undone before the message, so no
        // transaction waits behind it.
        m_tr.rollbackQuietly();
        MensagemAtencao(QStringLiteral("Erro ao Gravar o Registro da Mesa"));
    }
}

void TfrmMesasAtendimento::EscolheGarcon()
{
    // CarregaGarcons fills the slots from 1 without gaps, so slot 2 tells whether there is a
    // choice at all. Two or more waiters show their page, a single one is taken directly, and with
    // none the code has to be typed.
    if (btnGarcon[2]->property("visivel").toBool()) {
        EdtCodGarcon->setFocus(Qt::OtherFocusReason);
        MostraSoPagina(tsGarcon);
    } else if (btnGarcon[1]->property("visivel").toBool()) {
        btnGarcon1Click(btnGarcon[1]);
    } else {
        EdtCodGarcon->setFocus(Qt::OtherFocusReason);
    }
}

void TfrmMesasAtendimento::LimpaTudo()
{
    // Returns the screen to the state before a number is typed. The flag covers the whole method,
    // because hiding pages and moving the focus here would otherwise look like the waiter entering
    // the number field and call this method again.
    m_limpando = true;
    m_contaNaTela = -1;
    EncerraTransacao(m_tr);
    m_itens.clear();
    QBuscaItens->defineItens({});
    // The settings are read again each time, so a changed fee applies from the next table on
    // without reopening the screen. If the read fails, the previous values stay.
    try {
        config = LeConfigMesa();
    } catch (const std::exception &) {
    }
    cTaxaServico = cTaxaServicoPadrao = config.taxaServico;
    cTaxaCover = config.taxaCover;
    bTaxaServicoBalcao = config.taxaServicoBalcao;
    m_carregandoTaxa = true;
    // A fee with a rate of zero is both hidden and unticked, so it cannot stay ticked where nobody
    // sees it.
    chkTaxaGorjeta->setVisible(cTaxaServico > Currency());
    chkTaxaGorjeta->setChecked(cTaxaServico > Currency());
    chkTaxaCover->setVisible(cTaxaCover > Currency());
    chkTaxaCover->setChecked(cTaxaCover > Currency());
    m_carregandoTaxa = false;
    // isVisibleTo(this) gives each box's own state. isVisible() would be false for both while the
    // dialog itself is hidden, as it may be around a sale, and the wrong label would be chosen.
    const bool comTaxa = chkTaxaGorjeta->isVisibleTo(this) || chkTaxaCover->isVisibleTo(this);
    lblTotalBruto->setVisible(comTaxa);
    EdtTotalBruto->setVisible(true);
    lblValorTotal->setVisible(!comTaxa);
    bTabelaPrecoPrazo = false;
    iCodigoContaMesa = 0;
    SB[2]->clear();
    LData->clear();
    LCliente->clear();
    EdtTotalBruto->setValor(Currency());
    EdtTotalTotal->setValor(Currency());
    EdtMesa->clear();
    EdtCodigo->clear();
    edtMesaOBS->clear();
    // The persons were the last table's.
    btnPessoas->setText(QStringLiteral("   0"));
    // The item fields and the customer go as well, so the next table inherits neither a half-typed
    // product nor a delivery customer.
    LimpaItens();
    LimpaEntrega();
    // The fee boxes sit in this panel, so while no tab is loaded they cannot be changed.
    pnlTotais->setEnabled(false);
    // The keyboard is in the number field: the pane beside it is the
    // board's, with its kinds (Balcão, Mesa, Entrega) at their keys.
    PCComanda->setCurrentWidget(tsMesas);
    MostraSoPagina(tsAtendimento);
    // The sale clears the screen before it closes; the screen shows again
    // once the sale has gone, not over it.
    if (!m_naVenda)
        show();
    // The focus event arrives during this call, so the flag is lowered after it and not before.
    EdtMesa->setFocus(Qt::OtherFocusReason);
    m_limpando = false;
}

// ---- Closing tabs from the board ----------------------------------------------------------------

void TfrmMesasAtendimento::FechaBotao(QPushButton *b)
{
    // Puts the button alone back to free, Tag 0 meaning no tab. The database is not touched;
    // callers close the tab first.
    b->setProperty("ImageIndex", 0);
    b->setProperty("Tag", 0);
    b->setStyleSheet(kBotaoLivre);
}

void TfrmMesasAtendimento::PreparaBotaoMesa(QPushButton *b)
{
    // Shared by the tables and the counter positions, so both behave alike. A button starts out
    // free and shows its real state after the first AtualizaMesas.
    b->setFocusPolicy(Qt::NoFocus);
    FechaBotao(b);
    b->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(b, &QPushButton::clicked, this, [this, b] { btnM0000Click(b); });
    connect(b, &QWidget::customContextMenuRequested, this, [this, b](const QPoint &pos) {
        // Stored before exec(), since the actions run inside that call and receive nothing about
        // the button.
        iMesaMenu = NumeroDaLegenda(b->text());
        pmMesa->exec(b->mapToGlobal(pos));
    });
}

bool TfrmMesasAtendimento::FechaContaDoBotao(QPushButton *b)
{
    try {
        // The tab closed here is not necessarily the one on screen, so a separate transaction is
        // used and m_tr stays as it is.
        pdv::db::Transaction tr(&DM->IBDatabaseServer);
        tr.startTransaction();
        FechaConta(tr, b->property("Tag").toInt());
        tr.commit();
        // Reached after the commit, so callers may repaint the button as free on true. On false
        // the message has already been shown and the button keeps its state.
        return true;
    } catch (const std::exception &) {
        MensagemAtencao(QStringLiteral("Erro ao Cancelar a Mesa"));
        return false;
    }
}

void TfrmMesasAtendimento::FecharMesaVasia1Click()
{
    QPushButton *b = BotaoMesa(iMesaMenu);
    if (!b)
        return;
    // State 1 is refused, state 2 is closed after the question, and state 0 falls through to the
    // refresh, there being nothing to close.
    const int imagem = b->property("ImageIndex").toInt();
    if (imagem == 1) {
        MensagemAtencao(QStringLiteral("Mesa não pode ser fechada!"));
        return;
    }
    if (imagem == 2) {
        if (Pergunta(QStringLiteral("Deseja fechar essa mesa aberta mas que está sem itens?")) == IDNO)
            return;
        FechaContaDoBotao(b);
    }
    AtualizaMesas();
}

void TfrmMesasAtendimento::FecharTodasasMesasAbertas1Click()
{
    if (Pergunta(QStringLiteral("Deseja fechar TODAS as mesas abertas mas que está sem itens?")) == IDNO)
        return;
    // The list may contain null pointers, as BotaoMesa returns one for a number without a button;
    // the loop below skips them.
    QList<QPushButton *> botoes;
    for (int n = iPrimeiraMesa; n <= iUltimaMesa; ++n)
        botoes << BotaoMesa(n);
    for (int n = 1001; n <= 1020; ++n)
        botoes << BotaoMesa(n);
    botoes << btnM0;
    for (QPushButton *b : botoes) {
        // The state is tested before the database is touched, so tabs with a total are left alone.
        // Each closing has its own transaction: one that fails does not undo those already closed.
        if (b && b->property("ImageIndex").toInt() == 2 && FechaContaDoBotao(b))
            FechaBotao(b);
    }
    AtualizaMesas();
}

void TfrmMesasAtendimento::FecharMesaOcupada1Click()
{
    QPushButton *b = BotaoMesa(iMesaMenu);
    if (!b)
        return;
    // An empty tab needs no password and is sent to the other command.
    if (b->property("ImageIndex").toInt() == 2) {
        MensagemAtencao(QStringLiteral("Mesa sem itens não precisa ser fechada!"));
        return;
    }
    // The state is read again after the password, because Timer2 goes on repainting the board
    // while the dialog is up and the table may have been closed meanwhile. A free table ends here
    // too.
    if (!PedeSenhaEspecial(QStringLiteral("X44151")) || b->property("ImageIndex").toInt() != 1)
        return;
    if (Pergunta(QStringLiteral("Deseja fechar essa mesa aberta?")) == IDNO)
        return;
    if (FechaContaDoBotao(b))
        FechaBotao(b);
    AtualizaMesas();
}

// ---- Waiters ---------------------------------------------------------------------------------------

void TfrmMesasAtendimento::CarregaGarcons()
{
    // All the slots are emptied first, so loading again leaves no button of a waiter who is no
    // longer active.
    for (int i = 1; i <= iQtdBotoesGarcon; ++i) {
        btnGarcon[i]->hide();
        btnGarcon[i]->setProperty("Tag", 0);
        btnGarcon[i]->setProperty("visivel", false);
    }
    if (!DM)
        return;
    try {
        // The waiters are read from IBDatabase, while the tabs are in IBDatabaseServer, so this
        // transaction cannot be shared with the board's.
        pdv::db::Transaction tr(&DM->IBDatabase);
        tr.startReadOnly();
        pdv::db::Query q(&DM->IBDatabase, &tr);
        q.setSQL(QStringLiteral("SELECT COD_VEND, NOME_VEND, ATIVO_VEND FROM VENDEDOR WHERE ATIVO_VEND = 'S'"));
        q.open();
        // Stops at the last button or the last waiter, whichever comes first.
        for (int i = 1; !q.eof() && i <= iQtdBotoesGarcon; q.next(), ++i) {
            const int cod = q.field(0).asInteger();
            btnGarcon[i]->setProperty("Tag", cod);
            btnGarcon[i]->setText(QString::number(cod) + QLatin1Char('-') + q.field(1).asString());
            btnGarcon[i]->setToolTip(btnGarcon[i]->text());
            // Kept as a property of its own because the page is usually hidden when EscolheGarcon
            // asks, and isVisible() would then say no for every button.
            btnGarcon[i]->setProperty("visivel", true);
            btnGarcon[i]->show();
        }
        tr.commit();
    } catch (const std::exception &e) {
        MensagemAtencao(QStringLiteral("Erro ao buscar o garçon\r") + QString::fromUtf8(e.what()));
    }
}

void TfrmMesasAtendimento::btnGarcon1Click(QPushButton *botao)
{
    // Ends the waiter step: the code goes into the field, the lookup fills in the name and the
    // keyboard moves on to the product.
    pcAtendimento->setCurrentIndex(0);
    EdtCodGarcon->setText(QString::number(botao->property("Tag").toInt()));
    pcPaginas->setTabVisible(pcPaginas->indexOf(tsGarcon), false);
    // Called by hand, because setting the text does not count as leaving the field and the name
    // would stay that of the previous waiter.
    EdtCodGarconExit();
    EdtCodPro->setFocus(Qt::OtherFocusReason);
    MostraSoPagina(tsProdutos);
}

void TfrmMesasAtendimento::EdtCodGarconExit()
{
    const QString cod = EdtCodGarcon->text().trimmed();
    if (cod.isEmpty() || m_emSaidaGarcon || !DM)
        return;
    // A message shown by the lookup takes the focus and could bring the exit handler back in; the
    // flag stops that.
    m_emSaidaGarcon = true;
    BuscaGarcom(EdtCodGarcon, EdtNomeGarcon);
    m_emSaidaGarcon = false;
}

void TfrmMesasAtendimento::BtnConsGarconClick()
{
    int codigo = 0;
    QString nome;
    // A look-up that is cancelled leaves the code, the name and the focus as they were.
    if (ConsultaVendedorVenda(this, codigo, nome)) {
        EdtCodGarcon->setText(QString::number(codigo));
        EdtNomeGarcon->setText(nome);
        EdtCodPro->setFocus(Qt::OtherFocusReason);
    }
}

// ---- Other buttons ------------------------------------------------------------------------------------

void TfrmMesasAtendimento::BtnMesasAbertasClick()
{
    // The visibility is tested first, so a user without this command is not even asked for the
    // password.
    if (!BtnMesasAbertas->isVisibleTo(this) || !PedeSenhaEspecial(QStringLiteral("W21869")))
        return;
    EdtMesaEnter();
    ExecutaTelaModal(QStringLiteral("TFrmConsMesasAbertas"), this, PedidoDoChamador(this));
    // The look-up's own Enter never reaches this screen: no key is swallowed
    // afterwards (a swallowed Enter would leave the waiter's code open to the
    // product code typed next).
    EdtMesa->setFocus(Qt::OtherFocusReason);
    // Opens the number the look-up left in the field. If none was chosen the field is still empty,
    // and the exit handler just keeps the keyboard there.
    EdtMesaExit();
}

void TfrmMesasAtendimento::btnTrocaMesaClick()
{
    if (!btnTrocaMesa->isVisibleTo(this))
        return;
    PedidoTela p = PedidoDoChamador(this, 2);
    // The table on screen is handed to the transfer screen as its origin, so it need not be typed
    // again.
    p.campos.insert(QStringLiteral("Origem"), EdtMesa->text());
    ExecutaTelaModal(QStringLiteral("TFrmTransfMesa"), this, p);
    // Calls the exit handler without asking whether the number changed, so the tab is read again
    // and the items moved by the transfer are seen.
    EdtMesaExit();
}

void TfrmMesasAtendimento::btnJuntarMesaClick()
{
    if (!btnJuntarMesa->isVisibleTo(this))
        return;
    // The joined tab is read again in the same way afterwards, whichever number is then in the
    // field.
    ExecutaTelaModal(QStringLiteral("TfrmMesasAtendimentoCapturaMesas"), this, PedidoDoChamador(this));
    EdtMesaExit();
}

// ---- Keys and focus ---------------------------------------------------------------------------------

bool TfrmMesasAtendimento::FormKeyDown(QKeyEvent *ke, QWidget *alvo)
{
    // Returns true when the key has been dealt with and false to let the focused control have it.
    // The switch handles keys that work from anywhere, and what follows it is Enter alone, field
    // by field.
    const int k = ke->key();
    const bool enter = k == Qt::Key_Return || k == Qt::Key_Enter;
    switch (k) {
    case Qt::Key_Escape:
        // The screen's reject asks first when a fraction waits.
        close();
        return true;
    case Qt::Key_Tab:
        // Round from the last command to the table number would clear the
        // parts of a fraction not launched yet: they come first.
        if (alvo == BtnSair && !(ke->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) &&
            pnlFracionado->isVisible() && btnLancarFracionado->isEnabled()) {
            btnLancarFracionado->setFocus(Qt::TabFocusReason);
            return true;
        }
        return false;
    case Qt::Key_F3:
    case Qt::Key_F11:
        // Clearing would lose the parts of a fraction not launched yet, so the waiter is asked
        // first; the key counts as used whatever the answer.
        if (DescartaFracaoPendente(QStringLiteral("limpar a tela")))
            LimpaTudo();
        return true;
    case Qt::Key_F4:
        btnJuntarMesaClick();
        return true;
    case Qt::Key_F5:
        BtnConferenciaClick();
        return true;
    case Qt::Key_F6:
    case Qt::Key_F7:
        // F6 alone passes true; F7 and Ctrl+F6 pass false. A hidden or disabled button answers
        // with the message, so the keys give no way around the user's rights.
        if (BtnRecebimento->isEnabled() && BtnRecebimento->isVisibleTo(this))
            EntregaContaVenda(k == Qt::Key_F6 && !(ke->modifiers() & Qt::ControlModifier));
        else
            MensagemAtencao(QStringLiteral("Função não autorizada"));
        return true;
    case Qt::Key_F8:
        btnTrocaMesaClick();
        return true;
    case Qt::Key_F12:
        // Whether or not its button shows: a waiter without "Manter Mesa"
        // finishes the order of the table he takes up again.
        btnFinalizarPedidoClick();
        return true;
    case Qt::Key_F10:
        FocaBotoesDaPagina();
        return true;
    case Qt::Key_F9:
        if (btnPessoas->isVisibleTo(this) && btnPessoas->isEnabled()) {
            // The persons asked, the waiter goes on where he was typing.
            QPointer<QWidget> antes = QApplication::focusWidget();
            btnPessoasClick();
            if (antes && antes->isVisible() && antes->isEnabled())
                antes->setFocus(Qt::OtherFocusReason);
        }
        return true;
    // F2 opens the look-up of the field that has the keyboard. In a field without one the key is
    // passed on.
    case Qt::Key_F2:
        if (alvo == EdtMesa)
            BtnMesasAbertasClick();
        else if (alvo == EdtCodGarcon)
            BtnConsGarconClick();
        else if (alvo == EdtCodPro)
            BtnConsProClick();
        else if (alvo == edtCodCli)
            btnConsCliEntregaClick();
        else if (alvo == EdtIBGECli)
            BtnConsCidadeClick();
        else
            return false;
        return true;
    default:
        break;
    }
    if (!enter)
        return false;
    // Ctrl+Enter breaks the line inside the note. A plain Enter goes down to
    // EnterAvancaOuPressiona like that of an ordinary field.
    if (alvo == mmObservacao) {
        if (ke->modifiers() & Qt::ControlModifier) {
            mmObservacao->insertPlainText(QStringLiteral("\n"));
            return true;
        }
    }
    if (alvo == EdtMesa) {
        // The Enter is the table's: it opens it and moves on by itself.
        EdtMesaExit();
        return true;
    }
    if (alvo == edtTelCli) {
        edtTelCliEnter();
        return true;
    }
    if (alvo == edtCodCli) {
        edtCodCliEnter();
        return true;
    }
    if (alvo == edtConsProduto) {
        // The search, then its first product.
        btnBuscaProdutoClick();
        m_setasProdutos->foca();
        return true;
    }
    return EnterAvancaOuPressiona(this, ke, alvo);
}

bool TfrmMesasAtendimento::eventFilter(QObject *watched, QEvent *event)
{
    // Three kinds of events meet here: a field being entered, a field being left by the user, and
    // a few others for the note and the persons button. Each field must have this filter installed
    // when its page is built, or its rule does not run.
    if (event->type() == QEvent::FocusIn) {
        const auto razao = static_cast<QFocusEvent *>(event)->reason();
        // The waiter entering the number field starts over; the screen
        // putting the focus there itself says so where it means it.
        const bool doUsuario = razao == Qt::MouseFocusReason || razao == Qt::TabFocusReason ||
                               razao == Qt::BacktabFocusReason || razao == Qt::ShortcutFocusReason;
        if (watched == EdtMesa && doUsuario && !m_limpando && !m_emSaidaMesa)
            EdtMesaEnter();
        else if (watched == EdtMesa)
            SelecionaAoEntrar(EdtMesa, razao);
        else if (watched == EdtCodPro) {
            // The page on the right follows the keyboard: entering the product code brings up the
            // product buttons.
            MostraSoPagina(tsProdutos);
            SelecionaAoEntrar(EdtCodPro, razao);
        } else if (watched == EdtCodGarcon) {
            SelecionaAoEntrar(EdtCodGarcon, razao);
        } else if (watched == edtTelCli && edtTelCli->text().isEmpty()) {
            LimpaEntrega();
        } else if (watched == DBGrid1 && QBuscaItens->rowCount() > 0 &&
                   !DBGrid1->selectionModel()->hasSelection()) {
            // The line the cancel and the notes act on shows at once.
            DBGrid1->selectRow(DBGrid1->currentIndex().isValid() ? DBGrid1->currentIndex().row() : 0);
        }
    } else if (SaidaDoUsuario(event)) {
        // The number is opened again only if it is not the tab already on screen, so walking
        // through the field keeps the item being typed.
        if (watched == EdtMesa && MesaDigitadaPorAbrir())
            EdtMesaExit();
        else if (watched == EdtCodGarcon)
            EdtCodGarconExit();
        else if (watched == EdtCodPro)
            EdtCodProExit();
        else if (watched == EdtQuant)
            EdtQuantExit();
    } else if (watched == mmObservacao && NotaEmMaiusculas(mmObservacao, event)) {
        // The event has been used to put the typed text in capitals; passing it on would insert
        // the text a second time.
        return true;
    } else if (watched == btnPessoas && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)) {
        // ShowToParent and HideToParent report the button's own state, unlike Show and Hide, which
        // also arrive when the whole dialog appears or disappears.
        lblPessoas->setVisible(event->type() == QEvent::ShowToParent);
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmMesasAtendimento::SelecionaAoEntrar(QLineEdit *campo, Qt::FocusReason razao)
{
    // Selected at once, so what the waiter types replaces the old text. A
    // click places the cursor after this: selected again afterwards, unless
    // the waiter typed meanwhile (a late select would swallow those keys).
    campo->selectAll();
    if (razao != Qt::MouseFocusReason)
        return;
    // The text is remembered to detect typing: if the field held "12" and now holds "5", the late
    // selection is skipped. With the field as the timer's context, the call is dropped if the
    // field is destroyed.
    const QString texto = campo->text();
    QTimer::singleShot(0, campo, [campo, texto] {
        if (campo->hasFocus() && campo->text() == texto)
            campo->selectAll();
    });
}

bool TfrmMesasAtendimento::DescartaFracaoPendente(const QString &acao)
{
    // Returns true when the caller may go on, either because no part is waiting or because the
    // waiter agreed to drop them. acao completes the question with what is about to happen.
    QStringList partes;
    for (int i = 1; i <= 4; ++i)
        if (!btnProduto[i]->isHidden())
            partes << btnProduto[i]->text();
    if (partes.isEmpty())
        return true;
    // 3 reads as 1/3, 4 as 1/4 and any other value as 1/2.
    const QString tipo = pnlFracionadoTag == 3 ? QStringLiteral("1/3") : pnlFracionadoTag == 4 ? QStringLiteral("1/4")
                                                                                              : QStringLiteral("1/2");
    if (Pergunta(QStringLiteral("Há uma fração (%1) não lançada:\r%2\r\rDescartar a fração e %3?")
                     .arg(tipo, partes.join(QStringLiteral("\r")), acao),
                 QStringLiteral("Atenção")) != IDYES) {
        // The waiter kept the fraction, so the keyboard goes to the button that launches it.
        btnLancarFracionado->setFocus(Qt::OtherFocusReason);
        return false;
    }
    // The normal cancel is used, so dropping the fraction here leaves the screen in the same state
    // as its own button does.
    btnCancelarFracionadoClick();
    return true;
}

void TfrmMesasAtendimento::reject()
{
    // Esc, "Sair" and the close box alike.
    if (!DescartaFracaoPendente(QStringLiteral("sair")))
        return;
    // The base class ends in done(), where the timers, the transaction and the scale are released.
    QDialog::reject();
}

void TfrmMesasAtendimento::done(int r)
{
    // The timers come first: the dialog object may outlive its closing, and the board would go on
    // being read from the database for a screen nobody sees.
    Timer1->stop();
    Timer2->stop();
    EncerraTransacao(m_tr);
    QBuscaItens->defineItens({});
    // The scale is switched off so that its port is free again. An error from the device is
    // ignored, because it must not keep the screen from closing.
    if (VUZoBAL1->Ativo()) {
        try {
            VUZoBAL1->Desativar();
        } catch (const std::exception &) {
        }
    }
    // Called last, since it hides the dialog and reports the result to whoever opened it, who
    // should find everything released.
    QDialog::done(r);
}
