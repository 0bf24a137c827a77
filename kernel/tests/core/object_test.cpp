#include "kernel/kuvapplicationplus.h"
#include "kernel/kuvconnection.h"
#include "kernel/kuvobject.h"
#include "kernel/kuvobject_p.h"
#include "kernel/kuvpointer.h"
#include "kernel/thread/kuvwritereadlock.h"
#include "kuvtestsupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace Zarvik;

namespace {
std::vector<std::string> *journal = nullptr;

// Records its child events and its destruction in the journal.
class Probe : public CkuvObject {
public:
    // Named before it joins the parent, so the parent's child event can tell.
    explicit Probe(const std::string &n, CkuvObject *parent = nullptr)
    {
        setName(n);
        setParent(parent);
        m_className = "Probe";
        storeherits("Probe");
    }
    ~Probe() override
    {
        if (journal)
            journal->push_back("~" + name());
    }
    void childEvent(CkuvChildEvent *e) override
    {
        if (journal)
            journal->push_back(name() + (e->added() ? "+" : "-") + e->child()->name());
    }
};

class ObjectTest : public testing::Test {
protected:
    void SetUp() override
    {
        journal = &log;
        app.reset(new CkuvApplicationPlus);
    }
    void TearDown() override
    {
        app.reset();
        journal = nullptr;
    }
    bool registered(CkuvObject *o)
    {
        CkuvReadLocker l(CkuvObjectPrivate::writeReadLock());
        return CkuvObjectPrivate::isValidObject(o);
    }
    std::vector<std::string> log;
    std::unique_ptr<CkuvApplicationPlus> app;
};
} // namespace

TEST_F(ObjectTest, TreeAndDestructionOrder)
{
    Probe *root = new Probe("root");
    Probe *a = new Probe("a", root);
    Probe *b = new Probe("b", root);
    Probe *c = new Probe("c", a);
    EXPECT_EQ(root->children().size(), 2);
    EXPECT_EQ(c->parent(), a);
    EXPECT_TRUE(root->inherits("Probe"));
    EXPECT_TRUE(root->inherits("CkuvObject"));
    EXPECT_FALSE(root->inherits(nullptr));
    EXPECT_EQ(root->className(), "Probe");
    EXPECT_EQ(log, (std::vector<std::string>{"root+a", "root+b", "a+c"}));
    log.clear();

    b->setParent(b->parent()); // same parent: nothing
    EXPECT_TRUE(log.empty());
    c->setParent(b);
    EXPECT_EQ(log, (std::vector<std::string>{"a-c", "b+c"}));
    log.clear();

    delete root;
    // Children first to last, no child-removed event to the dying parent.
    EXPECT_EQ(log, (std::vector<std::string>{"~root", "~a", "~b", "~c"}));
    EXPECT_FALSE(registered(a));
    EXPECT_FALSE(registered(c));
}

TEST_F(ObjectTest, ChildEventFlags)
{
    Probe parent("p");
    Probe *child = new Probe("c");
    child->d_func()->sendChildEvents = false;
    child->setParent(&parent);
    EXPECT_TRUE(log.empty());
    parent.d_func()->receiveChildEvents = false;
    child->d_func()->sendChildEvents = true;
    child->setParent(nullptr);
    EXPECT_TRUE(log.empty());
    delete child;
}

TEST_F(ObjectTest, GuardedPointers)
{
    CkuvPointer<CkuvObject> empty(nullptr);
    CkuvObject *o = new CkuvObject;
    CkuvObject *p = new CkuvObject;
    empty = o;
    CkuvPointer<CkuvObject> g1(o);
    {
        CkuvPointer<CkuvObject> g2(o);
    }
    CkuvPointer<CkuvObject> moved(o);
    moved = p;
    // Compared by the held pointer: with another guard, and with a plain
    // pointer, const or not, on either side.
    CkuvObject *plain = p;
    const CkuvObject *constant = p;
    CkuvObject *other = o;
    EXPECT_TRUE(moved == plain && plain == moved && moved == constant && constant == moved);
    EXPECT_FALSE(moved != plain || plain != moved || moved != constant || constant != moved);
    EXPECT_TRUE(moved != other && other != moved && !(moved == other) && !(other == moved));
    EXPECT_TRUE(g1 != moved && !(g1 == moved) && g1 == empty);
    delete o;
    EXPECT_TRUE(empty.isNull());
    EXPECT_TRUE(g1.isNull());
    EXPECT_EQ(moved.data(), p);
    delete p;
    EXPECT_TRUE(moved.isNull());
}

namespace {
class Filter : public CkuvObject {
public:
    Filter(std::vector<std::string> &log, const std::string &n, bool eat) : m_log(log), m_eat(eat) { setName(n); }
    bool eventFilter(CkuvObject *, CkuvEvent *e) override
    {
        if (e->type() >= CkuvEvent::User)
            m_log.push_back(name());
        return m_eat;
    }
    std::vector<std::string> &m_log;
    bool m_eat;
};

class Custom : public CkuvObject {
public:
    int seen = 0;
    void customEvent(CkuvCustomEvent *) override { ++seen; }
};
} // namespace

