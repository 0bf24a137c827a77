#pragma once
// A task for the thread pool. With autoDelete on (the default) the pool
// deletes the task after its last run; off, the task stays with its owner.

#include "kernel/kuvglobal.h"

namespace Zarvik {

class KUV_EXPORT CkuvRunnable {
public:
    CkuvRunnable() : ref(0) {}
    virtual void run() = 0;
    virtual ~CkuvRunnable();

    bool autoDelete() const { return ref != -1; }
    void setAutoDelete(bool on) { ref = on ? 0 : -1; }

private:
    friend class CkuvThreadPool;
    friend class CkuvThreadPoolPrivate;
    friend class CkuvThreadPoolThread;
    // -1: never deleted by the pool; else the pool's count of pending runs.
    int ref;
};

} // namespace Zarvik
