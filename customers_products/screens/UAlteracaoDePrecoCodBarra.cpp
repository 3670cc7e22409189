/*
 * Looks a product up by its code, shows its prices, costs, margin and tax data for editing, and
 * writes them back in one UPDATE. Enter in EdtCodBarra runs BuscaCodigo, which fills m_linha from
 * the database. MostraLinha copies that row into the fields, and btnAtualizarClick saves from the
 * fields, not from the row; the hidden edtCodPro carries the product key between the two. Limpa
 * empties row and fields and resets m_carregado for the next product. Reads use the shared
 * DM->IBTransaction, while the save opens a transaction of its own.
 */
#include "customers_products/screens/UAlteracaoDePrecoCodBarra.h"

#include "core/data/Tributos.h"
#include "core/data/UDM.h"
#include "core/routines/Globais.h"
#include "core/routines/Mensagens.h"
#include "core/routines/TeclasForm.h"
#include "core/routines/untFuncoes.h"
#include "core/screens/USenhaEspecial.h"
#include "customers_products/rules/MontaCombobox.h"
#include "customers_products/rules/PrecosProduto.h"
#include "customers_products/screens/ApoioTelas.h"
#include "customers_products/screens/Combos.h"
#include "customers_products/screens/UCadProdutoSimplificado.h"
#include "customers_products/screens/UConsProd.h"
#include "customers_products/screens/UDialogosProduto.h"
#include "platform/base/Format.h"
#include "platform/db/Query.h"
#include "platform/ui/CurrencyEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using pdv::db::Query;
using pdv::db::Value;
using pdv::ui::CurrencyEdit;

QPointer<TfrmAlteracaoDePrecoCodBarra> frmAlteracaoDePrecoCodBarra;

// The product row last read, keyed by column name. A name that is not in the hash gives a
// default-constructed Value, so a misspelt column shows as blank instead of raising an error. The
// lookup is case sensitive: names must be written as fieldNames() returns them.
struct TfrmAlteracaoDePrecoCodBarra::Linha {
    QHash<QString, Value> campos;
    Value operator[](const char *c) const { return campos.value(QString::fromLatin1(c)); }
};

namespace {

const QString kIni = QStringLiteral("derereririv.ini");

} // namespace

