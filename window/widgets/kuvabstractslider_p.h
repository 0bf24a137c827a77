#pragma once

#include "kernel/kuvbasictimer.h"
#include "window/widgets/kuvabstractslider.h"
#include "window/widgets/kuvwidget_p.h"

namespace Zarvik {

class KUV_EXPORT CkuvAbstractSliderPrivate : public CkuvWidgetPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvAbstractSlider)

    // v kept within [minimum, maximum].
    int bound(int v) const { return v < minimum ? minimum : v > maximum ? maximum : v; }
    // Sum of the value and a step, saturated to the int range first so that
    // stepping near the ends cannot overflow.
    int stepped(long long step) const;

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
