/*
 * Runs the quick product registration screen, which loads a PRODUTO row into edits, lets the user
 * change them and writes them back with an INSERT or an UPDATE. bGrava picks between the two, and
 * Botoes moves the form between its blank, new, editing and viewing states. Tax fields go through
 * two tables that pair an edit's object name with a column, so building, loading and saving loop
 * over the same entries. Reads use the shared DM->IBTransaction, while saving and deleting each
 * open a transaction of their own. Field checks run from FocoMudou when the focus leaves an edit.
 * The free functions at the end open the screen for other forms, which must set Tag before
 * FormShow runs.
 */
#include "customers_products/screens/UCadProdutoSimplificado.h"

#include "core/data/UDM.h"
#include "core/data/untFuncoesBanco.h"
#include "core/routines/Globais.h"
#include "core/routines/Mensagens.h"
#include "core/routines/TeclasForm.h"
#include "core/routines/untFuncoes.h"
#include "core/screens/UPadraoVidOdo.h"
#include "customers_products/rules/MontaCombobox.h"
#include "customers_products/rules/PrecosProduto.h"
#include "customers_products/screens/ApoioTelas.h"
#include "customers_products/screens/Combos.h"
#include "customers_products/screens/UConsProd.h"
#include "customers_products/screens/UDialogosProduto.h"
#include "platform/base/Format.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/ui/CurrencyEdit.h"

#include <QAction>
#include <QApplication>
#include <QIntValidator>
#include <QRegularExpressionValidator>
#include <algorithm>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using pdv::db::Query;
using pdv::db::Value;
using pdv::ui::CurrencyEdit;

// A QPointer turns null by itself when the screen is deleted, and the screens opened by the
// functions below delete themselves on close. Test it before use.
QPointer<TFrmCadProdutoSimplificado> FrmCadProdutoSimplificado;

namespace {

// Chooses how TextoValor and ValorTexto convert a field in each direction. InteiroOuNulo differs
// from Inteiro in that a blank edit is stored as NULL instead of a number.
enum class Tipo { Inteiro, InteiroOuNulo, Texto, Numero };
// One tax field. The edit text is the object name given to findChild, and coluna serves both as
// the column name and as the SQL parameter name, so the two must stay spelled alike.
struct CampoTributo {
    const char *edit;
    const char *coluna;
    Tipo tipo;
};
// The tax edits and their PRODUTO (and TRIBUTACOES) columns.
const CampoTributo kTributos[] = {
    {"EdtICMSContEst", "ICMS_CONT_EST", Tipo::Inteiro},     {"EdtICMSCFEst", "ICMS_CF_EST", Tipo::Inteiro},
    {"EdtICMSContFora", "ICMS_CONT_FORA", Tipo::Inteiro},   {"EdtICMSCFFora", "ICMS_CF_FORA", Tipo::Inteiro},
    {"EdtCSTContEst", "CST_CONT_EST", Tipo::Texto},         {"EdtCSTCFEst", "CST_CF_EST", Tipo::Texto},
    {"EdtCSTContFora", "CST_CONT_FORA", Tipo::Texto},       {"EdtCSTCFFora", "CST_CF_FORA", Tipo::Texto},
    {"EdtCFOPVEstCont", "CFOP_VENDAS_CONT_EST", Tipo::InteiroOuNulo},
    {"EdtCFOPVEstCF", "CFOP_VENDAS_CF_EST", Tipo::InteiroOuNulo},
    {"EdtCFOPVForaCont", "CFOP_VENDAS_CONT_FORA", Tipo::InteiroOuNulo},
    {"EdtCFOPVForaCF", "CFOP_VENDAS_CF_FORA", Tipo::InteiroOuNulo},
    {"EdtVrAgregContEst", "VR_AGREG_CONT_EST", Tipo::Numero},
    {"EdtIPIContEst", "IPI_CONT_EST", Tipo::Numero},         {"EdtIPICFEst", "IPI_CF_EST", Tipo::Numero},
    {"EdtIPIContFora", "IPI_CONT_FORA", Tipo::Numero},       {"EdtIPICFFora", "IPI_CF_FORA", Tipo::Numero},
    {"EdtBCRContEst", "RED_CONT_EST", Tipo::Numero},         {"EdtBCRCFEst", "RED_CF_EST", Tipo::Numero},
    {"EdtBCRContFora", "RED_CONT_FORA", Tipo::Numero},       {"EdtBCRCFFora", "RED_CF_FORA", Tipo::Numero},
};
// The federal rates and their CST.
const CampoTributo kAliquotas[] = {
    {"EdtAliqPis", "ALIQUOTA_PIS", Tipo::Numero},   {"EdtAliqCofins", "ALIQUOTA_COFINS", Tipo::Numero},
    {"EdtAliqIR", "ALIQUOTA_IR", Tipo::Numero},     {"EdtAliqCSLL", "ALIQUOTA_CSLL", Tipo::Numero},
    {"EdtAliqOutras", "ALIQUOTA_OUTRAS", Tipo::Numero}, {"EdtCstPis", "CST_PIS", Tipo::Texto},
    {"edtCstCofins", "CST_COFINS", Tipo::Texto},
};

// Visits the tax fields first and the rates second. The INSERT depends on its column list and its
// value list being built in one and the same order, which a single pass through here gives.
template <typename F>
void CadaTributo(F f)
{
    for (const CampoTributo &c : kTributos)
        f(c);
    for (const CampoTributo &c : kAliquotas)
        f(c);
}

QString Flag(const QCheckBox *c)
{
    return c->isChecked() ? QStringLiteral("S") : QStringLiteral("N");
}

// The trim lets a value padded with blanks, such as "S  ", count as ticked. The comparison is
// case-sensitive, so a lower-case "s" reads as not ticked.
bool EhS(const Value &v)
{
    return v.asString().trimmed() == QLatin1String("S");
}

// Turns a column into edit text. NULL becomes an empty text, which ValorTexto turns back into NULL
// for InteiroOuNulo, so an unset CFOP survives a load and a save.
QString TextoValor(const Value &v, Tipo t)
{
    if (v.isNull())
        return QString();
    // Up to four decimals are shown and trailing zeros are dropped, so 18.0000 appears as 18.
    if (t == Tipo::Numero)
        return FormatFloat(QStringLiteral("0.####"), v.asCurrency());
    return v.asString().trimmed();
}

// The reverse of TextoValor, used when the parameters are bound.
Value ValorTexto(const QString &texto, Tipo t)
{
    const QString s = texto.trimmed();
    switch (t) {
    case Tipo::Inteiro:
        return Value(int64_t(StrParaInteiro(s)));
    case Tipo::InteiroOuNulo:
        return s.isEmpty() ? Value() : Value(int64_t(StrParaInteiro(s)));
    case Tipo::Numero: {
        // A text that does not parse leaves c at its default value, so a bad number does not stop
        // the save.
        Currency c;
        const auto lido = pdv::ui::CurrencyEdit::parse(s);
        if (lido)
            c = *lido;
        return Value(c);
    }
    case Tipo::Texto:
        break;
    }
    return Value(s);
}

const QString kProduto = QStringLiteral("Produto"), kObs = QStringLiteral("Obs");

QCheckBox *Check(QWidget *pai, const char *nome, const QString &texto)
{
    auto *c = new QCheckBox(texto, pai);
    c->setObjectName(QString::fromLatin1(nome));
    return c;
}

} // namespace

