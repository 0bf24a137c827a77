#pragma once
// What the integer and the double data-bound spin box share: value
// comparison, conversions from variants and data-sensor events, binding of
// ids, and the write-back through the data distribution. GUI thread only.

#include "kernel/kuvapplicationplus.h"
#include "kernel/messaging/kuvdatasensor.h"
#include "kernel/variant/kuvvariant.h"

#include <algorithm>
#include <cmath>

namespace Zarvik {
namespace kuvsensor {

inline bool sameValue(int current, int value) { return current == value; }

// Equal within the thirteenth significant digit; 0 equals only 0.
inline bool sameValue(double current, double value)
{
    return std::fabs(current - value) <= 1e-12 * std::min(std::fabs(current), std::fabs(value));
}

inline bool fromVariant(const CkuvVariant &v, int *out)
{
    if (!v.isValid() || !v.canConvert(CkuvVariant::Int))
        return false;
    bool ok = true;
    const int i = v.toInt(&ok);
    if (ok)
        *out = i;
    return ok;
}

inline bool fromVariant(const CkuvVariant &v, double *out)
{
    if (!v.isValid() || !v.canConvert(CkuvVariant::Double))
        return false;
    bool ok = true;
    const double d = v.toDouble(&ok);
    if (ok)
        *out = d;
    return ok;
}

// A double from the machine as the box's type: the int box truncates toward
// zero and refuses what no int can hold.
inline bool fromDouble(double d, int *out)
{
    if (!(d > -2147483649.0 && d < 2147483648.0))
        return false;
    *out = int(d);
    return true;
}

inline bool fromDouble(double d, double *out)
{
    *out = d;
    return true;
}

// The value an event carries, in the box's type; false for kinds the boxes
// do not take.
template <typename T>
bool fromEvent(CkuvDataSensorEvent *e, T *out)
{
    switch (e->sensorType()) {
    case CkuvDataSensorEvent::Bool:
        *out = static_cast<CkuvBoolDataSensorEvent *>(e)->value() ? T(1) : T(0);
        return true;
    case CkuvDataSensorEvent::Int:
        *out = T(static_cast<CkuvIntDataSensorEvent *>(e)->value());
        return true;
    case CkuvDataSensorEvent::Double:
        return fromDouble(static_cast<CkuvDoubleDataSensorEvent *>(e)->value(), out);
    case CkuvDataSensorEvent::Any:
        return fromVariant(static_cast<CkuvAnyDataSensorEvent *>(e)->value(), out);
    default:
        return false;
    }
}

// Moves the binding kept in slot to id; id 0 is bound too (its events are
// ignored), as the page forms expect.
inline void reBind(CkuvObject *box, unsigned int id, unsigned int &slot)
{
    if (id == slot)
        return;
    CkuvDataSensor *sensor = CkuvApplicationPlus::dataSensor();
    if (sensor) {
        if (slot != 0)
            sensor->unbind(int(slot), box);
        sensor->bind(int(id), box);
    }
    slot = id;
}

inline void unbindAll(CkuvObject *box, const unsigned int *ids, int count)
{
    CkuvDataSensor *sensor = CkuvApplicationPlus::dataSensor();
    if (!sensor)
        return;
    for (int i = 0; i < count; ++i)
        sensor->unbind(int(ids[i]), box);
}

CkuvVariant storedValue(unsigned int id);
bool writeValue(unsigned int id, const CkuvVariant &value);

// Writes the value a box shows under id, only for a bound id and only when
// it differs from the stored value, so that nothing out of range and no
// unchanged value is sent, downloaded or logged.
template <typename T>
void writeShown(unsigned int id, T shown)
{
    if (id == 0)
        return;
    T stored;
    if (fromVariant(storedValue(id), &stored) && sameValue(stored, shown))
        return;
    writeValue(id, CkuvVariant(shown));
}

// An incoming value for one id, applied through the spin box's own setters
// so that it is never written back; the first matching role decides.
template <class Base, typename T>
void applyIncoming(Base *box, unsigned int id, T v, unsigned int valueId, unsigned int maxId, unsigned int minId)
{
    if (id == valueId) {
        if (!sameValue(box->Base::value(), v))
            box->Base::setValue(v);
    } else if (id == maxId) {
        if (!sameValue(box->Base::maximum(), v))
            box->Base::setMaximum(v);
    } else if (id == minId) {
        if (!sameValue(box->Base::minimum(), v))
            box->Base::setMinimum(v);
    }
}

// A change made on the box: set it with the spin box's own setter, then
// write what the box shows.
template <class Base, typename T, class Set>
void applyLocal(Base *box, T v, unsigned int id, T (Base::*get)() const, Set set)
{
    if (sameValue((box->*get)(), v))
        return;
    set(v);
    // A change made here is written even when the storage already holds it.
    if (id != 0)
        writeValue(id, CkuvVariant((box->*get)()));
}

template <class Base, typename T>
void handleEvent(Base *box, CkuvDataSensorEvent *e, unsigned int valueId, unsigned int maxId, unsigned int minId)
{
    T v;
    if (e->uid() != 0 && fromEvent(e, &v))
        applyIncoming<Base, T>(box, unsigned(e->uid()), v, valueId, maxId, minId);
}

} // namespace kuvsensor
} // namespace Zarvik
