#pragma once

namespace pdv::ui {

// A button's key (its "&" letter, Alt+letter) presses it at once.
//
// Qt presses a button by its key with an animated click: the button shows
// pressed and clicks 100 ms later, from a timer. Keys typed right after the
// shortcut (a scanner, a cashier typing ahead, or keys held during a wait
// and handed on together) are then delivered before the click, to the field
// that had the focus: the phone typed after Alt+E ("Entrega") landed in the
// table number. Pressed at once, the click moves the focus first, and the
// next key goes where the command took it, as it does when typed slowly.
//
// One filter on the application, installed once at start-up. An ambiguous
// key (two buttons with one letter) keeps Qt's way: it moves the focus.
void installAtalhosImediatos();

} // namespace pdv::ui
