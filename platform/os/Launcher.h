#pragma once
// Every program the station starts (support tools, the print command, a
// browser, a sound) is started here. The child gets the station's standard
// input, output and error and no other descriptor: the database engine opens
// its files without close-on-exec, and a descriptor a child inherits keeps
// the file and its lock after the station ends, so the next station and the
// tools would find the database held by a support tool.

#include <QString>
#include <QStringList>
#include <QUrl>

class QProcess;

namespace pdv::os {

// The highest descriptor number this process may have, plus one; read before
// a fork, for markDescriptorsCloseOnExec in the child.
int descriptorLimit() noexcept;

// Marks every descriptor from `first` on close-on-exec. Async-signal-safe:
// for a child between fork and exec. `limit` is descriptorLimit(), read
// before the fork; the kernel's close_range does it at once where it has it,
// a loop over the numbers otherwise.
void markDescriptorsCloseOnExec(int first, int limit) noexcept;
// The loop alone (where the kernel lacks close_range; tests).
void markDescriptorsCloseOnExecByLoop(int first, int limit) noexcept;

// A QProcess the station waits on (lp with its input): its child gets what
// QProcess gives it and the default signal state. Set before start().
void keepDescriptorsFromChild(QProcess &process);

// Starts `program` (looked for on PATH when it has no slash) with
// `arguments`, on its own: in a session of its own, not a child of this
// process, not waited for. False, with `error` saying why in Portuguese,
// when it could not be run. `pid` gets its process number.
bool startDetached(const QString &program, const QStringList &arguments, QString *error = nullptr,
                   qint64 *pid = nullptr);

// Opens a web address or a local file with the desktop's program
// (xdg-open), the same way.
bool openUrl(const QUrl &url, QString *error = nullptr);

}
