/*
 * Puts threads to sleep on a pthread condition and lets them go on a granted wake-up or a
 * time-out. wait() counts the caller in through enter(), releases the caller's lock, blocks in
 * sleep() and then takes that lock again. wakeOne() and wakeAll() grant wake-ups by raising a
 * counter, which sleepers draw down as they leave. Both counters change under the private mutex.
 */
#include "kernel/thread/kuvwaitcondition.h"

#include "kernel/platform/kuvsystem_p.h"
#include "kernel/thread/kuvmutex.h"
#include "kernel/thread/kuvwritereadlock.h"

#include <pthread.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

namespace Zarvik {

namespace {
void report(int code, const char *where, const char *what)
{
    if (code) {
        std::printf("%s: %s failure", where, what);
        std::fflush(stdout);
    }
}
} // namespace

class CkuvWaitConditionPrivate {
public:
    pthread_mutex_t mutex;
    pthread_cond_t cond;
    int waiters = 0;
    int wakeups = 0;

    // Leaves the private mutex locked on return; sleep() unlocks it, so the two must be called as
    // a pair.
    void enter()
    {
        report(pthread_mutex_lock(&mutex), "CkuvWaitCondition::wait()", "mutex lock");
        ++waiters;
    }
    // Runs with the private mutex held; the caller's lock is released.
    bool sleep(unsigned long time)
    {
        // One deadline for the whole wait, so ungranted returns cannot
        // stretch it; monotonic, so setting the clock cannot either. A
        // time-out before it (its system waits in whole ticks) waits again
        // for the rest: a limited wait never ends before its limit.
        const bool limited = time != ULONG_MAX;
        const timespec deadline =
            limited ? kuv_monotonic_deadline_ms(time) : timespec{};
        int code;
        for (;;) {
            if (limited)
                code = kuv_condition_wait_until(&cond, &mutex, deadline);
            else
                code = pthread_cond_wait(&cond, &mutex);
            // A return with no grant left is spurious, or another sleeper has taken the grant, so
            // this thread sleeps again.
            if (code == 0 && wakeups == 0)
                continue;
            if (code == ETIMEDOUT && kuv_monotonic_ns_until(deadline) > 0)
                continue;
            break;
        }
        KUV_ASSERT(waiters > 0);
        --waiters;
        if (code == 0) {
            KUV_ASSERT(wakeups > 0);
            --wakeups;
        }
        report(pthread_mutex_unlock(&mutex), "CkuvWaitCondition::wait()", "mutex unlock");
        if (code != 0 && code != ETIMEDOUT)
            report(code, "CkuvWaitCondition::wait()", "cv wait");
        return code == 0;
    }
};

CkuvWaitCondition::CkuvWaitCondition() : d(new CkuvWaitConditionPrivate)
{
    report(pthread_mutex_init(&d->mutex, nullptr), "CkuvWaitCondition", "mutex init");
    report(kuv_condition_init(&d->cond), "CkuvWaitCondition", "cv init");
}

CkuvWaitCondition::~CkuvWaitCondition()
{
    report(pthread_cond_destroy(&d->cond), "CkuvWaitCondition", "cv destroy");
    report(pthread_mutex_destroy(&d->mutex), "CkuvWaitCondition", "mutex destroy");
    delete d;
}

bool CkuvWaitCondition::wait(CkuvMutex *mutex, unsigned long time)
{
    if (!mutex)
        return false;
    // Counted in before the caller's lock is released: a waker that needs that lock to change the
    // state cannot run its wake-up until this thread is in the platform wait.
    d->enter();
    mutex->unlock();
    const bool ok = d->sleep(time);
    // Taken only after sleep() has released the private mutex. A thread may call wakeOne() while
    // holding this lock, and waiting for it with the private mutex held would deadlock the two.
    mutex->lock();
    return ok;
}

bool CkuvWaitCondition::wait(CkuvWriteReadLock *lock, unsigned long time)
{
    if (!lock || lock->accessCount() == 0)
        return false;
    // Read before unlock(), which changes the count: negative means held for writing, positive for
    // reading.
    const bool forWrite = lock->accessCount() < 0;
    d->enter();
    lock->unlock();
    const bool ok = d->sleep(time);
    if (forWrite)
        lock->lockForWrite();
    else
        lock->lockForRead();
    return ok;
}

void CkuvWaitCondition::wakeOne()
{
    report(pthread_mutex_lock(&d->mutex), "CkuvWaitCondition::wakeOne()", "mutex lock");
    // Grants are capped at the number of waiters: with two waiting, three calls give 1, 2, 2. With
    // nobody waiting the result is 0, so the call is not remembered.
    d->wakeups = d->wakeups + 1 < d->waiters ? d->wakeups + 1 : d->waiters;
    report(pthread_cond_signal(&d->cond), "CkuvWaitCondition::wakeOne()", "cv signal");
    report(pthread_mutex_unlock(&d->mutex), "CkuvWaitCondition::wakeOne()", "mutex unlock");
}

void CkuvWaitCondition::wakeAll()
{
    report(pthread_mutex_lock(&d->mutex), "CkuvWaitCondition::wakeAll()", "mutex lock");
    d->wakeups = d->waiters;
    report(pthread_cond_broadcast(&d->cond), "CkuvWaitCondition::wakeAll()", "cv broadcast");
    report(pthread_mutex_unlock(&d->mutex), "CkuvWaitCondition::wakeAll()", "mutex unlock");
}

} // namespace Zarvik
