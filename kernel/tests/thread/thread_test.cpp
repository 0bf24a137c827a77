#include "kernel/kuvabstracteventdispatcher.h"
#include "kernel/kuvapplicationplus.h"
#include "kernel/kuvapplicationplus_p.h"
#include "kernel/kuvconnection.h"
#include "kernel/kuveventloop.h"
#include "kernel/kuveventloop_p.h"
#include "kernel/thread/kuvmutex.h"
#include "kernel/thread/kuvthread.h"
#include "kernel/thread/kuvthread_p.h"
#include "kernel/kuvtimer.h"
#include "kernel/platform/kuvsystem_p.h"
#include "kernel/thread/kuvwaitcondition.h"
#include "kernel/thread/kuvwakeup.h"
#include "kernel/thread/kuvwritereadlock.h"
#include "kernel/kuvelapsedtimer.h"
#include "kuvtestsupport.h"

#include "kernel/tests/kuvlooptest.h"
#include "kernel/tests/kuvsteppedclock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace Zarvik;

namespace {
class ThreadTest : public testing::Test {
protected:
    void SetUp() override { app.reset(new CkuvApplicationPlus); }
    void TearDown() override { app.reset(); }
    template <typename F>
    bool spinUntil(F cond, int passes = 3000)
    {
        return kuvtest::spinUntil(cond, passes);
    }
    std::unique_ptr<CkuvApplicationPlus> app;
};

// Runs a function as its body.
class FnThread : public CkuvThread {
public:
    explicit FnThread(std::function<void(FnThread *)> f) : m_f(std::move(f)) {}
    ~FnThread() override { wait(); }
    void run() override { m_f(this); }
    std::function<void(FnThread *)> m_f;
};

class Counter : public CkuvObject {
public:
    std::atomic<int> seen{0};
    std::atomic<int> deliveredOn{-1};
    void customEvent(CkuvCustomEvent *) override
    {
        ++seen;
        deliveredOn = CkuvThreadInfo::current() ? CkuvThreadInfo::current()->id : -2;
    }
};
} // namespace

TEST(ThreadPriority, MappingOverAnInjectedRange)
{
    const int expected[] = {1, 17, 33, 49, 65, 99, 97};
    for (int p = 0; p <= 6; ++p)
        EXPECT_EQ(CkuvThread::platformPriority(p, 1, 99), expected[p]) << p;
    EXPECT_EQ(CkuvThread::platformPriority(3, 0, 0), 0);
}

#if defined(_WIN32)
namespace {
// A clock that only the slices move, each by twice what it asked: the
// system's tick stretching every Sleep(20) the same way.
std::atomic<unsigned long long> fakeNs{0};
std::atomic<int> slices{0};
unsigned long long fakeClock() { return fakeNs; }
void stretchedSlice(unsigned long ms)
{
    ++slices;
    fakeNs += 2ULL * ms * 1000000ULL;
}
} // namespace
#endif

// A sleep ends when the clock reaches its deadline, however long each of its
// slices took: at most one slice late, never a multiple of the time asked.
TEST(ThreadSleep, EndsAtTheDeadlineOnTheClock)
{
#if !defined(_WIN32)
    GTEST_SKIP() << "POSIX systems sleep to the deadline in one call";
#else
    kuv_set_sleep_clock(fakeClock, stretchedSlice);
    for (unsigned int ms : {1u, 19u, 20u, 100u, 1000u}) {
        const unsigned long long start = fakeNs;
        slices = 0;
        CkuvThread::msleep(ms);
        const unsigned long long slept = fakeNs - start;
        EXPECT_GE(slept, ms * 1000000ULL) << ms;
        EXPECT_LE(slept, ms * 1000000ULL + 40000000ULL) << ms;
        EXPECT_LE(slices, int(ms / 40 + 1)) << ms;
    }
    kuv_set_sleep_clock(nullptr, nullptr);
#endif
}

TEST_F(ThreadTest, StartRunFinishSignals)
{
    std::vector<std::string> events;
    CkuvMutex m;
    std::atomic<int> runs{0};
    // Runs until the test lets it go: a loaded machine may not run the test
    // again before a fixed sleep ends.
    std::atomic<bool> release{false};
    FnThread t([&](FnThread *) {
        ++runs;
        while (!release.load())
            CkuvThread::msleep(1);
    });
    CkuvConnection::connection(&t, "started", nullptr, [&] {
        CkuvMutexLocker<CkuvMutex> l(&m);
        events.push_back("started");
    });
    CkuvConnection::connection(&t, "finished", nullptr, [&] {
        CkuvMutexLocker<CkuvMutex> l(&m);
        events.push_back("finished");
    });
    CkuvConnection::connection(&t, "terminated", nullptr, [&] {
        CkuvMutexLocker<CkuvMutex> l(&m);
        events.push_back("terminated");
    });
    EXPECT_TRUE(t.wait(0)); // never started
    t.start(CkuvThread::NormalPriority); // explicit priority falls back when refused
    t.start(); // already running: nothing
    EXPECT_TRUE(t.isRunning());
    EXPECT_FALSE(t.wait(0));
    release = true;
    EXPECT_TRUE(t.wait());
    EXPECT_TRUE(t.isFinished());
    EXPECT_FALSE(t.isRunning());
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(events, (std::vector<std::string>{"started", "finished"}));
    // Started again, it runs anew.
    t.setStackSize(256 * 1024);
    EXPECT_EQ(t.stackSize(), 256 * 1024);
    t.start(CkuvThread::InheritPriority);
    EXPECT_TRUE(t.wait());
    EXPECT_EQ(runs, 2);
}

