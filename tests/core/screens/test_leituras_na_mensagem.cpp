// A message over a screen where bar codes are read: a code read on it (or
// typed at the screen beneath and handed over while it is up) is said on it
// as not recorded and its Enter closes nothing; a key typed before it showed
// answers nothing; Enter alone closes it; a message that closes by itself
// waits for the cashier once a code was read on it. Over any other screen a
// message answers as it always did.
#include "core/routines/Mensagens.h"
#include "core/screens/LeiturasNaMensagem.h"
#include "platform/ui/ChamadaServico.h"
#include "platform/ui/Teclado.h"
#include "tests/core/screens/apoio_atencao.h"
#include "tests/support/NoLaco.h"
#include "tests/support/TeclaDoSistema.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace {

// A key event stamped as typed `msAtras` milliseconds ago, as the window
// system stamps the keys it hands over.
void TeclaCarimbada(QWidget *alvo, Qt::Key tecla, qint64 msAtras)
{
    const qint64 agora = pdv::ui::AgoraMs();
    QKeyEvent solta(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
    // Typed now: how the stamps stand against the program's clock.
    solta.setTimestamp(quint64(agora));
    QApplication::sendEvent(alvo, &solta);
    for (const QEvent::Type tipo : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent e(tipo, tecla, Qt::NoModifier, tecla == Qt::Key_Return ? QStringLiteral("\r") : QString());
        e.setTimestamp(quint64(std::max<qint64>(1, agora - msAtras)));
        QApplication::sendEvent(alvo, &e);
    }
}

// "\r" Enter, "\b" Backspace, "\x1b" Esc, "\x01" an Enter typed before the
// message showed; the rest typed as it stands.
void Digita(QWidget *alvo, const QString &teclas)
{
    for (const QChar c : teclas) {
        if (c == QLatin1Char('\r'))
            QTest::keyClick(alvo, Qt::Key_Return);
        else if (c == QLatin1Char('\b'))
            QTest::keyClick(alvo, Qt::Key_Backspace);
        else if (c == QChar(0x1b))
            QTest::keyClick(alvo, Qt::Key_Escape);
        else if (c == QChar(0x01))
            TeclaCarimbada(alvo, Qt::Key_Return, 3000);
        else
            QTest::keyClicks(alvo, QString(c));
    }
}

// The key a scanner types for a character of a code ("\r": Enter).
Qt::Key TeclaDoCodigo(QChar c)
{
    if (c == QLatin1Char('\r'))
        return Qt::Key_Return;
    if (c == QLatin1Char(' '))
        return Qt::Key_Space;
    if (c == QChar(0x1b))
        return Qt::Key_Escape;
    return Qt::Key(Qt::Key_0 + c.digitValue());
}

// `teclas` typed at the window beneath (the sale screen) as a scanner types,
// before the message showed, handed over now.
void DigitaAbaixo(QWidget *janela, const QString &teclas)
{
    pdv::test::EnsinaCarimbos(janela);
    qint64 quando = pdv::ui::AgoraMs() - 4 * teclas.size() - 20;
    for (const QChar c : teclas) {
        for (const QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease})
            pdv::test::TeclaDoSistema(janela, t, TeclaDoCodigo(c), quando);
        quando += 4;
    }
}

// `teclas` typed at `janela` while a wait of the screen runs, as the window
// system hands them over, the wait lasting `depoisMs` more: when the last
// was typed.
qint64 DigitaDuranteAEspera(QWidget *janela, const QString &teclas, int depoisMs = 0)
{
    std::atomic<bool> solta{false};
    qint64 ultima = 0;
    QTimer::singleShot(50, janela, [&] {
        for (const QChar c : teclas) {
            ultima = pdv::ui::AgoraMs();
            for (const QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease})
                pdv::test::TeclaDoSistema(janela, t, TeclaDoCodigo(c), ultima);
        }
        solta = true;
    });
    EXPECT_TRUE(ExecutaSemTravar([&] {
        while (!solta)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(depoisMs));
    }));
    return ultima;
}

class LeiturasNaMensagemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        box = atencao.janela;
        ok = box->findChild<QPushButton *>(QStringLiteral("btnOK"));
        nota = box->findChild<QLabel *>(QStringLiteral("lblNota"));
        ASSERT_TRUE(ok && nota);
        // The screen where codes are read: a code field.
        tela = new QDialog;
        tela->setWindowTitle(QStringLiteral("Vendas"));
        auto *l = new QVBoxLayout(tela);
        campo = new QLineEdit(tela);
        l->addWidget(campo);
        LeiturasNaMensagem::Acompanha(tela);
        tela->show();
        campo->setFocus();
    }
    void TearDown() override { delete tela.data(); }

    struct Depois {
        bool aberta = false; // still on screen after the keys
        QString nota;        // the note shown then
    };
    // `texto` in the attention window; `naMensagem` runs while it is up; a
    // message a fault left up is closed so that the test ends.
    Depois Mostra(const QString &texto, bool fechaAuto, const std::function<void()> &naMensagem)
    {
        Depois d;
        QTimer::singleShot(0, box, [&] {
            naMensagem();
            d.aberta = box->isVisible();
            d.nota = nota->isVisibleTo(box) ? nota->text() : QString();
            if (box->isVisible())
                box->reject();
        });
        MensagemAtencao(texto, QString(), fechaAuto, fechaAuto ? 40 : 10);
        return d;
    }

    // The closing over the sale screen, a screen where codes are read too,
    // its value field with the keyboard.
    std::unique_ptr<QDialog> AbreFechamento(QLineEdit *&valor)
    {
        auto fechamento = std::make_unique<QDialog>(tela);
        fechamento->setWindowTitle(QStringLiteral("Fechamento"));
        valor = new QLineEdit(fechamento.get());
        (new QVBoxLayout(fechamento.get()))->addWidget(valor);
        LeiturasNaMensagem::Acompanha(fechamento.get());
        fechamento->setWindowModality(Qt::ApplicationModal);
        fechamento->show();
        fechamento->activateWindow();
        valor->setFocus();
        EXPECT_TRUE(QTest::qWaitForWindowActive(fechamento.get()));
        pdv::test::EnsinaCarimbos(fechamento.get());
        return fechamento;
    }

    AtencaoDeTeste atencao;
    QPointer<TfrmAtencao> box;
    QPushButton *ok = nullptr;
    QLabel *nota = nullptr;
    QPointer<QDialog> tela;
    QLineEdit *campo = nullptr;
};

} // namespace

TEST_F(LeiturasNaMensagemTest, CodigoLidoNaMensagemEDitoNelaSemFecharNada)
{
    const QString um = QStringLiteral("Lido com esta mensagem na tela e não registrado: %1.\n"
                                      "Tecle Enter para fechá-la e leia-o de novo.");
    const QString varios = QStringLiteral("Lidos com esta mensagem na tela e não registrados: %1.\n"
                                          "Tecle Enter para fechá-la e leia-os de novo.");
    struct Caso {
        const char *nome;
        const char *naMensagem; // typed at the message
        const char *abaixo;     // then typed at the code field beneath it
        bool aberta;
        QString nota;
    };
    const Caso casos[] = {
        {"um código", "7891234000071\r", "", true, um.arg(QStringLiteral("7891234000071"))},
        {"corrigido e outro", "7891234000145\b9\r55\r", "", true,
         varios.arg(QStringLiteral("7891234000149, 55"))},
        {"Enter sozinho fecha", "\r", "", false, {}},
        {"o código e depois Enter", "55\r\r", "", false, {}},
        {"Esc fecha e esquece o começo", "78\x1b", "", false, {}},
        {"Enter digitado antes de ela aparecer", "\x01", "", true, {}},
        {"espaço dentro de um código", "12 3\r", "", true, um.arg(QStringLiteral("12 3"))},
        // Typed at the screen before the message showed, handed over now.
        {"lido na tela de baixo", "", "7891234000149\r\r\x1b", true, um.arg(QStringLiteral("7891234000149"))},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        campo->clear();
        const Depois d = Mostra(QStringLiteral("Troco\r12,50"), false, [&] {
            Digita(ok, QString::fromUtf8(c.naMensagem));
            if (box->isVisible())
                DigitaAbaixo(tela, QString::fromUtf8(c.abaixo));
        });
        EXPECT_EQ(d.aberta, c.aberta);
        if (c.aberta) {
            EXPECT_EQ(d.nota, c.nota);
        }
        // Nothing read reached the field beneath.
        EXPECT_EQ(campo->text(), QString());
    }
}

