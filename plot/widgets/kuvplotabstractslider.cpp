/*
 * Turns key presses and mouse drags into a value within the inherited scale's bounds and reports
 * it through signals. Keys step through incrementedValue, while a drag starts if isScrollPosition
 * accepts the press and then follows scrolledTo; the results are bounded, by wrapping or clamping,
 * and can be aligned to a step grid. storeValue only records and redraws, so the event handlers
 * send the signals themselves, and a drag without tracking can hold back valueChanged until
 * release. User input has no effect until setValue or setValid has made the slider valid.
 */
#include "plot/widgets/kuvplotabstractslider.h"

#include "kernel/kuvintproperty_p.h"
#include "plot/items/kuvplotitemhelp_p.h"
#include "plot/scales/kuvplotscalemap.h"
#include "window/kuvwindowevents.h"

#include <cmath>

namespace Zarvik {

namespace {




} // namespace

// singleSteps and pageSteps count steps of which totalSteps make up the range: on a linear scale
// from 0 to 100 the defaults move by 1 for an arrow key and by 10 for a page key.
struct CkuvPlotAbstractSlider::PrivateData {
    bool scrolling = false;
    bool tracking = true;
    bool pendingValueChanged = false;
    bool readOnly = false;
    unsigned int totalSteps = 100;
    unsigned int singleSteps = 1;
    unsigned int pageSteps = 10;
    bool stepAlignment = true;
    bool isValid = false;
    double value = 0.0;
    bool wrapping = false;
    bool invertedControls = false;
};

CkuvPlotAbstractSlider::CkuvPlotAbstractSlider(CkuvWidget *parent)
    : CkuvPlotAbstractScale(parent), d_data(new PrivateData)
{
    m_className = "CkuvPlotAbstractSlider";
    storeherits("CkuvPlotAbstractSlider");
    // The base constructor ran before d_data existed and could only reach its own scaleChange;
    // from here on, a scale change reaches this class's version, which needs d_data.
    CkuvPlotAbstractScale::setScale(0.0, 100.0);
    setFocusPolicy(KUV::StrongFocus);
}

CkuvPlotAbstractSlider::~CkuvPlotAbstractSlider() { delete d_data; }

bool CkuvPlotAbstractSlider::kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv)
{
    if (name && argv) {
        PrivateData *d = d_data;
        if (kuv_strcmp(name, "value"))
            return kuvAnswerProperty<double>(call, argv, "double", [this] { return value(); },
                                             [this](double v) { setValue(v); });
        // These settings can be written straight through a pointer because their setters do
        // nothing but assign. value and readOnly have side effects and therefore go through their
        // setters; give a setting its own branch if its setter gains one.
        struct UIntField {
            const char *name;
            unsigned int *field;
        } const uints[] = {{"totalSteps", &d->totalSteps}, {"singleSteps", &d->singleSteps}, {"pageSteps", &d->pageSteps}};
        for (const UIntField &f : uints)
            if (kuv_strcmp(name, f.name)) {
                unsigned int *field = f.field;
                return kuvAnswerProperty<unsigned int>(call, argv, "uint", [field] { return *field; },
                                                       [field](unsigned int v) { *field = v; });
            }
        if (kuv_strcmp(name, "readOnly"))
            return kuvAnswerProperty<bool>(call, argv, "bool", [this] { return isReadOnly(); },
                                           [this](bool v) { setReadOnly(v); });
        struct BoolField {
            const char *name;
            bool *field;
        } const bools[] = {{"stepAlignment", &d->stepAlignment}, {"tracking", &d->tracking},
                           {"wrapping", &d->wrapping}, {"invertedControls", &d->invertedControls}};
        for (const BoolField &f : bools)
            if (kuv_strcmp(name, f.name)) {
                bool *field = f.field;
                return kuvAnswerProperty<bool>(call, argv, "bool", [field] { return *field; },
                                               [field](bool v) { *field = v; });
            }
    }
    return CkuvPlotAbstractScale::kuv_metacall(call, name, argv);
}

// Sends the stored value, so the new value has to be stored before this is called.
void CkuvPlotAbstractSlider::emitValueChanged() { transmit<void, double>(d_data->value, "valueChanged(double)"); }

void CkuvPlotAbstractSlider::emitSliderMoved() { transmit<void, double>(d_data->value, "sliderMoved(double)"); }

