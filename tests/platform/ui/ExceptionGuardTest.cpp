/*
 * Throws from slots, key handlers and event handlers inside ExceptionGuard::deliver and checks
 * what reaches the log file and the message hook. A caught exception makes deliver return false;
 * its text is logged, for a widget under its window's caption, and handed to the hook that takes
 * the place of the message box. The log and the hook belong to the whole process, so the fixture
 * points them at a temporary folder and a recorder before each test and resets them afterwards.
 */
#include "platform/ui/ExceptionGuard.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QVBoxLayout>
#include <QWidget>

#include <stdexcept>

namespace {

// Delivers events the way PdvApplication::notify does: through the guard.
// The test program's own application object is a plain QApplication, so the
// guard is put around the delivery here.
bool guarded(QObject *receiver, const std::function<void()> &action)
{
    // The action's result is always true, so a false from here can only mean that an exception was
    // caught.
    return ExceptionGuard::deliver(receiver, nullptr, [&] {
        action();
        return true;
    });
}

// Throws out of a virtual key handler on F2; other keys edit as usual.
class CodeEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_F2)
            throw std::runtime_error("Código de barras inválido");
        QLineEdit::keyPressEvent(event);
    }
};

// Throws an int, which has no what() text and passes any handler for std::exception, so only a
// catch-all can stop it.
class FailingObject : public QObject {
public:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::User)
            throw 42;
        return QObject::event(event);
    }
};

class ExceptionGuardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ExceptionGuard::errorLog().setFolder(m_dir.path());
        // The hook captures this fixture, so it must be removed before the fixture is destroyed;
        // TearDown does that.
        ExceptionGuard::setMessageHook([this](const QString &message) {
            m_shown << message;
            m_hookThreads << QThread::currentThread();
        });
    }

    void TearDown() override
    {
        ExceptionGuard::setMessageHook({});
        ExceptionGuard::errorLog().setFolder(QString());
    }

    QString logText() const
    {
        const QStringList files = QDir(m_dir.path()).entryList({"LogErro_*.txt"}, QDir::Files);
        // Any count other than one returns a text naming the count, which makes the caller's
        // comparison fail with the reason visible.
        if (files.size() != 1)
            return QStringLiteral("<%1 log files>").arg(files.size());
        QFile file(m_dir.path() + "/" + files.first());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLatin1(file.readAll()); // Windows-1252 agrees with Latin-1 on these letters
    }

    // GoogleTest builds a new fixture for each test, so every test starts with an empty folder and
    // its block counts start from zero.
    QTemporaryDir m_dir;
    QStringList m_shown;
    QList<QThread *> m_hookThreads;
};

} // namespace

TEST_F(ExceptionGuardTest, ExceptionFromAClickedSlotIsLoggedShownAndTheWindowKeepsWorking)
{
    QWidget window;
    window.setWindowTitle("Fechamento da Venda");
    auto *layout = new QVBoxLayout(&window);
    auto *button = new QPushButton("OK", &window);
    auto *edit = new QLineEdit(&window);
    layout->addWidget(button);
    layout->addWidget(edit);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] {
        // Counted before the throw, so the count shows that the slot ran even though it never
        // finishes.
        ++clicks;
        throw std::runtime_error("Falha ao gravar a venda");
    });
    window.show();

    // The click is delivered synchronously, so the exception unwinds through Qt's event code back
    // to the guard.
    EXPECT_FALSE(guarded(button, [&] { QTest::mouseClick(button, Qt::LeftButton); }));

    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(m_shown, QStringList{"Falha ao gravar a venda"});
    const QString log = logText();
    EXPECT_TRUE(log.contains(" Fechamento da Venda\r\nFalha ao gravar a venda\r\n###\r\n")) << log.toStdString();

    // The program goes on: the button still answers and the other fields take input.
    EXPECT_FALSE(guarded(button, [&] { QTest::mouseClick(button, Qt::LeftButton); }));
    EXPECT_EQ(clicks, 2);
    // The exception cut the release handling short; the button must not be left pressed.
    EXPECT_FALSE(button->isDown());
    EXPECT_TRUE(guarded(edit, [&] { QTest::keyClicks(edit, "123"); }));
    EXPECT_EQ(edit->text(), "123");
    // Two failed clicks gave two messages, and the successful typing added none.
    EXPECT_EQ(m_shown.size(), 2);
}

TEST_F(ExceptionGuardTest, KeyHandlerErrorTakesTheWindowCaptionAndKeepsAccents)
{
    QWidget window;
    window.setWindowTitle("Vendas");
    auto *edit = new CodeEdit(&window);
    window.show();

    EXPECT_FALSE(guarded(edit, [&] { QTest::keyClick(edit, Qt::Key_F2); }));

    // The exception carries UTF-8 bytes; the hook gets them as text, while the log stores them as
    // Windows-1252.
    EXPECT_EQ(m_shown, QStringList{QString::fromUtf8("Código de barras inválido")});
    EXPECT_TRUE(logText().contains(QString::fromUtf8(" Vendas\r\nCódigo de barras inválido\r\n###")));
}

