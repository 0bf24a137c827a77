#pragma once
// The sqlite mirror "kuvmem.db" of the memory storage: one row per data item
// in the table "kuv", written from queued blocks by a worker thread.

#include "database/kuvsqlitedb.h"
#include "datastorage/kuvabstractdatastorage.h"
#include "kernel/thread/kuvmutex.h"
#include "kernel/kuvobject.h"
#include "kernel/thread/kuvthread.h"
#include "kernel/kuvtimer.h"

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Zarvik {

struct tagDBBlock {
    // Rebuild: drop, create and fill the table from `rows` (items unused).
    enum Operation { Insert = 0, Update = 1, Delete = 2, Rebuild = 3 };
    unsigned int operation = Insert;
    std::vector<tagStorageData> items;
    std::shared_ptr<const std::vector<tagStorageData>> rows;
};

class CkuvMemoryDB;

// Runs the event loop that drives the mirror's 1000 ms timer.
class KUV_EXPORT CkuvMeoryDBWorkThread : public CkuvThread {
public:
    explicit CkuvMeoryDBWorkThread(CkuvMemoryDB *db);

protected:
    void run() override;

private:
    CkuvMemoryDB *m_db;
};

class KUV_EXPORT CkuvMemoryDB : public CkuvObject {
public:
    enum { MaxBlocks = 100, SyncInterval = 1000 };

    explicit CkuvMemoryDB(CkuvObject *parent = nullptr);
    // The same on another file, and with another tick (0: no worker at all).
    CkuvMemoryDB(const std::string &path, CkuvObject *parent, int interval = SyncInterval);
    ~CkuvMemoryDB() override;

    bool createMemoryDBTable();
    bool dropMemoryDBTable();
    // Whether the table stood after the last operation on it, or a rebuild
    // is queued; answers at once, even while the mirror writes.
    bool hasMemoryDBTable() const;
    // Drop, create and fill in one transaction: on failure the old table stays.
    // A rebuild queued by rebuildLater() is written first.
    bool rebuild(const std::vector<tagStorageData> &records);
    // The same without waiting for the file: the rebuild is queued ahead of
    // every block pushed after it and written at once by a thread of its
    // own; a failure is reported and leaves the old table, as with
    // rebuild(). Without a worker (interval 0) it is written here and now.
    void rebuildLater(std::shared_ptr<const std::vector<tagStorageData>> records);

    bool insertData(const tagStorageData &record);
    bool insertDatas(const std::vector<tagStorageData> &records);
    void updateValue(unsigned int id, const CkuvVariant &value);
    bool updateValues(const std::vector<unsigned int> &ids, const std::vector<CkuvVariant> &values);
    bool updateDatas(const std::vector<tagStorageData> &records);
    bool deleteData(unsigned int id);
    bool deleteDatas(const std::vector<unsigned int> &ids);
    bool deleteDatas(const std::vector<tagStorageData> &records);
    // The rows of the table; a queued rebuild is written first.
    std::vector<tagStorageData> loadMemoryDB() const;

    bool canConvert(int from, int to) const;

    // False when the queue already holds MaxBlocks blocks: the block is not taken.
    bool push(const tagDBBlock &block);
    tagDBBlock pop() const;
    bool isEmpty() const;
    int count() const;
    // Writes every queued block, oldest first, each in its own transaction. A
    // block that fails goes back to the front with the ones after it, for the
    // next tick. True when the queue was drained.
    bool sync();

    // The result code of the last sqlite call.
    int lastResult() const;
    CkuvSqliteDB *sqliteDB() const { return m_sqliteDB; }

private:
    friend class CkuvMeoryDBWorkThread;
    void init(const std::string &path, int interval);
    // stop: the rebuild thread's; it ends the work at the next step (a block,
    // a row of a rebuild) once set, leaving what is not written queued.
    bool syncUntil(const std::atomic<bool> *stop);
    static bool goOn(const std::atomic<bool> *stop);
    bool writeBlock(const tagDBBlock &block, const std::atomic<bool> *stop = nullptr);
    bool rebuildNow(const std::vector<tagStorageData> &records, const std::atomic<bool> *stop = nullptr);
    // Writes the queued blocks when a rebuild is among them, so that what
    // follows reads or replaces the rebuilt table.
    void finishRebuild() const;
    void joinRebuilder();
    // BEGIN IMMEDIATE, body, COMMIT; ROLLBACK when the body or COMMIT fails.
    // A body that fails once stop is set was stopped: rolled back, not reported.
    bool inTransaction(const std::function<bool()> &body, const std::atomic<bool> *stop = nullptr);
    void reportFailure(const std::string &what, int sysErrno = 0);
    static int openErrno(const std::string &path);
    bool updateValuesUnlocked(const std::vector<unsigned int> &ids, const std::vector<CkuvVariant> &values);
    bool insertUnlocked(const std::vector<tagStorageData> &records, const std::atomic<bool> *stop = nullptr);
    bool createUnlocked();
    bool hasTableUnlocked() const;
    void refreshHasTable();
    bool deleteUnlocked(const std::vector<unsigned int> &ids);
    bool updateDatasUnlocked(const std::vector<tagStorageData> &records);
    int bindValues(sqlite3_stmt *stmt, int slot, const tagStorageData &record) const;
    int bindValue(sqlite3_stmt *stmt, int slot, const CkuvVariant &value, int form) const;
    int formOf(const CkuvVariant &value) const;

    CkuvSqliteDB *m_sqliteDB;
    CkuvMeoryDBWorkThread *m_thread;
    CkuvThread *m_rebuilder = nullptr; // under m_blockMutex; the thread of rebuildLater()
    mutable std::atomic<int> m_rebuildsQueued{0}; // rebuild blocks in the queue or being written
    std::atomic<bool> m_ending{false};           // set first by the destructor; stops the rebuild thread
    CkuvTimer *m_timer; // lives in the worker thread, made and stopped there
    int m_interval;
    mutable std::deque<tagDBBlock> m_blocks;
    mutable CkuvMutex m_blockMutex;
    mutable CkuvMutex m_dbMutex;
    CkuvMutex m_syncMutex;
    std::string m_path;
    // Under m_dbMutex: a failure has been reported and no write went through
    // since; the text of the failing update.
    bool m_failing = false;
    std::string m_failedWrite;
    std::atomic<bool> m_hasTable{false}; // refreshed under m_dbMutex by every operation that may change it
};

} // namespace Zarvik
