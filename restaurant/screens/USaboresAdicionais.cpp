/*
 * Lets the operator pick one flavour and mark add-ons for a product, then turns the choice into
 * sale lines for the table screen. EscolheSabor drives the dialog: it sets the tab code and the
 * group filter, has BuscaProdRel load the two lists, runs the dialog and reads the choice back
 * from it. The code and the filter must be set before loading, because they decide the price
 * column and which flavours appear. The grids mirror the lists row by row, so a row number serves
 * as an index into them. LancaProdutoSabor wraps all this and saves the resulting lines together.
 */
#include "restaurant/screens/USaboresAdicionais.h"

#include "core/data/UDM.h"
#include "core/routines/Mensagens.h"
#include "core/routines/TeclasForm.h"
#include "core/routines/untFuncoes.h"
#include "platform/base/Format.h"
#include "platform/db/Query.h"
#include "restaurant/screens/ApoioTelasMesa.h"
#include "restaurant/screens/UMesasAtendimento.h"
#include "sale/screens/EditValor.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

using pdv::db::Query;
using pdv::db::Transaction;

TfrmSaboresAdicionais::TfrmSaboresAdicionais(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSaboresAdicionais"));
    setWindowTitle(QStringLiteral("Sabores e/ou Adicionais"));
    OcupaTelaInteira(this);
    auto *raiz = new QVBoxLayout(this);
    auto *topo = new QHBoxLayout;
    lblProduto = new QLabel(this);
    lblProduto->setObjectName(QStringLiteral("lblProduto"));
    QFont f = lblProduto->font();
    f.setPointSize(16);
    f.setBold(true);
    lblProduto->setFont(f);
    // Hidden because it serves as storage: EscolheSabor writes the tab code here and ColunaPreco
    // reads it.
    lblCodigo = new QLabel(this);
    lblCodigo->setObjectName(QStringLiteral("lblCodigo"));
    lblCodigo->hide();
    topo->addWidget(lblProduto, 1);
    topo->addWidget(lblCodigo);
    raiz->addLayout(topo);

    auto *listas = new QHBoxLayout;
    auto grade = [this](const char *nome, const QStringList &titulos) {
        auto *g = new QTableWidget(0, int(titulos.size()), this);
        g->setObjectName(QString::fromLatin1(nome));
        g->setHorizontalHeaderLabels(titulos);
        g->setSelectionBehavior(QAbstractItemView::SelectRows);
        g->setSelectionMode(QAbstractItemView::SingleSelection);
        g->setEditTriggers(QAbstractItemView::NoEditTriggers);
        g->verticalHeader()->hide();
        g->horizontalHeader()->setStretchLastSection(false);
        // Sends the grid's key presses through eventFilter first, which gives Enter and Space
        // their meaning here.
        g->installEventFilter(this);
        return g;
    };
    gridSabores = grade("gridSabores", {QStringLiteral("DESCRIÇÃO"), QStringLiteral("VALOR")});
    gridSabores->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    gridAdicionais = grade("gridAdicionais", {QStringLiteral("X"), QStringLiteral("DESCRIÇÃO"), QStringLiteral("VALOR")});
    gridAdicionais->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    gridAdicionais->setColumnWidth(0, 30);
    listas->addWidget(gridSabores, 1);
    listas->addWidget(gridAdicionais, 1);
    raiz->addLayout(listas, 1);

    auto *rodape = new QGridLayout;
    // The totals are results, filled by AtualizaValores, so they refuse typing and are left out of
    // the Tab path.
    auto valor = [this](const char *nome) {
        auto *e = new EditValor(QStringLiteral(",#0.00"), this);
        e->setObjectName(QString::fromLatin1(nome));
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        e->setAlignment(Qt::AlignRight);
        return e;
    };
    edtVrSabores = valor("edtVrSabores");
    edtVrAdicionais = valor("edtVrAdicionais");
    edtVrTotal = valor("edtVrTotal");
    rodape->addWidget(new QLabel(QStringLiteral("Vr. Sabores"), this), 0, 0);
    rodape->addWidget(edtVrSabores, 1, 0);
    rodape->addWidget(new QLabel(QStringLiteral("Vr. Adicionais"), this), 0, 1);
    rodape->addWidget(edtVrAdicionais, 1, 1);
    rodape->addWidget(new QLabel(QStringLiteral("Vr. Total"), this), 0, 2);
    rodape->addWidget(edtVrTotal, 1, 2);
    mmObservacao = new QPlainTextEdit(this);
    mmObservacao->setObjectName(QStringLiteral("mmObservacao"));
    mmObservacao->setMaximumHeight(70);
    rodape->addWidget(new QLabel(QStringLiteral("Observações"), this), 2, 0);
    rodape->addWidget(mmObservacao, 3, 0, 1, 3);
    btnLancar = new QPushButton(QStringLiteral("Lançar"), this);
    btnLancar->setObjectName(QStringLiteral("btnLancar"));
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    rodape->addWidget(btnLancar, 4, 1);
    rodape->addWidget(btnCancelar, 4, 2);
    raiz->addLayout(rodape);

    connect(btnLancar, &QPushButton::clicked, this, &TfrmSaboresAdicionais::btnLancarClick);
    connect(btnCancelar, &QPushButton::clicked, this, &TfrmSaboresAdicionais::btnCancelarClick);
    // The flavour is chosen by moving the current row, without a separate mark, so each move has
    // to refresh the totals.
    connect(gridSabores, &QTableWidget::currentCellChanged, this, [this] { AtualizaValores(); });
    connect(gridAdicionais, &QTableWidget::cellDoubleClicked, this,
            [this](int linha, int) { gridAdicionaisDblClick(linha); });
}

