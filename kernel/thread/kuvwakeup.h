#pragma once
// A sticky wake-up for a thread that sleeps until it has work, instead of
// polling: producers call wake() after queueing, from any thread; the worker
// calls wait() when it found nothing to do. A wake() that comes before the
// wait() is kept, so none is lost between the worker's look at its queue
// and its sleep; several wake() calls before one wait() count once.
// Threads: wake() from any thread, wait() from the one sleeping thread. The
// lock guards only the flag and is never held while other code runs.

#include "kernel/kuvglobal.h"
#include "kernel/thread/kuvmutex.h"
#include "kernel/thread/kuvwaitcondition.h"

namespace Zarvik {

class KUV_EXPORT CkuvWakeUp {
public:
    CkuvWakeUp() = default;
    KUV_DISABLE_COPY(CkuvWakeUp)

    void wake();
    // true at once when woken since the last wait; otherwise sleeps until
    // wake() or `ms` milliseconds (negative: no limit) and says whether it
    // was woken. Either way the wake-up is used up.
    bool wait(long ms = -1);

private:
    CkuvMutex m_mutex;
    CkuvWaitCondition m_woken;
    bool m_set = false;
};

// Keeps a sender's sends at least `ms` milliseconds apart without a pause
// after the last one: pace() before each send sleeps only for what is left
// of the gap. One thread uses it.
class KUV_EXPORT CkuvPacer {
public:
    explicit CkuvPacer(int ms) : m_gapNs(ms * 1000000LL) {}
    void pace();

private:
    long long m_gapNs;
    long long m_lastNs = 0; // monotonic time of the last send, 0 before the first
};

} // namespace Zarvik
