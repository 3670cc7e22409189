/*
 * Lets the user search products and hands the chosen one to the sale, to a caller's fields or to
 * the product registration. The constructor builds the controls and reads the company's settings,
 * which decide the visible price and stock columns. Consulta copies the controls into a filter,
 * prepares m_pesquisa with it and lets the model read pages through it; CapturaProduto then acts
 * on the current row according to Tag. The price choice lives in the globals sTipoPreco and
 * sTipoPreco2, so it carries over from one look-up to the next. Callers may also drive the dialog
 * unseen, with RDG->Tag or Tag 100 holding back focus changes.
 */
#include "customers_products/screens/UConsProd.h"

#include "core/data/UDM.h"
#include "core/routines/Globais.h"
#include "core/routines/Mensagens.h"
#include "core/routines/TeclasForm.h"
#include "core/routines/Telas.h"
#include "core/routines/untFuncoes.h"
#include "core/screens/UPadraoVidOdo.h"
#include "customers_products/rules/MontaCombobox.h"
#include "customers_products/screens/CapturaChamador.h"
#include "customers_products/screens/Combos.h"
#include "customers_products/screens/UCadProdutoSimplificado.h"
#include "customers_products/screens/UDialogosProduto.h"
#include "platform/base/Format.h"
#include "sale/rules/EstadoVenda.h"
#include "sale/rules/RegrasPreco.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

using pdv::db::ColumnSpec;
using pdv::db::Value;

namespace {

// The type and criterion last used are kept here: done writes them and FormShow reads them back.
const QString kIni = QStringLiteral("derereririv.ini");
const QString kChaveClassif = QStringLiteral("FrmConsProd.ComboClassif");
const QString kChaveRDG = QStringLiteral("FrmConsProd.RDG");

// Grid columns, in the order the screen shows them.
enum Coluna { cCod, cBarra, cNome, cRef, cEstoque, cUnid, cValor, cPrazo, cValor2, cCfop, cCst, cNcm, cCest, cTotal };

QString Dinheiro(const Value &v)
{
    return FormatFloat(QStringLiteral(",#0.00"), v.asCurrency());
}

// The rows with the stock cell drawn red when there is no stock.
class ModeloProdutos : public ModeloPaginado {
public:
    using ModeloPaginado::ModeloPaginado;
    // Both colour roles are answered here, giving white on red. In the stock cell this comes
    // before the base model's colours, so an inactive product without stock is also white on red
    // there rather than red text.
    QVariant data(const QModelIndex &index, int role) const override
    {
        if ((role == Qt::BackgroundRole || role == Qt::ForegroundRole) && index.isValid() &&
            columnSpec(index.column()).field == QLatin1String("ESTOQUE")) {
            const Value v = value(index.row(), QStringLiteral("ESTOQUE"));
            // A null stock counts as no stock, and so does zero or a negative one.
            if (v.isNull() || v.asCurrency() <= Currency())
                return role == Qt::BackgroundRole ? QColor(Qt::red) : QColor(Qt::white);
        }
        return ModeloPaginado::data(index, role);
    }
};

// A missing, blank or non-numeric entry gives the default. The range is not checked here, so
// FormShow tests the index before using it.
int LeInteiroIni(const QString &secao, const QString &chave, int padrao)
{
    bool ok = false;
    const int v = LeValorIni(kIni, secao, chave).trimmed().toInt(&ok);
    return ok ? v : padrao;
}

} // namespace

