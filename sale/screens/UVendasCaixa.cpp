// The sale screen: creation, layout, settings, keys, appearance, timers,
// sale buttons and the close check. The item road is UVendasCaixaItem.cpp.
#include "sale/screens/UVendasCaixa.h"

#include "core/data/Arquivos.h"
#include "core/data/Gaveta.h"
#include "core/data/ImpressaoGerencial.h"
#include "core/data/Modulos.h"
#include "core/data/ProdutosComandos.h"
#include "core/data/UDM.h"
#include "core/routines/Globais.h"
#include "core/routines/Logs.h"
#include "core/routines/Mensagens.h"
#include "core/routines/TeclasForm.h"
#include "core/routines/Telas.h"
#include "core/routines/untFuncoes.h"
#include "core/screens/FrmEsperaConexao.h"
#include "core/screens/LeiturasNaMensagem.h"
#include "core/screens/UPadraoVidOdo.h"
#include "core/screens/USenhaEspecial.h"
#include "fiscal/services/NotasFiscaisComponente.h"
#include "platform/base/Format.h"
#include "platform/db/Query.h"
#include "platform/ui/PromptService.h"
#include "platform/ui/TextoElidido.h"
#include "platform/ui/X11Windows.h"
#include "sale/data/DocumentosImportados.h"
#include "sale/data/EmissaoNFCe.h"
#include "sale/data/UECF.h"
#include "sale/rules/EstadoVenda.h"
#include "sale/screens/AvisoEspacoDisco.h"
#include "sale/screens/ConsultaRapida.h"
#include "sale/screens/EditValor.h"
#include "sale/screens/ItensVenda.h"
#include "sale/screens/UAlteraParcela.h"
#include "sale/screens/UCancelaItem.h"
#include "sale/screens/UConsProdCodBarra.h"
#include "sale/screens/UConsVend.h"
#include "sale/screens/UFechaVenda.h"
#include "sale/screens/UMonitorDuplo.h"
#include "sale/screens/USenhaExcVenda.h"
#include "sale/screens/USenhaLiberaVenda.h"
#include "sale/screens/UTotalProdutos.h"
#include "sale/screens/uCampanhaSorteio.h"
#include "sale/screens/uInformacoesAdicionais.h"
#include "sale/screens/uIniciaVenda.h"
#include "scales/VUZoBAL.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

using pdv::core::DesfazTransacao;
using pdv::db::Query;

QPointer<TFrmVendasCaixa> FrmVendasCaixa;

namespace {

const QString kCl3DLight = QStringLiteral("cl3DLight");

// A command of the screen under way, for as long as this lives.
struct EmComando {
    int &n;
    // Run when the last command under way ends.
    std::function<void()> aoFim;
    explicit EmComando(int &contador, std::function<void()> fim = {}) : n(contador), aoFim(std::move(fim)) { ++n; }
    ~EmComando()
    {
        if (--n == 0 && aoFim)
            aoFim();
    }
};

// Colour names of the screen as CSS colours.
QString CorCss(const QString &nome)
{
    if (nome == QLatin1String("cl3DLight"))
        return QStringLiteral("#E3E3E3");
    if (nome == QLatin1String("clGray"))
        return QStringLiteral("#808080");
    return nome;
}

struct EsquemaCores {
    const char *nome;
    const char *principal;
    const char *segunda;
    const char *fonteTotal;
    const char *item;
    const char *texto;
};

// The station's colour schemes (FundoTela).
const EsquemaCores kEsquemas[] = {
    {"VERDE", "#008000", "#1EE63C", "white", "FundoVerde1", "Fundo Verde"},
    {"AZUL", "#0000FF", "#00FFFF", "white", "FundoAzul1", "Fundo Azul"},
    {"CINZA", "#808080", "#C0C0C0", "black", "FundoCinza1", "Fundo Cinza"},
    {"LARANJA", "#FF8000", "#D26900", "black", "FundoLaranja1", "Fundo Laranja"},
    {"ROSA", "#FF00FF", "#FF80FF", "black", "FundoRosa1", "Fundo Rosa"},
    {"VERMELHO", "#FF0000", "#FFAAAA", "white", "FundoVermelho1", "Fundo Vermelho"},
};

QString IniConfig(const char *chave)
{
    return LeValorIni(QStringLiteral("Paf_Ecf.ini"), QStringLiteral("Configuracoes"), QString::fromLatin1(chave)).trimmed();
}

// The border that shows the focus, on the fields and the grids that take it.
// The items grid never takes the focus and no rule names it: a grid that a
// rule names is painted through the style sheet, its background with the
// panels behind it, and an item added would repaint most of the screen.
constexpr const char *kBordaFoco =
    "QLineEdit { border: 1px solid #8a8a8a; padding: 2px; } "
    "QLineEdit:focus, #grdConsProd:focus, #StringGrid:focus { border: 3px solid #FFB000; padding: 0px; }";

QFrame *Painel(QWidget *pai, const char *nome)
{
    auto *p = new QFrame(pai);
    p->setObjectName(QString::fromLatin1(nome));
    return p;
}

QPushButton *Botao(QWidget *pai, const char *nome, const QString &texto)
{
    auto *b = new QPushButton(texto, pai);
    b->setObjectName(QString::fromLatin1(nome));
    b->setAutoDefault(false);
    return b;
}

QLabel *Rotulo(QWidget *pai, const char *nome, const QString &texto = QString())
{
    auto *l = new QLabel(texto, pai);
    l->setObjectName(QString::fromLatin1(nome));
    return l;
}

bool EhEnter(const QKeyEvent *ke)
{
    return ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter;
}

// The text of a PARAMETROS flag of the company is "S".
bool ParametroS(const char *coluna)
{
    return DM->RetornaStringTabela(QString::fromLatin1(coluna), QStringLiteral("PARAMETROS"), QStringLiteral("COD_EMP"),
                                   iCodEmpresa)
               .trimmed() == QLatin1String("S");
}

void Sms(const QString &numero, const QString &titulo)
{
    if (numero.trimmed().isEmpty() || !dmSms)
        return;
    const QString nome = sNomeFantasia.left(10);
    QString resposta;
    dmSms->InsereSms(nome, nome, numero,
                     titulo + QStringLiteral("\rDataHora: ") + QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) +
                         QStringLiteral("\rCaixa: ") + QString::number(iCodCaixa) + QStringLiteral("\rUsuario: ") +
                         sNomeOperador,
                     false, 1, resposta);
}

// A cancellation password of the company (SENHA_EXCLUIR_ITEM or
// SENHA_EXCLUIR_VENDA); empty when none is kept or it cannot be read.
QString SenhaCancelamento(const char *coluna)
{
    try {
        return DM->RetornaStringTabela(QString::fromLatin1(coluna), QStringLiteral("PARAMETROS"), QStringLiteral("COD_EMP"),
                                       iCodEmpresa)
            .trimmed();
    } catch (const std::exception &) {
        return QString();
    }
}

} // namespace

void TFrmVendasCaixa::PreencheContextoLiberacao()
{
    iLibCodOrcamento = iCodOrcamento;
    iLibCodCliente = iCodCliente;
    iLibCodVendedor = StrParaInteiro(EdtCodVend->text());
    iLibCodVenda = iCodVendaAtual;
}

