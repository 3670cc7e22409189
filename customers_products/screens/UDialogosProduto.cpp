/*
 * Runs four small product dialogs on Qt widgets and reads or writes PRODUTO through the global DM.
 * The price check reads in the shared DM->IBTransaction and ends it on success and on error; the
 * price change checks everything first and then writes in a transaction of its own. Hidden line
 * edits carry data that is not shown: edtTipo brings the chosen column back, edtCodPro holds the
 * product key and has to be filled before the change is saved. EscolheTipoPreco and
 * AlteraPrecoProdutoVenda build their dialog on the stack, run it modally and take what they need
 * before it is destroyed.
 */
#include "customers_products/screens/UDialogosProduto.h"

#include "core/data/UDM.h"
#include "core/routines/Globais.h"
#include "core/routines/Mensagens.h"
#include "core/routines/TeclasForm.h"
#include "core/routines/Telas.h"
#include "core/routines/untFuncoes.h"
#include "core/screens/USenhaEspecial.h"
#include "customers_products/rules/PrecosProduto.h"
#include "customers_products/screens/ApoioTelas.h"
#include "platform/db/Query.h"
#include "platform/os/Launcher.h"
#include "platform/ui/CurrencyEdit.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using pdv::db::Query;
using pdv::ui::CurrencyEdit;

namespace {

// Reads the setting for the current company. A null DM or a failed read gives 0, so the price
// check can still be opened without it.
int TamanhoCodigoBalanca()
{
    try {
        return DM ? DM->RetornaIntegerTabela(QStringLiteral("TAMANHO_CODIGO_BALANCA"), QStringLiteral("PARAMETROS"),
                                             QStringLiteral("cod_emp"), iCodEmpresa)
                  : 0;
    } catch (const std::exception &) {
        return 0;
    }
}

} // namespace

// Callers test isValid() instead of comparing text. A blank "99/99/9999" mask reads "//", which
// does not match the pattern, and "31/02/2024" matches it but is no calendar date; both give an
// invalid QDate. The customer form uses it for its dates too.
QDate DataDigitada(const QString &texto)
{
    return QDate::fromString(texto.trimmed(), QStringLiteral("dd/MM/yyyy"));
}

// ---- Price check ---------------------------------------------------------------

