// The round controls: dial, needles, compass and rose, analog clock and hand wheel.
#include "kernel/text/kuvlocale.h"
#include "plot/dials/kuvplotanalogclock.h"
#include "plot/dials/kuvplotcompass.h"
#include "plot/dials/kuvplotcompassrose.h"
#include "plot/dials/kuvplotdial.h"
#include "plot/dials/kuvplotdialneedle.h"
#include "plot/dials/kuvplothandwheel.h"
#include "plot/scales/kuvplotroundscaledraw.h"
#include "plot/tests/dials/dialprobe.h"
#include "window/kuvapplication.h"
#include "window/styles/kuvpalette.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace Zarvik;
using namespace dialtest;

extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

typedef plottest::WidgetTest DialTest;

const kuint32 Red = 0xffff0000u, Green = 0xff00ff00u, Blue = 0xff0000ffu;

CkuvPlotDialSimpleNeedle *ray(const CkuvRgba &color, double width = 7.0)
{
    CkuvPlotDialSimpleNeedle *n = new CkuvPlotDialSimpleNeedle(CkuvPlotDialSimpleNeedle::Ray, false, color, color);
    n->setWidth(width);
    return n;
}

// The point at distance r from c in the direction of a scale angle (clockwise from 12 o'clock).
CkuvPoint along(const CkuvPointF &c, double scaleAngle, double r)
{
    const double a = scaleAngle * M_PI / 180.0;
    return CkuvPoint(int(std::lround(c.x() + r * std::sin(a))), int(std::lround(c.y() - r * std::cos(a))));
}

CkuvPointF innerCentre(const CkuvPlotDial &d)
{
    const CkuvRect r = d.scaleInnerRect();
    return CkuvPointF(r.x() + r.width() / 2.0, r.y() + r.height() / 2.0);
}

int differingPixels(const CkuvImage &a, const CkuvImage &b)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += px(a, x, y) != px(b, x, y);
    return n;
}

} // namespace

TEST_F(DialTest, DialDefaultsScaleArcAndLineWidth)
{
    CkuvPlotDial d(&top);
    EXPECT_TRUE(d.inherits("CkuvPlotDial"));
    EXPECT_EQ(d.origin(), 90.0);
    EXPECT_EQ(d.minScaleArc(), 0.0);
    EXPECT_EQ(d.maxScaleArc(), 360.0);
    EXPECT_EQ(d.scaleMaxMajor(), 10);
    EXPECT_EQ(d.scaleMaxMinor(), 5);
    EXPECT_EQ(d.value(), 0.0);
    EXPECT_TRUE(d.isValid());
    EXPECT_EQ(d.needle(), nullptr);
    EXPECT_EQ(d.focusPolicy(), KUV::TabFocus);

    struct Arc {
        double min, max, wantMin, wantMax;
    } const arcs[] = {{-45, 225, -45, 225}, {400, 10, 10, 40}, {0, 360, 0, 360}, {0, 720, 0, 0}};
    for (const Arc &a : arcs) {
        d.setScaleArc(a.min, a.max);
        EXPECT_EQ(d.minScaleArc(), a.wantMin) << a.min << " " << a.max;
        EXPECT_EQ(d.maxScaleArc(), a.wantMax) << a.min << " " << a.max;
    }
    d.setLineWidth(-2);
    EXPECT_EQ(d.lineWidth(), 0);
    // The size hint grows to the global strut unless the dial is read-only.
    const CkuvSize strut = CkuvApplication::globalStrut();
    CkuvApplication::setGlobalStrut(CkuvSize(900, 900));
    EXPECT_EQ(d.sizeHint(), CkuvSize(900, 900));
    d.setReadOnly(true);
    const int side = d.sizeHint().width();
    EXPECT_EQ(d.sizeHint(), CkuvSize(side, side));
    EXPECT_LT(side, 900);
    EXPECT_EQ(d.minimumSizeHint().width() * 2, side);
    CkuvApplication::setGlobalStrut(strut);
}