// Builds the pages, wires the buttons and fills the combos from the database. It does not choose a
// state: that is left to FormShow, which looks at Tag.
TFrmCadProdutoSimplificado::TFrmCadProdutoSimplificado(QWidget *parent) : TFrmCadastroNovo(parent)
{
    setObjectName(QStringLiteral("FrmCadProdutoSimplificado"));
    setWindowTitle(QStringLiteral("Cadastro Produto Simplificado"));
    BtnSair->setProperty("Tag", 99);

    PageControl1 = new QTabWidget(Panel1);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    auto *pagProduto = new QWidget;
    auto *pagObs = new QWidget;
    // The tax edits live in a hidden widget that is a child of the form but not a tab. They must
    // stay below the form, because findChild looks them up from there.
    m_tributacao = new QWidget(this);
    m_tributacao->setObjectName(QStringLiteral("tsTributacao"));
    m_tributacao->hide();
    // The order of the tabs matters: PaginaEFoco is called with 0 for this page and 1 for Obs.
    PageControl1->addTab(pagProduto, kProduto);
    PageControl1->addTab(pagObs, kObs);
    (new QVBoxLayout(Panel1))->addWidget(PageControl1);

    // ---- Produto
    auto *g = new QGridLayout(pagProduto);
    // The grid row in use. The last rotulo call of each row passes linha++, so a field added to a
    // row must go before that call or it lands one row lower.
    int linha = 0;
    // Puts the label in column c and the field in c + 1, stretched over span columns. The grid is
    // six columns wide, so the name with c = 0 and span = 5 fills columns 1 to 5.
    auto rotulo = [&](QWidget *pai, const QString &texto, QWidget *campo, QGridLayout *grade, int l, int c, int span = 1) {
        auto *r = new QLabel(texto, pai);
        r->setBuddy(campo);
        grade->addWidget(r, l, c);
        grade->addWidget(campo, l, c + 1, 1, span);
    };
    cod_pro = CampoTexto(pagProduto, "cod_pro");
    // Nine digits at most keep the code inside a 32-bit integer (999999999 is below 2147483647).
    // Blank is accepted too, and makes the save draw a code.
    cod_pro->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,9}")), cod_pro));
    EdtCodBarra = CampoTexto(pagProduto, "EdtCodBarra", 14);
    EdtNCM = CampoTexto(pagProduto, "EdtNCM", 8);
    edtNome = CampoTexto(pagProduto, "edtNome", 80);
    MaiusculasAoDigitar(edtNome);
    ComboTipo = CampoCombo(pagProduto, "ComboTipo");
    cbxSecao = CampoCombo(pagProduto, "cbxSecao");
    EdtDataCadastro = CampoTexto(pagProduto, "EdtDataCadastro");
    // With a mask the edit's text keeps its slashes even when nothing was typed. That is why
    // saving tests whether the parsed date is valid instead of whether the text is empty.
    EdtDataCadastro->setInputMask(QStringLiteral("99/99/9999;_"));
    EdtEstMin = CampoTexto(pagProduto, "EdtEstMin");
    EdtDataValidade = CampoTexto(pagProduto, "EdtDataValidade");
    EdtDataValidade->setInputMask(QStringLiteral("99/99/9999;_"));
    rotulo(pagProduto, QStringLiteral("Código"), cod_pro, g, linha, 0);
    rotulo(pagProduto, QStringLiteral("Cód.Barras EAN"), EdtCodBarra, g, linha, 2);
    rotulo(pagProduto, QStringLiteral("Cod.NCM"), EdtNCM, g, linha++, 4);
    rotulo(pagProduto, QStringLiteral("Descrição"), edtNome, g, linha++, 0, 5);
    rotulo(pagProduto, QStringLiteral("Tipo Produto"), ComboTipo, g, linha, 0, 3);
    rotulo(pagProduto, QStringLiteral("Data Cadastro"), EdtDataCadastro, g, linha++, 4);
    rotulo(pagProduto, QStringLiteral("Código da Seção"), cbxSecao, g, linha, 0, 3);
    rotulo(pagProduto, QStringLiteral("Est. Mín."), EdtEstMin, g, linha++, 4);
    rotulo(pagProduto, QStringLiteral("Data Validade"), EdtDataValidade, g, linha++, 4);

    // Takes the edit member by reference so that the new widget is stored in it. The returned
    // group box is kept as well, because disabling the group also disables the price edit inside
    // it.
    auto grupoPreco = [&](const QString &titulo, const char *nome, CurrencyEdit *&edit, const char *nomeEdit) {
        auto *grp = new QGroupBox(titulo, pagProduto);
        grp->setObjectName(QString::fromLatin1(nome));
        edit = CampoDinheiro(grp, nomeEdit);
        edit->setAllowNegative(false);
        (new QVBoxLayout(grp))->addWidget(edit);
        return grp;
    };
    pnlVarejo = grupoPreco(QStringLiteral("Preço Varejo"), "pnlVarejo", EdtValor, "EdtValor");
    pnlCusto = grupoPreco(QStringLiteral("Custo Compra"), "pnlCusto", edtPrecoCusto, "edtPrecoCusto");
    pnlAtacado = grupoPreco(QStringLiteral("Preço Atacado"), "pnlAtacado", EdtValorAtacado, "EdtValorAtacado");
    auto *grpEstoque = new QGroupBox(QStringLiteral("Estoque"), pagProduto);
    lblEstoque = new QLabel(grpEstoque);
    lblEstoque->setObjectName(QStringLiteral("lblEstoque"));
    (new QVBoxLayout(grpEstoque))->addWidget(lblEstoque);
    lblCorTamanho = new QLabel(QStringLiteral("Preço por Cor e Tamanho"), pagProduto);
    lblCorTamanho->setObjectName(QStringLiteral("lblCorTamanho"));
    lblCorTamanho->hide();
    auto *precos = new QHBoxLayout;
    // The casts give the braced list one common type, as it mixes pointers to different declared
    // widgets.
    for (QWidget *w : {static_cast<QWidget *>(pnlVarejo), static_cast<QWidget *>(pnlCusto),
                       static_cast<QWidget *>(pnlAtacado), static_cast<QWidget *>(grpEstoque)})
        precos->addWidget(w);
    g->addLayout(precos, linha++, 0, 1, 6);
    g->addWidget(lblCorTamanho, linha++, 0, 1, 6);

    CheckAtivo = Check(pagProduto, "CheckAtivo", QStringLiteral("Ativo"));
    CheckComplemento = Check(pagProduto, "CheckComplemento", QStringLiteral("Complemento na Descrição"));
    CheckControlaEstoque = Check(pagProduto, "CheckControlaEstoque", QStringLiteral("Controla Estoque"));
    CheckAlteraPrecoPdv = Check(pagProduto, "CheckAlteraPrecoPdv", QStringLiteral("Permite Alterar R$ no PDV"));
    CheckBloqueiaEmitirCupom = Check(pagProduto, "CheckBloqueiaEmitirCupom", QStringLiteral("Bloqueia Emitir NF/CF"));
    CheckTabela = Check(pagProduto, "CheckTabela", QStringLiteral("Imp. Tabela de Preço"));
    CheckDestaqueLojaVirtual = Check(pagProduto, "CheckDestaqueLojaVirtual", QStringLiteral("Destaque Loja Virtual"));
    CheckExibirDavPcQtd = Check(pagProduto, "CheckExibirDavPcQtd", QStringLiteral("Exibir DAV Peça X Quantidade"));
    CheckBloqueiaCartaoPAF = Check(pagProduto, "CheckBloqueiaCartaoPAF", QStringLiteral("Bloqueia Rec. CARTÃO PDV"));
    const QList<QCheckBox *> opcoes = {CheckAtivo, CheckComplemento, CheckControlaEstoque,
                                       CheckAlteraPrecoPdv, CheckBloqueiaEmitirCupom, CheckTabela,
                                       CheckDestaqueLojaVirtual, CheckExibirDavPcQtd, CheckBloqueiaCartaoPAF};
    // Lays the options out three to a row, each two columns wide. Option 4, for example, goes to
    // row linha + 1 (4 / 3) and column 2 (4 % 3 = 1, times 2).
    for (int i = 0; i < opcoes.size(); ++i)
        g->addWidget(opcoes[i], linha + i / 3, (i % 3) * 2, 1, 2);
    // Nine options take three rows, so the stretch goes to the row after them and pushes the
    // content up. A tenth option would need this offset raised.
    g->setRowStretch(linha + 3, 1);

    // ---- Obs
    auto *o = new QGridLayout(pagObs);
    cbxFabricante = CampoCombo(pagObs, "cbxFabricante");
    cbxUnidadeMedida = CampoCombo(pagObs, "cbxUnidadeMedida");
    cbxTributacao = CampoCombo(pagObs, "cbxTributacao");
    EdtRef = CampoTexto(pagObs, "EdtRef", 30);
    EdtCEST = CampoTexto(pagObs, "EdtCEST", 7);
    auto *balanca = new QGroupBox(QStringLiteral(" Balança "), pagObs);
    ComboPeso = CampoCombo(balanca, "ComboPeso");
    // The position is the meaning: 0, 1 and 2 are stored as N, P and U when saving, and
    // CarregaProduto maps them back. Keep the three places in the same order.
    ComboPeso->addItems({QStringLiteral("Não Pesado"), QStringLiteral("Pesado por Peso"),
                         QStringLiteral("Pesado por Unidade")});
    cbxSetorBalanca = CampoCombo(balanca, "cbxSetorBalanca");
    EdtDiasValidade = CampoTexto(balanca, "EdtDiasValidade");
    EdtDiasValidade->setValidator(new QIntValidator(0, 99999, EdtDiasValidade));
    auto *b = new QGridLayout(balanca);
    rotulo(balanca, QStringLiteral("Produto Pesado"), ComboPeso, b, 0, 0);
    rotulo(balanca, QStringLiteral("Descrição do Setor"), cbxSetorBalanca, b, 1, 0);
    rotulo(balanca, QStringLiteral("Validade(Dias)"), EdtDiasValidade, b, 2, 0);
    rotulo(pagObs, QStringLiteral("Código Fabricante"), cbxFabricante, o, 0, 0);
    rotulo(pagObs, QStringLiteral("Unidade Medida"), cbxUnidadeMedida, o, 1, 0);
    rotulo(pagObs, QStringLiteral("Tribução"), cbxTributacao, o, 2, 0);
    rotulo(pagObs, QStringLiteral("Referência"), EdtRef, o, 3, 0);
    rotulo(pagObs, QStringLiteral("CE ST"), EdtCEST, o, 4, 0);
    o->addWidget(balanca, 5, 0, 1, 2);
    o->setRowStretch(6, 1);
    EdtCEST->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *cest = new QAction(QStringLiteral("Tabela Lista CEST"), EdtCEST);
    EdtCEST->addAction(cest);
    // Passing this as the context ends the connection together with the screen.
    connect(cest, &QAction::triggered, this, [] { DM->BaixarListaCEST(); });

    // ---- Tax edits (not shown: filled from the tax group at each save)
    for (const CampoTributo &c : kTributos)
        EditTributo(c.edit);
    // Each name in the two tables needs its edit created here, before the first load, since
    // loading and saving use the result of findChild directly.
    for (const CampoTributo &c : kAliquotas)
        EditTributo(c.edit);
    CheckSTContEst = Check(m_tributacao, "CheckSTContEst", QStringLiteral("ST"));
    CheckPisCofins = Check(m_tributacao, "CheckPisCofins", QStringLiteral("Isento Pis/Cofins"));

    cod_pro->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *duplicar = new QAction(QStringLiteral("Duplicar Produto"), cod_pro);
    cod_pro->addAction(duplicar);
    connect(duplicar, &QAction::triggered, this, [this] { BtnGravar->setEnabled(true); });

    connect(BtnNovo, &QToolButton::clicked, this, &TFrmCadProdutoSimplificado::BtnNovoClick);
    connect(BtnGravar, &QToolButton::clicked, this, &TFrmCadProdutoSimplificado::BtnGravarClick);
    connect(BtnCancelar, &QToolButton::clicked, this, &TFrmCadProdutoSimplificado::BtnCancelarClick);
    connect(BtnAlterar, &QToolButton::clicked, this, &TFrmCadProdutoSimplificado::BtnAlterarClick);
    connect(BtnExcluir, &QToolButton::clicked, this, &TFrmCadProdutoSimplificado::BtnExcluirClick);
    connect(BtnConsultar, &QToolButton::clicked, this, &TFrmCadProdutoSimplificado::BtnConsultarClick);
    // The signal comes from the application and reports focus changes in its other windows too, so
    // FocoMudou filters them. The handle is kept for the destructor.
    m_foco = connect(qApp, &QApplication::focusChanged, this, &TFrmCadProdutoSimplificado::FocoMudou);

    // Combos of the code tables.
    PreencheCombo(ComboTipo, MontaComboTipoProduto(QString()));
    ComboTipo->setCurrentIndex(0);
    PreencheCombo(cbxUnidadeMedida, MontaComboUnidadeMedida(QStringLiteral("SELECIONE")));
    PreencheCombo(cbxTributacao, MontaComboTributacao(QStringLiteral("SELECIONE")));
    PreencheCombo(cbxSecao, MontaComboSecao(QStringLiteral("SELECIONE")));
    // The generic combo is told the table, its code column, its name column and the text of the
    // entry to show when nothing is chosen.
    PreencheCombo(cbxFabricante, MontaComboGenerico(QStringLiteral("LABORATORIO"), QStringLiteral("COD_LAB"),
                                                    QStringLiteral("NOME_LAB"), QStringLiteral("SELECIONE")));
    PreencheCombo(cbxSetorBalanca, MontaComboGenerico(QStringLiteral("SETOR_BALANCA"), QStringLiteral("COD_SET"),
                                                      QStringLiteral("NOME_SET"), QStringLiteral("SELECIONE")));
    // Starts these combos on their first row. BtnGravarClick later refuses code 0 in four of them;
    // the scale sector may stay unchosen and is then stored as NULL.
    for (QComboBox *c : {cbxUnidadeMedida, cbxTributacao, cbxSecao, cbxFabricante, cbxSetorBalanca})
        c->setCurrentIndex(0);
    // The first screen claims the global pointer, and a later one built directly does not take it
    // over. NovoCadastroProdutoAba assigns it explicitly when it wants the newest screen there.
    if (!FrmCadProdutoSimplificado)
        FrmCadProdutoSimplificado = this;
}