// Without the data module the search gets null pointers; Consulta returns before using them in
// that case.
TFrmConsProd::TFrmConsProd(QWidget *parent)
    : QDialog(parent), m_pesquisa(DM ? &DM->IBDatabase : nullptr, DM ? &DM->IBTransaction : nullptr)
{
    setObjectName(QStringLiteral("FrmConsProd"));
    setWindowTitle(QStringLiteral("Consulta de Produtos"));
    if (DM)
        DM->VerificaConexaoBanco();
    // The size follows the main window less 80 pixels each way, is cut to the available screen
    // less 20 by 40, and is then raised to 700 by 480. The minimum comes last and wins: 620 by 440
    // left on a small screen still becomes 700 by 480.
    QSize tamanho(944, 688);
    if (FrmPadraoVidODo)
        tamanho = QSize(FrmPadraoVidODo->width() - 80, FrmPadraoVidODo->height() - 80);
    if (QScreen *tela = QApplication::primaryScreen())
        tamanho = tamanho.boundedTo(tela->availableSize() - QSize(20, 40));
    resize(tamanho.expandedTo(QSize(700, 480)));

    // Consulta passes the index of the chosen option straight to the filter as the criterion, so
    // the order of these captions must agree with the Pro... constants.
    RDG = new GrupoOpcoes(QStringLiteral("Consultar por"),
                          {QStringLiteral("Código"), QStringLiteral("Cod. Barras"), QStringLiteral("Nome"),
                           QStringLiteral("Referência"), QStringLiteral("Palavra Chave")},
                          5, this);
    RDG->setObjectName(QStringLiteral("RDG"));
    RDG->setItemIndex(ProPalavraChave);
    // The index is used directly as the situation in the filter, so this order is fixed too.
    RdgAtivo = new GrupoOpcoes(QStringLiteral("Situação do Produto"),
                               {QStringLiteral("Ativos"), QStringLiteral("Desativados"), QStringLiteral("Todos")}, 3,
                               this);
    RdgAtivo->setObjectName(QStringLiteral("RdgAtivo"));
    RdgAtivo->setItemIndex(ProAtivos);
    auto *grpClassif = new QGroupBox(QStringLiteral("Classificação do Produto"), this);
    ComboClassif = new QComboBox(grpClassif);
    ComboClassif->setObjectName(QStringLiteral("ComboClassif"));
    (new QVBoxLayout(grpClassif))->addWidget(ComboClassif);
    auto *grpDescricao = new QGroupBox(QStringLiteral("Descrição"), this);
    EdtConsulta = new QLineEdit(grpDescricao);
    EdtConsulta->setObjectName(QStringLiteral("EdtConsulta"));
    MaiusculasAoDigitar(EdtConsulta);
    btnPesquisar = new QPushButton(QStringLiteral("&Pesquisar"), grpDescricao);
    btnPesquisar->setObjectName(QStringLiteral("btnPesquisar"));
    auto *lDesc = new QHBoxLayout(grpDescricao);
    lDesc->addWidget(EdtConsulta, 1);
    lDesc->addWidget(btnPesquisar);

    QConsProd = new ModeloProdutos(this);
    DBGrid = new QTableView(this);
    DBGrid->setObjectName(QStringLiteral("DBGrid"));
    DBGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the grid for the next control instead of walking through its cells.
    DBGrid->setTabKeyNavigation(false);
    DBGrid->verticalHeader()->hide();
    DBGrid->verticalHeader()->setDefaultSectionSize(22);
    DBGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    PopupGrid = new QMenu(this);
    QAction *duplicar = PopupGrid->addAction(QStringLiteral("Duplicar Produto"));
    duplicar->setObjectName(QStringLiteral("DuplicarProduto1"));
    // The flag matters only for Tags 9 and 10; the other captures ignore it and behave as a plain
    // capture.
    connect(duplicar, &QAction::triggered, this, [this] { CapturaProduto(true); });
    connect(DBGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupGrid->popup(DBGrid->viewport()->mapToGlobal(p)); });

    BtnLocalizar = new QPushButton(QStringLiteral("Capturar Produto"), this);
    BtnLocalizar->setObjectName(QStringLiteral("BtnLocalizar"));
    BtnSair = new QPushButton(QStringLiteral("&Sair"), this);
    BtnSair->setObjectName(QStringLiteral("BtnSair"));
    // Push buttons in a QDialog are auto-default, so Enter in the search text could press one of
    // them. Enter is handled by the key filters instead.
    for (QPushButton *b : {btnPesquisar, BtnLocalizar, BtnSair})
        b->setAutoDefault(false);
    auto *legenda = new QLabel(QStringLiteral("Desativado"), this);
    legenda->setStyleSheet(QStringLiteral("background: red; color: white; font-weight: bold; padding: 2px 8px;"));
    auto *dica = new QLabel(QStringLiteral("[F3] Nova Consulta       [ESC]  Sair"), this);

    auto *topo = new QHBoxLayout;
    topo->addWidget(RDG, 3);
    topo->addWidget(RdgAtivo, 2);
    auto *meio = new QHBoxLayout;
    meio->addWidget(grpClassif, 1);
    meio->addWidget(grpDescricao, 2);
    auto *rodape = new QHBoxLayout;
    rodape->addWidget(legenda);
    rodape->addWidget(dica);
    rodape->addStretch();
    rodape->addWidget(BtnLocalizar);
    rodape->addWidget(BtnSair);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(topo);
    layout->addLayout(meio);
    layout->addWidget(DBGrid, 1);
    layout->addLayout(rodape);

    connect(btnPesquisar, &QPushButton::clicked, this, &TFrmConsProd::Consulta);
    connect(BtnLocalizar, &QPushButton::clicked, this, [this] { CapturaProduto(false); });
    connect(DBGrid, &QTableView::doubleClicked, this, [this] { CapturaProduto(false); });
    connect(BtnSair, &QPushButton::clicked, this, &QDialog::reject);
    connect(RDG, &GrupoOpcoes::Clicado, this, [this] { RDGClick(); });
    EdtConsulta->installEventFilter(this);
    DBGrid->installEventFilter(this);
    new TeclasForm(this, [this](QKeyEvent *e, QWidget *alvo) { return TeclaForm(e, alvo); });

    // The product types, their code kept with the item as well.
    ComboClassif->addItem(QStringLiteral("[00] TODOS"), 0);
    for (const QString &item : MontaComboTipoProduto(QString()))
        ComboClassif->addItem(item, CodigoItemCombo(item));
    ComboClassif->setCurrentIndex(0);

    // This needs the grid and the model already created, because it defines the columns and
    // attaches the model to the grid.
    LeConfiguracao();
    EdtConsulta->clear();
}

