/*
 * Appends a row of machine readings to the SQLite table Moni whenever the shot counter has
 * changed, and reads rows back singly or by range. prepareMoniIDs fixes the order of the storage
 * names, addMoniLog fills a tagMoniData by that order, and members and rowToMoni carry the record
 * to and from the table's columns. The static m_currentMoniData combines the last stored values
 * with the Index of the next row, so the constructor rebuilds it from the table before rows are
 * added.
 */
#include "controldata/kuvmonidata.h"

#include "datastorage/kuvdbstoragefactory.h"

#include <algorithm>
#include <array>

namespace Zarvik {

// Shared by all objects of the class: the values are those of the last stored shot, but Index is
// already the number for the next row.
tagMoniData CkuvMoniData::m_currentMoniData;
std::vector<std::string> CkuvMoniData::m_moniIDs;

namespace {

const int kColumns = 28;

// The 27 value members after Index, in column order, as 32-bit integers.
std::array<int, 27> members(const tagMoniData &m)
{
    // Unsigned members go through int, so 3000000000 becomes -1294967296 in the table, and the
    // cast in rowToMoni turns it back. The position here decides the column, c[0] being ShotCount
    // and c[26] OilTemp; a swap would store values under the wrong name without an error.
    return {int(m.ShotCount),      int(m.CycleTime),     int(m.OpenMoldTime),   int(m.CloseMoldTime),
            int(m.CloseMoldHPress), int(m.CloseMoldLPress), int(m.InjeTime),     int(m.Turn2HoldTime),
            int(m.ChargeTime),     m.InjeStartPos,       m.Turn2HoldPos,        m.InjeEndPos,
            m.InjeCushionPos,      m.InjePeakPos,        int(m.InjePeakTime),   m.Turn2HoldPress,
            int(m.ChargeRPM),      int(m.SuckBackTime),  int(m.EjeTime),        int(m.EjeFWDTime),
            int(m.EjeBWDTime),     m.InjePeakPress,      m.ChargePeakPress,     int(m.PickUpTime),
            m.OpenMoldEndPos,      int(m.InjeMaxSpeed),  m.OilTemp};
}

// Relies on SELECT * giving the columns in the order of the CREATE TABLE statement; a column added
// in the middle would shift the numbers below.
tagMoniData rowToMoni(const CkuvSqliteVariantVector &row)
{
    tagMoniData m;
    auto u = [&row](int c) { return static_cast<unsigned int>(row.toValue<long long>(c)); };
    auto s = [&row](int c) { return static_cast<int>(row.toValue<long long>(c)); };
    m.Index = static_cast<unsigned long long>(row.toValue<long long>(0));
    m.ShotCount = u(1);
    m.CycleTime = u(2);
    m.OpenMoldTime = u(3);
    m.CloseMoldTime = u(4);
    m.CloseMoldHPress = u(5);
    m.CloseMoldLPress = u(6);
    m.InjeTime = u(7);
    m.Turn2HoldTime = u(8);
    m.ChargeTime = u(9);
    m.InjeStartPos = s(10);
    m.Turn2HoldPos = s(11);
    m.InjeEndPos = s(12);
    m.InjeCushionPos = s(13);
    m.InjePeakPos = s(14);
    m.InjePeakTime = u(15);
    m.Turn2HoldPress = s(16);
    m.ChargeRPM = u(17);
    m.SuckBackTime = u(18);
    m.EjeTime = u(19);
    m.EjeFWDTime = u(20);
    m.EjeBWDTime = u(21);
    m.InjePeakPress = s(22);
    m.ChargePeakPress = s(23);
    m.PickUpTime = u(24);
    m.OpenMoldEndPos = s(25);
    m.InjeMaxSpeed = u(26);
    m.OilTemp = s(27);
    return m;
}

} // namespace

CkuvMoniData::CkuvMoniData(CkuvObject *parent) : CkuvAbstractControlData(parent)
{
    m_className = "CkuvMoniData";
    storeherits("CkuvMoniData");
    CkuvSqliteDBLocker locker(*m_db);
    // Has to come first: it also resets m_currentMoniData, which would wipe a restored record.
    prepareMoniTable();
    prepareMoniIDs();
    const unsigned int count = moniLogCount();
    // Set before moniLog is called, because moniLog hands this Index to readOne along with the
    // wanted number.
    m_currentMoniData.Index = count;
    if (count == InvalidCount) {
        m_currentMoniData.Index = 1;
    } else if (count != 0) {
        // Takes the rows to be numbered from 0 without gaps: with three rows, row 2 is read and
        // the next Index becomes 3. The ShotCount comes back too, which keeps a restart from
        // logging the same shot twice.
        m_currentMoniData = moniLog(count - 1);
        m_currentMoniData.Index += 1;
    }
}

CkuvMoniData::~CkuvMoniData() = default;

void CkuvMoniData::prepareMoniTable()
{
    if (!executePlain(
            "CREATE TABLE if not exists Moni(\"Index\" INTEGER PRIMARY KEY , ShotCount INTEGER, CycleTime INTEGER, "
            "OpenMoldTime INTEGER, CloseMoldTime INTEGER,CloseMoldHPress INTEGER, CloseMoldLPress INTEGER, InjeTime "
            "INTEGER,Turn2HoldTime INTEGER, ChargeTime INTEGER, InjeStartPos INTEGER, Turn2HoldPos INTEGER, InjeEndPos "
            "INTEGER,InjeCushionPos INTEGER, InjePeakPos INTEGER, InjePeakTime INTEGER, Turn2HoldPress INTEGER, "
            "ChargeRPM INTEGER, SuckBackTime INTEGER, EjeTime INTEGER, EjeFWDTime INTEGER, EjeBWDTime "
            "INTEGER,InjePeakPress INTEGER, ChargePeakPress INTEGER, PickUpTime INTEGER, OpenMoldEndPos INTEGER, "
            "InjeMaxSpeed INTEGER, OilTemp INTEGER);"))
        reportStoreFailure("Create Moni Table Failed");
    m_currentMoniData = tagMoniData();
}

// The order is the contract with addMoniLog, which reads the answers by position, v[0] being the
// shot counter. A name inserted in the middle shifts the later ones.
void CkuvMoniData::prepareMoniIDs()
{
    // Refilled, not appended to, so that a second construction lists each name once.
    m_moniIDs = {"FLOW_ACTUAL_PRODUCTNUM",
                 "FLOW_LASTMONI_CYCLE_TIME",
                 "FLOW_LASTMONI_MOLDOPEN_TIME",
                 "FLOW_LASTMONI_MOLDCLOSE_TIME",
                 "FLOW_LASTMONI_MOLDCLOSE_LOWTIME",
                 "FLOW_LASTMONI_MOLDCLOSE_CLMAPTIME",
                 "FLOW_LASTMONI_INJECTFWD_TIME",
                 "FLOW_LASTMONI_INJECTFWD_CONVERTTIME",
                 "FLOW_LASTMONI_CHARGE_TIME",
                 "FLOW_LASTMONI_INJECTFWD_STARTPOSI",
                 "FLOW_LASTMONI_INJECTFWD_CONVERTPOSI",
                 "FLOW_LASTMONI_INJECTFWD_ENDPOSI",
                 "FLOW_LASTMONI_INJECTFWD_POSIINMAXPRES",
                 "FLOW_LASTMONI_INJECTFWD_TIMEINMAXPRES",
                 "FLOW_LASTMONI_INJECTFWD_CONVERTPRES",
                 "FLOW_LASTMONI_INJECTBWD_TIME",
                 "FLOW_LASTMONI_EJECTFWD_TIME",
                 "FLOW_LASTMONI_EJECTBWD_TIME",
                 "FLOW_LASTMONI_INJECTFWD_MAXPRES",
                 "FLOW_LASTMONI_MOLDOPEN_ENDPOSI",
                 "TEMPER_UNIT_SEG6_REALTEMPER"};
}

// Queries the storage before taking the database lock, so that query does not hold up database
// users. The comparison, the insert and the step to the next Index then run under one lock, so two
// callers cannot both store the same shot.
bool CkuvMoniData::addMoniLog()
{
    CkuvAbstractDataStorage *storage = CkuvDBStorageFactory::instance()->get(2);
    const CkuvAbstractDataStorage::ValueList v =
        storage ? storage->queryValueList(m_moniIDs) : CkuvAbstractDataStorage::ValueList();
    kuvDebug("size: %u", unsigned(v.size()));
    if (v.size() != m_moniIDs.size()) {
        kuvDebug("Add MoniLog Failed"); // nothing was written: the store did not fail
        return false;
    }
    CkuvSqliteDBLocker locker(*m_db);
    // Tests for a difference, not for an increase: after 41, another 41 is ignored, while 42 and a
    // counter set back to 0 both count as a new shot.
    if (v[0].toUInt() == m_currentMoniData.ShotCount)
        return false;
    // Built aside and made current only once stored, so a failed insert
    // leaves the shot to be offered again.
    tagMoniData m;
    // Six members, among them InjeCushionPos and ChargeRPM, have no name in m_moniIDs and keep the
    // value tagMoniData gives them.
    m.Index = m_currentMoniData.Index;
    m.ShotCount = v[0].toUInt();
    m.CycleTime = v[1].toUInt();
    m.OpenMoldTime = v[2].toUInt();
    m.CloseMoldTime = v[3].toUInt();
    m.CloseMoldHPress = v[4].toUInt();
    m.CloseMoldLPress = v[5].toUInt();
    m.InjeTime = v[6].toUInt();
    m.Turn2HoldTime = v[7].toUInt();
    m.ChargeTime = v[8].toUInt();
    m.InjeStartPos = v[9].toInt();
    m.Turn2HoldPos = v[10].toInt();
    m.InjeEndPos = v[11].toInt();
    m.InjePeakPos = v[12].toInt();
    m.InjePeakTime = v[13].toUInt();
    m.Turn2HoldPress = v[14].toInt();
    m.SuckBackTime = v[15].toUInt();
    m.EjeFWDTime = v[16].toUInt();
    m.EjeBWDTime = v[17].toUInt();
    m.InjePeakPress = v[18].toInt();
    m.OpenMoldEndPos = v[19].toInt();
    m.OilTemp = v[20].toInt();
    kuvDebug("%u %u %u", m.ShotCount, m.CycleTime, m.OpenMoldTime);

    const std::array<int, 27> c = members(m);
    const bool done = execute(
        "INSERT INTO Moni(\"Index\", ShotCount , CycleTime , OpenMoldTime , CloseMoldTime ,CloseMoldHPress , "
        "CloseMoldLPress , InjeTime ,Turn2HoldTime , ChargeTime , InjeStartPos , Turn2HoldPos , InjeEndPos "
        ",InjeCushionPos , InjePeakPos , InjePeakTime , Turn2HoldPress , ChargeRPM , SuckBackTime , EjeTime , "
        "EjeFWDTime , EjeBWDTime ,InjePeakPress , ChargePeakPress , PickUpTime , OpenMoldEndPos , InjeMaxSpeed , "
        "OilTemp ) VALUES(?,?,?,?,?, ?,?,?,?,?, ?,?,?,?,?, ?,?,?,?,?, ?,?,?,?,?, ?,?,?);",
        static_cast<long long>(m.Index), c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9], c[10], c[11],
        c[12], c[13], c[14], c[15], c[16], c[17], c[18], c[19], c[20], c[21], c[22], c[23], c[24], c[25], c[26]);
    if (!done) {
        reportStoreFailure("Add MoniLog Failed");
        return false;
    }
    m_currentMoniData = m;
    ++m_currentMoniData.Index;
    return true;
}

