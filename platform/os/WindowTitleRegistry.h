#pragma once
// Top-level windows found by their exact title, across processes.
//
// The start-up looks a window up by its title, posts it a close request or
// brings it back to its normal state. A program that shows a window
// registers the window's title: it listens on a local socket named
// after the exact title (blanks included) and the program's data folder, per
// user, and the other side reaches it by the same name: programs of two data
// folders never see each other. Messages are one line each: "show", or
// "close" and then perhaps "cancel" on a connection its sender keeps open
// while it waits (CloseRequest).

#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;
class QLocalSocket;

namespace pdv::os {

class WindowTitleRegistry : public QObject {
    Q_OBJECT
public:
    explicit WindowTitleRegistry(QObject *parent = nullptr);
    ~WindowTitleRegistry() override;

    // Starts answering to `title`. A socket left behind by a program that
    // died is taken over; a title held by a live program is refused (false).
    bool registerTitle(const QString &title);
    void unregister();
    QString title() const { return m_title; }
    bool registered() const;

    // What a request does here (called on the user-interface thread).
    std::function<void()> onClose;
    std::function<void()> onShow;

    // True when a window with exactly this title is registered and alive.
    static bool findWindow(const QString &title);
    // Posts a request to the window with exactly this title without waiting
    // for it to act; false when there is none.
    static bool postShowNormal(const QString &title);

    // The socket name used for a title (exact text, data folder, per user).
    static QString socketName(const QString &title);

private:
    void acceptConnections();

    QLocalServer *m_server = nullptr;
    QString m_title;
};

// A close request that stands only while its sender waits for the close.
// The window acts on it when it reads it with the sender still connected
// and nothing more on the way, and answers that it is closing; a request
// taken back, or whose sender is gone (ended, killed), is dropped however
// late the window reads it (a window busy for a while), and the window
// keeps running. Whatever the timing, either the window closes and the
// sender learns it, or it keeps running.
class CloseRequest : public QObject {
    Q_OBJECT
public:
    explicit CloseRequest(QObject *parent = nullptr);
    // Takes the request back when it still stands.
    ~CloseRequest() override;

    // Sends the request to the window with exactly this title; false when
    // there is none.
    bool send(const QString &title);
    // The window has answered that it closes (it is then gone within its
    // end's limit). Reads what has arrived, without waiting.
    bool accepted();
    // Takes the request back and waits up to `waitMs` (events processed)
    // for the window's answer. True: the window keeps running (it said so,
    // or it will find the request taken back); false: it had already begun
    // to close before it read that.
    bool withdraw(int waitMs = 1000);

private:
    void readAnswers();

    QLocalSocket *m_socket = nullptr;
    bool m_accepted = false;
    bool m_kept = false;
};

}
