// The thermometer, the wheel and the arrow button, and a contact sheet of every dial-type
// control at three values and disabled.
#include "kernel/kuvevent.h"
#include "plot/dials/kuvplotanalogclock.h"
#include "plot/dials/kuvplotarrowbutton.h"
#include "plot/dials/kuvplotcompass.h"
#include "plot/dials/kuvplotcompassrose.h"
#include "plot/dials/kuvplotdial.h"
#include "plot/dials/kuvplotdialneedle.h"
#include "plot/dials/kuvplothandwheel.h"
#include "plot/dials/kuvplotthermo.h"
#include "plot/dials/kuvplotwheel.h"
#include "plot/scales/kuvplotcolormap.h"
#include "plot/scales/kuvplotmath.h"
#include "plot/scales/kuvplotscaledraw.h"
#include "plot/tests/dials/dialprobe.h"
#include "window/styles/kuvbasestyle.h"
#include "window/styles/kuvpalette.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>

using namespace Zarvik;
using namespace dialtest;

extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

typedef plottest::WidgetTest BarTest;

const kuint32 Red = 0xffff0000u, Blue = 0xff0000ffu, White = 0xffffffffu;

// A wheel on a clock the test moves by hand.
class ClockedWheel : public CkuvPlotWheel {
public:
    using CkuvPlotWheel::CkuvPlotWheel;
    long long now = 1000;
    using CkuvPlotWheel::flyingTimerId;
    void tick()
    {
        CkuvTimerEvent e(flyingTimerId());
        CkuvApplicationPlus::sendEvent(this, &e);
    }

protected:
    long long clockMs() const override { return now; }
};

CkuvPalette probePalette(const CkuvPalette &base)
{
    CkuvPalette pal = base;
    pal.setBrush(CkuvPalette::All, CkuvPalette::Base, CkuvBrush(CkuvRgba(255, 255, 255)));
    pal.setBrush(CkuvPalette::All, CkuvPalette::ButtonText, CkuvBrush(CkuvRgba(255, 0, 0)));
    pal.setBrush(CkuvPalette::All, CkuvPalette::Highlight, CkuvBrush(CkuvRgba(0, 0, 255)));
    return pal;
}

} // namespace

TEST_F(BarTest, ThermoSettingsAndSizeHint)
{
    CkuvPlotThermo t(&top);
    EXPECT_EQ(t.orientation(), KUV::Vertical);
    EXPECT_EQ(t.scalePosition(), CkuvPlotThermo::TrailingScale);
    EXPECT_EQ(t.pipeWidth(), 10);
    EXPECT_EQ(t.borderWidth(), 2);
    EXPECT_EQ(t.spacing(), 3);
    t.setPipeWidth(0);
    EXPECT_EQ(t.pipeWidth(), 10);
    t.setSpacing(-5);
    EXPECT_EQ(t.spacing(), 0);
    t.setAlarmEnabled(false);
    t.setAlarmLevel(70);
    EXPECT_TRUE(t.alarmEnabled());
    t.setScalePosition(CkuvPlotThermo::NoScale);
    EXPECT_EQ(t.minimumSizeHint(), CkuvSize(14, 204));
    t.setOrientation(KUV::Horizontal);
    EXPECT_EQ(t.minimumSizeHint(), CkuvSize(204, 14));
}

