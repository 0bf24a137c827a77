#include "kernel/file/kuvfileinfo.h"
#include "kernel/kuvelapsedtimer.h"
#include "kernel/thread/kuvmutex.h"
#include "kernel/thread/kuvwaitcondition.h"
#include "kernel/time/kuvtime.h"
#include "kernel/time/kuvtime_p.h"
#include "kuvtempdir.h"
#include "kuvtestsupport.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#if defined(_WIN32)
#include <sys/utime.h>
#endif

#include <fstream>

using namespace Zarvik;

namespace {

// Central European time without a zone database: +1, +2 from the last Sunday
// of March 02:00 to the last Sunday of October 03:00.
class FixedZone : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char *old = getenv("TZ");
        hadTz = old != nullptr;
        if (hadTz)
            oldTz = old;
        pinZone("CET-1CEST,M3.5.0,M10.5.0/3");
    }
    static void pinZone(const char *zone)
    {
        setenv("TZ", zone, 1);
        tzset();
    }
    void TearDown() override
    {
        if (hadTz)
            setenv("TZ", oldTz.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    bool hadTz = false;
    std::string oldTz;
};

} // namespace

TEST(Date, JulianDaysAndValidity)
{
    EXPECT_TRUE(CkuvDate(1752, 9, 13).isNull());
    CkuvDate first(1752, 9, 14);
    EXPECT_TRUE(first.isValid());
    EXPECT_EQ(first.toJulianDay(), 2361222u);
    EXPECT_EQ(CkuvDate(1970, 1, 1).toJulianDay(), 2440588u);
    EXPECT_EQ(CkuvDate(99, 1, 1), CkuvDate(1999, 1, 1));
    EXPECT_TRUE(CkuvDate(2019, 2, 29).isNull());
    EXPECT_TRUE(CkuvDate(2020, 2, 29).isValid());
    EXPECT_TRUE(CkuvDate(2000, 2, 29).isValid());
    EXPECT_TRUE(CkuvDate(1900, 2, 29).isNull());
    EXPECT_TRUE(CkuvDate(2020, 13, 1).isNull());

    // the inverse holds over a long stretch of days
    for (kuint32 jd = 2361222; jd < 2361222 + 200000; jd += 37) {
        int y, m, d;
        CkuvDate::julianToGregorian(jd, y, m, d);
        ASSERT_EQ(CkuvDate::gregorianToJulian(y, m, d), jd) << y << "-" << m << "-" << d;
    }
    CkuvDate d(2019, 10, 26);
    EXPECT_EQ(d.year(), 2019);
    EXPECT_EQ(d.month(), 10);
    EXPECT_EQ(d.day(), 26);
    EXPECT_EQ(d.dayOfWeek(), 6); // Saturday
    EXPECT_EQ(d.dayOfYear(), 299);
    EXPECT_EQ(d.daysInMonth(), 31);
    EXPECT_EQ(CkuvDate(2020, 2, 1).daysInMonth(), 29);
    EXPECT_EQ(CkuvDate(2020, 5, 1).daysInYear(), 366);
}

TEST(Date, IsoWeeks)
{
    struct Case {
        int y, m, d, week, weekYear;
    } cases[] = {
        {2021, 1, 1, 53, 2020}, {2019, 12, 30, 1, 2020}, {2020, 1, 1, 1, 2020},  {2018, 12, 31, 1, 2019},
        {2016, 1, 3, 53, 2015}, {2016, 1, 4, 1, 2016},   {2020, 12, 31, 53, 2020}, {2019, 10, 26, 43, 2019},
    };
    for (const Case &c : cases) {
        int y = 0;
        EXPECT_EQ(CkuvDate(c.y, c.m, c.d).weekNumber(&y), c.week) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(y, c.weekYear);
    }
    EXPECT_EQ(CkuvDate().weekNumber(), 0);
}

TEST(Date, Arithmetic)
{
    EXPECT_EQ(CkuvDate(2020, 1, 31).addMonths(1), CkuvDate(2020, 2, 29));
    EXPECT_EQ(CkuvDate(2020, 3, 15).addMonths(-13), CkuvDate(2019, 2, 15));
    EXPECT_EQ(CkuvDate(2020, 12, 15).addMonths(1), CkuvDate(2021, 1, 15));
    EXPECT_EQ(CkuvDate(2020, 2, 29).addYears(1), CkuvDate(2021, 2, 28));
    EXPECT_EQ(CkuvDate(2020, 2, 28).addDays(2), CkuvDate(2020, 3, 1));
    EXPECT_EQ(CkuvDate(2020, 3, 1).daysTo(CkuvDate(2020, 2, 28)), -2);
}