bool CkuvMoniData::clearMoniLog()
{
    CkuvSqliteDBLocker locker(*m_db);
    if (!executePlain("DELETE FROM Moni;")) {
        reportStoreFailure("Clear Moni Log Failed");
        return false;
    }
    // Without this, new rows would carry on from the old Index, and the constructor's restore,
    // which derives the last row from the count, would look in the wrong place.
    m_currentMoniData = tagMoniData();
    return true;
}

unsigned int CkuvMoniData::moniLogCount() const
{
    return static_cast<unsigned int>(queryNumber("SELECT COUNT(*) FROM Moni;"));
}

tagMoniData CkuvMoniData::currentMoniLog() const
{
    CkuvSqliteDBLocker locker(*m_db);
    tagMoniData m = m_currentMoniData;
    // The shared Index is one ahead of the stored row. While it is still 0, before the first row,
    // the result wraps to the largest value of its type.
    m.Index -= 1;
    return m;
}

tagMoniData CkuvMoniData::moniLog(unsigned int index) const
{
    CkuvSqliteDBLocker locker(*m_db);
    return readOne<tagMoniData>("SELECT * FROM Moni WHERE \"Index\"=?;", index, m_currentMoniData.Index, kColumns,
                                rowToMoni);
}

std::vector<tagMoniData> CkuvMoniData::moniLogs(unsigned int start, unsigned int count) const
{
    CkuvSqliteDBLocker locker(*m_db);
    return readRange<tagMoniData>("SELECT * FROM Moni WHERE \"Index\">=? AND \"Index\"<?; ", start, count,
                                  m_currentMoniData.Index, kColumns, rowToMoni);
}

} // namespace Zarvik
