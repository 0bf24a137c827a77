// The connection: rows, prepared statements, closing, the per-connection lock,
// transactions and sqlite failures (locked file, failed COMMIT, injected error).
#include "database/kuvsqlitedb.h"
#include "kernel/tests/kuvtestsupport.h"
#include "support/kuvdbtestsupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace Zarvik;
using kuvdbtest::Rows;

namespace {

// Checks one sqlite connection from opening to closing, through queries, prepared statements,
// transactions, locking and errors. The fixture opens a file with a table t; tests write through
// db and mostly read back through another connection or the command-line tool, which see committed
// data only. Two fields carry state between calls: m_stmt is the current statement and m_result
// the last result code. A sequence runs prepare, executeArgs and finalizeStatement in that order,
// and threads that share the connection must hold its lock for the whole sequence.
class Connection : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = dir.file("c.db");
        ASSERT_EQ(db.open(path), 0);
        ASSERT_TRUE(db.m_isOpen);
        ASSERT_TRUE(db.exec("CREATE TABLE t(id INTEGER PRIMARY KEY, v)"));
    }
    // Declared before db, so the connection is destroyed while the directory object still exists.
    kuvdbtest::TempDir dir;
    std::string path;
    CkuvSqliteDB db;
};

} // namespace

TEST(SqliteDB, NewAndClosedConnections)
{
    CkuvSqliteDB db;
    EXPECT_EQ(db.m_db, nullptr);
    EXPECT_FALSE(db.m_isOpen);
    // A marker value: if close wrote a result code on this path, the 77 would be lost.
    db.m_result = 77;
    EXPECT_TRUE(db.close()); // never opened: nothing changes
    EXPECT_EQ(db.m_result, 77);
    EXPECT_EQ(db.open(), 0);
    EXPECT_TRUE(db.m_isOpen);
    EXPECT_TRUE(db.close());
    EXPECT_FALSE(db.m_isOpen);
    EXPECT_EQ(db.m_db, nullptr);

    kuvdbtest::TempDir dir;
    // The object is used again after a close. Sqlite creates a file but not its directory, so this
    // open fails, and the code stays in m_result.
    EXPECT_EQ(db.open(dir.file("missing/x.db")), SQLITE_CANTOPEN);
    EXPECT_FALSE(db.m_isOpen);
    EXPECT_EQ(db.m_result, SQLITE_CANTOPEN);
}

TEST_F(Connection, RowsHoldOneCellPerColumnByStorageClass)
{
    const CkuvSqliteQueryResult rows = db.query("SELECT 5, 2.5, 'ab', x'0102', NULL, x'', 'a' || char(0) || 'b'");
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->count(), 1);
    const CkuvSqliteVariantVector &row = rows->at(0);
    ASSERT_EQ(row.count(), 7);
    EXPECT_EQ(row.value(0).get<long long>(), 5);
    EXPECT_EQ(row.value(1).get<double>(), 2.5);
    EXPECT_EQ(row.value(2).get<std::string>(), "ab");
    // Blobs arrive in the same alternative as text, so a cell does not tell which of the two the
    // column held.
    EXPECT_EQ(row.value(3).get<std::string>(), std::string("\x01\x02", 2));
    EXPECT_TRUE(row.value(4).is<std::nullptr_t>());
    // Sqlite gives a null pointer for a blob of length zero, yet the cell has to be an empty
    // string and not the null alternative.
    EXPECT_EQ(row.value(5).get<std::string>(), "");
    EXPECT_EQ(row.value(6).get<std::string>(), "a"); // text stops at its NUL
    EXPECT_EQ(db.m_stmt, nullptr);
}