// Pixel probes of the fill level: liquid below the value's position, base above it, the
// alarm brush beyond the alarm level.
TEST_F(BarTest, ThermoFillsToTheValue)
{
    CkuvPlotThermo t(&top);
    t.setPalette(probePalette(t.palette()));
    plottest::WidgetTest::place(t, 60, 220);
    const CkuvRect pipe = t.pipeRect();
    const int x = (pipe.left() + pipe.right()) / 2;
    auto y = [&t](double v) { return plotRound(t.scaleDraw()->scaleMap().transform(v)); };
    EXPECT_EQ(y(0), pipe.bottom());
    EXPECT_EQ(y(100), pipe.top());

    // No liquid at the scale's start.
    CkuvImage image = picture(t);
    EXPECT_EQ(px(image, x, pipe.bottom()), White);

    for (double v : {25.0, 50.0, 90.0}) {
        t.setValue(v);
        image = picture(t);
        EXPECT_EQ(px(image, x, y(v) + 2), Red) << v;
        EXPECT_EQ(px(image, x, y(v) - 2), White) << v;
        EXPECT_EQ(px(image, x, pipe.bottom()), Red) << v;
    }
    t.setAlarmLevel(70);
    image = picture(t);
    plottest::keepPng(image, "thermo_alarm");
    EXPECT_EQ(px(image, x, y(80)), Blue);
    EXPECT_EQ(px(image, x, y(60)), Red);
    EXPECT_EQ(px(image, x, y(95)), White);

    // From a custom origin down to a value below it.
    t.setAlarmEnabled(false);
    t.setOriginMode(CkuvPlotThermo::OriginCustom);
    t.setOrigin(50);
    t.setValue(20);
    image = picture(t);
    EXPECT_EQ(px(image, x, y(35)), Red);
    EXPECT_EQ(px(image, x, y(60)), White);
    EXPECT_EQ(px(image, x, y(10)), White);

    // A colour map paints the liquid and nothing beyond it.
    t.setColorMap(new CkuvPlotLinearColorMap(CkuvRgba(0, 0, 255), CkuvRgba(0, 255, 0)));
    t.setOriginMode(CkuvPlotThermo::OriginMinimum);
    t.setValue(60);
    image = picture(t);
    plottest::keepPng(image, "thermo_colormap");
    EXPECT_EQ(px(image, x, y(70)), White);
    EXPECT_NE(px(image, x, y(30)), White);
    EXPECT_NE(px(image, x, y(30)), Red);
    // From the value's row down to, not onto, the origin's row at the liquid's bottom edge.
    EXPECT_NE(px(image, x, y(60)), White);
    EXPECT_NE(px(image, x, pipe.bottom() - 1), White);
    EXPECT_EQ(px(image, x, pipe.bottom()), White);
}

// Lying down with a colour map the liquid stops short of its right edge; with contents
// margins the pipe's near side (left of an upright pipe with the scale on its right, top of
// a lying one with the scale below) stays counted from the widget's own edge.
TEST_F(BarTest, ThermoColourMapEdgeAndPipeWithMargins)
{
    CkuvPlotThermo t(&top);
    t.setPalette(probePalette(t.palette()));
    t.setOrientation(KUV::Horizontal);
    t.setScalePosition(CkuvPlotThermo::LeadingScale);
    t.setColorMap(new CkuvPlotLinearColorMap(CkuvRgba(0, 0, 255), CkuvRgba(0, 255, 0)));
    t.setValue(60);
    plottest::WidgetTest::place(t, 220, 60);
    CkuvRect pipe = t.pipeRect();
    EXPECT_EQ(pipe.top(), 2);
    auto x = [&t](double v) { return plotRound(t.scaleDraw()->scaleMap().transform(v)); };
    const int y = (pipe.top() + pipe.bottom()) / 2;
    CkuvImage image = picture(t);
    plottest::keepPng(image, "thermo_colormap_horizontal");
    EXPECT_EQ(x(0), pipe.left());
    EXPECT_NE(px(image, pipe.left(), y), White);
    EXPECT_NE(px(image, x(60) - 1, y), White);
    EXPECT_EQ(px(image, x(60), y), White);

    t.setContentsMargins(10, 10, 10, 10);
    EXPECT_EQ(t.pipeRect().top(), 2);
    EXPECT_EQ(t.pipeRect().left(), 10 + pipe.left());
    t.hide();

    CkuvPlotThermo u(&top);
    u.setPalette(probePalette(u.palette()));
    u.setScalePosition(CkuvPlotThermo::LeadingScale);
    u.setContentsMargins(10, 10, 10, 10);
    u.setValue(50);
    plottest::WidgetTest::place(u, 60, 240);
    pipe = u.pipeRect();
    EXPECT_EQ(pipe.left(), 2);
    EXPECT_EQ(pipe.right(), 11);
    image = picture(u);
    plottest::keepPng(image, "thermo_margins");
    const int low = plotRound(u.scaleDraw()->scaleMap().transform(20));
    for (int col : {2, 6, 11})
        EXPECT_EQ(px(image, col, low), Red) << col;
    EXPECT_NE(px(image, 13, low), Red);
}

