// The abstract scale widget, the abstract slider's value, step, key and drag rules, and the
// plot slider's layout, paging and drawing.
#include "kernel/kuvconnection.h"
#include "kernel/kuveventloop.h"
#include "painting/kuvpainter.h"
#include "plot/tests/plotprobe.h"
#include "plot/widgets/kuvplotabstractslider.h"
#include "plot/scales/kuvplotscaledraw.h"
#include "plot/scales/kuvplotscaleengine.h"
#include "plot/widgets/kuvplotslider.h"
#include "plot/scales/kuvplottransform.h"
#include "window/kuvwindowevents.h"
#include "window/styles/kuvpalette.h"
#include "plot/tests/plotwidgettest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace Zarvik;

// LeakSanitizer looks this hook up by its unmangled name, so it needs C linkage and must stay
// outside the anonymous namespace. Leaks with a frame in libfontconfig.so are dropped from the
// report; others still count.
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

// TEST_F pastes the fixture name into a class name, so it needs a plain identifier; the qualified
// plottest::WidgetTest would not compile there.
typedef plottest::WidgetTest PlotWidgetTest;

// Counts calls of the change hook, which lets a test tell a setter that altered the scale from one
// that did nothing.
class CountingScale : public CkuvPlotAbstractScale {
public:
    int changes = 0;

protected:
    void scaleChange() override { ++changes; }
};

// Drags anywhere left of x = 50; the value under the pointer is its x coordinate.
class TestSlider : public CkuvPlotAbstractSlider {
public:
    using CkuvPlotAbstractSlider::alignedValue;
    using CkuvPlotAbstractSlider::boundedValue;
    using CkuvPlotAbstractSlider::incrementedValue;
    using CkuvPlotAbstractSlider::keyPressEvent;
    using CkuvPlotAbstractSlider::mouseMoveEvent;
    using CkuvPlotAbstractSlider::mousePressEvent;
    using CkuvPlotAbstractSlider::mouseReleaseEvent;
    using CkuvPlotAbstractSlider::scaleMap;

protected:
    // Only x matters, and x = 50 itself is already outside: a press at 70 starts no drag.
    bool isScrollPosition(const CkuvPoint &pos) const override { return pos.x() < 50; }
    // No grab offset is applied, so a move to x = 20 gives exactly 20 on the default 0 to 100
    // scale.
    double scrolledTo(const CkuvPoint &pos) const override { return pos.x(); }
};

// Records the slider signals in order, as "name value".
struct SignalLog {
    std::vector<std::string> events;
    // The connected lambdas keep this log's address. Do not copy or move the log after this call,
    // and keep it alive for as long as the slider can emit.
    void watch(CkuvObject *slider)
    {
        for (const char *sig : {"valueChanged(double)", "sliderMoved(double)"}) {
            // Cuts the signature at the bracket: "valueChanged(double)" is logged as
            // "valueChanged".
            const std::string name = std::string(sig).substr(0, std::string(sig).find('('));
            CkuvConnection::connection(slider, sig, slider, std::function<void(double)>([this, name](double v) {
                                           char buf[64];
                                           // %g prints 20.0 as "20" and rounds to six significant
                                           // digits, so the tests can compare whole strings
                                           // without tripping over tiny floating-point errors.
                                           std::snprintf(buf, sizeof buf, "%s %g", name.c_str(), v);
                                           events.push_back(buf);
                                       }));
        }
        for (const char *sig : {"sliderPressed()", "sliderReleased()"}) {
            const std::string name = std::string(sig).substr(0, std::string(sig).find('('));
            CkuvConnection::connection(slider, sig, slider,
                                       std::function<void()>([this, name] { events.push_back(name); }));
        }
    }
    // Matches by prefix, so "valueChanged" counts those events whatever value follows the name.
    int count(const std::string &prefix) const
    {
        int n = 0;
        for (const std::string &e : events)
            n += e.compare(0, prefix.size(), prefix) == 0;
        return n;
    }
};