TfrmAlteracaoDePrecoCodBarra::TfrmAlteracaoDePrecoCodBarra(QWidget *parent) : QWidget(parent), m_linha(new Linha)
{
    setObjectName(QStringLiteral("frmAlteracaoDePrecoCodBarra"));
    setWindowTitle(QStringLiteral("Alteração de Preço"));
    if (DM)
        DM->VerificaConexaoBanco();

    EdtCodBarra = new QLineEdit(this);
    EdtCodBarra->setObjectName(QStringLiteral("EdtCodBarra"));
    EdtCodBarra->setMaxLength(14);
    BtnConsPro = Botao(this, "BtnConsPro", QStringLiteral("Consultar"));
    BtnAddPro = Botao(this, "BtnAddPro", QStringLiteral("Cadastrar"));
    lblDescricao = new QLabel(this);
    lblDescricao->setObjectName(QStringLiteral("lblDescricao"));
    lblDescricao->setStyleSheet(QStringLiteral("font: bold 14pt;"));
    edtCodNcm = new QLineEdit(this);
    edtCodNcm->setObjectName(QStringLiteral("edtCodNcm"));
    edtCodNcm->setMaxLength(14);
    btnConsNCM = Botao(this, "btnConsNCM", QStringLiteral("Consultar"));
    btnDestravaNCM = Botao(this, "btnDestravaNCM", QStringLiteral("Destravar"));
    cbxTributacao = new QComboBox(this);
    cbxTributacao->setObjectName(QStringLiteral("cbxTributacao"));
    btnEditPro = Botao(this, "btnEditPro", QStringLiteral("Cadastrar"));
    EdtDataValidade = new QLineEdit(this);
    EdtDataValidade->setObjectName(QStringLiteral("EdtDataValidade"));
    // With an input mask, text() of an untouched field returns the two slashes, not an empty
    // string. That is why the code tests DataDigitada(...).isValid() and not isEmpty().
    EdtDataValidade->setInputMask(QStringLiteral("99/99/9999;_"));
    btnGravaVencimento = Botao(this, "btnGravaVencimento", QStringLiteral("Adicionar"));
    chkValidade = new QCheckBox(QStringLiteral("Incluir Validade"), this);
    chkValidade->setObjectName(QStringLiteral("chkValidade"));

    pnlVarejo = new QGroupBox(QStringLiteral(" Preço Venda Varejo "), this);
    pnlVarejo->setObjectName(QStringLiteral("pnlVarejo"));
    EdtValor = CampoDinheiro(pnlVarejo, "EdtValor");
    EdtVarejoPrazo = CampoDinheiro(pnlVarejo, "EdtVarejoPrazo");
    lblVista = new QLabel(QStringLiteral("A Vista"), pnlVarejo);
    lblPrazo = new QLabel(QStringLiteral("A Prazo"), pnlVarejo);
    auto *gv = new QGridLayout(pnlVarejo);
    gv->addWidget(lblVista, 0, 0);
    gv->addWidget(EdtValor, 1, 0);
    gv->addWidget(lblPrazo, 0, 1);
    gv->addWidget(EdtVarejoPrazo, 1, 1);
    pnlAtacado = new QGroupBox(QStringLiteral(" Preço Venda Atacado "), this);
    pnlAtacado->setObjectName(QStringLiteral("pnlAtacado"));
    EdtValorAtacado = CampoDinheiro(pnlAtacado, "EdtValorAtacado");
    EdtAtacadoPrazo = CampoDinheiro(pnlAtacado, "EdtAtacadoPrazo");
    auto *ga = new QGridLayout(pnlAtacado);
    ga->addWidget(new QLabel(QStringLiteral("A Vista"), pnlAtacado), 0, 0);
    ga->addWidget(EdtValorAtacado, 1, 0);
    ga->addWidget(new QLabel(QStringLiteral("A Prazo"), pnlAtacado), 0, 1);
    ga->addWidget(EdtAtacadoPrazo, 1, 1);
    CheckPrecoUnico = new QCheckBox(QStringLiteral("Preço Unico"), this);
    CheckPrecoUnico->setObjectName(QStringLiteral("CheckPrecoUnico"));
    auto *grpCusto = new QGroupBox(QStringLiteral("Custo Liq.     Custo Compra"), this);
    edtValorCusto = CampoDinheiro(grpCusto, "edtValorCusto");
    edtPrecoCusto = CampoDinheiro(grpCusto, "edtPrecoCusto");
    auto *gc = new QHBoxLayout(grpCusto);
    gc->addWidget(edtValorCusto);
    gc->addWidget(edtPrecoCusto);
    gbxMargemLucro = new QGroupBox(QStringLiteral("Margem de Lucro"), this);
    gbxMargemLucro->setObjectName(QStringLiteral("gbxMargemLucro"));
    edtMargemVV = CampoDinheiro(gbxMargemLucro, "edtMargemVV");
    btnCalcularVenda = Botao(gbxMargemLucro, "btnCalcularVenda", QStringLiteral("Calcular Venda"));
    auto *gm = new QHBoxLayout(gbxMargemLucro);
    gm->addWidget(new QLabel(QStringLiteral("V V"), gbxMargemLucro));
    gm->addWidget(edtMargemVV);
    gm->addWidget(btnCalcularVenda);
    auto *grpEntrada = new QGroupBox(QStringLiteral("Dados Ultima Entrada"), this);
    lblCST = new QLabel(grpEntrada);
    lblCST->setObjectName(QStringLiteral("lblCST"));
    lblPercIcms = new QLabel(grpEntrada);
    lblPercIcms->setObjectName(QStringLiteral("lblPercIcms"));
    lblSugestao = new QLabel(grpEntrada);
    lblSugestao->setObjectName(QStringLiteral("lblSugestao"));
    auto *ge = new QGridLayout(grpEntrada);
    ge->addWidget(new QLabel(QStringLiteral("CST:"), grpEntrada), 0, 0);
    ge->addWidget(lblCST, 0, 1);
    ge->addWidget(new QLabel(QStringLiteral("PERC_ICMS:"), grpEntrada), 1, 0);
    ge->addWidget(lblPercIcms, 1, 1);
    ge->addWidget(new QLabel(QStringLiteral("SUGESTÃO"), grpEntrada), 2, 0);
    ge->addWidget(lblSugestao, 2, 1);
    btnAtualizar = Botao(this, "btnAtualizar", QStringLiteral("Atualizar"));
    btnCapturarAtual = Botao(this, "btnCapturarAtual", QStringLiteral("Capturar Preço Atual"));
    btnLimpar = Botao(this, "btnLimpar", QStringLiteral("Limpar"));
    btnSair = Botao(this, "btnSair", QStringLiteral("Sair"));
    // Never shown. It keeps the COD_PRO of the product on display, which the save, btnEditPro and
    // btnGravaVencimento read back.
    edtCodPro = new QLineEdit(this);
    edtCodPro->setObjectName(QStringLiteral("edtCodPro"));
    edtCodPro->hide();

    auto *g = new QGridLayout;
    // The row number moves on only with the last widget of each row, so the order of the calls
    // fixes the layout: bar code in row 0, description in row 1, NCM in row 2.
    int l = 0;
    g->addWidget(new QLabel(QStringLiteral("Codigo de Barras"), this), l, 0);
    g->addWidget(EdtCodBarra, l, 1);
    g->addWidget(BtnConsPro, l, 2);
    g->addWidget(BtnAddPro, l++, 3);
    g->addWidget(lblDescricao, l++, 0, 1, 4);
    g->addWidget(new QLabel(QStringLiteral("Código NCM"), this), l, 0);
    g->addWidget(edtCodNcm, l, 1);
    g->addWidget(btnConsNCM, l, 2);
    g->addWidget(btnDestravaNCM, l++, 3);
    g->addWidget(new QLabel(QStringLiteral("Tribução"), this), l, 0);
    g->addWidget(cbxTributacao, l, 1, 1, 2);
    g->addWidget(btnEditPro, l++, 3);
    g->addWidget(new QLabel(QStringLiteral("Data Validade"), this), l, 0);
    g->addWidget(EdtDataValidade, l, 1);
    g->addWidget(btnGravaVencimento, l, 2);
    g->addWidget(chkValidade, l++, 3);
    auto *precos = new QHBoxLayout;
    precos->addWidget(pnlVarejo);
    precos->addWidget(pnlAtacado);
    g->addLayout(precos, l++, 0, 1, 4);
    g->addWidget(CheckPrecoUnico, l++, 0, 1, 4);
    auto *custos = new QHBoxLayout;
    custos->addWidget(grpCusto);
    custos->addWidget(gbxMargemLucro);
    custos->addWidget(grpEntrada);
    g->addLayout(custos, l++, 0, 1, 4);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    for (QPushButton *b : {btnAtualizar, btnCapturarAtual, btnLimpar, btnSair})
        botoes->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    auto *titulo = new QLabel(QStringLiteral("Atualizar Preços"), this);
    titulo->setStyleSheet(QStringLiteral("font: bold 16pt;"));
    layout->addWidget(titulo);
    layout->addLayout(g);
    layout->addStretch();
    layout->addLayout(botoes);

    // The items must be in place before an index can be selected. Limpa also returns to index 0.
    PreencheCombo(cbxTributacao, MontaComboTributacao(QStringLiteral("SELECIONE")));
    cbxTributacao->setCurrentIndex(0);
    try {
        // When the parameter cannot be read the length stays 0, and the screen still opens.
        m_tamanhoCodigoBalanca = StrParaInteiro(ParametroEmpresa("TAMANHO_CODIGO_BALANCA"));
    } catch (const std::exception &) {
    }

    connect(btnAtualizar, &QPushButton::clicked, this, &TfrmAlteracaoDePrecoCodBarra::btnAtualizarClick);
    connect(btnCapturarAtual, &QPushButton::clicked, this, &TfrmAlteracaoDePrecoCodBarra::btnCapturarAtualClick);
    connect(btnLimpar, &QPushButton::clicked, this, &TfrmAlteracaoDePrecoCodBarra::Limpa);
    connect(btnSair, &QPushButton::clicked, this, &QWidget::close);
    connect(btnCalcularVenda, &QPushButton::clicked, this, &TfrmAlteracaoDePrecoCodBarra::CalculaVenda);
    // clicked comes from the user's click, not from setChecked, so restoring the box in showEvent
    // does not write the setting again. The layout changes first, so a failed write to the file
    // does not stop it.
    connect(CheckPrecoUnico, &QCheckBox::clicked, this, [this] {
        PrecoUnicoClick();
        try {
            GravaValorIni(kIni, QStringLiteral("PosicaoCheckbox"), QStringLiteral("AlteracaoDePreco.PrecoUnico"),
                          CheckPrecoUnico->isChecked() ? QStringLiteral("S") : QStringLiteral("N"));
        } catch (const std::exception &) {
        }
    });
    connect(btnDestravaNCM, &QPushButton::clicked, this, [this] { edtCodNcm->setEnabled(true); });
    connect(BtnConsPro, &QPushButton::clicked, this, [this] {
        // exec() returns only when the look-up closes, so the dialog can live on the stack.
        // Chamador gives it this screen to work with.
        TFrmConsProd f(this);
        f.Tag = 12;
        f.Chamador = this;
        f.exec();
    });
    connect(btnConsNCM, &QPushButton::clicked, this, [this] {
        // While BuscaCodigo has the NCM locked the look-up stays shut too; btnDestravaNCM has to
        // be pressed first.
        if (!edtCodNcm->isEnabled())
            return;
        TFrmConsProd f(this);
        f.Tag = 13;
        f.Chamador = this;
        f.exec();
    });
    connect(BtnAddPro, &QPushButton::clicked, this, [] { NovoCadastroProdutoAba(QString(), false); });
    connect(btnEditPro, &QPushButton::clicked, this, [this] {
        // With no product on display the field is blank, and no registration is opened for a code
        // of 0 or less.
        const int codigo = StrParaInteiro(edtCodPro->text());
        if (codigo > 0)
            AbreCadastroProdutoPorCodigo(codigo);
    });
    connect(btnGravaVencimento, &QPushButton::clicked, this, [this] {
        try {
            const QDate data = DataDigitada(EdtDataValidade->text());
            // Records the expiry date on its own, without saving the prices. It needs both a valid
            // date and a product on display. The confirmation comes after the call, so it is
            // skipped if the call throws.
            if (data.isValid() && StrParaInteiro(edtCodPro->text()) > 0) {
                DM->AdicionaVencimentoProduto(StrParaInteiro(edtCodPro->text()), data);
                MensagemAtencao(QStringLiteral("Validade Incluida"));
            }
        } catch (const std::exception &) {
        }
    });
    // This signal reports focus changes in the whole application, so FocoMudou has to pick out
    // those of this screen. The connection is kept for the destructor to cut.
    m_foco = connect(qApp, &QApplication::focusChanged, this, &TfrmAlteracaoDePrecoCodBarra::FocoMudou);
    new TeclasForm(this, [this](QKeyEvent *e, QWidget *alvo) { return Tecla(e, alvo); });
    gbxMargemLucro->hide();
}

