/*
 * Chooses calendar-based steps for a time axis and places its ticks. Both entry points,
 * autoScale() and divideScale(), turn the bounds into date-times, let intervalType() pick a unit
 * from the span and the allowed number of steps, and let majorStep() pick a multiple of that unit.
 * autoScale() then widens the bounds with alignDate(), while divideScale() hands the rounded range
 * to buildScaleDiv(), which walks from an aligned start to the end and adds major, medium and
 * minor ticks. Millisecond scales go to the linear base class instead. Step counts must be at
 * least 1 before they reach the helpers, since these divide by them.
 */
#include "plot/scales/kuvplotdatescaleengine.h"
#include "plot/scales/kuvplotmath.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace Zarvik {

typedef CkuvPlotDate D;

// utcOffset is in seconds and matters only when timeSpec is OffsetFromUTC. maxWeeks is the number
// of weeks that a span must exceed before intervalType() may choose months.
struct CkuvPlotDateScaleEngine::PrivateData {
    CkuvDateTime::TimeSpec timeSpec = CkuvDateTime::LocalTime;
    int utcOffset = 0;
    CkuvPlotDate::Week0Type week0Type = CkuvPlotDate::FirstThursday;
    int maxWeeks = 4;
};

namespace {

// The lists must stay in ascending order: majorStep() takes the first entry that is large enough,
// and stepCount() the first, and so finest, one that fits.
const std::initializer_list<int> SecondList = {1, 2, 5, 10, 15, 20, 30, 60};
const std::initializer_list<int> HourList = {1, 2, 3, 4, 6, 12, 24};
const std::initializer_list<int> WeekList = {1, 2, 4, 8, 12, 26, 52};
const std::initializer_list<int> MonthList = {1, 2, 3, 4, 6, 12};
const std::initializer_list<int> HourMinorList = {1, 2, 3, 4, 6, 12, 24, 48, 72};
const std::initializer_list<int> DayMinorList = {1, 2, 3, 7, 14, 28};

bool timeAfterMidnight(const CkuvDateTime &dt) { return !dt.time().isNull(); }

// Width of [from, to] in whole units of the type.
double unitWidth(const CkuvDateTime &from, const CkuvDateTime &to, int type)
{
    const double msDiff = D::toDouble(to) - D::toDouble(from);
    const double secs = std::trunc(msDiff / 1000.0);
    switch (type) {
    case D::Millisecond: return 1000.0 * secs + (to.time().msecs() - from.time().msecs());
    case D::Second: return secs;
    case D::Minute: return std::floor(secs / 60.0);
    case D::Hour: return std::floor(secs / 3600.0);
    case D::Day: return from.date().daysTo(to.date());
    case D::Week: return std::floor(from.date().daysTo(to.date()) / 7.0);
    // Only completed months count: 31 January to 1 March is 2 by month number, but day 1 is before
    // day 31, so the result is 1.
    case D::Month: {
        double m = 12.0 * (to.date().year() - from.date().year()) + (to.date().month() - from.date().month());
        if (to.date().day() < from.date().day())
            m -= 1;
        return m;
    }
    case D::Year: {
        double y = to.date().year() - from.date().year();
        if (to.date().month() < from.date().month())
            y -= 1;
        return y;
    }
    default: return 0.0;
    }
}

// Widens the range outwards before measuring, so units that are merely touched count too: 10:59 to
// 11:01 is 2 hours here, but 0 in unitWidth() alone.
double roundedWidth(const CkuvDateTime &from, const CkuvDateTime &to, D::IntervalType type)
{
    return unitWidth(D::floor(from, type), D::ceil(to, type), type);
}

// Finds the largest number of equal parts, from 2 to maxSteps, whose length is in the list. For 60
// with at most 5 parts, the lengths 1, 2, 5 and 10 give too many and 15 gives 4. The result is 0
// when nothing divides evenly.
int stepCount(int size, int maxSteps, std::initializer_list<int> list)
{
    for (int e : list) {
        const int n = size / e;
        if (n >= 2 && n <= maxSteps && n * e == size)
            return n;
    }
    return 0;
}

double majorStep(double width, int maxSteps, D::IntervalType type)
{
    // For the units with a list, the lookup below would also arrive at 2, so this decides the
    // outcome only for milliseconds and years.
    if (type != D::Day && width > maxSteps && width <= 2.0 * maxSteps)
        return 2.0;
    std::initializer_list<int> list;
    switch (type) {
    case D::Day: {
        // Up to 5 days the step is a whole number of days; beyond that it is rounded up to whole
        // weeks. A width of 40 with 5 steps gives 8 days, which becomes 14.
        const double v = width / maxSteps;
        return v <= 5.0 ? std::ceil(v) : 7.0 * std::ceil(v / 7.0);
    }
    case D::Second:
    case D::Minute: list = SecondList; break;
    case D::Hour: list = HourList; break;
    case D::Week: list = WeekList; break;
    case D::Month: list = MonthList; break;
    default: return CkuvPlotScaleArithmetic::divideInterval(width, maxSteps, 10);
    }
    // The wanted step is rounded up to a listed one: 40 hours in 8 steps asks for 5 and gets 6. If
    // even the last entry is too small it is used anyway, and there are more steps than asked for.
    const double wanted = std::ceil(width / maxSteps);
    for (int e : list)
        if (e >= wanted)
            return e;
    return *(list.end() - 1);
}

// True for 1, 2 or 5 times a power of ten, within a relative tolerance. The factor 10 catches a
// log10 that comes out just below a whole number.
bool isRoundDecimal(double v)
{
    if (v <= 0.0)
        return false;
    const double p = std::pow(10.0, std::floor(std::log10(v)));
    for (double k : {10.0, 5.0, 2.0, 1.0}) {
        const double r = k * p;
        if (std::fabs(v - r) <= 1e-12 * std::min(std::fabs(v), std::fabs(r)))
            return true;
    }
    return false;
}

// Returns the minor step in units of the major one, so 0.25 for hours means 15 minutes. If the
// major step exceeds the allowed count it is divided in its own unit, otherwise in a smaller one.
// One hour with at most 4 parts becomes 60 minutes, stepCount() yields 4, and the result is 0.25.
double minorStep(double step, int maxMinSteps, D::IntervalType type)
{
    const int S = int(step);
    const bool above = step > maxMinSteps;
    double result = 0.0;
    auto byCount = [&](int count) { return count > 0 ? step / count : 0.0; };
    switch (type) {
    case D::Second:
        // Counts down so that the finest round division wins: for a step of 10 and at most 4
        // parts, 2.5 and 3.33 fail and 5 passes.
        for (int n = maxMinSteps; maxMinSteps > 2 && n >= 2; --n) {
            const double v = double(S) / n;
            if (isRoundDecimal(v)) {
                result = plotRound(v);
                break;
            }
        }
        break;
    case D::Minute: result = byCount(stepCount(above ? S : S * 60, maxMinSteps, SecondList)); break;
    case D::Hour:
        result = above ? byCount(stepCount(S, maxMinSteps, HourMinorList))
                       : byCount(stepCount(S * 60, maxMinSteps, SecondList));
        break;
    case D::Day:
        result = above ? byCount(stepCount(S, maxMinSteps, DayMinorList))
                       : byCount(stepCount(S * 24, maxMinSteps, HourMinorList));
        break;
    case D::Week:
        // One tick a day if the limit allows it, else one a week: a step of 2 weeks with a limit
        // of 5 cannot hold 14 parts and gets weekly ticks.
        if (maxMinSteps >= S * 7)
            result = 1.0 / 7.0;
        else if (maxMinSteps >= S)
            result = 1.0;
        else
            result = CkuvPlotScaleArithmetic::divideInterval(S, maxMinSteps, 10);
        break;
    // Returns directly, so that a count of 0 means no minor ticks. The half step used as fallback
    // below need not be a whole number of months.
    case D::Month: return byCount(stepCount(S, step >= maxMinSteps ? maxMinSteps : S, MonthList));
    case D::Year:
        // Below the limit the years are split in months: 1 year with at most 4 parts gives 4
        // quarters, a result of 0.25.
        result = step >= maxMinSteps ? CkuvPlotScaleArithmetic::divideInterval(step, maxMinSteps, 10)
                                     : byCount(stepCount(S * 12, maxMinSteps, MonthList));
        break;
    default: break;
    }
    return result == 0.0 ? step / 2.0 : result;
}

// The step must not be 0; callers check that before aligning.
double alignValue(double v, double step, bool up) { return up ? step * std::ceil(v / step) : step * std::floor(v / step); }

void appendUnlessLast(CkuvPlotTickList &list, double v)
{
    if (list.isEmpty() || list.last() != v)
        list.append(v);
}

} // namespace

