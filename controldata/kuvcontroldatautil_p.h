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

// The integer value of an integer data-sensor event; false for other kinds.
inline bool kuvSensorInteger(CkuvDataSensorEvent *e, long long &value)
{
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
