// Date helpers and the date scale engine. Every test pins its time zone with a POSIX TZ rule,
// so no zone database is needed.
#include "plot/scales/kuvplotdatescaleengine.h"
#include "kernel/text/kuvlocale.h"
#include "kernel/tests/kuvtestsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>

using namespace Zarvik;
typedef CkuvPlotDate D;

namespace {

class PinnedZone {
public:
    explicit PinnedZone(const char *tz)
    {
        const char *old = getenv("TZ");
        m_had = old != nullptr;
        if (old)
            m_old = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~PinnedZone()
    {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_had = false;
    std::string m_old;
};

// The rules of Europe/Berlin and America/New_York.
const char *Berlin = "CET-1CEST,M3.5.0,M10.5.0/3";
const char *NewYork = "EST5EDT,M3.2.0,M11.1.0";

// Weeks start on the default locale's first day: the tests pin a Monday country.
class MondayLocale : public testing::Environment {
public:
    void SetUp() override { CkuvLocale::setDefault(CkuvLocale(CkuvLocale::German, CkuvLocale::Germany)); }
};
const testing::Environment *const mondayLocale = testing::AddGlobalTestEnvironment(new MondayLocale);

CkuvDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return CkuvDateTime(CkuvDate(y, mo, d), CkuvTime(h, mi, s, ms), CkuvDateTime::UTC);
}

CkuvDateTime local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return CkuvDateTime(CkuvDate(y, mo, d), CkuvTime(h, mi, s, ms), CkuvDateTime::LocalTime);
}

double ms(const CkuvDateTime &dt) { return D::toDouble(dt); }

std::string text(const CkuvDateTime &dt) { return dt.toString(); }

} // namespace

TEST(PlotDate, ConversionsAndLimits)
{
    PinnedZone zone("UTC0");
    EXPECT_EQ(ms(utc(1970, 1, 1)), 0.0);
    EXPECT_EQ(text(D::toDateTime(86400000, CkuvDateTime::UTC)), text(utc(1970, 1, 2)));
    CkuvDateTime before = D::toDateTime(-1, CkuvDateTime::UTC);
    EXPECT_EQ(before.date(), CkuvDate(1969, 12, 31));
    EXPECT_EQ(before.time(), CkuvTime(23, 59, 59, 999));
    EXPECT_EQ(ms(utc(2024, 3, 15, 13, 47, 12, 500)), 1710510432500.0);

    // Values beyond the date type's Julian days are refused instead of wrapping.
    const double limit = (double(D::maxDate().toJulianDay()) - D::JulianDayForEpoch + 1) * 86400000.0;
    for (double v : {1e20, -1e20, limit, std::nan("")}) {
        kuvtest::StdoutCapture cap;
        EXPECT_FALSE(D::toDateTime(v).isValid()) << v;
        EXPECT_NE(cap.text().find("CkuvPlotDate::toDateTime: overflow"), std::string::npos);
    }
    EXPECT_EQ(D::toDateTime(limit - 43200000.0).date(), D::maxDate());

    // The engine replaces unrepresentable values by its limit dates.
    CkuvPlotDateScaleEngine e(CkuvDateTime::UTC);
    kuvtest::StdoutCapture cap;
    EXPECT_EQ(e.toDateTime(1e20).date(), D::maxDate());
    EXPECT_EQ(e.toDateTime(-1e20).date(), D::minDate());
}