TEST_F(ObjectTest, EventFilters)
{
    Custom target;
    Filter f1(log, "f1", false);
    Filter *f2 = new Filter(log, "f2", false);
    Filter eater(log, "eater", true);
    target.installEventFilter(&f1);
    target.installEventFilter(f2);
    target.installEventFilter(&f1); // moves to the front, kept once
    CkuvCustomEvent e(1001);
    CkuvApplicationPlus::sendEvent(&target, &e);
    EXPECT_EQ(log, (std::vector<std::string>{"f1", "f2"}));
    EXPECT_EQ(target.seen, 1);

    log.clear();
    delete f2; // a dead filter is skipped
    CkuvApplicationPlus::sendEvent(&target, &e);
    EXPECT_EQ(log, (std::vector<std::string>{"f1"}));

    target.installEventFilter(&eater);
    log.clear();
    CkuvApplicationPlus::sendEvent(&target, &e);
    EXPECT_EQ(log, (std::vector<std::string>{"eater"}));
    EXPECT_EQ(target.seen, 2);
    target.removeEventFilter(&eater);
    target.removeEventFilter(&f1);
    CkuvApplicationPlus::sendEvent(&target, &e);
    EXPECT_EQ(target.seen, 3);
}

// ---- signals ----

TEST_F(ObjectTest, SignatureEquivalenceAndExactTypes)
{
    CkuvObject s, r;
    int pressed = 0, clickedBool = 0, clicked = 0, legend = 0, byValue = 0, byRef = 0;
    CkuvConnection::connection(&s, "pressed()", &r, [&] { ++pressed; });
    CkuvConnection::connection(&s, "clicked(bool)", &r, [&](bool) { ++clickedBool; });
    CkuvConnection::connection(&s, "clicked", &r, [&](bool) { ++clicked; });
    CkuvConnection::connection(&s, "legendDataChanged(const CkuvVariant &, const CkuvList<int> &)", &r, [&] { ++legend; });
    CkuvConnection::connection(&s, "text", &r, [&](std::string) { ++byValue; });
    std::function<void(const std::string &)> refSlot = [&](const std::string &) { ++byRef; };
    CkuvConnection::connection(&s, "text", &r, refSlot);

    s.transmit<void>("pressed");
    s.transmit<void>("pressed()");
    s.transmit<void, bool>(true, "clicked(bool)");
    s.transmit<void>("legendDataChanged(const CkuvVariant&, const CkuvList<int>& )");
    s.transmit<void>("legendDataChanged(const CkuvVariant &, const CkuvList<int>&)");
    s.transmit<void, const std::string &>("x", "text");
    EXPECT_EQ(pressed, 2);
    EXPECT_EQ(clickedBool, 1);
    EXPECT_EQ(clicked, 0);
    EXPECT_EQ(legend, 2);
    EXPECT_EQ(byValue, 0); // void(std::string) is not void(const std::string&)
    EXPECT_EQ(byRef, 1);
    EXPECT_EQ(topic_strip("a ( b ) c"), "abc");
    EXPECT_EQ(topic_strip(nullptr), "");

    // Signatures around and past the emission's stack buffer meet alike.
    for (int length : {200, 240, 250, 260, 600}) {
        std::string name(size_t(length), 'n');
        int got = 0;
        CkuvConnection::connection(&s, name + "(int)", &r, [&](int v) { got += v; });
        s.transmit<void, int>(2, "  " + name + " ( int ) ");
        s.transmit<void, int>(3, name + "(int)");
        EXPECT_EQ(got, 5) << length;
    }
}

TEST_F(ObjectTest, ResolvedSignalsMeetEverySpelling)
{
    static const CkuvSignal value("value( int )");
    static const CkuvSignal other("other(int)");
    EXPECT_STREQ(value.signature(), "value( int )");
    CkuvObject s;
    std::vector<int> calls;
    // Before any slot of the topic exists nothing runs; a slot connected
    // afterwards is reached by the next emission.
    s.transmit<void, int>(1, value);
    CkuvConnection::connection(&s, "value(int)", nullptr, [&](int v) { calls.push_back(v); });
    s.transmit<void, int>(2, value);
    s.transmit<void, int>(3, "value (int)");
    s.transmit<void, int>(4, other);
    s.transmit<void, double>(4.5, value); // another slot type
    const long long id = CkuvConnection::connection(&s, "value(int)", nullptr, [&](int v) { calls.push_back(-v); });
    s.transmit<void, int>(5, value);
    CkuvConnection::disconnection<void, int>(&s, "value(int)", nullptr, id);
    s.transmit<void, int>(6, value);
    s.blockSignals(true);
    s.transmit<void, int>(7, value);
    EXPECT_EQ(calls, (std::vector<int>{2, 3, 5, -5, 6}));
}