CkuvPlotDateScaleEngine::CkuvPlotDateScaleEngine(CkuvDateTime::TimeSpec spec)
    : CkuvPlotLinearScaleEngine(10), d_data(new PrivateData)
{
    d_data->timeSpec = spec;
}

CkuvPlotDateScaleEngine::~CkuvPlotDateScaleEngine() { delete d_data; }

void CkuvPlotDateScaleEngine::setTimeSpec(CkuvDateTime::TimeSpec spec) { d_data->timeSpec = spec; }
CkuvDateTime::TimeSpec CkuvPlotDateScaleEngine::timeSpec() const { return d_data->timeSpec; }
void CkuvPlotDateScaleEngine::setUtcOffset(int seconds) { d_data->utcOffset = seconds; }
int CkuvPlotDateScaleEngine::utcOffset() const { return d_data->utcOffset; }
void CkuvPlotDateScaleEngine::setWeek0Type(CkuvPlotDate::Week0Type type) { d_data->week0Type = type; }
CkuvPlotDate::Week0Type CkuvPlotDateScaleEngine::week0Type() const { return d_data->week0Type; }
// A negative limit is stored as 0.
void CkuvPlotDateScaleEngine::setMaxWeeks(int weeks) { d_data->maxWeeks = std::max(weeks, 0); }
int CkuvPlotDateScaleEngine::maxWeeks() const { return d_data->maxWeeks; }

