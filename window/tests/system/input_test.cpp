// Input from the fifo of the input process to records on the GUI thread,
// the dispatcher's handling of user input, and the orderly interrupt.

#include "kernel/kuvabstracteventdispatcher.h"
#include "kernel/kuveventdispatcher_p.h"
#include "kernel/messaging/kuvshmfifo_p.h"
#include "kernel/tests/kuvprograms.h"
#include "kernel/tests/kuvtestsupport.h"
#include "kuvwindowtest.h"
#include "window/kuveventdispatcherextend.h"
#include "window/kuvcursor.h"
#include "window/kuvmcreceiver.h"

#include <signal.h>
#if !defined(_WIN32)
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/wait.h>
#endif
#include <time.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <functional>
#include <thread>

using namespace Zarvik;
using kuvtest::WindowSystem;

namespace {

struct Seen {
    int type, window, a, b, c, d;
};
std::vector<Seen> seen;

bool recordFilter(void *message)
{
    const CkuvEventData *r = static_cast<const CkuvEventData *>(message);
    if (r->type == CkuvEventData::Mouse) {
        const CkuvMouseEventData *m = static_cast<const CkuvMouseEventData *>(r);
        seen.push_back(Seen{r->type, r->windowId(), m->x(), m->y(), m->state(), 0});
    } else if (r->type == CkuvEventData::Key) {
        const CkuvKeyEventData *k = static_cast<const CkuvKeyEventData *>(r);
        seen.push_back(Seen{r->type, r->windowId(), k->keyCode(), k->character(), k->isPress(), k->modifiers()});
    }
    return false;
}

CkuvAbstractEventDispatcher *dispatcher()
{
    return CkuvAbstractEventDispatcher::instance();
}

long long nowMs()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000LL + t.tv_nsec / 1000000;
}

// Runs passes of the GUI loop until `done` holds; gives up after `seconds`
// so a broken path fails instead of hanging.
bool runUntil(const std::function<bool()> &done, int seconds = 10)
{
    const long long end = nowMs() + seconds * 1000LL;
    while (!done()) {
        if (nowMs() > end)
            return false;
        CkuvApplicationPlus::processEvents(CkuvEventLoop::WaitForEvents);
    }
    return true;
}

int runTool(std::vector<std::string> args)
{
    args.insert(args.begin(), {kuvtest::fifoToolPath(), "-k", std::to_string(kuvtest::testFifoKey()), "-t", "30000"});
    return kuvtest::waitProgram(kuvtest::startProgram(args));
}

class Input : public ::testing::Test {
protected:
    void SetUp() override
    {
        seen.clear();
        ws.reset(new WindowSystem(800, 600));
        win = ws->window(CkuvRect(0, 0, 800, 600), 0xFF336699u);
        kuv_screen->requestFocus(win, true);
        ws->records();
        dispatcher()->setEventFilter(&recordFilter);
    }
    void TearDown() override
    {
        dispatcher()->setEventFilter(nullptr);
        ws.reset();
        // The fifo went with the application, and the interrupt is the
        // process's own again.
#if defined(_WIN32)
        EXPECT_FALSE(kuv_shmfifo_owned(kuvtest::testFifoKey(), nullptr));
        EXPECT_EQ(::signal(SIGINT, SIG_DFL), SIG_DFL);
#else
        EXPECT_EQ(::shmget(kuvtest::testFifoKey(), 0, 0), -1);
        for (int signal : {SIGINT, SIGTERM}) {
            struct sigaction now;
            ::sigaction(signal, nullptr, &now);
            EXPECT_EQ(now.sa_handler, SIG_DFL) << signal;
        }
#endif
    }
    std::unique_ptr<WindowSystem> ws;
    int win = 0;
};

} // namespace

