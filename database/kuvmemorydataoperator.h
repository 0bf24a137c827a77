/*
 * Puts a hash of heap-allocated elements behind the read and write interface of the abstract
 * operator. The write overrides meet in store() and the read overrides in element(), so a change
 * to how values are held touches little else.
 */
#pragma once
// Data operator that keeps its values in memory, one element per written id.

#include "database/kuvabstractdataoperator.h"
#include "kernel/kuvhash.h"

namespace Zarvik {

struct CkuvMemoryDataElement {
    // 1, 2, 4 or 8 from the typed writes, or whatever code writeAsAny() was given.
    int sensorType;
    CkuvVariant value;
};

class KUV_EXPORT CkuvMemoryDataOperator : public CkuvAbstractDataOperator {
public:
    explicit CkuvMemoryDataOperator(int maxCount, CkuvObject *parent = nullptr);
    ~CkuvMemoryDataOperator() override;

    int castUIDFromStringKey(const std::string &key) override;
    std::string castStringKeyFromUID(int id) override;
    void writeAsBool(int id, bool value, CkuvDataSensorEvent::DataMerge merge) override;
    void writeAsInt(int id, int value, CkuvDataSensorEvent::DataMerge merge) override;
    void writeAsDouble(int id, double value, CkuvDataSensorEvent::DataMerge merge) override;
    void writeAsByteArray(int id, const CkuvByteArray &value, CkuvDataSensorEvent::DataMerge merge) override;
    void writeAsAny(int id, const CkuvVariant &value, CkuvDataSensorEvent::SensorType sensorType,
                    CkuvDataSensorEvent::DataMerge merge) override;
    bool readAsBool(int id) override;
    double readAsDouble(int id) override;
    int readAsInt(int id) override;
    CkuvByteArray readAsByteArray(int id) override;
    CkuvVariant readAsAny(int id) override;
    void notify(int id, CkuvDataSensorEvent::DataMerge merge) override;

    // Counts ids, not writes: three writes to one id add one.
    int dataCount() const { return m_elements.count(); }
    int maxDataCount() const { return m_maxCount; }

private:
    // Replaces the element of id and posts the event to the data sensor.
    void store(int id, int sensorType, const CkuvVariant &value, CkuvDataSensorEvent *event);
    // Null for an id never written. The pointer is good only until the next store() for that id,
    // which deletes the element.
    const CkuvMemoryDataElement *element(int id) const;

    int m_maxCount;
    // Owning pointers: store() deletes the one it replaces, the destructor those that remain.
    CkuvHash<int, CkuvMemoryDataElement *> m_elements;
};

} // namespace Zarvik
