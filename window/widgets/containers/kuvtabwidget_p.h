/*
 * Holds the bar, the page stack, the corner widgets and the frame rectangle that layout computes
 * and painting reads.
 */
#pragma once

#include "window/widgets/containers/kuvtabwidget.h"
#include "window/widgets/core/kuvwidget_p.h"

namespace Zarvik {

class KUV_EXPORT CkuvTabWidgetPrivate : public CkuvWidgetPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvTabWidget)
    ~CkuvTabWidgetPrivate() override;

    void init();
    void showTab(int index);
    void removeTab(int index);
    void setUpLayout(bool onlyCheck);
    void getStyleOption(CkuvStyleOptionTabWidgetFrame *option) const;
    // The Triangular family starts at 4, so West (2) gives 2 when Rounded and 6 when Triangular.
    int barShape() const { return shape ? position + 4 : position; }

    CkuvTabBar *tabs = nullptr;
    CkuvStackedWidget *stack = nullptr;
    CkuvRect panelRect = CkuvRect::fromCoords(0, 0, -1, -1);
    CkuvTabWidget::TabPosition position = CkuvTabWidget::North;
    CkuvTabWidget::TabShape shape = CkuvTabWidget::Rounded;
    CkuvWidget *leftCorner = nullptr;
    CkuvWidget *rightCorner = nullptr;
};

} // namespace Zarvik
