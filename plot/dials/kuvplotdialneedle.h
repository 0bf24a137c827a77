#pragma once
#include "kernel/tools/kuvbrush.h"
#include "kernel/tools/kuvpoint.h"
#include "kernel/tools/kuvrgba.h"
#include "window/styles/kuvpalette.h"

namespace Zarvik {

class CkuvPainter;

// The pointer a dial draws for its value. Subclasses draw their shape along the positive x
// axis from the origin; draw() moves and turns the painter first. Owned by the dial.
class KUV_EXPORT CkuvPlotDialNeedle {
public:
    CkuvPlotDialNeedle();
    virtual ~CkuvPlotDialNeedle();
    CkuvPlotDialNeedle(const CkuvPlotDialNeedle &) = delete;
    CkuvPlotDialNeedle &operator=(const CkuvPlotDialNeedle &) = delete;

    virtual void setPalette(const CkuvPalette &palette);
    const CkuvPalette &palette() const;

    // direction: the painter turns by -direction before the shape is drawn.
    virtual void draw(CkuvPainter *painter, const CkuvPointF &center, double length, double direction,
                      CkuvPalette::ColorGroup group = CkuvPalette::Active) const;

protected:
    virtual void drawNeedle(CkuvPainter *painter, double length, CkuvPalette::ColorGroup group) const = 0;
    virtual void drawKnob(CkuvPainter *painter, double width, const CkuvBrush &brush, bool sunken) const;

private:
    CkuvPalette d_palette;
};

// An arrow or a ray, with an optional knob at its base.
class KUV_EXPORT CkuvPlotDialSimpleNeedle : public CkuvPlotDialNeedle {
public:
    enum Style { Arrow = 0, Ray = 1 };

    CkuvPlotDialSimpleNeedle(Style style, bool hasKnob = true, const CkuvRgba &mid = CkuvRgba(128, 128, 128),
                             const CkuvRgba &base = CkuvRgba(64, 64, 64));

    // Width of the shape; 0 or less means automatic.
    void setWidth(double width);
    double width() const;
    Style style() const { return d_style; }
    bool hasKnob() const { return d_hasKnob; }

    // The sizes the shape takes for a length (automatic width resolved).
    double effectiveWidth(double length) const;
    double knobSize(double length) const;

protected:
    void drawNeedle(CkuvPainter *painter, double length, CkuvPalette::ColorGroup group) const override;

private:
    Style d_style;
    bool d_hasKnob;
    double d_width;
};

// A compass needle: four triangles or two shaded pointers.
class KUV_EXPORT CkuvPlotCompassMagnetNeedle : public CkuvPlotDialNeedle {
public:
    enum Style { TriangleStyle = 0, ThinStyle = 1 };

    explicit CkuvPlotCompassMagnetNeedle(Style style = TriangleStyle, const CkuvRgba &light = CkuvRgba(255, 255, 255),
                                         const CkuvRgba &dark = CkuvRgba(255, 0, 0));
    Style style() const { return d_style; }
    static double thinWidth(double length);
    static double triangleWidth(double length);

protected:
    void drawNeedle(CkuvPainter *painter, double length, CkuvPalette::ColorGroup group) const override;

private:
    Style d_style;
};

// A wind arrow: a seven-point arrow or two triangles at the tip.
class KUV_EXPORT CkuvPlotCompassWindArrow : public CkuvPlotDialNeedle {
public:
    enum Style { Style1 = 0, Style2 = 1 };

    explicit CkuvPlotCompassWindArrow(Style style, const CkuvRgba &light = CkuvRgba(255, 255, 255),
                                      const CkuvRgba &dark = CkuvRgba(128, 128, 128));
    Style style() const { return d_style; }

protected:
    void drawNeedle(CkuvPainter *painter, double length, CkuvPalette::ColorGroup group) const override;

private:
    Style d_style;
};

} // namespace Zarvik
