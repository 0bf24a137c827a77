// Every failed write of a log says its own line, each time it fails; the
// database file and sqlite's reason follow on a line of their own.

#include "support/kuvcontroldatatestsupport.h"

#include "controldata/kuvalarmdata.h"
#include "controldata/kuvcurvedata.h"
#include "controldata/kuvmoldsetheader.h"
#include "controldata/kuvmonidata.h"
#include "controldata/kuvrecorddata.h"
#include "controldata/kuvuserdata.h"
#include "kernel/tests/kuvtestsupport.h"

#include <algorithm>
#include <functional>

using namespace Zarvik;

namespace {

// Fixture for provoking failed writes and reading what they print. It adds a text helper to the
// scratch-folder fixture, so each test starts with its own database file.
class StoreFailureTest : public kuvcdtest::ControlDataTest {
protected:
    // The line after the first `line` of text: the reason line, its path
    // with forward slashes (sqlite names the file in the system's form).
    static std::string lineAfter(const std::string &text, const std::string &line)
    {
        // The newline is part of the search, so a longer line that merely begins with the wanted
        // text does not match.
        const size_t at = text.find(line + "\n");
        if (at == std::string::npos)
            return std::string();
        const size_t start = at + line.size() + 1;
        // When no newline follows, find gives npos and the length stays larger than what is left,
        // so substr stops at the end of the text.
        std::string reason = text.substr(start, text.find('\n', start) - start);
        std::replace(reason.begin(), reason.end(), '\\', '/');
        return reason;
    }
};

TEST_F(StoreFailureTest, EveryFailedTableCreationIsSaid)
{
    struct Case {
        const char *table;
        const char *className;
        // Builds an object and drops it at once; the constructor alone must try to create the
        // table and print the failure.
        std::function<void()> make;
    };
    const Case cases[] = {
        {"Alarm", "CkuvAlarmData", [] { CkuvAlarmData o; }},
        {"Moni", "CkuvMoniData", [] { CkuvMoniData o; }},
        {"Curve", "CkuvCurveData", [] { CkuvCurveData o; }},
        {"Record", "CkuvRecordData", [] { CkuvRecordData o; }},
        {"User", "CkuvUserData", [] { CkuvUserData o; }},
        {"MoldHDR", "CkuvMoldSetHeader", [] { CkuvMoldSetHeader o; }},
    };
    // Gives the indexes below a table to sit on. Sqlite keeps tables and indexes in one namespace,
    // so an index called Alarm blocks a table called Alarm.
    ASSERT_TRUE(rawExec("CREATE TABLE clash(x);"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.table);
        // An index of the table's name: the table cannot be made.
        ASSERT_TRUE(rawExec(std::string("CREATE INDEX ") + c.table + " ON clash(x);"));
        kuvtest::StdoutCapture out;
        c.make();
        // The second construction shows that the message is not held back after its first
        // appearance, hence the count of 2 below.
        c.make();
        const std::string line = std::string("Create ") + c.table + " Table Failed";
        const std::string text = out.text();
        EXPECT_EQ(kuvcdtest::lineCount(text, line), 2) << text;
        const std::string reason = lineAfter(text, line);
        // Searching backwards from position 0 can match only at the start, so this is a
        // starts-with test on class name and path.
        EXPECT_EQ(reason.rfind(std::string(c.className) + ": " + dbPath() + ": ", 0), 0u) << reason;
        EXPECT_NE(reason.find(std::string("already an index named ") + c.table), std::string::npos) << reason;
    }
    EXPECT_TRUE(CkuvAbstractControlData::storeFailed());
}

TEST_F(StoreFailureTest, RepeatedRowFailuresAreSaidEachTime)
{
    CkuvAlarmData alarm;
    CkuvMoldSetHeader headers;
    tagMoldHDR header;
    header.MoldName = "A";
    // This first insert has to succeed, so that the same name later breaks the UNIQUE constraint.
    ASSERT_TRUE(headers.addMoldHDRLog(header));
    // The trigger aborts inserts into Alarm with a fixed text, which makes the expected reason
    // line predictable.
    ASSERT_TRUE(rawExec("CREATE TRIGGER refuse BEFORE INSERT ON Alarm BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    {
        kuvtest::StdoutCapture out;
        EXPECT_FALSE(alarm.addErrorLog(9, 1, 0));
        // The two failing logs alternate, so the counts of 2 cover a failure that returns after a
        // different one came between.
        EXPECT_FALSE(headers.addMoldHDRLog(header)); // the name is taken
        EXPECT_FALSE(alarm.addErrorLog(9, 1, 0));
        EXPECT_FALSE(headers.addMoldHDRLog(header));
        const std::string text = out.text();
        EXPECT_EQ(kuvcdtest::lineCount(text, "Add ErrorLog Failed"), 2) << text;
        EXPECT_EQ(kuvcdtest::lineCount(text, "Add MoldHDR Log Failed"), 2) << text;
        EXPECT_EQ(lineAfter(text, "Add MoldHDR Log Failed"),
                  "CkuvMoldSetHeader: " + dbPath() + ": UNIQUE constraint failed: MoldHDR.MoldName");
        EXPECT_EQ(lineAfter(text, "Add ErrorLog Failed"), "CkuvAlarmData: " + dbPath() + ": refused");
    }
    EXPECT_TRUE(CkuvAbstractControlData::storeFailed());
    ASSERT_TRUE(rawExec("DROP TRIGGER refuse;"));
    ASSERT_TRUE(alarm.addErrorLog(9, 1, 0));
    // One successful alarm write clears the flag, although the last header write failed: the flag
    // is shared, not kept per object.
    EXPECT_FALSE(CkuvAbstractControlData::storeFailed());
}

} // namespace