// Emits valueChanged in both directions, although the number itself stays the same.
void CkuvPlotAbstractSlider::setValid(bool on)
{
    if (on == d_data->isValid)
        return;
    d_data->isValid = on;
    sliderChange();
    emitValueChanged();
}

bool CkuvPlotAbstractSlider::isValid() const { return d_data->isValid; }

void CkuvPlotAbstractSlider::setValue(double v)
{
    const double bounded = clamped(v);
    // A first value counts as a change even if the number matches: setting 0.0 on a new slider
    // still emits, because it was not valid before.
    const bool changed = d_data->value != bounded || !d_data->isValid;
    d_data->value = bounded;
    d_data->isValid = true;
    if (changed) {
        sliderChange();
        emitValueChanged();
    }
}

double CkuvPlotAbstractSlider::value() const { return d_data->value; }

// This and the plain setters below only store; the current value is not bounded or aligned again
// until later input.
void CkuvPlotAbstractSlider::setWrapping(bool on) { d_data->wrapping = on; }
bool CkuvPlotAbstractSlider::wrapping() const { return d_data->wrapping; }
void CkuvPlotAbstractSlider::setTotalSteps(unsigned int steps) { d_data->totalSteps = steps; }
unsigned int CkuvPlotAbstractSlider::totalSteps() const { return d_data->totalSteps; }
void CkuvPlotAbstractSlider::setSingleSteps(unsigned int steps) { d_data->singleSteps = steps; }
unsigned int CkuvPlotAbstractSlider::singleSteps() const { return d_data->singleSteps; }
void CkuvPlotAbstractSlider::setPageSteps(unsigned int steps) { d_data->pageSteps = steps; }
unsigned int CkuvPlotAbstractSlider::pageSteps() const { return d_data->pageSteps; }
void CkuvPlotAbstractSlider::setStepAlignment(bool on) { d_data->stepAlignment = on; }
bool CkuvPlotAbstractSlider::stepAlignment() const { return d_data->stepAlignment; }
void CkuvPlotAbstractSlider::setTracking(bool on) { d_data->tracking = on; }
bool CkuvPlotAbstractSlider::isTracking() const { return d_data->tracking; }
void CkuvPlotAbstractSlider::setInvertedControls(bool on) { d_data->invertedControls = on; }
bool CkuvPlotAbstractSlider::invertedControls() const { return d_data->invertedControls; }

void CkuvPlotAbstractSlider::setReadOnly(bool on)
{
    if (on == d_data->readOnly)
        return;
    d_data->readOnly = on;
    // A read-only slider cannot take keyboard focus. Leaving that state sets StrongFocus, whatever
    // policy was in force before.
    setFocusPolicy(on ? KUV::NoFocus : KUV::StrongFocus);
    update();
}

bool CkuvPlotAbstractSlider::isReadOnly() const { return d_data->readOnly; }

void CkuvPlotAbstractSlider::sliderChange() { update(); }

// Neither bounds the value nor emits a signal; callers pass a finished value and do their own
// reporting.
void CkuvPlotAbstractSlider::storeValue(double value)
{
    d_data->value = value;
    sliderChange();
}

// Emits nothing, so a caller that wants listeners to know must send the signals itself.
void CkuvPlotAbstractSlider::incrementValue(int stepCount)
{
    const double v = incrementedValue(d_data->value, stepCount);
    if (v != d_data->value)
        storeValue(v);
}

double CkuvPlotAbstractSlider::boundedValue(double value) const
{
    const double vmin = minimum(), vmax = maximum();
    // Equal bounds go to the plain clamp, since the wrapping below would divide by a range of
    // zero.
    if (d_data->wrapping && vmin != vmax) {
        // A paint distance of whole turns in sixteenths of a degree (zero included) wraps
        // modulo the range; any other distance jumps to the far end. Round controls paint in
        // degrees, so a 360-degree dial jumps.
        const double turn = 5760.0;
        const double pd = std::fabs(scaleMap().p2() - scaleMap().p1());
        if (pd == turn * std::trunc(pd / turn)) {
            // With a range of 0 to 100, 130 lies 0.3 ranges above the top, which rounds up to one
            // turn and gives 30; in the other branch 130 becomes 0. A value exactly on a bound is
            // left alone in both.
            const double range = vmax - vmin;
            if (value < vmin)
                value += range * std::ceil((vmin - value) / range);
            else if (value > vmax)
                value -= range * std::ceil((value - vmax) / range);
        } else {
            if (value < vmin)
                value = vmax;
            else if (value > vmax)
                value = vmin;
        }
        return value;
    }
    return clamped(value);
}

