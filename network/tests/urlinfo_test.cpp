/*
 * Checks CkuvUrlInfo, the record of one directory entry, and CkuvFtpDTP::parseDir, which fills
 * such a record from one line of a listing. The record tests cover the empty state, copying,
 * equality and the static comparisons that take a sort key. The parser tests pass a line, a user
 * name and a fresh record, look at the returned flag first and read the fields only when the line
 * was accepted. Nothing here needs a socket or an event loop.
 */
#include "kernel/settings/kuvurl.h"
#include "network/kuvftpdtp_p.h"
#include "network/kuvurlinfo.h"

#include <gtest/gtest.h>

using namespace Zarvik;

TEST(UrlInfoTest, RecordAppearsOnFirstWrite)
{
    CkuvUrlInfo none;
    EXPECT_FALSE(none.isValid());
    EXPECT_FALSE(none.isFile());
    EXPECT_FALSE(none.isReadable());
    EXPECT_TRUE(none.name().isNull());
    CkuvUrlInfo one;
    // A single setter is enough to make the record valid. The other fields then take defaults: a
    // readable, writable file of size 0, although its permissions are 0.
    one.setName(CkuvString("x"));
    EXPECT_TRUE(one.isValid());
    EXPECT_TRUE(one.isFile());
    EXPECT_TRUE(one.isWritable());
    EXPECT_TRUE(one.isReadable());
    EXPECT_FALSE(one.isDir());
    EXPECT_FALSE(one.isSymLink());
    EXPECT_FALSE(one.isExecutable());
    EXPECT_EQ(one.size(), 0);
    EXPECT_EQ(one.permissions(), 0);
    EXPECT_FALSE(one == none);
    EXPECT_TRUE(CkuvUrlInfo() == none);
    CkuvUrlInfo copy(none);
    EXPECT_FALSE(copy.isValid());
    // Assigning an empty record takes validity away again.
    one = none;
    EXPECT_FALSE(one.isValid());
}

TEST(UrlInfoTest, FullConstructorsEqualityAndOrdering)
{
    const CkuvDateTime t;
    CkuvUrlInfo a(CkuvString("a"), 0644, CkuvString("o"), CkuvString("g"), 10, t, t, false, true, false, true, true,
                  false);
    CkuvUrlInfo b(CkuvString("a"), 0644, CkuvString("o"), CkuvString("g"), 10, t, t, false, true, false, true, true,
                  true);
    EXPECT_FALSE(a == b); // differ only in isExecutable
    CkuvUrlInfo c(a);
    EXPECT_TRUE(a == c);
    EXPECT_FALSE(CkuvUrlInfo::greaterThan(a, b, 2));
    // Both sizes are 10, so equal holds under key 2, and lessThan holds with it: it is true for
    // ties as well.
    EXPECT_TRUE(CkuvUrlInfo::lessThan(a, b, 2));
    EXPECT_TRUE(CkuvUrlInfo::equal(a, b, 2));
    // Under key 7 the same two records are neither greater nor equal, yet lessThan still holds.
    EXPECT_FALSE(CkuvUrlInfo::greaterThan(a, b, 7));
    EXPECT_TRUE(CkuvUrlInfo::lessThan(a, b, 7));
    EXPECT_FALSE(CkuvUrlInfo::equal(a, b, 7));
    c.setName(CkuvString("b"));
    EXPECT_TRUE(CkuvUrlInfo::greaterThan(c, a, 0));
    c.setSize(11);
    EXPECT_TRUE(CkuvUrlInfo::greaterThan(c, a, 2));
    // Only the last part of the path /pub/dir/file.txt becomes the name.
    const CkuvUrlInfo fromUrl(CkuvUrl(CkuvString("ftp://host/pub/dir/file.txt")), 0, CkuvString(), CkuvString(), 0, t,
                              t, false, true, false, true, true, false);
    EXPECT_EQ(fromUrl.name(), CkuvString("file.txt"));
}

