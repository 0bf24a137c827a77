// Threads: the state lock guards a thread's state only. The end of a thread
// is announced ("terminated", "finished") after the state is updated and the
// lock released, so a slot may ask the thread anything. wait() returns once
// the thread has ended, its exit work included: it joins the thread. A thread
// still in that work when the process exits is ended wherever it is on
// Windows, perhaps holding a lock the exit then needs.

#include "kernel/thread/kuvthread.h"

#include "kernel/kuvabstracteventdispatcher.h"
#include "kernel/kuveventdispatcher.h"
#include "kernel/kuveventloop.h"
#include "kernel/thread/kuvmutexpool.h"
#include "kernel/thread/kuvthread_p.h"
#include "kernel/thread/kuvwritereadlock.h"

#include "kernel/platform/kuvposix_p.h"
#include "kernel/platform/kuvsystem_p.h"

#include <sched.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>
#include <utility>

namespace Zarvik {

namespace {
std::atomic<int> threadIdCounter{1};
// Threads that have run an event loop and not yet ended: each delivers
// through the application object while it lives.
std::atomic<int> loopThreads{0};
thread_local CkuvThread *currentThreadObject = nullptr;

struct ThreadMap {
    CkuvWriteReadLock lock;
    std::map<int, CkuvThread *> map;
};

ThreadMap &threadMap()
{
    static ThreadMap *m = new ThreadMap; // outlives every thread object
    return *m;
}

struct StorageTable {
    CkuvMutex lock;
    bool inUse[MAX_THREAD_STORAGE] = {};
    void (*destructors[MAX_THREAD_STORAGE])(void *) = {};
};

StorageTable &storageTable()
{
    static StorageTable *t = new StorageTable;
    return *t;
}

// Called outside the table's lock: a destructor may use thread storage.
void (*destructorOf(int slot))(void *)
{
    StorageTable &t = storageTable();
    CkuvMutexLocker<CkuvMutex> l(&t.lock);
    return t.destructors[slot];
}

// Sleeps on the monotonic clock, so setting the system clock changes nothing.
void thread_sleep(int time, int unit)
{
    if (time < 0 || unit < 0 || unit > 2)
        return;
    static const unsigned long long scale[] = {1000000000ULL, 1000000ULL, 1000ULL};
    kuv_sleep_ns(static_cast<unsigned long long>(time) * scale[unit]);
}

typedef CkuvMutexLocker<CkuvMutex> StateLocker;

// Milliseconds left until deadline, for a wait limited to ms (UINT_MAX: none).
unsigned long remainingMs(unsigned int ms, const timespec &deadline)
{
    if (ms == UINT_MAX)
        return ULONG_MAX;
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long left = (deadline.tv_sec - now.tv_sec) * 1000LL + (deadline.tv_nsec - now.tv_nsec) / 1000000LL;
    return left > 0 ? static_cast<unsigned long>(left) : 0UL;
}
} // namespace

// ---- CkuvThreadInfo ----

CkuvThreadInfo::~CkuvThreadInfo() { clearPostedEvents(); }

void CkuvThreadInfo::clearPostedEvents()
{
    for (CkuvPostEvent *pe : std::as_const(postEventList.list)) {
        if (pe->event) {
            if (pe->receiver)
                pe->receiver->d_func()->postedEvents.fetch_sub(1);
            pe->event->m_posted = false;
            pe->event->m_queue = nullptr;
            delete pe->event;
        }
        delete pe;
    }
    postEventList.list.clear();
}

CkuvThreadInfo *CkuvThreadInfo::get(CkuvThread *thread)
{
    if (!thread) {
        kuvDebug("CkuvThreadInfo::get: Internal error");
        KUV_ASSERT(thread);
    }
    return &thread->d_func()->data;
}

CkuvThreadInfo *CkuvThreadInfo::current()
{
    CkuvThread *t = currentThreadObject;
    return t ? &t->d_func()->data : nullptr;
}

// ---- CkuvThreadPrivate ----

CkuvThreadPrivate::CkuvThreadPrivate()
{
    data.id = threadIdCounter.fetch_add(1);
}

CkuvThreadPrivate::~CkuvThreadPrivate() = default;

CkuvThread *CkuvThreadPrivate::threadForId(int id)
{
    ThreadMap &m = threadMap();
    CkuvReadLocker l(&m.lock);
    auto it = m.map.find(id);
    return it == m.map.end() ? nullptr : it->second;
}

void CkuvThreadPrivate::setCurrentThread(CkuvThread *thread) { currentThreadObject = thread; }

int CkuvThreadPrivate::loopThreadCount() { return loopThreads.load(); }

void *CkuvThreadPrivate::start(void *arg)
{
    CkuvThread *thr = static_cast<CkuvThread *>(arg);
    CkuvThreadPrivate *d = thr->d_func();
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
    pthread_cleanup_push(&CkuvThreadPrivate::finish, arg);
    setCurrentThread(thr);
    CkuvEventDispatcher *ed = new CkuvEventDispatcher(nullptr);
    d->data.postEventList.mutex.lock();
    d->data.eventDispatcher.store(ed);
    d->data.postEventList.mutex.unlock();
    ed->startingUp();
    thr->transmit<void>("started");
    pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, nullptr);
    pthread_testcancel();
    thr->run();
    pthread_cleanup_pop(1);
    return nullptr;
}

