#pragma once
// The end of a run never takes longer than a set time: once it has begun
// (a signal, the display lost, the main loop left), a watchdog thread ends
// the process if it is still there when the time is up. A connection whose
// detach hangs, or a main thread stuck in a call, then costs that time and
// no more. The process ends with _exit: no exit handler runs, and the
// database, which the embedded engine writes page by page in a safe order,
// is left as a crash would leave it (committed work kept, the rest undone).

namespace pdv::os {

// Starts the watchdog thread; `limitMs` is the time the end may take. Once
// per process; later calls change nothing.
void installExitDeadline(int limitMs);

// The end has begun: the process is gone within the limit; when the watchdog
// has to end it, with status 1 and a line on stderr. Only the first call
// counts. Safe in a signal handler and from any thread; nothing happens
// before the watchdog is installed, nor in a forked child (the watchdog is
// its parent's).
void startExitDeadline() noexcept;

// What the watchdog notes (a log line) before it ends the process, run on
// its own thread; it gets half a second, then the process ends regardless.
void setExitDeadlineNote(void (*note)());

// Ends the process at once with `status`: stdio is not flushed and no exit
// handler runs. Safe in a signal handler.
[[noreturn]] void hardExit(int status) noexcept;

}
