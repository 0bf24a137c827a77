/*
 * Tests the SQLite mirror of the memory storage: how records become rows and come back, and what
 * happens to queued work when a write fails. Blocks enter a bounded queue through push and are
 * written by sync, by a worker thread, or by the destructor. A failed block stays queued and its
 * transaction is rolled back, while a failed rebuildLater is dropped. Most tests use interval 0,
 * which starts no worker, so that writing happens at a known point. Results are read from the file
 * by path and not through the mirror, so they show what was really committed.
 */
#include "datastorage/kuvmemorydb.h"
#include "datastorage/kuvmemorydb_p.h"
#include "kernel/tests/kuvtestsupport.h"
#include "support/kuvstoragetestsupport.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace Zarvik;
using namespace kuvstoragetest;

namespace {

// Gives each test a fresh mirror with an empty table and no worker, plus helpers to build blocks
// and to read the file back.
class MemoryDBTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        file = path("kuvmem.db");
        // With interval 0 queued blocks wait until the test calls sync or destroys the mirror.
        db.reset(new CkuvMemoryDB(file, nullptr, 0));
        ASSERT_TRUE(db->createMemoryDBTable());
    }
    void TearDown() override
    {
        // The mirror must let go of its file before the base fixture tears down.
        db.reset();
        TempDirTest::TearDown();
    }
    // Operation 0 inserts the items, 1 updates them and 2 deletes them by ID. The queue test uses
    // 99 with no items as a filler that changes no row.
    static tagDBBlock block(unsigned op, std::vector<tagStorageData> items)
    {
        tagDBBlock b;
        b.operation = op;
        b.items = std::move(items);
        return b;
    }
    std::vector<RawRow> rows(const std::string &columns = "ID, Value")
    {
        return rawQuery(file, "SELECT " + columns + " FROM kuv ORDER BY ID");
    }
    // Makes n integer records whose values count from 0: many(10, 3) gives IDs 10, 11, 12 named
    // n10, n11, n12 with values 0, 1, 2.
    static std::vector<tagStorageData> many(unsigned first, unsigned n)
    {
        std::vector<tagStorageData> out;
        for (unsigned i = 0; i < n; ++i)
            out.push_back(item(first + i, "n" + std::to_string(first + i), 3, CkuvVariant((long long)i)));
        return out;
    }

    std::string file;
    std::unique_ptr<CkuvMemoryDB> db;
};

TEST_F(MemoryDBTest, TableCreation)
{
    // Opening a mirror does not create the table; that takes a separate call.
    CkuvMemoryDB other(path("other.db"), nullptr, 0);
    EXPECT_FALSE(other.hasMemoryDBTable());
    EXPECT_TRUE(db->hasMemoryDBTable());
    ASSERT_TRUE(db->insertData(item(1, "a", 3, CkuvVariant(1LL))));
    EXPECT_TRUE(db->createMemoryDBTable()); // exists: nothing changes
    EXPECT_EQ(rows().size(), 1u);
    auto sql = rawQuery(file, "SELECT sql FROM sqlite_master WHERE name = 'kuv'");
    ASSERT_EQ(sql.size(), 1u);
    // The column layout is pinned because existing mirror files carry it. The search is for a part
    // of the statement, since SQLite stores the whole CREATE text.
    EXPECT_NE(sql[0][0].find("kuv( ID INTEGER  PRIMARY KEY  NOT NULL , NameID TEXT , CommSource INTEGER , RW "
                             "INTEGER , Block INTEGER , ValueT INTEGER , Value NUMERIC , DefValue NUMERIC , Max "
                             "NUMERIC , Min NUMERIC , Unit INTEGER , CUnit INTEGER  )"),
              std::string::npos)
        << sql[0][0];
}

