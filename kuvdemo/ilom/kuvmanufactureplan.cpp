/*
 * Stores production plans in SQLite: ProductPlan has a row per plan, and the single ProductPlanHDR
 * row keeps the plan count, a status and the position of the current plan. A position is the rank
 * of a plan by its ID column. Both plan() lookups fill the shared m_working and m_workingID, on
 * which findPlan, setCurrentPlan and deletePlan build. m_current is a separate copy, changed in
 * memory and written back under its plan number. Where both locks are needed, m_lock is taken
 * before the database lock, and new code has to keep that order.
 */
#include "kuvdemo/ilom/kuvmanufactureplan.h"

#include "database/kuvdbfactory.h"
#include "database/kuvsqlitedb.h"
#include "datastorage/kuvdbstoragefactory.h"
#include "kernel/messaging/kuvwinmessage.h"

#include <sqlite3.h>

#include <cstring>
#include <iostream>

namespace Zarvik {

namespace {

void say(const char *text)
{
    std::cout << text << std::endl;
}

// One prepared statement, finalized when it goes out of scope. The caller
// holds the connection's lock.
class Statement {
public:
    // A null connection or a failed prepare leaves stmt null, so callers test ok() before they
    // bind or step.
    Statement(sqlite3 *db, const char *sql)
    {
        if (!db || sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
            stmt = nullptr;
    }
    ~Statement() { sqlite3_finalize(stmt); }
    bool ok() const { return stmt != nullptr; }
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so callers may pass a temporary string that is
    // gone before step() runs. Parameter numbers start at 1.
    void text(int i, const std::string &t, bool emptyAsNull)
    {
        if (t.empty() && emptyAsNull)
            sqlite3_bind_null(stmt, i);
        else
            sqlite3_bind_text(stmt, i, t.data(), int(t.size()), SQLITE_TRANSIENT);
    }
    void integer(int i, long long v) { sqlite3_bind_int64(stmt, i, v); }
    int step() { return sqlite3_step(stmt); }
    sqlite3_stmt *stmt = nullptr;
};

// Same order as textFields. Entry 0 is the key column, which the UPDATE uses in its WHERE clause
// and not in its SET list.
const char *const s_texts[] = {"PlanScheduleNumber", "MoldName", "MoldID", "MoldColor", "MoldMaterial"};

// The text fields of a plan with their widths, in table order.
struct TextField {
    char *data;
    // Full size of the field in bytes; a text that fills it has no terminator.
    int width;
};

// The entries point into p, so they are valid only while p lives, and writing through them changes
// p.
void textFields(tagPRODUCTPLAN &p, TextField out[5])
{
    out[0] = {p.PlanScheduleNumber, 18};
    out[1] = {p.MoldName, 18};
    out[2] = {p.MoldID, 40};
    out[3] = {p.MoldColor, 18};
    out[4] = {p.MoldMaterial, 18};
}

// The numeric fields in table order (columns 5 to 20).
unsigned long long numeric(const tagPRODUCTPLAN &p, int i)
{
    // Index i runs from 0 to 15 and must mean the same field here, in setNumeric, in
    // s_numericColumns and in the table definition. A field moved in just one of them would be
    // stored under another column.
    const unsigned long long v[16] = {p.PlanProductCount, p.UnitCount,       p.PlanBeginDate,    p.PlanBeginTime,
                                      p.PlanEndDate,      p.PlanEndTime,     p.PlanScheduleStatus, p.GoodProductCount,
                                      p.BadProductCount,  p.FactBeginDate,   p.FactBeginTime,    p.FactEndDate,
                                      p.FactEndTime,      p.LastPauseDate,   p.LastPauseTime,    p.SortNo};
    return v[i];
}

// The inverse of numeric(). Values are cut to the width of the field: 65537 read for UnitCount
// becomes 1.
void setNumeric(tagPRODUCTPLAN &p, int i, unsigned long long v)
{
    switch (i) {
    case 0: p.PlanProductCount = static_cast<unsigned int>(v); break;
    case 1: p.UnitCount = static_cast<unsigned short>(v); break;
    case 2: p.PlanBeginDate = static_cast<unsigned int>(v); break;
    case 3: p.PlanBeginTime = v; break;
    case 4: p.PlanEndDate = static_cast<unsigned int>(v); break;
    case 5: p.PlanEndTime = v; break;
    case 6: p.PlanScheduleStatus = static_cast<unsigned short>(v); break;
    case 7: p.GoodProductCount = static_cast<unsigned int>(v); break;
    case 8: p.BadProductCount = static_cast<unsigned int>(v); break;
    case 9: p.FactBeginDate = static_cast<unsigned int>(v); break;
    case 10: p.FactBeginTime = v; break;
    case 11: p.FactEndDate = static_cast<unsigned int>(v); break;
    case 12: p.FactEndTime = v; break;
    case 13: p.LastPauseDate = static_cast<unsigned int>(v); break;
    case 14: p.LastPauseTime = v; break;
    default: p.SortNo = static_cast<unsigned int>(v); break;
    }
}

// Column names for the UPDATE, indexed like numeric().
const char *const s_numericColumns[16] = {"PlanProductCount", "UnitCount",       "PlanBeginDate",   "PlanBeginTime",
                                          "PlanEndDate",      "PlanEndTime",     "PlanScheduleStatus", "GoodProductCount",
                                          "BadProductCount",  "FactBeginDate",   "FactBeginTime",   "FactEndDate",
                                          "FactEndTime",      "LastPauseDate",   "LastPauseTime",   "SortNo"};

} // namespace

// Stops at the first NUL or at width, whichever comes first, so a completely filled field is read
// without running past its end.
std::string kuvPlanText(const char *field, int width)
{
    int n = 0;
    while (n < width && field[n])
        ++n;
    return std::string(field, std::size_t(n));
}

// Zeroing the whole field first keeps the tail of a longer old text from showing behind a shorter
// new one. Text beyond width is cut by bytes: 20 bytes into an 18-byte field keep the first 18 and
// leave no terminator.
void kuvSetPlanText(char *field, int width, const std::string &text)
{
    std::memset(field, 0, std::size_t(width));
    std::memcpy(field, text.data(), text.size() < std::size_t(width) ? text.size() : std::size_t(width));
}

// Created on the first call, which C++ guarantees to happen once even with several threads, and
// never deleted, so the pointer stays valid until the process ends.
CkuvManufacturePlan *CkuvManufacturePlan::instance()
{
    static CkuvManufacturePlan *plan = new CkuvManufacturePlan;
    return plan;
}

CkuvManufacturePlan::CkuvManufacturePlan(CkuvObject *parent)
    : CkuvObject(parent), m_db(CkuvDBFactory::get(CkuvDBFactory::FileDatabase, "database.db"))
{
    construct();
}

// Works on the given connection instead of the default database file; everything after that is the
// same.
CkuvManufacturePlan::CkuvManufacturePlan(CkuvSqliteDB *db, CkuvObject *parent) : CkuvObject(parent), m_db(db)
{
    construct();
}

CkuvManufacturePlan::~CkuvManufacturePlan()
{
}

void CkuvManufacturePlan::construct()
{
    storeherits("CkuvManuFacturePlan");
    std::memset(&m_current, 0, sizeof m_current);
    std::memset(&m_working, 0, sizeof m_working);
    std::memset(&m_products, 0, sizeof m_products);
    // Position -1 means that no plan is current.
    m_header = {0, 0, -1};
    m_workingID = 0xFFFFFFFFu;
    // Without a connection execute() fails, so initPlan, which uses the database directly, is not
    // reached.
    if (preparePlanHDRTable() && preparePlanTable())
        initPlan();
}

// For statements without parameters and results. The return value is false both without a
// connection and on an SQL error.
bool CkuvManufacturePlan::execute(const char *sql)
{
    if (!m_db || !m_db->m_db)
        return false;
    CkuvSqliteDBLocker lock(*m_db);
    return sqlite3_exec(m_db->m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool CkuvManufacturePlan::preparePlanHDRTable()
{
    if (!execute("CREATE TABLE if not exists ProductPlanHDR(ID INTEGER PRIMARY KEY,Count INTEGER,Status INTEGER, "
                 "Pos INTEGER DEFAULT -1);")) {
        say("Create PlanHDR Table Failed");
        return false;
    }
    return true;
}

bool CkuvManufacturePlan::preparePlanTable()
{
    // Column order is part of the contract: the INSERT gives its values by position and
    // readPlanRow reads by index, 5 texts, 16 numbers, then ID at index 21. An existing table is
    // left as it is, so a column added here does not reach older databases.
    if (!execute("CREATE TABLE if not exists ProductPlan(PlanScheduleNumber TEXT PRIMARY KEY, MoldName TEXT, MoldID "
                 "TEXT, MoldColor TEXT, MoldMaterial TEXT, PlanProductCount INTEGER, UnitCount INTEGER, "
                 "PlanBeginDate INTEGER, PlanBeginTime INTEGER, PlanEndDate INTEGER, PlanEndTime INTEGER, "
                 "PlanScheduleStatus INTEGER, GoodProductCount INTEGER, BadProductCount INTEGER, FactBeginDate "
                 "INTEGER, FactBeginTime INTEGER, FactEndDate INTEGER, FactEndTime INTEGER, LastPauseDate INTEGER, "
                 "LastPauseTime INTEGER, SortNo INTEGER, ID INTEGER);")) {
        say("Create Plan Table Failed");
        return false;
    }
    return true;
}

// Restores the header and the current plan as last saved. Without a header row, as in a new
// database, the header stays at zero plans and position -1.
void CkuvManufacturePlan::initPlan()
{
    CkuvMutexLocker<CkuvRecursiveMutex> guard(&m_lock);
    m_header = {0, 0, -1};
    {
        // This block ends the statement and releases the database lock before plan() below takes
        // that lock itself.
        CkuvSqliteDBLocker lock(*m_db);
        Statement s(m_db->m_db, "SELECT Count, Status, Pos FROM ProductPlanHDR WHERE ID=0;");
        if (!s.ok() || s.step() != SQLITE_ROW)
            return;
        m_header.Count = static_cast<unsigned short>(sqlite3_column_int64(s.stmt, 0));
        m_header.Status = static_cast<unsigned short>(sqlite3_column_int64(s.stmt, 1));
        m_header.Pos = static_cast<short>(sqlite3_column_int64(s.stmt, 2));
    }
    // The header has to be loaded first, because plan() checks the position against its Count.
    // Position -1 yields a zeroed plan.
    m_current = *plan(m_header.Pos);
}

// Memory is cleared only after both deletes succeed. The counters in m_products are not touched.
void CkuvManufacturePlan::resetPlan()
{
    CkuvMutexLocker<CkuvRecursiveMutex> guard(&m_lock);
    if (!execute("DELETE FROM ProductPlanHDR") || !execute("DELETE FROM ProductPlan")) {
        say("Reset Plan  Failed");
        return;
    }
    // The tables are empty now, and so is what the store holds of them.
    m_header = {0, 0, -1};
    std::memset(&m_current, 0, sizeof m_current);
    std::memset(&m_working, 0, sizeof m_working);
    m_workingID = 0xFFFFFFFFu;
}

namespace {

// Fills plan from the current row of a SELECT * FROM ProductPlan; returns the ID column.
unsigned int readPlanRow(sqlite3_stmt *stmt, tagPRODUCTPLAN &plan)
{
    TextField fields[5];
    textFields(plan, fields);
    for (int c = 0; c < 5; ++c) {
        // The text is fetched before its length, so that the byte count refers to the text form. A
        // NULL column gives a null pointer and becomes an empty field.
        const unsigned char *t = sqlite3_column_text(stmt, c);
        const int n = sqlite3_column_bytes(stmt, c);
        kuvSetPlanText(fields[c].data, fields[c].width,
                       t ? std::string(reinterpret_cast<const char *>(t), std::size_t(n)) : std::string());
    }
    for (int i = 0; i < 16; ++i)
        setNumeric(plan, i, static_cast<unsigned long long>(sqlite3_column_int64(stmt, 5 + i)));
    return static_cast<unsigned int>(sqlite3_column_int64(stmt, 21));
}

} // namespace

// Returns the shared working copy, never null; the next lookup overwrites it, so a caller that
// needs the data longer has to copy it. A position out of range or a failed query gives a zeroed
// plan. With IDs 1, 3 and 4, position 1 is the plan with ID 3.
tagPRODUCTPLAN *CkuvManufacturePlan::plan(int position)
{
    CkuvMutexLocker<CkuvRecursiveMutex> guard(&m_lock);
    std::memset(&m_working, 0, sizeof m_working);
    m_workingID = 0xFFFFFFFFu;
    if (position < 0 || position >= m_header.Count)
        return &m_working;
    CkuvSqliteDBLocker lock(*m_db);
    Statement s(m_db->m_db, "SELECT * FROM ProductPlan ORDER BY ID LIMIT 1 OFFSET ?;");
    if (!s.ok())
        return &m_working;
    s.integer(1, position);
    if (s.step() == SQLITE_ROW)
        m_workingID = readPlanRow(s.stmt, m_working);
    return &m_working;
}

// Looks up the exact plan number and returns the same shared copy as the lookup by position. If
// nothing matches, the plan is zeroed and m_workingID stays 0xFFFFFFFF.
tagPRODUCTPLAN *CkuvManufacturePlan::plan(const std::string &number)
{
    CkuvMutexLocker<CkuvRecursiveMutex> guard(&m_lock);
    std::memset(&m_working, 0, sizeof m_working);
    m_workingID = 0xFFFFFFFFu;
    // A number longer than its field could never be saved back under it.
    if (number.size() > std::size_t(PlanNumberWidth))
        return &m_working;
    CkuvSqliteDBLocker lock(*m_db);
    Statement s(m_db->m_db, "SELECT * FROM ProductPlan WHERE PlanScheduleNumber=?;");
    if (!s.ok())
        return &m_working;
    s.text(1, number, false);
    if (s.step() == SQLITE_ROW)
        m_workingID = readPlanRow(s.stmt, m_working);
    return &m_working;
}

// Counts the plans with a smaller ID, which is the zero-based position that plan(int) takes. With
// IDs 1, 3 and 4, ID 4 is at position 2.
unsigned int CkuvManufacturePlan::planPos(unsigned int id)
{
    CkuvSqliteDBLocker lock(*m_db);
    Statement s(m_db->m_db, "SELECT COUNT(*) FROM ProductPlan WHERE ID<?;");
    if (!s.ok())
        return 0;
    s.integer(1, id);
    return s.step() == SQLITE_ROW ? static_cast<unsigned int>(sqlite3_column_int64(s.stmt, 0)) : 0;
}

// Gives access to the live copy; changes made through it reach the database only when the current
// plan is saved.
tagPRODUCTPLAN *CkuvManufacturePlan::currentPlan()
{
    return &m_current;
}

// Replaces the copy in memory only; the table and the header position stay as they are.
void CkuvManufacturePlan::updateCurrentPlan(const tagPRODUCTPLAN &p)
{
    CkuvMutexLocker<CkuvRecursiveMutex> guard(&m_lock);
    m_current = p;
}

// On success the plan is left in m_working and its ID in m_workingID. Callers that go on to use
// them hold m_lock across the call, so that no other lookup replaces them in between.
bool CkuvManufacturePlan::findPlan(const std::string &number)
{
    if (number.empty())
        return false;
    plan(number);
    return m_workingID != 0xFFFFFFFFu;
}

// An unknown or empty number changes nothing. The position is written to the header row, so that
// initPlan finds the same plan at the next start.
void CkuvManufacturePlan::setCurrentPlan(const std::string &number)
{
    CkuvMutexLocker<CkuvRecursiveMutex> guard(&m_lock);
    if (!findPlan(number))
        return;
    m_header.Pos = static_cast<short>(planPos(m_workingID));
    savePlanHDRInfoToDB(m_header);
    m_current = m_working;
}

// Takes the lock that saveCurrentPlanLocked expects its caller to hold.
bool CkuvManufacturePlan::saveCurrentPlan()
{
    CkuvMutexLocker<CkuvRecursiveMutex> guard(&m_lock);
    return saveCurrentPlanLocked();
}

// Writes m_current to the row with its plan number. Parameters 1 to 4 are the texts after the
// number, 5 to 20 the numeric fields and 21 the number itself. ID is not in the SET list, so
// saving does not move the plan.
bool CkuvManufacturePlan::saveCurrentPlanLocked()
{
    if (!m_db || !m_db->m_db)
        return false;
    std::string sql = "UPDATE ProductPlan SET ";
    for (int c = 1; c < 5; ++c)
        sql += std::string(s_texts[c]) + " = ? , ";
    for (int i = 0; i < 16; ++i)
        sql += std::string(s_numericColumns[i]) + (i < 15 ? " = ? , " : " = ? ");
    sql += "WHERE PlanScheduleNumber = ? ;";
    TextField fields[5];
    textFields(m_current, fields);
    CkuvSqliteDBLocker lock(*m_db);
    Statement s(m_db->m_db, sql.c_str());
    if (!s.ok()) {
        say("Save Current Plan Failed");
        return false;
    }
    for (int c = 1; c < 5; ++c)
        s.text(c, kuvPlanText(fields[c].data, fields[c].width), false);
    for (int i = 0; i < 16; ++i)
        s.integer(5 + i, static_cast<long long>(numeric(m_current, i)));
    s.text(21, kuvPlanText(fields[0].data, fields[0].width), false);
    // An UPDATE that matches no row also ends with SQLITE_DONE, so the change count tells whether
    // the plan exists. It is read under the same lock, before another statement on this connection
    // can alter it.
    if (s.step() != SQLITE_DONE || sqlite3_changes(m_db->m_db) != 1) {
        say("Save Current Plan Failed");
        return false;
    }
    return true;
}

// Inserts a new row and never overwrites: a number already in the table violates the primary key
// and gives false.
bool CkuvManufacturePlan::savePlanToDB(const tagPRODUCTPLAN &p)
{
    if (!m_db || !m_db->m_db)
        return false;
    // textFields needs a plan it may write to, and p is const.
    tagPRODUCTPLAN copy = p;
    TextField fields[5];
    textFields(copy, fields);
    CkuvSqliteDBLocker lock(*m_db);
    // IDs grow with every plan, so positions keep the order of saving.
    long long id = 1;
    {
        Statement next(m_db->m_db, "SELECT COALESCE(MAX(ID), 0) + 1 FROM ProductPlan;");
        if (!next.ok() || next.step() != SQLITE_ROW)
            return false;
        id = sqlite3_column_int64(next.stmt, 0);
    }
    Statement s(m_db->m_db, "INSERT INTO ProductPlan VALUES( ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                            "?, ?, ?, ? );");
    if (!s.ok())
        return false;
    for (int c = 0; c < 5; ++c)
        s.text(c + 1, kuvPlanText(fields[c].data, fields[c].width), true);
    // Parameters are column index plus 1: texts 1 to 5, numbers 6 to 21, ID 22.
    for (int i = 0; i < 16; ++i)
        s.integer(6 + i, static_cast<long long>(numeric(copy, i)));
    s.integer(22, id);
    return s.step() == SQLITE_DONE;
}

// An empty number is refused because it would be bound as NULL, which SQLite accepts in a TEXT
// primary key, even repeatedly. The new plan gets the highest ID and so the last position, which
// leaves Pos valid.
bool CkuvManufacturePlan::savePlan(const tagPRODUCTPLAN &p)
{
    CkuvMutexLocker<CkuvRecursiveMutex> guard(&m_lock);
    if (kuvPlanText(p.PlanScheduleNumber, PlanNumberWidth).empty() || !savePlanToDB(p))
        return false;
    ++m_header.Count;
    savePlanHDRInfoToDB(m_header);
    return true;
}

void CkuvManufacturePlan::deletePlan(const std::string &number)
{
    CkuvMutexLocker<CkuvRecursiveMutex> guard(&m_lock);
    if (!findPlan(number))
        return;
    if (int(planPos(m_workingID)) == m_header.Pos) {
        say("Deleting Current Plan Is Forbidden");
        return;
    }
    // Taken before the row goes, while its ID can still be ranked. With Pos 3, deleting the plan
    // at position 1 moves Pos to 2, while deleting the one at 5 leaves it.
    const int before = int(planPos(m_workingID));
    if (!deletePlanFromDB(number))
        return;
    --m_header.Count;
    // The current plan moves up when a plan before it goes.
    if (m_header.Pos > before)
        --m_header.Pos;
    savePlanHDRInfoToDB(m_header);
}

// Removes only the row; count and position are the caller's task. A number without a row also
// returns true, so deletePlan makes sure beforehand that it exists.
bool CkuvManufacturePlan::deletePlanFromDB(const std::string &number)
{
    if (number.empty() || !m_db || !m_db->m_db)
        return false;
    CkuvSqliteDBLocker lock(*m_db);
    Statement s(m_db->m_db, "DELETE FROM ProductPlan WHERE PlanScheduleNumber=?");
    if (s.ok()) {
        s.text(1, number, false);
        if (s.step() == SQLITE_DONE)
            return true;
    }
    say("Delete ProductPlan  Failed");
    return false;
}

void CkuvManufacturePlan::savePlanHDRInfo()
{
    CkuvMutexLocker<CkuvRecursiveMutex> guard(&m_lock);
    savePlanHDRInfoToDB(m_header);
}

// The fixed ID 0 makes REPLACE overwrite the one row that initPlan reads, so the table never gains
// a second one from here.
bool CkuvManufacturePlan::savePlanHDRInfoToDB(const tagPRODUCTPLANHDR &header)
{
    if (!m_db || !m_db->m_db)
        return false;
    CkuvSqliteDBLocker lock(*m_db);
    Statement s(m_db->m_db, "REPLACE INTO ProductPlanHDR VALUES( ?, ?, ?, ? );");
    if (!s.ok())
        return false;
    s.integer(1, 0);
    s.integer(2, header.Count);
    s.integer(3, header.Status);
    s.integer(4, header.Pos);
    if (s.step() != SQLITE_DONE) {
        say("Save PlanHDR Failed");
        return false;
    }
    return true;
}

// Replaces the whole set, including counters 5 and 6, which setProductCount goes on changing.
void CkuvManufacturePlan::setUsrProducts(const tagUSRPRODUCTS &products)
{
    CkuvMutexLocker<CkuvRecursiveMutex> guard(&m_lock);
    m_products = products;
}

void CkuvManufacturePlan::setProductCount(int n)
{
    CkuvMutexLocker<CkuvRecursiveMutex> guard(&m_lock);
    CkuvAbstractDataStorage *storage = CkuvDBStorageFactory::instance()->get(2);
    // Without a storage the unit count is taken as 0.
    auto unitValue = [storage]() { return storage ? storage->queryValue(std::string("MHDR_MODULE_NULL_NULL_MODULEUNIT")).toInt() : 0; };
    unsigned int &open = m_products.counters[5];
    // Limits the count to what counter 5 holds: 12 with 10 there becomes 10. The comparison is
    // done in signed 64 bits, since a negative n compared as unsigned would look huge.
    const long long m = n < (long long)open ? n : (long long)open;
    // A negative count takes units back off a counter, which stays at or
    // above zero.
    auto add = [](unsigned int &counter, long long delta) {
        // The sum is formed in 64 bits and then held between 0 and 0xFFFFFFFF: counter 2 with
        // delta -5 ends at 0 instead of wrapping.
        const long long sum = (long long)counter + delta;
        counter = static_cast<unsigned int>(sum < 0 ? 0 : sum > 0xFFFFFFFFLL ? 0xFFFFFFFFLL : sum);
    };
    add(m_products.counters[6], m);
    if (m <= 0)
        open += static_cast<unsigned int>(unitValue());
    else
        open -= static_cast<unsigned int>(m);
    if (m_header.Pos < 0) {
        // 0xFFFF stands in for the position when no plan is current. A negative count travels as
        // its unsigned form, -1 as 0xFFFFFFFF.
        CkuvWinMessage::polish(MessageProductCount, 0xFFFF, static_cast<unsigned int>(m));
        return;
    }
    // In this state the plan is neither changed nor saved and no message goes out, though the
    // product counters above have already moved.
    if (m_current.PlanScheduleStatus == 6)
        return;
    const long long good = m_current.GoodProductCount;
    // The same limit against the plan's own good count. With 10 good and m at 3, BadProductCount
    // grows by 3 and the good count drops to 7 before UnitCount is added.
    const long long g = m < good ? m : good;
    add(m_current.BadProductCount, g);
    m_current.UnitCount = static_cast<unsigned short>(unitValue());
    if (g > 0)
        m_current.GoodProductCount -= static_cast<unsigned int>(g);
    m_current.GoodProductCount += m_current.UnitCount;
    // m_lock is already held, hence the variant that does not take it. Saving comes before the
    // message, and a failed save does not stop the message.
    saveCurrentPlanLocked();
    CkuvWinMessage::polish(MessageProductCount, static_cast<unsigned short>(m_header.Pos), static_cast<unsigned int>(g));
}

} // namespace Zarvik
