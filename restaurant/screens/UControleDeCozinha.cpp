/*
 * Polls one database at two paces: FilaProducao fills the queue grid and EmProducao fills the
 * slots, each list read in its own read-only transaction. Taking a queued line and finishing one
 * in production are separate write transactions, after which AtualizaTimer reads both lists again,
 * so the board shows what the database holds rather than what was clicked. MostraFila gives grid
 * row r the item qProd[r], which is how the cursor leads to an item. A slot stores no item: the
 * code and order shown in its labels are what its button reads back.
 */
#include "restaurant/screens/UControleDeCozinha.h"

#include "core/data/UDM.h"
#include "core/routines/Globais.h"
#include "core/routines/Mensagens.h"
#include "core/routines/untFuncoes.h"
#include "restaurant/data/RegrasMesa.h"
#include "restaurant/screens/ApoioTelasMesa.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

using pdv::db::Transaction;

// Becomes null by itself when the window is deleted, which closing it brings about through
// WA_DeleteOnClose. Check it before use.
QPointer<TfrmControleDeCozinha> frmControleDeCozinha;

// ---- One slot --------------------------------------------------------------------------------

TfraProdProducao::TfraProdProducao(QWidget *parent, pdv::db::Database *banco)
    : QFrame(parent), m_banco(banco ? banco : &DM->IBDatabaseServer)
{
    setObjectName(QStringLiteral("fraProdProducao"));
    setFrameShape(QFrame::StyledPanel);
    setMinimumSize(300, 200);
    auto *g = new QGridLayout(this);
    lblNomePro = new QLabel(this);
    lblNomePro->setObjectName(QStringLiteral("lblNomePro"));
    QFont f = lblNomePro->font();
    f.setPointSize(16);
    f.setBold(true);
    lblNomePro->setFont(f);
    lblNomePro->setWordWrap(true);
    lblQtd = new QLabel(this);
    lblQtd->setObjectName(QStringLiteral("lblQtd"));
    lblQtd->setFont(f);
    mmObservacao = new QPlainTextEdit(this);
    mmObservacao->setObjectName(QStringLiteral("mmObservacao"));
    mmObservacao->setReadOnly(true);
    mmObs = new QPlainTextEdit(this);
    mmObs->setObjectName(QStringLiteral("mmObs"));
    mmObs->setReadOnly(true);
    lblOrdemPro = new QLabel(this);
    lblOrdemPro->setObjectName(QStringLiteral("lblOrdemPro"));
    lblCodigo = new QLabel(this);
    lblCodigo->setObjectName(QStringLiteral("lblCodigo"));
    btnProduzir = new QPushButton(QStringLiteral("Finalizar"), this);
    btnProduzir->setObjectName(QStringLiteral("btnProduzir"));
    btnProduzir->setMinimumHeight(40);
    g->addWidget(lblNomePro, 0, 0, 1, 4);
    g->addWidget(new QLabel(QStringLiteral("Qtd.:"), this), 1, 0);
    g->addWidget(lblQtd, 1, 1, 1, 3);
    g->addWidget(mmObservacao, 2, 0, 1, 2);
    g->addWidget(mmObs, 2, 2, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Ordem Pro:"), this), 3, 0);
    g->addWidget(lblOrdemPro, 3, 1);
    g->addWidget(new QLabel(QStringLiteral("Codigo:"), this), 3, 2);
    g->addWidget(lblCodigo, 3, 3);
    g->addWidget(btnProduzir, 4, 0, 1, 4);
}

// Blanking the code and order labels matters most: they are the key btnProduzirClick works with,
// so an emptied slot must not keep the previous line's.
void TfraProdProducao::Limpa()
{
    lblNomePro->clear();
    lblQtd->clear();
    mmObservacao->clear();
    mmObs->clear();
    lblOrdemPro->clear();
    lblCodigo->clear();
}

// The code and order must go in as plain numbers, since btnProduzirClick converts these two labels
// back to integers.
void TfraProdProducao::Mostra(const ItemProducao &i)
{
    lblCodigo->setText(QString::number(i.codigo));
    lblOrdemPro->setText(QString::number(i.ordem));
    lblNomePro->setText(i.nomeProduto);
    lblQtd->setText(i.quant);
    mmObservacao->setPlainText(i.observacao);
    mmObs->setPlainText(i.obsConta);
}

bool TfraProdProducao::btnProduzirClick()
{
    const int codigo = StrParaInteiro(lblCodigo->text()), ordem = StrParaInteiro(lblOrdemPro->text());
    // Code 0 stands for a slot with no line: nothing is written, and the false result spares the
    // board a reload.
    if (codigo == 0)
        return false;
    try {
        Transaction tr(m_banco);
        tr.startTransaction();
        // The result is returned only after the commit, so the board is not told of a finished
        // line that the database did not keep.
        const bool feito = FinalizaItem(tr, codigo, ordem, iCodUsuario, QDateTime::currentDateTime());
        tr.commit();
        return feito;
    } catch (const std::exception &) {
        MensagemAtencao(QStringLiteral("Erro ao Finalizar Produção do Item"));
        return false;
    }
}

// ---- The board --------------------------------------------------------------------------------

TfrmControleDeCozinha::TfrmControleDeCozinha(QWidget *parent, pdv::db::Database *banco)
    : QWidget(parent), m_banco(banco ? banco : &DM->IBDatabaseServer)
{
    setObjectName(QStringLiteral("frmControleDeCozinha"));
    setWindowTitle(QStringLiteral("Controle de Cozinha"));
    OcupaTelaInteira(this);
    setAttribute(Qt::WA_DeleteOnClose);
    // The newest board takes over the global pointer, even if an earlier one is still open.
    frmControleDeCozinha = this;
    auto *l = new QVBoxLayout(this);
    auto *topo = new QHBoxLayout;
    lblTitulo = new QLabel(this);
    lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
    QFont f = lblTitulo->font();
    f.setPointSize(18);
    f.setBold(true);
    lblTitulo->setFont(f);
    btnSair = new QPushButton(QStringLiteral("Sair"), this);
    btnSair->setObjectName(QStringLiteral("btnSair"));
    topo->addWidget(lblTitulo, 1);
    topo->addWidget(btnSair);
    l->addLayout(topo);
    auto *meio = new QHBoxLayout;
    auto *fila = new QVBoxLayout;
    gridFila = new QTableWidget(0, 6, this);
    gridFila->setObjectName(QStringLiteral("gridFila"));
    gridFila->setHorizontalHeaderLabels({QStringLiteral("TIPO"), QStringLiteral("MESA"), QStringLiteral("PRODUTO"),
                                         QStringLiteral("QTD."), QStringLiteral("HORA"), QStringLiteral("Aguardando")});
    gridFila->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    // Column 2, the product, is left out because it stretches over whatever width these leave.
    for (auto [coluna, largura] : {std::pair{0, 45}, {1, 50}, {3, 50}, {4, 70}, {5, 85}})
        gridFila->setColumnWidth(coluna, largura);
    gridFila->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridFila->setSelectionMode(QAbstractItemView::SingleSelection);
    gridFila->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridFila->verticalHeader()->hide();
    btnProduzir = new QPushButton(QStringLiteral("Produzir"), this);
    btnProduzir->setObjectName(QStringLiteral("btnProduzir"));
    btnProduzir->setMinimumHeight(44);
    fila->addWidget(gridFila, 1);
    fila->addWidget(btnProduzir);
    meio->addLayout(fila, 1);
    auto *vagas = new QVBoxLayout;
    for (int i = 0; i < 3; ++i) {
        // m_banco was already resolved in this constructor, so slots and board work on the same
        // database.
        fraSlot[i] = new TfraProdProducao(this, m_banco);
        fraSlot[i]->setObjectName(QStringLiteral("fraProdProducao%1").arg(i + 1));
        // The click handler captures this pointer by value; the loop's i no longer exists when the
        // button is pressed.
        TfraProdProducao *slot = fraSlot[i];
        connect(slot->btnProduzir, &QPushButton::clicked, this, [this, slot] {
            if (slot->btnProduzirClick())
                AtualizaTimer();
        });
        vagas->addWidget(slot);
    }
    meio->addLayout(vagas, 1);
    l->addLayout(meio, 1);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(15000);
    connect(Timer1, &QTimer::timeout, this, &TfrmControleDeCozinha::Timer1Timer);
    TimerProducao = new QTimer(this);
    TimerProducao->setObjectName(QStringLiteral("TimerProducao"));
    TimerProducao->setInterval(3000);
    connect(TimerProducao, &QTimer::timeout, this, &TfrmControleDeCozinha::TimerProducaoTimer);
    connect(btnProduzir, &QPushButton::clicked, this, &TfrmControleDeCozinha::btnProduzirClick);
    connect(btnSair, &QPushButton::clicked, this, &QWidget::close);
    // Moving through the queue puts its next refresh off.
    connect(gridFila, &QTableWidget::currentCellChanged, this, [this] { Timer1->start(); });
    // A timer's first tick comes only after a full interval, so the first fill is left to
    // showEvent.
    Timer1->start();
    TimerProducao->start();
}

TfrmControleDeCozinha::~TfrmControleDeCozinha() = default;

// Only the first show copies the title and loads the lists, so a window title set between
// construction and show still reaches lblTitulo. Later shows rely on the timers.
void TfrmControleDeCozinha::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_mostrado) {
        m_mostrado = true;
        lblTitulo->setText(windowTitle());
        AtualizaTimer();
    }
}

