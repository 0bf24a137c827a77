#pragma once
// A double spin box bound to machine data ids for its value, maximum and
// minimum: live values arrive through the data sensor, values set on the box
// go back through the data distribution.

#include "window/widgets/inputs/kuvspinbox.h"

namespace Zarvik {

class CkuvDataSensorEvent;

class KUV_EXPORT CkuvDoubleSpinBoxSensor : public CkuvDoubleSpinBox {
public:
    explicit CkuvDoubleSpinBoxSensor(CkuvWidget *parent = nullptr);
    ~CkuvDoubleSpinBoxSensor() override;

    void dataSensorEvent(CkuvDataSensorEvent *e) override;
    void setDataID(unsigned int id) override;
    void setMaxDataID(unsigned int id) override;
    void setMinDataID(unsigned int id) override;
    unsigned int dataID() const override { return m_dataId; }
    unsigned int maxDataID() const override { return m_maxDataId; }
    unsigned int minDataID() const override { return m_minDataId; }
    void setValue(double value) override;

    // Hide the spin box's: these write the limit back as well.
    void setMaximum(double value);
    void setMinimum(double value);
    // An incoming value for one id; never written back.
    void setDataValue(unsigned int id, double value);
    void reBindID(unsigned int id, unsigned int &slot);

private:
    unsigned int m_dataId = 0;
    unsigned int m_maxDataId = 0;
    unsigned int m_minDataId = 0;
};

} // namespace Zarvik
