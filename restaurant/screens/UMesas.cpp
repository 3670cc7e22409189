/*
 * Serves restaurant tables from one full-screen dialog: a table number is typed, its open account
 * is found or started, items are entered, and the account is reviewed, moved or sent to the sales
 * screen. EdtMesaExit is the way in: it sets iCodigoMesa, which the item, conference and receiving
 * steps depend on, and BuscaItens then fills m_itens, the grid and the totals. Work on the
 * selected account goes through m_tr, which is committed or rolled back within each step, while
 * the table list and the closing of accounts use transactions of their own. Leaving a field
 * triggers its look-up through eventFilter, and function keys go through FormKeyDown. Two timers
 * refresh the clock and the table list until done stops them.
 */
#include "restaurant/screens/UMesas.h"

#include "core/data/ImpressaoGerencial.h"
#include "core/data/UDM.h"
#include "core/routines/Globais.h"
#include "core/routines/Mensagens.h"
#include "core/routines/TeclasForm.h"
#include "core/routines/Telas.h"
#include "core/routines/untFuncoes.h"
#include "core/screens/USenhaEspecial.h"
#include "platform/base/Format.h"
#include "platform/db/Query.h"
#include "restaurant/data/ConferenciaMesa.h"
#include "restaurant/data/PedidosCozinha.h"
#include "restaurant/data/ProdutoMesa.h"
#include "restaurant/data/RegrasMesa.h"
#include "restaurant/screens/ApoioTelasMesa.h"
#include "restaurant/screens/ModeloItensConta.h"
#include "sale/data/UECF.h"
#include "sale/rules/EstadoVenda.h"
#include "sale/screens/EditValor.h"
#include "sale/screens/UVendasCaixa.h"
#include "sale/screens/VizinhosVenda.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using pdv::db::Query;
using pdv::db::Transaction;

// A QPointer turns null by itself when the dialog is destroyed, so code that tests it does not
// reach a deleted form.
QPointer<TFrmMesas> FrmMesas;