TFrmConsProd::~TFrmConsProd() = default;

// Reads the stock settings, settles the two price columns and lays out the grid. A database
// failure does not stop the dialog from opening: the stock column then stays visible and the
// stock-only filter keeps its initial false.
void TFrmConsProd::LeConfiguracao()
{
    bool mostraEstoque = true;
    if (DM) {
        try {
            ReiniciaLeitura(DM->IBTransaction);
            pdv::db::Query q(&DM->IBDatabase, &DM->IBTransaction);
            q.setSQL(QStringLiteral("SELECT MOSTRAR_ESTOQUE_VENDA, MOSTRAR_SOMENTE_PROD_COM_EST FROM PARAMETROS WHERE "
                                    "COD_EMP = :CODEMP"));
            q.paramByName(QStringLiteral("CODEMP")).setInteger(iCodEmpresa);
            q.open();
            // A null setting hides the stock column just as "N" does; another value shows it.
            const Value mostra = q.fieldByName(QStringLiteral("MOSTRAR_ESTOQUE_VENDA")).value();
            mostraEstoque = !mostra.isNull() && mostra.asString().trimmed() != QLatin1String("N");
            // Here the rule is the opposite: only "S" turns the filter on, so null or blank leaves
            // products without stock in the list.
            m_somenteComEstoque =
                q.fieldByName(QStringLiteral("MOSTRAR_SOMENTE_PROD_COM_EST")).asString().trimmed() == QLatin1String("S");
            q.close();
            DM->IBTransaction.commit();
        } catch (const std::exception &) {
            DM->IBTransaction.rollbackQuietly();
            MensagemAtencao(QStringLiteral("Erro ao Verificar se mostra estoque"));
        }
        // The price columns are settled by the first look-up of the sale.
        if (sTipoPreco.isEmpty()) {
            // A failed read is ignored and the dialog goes on with whatever the globals hold.
            try {
                sTipoPreco = DM->RetornaStringTabela(QStringLiteral("PAF_TIPO_PRECO"), QStringLiteral("PARAMETROS"),
                                                     QStringLiteral("cod_emp"), iCodEmpresa).trimmed();
                sTipoPreco2 = DM->RetornaStringTabela(QStringLiteral("PAF_TIPO_PRECO2"), QStringLiteral("PARAMETROS"),
                                                      QStringLiteral("cod_emp"), iCodEmpresa).trimmed();
            } catch (const std::exception &) {
            }
            // The user is asked while sTipoPreco is still unset; the answer is stored in the
            // global, so later look-ups skip the question. Giving no answer settles on VALOR_PRO.
            if (sTipoPreco.toUpper() == QLatin1String("PERGUNTAR")) {
                sTipoPreco = EscolheTipoPreco(this);
                if (sTipoPreco.isEmpty())
                    sTipoPreco = QStringLiteral("VALOR_PRO");
            }
        }
    }
    const QString preco = ColunaPrecoSegura(sTipoPreco);
    // A second price that is blank, "NENHUM" or the same column as the first is made equal to the
    // first, which hides its column below. With VALOR_PRO and "NENHUM", both become VALOR_PRO and
    // mostraPreco2 is false.
    if (sTipoPreco2.trimmed().toUpper() == QLatin1String("NENHUM") || sTipoPreco2.trimmed().isEmpty() ||
        ColunaPrecoSegura(sTipoPreco2) == preco)
        sTipoPreco2 = sTipoPreco;
    const bool mostraPreco2 = ColunaPrecoSegura(sTipoPreco2) != preco;

    const auto titulo = [](const QString &coluna, const QString &padrao) {
        const QString t = TituloColunaPreco(coluna);
        return t.isEmpty() ? padrao : t;
    };
    // The order must match the Coluna enum, since cNome is used as a column index when a row is
    // selected. VALOR_TABELA and PRECO_PRAZO_PRO are never visible together: bTabelaPrecoPrazo
    // shows one and hides the other.
    QConsProd->setColumns({
        ColumnSpec{QStringLiteral("COD_PRO"), QStringLiteral("COD."), true, 60},
        ColumnSpec{QStringLiteral("CODIGO_BARRA_PRO"), QStringLiteral("CÓD. BARRA"), true, 110},
        ColumnSpec{QStringLiteral("NOME_PRO"), QStringLiteral("DESCRIÇÃO"), true, 300},
        ColumnSpec{QStringLiteral("REFERENCIA_PRO"), QStringLiteral("REFERÊNCIA"), true, 90},
        ColumnSpec{QStringLiteral("ESTOQUE"), QStringLiteral("ESTOQUE"), mostraEstoque, 70, {}, Dinheiro},
        ColumnSpec{QStringLiteral("UN_MEDIDA"), QStringLiteral("UNID."), true, 45},
        ColumnSpec{QStringLiteral("VALOR_TABELA"), titulo(preco, QStringLiteral("VALOR UNIT.")), !bTabelaPrecoPrazo, 80,
                   {}, Dinheiro},
        ColumnSpec{QStringLiteral("PRECO_PRAZO_PRO"), QStringLiteral("VR UNIT."), bTabelaPrecoPrazo, 80, {}, Dinheiro},
        ColumnSpec{QStringLiteral("VALOR2_PRO"), titulo(sTipoPreco2, QString()), mostraPreco2, 80, {}, Dinheiro},
        ColumnSpec{QStringLiteral("CFOP_VENDAS_CF_EST"), QStringLiteral("CFOP"), true, 50},
        ColumnSpec{QStringLiteral("CST_CF_EST"), QStringLiteral("CST/CSO-SN"), true, 70},
        ColumnSpec{QStringLiteral("COD_NCM"), QStringLiteral("NCM"), true, 80},
        ColumnSpec{QStringLiteral("CEST"), QStringLiteral("CE ST"), true, 70},
    });
    // Inactive products get red text, matching the "Desativado" legend; an invalid colour stands
    // for no special colour.
    QConsProd->DefineCorTexto([this](int linha) -> QColor {
        return QConsProd->value(linha, QStringLiteral("ATIVO_PRO")).asString().trimmed() == QLatin1String("N")
                   ? QColor(Qt::red)
                   : QColor();
    });
    DBGrid->setModel(QConsProd);
    for (int c = 0; c < QConsProd->columnCount(); ++c)
        DBGrid->setColumnWidth(c, QConsProd->columnSpec(c).width);
    setWindowTitle(bTabelaPrecoPrazo ? QStringLiteral("Tabela de Produtos [Tabela 02 - Preço A Prazo]")
                                     : QStringLiteral("Tabela de Produtos [Tabela 01 - Preço Normal - A Vista]"));
}

