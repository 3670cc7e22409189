#pragma once
// SIGTERM, SIGINT and SIGHUP (system shutdown, service stop, Ctrl+C, the
// terminal closed) handed to the main thread's event loop: the signal handler
// only writes the signal number to a pipe, and the callback runs in the main
// thread from whatever event loop is running, a modal dialog's included. The
// callback runs once.
//
// The first signal also starts the bounded end (ExitDeadline.h), so a main
// thread that does not come back to its event loop still ends; a second
// signal ends the process at once.

#include <functional>

namespace pdv::os {

// Replaces the handlers of SIGTERM, SIGINT and SIGHUP. Needs a
// QCoreApplication. False when the pipe or the handlers could not be set up.
bool installTerminationHandler(std::function<void(int reason)> onEnd);

// The default handlers again; the callback is dropped.
void uninstallTerminationHandler();

// Asks for the same end from any thread or a signal handler, for a reason of
// the caller's (a value no signal has: see the reasons below). Not counted
// as a signal. Does nothing when no handler is installed.
void requestTermination(int reason) noexcept;

// The reason of the end asked for (a signal's number, or the caller's),
// while its callback has not run yet (a main thread that has not come back
// to its event loop); 0 otherwise. For the end's note when the time limit
// ends the process first. Safe from any thread.
int unheardTerminationReason() noexcept;

// The reason given when the connection to the display was lost.
inline constexpr int DisplayLost = 1000;

}
