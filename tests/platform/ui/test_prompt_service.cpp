/*
 * Exercises a prompt service in two forms: a scripted one that answers from a queue and a Qt one
 * that puts up real dialogs. Scripted cases queue answers, ask, then read back the recorded
 * requests. Qt cases either build a dialog and inspect it, or make a call that blocks in the
 * dialog's event loop while a timer started beforehand finds the active modal widget and answers
 * it. The service in force, the attention presenter and the display name are shared by the whole
 * process, so the cases that change them restore or clear them at the end.
 */
#include "platform/ui/PromptService.h"
#include "platform/ui/Teclado.h"
#include "tests/support/TeclaDoSistema.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// The title and text are compared literally by the scripted queue case and the question box case,
// so a change here must be made there too.
PromptRequest pergunta(PromptButton padrao)
{
    PromptRequest r;
    r.kind = PromptKind::Pergunta;
    r.titulo = QStringLiteral("Confirma");
    r.texto = QStringLiteral("Deseja continuar?");
    r.padrao = padrao;
    return r;
}

// Sorted so that the comparison does not depend on the order in which Qt lists the buttons: a
// question gives "Não", "Sim" on every platform.
QStringList textosBotoes(QMessageBox &box)
{
    QStringList out;
    for (QAbstractButton *b : box.buttons())
        out << b->text();
    out.sort();
    return out;
}

} // namespace

TEST(PromptScripted, AnswersFromTheQueueAndRecordsEveryRequest)
{
    ScriptedPromptService s;
    // Constructing the scripted service is enough to put it in force; no separate install call is
    // made.
    EXPECT_EQ(&PromptService::current(), &s);

    // Answers are taken first in, first out: Sim goes to the question, "123" to the input box and
    // the cancel to the password. The notice asked in between takes none.
    s.respondeSim();
    s.respondeTexto(QStringLiteral("123"));
    s.respondeCancelar();

    EXPECT_EQ(s.ask(pergunta(PromptButton::Nao)).botao, PromptButton::Sim);
    // A message with only OK leaves the queue to the prompts behind it.
    PromptRequest aviso;
    aviso.kind = PromptKind::Aviso;
    aviso.texto = QStringLiteral("Aviso");
    EXPECT_EQ(s.ask(aviso).botao, PromptButton::Ok);
    const PromptAnswer entrada = s.inputBox(QStringLiteral("Qtde"), QStringLiteral("Informe"), QStringLiteral("1"));
    EXPECT_EQ(entrada.botao, PromptButton::Ok);
    EXPECT_EQ(entrada.texto, QStringLiteral("123"));
    EXPECT_FALSE(s.senha(QStringLiteral("Senha"), QStringLiteral("Senha:")).aceito());
    // Three answers served four prompts, so nothing may be left over.
    EXPECT_EQ(s.respostasPendentes(), 0);

    // An ASSERT, since the indexes below would run past the end of a shorter list. The notice
    // holds index 1, which puts the input box at 2 and the password at 3.
    ASSERT_EQ(s.registros().size(), 4);
    EXPECT_EQ(s.registros()[0].kind, PromptKind::Pergunta);
    EXPECT_EQ(s.registros()[0].padrao, PromptButton::Nao);
    EXPECT_EQ(s.registros()[0].titulo, QStringLiteral("Confirma"));
    EXPECT_EQ(s.registros()[2].kind, PromptKind::Entrada);
    // The record keeps what was asked, not what was answered: the initial value is "1" although
    // the reply was "123".
    EXPECT_EQ(s.registros()[2].valorInicial, QStringLiteral("1"));
    EXPECT_EQ(s.registros()[3].kind, PromptKind::Senha);
    EXPECT_EQ(s.textos(PromptKind::Aviso), QStringList{QStringLiteral("Aviso")});
}

TEST(PromptScripted, EmptyQueuePressesTheDefaultButton)
{
    ScriptedPromptService s;
    EXPECT_EQ(s.ask(pergunta(PromptButton::Nao)).botao, PromptButton::Nao);
    EXPECT_EQ(s.ask(pergunta(PromptButton::Sim)).botao, PromptButton::Sim);
    // With nothing queued, an input box behaves as if OK were pressed at once and gives back its
    // initial value.
    EXPECT_EQ(s.inputBox({}, {}, QStringLiteral("abc")).texto, QStringLiteral("abc"));
}