TEST_F(ObjectTest, ConnectionOrderIdsAndDisconnect)
{
    CkuvObject s;
    std::vector<int> calls;
    CkuvConnection::connection(&s, "v(int)", nullptr, [&](int v) { calls.push_back(v); });
    const long long id = CkuvConnection::connection(&s, "v(int)", nullptr, [&](int v) { calls.push_back(10 * v); });
    CkuvConnection::connection(&s, "v(int)", nullptr, [&](int v) { calls.push_back(100 * v); });
    s.transmit<void, int>(1, "v(int)");
    EXPECT_EQ(calls, (std::vector<int>{1, 10, 100}));
    // Reconnecting with an existing id replaces it and moves it to the end.
    EXPECT_EQ(CkuvConnection::connection(&s, "v(int)", nullptr, [&](int v) { calls.push_back(-v); }, id), id);
    calls.clear();
    s.transmit<void, int>(2, "v(int)");
    EXPECT_EQ(calls, (std::vector<int>{2, 200, -2}));
    CkuvConnection::disconnection<void, int>(&s, "v(int)", nullptr, id);
    CkuvConnection::disconnection<void, int>(&s, "v(int)", nullptr, 999); // unknown id: nothing
    calls.clear();
    s.transmit<void, int>(3, "v(int)");
    EXPECT_EQ(calls, (std::vector<int>{3, 300}));
    EXPECT_EQ(CkuvConnection::connection(nullptr, "v", nullptr, [] {}), -1);
}

// A connection that cannot be made says so in one line naming the signal
// and a class: no sender at all, or a sender whose signals are already gone
// (its parent hears of its removal as it is destroyed).
TEST_F(ObjectTest, RefusedConnectionsAreSaid)
{
    class Parent : public Probe {
    public:
        using Probe::Probe;
        void childEvent(CkuvChildEvent *e) override
        {
            if (!e->added())
                id = CkuvConnection::connection(e->child(), "timeOut()", this, [] {});
        }
        long long id = 0;
    } parent("p");
    {
        kuvtest::StdoutCapture out;
        EXPECT_EQ(CkuvConnection::connection(nullptr, "timeout()", &parent, [] {}), -1);
        EXPECT_EQ(out.text(), "CkuvConnection::connection: no sender for signal \"timeout()\" (receiver Probe)\n");
    }
    kuvtest::StdoutCapture out;
    delete new Probe("c", &parent);
    EXPECT_EQ(parent.id, -1);
    EXPECT_EQ(out.text(), "CkuvConnection::connection: Probe is being destroyed; signal \"timeOut()\" not connected\n");
}

TEST_F(ObjectTest, BlockedSignalsAndSender)
{
    CkuvObject *s = new CkuvObject;
    CkuvObject r;
    int plain = 0, destroyed = 0;
    CkuvObject *seenSender = nullptr;
    CkuvConnection::connection(s, "changed", &r, [&] {
        ++plain;
        seenSender = r.sender();
    });
    CkuvConnection::connection(s, "destroyed(CkuvObject*)", &r, [&](CkuvObject *o) { destroyed += o == s; });
    EXPECT_FALSE(s->blockSignals(true));
    s->transmit<void>("changed");
    EXPECT_EQ(plain, 0);
    EXPECT_TRUE(s->blockSignals(false));
    s->transmit<void>("changed");
    EXPECT_EQ(plain, 1);
    EXPECT_EQ(seenSender, s);
    EXPECT_EQ(r.sender(), nullptr);
    s->blockSignals(true);
    delete s; // destroyed goes out although blocked
    EXPECT_EQ(destroyed, 1);
}

// A program that never handles a timer event keeps nothing of its deleted
// objects: each one's message bus goes with it, or, when a slot of a running
// emission deleted it, as that emission ends.
TEST_F(ObjectTest, DeletedObjectsLeaveNoMessageBusBehind)
{
    CkuvObject receiver;
    const int before = CkuvObjectPrivate::messageBusCount();
    for (int i = 0; i < 200; ++i) {
        CkuvObject *o = new CkuvObject;
        CkuvConnection::connection(o, "go", &receiver, [] {});
        o->transmit<void>("go");
        delete o;
    }
    EXPECT_EQ(CkuvObjectPrivate::messageBusCount(), before);

    int after = 0;
    for (int i = 0; i < 50; ++i) {
        CkuvObject *s = new CkuvObject;
        CkuvConnection::connection(s, "go", nullptr, [&] { delete s; });
        CkuvConnection::connection(s, "go", nullptr, [&] { ++after; });
        s->transmit<void>("go");
    }
    EXPECT_EQ(after, 0);
    EXPECT_EQ(CkuvObjectPrivate::messageBusCount(), before);
}