TFrmCadProdutoSimplificado::~TFrmCadProdutoSimplificado()
{
    // The child widgets are deleted after this body, in the base destructor, and losing them can
    // move the focus. Without this line FocoMudou could be called on a screen whose own part is
    // already gone.
    disconnect(m_foco);
}

// Creates a tax edit under the hidden widget, which owns it from then on.
QLineEdit *TFrmCadProdutoSimplificado::EditTributo(const char *nome)
{
    auto *e = CampoTexto(m_tributacao, nome);
    return e;
}

bool TFrmCadProdutoSimplificado::Direito(const QString &tipo, int codigo)
{
    if (DM->Acesso(QStringLiteral("C030"), tipo, codigo))
        return true;
    MensagemAtencao(QStringLiteral("Você não tem permissão para efetuar esta operação."));
    return false;
}

// Switches the page before setting the focus, because a field on a page that is not showing cannot
// take it right away. A null campo changes the page alone.
void TFrmCadProdutoSimplificado::PaginaEFoco(int pagina, QWidget *campo)
{
    PageControl1->setCurrentIndex(pagina);
    if (campo)
        campo->setFocus();
}

// Chooses the starting state from Tag: 0 opens a blank new product, anything else shows the
// product already loaded. Callers that reuse the screen set Tag and then call this themselves.
void TFrmCadProdutoSimplificado::FormShow()
{
    TFrmCadastroNovo::FormShow();
    m_exibeAtacado = ParametroEmpresa("EXIBIR_PRODUTO_VR_ATACADO") == QLatin1String("S");
    const QString perc = ParametroEmpresa("PERC_DESC_ATACADO");
    // A blank or unreadable percentage falls back to the default Currency, and FocoMudou then
    // leaves the wholesale price alone.
    m_percDescAtacado = Currency::parse(perc).value_or(Currency());
    pnlAtacado->setVisible(m_exibeAtacado);
    if (Tag == 0) {
        bGrava = true;
        // Direito is not used here because a refusal must also put the form in its blank, locked
        // state.
        if (DM->Acesso(QStringLiteral("C030"), QStringLiteral("I"), -1)) {
            Botoes(QStringLiteral("N"));
            // The date and the rates are filled after Botoes, since its "N" state clears the
            // fields and would wipe them.
            EdtDataCadastro->setText(DataHoraAtual().date().toString(QStringLiteral("dd/MM/yyyy")));
            CarregaAliquotas();
            PaginaEFoco(0, EdtCodBarra);
        } else {
            MensagemAtencao(QStringLiteral("Você não tem permissão para efetuar esta operação."));
            Botoes(QStringLiteral("C"));
        }
    } else {
        Botoes(QStringLiteral("G"));
    }
}

// Proposes the company's own federal rates for a new product. A failure is reported but not passed
// on, so the screen stays usable with the rates blank.
void TFrmCadProdutoSimplificado::CarregaAliquotas()
{
    try {
        ReiniciaLeitura(DM->IBTransaction);
        Query q(&DM->IBDatabase, &DM->IBTransaction);
        q.setSQL(QStringLiteral("SELECT ALIQUOTA_PIS, ALIQUOTA_COFINS, ALIQUOTA_IR, ALIQUOTA_CSLL, ALIQUOTA_OUTRAS, "
                                "CST_PIS, CST_COFINS FROM PARAMETROS WHERE COD_EMP = :CODEMP"));
        q.paramByName(QStringLiteral("CODEMP")).setInteger(iCodEmpresa);
        q.open();
        // kAliquotas works here as well as for PRODUTO because PARAMETROS uses the same column
        // names.
        for (const CampoTributo &c : kAliquotas)
            findChild<QLineEdit *>(QString::fromLatin1(c.edit))
                ->setText(TextoValor(q.fieldByName(QString::fromLatin1(c.coluna)).value(), c.tipo));
        q.close();
        // Ends the read so that the shared transaction does not stay open while the user types.
        DM->IBTransaction.commit();
    } catch (const std::exception &) {
        DM->IBTransaction.rollbackQuietly();
        MensagemAtencao(QStringLiteral("Erro ao buscar os dados das alíquotas do Lucro Real"));
    }
}

