#pragma once
// The charging area: settings and curve tabs beside the actual values.

#include "window/widgets/core/kuvwidget.h"

namespace Zarvik {

class Ui_ChargeIntergrated;

class DCharge;
class ChargeCurve;

class ChargeIntergrated : public CkuvWidget {
public:
    explicit ChargeIntergrated(CkuvWidget *parent = nullptr);
    ~ChargeIntergrated() override;

private:
    void initBox();

    Ui_ChargeIntergrated *ui;
    // Kept for reference; the tab widget owns the pages.
    DCharge *m_settings = nullptr;
    ChargeCurve *m_curve = nullptr;
};

} // namespace Zarvik