// Builds the widgets and wires the signals without reading any account; the loading waits for the
// first showEvent. Widgets are owned by the form or its panels through Qt parentage, so nothing
// here needs an explicit delete.
TFrmMesas::TFrmMesas(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmMesas"));
    setWindowTitle(QStringLiteral("Atendimento [Mesas]"));
    OcupaTelaInteira(this);
    FrmMesas = this;
    if (DM)
        m_tr.setDatabase(&DM->IBDatabaseServer);
    auto *raiz = new QVBoxLayout(this);
    auto *meio = new QHBoxLayout;
    raiz->addLayout(meio, 1);
    auto *esquerda = new QVBoxLayout;
    meio->addLayout(esquerda, 1);

    auto *topo = new QGridLayout;
    EdtMesa = CampoTela(this, "EdtMesa", true);
    QFont grande = EdtMesa->font();
    grande.setPointSize(14);
    grande.setBold(true);
    EdtMesa->setFont(grande);
    EdtMesa->setMaximumWidth(100);
    EdtCodigo = CampoTela(this, "EdtCodigo");
    EdtCodigo->setReadOnly(true);
    // Read-only alone would still let Tab stop here; without a focus policy the operator passes
    // straight over the field. The waiter and product names below work the same way.
    EdtCodigo->setFocusPolicy(Qt::NoFocus);
    EdtCodigo->setMaximumWidth(90);
    LData = new QLabel(this);
    LData->setObjectName(QStringLiteral("LData"));
    LHora = new QLabel(this);
    LHora->setObjectName(QStringLiteral("LHora"));
    topo->addWidget(new QLabel(QStringLiteral("Mesa"), this), 0, 0);
    topo->addWidget(EdtMesa, 0, 1);
    topo->addWidget(new QLabel(QStringLiteral("Código"), this), 0, 2);
    topo->addWidget(EdtCodigo, 0, 3);
    topo->addWidget(new QLabel(QStringLiteral("Data Abertura:"), this), 0, 4);
    topo->addWidget(LData, 0, 5);
    topo->addWidget(new QLabel(QStringLiteral("Hora Abertura:"), this), 0, 6);
    topo->addWidget(LHora, 0, 7);
    esquerda->addLayout(topo);

    pnlItem = new QFrame(this);
    pnlItem->setObjectName(QStringLiteral("pnlItem"));
    auto *gi = new QGridLayout(pnlItem);
    gi->setContentsMargins(0, 0, 0, 0);
    EdtCodGarcon = CampoTela(pnlItem, "EdtCodGarcon", true);
    EdtCodGarcon->setToolTip(QStringLiteral("F2 - Consultar Garçon"));
    EdtNomeGarcon = CampoTela(pnlItem, "EdtNomeGarcon");
    EdtNomeGarcon->setReadOnly(true);
    EdtNomeGarcon->setFocusPolicy(Qt::NoFocus);
    EdtCodPro = CampoTela(pnlItem, "EdtCodPro", true);
    EdtCodPro->setToolTip(QStringLiteral("F2 - Consultar Produto"));
    EdtNomePro = CampoTela(pnlItem, "EdtNomePro");
    EdtNomePro->setReadOnly(true);
    EdtNomePro->setFocusPolicy(Qt::NoFocus);
    EdtQuant = ValorTela(pnlItem, "EdtQuant", QStringLiteral(",#0.000"), false);
    EdtValor = ValorTela(pnlItem, "EdtValor", QStringLiteral(",#0.00"), true);
    EdtTotalItem = ValorTela(pnlItem, "EdtTotalItem", QStringLiteral(",#0.00"), true);
    mmObservacao = new QPlainTextEdit(pnlItem);
    mmObservacao->setObjectName(QStringLiteral("mmObservacao"));
    mmObservacao->setMaximumHeight(50);
    // Tab must leave the note for the next control instead of writing a tab character into it,
    // since the form is worked from the keyboard.
    mmObservacao->setTabChangesFocus(true);
    BtnGravar = new QPushButton(QStringLiteral("&Gravar"), pnlItem);
    BtnGravar->setObjectName(QStringLiteral("BtnGravar"));
    BtnCancelar = new QPushButton(QStringLiteral("&Cancelar"), pnlItem);
    BtnCancelar->setObjectName(QStringLiteral("BtnCancelar"));
    gi->addWidget(new QLabel(QStringLiteral("Garçon"), pnlItem), 0, 0);
    gi->addWidget(EdtCodGarcon, 0, 1);
    gi->addWidget(EdtNomeGarcon, 0, 2, 1, 4);
    gi->addWidget(new QLabel(QStringLiteral("Produto"), pnlItem), 1, 0);
    gi->addWidget(EdtCodPro, 1, 1);
    gi->addWidget(EdtNomePro, 1, 2, 1, 4);
    gi->addWidget(new QLabel(QStringLiteral("Quant."), pnlItem), 2, 0);
    gi->addWidget(EdtQuant, 2, 1);
    gi->addWidget(new QLabel(QStringLiteral("Unitário"), pnlItem), 2, 2);
    gi->addWidget(EdtValor, 2, 3);
    gi->addWidget(new QLabel(QStringLiteral("Total"), pnlItem), 2, 4);
    gi->addWidget(EdtTotalItem, 2, 5);
    gi->addWidget(new QLabel(QStringLiteral("Observação   CTRL+ENTER para adicionar linha"), pnlItem), 3, 0, 1, 6);
    gi->addWidget(mmObservacao, 4, 0, 1, 6);
    gi->addWidget(BtnGravar, 5, 4);
    gi->addWidget(BtnCancelar, 5, 5);
    esquerda->addWidget(pnlItem);

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // The grid shows only what BuscaItens hands to this model through defineItens; the model does
    // not follow later changes to m_itens by itself.
    QBuscaItens = new ModeloItensConta(ModeloItensConta::ColunasDaMesa(), this);
    DBGrid1->setModel(QBuscaItens);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    esquerda->addWidget(DBGrid1, 1);

    pnlTotais = new QFrame(this);
    pnlTotais->setObjectName(QStringLiteral("pnlTotais"));
    auto *lt = new QHBoxLayout(pnlTotais);
    EdtTotal = ValorTela(pnlTotais, "EdtTotal", QStringLiteral(",#0.00"), true);
    EdtTotalTotal = ValorTela(pnlTotais, "EdtTotalTotal", QStringLiteral(",#0.00"), true);
    lt->addWidget(new QLabel(QStringLiteral("Valor Produtos"), pnlTotais));
    lt->addWidget(EdtTotal);
    lt->addWidget(new QLabel(QStringLiteral("Valor Total"), pnlTotais));
    lt->addWidget(EdtTotalTotal);
    esquerda->addWidget(pnlTotais);

    auto *botoes = new QHBoxLayout;
    BtnConferencia = BotaoTela(this, "BtnConferencia", QStringLiteral("&Conferência [F5]"), true);
    BtnRecebimento = BotaoTela(this, "BtnRecebimento", QStringLiteral("&Recebimento [F6]"), true);
    BtnConsMesas = BotaoTela(this, "BtnConsMesas", QStringLiteral("Consulta &Mesas [F7]"), true);
    BtnTransfMesa = BotaoTela(this, "BtnTransfMesa", QStringLiteral("&Transf.de Mesa [F8]"), true);
    BtnSair = BotaoTela(this, "BtnSair", QStringLiteral("&Sair"), true);
    for (QPushButton *b : {BtnConferencia, BtnRecebimento, BtnConsMesas, BtnTransfMesa, BtnSair})
        botoes->addWidget(b);
    esquerda->addLayout(botoes);
    CheckManterMesa = new QCheckBox(QStringLiteral("Manter Mesa Selecionada Apos Lançamento"), this);
    CheckManterMesa->setObjectName(QStringLiteral("CheckManterMesa"));
    // Without focus, ticking the box does not itself pull the operator out of a field; the click
    // handler further down decides where the focus goes.
    CheckManterMesa->setFocusPolicy(Qt::NoFocus);
    esquerda->addWidget(CheckManterMesa);

    auto *direita = new QVBoxLayout;
    gridMesas = new QTableWidget(0, 2, this);
    gridMesas->setObjectName(QStringLiteral("gridMesas"));
    gridMesas->setHorizontalHeaderLabels({QStringLiteral("ID"), QStringLiteral("Valor")});
    gridMesas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridMesas->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridMesas->verticalHeader()->hide();
    gridMesas->verticalHeader()->setDefaultSectionSize(22);
    gridMesas->horizontalHeader()->setStretchLastSection(true);
    gridMesas->setColumnWidth(0, 60);
    gridMesas->setFixedWidth(200);
    // Tab skips the list, but a click does focus it. FocoSemSaida knows the list, so clicking it
    // with a half-typed table number starts no look-up.
    gridMesas->setFocusPolicy(Qt::ClickFocus);
    gridMesas->setContextMenuPolicy(Qt::CustomContextMenu);
    direita->addWidget(gridMesas, 1);
    auto *legenda = new QLabel(QStringLiteral("<span style='background:#7fd67f'>&nbsp;Mesa Livre&nbsp;</span> "
                                              "<span style='background:#ef7f7f'>&nbsp;Mesa Ocupada&nbsp;</span>"),
                               this);
    direita->addWidget(legenda);
    meio->addLayout(direita);

    pmMesas = new QMenu(this);
    pmMesas->setObjectName(QStringLiteral("pmMesas"));
    QAction *a = pmMesas->addAction(QStringLiteral("Fechar Mesa Vazia"));
    // The row is read when the menu entry is chosen, not when the menu is built. With no current
    // row it is -1, which FecharMesaVazia turns away.
    connect(a, &QAction::triggered, this, [this] { FecharMesaVazia(gridMesas->currentRow()); });
    a = pmMesas->addAction(QStringLiteral("Fechar Todas as Mesas Vazias"));
    connect(a, &QAction::triggered, this, &TFrmMesas::FecharTodasMesasVazias);
    a = pmMesas->addAction(QStringLiteral("Fechar Mesa Ocupada"));
    connect(a, &QAction::triggered, this, [this] { FecharMesaOcupada(gridMesas->currentRow()); });
    // For a scrolling widget Qt gives this position in viewport coordinates, so it is mapped
    // through the viewport; mapping through the table itself would shift the menu by the header
    // height.
    connect(gridMesas, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { pmMesas->exec(gridMesas->viewport()->mapToGlobal(p)); });
    // The row index is used directly in cdsMesas because MostraMesas writes the rows in that same
    // order. A double click only fills in the number; the account is looked up when Enter is
    // pressed or the field is left.
    connect(gridMesas, &QTableWidget::cellDoubleClicked, this, [this](int linha, int) {
        if (linha < 0 || linha >= cdsMesas.size())
            return;
        const int mesa = cdsMesas[linha].mesa;
        // LimpaTudo empties EdtMesa, so it has to run before the chosen number is written there.
        LimpaTudo();
        EdtMesa->setText(QString::number(mesa));
        EdtMesa->setFocus(Qt::OtherFocusReason);
    });

    auto *barra = new QHBoxLayout;
    for (int i = 0; i < 6; ++i) {
        SB[i] = new QLabel(this);
        SB[i]->setObjectName(QStringLiteral("SB%1").arg(i));
        SB[i]->setFrameShape(QFrame::StyledPanel);
        barra->addWidget(SB[i], i == 0 ? 2 : 1);
    }
    SB[0]->setText(QStringLiteral("[F4] Novo Atendimento"));
    raiz->addLayout(barra);

    // The first tick comes a second after FormShow starts the timer, so the date, time and weekday
    // labels stay blank until then.
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] {
        const QDateTime agora = QDateTime::currentDateTime();
        SB[3]->setText(agora.date().toString(QStringLiteral("dd/MM/yyyy")));
        SB[4]->setText(agora.time().toString(QStringLiteral("hh:mm:ss")));
        SB[5]->setText(DiaDaSemana(false, agora.date()));
    });
    Timer2 = new QTimer(this);
    Timer2->setInterval(10000);
    // Reloading every ten seconds brings in accounts opened, changed or closed at other stations.
    connect(Timer2, &QTimer::timeout, this, &TFrmMesas::CarregaMesas);

    // The filter is what turns losing the focus into the Exit methods; the note is on the list for
    // its upper-case handling instead.
    for (QWidget *w : {static_cast<QWidget *>(EdtMesa), static_cast<QWidget *>(EdtCodGarcon),
                       static_cast<QWidget *>(EdtCodPro), static_cast<QWidget *>(EdtQuant),
                       static_cast<QWidget *>(mmObservacao)})
        w->installEventFilter(this);
    connect(BtnGravar, &QPushButton::clicked, this, &TFrmMesas::BtnGravarClick);
    connect(BtnCancelar, &QPushButton::clicked, this, &TFrmMesas::BtnCancelarClick);
    connect(BtnConferencia, &QPushButton::clicked, this, &TFrmMesas::BtnConferenciaClick);
    // The button sends the table as a fiscal sale; the non-fiscal variant is reached only by
    // CTRL+F6 in FormKeyDown.
    connect(BtnRecebimento, &QPushButton::clicked, this, [this] { EnviaMesaParaVenda(true); });
    connect(BtnConsMesas, &QPushButton::clicked, this, &TFrmMesas::BtnConsMesasClick);
    connect(BtnTransfMesa, &QPushButton::clicked, this, &TFrmMesas::BtnTransfMesaClick);
    connect(BtnSair, &QPushButton::clicked, this, &QDialog::close);
    connect(CheckManterMesa, &QCheckBox::clicked, this, [this] {
        try {
            // The choice is stored as S or N and read back by FormShow. A failed write is only
            // reported: the box keeps its new state for this session.
            GravaValorIni(QStringLiteral("Paf_Ecf.ini"), QStringLiteral("CONFIGURACOES"), QStringLiteral("ManterMesaAberta"),
                          CheckManterMesa->isChecked() ? QStringLiteral("S") : QStringLiteral("N"));
        } catch (const std::exception &e) {
            MensagemAtencao(QString::fromUtf8(e.what()));
        }
        EdtMesa->setFocus(Qt::OtherFocusReason);
    });

    // Creation: the cashier's buttons only for a cashier.
    if (!UsuarioOperaCaixa())
        for (QPushButton *b : {BtnConferencia, BtnConsMesas, BtnRecebimento, BtnTransfMesa})
            b->hide();
    // Hiding the buttons does not stop their shortcuts, so the methods behind F5 to F8 test the
    // button's visibility themselves before acting.
    new TeclasForm(this, [this](QKeyEvent *ke, QWidget *alvo) { return FormKeyDown(ke, alvo); });
}

