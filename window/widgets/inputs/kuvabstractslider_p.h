#pragma once

#include "kernel/kuvbasictimer.h"
#include "window/widgets/inputs/kuvabstractslider.h"
#include "window/widgets/core/kuvwidget_p.h"

#include "kernel/tools/kuvrect.h"

namespace Zarvik {

struct CkuvStyleOptionSlider;

class KUV_EXPORT CkuvAbstractSliderPrivate : public CkuvWidgetPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvAbstractSlider)

    // v kept within [minimum, maximum].
    int bound(int v) const { return v < minimum ? minimum : v > maximum ? maximum : v; }
    // Sum of the value and a step, saturated to the int range first so that
    // stepping near the ends cannot overflow.
    int stepped(long long step) const;
    // The range value under a pixel of the groove, the handle's leading edge
    // placed at the pixel (used by the slider and the scroll bar).
    int valueFromPixel(const CkuvRect &groove, const CkuvRect &handle, int pixel, bool upsideDown) const;
    // The position a handle drag asks for: the pointer minus the click
    // offset, or the snap-back position when the pointer went farther than
    // the style's drag distance from the widget.
    int dragPosition(const CkuvPoint &pointer, int clickOffset, int snapBack, const CkuvRect &groove,
                     const CkuvRect &handle, bool upsideDown, int maximumDragDistance) const;
    // The common part of a slider's or scroll bar's style option.
    void initOption(CkuvStyleOptionSlider *option) const;
    int along(const CkuvPoint &p) const { return orientation == KUV::Horizontal ? p.x() : p.y(); }

    int minimum = 0;
    int maximum = 99;
    int singleStep = 1;
    int pageStep = 10;
    int value = 0;
    int position = 0;
    bool tracking = true;
    bool blockTracking = false;
    bool pressed = false;
    bool invertedAppearance = false;
    bool invertedControls = false;
    KUV::Orientation orientation = KUV::Horizontal;
    CkuvBasicTimer repeatTimer;
    CkuvAbstractSlider::SliderAction repeatAction = CkuvAbstractSlider::SliderNoAction;
    int pendingRepeatTime = 0;
};

} // namespace Zarvik
