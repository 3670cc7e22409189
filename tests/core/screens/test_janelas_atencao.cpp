/*
 * Drives the attention window, the support window opened from it and the status window as real
 * widgets, checking their texts, buttons, countdown and keys. A fixture gives each attention test
 * its own program folder and a fixed station identity. Some tests build a window and call Prepara
 * before show; others go through MensagemAtencao, which returns only when the shared window has
 * closed, so whatever must happen meanwhile is queued on a timer first. Tests that reach the
 * support layer install a recorder in its place and put the former one back at the end.
 */
#include "core/routines/ISuporte.h"
#include "core/routines/Mensagens.h"
#include "core/routines/untFuncoes.h"
#include "core/screens/FrmAtencao.h"
#include "core/screens/FrmStatus.h"
#include "core/screens/FrmSuporte.h"
#include "platform/ui/PromptService.h"
#include "platform/ui/Teclado.h"
#include "tests/support/TeclaDoSistema.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace {

// Fields not set here stay empty on purpose: the e-mail test expects bare labels such as "Bairro:
// " for them. A test that needs another identity changes a copy of this one.
IdentificacaoEstacao estacao(const QString &idRemoto = QString())
{
    IdentificacaoEstacao id;
    id.sIdRemoto = idRemoto;
    id.iCodUsuario = 3;
    id.sNomeUsuario = QStringLiteral("MARIA");
    id.iCodCaixa = 1;
    id.iIdCaixa = 7;
    id.sNomeFantasia = QStringLiteral("Mercado Bom Preço");
    id.sRazaoSocial = QStringLiteral("Mercado Ltda");
    id.sEndereco = QStringLiteral("Rua São João, 10");
    id.sNomeComputador = QStringLiteral("CAIXA01");
    // The blanks around the version tell two uses apart: the window's label is expected trimmed,
    // "[2.0.1]", while the e-mail line is built from the value with its blanks.
    id.sVersao = QStringLiteral(" 2.0.1 ");
    // The system name decides who gets the support e-mail: with this one the second mailbox is
    // added to the first, with "OUTRO" only the first is used.
    id.sSistema = QStringLiteral("PAF_ZELKOR");
    return id;
}

// What these tests touch outlives a single test: the PDV_HOME variable, the identity source, which
// is static, and the window CriaFrmAtencao keeps. Anything SetUp changes there has to be undone in
// TearDown.
class Janelas : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A program folder of its own: the support addresses are settings.
        homeAntes = qgetenv("PDV_HOME");
        qputenv("PDV_HOME", pasta.path().toLocal8Bit());
        ReiniciaPastaProgramaIni();
        TfrmAtencao::setFonteIdentificacao([] { return estacao(); });
    }
    void TearDown() override
    {
        // The window from CriaFrmAtencao is reused by later calls, so without this a test would
        // inherit the settings of the one before, such as the 5 ms tick of the auto-closing test.
        DestroiFrmAtencao();
        TfrmAtencao::setFonteIdentificacao({});
        ReiniciaPastaProgramaIni();
        // A null array means the variable did not exist, an empty one that it existed without a
        // value. Testing isEmpty() instead would remove a variable that was set to nothing.
        if (homeAntes.isNull())
            qunsetenv("PDV_HOME");
        else
            qputenv("PDV_HOME", homeAntes);
    }
    // Both keys are written on every call, so an empty argument replaces the address of an earlier
    // call instead of leaving it in force.
    static void EnderecosSuporte(const QString &primeiro, const QString &segundo)
    {
        const QString ini = QStringLiteral("VidOdo.ini"), secao = QStringLiteral("EmailSuporte");
        GravaValorIni(ini, secao, QStringLiteral("Destinatario"), primeiro);
        GravaValorIni(ini, secao, QStringLiteral("Destinatario2"), segundo);
    }
    // A new fixture object is built for each test, so each gets an empty folder, deleted with the
    // object after TearDown has run.
    QTemporaryDir pasta;
    QByteArray homeAntes;

    // Looks a widget up by type and object name. A missing one is reported with EXPECT, since
    // ASSERT cannot be used in a function that returns a value; the test therefore goes on and the
    // caller receives null.
    template <class T>
    static T *filho(QObject *w, const char *nome)
    {
        T *c = w->findChild<T *>(QString::fromLatin1(nome));
        EXPECT_NE(c, nullptr) << nome;
        return c;
    }
};

} // namespace

