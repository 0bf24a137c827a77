/*
 * Runs the alarm log against an SQLite table and compares its return values as well as the raw
 * rows. Alarms enter in two ways: by direct addErrorLog calls, and from machine values that
 * checkError or the poll timer turns into rows. Tests of the second kind set the values to 0,
 * construct the object and only then change them, since it is the change that is to be logged.
 * Statements run through rawExec bring about refused inserts, older data and odd table widths.
 */
#include "support/kuvcontroldatatestsupport.h"

#include "controldata/kuvalarmdata.h"
#include "datastorage/kuvdbstoragefactory.h"
#include "kernel/messaging/kuvdatasensor.h"
#include "kernel/kuveventloop.h"
#include "kernel/tests/kuvtestsupport.h"

using namespace Zarvik;
using kuvcdtest::RawRow;

namespace {

class AlarmTest : public kuvcdtest::ControlDataTest {
protected:
    std::vector<RawRow> rows() const
    {
        // DateFixed is reduced to 0 or 1 so that the expected rows do not depend on the day of the
        // run.
        return raw("SELECT \"Index\",SubIndex,ErrorID,Device,Source,DateFixed>0,UserID FROM Alarm ORDER BY \"Index\"");
    }
};

TEST_F(AlarmTest, TableAndPlcReplyAlarm)
{
    CkuvAlarmData alarm;
    // SQLite keeps the statement's text from the table name on as written, so spacing counts here,
    // while IF NOT EXISTS is dropped.
    EXPECT_EQ(ddl("Alarm"),
              "CREATE TABLE Alarm(\"Index\" INTEGER PRIMARY KEY , SubIndex INTEGER, ErrorID INTEGER, ShotCount "
              "INTEGER, Grade INTEGER,Device INTEGER,  Source INTEGER,DateStart INTEGER,TimeStart INTEGER, DateFixed "
              "INTEGER,TimeFixed INTEGER,UserID TEXT)");
    // The largest 64-bit value, which is what one below the first Index, 0, wraps to.
    EXPECT_EQ(alarm.currentErrorLog().Index, ~0ull); // nothing logged yet

    EXPECT_TRUE(alarm.addErrorLog(5, 1, 0));
    EXPECT_TRUE(alarm.addErrorLog(5, 1, 1)); // not an alarm that comes
    // Returns true as well without adding a row: of the three calls only the one with 1 and 0 is
    // stored, as the single row below shows.
    EXPECT_TRUE(alarm.addErrorLog(5, 2, 0));
    ASSERT_EQ(rows(), (std::vector<RawRow>{{"0", "0", "5", "0", "1", "0", "NOLOGIN"}}));
    const auto start = raw("SELECT DateStart, TimeStart, DateFixed, TimeFixed FROM Alarm")[0];
    EXPECT_GT(std::stoul(start[0]), 2400000u);
    EXPECT_EQ(start[2], "0");
    EXPECT_EQ(start[3], "0");

    const tagErrorData current = alarm.currentErrorLog();
    EXPECT_EQ(current.Index, 0u);
    EXPECT_EQ(current.ErrorID, 5u);
    EXPECT_EQ(alarm.errorLogCount(), 1u);

    // The PLC's fix matches its own origin only.
    tagErrorData drive;
    drive.Index = 1;
    drive.ErrorID = 5;
    drive.Device = 2;
    drive.SubIndex = 3;
    ASSERT_TRUE(alarm.addErrorLog(&drive));
    EXPECT_TRUE(alarm.fixedErrorLog(5, 0));
    // Both rows carry number 5, but row 1 has Device 2 and SubIndex 3, so the call that names no
    // such origin fixes row 0 alone.
    EXPECT_EQ(raw("SELECT \"Index\", DateFixed>0 FROM Alarm ORDER BY \"Index\""),
              (std::vector<RawRow>{{"0", "1"}, {"1", "0"}}));
}

// The inner block ends the first object before the second is built, so the second has to find its
// place from the table: three rows, last Index 2, next one 3.
TEST_F(AlarmTest, ReadersAndRestart)
{
    {
        CkuvAlarmData alarm;
        for (unsigned int id : {11u, 12u, 13u})
            ASSERT_TRUE(alarm.addErrorLog(id, 1, 0));
        EXPECT_EQ(alarm.errorLog(1).ErrorID, 12u);
        EXPECT_EQ(alarm.errorLog(1).UserID, "NOLOGIN");
        EXPECT_EQ(alarm.errorLog(3).ErrorID, 0u); // at the next number
        const auto all = alarm.errorLogs(0, 1000);
        ASSERT_EQ(all.size(), 3u);
        EXPECT_EQ(all[0].ErrorID, 11u);
        EXPECT_EQ(all[2].ErrorID, 13u);
        EXPECT_EQ(all[2].Source, 1u);
        EXPECT_TRUE(alarm.errorLogs(1, 0).empty());
        EXPECT_TRUE(alarm.errorLogs(3, 5).empty());
        // 1 + 0xffffffff is 0 in 32 bits; a wrapped upper bound would find nothing, while rows 1
        // and 2 are expected.
        EXPECT_EQ(alarm.errorLogs(1, 0xffffffffu).size(), 2u);
    }
    CkuvAlarmData again;
    EXPECT_EQ(again.currentErrorLog().Index, 2u);
    EXPECT_EQ(again.currentErrorLog().ErrorID, 13u);
    ASSERT_TRUE(again.addErrorLog(14, 1, 0));
    EXPECT_EQ(raw("SELECT ErrorID FROM Alarm WHERE \"Index\"=3"), (std::vector<RawRow>{{"14"}}));

    ASSERT_TRUE(again.clearErrorLog());
    EXPECT_EQ(again.errorLogCount(), 0u);
    ASSERT_TRUE(again.addErrorLog(15, 1, 0));
    EXPECT_EQ(raw("SELECT \"Index\", ErrorID FROM Alarm"), (std::vector<RawRow>{{"0", "15"}}));
}

TEST_F(AlarmTest, IndexGoesPast65535)
{
    // The recursive query writes rows 0 to 65535 in one go. A 16-bit number would then come round
    // to 0, so the test also checks that row 0 still has its old ErrorID.
    ASSERT_TRUE(rawExec("CREATE TABLE if not exists Alarm(\"Index\" INTEGER PRIMARY KEY , SubIndex INTEGER, ErrorID "
                        "INTEGER, ShotCount INTEGER, Grade INTEGER,Device INTEGER,  Source INTEGER,DateStart "
                        "INTEGER,TimeStart INTEGER, DateFixed INTEGER,TimeFixed INTEGER,UserID TEXT);"
                        "WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM c WHERE i<65535) "
                        "INSERT INTO Alarm SELECT i,0,1,0,0,0,1,1,1,0,0,'NOLOGIN' FROM c;"));
    CkuvAlarmData alarm;
    ASSERT_TRUE(alarm.addErrorLog(77, 1, 0));
    EXPECT_EQ(alarm.currentErrorLog().Index, 65536u);
    EXPECT_EQ(alarm.errorLog(65536).ErrorID, 77u);
    EXPECT_EQ(raw("SELECT ErrorID FROM Alarm WHERE \"Index\"=65536"), (std::vector<RawRow>{{"77"}}));
    EXPECT_EQ(raw("SELECT ErrorID FROM Alarm WHERE \"Index\"=0"), (std::vector<RawRow>{{"1"}}));
}

TEST_F(AlarmTest, FailedInsertIsReportedAndKeepsTheIndex)
{
    CkuvAlarmData alarm;
    // The trigger makes SQLite refuse inserts while the table stays intact, so the same object can
    // succeed once it is dropped.
    ASSERT_TRUE(rawExec("CREATE TRIGGER refuse BEFORE INSERT ON Alarm BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    kuvtest::StdoutCapture out;
    EXPECT_FALSE(alarm.addErrorLog(9, 1, 0));
    EXPECT_NE(out.text().find("Add ErrorLog Failed"), std::string::npos);
    ASSERT_TRUE(rawExec("DROP TRIGGER refuse;"));
    // Gets Index 0, since the refused attempt used up no number.
    ASSERT_TRUE(alarm.addErrorLog(9, 1, 0));
    EXPECT_EQ(raw("SELECT \"Index\" FROM Alarm"), (std::vector<RawRow>{{"0"}}));
}

TEST_F(AlarmTest, PolledErrorBitsComeAndGo)
{
    kuvcdtest::setMachineValue("PROD_PRODUCT_PRODUCT_NULL_REALSHOTCOUNT", 0);
    kuvcdtest::setMachineValue("CTRL_ERROR2", 0);
    CkuvAlarmData alarm;
    const unsigned int shotId = CkuvDBStorageFactory::instance()->get(2)->ID("PROD_PRODUCT_PRODUCT_NULL_REALSHOTCOUNT");
    CkuvIntDataSensorEvent shot(int(shotId), 41, CkuvDataSensorEvent::Merge);
    alarm.dataSensorEvent(&shot);

    // 5 has bits 0 and 2 set. The second word starts after 32 alarms, so they become 32 + 0 + 1 =
    // 33 and 32 + 2 + 1 = 35.
    kuvcdtest::setMachineValue("CTRL_ERROR2", 5);
    alarm.checkError();
    EXPECT_EQ(rows(), (std::vector<RawRow>{{"0", "0", "33", "100", "0", "0", "NOLOGIN"},
                                           {"1", "0", "35", "100", "0", "0", "NOLOGIN"}}));
    alarm.checkError(); // unchanged word: nothing new
    EXPECT_EQ(alarm.errorLogCount(), 2u);

    CkuvIntDataSensorEvent later(int(shotId), 42, CkuvDataSensorEvent::Merge);
    alarm.dataSensorEvent(&later);
    kuvcdtest::setMachineValue("CTRL_ERROR2", 0);
    alarm.checkError();
    // The object was told 41 before the alarms came; the 42 shows that the fix writes the count of
    // its own moment into the row.
    EXPECT_EQ(raw("SELECT ErrorID, ShotCount, DateFixed>0, TimeFixed>=0 FROM Alarm ORDER BY \"Index\""),
              (std::vector<RawRow>{{"33", "42", "1", "1"}, {"35", "42", "1", "1"}}));
}

TEST_F(AlarmTest, ShotCounterFollowsTheStorage)
{
    kuvcdtest::setMachineValue("PROD_PRODUCT_PRODUCT_NULL_REALSHOTCOUNT", 0);
    kuvcdtest::setMachineValue("CTRL_HINT1", 0);
    CkuvAlarmData alarm;
    kuvcdtest::setMachineValue("PROD_PRODUCT_PRODUCT_NULL_REALSHOTCOUNT", 42);
    kuvcdtest::setMachineValue("CTRL_HINT1", 77); // another id: not the shot counter
    // The new count reaches the object as an event, so the loop has to run before it shows; the
    // wait gives up after 30 rounds.
    CkuvEventLoop loop;
    // Bounded wait for the data sensor's delivery: no timing is asserted.
    for (int i = 0; i < 30 && alarm.currentErrorLog().ShotCount != 42; ++i)
        loop.processEvents(CkuvEventLoop::WaitForEvents, 100);
    // Lets the remaining events through, so that a 77 wrongly taken for the count would show up in
    // the next check.
    loop.processEvents(CkuvEventLoop::ProcessAllEvents, 0);
    EXPECT_EQ(alarm.currentErrorLog().ShotCount, 42);

    // The count reaches the rows that the object writes.
    ASSERT_TRUE(alarm.addErrorLog(9, 1, 0));
    EXPECT_EQ(raw("SELECT ShotCount FROM Alarm"), (std::vector<RawRow>{{"42"}}));
}

TEST_F(AlarmTest, NumbersAreStoredAs32BitIntegers)
{
    CkuvAlarmData alarm;
    ASSERT_TRUE(alarm.addErrorLog(3000000000u, 1, 0));
    // 3000000000 - 4294967296 = -1294967296: the same 32 bits read as signed.
    EXPECT_EQ(raw("SELECT ErrorID, Source, TimeStart>=0 FROM Alarm"),
              (std::vector<RawRow>{{"-1294967296", "1", "1"}}));
    EXPECT_EQ(alarm.errorLog(0).ErrorID, 3000000000u);
    EXPECT_EQ(alarm.errorLogs(0, 1).at(0).ErrorID, 3000000000u);

    // The fix binds the number the same way and finds the row.
    ASSERT_TRUE(alarm.fixedErrorLog(3000000000u, 0));
    EXPECT_EQ(raw("SELECT DateFixed>0 FROM Alarm"), (std::vector<RawRow>{{"1"}}));
}

// Earlier builds stored an alarm number as its unsigned value, so one of 2^31
// or more stands in an existing database as the positive number, beside the
// negative twin this build writes: both forms read back and are fixed.
TEST_F(AlarmTest, NumbersStoredByEarlierBuildsAreReadAndFixed)
{
    // Row 0 holds the large number as a positive integer, row 1 has an axis origin, and row 2 a
    // small number that no fix here may touch.
    ASSERT_TRUE(rawExec("CREATE TABLE if not exists Alarm(\"Index\" INTEGER PRIMARY KEY , SubIndex INTEGER, ErrorID "
                        "INTEGER, ShotCount INTEGER, Grade INTEGER,Device INTEGER,  Source INTEGER,DateStart "
                        "INTEGER,TimeStart INTEGER, DateFixed INTEGER,TimeFixed INTEGER,UserID TEXT);"
                        "INSERT INTO Alarm VALUES(0,0,3000000000,5,0,0,1,2460000,1000,0,0,'NOLOGIN');"
                        "INSERT INTO Alarm VALUES(1,2,4294967295,5,0,101,0,2460000,1000,0,0,'NOLOGIN');"
                        "INSERT INTO Alarm VALUES(2,0,7,5,0,0,1,2460000,1000,0,0,'NOLOGIN');"));
    CkuvAlarmData alarm;
    EXPECT_EQ(alarm.errorLog(0).ErrorID, 3000000000u);
    EXPECT_EQ(alarm.errorLog(1).ErrorID, 4294967295u);
    ASSERT_TRUE(alarm.addErrorLog(3000000000u, 1, 0)); // comes again, in this build's form
    const auto all = alarm.errorLogs(0, 10);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].ErrorID, 3000000000u);
    EXPECT_EQ(all[1].ErrorID, 4294967295u);
    EXPECT_EQ(all[3].ErrorID, 3000000000u);
    EXPECT_EQ(raw("SELECT ErrorID FROM Alarm WHERE \"Index\"=3"), (std::vector<RawRow>{{"-1294967296"}}));

    // One fix finds the number in both forms, and only that number.
    ASSERT_TRUE(alarm.fixedErrorLog(3000000000u, 0));
    EXPECT_EQ(raw("SELECT \"Index\", DateFixed>0 FROM Alarm ORDER BY \"Index\""),
              (std::vector<RawRow>{{"0", "1"}, {"1", "0"}, {"2", "0"}, {"3", "1"}}));
    tagErrorData axis; // an axis word with the top bit set, as the polling fixes it
    axis.ErrorID = 4294967295u;
    axis.Device = 101;
    axis.SubIndex = 2;
    // Given by the caller, so the expected value is exact and not today's date.
    axis.DateFixed = 2460001;
    // As a signed 32-bit integer 4294967295 is -1, yet this row holds the positive form, so
    // looking for -1 alone would miss it.
    ASSERT_TRUE(alarm.fixedErrorLog(&axis));
    EXPECT_EQ(raw("SELECT DateFixed FROM Alarm WHERE \"Index\"=1"), (std::vector<RawRow>{{"2460001"}}));
}

TEST_F(AlarmTest, RangeReaderTakesWiderRowsAndSkipsNarrowOnes)
{
    CkuvAlarmData alarm;
    for (unsigned int id : {10u, 11u, 12u})
        ASSERT_TRUE(alarm.addErrorLog(id, 1, 0));
    ASSERT_TRUE(rawExec("ALTER TABLE Alarm ADD COLUMN Extra INTEGER;"));
    ASSERT_EQ(alarm.errorLogCount(), 3u); // a step on the object's connection takes the new column in
    // The rows now have 13 columns where the record needs 12; the extra one stands last, so the
    // first 12 keep their places.
    const auto wide = alarm.errorLogs(0, 1000);
    ASSERT_EQ(wide.size(), 3u);
    EXPECT_EQ(wide[2].ErrorID, 12u);
    EXPECT_EQ(wide[2].UserID, "NOLOGIN");
    EXPECT_EQ(alarm.errorLog(1).ErrorID, 0u); // the single reader wants the table's own width

    // A table narrower than the record gives no records and reads no column it lacks.
    ASSERT_TRUE(rawExec("ALTER TABLE Alarm DROP COLUMN Extra; ALTER TABLE Alarm DROP COLUMN UserID;"));
    ASSERT_EQ(alarm.errorLogCount(), 3u);
    kuvtest::StdoutCapture out;
    EXPECT_TRUE(alarm.errorLogs(0, 1000).empty());
    EXPECT_EQ(out.text(), "");
}

TEST_F(AlarmTest, DriveAndAxisWordsFixOnlyTheirOwnRows)
{
    kuvcdtest::setMachineValue("DRIVER3_ERROR", 0);
    kuvcdtest::setMachineValue("CTRL_AXIS2_ERROR", 0);
    CkuvAlarmData alarm;
    ASSERT_TRUE(alarm.addErrorLog(291, 1, 0)); // the same number from the PLC reply

    // The top byte 2 is expected as Device and the lower part 291 as ErrorID; the expected
    // SubIndex 3 matches the number in DRIVER3.
    kuvcdtest::setMachineValue("DRIVER3_ERROR", (2ll << 24) | 291);
    kuvcdtest::setMachineValue("CTRL_AXIS2_ERROR", 7);
    alarm.checkError();
    // Goes from 7 to 9 without a 0 between, so the row for 7 stays unfixed and a further row is
    // added for 9.
    kuvcdtest::setMachineValue("CTRL_AXIS2_ERROR", 9);
    alarm.checkError();
    EXPECT_EQ(rows(), (std::vector<RawRow>{{"0", "0", "291", "0", "1", "0", "NOLOGIN"},
                                           {"1", "3", "291", "2", "0", "0", "NOLOGIN"},
                                           {"2", "2", "7", "101", "0", "0", "NOLOGIN"},
                                           {"3", "2", "9", "101", "0", "0", "NOLOGIN"}}));

    kuvcdtest::setMachineValue("DRIVER3_ERROR", 0);
    kuvcdtest::setMachineValue("CTRL_AXIS2_ERROR", 0);
    alarm.checkError();
    // The drive's row and axis alarm 9 are fixed; the PLC's 291 and axis alarm 7 stay active.
    EXPECT_EQ(raw("SELECT \"Index\", DateFixed>0 FROM Alarm ORDER BY \"Index\""),
              (std::vector<RawRow>{{"0", "0"}, {"1", "1"}, {"2", "0"}, {"3", "1"}}));
}

TEST_F(AlarmTest, PollTimerRunsThePasses)
{
    kuvcdtest::setMachineValue("CTRL_ERROR1", 0);
    CkuvAlarmData alarm;
    // Set after construction, and checkError is not called here, so the row has to come from the
    // timer. Bit 0 of the first word is alarm 1.
    kuvcdtest::setMachineValue("CTRL_ERROR1", 1);
    CkuvEventLoop loop;
    // Bounded wait for the 500 ms timer: no timing is asserted, only that it came.
    for (int i = 0; i < 100 && alarm.errorLogCount() == 0; ++i)
        loop.processEvents(CkuvEventLoop::WaitForEvents, 100);
    EXPECT_EQ(raw("SELECT ErrorID, Device FROM Alarm"), (std::vector<RawRow>{{"1", "100"}}));
}

TEST(AlarmBits, TestBit)
{
    EXPECT_TRUE(CkuvAlarmData::testBit(0x80000000u, 31));
    // Bit 32 lies outside a 32-bit word, and a plain shift by 32 would be undefined, so false is
    // expected. In the next check 256 modulo 256 is 0, the bit that is set in 1.
    EXPECT_FALSE(CkuvAlarmData::testBit(0xffffffffu, 32));
    EXPECT_TRUE(CkuvAlarmData::testBit(1u, 256)); // taken modulo 256
}

} // namespace
