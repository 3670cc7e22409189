/*
 * Lets the user edit a text in a modal dialog and hands it back through the caller's string.
 * EditaInformacoesAdicionais fills the editor before exec() and reads it afterwards; the buttons
 * only end the dialog with Accepted or Rejected, and that result decides whether the text is
 * copied back.
 */
#include "sale/screens/uInformacoesAdicionais.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmInformacoesAdicionais::TfrmInformacoesAdicionais(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmInformacoesAdicionais"));
    setWindowTitle(QStringLiteral("Informações Adicionais"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(560, 320);
    mmInformacoesAdicionais = new QPlainTextEdit(this);
    mmInformacoesAdicionais->setObjectName(QStringLiteral("mmInformacoesAdicionais"));
    // Tab moves on to the buttons instead of putting a tab character in the text.
    mmInformacoesAdicionais->setTabChangesFocus(true);
    btnSalvar = new QPushButton(QStringLiteral("Salvar Informações"), this);
    btnSalvar->setObjectName(QStringLiteral("btnSalvar"));
    btnSair = new QPushButton(QStringLiteral("Sair"), this);
    btnSair->setObjectName(QStringLiteral("btnSair"));
    // With auto-default off, QDialog picks neither button for Enter.
    btnSalvar->setAutoDefault(false);
    btnSair->setAutoDefault(false);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btnSalvar);
    botoes->addWidget(btnSair);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(mmInformacoesAdicionais, 1);
    layout->addLayout(botoes);
    connect(btnSalvar, &QPushButton::clicked, this, &TfrmInformacoesAdicionais::btnSalvarClick);
    connect(btnSair, &QPushButton::clicked, this, &TfrmInformacoesAdicionais::btnSairClick);
    setStyleSheet(QStringLiteral("QPlainTextEdit:focus, QPushButton:focus { border: 3px solid #FFB000; }"));
}

void TfrmInformacoesAdicionais::btnSalvarClick()
{
    accept();
}

void TfrmInformacoesAdicionais::btnSairClick()
{
    reject();
}

bool EditaInformacoesAdicionais(QWidget *pai, QString &texto)
{
    TfrmInformacoesAdicionais dlg(pai);
    dlg.mmInformacoesAdicionais->setPlainText(texto);
    dlg.mmInformacoesAdicionais->setFocus(Qt::OtherFocusReason);
    // Esc and closing the window also give Rejected, so texto is left as it came.
    if (dlg.exec() != QDialog::Accepted)
        return false;
    // A text the user has emptied counts as saved too: texto becomes empty and the result is true.
    texto = dlg.mmInformacoesAdicionais->toPlainText();
    return true;
}
