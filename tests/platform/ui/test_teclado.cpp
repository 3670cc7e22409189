// The keyboard's one owner: each key goes to what was in front when it was
// typed, a window that is answered takes a key only once it could be read,
// a scanner's burst is a code wherever it lands (typed into a screen's
// field, else named whole, never an answer), Enter presses no button the
// program put the keyboard on after it was typed, and the note about keys
// not used shows only when one was not used. Keys come as the window system
// hands them over: stamped when typed, maybe handed over late.
#include "platform/ui/Teclado.h"

#include "tests/support/TeclaDoSistema.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest/qtestspontaneevent.h>

#include <functional>
#include <memory>

namespace {

using pdv::ui::AgoraMs;
using pdv::ui::kReacaoMs;

// A key as the window system hands it over to `janela`, typed at `quando`.
void Tecla(QWidget *janela, QEvent::Type tipo, int tecla, const QString &texto, qint64 quando,
           bool repeticao = false)
{
    QKeyEvent k(tipo, tecla, Qt::NoModifier, texto, repeticao);
    k.setTimestamp(quint64(std::max<qint64>(1, quando)));
    QSpontaneKeyEvent::setSpontaneous(&k);
    QCoreApplication::instance()->notify(janela->windowHandle(), &k);
}

void Aperta(QWidget *janela, int tecla, const QString &texto, qint64 quando)
{
    Tecla(janela, QEvent::KeyPress, tecla, texto, quando);
    Tecla(janela, QEvent::KeyRelease, tecla, texto, quando + 1);
}

// A scanner: each character `passoMs` after the one before, then Enter;
// handed over once the last was typed (a key is never stamped later than it
// is handed over: the program learns the window system's clock from them).
void Leitor(QWidget *janela, const QString &codigo, qint64 inicio, int passoMs = 4)
{
    const qint64 fim = inicio + codigo.size() * passoMs;
    if (AgoraMs() <= fim)
        QTest::qWait(int(fim - AgoraMs()) + 2);
    qint64 t = inicio;
    for (const QChar c : codigo) {
        Aperta(janela, Qt::Key_0 + c.digitValue(), QString(c), t);
        t += passoMs;
    }
    Aperta(janela, Qt::Key_Return, QStringLiteral("\r"), t);
}

QWidget *Nota()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("avisoTeclasRetidas") && w->isVisible())
            return w;
    return nullptr;
}

// A screen with a field and a button the dialog presses on Enter.
struct Tela {
    std::unique_ptr<QDialog> w = std::make_unique<QDialog>();
    QLineEdit *campo = new QLineEdit(w.get());
    QPushButton *botao = new QPushButton(QStringLiteral("Confirmar"), w.get());
    int apertos = 0;

    Tela()
    {
        auto *l = new QVBoxLayout(w.get());
        l->addWidget(campo);
        l->addWidget(botao);
        QObject::connect(botao, &QPushButton::clicked, [this] { ++apertos; });
    }
    void Mostra()
    {
        w->show();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        campo->setFocus();
        pdv::test::EnsinaCarimbos(w.get());
    }
};

class Teclado : public ::testing::Test {
protected:
    void SetUp() override
    {
        pdv::ui::installTeclado();
        pdv::ui::DefineQuemNomeia([this](QWidget *, const pdv::ui::Leitura &l) {
            nomeados << l.codigo;
            return true;
        });
        pdv::ui::TeclasNaoUsadas();
    }
    void TearDown() override
    {
        pdv::ui::DefineQuemNomeia({});
        if (QWidget *n = Nota())
            n->close();
        // The next case's keys come after this one's bursts.
        QTest::qWait(int(pdv::ui::kLacunaDoLeitorMs) + 50);
    }
    QStringList nomeados;
};