// The colour-map walk runs through the ticks in scale order, so each tick's row keeps the
// colour of the tick itself rather than that of a later pass over the row.
TEST_F(BarTest, ThermoColourMapRowsOfTicksTakeTheTickColour)
{
    CkuvPlotThermo t(&top);
    t.setPalette(probePalette(t.palette()));
    CkuvPlotLinearColorMap *cm = new CkuvPlotLinearColorMap(CkuvRgba(0, 0, 255), CkuvRgba(255, 0, 0));
    t.setColorMap(cm);
    t.setValue(100);
    plottest::WidgetTest::place(t, 80, 60);
    const CkuvImage image = picture(t);
    plottest::keepPng(image, "thermo_colormap_ticks");
    const CkuvPlotScaleMap &map = t.scaleDraw()->scaleMap();
    const CkuvPlotInterval interval = t.scaleDiv().interval().normalized();
    const CkuvRect liquid = t.fillRect(t.pipeRect());
    const int x = (liquid.left() + liquid.right()) / 2;
    int checked = 0;
    for (int type = CkuvPlotScaleDiv::MinorTick; type <= CkuvPlotScaleDiv::MajorTick; ++type)
        for (double v : t.scaleDiv().ticks(type)) {
            const int row = plotRound(map.transform(v));
            if (row < liquid.top() || row >= liquid.bottom())
                continue;
            EXPECT_EQ(px(image, x, row) & 0xffffffu, cm->rgb(interval, v) & 0xffffffu) << v;
            ++checked;
        }
    EXPECT_GE(checked, 6);
}

TEST_F(BarTest, WheelSettingsRangeAndKeys)
{
    CkuvPlotWheel w(&top);
    w.setTickCount(3);
    EXPECT_EQ(w.tickCount(), 6);
    w.setTickCount(80);
    EXPECT_EQ(w.tickCount(), 50);
    w.setViewAngle(200);
    EXPECT_EQ(w.viewAngle(), 175.0);
    w.setMass(0.0005);
    EXPECT_EQ(w.mass(), 0.0);
    w.setMass(250);
    EXPECT_EQ(w.mass(), 100.0);
    w.setUpdateInterval(10);
    EXPECT_EQ(w.updateInterval(), 50);

    SignalLog log;
    log.watchDouble(&w, "valueChanged(double)");
    log.watchDouble(&w, "wheelMoved(double)");
    w.setRange(10, 5);
    EXPECT_EQ(w.minimum(), 10.0);
    EXPECT_EQ(w.maximum(), 10.0);
    EXPECT_EQ(w.value(), 10.0);
    EXPECT_EQ(log.events, std::vector<std::string>{"valueChanged 10"});
    w.setRange(0, 100);
    w.setValue(0);
    log.events.clear();
    press(w, KUV::KeyPageUp);
    EXPECT_EQ(w.value(), 1.0);
    EXPECT_EQ(log.events, (std::vector<std::string>{"valueChanged 1", "wheelMoved 1"}));
    press(w, KUV::KeyEnd);
    EXPECT_EQ(w.value(), 100.0);
    w.setOrientation(KUV::Vertical);
    press(w, KUV::KeyLeft);
    EXPECT_EQ(w.value(), 100.0);
    w.setInverted(true);
    press(w, KUV::KeyUp);
    EXPECT_EQ(w.value(), 99.0);

    // Wrapping goes round the range; an empty range has nothing to wrap by and stays put.
    w.setInverted(false);
    w.setWrapping(true);
    w.setValue(100);
    press(w, KUV::KeyUp);
    EXPECT_EQ(w.value(), 1.0);
    press(w, KUV::KeyDown);
    press(w, KUV::KeyDown);
    EXPECT_EQ(w.value(), 99.0);
    w.setRange(5, 5);
    press(w, KUV::KeyUp);
    EXPECT_EQ(w.value(), 5.0);
    press(w, KUV::KeyDown);
    EXPECT_EQ(w.value(), 5.0);
}

