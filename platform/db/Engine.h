#pragma once
// The embedded engine as a whole: where it keeps its locks, how it behaves on
// signals and at the end of the process.

#include <QString>

namespace pdv::db {

// For a program that ends on SIGTERM and SIGINT by its own handler, closing
// its connections itself: the embedded engine then leaves those signals alone
// instead of shutting down and dropping the connections under it.
void keepEngineOnSignals();

// The embedded engine keeps its locks and shared memory in one folder
// (FIREBIRD_LOCK), and while one process works there, every other process of
// the same folder waits for it at attach and detach. Each data folder has a
// folder of its own, `<data folder>/firebird-lock`: programs and tools of one
// data folder share it, those of two data folders never wait on each other.
inline constexpr const char *LockFolderName = "firebird-lock";
inline QString lockFolderOf(const QString &dataFolder)
{
    return dataFolder + QLatin1Char('/') + QLatin1String(LockFolderName);
}

// Points the engine at `folder` (created when missing), replacing any
// FIREBIRD_LOCK inherited from the environment, so that child processes
// use it too. Must run before the first call into the engine. An empty text
// when it is done, else why the folder cannot be used (the engine's own
// default folder stays then).
QString useLockFolder(const QString &folder);

// The engine's own shutdown, for a process whose connections are closed: its
// threads stopped and its files in the lock folder released. Returns within
// `timeoutMs` whatever the engine does (false when it did not finish).
//
// The engine's libraries run this shutdown again from exit handlers of their
// own, after exit handlers registered later (the engine's own lazily made
// objects among them) have torn their part down: with a connection still
// attached it can then spin for ever, holding the lock folder's start-up lock
// that every process of the folder waits for. A program closes its
// connections and shuts the engine down itself, and ends with _exit.
bool shutdownEngine(unsigned timeoutMs) noexcept;

}
