#pragma once
#include "kernel/text/kuvstring.h"
#include "kernel/time/kuvtime.h"

namespace Zarvik {

// Date-time values on plot scales are doubles: milliseconds since 1970-01-01 00:00:00 UTC.
class KUV_EXPORT CkuvPlotDate {
public:
    enum Week0Type { FirstThursday = 0, FirstDay = 1 };
    enum IntervalType { Millisecond = 0, Second, Minute, Hour, Day, Week, Month, Year };
    enum { JulianDayForEpoch = 2440588 };

    static CkuvDateTime toDateTime(double value, CkuvDateTime::TimeSpec spec = CkuvDateTime::UTC);
    static double toDouble(const CkuvDateTime &dateTime);

    static CkuvDateTime ceil(const CkuvDateTime &dateTime, IntervalType type);
    static CkuvDateTime floor(const CkuvDateTime &dateTime, IntervalType type);

    static CkuvDate dateOfWeek0(int year, Week0Type type);
    static int weekNumber(const CkuvDate &date, Week0Type type);
    static int utcOffset(const CkuvDateTime &dateTime);
    static CkuvString toString(const CkuvDateTime &dateTime, const CkuvString &format, Week0Type type);

    static CkuvDate minDate();
    static CkuvDate maxDate();

    // Length of one unit in milliseconds; 1 for an unknown type.
    static double msecsOf(int type);
    // The default locale's first day of the week, 1 Monday to 7 Sunday.
    static int firstDayOfWeek();
    // The same instant in another time specification (only relabelled beyond the convertible range).
    static CkuvDateTime convertTo(const CkuvDateTime &dateTime, CkuvDateTime::TimeSpec spec);
    // The date-time ms milliseconds later, in the same time specification.
    static CkuvDateTime addMSecs(const CkuvDateTime &dateTime, double ms);
    // The date-time with another date or time of day, in the same time
    // specification; a local time is placed anew, whatever daylight-saving
    // state the old date had.
    static CkuvDateTime withDate(const CkuvDateTime &dateTime, const CkuvDate &date);
    static CkuvDateTime withTime(const CkuvDateTime &dateTime, const CkuvTime &time);
};

} // namespace Zarvik
