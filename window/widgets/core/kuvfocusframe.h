#pragma once
// A frame the style draws around the widget with the keyboard focus. It
// lives beside that widget, in the same parent, stacked just under it.

#include "window/widgets/core/kuvwidget.h"

namespace Zarvik {

class CkuvFocusFramePrivate;

class KUV_EXPORT CkuvFocusFrame : public CkuvWidget {
public:
    KUV_DECLARE_PRIVATE(CkuvFocusFrame)

    explicit CkuvFocusFrame(CkuvWidget *parent = nullptr);
    ~CkuvFocusFrame() override;

    // A window, a child of a sub-window or null hides the frame.
    void setWidget(CkuvWidget *widget);
    CkuvWidget *widget() const;

protected:
    void paintEvent(CkuvPaintEvent *) override;
};

} // namespace Zarvik
