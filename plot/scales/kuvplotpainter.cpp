/*
 * Draws plot primitives, frames and colour bars through a CkuvPainter supplied by the caller. The
 * simple methods convert their arguments and forward them, while the frame methods build borders
 * from filled polygons, rings or stroked paths in palette colours. Methods that change the
 * caller's pen or brush put a save and restore around the change; the file-local helpers don't and
 * count on their caller for it. A colour bar is painted into an image of its own, which then goes
 * through drawImage().
 */
#include "plot/scales/kuvplotpainter.h"

#include "kernel/tools/kuvgradient.h"
#include "plot/scales/kuvplotcolormap.h"
#include "plot/scales/kuvplotinterval.h"
#include "plot/scales/kuvplotscalemap.h"
#include "window/styles/kuvpalette.h"

#include <algorithm>

namespace Zarvik {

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
    // Only the brush is replaced, so the line is stroked with the caller's pen, and the restore
    // gives the caller's brush back.
    painter->save();
    painter->setBrush(CkuvBrush(KUV::NoBrush));
    painter->drawPolygon(points, count);
    painter->restore();
}

void CkuvPlotPainter::drawPolyline(CkuvPainter *painter, const CkuvPoint *points, int count)
{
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
    drawText(painter, CkuvRectF(x, y, w, h), flags, text, false);
}

void CkuvPlotPainter::drawImage(CkuvPainter *painter, const CkuvRectF &rect, const CkuvImage &image)
{
    // right() and bottom() name the last pixel inside, which is why 1 is added: left 10 and right
    // 14 make a width of 5. drawColorBar() sizes its image by the same sum, so that image fits
    // this target exactly.
    const CkuvRect r = rect.toAlignedRect();
    painter->drawImage(CkuvRectF(r.left(), r.top(), r.right() - r.left() + 1, r.bottom() - r.top() + 1), image,
                       CkuvPainter::FillNone);
}

void CkuvPlotPainter::fillRect(CkuvPainter *painter, const CkuvRectF &rect, const CkuvBrush &brush)
{
    // The negated comparisons turn away a NaN size as well as zero and negative ones.
    if (!(rect.width() > 0) || !(rect.height() > 0))
        return;
    painter->save();
    painter->setBrush(brush);
    painter->setPen(CkuvPen(KUV::NoLine));
    painter->drawRect(rect);
    painter->restore();
}

CkuvImage CkuvPlotPainter::backingStore(const CkuvWidget *, const CkuvSize &size)
{
    return CkuvImage(size.width(), size.height(), KUV::FormatArgb32);
}

} // namespace Zarvik

