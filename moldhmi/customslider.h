#pragma once
// The overview's progress bar: a scale slider drawn in two colours of its
// own, with a rounded trough, a groove filled from the scale's start up to
// the handle and a round handle. Value, bounds and input are the base's.

#include "plot/widgets/kuvplotslider.h"

namespace Zarvik {

class KUV_EXPORT CustomSlider : public CkuvPlotSlider {
public:
    explicit CustomSlider(CkuvWidget *parent = nullptr);
    ~CustomSlider() override;

    bool kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv) override;

    CkuvRgba sliderColor() const { return m_sliderColor; }
    CkuvRgba handleColor() const { return m_handleColor; }
    void setSliderColor(const CkuvRgba &color);
    void setHandleColor(const CkuvRgba &color);

protected:
    void drawSlider(CkuvPainter *painter, const CkuvRect &sliderRect) const override;
    void drawHandle(CkuvPainter *painter, const CkuvRect &handleRect, int pos) const override;

private:
    CkuvRgba m_sliderColor;
    CkuvRgba m_handleColor;
};

} // namespace Zarvik