TEST(Date, Text)
{
    EXPECT_EQ(CkuvDate(2019, 10, 26).toString(), "2019-10-26");
    EXPECT_EQ(CkuvDate().toString(), "");
    EXPECT_EQ(CkuvDate::fromString("2019/10/26"), CkuvDate(2019, 10, 26));
    EXPECT_TRUE(CkuvDate::fromString("2019-00-26").isNull());
    EXPECT_TRUE(CkuvDate::fromString("").isNull());
    EXPECT_EQ(CkuvDate::fromString("2019\xC3\xA9" "10x26"), CkuvDate(2019, 10, 26)); // one separator, two bytes

    kuvtest::StdoutCapture out;
    std::string jan = CkuvDate::longMonthName(13);
    EXPECT_EQ(out.text(), "CkuvDate::longMonthName: Parameter out ouf range\n");
    EXPECT_EQ(jan, CkuvDate::longMonthName(1));
    EXPECT_FALSE(CkuvDate::shortDayName(7).empty());
}

TEST(Time, FieldsArithmeticAndText)
{
    CkuvTime t(8, 5, 3, 42);
    EXPECT_EQ(t.hour(), 8);
    EXPECT_EQ(t.minute(), 5);
    EXPECT_EQ(t.second(), 3);
    EXPECT_EQ(t.msecs(), 42);
    EXPECT_EQ(t.toString(), "08:05:03:0042");
    EXPECT_EQ(CkuvTime(13, 0, 0, 0).toString(), "13:00:00:0000");
    EXPECT_TRUE(CkuvTime(23, 59, 59, 999).addMsecs(1).isNull());
    EXPECT_EQ(CkuvTime().addSecs(-1), CkuvTime(23, 59, 59));
    EXPECT_EQ(CkuvTime(1, 0, 0).secsTo(CkuvTime(0, 59, 0)), -60);
    EXPECT_EQ(CkuvTime::fromString("12:30:45:500").msecsSinceMidnight(), 45045500u);
    EXPECT_TRUE(CkuvTime::fromString("12:30:45").isNull());
    EXPECT_TRUE(CkuvTime::isValid(23, 59, 59, 999));
    EXPECT_FALSE(CkuvTime::isValid(24, 0, 0, 0));
    EXPECT_FALSE(CkuvTime(25, 0, 0).isValid());
}

TEST(Time, TextWithHugeFieldsIsRefused)
{
    for (const char *text : {"5555555555555:::", "2147483648:0:0:0", "0:0:0:-2147483649",
                             "99999999999999999999999:1:1:1", "0:-9223372036854775808:0:0"})
        EXPECT_TRUE(CkuvTime::fromString(text).isNull()) << text;
    EXPECT_TRUE(CkuvDateTime::fromString("2020-01-01 5555555555555:::Z").time().isNull());

    // the largest fields still read, and seconds added to them carry into days
    CkuvDateTime far = CkuvDateTime::fromString("2020-01-01 2147483647:0:0:0Z");
    EXPECT_EQ(far.time().msecsSinceMidnight(), 2147483647ull * 3600000);
    CkuvDateTime next = far.addSecs(1);
    EXPECT_EQ(next.date().toJulianDay(), CkuvDate(2020, 1, 1).toJulianDay() + 89478485u);
    EXPECT_EQ(next.time(), CkuvTime(7, 0, 1));
    CkuvDateTime before = CkuvDateTime::fromString("2020-01-01 -2147483648:0:0:0Z").addSecs(-2147483647 - 1);
    EXPECT_TRUE(before.time().isValid());
    EXPECT_EQ(CkuvTime(2147483647, 0, 0).msecsSinceMidnight(), kuint64(kint64(kint32(2147483647u * 3600000u))));
}

