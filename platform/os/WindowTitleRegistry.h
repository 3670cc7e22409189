#pragma once
// Top-level windows found by their exact title, across processes.
//
// The start-up looks a window up by its title, posts it a close request or
// brings it back to its normal state. A program that shows a window
// registers the window's title: it listens on a local socket named
// after the exact title (blanks included) and the program's data folder, per
// user, and the other side reaches it by the same name: programs of two data
// folders never see each other. Messages are one line each: "close" or "show".

#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;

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
    static bool postClose(const QString &title);
    static bool postShowNormal(const QString &title);

    // The socket name used for a title (exact text, data folder, per user).
    static QString socketName(const QString &title);

private:
    static bool post(const QString &title, const QByteArray &message);
    void acceptConnections();

    QLocalServer *m_server = nullptr;
    QString m_title;
};

}
