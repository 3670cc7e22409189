/*
 * Runs the self-service counter: a comanda number opens or resumes an account, products are added
 * to it by code, with the quantity weighed or typed, and F4 prints the comanda and readies the
 * screen for the next. FormShow loads the scale settings and parameters once; EdtContaEnter then
 * sets iCodigoConta, which saving, listing and printing rely on. Leaving the product field looks
 * the product up and may weigh it, BtnGravarClick stores the line, and BuscaItens reloads the list
 * and rewrites the account total. Work on the account shares m_tr, restarted and committed step by
 * step, so no transaction stays open while the user types.
 */
#include "restaurant/screens/USelfService.h"

#include "core/data/ImpressaoGerencial.h"
#include "core/data/UDM.h"
#include "core/routines/Globais.h"
#include "core/routines/Mensagens.h"
#include "core/routines/TeclasForm.h"
#include "core/routines/untFuncoes.h"
#include "platform/db/Query.h"
#include "restaurant/data/ConferenciaMesa.h"
#include "restaurant/screens/ApoioTelasMesa.h"
#include "restaurant/screens/ModeloItensConta.h"
#include "sale/screens/EditValor.h"
#include "sale/screens/VizinhosVenda.h"
#include "scales/VUZoBAL.h"

#include <QApplication>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

using pdv::db::Query;
using pdv::db::Transaction;

// ---- The scale ------------------------------------------------------------------------------

BalancaComponente::BalancaComponente() : m_bal(std::make_unique<TVUZoBAL>()) {}

// Defaulted here, where VUZoBAL.h is included, because destroying the unique_ptr needs the
// complete TVUZoBAL type.
BalancaComponente::~BalancaComponente() = default;

// Must run before InicializaLeitura, which opens the device with whatever was set here. The index
// is cast straight to the model enum, so the number stored for the till has to match that enum's
// values.
void BalancaComponente::SalvaParametrosBalanca(int indice, const QString &porta, int baud)
{
    m_bal->setModelo(TVUZoBALModelo(indice));
    m_bal->Device()->setPorta(porta);
    m_bal->Device()->setBaud(baud);
}

// A failed connection is reported by the false result, not by an exception. The text stays in
// m_erro for ExibeMsgErro, so the caller decides whether to show it.
bool BalancaComponente::InicializaLeitura()
{
    try {
        m_bal->Ativar();
        return true;
    } catch (const std::exception &e) {
        m_erro = QString::fromUtf8(e.what());
        return false;
    }
}

void BalancaComponente::ExibeMsgErro()
{
    MensagemAtencao(QStringLiteral("Não foi possivel conectar na balança\r") + m_erro);
}

// Answers two codes: 0 tells whether the scale is active (1 or 0), 3 reads the weight. Other
// codes, and a weight asked of an inactive scale, give 0.
double BalancaComponente::ObtemInformacao(int codigo)
{
    if (codigo == 0)
        return m_bal->Ativo() ? 1 : 0;
    if (codigo != 3 || !m_bal->Ativo())
        return 0;
    try {
        const double kg = m_bal->LePeso(2000);
        // The weight goes out as a whole number of thousandths: a reading of 0.350 gives 350 and
        // 1.2346 gives 1235. Zero and negative readings become 0, so the caller has a single "no
        // weight" value to test.
        return kg > 0 ? std::round(kg * 1000) : 0;
    } catch (const std::exception &) {
        // A failed reading looks the same as an empty scale; EdtCodProExit then asks for the
        // product to be put on it.
        return 0;
    }
}

// Can be called whether or not the scale was ever opened. Exceptions are swallowed because done
// calls this while closing, and a device error must not stop the rest of the closing steps.
void BalancaComponente::FinalizaLeitura()
{
    try {
        if (m_bal->Ativo())
            m_bal->Desativar();
    } catch (const std::exception &) {
    }
}

// ---- The screen -------------------------------------------------------------------------------