CkuvKeyEvent key(int code) { return CkuvKeyEvent(6, code, 0); }
// The tests pass type 2 for a press, 5 for a move and 3 for a release. The same point serves as
// both positions.
CkuvMouseEvent mouse(int type, int x, int y) { return CkuvMouseEvent(type, CkuvPoint(x, y), CkuvPoint(x, y), 1, 1, 0); }

CkuvPlotTickList majors(const CkuvPlotScaleDiv &div) { return div.ticks(CkuvPlotScaleDiv::MajorTick); }

} // namespace

TEST_F(PlotWidgetTest, AbstractScaleDefaultsAndRescaling)
{
    CountingScale s;
    EXPECT_TRUE(s.inherits("CkuvPlotAbstractScale"));
    EXPECT_EQ(s.lowerBound(), 0);
    EXPECT_EQ(s.upperBound(), 100);
    // At most 5 major steps over a range of 100 gives a step of 20, hence six ticks, since both
    // ends get one.
    EXPECT_EQ(majors(s.scaleDiv()), (CkuvPlotTickList() << 0 << 20 << 40 << 60 << 80 << 100));
    EXPECT_EQ(s.scaleMaxMajor(), 5);
    EXPECT_EQ(s.scaleMaxMinor(), 3);
    EXPECT_EQ(s.scaleStepSize(), 0);

    // 5 is already the limit, so the hook must stay silent; the next call, with 10, must fire it
    // once.
    s.setScaleMaxMajor(5);
    EXPECT_EQ(s.changes, 0);
    s.setScaleMaxMajor(10);
    EXPECT_EQ(s.changes, 1);
    s.setScaleMaxMajor(5);
    // A step size other than 0 takes the place of the automatic step: 25 gives five ticks where
    // the limit of 5 alone gave a step of 20.
    s.setScaleStepSize(25);
    EXPECT_EQ(majors(s.scaleDiv()), (CkuvPlotTickList() << 0 << 25 << 50 << 75 << 100));

    // A reversed scale keeps its bounds as given, while minimum() and maximum() return them
    // sorted. The ticks run in the direction of the scale, from 100 down to 0.
    s.setScale(100, 0);
    EXPECT_EQ(s.lowerBound(), 100);
    EXPECT_EQ(s.upperBound(), 0);
    EXPECT_EQ(s.minimum(), 0);
    EXPECT_EQ(s.maximum(), 100);
    EXPECT_EQ(majors(s.scaleDiv()).first(), 100);
    EXPECT_EQ(majors(s.scaleDiv()).last(), 0);

    // Equal divisions do not announce a change.
    const int before = s.changes;
    // Both overloads are tried, the interval and the ready-made division. The count is compared
    // with a saved value because the earlier calls have already raised it.
    s.setScale(CkuvPlotInterval(100, 0));
    s.setScale(s.scaleDiv());
    EXPECT_EQ(s.changes, before);

    CkuvPlotScaleEngine *engine = s.scaleEngine();
    // A null engine is ignored and the current one stays in place.
    s.setScaleEngine(nullptr);
    EXPECT_EQ(s.scaleEngine(), engine);
    s.setScaleEngine(new CkuvPlotLogScaleEngine(10));
    // The step of 25 set above would still apply to the new engine; 0 hands the choice back to it.
    s.setScaleStepSize(0);
    s.setScale(1, 1000);
    const CkuvPlotTickList logTicks = majors(s.scaleDiv());
    // ASSERT rather than EXPECT, because the loop below indexes four ticks: 1, 10, 100 and 1000.
    ASSERT_EQ(logTicks.size(), 4);
    // The tolerance grows with the tick, so 1 and 1000 are held to the same relative precision.
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(logTicks.at(i), std::pow(10.0, i), 1e-9 * std::pow(10.0, i));
    ASSERT_NE(s.scaleMap().transformation(), nullptr);
    // 100 is two of the three decades between 1 and 1000, so 66.67 pixels, rounded to 67.
    EXPECT_EQ(s.transform(100), 67); // two thirds of the default 100 pixels
}