// A question drawn a moment ago is not yet read: Esc or Enter typed within
// the reaction time answers nothing and is said as not used; typed after
// it, it answers. A scanner's burst on it, early or late, is a code named
// whole, never its answer.
TEST_F(Teclado, APerguntaSoTomaOQueFoiTecladoDepoisDeLida)
{
    const struct {
        const char *nome;
        qint64 depoisMs; // typed this long after the question was drawn
        bool leitor;     // a scanner's burst rather than Esc
        bool respondida;
    } casos[] = {
        {"Esc logo", 0, false, false},
        {"Esc aos 80 ms", 80, false, false},
        {"Esc aos 200 ms", 200, false, false},
        {"Esc depois de lida", kReacaoMs + 200, false, true},
        {"leitor aos 100 ms", 100, true, false},
        {"leitor depois de lida", kReacaoMs + 200, true, false},
    };
    Tela tela;
    tela.Mostra();
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        nomeados.clear();
        pdv::ui::TeclasNaoUsadas();
        QMessageBox pergunta(QMessageBox::Question, QStringLiteral("Atenção"), QStringLiteral("Confirma?"),
                             QMessageBox::Yes | QMessageBox::No, tela.w.get());
        pergunta.setDefaultButton(QMessageBox::Yes);
        pdv::ui::SoTeclasDepoisDeMostrada(&pergunta);
        bool aberta = false;
        // Drawn after this (it is not shown yet) ...
        const qint64 antes = AgoraMs();
        QTimer::singleShot(0, &pergunta, [&] {
            ASSERT_TRUE(QTest::qWaitForWindowActive(&pergunta));
            // ... and before this, however busy the machine: a key typed
            // that long after the first was surely typed before it could be
            // read; after the second, surely after.
            const qint64 depois = AgoraMs();
            const qint64 quando = (c.respondida ? depois : antes) + c.depoisMs;
            // Handed over once that moment is past.
            QTest::qWait(int(std::max<qint64>(0, quando - AgoraMs())) + 20);
            if (c.leitor)
                Leitor(&pergunta, QStringLiteral("7891234000071"), quando);
            else
                Aperta(&pergunta, Qt::Key_Escape, QString(), quando);
            QCoreApplication::processEvents();
            aberta = pergunta.isVisible();
            if (aberta)
                pergunta.done(-1);
        });
        const int r = pergunta.exec();
        EXPECT_EQ(aberta, !c.respondida);
        if (c.respondida)
            EXPECT_EQ(r, int(QMessageBox::No));
        if (c.leitor) {
            EXPECT_EQ(nomeados, QStringList{QStringLiteral("7891234000071")});
        } else {
            EXPECT_TRUE(nomeados.isEmpty());
            EXPECT_EQ(pdv::ui::TeclasNaoUsadas(),
                      c.respondida ? QStringList() : QStringList{QStringLiteral("Esc")});
        }
    }
    EXPECT_EQ(tela.apertos, 0);
}

// A code scanned into a screen's field stays there and its Enter goes on
// (the sale screen sells it). A message that comes over the screen in the
// middle of the burst does not split it: what reached the field is taken
// back and the code is named whole, and the Enter closes nothing.
TEST_F(Teclado, UmCodigoNuncaSeDivideEntreJanelas)
{
    Tela tela;
    tela.Mostra();
    tela.botao->setDefault(true);
    Leitor(tela.w.get(), QStringLiteral("7891234000149"), AgoraMs());
    EXPECT_EQ(tela.campo->text(), QStringLiteral("7891234000149"));
    EXPECT_EQ(tela.apertos, 1);
    EXPECT_TRUE(nomeados.isEmpty());
    tela.campo->clear();
    QTest::qWait(int(pdv::ui::kLacunaDoLeitorMs) + 50);

    // The first seven characters reach the field; then the message shows.
    QMessageBox mensagem(QMessageBox::Information, QStringLiteral("Atenção"), QStringLiteral("Troco: 20,11"),
                         QMessageBox::Ok, tela.w.get());
    pdv::ui::SoTeclasDepoisDeMostrada(&mensagem);
    const QString codigo = QStringLiteral("7891234000149");
    qint64 t = AgoraMs() - 100;
    for (int i = 0; i < 7; ++i, t += 4)
        Aperta(tela.w.get(), Qt::Key_0 + codigo.at(i).digitValue(), codigo.mid(i, 1), t);
    EXPECT_EQ(tela.campo->text(), codigo.left(7));
    bool aberta = false;
    QTimer::singleShot(0, &mensagem, [&] {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&mensagem));
        // The scanner went on as the message came: its keys are handed
        // over to the message.
        qint64 u = t;
        for (int i = 7; i < codigo.size(); ++i, u += 4)
            Aperta(&mensagem, Qt::Key_0 + codigo.at(i).digitValue(), codigo.mid(i, 1), u);
        Aperta(&mensagem, Qt::Key_Return, QStringLiteral("\r"), u);
        QCoreApplication::processEvents();
        aberta = mensagem.isVisible();
        mensagem.done(0);
    });
    mensagem.exec();
    EXPECT_TRUE(aberta);
    EXPECT_EQ(nomeados, QStringList{codigo});
    EXPECT_EQ(tela.campo->text(), QString());
    EXPECT_EQ(tela.apertos, 1);
}