TEST_F(Input, TouchAndKeyRecordsFromTheFifoArriveOnTheGuiThread)
{
    ASSERT_TRUE(CkuvMCReceiver::isRunning());
    ASSERT_EQ(runTool({"tap", "100", "200"}), 0);
    ASSERT_TRUE(runUntil([] { return seen.size() >= 2; }));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].type, CkuvEventData::Mouse);
    EXPECT_EQ(seen[0].window, win);
    EXPECT_EQ(seen[0].a, 100);
    EXPECT_EQ(seen[0].b, 200);
    EXPECT_EQ(seen[0].c, 1);
    EXPECT_EQ(seen[1].c, 0);

    // Press 5 counts as a press; 0xFFFF stays a 16-bit character.
    // Each run of the tool attaches to the fifo, and an attach discards a
    // block still waiting: the next record goes in once this one is through.
    ASSERT_EQ(runTool({"key", "65", "5", "33554432", "0", "65535"}), 0);
    ASSERT_TRUE(runUntil([] { return seen.size() >= 3; }));
    ASSERT_EQ(runTool({"key", "4096", "0", "0", "0", "20013"}), 0);
    ASSERT_TRUE(runUntil([] { return seen.size() >= 4; }));
    EXPECT_EQ(seen[2].type, CkuvEventData::Key);
    EXPECT_EQ(seen[2].window, win);
    EXPECT_EQ(seen[2].a, 65);
    EXPECT_EQ(seen[2].b, 0xFFFF);
    EXPECT_EQ(seen[2].c, 1);
    EXPECT_EQ(seen[2].d, 0x02000000);
    EXPECT_EQ(seen[3].b, 20013);
    EXPECT_EQ(seen[3].c, 0);
}

// The arrow is drawn where the pointer is: in the middle at start, then where
// a tap from the fifo puts it; the place it left shows the window again.
TEST_F(Input, TheCursorFollowsThePointerOnTheFrame)
{
    const CkuvImage arrow = CkuvCursorWrapper::systemCursor(0)->image();
    // Where the image is transparent the frame shows what lies beside it.
    auto expectArrowAt = [&](int x0, int y0) {
        const kuint32 under = ws->devicePixel(x0 - 4, y0 + 8);
        int black = 0;
        for (int iy = 0; iy < arrow.height(); ++iy)
            for (int ix = 0; ix < arrow.width(); ++ix) {
                const kuint32 p = reinterpret_cast<const kuint32 *>(arrow.scanLine(iy))[ix];
                const kuint32 want = (p >> 24) ? p : under;
                black += p == 0xFF000000u;
                ASSERT_EQ(ws->devicePixel(x0 + ix, y0 + iy), want) << ix << "," << iy;
            }
        EXPECT_GT(black, 10);
    };
    expectArrowAt(400, 300);
    ASSERT_EQ(runTool({"tap", "100", "200"}), 0);
    ASSERT_TRUE(runUntil([] { return seen.size() >= 2; }));
    ws->savePng("cursor-after-tap.png");
    expectArrowAt(100, 200);
    const kuint32 left = ws->devicePixel(396, 308);
    for (int y = 300; y < 316; ++y)
        for (int x = 400; x < 416; ++x)
            ASSERT_EQ(ws->devicePixel(x, y), left) << x << "," << y;
}

TEST_F(Input, OtherRecordTypesAreTakenAndIgnored)
{
    kuv_shmfifo *writer = kuv_shmfifo_init(kuvtest::testFifoKey());
    ASSERT_NE(writer, nullptr);
    unsigned char block[KUV_SHMFIFO_DATA_SIZE] = {};
    const long long end = nowMs() + 10000;
    while (!kuv_shmfifo_put(writer, 7, block) && nowMs() < end)
        CkuvApplicationPlus::processEvents();
    // The pointer record only fits once the receiver took the first one.
    const int xy[4] = {30, 40, 0, 1};
    std::memcpy(block, xy, sizeof xy);
    while (!kuv_shmfifo_put(writer, 9, block) && nowMs() < end)
        CkuvApplicationPlus::processEvents();
    kuv_shmfifo_destroy(writer);
    ASSERT_TRUE(runUntil([] { return !seen.empty(); }));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].a, 30);
    EXPECT_EQ(seen[0].b, 40);
}