// Sets the starting values of a new product, the combos from the company's parameters and the rest
// fixed. Botoes calls it after clearing the fields, which would otherwise undo it.
void TFrmCadProdutoSimplificado::CarregaPadroes()
{
    auto codigo = [](const char *coluna) { return StrParaInteiro(ParametroEmpresa(coluna)); };
    PosicionaCombo(codigo("COD_UNIDADE_PADRAO"), 4, cbxUnidadeMedida);
    PosicionaCombo(codigo("COD_SEC_PADRAO"), 4, cbxSecao);
    PosicionaCombo(codigo("COD_TRIBUTACAO_PADRAO"), 4, cbxTributacao);
    PosicionaCombo(codigo("COD_LAB_PADRAO"), 4, cbxFabricante);
    CheckAlteraPrecoPdv->setChecked(ParametroEmpresa("PERMITE_ALTERAR_PRECO_PDV") == QLatin1String("S"));
    pnlAtacado->setVisible(m_exibeAtacado);
    CheckControlaEstoque->setChecked(true);
    CheckAtivo->setChecked(true);
    CheckTabela->setChecked(true);
    CheckComplemento->setChecked(false);
    ComboTipo->setCurrentIndex(0);
    ComboPeso->setCurrentIndex(0);
    cbxSetorBalanca->setCurrentIndex(0);
}

// Sets fields and buttons for a state. "N" clears the form, loads the defaults and unlocks it; "A"
// unlocks it and keeps the contents; "G" locks it and keeps the contents; any other letter, such
// as the "C" and "E" used here, clears and locks it. It does not touch bGrava, so the caller must
// set that to match.
void TFrmCadProdutoSimplificado::Botoes(const QString &acao)
{
    PageControl1->setCurrentIndex(0);
    if (acao == QLatin1String("N") || acao == QLatin1String("A")) {
        // Receives the whole form, so it runs first and the explicit button states after it have
        // the last word.
        HabilitaCampos(this, true);
        BtnNovo->setEnabled(false);
        BtnGravar->setEnabled(true);
        BtnCancelar->setEnabled(true);
        BtnAlterar->setEnabled(false);
        // Deleting needs an existing product, so it is offered while editing and not for a new
        // one. Searching is the opposite, until FocoMudou turns it off once a bar code has been
        // typed.
        if (acao == QLatin1String("A")) {
            BtnExcluir->setEnabled(true);
            BtnConsultar->setEnabled(false);
        } else {
            // A product priced by colour and size may have been shown before, and CarregaProduto
            // disables the price groups for it. A new product needs them back.
            for (QGroupBox *grp : {pnlVarejo, pnlCusto, pnlAtacado})
                grp->setEnabled(true);
            lblCorTamanho->hide();
            LimpaCampos(this);
            BtnExcluir->setEnabled(false);
            BtnConsultar->setEnabled(true);
            CarregaPadroes();
        }
        EdtCodBarra->setFocus();
        return;
    }
    // "G" comes after a load or a save, and the product must stay on screen. Clearing here would
    // lose it.
    if (acao != QLatin1String("G"))
        LimpaCampos(this);
    HabilitaCampos(this, false);
    BtnNovo->setEnabled(true);
    BtnGravar->setEnabled(false);
    BtnCancelar->setEnabled(false);
    // Altering and deleting make sense only with a product on screen, which is the case in "G".
    BtnAlterar->setEnabled(acao == QLatin1String("G"));
    BtnExcluir->setEnabled(acao == QLatin1String("G"));
    BtnConsultar->setEnabled(true);
    BtnSair->setEnabled(true);
}

void TFrmCadProdutoSimplificado::BtnNovoClick()
{
    bGrava = true;
    if (!Direito(QStringLiteral("I"), -1))
        return;
    // Zero switches on the check for a repeated name in FocoMudou. A successful save sets it to 1.
    edtNome->setProperty("Tag", 0);
    // Botoes clears the form, so the rates, the date and the focus have to follow it.
    Botoes(QStringLiteral("N"));
    CarregaAliquotas();
    EdtDataCadastro->setText(DataHoraAtual().date().toString(QStringLiteral("dd/MM/yyyy")));
    PaginaEFoco(0, EdtCodBarra);
}

// Starts editing the product on screen. The right is asked for that product's code before anything
// changes.
void TFrmCadProdutoSimplificado::BtnAlterarClick()
{
    if (!Direito(QStringLiteral("A"), StrParaInteiro(cod_pro->text())))
        return;
    bGrava = false;
    Botoes(QStringLiteral("A"));
    // Botoes has just enabled the fields. The code is locked again because the UPDATE finds the
    // row by it, so changing it would aim the save at another product.
    cod_pro->setEnabled(false);
    edtNome->setFocus();
}

void TFrmCadProdutoSimplificado::BtnCancelarClick()
{
    // Moving the focus to the tool bar first makes FocoMudou return early, so no field check runs
    // on values that are about to be cleared.
    ToolBar1->setFocus();
    Botoes(QStringLiteral("C"));
}

// Clears the form and opens the product search as a modal dialog, handing it this screen as the
// caller. The dialog lives on the stack and is gone when exec returns.
void TFrmCadProdutoSimplificado::BtnConsultarClick()
{
    ToolBar1->setFocus();
    Botoes(QStringLiteral("C"));
    TFrmConsProd f(this);
    f.Tag = 9;
    f.Chamador = this;
    f.exec();
}

// Returns true when no other product has the bar code. While editing, the product's own code is
// passed along so that its own bar code is not taken for a clash; a new product passes -1. With
// mostraPagina false the caller moves the focus itself, as FocoMudou must.
bool TFrmCadProdutoSimplificado::VerificaCodigoBarra(const QString &codigo, bool mostraPagina)
{
    const int dono = DM->CodigoBarraProduto(codigo.trimmed(), bGrava ? -1 : StrParaInteiro(cod_pro->text()));
    if (dono == 0)
        return true;
    MensagemAtencao((bGrava ? QStringLiteral("2 - Codigo de Barras cadastrado no Produto cod.: ")
                            : QStringLiteral("3 - Codigo de Barras cadastrado no Produto cod.: ")) +
                    QString::number(dono));
    if (mostraPagina)
        PaginaEFoco(0, EdtCodBarra);
    return false;
}

// Loads the tax group's values into the hidden edits, from where BtnGravarClick binds them. Taxes
// on the product are therefore replaced by the group's at each save, while the federal rates are
// left as they are.
void TFrmCadProdutoSimplificado::CopiaTributacao(int codigo)
{
    Query q(&DM->IBDatabase, &DM->IBTransaction);
    ReiniciaLeitura(DM->IBTransaction);
    try {
        q.setSQL(QStringLiteral("SELECT * FROM TRIBUTACOES WHERE CODIGO = :CODIGO"));
        q.paramByName(QStringLiteral("CODIGO")).setInteger(codigo);
        q.open();
        // Works because TRIBUTACOES names these columns as PRODUTO does.
        for (const CampoTributo &c : kTributos)
            findChild<QLineEdit *>(QString::fromLatin1(c.edit))
                ->setText(TextoValor(q.fieldByName(QString::fromLatin1(c.coluna)).value(), c.tipo));
        CheckSTContEst->setChecked(EhS(q.fieldByName(QStringLiteral("ST_CONT_EST")).value()));
        q.close();
        DM->IBTransaction.commit();
    } catch (...) {
        DM->IBTransaction.rollbackQuietly();
        // Passed on so that the save stops and its own handler shows the error. Nothing has been
        // written at that point.
        throw;
    }
}

