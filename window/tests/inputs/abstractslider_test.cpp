// The range model of sliders: bounding, steps, signal order, tracking,
// actions, keys, auto-repeat and properties.

#include "kernel/kuvabstracteventdispatcher.h"
#include "kernel/kuvconnection.h"
#include "window/tests/kuvwindowtest.h"
#include "window/widgets/inputs/kuvabstractslider.h"
#include "window/widgets/inputs/kuvabstractslider_p.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

using namespace Zarvik;
using kuvtest::WindowSystem;

namespace {

// Records the slider's signals in order as "name:args".
struct Recorder {
    // The lambdas capture this recorder's address, so it must stay alive and in place for as long
    // as the slider can emit.
    explicit Recorder(CkuvAbstractSlider *s)
    {
        CkuvConnection::connection(s, "valueChanged(int)", nullptr, [this](int v) { add("value", v); });
        CkuvConnection::connection(s, "sliderMoved(int)", nullptr, [this](int v) { add("moved", v); });
        CkuvConnection::connection(s, "rangeChanged(int,int)", nullptr,
                                   [this](int a, int b) { log.push_back("range:" + std::to_string(a) + "," + std::to_string(b)); });
        // The action is logged as its number, which is why the expected logs below hold entries
        // such as "action:7".
        CkuvConnection::connection(s, "actionTriggered(CkuvAbstractSlider::SliderAction)", nullptr,
                                   [this](CkuvAbstractSlider::SliderAction a) { add("action", int(a)); });
        CkuvConnection::connection(s, "sliderPressed", nullptr, [this]() { log.push_back("pressed"); });
        CkuvConnection::connection(s, "sliderReleased", nullptr, [this]() { log.push_back("released"); });
    }
    void add(const char *what, int v) { log.push_back(std::string(what) + ":" + std::to_string(v)); }
    std::vector<std::string> log;
};

// Whole logs are compared, so an extra, missing or reordered signal fails a test just as a wrong
// argument does.
typedef std::vector<std::string> Log;

// The window system is a fixture member, so it exists before a test body creates its slider and
// outlives that slider.
struct AbstractSliderTest : ::testing::Test {
    WindowSystem ws;
};

// Later tests lean on these defaults: 99 is the bound that setValue(150) meets, and steps of 1 and
// 10 give the key results from 50.
TEST_F(AbstractSliderTest, NewSliderDefaults)
{
    CkuvAbstractSlider s;
    EXPECT_EQ(s.minimum(), 0);
    EXPECT_EQ(s.maximum(), 99);
    EXPECT_EQ(s.singleStep(), 1);
    EXPECT_EQ(s.pageStep(), 10);
    EXPECT_EQ(s.value(), 0);
    EXPECT_EQ(s.sliderPosition(), 0);
    EXPECT_TRUE(s.hasTracking());
    EXPECT_EQ(s.orientation(), KUV::Horizontal);
    EXPECT_TRUE(s.inherits("CkuvAbstractSlider"));
}

TEST_F(AbstractSliderTest, InvertedRangeCollapsesAndMovesValue)
{
    CkuvAbstractSlider s;
    Recorder r(&s);
    s.setRange(50, 10);
    EXPECT_EQ(s.minimum(), 50);
    EXPECT_EQ(s.maximum(), 50);
    // The range is announced first. The old value 0 lies below 50, so position and value then
    // follow, with no action signal.
    EXPECT_EQ(r.log, (Log{"range:50,50", "moved:50", "value:50"}));
    s.setMinimum(70);
    EXPECT_EQ(s.maximum(), 70);
    // With single setters the end being set wins: 20 is below the minimum of 70, so the minimum
    // drops to 20 and takes the value along. In setRange the maximum gives way instead.
    s.setMaximum(20);
    EXPECT_EQ(s.minimum(), 20);
    EXPECT_EQ(s.value(), 20);
}

TEST_F(AbstractSliderTest, ValueIsBoundedAndRepeatsAreSilent)
{
    CkuvAbstractSlider s;
    Recorder r(&s);
    s.setValue(150);
    EXPECT_EQ(s.value(), 99);
    EXPECT_EQ(r.log, (Log{"moved:99", "value:99"}));
    r.log.clear();
    // This is cut to 99 again, which is already the value, so only the following call adds entries
    // to the log.
    s.setValue(150);
    s.setValue(-5);
    EXPECT_EQ(r.log, (Log{"moved:0", "value:0"}));
}

TEST_F(AbstractSliderTest, StepsAreStoredAsMagnitudes)
{
    CkuvAbstractSlider s;
    s.setSingleStep(-5);
    // INT_MIN has no positive counterpart in an int, so its magnitude is stored as INT_MAX.
    s.setPageStep(INT_MIN);
    EXPECT_EQ(s.singleStep(), 5);
    EXPECT_EQ(s.pageStep(), INT_MAX);
}

TEST_F(AbstractSliderTest, TrackingOffMovesOnlyThePositionUntilRelease)
{
    CkuvAbstractSlider s;
    s.setTracking(false);
    Recorder r(&s);
    s.setSliderDown(true);
    s.setSliderPosition(40);
    EXPECT_EQ(s.value(), 0);
    EXPECT_EQ(s.sliderPosition(), 40);
    s.setSliderDown(false);
    // "moved:40" comes from the drag and is not repeated on release. The value changes only after
    // "released" and the action signal.
    EXPECT_EQ(r.log, (Log{"pressed", "moved:40", "released", "action:7", "value:40"}));
    // Without a press, a release with a stale position still commits it.
    s.setSliderPosition(60);
    // Drops the "moved:60" entry, so the log shows the release alone. It has no "released" entry
    // because the slider was not down.
    r.log.clear();
    s.setSliderDown(false);
    EXPECT_EQ(r.log, (Log{"action:7", "value:60"}));
}

TEST_F(AbstractSliderTest, TrackingOnCommitsEveryMove)
{
    CkuvAbstractSlider s;
    Recorder r(&s);
    s.setSliderPosition(30);
    EXPECT_EQ(s.value(), 30);
    // Moving the position announces an action before the value changes, whereas setValue in the
    // bounding test logs none.
    EXPECT_EQ(r.log, (Log{"moved:30", "action:7", "value:30"}));
}

TEST_F(AbstractSliderTest, ActionsStepFromTheValueAndStopAtTheEnds)
{
    struct Case {
        int min, max, value, single, page;
        CkuvAbstractSlider::SliderAction action;
        int expected;
    } cases[] = {
        {0, 99, 95, 1, 10, CkuvAbstractSlider::SliderPageStepAdd, 99},
        {0, 99, 5, 1, 10, CkuvAbstractSlider::SliderPageStepSub, 0},
        {0, 99, 50, 3, 10, CkuvAbstractSlider::SliderSingleStepAdd, 53},
        {0, 99, 50, 3, 10, CkuvAbstractSlider::SliderSingleStepSub, 47},
        {0, 99, 50, 3, 10, CkuvAbstractSlider::SliderToMinimum, 0},
        {0, 99, 50, 3, 10, CkuvAbstractSlider::SliderToMaximum, 99},
        {0, 99, 50, 3, 10, CkuvAbstractSlider::SliderNoAction, 50},
        // Sums past the int range saturate instead of wrapping to the other end.
        {INT_MIN, INT_MAX, INT_MAX - 1, 1, INT_MAX, CkuvAbstractSlider::SliderPageStepAdd, INT_MAX},
        {INT_MIN, INT_MAX, INT_MIN + 1, 1, INT_MAX, CkuvAbstractSlider::SliderPageStepSub, INT_MIN},
        {INT_MIN, INT_MAX, INT_MAX, INT_MAX, 1, CkuvAbstractSlider::SliderSingleStepAdd, INT_MAX},
        {INT_MIN, INT_MAX, INT_MIN, INT_MAX, 1, CkuvAbstractSlider::SliderSingleStepSub, INT_MIN},
    };
    for (const Case &c : cases) {
        CkuvAbstractSlider s;
        // The range has to be set before the value: under the default range, INT_MAX - 1 would be
        // cut to 99.
        s.setRange(c.min, c.max);
        s.setValue(c.value);
        s.setSingleStep(c.single);
        s.setPageStep(c.page);
        // Connected after the setup, so the first entry in the log belongs to the action and not
        // to setRange or setValue.
        Recorder r(&s);
        s.triggerAction(c.action);
        EXPECT_EQ(s.value(), c.expected) << "action " << c.action << " from " << c.value;
        EXPECT_EQ(s.sliderPosition(), c.expected);
        ASSERT_FALSE(r.log.empty());
        // A step that changes the value logs the move first: 50 with a step of 3 starts with
        // "moved:53". Where the value stays, as with SliderNoAction or a step at the end of the
        // range, the action signal comes first.
        EXPECT_EQ(r.log.front(), c.expected == c.value ? "action:" + std::to_string(c.action) : "moved:" + std::to_string(c.expected));
    }
}

TEST_F(AbstractSliderTest, KeysMapToActions)
{
    // In these rows inverted appearance swaps the direction of 0x1012 and 0x1014, while inverted
    // controls swap 0x1013, 0x1015, 0x1016 and 0x1017. For example, 0x1016 gives 60 normally and
    // 40 with inverted controls.
    struct Case {
        int key;
        bool invertedAppearance, invertedControls;
        int expected; // from value 50, steps 1 and 10
    } cases[] = {
        {0x1010, false, false, 0},  {0x1011, false, false, 99}, {0x1012, false, false, 49},
        {0x1012, true, false, 51},  {0x1014, false, false, 51}, {0x1014, true, false, 49},
        {0x1013, false, false, 51}, {0x1013, false, true, 49},  {0x1015, false, false, 49},
        {0x1015, false, true, 51},  {0x1016, false, false, 60}, {0x1016, false, true, 40},
        {0x1017, false, false, 40}, {0x1017, false, true, 60},
    };
    for (const Case &c : cases) {
        CkuvAbstractSlider s;
        s.setValue(50);
        s.setInvertedAppearance(c.invertedAppearance);
        s.setInvertedControls(c.invertedControls);
        CkuvKeyEvent k(6, c.key, 0);
        s.event(&k);
        EXPECT_TRUE(k.isAccepted());
        EXPECT_EQ(s.value(), c.expected) << std::hex << c.key;
    }
    CkuvAbstractSlider s;
    CkuvKeyEvent other(6, 'a', 0, 'a');
    // A key without an action must end up not accepted, unlike the mapped keys above.
    s.event(&other);
    EXPECT_FALSE(other.isAccepted());
}

TEST_F(AbstractSliderTest, RepeatWaitsForTheThresholdThenUsesTheRepeatTime)
{
    CkuvAbstractSlider s;
    CkuvAbstractSliderPrivate *d = s.d_func();
    CkuvAbstractEventDispatcher *ed = CkuvAbstractEventDispatcher::instance();
    ASSERT_NE(ed, nullptr);
    s.setRepeatAction(CkuvAbstractSlider::SliderSingleStepAdd, 500, 50);
    EXPECT_EQ(s.repeatAction(), CkuvAbstractSlider::SliderSingleStepAdd);
    ASSERT_TRUE(d->repeatTimer.isActive());
    // Looks up the repeat timer among the slider's registered timers and returns its interval, or
    // -1 if it is not there. The id is read at each call, so the lookup still works if the timer
    // restarts under another id.
    auto interval = [&]() {
        for (const auto &t : ed->registeredTimers(&s))
            if (t.first == d->repeatTimer.timerId())
                return t.second;
        return -1;
    };
    EXPECT_EQ(interval(), 500);
    // Setting the repeat action only starts the timer; the first step waits for a tick.
    EXPECT_EQ(s.value(), 0);
    for (int i = 1; i <= 3; ++i) {
        // Ticks are delivered by hand, so the test does not wait in real time. The first one steps
        // to 1 and changes the interval from 500 to 50, and later ones keep 50.
        CkuvTimerEvent tick(d->repeatTimer.timerId());
        s.event(&tick);
        EXPECT_EQ(s.value(), i);
        EXPECT_EQ(interval(), 50);
    }
    // A foreign timer id does nothing.
    CkuvTimerEvent foreign(d->repeatTimer.timerId() + 1000);
    s.event(&foreign);
    EXPECT_EQ(s.value(), 3);
    s.setRepeatAction(CkuvAbstractSlider::SliderNoAction);
    EXPECT_FALSE(d->repeatTimer.isActive());
}

TEST_F(AbstractSliderTest, DisablingWhileDownReleasesAndStopsRepeat)
{
    CkuvAbstractSlider s;
    s.setRepeatAction(CkuvAbstractSlider::SliderPageStepAdd);
    s.setSliderDown(true);
    // Connected after the press, so "pressed" is not in the log.
    Recorder r(&s);
    s.setEnabled(false);
    EXPECT_FALSE(s.isSliderDown());
    EXPECT_FALSE(s.d_func()->repeatTimer.isActive());
    // The position never left the value, so the release has nothing to commit and no action or
    // value entry follows.
    EXPECT_EQ(r.log, (Log{"released"}));
}

TEST_F(AbstractSliderTest, OrientationTransposesTheDefaultPolicyOnly)
{
    CkuvAbstractSlider s;
    s.setSizePolicy(CkuvSizePolicy(CkuvSizePolicy::Fixed, CkuvSizePolicy::Expanding));
    // setSizePolicy marks the policy as the caller's own. Clearing the mark makes it count as a
    // default, which a change of orientation may transpose.
    s.setAttribute(KUV::WA_WState_OwnSizePolicy, false);
    s.setOrientation(KUV::Vertical);
    EXPECT_EQ(s.sizePolicy().horizontalPolicy(), CkuvSizePolicy::Expanding);
    EXPECT_EQ(s.sizePolicy().verticalPolicy(), CkuvSizePolicy::Fixed);
    // The transposed policy must still count as a default, or the next change of orientation would
    // leave it as it is.
    EXPECT_FALSE(s.testAttribute(KUV::WA_WState_OwnSizePolicy));
    // This time the mark stays set, so turning back to horizontal keeps Fixed; a transposed policy
    // would give Expanding.
    s.setSizePolicy(CkuvSizePolicy(CkuvSizePolicy::Fixed, CkuvSizePolicy::Expanding));
    s.setOrientation(KUV::Horizontal);
    EXPECT_EQ(s.sizePolicy().horizontalPolicy(), CkuvSizePolicy::Fixed);
}

TEST_F(AbstractSliderTest, PropertiesByName)
{
    CkuvAbstractSlider s;
    // setProperty takes the address of the value, so the variable's type has to match the
    // property: an int here, a bool for tracking.
    int v = 42;
    s.setProperty("value", &v);
    EXPECT_EQ(s.value(), 42);
    bool off = false;
    s.setProperty("tracking", &off);
    EXPECT_FALSE(s.hasTracking());
    int o = KUV::Vertical;
    s.setProperty("orientation", &o);
    EXPECT_EQ(s.orientation(), KUV::Vertical);
    std::string type;
    // The first slot points to where the answer is written: a string for a type name, an int when
    // pageStep is read below.
    void *args[] = {&type};
    EXPECT_TRUE(s.kuv_metacall(CkuvMetaProperty::TypeNameProperty, "orientation", args));
    EXPECT_EQ(type, "KUV::Orientation");
    int read = 0;
    void *rargs[] = {&read};
    EXPECT_TRUE(s.kuv_metacall(CkuvMetaProperty::ReadProperty, "pageStep", rargs));
    EXPECT_EQ(read, 10);
    EXPECT_TRUE(s.kuv_metacall(CkuvMetaProperty::ExistsProperty, "geometry", rargs));
}

} // namespace