TFrmVendasCaixa::TFrmVendasCaixa(QWidget *parent, int tag)
    : QDialog(parent), Tag(tag), IBTRItensGrid(&DM->IBDatabase), ibTransProd(&DM->IBDatabase)
{
    setObjectName(QStringLiteral("FrmVendasCaixa"));
    setWindowTitle(QStringLiteral("VendasPaf"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    setMinimumSize(1000, 700);
    CriaComponentes();
    FrmVendasCaixa = this;
    // Codes are read here all along: one read on a message is said there.
    LeiturasNaMensagem::Acompanha(this);
    FormCreate();
    m_aoReconectar = DM->AoReconectar([this] { return RecarregaAposReconexao(); });
}

TFrmVendasCaixa::~TFrmVendasCaixa()
{
    if (DM)
        DM->RemoveAoReconectar(m_aoReconectar);
    if (!m_fechado)
        FormClose();
    IBTRItensGrid.rollbackQuietly();
    ibTransProd.rollbackQuietly();
}

// ---- Layout --------------------------------------------------------------------

void TFrmVendasCaixa::CriaComponentes()
{
    QFont grande = font();
    grande.setPointSize(22);
    grande.setBold(true);
    QFont medio = font();
    medio.setPointSize(13);

    // Header band.
    auto *cabecalho = Painel(this, "pnlCabecalho");
    lblBalanca = Rotulo(cabecalho, "lblBalanca");
    lblBalanca->hide();
    lblMensagem = Rotulo(cabecalho, "lblMensagem");
    lblMensagem->hide();
    lblMensagemNFCe = Rotulo(cabecalho, "lblMensagemNFCe");
    lblMensagemNFCe->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    EdtTotalVenda = new EditValor(QStringLiteral(",#0.00"), cabecalho);
    EdtTotalVenda->setObjectName(QStringLiteral("EdtTotalVenda"));
    EdtTotalVenda1 = new EditValor(QStringLiteral(",#0.00"), cabecalho);
    EdtTotalVenda1->setObjectName(QStringLiteral("EdtTotalVenda1"));
    edtTaxaServico = new EditValor(QStringLiteral(",#0.00"), cabecalho);
    edtTaxaServico->setObjectName(QStringLiteral("edtTaxaServico"));
    for (QWidget *w : {static_cast<QWidget *>(EdtTotalVenda), static_cast<QWidget *>(EdtTotalVenda1),
                       static_cast<QWidget *>(edtTaxaServico)})
        w->hide();
    auto *rotuloCaixa = Rotulo(cabecalho, "lblRotuloCaixa", QStringLiteral("Caixa"));
    lblCaixa = Rotulo(cabecalho, "lblCaixa");
    lblCaixa->setFont(medio);
    btnSuporte = Botao(cabecalho, "btnSuporte", QStringLiteral("Suporte"));
    btnSuporte->setFocusPolicy(Qt::NoFocus);
    btnSair = Botao(cabecalho, "btnSair", QStringLiteral("Sair [Esc]"));
    btnSair->setFocusPolicy(Qt::NoFocus);
    auto *lc = new QHBoxLayout(cabecalho);
    lc->setContentsMargins(6, 2, 6, 2);
    lc->addWidget(lblBalanca);
    lc->addWidget(lblMensagem);
    lc->addWidget(lblMensagemNFCe);
    lc->addStretch();
    lc->addWidget(rotuloCaixa);
    lc->addWidget(lblCaixa);
    lc->addWidget(btnSuporte);
    lc->addWidget(btnSair);
    cabecalho->setContextMenuPolicy(Qt::CustomContextMenu);

    lblEspacoDisco = new AvisoEspacoDisco(this);

    // Top band: the product or the screen's message, and its price.
    pnlTopo = Painel(this, "pnlTopo");
    PanelNomeProduto = Rotulo(pnlTopo, "PanelNomeProduto");
    PanelNomeProduto->setFont(grande);
    PanelNomeProduto->setStyleSheet(QStringLiteral("color: white;"));
    PanelValorProduto = Rotulo(pnlTopo, "PanelValorProduto");
    PanelValorProduto->setFont(grande);
    PanelValorProduto->setStyleSheet(QStringLiteral("color: white;"));
    PanelValorProduto->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    PanelValorProduto->setMinimumWidth(170);
    auto *lt = new QHBoxLayout(pnlTopo);
    lt->addWidget(PanelNomeProduto, 1);
    lt->addWidget(PanelValorProduto);

    // Left column: salesperson and shortcuts.
    pnlConteudo = Painel(this, "pnlConteudo");
    pnlConteudo->setFixedWidth(210);
    pnlVendedor = Painel(pnlConteudo, "pnlVendedor");
    BtnConsVend = Botao(pnlVendedor, "BtnConsVend", QStringLiteral("Vendedor [F2]"));
    BtnConsVend->setFocusPolicy(Qt::NoFocus);
    EdtCodVend = new QLineEdit(pnlVendedor);
    EdtCodVend->setObjectName(QStringLiteral("EdtCodVend"));
    EdtCodVend->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    EdtCodVend->setToolTip(QStringLiteral("Pressione F2 para Consultar Vendedor"));
    EdtCodVend->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), EdtCodVend));
    // A code of a few digits; the salesperson's name takes the rest.
    EdtCodVend->setMaximumWidth(EdtCodVend->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 14);
    // A name of up to 60 characters: its start shows, the whole in the tip.
    EdtNomeVend = new pdv::ui::CampoElidido(pnlVendedor);
    EdtNomeVend->setObjectName(QStringLiteral("EdtNomeVend"));
    EdtNomeVend->setReadOnly(true);
    EdtNomeVend->setFocusPolicy(Qt::NoFocus);
    auto *lv = new QGridLayout(pnlVendedor);
    lv->setContentsMargins(0, 0, 0, 0);
    lv->addWidget(BtnConsVend, 0, 0, 1, 2);
    lv->addWidget(EdtCodVend, 1, 0);
    lv->addWidget(EdtNomeVend, 1, 1);
    lv->setColumnStretch(1, 1);
    btnF1 = Botao(pnlConteudo, "btnF1", QStringLiteral("F1 - Busca Prod. Nome"));
    btnF3 = Botao(pnlConteudo, "btnF3", QStringLiteral("F3 - Busca Orçamento"));
    btnF4 = Botao(pnlConteudo, "btnF4", QStringLiteral("F4 - Troca Cliente"));
    btnF11 = Botao(pnlConteudo, "btnF11", QStringLiteral("F11 - Troca Vendedor"));
    btnF12 = Botao(pnlConteudo, "btnF12", QStringLiteral("F12 - Limpa Tela"));
    btnAltP = Botao(pnlConteudo, "btnAltP", QStringLiteral("ALT+P - Consulta Produto"));
    Image = Rotulo(pnlConteudo, "Image");
    Image->setAlignment(Qt::AlignCenter);
    Image->setMinimumHeight(80);
    auto *lcol = new QVBoxLayout(pnlConteudo);
    lcol->setContentsMargins(4, 4, 4, 4);
    lcol->addWidget(pnlVendedor);
    for (QPushButton *b : {btnF1, btnF3, btnF4, btnF11, btnF12, btnAltP}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setMinimumHeight(34);
        lcol->addWidget(b);
    }
    lcol->addWidget(Image, 1);

    // Centre: items, quick search, total and the entry row.
    pnlProdutos = Painel(this, "pnlProdutos");
    qBuscaItensGrid = new ModeloItensVenda(this);
    gridItens = new GradeItensVenda(pnlProdutos);
    gridItens->setObjectName(QStringLiteral("gridItens"));
    gridItens->setModel(qBuscaItensGrid);
    gridItens->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridItens->setSelectionMode(QAbstractItemView::SingleSelection);
    gridItens->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridItens->setFocusPolicy(Qt::NoFocus);
    gridItens->verticalHeader()->hide();
    gridItens->setFont(medio);
    qBuscaItensGrid->setFonte(medio);
    // The number columns are as wide as the largest figures a sale takes,
    // in the grid's own font: a quantity or a total is never cut short.
    {
        const QFontMetrics fm(medio);
        const int folga = 2 * fm.horizontalAdvance(QLatin1Char('0'));
        auto largura = [&](const QString &amostra) { return fm.horizontalAdvance(amostra) + folga; };
        gridItens->setColumnWidth(0, largura(QStringLiteral("999")));
        gridItens->setColumnWidth(2, largura(QStringLiteral("99.999,999")));
        gridItens->setColumnWidth(3, largura(QStringLiteral("999.999,99")));
        gridItens->setColumnWidth(4, largura(QStringLiteral("9.999.999,99")));
    }
    gridItens->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);

    PanelAuxVenda = Painel(pnlProdutos, "PanelAuxVenda");
    LabelAuxVenda = Rotulo(PanelAuxVenda, "LabelAuxVenda");
    LabelAuxVenda->setFont(medio);
    EdtAuxVenda = new QLineEdit(PanelAuxVenda);
    EdtAuxVenda->setObjectName(QStringLiteral("EdtAuxVenda"));
    EdtAuxVenda->setFont(medio);
    btnConsOrc = Botao(PanelAuxVenda, "btnConsOrc", QStringLiteral("Consulta Orçamento"));
    btnFechar = Botao(PanelAuxVenda, "btnFechar", QStringLiteral("[F12] Finalizar"));
    btnGerarNF = Botao(PanelAuxVenda, "btnGerarNF", QStringLiteral("[F5] NF-e"));
    for (QPushButton *b : {btnConsOrc, btnFechar, btnGerarNF})
        b->setFocusPolicy(Qt::NoFocus);
    btnConsOrc->hide();
    auto *la = new QHBoxLayout(PanelAuxVenda);
    la->setContentsMargins(4, 2, 4, 2);
    la->addWidget(LabelAuxVenda);
    la->addWidget(EdtAuxVenda, 1);
    la->addWidget(btnConsOrc);
    la->addWidget(btnFechar);
    la->addWidget(btnGerarNF);
    PanelAuxVenda->hide();
    // The kind of document to import, when the cashier chooses it.
    StringGrid = new QTableWidget(3, 1, pnlProdutos);
    StringGrid->setObjectName(QStringLiteral("StringGrid"));
    StringGrid->horizontalHeader()->hide();
    StringGrid->verticalHeader()->hide();
    StringGrid->horizontalHeader()->setStretchLastSection(true);
    StringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid->setFont(medio);
    const char *const tiposImportacao[] = {"Pré Venda", "Orçamento", "Ordem de Serviço"};
    for (int i = 0; i < 3; ++i)
        StringGrid->setItem(i, 0, new QTableWidgetItem(QString::fromUtf8(tiposImportacao[i])));
    StringGrid->setMaximumHeight(3 * 30 + 4);
    StringGrid->hide();
    CriaPainelImportacao();
    MemoItens = new QPlainTextEdit(pnlProdutos);
    MemoItens->setObjectName(QStringLiteral("MemoItens"));
    MemoItens->setReadOnly(true);
    MemoItens->hide();

    pnlConsProd = Painel(pnlProdutos, "pnlConsProd");
    qConsProd = new ModeloConsultaProduto(this);
    grdConsProd = new QTableView(pnlConsProd);
    grdConsProd->setObjectName(QStringLiteral("grdConsProd"));
    grdConsProd->setModel(qConsProd);
    grdConsProd->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdConsProd->setSelectionMode(QAbstractItemView::SingleSelection);
    grdConsProd->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdConsProd->verticalHeader()->hide();
    grdConsProd->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    (new QVBoxLayout(pnlConsProd))->addWidget(grdConsProd);
    pnlConsProd->setContentsMargins(0, 0, 0, 0);
    pnlConsProd->hide();

    pnlGray = Painel(pnlProdutos, "pnlGray");
    lblGray = Rotulo(pnlGray, "lblGray", QStringLiteral("Valor Total (R$)"));
    lblGray->setFont(medio);
    lblOutrasDespesas = Rotulo(pnlGray, "lblOutrasDespesas");
    edtRzTotalVenda = Rotulo(pnlGray, "edtRzTotalVenda", QStringLiteral("0,00"));
    QFont total = grande;
    total.setPointSize(30);
    edtRzTotalVenda->setFont(total);
    edtRzTotalVenda->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *lg = new QHBoxLayout(pnlGray);
    lg->addWidget(lblGray);
    lg->addWidget(lblOutrasDespesas);
    lg->addWidget(edtRzTotalVenda, 1);

    pnlSilver1 = Painel(pnlProdutos, "pnlSilver1");
    edtCodBarra = new QLineEdit(pnlSilver1);
    edtCodBarra->setObjectName(QStringLiteral("edtCodBarra"));
    edtCodBarra->setFont(grande);
    edtCodBarra->setMaxLength(40);
    connect(edtCodBarra, &QLineEdit::textEdited, this, [this](const QString &t) {
        const QString up = t.toUpper();
        if (up != t) {
            const int pos = edtCodBarra->cursorPosition();
            edtCodBarra->setText(up);
            edtCodBarra->setCursorPosition(pos);
        }
    });
    edtQuant = new EditValor(QStringLiteral(",#0.00"), pnlSilver1);
    edtQuant->setObjectName(QStringLiteral("edtQuant"));
    // Emptied after a refused quantity, the field says what it waits for.
    edtQuant->setPlaceholderText(QStringLiteral("Digite a quantidade"));
    EdtValorUnitario = new EditValor(QStringLiteral(",#0.00"), pnlSilver1);
    EdtValorUnitario->setObjectName(QStringLiteral("EdtValorUnitario"));
    EdtTotalItem = new EditValor(QStringLiteral(",#0.00"), pnlSilver1);
    EdtTotalItem->setObjectName(QStringLiteral("EdtTotalItem"));
    EdtTotalItem->setReadOnly(true);
    EdtTotalItem->setFocusPolicy(Qt::NoFocus);
    for (EditValor *e : {edtQuant, EdtValorUnitario, EdtTotalItem}) {
        e->setFont(medio);
        e->setMinimumWidth(110);
    }
    edtNomeProduto = new QLineEdit(pnlSilver1);
    edtNomeProduto->setObjectName(QStringLiteral("edtNomeProduto"));
    edtNomeProduto->setFont(medio);
    edtNomeProduto->setPlaceholderText(QStringLiteral("Busca pelo nome [F1]"));
    chkCpfNoCupom = new QCheckBox(QStringLiteral("CPF/CNPJ"), pnlSilver1);
    chkCpfNoCupom->setObjectName(QStringLiteral("chkCpfNoCupom"));
    chkCpfNoCupom->setFocusPolicy(Qt::NoFocus);
    auto *le = new QGridLayout(pnlSilver1);
    le->setContentsMargins(6, 4, 6, 4);
    le->addWidget(Rotulo(pnlSilver1, "lblCodigo", QStringLiteral("Código")), 0, 0);
    le->addWidget(Rotulo(pnlSilver1, "lblQuant", QStringLiteral("Quantidade [F6]")), 0, 1);
    le->addWidget(Rotulo(pnlSilver1, "lblUnitario", QStringLiteral("Valor Unitário")), 0, 2);
    le->addWidget(Rotulo(pnlSilver1, "lblTotalItem", QStringLiteral("Total Item")), 0, 3);
    le->addWidget(edtCodBarra, 1, 0);
    le->addWidget(edtQuant, 1, 1);
    le->addWidget(EdtValorUnitario, 1, 2);
    le->addWidget(EdtTotalItem, 1, 3);
    le->addWidget(edtNomeProduto, 2, 0, 1, 3);
    le->addWidget(chkCpfNoCupom, 2, 3);
    le->setColumnStretch(0, 1);

    auto *lp = new QVBoxLayout(pnlProdutos);
    lp->setContentsMargins(0, 0, 0, 0);
    lp->setSpacing(2);
    lp->addWidget(gridItens, 1);
    lp->addWidget(pnlConsProd, 1);
    lp->addWidget(StringGrid);
    lp->addWidget(PanelAuxVenda);
    lp->addWidget(MemoItens);
    lp->addWidget(pnlGray);
    lp->addWidget(pnlSilver1);

    // Right: product boards and sale buttons.
    pnlInfo = Painel(this, "pnlInfo");
    pgConteudo = new QStackedWidget(pnlInfo);
    pgConteudo->setObjectName(QStringLiteral("pgConteudo"));
    auto *tsMesa = new QWidget;
    tsMesa->setObjectName(QStringLiteral("tsMesa"));
    pnlSecoes = Painel(tsMesa, "pnlSecoes");
    auto *lsec = new QGridLayout(pnlSecoes);
    lsec->setContentsMargins(0, 0, 0, 0);
    lsec->setSpacing(1);
    for (int i = 0; i < 12; ++i) {
        btnSec[i] = Botao(pnlSecoes, QStringLiteral("btnSec%1").arg(i + 1).toLatin1().constData(), QStringLiteral("Seções"));
        btnSec[i]->setFocusPolicy(Qt::NoFocus);
        btnSec[i]->setProperty("Tag", i + 1);
        btnSec[i]->hide();
        lsec->addWidget(btnSec[i], i / 4, i % 4);
        connect(btnSec[i], &QPushButton::clicked, this, [this, i] { btnSecClick(i + 1); });
    }
    pcQuadros = new QStackedWidget(tsMesa);
    pcQuadros->setObjectName(QStringLiteral("pcQuadros"));
    auto *lq = new QVBoxLayout(tsMesa);
    lq->setContentsMargins(0, 0, 0, 0);
    lq->addWidget(pnlSecoes);
    lq->addWidget(pcQuadros, 1);
    auto *tsFotos = new QWidget;
    tsFotos->setObjectName(QStringLiteral("tsFotos"));
    pgConteudo->addWidget(tsMesa);
    pgConteudo->addWidget(tsFotos);
    pgConteudo->hide();
    pnlMultiVendas = Painel(pnlInfo, "pnlMultiVendas");
    auto *lm = new QVBoxLayout(pnlMultiVendas);
    lm->setContentsMargins(2, 2, 2, 2);
    for (int i = 0; i < 7; ++i) {
        btnVendas[i] = Botao(pnlMultiVendas, QStringLiteral("btnVendas%1").arg(i + 1, 2, 10, QLatin1Char('0')).toLatin1().constData(),
                             QStringLiteral("Venda"));
        btnVendas[i]->setFocusPolicy(Qt::NoFocus);
        btnVendas[i]->setMinimumHeight(44);
        btnVendas[i]->setProperty("Tag", 0);
        btnVendas[i]->setContextMenuPolicy(Qt::CustomContextMenu);
        lm->addWidget(btnVendas[i]);
        connect(btnVendas[i], &QPushButton::clicked, this, [this, i] { btnVendasClick(i + 1); });
    }
    // The customer name of each sale button.
    pmVenda = new QMenu(this);
    pmVenda->setObjectName(QStringLiteral("pmVenda"));
    for (int i = 0; i < 7; ++i) {
        QAction *a = pmVenda->addAction(QStringLiteral("Nome &%1").arg(i + 1, 2, 10, QLatin1Char('0')));
        a->setObjectName(QStringLiteral("Botao%1").arg(i + 1, 2, 10, QLatin1Char('0')));
        connect(a, &QAction::triggered, this, [this, i] { BotaoNomeClick(i + 1); });
        connect(btnVendas[i], &QWidget::customContextMenuRequested, this,
                [this, i](const QPoint &p) { pmVenda->popup(btnVendas[i]->mapToGlobal(p)); });
    }
    lm->addStretch();
    pnlMultiVendas->hide();
    auto *li = new QVBoxLayout(pnlInfo);
    li->setContentsMargins(0, 0, 0, 0);
    li->addWidget(pgConteudo, 1);
    li->addWidget(pnlMultiVendas);
    pnlInfo->setFixedWidth(200);
    pnlInfo->hide();

    // Bottom bar.
    pnlGray1 = Painel(this, "pnlGray1");
    btnExibirAtalhos = Botao(pnlGray1, "btnExibirAtalhos", QStringLiteral("Exibir Atalhos"));
    btnF2 = Botao(pnlGray1, "btnF2", QStringLiteral("F2 - Consulta Produto"));
    btnF9 = Botao(pnlGray1, "btnF9", QStringLiteral("F9 - Cancela ITEM"));
    btnF10 = Botao(pnlGray1, "btnF10", QStringLiteral("F10 - Cancela VENDA"));
    btnF6 = Botao(pnlGray1, "btnF6", QStringLiteral("F6 - Quantidade"));
    btnAltG = Botao(pnlGray1, "btnAltG", QStringLiteral("ALT+G - Abre Gaveta"));
    btnF5 = Botao(pnlGray1, "btnF5", QStringLiteral("F5 - Fecha Venda"));
    auto *lb = new QHBoxLayout(pnlGray1);
    lb->setContentsMargins(4, 4, 4, 4);
    for (QPushButton *b : {btnExibirAtalhos, btnF2, btnF9, btnF10, btnF6, btnAltG, btnF5}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setMinimumHeight(40);
        lb->addWidget(b);
    }

    // Status bar: 0 "Venda", 1 sale code, 2 "Cliente", 3 customer, 4 sale type, 5 date, 6 time, 7 "CodCli".
    SB = Painel(this, "SB");
    auto *ls = new QHBoxLayout(SB);
    ls->setContentsMargins(2, 0, 2, 0);
    const int larguras[8] = {50, 70, 55, 0, 150, 90, 80, 60};
    for (int i = 0; i < 8; ++i) {
        m_paineis[i] = Rotulo(SB, QStringLiteral("SBPainel%1").arg(i).toLatin1().constData());
        m_paineis[i]->setFrameShape(QFrame::StyledPanel);
        if (larguras[i] > 0)
            m_paineis[i]->setMinimumWidth(larguras[i]);
        ls->addWidget(m_paineis[i], larguras[i] > 0 ? 0 : 1);
    }
    m_paineis[0]->setText(QStringLiteral("Venda"));
    m_paineis[2]->setText(QStringLiteral("Cliente"));
    m_paineis[7]->setText(QStringLiteral("CodCli"));

    auto *meio = new QHBoxLayout;
    meio->setSpacing(2);
    meio->addWidget(pnlConteudo);
    meio->addWidget(pnlProdutos, 1);
    meio->addWidget(pnlInfo);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(cabecalho);
    layout->addWidget(lblEspacoDisco);
    layout->addWidget(pnlTopo);
    layout->addLayout(meio, 1);
    layout->addWidget(pnlGray1);
    layout->addWidget(SB);

    // Colour menu on the header band, shortcut menu on its button.
    pmCores = new QMenu(this);
    pmCores->setObjectName(QStringLiteral("pmCores"));
    for (const EsquemaCores &e : kEsquemas) {
        QAction *a = pmCores->addAction(QString::fromUtf8(e.texto));
        a->setObjectName(QString::fromLatin1(e.item));
        const QString fundo = QString::fromLatin1(e.nome);
        connect(a, &QAction::triggered, this, [this, fundo] { EscolheFundo(fundo); });
    }
    connect(cabecalho, &QWidget::customContextMenuRequested, this,
            [this, cabecalho](const QPoint &p) { pmCores->popup(cabecalho->mapToGlobal(p)); });
    ppAtalhos = new QMenu(this);
    ppAtalhos->setObjectName(QStringLiteral("ppAtalhos"));
    QAction *g1 = ppAtalhos->addAction(QStringLiteral("Grava Ocultar Atalhos"));
    g1->setObjectName(QStringLiteral("G1"));
    connect(g1, &QAction::triggered, this, [this] {
        GravaValorIni(QStringLiteral("Paf_Ecf.ini"), QStringLiteral("Configuracoes"), QStringLiteral("OcultaVendedor"),
                      btnExibirAtalhos->text() == QLatin1String("Exibir Atalhos") ? QStringLiteral("N")
                                                                                   : QStringLiteral("S"));
    });
    btnExibirAtalhos->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(btnExibirAtalhos, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { ppAtalhos->popup(btnExibirAtalhos->mapToGlobal(p)); });

    // Timers.
    const auto timer = [this](const char *nome, int ms, bool unico) {
        auto *t = new QTimer(this);
        t->setObjectName(QString::fromLatin1(nome));
        t->setInterval(ms);
        t->setSingleShot(unico);
        return t;
    };
    TimerEcf = timer("TimerEcf", 3000, true);
    TimerQuantidade = timer("TimerQuantidade", 3000, true);
    Timer2 = timer("Timer2", 300, true);
    Timer1 = timer("Timer1", 1000, false);
    timerPopup = timer("timerPopup", 1000, true);
    tTimeProduto = timer("tTimeProduto", 2, true);
    connect(TimerEcf, &QTimer::timeout, this, &TFrmVendasCaixa::TimerEcfTimer);
    connect(TimerQuantidade, &QTimer::timeout, this, &TFrmVendasCaixa::TimerQuantidadeTimer);
    connect(Timer2, &QTimer::timeout, this, &TFrmVendasCaixa::Timer2Timer);
    connect(Timer1, &QTimer::timeout, this, &TFrmVendasCaixa::Timer1Timer);
    connect(timerPopup, &QTimer::timeout, this, &TFrmVendasCaixa::timerPopupTimer);
    connect(tTimeProduto, &QTimer::timeout, this, &TFrmVendasCaixa::tTimeProdutoTimer);

    // The scale; its answers arrive through the event loop.
    VUZoBAL1 = new TVUZoBAL(this);
    VUZoBAL1->setObjectName(QStringLiteral("VUZoBAL1"));
    VUZoBAL1->setPorta(QStringLiteral("COM1"));
    connect(VUZoBAL1, &TVUZoBAL::LePesoLido, this, &TFrmVendasCaixa::VUZoBAL1LePeso);

    // Buttons repeat the keys.
    connect(btnF1, &QPushButton::clicked, this, [this] {
        edtNomeProduto->clear();
        edtNomeProduto->setFocus(Qt::OtherFocusReason);
    });
    connect(btnF2, &QPushButton::clicked, this, [this] {
        ProdutoCapturado p;
        if (bConsultarProduto && ConsultaProdutoVenda(this, 0, QString(), p))
            CapturaProduto(p);
    });
    connect(btnF3, &QPushButton::clicked, this, [this] { SimulaTecla(Qt::Key_F3); });
    connect(btnF4, &QPushButton::clicked, this, [this] { SimulaTecla(Qt::Key_F4); });
    connect(btnF5, &QPushButton::clicked, this, [this] { SimulaTecla(Qt::Key_F5); });
    connect(btnF6, &QPushButton::clicked, this, [this] { SimulaTecla(Qt::Key_F6); });
    connect(btnF9, &QPushButton::clicked, this, [this] { SimulaTecla(Qt::Key_F9); });
    connect(btnF10, &QPushButton::clicked, this, [this] { SimulaTecla(Qt::Key_F10); });
    connect(btnF11, &QPushButton::clicked, this, [this] { SimulaTecla(Qt::Key_F11); });
    connect(btnF12, &QPushButton::clicked, this, [this] { SimulaTecla(Qt::Key_F12); });
    connect(btnSair, &QPushButton::clicked, this, [this] {
        if (frmMonitorDuplo)
            frmMonitorDuplo->close();
        close();
    });
    connect(btnAltG, &QPushButton::clicked, this, [this] { SimulaTecla(Qt::Key_G, Qt::AltModifier); });
    connect(btnAltP, &QPushButton::clicked, this, [this] { SimulaTecla(Qt::Key_P, Qt::AltModifier); });
    btnSuporte->setProperty("Tag", 100);
    connect(btnSuporte, &QPushButton::clicked, this, [] { ExecutaRotina(Telas::AbreAcessoRemoto); });
    connect(btnConsOrc, &QPushButton::clicked, this, &TFrmVendasCaixa::btnConsOrcClick);
    // The panel's buttons hand their key to the panel's own key handler.
    connect(btnFechar, &QPushButton::clicked, this, [this] {
        QKeyEvent ke(QEvent::KeyPress, Qt::Key_F12, Qt::NoModifier);
        EdtAuxVendaKeyDown(&ke);
    });
    connect(btnGerarNF, &QPushButton::clicked, this, [this] {
        QKeyEvent ke(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
        EdtAuxVendaKeyDown(&ke);
    });
    connect(StringGrid, &QTableWidget::cellDoubleClicked, this, [this] { StringGridEscolhe(); });
    connect(btnExibirAtalhos, &QPushButton::clicked, this, &TFrmVendasCaixa::btnExibirAtalhosClick);
    connect(BtnConsVend, &QPushButton::clicked, this, &TFrmVendasCaixa::BtnConsVendClick);
    connect(chkCpfNoCupom, &QCheckBox::toggled, this, [this](bool marcado) {
        bCpfNoCupom = marcado;
        if (edtCodBarra->isEnabled())
            edtCodBarra->setFocus(Qt::OtherFocusReason);
    });
    connect(edtNomeProduto, &QLineEdit::textEdited, this, [this](const QString &t) {
        const QString up = t.toUpper();
        if (up != t)
            edtNomeProduto->setText(up);
        tTimeProduto->start();
    });
    connect(grdConsProd, &QTableView::doubleClicked, this, [this] { grdConsProdEnter(); });

    // The form sees every key first; then the focused field.
    new TeclasForm(this, [this](QKeyEvent *ke, QWidget *alvo) {
        const EmComando emComando(m_emComando, [this] { FimDeComando(); });
        // The import panel's own keys (Enter, F2, F5, F12, Esc) come first.
        if ((alvo == EdtAuxVenda || alvo == EdtAuxVenda1) && EdtAuxVendaKeyDown(ke))
            return true;
        // The choice list keeps its Enter and Esc.
        if (alvo == StringGrid) {
            if (EhEnter(ke)) {
                StringGridEscolhe();
                return true;
            }
            if (ke->key() == Qt::Key_Escape) {
                StringGrid->hide();
                edtCodBarra->setEnabled(true);
                edtCodBarra->setFocus(Qt::OtherFocusReason);
                return true;
            }
        }
        if (FormKeyDown(ke))
            return true;
        if (alvo == edtCodBarra || alvo == EdtAuxVenda)
            return TeclaCodigo(ke, false);
        if (alvo == edtQuant)
            return TeclaQuantidade(ke, false);
        if (alvo == EdtValorUnitario && EhEnter(ke)) {
            EdtValorUnitarioEnter();
            return true;
        }
        if (alvo == EdtCodVend) {
            if (ke->key() == Qt::Key_F2) {
                BtnConsVendClick();
                return true;
            }
            if (EhEnter(ke)) {
                if (!EdtCodVend->text().trimmed().isEmpty()) {
                    EdtCodVendExit();
                    edtCodBarra->setEnabled(true);
                    edtCodBarra->setFocus(Qt::OtherFocusReason);
                }
                return true;
            }
            return false;
        }
        if (alvo == edtNomeProduto)
            return TeclaNomeProduto(ke);
        if (alvo == grdConsProd && EhEnter(ke)) {
            grdConsProdEnter();
            return true;
        }
        if (EhEnter(ke))
            return EnterAvancaOuPressiona(this, ke, alvo);
        return false;
    });
    // Key releases of the fields that measure a held Ctrl, and focus changes.
    for (QWidget *w : {static_cast<QWidget *>(edtCodBarra), static_cast<QWidget *>(EdtAuxVenda),
                       static_cast<QWidget *>(edtQuant), static_cast<QWidget *>(EdtValorUnitario),
                       static_cast<QWidget *>(EdtCodVend), static_cast<QWidget *>(edtNomeProduto)})
        w->installEventFilter(this);

    // Focus always shows where the cashier types.
    setStyleSheet(QLatin1String(kBordaFoco));
    DefineCorCodigo(kCl3DLight);
    DefineCorQuantidade(kCl3DLight);
}