TEST_F(MemoryDBTest, ColumnFormFollowsValueAndReadsBack)
{
    tagStorageData i = item(1, "int", 3, CkuvVariant(12LL), CkuvVariant(1LL));
    i.Max = CkuvVariant(99.5);
    // Both numbers exceed their signed range. The ID must stay positive and sort last, while the
    // value is stored with the same 64 bits as a signed number: 0x8000000000000001 becomes
    // -9223372036854775807, and loading turns it back.
    tagStorageData u = item(4000000000u, "big", 13, CkuvVariant(0x8000000000000001ULL));
    tagStorageData t = item(3, "text", 10, CkuvVariant(std::string("it's")), CkuvVariant(std::string("d")));
    tagStorageData s = item(4, "", 10, CkuvVariant("from json"));
    tagStorageData d = item(5, "dbl", 9, CkuvVariant(2.25));
    ASSERT_TRUE(db->insertDatas({i, u, t, s, d}));
    // An integer record rounds Max 99.5 to 100. Fields left unset become 0 in numeric records and
    // NULL in text records, and an empty name becomes NULL. The double record's zeros show as
    // integer because SQLite's NUMERIC affinity stores whole reals that way.
    EXPECT_EQ(rows("ID, NameID, Value, DefValue, Max, Min, typeof(Max), Unit"),
              (std::vector<RawRow>{{"1", "int", "12", "1", "100", "0", "integer", "0"},
                                   {"3", "text", "it's", "d", "NULL", "NULL", "null", "0"},
                                   {"4", "NULL", "from json", "NULL", "NULL", "NULL", "null", "0"},
                                   {"5", "dbl", "2.25", "0", "0", "0", "integer", "0"},
                                   {"4000000000", "big", "-9223372036854775807", "0", "0", "0", "integer", "0"}}));
    auto loaded = db->loadMemoryDB();
    ASSERT_EQ(loaded.size(), 5u);
    // Looked up by ID so that the checks do not depend on the load order.
    std::map<unsigned, tagStorageData> byId;
    for (auto &r : loaded)
        byId[r.ID] = r;
    EXPECT_EQ(byId[4000000000u].Value.type(), CkuvVariant::ULongLong);
    EXPECT_EQ(byId[4000000000u].Value.toULongLong(), 0x8000000000000001ULL);
    EXPECT_EQ(byId[3].Value.type(), CkuvVariant::StdString);
    EXPECT_EQ(byId[3].Value.toStdString(), "it's");
    EXPECT_FALSE(byId[3].Max.isValid());
    EXPECT_EQ(byId[1].Max.toLongLong(), 100); // toLongLong rounds
    EXPECT_EQ(byId[5].Value.type(), CkuvVariant::Double);
}

TEST_F(MemoryDBTest, ValueUpdatesAndDeletes)
{
    // The starting values are 0, 1 and 2 for IDs 1, 2 and 3.
    ASSERT_TRUE(db->insertDatas(many(1, 3)));
    // Full precision, in the shortest text that reads back as the same double.
    db->updateValue(1, CkuvVariant(3.14159265));
    // A null value leaves the row alone, so row 2 keeps its 1.
    db->updateValue(2, CkuvVariant());
    EXPECT_EQ(rows(), (std::vector<RawRow>{{"1", "3.14159265"}, {"2", "1"}, {"3", "2"}}));
    db->updateValue(3, CkuvVariant(0.1));
    EXPECT_EQ(rows()[2][1], "0.1");
    db->updateValue(3, CkuvVariant(2.0));
    // Row 2 takes 2.5, and the null leaves row 3 at the 2.0 written just before, which NUMERIC
    // affinity reads back as 2.
    EXPECT_TRUE(db->updateValues({2, 3}, {CkuvVariant(2.5), CkuvVariant()}));
    EXPECT_EQ(rows()[1][1], "2.5");
    EXPECT_EQ(rows()[2][1], "2");
    // Two IDs with one value do not match, so nothing is written, not even the first pair.
    db->updateValues({1, 2}, {CkuvVariant(9)});
    EXPECT_EQ(rows()[0][1], "3.14159265");

    // 3000000000 is above the signed 32-bit maximum of 2147483647, so the delete finds the row
    // only if the ID stays unsigned.
    ASSERT_TRUE(db->insertData(item(3000000000u, "high", 3, CkuvVariant(1LL))));
    EXPECT_TRUE(db->deleteData(3000000000u));
    {
        kuvtest::StdoutCapture out;
        // A delete needs only the IDs; name, type and value are left blank.
        EXPECT_TRUE(db->push(block(2, {item(3, "", 0, {}), item(1, "", 0, {})})));
        EXPECT_TRUE(db->sync());
        EXPECT_EQ(out.text(), "block size: 2\n");
    }
    EXPECT_EQ(rows("ID"), (std::vector<RawRow>{{"2"}}));
}

