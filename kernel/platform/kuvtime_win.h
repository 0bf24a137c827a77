#pragma once
// Windows only: the POSIX clock, sleep and timed-wait calls for the
// framework's 64-bit time_t. The toolchain's thread library keeps the C
// runtime's default time_t in its timespec, 32 bits on i386, where the
// framework's has 64: handed the framework's timespec it would read and
// write the wrong fields. These calls take the framework's timespec, keep
// whole 64-bit seconds on the real-time clock (past January 2038), and are
// put in place of the library's names by macros. Every unit must see the
// macros before any standard header (an inline function of <thread> or
// <mutex> compiled with and without them would have two bodies): the
// installed package files hand programs this header as a forced include
// (-include kernel/platform/kuvplatformdefs.h), and the framework's own units
// reach it through kernel/kuvglobal.h. C units may include it too.

#include <pthread.h>
#include <time.h>

#ifdef __cplusplus
extern "C" {
#endif

// clock_gettime(): the real-time clock from the system's file time, the
// monotonic one from the performance counter, the process's and the thread's
// processor time from the system's counts.
KUV_EXPORT int kuvWinClockGettime(clockid_t clock, struct timespec *t);
// clock_settime(): the real-time clock only.
KUV_EXPORT int kuvWinClockSettime(clockid_t clock, const struct timespec *t);
// nanosleep(): sleeps in whole milliseconds, rounded up.
KUV_EXPORT int kuvWinNanosleep(const struct timespec *amount, struct timespec *rest);
// pthread_cond_timedwait() with a deadline on kuvWinClockGettime's real-time
// clock: waits for the time left until it.
KUV_EXPORT int kuvWinCondTimedwait(pthread_cond_t *cond, pthread_mutex_t *mutex, const struct timespec *deadline);
// pthread_cond_timedwait_relative_np(): waits for amount at most, measured on
// the system's steady count (a setting of the clock changes nothing).
int kuvWinCondWaitFor(pthread_cond_t *cond, pthread_mutex_t *mutex, const struct timespec *amount);
// pthread_mutex_timedlock() with a deadline on the same clock.
KUV_EXPORT int kuvWinMutexTimedlock(pthread_mutex_t *mutex, const struct timespec *deadline);

#ifdef __cplusplus
}
#endif

#define clock_gettime(clock, t) kuvWinClockGettime(clock, t)
#define clock_settime(clock, t) kuvWinClockSettime(clock, t)
#define nanosleep(amount, rest) kuvWinNanosleep(amount, rest)
#define pthread_cond_timedwait(cond, mutex, deadline) kuvWinCondTimedwait(cond, mutex, deadline)
#define pthread_mutex_timedlock(mutex, deadline) kuvWinMutexTimedlock(mutex, deadline)
