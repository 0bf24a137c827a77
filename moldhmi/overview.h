#pragma once
// The start page: the machine cycle at a glance, refreshed every 100 ms.

#include "window/widgets/core/kuvwidget.h"

namespace Zarvik {

class Ui_OverView;

class KUV_EXPORT OverView : public CkuvWidget {
public:
    explicit OverView(CkuvWidget *parent = nullptr);
    ~OverView() override;

protected:
    // Every 100 ms from construction on, shown or hidden: the bars' counter
    // runs on while another page is shown.
    void timerEvent(CkuvTimerEvent *e) override;

private:
    Ui_OverView *ui;
};

} // namespace Zarvik