TEST(PromptScripted, MissingAttentionWindowRaisesAfterRecording)
{
    ScriptedPromptService s;
    s.setAtencaoDisponivel(false);
    PromptRequest r;
    r.kind = PromptKind::Atencao;
    r.texto = QStringLiteral("x");
    // The request is recorded before the exception leaves ask(), so a test can still see which
    // text would have been shown.
    EXPECT_THROW(s.ask(r), PromptIndisponivel);
    EXPECT_EQ(s.textos(PromptKind::Atencao), QStringList{QStringLiteral("x")});
}

TEST(PromptScripted, InstallsAndRestoresNested)
{
    // Taken before any scripted service exists in this case, to be compared with what is in force
    // after both are gone.
    PromptService *antes = &PromptService::current();
    {
        ScriptedPromptService a;
        {
            // Scopes end in reverse order, so b gives way to a, and a to the service found at the
            // start.
            ScriptedPromptService b;
            EXPECT_EQ(&PromptService::current(), &b);
        }
        EXPECT_EQ(&PromptService::current(), &a);
    }
    EXPECT_EQ(&PromptService::current(), antes);
    // The pointer form of dynamic_cast yields null on a mismatch. This also fails if an earlier
    // case left another service in force.
    EXPECT_NE(dynamic_cast<QtPromptService *>(antes), nullptr);
}

TEST(PromptQt, QuestionBoxHasPortugueseButtonsAndTheAskedDefault)
{
    struct Caso {
        PromptButton padrao;
        QString textoPadrao;
    };
    for (const Caso &c : {Caso{PromptButton::Nao, QStringLiteral("Não")}, Caso{PromptButton::Sim, QStringLiteral("Sim")}}) {
        // The builder hands over a raw pointer that the caller must delete, hence the unique_ptr
        // here and in the cases below.
        std::unique_ptr<QMessageBox> box(QtPromptService::buildMessageBox(pergunta(c.padrao)));
        EXPECT_EQ(textosBotoes(*box), (QStringList{QStringLiteral("Não"), QStringLiteral("Sim")}));
        // Stops the case before the next line would dereference a null default button.
        ASSERT_NE(box->defaultButton(), nullptr);
        EXPECT_EQ(box->defaultButton()->text(), c.textoPadrao);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Confirma"));
        EXPECT_EQ(box->text(), QStringLiteral("Deseja continuar?"));
        EXPECT_EQ(box->icon(), QMessageBox::Question);
    }
}

TEST(PromptQt, WarningBoxHasOneOkAndTheApplicationTitle)
{
    // The request carries no title, so the box must fall back to the display name set here.
    QApplication::setApplicationDisplayName(QStringLiteral("PDV Teste"));
    PromptRequest r;
    r.kind = PromptKind::Aviso;
    r.texto = QStringLiteral("Falhou");
    std::unique_ptr<QMessageBox> box(QtPromptService::buildMessageBox(r));
    EXPECT_EQ(textosBotoes(*box), QStringList{QStringLiteral("OK")});
    EXPECT_EQ(box->windowTitle(), QStringLiteral("PDV Teste"));
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    QApplication::setApplicationDisplayName(QString());
}

// Enter on a running question presses the default button: "Não" unless the
// caller asked for "Sim".
TEST(PromptQt, EnterOnTheRunningQuestionAnswersTheDefault)
{
    for (PromptButton padrao : {PromptButton::Nao, PromptButton::Sim}) {
        QtPromptService qt;
        // Proves that the box really came up and got the key; otherwise an ask() that returned the
        // default without showing anything would pass.
        bool visto = false;
        QTimer timer;
        timer.setInterval(10);
        // ask() does not return until the box is answered, so Enter has to come from a timer
        // running in the box's own event loop. A tick that finds no message box yet returns and
        // leaves the next one to try again.
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            visto = true;
            // Stopped before the key is sent, so that no later tick presses Enter a second time.
            timer.stop();
            QTest::keyClick(box, Qt::Key_Return);
        });
        timer.start();
        const PromptAnswer a = qt.ask(pergunta(padrao));
        EXPECT_TRUE(visto);
        EXPECT_EQ(a.botao, padrao);
    }
}

TEST(PromptQt, PasswordDialogMasksAndInputBoxStartsWithTheValue)
{
    PromptRequest r;
    r.kind = PromptKind::Senha;
    r.texto = QStringLiteral("Senha:");
    // Set on purpose although a password dialog must ignore it: the field has to open empty.
    r.valorInicial = QStringLiteral("naoMostrar");
    std::unique_ptr<QInputDialog> senha(QtPromptService::buildInputDialog(r));
    EXPECT_EQ(senha->textEchoMode(), QLineEdit::Password);
    EXPECT_TRUE(senha->textValue().isEmpty());
    EXPECT_EQ(senha->okButtonText(), QStringLiteral("OK"));
    EXPECT_EQ(senha->cancelButtonText(), QStringLiteral("Cancelar"));

    // The same request with another kind: now the initial value must appear, in plain text.
    r.kind = PromptKind::Entrada;
    r.valorInicial = QStringLiteral("10");
    std::unique_ptr<QInputDialog> entrada(QtPromptService::buildInputDialog(r));
    EXPECT_EQ(entrada->textEchoMode(), QLineEdit::Normal);
    EXPECT_EQ(entrada->textValue(), QStringLiteral("10"));
}

