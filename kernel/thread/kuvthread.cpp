// Threads: the state lock guards a thread's state only. The end of a thread
// is announced ("terminated", "finished") after the state is updated and the
// lock released, so a slot may ask the thread anything. wait() returns once
// the thread has ended, its exit work included: its platform thread has been
// joined. A thread still in that work when the process exits is ended
// wherever it is on Windows, perhaps holding a lock the exit then needs.
//
// Runs: a finished thread started again gets its new platform thread at
// once; the caller does not wait for the last run's end (its "finished"
// slots, its clean-up, its exit work). The new body waits, on its own thread
// and before it touches the object, until the last run's body has ended, so
// that the object's dispatcher and storage serve one run at a time.
//
// Joins: every platform thread is joined once. A wait joins it, with no lock
// held, a limited one to its limit on the monotonic clock. Each start and
// each end of a thread also joins, without waiting, the ended threads that
// are gone and that nobody joins, so that a thread nobody waits for gives its
// stack back and no extra thread is needed for that. The joins' lock guards
// the records of the platform threads and the list of ended ones; it is
// taken after a state lock, never before one.

#include "kernel/thread/kuvthread.h"

#include "kernel/kuvabstracteventdispatcher.h"
#include "kernel/kuveventdispatcher.h"
#include "kernel/kuveventloop.h"
#include "kernel/thread/kuvmutexpool.h"
#include "kernel/thread/kuvthread_p.h"
#include "kernel/thread/kuvwritereadlock.h"

#include "kernel/platform/kuvposix_p.h"
#include "kernel/platform/kuvsystem_p.h"
#include "kernel/platform/kuvthreadjoin_p.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <deque>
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

// Milliseconds left until deadline, for a wait limited to ms (UINT_MAX:
// none). A part of a millisecond counts as a whole one, so that a wait for
// what is left never ends before the deadline: 0 only once it has passed.
unsigned long remainingMs(unsigned int ms, const timespec &deadline)
{
    if (ms == UINT_MAX)
        return ULONG_MAX;
    const long long left = kuv_monotonic_ns_until(deadline);
    return left > 0 ? static_cast<unsigned long>((left + 999999LL) / 1000000LL) : 0UL;
}

struct Joins {
    CkuvMutex lock;
    // A thread was joined, or a join was given up.
    CkuvWaitCondition changed;
    // Platform threads whose bodies have ended, not yet joined, oldest first.
    std::deque<CkuvPlatformThread *> ended;
};

Joins &joins()
{
    static Joins *j = new Joins; // outlives every thread
    return *j;
}
} // namespace

// One run of a thread object: its platform thread and what its body keeps.
struct CkuvPlatformThread {
    explicit CkuvPlatformThread(CkuvThread *object) : object(object) {}
    CkuvThread *const object;
    // Guarded by the object's state lock: the body uses or is to use the object.
    bool active = true;
    // Guarded by the joins' lock.
    pthread_t handle{};
    void *watch = nullptr; // kuv_thread_end_watch's, spent by the join
    bool joining = false; // a caller joins it now, outside the lock
    bool joined = false;
    // Its thread object, the list of ended threads, each caller awaiting its join.
    int users = 1;
};

