#include "bench/EscritasSincronas.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace {

std::atomic<long long> g_fsyncs{0};
std::atomic<long long> g_escritas{0};
thread_local long long t_doFio = 0;

template <typename F>
F Proxima(const char *nome)
{
    void *f = ::dlsym(RTLD_NEXT, nome);
    if (!f)
        std::abort(); // no message: writing it would come back here
    return reinterpret_cast<F>(f);
}

bool Sincrono(int fd)
{
    const int erro = errno;
    const int flags = ::fcntl(fd, F_GETFL);
    errno = erro;
    return flags >= 0 && (flags & (O_SYNC | O_DSYNC)) != 0;
}

} // namespace

extern "C" {

int fsync(int fd)
{
    static const auto real = Proxima<int (*)(int)>("fsync");
    ++g_fsyncs;
    ++t_doFio;
    return real(fd);
}

int fdatasync(int fd)
{
    static const auto real = Proxima<int (*)(int)>("fdatasync");
    ++g_fsyncs;
    ++t_doFio;
    return real(fd);
}

ssize_t pwrite64(int fd, const void *buf, size_t n, off64_t pos)
{
    static const auto real = Proxima<ssize_t (*)(int, const void *, size_t, off64_t)>("pwrite64");
    if (Sincrono(fd)) {
        ++g_escritas;
        ++t_doFio;
    }
    return real(fd, buf, n, pos);
}

ssize_t pwrite(int fd, const void *buf, size_t n, off_t pos)
{
    static const auto real = Proxima<ssize_t (*)(int, const void *, size_t, off_t)>("pwrite");
    if (Sincrono(fd)) {
        ++g_escritas;
        ++t_doFio;
    }
    return real(fd, buf, n, pos);
}

ssize_t write(int fd, const void *buf, size_t n)
{
    static const auto real = Proxima<ssize_t (*)(int, const void *, size_t)>("write");
    // Terminals and pipes are never synchronous files; skip the check for
    // the standard streams, which the benchmark itself writes to.
    if (fd > 2 && Sincrono(fd)) {
        ++g_escritas;
        ++t_doFio;
    }
    return real(fd, buf, n);
}

} // extern "C"

namespace escritas_sincronas {

Contagem Agora()
{
    return {g_fsyncs.load(), g_escritas.load(), t_doFio};
}

bool Ativa()
{
    // The process's own fsync must be this file's, and so must the one a
    // library loaded later finds.
    using F = int (*)(int);
    return reinterpret_cast<F>(::dlsym(RTLD_DEFAULT, "fsync")) == &fsync;
}

}
