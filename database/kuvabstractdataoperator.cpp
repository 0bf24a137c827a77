/*
 * Supplies do-nothing defaults for the typed reads and writes, so a subclass overrides just the
 * value types it supports. Writes and notify ignore their arguments, and reads return false, zero
 * or an empty value.
 */
#include "database/kuvabstractdataoperator.h"

namespace Zarvik {

CkuvAbstractDataOperator::CkuvAbstractDataOperator(DataOperatorType type, CkuvObject *parent)
    : CkuvObject(parent), m_type(type)
{
    // The name is set before it is passed to storeherits, which would otherwise get the name left
    // by the base class.
    m_className = "CkuvAbstractDataOperator";
    storeherits(m_className);
}

CkuvAbstractDataOperator::~CkuvAbstractDataOperator() = default;

void CkuvAbstractDataOperator::writeAsBool(int, bool, CkuvDataSensorEvent::DataMerge) {}
void CkuvAbstractDataOperator::writeAsInt(int, int, CkuvDataSensorEvent::DataMerge) {}
void CkuvAbstractDataOperator::writeAsDouble(int, double, CkuvDataSensorEvent::DataMerge) {}
void CkuvAbstractDataOperator::writeAsByteArray(int, const CkuvByteArray &, CkuvDataSensorEvent::DataMerge) {}
void CkuvAbstractDataOperator::writeAsAny(int, const CkuvVariant &, CkuvDataSensorEvent::SensorType,
                                          CkuvDataSensorEvent::DataMerge)
{
}

// A caller cannot tell this default from a stored false; the same holds for the zeros below.
bool CkuvAbstractDataOperator::readAsBool(int)
{
    return false;
}

double CkuvAbstractDataOperator::readAsDouble(int)
{
    return 0.0;
}

int CkuvAbstractDataOperator::readAsInt(int)
{
    return 0;
}

CkuvByteArray CkuvAbstractDataOperator::readAsByteArray(int)
{
    return CkuvByteArray();
}

CkuvVariant CkuvAbstractDataOperator::readAsAny(int)
{
    return CkuvVariant();
}

void CkuvAbstractDataOperator::notify(int, CkuvDataSensorEvent::DataMerge) {}

} // namespace Zarvik
