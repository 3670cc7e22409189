#include "sale/screens/USenhaLiberaVenda.h"

#include "core/data/UDM.h"
#include "core/routines/Globais.h"
#include "core/routines/Mensagens.h"
#include "core/routines/TeclasForm.h"
#include "platform/base/Format.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "sale/rules/EstadoVenda.h"
#include "sale/screens/TecladoNumerico.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

QPointer<TFrmSenhaLiberaVenda> FrmSenhaLiberaVenda;

namespace {

const QString kSenhaMestra = QStringLiteral("QWX580##");

// The expected password of the last opening: kept when it cannot be read.
QString &SenhaEsperada()
{
    static QString s;
    return s;
}

} // namespace

TFrmSenhaLiberaVenda::TFrmSenhaLiberaVenda(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmSenhaLiberaVenda"));
    setWindowTitle(QStringLiteral("Senha para Liberar Venda"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *rotulo = new QLabel(QStringLiteral("Senha"), this);
    EdtSenha = CriaCampoSenha(this);
    // Typed in upper case, as the field always did.
    MaiusculasAoDigitar(EdtSenha);

    // The numeric pad at the bottom, for touch screens.
    TouchKeyboard1 = CriaTecladoNumerico(this, EdtSenha, [this] { EdtSenhaEnter(); });

    StatusBar1 = new QLabel(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setFrameShape(QFrame::StyledPanel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(rotulo);
    layout->addWidget(EdtSenha);
    layout->addWidget(TouchKeyboard1);
    layout->addWidget(StatusBar1);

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
    FrmSenhaLiberaVenda = this;
}

TFrmSenhaLiberaVenda::~TFrmSenhaLiberaVenda() = default;

void TFrmSenhaLiberaVenda::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_mostrado) {
        m_mostrado = true;
        FormShow();
    }
}

bool *TFrmSenhaLiberaVenda::Flag() const
{
    switch (Tag) {
    case 0: return &bVendaLiberada;
    case 1: return &bDescontoLiberado;
    case 3: return &bPesoLiberado;
    case 4: return &bSaidaLiberada;
    default: return nullptr;
    }
}

void TFrmSenhaLiberaVenda::FormShow()
{
    EdtSenha->clear();
    pdv::db::Transaction IBTRSenha(&DM->IBDatabase);
    try {
        IBTRSenha.startReadOnly();
        pdv::db::Query QSenha(&DM->IBDatabase, &IBTRSenha);
        QSenha.setSQL(QStringLiteral("SELECT SENHA_EXCLUIR_VENDA FROM PARAMETROS WHERE COD_EMP = :CODEMP"));
        QSenha.paramByName(QStringLiteral("CODEMP")).setInteger(iCodEmpresa);
        QSenha.open();
        SenhaEsperada() = QSenha.fieldByName(QStringLiteral("SENHA_EXCLUIR_VENDA")).asString().trimmed();
        QSenha.close();
        IBTRSenha.commit();
    } catch (const std::exception &) {
        IBTRSenha.rollbackQuietly();
        MensagemAviso(QStringLiteral("Erro ao buscar a senha"));
    }
    EdtSenha->setFocus(Qt::OtherFocusReason);
    switch (Tag) {
    case 0:
        setWindowTitle(QStringLiteral("Liberar Venda"));
        StatusBar1->setText(QStringLiteral("Saldo do Cliente:   R$ ") + FormatFloat(QStringLiteral("#,##0.00"), cSaldoCliente));
        break;
    case 1:
        setWindowTitle(QStringLiteral("Liberar Desconto"));
        StatusBar1->setText(QStringLiteral("Desconto Máximo: ") + FormatFloat(QStringLiteral("#,##0.00"), cDescontoMaximo));
        break;
    case 3:
        setWindowTitle(QStringLiteral("Liberar Peso Balança"));
        StatusBar1->clear();
        break;
    default:
        break;
    }
}

void TFrmSenhaLiberaVenda::EdtSenhaEnter()
{
    const QString digitada = EdtSenha->text().trimmed();
    // The field types in upper case: a password stored in lower case is
    // compared as it can be typed. No password stored releases nothing, or
    // an empty entry would release.
    const bool certa = SenhaConfere(digitada, SenhaEsperada().toUpper(), kSenhaMestra);
    if (bool *f = Flag())
        *f = certa;
    if (certa) {
        accept();
        return;
    }
    MensagemAviso(QStringLiteral("Senha Inválida"));
    EdtSenha->clear();
    EdtSenha->setFocus(Qt::OtherFocusReason);
}

bool PedeLiberacaoVenda(QWidget *pai, int tag, Currency cSaldoCliente)
{
    TFrmSenhaLiberaVenda dlg(pai);
    dlg.Tag = tag;
    dlg.cSaldoCliente = cSaldoCliente;
    dlg.exec();
    switch (tag) {
    case 0: return bVendaLiberada;
    case 1: return bDescontoLiberado;
    case 3: return bPesoLiberado;
    case 4: return bSaidaLiberada;
    default: return false;
    }
}
