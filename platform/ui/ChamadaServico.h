#pragma once
// A call to an outside service that keeps the screen painted: it runs on a
// worker thread while the calling thread's event loop waits, user input held
// back (timers and repaints still run). An exception of the call reaches the
// caller.

#include <functional>

void ExecutaSemTravar(const std::function<void()> &chamada);
