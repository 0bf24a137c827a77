/*
 * Declares the interface for values addressed by an integer id, with one read and one write per
 * value type. String keys are turned into ids, and back, by the subclass; the typed calls then
 * take the id. Writes also carry a merge mode.
 */
#pragma once
// A small typed store of values by integer data id that reports every write
// to the data sensor.

#include "kernel/text/kuvbytearray.h"
#include "kernel/messaging/kuvdatasensor.h"
#include "kernel/kuvobject.h"
#include "kernel/variant/kuvvariant.h"

#include <string>

namespace Zarvik {

class KUV_EXPORT CkuvAbstractDataOperator : public CkuvObject {
public:
    enum DataOperatorType { MemoryDataOperator = 1 };

    explicit CkuvAbstractDataOperator(DataOperatorType type, CkuvObject *parent = nullptr);
    ~CkuvAbstractDataOperator() override;

    DataOperatorType dataOperatorType() const { return m_type; }

    // These two conversions are pure virtual, so a subclass must define both before it can be
    // created.
    virtual int castUIDFromStringKey(const std::string &key) = 0;
    virtual std::string castStringKeyFromUID(int id) = 0;
    virtual void writeAsBool(int id, bool value, CkuvDataSensorEvent::DataMerge merge);
    virtual void writeAsInt(int id, int value, CkuvDataSensorEvent::DataMerge merge);
    virtual void writeAsDouble(int id, double value, CkuvDataSensorEvent::DataMerge merge);
    virtual void writeAsByteArray(int id, const CkuvByteArray &value, CkuvDataSensorEvent::DataMerge merge);
    // Takes the sensor type from the caller, since a variant does not fix it the way the typed
    // writes do.
    virtual void writeAsAny(int id, const CkuvVariant &value, CkuvDataSensorEvent::SensorType sensorType,
                            CkuvDataSensorEvent::DataMerge merge);
    virtual bool readAsBool(int id);
    virtual double readAsDouble(int id);
    virtual int readAsInt(int id);
    virtual CkuvByteArray readAsByteArray(int id);
    virtual CkuvVariant readAsAny(int id);
    virtual void notify(int id, CkuvDataSensorEvent::DataMerge merge);

private:
    // Set in the constructor and has no setter.
    DataOperatorType m_type;
};

} // namespace Zarvik
