#pragma once
// Where the PLC frames deliver what they carry and read what they send. A frame
// object without a sink of its own uses the process-wide storages
// (CkuvPlcStorageSink); this base keeps nothing, for parsing that must touch
// no database.

#include "kernel/kuvglobal.h"
#include "kernel/variant/kuvvariant.h"

#include <vector>

namespace Zarvik {

// One data item: its id, the storage's value type (0 when not known), its value.
struct tagPlcValue {
    unsigned int id = 0;
    unsigned int valueType = 0;
    CkuvVariant value;
};

// Four consecutive curve samples.
struct tagPlcCurveSample {
    double x = 0, y = 0, z = 0, w = 0;
};

// Every call comes from the link's receive thread, except storedValues and
// valueTypes, which also serve requests composed on callers' threads.
class KUV_EXPORT CkuvPlcDataSink {
public:
    virtual ~CkuvPlcDataSink();

    // The values of one datagram, in frame order, as one batch.
    virtual void updateValues(const std::vector<tagPlcValue> &values);
    // The storage's value type of each id, in order; 0 for an unknown id.
    virtual std::vector<unsigned int> valueTypes(const std::vector<unsigned int> &ids);
    // The stored items of the ids it holds, in order; an item with an invalid
    // value is not sent.
    virtual std::vector<tagPlcValue> storedValues(const std::vector<unsigned int> &ids);
    virtual void addAlarm(unsigned int errorId, unsigned short kind, unsigned short state);
    // The samples of one reply; last is set when the PLC ends the curve.
    virtual void addCurveSamples(unsigned int curveType, const std::vector<tagPlcCurveSample> &samples, bool last);
    virtual void addMonitorRecord();
};

} // namespace Zarvik
