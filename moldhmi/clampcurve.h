#pragma once
// Curve tab of the clamp area: the mould-close and mould-open curves, drawn
// once from a fixed sample set.

#include "window/widgets/core/kuvwidget.h"

namespace Zarvik {

class Ui_ClampCurve;

class KUV_EXPORT ClampCurve : public CkuvWidget {
public:
    explicit ClampCurve(CkuvWidget *parent = nullptr);
    ~ClampCurve() override;

private:
    Ui_ClampCurve *ui;
};

} // namespace Zarvik