// Follows the tab to its customer and on to the sale types linked to that customer. The term price
// applies when exactly one sale type is found and its price table is not "N". With no customer, no
// sale type or two of them, the choice would be missing or ambiguous, and the normal price is
// used.
QString TfrmSaboresAdicionais::ColunaPreco() const
{
    Transaction tr(&DM->IBDatabaseServer);
    tr.startReadOnly();
    Query q(&DM->IBDatabaseServer, &tr);
    q.setSQL(QStringLiteral("Select ctv.cod_tpv, tabela_preco_tpv from cliente_tipo_venda ctv "
                            "inner join cliente c on c.cod_cli = ctv.cod_cli "
                            "inner join conta_cliente cc on cc.cod_cli = c.cod_cli "
                            "inner join tipo_venda tv on ctv.cod_tpv = tv.cod_tpv where cc.codigo = :codigo"));
    q.paramByName(QStringLiteral("codigo")).setInteger(StrParaInteiro(lblCodigo->text()));
    q.open();
    tr.commit();
    if (q.recordCount() == 1 && q.fieldByName(QStringLiteral("TABELA_PRECO_TPV")).asString().trimmed() != QLatin1String("N"))
        return QStringLiteral("PRECO_PRAZO_PRO");
    return QStringLiteral("VALOR_PRO");
}

