// Cross-thread hand-off: postEvent throughput and round-trip latency beside a
// queue guarded by a mutex and a condition variable.

#include "kernel/kuvapplicationplus.h"
#include "kernel/kuvconnection.h"
#include "kernel/kuveventloop.h"
#include "kernel/thread/kuvthread.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

using namespace Zarvik;

namespace {
enum { Batch = 10000 };

// Creates the application object on the first call and keeps it until the process ends. Benchmarks
// that post events call this before making their objects.
CkuvApplicationPlus *application()
{
    static CkuvApplicationPlus *app = new CkuvApplicationPlus;
    return app;
}

// Counts deliveries and ends its loop at the goal, as a real consumer would.
class Counter : public CkuvObject {
public:
    long seen = 0;
    long goal = 0;
    CkuvEventLoop *loop = nullptr;
    CkuvObject *echo = nullptr;
    void customEvent(CkuvCustomEvent *) override
    {
        // The equality holds for a single delivery per round, so seen has to be reset before the
        // next one. Deliveries that do not end the loop are answered to echo, if one is set.
        if (++seen == goal && loop)
            loop->exit(0);
        else if (echo)
            CkuvApplicationPlus::postEvent(echo, new CkuvCustomEvent(1000));
    }
};

// Reference: the plain queue a thread pair would otherwise share.
struct Event {
    virtual ~Event() {}
    int type = 1000;
};

// An unbounded queue that passes ownership: push takes the event over, and whoever pops it must
// delete it.
struct PlainQueue {
    std::mutex m;
    std::condition_variable cv;
    std::deque<Event *> q;
    void push(Event *e)
    {
        {
            std::lock_guard<std::mutex> l(m);
            q.push_back(e);
        }
        // Notified after the lock is released, so the woken thread does not run straight into a
        // mutex that is still held.
        cv.notify_one();
    }
    Event *pop()
    {
        std::unique_lock<std::mutex> l(m);
        // The condition covers spurious wake-ups as well as events pushed before the wait began.
        // There is no way to close the queue, so a consumer must know when to stop popping.
        cv.wait(l, [&] { return !q.empty(); });
        Event *e = q.front();
        q.pop_front();
        return e;
    }
};

void BM_PostEventThroughput(benchmark::State &state)
{
    application();
    Counter receiver;
    CkuvEventLoop loop;
    receiver.loop = &loop;
    receiver.goal = Batch;
    for (auto _ : state) {
        // Reset before the producer starts, as the first event may be posted at once.
        receiver.seen = 0;
        std::thread producer([&] {
            for (int i = 0; i < Batch; ++i)
                CkuvApplicationPlus::postEvent(&receiver, new CkuvCustomEvent(1000));
        });
        // Returns when the receiver has counted Batch events and calls exit. The join follows so
        // that the thread object is finished before it is destroyed.
        loop.exec();
        producer.join();
    }
    state.SetItemsProcessed(state.iterations() * Batch);
}
BENCHMARK(BM_PostEventThroughput)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_MutexQueueThroughput(benchmark::State &state)
{
    PlainQueue queue;
    long seen = 0;
    for (auto _ : state) {
        seen = 0;
        std::thread producer([&] {
            for (int i = 0; i < Batch; ++i)
                queue.push(new Event);
        });
        // The consumer stops by count, since pop() would block for good after the last event.
        while (seen < Batch) {
            Event *e = queue.pop();
            seen += e->type == 1000;
            delete e;
        }
        producer.join();
    }
    state.SetItemsProcessed(state.iterations() * Batch);
}
BENCHMARK(BM_MutexQueueThroughput)->UseRealTime()->Unit(benchmark::kMillisecond);

// Round trip: main posts to an object on a worker, which posts back.
class Echo : public CkuvObject {
public:
    CkuvObject *back = nullptr;
    void customEvent(CkuvCustomEvent *) override { CkuvApplicationPlus::postEvent(back, new CkuvCustomEvent(1001)); }
};

class Worker : public CkuvThread {
public:
    std::atomic<Echo *> echo{nullptr};
    CkuvObject *back = nullptr;
    void run() override
    {
        // Lives on the stack of run(), so it is created in the worker thread and exists only while
        // run() is active.
        Echo e;
        e.back = back;
        // Published only after back is set, so a thread that sees the pointer also sees a complete
        // object.
        echo = &e;
        exec();
        // Withdrawn before e is destroyed at the end of run().
        echo = nullptr;
    }
};

void BM_PostEventRoundTrip(benchmark::State &state)
{
    application();
    Counter home;
    CkuvEventLoop loop;
    Worker worker;
    // Set before start(), because run() reads it without a lock.
    worker.back = &home;
    worker.start();
    // Waits until the worker has published its Echo; before that there is no object to post to.
    while (!worker.echo)
        std::this_thread::yield();
    home.echo = worker.echo;
    home.loop = &loop;
    for (auto _ : state) {
        // One round trip per iteration, run by the loop itself.
        home.seen = 0;
        // With a goal of 1 the first reply ends the loop, so the counter does not post back itself
        // although echo is set.
        home.goal = 1;
        CkuvApplicationPlus::postEvent(home.echo, new CkuvCustomEvent(1000));
        loop.exec();
    }
    // The worker holds a pointer to home, so it must have ended before the locals here are
    // destroyed.
    worker.exit(0);
    worker.wait();
}
BENCHMARK(BM_PostEventRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_MutexQueueRoundTrip(benchmark::State &state)
{
    // One queue per direction; with a shared one, a thread could pop its own message.
    PlainQueue there, back;
    std::thread worker([&] {
        for (;;) {
            Event *e = there.pop();
            // Read before the delete, as the event is gone afterwards.
            const bool stop = e->type == 0;
            delete e;
            if (stop)
                return;
            back.push(new Event);
        }
    });
    for (auto _ : state) {
        there.push(new Event);
        delete back.pop();
    }
    Event *stop = new Event;
    // Type 0 marks the end. Without this event the worker would stay blocked in pop() and the join
    // would not return.
    stop->type = 0;
    there.push(stop);
    worker.join();
}
BENCHMARK(BM_MutexQueueRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);
} // namespace