TfrmAlteracaoDePrecoCodBarra::~TfrmAlteracaoDePrecoCodBarra()
{
    // The child widgets are destroyed later, in the base destructor, and losing a focused child
    // can emit focusChanged. Without this line FocoMudou could then run on an object whose own
    // members are already gone.
    disconnect(m_foco);
}

void TfrmAlteracaoDePrecoCodBarra::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A window gets a show event each time it is shown again. The saved box states are applied
    // only the first time, so hiding and showing the screen keeps what the user has set since.
    if (m_mostrado)
        return;
    m_mostrado = true;
    CheckPrecoUnico->setChecked(LeValorIni(kIni, QStringLiteral("PosicaoCheckbox"),
                                           QStringLiteral("AlteracaoDePreco.PrecoUnico")) == QLatin1String("S"));
    chkValidade->setChecked(LeValorIni(kIni, QStringLiteral("PosicaoCheckbox"),
                                       QStringLiteral("AlteracaoDePreco.chkValidade")) == QLatin1String("S"));
    // setChecked does not emit clicked, so the panels have to be brought in line with the restored
    // box by hand.
    PrecoUnicoClick();
    EdtCodBarra->setFocus();
}

// Switches between one price and four by changing only visibility and captions. The hidden fields
// keep their values, so unchecking the box brings them back as they were. The margin group is
// visible only with a single price.
void TfrmAlteracaoDePrecoCodBarra::PrecoUnicoClick()
{
    const bool unico = CheckPrecoUnico->isChecked();
    pnlAtacado->setVisible(!unico);
    EdtVarejoPrazo->setVisible(!unico);
    lblPrazo->setVisible(!unico);
    lblVista->setText(unico ? QStringLiteral("Valor") : QStringLiteral("A Vista"));
    pnlVarejo->setTitle(unico ? QStringLiteral("Preço Unico") : QStringLiteral(" Preço Venda Varejo "));
    gbxMargemLucro->setVisible(unico);
}