// Where characters are commands (a payment screen: 1 picks the card), a
// scanner's burst presses nothing and is named; a person's key, typed on
// its own, does what it says a moment later.
TEST_F(Teclado, OndeCaracteresSaoComandosOLeitorNaoAcionaNada)
{
    QDialog tela;
    auto *credito = new QPushButton(QStringLiteral("1 - Crédito"), &tela);
    (new QVBoxLayout(&tela))->addWidget(credito);
    int pedidos = 0;
    auto *filtro = new QObject(&tela);
    pdv::ui::AntesDeEntregar(filtro, [&](QWidget *alvo, QKeyEvent *k) {
        if (alvo && alvo->window() == &tela && k->key() == Qt::Key_1) {
            ++pedidos;
            return true;
        }
        return false;
    });
    tela.show();
    tela.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&tela));
    credito->setFocus();
    pdv::test::EnsinaCarimbos(&tela);
    QTest::qWait(int(kReacaoMs) + 50);
    Leitor(&tela, QStringLiteral("2000001002003"), AgoraMs());
    QTest::qWait(int(pdv::ui::kLacunaDoLeitorMs) + 200);
    EXPECT_EQ(pedidos, 0);
    EXPECT_EQ(nomeados, QStringList{QStringLiteral("2000001002003")});
    Aperta(&tela, Qt::Key_1, QStringLiteral("1"), AgoraMs());
    EXPECT_TRUE(QTest::qWaitFor([&] { return pedidos == 1; }, 2000));
}

// Enter typed while the screen waited, handed over once the program put
// the keyboard on a button (the payment buttons back after a refusal),
// presses nothing: the cashier never saw that button there. Enter on a
// button she moved to herself presses it.
TEST_F(Teclado, EnterNaoApertaOBotaoQueOProgramaAcabouDeFocar)
{
    Tela tela;
    tela.Mostra();
    QTest::qWait(int(kReacaoMs) + 50);
    const qint64 digitada = AgoraMs();
    QTest::qWait(50);
    tela.botao->setFocus(Qt::OtherFocusReason);
    Aperta(tela.w.get(), Qt::Key_Return, QStringLiteral("\r"), digitada);
    EXPECT_EQ(tela.apertos, 0);
    EXPECT_EQ(pdv::ui::TeclasNaoUsadas(), QStringList{QStringLiteral("Enter")});
    ASSERT_NE(Nota(), nullptr);
    EXPECT_TRUE(Nota()->testAttribute(Qt::WA_TransparentForMouseEvents));

    tela.campo->setFocus(Qt::OtherFocusReason);
    QTest::qWait(int(kReacaoMs) + 200);
    Aperta(tela.w.get(), Qt::Key_Tab, QString(), AgoraMs());
    ASSERT_EQ(QApplication::focusWidget(), tela.botao);
    Aperta(tela.w.get(), Qt::Key_Return, QStringLiteral("\r"), AgoraMs());
    EXPECT_EQ(tela.apertos, 1);
}

