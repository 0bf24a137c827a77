#pragma once
#include "plot/scales/kuvplotinterval.h"
#include "kernel/tools/kuvrect.h"
#include "window/styles/kuvpalette.h"

namespace Zarvik {

class CkuvPainter;

// The geometry of one bar in canvas pixels, with the way it grows from its baseline.
class KUV_EXPORT CkuvPlotColumnRect {
public:
    enum Direction { GrowsRight = 0, GrowsLeft = 1, GrowsUp = 2, GrowsDown = 3 };

    CkuvPlotColumnRect() : direction(GrowsUp) {}
    // Normalised to non-negative width and height.
    CkuvRectF toRect() const;
    Direction orientationDirection() const { return Direction(direction); }

    CkuvPlotInterval hInterval;
    CkuvPlotInterval vInterval;
    int direction;
};

// Draws a bar (column) into a column rect: a box with a flat, plain or raised frame.
class KUV_EXPORT CkuvPlotColumnSymbol {
public:
    enum Style { NoColumnStyle = -1, BoxStyle = 0 };
    enum FrameStyle { FlatFill = 0, PlainFrame = 1, RaisedFrame = 2 };

    explicit CkuvPlotColumnSymbol(Style style = NoColumnStyle);
    virtual ~CkuvPlotColumnSymbol();

    void setStyle(Style style) { m_style = style; }
    Style style() const { return m_style; }
    void setFrameStyle(FrameStyle style) { m_frameStyle = style; }
    FrameStyle frameStyle() const { return m_frameStyle; }
    void setPalette(const CkuvPalette &palette) { m_palette = palette; }
    const CkuvPalette &palette() const { return m_palette; }
    // Negative widths become 0.
    void setLineWidth(int width) { m_lineWidth = width < 0 ? 0 : width; }
    int lineWidth() const { return m_lineWidth; }

    virtual void draw(CkuvPainter *painter, const CkuvPlotColumnRect &rect) const;

protected:
    void drawBox(CkuvPainter *painter, const CkuvPlotColumnRect &rect) const;

private:
    CkuvPlotColumnSymbol(const CkuvPlotColumnSymbol &) = delete;
    CkuvPlotColumnSymbol &operator=(const CkuvPlotColumnSymbol &) = delete;

    Style m_style;
    FrameStyle m_frameStyle;
    CkuvPalette m_palette;
    int m_lineWidth;
};

// A raised panel: light upper-left and dark lower-right edges of width lineWidth around a
// window-coloured face.
KUV_EXPORT void CkuvPlotDrawPanel(CkuvPainter *painter, const CkuvRectF &rect, const CkuvPalette &palette,
                                  int lineWidth);

// The column rect's rectangle with excluded ends taken off (an excluded minimum moves the
// near edge in by one pixel, an excluded maximum takes one pixel off the extent), rounded to
// whole pixels when round is set.
KUV_EXPORT CkuvRectF kuvPlotColumnBox(const CkuvPlotColumnRect &rect, bool round);

} // namespace Zarvik