// ---- Creation and first show ------------------------------------------------------

void TFrmVendasCaixa::FormCreate()
{
    iTag = 0;
    m_piscaContador = 0;
    sCor99 = QStringLiteral("clGray");
    lblMensagem->clear();
    lblMensagem->hide();
    AplicaCoresTela();

    QString smsAbertura;
    try {
        const auto texto = [](const char *col) {
            return DM->RetornaStringTabela(QString::fromLatin1(col), QStringLiteral("PARAMETROS"),
                                           QStringLiteral("COD_EMP"), iCodEmpresa);
        };
        iCodProgramaFidelidade = StrParaInteiro(texto("COD_FID_PADRAO"));
        cValorCupomCampanha = DM->RetornaCurrencyTabela(QStringLiteral("CAMPANHA_VR_CUPOM"), QStringLiteral("PARAMETROS"),
                                                        QStringLiteral("COD_EMP"), iCodEmpresa);
        smsAbertura = texto("EVENTO_SMS_ABRE_PDV");
        bConsultaProdutoAvancada = texto("PDV_CONS_PROD_AVANCADO").trimmed() == QLatin1String("S");
        bControlarLimite = true;
        sNomeOperador = DM->RetornaStringTabela(QStringLiteral("NOME_USU"), QStringLiteral("USUARIO"),
                                                QStringLiteral("COD_USU"), iCodUsuario);
    } catch (const std::exception &) {
        DM->AvisaFalha(QStringLiteral("Erro ao Buscar os Parâmetros"));
    }
    Sms(smsAbertura, QStringLiteral("Abertura PDV"));
    GravaLogOperacao(QStringLiteral("Verificando Cupom Aberto - FrmVendasCaixa"));

    QString titulo = QStringLiteral("Vendas          Operador: ") + sNomeOperador + QStringLiteral("    Checkout: ") +
                     QString::number(iCodCaixa) + QStringLiteral("     ") +
                     (FrmPadraoVidODo ? FrmPadraoVidODo->TextoStatus(6) : QString());
    try {
        const TnfeVersaoDF versao = DM->NFCe().Configuracoes().Geral().VersaoDF();
        if (versao == TnfeVersaoDF::ve400)
            titulo += QStringLiteral("         Versão: NF.400");
        else if (versao == TnfeVersaoDF::ve310)
            titulo += QStringLiteral("         Versão: NF.310");
    } catch (const std::exception &) {
    }
    setWindowTitle(titulo);
    DefineTextoStatus(5, QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));

    sArquivoImagemCaixa = RetornaArquivoBanco(QStringLiteral("CAIXA_ABERTO"));
    for (const char *tipo : {"NFCE", "NFE", "ORC_MODELO_03"})
        if (sArquivoImagemCaixa.isEmpty() || !QFileInfo::exists(sArquivoImagemCaixa))
            sArquivoImagemCaixa = RetornaArquivoBanco(QString::fromLatin1(tipo));

    try {
        ReiniciaLeitura(DM->IBTransaction);
        Query q(&DM->IBDatabase, &DM->IBTransaction);
        q.setSQL(QStringLiteral("SELECT CASAS_DECIMAIS, IMPRIMIR_COMPROVANTE_ECF, MULTI_VENDAS, PAF_EXIBIR_POPUP, "
                                "BLOQ_LANC_ITENS_ORC, CRIAR_BOTOES_MESA_VENDA FROM CAIXA WHERE COD_CAI = :CODCAI AND "
                                "COD_EMP = :CODEMP"));
        q.paramByName(QStringLiteral("CODCAI")).setInteger(iCodCaixa);
        q.paramByName(QStringLiteral("CODEMP")).setInteger(iCodEmpresa);
        q.open();
        const auto s = [&](const char *c) { return q.fieldByName(QString::fromLatin1(c)).asString().trimmed() == QLatin1String("S"); };
        const int casas = q.fieldByName(QStringLiteral("CASAS_DECIMAIS")).asInteger();
        if (casas == 2)
            edtQuant->setMascara(QStringLiteral(",#0.00"));
        else if (casas == 3)
            edtQuant->setMascara(QStringLiteral(",#0.000"));
        bImprimirComprovanteEcf = s("IMPRIMIR_COMPROVANTE_ECF");
        const bool multiVendas = s("MULTI_VENDAS");
        bExibirPopUp = s("PAF_EXIBIR_POPUP");
        const bool botoesMesa = s("CRIAR_BOTOES_MESA_VENDA");
        q.close();
        DM->IBTransaction.commit();
        pnlMultiVendas->setVisible(multiVendas);
        if (botoesMesa)
            CriaBotoesProdutos();
        pnlInfo->setVisible(pnlMultiVendas->isVisibleTo(pnlInfo) || pgConteudo->isVisibleTo(pnlInfo));
    } catch (const std::exception &) {
        DesfazTransacao(DM->IBTransaction);
        DM->AvisaFalha(QStringLiteral("Erro ao buscar casas decimais"));
    }

    if (iModeloBalanca > 0 && !sPortaBalanca.isEmpty() && !bBalancaAtiva) {
        lblBalanca->show();
        try {
            if (VUZoBAL1->Ativo())
                VUZoBAL1->Desativar();
            VUZoBAL1->setModelo(TVUZoBALModelo(iModeloBalanca));
            VUZoBAL1->Device()->setData(8);
            VUZoBAL1->Device()->setBaud(iBaudBalanca);
            VUZoBAL1->setPorta(sPortaBalanca);
            VUZoBAL1->Ativar();
            lblBalanca->setText(QStringLiteral("Balança Conectada"));
        } catch (const std::exception &) {
            lblBalanca->setText(QStringLiteral("Não foi possivel conectar na balança"));
        }
    }
    GravaLogOperacao(QStringLiteral("Criado - FrmVendasCaixa"));
}