TEST_F(MemoryDBTest, UnknownTypesAreSkippedOnLoad)
{
    // Types 0 and 15 can be written but have no form to load into. Each such row costs one line of
    // output and is left out, without failing the rest of the load.
    ASSERT_TRUE(db->insertDatas({item(1, "a", 3, CkuvVariant(1LL)), item(2, "b", 0, CkuvVariant(1LL)),
                                 item(3, "c", 15, CkuvVariant(1LL))}));
    kuvtest::StdoutCapture out;
    auto loaded = db->loadMemoryDB();
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].ID, 1u);
    EXPECT_EQ(out.text(), "CkuvMemoryDB::loadMemoryDB( id= 2 ) : Unknown Type 0\n"
                          "CkuvMemoryDB::loadMemoryDB( id= 3 ) : Unknown Type 15\n");
}

TEST_F(MemoryDBTest, QueueBoundAndOrder)
{
    // 99 fillers and the insert block make 100, the most the queue holds; the next push is refused
    // and leaves the count as it was.
    for (int i = 0; i < 99; ++i)
        ASSERT_TRUE(db->push(block(99, {})));
    EXPECT_TRUE(db->push(block(0, many(1, 2))));
    EXPECT_FALSE(db->push(block(0, many(5, 1))));
    EXPECT_EQ(db->count(), 100);
    // One tick drains the whole queue, in order: the update after the insert wins.
    EXPECT_TRUE(db->sync());
    EXPECT_TRUE(db->isEmpty());
    // Row 1 is already there from the block above, and inserting it again does not fail the
    // transaction.
    EXPECT_TRUE(db->push(block(0, many(1, 1))));
    tagStorageData changed = item(1, "n1", 3, CkuvVariant(50LL));
    EXPECT_TRUE(db->push(block(1, {changed})));
    EXPECT_TRUE(db->sync());
    EXPECT_TRUE(db->sync()); // empty queue: nothing happens
    EXPECT_EQ(rows(), (std::vector<RawRow>{{"1", "50"}, {"2", "1"}}));
}

// A block that cannot be written stays queued, whole and in order, and the
// file never holds part of it.
TEST_F(MemoryDBTest, LockedFileKeepsBlockForRetry)
{
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    // An exclusive transaction on a second connection keeps the mirror from writing.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    db->push(block(0, many(1, 10)));
    // The delete depends on the insert before it. Written in order, IDs 1 to 10 lose the 1 and
    // leave nine rows starting at 2; in reverse all ten would remain.
    db->push(block(2, {item(1, "", 0, {})}));
    EXPECT_FALSE(db->sync());
    // The first block failed, so the second is not tried ahead of it and both stay.
    EXPECT_EQ(db->count(), 2);
    EXPECT_EQ(db->lastResult(), SQLITE_BUSY);
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_TRUE(db->sync());
    EXPECT_EQ(rows("count(*), min(ID)"), (std::vector<RawRow>{{"9", "2"}}));
}

TEST_F(MemoryDBTest, DiskFullRollsBackAndRetries)
{
    ASSERT_TRUE(db->insertDatas(many(1, 5)));
    const std::string pages = rawQuery(file, "PRAGMA page_count")[0][0];
    // Capping the file at its present size makes any growth fail as a full disk would. The limit
    // belongs to the connection, so it has to be set through the mirror's own handle.
    ASSERT_TRUE(db->sqliteDB()->exec("PRAGMA max_page_count = " + pages));
    db->push(block(0, many(100, 3000)));
    EXPECT_FALSE(db->sync());
    // The low byte is the primary result code; extended codes carry more detail above it.
    EXPECT_EQ(db->lastResult() & 0xff, SQLITE_FULL);
    EXPECT_EQ(db->count(), 1);
    EXPECT_EQ(rows("count(*)"), (std::vector<RawRow>{{"5"}}));
    ASSERT_TRUE(db->sqliteDB()->exec("PRAGMA max_page_count = 1000000"));
    EXPECT_TRUE(db->sync());
    // The 5 old rows and the 3000 from the retried block.
    EXPECT_EQ(rows("count(*)"), (std::vector<RawRow>{{"3005"}}));
}