// The receiver takes one record per poll and leaves the GUI thread asleep:
// the records wait in the client queue for the loop's next pass, which the
// application's timer brings at the latest.
TEST_F(Input, RecordsFromTheFifoDoNotWakeTheGuiThread)
{
    CkuvEventDispatcherPrivate *d = static_cast<CkuvEventDispatcher *>(dispatcher())->d_func();
    d->drainPipe();
    kuv_shmfifo *writer = kuv_shmfifo_init(kuvtest::testFifoKey());
    ASSERT_NE(writer, nullptr);
    // Each put waits for the slot, so the third is in once the receiver has
    // handed the first two on (and would have woken the loop for the first).
    for (int x : {10, 20, 30}) {
        unsigned char block[KUV_SHMFIFO_DATA_SIZE] = {};
        const int xy[4] = {x, 40, 0, x == 20 ? 0 : 1}; // press, release, press
        std::memcpy(block, xy, sizeof xy);
        const long long end = nowMs() + 10000;
        while (!kuv_shmfifo_put(writer, CkuvMCReceiver::PointerRecord, block)) {
            ASSERT_LT(nowMs(), end);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    kuv_shmfifo_destroy(writer);
    EXPECT_EQ(d->processEventsFromSelect(CkuvEventLoop::SkipSocketNotifiers, 0), 0);
    ASSERT_TRUE(runUntil([] { return seen.size() >= 3; }));
    EXPECT_EQ(seen[0].a, 10);
    EXPECT_EQ(seen[1].a, 20);
    EXPECT_EQ(seen[2].a, 30);
}

// An input process that writes the segment itself under the lock, as the
// bare layout allows, is read as any other: the receiver polls.
TEST_F(Input, WriterOfTheBareLayoutIsPolled)
{
#if defined(_WIN32)
    GTEST_SKIP() << "writes the fifo's segment and lock with System V calls";
#else
    const int key = kuvtest::testFifoKey();
    kuv_shmfifo_header *h = static_cast<kuv_shmfifo_header *>(::shmat(::shmget(key, 0, 0), nullptr, 0));
    ASSERT_NE(h, reinterpret_cast<void *>(-1));
    const int lock = ::semget(key + 2, 1, 0);
    ASSERT_NE(lock, -1);
    // Stores one pointer record the way such a writer does: under the lock,
    // once the slot is free, and nothing else.
    auto put = [&](int x) {
        const long long end = nowMs() + 10000;
        for (;;) {
            sembuf take = {0, -1, SEM_UNDO}, give = {0, 1, SEM_UNDO};
            if (::semop(lock, &take, 1) != 0)
                return false;
            const bool free = h->full == 0;
            if (free) {
                const int xy[4] = {x, 50, 0, 1};
                std::memcpy(reinterpret_cast<unsigned char *>(h) + KUV_SHMFIFO_HEADER_SIZE, xy, sizeof xy);
                h->value = 9;
                h->full = 1;
            }
            ::semop(lock, &give, 1);
            if (free)
                return true;
            if (nowMs() > end)
                return false;
            CkuvApplicationPlus::processEvents();
        }
    };
    ASSERT_TRUE(put(11));
    ASSERT_TRUE(runUntil([] { return !seen.empty(); }));
    ASSERT_TRUE(put(12));
    ASSERT_TRUE(runUntil([] { return seen.size() >= 2; }));
    EXPECT_EQ(seen[0].a, 11);
    EXPECT_EQ(seen[1].a, 12);
    ::shmdt(h);
#endif
}

TEST_F(Input, HostileRecordsAreClampedOrRefused)
{
    unsigned char block[16];
    const int extreme[4] = {INT_MIN, INT_MAX, 0, -1};
    std::memcpy(block, extreme, sizeof block);
    EXPECT_TRUE(CkuvMCReceiver::dispatchRecord(9, block, 16));
    EXPECT_EQ(kuvServer->mousePos(), CkuvPoint(0, 599));
    EXPECT_FALSE(CkuvMCReceiver::dispatchRecord(9, block, 12));
    EXPECT_FALSE(CkuvMCReceiver::dispatchRecord(8, block, 15));
    EXPECT_FALSE(CkuvMCReceiver::dispatchRecord(7, block, 16));
}

TEST_F(Input, ExcludedUserInputWaitsInOrder)
{
    CkuvEventDispatcherExtend *ed = static_cast<CkuvEventDispatcherExtend *>(dispatcher());
    kuvServer->sendMouseEvent(CkuvPoint(5, 5), 1, 0);
    kuvServer->sendMouseEvent(CkuvPoint(6, 6), 0, 0);
    kuvServer->sendKeyEvent('a', 65, 0, true, false);
    kuv_screen->requestFocus(win, false);
    ed->processEvents(CkuvEventLoop::SkipUserInput);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(ed->deferredCount(), 3);
    ed->processEvents(CkuvEventLoop::ProcessAllEvents);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].a, 5);
    EXPECT_EQ(seen[1].type, CkuvEventData::Key);
    EXPECT_EQ(seen[2].a, 6); // the newest move waits behind queued records
    EXPECT_EQ(ed->deferredCount(), 0);
}

namespace {
void expectSignalEndsTheLoopInOrder(int signal)
{
    ASSERT_EQ(::raise(signal), 0);
    EXPECT_EQ(CkuvApplication::exec(), 0);
    EXPECT_FALSE(CkuvMCReceiver::interruptRequested());
    EXPECT_NE(kuvServer, nullptr); // nothing was torn down by the signal
}
} // namespace

