/*
 * Keeps one row per mould set in the MoldHDR table, keyed by name and numbered from the static
 * m_index. The constructor creates the table first and then works out the next number from its
 * rows. Adding, deleting and restoring also pass the set's name to the shared m_moldData object,
 * whose result decides only the restore. These three hold the database lock throughout their
 * database work.
 */
#include "controldata/kuvmoldsetheader.h"

#include "controldata/kuvcontroldatautil_p.h"
#include "controldata/kuvmoldsetdata.h"

#include <algorithm>

namespace Zarvik {

unsigned int CkuvMoldSetHeader::m_index = 0;
CkuvAbstractControlData *CkuvMoldSetHeader::m_moldData = nullptr;

namespace {

// Expects the seven columns in the order of the CREATE TABLE statement, as SELECT * delivers them;
// a shorter row gives a default header.
tagMoldHDR rowToHeader(const CkuvSqliteVariantVector &row)
{
    tagMoldHDR h;
    if (row.count() < 7)
        return h;
    h.MoldName = row.toValue<std::string>(0);
    h.Index = static_cast<int>(row.toValue<long long>(1));
    h.Material = row.toValue<std::string>(2);
    h.Color = row.toValue<std::string>(3);
    h.UnitCount = static_cast<int>(row.toValue<long long>(4));
    h.Date = static_cast<unsigned int>(row.toValue<long long>(5));
    h.Time = row.toValue<long long>(6);
    return h;
}

} // namespace

CkuvMoldSetHeader::CkuvMoldSetHeader(CkuvObject *) : CkuvAbstractControlData(nullptr)
{
    m_className = "CkuvMoldSetHeader";
    storeherits("CkuvMoldSetHeader");
    prepareMoldHDRTable();
    CkuvSqliteDBLocker locker(*m_db);
    // Numbers are never reused: continue above the highest stored one, which
    // after deletes can exceed the row count.
    const long long max = queryNumber("SELECT MAX(\"Index\") + 1 FROM MoldHDR;");
    const unsigned int count = moldHDRLogCount();
    // With stored numbers 0, 1 and 5 the count is 3 and the maximum plus one is 6, so the next
    // header gets 6. InvalidCount is carried over unchanged.
    m_index = count == InvalidCount ? InvalidCount : std::max<unsigned int>(count, static_cast<unsigned int>(max));
}

CkuvMoldSetHeader::~CkuvMoldSetHeader()
{
    delete m_moldData;
    // The pointer is static and outlives this object; the next prepareMoldHDRTable() deletes
    // whatever it holds.
    m_moldData = nullptr;
}

void CkuvMoldSetHeader::prepareMoldHDRTable()
{
    if (!executePlain("CREATE TABLE if not exists MoldHDR(MoldName TEXT PRIMARY KEY,\"Index\" INTEGER, Material "
                      "TEXT, Color TEXT, UnitCount INTEGER, Date INTEGER, Time INTEGER);")) {
        reportStoreFailure("Create MoldHDR Table Failed");
        return;
    }
    // Reached only when the table is there; if the first creation fails, m_moldData stays null,
    // which is why its users test it.
    delete m_moldData;
    m_moldData = new CkuvMoldSetData(nullptr);
}

bool CkuvMoldSetHeader::addMoldHDRLog(const tagMoldHDR &header)
{
    if (header.MoldName.empty()) {
        kuvDebug("Mold Header Name is Empty");
        return false;
    }
    CkuvSqliteDBLocker locker(*m_db);
    // The header's own Index, Date and Time are ignored in favour of m_index and the current local
    // date and time. MoldName is the primary key, so a name already stored makes the insert fail.
    if (!execute("INSERT INTO MoldHDR(MoldName,\"Index\",Material,Color,UnitCount,Date,Time) VALUES(?,?,?,?,?,?,?);",
                 header.MoldName, m_index, header.Material, header.Color, header.UnitCount, kuvToday(),
                 static_cast<long long>(kuvNow()))) {
        reportStoreFailure("Add MoldHDR Log Failed");
        return false;
    }
    // Raised only after a successful insert and under the same lock, so a failed add uses up no
    // number and two callers cannot get the same one.
    ++m_index;
    // The answer is the header row's: the delivered mould-set data keeps
    // nothing and would call every stored header a failure.
    if (m_moldData)
        m_moldData->addMoldLog(header.MoldName);
    return true;
}

bool CkuvMoldSetHeader::modifyMoldHDRLog(const tagMoldHDR &header)
{
    if (header.MoldName.empty()) {
        kuvDebug("Mold Header Name is Empty");
        return false;
    }
    // Finds the row by name and leaves its Index alone; Date and Time move to the moment of the
    // change.
    if (!execute("UPDATE MoldHDR SET Material=?, Color=?, UnitCount=?,Date=?, Time=? WHERE MoldName=?;",
                 header.Material, header.Color, header.UnitCount, kuvToday(), static_cast<long long>(kuvNow()),
                 header.MoldName)) {
        reportStoreFailure("Modify MoldHDR Log Failed");
        return false;
    }
    return true;
}

bool CkuvMoldSetHeader::deleteMoldHDRLog(const std::string &name)
{
    if (name.empty())
        return false;
    CkuvSqliteDBLocker locker(*m_db);
    // The other rows keep their numbers and m_index is not lowered, so a deleted set leaves a gap.
    if (!execute("DELETE FROM MoldHDR WHERE MoldName=?", name)) {
        reportStoreFailure("Delete MoldHDR Log Failed");
        return false;
    }
    if (m_moldData)
        m_moldData->deleteMoldLog(name);
    return true;
}

bool CkuvMoldSetHeader::restoreMoldHDRLog(const std::string &name)
{
    if (name.empty())
        return false;
    CkuvSqliteDBLocker locker(*m_db);
    return m_moldData ? m_moldData->restoreMoldLog(name) : false;
}

unsigned int CkuvMoldSetHeader::moldHDRLogCount()
{
    return static_cast<unsigned int>(queryNumber("SELECT COUNT(*) FROM MoldHDR;"));
}

tagMoldHDR CkuvMoldSetHeader::moldHDRLog(unsigned int index) const
{
    CkuvSqliteDBLocker locker(*m_db);
    return readOne<tagMoldHDR>("SELECT * FROM MoldHDR WHERE \"Index\"=?;", index, m_index, 0, rowToHeader);
}

std::vector<tagMoldHDR> CkuvMoldSetHeader::moldHDRLogs(unsigned int start, unsigned int count)
{
    CkuvSqliteDBLocker locker(*m_db);
    // Selects by stored number, not by row position, so gaps left by deleted sets can make the
    // result shorter than count.
    return readRange<tagMoldHDR>("SELECT * FROM MoldHDR WHERE \"Index\">=? AND \"Index\"<?; ", start, count,
                                 m_index, 0, rowToHeader);
}

bool CkuvMoldSetHeader::restoreFromFile(const std::string &)
{
    return false;
}

bool CkuvMoldSetHeader::saveToFile(const std::string &)
{
    return false;
}

} // namespace Zarvik
