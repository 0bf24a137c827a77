/*
 * Ties an integer spin box to data ids for its value, maximum and minimum, with the shared
 * templates doing the work for int. Only the value is loaded when its id is set; a limit stays as
 * it is until an event for its id arrives. Changes through the box's own setters are written back,
 * incoming ones are not.
 */
#include "sensor/kuvspinboxsensor.h"

#include "kernel/kuvconnection.h"
#include "sensor/kuvsensorbox_p.h"

namespace Zarvik {

using namespace kuvsensor;

CkuvSpinBoxSensor::CkuvSpinBoxSensor(CkuvWidget *parent) : CkuvSpinBox(parent)
{
    m_className = "CkuvSpinBoxSensor";
    storeherits("CkuvSpinBoxSensor");
    // Return, Enter and focus loss: the shown value goes back only when it
    // differs from the stored one.
    CkuvConnection::connection(this, "editingFinished()", this, [this]() { writeShown(m_dataId, value()); },
                               IID_GEN(this, "internal_method"));
}

CkuvSpinBoxSensor::~CkuvSpinBoxSensor()
{
    const unsigned int ids[] = {m_dataId, m_maxDataId, m_minDataId};
    unbindAll(this, ids, 3);
}

void CkuvSpinBoxSensor::reBindID(unsigned int id, unsigned int &slot) { reBind(this, id, slot); }

void CkuvSpinBoxSensor::setDataID(unsigned int id)
{
    reBindID(id, m_dataId);
    int v;
    if (fromVariant(storedValue(id), &v))
        CkuvSpinBox::setValue(v);
}

// Binds without reading the storage, unlike the value id above: with 80 stored, a maximum of 99
// stays 99 until an event brings the 80.
void CkuvSpinBoxSensor::setMaxDataID(unsigned int id) { reBindID(id, m_maxDataId); }
void CkuvSpinBoxSensor::setMinDataID(unsigned int id) { reBindID(id, m_minDataId); }

void CkuvSpinBoxSensor::setValue(int v)
{
    // What gets written is read back from value(): 150 on a box limited to 100 stores 100.
    applyLocal<CkuvSpinBox, int>(this, v, m_dataId, &CkuvSpinBox::value,
                  [this](int x) { CkuvSpinBox::setValue(x); });
}

void CkuvSpinBoxSensor::setMaximum(int v)
{
    applyLocal<CkuvSpinBox, int>(this, v, m_maxDataId, &CkuvSpinBox::maximum,
                  [this](int x) { CkuvSpinBox::setMaximum(x); });
}

void CkuvSpinBoxSensor::setMinimum(int v)
{
    applyLocal<CkuvSpinBox, int>(this, v, m_minDataId, &CkuvSpinBox::minimum,
                  [this](int x) { CkuvSpinBox::setMinimum(x); });
}

void CkuvSpinBoxSensor::setDataValue(unsigned int id, int v)
{
    applyIncoming<CkuvSpinBox, int>(this, id, v, m_dataId, m_maxDataId, m_minDataId);
}

void CkuvSpinBoxSensor::dataSensorEvent(CkuvDataSensorEvent *e)
{
    // A double event is cut toward zero, so 7.9 arrives as 7, and one beyond the int range is
    // dropped.
    handleEvent<CkuvSpinBox, int>(this, e, m_dataId, m_maxDataId, m_minDataId);
}

} // namespace Zarvik
