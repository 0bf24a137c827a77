/*
 * Reads animation time in milliseconds from a replaceable function, else from the monotonic system
 * clock.
 */
#include "kernel/animation/kuvanimationclock_p.h"

#include <atomic>
#include <ctime>

namespace Zarvik {

namespace {
std::atomic<kint64 (*)()> clockSource{nullptr};
}

kint64 kuvAnimationClockMsecs()
{
    // Loaded once, so a concurrent reset to null cannot fall between test and call.
    if (kint64 (*source)() = clockSource.load())
        return source();
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return kint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void kuvSetAnimationClockSource(kint64 (*source)()) { clockSource.store(source); }

} // namespace Zarvik