TEST_F(Connection, QueryResults)
{
    // A query without matches and one that failed are different answers: the first gives a result
    // with count 0, the second a result that tests false. Callers must test the result before they
    // use it.
    const CkuvSqliteQueryResult none = db.query("SELECT * FROM t WHERE id = 9");
    ASSERT_TRUE(none);
    EXPECT_EQ(none->count(), 0);
    const CkuvSqliteQueryResult update = db.query("UPDATE t SET v = 1");
    ASSERT_TRUE(update);
    EXPECT_EQ(update->count(), 0);

    EXPECT_FALSE(db.query("SELEC nonsense"));
    EXPECT_EQ(db.m_result, SQLITE_ERROR);
    EXPECT_EQ(db.m_stmt, nullptr);

    ASSERT_TRUE(db.exec("INSERT INTO t VALUES(1, 'a'), (2, 'b'), (3, 'c')"));
    // Values bind by position: id >= 2 keeps b and c, and v != c then leaves b alone.
    const CkuvSqliteQueryResult bound = db.query("SELECT v FROM t WHERE id >= ? AND v != ? ORDER BY id", 2, std::string("c"));
    ASSERT_TRUE(bound);
    ASSERT_EQ(bound->count(), 1);
    EXPECT_EQ(bound->at(0).toValue<std::string>(0), "b");
    EXPECT_FALSE(db.query("SELECT ?", 1, 2)); // a bind beyond the parameters
    EXPECT_EQ(db.m_stmt, nullptr);
    // With a null second argument this returns the connection's first statement, so null proves
    // that nothing leaked, even outside the m_stmt slot.
    EXPECT_EQ(sqlite3_next_stmt(db.m_db, nullptr), nullptr);
}

TEST_F(Connection, StepErrorStopsReadingAndIsReported)
{
    // The row-value check fails at run time, after the first row.
    ASSERT_TRUE(db.exec("INSERT INTO t VALUES(1, 1), (2, 'x')"));
    // For id 1 the CASE gives 1 and the row passes. For id 2 it evaluates json on malformed text,
    // which raises an error in the middle of stepping. The row already read is not returned as a
    // partial result.
    EXPECT_FALSE(db.query("SELECT id, abs(v) FROM t WHERE 1 / (CASE WHEN v = 'x' THEN json('[') ELSE 1 END) ORDER BY id"));
    EXPECT_NE(db.m_result, SQLITE_OK);
    EXPECT_EQ(db.m_stmt, nullptr);
}

TEST_F(Connection, ExecuteArgsRunsOnePreparedStatementManyTimes)
{
    ASSERT_TRUE(db.prepare("INSERT INTO t VALUES(?, ?)"));
    EXPECT_TRUE(db.executeArgs(1, std::string("one")));
    EXPECT_TRUE(db.executeArgs(2, 2.5));
    EXPECT_FALSE(db.executeArgs(1, std::string("dup")));
    EXPECT_EQ(db.m_result, SQLITE_CONSTRAINT);
    EXPECT_FALSE(db.executeArgs(3, 4, 5)); // bind fails, nothing stepped
    db.finalizeStatement();
    EXPECT_FALSE(db.executeArgs(4, 4)); // no statement
    // Neither dup nor a row 3 appears, so the failed calls wrote nothing, and the duplicate did
    // not disturb the rows stored before it.
    EXPECT_EQ(kuvdbtest::rawQuery(path, "SELECT id, v FROM t ORDER BY id"), (Rows{{"1", "one"}, {"2", "2.5"}}));
}

TEST_F(Connection, ValueReadsIntegersAndNull)
{
    ASSERT_TRUE(db.exec("INSERT INTO t VALUES(4294967295, NULL), (7, 'x')"));
    ASSERT_TRUE(db.prepare("SELECT id, v FROM t ORDER BY id DESC"));
    ASSERT_EQ(sqlite3_step(db.m_stmt), SQLITE_ROW);
    // Starts at 1 so that the 0 read from a NULL column shows a real write to out.
    unsigned int out = 1;
    EXPECT_EQ(CkuvSqliteDB::value(db.m_stmt, 1, out).get<unsigned int>(), 0u);
    EXPECT_EQ(out, 0u);
    EXPECT_EQ(db.value(db.m_stmt, 0, out).get<unsigned int>(), 4294967295u);
    ASSERT_EQ(sqlite3_step(db.m_stmt), SQLITE_ROW);
    // Written out as try and catch because the message is checked as well as the type. The column
    // holds text, which is refused instead of being converted.
    try {
        db.value(db.m_stmt, 1, out);
        ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument &e) {
        EXPECT_STREQ(e.what(), "request data type error");
    }
    db.finalizeStatement();
}

