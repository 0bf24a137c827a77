/*
 * Ties a double spin box to three data ids, one each for its value, maximum and minimum. Giving a
 * role an id moves the sensor binding and then loads the stored value with the base class setter,
 * not the override. Sensor events and setDataValue use the base setters too, so only the box's own
 * setValue, setMaximum and setMinimum, and the end of an edit, write to the storage.
 */
#include "sensor/kuvdoublespinboxsensor.h"

#include "kernel/kuvconnection.h"
#include "sensor/kuvsensorbox_p.h"

namespace Zarvik {

using namespace kuvsensor;

CkuvDoubleSpinBoxSensor::CkuvDoubleSpinBoxSensor(CkuvWidget *parent) : CkuvDoubleSpinBox(parent)
{
    m_className = "CkuvDoubleSpinBoxSensor";
    storeherits("CkuvDoubleSpinBoxSensor");
    // Return, Enter and focus loss: the shown value goes back only when it
    // differs from the stored one.
    CkuvConnection::connection(this, "editingFinished()", this, [this]() { writeShown(m_dataId, value()); },
                               IID_GEN(this, "internal_method"));
}

CkuvDoubleSpinBoxSensor::~CkuvDoubleSpinBoxSensor()
{
    // Id 0 goes in too: reBind binds it when a role is moved to 0, but does not unbind it when the
    // role moves on.
    const unsigned int ids[] = {m_dataId, m_maxDataId, m_minDataId};
    unbindAll(this, ids, 3);
}

void CkuvDoubleSpinBoxSensor::reBindID(unsigned int id, unsigned int &slot) { reBind(this, id, slot); }

void CkuvDoubleSpinBoxSensor::setDataID(unsigned int id)
{
    reBindID(id, m_dataId);
    // Set only when the stored value converts; otherwise the box keeps what it shows.
    double v;
    if (fromVariant(storedValue(id), &v))
        CkuvDoubleSpinBox::setValue(v);
}

void CkuvDoubleSpinBoxSensor::setMaxDataID(unsigned int id)
{
    reBindID(id, m_maxDataId);
    double v;
    if (fromVariant(storedValue(id), &v))
        CkuvDoubleSpinBox::setMaximum(v);
}

void CkuvDoubleSpinBoxSensor::setMinDataID(unsigned int id)
{
    reBindID(id, m_minDataId);
    double v;
    if (fromVariant(storedValue(id), &v))
        CkuvDoubleSpinBox::setMinimum(v);
}

void CkuvDoubleSpinBoxSensor::setValue(double v)
{
    // The base setter is named in full, since a plain setValue would come back here without end.
    applyLocal<CkuvDoubleSpinBox, double>(this, v, m_dataId, &CkuvDoubleSpinBox::value,
                  [this](double x) { CkuvDoubleSpinBox::setValue(x); });
}

void CkuvDoubleSpinBoxSensor::setMaximum(double v)
{
    applyLocal<CkuvDoubleSpinBox, double>(this, v, m_maxDataId, &CkuvDoubleSpinBox::maximum,
                  [this](double x) { CkuvDoubleSpinBox::setMaximum(x); });
}

void CkuvDoubleSpinBoxSensor::setMinimum(double v)
{
    applyLocal<CkuvDoubleSpinBox, double>(this, v, m_minDataId, &CkuvDoubleSpinBox::minimum,
                  [this](double x) { CkuvDoubleSpinBox::setMinimum(x); });
}

void CkuvDoubleSpinBoxSensor::setDataValue(unsigned int id, double v)
{
    applyIncoming<CkuvDoubleSpinBox, double>(this, id, v, m_dataId, m_maxDataId, m_minDataId);
}

void CkuvDoubleSpinBoxSensor::dataSensorEvent(CkuvDataSensorEvent *e)
{
    handleEvent<CkuvDoubleSpinBox, double>(this, e, m_dataId, m_maxDataId, m_minDataId);
}

} // namespace Zarvik
