/*
 * Builds the buttons and the common layout of the register's small dialogs. The caller creates its
 * fields and both buttons first; MontaDialogoCaixa then installs the layout, so the dialog must
 * not have one yet.
 */
#include "cash_receivables/register/TelaCaixa.h"

#include "core/routines/TeclasForm.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QPushButton *BotaoCaixa(QWidget *pai, const char *nome, const QString &texto)
{
    auto *b = new QPushButton(texto, pai);
    b->setObjectName(QString::fromLatin1(nome));
    // Push buttons inside a QDialog are auto-default unless told otherwise, and Enter in a field
    // would then click one.
    b->setAutoDefault(false);
    return b;
}

void MontaDialogoCaixa(QDialog *tela, QLayout *campos, QPushButton *ok, QPushButton *sair, QLabel *status)
{
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(ok);
    botoes->addWidget(sair);
    auto *layout = new QVBoxLayout(tela);
    layout->addLayout(campos);
    layout->addLayout(botoes);
    layout->addStretch();
    layout->addWidget(status);
    QWidget::setTabOrder(ok, sair);
    QObject::connect(sair, &QPushButton::clicked, tela, &QDialog::reject);
    new TeclasForm(tela, [tela](QKeyEvent *ke, QWidget *alvo) { return EnterAvancaOuPressiona(tela, ke, alvo); });
}