// A full disk fails every tick: said once, with the file and the reason, and
// again only after a write has gone through.
TEST_F(MemoryDBTest, FullDiskIsReportedOnce)
{
    ASSERT_TRUE(db->insertDatas(many(1, 5)));
    const std::string pages = rawQuery(file, "PRAGMA page_count")[0][0];
    ASSERT_TRUE(db->sqliteDB()->exec("PRAGMA max_page_count = " + pages));
    // Updates with long text need new pages, so they run into the size limit although no row is
    // added.
    std::vector<tagStorageData> big = many(1, 5);
    for (tagStorageData &r : big) {
        r.ValueT = 10;
        r.Value = CkuvVariant(std::string(20000, 'x'));
    }
    // The record's line comes at every failure, the file and the reason once.
    const std::string line = "Update Failed: 1\n";
    const std::string reason = "CkuvMemoryDB: cannot write the mirror: " + file +
                               ": database or disk is full; the mirror is not written until this is mended\n";
    // The second round shows that a successful write arms the report again.
    for (int round = 0; round < 2; ++round) {
        kuvtest::StdoutCapture out;
        db->push(block(1, big));
        for (int tick = 0; tick < 3; ++tick)
            EXPECT_FALSE(db->sync());
        // Three failed ticks print the record's line three times but the reason once, after the
        // first.
        EXPECT_EQ(out.text(), line + reason + line + line);
        // Room again: the queued block goes through, then the disk fills up.
        ASSERT_TRUE(db->sqliteDB()->exec("PRAGMA max_page_count = 1000000"));
        EXPECT_TRUE(db->sync());
        // The file has grown with the successful write, so the cap is set anew at its present
        // size.
        ASSERT_TRUE(db->sqliteDB()->exec("PRAGMA max_page_count = " + rawQuery(file, "PRAGMA page_count")[0][0]));
        // The next text must outgrow the space just gained: after the first round each value goes
        // from 20000 to 80000 characters.
        for (tagStorageData &r : big)
            r.Value = CkuvVariant(std::string(40000 * (round + 2), 'y'));
    }
}

// A mirror in a folder that cannot hold it: one line, not one per tick.
TEST_F(MemoryDBTest, MirrorThatCannotBeOpenedIsReportedOnce)
{
    const std::string missing = path("no/such/folder/kuvmem.db");
    // The capture starts before the constructor, so a report made while opening counts toward the
    // single line too.
    kuvtest::StdoutCapture out;
    CkuvMemoryDB other(missing, nullptr, 0);
    EXPECT_FALSE(other.createMemoryDBTable());
    EXPECT_FALSE(other.insertDatas(many(1, 2)));
    other.push(block(1, many(1, 2)));
    EXPECT_FALSE(other.sync());
    EXPECT_FALSE(other.sync());
    EXPECT_EQ(out.text(), "CkuvMemoryDB: cannot open the mirror: " + missing +
                              ": unable to open database file (No such file or directory); the mirror is not written "
                              "until this is mended\n");
}

TEST_F(MemoryDBTest, FailedCommitKeepsBlock)
{
    // A commit hook that returns nonzero makes SQLite turn the commit into a rollback. The inserts
    // themselves succeed, so this reaches the failure at the very last step.
    sqlite3_commit_hook(db->sqliteDB()->m_db, [](void *) { return 1; }, nullptr);
    db->push(block(0, many(1, 4)));
    EXPECT_FALSE(db->sync());
    EXPECT_EQ(db->count(), 1);
    EXPECT_EQ(rows("count(*)"), (std::vector<RawRow>{{"0"}}));
    sqlite3_commit_hook(db->sqliteDB()->m_db, nullptr, nullptr);
    EXPECT_TRUE(db->sync());
    EXPECT_EQ(rows("count(*)"), (std::vector<RawRow>{{"4"}}));
}

