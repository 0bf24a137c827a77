/*
 * Gives plot code one set of static drawing calls on top of CkuvPainter. Most overloads convert
 * their arguments and forward to the painter or to a sibling overload, leaving pen and brush as
 * the caller set them. The calls that need a different pen or brush, drawPolyline and fillRect,
 * change it between save and restore, so the caller's state survives.
 */
#include "plot/kuvplotpainter.h"

namespace Zarvik {

// Static members, so these two settings are shared by all plots in the process and both start
// switched on.
bool CkuvPlotPainter::d_roundingAlignment = true;
bool CkuvPlotPainter::d_polylineSplitting = true;

void CkuvPlotPainter::drawPath(CkuvPainter *painter, const CkuvPath &path) { painter->drawPath(path); }

void CkuvPlotPainter::drawRect(CkuvPainter *painter, const CkuvRectF &rect)
{
    const CkuvRectF r = rect;
    painter->drawRect(r);
}

void CkuvPlotPainter::drawRect(CkuvPainter *painter, double x, double y, double w, double h)
{
    drawRect(painter, CkuvRectF(x, y, w, h));
}

void CkuvPlotPainter::drawPie(CkuvPainter *painter, const CkuvRectF &rect, int startAngle, int spanAngle)
{
    painter->drawPie(rect, startAngle, spanAngle);
}

void CkuvPlotPainter::drawEllipse(CkuvPainter *painter, const CkuvRectF &rect) { painter->drawEllipse(rect); }

void CkuvPlotPainter::drawLine(CkuvPainter *painter, const CkuvPointF &p1, const CkuvPointF &p2)
{
    painter->drawLine(p1.x(), p1.y(), p2.x(), p2.y());
}

void CkuvPlotPainter::drawLine(CkuvPainter *painter, double x1, double y1, double x2, double y2)
{
    painter->drawLine(x1, y1, x2, y2);
}

void CkuvPlotPainter::drawPolygon(CkuvPainter *painter, const CkuvPolygonF &polygon) { painter->drawPolygon(polygon); }

void CkuvPlotPainter::drawPolygon(CkuvPainter *painter, const CkuvPolygon &polygon)
{
    // Converted to floating-point points, so both polygon types end in the same painter call.
    painter->drawPolygon(CkuvPolygonF(polygon));
}

void CkuvPlotPainter::drawPoint(CkuvPainter *painter, const CkuvPointF &point) { painter->drawPoint(point); }

void CkuvPlotPainter::drawPoint(CkuvPainter *painter, const CkuvPoint &point)
{
    painter->drawPoint(CkuvPointF(point.x(), point.y()));
}

void CkuvPlotPainter::drawPoints(CkuvPainter *painter, const CkuvPoint *points, int count)
{
    painter->drawPoints(points, count);
}

void CkuvPlotPainter::drawPoints(CkuvPainter *painter, const CkuvPointF *points, int count)
{
    painter->drawPoints(points, count);
}

// The point-list form of drawPolygon leaves the path open; with no brush it is a polyline.
void CkuvPlotPainter::drawPolyline(CkuvPainter *painter, const CkuvPointF *points, int count)
{
    painter->save();
    // A brush left on from earlier drawing would fill the area the points enclose.
    painter->setBrush(CkuvBrush(KUV::NoBrush));
    painter->drawPolygon(points, count);
    painter->restore();
}

void CkuvPlotPainter::drawPolyline(CkuvPainter *painter, const CkuvPoint *points, int count)
{
    // Same steps as for floating-point points, without converting the array first.
    painter->save();
    painter->setBrush(CkuvBrush(KUV::NoBrush));
    painter->drawPolygon(points, count);
    painter->restore();
}

void CkuvPlotPainter::drawPolyline(CkuvPainter *painter, const CkuvPolygonF &polygon)
{
    drawPolyline(painter, polygon.constData(), polygon.size());
}

void CkuvPlotPainter::drawPolyline(CkuvPainter *painter, const CkuvPolygon &polygon)
{
    drawPolyline(painter, polygon.constData(), polygon.size());
}

void CkuvPlotPainter::drawText(CkuvPainter *painter, const CkuvPointF &pos, const CkuvString &text)
{
    // The position is truncated towards zero, not rounded: x 10.9 becomes 10 and x -0.5 becomes 0.
    painter->drawText(int(pos.x()), int(pos.y()), text.toStdString());
}

void CkuvPlotPainter::drawText(CkuvPainter *painter, double x, double y, const CkuvString &text)
{
    drawText(painter, CkuvPointF(x, y), text);
}

void CkuvPlotPainter::drawText(CkuvPainter *painter, const CkuvRectF &rect, int flags, const CkuvString &text,
                               bool rotated)
{
    const std::string utf8 = text.toStdString();
    if (rotated)
        painter->drawRotateText(rect, utf8, flags);
    else
        painter->drawText(rect, utf8, flags, nullptr);
}

void CkuvPlotPainter::drawText(CkuvPainter *painter, double x, double y, double w, double h, int flags,
                               const CkuvString &text)
{
    // This form is for upright text; rotation needs the rectangle overload.
    drawText(painter, CkuvRectF(x, y, w, h), flags, text, false);
}

void CkuvPlotPainter::drawImage(CkuvPainter *painter, const CkuvRectF &rect, const CkuvImage &image)
{
    // The target is widened to whole pixels. The integer rectangle's right and bottom are
    // inclusive, hence the + 1 below: x 1.2 with width 3 covers pixels 1 to 4, which gives width 4
    // - 1 + 1 = 4.
    const CkuvRect r = rect.toAlignedRect();
    painter->drawImage(CkuvRectF(r.left(), r.top(), r.right() - r.left() + 1, r.bottom() - r.top() + 1), image,
                       CkuvPainter::FillNone);
}

void CkuvPlotPainter::fillRect(CkuvPainter *painter, const CkuvRectF &rect, const CkuvBrush &brush)
{
    // Written as negated comparisons so that NaN sizes are rejected along with zero and negative
    // ones. A rectangle with negative width or height draws nothing, so callers must normalize it
    // first, as CkuvPlotZoneItem::draw does.
    if (!(rect.width() > 0) || !(rect.height() > 0))
        return;
    painter->save();
    painter->setBrush(brush);
    // With a pen active, drawRect would also outline the area and colour pixels outside the fill.
    painter->setPen(CkuvPen(KUV::NoLine));
    painter->drawRect(rect);
    painter->restore();
}

CkuvImage CkuvPlotPainter::backingStore(const CkuvWidget *, const CkuvSize &size)
{
    // The widget is ignored: the image has exactly the requested size, in a format with an alpha
    // channel.
    return CkuvImage(size.width(), size.height(), KUV::FormatArgb32);
}

} // namespace Zarvik