TFrmMesas::~TFrmMesas()
{
    // Whatever is still open in m_tr is dropped, not committed, when the form is destroyed.
    m_tr.rollbackQuietly();
}

// Qt can send more than one show event to the same window. The flag lets only the first run
// FormShow, because a second run would clear the table being served.
void TFrmMesas::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_mostrado) {
        m_mostrado = true;
        FormShow();
    }
}

// Brings the form to its starting state. The table range must be in place before CarregaMesas,
// which lists a free row for every number in it, and the timers start only after the first load.
void TFrmMesas::FormShow()
{
    LimpaTudo();
    try {
        // If the settings cannot be read, the assignment does not happen and config keeps the
        // values it had, so the form still opens.
        config = LeConfigMesa();
    } catch (const std::exception &) {
    }
    iMesaInicial = config.mesaInicial;
    iMesaFinal = config.mesaFinal;
    CarregaMesas();
    // setChecked does not emit clicked, so restoring the stored choice does not write it back to
    // the ini file.
    CheckManterMesa->setChecked(LeValorIni(QStringLiteral("Paf_Ecf.ini"), QStringLiteral("CONFIGURACOES"),
                                           QStringLiteral("ManterMesaAberta")) == QLatin1String("S"));
    Timer1->start();
    Timer2->start();
}

// Returns to the state with no table chosen, also on F4. With iCodigoMesa at 0 the conference and
// receiving steps do nothing, and the disabled item panel keeps items from being entered until
// EdtMesaExit finds or opens an account.
void TFrmMesas::LimpaTudo()
{
    EncerraTransacao(m_tr);
    m_itens.clear();
    QBuscaItens->defineItens({});
    try {
        // Settings are read again at each reset, so a changed service rate applies from the next
        // table without reopening the form; a failed read leaves the previous ones in force.
        config = LeConfigMesa();
    } catch (const std::exception &) {
    }
    cTaxaServicoMesas = config.taxaServico;
    bTabelaPrecoPrazo = false;
    iCodigoMesa = 0;
    SB[1]->clear();
    SB[2]->clear();
    LData->clear();
    LHora->clear();
    EdtTotal->setValor(Currency());
    EdtTotalTotal->setValor(Currency());
    EdtMesa->clear();
    EdtCodigo->clear();
    // The item fields are emptied before their panel is disabled, so an exit handler set off by
    // the lost focus finds blank codes and looks nothing up.
    LimpaItens();
    pnlItem->setEnabled(false);
    pnlTotais->setEnabled(false);
    EdtMesa->setFocus(Qt::OtherFocusReason);
}

