#include "kernel/kuvabstracteventdispatcher.h"
#include "kernel/kuvapplicationplus.h"
#include "kernel/kuvbasictimer.h"
#include "kernel/kuvconnection.h"
#include "kernel/kuvelapsedtimer.h"
#include "kernel/kuveventdispatcher.h"
#include "kernel/kuveventloop.h"
#include "kernel/kuveventloop_p.h"
#include "kernel/kuvobject_p.h"
#include "kernel/kuvpointer.h"
#include "kernel/kuvsocketnotifier.h"
#include "kernel/kuvtimer.h"
#include "kuvtestsupport.h"

#include "kernel/tests/kuvlooptest.h"

#include <gtest/gtest.h>

#include <climits>
#include <ctime>

#if defined(_WIN32)
#include <winsock2.h>
#else
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#endif
#include <signal.h>
#include <unistd.h>

#include <memory>
#include <vector>

using namespace Zarvik;

namespace {
class Recorder : public CkuvObject {
public:
    std::vector<int> types;
    std::vector<int> timerIds;
    void customEvent(CkuvCustomEvent *e) override { types.push_back(e->type()); }
    void timerEvent(CkuvTimerEvent *e) override { timerIds.push_back(e->timerId()); }
};

class EventLoopTest : public testing::Test {
protected:
    void SetUp() override { app.reset(new CkuvApplicationPlus); }
    void TearDown() override { app.reset(); }
    template <typename F>
    bool spinUntil(F cond, int passes = 2000)
    {
        return kuvtest::spinUntil(cond, passes);
    }
    // Whether a watched signal raised in this process comes out of the loop
    // as the application's unixSignal.
    bool signalReachesTheLoop();
    std::unique_ptr<CkuvApplicationPlus> app;
};
} // namespace

TEST_F(EventLoopTest, PostedEventsInOrderAndCounted)
{
    Recorder r;
    for (int t : {1001, 1002, 1003})
        CkuvApplicationPlus::postEvent(&r, new CkuvCustomEvent(t));
    EXPECT_EQ(r.d_func()->postedEvents.load(), 3);
    CkuvApplicationPlus::sendPostedEvents(&r, 0);
    EXPECT_EQ(r.types, (std::vector<int>{1001, 1002, 1003}));
    EXPECT_EQ(r.d_func()->postedEvents.load(), 0);
}

TEST_F(EventLoopTest, EventPostedDuringDeliveryWaitsForNextCall)
{
    class Reposter : public Recorder {
    public:
        void customEvent(CkuvCustomEvent *e) override
        {
            Recorder::customEvent(e);
            if (e->type() == 1001)
                CkuvApplicationPlus::postEvent(this, new CkuvCustomEvent(1002));
        }
    } r;
    CkuvApplicationPlus::postEvent(&r, new CkuvCustomEvent(1001));
    CkuvApplicationPlus::sendPostedEvents();
    EXPECT_EQ(r.types, (std::vector<int>{1001}));
    CkuvApplicationPlus::sendPostedEvents();
    EXPECT_EQ(r.types, (std::vector<int>{1001, 1002}));
}

// processEvents(flags, maxTime) measures in whole milliseconds: passes that
// handle something go on while no more than maxTime ms have gone by on that
// clock, also when a pass takes a fraction of one. Each event of the chain
// posts the next, so every pass until the last one handles the wake-up.
namespace {
int clockReads = 0;
long long frozenClock() { return 5000; }
long long clockStepping1ms() { return 5000 + clockReads++; }
} // namespace

TEST_F(EventLoopTest, TimedPassesCountWholeMilliseconds)
{
    struct Case {
        const char *name;
        long long (*clock)();
        int maxTime;
        int delivered;
    };
    const Case cases[] = {
        {"frozen clock, 0 ms", &frozenClock, 0, 4},
        {"1 ms a pass, 0 ms", &clockStepping1ms, 0, 1},
        {"1 ms a pass, 2 ms", &clockStepping1ms, 2, 3},
    };
    class Chain : public Recorder {
    public:
        void customEvent(CkuvCustomEvent *e) override
        {
            Recorder::customEvent(e);
            if (types.size() < 4)
                CkuvApplicationPlus::postEvent(this, new CkuvCustomEvent(e->type() + 1));
        }
    };
    for (bool throughTheLoop : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (throughTheLoop ? ", event loop" : ", application"));
            Chain chain;
            clockReads = 0;
            kuvSetPassClock(c.clock);
            CkuvApplicationPlus::postEvent(&chain, new CkuvCustomEvent(1001));
            if (throughTheLoop) {
                CkuvEventLoop loop;
                loop.processEvents(CkuvEventLoop::ProcessAllEvents, c.maxTime);
            } else {
                CkuvApplicationPlus::processEvents(CkuvEventLoop::ProcessAllEvents, c.maxTime);
            }
            kuvSetPassClock(nullptr);
            EXPECT_EQ(int(chain.types.size()), c.delivered);
            CkuvApplicationPlus::removePostedEvents(&chain);
        }
    }
}