TEST_F(Input, InterruptEndsTheLoopInOrder) { expectSignalEndsTheLoopInOrder(SIGINT); }

// Any program's loop, not only the panel's, ends on a service stop as on an interrupt.
TEST_F(Input, ServiceStopEndsTheLoopInOrder)
{
#if defined(_WIN32)
    GTEST_SKIP() << "a service stop is a console event on Windows, which the test's console under Wine does not deliver";
#else
    expectSignalEndsTheLoopInOrder(SIGTERM);
#endif
}

// The desktop window of a Windows program hands its pointer and keys over
// from its own thread, as the fifo's reader does; once the application has
// stopped its input, nothing more reaches the server.
TEST_F(Input, RecordsFedFromAnotherThreadArriveOnTheGuiThread)
{
    unsigned char block[16] = {};
    block[0] = 120;
    block[4] = 80;
    block[12] = 1;
    std::thread feeder([&] {
        EXPECT_TRUE(CkuvMCReceiver::feedRecord(CkuvMCReceiver::PointerRecord, block, 16));
        EXPECT_FALSE(CkuvMCReceiver::feedRecord(7, block, 16));
    });
    feeder.join();
    ASSERT_TRUE(runUntil([] { return !seen.empty(); }));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].window, win);
    EXPECT_EQ(seen[0].a, 120);
    EXPECT_EQ(seen[0].b, 80);
    EXPECT_EQ(seen[0].c, 1);
    CkuvMCReceiver::stopKuvmcReceiver();
    EXPECT_FALSE(CkuvMCReceiver::feedRecord(CkuvMCReceiver::PointerRecord, block, 16));
}

// A writer that keeps the fifo's lock (stopped in a debugger, say) does not
// keep the program from ending: the receiver's stop returns while the lock
// is still kept, and the fifo is left as it is.
TEST_F(Input, AWriterKeepingTheLockDoesNotHoldTheStop)
{
    const int key = kuvtest::testFifoKey();
    kuvtest::FifoLockHolder writer(key);
    ASSERT_TRUE(writer.held());
#if !defined(_WIN32)
    ASSERT_TRUE(kuvtest::waitFor([&] { return writer.waiters() > 0; })); // the receiver's poll waits for it
#endif
    kuvtest::StdoutCapture said;
    const bool ended = kuvtest::endsWhileLockKept(writer, [] { CkuvMCReceiver::stopKuvmcReceiver(); });
    const std::string text = said.text();
    EXPECT_TRUE(ended) << "the stop waited until the writer let go of the lock";
    EXPECT_FALSE(CkuvMCReceiver::isRunning());
    EXPECT_NE(text.find("kuv_shmfifo_destroy: the lock of the fifo " + std::to_string(key)), std::string::npos) << text;
    kuvtest::removeFifo(key); // what the stop left
}

// A record the receiver takes is handed on whole, whatever a peer does with
// the fifo's lock: a peer that keeps the lock longer than any call waits
// for it, and takes it again at once each time it lets go, costs records
// time but loses none. Each record sent reaches the GUI thread, in order.
// Presses and releases take turns: records of one button state that pile
// up in the client queue (a GUI thread held up by the load) keep only the
// first and the newest of them; a change of state is never folded away.
TEST_F(Input, APeerKeepingTheLockLosesNoRecord)
{
    const int key = kuvtest::testFifoKey();
    kuv_shmfifo *writer = kuv_shmfifo_init(key); // attached before the peer keeps the lock
    ASSERT_NE(writer, nullptr);
    const int lockLimitMs = KUV_SHMFIFO_LOCK_LIMIT_MS;
    std::atomic<bool> stop{false};
    // Each hold 10 to 50 ms beyond the limit: a hold as long as the
    // receiver's poll cycle would keep it out in step for a long time.
    std::thread peer([&] {
        for (int round = 0; !stop; ++round) {
            kuvtest::FifoLockHolder hold(key);
            if (!hold.held())
                return;
            for (long long end = nowMs() + lockLimitMs + 10 + round % 5 * 10; nowMs() < end && !stop;)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    enum { Records = 6 };
    std::atomic<int> sent{0};
    std::thread sender([&] {
        for (int i = 0; i < Records && !stop; ++i) {
            unsigned char block[KUV_SHMFIFO_DATA_SIZE] = {};
            const int xy[4] = {i, 70, 0, (i + 1) % 2};
            std::memcpy(block, xy, sizeof xy);
            while (!stop && !kuv_shmfifo_put(writer, CkuvMCReceiver::PointerRecord, block))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ++sent;
        }
    });
    // A watchdog: a lost record leaves the loop waiting for it.
    const bool all = runUntil([] { return seen.size() >= std::size_t(Records); }, 30);
    stop = true;
    sender.join();
    peer.join();
    kuv_shmfifo_destroy(writer);
    EXPECT_TRUE(all) << sent << " records sent, " << seen.size() << " arrived";
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].a, int(i)) << "record " << i << " of " << sent;
        EXPECT_EQ(seen[i].c, int(i + 1) % 2) << "record " << i << " of " << sent;
    }
}

