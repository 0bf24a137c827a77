#pragma once
#include "kernel/kuvflags.h"
#include "plot/items/kuvplotitem.h"
#include "window/widgets/layouts/kuvlayoutitem.h"

#include <string>

namespace Zarvik {

class CkuvPlotSymbol;

// Marks one position with a horizontal line, a vertical line, both or neither, a symbol at
// the position and a label around the position or along the line.
class KUV_EXPORT CkuvPlotMarker : public CkuvPlotItem {
public:
    enum LineStyle { NoLines = 0, HorizontalLine = 1, VerticalLine = 2, CrossLines = 3 };

    explicit CkuvPlotMarker(const CkuvPlotText &title = CkuvPlotText());
    explicit CkuvPlotMarker(const std::string &title);
    ~CkuvPlotMarker() override;

    int rtti() const override;

    void setValue(const CkuvPointF &pos);
    void setValue(double x, double y);
    void setXValue(double x);
    void setYValue(double y);
    CkuvPointF value() const;
    double xValue() const;
    double yValue() const;

    void setLineStyle(LineStyle style);
    LineStyle lineStyle() const;
    // Owned; the previous one is deleted. The legend icon takes the symbol's size.
    void setSymbol(const CkuvPlotSymbol *symbol);
    const CkuvPlotSymbol *symbol() const;
    void setLabel(const CkuvPlotText &label);
    CkuvPlotText label() const;
    // Left 0x1, right 0x2, top 0x20, bottom 0x40; neither of a pair centres.
    void setLabelAlignment(CkuvFlags<KUV::AlignmentFlag> alignment);
    CkuvFlags<KUV::AlignmentFlag> labelAlignment() const;
    // Vertical labels are turned by -90 degrees.
    void setLabelOrientation(KUV::Orientation orientation);
    KUV::Orientation labelOrientation() const;
    // Negative spacings become 0.
    void setSpacing(int spacing);
    int spacing() const;
    void setLinePen(const CkuvPen &pen);
    void setLinePen(const CkuvRgba &color, double width = 0.0, KUV::PenType type = KUV::SolidLine);
    const CkuvPen &linePen() const;

    CkuvRectF boundingRect() const override;
    void draw(CkuvPainter *painter, const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
              const CkuvRectF &canvasRect) const override;
    CkuvImage legendIcon(int index, const CkuvSizeF &size) const override;

protected:
    virtual void drawLines(CkuvPainter *painter, const CkuvRectF &canvasRect, const CkuvPointF &pos) const;
    virtual void drawLabel(CkuvPainter *painter, const CkuvRectF &canvasRect, const CkuvPointF &pos) const;

private:
    void init();
    struct PrivateData;
    PrivateData *d_data;
};

} // namespace Zarvik
