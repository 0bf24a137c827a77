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
    void timerEvent(CkuvTimerEvent *e) override;
    // The refresh runs only while the page is shown: hidden, it has nothing
    // to draw and would only wake the panel.
    void showEvent(CkuvShowEvent *e) override;
    void hideEvent(CkuvHideEvent *e) override;

private:
    Ui_OverView *ui;
    int m_refresh = 0;
};

} // namespace Zarvik