// A dialog can receive several show events, for instance after being hidden and shown again. The
// flag keeps later ones from resetting the user's choices.
void TFrmConsProd::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_mostrado) {
        m_mostrado = true;
        FormShow();
    }
}

// Restores the saved type and criterion in place of those set before the first show. Rows already
// found stay, so a search that depends on a preset criterion has to run before the dialog is
// shown.
void TFrmConsProd::FormShow()
{
    const int classif = LeInteiroIni(QStringLiteral("PosicaoCombobox"), kChaveClassif, 0);
    // The saved index may no longer fit if the list of types has shrunk; it then falls back to the
    // first item, which means all types.
    ComboClassif->setCurrentIndex(classif >= 0 && classif < ComboClassif->count() ? classif : 0);
    const int rdg = LeInteiroIni(QStringLiteral("PosicaoRadioGroup"), kChaveRDG, ProPalavraChave);
    RDG->setItemIndex(rdg >= 0 && rdg < RDG->count() ? rdg : int(ProPalavraChave));
    RdgAtivo->setItemIndex(ProAtivos);
    // Rows found before showing put the user straight in the grid, ready to capture; otherwise
    // typing starts in the search text.
    if (QConsProd->rowCount() > 0) {
        DBGrid->setFocus();
        DBGrid->setCurrentIndex(QConsProd->index(0, std::min<int>(cNome, QConsProd->columnCount() - 1)));
    } else {
        EdtConsulta->setFocus();
    }
}

