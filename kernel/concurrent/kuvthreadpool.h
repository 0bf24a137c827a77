#pragma once
// Runs tasks on reusable worker threads: up to maxThreadCount at once, the
// rest queued by priority; idle workers retire after expiryTimeout ms.

#include "kernel/concurrent/kuvrunnable.h"
#include "kernel/kuvobject.h"

namespace Zarvik {

class CkuvThreadPoolPrivate;

class KUV_EXPORT CkuvThreadPool : public CkuvObject {
public:
    KUV_DECLARE_PRIVATE(CkuvThreadPool)

    explicit CkuvThreadPool(CkuvObject *parent = nullptr);
    // Waits for every task, then ends the workers.
    ~CkuvThreadPool() override;

    static CkuvThreadPool *globalInstance();

    void start(CkuvRunnable *runnable, int priority = 0);
    // False when no thread is free; the caller keeps the task then.
    bool tryStart(CkuvRunnable *runnable);

    int expiryTimeout() const;
    void setExpiryTimeout(int msecs);
    int maxThreadCount() const;
    void setMaxThreadCount(int count);
    int activeThreadCount() const;

    void reserveThread();
    void releaseThread();
    void waitForDone();

    bool kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv) override;
};

} // namespace Zarvik
