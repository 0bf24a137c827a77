/*
 * Declares a marker that holds its style, size, pen, brush and optional image sources, and draws
 * itself at many points or once inside a rectangle. Setters change that state and discard the
 * cached rendering, which the const drawing methods rebuild when they need it. Subclasses can
 * change the look by overriding renderSymbols(), together with boundingRect() if the covered area
 * differs.
 */
#pragma once
#include "kernel/kuvobject.h"
#include "kernel/tools/kuvbrush.h"
#include "kernel/tools/kuvimage.h"
#include "kernel/tools/kuvpath.h"
#include "kernel/tools/kuvpen.h"
#include "kernel/tools/kuvpoint.h"
#include "kernel/tools/kuvrect.h"
#include "kernel/tools/kuvsize.h"

namespace Zarvik {

class CkuvPainter;

// The marker shape drawn at data points. Owned by the item that uses it.
class KUV_EXPORT CkuvPlotSymbol : public CkuvNoCopyable {
public:
    // The numeric order matters: setColor(), drawSymbols() and boundingRect() test ranges such as
    // Ellipse to RightTriangle, so a value inserted in between changes which group it falls into.
    enum Style {
        NoSymbol = -1,
        Ellipse = 0,
        Rect = 1,
        Diamond = 2,
        Triangle = 3,
        DownTriangle = 4,
        UpTriangle = 5,
        LeftTriangle = 6,
        RightTriangle = 7,
        Cross = 8,
        DiagonalCross = 9,
        HorizontalLine = 10,
        VerticalLine = 11,
        Star1 = 12,
        Star2 = 13,
        Hexagon = 14,
        Path = 15,
        Pixmap = 16,
        Graphic = 17
    };
    // Even Cache draws directly when the painter does not round coordinates or is scaling.
    enum CachePolicy { NoCache = 0, Cache = 1, AutoCache = 2 };

    explicit CkuvPlotSymbol(Style style = NoSymbol);
    CkuvPlotSymbol(Style style, const CkuvBrush &brush, const CkuvPen &pen, const CkuvSize &size);
    CkuvPlotSymbol(const CkuvPath &path, const CkuvBrush &brush, const CkuvPen &pen);
    virtual ~CkuvPlotSymbol();

    void setCachePolicy(CachePolicy policy);
    CachePolicy cachePolicy() const;

    // Negative sizes are ignored; setSize(w) with no height gives a square.
    void setSize(const CkuvSize &size);
    void setSize(int width, int height = -1);
    const CkuvSize &size() const;

    void setPinPoint(const CkuvPointF &pos, bool enable = true);
    CkuvPointF pinPoint() const;
    void setPinPointEnabled(bool on);
    bool isPinPointEnabled() const;

    virtual void setColor(const CkuvRgba &color);
    void setBrush(const CkuvBrush &brush);
    const CkuvBrush &brush() const;
    void setPen(const CkuvRgba &color, double width = 0.0, KUV::PenType type = KUV::SolidLine);
    void setPen(const CkuvPen &pen);
    const CkuvPen &pen() const;

    void setStyle(Style style);
    Style style() const;

    void setPath(const CkuvPath &path);
    const CkuvPath &path() const;
    void setPixmap(const CkuvImage &pixmap);
    const CkuvImage &pixmap() const;
    void setGraphic(const CkuvImage &graphic);
    const CkuvImage &graphic() const;

    void drawSymbols(CkuvPainter *painter, const CkuvPointF *points, int count) const;
    void drawSymbol(CkuvPainter *painter, const CkuvRectF &rect) const;
    // The pixel rectangle one symbol centred at (0, 0) covers; right and bottom inclusive.
    virtual CkuvRect boundingRect() const;
    // A subclass with state of its own should call this when that state changes, or a cached image
    // keeps the old look.
    void invalidateCache();

protected:
    // Must draw relative to each given point, because the cache is filled by a call with the
    // single point (0, 0).
    virtual void renderSymbols(CkuvPainter *painter, const CkuvPointF *points, int count) const;

private:
    void renderImageAt(CkuvPainter *painter, const CkuvImage &image, const CkuvPointF *points, int count) const;
    void renderPixmap(CkuvPainter *painter, const CkuvPointF *points, int count) const;
    const CkuvImage &pathImage() const;

    struct PrivateData;
    // Owned and deleted in the destructor.
    PrivateData *d_data;
};

} // namespace Zarvik
