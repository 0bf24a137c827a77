#pragma once
// Settings page of charging, suck-back and cooling.

#include "window/widgets/core/kuvwidget.h"

namespace Zarvik {

class Ui_DCharge;

class KUV_EXPORT DCharge : public CkuvWidget {
public:
    explicit DCharge(CkuvWidget *parent = nullptr);
    ~DCharge() override;

private:
    Ui_DCharge *ui;
};

} // namespace Zarvik
