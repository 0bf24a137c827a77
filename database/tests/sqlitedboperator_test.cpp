// The typed operator: its SQL texts, its writes read back independently, and
// its refusals.
#include "database/kuvsqlitedboperator.h"
#include "kernel/tests/kuvtestsupport.h"
#include "support/kuvdbtestsupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

using namespace Zarvik;
using kuvdbtest::Rows;

namespace {

// Checks the operator that turns typed calls into SQL for a selected table. Some tests compare the
// SQL text itself, either as built or as a trace on the connection saw it; others read the table
// through an independent connection. The operator works on a connection it is given and shares
// that connection's m_stmt slot and m_result with other users. A prepared sequence runs prepare,
// executePrepared and finalizePrepared, and the operator's destruction has to end a sequence left
// open. Calls without a selected table or an open connection are refused, apart from those that
// need no table.
class Operator : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = dir.file("op.db");
        ASSERT_EQ(db.open(path), 0);
        ASSERT_TRUE(db.exec("CREATE TABLE kuv(ID INTEGER PRIMARY KEY NOT NULL, NameID TEXT, Value NUMERIC)"));
        // Selecting does not check that the table exists; a wrong name shows up later, when a
        // statement is prepared.
        op.selectTable("kuv");
    }
    // quote() keeps storage classes apart in the text that comes back: a number stored as text
    // would appear in quotes.
    Rows rows(const std::string &sql = "SELECT ID, NameID, quote(Value) FROM kuv ORDER BY ID")
    {
        return kuvdbtest::rawQuery(path, sql);
    }

    kuvdbtest::TempDir dir;
    std::string path;
    CkuvSqliteDB db;
    // Declared after db, so it is destroyed first. It needs the connection at that point to
    // finalize a statement left open.
    CkuvSqliteDBOperator op{&db};
};

} // namespace