// Any holder of a scale widget reads its scale draw, whichever control it is.
TEST_F(PlotWidgetTest, AbstractScaleDrawIsReadThroughTheBase)
{
    CkuvPlotSlider slider;
    // The const and the non-const accessor are both read through the base, and both must give the
    // slider's own scale draw.
    CkuvPlotAbstractScale &scale = slider;
    const CkuvPlotAbstractScale &constScale = slider;
    EXPECT_EQ(scale.abstractScaleDraw(), slider.scaleDraw());
    EXPECT_EQ(constScale.abstractScaleDraw(), slider.scaleDraw());
    scale.setScale(0, 40);
    EXPECT_EQ(constScale.abstractScaleDraw()->scaleDiv(), scale.scaleDiv());
    EXPECT_EQ(majors(scale.abstractScaleDraw()->scaleDiv()).last(), 40);
}

TEST_F(PlotWidgetTest, AbstractScaleProperties)
{
    CountingScale s;
    int minor = 3;
    // The first slot of the argument array points at the value: read from there on a write, filled
    // in by a query such as the type name below.
    void *argv[] = {&minor};
    // Writing the value the property already has is still reported as handled, but it must not
    // announce a change.
    ASSERT_TRUE(s.kuv_metacall(CkuvMetaProperty::WriteProperty, "scaleMaxMinor", argv));
    EXPECT_EQ(s.changes, 0);
    std::string type;
    void *targv[] = {&type};
    ASSERT_TRUE(s.kuv_metacall(CkuvMetaProperty::TypeNameProperty, "scaleStepSize", targv));
    EXPECT_EQ(type, "double");
    EXPECT_TRUE(s.setProperty("upperBound", CkuvVariant(50.0)));
    EXPECT_EQ(s.upperBound(), 50);
    EXPECT_EQ(s.property("lowerBound").toDouble(), 0.0);
    // Widget properties still answer.
    EXPECT_TRUE(s.findProperty("geometry"));
    // A read with no argument array has nowhere to put its result, so it must return false.
    EXPECT_FALSE(s.kuv_metacall(CkuvMetaProperty::ReadProperty, "scaleMaxMajor", nullptr));
}

TEST_F(PlotWidgetTest, SliderValueIsBoundedAndAnnouncedOnce)
{
    TestSlider s;
    SignalLog log;
    log.watch(&s);
    EXPECT_FALSE(s.isValid());
    EXPECT_EQ(s.value(), 0.0);
    EXPECT_EQ(s.focusPolicy(), KUV::StrongFocus);
    // An invalid slider already reports 0.0, yet the first setValue(0.0) announces because it
    // makes the slider valid. The second changes nothing and stays silent.
    s.setValue(0.0);
    s.setValue(0.0);
    EXPECT_EQ(log.events, (std::vector<std::string>{"valueChanged 0"}));
    EXPECT_TRUE(s.isValid());
    s.setValue(150);
    EXPECT_EQ(s.value(), 100);
    EXPECT_EQ(log.count("valueChanged"), 2);
    // Losing validity counts as a change of value and is announced, but only on the actual
    // transition.
    s.setValid(false);
    EXPECT_EQ(log.count("valueChanged"), 3);
    s.setValid(false);
    EXPECT_EQ(log.count("valueChanged"), 3);

    s.setReadOnly(true);
    EXPECT_EQ(s.focusPolicy(), KUV::NoFocus);
    s.setReadOnly(false);
    EXPECT_EQ(s.focusPolicy(), KUV::StrongFocus);

    // Shrinking the scale pulls the value in and announces it.
    s.setValue(80);
    log.events.clear();
    s.setScale(0, 50);
    EXPECT_EQ(s.value(), 50);
    EXPECT_EQ(log.events, (std::vector<std::string>{"valueChanged 50"}));
}

