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
} // namespace

void CkuvElapsedTimer::start() { now(m_sec, m_nsec); }

long long CkuvElapsedTimer::restart()
{
    long long s, n;
    now(s, n);
    const long long ms = ((s - m_sec) * 1000000000LL + (n - m_nsec)) / 1000000LL;
    m_sec = s;
    m_nsec = n;
    return ms;
}

long long CkuvElapsedTimer::nsecsElapsed() const
{
    long long s, n;
    now(s, n);
    return (s - m_sec) * 1000000000LL + (n - m_nsec);
}

long long CkuvElapsedTimer::elapsed() const { return nsecsElapsed() / 1000000LL; }

bool CkuvElapsedTimer::hasExpired(long long timeout) const
{
    return static_cast<unsigned long long>(timeout) < static_cast<unsigned long long>(elapsed());
}

long long CkuvElapsedTimer::msecsSinceReference() const { return m_sec * 1000 + m_nsec / 1000000; }

long long CkuvElapsedTimer::msecsTo(const CkuvElapsedTimer &other) const
{
    return ((other.m_sec - m_sec) * 1000000000LL + other.m_nsec - m_nsec) / 1000000LL;
}

long long CkuvElapsedTimer::secsTo(const CkuvElapsedTimer &other) const { return other.m_sec - m_sec; }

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