namespace {
// With the joins' lock held.
void release(CkuvPlatformThread *t)
{
    if (--t->users == 0)
        delete t;
}

// With the joins' lock held; t may be gone when it returns unless the caller
// holds it.
void markJoined(Joins &j, CkuvPlatformThread *t)
{
    t->joining = false;
    t->joined = true;
    const auto it = std::find(j.ended.begin(), j.ended.end(), t);
    if (it != j.ended.end()) {
        j.ended.erase(it);
        release(t);
    }
    j.changed.wakeAll();
}

// With the joins' lock held: joins, without waiting, the ended threads that
// are gone and that nobody joins.
void sweepEnded(Joins &j)
{
    for (size_t i = 0; i < j.ended.size();) {
        CkuvPlatformThread *t = j.ended[i];
        if (!t->joining && kuv_thread_join(t->handle, t->watch, 0))
            markJoined(j, t);
        else
            ++i;
    }
}

// Waits up to time ms (UINT_MAX: no limit), to deadline, until t is joined;
// the caller holds t. It joins t itself unless another caller does.
bool awaitJoin(CkuvPlatformThread *t, unsigned int time, const timespec &deadline)
{
    Joins &j = joins();
    CkuvMutexLocker<CkuvMutex> l(&j.lock);
    while (!t->joined) {
        const unsigned long left = remainingMs(time, deadline);
        if (t->joining) {
            if (!j.changed.wait(&j.lock, left) && !t->joined)
                return false;
            continue;
        }
        t->joining = true;
        j.lock.unlock();
        const bool joined = kuv_thread_join(t->handle, t->watch, left);
        j.lock.lock();
        if (joined) {
            markJoined(j, t);
        } else {
            t->joining = false;
            j.changed.wakeAll();
            if (remainingMs(time, deadline) == 0)
                return false;
        }
    }
    return true;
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
    CkuvPlatformThread *run = static_cast<CkuvPlatformThread *>(arg);
    CkuvThread *thr = run->object;
    CkuvThreadPrivate *d = thr->d_func();
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
    pthread_cleanup_push(&CkuvThreadPrivate::finish, arg);
    {
        // Started again while the last run still ends: that end still uses
        // the object (its dispatcher, its storage).
        StateLocker l(&d->stateLock);
        while (d->earlierBodyActive(run))
            d->threadDone.wait(&d->stateLock);
    }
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
    CkuvPlatformThread *run = static_cast<CkuvPlatformThread *>(arg);
    CkuvThread *thr = run->object;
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
    run->active = false;
    {
        // Joined once it is gone by a waiter, or by the next start or end of
        // any thread.
        Joins &j = joins();
        CkuvMutexLocker<CkuvMutex> jl(&j.lock);
        sweepEnded(j);
        ++run->users;
        j.ended.push_back(run);
    }
    d->threadDone.wakeAll();
    // Nothing of the object or the run is touched after the lock is
    // released: a waiter may delete the object, a start forget the run.
}

bool CkuvThreadPrivate::isOwnThread() const
{
    // A platform thread not yet joined is alive: its id is not reused.
    if (threads.empty())
        return false; // never started: no joins' lock (at exit, too)
    Joins &j = joins();
    CkuvMutexLocker<CkuvMutex> l(&j.lock);
    for (const CkuvPlatformThread *t : threads) {
        if (!t->joined && pthread_equal(t->handle, pthread_self()))
            return true;
    }
    return false;
}

bool CkuvThreadPrivate::earlierBodyActive(const CkuvPlatformThread *run) const
{
    for (const CkuvPlatformThread *t : threads) {
        if (t == run)
            return false;
        if (t->active)
            return true;
    }
    return false;
}

bool CkuvThreadPrivate::bodyActive() const
{
    return std::any_of(threads.begin(), threads.end(), [](const CkuvPlatformThread *t) { return t->active; });
}

bool CkuvThreadPrivate::awaitEnd(unsigned int time, bool everyRun)
{
    if (threads.empty())
        return true;
    const timespec deadline = kuv_monotonic_deadline_ms(time);
    // Held: a start meanwhile forgets the runs that have been joined.
    std::vector<CkuvPlatformThread *> runs;
    if (everyRun)
        runs = threads;
    else
        runs.push_back(threads.back());
    Joins &j = joins();
    {
        CkuvMutexLocker<CkuvMutex> l(&j.lock);
        for (CkuvPlatformThread *t : runs)
            ++t->users;
    }
    const auto busy = [&] {
        return std::any_of(runs.begin(), runs.end(), [](const CkuvPlatformThread *t) { return t->active; });
    };
    bool ended = true;
    while (ended && busy()) {
        if (!threadDone.wait(&stateLock, remainingMs(time, deadline)) && busy())
            ended = false;
    }
    if (ended) {
        // The bodies have ended: what is left is the threads' exit work,
        // awaited with no lock held, as it may take any lock.
        stateLock.unlock();
        for (CkuvPlatformThread *t : runs)
            ended = ended && awaitJoin(t, time, deadline);
        stateLock.lock();
    }
    CkuvMutexLocker<CkuvMutex> l(&j.lock);
    for (CkuvPlatformThread *t : runs)
        release(t);
    return ended;
}

bool CkuvThreadPrivate::canStartAgain() const
{
    StateLocker l(&stateLock);
    return !running && !bodyActive() && !isOwnThread();
}

void CkuvThreadPrivate::releaseThreads(bool everyRun)
{
    if (threads.empty())
        return;
    Joins &j = joins();
    CkuvMutexLocker<CkuvMutex> l(&j.lock);
    const auto kept = std::remove_if(threads.begin(), threads.end(), [&](CkuvPlatformThread *t) {
        if (!everyRun && !t->joined)
            return false;
        release(t);
        return true;
    });
    threads.erase(kept, threads.end());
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
        const bool own = d->isOwnThread();
        // A body that has ended is not running: its end (every run's, exit
        // work included) is awaited here. On its own thread the end cannot be awaited; deleted
        // in its exit work the thread is joined by the next start or end of
        // another.
        running = d->running || (own && d->bodyActive());
        if (!running && !own)
            d->awaitEnd(UINT_MAX, true);
        if (!running)
            d->releaseThreads(true);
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
    if (d->isOwnThread()) {
        kuvDebug("CkuvThread::start: the thread cannot restart itself while it finishes");
        return;
    }
    // The last run may still announce its end or do its exit work: not
    // waited for here (the caller may hold a lock that work takes); the new
    // body waits for the end of the last one's body. Its thread is joined
    // once gone, by the next start or end of a thread, or by the deletion.
    {
        Joins &j = joins();
        CkuvMutexLocker<CkuvMutex> jl(&j.lock);
        sweepEnded(j);
    }
    d->releaseThreads(false);
    d->running = true;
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
            d->finished = false;
            pthread_attr_destroy(&attr);
            return;
        }
    }
    CkuvPlatformThread *t = new CkuvPlatformThread(this);
    int e = pthread_create(&t->handle, &attr, &CkuvThreadPrivate::start, t);
    if (e == EPERM) {
        // No privilege for explicit scheduling: run with the creator's.
        pthread_attr_setinheritsched(&attr, PTHREAD_INHERIT_SCHED);
        e = pthread_create(&t->handle, &attr, &CkuvThreadPrivate::start, t);
    }
    pthread_attr_destroy(&attr);
    if (e != 0) {
        kuvDebug("CkuvThread::start: thread creation error: %s", std::strerror(e));
        delete t;
        d->running = false;
        d->finished = false;
        return;
    }
    t->watch = kuv_thread_end_watch(t->handle);
    // Its end looks for it here: it cannot get there before the lock is released.
    d->threads.push_back(t);
}

void CkuvThread::terminate()
{
    KUV_D(CkuvThread);
    StateLocker l(&d->stateLock);
    if (d->threads.empty() || !d->running)
        return;
    const int e = pthread_cancel(d->threads.back()->handle);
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
    // Callers on several threads meet under one lock: the pool is made and
    // the pointer written once.
    static CkuvMutex *const lock = new CkuvMutex; // kept until the process ends
    CkuvMutexLocker<CkuvMutex> l(lock);
    if (!kuv_global_recursivemutexpool)
        kuv_global_recursivemutexpool = new CkuvRecursiveMutexPool(128);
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