TEST(PlotDate, FloorAndCeil)
{
    PinnedZone zone("UTC0"); // default locale: weeks start on Monday
    const CkuvDateTime t = utc(2024, 3, 15, 13, 47, 12, 500);
    const struct { D::IntervalType type; CkuvDateTime floor, ceil; } cases[] = {
        {D::Second, utc(2024, 3, 15, 13, 47, 12), utc(2024, 3, 15, 13, 47, 13)},
        {D::Minute, utc(2024, 3, 15, 13, 47), utc(2024, 3, 15, 13, 48)},
        {D::Hour, utc(2024, 3, 15, 13), utc(2024, 3, 15, 14)},
        {D::Day, utc(2024, 3, 15), utc(2024, 3, 16)},
        {D::Week, utc(2024, 3, 11), utc(2024, 3, 18)},
        {D::Month, utc(2024, 3, 1), utc(2024, 4, 1)},
        {D::Year, utc(2024, 1, 1), utc(2025, 1, 1)},
        {D::Millisecond, t, t},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(text(D::floor(t, c.type)), text(c.floor)) << c.type;
        EXPECT_EQ(text(D::ceil(t, c.type)), text(c.ceil)) << c.type;
    }
    EXPECT_EQ(text(D::ceil(utc(2024, 3, 15, 14), D::Hour)), text(utc(2024, 3, 15, 14)));
    EXPECT_EQ(text(D::ceil(utc(2024, 1, 1), D::Year)), text(utc(2024, 1, 1)));
    EXPECT_EQ(text(D::ceil(utc(2024, 1, 1, 0, 0, 1), D::Year)), text(utc(2025, 1, 1)));
    EXPECT_EQ(text(D::ceil(utc(2024, 1, 31, 5), D::Month)), text(utc(2024, 2, 1)));
}

TEST(PlotDate, FirstDayOfWeekFollowsTheLocale)
{
    PinnedZone zone("UTC0");
    EXPECT_EQ(D::firstDayOfWeek(), 1);
    CkuvLocale::setDefault(CkuvLocale(CkuvLocale::English, CkuvLocale::UnitedStates));
    EXPECT_EQ(D::firstDayOfWeek(), 7);
    EXPECT_EQ(text(D::floor(utc(2024, 3, 15, 9), D::Week)), text(utc(2024, 3, 10)));
    EXPECT_EQ(text(D::ceil(utc(2024, 3, 15, 9), D::Week)), text(utc(2024, 3, 17)));
    CkuvLocale::setDefault(CkuvLocale(CkuvLocale::German, CkuvLocale::Germany));
}

TEST(PlotDate, LocalTimeOffsetsAndWeeks)
{
    PinnedZone zone(Berlin);
    EXPECT_EQ(D::utcOffset(local(2024, 1, 10, 12)), 3600);
    EXPECT_EQ(D::utcOffset(local(2024, 7, 10, 12)), 7200);
    EXPECT_EQ(D::utcOffset(utc(2024, 7, 10, 12)), 0);
    EXPECT_EQ(ms(local(2024, 1, 10, 12)), ms(utc(2024, 1, 10, 11)));
    CkuvDateTime l = D::toDateTime(ms(utc(2024, 7, 10, 10)), CkuvDateTime::LocalTime);
    EXPECT_EQ(l.time(), CkuvTime(12, 0, 0));
    EXPECT_EQ(text(D::floor(local(2024, 7, 10, 12, 30), D::Hour)), text(local(2024, 7, 10, 12)));

    // Week 1 of 2021 starts on 4 January (first Thursday); with FirstDay on 28 December 2020.
    EXPECT_EQ(D::dateOfWeek0(2021, D::FirstThursday), CkuvDate(2021, 1, 4));
    EXPECT_EQ(D::dateOfWeek0(2021, D::FirstDay), CkuvDate(2020, 12, 28));
    EXPECT_EQ(D::weekNumber(CkuvDate(2021, 1, 3), D::FirstThursday), 53);
    EXPECT_EQ(D::weekNumber(CkuvDate(2021, 1, 3), D::FirstDay), 1);
    EXPECT_EQ(D::weekNumber(CkuvDate(2024, 12, 30), D::FirstDay), 1);
}

TEST(PlotDateScaleEngine, Settings)
{
    CkuvPlotDateScaleEngine e;
    EXPECT_EQ(e.timeSpec(), CkuvDateTime::LocalTime);
    EXPECT_EQ(e.maxWeeks(), 4);
    e.setMaxWeeks(-3);
    EXPECT_EQ(e.maxWeeks(), 0);
    EXPECT_EQ(e.week0Type(), D::FirstThursday);
}