// Saves in stages: required fields, rights, bar-code checks, then the write in its own
// transaction. A refusal in the first stages returns with the form untouched or with the focus on
// the field to correct. Success ends in the viewing state with bGrava false.
void TFrmCadProdutoSimplificado::BtnGravarClick()
{
    // 1. What must be informed.
    if (CodigoCombo(cbxFabricante) == 0) {
        MensagemAtencao(QStringLiteral("Fabricante Não informada"));
        return PaginaEFoco(1, cbxFabricante);
    }
    if (CodigoCombo(cbxTributacao) == 0) {
        MensagemAtencao(QStringLiteral("Tributação Não informada"));
        return PaginaEFoco(1, cbxTributacao);
    }
    if (CodigoCombo(cbxSecao) == 0) {
        MensagemAtencao(QStringLiteral("Seção Não informada"));
        return PaginaEFoco(0, cbxSecao);
    }
    if (CodigoCombo(cbxUnidadeMedida) == 0) {
        MensagemAtencao(QStringLiteral("Unidade Não informada"));
        return PaginaEFoco(1, cbxUnidadeMedida);
    }
    if (edtNome->text().trimmed().isEmpty()) {
        MensagemAtencao(QStringLiteral("Digite o Nome do Produto"));
        return PaginaEFoco(0, edtNome);
    }
    // Needed by the INSERT as the product's stock sector, but checked up front, so edits are
    // refused too while it is not configured.
    const QString setorEstoque = ParametroEmpresa("COD_SETOR_ESTOQUE_PADRAO");
    if (setorEstoque.isEmpty()) {
        MensagemAtencao(QStringLiteral("Setor de Estoque não configurado.\rVá em: Configurações/Geral/Pre-Cadastro/Produto"));
        return;
    }
    // Asked again for an insert because the code may have been typed since, and because a
    // duplicated product arrives here without passing through BtnNovoClick. BtnAlterarClick asks
    // for the change right itself.
    if (bGrava && !Direito(QStringLiteral("I"), StrParaInteiro(cod_pro->text())))
        return;
    if (!pnlAtacado->isVisible())
        EdtValorAtacado->setValue(EdtValor->value());
    QString barra = EdtCodBarra->text().trimmed();
    // Kept in a local until the end, so a code drawn for a save that then fails does not reach the
    // screen.
    int codigo = StrParaInteiro(cod_pro->text());

    // Separate from DM->IBTransaction, which the checks restart and commit as they go. Sharing one
    // would commit half a save.
    pdv::db::Transaction tr(&DM->IBDatabase);
    try {
        // Must run before valores, which reads the edits this fills.
        CopiaTributacao(CodigoCombo(cbxTributacao));
        // Bar-code checks before anything is written.
        auto recusa = [&](const QString &texto, bool limpa) {
            MensagemAtencao(texto);
            if (limpa)
                EdtCodBarra->clear();
            PaginaEFoco(0, EdtCodBarra);
        };
        // Tells whether the bar code already belongs to a packaging. One row is enough to know,
        // hence FIRST 1.
        auto embalagem = [&](const QString &codigoBarra) {
            ReiniciaLeitura(DM->IBTransaction);
            Query q(&DM->IBDatabase, &DM->IBTransaction);
            q.setSQL(QStringLiteral("SELECT FIRST 1 COD_PRO FROM PRODUTO_EMBALAGENS WHERE CODIGO_BARRA = :CODBAR"));
            q.paramByName(QStringLiteral("CODBAR")).setString(codigoBarra);
            q.open();
            const bool tem = !q.isEmpty();
            q.close();
            DM->IBTransaction.commit();
            return tem;
        };
        QString barraGuardada;
        if (!bGrava) {
            // The stored bar code is fetched so that the checks run only when it was changed. An
            // unchanged one passes even if it is blank, whereas erasing an existing one is
            // refused.
            barraGuardada = DM->RetornaStringTabela(QStringLiteral("CODIGO_BARRA_PRO"), QStringLiteral("PRODUTO"),
                                                    QStringLiteral("COD_PRO"), codigo)
                                .trimmed();
            if (barra != barraGuardada) {
                if (barra.isEmpty())
                    return recusa(QStringLiteral("Codigo de Barra obrigatório!"), false);
                if (DM->CodigoBarraProduto(barra, codigo) != 0)
                    return recusa(QStringLiteral("Codigo de Barra ja cadastrado em um produto!"), false);
                if (embalagem(barra))
                    return recusa(QStringLiteral("Codigo de Barra ja cadastrado em uma embalagem!"), false);
            }
        } else if (!barra.isEmpty()) {
            if (DM->CodigoBarraProduto(barra, -1) != 0)
                return recusa(QStringLiteral("Codigo de Barra ja cadastrado em um produto!"), true);
            if (embalagem(barra))
                return recusa(QStringLiteral("Codigo de Barra ja cadastrado em uma embalagem!"), true);
        }

        // Started only now, so that the refusals above can return without a transaction to undo.
        tr.startTransaction();
        Query q(&DM->IBDatabase, &tr);
        const QDate validade = DataDigitada(EdtDataValidade->text());
        // Binds the parameters common to the INSERT and the UPDATE. A name added here must appear
        // in both statements; those found in the INSERT alone are bound in insere.
        auto valores = [&](int cod, const QString &codigoBarra) {
            auto p = [&](const char *nome) -> pdv::db::Param & { return q.paramByName(QString::fromLatin1(nome)); };
            p("COD_PRO").setInteger(cod);
            p("NOME_PRO").setString(edtNome->text().trimmed());
            p("COD_LAB").setInteger(CodigoCombo(cbxFabricante));
            p("COD_SEC").setInteger(CodigoCombo(cbxSecao));
            p("VALOR_PRO").setCurrency(EdtValor->value());
            p("CONTROLA_ESTOQUE_PRO").setString(Flag(CheckControlaEstoque));
            p("CODIGO_UNIDADE").setInteger(CodigoCombo(cbxUnidadeMedida));
            p("CODIGO_BARRA_PRO").setString(codigoBarra);
            p("ESTOQUE_MINIMO_PRO").setCurrency(Currency::parse(EdtEstMin->text().trimmed()).value_or(Currency()));
            p("ATIVO_PRO").setString(Flag(CheckAtivo));
            // Indexed by the row of ComboPeso. The clamp turns -1, a combo with nothing selected,
            // into 0 and so into N.
            static const char *pesos[] = {"N", "P", "U"};
            p("PRODUTO_PESADO_PRO").setString(QString::fromLatin1(pesos[std::clamp(ComboPeso->currentIndex(), 0, 2)]));
            // No sector chosen is stored as NULL, not as sector 0.
            const int setor = CodigoCombo(cbxSetorBalanca);
            if (setor < 1)
                p("COD_SETOR").setNull();
            else
                p("COD_SETOR").setInteger(setor);
            if (EdtDiasValidade->text().trimmed().isEmpty())
                p("DIAS_VALIDADE_PRO").setNull();
            else
                p("DIAS_VALIDADE_PRO").setInteger(StrParaInteiro(EdtDiasValidade->text().trimmed()));
            if (EdtRef->text().trimmed().isEmpty())
                p("REFERENCIA_PRO").setNull();
            else
                p("REFERENCIA_PRO").setString(EdtRef->text().trimmed());
            p("COMPLEMENTO_PRO").setString(Flag(CheckComplemento));
            // Reads what CopiaTributacao has just put in the hidden edits.
            for (const CampoTributo &c : kTributos)
                p(c.coluna).setValue(ValorTexto(findChild<QLineEdit *>(QString::fromLatin1(c.edit))->text(), c.tipo));
            for (const CampoTributo &c : kAliquotas)
                p(c.coluna).setValue(ValorTexto(findChild<QLineEdit *>(QString::fromLatin1(c.edit))->text(), c.tipo));
            p("SAIR_TABELA_PRECO").setString(Flag(CheckTabela));
            p("ST_CONT_EST").setString(Flag(CheckSTContEst));
            p("CODIGO_TIPO").setInteger(CodigoCombo(ComboTipo));
            if (EdtNCM->text().trimmed().isEmpty())
                p("COD_NCM").setNull();
            else
                p("COD_NCM").setString(EdtNCM->text().trimmed());
            p("ISENTO_PIS_COFINS_PRO").setString(Flag(CheckPisCofins));
            if (validade.isValid())
                p("DATA_VALIDADE").setDate(validade);
            else
                p("DATA_VALIDADE").setNull();
            p("PRECO_CUSTO").setCurrency(edtPrecoCusto->value());
            p("COD_TRIBUTACAO").setInteger(CodigoCombo(cbxTributacao));
            p("VALOR_ATACADO_PRO").setCurrency(EdtValorAtacado->value());
            p("PERMITE_ALTERAR_PRECO_PDV").setString(Flag(CheckAlteraPrecoPdv));
            p("BLOQUEIA_VENDA_CUPOM").setString(Flag(CheckBloqueiaEmitirCupom));
            p("DESTAQUE_LOJA_VIRTUAL").setString(Flag(CheckDestaqueLojaVirtual));
            p("DAV_EXIBIR_PC_QTD").setString(Flag(CheckExibirDavPcQtd));
            p("BLOQUEIA_VENDA_CARTAO_PAF").setString(Flag(CheckBloqueiaCartaoPAF));
            // A missing or invalid registration date becomes today's, unlike the expiry date
            // above, which becomes NULL.
            const QDate cadastro = DataDigitada(EdtDataCadastro->text());
            if (cadastro.isValid())
                p("DATA_CAD").setDate(cadastro);
            else
                p("DATA_CAD").setDate(DataHoraAtual().date());
            p("COD_USU_ALT").setInteger(iCodUsuario);
            p("DATA_HORA_ALT").setDateTime(DataHoraAtual());
            p("CEST").setString(EdtCEST->text().trimmed());
        };
        // Three pieces of SQL for the tax columns, each starting with a comma so it can follow a
        // fixed list. ICMS_CONT_EST gives ", ICMS_CONT_EST", ", :ICMS_CONT_EST" and ",
        // ICMS_CONT_EST = :ICMS_CONT_EST".
        QString colunasTributo, valoresTributo, trocaTributo;
        CadaTributo([&](const CampoTributo &c) {
            colunasTributo += QStringLiteral(", ") + QString::fromLatin1(c.coluna);
            valoresTributo += QStringLiteral(", :") + QString::fromLatin1(c.coluna);
            trocaTributo += QStringLiteral(", ") + QString::fromLatin1(c.coluna) + QStringLiteral(" = :") +
                            QString::fromLatin1(c.coluna);
        });
        if (bGrava) {
            // Columns and values match by position, so insert or remove them in pairs. Some
            // parameters feed two columns: the name also fills DESC_CUPOM, the retail price
            // PRECO_PRAZO_PRO, the cost VALOR_CUSTO_PRO and the product code COD_PRODUTO_ESTOQUE.
            // The tax columns come last in both lists.
            const QString sql =
                QStringLiteral(
                    "INSERT INTO PRODUTO (COD_PRO, NOME_PRO, DESC_CUPOM, COD_LAB, COD_SEC, VALOR_PRO, PRECO_PRAZO_PRO, "
                    "PROMOCAO_PRO, COMISSAO_PRO, MARGEM_LUCRO_PRO, MARGEM_LUCRO_ATACADO_PRO, PRECO_FACCAO_PRO, "
                    "PRECO_LOJAVIRTUAL_PRO, PRECO_LOJAVIRTUAL_ATACADO_PRO, HOL_REFERENCIA, HOL_VENCIMENTOS, "
                    "HOL_DESCONTOS, CREDITO_ICMS, CONTROLA_ESTOQUE_PRO, CODIGO_UNIDADE_ENTRADA, CODIGO_UNIDADE_SAIDA, "
                    "QUANT_UNIDADE_ENTRADA, CODIGO_BARRA_PRO, ESTOQUE_MINIMO_PRO, ATIVO_PRO, LOCALIZACAO_PRO, "
                    "COD_P_INTERNO, COD_INTERNO, DIAS_GARANTIA, INFCOMPL_NFE, PRODUTO_PESADO_PRO, COD_SETOR, "
                    "DIAS_VALIDADE_PRO, REFERENCIA_PRO, COMPLEMENTO_PRO, SAIR_TABELA_PRECO, ST_CONT_EST, CODIGO_TIPO, "
                    "COD_NCM, COD_PRODUTO_ESTOQUE, ISENTO_PIS_COFINS_PRO, TIPO_PRODUCAO, DATA_VALIDADE, "
                    "CODIGO_SETOR_ESTOQUE, VALOR_CUSTO_PRO, PRECO_CUSTO, TRIBUTACAOAUTOMATICO, COD_TRIBUTACAO, "
                    "VALOR_ATACADO_PRO, PRECO_PRAZO_ATACADO_PRO, CONTROLACORTAMANHO, HOL_INSS, HOL_SALARIO, "
                    "PERMITE_ALTERAR_PRECO_PDV, BLOQUEIA_VENDA_CUPOM, DESTAQUE_LOJA_VIRTUAL, DAV_EXIBIR_PC_QTD, "
                    "BLOQUEIA_VENDA_CARTAO_PAF, DATA_CAD, ALTERADO, COD_USU_ALT, DATA_HORA_ALT, CEST") +
                colunasTributo +
                QStringLiteral(") VALUES (:COD_PRO, :NOME_PRO, :NOME_PRO, :COD_LAB, :COD_SEC, :VALOR_PRO, :VALOR_PRO, "
                               "0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, :CONTROLA_ESTOQUE_PRO, :CODIGO_UNIDADE, "
                               ":CODIGO_UNIDADE, 1, :CODIGO_BARRA_PRO, :ESTOQUE_MINIMO_PRO, :ATIVO_PRO, '', '', '', '', "
                               "'', :PRODUTO_PESADO_PRO, :COD_SETOR, :DIAS_VALIDADE_PRO, :REFERENCIA_PRO, "
                               ":COMPLEMENTO_PRO, :SAIR_TABELA_PRECO, :ST_CONT_EST, :CODIGO_TIPO, :COD_NCM, :COD_PRO, "
                               ":ISENTO_PIS_COFINS_PRO, :TIPO_PRODUCAO, :DATA_VALIDADE, :CODIGO_SETOR_ESTOQUE, "
                               ":PRECO_CUSTO, :PRECO_CUSTO, 'S', :COD_TRIBUTACAO, :VALOR_ATACADO_PRO, "
                               ":VALOR_ATACADO_PRO, 'N', 'N', 'N', :PERMITE_ALTERAR_PRECO_PDV, :BLOQUEIA_VENDA_CUPOM, "
                               ":DESTAQUE_LOJA_VIRTUAL, :DAV_EXIBIR_PC_QTD, :BLOQUEIA_VENDA_CARTAO_PAF, :DATA_CAD, "
                               "'S', :COD_USU_ALT, :DATA_HORA_ALT, :CEST") +
                valoresTributo + QLatin1Char(')');
            const QString tipoProducao = ParametroEmpresa("TIPO_PRODUCAO_PADRAO");
            const int setorPadrao = StrParaInteiro(setorEstoque);
            // Writes the row under a given code. It can run more than once when a drawn code is
            // taken, so it sets the statement and works out the bar code afresh each time.
            auto insere = [&](int cod) {
                // Without a bar code the product's own code is its bar code.
                const QString codigoBarra = barra.isEmpty() ? QString::number(cod) : barra;
                // The statement comes before the parameters, which are looked up by name in it.
                q.setSQL(sql);
                valores(cod, codigoBarra);
                // Only the first character of the parameter is stored.
                q.paramByName(QStringLiteral("TIPO_PRODUCAO")).setString(tipoProducao.left(1));
                q.paramByName(QStringLiteral("CODIGO_SETOR_ESTOQUE")).setInteger(setorPadrao);
                q.execSQL();
            };
            // A code typed by the user is kept as it is. With the bar code blank, code 120 would
            // also become bar code "120", so a product that already has that one makes the save
            // stop, and the open transaction is rolled back before returning.
            if (codigo > 0) {
                if (barra.isEmpty() && !VerificaCodigoBarra(QString::number(codigo), true)) {
                    tr.rollback();
                    return;
                }
                insere(codigo);
            } else {
                // The highest code + 1, taken from the database's sequence so
                // that two stations saving at once never draw the same one;
                // without a bar code that code is also the bar code.
                // A drawn code whose number is already a bar code (another
                // station's product committed meanwhile, or one typed by
                // hand) is a clash like a taken code: drawn again, never
                // refused, since nobody typed it.
                codigo = GravaComCodigoSorteado(tr, QStringLiteral("SP_PROXIMO_COD_PRODUTO"), [&](int cod) {
                    if (barra.isEmpty() && DM->CodigoBarraProduto(QString::number(cod), -1) != 0)
                        throw pdv::db::DbError(pdv::db::DbError::Kind::DuplicateKey,
                                               QStringLiteral("Código de barras %1 já cadastrado").arg(cod));
                    insere(cod);
                });
            }
            // Repeats on the screen's side what insere stored, so that the field shows the real
            // bar code after the save.
            if (barra.isEmpty())
                barra = QString::number(codigo);
        } else {
            // Leaves out the columns this screen does not edit, such as TIPO_PRODUCAO,
            // CODIGO_SETOR_ESTOQUE and CONTROLACORTAMANHO, so an edit keeps what other screens put
            // there.
            q.setSQL(QStringLiteral(
                         "UPDATE PRODUTO SET NOME_PRO = :NOME_PRO, DESC_CUPOM = :NOME_PRO, COD_LAB = :COD_LAB, COD_SEC = "
                         ":COD_SEC, VALOR_PRO = :VALOR_PRO, CONTROLA_ESTOQUE_PRO = :CONTROLA_ESTOQUE_PRO, "
                         "CODIGO_UNIDADE_ENTRADA = :CODIGO_UNIDADE, CODIGO_UNIDADE_SAIDA = :CODIGO_UNIDADE, "
                         "CODIGO_BARRA_PRO = :CODIGO_BARRA_PRO, ESTOQUE_MINIMO_PRO = :ESTOQUE_MINIMO_PRO, ATIVO_PRO = "
                         ":ATIVO_PRO, PRODUTO_PESADO_PRO = :PRODUTO_PESADO_PRO, COD_SETOR = :COD_SETOR, "
                         "DIAS_VALIDADE_PRO = :DIAS_VALIDADE_PRO, REFERENCIA_PRO = :REFERENCIA_PRO, COMPLEMENTO_PRO = "
                         ":COMPLEMENTO_PRO, SAIR_TABELA_PRECO = :SAIR_TABELA_PRECO, ST_CONT_EST = :ST_CONT_EST, "
                         "CODIGO_TIPO = :CODIGO_TIPO, COD_NCM = :COD_NCM, ISENTO_PIS_COFINS_PRO = "
                         ":ISENTO_PIS_COFINS_PRO, PRECO_PRAZO_PRO = :VALOR_PRO, DATA_VALIDADE = :DATA_VALIDADE, "
                         "VALOR_CUSTO_PRO = :PRECO_CUSTO, ALTERADO = 'S', COD_TRIBUTACAO = :COD_TRIBUTACAO, "
                         "PRECO_CUSTO = :PRECO_CUSTO, VALOR_ATACADO_PRO = :VALOR_ATACADO_PRO, PRECO_PRAZO_ATACADO_PRO "
                         "= :VALOR_ATACADO_PRO, PERMITE_ALTERAR_PRECO_PDV = :PERMITE_ALTERAR_PRECO_PDV, "
                         "BLOQUEIA_VENDA_CUPOM = :BLOQUEIA_VENDA_CUPOM, DESTAQUE_LOJA_VIRTUAL = "
                         ":DESTAQUE_LOJA_VIRTUAL, DATA_CAD = :DATA_CAD, DAV_EXIBIR_PC_QTD = :DAV_EXIBIR_PC_QTD, "
                         "COD_USU_ALT = :COD_USU_ALT, DATA_HORA_ALT = :DATA_HORA_ALT, CEST = :CEST, "
                         "BLOQUEIA_VENDA_CARTAO_PAF = :BLOQUEIA_VENDA_CARTAO_PAF") +
                     trocaTributo + QStringLiteral(" WHERE COD_PRO = :COD_PRO"));
            valores(codigo, barra);
            q.execSQL();
        }
        tr.commit();
        if (validade.isValid())
            DM->AdicionaVencimentoProduto(codigo, validade);
    } catch (const std::exception &e) {
        // The fields and bGrava are left alone, so the user can correct the cause and press save
        // again.
        tr.rollbackQuietly();
        MensagemAtencao(QStringLiteral("Erro ao Gravar o Produto\r") + QString::fromUtf8(e.what()));
        return;
    }
    // Code and bar code are shown before Botoes("G"), which keeps the contents. With bGrava false,
    // the next save updates this row instead of inserting a second one.
    cod_pro->setText(QString::number(codigo));
    EdtCodBarra->setText(barra);
    edtNome->setProperty("Tag", 1);
    bGrava = false;
    Botoes(QStringLiteral("G"));
}