TEST(ListingParserTest, LinesTable)
{
    struct Case {
        const char *line;
        // When false, the line must be refused and the remaining columns are not looked at.
        bool entry;
        bool dir, file, link;
        int permissions;
        long long size;
        const char *name;
        // No user is named in these cases, so the owner's letters do not count: rwxr-xr-x gives
        // readable but not writable.
        bool readable, writable;
    };
    // The nine letters become octal permissions, rw-r--r-- giving 0644. A link counts as a
    // directory too, and its name ends before the arrow. The double space in a name shrinks to one
    // and the line end is dropped. A size of 99999999999, too large for 32 bits, is expected as 0.
    const Case cases[] = {
        {"drwxr-xr-x 2 root root 4096 Jan 5 2020 pub", true, true, false, false, 0755, 4096, "pub", true, false},
        {"-rw-r--r-- 1 root root 12 Jan 5 2020 two  words\r\n", true, false, true, false, 0644, 12, "two words", true,
         false},
        {"lrwxrwxrwx 1 a b 2 Feb 1 2019 lnk -> /x", true, true, false, true, 0777, 2, "lnk", true, true},
        {"-rw-rw-rw- 1 a b 99999999999 Mar 3 2021 huge", true, false, true, false, 0666, 0, "huge", true, true},
        {"total 8", false, false, false, false, 0, 0, "", false, false},
        {"crw-r--r-- 1 root root 1, 3 Jan 5 2020 null", false, false, false, false, 0, 0, "", false, false},
        {"brw-r--r-- 1 root root 8 Jan 5 2020 sda", false, false, false, false, 0, 0, "", false, false},
        {"", false, false, false, false, 0, 0, "", false, false},
    };
    for (const Case &c : cases) {
        CkuvUrlInfo info;
        EXPECT_EQ(CkuvFtpDTP::parseDir(CkuvString(c.line), CkuvString(""), &info), c.entry) << c.line;
        if (!c.entry) {
            // A refused line must leave the record unwritten, since any setter would have made it
            // valid.
            EXPECT_FALSE(info.isValid()) << c.line;
            continue;
        }
        EXPECT_EQ(info.isDir(), c.dir) << c.line;
        EXPECT_EQ(info.isFile(), c.file) << c.line;
        EXPECT_EQ(info.isSymLink(), c.link) << c.line;
        EXPECT_EQ(info.permissions(), c.permissions) << c.line;
        EXPECT_EQ(info.size(), c.size) << c.line;
        EXPECT_EQ(info.name(), CkuvString(c.name)) << c.line;
        EXPECT_EQ(info.isReadable(), c.readable) << c.line;
        EXPECT_EQ(info.isWritable(), c.writable) << c.line;
    }
}

TEST(ListingParserTest, DatesAndOwner)
{
    CkuvUrlInfo info;
    ASSERT_TRUE(CkuvFtpDTP::parseDir(CkuvString("drwxr-xr-x 2 root wheel 4096 Jan 5 2020 pub"), CkuvString(""), &info));
    EXPECT_EQ(info.owner(), CkuvString("root"));
    EXPECT_EQ(info.group(), CkuvString("wheel"));
    EXPECT_EQ(info.lastModified().date(), CkuvDate(2020, 1, 5));
    // A line that gives a year has no time of day, so the time stays null instead of becoming
    // midnight.
    EXPECT_TRUE(info.lastModified().time().isNull());

    // Owner letters count only for the named user.
    CkuvUrlInfo own;
    ASSERT_TRUE(CkuvFtpDTP::parseDir(CkuvString("-rw------- 1 me g 1 Jan 5 2020 f"), CkuvString("me"), &own));
    // All letters but the owner's are dashes, so both answers rest on the user name matching the
    // owner.
    EXPECT_TRUE(own.isReadable());
    EXPECT_TRUE(own.isWritable());

    // A time-of-day entry more than 13 hours in the future is last year's.
    const CkuvDateTime now = CkuvDateTime::currentDateTime();
    // At 12:34 two days ahead the entry is at least 36 hours away, well past the 13-hour limit at
    // any time of day.
    const CkuvDate ahead = now.date().addDays(2);
    const std::string month = CkuvDate::shortMonthName(ahead.month());
    const std::string line = "-rw-r--r-- 1 a b 1 " + month + " " + std::to_string(ahead.day()) + " 12:34 f";
    CkuvUrlInfo recent;
    ASSERT_TRUE(CkuvFtpDTP::parseDir(CkuvString::fromStdString(line), CkuvString(""), &recent));
    EXPECT_EQ(recent.lastModified().time(), CkuvTime(12, 34, 0, 0));
    EXPECT_EQ(recent.lastModified().date().month(), ahead.month());
    EXPECT_EQ(recent.lastModified().date().day(), ahead.day());
    // Run on 10 June, the line says 12 June and must land in last year. Run on 31 December, it
    // says 2 January, which in the current year is long past, so nothing is subtracted.
    EXPECT_EQ(recent.lastModified().date().year(), now.date().year() - (ahead.year() == now.date().year() ? 1 : 0));
}