TEST_F(EventLoopTest, DeadReceiversAndRemovedEvents)
{
    Recorder keep;
    Recorder *gone = new Recorder;
    CkuvApplicationPlus::postEvent(&keep, new CkuvCustomEvent(1001));
    CkuvApplicationPlus::postEvent(gone, new CkuvCustomEvent(1005));
    CkuvApplicationPlus::postEvent(&keep, new CkuvCustomEvent(1002));
    delete gone; // its queued event goes with it, the others keep their order
    CkuvApplicationPlus::postEvent(gone, new CkuvCustomEvent(1006)); // dropped
    EXPECT_EQ(kuvCurrentThreadPostedEventsCount(), 2);
    kuvtest::StdoutCapture out;
    CkuvApplicationPlus::postEvent(nullptr, new CkuvCustomEvent(1007));
    EXPECT_NE(out.text().find("CkuvApplication::postEvent: Unexpected null receiver"), std::string::npos);

    CkuvCustomEvent *cancelled = new CkuvCustomEvent(1003);
    CkuvApplicationPlus::postEvent(&keep, cancelled);
    delete cancelled; // a posted event destroyed early leaves an empty entry
    EXPECT_EQ(keep.d_func()->postedEvents.load(), 2);
    CkuvApplicationPlus::sendPostedEvents();
    EXPECT_EQ(keep.types, (std::vector<int>{1001, 1002}));
}

TEST_F(EventLoopTest, RemovingEventsChecksTheCount)
{
    // A count with no queued event behind it is a broken invariant.
    Recorder r;
    CkuvApplicationPlus::postEvent(&r, new CkuvCustomEvent(1001));
    r.d_func()->postedEvents.fetch_add(1);
    KUV_EXPECT_DEATH_OUT(CkuvApplicationPlus::removePostedEvents(&r),
                         "ASSERT: \"!receiver->d_func\\(\\)->postedEvents\" in file kuvapplicationplus.cpp");
    r.d_func()->postedEvents.fetch_sub(1);
    CkuvApplicationPlus::removePostedEvents(&r);
    EXPECT_EQ(r.d_func()->postedEvents.load(), 0);
}

TEST_F(EventLoopTest, DeferredDeleteWaitsForOutermostLoop)
{
    CkuvPointer<CkuvObject> early(new CkuvObject);
    early->deleteLater();
    CkuvApplicationPlus::sendPostedEvents(nullptr, 0); // never delivers deferred deletes
    EXPECT_FALSE(early.isNull());
    CkuvApplicationPlus::sendPostedEvents(nullptr, CkuvEvent::DeferredDelete);
    EXPECT_TRUE(early.isNull());

    CkuvPointer<CkuvObject> victim(new CkuvObject);
    bool deadInsideNested = true;
    CkuvEventLoop outer;
    CkuvTimer starter;
    int stage = 0;
    CkuvConnection::connection(&starter, "timeOut", nullptr, [&] {
        if (stage++ != 0)
            return;
        starter.stop();
        CkuvEventLoop nested;
        CkuvTimer inner;
        int innerTicks = 0;
        CkuvConnection::connection(&inner, "timeOut", nullptr, [&] {
            if (innerTicks++ == 0)
                victim->deleteLater();
            else if (innerTicks == 5)
                nested.exit(7);
        });
        inner.start(1);
        EXPECT_EQ(nested.exec(), 7);
        deadInsideNested = victim.isNull();
        CkuvTimer stopper;
        CkuvConnection::connection(&stopper, "timeOut", nullptr, [&] { outer.exit(3); });
        stopper.start(5);
        starter.stop();
        EXPECT_TRUE(outer.isRunning());
        // Back in the outer loop the deletion is due.
        outer.processEvents(CkuvEventLoop::DeliverDeferredDeletes);
        stopper.stop();
        outer.exit(3);
    });
    starter.start(1);
    EXPECT_EQ(outer.exec(), 3);
    EXPECT_FALSE(deadInsideNested);
    EXPECT_TRUE(victim.isNull());
}