namespace Zarvik {

namespace {

// A frame style packs the shape into the low four bits and the shadow into the next two. Sunken
// has both shadow bits set and so contains Raised: 0x31 is a sunken box, yet 0x31 & Raised is
// non-zero as well.
enum { ShadowMask = 0x30, Plain = 0x10, Raised = 0x20, Sunken = 0x30, ShapeMask = 0x0f, Box = 1 };

// The top-left and bottom-right bands of a frame of width b drawn on (x, y, w, h).
CkuvPolygonF topLeftBand(double x, double y, double w, double h, double b)
{
    // The six points trace an L with mitred ends. On (0, 0, 10, 10) with b = 2 its slanted edges
    // are (10, 0)-(8, 2) and (0, 10)-(2, 8), which bottomRightBand() shares, so the two bands meet
    // without gap or overlap.
    CkuvPolygonF p;
    p << CkuvPointF(x, y + h) << CkuvPointF(x, y) << CkuvPointF(x + w, y) << CkuvPointF(x + w - b, y + b)
      << CkuvPointF(x + b, y + b) << CkuvPointF(x + b, y + h - b);
    return p;
}

CkuvPolygonF bottomRightBand(double x, double y, double w, double h, double b)
{
    CkuvPolygonF p;
    p << CkuvPointF(x, y + h) << CkuvPointF(x + w, y + h) << CkuvPointF(x + w, y) << CkuvPointF(x + w - b, y + b)
      << CkuvPointF(x + w - b, y + h - b) << CkuvPointF(x + b, y + h - b);
    return p;
}

void fillPolygon(CkuvPainter *painter, const CkuvPolygonF &polygon, const CkuvBrush &brush)
{
    // The current pen would stroke the polygon's outline too, so the caller must have chosen
    // NoLine first, as drawFrame() does.
    painter->setBrush(brush);
    painter->drawPolygon(polygon);
}

// Two nested rectangles filled odd-even: a ring.
void fillRing(CkuvPainter *painter, const CkuvRectF &outer, const CkuvRectF &inner, const CkuvBrush &brush)
{
    // A point in the inner rectangle lies inside both, an even count, and so stays unpainted.
    // Under a winding rule the two would add up and fill the hole.
    CkuvPath path;
    path.addRect(outer);
    path.addRect(inner);
    path.setFillRule(CkuvPathData::OddEvenFill);
    painter->setFillRule(KUV::OddEvenFill);
    painter->setBrush(brush);
    painter->drawPath(path);
}

CkuvRgba colorOf(const CkuvPalette &palette, int role)
{
    return palette.brush(CkuvPalette::Current, role).color();
}

int shadowStyle(int frameStyle)
{
    // Sunken has to be tested first and against its full mask, because it includes Raised's bit. A
    // style without that bit falls through to Plain.
    if ((frameStyle & Sunken) == Sunken)
        return Sunken;
    if (frameStyle & Raised)
        return Raised;
    return Plain;
}

} // namespace

void CkuvPlotPainter::drawFrame(CkuvPainter *painter, const CkuvRectF &rect, const CkuvPalette &palette,
                                int foregroundRole, int lineWidth, int midLineWidth, int frameStyle)
{
    if (lineWidth < 1 || rect.width() <= 0 || rect.height() <= 0)
        return;
    const double lw = lineWidth, mw = midLineWidth;
    // The far edges lie one unit inside the rectangle: 100 by 50 at the origin gives a frame from
    // 0 to 99 and from 0 to 49.
    const double x = rect.x(), y = rect.y(), w = rect.width() - 1, h = rect.height() - 1;
    const int shadow = frameStyle & ShadowMask;
    painter->save();
    painter->setPen(CkuvPen(KUV::NoLine));
    if (shadow == Plain) {
        fillRing(painter, CkuvRectF(x, y, w, h), CkuvRectF(x + lw, y + lw, w - 2 * lw, h - 2 * lw),
                 CkuvBrush(colorOf(palette, foregroundRole)));
    } else {
        // Dark at the top left with light at the bottom right looks sunken; swapping the two gives
        // the raised look.
        CkuvBrush first(colorOf(palette, CkuvPalette::Dark));
        CkuvBrush second(colorOf(palette, CkuvPalette::Light));
        if (shadow == Raised)
            std::swap(first, second);
        if ((frameStyle & ShapeMask) != Box) {
            fillPolygon(painter, topLeftBand(x, y, w, h, lw - 1), first);
            fillPolygon(painter, bottomRightBand(x, y, w, h, lw - 1), second);
        } else {
            // A box has three layers: an outer frame of lw, a middle ring of mw and an inner frame
            // of lw with its colours reversed. With lw = 2 and mw = 3 they cover 0 to 2, 2 to 5
            // and 5 to 7 from the edge, and o = 5 is where the inner one starts.
            const double o = lw + mw;
            fillPolygon(painter, topLeftBand(x, y, w, h, lw), first);
            fillPolygon(painter, bottomRightBand(x + o, y + o, w - 2 * o, h - 2 * o, lw), first);
            fillPolygon(painter, bottomRightBand(x, y, w, h, lw), second);
            fillPolygon(painter, topLeftBand(x + o, y + o, w - 2 * o, h - 2 * o, lw), second);
            fillRing(painter, CkuvRectF(x + lw, y + lw, w - 2 * lw, h - 2 * lw),
                     CkuvRectF(x + o, y + o, w - 2 * o, h - 2 * o), palette.brush(CkuvPalette::Current, CkuvPalette::Mid));
        }
    }
    painter->restore();
}

void CkuvPlotPainter::drawRoundedFrame(CkuvPainter *painter, const CkuvRectF &rect, double xRadius, double yRadius,
                                       const CkuvPalette &palette, int lineWidth, int frameStyle)
{
    painter->save();
    painter->setAntialiased(CkuvPainter::AntialiasFast);
    painter->setBrush(CkuvBrush(KUV::NoBrush));
    // A pen paints half its width on each side of the path, so the path moves in by that half to
    // keep the stroke inside the rectangle; a width of 4 moves it by 2.
    const double half = 0.5 * lineWidth;
    const CkuvRectF r = rect.adjusted(half, half, -half, -half);
    CkuvPath path;
    path.addRoundedRect(r, xRadius, yRadius, KUV::RelativeSize);
    const int style = shadowStyle(frameStyle);
    // A rounded rectangle is a move and four times (arc of three elements, side line).
    if (style != Plain && path.elementCount() == 17) {
        CkuvRgba c1 = colorOf(palette, CkuvPalette::Dark);
        CkuvRgba c2 = colorOf(palette, CkuvPalette::Light);
        if (style == Raised)
            std::swap(c1, c2);
        // Each round takes four elements: points k to k + 3 form an arc, and k + 3 to k + 4 the
        // side after it. The last round reads points 12 to 16, the end of the 17.
        for (int i = 0; i < 4; ++i) {
            const int k = 4 * i;
            CkuvPath arc;
            arc.moveTo(path.pointAt(k));
            arc.cubicTo(path.pointAt(k + 1), path.pointAt(k + 2), path.pointAt(k + 3));
            CkuvPath line;
            line.moveTo(path.pointAt(k + 3));
            line.lineTo(path.pointAt(k + 4));
            // The box around the four control points also encloses the arc, since a Bezier curve
            // stays within their convex hull. Its corners become the ends of the gradient.
            double x0 = path.pointAt(k).x(), y0 = path.pointAt(k).y(), x1 = x0, y1 = y0;
            for (int j = 1; j < 4; ++j) {
                const CkuvPointF p = path.pointAt(k + j);
                x0 = std::min(x0, p.x()), y0 = std::min(y0, p.y());
                x1 = std::max(x1, p.x()), y1 = std::max(y1, p.y());
            }
            CkuvBrush arcBrush;
            CkuvRgba lineColor;
            if (i == 0 || i == 2) {
                arcBrush = CkuvBrush(i == 0 ? c1 : c2);
                lineColor = i == 0 ? c1 : c2;
            } else {
                // Arcs 1 and 3 blend between the colours of arcs 0 and 2. Both gradients put c1 at
                // the box's smallest x and y and c2 at the largest; they only run in opposite
                // directions. The side that follows takes the next arc's colour: c2 before arc 2,
                // c1 on the way back to arc 0.
                CkuvLinearGradient g = i == 1 ? CkuvLinearGradient(x0, y0, x1, y1) : CkuvLinearGradient(x1, y1, x0, y0);
                g.addStop(0.0, i == 1 ? c1 : c2);
                g.addStop(1.0, i == 1 ? c2 : c1);
                arcBrush = CkuvBrush(g);
                lineColor = i == 1 ? c2 : c1;
            }
            // Arc and side are stroked separately, and the square caps reach past their ends so
            // that no gap opens between them.
            painter->setPen(CkuvPen(arcBrush, double(lineWidth), KUV::SolidLine, KUV::SquareCap, KUV::MiterJoin));
            painter->drawPath(arc);
            painter->setPen(CkuvPen(lineColor, double(lineWidth), KUV::SolidLine, KUV::SquareCap));
            painter->drawPath(line);
        }
    } else {
        // Shadowed styles land here too when the path doesn't have 17 elements, since stepping by
        // fours would then read the wrong points.
        painter->setPen(CkuvPen(colorOf(palette, CkuvPalette::WindowText), double(lineWidth)));
        painter->drawPath(path);
    }
    painter->restore();
}

void CkuvPlotPainter::drawRoundFrame(CkuvPainter *painter, const CkuvRectF &rect, const CkuvPalette &palette,
                                     int lineWidth, int frameStyle)
{
    const int style = shadowStyle(frameStyle);
    const double half = 0.5 * lineWidth;
    const CkuvRectF r = rect.adjusted(half, half, -half, -half);
    CkuvBrush brush;
    if (style == Plain) {
        brush = palette.brush(CkuvPalette::Current, CkuvPalette::WindowText);
    } else {
        CkuvRgba c0 = colorOf(palette, CkuvPalette::Light), c1 = colorOf(palette, CkuvPalette::Dark);
        // c0 lies at the top left, so light first looks raised and a sunken frame needs the pair
        // swapped.
        if (style == Sunken)
            std::swap(c0, c1);
        CkuvLinearGradient g(r.x(), r.y(), r.x() + r.width(), r.y() + r.height());
        g.addStop(0.0, c0);
        g.addStop(1.0, c1);
        brush = CkuvBrush(g);
    }
    painter->save();
    painter->setPen(CkuvPen(brush, double(lineWidth)));
    painter->setBrush(CkuvBrush(KUV::NoBrush));
    painter->drawEllipse(r);
    painter->restore();
}

void CkuvPlotPainter::drawColorBar(CkuvPainter *painter, const CkuvPlotColorMap &colorMap,
                                   const CkuvPlotInterval &interval, const CkuvPlotScaleMap &scaleMap,
                                   KUV::Orientation orientation, const CkuvRectF &rect)
{
    const CkuvRect d = rect.toAlignedRect();
    const int w = d.right() - d.left() + 1, h = d.bottom() - d.top() + 1;
    if (w <= 0 || h <= 0)
        return;
    CkuvImage image(w, h, KUV::FormatArgb32);
    image.fill(CkuvRgba(0, 0, 0, 0));
    CkuvPlotScaleMap map = scaleMap;
    const bool horizontal = orientation == KUV::Horizontal;
    // The vertical range runs from bottom to top so that values grow upwards: y = 10 and height
    // 100 put the scale's start at 110 and its end at 10.
    if (horizontal)
        map.setPaintInterval(rect.x(), rect.x() + rect.width());
    else
        map.setPaintInterval(rect.y() + rect.height(), rect.y());
    const bool rgbFormat = colorMap.format() == CkuvPlotColorMap::RgbFormat;
    // Lines go through a painter so that colours with alpha below 255 are
    // stored premultiplied, as the image's format wants.
    {
        // p lives only in this block, so painting has ended before the image is marked dirty and
        // handed to drawImage().
        CkuvPainter p(&image);
        // Moves the target's top left pixel to the image's origin, so that i serves both as
        // drawing position and as the paint coordinate the map expects; with d.left() = 30, i = 30
        // fills column 0.
        p.translate(-d.left(), -d.top());
        const int first = horizontal ? d.left() : d.top();
        const int last = horizontal ? d.right() : d.bottom();
        for (int i = first; i <= last; ++i) {
            const double value = map.invTransform(i);
            const kuint32 c = rgbFormat ? colorMap.rgb(interval, value) : 0u;
            p.setPen(CkuvPen(CkuvRgba::fromRgba(c)));
            if (horizontal)
                p.drawLine(i, d.top(), i, d.bottom());
            else
                p.drawLine(d.left(), i, d.right(), i);
        }
    }
    image.markDirty();
    drawImage(painter, rect, image);
}

} // namespace Zarvik
