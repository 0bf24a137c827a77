#pragma once
#include "plot/items/kuvplotitem.h"

namespace Zarvik {

// Grid lines across the canvas at the ticks of the x and y divisions: major lines with one
// pen, minor and medium lines with another. Follows the axes through updateScaleDiv.
class KUV_EXPORT CkuvPlotGrid : public CkuvPlotItem {
public:
    CkuvPlotGrid();
    ~CkuvPlotGrid() override;

    int rtti() const override;

    void enableX(bool on);
    bool xEnabled() const;
    void enableY(bool on);
    bool yEnabled() const;
    void enableXMin(bool on);
    bool xMinEnabled() const;
    void enableYMin(bool on);
    bool yMinEnabled() const;

    void setXDiv(const CkuvPlotScaleDiv &div);
    const CkuvPlotScaleDiv &xScaleDiv() const;
    void setYDiv(const CkuvPlotScaleDiv &div);
    const CkuvPlotScaleDiv &yScaleDiv() const;

    // Both pens.
    void setPen(const CkuvPen &pen);
    void setPen(const CkuvRgba &color, double width = 0.0, KUV::PenType type = KUV::SolidLine);
    void setMajorPen(const CkuvPen &pen);
    void setMajorPen(const CkuvRgba &color, double width = 0.0, KUV::PenType type = KUV::SolidLine);
    const CkuvPen &majorPen() const;
    void setMinorPen(const CkuvPen &pen);
    void setMinorPen(const CkuvRgba &color, double width = 0.0, KUV::PenType type = KUV::SolidLine);
    const CkuvPen &minorPen() const;

    void draw(CkuvPainter *painter, const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
              const CkuvRectF &canvasRect) const override;
    void updateScaleDiv(const CkuvPlotScaleDiv &xDiv, const CkuvPlotScaleDiv &yDiv) override;

private:
    void drawLines(CkuvPainter *painter, const CkuvRectF &canvasRect, int orientation, const CkuvPlotScaleMap &map,
                   const CkuvList<double> &values) const;
    void setFlag(bool &flag, bool on);
    struct PrivateData;
    PrivateData *d_data;
};

} // namespace Zarvik
