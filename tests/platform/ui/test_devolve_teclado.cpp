// The keyboard back on the window that opened a dialog, once the dialog
// closes: the offscreen platform, like an X server without a window
// manager, leaves no window active otherwise.
#include "platform/ui/DevolveTeclado.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {

// A window with two fields; the second has the focus.
struct Janela {
    std::unique_ptr<QDialog> w;
    QLineEdit *e1 = nullptr, *e2 = nullptr;

    explicit Janela(const char *nome, QWidget *pai = nullptr) : w(std::make_unique<QDialog>(pai))
    {
        w->setObjectName(QString::fromLatin1(nome));
        auto *l = new QVBoxLayout(w.get());
        e1 = new QLineEdit(w.get());
        e2 = new QLineEdit(w.get());
        l->addWidget(e1);
        l->addWidget(e2);
    }
    void mostraAtiva()
    {
        w->show();
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
        e2->setFocus();
    }
};

// Runs `passos` inside `dialogo`'s own loop once it is on screen.
void QuandoNaTela(QWidget *dialogo, std::function<void()> passos)
{
    auto *t = new QTimer(dialogo);
    t->setInterval(10);
    QObject::connect(t, &QTimer::timeout, dialogo, [dialogo, t, passos] {
        if (!dialogo->isVisible())
            return;
        t->stop();
        passos();
    });
    t->start();
}

QString NomeAtiva()
{
    QWidget *w = QApplication::activeWindow();
    return w ? w->objectName() : QStringLiteral("(nenhuma)");
}

class DevolveTecladoTeste : public ::testing::Test {
protected:
    static void SetUpTestSuite() { pdv::ui::installDevolveTeclado(); }
    void TearDown() override
    {
        // No window of a case may stay active for the next one.
        QApplication::setActiveWindow(nullptr);
    }
    // Waits for `w` to be the active window (the platform activates it
    // through the event loop).
    static bool FicaAtiva(QWidget *w)
    {
        return QTest::qWaitFor([w] { return QApplication::activeWindow() == w; }, 2000);
    }
};

} // namespace

// A modal dialog run over the window that had the keyboard, with or without
// that window as its parent: when it closes, the window is active again and
// its field has the focus back.
TEST_F(DevolveTecladoTeste, DialogoFechadoDevolveAoQueAbriu)
{
    for (const bool comPai : {true, false}) {
        SCOPED_TRACE(comPai ? "com pai" : "sem pai");
        Janela tela("tela");
        tela.mostraAtiva();
        Janela dialogo("dialogo", comPai ? tela.w.get() : nullptr);
        QuandoNaTela(dialogo.w.get(), [&] {
            EXPECT_TRUE(FicaAtiva(dialogo.w.get()));
            dialogo.w->accept();
        });
        dialogo.w->exec();
        ASSERT_TRUE(FicaAtiva(tela.w.get())) << NomeAtiva().toStdString();
        EXPECT_EQ(QApplication::focusWidget(), tela.e2);
    }
}

// Dialogs opened one over the other give the keyboard back one by one.
TEST_F(DevolveTecladoTeste, DialogosEmpilhadosDevolvemUmAUm)
{
    Janela tela("tela");
    tela.mostraAtiva();
    Janela primeiro("primeiro", tela.w.get());
    Janela segundo("segundo", primeiro.w.get());
    QuandoNaTela(primeiro.w.get(), [&] {
        EXPECT_TRUE(FicaAtiva(primeiro.w.get()));
        primeiro.e1->setFocus();
        QuandoNaTela(segundo.w.get(), [&] {
            EXPECT_TRUE(FicaAtiva(segundo.w.get()));
            segundo.w->accept();
        });
        segundo.w->exec();
        EXPECT_TRUE(FicaAtiva(primeiro.w.get())) << NomeAtiva().toStdString();
        EXPECT_EQ(QApplication::focusWidget(), primeiro.e1);
        primeiro.w->accept();
    });
    primeiro.w->exec();
    EXPECT_TRUE(FicaAtiva(tela.w.get())) << NomeAtiva().toStdString();
    EXPECT_EQ(QApplication::focusWidget(), tela.e2);
}

// A dialog that no longer had the keyboard when it closed leaves it where
// the user put it; a closed menu is no dialog.
TEST_F(DevolveTecladoTeste, QuemNaoTinhaOTecladoNaoOTira)
{
    Janela tela("tela");
    tela.mostraAtiva();
    Janela aviso("aviso", tela.w.get());
    aviso.w->setModal(false);
    aviso.w->show();
    Janela outra("outra");
    outra.mostraAtiva();
    ASSERT_TRUE(FicaAtiva(outra.w.get()));
    aviso.w->hide();
    QTest::qWait(50);
    EXPECT_EQ(QApplication::activeWindow(), outra.w.get()) << NomeAtiva().toStdString();

    QMenu menu(outra.w.get());
    menu.addAction(QStringLiteral("Item"));
    menu.popup(QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    menu.hide();
    QTest::qWait(50);
    EXPECT_EQ(QApplication::activeWindow(), outra.w.get()) << NomeAtiva().toStdString();
}

// An opener gone or hidden meanwhile gets nothing (and nothing breaks).
TEST_F(DevolveTecladoTeste, AbridorQueSumiu)
{
    auto tela = std::make_unique<Janela>("tela");
    tela->mostraAtiva();
    Janela dialogo("dialogo");
    QuandoNaTela(dialogo.w.get(), [&] {
        tela->w->hide();
        dialogo.w->accept();
    });
    dialogo.w->exec();
    QTest::qWait(50);
    EXPECT_NE(QApplication::activeWindow(), tela->w.get());
    QuandoNaTela(dialogo.w.get(), [&] {
        tela.reset();
        dialogo.w->accept();
    });
    tela->w->show();
    tela->w->activateWindow();
    ASSERT_TRUE(FicaAtiva(tela->w.get()));
    dialogo.w->exec();
    QTest::qWait(50);
    EXPECT_EQ(tela, nullptr);
}