TFrmSelfService::TFrmSelfService(QWidget *parent, std::unique_ptr<BalancaSelfService> balanca)
    : QDialog(parent), m_balanca(balanca ? std::move(balanca) : std::make_unique<BalancaComponente>())
{
    setObjectName(QStringLiteral("FrmSelfService"));
    setWindowTitle(QStringLiteral("Self Service"));
    OcupaTelaInteira(this);
    // Without the data module the dialog can still be built, but FormShow uses DM unconditionally,
    // so it has to exist before the screen is shown.
    if (DM)
        m_tr.setDatabase(&DM->IBDatabaseServer);
    auto *l = new QVBoxLayout(this);
    auto *topo = new QGridLayout;
    EdtConta = new QLineEdit(this);
    EdtConta->setObjectName(QStringLiteral("EdtConta"));
    // Accepts an optional minus sign and digits, so a number such as -12 can be typed. Empty text
    // passes too; EdtContaEnter ignores it.
    EdtConta->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?\\d*")), EdtConta));
    EdtConta->setAlignment(Qt::AlignRight);
    QFont grande = EdtConta->font();
    grande.setPointSize(22);
    grande.setBold(true);
    EdtConta->setFont(grande);
    EdtConta->setMaximumWidth(180);
    EdtCodigo = new QLineEdit(this);
    EdtCodigo->setObjectName(QStringLiteral("EdtCodigo"));
    EdtCodigo->setReadOnly(true);
    // Kept out of the focus chain: the internal account code is only displayed, so Tab and Enter
    // should not stop here.
    EdtCodigo->setFocusPolicy(Qt::NoFocus);
    LData = new QLabel(this);
    LData->setObjectName(QStringLiteral("LData"));
    LHora = new QLabel(this);
    LHora->setObjectName(QStringLiteral("LHora"));
    topo->addWidget(new QLabel(QStringLiteral("Comanda"), this), 0, 0);
    topo->addWidget(EdtConta, 1, 0, 2, 1);
    topo->addWidget(new QLabel(QStringLiteral("Data Abertura:"), this), 0, 1);
    topo->addWidget(LData, 0, 2);
    topo->addWidget(new QLabel(QStringLiteral("Hora Abertura:"), this), 1, 1);
    topo->addWidget(LHora, 1, 2);
    topo->addWidget(new QLabel(QStringLiteral("Código:"), this), 2, 1);
    topo->addWidget(EdtCodigo, 2, 2);
    l->addLayout(topo);

    pnlItem = new QFrame(this);
    pnlItem->setObjectName(QStringLiteral("pnlItem"));
    auto *gi = new QGridLayout(pnlItem);
    EdtCodPro = new QLineEdit(pnlItem);
    EdtCodPro->setObjectName(QStringLiteral("EdtCodPro"));
    EdtCodPro->setToolTip(QStringLiteral("Pressione F2 para Consultar Produto"));
    // Digits only, with no length limit, since the field takes a barcode as well as a product
    // code.
    EdtCodPro->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), EdtCodPro));
    EdtNomePro = new QLineEdit(pnlItem);
    EdtNomePro->setObjectName(QStringLiteral("EdtNomePro"));
    EdtNomePro->setReadOnly(true);
    EdtNomePro->setFocusPolicy(Qt::NoFocus);
    EdtNomePro->setMaxLength(50);
    EdtQuant = ValorTela(pnlItem, "EdtQuant", QStringLiteral(",#0.000"), false);
    EdtValor = ValorTela(pnlItem, "EdtValor", QStringLiteral(",#0.00"), true);
    EdtTotalItem = ValorTela(pnlItem, "EdtTotalItem", QStringLiteral(",#0.00"), true);
    BtnGravar = new QPushButton(QStringLiteral("&Gravar"), pnlItem);
    BtnGravar->setObjectName(QStringLiteral("BtnGravar"));
    BtnCancelar = new QPushButton(QStringLiteral("&Cancelar"), pnlItem);
    BtnCancelar->setObjectName(QStringLiteral("BtnCancelar"));
    gi->addWidget(new QLabel(QStringLiteral("Produto"), pnlItem), 0, 0);
    gi->addWidget(EdtCodPro, 1, 0);
    gi->addWidget(EdtNomePro, 1, 1, 1, 3);
    gi->addWidget(new QLabel(QStringLiteral("Quant."), pnlItem), 2, 0);
    gi->addWidget(new QLabel(QStringLiteral("Unitário"), pnlItem), 2, 1);
    gi->addWidget(new QLabel(QStringLiteral("Total"), pnlItem), 2, 2);
    gi->addWidget(EdtQuant, 3, 0);
    gi->addWidget(EdtValor, 3, 1);
    gi->addWidget(EdtTotalItem, 3, 2);
    gi->addWidget(BtnGravar, 3, 3);
    gi->addWidget(BtnCancelar, 3, 4);
    l->addWidget(pnlItem);

    pnlLista = new QFrame(this);
    pnlLista->setObjectName(QStringLiteral("pnlLista"));
    auto *ll = new QVBoxLayout(pnlLista);
    ll->setContentsMargins(0, 0, 0, 0);
    // The order of this list is the column order of the grid; the stretched section 2 set below is
    // PRODUTO, so moving columns means changing that index too.
    QItens = new ModeloItensConta({{ModeloItensConta::Item, QStringLiteral("ITEM")},
                                   {ModeloItensConta::Codigo, QStringLiteral("COD.")},
                                   {ModeloItensConta::NomeProduto, QStringLiteral("PRODUTO")},
                                   {ModeloItensConta::Quant, QStringLiteral("QUANT.")},
                                   {ModeloItensConta::Unitario, QStringLiteral("UNITÁRIO")},
                                   {ModeloItensConta::Total, QStringLiteral("TOTAL")}},
                                  this);
    DBGrid1 = new QTableView(pnlLista);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(QItens);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    // BtnCancelarClick acts on the current row, so one selected line at a time keeps what is
    // highlighted and what gets cancelled the same.
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    ll->addWidget(DBGrid1);
    l->addWidget(pnlLista, 1);

    auto *rodape = new QHBoxLayout;
    EdtTotal = ValorTela(this, "EdtTotal", QStringLiteral("R$ ,#0.00"), true);
    QFont ft = EdtTotal->font();
    ft.setPointSize(18);
    ft.setBold(true);
    EdtTotal->setFont(ft);
    BtnSair = new QPushButton(QStringLiteral("&Sair"), this);
    BtnSair->setObjectName(QStringLiteral("BtnSair"));
    // Clicking this button does not take the focus from the field being edited, so leaving the
    // screen does not start a product lookup first.
    BtnSair->setFocusPolicy(Qt::NoFocus);
    rodape->addWidget(BtnSair);
    rodape->addStretch(1);
    rodape->addWidget(new QLabel(QStringLiteral("Total"), this));
    rodape->addWidget(EdtTotal);
    l->addLayout(rodape);
    auto *barra = new QHBoxLayout;
    for (int i = 0; i < 5; ++i) {
        SB[i] = new QLabel(this);
        SB[i]->setObjectName(QStringLiteral("SB%1").arg(i));
        SB[i]->setFrameShape(QFrame::StyledPanel);
        barra->addWidget(SB[i], i == 0 ? 2 : 1);
    }
    SB[0]->setText(QStringLiteral("[F4] Novo Atendimento"));
    SB[3]->setText(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    l->addLayout(barra);
    Timer1 = new QTimer(this);
    // Only drives the clock in SB[4]. It starts at the end of FormShow and stops in done; the date
    // in SB[3] is set just once, here.
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this,
            [this] { SB[4]->setText(QTime::currentTime().toString(QStringLiteral("hh:mm:ss"))); });

    // Only these two fields have work to do on exit; eventFilter tells them apart by pointer, so a
    // field added here needs its branch there.
    for (QWidget *w : {static_cast<QWidget *>(EdtCodPro), static_cast<QWidget *>(EdtQuant)})
        w->installEventFilter(this);
    connect(BtnGravar, &QPushButton::clicked, this, &TFrmSelfService::BtnGravarClick);
    connect(BtnCancelar, &QPushButton::clicked, this, &TFrmSelfService::BtnCancelarClick);
    connect(BtnSair, &QPushButton::clicked, this, &QDialog::close);
    new TeclasForm(this, [this](QKeyEvent *ke, QWidget *alvo) { return FormKeyDown(ke, alvo); });
}

