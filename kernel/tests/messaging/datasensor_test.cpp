/*
 * Checks how values posted by id wait in a sensor's queue, merge, and reach the objects bound to
 * that id when a tick delivers them. The fixture makes an application and a separate sensor for
 * each test, and a tick is a timer event sent straight to that sensor, so most tests need no event
 * loop. Bound displays append what they receive to a shared log, which is compared with the
 * expected order. The later tests bring in writer threads, and feeds that queue under the writer's
 * own lock and attach to the application's sensor, which is delivered by calling its private
 * deliverPending().
 */
#include "kernel/kuvapplicationplus.h"
#include "kernel/messaging/kuvdatasensor_p.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace Zarvik;

namespace {

// One call of a handler. The receiver's address is kept for comparing and printing and is not
// dereferenced, so an entry may outlive its object. The values are whole numbers or end in .5,
// which a double holds exactly, so == on them is sound.
struct Delivery {
    const CkuvObject *to;
    int uid;
    int type;
    double value;
    bool operator==(const Delivery &o) const { return to == o.to && uid == o.uid && type == o.type && value == o.value; }
};

// Found by googletest through argument-dependent lookup, so a failed comparison of logs prints
// readable entries instead of raw bytes.
std::ostream &operator<<(std::ostream &os, const Delivery &d)
{
    return os << "{" << d.to << " id " << d.uid << " type " << d.type << " value " << d.value << "}";
}

// The sensor type picks the class to cast to, so an event must carry the type that belongs to its
// class. Kinds not listed give -1.
double valueOf(const CkuvDataSensorEvent *e)
{
    switch (e->sensorType()) {
    case CkuvDataSensorEvent::Double:
        return static_cast<const CkuvDoubleDataSensorEvent *>(e)->value();
    case CkuvDataSensorEvent::Int:
        return static_cast<const CkuvIntDataSensorEvent *>(e)->value();
    case CkuvDataSensorEvent::Any:
        return static_cast<const CkuvAnyDataSensorEvent *>(e)->value().toDouble();
    default:
        return -1;
    }
}

// Logs the event first and then runs the test's own handler, so an entry is complete before that
// handler posts, unbinds or deletes anything.
class Display : public CkuvObject {
public:
    explicit Display(std::vector<Delivery> *log) : log(log) {}
    void dataSensorEvent(CkuvDataSensorEvent *e) override
    {
        log->push_back({this, e->uid(), e->sensorType(), valueOf(e)});
        if (onEvent)
            onEvent(e);
    }
    std::vector<Delivery> *log;
    std::function<void(CkuvDataSensorEvent *)> onEvent;
};

// Displays are locals of a test body, so they are destroyed before TearDown, while the fixture's
// sensor usually still lives and can drop their bindings.
class DataSensorTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The application comes first because the sensor already has a timer running once it is
        // constructed; TearDown goes the other way round.
        app.reset(new CkuvApplicationPlus);
        sensor.reset(new CkuvDataSensor);
    }
    void TearDown() override
    {
        sensor.reset();
        app.reset();
    }
    // One tick, delivered as the sensor's timer delivers it.
    void tick()
    {
        // The event carries the sensor's current timer id, read anew at each tick because changing
        // the interval replaces the timer. sendEvent delivers before it returns, so the log can be
        // checked right after.
        CkuvTimerEvent e(sensor->d_func()->timerId);
        CkuvApplicationPlus::sendEvent(sensor.get(), &e);
    }
    // Makes a Double event, mergeable unless told otherwise. The caller passes it to post(), and
    // from then on the sensor owns it.
    CkuvDataSensorEvent *dbl(int uid, double v, bool merge = true)
    {
        return new CkuvDoubleDataSensorEvent(uid, v, merge ? CkuvDataSensorEvent::Merge : CkuvDataSensorEvent::NoMerge);
    }

    std::unique_ptr<CkuvApplicationPlus> app;
    std::unique_ptr<CkuvDataSensor> sensor;
    std::vector<Delivery> log;
};

