#pragma once
// Settings page of the mould clamp: the opening stroke, then the mould-close
// and mould-open stages.

#include "window/widgets/core/kuvwidget.h"

namespace Zarvik {

class Ui_Clamp;

class KUV_EXPORT Clamp : public CkuvWidget {
public:
    explicit Clamp(CkuvWidget *parent = nullptr);
    ~Clamp() override;

private:
    Ui_Clamp *ui;
};

} // namespace Zarvik