TEST_F(MemoryDBTest, FailedUpdateRollsBackTheBlock)
{
    ASSERT_TRUE(db->insertDatas(many(1, 3)));
    // Item 1 is updated before item 2 is refused. RAISE(ABORT) undoes only the refused statement,
    // so row 1 goes back to 0 only if the mirror rolls back the whole transaction.
    ASSERT_TRUE(rawExec(file, "CREATE TRIGGER refuse BEFORE UPDATE ON kuv WHEN NEW.ID = 2 "
                              "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    db->push(block(1, {item(1, "n1", 3, CkuvVariant(10LL)), item(2, "n2", 3, CkuvVariant(20LL))}));
    {
        kuvtest::StdoutCapture out;
        EXPECT_FALSE(db->sync());
        EXPECT_EQ(out.text(), "Update Failed: 2\nCkuvMemoryDB: cannot write the mirror: " + file +
                                  ": constraint failed; the mirror is not written until this is mended\n");
    }
    EXPECT_EQ(rows(), (std::vector<RawRow>{{"1", "0"}, {"2", "1"}, {"3", "2"}}));
    ASSERT_TRUE(rawExec(file, "DROP TRIGGER refuse"));
    EXPECT_TRUE(db->sync());
    EXPECT_EQ(rows(), (std::vector<RawRow>{{"1", "10"}, {"2", "20"}, {"3", "2"}}));
}

TEST_F(MemoryDBTest, RebuildIsAllOrNothing)
{
    ASSERT_TRUE(db->insertDatas(many(1, 5)));
    sqlite3_commit_hook(db->sqliteDB()->m_db, [](void *) { return 1; }, nullptr);
    // Clearing the table and filling it share one transaction; were they apart, the refused commit
    // would leave the old rows gone.
    EXPECT_FALSE(db->rebuild(many(10, 2)));
    EXPECT_EQ(rows("count(*)"), (std::vector<RawRow>{{"5"}}));
    sqlite3_commit_hook(db->sqliteDB()->m_db, nullptr, nullptr);
    EXPECT_TRUE(db->rebuild(many(20, 2)));
    EXPECT_EQ(rows("ID"), (std::vector<RawRow>{{"20"}, {"21"}}));
}

TEST_F(MemoryDBTest, WorkerWritesAndDestructorJoins)
{
    // The old mirror goes first because the argument of reset is evaluated before the old object
    // is deleted; otherwise both would have the file open at once.
    db.reset();
    db.reset(new CkuvMemoryDB(file, nullptr, 10));
    db->push(block(0, many(1, 3)));
    // Polls for at most 500 times 10 ms, about five seconds, instead of trusting one fixed delay.
    for (int i = 0; i < 500 && rows("count(*)")[0][0] != "3"; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(rows("count(*)"), (std::vector<RawRow>{{"3"}}));
    // Destroyed with blocks queued since the worker's last tick: they are
    // written before the mirror goes.
    db->push(block(0, many(100, 20000)));
    db->push(block(1, many(1, 1)));
    db.reset();
    // The 3 rows the worker wrote and the 20000 from the queue; the update adds none.
    EXPECT_EQ(rows("count(*)"), (std::vector<RawRow>{{"20003"}}));
    EXPECT_EQ(rawQuery(file, "PRAGMA integrity_check"), (std::vector<RawRow>{{"ok"}}));
}

// A rebuild handed over without waiting: the table is reported at once,
// blocks pushed after it land on the rebuilt table, and whatever reads or
// rebuilds the table next, or the end of the mirror, comes after it.
TEST_F(MemoryDBTest, RebuildLaterGoesAheadOfLaterBlocks)
{
    // One shared, constant list serves all rounds, and sharing keeps it alive while a rebuild
    // thread still reads it.
    const auto rebuilt = std::make_shared<const std::vector<tagStorageData>>(many(10, 3));
    enum { Load, Rebuild, Destroy, Sync };
    for (int next : {Load, Rebuild, Destroy, Sync}) {
        // The mirror closes the file before it is unlinked, so each round begins with a new one.
        db.reset();
        ::unlink(file.c_str());
        db.reset(new CkuvMemoryDB(file, nullptr, 100000)); // a worker whose tick never comes
        ASSERT_TRUE(db->createMemoryDBTable());
        ASSERT_TRUE(db->insertDatas(many(1, 2)));
        // Slow commits keep the rebuild under way while the calls below are made.
        sqlite3_commit_hook(
            db->sqliteDB()->m_db,
            [](void *) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                return 0;
            },
            nullptr);
        db->rebuildLater(rebuilt);
        EXPECT_TRUE(db->hasMemoryDBTable());
        // ID 11 exists only in the rebuilt table. If this update ran first it would match no row,
        // and the 50 would be lost.
        EXPECT_TRUE(db->push(block(1, {item(11, "n11", 3, CkuvVariant(50LL))})));
        const std::vector<RawRow> expected{{"10", "0"}, {"11", "50"}, {"12", "2"}};
        switch (next) {
        case Load: {
            const std::vector<tagStorageData> loaded = db->loadMemoryDB();
            ASSERT_EQ(loaded.size(), 3u);
            // The load waits for the rebuild and also writes the queued block before it reads.
            EXPECT_EQ(loaded[1].Value.toLongLong(), 50);
            break;
        }
        case Rebuild:
            EXPECT_TRUE(db->rebuild(many(20, 1)));
            EXPECT_EQ(rows(), (std::vector<RawRow>{{"20", "0"}}));
            // This rebuild replaces the whole table, so the comparison shared by the other cases
            // does not apply.
            continue;
        case Destroy:
            db.reset();
            break;
        case Sync:
            EXPECT_TRUE(db->sync());
            break;
        }
        EXPECT_EQ(rows(), expected) << next;
    }
    // Without a worker the rebuild is written at once.
    db.reset(new CkuvMemoryDB(file, nullptr, 0));
    db->rebuildLater(rebuilt);
    EXPECT_EQ(rows("ID"), (std::vector<RawRow>{{"10"}, {"11"}, {"12"}}));
    EXPECT_TRUE(db->isEmpty());
}

// The end of the mirror does not wait for a rebuild under way on its
// lowest-priority thread: the thread stops at its next row and rolls back,
// without a report, and the destructor writes the rebuild itself.
std::atomic<int> rebuildSteps{0};
// Raised by the rebuild thread at its second step and polled by the test, so that the destructor
// starts only when a rebuild is really in progress. Both variables are at namespace scope because
// a hook without captures has to reach them.
std::atomic<bool> rebuildUnderWay{false};

TEST_F(MemoryDBTest, DestructorStopsARebuildUnderWay)
{
    db.reset(new CkuvMemoryDB(file, nullptr, 100000)); // a worker whose tick never comes
    ASSERT_TRUE(db->insertDatas(many(1, 2)));
    static std::mutex commitLock;
    static std::vector<std::thread::id> committers;
    // Set after the first insert, so the list holds only commits made from here on, each with the
    // thread that made it.
    sqlite3_commit_hook(
        db->sqliteDB()->m_db,
        [](void *) {
            std::lock_guard<std::mutex> l(commitLock);
            committers.push_back(std::this_thread::get_id());
            return 0;
        },
        nullptr);
    // Before the first row the rebuild thread waits for the end to begin.
    kuvSetMirrorRebuildStepHook([](const std::atomic<bool> *ending) {
        // The test for exactly 2 holds once, so any later step passes through without waiting.
        if (++rebuildSteps == 2) {
            rebuildUnderWay = true;
            while (!ending->load())
                std::this_thread::yield();
        }
    });
    kuvtest::StdoutCapture out;
    db->rebuildLater(std::make_shared<const std::vector<tagStorageData>>(many(10, 3)));
    while (!rebuildUnderWay)
        std::this_thread::yield();
    db.reset();
    // The hook is global and would otherwise reach into later tests.
    kuvSetMirrorRebuildStepHook(nullptr);
    EXPECT_EQ(out.text(), "");
    EXPECT_EQ(rows("ID"), (std::vector<RawRow>{{"10"}, {"11"}, {"12"}}));
    // A single commit by this thread: the stopped rebuild committed nothing, and the destructor
    // wrote the table.
    EXPECT_EQ(committers, std::vector<std::thread::id>{std::this_thread::get_id()});
}

// A rebuild that fails is said once and leaves the table as it was (none
// at all included); it is not tried again.
TEST_F(MemoryDBTest, FailedRebuildLaterKeepsTheOldTable)
{
    ASSERT_TRUE(db->insertDatas(many(1, 2)));
    // Closes the file with its two rows, so that the loop can open it again beside a file that has
    // no table.
    db.reset();
    const auto rebuilt = std::make_shared<const std::vector<tagStorageData>>(many(10, 3));
    for (const std::string &f : {file, path("fresh.db")}) {
        kuvtest::StdoutCapture out;
        CkuvMemoryDB mirror(f, nullptr, 100000);
        sqlite3_commit_hook(mirror.sqliteDB()->m_db, [](void *) { return 1; }, nullptr);
        mirror.rebuildLater(rebuilt);
        // The sync succeeds because the failed rebuild is dropped and not queued, and the second
        // sync adds no further report.
        EXPECT_TRUE(mirror.sync());
        EXPECT_TRUE(mirror.sync());
        EXPECT_EQ(mirror.hasMemoryDBTable(), f == file) << f;
        EXPECT_EQ(out.text(), "CkuvMemoryDB: cannot write the mirror: " + f +
                                  ": constraint failed; the mirror is not written until this is mended\n");
    }
    EXPECT_EQ(rows(), (std::vector<RawRow>{{"1", "0"}, {"2", "1"}}));
}

TEST_F(MemoryDBTest, DestructorWithoutWorkerWritesTheQueue)
{
    db->push(block(0, many(1, 2)));
    db.reset();
    EXPECT_EQ(rows("count(*)"), (std::vector<RawRow>{{"2"}}));
}

} // namespace