TEST_F(DataSensorTest, MergeKeepsPlaceAndRespectsTypeAndFlag)
{
    Display d(&log);
    for (int id : {7, 8})
        sensor->bind(id, &d);

    // Two mergeable doubles for id 7 in one tick: the second, at the first's place.
    sensor->post(dbl(7, 1));
    sensor->post(dbl(8, 2));
    // The queue was 7:1, 8:2 and becomes 7:3, 8:2; the value 1 is never delivered.
    sensor->post(dbl(7, 3));
    // A non-mergeable one beside a mergeable one: both, in posting order.
    sensor->post(dbl(8, 4, false));
    // This one replaces the mergeable 2 at its place, ahead of the 4 that was posted before it:
    // the queue is now 7:3, 8:5, 8:4.
    sensor->post(dbl(8, 5));
    // Same id, other sensor type: never merged.
    sensor->post(new CkuvIntDataSensorEvent(7, 6, CkuvDataSensorEvent::Merge));
    // Passes over the Int event for the same id and replaces the Double 3 at the front of the
    // queue.
    sensor->post(dbl(7, 7));
    tick();
    // Receiver, id, sensor type, value. Type 4 is what the Double events report and type 2 the Int
    // event.
    const std::vector<Delivery> expected = {
        {&d, 7, 4, 7}, {&d, 8, 4, 5}, {&d, 8, 4, 4}, {&d, 7, 2, 6},
    };
    EXPECT_EQ(log, expected);
}

// The newest binding of an id is called first, so b comes before a. Binding a again must not move
// it to the front.
TEST_F(DataSensorTest, BindOrderAndDuplicates)
{
    Display a(&log), b(&log);
    sensor->bind(3, &a);
    sensor->bind(3, &b);
    sensor->bind(3, &a); // already bound: no second delivery, place kept
    sensor->bind(4, &a);
    sensor->post(dbl(3, 1));
    sensor->post(dbl(9, 2)); // nobody bound: dropped without a call
    sensor->post(dbl(4, 3));
    tick();
    EXPECT_EQ(log, (std::vector<Delivery>{{&b, 3, 4, 1}, {&a, 3, 4, 1}, {&a, 4, 4, 3}}));
    // The event for id 9 reached nobody, yet it must leave the queue too.
    EXPECT_EQ(sensor->d_func()->pending.size(), 0);

    log.clear();
    sensor->unbind(3, &b);
    sensor->unbind(3, &b); // absent: nothing
    sensor->post(dbl(3, 4));
    tick();
    EXPECT_EQ(log, (std::vector<Delivery>{{&a, 3, 4, 4}}));
}

// An object may die between ticks or in the middle of a delivery to its own id; either way its
// bindings go with it.
TEST_F(DataSensorTest, DeletedObjectsAreNeverCalled)
{
    auto *a = new Display(&log);
    auto *b = new Display(&log);
    auto *c = new Display(&log);
    for (Display *d : {a, b, c}) {
        sensor->bind(1, d);
        sensor->bind(2, d);
    }
    // Three objects bound to two ids each make 6 entries; deleting one object takes away 2, in
    // both the list of bound ids and the bindings.
    EXPECT_EQ(sensor->d_func()->boundIds.size(), 6);
    delete b; // unbound from every id by its destructor
    EXPECT_EQ(sensor->d_func()->boundIds.size(), 4);
    EXPECT_EQ(sensor->d_func()->bindings.count(1), 2);
    // c is called first (newest) and deletes a, which would be next.
    c->onEvent = [&](CkuvDataSensorEvent *e) {
        // Runs while the event for id 1 is still being handed round, so the sensor must not go on
        // from a list of receivers taken before the call.
        if (e->uid() == 1) {
            delete a;
            a = nullptr;
        }
    };
    sensor->post(dbl(1, 1));
    sensor->post(dbl(2, 2));
    tick();
    EXPECT_EQ(log, (std::vector<Delivery>{{c, 1, 4, 1}, {c, 2, 4, 2}}));
    // What is left is c under ids 1 and 2.
    EXPECT_EQ(sensor->d_func()->bindings.size(), 2);
    delete c;
    EXPECT_TRUE(sensor->d_func()->bindings.isEmpty());
}

// While a handles 1, it posts 2 and hands its binding over to b. The new b must not be called for
// the 1 still being delivered, and the 2 must go to b alone.
TEST_F(DataSensorTest, HandlersMayPostBindAndUnbind)
{
    Display a(&log), b(&log);
    sensor->bind(5, &a);
    a.onEvent = [&](CkuvDataSensorEvent *e) {
        if (valueOf(e) == 1) {
            // Same id and type, mergeable: must not replace the event in hand.
            sensor->post(dbl(5, 2));
            sensor->bind(5, &b);
            sensor->unbind(5, &a);
        }
    };
    sensor->post(dbl(5, 1));
    tick(); // what a handler posts is delivered in the same tick
    EXPECT_EQ(log, (std::vector<Delivery>{{&a, 5, 4, 1}, {&b, 5, 4, 2}}));
    tick();
    EXPECT_EQ(log.size(), 2u);
}

