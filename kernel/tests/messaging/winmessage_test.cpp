#include "kernel/kuvapplicationplus.h"
#include "kernel/kuvconnection.h"
#include "kernel/kuvtimer.h"
#include "kernel/messaging/kuvwinmessage.h"

#include "kernel/tests/kuvtestsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>
#include <vector>

using namespace Zarvik;

namespace {

struct Message {
    const CkuvObject *to;
    unsigned int number;
    unsigned short wparam;
    unsigned int lparam;
    bool operator==(const Message &o) const
    {
        return to == o.to && number == o.number && wparam == o.wparam && lparam == o.lparam;
    }
};

std::ostream &operator<<(std::ostream &os, const Message &m)
{
    return os << "{" << m.to << " " << m.number << " " << m.wparam << " " << m.lparam << "}";
}

class Subscriber : public CkuvObject {
public:
    explicit Subscriber(std::vector<Message> *log, int result = 0) : log(log), result(result) {}
    int winProc(unsigned int message, unsigned short wparam, unsigned int lparam) override
    {
        if (message == CkuvWinMessage::TickMessage && !wantTicks) {
            ++ticks;
            return 0;
        }
        log->push_back({this, message, wparam, lparam});
        thread = std::this_thread::get_id();
        if (onMessage)
            onMessage(message);
        return result;
    }
    std::vector<Message> *log;
    int result;
    bool wantTicks = false;
    int ticks = 0;
    std::thread::id thread;
    std::function<void(unsigned int)> onMessage;
};

// The board lives until the process ends and keeps its timer on the
// dispatcher of the application it first met: one application for all tests.
class WinMessageTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!CkuvApplicationPlus::self)
            new CkuvApplicationPlus; // kept to the end of the program
        CkuvWinMessage::instance();
    }
    void TearDown() override
    {
        for (CkuvObject *o : cleanup) {
            CkuvWinMessage::removeSubscriber(o);
            delete o;
        }
    }
    // Delivers what is posted to the board.
    void deliver() { CkuvApplicationPlus::sendPostedEvents(CkuvWinMessage::instance(), 0); }

    // Subscribers in ascending address order, as the board visits them.
    std::vector<Subscriber *> subscribers(int n, const std::vector<int> &results = {})
    {
        std::vector<Subscriber *> v;
        for (int i = 0; i < n; ++i)
            v.push_back(new Subscriber(&log));
        std::sort(v.begin(), v.end());
        for (int i = 0; i < n; ++i) {
            if (i < static_cast<int>(results.size()))
                v[i]->result = results[i];
            CkuvWinMessage::addSubscriber(v[i]);
            cleanup.push_back(v[i]);
        }
        return v;
    }

    std::vector<Message> log;
    std::vector<CkuvObject *> cleanup;
};

TEST_F(WinMessageTest, RangeLimitsAreAccepted)
{
    auto s = subscribers(1);
    CkuvWinMessage::polish(1000, 0, 0);
    CkuvWinMessage::polish(65535, 1, 2);
    EXPECT_TRUE(log.empty()); // delivery waits for the board's thread
    deliver();
    EXPECT_EQ(log, (std::vector<Message>{{s[0], 1000, 0, 0}, {s[0], 65535, 1, 2}}));
}

TEST_F(WinMessageTest, OutOfRangeEndsTheProcess)
{
    // The line is the message alone, the assertion follows on its own line.
#if defined(_WIN32)
    // Death tests there take simple expressions: no groups or alternatives.
    const char *const line = "message out of range \\( 1000 ,65535 \\)\nASSERT: .* in file kuvwinmessage.cpp";
#else
    const char *const line = "(^|\n)message out of range \\( 1000 ,65535 \\)\nASSERT: .* in file kuvwinmessage.cpp";
#endif
    KUV_EXPECT_DEATH_OUT(CkuvWinMessage::polish(999, 0, 0), line);
    KUV_EXPECT_DEATH_OUT(CkuvWinMessage::polish(65536, 0, 0), line);
}