void TFrmVendasCaixa::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TFrmVendasCaixa::FormShow()
{
    try {
        bMonitorDuplo = DM->RetornaStringTabela(QStringLiteral("MONITOR_DUPLO"), QStringLiteral("CAIXA"),
                                                QStringLiteral("COD_CAI"), iCodCaixa,
                                                {{QStringLiteral("COD_EMP"), pdv::db::Value(iCodEmpresa)}})
                            .trimmed() == QLatin1String("S");
    } catch (const std::exception &) {
        bMonitorDuplo = false;
    }
    if (bMonitorDuplo && !frmMonitorDuplo) {
        auto *m = new TfrmMonitorDuplo;
        m->Tag = 0;
        m->MostraPagina(0);
        m->show();
    }
    if (iTag != 1) {
        iTag = 1;
        lblCaixa->setText(QStringLiteral("%1").arg(iCodCaixa, 3, 10, QLatin1Char('0')));
        BuscaParametros();
        if ((Tag == 1 || Tag == 2) && iCodVendaAtual == 0 && iCodContaCliente > 0) {
            // The tab of a table screen: sold as an import of the tabs.
            const EmComando emComando(m_emComando, [this] { FimDeComando(); });
            VendeContaDaMesa();
        } else {
            LimpaNovaVenda(false);
            // A budget this station took and no sale holds goes back
            // before the day's open sale is taken up.
            AcertaOrcamentos();
            BuscaVendaAberta(0);
            iCerConferenciaMesa = 0;
        }
        Timer1->start();
        lblEspacoDisco->Verifica(true);
    }
    AjustaCpfNoCupom();
    if (EdtCodVend->text().trimmed().isEmpty()) {
        EdtCodVend->setFocus(Qt::OtherFocusReason);
    } else {
        edtCodBarra->setEnabled(true);
        edtCodBarra->setFocus(Qt::OtherFocusReason);
    }
    if (!isMaximized())
        showMaximized();
}

void TFrmVendasCaixa::AjustaCpfNoCupom()
{
    const bool selCli = FrmPadraoVidODo && FrmPadraoVidODo->SelCli && FrmPadraoVidODo->SelCli->isChecked();
    chkCpfNoCupom->setVisible(!selCli && iModeloDocumento == MODELO_NFCE);
}

void TFrmVendasCaixa::BuscaParametros()
{
    try {
        ReiniciaLeitura(DM->IBTransaction);
        Query q(&DM->IBDatabase, &DM->IBTransaction);
        q.setSQL(QStringLiteral("SELECT * FROM PARAMETROS WHERE COD_EMP = :CODEMP"));
        q.paramByName(QStringLiteral("CODEMP")).setInteger(iCodEmpresa);
        q.open();
        const auto f = [&](const char *c) { return q.fieldByName(QString::fromLatin1(c)); };
        const auto s = [&](const char *c) { return f(c).asString().trimmed() == QLatin1String("S"); };
        bDescontoItem = s("DESCONTO_ITEM_VENDA");
        bDescontoTotal = s("DESCONTO_TOTAL_VENDA");
        cDescontoMaximo = f("DESCONTO_MAXIMO_VENDA").asCurrency();
        cDescontoMaximoGerencia = f("DESCONTO_MAXIMO_VENDA_GERENCIA").asCurrency();
        iTamanhoCodigoBalanca = f("TAMANHO_CODIGO_BALANCA").asInteger();
        cQuantidadeMaxima = f("QUANT_MAXIMA_VENDAS").asCurrency();
        cValorMaximoVenda = f("VALOR_MAXIMO_VENDAS").asCurrency();
        iDiasCarencia = f("DIAS_CARENCIA").asInteger();
        cJurosAtraso = f("JUROS_ATRASO").asCurrency();
        iAtrasoMaximo = f("ATRASO_MAXIMO").asInteger();
        bAlterarParcelas = s("ALTERAR_PARCELAS");
        iTipoVendaPrazo = iTipoVendaPrazoPadrao = f("TIPO_VENDA_PADRAO_PRAZO").asInteger();
        iPrecoPesoBalanca = f("PRECO_PESO_BALANCA").asInteger();
        bIniciarVendaFormaPagamento = s("INICIAR_VENDAS_FORMA_PAGAMENTO");
        bConsultarProduto = s("CONSULTAR_PRODUTO");
        bSaidasEstoqueNegativo = s("SAIDAS_ESTOQUE_NEGATIVO");
        bVenOrcRegConferencia = s("VEN_ORC_REG_CONFERENCIA");
        q.close();
        DM->IBTransaction.commit();
    } catch (const std::exception &) {
        DesfazTransacao(DM->IBTransaction);
        DM->AvisaFalha(QStringLiteral("Erro ao Buscar os Parâmetros"));
    }
    LeOpcoesEstacao();
}

void TFrmVendasCaixa::LeOpcoesEstacao()
{
    m_consultaPorCodigo = ConsultaPorCodigoEstacao();
    m_vendaEstoqueNegativo = VendaEstoqueNegativoEstacao();
}

void TFrmVendasCaixa::BuscaPadroes()
{
    try {
        ReiniciaLeitura(DM->IBTransaction);
        Query q(&DM->IBDatabase, &DM->IBTransaction);
        q.setSQL(QStringLiteral("SELECT CLIENTE_PADRAO_VENDA, VENDEDOR_PADRAO_VENDA, TIPO_VENDA_PADRAO_VENDA, "
                                "TIPO_VENDA_PADRAO_PRAZO, TEMPO, DAV_DIAS_BLOQUEIO, VENDA_EXIBIR_SITUACAO_CLIENTE "
                                "FROM PARAMETROS WHERE COD_EMP = :CODEMP"));
        q.paramByName(QStringLiteral("CODEMP")).setInteger(iCodEmpresa);
        q.open();
        const auto f = [&](const char *c) { return q.fieldByName(QString::fromLatin1(c)); };
        iCodCliente = iCodClientePadrao = f("CLIENTE_PADRAO_VENDA").asInteger();
        iCodTipoVendaPadrao = iCodTipoVenda = f("TIPO_VENDA_PADRAO_VENDA").asInteger();
        iCodTipoVendaPrazo = f("TIPO_VENDA_PADRAO_PRAZO").asInteger();
        bExibirSituacaoCliente = f("VENDA_EXIBIR_SITUACAO_CLIENTE").asString().trimmed() == QLatin1String("S");
        const int tempo = f("TEMPO").asInteger();
        iTempoTecla = tempo > 0 ? tempo * 1000 : 0;
        iDiasBloqueioDav = f("DAV_DIAS_BLOQUEIO").asInteger();
        const QString vendedor = f("VENDEDOR_PADRAO_VENDA").isNull() ? QString() : f("VENDEDOR_PADRAO_VENDA").asString();
        q.close();
        DM->IBTransaction.commit();
        EdtCodVend->setText(vendedor.trimmed());
        if (!EdtCodVend->text().isEmpty())
            EdtCodVendExit();
    } catch (const std::exception &) {
        DesfazTransacao(DM->IBTransaction);
        if (!DM->ConexaoPerdida())
            MensagemAtencao(QStringLiteral("Erro ao buscar os parametros"));
    }
    try {
        DefineTextoStatus(3, DM->RetornaStringTabela(QStringLiteral("NOME_CLI"), QStringLiteral("CLIENTE"),
                                                     QStringLiteral("COD_CLI"), iCodCliente));
        DefineTextoStatus(4, DM->RetornaStringTabela(QStringLiteral("NOME_TPV"), QStringLiteral("TIPO_VENDA"),
                                                     QStringLiteral("COD_TPV"), iCodTipoVenda));
    } catch (const std::exception &) {
    }
}