// Each round of a tick delivers one event here, so the number of log entries equals the number of
// rounds.
TEST_F(DataSensorTest, HandlerThatAlwaysPostsAgainCannotHoldTheTick)
{
    // Each delivery posts the next value: a chain delivered within the tick
    // while it lasts, cut after a bounded number of rounds otherwise.
    Display a(&log);
    sensor->bind(3, &a);
    // Captured by reference: raising it later makes the chain practically endless, and 0 ends it.
    // With 4, posting 1 gives 1, 2, 3, 4 in one tick.
    int chainEnd = 4;
    a.onEvent = [&](CkuvDataSensorEvent *e) {
        const int v = static_cast<int>(valueOf(e));
        if (v < chainEnd)
            sensor->post(dbl(3, v + 1));
    };
    sensor->post(dbl(3, 1));
    tick();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log.back().value, 4);

    log.clear();
    chainEnd = 1 << 30;
    sensor->post(dbl(3, 1));
    tick();
    ASSERT_EQ(log.size(), static_cast<size_t>(CkuvDataSensorPrivate::MaxRounds));
    EXPECT_FALSE(sensor->d_func()->pending.isEmpty()); // the rest waits
    tick();
    // The second tick takes up the chain where the first was cut, with no value lost or repeated,
    // so the last value equals the number of deliveries.
    EXPECT_EQ(log.size(), 2u * CkuvDataSensorPrivate::MaxRounds);
    EXPECT_EQ(log.back().value, 2 * CkuvDataSensorPrivate::MaxRounds);
    // The last tick delivers the value still waiting, and the handler posts no more.
    chainEnd = 0;
    tick();
}

// Each writer thread owns a few ids and posts rising values through post,
// every hundredth not mergeable, while deliver() runs on this thread.
void checkPostsFromOtherThreads(CkuvDataSensor *sensor,
                                const std::function<void(int writer, int uid, int round, bool merge)> &post,
                                const std::function<void()> &deliver)
{
    // 3001 is not a multiple of 100, so the last round is mergeable; the check that the merged
    // values end with Rounds depends on that.
    enum { Writers = 4, IdsPerWriter = 8, Rounds = 3001 };
    std::map<int, std::vector<double>> seen;
    // A local class cannot capture the map, so it gets a pointer. The map needs no lock: deliver()
    // runs on this thread, and the writers do not touch it.
    class Sink : public CkuvObject {
    public:
        std::map<int, std::vector<double>> *seen;
        void dataSensorEvent(CkuvDataSensorEvent *e) override { (*seen)[e->uid()].push_back(valueOf(e)); }
    } sink;
    sink.seen = &seen;
    for (int id = 0; id < Writers * IdsPerWriter; ++id)
        sensor->bind(id, &sink);

    std::atomic<int> running{Writers};
    std::vector<std::thread> writers;
    for (int w = 0; w < Writers; ++w) {
        writers.emplace_back([&, w] {
            for (int r = 1; r <= Rounds; ++r) {
                for (int i = 0; i < IdsPerWriter; ++i)
                    post(w, w * IdsPerWriter + i, r, r % 100 != 0);
            }
            // Counted down after the writer's last post, so deliveries overlap with posting for as
            // long as a writer is at work.
            --running;
        });
    }
    while (running > 0)
        deliver();
    for (std::thread &t : writers)
        t.join();
    // Picks up what was posted after the loop's last delivery; after the joins nothing more can
    // arrive.
    deliver();
    for (int id = 0; id < Writers * IdsPerWriter; ++id) {
        const std::vector<double> &v = seen[id];
        std::vector<double> merged, kept;
        for (double x : v)
            (static_cast<int>(x) % 100 ? merged : kept).push_back(x);
        // Mergeable values arrive rising and end with the newest; a merge may
        // overtake a non-mergeable value, as it keeps its predecessor's place.
        ASSERT_FALSE(merged.empty()) << id;
        EXPECT_TRUE(std::is_sorted(merged.begin(), merged.end())) << id;
        // Sorted and without equal neighbours means strictly rising: no merged value was delivered
        // twice.
        EXPECT_EQ(std::adjacent_find(merged.begin(), merged.end()), merged.end()) << id;
        EXPECT_EQ(merged.back(), Rounds) << id;
        // Every non-mergeable value arrives once, in order.
        std::vector<double> expectedKept;
        for (int r = 100; r <= Rounds; r += 100)
            expectedKept.push_back(r);
        EXPECT_EQ(kept, expectedKept) << id;
    }
}