// A key held down since before a window came (its press went elsewhere):
// its repeats and its release answer nothing there, and say nothing
// either; a key pressed once it can be read is its own.
TEST_F(Teclado, TeclaSeguradaDeAntesNaoRespondeNemAvisa)
{
    Tela tela;
    tela.Mostra();
    QTest::qWait(int(kReacaoMs) + 50);
    // Held on the screen's button, which it presses once.
    tela.botao->setFocus(Qt::TabFocusReason);
    QTest::qWait(int(kReacaoMs) + 50);
    Tecla(tela.w.get(), QEvent::KeyPress, Qt::Key_Return, QStringLiteral("\r"), AgoraMs());
    EXPECT_EQ(tela.apertos, 1);
    QMessageBox mensagem(QMessageBox::Information, QStringLiteral("Atenção"), QStringLiteral("Impresso?"),
                         QMessageBox::Ok, tela.w.get());
    pdv::ui::SoTeclasDepoisDeMostrada(&mensagem);
    bool aberta = false;
    QStringList naoUsadas;
    QTimer::singleShot(0, &mensagem, [&] {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&mensagem));
        QTest::qWait(int(kReacaoMs) + 100);
        for (int i = 0; i < 5; ++i) {
            Tecla(&mensagem, QEvent::KeyRelease, Qt::Key_Return, QStringLiteral("\r"), AgoraMs(), true);
            Tecla(&mensagem, QEvent::KeyPress, Qt::Key_Return, QStringLiteral("\r"), AgoraMs(), true);
        }
        Tecla(&mensagem, QEvent::KeyRelease, Qt::Key_Return, QStringLiteral("\r"), AgoraMs());
        QCoreApplication::processEvents();
        aberta = mensagem.isVisible();
        naoUsadas = pdv::ui::TeclasNaoUsadas();
        Aperta(&mensagem, Qt::Key_Return, QStringLiteral("\r"), AgoraMs());
    });
    mensagem.exec();
    EXPECT_TRUE(aberta);
    EXPECT_TRUE(naoUsadas.isEmpty()) << naoUsadas.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(Nota(), nullptr);
    EXPECT_FALSE(mensagem.isVisible());
    EXPECT_EQ(tela.apertos, 1);
}

// What the cashier types right after the key that opens a screen (F5 and
// the amount) is that screen's, even before it is drawn; a window that
// shows up by itself (a message of a timer) takes nothing typed before.
TEST_F(Teclado, OQueSeDigitaDepoisDaTeclaQueAbriuATelaEDela)
{
    Tela tela;
    tela.Mostra();
    QTest::qWait(int(kReacaoMs) + 50);
    std::unique_ptr<Tela> fechamento;
    qint64 digitadoEm = -1;
    auto *f5 = new QShortcut(QKeySequence(Qt::Key_F5), tela.w.get());
    QObject::connect(f5, &QShortcut::activated, [&] {
        fechamento = std::make_unique<Tela>();
        fechamento->w->setParent(tela.w.get(), Qt::Dialog);
        fechamento->w->setWindowModality(Qt::ApplicationModal);
        // Typed before the screen is even shown, handed over after.
        digitadoEm = AgoraMs();
        fechamento->w->show();
    });
    Aperta(tela.w.get(), Qt::Key_F5, QString(), AgoraMs());
    ASSERT_TRUE(fechamento);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fechamento->w.get()));
    fechamento->campo->setFocus();
    Aperta(fechamento->w.get(), Qt::Key_5, QStringLiteral("5"), digitadoEm + 1);
    Aperta(fechamento->w.get(), Qt::Key_0, QStringLiteral("0"), digitadoEm + 150);
    EXPECT_EQ(fechamento->campo->text(), QStringLiteral("50"));
    EXPECT_EQ(tela.campo->text(), QString());
    fechamento->w->hide();
}