// The change closes by itself; a code read on it stops that, and the
// change waits, with the code said, for the cashier's own Enter.
TEST_F(LeiturasNaMensagemTest, TrocoComCodigoLidoEsperaACaixa)
{
    box->setIntervaloTimer(20);
    const Depois lido = Mostra(QStringLiteral("Troco\r12,50"), true, [&] {
        Digita(ok, QStringLiteral("7891234000071\r"));
        // Well past its countdown.
        QTest::qWait(800);
    });
    EXPECT_TRUE(lido.aberta);
    EXPECT_TRUE(lido.nota.contains(QStringLiteral("7891234000071"))) << lido.nota.toStdString();
    EXPECT_EQ(ok->text(), QStringLiteral("&OK"));

    // Untouched, it still closes by itself.
    const Depois sozinha = Mostra(QStringLiteral("Troco\r12,50"), true, [&] {
        QTRY_VERIFY_WITH_TIMEOUT(!box->isVisible(), 10000);
    });
    EXPECT_FALSE(sozinha.aberta);
}

// With no screen where codes are read on screen, a message answers as
// always: the Enter after the digits closes it.
TEST_F(LeiturasNaMensagemTest, ForaDaTelaDeLeituraNadaMuda)
{
    tela->hide();
    const Depois d = Mostra(QStringLiteral("Cadastro gravado"), false, [&] { Digita(ok, QStringLiteral("55\r")); });
    EXPECT_FALSE(d.aberta);
}

using pdv::test::NoLacoAte;

// A code scanned during a wait of the closing (the authority's answer),
// typed at the closing as the window system hands it over: once the wait
// is over the closing may be covered by the message that follows (the
// change) or gone (the sale closed). The code reaches neither the closing
// nor the sale screen's field: the message that follows names it, its
// countdown stopped; with no message, one of its own names it over the
// sale screen.
TEST_F(LeiturasNaMensagemTest, CodigoLidoDuranteAEsperaEDitoNaMensagemQueSegue)
{
    const QString kCodigo = QStringLiteral("7891234000071");
    struct Caso {
        const char *nome;
        bool trocoDepois; // the change follows the wait; else the closing goes
    };
    for (const Caso c : {Caso{"o troco depois da espera", true}, Caso{"o fechamento terminou sem mensagem", false}}) {
        SCOPED_TRACE(c.nome);
        campo->clear();
        QLineEdit *valor = nullptr;
        const std::unique_ptr<QDialog> fechamento = AbreFechamento(valor);
        DigitaDuranteAEspera(fechamento.get(), kCodigo + QLatin1Char('\r'));
        if (c.trocoDepois) {
            box->setIntervaloTimer(20);
            bool contando = true;
            const Depois d = Mostra(QStringLiteral("Troco\r12,50"), true, [&] {
                NoLacoAte([&] { return nota->isVisibleTo(box); }, 20000);
                contando = box->findChild<QTimer *>(QStringLiteral("Timer1"))->isActive();
            });
            EXPECT_TRUE(d.aberta);
            EXPECT_FALSE(contando);
            EXPECT_EQ(d.nota, QStringLiteral("Lido durante a espera e não registrado: %1.\n"
                                             "Tecle Enter para fechá-la e leia-o de novo.")
                                  .arg(kCodigo));
        } else {
            fechamento->hide();
            QString mensagem;
            EXPECT_TRUE(NoLacoAte([&] {
                if (box->isVisible()) {
                    mensagem = box->findChild<QPlainTextEdit *>(QStringLiteral("mmMensagem"))->toPlainText();
                    box->reject();
                }
                return !mensagem.isEmpty();
            }, 20000));
            EXPECT_EQ(mensagem,
                      QStringLiteral("Lido durante a espera e não registrado: %1. Leia-o de novo.").arg(kCodigo));
        }
        EXPECT_EQ(valor->text(), QString());
        EXPECT_EQ(campo->text(), QString());
    }
}