TEST_F(EventLoopTest, ExecExitAndQuited)
{
    CkuvTimer t;
    int quited = 0, nestedExec = 0;
    CkuvConnection::connection(app.get(), "quited", nullptr, [&] { ++quited; });
    CkuvConnection::connection(&t, "timeOut", nullptr, [&] {
        kuvtest::StdoutCapture out;
        nestedExec = CkuvApplicationPlus::exec();
        EXPECT_NE(out.text().find("CkuvApplicationPlus::exec: the event loop is already running"), std::string::npos);
        CkuvApplicationPlus::exit(5);
    });
    t.start(1);
    EXPECT_EQ(CkuvApplicationPlus::exec(), 5);
    EXPECT_EQ(nestedExec, -1);
    EXPECT_EQ(quited, 1);
    // The quit-now flag stays: a later loop returns at once.
    CkuvEventLoop late;
    EXPECT_EQ(late.exec(), -1);
}

TEST_F(EventLoopTest, TimersFireAndStop)
{
    CkuvTimer t;
    int fired = 0;
    CkuvConnection::connection(&t, "timeOut", nullptr, [&] { ++fired; });
    t.start(0); // zero interval: fires each pass
    EXPECT_TRUE(t.isActive());
    EXPECT_TRUE(spinUntil([&] { return fired >= 3; }));
    const int id = t.timerId();
    t.start(-5); // keeps interval 0, new id
    EXPECT_NE(t.timerId(), id);
    EXPECT_EQ(t.interval(), 0);
    t.stop();
    fired = 0;
    CkuvApplicationPlus::processEvents();
    EXPECT_EQ(fired, 0);

    CkuvTimer idle;
    idle.setInterval(50); // inactive: only stored
    EXPECT_FALSE(idle.isActive());
    EXPECT_EQ(idle.interval(), 50);

    t.setSingleShot(true);
    t.start(2);
    EXPECT_TRUE(spinUntil([&] { return fired == 1; }));
    EXPECT_FALSE(t.isActive());

    // A timer event with another id leaves the timer silent.
    CkuvTimerEvent foreign(123456);
    CkuvApplicationPlus::sendEvent(&t, &foreign);
    EXPECT_EQ(fired, 1);
}

// The dispatcher's timer clock: whole monotonic microseconds.
static long long micros()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000LL + t.tv_nsec / 1000;
}

// Returns in a later microsecond than any time read before the call.
static void passAMicrosecond()
{
    for (const long long started = micros(); micros() <= started + 1;) {
    }
}

TEST_F(EventLoopTest, TimerRegistrationAndIds)
{
    Recorder r;
    CkuvEventDispatcher *ed = static_cast<CkuvEventDispatcher *>(CkuvAbstractEventDispatcher::instance());
    ASSERT_NE(ed, nullptr);
    const int a = CkuvAbstractEventDispatcher::nextTimerId();
    const int b = CkuvAbstractEventDispatcher::nextTimerId();
    EXPECT_GT(b, a);
    // Timers sharing a time-out with each other or with the pass's clock
    // reading fire one per pass: keep the three microseconds apart.
    ed->registerTimer(a, 0, &r);
    passAMicrosecond();
    ed->registerTimer(b, 0, &r);
    passAMicrosecond();
    // Both zero-interval timers are due in one activation pass.
    ed->activateTimers();
    EXPECT_EQ(r.timerIds.size(), 2u);
    EXPECT_TRUE(ed->unregisterTimer(a));
    EXPECT_FALSE(ed->unregisterTimer(a));
    EXPECT_TRUE(r.killTimer(987654)); // unknown id: still true
    EXPECT_EQ(ed->registeredTimers(&r).size(), 1);
    ed->unregisterTimers(&r);
    EXPECT_TRUE(ed->registeredTimers(&r).isEmpty());
}

