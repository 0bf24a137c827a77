#pragma once
#include "kernel/tools/kuvbrush.h"
#include "kernel/tools/kuvpen.h"
#include "kernel/tools/kuvpoint.h"
#include "window/widgets/layouts/kuvlayoutitem.h"

namespace Zarvik {

class CkuvPainter;

// Draws one value range: a bar with cross caps at both ends, or a box.
class KUV_EXPORT CkuvPlotIntervalSymbol {
public:
    enum Style { IntervalNoSymbol = -1, IntervalBar = 0, IntervalBox = 1 };

    explicit CkuvPlotIntervalSymbol(Style style = IntervalNoSymbol);
    CkuvPlotIntervalSymbol(const CkuvPlotIntervalSymbol &other);
    CkuvPlotIntervalSymbol &operator=(const CkuvPlotIntervalSymbol &other);
    virtual ~CkuvPlotIntervalSymbol();

    bool operator==(const CkuvPlotIntervalSymbol &other) const;
    bool operator!=(const CkuvPlotIntervalSymbol &other) const { return !(*this == other); }

    void setStyle(Style style) { m_style = style; }
    Style style() const { return m_style; }
    // Size of the caps or the box across the interval.
    void setWidth(int width) { m_width = width; }
    int width() const { return m_width; }
    void setBrush(const CkuvBrush &brush) { m_brush = brush; }
    const CkuvBrush &brush() const { return m_brush; }
    void setPen(const CkuvPen &pen) { m_pen = pen; }
    void setPen(const CkuvRgba &color, int width = 0, KUV::PenType type = KUV::SolidLine);
    const CkuvPen &pen() const { return m_pen; }

    // With the painter's current pen and brush.
    virtual void draw(CkuvPainter *painter, KUV::Orientation orientation, const CkuvPointF &from,
                      const CkuvPointF &to) const;

private:
    Style m_style;
    int m_width;
    CkuvPen m_pen;
    CkuvBrush m_brush;
};

} // namespace Zarvik
