// The wait for the database server: what the cashier reads into it (a bar
// code and its Enter) ends nothing and is not lost without a word; it is
// said on the window as not recorded and kept for the screen that comes
// back, once. So on the message that says the connection is back.
#include "core/screens/FrmEsperaConexao.h"
#include "tests/core/screens/apoio_atencao.h"
#include "tests/support/TeclaDoSistema.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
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

// The message of the connection back, in the real attention window: a code
// scanned as the wait went is said whole on it, and its Enter closes
// nothing; a code read while the message is up is said on it not recorded
// and its Enter closes nothing; Enter alone does. The next message has no
// Enter held.
TEST(EsperaConexao, CodigosLidosComAMensagemDaVoltaSaoDitosNela)
{
    const AtencaoDeTeste atencao;
    TfrmAtencao *box = atencao.janela;
    auto *ok = box->findChild<QPushButton *>(QStringLiteral("btnOK"));
    auto *nota = box->findChild<QLabel *>(QStringLiteral("lblNota"));
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(nota, nullptr);
    // Closes a box a fault left up, so that the test ends.
    const auto fecha = [box](bool &ficou) {
        ficou = box->isVisible();
        if (ficou)
            box->reject();
    };

    // A code scanned as the wait goes: its digits reach the wait (a
    // scanner's, 4 ms apart), its Enter the message. It is said whole on
    // the message, and its Enter closes nothing.
    bool voltou = false;
    qint64 digitado = 0;
    const QString codigo = QStringLiteral("7891234000071");
    QTimer::singleShot(0, [&] {
        QWidget *espera = QApplication::activeModalWidget();
        pdv::test::EnsinaCarimbos(espera);
        digitado = pdv::ui::AgoraMs() - 100;
        for (int i = 0; i < codigo.size(); ++i)
            for (const QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease})
                pdv::test::TeclaDoSistema(espera, t, Qt::Key(Qt::Key_0 + codigo.at(i).digitValue()), digitado + 4 * i);
        voltou = true;
    });
    ASSERT_TRUE(TfrmEsperaConexao::Espera(60000, [&] { return voltou; }, [] { return true; }));

    struct Passo {
        const char *teclas; // "\r" is Enter
        bool aberta;        // the message still up after them
        const char *nota;
    };
    const Passo passos[] = {
        {"7891234000145\b9\r", true,
         "Lidos com esta mensagem na tela e não registrados: 7891234000071, 7891234000149.\nTecle Enter para "
         "fechá-la e leia-os de novo."},
        {"55\r", true,
         "Lidos com esta mensagem na tela e não registrados: 7891234000071, 7891234000149, 55.\nTecle Enter para "
         "fechá-la e leia-os de novo."},
        {"\r", false, nullptr},
    };
    QStringList falhas;
    QTimer::singleShot(0, box, [&] {
        // The scanner's Enter, right after its digits.
        pdv::test::TeclaDoSistema(box, QEvent::KeyPress, Qt::Key_Return, digitado + 4 * codigo.size());
        pdv::test::TeclaDoSistema(box, QEvent::KeyRelease, Qt::Key_Return, digitado + 4 * codigo.size() + 1);
        if (!box->isVisible())
            falhas << QStringLiteral("o Enter do código fechou a mensagem");
        if (!nota->isVisibleTo(box) ||
            nota->text() != QStringLiteral("Lido com esta mensagem na tela e não registrado: 7891234000071.\nTecle "
                                           "Enter para fechá-la e leia-o de novo."))
            falhas << QStringLiteral("nota=") + nota->text();
        for (const Passo &p : passos) {
            for (const QChar c : QString::fromUtf8(p.teclas)) {
                if (c == QLatin1Char('\r'))
                    QTest::keyClick(ok, Qt::Key_Return);
                else if (c == QLatin1Char('\b'))
                    QTest::keyClick(ok, Qt::Key_Backspace);
                else
                    QTest::keyClicks(ok, QString(c));
            }
            if (box->isVisible() != p.aberta)
                falhas << QStringLiteral("%1: aberta=%2").arg(QString::fromUtf8(p.teclas)).arg(box->isVisible());
            if (p.nota && (nota->isVisibleTo(box) ? nota->text() : QString()) != QString::fromUtf8(p.nota))
                falhas << QStringLiteral("%1: nota=%2").arg(QString::fromUtf8(p.teclas), nota->text());
            if (!box->isVisible())
                return;
        }
    });
    TfrmEsperaConexao::MostraVolta(QStringLiteral("A conexão com o banco de dados voltou."));
    bool ficou = false;
    fecha(ficou);
    EXPECT_FALSE(ficou);
    EXPECT_TRUE(falhas.isEmpty()) << falhas.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(box->result(), QDialog::Accepted);

    // A wait that ended with nothing half read: the first Enter answers, and
    // the note of the last message is gone.
    voltou = false;
    QTimer::singleShot(0, [&] { voltou = true; });
    ASSERT_TRUE(TfrmEsperaConexao::Espera(60000, [&] { return voltou; }, [] { return true; }));
    bool notaVelha = true;
    QTimer::singleShot(0, box, [&] {
        notaVelha = nota->isVisibleTo(box);
        QTest::keyClick(ok, Qt::Key_Return);
    });
    TfrmEsperaConexao::MostraVolta(QStringLiteral("A conexão com o banco de dados voltou."));
    fecha(ficou);
    EXPECT_FALSE(ficou);
    EXPECT_FALSE(notaVelha);
}