TEST_F(PlotWidgetTest, SliderKeysStepTheValue)
{
    // With 100 steps on 0 to 100 an arrow key moves by 1 and a page key by 10: page down from 5
    // gives -5, which is bounded to 0. In the last row 33.3 + 1 = 34.3, which aligns to 34.
    struct Case {
        double start;
        int key;
        bool invertedControls;
        unsigned totalSteps;
        double expected;
    } cases[] = {
        {0, 0x1013, false, 100, 1},    // up: one single step
        {5, 0x1017, false, 100, 0},    // page down, bounded at the minimum
        {50, 0x1016, false, 100, 60},  // page up
        {50, 0x1016, true, 100, 40},   // inverted controls
        {50, 0x1015, true, 100, 51},   // down, inverted
        {50, 0x1012, false, 100, 49},  // left
        {50, 0x1014, false, 100, 51},  // right
        {50, 0x1013, false, 0, 50},    // no steps: arrows do nothing
        {50, 0x1010, false, 0, 0},     // home still works
        {50, 0x1011, false, 0, 100},   // end too
        {33.3, 0x1013, false, 100, 34} // stepping aligns to the grid
    };
    for (const Case &c : cases) {
        TestSlider s;
        s.setValue(c.start);
        s.setInvertedControls(c.invertedControls);
        s.setTotalSteps(c.totalSteps);
        // The log is attached after the setup, so the signal from setValue() above is not counted.
        SignalLog log;
        log.watch(&s);
        CkuvKeyEvent k = key(c.key);
        s.keyPressEvent(&k);
        EXPECT_DOUBLE_EQ(s.value(), c.expected) << c.start << " key " << c.key;
        // A key that leaves the value where it was must not emit sliderMoved, as with the arrow
        // key at zero steps.
        EXPECT_EQ(log.count("sliderMoved"), c.expected != c.start ? 1 : 0);
    }

    TestSlider s;
    s.setValue(50);
    SignalLog log;
    log.watch(&s);
    CkuvKeyEvent up = key(0x1013);
    s.setTracking(false); // keys announce whatever the tracking
    s.keyPressEvent(&up);
    // Keys emit sliderMoved before valueChanged; paging with the mouse does it the other way
    // round, as PlotSliderPagesAndDrags shows.
    EXPECT_EQ(log.events, (std::vector<std::string>{"sliderMoved 51", "valueChanged 51"}));
    CkuvKeyEvent other = key('a');
    s.keyPressEvent(&other);
    EXPECT_FALSE(other.isAccepted());

    // An inverted scale turns the horizontal keys round.
    TestSlider inv;
    // With 100 at the left end, the left key moves towards larger values, so 50 becomes 51.
    inv.setScale(100, 0);
    inv.setValue(50);
    CkuvKeyEvent left = key(0x1012);
    inv.keyPressEvent(&left);
    EXPECT_DOUBLE_EQ(inv.value(), 51);
}

