#include "kernel/platform/kuvthreadjoin_p.h"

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
    // The timed join waits to a deadline on the real-time clock.
    timespec deadline;
    clock_gettime(CLOCK_REALTIME, &deadline);
    const unsigned long long ns = static_cast<unsigned long long>(deadline.tv_nsec) + (ms % 1000UL) * 1000000ULL;
    deadline.tv_sec += static_cast<time_t>(ms / 1000UL + ns / 1000000000ULL);
    deadline.tv_nsec = static_cast<long>(ns % 1000000000ULL);
    return pthread_timedjoin_np(thread, nullptr, &deadline) == 0;
}

} // namespace Zarvik
