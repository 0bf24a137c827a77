// Reading 10,000 rows: the connection's query into rows of typed cells (and
// reading every cell back through toValue) beside a raw sqlite3_step loop.
#include "database/kuvsqlitedb.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace Zarvik;

namespace {

const int kRows = 10000;
const char *const kSelect = "SELECT ID, NameID, Block, Value FROM kuv ;";

// Builds the rows once in its constructor; the three benchmarks then read them without changing
// them.
struct Table {
    Table()
    {
        // Opened without a path, the way the connection factory opens its memory database, so disk
        // reads stay out of the comparison.
        db.open();
        db.exec("CREATE TABLE kuv(ID INTEGER PRIMARY KEY NOT NULL, NameID TEXT, Block INTEGER, Value NUMERIC)");
        CkuvSqliteTransaction transaction(&db);
        db.prepare("INSERT INTO kuv VALUES(?, ?, ?, ?)");
        for (int i = 0; i < kRows; ++i)
            db.executeArgs(i + 1, "name" + std::to_string(i), i % 7, i * 0.5);
        // The insert statement is finished before the commit that ends its transaction.
        db.finalizeStatement();
        transaction.commit();
    }
    CkuvSqliteDB db;
};

Table &table()
{
    // Built on the first call, by whichever benchmark runs first. The callers fetch it ahead of
    // their loops, so filling it is not timed.
    static Table t;
    return t;
}

void QueryRows(benchmark::State &state)
{
    CkuvSqliteDB &db = table().db;
    for (auto _ : state) {
        const CkuvSqliteQueryResult rows = db.query(kSelect);
        // The result is tested before count() is called on it, since a failed query may hold no
        // rows object.
        if (!rows || rows->count() != kRows)
            state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(rows);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void QueryRowsAndReadCells(benchmark::State &state)
{
    CkuvSqliteDB &db = table().db;
    for (auto _ : state) {
        const CkuvSqliteQueryResult rows = db.query(kSelect);
        // The sums give the cell reads a visible use, so the compiler cannot drop them. The row
        // with i = 9 adds 10 + 2 + 4 to sum, 4.5 being cut to 4, and 5 to text.
        long long sum = 0;
        size_t text = 0;
        for (int i = 0; i < rows->count(); ++i) {
            const CkuvSqliteVariantVector &row = rows->at(i);
            sum += row.toValue<unsigned int>(0) + row.toValue<int>(2);
            text += row.toValue<std::string>(1).size();
            sum += (long long)row.toValue<double>(3);
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void RawStepLoop(benchmark::State &state)
{
    // Uses the wrapper's own connection, so both ways read the same table and the difference is
    // the cost of the wrapper.
    sqlite3 *db = table().db.m_db;
    for (auto _ : state) {
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db, kSelect, -1, &stmt, nullptr);
        long long sum = 0;
        size_t text = 0;
        int count = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            // Result columns count from 0, whereas bound parameters count from 1.
            sum += sqlite3_column_int64(stmt, 0) + sqlite3_column_int64(stmt, 2);
            const unsigned char *name = sqlite3_column_text(stmt, 1);
            // Makes a std::string on purpose, to match the string that toValue returns in the
            // benchmark above.
            text += std::string(reinterpret_cast<const char *>(name)).size();
            sum += (long long)sqlite3_column_double(stmt, 3);
            ++count;
        }
        sqlite3_finalize(stmt);
        // The loop ends on errors as well as on the last row, so the count tells a full read from
        // a broken one.
        if (count != kRows)
            state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

} // namespace

BENCHMARK(QueryRows)->Unit(benchmark::kMillisecond);
BENCHMARK(QueryRowsAndReadCells)->Unit(benchmark::kMillisecond);
BENCHMARK(RawStepLoop)->Unit(benchmark::kMillisecond);