TEST(PlotDateScaleEngine, IntervalTypesAndSteps)
{
    PinnedZone zone("UTC0");
    CkuvPlotDateScaleEngine e(CkuvDateTime::UTC);
    const CkuvDateTime from = utc(2024, 3, 15);
    const struct { CkuvDateTime to; D::IntervalType type; } types[] = {
        {utc(2024, 3, 15, 2), D::Minute},  {utc(2024, 3, 18), D::Hour}, {utc(2024, 3, 25), D::Day},
        {utc(2034, 3, 15), D::Year},       {utc(2024, 3, 15, 0, 0, 30), D::Second},
        {utc(2024, 3, 15, 0, 0, 0, 3), D::Millisecond}};
    for (const auto &c : types)
        EXPECT_EQ(e.intervalType(from, c.to, 5), c.type) << text(c.to);

    // Major steps: 7 minutes -> 2 min, 45 minutes -> 10 min, 10 days -> 2 days.
    const struct { CkuvDateTime to; double step; } steps[] = {
        {utc(2024, 3, 15, 0, 7), 2 * 60000.0}, {utc(2024, 3, 15, 0, 45), 10 * 60000.0},
        {utc(2024, 3, 25), 2 * 86400000.0}};
    for (const auto &c : steps) {
        double x1 = ms(from), x2 = ms(c.to), step = 0;
        e.autoScale(5, x1, x2, step);
        EXPECT_EQ(step, c.step) << text(c.to);
        EXPECT_LE(x1, ms(from));
        EXPECT_GE(x2, ms(c.to));
    }

    double x1 = ms(utc(2024, 3, 15, 0, 3)), x2 = ms(utc(2024, 3, 15, 0, 44)), step = 0;
    e.autoScale(5, x1, x2, step);
    EXPECT_EQ(x1, ms(utc(2024, 3, 15, 0, 0)));
    EXPECT_EQ(x2, ms(utc(2024, 3, 15, 0, 50)));
    e.setAttribute(CkuvPlotScaleEngine::Inverted);
    x1 = ms(utc(2024, 3, 15, 0, 3)), x2 = ms(utc(2024, 3, 15, 0, 44));
    e.autoScale(5, x1, x2, step);
    EXPECT_EQ(x1, ms(utc(2024, 3, 15, 0, 50)));
    EXPECT_EQ(step, -10 * 60000.0);
}

static CkuvPlotTickList hoursAfter(const CkuvDateTime &start, std::initializer_list<double> hours)
{
    CkuvPlotTickList l;
    for (double h : hours)
        l.append(ms(start) + h * 3600000.0);
    return l;
}

TEST(PlotDateScaleEngine, DivideOneDayIntoHours)
{
    PinnedZone zone("UTC0");
    CkuvPlotDateScaleEngine e(CkuvDateTime::UTC);
    const CkuvDateTime day = utc(2024, 3, 15);
    CkuvPlotScaleDiv sd = e.divideScale(ms(day), ms(utc(2024, 3, 16)), 4, 6);
    EXPECT_EQ(sd.ticks(CkuvPlotScaleDiv::MajorTick), hoursAfter(day, {0, 6, 12, 18, 24}));
    EXPECT_EQ(sd.ticks(CkuvPlotScaleDiv::MediumTick), hoursAfter(day, {3, 9, 15, 21}));
    EXPECT_EQ(sd.ticks(CkuvPlotScaleDiv::MinorTick),
              hoursAfter(day, {1, 2, 4, 5, 7, 8, 10, 11, 13, 14, 16, 17, 19, 20, 22, 23}));

    sd = e.divideScale(ms(day), ms(utc(2024, 3, 16)), 4, 5);
    EXPECT_TRUE(sd.ticks(CkuvPlotScaleDiv::MediumTick).isEmpty());
    EXPECT_EQ(sd.ticks(CkuvPlotScaleDiv::MinorTick), hoursAfter(day, {2, 4, 8, 10, 14, 16, 20, 22}));

    // Reversed bounds give the same ticks reversed.
    CkuvPlotScaleDiv rev = e.divideScale(ms(utc(2024, 3, 16)), ms(day), 4, 5);
    EXPECT_EQ(rev, sd.inverted());
    EXPECT_TRUE(e.divideScale(ms(day), ms(day), 4, 5).isEmpty());
}

