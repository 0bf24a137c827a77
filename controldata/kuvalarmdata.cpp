/*
 * Keeps the alarm log in the Alarm table and fills it from two sides: direct calls, and a timer
 * that polls status words every 500 ms. Each poll compares a word with its last value; a raised
 * alarm becomes a new row, and a cleared one gets its fix date and time written into the open row.
 * m_currentErrorData is the template of the next row: its Index is the key that row will get, and
 * its ShotCount follows a data sensor. The template, the name lists and the remembered words are
 * shared by all objects, and the connection's recursive lock guards the template and the words.
 */
#include "controldata/kuvalarmdata.h"

#include "controldata/kuvcontroldatautil_p.h"
#include "datastorage/kuvdbstoragefactory.h"
#include "kernel/kuvapplicationplus.h"
#include "kernel/messaging/kuvdatasensor.h"

namespace Zarvik {

tagErrorData CkuvAlarmData::m_currentErrorData;
std::vector<std::string> CkuvAlarmData::m_plcErrorIDs;
std::vector<std::string> CkuvAlarmData::m_plcWarningIDs;
std::vector<std::string> CkuvAlarmData::m_axisErrorIDs;
std::vector<std::string> CkuvAlarmData::m_driverErrorIDs;

namespace {

const char *const kInsert = "INSERT INTO Alarm(\"Index\",SubIndex, ErrorID, ShotCount, Grade, Device,Source, "
                            "DateStart, TimeStart, DateFixed, TimeFixed, UserID) VALUES(?,?,?,?,?,?,?,?,?,?,?,?);";

// The last value read from each watched word, per check.
std::array<unsigned int, 128> plcErrorWords{};
// These words start at zero, so an alarm already active at the first poll counts as newly raised
// and is logged.
std::array<unsigned int, 128> driverErrorWords{};
std::array<unsigned int, 128> axisErrorWords{};

// Keeps the user but sets everything else to zero, Index included, so the next row gets key 0.
void clearNumbers(tagErrorData &record)
{
    const std::string user = record.UserID;
    record = tagErrorData();
    record.UserID = user;
}

// Columns are read by position, because the queries select *. The order must stay that of CREATE
// TABLE in prepareAlarmTable.
tagErrorData rowToError(const CkuvSqliteVariantVector &row)
{
    tagErrorData r;
    r.Index = static_cast<unsigned long long>(row.toValue<long long>(0));
    r.SubIndex = static_cast<unsigned short>(row.toValue<long long>(1));
    // The cast to unsigned undoes the negative form of large numbers: 3000000000 is stored as
    // -1294967296 and comes back as 3000000000.
    r.ErrorID = static_cast<unsigned int>(row.toValue<long long>(2));
    r.ShotCount = static_cast<int>(row.toValue<long long>(3));
    r.Grade = static_cast<unsigned short>(row.toValue<long long>(4));
    r.Device = static_cast<unsigned short>(row.toValue<long long>(5));
    r.Source = static_cast<unsigned short>(row.toValue<long long>(6));
    r.DateStart = static_cast<unsigned int>(row.toValue<long long>(7));
    r.TimeStart = static_cast<unsigned long long>(row.toValue<long long>(8));
    r.DateFixed = static_cast<unsigned int>(row.toValue<long long>(9));
    r.TimeFixed = static_cast<unsigned long long>(row.toValue<long long>(10));
    r.UserID = row.toValue<std::string>(11);
    return r;
}

} // namespace

CkuvAlarmData::CkuvAlarmData(CkuvObject *parent) : CkuvAbstractControlData(parent)
{
    m_className = "CkuvAlarmData";
    storeherits("CkuvAlarmData");
    // Held to the end of the constructor, so no other thread can insert between counting the rows
    // and setting the next key.
    CkuvSqliteDBLocker locker(*m_db);
    prepareAlarmTable();
    prepareErrorIDs();
    const unsigned int count = errorLogCount();
    if (count == InvalidCount) {
        m_currentErrorData.Index = 1;
    } else {
        // errorLog refuses an index at or above m_currentErrorData.Index, so the count has to be
        // set before the last row can be read. With 5 rows Index becomes 5, row 4 is loaded over
        // the template, and adding 1 makes the next key 5 again.
        m_currentErrorData.Index = count;
        if (count != 0) {
            m_currentErrorData = errorLog(count - 1);
            m_currentErrorData.Index += 1;
        }
    }
    if (CkuvAbstractDataStorage *storage = CkuvDBStorageFactory::instance()->get(2))
        m_shotCountId = storage->ID("PROD_PRODUCT_PRODUCT_NULL_REALSHOTCOUNT");
    CkuvApplicationPlus::dataSensor()->bind(int(m_shotCountId), this);
    m_timerId = startTimer(500);
}

CkuvAlarmData::~CkuvAlarmData()
{
    // Unbinds with the id used in the constructor, so that the sensor keeps no pointer to a
    // destroyed object.
    CkuvApplicationPlus::dataSensor()->unbind(int(m_shotCountId), this);
    if (m_timerId)
        killTimer(m_timerId);
}

void CkuvAlarmData::prepareAlarmTable()
{
    // An existing table keeps its rows. The primary key on "Index" makes sqlite reject a second
    // row with the same key.
    if (!executePlain("CREATE TABLE if not exists Alarm(\"Index\" INTEGER PRIMARY KEY , SubIndex INTEGER, ErrorID "
                      "INTEGER, ShotCount INTEGER, Grade INTEGER,Device INTEGER,  Source INTEGER,DateStart "
                      "INTEGER,TimeStart INTEGER, DateFixed INTEGER,TimeFixed INTEGER,UserID TEXT);"))
        reportStoreFailure("Create Alarm Table Failed");
    clearNumbers(m_currentErrorData);
}

void CkuvAlarmData::prepareErrorIDs()
{
    // Refilled, not appended to, so that a second construction lists each name once.
    m_plcErrorIDs.clear();
    m_plcWarningIDs.clear();
    m_axisErrorIDs.clear();
    m_driverErrorIDs.clear();
    // The position in the list matters: checkPLCError, checkDriverError and checkAxisError compute
    // alarm, drive and axis numbers from it, with position 0 holding the name numbered 1.
    for (int i = 1; i <= 8; ++i) {
        m_plcErrorIDs.push_back("CTRL_ERROR" + std::to_string(i));
        m_plcWarningIDs.push_back("CTRL_HINT" + std::to_string(i));
        m_driverErrorIDs.push_back("DRIVER" + std::to_string(i) + "_ERROR");
    }
    for (int i = 1; i <= 5; ++i)
        m_axisErrorIDs.push_back("CTRL_AXIS" + std::to_string(i) + "_ERROR");
}

void CkuvAlarmData::dataSensorEvent(CkuvDataSensorEvent *e)
{
    if (!e || unsigned(e->uid()) != m_shotCountId)
        return;
    long long value = 0;
    // A value that is not an integer is ignored, and the last shot count stays.
    if (!kuvSensorInteger(e, value))
        return;
    CkuvSqliteDBLocker locker(*m_db);
    m_currentErrorData.ShotCount = static_cast<int>(value);
}

void CkuvAlarmData::timerEvent(CkuvTimerEvent *)
{
    checkError();
}

// The values must follow the column order of kInsert, since they are bound by position.
bool CkuvAlarmData::insertRow(const tagErrorData &r)
{
    // The times are 64-bit; the numbers are stored as 32-bit integers, so an
    // alarm number above 2^31 is kept as its negative twin and reads back
    // unchanged, and the fix below finds it in this form and the earlier one.
    return execute(kInsert, static_cast<long long>(r.Index), int(r.SubIndex), kuvStoredNumber(r.ErrorID), r.ShotCount,
                   int(r.Grade), int(r.Device), int(r.Source), int(r.DateStart), static_cast<long long>(r.TimeStart),
                   int(r.DateFixed), static_cast<long long>(r.TimeFixed), r.UserID);
}

bool CkuvAlarmData::addErrorLog(unsigned int errorId, unsigned short a, unsigned short b)
{
    // Only a = 1 with b other than 1 writes a row. For other pairs, such as 0, 0 or 1, 1, true
    // means there was nothing to do, not that a row exists.
    if (a != 1 || b == 1)
        return true;
    CkuvSqliteDBLocker locker(*m_db);
    // A reference, so the shared template itself is filled in; Index and ShotCount are used as
    // they stand.
    tagErrorData &r = m_currentErrorData;
    r.ErrorID = errorId;
    r.Source = 1;
    r.Device = r.Grade = r.SubIndex = 0;
    r.UserID = "NOLOGIN";
    r.DateFixed = 0;
    r.TimeFixed = 0;
    r.DateStart = kuvToday();
    r.TimeStart = kuvNow();
    if (!insertRow(r)) {
        reportStoreFailure("Add ErrorLog Failed");
        return false;
    }
    // The key moves on only after a successful insert, so a failed one is tried again with the
    // next alarm.
    ++r.Index;
    return true;
}

// Writes the record as given, without the a and b filter. The caller chooses Index and must
// advance the template itself, as logPolled does.
bool CkuvAlarmData::addErrorLog(tagErrorData *record)
{
    if (!record)
        return false;
    if (!insertRow(*record)) {
        reportStoreFailure("Add ErrorLog Failed");
        return false;
    }
    return true;
}

// DateFixed=0 limits the update to alarms still open. The row's shot count and user are replaced
// by those of the fix, and an update that matches no row is no error to sqlite.
bool CkuvAlarmData::fixedErrorLog(tagErrorData *record)
{
    if (!record)
        return false;
    // Alarm numbers of the PLC reply, the error bits, the drives and the axes
    // are separate ranges: fixing by number alone would mark another origin's
    // still active alarm as fixed.
    if (!execute("UPDATE Alarm SET ShotCount=?,DateFixed=?,TimeFixed=?,UserID=? WHERE ErrorID IN (?,?) AND Device=? "
                 "AND SubIndex=? AND DateFixed=0;",
                 record->ShotCount, int(record->DateFixed), static_cast<long long>(record->TimeFixed),
                 record->UserID, kuvStoredNumber(record->ErrorID), kuvEarlierStoredNumber(record->ErrorID),
                 int(record->Device), int(record->SubIndex))) {
        reportStoreFailure("Fixed Error Log Failed");
        return false;
    }
    return true;
}

// Device and SubIndex stay 0, which matches the rows written by addErrorLog with a number; polled
// alarms carry other values and are not touched.
bool CkuvAlarmData::fixedErrorLog(unsigned int errorId, unsigned short)
{
    CkuvSqliteDBLocker locker(*m_db);
    tagErrorData fix;
    fix.ErrorID = errorId;
    fix.ShotCount = m_currentErrorData.ShotCount;
    fix.DateFixed = kuvToday();
    fix.TimeFixed = kuvNow();
    fix.UserID = m_currentErrorData.UserID;
    return fixedErrorLog(&fix);
}

bool CkuvAlarmData::clearErrorLog()
{
    CkuvSqliteDBLocker locker(*m_db);
    if (!executePlain("DELETE FROM Alarm;")) {
        reportStoreFailure("Clear Alarm Log Failed");
        return false;
    }
    // The next key starts again at 0, which also makes errorLog and errorLogs return nothing until
    // a new row is added.
    clearNumbers(m_currentErrorData);
    return true;
}

unsigned int CkuvAlarmData::errorLogCount() const
{
    // A failed query comes through as -9999, and the cast turns it into 4294957297, the value of
    // InvalidCount.
    return static_cast<unsigned int>(queryNumber("SELECT COUNT(*) FROM Alarm;"));
}

tagErrorData CkuvAlarmData::currentErrorLog() const
{
    CkuvSqliteDBLocker locker(*m_db);
    tagErrorData r = m_currentErrorData;
    // The template holds the key of the next row, so the copy is taken back by one.
    r.Index -= 1;
    return r;
}

tagErrorData CkuvAlarmData::errorLog(unsigned int index) const
{
    // The lock keeps the upper bound and the query consistent with each other while another thread
    // adds or clears rows.
    CkuvSqliteDBLocker locker(*m_db);
    return readOne<tagErrorData>("SELECT * FROM Alarm WHERE \"Index\"=?;", index, m_currentErrorData.Index, 12,
                                 rowToError);
}

std::vector<tagErrorData> CkuvAlarmData::errorLogs(unsigned int start, unsigned int count) const
{
    CkuvSqliteDBLocker locker(*m_db);
    return readRange<tagErrorData>("SELECT * FROM Alarm WHERE \"Index\">=? AND \"Index\"<?; ", start, count,
                                   m_currentErrorData.Index, 12, rowToError);
}

bool CkuvAlarmData::testBit(unsigned int value, unsigned short bit)
{
    // The number is taken modulo 256, so 260 tests bit 4. Results from 32 up answer false, since
    // shifting a 32-bit value that far is undefined.
    bit %= 256;
    return bit < 32 && (value >> bit) & 1u;
}

// Calls handle(position, old word, new word) for each word that changed since the last poll. The
// handler runs under the connection lock, which logPolled and fixPolled rely on because they touch
// the shared template without locking.
template <typename Handler>
void CkuvAlarmData::checkWords(const std::vector<std::string> &names, Words &remembered, Handler handle)
{
    CkuvAbstractDataStorage *storage = CkuvDBStorageFactory::instance()->get(2);
    if (!storage || names.empty())
        return;
    // Read outside the connection lock: the storage takes its own.
    const CkuvAbstractDataStorage::ValueList values = storage->queryValueList(names);
    CkuvSqliteDBLocker locker(*m_db);
    for (size_t p = 0; p < values.size() && p < names.size() && p < remembered.size(); ++p) {
        // A null value leaves the remembered word alone, so a missing reading is not taken for a
        // cleared alarm.
        if (values[p].isNull())
            continue;
        const unsigned int word = values[p].toUInt();
        if (word != remembered[p])
            handle(static_cast<unsigned int>(p), remembered[p], word);
        // Stored after the handler, which still needs the old word to find out which alarm ended.
        remembered[p] = word;
    }
}

void CkuvAlarmData::logPolled(unsigned int errorId, unsigned short device, unsigned short subIndex)
{
    tagErrorData &r = m_currentErrorData;
    r.ErrorID = errorId;
    r.Device = device;
    r.SubIndex = subIndex;
    r.Grade = r.Source = 0;
    r.UserID = "NOLOGIN";
    r.DateFixed = 0;
    r.TimeFixed = 0;
    r.DateStart = kuvToday();
    r.TimeStart = kuvNow();
    addErrorLog(&r);
    // The key moves on whatever the insert returned, so a key already taken in the table cannot
    // block later alarms.
    ++r.Index;
}

// Device and subIndex must be the ones given to logPolled for this alarm, or the update finds no
// row.
void CkuvAlarmData::fixPolled(unsigned int errorId, unsigned short device, unsigned short subIndex)
{
    tagErrorData fix;
    fix.ErrorID = errorId;
    fix.Device = device;
    fix.SubIndex = subIndex;
    fix.ShotCount = m_currentErrorData.ShotCount;
    fix.DateFixed = kuvToday();
    fix.TimeFixed = kuvNow();
    fix.UserID = "NOLOGIN";
    fixedErrorLog(&fix);
}

void CkuvAlarmData::checkError()
{
    checkPLCError();
    checkPLCWarning();
    checkDriverError();
    checkAxisError();
}

void CkuvAlarmData::checkPLCError()
{
    // Each bit is an alarm of its own, so one changed word can log some alarms and fix others.
    checkWords(m_plcErrorIDs, plcErrorWords, [this](unsigned int p, unsigned int old, unsigned int now) {
        for (unsigned short b = 0; b < 32; ++b) {
            if (testBit(old, b) == testBit(now, b))
                continue;
            // Numbers run on from word to word, starting at 1: bit 0 of the first word is 1, bit 2
            // of the second is 32 + 2 + 1 = 35.
            const unsigned int n = 32 * p + b + 1;
            if (testBit(now, b))
                logPolled(n, 100, 0);
            else
                fixPolled(n, 100, 0);
        }
    });
}

void CkuvAlarmData::checkPLCWarning() {}

void CkuvAlarmData::checkDriverError()
{
    checkWords(m_driverErrorIDs, driverErrorWords, [this](unsigned int p, unsigned int old, unsigned int now) {
        const unsigned short drive = static_cast<unsigned short>(p + 1);
        if (now != 0)
            logPolled(now & 0xffffffu, static_cast<unsigned short>(now >> 24), drive);
        else
            fixPolled(old & 0xffffffu, static_cast<unsigned short>(old >> 24), drive);
    });
}

void CkuvAlarmData::checkAxisError()
{
    checkWords(m_axisErrorIDs, axisErrorWords, [this](unsigned int p, unsigned int old, unsigned int now) {
        const unsigned short axis = static_cast<unsigned short>(p + 1);
        // Here the whole word is the alarm number. checkWords calls only on a change, so when the
        // new word is zero the old one is not, and it names the alarm to fix.
        if (now != 0)
            logPolled(now, 101, axis);
        else
            fixPolled(old, 101, axis);
    });
}

} // namespace Zarvik
