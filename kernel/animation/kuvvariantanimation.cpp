/*
 * Turns animation time into a variant value. A time update or a change of keys, duration or easing
 * leads to recalculateCurrentInterval, which maps the loop time to an eased progress, finds the
 * two key values around it and hands over to setCurrentValueForProgress; that one interpolates,
 * calls the subclass hook and sends valueChanged. The interval and its interpolator are kept
 * between updates, so code that edits the keys must force a new lookup. The keys have to stay
 * sorted by step, because lookups are binary searches. Interpolators come from a mutex-guarded
 * table shared by the animations, then from the built-in set.
 */
#include "kernel/animation/kuvvariantanimation.h"
#include "kernel/animation/kuvvariantanimation_p.h"

#include "kernel/thread/kuvmutex.h"
#include "kernel/tools/kuvline.h"
#include "kernel/tools/kuvpoint.h"
#include "kernel/tools/kuvrect.h"
#include "kernel/tools/kuvrgba.h"
#include "kernel/tools/kuvsize.h"

#include <algorithm>
#include <cmath>

namespace Zarvik {

namespace {

typedef CkuvVariantAnimation::Interpolator Interpolator;
typedef CkuvVariantAnimation::KeyValue KeyValue;

// Stands in when no interpolator fits, so the interpolator pointer can be called without a null
// check; the result is an invalid variant.
CkuvVariant defaultInterpolator(const void *, const void *, double) { return CkuvVariant(); }

// Drops the fraction of the result: from 0 to 5 at 0.5 this gives 2, where lerpRound gives 3.
int lerpInt(int a, int b, double p) { return int(a + (b - a) * p); }
double lerp(double a, double b, double p) { return a + (b - a) * p; }
// Nearest integer, halves upwards.
int lerpRound(int a, int b, double p) { return a + int(std::floor((b - a) * p + 0.5)); }
CkuvPoint lerpPoint(const CkuvPoint &a, const CkuvPoint &b, double p)
{
    return CkuvPoint(lerpRound(a.x(), b.x(), p), lerpRound(a.y(), b.y(), p));
}
CkuvPointF lerpPointF(const CkuvPointF &a, const CkuvPointF &b, double p)
{
    return CkuvPointF(lerp(a.x(), b.x(), p), lerp(a.y(), b.y(), p));
}

// Has no general body, so a type without its own specialization below does not build.
template <typename T>
CkuvVariant interpolate(const T &a, const T &b, double p);

template <>
CkuvVariant interpolate(const int &a, const int &b, double p) { return CkuvVariant(lerpInt(a, b, p)); }
template <>
CkuvVariant interpolate(const unsigned &a, const unsigned &b, double p)
{
    // The signed difference lets the value fall: from 10 to 4, b - a wraps around, int() turns it
    // into -6, and at 0.5 the result is 7.
    return CkuvVariant(unsigned(a + int(b - a) * p));
}
template <>
CkuvVariant interpolate(const double &a, const double &b, double p) { return CkuvVariant(lerp(a, b, p)); }
template <>
CkuvVariant interpolate(const float &a, const float &b, double p)
{
    const float f = float(lerp(a, b, p));
    // Built from a type id and a data pointer; 135 is the same id under which getInterpolator
    // offers the float version.
    return CkuvVariant(135, &f);
}
template <>
CkuvVariant interpolate(const CkuvRect &a, const CkuvRect &b, double p)
{
    // Moves the four edges independently, each cut to an integer, while the CkuvRectF version
    // moves origin and size.
    return CkuvVariant(CkuvRect::fromCoords(lerpInt(a.left(), b.left(), p), lerpInt(a.top(), b.top(), p),
                                            lerpInt(a.right(), b.right(), p), lerpInt(a.bottom(), b.bottom(), p)));
}
template <>
CkuvVariant interpolate(const CkuvRectF &a, const CkuvRectF &b, double p)
{
    return CkuvVariant(CkuvRectF(lerp(a.x(), b.x(), p), lerp(a.y(), b.y(), p), lerp(a.width(), b.width(), p),
                                 lerp(a.height(), b.height(), p)));
}
template <>
CkuvVariant interpolate(const CkuvSize &a, const CkuvSize &b, double p)
{
    return CkuvVariant(CkuvSize(lerpRound(a.width(), b.width(), p), lerpRound(a.height(), b.height(), p)));
}
template <>
CkuvVariant interpolate(const CkuvSizeF &a, const CkuvSizeF &b, double p)
{
    return CkuvVariant(CkuvSizeF(lerp(a.width(), b.width(), p), lerp(a.height(), b.height(), p)));
}
template <>
CkuvVariant interpolate(const CkuvLine &a, const CkuvLine &b, double p)
{
    return CkuvVariant(CkuvLine(lerpPoint(a.p1(), b.p1(), p), lerpPoint(a.p2(), b.p2(), p)));
}
template <>
CkuvVariant interpolate(const CkuvLineF &a, const CkuvLineF &b, double p)
{
    return CkuvVariant(CkuvLineF(lerpPointF(a.p1(), b.p1(), p), lerpPointF(a.p2(), b.p2(), p)));
}
template <>
CkuvVariant interpolate(const CkuvPoint &a, const CkuvPoint &b, double p) { return CkuvVariant(lerpPoint(a, b, p)); }
template <>
CkuvVariant interpolate(const CkuvPointF &a, const CkuvPointF &b, double p)
{
    return CkuvVariant(lerpPointF(a, b, p));
}
template <>
CkuvVariant interpolate(const CkuvRgba &a, const CkuvRgba &b, double p)
{
    // The difference is taken as int so that a channel can fall: from 200 to 100 at 0.25 gives
    // 175. Fractions are dropped.
    auto ch = [p](kuint8 x, kuint8 y) { return kuint8(unsigned(x + (int(y) - int(x)) * p)); };
    return CkuvVariant(CkuvRgba(ch(a.red(), b.red()), ch(a.green(), b.green()), ch(a.blue(), b.blue()),
                                ch(a.alpha(), b.alpha())));
}

// Gives every type the same untyped signature. Nothing is checked here: both pointers must refer
// to a T, which updateInterpolator ensures by comparing the two type ids first.
template <typename T>
CkuvVariant builtin(const void *from, const void *to, double progress)
{
    return interpolate<T>(*static_cast<const T *>(from), *static_cast<const T *>(to), progress);
}

CkuvMutex registryMutex;

// The table is indexed by type id. Callers must hold registryMutex for as long as they use the
// returned pointer, since a registration may resize the table.
CkuvVector<Interpolator> *registeredInterpolators()
{
    static CkuvVector<Interpolator> table;
    return &table;
}

bool keyLessThan(const KeyValue &kv, double step) { return kv.first < step; }

} // namespace

CkuvVariantAnimationPrivate::CkuvVariantAnimationPrivate() : duration(250), interpolator(defaultInterpolator)
{
    // An empty interval at 0: any eased progress above 0 lies past its end and triggers a lookup.
    currentInterval.start.first = currentInterval.end.first = 0;
}

CkuvVariantAnimationPrivate::~CkuvVariantAnimationPrivate() = default;

// A registered interpolator wins over the built-in one for the same id. A null table entry counts
// as unregistered and falls through to the switch; an id unknown to both gives null.
Interpolator CkuvVariantAnimationPrivate::getInterpolator(int typeId)
{
    {
        CkuvMutexLocker<CkuvMutex> locker(&registryMutex);
        const CkuvVector<Interpolator> *table = registeredInterpolators();
        if (typeId >= 0 && typeId < table->size() && table->at(typeId))
            return table->at(typeId);
    }
    switch (typeId) {
    case CkuvVariant::Int: return builtin<int>;
    case CkuvVariant::UInt: return builtin<unsigned>;
    case CkuvVariant::Double: return builtin<double>;
    case 135: return builtin<float>;
    case CkuvVariant::Rect: return builtin<CkuvRect>;
    case CkuvVariant::RectF: return builtin<CkuvRectF>;
    case CkuvVariant::Size: return builtin<CkuvSize>;
    case CkuvVariant::SizeF: return builtin<CkuvSizeF>;
    case CkuvVariant::Line: return builtin<CkuvLine>;
    case CkuvVariant::LineF: return builtin<CkuvLineF>;
    case CkuvVariant::Point: return builtin<CkuvPoint>;
    case CkuvVariant::PointF: return builtin<CkuvPointF>;
    case CkuvVariant::Color: return builtin<CkuvRgba>;
    default: return nullptr;
    }
}

// Must run after each change of the interval's values. Ends of different types have no common
// interpolator, so they get the default one and the animation yields invalid values.
void CkuvVariantAnimationPrivate::updateInterpolator()
{
    const int type = currentInterval.start.second.userType();
    Interpolator f = nullptr;
    if (type == currentInterval.end.second.userType())
        f = getInterpolator(type);
    interpolator = f ? f : defaultInterpolator;
}

void CkuvVariantAnimationPrivate::convertValues(int typeId)
{
    for (int i = 0; i < keyValues.size(); ++i)
        keyValues[i].second.convert(CkuvVariant::Type(typeId));
    // The interval holds copies of the keys, so they need the same conversion, and the
    // interpolator must then be chosen for the new type.
    currentInterval.start.second.convert(CkuvVariant::Type(typeId));
    currentInterval.end.second.convert(CkuvVariant::Type(typeId));
    updateInterpolator();
}

// Pass force when keys or the default value changed: the cached interval may then hold old values
// even though the progress still lies inside it.
void CkuvVariantAnimationPrivate::recalculateCurrentInterval(bool force)
{
    KUV_M(CkuvVariantAnimation);
    // Two values are needed, and the default counts as one. Past this check at least one key
    // exists, which the iterator steps below rely on.
    if (keyValues.size() + (defaultStartEndValue.isNull() ? 0 : 1) < 2)
        return;
    // A zero duration would divide by zero, so it jumps to the final position for the direction.
    // Otherwise loop time 100 of 250 gives 0.4.
    const double progress =
        duration == 0 ? (direction == CkuvAbstractAnimation::Backward ? 0 : 1) : double(m->currentLoopTime()) / duration;
    const double eased = easing.valueForProgress(progress);
    // An interval that starts at 0 or ends at 1 is also kept for progress beyond that edge, so an
    // overshooting curve extrapolates: in the interval 0.5 to 1, an eased 1.1 becomes a local
    // progress of 1.2.
    if (force || (currentInterval.start.first > 0 && eased < currentInterval.start.first) ||
        (currentInterval.end.first < 1 && eased > currentInterval.end.first)) {
        const KeyValue *begin = keyValues.constBegin(), *end = keyValues.constEnd();
        // Finds the first key at or after the progress. With keys 0, 0.5 and 1, both 0.3 and
        // exactly 0.5 select the interval 0 to 0.5.
        const KeyValue *it = std::lower_bound(begin, end, eased, keyLessThan);
        // Nothing lies before the progress: use the first two keys if they begin at 0, else fill
        // the gap from 0 with the default value.
        if (it == begin) {
            if (it->first == 0 && keyValues.size() > 1) {
                currentInterval.start = *it;
                currentInterval.end = *(it + 1);
            } else {
                currentInterval.start = KeyValue(0, defaultStartEndValue);
                currentInterval.end = *it;
            }
        } else if (it == end) {
            // The progress is past the last key; step back to a real element, then mirror the case
            // above with the default value at 1.
            --it;
            if (it->first == 1 && keyValues.size() > 1) {
                currentInterval.start = *(it - 1);
                currentInterval.end = *it;
            } else {
                currentInterval.start = *it;
                currentInterval.end = KeyValue(1, defaultStartEndValue);
            }
        } else {
            currentInterval.start = *(it - 1);
            currentInterval.end = *it;
        }
        updateInterpolator();
    }
    setCurrentValueForProgress(eased);
}

// Order matters: the value is stored before the hook runs, and valueChanged goes out after it.
void CkuvVariantAnimationPrivate::setCurrentValueForProgress(double progress)
{
    KUV_M(CkuvVariantAnimation);
    // Rescales the overall progress to the interval: 0.75 between keys at 0.5 and 1 gives 0.5, so
    // ints 10 and 20 yield 15.
    const double local =
        (progress - currentInterval.start.first) / (currentInterval.end.first - currentInterval.start.first);
    const CkuvVariant previous = currentValue;
    currentValue = m->interpolated(currentInterval.start.second, currentInterval.end.second, local);
    // A hook that reads currentValue() gets this value: recomputing a null one
    // from inside the hook would call the hook again without end.
    const bool wasInHook = inValueHook;
    inValueHook = true;
    m->updateCurrentValue(currentValue);
    inValueHook = wasInHook;
    // The type is compared too, so a change of type is announced even if the values compare equal.
    if (currentValue.userType() != previous.userType() || currentValue != previous)
        m->transmit<void, const CkuvVariant &>(currentValue, "valueChanged(const CkuvVariant&)");
}

// Looks up a stored key and does not interpolate. The step must match exactly; without such a key
// the result is an invalid variant.
CkuvVariant CkuvVariantAnimationPrivate::valueAt(double step) const
{
    const KeyValue *it = std::lower_bound(keyValues.constBegin(), keyValues.constEnd(), step, keyLessThan);
    if (it != keyValues.constEnd() && it->first == step)
        return it->second;
    return CkuvVariant();
}

// Keeps the list sorted with one key per step: a new step is inserted at its place, a known one is
// replaced, and an invalid value removes a known one. The current value is recomputed at once, so
// this call may send valueChanged.
void CkuvVariantAnimationPrivate::setValueAt(double step, const CkuvVariant &value)
{
    if (step < 0.0 || step > 1.0) {
        kuvDebug("CkuvVariantAnimation::setValueAt: invalid step = %f \n", step);
        return;
    }
    const int index = int(std::lower_bound(keyValues.constBegin(), keyValues.constEnd(), step, keyLessThan) -
                          keyValues.constBegin());
    if (index == keyValues.size() || keyValues.at(index).first != step) {
        keyValues.insert(index, KeyValue(step, value));
    } else if (value.isValid()) {
        keyValues[index].second = value;
    } else {
        keyValues.remove(index);
    }
    recalculateCurrentInterval(true);
}

void CkuvVariantAnimationPrivate::setDefaultStartEndValue(const CkuvVariant &value)
{
    defaultStartEndValue = value;
    // Forced, because the cached interval may hold the old default at 0 or 1.
    recalculateCurrentInterval(true);
}

CkuvVariantAnimation::CkuvVariantAnimation(CkuvObject *parent) : CkuvVariantAnimation(new CkuvVariantAnimationPrivate, parent)
{
}

// Lets a subclass supply its own private object derived from CkuvVariantAnimationPrivate.
CkuvVariantAnimation::CkuvVariantAnimation(CkuvVariantAnimationPrivate *dd, CkuvObject *parent)
    : CkuvAbstractAnimation(dd, parent)
{
    m_className = "CkuvVariantAnimation";
    storeherits("CkuvVariantAnimation");
}

CkuvVariantAnimation::~CkuvVariantAnimation() = default;

// Start and end are ordinary keys at steps 0 and 1 in the same list.
CkuvVariant CkuvVariantAnimation::startValue() const { return d_func()->valueAt(0); }
void CkuvVariantAnimation::setStartValue(const CkuvVariant &value) { d_func()->setValueAt(0, value); }
CkuvVariant CkuvVariantAnimation::endValue() const { return d_func()->valueAt(1); }
void CkuvVariantAnimation::setEndValue(const CkuvVariant &value) { d_func()->setValueAt(1, value); }
CkuvVariant CkuvVariantAnimation::keyValueAt(double step) const { return d_func()->valueAt(step); }
void CkuvVariantAnimation::setKeyValueAt(double step, const CkuvVariant &value) { d_func()->setValueAt(step, value); }
CkuvVariantAnimation::KeyValues CkuvVariantAnimation::keyValues() const { return d_func()->keyValues; }

void CkuvVariantAnimation::setKeyValues(const KeyValues &values)
{
    KUV_D(CkuvVariantAnimation);
    d->keyValues = values;
    d->keyValues.detach();
    // The binary searches depend on this order. Being stable, the sort keeps keys of equal step in
    // the order given, and valueAt then returns the first of them.
    std::stable_sort(d->keyValues.begin(), d->keyValues.end(),
                     [](const KeyValue &a, const KeyValue &b) { return a.first < b.first; });
    d->recalculateCurrentInterval(true);
}

// Computes a missing value on demand, hence the const_cast; this getter can therefore call
// updateCurrentValue and send valueChanged.
CkuvVariant CkuvVariantAnimation::currentValue() const
{
    CkuvVariantAnimationPrivate *d = const_cast<CkuvVariantAnimationPrivate *>(d_func());
    if (d->currentValue.isNull() && !d->inValueHook)
        d->recalculateCurrentInterval();
    return d->currentValue;
}

int CkuvVariantAnimation::duration() const { return d_func()->duration; }

void CkuvVariantAnimation::setDuration(int msecs)
{
    KUV_D(CkuvVariantAnimation);
    if (msecs < 0) {
        kuvDebug("CkuvVariantAnimation::setDuration: cannot set a negative duration ");
        return;
    }
    if (d->duration == msecs)
        return;
    d->duration = msecs;
    // The same loop time now means another progress: time 100 is 0.4 of 250 but 0.2 of 500. The
    // keys are unchanged, so no forced lookup is needed.
    d->recalculateCurrentInterval();
}

CkuvEasingCurve CkuvVariantAnimation::easingCurve() const { return d_func()->easing; }

void CkuvVariantAnimation::setEasingCurve(const CkuvEasingCurve &easing)
{
    KUV_D(CkuvVariantAnimation);
    if (&easing != &d->easing)
        d->easing = easing;
    d->recalculateCurrentInterval();
}

// An animation keeps the interpolator it has already picked until updateInterpolator runs again.
// Registering null brings back the built-in one.
void CkuvVariantAnimation::registerInterpolator(Interpolator func, int typeId)
{
    CkuvMutexLocker<CkuvMutex> locker(&registryMutex);
    CkuvVector<Interpolator> *table = registeredInterpolators();
    if (table->size() < typeId + 1)
        table->resize(typeId + 1);
    table->replace(typeId, func);
}

bool CkuvVariantAnimation::event(CkuvEvent *e) { return CkuvAbstractAnimation::event(e); }
// The argument is unused because the recalculation reads currentLoopTime itself.
void CkuvVariantAnimation::updateCurrentTime(int) { d_func()->recalculateCurrentInterval(); }
void CkuvVariantAnimation::updateState(State, State) {}
void CkuvVariantAnimation::updateCurrentValue(const CkuvVariant &) {}

// Overrides can replace the interpolation as a whole. This one relies on the interpolator having
// been chosen for the type of both values.
CkuvVariant CkuvVariantAnimation::interpolated(const CkuvVariant &from, const CkuvVariant &to, double progress) const
{
    return d_func()->interpolator(from.constData(), to.constData(), progress);
}

} // namespace Zarvik
