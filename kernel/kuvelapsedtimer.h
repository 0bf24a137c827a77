#pragma once
// Stopwatch on the monotonic clock: setting the system clock does not change
// what it measures.

#include "kernel/kuvglobal.h"

#include <ctime>

namespace Zarvik {

class KUV_EXPORT CkuvElapsedTimer {
public:
    enum ClockType { SystemTime = 0, MonotonicClock = 1 };

    CkuvElapsedTimer() { invalidate(); }

    void start();
    long long restart();
    long long elapsed() const;
    long long nsecsElapsed() const;
    bool hasExpired(long long timeout) const;
    long long msecsSinceReference() const;
    long long msecsTo(const CkuvElapsedTimer &other) const;
    long long secsTo(const CkuvElapsedTimer &other) const;
    void invalidate();
    bool isValid() const;

    static bool isMonotonic() { return true; }
    static ClockType clockType() { return MonotonicClock; }

    friend bool operator<(const CkuvElapsedTimer &a, const CkuvElapsedTimer &b)
    {
        return a.m_sec < b.m_sec || (a.m_sec == b.m_sec && a.m_nsec < b.m_nsec);
    }
    friend bool operator==(const CkuvElapsedTimer &a, const CkuvElapsedTimer &b)
    {
        return a.m_sec == b.m_sec && a.m_nsec == b.m_nsec;
    }

private:
    long long m_sec;
    long long m_nsec;
};

// The real-time clock as seconds and nanoseconds.
KUV_EXPORT timespec kuv_gettime();
// Sleeps the whole time, going on after interruptions by signals.
KUV_EXPORT void kuv_nanosleep(timespec amount);

} // namespace Zarvik
