/*
 * Checks that CkuvCurveData holds samples per type in memory, stores them as one numbered curve in
 * the Curve table and reads them back. Samples go in through addCurveLog, saveCurveLog commits the
 * held ones under the next number of their type, and raw SQL is compared with what the object's
 * own readers return. Readers take a curve position from 0, while the Index column starts at 1.
 * The failure tests block the write with a lock or a trigger and expect the held samples to
 * survive, so that a later save stores them whole.
 */
#include "support/kuvcontroldatatestsupport.h"

#include "controldata/kuvcurvedata.h"
#include "kernel/tests/kuvtestsupport.h"

using namespace Zarvik;
using kuvcdtest::RawRow;

namespace {

// Derives the fields from i in different ways, so that swapped columns show up: i = 3 gives x 3, y
// 6, z -3 and w 3.5. The constant in r8 checks the last column, while r1 is left alone and must be
// stored as 0.0.
tagCurveData sample(double i)
{
    tagCurveData s;
    s.x = i;
    s.y = i * 2;
    s.z = -i;
    s.w = i + 0.5;
    s.r8 = 8;
    return s;
}

class CurveTest : public kuvcdtest::ControlDataTest {
protected:
    // A failed ASSERT_TRUE here leaves this helper but not the calling test, which runs on with
    // fewer samples than it asked for.
    void addCurve(CkuvCurveData &curve, unsigned int type, int n, double base = 0)
    {
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE(curve.addCurveLog(type, sample(base + i)));
    }
};

TEST_F(CurveTest, OneCurveStoredAndReadBack)
{
    CkuvCurveData curve;
    EXPECT_EQ(ddl("Curve"), "CREATE TABLE Curve(Type INTEGER, \"Index\" INTEGER, x REAL, y REAL, z REAL, w REAL,r1 "
                            "REAL, r2 REAL, r3 REAL,r4 REAL, r5 REAL, r6 REAL, r7 REAL, r8 REAL)");
    addCurve(curve, 2, 100);
    ASSERT_TRUE(curve.saveCurveLog(2));
    // All 100 samples of one save share Index 1: the number counts curves, not rows.
    EXPECT_EQ(raw("SELECT count(*), min(\"Index\"), max(\"Index\"), min(Type) FROM Curve"),
              (std::vector<RawRow>{{"100", "1", "1", "2"}}));
    // Row 4 holds the fourth sample, i = 3, because samples are inserted in the order they
    // arrived.
    EXPECT_EQ(raw("SELECT x, y, z, w, r1, r8 FROM Curve WHERE rowid=4"),
              (std::vector<RawRow>{{"3.0", "6.0", "-3.0", "3.5", "0.0", "8.0"}}));
    EXPECT_EQ(curve.curveLogsCount(2), 1u);
    EXPECT_EQ(curve.curveLogCount(2, 0), 100u);
    const auto stored = curve.curveLogs(2, 0);
    ASSERT_EQ(stored.size(), 100u);
    EXPECT_EQ(stored[99].x, 99);
    EXPECT_EQ(stored[99].w, 99.5);
    // The second argument is a curve position, not a sample position, so 99 asks for a curve that
    // does not exist and yields an empty list.
    EXPECT_TRUE(curve.curveLogs(2, 99).empty());

    // Held until the next sample starts a new curve.
    EXPECT_EQ(curve.currentCurveLogCount(2), 100u);
    EXPECT_EQ(curve.currentCurveLog(2).x, 99);
    // The range is cut at the end of the held samples: from 95 only 95 to 99 remain of the ten
    // asked for.
    EXPECT_EQ(curve.currentCurveLogs(2, 95, 10).size(), 5u);
    EXPECT_TRUE(curve.currentCurveLogs(2, 101, 1).empty());

    addCurve(curve, 3, 2); // another type neither ends nor numbers type 2
    // The save above closed the held curve, so this sample replaces the 100 old ones instead of
    // joining them, and the next save gives it Index 2.
    addCurve(curve, 2, 1, 1000);
    EXPECT_EQ(curve.currentCurveLogCount(2), 1u);
    ASSERT_TRUE(curve.saveCurveLog(2));
    EXPECT_EQ(raw("SELECT \"Index\", x FROM Curve WHERE x=1000"), (std::vector<RawRow>{{"2", "1000.0"}}));
    EXPECT_FALSE(curve.saveCurveLog(7)); // never received a sample
}

TEST_F(CurveTest, TypeIsStoredAsA32BitInteger)
{
    // Above 2^31 - 1, so the signed column holds 3000000000 - 4294967296 = -1294967296. Counting,
    // reading and clearing must still find it by the unsigned value.
    const unsigned int type = 3000000000u;
    {
        CkuvCurveData curve;
        addCurve(curve, type, 2);
        ASSERT_TRUE(curve.saveCurveLog(type));
        EXPECT_EQ(raw("SELECT DISTINCT Type, \"Index\" FROM Curve"), (std::vector<RawRow>{{"-1294967296", "1"}}));
        EXPECT_EQ(curve.curveLogsCount(type), 1u);
        EXPECT_EQ(curve.curveLogCount(type, 0), 2u);
        EXPECT_EQ(curve.curveLogs(type, 0).size(), 2u);
    }
    CkuvCurveData again; // the next curve of the type is numbered after the stored one
    addCurve(again, type, 1);
    ASSERT_TRUE(again.saveCurveLog(type));
    EXPECT_EQ(again.curveLogsCount(type), 2u);
    ASSERT_TRUE(again.clearCurveLogs(type));
    EXPECT_EQ(raw("SELECT count(*) FROM Curve"), (std::vector<RawRow>{{"0"}}));
}

// Earlier builds stored a type of 2^31 or more as its unsigned value: those
// curves are counted, read, numbered after and cleared like this build's.
TEST_F(CurveTest, TypesStoredByEarlierBuildsAreFound)
{
    const unsigned int type = 3000000000u;
    ASSERT_TRUE(rawExec("CREATE TABLE if not exists Curve(Type INTEGER, \"Index\" INTEGER, x REAL, y REAL, z REAL, "
                        "w REAL,r1 REAL, r2 REAL, r3 REAL,r4 REAL, r5 REAL, r6 REAL, r7 REAL, r8 REAL);"
                        "INSERT INTO Curve VALUES(3000000000,1,1,2,3,4,0,0,0,0,0,0,0,0);"
                        "INSERT INTO Curve VALUES(3000000000,1,5,6,7,8,0,0,0,0,0,0,0,0);"
                        "INSERT INTO Curve VALUES(7,1,9,9,9,9,0,0,0,0,0,0,0,0);"));
    CkuvCurveData curve;
    // The two planted rows share Index 1 and therefore count as one curve of two samples. The row
    // of type 7 is there to show that clearing one type leaves others alone.
    EXPECT_EQ(curve.curveLogsCount(type), 1u);
    EXPECT_EQ(curve.curveLogCount(type, 0), 2u);
    const auto stored = curve.curveLogs(type, 0);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1].x, 5);
    addCurve(curve, type, 1, 100);
    ASSERT_TRUE(curve.saveCurveLog(type));
    // The new curve is written in the signed form, yet it is numbered 2 because the unsigned rows
    // are taken into account.
    EXPECT_EQ(raw("SELECT Type, \"Index\" FROM Curve WHERE x=100"), (std::vector<RawRow>{{"-1294967296", "2"}}));
    EXPECT_EQ(curve.curveLogsCount(type), 2u);
    ASSERT_TRUE(curve.clearCurveLogs(type));
    EXPECT_EQ(raw("SELECT Type FROM Curve"), (std::vector<RawRow>{{"7"}}));
}

