// Threads: the worker thread runs sync() every tick, the rebuild thread once
// after rebuildLater() (stopping at its next step once the destructor
// starts); the storage's thread pushes blocks. The block queue,
// the database handle and the sync cycle each have their own lock, and no
// slot or handler runs under any of them.

#include "datastorage/kuvmemorydb.h"
#include "datastorage/kuvmemorydb_p.h"

#include "database/kuvsqlitedboperator.h"
#include "datastorage/kuvstoragerow_p.h"
#include "kernel/kuvconnection.h"
#include "kernel/platform/kuvfileio.h"
#include "kernel/platform/kuvplatform.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace Zarvik {

namespace {

const char *const kTable = "kuv";

// The connection's statement, prepared under its lock and finalized on every path.
struct Statement {
    CkuvSqliteDBLocker locker;
    sqlite3_stmt *stmt = nullptr;
    bool prepared;
    CkuvSqliteStatementFinalizer finalizer;
    Statement(CkuvSqliteDB *db, const char *sql)
        : locker(*db), prepared(db->m_db && db->prepare(sql)), finalizer(db)
    {
        stmt = prepared ? db->m_stmt : nullptr;
        if (!db->m_db)
            db->m_result = SQLITE_MISUSE;
    }
    bool ok() const { return prepared && stmt; }
};

// SQLITE_STATIC only for a text that outlives the statement's use of it.
int bindText(sqlite3_stmt *stmt, int slot, const std::string &text, sqlite3_destructor_type keep = SQLITE_TRANSIENT)
{
    if (text.empty())
        return sqlite3_bind_null(stmt, slot);
    return sqlite3_bind_text(stmt, slot, text.data(), int(text.size()), keep);
}

// Writes the queued blocks, a rebuild first, once. It yields to every other
// thread of the program: the GUI thread's start-up goes first, also on a
// panel with one core.
class RebuildThread : public CkuvThread {
public:
    explicit RebuildThread(std::function<void()> body) : CkuvThread(nullptr), m_body(std::move(body)) {}

protected:
    void run() override
    {
        kuv_lower_thread_priority();
        m_body();
    }

private:
    std::function<void()> m_body;
};

std::atomic<void (*)(const std::atomic<bool> *)> rebuildStepHook{nullptr};

} // namespace

void kuvSetMirrorRebuildStepHook(void (*hook)(const std::atomic<bool> *ending)) { rebuildStepHook = hook; }

bool CkuvMemoryDB::goOn(const std::atomic<bool> *stop)
{
    if (!stop)
        return true;
    if (auto hook = rebuildStepHook.load())
        hook(stop);
    return !stop->load();
}

CkuvMeoryDBWorkThread::CkuvMeoryDBWorkThread(CkuvMemoryDB *db) : CkuvThread(nullptr), m_db(db)
{
    storeherits("CkuvMeoryDBWorkThread");
}

void CkuvMeoryDBWorkThread::run()
{
    // The timer is made, run and stopped on this thread, so it never has to
    // be stopped from another one.
    CkuvTimer *timer = new CkuvTimer(nullptr);
    CkuvMemoryDB *db = m_db;
    CkuvConnection::connection(timer, "timeOut()", nullptr, [db] { db->sync(); });
    timer->start(db->m_interval);
    db->m_timer = timer;
    exec();
    timer->stop();
    db->m_timer = nullptr;
    delete timer;
}

CkuvMemoryDB::CkuvMemoryDB(CkuvObject *parent) : CkuvObject(parent)
{
    init("kuvmem.db", SyncInterval);
}

CkuvMemoryDB::CkuvMemoryDB(const std::string &path, CkuvObject *parent, int interval) : CkuvObject(parent)
{
    init(path, interval);
}

void CkuvMemoryDB::init(const std::string &path, int interval)
{
    storeherits("CkuvMemoryDB");
    m_interval = interval;
    m_timer = nullptr;
    m_thread = nullptr;
    m_path = path;
    m_sqliteDB = new CkuvSqliteDB;
    m_sqliteDB->open(path);
    if (m_sqliteDB->m_db)
        sqlite3_busy_timeout(m_sqliteDB->m_db, 200);
    {
        CkuvMutexLocker<CkuvMutex> l(&m_dbMutex);
        if (m_sqliteDB->m_result != SQLITE_OK)
            reportFailure("CkuvMemoryDB: cannot open the mirror", openErrno(path));
        refreshHasTable();
    }
    if (interval > 0) {
        m_thread = new CkuvMeoryDBWorkThread(this);
        m_thread->start();
    }
}

