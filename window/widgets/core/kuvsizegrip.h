#pragma once
// A corner handle that resizes its top-level widget when dragged, and hides
// itself while that widget is maximised or full screen.

#include "window/widgets/core/kuvwidget.h"

namespace Zarvik {

class CkuvSizeGripPrivate;

class KUV_EXPORT CkuvSizeGrip : public CkuvWidget {
public:
    KUV_DECLARE_PRIVATE(CkuvSizeGrip)

    explicit CkuvSizeGrip(CkuvWidget *parent);
    ~CkuvSizeGrip() override;

    CkuvSize sizeHint() const override;
    // Hiding by the owner sticks: a restored window does not show it again.
    void setVisible(bool visible) override;
    bool event(CkuvEvent *e) override;
    bool eventFilter(CkuvObject *watched, CkuvEvent *e) override;

protected:
    void mousePressEvent(CkuvMouseEvent *e) override;
    void mouseMoveEvent(CkuvMouseEvent *e) override;
    void paintEvent(CkuvPaintEvent *e) override;
};

} // namespace Zarvik