TEST_F(Janelas, MessageLinesSplitAtCarriageReturnsWithoutEmptyLines)
{
    TfrmAtencao w;
    // The first text mixes the cases: "\r" ends a line, the two blanks before "detalhe" are
    // dropped, and the run "\r\r\r\n" gives only empty pieces, which vanish. Three lines remain.
    w.Prepara(QStringLiteral("Erro ao Inserir Telefone!\r  detalhe\r\r\r\nfim"), QStringLiteral("outro\rtexto"), false, 12);
    w.show();
    auto *mm = filho<QPlainTextEdit>(&w, "mmMensagem");
    auto *mm2 = filho<QPlainTextEdit>(&w, "mmMensagem2");
    EXPECT_EQ(mm->toPlainText(), QStringLiteral("Erro ao Inserir Telefone!\ndetalhe\nfim"));
    EXPECT_EQ(mm->font().pointSize(), 12);
    EXPECT_EQ(mm2->toPlainText(), QStringLiteral("outro\ntexto"));
    EXPECT_TRUE(mm->isVisible());
    // The second text is loaded into its own box but stays out of sight, so its content is checked
    // without it being shown.
    EXPECT_FALSE(mm2->isVisible());
    EXPECT_TRUE(mm->isReadOnly());
    EXPECT_FALSE(filho<QTabWidget>(&w, "pc")->tabBar()->isVisible());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Atenção"));
    EXPECT_EQ(w.height(), 360);
    // Every button shown says what it does: none is an empty box beside "E-mail".
    for (const char *visivel : {"btnOK", "btnEnviarEmail", "btnSuporte", "AdvGlowButton1"}) {
        EXPECT_TRUE(filho<QPushButton>(&w, visivel)->isVisible()) << visivel;
        EXPECT_FALSE(filho<QPushButton>(&w, visivel)->text().remove(QLatin1Char('&')).trimmed().isEmpty()) << visivel;
    }
    EXPECT_EQ(filho<QPushButton>(&w, "btnSuporte")->text(), QStringLiteral("Suporte"));
    for (const char *oculto : {"btnSim", "btnNao", "btnCancelar", "btnWhatsSuporte", "btnSituacaoSefaz"})
        EXPECT_FALSE(filho<QPushButton>(&w, oculto)->isVisible()) << oculto;
    EXPECT_EQ(filho<QPushButton>(&w, "btnOK")->text(), QStringLiteral("&OK"));
    EXPECT_EQ(filho<QPushButton>(&w, "AdvGlowButton1")->text(), QStringLiteral("Copiar Texto Erro"));
    w.close();
}

TEST_F(Janelas, StationLabelsWithAndWithoutRemoteId)
{
    struct Caso {
        QString idRemoto;
        QString esperado;
    };
    // Without a remote id the whole "Remoto: [...]" part is left out rather than shown empty. With
    // one, the outer blanks go and the inner one stays: " 123 456 " becomes "[123 456]".
    const Caso casos[] = {
        {QString(), QStringLiteral("Usu: [3]MARIA CX: [1/7] Fant: Mercado Bom Preço")},
        {QStringLiteral(" 123 456 "), QStringLiteral("Remoto: [123 456] Usu: [3]MARIA CX: [1/7] Fant: Mercado Bom Preço")},
    };
    for (const Caso &c : casos) {
        // The lambda refers to the loop's own c, so it serves this pass only; the next pass or
        // TearDown replaces it.
        TfrmAtencao::setFonteIdentificacao([&] { return estacao(c.idRemoto); });
        TfrmAtencao w;
        w.Prepara(QStringLiteral("x"), QString(), false, 10);
        w.show();
        EXPECT_EQ(filho<QLabel>(&w, "lblMensagem")->text(), c.esperado);
        EXPECT_EQ(filho<QLabel>(&w, "lblMensagem2")->text(), QStringLiteral("Comp.: [CAIXA01] Versão: [2.0.1] "));
        w.close();
    }
}

