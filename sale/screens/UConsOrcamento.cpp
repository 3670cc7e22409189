/*
 * Searches budgets by number, by budget date or by the date they were sent to the cashier, and
 * hands the chosen SEQUENCIA_DAV to the caller. Each search runs in the dialog's own read-only
 * transaction on the server database and leaves its rows in QConsOrcamento, which feeds the grid
 * after the commit. Enter on the grid, a double click and the load button all lead to
 * SelecionaOrcamento. The search mode and the status filter are kept in an INI file between uses.
 */
#include "sale/screens/UConsOrcamento.h"

#include "core/data/ProdutosComandos.h"
#include "core/data/UDM.h"
#include "core/routines/Globais.h"
#include "core/routines/Mensagens.h"
#include "core/routines/TeclasForm.h"
#include "core/routines/untFuncoes.h"
#include "core/screens/UPadraoVidOdo.h"
#include "platform/base/Format.h"
#include "platform/db/Query.h"
#include "platform/db/ResultModel.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

#include <limits>

using pdv::core::DesfazTransacao;
using pdv::core::TextoErro;
using pdv::db::ColumnSpec;
using pdv::db::Query;
using pdv::db::Value;

namespace {

const QString kIni = QStringLiteral("derereririv.ini");
const QString kSecao = QStringLiteral("PosicaoCombobox");
const QString kChaveModo = QStringLiteral("FrmConsOrcamento.ComboCons");
const QString kChaveStatus = QStringLiteral("FrmConsOrcamento.cbxStatus");
constexpr int kTodos = 5;
constexpr int kStatusPadrao = 3;

// The neutral condition at the end lets each filter be appended with "and". The inner joins leave
// out a budget whose customer or sale type has no matching row.
const QString kSqlBase = QStringLiteral("SELECT O.CODIGO, O.SEQUENCIA_DAV, DATA, O.COD_CLI,\n"
                                        "O.COD_TPV, O.TOTAL, O.STATUS, \n"
                                        "O.NOME_VEND_DAV, O.STATUS_ENTREGA,\n"
                                        "C.NOME_CLI, C.NOME_FANTASIA,\n"
                                        "T.NOME_TPV\n"
                                        "FROM ORCAMENTO O\n"
                                        "INNER JOIN CLIENTE C ON (O.COD_CLI = C.COD_CLI)\n"
                                        "INNER JOIN TIPO_VENDA T ON (O.COD_TPV = T.COD_TPV)\n"
                                        "\n"
                                        "where 1 = 1");

// An item index kept in the INI file; `padrao` when it is missing, not a
// number or not an item.
int LeIndice(const QString &chave, int itens, int padrao)
{
    // The -1 stands for a text that is not a number and fails the range test below. With six
    // items, "5" is accepted, while "6" gives the default.
    const int i = StrParaInteiroPadrao(LeValorIni(kIni, kSecao, chave).trimmed(), -1);
    return i >= 0 && i < itens ? i : padrao;
}

} // namespace

