/*
 * Keeps the SQLite table Record of old and new parameter values, where a kind number in each row
 * says how its two values are to be converted. addRecordLog derives the kind with valueKind and
 * binds both values accordingly; the readers go through rowToRecord and cellValue, which convert
 * back by the stored kind. The static m_currentRecordData holds the latest record and the next row
 * number, and the constructor restores it from the table before rows are added.
 */
#include "controldata/kuvrecorddata.h"

#include "controldata/kuvcontroldatautil_p.h"
#include "controldata/kuvuserdata.h"

#include <algorithm>

namespace Zarvik {

tagRecordData CkuvRecordData::m_currentRecordData;

namespace {

const char *const kInsert = "INSERT INTO Record(\"Index\", ID , ValueT , NewValue , OldValue ,Date , Time , UserID) "
                            "VALUES(?,?,?,?,?, ?,?,?);";

// The value kind of a variant type, -1 for a type that is not stored.
int valueKind(int type)
{
    // These numbers are stored in column ValueT, so existing rows depend on them; cellValue and
    // the switch in addRecordLog have to use the same ones.
    switch (type) {
    case CkuvVariant::Bool:
    case CkuvVariant::Int:
    case CkuvVariant::UInt:
    case CkuvVariant::LongLong:
        return 0;
    case CkuvVariant::ULongLong:
        return 1;
    case CkuvVariant::Double:
        return 2;
    case CkuvVariant::StdString:
    case CkuvVariant::String:
        return 3;
    default:
        return -1;
    }
}

// Only the kind survives storage, not the exact type: a Bool, Int or UInt comes back as a long
// long. Kind 1 is read as signed and cast back, so a stored -1 gives 18446744073709551615.
CkuvVariant cellValue(const CkuvSqliteVariantVector &row, int column, int kind)
{
    switch (kind) {
    case 0:
        return CkuvVariant(row.toValue<long long>(column));
    case 1:
        return CkuvVariant(static_cast<unsigned long long>(row.toValue<long long>(column)));
    case 2:
        return CkuvVariant(row.toValue<double>(column));
    default:
        return CkuvVariant(row.toValue<std::string>(column));
    }
}

tagRecordData rowToRecord(const CkuvSqliteVariantVector &row)
{
    tagRecordData r;
    // Guards the fixed column numbers below. recordLog and recordLogs pass 0 to the readers
    // instead of a column count, so the width is checked here; a narrow row gives a default
    // record.
    if (row.count() < 8)
        return r;
    r.Index = static_cast<unsigned int>(row.toValue<long long>(0));
    r.ID = static_cast<unsigned int>(row.toValue<long long>(1));
    const long long kind = row.toValue<long long>(2);
    if (kind >= 0 && kind <= 3) {
        r.NewValue = cellValue(row, 3, int(kind));
        r.OldValue = cellValue(row, 4, int(kind));
    } else {
        kuvDebug("recordLog: Unkown Type");
    }
    r.Date = static_cast<unsigned int>(row.toValue<long long>(5));
    r.Time = static_cast<unsigned long long>(row.toValue<long long>(6));
    r.UserID = row.toValue<std::string>(7);
    return r;
}

} // namespace

CkuvRecordData::CkuvRecordData(CkuvObject *parent) : CkuvAbstractControlData(parent)
{
    m_className = "CkuvRecordData";
    storeherits("CkuvRecordData");
    CkuvSqliteDBLocker locker(*m_db);
    prepareRecordTable();
    const unsigned int count = recordLogCount();
    // Goes in before recordLog, which passes it to readOne. With four rows, row 3 is read back and
    // the next Index is 4.
    m_currentRecordData.Index = count;
    if (count != 0) {
        m_currentRecordData = recordLog(count - 1);
        m_currentRecordData.Index += 1;
    }
}

CkuvRecordData::~CkuvRecordData() = default;

void CkuvRecordData::prepareRecordTable()
{
    // Index is no primary key here, so the table accepts duplicates, and unique numbers depend on
    // m_currentRecordData.Index.
    if (!executePlain("CREATE TABLE if not exists Record(\"Index\" INTEGER, ID INTEGER,ValueT INTEGER, NewValue "
                      "NUMERIC, OldValue NUMERIC,Date INTEGER,Time INTEGER, UserID TEXT);"))
        reportStoreFailure("Create Record Table Failed");
}

bool CkuvRecordData::addRecordLog(const tagRecordData &record)
{
    CkuvSqliteDBLocker locker(*m_db);
    tagRecordData &r = m_currentRecordData;
    r.ID = record.ID;
    r.NewValue = record.NewValue;
    r.OldValue = record.OldValue;
    r.Date = record.Date ? record.Date : kuvToday();
    r.Time = record.Time ? record.Time : kuvNow();
    // May take the login lock while the database lock is held, so code holding the login lock must
    // not ask for the database lock.
    r.UserID = record.UserID.empty() ? CkuvUserData::currentLoginUser() : record.UserID;

    // The type of OldValue decides for both: with an Int as OldValue and 2.7 as NewValue, both go
    // through toLongLong.
    const int kind = valueKind(r.OldValue.type());
    if (kind < 0) {
        kuvDebug("addRecordLog: Unkown Type");
        return false;
    }
    const long long time = static_cast<long long>(r.Time);
    bool done = false;
    switch (kind) {
    case 0:
        done = execute(kInsert, r.Index, r.ID, kind, r.NewValue.toLongLong(), r.OldValue.toLongLong(), r.Date, time,
                       r.UserID);
        break;
    case 1:
        done = execute(kInsert, r.Index, r.ID, kind, r.NewValue.toULongLong(), r.OldValue.toULongLong(), r.Date,
                       time, r.UserID);
        break;
    case 2:
        done = execute(kInsert, r.Index, r.ID, kind, r.NewValue.toDouble(), r.OldValue.toDouble(), r.Date, time,
                       r.UserID);
        break;
    default:
        done = execute(kInsert, r.Index, r.ID, kind, r.NewValue.toStdString(), r.OldValue.toStdString(), r.Date,
                       time, r.UserID);
        break;
    }
    if (!done) {
        reportStoreFailure("addRecordLog Failed");
        return false;
    }
    // Advanced only after a stored row, so a refused type or a failed insert leaves no gap in the
    // numbers.
    ++r.Index;
    return true;
}

bool CkuvRecordData::clearRecordLog()
{
    CkuvSqliteDBLocker locker(*m_db);
    if (!executePlain("DELETE FROM Record;")) {
        reportStoreFailure("Clear Record Log Failed");
        return false;
    }
    // Restarts the numbering along with the emptied table; the constructor's restore needs row
    // count and row numbers to agree.
    m_currentRecordData = tagRecordData();
    return true;
}

unsigned int CkuvRecordData::recordLogCount() const
{
    return static_cast<unsigned int>(queryNumber("SELECT COUNT(*) FROM Record;"));
}

tagRecordData CkuvRecordData::currentRecordLog() const
{
    CkuvSqliteDBLocker locker(*m_db);
    tagRecordData r = m_currentRecordData;
    r.Index -= 1;
    return r;
}

tagRecordData CkuvRecordData::recordLog(unsigned int index) const
{
    CkuvSqliteDBLocker locker(*m_db);
    return readOne<tagRecordData>("SELECT * FROM Record WHERE \"Index\"=?;", index, m_currentRecordData.Index, 0,
                                  rowToRecord);
}

std::vector<tagRecordData> CkuvRecordData::recordLogs(unsigned int start, unsigned int count) const
{
    CkuvSqliteDBLocker locker(*m_db);
    return readRange<tagRecordData>("SELECT * FROM Record WHERE \"Index\">=? AND \"Index\"<?; ", start, count,
                                    m_currentRecordData.Index, 0, rowToRecord);
}

} // namespace Zarvik
