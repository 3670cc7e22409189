#include "platform/os/ExitDeadline.h"

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace pdv::os {

namespace {

int g_deadlinePipe[2] = {-1, -1};
int g_limitMs = 0;
pid_t g_owner = 0;
std::atomic<bool> g_started{false};
std::atomic<void (*)()> g_note{nullptr};
constexpr int kNoteLimitMs = 500;

void watchdog()
{
    for (;;) {
        unsigned char c = 0;
        const ssize_t n = ::read(g_deadlinePipe[0], &c, 1);
        if (n == 1)
            break;
        if (n < 0 && errno == EINTR)
            continue;
        return;
    }
    std::this_thread::sleep_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(g_limitMs));
    // The line first: the note's own limit may end the process before the
    // note returns (a busy machine's slow log), and then nothing said why.
    char text[160];
    const int len = std::snprintf(text, sizeof text,
                                  "pdv: o encerramento não terminou em %d ms; o programa sai sem esperar mais\n",
                                  g_limitMs);
    if (len > 0) {
        [[maybe_unused]] const ssize_t w = ::write(STDERR_FILENO, text, static_cast<size_t>(len));
    }
    if (void (*note)() = g_note.load()) {
        // A note that hangs (a disk that does not answer) cannot hold the end.
        std::thread([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(kNoteLimitMs));
            ::_exit(1);
        }).detach();
        note();
    }
    ::_exit(1);
}

} // namespace

void installExitDeadline(int limitMs)
{
    if (g_deadlinePipe[0] >= 0)
        return;
    if (::pipe2(g_deadlinePipe, O_CLOEXEC) != 0)
        return;
    g_limitMs = limitMs;
    g_owner = ::getpid();
    std::thread(watchdog).detach();
}

void startExitDeadline() noexcept
{
    if (g_deadlinePipe[1] < 0 || ::getpid() != g_owner || g_started.exchange(true))
        return;
    const int saved = errno;
    const unsigned char c = 1;
    [[maybe_unused]] const ssize_t w = ::write(g_deadlinePipe[1], &c, 1);
    errno = saved;
}

void setExitDeadlineNote(void (*note)())
{
    g_note = note;
}

void hardExit(int status) noexcept
{
    ::_exit(status);
}

}