// Returns true for a key it has acted on. F2 and Enter have a special meaning in the bar-code
// field; elsewhere Enter walks through the price fields, and a key other than these returns false.
bool TfrmAlteracaoDePrecoCodBarra::Tecla(QKeyEvent *e, QWidget *alvo)
{
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if (alvo == EdtCodBarra && e->key() == Qt::Key_F2) {
        BtnConsPro->click();
        return true;
    }
    if (!enter)
        return false;
    if (alvo == EdtCodBarra) {
        BuscaCodigo();
        return true;
    }
    // Enter goes from EdtValor to EdtVarejoPrazo, EdtValorAtacado, EdtAtacadoPrazo and then
    // btnAtualizar. With a single price the middle three are hidden and cannot take the focus, so
    // EdtValor leads straight to the button. Leaving a field this way also fires FocoMudou, which
    // may recalculate the margin before the save.
    QWidget *proximo = nullptr;
    if (alvo == EdtValor)
        proximo = CheckPrecoUnico->isChecked() ? static_cast<QWidget *>(btnAtualizar) : EdtVarejoPrazo;
    else if (alvo == EdtVarejoPrazo)
        proximo = EdtValorAtacado;
    else if (alvo == EdtValorAtacado)
        proximo = EdtAtacadoPrazo;
    else if (alvo == EdtAtacadoPrazo)
        proximo = btnAtualizar;
    else if (alvo == EdtDataValidade)
        proximo = EdtValor;
    if (proximo) {
        proximo->setFocus();
        return true;
    }
    // Enter on the remaining controls follows the rule shared with other screens.
    return EnterAvancaOuPressiona(this, e, alvo);
}

