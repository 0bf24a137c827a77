/*
 * Turns pointer drags, key presses and timer ticks into a bounded value and paints a ribbed
 * cylinder whose ticks move with it. A press fixes an offset between the pointer and the value,
 * moves apply that offset, and a release either ends the drag or starts a decaying flight driven
 * by a timer. New values are bounded first and then, if step alignment is on, rounded to a step,
 * before storeValue() keeps them and emitValueChanged() reports them. Drag, flight and keys share
 * one private state, in which a non-zero timer id means the wheel is flying. Painting reads the
 * same angles and range as the pointer mapping, so the ticks follow the pointer.
 */
#include "plot/dials/kuvplotwheel.h"

#include "kernel/kuvelapsedtimer.h"
#include "kernel/kuvintproperty_p.h"
#include "kernel/tools/kuvgradient.h"
#include "kernel/tools/kuvpen.h"
#include "kernel/tools/kuvsizepolicy.h"
#include "painting/kuvpainter.h"
#include "plot/items/kuvplotitemhelp_p.h"
#include "plot/scales/kuvplotmath.h"
#include "window/kuvapplication.h"
#include "window/kuvwindowevents.h"
#include "window/styles/kuvdrawhelper.h"
#include "window/styles/kuvpalette.h"

#include <algorithm>
#include <cmath>