CkuvMemoryDB::~CkuvMemoryDB()
{
    // A rebuild thread under way stops at its next step and leaves its
    // blocks to the last sync below: on busy cores it runs at the lowest
    // priority, and nothing waits for it longer than that step.
    m_ending = true;
    if (m_thread) {
        // Quit the loop and join: a running write finishes first. A quit
        // asked for before the loop starts is kept by the thread.
        m_thread->exit();
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
    joinRebuilder();
    // A last sync on this thread, with the worker gone: the blocks queued
    // since its last tick (up to a second of writes) reach the file.
    if (!sync())
        kuvDebug("CkuvMemoryDB::~CkuvMemoryDB: %d blocks not written to the mirror: %s", count(),
                 sqlite3_errstr(lastResult()));
    {
        CkuvMutexLocker<CkuvMutex> l(&m_dbMutex);
        delete m_sqliteDB;
        m_sqliteDB = nullptr;
    }
}

int CkuvMemoryDB::lastResult() const
{
    return m_sqliteDB->m_result;
}

// A mirror that cannot be written (a full disk, a read-only folder) fails on
// every tick: it is said once, with the file and the reason, and again only
// after a write has gone through.
void CkuvMemoryDB::reportFailure(const std::string &what, int sysErrno)
{
    if (m_failing)
        return;
    m_failing = true;
    const int rc = m_sqliteDB->m_result;
    std::string reason = sqlite3_errstr(rc);
    if (sysErrno == 0 && m_sqliteDB->m_db)
        sysErrno = sqlite3_system_errno(m_sqliteDB->m_db);
    if (sysErrno != 0)
        reason += std::string(" (") + std::strerror(sysErrno) + ")";
    kuvDebug("%s: %s: %s; the mirror is not written until this is mended", what.c_str(), m_path.c_str(),
             reason.c_str());
}

// Why the file cannot be opened for writing: sqlite's own errno is that of
// its last attempt, a read-only open, which hides a folder without write
// permission behind "No such file or directory".
int CkuvMemoryDB::openErrno(const std::string &path)
{
    int fd = kuv_open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
    if (fd >= 0) {
        ::close(fd);
        kuv_unlink(path.c_str());
        return 0;
    }
    if (errno != EEXIST)
        return errno;
    fd = kuv_open(path.c_str(), O_RDWR, 0);
    if (fd >= 0) {
        ::close(fd);
        return 0;
    }
    return errno;
}

bool CkuvMemoryDB::inTransaction(const std::function<bool()> &body, const std::atomic<bool> *stop)
{
    m_failedWrite.clear();
    CkuvSqliteTransaction transaction(m_sqliteDB);
    if (!transaction.isActive()) {
        reportFailure("CkuvMemoryDB: cannot write the mirror");
        return false;
    }
    if (!body()) {
        // Keep the code of the statement that failed, not the ROLLBACK's.
        const int rc = m_sqliteDB->m_result;
        transaction.rollback();
        m_sqliteDB->m_result = rc;
        if (stop && stop->load())
            return false; // stopped, not failed
        // The record's own line comes at every failure; the file and the
        // reason follow it once, until a write goes through.
        if (!m_failedWrite.empty())
            kuvDebug("%s", m_failedWrite.c_str());
        reportFailure("CkuvMemoryDB: cannot write the mirror");
        return false;
    }
    if (!transaction.commit()) {
        reportFailure("CkuvMemoryDB: cannot write the mirror");
        return false;
    }
    m_failing = false;
    return true;
}

bool CkuvMemoryDB::createUnlocked()
{
    CkuvSqliteDBOperator op(m_sqliteDB);
    op.selectTable(kTable);
    if (!op.isValid())
        return false;
    static const tagSqliteField fields[] = {
        {"ID", SqliteInteger, 3},     {"NameID", SqliteText, 0},    {"CommSource", SqliteInteger, 0},
        {"RW", SqliteInteger, 0},     {"Block", SqliteInteger, 0},  {"ValueT", SqliteInteger, 0},
        {"Value", SqliteNumeric, 0},  {"DefValue", SqliteNumeric, 0}, {"Max", SqliteNumeric, 0},
        {"Min", SqliteNumeric, 0},    {"Unit", SqliteInteger, 0},   {"CUnit", SqliteInteger, 0}};
    const std::string sql = std::string("CREATE TABLE IF NOT EXISTS ") + kTable + "( " +
                            op.sub_combine_sqlstr_helper(fields[0], fields[1], fields[2], fields[3], fields[4],
                                                         fields[5], fields[6], fields[7], fields[8], fields[9],
                                                         fields[10], fields[11]) +
                            " );";
    return op.execute_helper(sql);
}

bool CkuvMemoryDB::createMemoryDBTable()
{
    CkuvMutexLocker<CkuvMutex> l(&m_dbMutex);
    const bool done = createUnlocked();
    refreshHasTable();
    return done;
}

bool CkuvMemoryDB::dropMemoryDBTable()
{
    CkuvMutexLocker<CkuvMutex> l(&m_dbMutex);
    const bool done = m_sqliteDB->exec("DROP TABLE kuv");
    refreshHasTable();
    return done;
}

bool CkuvMemoryDB::hasTableUnlocked() const
{
    CkuvSqliteDBOperator op(m_sqliteDB);
    if (!op.isValid())
        return false;
    for (const std::string &name : op.tables())
        if (name == kTable)
            return true;
    return false;
}

void CkuvMemoryDB::refreshHasTable()
{
    // Keeps the result code of the operation that came before.
    const int rc = m_sqliteDB->m_result;
    m_hasTable = hasTableUnlocked();
    m_sqliteDB->m_result = rc;
}

bool CkuvMemoryDB::hasMemoryDBTable() const
{
    return m_hasTable || m_rebuildsQueued > 0;
}

bool CkuvMemoryDB::rebuild(const std::vector<tagStorageData> &records)
{
    finishRebuild();
    return rebuildNow(records);
}

void CkuvMemoryDB::rebuildLater(std::shared_ptr<const std::vector<tagStorageData>> records)
{
    KUV_ASSERT(records);
    if (!m_thread) {
        rebuild(*records);
        return;
    }
    joinRebuilder();
    tagDBBlock block;
    block.operation = tagDBBlock::Rebuild;
    block.rows = std::move(records);
    CkuvThread *rebuilder = new RebuildThread([this] { syncUntil(&m_ending); });
    {
        // Counted before it is queued: the table is reported from now on.
        ++m_rebuildsQueued;
        CkuvMutexLocker<CkuvMutex> l(&m_blockMutex);
        m_blocks.push_back(std::move(block));
        m_rebuilder = rebuilder;
    }
    rebuilder->start();
}

void CkuvMemoryDB::finishRebuild() const
{
    if (m_rebuildsQueued > 0)
        const_cast<CkuvMemoryDB *>(this)->sync();
}

void CkuvMemoryDB::joinRebuilder()
{
    CkuvThread *rebuilder;
    {
        CkuvMutexLocker<CkuvMutex> l(&m_blockMutex);
        rebuilder = m_rebuilder;
        m_rebuilder = nullptr;
    }
    if (rebuilder) {
        rebuilder->wait();
        delete rebuilder;
    }
}

bool CkuvMemoryDB::rebuildNow(const std::vector<tagStorageData> &records, const std::atomic<bool> *stop)
{
    CkuvMutexLocker<CkuvMutex> l(&m_dbMutex);
    const bool done = inTransaction(
        [&] {
            return (!hasTableUnlocked() || m_sqliteDB->exec("DROP TABLE kuv")) && createUnlocked() &&
                   insertUnlocked(records, stop);
        },
        stop);
    refreshHasTable();
    return done;
}

bool CkuvMemoryDB::canConvert(int from, int to) const
{
    if (from == to)
        return true;
    switch (to) {
    case CkuvVariant::Int:
        return from == CkuvVariant::Char || from == CkuvVariant::Bool;
    case CkuvVariant::UInt:
        return from == CkuvVariant::Bool;
    case CkuvVariant::LongLong:
        return from == CkuvVariant::Char || from == CkuvVariant::Bool || from == CkuvVariant::Int ||
               from == CkuvVariant::UInt;
    case CkuvVariant::ULongLong:
        return from == CkuvVariant::Bool || from == CkuvVariant::UInt;
    case CkuvVariant::Double:
        return true;
    case CkuvVariant::Char:
        return from == CkuvVariant::Bool;
    case CkuvVariant::StdString:
    case CkuvVariant::String:
        // Dictionary texts arrive as CkuvString; they are kept as text too.
        return from == CkuvVariant::StdString || from == CkuvVariant::String;
    default:
        return false;
    }
}

int CkuvMemoryDB::formOf(const CkuvVariant &value) const
{
    const int type = value.type();
    for (int form : {int(CkuvVariant::LongLong), int(CkuvVariant::ULongLong), int(CkuvVariant::StdString)})
        if (canConvert(type, form))
            return form;
    return CkuvVariant::Double;
}

int CkuvMemoryDB::bindValue(sqlite3_stmt *stmt, int slot, const CkuvVariant &value, int form) const
{
    switch (form) {
    case CkuvVariant::LongLong:
        return sqlite3_bind_int64(stmt, slot, value.toLongLong());
    case CkuvVariant::ULongLong:
        return sqlite3_bind_int64(stmt, slot, sqlite3_int64(value.toULongLong()));
    case CkuvVariant::StdString:
        return bindText(stmt, slot, value.toStdString());
    default:
        return sqlite3_bind_double(stmt, slot, value.toDouble());
    }
}

int CkuvMemoryDB::bindValues(sqlite3_stmt *stmt, int slot, const tagStorageData &r) const
{
    const int form = formOf(r.Value);
    int rc = SQLITE_OK;
    for (const CkuvVariant *v : {&r.Value, &r.DefValue, &r.Max, &r.Min})
        if (rc == SQLITE_OK)
            rc = bindValue(stmt, slot++, *v, form);
    return rc;
}

bool CkuvMemoryDB::insertUnlocked(const std::vector<tagStorageData> &records, const std::atomic<bool> *stop)
{
    Statement s(m_sqliteDB, "REPLACE INTO kuv ( ID, NameID, CommSource, RW, Block, ValueT, Value, DefValue, "
                                  "Max, Min, Unit, CUnit )  VALUES (  ?,  ?,  ?,  ?,  ?,  ?,  ?,  ?,  ?,  ?,  ?,  ? );");
    if (!s.ok())
        return false;
    for (const tagStorageData &r : records) {
        if (!goOn(stop))
            return false;
        int rc = sqlite3_bind_int64(s.stmt, 1, sqlite3_int64(r.ID));
        if (rc == SQLITE_OK)
            rc = bindText(s.stmt, 2, r.NameID, SQLITE_STATIC); // the records outlive the statement
        int slot = 3;
        for (unsigned char field : {r.CommSource, r.RW, r.Block, r.ValueT})
            if (rc == SQLITE_OK)
                rc = sqlite3_bind_int(s.stmt, slot++, field);
        if (rc == SQLITE_OK)
            rc = bindValues(s.stmt, 7, r);
        if (rc == SQLITE_OK)
            rc = sqlite3_bind_int(s.stmt, 11, 0);
        if (rc == SQLITE_OK)
            rc = sqlite3_bind_int(s.stmt, 12, 0);
        if (rc == SQLITE_OK)
            rc = sqlite3_step(s.stmt);
        sqlite3_reset(s.stmt);
        m_sqliteDB->m_result = rc;
        if (rc != SQLITE_DONE)
            return false;
    }
    return true;
}

bool CkuvMemoryDB::insertData(const tagStorageData &record)
{
    return insertDatas({record});
}

bool CkuvMemoryDB::insertDatas(const std::vector<tagStorageData> &records)
{
    if (records.empty())
        return true;
    CkuvMutexLocker<CkuvMutex> l(&m_dbMutex);
    return inTransaction([&] { return insertUnlocked(records); });
}

void CkuvMemoryDB::updateValue(unsigned int id, const CkuvVariant &value)
{
    if (value.isNull())
        return;
    std::string text;
    switch (formOf(value)) {
    case CkuvVariant::LongLong:
        text = std::to_string(value.toLongLong());
        break;
    case CkuvVariant::ULongLong:
        text = std::to_string(value.toULongLong());
        break;
    case CkuvVariant::StdString:
        text = CkuvSqliteDBOperator::quoted(value.toStdString());
        break;
    default:
        text = CkuvSqliteDBOperator::doubleText(value.toDouble());
    }
    CkuvMutexLocker<CkuvMutex> l(&m_dbMutex);
    m_sqliteDB->exec("UPDATE kuv SET Value = " + text + " WHERE ID = " + std::to_string(id) + " ;");
}

bool CkuvMemoryDB::updateValues(const std::vector<unsigned int> &ids, const std::vector<CkuvVariant> &values)
{
    if (ids.size() != values.size() || ids.empty())
        return ids.size() == values.size();
    CkuvMutexLocker<CkuvMutex> l(&m_dbMutex);
    return inTransaction([&] { return updateValuesUnlocked(ids, values); });
}

bool CkuvMemoryDB::updateValuesUnlocked(const std::vector<unsigned int> &ids, const std::vector<CkuvVariant> &values)
{
    Statement s(m_sqliteDB, "UPDATE kuv SET Value=?  WHERE ID = ?  ;");
    if (!s.ok())
        return false;
    for (size_t i = 0; i < ids.size(); ++i) {
        if (values[i].isNull())
            continue;
        int rc = bindValue(s.stmt, 1, values[i], formOf(values[i]));
        if (rc == SQLITE_OK)
            rc = sqlite3_bind_int64(s.stmt, 2, sqlite3_int64(ids[i]));
        if (rc == SQLITE_OK)
            rc = sqlite3_step(s.stmt);
        sqlite3_reset(s.stmt);
        m_sqliteDB->m_result = rc;
        if (rc != SQLITE_DONE)
            return false;
    }
    return true;
}

bool CkuvMemoryDB::updateDatasUnlocked(const std::vector<tagStorageData> &records)
{
    Statement s(m_sqliteDB, "UPDATE kuv SET CommSource=?, RW=?, Block=?, ValueT=?, Value=?, DefValue=?, "
                                  "Max=?, Min=?, Unit=?, CUnit=?  WHERE ID = ?  ;");
    if (!s.ok())
        return false;
    for (const tagStorageData &r : records) {
        int rc = SQLITE_OK;
        int slot = 1;
        for (unsigned char field : {r.CommSource, r.RW, r.Block, r.ValueT})
            if (rc == SQLITE_OK)
                rc = sqlite3_bind_int(s.stmt, slot++, field);
        if (rc == SQLITE_OK)
            rc = bindValues(s.stmt, 5, r);
        if (rc == SQLITE_OK)
            rc = sqlite3_bind_int(s.stmt, 9, 0);
        if (rc == SQLITE_OK)
            rc = sqlite3_bind_int(s.stmt, 10, 0);
        if (rc == SQLITE_OK)
            rc = sqlite3_bind_int64(s.stmt, 11, sqlite3_int64(r.ID));
        if (rc == SQLITE_OK)
            rc = sqlite3_step(s.stmt);
        sqlite3_reset(s.stmt);
        m_sqliteDB->m_result = rc;
        if (rc != SQLITE_DONE) {
            m_failedWrite = "Update Failed: " + std::to_string(r.ID);
            return false;
        }
    }
    return true;
}

bool CkuvMemoryDB::updateDatas(const std::vector<tagStorageData> &records)
{
    if (records.empty())
        return true;
    CkuvMutexLocker<CkuvMutex> l(&m_dbMutex);
    return inTransaction([&] { return updateDatasUnlocked(records); });
}

bool CkuvMemoryDB::deleteData(unsigned int id)
{
    CkuvMutexLocker<CkuvMutex> l(&m_dbMutex);
    Statement s(m_sqliteDB, "DELETE FROM kuv WHERE ID=?;");
    if (!s.ok())
        return false;
    int rc = sqlite3_bind_int64(s.stmt, 1, sqlite3_int64(id));
    if (rc == SQLITE_OK)
        rc = sqlite3_step(s.stmt);
    m_sqliteDB->m_result = rc;
    return rc == SQLITE_DONE;
}

bool CkuvMemoryDB::deleteUnlocked(const std::vector<unsigned int> &ids)
{
    std::string sql = "DELETE FROM kuv WHERE ID in ( ";
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i)
            sql += " ,";
        sql += std::to_string(ids[i]);
    }
    sql += " );";
    return m_sqliteDB->exec(sql);
}

