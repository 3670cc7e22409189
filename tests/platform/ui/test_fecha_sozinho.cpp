// A window that closes by itself: a key typed in it as it counts down (or
// still on its way when the seconds run out) keeps it open for good; what
// was being typed as it went, and a burst begun before a person could see it
// go, reach no field of the window beneath, and the cashier is told beside
// the field to type again; what she types once she could see it go is hers.
// A message only keeps its Enter and Esc from the window beneath.
#include "platform/ui/FechaSozinho.h"
#include "platform/ui/Teclado.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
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
    static QLabel *AvisoNaTela()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("avisoTeclasRetidas") && w->isVisible())
                return static_cast<QLabel *>(w);
        return nullptr;
    }
    static QString AvisoMostrado() { return AvisoNaTela() ? AvisoNaTela()->text() : QString(); }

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

// Gone by itself: what is typed begun right after it went, or within the
// second a person takes to see it go, reaches neither the cash amount nor
// the default button (a CPF meant for it, and its Enter), and the cashier
// is told beside the field to type again; the focus stays. Begun later,
// "50" and Enter are hers: the amount and the button take them. Keys count
// from when they were typed, as the window system stamps them, not from
// when a busy machine gets to them.
TEST_F(Fecha, DepoisQueAJanelaSeFoiSoOQueSeDigitouAntesDeSeVerQueElaSeFoiFicaRetido)
{
    // The window system's clock, some way off the program's.
    QElapsedTimer relogio;
    relogio.start();
    const auto carimbo = [&](qint64 ms) { return quint64(7'000'000 + ms); };
    const auto tecla = [](QWidget *w, int k, const QString &texto, quint64 quando) {
        for (const QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent e(t, k, Qt::NoModifier, texto);
            e.setTimestamp(quando);
            QApplication::sendEvent(w, &e);
        }
    };
    const struct {
        int digitadaMs; // the first key typed this long after the close
        int tratadaMs;  // and handled this long after it
        const char *teclas;
        bool retidas;
    } casos[] = {
        {0, 0, "12345678909", true},
        {600, 600, "12345678909", true},
        {300, 1500, "12345678909", true},
        {1100, 1100, "50", false},
        {3000, 3000, "50", false},
        {1200, 2500, "50", false},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(testing::Message() << c.digitadaMs << " ms, tratada " << c.tratadaMs << " ms");
        concluidas = 0;
        AbreDialogo(FechaSozinho::Tipo::Digitacao);
        // The last key before (the one that opened the dialog), handled at once.
        tecla(fechamento.get(), Qt::Key_Shift, QString(), carimbo(relogio.elapsed()));
        // Held keys count from before the close, the cashier's from after it.
        qint64 fechou = relogio.elapsed();
        Acaba();
        ASSERT_FALSE(dialogo->isVisible());
        if (!c.retidas)
            fechou = relogio.elapsed();
        NoFechamento();
        // One key each 60 ms, each handled as late as the first.
        qint64 quando = fechou + c.digitadaMs;
        const auto digita = [&](int k, const QString &texto) {
            QTest::qWait(int(std::max<qint64>(0, quando + c.tratadaMs - c.digitadaMs - relogio.elapsed())));
            tecla(dinheiro, k, texto, carimbo(quando));
            quando += 60;
        };
        for (QChar ch : QString::fromLatin1(c.teclas))
            digita(Qt::Key_0 + ch.digitValue(), ch);
        digita(Qt::Key_Return, QStringLiteral("\r"));
        EXPECT_EQ(QApplication::focusWidget(), dinheiro);
        if (c.retidas) {
            EXPECT_EQ(dinheiro->text(), "");
            EXPECT_EQ(concluidas, 0);
            // It says why, and names what was not used.
            EXPECT_TRUE(AvisoMostrado().startsWith(QString::fromUtf8(
                "A janela \"Informe NOME-CPF no Cupom\" fechou sozinha e o que foi digitado logo em seguida não foi "
                "usado. Digite de novo.\nNão usado: ")))
                << AvisoMostrado().toStdString();
            // Right below the field.
            const QRect campo(dinheiro->mapToGlobal(QPoint(0, 0)), dinheiro->size());
            const QRect aviso = AvisoNaTela()->geometry();
            EXPECT_GE(aviso.top(), campo.bottom());
            EXPECT_LE(aviso.top(), campo.bottom() + 8);
            EXPECT_TRUE(aviso.left() <= campo.right() && aviso.right() >= campo.left());
            // The keyboard quiet a second: the cashier types again.
            QTest::qWait(1200);
            EXPECT_FALSE(pdv::ui::TeclasRetidas());
            QTest::keyClicks(dinheiro, QStringLiteral("50"));
        } else {
            EXPECT_EQ(concluidas, 1);
            EXPECT_EQ(AvisoMostrado(), QString());
        }
        EXPECT_EQ(dinheiro->text(), "50");
        dinheiro->clear();
        if (QWidget *a = AvisoNaTela())
            a->close();
        QTest::mouseClick(fechamento.get(), Qt::LeftButton);
    }
}

// On a busy machine the CPF's keys may come before the closing has the
// keyboard back: they are held all the same and the note is below the cash
// amount, the field the closing gives the keyboard to, not in a corner.
TEST_F(Fecha, OAvisoFicaSobOCampoAntesDeOFechamentoTerOTeclado)
{
    AbreDialogo(FechaSozinho::Tipo::Digitacao);
    Acaba();
    ASSERT_FALSE(dialogo->isVisible());
    dinheiro->setFocus();
    QApplication::setActiveWindow(nullptr);
    ASSERT_EQ(QApplication::focusWidget(), nullptr);
    ASSERT_EQ(fechamento->focusWidget(), dinheiro);
    QWindow *janela = fechamento->windowHandle();
    ASSERT_NE(janela, nullptr);
    for (const QString &t : {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("\r")})
        for (const QEvent::Type tipo : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent e(tipo, t == QLatin1String("\r") ? Qt::Key_Return : Qt::Key_0 + t.toInt(), Qt::NoModifier, t);
            QApplication::sendEvent(janela, &e);
        }
    EXPECT_EQ(concluidas, 0);
    ASSERT_NE(AvisoNaTela(), nullptr);
    const QRect campo(dinheiro->mapToGlobal(QPoint(0, 0)), dinheiro->size());
    const QRect aviso = AvisoNaTela()->geometry();
    EXPECT_GE(aviso.top(), campo.bottom());
    EXPECT_LE(aviso.top(), campo.bottom() + 8);
    EXPECT_TRUE(aviso.left() <= campo.right() && aviso.right() >= campo.left());
    AvisoNaTela()->close();
    NoFechamento();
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
    QTest::keyClicks(&venda, QStringLiteral("7891234000071"));
    EXPECT_EQ(venda.text(), "7891234000071");
    fechamento->show();
}

} // namespace