TEST_F(PlotWidgetTest, SliderWrappingAndAlignment)
{
    TestSlider s;
    s.setWrapping(true);
    // The default paint distance (100) is no multiple of 5760: past one end is the other end.
    EXPECT_EQ(s.boundedValue(101), 0);
    EXPECT_EQ(s.boundedValue(-1), 100);
    s.setValue(100);
    EXPECT_EQ(s.incrementedValue(100, 1), 0);
    // A distance of 0 wraps modulo the range.
    const_cast<CkuvPlotScaleMap &>(s.scaleMap()).setPaintInterval(0, 0);
    // Wrapping modulo the range of 100: 130 - 100 = 30, and below, -30 + 100 = 70.
    EXPECT_DOUBLE_EQ(s.boundedValue(130), 30);
    EXPECT_DOUBLE_EQ(s.boundedValue(-30), 70);
    const_cast<CkuvPlotScaleMap &>(s.scaleMap()).setPaintInterval(0, 5760);
    // 5760 is a multiple of 5760, so the modulo rule holds here too: 250 - 200 = 50, not the
    // opposite end.
    EXPECT_DOUBLE_EQ(s.boundedValue(250), 50);

    TestSlider a;
    // 100 steps over a range of 2 make a grid of 0.02, so 0.0249 aligns to 0.02. Values a rounding
    // error away from 0 or the upper bound must come out as exactly 0 and 1, hence the exact
    // comparisons.
    a.setScale(-1, 1);
    EXPECT_EQ(a.alignedValue(1e-17), 0.0);
    EXPECT_NEAR(a.alignedValue(0.0249), 0.02, 1e-12);
    EXPECT_EQ(a.alignedValue(1 - 1e-15), 1.0);
    // Without steps there is no grid, and the value passes through unaligned.
    a.setTotalSteps(0);
    EXPECT_EQ(a.alignedValue(0.0249), 0.0249);

    // A log scale steps on the transformed grid.
    TestSlider log;
    log.setScaleEngine(new CkuvPlotLogScaleEngine(10));
    log.setScale(1, 1000);
    // Three steps over three decades make each step one decade, so one step up from 10 is 100. A
    // linear grid would have stepped by 333.
    log.setTotalSteps(3);
    EXPECT_NEAR(log.incrementedValue(10, 1), 100, 1e-9);
}

TEST_F(PlotWidgetTest, SliderDragProtocol)
{
    TestSlider s;
    // The press below is at x = 10, the value set here, so pressing by itself moves nothing.
    s.setValue(10);
    s.setTracking(false);
    SignalLog log;
    log.watch(&s);
    CkuvMouseEvent press = mouse(2, 10, 0), move = mouse(5, 20, 0), move2 = mouse(5, 30, 0), release = mouse(3, 30, 0);
    s.mousePressEvent(&press);
    CkuvKeyEvent up = key(0x1013);
    s.keyPressEvent(&up); // ignored while dragging
    s.mouseMoveEvent(&move);
    s.mouseMoveEvent(&move2);
    s.mouseReleaseEvent(&release);
    // With tracking off, the one valueChanged comes at release, after the last move and before
    // sliderReleased. The missing "sliderMoved 11" shows that the key was ignored.
    EXPECT_EQ(log.events, (std::vector<std::string>{"sliderPressed", "sliderMoved 20", "sliderMoved 30",
                                                    "valueChanged 30", "sliderReleased"}));

    // Tracking on: every move announces the value.
    log.events.clear();
    s.setTracking(true);
    CkuvMouseEvent press2 = mouse(2, 30, 0), move3 = mouse(5, 40, 0), release2 = mouse(3, 40, 0);
    s.mousePressEvent(&press2);
    s.mouseMoveEvent(&move3);
    s.mouseReleaseEvent(&release2);
    // 40 was already announced during the move, so the release must not announce it again.
    EXPECT_EQ(log.events, (std::vector<std::string>{"sliderPressed", "sliderMoved 40", "valueChanged 40",
                                                    "sliderReleased"}));

    // Off the draggable part, or with equal bounds, nothing starts.
    log.events.clear();
    CkuvMouseEvent off = mouse(2, 70, 0);
    s.mousePressEvent(&off);
    s.mouseMoveEvent(&move);
    // Collapsing the scale can itself change the value, so the checks below count only presses and
    // moves.
    s.setScale(5, 5);
    CkuvMouseEvent on = mouse(2, 10, 0);
    s.mousePressEvent(&on);
    s.mouseMoveEvent(&move);
    EXPECT_EQ(log.count("sliderPressed"), 0);
    EXPECT_EQ(log.count("sliderMoved"), 0);

    // Read-only sliders pass input on.
    TestSlider ro;
    ro.setValue(1);
    ro.setReadOnly(true);
    CkuvMouseEvent p = mouse(2, 10, 0);
    ro.mousePressEvent(&p);
    EXPECT_FALSE(p.isAccepted());
    CkuvKeyEvent k = key(0x1013);
    ro.keyPressEvent(&k);
    EXPECT_FALSE(k.isAccepted());
    EXPECT_EQ(ro.value(), 1);
}