TEST_F(FixedZone, LocalAndUtc)
{
#if defined(_WIN32)
    GTEST_SKIP() << "the Windows runtime takes no daylight-saving rules from TZ";
#endif
    // winter: +1
    CkuvDateTime utc(CkuvDate(2020, 1, 15), CkuvTime(12, 0, 0), CkuvDateTime::UTC);
    CkuvDateTime local = utc.toLocalTime();
    EXPECT_EQ(local.time(), CkuvTime(13, 0, 0));
    EXPECT_EQ(local.timeSpec(), CkuvDateTime::LocalTime);
    EXPECT_EQ(local.toUTC().time(), CkuvTime(12, 0, 0));
    EXPECT_EQ(utc.toTime_t(), 1579089600u);
    EXPECT_EQ(local.toTime_t(), 1579089600u);
    // summer: +2, and a day change
    CkuvDateTime late(CkuvDate(2020, 7, 1), CkuvTime(23, 30, 0, 250), CkuvDateTime::UTC);
    CkuvDateTime lateLocal = late.toLocalTime();
    EXPECT_EQ(lateLocal.date(), CkuvDate(2020, 7, 2));
    EXPECT_EQ(lateLocal.time(), CkuvTime(1, 30, 0, 250));
    EXPECT_EQ(lateLocal.secsTo(late), 0);
    EXPECT_TRUE(lateLocal < late.addSecs(1));

    CkuvDateTime fromSecs;
    fromSecs.setTime_t(0);
    EXPECT_EQ(fromSecs.toString(), "1970-01-01 01:00:00:0000");
    // across the spring change: 01:30 local + 1h = 03:30 local
    CkuvDateTime spring(CkuvDate(2020, 3, 29), CkuvTime(1, 30, 0));
    EXPECT_EQ(spring.addSecs(3600).time(), CkuvTime(3, 30, 0));
    EXPECT_EQ(spring.addSecs(-86400 * 2).date(), CkuvDate(2020, 3, 27));
    // outside the clamp range dates keep their distance
    CkuvDateTime old(CkuvDate(1960, 6, 1), CkuvTime(12, 0, 0), CkuvDateTime::UTC);
    EXPECT_EQ(old.toLocalTime().date(), CkuvDate(1960, 6, 1));
    EXPECT_EQ(old.toTime_t(), 4294967295u);
    EXPECT_EQ(CkuvDateTime(CkuvDate(1969, 12, 31), CkuvTime(0, 0, 0), CkuvDateTime::UTC).toTime_t(), 4294967295u);
}

namespace {

CkuvDateTime utcOfSecs(kint64 t)
{
    return CkuvDateTime(CkuvDate::fromJulianDay(kuint32(2440588 + t / 86400)),
                        CkuvTime(0, 0, 0).addMsecs(int((t % 86400) * 1000)), CkuvDateTime::UTC);
}

// Every day of the range the C library converts, at a time of day that walks
// round the clock, against the C library's own unclamped answer.
void sweepAgainstTheCLibrary()
{
    const kint64 first = 1 * 86400, last = (2465423 - 2440588) * 86400 + 86399;
    for (kint64 t = first; t <= last; t += 86400 + 3607) {
        time_t tt = time_t(t);
        struct tm tm;
        ASSERT_TRUE(localtime_r(&tt, &tm));
        const CkuvDate wantDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
        const CkuvTime wantTime(tm.tm_hour, tm.tm_min, tm.tm_sec);
        const CkuvDateTime local = utcOfSecs(t).toLocalTime();
        ASSERT_EQ(local.date(), wantDate) << "t=" << t;
        ASSERT_EQ(local.time(), wantTime) << "t=" << t << " local " << local.toString();
        ASSERT_EQ(local.toTime_t(), kuint32(t)) << local.toString();

        CkuvDateTime set(CkuvDate(2000, 1, 1), CkuvTime(1, 0, 0)); // local: converts on setting
        set.setTime_t(kuint32(t));
        ASSERT_EQ(set.date(), wantDate) << "t=" << t;
        ASSERT_EQ(set.time(), wantTime) << "t=" << t;

        // a quarter year ahead, where the offset may differ
        const int step = 91 * 86400 + 1801;
        if (t + step <= last) {
            time_t later = time_t(t + step);
            ASSERT_TRUE(localtime_r(&later, &tm));
            const CkuvDateTime moved = local.addSecs(step);
            ASSERT_EQ(moved.date(), CkuvDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday)) << "t=" << t;
            ASSERT_EQ(moved.time(), CkuvTime(tm.tm_hour, tm.tm_min, tm.tm_sec)) << "t=" << t;
            ASSERT_EQ(local.secsTo(moved), step) << local.toString();
        }
    }
}

} // namespace

TEST_F(FixedZone, ConversionsAgreeWithTheCLibraryOverTheWholeRange)
{
    sweepAgainstTheCLibrary();
    // the last day converted and the first one past it
    EXPECT_EQ(utcOfSecs(2145787200).toLocalTime().toString(), "2037-12-30 13:00:00:0000");
    EXPECT_EQ(utcOfSecs(2145873600).toLocalTime().toString(), "2037-12-31 13:00:00:0000");
    // Wine's C runtime, once the process has converted a time without TZ
    // (an earlier test of this program), takes the summer time of a TZ zone
    // from the machine's zone: on a machine without summer time the pinned
    // zone has none either. Windows' own runtime applies it whatever ran before.
    const time_t july = 2130062400; // 2037-07-01 12:00 UTC
    struct tm tm;
    if (kuvUnderWine() && localtime_r(&july, &tm) && tm.tm_isdst <= 0)
        GTEST_SKIP() << "Wine's C runtime dropped the summer time of TZ after an earlier conversion without it";
    // summer 2037 is daylight-saving time: two hours ahead
    CkuvDateTime summer = utcOfSecs(july).toLocalTime();
    EXPECT_EQ(summer.toString(), "2037-07-01 14:00:00:0000");
    EXPECT_EQ(summer.toTime_t(), 2130062400u);
}

