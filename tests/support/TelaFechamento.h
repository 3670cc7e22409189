#pragma once
// The sale closed as a cashier closes it, for the tests that reach the
// closing through the program: the sale screen opened from the main window,
// an item typed, F5, amounts typed against payment forms of the closing's
// list, PageDown.
#include "core/screens/UPadraoVidOdo.h"
#include "sale/data/UECF.h"
#include "sale/screens/UFechaVenda.h"
#include "sale/screens/UVendasCaixa.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

// An amount typed against a payment form of the closing's list.
inline void ValorNaFormaFechamento(TFrmFechaVenda *f, int forma, const QString &valor)
{
    int linha = -1;
    for (int i = 0; i < f->CDSFormas.size(); ++i)
        if (f->CDSFormas[i].CODIGO == forma)
            linha = i;
    ASSERT_GE(linha, 0) << "forma " << forma << " não oferecida";
    f->DBGridFormas->setFocus();
    QApplication::processEvents();
    f->DBGridFormas->setCurrentCell(linha, 1);
    for (QChar c : valor)
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QApplication::processEvents();
}

// From the main window's sale button: each of `codigos` typed into the sale
// screen with Enter (none, or an empty one: the sale the screen took up
// is closed as it is), F5, `noFechamento` on the closing (it types the
// amounts, and may arm a timer for the payment screen the confirmation
// opens; the sale screen is still there beneath), PageDown; then the sale
// screen is left. The sale's code (0 when the sale screen did not open). A
// closing that stays open is a failure, told with `mensagens`. `antes`,
// when given, runs on the sale screen before the codes (an import).
inline int VendeEFecha(TFrmPadraoVidODo *janela, const QStringList &codigos,
                       const std::function<void(TFrmFechaVenda *)> &noFechamento,
                       const std::function<std::string()> &mensagens,
                       const std::function<void(TFrmVendasCaixa *)> &antes = {})
{
    int venda = 0;
    QTimer::singleShot(0, [&] {
        QPointer<TFrmVendasCaixa> t = FrmVendasCaixa.data();
        if (!t)
            return;
        t->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(t));
        t->edtCodBarra->setFocus(Qt::OtherFocusReason);
        if (antes)
            antes(t);
        for (const QString &codigo : codigos) {
            if (codigo.isEmpty())
                continue;
            QTest::keyClicks(t->edtCodBarra, codigo);
            QTest::keyClick(t->edtCodBarra, Qt::Key_Return);
        }
        venda = iCodVendaAtual;
        QTimer::singleShot(0, [&] {
            QPointer<TFrmFechaVenda> f = FrmFechaVenda.data();
            if (!f)
                return;
            noFechamento(f);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
            if (f && f->isVisible()) {
                ADD_FAILURE() << "o fechamento não fechou: " << mensagens();
                f->close();
            }
        });
        QTest::keyClick(t->edtCodBarra, Qt::Key_F5);
        QTimer::singleShot(0, [&] {
            QPointer<TFrmVendasCaixa> t = FrmVendasCaixa.data();
            if (!t)
                return;
            QTest::keyClick(t->edtCodBarra, Qt::Key_Escape);
            if (t && t->isVisible())
                t->done(QDialog::Rejected);
        });
    });
    janela->btnEcf->click();
    return venda;
}

inline int VendeEFecha(TFrmPadraoVidODo *janela, const QString &codigo,
                       const std::function<void(TFrmFechaVenda *)> &noFechamento,
                       const std::function<std::string()> &mensagens)
{
    return VendeEFecha(janela, QStringList{codigo}, noFechamento, mensagens);
}