int TFrmConsProd::RegistrosEncontrados() const
{
    return QConsProd->rowCount();
}

// Works the same whether the dialog is visible or not. It replaces the previous result, and
// CapturaProduto reads from the rows loaded here.
void TFrmConsProd::Consulta()
{
    if (!DM)
        return;
    FiltroProdutos f;
    // A negative index means that no option is selected, and the default criterion takes its
    // place.
    f.criterio = RDG->ItemIndex() < 0 ? int(ProPalavraChave) : RDG->ItemIndex();
    f.texto = EdtConsulta->text();
    f.situacao = RdgAtivo->ItemIndex() < 0 ? int(ProAtivos) : RdgAtivo->ItemIndex();
    // Item 0 is the "all" entry and gives type 0. For the others the code stored with the item is
    // used, not its position in the list.
    f.tipo = ComboClassif->currentIndex() > 0 ? ComboClassif->currentData().toInt() : 0;
    f.somenteComEstoque = m_somenteComEstoque;
    f.codEmpresa = iCodEmpresa;
    f.colunaPreco = sTipoPreco;
    f.colunaPreco2 = sTipoPreco2;
    m_pesquisa.Prepara(f);
    // The reader goes through m_pesquisa for each page, so Prepara must have run first with the
    // new filter.
    QConsProd->Inicia([this](int primeira, int ultima) { return m_pesquisa.Le(primeira, ultima); });
    // With RDG->Tag set, neither focus nor current cell is touched; CapturaProduto then falls back
    // to the first row.
    if (RDG->Tag != 0)
        return;
    // After an empty result the text is selected so that the next typing replaces it. With Tag 100
    // the focus is left alone, since that search runs before the dialog is shown.
    if (QConsProd->rowCount() == 0) {
        if (Tag < 100)
            EdtConsulta->setFocus();
        EdtConsulta->selectAll();
    } else {
        if (Tag < 100)
            DBGrid->setFocus();
        DBGrid->setCurrentIndex(QConsProd->index(0, std::min<int>(cNome, QConsProd->columnCount() - 1)));
    }
}

