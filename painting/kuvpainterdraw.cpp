// Shapes and images of CkuvPainter.

#include "painting/kuvpainter_p.h"
#include "painting/kuvsurfaceview.h"
#include "kernel/tools/kuvcairopath_p.h"

#include <algorithm>
#include <cmath>

namespace Zarvik {

namespace {

// Sixteenths of a degree to degrees, kept to thousandths as integers.
inline double degrees16(int a) { return (kint64(a) * 1000 / 16) * 0.001; }

// For a quarter circle drawn as one cubic curve, the control points lie this fraction of the
// radius along the tangent from the curve's ends. drawEllipse measures from the centre axes, so it
// uses this value directly.
const double ellipseKappa = 0.5522847498;
// One minus ellipseKappa: the same control points measured from the corner of the bounding box
// instead of from the axis, which is how drawRoundedRect places them.
const double roundedKappa = 0.4477152502;

// Compares exactly, with no tolerance: -3.0 is whole, 2.5 is not since its floor is 2, and NaN is
// not since it equals nothing.
bool isWhole(double v) { return v == std::floor(v); }

bool allWhole(std::initializer_list<double> values)
{
    for (double v : values)
        if (!isWhole(v))
            return false;
    return true;
}

bool allWhole(const CkuvRectF &r) { return allWhole({r.x(), r.y(), r.width(), r.height()}); }

// Guard for points and lines, which have no area to fill: without a context or with a NoLine pen
// there is nothing to do, whatever the brush.
bool canStroke(const CkuvPainterData *d) { return d->cr && d->pen.penType() != KUV::NoLine; }

bool canDraw(const CkuvPainterData *d)
{
    // Either half is enough for a shape, so a NoLine pen with a brush still fills, and a pen
    // without a brush still outlines.
    return d->cr && (d->pen.penType() != KUV::NoLine || d->brush.brushType() != KUV::NoBrush);
}

// Open outline: a stroke leaves the last edge open, a fill closes it.
template <typename P> void polygon(CkuvPainterData *d, const P *points, int count)
{
    if (!canDraw(d) || !points || count < 2)
        return;
    // Cairo keeps the current path outside the state that cairo_save covers, so a path left by
    // earlier work would otherwise be drawn along with this one.
    cairo_new_path(d->cr);
    cairo_move_to(d->cr, points[0].x(), points[0].y());
    // The casts let one template serve both point types: a braced list of doubles refuses integer
    // variables as a narrowing conversion. One fractional coordinate makes the flag false for the
    // whole outline.
    bool whole = allWhole({double(points[0].x()), double(points[0].y())});
    for (int i = 1; i < count; ++i) {
        cairo_line_to(d->cr, points[i].x(), points[i].y());
        whole = whole && allWhole({double(points[i].x()), double(points[i].y())});
    }
    d->fillAndStroke(whole);
}

// The clip narrowed to the rectangle, snapped to whole pixels.
void clipToRounded(cairo_t *cr, const CkuvRectF &r)
{
    // cairo_clip can only narrow the clip and never widen it, so callers wrap this in cairo_save
    // and cairo_restore to get the old one back. Position and size are rounded separately, halves
    // upwards: x 10.5 with width 4.4 becomes x 11 with width 4.
    cairo_new_path(cr);
    cairo_rectangle(cr, std::floor(r.x() + 0.5), std::floor(r.y() + 0.5), std::floor(r.width() + 0.5),
                    std::floor(r.height() + 0.5));
    cairo_clip(cr);
}

// Shared end of the image and view overloads. The callers have already rejected a zero width or
// height, which the scaled branch divides by, and a mode outside FillNone to FillScaled, because
// the other modes are cast straight to cairo's extend values.
void paintSurface(cairo_t *cr, const CkuvRectF &r, cairo_surface_t *surface, int width, int height, int mode)
{
    cairo_pattern_t *pattern = cairo_pattern_create_for_surface(surface);
    cairo_pattern_set_extend(pattern, cairo_extend_t(mode == CkuvPainter::FillScaled ? 0 : mode));
    cairo_save(cr);
    cairo_new_path(cr);
    if (mode == CkuvPainter::FillScaled) {
        // The clip has to be set before the scaling, while r is still in unscaled units, and it is
        // what bounds cairo_paint, which covers everything the clip allows.
        cairo_rectangle(cr, r.x(), r.y(), r.width(), r.height());
        cairo_clip(cr);
        // Scales about the rectangle's corner, so that the corner stays put. With r at (10, 20)
        // sized 200 by 100 and a 100 by 50 image, the factor is 2: the image's middle, placed at
        // (60, 45), lands on (110, 70), the middle of r.
        cairo_translate(cr, r.x(), r.y());
        cairo_scale(cr, r.width() / width, r.height() / height);
        cairo_translate(cr, -r.x(), -r.y());
        cairo_set_source_surface(cr, surface, r.x(), r.y());
        cairo_paint(cr);
    } else {
        // The image's top-left on the rectangle's corner.
        cairo_matrix_t m;
        // A pattern matrix maps from user space to the image, hence the negative offsets: with r
        // at (30, 20), the point (35, 20) reads image pixel (5, 0). Where r reaches past the
        // image, the extend mode decides what is painted.
        cairo_matrix_init_translate(&m, -r.x(), -r.y());
        cairo_pattern_set_matrix(pattern, &m);
        cairo_set_source(cr, pattern);
        cairo_rectangle(cr, r.x(), r.y(), r.width(), r.height());
        cairo_fill(cr);
    }
    cairo_restore(cr);
    // Drops only the reference taken at creation; cairo_set_source holds its own for as long as
    // the context needs it.
    cairo_pattern_destroy(pattern);
}

} // namespace

void CkuvPainter::drawPoint(double x, double y)
{
    if (!canStroke(d))
        return;
    cairo_new_path(d->cr);
    // Strokes the outline of a one-unit square with the line width and source already set on the
    // context, so a wider pen gives a larger mark.
    cairo_rectangle(d->cr, x, y, 1, 1);
    cairo_stroke(d->cr);
}

void CkuvPainter::drawPoints(const CkuvVector<CkuvPointF> &points)
{
    drawPoints(points.constData(), points.size());
}

// Neither pointer overload checks the context, the pen or the array; all of that is left to
// strokePoints.
void CkuvPainter::drawPoints(const CkuvPointF *points, int count) { d->strokePoints(points, count); }

void CkuvPainter::drawPoints(const CkuvPoint *points, int count) { d->strokePoints(points, count); }

void CkuvPainter::drawLine(double x1, double y1, double x2, double y2)
{
    if (!canStroke(d))
        return;
    const bool whole = allWhole({x1, y1, x2, y2});
    const CkuvLineF line(x1, y1, x2, y2);
    // The direct route comes first: true means the line is already drawn, and building a path as
    // well would paint it twice.
    if (d->fillOpaqueLines(&line, 1, whole))
        return;
    cairo_new_path(d->cr);
    cairo_move_to(d->cr, x1, y1);
    cairo_line_to(d->cr, x2, y2);
    d->strokePath(whole);
}

void CkuvPainter::drawLines(const CkuvVector<CkuvLineF> &lines)
{
    if (!canStroke(d) || lines.isEmpty())
        return;
    bool whole = true;
    // The flag covers the whole batch, so a single fractional end point changes how all the lines
    // are handed on.
    for (const CkuvLineF &l : lines)
        whole = whole && allWhole({l.x1(), l.y1(), l.x2(), l.y2()});
    if (d->fillOpaqueLines(lines.constData(), lines.size(), whole))
        return;
    cairo_new_path(d->cr);
    for (const CkuvLineF &l : lines) {
        cairo_move_to(d->cr, l.x1(), l.y1());
        cairo_line_to(d->cr, l.x2(), l.y2());
    }
    d->strokePath(whole);
}

void CkuvPainter::drawRect(double x, double y, double w, double h)
{
    if (!canDraw(d))
        return;
    const bool whole = allWhole({x, y, w, h});
    // Only whole coordinates may try the direct fill; if it declines, the ordinary path below does
    // the work.
    if (whole && d->fillOpaqueRect(x, y, w, h))
        return;
    cairo_new_path(d->cr);
    cairo_rectangle(d->cr, x, y, w, h);
    d->fillAndStroke(whole);
}

void CkuvPainter::drawRects(const CkuvVector<CkuvRectF> &rects)
{
    if (!canDraw(d) || rects.isEmpty())
        return;
    cairo_new_path(d->cr);
    bool whole = true;
    // All the rectangles are collected in one path and go to fillAndStroke as a single shape, not
    // one after another.
    for (const CkuvRectF &r : rects) {
        cairo_rectangle(d->cr, r.x(), r.y(), r.width(), r.height());
        whole = whole && allWhole(r);
    }
    d->fillAndStroke(whole);
}

void CkuvPainter::drawPolygon(const CkuvPolygonF &polygon)
{
    if (polygon.isEmpty())
        return;
    // The parameter hides the polygon template here, so the call goes through the pointer
    // overload.
    drawPolygon(polygon.constData(), polygon.size());
}

void CkuvPainter::drawPolygon(const CkuvPointF *points, int count) { polygon(d, points, count); }

void CkuvPainter::drawPolygon(const CkuvPoint *points, int count) { polygon(d, points, count); }

void CkuvPainter::drawPath(const CkuvPath &path)
{
    if (!canDraw(d))
        return;
    cairo_new_path(d->cr);
    kuvTraceCairoPath(d->cr, path);
    d->fillAndStroke();
}

void CkuvPainter::drawEllipse(double x, double y, double w, double h)
{
    if (!canDraw(d))
        return;
    // Four curves, one per quarter, starting and ending at the middle of the right side. For a 100
    // by 50 box at the origin the centre is (50, 25) and the control offsets are about 27.6 and
    // 13.8.
    const double cx = x + w / 2, cy = y + h / 2;
    const double kx = (w / 2) * ellipseKappa, ky = (h / 2) * ellipseKappa;
    cairo_t *cr = d->cr;
    cairo_new_path(cr);
    cairo_move_to(cr, x + w, cy);
    cairo_curve_to(cr, x + w, cy + ky, cx + kx, y + h, cx, y + h);
    cairo_curve_to(cr, cx - kx, y + h, x, cy + ky, x, cy);
    cairo_curve_to(cr, x, cy - ky, cx - kx, y, cx, y);
    cairo_curve_to(cr, cx + kx, y, x + w, cy - ky, x + w, cy);
    d->fillAndStroke(allWhole({x, y, w, h}));
}

void CkuvPainter::drawRoundedRect(double x, double y, double w, double h, double xr, double yr, KUV::SizeMode mode)
{
    if (!canDraw(d))
        return;
    // Relative radii are percentages of half the side, hence the 200: with w 200, an xr of 50
    // gives 50, and 100 gives 100, the full half.
    if (mode != KUV::AbsoluteSize) {
        xr = w * xr / 200;
        yr = h * yr / 200;
    }
    // Capped at half the side, so that large radii turn the ends into half ellipses.
    const double rx = std::min(w / 2, xr), ry = std::min(h / 2, yr);
    // The outline ends on the last pixel column and row.
    const double right = x + w - 1, bottom = y + h - 1;
    const double hx = rx * roundedKappa, hy = ry * roundedKappa;
    cairo_t *cr = d->cr;
    cairo_new_path(cr);
    cairo_move_to(cr, x + rx, y);
    cairo_line_to(cr, right - rx, y);
    cairo_curve_to(cr, right - hx, y, right, y + hy, right, y + ry);
    cairo_line_to(cr, right, bottom - ry);
    cairo_curve_to(cr, right, bottom - hy, right - hx, bottom, right - rx, bottom);
    cairo_line_to(cr, x + rx, bottom);
    cairo_curve_to(cr, x + hx, bottom, x, bottom - hy, x, bottom - ry);
    cairo_line_to(cr, x, y + ry);
    cairo_curve_to(cr, x, y + hy, x + hx, y, x + rx, y);
    d->fillAndStroke(allWhole({x, y, w, h}));
}

void CkuvPainter::drawArc(const CkuvRectF &r, int start, int span)
{
    if (!canDraw(d))
        return;
    // The arc becomes a path and goes through drawPath, so a brush fills it too; unlike drawChord,
    // it does not close the sub-path.
    CkuvPath path;
    path.arcMoveTo(r, degrees16(start));
    path.arcTo(r, degrees16(start), degrees16(span));
    drawPath(path);
}

void CkuvPainter::drawChord(const CkuvRectF &r, int start, int span)
{
    if (!canDraw(d))
        return;
    const CkuvRectF n = r.normalized();
    CkuvPath path;
    path.arcMoveTo(n, degrees16(start));
    path.arcTo(n, degrees16(start), degrees16(span));
    path.closeSubPath();
    drawPath(path);
}

void CkuvPainter::drawPie(const CkuvRectF &r, int start, int span)
{
    if (!canDraw(d))
        return;
    // 5760 sixteenths are a full turn. The remainder keeps the sign of start, so negative angles
    // need a turn added: -1440 becomes 4320, or 270 degrees, while -5760 gives 0. A start of
    // exactly 5760 is left as it is.
    if (start > 5760)
        start %= 5760;
    else if (start < 0)
        start = start % 5760 == 0 ? 0 : start % 5760 + 5760;
    const CkuvRectF n = r.normalized();
    CkuvPath path;
    // Beginning at the centre makes closeSubPath return there, which gives the slice its second
    // straight edge.
    path.moveTo(n.center());
    path.arcTo(n, degrees16(start), degrees16(span));
    path.closeSubPath();
    drawPath(path);
}

void CkuvPainter::drawImage(const CkuvRectF &r, const CkuvImage &image, ImageFillMode mode)
{
    if (!d->cr || image.width() == 0 || image.height() == 0 || !image.surface() || mode < FillNone ||
        mode > FillScaled)
        return;
    if (d->brush.brushType() == KUV::SolidBrush) {
        // The image's shape in the brush colour.
        CkuvImage tinted = image.copy();
        // Tinting is done on a copy because the caller's image is const; source-in keeps the
        // image's alpha as the mask for the colour.
        tinted.setColor(d->brush.color(), KUV::FillSourceIn);
        paintSurface(d->cr, r, tinted.surface(), tinted.width(), tinted.height(), mode);
        return;
    }
    paintSurface(d->cr, r, image.surface(), image.width(), image.height(), mode);
}

void CkuvPainter::drawImage(double x, double y, const CkuvImage &image)
{
    drawImage(CkuvRectF(x, y, image.width(), image.height()), image, FillNone);
}

void CkuvPainter::drawImage(const CkuvRectF &target, const CkuvImage &image, const CkuvRectF &source)
{
    if (!d->cr || !image.isValid())
        return;
    const CkuvRectF i = target & source;
    // Written as a negated test so that a NaN size is turned away as well as an empty overlap.
    if (!(i.width() > 0 && i.height() > 0))
        return;
    cairo_save(d->cr);
    clipToRounded(d->cr, i);
    drawImage(target, image, FillScaled);
    cairo_restore(d->cr);
}

void CkuvPainter::drawTiledImage(double x, double y, double w, double h, const CkuvImage &image, int sx, int sy)
{
    if (!d->cr || !image.isValid())
        return;
    const CkuvRectF t(sx, sy, image.width(), image.height());
    const CkuvRectF i = t & CkuvRectF(x, y, w, h);
    cairo_save(d->cr);
    clipToRounded(d->cr, i);
    drawImage(t, image, FillRepeat);
    cairo_restore(d->cr);
}

void CkuvPainter::drawImage(const CkuvRectF &r, const CkuvSurfaceView &view, ImageFillMode mode)
{
    if (!d->cr || !view.surface() || view.width() <= 0 || view.height() <= 0 || mode < FillNone ||
        mode > FillScaled)
        return;
    // Views are painted with their own pixels whatever the brush; the solid-brush tint applies to
    // CkuvImage only.
    paintSurface(d->cr, r, view.surface(), view.width(), view.height(), mode);
}

void CkuvPainter::drawImage(double x, double y, const CkuvSurfaceView &view)
{
    drawImage(CkuvRectF(x, y, view.width(), view.height()), view, FillNone);
}

} // namespace Zarvik
