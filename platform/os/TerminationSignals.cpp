#include "platform/os/TerminationSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <utility>
#include <fcntl.h>
#include <unistd.h>

namespace pdv::os {

namespace {

int g_pipe[2] = {-1, -1};
QSocketNotifier *g_notifier = nullptr;
std::function<void(int)> g_onSignal;

extern "C" void handleSignal(int signal)
{
    // Only async-signal-safe calls here.
    const int saved = errno;
    const unsigned char n = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t w = ::write(g_pipe[1], &n, 1);
    errno = saved;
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

bool installTerminationHandler(std::function<void(int)> onSignal)
{
    uninstallTerminationHandler();
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    g_onSignal = std::move(onSignal);
    g_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(g_notifier, &QSocketNotifier::activated, g_notifier, [] {
        unsigned char n = 0;
        if (::read(g_pipe[0], &n, 1) != 1 || !g_onSignal)
            return;
        // A second signal while the first is handled changes nothing.
        const std::function<void(int)> chamada = std::exchange(g_onSignal, nullptr);
        chamada(n);
    });
    struct sigaction sa {};
    sa.sa_handler = handleSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    if (::sigaction(SIGTERM, &sa, nullptr) != 0 || ::sigaction(SIGINT, &sa, nullptr) != 0) {
        uninstallTerminationHandler();
        return false;
    }
    return true;
}

void uninstallTerminationHandler()
{
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    delete g_notifier;
    g_notifier = nullptr;
    g_onSignal = nullptr;
    closePipe();
}

}
