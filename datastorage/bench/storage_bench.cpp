// Memory storage and mirror speed, each beside the plain reference it is
// compared with: a locked std::unordered_map, raw sqlite, raw RapidJSON.

#include "datastorage/kuvmemorydatastorage.h"
#include "datastorage/kuvsafememorystorage.h"
#include "kernel/kuvapplicationplus.h"
#include "kernel/messaging/kuvdatasensor_p.h"

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <unordered_map>

using namespace Zarvik;

namespace {

// Ids run from 1 to this count, and both the filled storages and the reference map use it, so the
// loops can step through them with id % kIds + 1 and hit an existing item at each step: 19999
// leads to 20000, and 20000 leads back to 1.
const unsigned kIds = 20000;

// Makes one private directory per process on the first call and returns the same path afterwards,
// so each benchmark can put its database there under a file name of its own.
std::string tempDir()
{
    static std::string dir = [] {
        std::string templ = std::filesystem::temp_directory_path().string() + "/kuvstoragebench.XXXXXX";
        // mkdtemp writes the chosen name over the X characters, so it needs the string's own
        // writable buffer, and templ holds the final path afterwards.
        if (!mkdtemp(templ.data()))
            std::abort();
        std::atexit([] { std::filesystem::remove_all(tempDir()); });
        return templ;
    }();
    return dir;
}

// Builds n items with consecutive ids from 1, because 0 means no item. For n = 2 the ids are 1 and
// 2, the names name1 and name2, and the values 0 and 1.
std::vector<tagStorageData> records(unsigned n)
{
    std::vector<tagStorageData> out(n);
    for (unsigned i = 0; i < n; ++i) {
        out[i].ID = i + 1;
        out[i].NameID = "name" + std::to_string(i + 1);
        // Type 3 is stored as a signed 64-bit integer, and the variants below are made from long
        // long, so storing such a value takes the path of toStoreValue that converts nothing.
        out[i].ValueT = 3;
        out[i].Value = CkuvVariant((long long)i);
        out[i].DefValue = CkuvVariant(0LL);
        out[i].Max = CkuvVariant(1000000LL);
        out[i].Min = CkuvVariant(0LL);
    }
    return out;
}

// Gives a dictionary as JSON text. The separator is written before each entry, and the comma only
// from the second one on, so the array never ends in a comma; n = 0 gives an empty array.
std::string dictionaryText(unsigned n)
{
    std::string text = "{\"kuv\": [";
    for (unsigned i = 1; i <= n; ++i) {
        text += (i > 1 ? ",\n" : "\n");
        text += "{\"ID\": " + std::to_string(i) + ", \"NameID\": \"name" + std::to_string(i) +
                "\", \"CommSource\": 1, \"DBSource\": 0, \"RW\": 1, \"Block\": 2, \"ValueT\": 3, \"Value\": " +
                std::to_string(i) + ", \"DefValue\": 0, \"Max\": 1000000, \"Min\": 0}";
    }
    return text + "]}";
}

// One application object for the process, made on first use and never deleted, so storages that
// live until exit do not lose it first.
CkuvApplicationPlus *app()
{
    static CkuvApplicationPlus *a = new CkuvApplicationPlus;
    return a;
}

// Both benchmark threads may arrive here together: initialisation of a local static runs once and
// the second thread waits for it, so neither sees a half-filled storage. The storage is shared by
// the benchmarks that call this and keeps the values they leave in it.
CkuvSafeMemoryStorage *loadedSafeStorage()
{
    static CkuvSafeMemoryStorage *s = [] {
        app();
        auto *st = new CkuvSafeMemoryStorage(tempDir() + "/update.db", nullptr, 0);
        // The items go straight into the wrapped memory storage; the measured calls go through the
        // wrapper.
        st->memoryStorage()->insertDataList(records(kIds));
        return st;
    }();
    return s;
}

// Thread 0 writes changing values, thread 1 reads; items counted per thread.
void BM_UpdateValue_SafeStorage(benchmark::State &state)
{
    CkuvAbstractDataStorage *s = loadedSafeStorage();
    unsigned id = 1;
    // Thread 0 starts at 0 and raises v before each write. On a first pass id 1 gets 1 and id 2
    // gets 2, while records() gave them 0 and 1, so the writes are real changes and not the cheap
    // case of an equal value.
    long long v = state.thread_index() * 7919;
    for (auto _ : state) {
        if (state.thread_index() == 0)
            benchmark::DoNotOptimize(s->updateValue(id, CkuvVariant(++v), true));
        else
            benchmark::DoNotOptimize(s->queryValue(id));
        id = id % kIds + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
// Real time is used because the two threads run side by side, and waiting for a lock costs wall
// time but little processor time.
BENCHMARK(BM_UpdateValue_SafeStorage)->Threads(2)->UseRealTime();

// The same, with the reader also delivering the data sensor's pending events
// every 4096 reads, as the GUI thread's sensor tick does: every change then
// travels the whole way to the sensor and out again (no object is bound).
void BM_UpdateValue_SafeStorageDelivered(benchmark::State &state)
{
    CkuvAbstractDataStorage *s = loadedSafeStorage();
    // The private part of the sensor is used directly, so that the loop itself decides when events
    // are delivered, with no event loop running.
    CkuvDataSensorPrivate *sensor = CkuvApplicationPlus::dataSensor()->d_func();
    unsigned id = 1;
    long long v = state.thread_index() * 7919;
    for (auto _ : state) {
        if (state.thread_index() == 0) {
            benchmark::DoNotOptimize(s->updateValue(id, CkuvVariant(++v), true));
        } else {
            benchmark::DoNotOptimize(s->queryValue(id));
            // In one pass over 20000 ids this holds at 4096, 8192, 12288 and 16384, so the reader
            // delivers four times per pass, between its reads.
            if (id % 4096 == 0)
                sensor->deliverPending();
        }
        id = id % kIds + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UpdateValue_SafeStorageDelivered)->Threads(2)->UseRealTime();

// Shared by the two threads of the reference benchmark and kept between its runs; g_mapMutex
// guards each access.
std::unordered_map<unsigned, long long> g_map;
std::mutex g_mapMutex;

void BM_UpdateValue_UnorderedMapMutex(benchmark::State &state)
{
    // Thread 0 alone fills the map, and only when it is empty, since the library may call the
    // function several times. Threads wait for each other at the start of the timed loop, so the
    // reader cannot begin timing on an unfilled map.
    if (state.thread_index() == 0) {
        std::lock_guard<std::mutex> l(g_mapMutex);
        if (g_map.empty())
            for (unsigned i = 1; i <= kIds; ++i)
                g_map[i] = i;
    }
    unsigned id = 1;
    long long v = 0;
    for (auto _ : state) {
        // The lock is taken anew for each operation and covers both the lookup and the access, as
        // the iterator and the value must not be used while the other thread writes.
        std::lock_guard<std::mutex> l(g_mapMutex);
        auto it = g_map.find(id);
        if (it != g_map.end()) {
            if (state.thread_index() == 0) {
                // The old value is fetched as well, because updateValue of the storages also
                // returns the previous value.
                long long old = it->second;
                it->second = ++v;
                benchmark::DoNotOptimize(old);
            } else {
                benchmark::DoNotOptimize(it->second);
            }
        }
        id = id % kIds + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UpdateValue_UnorderedMapMutex)->Threads(2)->UseRealTime();

// The whole sync cycle runs under the storage lock, so its time is the hold time.
void BM_SyncCycleLockHold(benchmark::State &state)
{
    app();
    static CkuvMemoryDataStorage *s = [] {
        auto *st = new CkuvMemoryDataStorage(tempDir() + "/sync.db", nullptr, 0);
        st->insertDataList(records(kIds));
        // Inserted items carry state 1. This cycle offers them to the mirror before any timing,
        // and those it takes return to state 0, so they do not count as work in the timed cycles.
        st->syncToMemoryDB();
        return st;
    }();
    const unsigned dirty = unsigned(state.range(0));
    long long v = 0;
    for (auto _ : state) {
        // Emptying the queue and changing the items are preparation. Only the cycle itself is
        // timed, and without the emptying the queue would grow with each iteration.
        state.PauseTiming();
        while (!s->memoryDB()->isEmpty())
            s->memoryDB()->pop();
        // Raising v shifts the values between iterations of a run: id 1 gets 2 in the first and 3
        // in the second. An unchanged value would leave its item out of the cycle.
        ++v;
        for (unsigned id = 1; id <= dirty; ++id)
            s->updateValue(id, CkuvVariant(v + id), true);
        state.ResumeTiming();
        s->syncToMemoryDB();
    }
}
BENCHMARK(BM_SyncCycleLockHold)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Writes the same list over and over into one mirror table. The list is built before the loop, so
// the time is that of insertDatas alone.
void BM_MirrorBulkWrite(benchmark::State &state)
{
    CkuvMemoryDB db(tempDir() + "/mirror.db", nullptr, 0);
    db.createMemoryDBTable();
    const auto recs = records(unsigned(state.range(0)));
    for (auto _ : state)
        if (!db.insertDatas(recs))
            state.SkipWithError("insert failed");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MirrorBulkWrite)->Arg(10000)->Unit(benchmark::kMillisecond);

// Writes the whole list in one transaction, so there is one commit per batch and not one per row.
// REPLACE overwrites a row with the same ID, so repeated calls leave the row count as it was.
void rawReplace(sqlite3 *db, const std::vector<tagStorageData> &recs)
{
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt *stmt = nullptr;
    // The twelve placeholders follow the column order of kCreate, since no column names are given;
    // a change to either must be made in both. DBSource has no column.
    sqlite3_prepare_v2(db, "REPLACE INTO kuv VALUES(?,?,?,?,?,?,?,?,?,?,?,?)", -1, &stmt, nullptr);
    for (const tagStorageData &r : recs) {
        sqlite3_bind_int64(stmt, 1, r.ID);
        // SQLITE_TRANSIENT makes sqlite take its own copy of the text.
        sqlite3_bind_text(stmt, 2, r.NameID.data(), int(r.NameID.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(stmt, 3, r.CommSource);
        sqlite3_bind_int(stmt, 4, r.RW);
        sqlite3_bind_int(stmt, 5, r.Block);
        sqlite3_bind_int(stmt, 6, r.ValueT);
        sqlite3_bind_int64(stmt, 7, r.Value.toLongLong());
        sqlite3_bind_int64(stmt, 8, r.DefValue.toLongLong());
        sqlite3_bind_int64(stmt, 9, r.Max.toLongLong());
        sqlite3_bind_int64(stmt, 10, r.Min.toLongLong());
        sqlite3_bind_int(stmt, 11, 0);
        sqlite3_bind_int(stmt, 12, 0);
        sqlite3_step(stmt);
        // Resetting makes the statement ready for the next row but keeps the bound values, so each
        // row binds all twelve again.
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

const char *kCreate = "CREATE TABLE IF NOT EXISTS kuv( ID INTEGER PRIMARY KEY NOT NULL, NameID TEXT, CommSource "
                      "INTEGER, RW INTEGER, Block INTEGER, ValueT INTEGER, Value NUMERIC, DefValue NUMERIC, Max "
                      "NUMERIC, Min NUMERIC, Unit INTEGER, CUnit INTEGER)";

void BM_RawSqliteReplace(benchmark::State &state)
{
    sqlite3 *db = nullptr;
    sqlite3_open((tempDir() + "/raw.db").c_str(), &db);
    // The library may run the function more than once on the same file, so the table may already
    // be there.
    sqlite3_exec(db, kCreate, nullptr, nullptr, nullptr);
    const auto recs = records(unsigned(state.range(0)));
    for (auto _ : state)
        rawReplace(db, recs);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RawSqliteReplace)->Arg(10000)->Unit(benchmark::kMillisecond);

// Writes the dictionary file once and hands out its path. The stream is a temporary, closed at the
// end of its statement, so the text is on file before the path is returned. The 10000 entries must
// agree with the item counts reported by the two loading benchmarks.
const std::string &dictionaryFile()
{
    static std::string path = [] {
        std::string p = tempDir() + "/dict.json";
        std::ofstream(p) << dictionaryText(10000);
        return p;
    }();
    return path;
}

// Loads the dictionary again and again into one storage. With restore false a successful load
// hands its list to the mirror by rebuildLater, so the timed part is reading, parsing, filling the
// indexes and that handover.
void BM_LoadDictionary(benchmark::State &state)
{
    app();
    CkuvMemoryDataStorage s(tempDir() + "/load.db", nullptr, 0);
    for (auto _ : state)
        s.readConfigFile(dictionaryFile(), false);
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_LoadDictionary)->Unit(benchmark::kMillisecond);

// The plain counterpart: read the file, parse it, build the records and write them to sqlite, all
// in the timed loop.
void BM_RawJsonParseAndInsert(benchmark::State &state)
{
    sqlite3 *db = nullptr;
    sqlite3_open((tempDir() + "/rawload.db").c_str(), &db);
    for (auto _ : state) {
        std::ifstream in(dictionaryFile(), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        rapidjson::Document doc;
        doc.Parse(text.c_str());
        std::vector<tagStorageData> recs;
        recs.reserve(doc["kuv"].Size());
        // Members are read without checks, because dictionaryText writes each of them in every
        // entry and its numbers fit an int: the largest is 1000000.
        for (const auto &e : doc["kuv"].GetArray()) {
            tagStorageData r;
            r.ID = e["ID"].GetUint();
            r.NameID = e["NameID"].GetString();
            r.ValueT = static_cast<unsigned char>(e["ValueT"].GetUint());
            r.Value = CkuvVariant(e["Value"].GetInt());
            r.DefValue = CkuvVariant(e["DefValue"].GetInt());
            r.Max = CkuvVariant(e["Max"].GetInt());
            r.Min = CkuvVariant(e["Min"].GetInt());
            recs.push_back(std::move(r));
        }
        // The table is dropped and made anew, so each iteration rebuilds it from nothing instead
        // of replacing the rows of the last one.
        sqlite3_exec(db, "DROP TABLE IF EXISTS kuv", nullptr, nullptr, nullptr);
        sqlite3_exec(db, kCreate, nullptr, nullptr, nullptr);
        rawReplace(db, recs);
    }
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_RawJsonParseAndInsert)->Unit(benchmark::kMillisecond);

} // namespace
