// The sample thread and its clock: live samples handed to the GUI thread (in order, none lost,
// the receiver running with no lock held), stops that are never lost, a stop that cuts the
// pause short without another sample, restarts with a fresh clock, and joins.
#include "kernel/kuvapplicationplus.h"
#include "kernel/kuvevent.h"
#include "kernel/tests/kuvlooptest.h"
#include "plot/items/kuvplotcurve.h"
#include "plot/items/kuvplotsamplethread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

using namespace Zarvik;

namespace {

// Counts its samples and hands each one over: x = seconds since start, y = its number.
class Counter : public CkuvPlotSampleThread {
public:
    std::atomic<int> samples{0};
    ~Counter() override
    {
        stop();
        wait();
    }

protected:
    void sample(double seconds) override { appendSample(CkuvPointF(seconds, samples++)); }
};

// Samples once and stops itself there: the loop ends after that sample and its pause.
class Once : public Counter {
protected:
    void sample(double seconds) override
    {
        Counter::sample(seconds);
        stop();
    }
};

// A GUI-thread object that feeds a curve from the thread's batches.
class Feed : public CkuvObject {
public:
    explicit Feed(CkuvPlotSampleThread *thread) : thread(thread) {}
    CkuvPlotSampleThread *thread;
    CkuvVector<CkuvPointF> received;
    CkuvPlotCurve curve;
    int batches = 0;
    void customEvent(CkuvCustomEvent *e) override
    {
        if (int(e->type()) != CkuvPlotSampleThread::SamplesReady)
            return;
        ++batches;
        // User code: takes the thread's lock itself (takeSamples), so a lock held by the thread
        // across the delivery would hang here.
        received += thread->takeSamples();
        curve.setSamples(received);
    }
};

class SampleThreadTest : public testing::Test {
protected:
    void SetUp() override { app.reset(new CkuvApplicationPlus); }
    void TearDown() override { app.reset(); }
    std::unique_ptr<CkuvApplicationPlus> app;
};

} // namespace

TEST(SystemClock, StartElapsedRestart)
{
    CkuvPlotSystemClock clock;
    EXPECT_FALSE(clock.isNull()); // never started
    clock.start();
    EXPECT_TRUE(clock.isNull());
    CkuvThread::msleep(3);
    // At least the time slept, in milliseconds; restart() in whole ones.
    const double a = clock.elapsed();
    EXPECT_GE(a, 3.0);
    EXPECT_GE(clock.elapsed(), a);
    EXPECT_GE(clock.restart(), 3.0);
}

TEST_F(SampleThreadTest, DefaultsAndInterval)
{
    Counter thread;
    EXPECT_EQ(thread.elapsed(), 0.0);
    EXPECT_EQ(thread.interval(), 1000.0);
    EXPECT_TRUE(thread.isStopped());
    thread.setInterval(-5);
    EXPECT_EQ(thread.interval(), 0.0);
}

TEST_F(SampleThreadTest, LiveSamplesReachTheGuiThreadInOrder)
{
    Counter thread;
    Feed feed(&thread);
    thread.setReceiver(&feed);
    thread.setInterval(1);
    thread.start();
    EXPECT_TRUE(kuvtest::pumpUntil([&] { return feed.received.size() >= 40; }, 20000));
    EXPECT_GT(thread.elapsed(), 0.0);
    thread.stop();
    EXPECT_TRUE(thread.wait(20000));
    EXPECT_FALSE(thread.isRunning());
    EXPECT_EQ(thread.elapsed(), 0.0);
    CkuvApplicationPlus::sendPostedEvents();
    feed.received += thread.takeSamples();

    // Every sample arrived once, in order, on the thread's clock.
    ASSERT_EQ(feed.received.size(), thread.samples.load());
    for (int i = 0; i < feed.received.size(); ++i) {
        EXPECT_EQ(feed.received.at(i).y(), double(i));
        if (i > 0) {
            EXPECT_GE(feed.received.at(i).x(), feed.received.at(i - 1).x());
        }
    }
    EXPECT_LE(feed.batches, feed.received.size());
    EXPECT_GT(feed.curve.dataSize(), 0u);
    EXPECT_LE(feed.curve.dataSize(), unsigned(feed.received.size()));
}

TEST_F(SampleThreadTest, AStopRightAfterStartIsNeverLost)
{
    // A stop right after start, before the loop may have begun, still ends the thread.
    for (int round = 0; round < 20; ++round) {
        Counter thread;
        thread.setInterval(0);
        thread.start();
        thread.stop();
        ASSERT_TRUE(thread.wait(20000)) << round;
    }
}