// Loads flavours and add-ons of product Value into QProdRel and cdsAdicionais, then redraws the
// grids. Database errors are not caught here; EscolheSabor reports them.
void TfrmSaboresAdicionais::BuscaProdRel(int Value)
{
    // Only the two columns of the fixed list go into the text.
    const QString c = ColunaPreco();
    Transaction tr(&DM->IBDatabase);
    tr.startReadOnly();
    Query q(&DM->IBDatabase, &tr);
    // A column name cannot be a bound parameter, hence arg(), which fills both %1 marks; the % in
    // the LIKE patterns stays because no digit follows it. Add-ons are told from flavours by how
    // their name begins. PO is the product being sold, and it is null on a row where the product
    // is related to itself, so that row brings neither a ceiling price nor a product name.
    QString sql = QStringLiteral("SELECT PP.*, P.NOME_PRO, P.%1 VR_PRO, PO.%1 VALOR_MAXIMO, PO.NOME_PRO PRODUTO, "
                                 "P.COD_GRUPO FROM PRODUTO_PRODUTOS PP "
                                 "INNER JOIN PRODUTO P ON (P.COD_PRO = PP.COD_PRO_REL) "
                                 "LEFT JOIN PRODUTO PO ON (PO.COD_PRO = PP.COD_PRO AND PO.COD_PRO <> PP.COD_PRO_REL) "
                                 "WHERE PP.COD_PRO = :CODPRO and P.ATIVO_PRO = 'S' "
                                 "and not (P.NOME_PRO LIKE 'ADICIONAL%') and not (P.NOME_PRO LIKE 'SUCO %')")
                      .arg(c);
    if (lblProdutoTag > 0)
        sql += QStringLiteral(" and P.COD_GRUPO = :CODGRUPO");
    q.setSQL(sql + QStringLiteral(" ORDER BY P.NOME_PRO"));
    q.paramByName(QStringLiteral("CODPRO")).setInteger(Value);
    // Must test the same condition as the SQL above, as the parameter exists only when that clause
    // was added.
    if (lblProdutoTag > 0)
        q.paramByName(QStringLiteral("CODGRUPO")).setInteger(lblProdutoTag);
    q.open();
    QProdRel.clear();
    for (; !q.eof(); q.next()) {
        Sabor s;
        s.codProduto = q.fieldByName(QStringLiteral("COD_PRO")).asInteger();
        s.codProdutoRel = q.fieldByName(QStringLiteral("COD_PRO_REL")).asInteger();
        s.nome = q.fieldByName(QStringLiteral("NOME_PRO")).asString();
        s.vrPro = q.fieldByName(QStringLiteral("VR_PRO")).asCurrency();
        s.valorMaximo = q.fieldByName(QStringLiteral("VALOR_MAXIMO")).asCurrency();
        s.produto = q.fieldByName(QStringLiteral("PRODUTO")).asString();
        s.codGrupo = q.fieldByName(QStringLiteral("COD_GRUPO")).asInteger();
        QProdRel.append(s);
    }
    // The title comes from the first flavour's row. EscolheSabor also looks at it later: with an
    // empty title, the flavour name is not added to the note.
    lblProduto->setText(QProdRel.isEmpty() ? QString() : QProdRel.first().produto.trimmed());

    // Add-ons are read with VALOR_PRO whatever column ColunaPreco chose for the flavours. The
    // product itself is left out.
    q.setSQL(QStringLiteral("SELECT PP.*, P.NOME_PRO, P.VALOR_PRO FROM PRODUTO_PRODUTOS PP "
                            "INNER JOIN PRODUTO P ON (P.COD_PRO = PP.COD_PRO_REL) "
                            "WHERE PP.COD_PRO = :CODPRO and  PP.COD_PRO_REL <> :CODPRO "
                            "and ((P.NOME_PRO LIKE 'ADICIONAL%') or (P.NOME_PRO LIKE 'SUCO %')) "
                            "and ATIVO_PRO = 'S' ORDER BY P.NOME_PRO"));
    q.paramByName(QStringLiteral("CODPRO")).setInteger(Value);
    q.open();
    cdsAdicionais.clear();
    for (; !q.eof(); q.next()) {
        Adicional a;
        // Shortens "ADICIONAL BACON" to "AD. BACON" for the grid. EscolheSabor strips the same
        // "AD. " when it writes the note, so the two texts must change together.
        a.produto = q.fieldByName(QStringLiteral("NOME_PRO")).asString().replace(QStringLiteral("ADICIONAL "),
                                                                                  QStringLiteral("AD. "));
        a.valor = q.fieldByName(QStringLiteral("VALOR_PRO")).asCurrency();
        a.codProduto = q.fieldByName(QStringLiteral("COD_PRO_REL")).asInteger();
        cdsAdicionais.append(a);
    }
    tr.commit();
    // Cheapest first. The stable sort keeps the name order of the query among equal prices: A
    // 3.00, B 2.00, C 3.00 becomes B, A, C. It has to come before the grid is filled, or rows and
    // list entries would no longer match.
    std::stable_sort(cdsAdicionais.begin(), cdsAdicionais.end(),
                     [](const Adicional &a, const Adicional &b) { return a.valor < b.valor; });
    MostraListas();
}

// Redraws both grids from the lists, entry i in row i. The tables own their items, and setItem
// deletes the one it replaces.
void TfrmSaboresAdicionais::MostraListas()
{
    gridSabores->setRowCount(int(QProdRel.size()));
    for (int i = 0; i < QProdRel.size(); ++i) {
        gridSabores->setItem(i, 0, new QTableWidgetItem(QProdRel[i].nome));
        auto *v = new QTableWidgetItem(FormatFloat(QStringLiteral(",#0.00"), QProdRel[i].valorPro()));
        v->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        gridSabores->setItem(i, 1, v);
    }
    gridAdicionais->setRowCount(int(cdsAdicionais.size()));
    for (int i = 0; i < cdsAdicionais.size(); ++i) {
        gridAdicionais->setItem(i, 0, new QTableWidgetItem(cdsAdicionais[i].selecionado ? QStringLiteral("X") : QString()));
        gridAdicionais->setItem(i, 1, new QTableWidgetItem(cdsAdicionais[i].produto));
        auto *v = new QTableWidgetItem(FormatFloat(QStringLiteral(",#0.00"), cdsAdicionais[i].valor));
        v->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        gridAdicionais->setItem(i, 2, v);
    }
    if (!QProdRel.isEmpty())
        gridSabores->setCurrentCell(0, 0);
    // The add-on the first Space marks: the list starts on its first row.
    if (!cdsAdicionais.isEmpty())
        gridAdicionais->setCurrentCell(0, 1);
    // Needed even after setCurrentCell: with no flavours, or with the current cell already at the
    // first row, no change signal arrives to refresh the totals.
    AtualizaValores();
}

