#include "kernel/platform/kuvsystem_p.h"

#include "kernel/file/kuvutils.h"
#include "kernel/platform/kuvwin_p.h"

#include <locale.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace Zarvik {

namespace {

unsigned long long monotonicNs()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<unsigned long long>(t.tv_sec) * 1000000000ULL + static_cast<unsigned long long>(t.tv_nsec);
}

void sleepMs(unsigned long ms) { Sleep(DWORD(ms)); }

std::atomic<unsigned long long (*)()> sleepClock{monotonicNs};
std::atomic<void (*)(unsigned long)> sleepSlice{sleepMs};

} // namespace

void kuv_set_sleep_clock(unsigned long long (*nowNs)(), void (*slice)(unsigned long ms))
{
    sleepClock = nowNs ? nowNs : monotonicNs;
    sleepSlice = slice ? slice : sleepMs;
}

void kuv_sleep_ns(unsigned long long ns)
{
    // The toolchain's clock_nanosleep takes no monotonic deadline, and its
    // timespec calls keep the runtime's own time_t: Windows sleeps in
    // milliseconds, in slices, between which terminate() ends the thread.
    const unsigned long long SliceMs = 20;
    unsigned long long (*const now)() = sleepClock;
    void (*const slice)(unsigned long) = sleepSlice;
    const unsigned long long deadline = now() + ns;
    pthread_testcancel();
    for (unsigned long long at = now(); at < deadline; at = now()) {
        const unsigned long long leftMs = (deadline - at + 999999ULL) / 1000000ULL;
        slice(static_cast<unsigned long>(leftMs < SliceMs ? leftMs : SliceMs));
        pthread_testcancel();
    }
}

int kuv_condition_init(pthread_cond_t *cond) { return pthread_cond_init(cond, nullptr); }

int kuv_condition_wait_until(pthread_cond_t *cond, pthread_mutex_t *mutex, const timespec &deadline)
{
    // The thread library's deadlines are on the real-time clock, which a
    // setting moves: it waits for the time left instead (whole milliseconds,
    // rounded up), which it measures on the system's steady count.
    const long long left = kuv_monotonic_ns_until(deadline);
    const long long ms = left > 0 ? (left + 999999LL) / 1000000LL : 0;
    const timespec amount = {time_t(ms / 1000), long(ms % 1000) * 1000000L};
    return kuvWinCondWaitFor(cond, mutex, &amount);
}

void kuv_watch_signal(int sig, void (*handler)(int)) { ::signal(sig, handler ? handler : SIG_DFL); }

std::string kuv_strftime_locale(const char *format, const struct tm &tm)
{
    // The Windows runtime has no thread-local locale objects: its current
    // locale names the months and days.
    char buf[256];
    const size_t n = strftime(buf, sizeof buf, format, &tm);
    return std::string(buf, n);
}

double kuv_strtod_c(const char *text, char **end)
{
    // The Windows runtime's strtod is not correctly rounded: decimal numbers
    // go through from_chars, the rest (hex, out of range) through strtod in
    // the C locale.
    static const _locale_t c = _create_locale(LC_NUMERIC, "C");
    const char *p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    const char *digits = p + (*p == '+' || *p == '-');
    if (!(digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))) {
        double value = 0;
        const char *from = *p == '+' ? p + 1 : p;
        const std::from_chars_result r = std::from_chars(from, from + std::strlen(from), value);
        if (r.ec == std::errc() && !(*p == '+' && (from[0] == '-' || from[0] == '+'))) {
            if (end)
                *end = const_cast<char *>(r.ptr);
            return value;
        }
    }
    return c ? _strtod_l(text, end, c) : std::strtod(text, end);
}

} // namespace Zarvik
