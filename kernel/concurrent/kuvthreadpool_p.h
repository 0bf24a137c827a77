#pragma once
// Workers and the shared state of a thread pool.

#include "kernel/concurrent/kuvthreadpool.h"
#include "kernel/kuvlist.h"
#include "kernel/thread/kuvmutex.h"
#include "kernel/kuvobject_p.h"
#include "kernel/kuvset.h"
#include "kernel/thread/kuvthread.h"
#include "kernel/thread/kuvwaitcondition.h"

#include <atomic>
#include <utility>

namespace Zarvik {

class CkuvThreadPoolPrivate;

class CkuvThreadPoolThread : public CkuvThread {
public:
    explicit CkuvThreadPoolThread(CkuvThreadPoolPrivate *manager);
    ~CkuvThreadPoolThread() override;

    CkuvThreadPoolPrivate *manager;
    CkuvRunnable *runnable;

protected:
    void run() override;
};

class CkuvThreadPoolPrivate : public CkuvObjectPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvThreadPool)

    CkuvThreadPoolPrivate();
    ~CkuvThreadPoolPrivate() override;

    // The callers hold mutex.
    bool tryStart(CkuvRunnable *task);
    void enqueueTask(CkuvRunnable *task, int priority = 0);
    int activeThreadCount() const;
    bool tooManyThreadsActive() const;
    void startThread(CkuvRunnable *task);
    CkuvRunnable *takeFirstQueued();
    void tryToStartMoreThreads();
    void threadInactive();
    void reset();
    void waitForDone();

    static void countTask(CkuvRunnable *task)
    {
        if (task->ref != -1)
            ++task->ref;
    }

    mutable CkuvMutex mutex;
    CkuvWaitCondition workReady;
    CkuvSet<CkuvThreadPoolThread *> workers;
    CkuvList<CkuvThreadPoolThread *> retiredWorkers;
    CkuvList<std::pair<CkuvRunnable *, int> *> queue;
    CkuvWaitCondition allIdle;
    bool shuttingDown;
    std::atomic<int> expiryTimeout;
    int maxThreadCount;
    int reservedCount;
    int idleCount; // waiting for work and not counted as taken
    // Waiting workers that tryStart has counted as taken (out of idleCount)
    // for a task it queued; the next worker to wake takes that task.
    int idleHanded;
    int activeCount;
};

} // namespace Zarvik
