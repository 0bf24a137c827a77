#pragma once
// Settings page of the nozzle carriage.

#include "window/widgets/core/kuvwidget.h"

namespace Zarvik {

class Ui_Nozzle;

class KUV_EXPORT Nozzle : public CkuvWidget {
public:
    explicit Nozzle(CkuvWidget *parent = nullptr);
    ~Nozzle() override;

private:
    Ui_Nozzle *ui;
};

} // namespace Zarvik