// Each tick of Timer1 driven by hand: "&OK [5]" down to "&OK [0]", closed
// on the seventh.
TEST_F(Janelas, CountdownFromFiveToZeroThenCloses)
{
    TfrmAtencao w;
    auto *ok = filho<QPushButton>(&w, "btnOK");
    auto *timer = filho<QTimer>(&w, "Timer1");
    // At this default of one second, the seven ticks traced below mean that an auto-closing
    // message stays up for about seven seconds.
    EXPECT_EQ(timer->interval(), 1000);
    w.Prepara(QStringLiteral("Troco: 5,00"), QString(), true, 10);
    w.setIntervaloTimer(60000); // only the hand-driven ticks count here
    w.show();
    // The count starts one above the first caption, because the first tick already shows 5. The
    // sixth shows 0 with the window still open.
    EXPECT_EQ(w.iTempo, 6);
    EXPECT_TRUE(timer->isActive());
    for (int esperado = 5; esperado >= 0; --esperado) {
        w.Timer1Timer();
        EXPECT_EQ(ok->text(), QStringLiteral("&OK [%1]").arg(esperado));
        EXPECT_TRUE(w.isVisible());
    }
    w.Timer1Timer();
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(w.result(), QDialog::Accepted);
}

TEST_F(Janelas, WithoutAutoCloseNoCountdown)
{
    TfrmAtencao w;
    w.Prepara(QStringLiteral("x"), QString(), false, 10);
    w.show();
    EXPECT_FALSE(filho<QTimer>(&w, "Timer1")->isActive());
    w.close();
}

TEST_F(Janelas, FocusLeavingOkStopsTheCountdown)
{
    TfrmAtencao w;
    w.Prepara(QStringLiteral("x"), QString(), true, 10);
    w.setIntervaloTimer(60000);
    w.show();
    w.activateWindow();
    // A widget has keyboard focus only in the active window, so both waits must succeed before
    // focus can be seen to leave the button.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    auto *ok = filho<QPushButton>(&w, "btnOK");
    ASSERT_TRUE(QTest::qWaitFor([&] { return ok->hasFocus(); }, 5000));
    // One tick puts the counter on the caption first; otherwise the plain "&OK" expected after the
    // focus moves would prove nothing.
    w.Timer1Timer();
    EXPECT_EQ(ok->text(), QStringLiteral("&OK [5]"));
    filho<QPushButton>(&w, "AdvGlowButton1")->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(filho<QTimer>(&w, "Timer1")->isActive());
    EXPECT_EQ(ok->text(), QStringLiteral("&OK"));
    w.close();
}

// The whole path: MensagemAtencao through the Qt prompt service into the
// attention window, which closes by itself on a short tick.
TEST_F(Janelas, AutoClosingMessageReturnsByItself)
{
    TfrmAtencao *w = CriaFrmAtencao();
    ASSERT_EQ(w, frmAtencao.data());
    EXPECT_EQ(CriaFrmAtencao(), w); // created once, reused
    w->setIntervaloTimer(5);
    bool travou = false;
    // MensagemAtencao blocks until the window closes, so a countdown that never ended would hang
    // the run. This shot closes the window after 20 s and records it in travou. With w as its
    // context, it is dropped if the window is destroyed first.
    QTimer::singleShot(20000, w, [&] {
        if (w->isVisible()) {
            travou = true;
            w->reject();
        }
    });
    QStringList legendas;
    auto *ok = filho<QPushButton>(w, "btnOK");
    // Slots run in the order they were connected, so this one reads the caption after the window's
    // own handler has changed it. The seventh tick closes without writing a new caption, hence the
    // second "&OK [0]" in the list.
    QObject::connect(filho<QTimer>(w, "Timer1"), &QTimer::timeout, w, [&] { legendas << ok->text(); });
    MensagemAtencao(QStringLiteral("CUPOM FISCAL EMITIDO EM CONTIGÊNCIA"), QString(), true, 10);
    EXPECT_FALSE(travou);
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(legendas, (QStringList{"&OK [5]", "&OK [4]", "&OK [3]", "&OK [2]", "&OK [1]", "&OK [0]", "&OK [0]"}));
    // No second text was given, and the second box then holds the message itself.
    EXPECT_EQ(filho<QPlainTextEdit>(w, "mmMensagem2")->toPlainText(), QStringLiteral("CUPOM FISCAL EMITIDO EM CONTIGÊNCIA"));
}

