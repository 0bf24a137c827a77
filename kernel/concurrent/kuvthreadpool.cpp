// Threads: the pool's lock guards its queue and its threads' states; it is
// released while a runnable runs. Order: the pool's lock, then a worker's
// state lock.

#include "kernel/concurrent/kuvthreadpool.h"
#include "kernel/concurrent/kuvthreadpool_p.h"

#include "kernel/kuvintproperty_p.h"
#include "kernel/thread/kuvthread_p.h"

#include <climits>
#include <cstdlib>

namespace Zarvik {

CkuvRunnable::~CkuvRunnable() = default;

// ---- worker ----

CkuvThreadPoolThread::CkuvThreadPoolThread(CkuvThreadPoolPrivate *m) : manager(m), runnable(nullptr) {}

CkuvThreadPoolThread::~CkuvThreadPoolThread() = default;

void CkuvThreadPoolThread::run()
{
    CkuvMutexLocker<CkuvMutex> locker(&manager->mutex);
    for (;;) {
        CkuvRunnable *r = runnable;
        runnable = nullptr;
        while (r) {
            const bool counted = r->ref != -1;
            manager->mutex.unlock();
            try {
                r->run();
            } catch (...) {
                // The worker lives on: one throwing task must not end the process.
                kuvDebug("Concurrent has caught an exception thrown from a worker thread.");
                kuvDebug("This is not supported, exceptions thrown in worker threads must be");
                kuvDebug("caught before control returns to  Concurrent.");
            }
            manager->mutex.lock();
            if (counted && --r->ref == 0)
                delete r;
            r = nullptr;
            if (manager->tooManyThreadsActive() || manager->queue.isEmpty())
                break;
            r = manager->takeFirstQueued();
        }

        if (manager->shuttingDown) {
            manager->threadInactive();
            return;
        }
        if (!manager->tooManyThreadsActive()) {
            ++manager->idleCount;
            manager->threadInactive();
            const int timeout = manager->expiryTimeout.load();
            const bool woken =
                manager->workReady.wait(&manager->mutex, timeout < 0 ? ULONG_MAX : static_cast<unsigned long>(timeout));
            ++manager->activeCount;
            if (manager->idleHanded > 0) {
                // tryStart counted a waiting worker as taken and queued its
                // task: the first to wake takes it, even one whose wait has
                // just timed out (none else may be left to run it).
                --manager->idleHanded;
                if (!manager->queue.isEmpty() && !manager->tooManyThreadsActive())
                    runnable = manager->takeFirstQueued();
                continue;
            }
            // Nothing handed: still counted idle. A queued task is taken
            // only where tryStart would find room for it.
            const bool room = !manager->shuttingDown && !manager->queue.isEmpty() &&
                              manager->activeThreadCount() < manager->maxThreadCount;
            --manager->idleCount;
            if (room)
                runnable = manager->takeFirstQueued();
            if (room || woken || manager->shuttingDown)
                continue;
        }
        // Retire; the object stays in workers for reuse.
        manager->retiredWorkers.append(this);
        manager->threadInactive();
        return;
    }
}

// ---- private part ----

CkuvThreadPoolPrivate::CkuvThreadPoolPrivate()
    : shuttingDown(false), expiryTimeout(30000), maxThreadCount(std::abs(CkuvThread::idealThreadCount())),
      reservedCount(0), idleCount(0), idleHanded(0), activeCount(0)
{
}

CkuvThreadPoolPrivate::~CkuvThreadPoolPrivate()
{
    for (std::pair<CkuvRunnable *, int> *item : queue)
        delete item;
}

int CkuvThreadPoolPrivate::activeThreadCount() const
{
    return workers.size() - retiredWorkers.size() - idleCount + reservedCount;
}

bool CkuvThreadPoolPrivate::tooManyThreadsActive() const
{
    const int active = activeThreadCount();
    return active > maxThreadCount && (active - reservedCount) > 1;
}

bool CkuvThreadPoolPrivate::tryStart(CkuvRunnable *task)
{
    if (workers.isEmpty()) {
        startThread(task);
        return true;
    }
    if (activeThreadCount() >= maxThreadCount)
        return false;
    if (idleCount > 0) {
        --idleCount;
        ++idleHanded;
        enqueueTask(task, 0);
        return true;
    }
    // The oldest retired worker whose body has ended; its thread's exit work
    // (thread-local objects) may go on, the start does not wait for it. One
    // whose end is still under way (thread storage) is left alone: that end
    // may wait for a lock this caller holds, and the task must not wait for
    // it; a new worker takes the task then.
    for (int i = 0; i < retiredWorkers.size(); ++i) {
        CkuvThreadPoolThread *t = retiredWorkers.at(i);
        if (!t->d_func()->canStartAgain())
            continue;
        retiredWorkers.removeAt(i);
        ++activeCount;
        countTask(task);
        t->runnable = task;
        t->start(CkuvThread::InheritPriority);
        return true;
    }
    startThread(task);
    return true;
}

void CkuvThreadPoolPrivate::enqueueTask(CkuvRunnable *task, int priority)
{
    countTask(task);
    // Before the first pair of lower priority: equal priorities keep arrival order.
    int lo = 0, hi = queue.size();
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (queue.at(mid)->second >= priority)
            lo = mid + 1;
        else
            hi = mid;
    }
    queue.insert(lo, new std::pair<CkuvRunnable *, int>(task, priority));
    workReady.wakeOne();
}