void TfrmControleDeCozinha::closeEvent(QCloseEvent *event)
{
    // The deletion asked for by WA_DeleteOnClose comes later, from the event loop; stopping the
    // timers keeps a tick from querying in between.
    Timer1->stop();
    TimerProducao->stop();
    QWidget::closeEvent(event);
}

void TfrmControleDeCozinha::Timer1Timer()
{
    try {
        Transaction tr(m_banco);
        tr.startReadOnly();
        qProd = FilaProducao(tr);
        tr.commit();
    } catch (const std::exception &) {
        // The last list stays; the next tick tries again.
        return;
    }
    MostraFila();
}

// Rebuilds the grid from qProd and puts the cursor back by row number, not by item: when a line
// above leaves the queue, the cursor stays on its row and so meets the next item.
void TfrmControleDeCozinha::MostraFila()
{
    const int antes = gridFila->currentRow();
    // Resizing and moving the cursor here would otherwise emit currentCellChanged, which is meant
    // to signal a move by the user. Only the grid's own signals are held back; its model still
    // updates the view.
    gridFila->blockSignals(true);
    gridFila->setRowCount(int(qProd.size()));
    // One reading of the clock serves the whole pass, so the waiting times of the rows compare
    // exactly.
    const QDateTime agora = QDateTime::currentDateTime();
    for (int r = 0; r < qProd.size(); ++r) {
        const ItemProducao &i = qProd[r];
        const QStringList valores = {i.tipoDelivery,
                                     QString::number(i.conta),
                                     i.nomeProduto,
                                     i.quant,
                                     i.horaEmissao.isValid() ? i.horaEmissao.toString(QStringLiteral("hh:mm:ss")) : QString(),
                                     i.tempo(agora).toString(QStringLiteral("hh:mm:ss"))};
        for (int c = 0; c < valores.size(); ++c) {
            auto *it = new QTableWidgetItem(valores[c]);
            if (c == 0)
                it->setTextAlignment(Qt::AlignCenter);
            // Status 1 is a line already in production, the same value btnProduzirClick refuses;
            // it stays in the queue, in green.
            if (i.producaoStatus == 1)
                it->setBackground(QColor(120, 200, 120));
            // The grid owns the item and deletes the one it replaces, so refilling the cells does
            // not leak.
            gridFila->setItem(r, c, it);
        }
    }
    // With 3 lines left, a cursor that was on row 4 goes to row 2; with no cursor, -1 becomes row
    // 0. An empty list is skipped, as its upper bound would be -1.
    if (!qProd.isEmpty())
        gridFila->setCurrentCell(qBound(0, antes, int(qProd.size()) - 1), 0);
    gridFila->blockSignals(false);
    // Restarting gives a full interval from this refresh, also when it came from a button and not
    // from the timer.
    Timer1->start();
}