TEST_F(EventLoopTest, TimersWithEqualTimeOutsFireNewestFirst)
{
    // Time-outs count whole microseconds: two timers started within one
    // microsecond share theirs, and the newer one fires first.
    Recorder r;
    CkuvEventDispatcher *ed = static_cast<CkuvEventDispatcher *>(CkuvAbstractEventDispatcher::instance());
    ASSERT_NE(ed, nullptr);
    for (int attempt = 0; attempt < 100000; ++attempt) {
        const int older = CkuvAbstractEventDispatcher::nextTimerId();
        const int newer = CkuvAbstractEventDispatcher::nextTimerId();
        const long long before = micros();
        ed->registerTimer(older, 0, &r);
        ed->registerTimer(newer, 0, &r);
        const bool oneMicrosecond = micros() == before;
        r.timerIds.clear();
        ed->activateTimers();
        ed->unregisterTimers(&r);
        if (!oneMicrosecond)
            continue;
        ASSERT_FALSE(r.timerIds.empty());
        EXPECT_EQ(r.timerIds.front(), newer);
        return;
    }
    GTEST_SKIP() << "no two timers started within one microsecond here";
}

TEST_F(EventLoopTest, BasicAndSingleShotTimers)
{
    Recorder r;
    CkuvBasicTimer bt;
    bt.stop(); // id 0: nothing
    bt.start(0, &r);
    EXPECT_TRUE(bt.isActive());
    EXPECT_TRUE(spinUntil([&] { return !r.timerIds.empty(); }));
    EXPECT_EQ(r.timerIds.front(), bt.timerId());
    bt.start(0, nullptr); // only stops
    EXPECT_FALSE(bt.isActive());

    CkuvSingleShotTimer *once = new CkuvSingleShotTimer;
    CkuvPointer<CkuvObject> guard(once);
    int fired = 0;
    CkuvConnection::connection(once, "timeOut", nullptr, [&] { ++fired; });
    once->setTimerId(once->startTimer(0));
    EXPECT_TRUE(spinUntil([&] { return guard.isNull(); }));
    EXPECT_EQ(fired, 1);
}

// A basic timer only holds an id: leaving its scope leaves the object's timer
// running; the object's own destruction ends it, and no event reaches the
// deleted object (the sanitizers watch).
TEST_F(EventLoopTest, BasicTimerLeavesTheTimerToItsObject)
{
    Recorder *r = new Recorder;
    int id = 0;
    {
        CkuvBasicTimer bt;
        bt.start(0, r);
        id = bt.timerId();
    }
    CkuvApplicationPlus::processEvents(CkuvEventLoop::ProcessAllEvents);
    CkuvApplicationPlus::processEvents(CkuvEventLoop::ProcessAllEvents);
    EXPECT_EQ(r->timerIds, (std::vector<int>{id, id}));
    delete r;
    CkuvApplicationPlus::processEvents(CkuvEventLoop::ProcessAllEvents);
    CkuvApplicationPlus::processEvents(CkuvEventLoop::ProcessAllEvents);
}

TEST(ElapsedTimer, NeverStartedTimerHasRunForEver)
{
    // Asked before start(): the distances saturate (no overflow) and the
    // timer counts as expired, so a check that was never armed fires.
    CkuvElapsedTimer t;
    ASSERT_FALSE(t.isValid());
    EXPECT_EQ(t.nsecsElapsed(), LLONG_MAX);
    EXPECT_TRUE(t.hasExpired(1000));
    CkuvElapsedTimer other;
    other.start();
    EXPECT_EQ(t.msecsTo(other), LLONG_MAX / 1000000);
    EXPECT_EQ(t.restart(), LLONG_MAX / 1000000);
    EXPECT_TRUE(t.isValid());
    EXPECT_LT(t.elapsed(), 1000000);
}

TEST(ElapsedTimer, ValidityAndExpiry)
{
    CkuvElapsedTimer t;
    EXPECT_FALSE(t.isValid());
    t.start();
    EXPECT_TRUE(t.isValid());
    EXPECT_FALSE(t.hasExpired(-1));
    EXPECT_FALSE(t.hasExpired(100000));
    CkuvElapsedTimer later;
    usleep(2000);
    later.start();
    EXPECT_GE(t.msecsTo(later), 2);
    EXPECT_TRUE(t < later);
    EXPECT_GE(t.restart(), 2);
    t.invalidate();
    EXPECT_FALSE(t.isValid());
    EXPECT_TRUE(CkuvElapsedTimer::isMonotonic());
}

