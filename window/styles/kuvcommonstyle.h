/*
 * Answers questions about a control's look and layout and paints its parts, through const
 * overrides on a class that declares no data of its own. To draw a complex control, the style
 * reads the option record, asks itself where each part lies and which metrics apply, and then
 * paints directly or through its own primitive, control and pixmap overrides. Those requests are
 * virtual calls, so a derived style that changes one rectangle or metric also changes what gets
 * painted.
 */
#pragma once
// The one concrete style: fixed metrics and hints, the rectangles of every
// control's parts, hit tests, and the drawing of every element in the
// palette's colours. Widget pointers are passed through and never read.

#include "window/styles/kuvbasestyle.h"

namespace Zarvik {

class KUV_EXPORT CkuvCommonStyle : public CkuvBaseStyle {
public:
    CkuvCommonStyle();
    ~CkuvCommonStyle() override;

    void drawPrimitive(PrimitiveElement element, const CkuvStyleOption *option, CkuvPainter *painter,
                       const CkuvWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const CkuvStyleOption *option, CkuvPainter *painter,
                     const CkuvWidget *widget = nullptr) const override;
    CkuvRect subElementRect(SubElement element, const CkuvStyleOption *option,
                            const CkuvWidget *widget = nullptr) const override;
    // Draws nothing when the painter is null or when the option is not of the record type that the
    // control needs.
    void drawComplexControl(ComplexControl control, const CkuvStyleOptionComplex *option, CkuvPainter *painter,
                            const CkuvWidget *widget = nullptr) const override;
    SubControl hitTestComplexControl(ComplexControl control, const CkuvStyleOptionComplex *option,
                                     const CkuvPoint &point, const CkuvWidget *widget = nullptr) const override;
    CkuvRect subControlRect(ComplexControl control, const CkuvStyleOptionComplex *option, SubControl subControl,
                            const CkuvWidget *widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const CkuvStyleOption *option = nullptr,
                    const CkuvWidget *widget = nullptr) const override;
    CkuvSize sizeFromContents(ContentsType type, const CkuvStyleOption *option, const CkuvSize &contentsSize,
                              const CkuvWidget *widget = nullptr) const override;
    int styleHint(StyleHint hint, const CkuvStyleOption *option = nullptr, const CkuvWidget *widget = nullptr,
                  CkuvStyleHintReturn *returnData = nullptr) const override;
    CkuvImage standardPixmap(StandardPixmap pixmap, const CkuvStyleOption *option = nullptr,
                             const CkuvWidget *widget = nullptr) const override;
    CkuvImage generatedIconPixmap(CkuvIcon::Mode iconMode, const CkuvImage &image,
                                  const CkuvStyleOption *option) const override;

protected:
    // Takes the general complex option and casts it itself, so a derived style can call it
    // directly.
    void drawSlider(const CkuvStyleOptionComplex *option, CkuvPainter *painter, const CkuvWidget *widget) const;
    void drawArrow(const CkuvStyleOptionToolButton *option, const CkuvRect &rect, CkuvPainter *painter,
                   const CkuvWidget *widget) const;

private:
    // Expects an option already cast and a painter that is not null; drawComplexControl checks
    // both first.
    void drawDial(const CkuvStyleOptionSlider *option, CkuvPainter *painter, const CkuvWidget *widget) const;
};

} // namespace Zarvik