// An amount typed briskly into a list whose cell opens its editor on the
// first key (the closing's payments): the first digit opens the editor and
// the ones typed after it go into it, none lost, none into the next row.
TEST_F(Teclado, ValorDigitadoDepressaNaListaEntraInteiro)
{
    QDialog tela;
    auto *lista = new QTableWidget(2, 1, &tela);
    lista->setEditTriggers(QAbstractItemView::AnyKeyPressed);
    lista->setItem(0, 0, new QTableWidgetItem(QStringLiteral("0,00")));
    lista->setItem(1, 0, new QTableWidgetItem(QStringLiteral("0,00")));
    (new QVBoxLayout(&tela))->addWidget(lista);
    tela.show();
    tela.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&tela));
    lista->setFocus();
    lista->setCurrentCell(0, 0);
    pdv::test::EnsinaCarimbos(&tela);
    QTest::qWait(int(kReacaoMs) + 50);
    // "100", a key every 150 ms, as a cashier types an amount.
    const qint64 inicio = AgoraMs();
    for (int i = 0; i < 3; ++i) {
        QTest::qWait(int(std::max<qint64>(0, inicio + i * 150 - AgoraMs())));
        const QString c = QStringLiteral("100").mid(i, 1);
        Aperta(&tela, Qt::Key_0 + c.at(0).digitValue(), c, AgoraMs());
    }
    QTest::qWait(int(pdv::ui::kLacunaDoLeitorMs) + 300);
    // In the first row: still in its editor, or already in the cell.
    EXPECT_EQ(lista->currentRow(), 0);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    const QString valor = editor && editor->parentWidget() == lista->viewport() ? editor->text() : lista->item(0, 0)->text();
    EXPECT_EQ(valor.toStdString(), "100");
    EXPECT_EQ(lista->item(1, 0)->text().toStdString(), "0,00");
}

// A code with capital letters, as a scanner types it (Shift down and up
// around each letter), read while a question shows: named whole, never in
// pieces, and none of its letters given to the question.
TEST_F(Teclado, CodigoComMaiusculasNaPerguntaENomeadoInteiro)
{
    Tela tela;
    tela.Mostra();
    QMessageBox pergunta(QMessageBox::Question, QStringLiteral("Atenção"), QStringLiteral("Abrir o caixa?"),
                         QMessageBox::Yes | QMessageBox::No, tela.w.get());
    pdv::ui::SoTeclasDepoisDeMostrada(&pergunta);
    QStringList naoUsadas;
    QTimer::singleShot(0, &pergunta, [&] {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&pergunta));
        QTest::qWait(int(kReacaoMs) + 100);
        const QString codigo = QStringLiteral("AB12345678");
        qint64 t = AgoraMs();
        QTest::qWait(int(codigo.size() * 3 * 3 + 5));
        for (const QChar c : codigo) {
            if (c.isUpper()) {
                Tecla(&pergunta, QEvent::KeyPress, Qt::Key_Shift, QString(), t++);
                QKeyEvent k(QEvent::KeyPress, Qt::Key_A + (c.unicode() - u'A'), Qt::ShiftModifier, QString(c));
                k.setTimestamp(quint64(t++));
                QSpontaneKeyEvent::setSpontaneous(&k);
                QCoreApplication::instance()->notify(pergunta.windowHandle(), &k);
                Tecla(&pergunta, QEvent::KeyRelease, Qt::Key_Shift, QString(), t++);
            } else {
                Aperta(&pergunta, Qt::Key_0 + c.digitValue(), QString(c), t);
                t += 3;
            }
        }
        Aperta(&pergunta, Qt::Key_Return, QStringLiteral("\r"), t);
        QTest::qWait(int(pdv::ui::kLacunaDoLeitorMs) + 300);
        naoUsadas = pdv::ui::TeclasNaoUsadas();
        if (pergunta.isVisible())
            pergunta.done(0);
    });
    pergunta.exec();
    EXPECT_EQ(nomeados.join(QLatin1Char('|')).toStdString(), "AB12345678");
    EXPECT_EQ(naoUsadas.join(QLatin1Char('|')).toStdString(), "AB12345678");
}

} // namespace