CkuvRunnable *CkuvThreadPoolPrivate::takeFirstQueued()
{
    std::pair<CkuvRunnable *, int> *item = queue.takeFirst();
    CkuvRunnable *task = item->first;
    delete item;
    return task;
}

void CkuvThreadPoolPrivate::startThread(CkuvRunnable *task)
{
    CkuvThreadPoolThread *t = new CkuvThreadPoolThread(this);
    workers.insert(t);
    ++activeCount;
    countTask(task);
    t->runnable = task;
    t->start(CkuvThread::InheritPriority);
}

void CkuvThreadPoolPrivate::tryToStartMoreThreads()
{
    while (!queue.isEmpty()) {
        // Out of the queue first, so starting it cannot leave a second pair behind.
        std::pair<CkuvRunnable *, int> *item = queue.takeFirst();
        if (!tryStart(item->first)) {
            queue.prepend(item);
            break;
        }
        // tryStart counted it again; the queue's count goes with the pair.
        if (item->first->ref != -1)
            --item->first->ref;
        delete item;
    }
}

void CkuvThreadPoolPrivate::threadInactive()
{
    if (--activeCount == 0)
        allIdle.wakeAll();
}

void CkuvThreadPoolPrivate::reset()
{
    CkuvMutexLocker<CkuvMutex> locker(&mutex);
    shuttingDown = true;
    workReady.wakeAll();
    while (!workers.isEmpty()) {
        const CkuvSet<CkuvThreadPoolThread *> copy = workers;
        workers.clear();
        mutex.unlock();
        for (CkuvThreadPoolThread *t : copy) {
            t->wait();
            delete t;
        }
        mutex.lock();
    }
    idleCount = 0;
    idleHanded = 0;
    retiredWorkers.clear();
    shuttingDown = false;
}

void CkuvThreadPoolPrivate::waitForDone()
{
    CkuvMutexLocker<CkuvMutex> locker(&mutex);
    while (!(queue.isEmpty() && activeCount == 0))
        allIdle.wait(&mutex);
}

// ---- pool ----

CkuvThreadPool::CkuvThreadPool(CkuvObject *parent) : CkuvObject(new CkuvThreadPoolPrivate, parent)
{
    m_className = "CkuvThreadPool";
    storeherits("CkuvThreadPool");
}

CkuvThreadPool::~CkuvThreadPool()
{
    KUV_D(CkuvThreadPool);
    d->waitForDone();
    d->reset();
}

CkuvThreadPool *CkuvThreadPool::globalInstance()
{
    static CkuvThreadPool pool;
    return &pool;
}

void CkuvThreadPool::start(CkuvRunnable *runnable, int priority)
{
    if (!runnable)
        return;
    KUV_D(CkuvThreadPool);
    CkuvMutexLocker<CkuvMutex> locker(&d->mutex);
    if (!d->tryStart(runnable))
        d->enqueueTask(runnable, priority);
}

bool CkuvThreadPool::tryStart(CkuvRunnable *runnable)
{
    if (!runnable)
        return false;
    KUV_D(CkuvThreadPool);
    CkuvMutexLocker<CkuvMutex> locker(&d->mutex);
    return d->tryStart(runnable);
}

int CkuvThreadPool::expiryTimeout() const { return d_func()->expiryTimeout.load(); }
void CkuvThreadPool::setExpiryTimeout(int msecs) { d_func()->expiryTimeout.store(msecs); }

int CkuvThreadPool::maxThreadCount() const
{
    const CkuvThreadPoolPrivate *d = d_func();
    CkuvMutexLocker<CkuvMutex> locker(&d->mutex);
    return d->maxThreadCount;
}

void CkuvThreadPool::setMaxThreadCount(int count)
{
    KUV_D(CkuvThreadPool);
    CkuvMutexLocker<CkuvMutex> locker(&d->mutex);
    if (count == d->maxThreadCount)
        return;
    d->maxThreadCount = count;
    d->tryToStartMoreThreads();
}

int CkuvThreadPool::activeThreadCount() const
{
    const CkuvThreadPoolPrivate *d = d_func();
    CkuvMutexLocker<CkuvMutex> locker(&d->mutex);
    return d->activeThreadCount();
}

void CkuvThreadPool::reserveThread()
{
    KUV_D(CkuvThreadPool);
    CkuvMutexLocker<CkuvMutex> locker(&d->mutex);
    ++d->reservedCount;
}

void CkuvThreadPool::releaseThread()
{
    KUV_D(CkuvThreadPool);
    CkuvMutexLocker<CkuvMutex> locker(&d->mutex);
    --d->reservedCount;
    d->tryToStartMoreThreads();
}

void CkuvThreadPool::waitForDone() { d_func()->waitForDone(); }

bool CkuvThreadPool::kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv)
{
    if (argv && name) {
        if (kuv_strcmp(name, "expiryTimeout"))
            return kuvIntProperty(call, argv, expiryTimeout(), [this](int v) { setExpiryTimeout(v); });
        if (kuv_strcmp(name, "maxThreadCount"))
            return kuvIntProperty(call, argv, maxThreadCount(), [this](int v) { setMaxThreadCount(v); });
        if (kuv_strcmp(name, "activeThreadCount"))
            return kuvIntProperty(call, argv, activeThreadCount(), nullptr);
    }
    return CkuvObject::kuv_metacall(call, name, argv);
}

} // namespace Zarvik
