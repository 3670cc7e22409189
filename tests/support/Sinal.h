#pragma once
// Signals a test sends go only to the process it means. A process number is
// that process's only while it runs or waits to be reaped: afterwards the
// system gives it to any new process (a loaded machine runs through its
// 32768 numbers in a minute or two), and 0, what QProcess gives once its
// process ended, stands for the whole process group: the test runner and
// every test running beside this one.

#include <QProcess>

#include <atomic>
#include <csignal>
#include <sys/syscall.h>
#include <unistd.h>

namespace pdv::test {

// `sinal` to the process of `p` while QProcess holds it (running, or ended
// and not yet reaped by QProcess, so its number is still its own); false
// when it holds none.
inline bool Sinaliza(QProcess &p, int sinal)
{
    const qint64 pid = p.processId();
    return pid > 0 && ::kill(pid_t(pid), sinal) == 0;
}

// A process that is not this one's child (started detached, or a
// grandchild), or one signalled from another thread: held by a descriptor
// taken while its number is surely its own, and signalled through it. Once
// the process has ended, nothing is signalled, whoever has its number now.
class ProcessoAlvo {
public:
    ProcessoAlvo() = default;
    explicit ProcessoAlvo(qint64 pid) { Segura(pid); }
    ~ProcessoAlvo() { Solta(); }
    ProcessoAlvo(const ProcessoAlvo &) = delete;
    ProcessoAlvo &operator=(const ProcessoAlvo &) = delete;

    // Holds `pid` instead of the one held before; false when no such
    // process runs.
    bool Segura(qint64 pid)
    {
        Solta();
        if (pid <= 0)
            return false;
        const int fd = int(::syscall(SYS_pidfd_open, pid_t(pid), 0u));
        m_fd.store(fd);
        return fd >= 0;
    }
    // False when none is held or it has ended.
    bool Sinaliza(int sinal) const
    {
        const int fd = m_fd.load();
        return fd >= 0 && ::syscall(SYS_pidfd_send_signal, fd, sinal, nullptr, 0u) == 0;
    }
    void Solta()
    {
        const int fd = m_fd.exchange(-1);
        if (fd >= 0)
            ::close(fd);
    }

private:
    std::atomic<int> m_fd{-1};
};

}