TEST(PlotDateScaleEngine, MonthsAndYears)
{
    PinnedZone zone("UTC0");
    CkuvPlotDateScaleEngine e(CkuvDateTime::UTC);
    // Months of different length: every major tick is the first of a month.
    CkuvPlotScaleDiv sd = e.divideScale(ms(utc(2024, 1, 1)), ms(utc(2024, 7, 1)), 6, 2);
    CkuvPlotTickList want;
    for (int m = 1; m <= 7; ++m)
        want.append(ms(utc(2024, m, 1)));
    EXPECT_EQ(sd.ticks(CkuvPlotScaleDiv::MajorTick), want);
    // Two minor steps per month: the 16th of each month.
    ASSERT_FALSE(sd.ticks(CkuvPlotScaleDiv::MinorTick).isEmpty());
    EXPECT_EQ(sd.ticks(CkuvPlotScaleDiv::MinorTick).first(), ms(utc(2024, 1, 16)));
    EXPECT_EQ(sd.ticks(CkuvPlotScaleDiv::MinorTick)[1], ms(utc(2024, 2, 16)));

    // Years: 2000..2050 in steps of 10, minor ticks every two years.
    sd = e.divideScale(ms(utc(2000, 1, 1)), ms(utc(2050, 1, 1)), 5, 5);
    want = CkuvPlotTickList();
    for (int y = 2000; y <= 2050; y += 10)
        want.append(ms(utc(y, 1, 1)));
    EXPECT_EQ(sd.ticks(CkuvPlotScaleDiv::MajorTick), want);
    CkuvPlotTickList minor = sd.ticks(CkuvPlotScaleDiv::MinorTick);
    ASSERT_FALSE(minor.isEmpty());
    EXPECT_EQ(minor.first(), ms(utc(2002, 1, 1)));
    EXPECT_EQ(sd.ticks(CkuvPlotScaleDiv::MediumTick).size(), 0);
}

TEST(PlotDateScaleEngine, WeeksWithDayTicks)
{
    PinnedZone zone("UTC0");
    CkuvPlotDateScaleEngine e(CkuvDateTime::UTC);
    // Two-week steps from Monday 2024-01-01; day-long minor steps must advance the date.
    CkuvPlotScaleDiv sd = e.divideScale(ms(utc(2024, 1, 1)), ms(utc(2024, 3, 1)), 5, 14);
    CkuvPlotTickList major = sd.ticks(CkuvPlotScaleDiv::MajorTick);
    ASSERT_GE(major.size(), 2);
    EXPECT_EQ(major.first(), ms(utc(2024, 1, 1)));
    EXPECT_EQ(major[1], ms(utc(2024, 1, 15)));
    CkuvPlotTickList minor = sd.ticks(CkuvPlotScaleDiv::MinorTick);
    ASSERT_GE(minor.size(), 2);
    EXPECT_EQ(minor[0], ms(utc(2024, 1, 2)));
    EXPECT_EQ(minor[1], ms(utc(2024, 1, 3)));
    EXPECT_EQ(sd.ticks(CkuvPlotScaleDiv::MediumTick).first(), ms(utc(2024, 1, 8)));
}

