#pragma once
// The whole screen as a widget. The panel has one screen: every question
// about screens is answered with it.

#include "window/widgets/core/kuvwidget.h"

namespace Zarvik {

class CkuvDesktopWidgetPrivate;

class KUV_EXPORT CkuvDesktopWidget : public CkuvWidget {
public:
    KUV_DECLARE_PRIVATE(CkuvDesktopWidget)

    CkuvDesktopWidget();
    ~CkuvDesktopWidget() override;

    bool isVirtualDesktop() const { return true; }
    int primaryScreen() const;
    int numScreens() const;
    CkuvWidget *screen(int number = -1);
    // The desktop's frame geometry as it was when first asked; it never
    // changes afterwards.
    const CkuvRect &screenGeometry(int number = -1) const;
    const CkuvRect &availableGeometry(int number = -1) const { return screenGeometry(number); }
    int screenNumber(const CkuvWidget *widget = nullptr) const;
    int screenNumber(const CkuvPoint &point) const;

protected:
    void resizeEvent(CkuvResizeEvent *) override {}
};

} // namespace Zarvik