// Text typed for one criterion rarely suits another, so a click clears it. Tag 100 and a non-zero
// RDG->Tag mark searches set up by code, whose text must survive.
void TFrmConsProd::RDGClick()
{
    if (Tag == 100 || RDG->Tag != 0)
        return;
    EdtConsulta->clear();
    EdtConsulta->setFocus();
}

// Reads the fields of the current row and delivers them by Tag. Cases that end in break accept the
// dialog; a return without accept leaves it open for another choice.
void TFrmConsProd::CapturaProduto(bool Duplicar)
{
    const QModelIndex atual = DBGrid->currentIndex();
    // Without a current cell the first row is taken, which is what a search driven by code relies
    // on. An empty result gives -1 and nothing happens.
    const int linha = QConsProd->rowCount() == 0 ? -1 : (atual.isValid() ? atual.row() : 0);
    if (linha < 0)
        return;
    auto campo = [&](const char *nome) { return QConsProd->value(linha, QString::fromLatin1(nome)); };
    const int codigo = campo("COD_PRO").asInteger();
    QObject *c = Chamador.data();
    using namespace captura;
    switch (Tag) {
    case 0: {
        // The check precedes the first write to m_capturado, so a refused product leaves no
        // partial capture behind.
        const QString barra = campo("CODIGO_BARRA_PRO").asString().trimmed();
        if (barra.isEmpty()) {
            MensagemAtencao(QStringLiteral("Produto sem Código de Barras"));
            return;
        }
        m_capturado.codProduto = codigo;
        m_capturado.codigoBarra = barra;
        // The receipt description is cut to 34 characters.
        m_capturado.descricao = campo("DESC_CUPOM").asString().left(34);
        // Two flags choose among four columns: credit table without wholesale gives
        // PRECO_PRAZO_PRO, cash table with wholesale gives VALOR_ATACADO_PRO. The choice does not
        // depend on sTipoPreco, so the captured price can come from another column than the one
        // displayed.
        const char *coluna = bTabelaPrecoPrazo ? (bPrecoAtacado ? "PRECO_PRAZO_ATACADO_PRO" : "PRECO_PRAZO_PRO")
                                               : (bPrecoAtacado ? "VALOR_ATACADO_PRO" : "VALOR_PRO");
        m_capturado.preco = campo(coluna).asCurrency();
        accept();
        return;
    }
    case 2:
    case 5:
    case 6:
        Escreve(c, "EdtCodPro", QString::number(codigo));
        Escreve(c, "EdtNomePro", campo("NOME_PRO").asString());
        Foca(c, "EdtCodPro");
        break;
    case 7:
        Escreve(c, "edtCodPro", QString::number(codigo));
        Escreve(c, "EdtCodBarra", campo("CODIGO_BARRA_PRO").asString());
        // This target receives VALOR_PRO whichever price table is active.
        Escreve(c, "edtValor", Dinheiro(campo("VALOR_PRO")));
        Foca(c, "EdtCodBarra");
        break;
    case 8:
    case 12:
        Escreve(c, "EdtCodBarra", campo("CODIGO_BARRA_PRO").asString());
        Foca(c, "EdtCodBarra");
        break;
    case 9:
    case 10: {
        // Tag 9 loads into the caller itself, while Tag 10 needs no Chamador because it obtains
        // the registration tab here. If loading fails, the look-up stays open.
        QObject *cadastro = Tag == 9 ? c : AbreCadastroProdutoAba();
        if (!CarregaProdutoNoCadastro(cadastro, codigo, Duplicar))
            return;
        break;
    }
    case 13:
        Escreve(c, "edtCodNcm", campo("COD_NCM").asString().trimmed());
        Foca(c, "edtCodNcm");
        break;
    default:
        return;
    }
    accept();
}

