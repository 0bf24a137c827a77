/*
 * Checks the MoldHDR table as CkuvMoldSetHeader keeps it: one row per mould name, numbered from 0,
 * with the date and time set by the object. Adding, deleting and restoring a header is also passed
 * on to the mould-set data object behind the static m_moldData pointer. The last test puts a
 * recording object there to see which calls arrive and in what order. Raw SQL plants states and
 * failures that the header's own methods would not produce.
 */
#include "support/kuvcontroldatatestsupport.h"

#include "controldata/kuvmoldsetdata.h"
#include "controldata/kuvmoldsetheader.h"
#include "kernel/tests/kuvtestsupport.h"

using namespace Zarvik;
using kuvcdtest::RawRow;

namespace {

typedef kuvcdtest::ControlDataTest MoldSetTest;

// Index, Date and Time are filled with values the object has to replace: the stored rows must show
// the next free number instead of 99, and a current date above 2400000 instead of 1.
tagMoldHDR header(const std::string &name, const std::string &material = "PP", const std::string &color = "red")
{
    tagMoldHDR h;
    h.MoldName = name;
    h.Material = material;
    h.Color = color;
    h.UnitCount = 4;
    h.Index = 99;
    h.Date = 1;
    h.Time = 2;
    return h;
}

TEST_F(MoldSetTest, AddReadModify)
{
    CkuvMoldSetHeader headers;
    EXPECT_EQ(ddl("MoldHDR"), "CREATE TABLE MoldHDR(MoldName TEXT PRIMARY KEY,\"Index\" INTEGER, Material TEXT, Color "
                              "TEXT, UnitCount INTEGER, Date INTEGER, Time INTEGER)");
    ASSERT_TRUE(headers.addMoldHDRLog(header("A")));
    ASSERT_TRUE(headers.addMoldHDRLog(header("B", "", "")));
    {
        kuvtest::StdoutCapture out;
        // The name is the primary key, so a second A is refused, and an empty name is refused too.
        // Neither uses up a number, as C is stored with 2 right after B with 1.
        EXPECT_FALSE(headers.addMoldHDRLog(header("A")));
        EXPECT_FALSE(headers.addMoldHDRLog(header("")));
        EXPECT_NE(out.text().find("Add MoldHDR Log Failed"), std::string::npos);
        EXPECT_NE(out.text().find("Mold Header Name is Empty"), std::string::npos);
    }
    ASSERT_TRUE(headers.addMoldHDRLog(header("C")));
    EXPECT_EQ(raw("SELECT MoldName, \"Index\", Material, Color, UnitCount, Date>2400000 FROM MoldHDR ORDER BY rowid"),
              (std::vector<RawRow>{{"A", "0", "PP", "red", "4", "1"},
                                   {"B", "1", "NULL", "NULL", "4", "1"},
                                   {"C", "2", "PP", "red", "4", "1"}}));

    const tagMoldHDR a = headers.moldHDRLog(0);
    EXPECT_EQ(a.MoldName, "A");
    EXPECT_EQ(a.Color, "red");
    EXPECT_GT(a.Date, 2400000u);
    // An empty text is stored as NULL and comes back as an empty string.
    EXPECT_EQ(headers.moldHDRLog(1).Material, "");
    // A number without a row gives a default record, so callers recognise a miss by the empty
    // name.
    EXPECT_EQ(headers.moldHDRLog(3).MoldName, "");
    EXPECT_EQ(headers.moldHDRLogs(0, 100).size(), 3u);
    EXPECT_TRUE(headers.moldHDRLogs(5, 1).empty());

    // Sets the stamp back to 1, so that the later check Date>1 proves that modifying writes a new
    // one. The row keeps Index 0 although the header passed in says 99.
    ASSERT_TRUE(rawExec("UPDATE MoldHDR SET Date=1, Time=1 WHERE MoldName='A'"));
    ASSERT_TRUE(headers.modifyMoldHDRLog(header("A", "ABS", "blue")));
    EXPECT_EQ(raw("SELECT \"Index\", Material, Color, Date>1 FROM MoldHDR WHERE MoldName='A'"),
              (std::vector<RawRow>{{"0", "ABS", "blue", "1"}}));
    // True means that the statement ran, not that a row was changed; deleting a missing name
    // behaves the same way.
    EXPECT_TRUE(headers.modifyMoldHDRLog(header("nobody")));
    EXPECT_FALSE(headers.restoreMoldHDRLog("A")); // the delivered mould-set data keeps nothing
    EXPECT_FALSE(headers.restoreFromFile("x"));
    EXPECT_FALSE(headers.saveToFile("x"));
}

TEST_F(MoldSetTest, DeleteReportsAndNumbersAreNotReused)
{
    {
        CkuvMoldSetHeader headers;
        for (const char *name : {"A", "B", "C"})
            ASSERT_TRUE(headers.addMoldHDRLog(header(name)));
        EXPECT_TRUE(headers.deleteMoldHDRLog("C"));
        EXPECT_TRUE(headers.deleteMoldHDRLog("missing"));
        EXPECT_FALSE(headers.deleteMoldHDRLog(""));
        EXPECT_EQ(headers.moldHDRLogCount(), 2u);
        // C held number 2 and was the last row, yet D gets 3: the object goes on from its own
        // counter and does not hand out a freed number.
        ASSERT_TRUE(headers.addMoldHDRLog(header("D")));
        ASSERT_TRUE(rawExec("CREATE TRIGGER refuse BEFORE DELETE ON MoldHDR BEGIN SELECT RAISE(ABORT, 'no'); END;"));
        kuvtest::StdoutCapture out;
        // The trigger makes the DELETE itself fail, unlike the missing name above, so this time
        // the result is false and a message is printed.
        EXPECT_FALSE(headers.deleteMoldHDRLog("A"));
        EXPECT_NE(out.text().find("Delete MoldHDR Log Failed"), std::string::npos);
        ASSERT_TRUE(rawExec("DROP TRIGGER refuse; DELETE FROM MoldHDR WHERE MoldName='B';"));
    }
    // Rows A (0) and D (3) are left: a restart continues at 4, not at the row count.
    CkuvMoldSetHeader again;
    ASSERT_TRUE(again.addMoldHDRLog(header("E")));
    EXPECT_EQ(raw("SELECT MoldName, \"Index\" FROM MoldHDR ORDER BY \"Index\""),
              (std::vector<RawRow>{{"A", "0"}, {"D", "3"}, {"E", "4"}}));
    EXPECT_EQ(again.moldHDRLog(3).MoldName, "D");
}

// A mould-set data object that records what the header hands it.
class Recorder : public CkuvMoldSetData {
public:
    // The comma expression notes the call and then yields true, so the header sees the hand-over
    // succeed.
    bool addMoldLog(const std::string &name) override { return seen.push_back("add " + name), true; }
    bool deleteMoldLog(const std::string &name) override { return seen.push_back("delete " + name), true; }
    bool restoreMoldLog(const std::string &name) override { return seen.push_back("restore " + name), true; }
    std::vector<std::string> seen;
};

TEST_F(MoldSetTest, HeaderHandsEachSetToTheMouldSetData)
{
    CkuvMoldSetHeader headers;
    ASSERT_NE(CkuvMoldSetHeader::m_moldData, nullptr);
    EXPECT_TRUE(CkuvMoldSetHeader::m_moldData->inherits("CkuvMoldSetData"));
    // The pointer is static and shared by all headers, so the delivered object is deleted before
    // the recorder takes its place. The test leaves the recorder in the pointer and does not
    // delete it.
    delete CkuvMoldSetHeader::m_moldData;
    auto *recorder = new Recorder;
    CkuvMoldSetHeader::m_moldData = recorder;
    ASSERT_TRUE(headers.addMoldHDRLog(header("A")));
    EXPECT_FALSE(headers.addMoldHDRLog(header("A"))); // not asked when the row fails
    EXPECT_TRUE(headers.restoreMoldHDRLog("A"));
    EXPECT_TRUE(headers.deleteMoldHDRLog("A"));
    // A single "add A" shows that the refused duplicate did not reach the mould-set data.
    EXPECT_EQ(recorder->seen, (std::vector<std::string>{"add A", "restore A", "delete A"}));
}

} // namespace