CkuvDateTime CkuvPlotDateScaleEngine::toDateTime(double value) const
{
    const CkuvDateTime::TimeSpec spec = d_data->timeSpec;
    CkuvDateTime dt = D::toDateTime(value, spec == CkuvDateTime::LocalTime ? spec : CkuvDateTime::UTC);
    // Values beyond the date range are pinned to the first or last date, so a scale that reaches
    // too far still gets a usable bound. NaN ends up at the last date, because the comparison with
    // 0 is false.
    if (!dt.isValid()) {
        const CkuvDate date = value <= 0.0 ? D::minDate() : D::maxDate();
        dt = CkuvDateTime(date, CkuvTime(0, 0, 0), spec == CkuvDateTime::LocalTime ? spec : CkuvDateTime::UTC);
    }
    if (spec == CkuvDateTime::OffsetFromUTC) {
        // Shifts the UTC fields to wall-clock time and then labels them, which keeps the instant:
        // with 3600 seconds, 12:00 UTC becomes 13:00 at offset +1 hour.
        dt = D::addMSecs(dt, 1000.0 * d_data->utcOffset);
        dt.setTimeSpec(CkuvDateTime::OffsetFromUTC);
        dt.setOffsetFromUtc(d_data->utcOffset);
    }
    return dt;
}

