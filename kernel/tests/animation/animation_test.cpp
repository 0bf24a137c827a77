/*
 * Tests how animations keep time, change state and belong to groups, without waiting for real time
 * to pass. The fixture installs a fake clock and a driver, and its advance() moves the clock and
 * then the driver, which updates the running animations. Leaf records what each animation reports,
 * so a test can compare whole sequences of states, loops and updates. Warnings are checked by
 * capturing standard output, and the expected text must match to the last space.
 */
#include "kernel/animation/kuvabstractanimation.h"
#include "kernel/animation/kuvanimationgroup.h"
#include "kernel/kuvapplicationplus.h"
#include "kernel/kuvconnection.h"
#include "kernel/kuvpointer.h"
#include "kuvtestsupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

using namespace Zarvik;

namespace {

// Shared by the tests of this process and not reset between them, so time only moves forward.
// Tests must rely on elapsed time, not on absolute values.
kint64 fakeNow = 1000;
kint64 fakeClock() { return fakeNow; }

typedef CkuvAbstractAnimation A;

// Records signals through slots on itself, and the times handed to updateCurrentTime, for later
// comparison.
class Leaf : public CkuvAbstractAnimation {
public:
    explicit Leaf(int duration = 100, CkuvObject *parent = nullptr) : CkuvAbstractAnimation(parent), dur(duration)
    {
        // The new state comes first in each recorded pair, the old state second.
        CkuvConnection::connection(this, "stateChanged(CkuvAbstractAnimation::State,CkuvAbstractAnimation::State)",
                                   this, [this](A::State n, A::State o) { states.emplace_back(n, o); });
        CkuvConnection::connection(this, "finished()", this, [this]() { ++finished; });
        CkuvConnection::connection(this, "currentLoopChanged(int)", this, [this](int l) { loops.push_back(l); });
    }
    // The base announces the stop after this part is gone: its slots must go first.
    ~Leaf() override { CkuvConnection::disconnection(this); }
    int duration() const override { return dur; }
    void updateCurrentTime(int t) override { updates.push_back(t); }