TEST_F(WinMessageTest, AddressOrderAndFirstClaimStops)
{
    // The second of three claims the message; a plain object in the set
    // (base winProc, returning 0) changes nothing.
    auto s = subscribers(3, {0, 1, 0});
    CkuvObject *plain = new CkuvObject;
    CkuvWinMessage::addSubscriber(plain);
    cleanup.push_back(plain);
    CkuvWinMessage::addSubscriber(s[0]); // again: still visited once
    CkuvWinMessage::polish(1016, 7, 8);
    deliver();
    EXPECT_EQ(log, (std::vector<Message>{{s[0], 1016, 7, 8}, {s[1], 1016, 7, 8}}));

    log.clear();
    CkuvWinMessage::removeSubscriber(s[1]);
    CkuvWinMessage::removeSubscriber(s[1]); // absent: nothing
    CkuvWinMessage::polish(1017, 0, 0);
    deliver();
    EXPECT_EQ(log, (std::vector<Message>{{s[0], 1017, 0, 0}, {s[2], 1017, 0, 0}}));
}

TEST_F(WinMessageTest, DeletedSubscribersAreNeverCalled)
{
    auto s = subscribers(3);
    cleanup.erase(std::remove(cleanup.begin(), cleanup.end(), s[1]), cleanup.end());
    cleanup.erase(std::remove(cleanup.begin(), cleanup.end(), s[2]), cleanup.end());
    // The first deletes the third while the board walks past it.
    s[0]->onMessage = [&](unsigned int) {
        delete s[2];
        s[2] = nullptr;
    };
    delete s[1]; // unsubscribed by its destructor
    CkuvWinMessage::polish(1020, 0, 0);
    deliver();
    EXPECT_EQ(log, (std::vector<Message>{{s[0], 1020, 0, 0}}));
}

TEST_F(WinMessageTest, PostedFromAnotherThread)
{
    auto s = subscribers(1);
    std::thread([] {
        for (unsigned int m = 1100; m < 1105; ++m)
            CkuvWinMessage::polish(m, 0, m);
    }).join();
    deliver();
    ASSERT_EQ(log.size(), 5u);
    for (unsigned int i = 0; i < 5; ++i)
        EXPECT_EQ(log[i].number, 1100 + i);
    EXPECT_EQ(s[0]->thread, std::this_thread::get_id());
}

TEST_F(WinMessageTest, TickEvery100ms)
{
    auto s = subscribers(2);
    for (Subscriber *x : s)
        x->wantTicks = true;
    s[0]->result = 1; // results of ticks are ignored
    for (int pass = 0; pass < 2000 && log.size() < 4; ++pass)
        CkuvApplicationPlus::processEvents(CkuvEventLoop::WaitForEvents);
    ASSERT_GE(log.size(), 4u);
    const unsigned short id = static_cast<unsigned short>(CkuvWinMessage::instance()->timerId());
    EXPECT_GT(CkuvWinMessage::instance()->timerId(), 0);
    // Both subscribers get every tick, in address order, even when one claims it.
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(log[i], (Message{s[i % 2], 1001, id, 100})) << i;
}

// The tick timer is the board's for its whole life: started when the board
// is made, before any subscriber, and the same timer (the ticks' wparam)
// after a tick that found nobody and a new subscriber.
TEST_F(WinMessageTest, TickTimerLivesWithTheBoard)
{
    CkuvWinMessage *board = CkuvWinMessage::instance();
    const int id = board->timerId();
    EXPECT_GT(id, 0);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round ? "subscribed again" : "first subscriber");
        log.clear();
        auto s = subscribers(1);
        s[0]->wantTicks = true;
        for (int pass = 0; pass < 2000 && log.empty(); ++pass)
            CkuvApplicationPlus::processEvents(CkuvEventLoop::WaitForEvents);
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log[0], (Message{s[0], 1001, static_cast<unsigned short>(id), 100}));
        EXPECT_EQ(board->timerId(), id);
        CkuvWinMessage::removeSubscriber(s[0]);
        // A 150 ms timer fires after at least one tick with nobody to tick.
        CkuvTimer witness;
        bool fired = false;
        CkuvConnection::connection(&witness, "timeOut()", nullptr, [&] { fired = true; });
        witness.start(150);
        for (int pass = 0; pass < 2000 && !fired; ++pass)
            CkuvApplicationPlus::processEvents(CkuvEventLoop::WaitForEvents);
        ASSERT_TRUE(fired);
        EXPECT_EQ(board->timerId(), id);
    }
}

} // namespace

namespace {

// The board outlives the application it was made with and goes at exit.
TEST(WinMessageExit, BoardOutlivesTheApplication)
{
    EXPECT_EXIT(
        {
            {
                CkuvApplicationPlus *app = CkuvApplicationPlus::self;
                delete app;
                CkuvApplicationPlus local;
                CkuvWinMessage::instance();
                CkuvWinMessage::polish(1016, 0, 0);
            }
            std::exit(7);
        },
        testing::ExitedWithCode(7), "");
}

} // namespace