// Clears the entry fields only; the table, its account and the grid stay. The quantity returns to
// 1 rather than 0, so a single unit can be entered without typing it.
void TFrmMesas::LimpaItens()
{
    EdtCodPro->clear();
    EdtNomePro->clear();
    EdtCodGarcon->clear();
    EdtNomeGarcon->clear();
    mmObservacao->clear();
    EdtQuant->setValor(Currency::fromInt(1));
    EdtValor->setValor(Currency());
    EdtTotalItem->setValor(Currency());
}

// ---- Table list ----------------------------------------------------------------------------------

void TFrmMesas::CarregaMesas()
{
    // Rebuilds cdsMesas from the open accounts plus a free row for each unused number in the
    // configured range. With range 1 to 4 and only table 3 open, the result is 0, 1, 2, 3, 4,
    // where 3 alone has status 1 and an account code.
    if (!DM)
        return;
    QList<ContaAberta> abertas;
    try {
        // A separate read-only transaction lets the timer reload the list without touching
        // whatever m_tr is doing.
        Transaction tr(&DM->IBDatabaseServer);
        tr.startReadOnly();
        abertas = ContasAbertas(tr);
        tr.commit();
    } catch (const std::exception &) {
        // The old list stays on screen when the server cannot be read. No message is shown, since
        // Timer2 would bring it up again every ten seconds.
        return;
    }
    // The list is replaced only after the read has succeeded, so a failure above cannot leave it
    // half filled.
    cdsMesas.clear();
    QSet<int> ocupadas;
    for (const ContaAberta &c : abertas) {
        // An open account is listed even when its number lies outside the range, so it can still
        // be reached from the list.
        cdsMesas.append({c.conta, c.total, 1, c.codigo});
        ocupadas.insert(c.conta);
    }
    // Free rows carry account code 0 and a zero total; the closing methods rely on this to tell
    // them from open accounts. If the first number is greater than the last, no free rows are
    // added.
    for (int n = iMesaInicial; n <= iMesaFinal; ++n)
        if (!ocupadas.contains(n))
            cdsMesas.append({n, Currency(), 0, 0});
    std::stable_sort(cdsMesas.begin(), cdsMesas.end(), [](const LinhaMesa &a, const LinhaMesa &b) { return a.mesa < b.mesa; });
    // The list is already sorted, so looking at its first row is enough to know whether table 0 is
    // there. It is added as free when no open account uses it.
    if (cdsMesas.isEmpty() || cdsMesas.first().mesa != 0)
        cdsMesas.prepend({0, Currency(), 0, 0});
    MostraMesas();
}

// Row r of the grid must stay entry r of cdsMesas, because the menu and the double click turn a
// row straight into an index.
void TFrmMesas::MostraMesas()
{
    // The current row is remembered by position, so that the timed reload does not take the
    // operator's selection away.
    const int atual = gridMesas->currentRow();
    gridMesas->setRowCount(int(cdsMesas.size()));
    for (int r = 0; r < cdsMesas.size(); ++r) {
        const LinhaMesa &m = cdsMesas[r];
        const QColor fundo = m.status == 1 ? QColor(239, 127, 127) : QColor(127, 214, 127);
        auto *id = new QTableWidgetItem(QString::number(m.mesa));
        auto *valor = new QTableWidgetItem(FormatFloat(QStringLiteral(",#0.00"), m.valor));
        valor->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        for (QTableWidgetItem *it : {id, valor}) {
            it->setBackground(fundo);
            it->setForeground(Qt::black);
        }
        // setItem hands the cell to the table, which deletes the item it replaces, so repeated
        // reloads do not pile up cells.
        gridMesas->setItem(r, 0, id);
        gridMesas->setItem(r, 1, valor);
    }
    if (atual >= 0 && atual < cdsMesas.size())
        gridMesas->setCurrentCell(atual, 0);
}

// Closes one account in its own transaction. An error is reported here and not passed on, so a
// caller working through several accounts goes on to the next one.
void TFrmMesas::FechaMesa(int codigo)
{
    try {
        Transaction tr(&DM->IBDatabaseServer);
        tr.startTransaction();
        FechaConta(tr, codigo);
        tr.commit();
    } catch (const std::exception &) {
        MensagemAtencao(QStringLiteral("Erro ao Cancelar a Mesa"));
    }
}

void TFrmMesas::FecharMesaVazia(int linha)
{
    if (linha < 0 || linha >= cdsMesas.size())
        return;
    // The row is copied because the list can be rebuilt by Timer2 while a question is on screen; a
    // reference into cdsMesas would then point at freed data.
    const LinhaMesa m = cdsMesas[linha];
    if (m.valor > Currency()) {
        MensagemAtencao(QStringLiteral("Mesa não pode ser fechada!"));
        return;
    }
    if (Pergunta(QStringLiteral("Deseja fechar essa mesa aberta mas que está sem itens?")) == IDNO)
        return;
    // Code 0 marks a table that is already free, so there is no account to close and only the list
    // is refreshed.
    if (m.codigo > 0)
        FechaMesa(m.codigo);
    CarregaMesas();
}

void TFrmMesas::FecharTodasMesasVazias()
{
    if (Pergunta(QStringLiteral("Deseja fechar TODAS as mesas abertas mas que está sem itens?")) == IDNO)
        return;
    // The list may be up to ten seconds old, so it is reloaded before choosing: a table that
    // received its first item meanwhile must not be taken for an empty one.
    CarregaMesas();
    // The loop walks a copy, since an error message from FechaMesa leaves time for the timer to
    // refill cdsMesas underneath it.
    for (const LinhaMesa &m : QList<LinhaMesa>(cdsMesas))
        if (m.status == 1 && m.valor == Currency() && m.codigo > 0)
            FechaMesa(m.codigo);
    CarregaMesas();
}