namespace Zarvik {

namespace {
const KUV::Orientation Horizontal = KUV::Horizontal, Vertical = KUV::Vertical;
} // namespace

// The angles are in degrees and the times in milliseconds. The setters keep most fields within
// limits that the arithmetic elsewhere relies on, so write through them rather than directly.
struct CkuvPlotWheel::PrivateData {
    KUV::Orientation orientation = Horizontal;
    double viewAngle = 175.0;
    double totalAngle = 360.0;
    int tickCount = 10;
    int wheelBorderWidth = 2;
    int borderWidth = 2;
    int wheelWidth = 20;
    // True from a press inside the wheel until the release; setValue() also clears it, which ends
    // the drag early.
    bool scrolling = false;
    // Pointer value minus wheel value at the press. Subtracting it from later pointer values keeps
    // the wheel from jumping to the pointer.
    double pointerOffset = 0.0;
    bool tracking = true;
    // Set when a drag changed the value with tracking off, so that the release knows it still has
    // a change to report.
    bool pendingValueChanged = false;
    // The value "valueChanged(double)" last carried (the initial value before any).
    double announcedValue = 0.0;
    int updateInterval = 50;
    // Zero turns flying off; otherwise setMass() keeps it between 0.001 and 100, and timerEvent()
    // divides by it.
    double mass = 0.0;
    int timerId = 0;
    long long moveClock = 0;
    // Signed, in value units per millisecond.
    double speed = 0.0;
    double pointerValue = 0.0;
    // The flight's position before step alignment. Adding to the aligned value instead would round
    // small advances away, and a slow flight would stick on one step.
    double flyingValue = 0.0;
    double minimum = 0.0;
    double maximum = 100.0;
    double singleStep = 1.0;
    int pageStepCount = 1;
    bool stepAlignment = true;
    double value = 0.0;
    bool inverted = false;
    bool wrapping = false;
};

CkuvPlotWheel::CkuvPlotWheel(CkuvWidget *parent) : CkuvWidget(parent), d_data(new PrivateData)
{
    m_className = "CkuvPlotWheel";
    storeherits("CkuvPlotWheel");
    setFocusPolicy(KUV::StrongFocus);
    setSizePolicy(CkuvSizePolicy::fromWord(0x05));
    // With the flag off the policy counts as the wheel's default, so setOrientation() may still
    // transpose it.
    setAttribute(KUV::WA_WState_OwnSizePolicy, false);
}

CkuvPlotWheel::~CkuvPlotWheel()
{
    // Must come before the delete, because it reads the timer id from the private data.
    stopFlying();
    delete d_data;
}

// Looks the name up in tables of getter and setter pointers, one table per value type, and answers
// from the first match. Writes go through the ordinary setters, so their clamping and signals
// apply here too. A name found in no table, or a null name or argv, goes on to the base class.
bool CkuvPlotWheel::kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv)
{
    if (name && argv) {
        typedef CkuvPlotWheel W;
        struct DoubleProp {
            const char *name;
            double (W::*get)() const;
            void (W::*set)(double);
        } const doubles[] = {{"value", &W::value, &W::setValue},
                             {"minimum", &W::minimum, &W::setMinimum},
                             {"maximum", &W::maximum, &W::setMaximum},
                             {"singleStep", &W::singleStep, &W::setSingleStep},
                             {"mass", &W::mass, &W::setMass},
                             {"totalAngle", &W::totalAngle, &W::setTotalAngle},
                             {"viewAngle", &W::viewAngle, &W::setViewAngle}};
        for (const DoubleProp &p : doubles)
            if (kuv_strcmp(name, p.name)) {
                // Copies of the member pointers let the lambdas capture them by value instead of
                // referring to the table entry.
                auto get = p.get;
                auto set = p.set;
                return kuvAnswerProperty<double>(call, argv, "double", [this, get] { return (this->*get)(); },
                                                 [this, set](double v) { (this->*set)(v); });
            }
        // Kept out of the int table because the value needs a cast to the enum in both directions;
        // just the two low bits of a written value are used.
        if (kuv_strcmp(name, "orientation"))
            return kuvAnswerProperty<int>(call, argv, "KUV::Orientation", [this] { return int(orientation()); },
                                          [this](int v) { setOrientation(KUV::Orientation(v & 3)); });
        struct IntProp {
            const char *name, *type;
            int (W::*get)() const;
            void (W::*set)(int);
        } const ints[] = {{"pageStepCount", "int", &W::pageStepCount, &W::setPageStepCount},
                          {"updateInterval", "int", &W::updateInterval, &W::setUpdateInterval},
                          {"tickCount", "int", &W::tickCount, &W::setTickCount},
                          {"wheelWidth", "int", &W::wheelWidth, &W::setWheelWidth},
                          {"borderWidth", "int", &W::borderWidth, &W::setBorderWidth},
                          {"wheelBorderWidth", "int", &W::wheelBorderWidth, &W::setWheelBorderWidth}};
        for (const IntProp &p : ints)
            if (kuv_strcmp(name, p.name)) {
                auto get = p.get;
                auto set = p.set;
                return kuvAnswerProperty<int>(call, argv, p.type, [this, get] { return (this->*get)(); },
                                              [this, set](int v) { (this->*set)(v); });
            }
        struct BoolProp {
            const char *name;
            bool (W::*get)() const;
            void (W::*set)(bool);
        } const bools[] = {{"stepAlignment", &W::stepAlignment, &W::setStepAlignment},
                           {"tracking", &W::isTracking, &W::setTracking},
                           {"wrapping", &W::wrapping, &W::setWrapping},
                           {"inverted", &W::isInverted, &W::setInverted}};
        for (const BoolProp &p : bools)
            if (kuv_strcmp(name, p.name)) {
                auto get = p.get;
                auto set = p.set;
                return kuvAnswerProperty<bool>(call, argv, "bool", [this, get] { return (this->*get)(); },
                                               [this, set](bool v) { (this->*set)(v); });
            }
    }
    return CkuvWidget::kuv_metacall(call, name, argv);
}

void CkuvPlotWheel::setOrientation(KUV::Orientation orientation)
{
    if (orientation == d_data->orientation)
        return;
    // A default policy turns with the wheel, while one marked as the widget's own is left alone.
    // The flag is cleared again afterwards so that the next change of orientation transposes too.
    if (!testAttribute(KUV::WA_WState_OwnSizePolicy)) {
        CkuvSizePolicy sp = sizePolicy();
        sp.transpose();
        setSizePolicy(sp);
        setAttribute(KUV::WA_WState_OwnSizePolicy, false);
    }
    d_data->orientation = orientation;
    update();
}