// Reads the product for the typed code and shows it, or opens the quick registration when there is
// none. It ends by placing the focus on the first field that needs attention.
void TfrmAlteracaoDePrecoCodBarra::BuscaCodigo()
{
    const QString texto = EdtCodBarra->text();
    // Whether the text is itself a registered code has to be known first, because
    // ChaveAlteracaoPreco builds the search key from that answer and the scale code length. From
    // here on the key, not the typed text, goes to the query, the registration and the NCM
    // look-up.
    const bool registrado = !texto.trimmed().isEmpty() && DM->CodigoBarraProduto(texto, -1) != 0;
    const QString chave = ChaveAlteracaoPreco(texto, registrado, m_tamanhoCodigoBalanca);
    // Must be empty before the read: a code without a product adds nothing to it, and m_carregado
    // is set from that.
    m_linha->campos.clear();
    try {
        // Whatever is still open on the shared transaction is committed before ReiniciaLeitura
        // gets it. The commit after the read then ends it again, so this query holds no
        // transaction open while the user edits.
        if (DM->IBTransaction.inTransaction())
            DM->IBTransaction.commit();
        ReiniciaLeitura(DM->IBTransaction);
        Query q(&DM->IBDatabase, &DM->IBTransaction);
        // The two subqueries take the ICMS rate and the CST from the entry with the highest
        // cod_ent that contains the product. "first 1" is needed because an entry may list the
        // product on several lines, and a subquery used as a column may return only one row. A
        // product that was never purchased still comes back, with both columns null.
        q.setSQL(QStringLiteral(
            "SELECT P.COD_PRO, P.DESC_CUPOM, P.VALOR_PRO, P.PRECO_PRAZO_PRO, P.VALOR_ATACADO_PRO, "
            "P.PRECO_PRAZO_ATACADO_PRO, P.CODIGO_BARRA_PRO, P.MARGEM_LUCRO_PRO, P.COD_NCM, P.COD_TRIBUTACAO, "
            "P.VALOR_CUSTO_PRO, P.PRECO_CUSTO, (select first 1 perc_icms from itens_entrada where cod_ent in (select "
            "max(cod_ent) from itens_entrada where cod_pro = P.COD_PRO) and cod_pro = P.COD_PRO) PERC_ICMS, (select "
            "first 1 CST from itens_entrada where cod_ent in (select max(cod_ent) from itens_entrada where cod_pro = "
            "P.COD_PRO) and cod_pro = P.COD_PRO) CST FROM PRODUTO P WHERE P.CODIGO_BARRA_PRO = :CODBAR"));
        q.paramByName(QStringLiteral("CODBAR")).setString(chave);
        q.open();
        // The values are copied because the query closes before MostraLinha needs them, and
        // btnCapturarAtualClick shows them again later. Only the first row is taken if several
        // products carry the code.
        if (!q.isEmpty())
            for (const QString &n : q.fieldNames())
                m_linha->campos.insert(n, q.fieldByName(n).value());
        q.close();
        DM->IBTransaction.commit();
    } catch (const std::exception &e) {
        DM->IBTransaction.rollbackQuietly();
        MensagemAviso(QStringLiteral("Erro ao buscar o produto\r") + QString::fromUtf8(e.what()));
        return;
    }
    m_carregado = !m_linha->campos.isEmpty();
    if (!m_carregado) {
        // A code no product has: the registration takes it.
        NovoCadastroProdutoAba(chave, true);
        return;
    }
    MostraLinha(true);
    // Only a product without an NCM causes a web request, and only when the digits of the key form
    // a valid GTIN. If the request throws, the field stays blank and the code below sends the user
    // to it.
    if (edtCodNcm->text().isEmpty()) {
        const QString digitos = SomenteNumeros(chave);
        if (!digitos.isEmpty() && ValidaGTIN(digitos)) {
            try {
                edtCodNcm->setText(ConsultaNCMWeb(digitos).trimmed());
            } catch (const std::exception &) {
            }
        }
    }
    // A known NCM, whether stored or just found on the web, is locked against accidental change.
    // The focus then goes to the expiry date when chkValidade is checked, otherwise to the first
    // price.
    if (!edtCodNcm->text().trimmed().isEmpty()) {
        edtCodNcm->setEnabled(false);
        btnDestravaNCM->setEnabled(true);
        (chkValidade->isChecked() ? static_cast<QWidget *>(EdtDataValidade) : EdtValor)->setFocus();
    } else {
        // The previous product may have left the field locked, and a disabled field cannot take
        // the focus, so enabling comes first.
        edtCodNcm->setEnabled(true);
        btnDestravaNCM->setEnabled(false);
        edtCodNcm->setFocus();
    }
}