TEST_F(DataSensorTest, PostsFromOtherThreads)
{
    checkPostsFromOtherThreads(
        sensor.get(), [&](int, int uid, int round, bool merge) { sensor->post(dbl(uid, round, merge)); },
        [&] { tick(); });
}

// The same through feeds: two writers queue into one feed each, under their
// own locks, two post directly.
TEST_F(DataSensorTest, FeedsFromOtherThreads)
{
    CkuvDataSensor *appSensor = CkuvApplicationPlus::dataSensor();
    // The lock is declared before the feed that takes its address, so it is also destroyed after
    // it.
    struct Writer {
        CkuvMutex lock;
        CkuvDataSensorFeed feed{&lock};
        std::map<int, kuint64> marks; // the writer's own ids only
    } feeds[2];
    checkPostsFromOtherThreads(
        appSensor,
        [&](int w, int uid, int round, bool merge) {
            const CkuvDataSensorEvent::DataMerge m = merge ? CkuvDataSensorEvent::Merge : CkuvDataSensorEvent::NoMerge;
            // Writers 0 and 1 have a feed each; 2 and 3 post straight to the sensor.
            if (w >= 2) {
                appSensor->postValue(uid, CkuvVariant(round), CkuvDataSensorEvent::Any, m);
                return;
            }
            Writer &f = feeds[w];
            {
                CkuvMutexLocker<CkuvMutex> locker(&f.lock);
                f.feed.postValue(uid, CkuvVariant(round), m, &f.marks[uid]);
            }
            // Called with the lock released, here after the value is queued; other tests attach
            // before they write.
            f.feed.attach();
        },
        [&] { appSensor->d_func()->deliverPending(); });
}

TEST_F(DataSensorTest, TimerDeliversAndIntervalChanges)
{
    Display d(&log);
    sensor->bind(11, &d);
    const int firstTimer = sensor->d_func()->timerId;
    EXPECT_GT(firstTimer, 0);
    EXPECT_EQ(sensor->detectTimeInterval(), 200);
    // Setting the same interval must not restart the timer, or repeated calls could keep putting a
    // delivery off.
    sensor->setDetectTimeInterval(200); // unchanged: the running timer stays
    EXPECT_EQ(sensor->d_func()->timerId, firstTimer);
    sensor->setDetectTimeInterval(20);
    EXPECT_EQ(sensor->detectTimeInterval(), 20);
    EXPECT_NE(sensor->d_func()->timerId, firstTimer);

    sensor->post(dbl(11, 9));
    // The one test that lets the real timer deliver; the count of passes bounds the loop if
    // nothing arrives.
    for (int pass = 0; pass < 2000 && log.empty(); ++pass)
        CkuvApplicationPlus::processEvents(CkuvEventLoop::WaitForEvents);
    EXPECT_EQ(log, (std::vector<Delivery>{{&d, 11, 4, 9}}));
}

