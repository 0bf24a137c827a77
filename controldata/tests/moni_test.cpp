/*
 * Checks how CkuvMoniData turns the current machine values into one Moni row per shot. The tests
 * set the values by name, call addMoniLog and compare the row with what was fed in. The shot
 * counter decides whether a row is written: an unchanged counter is refused, also after a restart,
 * because a new object takes up the last stored record. Other tests cover column changes made from
 * outside, a refused insert and numbers beyond 16 bits.
 */
#include "support/kuvcontroldatatestsupport.h"

#include "controldata/kuvmonidata.h"
#include "kernel/tests/kuvtestsupport.h"

using namespace Zarvik;
using kuvcdtest::RawRow;

namespace {

// The order matters: entry i is fed 100 + i, and the tests expect those numbers in fixed columns,
// such as entry 4 in CloseMoldHPress as 104 and entry 20 in OilTemp as 120.
const char *const kNames[] = {"FLOW_ACTUAL_PRODUCTNUM",
                              "FLOW_LASTMONI_CYCLE_TIME",
                              "FLOW_LASTMONI_MOLDOPEN_TIME",
                              "FLOW_LASTMONI_MOLDCLOSE_TIME",
                              "FLOW_LASTMONI_MOLDCLOSE_LOWTIME",
                              "FLOW_LASTMONI_MOLDCLOSE_CLMAPTIME",
                              "FLOW_LASTMONI_INJECTFWD_TIME",
                              "FLOW_LASTMONI_INJECTFWD_CONVERTTIME",
                              "FLOW_LASTMONI_CHARGE_TIME",
                              "FLOW_LASTMONI_INJECTFWD_STARTPOSI",
                              "FLOW_LASTMONI_INJECTFWD_CONVERTPOSI",
                              "FLOW_LASTMONI_INJECTFWD_ENDPOSI",
                              "FLOW_LASTMONI_INJECTFWD_POSIINMAXPRES",
                              "FLOW_LASTMONI_INJECTFWD_TIMEINMAXPRES",
                              "FLOW_LASTMONI_INJECTFWD_CONVERTPRES",
                              "FLOW_LASTMONI_INJECTBWD_TIME",
                              "FLOW_LASTMONI_EJECTFWD_TIME",
                              "FLOW_LASTMONI_EJECTBWD_TIME",
                              "FLOW_LASTMONI_INJECTFWD_MAXPRES",
                              "FLOW_LASTMONI_MOLDOPEN_ENDPOSI",
                              "TEMPER_UNIT_SEG6_REALTEMPER"};

class MoniTest : public kuvcdtest::ControlDataTest {
protected:
    // Name i holds 100 + i, the shot counter the given shot.
    void feed(long long shot)
    {
        // The bound must match the number of entries in kNames; entry 0 is the shot counter and
        // gets the shot instead of 100.
        for (int i = 0; i < 21; ++i)
            kuvcdtest::setMachineValue(kNames[i], i == 0 ? shot : 100 + i);
    }
};

TEST_F(MoniTest, TableRowAndColumnPairing)
{
    feed(17);
    // These two overrides must come after feed, which would set them back to 109 and 101. They
    // test a negative position and a time that does not fit into a signed 32-bit integer.
    kuvcdtest::setMachineValue("FLOW_LASTMONI_INJECTFWD_STARTPOSI", -250);
    kuvcdtest::setMachineValue("FLOW_LASTMONI_CYCLE_TIME", 3000000000ll);
    CkuvMoniData moni;
    EXPECT_EQ(ddl("Moni").substr(0, 60), "CREATE TABLE Moni(\"Index\" INTEGER PRIMARY KEY , ShotCount IN");
    // The table has 28 columns for 21 machine values. Columns without a value of their own, such
    // as ChargeRPM, are stored as 0.
    EXPECT_EQ(raw("SELECT count(*) FROM pragma_table_info('Moni')"), (std::vector<RawRow>{{"28"}}));

    {
        kuvtest::StdoutCapture out;
        ASSERT_TRUE(moni.addMoniLog());
        EXPECT_NE(out.text().find("size: 21"), std::string::npos);
        // The printed trace shows the cycle time as unsigned, before it is stored in its signed
        // form.
        EXPECT_NE(out.text().find("17 3000000000 102"), std::string::npos);
    }
    EXPECT_FALSE(moni.addMoniLog()); // same shot

    const auto row = raw("SELECT \"Index\", ShotCount, CycleTime, CloseMoldHPress, CloseMoldLPress, InjeStartPos, "
                         "InjeCushionPos, ChargeRPM, EjeTime, ChargePeakPress, PickUpTime, InjeMaxSpeed, OilTemp "
                         "FROM Moni");
    ASSERT_EQ(row.size(), 1u);
    // 3000000000 is stored as 3000000000 - 4294967296 = -1294967296; moniLog below turns it back
    // into the unsigned value.
    EXPECT_EQ(row[0], (RawRow{"0", "17", "-1294967296", "104", "105", "-250", "0", "0", "0", "0", "0", "0", "120"}));

    const tagMoniData back = moni.moniLog(0);
    EXPECT_EQ(back.ShotCount, 17u);
    EXPECT_EQ(back.CycleTime, 3000000000u);
    EXPECT_EQ(back.InjeStartPos, -250);
    EXPECT_EQ(back.CloseMoldHPress, 104u);
    EXPECT_EQ(back.OilTemp, 120);
    EXPECT_EQ(moni.currentMoniLog().Index, 0u);
    EXPECT_EQ(moni.moniLog(1).ShotCount, 0u); // at the next number
}

TEST_F(MoniTest, ShotCounterDecidesAndRestartContinues)
{
    {
        feed(0);
        CkuvMoniData moni;
        EXPECT_FALSE(moni.addMoniLog()); // 0 equals the empty record's count
        for (long long shot : {1, 2, 3, 4}) {
            feed(shot);
            ASSERT_TRUE(moni.addMoniLog());
        }
        const auto all = moni.moniLogs(0, 100);
        ASSERT_EQ(all.size(), 4u);
        EXPECT_EQ(all[3].ShotCount, 4u);
        EXPECT_EQ(all[3].Index, 3u);
        EXPECT_TRUE(moni.moniLogs(4, 1).empty());
        // The arguments are a start number and a count: from 2, one record, although 3 exists as
        // well.
        EXPECT_EQ(moni.moniLogs(2, 1).size(), 1u);
    }
    CkuvMoniData again;
    // The new object has loaded the last stored record, which is what lets it refuse shot 4 again
    // and give shot 5 the number 4.
    EXPECT_EQ(again.currentMoniLog().ShotCount, 4u);
    EXPECT_FALSE(again.addMoniLog()); // still shot 4
    feed(5);
    ASSERT_TRUE(again.addMoniLog());
    EXPECT_EQ(raw("SELECT \"Index\" FROM Moni WHERE ShotCount=5"), (std::vector<RawRow>{{"4"}}));

    ASSERT_TRUE(again.clearMoniLog());
    ASSERT_TRUE(again.addMoniLog()); // shot 5 counts again after a clear
    // Clearing also forgets the last shot and starts the numbers at 0 again; without that, shot 5
    // would be refused as already stored.
    EXPECT_EQ(raw("SELECT \"Index\", ShotCount FROM Moni"), (std::vector<RawRow>{{"0", "5"}}));
}

TEST_F(MoniTest, RangeReaderTakesWiderRowsAndSkipsNarrowOnes)
{
    CkuvMoniData moni;
    for (long long shot : {16, 17}) {
        feed(shot);
        ASSERT_TRUE(moni.addMoniLog());
    }
    ASSERT_TRUE(rawExec("ALTER TABLE Moni ADD COLUMN Extra INTEGER;"));
    ASSERT_EQ(moni.moniLogCount(), 2u); // a step on the object's connection takes the new column in
    const auto wide = moni.moniLogs(0, 100);
    ASSERT_EQ(wide.size(), 2u);
    EXPECT_EQ(wide[1].ShotCount, 17u);
    EXPECT_EQ(wide[1].OilTemp, 120);
    EXPECT_EQ(moni.moniLog(1).ShotCount, 0u); // the single reader wants the table's own width

    // The table goes from 29 columns to 27, one fewer than the object created. Its rows are still
    // counted, but the range reader leaves them out without a message.
    ASSERT_TRUE(rawExec("ALTER TABLE Moni DROP COLUMN Extra; ALTER TABLE Moni DROP COLUMN OilTemp;"));
    ASSERT_EQ(moni.moniLogCount(), 2u);
    kuvtest::StdoutCapture out;
    EXPECT_TRUE(moni.moniLogs(0, 100).empty());
    EXPECT_EQ(out.text(), "");
}

TEST_F(MoniTest, FailedInsertKeepsTheShot)
{
    feed(8);
    CkuvMoniData moni;
    ASSERT_TRUE(rawExec("CREATE TRIGGER refuse BEFORE INSERT ON Moni BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    {
        kuvtest::StdoutCapture out;
        EXPECT_FALSE(moni.addMoniLog());
        // The second attempt must reach the insert and fail there again. If the first had
        // remembered shot 8, this call would be refused as a repeat and print no second failure.
        EXPECT_FALSE(moni.addMoniLog());
        EXPECT_EQ(kuvcdtest::lineCount(out.text(), "Add MoniLog Failed"), 2) << out.text();
    }
    ASSERT_TRUE(rawExec("DROP TRIGGER refuse;"));
    ASSERT_TRUE(moni.addMoniLog()); // the same shot is stored on the retry
    EXPECT_EQ(raw("SELECT \"Index\", ShotCount FROM Moni"), (std::vector<RawRow>{{"0", "8"}}));
}

TEST_F(MoniTest, IndexGoesPast65535)
{
    feed(1);
    {
        // This object has to be gone before the rows are planted, because the one created
        // afterwards must find the last number in the table.
        CkuvMoniData moni; // creates the table
    }
    // Plants numbers 0 to 65535, so the next one is 65536, which a 16-bit counter would wrap to 0.
    // Each planted row has shot count 1, so feeding 2 counts as a new shot.
    ASSERT_TRUE(rawExec("WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM c WHERE i<65535) "
                        "INSERT INTO Moni(\"Index\", ShotCount) SELECT i, 1 FROM c;"));
    CkuvMoniData moni;
    feed(2);
    ASSERT_TRUE(moni.addMoniLog());
    EXPECT_EQ(moni.currentMoniLog().Index, 65536u);
    EXPECT_EQ(raw("SELECT ShotCount FROM Moni WHERE \"Index\"=65536"), (std::vector<RawRow>{{"2"}}));
}

} // namespace