TEST_F(ThreadTest, TerminateAnnouncesTerminatedThenFinished)
{
    std::vector<std::string> events;
    CkuvMutex m;
    std::atomic<bool> inRun{false};
    FnThread t([&](FnThread *) {
        inRun = true;
        for (;;)
            CkuvThread::msleep(5); // a cancellation point
    });
    CkuvConnection::connection(&t, "terminated", nullptr, [&] {
        CkuvMutexLocker<CkuvMutex> l(&m);
        events.push_back("terminated");
    });
    CkuvConnection::connection(&t, "finished", nullptr, [&] {
        CkuvMutexLocker<CkuvMutex> l(&m);
        events.push_back("finished");
    });
    t.start();
    while (!inRun)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    t.terminate();
    EXPECT_TRUE(t.wait());
    EXPECT_EQ(events, (std::vector<std::string>{"terminated", "finished"}));
}

namespace {
std::atomic<int> exitWorkDone{0};

// Destroyed by the runtime in its thread's own end, after the body and the
// thread object's clean-up. The pause gives a wait() that returns before the
// thread is gone time to be seen.
struct ThreadExitMark {
    ~ThreadExitMark()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ++exitWorkDone;
    }
};

void markThreadExit()
{
    thread_local ThreadExitMark mark;
    static_cast<void>(&mark);
}
} // namespace

