// The clock, sleep and timed-wait calls of kuvtime_win.h, over the Win32 API;
// of the thread library's calls that take a timespec only the relative wait
// is called, with the library's own timespec (the imports check of
// scripts/cross-windows.sh refuses the others).

#include "kernel/kuvglobal.h"
#include "kernel/platform/kuvsystem_p.h"
#include "kernel/platform/kuvwin_p.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>

// (a namespace of its own: a unity batch shares one namespace between units)
namespace kuvwintime {

// The thread library's timespec: the C runtime's default time_t.
struct LibraryTimespec {
#if defined(_WIN64)
    long long tv_sec;
#else
    long tv_sec;
#endif
    long tv_nsec;
};

const long long NS_PER_SEC = 1000000000LL;
// 100 ns ticks from 1601-01-01 (the system's file times) to 1970-01-01.
const long long EPOCH_TICKS = 116444736000000000LL;

bool valid(const timespec *t) { return t && t->tv_sec >= 0 && t->tv_nsec >= 0 && t->tv_nsec < NS_PER_SEC; }

LibraryTimespec toLibrary(const timespec &t)
{
    LibraryTimespec out;
    out.tv_sec = t.tv_sec > LONG_MAX ? LONG_MAX : decltype(out.tv_sec)(t.tv_sec);
    out.tv_nsec = t.tv_nsec;
    return out;
}

// Seconds a test sets the real-time clock off the system's, asked at each
// reading (kuv_set_real_clock_shift).
std::atomic<long long (*)()> clockShift{nullptr};

long long ticksOf(const FILETIME &ft) { return (static_cast<long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; }

// The system time in 100 ns ticks since 1601, at the finest the system gives
// (the precise call is Windows 8's).
long long systemTicks()
{
    typedef void(WINAPI * Precise)(LPFILETIME);
    static const Precise precise = reinterpret_cast<Precise>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetSystemTimePreciseAsFileTime")));
    FILETIME ft;
    if (precise)
        precise(&ft);
    else
        GetSystemTimeAsFileTime(&ft);
    long long (*const shift)() = clockShift;
    return ticksOf(ft) + (shift ? shift() * 10000000LL : 0);
}

timespec realTime()
{
    const long long ticks = systemTicks() - EPOCH_TICKS;
    timespec t;
    t.tv_sec = time_t(ticks / 10000000);
    t.tv_nsec = long(ticks % 10000000) * 100;
    return t;
}

} // namespace kuvwintime

void Zarvik::kuv_set_real_clock_shift(long long (*shiftSeconds)()) { kuvwintime::clockShift = shiftSeconds; }

int kuvWinClockGettime(clockid_t clock, struct timespec *t)
{
    if (!t) {
        errno = EINVAL;
        return -1;
    }
    if (clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE) {
        *t = kuvwintime::realTime();
        return 0;
    }
    if (clock == CLOCK_MONOTONIC) {
        LARGE_INTEGER count, frequency;
        QueryPerformanceFrequency(&frequency);
        QueryPerformanceCounter(&count);
        t->tv_sec = time_t(count.QuadPart / frequency.QuadPart);
        t->tv_nsec = long(count.QuadPart % frequency.QuadPart * kuvwintime::NS_PER_SEC / frequency.QuadPart);
        return 0;
    }
    FILETIME created, ended, kernel, user;
    const bool known = clock == CLOCK_PROCESS_CPUTIME_ID
                           ? GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user)
                           : clock == CLOCK_THREAD_CPUTIME_ID && GetThreadTimes(GetCurrentThread(), &created, &ended, &kernel, &user);
    if (!known) {
        errno = EINVAL;
        return -1;
    }
    const long long ticks = kuvwintime::ticksOf(kernel) + kuvwintime::ticksOf(user);
    t->tv_sec = time_t(ticks / 10000000);
    t->tv_nsec = long(ticks % 10000000) * 100;
    return 0;
}

int kuvWinClockSettime(clockid_t clock, const struct timespec *t)
{
    if (clock != CLOCK_REALTIME || !kuvwintime::valid(t)) {
        errno = EINVAL;
        return -1;
    }
    const long long ticks = static_cast<long long>(t->tv_sec) * 10000000 + t->tv_nsec / 100 + kuvwintime::EPOCH_TICKS;
    FILETIME ft;
    ft.dwLowDateTime = DWORD(ticks & 0xffffffff);
    ft.dwHighDateTime = DWORD(ticks >> 32);
    SYSTEMTIME st;
    if (!FileTimeToSystemTime(&ft, &st)) {
        errno = EINVAL;
        return -1;
    }
    if (!SetSystemTime(&st)) {
        errno = EPERM;
        return -1;
    }
    return 0;
}

int kuvWinNanosleep(const struct timespec *amount, struct timespec *rest)
{
    if (!kuvwintime::valid(amount)) {
        errno = EINVAL;
        return -1;
    }
    // The kernel's one sleep: whole milliseconds, rounded up, with points
    // where a thread can be cancelled (no signal cuts it short here).
    // Seconds beyond five centuries stand for "forever" without overflow.
    const unsigned long long sec = std::min<unsigned long long>(amount->tv_sec, 18000000000ULL);
    Zarvik::kuv_sleep_ns(sec * 1000000000ULL + static_cast<unsigned long long>(amount->tv_nsec));
    if (rest)
        *rest = timespec{0, 0};
    return 0;
}

namespace kuvwintime {

// The time from now until the deadline, none when it has passed.
timespec timeLeft(const timespec &deadline)
{
    const timespec now = realTime();
    timespec left = {deadline.tv_sec - now.tv_sec, deadline.tv_nsec - now.tv_nsec};
    if (left.tv_nsec < 0) {
        left.tv_nsec += NS_PER_SEC;
        --left.tv_sec;
    }
    if (left.tv_sec < 0)
        left = {0, 0};
    return left;
}

} // namespace kuvwintime

int kuvWinCondWaitFor(pthread_cond_t *cond, pthread_mutex_t *mutex, const struct timespec *amount)
{
    if (!kuvwintime::valid(amount))
        return EINVAL;
    const kuvwintime::LibraryTimespec own = kuvwintime::toLibrary(*amount);
    return pthread_cond_timedwait_relative_np(cond, mutex, reinterpret_cast<const timespec *>(&own));
}

int kuvWinCondTimedwait(pthread_cond_t *cond, pthread_mutex_t *mutex, const struct timespec *deadline)
{
    if (!deadline || deadline->tv_nsec < 0 || deadline->tv_nsec >= kuvwintime::NS_PER_SEC)
        return EINVAL;
    const timespec left = kuvwintime::timeLeft(*deadline);
    return kuvWinCondWaitFor(cond, mutex, &left);
}

// The library's timed lock takes its own timespec only: the mutex is tried
// each millisecond until the deadline.
int kuvWinMutexTimedlock(pthread_mutex_t *mutex, const struct timespec *deadline)
{
    if (!deadline || deadline->tv_nsec < 0 || deadline->tv_nsec >= kuvwintime::NS_PER_SEC)
        return EINVAL;
    for (;;) {
        const int r = pthread_mutex_trylock(mutex);
        if (r != EBUSY)
            return r;
        const timespec left = kuvwintime::timeLeft(*deadline);
        if (left.tv_sec == 0 && left.tv_nsec == 0)
            return ETIMEDOUT;
        Sleep(1);
    }
}