// The transaction is created from DM, so DM must exist before this dialog does. Being the dialog's
// own, it can be committed or undone without touching work open in DM->IBTransaction.
TFrmConsOrcamento::TFrmConsOrcamento(QWidget *parent) : QDialog(parent), IBTRConsOrcamento(&DM->IBDatabaseServer)
{
    setObjectName(QStringLiteral("FrmConsOrcamento"));
    setWindowTitle(QStringLiteral("Consulta de Orçamento"));
    IBTRConsOrcamento.setReadOnly(true);

    // The main window less 80 on each side, within the screen.
    QSize tamanho(944, 688);
    // A main window of 1024 x 768 gives 944 x 688, the same size that is used when there is no
    // main window.
    if (FrmPadraoVidODo)
        tamanho = FrmPadraoVidODo->size() - QSize(80, 80);
    if (const QScreen *tela = QGuiApplication::primaryScreen())
        tamanho = tamanho.boundedTo(tela->availableSize());
    // The minimum is applied last, so it wins even over a smaller screen.
    resize(tamanho.expandedTo(QSize(640, 420)));

    auto *gbConsultar = new QGroupBox(QStringLiteral(" Consultar por "), this);
    gbConsultar->setObjectName(QStringLiteral("gbConsultar"));
    ComboCons = new QComboBox(gbConsultar);
    ComboCons->setObjectName(QStringLiteral("ComboCons"));
    // The position is the search mode that ComboConsChange and BtnOkClick test, and the number
    // saved in the INI file: 0 is the number, 1 is DATA, 2 is DATA_ENVIA_CAIXA. A new order here
    // must be followed in all three places.
    ComboCons->addItems({QStringLiteral("CÓDIGO"), QStringLiteral("DATA ORÇAMENTO"), QStringLiteral("DATA ENVIADO AO CAIXA")});
    (new QHBoxLayout(gbConsultar))->addWidget(ComboCons);

    GB2 = new QGroupBox(QStringLiteral("Chave da Consulta"), this);
    GB2->setObjectName(QStringLiteral("GB2"));
    EdtCons = new QLineEdit(GB2);
    EdtCons->setObjectName(QStringLiteral("EdtCons"));
    EdtCons->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), EdtCons));
    // Eighteen digits fit in a qint64, so the conversion in BtnOkClick cannot overflow; the
    // tighter limit of an int is tested there.
    EdtCons->setMaxLength(18);
    EdtDataIni = new QDateEdit(GB2);
    EdtDataIni->setObjectName(QStringLiteral("EdtDataIni"));
    lblA = new QLabel(QStringLiteral("A"), GB2);
    lblA->setObjectName(QStringLiteral("lblA"));
    EdtDataFin = new QDateEdit(GB2);
    EdtDataFin->setObjectName(QStringLiteral("EdtDataFin"));
    for (QDateEdit *d : {EdtDataIni, EdtDataFin}) {
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        d->setCalendarPopup(true);
    }
    auto *lc = new QHBoxLayout(GB2);
    lc->addWidget(EdtCons, 1);
    lc->addWidget(EdtDataIni);
    lc->addWidget(lblA);
    lc->addWidget(EdtDataFin);
    lc->addStretch();

    auto *gbStatus = new QGroupBox(QStringLiteral(" Status "), this);
    gbStatus->setObjectName(QStringLiteral("gbStatus"));
    cbxStatus = new QComboBox(gbStatus);
    cbxStatus->setObjectName(QStringLiteral("cbxStatus"));
    // The first five positions are the STATUS values themselves, 0 to 4, in the order that
    // SituacaoOrcamento abbreviates: "Caixa" is 2 and shows as "CX".
    cbxStatus->addItems({QStringLiteral("Abertos"), QStringLiteral("Fechados"), QStringLiteral("Caixa"),
                         QStringLiteral("Cancelados"), QStringLiteral("Produção"), QStringLiteral("Todos")});
    cbxStatus->setCurrentIndex(2);
    (new QHBoxLayout(gbStatus))->addWidget(cbxStatus);

    BtnOk = new QPushButton(QStringLiteral("&Pesquisar"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnSair = new QPushButton(QStringLiteral("&Sair"), this);
    BtnSair->setObjectName(QStringLiteral("BtnSair"));
    btnCarregarOrc = new QPushButton(QStringLiteral("Carregar"), this);
    btnCarregarOrc->setObjectName(QStringLiteral("btnCarregarOrc"));
    // Keeps QDialog from pressing one of these on Enter, which TeclaForm handles according to the
    // focused widget.
    for (QPushButton *b : {BtnOk, BtnSair, btnCarregarOrc})
        b->setAutoDefault(false);

    QConsOrcamento = new pdv::db::ResultModel(this);
    QConsOrcamento->setObjectName(QStringLiteral("QConsOrcamento"));
    // The customer column keeps its own copy of this lambda, because the column functions run long
    // after the constructor has returned. What it captures is the dialog, which owns the model.
    const auto texto = [this](int linha, const char *campo) {
        return QConsOrcamento->value(linha, QString::fromLatin1(campo)).asString();
    };
    // A column without a field name is computed from its row: the status abbreviation and the
    // customer's joined names. The fields they read must stay in kSqlBase although no column shows
    // them directly. A null STATUS is tested before it is converted, so that it shows as blank.
    QConsOrcamento->setColumns({
        {QStringLiteral("CODIGO"), QStringLiteral("ORC"), true, 60},
        {QStringLiteral("SEQUENCIA_DAV"), QStringLiteral("DAV"), true, 60},
        {QString(), QStringLiteral("SIT"), true, 45, Qt::AlignCenter, {},
         [this](int linha) {
             const Value s = QConsOrcamento->value(linha, QStringLiteral("STATUS"));
             return Value(s.isNull() ? QString() : SituacaoOrcamento(s.asInteger()));
         }},
        {QStringLiteral("DATA"), QStringLiteral("DATA"), true, 85},
        {QStringLiteral("TOTAL"), QStringLiteral("TOTAL"), true, 80, {},
         [](const Value &v) { return FormatFloat(QStringLiteral(",#0.00"), v.asCurrency()); }},
        {QStringLiteral("COD_CLI"), QStringLiteral("COD."), true, 50},
        {QString(), QStringLiteral("CLIENTE"), true, 230, {}, {},
         [texto](int linha) { return Value(ClienteOrcamento(texto(linha, "NOME_CLI"), texto(linha, "NOME_FANTASIA"))); }},
        {QStringLiteral("STATUS_ENTREGA"), QStringLiteral("ENTREGA"), true, 65},
        {QStringLiteral("NOME_TPV"), QStringLiteral("TIPO VENDA"), true, 100},
        {QStringLiteral("NOME_VEND_DAV"), QStringLiteral("VENDEDOR"), true, 140},
    });
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(QConsOrcamento);
    // A column without a positive width keeps the view's default.
    for (int c = 0; c < QConsOrcamento->columnCount(); ++c)
        if (QConsOrcamento->columnSpec(c).width > 0)
            DBGrid1->setColumnWidth(c, QConsOrcamento->columnSpec(c).width);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    DBGrid1->setStyleSheet(QStringLiteral("QTableView:focus { border: 3px solid #FFB000; }"));

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->showMessage(QStringLiteral("ESC p/Sair"));

    auto *topo = new QHBoxLayout;
    topo->addWidget(gbConsultar);
    topo->addWidget(GB2, 1);
    topo->addWidget(gbStatus);
    topo->addWidget(BtnOk, 0, Qt::AlignBottom);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btnCarregarOrc);
    botoes->addWidget(BtnSair);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(topo);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(botoes);
    layout->addWidget(StatusBar1);

    // The activated signal comes only from a choice by the operator, not from setCurrentIndex,
    // which is why FormShow calls ComboConsChange itself.
    connect(ComboCons, &QComboBox::activated, this, [this] { ComboConsChange(); });
    connect(BtnOk, &QPushButton::clicked, this, &TFrmConsOrcamento::BtnOkClick);
    connect(BtnSair, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnCarregarOrc, &QPushButton::clicked, this, &TFrmConsOrcamento::btnCarregarOrcClick);
    connect(DBGrid1, &QTableView::doubleClicked, this, [this] { SelecionaOrcamento(SequenciaAtual()); });
    new TeclasForm(this, [this](QKeyEvent *e, QWidget *alvo) { return TeclaForm(e, alvo); });
}

