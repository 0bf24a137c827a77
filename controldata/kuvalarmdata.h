#pragma once
// The alarm log: alarms reported by the PLC and alarms polled every 500 ms
// from the error words of the machine-data storage.

#include "controldata/kuvabstractcontroldata.h"

#include <algorithm>
#include <array>

namespace Zarvik {

class KUV_EXPORT CkuvAlarmData : public CkuvAbstractControlData {
public:
    explicit CkuvAlarmData(CkuvObject *parent = nullptr);
    ~CkuvAlarmData() override;

    void timerEvent(CkuvTimerEvent *e) override;
    void dataSensorEvent(CkuvDataSensorEvent *e) override;

    bool addErrorLog(unsigned int errorId, unsigned short a, unsigned short b) override;
    bool clearErrorLog() override;
    unsigned int errorLogCount() const override;
    tagErrorData currentErrorLog() const override;
    tagErrorData errorLog(unsigned int index) const override;
    std::vector<tagErrorData> errorLogs(unsigned int start, unsigned int count) const override;
    // Fixes the active rows of the record's ErrorID, Device and SubIndex.
    bool fixedErrorLog(tagErrorData *record) override;
    bool addErrorLog(tagErrorData *record) override;
    // Fixes an alarm of the PLC's alarm reply (Device 0, SubIndex 0).
    bool fixedErrorLog(unsigned int errorId, unsigned short unused) override;

    void prepareAlarmTable();
    void prepareErrorIDs();
    // One polling pass over every watched error word.
    void checkError();
    void checkPLCError();
    void checkPLCWarning();
    void checkDriverError();
    void checkAxisError();
    static bool testBit(unsigned int value, unsigned short bit);

    static tagErrorData m_currentErrorData;
    static std::vector<std::string> m_plcErrorIDs;
    static std::vector<std::string> m_plcWarningIDs;
    static std::vector<std::string> m_axisErrorIDs;
    static std::vector<std::string> m_driverErrorIDs;

private:
    typedef std::array<unsigned int, 128> Words;
    // Reads the words of the names; calls handle(position, old, new) for each
    // word that the storage holds and remembers it.
    template <typename Handler>
    void checkWords(const std::vector<std::string> &names, Words &remembered, Handler handle);
    void logPolled(unsigned int errorId, unsigned short device, unsigned short subIndex);
    void fixPolled(unsigned int errorId, unsigned short device, unsigned short subIndex);
    bool insertRow(const tagErrorData &record);

    unsigned int m_shotCountId = 0;
    int m_timerId = 0;
};

} // namespace Zarvik