TEST_F(ObjectTest, SlotDeletingSenderStopsEmission)
{
    CkuvObject *s = new CkuvObject;
    int after = 0;
    CkuvConnection::connection(s, "go", nullptr, [&] { delete s; });
    CkuvConnection::connection(s, "go", nullptr, [&] { ++after; });
    s->transmit<void>("go");
    EXPECT_EQ(after, 0);
    // The bus stayed alive for the emission and is reclaimed later.
    CkuvObject::removeMessageBus(-1);

    // Same, after the slot erased another one of the list it runs in.
    s = new CkuvObject;
    long long second = -1;
    CkuvConnection::connection(s, "go", nullptr, [&] {
        CkuvConnection::disconnection<void>(s, "go", nullptr, second);
        delete s;
    });
    second = CkuvConnection::connection(s, "go", nullptr, [&] { ++after; });
    s->transmit<void>("go");
    EXPECT_EQ(after, 0);
    CkuvObject::removeMessageBus(-1);
}

TEST_F(ObjectTest, SlotDisconnectingOthersDuringEmission)
{
    CkuvObject s;
    CkuvObject *r2 = new CkuvObject;
    std::vector<int> calls;
    CkuvConnection::connection(&s, "go", nullptr, [&] {
        calls.push_back(1);
        delete r2; // removes its slot from s
    });
    CkuvConnection::connection(&s, "go", r2, [&] { calls.push_back(2); });
    CkuvConnection::connection(&s, "go", nullptr, [&] { calls.push_back(3); });
    s.transmit<void>("go");
    EXPECT_EQ(calls, (std::vector<int>{1, 3}));
}

TEST_F(ObjectTest, SlotsChangingTheirOwnSignal)
{
    CkuvObject s;
    int self = 0, added = 0, replaced = 0;
    long long selfId = -1;
    selfId = CkuvConnection::connection(&s, "go", nullptr, [&] {
        ++self;
        CkuvConnection::disconnection<void>(&s, "go", nullptr, selfId); // erases the running slot
        CkuvConnection::connection(&s, "go", nullptr, [&] { ++added; }); // not called by this emission
    });
    const long long fixed = CkuvConnection::connection(&s, "go", nullptr, [&] { ++replaced; });
    bool replace = true;
    CkuvConnection::connection(&s, "go", nullptr, [&] {
        // Replaces the slot with a fixed id: the replacement waits for the next emission.
        if (replace)
            CkuvConnection::connection(&s, "go", nullptr, [&] { replaced += 10; }, fixed);
        replace = false;
    });
    s.transmit<void>("go");
    EXPECT_EQ(self, 1);
    EXPECT_EQ(added, 0);
    EXPECT_EQ(replaced, 1);
    s.transmit<void>("go");
    EXPECT_EQ(self, 1);
    EXPECT_EQ(added, 1);
    EXPECT_EQ(replaced, 11);
}

// A slot runs with no lock of its sender held: here it waits, on the
// emitting thread, for a connection made to the same signal on this one.
TEST_F(ObjectTest, SlotsRunWithNoLockHeld)
{
    CkuvObject s, r;
    std::atomic<bool> inSlot{false}, connected{false};
    int later = 0;
    CkuvConnection::connection(&s, "go", nullptr, [&] {
        inSlot = true;
        while (!connected)
            std::this_thread::yield();
    });
    std::thread emitter([&] { s.transmit<void>("go"); });
    while (!inSlot)
        std::this_thread::yield();
    CkuvConnection::connection(&s, "go", &r, [&] { ++later; });
    connected = true;
    emitter.join();
    EXPECT_EQ(later, 0); // connected after the emission began
    connected = true;
    s.transmit<void>("go");
    EXPECT_EQ(later, 1);
}

// Connections and disconnections on one thread while another emits: each
// emission works on the slots and receivers it found when it began.
// (Receivers outlive the emissions: deleting one while another thread may
// be calling its slot is the caller's race.)
TEST_F(ObjectTest, ConnectingWhileAnotherThreadEmits)
{
    enum { Receivers = 60 };
    CkuvObject s;
    std::atomic<int> calls{0};
    std::atomic<bool> done{false};
    std::atomic<CkuvObject *> seenSender{nullptr};
    std::vector<std::unique_ptr<CkuvObject>> receivers;
    std::thread emitter([&] {
        while (!done)
            s.transmit<void, int>(1, "value(int)");
    });
    for (int i = 0; i < Receivers; ++i) {
        receivers.emplace_back(new CkuvObject);
        CkuvObject *r = receivers.back().get();
        const long long id = CkuvConnection::connection(&s, "value(int)", r, [&, r](int v) {
            calls += v;
            if (CkuvObject *from = r->sender())
                seenSender = from;
        });
        if (i % 3 == 2)
            CkuvConnection::disconnection<void, int>(&s, "value(int)", r, id);
    }
    done = true;
    emitter.join();
    calls = 0;
    s.transmit<void, int>(1, "value(int)");
    EXPECT_EQ(calls, Receivers - Receivers / 3);
    EXPECT_EQ(seenSender.load(), &s);
}

