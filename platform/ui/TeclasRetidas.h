#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

namespace pdv::ui {

// A window that closes by itself (a countdown ran out) may close under the
// cashier's fingers: the rest of what was being typed into it must not land
// in the field of the window beneath (a CPF typed into the cash amount).
//
// From the call on, keys for a window then on screen are dropped (a window
// that comes up later, a message, gets its keys) until the keyboard has
// been quiet: `inicioMs` before the first key (someone who had not seen the
// window go may go on typing what he meant for it), then `silencioMs` after
// each key. The first dropped key beeps and `aviso` shows beside the field.
// A mouse press ends the hold (someone who points at the screen sees it).
struct RetencaoTeclas {
    int silencioMs = 1000;
    int inicioMs = 3000;
    // Only the keys that answer a window (Enter, Space, Esc) are dropped:
    // the first other key ends the hold and goes where it was typed.
    bool soRespostas = false;
    // The window that closed: should it still be on screen (it did not
    // close after all) its keys are its own.
    QPointer<QWidget> fechada;
    // The window the keyboard went back to: the hold ends when it goes.
    QPointer<QWidget> dono;
    // The hold ends when a window shown since takes the keyboard (the
    // cashier answered something else: no reflex meant for the window gone).
    bool ateOutraJanela = false;
    QString aviso;
};
// A call while keys are held starts again.
void RetemTeclas(const RetencaoTeclas &retencao);
void RetemTeclasAteSilencio(int silencioMs = 1000, int inicioMs = 3000);

// True while keys are being dropped.
bool TeclasRetidas();

} // namespace pdv::ui
