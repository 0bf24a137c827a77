/*
 * Checks how CkuvRecordData logs value changes: each row holds the new and the old value, a code
 * for their kind, and the date, time and user of the change. The kind follows the old value, and
 * the new value is converted to it before storing. The tests write variants of several types and
 * compare both the raw columns and the variants read back. They also cover the user taken from the
 * login, refused types, failed inserts and numbering after a restart or a clear.
 */
#include "support/kuvcontroldatatestsupport.h"

#include "controldata/kuvrecorddata.h"
#include "controldata/kuvuserdata.h"
#include "kernel/text/kuvchar.h"
#include "kernel/text/kuvstring.h"
#include "kernel/tests/kuvtestsupport.h"

using namespace Zarvik;
using kuvcdtest::RawRow;

namespace {

// Leaves Date, Time and UserID at their defaults, which tells addRecordLog to fill them in itself.
tagRecordData change(unsigned int id, const CkuvVariant &now, const CkuvVariant &before)
{
    tagRecordData r;
    r.ID = id;
    r.NewValue = now;
    r.OldValue = before;
    return r;
}

typedef kuvcdtest::ControlDataTest RecordTest;

TEST_F(RecordTest, ValueKindsStoredAndReadBack)
{
    CkuvRecordData record;
    EXPECT_EQ(ddl("Record"), "CREATE TABLE Record(\"Index\" INTEGER, ID INTEGER,ValueT INTEGER, NewValue NUMERIC, "
                             "OldValue NUMERIC,Date INTEGER,Time INTEGER, UserID TEXT)");
    // On an empty table the current number is one before 0 in unsigned arithmetic, so adding one
    // wraps to 0 for the first change.
    EXPECT_EQ(record.currentRecordLog().Index, 0xffffffffu);

    // One change with the expected ValueT code, both columns as text, and the type of the new
    // value when read back.
    struct Case {
        CkuvVariant now, before;
        const char *kind, *storedNew, *storedOld;
        int readType;
    };
    // The old value picks the kind: 2.7 replacing the integer 5 is logged as kind 0 and becomes 3,
    // while 3 replacing 1.25 is logged as kind 2 and comes back as a double.
    const Case cases[] = {
        {CkuvVariant(2.7), CkuvVariant(5), "0", "3", "5", CkuvVariant::LongLong}, // the variant rounds
        {CkuvVariant(3), CkuvVariant(1.25), "2", "3", "1.25", CkuvVariant::Double}, // NUMERIC keeps 3.0 as 3
        {CkuvVariant(~0ull), CkuvVariant(7ull), "1", "-1", "7", CkuvVariant::ULongLong},
        {CkuvVariant(true), CkuvVariant(false), "0", "1", "0", CkuvVariant::LongLong},
        {CkuvVariant(std::string("abc")), CkuvVariant(std::string()), "3", "abc", "NULL", CkuvVariant::StdString},
        {CkuvVariant(CkuvString::fromUtf8("12", -1)), CkuvVariant(CkuvString::fromUtf8("x", -1)), "3", "12", "x",
         CkuvVariant::StdString},
    };
    unsigned int id = 100;
    for (const Case &c : cases)
        ASSERT_TRUE(record.addRecordLog(change(id++, c.now, c.before))) << c.kind;

    const auto rows = raw("SELECT \"Index\", ID, ValueT, NewValue, OldValue FROM Record ORDER BY rowid");
    ASSERT_EQ(rows.size(), 6u);
    const auto back = record.recordLogs(0, 1000);
    ASSERT_EQ(back.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(rows[i], (RawRow{std::to_string(i), std::to_string(100 + i), cases[i].kind, cases[i].storedNew,
                                   cases[i].storedOld}));
        EXPECT_EQ(back[i].NewValue.type(), cases[i].readType) << i;
        EXPECT_EQ(back[i].Index, i);
    }
    // All 64 bits set are stored as -1 in SQLite's signed integer; kind 1 makes the reader turn it
    // back into the unsigned value.
    EXPECT_EQ(back[2].NewValue.toULongLong(), ~0ull);
    EXPECT_EQ(back[1].OldValue.toDouble(), 1.25);
    // The empty string is stored as NULL, and kind 3 lets it come back as an empty string.
    EXPECT_EQ(back[4].OldValue.toStdString(), "");
    EXPECT_EQ(record.recordLog(0).NewValue.toLongLong(), 3);
    EXPECT_EQ(record.recordLog(6).ID, 0u); // at the next number
    EXPECT_TRUE(record.recordLogs(2, 0).empty());
    EXPECT_EQ(record.currentRecordLog().Index, 5u);
    EXPECT_EQ(record.currentRecordLog().ID, 105u);
}

TEST_F(RecordTest, ChangesCarryDateTimeAndUser)
{
    CkuvUserData users;
    CkuvRecordData record;
    // Nobody has logged in yet, so this row gets NOLOGIN; after the login below, the next one gets
    // ADMIN.
    ASSERT_TRUE(record.addRecordLog(change(1, CkuvVariant(2), CkuvVariant(1))));
    ASSERT_EQ(users.login("ADMIN", CkuvUserData::adminPassword()), 10);
    ASSERT_TRUE(record.addRecordLog(change(2, CkuvVariant(3), CkuvVariant(2))));
    // Date, time and user that are already set are kept, so OPERATOR is stored although ADMIN is
    // logged in.
    tagRecordData own = change(3, CkuvVariant(4), CkuvVariant(3));
    own.Date = 2460000;
    own.Time = 1234;
    own.UserID = "OPERATOR";
    ASSERT_TRUE(record.addRecordLog(own));

    const auto rows = raw("SELECT Date>2400000, Time>=0, UserID FROM Record ORDER BY rowid");
    EXPECT_EQ(rows, (std::vector<RawRow>{{"1", "1", "NOLOGIN"}, {"1", "1", "ADMIN"}, {"1", "1", "OPERATOR"}}));
    EXPECT_EQ(raw("SELECT Date, Time FROM Record WHERE ID=3"), (std::vector<RawRow>{{"2460000", "1234"}}));
    const tagRecordData back = record.recordLog(1);
    EXPECT_EQ(back.UserID, "ADMIN");
    EXPECT_GT(back.Date, 2400000u);
}

TEST_F(RecordTest, RefusedKindsFailuresAndRestart)
{
    {
        CkuvRecordData record;
        {
            kuvtest::StdoutCapture out;
            // The new value is a plain integer in both calls, so it is the old value, null or a
            // CkuvChar, that causes the refusal. No row is written.
            EXPECT_FALSE(record.addRecordLog(change(1, CkuvVariant(1), CkuvVariant())));
            EXPECT_FALSE(record.addRecordLog(change(1, CkuvVariant(1), CkuvVariant(CkuvChar('a')))));
            EXPECT_NE(out.text().find("addRecordLog: Unkown Type"), std::string::npos);
        }
        EXPECT_EQ(record.recordLogCount(), 0u);
        ASSERT_TRUE(record.addRecordLog(change(1, CkuvVariant(1), CkuvVariant(0))));
        ASSERT_TRUE(record.addRecordLog(change(2, CkuvVariant(1), CkuvVariant(0))));

        ASSERT_TRUE(rawExec("CREATE TRIGGER refuse BEFORE INSERT ON Record BEGIN SELECT RAISE(ABORT, 'no'); END;"));
        {
            kuvtest::StdoutCapture out;
            EXPECT_FALSE(record.addRecordLog(change(9, CkuvVariant(1), CkuvVariant(0))));
            EXPECT_FALSE(record.addRecordLog(change(9, CkuvVariant(1), CkuvVariant(0))));
            EXPECT_EQ(kuvcdtest::lineCount(out.text(), "addRecordLog Failed"), 2) << out.text();
        }
        EXPECT_EQ(record.currentRecordLog().ID, 9u); // the rejected change, under the last stored number
        EXPECT_EQ(record.currentRecordLog().Index, 1u);
        // Plants a row whose ValueT is 7, a code that none of the stored cases uses, to see what
        // the reader makes of it.
        ASSERT_TRUE(rawExec("DROP TRIGGER refuse; INSERT INTO Record VALUES(2, 5, 7, 1, 1, 0, 0, NULL);"));
    }
    CkuvRecordData again;
    EXPECT_EQ(again.currentRecordLog().Index, 2u);
    {
        kuvtest::StdoutCapture out;
        const tagRecordData odd = again.recordLog(2);
        EXPECT_NE(out.text().find("recordLog: Unkown Type"), std::string::npos);
        // An unknown code costs the record its values, which stay null, but the other columns are
        // still read.
        EXPECT_EQ(odd.ID, 5u);
        EXPECT_TRUE(odd.NewValue.isNull());
    }
    ASSERT_TRUE(again.clearRecordLog());
    ASSERT_TRUE(again.addRecordLog(change(4, CkuvVariant(1), CkuvVariant(0))));
    // Clearing restarts the numbers at 0, although the object had gone on from 2.
    EXPECT_EQ(raw("SELECT \"Index\", ID FROM Record"), (std::vector<RawRow>{{"0", "4"}}));
}

} // namespace
