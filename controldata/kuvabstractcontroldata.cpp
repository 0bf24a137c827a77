/*
 * Supplies the common ground of the control-data classes: one database connection, a flag telling
 * whether writes currently fail, and a do-nothing answer for each log operation. A derived class
 * overrides the group of operations it stores and inherits the neutral answers for the others.
 * Writes go through execute, which clears the flag on success, or through executePlain, which
 * leaves it alone. A caller that sees a write fail passes a message to reportStoreFailure, which
 * sets the flag. The flag belongs to the process, not to one object, so a row written by one log
 * also ends a failure reported by another.
 */
#include "controldata/kuvabstractcontroldata.h"

#include "database/kuvdbfactory.h"
#include "kernel/file/kuvdir.h"

#include <atomic>

namespace Zarvik {

CkuvAbstractControlData::CkuvAbstractControlData(CkuvObject *parent) : CkuvObject(parent), m_db(database())
{
    // A derived constructor runs after this one and puts its own name here, as CkuvAlarmData does.
    m_className = "CkuvAbstractControlData";
    storeherits("CkuvAbstractControlData");
}

CkuvAbstractControlData::~CkuvAbstractControlData() = default;

CkuvSqliteDB *CkuvAbstractControlData::database()
{
    // The name carries no folder, which is why reportStoreFailure falls back on the current path
    // when sqlite cannot name the file.
    return CkuvDBFactory::get(CkuvDBFactory::FileDatabase, "database.db");
}

namespace {
// Set by the first failure after a success; read by the GUI thread.
std::atomic<bool> failing{false};
} // namespace

bool CkuvAbstractControlData::executePlain(const char *sql) const
{
    // Success here does not call storeWorked: creating or emptying a table is no proof that rows
    // can be written again.
    return m_db->exec(sql);
}

// Reads only the atomic flag and takes no connection lock, so the screen does not wait for a
// running statement.
bool CkuvAbstractControlData::storeFailed() { return failing.load(); }

void CkuvAbstractControlData::storeWorked()
{
    // This runs after every successful execute, so the cheap read spares a write to the shared
    // flag while nothing is wrong.
    if (failing.load(std::memory_order_relaxed))
        failing.store(false);
}

void CkuvAbstractControlData::reportStoreFailure(const char *what) const
{
    failing.store(true);
    kuvDebug("%s", what);
    // sqlite's message text belongs to the connection and a later call may overwrite it, so the
    // lock is held until the lines are printed. The lock is recursive, so a caller may already
    // hold it.
    CkuvSqliteDBLocker locker(*m_db);
    // "main" is sqlite's name for the database file the connection was opened with. A connection
    // that never opened has no handle to ask.
    const char *file = m_db->m_db ? sqlite3_db_filename(m_db->m_db, "main") : nullptr;
    const char *reason = m_db->m_db ? sqlite3_errmsg(m_db->m_db) : "the database is not open";
    const std::string who = className();
    // sqlite gives a null or empty name for a database without a file, so both are tested.
    if (file && *file)
        kuvDebug("%s: %s: %s", who.c_str(), file, reason);
    else
        kuvDebug("%s: %s/database.db: %s", who.c_str(), CkuvDir::currentPath().toStdString().c_str(), reason);
}

// The defaults answer false, so a caller learns that nothing was stored. In C++ overriding one
// overload of addErrorLog or fixedErrorLog hides the others in the derived class, unless it
// declares them too.
bool CkuvAbstractControlData::addErrorLog(unsigned int, unsigned short, unsigned short) { return false; }
bool CkuvAbstractControlData::clearErrorLog() { return false; }
// The count is 0 and not InvalidCount: a log that is not kept looks empty rather than unreadable.
unsigned int CkuvAbstractControlData::errorLogCount() const { return 0; }
tagErrorData CkuvAbstractControlData::currentErrorLog() const { return tagErrorData(); }
tagErrorData CkuvAbstractControlData::errorLog(unsigned int) const { return tagErrorData(); }
std::vector<tagErrorData> CkuvAbstractControlData::errorLogs(unsigned int, unsigned int) const { return {}; }
bool CkuvAbstractControlData::fixedErrorLog(tagErrorData *) { return false; }
bool CkuvAbstractControlData::addErrorLog(tagErrorData *) { return false; }
bool CkuvAbstractControlData::fixedErrorLog(unsigned int, unsigned short) { return false; }

bool CkuvAbstractControlData::addMoniLog() { return false; }
bool CkuvAbstractControlData::clearMoniLog() { return false; }
unsigned int CkuvAbstractControlData::moniLogCount() const { return 0; }
tagMoniData CkuvAbstractControlData::currentMoniLog() const { return tagMoniData(); }
tagMoniData CkuvAbstractControlData::moniLog(unsigned int) const { return tagMoniData(); }
std::vector<tagMoniData> CkuvAbstractControlData::moniLogs(unsigned int, unsigned int) const { return {}; }

bool CkuvAbstractControlData::addCurveLog(unsigned int, const tagCurveData &) { return false; }
unsigned int CkuvAbstractControlData::currentCurveLogCount(unsigned int) const { return 0; }
unsigned int CkuvAbstractControlData::curveLogCount(unsigned int, int) const { return 0; }
tagCurveData CkuvAbstractControlData::currentCurveLog(unsigned int) const { return tagCurveData(); }
std::vector<tagCurveData> CkuvAbstractControlData::currentCurveLogs(unsigned int, unsigned int, unsigned int) const
{
    return {};
}
std::vector<tagCurveData> CkuvAbstractControlData::curveLogs(unsigned int, unsigned int) const { return {}; }
unsigned int CkuvAbstractControlData::curveLogsCount(unsigned int) const { return 0; }
bool CkuvAbstractControlData::clearCurveLogs(unsigned int) { return false; }
bool CkuvAbstractControlData::saveCurveLog(unsigned int) { return false; }

bool CkuvAbstractControlData::addRecordLog(const tagRecordData &) { return false; }
bool CkuvAbstractControlData::clearRecordLog() { return false; }
unsigned int CkuvAbstractControlData::recordLogCount() const { return 0; }
tagRecordData CkuvAbstractControlData::currentRecordLog() const { return tagRecordData(); }
tagRecordData CkuvAbstractControlData::recordLog(unsigned int) const { return tagRecordData(); }
std::vector<tagRecordData> CkuvAbstractControlData::recordLogs(unsigned int, unsigned int) const { return {}; }

bool CkuvAbstractControlData::addUserLog(const tagUserData &) { return false; }
bool CkuvAbstractControlData::deleteUserLog(const std::string &) { return false; }
tagUserData CkuvAbstractControlData::userLog(const std::string &) const { return tagUserData(); }
bool CkuvAbstractControlData::modifyUserLog(const tagUserData &) { return false; }
unsigned int CkuvAbstractControlData::userLogCount() const { return 0; }
// The same text that CkuvAlarmData writes into the UserID of the alarms it raises itself.
std::string CkuvAbstractControlData::loginUser() const { return "NOLOGIN"; }
bool CkuvAbstractControlData::logout() const { return false; }
int CkuvAbstractControlData::login(const std::string &, const std::string &) { return -1; }

bool CkuvAbstractControlData::addMoldHDRLog(const tagMoldHDR &) { return false; }
bool CkuvAbstractControlData::modifyMoldHDRLog(const tagMoldHDR &) { return false; }
unsigned int CkuvAbstractControlData::moldHDRLogCount() { return 0; }
tagMoldHDR CkuvAbstractControlData::moldHDRLog(unsigned int) const { return tagMoldHDR(); }
std::vector<tagMoldHDR> CkuvAbstractControlData::moldHDRLogs(unsigned int, unsigned int) { return {}; }
bool CkuvAbstractControlData::restoreMoldHDRLog(const std::string &) { return false; }
bool CkuvAbstractControlData::deleteMoldHDRLog(const std::string &) { return false; }
bool CkuvAbstractControlData::addMoldLog(const std::string &) { return false; }
bool CkuvAbstractControlData::restoreMoldLog(const std::string &) { return false; }
bool CkuvAbstractControlData::deleteMoldLog(const std::string &) { return false; }

bool CkuvAbstractControlData::addCustomLog(void *) { return false; }
bool CkuvAbstractControlData::deleteCustomLog(void *) { return false; }
bool CkuvAbstractControlData::clearCustomLog() { return false; }
unsigned int CkuvAbstractControlData::customLogCount() const { return 0; }
bool CkuvAbstractControlData::modifyCustomLog(void *) { return false; }
// Null stands for no entry, so a caller must test the pointer before use.
void *CkuvAbstractControlData::currentCustomLog() const { return nullptr; }
void *CkuvAbstractControlData::customLog(unsigned int) const { return nullptr; }
std::vector<void *> CkuvAbstractControlData::customLogs(unsigned int, unsigned int) const { return {}; }

bool CkuvAbstractControlData::restoreFromFile(const std::string &) { return false; }
bool CkuvAbstractControlData::saveToFile(const std::string &) { return false; }

} // namespace Zarvik