void TfrmControleDeCozinha::TimerProducaoTimer()
{
    try {
        Transaction tr(m_banco);
        tr.startReadOnly();
        qProdProducao = EmProducao(tr);
        tr.commit();
    } catch (const std::exception &) {
        return;
    }
    // Clearing first blanks the slots beyond the end of the list: with two lines in production,
    // the third slot stays empty.
    for (int i = 0; i < 3; ++i) {
        fraSlot[i]->Limpa();
        if (i < qProdProducao.size())
            fraSlot[i]->Mostra(qProdProducao[i]);
    }
}

// Both calls catch their own database errors, so a failed read of the slots does not stop the
// queue from being read.
void TfrmControleDeCozinha::AtualizaTimer()
{
    TimerProducaoTimer();
    Timer1Timer();
}

void TfrmControleDeCozinha::btnProduzirClick()
{
    const int r = gridFila->currentRow();
    // Row -1 means there is no cursor, as on an empty queue.
    if (r < 0 || r >= qProd.size())
        return;
    // A copy, so that a reload replacing qProd cannot invalidate the item while this method uses
    // it.
    const ItemProducao i = qProd[r];
    // A quick check on a list that may be seconds old; the result of ProduzItem is what settles
    // whether the line was taken.
    if (i.producaoStatus == 1) {
        MensagemAtencao(QStringLiteral("Produto em Produção"));
        return;
    }
    try {
        Transaction tr(m_banco);
        tr.startTransaction();
        const bool tomou = ProduzItem(tr, i.codigo, i.ordem, iCodUsuario, QDateTime::currentDateTime());
        tr.commit();
        // Another board took it a moment ago.
        if (!tomou)
            MensagemAtencao(QStringLiteral("Produto em Produção"));
    } catch (const std::exception &) {
        MensagemAtencao(QStringLiteral("Erro ao Produzir o Item"));
    }
    // Runs after a refusal or an error too, since those are the cases where the list on screen is
    // likely out of date.
    AtualizaTimer();
}
