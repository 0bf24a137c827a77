#pragma once
// Wait condition that counts the wake-ups it grants, so spurious returns of
// the platform wait are ignored. Time-outs run on the monotonic clock.

#include "kernel/kuvglobal.h"

#include <climits>

namespace Zarvik {

class CkuvMutex;
class CkuvWriteReadLock;
class CkuvWaitConditionPrivate;

class KUV_EXPORT CkuvWaitCondition {
public:
    CkuvWaitCondition();
    ~CkuvWaitCondition();
    KUV_DISABLE_COPY(CkuvWaitCondition)

    // The caller holds the lock; it is released while waiting and held again
    // on return. ULONG_MAX waits without limit; a time-out never comes
    // before `time` ms have passed. True when woken.
    bool wait(CkuvMutex *mutex, unsigned long time = ULONG_MAX);
    bool wait(CkuvWriteReadLock *lock, unsigned long time = ULONG_MAX);
    void wakeOne();
    void wakeAll();

private:
    CkuvWaitConditionPrivate *d;
};

} // namespace Zarvik