KUV::Orientation CkuvPlotWheel::orientation() const { return d_data->orientation; }

// The rotation that covers the whole range. With 720 instead of 360 the same drag changes the
// value half as much. At 0 drawTicks() draws no ticks.
void CkuvPlotWheel::setTotalAngle(double angle)
{
    d_data->totalAngle = std::max(angle, 0.0);
    update();
}

double CkuvPlotWheel::totalAngle() const { return d_data->totalAngle; }

void CkuvPlotWheel::setViewAngle(double angle)
{
    // The lower limit also matters to drawTicks(), which divides by the sine of half this angle;
    // 10 to 175 degrees keeps that half between 5 and 87.5, well away from a sine of 0.
    d_data->viewAngle = std::max(10.0, std::min(angle, 175.0));
    update();
}

double CkuvPlotWheel::viewAngle() const { return d_data->viewAngle; }

void CkuvPlotWheel::setTickCount(int count)
{
    // Ticks are counted per full turn, so 10 puts them 36 degrees apart. Clamping comes before the
    // comparison, so asking for 100 when the count is already 50 causes no repaint.
    count = std::max(6, std::min(count, 50));
    if (count == d_data->tickCount)
        return;
    d_data->tickCount = count;
    update();
}

int CkuvPlotWheel::tickCount() const { return d_data->tickCount; }

// Affects the size hints alone; the painted wheel fills wheelRect() whatever this width is.
void CkuvPlotWheel::setWheelWidth(int width)
{
    d_data->wheelWidth = width;
    update();
}

int CkuvPlotWheel::wheelWidth() const { return d_data->wheelWidth; }

void CkuvPlotWheel::setWheelBorderWidth(int width)
{
    // The border may take up to a third of the shorter side, measured at the time of the call. In
    // a widget 90 by 20 the limit is 20 / 3 = 6, so a width of 10 becomes 6.
    const int d = std::min(this->width(), height()) / 3;
    d_data->wheelBorderWidth = std::max(std::min(width, d), 1);
    update();
}

int CkuvPlotWheel::wheelBorderWidth() const { return d_data->wheelBorderWidth; }

void CkuvPlotWheel::setBorderWidth(int width)
{
    d_data->borderWidth = std::max(width, 0);
    update();
}

int CkuvPlotWheel::borderWidth() const { return d_data->borderWidth; }

void CkuvPlotWheel::setInverted(bool on)
{
    if (on == d_data->inverted)
        return;
    d_data->inverted = on;
    update();
}

bool CkuvPlotWheel::isInverted() const { return d_data->inverted; }
void CkuvPlotWheel::setWrapping(bool on) { d_data->wrapping = on; }
bool CkuvPlotWheel::wrapping() const { return d_data->wrapping; }
// A step of 0 is allowed: alignedValue() then returns its input unchanged and the arrow and page
// keys leave the value as it is.
void CkuvPlotWheel::setSingleStep(double step) { d_data->singleStep = std::max(step, 0.0); }
double CkuvPlotWheel::singleStep() const { return d_data->singleStep; }
void CkuvPlotWheel::setPageStepCount(int count) { d_data->pageStepCount = std::max(count, 0); }
int CkuvPlotWheel::pageStepCount() const { return d_data->pageStepCount; }
void CkuvPlotWheel::setStepAlignment(bool on) { d_data->stepAlignment = on; }
bool CkuvPlotWheel::stepAlignment() const { return d_data->stepAlignment; }
void CkuvPlotWheel::setTracking(bool on) { d_data->tracking = on; }
bool CkuvPlotWheel::isTracking() const { return d_data->tracking; }
void CkuvPlotWheel::setUpdateInterval(int ms) { d_data->updateInterval = std::max(ms, 50); }
int CkuvPlotWheel::updateInterval() const { return d_data->updateInterval; }

