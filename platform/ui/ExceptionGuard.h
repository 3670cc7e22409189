#pragma once
// The program's application object and its exception guard.
//
// An exception that escapes an event handler (a slot, a key press, a timer)
// would end the program with everything the cashier typed. The guard catches
// it at the top of event delivery instead, writes it to the daily error log
// and shows its message; the program goes on with the next event. Screens
// still catch their own errors and roll back first.

#include "platform/ui/ErrorLog.h"

#include <QApplication>
#include <QString>

#include <functional>

class QEvent;
class QObject;

class ExceptionGuard {
public:
    // Shows the message of a caught exception to the user.
    using MessageHook = std::function<void(const QString &message)>;

    // Runs `dispatch` (the delivery of `event` to `receiver`). An exception
    // escaping it is reported under the caption of the receiver's window and
    // the event counts as not handled.
    static bool deliver(QObject *receiver, QEvent *event, const std::function<bool()> &dispatch);

    // Replaces the way the message is shown; an empty hook restores the
    // default warning box titled "Atenção".
    static void setMessageHook(MessageHook hook);

    // The error log the guard writes to (its folder defaults to the data root's).
    static ErrorLog &errorLog();

    // What the guard does with a caught exception: log it under the screen's
    // caption, then show it. Callable from any thread; the message is shown
    // on the user-interface thread. While one message is on screen, further
    // ones are only logged, so an error repeated by every paint cannot stack
    // modal boxes without end.
    static void reportError(const QString &caption, const QString &message);

    // Text shown for an exception that is not a std::exception.
    static QString unknownErrorText() { return QStringLiteral("Erro desconhecido."); }
};

class PdvApplication : public QApplication {
    Q_OBJECT
public:
    // Application title, also the main window's caption.
    static QString title() { return QStringLiteral("PDV-NFCE ZelkorSoft"); }

    PdvApplication(int &argc, char **argv);
    ~PdvApplication() override;

    // Every event of the program passes here, under the exception guard.
    bool notify(QObject *receiver, QEvent *event) override;
};