bool CkuvMemoryDB::deleteDatas(const std::vector<unsigned int> &ids)
{
    if (ids.empty())
        return true;
    CkuvMutexLocker<CkuvMutex> l(&m_dbMutex);
    return deleteUnlocked(ids);
}

bool CkuvMemoryDB::deleteDatas(const std::vector<tagStorageData> &records)
{
    std::vector<unsigned int> ids;
    ids.reserve(records.size());
    for (const tagStorageData &r : records)
        ids.push_back(r.ID);
    return deleteDatas(ids);
}

std::vector<tagStorageData> CkuvMemoryDB::loadMemoryDB() const
{
    finishRebuild();
    std::vector<tagStorageData> result;
    CkuvMutexLocker<CkuvMutex> l(&m_dbMutex);
    Statement s(m_sqliteDB, "SELECT * FROM kuv ;");
    if (!s.ok())
        return result;
    int rc;
    while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
        tagStorageData r;
        if (kuvReadStorageRow(s.stmt, false, r))
            result.push_back(std::move(r));
    }
    m_sqliteDB->m_result = rc;
    return result;
}

bool CkuvMemoryDB::push(const tagDBBlock &block)
{
    CkuvMutexLocker<CkuvMutex> l(&m_blockMutex);
    if (m_blocks.size() >= MaxBlocks)
        return false;
    m_blocks.push_back(block);
    return true;
}