TEST_F(FixedZone, ConversionsAgreeWithTheZoneDatabase)
{
#if defined(_WIN32)
    GTEST_SKIP() << "the Windows runtime takes no daylight-saving rules from TZ";
#endif
    if (access("/usr/share/zoneinfo/Europe/Berlin", R_OK) != 0)
        GTEST_SKIP() << "no zone database (package tzdata)";
    pinZone("Europe/Berlin"); // no summer time before 1980, unlike the rule above
    sweepAgainstTheCLibrary();
    EXPECT_EQ(utcOfSecs(2130062400).toLocalTime().toString(), "2037-07-01 14:00:00:0000");
    EXPECT_EQ(utcOfSecs(299678400).toLocalTime().toString(), "1979-07-01 13:00:00:0000");
}

TEST(DateTime, SharingTextAndSpec)
{
    CkuvDateTime utc = CkuvDateTime::fromString("2019-10-26 10:49:00:0000Z");
    EXPECT_EQ(utc.timeSpec(), CkuvDateTime::UTC);
    EXPECT_EQ(utc.toString(), "2019-10-26 10:49:00:0000");
    {
        kuvtest::StdoutCapture out;
        EXPECT_TRUE(CkuvDateTime::fromString("").isNull());
        EXPECT_EQ(out.text(), "CkuvDateTime::fromString: Parameter out of range\n");
    }

    CkuvDateTime a(CkuvDate(2020, 1, 1), CkuvTime(1, 0, 0));
    a.setTimeSpec(CkuvDateTime::UTC);
    EXPECT_EQ(a.timeSpec(), CkuvDateTime::UTC);
    CkuvDateTime b = a;
    a.setOffsetFromUtc(3600);
    EXPECT_EQ(b.offsetFromUtc(), 0);
    EXPECT_EQ(a.offsetFromUtc(), 3600);
    CkuvDateTime c = a;
    c.setDate(CkuvDate(2021, 1, 1));
    EXPECT_EQ(c.offsetFromUtc(), 3600); // a setter keeps the rest of the value
    EXPECT_EQ(a.date(), CkuvDate(2020, 1, 1));
    EXPECT_EQ(a.daysTo(c), 366);
    EXPECT_EQ(CkuvDateTime(CkuvDate(2020, 1, 31)).addMonths(1).date(), CkuvDate(2020, 2, 29));
    EXPECT_FALSE(CkuvDateTime().isValid());
    EXPECT_TRUE(CkuvDateTime().isNull());
}

namespace {
int refusingSetter(const struct timespec *)
{
    errno = EPERM;
    return -1;
}
time_t lastSet = 0;
int recordingSetter(const struct timespec *ts)
{
    lastSet = ts->tv_sec;
    return 0;
}
} // namespace

TEST_F(FixedZone, SettingTheClock)
{
    KuvClockSetter old = kuvSetClockSetter(refusingSetter);
    CkuvDateTime dt(CkuvDate(2020, 1, 15), CkuvTime(13, 0, 0));
    {
        kuvtest::StdoutCapture out;
        EXPECT_FALSE(CkuvDateTime::setCurrentDateTime(dt));
        EXPECT_NE(out.text().find("CkuvDateTime::setCurrentDateTime"), std::string::npos);
    }
    kuvSetClockSetter(recordingSetter);
    // taken as local time whatever the specification
    CkuvDateTime asUtc(CkuvDate(2020, 1, 15), CkuvTime(13, 0, 0), CkuvDateTime::UTC);
    EXPECT_TRUE(CkuvDateTime::setCurrentDateTime(asUtc));
    EXPECT_EQ(lastSet, time_t(1579089600));
    kuvSetClockSetter(old);
}

