// A button's key presses it at once: the keys typed right after it go where
// its click took the keyboard. Two buttons with one letter keep Qt's way
// (the key moves the focus between them, nothing is pressed).
#include "platform/ui/AtalhoImediato.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace {

struct JanelaComAtalho {
    QWidget w;
    QLineEdit *primeiro = new QLineEdit(&w);
    QLineEdit *segundo = new QLineEdit(&w);
    QPushButton *botao = new QPushButton(QStringLiteral("&Entrega"), &w);
    int cliques = 0;
    JanelaComAtalho()
    {
        auto *l = new QVBoxLayout(&w);
        l->addWidget(primeiro);
        l->addWidget(segundo);
        l->addWidget(botao);
        QObject::connect(botao, &QPushButton::clicked, &w, [this] {
            ++cliques;
            segundo->setFocus(Qt::OtherFocusReason);
        });
        w.show();
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        primeiro->setFocus();
    }
    // Keys with no event handled in between, each to the focus of the moment.
    void Digita(const QString &texto)
    {
        for (const QChar c : texto)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    }
};

} // namespace

TEST(AtalhoImediato, TeclasLogoDepoisVaoParaOndeOBotaoLevou)
{
    pdv::ui::installAtalhosImediatos();
    JanelaComAtalho j;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::AltModifier);
    j.Digita(QStringLiteral("629"));
    EXPECT_EQ(j.cliques, 1);
    EXPECT_EQ(j.primeiro->text(), QString());
    EXPECT_EQ(j.segundo->text(), QStringLiteral("629"));
    // A disabled button's key does nothing.
    j.botao->setEnabled(false);
    j.primeiro->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::AltModifier);
    QTest::qWait(200);
    EXPECT_EQ(j.cliques, 1);
    EXPECT_EQ(QApplication::focusWidget(), j.primeiro);
}

TEST(AtalhoImediato, LetraDeDoisBotoesSoMudaOFoco)
{
    pdv::ui::installAtalhosImediatos();
    JanelaComAtalho j;
    auto *outro = new QPushButton(QStringLiteral("&Editar"), &j.w);
    j.w.layout()->addWidget(outro);
    outro->show();
    int outros = 0;
    QObject::connect(outro, &QPushButton::clicked, &j.w, [&] { ++outros; });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::AltModifier);
    QTest::qWait(200);
    EXPECT_EQ(j.cliques + outros, 0);
    QWidget *foco = QApplication::focusWidget();
    EXPECT_TRUE(foco == j.botao || foco == outro);
}