TEST(PromptQt, InputBoxReturnsTypedTextOrCancel)
{
    QtPromptService qt;
    QTimer timer;
    timer.setInterval(10);
    // Captured by reference and read when the timer fires, so one handler serves both passes:
    // false types "42" and accepts, true rejects.
    bool cancelar = false;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto *dlg = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        timer.stop();
        if (cancelar) {
            dlg->reject();
        } else {
            dlg->setTextValue(QStringLiteral("42"));
            dlg->accept();
        }
    });
    timer.start();
    PromptAnswer a = qt.inputBox(QStringLiteral("Qtde"), QStringLiteral("Quantidade"));
    EXPECT_EQ(a.botao, PromptButton::Ok);
    EXPECT_EQ(a.texto, QStringLiteral("42"));

    cancelar = true;
    // The handler stopped the timer in the first pass, so it must be started again before the
    // second blocking call.
    timer.start();
    a = qt.inputBox(QStringLiteral("Qtde"), QStringLiteral("Quantidade"), QStringLiteral("1"));
    EXPECT_EQ(a.botao, PromptButton::Cancelar);
    EXPECT_FALSE(a.aceito());
}

TEST(PromptQt, AttentionWithoutPresenterIsUnavailable)
{
    // The presenter is static, shared by all instances of the service. Clearing it first keeps one
    // set elsewhere from hiding the exception.
    QtPromptService::setAttentionPresenter({});
    QtPromptService qt;
    PromptRequest r;
    r.kind = PromptKind::Atencao;
    EXPECT_THROW(qt.ask(r), PromptIndisponivel);

    QString mostrado;
    // Set after qt was built and still used by it, since the presenter is looked up when asking.
    // The lambda holds a reference to the local mostrado, so it must be cleared before this case
    // returns.
    QtPromptService::setAttentionPresenter([&](const PromptRequest &req) { mostrado = req.texto; });
    r.texto = QStringLiteral("Olá");
    EXPECT_EQ(qt.ask(r).botao, PromptButton::Ok);
    EXPECT_EQ(mostrado, QStringLiteral("Olá"));
    QtPromptService::setAttentionPresenter({});
}

TEST(PromptQt, SuccessHasTheInformationIconAndTheTitleFitsTheBox)
{
    PromptRequest r;
    r.kind = PromptKind::Aviso;
    r.titulo = QStringLiteral("PDV-NFCE ZelkorSoft - Alteração de senha do usuário do caixa");
    r.texto = QStringLiteral("OK");
    std::unique_ptr<QMessageBox> aviso(QtPromptService::buildMessageBox(r));
    EXPECT_EQ(aviso->icon(), QMessageBox::Warning);
    // The kind stays Aviso; this flag alone turns the warning icon into the information one.
    r.informacao = true;
    std::unique_ptr<QMessageBox> sucesso(QtPromptService::buildMessageBox(r));
    EXPECT_EQ(sucesso->icon(), QMessageBox::Information);
    // A short text must not make the box narrower than its caption.
    sucesso->show();
    EXPECT_GT(sucesso->width(), QFontMetrics(QApplication::font()).horizontalAdvance(r.titulo));
}

// The input box's caption, with the program's name the window manager adds
// after it, fits its title bar.
TEST(PromptQt, InputBoxTitleFitsWithTheProgramName)
{
    // Kept to be put back at the end, as the name belongs to the whole application and reaches the
    // captions of other cases.
    const QString antes = QGuiApplication::applicationDisplayName();
    QGuiApplication::setApplicationDisplayName(QStringLiteral("PDV-NFCE ZelkorSoft"));
    PromptRequest r;
    r.kind = PromptKind::Entrada;
    r.titulo = QStringLiteral("Número de Pessoas");
    r.texto = QStringLiteral("Informe o numero de pessoas da mesa 5");
    std::unique_ptr<QInputDialog> dlg(QtPromptService::buildInputDialog(r));
    dlg->show();
    const QString naBarra = r.titulo + QStringLiteral(" \u2014 PDV-NFCE ZelkorSoft");
    // The text width is taken in the application font, and the dialog must exceed it by more than
    // 100 pixels.
    EXPECT_GT(dlg->width(), QFontMetrics(QApplication::font()).horizontalAdvance(naBarra) + 100);
    QGuiApplication::setApplicationDisplayName(antes);
}