// Tests units from coarse to fine and returns the first whose threshold is passed, so the order of
// the tests matters. For 90 whole days and 10 steps, months would need more than 280 days, but
// weeks need only more than 70, so weeks are chosen.
CkuvPlotDate::IntervalType CkuvPlotDateScaleEngine::intervalType(const CkuvDateTime &from, const CkuvDateTime &to,
                                                                 int maxSteps) const
{
    // Day numbers are unsigned, so they are widened to signed 64-bit before subtracting; a
    // negative difference would wrap otherwise.
    const double jdDays = double(kint64(to.date().toJulianDay()) - kint64(from.date().toJulianDay()));
    if (std::trunc(jdDays / 365.0) > maxSteps || roundedWidth(from, to, D::Month) > 6.0 * maxSteps)
        return D::Year;
    const double days = roundedWidth(from, to, D::Day);
    const double weeks = roundedWidth(from, to, D::Week);
    if (weeks > d_data->maxWeeks && days > 28.0 * maxSteps)
        return D::Month;
    if (days > 7.0 * maxSteps)
        return D::Week;
    if (roundedWidth(from, to, D::Hour) > 24.0 * maxSteps)
        return D::Day;
    const double s = roundedWidth(from, to, D::Second);
    if (s >= 3600.0 * maxSteps)
        return D::Hour;
    if (s >= 60.0 * maxSteps)
        return D::Minute;
    if (s >= maxSteps)
        return D::Second;
    return D::Millisecond;
}

// Takes the field of the given unit, rounds it to a multiple of step, and adds it to the start of
// the enclosing larger unit. When rounding up, a started unit first counts as a full one, because
// alignValue() sees only whole units.
CkuvDateTime CkuvPlotDateScaleEngine::alignDate(const CkuvDateTime &dateTime, double step,
                                                CkuvPlotDate::IntervalType type, bool up) const
{
    CkuvDateTime dt = dateTime;
    // With the offset set to 0 the calculation works on wall-clock fields alone; the real offset
    // is put back at the end.
    const bool offsetSpec = dt.timeSpec() == CkuvDateTime::OffsetFromUTC;
    if (offsetSpec)
        dt.setOffsetFromUtc(0);

    const CkuvTime t = dt.time();
    CkuvDateTime r;
    switch (type) {
    case D::Millisecond: {
        const double ms = alignValue(t.msecs(), step, up);
        const CkuvDateTime base = D::floor(dt, D::Second);
        r = base;
        r.setTime(base.time().addMsecs(int(ms)));
        break;
    }
    case D::Second: {
        int s = t.second();
        if (up && t.msecs() > 0)
            ++s;
        r = D::addMSecs(D::floor(dt, D::Minute), 1000.0 * alignValue(s, step, up));
        break;
    }
    // For 10:58:30 and a step of 5, rounding up counts minute 59, aligns it to 60 and reaches
    // 11:00 by adding to 10:00.
    case D::Minute: {
        int m = t.minute();
        if (up && (t.msecs() > 0 || t.second() > 0))
            ++m;
        r = D::addMSecs(D::floor(dt, D::Hour), 60000.0 * int(alignValue(m, step, up)));
        break;
    }
    case D::Hour: {
        int h = t.hour();
        if (up && (t.msecs() > 0 || t.second() > 0 || t.minute() > 0))
            ++h;
        r = D::addMSecs(D::floor(dt, D::Day), 3600000.0 * int(alignValue(h, step, up)));
        break;
    }
    // Days are counted from 1 within the year, hence the final -1: with a step of 7, 10 January
    // goes down to the 7th, and 3 January to day 0, which is 31 December.
    case D::Day: {
        int d = dt.date().dayOfYear();
        if (up && timeAfterMidnight(dt))
            ++d;
        r = D::floor(dt, D::Year);
        r = D::withDate(r, r.date().addDays(int(alignValue(d, step, up)) - 1));
        break;
    }
    case D::Week: {
        const CkuvDate d0 = D::dateOfWeek0(dt.date().year(), d_data->week0Type);
        const int days = d0.daysTo(dt.date());
        int w = days / 7;
        if (up && (timeAfterMidnight(dt) || days % 7 != 0))
            ++w;
        r = D::floor(dt, D::Day);
        r = D::withDate(r, d0.addDays(7 * int(alignValue(w, step, up))));
        break;
    }
    // Aligns the zero-based month so that steps start in January: with a step of 3, 15 May goes
    // down to 1 April and up to 1 July.
    case D::Month: {
        int m = dt.date().month();
        if (up && (dt.date().day() > 1 || timeAfterMidnight(dt)))
            ++m;
        r = D::floor(dt, D::Year);
        r = D::withDate(r, r.date().addMonths(int(alignValue(m - 1, step, up))));
        break;
    }
    case D::Year: {
        int y = dt.date().year();
        if (up && (dt.date().dayOfYear() > 1 || timeAfterMidnight(dt)))
            ++y;
        r = D::floor(dt, D::Day);
        const int aligned = int(alignValue(y, step, up));
        // There is no year 0 to construct, so the date is reached by going back from a valid year.
        if (aligned == 0)
            r = D::withDate(r, CkuvDate(int(step), 1, 1).addYears(-int(step)));
        else
            r = D::withDate(r, CkuvDate(aligned, 1, 1));
        break;
    }
    }
    if (offsetSpec)
        r.setOffsetFromUtc(dateTime.offsetFromUtc());
    return r;
}

