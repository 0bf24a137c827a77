// Bulk insert of 10,000 rows in one transaction: the typed operator's prepared
// statement beside raw sqlite prepared inserts, on files in one folder.
#include "database/kuvsqlitedboperator.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

using namespace Zarvik;

namespace {

const int kRows = 10000;
// Both benchmarks create this same table, so they differ in how the rows are inserted and not in
// the schema.
const char *const kCreate = "CREATE TABLE kuv(ID INTEGER PRIMARY KEY NOT NULL, NameID TEXT, Block INTEGER, Value NUMERIC)";

std::string benchFile()
{
    // An empty TMPDIR is treated like an unset one; otherwise the file would land in the root
    // folder.
    const char *base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/kuvbench.XXXXXX";
    // mkstemp replaces the X characters in the string's own buffer and creates the file. Just the
    // name is needed, so the descriptor is closed at once.
    const int fd = mkstemp(pattern.data());
    if (fd >= 0)
        close(fd);
    return pattern;
}

void removeFiles(const std::string &path)
{
    std::remove(path.c_str());
    // A journal left behind could be rolled back into the next database made under the same name.
    std::remove((path + "-journal").c_str());
}

void OperatorBulkInsert(benchmark::State &state)
{
    const std::string path = benchFile();
    for (auto _ : state) {
        // Deleting, opening and creating the table stay out of the measured time.
        state.PauseTiming();
        removeFiles(path);
        CkuvSqliteDB db;
        db.open(path);
        db.exec(kCreate);
        state.ResumeTiming();

        CkuvSqliteDBOperator op(&db);
        op.selectTable("kuv");
        // Opened before the first row, so that the rows share one commit instead of paying for a
        // disk sync each.
        CkuvSqliteTransaction transaction(&db);
        op.prepareInsertOrReplace(SqliteReplace, "ID", "NameID", "Block", "Value");
        // For i = 9 the row is 10, "name9", 2, 4.5.
        for (int i = 0; i < kRows; ++i)
            op.executePrepared(unsigned(i + 1), "name" + std::to_string(i), i % 7, i * 0.5);
        op.finalizePrepared();
        if (!transaction.commit())
            state.SkipWithError("commit failed");
    }
    removeFiles(path);
    state.SetItemsProcessed(state.iterations() * kRows);
}

void RawSqliteBulkInsert(benchmark::State &state)
{
    const std::string path = benchFile();
    for (auto _ : state) {
        state.PauseTiming();
        removeFiles(path);
        sqlite3 *db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_exec(db, kCreate, nullptr, nullptr, nullptr);
        state.ResumeTiming();

        // IMMEDIATE takes the write lock here rather than at the first insert.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db, "REPLACE INTO kuv ( ID, NameID, Block, Value )  VALUES (  ?,  ?,  ?,  ? );", -1,
                           &stmt, nullptr);
        for (int i = 0; i < kRows; ++i) {
            const std::string name = "name" + std::to_string(i);
            sqlite3_bind_int64(stmt, 1, i + 1);
            // SQLITE_TRANSIENT makes sqlite copy the text, because name is destroyed at the end of
            // each pass while the binding stays in the statement.
            sqlite3_bind_text(stmt, 2, name.data(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(stmt, 3, i % 7);
            sqlite3_bind_double(stmt, 4, i * 0.5);
            sqlite3_step(stmt);
            // Without the reset, the binds of the next pass would be refused as misuse.
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
        if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            state.SkipWithError("commit failed");
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
    removeFiles(path);
    // Counts rows rather than iterations, so the report shows rows per second.
    state.SetItemsProcessed(state.iterations() * kRows);
}

} // namespace

BENCHMARK(OperatorBulkInsert)->Unit(benchmark::kMillisecond);
BENCHMARK(RawSqliteBulkInsert)->Unit(benchmark::kMillisecond);
