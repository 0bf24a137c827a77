#pragma once
// The interface of the machine logs kept in the control database, and the
// plain records in which their entries travel.

#include "database/kuvsqlitedb.h"
#include "kernel/kuvglobal.h"
#include "kernel/kuvobject.h"
#include "kernel/variant/kuvvariant.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace Zarvik {

// One alarm (table Alarm).
struct tagErrorData {
    unsigned int ErrorID = 0;
    int ShotCount = 0;
    unsigned short Grade = 0;
    unsigned short Device = 0;
    unsigned long long Index = 0; // row key; 64 bits so that it never wraps onto old rows
    unsigned short SubIndex = 0;
    unsigned short Source = 0;
    unsigned int DateStart = 0;
    unsigned long long TimeStart = 0;
    unsigned int DateFixed = 0;
    unsigned long long TimeFixed = 0;
    std::string UserID;
};

// The monitor values of one shot (table Moni).
struct tagMoniData {
    unsigned long long Index = 0; // row key; 64 bits so that it never wraps onto old rows
    unsigned int ShotCount = 0;
    unsigned int CycleTime = 0;
    unsigned int OpenMoldTime = 0;
    unsigned int CloseMoldTime = 0;
    unsigned int CloseMoldHPress = 0;
    unsigned int CloseMoldLPress = 0;
    unsigned int InjeTime = 0;
    unsigned int Turn2HoldTime = 0;
    unsigned int ChargeTime = 0;
    int InjeStartPos = 0;
    int Turn2HoldPos = 0;
    int InjeEndPos = 0;
    int InjeCushionPos = 0;
    int InjePeakPos = 0;
    unsigned int InjePeakTime = 0;
    int Turn2HoldPress = 0;
    unsigned int ChargeRPM = 0;
    unsigned int SuckBackTime = 0;
    unsigned int EjeTime = 0;
    unsigned int EjeFWDTime = 0;
    unsigned int EjeBWDTime = 0;
    int InjePeakPress = 0;
    int ChargePeakPress = 0;
    unsigned int PickUpTime = 0;
    int OpenMoldEndPos = 0;
    unsigned int InjeMaxSpeed = 0;
    int OilTemp = 0;
};

// One sample of a process curve (table Curve).
struct tagCurveData {
    double x = 0, y = 0, z = 0, w = 0;
    double r1 = 0, r2 = 0, r3 = 0, r4 = 0, r5 = 0, r6 = 0, r7 = 0, r8 = 0;
};

// One parameter change (table Record).
struct tagRecordData {
    unsigned int Index = 0;
    unsigned int ID = 0;
    CkuvVariant NewValue;
    CkuvVariant OldValue;
    unsigned int Date = 0;
    unsigned long long Time = 0;
    std::string UserID;
};

// One user (table User); Password is the plain password going in.
struct tagUserData {
    std::string UserID;
    std::string Password;
    int Privilege = 0;
};

// The header of one stored mould set (table MoldHDR).
struct tagMoldHDR {
    std::string MoldName;
    std::string Material;
    std::string Color;
    int UnitCount = 0;
    int Index = 0;
    unsigned int Date = 0;
    long long Time = 0;
};

class KUV_EXPORT CkuvAbstractControlData : public CkuvObject {
public:
    explicit CkuvAbstractControlData(CkuvObject *parent = nullptr);
    ~CkuvAbstractControlData() override;

    virtual bool addErrorLog(unsigned int errorId, unsigned short a, unsigned short b);
    virtual bool clearErrorLog();
    virtual unsigned int errorLogCount() const;
    virtual tagErrorData currentErrorLog() const;
    virtual tagErrorData errorLog(unsigned int index) const;
    virtual std::vector<tagErrorData> errorLogs(unsigned int start, unsigned int count) const;
    virtual bool fixedErrorLog(tagErrorData *record);
    virtual bool addErrorLog(tagErrorData *record);
    virtual bool fixedErrorLog(unsigned int errorId, unsigned short unused);

    virtual bool addMoniLog();
    virtual bool clearMoniLog();
    virtual unsigned int moniLogCount() const;
    virtual tagMoniData currentMoniLog() const;
    virtual tagMoniData moniLog(unsigned int index) const;
    virtual std::vector<tagMoniData> moniLogs(unsigned int start, unsigned int count) const;

    virtual bool addCurveLog(unsigned int type, const tagCurveData &sample);
    virtual unsigned int currentCurveLogCount(unsigned int type) const;
    virtual unsigned int curveLogCount(unsigned int type, int number) const;
    virtual tagCurveData currentCurveLog(unsigned int type) const;
    virtual std::vector<tagCurveData> currentCurveLogs(unsigned int type, unsigned int start,
                                                       unsigned int count) const;
    virtual std::vector<tagCurveData> curveLogs(unsigned int type, unsigned int number) const;
    virtual unsigned int curveLogsCount(unsigned int type) const;
    virtual bool clearCurveLogs(unsigned int type);
    virtual bool saveCurveLog(unsigned int type);

