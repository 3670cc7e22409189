// The form's key preview and the pop-up menus of its controls: a menu open
// over the form takes its own keys (Enter, keypad Enter and Space choose,
// Esc closes only the menu); the form's keys go on once it has closed.
#include "core/routines/TeclasForm.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

struct FormComMenu {
    QDialog form;
    QPushButton *botao = nullptr;
    QMenu *menu = nullptr;
    QStringList escolhas, teclasDoForm;

    FormComMenu()
    {
        auto *l = new QVBoxLayout(&form);
        botao = new QPushButton(QStringLiteral("Fritas"), &form);
        l->addWidget(botao);
        // Built with its control, before the preview watches the form.
        menu = new QMenu(botao);
        for (const char *t : {"Metade", "Um Terço"}) {
            QAction *a = menu->addAction(QString::fromUtf8(t));
            QObject::connect(a, &QAction::triggered, &form, [this, a] { escolhas << a->text(); });
        }
        new TeclasForm(&form, [this](QKeyEvent *ke, QWidget *) {
            teclasDoForm << QKeySequence(ke->key()).toString();
            if (ke->key() == Qt::Key_Escape) {
                form.close();
                return true;
            }
            return ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter;
        });
        form.show();
        form.activateWindow();
        (void)QTest::qWaitForWindowActive(&form);
        botao->setFocus();
    }
    bool AbreMenu()
    {
        menu->popup(botao->mapToGlobal(QPoint(2, 2)));
        return QTest::qWaitFor([this] { return menu->isVisible(); }, 2000);
    }
};

} // namespace

TEST(TeclasForm, MenuAbertoEscolheEFechaComSuasTeclas)
{
    struct Caso {
        const char *nome;
        Qt::Key tecla;
        Qt::KeyboardModifiers mods;
    };
    for (const Caso &c : {Caso{"Enter", Qt::Key_Return, Qt::NoModifier},
                          Caso{"Enter do teclado numérico", Qt::Key_Enter, Qt::KeypadModifier},
                          Caso{"Espaço", Qt::Key_Space, Qt::NoModifier}}) {
        SCOPED_TRACE(c.nome);
        FormComMenu f;
        ASSERT_TRUE(f.AbreMenu());
        QTest::keyClick(f.menu, Qt::Key_Down);
        QTest::keyClick(f.menu, c.tecla, c.mods);
        EXPECT_EQ(f.escolhas, QStringList{QStringLiteral("Metade")});
        EXPECT_TRUE(QTest::qWaitFor([&f] { return !f.menu->isVisible(); }, 2000));
        EXPECT_TRUE(f.form.isVisible());
        EXPECT_TRUE(f.teclasDoForm.isEmpty()) << f.teclasDoForm.join(QLatin1Char(' ')).toStdString();
    }
}

TEST(TeclasForm, EscFechaSoOMenuEDepoisOFormulario)
{
    FormComMenu f;
    ASSERT_TRUE(f.AbreMenu());
    QTest::keyClick(f.menu, Qt::Key_Down);
    QTest::keyClick(f.menu, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&f] { return !f.menu->isVisible(); }, 2000));
    EXPECT_TRUE(f.form.isVisible());
    EXPECT_TRUE(f.escolhas.isEmpty());
    EXPECT_TRUE(f.teclasDoForm.isEmpty()) << f.teclasDoForm.join(QLatin1Char(' ')).toStdString();
    // The form's own Esc is still the form's.
    QTest::keyClick(f.botao, Qt::Key_Escape);
    EXPECT_EQ(f.teclasDoForm, QStringList{QStringLiteral("Esc")});
    EXPECT_FALSE(f.form.isVisible());
}