namespace {

// Makes the protected mouse handlers and drawSlider() public, so the tests can call them directly
// without the event loop.
class ProbeSlider : public CkuvPlotSlider {
public:
    using CkuvPlotSlider::CkuvPlotSlider;
    using CkuvPlotSlider::drawSlider;
    using CkuvPlotSlider::mouseMoveEvent;
    using CkuvPlotSlider::mousePressEvent;
    using CkuvPlotSlider::mouseReleaseEvent;
};

} // namespace

TEST_F(PlotWidgetTest, PlotSliderDefaultsAndSetters)
{
    ProbeSlider s(&top);
    EXPECT_TRUE(s.inherits("CkuvPlotSlider"));
    EXPECT_TRUE(s.inherits("CkuvPlotAbstractSlider"));
    EXPECT_EQ(s.orientation(), KUV::Vertical);
    EXPECT_TRUE(s.hasTrough());
    EXPECT_FALSE(s.hasGroove());
    EXPECT_EQ(s.borderWidth(), 2);
    EXPECT_EQ(s.spacing(), 4);
    EXPECT_EQ(s.scalePosition(), CkuvPlotSlider::TrailingScale);
    EXPECT_EQ(s.scaleDraw()->alignment(), CkuvPlotScaleDraw::LeftScale);
    EXPECT_FALSE(s.handleSize().isValid());
    // Unlike the abstract slider, which starts out invalid, the plot slider starts valid at 0.
    EXPECT_TRUE(s.isValid());
    EXPECT_EQ(s.value(), 0.0);
    EXPECT_EQ(s.sizePolicy().word() & 0xff, 0x70u);
    // The policy the slider gives itself must not be marked as one set from outside.
    EXPECT_FALSE(s.testAttribute(KUV::WA_WState_OwnSizePolicy));

    // Intervals under 50 are raised to 50; below, a negative border or spacing becomes 0.
    s.setUpdateInterval(10);
    EXPECT_EQ(s.updateInterval(), 50);
    s.setBorderWidth(-3);
    EXPECT_EQ(s.borderWidth(), 0);
    s.setSpacing(-1);
    EXPECT_EQ(s.spacing(), 0);

    // NoScale still picks an alignment: the same one as LeadingScale when horizontal, but as
    // TrailingScale when vertical.
    struct Align {
        KUV::Orientation orientation;
        CkuvPlotSlider::ScalePosition position;
        int alignment;
    } aligns[] = {{KUV::Horizontal, CkuvPlotSlider::NoScale, 0}, {KUV::Horizontal, CkuvPlotSlider::LeadingScale, 0},
                  {KUV::Horizontal, CkuvPlotSlider::TrailingScale, 1}, {KUV::Vertical, CkuvPlotSlider::NoScale, 2},
                  {KUV::Vertical, CkuvPlotSlider::LeadingScale, 3}, {KUV::Vertical, CkuvPlotSlider::TrailingScale, 2}};
    for (const Align &a : aligns) {
        s.setOrientation(a.orientation);
        s.setScalePosition(a.position);
        EXPECT_EQ(int(s.scaleDraw()->alignment()), a.alignment) << a.orientation << " " << a.position;
    }
    // Turning the slider turned its size policy.
    EXPECT_EQ(s.sizePolicy().word() & 0xff, 0x70u);
    s.setOrientation(KUV::Horizontal);
    EXPECT_EQ(s.sizePolicy().word() & 0xff, 0x07u);

    // Properties by name.
    EXPECT_TRUE(s.setProperty("groove", CkuvVariant(true)));
    EXPECT_TRUE(s.hasGroove());
    EXPECT_TRUE(s.setProperty("totalSteps", CkuvVariant(20)));
    EXPECT_EQ(s.totalSteps(), 20u);
    EXPECT_EQ(s.property("spacing").toInt(), 0);
}

