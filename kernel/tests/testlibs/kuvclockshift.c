/* Preloaded into a test program of its own: the real-time clock is set
 * KUV_CLOCK_STEP seconds further (or back, when negative) at each reading,
 * as if someone set the system clock between any two readings, while every
 * wait the system itself measures goes on by the machine's clock, which is
 * not touched. The other clocks read as they are. kuvClockShiftSeconds tells
 * a program that the shim is in place.
 * No time headers: on 32-bit systems they rename the calls to their 64-bit
 * forms, which are defined here by those names. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <stdlib.h>

enum { REALTIME = 0, REALTIME_COARSE = 5, REALTIME_ALARM = 8 };

static long long step;
static long long shift;

__attribute__((constructor)) static void readStep(void)
{
    const char *s = getenv("KUV_CLOCK_STEP");
    step = s ? atoll(s) : 0;
}

/* The seconds the clock reads off the system's now; each reading moves it. */
static long long nextShift(void) { return __atomic_add_fetch(&shift, step, __ATOMIC_RELAXED); }

static int realtime(int clock) { return clock == REALTIME || clock == REALTIME_COARSE || clock == REALTIME_ALARM; }

/* The system's call of that name (looked up once, perhaps by two threads at
 * once: both find the same). */
static void *systemCall(void **slot, const char *name)
{
    void *f = __atomic_load_n(slot, __ATOMIC_ACQUIRE);
    if (!f) {
        f = dlsym(RTLD_NEXT, name);
        __atomic_store_n(slot, f, __ATOMIC_RELEASE);
    }
    return f;
}

long long kuvClockShiftSeconds(void) { return __atomic_load_n(&shift, __ATOMIC_RELAXED); }

/* The system's timespec and timeval begin with the seconds: a long, or a
 * 64-bit count in the 64-bit forms of 32-bit systems. */
int clock_gettime(int clock, void *t)
{
    static void *slot;
    int (*real)(int, void *) = (int (*)(int, void *))systemCall(&slot, "clock_gettime");
    const int r = real(clock, t);
    if (r == 0 && realtime(clock))
        *(long *)t += (long)nextShift();
    return r;
}

int gettimeofday(void *tv, void *tz)
{
    static void *slot;
    int (*real)(void *, void *) = (int (*)(void *, void *))systemCall(&slot, "gettimeofday");
    const int r = real(tv, tz);
    if (r == 0 && tv)
        *(long *)tv += (long)nextShift();
    return r;
}

long time(long *t)
{
    static void *slot;
    long (*real)(long *) = (long (*)(long *))systemCall(&slot, "time");
    const long now = real(0) + (long)nextShift();
    if (t)
        *t = now;
    return now;
}

#if UINTPTR_MAX == 0xffffffffu
int __clock_gettime64(int clock, void *t)
{
    static void *slot;
    int (*real)(int, void *) = (int (*)(int, void *))systemCall(&slot, "__clock_gettime64");
    const int r = real(clock, t);
    if (r == 0 && realtime(clock))
        *(int64_t *)t += nextShift();
    return r;
}

int __gettimeofday64(void *tv, void *tz)
{
    static void *slot;
    int (*real)(void *, void *) = (int (*)(void *, void *))systemCall(&slot, "__gettimeofday64");
    const int r = real(tv, tz);
    if (r == 0 && tv)
        *(int64_t *)tv += nextShift();
    return r;
}

int64_t __time64(int64_t *t)
{
    static void *slot;
    int64_t (*real)(int64_t *) = (int64_t (*)(int64_t *))systemCall(&slot, "__time64");
    const int64_t now = real(0) + nextShift();
    if (t)
        *t = now;
    return now;
}
#endif