namespace {
std::atomic<bool> receiverSeen{false};
std::atomic<bool> receiverExitDone{false};

// Runs last in the receiver thread's own end, after everything the receiver
// does itself: the runtime destroys a thread's thread_local objects on its
// way out. The pause leaves a stop that returns before the thread is gone
// time to be seen.
struct ThreadExitMark {
    ~ThreadExitMark()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        receiverExitDone = true;
    }
};

// A screen cursor of a display driver; the server moves it from the thread
// that hands the pointer on, which this one marks.
class ThreadMarkingCursor : public CkuvPlatformScreenCursor {
public:
    void show() override
    {
        if (std::this_thread::get_id() == guiThread)
            return;
        thread_local ThreadExitMark mark;
        static_cast<void>(&mark);
        receiverSeen = true;
    }
    const std::thread::id guiThread = std::this_thread::get_id();
};
} // namespace

// The application's end returns only once the receiver thread has ended,
// its thread-exit work included: a thread still in its exit path when the
// process exits can hang the exit on Windows.
TEST(InputEnd, TheReceiverThreadIsGoneWhenTheApplicationIs)
{
    // Set before the application: its screen keeps it, and deletes it.
    CkuvPlatformScreenCursor *cursor = kuv_screencursor = new ThreadMarkingCursor;
    {
        WindowSystem ws(200, 100);
        ASSERT_EQ(kuv_screencursor, cursor);
        ASSERT_TRUE(CkuvMCReceiver::isRunning());
        kuv_shmfifo *writer = kuv_shmfifo_init(kuvtest::testFifoKey());
        ASSERT_NE(writer, nullptr);
        unsigned char block[KUV_SHMFIFO_DATA_SIZE] = {};
        const int xy[4] = {30, 40, 0, 0};
        std::memcpy(block, xy, sizeof xy);
        const long long end = nowMs() + 10000;
        while (!kuv_shmfifo_put(writer, CkuvMCReceiver::PointerRecord, block) && nowMs() < end)
            CkuvApplicationPlus::processEvents();
        kuv_shmfifo_destroy(writer);
        ASSERT_TRUE(runUntil([] { return receiverSeen.load(); }));
    }
    EXPECT_FALSE(CkuvMCReceiver::isRunning());
    EXPECT_TRUE(receiverExitDone);
}

namespace {
// Ends the dispatcher's pass at every pointer record.
class StoppingApplication : public CkuvApplication {
public:
    using CkuvApplication::CkuvApplication;
    int processEventData(CkuvEventData *record) override
    {
        ++handled;
        return record->type == CkuvEventData::Mouse ? 1 : 0;
    }
    int handled = 0;
};
} // namespace

TEST(Dispatcher, ARecordAnsweredWithOneEndsThePass)
{
    WindowSystem ws(200, 100, 0, [](int key) -> CkuvApplication * { return new StoppingApplication(0, nullptr, key); });
    StoppingApplication *app = static_cast<StoppingApplication *>(ws.app.get());
    ws.window(CkuvRect(0, 0, 200, 100), 0xFF00FF00u);
    CkuvApplicationPlus::processEvents();
    app->handled = 0;
    kuvServer->sendMouseEvent(CkuvPoint(5, 5), 1, 0);
    kuvServer->sendMouseEvent(CkuvPoint(5, 5), 0, 0);
    CkuvEventDispatcherExtend *ed = static_cast<CkuvEventDispatcherExtend *>(CkuvAbstractEventDispatcher::instance());
    EXPECT_TRUE(ed->processEvents(CkuvEventLoop::ProcessAllEvents));
    EXPECT_EQ(app->handled, 1);
    EXPECT_TRUE(ed->processEvents(CkuvEventLoop::ProcessAllEvents));
    EXPECT_EQ(app->handled, 2);
}