// ---- Document model by a held Ctrl -------------------------------------------------

void TFrmVendasCaixa::TimerEcfTimer()
{
    TimerEcf->stop();
    TimerEcf->setInterval(10 * iTempoTecla);
    if (iModeloDocumentoCaixa == MODELO_NAO_FISCAL)
        return;
    int st = 0;
    try {
        st = DM->BuscaECF_ST();
    } catch (const std::exception &) {
        return;
    }
    if (st == 0) {
        if (m_corCodigo == kCl3DLight) {
            iModeloDocumento = MODELO_NAO_FISCAL;
            DefineCorCodigo(sCor99);
        }
    } else if (st == 1) {
        iModeloDocumento = iModeloDocumentoCaixa;
        DefineCorCodigo(kCl3DLight);
    } else {
        iModeloDocumento = MODELO_NAO_FISCAL;
        DefineCorCodigo(sCor99);
    }
    AjustaCpfNoCupom();
}

void TFrmVendasCaixa::DefineCorCodigo(const QString &cor)
{
    m_corCodigo = cor;
    const QString css = QStringLiteral("background-color: %1;").arg(CorCss(cor));
    edtCodBarra->setStyleSheet(QStringLiteral("QLineEdit { %1 } QLineEdit:focus { %1 border: 3px solid #FFB000; }").arg(css));
    EdtAuxVenda->setStyleSheet(edtCodBarra->styleSheet());
}

void TFrmVendasCaixa::DefineCorQuantidade(const QString &cor)
{
    m_corQuantidade = cor;
    const QString css = QStringLiteral("background-color: %1;").arg(CorCss(cor));
    edtQuant->setStyleSheet(QStringLiteral("QLineEdit { %1 } QLineEdit:focus { %1 border: 3px solid #FFB000; }").arg(css));
}

void TFrmVendasCaixa::TimerQuantidadeTimer()
{
    TimerQuantidade->stop();
    TimerQuantidade->setInterval(10 * iTempoTecla);
    DefineCorQuantidade(m_corQuantidade == kCl3DLight ? sCor99 : kCl3DLight);
}

// ---- Keys ----------------------------------------------------------------------------

bool TFrmVendasCaixa::FormKeyDown(QKeyEvent *ke)
{
    const int k = ke->key();
    const bool alt = ke->modifiers() & Qt::AltModifier;
    const bool ctrl = ke->modifiers() & Qt::ControlModifier;
    const bool importacao = ctrl && !alt && (k == Qt::Key_P || k == Qt::Key_O || k == Qt::Key_S || k == Qt::Key_E);
    const bool comando = (alt && (k == Qt::Key_G || k == Qt::Key_P)) || importacao ||
                         (k >= Qt::Key_F3 && k <= Qt::Key_F12 && k != Qt::Key_F11) || k == Qt::Key_Escape ||
                         k == Qt::Key_F11;
    if (!comando)
        return false;
    // The connection is checked before a command, not on every key typed; a
    // screen brought back after a lost connection takes the next one.
    bool reconectou = false;
    if (!DM->VerificaConexaoBanco(&reconectou) || reconectou)
        return true;
    if (alt && k == Qt::Key_G) {
        AbreGaveta(iIndiceGaveta);
        return true;
    }
    if (alt && k == Qt::Key_P) {
        ConsultaPrecoVenda(this);
        FocaCodigo();
        return true;
    }
    // A row left open without items (the screen free) takes the import.
    const bool vendaNaTela = iCodVendaAtual != 0 && !bCaixaLivre;
    if (importacao) {
        if (iCodPreVenda != 0 || iCodOrcamento != 0 || iCodOrdemServico != 0 || vendaNaTela ||
            iCodContaClienteDigitada != 0) {
            MensagemAtencao(QStringLiteral("Venda Aberta!"));
            FocaCodigo();
            return true;
        }
        MostraPainelImportacao(k == Qt::Key_P ? 0 : k == Qt::Key_O ? 1 : k == Qt::Key_S ? 2 : 3);
        return true;
    }
    switch (k) {
    case Qt::Key_Escape:
        if (frmMonitorDuplo)
            frmMonitorDuplo->close();
        close();
        return true;
    case Qt::Key_F3:
        if (iCodPreVenda != 0 || iCodOrcamento != 0 || iCodOrdemServico != 0 || vendaNaTela) {
            MensagemAtencao(QStringLiteral("Venda Aberta"));
            FocaCodigo();
            return true;
        }
        StringGrid->setCurrentCell(1, 0);
        StringGrid->hide();
        MostraPainelImportacao(1);
        btnConsOrcClick();
        return true;
    case Qt::Key_F4:
        if (alt)
            return true;
        {
            ClienteVenda c;
            bool rfid = false;
            try {
                rfid = DM->RetornaStringTabela(QStringLiteral("PDV_CONSCLI_RFID"), QStringLiteral("PARAMETROS"),
                                               QStringLiteral("COD_EMP"), iCodEmpresa)
                           .trimmed() != QLatin1String("N");
            } catch (const std::exception &) {
            }
            if (rfid ? SelecionaClienteRFIDVenda(this, iCodCliente, c) : SelecionaClienteVenda(this, iCodCliente, c))
                AplicaCliente(c);
        }
        FocaCodigo();
        return true;
    case Qt::Key_F5:
        FechaVenda();
        return true;
    case Qt::Key_F6:
        edtQuant->setReadOnly(false);
        edtQuant->setFocusPolicy(Qt::StrongFocus);
        edtQuant->setFocus(Qt::OtherFocusReason);
        edtQuant->selectAll();
        return true;
    case Qt::Key_F7:
    case Qt::Key_F8:
        MensagemAtencao(QStringLiteral("Comando Desativado"));
        return true;
    case Qt::Key_F9:
        CancelaItemTecla();
        return true;
    case Qt::Key_F10:
        CancelaVendaTecla();
        return true;
    case Qt::Key_F11:
        // The salesperson is changed in its field while no sale is open.
        if (iCodVendaAtual == 0 && pnlVendedor->isEnabled()) {
            pnlConteudo->show();
            EdtCodVend->setFocus(Qt::OtherFocusReason);
        }
        return true;
    case Qt::Key_F12:
        LimpaProduto(true);
        PanelValorProduto->clear();
        PanelNomeProduto->clear();
        return true;
    default:
        return false;
    }
}

void TFrmVendasCaixa::MostraPainelImportacao(int tipo)
{
    static const char *const rotulos[] = {"Senha Pré Venda", "Número do Orçamento", "Número da OS", "Conta do Cliente"};
    if (tipo < 0 || tipo > 3)
        return;
    PanelAuxVenda->show();
    EdtAuxVenda->clear();
    EdtAuxVendaTag = tipo;
    LabelAuxVenda->setText(QString::fromUtf8(rotulos[tipo]));
    if (tipo == 1)
        btnConsOrc->show();
    else if (tipo != 3)
        btnConsOrc->hide();
    EdtAuxVenda->setFocus(Qt::OtherFocusReason);
}

void TFrmVendasCaixa::StringGridEscolhe()
{
    const int linha = StringGrid->currentRow();
    if (linha < 0 || linha > 2)
        return;
    MostraPainelImportacao(linha);
    StringGrid->hide();
    EdtAuxVenda->setFocus(Qt::OtherFocusReason);
}

void TFrmVendasCaixa::SimulaTecla(int tecla, Qt::KeyboardModifiers modificadores)
{
    const EmComando emComando(m_emComando, [this] { FimDeComando(); });
    QKeyEvent ke(QEvent::KeyPress, tecla, modificadores);
    FormKeyDown(&ke);
}

// ---- Cancelling an item (F9) and the sale (F10) ---------------------------------------

TFrmVendasCaixa::SituacaoItem TFrmVendasCaixa::BuscaSituacaoItem(int iOrdem)
{
    ReiniciaLeitura(DM->IBTransaction);
    Query q(&DM->IBDatabase, &DM->IBTransaction);
    q.setSQL(QStringLiteral("SELECT CANCELADO FROM ITENS_VENDA WHERE COD_VEN = :CODVEN AND ORDEM = :ORDEM"));
    q.paramByName(QStringLiteral("CODVEN")).setInteger(iCodVendaAtual);
    q.paramByName(QStringLiteral("ORDEM")).setInteger(iOrdem);
    q.open();
    const SituacaoItem r = q.isEmpty()                                   ? SituacaoItem::Inexistente
                           : q.field(0).asInteger() == 1 ? SituacaoItem::Cancelado
                                                         : SituacaoItem::Ativo;
    q.close();
    DM->IBTransaction.commit();
    return r;
}

bool TFrmVendasCaixa::CancelaItem(int iOrdem)
{
    const Currency total = DM->CancelaItemVenda(iCodVendaAtual, iOrdem);
    if (total < Currency())
        return false; // told by the cancellation; the item stays
    cTotalVenda = total;
    EdtTotalVenda->setValor(cTotalVenda);
    EdtTotalVendaChange();
    EdtTotalVenda1->setValor(cTotalVenda);
    CarregaItensGrid();
    return true;
}

void TFrmVendasCaixa::CancelaItemTecla()
{
    if (iCodVendaAtual == 0) {
        MensagemAtencao(QStringLiteral("Venda não Aberta"));
        FocaCodigo();
        return;
    }
    int itens = 0;
    try {
        ReiniciaLeitura(DM->IBTransaction);
        Query q(&DM->IBDatabase, &DM->IBTransaction);
        q.setSQL(QStringLiteral("SELECT COUNT(*) FROM ITENS_VENDA WHERE COD_VEN = :CODVEN AND CANCELADO = 0"));
        q.paramByName(QStringLiteral("CODVEN")).setInteger(iCodVendaAtual);
        q.open();
        itens = q.field(0).asInteger();
        q.close();
        DM->IBTransaction.commit();
    } catch (const std::exception &e) {
        DesfazTransacao(DM->IBTransaction);
        DM->AvisaFalha(QStringLiteral("Erro ao buscar os itens da venda\r") + pdv::core::TextoErro(e));
        return;
    }
    if (itens == 0) {
        MensagemAtencao(QStringLiteral("Nenhum Item Vendido"));
        FocaCodigo();
        return;
    }
    if (itens == 1) {
        MensagemAtencao(QStringLiteral("Venda com 1 Item, tem que cancelar a venda"));
        FocaCodigo();
        return;
    }
    const QString senha = SenhaCancelamento("SENHA_EXCLUIR_ITEM");
    if (!senha.isEmpty()) {
        PanelNomeProduto->setText(QStringLiteral("CANCELANDO ITEM"));
        edtNomeProduto->clear();
        PanelValorProduto->clear();
        TFrmCancelaItem dlg(this);
        dlg.exec();
        FocaCodigo();
        return;
    }
    PreencheContextoLiberacao();
    const PromptAnswer r =
        PromptService::current().inputBox(QStringLiteral("Item a Cancelar "), QStringLiteral("Informe o numero do item"));
    const int ordem = r.aceito() ? StrParaInteiro(r.texto.trimmed()) : 0;
    if (ordem < 1) {
        FocaCodigo();
        return;
    }
    SituacaoItem situacao = SituacaoItem::Inexistente;
    try {
        situacao = BuscaSituacaoItem(ordem);
    } catch (const std::exception &e) {
        DesfazTransacao(DM->IBTransaction);
        DM->AvisaFalha(QStringLiteral("Erro ao buscar os itens da venda\r") + pdv::core::TextoErro(e));
        return;
    }
    switch (situacao) {
    case SituacaoItem::Inexistente:
        MensagemAtencao(QStringLiteral("Item não encontrado"));
        break;
    case SituacaoItem::Cancelado:
        MensagemAtencao(QStringLiteral("Este item já esta cancelado"));
        break;
    case SituacaoItem::Ativo:
        if (PedeSenhaEspecial(QStringLiteral("L27289")))
            CancelaItem(ordem);
        break;
    }
    FocaCodigo();
}

void TFrmVendasCaixa::CancelaVendaTecla()
{
    if (iCodVendaAtual < 1)
        return;
    const QString senha = SenhaCancelamento("SENHA_EXCLUIR_VENDA");
    if (senha.isEmpty()) {
        PreencheContextoLiberacao();
        if (PedeSenhaEspecial(QStringLiteral("M29360")))
            CancelaTudo();
        else
            FocaCodigo();
        return;
    }
    if (Pergunta(QStringLiteral("Confirma cancelamento da venda?")) != IDYES) {
        FocaCodigo();
        return;
    }
    PanelNomeProduto->setText(QStringLiteral("CANCELANDO VENDA"));
    edtNomeProduto->clear();
    PanelValorProduto->clear();
    TFrmSenhaExcVenda dlg(this);
    dlg.exec();
    FocaCodigo();
}

