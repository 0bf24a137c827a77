/*
 * Does calendar arithmetic on three kinds of value: a time of day in milliseconds, a date as a
 * Julian day number, and a date-time that pairs the two in a reference-counted block. Calendar
 * fields are turned into day numbers and back, so adding days or taking differences is plain
 * integer work. Zone changes go through UTC: the C library is asked about a date held inside a
 * limited range, and the day shift it reports is then applied to the real date. A block that
 * copies share must be detached before it is written.
 */
#include "kernel/time/kuvtime.h"
#include "kernel/time/kuvtime_p.h"

#include "kernel/platform/kuvposix_p.h"
#include "kernel/platform/kuvsystem_p.h"

#include <errno.h>
#include <string.h>
#include <sys/time.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace Zarvik {

namespace {

// Index 0 is a filler so that January is month 1; monthLength adds the leap day.
const int monthDays[] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
const kint64 MSECS_PER_DAY = 86400000;
const kuint32 JD_1970 = 2440588;     // 1970-01-01
// Days outside these two limits are moved onto them before the C library is asked. The limits
// leave room for a zone shift within a signed 32-bit time_t, which ends in January 2038.
const kuint32 JD_CLAMP_LOW = 2440589;  // 1970-01-02
const kuint32 JD_CLAMP_HIGH = 2465423; // 2037-12-30

// m must be 1 to 12, since it indexes the table unchecked.
int monthLength(int y, int m)
{
    if (m == 2 && CkuvDate::isLeapYear(y))
        return 29;
    return monthDays[m];
}

// Rounds towards minus infinity for a positive b, where C++ division rounds towards zero: -1 / 12
// gives 0 with remainder -1, so q drops to -1. Month and day carries for negative amounts depend
// on this.
kint64 floorDiv(kint64 a, kint64 b)
{
    kint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Code points of UTF-8 text; malformed bytes stand for themselves.
std::vector<char32_t> decodeUtf8(const std::string &s)
{
    std::vector<char32_t> out;
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = s[i];
        // The lead byte tells how many bytes follow. A continuation byte found on its own (0x80 to
        // 0xBF) gets 0 and so stands for itself.
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        char32_t cp = extra == 3 ? (c & 0x07) : extra == 2 ? (c & 0x0F) : extra == 1 ? (c & 0x1F) : c;
        // A sequence that would run past the end yields its lead byte alone. With extra at 0 the
        // right side is size + 1, so a single byte at the very end still passes.
        if (i + extra >= s.size() + (extra ? 0 : 1)) {
            out.push_back(c);
            ++i;
            continue;
        }
        bool good = true;
        for (int k = 1; k <= extra; ++k) {
            unsigned char cc = s[i + k];
            if ((cc & 0xC0) != 0x80) {
                good = false;
                break;
            }
            // Six more bits per byte: C3 A9 starts as 3 and becomes 3 * 64 + 41 = 233, U+00E9.
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!good) {
            // Consumes the lead byte only, so the byte that broke the sequence is decoded afresh.
            out.push_back(c);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += extra + 1;
    }
    return out;
}

// strtol of the characters [from, to) of decoded text (ASCII only matters).
long readNumber(const std::vector<char32_t> &cps, size_t from, size_t to)
{
    std::string part;
    // The '?' makes strtol stop at a non-ASCII character. Text without leading digits reads as 0,
    // which CkuvDate::fromString takes as a missing field.
    for (size_t i = from; i < to && i < cps.size(); ++i)
        part += cps[i] < 0x80 ? char(cps[i]) : '?';
    return std::strtol(part.c_str(), nullptr, 10);
}

// Encodes the characters [from, to); a range beyond the end is cut short, down to an empty string.
std::string encodeUtf8(const std::vector<char32_t> &cps, size_t from, size_t to)
{
    std::string out;
    for (size_t i = from; i < to && i < cps.size(); ++i) {
        char32_t c = cps[i];
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Milliseconds since local midnight, or 0 when the local time can't be worked out, which callers
// can't tell from midnight.
kuint64 nowLocalMsecs()
{
    // (not gettimeofday: Windows keeps its seconds in a 32-bit long)
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    struct tm tm;
    if (!localtime_r(&now.tv_sec, &tm))
        return 0;
    return kuint64((tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec) * 1000 + now.tv_nsec / 1000000);
}

int systemClockSetter(const struct timespec *ts) { return clock_settime(CLOCK_REALTIME, ts); }

KuvClockSetter clockSetter = systemClockSetter;

} // namespace

// A null argument is replaced here, so setCurrentDateTime can call the pointer without a test.
KuvClockSetter kuvSetClockSetter(KuvClockSetter setter)
{
    KuvClockSetter old = clockSetter;
    clockSetter = setter ? setter : systemClockSetter;
    return old;
}

// ---------------------------------------------------------------- CkuvTime

CkuvTime::CkuvTime(int h, int m, int s, int ms) { setTime(h, m, s, ms); }

// Out-of-range fields are stored, not refused: hour 25 gives 90000000, and second -1 gives -1000,
// which becomes a huge unsigned value. Both then fail isValid().
void CkuvTime::setTime(int h, int m, int s, int ms)
{
    // 32-bit arithmetic, sign-extended, as stored values have always been
    // (in unsigned arithmetic: the wrap is the same and never undefined)
    kint32 v = kint32((kuint32(h) * 3600u + kuint32(m) * 60u + kuint32(s)) * 1000u + kuint32(ms));
    mds = kuint64(kint64(v));
}

bool CkuvTime::isValid(int h, int m, int s, int ms) { return h <= 23 && m <= 59 && s <= 59 && ms <= 999; }

// The hour is not reduced to a day, so a stored 90000000 reads as 25.
int CkuvTime::hour() const { return int(mds / 3600000); }
int CkuvTime::minute() const { return int((mds % 3600000) / 60000); }
int CkuvTime::second() const { return int((mds / 1000) % 60); }
int CkuvTime::msecs() const { return int(mds % 1000); }

// Wraps around midnight in both directions: 00:00:01 plus -2000 ms is -1000, and adding a day
// gives 86399000, which is 23:59:59.
CkuvTime CkuvTime::addMsecs(int n) const
{
    CkuvTime t;
    kint64 v = (kint64(mds % MSECS_PER_DAY) + n) % MSECS_PER_DAY;
    if (v < 0)
        v += MSECS_PER_DAY;
    t.mds = kuint64(v);
    return t;
}

// The product is kept to 32 bits, so n holds its meaning up to 2147483 seconds either way, almost
// 25 days.
CkuvTime CkuvTime::addSecs(int n) const { return addMsecs(int(kuint32(n) * 1000u)); }

// Negative when t is earlier in the day; nothing is added for midnight. Part seconds are cut
// towards zero, so -1500 ms gives -1.
int CkuvTime::secsTo(const CkuvTime &t) const { return msecsTo(t) / 1000; }
int CkuvTime::msecsTo(const CkuvTime &t) const { return int(kint32(kuint32(t.mds) - kuint32(mds))); }

// Milliseconds follow a colon and take four digits, as in 13:05:09:0007. fromString splits on
// those same colons.
std::string CkuvTime::toString() const
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d:%04d", hour(), minute(), second(), msecs());
    return buf;
}

// Needs exactly four fields. Anything else gives the default time, which is midnight and counts as
// valid, so a failed parse does not show in isValid(). An empty field reads as 0.
CkuvTime CkuvTime::fromString(const std::string &s)
{
    std::vector<std::string> fields(1);
    for (char c : s) {
        if (c == ':')
            fields.emplace_back();
        else
            fields.back() += c;
    }
    CkuvTime t;
    if (fields.size() != 4)
        return t;
    // Fields beyond the 32-bit range are refused: the sum stays far inside
    // 64 bits, and so does every later sum of the value with seconds.
    kint64 v[4];
    for (int i = 0; i < 4; ++i) {
        // strtol reports overflow through errno but does not clear it on success, so an old ERANGE
        // would otherwise refuse a good field.
        errno = 0;
        long n = std::strtol(fields[i].c_str(), nullptr, 10);
        if (errno == ERANGE || n > 2147483647L || n < -2147483647L - 1)
            return CkuvTime();
        v[i] = n;
    }
    t.mds = kuint64((v[0] * 3600 + v[1] * 60 + v[2]) * 1000 + v[3]);
    return t;
}

bool CkuvTime::currentTime(CkuvTime *out)
{
    if (!out)
        return false;
    out->mds = nowLocalMsecs();
    return out->hour() == 0 && out->minute() == 0;
}

CkuvTime CkuvTime::currentTime()
{
    CkuvTime t;
    currentTime(&t);
    return t;
}

// Turns this value into a stopwatch: mds holds the starting time of day that restart and elapsed
// subtract.
void CkuvTime::start() { mds = nowLocalMsecs(); }

int CkuvTime::restart()
{
    kuint64 now = nowLocalMsecs();
    // A negative difference is taken as one passage of midnight: from 86399000 to 1000 is
    // -86398000, and adding a day gives 2000 ms. Whole days are not counted, so intervals must
    // stay under 24 hours.
    kint64 diff = kint64(now) - kint64(mds);
    if (diff < 0)
        diff += MSECS_PER_DAY;
    // Uses the reading already taken, so successive intervals join up without a gap.
    mds = now;
    return int(diff);
}

int CkuvTime::elapsed() const
{
    kint64 diff = kint64(nowLocalMsecs()) - kint64(mds);
    if (diff < 0)
        diff += MSECS_PER_DAY;
    return int(diff);
}

void CkuvTime::usleep(int us)
{
    if (us <= 0)
        return;
    // Widened before the multiplication, since more than 2147483 microseconds times 1000 would
    // overflow an int.
    kuv_sleep_ns(static_cast<unsigned long long>(us) * 1000ULL);
}

// ---------------------------------------------------------------- CkuvDate

CkuvDate::CkuvDate(int y, int m, int d) : jd(0) { setYMD(y, m, d); }

bool CkuvDate::isLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Years 0 to 99 mean 1900 to 1999. The first accepted day is 1752-09-14, day number 2361222, in
// step with the limit in the isValid() without arguments.
bool CkuvDate::isValid(int y, int m, int d)
{
    if (y >= 0 && y <= 99)
        y += 1900;
    if (y < 1752 || (y == 1752 && (m < 9 || (m == 9 && d < 14))))
        return false;
    // Must come before monthLength, which would index its table with a bad month.
    if (m < 1 || m > 12)
        return false;
    return d >= 1 && d <= monthLength(y, m);
}

bool CkuvDate::setYMD(int y, int m, int d)
{
    // Reads jd before it is set, which is why the constructor zeroes it first.
    if (isValid() && year() == y && month() == m && day() == d)
        return true;
    if (!isValid(y, m, d)) {
        // A refused date leaves the object null rather than keeping its former value.
        jd = 0;
        return false;
    }
    jd = gregorianToJulian(y, m, d);
    return true;
}

// Does not check its input. Years are counted from March, so the leap day falls at the end. For
// 1970-01-01, mm = 10 and yy = 1969, so c = 19 and a = 69; the sum 693960 + 25202 + 306 + 1 +
// 1721119 is 2440588.
kuint32 CkuvDate::gregorianToJulian(int y, int m, int d)
{
    if (y >= 0 && y < 100)
        y += 1900;
    kint64 mm, yy;
    if (m > 2) {
        mm = m - 3;
        yy = y;
    } else {
        mm = m + 9;
        yy = y - 1;
    }
    kint64 c = yy / 100;
    kint64 a = yy - 100 * c;
    return kuint32(146097 * c / 4 + 1461 * a / 4 + (153 * mm + 2) / 5 + d + 1721119);
}

// Undoes gregorianToJulian by peeling off centuries, then years, then months, each from the
// remainder of the step before. For 2440588 it finds century 19, year 69, month 10 and day 1,
// which the last step turns into 1970-01-01.
void CkuvDate::julianToGregorian(kuint32 julian, int &y, int &m, int &d)
{
    kint64 x = kint64(julian) - 1721119;
    // Floor division keeps the remainder j from going negative for days before the zero point; the
    // later steps can then divide plainly.
    kint64 yy = floorDiv(4 * x - 1, 146097);
    kint64 j = 4 * x - 1 - 146097 * yy;
    kint64 dd = j / 4;
    j = (4 * dd + 3) / 1461;
    dd = 4 * dd + 3 - 1461 * j;
    dd = (dd + 4) / 4;
    kint64 mm = (5 * dd - 3) / 153;
    dd = 5 * dd - 3 - 153 * mm;
    dd = (dd + 5) / 5;
    yy = 100 * yy + j;
    // Month 0 is March here, so 10 and 11 are January and February of the following calendar year.
    if (mm < 10) {
        mm += 3;
    } else {
        mm -= 9;
        ++yy;
    }
    y = int(yy);
    m = int(mm);
    d = int(dd);
}

int CkuvDate::year() const
{
    int y, m, d;
    julianToGregorian(jd, y, m, d);
    return y;
}

int CkuvDate::month() const
{
    int y, m, d;
    julianToGregorian(jd, y, m, d);
    return m;
}

int CkuvDate::day() const
{
    int y, m, d;
    julianToGregorian(jd, y, m, d);
    return d;
}

// Monday is 1 and Sunday 7: 2440588 % 7 is 3, so 1970-01-01 gives 4, a Thursday.
int CkuvDate::dayOfWeek() const { return int(jd % 7) + 1; }

int CkuvDate::dayOfYear() const { return int(jd - gregorianToJulian(year(), 1, 1)) + 1; }

int CkuvDate::daysInMonth() const
{
    int y, m, d;
    julianToGregorian(jd, y, m, d);
    return m >= 1 && m <= 12 ? monthLength(y, m) : 0;
}

int CkuvDate::daysInYear() const { return isLeapYear(year()) ? 366 : 365; }

// Returns 0 for an invalid date and leaves yearNumber alone. 2021-01-01 is a Friday; its Thursday
// is 2020-12-31, 365 days after 1 January, and 365 / 7 + 1 gives week 53 of 2020.
int CkuvDate::weekNumber(int *yearNumber) const
{
    if (!isValid())
        return 0;
    // the week belongs to the year of its Thursday
    kuint32 thursday = jd - kuint32(dayOfWeek()) + 4;
    int y, m, d;
    julianToGregorian(thursday, y, m, d);
    int week = int(thursday - gregorianToJulian(y, 1, 1)) / 7 + 1;
    if (yearNumber)
        *yearNumber = y;
    return week;
}

// Works on the day number without a validity check: a null date plus 5 becomes day 5, which is
// invalid but no longer null.
CkuvDate CkuvDate::addDays(int n) const { return fromJulianDay(kuint32(kint64(jd) + n)); }

// Keeps the day of the month where it exists and otherwise takes the last one, so 31 January plus
// one month ends in February.
CkuvDate CkuvDate::addMonths(int n) const
{
    int y, m, d;
    julianToGregorian(jd, y, m, d);
    // Months are counted from year 0 so that one floor division handles both signs: January 2024
    // less one month is 24287, giving year 2023 and month 12.
    kint64 total = kint64(y) * 12 + (m - 1) + n;
    int ny = int(floorDiv(total, 12));
    int nm = int(total - kint64(ny) * 12) + 1;
    int len = monthLength(ny, nm);
    return CkuvDate(ny, nm, d > len ? len : d);
}

CkuvDate CkuvDate::addYears(int n) const
{
    int y, m, d;
    julianToGregorian(jd, y, m, d);
    int ny = y + n;
    // Only 29 February can be too long here; it becomes the 28th in a common year.
    int len = monthLength(ny, m);
    return CkuvDate(ny, m, d > len ? len : d);
}

CkuvDate CkuvDate::currentDate()
{
    time_t t = ::time(nullptr);
    struct tm tm;
    CkuvDate d;
    if (localtime_r(&t, &tm))
        d.setYMD(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return d;
}

std::string CkuvDate::shortMonthName(int month)
{
    if (month < 1 || month > 12) {
        kuvDebug("CkuvDate::shortMonthName: Parameter out ouf range");
        month = 1;
    }
    struct tm tm = {};
    tm.tm_mon = month - 1;
    return kuv_strftime_locale("%b", tm);
}

std::string CkuvDate::longMonthName(int month)
{
    if (month < 1 || month > 12) {
        kuvDebug("CkuvDate::longMonthName: Parameter out ouf range");
        month = 1;
    }
    struct tm tm = {};
    tm.tm_mon = month - 1;
    return kuv_strftime_locale("%B", tm);
}

std::string CkuvDate::shortDayName(int weekday)
{
    if (weekday < 1 || weekday > 7) {
        kuvDebug("CkuvDate::shortDayName: Parameter out of range");
        weekday = 1;
    }
    struct tm tm = {};
    // tm_wday counts from Sunday as 0, so 7 becomes 0 and 1 to 6 stay as they are.
    tm.tm_wday = weekday % 7;
    return kuv_strftime_locale("%a", tm);
}

std::string CkuvDate::longDayName(int weekday)
{
    if (weekday < 1 || weekday > 7) {
        kuvDebug("CkuvDate::longDayName: Parameter out of range");
        weekday = 1;
    }
    struct tm tm = {};
    tm.tm_wday = weekday % 7;
    return kuv_strftime_locale("%A", tm);
}

std::string CkuvDate::toString() const
{
    if (!isValid())
        return std::string();
    int y, m, d;
    julianToGregorian(jd, y, m, d);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d-%02d-%02d", y, m, d);
    return buf;
}

// Reads fixed positions, counted in characters rather than bytes: four for the year, two each for
// month and day. The separators between them are not examined.
CkuvDate CkuvDate::fromString(const std::string &s)
{
    if (s.empty())
        return CkuvDate();
    std::vector<char32_t> cps = decodeUtf8(s);
    long y = readNumber(cps, 0, 4);
    long m = readNumber(cps, 5, 7);
    long d = readNumber(cps, 8, 10);
    CkuvDate date;
    // Without this test an unreadable year would reach setYMD as 0 and come out as 1900.
    if (y == 0 || m == 0 || d == 0)
        return date;
    date.setYMD(int(y), int(m), int(d));
    return date;
}

// ------------------------------------------------------ CkuvDateTimePrivate

namespace {

CkuvDate clampDate(const CkuvDate &d, bool *clamped)
{
    kuint32 jd = d.toJulianDay();
    *clamped = true;
    if (jd < JD_CLAMP_LOW)
        return CkuvDate::fromJulianDay(JD_CLAMP_LOW);
    if (jd > JD_CLAMP_HIGH)
        return CkuvDate::fromJulianDay(JD_CLAMP_HIGH);
    *clamped = false;
    return d;
}

} // namespace

// Returns 1, 0 or -1, which match LocalDST, LocalStandard and LocalUnknown, so callers store the
// result as spec. On failure the value becomes midnight on 1970-01-01.
int CkuvDateTimePrivate::utcToLocal(CkuvDate &date, CkuvTime &time)
{
    bool clamped;
    CkuvDate fake = clampDate(date, &clamped);
    // Clamping keeps fake.jd above JD_1970, so this unsigned subtraction can't wrap.
    time_t secs = time_t(kint64(fake.jd - JD_1970) * 86400 + kint64(time.mds / 1000));
    struct tm tm;
    if (!localtime_r(&secs, &tm)) {
        date = CkuvDate::fromJulianDay(JD_1970);
        time = CkuvTime();
        return -1;
    }
    kuint64 ms = time.mds % 1000;
    time.mds = kuint64(tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec) * 1000 + ms;
    kuint32 localJd = CkuvDate::gregorianToJulian(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    // Moves the real date by the shift seen on the clamped one. In a zone two hours ahead, 23:30
    // UTC is 01:30 on the next day, so the date gains one.
    date = date.addDays(int(kint64(localJd) - kint64(fake.jd)));
    return tm.tm_isdst > 0 ? 1 : tm.tm_isdst == 0 ? 0 : -1;
}

void CkuvDateTimePrivate::localToUtc(CkuvDate &date, CkuvTime &time, int isdst)
{
    if (!date.isValid())
        return;
    bool clamped;
    CkuvDate fake = clampDate(date, &clamped);
    // A moved date says nothing about daylight saving on the real day, so standard time is used.
    if (clamped)
        isdst = 0;
    int y, m, d;
    CkuvDate::julianToGregorian(fake.jd, y, m, d);
    struct tm local = {};
    local.tm_year = y - 1900;
    local.tm_mon = m - 1;
    local.tm_mday = d;
    local.tm_hour = time.hour();
    local.tm_min = time.minute();
    local.tm_sec = time.second();
    local.tm_isdst = isdst;
    time_t secs = mktime(&local);
    struct tm utc;
    // mktime's error value is also the second before 1970. The lower clamp keeps ordinary times of
    // day clear of it.
    if (secs == time_t(-1) || !gmtime_r(&secs, &utc)) {
        date = CkuvDate::fromJulianDay(JD_1970);
        time = CkuvTime();
        return;
    }
    kuint64 ms = time.mds % 1000;
    time.mds = kuint64(utc.tm_hour * 3600 + utc.tm_min * 60 + utc.tm_sec) * 1000 + ms;
    kuint32 utcJd = CkuvDate::gregorianToJulian(utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday);
    date = date.addDays(int(kint64(utcJd) - kint64(fake.jd)));
}

void CkuvDateTimePrivate::getUTC(CkuvDate &outDate, CkuvTime &outTime) const
{
    outDate = date;
    outTime = time;
    if (spec == UTC)
        return;
    if (spec == OffsetFromUTC) {
        // the stored value is UTC shifted by the offset
        kint64 total = kint64(outDate.jd) * MSECS_PER_DAY + kint64(outTime.mds) - kint64(utcOffset) * 1000;
        // Floor division leaves a time within the day: 00:30 stored with an offset of 3600 gives
        // 23:30 on the day before.
        outDate.jd = kuint32(floorDiv(total, MSECS_PER_DAY));
        outTime.mds = kuint64(total - kint64(outDate.jd) * MSECS_PER_DAY);
        return;
    }
    // The remaining spec values -1, 0 and 1 are just what tm_isdst takes: let mktime decide,
    // standard, or daylight saving.
    localToUtc(outDate, outTime, spec);
}

void CkuvDateTimePrivate::getLocal(CkuvDate &outDate, CkuvTime &outTime) const
{
    if (spec == LocalUnknown || spec == LocalStandard || spec == LocalDST) {
        outDate = date;
        outTime = time;
        return;
    }
    getUTC(outDate, outTime);
    utcToLocal(outDate, outTime);
}

// ------------------------------------------------------------ CkuvDateTime

CkuvDateTime::CkuvDateTime() : d(new CkuvDateTimePrivate) {}

CkuvDateTime::CkuvDateTime(const CkuvDate &date) : d(new CkuvDateTimePrivate) { d->date = date; }

// UTC is the only spec kept; any other, OffsetFromUTC included, is stored as LocalUnknown.
CkuvDateTime::CkuvDateTime(const CkuvDate &date, const CkuvTime &time, TimeSpec spec)
    : d(new CkuvDateTimePrivate)
{
    d->date = date;
    d->time = time;
    d->spec = spec == UTC ? CkuvDateTimePrivate::UTC : CkuvDateTimePrivate::LocalUnknown;
}

CkuvDateTime::CkuvDateTime(const CkuvDateTime &other) : d(other.d) { d->ref.ref(); }

CkuvDateTime::~CkuvDateTime()
{
    if (!d->ref.deref())
        delete d;
}

CkuvDateTime &CkuvDateTime::operator=(const CkuvDateTime &other)
{
    // Taken before the old block is released, so that assigning a value to itself can't drop the
    // count to zero.
    other.d->ref.ref();
    if (!d->ref.deref())
        delete d;
    d = other.d;
    return *this;
}

// Gives this object a block of its own. Setters call it before their first write; otherwise the
// change would show in every copy sharing the block.
void CkuvDateTime::detach()
{
    if (d->ref == 1)
        return;
    CkuvDateTimePrivate *x = new CkuvDateTimePrivate;
    x->date = d->date;
    x->time = d->time;
    x->spec = d->spec;
    // the offset is part of the value; a copy keeps it
    x->utcOffset = d->utcOffset;
    if (!d->ref.deref())
        delete d;
    d = x;
}

bool CkuvDateTime::isNull() const { return d->date.isNull() && d->time.isNull(); }
bool CkuvDateTime::isValid() const { return d->date.isValid() && d->time.isValid(); }
CkuvDate CkuvDateTime::date() const { return d->date; }
CkuvTime CkuvDateTime::time() const { return d->time; }

CkuvDateTime::TimeSpec CkuvDateTime::timeSpec() const
{
    if (d->spec == CkuvDateTimePrivate::UTC)
        return UTC;
    if (d->spec == CkuvDateTimePrivate::OffsetFromUTC)
        return OffsetFromUTC;
    return LocalTime;
}

void CkuvDateTime::setDate(const CkuvDate &date)
{
    detach();
    d->date = date;
}

void CkuvDateTime::setTime(const CkuvTime &time)
{
    detach();
    d->time = time;
}

// Relabels the stored date and time without converting them; toTimeSpec is the one that converts.
// An unknown spec changes nothing.
void CkuvDateTime::setTimeSpec(TimeSpec spec)
{
    int s;
    switch (spec) {
    case LocalTime: s = CkuvDateTimePrivate::LocalUnknown; break;
    case UTC: s = CkuvDateTimePrivate::UTC; break;
    case OffsetFromUTC: s = CkuvDateTimePrivate::OffsetFromUTC; break;
    default: return;
    }
    detach();
    d->spec = s;
    // The offset is cleared, so setOffsetFromUtc has to be called after this, not before.
    d->utcOffset = 0;
}

int CkuvDateTime::offsetFromUtc() const { return d->utcOffset; }

void CkuvDateTime::setOffsetFromUtc(int seconds)
{
    detach();
    d->utcOffset = seconds;
}

// A moment before 1970 gives 4294967295, the unsigned form of -1.
kuint32 CkuvDateTime::toTime_t() const
{
    CkuvDate date;
    CkuvTime time;
    d->getUTC(date, time);
    kint64 secs = (kint64(date.jd) - kint64(JD_1970)) * 86400 + kint64(time.mds / 1000);
    if (secs < 0)
        return 4294967295u;
    return kuint32(secs);
}

// Fills in UTC first: 90061 is day 1 and 3661 seconds, 1970-01-02 01:01:01. Any spec but UTC is
// then converted in place and becomes local.
void CkuvDateTime::setTime_t(kuint32 secs)
{
    detach();
    d->date = CkuvDate::fromJulianDay(JD_1970 + secs / 86400);
    d->time.mds = kuint64(secs % 86400) * 1000;
    if (d->spec != CkuvDateTimePrivate::UTC)
        d->spec = CkuvDateTimePrivate::utcToLocal(d->date, d->time);
}

// The spec is not written, so fromString reads this text back as local time unless a Z is added.
std::string CkuvDateTime::toString() const
{
    if (!isValid())
        return std::string();
    return d->date.toString() + " " + d->time.toString();
}

// Character 10 may be anything. The time starts at 11 and needs all four fields of CkuvTime; with
// fewer it comes out as midnight.
CkuvDateTime CkuvDateTime::fromString(const std::string &s)
{
    if (s.empty()) {
        kuvDebug("CkuvDateTime::fromString: Parameter out of range");
        return CkuvDateTime();
    }
    std::vector<char32_t> cps = decodeUtf8(s);
    TimeSpec spec = LocalTime;
    if (!cps.empty() && cps.back() == U'Z') {
        cps.pop_back();
        spec = UTC;
    }
    CkuvDate date = CkuvDate::fromString(encodeUtf8(cps, 0, 10));
    CkuvTime time = CkuvTime::fromString(encodeUtf8(cps, 11, cps.size()));
    return CkuvDateTime(date, time, spec);
}

// Moves the calendar date and keeps the clock time, even over a daylight-saving change. The result
// is UTC or LocalUnknown, so daylight saving is worked out again for the new date.
CkuvDateTime CkuvDateTime::addDays(int n) const
{
    return CkuvDateTime(d->date.addDays(n), d->time, d->spec == CkuvDateTimePrivate::UTC ? UTC : LocalTime);
}

CkuvDateTime CkuvDateTime::addMonths(int n) const
{
    return CkuvDateTime(d->date.addMonths(n), d->time, d->spec == CkuvDateTimePrivate::UTC ? UTC : LocalTime);
}

CkuvDateTime CkuvDateTime::addYears(int n) const
{
    return CkuvDateTime(d->date.addYears(n), d->time, d->spec == CkuvDateTimePrivate::UTC ? UTC : LocalTime);
}

// Compares the stored dates alone: 23:59 to 00:01 the next day counts as 1.
int CkuvDateTime::daysTo(const CkuvDateTime &other) const { return d->date.daysTo(other.d->date); }

int CkuvDateTime::secsTo(const CkuvDateTime &other) const
{
    CkuvDate d1, d2;
    CkuvTime t1, t2;
    d->getUTC(d1, t1);
    other.d->getUTC(d2, t2);
    return int((kint64(d2.jd) - kint64(d1.jd)) * 86400 + (kint64(t2.mds) - kint64(t1.mds)) / 1000);
}

// Counts real elapsed seconds by adding in UTC and converting back, so a local clock time may
// shift by an hour over a daylight-saving change.
CkuvDateTime CkuvDateTime::addSecs(int n) const
{
    CkuvDate date;
    CkuvTime time;
    d->getUTC(date, time);
    // Negated in 64 bits, because the lowest int has no positive counterpart in 32.
    kint64 s = n < 0 ? -kint64(n) : kint64(n);
    int sign = n < 0 ? -1 : 1;
    kint64 ms = kint64(time.mds);
    kint64 days = date.jd;
    if (s < 86400) {
        ms += sign * s * 1000;
    } else {
        ms += sign * (s % 86400) * 1000;
        days += sign * (s / 86400);
    }
    // The day carry must be taken before ms is reduced: 00:00:05 less 10 seconds is -5000, which
    // gives one day back and 86395000, 23:59:55.
    days += floorDiv(ms, MSECS_PER_DAY);
    ms -= floorDiv(ms, MSECS_PER_DAY) * MSECS_PER_DAY;
    date.jd = kuint32(days);
    time.mds = kuint64(ms);
    CkuvDateTime utc(date, time, UTC);
    return utc.toTimeSpec(timeSpec() == UTC ? UTC : LocalTime);
}

CkuvDateTime CkuvDateTime::toTimeSpec(TimeSpec spec) const
{
    const bool isUtc = d->spec == CkuvDateTimePrivate::UTC;
    if (spec == OffsetFromUTC) {
        // UTC shifted by this value's offset, carrying the offset
        CkuvDate date;
        CkuvTime time;
        d->getUTC(date, time);
        kint64 total = kint64(date.jd) * MSECS_PER_DAY + kint64(time.mds) + kint64(d->utcOffset) * 1000;
        CkuvDateTime r;
        r.d->date.jd = kuint32(floorDiv(total, MSECS_PER_DAY));
        r.d->time.mds = kuint64(total - kint64(r.d->date.jd) * MSECS_PER_DAY);
        r.d->spec = CkuvDateTimePrivate::OffsetFromUTC;
        r.d->utcOffset = d->utcOffset;
        return r;
    }
    // Already in the wanted form, so the copy just shares the block. A value with an offset is
    // converted even when local time is asked for.
    if ((isUtc && spec == UTC) || (!isUtc && spec != UTC && d->spec != CkuvDateTimePrivate::OffsetFromUTC))
        return *this;
    CkuvDateTime r;
    if (spec == UTC) {
        d->getUTC(r.d->date, r.d->time);
        r.d->spec = CkuvDateTimePrivate::UTC;
    } else {
        d->getUTC(r.d->date, r.d->time);
        r.d->spec = CkuvDateTimePrivate::utcToLocal(r.d->date, r.d->time);
    }
    return r;
}

// With equal specs the stored fields decide. A UTC value never equals one of another spec, even
// for the same moment; convert both first. Otherwise one side must be LocalUnknown for the two to
// be compared through UTC.
bool CkuvDateTime::operator==(const CkuvDateTime &other) const
{
    if (d->spec == other.d->spec)
        return d->date == other.d->date && d->time == other.d->time;
    if (d->spec == CkuvDateTimePrivate::UTC || other.d->spec == CkuvDateTimePrivate::UTC
        || (d->spec != CkuvDateTimePrivate::LocalUnknown && other.d->spec != CkuvDateTimePrivate::LocalUnknown))
        return false;
    CkuvDate d1, d2;
    CkuvTime t1, t2;
    d->getUTC(d1, t1);
    other.d->getUTC(d2, t2);
    return d1 == d2 && t1 == t2;
}

bool CkuvDateTime::operator<(const CkuvDateTime &other) const
{
    if (d->spec == other.d->spec) {
        if (d->date != other.d->date)
            return d->date < other.d->date;
        return d->time < other.d->time;
    }
    CkuvDate d1, d2;
    CkuvTime t1, t2;
    d->getUTC(d1, t1);
    other.d->getUTC(d2, t2);
    if (d1 != d2)
        return d1 < d2;
    return t1 < t2;
}

CkuvDateTime CkuvDateTime::currentDateTime()
{
    CkuvDate date = CkuvDate::currentDate();
    CkuvTime time = CkuvTime::currentTime();
    // Midnight may pass between the two readings, pairing yesterday's date with a time just after
    // 00:00. A time in the first minute therefore has its date read again.
    if (time.mds < 60000)
        date = CkuvDate::currentDate();
    return CkuvDateTime(date, time, LocalTime);
}

bool CkuvDateTime::setCurrentDateTime(const CkuvDateTime &dt)
{
    int y, m, dd;
    CkuvDate::julianToGregorian(dt.d->date.jd, y, m, dd);
    struct tm tm = {};
    tm.tm_year = y - 1900;
    tm.tm_mon = m - 1;
    tm.tm_mday = dd;
    tm.tm_hour = dt.d->time.hour();
    tm.tm_min = dt.d->time.minute();
    tm.tm_sec = dt.d->time.second();
    // Leaves daylight saving to mktime, whatever spec dt carries.
    tm.tm_isdst = -1;
    time_t t = mktime(&tm);
    if (t == time_t(-1)) {
        kuvDebug("set current date time failed");
        return false;
    }
    struct timespec ts;
    ts.tv_sec = t;
    ts.tv_nsec = 0;
    if (clockSetter(&ts) != 0) {
        // Saved at once, as later calls may change errno.
        int e = errno;
        kuvDebug("CkuvDateTime::setCurrentDateTime: %s", strerror(e));
        return false;
    }
    return true;
}

} // namespace Zarvik