void CkuvPlotWheel::setMass(double mass)
{
    // Stopping the flight here keeps the rule that a flying wheel has a non-zero mass, on which
    // the division in timerEvent() depends.
    if (mass < 0.001) {
        d_data->mass = 0.0;
        stopFlying();
    } else {
        d_data->mass = std::min(mass, 100.0);
    }
}

double CkuvPlotWheel::mass() const { return d_data->mass; }

void CkuvPlotWheel::emitValueChanged()
{
    // Recorded before the signal goes out, so a receiver that calls back into the wheel finds it
    // up to date.
    d_data->announcedValue = d_data->value;
    transmit<void, double>(d_data->value, "valueChanged(double)");
}

// The single place that writes the value. It neither bounds nor reports, so callers bound the
// value first and decide afterwards whether to emit.
void CkuvPlotWheel::storeValue(double value)
{
    d_data->value = value;
    update();
}

// A value set from code takes over from the user: it ends a flight or a drag, and further moves
// are ignored until the next press. The value is clamped even when wrapping is on and is not
// aligned to the step.
void CkuvPlotWheel::setValue(double value)
{
    stopFlying();
    d_data->scrolling = false;
    if (value > d_data->maximum)
        value = d_data->maximum;
    // Written as a negation so that NaN, for which every comparison is false, ends up at the
    // minimum.
    if (!(value > d_data->minimum))
        value = d_data->minimum;
    if (value == d_data->value)
        return;
    storeValue(value);
    emitValueChanged();
}

double CkuvPlotWheel::value() const { return d_data->value; }

void CkuvPlotWheel::setRange(double min, double max)
{
    // A maximum below the minimum is raised to it, giving an empty range. On 0 to 100,
    // setMinimum(150) therefore yields 150 to 150 and setMaximum(-5) yields 0 to 0.
    max = std::max(min, max);
    if (min == d_data->minimum && max == d_data->maximum)
        return;
    d_data->minimum = min;
    d_data->maximum = max;
    // Nothing is reported when the value still fits the new range.
    if (d_data->value < min || d_data->value > max) {
        storeValue(std::max(min, std::min(d_data->value, max)));
        emitValueChanged();
    }
}

void CkuvPlotWheel::setMinimum(double min) { setRange(min, d_data->maximum); }
double CkuvPlotWheel::minimum() const { return d_data->minimum; }
void CkuvPlotWheel::setMaximum(double max) { setRange(d_data->minimum, max); }
double CkuvPlotWheel::maximum() const { return d_data->maximum; }

// Does nothing when no flight is running. It emits no signal, so a caller that ends a flight must
// report any outstanding value itself.
void CkuvPlotWheel::stopFlying()
{
    if (d_data->timerId != 0) {
        killTimer(d_data->timerId);
        d_data->timerId = 0;
        d_data->speed = 0.0;
    }
}

bool CkuvPlotWheel::isFlying() const { return d_data->timerId != 0; }
int CkuvPlotWheel::flyingTimerId() const { return d_data->timerId; }

long long CkuvPlotWheel::clockMs() const
{
    // One timer is shared by all wheels and started on the first call, so a reading has meaning
    // only as a difference from another reading.
    static CkuvElapsedTimer reference;
    if (!reference.isValid())
        reference.start();
    return reference.elapsed();
}

// Milliseconds since the last press or move; the clock starts again.
long long CkuvPlotWheel::restartMoveClock()
{
    const long long now = clockMs();
    const long long elapsed = now - d_data->moveClock;
    d_data->moveClock = now;
    return elapsed;
}

// Hit testing, pointer mapping and painting all use this rectangle, which keeps them in agreement
// about where the wheel is.
CkuvRect CkuvPlotWheel::wheelRect() const
{
    const int bw = d_data->borderWidth;
    return contentsRect().adjusted(bw, bw, -bw, -bw);
}

