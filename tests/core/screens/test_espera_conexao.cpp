// The wait for the database server: what the cashier reads into it (a bar
// code and its Enter) ends nothing and is not lost without a word; it is
// said on the window as not recorded and kept for the screen that comes
// back, once.
#include "core/screens/FrmEsperaConexao.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>

TEST(EsperaConexao, CodigosLidosNaEsperaSaoDitosEGuardadosUmaVez)
{
    bool voltou = false;
    QString dito;
    QTimer::singleShot(0, [&] {
        auto *w = qobject_cast<TfrmEsperaConexao *>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        // A code corrected with Backspace, a second one, and one still being
        // read when the connection comes back.
        QTest::keyClicks(w, QStringLiteral("7890"));
        QTest::keyClick(w, Qt::Key_Backspace);
        QTest::keyClicks(w, QStringLiteral("1"));
        QTest::keyClick(w, Qt::Key_Return);
        QTest::keyClicks(w, QStringLiteral("7891234000149"));
        QTest::keyClick(w, Qt::Key_Enter);
        dito = w->lblLidos->isVisibleTo(w) ? w->lblLidos->text() : QString();
        QTest::keyClicks(w, QStringLiteral("55"));
        voltou = true;
    });
    // Enter pressed nothing: the wait ends because the connection came back.
    EXPECT_TRUE(TfrmEsperaConexao::Espera(60000, [&] { return voltou; }, [] { return true; }));
    EXPECT_EQ(dito, QStringLiteral("Não registrados, sem conexão: 7891, 7891234000149.\nLeia-os de novo quando a "
                                   "conexão voltar."));
    EXPECT_EQ(TfrmEsperaConexao::TomaLidosNaEspera(),
              (QStringList{QStringLiteral("7891"), QStringLiteral("7891234000149"), QStringLiteral("55")}));
    EXPECT_TRUE(TfrmEsperaConexao::TomaLidosNaEspera().isEmpty());

    // A new wait starts with nothing read.
    bool segunda = false;
    QTimer::singleShot(0, [&] { segunda = true; });
    EXPECT_TRUE(TfrmEsperaConexao::Espera(60000, [&] { return segunda; }, [] { return true; }));
    EXPECT_TRUE(TfrmEsperaConexao::TomaLidosNaEspera().isEmpty());
}