// Returning true consumes the key. While a button has the focus, each key goes to
// EnterAvancaOuPressiona and the Escape and F2 branches are not reached.
bool TFrmConsProd::TeclaForm(QKeyEvent *e, QWidget *alvo)
{
    // Enter on a button presses it (the search text and the grid have their own Enter).
    if (qobject_cast<QPushButton *>(alvo))
        return EnterAvancaOuPressiona(this, e, alvo);
    if (e->key() == Qt::Key_Escape) {
        reject();
        return true;
    }
    if (e->key() == Qt::Key_F2) {
        AbreConsultaCodBarra();
        return true;
    }
    return false;
}

// Runs the bar code look-up modally and copies its result into the search text. It does not start
// the search: the user still presses Enter or the button.
void TFrmConsProd::AbreConsultaCodBarra()
{
    QWidget *tela = CriaTela(QStringLiteral("TFrmConsProdCodBarra"), this);
    auto *dlg = qobject_cast<QDialog *>(tela);
    // A screen that is not a dialog cannot be run modally, so it is deleted; deleting null has no
    // effect.
    if (!dlg) {
        delete tela;
        return;
    }
    dlg->exec();
    // A product found there comes back as the code to search.
    auto *nome = dlg->findChild<QLineEdit *>(QStringLiteral("EdtNome"));
    auto *codigo = dlg->findChild<QLineEdit *>(QStringLiteral("EdtCodBarra"));
    // Both name and code must be filled for the product to count as found; otherwise criterion and
    // text stay unchanged.
    if (nome && codigo && !nome->text().trimmed().isEmpty() && !codigo->text().trimmed().isEmpty()) {
        RDG->setItemIndex(ProCodBarras);
        EdtConsulta->setText(codigo->text().trimmed());
        EdtConsulta->setFocus();
    }
    // The dialog owns the two edits read above, so it can be deleted only after their text has
    // been copied.
    delete dlg;
}

// Sees the keys of the search text and the grid before those widgets do; true keeps a key from
// reaching them.
bool TFrmConsProd::eventFilter(QObject *obj, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(obj, event);
    auto *ke = static_cast<QKeyEvent *>(event);
    if (obj == EdtConsulta)
        return TeclaConsulta(ke);
    if (obj == DBGrid) {
        // Enter moves to the capture button instead of capturing, so a second Enter is needed to
        // confirm the row.
        if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
            BtnLocalizar->setFocus();
            return true;
        }
        if (ke->key() == Qt::Key_F3) {
            EdtConsulta->setFocus();
            return true;
        }
        const QString t = ke->text();
        // A plain ASCII letter jumps to the first loaded row whose name starts with it, ignoring
        // case. The scan starts at the top each time, so repeating the letter does not advance.
        // The key is consumed even without a match, which keeps the grid's own keyboard search
        // out.
        if (t.size() == 1 && t[0].isLetter() && t[0].unicode() < 128 && ke->modifiers() == Qt::NoModifier) {
            for (int i = 0; i < QConsProd->rowCount(); ++i)
                if (QConsProd->value(i, QStringLiteral("NOME_PRO")).asString().startsWith(t, Qt::CaseInsensitive)) {
                    DBGrid->setCurrentIndex(QConsProd->index(i, DBGrid->currentIndex().isValid()
                                                                    ? DBGrid->currentIndex().column()
                                                                    : 0));
                    break;
                }
            return true;
        }
    }
    return QDialog::eventFilter(obj, event);
}