TEST_F(Janelas, SefazCaptureCrashMessageClosesAtOnce)
{
    TfrmAtencao *w = CriaFrmAtencao();
    bool travou = false;
    QTimer::singleShot(20000, w, [&] {
        if (w->isVisible()) {
            travou = true;
            w->reject();
        }
    });
    MensagemAtencao(QStringLiteral("Tela: frmCapturaSefaz\rAccess violation at address 0"));
    EXPECT_FALSE(travou);
    // The rescue timer above also ends in Rejected, so this result counts only together with
    // travou being false.
    EXPECT_EQ(w->result(), QDialog::Rejected);
}

TEST_F(Janelas, CopyButtonPutsTheMessageOnTheClipboard)
{
    TfrmAtencao w;
    w.Prepara(QStringLiteral("linha 1\rlinha 2"), QString(), false, 10);
    w.show();
    filho<QPushButton>(&w, "AdvGlowButton1")->click();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("linha 1\nlinha 2"));
    w.close();
}

TEST_F(Janelas, EmailButtonSendsTheMessageAndSaysWhetherItWent)
{
    SuporteRegistrado suporte;
    // The recorder is a local object, so the former layer must be put back before the test
    // returns, or a pointer to a dead object would stay installed.
    ISuporte *antes = InstalaSuporte(&suporte);
    ScriptedPromptService prompt;
    TfrmAtencao w;
    EnderecosSuporte(QStringLiteral("suporte@loja.test"), QStringLiteral("plantao@loja.test"));
    w.Prepara(QStringLiteral("Erro de Descricao: '\rfim"), QString(), false, 10);
    w.show();
    auto *email = filho<QPushButton>(&w, "btnEnviarEmail");

    // Not sent: the layer's reason is said; sent: "Email Enviado".
    suporte.motivoEmail = QStringLiteral("Email não enviado!\rServidor fora do ar");
    email->click();
    ASSERT_EQ(suporte.emails.size(), 1);
    // The failure reason is left set on purpose: the second click must say "Email Enviado" and
    // ignore it.
    suporte.resultadoEmail = true;
    email->click();
    EXPECT_EQ(prompt.textos(PromptKind::Atencao),
              (QStringList{QStringLiteral("Email não enviado!\rServidor fora do ar"), QStringLiteral("Email Enviado")}));

    // Taken after the last click, since another entry added to the list could move the earlier
    // ones and leave the reference dangling.
    const EmailSuporte &e = suporte.emails[0];
    EXPECT_EQ(e.sPara, QStringLiteral("suporte@loja.test;plantao@loja.test"));
    EXPECT_EQ(e.sAssunto, QStringLiteral("Erro do Sistema"));
    // The company lines go through the shared accent remover.
    const QStringList esperado = {
        QString(),
        RemoveAcentos(QStringLiteral("Empresa: Mercado Ltda")),
        RemoveAcentos(QStringLiteral("Fantasia: Mercado Bom Preço")),
        RemoveAcentos(QStringLiteral("Endereço: Rua São João, 10")),
        RemoveAcentos(QStringLiteral("Bairro: ")),
        RemoveAcentos(QStringLiteral("Cidade: ")),
        RemoveAcentos(QStringLiteral("Estado: ")),
        RemoveAcentos(QStringLiteral("Cep: ")),
        RemoveAcentos(QStringLiteral("Email: ")),
        RemoveAcentos(QStringLiteral("Versão:  2.0.1 ")),
        QString(),
        QStringLiteral("Esta mensagem refere-se ao Erro"),
        QString(),
        QStringLiteral("Erro de Descricao: '"),
        QStringLiteral("fim"),
        QString(),
    };
    // The expected lines pass through the same RemoveAcentos as the e-mail, so a broken remover
    // would match itself. This literal pins its result.
    EXPECT_EQ(esperado[3], QStringLiteral("Endereco: Rua Sao Joao, 10"));
    EXPECT_EQ(e.linhas, esperado);

    TfrmAtencao::setFonteIdentificacao([] {
        IdentificacaoEstacao id = estacao();
        id.sSistema = QStringLiteral("OUTRO");
        return id;
    });
    EXPECT_EQ(w.MontaEmailSuporte().sPara, QStringLiteral("suporte@loja.test"));
    // Only the second mailbox set: it alone, for this brand too.
    EnderecosSuporte(QString(), QStringLiteral("plantao@loja.test"));
    // The window was not prepared again, so addresses and identity are read when the e-mail is
    // built. For "OUTRO" an empty first mailbox leaves no recipient; for the usual system the
    // second stands alone, with no leading ";".
    EXPECT_EQ(w.MontaEmailSuporte().sPara, QString());
    TfrmAtencao::setFonteIdentificacao([] { return estacao(); });
    EXPECT_EQ(w.MontaEmailSuporte().sPara, QStringLiteral("plantao@loja.test"));
    w.close();
    InstalaSuporte(antes);
}

