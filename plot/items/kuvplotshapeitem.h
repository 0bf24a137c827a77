/*
 * Declares a plot item that shows one path, set as a rectangle, a polygon or a general path, each
 * replacing the previous one. Coordinates are plot units, while the render tolerance is in pixels
 * because it applies to the mapped path.
 */
#pragma once
#include "kernel/tools/kuvpath.h"
#include "kernel/tools/kuvpolygon.h"
#include "plot/items/kuvplotitem.h"

#include <string>

namespace Zarvik {

// An arbitrary path in plot coordinates, optionally clipped to the canvas and thinned out.
class KUV_EXPORT CkuvPlotShapeItem : public CkuvPlotItem {
public:
    enum PaintAttribute { ClipShape = 1 };
    // ShapeLegend paints the path itself into the icon; ColorLegend uses the brush colour, or the
    // pen colour when there is no brush.
    enum LegendMode { ShapeLegend = 0, ColorLegend = 1 };

    explicit CkuvPlotShapeItem(const CkuvPlotText &title = CkuvPlotText());
    explicit CkuvPlotShapeItem(const std::string &title);
    ~CkuvPlotShapeItem() override;

    int rtti() const override;

    void setPaintAttribute(PaintAttribute attribute, bool on = true);
    bool testPaintAttribute(PaintAttribute attribute) const;
    void setLegendMode(LegendMode mode);
    LegendMode legendMode() const;

    void setRect(const CkuvRectF &rect);
    void setPolygon(const CkuvPolygonF &polygon);
    void setShape(const CkuvPath &shape);
    CkuvPath shape() const;

    void setPen(const CkuvPen &pen);
    void setPen(const CkuvRgba &color, double width = 0.0, KUV::PenType type = KUV::SolidLine);
    CkuvPen pen() const;
    void setBrush(const CkuvBrush &brush);
    CkuvBrush brush() const;
    // Pixels within which the drawn outline may deviate; 0 off, negative values become 0.
    void setRenderTolerance(double tolerance);
    double renderTolerance() const;

    CkuvRectF boundingRect() const override;
    void draw(CkuvPainter *painter, const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
              const CkuvRectF &canvasRect) const override;
    CkuvImage legendIcon(int index, const CkuvSizeF &size) const override;

private:
    void init();
    struct PrivateData;
    // Created by init and deleted in the destructor.
    PrivateData *d_data;
};

} // namespace Zarvik
