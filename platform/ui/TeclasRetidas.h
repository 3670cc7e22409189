#pragma once

namespace pdv::ui {

// A window that closes by itself (a countdown ran out) may close under the
// cashier's fingers: the rest of what was being typed into it must not land
// in the field of the window beneath (a CPF typed into the cash amount).
//
// From this call on, every key for a window then on screen is dropped (a
// window that comes up later, a message, gets its keys) until the keyboard
// has been quiet:
// `inicioMs` before the first key (someone who had not seen the window go
// may go on typing what he meant for it), then `silencioMs` after each key.
// The first dropped key beeps. A call while keys are held starts again.
void RetemTeclasAteSilencio(int silencioMs = 1000, int inicioMs = 3000);

// True while keys are being dropped.
bool TeclasRetidas();

} // namespace pdv::ui