TEST_F(CurveTest, RestartNumbersAfterStoredCurvesAndClearStartsAtOne)
{
    {
        CkuvCurveData curve;
        // Five saves use up the numbers 1 to 5; the object created afterwards has to find them in
        // the table to store its curve as the sixth.
        for (int c = 0; c < 5; ++c) {
            addCurve(curve, 2, 3);
            ASSERT_TRUE(curve.saveCurveLog(2));
        }
    }
    CkuvCurveData curve;
    addCurve(curve, 2, 1);
    ASSERT_TRUE(curve.saveCurveLog(2));
    EXPECT_EQ(curve.curveLogsCount(2), 6u);

    ASSERT_TRUE(curve.clearCurveLogs(2));
    // Clearing drops the samples held in memory as well as the stored rows.
    EXPECT_EQ(curve.currentCurveLogCount(2), 0u);
    addCurve(curve, 2, 4);
    ASSERT_TRUE(curve.saveCurveLog(2));
    EXPECT_EQ(curve.curveLogCount(2, 0), 4u); // reachable as curve 0
}

TEST_F(CurveTest, FailedCommitKeepsTheCurve)
{
    CkuvCurveData curve;
    addCurve(curve, 1, 10);
    {
        kuvcdtest::RawLock reader(dbPath(), false); // holds a shared lock: COMMIT cannot finish
        kuvtest::StdoutCapture out;
        EXPECT_FALSE(curve.saveCurveLog(1));
        // The second attempt must fail with its own message, which shows that the first one did
        // not discard the held samples or count them as saved.
        EXPECT_FALSE(curve.saveCurveLog(1));
        EXPECT_EQ(kuvcdtest::lineCount(out.text(), "saveCurveLog Failed"), 2) << out.text();
    }
    EXPECT_EQ(raw("SELECT count(*) FROM Curve"), (std::vector<RawRow>{{"0"}}));
    EXPECT_EQ(curve.currentCurveLogCount(1), 10u);
    ASSERT_TRUE(curve.saveCurveLog(1));
    // Index 1 shows that the two failed saves used up no number.
    EXPECT_EQ(raw("SELECT count(*), min(\"Index\") FROM Curve"), (std::vector<RawRow>{{"10", "1"}}));
}

TEST_F(CurveTest, FailedBeginAndFailedInsertRollBack)
{
    CkuvCurveData curve;
    addCurve(curve, 1, 10);
    {
        kuvcdtest::RawLock writer(dbPath(), true); // another writer: BEGIN IMMEDIATE is refused
        kuvtest::StdoutCapture out;
        EXPECT_FALSE(curve.saveCurveLog(1));
        EXPECT_NE(out.text().find("saveCurveLog Failed"), std::string::npos);
    }
    // The fifth row is refused: the first four must not stay behind.
    ASSERT_TRUE(rawExec("CREATE TRIGGER refuse BEFORE INSERT ON Curve WHEN NEW.x=4 BEGIN SELECT RAISE(ABORT, 'no'); "
                        "END;"));
    // Samples 0 to 3 are inserted before x = 4 is refused. RAISE(ABORT) undoes just the failing
    // statement, so the count of 0 depends on the save rolling back its whole transaction.
    EXPECT_FALSE(curve.saveCurveLog(1));
    EXPECT_EQ(raw("SELECT count(*) FROM Curve"), (std::vector<RawRow>{{"0"}}));
    ASSERT_TRUE(rawExec("DROP TRIGGER refuse;"));
    ASSERT_TRUE(curve.saveCurveLog(1));
    EXPECT_EQ(raw("SELECT count(*) FROM Curve"), (std::vector<RawRow>{{"10"}}));
}

} // namespace
