#pragma once

#include "window/widgets/inputs/kuvabstractslider_p.h"
#include "window/widgets/inputs/kuvscrollbar.h"

namespace Zarvik {

class CkuvBaseStyle;
struct CkuvStyleOptionSlider;

class KUV_EXPORT CkuvScrollBarPrivate : public CkuvAbstractSliderPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvScrollBar)

    void init();
    CkuvRect partRect(int part) const;
    // Runs the pressed part's action once and repeats it while held.
    void activateControl();
    bool upsideDown(const CkuvStyleOptionSlider &opt) const;

    int pressedControl = 0;
    bool pointerOutsidePressedControl = false;
    int clickOffset = 0;
    int snapBackPosition = 0;
    int hoverControl = 0;
};

} // namespace Zarvik
