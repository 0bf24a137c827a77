#include "plot/scales/kuvplotdate.h"
#include "kernel/text/kuvlocale.h"

#include <cmath>

namespace Zarvik {

static const double MSecsPerDay = 86400000.0;
// This exceeds 2147483647, so day numbers must stay unsigned; a signed 32-bit integer cannot hold
// it.
static const kuint32 MaxJulianDay = 2669969492u;

// First day of the week (1 Monday .. 7 Sunday) by country number - 1.
static const unsigned char FirstDayTable[240] = {
    6, 1, 6, 7, 1, 1, 1, 1, 7, 1, 1, 1, 1, 1, 1, 1, 6, 7, 1, 1, 1, 7, 1, 1, 7, 1, 1, 7, 1, 7, // 1-30
    1, 1, 1, 1, 1, 7, 1, 7, 1, 1, 1, 1, 1, 7, 1, 1, 7, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 6, 7, // 31-60
    7, 1, 1, 6, 1, 1, 1, 1, 7, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 7, 7, // 61-90
    1, 1, 1, 1, 1, 7, 7, 1, 1, 7, 7, 6, 6, 1, 7, 1, 7, 7, 6, 1, 7, 1, 1, 7, 6, 1, 7, 1, 1, 1, // 91-120
    1, 6, 1, 1, 1, 7, 1, 1, 1, 1, 5, 1, 7, 7, 1, 6, 1, 1, 7, 1, 1, 1, 1, 1, 6, 7, 7, 1, 1, 7, // 121-150
    1, 1, 1, 1, 7, 1, 1, 1, 1, 1, 1, 6, 1, 1, 1, 7, 1, 1, 7, 7, 1, 1, 1, 1, 6, 1, 1, 1, 1, 1, // 151-180
    1, 1, 1, 1, 1, 6, 1, 1, 1, 1, 1, 1, 1, 6, 1, 1, 1, 1, 1, 1, 6, 1, 1, 1, 1, 1, 6, 1, 1, 1, // 181-210
    1, 1, 1, 1, 1, 6, 1, 1, 1, 1, 1, 1, 6, 1, 7, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 6, 1, 1, 1, // 211-240
};

int CkuvPlotDate::firstDayOfWeek()
{
    // The table covers country numbers 1 to 240; a number outside that range falls back to Monday.
    const int country = int(CkuvLocale().country());
    if (country < 1 || country > 240)
        return 1;
    return FirstDayTable[country - 1];
}

double CkuvPlotDate::msecsOf(int type)
{
    // Months and years vary in length, so 30 and 365 days stand in for them. That is good enough
    // for step sizes and hints, but not for moving a date to the next month or year.
    static const double unit[] = {1.0, 1000.0, 60000.0, 3600000.0, 86400000.0, 604800000.0, 2592000000.0,
                                  31536000000.0};
    if (type < 0 || type > Year)
        return 1.0;
    return unit[type];
}

CkuvDate CkuvPlotDate::minDate() { return CkuvDate::fromJulianDay(2361222u); }
CkuvDate CkuvPlotDate::maxDate() { return CkuvDate::fromJulianDay(MaxJulianDay); }

CkuvDateTime CkuvPlotDate::convertTo(const CkuvDateTime &dt, CkuvDateTime::TimeSpec spec)
{
    if (dt.timeSpec() == spec)
        return dt;
    // From this day number on, the date no longer fits the convertible range: the fields are kept
    // and only the label changes, so the instant shifts by the offset between the two
    // specifications.
    if (dt.date().toJulianDay() >= 2147483647u) {
        CkuvDateTime r = dt;
        r.setTimeSpec(spec);
        return r;
    }
    return dt.toTimeSpec(spec);
}

CkuvDateTime CkuvPlotDate::toDateTime(double value, CkuvDateTime::TimeSpec spec)
{
    // Julian days are unsigned 32-bit: anything outside the valid dates would wrap.
    const double days = std::floor(value / MSecsPerDay);
    const double jd = days + JulianDayForEpoch;
    // This test must come before the cast to kuint32, because converting a negative or too large
    // double to an unsigned integer is undefined. NaN and infinities are rejected here as well.
    if (!std::isfinite(value) || jd > double(MaxJulianDay) || jd < double(minDate().toJulianDay())) {
        kuvDebug("CkuvPlotDate::toDateTime: overflow");
        return CkuvDateTime();
    }
    // std::floor puts values before 1970 on the earlier day, which keeps ms within 0..86399999.
    // For -1, days is -1 and ms is 86399999, giving 23:59:59.999 on 1969-12-31.
    const int ms = int(value - days * MSecsPerDay);
    CkuvDateTime dt(CkuvDate::fromJulianDay(kuint32(jd)), CkuvTime(0, 0, 0).addMsecs(ms), CkuvDateTime::UTC);
    // With OffsetFromUTC the result stays in UTC, since no offset is passed in; the caller has to
    // shift and label it.
    if (spec == CkuvDateTime::LocalTime)
        dt = convertTo(dt, CkuvDateTime::LocalTime);
    return dt;
}

double CkuvPlotDate::toDouble(const CkuvDateTime &dateTime)
{
    // Going through UTC first makes the doubles of date-times with different specifications
    // comparable.
    const CkuvDateTime dt = convertTo(dateTime, CkuvDateTime::UTC);
    const CkuvTime t = dt.time();
    const double jd = double(dt.date().toJulianDay());
    return (jd - JulianDayForEpoch) * MSecsPerDay + 1000.0 * (3600.0 * t.hour() + 60.0 * t.minute() + t.second()) +
           t.msecs();
}

CkuvDateTime CkuvPlotDate::addMSecs(const CkuvDateTime &dt, double ms)
{
    const CkuvDateTime::TimeSpec spec = dt.timeSpec();
    if (spec == CkuvDateTime::OffsetFromUTC) {
        // The stored fields are wall-clock time at a fixed offset: shift them directly.
        CkuvDateTime shifted(dt.date(), dt.time(), CkuvDateTime::UTC);
        CkuvDateTime r = toDateTime(toDouble(shifted) + ms, CkuvDateTime::UTC);
        if (!r.isValid())
            return r;
        // toDateTime() returned the shifted fields as UTC, so the label and the offset are put
        // back without converting anything.
        r.setTimeSpec(CkuvDateTime::OffsetFromUTC);
        r.setOffsetFromUtc(dt.offsetFromUtc());
        return r;
    }
    return toDateTime(toDouble(dt) + ms, spec);
}

// A local date-time keeps the daylight-saving state it was made with: moved
// to a date or time on the other side of a clock change it would lie an hour
// off, so it is made anew from its fields.
CkuvDateTime CkuvPlotDate::withTime(const CkuvDateTime &dt, const CkuvTime &t)
{
    if (dt.timeSpec() == CkuvDateTime::LocalTime)
        return CkuvDateTime(dt.date(), t, CkuvDateTime::LocalTime);
    CkuvDateTime r = dt;
    r.setTime(t);
    return r;
}

CkuvDateTime CkuvPlotDate::withDate(const CkuvDateTime &dt, const CkuvDate &d)
{
    if (dt.timeSpec() == CkuvDateTime::LocalTime)
        return CkuvDateTime(d, dt.time(), CkuvDateTime::LocalTime);
    CkuvDateTime r = dt;
    r.setDate(d);
    return r;
}

static bool before(const CkuvDateTime &a, const CkuvDateTime &b)
{
    return CkuvPlotDate::toDouble(a) < CkuvPlotDate::toDouble(b);
}

// Cuts the time to whole seconds, minutes or hours; local time is cut in UTC so that
// zones with fractional-hour offsets stay on the UTC grid.
static CkuvDateTime cutTime(const CkuvDateTime &dt, CkuvPlotDate::IntervalType type)
{
    // At an offset of +5:30, local 10:45 is 05:15 UTC; cut to the hour that is 05:00 UTC, or 10:30
    // local.
    const bool local = dt.timeSpec() == CkuvDateTime::LocalTime;
    CkuvDateTime r = local ? CkuvPlotDate::convertTo(dt, CkuvDateTime::UTC) : dt;
    const CkuvTime t = r.time();
    switch (type) {
    case CkuvPlotDate::Second: r.setTime(CkuvTime(t.hour(), t.minute(), t.second(), 0)); break;
    case CkuvPlotDate::Minute: r.setTime(CkuvTime(t.hour(), t.minute(), 0, 0)); break;
    default: r.setTime(CkuvTime(t.hour(), 0, 0, 0)); break;
    }
    return local ? CkuvPlotDate::convertTo(r, CkuvDateTime::LocalTime) : r;
}

CkuvDateTime CkuvPlotDate::floor(const CkuvDateTime &dt, IntervalType type)
{
    // At the lower limit the date-time is returned unchanged, because rounding down could leave
    // the valid range. ceil() does the same at maxDate().
    if (dt.date() <= minDate())
        return dt;
    const CkuvTime midnight(0, 0, 0);
    switch (type) {
    case Second:
    case Minute:
    case Hour: return cutTime(dt, type);
    case Day: return withTime(dt, midnight);
    case Week: {
        // Days since the week began: for a Wednesday (3) in weeks starting on Sunday (7) this is
        // -4, corrected to 3, which leads back to Sunday.
        int days = dt.date().dayOfWeek() - firstDayOfWeek();
        if (days < 0)
            days += 7;
        return withDate(withTime(dt, midnight), dt.date().addDays(-days));
    }
    case Month: return withDate(withTime(dt, midnight), CkuvDate(dt.date().year(), dt.date().month(), 1));
    case Year: return withDate(withTime(dt, midnight), CkuvDate(dt.date().year(), 1, 1));
    default: return dt;
    }
}

CkuvDateTime CkuvPlotDate::ceil(const CkuvDateTime &dt, IntervalType type)
{
    if (dt.date() >= maxDate())
        return dt;
    const CkuvTime midnight(0, 0, 0);
    CkuvDateTime r = dt;
    switch (type) {
    case Second:
    case Minute:
    case Hour: {
        r = cutTime(dt, type);
        // cutTime() rounds down, so one unit is added unless dt already lay on the boundary: 10:20
        // becomes 10:00 and then 11:00.
        if (before(r, dt))
            r = addMSecs(r, msecsOf(type));
        break;
    }
    case Day:
    case Week: {
        // The next day is reached by changing the date, not by adding 24 hours, so a local day of
        // 23 or 25 hours still ends at midnight.
        r = withTime(dt, midnight);
        if (before(r, dt))
            r = withDate(r, r.date().addDays(1));
        if (type == Week) {
            // Runs on the day already rounded up: a Wednesday (3) with weeks starting on Monday
            // (1) gives -2, corrected to 5 days ahead.
            int days = firstDayOfWeek() - r.date().dayOfWeek();
            if (days < 0)
                days += 7;
            r = withDate(r, r.date().addDays(days));
        }
        break;
    }
    case Month: {
        r = withDate(withTime(dt, midnight), CkuvDate(dt.date().year(), dt.date().month(), 1));
        if (before(r, dt))
            r = withDate(r, r.date().addMonths(1));
        break;
    }
    case Year: {
        int year = dt.date().year();
        if (!(dt.date().month() == 1 && dt.date().day() == 1 && dt.time().isNull()))
            ++year;
        // The calendar has no year 0, so rounding up from within year -1 leads to year 1.
        if (year == 0)
            year = 1;
        r = withDate(withTime(dt, midnight), CkuvDate(year, 1, 1));
        break;
    }
    default: break;
    }
    return r;
}

CkuvDate CkuvPlotDate::dateOfWeek0(int year, Week0Type type)
{
    // Steps back from 1 January to the first day of its week. For FirstThursday, a week whose
    // Thursday still lies in the old year is passed over: with Monday weeks, 1 January 2021 is a
    // Friday, d0 becomes 28 December, its Thursday is 31 December, and the result is 4 January.
    const int f = firstDayOfWeek();
    CkuvDate d0(year, 1, 1);
    int days = d0.dayOfWeek() - f;
    if (days < 0)
        days += 7;
    d0 = d0.addDays(-days);
    if (type == FirstThursday) {
        int toThursday = 4 - f;
        if (toThursday < 0)
            toThursday = 11 - f;
        if (d0.addDays(toThursday).year() < year)
            d0 = d0.addDays(7);
    }
    return d0;
}

int CkuvPlotDate::weekNumber(const CkuvDate &date, Week0Type type)
{
    if (type == FirstThursday)
        return date.weekNumber();
    // Week 0 of the next year starts at most six days before 1 January, so only late December can
    // belong to it. With Monday weeks, 31 December 2024 lies one day after 30 December, the start
    // for 2025, and gets number 1.
    if (date.month() == 12 && date.day() >= 24) {
        const CkuvDate d0 = dateOfWeek0(date.year() + 1, type);
        if (!(d0 > date))
            return d0.daysTo(date) / 7 + 1;
    }
    const CkuvDate d0 = dateOfWeek0(date.year(), type);
    return d0.daysTo(date) / 7 + 1;
}

int CkuvPlotDate::utcOffset(const CkuvDateTime &dt)
{
    switch (dt.timeSpec()) {
    case CkuvDateTime::UTC: return 0;
    case CkuvDateTime::OffsetFromUTC: return dt.offsetFromUtc();
    default: {
        // Reading the same wall-clock fields as UTC and subtracting the real instant leaves the
        // offset: local 12:00 that is 10:00 UTC gives 7200 seconds.
        const CkuvDateTime asUtc(dt.date(), dt.time(), CkuvDateTime::UTC);
        return int((toDouble(asUtc) - toDouble(dt)) / 1000.0);
    }
    }
}

CkuvString CkuvPlotDate::toString(const CkuvDateTime &dateTime, const CkuvString &, Week0Type)
{
    return CkuvString::fromStdString(dateTime.toString());
}

} // namespace Zarvik