TEST_F(BarTest, WheelDragAndTracking)
{
    ClockedWheel w(&top);
    plottest::WidgetTest::place(w, 200, 40);
    EXPECT_EQ(w.wheelRect(), CkuvRect(2, 2, 196, 36));
    SignalLog log;
    log.watchDouble(&w, "valueChanged(double)");
    log.watchDouble(&w, "wheelMoved(double)");
    log.watchPlain(&w, "wheelPressed()");
    log.watchPlain(&w, "wheelReleased()");

    // A press outside the wheel rectangle does nothing.
    drag(w, {CkuvPoint(1, 20), CkuvPoint(150, 20)});
    EXPECT_TRUE(log.events.empty());

    // 49 pixels of 196 turn 175/4 degrees of 360 over the range 0 to 100: 12.15, aligned 12.
    drag(w, {CkuvPoint(50, 20), CkuvPoint(99, 20)});
    EXPECT_EQ(w.value(), 12.0);
    EXPECT_EQ(log.events,
              (std::vector<std::string>{"wheelPressed", "wheelMoved 12", "valueChanged 12", "wheelReleased"}));

    w.setTracking(false);
    log.events.clear();
    drag(w, {CkuvPoint(99, 20), CkuvPoint(148, 20), CkuvPoint(197, 20)});
    EXPECT_EQ(w.value(), 36.0);
    EXPECT_EQ(log.events, (std::vector<std::string>{"wheelPressed", "wheelMoved 24", "wheelMoved 36",
                                                    "valueChanged 36", "wheelReleased"}));
}

// Flying on a clock the test turns: a quick flick flies and slows down; a slow release does
// not fly; without a single step the wheel still comes to rest.
TEST_F(BarTest, WheelFliesAfterAFlickAndStops)
{
    ClockedWheel w(&top);
    plottest::WidgetTest::place(w, 200, 40);
    w.setMass(0.5);
    mouse(w, CkuvEvent::MouseButtonPress, 20, 20);
    w.now += 20;
    mouse(w, CkuvEvent::MouseMove, 60, 20);
    w.now += 60;
    mouse(w, CkuvEvent::MouseButtonRelease, 60, 20);
    EXPECT_FALSE(w.isFlying());

    struct Case {
        double step;
    } const cases[] = {{1.0}, {0.0}};
    for (const Case &c : cases) {
        w.setValue(0);
        w.setSingleStep(c.step);
        mouse(w, CkuvEvent::MouseButtonPress, 20, 20);
        w.now += 10;
        mouse(w, CkuvEvent::MouseMove, 60, 20);
        const double released = w.value();
        mouse(w, CkuvEvent::MouseButtonRelease, 60, 20);
        ASSERT_TRUE(w.isFlying()) << c.step;
        double last = released;
        int ticks = 0;
        while (w.isFlying() && ticks < 2000) {
            w.tick();
            EXPECT_GE(w.value(), last) << c.step; // slowing down, never turning back
            last = w.value();
            ++ticks;
        }
        EXPECT_FALSE(w.isFlying()) << "step " << c.step << " still flying after " << ticks << " ticks";
        EXPECT_GT(w.value(), released) << c.step;
        EXPECT_LT(ticks, 2000);
    }
}

// Without tracking the release leaves the notification to the flight: a flight that runs
// into a bound, and so ends without a last change, still announces the new value once.
TEST_F(BarTest, WheelFlightIntoABoundAnnouncesTheValue)
{
    ClockedWheel w(&top);
    plottest::WidgetTest::place(w, 200, 40);
    w.setMass(0.5);
    w.setTracking(false);
    w.setValue(80);
    SignalLog log;
    log.watchDouble(&w, "valueChanged(double)");
    mouse(w, CkuvEvent::MouseButtonPress, 20, 20);
    w.now += 10;
    mouse(w, CkuvEvent::MouseMove, 60, 20);
    mouse(w, CkuvEvent::MouseButtonRelease, 60, 20);
    ASSERT_TRUE(w.isFlying());
    EXPECT_TRUE(log.events.empty());
    for (int ticks = 0; w.isFlying() && ticks < 2000; ++ticks)
        w.tick();
    EXPECT_FALSE(w.isFlying());
    EXPECT_EQ(w.value(), 100.0);
    EXPECT_EQ(log.events, std::vector<std::string>{"valueChanged 100"});
}

