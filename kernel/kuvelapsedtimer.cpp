#include "kernel/kuvelapsedtimer.h"

#include <cerrno>
#include <climits>

namespace Zarvik {

namespace {
void now(long long &sec, long long &nsec)
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    sec = t.tv_sec;
    nsec = t.tv_nsec;
}

// Nanoseconds from (s0, n0) to (s1, n1). An invalid timer holds the smallest
// values, so the distance saturates instead of overflowing: a timer that was
// never started has been running for as long as can be told.
long long nsecsBetween(long long s0, long long n0, long long s1, long long n1)
{
    const __int128 d = (__int128(s1) - s0) * 1000000000 + (__int128(n1) - n0);
    if (d > LLONG_MAX)
        return LLONG_MAX;
    if (d < LLONG_MIN)
        return LLONG_MIN;
    return (long long)d;
}
} // namespace

void CkuvElapsedTimer::start() { now(m_sec, m_nsec); }

long long CkuvElapsedTimer::restart()
{
    long long s, n;
    now(s, n);
    const long long ms = nsecsBetween(m_sec, m_nsec, s, n) / 1000000LL;
    m_sec = s;
    m_nsec = n;
    return ms;
}

long long CkuvElapsedTimer::nsecsElapsed() const
{
    long long s, n;
    now(s, n);
    return nsecsBetween(m_sec, m_nsec, s, n);
}

long long CkuvElapsedTimer::elapsed() const { return nsecsElapsed() / 1000000LL; }

bool CkuvElapsedTimer::hasExpired(long long timeout) const
{
    return static_cast<unsigned long long>(timeout) < static_cast<unsigned long long>(elapsed());
}

long long CkuvElapsedTimer::msecsSinceReference() const
{
    return isValid() ? m_sec * 1000 + m_nsec / 1000000 : LLONG_MIN;
}

long long CkuvElapsedTimer::msecsTo(const CkuvElapsedTimer &other) const
{
    return nsecsBetween(m_sec, m_nsec, other.m_sec, other.m_nsec) / 1000000LL;
}

long long CkuvElapsedTimer::secsTo(const CkuvElapsedTimer &other) const
{
    return nsecsBetween(m_sec, 0, other.m_sec, 0) / 1000000000LL;
}

void CkuvElapsedTimer::invalidate() { m_sec = m_nsec = LLONG_MIN; }

bool CkuvElapsedTimer::isValid() const { return m_sec != LLONG_MIN && m_nsec != LLONG_MIN; }

timespec kuv_gettime()
{
    timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    return t;
}

void kuv_nanosleep(timespec amount)
{
    timespec rest;
    while (nanosleep(&amount, &rest) == -1 && errno == EINTR)
        amount = rest;
}

} // namespace Zarvik
