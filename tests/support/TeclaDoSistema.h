#pragma once
// A key as the window system hands it over to the window that has the
// keyboard: stamped when it was typed, on the program's clock
// (pdv::ui::AgoraMs), and a repeat of a key held down or not. A key typed
// some time ago and handed over only now (a busy machine) is one stamped in
// the past; the X server's repeats of a held key are release and press
// pairs marked as repeats, the last release not. Never stamp a key later
// than it is handed over: the program learns how the window system's clock
// stands from the least delay it sees, and a key from the future moves
// every later one back.
//
//   #include "tests/support/TeclaDoSistema.h"   (header only; Qt Widgets)
//
//   pdv::test::EnsinaCarimbos(janela);   // once the window shows
//   pdv::test::TeclaDoSistema(janela, QEvent::KeyPress, Qt::Key_Return, pdv::ui::AgoraMs());

#include "platform/ui/Teclado.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QString>
#include <QWidget>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

namespace pdv::test {

inline void TeclaDoSistema(QWidget *janela, QEvent::Type tipo, Qt::Key tecla, qint64 digitadaMs,
                           bool repeticao = false)
{
    QString texto;
    if (tecla == Qt::Key_Return)
        texto = QStringLiteral("\r");
    else if (tecla == Qt::Key_Space)
        texto = QStringLiteral(" ");
    else if (tecla >= Qt::Key_0 && tecla <= Qt::Key_9)
        texto = QString(QChar(u'0' + (tecla - Qt::Key_0)));
    QKeyEvent k(tipo, tecla, Qt::NoModifier, texto, repeticao);
    k.setTimestamp(quint64(digitadaMs));
    QSpontaneKeyEvent::setSpontaneous(&k);
    QCoreApplication::instance()->notify(janela->windowHandle(), &k);
}

// A key typed now, which tells the program how the window system's stamps
// stand against its clock (Shift let go: it answers nothing).
inline void EnsinaCarimbos(QWidget *janela)
{
    TeclaDoSistema(janela, QEvent::KeyRelease, Qt::Key_Shift, pdv::ui::AgoraMs());
}

} // namespace pdv::test