TEST_F(ObjectTest, DeletedReceiverLeavesOtherReceiversAlone)
{
    // Connection ids are per bus: r's clean-up must not erase x's slot on s2
    // although it carries the same key and id as r's slot on s1.
    CkuvObject s1, s2, x;
    CkuvObject *r = new CkuvObject;
    int rCalls = 0, xCalls = 0;
    CkuvConnection::connection(&s1, "sig", r, [&] { ++rCalls; });
    CkuvConnection::connection(&s2, "sig", &x, [&] { ++xCalls; });
    CkuvConnection::connection(&s2, "other", r, [&] { ++rCalls; });
    delete r;
    s1.transmit<void>("sig");
    s2.transmit<void>("sig");
    s2.transmit<void>("other");
    EXPECT_EQ(rCalls, 0);
    EXPECT_EQ(xCalls, 1);
}

// Emissions reuse the slot list they found while the slots stay unchanged:
// every change reaches every spelling of the signal at its next emission.
TEST_F(ObjectTest, RepeatedEmissionsSeeEveryChange)
{
    CkuvObject s;
    std::vector<int> calls;
    auto emitAll = [&](int v) {
        calls.clear();
        s.transmit<void, int>(v, "v(int)");
        s.transmit<void, int>(v, "v ( int )");
        s.transmit<void, int>(v, std::string("v(int)")); // a fresh buffer each time
    };
    const long long a = CkuvConnection::connection(&s, "v(int)", nullptr, [&](int v) { calls.push_back(v); });
    emitAll(1);
    EXPECT_EQ(calls, (std::vector<int>{1, 1, 1}));
    const long long b = CkuvConnection::connection(&s, "v( int)", nullptr, [&](int v) { calls.push_back(10 * v); });
    emitAll(2);
    EXPECT_EQ(calls, (std::vector<int>{2, 20, 2, 20, 2, 20}));
    CkuvConnection::connection(&s, "v(int)", nullptr, [&](int v) { calls.push_back(-v); }, a);
    emitAll(3);
    EXPECT_EQ(calls, (std::vector<int>{30, -3, 30, -3, 30, -3}));
    CkuvConnection::disconnection<void, int>(&s, "v(int)", nullptr, b);
    emitAll(4);
    EXPECT_EQ(calls, (std::vector<int>{-4, -4, -4}));
    // Same name, other argument list: a list of its own.
    CkuvConnection::connection(&s, "v()", nullptr, [&] { calls.push_back(0); });
    emitAll(5);
    EXPECT_EQ(calls, (std::vector<int>{-5, -5, -5}));
    calls.clear();
    s.transmit<void>("v");
    EXPECT_EQ(calls, (std::vector<int>{0}));
}

// More signals than the bus keeps lists for, emitted in turn and from inside
// one another's slots: an emission keeps its own list to the end.
TEST_F(ObjectTest, ManySignalsAndNestedEmissions)
{
    enum { Signals = 40 };
    CkuvObject s;
    std::vector<int> hits(Signals, 0);
    auto name = [](int i) { return "sig" + std::to_string(i) + "()"; };
    bool first = true;
    for (int i = 0; i < Signals; ++i) {
        CkuvConnection::connection(&s, name(i), nullptr, [&, i] {
            ++hits[size_t(i)];
            if (i != 0)
                return;
            for (int j = 1; j < Signals; ++j)
                s.transmit<void>(name(j));
            if (first) // not called by this emission
                CkuvConnection::connection(&s, name(0), nullptr, [&] { hits[0] += 1000; });
            first = false;
        });
        CkuvConnection::connection(&s, name(i), nullptr, [&, i] { hits[size_t(i)] += 100; });
    }
    s.transmit<void>(name(0));
    EXPECT_EQ(hits[0], 101);
    for (int round = 0; round < 2; ++round)
        for (int i = Signals - 1; i >= 0; --i)
            s.transmit<void>(name(i));
    EXPECT_EQ(hits[0], 101 + 2 * 1101);
    for (int i = 1; i < Signals; ++i)
        EXPECT_EQ(hits[size_t(i)], 5 * 101) << i;
}

// sender() inside a slot follows the receivers the sender has now.
TEST_F(ObjectTest, SenderFollowsReceiversComingAndGoing)
{
    CkuvObject s;
    CkuvObject *r1 = new CkuvObject;
    CkuvObject *seen = nullptr;
    CkuvConnection::connection(&s, "go", nullptr, [] {});
    CkuvConnection::connection(&s, "go", r1, [&] { seen = r1->sender(); });
    s.transmit<void>("go");
    EXPECT_EQ(seen, &s);
    delete r1; // s has no receiver left
    seen = nullptr;
    s.transmit<void>("go");
    EXPECT_EQ(seen, nullptr);
    CkuvObject r2;
    CkuvConnection::connection(&s, "go", &r2, [&] { seen = r2.sender(); });
    s.transmit<void>("go");
    EXPECT_EQ(seen, &s);
    EXPECT_EQ(r2.sender(), nullptr);
}