// Converts a position to a value through the angle it covers. The result ignores the minimum and
// the current value, so only differences between two results are meaningful. With the default
// angles and range on a wheel 175 pixels wide, 36 pixels are 36 degrees, and 36 * 100 / 360 = 10
// value units.
double CkuvPlotWheel::valueAt(const CkuvPoint &pos) const
{
    const CkuvRect r = wheelRect();
    double w, d;
    if (d_data->orientation == Vertical) {
        w = r.height();
        // Screen y grows downwards, so this sign makes an upward drag raise the value. The result
        // is negative inside the wheel, which cancels out in the differences.
        d = r.top() - pos.y();
    } else {
        w = r.width();
        d = pos.x() - r.left();
    }
    // A wheel without extent would otherwise cause a division by zero.
    if (w == 0.0)
        return 0.0;
    if (d_data->inverted)
        d = w - d;
    return d * d_data->viewAngle / w * (d_data->maximum - d_data->minimum) / d_data->totalAngle;
}

// Modular wrapping needs a range to wrap by: an empty range clamps.
double CkuvPlotWheel::boundedValue(double value) const
{
    const double min = d_data->minimum, max = d_data->maximum;
    const double range = max - min;
    // Rounding the excess up to whole ranges brings back a value any distance outside in one step.
    // On 0 to 100, 250 loses 2 * 100 and becomes 50, and -30 becomes 70. Both bounds are kept as
    // they are, so 100 does not turn into 0.
    if (d_data->wrapping && range > 0.0) {
        if (value < min)
            value += range * std::ceil((min - value) / range);
        else if (value > max)
            value -= range * std::ceil((value - max) / range);
        return value;
    }
    if (value > max)
        value = max;
    if (!(value > min))
        value = min;
    return value;
}

double CkuvPlotWheel::alignedValue(double value) const
{
    const double step = d_data->singleStep;
    if (step > 0.0) {
        // Steps are counted from the minimum, not from 0. With minimum 5 and step 10, 22 is 1.7
        // steps away, rounds to 2 and gives 25.
        value = d_data->minimum + kuvPlotNearestStep((value - d_data->minimum) / step) * step;
        // Removes rounding residue so that 0 and the maximum are hit exactly. Adding 1.0 moves the
        // comparison away from 0, where a residue such as 1e-17 disappears. Tiny steps are
        // excluded because their real values near 0 would be taken for 0.
        if (step > 1e-12) {
            if (kuvPlotFuzzyEqual(value + 1.0, 1.0))
                value = 0.0;
            else if (kuvPlotFuzzyEqual(value, d_data->maximum))
                value = d_data->maximum;
        }
    }
    return value;
}

void CkuvPlotWheel::mousePressEvent(CkuvMouseEvent *e)
{
    // Comes before the hit test, so a press beside the wheel also stops a flight.
    stopFlying();
    d_data->scrolling = wheelRect().contains(e->pos(), false);
    if (!d_data->scrolling)
        return;
    restartMoveClock();
    // Without this, a click with no move could launch the wheel at an old speed.
    d_data->speed = 0.0;
    d_data->pointerValue = valueAt(e->pos());
    d_data->pendingValueChanged = false;
    // With the value at 40 and a pointer value of 12 the offset is -28; a move to 15 then gives 15
    // + 28 = 43.
    d_data->pointerOffset = d_data->pointerValue - d_data->value;
    transmit<void>("wheelPressed()");
}

void CkuvPlotWheel::mouseMoveEvent(CkuvMouseEvent *e)
{
    if (!d_data->scrolling)
        return;
    const double m = valueAt(e->pos());
    if (d_data->mass > 0.0) {
        // The floor of 5 ms avoids a division by zero and extreme speeds when two moves arrive
        // almost together. The speed comes from the latest pair of events, not from an average
        // over the drag.
        const double t = double(std::max(restartMoveClock(), 5LL));
        d_data->speed = (m - d_data->pointerValue) / t;
    }
    // Stored without bounds, so without wrapping a pointer dragged past the end must come back by
    // the same amount before the value moves again.
    d_data->pointerValue = m;
    double v = boundedValue(m - d_data->pointerOffset);
    if (d_data->stepAlignment)
        v = alignedValue(v);
    // Moves that stay within the same step send no signal.
    if (v == d_data->value)
        return;
    storeValue(v);
    transmit<void, double>(v, "wheelMoved(double)");
    // With tracking off the listeners of wheelMoved still follow the drag, while valueChanged
    // waits for the release or the end of the flight.
    if (d_data->tracking)
        emitValueChanged();
    else
        d_data->pendingValueChanged = true;
}

