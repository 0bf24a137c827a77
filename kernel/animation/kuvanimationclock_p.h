#pragma once
// The millisecond clock of the animations and time lines: the monotonic
// clock, or a source installed in its place (tests advance one by hand).

#include "kernel/kuvglobal.h"

namespace Zarvik {

KUV_EXPORT kint64 kuvAnimationClockMsecs();
// Null restores the monotonic clock.
KUV_EXPORT void kuvSetAnimationClockSource(kint64 (*source)());

class CkuvAnimationStopwatch {
public:
    void start()
    {
        m_start = kuvAnimationClockMsecs();
        m_valid = true;
    }
    kint64 restart()
    {
        const kint64 now = kuvAnimationClockMsecs();
        const kint64 e = m_valid ? now - m_start : 0;
        m_start = now;
        m_valid = true;
        return e;
    }
    kint64 elapsed() const { return m_valid ? kuvAnimationClockMsecs() - m_start : 0; }
    bool isValid() const { return m_valid; }
    void invalidate() { m_valid = false; }

private:
    kint64 m_start = 0;
    bool m_valid = false;
};

} // namespace Zarvik