// Works in two steps. An active product goes to ExcluiRegistro with its ATIVO_PRO column, and one
// already inactive is removed from the database after a confirmation.
void TFrmCadProdutoSimplificado::BtnExcluirClick()
{
    const int codigo = StrParaInteiro(cod_pro->text());
    if (!Direito(QStringLiteral("E"), codigo))
        return;
    if (CheckAtivo->isChecked()) {
        pdv::db::Transaction tr(&DM->IBDatabase);
        Query q(&DM->IBDatabase, &tr);
        // A false result leaves the product on screen, without the clearing at the end.
        if (!ExcluiRegistro(this, QStringLiteral("produto"), cod_pro, QStringLiteral("ATIVO_PRO"), tr, q))
            return;
    } else {
        if (Pergunta(QStringLiteral("Confirma a Exclusão do Produto Definitivamente?")) != IDYES)
            return;
        pdv::db::Transaction tr(&DM->IBDatabase);
        try {
            tr.startTransaction();
            Query q(&DM->IBDatabase, &tr);
            // The stock rows go first because they refer to the product. Both deletes share a
            // transaction, so a failure in the second also brings the stock back. The filter is
            // the product alone, so its stock is removed for each company that has it.
            q.setSQL(QStringLiteral("DELETE FROM ESTOQUE WHERE COD_PRO = :CODPRO"));
            q.paramByName(QStringLiteral("CODPRO")).setInteger(codigo);
            q.execSQL();
            q.setSQL(QStringLiteral("DELETE FROM PRODUTO WHERE COD_PRO = :CODPRO"));
            q.paramByName(QStringLiteral("CODPRO")).setInteger(codigo);
            q.execSQL();
            tr.commit();
        } catch (const std::exception &e) {
            tr.rollbackQuietly();
            MensagemAtencao(QStringLiteral("Erro ao Excluir a Produto\r") + QString::fromUtf8(e.what()));
            return;
        }
    }
    Botoes(QStringLiteral("E"));
}