void CkuvThreadPrivate::finish(void *arg)
{
    CkuvThread *thr = static_cast<CkuvThread *>(arg);
    CkuvThreadPrivate *d = thr->d_func();
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
    bool terminated;
    {
        StateLocker l(&d->stateLock);
        d->running = false;
        d->finished = true;
        terminated = d->terminated;
        d->terminated = false;
    }
    if (terminated)
        thr->transmit<void>("terminated");
    thr->transmit<void>("finished");
    CkuvAbstractEventDispatcher *ed = d->data.eventDispatcher.load();
    if (ed) {
        ed->closingDown();
        d->data.postEventList.mutex.lock();
        d->data.eventDispatcher.store(nullptr);
        d->data.postEventList.mutex.unlock();
        delete ed;
    }
    void **storage = d->data.storage;
    d->data.storage = nullptr;
    CkuvThreadStorageData::finish(storage);
    setCurrentThread(nullptr);
    if (d->ranLoop) {
        d->ranLoop = false;
        loopThreads.fetch_sub(1);
    }
    StateLocker l(&d->stateLock);
    d->active = false;
    d->threadDone.wakeAll();
    // Nothing of the object is touched after the lock is released: a waiter
    // may delete it then. The handle stays for the join.
}

bool CkuvThreadPrivate::isOwnThread() const
{
    // A handle not yet joined names a live thread: its id is not reused.
    return (hasHandle || joining) && pthread_equal(handle, pthread_self());
}

bool CkuvThreadPrivate::awaitEnd(unsigned int time)
{
    const timespec deadline = kuv_monotonic_deadline(static_cast<unsigned long long>(time) * 1000000ULL);
    while (active || joining) {
        if (!threadDone.wait(&stateLock, remainingMs(time, deadline)) && (active || joining))
            return false;
    }
    if (hasHandle) {
        // The body has ended: what is left is the thread's exit work, which
        // the join waits for whatever the limit.
        const pthread_t h = handle;
        hasHandle = false;
        joining = true;
        stateLock.unlock();
        pthread_join(h, nullptr);
        stateLock.lock();
        joining = false;
        handle = pthread_t();
        threadDone.wakeAll();
    }
    return true;
}

// ---- CkuvThread ----

CkuvThread::CkuvThread(CkuvObject *parent) : CkuvThread(new CkuvThreadPrivate, parent) {}

CkuvThread::CkuvThread(CkuvThreadPrivate *dd, CkuvObject *parent) : CkuvObject(dd, parent)
{
    m_className = "CkuvThread";
    storeherits("CkuvThread");
    ThreadMap &m = threadMap();
    CkuvWriteLocker l(&m.lock);
    m.map[dd->data.id] = this;
}

CkuvThread::~CkuvThread()
{
    KUV_D(CkuvThread);
    bool running;
    {
        StateLocker l(&d->stateLock);
        running = d->active;
        if (!running && d->isOwnThread()) {
            // Deleted by its own thread's exit work: nobody joins it now.
            pthread_detach(d->handle);
            d->hasHandle = false;
        } else if (!running) {
            d->awaitEnd(UINT_MAX);
        }
    }
    if (running) {
        // Its body would go on using this object after it is freed.
        kuvDebug("CkuvThread::~CkuvThread: destroyed while the thread is still running");
        KUV_ASSERT(!running);
    }
    ThreadMap &m = threadMap();
    CkuvWriteLocker l(&m.lock);
    m.map.erase(d->data.id);
}

