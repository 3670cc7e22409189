// A window that closes by itself: a key typed in it as it counts down (or
// still on its way when the seconds run out) keeps it open for good; keys
// typed after it went reach no field of the window beneath, however late a
// typed window's burst begins, and the cashier is told beside the field; a
// message only keeps its Enter and Esc from the window beneath.
#include "platform/ui/FechaSozinho.h"
#include "platform/ui/TeclasRetidas.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

using pdv::ui::FechaSozinho;

namespace {

// The closing beneath, its cash amount focused, a default button that an
// Enter would press; over it a dialog with a document field and its
// countdown, which closes it when it runs out.
class Fecha : public ::testing::Test {
protected:
    void SetUp() override
    {
        fechamento = std::make_unique<QDialog>();
        fechamento->setWindowTitle(QStringLiteral("Fechamento de Caixa"));
        dinheiro = new QLineEdit(fechamento.get());
        auto *concluir = new QPushButton(QStringLiteral("Concluir a Venda"), fechamento.get());
        concluir->setDefault(true);
        QObject::connect(concluir, &QPushButton::clicked, [this] { ++concluidas; });
        auto *l = new QVBoxLayout(fechamento.get());
        l->addWidget(dinheiro);
        l->addWidget(concluir);
        fechamento->show();
        fechamento->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(fechamento.get()));
        dinheiro->setFocus();
    }
    void TearDown() override
    {
        // Someone points at the screen: whatever hold is left ends.
        QTest::mouseClick(fechamento.get(), Qt::LeftButton);
        EXPECT_FALSE(pdv::ui::TeclasRetidas());
    }

    void AbreDialogo(FechaSozinho::Tipo tipo)
    {
        dialogo = std::make_unique<QDialog>(fechamento.get());
        dialogo->setWindowTitle(QStringLiteral("Informe NOME-CPF no Cupom"));
        cpf = new QLineEdit(dialogo.get());
        (new QVBoxLayout(dialogo.get()))->addWidget(cpf);
        contagem = new QTimer(dialogo.get());
        contagem->setInterval(60000); // the seconds run out by hand here
        fecha = new FechaSozinho(dialogo.get(), contagem, tipo);
        fecha->aoParar = [this] { ++paradas; };
        dialogo->show();
        dialogo->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialogo.get()));
        cpf->setFocus();
        contagem->start();
    }
    // The last second: what the dialog's timer does.
    void Acaba()
    {
        if (fecha->Fecha())
            dialogo->reject();
    }
    // Back on the closing as the window system gives it back.
    void NoFechamento()
    {
        fechamento->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(fechamento.get()));
        dinheiro->setFocus();
    }
    static QString Aviso()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("avisoTeclasRetidas") && w->isVisible())
                return static_cast<QLabel *>(w)->text();
        return QString();
    }

    std::unique_ptr<QDialog> fechamento, dialogo;
    QLineEdit *dinheiro = nullptr, *cpf = nullptr;
    QTimer *contagem = nullptr;
    FechaSozinho *fecha = nullptr;
    int concluidas = 0, paradas = 0;
};

// A CPF begun in the dialog at any moment of its countdown stays there,
// and the dialog then waits for the cashier, as does one whose first key
// was still on its way (queued, not yet delivered) when the seconds ran out.
TEST_F(Fecha, OCpfDigitadoNaContagemFicaNoDialogoQueEsperaOCaixa)
{
    for (const bool aCaminho : {false, true}) {
        SCOPED_TRACE(aCaminho ? "a caminho" : "digitado");
        paradas = 0;
        AbreDialogo(FechaSozinho::Tipo::Digitacao);
        if (aCaminho) {
            QCoreApplication::postEvent(cpf, new QKeyEvent(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, "1"));
            QCoreApplication::postEvent(cpf, new QKeyEvent(QEvent::KeyRelease, Qt::Key_1, Qt::NoModifier, "1"));
        } else {
            QTest::keyClick(cpf, Qt::Key_1);
        }
        Acaba();
        EXPECT_TRUE(dialogo->isVisible());
        EXPECT_TRUE(fecha->Parada());
        EXPECT_FALSE(contagem->isActive());
        EXPECT_EQ(paradas, 1);
        QTest::keyClicks(cpf, QStringLiteral("2345678909"));
        EXPECT_EQ(cpf->text(), "12345678909");
        // Never again by itself.
        Acaba();
        EXPECT_TRUE(dialogo->isVisible());
        EXPECT_FALSE(pdv::ui::TeclasRetidas());
        dialogo->reject();
        NoFechamento();
        EXPECT_EQ(dinheiro->text(), "");
    }
}

