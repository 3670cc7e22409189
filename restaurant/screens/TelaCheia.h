#pragma once
// The restaurant's full screens take the whole desktop, also where no
// window manager maximizes them.
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

inline void OcupaTelaInteira(QWidget *w)
{
    if (QScreen *tela = QGuiApplication::primaryScreen())
        w->setGeometry(tela->availableGeometry());
    w->setWindowState(w->windowState() | Qt::WindowMaximized);
}
