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
    // A part's rectangle as the style lays it out, left to right.
    CkuvRect partRect(int part) const;
    // A horizontal bar in a right-to-left widget is the left-to-right bar
    // seen in a mirror: it is painted mirrored, and pointer positions are
    // reflected before the style's left-to-right parts are asked about them.
    bool mirrored() const;
    CkuvPoint logical(const CkuvPoint &p) const;
    CkuvRect visual(const CkuvRect &r) const;
    // Runs the pressed part's action once and repeats it while held.
    void activateControl();

    int pressedControl = 0;
    bool pointerOutsidePressedControl = false;
    int clickOffset = 0;
    int snapBackPosition = 0;
    int hoverControl = 0;
};

} // namespace Zarvik