void CkuvPlotDateScaleEngine::autoScale(int maxNumSteps, double &x1, double &x2, double &stepSize) const
{
    stepSize = 0.0;
    CkuvPlotInterval interval = marginedInterval(x1, x2);

    const CkuvDateTime from = toDateTime(interval.minValue());
    const CkuvDateTime to = toDateTime(interval.maxValue());
    if (from.isValid() && to.isValid()) {
        maxNumSteps = std::max(maxNumSteps, 1);
        const D::IntervalType type = intervalType(from, to, maxNumSteps);
        const double step = majorStep(unitWidth(from, to, type), maxNumSteps, type);
        // Floating keeps the bounds as they are; otherwise they move outwards to multiples of the
        // step.
        if (step != 0.0 && !testAttribute(Floating)) {
            interval.setMinValue(D::toDouble(alignDate(from, step, type, false)));
            interval.setMaxValue(D::toDouble(alignDate(to, step, type, true)));
        }
        // A nominal length, with 30-day months and 365-day years. divideScale() takes it back as a
        // hint and finds the calendar step again itself.
        stepSize = step * D::msecsOf(type);
    }

    x1 = interval.minValue();
    x2 = interval.maxValue();
    if (testAttribute(Inverted)) {
        std::swap(x1, x2);
        stepSize = -stepSize;
    }
}

CkuvPlotScaleDiv CkuvPlotDateScaleEngine::divideScale(double x1, double x2, int maxMajorSteps, int maxMinorSteps,
                                                      double stepSize) const
{
    const double mn = std::min(x1, x2);
    const double mx = std::max(x1, x2);
    const CkuvDateTime from = toDateTime(mn);
    const CkuvDateTime to = toDateTime(mx);
    // Also catches bounds that became equal in the conversion, such as two values beyond the same
    // end of the date range.
    if (D::toDouble(from) == D::toDouble(to))
        return CkuvPlotScaleDiv();

    stepSize = std::fabs(stepSize);
    // A year of 365 days with a nominal month of 30 days gives 13 steps. The cap bounds the number
    // of ticks and keeps the value within int.
    if (stepSize > 0.0) // only a hint for the number of steps
        maxMajorSteps = int(std::min(std::ceil((mx - mn) / stepSize), 10000.0));
    else
        maxMajorSteps = std::max(maxMajorSteps, 1);

    const D::IntervalType type = intervalType(from, to, maxMajorSteps);
    CkuvPlotScaleDiv scaleDiv;
    if (type == D::Millisecond) {
        scaleDiv = CkuvPlotLinearScaleEngine::divideScale(mn, mx, maxMajorSteps, maxMinorSteps, stepSize);
    } else {
        // Ticks are built on the rounded range so that they fall on calendar boundaries, then cut
        // back to the requested bounds.
        scaleDiv = buildScaleDiv(D::floor(from, type), D::ceil(to, type), maxMajorSteps, maxMinorSteps, type);
        scaleDiv = scaleDiv.bounded(mn, mx);
    }
    if (x1 > x2)
        scaleDiv.invert();
    return scaleDiv;
}