TEST_F(Janelas, SupportWindowButtonsCallTheSupportLayer)
{
    SuporteRegistrado suporte;
    ISuporte *antes = InstalaSuporte(&suporte);
    TfrmAtencao w;
    w.Prepara(QStringLiteral("x"), QString(), false, 10);
    w.show();
    // The click on btnSuporte returns only after the support window closes, so this is queued
    // beforehand and runs while that window is up. Its final close() lets the click return.
    QTimer::singleShot(0, &w, [&] {
        ASSERT_NE(frmSuporte, nullptr);
        TfrmSuporte *s = frmSuporte;
        EXPECT_EQ(s->windowTitle(), QStringLiteral("Suporte"));
        filho<QPushButton>(s, "btnTeamViewer")->click();
        filho<QPushButton>(s, "btnVAzurUded")->click();
        filho<QPushButton>(s, "btnAnyDesk")->click();
        EXPECT_FALSE(filho<QPushButton>(s, "btnAnyDesk")->isVisible());
        EXPECT_EQ(filho<QPushButton>(s, "btnTeamViewer")->property("Tag").toInt(), 100);
        // Each visible button says what it opens: no blank buttons.
        EXPECT_EQ(filho<QPushButton>(s, "btnTeamViewer")->text(), QStringLiteral("TeamViewer"));
        EXPECT_EQ(filho<QPushButton>(s, "btnVAzurUded")->text(), QStringLiteral("Suporte Remoto"));
        s->close();
    });
    filho<QPushButton>(&w, "btnSuporte")->click();
    EXPECT_EQ(frmSuporte, nullptr); // freed on close
    EXPECT_EQ(suporte.chamadas, (QStringList{"AbreTeamViewer", "AbreSuporteRemoto", "AbreAnyDesk"}));
    w.close();
    InstalaSuporte(antes);
}