// Past January 2038 the clock and the conversions keep counting (64-bit time
// on every target); local time there takes the offset of the last converted day.
TEST_F(FixedZone, DatesPast2038)
{
    const kuint32 secs = 2210241600u; // 2040-01-15 12:00:00 UTC
    const CkuvDateTime utc(CkuvDate(2040, 1, 15), CkuvTime(12, 0, 0), CkuvDateTime::UTC);
    EXPECT_EQ(utc.toTime_t(), secs);
    EXPECT_EQ(utc.toLocalTime().toString(), "2040-01-15 13:00:00:0000");
    CkuvDateTime local(CkuvDate(2000, 1, 1), CkuvTime(1, 0, 0));
    local.setTime_t(secs);
    EXPECT_EQ(local.toString(), "2040-01-15 13:00:00:0000");
    EXPECT_EQ(local.toTime_t(), secs);
    EXPECT_EQ(local.addSecs(86400 * 365).toTime_t(), secs + 86400u * 365);
    EXPECT_EQ(utcOfSecs(4102444800).toString(), "2100-01-01 00:00:00:0000");

    KuvClockSetter old = kuvSetClockSetter(recordingSetter);
    EXPECT_TRUE(CkuvDateTime::setCurrentDateTime(CkuvDateTime(CkuvDate(2040, 1, 15), CkuvTime(13, 0, 0))));
    EXPECT_EQ(lastSet, time_t(secs));
    kuvSetClockSetter(old);
}

namespace {
// Sets a file's access and modification times (seconds since 1970, UTC).
bool setFileTimes(const std::string &path, time_t secs)
{
#if defined(_WIN32)
    struct __utimbuf64 times = {secs, secs};
    return _utime64(path.c_str(), &times) == 0;
#else
    const struct timespec times[2] = {{secs, 0}, {secs, 0}};
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
#endif
}
} // namespace

// A file's times keep all their seconds through the file calls: past 2038
// and past the 32 unsigned bits of toTime_t (2106).
TEST_F(FixedZone, FileTimesKeepTheirSecondsPast2038)
{
    kuvtest::TempDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.file("dated.txt");
    std::ofstream(path) << "x";
    const struct {
        time_t secs;
        const char *utc;
    } cases[] = {
        {time_t(2224751400LL), "2040-07-01 10:30:00:0000"},
        {time_t(7258161600LL), "2200-01-01 12:00:00:0000"},
    };
    for (const auto &c : cases) {
        // Wine's stat counts file times in 32 unsigned bits (Windows' in 64).
        if (kuvUnderWine() && c.secs > time_t(0xffffffffLL))
            continue;
        ASSERT_TRUE(setFileTimes(path, c.secs)) << c.utc << ": " << strerror(errno);
        const CkuvFileInfo info(CkuvString::fromUtf8(path.c_str()));
        EXPECT_EQ(info.lastModified().toUTC().toString(), c.utc);
        EXPECT_EQ(info.lastRead().toUTC().toString(), c.utc);
    }
}

// The clocks and timed waits, as every unit calls them (on Windows through
// the framework's own calls for its 64-bit time_t).
TEST(Time, ClocksSleepsAndTimedWaits)
{
    const time_t before = ::time(nullptr);
    const timespec real = kuv_gettime();
    const time_t after = ::time(nullptr);
    // (a second either way: time() may read a coarser tick of the same clock)
    EXPECT_GE(real.tv_sec, before - 1);
    EXPECT_LE(real.tv_sec, after + 1);
    EXPECT_GE(real.tv_nsec, 0);
    EXPECT_LT(real.tv_nsec, 1000000000L);

    timespec first, second;
    ASSERT_EQ(clock_gettime(CLOCK_MONOTONIC, &first), 0);
    kuv_nanosleep(timespec{0, 2000000});
    ASSERT_EQ(clock_gettime(CLOCK_MONOTONIC, &second), 0);
    EXPECT_GE(second.tv_nsec, 0);
    EXPECT_LT(second.tv_nsec, 1000000000L);
    EXPECT_GT(kint64(second.tv_sec) * 1000000000LL + second.tv_nsec, kint64(first.tv_sec) * 1000000000LL + first.tv_nsec);

    CkuvMutex mutex;
    CkuvWaitCondition condition;
    mutex.lock();
    EXPECT_FALSE(condition.wait(&mutex, 5)); // times out: no one wakes it
    mutex.unlock();
}

TEST(Time, StopwatchAndSleep)
{
    CkuvTime t;
    t.start();
    CkuvTime::usleep(10000);
    int e = t.elapsed();
    EXPECT_GE(e, 9);
    EXPECT_TRUE(CkuvTime::currentTime().isValid());
    EXPECT_TRUE(CkuvDateTime::currentDateTime().isValid());
    EXPECT_FALSE(CkuvTime::currentTime(nullptr));
}
