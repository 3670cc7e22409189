#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QInputEvent;

namespace pdv::ui {

// A window that closes by itself (a countdown ran out) may close under the
// cashier's fingers: the rest of what was being typed into it must not land
// in the field of the window beneath (a CPF typed into the cash amount).
//
// From the call on, keys for a window then on screen are dropped (a window
// that comes up later, a message, gets its keys) while they belong to the
// burst that was going on: a key typed within `inicioMs` of the call (one
// already on its way, or begun before a person could see the window go),
// then each key typed within `silencioMs` of the one before. A key typed
// later goes where it was typed and ends the hold. Keys are timed by when
// they were typed, not when a busy machine gets to them (TempoDoEvento).
// The first dropped key beeps and `aviso` shows beside the field; a dropped
// key does nothing else. A mouse press ends the hold (someone who points at
// the screen sees it).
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
    // Keys for a window that comes up during the hold are held too: what a
    // print or a step brings up next (a question) was not yet seen when
    // they were typed.
    bool tambemNovas = false;
    QString aviso;
};
// A call while keys are held starts again.
void RetemTeclas(const RetencaoTeclas &retencao);
void RetemTeclasAteSilencio(int silencioMs = 1000, int inicioMs = 3000);

// True while keys are being dropped.
bool TeclasRetidas();

// Milliseconds on a steady clock of the program.
qint64 AgoraMs();
// When an input event was made, on AgoraMs's clock: the window system
// stamps each key with its own clock, and the least delay seen between a
// stamp and the event's arrival tells how the two clocks stand; an event
// with no stamp (made by the program), or whose stamp cannot be read so
// (out of the order of the stamps before it and older than a key waits),
// counts from its arrival. Never later than its arrival.
qint64 TempoDoEvento(const QInputEvent *evento);
// Starts learning how the window system's clock stands (once; the sooner,
// the better the first reading).
void AcompanhaTempoDasTeclas();

} // namespace pdv::ui
