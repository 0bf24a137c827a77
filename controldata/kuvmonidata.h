#pragma once
// The monitor log: one row of process values per counted shot, read from
// the machine-data storage.

#include "controldata/kuvabstractcontroldata.h"

namespace Zarvik {

class KUV_EXPORT CkuvMoniData : public CkuvAbstractControlData {
public:
    explicit CkuvMoniData(CkuvObject *parent = nullptr);
    ~CkuvMoniData() override;

    // Stores the values of a new shot; false when the shot counter has not
    // moved, or when the row could not be stored (the shot is then offered
    // again by the next call).
    bool addMoniLog() override;
    bool clearMoniLog() override;
    unsigned int moniLogCount() const override;
    tagMoniData currentMoniLog() const override;
    tagMoniData moniLog(unsigned int index) const override;
    std::vector<tagMoniData> moniLogs(unsigned int start, unsigned int count) const override;

    void prepareMoniTable();
    void prepareMoniIDs();

    static tagMoniData m_currentMoniData;
    static std::vector<std::string> m_moniIDs;
};

} // namespace Zarvik