void TFrmMesas::FecharMesaOcupada(int linha)
{
    // The row is tested first, so the password is not asked for when no table is selected.
    if (linha < 0 || linha >= cdsMesas.size() || !PedeSenhaEspecial(QStringLiteral("X44151")))
        return;
    const LinhaMesa m = cdsMesas[linha];
    // Free rows have a zero total too, so whatever passes this test is an open account with a real
    // code, which FechaMesa needs.
    if (m.valor == Currency()) {
        MensagemAtencao(QStringLiteral("Mesa sem itens não precisa ser fechada!"));
        return;
    }
    if (Pergunta(QStringLiteral("Deseja fechar essa mesa aberta?")) == IDNO)
        return;
    FechaMesa(m.codigo);
    CarregaMesas();
}

// ---- Table and items -----------------------------------------------------------------------------

bool TFrmMesas::FocoSemSaida() const
{
    // By the time a field receives its focus-out event, Qt already reports the widget taking over.
    // A move to one of these means the operator is leaving the entry, so its look-up is skipped;
    // BtnGravar is not among them, and going there still completes the fields.
    QWidget *f = QApplication::focusWidget();
    return f && (f == BtnSair || f == BtnConsMesas || f == BtnTransfMesa || f == BtnConferencia || f == BtnRecebimento ||
                 f == gridMesas || f == DBGrid1 || f == CheckManterMesa);
}

// Has three outcomes for a typed number: an open account is loaded, a number that may not start an
// account is refused, and any other one is opened after a question. It runs both on leaving the
// field and on Enter.
void TFrmMesas::EdtMesaExit()
{
    // Messages, questions and the setFocus calls below can make the field lose focus again;
    // m_emSaida stops that from starting a second look-up inside the first.
    if (m_emSaida || FocoSemSaida())
        return;
    if (EdtMesa->text().trimmed().isEmpty()) {
        EdtMesa->setFocus(Qt::OtherFocusReason);
        return;
    }
    // A phone number or a delivery order with no open tab is no table to
    // start here (the list's table 0 still is).
    const QString digitado = EdtMesa->text();
    const int conta = NumeroDigitadoConta(digitado);
    m_emSaida = true;
    LimpaItens();
    if (conta >= 0)
        BuscaMesa();
    // When the number was refused above, BuscaMesa did not run and iCodigoMesa may still hold the
    // previous table, so conta has to be tested again here.
    if (conta >= 0 && iCodigoMesa > 0) {
        BuscaItens();
        pnlItem->setEnabled(true);
        EdtCodGarcon->setFocus(Qt::OtherFocusReason);
    } else if (conta < 0 || (conta > 0 && !NumeroAbreConta(conta))) {
        // LimpaTudo empties EdtMesa, which is why the refusal works from the copy in digitado.
        LimpaTudo();
        RecusaNumeroConta(digitado, false);
        EdtMesa->setFocus(Qt::OtherFocusReason);
    } else if (Pergunta(QStringLiteral("Iniciar o Atendimento da Mesa?"), QStringLiteral("Atenção")) == IDNO) {
        EdtMesa->setFocus(Qt::OtherFocusReason);
    } else {
        try {
            // The account is created and committed before any item is entered, so the table shows
            // as occupied at once, even while it is empty.
            ReiniciaTransacao(m_tr);
            NovaConta n;
            n.data = QDate::currentDate();
            n.hora = QTime::currentTime();
            n.conta = StrParaInteiro(EdtMesa->text());
            n.codCaixa = iCodCaixa;
            n.codEmpresa = iCodEmpresa;
            iCodigoMesa = AbreConta(m_tr, n);
            m_tr.commit();
            // Reading the new account back fills the code and the opening date and time, which the
            // kitchen ticket and the conference print later.
            BuscaMesa();
            pnlItem->setEnabled(true);
            EdtCodGarcon->setFocus(Qt::OtherFocusReason);
        } catch (const std::exception &) {
            m_tr.rollbackQuietly();
            MensagemAtencao(QStringLiteral("Erro ao Gravar o Registro da Mesa"));
            pnlItem->setEnabled(false);
        }
        // For a new account this shows an empty grid and zero totals. It must come before the list
        // reload, because it also stores the account's total.
        BuscaItens();
        CarregaMesas();
    }
    m_emSaida = false;
}

// Finds the open account for the number in EdtMesa and commits straight away, so no transaction
// waits on the operator. With no open account the code becomes 0 and the labels go blank, which
// EdtMesaExit reads as a table to be started.
void TFrmMesas::BuscaMesa()
{
    try {
        ReiniciaTransacao(m_tr);
        const std::optional<ContaCliente> c = LeContaAberta(m_tr, StrParaInteiro(EdtMesa->text()));
        m_tr.commit();
        iCodigoMesa = c ? c->codigo : 0;
        EdtCodigo->setText(c ? QString::number(c->codigo) : QString());
        // The opening date is kept as text, and BtnConferenciaClick parses it back with this same
        // format; changing one side alone would give it an invalid date. The time below follows
        // the same rule.
        m_dataAbertura = c ? c->dataAbertura.toString(QStringLiteral("dd/MM/yyyy")) : QString();
        m_horaAbertura = c ? c->horaAbertura.toString(QStringLiteral("hh:mm:ss")) : QString();
        LData->setText(m_dataAbertura);
        LHora->setText(m_horaAbertura);
    } catch (const std::exception &) {
        m_tr.rollbackQuietly();
        iCodigoMesa = 0;
        MensagemAtencao(QStringLiteral("Erro ao buscar a Mesa"));
    }
}