// Value to angle: the scale arc starts at the origin (a dial angle, 90 = 6 o'clock) and runs
// clockwise; angle to value: a drag follows the pointer around the centre.
TEST_F(DialTest, DialMapsValuesToAnglesAndDragsBack)
{
    CkuvPlotDial d(&top);
    plottest::WidgetTest::place(d, 200, 200);
    const CkuvPlotScaleMap &map = d.scaleMap();
    struct Case {
        double value, scaleAngle;
    } const cases[] = {{0, 180}, {25, 270}, {50, 360}, {75, 450}, {100, 540}};
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(map.transform(c.value), c.scaleAngle) << c.value;

    // Pointer round the centre (99, 99): down, left, up, right, then a jump across the start
    // that would move by more than half a turn stops at the end.
    SignalLog log;
    log.watchDouble(&d, "valueChanged(double)");
    mouse(d, CkuvEvent::MouseButtonPress, 99, 150);
    struct Move {
        int x, y;
        double value;
    } const moves[] = {{50, 99, 25}, {99, 50, 50}, {150, 99, 75}, {140, 140, 88}, {98, 150, 100}, {60, 140, 100}};
    for (const Move &m : moves) {
        mouse(d, CkuvEvent::MouseMove, m.x, m.y);
        EXPECT_NEAR(d.value(), m.value, 0.5) << m.x << "," << m.y;
    }
    mouse(d, CkuvEvent::MouseButtonRelease, 60, 140);
    EXPECT_EQ(log.events.back(), "valueChanged 100");

    // A press exactly at the centre of the inner rectangle starts no drag.
    d.setValue(50);
    const CkuvPoint c = d.innerRect().center();
    mouse(d, CkuvEvent::MouseButtonPress, c.x(), c.y());
    mouse(d, CkuvEvent::MouseMove, 20, 99);
    mouse(d, CkuvEvent::MouseButtonRelease, 20, 99);
    EXPECT_EQ(d.value(), 50);
}

TEST_F(DialTest, DialOnAPartialArcHoldsAtItsEnds)
{
    CkuvPlotDial d(&top);
    d.setOrigin(135);
    d.setScaleArc(0, 270);
    plottest::WidgetTest::place(d, 200, 200);
    EXPECT_DOUBLE_EQ(d.scaleMap().p1(), 225);
    EXPECT_DOUBLE_EQ(d.scaleMap().p2(), 495);
    d.setValue(50); // 12 o'clock
    mouse(d, CkuvEvent::MouseButtonPress, 99, 40);
    mouse(d, CkuvEvent::MouseMove, 160, 99); // 3 o'clock: 90 degrees on
    EXPECT_NEAR(d.value(), 50 + 100.0 / 3, 0.6);
    // On past the end at 4:30 into the gap: held at the end.
    mouse(d, CkuvEvent::MouseMove, 150, 170);
    EXPECT_EQ(d.value(), 100);
    mouse(d, CkuvEvent::MouseMove, 110, 170);
    EXPECT_EQ(d.value(), 100);
    mouse(d, CkuvEvent::MouseButtonRelease, 110, 170);
}

// Wrapping goes modulo the range only over a paint distance of whole 5760ths; round controls
// paint in degrees, so a full-circle dial (360) steps past one end onto the other end, and so
// does a partial arc. A hand wheel of 16 turns spans 5760 degrees and goes round.
TEST_F(DialTest, WrappingJumpsToTheOtherEndUnlessTheScaleSpansWhole5760ths)
{
    CkuvPlotDial d(&top);
    plottest::WidgetTest::place(d, 200, 200);
    d.setWrapping(true);
    struct Step {
        double arc, from;
        int key;
        double to;
    } const steps[] = {
        {360, 95, KUV::KeyPageUp, 0}, {360, 5, KUV::KeyPageDown, 100}, {360, 100, KUV::KeyUp, 0},
        {270, 95, KUV::KeyPageUp, 0}, {270, 0, KUV::KeyDown, 100},
    };
    for (const Step &s : steps) {
        d.setScaleArc(0, s.arc);
        d.setValue(s.from);
        press(d, s.key);
        EXPECT_DOUBLE_EQ(d.value(), s.to) << s.arc << " from " << s.from;
    }
    d.setScaleArc(0, 360);
    d.setWrapping(false);
    d.setValue(95);
    press(d, KUV::KeyPageUp);
    EXPECT_DOUBLE_EQ(d.value(), 100);

    CkuvPlotHandWheel h(&top);
    plottest::WidgetTest::place(h, 200, 200);
    h.setWrapping(true);
    h.setValue(9.5);
    press(h, KUV::KeyPageUp); // one page is 1.0 of 0 to 10
    EXPECT_DOUBLE_EQ(h.value(), 0);
    h.setNumTurns(16);
    EXPECT_DOUBLE_EQ(std::fabs(h.scaleMap().p2() - h.scaleMap().p1()), 5760.0);
    h.setValue(9.5);
    press(h, KUV::KeyPageUp);
    EXPECT_DOUBLE_EQ(h.value(), 0.5);
    h.setValue(0.5);
    press(h, KUV::KeyPageDown);
    press(h, KUV::KeyPageDown);
    EXPECT_DOUBLE_EQ(h.value(), 8.5);
}

