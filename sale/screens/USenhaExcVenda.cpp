#include "sale/screens/USenhaExcVenda.h"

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
#include <QVBoxLayout>

namespace {

const QString kSenhaMestra = QStringLiteral("QWX580##");

// The password read at the last showing: kept when it cannot be read.
QString &SenhaVenda()
{
    static QString s;
    return s;
}

} // namespace

TFrmSenhaExcVenda::TFrmSenhaExcVenda(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmSenhaExcVenda"));
    setWindowTitle(QStringLiteral("Senha para Excluir Venda"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto *rotulo = new QLabel(QStringLiteral("Senha"), this);
    EdtSenha = CriaCampoSenha(this);
    MaiusculasAoDigitar(EdtSenha);
    rotulo->setBuddy(EdtSenha);
    TouchKeyboard1 = CriaTecladoNumerico(this, EdtSenha, [this] { EdtSenhaEnter(); });
    StatusBar1 = new QLabel(QStringLiteral("ESC p/Sair"), this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(rotulo);
    layout->addWidget(EdtSenha);
    layout->addWidget(TouchKeyboard1);
    layout->addWidget(StatusBar1);
    setStyleSheet(QStringLiteral("QLineEdit:focus { border: 3px solid #FFB000; }"));

    new TeclasForm(this, [this](QKeyEvent *ke, QWidget *alvo) {
        if (ke->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
        if ((ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) && alvo == EdtSenha) {
            EdtSenhaEnter();
            return true;
        }
        return false;
    });
}

TFrmSenhaExcVenda::~TFrmSenhaExcVenda() = default;

void TFrmSenhaExcVenda::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_mostrado) {
        m_mostrado = true;
        FormShow();
    }
}

void TFrmSenhaExcVenda::FormShow()
{
    EdtSenha->clear();
    try {
        SenhaVenda() = DM->RetornaStringTabela(QStringLiteral("SENHA_EXCLUIR_VENDA"), QStringLiteral("PARAMETROS"),
                                               QStringLiteral("COD_EMP"), iCodEmpresa)
                           .trimmed();
    } catch (const std::exception &) {
        pdv::core::DesfazTransacao(DM->IBTransaction);
        MensagemAviso(QStringLiteral("Erro ao buscar a senha"));
    }
    EdtSenha->setFocus(Qt::OtherFocusReason);
}

void TFrmSenhaExcVenda::EdtSenhaEnter()
{
    // The field types in upper case: a stored password is compared as it
    // can be typed.
    if (!SenhaConfere(EdtSenha->text(), SenhaVenda().toUpper(), kSenhaMestra)) {
        // The typed text is never written to the log.
        RegistraLogUsuario(QStringLiteral("Senha Cancela Venda - Inválida"), QString());
        MensagemAviso(QStringLiteral("Senha Inválida"));
        EdtSenha->clear();
        EdtSenha->setFocus(Qt::OtherFocusReason);
        return;
    }
    RegistraLogUsuario(QStringLiteral("Cancela Venda ") + QString::number(iCodVendaAtual), QString());
    if (TFrmVendasCaixa *venda = FrmVendasCaixa.data())
        venda->CancelaTudo();
    accept();
}

void TFrmSenhaExcVenda::reject()
{
    if (TFrmVendasCaixa *venda = FrmVendasCaixa.data())
        venda->PanelNomeProduto->clear();
    QDialog::reject();
}
