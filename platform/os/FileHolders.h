#pragma once
// Which processes hold a file: the locks the kernel lists (/proc/locks), so
// that a program refused a file can say who has it open.

#include <QList>
#include <QString>

namespace pdv::os {

struct FileHolder {
    qint64 pid = 0;
    QString name; // the program's name (/proc/<pid>/comm), empty when unknown
};

// The processes other than this one that hold a lock on `path` (whole-file
// or byte-range), each once; empty when none, or when the file or the list
// cannot be read. A process of another pid namespace, which the kernel lists
// as pid 0, is given with pid 0.
QList<FileHolder> fileLockHolders(const QString &path);

// "isql-fb (processo 1234), gbak (processo 99)".
QString describeHolders(const QList<FileHolder> &holders);

}