// Six mergeable events for one id, each of another sensor type, so none replaces another. The
// numbers are chosen to overflow a narrower or signed type: 4000000000 does not fit a signed
// 32-bit int, nor 2^63 a signed 64-bit one.
TEST_F(DataSensorTest, ValueKinds)
{
    std::vector<std::string> got;
    class Reader : public CkuvObject {
    public:
        std::vector<std::string> *got;
        void dataSensorEvent(CkuvDataSensorEvent *e) override
        {
            std::string v;
            switch (e->sensorType()) {
            case CkuvDataSensorEvent::Bool:
                v = static_cast<CkuvBoolDataSensorEvent *>(e)->value() ? "true" : "false";
                break;
            case CkuvDataSensorEvent::UInt:
                v = std::to_string(static_cast<CkuvUIntDataSensorEvent *>(e)->value());
                break;
            case CkuvDataSensorEvent::Int64:
                v = std::to_string(static_cast<CkuvInt64DataSensorEvent *>(e)->value());
                break;
            case CkuvDataSensorEvent::UInt64:
                v = std::to_string(static_cast<CkuvUInt64DataSensorEvent *>(e)->value());
                break;
            case CkuvDataSensorEvent::ByteArray:
                v = static_cast<CkuvByteArrayDataSensorEvent *>(e)->value().constData();
                break;
            case CkuvDataSensorEvent::Any:
                v = "any " + std::to_string(static_cast<CkuvAnyDataSensorEvent *>(e)->value().toInt());
                break;
            default:
                v = "?";
            }
            // type() is the same 51 for each kind; sensorType() is what tells them apart.
            got->push_back(std::to_string(e->type()) + " " + std::to_string(e->uid()) + " " + v);
        }
    } r;
    r.got = &got;
    sensor->bind(1, &r);
    const auto merge = CkuvDataSensorEvent::Merge;
    sensor->post(new CkuvBoolDataSensorEvent(1, true, merge));
    sensor->post(new CkuvUIntDataSensorEvent(1, 4000000000u, merge));
    sensor->post(new CkuvInt64DataSensorEvent(1, -(1LL << 40), merge));
    sensor->post(new CkuvUInt64DataSensorEvent(1, 1ULL << 63, merge));
    sensor->post(new CkuvByteArrayDataSensorEvent(1, CkuvByteArray("abc"), merge));
    sensor->post(new CkuvAnyDataSensorEvent(1, CkuvVariant(42), CkuvDataSensorEvent::Any, merge));
    tick();
    EXPECT_EQ(got, (std::vector<std::string>{"51 1 true", "51 1 4000000000", "51 1 -1099511627776",
                                             "51 1 9223372036854775808", "51 1 abc", "51 1 any 42"}));
}

TEST_F(DataSensorTest, SensorOwnsPendingEvents)
{
    // Static because a local class cannot use the function's automatic variables.
    static int alive = 0;
    struct Counted : CkuvDataSensorEvent {
        Counted(int uid, DataMerge m) : CkuvDataSensorEvent(uid, Unknown, m) { ++alive; }
        ~Counted() override { --alive; }
    };
    sensor->post(new Counted(1, CkuvDataSensorEvent::Merge));
    sensor->post(new Counted(1, CkuvDataSensorEvent::Merge)); // replaces and deletes the first
    EXPECT_EQ(alive, 1);
    sensor->post(new Counted(2, CkuvDataSensorEvent::NoMerge));
    // Two events, one per id, are still undelivered here; the sensor's destructor must delete
    // both.
    sensor.reset();
    EXPECT_EQ(alive, 0);
}

TEST_F(DataSensorTest, ApplicationSensor)
{
    CkuvDataSensor *s = CkuvApplicationPlus::dataSensor();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(CkuvApplicationPlus::dataSensor(), s);
    EXPECT_EQ(s->parent(), nullptr);
    EXPECT_TRUE(s->inherits("CkuvDataSensor"));
    EXPECT_EQ(s->className(), "CkuvDataSensor");
}