// Falls back to the first flavour when the grid has no current row, so null means that the list is
// empty. The pointer leads into QProdRel and does not outlive a reload or the dialog.
const TfrmSaboresAdicionais::Sabor *TfrmSaboresAdicionais::SaborAtual() const
{
    const int r = gridSabores->currentRow();
    if (QProdRel.isEmpty())
        return nullptr;
    return &QProdRel[r >= 0 && r < QProdRel.size() ? r : 0];
}

// Adds everything up afresh instead of adjusting the old total, so repeated marking cannot make it
// drift. The amounts are for one unit: a flavour at 30.00 with add-ons at 4.00 and 3.50 shows
// 30.00, 7.50 and 37.50.
void TfrmSaboresAdicionais::AtualizaValores()
{
    const Sabor *s = SaborAtual();
    edtVrSabores->setValor(s ? s->valorPro() : Currency());
    Currency adicionais;
    for (const Adicional &a : cdsAdicionais)
        if (a.selecionado)
            adicionais += a.valor;
    edtVrAdicionais->setValor(adicionais);
    edtVrTotal->setValor(edtVrSabores->Valor() + adicionais);
}

void TfrmSaboresAdicionais::gridAdicionaisDblClick(int linha)
{
    // Space passes the grid's current row, which is -1 when there is none.
    if (linha < 0 || linha >= cdsAdicionais.size())
        return;
    cdsAdicionais[linha].selecionado = !cdsAdicionais[linha].selecionado;
    if (QTableWidgetItem *x = gridAdicionais->item(linha, 0))
        x->setText(cdsAdicionais[linha].selecionado ? QStringLiteral("X") : QString());
    AtualizaValores();
}

void TfrmSaboresAdicionais::btnLancarClick()
{
    const Sabor *s = SaborAtual();
    // Refuses a total above the product's own price, taken as the ceiling. With a ceiling of 40.00
    // and a flavour at 30.00, add-ons of 10.00 pass and 12.00 are refused. The check is skipped
    // when there is no ceiling, or when the flavour alone already reaches it, as otherwise such a
    // flavour could not take any paid add-on.
    if (s && edtVrTotal->Valor() > s->valorMaximo && s->valorMaximo > Currency() && s->valorMaximo > s->valorPro()) {
        MensagemAtencao(QStringLiteral("Lançamento com valor superior\rProvavelmente foi selecionado adicional a mais"));
        return;
    }
    // EscolheSabor tests this tag, not the result of exec(), to know that the choice was
    // confirmed.
    btnLancarTag = 1;
    accept();
}

void TfrmSaboresAdicionais::btnCancelarClick()
{
    btnLancarTag = 0;
    reject();
}

void TfrmSaboresAdicionais::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    gridSabores->setFocus(Qt::OtherFocusReason);
}

