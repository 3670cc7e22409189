#pragma once
// The screens of the benchmarks of the cashier's keys are shown, as at the
// checkout, so that what the key changes (grid, totals, change) is painted
// inside the time: on the display when there is one, offscreen when there is
// none, and the benchmark says which.

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>

// Before the QApplication: offscreen only when no display exists (or when
// QT_QPA_PLATFORM already says where).
inline void EscolheTela()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// After the QApplication: where the screen is painted.
inline void InformaTela()
{
    const QString plataforma = QGuiApplication::platformName();
    if (plataforma == QLatin1String("offscreen"))
        std::printf("screen: painted offscreen (no display: DISPLAY and WAYLAND_DISPLAY are not set)\n");
    else
        std::printf("screen: shown on the display %s (%s)\n",
                    qPrintable(qEnvironmentVariable(plataforma == QLatin1String("wayland") ? "WAYLAND_DISPLAY" : "DISPLAY")),
                    qPrintable(plataforma));
}

// Shows the screen at the smallest station size and waits until the window
// system has it on screen and painted. False when it never appeared.
inline bool MostraTela(QWidget &tela)
{
    tela.resize(1024, 768);
    tela.show();
    QElapsedTimer t;
    t.start();
    while (!(tela.windowHandle() && tela.windowHandle()->isExposed()) && t.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    QApplication::processEvents();
    return tela.windowHandle() && tela.windowHandle()->isExposed();
}

// What the event loop does after a key's handler returns: the screen's
// changed parts painted and sent to the display.
inline void PintaTela()
{
    QApplication::processEvents();
}