int CkuvThread::platformPriority(int priority, int min, int max)
{
    int p;
    if (priority <= 0)
        p = min;
    else if (priority == HighestPriority)
        p = max;
    else
        p = min + priority * ((max - min) / 6);
    return p < min ? min : (p > max ? max : p);
}

void CkuvThread::start(Priority priority)
{
    KUV_D(CkuvThread);
    StateLocker l(&d->stateLock);
    if (d->running)
        return;
    // The previous run may still announce its end or do its exit work.
    if (d->isOwnThread()) {
        kuvDebug("CkuvThread::start: the thread cannot restart itself while it finishes");
        return;
    }
    d->awaitEnd(UINT_MAX);
    if (d->running)
        return; // started by another caller meanwhile
    d->running = true;
    d->active = true;
    d->finished = false;
    d->terminated = false;
    d->data.quitNow = false;

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_JOINABLE);
    if (priority == InheritPriority) {
        pthread_attr_setinheritsched(&attr, PTHREAD_INHERIT_SCHED);
    } else {
        int policy;
        if (pthread_attr_getschedpolicy(&attr, &policy) != 0) {
            kuvDebug("CkuvThread: cannot determine default scheduler policy");
        } else {
            const int prioMin = sched_get_priority_min(policy);
            const int prioMax = sched_get_priority_max(policy);
            if (prioMin == -1 || prioMax == -1) {
                kuvDebug("CkuvThread: cannot determine scheduler priority range");
            } else {
                sched_param sp;
                sp.sched_priority = platformPriority(priority, prioMin, prioMax);
                pthread_attr_setinheritsched(&attr, PTHREAD_EXPLICIT_SCHED);
                pthread_attr_setschedparam(&attr, &sp);
            }
        }
    }
    if (d->stackSize > 0) {
        const int e = pthread_attr_setstacksize(&attr, static_cast<size_t>(d->stackSize));
        if (e != 0) {
            kuvDebug("CkuvThread::start: thread stack size error: %s", std::strerror(e));
            d->running = false;
            d->active = false;
            d->finished = false;
            pthread_attr_destroy(&attr);
            return;
        }
    }
    int e = pthread_create(&d->handle, &attr, &CkuvThreadPrivate::start, this);
    if (e == EPERM) {
        // No privilege for explicit scheduling: run with the creator's.
        pthread_attr_setinheritsched(&attr, PTHREAD_INHERIT_SCHED);
        e = pthread_create(&d->handle, &attr, &CkuvThreadPrivate::start, this);
    }
    pthread_attr_destroy(&attr);
    if (e != 0) {
        kuvDebug("CkuvThread::start: thread creation error: %s", std::strerror(e));
        d->running = false;
        d->active = false;
        d->finished = false;
        d->hasHandle = false;
        d->handle = pthread_t();
        return;
    }
    d->hasHandle = true;
}

void CkuvThread::terminate()
{
    KUV_D(CkuvThread);
    StateLocker l(&d->stateLock);
    if (!d->hasHandle || !d->running)
        return;
    const int e = pthread_cancel(d->handle);
    if (e != 0)
        kuvDebug("CkuvThread::start: thread terminate error: %s\n", std::strerror(e));
    else
        d->terminated = true;
}

bool CkuvThread::wait(unsigned int time)
{
    KUV_D(CkuvThread);
    StateLocker l(&d->stateLock);
    if (d->isOwnThread()) {
        kuvDebug("CkuvThread::wait: thread tried to wait on itself");
        return false;
    }
    return d->awaitEnd(time);
}

void CkuvThread::exit(int code)
{
    KUV_D(CkuvThread);
    StateLocker l(&d->stateLock);
    d->data.quitNow = true;
    CkuvMutexLocker<CkuvMutex> ql(&d->data.postEventList.mutex);
    for (CkuvEventLoop *loop : std::as_const(d->data.eventLoops))
        loop->exit(code);
}

int CkuvThread::exec()
{
    KUV_D(CkuvThread);
    if (!d->ranLoop) {
        d->ranLoop = true;
        loopThreads.fetch_add(1);
    }
    CkuvEventLoop loop;
    return loop.exec();
}