CkuvPlotScaleDiv CkuvPlotDateScaleEngine::buildScaleDiv(const CkuvDateTime &start, const CkuvDateTime &end,
                                                        int maxMajorSteps, int maxMinorSteps,
                                                        CkuvPlotDate::IntervalType type) const
{
    const double step = majorStep(unitWidth(start, end, type), maxMajorSteps, type);
    // A step of 0 would keep the tick loops from advancing; written this way, the test also
    // rejects NaN.
    if (!(step > 0.0))
        return CkuvPlotScaleDiv();
    CkuvDateTime dt0 = alignDate(start, step, type, false);
    // Rounding down can leave the valid dates at the lower limit, so the start is then aligned
    // upwards.
    if (!dt0.isValid())
        dt0 = alignDate(start, step, type, true);

    CkuvPlotTickList major, medium, minor;
    const double endValue = D::toDouble(end);

    if (type <= D::Week) {
        const double minStep = maxMinorSteps >= 2 ? minorStep(step, maxMinorSteps, type) : 0.0;
        // Ticks of one hour or less stay at even real-time distances; longer local steps are
        // corrected to keep their wall-clock time.
        const bool dst = dt0.timeSpec() == CkuvDateTime::LocalTime && (type > D::Hour || (type == D::Hour && step > 1));
        const double s = D::msecsOf(type) / 1000.0;
        const double secondsMajor = step * s;
        const double secondsMinor = minStep * s;
        const int offset0 = D::utcOffset(dt0);
        int dstOff = 0;

        for (CkuvDateTime dt = dt0; dt.isValid(); dt = D::addMSecs(dt, 1000.0 * secondsMajor)) {
            double v = D::toDouble(dt);
            // If the start has offset 3600 and this tick 7200, o is -3600 and a tick at 01:00
            // summer time moves back to 00:00. The correction goes into v, not dt, so it does not
            // add up from tick to tick.
            const int o = dst ? offset0 - D::utcOffset(dt) : 0;
            // The end is compared with the corrected tick: after a clock change the uncorrected
            // instant lies an hour off and would drop the last tick.
            if (v + 1000.0 * o > endValue)
                break;
            if (dst) {
                v += 1000.0 * o;
                // o grows when the local offset drops, for instance from 7200 to 3600 seconds.
                if (o > dstOff) {
                    // The hour that the clock change skipped or repeated gets its own minor ticks.
                    const int m = plotRound(secondsMinor);
                    // A step rounded to 0 would make the loop over the hour endless.
                    if (m >= 1) {
                        // Starts at the previous tick and goes on by hours to the first one that
                        // has the new offset.
                        CkuvDateTime t = D::floor(D::addMSecs(dt, -1000.0 * secondsMajor), D::Hour);
                        while (D::toDouble(t) < D::toDouble(dt) && D::utcOffset(t) != D::utcOffset(dt))
                            t = D::addMSecs(t, 3600000.0);
                        for (int k = 0; k < 3600; k += m)
                            minor.append(D::toDouble(t) + 1000.0 * k);
                    }
                }
                dstOff = o;
            }
            appendUnlessLast(major, v);

            if (secondsMinor > 0.0) {
                const int n = int(std::floor(secondsMajor / secondsMinor));
                for (int i = 1; i < n; ++i) {
                    // Real time, not a wrapped time of day: see the class comment.
                    const CkuvDateTime mt = D::addMSecs(dt, std::round(i * secondsMinor * 1000.0));
                    // The clock may change between two major ticks, so each minor tick is
                    // corrected by its own offset.
                    double mv = D::toDouble(mt);
                    if (dst)
                        mv += 1000.0 * (offset0 - D::utcOffset(mt));
                    if (!minor.isEmpty() && minor.last() == mv)
                        continue;
                    // An even division has a middle tick, which becomes medium: with n = 4 that is
                    // i = 2. With n = 2 the single tick stays minor.
                    if (n % 2 == 0 && n > 2 && i == n / 2)
                        medium.append(mv);
                    else
                        minor.append(mv);
                }
            }
        }
    } else if (type == D::Month) {
        int dayStep = 0;
        int monthStep = 0;
        if (maxMinorSteps >= 2) {
            // Single months are divided by days: every day above 29 allowed steps, every 5 days
            // for 6 to 29, every 10 for 3 to 5, and every 15 for 2.
            if (step == 1.0)
                dayStep = maxMinorSteps > 29 ? 1 : maxMinorSteps > 5 ? 5 : maxMinorSteps == 2 ? 15 : 10;
            else
                monthStep = int(minorStep(step, maxMinorSteps, type));
        }
        for (CkuvDateTime dt = dt0; dt.isValid() && D::toDouble(dt) <= endValue;) {
            major.append(D::toDouble(dt));
            if (dayStep > 0) {
                for (int k = dayStep; k <= 29; k += dayStep) {
                    CkuvDateTime mt = dt;
                    mt = D::withDate(mt, dt.date().addDays(k));
                    (k == 15 && dayStep != 15 ? medium : minor).append(D::toDouble(mt));
                }
            } else if (monthStep > 0) {
                const int n = plotRound(step / monthStep);
                for (int i = 1; i < n; ++i) {
                    CkuvDateTime mt = dt;
                    mt = D::withDate(mt, dt.date().addMonths(i * monthStep));
                    (n % 2 == 0 && i == n / 2 ? medium : minor).append(D::toDouble(mt));
                }
            }
            // Months differ in length, so the next tick comes from the calendar rather than from
            // adding a fixed time.
            dt = D::withDate(dt, dt.date().addMonths(int(step)));
        }
    } else {
        const double minStep = maxMinorSteps > 1 ? minorStep(step, maxMinorSteps, D::Year) : 0.0;
        const int n = minStep > 0.0 ? int(std::floor(step / minStep)) : 0;
        bool bc = dt0.date().year() < -1;
        for (CkuvDateTime dt = dt0; D::toDouble(dt) <= endValue;) {
            // This happens once, at the first tick past year 1 of a scale that began before year
            // -1: a tick in year 11 moves to year 10, and later ones follow from there.
            if (bc && dt.date().year() > 1) { // there is no year 0
                dt = D::withDate(dt, dt.date().addYears(-1));
                bc = false;
            }
            if (!dt.isValid())
                break;
            major.append(D::toDouble(dt));
            for (int i = 1; i < n; ++i) {
                const double yd = i * minStep;
                const int y = plotRound(yd);
                CkuvDateTime mt = dt;
                // Twelve times a larger year count would overflow int, so from here on whole years
                // are added. Below that, months allow fractions: 0.25 years is 3 months.
                if (y >= 178956970)
                    mt = D::withDate(mt, dt.date().addYears(y));
                else
                    mt = D::withDate(mt, dt.date().addMonths(plotRound(12.0 * yd)));
                (n > 2 && n % 2 == 0 && i == n / 2 ? medium : minor).append(D::toDouble(mt));
            }
            // Stops before the next step would pass the last valid date.
            if (D::maxDate().addYears(-int(step)) < dt.date())
                break;
            dt = D::withDate(dt, dt.date().addYears(int(step)));
        }
    }

    return CkuvPlotScaleDiv(D::toDouble(dt0), endValue, minor, medium, major);
}

} // namespace Zarvik