// Covers a dialog destroyed without passing through done: whatever m_tr still holds is rolled
// back, and the quiet form keeps a database error from leaving the destructor.
TFrmSelfService::~TFrmSelfService()
{
    m_tr.rollbackQuietly();
}

void TFrmSelfService::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Qt sends a show event each time the window becomes visible again. Without this flag FormShow
    // would run anew and clear the comanda in progress.
    if (!m_mostrado) {
        m_mostrado = true;
        FormShow();
    }
}

// Loads the settings before the first LimpaTudo, and that order matters: LimpaItens fills in
// iProdutoPadrao and SequenciaConta counts by bComandaCrescente. A failed read is reported, and
// the screen still opens.
void TFrmSelfService::FormShow()
{
    QString porta;
    int baud = 9600;
    try {
        Transaction tr(&DM->IBDatabase);
        tr.startReadOnly();
        Query q(&DM->IBDatabase, &tr);
        q.setSQL(QStringLiteral("SELECT INDICE_BALANCA, PORTA_BALANCA, BAUD_BALANCA FROM CAIXA WHERE COD_CAI = :1 AND "
                                "COD_EMP = :2"));
        q.paramByName(QStringLiteral("1")).setInteger(iCodCaixa);
        q.paramByName(QStringLiteral("2")).setInteger(iCodEmpresa);
        q.open();
        tr.commit();
        // From here on 10 means "no scale": a missing till row or a null index ends up there, and
        // every use of the scale tests for an index below 10.
        iIndiceBalanca = q.isEmpty() || q.field(0).isNull() ? 10 : q.field(0).asInteger();
        // The port and baud are read only when a row was found, because an empty result has
        // already become 10. A null baud falls back to 9600.
        if (iIndiceBalanca < 10) {
            porta = q.field(1).asString().trimmed();
            baud = q.field(2).isNull() ? 9600 : q.field(2).asInteger();
        }
    } catch (const std::exception &) {
        iIndiceBalanca = 10;
        MensagemAviso(QStringLiteral("Erro ao buscar o Índice da Balança"));
    }
    // Index 0 is no scale model at all.
    if (iIndiceBalanca <= 0)
        iIndiceBalanca = 10;
    if (iIndiceBalanca < 10) {
        m_balanca->SalvaParametrosBalanca(iIndiceBalanca, porta, baud);
        // A scale that does not connect only brings up a message; the index is kept, so
        // EdtCodProExit will still ask for the scale and then let the quantity be typed.
        if (!m_balanca->InicializaLeitura())
            m_balanca->ExibeMsgErro();
    }
    try {
        Transaction tr(&DM->IBDatabase);
        tr.startReadOnly();
        Query q(&DM->IBDatabase, &tr);
        q.setSQL(QStringLiteral("SELECT PRODUTO_DEFAULT_COMANDA, COMANDA_CRES_DECRES, VENDEDOR_PADRAO_VENDA, "
                                "INDICE_DIVISAO_BALANCA FROM PARAMETROS WHERE COD_EMP = :CODEMP"));
        q.paramByName(QStringLiteral("CODEMP")).setInteger(iCodEmpresa);
        q.open();
        tr.commit();
        iProdutoPadrao = q.field(0).asInteger();
        // Any value other than D counts upwards, a blank one included.
        bComandaCrescente = q.field(1).asString().trimmed() != QLatin1String("D");
        iVendedorPadrao = q.field(2).asInteger();
        iDivisaoBalanca = q.field(3).asInteger();
    } catch (const std::exception &) {
        MensagemAviso(QStringLiteral("Erro ao buscar os parâmetros"));
    }
    LimpaTudo();
    SequenciaConta();
    Timer1->start();
}

