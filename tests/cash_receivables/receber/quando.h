#pragma once
// Acting on a modal window once it is on screen: the test queues the
// action before the call that shows the window, and the action runs in the
// window's own event loop.
#include <QApplication>
#include <QTimer>

#include <functional>

// Runs `acao` once on the visible modal window of type T, when `pronta`
// holds for it. The caller owns the timer (delete it at the end).
template <typename T>
QTimer *QuandoModal(std::function<void(T *)> acao, std::function<bool(T *)> pronta = [](T *) { return true; })
{
    auto *t = new QTimer;
    t->setInterval(5);
    QObject::connect(t, &QTimer::timeout, [t, acao, pronta] {
        auto *d = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!d || !d->isVisible() || !pronta(d))
            return;
        t->stop();
        acao(d);
    });
    t->start();
    return t;
}
