/*
 * Runs two dialogs that move open tabs to another table number: one for a single table, one for a
 * group of cards. Each reads the lines for its grid in a short read-only transaction, and the move
 * is a separate transaction around TransfereMesa or FechaFichas. The grids are previews: the move
 * receives table numbers, not the rows on screen. The chosen number then goes to the caller's
 * EdtMesa through EscreveMesaChamador and the dialog closes with accept. The opener has to set
 * Chamador, and Tag where the dialog has one, before the user reaches that step.
 */
#include "restaurant/screens/UTransfMesa.h"

#include "core/data/UDM.h"
#include "core/routines/Globais.h"
#include "core/routines/Mensagens.h"
#include "core/routines/TeclasForm.h"
#include "core/routines/untFuncoes.h"
#include "platform/db/Query.h"
#include "restaurant/data/ImpressaoMesa.h"
#include "restaurant/data/RegrasMesa.h"
#include "restaurant/data/TransfereMesas.h"
#include "restaurant/screens/ApoioTelasMesa.h"
#include "restaurant/screens/ModeloItensConta.h"
#include "sale/screens/EditValor.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

using pdv::db::Transaction;

// Finds the field by object name at any depth below the caller, so a caller needs no common base
// class, just a QLineEdit named EdtMesa. A null caller, or one without that field, is left
// untouched. setText causes no focus change, so an exit handler of the field does not run because
// of this call.
void EscreveMesaChamador(QObject *chamador, int mesa)
{
    if (!chamador)
        return;
    if (auto *e = chamador->findChild<QLineEdit *>(QStringLiteral("EdtMesa")))
        e->setText(QString::number(mesa));
}

namespace {

// Builds the read-only, whole-row grid that both dialogs use; the parent owns the view, and the
// model stays owned by whoever created it.
QTableView *Grade(QWidget *pai, ModeloItensConta *modelo)
{
    auto *g = new QTableView(pai);
    g->setObjectName(QStringLiteral("DBGrid1"));
    g->setModel(modelo);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->hide();
    // Column 2 takes the spare width. The section has to exist already, so the model is set first
    // and must bring at least three columns. In the cards dialog index 2 is PRODUTO, after FX and
    // COD.
    g->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    return g;
}

} // namespace

// ---- Transfer -----------------------------------------------------------------------------------