// A writer's feed queued under its own lock: what it queues reaches the
// handlers exactly as the same values posted one by one would, among direct
// posts, merges, deliveries, another feed and a handler's own writes.
TEST_F(DataSensorTest, FeedsDeliverAsDirectPosts)
{
    // The same writes go to two sensors, through feeds and directly to this one, and straight to
    // the fixture's sensor; the two logs must match in order as well as in content.
    CkuvDataSensor *fedSensor = CkuvApplicationPlus::dataSensor();
    struct Writer {
        CkuvMutex lock;
        CkuvDataSensorFeed feed{&lock};
        std::map<int, kuint64> marks;
        void write(int uid, double v, CkuvDataSensorEvent::DataMerge m)
        {
            feed.attach();
            CkuvMutexLocker<CkuvMutex> locker(&lock);
            feed.postValue(uid, CkuvVariant(v), m, &marks[uid]);
        }
    } a, b;
    std::vector<Delivery> fedLog, directLog;
    Display fed(&fedLog), direct(&directLog);
    for (int uid = 1; uid <= 4; ++uid) {
        fedSensor->bind(uid, &fed);
        sensor->bind(uid, &direct);
    }
    // A delivery of id 1 writes id 4 (mergeable), as bound widgets may.
    fed.onEvent = [&](CkuvDataSensorEvent *e) {
        // The added .5 sets these values apart from the whole step numbers. The write happens
        // inside a delivery, so it also tests queuing into a feed while its sensor delivers.
        if (e->uid() == 1)
            a.write(4, valueOf(e) + 0.5, CkuvDataSensorEvent::Merge);
    };
    direct.onEvent = [&](CkuvDataSensorEvent *e) {
        if (e->uid() == 1)
            sensor->postValue(4, CkuvVariant(valueOf(e) + 0.5), CkuvDataSensorEvent::Any, CkuvDataSensorEvent::Merge);
    };
    // A fixed seed, so a failing sequence comes back on the next run. About three writes in four
    // are mergeable, and about one step in ten delivers.
    std::mt19937 rng(52);
    for (int step = 0; step < 4000; ++step) {
        const int uid = 1 + int(rng() % 4);
        const CkuvDataSensorEvent::DataMerge m = rng() % 4 ? CkuvDataSensorEvent::Merge : CkuvDataSensorEvent::NoMerge;
        const double v = step;
        switch (rng() % 10) {
        case 0: case 1: case 2: case 3:
            a.write(uid, v, m);
            sensor->postValue(uid, CkuvVariant(v), CkuvDataSensorEvent::Any, m);
            break;
        case 4: case 5:
            b.write(uid, v, m);
            sensor->postValue(uid, CkuvVariant(v), CkuvDataSensorEvent::Any, m);
            break;
        case 6:
            fedSensor->postValue(uid, CkuvVariant(v), CkuvDataSensorEvent::Any, m);
            sensor->postValue(uid, CkuvVariant(v), CkuvDataSensorEvent::Any, m);
            break;
        case 7:
            fedSensor->post(new CkuvAnyDataSensorEvent(uid, CkuvVariant(v), CkuvDataSensorEvent::Any, m));
            sensor->post(new CkuvAnyDataSensorEvent(uid, CkuvVariant(v), CkuvDataSensorEvent::Any, m));
            break;
        case 8:
            // Double events among the Any events of the other writes: same ids, but they must not
            // merge with them.
            fedSensor->post(dbl(uid, v, m == CkuvDataSensorEvent::Merge));
            sensor->post(dbl(uid, v, m == CkuvDataSensorEvent::Merge));
            break;
        default:
            fedSensor->d_func()->deliverPending();
            tick();
        }
    }
    fedSensor->d_func()->deliverPending();
    tick();
    // The two displays have different addresses, so the receivers are blanked before the logs are
    // compared.
    for (Delivery &d : fedLog)
        d.to = nullptr;
    for (Delivery &d : directLog)
        d.to = nullptr;
    // Keeps the comparison from passing on two logs that are nearly empty.
    EXPECT_GT(fedLog.size(), 1000u);
    EXPECT_EQ(fedLog, directLog);
}

// The feed outlives the application's sensor: what it held for that sensor
// goes with it, later writes reach the next sensor, and a feed that goes
// hands its queue over first.
TEST_F(DataSensorTest, FeedFollowsTheApplicationSensor)
{
    CkuvMutex lock;
    kuint64 mark = 0;
    std::unique_ptr<CkuvDataSensorFeed> feed(new CkuvDataSensorFeed(&lock));
    auto write = [&](double v) {
        feed->attach();
        CkuvMutexLocker<CkuvMutex> locker(&lock);
        feed->postValue(1, CkuvVariant(v), CkuvDataSensorEvent::NoMerge, &mark);
    };
    write(1);
    sensor.reset();
    app.reset(); // deletes the application's sensor
    // The old application is already gone: passing the new one to reset() directly would construct
    // it while the old one still lived.
    app.reset(new CkuvApplicationPlus);
    Display d(&log);
    CkuvApplicationPlus::dataSensor()->bind(1, &d);
    write(2);
    write(3);
    // The feed goes with 2 and 3 still undelivered, and its destructor must pass them to the
    // sensor. The 1 was meant for the first sensor and must not turn up in the log.
    feed.reset();
    CkuvApplicationPlus::dataSensor()->d_func()->deliverPending();
    EXPECT_EQ(log, (std::vector<Delivery>{{&d, 1, CkuvDataSensorEvent::Any, 2}, {&d, 1, CkuvDataSensorEvent::Any, 3}}));
}

} // namespace
