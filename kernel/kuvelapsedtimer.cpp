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

constexpr long long NsecPerSec = 1000000000LL;

// (s, n) as whole seconds and a remainder in [0, 1 s). Seconds that leave the
// range only occur beside an invalid timer's smallest values, and saturate.
void normalise(long long s, long long n, long long &sec, long long &rem)
{
    long long q = n / NsecPerSec;
    rem = n % NsecPerSec;
    if (rem < 0) {
        rem += NsecPerSec;
        --q;
    }
    if (__builtin_add_overflow(s, q, &sec))
        sec = s < 0 ? LLONG_MIN : LLONG_MAX;
}

// Nanoseconds from (s0, n0) to (s1, n1). An invalid timer holds the smallest
// values, so the distance saturates instead of overflowing: a timer that was
// never started has been running for as long as can be told. Checked 64-bit
// steps (32-bit targets have no 128-bit integers).
long long nsecsBetween(long long s0, long long n0, long long s1, long long n1)
{
    long long sec0, rem0, sec1, rem1, ds, d;
    normalise(s0, n0, sec0, rem0);
    normalise(s1, n1, sec1, rem1);
    if (__builtin_sub_overflow(sec1, sec0, &ds))
        return sec1 > sec0 ? LLONG_MAX : LLONG_MIN;
    if (__builtin_mul_overflow(ds, NsecPerSec, &d))
        return ds > 0 ? LLONG_MAX : LLONG_MIN;
    // The remainders differ by less than a second: only the sum can overflow.
    if (__builtin_add_overflow(d, rem1 - rem0, &d))
        return rem1 > rem0 ? LLONG_MAX : LLONG_MIN;
    return d;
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