// Gone by itself: the CPF typed right after, or 3,5 s later by someone who
// had not seen it go, reaches neither the cash amount nor the default
// button; the cashier is told why beside the field. Once the keyboard was
// quiet a second, the closing takes keys again.
TEST_F(Fecha, OCpfDigitadoDepoisQueODialogoFechouNaoVaiParaODinheiro)
{
    for (const int depoisMs : {0, 3500}) {
        SCOPED_TRACE(depoisMs);
        AbreDialogo(FechaSozinho::Tipo::Digitacao);
        Acaba();
        ASSERT_FALSE(dialogo->isVisible());
        NoFechamento();
        QTest::qWait(depoisMs);
        QTest::keyClicks(dinheiro, QStringLiteral("12345678909"));
        QTest::keyClick(dinheiro, Qt::Key_Return);
        EXPECT_EQ(dinheiro->text(), "");
        EXPECT_EQ(concluidas, 0);
        EXPECT_EQ(Aviso(), QString::fromUtf8("A janela \"Informe NOME-CPF no Cupom\" fechou sozinha: o que foi digitado "
                                             "depois dela não foi usado."));
        EXPECT_TRUE(pdv::ui::TeclasRetidas());
        QTest::qWait(1200);
        EXPECT_FALSE(pdv::ui::TeclasRetidas());
        QTest::keyClicks(dinheiro, QStringLiteral("50"));
        EXPECT_EQ(dinheiro->text(), "50");
        dinheiro->clear();
    }
}

// A message gone by itself keeps from the window beneath only the keys
// that answer it: an Enter meant for its OK does not conclude the sale; a
// digit is typing, and it and what follows go to the cash amount.
TEST_F(Fecha, AMensagemSoSeguraEnterEEsc)
{
    AbreDialogo(FechaSozinho::Tipo::Mensagem);
    Acaba();
    NoFechamento();
    QTest::keyClick(dinheiro, Qt::Key_Return);
    QTest::keyClick(dinheiro, Qt::Key_Escape);
    EXPECT_EQ(concluidas, 0);
    EXPECT_TRUE(fechamento->isVisible());
    QTest::keyClicks(dinheiro, QStringLiteral("50"));
    EXPECT_EQ(dinheiro->text(), "50");
    EXPECT_FALSE(pdv::ui::TeclasRetidas());
    QTest::keyClick(dinheiro, Qt::Key_Return);
    EXPECT_EQ(concluidas, 1);

    // Another window took the keyboard since (the next payment's screen,
    // left): the Esc typed after it is meant for the closing.
    AbreDialogo(FechaSozinho::Tipo::Mensagem);
    Acaba();
    {
        QDialog cartao(fechamento.get());
        cartao.show();
        cartao.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&cartao));
        cartao.reject();
    }
    NoFechamento();
    QTest::keyClick(dinheiro, Qt::Key_Escape);
    EXPECT_FALSE(fechamento->isVisible());
    fechamento->show();
}

// The hold ends when the window the keyboard went back to goes (the
// closing closed: the sale screen beneath takes the next code at once); a
// key typed before a countdown starts (a payment screen waiting) does not
// stop it.
TEST_F(Fecha, ARetencaoAcabaComAJanelaDeBaixoETeclaAntesDaContagemNaoConta)
{
    QLineEdit venda;
    venda.show();
    AbreDialogo(FechaSozinho::Tipo::Digitacao);
    contagem->stop();
    QTest::keyClick(cpf, Qt::Key_F4);
    EXPECT_FALSE(fecha->Parada());
    contagem->start();
    Acaba();
    ASSERT_FALSE(dialogo->isVisible());
    EXPECT_TRUE(pdv::ui::TeclasRetidas());
    fechamento->hide();
    EXPECT_FALSE(pdv::ui::TeclasRetidas());
    QTest::keyClicks(&venda, QStringLiteral("7891234000071"));
    EXPECT_EQ(venda.text(), "7891234000071");
    fechamento->show();
}

} // namespace