// Two builders treat values differently. field_value_helper leaves numbers bare and turns a
// question mark into the text '?', while where quotes numbers but leaves a literal question mark
// bare as a parameter. A prepared WHERE clause relies on that difference.
TEST_F(Operator, TextBuildersTable)
{
    // In a field's three members the last holds flags: 1 gives NOT NULL, and 3 adds PRIMARY KEY to
    // it. Comparison codes outside the known ones, here 7 and -1, fall back to equality. Order is
    // quoted because it is an SQL keyword, although it looks like a plain name.
    struct Case {
        std::string built;
        const char *expected;
    } cases[] = {
        {op.field_value_helper(-12), "-12"},
        {op.field_value_helper((unsigned short)65535), "65535"},
        {op.field_value_helper(4294967295u), "4294967295"},
        {op.field_value_helper(-9223372036854775807LL - 1), "-9223372036854775808"},
        {op.field_value_helper(0.5), "0.5"},
        // Doubles keep every digit they need to read back the same.
        {op.field_value_helper(3.14159265), "3.14159265"},
        {op.field_value_helper(0.1 + 0.2), "0.30000000000000004"},
        {op.field_value_helper(std::string("O'Brien")), "'O''Brien'"},
        {op.field_value_helper("?"), "'?'"},
        {op.field_value_helper(std::string("Grüße ✓")), "'Grüße ✓'"},
        {op.do_upate_helper("A", 1, "B", "x"), "A = 1 , B = 'x'"},
        {op.do_sqlstr_helper(1, 2, 3), " ?,  ?,  ?"},
        {op.do_fields_helper("A", "B", std::string("C")), "A, B, C"},
        {op.do_fields_helper("*"), "*"},
        {op.prepare_update_helper("A", "B", "C"), "A=?, B=?, C=? "},
        {op.sub_combine_sqlstr_helper(tagSqliteField{"ID", 4, 3}, tagSqliteField{"NameID", 7, 0}),
         "ID INTEGER  PRIMARY KEY  NOT NULL , NameID TEXT "},
        {op.sub_combine_sqlstr_helper(tagSqliteField{"Name", 8, 0}, tagSqliteField{"N", 1, 1}),
         "Name BLOB , N INT2  NOT NULL "},
        {op.where(SqliteEqual, "ID", "?"), " WHERE ID = ? "},
        {op.where(SqliteNotEqual, "ID", 5), " WHERE ID != '5' "},
        {op.where(SqliteLess, "ID", 5), " WHERE ID < '5' "},
        {op.where(SqliteGreater, "ID", 5), " WHERE ID > '5' "},
        {op.where(SqliteLessEqual, "ID", 5), " WHERE ID <= '5' "},
        {op.where(SqliteGreaterEqual, "ID", 5), " WHERE ID >= '5' "},
        {op.where(SqliteExpress(7), "ID", 5), " WHERE ID = '5' "},
        {op.where(SqliteExpress(-1), "ID", 5), " WHERE ID = '5' "},
        {op.where(SqliteEqual, "NameID", std::string("Grüße 'x'")), " WHERE NameID = 'Grüße ''x''' "},
        // Names that are no plain identifiers are quoted.
        {op.where(SqliteEqual, "a\"b; DROP TABLE kuv", 1), " WHERE \"a\"\"b; DROP TABLE kuv\" = '1' "},
        {op.do_fields_helper("Order", "x y"), "\"Order\", \"x y\""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.built, c.expected);
}

TEST_F(Operator, StatementTextsTable)
{
    // Records the text of statements run on this connection, so the table below compares what
    // sqlite received and not what a helper returned.
    kuvdbtest::SqlTrace trace(db.m_db);
    // The cases build on each other and must keep their order: the insert creates row 1001, the
    // replace reuses its key, and the updates need that row. Inserts and replaces show question
    // marks because their values are bound, whereas updates carry the values in the text.
    struct Case {
        std::function<bool()> run;
        const char *expected;
    } cases[] = {
        {[&] { return op.insertData(1001u, std::string("a"), 1.5); }, "INSERT INTO kuv VALUES(  ?,  ?,  ? );"},
        {[&] { return op.replaceData(1001u, std::string("b"), 2.5); }, "REPLACE INTO kuv VALUES(  ?,  ?,  ? );"},
        {[&] { return op.updateData("ID", 1001u, "Value", 12LL); }, "UPDATE kuv SET Value = 12 WHERE ID = 1001 ;"},
        {[&] { return op.updateData("ID", 1001u, "Value", 0.5); }, "UPDATE kuv SET Value = 0.5 WHERE ID = 1001 ;"},
        {[&] { return op.updateData("ID", 1001u, "NameID", "it's", "Value", 7); },
         "UPDATE kuv SET NameID = 'it''s' , Value = 7 WHERE ID = 1001 ;"},
        {[&] { return bool(op.selectData(std::string(), "*")); }, "SELECT * FROM kuv ;"},
        {[&] { return bool(op.selectData(op.where(SqliteEqual, "ID", 1001), "ID", "Value")); },
         "SELECT ID, Value FROM kuv  WHERE ID = '1001'  ;"},
        {[&] { return op.tables().size() == 1; }, "SELECT NAME FROM sqlite_master WHERE TYPE = 'table';"},
        {[&] { return op.fields("kuv").size() == 3; }, "PRAGMA table_info( kuv );"},
    };
    for (const Case &c : cases) {
        trace.texts.clear();
        EXPECT_TRUE(c.run()) << c.expected;
        // Exactly one text per call also shows that no helper statement runs beside the expected
        // one.
        ASSERT_EQ(trace.texts.size(), 1u) << c.expected;
        EXPECT_EQ(trace.texts[0], c.expected);
    }
    EXPECT_EQ(rows(), (Rows{{"1001", "it's", "7"}}));
    EXPECT_EQ(db.m_stmt, nullptr);
}

TEST_F(Operator, PreparedTextsTable)
{
    // The SET marks come before the WHERE mark, so executePrepared has to be given the new values
    // first and the key last. An unknown operator code, here 5, falls back to INSERT.
    struct Case {
        std::function<bool()> prepare;
        const char *expected;
    } cases[] = {
        {[&] { return op.prepareUpdate(op.where(SqliteEqual, "ID", "?"), "Value"); },
         "UPDATE kuv SET Value=?  WHERE ID = ?  ;"},
        {[&] { return op.prepareUpdate(std::string(), "NameID", "Value"); }, "UPDATE kuv SET NameID=?, Value=? ;"},
        {[&] { return op.prepareInsertOrReplace(SqliteReplace, "ID", "NameID", "Value"); },
         "REPLACE INTO kuv ( ID, NameID, Value )  VALUES (  ?,  ?,  ? );"},
        {[&] { return op.prepareInsertOrReplace(SqliteOperator(5), "ID"); },
         "INSERT INTO kuv ( ID )  VALUES (  ? );"},
    };
    for (const Case &c : cases) {
        EXPECT_TRUE(c.prepare()) << c.expected;
        EXPECT_EQ(op.statementText(), c.expected);
        EXPECT_NE(db.m_stmt, nullptr);
        // Finalizing inside the loop empties the slot, so each case starts without an outer
        // statement.
        op.finalizePrepared();
        EXPECT_EQ(db.m_stmt, nullptr);
    }
}

TEST_F(Operator, TextValuesAreStoredAsTheyStand)
{
    ASSERT_TRUE(op.insertData(1, std::string("x"), 0));
    // "?" is text, not a parameter mark; quotes and non-Latin-1 text survive.
    ASSERT_TRUE(op.updateData("ID", 1, "NameID", "?"));
    EXPECT_EQ(rows("SELECT NameID FROM kuv"), (Rows{{"?"}}));
    const std::string greek = "Θερμοκρασία 'ά'";
    ASSERT_TRUE(op.updateData("ID", 1, "NameID", greek));
    EXPECT_EQ(rows("SELECT NameID FROM kuv"), (Rows{{greek}}));
    // The value passes through where this time, which has to escape the quotes just as the update
    // did, or the row would not be found.
    const CkuvSqliteQueryResult found = op.selectData(op.where(SqliteEqual, "NameID", greek), "ID");
    ASSERT_TRUE(found);
    ASSERT_EQ(found->count(), 1);
    EXPECT_EQ(found->at(0).toValue<int>(0), 1);
    // Hostile text is a value, never SQL.
    ASSERT_TRUE(op.updateData("ID", 1, "NameID", "'; DROP TABLE kuv; --"));
    // The text comes back whole from the same table, which shows that the quote at its start did
    // not end the literal.
    EXPECT_EQ(rows("SELECT NameID FROM kuv"), (Rows{{"'; DROP TABLE kuv; --"}}));
}

TEST_F(Operator, DoublesRoundTripThroughSqlText)
{
    ASSERT_TRUE(op.insertData(1, std::string("x"), 0));
    // The values need many digits or extreme exponents. Six significant digits, as a stream prints
    // by default, would already change the first one.
    for (double value : {3.14159265, 0.1 + 0.2, 1.0 / 3.0, 6.02214076e23, -2.2250738585072014e-308}) {
        ASSERT_TRUE(op.updateData("ID", 1, "Value", value));
        const CkuvSqliteQueryResult r = op.selectData(std::string(), "Value");
        ASSERT_TRUE(r);
        // Exact equality on purpose: EXPECT_DOUBLE_EQ accepts a few units in the last place and
        // would hide a lost digit.
        EXPECT_EQ(r->at(0).toValue<double>(0), value);
    }
}

// Doubles whose shortest text sqlite reads back one unit in the last place
// off: they are written with 17 significant digits (or, where sqlite misreads
// those too, with a nearby text that it reads as the value).
TEST_F(Operator, DoublesSqliteMisreadsInShortestForm)
{
    ASSERT_TRUE(op.insertData(1, std::string("x"), 0));
    for (double value : {-7.214991800481927e-300, -3.394825485491527e-306, -1.610793869281025e-184,
                         7.492545936255405e+245, -3.715899444485547e+302, 3.811902427353801e-299}) {
        ASSERT_TRUE(op.updateData("ID", 1, "Value", value));
        const CkuvSqliteQueryResult r = op.selectData(std::string(), "Value");
        ASSERT_TRUE(r);
        const double back = r->at(0).toValue<double>(0);
        // Comparing the bytes catches an error of a single unit in the last place, and on failure
        // the text that was written is printed.
        EXPECT_EQ(std::memcmp(&back, &value, sizeof value), 0) << CkuvSqliteDBOperator::doubleText(value);
    }
    // The shortest form has 16 digits and 23 characters. A length of 24 proves that the 17-digit
    // form was chosen: sign, point, 17 digits and e-300. The last digits are left open because a
    // nearby text may be used.
    EXPECT_THAT(CkuvSqliteDBOperator::doubleText(-7.214991800481927e-300),
                ::testing::AllOf(::testing::StartsWith("-7.21499180048192"), ::testing::EndsWith("e-300"),
                                 ::testing::SizeIs(24)));
    // Values that sqlite reads back correctly keep their short text, so ordinary numbers are not
    // padded to 17 digits.
    EXPECT_EQ(CkuvSqliteDBOperator::doubleText(0.1), "0.1");
    EXPECT_EQ(CkuvSqliteDBOperator::doubleText(-2.0), "-2");
}

TEST_F(Operator, LargeIdsMatchBetweenBindingAndSqlText)
{
    // Above INT_MAX, so a signed 32-bit bind would store the key -1294967296. insertData binds the
    // id while updateData writes it into the text; both must name the same row.
    const unsigned int id = 3000000000u;
    ASSERT_TRUE(op.insertData(id, std::string("big"), 1));
    ASSERT_TRUE(op.updateData("ID", id, "Value", 2));
    EXPECT_EQ(rows(), (Rows{{"3000000000", "big", "2"}}));
    ASSERT_TRUE(op.prepareUpdate(op.where(SqliteEqual, "ID", "?"), "Value"));
    // The first value fills the SET mark and the second the WHERE mark, following their order in
    // the text.
    EXPECT_TRUE(op.executePrepared(3, id));
    op.finalizePrepared();
    EXPECT_EQ(rows(), (Rows{{"3000000000", "big", "3"}}));
    EXPECT_TRUE(op.execute_helper("DELETE FROM kuv WHERE ID = 3000000000"));
    EXPECT_TRUE(rows().empty());
}

TEST_F(Operator, PreparedStatementRunsPerRowInATransaction)
{
    {
        CkuvSqliteTransaction transaction(&db);
        ASSERT_TRUE(transaction.isActive());
        ASSERT_TRUE(op.prepareInsertOrReplace(SqliteInsert, "ID", "NameID", "Value"));
        // The one statement is bound and run again for each row, so SQL is compiled once for the
        // three inserts.
        for (int i = 1; i <= 3; ++i)
            EXPECT_TRUE(op.executePrepared(i, "n" + std::to_string(i), i * 1.5));
        // The failed row does not end the transaction: the three good rows are still committed
        // below.
        EXPECT_FALSE(op.executePrepared(1, std::string("dup"), 0.0)); // key exists
        EXPECT_EQ(db.m_result, SQLITE_CONSTRAINT);
        op.finalizePrepared();
        EXPECT_TRUE(transaction.commit());
    }
    // The Value column is NUMERIC, which stores a whole real as an integer, so 2 times 1.5 reads
    // as 3.
    EXPECT_EQ(rows(), (Rows{{"1", "n1", "1.5"}, {"2", "n2", "3"}, {"3", "n3", "4.5"}}));
}

TEST_F(Operator, RefusesWithoutTableOrOpenConnection)
{
    CkuvSqliteDBOperator none(&db);
    // The refusals must come before any SQL is sent, so the trace has to stay empty through the
    // calls that follow.
    kuvdbtest::SqlTrace trace(db.m_db);
    EXPECT_FALSE(none.hasSelectTable());
    EXPECT_FALSE(none.updateData("ID", 1, "Value", 1));
    EXPECT_FALSE(none.insertData(1, 2, 3));
    EXPECT_FALSE(none.replaceData(1, 2, 3));
    EXPECT_FALSE(none.prepareUpdate(std::string(), "A"));
    EXPECT_FALSE(none.prepareInsertOrReplace(SqliteInsert, "ID"));
    EXPECT_FALSE(none.executePrepared(1));
    EXPECT_FALSE(none.selectData(std::string(), "*"));
    EXPECT_TRUE(trace.texts.empty());
    EXPECT_FALSE(none.exportTable(dir.file("x.json")));

    // A table is selected on this one, so the refusals below can come only from the connection
    // that was not opened. Calls that return lists answer with empty ones, which a caller cannot
    // tell from a database without tables.
    CkuvSqliteDB closed;
    CkuvSqliteDBOperator onClosed(&closed);
    onClosed.selectTable("kuv");
    EXPECT_FALSE(onClosed.isValid());
    EXPECT_FALSE(onClosed.dropTable("kuv"));
    EXPECT_FALSE(onClosed.insertData(1, 2, 3));
    EXPECT_FALSE(onClosed.selectData(std::string(), "*"));
    EXPECT_TRUE(onClosed.tables().empty());
    EXPECT_TRUE(onClosed.fields("kuv").empty());

    // The operator that was refused above succeeds here, since the table is named in the call.
    EXPECT_TRUE(none.dropTable("kuv")); // needs no selected table
    EXPECT_TRUE(kuvdbtest::rawQuery(path, "SELECT name FROM sqlite_master").empty());
}

TEST_F(Operator, FailuresLeaveNoOpenStatement)
{
    // A bind beyond the statement's parameters fails; the statement is finalized.
    EXPECT_FALSE(op.insertData(1, std::string("a"), 2, 3));
    // A one-shot call has to release its statement on failure too, or the next user of the
    // connection would find it in the slot.
    EXPECT_EQ(db.m_stmt, nullptr);
    EXPECT_EQ(sqlite3_next_stmt(db.m_db, nullptr), nullptr);

    // The selection is accepted, and the error appears at the prepare as SQLITE_ERROR.
    op.selectTable("missing");
    EXPECT_FALSE(op.prepareInsertOrReplace(SqliteInsert, "ID"));
    EXPECT_EQ(db.m_result, SQLITE_ERROR);
    EXPECT_FALSE(op.executePrepared(1));
    // Must be harmless after a failed prepare, so callers can finalize without asking whether the
    // prepare worked.
    op.finalizePrepared();
    EXPECT_FALSE(op.selectData(std::string(), "*"));
    EXPECT_TRUE(op.fields("missing").empty());
    EXPECT_EQ(sqlite3_next_stmt(db.m_db, nullptr), nullptr);
    EXPECT_TRUE(kuvdbtest::rawQuery(path, "SELECT * FROM kuv").empty());
}

TEST_F(Operator, TablesAndFields)
{
    ASSERT_TRUE(db.exec("CREATE TABLE \"odd name\"(a TEXTUAL, b INTEGER, c VARCHAR(3), d, e BLOB, f REAL)"));
    EXPECT_EQ(op.tables(), (std::vector<std::string>{"kuv", "odd name"}));
    const std::vector<tagSqliteField> fields = op.fields("odd name");
    ASSERT_EQ(fields.size(), 6u);
    // Only INTEGER, REAL and BLOB are recognised here, as 4, 6 and 8. TEXTUAL gives 0 and not the
    // 7 of TEXT, so a type name has to match as a whole; VARCHAR(3) and a column without a type
    // give 0 as well.
    const unsigned types[] = {0, 4, 0, 0, 8, 6};
    for (size_t i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(fields[i].name, std::string(1, char('a' + i)));
        EXPECT_EQ(fields[i].type, types[i]);
        EXPECT_EQ(fields[i].flags, 0u);
    }
    CkuvSqliteDB empty;
    ASSERT_EQ(empty.open(), 0);
    EXPECT_TRUE(CkuvSqliteDBOperator(&empty).tables().empty());
}

TEST_F(Operator, CreatesATableFromAFieldList)
{
    const std::string columns =
        op.sub_combine_sqlstr_helper(tagSqliteField{"ID", 4, 3}, tagSqliteField{"Name", 7, 0},
                                     tagSqliteField{"Data", 8, 0});
    ASSERT_TRUE(op.execute_helper("CREATE TABLE IF NOT EXISTS t2( " + columns + " );"));
    // Sqlite keeps the column definitions as they were written, so the helper's double spaces can
    // be matched in the schema.
    EXPECT_NE(kuvdbtest::sqliteCli(path, ".schema t2").find("ID INTEGER  PRIMARY KEY  NOT NULL , Name TEXT"),
              std::string::npos);
}

TEST_F(Operator, FieldTypeOutOfRangeIsAnAssertion)
{
    // Types 0 to 8 occur in these tests and 9 lies just past them. The check ends the process, so
    // it is run as a death test.
    KUV_EXPECT_DEATH_OUT(op.sub_combine_sqlstr_helper(tagSqliteField{"X", 9, 0}), "field type out of range");
}

TEST_F(Operator, PreparedStatementAndLockEndWithTheOperator)
{
    {
        // There is deliberately no finalizePrepared in this scope: destroying the operator has to
        // finalize the statement and release the lock.
        CkuvSqliteDBOperator scoped(&db);
        scoped.selectTable("kuv");
        ASSERT_TRUE(scoped.prepareInsertOrReplace(SqliteInsert, "ID"));
        ASSERT_TRUE(scoped.executePrepared(1));
        // Another thread cannot use the connection while the sequence runs.
        bool locked = true;
        // The probe runs on a thread of its own, because an attempt by the thread that holds the
        // lock would not show whether others are kept out. If it does get the lock, the same
        // thread gives it back. The join comes before the flag is read.
        std::thread([&] {
            locked = !db.try_lock();
            if (!locked)
                db.unlock();
        }).join();
        EXPECT_TRUE(locked);
    }
    EXPECT_EQ(db.m_stmt, nullptr);
    EXPECT_EQ(sqlite3_next_stmt(db.m_db, nullptr), nullptr);
    bool free = false;
    // The same probe once the operator is gone: a lock left behind would block other threads for
    // good.
    std::thread([&] {
        free = db.try_lock();
        if (free)
            db.unlock();
    }).join();
    EXPECT_TRUE(free);

    // A statement the caller finalized itself is left alone.
    ASSERT_TRUE(op.prepareUpdate(std::string(), "Value"));
    sqlite3_finalize(db.m_stmt);
    // Clearing the slot lets finalizePrepared see that its statement is no longer there; the old
    // pointer would otherwise stay in the slot after its memory was released.
    db.m_stmt = nullptr;
    op.finalizePrepared();
    // The insert named just the ID column, and the update was prepared but not run, so both other
    // columns are still NULL.
    EXPECT_EQ(rows(), (Rows{{"1", "NULL", "NULL"}}));
}

TEST_F(Operator, PreparingAgainOrInBetweenLeavesNoStatementBehind)
{
    {
        CkuvSqliteDBOperator scoped(&db);
        scoped.selectTable("kuv");
        ASSERT_TRUE(scoped.prepareInsertOrReplace(SqliteInsert, "ID"));
        // A second prepare by the same operator has to drop its first statement. Stacked like a
        // nested one, the first would return to the slot when the scope ends.
        ASSERT_TRUE(scoped.prepareInsertOrReplace(SqliteInsert, "ID", "NameID"));
        ASSERT_TRUE(op.selectData(std::string(), "ID")); // another user of the connection in between
        // Two values fit only the second statement, so this also shows that the select in between
        // gave the right one back.
        ASSERT_TRUE(scoped.executePrepared(1, std::string("a")));
    }
    EXPECT_EQ(db.m_stmt, nullptr);
    EXPECT_EQ(sqlite3_next_stmt(db.m_db, nullptr), nullptr);
    {
        CkuvSqliteDBOperator scoped(&db);
        scoped.selectTable("kuv");
        ASSERT_TRUE(scoped.prepareUpdate(std::string(), "Value"));
        // a nested user that finalizes its own statement by hand
        ASSERT_TRUE(db.prepare("SELECT 1"));
        sqlite3_finalize(db.m_stmt);
        // Emptying the slot by hand skips the step that gives the outer statement back. The
        // operator must therefore remember its own statement and finalize it at the end of the
        // scope, although m_stmt no longer points to it.
        db.m_stmt = nullptr;
    }
    // The slot is already null by hand, so checking m_stmt would prove nothing; the connection's
    // own list shows whether the update statement was finalized.
    EXPECT_EQ(sqlite3_next_stmt(db.m_db, nullptr), nullptr);
    EXPECT_EQ(rows(), (Rows{{"1", "a", "NULL"}}));
}