TEST_F(DialTest, TurningScaleKeepsTheValueAtTheOrigin)
{
    CkuvPlotDial d(&top);
    d.setMode(CkuvPlotDial::RotateScale);
    for (double v : {0.0, 25.0, 60.0}) {
        d.setValue(v);
        // The origin 90 (6 o'clock) is the scale angle 180.
        EXPECT_NEAR(std::fmod(d.scaleMap().transform(v) + 720.0, 360.0), 180.0, 1e-9) << v;
    }
}

// Pixel probes: a red ray from the centre in the value's direction and nowhere else.
TEST_F(DialTest, NeedlePointsAtTheValue)
{
    CkuvPlotDial d(&top);
    d.setNeedle(ray(CkuvRgba(255, 0, 0)));
    plottest::WidgetTest::place(d, 200, 200);
    const CkuvPointF c = innerCentre(d);
    const double radius = d.scaleInnerRect().width() / 2.0;
    for (double v : {0.0, 25.0, 60.0, 87.5}) {
        d.setValue(v);
        const CkuvImage image = picture(d);
        const double angle = d.scaleMap().transform(v);
        for (double f : {0.3, 0.8}) {
            const CkuvPoint on = along(c, angle, f * radius);
            EXPECT_EQ(px(image, on.x(), on.y()), Red) << v << " at " << f;
            const CkuvPoint off = along(c, angle + 180.0, f * radius);
            EXPECT_NE(px(image, off.x(), off.y()), Red) << v;
            const CkuvPoint side = along(c, angle + 90.0, f * radius);
            EXPECT_NE(px(image, side.x(), side.y()), Red) << v;
        }
        if (v == 60.0)
            plottest::keepPng(image, "dial_needle");
    }
    // An invalid dial draws no needle.
    d.setValid(false);
    const CkuvImage none = picture(d);
    const CkuvPoint on = along(c, d.scaleMap().transform(d.value()), 0.5 * radius);
    EXPECT_NE(px(none, on.x(), on.y()), Red);
}

TEST(DialNeedle, AutomaticSizes)
{
    CkuvPlotDialSimpleNeedle arrow(CkuvPlotDialSimpleNeedle::Arrow);
    EXPECT_DOUBLE_EQ(arrow.effectiveWidth(50), 6.0);
    EXPECT_DOUBLE_EQ(arrow.knobSize(50), 10.0);
    EXPECT_DOUBLE_EQ(arrow.effectiveWidth(200), 12.0);
    CkuvPlotDialSimpleNeedle r(CkuvPlotDialSimpleNeedle::Ray);
    EXPECT_DOUBLE_EQ(r.effectiveWidth(50), 5.0);
    EXPECT_DOUBLE_EQ(r.knobSize(50), 15.0);
    EXPECT_DOUBLE_EQ(CkuvPlotCompassMagnetNeedle::triangleWidth(10), 3.0);
    EXPECT_DOUBLE_EQ(CkuvPlotCompassMagnetNeedle::thinWidth(6), 3.0);
    EXPECT_DOUBLE_EQ(CkuvPlotCompassMagnetNeedle::thinWidth(60), 10.0);

    // A needle draws along +x from the centre, turned by -direction (counter-clockwise for
    // positive angles on the screen): direction -90 points up.
    kuvtest::Canvas canvas(60, 60);
    CkuvPlotDialSimpleNeedle up(CkuvPlotDialSimpleNeedle::Ray, false, CkuvRgba(0, 0, 255), CkuvRgba(0, 0, 255));
    up.setWidth(3);
    up.draw(&canvas.painter, CkuvPointF(30, 30), 25, -90);
    EXPECT_EQ(px(canvas.image, 30, 10), Blue);
    EXPECT_EQ(kuvtest::alphaAt(canvas.image, 30, 50), 0);
    EXPECT_EQ(kuvtest::alphaAt(canvas.image, 50, 30), 0);
}