TEST_F(PlotWidgetTest, PlotSliderLayoutAndHints)
{
    ProbeSlider s(KUV::Horizontal, &top);
    // Without a scale, the numbers below depend only on the handle, the border and the widget
    // size.
    s.setScalePosition(CkuvPlotSlider::NoScale);
    place(s, 200, 40);
    // Horizontal with a trough: a 32 x 16 handle in a slider 16 + 2 * 2 high at the top.
    EXPECT_EQ(s.sliderRect(), CkuvRect(0, 0, 200, 20));
    // The scale spans the travel of the handle's centre: the width less one handle length and two
    // borders of 2, so 164.
    EXPECT_EQ(s.scaleDraw()->length(), 200 - 32 - 4);
    EXPECT_EQ(s.scaleDraw()->pos().x(), 0 + 2 + 16 - 1);
    s.setValue(0);
    const CkuvRect h0 = s.handleRect();
    EXPECT_EQ(h0.size(), CkuvSize(32, 16));
    // The handle is centred on the scale start at 17, so at value 0 its left edge is at 2, just
    // inside the border.
    EXPECT_EQ(h0.left(), 17 - 15);
    s.setValue(100);
    // right() is the last pixel inside the rectangle, hence the extra 1: at value 100 the handle
    // ends at 197, against the right border.
    EXPECT_EQ(s.handleRect().right(), 200 - 1 - 2);

    // Without a trough the handle turns and the border takes no room.
    s.setTrough(false);
    s.setBorderWidth(5);
    place(s, 201, 40);
    EXPECT_EQ(s.handleRect().size(), CkuvSize(16, 32));
    EXPECT_EQ(s.sliderRect().height(), 32);

    // A bad handle size falls back to the default.
    s.setHandleSize(CkuvSize(0, 20));
    EXPECT_EQ(s.handleRect().size(), CkuvSize(16, 32));
    s.setHandleSize(CkuvSize(10, 20));
    EXPECT_EQ(s.handleRect().size(), CkuvSize(10, 20));

    ProbeSlider v;
    v.setScalePosition(CkuvPlotSlider::NoScale);
    EXPECT_EQ(v.minimumSizeHint(), CkuvSize(16 + 4, 84));
    ProbeSlider h(KUV::Horizontal);
    // Only a lower limit is checked, because this slider still has its scale, which may ask for
    // more room.
    EXPECT_GE(h.minimumSizeHint().width(), 84);

    // An invalid slider has no handle.
    v.setValid(false);
    EXPECT_TRUE(v.handleRect().isNull());
}

