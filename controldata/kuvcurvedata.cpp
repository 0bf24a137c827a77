/*
 * Collects curve samples in memory per type and writes a finished curve to the Curve table, one
 * row per sample. addCurveLog() fills the held curve, saveCurveLog() stores it under its number,
 * and the first sample after a successful save starts the next curve. The held curves sit in a
 * static map shared by all objects of the class and are accessed under the database lock.
 * curveLogs() and curveLogCount() add 1 to the number they are given, so 0 means the curve stored
 * with Index 1.
 */
#include "controldata/kuvcurvedata.h"

#include "controldata/kuvcontroldatautil_p.h"

#include <algorithm>

namespace Zarvik {

std::map<unsigned int, std::unique_ptr<CkuvCurveData::tagCurveLogs>> CkuvCurveData::m_currentCurves;

CkuvCurveData::CkuvCurveData(CkuvObject *parent) : CkuvAbstractControlData(parent)
{
    m_className = "CkuvCurveData";
    storeherits("CkuvCurveData");
    prepareCurveTable();
}

CkuvCurveData::~CkuvCurveData()
{
    // Held curves are dropped here, including samples that were never saved.
    CkuvSqliteDBLocker locker(*m_db);
    m_currentCurves.clear();
}

void CkuvCurveData::prepareCurveTable()
{
    if (!executePlain("CREATE TABLE if not exists Curve(Type INTEGER, \"Index\" INTEGER, x REAL, y REAL, z REAL, w "
                      "REAL,r1 REAL, r2 REAL, r3 REAL,r4 REAL, r5 REAL, r6 REAL, r7 REAL, r8 REAL);"))
        reportStoreFailure("Create Curve Table Failed");
}

bool CkuvCurveData::addCurveLog(unsigned int type, const tagCurveData &sample)
{
    CkuvSqliteDBLocker locker(*m_db);
    // Indexing the map makes an empty entry for a type seen for the first time. Its number then
    // continues from the table: with 4 as the highest stored Index, the new curve becomes 5.
    std::unique_ptr<tagCurveLogs> &entry = m_currentCurves[type];
    if (!entry) {
        entry.reset(new tagCurveLogs);
        const CkuvSqliteQueryResult rows = m_db->query("SELECT MAX(\"Index\") FROM Curve where Type IN (?,?);",
                                                        kuvStoredNumber(type), kuvEarlierStoredNumber(type));
        const int max = rows && !rows->isEmpty() && rows->first().count() > 0
                            ? static_cast<int>(static_cast<unsigned int>(rows->first().toValue<long long>(0)))
                            : -9999;
        entry->index = max + 1;
    }
    // The samples of a saved curve stay readable up to this point; after curve 5 is saved, the
    // next sample clears them and opens curve 6.
    if (entry->saved) {
        entry->samples->clear();
        ++entry->index;
        entry->saved = false;
    }
    entry->samples->push_back(sample);
    return true;
}

bool CkuvCurveData::saveCurveLog(unsigned int type)
{
    CkuvSqliteDB *db = m_db;
    CkuvSqliteDBLocker locker(*db);
    const auto found = m_currentCurves.find(type);
    if (found == m_currentCurves.end())
        return false;
    tagCurveLogs *entry = found->second.get();
    CkuvSqliteTransaction transaction(db);
    if (!transaction.isActive()) {
        reportStoreFailure("saveCurveLog Failed");
        return false;
    }
    if (!db->prepare("INSERT INTO Curve(Type,\"Index\", x , y , z , w , r1 , r2 , r3 ,r4 , r5 , r6 , r7 , r8 ) "
                     "VALUES(?,?,?,?,?, ?,?,?,?,?, ?,?,?,?);")) {
        kuvDebug("1 ....");
        reportStoreFailure("saveCurveLog  Failed");
        return false; // the transaction rolls back
    }
    for (const tagCurveData &s : *entry->samples) {
        if (!db->executeArgs(kuvStoredNumber(type), entry->index, s.x, s.y, s.z, s.w, s.r1, s.r2, s.r3, s.r4, s.r5,
                             s.r6, s.r7, s.r8)) {
            // Finalized before the transaction object goes out of scope and rolls back the rows
            // already inserted.
            db->finalizeStatement();
            reportStoreFailure("saveCurveLog Failed");
            return false;
        }
    }
    db->finalizeStatement();
    if (!transaction.commit()) {
        reportStoreFailure("saveCurveLog Failed");
        return false;
    }
    storeWorked();
    // Set only after the commit, so a failed save keeps the samples and the number for another
    // attempt.
    entry->saved = true;
    return true;
}

bool CkuvCurveData::clearCurveLogs(unsigned int type)
{
    CkuvSqliteDBLocker locker(*m_db);
    if (!execute("DELETE FROM Curve where Type IN (?,?);", kuvStoredNumber(type), kuvEarlierStoredNumber(type))) {
        reportStoreFailure("Clear Curve Log Failed");
        return false;
    }
    const auto found = m_currentCurves.find(type);
    if (found != m_currentCurves.end()) {
        // The next stored curve is numbered 1 again, where the readers reach it.
        found->second->samples->clear();
        // With saved still true, the next sample would raise the number to 2 and leave Index 1
        // unused.
        found->second->saved = false;
        found->second->index = 1;
    }
    return true;
}

unsigned int CkuvCurveData::currentCurveLogCount(unsigned int type) const
{
    CkuvSqliteDBLocker locker(*m_db);
    const auto found = m_currentCurves.find(type);
    return found == m_currentCurves.end() ? 0 : static_cast<unsigned int>(found->second->samples->size());
}

tagCurveData CkuvCurveData::currentCurveLog(unsigned int type) const
{
    CkuvSqliteDBLocker locker(*m_db);
    const auto found = m_currentCurves.find(type);
    if (found == m_currentCurves.end() || found->second->samples->empty())
        return tagCurveData();
    return found->second->samples->back();
}

std::vector<tagCurveData> CkuvCurveData::currentCurveLogs(unsigned int type, unsigned int start,
                                                          unsigned int count) const
{
    CkuvSqliteDBLocker locker(*m_db);
    const auto found = m_currentCurves.find(type);
    if (found == m_currentCurves.end())
        return {};
    const std::vector<tagCurveData> &samples = *found->second->samples;
    const size_t n = samples.size();
    if (start > n)
        return {};
    // The end is cut to the samples held: with 10 samples, start 8 and count 5 it is min(13, 10) =
    // 10, so the last two are returned. A start of 10 gives an empty list.
    const size_t end = std::min<size_t>(size_t(start) + count, n);
    return std::vector<tagCurveData>(samples.begin() + start, samples.begin() + end);
}

unsigned int CkuvCurveData::curveLogsCount(unsigned int type) const
{
    // Reads the highest Index rather than counting rows, which equals the number of curves while
    // they are numbered from 1 without gaps.
    return static_cast<unsigned int>(queryNumber("SELECT MAX(\"Index\") FROM Curve where Type IN (?,?)",
                                                  kuvStoredNumber(type), kuvEarlierStoredNumber(type)));
}

unsigned int CkuvCurveData::curveLogCount(unsigned int type, int number) const
{
    return static_cast<unsigned int>(
        queryNumber("SELECT COUNT(*) FROM Curve where Type IN (?,?) AND \"Index\"=?;", kuvStoredNumber(type),
                    kuvEarlierStoredNumber(type), number + 1));
}

std::vector<tagCurveData> CkuvCurveData::curveLogs(unsigned int type, unsigned int number) const
{
    std::vector<tagCurveData> result;
    // Widening before adding 1 keeps the largest unsigned number from wrapping to 0.
    const CkuvSqliteQueryResult rows = m_db->query("SELECT * FROM Curve WHERE Type IN (?,?) AND \"Index\"=?;",
                                                   kuvStoredNumber(type), kuvEarlierStoredNumber(type),
                                                   static_cast<long long>(number) + 1);
    if (!rows)
        return result;
    for (const CkuvSqliteVariantVector &row : *rows) {
        if (row.count() < 14)
            continue;
        tagCurveData s;
        // The order must follow the table's columns after Type and Index, since SELECT * returns
        // them as created: column 2 goes to x and column 13 to r8.
        double *members[] = {&s.x, &s.y, &s.z, &s.w, &s.r1, &s.r2, &s.r3, &s.r4, &s.r5, &s.r6, &s.r7, &s.r8};
        for (int c = 0; c < 12; ++c)
            *members[c] = row.toValue<double>(c + 2);
        result.push_back(s);
    }
    return result;
}

} // namespace Zarvik