// Two threads emit while a third connects and disconnects: each emission
// calls the slots live when it began; lists dropped meanwhile are freed
// only once no emission can still read them (the sanitizers watch).
TEST_F(ObjectTest, EmittingFromTwoThreadsWhileSlotsChange)
{
    CkuvObject s;
    std::atomic<bool> done{false};
    std::atomic<int> started{0};
    std::atomic<long> calls{0};
    CkuvConnection::connection(&s, "value(int)", nullptr, [&](int v) { calls += v; });
    auto emitter = [&](int salt) {
        ++started;
        while (!done) {
            s.transmit<void, int>(1, "value(int)");
            s.transmit<void>("tick" + std::to_string(salt++ % 12));
        }
    };
    std::thread t1(emitter, 0), t2(emitter, 5);
    for (int spins = 0; started < 2 && spins < 1000000; ++spins)
        std::this_thread::yield();
    for (int i = 0; i < 300; ++i) {
        const long long id = CkuvConnection::connection(&s, "value(int)", nullptr, [&](int v) { calls += v; });
        CkuvConnection::connection(&s, "tick" + std::to_string(i % 12), nullptr, [] {});
        s.transmit<void>("tick" + std::to_string(i % 7));
        CkuvConnection::disconnection<void, int>(&s, "value(int)", nullptr, id);
    }
    done = true;
    t1.join();
    t2.join();
    calls = 0;
    s.transmit<void, int>(1, "value(int)");
    EXPECT_EQ(calls, 1);
}

TEST_F(ObjectTest, TypeMismatchThrowsBadCast)
{
    CkuvObject s;
    CkuvMessageBus *bus = CkuvObject::installMessageBus(999999);
    // A slot stored under the key of void(int) but holding another type.
    bus->slots.emplace(std::string("v") + typeid(std::function<void(int)>).name(), CkuvAny(42));
    delete bus;
    CkuvAny a(5);
    kuvtest::StdoutCapture out;
    EXPECT_THROW(a.anyCast<double>(), std::bad_cast);
    EXPECT_NE(out.text().find("can not cast "), std::string::npos);
    EXPECT_EQ(a.anyCast<int>(), 5);
    std::function<void()> empty;
    CkuvConnection::connection(&s, "e", nullptr, empty);
    EXPECT_THROW(s.transmit<void>("e"), std::bad_function_call);
    s.transmit<void>("nothing"); // the bus lock was released by the throw
}

// Each call runs a copy of the held slot: what a slot changes in itself
// starts afresh on every emission, and a slot may end its own connection,
// or its sender, and still run on whole.
TEST_F(ObjectTest, EachCallRunsACopyOfTheSlot)
{
    static const CkuvSignal resolved("m");
    CkuvObject s;
    std::vector<int> counts;
    CkuvConnection::connection(&s, "m", nullptr, [&counts, n = 0]() mutable { counts.push_back(++n); });
    s.transmit<void>("m");
    s.transmit<void>("m");
    s.transmit<void>(resolved);
    EXPECT_EQ(counts, (std::vector<int>{1, 1, 1}));

    const std::string text(100, 'x'); // on the heap, in the slot's copy
    std::vector<std::string> seen;
    long long self = -1;
    self = CkuvConnection::connection(&s, "once", nullptr, [&, text] {
        CkuvConnection::disconnection<void>(&s, "once", nullptr, self);
        seen.push_back(text);
    });
    s.transmit<void>("once");
    s.transmit<void>("once");
    EXPECT_EQ(seen, std::vector<std::string>{text});

    CkuvObject *doomed = new CkuvObject;
    CkuvConnection::connection(doomed, "go", nullptr, [&, text] {
        delete doomed;
        seen.push_back(text);
    });
    doomed->transmit<void>("go");
    EXPECT_EQ(seen, (std::vector<std::string>{text, text}));
    CkuvObject::removeMessageBus(-1);
}

// An emission sets the current sender of its sender's receivers and takes it
// back, also when it finds no slot to call: inside a slot, a nested emission
// of another sender leaves the receiver with none. Blocked signals touch nothing.
TEST_F(ObjectTest, EveryEmissionResetsTheSender)
{
    static const CkuvSignal quiet("quiet"), b("b");
    CkuvObject t, q, r;
    CkuvConnection::connection(&q, "b", &r, [] {}); // r is a receiver of q
    struct Case {
        const char *name;
        std::function<void()> emit;
        CkuvObject *after;
    };
    const Case cases[] = {
        {"topic never connected", [&] { q.transmit<void>("quiet"); }, nullptr},
        {"topic never connected, resolved", [&] { q.transmit<void>(quiet); }, nullptr},
        {"no slot of these arguments", [&] { q.transmit<void, int>(1, "b"); }, nullptr},
        {"no slot of these arguments, resolved", [&] { q.transmit<void, int>(1, b); }, nullptr},
        {"a slot", [&] { q.transmit<void>(b); }, nullptr},
        {"blocked",
         [&] {
             q.blockSignals(true);
             q.transmit<void>("b");
             q.blockSignals(false);
         },
         &t},
    };
    for (const Case &c : cases) {
        CkuvObject *inSlot = nullptr, *after = &q;
        const long long id = CkuvConnection::connection(&t, "a", &r, [&] {
            inSlot = r.sender();
            c.emit();
            after = r.sender();
        });
        t.transmit<void>("a");
        CkuvConnection::disconnection<void>(&t, "a", &r, id);
        EXPECT_EQ(inSlot, &t) << c.name;
        EXPECT_EQ(after, c.after) << c.name;
        EXPECT_EQ(r.sender(), nullptr) << c.name;
    }
}

