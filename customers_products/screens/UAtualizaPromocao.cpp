/*
 * Runs the promotion update for a chosen date and reports how many promotions were applied. Each
 * time the dialog is shown, showEvent puts the current date in EdtData. BtnOKClick checks the
 * date, hands it with the CheckProg choice to AtualizaPromocoes and shows the progress texts in
 * SB. Failures arrive as exceptions and end in a message; the dialog stays open either way.
 */
#include "customers_products/screens/UAtualizaPromocao.h"

#include "core/data/UDM.h"
#include "core/routines/Globais.h"
#include "core/routines/Mensagens.h"
#include "core/routines/TeclasForm.h"
#include "customers_products/rules/AtualizaPromocao.h"
#include "customers_products/screens/UDialogosProduto.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

TFrmAtualizaPromocao::TFrmAtualizaPromocao(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmAtualizaPromocao"));
    setWindowTitle(QStringLiteral("Atualizar Promoções"));
    resize(420, 200);
    auto *grp = new QGroupBox(QStringLiteral("Data para Atualização"), this);
    EdtData = new QLineEdit(grp);
    EdtData->setObjectName(QStringLiteral("EdtData"));
    EdtData->setInputMask(QStringLiteral("99/99/9999;_"));
    (new QVBoxLayout(grp))->addWidget(EdtData);
    CheckProg = new QCheckBox(QStringLiteral("Atualizar os Preços Programados"), this);
    CheckProg->setObjectName(QStringLiteral("CheckProg"));
    BtnOK = new QPushButton(QStringLiteral("&Atualizar"), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnSair = new QPushButton(QStringLiteral("&Sair"), this);
    BtnSair->setObjectName(QStringLiteral("BtnSair"));
    // Push buttons in a QDialog are auto-default, so Enter in the date field would press one of
    // them. Turning that off leaves Enter to the key handler below.
    for (QPushButton *b : {BtnOK, BtnSair})
        b->setAutoDefault(false);
    SB = new QStatusBar(this);
    SB->setObjectName(QStringLiteral("SB"));
    SB->setSizeGripEnabled(false);
    auto *botoes = new QHBoxLayout;
    botoes->addWidget(BtnOK);
    botoes->addWidget(BtnSair);
    auto *l = new QVBoxLayout(this);
    l->addWidget(grp);
    l->addWidget(CheckProg);
    l->addLayout(botoes);
    l->addWidget(SB);
    connect(BtnOK, &QPushButton::clicked, this, &TFrmAtualizaPromocao::BtnOKClick);
    connect(BtnSair, &QPushButton::clicked, this, &QDialog::reject);
    new TeclasForm(this, [this](QKeyEvent *e, QWidget *alvo) {
        if (e->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
        return EnterAvancaOuPressiona(this, e, alvo);
    });
}

void TFrmAtualizaPromocao::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    EdtData->setText(DataHoraAtual().date().toString(QStringLiteral("dd/MM/yyyy")));
    EdtData->setFocus();
}

void TFrmAtualizaPromocao::BtnOKClick()
{
    const QDate data = DataDigitada(EdtData->text());
    // The mask only enforces digits, so a date such as 31/02/2024 can still be typed and has to be
    // refused here.
    if (!data.isValid()) {
        MensagemAtencao(QStringLiteral("Data inválida"));
        EdtData->setFocus();
        return;
    }
    BtnOK->setEnabled(false);
    try {
        // Two dates go in: the day chosen by the user and the actual current moment.
        const ResultadoPromocoes r =
            AtualizaPromocoes(DM->IBDatabase, DM->IBTransaction, data, DataHoraAtual(), iCodEmpresa,
                              CheckProg->isChecked(), [this](const QString &texto) {
                                  SB->showMessage(texto);
                                  // The run occupies the GUI thread, so the status bar would not
                                  // repaint without this call. User input stays in the queue, so
                                  // no click or key is handled halfway through the run.
                                  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                              });
        MensagemAtencao(QStringLiteral("Processo Concluído\r[") + QString::number(r.aplicadas) +
                        QStringLiteral("] Total de produtos Atualizados"));
    } catch (const std::exception &e) {
        SB->clearMessage();
        MensagemAtencao(QStringLiteral("Erro ao atualizar as promoções: os preços ficaram como estavam\r") +
                        QString::fromUtf8(e.what()));
    }
    // Reached after success and after a caught error alike, so the update can be started again.
    BtnOK->setEnabled(true);
}
