#include "kernel/platform/kuvthreadjoin_p.h"

#include "kernel/kuvsanitizer_p.h"
#include "kernel/platform/kuvsystem_p.h"

#include <climits>
#include <ctime>

namespace Zarvik {

void *kuv_thread_end_watch(pthread_t) { return nullptr; }

bool kuv_thread_join(pthread_t thread, void *, unsigned long ms)
{
    if (ms == ULONG_MAX) {
        pthread_join(thread, nullptr);
        return true;
    }
    if (ms == 0)
        return pthread_tryjoin_np(thread, nullptr) == 0;
    // Not the timed join: its deadline is on the real-time clock, which a
    // setting of the clock moves, also while it waits.
    const timespec deadline = kuv_monotonic_deadline_ms(ms);
#if KUV_THREAD_SANITIZER
    // ThreadSanitizer does not see a join to a monotonic deadline: it would
    // take the thread for never joined and its last work for racing with
    // the joiner's. Here the end is looked for in pauses on the monotonic
    // clock, short at first (exit work is mostly brief).
    for (unsigned long long pause = 50000ULL;; pause = pause < 2500000ULL ? pause * 2 : 5000000ULL) {
        if (pthread_tryjoin_np(thread, nullptr) == 0)
            return true;
        const long long left = kuv_monotonic_ns_until(deadline);
        if (left <= 0)
            return false;
        kuv_sleep_ns(static_cast<unsigned long long>(left) < pause ? static_cast<unsigned long long>(left) : pause);
    }
#else
    return pthread_clockjoin_np(thread, nullptr, CLOCK_MONOTONIC, &deadline) == 0;
#endif
}

} // namespace Zarvik
