#pragma once
// Driving modal screens from a test: the steps run once the window is on
// screen, from inside its own message loop.
#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

// Polls every 20 ms until `achar` gives a visible window, then runs `passos`
// on it once. Modal loops nest, so a plain zero timer may fire in the
// wrong one.
inline void QuandoAparecer(std::function<QWidget *()> achar, std::function<void(QWidget *)> passos)
{
    auto *timer = new QTimer(QCoreApplication::instance());
    timer->setObjectName(QStringLiteral("QuandoAparecer"));
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, achar, passos] {
        QWidget *w = achar();
        if (!w || !w->isVisible())
            return;
        timer->stop();
        timer->setObjectName(QString());
        timer->deleteLater();
        passos(w);
    });
    timer->start();
}

// Steps whose window never came: discarded at the end of a test, so they
// cannot run on the next one's windows. Gives how many there were.
inline int DescartaPassosPendentes()
{
    const auto pendentes = QCoreApplication::instance()->findChildren<QTimer *>(QStringLiteral("QuandoAparecer"),
                                                                               Qt::FindDirectChildrenOnly);
    for (QTimer *t : pendentes)
        delete t;
    return int(pendentes.size());
}