// Puts the screen back to waiting for a comanda. Both panels stay disabled until EdtContaEnter has
// an account, so no line can be entered while iCodigoConta is 0. What was saved in the database is
// not touched.
void TFrmSelfService::LimpaTudo()
{
    EncerraTransacao(m_tr);
    m_itens.clear();
    QItens->defineItens({});
    bTabelaPrecoPrazo = false;
    iCodigoConta = 0;
    SequenciaConta();
    EdtTotal->setValor(Currency());
    EdtCodigo->clear();
    LData->clear();
    LHora->clear();
    pnlItem->setEnabled(false);
    pnlLista->setEnabled(false);
    LimpaItens();
}

// Prepares the next line: the default product if one is configured (otherwise an empty code) and
// quantity 1. Name and price stay blank until EdtCodProExit looks the product up.
void TFrmSelfService::LimpaItens()
{
    EdtCodPro->setText(iProdutoPadrao > 0 ? QString::number(iProdutoPadrao) : QString());
    EdtQuant->setValor(Currency::fromInt(1));
    EdtNomePro->clear();
    EdtValor->setValor(Currency());
    EdtTotalItem->setValor(Currency());
    bProdutoPesado = false;
}

// Suggests the next comanda number in EdtConta, which the user may overwrite; nothing is opened
// until Enter is pressed there. On failure the field keeps its previous text.
void TFrmSelfService::SequenciaConta()
{
    try {
        ReiniciaLeitura(m_tr);
        EdtConta->setText(QString::number(SequenciaComanda(m_tr, QDate::currentDate(), iCodEmpresa, bComandaCrescente)));
        m_tr.commit();
    } catch (const std::exception &) {
        m_tr.rollbackQuietly();
        MensagemAviso(QStringLiteral("Erro ao buscar a sequência da conta"));
    }
}

