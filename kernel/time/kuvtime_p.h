#pragma once
// Shared block of CkuvDateTime and the seam through which the system clock is set.

#include "kernel/time/kuvtime.h"

#include <time.h>

namespace Zarvik {

class CkuvDateTimePrivate {
public:
    // spec values of the block
    enum Spec { LocalUnknown = -1, LocalStandard = 0, LocalDST = 1, UTC = 2, OffsetFromUTC = 3 };

    CkuvRefCount ref{1};
    CkuvDate date;
    CkuvTime time;
    int spec = LocalUnknown;
    int utcOffset = 0;

    // Converts in place; the result of utcToLocal is the daylight-saving answer.
    static int utcToLocal(CkuvDate &date, CkuvTime &time);
    static void localToUtc(CkuvDate &date, CkuvTime &time, int isdst);
    // This value's date and time in UTC.
    void getUTC(CkuvDate &date, CkuvTime &time) const;
    void getLocal(CkuvDate &date, CkuvTime &time) const;
};

// Sets the real-time clock; returns 0 or -1 with errno, as clock_settime does.
typedef int (*KuvClockSetter)(const struct timespec *ts);
// Replaces the clock setter (tests); returns the previous one. Null restores
// the system's.
KUV_EXPORT KuvClockSetter kuvSetClockSetter(KuvClockSetter setter);

} // namespace Zarvik
