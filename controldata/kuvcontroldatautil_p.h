#pragma once
// Small helpers shared by the control-data sources.

#include "kernel/messaging/kuvdatasensor.h"
#include "kernel/time/kuvtime.h"

namespace Zarvik {

// Today as the Julian day of the local date.
inline unsigned int kuvToday()
{
    return CkuvDate::currentDate().toJulianDay();
}

// Milliseconds since local midnight.
inline unsigned long long kuvNow()
{
    return CkuvTime::currentTime().msecsSinceMidnight();
}

// An unsigned 32-bit number (an alarm number, a curve type) is stored as a
// signed 32-bit integer, so one of 2^31 or more stands as its negative twin.
// Earlier builds stored its unsigned value, which existing databases keep: a
// lookup matches both forms, "IN (?,?)" bound to the two.
inline int kuvStoredNumber(unsigned int n)
{
    return static_cast<int>(n);
}

inline long long kuvEarlierStoredNumber(unsigned int n)
{
    return static_cast<long long>(n);
}

// The integer value a data-sensor event carries; false for other kinds. The
// storages post their changes as variant events, whatever sensor type they
// name, so those are read through their value, not their type.
inline bool kuvSensorInteger(CkuvDataSensorEvent *e, long long &value)
{
    if (const auto *any = dynamic_cast<const CkuvAnyDataSensorEvent *>(e)) {
        const CkuvVariant v = any->value();
        if (!v.isValid() || !v.canConvert(CkuvVariant::LongLong))
            return false;
        bool ok = false;
        const long long i = v.toLongLong(&ok);
        if (ok)
            value = i;
        return ok;
    }
    switch (e->sensorType()) {
    case CkuvDataSensorEvent::Int:
        value = static_cast<CkuvIntDataSensorEvent *>(e)->value();
        return true;
    case CkuvDataSensorEvent::UInt:
        value = static_cast<CkuvUIntDataSensorEvent *>(e)->value();
        return true;
    case CkuvDataSensorEvent::Int64:
        value = static_cast<CkuvInt64DataSensorEvent *>(e)->value();
        return true;
    case CkuvDataSensorEvent::UInt64:
        value = static_cast<long long>(static_cast<CkuvUInt64DataSensorEvent *>(e)->value());
        return true;
    default:
        return false;
    }
}

} // namespace Zarvik
