// Cells, rows and parameter binding.
#include "database/kuvsqlitedb.h"
#include "kernel/tests/kuvtestsupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

using namespace Zarvik;

namespace {

// Checks how a cell holds one typed value, how a row converts its cells on reading, and how C++
// values are bound to statement parameters. The cell and row tests need no database: rowOf builds
// rows by hand. The binding tests insert into a fresh in-memory table and let sqlite describe the
// stored value, so both value and storage class are compared. Failure comes in two kinds: a wrong
// type prints a message and throws, while a column out of range prints a message and reads as
// empty.
CkuvSqliteVariantVector rowOf(std::initializer_list<CkuvMultiAny> cells)
{
    CkuvSqliteVariantVector row;
    for (const CkuvMultiAny &cell : cells)
        row.append(cell);
    return row;
}

} // namespace

TEST(MultiAny, HoldsOneAlternativeAndCopiesDeeply)
{
    CkuvMultiAny empty;
    // A cell without a value reports void, which no held value can have as its type.
    EXPECT_EQ(empty.type(), std::type_index(typeid(void)));

    CkuvMultiAny text(std::string("abc"));
    CkuvMultiAny copy(text);
    copy.get<std::string>() += "def";
    EXPECT_EQ(text.get<std::string>(), "abc");
    EXPECT_EQ(copy.get<std::string>(), "abcdef");

    // Assignment replaces the held type along with the value: string to long long here, and back
    // to string below.
    copy = 5LL;
    EXPECT_EQ(copy.type(), std::type_index(typeid(long long)));
    copy = text;
    EXPECT_EQ(copy.get<std::string>(), "abc");
    copy = *&copy; // self-assignment keeps the value
    EXPECT_EQ(copy.get<std::string>(), "abc");

    CkuvMultiAny literal("x");
    // A literal is held as a pointer, not as std::string, so it is a different alternative from
    // the text cells above.
    EXPECT_TRUE(literal.is<const char *>());
    CkuvMultiAny null(nullptr);
    EXPECT_TRUE(null.is<std::nullptr_t>());
}

TEST(MultiAny, GetOfAnotherTypePrintsBothNamesAndThrows)
{
    CkuvMultiAny cell(2.5);
    // The capture has to be in place before the failing get, because the message goes to standard
    // output.
    kuvtest::StdoutCapture out;
    EXPECT_THROW(cell.get<long long>(), std::bad_cast);
    const std::string text = out.text();
    // Type names are taken from typeid at run time, since their spelling differs between
    // compilers.
    EXPECT_NE(text.find(std::string(typeid(long long).name()) + " is not defined. current type is " +
                        typeid(double).name()),
              std::string::npos)
        << text;
    EXPECT_DOUBLE_EQ(cell.get<double>(), 2.5);
}

TEST(MultiAny, BlobCopiesShareOneBlock)
{
    blob bytes("\x01\x02\x03", 3);
    {
        CkuvMultiAny first(bytes);
        // The local blob and the cell hold one reference each, which makes 2. The inner copy
        // raises it to 3, and each closing scope gives one back.
        EXPECT_EQ(bytes.refCount(), 2);
        {
            CkuvMultiAny second(first);
            EXPECT_EQ(bytes.refCount(), 3);
            // The same address means that a change through one copy would show in the others,
            // unlike the string cells, which copy their text.
            EXPECT_EQ(second.get<blob>().data(), bytes.data());
        }
        EXPECT_EQ(bytes.refCount(), 2);
    }
    EXPECT_EQ(bytes.refCount(), 1);
    EXPECT_EQ(bytes.size(), 3);
}