TEST_F(BarTest, ArrowButtonArrowsAndRepeat)
{
    CkuvPlotArrowButton b(&top);
    EXPECT_EQ(b.num(), 1);
    EXPECT_EQ(b.arrowType(), KUV::LeftArrow);
    EXPECT_TRUE(b.autoRepeat());
    EXPECT_FALSE(b.autoDefault());
    EXPECT_EQ(b.sizePolicy().word() & 0xff, 0x07u);
    b.setArrowType(KUV::UpArrow);
    EXPECT_EQ(b.sizePolicy().word() & 0xff, 0x70u);
    b.setArrowType(KUV::LeftArrow);
    EXPECT_EQ(b.sizePolicy().word() & 0xff, 0x07u);
    for (int n : {0, -4})
        EXPECT_EQ((b.setNum(n), b.num()), 1);
    b.setNum(7);
    EXPECT_EQ(b.num(), 3);
    EXPECT_EQ(CkuvPlotArrowButton(9, KUV::UpArrow).num(), 3);

    struct Size {
        KUV::ArrowType type;
        int bw, bh, w, h;
    } const sizes[] = {{KUV::RightArrow, 10, 30, 10, 19},
                       {KUV::RightArrow, 10, 12, 6, 12},
                       {KUV::UpArrow, 30, 10, 19, 10},
                       {KUV::RightArrow, -1, -1, 2, 3}};
    for (const Size &s : sizes)
        EXPECT_EQ(b.arrowSize(s.type, CkuvSize(s.bw, s.bh)), CkuvSize(s.w, s.h)) << s.type << " " << s.bw;

    // Three right arrows on a label 32 wide: 10 wide, 19 high, one pixel apart.
    CkuvPlotArrowButton three(3, KUV::RightArrow, &top);
    CkuvPalette pal = three.palette();
    pal.setBrush(CkuvPalette::All, CkuvPalette::ButtonText, CkuvBrush(CkuvRgba(255, 0, 0)));
    three.setPalette(pal);
    plottest::WidgetTest::place(three, 44, 33);
    const CkuvRect label = three.labelRect();
    EXPECT_EQ(label, CkuvRect(6, 6, 32, 21));
    const CkuvImage image = picture(three);
    plottest::keepPng(image, "arrowbutton");
    const int cy = (label.top() + label.bottom()) / 2;
    const int first = (label.left() + label.right()) / 2 - (3 * 10 + 2 - 1) / 2;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(px(image, first + i * 11 + 3, cy), Red) << i;
    EXPECT_NE(px(image, first + 10, cy - 8), Red); // the gap beside the first tip

    // Held down, the label shifts by the style's shift metrics.
    mouse(three, CkuvEvent::MouseButtonPress, 20, 15);
    ASSERT_TRUE(three.isDown());
    const int dx = three.style()->pixelMetric(CkuvBaseStyle::MetricButtonShiftHorizontal);
    const int dy = three.style()->pixelMetric(CkuvBaseStyle::MetricButtonShiftVertical);
    EXPECT_EQ(three.labelRect(), label.translated(dx, dy));
    mouse(three, CkuvEvent::MouseButtonRelease, 20, 15);

    // Holding Space: each repeat clicks once from the arrow button; the first press does not.
    SignalLog log;
    log.watchPlain(&three, "clicked()");
    press(three, KUV::KeySpace);
    EXPECT_TRUE(log.events.empty());
    press(three, KUV::KeySpace, true);
    press(three, KUV::KeySpace, true);
    EXPECT_EQ(log.events.size(), 2u);
}

namespace {
// The table slot of a virtual member function from its member pointer: the common ABI keeps
// 1 + the slot's byte offset in the first word, the ARM ABI the offset with the second word
// odd. -1 for a non-virtual function.
template <typename F> long virtualSlot(F f)
{
    static_assert(sizeof(F) == 2 * sizeof(std::ptrdiff_t), "a member pointer of two words");
    std::ptrdiff_t words[2];
    std::memcpy(words, &f, sizeof words);
    if (words[1] & 1)
        return long(words[0] / std::ptrdiff_t(sizeof(void *)));
    if ((words[0] & 1) && words[0] < 65536)
        return long((words[0] - 1) / std::ptrdiff_t(sizeof(void *)));
    return -1;
}

struct ArrowButtonSlots : CkuvPlotArrowButton {
    static std::vector<long> added()
    {
        return {virtualSlot(&ArrowButtonSlots::drawButtonLabel), virtualSlot(&ArrowButtonSlots::drawArrow),
                virtualSlot(&ArrowButtonSlots::labelRect), virtualSlot(&ArrowButtonSlots::arrowSize)};
    }
};
} // namespace