// Copies m_linha into the fields and overwrites what was typed there. With sugestao false the
// margin and the suggestion text are left as they are, which is how btnCapturarAtualClick calls
// it.
void TfrmAlteracaoDePrecoCodBarra::MostraLinha(bool sugestao)
{
    const Linha &r = *m_linha;
    lblDescricao->setText(r["DESC_CUPOM"].asString().trimmed());
    EdtValor->setValue(r["VALOR_PRO"].asCurrency());
    EdtVarejoPrazo->setValue(r["PRECO_PRAZO_PRO"].asCurrency());
    EdtValorAtacado->setValue(r["VALOR_ATACADO_PRO"].asCurrency());
    EdtAtacadoPrazo->setValue(r["PRECO_PRAZO_ATACADO_PRO"].asCurrency());
    edtValorCusto->setValue(r["VALOR_CUSTO_PRO"].asCurrency());
    edtPrecoCusto->setValue(r["PRECO_CUSTO"].asCurrency());
    edtCodPro->setText(r["COD_PRO"].asString());
    edtCodNcm->setText(r["COD_NCM"].asString().trimmed());
    // The query does not read the stored expiry date. A blank field means "leave it alone": the
    // save then omits DATA_VALIDADE.
    EdtDataValidade->clear();
    // A tax group missing from the combo leaves no item selected, and btnAtualizarClick then
    // refuses to save until one is chosen.
    PosicionaCombo(r["COD_TRIBUTACAO"].asInteger(), 4, cbxTributacao);
    const Currency perc = r["PERC_ICMS"].asCurrency();
    lblPercIcms->setText(FormatFloat(QStringLiteral("0.00"), perc));
    QString cst = r["CST"].asString().trimmed();
    // A four-character code loses its first character, so "0102" becomes "102"; codes of other
    // lengths stay whole.
    if (cst.size() == 4)
        cst = cst.right(3);
    lblCST->setText(cst);
    if (!sugestao)
        return;
    edtMargemVV->setValue(r["MARGEM_LUCRO_PRO"].asCurrency());
    if (cst.isEmpty())
        lblSugestao->clear();
    else if (cst.size() > 1 && cst[1] == QLatin1Char('2'))
        lblSugestao->setText(QStringLiteral("Substitução Tributária"));
    else if (perc.isZero())
        lblSugestao->setText(QStringLiteral("ISENTO ou SIMPLES NACIONAL"));
    else
        lblSugestao->setText(QStringLiteral("TRIBUTADA A ") + FormatFloat(QStringLiteral("0.00"), perc) +
                             QLatin1Char('%'));
}

