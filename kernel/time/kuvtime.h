/*
 * Declares small calendar values that can be compared, shifted and turned into text. The time and
 * the date each wrap a single integer, so their comparisons are integer comparisons, and zero is
 * the null value of both. The date-time points to a counted block holding one of each plus a spec,
 * and converts through UTC when specs differ. Parsing and arithmetic report failure through the
 * value returned, not by exceptions, so callers test isValid() or isNull().
 */
#pragma once
// Calendar values: a Gregorian date as a Julian day number, a time of day in
// milliseconds, and a shared date-time with local time and UTC.

#include "kernel/kuvglobal.h"

#include <string>

namespace Zarvik {

// A time of day that may hold an out-of-range value until isValid() is asked. It also serves as a
// stopwatch through start(), restart() and elapsed().
class KUV_EXPORT CkuvTime {
public:
    CkuvTime() : mds(0) {}
    CkuvTime(int h, int m, int s, int ms = 0);

    void setTime(int h, int m, int s, int ms = 0);
    // Midnight and null are the same value, and it is valid too.
    bool isNull() const { return mds == 0; }
    bool isValid() const { return mds < 86400000ULL; }
    static bool isValid(int h, int m, int s, int ms = 0);

    int hour() const;
    int minute() const;
    int second() const;
    int msecs() const;

    CkuvTime addSecs(int n) const;
    CkuvTime addMsecs(int n) const;
    int secsTo(const CkuvTime &t) const;
    int msecsTo(const CkuvTime &t) const;

    bool operator==(const CkuvTime &o) const { return mds == o.mds; }
    bool operator!=(const CkuvTime &o) const { return mds != o.mds; }
    bool operator<(const CkuvTime &o) const { return mds < o.mds; }
    bool operator<=(const CkuvTime &o) const { return mds <= o.mds; }
    bool operator>(const CkuvTime &o) const { return mds > o.mds; }
    bool operator>=(const CkuvTime &o) const { return mds >= o.mds; }

    std::string toString() const;
    static CkuvTime fromString(const std::string &s);

    // Local time of day; true when it is within the minute after midnight.
    static bool currentTime(CkuvTime *out);
    static CkuvTime currentTime();

    // Call this before restart() or elapsed(). They follow the wall clock, so setting the system
    // clock alters the result.
    void start();
    int restart();
    int elapsed() const;

    static void usleep(int us);

    kuint64 msecsSinceMidnight() const { return mds; }

private:
    friend class CkuvDateTime;
    friend class CkuvDateTimePrivate;
    // Milliseconds since midnight. Unsigned, so a negative sum shows up as a huge value and fails
    // isValid().
    kuint64 mds;
};

// A day in the Gregorian calendar, valid from 1752-09-14 on; fields are computed from the day
// number at each call.
class KUV_EXPORT CkuvDate {
public:
    CkuvDate() : jd(0) {}
    CkuvDate(int y, int m, int d);

    bool isNull() const { return jd == 0; }
    // 2361221 is 1752-09-13, the last day refused.
    bool isValid() const { return jd > 2361221u; }
    static bool isValid(int y, int m, int d);
    static bool isLeapYear(int y);
    bool setYMD(int y, int m, int d);

    // Neither conversion checks its input; setYMD tests the fields first.
    static kuint32 gregorianToJulian(int y, int m, int d);
    static void julianToGregorian(kuint32 jd, int &y, int &m, int &d);

    int year() const;
    int month() const;
    int day() const;
    int dayOfWeek() const;
    int dayOfYear() const;
    int daysInMonth() const;
    int daysInYear() const;
    // yearNumber receives the year the week belongs to, which can differ from year() around New
    // Year.
    int weekNumber(int *yearNumber = nullptr) const;

    CkuvDate addDays(int n) const;
    CkuvDate addMonths(int n) const;
    CkuvDate addYears(int n) const;
    // Subtracted in 64 bits, so an earlier d gives a negative count instead of an unsigned wrap.
    int daysTo(const CkuvDate &d) const { return int(kint64(d.jd) - kint64(jd)); }

