#pragma once

#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <functional>

namespace pdv::test {

// Waits in a loop that sleeps between events, as a screen waiting for the
// cashier does (QTest::qWaitFor never sleeps in the loop), until `condicao`
// holds or `limiteMs` passes; whether it holds.
inline bool NoLacoAte(const std::function<bool()> &condicao, int limiteMs)
{
    QEventLoop laco;
    QTimer olha;
    QObject::connect(&olha, &QTimer::timeout, &laco, [&] {
        if (condicao())
            laco.quit();
    });
    olha.start(20);
    QTimer::singleShot(limiteMs, &laco, &QEventLoop::quit);
    laco.exec();
    return condicao();
}

} // namespace pdv::test