TEST(JanelaStatus, ShowsTheStepAndFreesItselfOnClose)
{
    TfrmStatus *s = TfrmStatus::Mostra(QStringLiteral("Enviando NFC-e..."));
    ASSERT_EQ(s, frmStatus.data());
    EXPECT_TRUE(s->isVisible());
    EXPECT_TRUE(s->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(s->windowTitle(), QStringLiteral("Comunicação com WebService"));
    auto *lbl = s->findChild<QLabel *>(QStringLiteral("lblStatus"));
    ASSERT_NE(lbl, nullptr);
    EXPECT_EQ(lbl->text(), QStringLiteral("Enviando NFC-e..."));
    EXPECT_EQ(lbl->font().pixelSize(), 16);

    TfrmStatus::Esconde();
    EXPECT_FALSE(s->isVisible());
    EXPECT_EQ(TfrmStatus::Mostra(QStringLiteral("Consultando")), s); // reused between calls
    EXPECT_EQ(lbl->text(), QStringLiteral("Consultando"));

    s->close();
    // Closing only schedules the deletion, which needs the event loop to run, so the guarded
    // pointer turns null a little later. Neither s nor lbl may be used after the close.
    EXPECT_TRUE(QTest::qWaitFor([] { return frmStatus.isNull(); }, 5000));
}

// The message that follows a print, a wait or another window is closed only
// by a key pressed once it shows: not by one typed before (handed over late
// by a busy machine), nor by a key held down since, in the window before or
// in this same window shown the time before (it is one window, shown again
// for each message).
TEST_F(Janelas, OnlyAKeyPressedOnceTheMessageShowsClosesIt)
{
    TfrmAtencao *w = CriaFrmAtencao();
    constexpr QEvent::Type P = QEvent::KeyPress, S = QEvent::KeyRelease;
    // Before it showed; as it showed; once it could be read.
    enum Quando { Antes, Logo, Depois };
    struct Tecla {
        QEvent::Type tipo;
        Qt::Key tecla;
        Quando quando;
        bool repeticao;
    };
    // Just one row, "Enter depois", expects the window to close. It keeps the others honest: a
    // window deaf to every key would otherwise pass them all.
    const struct {
        const char *nome;
        std::vector<Tecla> teclas;
        bool fechada;
    } casos[] = {
        {"Enter digitado antes", {{P, Qt::Key_Return, Antes, false}, {S, Qt::Key_Return, Antes, false}}, false},
        {"Esc digitado antes", {{P, Qt::Key_Escape, Antes, false}, {S, Qt::Key_Escape, Antes, false}}, false},
        {"Enter segurado desde antes",
         {{S, Qt::Key_Return, Depois, true}, {P, Qt::Key_Return, Depois, true}, {S, Qt::Key_Return, Depois, true},
          {P, Qt::Key_Return, Depois, true}, {S, Qt::Key_Return, Depois, false}},
         false},
        {"Espaço apertado antes, solto depois", {{P, Qt::Key_Space, Antes, false}, {S, Qt::Key_Space, Depois, false}},
         false},
        {"Enter depois", {{P, Qt::Key_Return, Depois, false}, {S, Qt::Key_Return, Depois, false}}, true},
        // Typed as it was drawn: nobody reads a message that fast.
        {"Enter logo que aparece", {{P, Qt::Key_Return, Logo, false}, {S, Qt::Key_Return, Logo, false}}, false},
        // Pressed at the message before, and held into this one.
        {"Enter segurado da mensagem anterior", {{P, Qt::Key_Return, Depois, true}}, false},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        // A stamp 5 ms before the message is requested, held at 1 or more: a clock reading 3 would
        // otherwise give -2.
        const qint64 antes = std::max<qint64>(1, pdv::ui::AgoraMs() - 5);
        bool fechada = true;
        QTimer::singleShot(0, w, [&] {
            ASSERT_TRUE(w->isVisible());
            pdv::test::EnsinaCarimbos(w);
            const qint64 vista = pdv::ui::AgoraMs();
            const bool depois = std::any_of(c.teclas.begin(), c.teclas.end(),
                                            [](const Tecla &t) { return t.quando == Depois; });
            // Keys marked Depois must come after the reaction time, with 150 ms to spare. Rows
            // without such a key skip the wait, so their keys arrive as soon as the window is up.
            if (depois)
                QTest::qWait(int(pdv::ui::kReacaoMs) + 150);
            // Every key is delivered to the visible window; what differs is its time stamp. An
            // Antes key thus stands for one typed earlier and handed over late, which must be
            // judged by when it was pressed.
            for (const Tecla &t : c.teclas)
                pdv::test::TeclaDoSistema(w, t.tipo, t.tecla,
                                          t.quando == Antes  ? antes
                                          : t.quando == Logo ? vista
                                                             : pdv::ui::AgoraMs(),
                                          t.repeticao);
            QCoreApplication::processEvents();
            fechada = !w->isVisible();
            // A window still open has to be closed by hand, or MensagemAtencao would never return
            // and the next row would not run.
            if (!fechada)
                w->reject();
        });
        MensagemAtencao(QStringLiteral("Processo Concluído"));
        EXPECT_EQ(fechada, c.fechada);
    }
}
