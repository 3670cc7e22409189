#include "platform/ui/DisplayWatch.h"

#include "platform/os/ExitDeadline.h"
#include "platform/os/TerminationSignals.h"

#include <QGuiApplication>

#include <atomic>
#include <cerrno>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace pdv::ui {

namespace {

std::atomic<int> g_fd{-1};

// Whether the server's side hangs up within `timeoutMs` (-1: waits for it).
// Only a hang-up counts: the data the server sends stays for Qt to read.
bool hungUp(int fd, int timeoutMs)
{
    for (;;) {
        pollfd p{fd, POLLRDHUP, 0};
        const int n = ::poll(&p, 1, timeoutMs);
        if (n < 0 && errno == EINTR)
            continue;
        return n != 0;
    }
}

void watchConnection(int fd)
{
    // With no time limit the wait ends only when the server hangs up.
    hungUp(fd, -1);
    pdv::os::startExitDeadline();
    pdv::os::requestTermination(pdv::os::DisplayLost);
}

} // namespace

void watchDisplayLoss()
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app || g_fd >= 0)
        return;
    auto *x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    // A descriptor of our own for the same socket: the thread never touches
    // the connection object, which Qt frees at the end of the run.
    const int fd = ::fcntl(xcb_get_file_descriptor(x11->connection()), F_DUPFD_CLOEXEC, 3);
    if (fd < 0)
        return;
    g_fd = fd;
    std::thread(watchConnection, fd).detach();
}

bool displayLost()
{
    return g_fd >= 0 && hungUp(g_fd, 0);
}

}