TEST_F(DialTest, CompassLabelsKeysAndWrapping)
{
    CkuvPlotCompassScaleDraw sd;
    EXPECT_FALSE(sd.hasComponent(CkuvPlotAbstractScaleDraw::Backbone));
    EXPECT_FALSE(sd.hasComponent(CkuvPlotAbstractScaleDraw::Ticks));
    EXPECT_EQ(sd.label(0).text(), CkuvString("N"));
    EXPECT_EQ(sd.label(1e-14).text(), CkuvString("N"));
    EXPECT_EQ(sd.label(-45).text(), CkuvString("NW"));
    EXPECT_EQ(sd.label(90).text(), CkuvString("E"));
    EXPECT_TRUE(sd.label(360).isEmpty());
    EXPECT_TRUE(sd.label(10).isEmpty());

    CkuvPlotCompass c(&top);
    EXPECT_TRUE(c.inherits("CkuvPlotDial"));
    EXPECT_EQ(c.origin(), 270.0);
    EXPECT_TRUE(c.wrapping());
    EXPECT_EQ(c.totalSteps(), 360u);
    EXPECT_EQ(c.upperBound(), 360.0);
    EXPECT_DOUBLE_EQ(c.scaleMap().transform(0), 0.0); // north at 12 o'clock
    plottest::WidgetTest::place(c, 200, 200);
    struct Key {
        int key;
        double value;
    } const keys[] = {{'6', 90}, {'2', 180}, {'8', 0}, {'9', 45}, {'1', 225}, {'4', 270}, {'7', 315}, {'3', 135}};
    for (const Key &k : keys) {
        press(c, k.key);
        EXPECT_EQ(c.value(), k.value) << char(k.key);
    }
    press(c, '5');
    EXPECT_EQ(c.value(), 135);
    // A step past either end lands on the other end (the scale paints 360 degrees).
    struct Step {
        double from;
        int key;
        double to;
    } const steps[] = {{355, KUV::KeyPageUp, 0}, {360, KUV::KeyUp, 0}, {0, KUV::KeyDown, 360},
                       {5, KUV::KeyPageDown, 360}, {350, KUV::KeyPageUp, 360}};
    for (const Step &s : steps) {
        c.setValue(s.from);
        press(c, s.key);
        EXPECT_DOUBLE_EQ(c.value(), s.to) << s.from << " key " << s.key;
    }
    // The digits do nothing while the scale turns.
    c.setMode(CkuvPlotDial::RotateScale);
    press(c, '6');
    EXPECT_DOUBLE_EQ(c.value(), 360);
}