bool TFrmVendasCaixa::TeclaCodigo(QKeyEvent *ke, bool solta)
{
    const int k = ke->key();
    if (solta) {
        if (k == Qt::Key_Control && !ke->isAutoRepeat() && iCodVendaAtual == 0)
            TimerEcf->stop();
        // The quick search follows the letters typed in the code field.
        if (bConsultaProdutoAvancada && ke->modifiers() == Qt::NoModifier &&
            ((k >= Qt::Key_A && k <= Qt::Key_Z) || pnlConsProd->isVisible()) && !EhEnter(ke) &&
            k != Qt::Key_Up && k != Qt::Key_Down) {
            edtNomeProduto->setText(edtCodBarra->text());
            edtNomeProdutoTag = edtNomeProduto->text().isEmpty() ? 0 : 1;
            if (edtNomeProdutoTag == 0)
                pnlConsProd->hide();
            else
                tTimeProduto->start();
        }
        return false;
    }
    if (k == Qt::Key_Control && !ke->isAutoRepeat() && (iCodVendaAtual == 0 || pnlMultiVendas->isVisible()) &&
        iTempoTecla > 0) {
        TimerEcf->setInterval(iTempoTecla);
        TimerEcf->start();
        return false;
    }
    if (ke->isAutoRepeat() && k == Qt::Key_Control)
        return false;
    if (EhEnter(ke)) {
        if (!EdtAuxVenda->text().isEmpty())
            return true;
        edtCodBarraEnter();
        return true;
    }
    if (k == Qt::Key_F1) {
        edtNomeProduto->clear();
        edtNomeProduto->setFocus(Qt::OtherFocusReason);
        return true;
    }
    if (k == Qt::Key_F2) {
        ProdutoCapturado p;
        if (bConsultarProduto && ConsultaProdutoVenda(this, 0, QString(), p))
            CapturaProduto(p);
        return true;
    }
    if ((k == Qt::Key_Up || k == Qt::Key_Down) && pnlConsProd->isVisible()) {
        grdConsProd->setFocus(Qt::OtherFocusReason);
        if (!grdConsProd->currentIndex().isValid() && qConsProd->rowCount() > 0)
            grdConsProd->selectRow(0);
        return true;
    }
    return false;
}

bool TFrmVendasCaixa::TeclaQuantidade(QKeyEvent *ke, bool solta)
{
    const int k = ke->key();
    if (k == Qt::Key_Control && !ke->isAutoRepeat()) {
        if (solta) {
            if (iCodVendaAtual == 0)
                TimerQuantidade->stop();
        } else if (iCodVendaAtual == 0 && VendaEstoqueNegativoEstacao() && iTempoTecla > 0) {
            TimerQuantidade->setInterval(iTempoTecla);
            TimerQuantidade->start();
        }
        return false;
    }
    if (!solta && EhEnter(ke)) {
        edtQuantEnter();
        return true;
    }
    return false;
}

bool TFrmVendasCaixa::TeclaNomeProduto(QKeyEvent *ke)
{
    const int k = ke->key();
    if ((EhEnter(ke) || k == Qt::Key_Up || k == Qt::Key_Down) && pnlConsProd->isVisible()) {
        grdConsProd->setFocus(Qt::OtherFocusReason);
        if (!grdConsProd->currentIndex().isValid() && qConsProd->rowCount() > 0)
            grdConsProd->selectRow(0);
        return true;
    }
    return false;
}

