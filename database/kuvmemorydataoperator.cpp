/*
 * Holds the latest value written for an id and announces writes as events. The typed writes funnel
 * into store(), which swaps the hash element before it posts to the application's data sensor, so
 * the new value is readable by the time the event goes out. Reads look the element up through
 * element() and turn an unwritten id into the zero, false or empty value of their type.
 */
#include "database/kuvmemorydataoperator.h"
#include "kernel/kuvapplicationplus.h"

namespace Zarvik {

CkuvMemoryDataOperator::CkuvMemoryDataOperator(int maxCount, CkuvObject *parent)
    : CkuvAbstractDataOperator(MemoryDataOperator, parent), m_maxCount(maxCount)
{
    m_className = "CkuvMemoryDataOperator";
    storeherits(m_className);
}

CkuvMemoryDataOperator::~CkuvMemoryDataOperator()
{
    // The hash holds plain pointers that this operator owns, so the elements are deleted one by
    // one before it is cleared.
    for (auto it = m_elements.begin(); it != m_elements.end(); ++it)
        delete it.value();
    m_elements.clear();
}

// No mapping between keys and ids is kept: any key gives 0, and any id gives an empty key.
int CkuvMemoryDataOperator::castUIDFromStringKey(const std::string &)
{
    return 0;
}

std::string CkuvMemoryDataOperator::castStringKeyFromUID(int)
{
    return std::string();
}

void CkuvMemoryDataOperator::store(int id, int sensorType, const CkuvVariant &value, CkuvDataSensorEvent *event)
{
    // An unwritten id yields null, which delete ignores. Otherwise the hash keeps a dangling
    // pointer until the insert below, so nothing may read this id in between.
    delete m_elements.value(id, nullptr);
    m_elements.insert(id, new CkuvMemoryDataElement{sensorType, value});
    CkuvApplicationPlus::dataSensor()->post(event);
}

void CkuvMemoryDataOperator::writeAsBool(int id, bool value, CkuvDataSensorEvent::DataMerge merge)
{
    // The codes 1, 2, 4 and 8 mark bool, int, double and byte array elements.
    store(id, 1, CkuvVariant(value), new CkuvBoolDataSensorEvent(id, value, merge));
}

void CkuvMemoryDataOperator::writeAsInt(int id, int value, CkuvDataSensorEvent::DataMerge merge)
{
    store(id, 2, CkuvVariant(value), new CkuvIntDataSensorEvent(id, value, merge));
}

void CkuvMemoryDataOperator::writeAsDouble(int id, double value, CkuvDataSensorEvent::DataMerge merge)
{
    store(id, 4, CkuvVariant(value), new CkuvDoubleDataSensorEvent(id, value, merge));
}

void CkuvMemoryDataOperator::writeAsByteArray(int id, const CkuvByteArray &value, CkuvDataSensorEvent::DataMerge merge)
{
    store(id, 8, CkuvVariant(value), new CkuvByteArrayDataSensorEvent(id, value, merge));
}

void CkuvMemoryDataOperator::writeAsAny(int id, const CkuvVariant &value, CkuvDataSensorEvent::SensorType sensorType,
                                        CkuvDataSensorEvent::DataMerge merge)
{
    // The caller's type code is stored unchecked against the value; readAsByteArray() later goes
    // by it.
    store(id, int(sensorType), value, new CkuvAnyDataSensorEvent(id, value, sensorType, merge));
}

const CkuvMemoryDataElement *CkuvMemoryDataOperator::element(int id) const
{
    return m_elements.value(id, nullptr);
}

bool CkuvMemoryDataOperator::readAsBool(int id)
{
    const CkuvMemoryDataElement *e = element(id);
    return e ? e->value.toBool() : false;
}

double CkuvMemoryDataOperator::readAsDouble(int id)
{
    const CkuvMemoryDataElement *e = element(id);
    return e ? e->value.toDouble() : 0.0;
}

int CkuvMemoryDataOperator::readAsInt(int id)
{
    const CkuvMemoryDataElement *e = element(id);
    return e ? e->value.toInt() : 0;
}

CkuvByteArray CkuvMemoryDataOperator::readAsByteArray(int id)
{
    const CkuvMemoryDataElement *e = element(id);
    // After writeAsInt(5, 7) the code is 2, so this gives an empty array for id 5, while the other
    // reads convert the value.
    return e && e->sensorType == 8 ? e->value.toByteArray() : CkuvByteArray();
}

CkuvVariant CkuvMemoryDataOperator::readAsAny(int id)
{
    const CkuvMemoryDataElement *e = element(id);
    return e ? e->value : CkuvVariant();
}

// Posts an event that carries no value and leaves the hash alone; the id need not have been
// written.
void CkuvMemoryDataOperator::notify(int id, CkuvDataSensorEvent::DataMerge merge)
{
    CkuvApplicationPlus::dataSensor()->post(new CkuvDataSensorEvent(id, CkuvDataSensorEvent::SensorType(9), merge));
}

} // namespace Zarvik