TfrmConsultaPreco::TfrmConsultaPreco(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmConsultaPreco"));
    setWindowTitle(QStringLiteral("Consulta Preço"));
    resize(560, 230);
    EdtCodBarra = CampoTexto(this, "EdtCodBarra", 14);
    BtnConsIni = Botao(this, "BtnConsIni", QStringLiteral("Consultar"));
    lblDescricao = new QLabel(this);
    lblDescricao->setObjectName(QStringLiteral("lblDescricao"));
    lblDescricao->setStyleSheet(QStringLiteral("font: bold 14pt;"));
    edtValor = new CurrencyEdit(this);
    edtValor->setObjectName(QStringLiteral("edtValor"));
    // Output only: read-only and without focus, so Tab passes it by and the keyboard stays with
    // the bar code.
    edtValor->setReadOnly(true);
    edtValor->setFocusPolicy(Qt::NoFocus);
    edtValor->setStyleSheet(QStringLiteral("font: bold 18pt;"));
    edtCodPro = CampoTexto(this, "edtCodPro");
    edtCodPro->hide();
    btnSair = Botao(this, "btnSair", QStringLiteral("Sair [ESC]"));
    auto *linha = new QHBoxLayout;
    linha->addWidget(new QLabel(QStringLiteral("Codigo de Barras"), this));
    linha->addWidget(EdtCodBarra, 1);
    linha->addWidget(BtnConsIni);
    auto *l = new QVBoxLayout(this);
    l->addLayout(linha);
    l->addWidget(lblDescricao);
    l->addWidget(edtValor);
    l->addStretch();
    l->addWidget(btnSair, 0, Qt::AlignRight);
    connect(BtnConsIni, &QPushButton::clicked, this, &TfrmConsultaPreco::BtnConsIniClick);
    connect(btnSair, &QPushButton::clicked, this, &QDialog::reject);
    // The handler answers true for the keys it has dealt with and false for the rest. Enter counts
    // as a search only in the bar-code field; elsewhere it is left alone.
    new TeclasForm(this, [this](QKeyEvent *e, QWidget *alvo) {
        if (e->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
        if (alvo == EdtCodBarra && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
            EdtCodBarraEnter();
            return true;
        }
        return false;
    });
    // Read once per dialog, so a changed parameter takes effect the next time the price check is
    // opened.
    m_tamanhoCodigoBalanca = TamanhoCodigoBalanca();
    EdtCodBarra->setFocus();
}

void TfrmConsultaPreco::BtnConsIniClick()
{
    AbreConsulta(QStringLiteral("TFrmConsProd"), 7, this, this);
}

// Searches the code as a product first and as a package second, both with the same key and in one
// transaction. A database error is rolled back and passed on to the caller; a code that is not
// found only brings a message.
void TfrmConsultaPreco::EdtCodBarraEnter()
{
    const QString texto = EdtCodBarra->text().trimmed();
    // At most 14 characters pass, counted after trimming. Longer text is refused before the
    // database is touched.
    if (texto.size() >= 15) {
        MensagemAtencao(QStringLiteral("Codigo de Barras Inválido"));
        EdtCodBarra->setFocus();
        return;
    }
    // Both queries bind this derived key, not the typed text, so the code-size setting counts for
    // products and packages alike.
    const QString chave = ChaveConsultaPreco(texto, m_tamanhoCodigoBalanca);
    // Only noted here and told after the commit, so the message does not appear while the shared
    // transaction is still open.
    bool achou = false;
    try {
        ReiniciaLeitura(DM->IBTransaction);
        Query q(&DM->IBDatabase, &DM->IBTransaction);
        q.setSQL(QStringLiteral("SELECT P.COD_PRO, P.DESC_CUPOM, P.VALOR_PRO FROM PRODUTO P WHERE "
                                "P.CODIGO_BARRA_PRO = :CODBAR"));
        q.paramByName(QStringLiteral("CODBAR")).setString(chave);
        q.open();
        // FIRST 1 keeps a single row when several packages carry the code. The price comes from
        // the joined PRODUTO row, so a package shows the price of its product and not one of its
        // own.
        if (q.isEmpty()) {
            // A package's bar code shows its product.
            q.setSQL(QStringLiteral("SELECT FIRST 1 E.COD_PRO, P.DESC_CUPOM, P.VALOR_PRO FROM PRODUTO_EMBALAGENS E "
                                    "INNER JOIN PRODUTO P ON (E.COD_PRO = P.COD_PRO) WHERE E.CODIGO_BARRA = :CODBAR"));
            q.paramByName(QStringLiteral("CODBAR")).setString(chave);
            q.open();
        }
        if (!q.isEmpty()) {
            achou = true;
            lblDescricao->setText(q.fieldByName(QStringLiteral("DESC_CUPOM")).asString().trimmed());
            edtValor->setValue(q.fieldByName(QStringLiteral("VALOR_PRO")).asCurrency());
            edtCodPro->setText(q.fieldByName(QStringLiteral("COD_PRO")).asString());
        }
        q.close();
        DM->IBTransaction.commit();
    } catch (...) {
        // q belongs to the try block and is already gone here. The rollback comes before the
        // rethrow because others use this transaction too and would find it still open.
        DM->IBTransaction.rollbackQuietly();
        throw;
    }
    if (!achou)
        MensagemAtencao(QStringLiteral("Produto não Encontrado"));
    // With the old code selected, the next one typed or scanned replaces it.
    EdtCodBarra->setFocus();
    EdtCodBarra->selectAll();
}

// ---- Price-column choice ------------------------------------------------------------

TfrmConsTipoPreco::TfrmConsTipoPreco(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmConsTipoPreco"));
    setWindowTitle(QStringLiteral("Tipo de Preço"));
    // The leading digit of these captions is data: Escolhe reads it as the number of the choice.
    // It has to stay in step with the order of its column list.
    btnVV = Botao(this, "btnVV", QStringLiteral("1 - Varejo Avista"));
    btnVP = Botao(this, "btnVP", QStringLiteral("2 - Varejo A Prazo"));
    btnAA = Botao(this, "btnAA", QStringLiteral("3 - Atacado Avista"));
    btnAP = Botao(this, "btnAP", QStringLiteral("4 - Atacado A Prazo"));
    // Holds the PRODUTO column name; empty means that nothing was chosen yet, and closeEvent and
    // done test exactly that.
    edtTipo = CampoTexto(this, "edtTipo");
    edtTipo->hide();
    auto *l = new QVBoxLayout(this);
    for (QPushButton *b : {btnVV, btnVP, btnAA, btnAP}) {
        b->setMinimumHeight(40);
        l->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, b] { Escolhe(b); });
    }
}

