// Keys held after a window closed by itself: the burst the cashier was
// typing reaches no field of the windows then on screen and fires no menu
// key, until the keyboard has been quiet; then every key works again.
#include "platform/ui/TeclasRetidas.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

namespace {

TEST(TeclasRetidas, RajadaDescartadaAteOSilencioDepoisTudoVolta)
{
    QWidget janela;
    auto *campo = new QLineEdit(&janela);
    (new QVBoxLayout(&janela))->addWidget(campo);
    int gaveta = 0;
    auto *atalho = new QAction(&janela);
    atalho->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    janela.addAction(atalho);
    QObject::connect(atalho, &QAction::triggered, [&] { ++gaveta; });
    janela.show();
    janela.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
    campo->setFocus();

    // The first key may come later than the quiet between keys: someone who
    // had not seen the window go goes on typing.
    pdv::ui::RetemTeclasAteSilencio(500, 1500);
    QTest::qWait(800);
    QTest::keyClicks(campo, QStringLiteral("1234"));
    QTest::keyClick(campo, Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(campo->text(), "");
    EXPECT_EQ(gaveta, 0);
    // A window that comes up meanwhile (a message) gets its keys.
    {
        QLineEdit mensagem;
        mensagem.show();
        QTest::keyClicks(&mensagem, QStringLiteral("ok"));
        EXPECT_EQ(mensagem.text(), "ok");
    }
    janela.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
    campo->setFocus();
    // A key within the quiet after the last one is dropped too.
    QTest::qWait(200);
    QTest::keyClicks(campo, QStringLiteral("5678"));
    EXPECT_EQ(campo->text(), "");
    EXPECT_TRUE(pdv::ui::TeclasRetidas());

    QTest::qWait(800);
    EXPECT_FALSE(pdv::ui::TeclasRetidas());
    QTest::keyClicks(campo, QStringLiteral("90"));
    QTest::keyClick(campo, Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(campo->text(), "90");
    EXPECT_EQ(gaveta, 1);
}

} // namespace
