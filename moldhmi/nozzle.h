#pragma once
// Settings page of the nozzle carriage.

#include "window/widgets/kuvwidget.h"

class Ui_Nozzle;

namespace Zarvik {

class Nozzle : public CkuvWidget {
public:
    explicit Nozzle(CkuvWidget *parent = nullptr);
    ~Nozzle() override;

private:
    Ui_Nozzle *ui;
};

} // namespace Zarvik