// A thread's end is awaited only once its exit work (thread-local objects,
// key destructors, the runtime's own) is done: a thread still in it when the
// process exits can hang the exit on Windows. Every way of awaiting it.
TEST_F(ThreadTest, AnEndedThreadHasDoneItsExitWork)
{
    const struct {
        const char *name;
        std::function<void(FnThread &)> await;
    } cases[] = {
        {"wait", [](FnThread &t) { EXPECT_TRUE(t.wait()); }},
        {"wait with a limit", [](FnThread &t) { EXPECT_TRUE(t.wait(600000)); }},
        {"two waiters",
         [](FnThread &t) {
             std::atomic<int> seenByOther{-1};
             std::thread other([&] {
                 EXPECT_TRUE(t.wait());
                 seenByOther = exitWorkDone.load();
             });
             EXPECT_TRUE(t.wait());
             other.join();
             EXPECT_EQ(seenByOther, 1);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        exitWorkDone = 0;
        FnThread t([](FnThread *) { markThreadExit(); });
        t.start();
        c.await(t);
        EXPECT_EQ(exitWorkDone, 1);
    }
}

TEST_F(ThreadTest, WaitOnItselfAndExitCode)
{
    std::atomic<bool> selfWait{true};
    std::atomic<int> code{0};
    FnThread t([&](FnThread *self) {
        kuvtest::StdoutCapture out;
        selfWait = self->wait(10);
        CkuvTimer quitter;
        CkuvConnection::connection(&quitter, "timeOut", nullptr, [&] { self->exit(3); });
        quitter.start(1);
        code = self->exec();
    });
    t.start();
    EXPECT_TRUE(t.wait());
    EXPECT_FALSE(selfWait);
    EXPECT_EQ(code, 3);
}

TEST_F(ThreadTest, ExitFromAnotherThreadStopsItsLoop)
{
    std::atomic<bool> looping{false};
    std::atomic<int> code{0};
    FnThread t([&](FnThread *self) {
        CkuvTimer tick; // keeps the loop visibly alive
        CkuvConnection::connection(&tick, "timeOut", nullptr, [&] { looping = true; });
        tick.start(1);
        code = self->exec();
    });
    t.start();
    while (!looping)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    t.exit(9);
    EXPECT_TRUE(t.wait(5000));
    EXPECT_EQ(code, 9);
}

// Slots of the thread's own signals may ask the thread about itself: no
// state lock is held while they run, and the state already says finished.
TEST_F(ThreadTest, FinishSlotsMayAskTheThread)
{
    std::atomic<int> calls{0};
    std::atomic<bool> runningSeen{true}, finishedSeen{false};
    FnThread t([](FnThread *) {});
    CkuvConnection::connection(&t, "finished", nullptr, [&] {
        runningSeen = t.isRunning();
        finishedSeen = t.isFinished();
        t.setStackSize(0);
        ++calls;
    });
    t.start();
    EXPECT_TRUE(t.wait());
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(runningSeen);
    EXPECT_TRUE(finishedSeen);
    // wait() returned after the slot: the thread may be started again at once.
    t.start();
    EXPECT_TRUE(t.wait());
    EXPECT_EQ(calls, 2);
}

// A quit asked for after start() but before the body reaches its loop is
// remembered: the loop returns -1 at once.
TEST_F(ThreadTest, QuitBeforeTheLoopStartsIsKept)
{
    std::atomic<bool> asked{false};
    std::atomic<int> code{0};
    FnThread t([&](FnThread *self) {
        while (!asked)
            std::this_thread::yield();
        code = self->exec();
    });
    for (int round = 0; round < 20; ++round) {
        asked = false;
        code = 0;
        t.start();
        t.exit(round + 1);
        asked = true;
        EXPECT_TRUE(t.wait());
        EXPECT_EQ(code, -1);
    }
}

// A quit asked for after exec() looked at the quit flag and before its loop
// is on the thread's loop stack (through the seam at that point), by a
// started thread's exit() and by the application's: the loop runs no pass.
// An event posted before would end the loop after one pass if the quit were
// lost, so the fault shows as a code and not as a hang.
class PassMarker : public CkuvObject {
public:
    void customEvent(CkuvCustomEvent *) override
    {
        passed = true;
        if (CkuvThread *t = CkuvThread::currentThread(); t && t != CkuvApplicationPlusPrivate::mainThread())
            t->exit(5);
        else
            CkuvApplicationPlus::exit(5);
    }
    bool passed = false;
};

void quitFromTheSeam(CkuvEventLoop *)
{
    kuvSetEventLoopStartHook(nullptr); // once
    CkuvThread *t = CkuvThread::currentThread();
    if (t && t != CkuvApplicationPlusPrivate::mainThread())
        t->exit(4);
    else
        CkuvApplicationPlus::exit(4);
}

// Posts to a marker, arms the seam and runs exec; the code and whether a
// pass ran.
std::pair<int, bool> execWithQuitInTheWindow(const std::function<int()> &exec)
{
    PassMarker marker;
    CkuvApplicationPlus::postEvent(&marker, new CkuvCustomEvent(CkuvEvent::User));
    kuvSetEventLoopStartHook(&quitFromTheSeam);
    const int code = exec();
    return {code, marker.passed};
}

TEST_F(ThreadTest, QuitBetweenTheFlagAndTheLoopStackIsKept)
{
    std::pair<int, bool> onThread{0, true};
    FnThread t([&](FnThread *self) { onThread = execWithQuitInTheWindow([self] { return self->exec(); }); });
    t.start();
    EXPECT_TRUE(t.wait());
    EXPECT_EQ(onThread, std::make_pair(-1, false)) << "started thread";

    EXPECT_EQ(execWithQuitInTheWindow([] { return CkuvApplicationPlus::exec(); }), std::make_pair(-1, false))
        << "application";
}

TEST_F(ThreadTest, PostingAcrossThreads)
{
    // Events posted from other threads reach the main thread's object on the
    // main thread.
    Counter mainObj;
    const int mainId = CkuvThreadInfo::current()->id;
    std::vector<std::thread> posters;
    for (int p = 0; p < 4; ++p)
        posters.emplace_back([&] {
            for (int i = 0; i < 250; ++i)
                CkuvApplicationPlus::postEvent(&mainObj, new CkuvCustomEvent(1000));
        });
    for (auto &th : posters)
        th.join();
    EXPECT_TRUE(spinUntil([&] { return mainObj.seen == 1000; }));
    EXPECT_EQ(mainObj.deliveredOn, mainId);

    // And a worker thread's object gets its events on the worker.
    std::atomic<Counter *> workerObj{nullptr};
    std::atomic<int> workerId{-1};
    FnThread t([&](FnThread *self) {
        Counter c;
        workerId = CkuvThreadInfo::current()->id;
        workerObj = &c;
        CkuvTimer check;
        CkuvConnection::connection(&check, "timeOut", nullptr, [&] {
            if (c.seen == 100)
                self->exit(0);
        });
        check.start(1);
        self->exec();
        workerObj = nullptr;
    });
    t.start();
    while (!workerObj)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Counter *c = workerObj;
    for (int i = 0; i < 100; ++i)
        CkuvApplicationPlus::postEvent(c, new CkuvCustomEvent(1001));
    EXPECT_TRUE(t.wait(10000));
}

TEST_F(ThreadTest, MovingObjectKeepsTimerIdsAndEvents)
{
    std::atomic<bool> ready{false}, done{false};
    std::atomic<int> firedOnWorker{0};
    std::atomic<int> workerId{-1};
    FnThread t([&](FnThread *self) {
        workerId = CkuvThreadInfo::current()->id;
        ready = true;
        CkuvTimer check;
        CkuvConnection::connection(&check, "timeOut", nullptr, [&] {
            if (done)
                self->exit(0);
        });
        check.start(1);
        self->exec();
    });
    t.start();
    while (!ready)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    CkuvTimer *timer = new CkuvTimer;
    timer->start(2);
    const int id = timer->timerId();
    Counter *payload = new Counter;
    CkuvApplicationPlus::postEvent(payload, new CkuvCustomEvent(1002));
    CkuvConnection::connection(timer, "timeOut", nullptr, [&] {
        if (CkuvThreadInfo::current() && CkuvThreadInfo::current()->id == workerId)
            ++firedOnWorker;
    });
    timer->moveToThread(&t);
    payload->moveToThread(&t);
    EXPECT_EQ(timer->thread(), &t);
    while (firedOnWorker < 3 || payload->seen < 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(timer->timerId(), id); // same id on the new thread
    EXPECT_EQ(payload->deliveredOn, workerId);
    // Deleted on its own thread.
    timer->deleteLater();
    payload->deleteLater();
    done = true;
    EXPECT_TRUE(t.wait(10000));
}

TEST_F(ThreadTest, ThreadStorage)
{
    static std::vector<std::intptr_t> destroyed;
    destroyed.clear();
    CkuvThreadStorageData slot([](void *v) { destroyed.push_back(reinterpret_cast<std::intptr_t>(v)); });
    CkuvThreadStorageData other([](void *) {});
    EXPECT_EQ(other.id(), slot.id() + 1);
    EXPECT_EQ(slot.get(), nullptr);
    slot.set(reinterpret_cast<void *>(std::intptr_t(1)));
    slot.set(reinterpret_cast<void *>(std::intptr_t(2))); // the old value goes to the destructor first
    EXPECT_EQ(destroyed, (std::vector<std::intptr_t>{1}));
    EXPECT_EQ(*slot.get(), reinterpret_cast<void *>(std::intptr_t(2)));

    std::atomic<bool> workerEmpty{false};
    FnThread t([&](FnThread *) {
        workerEmpty = slot.get() == nullptr; // per thread
        slot.set(reinterpret_cast<void *>(std::intptr_t(7)));
    });
    t.start();
    t.wait();
    EXPECT_TRUE(workerEmpty);
    EXPECT_EQ(destroyed, (std::vector<std::intptr_t>{1, 7})); // finished with its thread

    kuvtest::StdoutCapture out;
    std::thread foreign([&] { EXPECT_EQ(slot.get(), nullptr); });
    foreign.join();
    EXPECT_NE(out.text().find("CkuvThreadStorage can only be used with threads started with CkuvThread"),
              std::string::npos);
}

// A wake-up given before the wait is kept; many count once; a sleeping
// thread wakes for one given later.
TEST(WakeUp, KeptCoalescedAndWakesASleeper)
{
    CkuvWakeUp w;
    EXPECT_FALSE(w.wait(0));
    w.wake();
    w.wake();
    EXPECT_TRUE(w.wait(-1));
    EXPECT_FALSE(w.wait(0));

    std::atomic<int> result{-1};
    std::atomic<bool> sleeping{false};
    std::thread sleeper([&] {
        sleeping = true;
        result = w.wait(-1) ? 1 : 0;
    });
    while (!sleeping)
        std::this_thread::yield();
    w.wake(); // before or during the wait: either way it is seen
    sleeper.join();
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(w.wait(1)); // a time-out says not woken
}

// The pacer sleeps only for what is left of the gap since the last send.
TEST(Pacer, KeepsTheGapWithoutAPauseAfterTheLast)
{
    CkuvPacer pacer(50);
    const auto t0 = std::chrono::steady_clock::now();
    pacer.pace(); // the first send goes at once
    pacer.pace();
    pacer.pace();
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(100));
}

TEST(ThreadSleep, LongValuesReturnAtOnce)
{
    const auto t0 = std::chrono::steady_clock::now();
    CkuvThread::sleep(0x80000000u);
    CkuvThread::msleep(30);
    const auto spent = std::chrono::steady_clock::now() - t0;
    EXPECT_GE(spent, std::chrono::milliseconds(30));
    EXPECT_LT(spent, std::chrono::seconds(5));
}

TEST_F(ThreadTest, DestroyingRunningThreadFailsLoudly)
{
    KUV_EXPECT_DEATH_OUT(
        {
            static std::atomic<bool> running{false};
            class Endless : public CkuvThread {
                void run() override
                {
                    running = true;
                    for (;;)
                        CkuvThread::msleep(10);
                }
            };
            Endless *e = new Endless;
            e->start();
            // Delete only once run() is under way: a thread still starting
            // would call run() on an object already half destroyed.
            while (!running)
                CkuvThread::msleep(1);
            delete e;
        },
        "destroyed while the thread is still running");
}

TEST_F(ThreadTest, ObjectWithoutThreadCannotStartTimers)
{
    std::atomic<bool> ok{false};
    std::thread foreign([&] {
        CkuvObject o; // a thread the framework does not know: no thread id
        kuvtest::StdoutCapture out;
        ok = o.startTimer(10) == 0 && !o.killTimer(1) &&
             out.text().find("CkuvObject::startTimer: can only be used with a valid thread") != std::string::npos;
    });
    foreign.join();
    EXPECT_TRUE(ok);
}

namespace {
// Tells its end: a refused post deletes the event at once.
class TrackedEvent : public CkuvCustomEvent {
public:
    explicit TrackedEvent(std::atomic<bool> *gone) : CkuvCustomEvent(1002), m_gone(gone) {}
    ~TrackedEvent() override { *m_gone = true; }

private:
    std::atomic<bool> *m_gone;
};

// Records on which threads it was asked to filter.
class ThreadFilter : public CkuvObject {
public:
    bool eventFilter(CkuvObject *, CkuvEvent *e) override
    {
        if (e->type() == 1000 || e->type() == 1001)
            (CkuvApplicationPlusPrivate::onGuiThread() ? gui : other)++;
        return false;
    }
    std::atomic<int> gui{0};
    std::atomic<int> other{0};
};
} // namespace

TEST_F(ThreadTest, ApplicationFiltersSeeOnlyTheGuiThreadsEvents)
{
    ThreadFilter filter;
    app->installEventFilter(&filter);
    Counter mainObj;
    std::atomic<Counter *> workerObj{nullptr};
    FnThread t([&](FnThread *self) {
        Counter c;
        workerObj = &c;
        CkuvTimer check;
        CkuvConnection::connection(&check, "timeOut", nullptr, [&] {
            if (c.seen == 3)
                self->exit(0);
        });
        check.start(1);
        self->exec();
        workerObj = nullptr;
    });
    t.start();
    ASSERT_TRUE(spinUntil([&] { return workerObj != nullptr; }));
    for (int i = 0; i < 3; ++i)
        CkuvApplicationPlus::postEvent(workerObj, new CkuvCustomEvent(1001));
    ASSERT_TRUE(t.wait(10000));
    CkuvApplicationPlus::postEvent(&mainObj, new CkuvCustomEvent(1000));
    EXPECT_TRUE(spinUntil([&] { return mainObj.seen == 1; }));
    EXPECT_EQ(filter.gui, 1);
    EXPECT_EQ(filter.other, 0);
    app->removeEventFilter(&filter);
}

TEST_F(ThreadTest, ApplicationEndShutsOutLoopThreadsStillRunning)
{
    // A thread with a loop left running past the application's end: a
    // programming error, stopped in debug builds and reported otherwise.
    // From the end on, posts from threads other than the GUI thread are
    // refused (the event is deleted at once).
    auto leaveRunning = [this] {
        FnThread *t = new FnThread([](FnThread *self) { self->exec(); });
        t->start();
        while (CkuvThreadPrivate::loopThreadCount() == 0)
            CkuvThread::msleep(1);
        app.reset();
        return t;
    };
#ifdef NDEBUG
    kuvtest::StdoutCapture out;
    FnThread *t = leaveRunning();
    EXPECT_NE(out.text().find("1 threads with an event loop outlive the application"), std::string::npos)
        << out.text();
    CkuvObject target;
    std::atomic<bool> gone{false};
    CkuvApplicationPlus::postEvent(&target, new TrackedEvent(&gone));
    EXPECT_TRUE(gone);
    CkuvCustomEvent direct(1002);
    EXPECT_FALSE(CkuvApplicationPlus::sendEvent(&target, &direct));
    t->quit();
    EXPECT_TRUE(t->wait(10000));
    delete t;
    EXPECT_EQ(CkuvThreadPrivate::loopThreadCount(), 0);
#else
    KUV_EXPECT_DEATH_OUT(leaveRunning(), "every thread with an event loop is stopped and joined");
#endif
}

// The application's end waits for the event another thread is delivering,
// not for the rest of that thread's batch: from the end on the batch stays
// queued (and goes with the thread).
TEST_F(ThreadTest, ApplicationEndWaitsForOneEventOfABatch)
{
    std::atomic<int> seen{0};
    std::atomic<int> seenAtEnd{-1};
    std::atomic<bool> inFirst{false};
    class Slow : public CkuvObject {
    public:
        std::atomic<int> *seen;
        std::atomic<bool> *inFirst;
        void customEvent(CkuvCustomEvent *) override
        {
            if (++*seen > 1)
                return;
            *inFirst = true;
            // Returns once the application has started to end.
            for (;;) {
                CkuvDeliveryGate probe;
                if (!probe.app())
                    break;
                CkuvThread::usleep(100);
            }
        }
    };
    FnThread t([&](FnThread *) {
        Slow slow;
        slow.seen = &seen;
        slow.inFirst = &inFirst;
        for (int i = 0; i < 10; ++i)
            CkuvApplicationPlus::postEvent(&slow, new CkuvCustomEvent(1003));
        CkuvApplicationPlus::sendPostedEvents();
    });
    t.start();
    ASSERT_TRUE(kuvtest::waitUntil([&] { return inFirst.load(); }));
    app.reset();
    seenAtEnd = seen.load();
    EXPECT_TRUE(t.wait(10000));
    EXPECT_EQ(seenAtEnd.load(), 1);
    EXPECT_EQ(seen.load(), 1);
}

// A posted event deleted on another thread than its receiver's leaves that
// receiver's queue: nothing is delivered and nothing is counted.
TEST_F(ThreadTest, DeletingAPostedEventTakesItOutOfItsQueue)
{
    std::atomic<Counter *> workerObj{nullptr};
    std::atomic<bool> deleted{false};
    std::atomic<int> seen{-1};
    FnThread t([&](FnThread *) {
        Counter c;
        workerObj = &c;
        while (!deleted)
            CkuvThread::usleep(100);
        CkuvApplicationPlus::sendPostedEvents();
        seen = c.seen.load();
        workerObj = nullptr;
    });
    t.start();
    ASSERT_TRUE(kuvtest::waitUntil([&] { return workerObj.load() != nullptr; }));
    Counter *c = workerObj;
    CkuvCustomEvent *e = new CkuvCustomEvent(1004);
    CkuvApplicationPlus::postEvent(c, e);
    EXPECT_TRUE(e->isPosted());
    EXPECT_EQ(c->d_func()->postedEvents.load(), 1);
    delete e;
    EXPECT_EQ(c->d_func()->postedEvents.load(), 0);
    deleted = true;
    EXPECT_TRUE(t.wait(10000));
    EXPECT_EQ(seen.load(), 0);
}

namespace {
// Holds its thread's exit work up until the test lets it go.
std::atomic<bool> exitWorkEntered{false};
std::atomic<bool> exitWorkReleased{false};

struct HeldExitWork {
    ~HeldExitWork()
    {
        exitWorkEntered = true;
        while (!exitWorkReleased)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
};
} // namespace

// The join a wait ends in keeps the wait's limit: a thread held in its exit
// work (thread-local objects) is not waited for past it, whether or not
// another caller is joining it meanwhile.
TEST_F(ThreadTest, ALimitedWaitKeepsItsLimitDuringExitWork)
{
    exitWorkEntered = false;
    exitWorkReleased = false;
    FnThread t([](FnThread *) {
        thread_local HeldExitWork held;
        static_cast<void>(&held);
    });
    // Started first: Windows starts no thread while another ends its
    // thread-local objects (both take its loader lock).
    std::atomic<bool> otherWaits{false}, otherDone{false};
    std::thread other([&] {
        while (!otherWaits)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_TRUE(t.wait());
        otherDone = true;
    });
    t.start();
    EXPECT_TRUE(kuvtest::waitUntil([] { return exitWorkEntered.load(); }));
    EXPECT_FALSE(t.wait(0));
    EXPECT_FALSE(t.wait(10));
    otherWaits = true;
    EXPECT_FALSE(t.wait(10));
    EXPECT_FALSE(otherDone);
    exitWorkReleased = true;
    other.join();
    EXPECT_TRUE(t.wait(0));
}

// A limited wait on a thread that keeps running returns false at its limit
// and never before it, however little of a millisecond is left on a pass.
TEST_F(ThreadTest, ALimitedWaitNeverReturnsBeforeItsLimit)
{
    std::atomic<bool> release{false};
    FnThread t([&](FnThread *) {
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    t.start();
    for (unsigned int ms : {1u, 2u, 10u}) {
        for (int i = 0; i < 20; ++i) {
            const auto start = std::chrono::steady_clock::now();
            EXPECT_FALSE(t.wait(ms)) << ms;
            const auto waitedUs =
                std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
            EXPECT_GE(waitedUs.count(), ms * 1000LL)
                << "wait(" << ms << ") returned after " << waitedUs.count() << " us";
        }
    }
    release = true;
    EXPECT_TRUE(t.wait());
}

namespace {
// An end of a run that takes a lock the test holds.
CkuvMutex endLock;
std::atomic<int> lockedEnds{0};

void takeEndLock()
{
    CkuvMutexLocker<CkuvMutex> l(&endLock);
    ++lockedEnds;
}

struct LockedExitWork {
    ~LockedExitWork() { takeEndLock(); }
};
} // namespace

// A finished thread started again runs anew at once: the start does not
// wait for the last run's end, which may take a lock the caller holds: in
// the thread's own end steps (a thread storage value) or in its exit work
// (a thread-local object). wait(), isRunning() and isFinished() then concern
// the new run; a wait that was already under way for the last run still
// returns once that one is gone.
TEST_F(ThreadTest, StartingAFinishedThreadAgainDoesNotWaitForTheLastRun)
{
    for (const bool storage : {true, false}) {
        SCOPED_TRACE(storage ? "thread storage" : "thread-local object");
#if defined(_WIN32)
        // Windows ends thread-local objects under its loader lock, which the
        // start of any new thread also takes.
        if (!storage)
            continue;
#endif
        static CkuvThreadStorageData slot([](void *) { takeEndLock(); });
        lockedEnds = 0;
        std::atomic<int> runs{0};
        std::atomic<bool> secondRunMayEnd{false};
        FnThread t([&](FnThread *) {
            if (storage) {
                slot.set(&runs);
            } else {
                thread_local LockedExitWork work;
                static_cast<void>(&work);
            }
            if (++runs == 2) {
                while (!secondRunMayEnd)
                    CkuvThread::msleep(1);
            }
        });
        // Started before the end begins: Windows starts no thread while
        // another ends its thread-local objects.
        std::atomic<bool> go{false}, lastRunAwaited{false}, restarted{false};
        std::thread waiter([&] {
            while (!go)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            EXPECT_TRUE(t.wait());
            lastRunAwaited = true;
        });
        std::thread starter([&] {
            while (!go)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // The waiter is under way first (or has not begun, which is fine too).
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            t.start();
            restarted = true;
        });
        endLock.lock();
        t.start();
        ASSERT_TRUE(kuvtest::spinUntil([&] { return t.isFinished(); }));
        go = true;
        const bool startReturned = kuvtest::waitFor([&] { return restarted.load(); }, 10);
        EXPECT_TRUE(startReturned) << "start() waited for the last run's end";
        if (startReturned) {
            EXPECT_TRUE(t.isRunning());
            EXPECT_FALSE(t.isFinished());
            EXPECT_FALSE(t.wait(0));
        }
        EXPECT_FALSE(lastRunAwaited);
        endLock.unlock();
        // Bounded: a wait that takes the new run for the last one waits for it.
        EXPECT_TRUE(kuvtest::waitFor([&] { return lastRunAwaited.load(); }, 10));
        secondRunMayEnd = true;
        starter.join();
        waiter.join();
        EXPECT_TRUE(t.wait());
        EXPECT_TRUE(t.isFinished());
        EXPECT_EQ(runs, 2);
        EXPECT_EQ(lockedEnds, 2);
    }
}

namespace {
// A thread whose destructor does not wait; it tells when its deletion begins.
class PlainThread : public CkuvThread {
public:
    ~PlainThread() override { deleting = true; }
    void run() override {}
    std::atomic<bool> deleting{false};
};
} // namespace

// Once its body has ended a thread may be deleted: the destructor waits for
// the rest of its end (the "finished" announcement, its clean-up) instead of
// taking it for a thread still running. A slot that holds the end up until
// the deletion has begun shows the window every deletion may meet.
TEST_F(ThreadTest, DeletingAThreadWhoseBodyHasEndedWaitsForItsEnd)
{
    const struct {
        const char *name;
        bool mainLoopEndsOnFinished;
    } cases[] = {{"deleted once isFinished()", false}, {"deleted after the loop that its end quit", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PlainThread *t = new PlainThread;
        std::atomic<bool> slotDone{false};
        if (c.mainLoopEndsOnFinished)
            CkuvConnection::connection(t, "finished", nullptr, [] { CkuvApplicationPlus::exit(0); });
        CkuvConnection::connection(t, "finished", nullptr, [t, &slotDone] {
            while (!t->deleting)
                CkuvThread::msleep(1);
            CkuvThread::msleep(20);
            slotDone = true;
        });
        t->start();
        if (c.mainLoopEndsOnFinished) {
            CkuvApplicationPlus::exec();
        } else {
            while (!t->isFinished())
                CkuvThread::msleep(1);
        }
        delete t;
        EXPECT_TRUE(slotDone);
    }
    // The plain loop of a program, many times over.
    for (int i = 0; i < kuvtest::scaledRuns(200); ++i) {
        PlainThread *t = new PlainThread;
        t->start();
        while (!t->isFinished()) {
        }
        delete t;
    }
}

// Started again while the last run still ends (its "finished" slot runs),
// the start returns at once; the new run's body begins once the last one's
// end is done with the thread's dispatcher and storage.
TEST_F(ThreadTest, StartedAgainWhileTheLastRunStillEnds)
{
    static std::atomic<int> storageEnds{0};
    storageEnds = 0;
    CkuvThreadStorageData slot([](void *) { ++storageEnds; });
    class StoringThread : public PlainThread {
    public:
        explicit StoringThread(CkuvThreadStorageData *slot) : slot(slot) {}
        void run() override
        {
            slot->set(this);
            ++runs;
        }
        CkuvThreadStorageData *slot;
        std::atomic<int> runs{0};
    };
    StoringThread *t = new StoringThread(&slot);
    std::atomic<int> ends{0}, runsAtFirstEnd{-1};
    std::atomic<bool> restarted{false}, sawRestart{false};
    CkuvConnection::connection(t, "finished", nullptr, [&] {
        if (++ends != 1)
            return;
        // Bounded: a start that waits for this end makes it give up.
        sawRestart = kuvtest::waitFor([&] { return restarted.load(); }, 10);
        CkuvThread::msleep(20);
        runsAtFirstEnd = t->runs.load();
    });
    t->start();
    ASSERT_TRUE(kuvtest::spinUntil([&] { return t->isFinished(); }));
    t->start();
    restarted = true;
    EXPECT_TRUE(t->isRunning());
    EXPECT_TRUE(t->wait());
    EXPECT_TRUE(sawRestart) << "the second start waited for the first run's end";
    EXPECT_EQ(runsAtFirstEnd, 1);
    EXPECT_EQ(ends, 2);
    EXPECT_EQ(t->runs, 2);
    EXPECT_EQ(storageEnds, 2);
    delete t;
}

#if defined(__linux__)
namespace {
// Bytes of address space the process has mapped.
unsigned long long mappedBytes()
{
    unsigned long long total = 0;
    FILE *f = std::fopen("/proc/self/maps", "r");
    if (!f)
        return 0;
    unsigned long long from = 0, to = 0;
    char line[512];
    while (std::fgets(line, sizeof line, f)) {
        if (std::sscanf(line, "%llx-%llx", &from, &to) == 2)
            total += to - from;
    }
    std::fclose(f);
    return total;
}
} // namespace
#endif

// A thread that ends and that nobody waits for or deletes gives its stack
// back: on the 32-bit panel a few hundred kept stacks fill the address space.
TEST_F(ThreadTest, AnEndedThreadNobodyWaitsForGivesItsStackBack)
{
#if !defined(__linux__)
    GTEST_SKIP() << "reads the address space from /proc";
#else
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    size_t stack = 0;
    pthread_getattr_default_np(&attr);
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
    const int count = 200;
    const unsigned long long before = mappedBytes();
    ASSERT_GT(before, 0u);
    std::vector<PlainThread *> threads;
    for (int i = 0; i < count; ++i) {
        threads.push_back(new PlainThread);
        threads.back()->start();
        while (!threads.back()->isFinished())
            CkuvThread::usleep(100);
    }
    // The runtime keeps a few stacks for reuse; most come back.
    const unsigned long long bound = before + count * static_cast<unsigned long long>(stack) / 4;
    EXPECT_TRUE(kuvtest::waitUntil([&] { return mappedBytes() < bound; }, 60000))
        << "grew by " << (mappedBytes() - before) / (1024 * 1024) << " MiB with " << stack / 1024
        << " KiB stacks";
    for (PlainThread *t : threads)
        delete t;
#endif
}

namespace {
using kuvtest::stretched;
using kuvtest::Watchdog;

// Every kind of limited wait of the kernel, each of 150 ms, ends at its limit,
// not long after and not before.
void limitedWaitsEndAtTheirLimits()
{
    {
        SCOPED_TRACE("the wait for a thread in its exit work");
        exitWorkEntered = false;
        exitWorkReleased = false;
        FnThread t([](FnThread *) {
            thread_local HeldExitWork held;
            static_cast<void>(&held);
        });
        Watchdog dog([] { exitWorkReleased = true; });
        t.start();
        ASSERT_TRUE(kuvtest::waitUntil([] { return exitWorkEntered.load(); }));
        EXPECT_FALSE(t.wait(150));
        EXPECT_FALSE(dog.fired()) << stretched;
        // Before the watchdog's thread ends: on Windows its end waits for
        // the end of the thread-local objects.
        exitWorkReleased = true;
        EXPECT_TRUE(t.wait());
    }
    {
        SCOPED_TRACE("the wait for a thread's body");
        std::atomic<bool> release{false};
        FnThread t([&](FnThread *) {
            while (!release)
                CkuvThread::msleep(1);
        });
        Watchdog dog([&] { release = true; });
        t.start();
        EXPECT_FALSE(t.wait(150));
        EXPECT_FALSE(dog.stop()) << stretched;
        release = true;
    }
    {
        SCOPED_TRACE("a condition's wait under a mutex");
        CkuvWaitCondition c;
        CkuvMutex m;
        Watchdog dog([&] { c.wakeAll(); });
        CkuvMutexLocker<CkuvMutex> l(&m);
        EXPECT_FALSE(c.wait(&m, 150));
        EXPECT_FALSE(dog.stop()) << stretched;
    }
    {
        SCOPED_TRACE("a condition's wait under a read-write lock");
        CkuvWaitCondition c;
        CkuvWriteReadLock rw;
        Watchdog dog([&] { c.wakeAll(); });
        rw.lockForRead();
        EXPECT_FALSE(c.wait(&rw, 150));
        rw.unlock();
        EXPECT_FALSE(dog.stop()) << stretched;
    }
    {
        SCOPED_TRACE("a timer of a thread's loop");
        std::atomic<int> code{-1};
        FnThread t([&](FnThread *self) {
            CkuvTimer once;
            once.setSingleShot(true);
            CkuvConnection::connection(&once, "timeOut", nullptr, [self] { self->exit(0); });
            once.start(150);
            code = self->exec();
        });
        Watchdog dog([&] { t.exit(1); });
        t.start();
        EXPECT_TRUE(t.wait());
        EXPECT_FALSE(dog.stop()) << stretched;
        EXPECT_EQ(code, 0);
    }
    {
        SCOPED_TRACE("the passes of processEvents(flags, maxTime)");
        // Each event posts the next until the chain's length (none: no end)
        // or a cut: every pass handles one, until the chain or the time ends.
        class Chain : public CkuvObject {
        public:
            explicit Chain(int length) : m_length(length) {}
            int delivered = 0;
            std::atomic<bool> cut{false};
            void customEvent(CkuvCustomEvent *) override
            {
                if (++delivered != m_length && !cut)
                    CkuvApplicationPlus::postEvent(this, new CkuvCustomEvent(1001));
            }

        private:
            const int m_length;
        };
        // A limit far past the chain's passes: a clock step taken for time
        // gone by would cut them short.
        Chain bounded(50);
        CkuvApplicationPlus::postEvent(&bounded, new CkuvCustomEvent(1001));
        CkuvApplicationPlus::processEvents(CkuvEventLoop::ProcessAllEvents, Watchdog::seconds() * 1000);
        EXPECT_EQ(bounded.delivered, 50) << "cut short";
        // An endless chain ends at the limit.
        Chain endless(0);
        Watchdog dog([&] { endless.cut = true; });
        CkuvApplicationPlus::postEvent(&endless, new CkuvCustomEvent(1001));
        CkuvApplicationPlus::processEvents(CkuvEventLoop::ProcessAllEvents, 150);
        EXPECT_FALSE(dog.stop()) << stretched;
        CkuvApplicationPlus::removePostedEvents(&endless);
    }
}

} // namespace

// Limits are measured on the monotonic clock: a setting of the system clock
// (the host link sets the panel's) cuts short or stretches no wait, not even
// one under way.
TEST_F(ThreadTest, LimitsHoldWhileTheClockIsSet)
{
    kuvtest::underSteppedClock(limitedWaitsEndAtTheirLimits);
}
