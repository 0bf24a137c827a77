/*
 * Keeps the state of a slider's interaction, namely the pressed and hovered controls and two
 * remembered positions, next to its tick settings; everything starts at zero or without ticks.
 */
#pragma once

#include "window/widgets/inputs/kuvabstractslider_p.h"
#include "window/widgets/inputs/kuvslider.h"

namespace Zarvik {

class KUV_EXPORT CkuvSliderPrivate : public CkuvAbstractSliderPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvSlider)

    void init();
    int valueAt(int pixel) const;
    CkuvRect partRect(int part) const;

    int pressedControl = 0;
    int tickInterval = 0;
    CkuvSlider::TickPosition tickPosition = CkuvSlider::NoTicks;
    int clickOffset = 0;
    int snapBackPosition = 0;
    int hoverControl = 0;
};

} // namespace Zarvik
