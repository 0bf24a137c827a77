/*
 * Sleeps and timed condition waits here run to absolute deadlines on the monotonic clock, and
 * number parsing and date formatting use locale objects, so the process's own locale is not
 * switched.
 */
#include "kernel/platform/kuvsystem_p.h"

#include "kernel/file/kuvutils.h"

#include <locale.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace Zarvik {

void kuv_sleep_ns(unsigned long long ns)
{
    const timespec deadline = kuv_monotonic_deadline(ns);
    // The deadline is absolute, so resuming after a signal handler (EINTR) does not start the full
    // length again.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}

int kuv_condition_init(pthread_cond_t *cond)
{
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    // kuv_condition_wait_until passes a monotonic deadline; a condition left on the default
    // real-time clock would misread it.
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    const int code = pthread_cond_init(cond, &attr);
    pthread_condattr_destroy(&attr);
    return code;
}

int kuv_condition_wait_until(pthread_cond_t *cond, pthread_mutex_t *mutex, const timespec &deadline)
{
    return pthread_cond_timedwait(cond, mutex, &deadline);
}

long kuv_system_thread_id() { return long(gettid()); }

// Signal 0 delivers nothing and only looks the id up.
bool kuv_system_thread_lives(long id) { return tgkill(getpid(), pid_t(id), 0) == 0 || errno != ESRCH; }

void kuv_watch_signal(int sig, void (*handler)(int))
{
    struct sigaction sa;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;
    sa.sa_handler = handler ? handler : SIG_DFL;
    sigaction(sig, &sa, nullptr);
}

std::string kuv_strftime_locale(const char *format, const struct tm &tm)
{
    char buf[256];
    size_t n = 0;
    // A thread-local locale object.
    locale_t loc = newlocale(LC_TIME_MASK, "", (locale_t)0);
    if (loc) {
        locale_t old = uselocale(loc);
        n = strftime(buf, sizeof buf, format, &tm);
        // The thread must leave loc before it is freed.
        uselocale(old);
        freelocale(loc);
    } else {
        n = strftime(buf, sizeof buf, format, &tm);
    }
    // A result too long for buf gives n = 0, hence an empty string.
    return std::string(buf, n);
}

double kuv_strtod_c(const char *text, char **end)
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", (locale_t)0);
    return c ? strtod_l(text, end, c) : std::strtod(text, end);
}

} // namespace Zarvik