void CkuvPlotWheel::mouseReleaseEvent(CkuvMouseEvent *)
{
    if (!d_data->scrolling)
        return;
    d_data->scrolling = false;
    const long long since = clockMs() - d_data->moveClock;
    // The wheel flies only if it was still moving when let go: a pause of 50 ms or more since the
    // last move counts as holding it still.
    if (d_data->mass > 0.0 && since < 50 && d_data->speed != 0.0) {
        // Starts from the unaligned pointer position, so the flight continues exactly where the
        // drag ended.
        d_data->flyingValue = boundedValue(d_data->pointerValue - d_data->pointerOffset);
        d_data->timerId = startTimer(d_data->updateInterval);
    } else if (d_data->pendingValueChanged) {
        emitValueChanged();
    }
    d_data->pendingValueChanged = false;
    d_data->pointerOffset = 0.0;
    // Sent at the release even when a flight starts, so it does not mean that the wheel has come
    // to rest.
    transmit<void>("wheelReleased()");
}

void CkuvPlotWheel::timerEvent(CkuvTimerEvent *e)
{
    // The test for 0 is needed because the stored id is 0 when no flight runs, and an event with
    // id 0 would otherwise match.
    if (e->timerId() == 0 || e->timerId() != d_data->timerId) {
        CkuvWidget::timerEvent(e);
        return;
    }
    // Exponential decay with the mass as time constant in seconds; 0.001 converts the interval
    // from milliseconds. With mass 1 and 50 ms the factor is exp(-0.05), about 0.951, so a speed
    // of 0.1 becomes 0.0951 and the wheel advances about 4.76 in this tick.
    d_data->speed *= std::exp(-d_data->updateInterval * 0.001 / d_data->mass);
    d_data->flyingValue = boundedValue(d_data->flyingValue + d_data->updateInterval * d_data->speed);
    double v = d_data->flyingValue;
    if (d_data->stepAlignment)
        v = alignedValue(v);
    // Besides the step-relative floor an absolute one: with a single step of 0 the relative
    // floor is 0 and the wheel would fly for ever.
    const double range = std::fabs(d_data->maximum - d_data->minimum);
    // With step 1 and a range of 100 the floor is 0.001 per millisecond, or 0.05 per tick of 50
    // ms.
    const double floor = std::max(0.001 * d_data->singleStep, 1e-6 * range);
    const double speed = std::fabs(d_data->speed);
    // The advance computed above is still applied below, and the cleared timer id marks this tick
    // as the last one.
    if (speed < floor || range == 0.0)
        stopFlying();
    if (v != d_data->value) {
        storeValue(v);
        if (d_data->tracking)
            emitValueChanged();
    }
    // A release that started the flight left its notification to the flight's end; a flight
    // that ran into a bound ends without a last change, so the comparison is with what was
    // last announced.
    if (d_data->timerId == 0 && d_data->value != d_data->announcedValue)
        emitValueChanged();
}

