#pragma once
// Curve tab of the injection area: one empty plot.

#include "window/widgets/core/kuvwidget.h"

namespace Zarvik {

class Ui_InjeCurve;

class KUV_EXPORT InjeCurve : public CkuvWidget {
public:
    explicit InjeCurve(CkuvWidget *parent = nullptr);
    ~InjeCurve() override;

private:
    Ui_InjeCurve *ui;
};

} // namespace Zarvik
