/*
 * Brings termination signals and in-process requests to one callback through a pipe. handleSignal
 * and requestTermination both pass their reason to writeReason, and a socket notifier on the
 * reading end takes it out in the event loop and runs the callback.
 */
#include "platform/os/TerminationSignals.h"

#include "platform/os/ExitDeadline.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <utility>
#include <fcntl.h>
#include <unistd.h>

namespace pdv::os {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

int g_pipe[2] = {-1, -1};
QSocketNotifier *g_notifier = nullptr;
std::function<void(int)> g_onEnd;
std::atomic<int> g_signalsReceived{0};
pid_t g_handlerOwner = 0;
// The first reason asked for, until the callback takes it.
std::atomic<int> g_unheard{0};

void writeReason(int reason) noexcept
{
    if (g_pipe[1] < 0)
        return;
    int none = 0;
    // Stores only over 0: after SIGTERM, a later DisplayLost leaves SIGTERM in place.
    g_unheard.compare_exchange_strong(none, reason);
    // The interrupted code may be about to read errno, so the write must not change it.
    const int saved = errno;
    [[maybe_unused]] const ssize_t w = ::write(g_pipe[1], &reason, sizeof reason);
    errno = saved;
}

extern "C" void handleSignal(int signal)
{
    // Only async-signal-safe calls here.
    if (::getpid() != g_handlerOwner) {
        // A forked child, before its exec: the signal ends it as it would
        // end any process, and nothing of its parent's end.
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        ::sigaction(signal, &dfl, nullptr);
        ::raise(signal);
        // The signal is blocked while its handler runs, so the raised one ends the child on this
        // return.
        return;
    }
    // fetch_add gives the count before adding: the first signal sees 0 and goes on, the second
    // sees 1 and exits.
    if (g_signalsReceived.fetch_add(1) > 0)
        hardExit(1);
    startExitDeadline();
    writeReason(signal);
}

void closePipe()
{
    for (int &fd : g_pipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

} // namespace

bool installTerminationHandler(std::function<void(int)> onEnd)
{
    uninstallTerminationHandler();
    // Non-blocking, so a full pipe cannot hang a signal handler.
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    g_onEnd = std::move(onEnd);
    g_signalsReceived = 0;
    g_unheard = 0;
    // Set before the handlers go in; otherwise handleSignal would take this process for a forked
    // child.
    g_handlerOwner = ::getpid();
    g_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(g_notifier, &QSocketNotifier::activated, g_notifier, [] {
        int reason = 0;
        if (::read(g_pipe[0], &reason, sizeof reason) != sizeof reason || !g_onEnd)
            return;
        // Whatever comes after the first reason changes nothing here.
        const std::function<void(int)> chamada = std::exchange(g_onEnd, nullptr);
        g_unheard = 0;
        // g_onEnd is already empty, so a reason read by an event loop inside the callback is
        // ignored.
        chamada(reason);
    });
    struct sigaction sa {};
    sa.sa_handler = handleSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (const int s : kSignals)
        if (::sigaction(s, &sa, nullptr) != 0) {
            uninstallTerminationHandler();
            return false;
        }
    return true;
}

void uninstallTerminationHandler()
{
    // Default handlers come back before the pipe closes, so later signals do not reach
    // writeReason.
    for (const int s : kSignals)
        std::signal(s, SIG_DFL);
    delete g_notifier;
    g_notifier = nullptr;
    g_onEnd = nullptr;
    closePipe();
}

void requestTermination(int reason) noexcept
{
    writeReason(reason);
}

int unheardTerminationReason() noexcept
{
    return g_unheard.load();
}

}