TEST(PlotDateScaleEngine, DaysAcrossDaylightSavingChange)
{
    PinnedZone zone(Berlin);
    CkuvPlotDateScaleEngine e(CkuvDateTime::LocalTime);
    // 2024-03-31 has 23 hours in Berlin: day ticks must stay on local midnights.
    const double from = ms(local(2024, 3, 28)), to = ms(local(2024, 4, 3));
    CkuvPlotScaleDiv sd = e.divideScale(from, to, 6, 0);
    CkuvPlotTickList want;
    for (int d = 28; d <= 31; ++d)
        want.append(ms(local(2024, 3, d)));
    for (int d = 1; d <= 3; ++d)
        want.append(ms(local(2024, 4, d)));
    EXPECT_EQ(sd.ticks(CkuvPlotScaleDiv::MajorTick), want);

    // Six-hour steps over the change stay on 00, 06, 12, 18 local time.
    sd = e.divideScale(ms(local(2024, 3, 30, 12)), ms(local(2024, 4, 1, 0)), 6, 0);
    for (double v : sd.ticks(CkuvPlotScaleDiv::MajorTick)) {
        const CkuvDateTime l = D::toDateTime(v, CkuvDateTime::LocalTime);
        EXPECT_EQ(l.time().hour() % 6, 0) << text(l);
        EXPECT_EQ(l.time().minute(), 0);
    }

    // Autumn change in another zone pinned for this test alone.
    PinnedZone ny(NewYork);
    sd = e.divideScale(ms(local(2024, 11, 1)), ms(local(2024, 11, 5)), 4, 0);
    for (double v : sd.ticks(CkuvPlotScaleDiv::MajorTick))
        EXPECT_TRUE(D::toDateTime(v, CkuvDateTime::LocalTime).time().isNull()) << v;
    EXPECT_EQ(sd.ticks(CkuvPlotScaleDiv::MajorTick).size(), 5);
}

// Calendar ticks counted from a date in winter stay on local midnights in
// summer: months and years move the local date, not a count of hours.
TEST(PlotDateScaleEngine, CalendarTicksStayOnLocalMidnightsAcrossAClockChange)
{
    PinnedZone zone(Berlin);
    CkuvPlotDateScaleEngine e(CkuvDateTime::LocalTime);
    const struct {
        double from, to;
        int majors, minors;
    } cases[] = {
        {1613957967643.0, 1631237967643.0, 5, 3}, // February to September 2021 in months
        {ms(local(2021, 2, 10)), ms(local(2021, 6, 20)), 4, 6}, // months with day ticks
        {ms(local(2021, 2, 10)), ms(local(2023, 8, 20)), 3, 12}, // years with month ticks
    };
    for (const auto &c : cases) {
        const CkuvPlotScaleDiv sd = e.divideScale(c.from, c.to, c.majors, c.minors);
        int count = 0;
        for (CkuvPlotScaleDiv::TickType type :
             {CkuvPlotScaleDiv::MajorTick, CkuvPlotScaleDiv::MediumTick, CkuvPlotScaleDiv::MinorTick}) {
            for (double v : sd.ticks(type)) {
                const CkuvDateTime l = D::toDateTime(v, CkuvDateTime::LocalTime);
                EXPECT_TRUE(l.time().hour() == 0 && l.time().minute() == 0) << text(l) << " of " << c.from;
                if (type == CkuvPlotScaleDiv::MajorTick) {
                    EXPECT_EQ(l.date().day(), 1) << text(l);
                }
                ++count;
            }
        }
        EXPECT_GE(count, 4) << c.from;
    }
    const CkuvPlotScaleDiv sd = e.divideScale(1613957967643.0, 1631237967643.0, 5, 3);
    CkuvPlotTickList want;
    for (int m = 3; m <= 9; m += 2)
        want.append(ms(local(2021, m, 1)));
    EXPECT_EQ(sd.ticks(CkuvPlotScaleDiv::MajorTick), want);
}

// Minor steps of a day over an eight-week step reach beyond 2^31 ms.
TEST(PlotDateScaleEngine, DailyTicksOverLongWeekSteps)
{
    PinnedZone zone("UTC0");
    CkuvPlotDateScaleEngine e(CkuvDateTime::UTC);
    e.setMaxWeeks(52);
    const CkuvPlotScaleDiv sd = e.divideScale(ms(utc(2024, 1, 1)), ms(utc(2024, 10, 1)), 5, 60);
    const CkuvPlotTickList major = sd.ticks(CkuvPlotScaleDiv::MajorTick);
    ASSERT_GE(major.size(), 2);
    ASSERT_EQ(major[1] - major[0], 56 * 86400000.0);
    CkuvPlotTickList all = sd.ticks(CkuvPlotScaleDiv::MinorTick);
    all += sd.ticks(CkuvPlotScaleDiv::MediumTick);
    std::sort(all.begin(), all.end());
    CkuvPlotTickList want;
    for (int day = 1; day < 56; ++day)
        want.append(major[0] + day * 86400000.0);
    EXPECT_EQ(all.mid(0, 55), want);
}