TEST_F(Connection, CloseFinalizesStatementsLeftOpen)
{
    // Prepared directly on the raw handle, so the object has no record of it. Close has to find it
    // through the connection, since sqlite3_close would otherwise report busy. The pointer must
    // not be used afterwards.
    sqlite3_stmt *forgotten = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db.m_db, "SELECT 1", -1, &forgotten, nullptr), SQLITE_OK);
    ASSERT_TRUE(db.prepare("SELECT 2"));
    EXPECT_TRUE(db.close());
    EXPECT_EQ(db.m_result, SQLITE_OK);
    EXPECT_EQ(db.m_db, nullptr);
    EXPECT_EQ(db.m_stmt, nullptr);
}

TEST_F(Connection, NestedPrepareGivesTheOuterStatementBack)
{
    ASSERT_TRUE(db.prepare("INSERT INTO t VALUES(?, ?)"));
    // Kept to prove that the slot works like a stack: whatever is prepared on top has to give this
    // same statement back.
    sqlite3_stmt *outer = db.m_stmt;
    ASSERT_TRUE(db.query("SELECT count(*) FROM t")); // in the middle of the sequence
    EXPECT_EQ(db.m_stmt, outer);
    EXPECT_TRUE(db.executeArgs(1, 2));
    // A prepare that fails must leave the outer statement in the slot, neither finalized nor
    // replaced.
    EXPECT_FALSE(db.prepare("SELEC nonsense"));
    EXPECT_EQ(db.m_stmt, outer);
    // A nested prepare that succeeds owns the slot until its own finalizeStatement, so each
    // successful prepare needs one finalize; two follow, one for this statement and one for the
    // outer.
    ASSERT_TRUE(db.prepare("SELECT 1"));
    EXPECT_NE(db.m_stmt, outer);
    db.finalizeStatement();
    EXPECT_EQ(db.m_stmt, outer);
    EXPECT_TRUE(db.executeArgs(2, 3));
    db.finalizeStatement();
    EXPECT_EQ(db.m_stmt, nullptr);
    EXPECT_EQ(sqlite3_next_stmt(db.m_db, nullptr), nullptr);
    EXPECT_EQ(kuvdbtest::rawQuery(path, "SELECT id, v FROM t ORDER BY id"), (Rows{{"1", "2"}, {"2", "3"}}));
}

TEST_F(Connection, TransactionCommitsOrRollsBack)
{
    {
        CkuvSqliteTransaction transaction(&db);
        ASSERT_TRUE(transaction.isActive());
        ASSERT_TRUE(db.exec("INSERT INTO t VALUES(1, 'kept')"));
        EXPECT_TRUE(transaction.commit());
    }
    {
        CkuvSqliteTransaction transaction(&db);
        ASSERT_TRUE(db.exec("INSERT INTO t VALUES(2, 'dropped')"));
        // A constraint error undoes just this statement and leaves the transaction open, so it is
        // the end of the scope that drops row 2.
        EXPECT_FALSE(db.exec("INSERT INTO t VALUES(1, 'dup')"));
    } // ends without commit: rolled back
    // Nonzero means that no transaction is open; a missed rollback would show here.
    EXPECT_TRUE(sqlite3_get_autocommit(db.m_db));
    EXPECT_EQ(kuvdbtest::sqliteCli(path, "SELECT id, v FROM t;"), "1|kept\n");
}

// A lock held past the connection's wait still fails the write.
TEST_F(Connection, LockedFileFailsTheTransaction)
{
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    // The exclusive lock keeps readers out too, which is why the plain SELECT further down fails
    // as well.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        // A plain BEGIN takes no lock and would succeed here. That the guard is already inactive
        // shows that it asks for the write lock at the start, so callers must test isActive before
        // writing.
        CkuvSqliteTransaction transaction(&db);
        EXPECT_FALSE(transaction.isActive());
        EXPECT_EQ(db.m_result, SQLITE_BUSY);
        EXPECT_FALSE(transaction.commit());
    }
    EXPECT_FALSE(db.exec("INSERT INTO t VALUES(1, 'x')"));
    EXPECT_EQ(db.m_result, SQLITE_BUSY);
    EXPECT_FALSE(db.query("SELECT * FROM t"));
    // Once the lock is gone the same connection has to write again, so the earlier failures may
    // leave nothing behind in it.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_TRUE(db.exec("INSERT INTO t VALUES(1, 'x')"));
}

