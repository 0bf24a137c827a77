#pragma once
// The nozzle carriage area: its settings tab beside the actual values.

#include "window/widgets/core/kuvwidget.h"

namespace Zarvik {

class Ui_NozzleIntergrated;

class Nozzle;

class NozzleIntergrated : public CkuvWidget {
public:
    explicit NozzleIntergrated(CkuvWidget *parent = nullptr);
    ~NozzleIntergrated() override;

private:
    void initBox();

    Ui_NozzleIntergrated *ui;
    // Kept for reference; the tab widget owns the pages.
    Nozzle *m_settings = nullptr;
};

} // namespace Zarvik