    bool operator==(const CkuvDate &o) const { return jd == o.jd; }
    bool operator!=(const CkuvDate &o) const { return jd != o.jd; }
    bool operator<(const CkuvDate &o) const { return jd < o.jd; }
    bool operator<=(const CkuvDate &o) const { return jd <= o.jd; }
    bool operator>(const CkuvDate &o) const { return jd > o.jd; }
    bool operator>=(const CkuvDate &o) const { return jd >= o.jd; }

    static CkuvDate currentDate();

    static std::string shortMonthName(int month);
    static std::string longMonthName(int month);
    static std::string shortDayName(int weekday);
    static std::string longDayName(int weekday);

    std::string toString() const;
    static CkuvDate fromString(const std::string &s);

    kuint32 toJulianDay() const { return jd; }
    // Takes any number, even one for which isValid() is false.
    static CkuvDate fromJulianDay(kuint32 jd)
    {
        CkuvDate d;
        d.jd = jd;
        return d;
    }

private:
    friend class CkuvDateTime;
    friend class CkuvDateTimePrivate;
    kuint32 jd;
};

class CkuvDateTimePrivate;

// A date and time with copy-on-write sharing: copying raises a count, and setters detach first.
class KUV_EXPORT CkuvDateTime {
public:
    // These numbers differ from Spec in the private block, where UTC is 2 and OffsetFromUTC 3.
    // Translate by name; a cast would pick the wrong one.
    enum TimeSpec { LocalTime = 0, UTC = 1, OffsetFromUTC = 2 };

    CkuvDateTime();
    explicit CkuvDateTime(const CkuvDate &date);
    CkuvDateTime(const CkuvDate &date, const CkuvTime &time, TimeSpec spec = LocalTime);
    CkuvDateTime(const CkuvDateTime &other);
    ~CkuvDateTime();
    CkuvDateTime &operator=(const CkuvDateTime &other);

    bool isNull() const;
    bool isValid() const;

    CkuvDate date() const;
    CkuvTime time() const;
    TimeSpec timeSpec() const;
    void setDate(const CkuvDate &date);
    void setTime(const CkuvTime &time);
    void setTimeSpec(TimeSpec spec);
    int offsetFromUtc() const;
    // Seconds ahead of UTC. Storing it leaves the spec alone, so it counts in conversions to UTC
    // only once the spec is OffsetFromUTC.
    void setOffsetFromUtc(int seconds);

    kuint32 toTime_t() const;
    void setTime_t(kuint32 secs);

    std::string toString() const;
    static CkuvDateTime fromString(const std::string &s);

    CkuvDateTime addDays(int n) const;
    CkuvDateTime addMonths(int n) const;
    CkuvDateTime addYears(int n) const;
    CkuvDateTime addSecs(int n) const;
    int daysTo(const CkuvDateTime &other) const;
    int secsTo(const CkuvDateTime &other) const;

    CkuvDateTime toTimeSpec(TimeSpec spec) const;
    CkuvDateTime toLocalTime() const { return toTimeSpec(LocalTime); }
    CkuvDateTime toUTC() const { return toTimeSpec(UTC); }

    bool operator==(const CkuvDateTime &other) const;
    bool operator!=(const CkuvDateTime &other) const { return !(*this == other); }
    // The other three orderings are built from this one, so a change here reaches them all.
    bool operator<(const CkuvDateTime &other) const;
    bool operator<=(const CkuvDateTime &other) const { return !(other < *this); }
    bool operator>(const CkuvDateTime &other) const { return other < *this; }
    bool operator>=(const CkuvDateTime &other) const { return !(*this < other); }

    static CkuvDateTime currentDateTime();
    // Sets the system clock from the date and time taken as local time;
    // false when the time is not representable or the clock refused it.
    static bool setCurrentDateTime(const CkuvDateTime &dt);

private:
    void detach();
    // Not null after construction; the last object to let go of the block deletes it.
    CkuvDateTimePrivate *d;
};

KUV_DECLARE_ELEMENT_KIND(CkuvTime, KUV_RELOCATABLE_TYPE)
KUV_DECLARE_ELEMENT_KIND(CkuvDate, KUV_RELOCATABLE_TYPE)
KUV_DECLARE_ELEMENT_KIND(CkuvDateTime, KUV_RELOCATABLE_TYPE)

} // namespace Zarvik
