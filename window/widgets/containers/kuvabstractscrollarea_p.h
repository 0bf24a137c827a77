#pragma once

#include "window/widgets/containers/kuvabstractscrollarea.h"
#include "window/widgets/display/kuvframe_p.h"

namespace Zarvik {

// The viewport: hands its events to the scroll area's viewportEvent.
class KUV_EXPORT CkuvAbstractScrollAreaHelper : public CkuvWidget {
public:
    explicit CkuvAbstractScrollAreaHelper(CkuvWidget *parent) : CkuvWidget(parent, 0) {}
    ~CkuvAbstractScrollAreaHelper() override;
    bool event(CkuvEvent *e) override;
    // The plain widget handling, for events the scroll area does not take.
    bool baseEvent(CkuvEvent *e) { return CkuvWidget::event(e); }
    // Set while the scroll area is destroyed: events stay with the viewport.
    bool detached = false;
};

class KUV_EXPORT CkuvAbstractScrollAreaPrivate : public CkuvFramePrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvAbstractScrollArea)

    ~CkuvAbstractScrollAreaPrivate() override;

    void init();
    void layoutChildren();
    void showOrHideScrollBars() { layoutChildren(); }
    void hslide(int value);
    void vslide(int value);
    // A bar's range changed: the at-maximum flags say whether the last handled
    // value is the maximum now, so a grown range scrolls to its new end and a
    // shrunk one scrolls to the value it clamps to.
    void rangeChanged();

    CkuvScrollBar *horizontalBar = nullptr;
    CkuvScrollBar *verticalBar = nullptr;
    KUV::ScrollBarPolicy verticalPolicy = KUV::ScrollBarAsNeeded;
    KUV::ScrollBarPolicy horizontalPolicy = KUV::ScrollBarAsNeeded;
    CkuvAbstractScrollAreaHelper *viewportWidget = nullptr;
    int leftMargin = 0, topMargin = 0, rightMargin = 0, bottomMargin = 0;
    int lastHorizontalValue = 0;
    int lastVerticalValue = 0;
    bool verticalAtMaximum = false;
    bool horizontalAtMaximum = false;
};

} // namespace Zarvik