// ---- socket notifiers ----

namespace {
#if defined(_WIN32)
// Winsock watches sockets only: a connected loopback TCP pair stands in for
// the POSIX socket pair.
bool makeSocketPair(int fd[2])
{
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
        return false;
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int len = sizeof addr;
    SOCKET a = INVALID_SOCKET, b = INVALID_SOCKET;
    if (bind(listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 && listen(listener, 1) == 0 &&
        getsockname(listener, reinterpret_cast<sockaddr *>(&addr), &len) == 0 &&
        (a = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)) != INVALID_SOCKET &&
        connect(a, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0)
        b = accept(listener, nullptr, nullptr);
    closesocket(listener);
    if (b == INVALID_SOCKET) {
        if (a != INVALID_SOCKET)
            closesocket(a);
        return false;
    }
    fd[0] = int(b);
    fd[1] = int(a);
    return true;
}
int sockRead(int fd, char *buf, int size) { return recv(SOCKET(fd), buf, size, 0); }
int sockWrite(int fd, const char *buf, int size) { return send(SOCKET(fd), buf, size, 0); }
void sockClose(int fd) { closesocket(SOCKET(fd)); }
// Windows has no SIGUSR1; the C runtime raises SIGTERM within the process.
const int watchedSignal = SIGTERM;
#else
bool makeSocketPair(int fd[2]) { return ::socketpair(AF_UNIX, SOCK_STREAM, 0, fd) == 0; }
int sockRead(int fd, char *buf, int size) { return int(::read(fd, buf, std::size_t(size))); }
int sockWrite(int fd, const char *buf, int size) { return int(::write(fd, buf, std::size_t(size))); }
void sockClose(int fd) { ::close(fd); }
const int watchedSignal = SIGUSR1;

// Moves a descriptor to at least `atLeast`, closing the old one.
int raise(int fd, int atLeast)
{
    const int n = ::fcntl(fd, F_DUPFD, atLeast);
    if (n >= 0)
        ::close(fd);
    return n;
}
#endif

struct SocketPair {
    int fd[2] = {-1, -1};
    SocketPair() { EXPECT_TRUE(makeSocketPair(fd)); }
    ~SocketPair()
    {
        sockClose(fd[0]);
        sockClose(fd[1]);
    }
};
} // namespace

bool EventLoopTest::signalReachesTheLoop()
{
    int received = 0;
    CkuvConnection::connection(app.get(), "unixSignal", nullptr, [&](int sig, bool) {
        if (sig == watchedSignal)
            ++received;
    });
    CkuvApplicationPlus::handleUnixSignal(watchedSignal, true);
    ::raise(watchedSignal);
    const bool reached = spinUntil([&] { return received == 1; }, 50);
    CkuvApplicationPlus::handleUnixSignal(watchedSignal, false);
    return reached;
}

TEST_F(EventLoopTest, NotifiersOnSocketPair)
{
    SocketPair sp;
    CkuvSocketNotifier readN(sp.fd[0], CkuvSocketNotifier::Read);
    int activated = -1, count = 0;
    CkuvConnection::connection(&readN, "activated", nullptr, [&](int fd) {
        activated = fd;
        ++count;
        char buf[8];
        (void)sockRead(fd, buf, sizeof buf);
    });
    CkuvApplicationPlus::processEvents();
    EXPECT_EQ(count, 0);
    ASSERT_EQ(sockWrite(sp.fd[1], "x", 1), 1);
    EXPECT_TRUE(spinUntil([&] { return count == 1; }));
    EXPECT_EQ(activated, sp.fd[0]);
    readN.setEnabled(false);
    ASSERT_EQ(sockWrite(sp.fd[1], "y", 1), 1);
    CkuvApplicationPlus::processEvents();
    EXPECT_EQ(count, 1);

    // Two notifiers for one socket: reported, both activated.
    kuvtest::StdoutCapture out;
    CkuvSocketNotifier w1(sp.fd[1], CkuvSocketNotifier::Write), w2(sp.fd[1], CkuvSocketNotifier::Write);
    EXPECT_NE(out.text().find("Multiple socket notifiers for same socket"), std::string::npos);
    int writes = 0;
    CkuvConnection::connection(&w1, "activated", nullptr, [&](int) { ++writes; });
    CkuvConnection::connection(&w2, "activated", nullptr, [&](int) { ++writes; });
    EXPECT_TRUE(spinUntil([&] { return writes >= 2; }));
}

// "enabled" is known and written, never read; a write without a value is
// refused instead of reading through a null pointer.
TEST_F(EventLoopTest, NotifierEnabledProperty)
{
    SocketPair sp;
    CkuvSocketNotifier n(sp.fd[0], CkuvSocketNotifier::Read);
    void *none[] = {nullptr};
    EXPECT_TRUE(n.kuv_metacall(CkuvMetaProperty::ExistsProperty, "enabled", none));
    std::string type;
    void *typeArg[] = {&type};
    EXPECT_TRUE(n.kuv_metacall(CkuvMetaProperty::TypeNameProperty, "enabled", typeArg));
    EXPECT_EQ(type, "bool");
    bool value = true;
    void *valueArg[] = {&value};
    EXPECT_FALSE(n.kuv_metacall(CkuvMetaProperty::ReadProperty, "enabled", valueArg));
    value = false;
    EXPECT_TRUE(n.kuv_metacall(CkuvMetaProperty::WriteProperty, "enabled", valueArg));
    EXPECT_FALSE(n.isEnabled());
    EXPECT_FALSE(n.kuv_metacall(CkuvMetaProperty::WriteProperty, "enabled", none));
    EXPECT_FALSE(n.isEnabled());
}

TEST_F(EventLoopTest, NotifierAboveSelectLimit)
{
#if defined(_WIN32)
    GTEST_SKIP() << "moves a descriptor above select's limit through POSIX resource limits and F_DUPFD";
#else
    rlimit rl;
    getrlimit(RLIMIT_NOFILE, &rl);
    if (rl.rlim_cur < 1200) {
        rl.rlim_cur = rl.rlim_max < 1200 ? rl.rlim_max : 1200;
        setrlimit(RLIMIT_NOFILE, &rl);
    }
    SocketPair sp;
    const int high = raise(sp.fd[0], 1100);
    if (high < 0)
        GTEST_SKIP() << "cannot open descriptors above 1024 here";
    sp.fd[0] = high;
    CkuvSocketNotifier n(high, CkuvSocketNotifier::Read);
    int count = 0;
    CkuvConnection::connection(&n, "activated", nullptr, [&](int fd) {
        ++count;
        char buf[8];
        (void)::read(fd, buf, sizeof buf);
    });
    ASSERT_EQ(::write(sp.fd[1], "x", 1), 1);
    EXPECT_TRUE(spinUntil([&] { return count == 1; }));

    // Signals reach the loop also while it waits in poll().
    EXPECT_TRUE(signalReachesTheLoop());
#endif
}

TEST_F(EventLoopTest, ClosedSocketIsDisabled)
{
    int fd[2];
    ASSERT_TRUE(makeSocketPair(fd));
    CkuvSocketNotifier n(fd[0], CkuvSocketNotifier::Read);
    kuvtest::StdoutCapture out; // opens its file first, so it cannot reuse the closed number
    sockClose(fd[0]);
    CkuvApplicationPlus::processEvents();
    EXPECT_NE(out.text().find("CkuvSocketNotifier: invalid socket"), std::string::npos);
    EXPECT_FALSE(n.isEnabled());
    CkuvApplicationPlus::processEvents(); // the loop goes on
    sockClose(fd[1]);
}

TEST_F(EventLoopTest, UnixSignalBecomesSignal) { EXPECT_TRUE(signalReachesTheLoop()); }

TEST_F(EventLoopTest, WakeUpAndInterrupt)
{
    CkuvEventDispatcher *ed = static_cast<CkuvEventDispatcher *>(CkuvAbstractEventDispatcher::instance());
    ed->wakeUp();
    ed->wakeUp(); // one byte: one pass finds it
    EXPECT_TRUE(ed->processEvents(CkuvEventLoop::ProcessAllEvents));
    ed->interrupt();
    EXPECT_FALSE(ed->processEvents(CkuvEventLoop::WaitForEvents));
}
