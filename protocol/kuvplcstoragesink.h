#pragma once
// Stores what the PLC frames carry: values in the safe-memory storage,
// alarms, curves and monitor records in the control data. Frames given no sink
// of their own use one of these.

#include "protocol/kuvplcdatasink.h"

namespace Zarvik {

class CkuvAbstractDataStorage;

class KUV_EXPORT CkuvPlcStorageSink : public CkuvPlcDataSink {
public:
    // Null: the process-wide safe-memory storage, taken when first needed.
    explicit CkuvPlcStorageSink(CkuvAbstractDataStorage *storage = nullptr) : m_storage(storage) {}

    CkuvAbstractDataStorage *storage() const;

    void updateValues(const std::vector<tagPlcValue> &values) override;
    std::vector<unsigned int> valueTypes(const std::vector<unsigned int> &ids) override;
    std::vector<tagPlcValue> storedValues(const std::vector<unsigned int> &ids) override;
    void addAlarm(unsigned int errorId, unsigned short kind, unsigned short state) override;
    void addCurveSamples(unsigned int curveType, const std::vector<tagPlcCurveSample> &samples, bool last) override;
    void addMonitorRecord() override;

private:
    CkuvAbstractDataStorage *m_storage;
};

} // namespace Zarvik
