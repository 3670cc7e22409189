#pragma once
// Driving modal screens from a test: the steps run once the window is on
// screen, from inside its own message loop.
#include <QTimer>
#include <QWidget>

#include <functional>

// Polls every 20 ms until `achar` gives a visible window, then runs `passos`
// on it once. Modal loops nest, so a plain zero timer may fire in the
// wrong one.
inline void QuandoAparecer(std::function<QWidget *()> achar, std::function<void(QWidget *)> passos)
{
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, achar, passos] {
        QWidget *w = achar();
        if (!w || !w->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        passos(w);
    });
    timer->start();
}
