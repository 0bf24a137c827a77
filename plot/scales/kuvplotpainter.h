#pragma once
#include "kernel/text/kuvstring.h"
#include "painting/kuvpainter.h"
#include "window/widgets/layouts/kuvlayoutitem.h"

namespace Zarvik {

class CkuvWidget;
class CkuvPalette;
class CkuvPlotColorMap;
class CkuvPlotInterval;
class CkuvPlotScaleMap;

// The plot library's drawing layer over the painter: static operations only.
// Text is handed to the painter as UTF-8, so labels like "°C" survive.
class KUV_EXPORT CkuvPlotPainter {
public:
    static bool d_roundingAlignment;
    static bool d_polylineSplitting;

    static void setRoundingAlignment(bool on) { d_roundingAlignment = on; }
    static void setPolylineSplitting(bool on) { d_polylineSplitting = on; }
    // Every painter of this system paints on a pixel device.
    static bool isAligning(const CkuvPainter *) { return true; }
    static bool isX11GraphicsSystem() { return false; }
    // True when callers should round coordinates to whole pixels before drawing.
    static bool roundingOn(const CkuvPainter *painter) { return d_roundingAlignment && isAligning(painter); }

    static void drawPath(CkuvPainter *painter, const CkuvPath &path);
    static void drawRect(CkuvPainter *painter, const CkuvRectF &rect);
    static void drawRect(CkuvPainter *painter, double x, double y, double w, double h);
    static void drawPie(CkuvPainter *painter, const CkuvRectF &rect, int startAngle, int spanAngle);
    static void drawEllipse(CkuvPainter *painter, const CkuvRectF &rect);
    static void drawLine(CkuvPainter *painter, const CkuvPointF &p1, const CkuvPointF &p2);
    static void drawLine(CkuvPainter *painter, double x1, double y1, double x2, double y2);
    static void drawPolygon(CkuvPainter *painter, const CkuvPolygonF &polygon);
    static void drawPolygon(CkuvPainter *painter, const CkuvPolygon &polygon);
    static void drawPoint(CkuvPainter *painter, const CkuvPointF &point);
    static void drawPoint(CkuvPainter *painter, const CkuvPoint &point);
    static void drawPoints(CkuvPainter *painter, const CkuvPoint *points, int count);
    static void drawPoints(CkuvPainter *painter, const CkuvPointF *points, int count);

    static void drawPolyline(CkuvPainter *painter, const CkuvPolygonF &polygon);
    static void drawPolyline(CkuvPainter *painter, const CkuvPolygon &polygon);
    static void drawPolyline(CkuvPainter *painter, const CkuvPointF *points, int count);
    static void drawPolyline(CkuvPainter *painter, const CkuvPoint *points, int count);

    static void drawText(CkuvPainter *painter, const CkuvPointF &pos, const CkuvString &text);
    static void drawText(CkuvPainter *painter, double x, double y, const CkuvString &text);
    static void drawText(CkuvPainter *painter, const CkuvRectF &rect, int flags, const CkuvString &text,
                         bool rotated = false);
    static void drawText(CkuvPainter *painter, double x, double y, double w, double h, int flags,
                         const CkuvString &text);

    static void drawImage(CkuvPainter *painter, const CkuvRectF &rect, const CkuvImage &image);
    static void fillRect(CkuvPainter *painter, const CkuvRectF &rect, const CkuvBrush &brush);
    static CkuvImage backingStore(const CkuvWidget *widget, const CkuvSize &size);

    // Widget-dependent helpers: the widget's background, focus frame and background fill.
    static void drawBackgound(CkuvPainter *painter, const CkuvRectF &rect, const CkuvWidget *widget);
    static void drawFocusRect(CkuvPainter *painter, const CkuvWidget *widget, const CkuvRect &rect);
    static void drawFocusRect(CkuvPainter *painter, const CkuvWidget *widget);
    static void fillPixmap(const CkuvWidget *widget, CkuvImage &image, const CkuvPoint &offset = CkuvPoint());

    // Shaded frames; frameStyle holds the shape in its low four bits (1 box) and the shadow in
    // 0x30 (0x10 plain, 0x20 raised, 0x30 sunken).
    static void drawFrame(CkuvPainter *painter, const CkuvRectF &rect, const CkuvPalette &palette,
                          int foregroundRole, int lineWidth, int midLineWidth, int frameStyle);
    static void drawRoundedFrame(CkuvPainter *painter, const CkuvRectF &rect, double xRadius, double yRadius,
                                 const CkuvPalette &palette, int lineWidth, int frameStyle);
    static void drawRoundFrame(CkuvPainter *painter, const CkuvRectF &rect, const CkuvPalette &palette,
                               int lineWidth, int frameStyle);
    // Vertical bars have their low values at the bottom.
    static void drawColorBar(CkuvPainter *painter, const CkuvPlotColorMap &colorMap, const CkuvPlotInterval &interval,
                             const CkuvPlotScaleMap &scaleMap, KUV::Orientation orientation, const CkuvRectF &rect);
};

} // namespace Zarvik