TEST(PromptQt, BoxesOpenCentredOnTheWindowTheyBelongTo)
{
    // Declared before the boxes so that it is destroyed after them: each unique_ptr deletes its
    // box while the window still lives, and the window does not delete it again as a child.
    QWidget janela;
    janela.setGeometry(40, 30, 700, 500);
    janela.show();
    PromptRequest r;
    r.kind = PromptKind::Pergunta;
    r.texto = QStringLiteral("Deseja continuar?");
    std::unique_ptr<QMessageBox> box(QtPromptService::buildMessageBox(r, &janela));
    box->show();
    const QPoint centro = box->geometry().center();
    // The two distances, across and down, are added: 2 and 2 pass, 3 and 2 do not. The slack
    // absorbs the rounding of halved sizes.
    EXPECT_LE((centro - janela.frameGeometry().center()).manhattanLength(), 4)
        << centro.x() << "," << centro.y();

    std::unique_ptr<QInputDialog> entrada(QtPromptService::buildInputDialog(r, &janela));
    entrada->show();
    EXPECT_LE((entrada->geometry().center() - janela.frameGeometry().center()).manhattanLength(), 4);
}

namespace {

// A key for the box: typed before it showed or once it shows (now), a
// repeat of a held key or not.
struct TeclaDada {
    QEvent::Type tipo;
    Qt::Key tecla;
    bool antes;     // typed before the box showed (handed over late)
    bool repeticao; // a repeat of a key held down
};

// Every key is handed over now; only the stamp differs. With antes set it carries antesMs, a
// moment before the box was asked for, as a key delayed by a busy machine would.
void Entrega(QWidget *janela, const TeclaDada &t, qint64 antesMs)
{
    pdv::test::TeclaDoSistema(janela, t.tipo, t.tecla, t.antes ? antesMs : pdv::ui::AgoraMs(), t.repeticao);
}

constexpr QEvent::Type P = QEvent::KeyPress;
constexpr QEvent::Type S = QEvent::KeyRelease;

// Enter held down at the window beneath (its press went there): the
// repeats and the release reach the box.
const std::vector<TeclaDada> kEnterSegurado = {{S, Qt::Key_Return, false, true}, {P, Qt::Key_Return, false, true},
                                                {S, Qt::Key_Return, false, true}, {P, Qt::Key_Return, false, true},
                                                {S, Qt::Key_Return, false, true}, {P, Qt::Key_Return, false, true},
                                                {S, Qt::Key_Return, false, false}};

} // namespace

