#pragma once
// SIGTERM and SIGINT (system shutdown, service stop, Ctrl+C) handed to the
// main thread's event loop: the signal handler only writes the signal number
// to a pipe, and the callback runs in the main thread from whatever event
// loop is running, a modal dialog's included. The callback runs once.

#include <functional>

namespace pdv::os {

// Replaces the handlers of SIGTERM and SIGINT. Needs a QCoreApplication.
// False when the pipe or the handlers could not be set up.
bool installTerminationHandler(std::function<void(int signal)> onSignal);

// The default handlers again; the callback is dropped.
void uninstallTerminationHandler();

}