// Turns the caption's digit into a column: "3 - Atacado Avista" gives 3, so colunas[2],
// "VALOR_ATACADO_PRO". The field has to be set before accept(), which ends in done(), and done()
// refuses to close while it is empty.
void TfrmConsTipoPreco::Escolhe(QPushButton *botao)
{
    static const char *colunas[] = {"VALOR_PRO", "PRECO_PRAZO_PRO", "VALOR_ATACADO_PRO", "PRECO_PRAZO_ATACADO_PRO"};
    const int n = botao->text().left(1).toInt();
    // toInt() gives 0 for a caption without a leading digit; the field then stays as it was, and
    // the array is not read outside its four entries.
    if (n >= 1 && n <= 4)
        edtTipo->setText(QString::fromLatin1(colunas[n - 1]));
    accept();
}

// Emptied on each showing, so a dialog shown again does not start with the former answer already
// in place.
void TfrmConsTipoPreco::showEvent(QShowEvent *event)
{
    edtTipo->clear();
    QDialog::showEvent(event);
    btnVV->setFocus();
}

// The key codes are consecutive, so Key_3 - Key_1 is 2 and picks btnAA. Going through click()
// keeps keyboard and mouse on the same path.
void TfrmConsTipoPreco::keyPressEvent(QKeyEvent *event)
{
    const int k = event->key();
    if (k >= Qt::Key_1 && k <= Qt::Key_4) {
        QPushButton *b[] = {btnVV, btnVP, btnAA, btnAP};
        b[k - Qt::Key_1]->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

// The click ends in accept(), so Esc closes the dialog as accepted with VALOR_PRO and does not
// come back empty.
void TfrmConsTipoPreco::reject()
{
    // Esc picks the first column, the dialog's cancel button.
    btnVV->click();
}

// Closing the window without a choice is ignored and the dialog stays open.
void TfrmConsTipoPreco::closeEvent(QCloseEvent *event)
{
    if (edtTipo->text().isEmpty()) {
        MensagemAtencao(QStringLiteral("Tipo de Preço não Selecionado"));
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// accept() passes through here. Returning without the base call keeps exec() running until edtTipo
// has a value.
void TfrmConsTipoPreco::done(int r)
{
    if (edtTipo->text().isEmpty()) {
        MensagemAtencao(QStringLiteral("Tipo de Preço não Selecionado"));
        return;
    }
    QDialog::done(r);
}

// The result of exec() is not needed, since the answer travels in edtTipo. It is copied out before
// f is destroyed.
QString EscolheTipoPreco(QWidget *pai)
{
    TfrmConsTipoPreco f(pai);
    f.exec();
    return f.edtTipo->text();
}

// ---- Not-registered notice ------------------------------------------------------------

namespace {
// Used both to fill the panel and to tell which half of the blinking is showing.
const QString kNaoCadastrado = QStringLiteral("PRODUTO NÃO CADASTRADO");
}

TFrmProdutoNaoCadastrado::TFrmProdutoNaoCadastrado(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmProdutoNaoCadastrado"));
    setWindowTitle(QStringLiteral("Produto não Cadastrado"));
    resize(560, 180);
    Panel1 = new QLabel(kNaoCadastrado, this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setAlignment(Qt::AlignCenter);
    Panel1->setStyleSheet(QStringLiteral("background: red; color: white; font: bold 24pt;"));
    auto *status = new QLabel(QStringLiteral("ESC p/Sair"), this);
    auto *l = new QVBoxLayout(this);
    l->addWidget(Panel1, 1);
    l->addWidget(status);
    Timer1 = new QTimer(this);
    // The text changes every 550 ms, so a full on and off cycle takes 1.1 seconds. The timer
    // starts in showEvent, not here.
    Timer1->setInterval(550);
    connect(Timer1, &QTimer::timeout, this, &TFrmProdutoNaoCadastrado::Timer1Timer);
}

// The panel's own text is the state, so no separate flag has to be kept in step.
void TFrmProdutoNaoCadastrado::Timer1Timer()
{
    Panel1->setText(Panel1->text() == kNaoCadastrado ? QString() : kNaoCadastrado);
}

void TFrmProdutoNaoCadastrado::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    Timer1->start();
    // The sound plays beside the notice when the station has it and a player.
    const QString som = QCoreApplication::applicationDirPath() + QStringLiteral("/produto.wav");
    if (QFileInfo::exists(som))
        pdv::os::startDetached(QStringLiteral("aplay"), {QStringLiteral("-q"), som});
}

// ---- Price change from the sale -----------------------------------------------------

TfrmAlteracaoDePreco::TfrmAlteracaoDePreco(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAlteracaoDePreco"));
    setWindowTitle(QStringLiteral("Alteração De Preço"));
    resize(560, 260);
    lblDescricao = new QLabel(QStringLiteral("Nome Produto"), this);
    lblDescricao->setObjectName(QStringLiteral("lblDescricao"));
    lblDescricao->setStyleSheet(QStringLiteral("font: bold 12pt;"));
    lblCodigoDeBarras = new QLabel(QStringLiteral("Codigo de Barras"), this);
    lblCodigoDeBarras->setObjectName(QStringLiteral("lblCodigoDeBarras"));
    edtCodNcm = CampoTexto(this, "edtCodNcm", 14);
    EdtDataValidade = CampoTexto(this, "EdtDataValidade");
    EdtDataValidade->setInputMask(QStringLiteral("99/99/9999;_"));
    EdtValor = new CurrencyEdit(this);
    EdtValor->setObjectName(QStringLiteral("EdtValor"));
    // Key of the UPDATE in btnAtualizarClick; AlteraPrecoProdutoVenda fills it before the dialog
    // runs.
    edtCodPro = CampoTexto(this, "edtCodPro");
    edtCodPro->hide();
    btnAtualizar = Botao(this, "btnAtualizar", QStringLiteral("Atualizar"));
    btnSair = Botao(this, "btnSair", QStringLiteral("Sair"));
    auto *f = new QFormLayout;
    f->addRow(QStringLiteral("Código NCM"), edtCodNcm);
    f->addRow(QStringLiteral("Data Validade"), EdtDataValidade);
    f->addRow(QStringLiteral("Preço Venda Varejo"), EdtValor);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btnAtualizar);
    botoes->addWidget(btnSair);
    auto *l = new QVBoxLayout(this);
    l->addWidget(lblDescricao);
    l->addWidget(lblCodigoDeBarras);
    l->addLayout(f);
    l->addLayout(botoes);
    connect(btnAtualizar, &QPushButton::clicked, this, &TfrmAlteracaoDePreco::btnAtualizarClick);
    connect(btnSair, &QPushButton::clicked, this, &QDialog::reject);
    new TeclasForm(this, [this](QKeyEvent *e, QWidget *alvo) {
        if (e->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
        // Enter on the price only moves to the button, so saving takes one more key press.
        if (alvo == EdtValor && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
            btnAtualizar->setFocus();
            return true;
        }
        return EnterAvancaOuPressiona(this, e, alvo);
    });
}

// The general release comes first; when it is refused, the NCM is not looked at and the focus
// stays where it was. After that an empty NCM asks for a second release, while a typed one has to
// pass NcmAceito.
bool LiberaAlteracaoPreco(QLineEdit *ncm)
{
    if (!PedeSenhaEspecial(QStringLiteral("A00104")))
        return false;
    const QString texto = ncm->text().trimmed();
    if (texto.isEmpty()) {
        if (!PedeSenhaEspecial(QStringLiteral("A00081"))) {
            ncm->setFocus();
            return false;
        }
    } else if (!NcmAceito(texto)) {
        MensagemAtencao(QStringLiteral("Codigo NCM Inválido"));
        // A disabled widget takes no focus, so the field is enabled before the focus goes to it.
        ncm->setEnabled(true);
        ncm->setFocus();
        return false;
    }
    return true;
}

bool PrecoVendaAceito(CurrencyEdit *valor)
{
    const Currency preco = valor->value();
    if (preco.isZero()) {
        MensagemAtencao(QStringLiteral("Valor Zero, não permitido"));
        valor->setFocus();
        return false;
    }
    const Currency maximo = DM->RetornaCurrencyTabela(QStringLiteral("VALOR_MAXIMO_VENDAS"), QStringLiteral("PARAMETROS"),
                                                      QStringLiteral("cod_emp"), iCodEmpresa);
    // The limit counts only when it is above zero; otherwise there is no ceiling. With a maximum
    // of 500.00, a price of 500.00 passes and 500.01 is refused.
    if (maximo > Currency() && preco > maximo) {
        MensagemAtencao(QStringLiteral("Valor maior que o maximo, não permitido"));
        valor->setFocus();
        return false;
    }
    return true;
}

// Checks, writes and then closes. The release is asked before the price is checked, and a refusal
// of either leaves the dialog open with what was typed.
void TfrmAlteracaoDePreco::btnAtualizarClick()
{
    if (!LiberaAlteracaoPreco(edtCodNcm) || !PrecoVendaAceito(EdtValor))
        return;
    const QString ncm = edtCodNcm->text().trimmed();
    const Currency preco = EdtValor->value();
    const QDate validade = DataDigitada(EdtDataValidade->text());
    pdv::db::Transaction tr(&DM->IBDatabase);
    try {
        tr.startTransaction();
        Query q(&DM->IBDatabase, &tr);
        // The optional columns join the SET list only when there is something to store, so an
        // empty NCM or an invalid date keeps the stored value. Each condition is repeated at the
        // binding below and both have to agree. For 12.50 with neither, parameters 2 to 5 get
        // 12.50 and only 1 is bound besides them.
        q.setSQL(QStringLiteral("UPDATE PRODUTO SET VALOR_PRO = :2 ,PRECO_PRAZO_PRO = :3 ,VALOR_ATACADO_PRO = :4 "
                                ",PRECO_PRAZO_ATACADO_PRO = :5 ") +
                 (ncm.isEmpty() ? QString() : QStringLiteral(",COD_NCM = :6 ")) +
                 (validade.isValid() ? QStringLiteral(",DATA_VALIDADE = :11 ") : QString()) +
                 QStringLiteral("where COD_PRO = :1"));
        // The one typed price goes into all four price columns, cash and term, retail and
        // wholesale.
        for (const char *p : {"2", "3", "4", "5"})
            q.paramByName(QString::fromLatin1(p)).setCurrency(preco);
        if (!ncm.isEmpty())
            q.paramByName(QStringLiteral("6")).setString(ncm);
        if (validade.isValid())
            q.paramByName(QStringLiteral("11")).setDate(validade);
        q.paramByName(QStringLiteral("1")).setInteger(StrParaInteiro(edtCodPro->text().trimmed()));
        q.execSQL();
        tr.commit();
    } catch (const std::exception &) {
        // Nothing was stored, so the dialog stays open and the operator can try again.
        tr.rollbackQuietly();
        MensagemAviso(QStringLiteral("Erro ao Gravar o Produto"));
        return;
    }
    if (validade.isValid()) {
        try {
            // Runs after the commit. An exception here is dropped: the price is already stored,
            // and the success message still follows.
            DM->AdicionaVencimentoProduto(StrParaInteiro(edtCodPro->text().trimmed()), validade);
        } catch (const std::exception &) {
        }
    }
    MensagemInformacao(QStringLiteral("Produto Alterado com sucesso"));
    btnSair->click();
}

// Everything is filled before exec(). The stored NCM is put in too, so an untouched field goes
// through the same check as a typed one. Nothing is returned: the new price is in PRODUTO.
void AlteraPrecoProdutoVenda(QWidget *pai, const ProdutoSemPreco &produto)
{
    TfrmAlteracaoDePreco f(pai);
    f.lblDescricao->setText(produto.descricao.trimmed());
    f.lblCodigoDeBarras->setText(produto.codigoBarra.trimmed());
    f.edtCodNcm->setText(produto.ncm.trimmed());
    f.edtCodPro->setText(QString::number(produto.codProduto));
    f.EdtValor->setFocus();
    f.exec();
}