// Resumes the open account with the typed number, or opens a new one when there is none. Either
// way iCodigoConta, m_data and m_hora end up describing the account that BuscaItens and the
// printout use.
void TFrmSelfService::EdtContaEnter()
{
    if (EdtConta->text().trimmed().isEmpty())
        return;
    const int numero = StrParaInteiro(EdtConta->text());
    std::optional<ContaCliente> c;
    try {
        ReiniciaTransacao(m_tr);
        c = LeContaAberta(m_tr, numero);
        m_tr.commit();
    } catch (const std::exception &) {
        m_tr.rollbackQuietly();
        MensagemAviso(QStringLiteral("Erro ao buscar a conta do Cliente"));
        return;
    }
    // An open account of another company with the same number is not taken over; a new one is
    // opened for this company instead.
    if (c && c->codEmpresa == iCodEmpresa) {
        iCodigoConta = c->codigo;
        m_data = c->dataAbertura;
        m_hora = c->horaAbertura;
    } else {
        try {
            ReiniciaTransacao(m_tr);
            NovaConta n;
            n.data = QDate::currentDate();
            n.hora = QTime::currentTime();
            n.conta = numero;
            n.codCaixa = iCodCaixa;
            n.codEmpresa = iCodEmpresa;
            iCodigoConta = AbreConta(m_tr, n);
            m_tr.commit();
            // Taken from the same values given to AbreConta, so the screen and the printed comanda
            // show the opening time that was stored, not a later one.
            m_data = n.data;
            m_hora = n.hora;
        } catch (const std::exception &) {
            m_tr.rollbackQuietly();
            MensagemAviso(QStringLiteral("Erro ao Gravar a Conta do Cliente"));
            // The panels may still be enabled from the comanda before, so they are closed here to
            // keep items from being entered after a failed opening.
            pnlItem->setEnabled(false);
            pnlLista->setEnabled(false);
            return;
        }
    }
    EdtCodigo->setText(QString::number(iCodigoConta));
    LData->setText(m_data.toString(QStringLiteral("dd/MM/yyyy")));
    LHora->setText(m_hora.toString(QStringLiteral("hh:mm:ss")));
    BuscaItens();
    // Both panels: any line of the comanda can be cancelled.
    pnlItem->setEnabled(true);
    pnlLista->setEnabled(true);
    EdtCodPro->setFocus(Qt::OtherFocusReason);
}

