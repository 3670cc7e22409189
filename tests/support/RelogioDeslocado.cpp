/*
 * Defines the C library's clock functions anew so that real-time readings carry a shared offset in
 * seconds. gettimeofday and time go through clock_gettime here, so the offset is added once;
 * DeslocaRelogioPara sets it and RestauraRelogio zeroes it.
 */
#include "tests/support/RelogioDeslocado.h"

#include <atomic>
#include <cerrno>

#include <dlfcn.h>
#include <sys/time.h>
#include <time.h>

namespace {

std::atomic<long long> g_deslocamento{0};

using ClockGettime = int (*)(clockid_t, struct timespec *);

int RelogioReal(clockid_t relogio, struct timespec *ts)
{
    // The next definition after this program's: the C library's (or the
    // sanitizer's, which calls it).
    static const auto real = reinterpret_cast<ClockGettime>(::dlsym(RTLD_NEXT, "clock_gettime"));
    return real ? real(relogio, ts) : (errno = ENOSYS, -1);
}

bool TempoReal(clockid_t relogio)
{
    return relogio == CLOCK_REALTIME || relogio == CLOCK_REALTIME_COARSE;
}

} // namespace

extern "C" int clock_gettime(clockid_t relogio, struct timespec *ts) noexcept
{
    const int r = RelogioReal(relogio, ts);
    if (r == 0 && TempoReal(relogio))
        ts->tv_sec += g_deslocamento.load(std::memory_order_relaxed);
    return r;
}

extern "C" int gettimeofday(struct timeval *tv, void *) noexcept
{
    struct timespec ts {};
    const int r = clock_gettime(CLOCK_REALTIME, &ts);
    if (r == 0) {
        tv->tv_sec = ts.tv_sec;
        tv->tv_usec = ts.tv_nsec / 1000;
    }
    return r;
}

extern "C" time_t time(time_t *t) noexcept
{
    struct timespec ts {};
    clock_gettime(CLOCK_REALTIME, &ts);
    if (t)
        *t = ts.tv_sec;
    return ts.tv_sec;
}

void DeslocaRelogioPara(const QDateTime &instante)
{
    // Must come first, as the clock read next would otherwise include the old offset: at real time
    // 1000 with 500 set, a target of 2000 would store 500 instead of 1000.
    RestauraRelogio();
    const long long agora = QDateTime::currentSecsSinceEpoch();
    const long long alvo = instante.toSecsSinceEpoch();
    // A target in the past leaves the real time.
    g_deslocamento = alvo > agora ? alvo - agora : 0;
}

void RestauraRelogio()
{
    g_deslocamento = 0;
}
