#include "kernel/concurrent/kuvthreadpool.h"
#include "kernel/concurrent/kuvthreadpool_p.h"
#include "kernel/thread/kuvmutex.h"
#include "kernel/thread/kuvwaitcondition.h"
#include "kuvtestsupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace Zarvik;

namespace {

// Order of runs and deletions, shared by the tasks of one test.
struct Journal {
    CkuvMutex mutex;
    std::vector<std::string> events;
    void add(const std::string &e)
    {
        CkuvMutexLocker<CkuvMutex> l(&mutex);
        events.push_back(e);
    }
};

class Task : public CkuvRunnable {
public:
    Task(Journal *j, std::string name) : journal(j), name(std::move(name)) {}
    ~Task() override { journal->add("~" + name); }
    void run() override
    {
        journal->add(name);
        thread = CkuvThread::currentThread();
    }
    Journal *journal;
    std::string name;
    CkuvThread *thread = nullptr;
};

// Blocks its worker until released.
class Gate : public CkuvRunnable {
public:
    Gate() { setAutoDelete(false); }
    void run() override
    {
        CkuvMutexLocker<CkuvMutex> l(&mutex);
        entered = true;
        cond.wakeAll();
        while (!open)
            cond.wait(&mutex);
    }
    void waitEntered()
    {
        CkuvMutexLocker<CkuvMutex> l(&mutex);
        while (!entered)
            cond.wait(&mutex);
    }
    void release()
    {
        CkuvMutexLocker<CkuvMutex> l(&mutex);
        open = true;
        cond.wakeAll();
    }
    CkuvMutex mutex;
    CkuvWaitCondition cond;
    bool entered = false;
    bool open = false;
};

TEST(ThreadPoolTest, QueueOrderByPriorityAndDeletion)
{
    Journal j;
    Gate gate;
    Task refused(&j, "refused"); // outlives the check below
    refused.setAutoDelete(false);
    {
        CkuvThreadPool pool;
        pool.setMaxThreadCount(1);
        pool.start(&gate);
        gate.waitEntered();
        pool.start(new Task(&j, "B"), 0);
        pool.start(new Task(&j, "C"), 5);
        pool.start(new Task(&j, "D"), 5);
        EXPECT_FALSE(pool.tryStart(&refused));
        gate.release();
        pool.waitForDone();
        EXPECT_EQ(pool.activeThreadCount(), 0);
    }
    // The refused task is the caller's; it was never run or deleted.
    EXPECT_EQ(j.events, (std::vector<std::string>{"C", "~C", "D", "~D", "B", "~B"}));
}

TEST(ThreadPoolTest, TaskWithoutAutoDeleteIsKeptAndRunsAgain)
{
    Journal j;
    Task keep(&j, "K");
    keep.setAutoDelete(false);
    CkuvThreadPool pool;
    pool.start(&keep);
    pool.waitForDone();
    pool.start(&keep);
    pool.waitForDone();
    EXPECT_EQ(j.events, (std::vector<std::string>{"K", "K"}));
    j.events.clear();
}

TEST(ThreadPoolTest, IdleWorkerRetiresAndIsRevived)
{
    Journal j;
    Task first(&j, "1"), second(&j, "2");
    first.setAutoDelete(false);
    second.setAutoDelete(false);
    CkuvThreadPool pool;
    pool.setExpiryTimeout(20);
    pool.start(&first);
    pool.waitForDone();
    CkuvThreadPoolPrivate *d = pool.d_func();
    for (;;) {
        CkuvMutexLocker<CkuvMutex> l(&d->mutex);
        if (d->retiredWorkers.size() == 1)
            break;
        l.unlock();
        CkuvThread::msleep(5);
    }
    // Revived once its thread is gone: one still ending is left alone.
    ASSERT_TRUE(first.thread->wait());
    pool.start(&second);
    pool.waitForDone();
    EXPECT_EQ(second.thread, first.thread);
    CkuvMutexLocker<CkuvMutex> l(&d->mutex);
    EXPECT_EQ(d->workers.size(), 1);
    j.events.clear();
}

// A lock the caller holds while it starts tasks, which a retiring worker's
// end also takes.
CkuvMutex callerLock;
std::atomic<bool> endWaitsForCaller{false};
std::atomic<int> endsDone{0};

void takeCallerLock()
{
    endWaitsForCaller = true;
    CkuvMutexLocker<CkuvMutex> l(&callerLock);
    ++endsDone;
}

struct LockingExitWork {
    ~LockingExitWork() { takeCallerLock(); }
};

// Leaves something on its worker thread whose end takes the caller's lock:
// a thread-local object (the thread's exit work) or a value in the
// framework's thread storage (the thread's own end steps).
class EndTakesCallerLock : public CkuvRunnable {
public:
    EndTakesCallerLock(bool storage, std::atomic<int> *runs) : storage(storage), runs(runs) {}
    void run() override
    {
        if (storage) {
            static CkuvThreadStorageData slot([](void *) { takeCallerLock(); });
            slot.set(this);
        } else {
            thread_local LockingExitWork work;
            static_cast<void>(&work);
        }
        ++*runs;
    }
    bool storage;
    std::atomic<int> *runs;
};

// A start under a lock that a retired worker's end still waits for does not
// wait for that worker: the pool never waits for a thread with its own or
// its caller's locks held.
TEST(ThreadPoolTest, StartUnderALockThatARetiringWorkersEndTakes)
{
    for (const bool storage : {false, true}) {
        SCOPED_TRACE(storage ? "thread storage" : "thread-local object");
#if defined(_WIN32)
        // Windows ends thread-local objects under its loader lock, which the
        // start of any new thread also takes: nothing can start a thread
        // while such an end waits for the caller.
        if (!storage)
            continue;
#endif
        std::atomic<int> runs{0};
        endWaitsForCaller = false;
        endsDone = 0;
        {
            CkuvThreadPool pool;
            pool.setMaxThreadCount(2);
            pool.setExpiryTimeout(1);
            pool.start(new EndTakesCallerLock(storage, &runs));
            {
                CkuvMutexLocker<CkuvMutex> l(&callerLock);
                ASSERT_TRUE(kuvtest::waitFor([] { return endWaitsForCaller.load(); }));
                pool.start(new EndTakesCallerLock(storage, &runs));
            }
            pool.waitForDone();
        }
        EXPECT_EQ(runs, 2);
        EXPECT_EQ(endsDone, 2); // the pool's end waits for its workers' ends
    }
}

TEST(ThreadPoolTest, MaxCountAndReservationsStartQueuedTasks)
{
    Gate gate, queued;
    CkuvThreadPool pool;
    pool.setMaxThreadCount(1);
    pool.start(&gate);
    gate.waitEntered();
    pool.start(&queued);
    EXPECT_EQ(pool.activeThreadCount(), 1);
    pool.setMaxThreadCount(1); // unchanged: nothing happens
    pool.setMaxThreadCount(2); // room for the queued task at once
    queued.waitEntered();      // it holds its worker until released
    pool.reserveThread();
    EXPECT_EQ(pool.activeThreadCount(), 3);
    EXPECT_FALSE(pool.tryStart(&gate));
    pool.releaseThread();
    gate.release();
    queued.release();
    pool.waitForDone();
    EXPECT_EQ(pool.activeThreadCount(), 0);
}

TEST(ThreadPoolTest, ReleaseThreadStartsQueuedTask)
{
    Journal j;
    CkuvThreadPool pool;
    pool.setMaxThreadCount(1);
    pool.reserveThread();
    Gate gate;
    pool.start(&gate); // no worker yet: one is started anyway
    gate.waitEntered();
    pool.start(new Task(&j, "W"));
    {
        CkuvThreadPoolPrivate *d = pool.d_func();
        CkuvMutexLocker<CkuvMutex> l(&d->mutex);
        EXPECT_EQ(d->queue.size(), 1);
    }
    pool.releaseThread();
    gate.release();
    pool.waitForDone();
    EXPECT_EQ(j.events, (std::vector<std::string>{"W", "~W"}));
}

// A reservation takes the room of an idle worker: a task started then waits
// in the queue, and the idle worker woken by it goes back to waiting (here it
// retires at once) instead of running it. releaseThread() starts it, counted.
TEST(ThreadPoolTest, AReservationTakesTheRoomOfAnIdleWorker)
{
    Journal j;
    CkuvThreadPool pool;
    CkuvThreadPoolPrivate *d = pool.d_func();
    pool.setMaxThreadCount(1);
    pool.start(new Task(&j, "w"));
    pool.waitForDone();
    ASSERT_TRUE(kuvtest::waitFor([&] {
        CkuvMutexLocker<CkuvMutex> l(&d->mutex);
        return d->idleCount == 1;
    }));
    EXPECT_EQ(pool.activeThreadCount(), 0);
    pool.reserveThread();
    EXPECT_EQ(pool.activeThreadCount(), 1);
    pool.setExpiryTimeout(1); // the idle worker's next wait
    Gate held;
    pool.start(&held);
    ASSERT_TRUE(kuvtest::waitFor([&] {
        CkuvMutexLocker<CkuvMutex> l(&d->mutex);
        return d->retiredWorkers.size() == 1 || held.entered;
    }));
    {
        CkuvMutexLocker<CkuvMutex> l(&d->mutex);
        EXPECT_FALSE(held.entered) << "ran while its room was reserved";
        EXPECT_EQ(d->queue.size(), 1);
    }
    EXPECT_EQ(pool.activeThreadCount(), 1);
    pool.releaseThread();
    held.waitEntered();
    EXPECT_EQ(pool.activeThreadCount(), 1);
    held.release();
    pool.waitForDone();
    EXPECT_EQ(pool.activeThreadCount(), 0);
}

// An idle worker whose wait for work times out just as a start counts it as
// taken and queues the task for it runs that task instead of retiring: the
// task is not left queued with nobody to run it (waitForDone would wait for
// ever). The start lands on the worker's one-millisecond expiry again and
// again.
TEST(ThreadPoolTest, AWorkerTimingOutAsATaskIsHandedToItRunsIt)
{
    std::atomic<int> done{0};
    class Count : public CkuvRunnable {
    public:
        explicit Count(std::atomic<int> *done) : done(done) {}
        void run() override { ++*done; }
        std::atomic<int> *done;
    };
    CkuvThreadPool pool;
    CkuvThreadPoolPrivate *d = pool.d_func();
    pool.setMaxThreadCount(1);
    pool.setExpiryTimeout(1);
    const int starts = kuvtest::scaledRuns(3000);
    std::atomic<int> started{0};
    std::atomic<bool> stop{false};
    std::thread driver([&] {
        for (int i = 0; i < starts && !stop; ++i) {
            pool.start(new Count(&done));
            pool.waitForDone();
            ++started;
            CkuvThread::usleep(900 + (i % 7) * 40);
        }
    });
    // A watchdog, not a timing: progress stops only when a task is stranded.
    while (started < starts) {
        const int now = started;
        if (!kuvtest::waitFor([&] { return started.load() != now || started.load() == starts; }, 10))
            break;
    }
    const bool stranded = started < starts;
    if (stranded) {
        CkuvMutexLocker<CkuvMutex> l(&d->mutex);
        ADD_FAILURE() << "waitForDone did not return after start " << started.load() + 1 << ": queue "
                      << d->queue.size() << ", workers " << d->workers.size() << ", retired "
                      << d->retiredWorkers.size() << ", idleCount " << d->idleCount << ", activeCount "
                      << d->activeCount;
        stop = true;
        // Room for a second worker runs the stranded task, so that the test can end.
        l.unlock();
        pool.setMaxThreadCount(2);
    }
    driver.join();
    EXPECT_EQ(done, started + (stranded ? 1 : 0));
    EXPECT_TRUE(kuvtest::waitFor([&] { return pool.activeThreadCount() == 0; }, 10));
}

class Thrower : public CkuvRunnable {
public:
    void run() override { throw std::runtime_error("boom"); }
};

TEST(ThreadPoolTest, ThrowingTaskIsReportedAndWorkerSurvives)
{
    Journal j;
    CkuvThreadPool pool;
    pool.setMaxThreadCount(1);
    kuvtest::StdoutCapture out;
    pool.start(new Thrower);
    pool.waitForDone();
    pool.start(new Task(&j, "after"));
    pool.waitForDone();
    EXPECT_EQ(out.text(), "Concurrent has caught an exception thrown from a worker thread.\n"
                          "This is not supported, exceptions thrown in worker threads must be\n"
                          "caught before control returns to  Concurrent.\n");
    EXPECT_EQ(j.events, (std::vector<std::string>{"after", "~after"}));
}

TEST(ThreadPoolTest, DestructorRunsQueuedTasksAndPropertiesByName)
{
    Journal j;
    {
        CkuvThreadPool pool;
        pool.setMaxThreadCount(1);
        for (int i = 0; i < 5; ++i)
            pool.start(new Task(&j, std::to_string(i)));
        int v = 0;
        void *argv[] = {&v};
        EXPECT_TRUE(pool.property("maxThreadCount", argv));
        EXPECT_EQ(v, 1);
        v = 1234;
        pool.setProperty("expiryTimeout", &v);
        EXPECT_EQ(pool.expiryTimeout(), 1234);
        EXPECT_FALSE(pool.kuv_metacall(CkuvMetaProperty::WriteProperty, "activeThreadCount", argv));
        EXPECT_TRUE(pool.findProperty("activeThreadCount"));
        EXPECT_EQ(CkuvThreadPool::globalInstance(), CkuvThreadPool::globalInstance());
    }
    EXPECT_EQ(j.events.size(), 10u);
}

} // namespace