// The arrow type property writes through the setter: a value that is no arrow is kept and
// draws nothing. The added operations take their table slots in order.
TEST_F(BarTest, ArrowButtonTypePropertyAndSlots)
{
    CkuvPlotArrowButton b(&top);
    CkuvPalette pal = b.palette();
    pal.setBrush(CkuvPalette::All, CkuvPalette::ButtonText, CkuvBrush(CkuvRgba(255, 0, 0)));
    b.setPalette(pal);
    plottest::WidgetTest::place(b, 44, 33);
    EXPECT_TRUE(b.setProperty("arrowType", CkuvVariant(9)));
    EXPECT_EQ(b.property("arrowType").toInt(), 9);
    EXPECT_EQ(b.sizePolicy().word() & 0xff, 0x70u);
    const CkuvImage image = picture(b);
    const CkuvRect label = b.labelRect();
    int red = 0;
    for (int y = label.top(); y <= label.bottom(); ++y)
        for (int x = label.left(); x <= label.right(); ++x)
            red += px(image, x, y) == Red;
    EXPECT_EQ(red, 0);
    EXPECT_TRUE(b.setProperty("arrowType", CkuvVariant(4)));
    EXPECT_EQ(b.arrowType(), KUV::RightArrow);

    const std::vector<long> slots = ArrowButtonSlots::added();
    ASSERT_GE(slots[0], 0);
    for (std::size_t i = 1; i < slots.size(); ++i)
        EXPECT_EQ(slots[i], slots[0] + long(i)) << i;
}

// Every control at three values and disabled, side by side in one picture.
TEST(DialContactSheet, EveryInstrumentThreeValuesAndDisabled)
{
    kuvtest::WindowSystem ws;
    CkuvWidget sheet;
    sheet.setGeometry(0, 0, 780, 480);
    CkuvFont font = sheet.font();
    font.setFontSize(9);
    sheet.setFont(font);
    const int cell = 110;
    CkuvList<CkuvWidget *> made;
    auto put = [&](CkuvWidget *w, int column, int row, int width, int height) {
        w->setGeometry(column * cell + (cell - width) / 2, row * (cell + 10) + (cell - height) / 2, width, height);
        made.append(w);
        if (row == 3)
            w->setEnabled(false);
    };
    const double dialValues[] = {10, 55, 90}, compassValues[] = {30, 135, 290}, windValues[] = {200, 45, 315};
    const double thermoValues[] = {20, 60, 95}, handValues[] = {1, 5, 9}, wheelValues[] = {13, 50, 87};
    const KUV::ArrowType arrowTypes[] = {KUV::RightArrow, KUV::UpArrow, KUV::LeftArrow};
    for (int row = 0; row < 4; ++row) {
        const int k = row == 3 ? 1 : row;
        CkuvPlotDial *dial = new CkuvPlotDial(&sheet);
        dial->setNeedle(new CkuvPlotDialSimpleNeedle(CkuvPlotDialSimpleNeedle::Arrow, true, CkuvRgba(200, 0, 0),
                                                     CkuvRgba(60, 60, 60)));
        dial->setOrigin(135);
        dial->setScaleArc(0, 270);
        dial->setLineWidth(4);
        dial->setValue(dialValues[k]);
        put(dial, 0, row, 108, 108);

        CkuvPlotCompass *compass = new CkuvPlotCompass(&sheet);
        compass->setRose(new CkuvPlotSimpleCompassRose(16, 2));
        compass->setNeedle(new CkuvPlotCompassMagnetNeedle(CkuvPlotCompassMagnetNeedle::ThinStyle,
                                                           CkuvRgba(255, 255, 255), CkuvRgba(220, 0, 0)));
        compass->setValue(compassValues[k]);
        put(compass, 1, row, 108, 108);

        CkuvPlotCompass *wind = new CkuvPlotCompass(&sheet);
        wind->setNeedle(new CkuvPlotCompassWindArrow(CkuvPlotCompassWindArrow::Style1, CkuvRgba(0, 90, 200)));
        wind->setLineWidth(3);
        wind->setValue(windValues[k]);
        put(wind, 2, row, 108, 108);

        CkuvPlotAnalogClock *clock = new CkuvPlotAnalogClock(&sheet);
        const CkuvTime times[] = {CkuvTime(3, 0, 0), CkuvTime(7, 20, 30), CkuvTime(10, 45, 15)};
        clock->setTime(times[k]);
        put(clock, 3, row, 108, 108);

        CkuvPlotThermo *thermo = new CkuvPlotThermo(&sheet);
        thermo->setAlarmLevel(80);
        thermo->setFillBrush(CkuvBrush(CkuvRgba(30, 120, 220)));
        thermo->setAlarmBrush(CkuvBrush(CkuvRgba(230, 40, 40)));
        thermo->setValue(thermoValues[k]);
        put(thermo, 4, row, 60, 108);

        CkuvPlotHandWheel *hand = new CkuvPlotHandWheel(&sheet);
        hand->setHandWheelStyle(CkuvPlotHandWheel::HandWheelStyle(row == 2 ? 3 : 1));
        hand->setValue(handValues[k]);
        put(hand, 5, row, 108, 108);

        CkuvPlotWheel *wheel = new CkuvPlotWheel(&sheet);
        wheel->setValue(wheelValues[k]);
        put(wheel, 6, row, 100, 28);
        CkuvPlotArrowButton *arrows = new CkuvPlotArrowButton(k + 1, arrowTypes[k], &sheet);
        put(arrows, 6, row, k == 1 ? 30 : 60, k == 1 ? 50 : 30);
        arrows->move(arrows->x(), wheel->y() + 34);
    }
    sheet.show();
    CkuvApplicationPlus::sendPostedEvents();
    for (CkuvWidget *w : made)
        w->update();
    CkuvApplicationPlus::sendPostedEvents();
    ASSERT_NE(sheet.backingStore(), nullptr);
    const CkuvImage image = sheet.backingStore()->copy(CkuvRect(0, 0, 780, 480));
    plottest::keepPng(image, "dials_contact_sheet");
    // Something drawn in every cell.
    for (CkuvWidget *w : made) {
        const CkuvRect g = w->geometry();
        int differing = 0;
        const kuint32 corner = px(image, g.left(), g.top());
        for (int y = g.top(); y <= g.bottom(); y += 3)
            for (int x = g.left(); x <= g.right(); x += 3)
                differing += px(image, x, y) != corner;
        EXPECT_GT(differing, 10) << w->className();
    }
}