// Enter searches. For the code and bar code criteria, other printable characters are limited to
// digits, except as the first one typed.
bool TFrmConsProd::TeclaConsulta(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        Consulta();
        return true;
    }
    const int criterio = RDG->ItemIndex();
    if (criterio != ProCodigo && criterio != ProCodBarras)
        return false;
    const QString t = e->text();
    // Editing keys and control characters pass through, so deleting, moving the cursor and
    // shortcuts such as paste keep working.
    if (t.isEmpty() || e->key() == Qt::Key_Backspace || !t[0].isPrint())
        return false;
    if (t[0].isDigit())
        return false;
    // A letter on an empty code turns the search into a keyword search.
    if (EdtConsulta->text().isEmpty()) {
        // False lets the letter reach the edit and become the first character of the keyword.
        // Typing "P" in an empty field switches the criterion; typing it after "123" is swallowed
        // below.
        RDG->setItemIndex(ProPalavraChave);
        return false;
    }
    return true;
}

// Accepting and rejecting both end here, so the choices are saved on either path. The flag limits
// saving and committing to the first call.
void TFrmConsProd::done(int r)
{
    if (!m_fechado) {
        m_fechado = true;
        // A failure to write the settings is ignored so that it cannot keep the dialog from
        // closing.
        try {
            GravaValorIni(kIni, QStringLiteral("PosicaoCombobox"), kChaveClassif,
                          QString::number(ComboClassif->currentIndex()));
            GravaValorIni(kIni, QStringLiteral("PosicaoRadioGroup"), kChaveRDG, QString::number(RDG->ItemIndex()));
        } catch (const std::exception &) {
        }
        // Ends a transaction still open from the searches before the dialog goes away.
        if (DM && DM->IBTransaction.inTransaction())
            DM->IBTransaction.commit();
    }
    QDialog::done(r);
}

// Returns true only with a product code above zero, and leaves capturado untouched otherwise. The
// outcome is judged by the captured code, not by the result of exec.
bool ConsultaProdutoParaVenda(QWidget *pai, int modo, const QString &texto, ProdutoCapturado &capturado)
{
    TFrmConsProd f(pai);
    if (modo == 100) {
        // The code the sale did not find, searched as keywords first.
        f.Tag = 100;
        f.RDG->setItemIndex(ProPalavraChave);
        f.EdtConsulta->setText(texto);
        f.Consulta();
    }
    // Tag must be back to 0 before the dialog runs, because 100 has no capture of its own and
    // choosing a product would do nothing.
    f.Tag = 0;
    f.exec();
    if (f.Capturado().codProduto <= 0)
        return false;
    capturado = f.Capturado();
    return true;
}

// Uses the look-up as an unseen search: the dialog is never shown, and codes of zero or less are
// ignored.
void AbreCadastroProdutoPorCodigo(int iCodPro)
{
    if (iCodPro <= 0)
        return;
    TFrmConsProd f(FrmPadraoVidODo.data());
    f.Tag = 10;
    // Set before the criterion and the text so that RDGClick cannot clear them and Consulta leaves
    // the focus alone.
    f.RDG->Tag = 1;
    f.RDG->setItemIndex(ProCodigo);
    f.EdtConsulta->setText(QString::number(iCodPro));
    f.RdgAtivo->setItemIndex(ProTodos);
    // Back to all types, so that the product's type cannot exclude it from the search.
    f.ComboClassif->setCurrentIndex(0);
    f.Consulta();
    // No row is current after this silent search, so the capture takes row 0, the single match.
    // With none or several, nothing opens.
    if (f.RegistrosEncontrados() == 1)
        f.CapturaProduto(false);
}
