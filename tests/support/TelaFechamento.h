#pragma once
// The sale closing screen as a cashier works it, for the tests that reach
// it through the program: an amount typed against a payment form of its
// list.
#include "sale/screens/UFechaVenda.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTableWidget>
#include <QTest>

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
