#pragma once
// The embedded engine as a whole: where it keeps its locks and settings, how
// it behaves on signals and at the end of the process.

#include <QString>

namespace pdv::db {

// For a program that ends on SIGTERM and SIGINT by its own handler, closing
// its connections itself: the embedded engine then leaves those signals alone
// instead of shutting down and dropping the connections under it.
void keepEngineOnSignals();

// The embedded engine keeps its locks and shared memory in one folder
// (FIREBIRD_LOCK), and while one process works there, every other process of
// the same folder waits for it at attach and detach. A database file has the
// folder `firebird-lock` beside it: the program, its tools and the README's
// tools on that file share it, and programs of two data folders never wait on
// each other.
//
// The same folder holds the engine's settings (FIREBIRD points there too):
// firebird.conf with ServerMode = Classic and links to the engine's own files.
// In its default mode (Super) the engine opens a database file for one
// process only, whatever the lock folder; in Classic mode every process of
// the lock folder opens it, their locks coordinated there. Classic processes
// of two lock folders are not kept apart by the engine, which is why the
// folder goes with the database file and not with whoever opens it. A
// process in the default mode still finds the file refused while one of
// these has it open, and the other way round.
inline constexpr const char *LockFolderName = "firebird-lock";
inline QString lockFolderOf(const QString &folder)
{
    return folder + QLatin1Char('/') + QLatin1String(LockFolderName);
}

// Points the engine at `folder` (created when missing, with the settings),
// replacing any FIREBIRD_LOCK and FIREBIRD inherited from the environment, so
// that child processes use them too. Must run before the first call into the
// engine; the process keeps this folder (lockFolderOfDatabase changes nothing
// afterwards). An empty text when it is done, else why the folder cannot be
// used (the engine's own default folder stays then). When only the settings
// cannot be laid, the folder is used in the default mode, and `warning`
// (when given) says why.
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