// Digits typed at a scanner's pace during the wait as it ended, and no Enter
// after them: no code (a scanner ends each with its Enter); the note beside
// the message says them not used, and the cashier's Enter closes the
// message; it never takes her Enter as theirs. The rest of a code typed at
// the message at once, with its Enter, ends it there, named whole.
TEST_F(LeiturasNaMensagemTest, CodigoPartidoNaEsperaNaoTomaOEnterDaCaixa)
{
    const QString kInicio = QStringLiteral("789123");
    const QString kResto = QStringLiteral("4000071");
    struct Caso {
        const char *nome;
        QString inicio;       // typed during the wait
        int esperaDepoisMs;   // the wait lasts this long after it
        bool restoNaMensagem; // the rest typed at the message at once
        QString nota;         // what the message says before the cashier's Enter; empty: nothing
    };
    const Caso casos[] = {
        {"sem o Enter", kInicio, 0, false, QStringLiteral("Não usado: %1").arg(kInicio)},
        {"o resto chega na mensagem", kInicio, 0, true,
         QStringLiteral("Lido com esta mensagem na tela e não registrado: %1.\n"
                        "Tecle Enter para fechá-la e leia-o de novo.")
             .arg(kInicio + kResto)},
        // No code: her Enter, typed a while after it, closes the message.
        {"so um espaco na espera", QStringLiteral(" "), 1200, false, QString()},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        QLineEdit *valor = nullptr;
        const std::unique_ptr<QDialog> fechamento = AbreFechamento(valor);
        const qint64 ultima = DigitaDuranteAEspera(fechamento.get(), c.inicio, c.esperaDepoisMs);
        // Its countdown runs until the keys of the wait reach it.
        box->setIntervaloTimer(1000);
        QTimer *contagem = box->findChild<QTimer *>(QStringLiteral("Timer1"));
        ASSERT_TRUE(contagem);
        QString notaAntes;
        bool abertaAntes = false;
        const Depois d = Mostra(QStringLiteral("Troco\r12,50"), true, [&] {
            // What was typed during the wait handed over first (it goes out
            // once the screen waits for the cashier, and stops the
            // countdown), as it comes before anything typed later.
            // A space answers nothing (it is said not used) and leaves the
            // countdown as it was; the rest of a code comes while its start
            // is still being read.
            QLabel *naoUsadas = nullptr;
            const auto notaDoTeclado = [&] {
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (w->objectName() == QLatin1String("avisoTeclasRetidas") && w->isVisible() &&
                        static_cast<QLabel *>(w)->text().contains(c.inicio))
                        naoUsadas = static_cast<QLabel *>(w);
                return naoUsadas != nullptr;
            };
            if (c.inicio.trimmed().isEmpty() || c.restoNaMensagem)
                QTest::qWait(c.restoNaMensagem ? 100 : 300);
            else
                NoLacoAte(notaDoTeclado, 20000);
            if (c.restoNaMensagem) {
                // The rest typed right after the first digits, as a scanner
                // types.
                for (const QChar d : kResto + QLatin1Char('\r'))
                    for (const QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease})
                        pdv::test::TeclaDoSistema(box, t, TeclaDoCodigo(d), ultima + 20);
            }
            notaAntes = naoUsadas              ? naoUsadas->text().section(QLatin1Char('\n'), -1)
                        : nota->isVisibleTo(box) ? nota->text()
                                                 : QString();
            abertaAntes = box->isVisible();
            // Her Enter, once she read it, as the window system hands it over.
            QTest::qWait(int(pdv::ui::kReacaoMs) + 100);
            for (const QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease})
                pdv::test::TeclaDoSistema(box, t, Qt::Key_Return, pdv::ui::AgoraMs());
        });
        EXPECT_TRUE(abertaAntes);
        EXPECT_EQ(notaAntes, c.nota);
        EXPECT_FALSE(d.aberta) << "the cashier's Enter did not close the message: " << d.nota.toStdString();
        EXPECT_EQ(valor->text(), QString());
        EXPECT_EQ(campo->text(), QString());
    }
}