TEST_F(ExceptionGuardTest, UnknownExceptionFromAnEventHandlerIsReportedAsUnknownError)
{
    FailingObject object;
    QEvent event(QEvent::User);

    // Here the real event is passed along, and the exception crosses sendEvent itself.
    const bool handled = ExceptionGuard::deliver(&object, &event, [&] { return QCoreApplication::sendEvent(&object, &event); });

    EXPECT_FALSE(handled);
    EXPECT_EQ(m_shown, QStringList{ExceptionGuard::unknownErrorText()});
    EXPECT_TRUE(logText().contains("\r\n" + ExceptionGuard::unknownErrorText() + "\r\n###"));
}

TEST_F(ExceptionGuardTest, ErrorWhileAMessageIsOnScreenIsLoggedButNotStacked)
{
    FailingObject object;
    // The message box runs its own event loop; an error raised in there (a
    // repaint that fails again) must not open a second box on top.
    ExceptionGuard::setMessageHook([&](const QString &message) {
        m_shown << message;
        QEvent again(QEvent::User);
        // Raises the second error while the first one's hook is still running, as a nested event
        // loop would.
        ExceptionGuard::deliver(&object, &again, [&] { return QCoreApplication::sendEvent(&object, &again); });
    });
    QEvent event(QEvent::User);

    ExceptionGuard::deliver(&object, &event, [&] { return QCoreApplication::sendEvent(&object, &event); });

    EXPECT_EQ(m_shown.size(), 1);
    // Both errors are logged, though only the outer one was shown.
    EXPECT_EQ(logText().count("###"), 2);

    // Once the box is closed the next error is shown again.
    ExceptionGuard::deliver(&object, &event, [&] { return QCoreApplication::sendEvent(&object, &event); });
    // Fails if the mark for a message on screen were still set after the hook returned.
    EXPECT_EQ(m_shown.size(), 2);
}

TEST_F(ExceptionGuardTest, HookThatFailsDoesNotEscapeTheGuard)
{
    int calls = 0;
    // Replaces the recorder with a hook that throws, as when the message box itself cannot be
    // shown.
    ExceptionGuard::setMessageHook([&](const QString &) {
        ++calls;
        throw std::runtime_error("sem janela");
    });
    FailingObject object;
    QEvent event(QEvent::User);

    EXPECT_NO_THROW(ExceptionGuard::deliver(&object, &event, [&] { return QCoreApplication::sendEvent(&object, &event); }));
    EXPECT_NO_THROW(ExceptionGuard::deliver(&object, &event, [&] { return QCoreApplication::sendEvent(&object, &event); }));
    // The second call shows that a throwing hook does not leave the guard believing a message is
    // still open, which would silence every later error.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(logText().count("###"), 2);
}

TEST_F(ExceptionGuardTest, ErrorOnAnotherThreadIsLoggedThereAndShownOnTheUserInterfaceThread)
{
    // Calls reportError directly, with the caption and text given, because no event is being
    // delivered on this thread.
    QThread *worker = QThread::create([] { ExceptionGuard::reportError("Tela", "Falha no leitor"); });
    worker->start();
    // This thread is blocked here, so the worker must hand the message over without waiting for it
    // to be shown; otherwise both would wait until the time-out.
    ASSERT_TRUE(worker->wait(10000));
    delete worker;

    EXPECT_TRUE(logText().contains(" Tela\r\nFalha no leitor\r\n###"));
    // No event loop runs in the test, so the call queued for the application object is delivered
    // by hand.
    QCoreApplication::sendPostedEvents(qApp, QEvent::MetaCall);
    EXPECT_EQ(m_shown, QStringList{"Falha no leitor"});
    ASSERT_EQ(m_hookThreads.size(), 1);
    EXPECT_EQ(m_hookThreads.first(), qApp->thread());
}

TEST_F(ExceptionGuardTest, LogThatCannotBeWrittenStillShowsTheMessage)
{
    QFile blocker(m_dir.path() + "/bloqueio");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A folder cannot be made where a file of that name stands, so the log write fails.
    ExceptionGuard::errorLog().setFolder(blocker.fileName()); // a file, not a folder

    ExceptionGuard::reportError("Vendas", "Falha ao gravar");

    // On the user interface thread the hook runs within reportError, so no posted events need
    // delivering first.
    EXPECT_EQ(m_shown, QStringList{"Falha ao gravar"});
}