void TFrmMesas::BuscaItens()
{
    // Without an account there is nothing to sum or store, and an old grid must not stay beside a
    // new table number.
    if (iCodigoMesa <= 0) {
        m_itens.clear();
        QBuscaItens->defineItens({});
        return;
    }
    // Reading the items and storing their sum share one transaction, so the total written belongs
    // to exactly the items that were read.
    try {
        ReiniciaTransacao(m_tr);
        m_itens = ItensConta(m_tr, iCodigoMesa, FiltroItens::Todos);
        const Currency soma = SomaItens(m_itens);
        GravaTotal(m_tr, iCodigoMesa, soma);
        m_tr.commit();
        QBuscaItens->defineItens(m_itens);
        if (!m_itens.isEmpty()) {
            // The newest item becomes the current row, so Cancelar applies to it unless the
            // operator picks another.
            DBGrid1->selectRow(int(m_itens.size()) - 1);
            // The waiter of the last item is proposed for the next one. Only the code is filled
            // in; the name comes when the waiter field is left.
            if (m_itens.last().codVendedor > 0)
                EdtCodGarcon->setText(QString::number(m_itens.last().codVendedor));
        }
        EdtTotal->setValor(soma);
        // The rate is a percentage: products of 100.00 with a rate of 10 give 100.00 x (1 + 0.10)
        // = 110.00. Only the sum without service is stored on the account.
        EdtTotalTotal->setValor(soma * (Currency::fromInt(1) + cTaxaServicoMesas / Currency::fromInt(100)));
        pnlTotais->setEnabled(true);
    } catch (const std::exception &) {
        m_tr.rollbackQuietly();
        MensagemAtencao(QStringLiteral("Erro ao gravar o total da mesa"));
    }
}

void TFrmMesas::EdtCodGarconExit()
{
    // A blank waiter passes here without a message; BtnGravarClick is where a missing one stops
    // the item.
    if (FocoSemSaida() || EdtCodGarcon->text().trimmed().isEmpty() || !DM)
        return;
    BuscaGarcom(EdtCodGarcon, EdtNomeGarcon);
}

void TFrmMesas::EdtCodProExit()
{
    if (FocoSemSaida() || EdtCodPro->text().trimmed().isEmpty() || !DM)
        return;
    try {
        // The typed text is first tried as a code known to BuscaCodigoProduto, and a match
        // replaces it with the product's own code. Without a match the text stays and is taken as
        // the product code itself.
        const int porBarra = DM->BuscaCodigoProduto(EdtCodPro->text().trimmed());
        if (porBarra > 0)
            EdtCodPro->setText(QString::number(porBarra));
        PedidoPrecoMesa pedido;
        pedido.codProduto = StrParaInteiro(EdtCodPro->text());
        pedido.totalTab = EdtTotal->Valor();
        pedido.agora = DataHoraAtual();
        // The product and its price come from IBDatabase, while accounts and items live in
        // IBDatabaseServer, so m_tr cannot be used for this.
        Transaction local(&DM->IBDatabase);
        local.startReadOnly();
        const ProdutoMesa p = BuscaProdutoMesa(local, local, pedido);
        local.commit();
        if (!p.encontrado) {
            // This also clears the waiter and the note, so after an unknown product the whole
            // entry starts again.
            LimpaItens();
            MensagemAtencao(QStringLiteral("Produto não Cadastrado"));
            EdtCodPro->setFocus(Qt::OtherFocusReason);
            return;
        }
        EdtNomePro->setText(p.nome);
        EdtValor->setValor(p.preco);
        // The price may have changed under a quantity already typed, so the line total is worked
        // out again: quantity 2 at 7.50 gives 15.00.
        EdtQuantExit();
    } catch (const std::exception &) {
        MensagemAtencao(QStringLiteral("Erro ao buscar o produto"));
        EdtCodPro->setFocus(Qt::OtherFocusReason);
    }
}

void TFrmMesas::EdtQuantExit()
{
    // Only negative quantities are stopped here, and the line total then keeps its earlier value.
    // BtnGravarClick makes its own check of quantity and price before saving.
    if (EdtQuant->Valor() < Currency()) {
        MensagemAtencao(QStringLiteral("Quantidade menor que zero"));
        EdtQuant->setFocus(Qt::OtherFocusReason);
        return;
    }
    EdtTotalItem->setValor(TotalItem(EdtQuant->Valor(), EdtValor->Valor()));
}

// Stores the item first and prints the kitchen ticket afterwards. The two are kept apart on
// purpose of order: a printer failure is reported, but the item stays on the account.
void TFrmMesas::BtnGravarClick()
{
    if (!ItemTemQuantidadeEValor(EdtQuant, EdtValor, EdtCodPro))
        return;
    const int codProduto = StrParaInteiro(EdtCodPro->text());
    try {
        // Thrown before anything is inserted, and caught below with the database errors, so a
        // missing waiter ends in the same message and leaves the typed fields in place.
        if (EdtCodGarcon->text().trimmed().isEmpty())
            throw std::runtime_error("Garçon não informado");
        ReiniciaTransacao(m_tr);
        NovoItem i;
        i.codigo = iCodigoMesa;
        i.codProduto = codProduto;
        i.codVendedor = StrParaInteiro(EdtCodGarcon->text());
        i.quant = EdtQuant->Valor();
        i.valor = EdtValor->Valor();
        i.codEmpresa = iCodEmpresa;
        i.comObservacao = true;
        // The editor separates lines with a bare line feed; the note is stored with carriage
        // return and line feed.
        i.observacao = mmObservacao->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        InsereItem(m_tr, i);
        m_tr.commit();
    } catch (const std::exception &) {
        m_tr.rollbackQuietly();
        MensagemAtencao(QStringLiteral("Erro ao Gravar o Item"));
        EdtCodPro->setFocus(Qt::OtherFocusReason);
        // Leaving here keeps the kitchen from receiving a ticket for an item that was not stored.
        return;
    }
    try {
        // Must run before the fields are cleared, because the ticket takes the quantity, the note
        // and the waiter from the form.
        ImprimePedido(codProduto);
    } catch (const std::exception &e) {
        MensagemAtencao(QStringLiteral("Erro ao imprimir o pedido\r") + QString::fromUtf8(e.what()));
    }
    // When the table is kept, the waiter stays and the next product can be typed at once;
    // otherwise the whole entry is cleared and the focus returns to the table number.
    if (CheckManterMesa->isChecked()) {
        BuscaItens();
        EdtCodPro->clear();
        EdtNomePro->clear();
        mmObservacao->clear();
        EdtValor->setValor(Currency());
        EdtTotalItem->setValor(Currency());
        EdtQuant->setValor(Currency::fromInt(1));
        EdtCodPro->setFocus(Qt::OtherFocusReason);
    } else {
        // BuscaItens proposes a waiter code, so LimpaItens has to come after it or that code would
        // remain in the field.
        BuscaItens();
        LimpaItens();
        EdtMesa->setFocus(Qt::OtherFocusReason);
    }
    CarregaMesas();
}