// Runs when the user leaves the product field: turns a barcode into a code, loads name and price,
// and weighs the product if it is sold by weight. It does nothing when the focus went to the exit
// button, the list or the comanda field, so those can be reached with a half-typed code.
void TFrmSelfService::EdtCodProExit()
{
    QWidget *foco = QApplication::focusWidget();
    if (m_emSaida || foco == BtnSair || foco == DBGrid1 || foco == EdtConta || EdtCodPro->text().trimmed().isEmpty())
        return;
    m_emSaida = true;
    // The messages and setFocus calls below can move the focus and bring the same exit back in.
    // The flag blocks that, and the destructor clears it on every return path, exceptions
    // included.
    struct Fim {
        bool &f;
        ~Fim() { f = false; }
    } fim{m_emSaida};
    try {
        const int porBarra = DM->BuscaCodigoProduto(EdtCodPro->text().trimmed());
        // Only a positive result replaces the text; otherwise what was typed is looked up as the
        // product code itself.
        if (porBarra > 0)
            EdtCodPro->setText(QString::number(porBarra));
        Transaction tr(&DM->IBDatabase);
        tr.startReadOnly();
        Query q(&DM->IBDatabase, &tr);
        q.setSQL(QStringLiteral("SELECT COD_PRO, NOME_PRO, VALOR_PRO, PROMOCAO_PRO, PRODUTO_PESADO_PRO, ATIVO_PRO FROM "
                                "PRODUTO WHERE COD_PRO = :CODPRO"));
        q.paramByName(QStringLiteral("CODPRO")).setInteger(StrParaInteiro(EdtCodPro->text()));
        q.open();
        tr.commit();
        // An inactive product gets the same treatment as an unknown one: the line is emptied and
        // the focus returns to the code.
        if (q.isEmpty() || q.fieldByName(QStringLiteral("ATIVO_PRO")).asString().trimmed() != QLatin1String("S")) {
            EdtCodPro->clear();
            EdtNomePro->clear();
            EdtValor->setValor(Currency());
            EdtQuant->clear();
            EdtTotalItem->setValor(Currency());
            bProdutoPesado = false;
            MensagemAviso(QStringLiteral("Produto não Cadastrado"));
            EdtCodPro->setFocus(Qt::OtherFocusReason);
            return;
        }
        EdtNomePro->setText(q.fieldByName(QStringLiteral("NOME_PRO")).asString().toUpper());
        EdtValor->setValor(q.fieldByName(QStringLiteral("VALOR_PRO")).asCurrency());
        bProdutoPesado = q.fieldByName(QStringLiteral("PRODUTO_PESADO_PRO")).asString().trimmed() == QLatin1String("P");
    } catch (const std::exception &) {
        MensagemAviso(QStringLiteral("Erro ao buscar o produto"));
        EdtCodPro->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (bProdutoPesado && iIndiceBalanca < 10) {
        if (m_balanca->ObtemInformacao(0) == 0) {
            MensagemAviso(QStringLiteral("Verifique a balança"));
            // With the scale not answering, the focus goes to the quantity so the weight can be
            // typed by hand.
            EdtQuant->setFocus(Qt::OtherFocusReason);
            return;
        }
        // Without a divisor the raw weight means nothing: typed instead.
        if (iDivisaoBalanca <= 0) {
            MensagemAviso(QStringLiteral("Índice de divisão da balança não configurado"));
            EdtQuant->setFocus(Qt::OtherFocusReason);
            return;
        }
        // The scale gives thousandths, and the company's divisor turns them into the quantity: 350
        // with a divisor of 1000 becomes 0.35, with 100 it becomes 3.5.
        const Currency q =
            Currency::fromDouble(m_balanca->ObtemInformacao(3)) / Currency::fromInt(iDivisaoBalanca);
        EdtQuant->setValor(q);
        // Returning to the product field rather than the quantity means that leaving it again
        // repeats the weighing.
        if (q == Currency()) {
            MensagemAviso(QStringLiteral("Coloque o produto na balança"));
            EdtCodPro->setFocus(Qt::OtherFocusReason);
            return;
        }
        // The quantity was set by code, without the user leaving EdtQuant, so its exit step is
        // called directly to work out the line total.
        EdtQuantExit();
    }
}

// Works out the line total from the quantity and price on screen. A zero or negative quantity
// shows as 0 and sends the user back to the product.
void TFrmSelfService::EdtQuantExit()
{
    if (EdtQuant->Valor() > Currency()) {
        EdtTotalItem->setValor(TotalItem(EdtQuant->Valor(), EdtValor->Valor()));
    } else {
        EdtQuant->setText(QStringLiteral("0"));
        EdtCodPro->setFocus(Qt::OtherFocusReason);
    }
}

// Stores the line from the fields as they stand, so the product must have been looked up first; a
// zero price, as LimpaItens leaves it, stops the save.
void TFrmSelfService::BtnGravarClick()
{
    if (EdtQuant->Valor() == Currency()) {
        MensagemAviso(QStringLiteral("Digite a Quantidade"));
        EdtQuant->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (EdtValor->Valor() == Currency()) {
        MensagemAviso(QStringLiteral("Digite o Valor Unitário"));
        EdtQuant->setFocus(Qt::OtherFocusReason);
        return;
    }
    try {
        ReiniciaTransacao(m_tr);
        NovoItem i;
        i.codigo = iCodigoConta;
        i.codProduto = StrParaInteiro(EdtCodPro->text());
        i.codVendedor = iVendedorPadrao;
        i.quant = EdtQuant->Valor();
        i.valor = EdtValor->Valor();
        i.codEmpresa = iCodEmpresa;
        InsereItem(m_tr, i);
        m_tr.commit();
    } catch (const std::exception &) {
        m_tr.rollbackQuietly();
        MensagemAviso(QStringLiteral("Erro ao Gravar o Item"));
    }
    // Done after a failed save too: the entry is reset and the list is read again, so the grid
    // follows the database rather than what was typed.
    LimpaItens();
    BuscaItens();
    EdtCodPro->setFocus(Qt::OtherFocusReason);
}

void TFrmSelfService::BtnCancelarClick()
{
    const ItemConta *item = QItens->item(DBGrid1->currentIndex().row());
    // No current line, as in an empty list, ends here without a question.
    if (!item || Pergunta(QStringLiteral("Confirma o Cancelamento do Item?"), QStringLiteral("Atenção")) != IDYES)
        return;
    // The keys are copied so that nothing below depends on the pointer, which may no longer be
    // valid once BuscaItens refills the model.
    const int codigo = item->codigo, ordem = item->ordem;
    try {
        ReiniciaTransacao(m_tr);
        CancelaItem(m_tr, codigo, ordem);
        m_tr.commit();
    } catch (const std::exception &) {
        m_tr.rollbackQuietly();
        MensagemAviso(QStringLiteral("Erro ao Excluir o Item"));
    }
    LimpaItens();
    BuscaItens();
    EdtCodPro->setFocus(Qt::OtherFocusReason);
}

// Called after every change to the account. It reads the lines, then writes their sum back in a
// second transaction, so an error storing the total does not lose the list just shown. If the
// reading fails, grid and stored total stay as they were.
void TFrmSelfService::BuscaItens()
{
    if (iCodigoConta <= 0)
        return;
    try {
        ReiniciaTransacao(m_tr);
        m_itens = ItensConta(m_tr, iCodigoConta, FiltroItens::Todos);
        m_tr.commit();
    } catch (const std::exception &) {
        m_tr.rollbackQuietly();
        return;
    }
    QItens->defineItens(m_itens);
    if (!m_itens.isEmpty())
        DBGrid1->selectRow(int(m_itens.size()) - 1);
    // Follows the last line's order number, not the number of lines: with orders 1, 2 and 5 the
    // next is 6. An empty account starts at 1.
    iProximaOrdem = m_itens.isEmpty() ? 1 : m_itens.last().ordem + 1;
    const Currency total = SomaItens(m_itens);
    EdtTotal->setValor(total);
    try {
        ReiniciaTransacao(m_tr);
        GravaTotal(m_tr, iCodigoConta, total);
        m_tr.commit();
    } catch (const std::exception &) {
        m_tr.rollbackQuietly();
        MensagemAviso(QStringLiteral("Erro ao gravar o total da Conta"));
    }
}

// Needs the comanda number, m_data, m_hora and m_itens still in place, so it has to run before
// LimpaTudo. The till is recorded on the account only after printing; an exception from the
// printing skips that step and reaches FormKeyDown.
void TFrmSelfService::ImprimeGerencial()
{
    LimpaTextoGerencial();
    for (const QString &l : LinhasConferenciaComanda(StrParaInteiro(EdtConta->text()), m_data, m_hora, m_itens, false))
        AdicionaLinhaGerencial(l);
    ImprimeTextoGerencial(QString(), 80);
    try {
        ReiniciaTransacao(m_tr);
        GravaCaixaConta(m_tr, iCodigoConta, iCodCaixa);
        m_tr.commit();
    } catch (const std::exception &) {
        m_tr.rollbackQuietly();
        MensagemAviso(QStringLiteral("Erro ao atualizar a Conta com o COO e Num.ECF"));
    }
}

bool TFrmSelfService::FormKeyDown(QKeyEvent *ke, QWidget *alvo)
{
    const bool enter = ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter;
    // In the comanda field only its own Enter counts.
    if (alvo == EdtConta) {
        if (enter) {
            EdtContaEnter();
            return true;
        }
        // Other keys typed here, F4 and Esc among them, go back as not handled and never reach the
        // branches below.
        return false;
    }
    if (ke->key() == Qt::Key_Escape) {
        close();
        return true;
    }
    if (ke->key() == Qt::Key_F2 && alvo == EdtCodPro) {
        ProdutoCapturado cap;
        if (ConsultaProdutoVenda(this, 0, QString(), cap) && cap.codProduto > 0) {
            // Only code and name are filled in; the price and any weighing come from EdtCodProExit
            // when the field is left.
            EdtCodPro->setText(QString::number(cap.codProduto));
            EdtNomePro->setText(cap.descricao);
            EdtCodPro->setFocus(Qt::OtherFocusReason);
        }
        return true;
    }
    if (ke->key() == Qt::Key_F4) {
        if (EdtTotal->Valor() > Currency()) {
            // The focus moves first because LimpaTudo disables the item panel; with EdtConta
            // already focused, EdtCodProExit returns at once instead of looking up a product.
            EdtConta->setFocus(Qt::OtherFocusReason);
            try {
                ImprimeGerencial();
            } catch (const std::exception &e) {
                MensagemAviso(QStringLiteral("Erro ao imprimir a comanda\r") + QString::fromUtf8(e.what()));
            }
            // Also reached after a printing error. The lines were saved one at a time as they were
            // entered, so this resets only the screen.
            LimpaTudo();
            EdtConta->setFocus(Qt::OtherFocusReason);
        } else {
            MensagemAviso(QStringLiteral("Comanda com o valor total zerado"));
        }
        return true;
    }
    if (enter)
        return EnterAvancaOuPressiona(this, ke, alvo);
    return false;
}

// Only reacts to the exit and then passes the event on, so the field still does its own focus
// handling.
bool TFrmSelfService::eventFilter(QObject *watched, QEvent *event)
{
    if (SaidaDoUsuario(event)) {
        if (watched == EdtCodPro)
            EdtCodProExit();
        else if (watched == EdtQuant)
            EdtQuantExit();
    }
    return QDialog::eventFilter(watched, event);
}

// Closing by the button or by Esc ends here through QDialog, so the clock, the scale and the
// shared transaction are released in one place before the dialog finishes.
void TFrmSelfService::done(int r)
{
    Timer1->stop();
    m_balanca->FinalizaLeitura();
    EncerraTransacao(m_tr);
    QDialog::done(r);
}
