#pragma once
// Per-thread record of the event machinery and the private part of CkuvThread.

#include "kernel/kuvmutex.h"
#include "kernel/kuvobject_p.h"
#include "kernel/kuvthread.h"
#include "kernel/kuvvector.h"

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

    mutable pthread_mutex_t stateLock;
    bool running = false;
    bool finished = false;
    bool terminated = false;
    int stackSize = 0;
    pthread_t handle{};
    bool hasHandle = false;
    pthread_cond_t threadDone;
    CkuvThreadInfo data;

    static CkuvThread *threadForId(int id);
    static void setCurrentThread(CkuvThread *thread);
    static void *start(void *thread);
    static void finish(void *thread);
};

} // namespace Zarvik
