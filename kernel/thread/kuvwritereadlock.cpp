/*
 * Read-write lock whose whole state is one atomic count: 0 is free, -1 is held by a writer, and a
 * positive value is the number of readers. Taking the lock is a compare-and-swap on that count;
 * the mutex and conditions serve only to sleep and wake. Waiting writers are counted separately
 * and keep new readers out, so a steady stream of readers cannot starve them. unlock() chooses
 * whom to wake when the count falls to 0.
 */
#include "kernel/thread/kuvwritereadlock.h"

#include <pthread.h>

#include <atomic>

namespace Zarvik {

class CkuvWriteReadLockPrivate {
public:
    std::atomic<int> accessCount{0};
    std::atomic<int> waitingWriters{0};
    pthread_mutex_t condMutex = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t readerCond = PTHREAD_COND_INITIALIZER;
    pthread_cond_t writerCond = PTHREAD_COND_INITIALIZER;

    enum { MaxReaders = 65534 };

    bool readerMustWait(int count) const
    {
        return waitingWriters.load() > 0 || count == -1 || count > MaxReaders;
    }
    void wakeReaders()
    {
        pthread_mutex_lock(&condMutex);
        pthread_cond_broadcast(&readerCond);
        pthread_mutex_unlock(&condMutex);
    }
};

CkuvWriteReadLock::CkuvWriteReadLock() : d(new CkuvWriteReadLockPrivate) {}

CkuvWriteReadLock::~CkuvWriteReadLock()
{
    pthread_cond_destroy(&d->readerCond);
    pthread_cond_destroy(&d->writerCond);
    pthread_mutex_destroy(&d->condMutex);
    delete d;
}

int CkuvWriteReadLock::accessCount() const { return d->accessCount.load(); }

bool CkuvWriteReadLock::testAndSet(int expected, int value)
{
    return d->accessCount.compare_exchange_strong(expected, value);
}

bool CkuvWriteReadLock::tryLockForRead()
{
    for (;;) {
        const int count = d->accessCount.load();
        if (d->readerMustWait(count))
            return false;
        if (testAndSet(count, count + 1))
            return true;
    }
}

void CkuvWriteReadLock::lockForRead()
{
    for (;;) {
        const int count = d->accessCount.load();
        if (d->readerMustWait(count)) {
            pthread_mutex_lock(&d->condMutex);
            // Checked again under condMutex, which unlock() takes before it wakes: a release since
            // the first look is either seen here or its signal finds this thread already asleep.
            if (d->readerMustWait(d->accessCount.load()))
                pthread_cond_wait(&d->readerCond, &d->condMutex);
            pthread_mutex_unlock(&d->condMutex);
            continue;
        }
        if (testAndSet(count, count + 1))
            return;
    }
}

// Never sleeps: it retries only while the count reads 0 but the swap loses a race, and gives up
// once it sees a holder.
bool CkuvWriteReadLock::tryLockForWrite()
{
    d->waitingWriters.fetch_add(1);
    int count;
    do {
        count = d->accessCount.load();
    } while (count == 0 && !testAndSet(0, -1));
    // Readers that blocked behind this attempt must not stay asleep once no
    // writer waits any more: the release that happened meanwhile woke only
    // writers.
    if (d->waitingWriters.fetch_sub(1) == 1 && count != 0)
        d->wakeReaders();
    return count == 0;
}

void CkuvWriteReadLock::lockForWrite()
{
    d->waitingWriters.fetch_add(1);
    for (;;) {
        if (d->accessCount.load() != 0) {
            pthread_mutex_lock(&d->condMutex);
            if (d->accessCount.load() != 0)
                pthread_cond_wait(&d->writerCond, &d->condMutex);
            pthread_mutex_unlock(&d->condMutex);
            continue;
        }
        if (testAndSet(0, -1))
            break;
    }
    // Dropped only once the count is -1, so no reader can slip in between. Readers asleep by then
    // are woken by a later unlock().
    d->waitingWriters.fetch_sub(1);
}

void CkuvWriteReadLock::unlock()
{
    if (d->accessCount.load() == 0) {
        kuvDebug("CkuvWriteReadLock::unlock: cannot unlock an unlocked lock");
        KUV_ASSERT(false);
    }
    // A writer's release swaps -1 for 0. Otherwise a reader leaves, and fetch_sub gives the old
    // count: with three readers it returns 3 and nobody is woken; only the last, seeing 1, goes
    // on.
    if (!testAndSet(-1, 0) && d->accessCount.fetch_sub(1) != 1)
        return;
    pthread_mutex_lock(&d->condMutex);
    if (d->waitingWriters.load() > 0)
        pthread_cond_signal(&d->writerCond);
    else
        pthread_cond_broadcast(&d->readerCond);
    pthread_mutex_unlock(&d->condMutex);
}

} // namespace Zarvik
