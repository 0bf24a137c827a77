#pragma once
// What the kernel's shared units do differently on POSIX systems
// (kuvsystem_unix.cpp) and on Windows (kuvsystem_win.cpp): the constants they
// choose by and the calls themselves. kuv_strtod_c (kernel/file/kuvutils.h)
// has its two forms there too.

#include "kernel/kuvglobal.h"

#include <pthread.h>

#include <climits>
#include <ctime>
#include <string>

// Whether the per-thread block pools exist (kernel/thread/kuvblockpool_p.h):
// not on Windows, where thread-end hooks run in no fixed order with the
// emulated thread storage.
#if defined(_WIN32)
#define KUV_BLOCK_POOL 0
#else
#define KUV_BLOCK_POOL 1
#endif

// Thread-local variables that the code of a library reads from the static
// thread block (no call): where the system's binaries are ELF. Elsewhere the
// toolchain's own model.
#if defined(__ELF__)
#define KUV_TLS_INITIAL_EXEC __attribute__((tls_model("initial-exec")))
#else
#define KUV_TLS_INITIAL_EXEC
#endif

// Whether functions compiled for a wider processor may use 32-byte vectors.
// Not on Windows: its compilers keep the stack aligned to sixteen bytes only,
// and may spill 32-byte registers to slots that are not.
#if defined(_WIN32)
#define KUV_WIDE_VECTORS 0
#else
#define KUV_WIDE_VECTORS 1
#endif

namespace Zarvik {

// The monotonic clock's time ns nanoseconds from now. A time further off than
// the longest deadline (some 146 years, half of what kuv_monotonic_ns_until
// counts, so that its count never overflows) is that deadline: in effect no
// limit.
inline timespec kuv_monotonic_deadline(unsigned long long ns)
{
    const unsigned long long longest = static_cast<unsigned long long>(LLONG_MAX) / 2;
    if (ns > longest)
        ns = longest;
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    const unsigned long long total = static_cast<unsigned long long>(t.tv_nsec) + ns % 1000000000ULL;
    t.tv_sec += static_cast<time_t>(ns / 1000000000ULL + total / 1000000000ULL);
    t.tv_nsec = static_cast<long>(total % 1000000000ULL);
    return t;
}

// The monotonic clock's time ms milliseconds from now, the longest deadline
// at most (a limit whose nanoseconds do not fit in 64 bits included).
inline timespec kuv_monotonic_deadline_ms(unsigned long long ms)
{
    const unsigned long long nsPerMs = 1000000ULL;
    return kuv_monotonic_deadline(ms > ULLONG_MAX / nsPerMs ? ULLONG_MAX : ms * nsPerMs);
}

// Nanoseconds from now until the monotonic clock reads deadline; 0 or less
// once it has.
inline long long kuv_monotonic_ns_until(const timespec &deadline)
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (static_cast<long long>(deadline.tv_sec) - now.tv_sec) * 1000000000LL + (deadline.tv_nsec - now.tv_nsec);
}

// pthread_cond_init for waits with kuv_condition_wait_until.
int kuv_condition_init(pthread_cond_t *cond);
// Waits on cond, mutex held, until it is signalled or the monotonic clock
// reads deadline: pthread_cond_timedwait's results. A setting of the system
// clock moves no wait, not even one under way. Windows, whose thread library
// takes no monotonic deadline, waits for the time left, measured on the
// monotonic clock, in whole milliseconds; it may end before the deadline
// (the system waits in ticks).
int kuv_condition_wait_until(pthread_cond_t *cond, pthread_mutex_t *mutex, const timespec &deadline);

// Sleeps at least ns nanoseconds on a steady clock (setting the system clock
// changes nothing), signals or not; Windows sleeps whole milliseconds. A point
// where a thread can be cancelled, on Windows too.
void kuv_sleep_ns(unsigned long long ns);

#if defined(_WIN32)
// Windows sleeps in slices to a deadline on the monotonic clock, looking at
// the clock after each: a slice the system's tick stretches (a Sleep(20)
// takes about 31 ms with the default 15.6 ms tick) shortens what is left
// rather than adding to it. A test may put in the clock (nanoseconds) and
// the slice's sleep; nulls bring the system's back.
KUV_EXPORT void kuv_set_sleep_clock(unsigned long long (*nowNs)(), void (*sleepMs)(unsigned long ms));
// A test sets the real-time clock off the system's without touching the
// machine's: each reading asks shiftSeconds how far; null: not at all.
KUV_EXPORT void kuv_set_real_clock_shift(long long (*shiftSeconds)());
#endif

#if KUV_BLOCK_POOL
// The system's id of the calling thread.
KUV_EXPORT long kuv_system_thread_id();
// False only when this process has no thread of that id any more: the thread
// has ended (its id may later serve a new thread, which then reads as live).
KUV_EXPORT bool kuv_system_thread_lives(long id);
#endif

// Has handler called for the signal, or (null) restores its default action.
void kuv_watch_signal(int sig, void (*handler)(int));

// strftime of one field in the environment's time locale. The process's own
// LC_TIME stays untouched where the system has thread-local locales.
std::string kuv_strftime_locale(const char *format, const struct tm &tm);

} // namespace Zarvik
