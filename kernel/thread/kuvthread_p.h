#pragma once
// Per-thread record of the event machinery and the private part of CkuvThread.

#include "kernel/thread/kuvmutex.h"
#include "kernel/kuvobject_p.h"
#include "kernel/thread/kuvthread.h"
#include "kernel/kuvvector.h"
#include "kernel/thread/kuvwaitcondition.h"

#include <pthread.h>

#include <atomic>
#include <vector>

namespace Zarvik {

class CkuvAbstractEventDispatcher;
class CkuvEventLoop;
struct CkuvPlatformThread;

enum { MAX_THREAD_STORAGE = 257 };

struct CkuvPostEvent {
    CkuvObject *receiver;
    CkuvEvent *event;
};

struct CkuvPostEventList {
    CkuvList<CkuvPostEvent *> list;
    int recursion = 0;
    CkuvMutex mutex;
};

class KUV_EXPORT CkuvThreadInfo {
public:
    CkuvThreadInfo() = default;
    ~CkuvThreadInfo();
    KUV_DISABLE_COPY(CkuvThreadInfo)

    static CkuvThreadInfo *get(CkuvThread *thread);
    // The record of the calling thread, null for a thread the framework does not know.
    static CkuvThreadInfo *current();
    // Deletes every event still queued (the caller holds the queue's mutex
    // when others may post).
    void clearPostedEvents();

    // Read by other threads (posting wakes it) under postEventList.mutex.
    CkuvAbstractEventDispatcher *dispatcher() const { return eventDispatcher.load(); }

    int id = -1;
    // A quit asked for before the loop runs is kept here: exec() then
    // returns -1 at once. Cleared by start(), before the body runs.
    std::atomic<bool> quitNow{false};
    std::atomic<CkuvAbstractEventDispatcher *> eventDispatcher{nullptr};
    // Outermost first; changed by the owning thread under postEventList.mutex.
    CkuvVector<CkuvEventLoop *> eventLoops;
    CkuvPostEventList postEventList;
    std::atomic<bool> canWait{true};
    void **storage = nullptr;
};

class KUV_EXPORT CkuvThreadPrivate : public CkuvObjectPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvThread)

    CkuvThreadPrivate();
    ~CkuvThreadPrivate() override;

    // Guards the fields below; never held while a slot or run() executes.
    mutable CkuvMutex stateLock;
    bool running = false;  // started and not yet announcing its end
    bool finished = false;
    bool terminated = false;
    int stackSize = 0;
    // The runs whose platform threads are not known to be joined, the
    // current run's last (a start does not wait for the earlier ones). Each
    // platform thread is joined once, outside every lock: by a wait or the
    // deletion, or once it is gone by the next start or end of any thread,
    // so that a thread nobody waits for gives its stack back (kuvthread.cpp).
    std::vector<CkuvPlatformThread *> threads;
    CkuvWaitCondition threadDone; // signalled when a run's body has ended
    CkuvThreadInfo data;
    bool ranLoop = false; // touched by the running body only

    // Started threads that have entered exec() and not yet ended (counted
    // until just before wait() returns).
    static int loopThreadCount();

    // With the state lock held: whether the caller is the platform thread of
    // one of this object's runs, which has not been joined yet.
    bool isOwnThread() const;
    // With the state lock held: whether a run's body still uses the object
    // (one before run, with run).
    bool bodyActive() const;
    bool earlierBodyActive(const CkuvPlatformThread *run) const;
    // With the state lock held (released meanwhile): waits up to time ms
    // (UINT_MAX: no limit) for the current run's body to end and for its
    // thread to be gone, exit work included (every run's, with everyRun).
    // Not for the thread itself.
    bool awaitEnd(unsigned int time, bool everyRun = false);
    // Takes the state lock: whether start() would start a run whose body
    // begins at once (the last run's body has ended; its exit work may go
    // on), asked from a thread that is not one of its runs'.
    bool canStartAgain() const;
    // With the state lock held: forgets the platform threads that have been
    // joined (every one, with everyRun: those not yet joined are joined once
    // gone, by the next start or end of a thread).
    void releaseThreads(bool everyRun);

    static CkuvThread *threadForId(int id);
    static void setCurrentThread(CkuvThread *thread);
    static void *start(void *thread);
    static void finish(void *thread);
};

} // namespace Zarvik
