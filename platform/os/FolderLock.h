#pragma once
// One program at a time in a folder: an exclusive lock (flock) on a file of
// the folder, which the kernel releases when the process ends, however it
// ends (kill -9, power cut of the process). Whoever takes it writes its
// program's name and process number into the file, so the one refused can
// say who holds the folder. The lock goes with the file, not with its name:
// a link, a relative path or a trailing slash reach the same lock, whatever
// the temporary folder or the user.

#include <QString>

namespace pdv::os {

class FolderLock {
public:
    // The file in the folder that carries the lock.
    static constexpr const char *FileName = "pdv.lock";

    enum class State {
        Held,     // this process holds the folder
        Busy,     // another process holds it (holder() says which)
        Unusable, // the file cannot be opened (error() says why)
    };

    FolderLock() = default;
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    // Tries once, without waiting; `program` is written as the holder's name.
    // A lock already held by this object is kept.
    State tryLock(const QString &folder, const QString &program);
    // Tries again each `stepMs` until it holds it or `limitMs` passed.
    State lockWithin(const QString &folder, const QString &program, int limitMs, int stepMs = 100);
    bool held() const { return m_fd >= 0; }
    void release();

    // "pdv (processo 1234)": the holder, as its file says or else as the
    // kernel's lock list says; empty when unknown.
    QString holder() const { return m_holder; }
    // The holder's program name alone ("pdv", "pdv-dbtool").
    QString holderProgram() const { return m_holderProgram; }
    QString error() const { return m_error; }
    QString path() const { return m_path; }

private:
    int m_fd = -1;
    QString m_path;
    QString m_holder;
    QString m_holderProgram;
    QString m_error;
};

// The lock of the station's data folder, held for the whole run of the
// process that took it.
FolderLock &dataFolderLock();

}