// A box shown after a wait, a print or another window takes no key typed
// before it showed (one a busy machine hands over late), nor one typed
// before a person could have read it, nor a key held down since (its
// repeats and its release): only a key pressed once it can be read answers
// it, whatever the kind of box.
TEST(PromptQt, OnlyAKeyPressedOnceTheBoxCanBeReadAnswersIt)
{
    // The keys "depois" are typed this long after the box showed.
    constexpr int kLida = int(pdv::ui::kReacaoMs) + 150;
    // Rows that leave out the last field get kLida, so their keys come once the box can be read;
    // the first three give 0, 80 and 200 ms to come too early.
    const struct {
        const char *nome;
        PromptKind kind;
        std::vector<TeclaDada> teclas;
        // Whether the keys themselves must close the box.
        bool respondida;
        int depoisMs = kLida;
    } casos[] = {
        {"Esc logo que aparece", PromptKind::Pergunta, {{P, Qt::Key_Escape, false, false}}, false, 0},
        {"Esc 80 ms depois", PromptKind::Pergunta, {{P, Qt::Key_Escape, false, false}}, false, 80},
        {"Enter 200 ms depois", PromptKind::Pergunta, {{P, Qt::Key_Return, false, false}}, false, 200},
        {"Esc depois de lida", PromptKind::Pergunta, {{P, Qt::Key_Escape, false, false}}, true},
        {"Enter digitado antes", PromptKind::Pergunta,
         {{P, Qt::Key_Return, true, false}, {S, Qt::Key_Return, true, false}}, false},
        {"Esc digitado antes", PromptKind::Pergunta,
         {{P, Qt::Key_Escape, true, false}, {S, Qt::Key_Escape, true, false}}, false},
        {"Enter segurado desde antes", PromptKind::Pergunta, kEnterSegurado, false},
        {"Enter segurado, o aperto entregue tarde", PromptKind::Pergunta,
         {{P, Qt::Key_Return, true, false}, {S, Qt::Key_Return, false, true}, {P, Qt::Key_Return, false, true},
          {S, Qt::Key_Return, false, false}},
         false},
        {"Espaço apertado antes, solto depois", PromptKind::Pergunta,
         {{P, Qt::Key_Space, true, false}, {S, Qt::Key_Space, false, false}}, false},
        {"Enter depois", PromptKind::Pergunta, {{P, Qt::Key_Return, false, false}, {S, Qt::Key_Return, false, false}},
         true},
        {"Enter segurado desde antes, solto e apertado de novo", PromptKind::Pergunta,
         {{S, Qt::Key_Return, false, true}, {P, Qt::Key_Return, false, true}, {S, Qt::Key_Return, false, false},
          {P, Qt::Key_Return, false, false}},
         true},
        {"Aviso com Enter segurado", PromptKind::Aviso, kEnterSegurado, false},
        {"Aviso com Enter depois", PromptKind::Aviso, {{P, Qt::Key_Return, false, false}}, true},
        {"Entrada com 7 e Enter digitados antes", PromptKind::Entrada,
         {{P, Qt::Key_7, true, false}, {S, Qt::Key_7, true, false}, {P, Qt::Key_Return, true, false},
          {S, Qt::Key_Return, true, false}},
         false},
        {"Senha com Enter segurado", PromptKind::Senha, kEnterSegurado, false},
        {"Entrada com 7 e Enter depois", PromptKind::Entrada,
         {{P, Qt::Key_7, false, false}, {S, Qt::Key_7, false, false}, {P, Qt::Key_Return, false, false}}, true},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        QtPromptService qt;
        PromptRequest r;
        r.kind = c.kind;
        r.texto = QStringLiteral("Confirma que foi feito a impressão?");
        r.padrao = c.kind == PromptKind::Pergunta ? PromptButton::Nao : PromptButton::Ok;
        // Read before ask() is called, so this stamp is older than the box. The floor of 1 keeps
        // it positive: a clock at 3 would otherwise give -2.
        const qint64 antes = std::max<qint64>(1, pdv::ui::AgoraMs() - 5);
        bool entregue = false, aberta = false;
        // When a tick first saw the box visible, or -1 until then. The box may have shown slightly
        // earlier, so its real age is at least what is measured from here.
        qint64 vista = -1;
        QString digitado;
        QTimer olha;
        QObject::connect(&olha, &QTimer::timeout, [&] {
            QWidget *box = QApplication::activeModalWidget();
            // Once the keys are handed over, entregue turns any later tick into a no-op, so a
            // case's keys are not sent twice.
            if (!box || !box->isVisible() || entregue)
                return;
            if (vista < 0)
                vista = pdv::ui::AgoraMs();
            if (pdv::ui::AgoraMs() < vista + c.depoisMs)
                return;
            entregue = true;
            pdv::test::EnsinaCarimbos(box);
            // The box pointer stays valid even if a key closes the box, because ask() cannot
            // return while this handler is still running inside its event loop.
            for (const TeclaDada &t : c.teclas)
                Entrega(box, t, antes);
            // Lets whatever the keys set off finish before visibility is read as the sign of an
            // unanswered box.
            QCoreApplication::processEvents();
            aberta = box->isVisible();
            // Read before the box is rejected below. Message boxes have no line edit, so digitado
            // stays empty for them.
            if (auto *campo = box->findChild<QLineEdit *>())
                digitado = campo->text();
            // Left open: the cashier answers it.
            if (aberta)
                static_cast<QDialog *>(box)->reject();
        });
        // Must start before ask(), which blocks until the box closes.
        olha.start(5);
        const PromptAnswer a = qt.ask(r);
        olha.stop();
        // Without this, a run in which the keys were not handed over would leave aberta false and
        // pass for an answered box.
        ASSERT_TRUE(entregue);
        EXPECT_EQ(aberta, !c.respondida);
        // Nao is expected whether a key answered or the handler rejected the box, so for questions
        // it is aberta that tells the two apart.
        if (c.kind == PromptKind::Pergunta) {
            EXPECT_EQ(a.botao, PromptButton::Nao);
        }
        if (c.kind == PromptKind::Entrada) {
            // With 7 and Enter stamped before the box, the field stays empty and the handler's
            // reject gives Cancelar; typed afterwards, the field holds "7" and Enter gives Ok.
            EXPECT_EQ(digitado, c.respondida ? "7" : "");
            EXPECT_EQ(a.botao, c.respondida ? PromptButton::Ok : PromptButton::Cancelar);
        }
    }
}
