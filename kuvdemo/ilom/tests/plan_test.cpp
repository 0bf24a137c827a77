/*
 * Exercises CkuvManufacturePlan against a real SQLite file in a scratch folder: saving, selecting,
 * updating and deleting plans, then the product counters. The fixture opens the database first and
 * builds the store over it, since the store works through that connection. Tests act through the
 * store and check it either through its own accessors or through column(), which reads the file
 * over a second, read-only connection. The counter test also empties data storage 2 and runs the
 * event loop until the expected window message turns up.
 */
#include "kuvdemo/ilom/kuvmanufactureplan.h"

#include "database/kuvsqlitedb.h"
#include "datastorage/kuvdbstoragefactory.h"
#include "kernel/kuvapplicationplus.h"
#include "kernel/messaging/kuvwinmessage.h"
#include "support/ilomtestsupport.h"

#include <sqlite3.h>

#include <cstring>
#include <memory>

using namespace Zarvik;
using namespace kuvilomtest;

namespace {

// Gives a valid plan whose texts derive from the number, so rows can be told apart: "P1" gets the
// mold ID "ID-P1".
tagPRODUCTPLAN makePlan(const std::string &number, const std::string &mold = "Mold")
{
    tagPRODUCTPLAN p;
    // Zeroing first leaves every field not set below as empty text or zero; the tests count on
    // MoldColor being empty.
    std::memset(&p, 0, sizeof p);
    kuvSetPlanText(p.PlanScheduleNumber, 18, number);
    kuvSetPlanText(p.MoldName, 18, mold);
    kuvSetPlanText(p.MoldID, 40, "ID-" + number);
    p.PlanProductCount = 1000;
    p.UnitCount = 4;
    // Needs more than 32 bits, so a column or cast that cut it to 0x56789ABC would show up when
    // the plan is read back.
    p.PlanBeginTime = 0x123456789ABCULL;
    p.GoodProductCount = 10;
    p.SortNo = 7;
    return p;
}

class PlanTest : public ScratchTest {
protected:
    void SetUp() override
    {
        // The base class enters the scratch folder, which path() depends on, so it has to run
        // before the database is opened.
        ScratchTest::SetUp();
        ASSERT_EQ(db.open(path("database.db")), 0);
        store.reset(new CkuvManufacturePlan(&db));
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the store uses db, so it goes before the connection closes, and
        // the folder is left last.
        store.reset();
        db.close();
        ScratchTest::TearDown();
    }
    // One column of a plan row as text ("NULL" for null).
    std::string column(const std::string &number, const char *name)
    {
        // A connection of its own sees what has been committed to the file, not what the store
        // merely holds in memory.
        sqlite3 *raw = nullptr;
        sqlite3_open_v2(path("database.db").c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt *s = nullptr;
        // A column name cannot be a bound parameter, so it is joined into the statement; the plan
        // number is bound.
        std::string sql = std::string("SELECT ") + name + " FROM ProductPlan WHERE PlanScheduleNumber=?";
        sqlite3_prepare_v2(raw, sql.c_str(), -1, &s, nullptr);
        sqlite3_bind_text(s, 1, number.c_str(), -1, SQLITE_TRANSIENT);
        // Stays as it is when no row matches, which keeps a missing plan distinct from a null
        // column.
        std::string out = "no row";
        if (sqlite3_step(s) == SQLITE_ROW)
            out = sqlite3_column_type(s, 0) == SQLITE_NULL ? "NULL"
                                                           : reinterpret_cast<const char *>(sqlite3_column_text(s, 0));
        sqlite3_finalize(s);
        sqlite3_close(raw);
        return out;
    }
    CkuvSqliteDB db;
    std::unique_ptr<CkuvManufacturePlan> store;
};

TEST_F(PlanTest, FreshStoreAndSavedPlansReadBack)
{
    EXPECT_TRUE(store->inherits("CkuvManuFacturePlan"));
    EXPECT_EQ(store->count(), 0);
    // A position of -1 means that no plan is current.
    EXPECT_EQ(store->planHDRInfo()->Pos, -1);
    EXPECT_EQ(store->entrySize(), 192);
    // A position past the end still gives a record to read, with an empty number: here 0 of no
    // plans, further down 2 of two plans.
    EXPECT_EQ(kuvPlanText(store->plan(0)->PlanScheduleNumber, 18), "");

    tagPRODUCTPLAN p = makePlan("P1");
    kuvSetPlanText(p.MoldID, 40, std::string(40, 'M')); // fills its field without a terminator
    ASSERT_TRUE(store->savePlan(p));
    // The refused duplicate must leave no second row, which the count of 2 below confirms.
    EXPECT_FALSE(store->savePlan(p)); // same number again
    ASSERT_TRUE(store->savePlan(makePlan("P2")));
    EXPECT_EQ(store->count(), 2);
    // Two entries of 192 bytes each: 2 * 192 = 384.
    EXPECT_EQ(store->totalSize(), 384);
    EXPECT_EQ(column("P1", "MoldColor"), "NULL"); // empty text stores NULL
    tagPRODUCTPLAN *back = store->plan(0);
    EXPECT_EQ(kuvPlanText(back->PlanScheduleNumber, 18), "P1");
    EXPECT_EQ(kuvPlanText(back->MoldID, 40), std::string(40, 'M'));
    EXPECT_EQ(kuvPlanText(back->MoldColor, 18), "");
    // The record is packed like its frame: fields are read by value.
    const unsigned long long beginTime = back->PlanBeginTime;
    // EXPECT_EQ takes its arguments by reference, and a reference cannot bind to a packed field,
    // hence the local copies.
    const unsigned int sortNo = back->SortNo;
    EXPECT_EQ(beginTime, 0x123456789ABCULL);
    EXPECT_EQ(sortNo, 7u);
    EXPECT_EQ(kuvPlanText(store->plan(1)->PlanScheduleNumber, 18), "P2");
    EXPECT_EQ(kuvPlanText(store->plan(2)->PlanScheduleNumber, 18), "");

    // Positions follow the order of saving, whatever the time of day.
    store->setCurrentPlan("P2");
    EXPECT_EQ(store->planHDRInfo()->Pos, 1);
    // A number that matches no plan leaves the earlier choice in place, so the position stays at
    // 1.
    store->setCurrentPlan("nope");
    EXPECT_EQ(store->planHDRInfo()->Pos, 1);
    store->setCurrentPlan(std::string(19, 'x')); // longer than a plan number can be
    EXPECT_EQ(store->planHDRInfo()->Pos, 1);

    // A new store on the same file finds the header and the current plan.
    store.reset(new CkuvManufacturePlan(&db));
    EXPECT_EQ(store->count(), 2);
    EXPECT_EQ(store->planHDRInfo()->Pos, 1);
    EXPECT_EQ(kuvPlanText(store->currentPlan()->PlanScheduleNumber, 18), "P2");
}

// Texts with a quote, a lone question mark and a piece of SQL have to come back unchanged. That
// holds only if they are bound as values: spliced into a statement, the quote in O'Neil would end
// the literal early.
TEST_F(PlanTest, CurrentPlanSavedWithAnyText)
{
    ASSERT_TRUE(store->savePlan(makePlan("P1")));
    store->setCurrentPlan("P1");
    // Edits go into a copy, which updateCurrentPlan() hands back to the store before
    // saveCurrentPlan() is asked to write the row.
    tagPRODUCTPLAN p = *store->currentPlan();
    kuvSetPlanText(p.MoldName, 18, "O'Neil");
    kuvSetPlanText(p.MoldMaterial, 18, "?");
    kuvSetPlanText(p.MoldColor, 18, "x'); DROP TABLE");
    p.UnitCount = 9;
    store->updateCurrentPlan(p);
    EXPECT_TRUE(store->saveCurrentPlan());
    EXPECT_EQ(column("P1", "MoldName"), "O'Neil");
    EXPECT_EQ(column("P1", "MoldMaterial"), "?");
    EXPECT_EQ(column("P1", "MoldColor"), "x'); DROP TABLE");
    EXPECT_EQ(column("P1", "UnitCount"), "9");
    // A current plan whose number names no row: reported, nothing changed.
    kuvSetPlanText(p.PlanScheduleNumber, 18, "?");
    // The only row is P1, so a plan numbered "?" finds nothing to update and the save returns
    // false.
    store->updateCurrentPlan(p);
    EXPECT_FALSE(store->saveCurrentPlan());
}

TEST_F(PlanTest, DeletingKeepsTheCurrentPlan)
{
    for (const char *n : {"A", "B", "C"})
        ASSERT_TRUE(store->savePlan(makePlan(n)));
    // A, B and C sit at positions 0, 1 and 2, so the current position is now 2.
    store->setCurrentPlan("C");
    // The refusal is reported on standard output, so the capture must be in place before the first
    // deletion.
    kuvtest::StdoutCapture out;
    store->deletePlan("C");
    EXPECT_EQ(out.text(), "Deleting Current Plan Is Forbidden\n");
    EXPECT_EQ(store->count(), 3);
    // With A gone, B moves to 0 and C to 1; the stored position has to drop from 2 to 1 to keep
    // naming C.
    store->deletePlan("A");
    EXPECT_EQ(store->count(), 2);
    // The current plan moved up with the deletion before it.
    EXPECT_EQ(store->planHDRInfo()->Pos, 1);
    EXPECT_EQ(kuvPlanText(store->plan(1)->PlanScheduleNumber, 18), "C");
    // Unlike deletePlan(), a reset also removes the current plan, and the position returns to -1.
    store->resetPlan();
    EXPECT_EQ(store->count(), 0);
    EXPECT_EQ(store->planHDRInfo()->Pos, -1);
    EXPECT_EQ(kuvPlanText(store->currentPlan()->PlanScheduleNumber, 18), "");
}

// Records the word and value of each message 1531 it receives and ignores other messages, so a
// test can check how many came and what they carried.
class Messages : public CkuvObject {
public:
    int winProc(unsigned int message, unsigned short word, unsigned int value) override
    {
        if (message == 1531)
            seen.push_back({word, value});
        return 0;
    }
    std::vector<std::pair<unsigned int, unsigned int>> seen;
};

TEST_F(PlanTest, ProductCountWithoutACurrentPlan)
{
    fillStorage({});
    Messages messages;
    CkuvWinMessage::addSubscriber(&messages);
    tagUSRPRODUCTS products = {};
    // Counter 5 starts at 3. After setProductCount(5) it is 0 and counter 6 holds 3: what was
    // pending moves over, not the argument.
    products.counters[5] = 3;
    store->setUsrProducts(products);
    store->setProductCount(5);
    EXPECT_EQ(store->usrProducts()->counters[5], 0u);
    EXPECT_EQ(store->usrProducts()->counters[6], 3u);
    // The wait is bounded: after 100 rounds without a message the size check below fails instead
    // of the test hanging.
    for (int i = 0; i < 100 && messages.seen.empty(); ++i)
        CkuvApplicationPlus::processEvents(CkuvEventLoop::ProcessAllEvents);
    // Unsubscribes before the assertion, because a failing ASSERT returns at once and would leave
    // a pointer to a dead local subscribed.
    CkuvWinMessage::removeSubscriber(&messages);
    ASSERT_EQ(messages.seen.size(), 1u);
    // 0xFFFF is -1 in sixteen bits, the same value as the position when no plan is current.
    EXPECT_EQ(messages.seen[0], (std::pair<unsigned int, unsigned int>(0xFFFF, 3)));

    // A negative count takes units back off the total, down to zero.
    products.counters[5] = 3;
    products.counters[6] = 10;
    store->setUsrProducts(products);
    // Takes 2 from the total, 10 - 2 = 8; the 3 in counter 5 does not enter into it.
    store->setProductCount(-2);
    EXPECT_EQ(store->usrProducts()->counters[6], 8u);
    // 8 - 20 would wrap around in an unsigned counter, so the result has to stop at 0.
    store->setProductCount(-20);
    EXPECT_EQ(store->usrProducts()->counters[6], 0u);
}

} // namespace