TFrmTransfMesa::TFrmTransfMesa(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmTransfMesa"));
    setWindowTitle(QStringLiteral("Transferência de Mesa"));
    auto *l = new QVBoxLayout(this);
    auto *topo = new QHBoxLayout;
    EdtOrigem = new QLineEdit(this);
    EdtOrigem->setObjectName(QStringLiteral("EdtOrigem"));
    EdtDestino = new QLineEdit(this);
    EdtDestino->setObjectName(QStringLiteral("EdtDestino"));
    // The pattern keeps out signs and letters but accepts an empty text, so the button handlers
    // still test for empty fields themselves.
    for (QLineEdit *e : {EdtOrigem, EdtDestino}) {
        e->setAlignment(Qt::AlignRight);
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), e));
    }
    BtnOK = new QPushButton(QStringLiteral("Carregar Itens"), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    topo->addWidget(new QLabel(QStringLiteral("Mesa Origem"), this));
    topo->addWidget(EdtOrigem);
    topo->addWidget(new QLabel(QStringLiteral("Mesa Destino"), this));
    topo->addWidget(EdtDestino);
    topo->addWidget(BtnOK);
    l->addLayout(topo);
    QItens = new ModeloItensConta(ModeloItensConta::ColunasDaMesa(), this);
    DBGrid1 = Grade(this, QItens);
    l->addWidget(DBGrid1, 1);
    auto *rodape = new QHBoxLayout;
    rodape->addWidget(new QLabel(QStringLiteral("ESC p/Sair"), this), 1);
    BtnTransfTudo = new QPushButton(QStringLiteral("&Transferir Tudo"), this);
    BtnTransfTudo->setObjectName(QStringLiteral("BtnTransfTudo"));
    BtnSair = new QPushButton(QStringLiteral("&Sair"), this);
    BtnSair->setObjectName(QStringLiteral("BtnSair"));
    rodape->addWidget(BtnTransfTudo);
    rodape->addWidget(BtnSair);
    l->addLayout(rodape);
    connect(BtnOK, &QPushButton::clicked, this, &TFrmTransfMesa::BtnOKClick);
    connect(BtnTransfTudo, &QPushButton::clicked, this, &TFrmTransfMesa::BtnTransfTudoClick);
    connect(BtnSair, &QPushButton::clicked, this, &QDialog::reject);
    EdtDestino->installEventFilter(this);
    // Escape is taken before the shared Enter handling, and true marks the key as used. Other keys
    // get whatever answer EnterAvancaOuPressiona returns.
    new TeclasForm(this, [this](QKeyEvent *ke, QWidget *alvo) {
        if (ke->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
        return EnterAvancaOuPressiona(this, ke, alvo);
    });
    resize(760, 480);
}

// Rejects a destination equal to the origin, with a message and the focus put back on the field.
// An empty destination passes, because the user may just be moving between fields; the buttons
// check for that case. It serves both the focus change in eventFilter, which ignores the result,
// and BtnTransfTudoClick, which stops on false.
bool TFrmTransfMesa::EdtDestinoExit()
{
    if (!EdtDestino->text().trimmed().isEmpty() && EdtOrigem->text().trimmed() == EdtDestino->text().trimmed()) {
        MensagemAtencao(QStringLiteral("A mesa destino não pode ser igual a mesa origem"));
        EdtDestino->setFocus(Qt::OtherFocusReason);
        return false;
    }
    return true;
}

bool TFrmTransfMesa::eventFilter(QObject *watched, QEvent *event)
{
    // Qt has already recorded the new focus widget when the old one gets its focus-out, so
    // focusWidget() tells where the user is going. Heading for BtnSair skips the check, otherwise
    // the message would pull the focus back from someone who only wants to leave.
    if (watched == EdtDestino && SaidaDoUsuario(event) && QApplication::focusWidget() != BtnSair)
        EdtDestinoExit();
    return QDialog::eventFilter(watched, event);
}

// Fills the grid with the origin table's lines and changes nothing in the database. Loading is
// optional: BtnTransfTudoClick does not look at the grid.
void TFrmTransfMesa::BtnOKClick()
{
    if (EdtOrigem->text().trimmed().isEmpty() || EdtDestino->text().trimmed().isEmpty()) {
        MensagemAtencao(QStringLiteral("Verifique os números das Mesas"));
        EdtOrigem->setFocus(Qt::OtherFocusReason);
        return;
    }
    try {
        Transaction tr(&DM->IBDatabaseServer);
        tr.startReadOnly();
        const int codigo = MesaAberta(tr, StrParaInteiro(EdtOrigem->text()));
        // MesaAberta gives 0 when the table has no open tab. The empty list then clears the rows
        // of a table loaded earlier, so they cannot be taken for this one's.
        QItens->defineItens(codigo ? ItensConta(tr, codigo) : QList<ItemConta>());
        tr.commit();
    } catch (const std::exception &e) {
        MensagemAtencao(QStringLiteral("Erro ao buscar os itens da mesa\r") + QString::fromUtf8(e.what()));
    }
}

// Works in four steps: check the fields, look up both tabs, ask, then move. The lookup decides
// which question is asked, so it has to come before it.
void TFrmTransfMesa::BtnTransfTudoClick()
{
    if (EdtOrigem->text().trimmed().isEmpty()) {
        MensagemAtencao(QStringLiteral("Digite a Mesa Origem"));
        EdtOrigem->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (EdtDestino->text().trimmed().isEmpty()) {
        MensagemAtencao(QStringLiteral("Digite a Mesa Destino"));
        EdtDestino->setFocus(Qt::OtherFocusReason);
        return;
    }
    // A table is never joined into itself.
    if (!EdtDestinoExit())
        return;
    const int origem = StrParaInteiro(EdtOrigem->text()), destino = StrParaInteiro(EdtDestino->text());
    int deOrigem = 0, deDestino = 0;
    try {
        // This transaction ends with its block, before any message appears, so none stays open
        // while the user thinks about the answer. The move below starts its own.
        Transaction tr(&DM->IBDatabaseServer);
        tr.startReadOnly();
        deOrigem = MesaAberta(tr, origem);
        deDestino = MesaAberta(tr, destino);
        tr.commit();
    } catch (const std::exception &) {
    }
    if (deOrigem == 0) {
        MensagemAtencao(QStringLiteral("Mesa de Origem não Aberta"));
        EdtOrigem->setFocus(Qt::OtherFocusReason);
        return;
    }
    // An open tab at the destination turns the move into a join. With destination 12 and a tab
    // open there, the question is "Mesa 12 Ocupada, Deseja juntar as Mesas?"; with none it is the
    // plain confirmation. The flag only selects texts and whether success is announced, as
    // TransfereMesa gets just the two table numbers.
    const bool juntar = deDestino != 0;
    const bool sim =
        juntar ? Pergunta(QStringLiteral("Mesa %1 Ocupada, Deseja juntar as Mesas?").arg(destino)) == IDYES
               : Pergunta(QStringLiteral("Confirma a transferência da mesa?")) == IDYES;
    if (sim) {
        try {
            Transaction tr(&DM->IBDatabaseServer);
            tr.startTransaction();
            TransfereMesa(tr, origem, destino);
            tr.commit();
            if (!juntar)
                MensagemInformacao(QStringLiteral("Troca efetuada com sucesso"));
        } catch (const std::exception &) {
            MensagemAtencao(juntar ? QStringLiteral("Erro ao Juntar as Mesas") : QStringLiteral("Erro ao Transferir a Mesa"));
        }
    }
    EscreveMesaChamador(Chamador, destino);
    // Setting the text did not run the caller's exit handling, so it is called by name once the
    // new number is in the field. The name is resolved at run time: EdtMesaExit must be a slot or
    // invokable in the caller, and renaming it there would not fail to compile here.
    if (Tag == 1 && Chamador)
        QMetaObject::invokeMethod(Chamador, "EdtMesaExit");
    accept();
}

// ---- Several cards into one table -------------------------------------------------------------------

TfrmMesasAtendimentoCapturaMesas::TfrmMesasAtendimentoCapturaMesas(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmMesasAtendimentoCapturaMesas"));
    setWindowTitle(QStringLiteral("Fechamento de Varias Mesas"));
    auto *l = new QVBoxLayout(this);
    auto *topo = new QHBoxLayout;
    edtFicha = new QLineEdit(this);
    edtFicha->setObjectName(QStringLiteral("edtFicha"));
    MaiusculasAoDigitar(edtFicha);
    btnCarregarFicha = new QPushButton(QStringLiteral("Carregar Ficha"), this);
    btnCarregarFicha->setObjectName(QStringLiteral("btnCarregarFicha"));
    BtnTransfItem = new QPushButton(QStringLiteral("Fechar Ficha"), this);
    BtnTransfItem->setObjectName(QStringLiteral("BtnTransfItem"));
    BtnSair = new QPushButton(QStringLiteral("&Sair"), this);
    BtnSair->setObjectName(QStringLiteral("BtnSair"));
    topo->addWidget(new QLabel(QStringLiteral("Ficha"), this));
    topo->addWidget(edtFicha, 1);
    topo->addWidget(btnCarregarFicha);
    topo->addWidget(BtnTransfItem);
    topo->addWidget(BtnSair);
    l->addLayout(topo);
    // The first column is headed FX and shows a table number instead of a line number, because
    // AtualizaFichas overwrites ordem in its copies of the lines.
    QItens = new ModeloItensConta({{ModeloItensConta::Item, QStringLiteral("FX")},
                                   {ModeloItensConta::Codigo, QStringLiteral("COD")},
                                   {ModeloItensConta::Produto, QStringLiteral("PRODUTO")},
                                   {ModeloItensConta::Quant, QStringLiteral("QTD")},
                                   {ModeloItensConta::Unitario, QStringLiteral("$ UNT")},
                                   {ModeloItensConta::Total, QStringLiteral("$ TOTAL")},
                                   {ModeloItensConta::Garcon, QStringLiteral("GARÇON")}},
                                  this);
    DBGrid1 = Grade(this, QItens);
    l->addWidget(DBGrid1, 1);
    auto *rodape = new QHBoxLayout;
    EdtTotal = new EditValor(QStringLiteral(",#0.00"), this);
    EdtTotal->setObjectName(QStringLiteral("EdtTotal"));
    EdtTotalTotal = new EditValor(QStringLiteral(",#0.00"), this);
    EdtTotalTotal->setObjectName(QStringLiteral("EdtTotalTotal"));
    // Both totals are results of AtualizaFichas, so they accept neither typing nor focus, and
    // Enter moving through the fields does not stop on them.
    for (EditValor *e : {EdtTotal, EdtTotalTotal}) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
    }
    chkTaxaGorjeta = new QCheckBox(QStringLiteral("Tx Gorjeta"), this);
    chkTaxaGorjeta->setObjectName(QStringLiteral("chkTaxaGorjeta"));
    chkTaxaCover = new QCheckBox(QStringLiteral("Tx Cover"), this);
    chkTaxaCover->setObjectName(QStringLiteral("chkTaxaCover"));
    rodape->addWidget(new QLabel(QStringLiteral("Valor Bruto:"), this));
    rodape->addWidget(EdtTotal);
    rodape->addWidget(chkTaxaGorjeta);
    rodape->addWidget(chkTaxaCover);
    rodape->addWidget(new QLabel(QStringLiteral("Valor Total:"), this));
    rodape->addWidget(EdtTotalTotal);
    l->addLayout(rodape);

    try {
        const ConfigMesa c = LeConfigMesa();
        cTaxaServico = c.taxaServico;
        cTaxaCover = c.taxaCover;
    } catch (const std::exception &) {
    }
    // A rate that is not above zero hides its box and leaves it unchecked; a configured rate
    // starts switched on.
    chkTaxaGorjeta->setVisible(cTaxaServico > Currency());
    chkTaxaGorjeta->setChecked(cTaxaServico > Currency());
    chkTaxaCover->setVisible(cTaxaCover > Currency());
    chkTaxaCover->setChecked(cTaxaCover > Currency());
    connect(btnCarregarFicha, &QPushButton::clicked, this, &TfrmMesasAtendimentoCapturaMesas::btnCarregarFichaClick);
    connect(BtnTransfItem, &QPushButton::clicked, this, &TfrmMesasAtendimentoCapturaMesas::BtnTransfItemClick);
    connect(BtnSair, &QPushButton::clicked, this, &QDialog::reject);
    // Connected after the initial setChecked calls, so building the dialog does not trigger a
    // database read for an empty card list.
    for (QCheckBox *c : {chkTaxaGorjeta, chkTaxaCover})
        connect(c, &QCheckBox::toggled, this, &TfrmMesasAtendimentoCapturaMesas::AtualizaFichas);
    new TeclasForm(this, [this](QKeyEvent *ke, QWidget *alvo) {
        if (ke->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
        // Enter in the card field loads the card, so several can be entered in a row without
        // leaving the field. This has to be tested before the shared Enter handling.
        if ((ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) && alvo == edtFicha) {
            btnCarregarFichaClick();
            return true;
        }
        return EnterAvancaOuPressiona(this, ke, alvo);
    });
    resize(820, 520);
}

// Adds one card to cdsFichas and redraws everything from the list. The field is cleared and
// focused again, ready for the next card; an empty field is ignored.
void TfrmMesasAtendimentoCapturaMesas::btnCarregarFichaClick()
{
    const QString ficha = edtFicha->text().trimmed();
    if (ficha.isEmpty())
        return;
    const int mesa = MesaDaFicha(ficha);
    // Duplicates are judged by table number, not by the text typed, so two texts that MesaDaFicha
    // maps to one table count as the same card. A repeated table would have its lines listed and
    // summed twice.
    for (const Ficha &f : cdsFichas)
        if (f.mesa == mesa) {
            MensagemAtencao(QStringLiteral("Ficha já lançada"));
            edtFicha->selectAll();
            return;
        }
    Ficha f{ficha, mesa, Currency()};
    try {
        // The lines are on the server, with the tab.
        Transaction tr(&DM->IBDatabaseServer);
        tr.startReadOnly();
        // A table without an open tab keeps the zero value from the initialisation above and still
        // enters the list; BtnTransfItemClick deals with the case where no card has a tab.
        if (const int codigo = MesaAberta(tr, mesa))
            f.valor = SomaItens(ItensConta(tr, codigo, FiltroItens::Ativos));
        tr.commit();
    } catch (const std::exception &) {
        MensagemAtencao(QStringLiteral("Erro ao buscar o produto"));
    }
    cdsFichas.append(f);
    // Keeps the list in table order after each append: cards for tables 12 and then 5 end up as 5,
    // 12. The grid rows and the numbers given to FechaFichas follow this order.
    std::stable_sort(cdsFichas.begin(), cdsFichas.end(), [](const Ficha &a, const Ficha &b) { return a.mesa < b.mesa; });
    edtFicha->clear();
    edtFicha->setFocus(Qt::OtherFocusReason);
    AtualizaFichas();
}

// Rebuilds the grid and both totals from the database for the whole list, after a new card and
// after a box is toggled. It does not use the stored Ficha values, so changes made to a tab
// meanwhile show up here.
void TfrmMesasAtendimentoCapturaMesas::AtualizaFichas()
{
    QList<ItemConta> todos;
    try {
        Transaction tr(&DM->IBDatabaseServer);
        tr.startReadOnly();
        for (const Ficha &f : cdsFichas)
            if (const int codigo = MesaAberta(tr, f.mesa))
                for (ItemConta i : ItensConta(tr, codigo)) {
                    // The grid's first column shows the card's table.
                    i.ordem = f.mesa;
                    todos.append(i);
                }
        tr.commit();
    } catch (const std::exception &e) {
        MensagemAtencao(QStringLiteral("Erro ao buscar os itens das fichas\r") + QString::fromUtf8(e.what()));
    }
    QItens->defineItens(todos);
    const Currency bruto = SomaItens(todos);
    EdtTotal->setValor(bruto);
    // The rate is a percentage: a gross of 80.00 with a rate of 10 gives 80.00 * (1 + 10 / 100) =
    // 88.00. isVisibleTo asks whether the box would show once the dialog does; plain isVisible
    // would be false for as long as the dialog itself is not on screen.
    if (bruto > Currency() && chkTaxaGorjeta->isVisibleTo(this) && chkTaxaGorjeta->isChecked() && cTaxaServico > Currency())
        EdtTotalTotal->setValor(bruto * (Currency::fromInt(1) + cTaxaServico / Currency::fromInt(100)));
    else
        EdtTotalTotal->setValor(bruto);
}

// Closes the listed cards into one table. On an empty list, an error or no open tab it returns
// with the dialog still open and the caller's field unchanged, so the user can correct the list
// and try again.
void TfrmMesasAtendimentoCapturaMesas::BtnTransfItemClick()
{
    if (cdsFichas.isEmpty()) {
        MensagemAtencao(QStringLiteral("Não Existe Fichas Lançadas"));
        return;
    }
    QList<int> mesas;
    for (const Ficha &f : cdsFichas)
        mesas << f.mesa;
    int alvo = 0;
    try {
        // All cards in one step: either every line is on the target or none moved.
        Transaction tr(&DM->IBDatabaseServer);
        tr.startTransaction();
        // Returns the table that received the lines, or 0 when none of the numbers has an open
        // tab.
        alvo = FechaFichas(tr, mesas);
        tr.commit();
    } catch (const std::exception &) {
        MensagemAtencao(QStringLiteral("Erro ao Transferir a Mesa"));
        return;
    }
    if (alvo == 0) {
        MensagemAtencao(QStringLiteral("Nenhuma das fichas tem mesa aberta"));
        return;
    }
    // Reached only after the commit, so the caller never gets a number whose move failed.
    EscreveMesaChamador(Chamador, alvo);
    accept();
}