// Forms set the controls' properties by name; each reads back what was written, through the
// setter's rules.
TEST_F(BarTest, PropertiesByName)
{
    CkuvPlotDial dial(&top);
    CkuvPlotThermo thermo(&top);
    CkuvPlotWheel wheel(&top);
    CkuvPlotHandWheel hand(&top);
    CkuvPlotArrowButton arrow(&top);
    struct Case {
        CkuvObject *object;
        const char *name;
        CkuvVariant write;
        double read;
    } const cases[] = {
        {&dial, "origin", CkuvVariant(180.0), 180},      {&dial, "maxScaleArc", CkuvVariant(400.0), 40},
        {&dial, "lineWidth", CkuvVariant(-3), 0},        {&dial, "wrapping", CkuvVariant(true), 1},
        {&thermo, "pipeWidth", CkuvVariant(14), 14},     {&thermo, "alarmLevel", CkuvVariant(66.0), 66},
        {&thermo, "alarmEnabled", CkuvVariant(false), 0}, {&thermo, "value", CkuvVariant(42.0), 42},
        {&wheel, "mass", CkuvVariant(250.0), 100},       {&wheel, "tickCount", CkuvVariant(3), 6},
        {&wheel, "inverted", CkuvVariant(true), 1},      {&wheel, "maximum", CkuvVariant(50.0), 50},
        {&hand, "numTurns", CkuvVariant(2), 2},          {&hand, "knobWidth", CkuvVariant(-5), 0},
        {&arrow, "num", CkuvVariant(9), 3},              {&arrow, "arrowType", CkuvVariant(2), 2},
    };
    for (const Case &c : cases) {
        EXPECT_TRUE(c.object->setProperty(c.name, c.write)) << c.name;
        EXPECT_EQ(c.object->property(c.name).toDouble(), c.read) << c.name;
    }
    EXPECT_EQ(hand.totalAngle(), 720.0);
}
