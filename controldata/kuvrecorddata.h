#pragma once
// The log of parameter changes.

#include "controldata/kuvabstractcontroldata.h"

namespace Zarvik {

class KUV_EXPORT CkuvRecordData : public CkuvAbstractControlData {
public:
    explicit CkuvRecordData(CkuvObject *parent = nullptr);
    ~CkuvRecordData() override;

    // Stores one change. A Date, Time or UserID left 0 or empty by the
    // caller is filled with today, now and the logged-in user.
    bool addRecordLog(const tagRecordData &record) override;
    bool clearRecordLog() override;
    unsigned int recordLogCount() const override;
    tagRecordData currentRecordLog() const override;
    tagRecordData recordLog(unsigned int index) const override;
    std::vector<tagRecordData> recordLogs(unsigned int start, unsigned int count) const override;

    void prepareRecordTable();

    static tagRecordData m_currentRecordData;
};

} // namespace Zarvik