void CkuvPlotWheel::keyPressEvent(CkuvKeyEvent *e)
{
    if (d_data->scrolling)
        return;
    const bool vertical = d_data->orientation == Vertical;
    const double step = d_data->singleStep;
    double s = 0.0;
    double v = d_data->value;
    switch (e->key()) {
    // Home and End set the target directly and leave s at 0, so they skip the bounding and
    // alignment below and land exactly on the bound.
    case KUV::KeyHome: v = d_data->minimum; break;
    case KUV::KeyEnd: v = d_data->maximum; break;
    case KUV::KeyLeft:
        // On a vertical wheel these two keys change nothing, though they still stop a flight.
        if (!vertical)
            s = d_data->inverted ? step : -step;
        break;
    case KUV::KeyRight:
        if (!vertical)
            s = d_data->inverted ? -step : step;
        break;
    // Up and Down work in both orientations, but inversion reverses them only on a vertical wheel.
    case KUV::KeyUp: s = vertical && d_data->inverted ? -step : step; break;
    case KUV::KeyDown: s = vertical && d_data->inverted ? step : -step; break;
    // The page keys ignore inversion, and a page step count of 0 makes them leave the value alone.
    case KUV::KeyPageUp: s = d_data->pageStepCount * step; break;
    case KUV::KeyPageDown: s = -d_data->pageStepCount * step; break;
    default: e->ignore(); return;
    }
    // Placed after the switch so that a key the wheel does not handle leaves a flight running.
    stopFlying();
    if (s != 0.0) {
        v = boundedValue(d_data->value + s);
        if (d_data->stepAlignment)
            v = alignedValue(v);
    }
    if (v != d_data->value) {
        storeValue(v);
        // Reported whatever the tracking setting, since nothing later would report it. The order
        // is the reverse of a drag, where wheelMoved comes first.
        emitValueChanged();
        transmit<void, double>(v, "wheelMoved(double)");
    }
}

CkuvSize CkuvPlotWheel::minimumSizeHint() const
{
    // The long side is three wheel widths. The defaults give 64 by 24, or 24 by 64 when vertical.
    CkuvSize s(3 * d_data->wheelWidth + 2 * d_data->borderWidth, d_data->wheelWidth + 2 * d_data->borderWidth);
    if (d_data->orientation == Vertical)
        s.transpose();
    return s;
}

CkuvSize CkuvPlotWheel::sizeHint() const
{
    const CkuvSize hint = minimumSizeHint();
    const CkuvSize strut = CkuvApplication::globalStrut();
    return CkuvSize(std::max(hint.width(), strut.width()), std::max(hint.height(), strut.height()));
}

void CkuvPlotWheel::paintEvent(CkuvPaintEvent *e)
{
    CkuvPainter painter(this);
    painter.setClipRegion(e->region());
    kuvDrawShadePanel(&painter, contentsRect(), palette(), true, d_data->borderWidth, nullptr);
    const CkuvRect r = wheelRect();
    const CkuvRectF rf(r.left(), r.top(), r.width(), r.height());
    drawWheelBackground(&painter, rf);
    drawTicks(&painter, rf);
}

void CkuvPlotWheel::drawWheelBackground(CkuvPainter *painter, const CkuvRectF &r)
{
    const CkuvPalette pal = palette();
    auto color = [&pal](int role) { return pal.brush(CkuvPalette::Current, role).color(); };
    const bool horizontal = d_data->orientation == Horizontal;
    painter->save();
    // The gradient runs along the direction of rotation, so the bands of shade make the flat
    // rectangle look like a cylinder.
    CkuvLinearGradient gradient(r.x(), r.y(), horizontal ? r.x() + r.width() : r.x(),
                                horizontal ? r.y() : r.y() + r.height());
    gradient.addStop(0.0, color(CkuvPalette::Button));
    gradient.addStop(0.2, color(CkuvPalette::Midlight));
    gradient.addStop(0.7, color(CkuvPalette::Mid));
    gradient.addStop(1.0, color(CkuvPalette::Dark));
    painter->setPen(CkuvPen(KUV::NoLine));
    painter->setBrush(CkuvBrush(gradient));
    painter->drawRect(r);
    // Lines are centred on their coordinates, so moving them in by half the pen width keeps the
    // whole border inside the rectangle: a width of 2 at y + 1 covers y to y + 2.
    const double bw = d_data->wheelBorderWidth, h = 0.5 * bw;
    const double right = r.x() + r.width(), bottom = r.y() + r.height();
    painter->setPen(CkuvPen(color(CkuvPalette::Light), bw));
    if (horizontal)
        painter->drawLine(r.x(), r.y() + h, right, r.y() + h);
    else
        painter->drawLine(r.x() + h, r.y(), r.x() + h, bottom);
    painter->setPen(CkuvPen(color(CkuvPalette::Dark), bw));
    if (horizontal)
        painter->drawLine(r.x(), bottom - h, right, bottom - h);
    else
        painter->drawLine(right - h, r.y(), right - h, bottom);
    painter->restore();
}