// Covers a dialog destroyed without going through done(), where the transaction would otherwise
// still be open.
TFrmConsOrcamento::~TFrmConsOrcamento()
{
    IBTRConsOrcamento.rollbackQuietly();
}

// The abbreviation shown in the SIT column; a status outside 0 to 4 gives an empty text.
QString TFrmConsOrcamento::SituacaoOrcamento(int iStatus)
{
    switch (iStatus) {
    case 0: return QStringLiteral("AB");
    case 1: return QStringLiteral("FE");
    case 2: return QStringLiteral("CX");
    case 3: return QStringLiteral("CANC");
    case 4: return QStringLiteral("PROD");
    default: return QString();
    }
}

// "CLIENTE A" with trade name "LOJA B" gives "CLIENTE A / LOJA B"; two equal names are shown once.
QString TFrmConsOrcamento::ClienteOrcamento(const QString &sNome, const QString &sFantasia)
{
    // Without a trade name there is nothing to add to the name.
    return sNome != sFantasia && !sFantasia.trimmed().isEmpty() ? sNome + QStringLiteral(" / ") + sFantasia : sNome;
}

// The grid and the number field must be handled before the general rule at the end, which would
// otherwise decide what Enter does in them. Returning true marks the key as used.
bool TFrmConsOrcamento::TeclaForm(QKeyEvent *e, QWidget *alvo)
{
    if (e->key() == Qt::Key_Escape) {
        reject();
        return true;
    }
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if (enter && alvo == DBGrid1) {
        SelecionaOrcamento(SequenciaAtual());
        return true;
    }
    // The number: Enter searches.
    if (enter && alvo == EdtCons) {
        BtnOkClick();
        return true;
    }
    return EnterAvancaOuPressiona(this, e, alvo);
}

