/*
 * Tests a time line against a hand-driven clock: now stands in for the animation clock, and tick()
 * moves it forward and sends the line a timer event, so no test waits for real time. The fixture
 * creates the application object and installs the clock before each test and undoes both after it.
 * record() gathers the emitted frames and counts the finished signals. Messages printed for
 * refused calls are captured and compared word for word.
 */
#include "kernel/animation/kuvanimationclock_p.h"
#include "kernel/animation/kuvtimeline.h"
#include "kernel/animation/kuvtimeline_p.h"
#include "kernel/kuvapplicationplus.h"
#include "kernel/kuvconnection.h"
#include "kuvtestsupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Zarvik;

namespace {

// Shared by the tests and not set back between them; they rely on differences only.
kint64 now = 5000;
kint64 clockNow() { return now; }

class TimeLineTest : public testing::Test {
protected:
    void SetUp() override
    {
        app.reset(new CkuvApplicationPlus);
        kuvSetAnimationClockSource(clockNow);
    }
    void TearDown() override
    {
        kuvSetAnimationClockSource(nullptr);
        app.reset();
    }
    // Lets time pass and delivers one tick of the line's own timer.
    void tick(CkuvTimeLine &line, int ms)
    {
        now += ms;
        // The id is read at each call, so the event names the timer the line holds at that moment.
        CkuvTimerEvent e(line.d_func()->timerId);
        CkuvApplicationPlus::sendEvent(&line, &e);
    }
    void record(CkuvTimeLine &line)
    {
        // The slots write into the fixture, which outlives the line each test keeps as a local.
        CkuvConnection::connection(&line, "frameChanged(int)", nullptr, [this](int f) { frames.push_back(f); });
        CkuvConnection::connection(&line, "finished()", nullptr, [this]() { ++finished; });
    }
    std::unique_ptr<CkuvApplicationPlus> app;
    std::vector<int> frames;
    int finished = 0;
};

TEST_F(TimeLineTest, DefaultsAndCurveValues)
{
    CkuvTimeLine line;
    EXPECT_EQ(line.duration(), 1000);
    EXPECT_EQ(line.updateInterval(), 40);
    EXPECT_EQ(line.loopCount(), 1);
    EXPECT_EQ(line.direction(), CkuvTimeLine::Forward);
    EXPECT_EQ(line.curveShape(), CkuvTimeLine::EaseInOutCurve);
    EXPECT_EQ(line.startFrame(), 0);
    EXPECT_EQ(line.endFrame(), 0);
    EXPECT_EQ(line.state(), CkuvTimeLine::NotRunning);
    EXPECT_NEAR(line.valueForTime(500), 0.5, 1e-9);
    EXPECT_EQ(line.valueForTime(-5), line.valueForTime(0));
    EXPECT_EQ(line.valueForTime(2000), line.valueForTime(1000));

    line.setCurveShape(CkuvTimeLine::LinearCurve);
    line.setFrameRange(0, 100);
    // 505 of 1000 ms over 0 to 100 is frame 50.5: forward it is cut to 50, backward it goes up to
    // 51.
    EXPECT_EQ(line.frameForTime(505), 50);
    line.setDirection(CkuvTimeLine::Backward);
    EXPECT_EQ(line.frameForTime(505), 51);
    line.setCurveShape(CkuvTimeLine::SineCurve);
    EXPECT_NEAR(line.valueForTime(250), 0.5, 1e-9);
    EXPECT_NEAR(line.valueForTime(500), 1.0, 1e-9);
    line.setCurveShape(CkuvTimeLine::CosineCurve);
    EXPECT_NEAR(line.valueForTime(250), 1.0, 1e-9);
    line.setCurveShape(CkuvTimeLine::EaseInCurve);
    EXPECT_EQ(line.valueForTime(900), 0.9); // m < 0: linear

    kuvtest::StdoutCapture out;
    // A refused duration leaves the old one; the constructor given -3 prints the same message and
    // keeps the default.
    line.setDuration(0);
    CkuvTimeLine bad(-3);
    EXPECT_EQ(line.duration(), 1000);
    EXPECT_EQ(bad.duration(), 1000);
    EXPECT_EQ(out.text(), "CkuvTimeLine::setDuration: cannot set duration <= 0\n"
                          "CkuvTimeLine::setDuration: cannot set duration <= 0\n");
}

TEST_F(TimeLineTest, LoopsFinishAndTransitionFrames)
{
    CkuvTimeLine line(100);
    line.setCurveShape(CkuvTimeLine::LinearCurve);
    line.setFrameRange(0, 10);
    line.setLoopCount(2);
    record(line);
    line.start();
    tick(line, 50);
    EXPECT_EQ(line.currentFrame(), 5);
    tick(line, 70); // 120: into loop 1, the end frame first
    EXPECT_EQ(frames, (std::vector<int>{5, 10, 2}));
    // 250 lies beyond 2 loops of 100 ms, so the time stays at the end of the last loop instead of
    // wrapping to 50.
    tick(line, 130); // 250: past the last loop
    EXPECT_EQ(line.currentTime(), 100);
    EXPECT_EQ(line.state(), CkuvTimeLine::NotRunning);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(frames.back(), 10);
}

TEST_F(TimeLineTest, RestartAfterEndAndBackwards)
{
    CkuvTimeLine line(100);
    line.setCurveShape(CkuvTimeLine::LinearCurve);
    line.setCurrentTime(100);
    // Started at the end it would run toward, the line goes back to the other one: 0 here, 100
    // once the direction is turned.
    line.start();
    EXPECT_EQ(line.currentTime(), 0);
    tick(line, 100);
    EXPECT_EQ(line.state(), CkuvTimeLine::NotRunning);
    line.toggleDirection();
    line.start();
    EXPECT_EQ(line.currentTime(), 100);
    tick(line, 30);
    EXPECT_EQ(line.currentTime(), 70);
    {
        kuvtest::StdoutCapture out;
        line.start();
        line.resume();
        EXPECT_EQ(out.text(), "CkuvTimeLine::start: already running\nCkuvTimeLine::resume: already running\n");
    }
    line.setPaused(true);
    EXPECT_EQ(line.state(), CkuvTimeLine::Paused);
    now += 1000; // paused time does not count
    line.setPaused(false);
    // 70 - 20 = 50; had the 1000 ms counted, the line would have reached 0.
    tick(line, 20);
    EXPECT_EQ(line.currentTime(), 50);
    line.stop();
    kuvtest::StdoutCapture out;
    line.setPaused(true);
    EXPECT_EQ(out.text(), "CkuvTimeLine::setPaused: Not running\n");
}

TEST_F(TimeLineTest, PropertiesByName)
{
    CkuvTimeLine line;
    int v = 300;
    line.setProperty("duration", &v);
    EXPECT_EQ(line.duration(), 300);
    v = 1;
    line.setProperty("direction", &v);
    EXPECT_EQ(line.direction(), CkuvTimeLine::Backward);
    int out = 0;
    // property() writes its result through argv[0], while setProperty() takes the address of the
    // value itself.
    void *argv[] = {&out};
    EXPECT_TRUE(line.property("updateInterval", argv));
    EXPECT_EQ(out, 40);
    EXPECT_FALSE(line.findProperty("nothing"));
    EXPECT_TRUE(line.findProperty("reregisterTimers"));
}

} // namespace