// Every one of the eight directions carries its label on the face: dark text in the ring
// around the scale at 0, 45, ..., 315 degrees, and nothing between them.
TEST_F(DialTest, CompassLabelsTheEightDirections)
{
    CkuvPlotCompass c(&top);
    CkuvPalette pal = c.palette();
    pal.setBrush(CkuvPalette::All, CkuvPalette::Base, CkuvBrush(CkuvRgba(255, 255, 255)));
    pal.setBrush(CkuvPalette::All, CkuvPalette::Window, CkuvBrush(CkuvRgba(200, 200, 200)));
    pal.setBrush(CkuvPalette::All, CkuvPalette::WindowText, CkuvBrush(CkuvRgba(255, 255, 255)));
    pal.setBrush(CkuvPalette::All, CkuvPalette::Text, CkuvBrush(CkuvRgba(0, 0, 0)));
    c.setPalette(pal);
    c.setFont(plottest::sans(12));
    plottest::WidgetTest::place(c, 220, 220);
    const CkuvImage image = picture(c);
    plottest::keepPng(image, "compass_labels");

    const CkuvPointF centre = innerCentre(c);
    const double radius = c.scaleInnerRect().width() / 2.0;
    // Dark pixels within 4 of the point 7 pixels out from the scale in a direction.
    auto darkAround = [&](double angle) {
        const CkuvPoint at = along(centre, angle, radius + 7);
        int n = 0;
        for (int y = at.y() - 4; y <= at.y() + 4; ++y)
            for (int x = at.x() - 4; x <= at.x() + 4; ++x)
                n += (px(image, x, y) & 0xff) < 100 ? 1 : 0;
        return n;
    };
    for (double a = 0; a < 360; a += 45)
        EXPECT_GT(darkAround(a), 0) << a;
    for (double a : {20.0, 70.0, 160.0, 250.0, 340.0})
        EXPECT_EQ(darkAround(a), 0) << a;
}

TEST(CompassRose, ThornSettings)
{
    CkuvPlotSimpleCompassRose rose(32, 0);
    EXPECT_EQ(rose.numThorns(), 32);
    rose.setNumThorns(5);
    EXPECT_EQ(rose.numThorns(), 8);
    rose.setNumThorns(2);
    EXPECT_EQ(rose.numThorns(), 4);
    rose.setWidth(1.0);
    EXPECT_EQ(rose.width(), 0.4);
    rose.setWidth(0.0);
    EXPECT_EQ(rose.width(), 0.03);
    EXPECT_EQ(rose.palette().brush(CkuvPalette::Active, CkuvPalette::Dark).color().rgba(), 0xff8080ffu);

    // Four thorns at north, east, south and west: ink out along the axes, none on the diagonals.
    kuvtest::Canvas canvas(100, 100);
    CkuvPlotSimpleCompassRose four(4, 1);
    four.draw(&canvas.painter, CkuvPointF(50, 50), 40, 90.0);
    plottest::keepPng(canvas.image, "dial_rose");
    for (const CkuvPoint &p : {CkuvPoint(50, 15), CkuvPoint(85, 50), CkuvPoint(50, 85), CkuvPoint(15, 50)})
        EXPECT_NE(kuvtest::alphaAt(canvas.image, p.x(), p.y()), 0) << p.x() << "," << p.y();
    EXPECT_EQ(kuvtest::alphaAt(canvas.image, 80, 20), 0);
}