void TFrmConsOrcamento::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first show event fills the form; a later one would put the dates and filters back
    // over the operator's choices.
    if (!m_mostrado) {
        m_mostrado = true;
        FormShow();
    }
}

// Both dates start at today. The saved mode must be restored before ComboConsChange runs, since
// that method reads it to decide which fields to show.
void TFrmConsOrcamento::FormShow()
{
    EdtDataIni->setDate(QDate::currentDate());
    EdtDataFin->setDate(QDate::currentDate());
    ComboCons->setCurrentIndex(LeIndice(kChaveModo, ComboCons->count(), 0));
    cbxStatus->setCurrentIndex(LeIndice(kChaveStatus, cbxStatus->count(), kStatusPadrao));
    ComboConsChange();
}

// Shows the number field or the two dates to suit the mode. The number is cleared on each change,
// while the dates keep their values, so switching between the two date modes does not lose the
// period.
void TFrmConsOrcamento::ComboConsChange()
{
    EdtCons->clear();
    GB2->setEnabled(true);
    const int modo = ComboCons->currentIndex();
    const bool porData = modo == 1 || modo == 2;
    GB2->setTitle(modo == 1   ? QStringLiteral("Data Orçamento")
                  : modo == 2 ? QStringLiteral("Data Enviado ao Caixa")
                              : QStringLiteral("Código do Orçamento"));
    EdtCons->setVisible(!porData);
    EdtDataIni->setVisible(porData);
    EdtDataFin->setVisible(porData);
    lblA->setVisible(porData);
    // The focus is set after the visibility, because a hidden field cannot take it.
    if (porData)
        EdtDataIni->setFocus(Qt::OtherFocusReason);
    else
        EdtCons->setFocus(Qt::OtherFocusReason);
}