// ---- properties ----

namespace {
// One declared property of type T under a type name.
template <typename T>
bool answer(CkuvMetaProperty::Call call, void **argv, T &field, const char *typeName)
{
    switch (call) {
    case CkuvMetaProperty::ReadProperty:
        *static_cast<T *>(argv[0]) = field;
        return true;
    case CkuvMetaProperty::WriteProperty:
        field = *static_cast<T *>(argv[0]);
        return true;
    case CkuvMetaProperty::ExistsProperty:
        return true;
    case CkuvMetaProperty::TypeNameProperty:
        *static_cast<std::string *>(argv[0]) = typeName;
        return true;
    }
    return false;
}

class Props : public CkuvObject {
public:
    int speed = 0;
    float ratio = 0;
    long big = 0;
    short small = 0;
    std::string label;
    int orientation = 0;
    bool kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv) override
    {
        if (!argv || !name)
            return false;
        if (kuv_strcmp(name, "ratio"))
            return answer(call, argv, ratio, "float");
        if (kuv_strcmp(name, "big"))
            return answer(call, argv, big, "long");
        if (kuv_strcmp(name, "small"))
            return answer(call, argv, small, "short");
        if (kuv_strcmp(name, "label"))
            return answer(call, argv, label, "std::string");
        if (kuv_strcmp(name, "orientation"))
            return answer(call, argv, orientation, "KUV::Orientation");
        if (kuv_strcmp(name, "speed")) {
            switch (call) {
            case CkuvMetaProperty::ReadProperty:
                *static_cast<int *>(argv[0]) = speed;
                return true;
            case CkuvMetaProperty::WriteProperty:
                speed = *static_cast<int *>(argv[0]);
                return true;
            case CkuvMetaProperty::ExistsProperty:
                return true;
            case CkuvMetaProperty::TypeNameProperty:
                *static_cast<std::string *>(argv[0]) = "int";
                return true;
            }
        }
        return CkuvObject::kuv_metacall(call, name, argv);
    }
};
} // namespace

TEST_F(ObjectTest, PropertiesByName)
{
    Props p;
    int v = 42;
    p.setProperty("speed", &v);
    EXPECT_EQ(p.speed, 42);
    int out = 0;
    void *argv[] = {&out};
    EXPECT_TRUE(p.property("speed", argv));
    EXPECT_EQ(out, 42);
    EXPECT_TRUE(p.findProperty("speed"));
    EXPECT_TRUE(p.findProperty("reregisterTimers"));
    EXPECT_FALSE(p.findProperty("nothing"));
    EXPECT_FALSE(p.findProperty(""));
    EXPECT_FALSE(p.property("", argv));
    EXPECT_FALSE(p.property("reregisterTimers", argv)); // not readable
    // A write without a value is refused, not read through a null pointer.
    void *none[] = {nullptr};
    EXPECT_FALSE(p.kuv_metacall(CkuvMetaProperty::WriteProperty, "reregisterTimers", none));
    p.setProperty("reregisterTimers", nullptr);
    p.setProperty("", &v);

    EXPECT_EQ(kuvPropertyTypeId("int"), 2u);
    EXPECT_EQ(kuvPropertyTypeId("std::string"), 8u);
    EXPECT_EQ(kuvPropertyTypeId("float"), 135u);
    EXPECT_EQ(kuvPropertyTypeId("KUV::Orientation"), 0u);
    EXPECT_EQ(kuvPropertyTypeId("void*"), 0u);
}

TEST_F(ObjectTest, TypedPropertiesConvertOrRefuse)
{
    Props p;
    EXPECT_TRUE(p.setProperty("speed", CkuvVariant(2.0))); // double to the declared int
    EXPECT_EQ(p.speed, 2);
    EXPECT_EQ(p.property("speed"), CkuvVariant(2));
    EXPECT_TRUE(p.setProperty("ratio", CkuvVariant(0.5)));
    EXPECT_EQ(p.ratio, 0.5f);
    EXPECT_EQ(p.property("ratio").userType(), int(CkuvVariant::Double));
    // A long is written and read at its own size (64 bits on the host, 32 on the panel).
    const long long widest = std::numeric_limits<long>::max();
    EXPECT_TRUE(p.setProperty("big", CkuvVariant(widest)));
    EXPECT_EQ(p.big, std::numeric_limits<long>::max());
    EXPECT_EQ(p.property("big").toLongLong(), widest);
    p.small = -3;
    EXPECT_EQ(p.property("small"), CkuvVariant(-3));
    {
        kuvtest::StdoutCapture out;
        EXPECT_FALSE(p.setProperty("small", CkuvVariant(100000))); // does not fit a short
        EXPECT_FALSE(p.setProperty("speed", CkuvVariant(std::string("fast"))));
        EXPECT_NE(out.text().find("CkuvObject::setProperty: cannot convert"), std::string::npos);
    }
    EXPECT_EQ(p.small, -3);
    EXPECT_EQ(p.speed, 2);
    EXPECT_TRUE(p.setProperty("label", CkuvVariant(std::string("hot"))));
    EXPECT_EQ(p.label, "hot");
    EXPECT_TRUE(p.setProperty("orientation", CkuvVariant(2))); // enumerations take an int
    EXPECT_EQ(p.property("orientation"), CkuvVariant(2));
    // "void*" is not a property type name the typed read knows: an int 0.
    EXPECT_EQ(p.property("reregisterTimers"), CkuvVariant(0));
}