TEST(SqliteVariantVector, ConversionTable)
{
    const CkuvSqliteVariantVector row =
        rowOf({CkuvMultiAny(nullptr), CkuvMultiAny(std::string("12")), CkuvMultiAny(2.75), CkuvMultiAny(-2.75),
               CkuvMultiAny(-5LL), CkuvMultiAny(70000LL), CkuvMultiAny(1234567.0), CkuvMultiAny(0.1)});
    // The fields are the column and its expected integer, double and text readings. Column 3 holds
    // -2.75, which reads as -2 because fractions are cut toward zero. Column 1 holds the text 12,
    // which is not parsed and reads as 0.
    struct Case {
        int column;
        long long integral;
        double floating;
        const char *text;
    } cases[] = {
        {0, 0, 0.0, ""},        {1, 0, 0.0, "12"},     {2, 2, 2.75, "2.75"},
        {3, -2, -2.75, "-2.75"}, {4, -5, -5.0, "-5"},   {5, 70000, 70000.0, "70000"},
        {6, 1234567, 1234567.0, "1.23457e+06"},        {7, 0, 0.1, "0.1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(row.toValue<int>(c.column), c.integral);
        // Column 5 must compare equal to 70000 and column 4 to -5, neither of which fits an
        // unsigned short. The call therefore has to return a wider integer; a narrowed 70000 would
        // be 4464.
        EXPECT_EQ(row.toValue<unsigned short>(c.column), c.integral); // the narrowing is the caller's
        EXPECT_DOUBLE_EQ(row.toValue<double>(c.column), c.floating);
        // Text from a double keeps six significant digits, so 1234567.0 becomes 1.23457e+06 and
        // loses its last digit.
        EXPECT_EQ(row.toValue<std::string>(c.column), c.text);
    }
}

TEST(SqliteVariantVector, MissingColumnReadsEmptyWithAnError)
{
    const CkuvSqliteVariantVector row = rowOf({CkuvMultiAny(7LL)});
    // The row has just column 0, so these are the nearest invalid indexes on either side.
    for (int column : {-1, 1}) {
        kuvtest::StdoutCapture out;
        EXPECT_EQ(row.toValue<long long>(column), 0);
        EXPECT_EQ(row.toValue<double>(column), 0.0);
        EXPECT_EQ(row.toValue<std::string>(column), "");
        EXPECT_NE(out.text().find("CkuvSqliteVariantVector::toValue: no column"), std::string::npos);
    }
}

TEST(SqliteVariantVector, ForeignAlternativesFailTheTypeCheck)
{
    // These cells hold unsigned int and int. Reading does not convert between integer types, so
    // even a small 5u is refused when long long is asked for.
    const CkuvSqliteVariantVector row = rowOf({CkuvMultiAny(5u), CkuvMultiAny(3)});
    kuvtest::StdoutCapture out;
    EXPECT_THROW(row.toValue<long long>(0), std::bad_cast);
    EXPECT_THROW(row.toValue<double>(1), std::bad_cast);
    EXPECT_THROW(row.toValue<std::string>(0), std::bad_cast);
}

// ---- binding, checked by reading the stored value and its storage class

class Binding : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t(a, b, c)", nullptr, nullptr, nullptr), SQLITE_OK);
        // One statement serves all the inserts of a test. Parameters that a test leaves unbound
        // are stored as NULL.
        ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?, ?, ?)", -1, &insert, nullptr), SQLITE_OK);
    }
    void TearDown() override
    {
        // The statement goes first, because sqlite3_close refuses to close a connection that still
        // has one.
        sqlite3_finalize(insert);
        sqlite3_close(db);
    }
    // typeof() and quote() of column a of the last row.
    std::string stored()
    {
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT typeof(a) || ':' || quote(a) FROM t ORDER BY rowid DESC LIMIT 1", -1, &stmt,
                           nullptr);
        std::string text;
        if (sqlite3_step(stmt) == SQLITE_ROW)
            text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
        sqlite3_finalize(stmt);
        return text;
    }
    // Binds the value to slot 1, runs the insert, and resets the statement so that the next call
    // can bind again. The value is this function's own parameter, so it stays alive until the step
    // has read it.
    template <typename T>
    std::string bindAndStore(T value)
    {
        EXPECT_EQ(bindSqliteParams(insert, 1, value), SQLITE_OK);
        EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
        sqlite3_reset(insert);
        return stored();
    }
    sqlite3 *db = nullptr;
    sqlite3_stmt *insert = nullptr;
};

TEST_F(Binding, NativeTypesTable)
{
    EXPECT_EQ(bindAndStore<unsigned char>(255), "integer:255");
    EXPECT_EQ(bindAndStore<unsigned short>(65535), "integer:65535");
    EXPECT_EQ(bindAndStore<int>(INT_MIN), "integer:-2147483648");
    // 32-bit ids keep their value.
    EXPECT_EQ(bindAndStore<unsigned int>(4294967295u), "integer:4294967295");
    // This is above INT_MAX, 2147483647. Bound as a signed 32-bit number it would be stored as
    // -1294967296.
    EXPECT_EQ(bindAndStore<unsigned int>(3000000000u), "integer:3000000000");
    EXPECT_EQ(bindAndStore<long long>(LLONG_MIN), "integer:-9223372036854775808");
    // Sqlite integers are signed 64-bit, so 2 to the power of 63, one more than LLONG_MAX, comes
    // back as LLONG_MIN.
    EXPECT_EQ(bindAndStore<unsigned long long>(1ULL << 63), "integer:-9223372036854775808");
    EXPECT_EQ(bindAndStore<double>(0.1), "real:0.1");
    // The doubled quote belongs to the way quote() prints a literal; the stored text has one.
    EXPECT_EQ(bindAndStore<std::string>("O'B"), "text:'O''B'");
    EXPECT_EQ(bindAndStore<std::string>("?"), "text:'?'");
    EXPECT_EQ(bindAndStore<std::string>(std::string("a\0b", 3)), "text:'a'"); // quote() stops at NUL
    EXPECT_EQ(bindAndStore<std::string>(""), "null:NULL");
}

TEST_F(Binding, EmptyTextRebindsNullAfterText)
{
    // sqlite3_reset keeps bindings, so x is still in slot 1 when the next value arrives. A bind
    // that merely skipped empty text would store x a second time.
    bindAndStore<std::string>("x");
    EXPECT_EQ(bindAndStore<std::string>(""), "null:NULL");
}

TEST_F(Binding, BindsInOrderAndStopsAtTheFirstFailure)
{
    ASSERT_EQ(bindSqliteParams(insert, 1, 1, std::string("two"), 3.0), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
    sqlite3_reset(insert);
    // Slot 4 does not exist: the walk stops there and slot 5 is never tried.
    sqlite3_stmt *wide = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT ?1, ?2, ?3", -1, &wide, nullptr), SQLITE_OK);
    // Binding starts at slot 2: 10 goes to ?2 and 20 to ?3, while 30 would need a fourth slot. The
    // two earlier binds stay in place after the failure.
    EXPECT_EQ(bindSqliteParams(wide, 2, 10, 20, 30), SQLITE_RANGE);
    ASSERT_EQ(sqlite3_step(wide), SQLITE_ROW);
    // Slot 1 lies before the starting index, so it was left unbound and reads as NULL.
    EXPECT_EQ(sqlite3_column_type(wide, 0), SQLITE_NULL);
    EXPECT_EQ(sqlite3_column_int(wide, 1), 10);
    EXPECT_EQ(sqlite3_column_int(wide, 2), 20);
    sqlite3_finalize(wide);
    EXPECT_EQ(bindSqliteParams(nullptr, 1), SQLITE_OK); // nothing to bind
}