// Copies a PRODUTO row into the fields and returns false, with the screen unchanged, when the code
// does not exist. It leaves the buttons and bGrava to the caller.
bool TFrmCadProdutoSimplificado::CarregaProduto(int iCodPro)
{
    const Registro r(QStringLiteral("PRODUTO"), QStringLiteral("COD_PRO"), iCodPro);
    if (r.vazio())
        return false;
    auto f = [&](const char *c) { return r(c); };
    auto s = [&](const char *c) { return r.texto(c); };
    cod_pro->setText(s("COD_PRO"));
    CheckControlaEstoque->setChecked(EhS(f("CONTROLA_ESTOQUE_PRO")));
    PosicionaCombo(f("CODIGO_TIPO").asInteger(), 2, ComboTipo);
    EdtCodBarra->setText(s("CODIGO_BARRA_PRO"));
    EdtEstMin->setText(TextoValor(f("ESTOQUE_MINIMO_PRO"), Tipo::Numero));
    edtNome->setText(f("NOME_PRO").asString());
    PosicionaCombo(f("COD_LAB").asInteger(), 4, cbxFabricante);
    PosicionaCombo(f("COD_SEC").asInteger(), 4, cbxSecao);
    PosicionaCombo(f("COD_SETOR").asInteger(), 4, cbxSetorBalanca);
    // Read from the entry unit alone; saving writes the one combo to both the entry and the exit
    // unit.
    PosicionaCombo(f("CODIGO_UNIDADE_ENTRADA").asInteger(), 4, cbxUnidadeMedida);
    PosicionaCombo(f("COD_TRIBUTACAO").asInteger(), 4, cbxTributacao);
    EdtValor->setValue(f("VALOR_PRO").asCurrency());
    EdtValorAtacado->setValue(f("VALOR_ATACADO_PRO").asCurrency());
    CheckAtivo->setChecked(EhS(f("ATIVO_PRO")));
    const QString peso = s("PRODUTO_PESADO_PRO");
    // Anything other than N or P, a blank included, selects the third row.
    ComboPeso->setCurrentIndex(peso == QLatin1String("N") ? 0 : peso == QLatin1String("P") ? 1 : 2);
    EdtDiasValidade->setText(s("DIAS_VALIDADE_PRO"));
    EdtRef->setText(s("REFERENCIA_PRO"));
    CheckComplemento->setChecked(EhS(f("COMPLEMENTO_PRO")));
    // Shows the taxes as stored on the product. The group's values replace them at the next save,
    // but the rates are saved as loaded here.
    CadaTributo([&](const CampoTributo &c) {
        findChild<QLineEdit *>(QString::fromLatin1(c.edit))->setText(TextoValor(f(c.coluna), c.tipo));
    });
    CheckSTContEst->setChecked(EhS(f("ST_CONT_EST")));
    CheckTabela->setChecked(EhS(f("SAIR_TABELA_PRECO")));
    EdtNCM->setText(s("COD_NCM"));
    EdtCEST->setText(s("CEST"));
    CheckPisCofins->setChecked(EhS(f("ISENTO_PIS_COFINS_PRO")));
    edtPrecoCusto->setValue(f("PRECO_CUSTO").asCurrency());
    CheckAlteraPrecoPdv->setChecked(EhS(f("PERMITE_ALTERAR_PRECO_PDV")));
    CheckBloqueiaEmitirCupom->setChecked(EhS(f("BLOQUEIA_VENDA_CUPOM")));
    CheckBloqueiaCartaoPAF->setChecked(EhS(f("BLOQUEIA_VENDA_CARTAO_PAF")));
    CheckDestaqueLojaVirtual->setChecked(EhS(f("DESTAQUE_LOJA_VIRTUAL")));
    CheckExibirDavPcQtd->setChecked(EhS(f("DAV_EXIBIR_PC_QTD")));
    EdtDataCadastro->setText(f("DATA_CAD").isNull() ? QString()
                                                    : f("DATA_CAD").asDate().toString(QStringLiteral("dd/MM/yyyy")));
    EdtDataValidade->setText(f("DATA_VALIDADE").isNull()
                                 ? QString()
                                 : f("DATA_VALIDADE").asDate().toString(QStringLiteral("dd/MM/yyyy")));
    // Products priced by colour and size do not take a single price, so the three price groups are
    // locked and the notice is shown in their place.
    const bool corTamanho = EhS(f("CONTROLACORTAMANHO"));
    for (QGroupBox *grp : {pnlVarejo, pnlCusto, pnlAtacado})
        grp->setEnabled(!corTamanho);
    lblCorTamanho->setVisible(corTamanho);
    if (pnlAtacado->isVisibleTo(this))
        pnlAtacado->setVisible(ParametroEmpresa("EXIBIR_PRODUTO_VR_ATACADO") == QLatin1String("S"));
    // The stock is that of the current company, shown for information and not saved.
    lblEstoque->setText(FormatFloat(QStringLiteral("0.00"), DM->BuscaEstoqueProduto(iCodPro, iCodEmpresa)));
    return true;
}