// Undoes price edits by showing the row of the last BuscaCodigo again, without a new query. With
// no product loaded it must stop here, or the empty row would blank the fields.
void TfrmAlteracaoDePrecoCodBarra::btnCapturarAtualClick()
{
    if (!m_carregado)
        return;
    MostraLinha(false);
    EdtValor->setFocus();
}

// Works out the cash retail price from cost and margin; the other three prices are not touched.
// The parameter PROD_CUSTO_LUCRO chooses the cost: with edtPrecoCusto 10.00 and edtValorCusto
// 8.00, a value of 1 applies the margin to 10.00 and a value of 0 to 8.00.
void TfrmAlteracaoDePrecoCodBarra::CalculaVenda()
{
    const Currency custo =
        StrParaInteiro(ParametroEmpresa("PROD_CUSTO_LUCRO")) != 0 ? edtPrecoCusto->value() : edtValorCusto->value();
    const auto preco = PrecoPelaMargem(custo, edtMargemVV->value(), ParametroEmpresa("CALC_LUCRO_REAL") == QLatin1String("S"));
    // No result means that no price could be worked out, and the one on screen stays.
    if (preco)
        EdtValor->setValue(*preco);
}

void TfrmAlteracaoDePrecoCodBarra::FocoMudou(QWidget *antes, QWidget *)
{
    // antes is null when the focus comes from outside the application, and it may also belong to
    // another window. Both cases end here.
    if (!antes || !isVisible() || !isAncestorOf(antes) || !DM)
        return;
    // An incomplete or impossible date is removed on leaving the field, so the user sees that it
    // will not be saved.
    if (antes == EdtDataValidade && !DataDigitada(EdtDataValidade->text()).isValid())
        EdtDataValidade->clear();
    const bool automatico = ParametroEmpresa("ATUALIZAR_AUTO_PRECO_VENDA") == QLatin1String("S");
    // Leaving the margin or a cost recalculates the price; leaving a single price recalculates the
    // margin. Setting a value moves no focus, so one calculation does not set off the other.
    // Without the automatic parameter neither happens, and btnCalcularVenda remains for the price.
    if ((antes == edtMargemVV && automatico) || antes == edtValorCusto || antes == edtPrecoCusto) {
        if (automatico)
            CalculaVenda();
    } else if (antes == EdtValor && CheckPrecoUnico->isChecked() && automatico) {
        // The choice of cost and the CALC_LUCRO_REAL flag must match those in CalculaVenda, or
        // price and margin would be worked out on different bases.
        const Currency custo =
            StrParaInteiro(ParametroEmpresa("PROD_CUSTO_LUCRO")) != 0 ? edtPrecoCusto->value() : edtValorCusto->value();
        if (const auto margem =
                MargemPeloPreco(custo, EdtValor->value(), ParametroEmpresa("CALC_LUCRO_REAL") == QLatin1String("S")))
            edtMargemVV->setValue(*margem);
    }
}

