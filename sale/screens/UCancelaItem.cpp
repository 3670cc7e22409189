/*
 * Asks for an item number and a password, then has the open sale screen cancel that item. The
 * first showing reads the stored password; Enter in the password field or on the pad runs
 * EdtSenhaEnter, which checks the number, the item's state and the password in that order. The
 * dialog accepts only when CancelaItem returns true, and done() tidies up on closing. The stored
 * password lives in a static and so outlasts each dialog.
 */
#include "sale/screens/UCancelaItem.h"

#include "core/data/ProdutosComandos.h"
#include "core/data/UDM.h"
#include "core/routines/Globais.h"
#include "core/routines/Logs.h"
#include "core/routines/Mensagens.h"
#include "core/routines/TeclasForm.h"
#include "platform/db/Query.h"
#include "sale/data/UECF.h"
#include "sale/screens/TecladoNumerico.h"
#include "sale/screens/UVendasCaixa.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

const QString kSenhaMestra = QStringLiteral("qwx580##");

// The password read at the last showing: kept when it cannot be read.
QString &SenhaItem()
{
    // Empty until the first successful read, and SenhaConfere does not match anything against an
    // empty stored password.
    static QString s;
    return s;
}

bool EhEnter(const QKeyEvent *ke)
{
    return ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter;
}

} // namespace

TFrmCancelaItem::TFrmCancelaItem(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmCancelaItem"));
    setWindowTitle(QStringLiteral("Cancelamento de Item"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    QFont grande = font();
    grande.setPointSize(16);

    auto *rotuloItem = new QLabel(QStringLiteral("Item >>>"), this);
    EdtItem = new QLineEdit(this);
    EdtItem->setObjectName(QStringLiteral("EdtItem"));
    EdtItem->setMaxLength(3);
    EdtItem->setFont(grande);
    EdtItem->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), EdtItem));
    rotuloItem->setBuddy(EdtItem);
    auto *rotuloSenha = new QLabel(QStringLiteral("Senha"), this);
    EdtSenha = CriaCampoSenha(this);
    rotuloSenha->setBuddy(EdtSenha);
    // The pad is tied to the password field alone: its digits go there even while the item number
    // has the focus, and the focus follows them.
    TouchKeyboard1 = CriaTecladoNumerico(this, EdtSenha, [this] { EdtSenhaEnter(); });
    StatusBar1 = new QLabel(QStringLiteral("ESC p/Sair"), this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setFrameShape(QFrame::StyledPanel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(rotuloItem);
    layout->addWidget(EdtItem);
    layout->addWidget(rotuloSenha);
    layout->addWidget(EdtSenha);
    layout->addWidget(TouchKeyboard1);
    layout->addWidget(StatusBar1);
    setStyleSheet(QStringLiteral("QLineEdit:focus { border: 3px solid #FFB000; }"));

    new TeclasForm(this, [this](QKeyEvent *ke, QWidget *alvo) {
        if (ke->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
        if (!EhEnter(ke))
            return false;
        if (alvo == EdtItem)
            EdtSenha->setFocus(Qt::OtherFocusReason);
        else if (alvo == EdtSenha)
            EdtSenhaEnter();
        // Enter is taken even when another widget has the focus, so it has no effect outside the
        // two fields.
        return true;
    });
}

TFrmCancelaItem::~TFrmCancelaItem() = default;

void TFrmCancelaItem::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A dialog gets a show event each time it is shown again. The flag keeps a later one from
    // clearing what was typed.
    if (!m_mostrado) {
        m_mostrado = true;
        FormShow();
    }
}

void TFrmCancelaItem::FormShow()
{
    try {
        // Trimmed here because SenhaConfere trims only the typed text; a padded column value would
        // otherwise never match.
        SenhaItem() = DM->RetornaStringTabela(QStringLiteral("SENHA_EXCLUIR_ITEM"), QStringLiteral("PARAMETROS"),
                                              QStringLiteral("COD_EMP"), iCodEmpresa)
                          .trimmed();
    } catch (const std::exception &) {
        pdv::core::DesfazTransacao(DM->IBTransaction);
        MensagemAtencao(QStringLiteral("Erro ao buscar a senha"));
    }
    EdtItem->clear();
    EdtSenha->clear();
    EdtItem->setFocus(Qt::OtherFocusReason);
}

// The item is checked before the password, so a wrong or already cancelled number is reported
// whatever the password field holds. Each refusal leaves the dialog open, with the focus on the
// field to correct.
void TFrmCancelaItem::EdtSenhaEnter()
{
    const QString item = EdtItem->text().trimmed();
    if (item.isEmpty()) {
        MensagemAtencao(QStringLiteral("Digite a Ordem do Item no Cupom Fiscal"));
        EdtItem->setFocus(Qt::OtherFocusReason);
        return;
    }
    bool ok = false;
    const int ordem = item.toInt(&ok);
    if (!ok) {
        MensagemAtencao(QStringLiteral("Verifique o Número do item"));
        EdtItem->setFocus(Qt::OtherFocusReason);
        return;
    }
    TFrmVendasCaixa *venda = FrmVendasCaixa.data();
    // Without a sale screen there is nothing to cancel, and the dialog stays open without a
    // message.
    if (!venda)
        return;
    TFrmVendasCaixa::SituacaoItem situacao;
    try {
        situacao = venda->BuscaSituacaoItem(ordem);
    } catch (const std::exception &e) {
        pdv::core::DesfazTransacao(DM->IBTransaction);
        MensagemAtencao(QStringLiteral("Erro ao buscar os itens da venda\r") + pdv::core::TextoErro(e));
        return;
    }
    if (situacao == TFrmVendasCaixa::SituacaoItem::Cancelado) {
        MensagemAtencao(QStringLiteral("Este item já esta cancelado"));
        EdtItem->setFocus(Qt::OtherFocusReason);
        // The field holds at most three characters. With a number such as 120 left unselected, no
        // further digit could be typed; selected, it is replaced by the next key.
        EdtItem->selectAll();
        return;
    }
    // A number no item has is refused here, before anything is written.
    if (situacao == TFrmVendasCaixa::SituacaoItem::Inexistente) {
        MensagemAtencao(QStringLiteral("Item não encontrado"));
        EdtItem->setFocus(Qt::OtherFocusReason);
        EdtItem->selectAll();
        return;
    }
    if (!SenhaConfere(EdtSenha->text(), SenhaItem(), kSenhaMestra)) {
        // The typed text is never written to the log.
        RegistraLogUsuario(QStringLiteral("Senha Cancela Item - Inválida"), QString());
        MensagemAtencao(QStringLiteral("Senha Inválida"));
        // Only the password is cleared; the item number stays for the next try.
        EdtSenha->clear();
        EdtSenha->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Logged before the cancellation, so the entry exists even when CancelaItem returns false.
    // Item 3 of sale 1500 gives "Cancela Item 3 Venda 1500".
    RegistraLogUsuario(QStringLiteral("Cancela Item %1 Venda %2").arg(ordem).arg(iCodVendaAtual), QString());
    if (venda->CancelaItem(ordem))
        accept();
}

// Accepting, Escape and the window's close button all end up here, so the cleanup needs no copy in
// each path. The sale screen and DM are tested first because either may be gone. A transaction
// still open on DM is committed rather than left open behind the closed dialog.
void TFrmCancelaItem::done(int r)
{
    if (TFrmVendasCaixa *venda = FrmVendasCaixa.data())
        venda->PanelNomeProduto->clear();
    if (DM && DM->IBTransaction.inTransaction())
        DM->IBTransaction.commit();
    QDialog::done(r);
}