bool TFrmVendasCaixa::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyRelease) {
        auto *ke = static_cast<QKeyEvent *>(event);
        if (watched == edtCodBarra || watched == EdtAuxVenda)
            TeclaCodigo(ke, true);
        else if (watched == edtQuant)
            TeclaQuantidade(ke, true);
    } else if (event->type() == QEvent::FocusIn) {
        if (watched == edtCodBarra && edtCodBarraTag == 0) {
            // The first focus after a clearing: the start-of-sale screen follows.
            edtCodBarraTag = 1;
            timerPopup->start();
        } else if (watched == edtNomeProduto) {
            edtNomeProdutoTag = 1;
        } else if (watched == EdtValorUnitario) {
            QTimer::singleShot(0, EdtValorUnitario, [this] { EdtValorUnitario->selectAll(); });
        } else if (watched == EdtCodVend) {
            QTimer::singleShot(0, EdtCodVend, [this] { EdtCodVend->selectAll(); });
        }
    } else if (event->type() == QEvent::FocusOut) {
        if (watched == edtNomeProduto)
            edtNomeProdutoTag = 0;
        else if (watched == edtQuant)
            CalculaTotalProduto();
        else if (watched == EdtCodVend && !EdtCodVend->text().trimmed().isEmpty())
            EdtCodVendExit();
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmVendasCaixa::FocaCodigo()
{
    // After a window shown over this one, or a wait, the screen takes the
    // keyboard back as the active window: only then does its field show the
    // focus frame. Never from another program's window the cashier answers.
    if (isVisible() && !isActiveWindow())
        pdv::ui::ativaJanelaDoPrograma(this);
    if (edtCodBarra->isEnabled())
        edtCodBarra->setFocus(Qt::OtherFocusReason);
}

// ---- Closing ------------------------------------------------------------------------

void TFrmVendasCaixa::reject()
{
    close();
}

void TFrmVendasCaixa::closeEvent(QCloseEvent *event)
{
    if (m_fechado) {
        event->accept();
        return;
    }
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
    done(QDialog::Accepted);
}

bool TFrmVendasCaixa::FormCloseQuery()
{
    if (bCaixaLivre)
        return true;
    const QString senha = SenhaCancelamento("SENHA_EXCLUIR_VENDA");
    if (senha.isEmpty()) {
        PreencheContextoLiberacao();
        if (!PedeSenhaEspecial(QStringLiteral("M29360")))
            return false;
        CancelaTudo();
        return bCaixaLivre;
    }
    if (Pergunta(QStringLiteral("Venda Aberta\rDeseja Fechar?")) != IDYES) {
        MensagemAtencao(QStringLiteral("[02] Fechamento não autorizado!"));
        return false;
    }
    bSaidaLiberada = false;
    if (!PedeLiberacaoVenda(this, 4)) {
        MensagemAtencao(QStringLiteral("[01] Fechamento não autorizado!"));
        return false;
    }
    CancelaTudo();
    return bCaixaLivre;
}

void TFrmVendasCaixa::FormClose()
{
    m_fechado = true;
    Timer1->stop();
    iModeloDocumento = iModeloDocumentoCaixa;
    RegistraLogUsuario(QStringLiteral("Saiu"), QStringLiteral("FrmVendasCaixa"));
    GravaLogOperacao(QStringLiteral("Sair FrmVendasCaixa"));
    QString sms;
    try {
        sms = DM->RetornaStringTabela(QStringLiteral("EVENTO_SMS_FECHA_PDV"), QStringLiteral("PARAMETROS"),
                                      QStringLiteral("COD_EMP"), iCodEmpresa);
    } catch (const std::exception &) {
    }
    Sms(sms, QStringLiteral("Fechamento PDV"));
    if (frmMonitorDuplo)
        frmMonitorDuplo->close();
    try {
        VUZoBAL1->Desativar();
    } catch (const std::exception &) {
    }
}

// ---- Cancellation -----------------------------------------------------------------

void TFrmVendasCaixa::CancelaVenda()
{
    try {
        ReiniciaTransacao(DM->IBTransaction);
        Query &q = pdv::core::Comando(*DM, "Venda.Cancela", DM->IBDatabase, DM->IBTransaction,
                                      QStringLiteral("UPDATE VENDAS SET CANCELADA_VEN = 1, TOTAL_VEN = :TOTAL, "
                                                     "COD_DAV = NULL, MOTIVO_CANC_VENDA = :MOTIVO WHERE COD_VEN = :CODVEN"));
        q.paramByName(QStringLiteral("TOTAL")).setCurrency(cTotalVenda);
        q.paramByName(QStringLiteral("MOTIVO")).setString(sMotivoLiberacao);
        q.paramByName(QStringLiteral("CODVEN")).setInteger(iCodVendaAtual);
        q.execSQL();
        Query &i = pdv::core::Comando(*DM, "Venda.CancelaItens", DM->IBDatabase, DM->IBTransaction,
                                      QStringLiteral("UPDATE ITENS_VENDA SET VENDA_CANCELADA = 1 WHERE COD_VEN = :CODVEN"));
        i.paramByName(QStringLiteral("CODVEN")).setInteger(iCodVendaAtual);
        i.execSQL();
        DM->IBTransaction.commit();
    } catch (const std::exception &e) {
        DesfazTransacao(DM->IBTransaction);
        DM->AvisaFalha(QStringLiteral("Erro ao Cancelar a Venda\r") + pdv::core::TextoErro(e));
        return;
    }
    AtivaBotao(iCodVendaAtual, false);
    LimpaNovaVenda(true);
}

void TFrmVendasCaixa::CancelaTudo()
{
    bCaixaLivre = true;
    lblMensagemNFCe->setText(QStringLiteral("o"));
    // What the sale imported goes back once the sale is cancelled.
    const DocumentosDaVenda importados = DocumentosImportados();
    CancelaVenda();
    if (iCodVendaAtual != 0) {
        // The sale could not be cancelled: it stays open.
        bCaixaLivre = false;
        lblMensagemNFCe->setText(QStringLiteral("-"));
        return;
    }
    LiberaDocumentosImportados(importados);
    edtCodBarraTag = 0;
    if (!EdtCodVend->text().trimmed().isEmpty()) {
        edtCodBarra->setEnabled(true);
        FocaCodigo();
    } else {
        pdv::ui::ativaJanelaDoPrograma(this);
        EdtCodVend->setFocus(Qt::OtherFocusReason);
    }
}

// ---- Closing the sale (F5) -----------------------------------------------------------

void TFrmVendasCaixa::FechaVenda()
{
    if (iCodVendaAtual == 0 || cTotalVenda.isZero())
        return;
    bool reconectou = false;
    if (!DM->VerificaConexaoBanco(&reconectou) || reconectou)
        return;
    // A disk short of room refuses the closing here, before any payment is
    // asked for (a PIX charge or a card taken could not be recorded): the
    // sale stays open with its items.
    if (const QString semEspaco = SemEspacoParaGravarVenda(); !semEspaco.isEmpty()) {
        lblEspacoDisco->Verifica();
        MensagemAtencao(semEspaco);
        FocaCodigo();
        return;
    }
    // The draw campaign, for a sale that reaches the coupon value (no
    // campaign without a coupon value: it would print no coupon and ask on
    // every sale).
    try {
        // The big total: the items with a budget's freight, insurance and
        // expenses and a tab's fee and cover.
        const Currency total = EdtTotalVenda->Valor() + AcrescimosVenda();
        if (cValorCupomCampanha > Currency() && total >= cValorCupomCampanha &&
            DM->RetornaStringTabela(QStringLiteral("CAMPANHA_SORTEIO"), QStringLiteral("PARAMETROS"),
                                    QStringLiteral("COD_EMP"), iCodEmpresa)
                    .trimmed() == QLatin1String("S")) {
            TfrmCampanhaSorteio campanha(this);
            campanha.cTotalVenda = total;
            campanha.exec();
        }
    } catch (const std::exception &) {
    }
    // The loyalty programme identifies the customer of the sale.
    if (iCodProgramaFidelidade > 0) {
        int cliente = iCodCliente;
        QString nome;
        if (ProgramaFidelidadeVenda(this, FormatFloat(QStringLiteral("0.00"), EdtTotalVenda->Valor()), cliente, nome) &&
            cliente > 0) {
            iCodCliente = cliente;
            DefineTextoStatus(7, QString::number(cliente));
            DefineTextoStatus(3, nome);
        }
    }
    PanelNomeProduto->setText(QStringLiteral("FECHA VENDA"));
    edtNomeProduto->clear();
    PanelValorProduto->clear();
    PedidoFechamento p;
    p.iCodVenda = iCodVendaAtual;
    p.cTotalVenda = cTotalVenda;
    p.cValorVenda = cTotalVenda + AcrescimosVenda();
    p.bDescontoTotal = bDescontoTotal;
    p.iModeloDocumento = iModeloDocumento;
    p.iCodCliente = iCodCliente;
    p.sCodVendedor = EdtCodVend->text().trimmed();
    p.sNomeVendedor = EdtNomeVend->text().trimmed();
    // The closing opens over this screen: hiding a dialog that runs its own
    // loop would end that loop and take the cashier out of the sale screen.
    const bool fechada = FechaVendaVenda(this, p);
    // The connection went away during the closing: nothing of the clearing
    // below can run; the screen waits for the server and comes back as a
    // start leaves it.
    if (DM->ConexaoPerdida()) {
        DM->VerificaConexaoBanco();
        return;
    }
    if (fechada) {
        // The server gone while the change was on screen: waited for now,
        // with the sale still the screen's, before the clearing below reads
        // anything.
        if (!DM->VerificaConexaoBanco())
            return;
        AtivaBotao(p.iCodVenda, false);
        LimpaNovaVenda(true);
        // A tab's sale ends here: the table screen that handed it over clears
        // itself for the next table and takes the cashier back.
        if (Tag == 1 || Tag == 2) {
            LimpaTelaMesaVenda(this, Tag);
            close();
            return;
        }
        if (!EdtCodVend->text().trimmed().isEmpty())
            FocaCodigo();
    } else {
        FocaCodigo();
    }
}

// ---- Customer --------------------------------------------------------------------------

void TFrmVendasCaixa::AplicaCliente(const ClienteVenda &c)
{
    iCodCliente = c.iCodCliente;
    DefineTextoStatus(7, QString::number(c.iCodCliente));
    DefineTextoStatus(3, c.sNome);
    if (c.iCodTipoVenda > 0) {
        iCodTipoVenda = c.iCodTipoVenda;
        try {
            DM->TabelaPreco(iCodTipoVenda);
        } catch (const std::exception &) {
        }
        DefineTextoStatus(4, c.sNomeTipoVenda);
    }
    bPrecoAtacado = c.bPrecoAtacado;
    bControlarLimite = c.bControlarLimite;
    cLimiteDisponivelCliente = c.cLimiteDisponivel;
    sTipoCreditoCliente = c.sTipoCredito;
    cDescontoConvenio = c.cDescontoConvenio;
    // The receipt customer follows the sale's customer.
    sNomeClienteCupom.clear();
}

// ---- Appearance ----------------------------------------------------------------------

void TFrmVendasCaixa::AplicaCoresTela()
{
    const bool oculta = IniConfig("OcultaVendedor") == QLatin1String("S");
    pnlConteudo->setVisible(!oculta);
    btnExibirAtalhos->setText(oculta ? QStringLiteral("Exibir Atalhos") : QStringLiteral("Ocultar Atalhos"));

    QString fundo = IniConfig("FundoTela").toUpper();
    if (fundo.isEmpty()) {
        fundo = QStringLiteral("VERDE");
        GravaValorIni(QStringLiteral("Paf_Ecf.ini"), QStringLiteral("Configuracoes"), QStringLiteral("FundoTela"), fundo);
    }
    const EsquemaCores *esquema = nullptr;
    for (const EsquemaCores &e : kEsquemas)
        if (fundo == QLatin1String(e.nome))
            esquema = &e;
    QString css;
    if (esquema) {
        const QString p = QString::fromLatin1(esquema->principal), s = QString::fromLatin1(esquema->segunda),
                      t = QString::fromLatin1(esquema->fonteTotal);
        css = QStringLiteral("#pnlGray, #pnlGray1, #pnlTopo, #lblGray, #lblOutrasDespesas { background-color: %1; } "
                             "#chkCpfNoCupom, #pnlSilver1 { background-color: %2; } "
                             "#edtRzTotalVenda, #lblOutrasDespesas, #lblGray { color: %3; } ")
                  .arg(p, s, t);
        const bool vermelho = fundo == QLatin1String("VERMELHO");
        css += QStringLiteral("#btnF5 { background-color: %1; color: white; font-weight: bold; } ")
                   .arg(vermelho ? QStringLiteral("#008000") : QStringLiteral("#FF0000"));
    }
    css += QLatin1String(kBordaFoco);
    setStyleSheet(css);
}

void TFrmVendasCaixa::EscolheFundo(const QString &fundo)
{
    GravaValorIni(QStringLiteral("Paf_Ecf.ini"), QStringLiteral("Configuracoes"), QStringLiteral("FundoTela"), fundo);
    AplicaCoresTela();
}

void TFrmVendasCaixa::btnExibirAtalhosClick()
{
    if (btnExibirAtalhos->text() == QLatin1String("Exibir Atalhos")) {
        pnlConteudo->show();
        btnExibirAtalhos->setText(QStringLiteral("Ocultar Atalhos"));
    } else {
        pnlConteudo->hide();
        btnExibirAtalhos->setText(QStringLiteral("Exibir Atalhos"));
    }
    FocaCodigo();
}

// ---- Timers ------------------------------------------------------------------------------

void TFrmVendasCaixa::Timer1Timer()
{
    EsperaConexaoPerdida();
    dDataHoraAtual = QDateTime::currentDateTime();
    DefineTextoStatus(6, dDataHoraAtual.time().toString(QStringLiteral("HH:mm:ss")));
    // The contingency notice blinks: five ticks on, six off.
    if (m_piscaContador >= 0 && m_piscaContador <= 4) {
        lblMensagem->clear();
        lblMensagemNFCe->clear();
        if (sFormaEnvioNFCe == QLatin1String("C"))
            lblMensagemNFCe->setText(QStringLiteral("NFC-e em CONTIGENCIA"));
        ++m_piscaContador;
    } else if (m_piscaContador == 5) {
        lblMensagem->clear();
        lblMensagemNFCe->clear();
        m_piscaContador = -5;
    } else {
        ++m_piscaContador;
    }
}

void TFrmVendasCaixa::FimDeComando()
{
    if (DM->ConexaoPerdida())
        QTimer::singleShot(0, this, [this] { EsperaConexaoPerdida(); });
}

void TFrmVendasCaixa::EsperaConexaoPerdida()
{
    if (m_emComando == 0 && DM->ConexaoPerdida() && isVisible() && QApplication::activeModalWidget() == this)
        DM->VerificaConexaoBanco();
}

QString TFrmVendasCaixa::RecarregaAposReconexao()
{
    ++m_reconexoes;
    // The return before this one was cut short by another loss, its line
    // never said: what it took is taken up from where it stood.
    const bool retoma = m_retornoPorDizer.dita == DM->VoltasDitas();
    const RetornoPorDizer anterior = retoma ? m_retornoPorDizer : RetornoPorDizer();
    const int antes = retoma ? anterior.antes : iCodVendaAtual;
    // What the sale holds only in memory (an import's documents and fee
    // lines, its receipt model), put back on the same sale.
    const ContextoImportacao importacao = retoma ? anterior.importacao : GuardaImportacao();
    // An import the loss cut short, before its sale was written.
    const Importacao importacaoCortada = retoma ? anterior.cortada : m_importacao;
    m_importacao = {};
    // What the code field held, and the codes read during the wait: none is
    // recorded, and none is lost without a word; the field is left empty, so
    // the next code read is not added to one the cashier did not see.
    const QString noCampo = edtCodBarra->text().trimmed();
    QStringList lidos = anterior.lidos;
    if (!noCampo.isEmpty())
        lidos << noCampo;
    lidos << TfrmEsperaConexao::TomaLidosNaEspera();
    lidos.removeDuplicates();
    // Kept until the line is said: should the server go again before, the
    // next return says it all.
    m_retornoPorDizer = {DM->VoltasDitas(), antes, importacao, importacaoCortada, lidos};
    m_recarregando = true;
    m_avisoRetomada.clear();
    BuscaParametros();
    LimpaNovaVenda(false);
    // A budget taken by an import the loss cut short goes back (or gets its
    // sale's link) before the sale is taken up.
    AcertaOrcamentos();
    BuscaVendaAberta(antes);
    QString perdida = m_avisoRetomada;
    if (perdida.isEmpty())
        perdida = RestauraImportacao(importacao);
    m_recarregando = false;
    edtCodBarra->clear();
    if (EdtCodVend->text().trimmed().isEmpty()) {
        EdtCodVend->setFocus(Qt::OtherFocusReason);
    } else {
        edtCodBarra->setEnabled(true);
        FocaCodigo();
    }
    // What the screen shows now: a sale with its items, or a free register.
    QString linha;
    if (iCodVendaAtual > 0 && !bCaixaLivre) {
        linha = QStringLiteral("A venda %1 está aberta como estava, com os itens já registrados: confira e continue.")
                    .arg(iCodVendaAtual);
    } else {
        bool fechada = false;
        try {
            fechada = antes > 0 && DM->RetornaCurrencyTabela(QStringLiteral("TOTAL_VEN"), QStringLiteral("VENDAS"),
                                                             QStringLiteral("COD_VEN"), antes) > Currency();
        } catch (const std::exception &) {
        }
        linha = fechada ? QStringLiteral("A venda %1 foi fechada: o caixa está livre para a próxima venda.").arg(antes)
                        : QStringLiteral("O caixa está livre para a próxima venda.");
    }
    if (!perdida.isEmpty())
        linha += QLatin1Char('\r') + perdida;
    // An import the loss cut short: its sale was written (and is the one
    // taken up, carrying the document) or nothing of it was.
    const Importacao &c = importacaoCortada;
    const bool chegou = c.bGravada || (c.iTipo == int(TipoDocumento::Orcamento) && c.iCodigo > 0 && c.iCodigo == iCodOrcamento) ||
                        (c.iTipo == int(TipoDocumento::OrdemServico) && c.iCodigo > 0 && c.iCodigo == iCodOrdemServico);
    if ((c.bEmCurso || c.bInterrompida) && !chegou && !c.sNaoImportado.isEmpty())
        linha += QLatin1Char('\r') + c.sNaoImportado;
    if (!lidos.isEmpty())
        linha += (lidos.size() == 1 ? QStringLiteral("\rLido sem conexão e não registrado: %1. Leia-o de novo.")
                                    : QStringLiteral("\rLidos sem conexão e não registrados: %1. Leia-os de novo."))
                     .arg(lidos.join(QStringLiteral(", ")));
    return linha;
}

void TFrmVendasCaixa::timerPopupTimer()
{
    timerPopup->stop();
    if (iCodContaCliente == 0 && iCodVendaAtual == 0 && bExibirPopUp && iCodVendaAtual == 0)
        IniciaVendaPopUpVenda(this);
}

void TFrmVendasCaixa::Timer2Timer()
{
    Timer2->stop();
    show();
    edtCodBarraEnter();
}

// ---- Quick search --------------------------------------------------------------------------

void TFrmVendasCaixa::AbreConsultaRapida()
{
    if (!bConsultaProdutoAvancada)
        return;
    if (m_limpezas == 0 || m_limpezas == 10) {
        static const char *const visoes[] = {"VW_PRODUTO_EMP01", "VW_PRODUTO_EMP02", "VW_PRODUTO_EMP03", "VW_PRODUTO_EMP04"};
        const QString visao = QString::fromLatin1(iCodEmpresa >= 1 && iCodEmpresa <= 4 ? visoes[iCodEmpresa - 1] : visoes[0]);
        try {
            ReiniciaLeitura(ibTransProd);
            Query q(&DM->IBDatabase, &ibTransProd);
            q.setSQL(QStringLiteral("SELECT CODIGO_BARRA_PRO, COD_PRO, NOME_PRO, VALOR_PRO, PRECO_PRAZO_PRO, "
                                    "VALOR_ATACADO_PRO, PRECO_PRAZO_ATACADO_PRO, ATIVO_PRO, ESTOQUE FROM ") + visao);
            q.open();
            qConsProd->Carrega(q.resultSet(), ConsultaPorCodigoEstacao());
            q.close();
            ibTransProd.commit();
        } catch (const std::exception &) {
            ibTransProd.rollbackQuietly();
        }
    }
    ++m_limpezas;
}

void TFrmVendasCaixa::tTimeProdutoTimer()
{
    tTimeProduto->stop();
    const QString nome = edtNomeProduto->text().trimmed();
    if (!qConsProd->Aberta() || nome.isEmpty() || edtNomeProdutoTag != 1)
        return;
    if (!pnlConsProd->isVisible()) {
        pnlConsProd->setMaximumHeight(qMax(120, gridItens->height() / 2));
        pnlConsProd->show();
    }
    qConsProd->Filtra(nome);
}

void TFrmVendasCaixa::grdConsProdEnter()
{
    const QModelIndex i = grdConsProd->currentIndex();
    if (!i.isValid())
        return;
    const int l = i.row();
    edtCodBarra->setText(qConsProd->Valor(l, qConsProd->PorCodigo() ? QStringLiteral("COD_PRO")
                                                                      : QStringLiteral("CODIGO_BARRA_PRO"))
                             .asString());
    const QString nome = qConsProd->Valor(l, QStringLiteral("NOME_PRO")).asString().left(34);
    edtNomeProduto->setText(nome);
    PanelNomeProduto->setText(nome);
    PanelValorProduto->setText(FormatFloat(QStringLiteral("##0.00"), qConsProd->Valor(l, QStringLiteral("VALOR_PRO")).asCurrency()));
    CalculaTotalProduto();
    edtCodBarra->setEnabled(true);
    edtCodBarra->setFocus(Qt::OtherFocusReason);
    edtCodBarra->setCursorPosition(0);
    pnlConsProd->hide();
}

// ---- Sale buttons ----------------------------------------------------------------------------

int TFrmVendasCaixa::PintaBotaoVenda(QPushButton *botao, const QColor &cor, const QString &sNome)
{
    QString nome = sNome;
    nome.remove(QLatin1Char('&'));
    const int codigo = botao->property("Tag").toInt();
    QString texto = nome.contains(QLatin1String("Nome")) || nome.isEmpty() ? QStringLiteral("Venda") : nome;
    if (codigo > 0)
        texto += QLatin1Char('\n') + QString::number(codigo);
    botao->setText(texto);
    botao->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid %1;").arg(cor.name()));
    botao->setProperty("Nome", sNome);
    return codigo;
}

int TFrmVendasCaixa::AtivaBotao(int iCodVenda, bool bAtivar, const QString &sNome)
{
    if (!bAtivar) {
        for (int i = 0; i < 7; ++i)
            if (iCodVenda > 0 && btnVendas[i]->property("Tag").toInt() == iCodVenda) {
                btnVendas[i]->setProperty("Tag", 0);
                PintaBotaoVenda(btnVendas[i], QColor(0xC0, 0xC0, 0xC0), QStringLiteral("Nome %1").arg(i + 1, 2, 10, QLatin1Char('0')));
            }
        return 0;
    }
    int numero = 0;
    for (int i = 0; i < 7; ++i) {
        const int cod = btnVendas[i]->property("Tag").toInt();
        if (cod > 0)
            PintaBotaoVenda(btnVendas[i], QColor(0, 0x80, 0), btnVendas[i]->property("Nome").toString());
        if (cod == iCodVenda && cod > 0)
            numero = i + 1;
    }
    if (numero == 0) {
        for (int i = 0; i < 7 && numero == 0; ++i)
            if (btnVendas[i]->property("Tag").toInt() == 0) {
                btnVendas[i]->setProperty("Tag", iCodVenda);
                if (!sNome.isEmpty())
                    btnVendas[i]->setProperty("Nome", sNome);
                numero = i + 1;
            }
    }
    if (numero > 0)
        PintaBotaoVenda(btnVendas[numero - 1], QColor(0xFF, 0, 0), btnVendas[numero - 1]->property("Nome").toString());
    return numero;
}

void TFrmVendasCaixa::btnVendasClick(int numero)
{
    if (numero < 1 || numero > 7)
        return;
    const int codigo = btnVendas[numero - 1]->property("Tag").toInt();
    if (codigo > 0) {
        // The current sale stays open in the database, on its own button.
        LimpaNovaVenda(true);
        BuscaVendaAberta(codigo);
        AtivaBotao(codigo, true);
        FocaCodigo();
    } else if (Pergunta(QStringLiteral("Deseja Iniciar uma nova venda?")) == IDYES) {
        LimpaNovaVenda(true);
        AtivaBotao(0, true); // every parked sale green, none red
    } else {
        FocaCodigo();
    }
}

void TFrmVendasCaixa::BotaoNomeClick(int numero)
{
    if (numero < 1 || numero > 7)
        return;
    QAction *item = pmVenda->actions().value(numero - 1);
    QString atual = item ? item->text() : QString();
    atual.remove(QLatin1Char('&'));
    const PromptAnswer r = PromptService::current().inputBox(QStringLiteral("Nome"), QStringLiteral("Nome do Cliente"), atual);
    if (!r.aceito())
        return;
    const QString nome = r.texto;
    if (item)
        item->setText(nome);
    QPushButton *botao = btnVendas[numero - 1];
    const QString estilo = botao->styleSheet();
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("background-color: (#[0-9a-fA-F]{6})")).match(estilo);
    const int codigo = PintaBotaoVenda(botao, m.hasMatch() ? QColor(m.captured(1)) : QColor(0xC0, 0xC0, 0xC0), nome);
    if (codigo <= 0)
        return;
    pdv::db::Transaction &tr = DM->IBTransaction1;
    try {
        ReiniciaTransacao(tr);
        Query q(&DM->IBDatabase, &tr);
        q.setSQL(QStringLiteral("UPDATE VENDAS SET R04_NOME_CLIENTE = :NOME WHERE COD_VEN = :CODVEN"));
        q.paramByName(QStringLiteral("NOME")).setString(nome.left(40));
        q.paramByName(QStringLiteral("CODVEN")).setInteger(codigo);
        q.execSQL();
        tr.commit();
    } catch (const std::exception &) {
        DesfazTransacao(tr);
    }
}