TEST_F(DialTest, ClockValueAndHandsForAnInjectedTime)
{
    CkuvPlotAnalogClock clock(&top);
    EXPECT_TRUE(clock.isReadOnly());
    EXPECT_TRUE(clock.wrapping());
    EXPECT_EQ(clock.upperBound(), 43200.0);
    clock.setTime(CkuvTime(15, 30, 45));
    EXPECT_EQ(clock.value(), 12645.0);
    double angles[CkuvPlotAnalogClock::NHands];
    CkuvPlotAnalogClock::handAngles(clock.value(), angles);
    EXPECT_DOUBLE_EQ(angles[CkuvPlotAnalogClock::HourHand], 105.375);
    EXPECT_DOUBLE_EQ(angles[CkuvPlotAnalogClock::MinuteHand], 184.5);
    EXPECT_DOUBLE_EQ(angles[CkuvPlotAnalogClock::SecondHand], 270.0);

    CkuvPlotAnalogClockScaleDraw labels;
    const char *const names[] = {"12", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"};
    for (int h = 0; h < 12; ++h)
        EXPECT_EQ(labels.label(h * 3600.0).text(), CkuvString(names[h]));

    // Hands in colours of their own: hour red, minute green, second blue.
    clock.setHand(CkuvPlotAnalogClock::HourHand, ray(CkuvRgba(255, 0, 0), 9));
    clock.setHand(CkuvPlotAnalogClock::MinuteHand, ray(CkuvRgba(0, 255, 0), 7));
    clock.setHand(CkuvPlotAnalogClock::SecondHand, ray(CkuvRgba(0, 0, 255), 5));
    EXPECT_EQ(clock.hand(CkuvPlotAnalogClock::Hand(3)), nullptr);
    plottest::WidgetTest::place(clock, 200, 200);
    const CkuvPointF c = innerCentre(clock);
    const double r = clock.scaleInnerRect().width() / 2.0;
    struct Case {
        CkuvTime time;
        double hour, minute, second;
    } const cases[] = {{CkuvTime(3, 0, 20), 90, 0, 120},
                       {CkuvTime(21, 30, 0), 285, 180, 0},
                       {CkuvTime(6, 15, 45), 187.5, 94.5, 270}};
    for (const Case &k : cases) {
        clock.setTime(k.time);
        const CkuvImage image = picture(clock);
        const CkuvPoint hp = along(c, k.hour, 0.5 * r), mp = along(c, k.minute, 0.85 * r), sp = along(c, k.second, 0.85 * r);
        EXPECT_EQ(px(image, hp.x(), hp.y()), Red) << k.time.toString();
        EXPECT_EQ(px(image, mp.x(), mp.y()), Green) << k.time.toString();
        EXPECT_EQ(px(image, sp.x(), sp.y()), Blue) << k.time.toString();
        if (k.hour == 285)
            plottest::keepPng(image, "dial_clock");
    }
    // The user cannot set the time: a key goes to the parent.
    press(clock, KUV::KeyUp);
    EXPECT_EQ(clock.value(), 6 * 3600.0 + 15 * 60 + 45);
    // An invalid time: no hands.
    clock.setTime(CkuvTime(25, 0, 0));
    EXPECT_FALSE(clock.isValid());
    const CkuvImage none = picture(clock);
    const CkuvPoint hp = along(c, 187.5, 0.5 * r);
    EXPECT_NE(px(none, hp.x(), hp.y()), Red);
}

// The hour labels are written by the default locale, in its digits.
TEST_F(DialTest, ClockLabelsFollowTheDefaultLocale)
{
    const CkuvLocale saved;
    CkuvLocale::setDefault(CkuvLocale(CkuvLocale::Arabic));
    CkuvPlotAnalogClockScaleDraw labels;
    const CkuvString eleven = labels.label(39600).text(), twelve = labels.label(0).text();
    CkuvLocale::setDefault(saved);
    EXPECT_EQ(eleven, CkuvString::fromUtf8("\u0661\u0661"));
    EXPECT_EQ(twelve, CkuvString("12"));
}

// A needle handed to a clock through the dial's interface is the dial's (deleted with it) and
// is never drawn over the hands.
TEST_F(DialTest, ClockShowsNoDialNeedle)
{
    CkuvPlotAnalogClock clock(&top);
    clock.setTime(CkuvTime(3, 0, 0));
    plottest::WidgetTest::place(clock, 200, 200);
    const CkuvImage plain = picture(clock);

    CkuvPlotDialNeedle *needle = ray(CkuvRgba(255, 0, 0), 9);
    static_cast<CkuvPlotDial &>(clock).setNeedle(needle);
    EXPECT_EQ(clock.needle(), needle);
    EXPECT_EQ(differingPixels(picture(clock), plain), 0);

    // The clock's own setNeedle takes nothing: the caller keeps its needle and deletes it.
    std::unique_ptr<CkuvPlotDialSimpleNeedle> own(ray(CkuvRgba(0, 255, 0)));
    clock.setNeedle(own.get());
    EXPECT_EQ(clock.needle(), needle);
    own->setWidth(3.0);
    EXPECT_EQ(own->width(), 3.0);
    own.reset();
    clock.setNeedle(clock.hand(CkuvPlotAnalogClock::HourHand));
    EXPECT_NE(clock.hand(CkuvPlotAnalogClock::HourHand), nullptr);
    EXPECT_EQ(clock.needle(), needle);
    EXPECT_EQ(differingPixels(picture(clock), plain), 0);
}

TEST_F(DialTest, HandWheelSettings)
{
    CkuvPlotHandWheel h(&top);
    EXPECT_EQ(h.knobStyle(), CkuvPlotHandWheel::Raised);
    EXPECT_EQ(h.markerStyle(), CkuvPlotHandWheel::Notch);
    EXPECT_EQ(h.markerSize(), 8);
    EXPECT_EQ(h.borderWidth(), 2);
    EXPECT_EQ(h.totalAngle(), 270.0);
    EXPECT_EQ(h.scaleMap().p1(), -135.0);
    EXPECT_EQ(h.scaleMap().p2(), 135.0);
    EXPECT_EQ(h.upperBound(), 10.0);
    EXPECT_EQ(h.numTurns(), 1);

    h.setTotalAngle(400);
    EXPECT_EQ(h.totalAngle(), 360.0);
    h.setTotalAngle(5);
    EXPECT_EQ(h.totalAngle(), 10.0);
    h.setNumTurns(3);
    EXPECT_EQ(h.totalAngle(), 1080.0);
    EXPECT_EQ(h.numTurns(), 3);
    EXPECT_EQ(h.scaleMap().p2(), 540.0);
    h.setNumTurns(1);
    EXPECT_EQ(h.totalAngle(), 360.0);

    h.setKnobWidth(-5);
    EXPECT_EQ(h.knobWidth(), 0);
    h.setKnobWidth(40);
    EXPECT_EQ(h.sizePolicy().word() & 0xff, 0x11u);
    h.setKnobWidth(0);
    EXPECT_EQ(h.sizePolicy().word() & 0xff, 0x33u);

    double radius, size;
    h.setMarkerSize(0);
    h.markerGeometry(CkuvRectF(0, 0, 100, 100), &radius, &size);
    EXPECT_EQ(radius, 45.0);
    EXPECT_EQ(size, 18.0);
}

TEST_F(DialTest, HandWheelDragFollowsThePointerAndHoldsAtTheGap)
{
    CkuvPlotHandWheel h(&top);
    plottest::WidgetTest::place(h, 121, 121);
    const CkuvPoint c = h.knobRect().center();
    ASSERT_EQ(c, CkuvPoint(60, 60));
    // A quarter turn clockwise from anywhere on the knob moves the marker a quarter turn.
    drag(h, {CkuvPoint(60, 40), CkuvPoint(80, 60)});
    EXPECT_NEAR(h.value(), 10.0 / 3, 0.06);

    // At the end, a drag on past 6 o'clock keeps the end instead of jumping to the start.
    h.setValue(10);
    mouse(h, CkuvEvent::MouseButtonPress, 60, 40);
    mouse(h, CkuvEvent::MouseMove, 77, 50); // 60 degrees clockwise
    EXPECT_EQ(h.value(), 10);
    mouse(h, CkuvEvent::MouseButtonRelease, 77, 50);

    // A press at the centre or off the knob starts no drag.
    h.setValue(5);
    drag(h, {c, CkuvPoint(80, 60)});
    drag(h, {CkuvPoint(0, 0), CkuvPoint(80, 60)});
    EXPECT_EQ(h.value(), 5);

    // The marker (a dot) sits on the value's angle: 5 of 0..10 is 12 o'clock.
    h.setMarkerStyle(CkuvPlotHandWheel::Dot);
    CkuvPalette pal = h.palette();
    pal.setBrush(CkuvPalette::All, CkuvPalette::ButtonText, CkuvBrush(CkuvRgba(255, 0, 0)));
    h.setPalette(pal);
    const CkuvRect k = h.knobRect();
    double radius, size;
    h.markerGeometry(CkuvRectF(k.x(), k.y(), k.width(), k.height()), &radius, &size);
    const CkuvImage image = picture(h);
    plottest::keepPng(image, "dial_handwheel");
    const CkuvPointF kc(k.x() + k.width() / 2.0, k.y() + k.height() / 2.0);
    const CkuvPoint dot = along(kc, 0.0, radius - size / 2);
    EXPECT_EQ(px(image, dot.x(), dot.y()), Red);
    const CkuvPoint below = along(kc, 180.0, radius - size / 2);
    EXPECT_NE(px(image, below.x(), below.y()), Red);
}