bool CkuvThread::isRunning() const
{
    const CkuvThreadPrivate *d = d_func();
    StateLocker l(&d->stateLock);
    return d->running;
}

bool CkuvThread::isFinished() const
{
    const CkuvThreadPrivate *d = d_func();
    StateLocker l(&d->stateLock);
    return d->finished;
}

void CkuvThread::setStackSize(int size)
{
    KUV_D(CkuvThread);
    StateLocker l(&d->stateLock);
    if (!d->running)
        d->stackSize = size;
}

int CkuvThread::stackSize() const
{
    const CkuvThreadPrivate *d = d_func();
    StateLocker l(&d->stateLock);
    return d->stackSize;
}

CkuvThread *CkuvThread::currentThread() { return currentThreadObject; }
pthread_t CkuvThread::currentThreadId() { return pthread_self(); }

int CkuvThread::idealThreadCount()
{
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? int(n) : 1;
}

void CkuvThread::sleep(unsigned int s) { thread_sleep(static_cast<int>(s), 0); }
void CkuvThread::msleep(unsigned int ms) { thread_sleep(static_cast<int>(ms), 1); }
void CkuvThread::usleep(unsigned int us) { thread_sleep(static_cast<int>(us), 2); }

void CkuvThread::initialize()
{
    CkuvRecursiveMutexPool *expected = nullptr;
    if (!kuv_global_recursivemutexpool.load()) {
        CkuvRecursiveMutexPool *pool = new CkuvRecursiveMutexPool(128);
        if (!kuv_global_recursivemutexpool.compare_exchange_strong(expected, pool))
            delete pool;
    }
}

void CkuvThread::cleanup() {}

void CkuvThread::setTerminationEnabled(bool enabled)
{
    pthread_setcancelstate(enabled ? PTHREAD_CANCEL_ENABLE : PTHREAD_CANCEL_DISABLE, nullptr);
    if (enabled)
        pthread_testcancel();
}

// ---- CkuvThreadStorageData ----

CkuvThreadStorageData::CkuvThreadStorageData(void (*destructor)(void *)) : m_id(-1)
{
    StorageTable &t = storageTable();
    {
        CkuvMutexLocker<CkuvMutex> l(&t.lock);
        for (int i = 0; i < MAX_THREAD_STORAGE; ++i) {
            if (!t.inUse[i]) {
                t.inUse[i] = true;
                t.destructors[i] = destructor;
                m_id = i;
                break;
            }
        }
    }
    const int id = m_id;
    KUV_ASSERT(id >= 0 && id < MAX_THREAD_STORAGE);
}

CkuvThreadStorageData::~CkuvThreadStorageData()
{
    StorageTable &t = storageTable();
    CkuvMutexLocker<CkuvMutex> l(&t.lock);
    t.destructors[m_id] = nullptr; // the slot stays taken: numbers are never reused
}

void **CkuvThreadStorageData::get() const
{
    CkuvThreadInfo *info = CkuvThreadInfo::current();
    if (!info) {
        kuvDebug("CkuvThreadStorage can only be used with threads started with CkuvThread");
        return nullptr;
    }
    if (!info->storage || !info->storage[m_id])
        return nullptr;
    return &info->storage[m_id];
}

void **CkuvThreadStorageData::set(void *value)
{
    CkuvThreadInfo *info = CkuvThreadInfo::current();
    if (!info) {
        kuvDebug("CkuvThreadStorage can only be used with threads started with CkuvThread");
        return nullptr;
    }
    if (!info->storage)
        info->storage = new void *[MAX_THREAD_STORAGE]();
    void *old = info->storage[m_id];
    if (old) {
        info->storage[m_id] = nullptr;
        if (void (*destructor)(void *) = destructorOf(m_id))
            destructor(old);
    }
    info->storage[m_id] = value;
    return &info->storage[m_id];
}

void CkuvThreadStorageData::finish(void **array)
{
    if (!array)
        return;
    for (int i = 0; i < MAX_THREAD_STORAGE; ++i) {
        void *v = array[i];
        if (!v)
            continue;
        if (void (*destructor)(void *) = destructorOf(i)) {
            array[i] = nullptr;
            destructor(v);
        }
    }
    delete[] array;
}

} // namespace Zarvik