TEST_F(PlotWidgetTest, PlotSliderPagesAndDrags)
{
    ProbeSlider s(KUV::Horizontal, &top);
    s.setScalePosition(CkuvPlotSlider::NoScale);
    place(s, 200, 20);
    s.setValue(50);
    SignalLog log;
    log.watch(&s);
    // The handle sits in the middle; a press left of it pages down at once.
    CkuvMouseEvent press = mouse(2, 10, 10);
    s.mousePressEvent(&press);
    EXPECT_EQ(s.value(), 40);
    // Paging emits no sliderPressed; that signal is kept for grabbing the handle.
    EXPECT_EQ(log.events, (std::vector<std::string>{"valueChanged 40", "sliderMoved 40"}));
    // While held, the repeat timer pages again (bounded wait, nothing timed).
    CkuvEventLoop loop;
    // Three moves means the press itself and two timer repeats. The loop gives up after 200 waits
    // of at most 50 ms, about 10 seconds. Three pages of 10 from 50 explain the limit of 20 below.
    for (int i = 0; i < 200 && log.count("sliderMoved") < 3; ++i)
        loop.processEvents(CkuvEventLoop::WaitForEvents, 50);
    EXPECT_GE(log.count("sliderMoved"), 3);
    CkuvMouseEvent release = mouse(3, 10, 10);
    s.mouseReleaseEvent(&release);
    const double released = s.value();
    EXPECT_LE(released, 20);

    // Tracking off: moves only while held, one valueChanged at release.
    log.events.clear();
    s.setTracking(false);
    s.setValue(50);
    // setValue() announces even with tracking off, so the log is cleared a second time.
    log.events.clear();
    CkuvMouseEvent right = mouse(2, 195, 10);
    s.mousePressEvent(&right);
    CkuvMouseEvent up = mouse(3, 195, 10);
    s.mouseReleaseEvent(&up);
    EXPECT_EQ(log.events, (std::vector<std::string>{"sliderMoved 60", "valueChanged 60"}));

    // A press on the handle drags and does not page.
    log.events.clear();
    s.setTracking(true);
    const CkuvPoint centre = s.handleRect().center();
    // The handle is grabbed 3 pixels off its centre. That offset is kept during the drag, so the
    // press must not make the value jump.
    CkuvMouseEvent grab = mouse(2, centre.x() + 3, 10);
    s.mousePressEvent(&grab);
    EXPECT_EQ(s.value(), 60);
    CkuvMouseEvent drag = mouse(5, centre.x() + 3 + 34, 10);
    s.mouseMoveEvent(&drag);
    CkuvMouseEvent drop = mouse(3, centre.x() + 3 + 34, 10);
    s.mouseReleaseEvent(&drop);
    EXPECT_EQ(log.count("sliderPressed"), 1);
    EXPECT_EQ(log.count("sliderReleased"), 1);
    // 34 pixels on a 164 pixel scale are about 20.7 units, so roughly 80.7 from 60. The tolerance
    // of 1 leaves room for alignment to the step grid.
    EXPECT_NEAR(s.value(), 60 + 34 * 100.0 / 164, 1.0);
}

TEST_F(PlotWidgetTest, PlotSliderDrawsTroughGrooveAndHandle)
{
    ProbeSlider s(KUV::Horizontal, &top);
    s.setScalePosition(CkuvPlotSlider::NoScale);
    s.setGroove(true);
    place(s, 200, 24);
    s.setValue(50);
    CkuvImage image(200, 24, KUV::FormatArgb32);
    // Starting from transparent pixels, a spot the slider fails to paint cannot pass for a palette
    // colour.
    image.fill(CkuvRgba(0, 0, 0, 0));
    {
        // The inner block destroys the painter, which ends painting before the image is saved and
        // its pixels are read.
        CkuvPainter p(&image);
        s.drawSlider(&p, s.sliderRect());
    }
    plottest::keepPng(image, "slider");
    // The expected colours come from the application palette, so the checks hold only while the
    // slider has no palette of its own.
    const CkuvPalette pal = CkuvApplication::palette();
    auto argb = [](const CkuvBrush &b) { return b.color().rgba(); };
    const kuint32 mid = argb(pal.brush(CkuvPalette::Current, CkuvPalette::Mid));
    const kuint32 button = argb(pal.brush(CkuvPalette::Current, CkuvPalette::Button));
    const kuint32 dark = argb(pal.brush(CkuvPalette::Current, CkuvPalette::Dark));
    // Reads one pixel as a 32-bit value, which fits only a 32-bit format such as the one chosen
    // above. Coordinates are not checked against the image size.
    auto px = [&](int x, int y) { return reinterpret_cast<const kuint32 *>(image.scanLine(y))[x]; };
    EXPECT_EQ(px(5, 4), mid);       // trough, outside the groove
    // Near the middle of the 20 pixel high slider and well left of the handle, which sits around x
    // = 100 at value 50.
    EXPECT_EQ(px(40, 9), dark);     // groove
    const CkuvRect h = s.handleRect();
    // Four pixels in from the corner, to hit the handle's face and not its raised edge.
    EXPECT_EQ(px(h.left() + 4, h.top() + 4), button);
    EXPECT_EQ(px(20, 0), argb(pal.brush(CkuvPalette::Current, CkuvPalette::Dark))); // sunken: dark top edge
}