// Enter walks from the flavours to the add-ons and on to btnLancar, passing over the add-ons when
// there are none. Returning true consumes the key; otherwise it could reach the dialog and press
// its default button.
bool TfrmSaboresAdicionais::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        const bool enter = ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter;
        if (enter && watched == gridSabores) {
            if (cdsAdicionais.isEmpty())
                btnLancar->setFocus(Qt::OtherFocusReason);
            else
                gridAdicionais->setFocus(Qt::OtherFocusReason);
            return true;
        }
        if (enter && watched == gridAdicionais) {
            btnLancar->setFocus(Qt::OtherFocusReason);
            return true;
        }
        // Same effect as a double click: marks or unmarks the current add-on.
        if (ke->key() == Qt::Key_Space && watched == gridAdicionais) {
            gridAdicionaisDblClick(gridAdicionais->currentRow());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Returns nothing when the table screen does not exist, loading fails or the operator does not
// confirm. A confirmed choice always returns a value, though its list of lines may be empty. On
// the way it fills fields of the table screen, which the caller has to save or clear.
std::optional<EscolhaSabor> EscolheSabor(int iCod, int icodGrupo, Currency cQuantidade)
{
    TfrmMesasAtendimento *m = frmMesasAtendimento.data();
    if (!m)
        return std::nullopt;
    TfrmSaboresAdicionais frm(m);
    // The tab on screen decides the price column through its customer.
    frm.lblCodigo->setText(QString::number(m->iCodigoContaMesa));
    frm.lblProdutoTag = icodGrupo;
    try {
        frm.BuscaProdRel(iCod);
    } catch (const std::exception &e) {
        MensagemAtencao(QStringLiteral("Erro ao buscar os sabores\r") + QString::fromUtf8(e.what()));
        return std::nullopt;
    }
    frm.exec();
    if (frm.btnLancarTag != 1)
        return std::nullopt;
    // Points into frm, which lives until the function returns, so whatever is kept gets copied
    // into e or the table screen.
    const TfrmSaboresAdicionais::Sabor *s = frm.SaborAtual();
    EscolhaSabor e;
    QString nomeSabor;
    // A flavour without a price gives no line of its own and leaves nomeSabor empty; paid add-ons
    // are still added below.
    if (s && s->valorPro() > Currency()) {
        nomeSabor = s->nome;
        m->edtCodProRel->setText(QString::number(s->codProdutoRel));
        m->EdtValor->setValor(s->valorPro());
        m->edtTAMANHO->setText(QString::number(s->codGrupo));
        if (!frm.lblProduto->text().isEmpty())
            m->mmObservacao->appendPlainText(s->nome);
        // Every marked add-on goes into the note, free ones too, as the quantity followed by its
        // name: "AD. BACON" is written as "BACON" after the number.
        for (const TfrmSaboresAdicionais::Adicional &a : frm.cdsAdicionais)
            if (a.selecionado)
                m->mmObservacao->appendPlainText(CurrToStr(cQuantidade) + QLatin1Char(' ') +
                                                 QString(a.produto).remove(QStringLiteral("AD. ")));
        for (const QString &linha : frm.mmObservacao->toPlainText().split(QLatin1Char('\n')))
            if (!linha.trimmed().isEmpty())
                m->mmObservacao->appendPlainText(linha);
        // Copied after the last append, so that both note fields hold the flavour, the add-ons and
        // the typed remarks.
        m->mmObservacao2->setPlainText(m->mmObservacao->toPlainText());
        // Kept as a copy because the screen clears itself after a save, and LancaProdutoSabor
        // returns this text after saving.
        e.observacao = m->mmObservacao->toPlainText();
        m->EdtQuantExit();
        // Taken once code, price, size and note are on the screen, and placed first, ahead of the
        // add-on lines.
        e.linhas << m->LinhaDaTela();
    }
    for (const TfrmSaboresAdicionais::Adicional &a : frm.cdsAdicionais) {
        // Free add-ons are already in the note and need no sale line.
        if (!a.selecionado || a.valor <= Currency())
            continue;
        TfrmMesasAtendimento::LinhaMesa l;
        l.codProduto = a.codProduto;
        l.quant = cQuantidade;
        l.valor = a.valor;
        // Ties the add-on to its flavour: for two units of Calabresa with a 4.00 add-on, the line
        // has quantity 2, value 4.00 and the note "Calabresa".
        l.observacao = nomeSabor;
        e.linhas << l;
    }
    return e;
}

// Returns the note of the launched item. An empty result can mean no table screen, no confirmed
// choice, a failed save or simply an empty note, so it does not tell the caller which one
// happened.
QString LancaProdutoSabor(int iCod, int icodGrupo, Currency cQuantidade)
{
    TfrmMesasAtendimento *m = frmMesasAtendimento.data();
    if (!m)
        return QString();
    const std::optional<EscolhaSabor> e = EscolheSabor(iCod, icodGrupo, cQuantidade);
    if (!e) {
        // Without a confirmed choice the item being entered is dropped from the screen.
        m->LimpaItem();
        return QString();
    }
    // The flavour line and each add-on line are saved together: with the
    // screen clearing itself after a save, one "Gravar" per line would lose
    // the add-ons (no table, no waiter left for them).
    if (e->linhas.isEmpty())
        return e->observacao;
    // When saving fails, LimpaItem is not called here, unlike after a cancelled choice.
    if (!m->GravaLinhas(e->linhas))
        return QString();
    return e->observacao;
}