// Runs the checks for the field the focus has just left. It ignores changes that did not start in
// a field of this screen, and those that happen while the screen is hidden.
void TFrmCadProdutoSimplificado::FocoMudou(QWidget *antes, QWidget *agora)
{
    if (!antes || !isAncestorOf(antes) || FocoNaBarra() || !isVisible())
        return;
    // Going to a button skips the checks. Without this, pressing Cancelar could first complain
    // about a field the user is giving up.
    if (agora && (agora == ToolBar1 || ToolBar1->isAncestorOf(agora)))
        return;
    if (antes == EdtCodBarra && !EdtCodBarra->text().trimmed().isEmpty() && EdtCodBarra->isEnabled()) {
        // Once a bar code is typed, searching is turned off, because BtnConsultarClick would clear
        // what was entered.
        BtnConsultar->setEnabled(false);
        // The focus is sent back through the event queue so that the current change finishes
        // first. That is also why false is passed: the check must not move the focus itself.
        if (!VerificaCodigoBarra(EdtCodBarra->text(), false))
            QMetaObject::invokeMethod(this, [this] { PaginaEFoco(0, EdtCodBarra); }, Qt::QueuedConnection);
    } else if (antes == cod_pro && cod_pro->isEnabled() && !cod_pro->text().trimmed().isEmpty()) {
        // Zero means that no product has the typed code, so it is free and the save is allowed.
        if (DM->RetornaIntegerTabela(QStringLiteral("COD_PRO"), QStringLiteral("PRODUTO"), QStringLiteral("COD_PRO"),
                                     StrParaInteiro(cod_pro->text())) == 0)
            BtnGravar->setEnabled(true);
    } else if (antes == edtNome && bGrava && edtNome->property("Tag").toInt() == 0 &&
               !edtNome->text().trimmed().isEmpty()) {
        try {
            ReiniciaLeitura(DM->IBTransaction);
            Query q(&DM->IBDatabase, &DM->IBTransaction);
            q.setSQL(QStringLiteral("SELECT COD_PRO, NOME_PRO FROM PRODUTO WHERE NOME_PRO = :NOMEPRO"));
            q.paramByName(QStringLiteral("NOMEPRO")).setString(edtNome->text().trimmed());
            q.open();
            const QString achado = q.isEmpty() ? QString() : q.fieldByName(QStringLiteral("COD_PRO")).asString();
            q.close();
            // The transaction is finished before the question below, so it does not stay open
            // while the user decides.
            DM->IBTransaction.commit();
            if (!achado.isEmpty() &&
                Pergunta(QStringLiteral("Produto já Cadastrado [Nome], com o Código [") + achado +
                         QStringLiteral("]\r deseja duplicar?")) != IDYES)
                QMetaObject::invokeMethod(edtNome, qOverload<>(&QWidget::setFocus), Qt::QueuedConnection);
        } catch (const std::exception &) {
            DM->IBTransaction.rollbackQuietly();
            MensagemAtencao(QStringLiteral("Erro ao verificar se o produto esta cadastrado"));
        }
    } else if (antes == EdtNCM && !EdtNCM->text().trimmed().isEmpty()) {
        try {
            // A result above zero is the tax group for this NCM and is selected in the combo. With
            // no match or an error the user's choice stands.
            const int grupo = DM->AnalizaNCM(EdtNCM->text().trimmed());
            if (grupo > 0)
                PosicionaCombo(grupo, 4, cbxTributacao);
        } catch (const std::exception &) {
        }
    } else if (antes == EdtValor && m_percDescAtacado > Currency()) {
        EdtValorAtacado->setValue(PrecoAtacado(EdtValor->value(), m_percDescAtacado));
    }
}

void TFrmCadProdutoSimplificado::closeEvent(QCloseEvent *event)
{
    // Ends a read still open on the shared transaction, which outlives the screen. DM is tested
    // first because it may already be gone.
    if (DM && DM->IBTransaction.inTransaction())
        DM->IBTransaction.commit();
    TFrmCadastroNovo::closeEvent(event);
}

// Returns the open screen, creating it when there is none. It comes back as a QObject, the type
// that CarregaProdutoNoCadastro takes and casts.
QObject *AbreCadastroProdutoAba()
{
    if (!FrmCadProdutoSimplificado) {
        auto *f = new TFrmCadProdutoSimplificado;
        f->setAttribute(Qt::WA_DeleteOnClose);
        FrmCadProdutoSimplificado = f;
        f->show();
        // The main window may not exist, in which case the screen is shown without an entry in its
        // menu.
        if (FrmPadraoVidODo)
            FrmPadraoVidODo->AdicionaFormMenuMdi(f);
    }
    return FrmCadProdutoSimplificado.data();
}

// Shows a product in an open screen, or prepares a copy of it. It returns false when cadastro is
// not this kind of screen or the product does not exist; in the second case the fields stay
// cleared and locked.
bool CarregaProdutoNoCadastro(QObject *cadastro, int iCodPro, bool duplicar)
{
    auto *f = qobject_cast<TFrmCadProdutoSimplificado *>(cadastro);
    if (!f)
        return false;
    // Must be set before FormShow, which with Tag 0 would start a new product and wipe the one
    // loaded below.
    f->Tag = 1;
    LimpaCampos(f);
    HabilitaCampos(f, false);
    f->BtnSair->setEnabled(true);
    if (!f->CarregaProduto(iCodPro))
        return false;
    f->FormShow();
    f->show();
    // Turns the loaded product into a new one. "A" is used because it unlocks the fields and keeps
    // them, where "N" would clear them. With the code and bar code blank and bGrava true, a copy
    // of product 57 is inserted under a freshly drawn code, which becomes its bar code too.
    if (duplicar) {
        f->BtnGravar->setEnabled(true);
        f->EdtCodBarra->clear();
        f->cod_pro->clear();
        f->bGrava = true;
        f->Botoes(QStringLiteral("A"));
        const bool isento = f->CheckPisCofins->isChecked();
        // Comes after Botoes, which has just enabled the fields. An exempt product gets these two
        // rates locked again; the other rates are not affected.
        for (const char *nome : {"EdtAliqPis", "EdtAliqCofins"})
            if (auto *e = f->findChild<QLineEdit *>(QString::fromLatin1(nome)))
                e->setEnabled(!isento);
        f->EdtCodBarra->setFocus();
    }
    return true;
}

// Opens a new product with the bar code filled in. The current screen is reused if asked for and
// present; otherwise a new one is created and becomes the one the global pointer refers to.
TFrmCadProdutoSimplificado *NovoCadastroProdutoAba(const QString &codigoBarra, bool reaproveita)
{
    TFrmCadProdutoSimplificado *f = reaproveita ? FrmCadProdutoSimplificado.data() : nullptr;
    if (!f) {
        f = new TFrmCadProdutoSimplificado;
        f->setAttribute(Qt::WA_DeleteOnClose);
        FrmCadProdutoSimplificado = f;
        f->show();
        if (FrmPadraoVidODo)
            FrmPadraoVidODo->AdicionaFormMenuMdi(f);
    } else {
        // Tag 0 makes FormShow start a blank product, discarding whatever the reused screen was
        // showing.
        f->Tag = 0;
        f->FormShow();
    }
    // Set last, because starting a new product clears the fields.
    f->EdtCodBarra->setText(codigoBarra);
    return f;
}