// A lock another connection holds for a moment is waited for: the row is
// written, not lost.
TEST_F(Connection, BriefLockIsWaitedFor)
{
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    // Frees the lock after 100 milliseconds while the main thread is inside exec. The connection's
    // own wait has to be longer than that.
    std::thread release([other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    });
    EXPECT_TRUE(db.exec("INSERT INTO t VALUES(1, 'x')"));
    // The thread still uses the other connection, so it must have ended before that connection is
    // closed.
    release.join();
    sqlite3_close(other);
    EXPECT_EQ(kuvdbtest::sqliteCli(path, "SELECT id, v FROM t;"), "1|x\n");
}

TEST_F(Connection, FailedCommitIsRolledBack)
{
    // A deferred foreign key that is still violated makes COMMIT fail.
    ASSERT_TRUE(db.exec("PRAGMA foreign_keys = ON"));
    ASSERT_TRUE(db.exec("CREATE TABLE child(p REFERENCES t(id) DEFERRABLE INITIALLY DEFERRED)"));
    {
        CkuvSqliteTransaction transaction(&db);
        ASSERT_TRUE(db.exec("INSERT INTO t VALUES(1, 'x')"));
        ASSERT_TRUE(db.exec("INSERT INTO child VALUES(42)"));
        // Sqlite keeps the transaction open after this kind of failed COMMIT. Commit must
        // therefore roll back itself, or the connection would stay inside the transaction; the
        // valid row in t is dropped along with the child row.
        EXPECT_FALSE(transaction.commit());
        EXPECT_EQ(db.m_result, SQLITE_CONSTRAINT);
        EXPECT_FALSE(transaction.isActive());
    }
    EXPECT_TRUE(sqlite3_get_autocommit(db.m_db));
    EXPECT_TRUE(kuvdbtest::rawQuery(path, "SELECT * FROM t").empty());
    EXPECT_TRUE(kuvdbtest::rawQuery(path, "SELECT * FROM child").empty());
}

TEST_F(Connection, InjectedErrorIsReportedAndFinalized)
{
    // An authorizer that refuses reading column v stands for an injected fault.
    sqlite3_set_authorizer(
        db.m_db,
        [](void *, int action, const char *, const char *column, const char *, const char *) {
            // Sqlite passes a null column for some actions, so the pointer is tested before a
            // string is built from it.
            return action == SQLITE_READ && column && std::string(column) == "v" ? SQLITE_DENY : SQLITE_OK;
        },
        nullptr);
    EXPECT_FALSE(db.query("SELECT v FROM t"));
    EXPECT_EQ(db.m_result, SQLITE_AUTH);
    EXPECT_EQ(sqlite3_next_stmt(db.m_db, nullptr), nullptr);
    sqlite3_set_authorizer(db.m_db, nullptr, nullptr);
}

TEST_F(Connection, ThreadsSharingTheConnectionAreSerialised)
{
    // Each thread runs prepare, many executions and finalize on the one
    // statement slot; under the lock no sequence sees another's statement.
    const int threads = 4, rowsPerThread = 200;
    std::vector<std::thread> workers;
    // Atomic because the workers count failures without a common lock around the counter.
    std::atomic<int> failures{0};
    for (int t = 0; t < threads; ++t) {
        // The thread number is captured by value, since the loop goes on changing t. The rest is
        // captured by reference and outlives the threads, which are joined below.
        workers.emplace_back([&, t] {
            for (int i = 0; i < rowsPerThread; ++i) {
                // Held for one whole round, from prepare to the count query, so threads can
                // alternate between rounds but not inside one.
                CkuvSqliteDBLocker locker(db);
                // Each thread has its own range of ids, for example 200 to 399 for thread 1, so a
                // key conflict cannot explain a failure.
                if (!db.prepare("INSERT INTO t VALUES(?, ?)") ||
                    !db.executeArgs(t * rowsPerThread + i, "thread " + std::to_string(t)))
                    ++failures;
                db.finalizeStatement();
                const CkuvSqliteQueryResult r = db.query("SELECT count(*) FROM t");
                if (!r || r->count() != 1)
                    ++failures;
            }
        });
    }
    for (std::thread &w : workers)
        w.join();
    EXPECT_EQ(failures.load(), 0);
    // Four threads with 200 rows each make 800; a lost insert would lower the count.
    EXPECT_EQ(kuvdbtest::sqliteCli(path, "SELECT count(*) FROM t;"), std::to_string(threads * rowsPerThread) + "\n");
}