// Cancels the item selected in the grid, not the one being typed. With no current row the model
// gives no item and nothing happens.
void TFrmMesas::BtnCancelarClick()
{
    const ItemConta *item = QBuscaItens->item(DBGrid1->currentIndex().row());
    if (!item)
        return;
    // The password is asked for only after the operator has answered yes.
    if (Pergunta(QStringLiteral("Confirma o Cancelamento do Item?"), QStringLiteral("Atenção")) != IDYES ||
        !PedeSenhaEspecial(QStringLiteral("S93903")))
        return;
    const int codigo = item->codigo, ordem = item->ordem;
    try {
        ReiniciaTransacao(m_tr);
        CancelaItem(m_tr, codigo, ordem);
        m_tr.commit();
    } catch (const std::exception &) {
        m_tr.rollbackQuietly();
        MensagemAtencao(QStringLiteral("Erro ao Cancelar o Item"));
    }
    // Runs after a failure too: it shows what the database really holds and stores the total
    // without a cancelled item.
    BuscaItens();
    LimpaItens();
    EdtMesa->setFocus(Qt::OtherFocusReason);
}

// Prints the kitchen ticket for the item just saved, on the printer of the product's section.
// Errors are left to BtnGravarClick, which reports them.
void TFrmMesas::ImprimePedido(int codProduto)
{
    Transaction tr(&DM->IBDatabaseServer);
    tr.startReadOnly();
    const SecaoProduto s = BuscaSecaoProduto(tr, codProduto);
    // The read is finished before printing starts, so a slow printer holds no transaction open.
    tr.commit();
    // A product with no section, or a section with no printer, simply gets no ticket; this is not
    // treated as an error.
    if (!s.encontrada || s.impressoraPedido.isEmpty())
        return;
    TicketSecao t;
    t.titulo = QStringLiteral("Pedido - ") + s.nomeSecao;
    t.atendimento = QStringLiteral("Atendimento: ") + QString::number(iCodigoMesa);
    t.numero = QStringLiteral("Mesa: ") + Zeros(StrParaInteiro(EdtMesa->text()), 3);
    t.emissao = QStringLiteral("Data Abertura: ") + m_dataAbertura + QStringLiteral("   Hora Abertura: ") + m_horaAbertura;
    t.hora = QStringLiteral("Hora: ") + QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
    t.cabecalho << sNomeFantasia;
    if (config.cabecalhoComanda)
        t.cabecalho << sEnderecoEmpresa << sBairroEmpresa << sTelefoneEmpresa << sEmailEmpresa;
    if (config.vendedorComanda)
        t.vendedor = QStringLiteral("Garçon: ") + EdtCodGarcon->text() + QLatin1Char(' ') + EdtNomeGarcon->text();
    t.produtos.append({QStringLiteral("Cod.: ") + QString::number(codProduto), s.nomeProduto,
                       QStringLiteral("Qtd.: ") + EdtQuant->text(), mmObservacao->toPlainText()});
    ImprimeTicket(*MontaTicketSecao(t), s.impressoraPedido);
}

void TFrmMesas::BtnConferenciaClick()
{
    // F5 arrives here even when the button is hidden. isVisibleTo(this) is false for a button that
    // was hidden explicitly, so the shortcut obeys the same restriction as the button.
    if (!BtnConferencia->isVisibleTo(this) || iCodigoMesa <= 0)
        return;
    const int conta = StrParaInteiro(EdtMesa->text());
    try {
        // Type 1 prints text lines and stamps the account, type 2 prints a graphic ticket without
        // stamping it, and any other value prints nothing.
        if (config.confMesaTipoImpressao == 1) {
            LimpaTextoGerencial();
            for (const QString &l : LinhasConferenciaComanda(conta, QDate::fromString(m_dataAbertura, QStringLiteral("dd/MM/yyyy")),
                                                             QTime::fromString(m_horaAbertura, QStringLiteral("hh:mm:ss")),
                                                             m_itens, true))
                AdicionaLinhaGerencial(l);
            ImprimeTextoGerencial(QString(), 80);
            // The inner try gives the stamp its own message: by then the paper is already printed,
            // so a database error must not be reported as a printing one.
            try {
                ReiniciaTransacao(m_tr);
                CarimbaConferencia(m_tr, iCodigoMesa, StrParaInteiro(RetornaCodigoVenda()), iCodCaixa);
                m_tr.commit();
            } catch (const std::exception &) {
                m_tr.rollbackQuietly();
                MensagemAtencao(QStringLiteral("Erro ao atualizar a Mesa com o COO e Num.ECF"));
            }
        } else if (config.confMesaTipoImpressao == 2) {
            ConferenciaGrafica g;
            g.logo = CarregaLogo(QStringLiteral("c:\\LogoMesa.png"));
            g.empresa = sNomeFantasia;
            g.dadosEmpresa = {sEnderecoEmpresa, sBairroEmpresa, sTelefoneEmpresa, sEmailEmpresa};
            g.numero = QStringLiteral("Mesa: ") + Zeros(conta, 3);
            g.abertura = QStringLiteral("Data Abertura: ") + m_dataAbertura + QStringLiteral("  Hora Abertura: ") +
                         m_horaAbertura;
            Currency soma;
            // Items are grouped only for the printout; m_itens and the grid keep the separate
            // lines.
            for (const ItemConta &i : AgrupaItens(m_itens)) {
                g.linhas.append({i.nomeProduto,
                                 FormatFloat(QStringLiteral(",#0.###"), i.quant) + QStringLiteral(" x ") +
                                     FormatFloat(QStringLiteral("#0.00"), i.valor),
                                 i.total(), QString(), i.contaOrigem});
                soma += i.total();
            }
            g.valores.subtotal = soma;
            // Service is worked out on the printed sum: 85.50 at a rate of 10 gives 85.50 x 10 /
            // 100 = 8.55, and a total of 94.05.
            g.valores.servico = soma * cTaxaServicoMesas / Currency::fromInt(100);
            g.valores.total = soma + g.valores.servico;
            ImprimeTicket(*MontaConferenciaSimples(g), config.confMesaImpressoraPadrao);
        }
    } catch (const std::exception &e) {
        MensagemAtencao(QStringLiteral("Erro ao imprimir a conferência\r") + QString::fromUtf8(e.what()));
    }
}