// Runs the checks, saves the product in one transaction, then does the follow-up work and clears
// the screen. A refused check or a failed UPDATE returns early and keeps the fields, so the user
// can correct them and try again.
void TfrmAlteracaoDePrecoCodBarra::btnAtualizarClick()
{
    if (!LiberaAlteracaoPreco(edtCodNcm))
        return;
    // Code 0 covers both no selection and an item that carries no code.
    if (CodigoCombo(cbxTributacao) == 0) {
        MensagemAtencao(QStringLiteral("Tributação Não informada"));
        cbxTributacao->setFocus();
        return;
    }
    if (!PrecoVendaAceito(EdtValor))
        return;
    const QString ncm = edtCodNcm->text().trimmed();
    const Currency preco = EdtValor->value();
    const int codigo = StrParaInteiro(edtCodPro->text());
    const QDate validade = DataDigitada(EdtDataValidade->text());
    const bool unico = CheckPrecoUnico->isChecked();
    // A separate transaction, so that its commit or rollback affects this UPDATE alone and not the
    // reads on the shared one.
    pdv::db::Transaction tr(&DM->IBDatabase);
    try {
        tr.startTransaction();
        Query q(&DM->IBDatabase, &tr);
        // Parameters are set by name, so ":1" can stand last in the text. The DATA_VALIDADE part
        // is added only for a valid date, and parameter 11 below must be set under the same
        // condition, since without that part it does not exist.
        q.setSQL(QStringLiteral("UPDATE PRODUTO SET VALOR_PRO = :2 ,PRECO_PRAZO_PRO = :3 ,VALOR_ATACADO_PRO = :4 "
                                ",PRECO_PRAZO_ATACADO_PRO = :5 ,COD_NCM = :6 ,COD_TRIBUTACAO = :7 ,VALOR_CUSTO_PRO = :8 "
                                ",PRECO_CUSTO = :9 ,MARGEM_LUCRO_PRO = :10 ") +
                 (validade.isValid() ? QStringLiteral(",DATA_VALIDADE = :11 ") : QString()) +
                 QStringLiteral("where COD_PRO = :1"));
        q.paramByName(QStringLiteral("1")).setInteger(codigo);
        q.paramByName(QStringLiteral("2")).setCurrency(preco);
        // With a single price the four columns receive the same value: 9.90 in EdtValor is written
        // four times, whatever the hidden fields still hold.
        q.paramByName(QStringLiteral("3")).setCurrency(unico ? preco : EdtVarejoPrazo->value());
        q.paramByName(QStringLiteral("4")).setCurrency(unico ? preco : EdtValorAtacado->value());
        q.paramByName(QStringLiteral("5")).setCurrency(unico ? preco : EdtAtacadoPrazo->value());
        q.paramByName(QStringLiteral("6")).setString(ncm);
        q.paramByName(QStringLiteral("7")).setInteger(CodigoCombo(cbxTributacao));
        q.paramByName(QStringLiteral("8")).setCurrency(edtValorCusto->value());
        q.paramByName(QStringLiteral("9")).setCurrency(edtPrecoCusto->value());
        q.paramByName(QStringLiteral("10")).setCurrency(edtMargemVV->value());
        if (validade.isValid())
            q.paramByName(QStringLiteral("11")).setDate(validade);
        q.execSQL();
        tr.commit();
    } catch (const std::exception &) {
        tr.rollbackQuietly();
        MensagemAviso(QStringLiteral("Erro ao Gravar o Produto"));
        return;
    }
    // These calls come after the commit, so an error here does not undo the saved prices. The
    // message is shown and the screen is cleared all the same.
    try {
        if (validade.isValid())
            DM->AdicionaVencimentoProduto(codigo, validade);
        DM->AtualizaTributacao(0, codigo);
    } catch (const std::exception &) {
        MensagemAviso(QStringLiteral("Erro ao Gravar o Produto"));
    }
    Limpa();
}

// Gets the screen ready for the next code. The two check boxes are left alone, because they are
// the user's settings and not product data.
void TfrmAlteracaoDePrecoCodBarra::Limpa()
{
    if (DM && DM->IBTransaction.inTransaction())
        DM->IBTransaction.commit();
    m_linha->campos.clear();
    for (QLineEdit *e : {EdtCodBarra, edtCodPro, edtCodNcm, EdtDataValidade})
        e->clear();
    lblDescricao->clear();
    for (CurrencyEdit *e : {EdtValor, EdtVarejoPrazo, EdtValorAtacado, EdtAtacadoPrazo, edtValorCusto, edtPrecoCusto,
                            edtMargemVV})
        e->setValue(Currency());
    cbxTributacao->setCurrentIndex(0);
    // BuscaCodigo may have locked the field for the product just cleared.
    edtCodNcm->setEnabled(true);
    m_carregado = false;
    EdtCodBarra->setFocus();
}

void TfrmAlteracaoDePrecoCodBarra::closeEvent(QCloseEvent *event)
{
    // Ends a read still open on the shared transaction, which would otherwise outlive this window.
    if (DM && DM->IBTransaction.inTransaction())
        DM->IBTransaction.commit();
    QWidget::closeEvent(event);
}
