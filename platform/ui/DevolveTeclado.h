#pragma once

class QWidget;

namespace pdv::ui {

// When a dialog closes, the keyboard goes back to the window that opened it.
//
// A window manager does this by itself. Without one (a kiosk checkout on a
// bare X server) the server gives the keyboard to the root window once the
// focused dialog is unmapped: keys still reach the window under the pointer,
// but no control has the focus, so the field the cashier typed into never
// sees its exit and Enter moves nothing. Offscreen runs lose the active
// window the same way.
//
// Every dialog and modal window of the program is watched (one filter on the
// application, installed once at start-up): when one that had the keyboard
// hides, the window that was active when it showed (else its parent's
// window) is activated again, which also gives the focus back to the control
// that had it there. A modal window still on screen takes it instead when the
// opener is blocked by it.
void installDevolveTeclado();

// The window the keyboard goes back to when `dialogo` hides: the one
// remembered when it showed, else its parent's window.
QWidget *AbridorDoDialogo(const QWidget *dialogo);

} // namespace pdv::ui
