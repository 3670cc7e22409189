#pragma once

namespace pdv::ui {

// A window that closes by itself (a countdown ran out) may close under the
// cashier's fingers: the rest of what was being typed into it must not land
// in the field of the window beneath (a CPF typed into the cash amount).
//
// From this call on, every key is dropped until the keyboard has been quiet
// for `silencioMs`: the burst the closing interrupted, keys still queued
// when the window went away included. The first dropped key beeps. A call
// while keys are held restarts the wait.
void RetemTeclasAteSilencio(int silencioMs = 1000);

// True while keys are being dropped.
bool TeclasRetidas();

} // namespace pdv::ui
