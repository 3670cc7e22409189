/*
 * Turns an exception escaping an event handler into a log entry and a message.
 * PdvApplication::notify() passes each event through deliver(), which catches and calls
 * reportError(); that writes the log on the calling thread, then shows the message on the
 * application's thread, queued if the error came from another. One mutex covers both the log and
 * the message hook.
 */
#include "platform/ui/ExceptionGuard.h"

#include "platform/ui/PromptService.h"

#include <QMessageBox>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QWidget>

#include <exception>
#include <memory>

namespace {

QMutex &guardMutex()
{
    static QMutex mutex;
    return mutex;
}

ExceptionGuard::MessageHook &messageHook()
{
    static ExceptionGuard::MessageHook hook;
    return hook;
}

// The prompt service's warning box, which takes no key typed before it showed.
void defaultMessage(const QString &message)
{
    PromptRequest r;
    r.kind = PromptKind::Aviso;
    r.titulo = QStringLiteral("Atenção");
    r.texto = message;
    std::unique_ptr<QMessageBox> box(QtPromptService::buildMessageBox(r, QApplication::activeWindow()));
    box->exec();
}

// Only touched on the user-interface thread.
bool g_showing = false;

void showOnUiThread(const QString &message)
{
    // A modal box runs its own event loop, so a handler can throw while it is open and come back
    // here.
    if (g_showing) {
        qWarning("ExceptionGuard: %s", qPrintable(message));
        return;
    }
    ExceptionGuard::MessageHook hook;
    {
        // The hook is copied and the lock released before it is called: an error raised while the
        // message shows enters reportError(), which takes this same non-recursive mutex and would
        // deadlock.
        QMutexLocker lock(&guardMutex());
        hook = messageHook();
    }
    g_showing = true;
    // An exception leaving here would keep g_showing true, and no later message would be shown.
    try {
        if (hook)
            hook(message);
        else
            defaultMessage(message);
    } catch (...) {
        // Showing it failed as well; the message is in the log already.
        qWarning("ExceptionGuard: could not show: %s", qPrintable(message));
    }
    g_showing = false;
}

QString captionFor(QObject *receiver)
{
    if (auto *widget = qobject_cast<QWidget *>(receiver)) {
        const QString title = widget->window()->windowTitle();
        if (!title.isEmpty())
            return title;
    }
    QCoreApplication *app = QCoreApplication::instance();
    // Widgets may be asked for only on the application's thread; elsewhere the caption falls back
    // to the application name.
    if (app && QThread::currentThread() == app->thread()) {
        if (QWidget *active = QApplication::activeWindow(); active && !active->windowTitle().isEmpty())
            return active->windowTitle();
    }
    return QCoreApplication::applicationName();
}

} // namespace

bool ExceptionGuard::deliver(QObject *receiver, QEvent *event, const std::function<bool()> &dispatch)
{
    try {
        return dispatch();
    } catch (const std::exception &e) {
        reportError(captionFor(receiver), QString::fromUtf8(e.what()));
    } catch (...) {
        reportError(captionFor(receiver), unknownErrorText());
    }
    return false;
}

void ExceptionGuard::setMessageHook(MessageHook hook)
{
    QMutexLocker lock(&guardMutex());
    messageHook() = std::move(hook);
}

ErrorLog &ExceptionGuard::errorLog()
{
    static ErrorLog log;
    return log;
}

void ExceptionGuard::reportError(const QString &caption, const QString &message)
{
    {
        QMutexLocker lock(&guardMutex());
        if (!errorLog().write(caption, message))
            qWarning("ExceptionGuard: error log not written: %s", qPrintable(errorLog().currentFile()));
    }
    QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
        // The lambda holds its own copy of the message, since it runs after this call has
        // returned.
        QMetaObject::invokeMethod(app, [message] { showOnUiThread(message); }, Qt::QueuedConnection);
        return;
    }
    showOnUiThread(message);
}

PdvApplication::PdvApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(title());
}

PdvApplication::~PdvApplication() = default;

bool PdvApplication::notify(QObject *receiver, QEvent *event)
{
    return ExceptionGuard::deliver(receiver, event, [&] { return QApplication::notify(receiver, event); });
}