void CkuvPlotWheel::drawTicks(CkuvPainter *painter, const CkuvRectF &r)
{
    const double range = d_data->maximum - d_data->minimum;
    // Either zero would break the conversion factor below, which is divided by the range and is
    // itself a divisor.
    if (range == 0.0 || d_data->totalAngle == 0.0)
        return;
    const CkuvPalette pal = palette();
    const CkuvRgba light = pal.brush(CkuvPalette::Current, CkuvPalette::Light).color();
    const CkuvRgba dark = pal.brush(CkuvPalette::Current, CkuvPalette::Dark).color();
    // Degrees per value unit. With the defaults this is 3.6, so the visible part reaches about
    // 24.3 units to each side of the value and ticks are 36 / 3.6 = 10 units apart.
    const double cnv = std::fabs(d_data->totalAngle / range);
    const double half = 0.5 * d_data->viewAngle / cnv;
    const double lo = d_data->value - half, hi = d_data->value + half;
    const double tickWidth = 360.0 / d_data->tickCount / cnv;
    // Dividing by 360 rather than 180 takes half the view angle while converting it to radians.
    const double sinArc = plotFastSin(d_data->viewAngle * M_PI / 360.0);
    const bool horizontal = d_data->orientation == Horizontal;
    const int wbw = d_data->wheelBorderWidth;
    const double left = r.x(), top = r.y(), right = r.x() + r.width(), bottom = r.y() + r.height();
    const double radius = (horizontal ? r.width() : r.height()) / 2.0;
    double l1, l2, minpos, maxpos;
    if (horizontal) {
        l1 = top + wbw;
        l2 = bottom - wbw - 1;
        minpos = left + 2;
        maxpos = right - 2;
    } else {
        l1 = left + wbw;
        l2 = right - wbw - 1;
        minpos = top + 2;
        maxpos = bottom - 2;
    }
    if (wbw > 1) {
        l1 -= 1;
        l2 += 1;
    }
    painter->save();
    // Ticks sit at fixed multiples of the tick width, which is why they travel as the value
    // changes. At value 50 the visible span is about 25.7 to 74.3, so ticks appear at 30, 40, 50,
    // 60 and 70.
    for (double t = std::ceil(lo / tickWidth) * tickWidth; t < hi; t += tickWidth) {
        const double s = plotFastSin((t - d_data->value) * M_PI / 180.0 * cnv);
        // Projects the tick from the cylinder onto the plane: 0 at the low end of the view, the
        // radius at the current value and twice the radius at the high end. The sine crowds the
        // ticks towards both ends.
        const double off = radius * (sinArc + s) / sinArc;
        double pos;
        // Higher values lie to the left, or downwards when vertical, unless inverted. This matches
        // valueAt(): a drag to the right raises the value and carries the ticks to the right with
        // the pointer.
        if (horizontal)
            pos = d_data->inverted ? left + off : right - off;
        else
            pos = d_data->inverted ? bottom - off : top + off;
        // Leaves out ticks within about two pixels of the ends.
        if (pos > minpos && pos <= maxpos) {
            // A dark line directly beside a light one makes the tick look like a groove.
            painter->setPen(CkuvPen(dark, 1.0));
            if (horizontal)
                painter->drawLine(pos - 1, l1, pos - 1, l2);
            else
                painter->drawLine(l1, pos - 1, l2, pos - 1);
            painter->setPen(CkuvPen(light, 1.0));
            if (horizontal)
                painter->drawLine(pos, l1, pos, l2);
            else
                painter->drawLine(l1, pos, l2, pos);
        }
    }
    painter->restore();
}

} // namespace Zarvik
