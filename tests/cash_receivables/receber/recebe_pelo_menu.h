#pragma once
// The receipt of a customer's instalments as a cashier reaches it: the main
// window's receivables command (F8), the customer's open instalments
// loaded and all chosen, "Receber".
#include "tests/cash_receivables/receber/quando.h"

#include "cash_receivables/screens/UContasRecRec.h"
#include "cash_receivables/screens/URecebimentoPDV.h"
#include "core/screens/UPadraoVidOdo.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// `naTela` acts on the receiving screen once it shows; the list must hold
// `parcelas` instalments. The timers go to `timers`, the caller's to delete.
inline void RecebePeloMenu(TFrmPadraoVidODo *janela, int cliente, int parcelas,
                           std::function<void(TfrmRecebimentoPDV *)> naTela, QList<QTimer *> &timers)
{
    timers << QuandoModal<TFrmContasRecRec>([&timers, cliente, parcelas, naTela](TFrmContasRecRec *t) {
        QTest::keyClicks(t->EdtCodCli, QString::number(cliente));
        t->btnCarregarAbertos->click();
        ASSERT_EQ(t->QConsARec->rowCount(), parcelas);
        timers << QuandoModal<TfrmRecebimentoPDV>(naTela);
        t->BtnSelTudoClick();
        t->BtnRec->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(t->BtnRec, Qt::Key_Return);
        QTest::keyClick(t, Qt::Key_Escape);
    });
    janela->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(janela));
    QTest::keyClick(janela, Qt::Key_F8);
}
