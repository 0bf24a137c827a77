/*
 * Keeps a wake-up in a flag under a mutex until a wait uses it up, and spaces sends by sleeping on
 * the monotonic clock.
 */
#include "kernel/thread/kuvwakeup.h"

#include <climits>
#include <ctime>

namespace Zarvik {

void CkuvWakeUp::wake()
{
    CkuvMutexLocker lock(&m_mutex);
    m_set = true;
    m_woken.wakeAll();
}

bool CkuvWakeUp::wait(long ms)
{
    CkuvMutexLocker lock(&m_mutex);
    if (!m_set && ms != 0)
        m_woken.wait(&m_mutex, ms < 0 ? ULONG_MAX : static_cast<unsigned long>(ms));
    const bool woken = m_set;
    m_set = false;
    return woken;
}

namespace {
long long monotonicNs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}
} // namespace

void CkuvPacer::pace()
{
    long long now = monotonicNs();
    // With a 50 ms gap, a call 30 ms after the last send sleeps 20 ms; one 80 ms after it gets -30
    // and goes straight on.
    const long long left = m_lastNs ? m_lastNs + m_gapNs - now : 0;
    if (left > 0) {
        const timespec ts = {static_cast<time_t>(left / 1000000000LL), static_cast<long>(left % 1000000000LL)};
        nanosleep(&ts, nullptr);
        now = monotonicNs();
    }
    m_lastNs = now;
}

} // namespace Zarvik