    int dur;
    // Holds times within one loop, not total times: a backward run of two 300 ms loops starts at
    // 600 but records 300 first.
    std::vector<int> updates;
    std::vector<std::pair<A::State, A::State>> states;
    std::vector<int> loops;
    int finished = 0;
};

// The smallest concrete group: a fixed duration and no forwarding of time to its children, so it
// exercises only membership and state.
class Group : public CkuvAnimationGroup {
public:
    explicit Group(CkuvObject *parent = nullptr) : CkuvAnimationGroup(parent) {}
    int duration() const override { return 100; }
    void updateCurrentTime(int) override {}
};

// Time comes from a hand-advanced clock through a driver without a timer.
class AnimationTest : public testing::Test {
protected:
    void SetUp() override
    {
        app.reset(new CkuvApplicationPlus);
        // The fake clock is in place before the driver is made and installed, so the driver starts
        // from fake time.
        kuvSetAnimationClockSource(fakeClock);
        driver.reset(new CkuvAnimationDriver);
        driver->install();
    }
    void TearDown() override
    {
        // Undone in reverse order: the driver goes while its clock and the application still
        // exist.
        driver.reset();
        kuvSetAnimationClockSource(nullptr);
        app.reset();
    }
    void advance(int ms)
    {
        // The clock must move first, or the driver would deliver the time of the previous step.
        fakeNow += ms;
        driver->advance();
    }
    std::unique_ptr<CkuvApplicationPlus> app;
    std::unique_ptr<CkuvAnimationDriver> driver;
};

TEST_F(AnimationTest, DriverAdvancesRunningAnimationToTheEnd)
{
    Leaf a(1000);
    a.start();
    EXPECT_EQ(a.state(), A::Running);
    EXPECT_TRUE(driver->isRunning());
    EXPECT_EQ(CkuvAnimationTimer::instance()->runningAnimationCount(), 1);
    advance(100);
    EXPECT_EQ(a.currentTime(), 100);
    advance(250);
    EXPECT_EQ(a.currentTime(), 350);
    a.pause();
    // Paused time does not count: the position stays at 350, and after resume() the next 1000 ms
    // would reach 1350 but are cut off at the duration of 1000.
    advance(500);
    EXPECT_EQ(a.currentTime(), 350);
    a.resume();
    advance(1000);
    EXPECT_EQ(a.currentTime(), 1000);
    EXPECT_EQ(a.state(), A::Stopped);
    EXPECT_EQ(a.finished, 1);
    EXPECT_EQ(CkuvAnimationTimer::instance()->runningAnimationCount(), 0);
    EXPECT_FALSE(driver->isRunning());
}

TEST_F(AnimationTest, LoopArithmetic)
{
    Leaf none(100);
    // With no loops to play, start() leaves the animation stopped.
    none.setLoopCount(0);
    none.start();
    EXPECT_EQ(none.state(), A::Stopped);

    Leaf back(300);
    back.setLoopCount(2);
    back.setDirection(A::Backward);
    back.start();
    // A backward run begins at the end, 2 * 300 = 600.
    EXPECT_EQ(back.currentTime(), 600);
    EXPECT_EQ(back.updates.front(), 300);
    back.stop();

    Leaf fwd(100);
    fwd.setLoopCount(2);
    fwd.start();
    // Cut off at the total of 200. The end counts as time 100 of loop 1, not as the start of a
    // loop 2, and reaching it stops the running animation.
    fwd.setCurrentTime(250);
    EXPECT_EQ(fwd.currentTime(), 200);
    EXPECT_EQ(fwd.currentLoopTime(), 100);
    EXPECT_EQ(fwd.currentLoop(), 1);
    EXPECT_EQ(fwd.state(), A::Stopped);
    EXPECT_EQ(fwd.finished, 1);
    EXPECT_EQ(fwd.loops, std::vector<int>{1});

    Leaf rev(100);
    rev.setLoopCount(2);
    rev.setDirection(A::Backward);
    rev.setCurrentTime(150);
    EXPECT_EQ(rev.currentLoopTime(), 50);
    EXPECT_EQ(rev.currentLoop(), 1);
    // On the boundary between loops, a backward animation is at the end of loop 0, so its loop
    // time is 100 and not 0.
    rev.setCurrentTime(100);
    EXPECT_EQ(rev.currentLoopTime(), 100);
    EXPECT_EQ(rev.currentLoop(), 0);

    Leaf forever(100);
    forever.setLoopCount(-1);
    EXPECT_EQ(forever.totalDuration(), -1);
    // An endless animation has no total to cut off at: 123456 = 1234 * 100 + 56 leaves a loop time
    // of 56.
    forever.setCurrentTime(123456);
    EXPECT_EQ(forever.currentTime(), 123456);
    EXPECT_EQ(forever.currentLoopTime(), 56);
}

TEST_F(AnimationTest, MisusePrintsAndChangesNothing)
{
    Leaf a;
    kuvtest::StdoutCapture out;
    a.pause();
    a.start();
    // By now the animation is running, not paused, so resume() is refused just as pause() was
    // before the start.
    a.resume();
    EXPECT_EQ(out.text(), "CkuvAbstractAnimation::pause: Cannot pause a stopped animation \n"
                          "CkuvAbstractAnimation::resume: Cannot resume an animation that is not paused \n");
    EXPECT_EQ(a.state(), A::Running);
}

TEST_F(AnimationTest, DeletingRunningAnimationLeavesTheTimer)
{
    std::vector<std::pair<A::State, A::State>> seen;
    Leaf *a = new Leaf(1000);
    a->start();
    // Connected after start(), so only the stop is seen. The slot has no receiver and writes to a
    // vector outside the animation, so it can still record the stop that is announced after the
    // Leaf part is gone.
    CkuvConnection::connection(a, "stateChanged(CkuvAbstractAnimation::State,CkuvAbstractAnimation::State)", nullptr,
                               [&seen](A::State n, A::State o) { seen.emplace_back(n, o); });
    delete a;
    EXPECT_EQ(seen, (std::vector<std::pair<A::State, A::State>>{{A::Stopped, A::Running}}));
    EXPECT_EQ(CkuvAnimationTimer::instance()->runningAnimationCount(), 0);
    advance(10); // nothing left to touch the deleted animation
}

TEST_F(AnimationTest, DeleteWhenStoppedGoesThroughTheEventLoop)
{
    CkuvPointer<Leaf> a(new Leaf(100));
    a->start(A::DeleteWhenStopped);
    // Passing the 100 ms end stops the animation, but deletion is only posted. The object stays
    // usable until the deferred-delete events are sent, and then the guarded pointer turns null.
    advance(150);
    ASSERT_FALSE(a.isNull());
    EXPECT_EQ(a->state(), A::Stopped);
    CkuvApplicationPlus::sendPostedEvents(nullptr, CkuvEvent::DeferredDelete);
    EXPECT_TRUE(a.isNull());
}

TEST_F(AnimationTest, SecondDriverIsRefused)
{
    CkuvAnimationDriver other;
    kuvtest::StdoutCapture out;
    // The fixture's driver holds the place, so both calls only print, and the last check shows
    // that driver still installed.
    other.install();
    other.uninstall();
    EXPECT_EQ(out.text(), "CkuvUnifiedTimer: animation driver already installed...\n"
                          "CkuvUnifiedTimer: trying to uninstall a driver that is not installed...\n");
    EXPECT_TRUE(CkuvUnifiedTimer::instance()->canUninstallAnimationDriver(driver.get()));
}

TEST_F(AnimationTest, GroupFollowsTheObjectTree)
{
    Group g;
    Leaf *a = new Leaf(100, &g); // made with the group as parent: added at the end
    Leaf *b = new Leaf;
    Leaf *c = new Leaf;
    g.addAnimation(b);
    g.insertAnimation(g.animationCount(), c);
    EXPECT_EQ(g.animationCount(), 3);
    EXPECT_EQ(a->group(), &g);
    {
        kuvtest::StdoutCapture out;
        Leaf stray;
        // With three animations, 3 is the last index accepted for inserting. A refused animation
        // is not adopted, which matters here because stray lives on the stack.
        g.insertAnimation(4, &stray);
        g.removeAnimation(nullptr);
        EXPECT_EQ(g.animationAt(7), nullptr);
        EXPECT_EQ(g.takeAnimation(9), nullptr);
        EXPECT_EQ(out.text(), "CkuvAnimationGroup::insertAnimation: index is out of bounds \n"
                              "CkuvAnimationGroup::remove: cannot remove null animation \n"
                              "CkuvAnimationGroup::animationAt: index is out of bounds \n"
                              "CkuvAnimationGroup::takeAnimation: no animation at index 9 \n");
    }
    // The order goes from a, b, c to b, c, a, and the count stays at 3.
    g.insertAnimation(2, a); // already at 0: moves to the end
    EXPECT_EQ(g.indexOfAnimation(a), 2);
    EXPECT_EQ(g.indexOfAnimation(b), 0);

    // Taking an animation clears its parent as well, so the caller now owns it and must delete it.
    CkuvAbstractAnimation *taken = g.takeAnimation(0);
    EXPECT_EQ(taken, b);
    EXPECT_EQ(taken->parent(), nullptr);
    EXPECT_EQ(taken->group(), nullptr);
    delete taken;

    Group other;
    // Adding c to another group removes it from the first, which leaves only a in g.
    other.addAnimation(c);
    EXPECT_EQ(g.animationCount(), 1);
    EXPECT_EQ(c->parent(), &other);

    g.start();
    EXPECT_EQ(g.state(), A::Running);
    delete a; // the last one: the group stops
    EXPECT_EQ(g.animationCount(), 0);
    EXPECT_EQ(g.state(), A::Stopped);
    EXPECT_EQ(g.currentLoopTime(), 0);

    new Leaf(1, &other);
    new Leaf(1, &other);
    EXPECT_EQ(other.animationCount(), 3);
    other.clear();
    // Clearing must empty both the list of animations and the object tree, or the group would keep
    // children it no longer counts.
    EXPECT_EQ(other.animationCount(), 0);
    EXPECT_TRUE(other.children().isEmpty());
}

} // namespace
