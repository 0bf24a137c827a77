#pragma once
#include "kernel/tools/kuvfont.h"
#include "plot/items/kuvplotitem.h"
#include "plot/scales/kuvplotscaledraw.h"
#include "window/styles/kuvpalette.h"

namespace Zarvik {

// A scale (backbone, ticks, labels) drawn inside the canvas: at a value of the other axis, or
// at a pixel distance from a canvas border. Follows its axis's division unless one is set.
class KUV_EXPORT CkuvPlotScaleItem : public CkuvPlotItem {
public:
    explicit CkuvPlotScaleItem(CkuvPlotScaleDraw::Alignment alignment = CkuvPlotScaleDraw::BottomScale,
                               double position = 0.0);
    ~CkuvPlotScaleItem() override;

    int rtti() const override;

    // Ends following the axis until setScaleDivFromAxis(true).
    void setScaleDiv(const CkuvPlotScaleDiv &div);
    const CkuvPlotScaleDiv &scaleDiv() const;
    void setScaleDivFromAxis(bool on);
    bool isScaleDivFromAxis() const;

    void setPalette(const CkuvPalette &palette);
    CkuvPalette palette() const;
    void setFont(const CkuvFont &font);
    CkuvFont font() const;
    // Owned; null is ignored.
    void setScaleDraw(CkuvPlotScaleDraw *scaleDraw);
    const CkuvPlotScaleDraw *scaleDraw() const;
    CkuvPlotScaleDraw *scaleDraw();

    // Puts the scale at this value of the other axis (the border distance becomes -1).
    void setPosition(double position);
    double position() const;
    // Pixels from the canvas border; negative values (stored as -1) use the position.
    void setBorderDistance(int distance);
    int borderDistance() const;
    void setAlignment(CkuvPlotScaleDraw::Alignment alignment);

    void draw(CkuvPainter *painter, const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
              const CkuvRectF &canvasRect) const override;
    void updateScaleDiv(const CkuvPlotScaleDiv &xDiv, const CkuvPlotScaleDiv &yDiv) override;

private:
    CkuvPlotInterval visibleInterval(const CkuvRectF &canvasRect, const CkuvPlotScaleMap &xMap,
                                     const CkuvPlotScaleMap &yMap) const;
    void followPlot();
    struct PrivateData;
    PrivateData *d_data;
};

} // namespace Zarvik