// Deleting a thread in its pause returns at once and takes no further sample. The interval is
// an hour: a delete that waited out the pause would hang, and the watchdog ends the program.
TEST_F(SampleThreadTest, DeletingAThreadInItsPauseReturnsWithoutAnotherSample)
{
    std::atomic<int> taken{0};
    struct Watched : Counter {
        explicit Watched(std::atomic<int> &n) : n(n) {}
        std::atomic<int> &n;
        void sample(double seconds) override
        {
            Counter::sample(seconds);
            ++n;
        }
    };
    Watched *thread = new Watched(taken);
    thread->setInterval(3600.0 * 1000.0);
    thread->start();
    ASSERT_TRUE(kuvtest::waitUntil([&] { return taken.load() == 1; }));

    std::atomic<bool> deleted{false};
    std::thread watchdog([&] {
        // Not a limit on success: only a delete that never returns gets here.
        if (!kuvtest::waitUntil([&] { return deleted.load(); }, 120000)) {
            std::printf("watchdog: deleting the sample thread did not return\n");
            std::fflush(stdout);
            std::abort();
        }
    });
    delete thread;
    deleted = true;
    watchdog.join();
    EXPECT_EQ(taken.load(), 1);
}

// A sample that waits for the test: the thread is known to be inside sample().
class Held : public CkuvPlotSampleThread {
public:
    std::atomic<int> samples{0};
    std::atomic<bool> release{false};
    ~Held() override
    {
        release = true;
        stop();
        wait();
    }

protected:
    void sample(double seconds) override
    {
        appendSample(CkuvPointF(seconds, samples++));
        while (!release)
            CkuvThread::usleep(200);
    }
};

TEST_F(SampleThreadTest, StartWhileRunningKeepsAPendingStop)
{
    Held thread;
    thread.setInterval(0);
    thread.start();
    ASSERT_TRUE(kuvtest::waitUntil([&] { return thread.samples.load() == 1; }));
    thread.stop();
    thread.start(); // the loop has not seen the stop yet: it must still end
    thread.release = true;
    EXPECT_TRUE(thread.wait(20000));
    EXPECT_EQ(thread.samples.load(), 1);
    EXPECT_TRUE(thread.isStopped());
}

TEST_F(SampleThreadTest, AReceiverSetLaterIsToldOfWaitingSamples)
{
    Once thread; // one sample only
    thread.setInterval(50);
    thread.start();
    ASSERT_TRUE(kuvtest::waitUntil([&] { return thread.samples.load() == 1; }));
    Feed feed(&thread);
    thread.setReceiver(&feed);
    EXPECT_TRUE(kuvtest::pumpUntil([&] { return feed.batches == 1; }, 20000));
    ASSERT_EQ(feed.received.size(), 1);
    EXPECT_EQ(feed.received.at(0).y(), 0.0);
    // Told once per batch: nothing more comes until the next sample.
    CkuvApplicationPlus::sendPostedEvents();
    EXPECT_EQ(feed.batches, 1);
}

// A receiver that falls behind loses the oldest samples, never the newest, and the queue
// stays at its limit.
TEST_F(SampleThreadTest, TheQueueIsBoundedAndKeepsTheNewest)
{
    Counter thread;
    EXPECT_EQ(thread.queueLimit(), int(CkuvPlotSampleThread::DefaultQueueLimit));
    thread.setQueueLimit(0);
    EXPECT_EQ(thread.queueLimit(), 1);
    thread.setQueueLimit(16);
    thread.setInterval(0);
    thread.start(); // nobody takes the samples
    ASSERT_TRUE(kuvtest::waitUntil([&] { return thread.samples.load() >= 200; }));
    thread.stop();
    ASSERT_TRUE(thread.wait(20000));
    const int made = thread.samples.load();
    EXPECT_EQ(thread.droppedSamples(), made - 16);
    // A smaller limit drops the oldest of what waits at once.
    thread.setQueueLimit(4);
    const CkuvVector<CkuvPointF> kept = thread.takeSamples();
    ASSERT_EQ(kept.size(), 4);
    for (int i = 0; i < kept.size(); ++i)
        EXPECT_EQ(kept.at(i).y(), double(made - 4 + i));
    EXPECT_EQ(thread.droppedSamples(), made - 4);
    EXPECT_TRUE(thread.takeSamples().isEmpty());
}

TEST_F(SampleThreadTest, RestartStartsTheClockAgain)
{
    Counter thread;
    Feed feed(&thread);
    thread.setReceiver(&feed);
    thread.setInterval(2);
    thread.start();
    ASSERT_TRUE(kuvtest::pumpUntil([&] { return feed.received.size() >= 30; }, 20000));
    thread.stop();
    ASSERT_TRUE(thread.wait(20000));
    CkuvApplicationPlus::sendPostedEvents();
    feed.received += thread.takeSamples();
    const CkuvPointF last = feed.received.last(); // at least 29 pauses of 2 ms in

    thread.start();
    ASSERT_TRUE(kuvtest::pumpUntil([&] { return feed.received.size() > int(last.y()) + 1; }, 20000));
    thread.stop();
    ASSERT_TRUE(thread.wait(20000));
    const CkuvPointF first = feed.received.at(int(last.y()) + 1);
    EXPECT_EQ(first.y(), last.y() + 1); // the count goes on
    EXPECT_LT(first.x(), last.x());     // the clock does not
}