    virtual bool addRecordLog(const tagRecordData &record);
    virtual bool clearRecordLog();
    virtual unsigned int recordLogCount() const;
    virtual tagRecordData currentRecordLog() const;
    virtual tagRecordData recordLog(unsigned int index) const;
    virtual std::vector<tagRecordData> recordLogs(unsigned int start, unsigned int count) const;

    virtual bool addUserLog(const tagUserData &user);
    virtual bool deleteUserLog(const std::string &id);
    virtual tagUserData userLog(const std::string &id) const;
    virtual bool modifyUserLog(const tagUserData &user);
    virtual unsigned int userLogCount() const;
    virtual std::string loginUser() const;
    virtual bool logout() const;
    virtual int login(const std::string &id, const std::string &password);

    virtual bool addMoldHDRLog(const tagMoldHDR &header);
    virtual bool modifyMoldHDRLog(const tagMoldHDR &header);
    virtual unsigned int moldHDRLogCount();
    virtual tagMoldHDR moldHDRLog(unsigned int index) const;
    virtual std::vector<tagMoldHDR> moldHDRLogs(unsigned int start, unsigned int count);
    virtual bool restoreMoldHDRLog(const std::string &name);
    virtual bool deleteMoldHDRLog(const std::string &name);
    virtual bool addMoldLog(const std::string &name);
    virtual bool restoreMoldLog(const std::string &name);
    virtual bool deleteMoldLog(const std::string &name);

    virtual bool addCustomLog(void *entry);
    virtual bool deleteCustomLog(void *entry);
    virtual bool clearCustomLog();
    virtual unsigned int customLogCount() const;
    virtual bool modifyCustomLog(void *entry);
    virtual void *currentCustomLog() const;
    virtual void *customLog(unsigned int index) const;
    virtual std::vector<void *> customLogs(unsigned int start, unsigned int count) const;

    virtual bool restoreFromFile(const std::string &fileName);
    virtual bool saveToFile(const std::string &fileName);

    // A count that cannot be read.
    static const unsigned int InvalidCount = static_cast<unsigned int>(-9999);

    // A table could not be made or a row not written since the last row that
    // was (a read-only folder, a full disk): the program says so on its screen.
    static bool storeFailed();

protected:
    // The shared control-database connection; its recursive lock serialises
    // every statement sequence of every control-data object.
    static CkuvSqliteDB *database();

    // Prepares, binds, steps once and finalizes one statement under the lock.
    template <typename... Args>
    bool execute(const char *sql, Args &&...args) const
    {
        CkuvSqliteDB *db = m_db;
        CkuvSqliteDBLocker locker(*db);
        if (!db->prepare(sql))
            return false;
        const bool done = db->executeArgs(std::forward<Args>(args)...);
        db->finalizeStatement();
        if (done)
            storeWorked();
        return done;
    }

    // Runs a statement without parameters as plain text.
    bool executePlain(const char *sql) const;

    // A table or row of the control database could not be written: says
    // `what` on a line of its own, then the class, the database file and
    // sqlite's reason on the next, at every failure, and marks the store as
    // failing until a row is written again.
    void reportStoreFailure(const char *what) const;
    // A row was written: the store works (again).
    static void storeWorked();

    // The first column of the first row as an integer; InvalidCount when the
    // statement cannot run or yields no row.
    template <typename... Args>
    long long queryNumber(const char *sql, Args &&...args) const
    {
        const CkuvSqliteQueryResult rows = m_db->query(sql, std::forward<Args>(args)...);
        if (!rows || rows->isEmpty() || rows->first().count() < 1)
            return static_cast<int>(InvalidCount);
        return rows->first().toValue<long long>(0);
    }

    // The row whose "Index" is index, built by convert; the empty record for
    // an index at or above next (the number the next row receives), a missing
    // row, a failed query or a row of another width (columns 0: any width).
    template <typename Record, typename Convert>
    Record readOne(const char *sql, unsigned int index, unsigned long long next, int columns, Convert convert) const
    {
        if (index >= next)
            return Record();
        const CkuvSqliteQueryResult rows = m_db->query(sql, index);
        if (!rows || rows->isEmpty() || (columns && rows->first().count() != columns))
            return Record();
        return convert(rows->first());
    }

    // The rows whose "Index" lies in [start, start + count), capped at next,
    // in the order of the result; a row too narrow for convert is skipped,
    // one with columns beyond those it reads is taken.
    template <typename Record, typename Convert>
    std::vector<Record> readRange(const char *sql, unsigned int start, unsigned int count,
                                         unsigned long long next, int columns, Convert convert) const
    {
        std::vector<Record> result;
        if (start >= next)
            return result;
        const unsigned long long upper =
            std::min<unsigned long long>(static_cast<unsigned long long>(start) + count, next);
        const CkuvSqliteQueryResult rows = m_db->query(sql, start, static_cast<long long>(upper));
        if (!rows)
            return result;
        for (const CkuvSqliteVariantVector &row : *rows)
            if (row.count() >= columns)
                result.push_back(convert(row));
        return result;
    }

    // Taken once at construction, outside every connection lock.
    CkuvSqliteDB *const m_db;
};

} // namespace Zarvik