// ---- Product boards ---------------------------------------------------------------------------

void TFrmVendasCaixa::CriaBotoesProdutos()
{
    bool pequenos = false, grandes = false;
    try {
        const auto flag = [](const char *coluna) {
            return DM->RetornaStringTabela(QString::fromLatin1(coluna), QStringLiteral("CAIXA"), QStringLiteral("COD_CAI"),
                                           iCodCaixa, {{QStringLiteral("COD_EMP"), pdv::db::Value(iCodEmpresa)}})
                       .trimmed() == QLatin1String("S");
        };
        pequenos = flag("MESA_MINI_BOTAO");
        grandes = flag("MESA_MAX_BOTAO");
    } catch (const std::exception &) {
    }
    int fonte = StrParaInteiroPadrao(IniConfig("TamanhoFonte"), 8);
    if (fonte <= 0)
        fonte = 8;
    int altura = StrParaInteiroPadrao(IniConfig("TamanhoBotao"), 35);
    if (altura <= 0)
        altura = 35;

    pdv::db::Transaction IBTProdMesa(&DM->IBDatabaseServer);
    try {
        IBTProdMesa.startReadOnly();
        Query qProdMesa(&DM->IBDatabaseServer, &IBTProdMesa);
        qProdMesa.setSQL(QStringLiteral("SELECT C.*, P.VALOR_PRO FROM CONFIG_PRODUTOS_MESA C "
                                        "INNER JOIN PRODUTO P ON C.COD_PRO = P.COD_PRO "
                                        "WHERE QUADRO = :QUADRO ORDER BY ORDEM DESC"));
        for (int quadro = 1; quadro <= 12; ++quadro) {
            auto *pagina = new QWidget;
            pagina->setObjectName(QStringLiteral("fraQuadros%1").arg(quadro));
            auto *colunas = new QHBoxLayout(pagina);
            colunas->setContentsMargins(0, 0, 0, 0);
            colunas->setSpacing(1);
            QVBoxLayout *coluna[2];
            for (int c = 0; c < 2; ++c) {
                auto *sb = new QScrollArea(pagina);
                sb->setObjectName(QStringLiteral("sb%1").arg(c + 1));
                sb->setWidgetResizable(true);
                sb->setFrameShape(QFrame::NoFrame);
                auto *conteudo = new QWidget;
                coluna[c] = new QVBoxLayout(conteudo);
                coluna[c]->setContentsMargins(0, 0, 0, 0);
                coluna[c]->setSpacing(1);
                coluna[c]->addStretch();
                sb->setWidget(conteudo);
                colunas->addWidget(sb);
            }
            pcQuadros->addWidget(pagina);

            qProdMesa.paramByName(QStringLiteral("QUADRO")).setInteger(quadro);
            qProdMesa.open();
            int n = qProdMesa.recordCount();
            for (; !qProdMesa.eof(); qProdMesa.next(), --n) {
                const auto f = [&](const char *c) { return qProdMesa.fieldByName(QString::fromLatin1(c)); };
                btnSec[quadro - 1]->setText(f("NOME").asString().trimmed());
                btnSec[quadro - 1]->setProperty("Tag", f("QUADRO").asInteger());
                btnSec[quadro - 1]->show();
                BotaoQuadro b;
                b.iCodProduto = f("COD_PRO").asInteger();
                b.iOrdem = f("ORDEM").asInteger();
                b.sDescricao = f("DESCRICAO").asString().trimmed();
                b.sCor = f("COR").asString().trimmed();
                b.cQuantInicial = f("QTD_INICIAL").asCurrency();
                b.cQuantMult = f("QTD_MULT").asCurrency();
                b.iTamanhoFonte = fonte;
                b.iTamanho = pequenos ? 1 : (grandes ? 2 : 0);
                b.iAlturaBotao = altura;
                const int cod = b.iCodProduto;
                b.Digita = [this, cod](Currency q, bool comQuantidade) { DigitaProdutoQuadro(cod, q, comQuantidade); };
                QVBoxLayout *destino = coluna[n % 2 == 1 ? 0 : 1];
                if (QWidget *w = CriaBotaoProdutoVenda(destino->parentWidget(), b))
                    destino->insertWidget(destino->count() - 1, w);
            }
            qProdMesa.close();
        }
        IBTProdMesa.commit();
    } catch (const std::exception &e) {
        IBTProdMesa.rollbackQuietly();
        DM->AvisaFalha(QStringLiteral("Erro ao criar os botões dos produtos\r") + pdv::core::TextoErro(e));
    }
    // Rows of section buttons with nothing to show are left out.
    const auto linhaVazia = [this](int de, int ate) {
        for (int i = de; i <= ate; ++i)
            if (!btnSec[i - 1]->isHidden())
                return false;
        return true;
    };
    if (linhaVazia(2, 4) && linhaVazia(5, 12))
        pnlSecoes->hide();
    pcQuadros->setCurrentIndex(0);
    pgConteudo->setCurrentIndex(0);
    pgConteudo->show();
}

void TFrmVendasCaixa::btnSecClick(int quadro)
{
    if (quadro >= 1 && quadro <= pcQuadros->count())
        pcQuadros->setCurrentIndex(quadro - 1);
    FocaCodigo();
}

void TFrmVendasCaixa::DigitaProdutoQuadro(int iCodProduto, Currency cQuantidade, bool bComQuantidade)
{
    QString codigo;
    try {
        codigo = DM->RetornaStringTabela(QStringLiteral("CODIGO_BARRA_PRO"), QStringLiteral("PRODUTO"),
                                         QStringLiteral("COD_PRO"), iCodProduto)
                     .trimmed();
    } catch (const std::exception &e) {
        DM->AvisaFalha(QStringLiteral("Erro ao buscar o produto\r") + pdv::core::TextoErro(e));
        return;
    }
    if (codigo.isEmpty())
        codigo = QString::number(iCodProduto);
    edtCodBarra->setEnabled(true);
    edtCodBarra->setText(codigo);
    if (bComQuantidade && cQuantidade > Currency())
        edtQuant->setValor(cQuantidade);
    show();
    Timer2->start();
}

// ---- Status bar -------------------------------------------------------------------------------

QString TFrmVendasCaixa::TextoStatus(int painel) const
{
    return painel >= 0 && painel < 8 ? m_paineis[painel]->text() : QString();
}

void TFrmVendasCaixa::DefineTextoStatus(int painel, const QString &texto)
{
    if (painel >= 0 && painel < 8)
        m_paineis[painel]->setText(texto);
}

// ---- Registration -------------------------------------------------------------------------------

void InstalaVendasCaixa()
{
    RegistraTela(Telas::VendasCaixa, [](QWidget *pai, const PedidoTela &p) -> QWidget * {
        return new TFrmVendasCaixa(pai, p.tag);
    });
    InstalaConsProdCodBarra();
    InstalaAlteraParcela();
    InstalaConsultasVenda();
    // The sale's own small screens.
    Vizinhos().ConsultaVendedor = ConsultaVendedorCaixa;
    Vizinhos().InformacoesAdicionais = EditaInformacoesAdicionais;
    // The price table and payment form asked before the first item.
    Vizinhos().EscolheFormaPagamento = [](QWidget *pai) { EscolheFormaPagamentoVenda(pai, iCodFormaPagamentoVenda); };
    // Management texts (promissory note, tab voucher, TEF) name the sale.
    DefineVendaAtualGerencial([] { return iCodVendaAtual; });
    Vizinhos().IniciaVendaPopUp = [](QWidget *pai) {
        if (auto *venda = qobject_cast<TFrmVendasCaixa *>(pai))
            MostraIniciaVenda(venda);
    };
    // F5 opens the closing screen with the sale as the screen holds it.
    Vizinhos().FechaVenda = [](QWidget *pai, const PedidoFechamento &p) {
        VendaFechamento v;
        v.iCodVenda = p.iCodVenda;
        v.iCooVenda = iCooVendaAtual;
        v.cValorVenda = p.cValorVenda;
        v.cTotalVendaTela = p.cTotalVenda;
        v.iCodCliente = p.iCodCliente;
        v.iCodTipoVenda = iCodTipoVenda;
        v.sCodVendedor = p.sCodVendedor;
        v.sNomeVendedor = p.sNomeVendedor;
        v.iModeloDocumento = p.iModeloDocumento;
        v.iCodFormaPagamentoVenda = iCodFormaPagamentoVenda;
        v.bDescontoHabilitado = p.bDescontoTotal;
        v.cDescontoConvenio = cDescontoConvenio;
        v.iCodPreVenda = iCodPreVenda;
        v.iCodOrcamento = iCodOrcamento;
        v.sTipoCreditoCliente = sTipoCreditoCliente;
        v.sNomeClienteCupom = sNomeClienteCupom;
        v.sEnderecoClienteCupom = sEnderecoClienteCupom;
        v.sCpfCnpjClienteCupom = sCpfCnpjClienteCupom;
        if (auto *tela = qobject_cast<TFrmVendasCaixa *>(pai))
            tela->PreencheFechamentoImportacao(v);
        return AbreFechamentoVenda(v, TelaFechamentoVenda(pai), pai);
    };
}