TEST_F(ObjectTest, DynamicProperties)
{
    CkuvObject o;
    EXPECT_TRUE(o.setProperty("colour", CkuvVariant(5)));
    EXPECT_EQ(o.property("colour"), CkuvVariant(5));
    o.setProperty("colour", CkuvVariant(7));
    EXPECT_EQ(o.dynamicProperty("colour"), CkuvVariant(7));
    EXPECT_TRUE(o.findDynamicProperty("colour"));
    EXPECT_FALSE(o.findProperty("colour")); // asks the class only
    EXPECT_FALSE(o.property("none").isValid());
    EXPECT_FALSE(o.findDynamicProperty(""));
}

TEST_F(ObjectTest, AsynchronousPropertyWriteOwnsItsName)
{
    Props p;
    {
        std::string name = "speed";
        CkuvObject::invokeMethod(&p, name.c_str(), CkuvVariant(7));
        name.assign("xxxxx"); // the caller's text changes before delivery
    }
    CkuvObject::invokeMethod(&p, "speed", CkuvVariant()); // invalid value: nothing
    CkuvApplicationPlus::sendPostedEvents(&p, 0);
    EXPECT_EQ(p.speed, 7);
}

TEST(MetaProperty, IndexesFollowBaseTables)
{
    CkuvMetaProperty::Descriptor a{{}, "a"}, b{{}, "b"}, c{{}, "c"};
    const CkuvMetaProperty::Descriptor *baseDesc[] = {&a, &b};
    const CkuvMetaProperty::Descriptor *derivedDesc[] = {&c};
    const int baseData[] = {2, 2, 0, 0, 0, 1, 0, 0};
    const int derivedData[] = {1, 2, 0, 0, 0};
    CkuvMetaProperty base{nullptr, baseDesc, baseData};
    CkuvMetaProperty derived{&base, derivedDesc, derivedData};
    EXPECT_EQ(derived.propertyOffset(), 2);
    EXPECT_EQ(derived.propertyCount(), 3);
    EXPECT_EQ(derived.indexOfProperty("c"), 2);
    EXPECT_EQ(derived.indexOfProperty("b"), 1);
    EXPECT_EQ(derived.indexOfProperty("zz"), -1);
    EXPECT_EQ(base.indexOfProperty("a"), 0);
}

// ---- clean-up hooks ----

namespace {
std::vector<CkuvObject *> cleaned;
void cleanupHook(CkuvObject *o) { cleaned.push_back(o); }
} // namespace

TEST_F(ObjectTest, CleanupHooksSeeMarkedObjectsOnly)
{
    EXPECT_TRUE(kuvRegisterObjectCleanupHook(&cleanupHook));
    EXPECT_TRUE(kuvRegisterObjectCleanupHook(&cleanupHook)); // once only
    CkuvObject *marked = new CkuvObject;
    CkuvObject *plain = new CkuvObject;
    marked->d_func()->setNeedsCleanup();
    delete plain;
    delete marked;
    EXPECT_EQ(cleaned, (std::vector<CkuvObject *>{marked}));
}

TEST_F(ObjectTest, DeathCases)
{
    KUV_EXPECT_DEATH_OUT(CkuvObject::invokeMethod(nullptr, "x", CkuvVariant(1)); (void)new CkuvApplicationPlus,
                         "CkuvApplicationPlus: must be only one application");
    // Only the owning thread may hand an object to another thread.
    CkuvObject owned;
    ASSERT_NE(owned.d_func()->m_thread, -1);
    KUV_EXPECT_DEATH_OUT(std::thread([&owned] { owned.moveToThread(nullptr); }).join(),
                         "ASSERT: \"d->m_thread == -1 \\|\\| objectThread == currentThread\" in file kuvobject.cpp");
    // A widget changes parents through the widget layer only.
    CkuvObject widget;
    widget.d_func()->isWidget = true;
    KUV_EXPECT_DEATH_OUT(widget.setParent(&owned), "ASSERT: \"false\" in file kuvobject.cpp");
    widget.d_func()->isWidget = false;
}
