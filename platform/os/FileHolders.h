#pragma once
// Which processes hold a file: those with a descriptor of it that carries a
// lock (whole-file or byte-range), so that a program refused a file can say
// who has it open. A lock of an open file (flock) stays with every process
// that inherited the descriptor after the one that took it has ended: the
// kernel's list of locks still gives the number of the one that took it.

#include <QList>
#include <QString>

namespace pdv::os {

struct FileHolder {
    qint64 pid = 0;
    QString name; // the program's name (/proc/<pid>/comm), empty when unknown
};

// The processes other than this one that hold a lock on `path`, each once,
// the ones seen holding it in order of number; empty when none, or when the
// file or the list cannot be read. A lock no process in sight holds (another
// user's process, one of another pid namespace, which the kernel lists as
// pid 0) is given by the number the kernel lists while that process lives,
// else with pid 0.
QList<FileHolder> fileLockHolders(const QString &path);

// "isql-fb (processo 1234), gbak (processo 99)".
QString describeHolders(const QList<FileHolder> &holders);

}
