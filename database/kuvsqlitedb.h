#pragma once
// The wrapper around one sqlite3 connection: open and close, rows of typed
// cells, prepared statements run with bound native values, JSON row import.

#include "database/kuvbindsqliteparams.h"
#include "database/kuvsqlitevariantvector.h"
#include "kernel/kuvglobal.h"
#include "kernel/kuvlist.h"
#include "kernel/thread/kuvmutex.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <sqlite3.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace Zarvik {

// All rows of a query; an empty pointer means no result at all.
typedef std::shared_ptr<CkuvList<CkuvSqliteVariantVector>> CkuvSqliteQueryResult;

// A RapidJSON document (64 KiB pool chunks, 1 KiB parse stack) with a string buffer.
class KUV_EXPORT CkuvJsonDocument : public rapidjson::Document {
public:
    CkuvJsonDocument();
    ~CkuvJsonDocument();

    rapidjson::StringBuffer &buffer() { return m_buffer; }

private:
    rapidjson::StringBuffer m_buffer;
};

class KUV_EXPORT CkuvSqliteDB {
public:
    CkuvSqliteDB();
    ~CkuvSqliteDB();
    KUV_DISABLE_COPY(CkuvSqliteDB)

    // 0 on success, else the sqlite code (also kept in m_result).
    int open(const std::string &path);
    // The same with sqlite3_open_v2's flags (SQLITE_OPEN_READONLY, ...).
    int open(const std::string &path, int flags);
    // A private in-memory database.
    int open();
    bool close();

    // Runs a statement without arguments and reads all of its rows.
    CkuvSqliteQueryResult query(const std::string &sql);

    // The same with arguments bound to the parameters 1, 2, ...
    template <typename First, typename... Rest>
    CkuvSqliteQueryResult query(const std::string &sql, First &&first, Rest &&...rest)
    {
        std::lock_guard<CkuvSqliteDB> locker(*this);
        if (!prepare(sql))
            return CkuvSqliteQueryResult();
        if (bindSqliteParams(m_stmt, 1, std::forward<First>(first), std::forward<Rest>(rest)...) != SQLITE_OK) {
            finalizeStatement();
            return CkuvSqliteQueryResult();
        }
        return readRows();
    }

    // Binds and steps the statement the caller prepared into m_stmt, then resets it.
    // True when the step reports SQLITE_DONE. The statement stays prepared.
    template <typename... Args>
    bool executeArgs(Args &&...args)
    {
        std::lock_guard<CkuvSqliteDB> locker(*this);
        if (!m_stmt) {
            m_result = SQLITE_MISUSE;
            return false;
        }
        if (bindSqliteParams(m_stmt, 1, std::forward<Args>(args)...) != SQLITE_OK)
            return false;
        m_result = sqlite3_step(m_stmt);
        sqlite3_reset(m_stmt);
        return m_result == SQLITE_DONE;
    }

    // An integer or NULL column of the current row as unsigned int.
    static CkuvMultiAny value(sqlite3_stmt *stmt, const int &column, unsigned int &out);

    // Runs the prepared INSERT or REPLACE in m_stmt once per element of the
    // array, all in one transaction that is rolled back on any failure.
    bool jsonTransaction(const rapidjson::Document &document);

    // Per-connection lock, recursive. Every operation takes it; a caller that
    // prepares into m_stmt and executes or finalizes later holds it (through
    // CkuvSqliteDBLocker or a transaction) for the whole sequence.
    void lock() { m_mutex.lock(); }
    void unlock() { m_mutex.unlock(); }
    bool try_lock() { return m_mutex.tryLock(); }

    // Prepares sql into m_stmt (result in m_result); true on SQLITE_OK. A
    // statement already in m_stmt belongs to an outer sequence: it is kept
    // and comes back when the new one is finalized (or when this prepare
    // fails), so a nested prepare neither loses nor leaks it.
    bool prepare(const std::string &sql);
    // Finalizes m_stmt, when there is one, and gives back the statement it
    // replaced (null when none).
    void finalizeStatement();
    // Finalizes stmt when this connection still holds it, current or
    // replaced; a statement finalized elsewhere is left alone.
    void finalizeStatement(sqlite3_stmt *stmt);
    // sqlite3_exec without callback; the code goes to m_result.
    bool exec(const std::string &sql);

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    bool m_isOpen = false;
    int m_result = 0;
    int m_stepResult = 0;
    rapidjson::StringBuffer m_buffer;
    rapidjson::Writer<rapidjson::StringBuffer> m_writer;

private:
    // Reads the rows of m_stmt, then resets and finalizes it.
    CkuvSqliteQueryResult readRows();
    bool isLive(sqlite3_stmt *stmt) const;

    // Statements replaced by a nested prepare, innermost last.
    std::vector<sqlite3_stmt *> m_replaced;

    CkuvRecursiveMutex m_mutex;
};

typedef std::lock_guard<CkuvSqliteDB> CkuvSqliteDBLocker;

// Finalizes the connection's prepared statement when the scope ends, on every path.
class KUV_EXPORT CkuvSqliteStatementFinalizer {
public:
    explicit CkuvSqliteStatementFinalizer(CkuvSqliteDB *db) : m_db(db) {}
    ~CkuvSqliteStatementFinalizer() { m_db->finalizeStatement(); }
    KUV_DISABLE_COPY(CkuvSqliteStatementFinalizer)

private:
    CkuvSqliteDB *m_db;
};

// A transaction (BEGIN IMMEDIATE) that holds the connection's lock and is
// rolled back when it ends without a successful commit.
class KUV_EXPORT CkuvSqliteTransaction {
public:
    explicit CkuvSqliteTransaction(CkuvSqliteDB *db);
    ~CkuvSqliteTransaction();
    KUV_DISABLE_COPY(CkuvSqliteTransaction)

    bool isActive() const { return m_active; }
    // COMMIT; a failed COMMIT is rolled back. True when the rows are committed.
    bool commit();
    bool rollback();

private:
    CkuvSqliteDB *m_db;
    bool m_active = false;
};

class KUV_EXPORT CkuvSqliteCommonQueryHelper {
public:
    typedef CkuvMultiAny (*Converter)(sqlite3_stmt *, int);

    // All remaining rows of a prepared, bound statement; resets it but does
    // not finalize it. A step error ends the reading and gives an empty pointer
    // (the code in *stepResult when given).
    static CkuvSqliteQueryResult buildCommonQuery(sqlite3_stmt *stmt, int *stepResult = nullptr);

    static std::unordered_map<int, Converter> m_valmap;
};

class KUV_EXPORT CkuvSqliteJsonHelper {
public:
    // Writes one cell; false when the writer refused the value.
    typedef bool (*Builder)(rapidjson::Writer<rapidjson::StringBuffer> &, sqlite3_stmt *, int);

    static std::unordered_map<int, Builder> m_builderMap;
};

} // namespace Zarvik