// Hands the account to the sales screen through global variables, so they must all be set before
// that screen is opened. When fiscal is false, the document model is switched to non-fiscal for
// the length of the call.
void TFrmMesas::EnviaMesaParaVenda(bool fiscal)
{
    if (!BtnRecebimento->isVisibleTo(this) || iCodigoMesa <= 0)
        return;
    // The sale takes the waiter of the first item, whatever waiters served the later ones.
    if (!m_itens.isEmpty())
        iCodVendedorMesa = m_itens.first().codVendedor;
    try {
        ReiniciaTransacao(m_tr);
        const std::optional<ContaCliente> c = LeConta(m_tr, iCodigoMesa);
        m_tr.commit();
        iCooConferenciaMesa = c ? c->coo : 0;
        iCaixaConferenciaMesa = c ? c->codCaixa : 0;
    } catch (const std::exception &) {
        m_tr.rollbackQuietly();
        MensagemAtencao(QStringLiteral("Erro ao buscar o COO e Num.ECF da mesa"));
        // Zeros replace values left by an earlier table, and the sale goes on without the
        // conference data.
        iCooConferenciaMesa = iCaixaConferenciaMesa = 0;
    }
    iCodContaCliente = iCodigoMesa;
    const int modeloAntes = iModeloDocumento;
    if (!fiscal)
        iModeloDocumento = iModeloDocumentoCaixa = MODELO_NAO_FISCAL;
    PedidoTela p;
    p.tag = 1;
    ExecutaTelaModal(Telas::VendasCaixa, this, p);
    // The modal call returns only when the sales screen has closed, so the model is restored after
    // its use. Without this, later sales would stay non-fiscal.
    iModeloDocumento = iModeloDocumentoCaixa = modeloAntes;
    // The account may have been settled in the sales screen, so the list is read again at once
    // instead of at the next timer tick.
    CarregaMesas();
}

void TFrmMesas::BtnConsMesasClick()
{
    if (!BtnConsMesas->isVisibleTo(this))
        return;
    ExecutaTelaModal(QStringLiteral("TFrmConsMesasAbertas"), this, PedidoDoChamador(this));
    EdtMesa->setFocus(Qt::OtherFocusReason);
}

void TFrmMesas::BtnTransfMesaClick()
{
    if (!BtnTransfMesa->isVisibleTo(this))
        return;
    ExecutaTelaModal(QStringLiteral("TFrmTransfMesa"), this, PedidoDoChamador(this, 1));
    // A transfer can free one table and occupy another, so the colours are refreshed right away.
    CarregaMesas();
}

// Returns true when the key has been dealt with and false to leave it to the normal handling. The
// alvo parameter is the widget the key was meant for, which decides what F2 and Enter do.
bool TFrmMesas::FormKeyDown(QKeyEvent *ke, QWidget *alvo)
{
    const int k = ke->key();
    switch (k) {
    case Qt::Key_Escape:
        close();
        return true;
    case Qt::Key_F4:
        LimpaTudo();
        return true;
    case Qt::Key_F5:
        BtnConferenciaClick();
        return true;
    case Qt::Key_F6:
        // F6 alone receives the table as a fiscal sale, and CTRL+F6 as a non-fiscal one.
        EnviaMesaParaVenda(!(ke->modifiers() & Qt::ControlModifier));
        return true;
    case Qt::Key_F7:
        BtnConsMesasClick();
        return true;
    case Qt::Key_F8:
        BtnTransfMesaClick();
        return true;
    case Qt::Key_F2:
        if (alvo == EdtCodPro) {
            ProdutoCapturado cap;
            if (ConsultaProdutoVenda(this, 0, QString(), cap) && cap.codProduto > 0) {
                EdtCodPro->setText(QString::number(cap.codProduto));
                // Only the code is filled in; the name and price are looked up when the operator
                // leaves the product field, as with a typed code.
                EdtCodPro->setFocus(Qt::OtherFocusReason);
            }
            return true;
        }
        if (alvo == EdtCodGarcon) {
            int codigo = 0;
            QString nome;
            if (ConsultaVendedorVenda(this, codigo, nome)) {
                EdtCodGarcon->setText(QString::number(codigo));
                EdtNomeGarcon->setText(nome);
                // The look-up already supplied both code and name, so the focus moves on to the
                // product.
                EdtCodPro->setFocus(Qt::OtherFocusReason);
            }
            return true;
        }
        return false;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // This test must precede the general Enter handling, which would otherwise take CTRL+ENTER
        // before a line could be added to the note.
        if (alvo == mmObservacao && (ke->modifiers() & Qt::ControlModifier)) {
            mmObservacao->insertPlainText(QStringLiteral("\n"));
            return true;
        }
        // EdtMesaExit chooses the next focus itself: the waiter when there is an account, the same
        // field after a refusal or a no. The general advance on Enter would override that.
        if (alvo == EdtMesa) {
            EdtMesaExit();
            return true;
        }
        return EnterAvancaOuPressiona(this, ke, alvo);
    default:
        return false;
    }
}

// Runs a field's Exit method when the user leaves it, and still passes the event on so the widget
// handles its own loss of focus. A blank table number is ignored here, so the operator can move
// away without being sent back.
bool TFrmMesas::eventFilter(QObject *watched, QEvent *event)
{
    if (SaidaDoUsuario(event)) {
        if (watched == EdtMesa && !EdtMesa->text().trimmed().isEmpty())
            EdtMesaExit();
        else if (watched == EdtCodGarcon)
            EdtCodGarconExit();
        else if (watched == EdtCodPro)
            EdtCodProExit();
        else if (watched == EdtQuant)
            EdtQuantExit();
    } else if (watched == mmObservacao && NotaEmMaiusculas(mmObservacao, event)) {
        // The note's event was already handled while putting the text in upper case; passing it on
        // would enter the text twice.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Closing the window, ESC and Sair all end here, because QDialog turns a close into a reject. The
// timers stop first, so no reload runs on a closed form, and m_tr is ended before the dialog
// finishes.
void TFrmMesas::done(int r)
{
    Timer1->stop();
    Timer2->stop();
    EncerraTransacao(m_tr);
    QDialog::done(r);
}