// Into [minimum, maximum]; the minimum wins when the two cross.
double CkuvPlotAbstractSlider::clamped(double value) const
{
    if (value > maximum())
        value = maximum();
    // Written as a negated comparison so that NaN, which fails every comparison, also ends up at
    // the minimum.
    if (!(value > minimum()))
        value = minimum();
    return value;
}

double CkuvPlotAbstractSlider::alignedValue(double value) const
{
    // Zero steps means no grid, and also avoids dividing by zero below.
    if (d_data->totalSteps == 0)
        return value;
    const CkuvPlotScaleMap &map = scaleMap();
    double step;
    if (map.transformation()) {
        // With a transformation the grid is even in paint positions and not in values, so the
        // value is mapped to a position, snapped there and mapped back.
        step = (map.p2() - map.p1()) / d_data->totalSteps;
        if (step > 0.0) {
            const double p = map.transform(value);
            value = map.invTransform(map.p1() + kuvPlotNearestStep((p - map.p1()) / step) * step);
        } else {
            step = std::fabs(step);
        }
    } else {
        step = (maximum() - minimum()) / d_data->totalSteps;
        // The grid starts at the lower bound: from 0 to 100 in 50 steps the step is 2, and 33.3
        // gives 16.65 steps, which snaps to 17 and so to 34.
        if (step > 0.0)
            value = lowerBound() + kuvPlotNearestStep((value - lowerBound()) / step) * step;
        else
            step = std::fabs(step);
    }
    // Floating-point arithmetic can leave the result a hair away from zero or a bound, so near
    // matches are replaced by the exact number. Zero is tested with 1.0 added to both sides, so
    // that the comparison is against a nonzero number.
    if (step > 1e-12) {
        if (kuvPlotFuzzyEqual(value + 1.0, 1.0))
            value = 0.0;
        else if (kuvPlotFuzzyEqual(value, upperBound()))
            value = upperBound();
        else if (kuvPlotFuzzyEqual(value, lowerBound()))
            value = lowerBound();
    }
    return value;
}

double CkuvPlotAbstractSlider::incrementedValue(double value, int stepCount) const
{
    if (d_data->totalSteps == 0)
        return value;
    const CkuvPlotTransform *t = scaleMap().transformation();
    if (!t) {
        value += (maximum() - minimum()) * stepCount / double(d_data->totalSteps);
    } else {
        // Steps are equal in transformed units. On a logarithmic scale from 1 to 1000 with 3
        // steps, each step multiplies by 10: the value 10 sits at step 1, and one step up gives
        // 100. The start is snapped to a whole step even when stepAlignment is off.
        const double range = t->transform(maximum()) - t->transform(minimum());
        const double step = range / d_data->totalSteps;
        const double k = kuvPlotNearestStep(t->transform(value) / step);
        value = t->invTransform(k * step + stepCount * range / d_data->totalSteps);
    }
    // Bounding comes first so that a wrapped value is then aligned at its new place within the
    // range.
    value = boundedValue(value);
    if (d_data->stepAlignment)
        value = alignedValue(value);
    return value;
}