tagDBBlock CkuvMemoryDB::pop() const
{
    CkuvMutexLocker<CkuvMutex> l(&m_blockMutex);
    KUV_ASSERT(!m_blocks.empty());
    tagDBBlock block = std::move(m_blocks.front());
    m_blocks.pop_front();
    if (block.operation == tagDBBlock::Rebuild)
        --m_rebuildsQueued;
    return block;
}

bool CkuvMemoryDB::isEmpty() const
{
    CkuvMutexLocker<CkuvMutex> l(&m_blockMutex);
    return m_blocks.empty();
}

int CkuvMemoryDB::count() const
{
    CkuvMutexLocker<CkuvMutex> l(&m_blockMutex);
    return int(m_blocks.size());
}

bool CkuvMemoryDB::writeBlock(const tagDBBlock &block, const std::atomic<bool> *stop)
{
    switch (block.operation) {
    case tagDBBlock::Insert:
        return insertDatas(block.items);
    case tagDBBlock::Update:
        return updateDatas(block.items);
    case tagDBBlock::Delete:
        kuvDebug("block size: %zu", block.items.size());
        return deleteDatas(block.items);
    case tagDBBlock::Rebuild:
        // Tried once, as rebuild() is: a failure has been reported and the
        // previous table stays.
        // A stopped rebuild stays queued for the next writer.
        if (!rebuildNow(*block.rows, stop) && stop && stop->load())
            return false;
        --m_rebuildsQueued;
        return true;
    default:
        return true;
    }
}

bool CkuvMemoryDB::sync() { return syncUntil(nullptr); }

bool CkuvMemoryDB::syncUntil(const std::atomic<bool> *stop)
{
    // One writer at a time, so blocks reach the file in the order pushed.
    CkuvMutexLocker<CkuvMutex> writer(&m_syncMutex);
    std::deque<tagDBBlock> taken;
    {
        CkuvMutexLocker<CkuvMutex> l(&m_blockMutex);
        taken.swap(m_blocks);
    }
    while (!taken.empty()) {
        if (!goOn(stop) || !writeBlock(taken.front(), stop)) {
            // Nothing of this block reached the file: keep it, in order, before
            // anything pushed meanwhile.
            CkuvMutexLocker<CkuvMutex> l(&m_blockMutex);
            for (auto it = taken.rbegin(); it != taken.rend(); ++it)
                m_blocks.push_front(std::move(*it));
            return false;
        }
        taken.pop_front();
    }
    return true;
}

} // namespace Zarvik
