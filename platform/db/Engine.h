#pragma once
// The embedded engine as a whole: where it keeps its locks, how it behaves on
// signals and at the end of the process.

#include <QString>

namespace pdv::db {

// For a program that ends on SIGTERM and SIGINT by its own handler, closing
// its connections itself: the embedded engine then leaves those signals alone
// instead of shutting down and dropping the connections under it.
void keepEngineOnSignals();

// The engine runs in its default mode: a process that opens a database file
// holds the kernel's exclusive lock on it until it closes the file or dies,
// and every other process (of any lock folder, in any mode) is refused the
// file. A killed process therefore leaves nothing held.
//
// It keeps its locks and shared memory in one folder (FIREBIRD_LOCK), and
// while one process works there, every other process of the same folder waits
// for it at attach and detach. A database file has the folder `firebird-lock`
// beside it, so programs of two data folders never wait on each other.
inline constexpr const char *LockFolderName = "firebird-lock";
inline QString lockFolderOf(const QString &folder)
{
    return folder + QLatin1Char('/') + QLatin1String(LockFolderName);
}

// Points the engine at `folder` (created when missing), replacing any
// FIREBIRD_LOCK inherited from the environment, so that child processes use it
// too; a FIREBIRD inherited that names a lock folder (the settings an earlier
// version laid there) is dropped, so the engine runs on its own settings.
// Must run before the first call into the engine; the process keeps this
// folder (useLockFolderOfDatabase changes nothing afterwards). An empty text
// when it is done, else why the folder cannot be used (the engine's own
// default folder stays then). The settings an earlier version left in the
// folder are removed; `warning` (when given) says when they could not be.
QString useLockFolder(const QString &folder, QString *warning = nullptr);

// The same, for a process that will name its database later: the folder
// until then, replaced by useLockFolderOfDatabase.
QString useDefaultLockFolder(const QString &folder, QString *warning = nullptr);

// Before the process's first attach: the lock folder beside the database file
// `databaseFile` (a bare path; a server's name changes nothing), unless a
// folder was fixed before. The first call decides for the whole process.
QString useLockFolderOfDatabase(const QString &databaseFile, QString *warning = nullptr);

// The lock folder this process set (empty when none).
QString currentLockFolder();

// Removes from a lock folder what an earlier version laid there to run the
// engine in another mode: its firebird.conf and the links to the engine's
// files. The engine's own lock files stay. An empty text when nothing is
// left, else what could not be removed.
QString tidyLockFolder(const QString &folder);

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
