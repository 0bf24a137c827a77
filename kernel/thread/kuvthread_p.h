#pragma once
// Per-thread record of the event machinery and the private part of CkuvThread.

#include "kernel/thread/kuvmutex.h"
#include "kernel/kuvobject_p.h"
#include "kernel/thread/kuvthread.h"
#include "kernel/kuvvector.h"
#include "kernel/thread/kuvwaitcondition.h"

#include <pthread.h>

#include <atomic>

namespace Zarvik {

class CkuvAbstractEventDispatcher;
class CkuvEventLoop;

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
    // The body (its end announcements and clean-up included) still uses the
    // object; wait() and the destructor wait for it.
    bool active = false;
    int stackSize = 0;
    // The thread is started joinable and joined once, by the first wait()
    // that sees its body ended, the next start() or the destructor: only the
    // join tells that its exit work (thread-local objects, key destructors,
    // the runtime's own) is done; Windows' thread library also cancels a
    // joinable thread only. hasHandle: started and nobody has taken the
    // handle to join it yet; joining: a waiter joins it, outside the lock.
    pthread_t handle{};
    bool hasHandle = false;
    bool joining = false;
    CkuvWaitCondition threadDone; // signalled when active or joining turns false
    CkuvThreadInfo data;
    bool ranLoop = false; // touched by the thread itself only

    // Started threads that have entered exec() and not yet ended (counted
    // until just before wait() returns).
    static int loopThreadCount();

    // With the state lock held: whether the caller is the thread of the
    // last start(), which has not been joined yet.
    bool isOwnThread() const;
    // With the state lock held (released during a join): waits up to time
    // ms (UINT_MAX: no limit) for the body to end and for the thread to be
    // joined, and joins it when nobody has. Not for the thread itself.
    bool awaitEnd(unsigned int time);

    static CkuvThread *threadForId(int id);
    static void setCurrentThread(CkuvThread *thread);
    static void *start(void *thread);
    static void finish(void *thread);
};

} // namespace Zarvik
