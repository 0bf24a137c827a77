// Alarm and parameter-change inserts through the control data, beside the
// same rows inserted with a raw prepared sqlite statement on the same kind
// of file (each insert its own transaction in all cases). Argument 0 keeps
// sqlite's default sync per commit; 1 turns syncing off to show the cost
// above the disk.

#include "controldata/kuvalarmdata.h"
#include "controldata/kuvrecorddata.h"
#include "database/kuvdbfactory.h"
#include "kernel/kuvapplicationplus.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

using namespace Zarvik;

namespace {

// A fresh working folder for the control database, removed afterwards.
class Folder {
public:
    // Makes the new folder the current one, because the benchmarks open "database.db" by its bare
    // name. An empty m_dir records that the folder could not be made or entered, which ok()
    // reports.
    Folder()
    {
        std::string templ = std::filesystem::temp_directory_path().string() + "/kuvcdbench.XXXXXX";
        // mkdtemp writes the final name over the X letters in place, so templ holds the real path
        // afterwards.
        m_dir = mkdtemp(templ.data()) ? templ : std::string();
        char buffer[4096];
        m_old = getcwd(buffer, sizeof buffer) ? buffer : ".";
        if (m_dir.empty() || chdir(m_dir.c_str()) != 0)
            m_dir.clear();
    }
    // Steps back to the old folder before removing this one; if that fails, nothing is deleted.
    ~Folder()
    {
        if (chdir(m_old.c_str()) != 0)
            return;
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    bool ok() const { return !m_dir.empty(); }
    std::string m_dir, m_old;
};

void setSync(sqlite3 *db, const benchmark::State &state)
{
    if (state.range(0))
        sqlite3_exec(db, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
}

void setSync(const benchmark::State &state)
{
    // Asks the factory with the same arguments as CkuvAbstractControlData::database(), to reach
    // the connection the control data writes through.
    setSync(CkuvDBFactory::get(CkuvDBFactory::FileDatabase, "database.db")->m_db, state);
}

CkuvApplicationPlus *application()
{
    // The library may call a benchmark function several times, so the application is made on the
    // first call and kept for the whole process.
    static CkuvApplicationPlus *app = new CkuvApplicationPlus;
    return app;
}

void BM_AlarmData_addErrorLog(benchmark::State &state)
{
    application();
    Folder folder;
    if (!folder.ok())
        return state.SkipWithError("no folder");
    CkuvAlarmData alarm;
    setSync(state);
    unsigned int id = 0;
    // The arguments 1 and 0 are what makes addErrorLog write a row; other pairs can return true
    // without an insert.
    for (auto _ : state)
        if (!alarm.addErrorLog(++id, 1, 0))
            return state.SkipWithError("insert failed");
    state.SetItemsProcessed(state.iterations());
}

void BM_RecordData_addRecordLog(benchmark::State &state)
{
    application();
    Folder folder;
    if (!folder.ok())
        return state.SkipWithError("no folder");
    CkuvRecordData record;
    setSync(state);
    tagRecordData r;
    r.OldValue = CkuvVariant(1);
    for (auto _ : state) {
        ++r.ID;
        r.NewValue = CkuvVariant(int(r.ID));
        if (!record.addRecordLog(r))
            return state.SkipWithError("insert failed");
    }
    state.SetItemsProcessed(state.iterations());
}

// The reference: one raw prepared statement, bound and stepped per row.
void rawInsert(benchmark::State &state, const char *create, const char *insert, bool alarmRow)
{
    Folder folder;
    sqlite3 *db = nullptr;
    sqlite3_stmt *stmt = nullptr;
    // The && and || chain stops at the first failing step. sqlite wants a handle closed even after
    // a failed open, and closing a null one does nothing.
    if (!folder.ok() || sqlite3_open("database.db", &db) != SQLITE_OK ||
        sqlite3_exec(db, create, nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, insert, -1, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return state.SkipWithError("raw setup failed");
    }
    setSync(db, state);
    long long i = 0;
    for (auto _ : state) {
        ++i;
        sqlite3_bind_int64(stmt, 1, i);
        sqlite3_bind_int(stmt, 2, int(i));
        // Both tables have eight columns, so one set of binds serves them; only the third differs,
        // 0 for an alarm and the row number for a record.
        sqlite3_bind_int(stmt, 3, alarmRow ? 0 : int(i));
        sqlite3_bind_int(stmt, 4, 20);
        sqlite3_bind_int(stmt, 5, 10);
        sqlite3_bind_int(stmt, 6, 2460000);
        sqlite3_bind_int64(stmt, 7, 3600000);
        // SQLITE_STATIC tells sqlite not to copy the text, which is fine for a literal that
        // outlives the statement.
        sqlite3_bind_text(stmt, 8, "NOLOGIN", -1, SQLITE_STATIC);
        if (sqlite3_step(stmt) != SQLITE_DONE)
            return state.SkipWithError("raw insert failed");
        // The statement must be reset before new values can be bound for the next row.
        sqlite3_reset(stmt);
    }
    // The statement goes first, since sqlite3_close refuses a connection that still has one.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations());
}

void BM_RawPrepared_alarmRow(benchmark::State &state)
{
    rawInsert(state,
              "CREATE TABLE Alarm(\"Index\" INTEGER PRIMARY KEY, ErrorID INTEGER, Device INTEGER, Source INTEGER, "
              "Grade INTEGER, DateStart INTEGER, TimeStart INTEGER, UserID TEXT);",
              "INSERT INTO Alarm VALUES(?,?,?,?,?,?,?,?);", true);
}

void BM_RawPrepared_recordRow(benchmark::State &state)
{
    rawInsert(state,
              "CREATE TABLE Record(\"Index\" INTEGER, ID INTEGER, ValueT INTEGER, NewValue NUMERIC, OldValue "
              "NUMERIC, Date INTEGER, Time INTEGER, UserID TEXT);",
              "INSERT INTO Record VALUES(?,?,?,?,?,?,?,?);", false);
}

} // namespace

// Each benchmark runs once per argument, 0 and then 1. Real time is measured because waiting for
// the disk uses hardly any processor time.
BENCHMARK(BM_AlarmData_addErrorLog)->Arg(0)->Arg(1)->UseRealTime();
BENCHMARK(BM_RawPrepared_alarmRow)->Arg(0)->Arg(1)->UseRealTime();
BENCHMARK(BM_RecordData_addRecordLog)->Arg(0)->Arg(1)->UseRealTime();
BENCHMARK(BM_RawPrepared_recordRow)->Arg(0)->Arg(1)->UseRealTime();