// Checks the number, builds the SQL for the mode and status, binds the values and fills the grid.
// A parameter is bound under the same condition that put it into the text, so the paired tests on
// status and modo must change together. An empty number only gets the focus back, without a
// message.
void TFrmConsOrcamento::BtnOkClick()
{
    const int modo = ComboCons->currentIndex();
    qint64 numero = 0;
    if (modo == 0) {
        if (EdtCons->text().trimmed().isEmpty()) {
            EdtCons->setFocus(Qt::OtherFocusReason);
            return;
        }
        bool ok = false;
        numero = EdtCons->text().trimmed().toLongLong(&ok);
        // The number must fit an int: 2147483647 is accepted, 2147483648 is refused before the
        // database is asked.
        if (!ok || numero > std::numeric_limits<int>::max()) {
            MensagemAtencao(QStringLiteral("Número do orçamento inválido"));
            EdtCons->setFocus(Qt::OtherFocusReason);
            EdtCons->selectAll();
            return;
        }
    }
    try {
        // A transaction still open is ended first, so that each search starts its own.
        if (IBTRConsOrcamento.inTransaction())
            IBTRConsOrcamento.commit();
        IBTRConsOrcamento.startTransaction();
        Query q(&DM->IBDatabaseServer, &IBTRConsOrcamento);
        QString sql = kSqlBase + QStringLiteral("\n and CANC_ST = 'N'");
        const int status = cbxStatus->currentIndex();
        if (status >= 0 && status < kTodos)
            sql += QStringLiteral("\n and O.STATUS = :STATUS");
        // The number search looks at SEQUENCIA_DAV, not at CODIGO, and both forms are limited to
        // the current company. The text inserted by arg is one of two fixed column names, while
        // typed values go in as parameters. BETWEEN includes both ends, so equal dates search that
        // one day, and a start after the end finds nothing.
        if (modo == 0)
            sql += QStringLiteral("\n and O.SEQUENCIA_DAV = :SEQ AND O.COD_EMP = :CODEMP");
        else
            sql += QStringLiteral("\n and O.%1 BETWEEN :DATAINI AND :DATAFIN  AND O.COD_EMP = :CODEMP ORDER BY O.CODIGO")
                       .arg(modo == 1 ? QStringLiteral("DATA") : QStringLiteral("DATA_ENVIA_CAIXA"));
        q.setSQL(sql);
        if (status >= 0 && status < kTodos)
            q.paramByName(QStringLiteral("STATUS")).setInteger(status);
        if (modo == 0) {
            q.paramByName(QStringLiteral("SEQ")).setInteger(numero);
        } else {
            q.paramByName(QStringLiteral("DATAINI")).setDate(EdtDataIni->date());
            q.paramByName(QStringLiteral("DATAFIN")).setDate(EdtDataFin->date());
        }
        q.paramByName(QStringLiteral("CODEMP")).setInteger(iCodEmpresa);
        q.open();
        // The model takes the rows before the commit, while the query's transaction is still open.
        QConsOrcamento->reset(q.resultSet());
        IBTRConsOrcamento.commit();
    } catch (const std::exception &e) {
        DesfazTransacao(IBTRConsOrcamento);
        // Emptied so that the rows of an earlier search are not taken for the answer to this one.
        QConsOrcamento->reset({});
        MensagemAviso(QStringLiteral("Erro ao consultar os orçamentos\r") + TextoErro(e));
        return;
    }
    // Makes the first row current, so that Enter right after a search loads it.
    if (QConsOrcamento->rowCount() > 0)
        DBGrid1->setCurrentIndex(QConsOrcamento->index(0, 0));
    DBGrid1->setFocus(Qt::OtherFocusReason);
}

// Returns 0 when there is no current row, no result or a null sequence. SelecionaOrcamento refuses
// that value, so its callers need no test of their own.
qint64 TFrmConsOrcamento::SequenciaAtual() const
{
    const QModelIndex i = DBGrid1->currentIndex();
    if (!i.isValid() || QConsOrcamento->rowCount() == 0)
        return 0;
    const Value v = QConsOrcamento->value(i.row(), QStringLiteral("SEQUENCIA_DAV"));
    return v.isNull() ? 0 : v.asInt64();
}

void TFrmConsOrcamento::btnCarregarOrcClick()
{
    SelecionaOrcamento(SequenciaAtual());
}

// Every way of choosing a budget ends here. Without a valid sequence the dialog stays open after
// the message; otherwise it accepts, but the number reaches iSequenciaEscolhida only when the
// caller has set Tag to 1.
void TFrmConsOrcamento::SelecionaOrcamento(qint64 iSequencia)
{
    if (iSequencia <= 0) {
        MensagemAtencao(QStringLiteral("Nenhum Orçamento Selecionado"), QString(), false, 10);
        return;
    }
    if (Tag == 1)
        iSequenciaEscolhida = iSequencia;
    accept();
}

void TFrmConsOrcamento::done(int r)
{
    // Choosing, Escape and the window's close button all pass through here. The flag keeps
    // FormClose to a single run, even if done() is called again.
    if (!m_fechado) {
        m_fechado = true;
        FormClose();
    }
    QDialog::done(r);
}

void TFrmConsOrcamento::FormClose()
{
    if (IBTRConsOrcamento.inTransaction())
        IBTRConsOrcamento.commit();
    // From here on SequenciaAtual() returns 0, which is why SelecionaOrcamento stores the chosen
    // number before it calls accept().
    QConsOrcamento->reset({});
    // Saved however the dialog was closed, as positions and not as texts; LeIndice checks them
    // against the item count when they are read back.
    GravaValorIni(kIni, kSecao, kChaveModo, QString::number(ComboCons->currentIndex()));
    GravaValorIni(kIni, kSecao, kChaveStatus, QString::number(cbxStatus->currentIndex()));
}