TEST(PlotDateScaleEngine, MillisecondsFallBackToLinear)
{
    PinnedZone zone("UTC0");
    CkuvPlotDateScaleEngine e(CkuvDateTime::UTC);
    CkuvPlotLinearScaleEngine lin;
    const double t0 = ms(utc(2024, 3, 15));
    EXPECT_EQ(e.divideScale(t0, t0 + 3, 5, 2), lin.divideScale(t0, t0 + 3, 5, 2));
}

// Sub-day minor ticks lie whole minor steps after their major tick in real time,
// corrected like the major ticks: a two-day step with six-hour minor steps keeps
// its medium tick on the midnight between the majors and its minor ticks on 06:00,
// 12:00 and 18:00 of the wall clock, across clock changes too; where the clock goes
// back, the repeated hour gets one more minor tick at its start.
TEST(PlotDateScaleEngine, SubDayMinorTicksAdvanceInRealTime)
{
    const struct {
        const char *zone;
        int year, month, day; // the first of eight days shown
        double repeatedHour;  // second start of an hour the clock repeats, or 0
    } cases[] = {
        {"UTC0", 2024, 1, 1, 0},
        {Berlin, 2024, 3, 27, 0},                         // 31 March: 02:00 becomes 03:00
        {Berlin, 2024, 10, 23, ms(utc(2024, 10, 27, 1))}, // 27 October: 03:00 becomes 02:00
        {NewYork, 2024, 3, 7, 0},                         // 10 March: 02:00 becomes 03:00
        {NewYork, 2024, 10, 31, ms(utc(2024, 11, 3, 6))}, // 3 November: 02:00 becomes 01:00
    };
    for (const auto &c : cases) {
        PinnedZone zone(c.zone);
        CkuvPlotDateScaleEngine e(CkuvDateTime::LocalTime);
        const CkuvDate first(c.year, c.month, c.day);
        auto at = [&](int day, int hour) {
            return ms(CkuvDateTime(first.addDays(day), CkuvTime(hour, 0, 0, 0), CkuvDateTime::LocalTime));
        };
        const CkuvPlotScaleDiv sd = e.divideScale(at(0, 0), at(8, 0), 5, 8);
        const std::string where = std::string(c.zone) + " " + text(D::toDateTime(at(0, 0), CkuvDateTime::LocalTime));

        // Major ticks every other local midnight, medium ticks on the midnights between.
        CkuvPlotTickList major = sd.ticks(CkuvPlotScaleDiv::MajorTick);
        CkuvPlotTickList medium = sd.ticks(CkuvPlotScaleDiv::MediumTick);
        CkuvPlotTickList midnights = major + medium;
        std::sort(midnights.begin(), midnights.end());
        CkuvPlotTickList wantMidnights;
        for (int d = 0; d <= 8; ++d)
            wantMidnights.append(at(d, 0));
        ASSERT_EQ(midnights, wantMidnights) << where;
        ASSERT_EQ(major.size(), 4) << where;
        for (int k = 1; k < major.size(); ++k)
            EXPECT_EQ(D::toDateTime(major[k - 1], CkuvDateTime::LocalTime).date().daysTo(
                          D::toDateTime(major[k], CkuvDateTime::LocalTime).date()),
                      2)
                << where;

        // Minor ticks at 06, 12 and 18 o'clock of every day, none on a midnight.
        CkuvPlotTickList minor = sd.ticks(CkuvPlotScaleDiv::MinorTick);
        std::sort(minor.begin(), minor.end());
        CkuvPlotTickList wantMinor;
        for (int d = 0; d < 8; ++d)
            for (int h : {6, 12, 18})
                wantMinor.append(at(d, h));
        if (c.repeatedHour != 0) {
            wantMinor.append(c.repeatedHour);
            std::sort(wantMinor.begin(), wantMinor.end());
        }
        EXPECT_EQ(minor, wantMinor) << where;
    }
}