void CkuvPlotAbstractSlider::keyPressEvent(CkuvKeyEvent *e)
{
    if (d_data->readOnly) {
        e->ignore();
        return;
    }
    // Keys are ignored during a drag, so the two inputs cannot move the value against each other.
    if (!d_data->isValid || d_data->scrolling)
        return;
    const int single = int(d_data->singleSteps), page = int(d_data->pageSteps);
    // Up, Down and the page keys follow invertedControls, while Left and Right follow the scale's
    // direction: on an inverted scale, Right lowers the value.
    const int inv = d_data->invertedControls ? -1 : 1;
    const int scaleInv = isInverted() ? -1 : 1;
    int steps = 0;
    double v = d_data->value;
    switch (e->key()) {
    // Home and End leave steps at 0, so they bypass incrementedValue and land on the exact bound
    // without alignment.
    case KUV::KeyHome: v = minimum(); break;
    case KUV::KeyEnd: v = maximum(); break;
    case KUV::KeyLeft: steps = -single * scaleInv; break;
    case KUV::KeyRight: steps = single * scaleInv; break;
    case KUV::KeyUp: steps = single * inv; break;
    case KUV::KeyDown: steps = -single * inv; break;
    case KUV::KeyPageUp: steps = page * inv; break;
    case KUV::KeyPageDown: steps = -page * inv; break;
    default: e->ignore(); return;
    }
    if (steps != 0)
        v = incrementedValue(d_data->value, steps);
    // Reached without a change when, for example, a step is clamped at the bound; no signal is
    // sent then. Tracking is not consulted, because a key step has no release to wait for.
    if (v != d_data->value) {
        storeValue(v);
        emitSliderMoved();
        emitValueChanged();
    }
}

void CkuvPlotAbstractSlider::mousePressEvent(CkuvMouseEvent *e)
{
    if (d_data->readOnly) {
        e->ignore();
        return;
    }
    // Equal bounds leave no range to drag through.
    if (!d_data->isValid || lowerBound() == upperBound())
        return;
    d_data->scrolling = isScrollPosition(e->pos());
    if (d_data->scrolling) {
        // Clears what an earlier drag may have left, so that this release reports only its own
        // changes.
        d_data->pendingValueChanged = false;
        transmit<void>("sliderPressed()");
    }
}

void CkuvPlotAbstractSlider::mouseMoveEvent(CkuvMouseEvent *e)
{
    if (d_data->readOnly) {
        e->ignore();
        return;
    }
    if (!d_data->isValid || !d_data->scrolling)
        return;
    double v = scrolledTo(e->pos());
    if (v == d_data->value)
        return;
    v = boundedValue(v);
    if (d_data->stepAlignment) {
        v = alignedValue(v);
    } else {
        // Snap to the bounds or a tick that lands on the same pixel.
        const CkuvPlotScaleDiv &div = scaleDiv();
        // Compares rounded positions: at 2 units per pixel from position 0, 69.6 and 70 both land
        // on 35, so a tick at 70 wins over 69.6.
        const int pos = transform(v);
        if (pos == transform(div.lowerBound())) {
            v = div.lowerBound();
        } else if (pos == transform(div.upperBound())) {
            v = div.upperBound();
        } else {
            // Bounds have been tried already; ticks go from minor to major type and the first
            // match wins. break leaves only the inner loop, and found stops the outer one.
            bool found = false;
            for (int type = CkuvPlotScaleDiv::MinorTick; type <= CkuvPlotScaleDiv::MajorTick && !found; ++type)
                for (double tick : div.ticks(type))
                    if (transform(tick) == pos) {
                        v = tick;
                        found = true;
                        break;
                    }
        }
    }
    // Tested again because bounding and snapping can bring a new position back to the value
    // already stored.
    if (v != d_data->value) {
        storeValue(v);
        emitSliderMoved();
        if (d_data->tracking)
            emitValueChanged();
        else
            d_data->pendingValueChanged = true;
    }
}

void CkuvPlotAbstractSlider::mouseReleaseEvent(CkuvMouseEvent *e)
{
    if (d_data->readOnly) {
        e->ignore();
        return;
    }
    if (!d_data->scrolling || !d_data->isValid)
        return;
    // Cleared before the signals go out, so a handler finds the drag finished. A delayed
    // valueChanged is sent ahead of sliderReleased.
    d_data->scrolling = false;
    if (d_data->pendingValueChanged)
        emitValueChanged();
    transmit<void>("sliderReleased()");
}

void CkuvPlotAbstractSlider::scaleChange()
{
    // Clamps even when wrapping is on: a value of 80 becomes 50 when the scale shrinks to 0 to 50.
    const double bounded = clamped(d_data->value);
    const bool changed = bounded != d_data->value;
    if (changed)
        d_data->value = bounded;
    // A valid slider reports even if its value stayed the same, so listeners also learn of a
    // change in the scale; an invalid one reports only if clamping moved the value.
    if (changed || d_data->isValid)
        emitValueChanged();
    updateGeometry();
    update();
}

} // namespace Zarvik
