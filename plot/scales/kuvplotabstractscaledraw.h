#pragma once
#include "kernel/tools/kuvfont.h"
#include "kernel/tools/kuvrgba.h"
#include "plot/scales/kuvplotscalediv.h"
#include "plot/scales/kuvplotscalemap.h"
#include "plot/scales/kuvplottext.h"
#include "window/styles/kuvpalette.h"

namespace Zarvik {

class CkuvPainter;

// What every scale draw shares: division, map, components, tick lengths, spacing, pen width,
// minimum extent and a cache of label texts (emptied when the division changes).
class KUV_EXPORT CkuvPlotAbstractScaleDraw {
public:
    enum ScaleComponent { Backbone = 1, Ticks = 2, Labels = 4 };

    CkuvPlotAbstractScaleDraw();
    virtual ~CkuvPlotAbstractScaleDraw();
    CkuvPlotAbstractScaleDraw(const CkuvPlotAbstractScaleDraw &) = delete;
    CkuvPlotAbstractScaleDraw &operator=(const CkuvPlotAbstractScaleDraw &) = delete;

    // Labels in the palette's text colour, ticks and backbone in its window-text colour
    // (both of the current group).
    virtual void draw(CkuvPainter *painter, const CkuvPalette &palette) const;
    virtual CkuvPlotText label(double value) const;
    virtual double extent(const CkuvFont &font) const = 0;

    void enableComponent(ScaleComponent component, bool on = true);
    bool hasComponent(ScaleComponent component) const;

    void setScaleDiv(const CkuvPlotScaleDiv &scaleDiv);
    const CkuvPlotScaleDiv &scaleDiv() const;
    void setTransformation(CkuvPlotTransform *transform);
    const CkuvPlotScaleMap &scaleMap() const;
    CkuvPlotScaleMap &scaleMap();

    void setPenWidth(int width);
    int penWidth() const;
    void setSpacing(double spacing);
    double spacing() const;
    void setMinimumExtent(double extent);
    double minimumExtent() const;
    void setTickLength(int tickType, double length);
    double tickLength(int tickType) const;
    double maxTickLength() const;

    const CkuvPlotText &tickLabel(const CkuvFont &font, double value) const;
    void invalidateCache();

protected:
    virtual void drawTick(CkuvPainter *painter, double value, double length) const = 0;
    virtual void drawBackbone(CkuvPainter *painter) const = 0;
    virtual void drawLabel(CkuvPainter *painter, double value) const = 0;

private:
    struct PrivateData;
    PrivateData *d_data;
};

} // namespace Zarvik
