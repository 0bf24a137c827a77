#pragma once
// Curve tab of the charging area: the rotation-speed and back-pressure plots,
// empty.

#include "window/widgets/core/kuvwidget.h"

namespace Zarvik {

class Ui_ChargeCurve;

class KUV_EXPORT ChargeCurve : public CkuvWidget {
public:
    explicit ChargeCurve(CkuvWidget *parent = nullptr);
    ~ChargeCurve() override;

private:
    Ui_ChargeCurve *ui;
};

} // namespace Zarvik
