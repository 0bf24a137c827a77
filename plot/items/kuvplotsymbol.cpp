/*
 * Draws plot markers at data points, either straight onto the target painter or by stamping one
 * cached image. drawSymbols() picks the way, and both go through renderSymbols(), which sets pen
 * and brush by style and hands the points to the shape or image helpers. boundingRect() gives the
 * cached image its size and the offset at which it is stamped, so it has to match what
 * renderSymbols() paints. Setters that change the look drop the cached image through
 * invalidateCache(), and the next cached draw renders it anew. drawSymbol() instead fits a single
 * marker into a given rectangle.
 */
#include "plot/items/kuvplotsymbol.h"

#include "painting/kuvpainter.h"
#include "plot/scales/kuvplotmath.h"
#include "plot/scales/kuvplotpainter.h"

#include <algorithm>
#include <cmath>

namespace Zarvik {

// The const drawing methods write here too: they fill pathImage and cacheImage on demand, and
// drawSymbol() switches pinPointEnabled off for a while.
struct CkuvPlotSymbol::PrivateData {
    explicit PrivateData(Style s) : style(s), size(-1, -1), brush(CkuvRgba(240, 240, 240)), pen(CkuvRgba(0, 0, 0), 0) {}

    Style style;
    // The initial (-1, -1) means no size was given; images are then drawn at their own size.
    CkuvSize size;
    CkuvBrush brush;
    CkuvPen pen;
    bool pinPointEnabled = false;
    CkuvPointF pinPoint;
    CkuvPath path;
    CkuvImage pathImage;
    CkuvImage pixmap;
    CkuvImage graphic;
    CachePolicy cachePolicy = AutoCache;
    // One symbol rendered at the origin, as large as boundingRect(). Null means it has still to be
    // rendered.
    CkuvImage cacheImage;
};

namespace {

bool aligned(const CkuvPainter *painter)
{
    return CkuvPlotPainter::roundingOn(painter);
}

// The path drawn with pen and brush in its own coordinates, on an image of its bounding size.
CkuvImage pathGraphic(const CkuvPath &path, const CkuvPen &pen, const CkuvBrush &brush)
{
    const CkuvRectF r = path.boundingRect();
    // Fractions are cut off, so bounds 10.7 wide give 10 pixels, and a side below 1 gives a null
    // image that callers have to check for.
    const int w = int(r.width()), h = int(r.height());
    if (w <= 0 || h <= 0)
        return CkuvImage();
    CkuvImage image(w, h, KUV::FormatArgb32);
    CkuvPainter painter(&image);
    painter.setPen(pen);
    painter.setBrush(brush);
    CkuvPlotPainter::drawPath(&painter, path);
    return image;
}

// The box of a symbol of size w x h at (x, y): centre, left and top.
struct Box {
    double cx, cy, left, top;
};

// Aligned, the centre is rounded first and half the size is taken as a whole number, so the corner
// lands on a whole pixel. For x = 10 and w = 5 the left edge is 8 when aligned and 7.5 when not.
Box box(double x, double y, int w, int h, bool align, bool triangle)
{
    Box b;
    if (!align) {
        b.cx = x;
        b.cy = y;
        b.left = x - w / 2.0;
        b.top = y - h / 2.0;
        return b;
    }
    b.cx = plotRound(x);
    b.cy = plotRound(y);
    const double hw = triangle ? std::floor(w * 0.5) : double(w / 2);
    const double hh = triangle ? std::floor(h * 0.5) : double(h / 2);
    b.left = b.cx - hw;
    b.top = b.cy - hh;
    return b;
}

void drawBoxes(CkuvPainter *painter, const CkuvPointF *points, int count, int w, int h, bool ellipse)
{
    const bool align = aligned(painter);
    for (int i = 0; i < count; ++i) {
        const Box b = box(points[i].x(), points[i].y(), w, h, align, false);
        // Width and height stay w and h even when the half was cut: with w = 5 an aligned box runs
        // from cx - 2 to cx + 3.
        const CkuvRectF r(b.left, b.top, w, h);
        if (ellipse)
            CkuvPlotPainter::drawEllipse(painter, r);
        else
            CkuvPlotPainter::drawRect(painter, r);
    }
}

void drawDiamonds(CkuvPainter *painter, const CkuvPointF *points, int count, int w, int h)
{
    const bool align = aligned(painter);
    for (int i = 0; i < count; ++i) {
        const Box b = box(points[i].x(), points[i].y(), w, h, align, false);
        CkuvPolygonF poly(5);
        poly[0] = CkuvPointF(b.cx, b.top);
        // The outline is the same either way, but it runs from the top by the left corner when
        // aligned and by the right corner when not.
        if (align) {
            poly[1] = CkuvPointF(b.left, b.cy);
            poly[3] = CkuvPointF(b.left + w, b.cy);
        } else {
            poly[1] = CkuvPointF(b.left + w, b.cy);
            poly[3] = CkuvPointF(b.left, b.cy);
        }
        poly[2] = CkuvPointF(b.cx, b.top + h);
        // The fifth point repeats the first to close the outline.
        poly[4] = poly[0];
        CkuvPlotPainter::drawPolygon(painter, poly);
    }
}

void drawTriangles(CkuvPainter *painter, int style, const CkuvPointF *points, int count, int w, int h)
{
    const bool align = aligned(painter);
    // One polygon serves all points. Each pass overwrites all four entries, the last being a copy
    // of the first.
    CkuvPolygonF poly(4);
    for (int i = 0; i < count; ++i) {
        const Box b = box(points[i].x(), points[i].y(), w, h, align, true);
        const double l = b.left, t = b.top, r = b.left + w, bt = b.top + h;
        switch (style) {
        case CkuvPlotSymbol::DownTriangle:
            poly[0] = CkuvPointF(l, t);
            poly[1] = CkuvPointF(b.cx, bt);
            poly[2] = CkuvPointF(r, t);
            break;
        case CkuvPlotSymbol::LeftTriangle:
            poly[0] = CkuvPointF(r, t);
            poly[1] = CkuvPointF(l, b.cy);
            poly[2] = CkuvPointF(r, bt);
            break;
        case CkuvPlotSymbol::RightTriangle:
            poly[0] = CkuvPointF(l, t);
            poly[1] = CkuvPointF(r, b.cy);
            poly[2] = CkuvPointF(l, bt);
            break;
        // Triangle and UpTriangle both end up here.
        default: // up
            poly[0] = CkuvPointF(l, bt);
            poly[1] = CkuvPointF(b.cx, t);
            poly[2] = CkuvPointF(r, bt);
            break;
        }
        poly[3] = poly[0];
        CkuvPlotPainter::drawPolygon(painter, poly);
    }
}

void drawLineSymbols(CkuvPainter *painter, int style, const CkuvPointF *points, int count, int w, int h)
{
    const bool align = aligned(painter);
    // Aligned lines reach one pixel further with wide pens, so both ends look alike.
    const double e = align && painter->pen().width() > 1 ? 1 : 0;
    for (int i = 0; i < count; ++i) {
        const Box b = box(points[i].x(), points[i].y(), w, h, align, false);
        const double l = b.left, t = b.top;
        // The two diagonals replace the straight lines below, hence the continue.
        if (style == CkuvPlotSymbol::DiagonalCross) {
            CkuvPlotPainter::drawLine(painter, l, t, l + w + e, t + h + e);
            if (align)
                CkuvPlotPainter::drawLine(painter, l + w + e, t, l, t + h + e);
            else
                CkuvPlotPainter::drawLine(painter, l, t + h, l + w, t);
            continue;
        }
        // Each test excludes only the other line's style, so Cross passes both and gets a
        // horizontal and a vertical line.
        if (style != CkuvPlotSymbol::VerticalLine)
            CkuvPlotPainter::drawLine(painter, l, b.cy, l + w + e, b.cy);
        if (style != CkuvPlotSymbol::HorizontalLine)
            CkuvPlotPainter::drawLine(painter, b.cx, t, b.cx, t + h + e);
    }
}

void drawStar1(CkuvPainter *painter, const CkuvPointF *points, int count, int w, int h)
{
    const bool align = aligned(painter);
    // Pulls the ends of the diagonals in from the corners. For w = h = 10, g is about 1.464, so
    // each end lies about 3.536 from the centre in x and y, which is a distance of 5, the same
    // reach as the straight lines.
    const double g = (w / 2.0) * 0.2928932188134524;
    for (int i = 0; i < count; ++i) {
        const double px = points[i].x(), py = points[i].y();
        const double x0 = (align ? std::trunc(px) : px) - w / 2.0;
        const double y0 = (align ? std::trunc(py) : py) - h / 2.0;
        // Two lines as x, y pairs: top left to bottom right, then bottom left to top right.
        double d[8] = {x0 + g, y0 + g, x0 + w - g, y0 + h - g, x0 + g, y0 + h - g, x0 + w - g, y0 + g};
        // Only the diagonal ends need rounding here because g is fractional; the centre was
        // already cut to a whole number above.
        if (align)
            for (double &v : d)
                v = plotRound(v);
        CkuvPlotPainter::drawLine(painter, d[0], d[1], d[2], d[3]);
        CkuvPlotPainter::drawLine(painter, d[4], d[5], d[6], d[7]);
        CkuvPlotPainter::drawLine(painter, x0 + w / 2.0, y0, x0 + w / 2.0, y0 + h);
        CkuvPlotPainter::drawLine(painter, x0, y0 + h / 2.0, x0 + w, y0 + h / 2.0);
    }
}

// A polygon given in units of (dx, dy) from its origin, stamped at every point.
void drawUnitPolygons(CkuvPainter *painter, const CkuvPointF *points, int count, const int (*units)[2], int n,
                      double dx, double dy, double ox, double oy, bool ceilOrigin)
{
    const bool align = aligned(painter);
    CkuvPolygonF poly(n);
    for (int i = 0; i < count; ++i) {
        double x0, y0;
        if (align) {
            // (ox, oy) is the distance from the polygon's origin to its centre, so subtracting it
            // centres the shape on the point. The origin is rounded again because that distance is
            // usually fractional.
            x0 = plotRound(points[i].x()) - ox;
            y0 = plotRound(points[i].y()) - oy;
            x0 = ceilOrigin ? std::ceil(x0) : plotRound(x0);
            y0 = ceilOrigin ? std::ceil(y0) : plotRound(y0);
        } else {
            x0 = points[i].x() - ox;
            y0 = points[i].y() - oy;
        }
        for (int k = 0; k < n; ++k)
            poly[k] = CkuvPointF(x0 + units[k][0] * dx, y0 + units[k][1] * dy);
        CkuvPlotPainter::drawPolygon(painter, poly);
    }
}

// Spans 6 by 4 units with its centre at (3, 2). The first point is repeated at the end, and the
// count passed to drawUnitPolygons() must match the table's length.
const int star2Units[13][2] = {{3, 0}, {4, 1}, {6, 1}, {5, 2}, {6, 3}, {4, 3}, {3, 4},
                               {2, 3}, {0, 3}, {1, 2}, {0, 1}, {2, 1}, {3, 0}};
// Spans 2 by 4 units with its centre at (1, 2), closed in the same way.
const int hexagonUnits[7][2] = {{1, 0}, {2, 1}, {2, 3}, {1, 4}, {0, 3}, {0, 1}, {1, 0}};

} // namespace

CkuvPlotSymbol::CkuvPlotSymbol(Style style) : d_data(new PrivateData(style)) {}

CkuvPlotSymbol::CkuvPlotSymbol(Style style, const CkuvBrush &brush, const CkuvPen &pen, const CkuvSize &size)
    : d_data(new PrivateData(style))
{
    d_data->brush = brush;
    d_data->pen = pen;
    // Stored as given, without the check for negative values that setSize() makes.
    d_data->size = size;
}

CkuvPlotSymbol::CkuvPlotSymbol(const CkuvPath &path, const CkuvBrush &brush, const CkuvPen &pen)
    : d_data(new PrivateData(Path))
{
    d_data->brush = brush;
    d_data->pen = pen;
    setPath(path);
}

CkuvPlotSymbol::~CkuvPlotSymbol()
{
    delete d_data;
}

void CkuvPlotSymbol::setCachePolicy(CachePolicy policy)
{
    if (d_data->cachePolicy != policy) {
        d_data->cachePolicy = policy;
        invalidateCache();
    }
}

CkuvPlotSymbol::CachePolicy CkuvPlotSymbol::cachePolicy() const
{
    return d_data->cachePolicy;
}

void CkuvPlotSymbol::setSize(const CkuvSize &size)
{
    // One negative side is enough to reject the whole size, so the initial (-1, -1) cannot be
    // restored through this method.
    if (size.width() < 0 || size.height() < 0)
        return;
    if (size.width() != d_data->size.width() || size.height() != d_data->size.height()) {
        d_data->size = size;
        invalidateCache();
    }
}

void CkuvPlotSymbol::setSize(int width, int height)
{
    // setSize(8) becomes 8 x 8. A negative width is left alone and then rejected by the other
    // overload.
    if (height < 0 && width >= 0)
        height = width;
    setSize(CkuvSize(width, height));
}

const CkuvSize &CkuvPlotSymbol::size() const
{
    return d_data->size;
}

void CkuvPlotSymbol::setPinPoint(const CkuvPointF &pos, bool enable)
{
    // Moving a disabled pin point changes nothing visible, so the cache is kept. If this call also
    // enables it, setPinPointEnabled() drops the cache.
    if (pos != d_data->pinPoint) {
        d_data->pinPoint = pos;
        if (d_data->pinPointEnabled)
            invalidateCache();
    }
    setPinPointEnabled(enable);
}

CkuvPointF CkuvPlotSymbol::pinPoint() const
{
    return d_data->pinPoint;
}

void CkuvPlotSymbol::setPinPointEnabled(bool on)
{
    if (d_data->pinPointEnabled != on) {
        d_data->pinPointEnabled = on;
        invalidateCache();
    }
}

bool CkuvPlotSymbol::isPinPointEnabled() const
{
    return d_data->pinPointEnabled;
}

void CkuvPlotSymbol::setColor(const CkuvRgba &color)
{
    // Filled shapes take the colour in the brush and keep their outline, line shapes take it in
    // the pen, and the remaining styles take it in both. The range tests depend on the numeric
    // order of Style.
    const int s = d_data->style;
    if ((s >= Ellipse && s <= RightTriangle) || s == Star2 || s == Hexagon) {
        if (d_data->brush.color() != color) {
            d_data->brush.setColor(color);
            invalidateCache();
        }
    } else if (s >= Cross && s <= Star1) {
        if (d_data->pen.color() != color) {
            d_data->pen.setColor(color);
            invalidateCache();
        }
    } else {
        // Compared before the colours are set, since afterwards both would match and the cache
        // would never be dropped.
        if (d_data->brush.color() != color || d_data->pen.color() != color)
            invalidateCache();
        d_data->brush.setColor(color);
        d_data->pen.setColor(color);
    }
}

void CkuvPlotSymbol::setBrush(const CkuvBrush &brush)
{
    if (!(brush == d_data->brush)) {
        d_data->brush = brush;
        invalidateCache();
    }
}

const CkuvBrush &CkuvPlotSymbol::brush() const
{
    return d_data->brush;
}

void CkuvPlotSymbol::setPen(const CkuvRgba &color, double width, KUV::PenType type)
{
    setPen(CkuvPen(color, width, type, KUV::ButtCap, KUV::MiterJoin));
}

void CkuvPlotSymbol::setPen(const CkuvPen &pen)
{
    if (pen != d_data->pen) {
        d_data->pen = pen;
        invalidateCache();
    }
}

const CkuvPen &CkuvPlotSymbol::pen() const
{
    return d_data->pen;
}

void CkuvPlotSymbol::setStyle(Style style)
{
    // The stored path, pixmap and graphic are kept, so switching back to one of those styles shows
    // it again.
    if (d_data->style != style) {
        d_data->style = style;
        invalidateCache();
    }
}

CkuvPlotSymbol::Style CkuvPlotSymbol::style() const
{
    return d_data->style;
}

// Path, pixmap and graphic also drop the rendered images: what was drawn before would
// otherwise keep showing after the change.
void CkuvPlotSymbol::setPath(const CkuvPath &path)
{
    d_data->style = Path;
    d_data->path = path;
    d_data->pathImage = CkuvImage();
    invalidateCache();
}

const CkuvPath &CkuvPlotSymbol::path() const
{
    return d_data->path;
}

void CkuvPlotSymbol::setPixmap(const CkuvImage &pixmap)
{
    d_data->style = Pixmap;
    d_data->pixmap = pixmap;
    invalidateCache();
}

const CkuvImage &CkuvPlotSymbol::pixmap() const
{
    return d_data->pixmap;
}

void CkuvPlotSymbol::setGraphic(const CkuvImage &graphic)
{
    d_data->style = Graphic;
    d_data->graphic = graphic;
    invalidateCache();
}

const CkuvImage &CkuvPlotSymbol::graphic() const
{
    return d_data->graphic;
}

void CkuvPlotSymbol::invalidateCache()
{
    if (!d_data->cacheImage.isNull())
        d_data->cacheImage = CkuvImage();
}

const CkuvImage &CkuvPlotSymbol::pathImage() const
{
    // Rendered at first use and kept. A path whose bounds are too small for an image stays null
    // and is tried again at the next call.
    if (d_data->pathImage.isNull())
        d_data->pathImage = pathGraphic(d_data->path, d_data->pen, d_data->brush);
    return d_data->pathImage;
}

// Renders each point directly, or renders one symbol into cacheImage and copies it to each rounded
// position. The cached way calls the virtual boundingRect() and renderSymbols(), so overrides of
// the two have to agree.
void CkuvPlotSymbol::drawSymbols(CkuvPainter *painter, const CkuvPointF *points, int count) const
{
    if (count <= 0 || !painter || !points)
        return;
    const int s = d_data->style;
    const int w = d_data->size.width(), h = d_data->size.height();
    bool cached = false;
    // The cache holds plain pixels placed at whole positions, so it is used only when coordinates
    // are rounded and the painter does not scale.
    if (aligned(painter) && !painter->matrix().isScaling()) {
        if (d_data->cachePolicy == Cache)
            cached = true;
        else if (d_data->cachePolicy == AutoCache) {
            // A pixmap gains from the cache only when it must be resized, as the scaling is then
            // done once and not at each call. Of the other styles, the cross and single line
            // shapes are always drawn directly under AutoCache.
            if (s == Pixmap)
                cached = w > 0 && h > 0 && d_data->pixmap.size() != d_data->size;
            else
                cached = s < Cross || s > VerticalLine;
        }
    }

    if (!cached) {
        // renderSymbols() changes pen, brush, antialiasing and even the matrix without putting
        // them back. The cached branch needs no such guard because those changes go to a temporary
        // painter.
        painter->save();
        renderSymbols(painter, points, count);
        painter->restore();
        return;
    }

    const CkuvRect r = boundingRect();
    if (d_data->cacheImage.isNull()) {
        // Both edges are inclusive, hence the + 1. An 8 x 8 ellipse with a pen of width 1 has
        // bounds from -6 to 6 and needs 13 x 13 pixels.
        CkuvImage image = CkuvPlotPainter::backingStore(nullptr, CkuvSize(r.right() - r.left() + 1,
                                                                           r.bottom() - r.top() + 1));
        if (image.isNull())
            return;
        CkuvPainter p(&image);
        p.setAntialiased(painter->antialiased());
        // Moves the symbol's origin inside the image, since left and top are normally negative.
        p.translate(-r.left(), -r.top());
        const CkuvPointF origin(0, 0);
        renderSymbols(&p, &origin, 1);
        d_data->cacheImage = image;
    }
    // Adding left and top undoes that shift: with bounds starting at -6, a symbol at (100, 50) is
    // copied to (94, 44).
    for (int i = 0; i < count; ++i)
        painter->drawImage(plotRound(points[i].x()) + r.left(), plotRound(points[i].y()) + r.top(),
                           d_data->cacheImage);
}

// Path and graphic images are drawn into rect directly. Other styles are rendered at the origin
// under a matrix that moves it to the centre of rect and scales evenly.
void CkuvPlotSymbol::drawSymbol(CkuvPainter *painter, const CkuvRectF &rect) const
{
    const int s = d_data->style;
    if (s == NoSymbol || !painter)
        return;
    if (s == Graphic || s == Path) {
        const CkuvImage &image = s == Graphic ? d_data->graphic : pathImage();
        if (!image.isNull())
            painter->drawImage(rect, image, CkuvPainter::FillNone);
        return;
    }
    const CkuvRect r = boundingRect();
    const double bw = r.right() - r.left() + 1, bh = r.bottom() - r.top() + 1;
    // The smaller ratio keeps the proportions and fits both sides: bounds of 13 x 13 in a rect of
    // 26 x 39 give a scale of 2.
    const double scale = std::min(rect.width() / bw, rect.height() / bh);
    painter->save();
    painter->translate(rect.center().x(), rect.center().y());
    painter->scale(scale, scale);
    // A pin point would shift the symbol off the centre of rect. The field is switched directly,
    // not through the setter, so that the cached image survives, and it must be put back after
    // rendering.
    const bool pin = d_data->pinPointEnabled;
    d_data->pinPointEnabled = false;
    const CkuvPointF origin(0, 0);
    renderSymbols(painter, &origin, 1);
    d_data->pinPointEnabled = pin;
    painter->restore();
}

void CkuvPlotSymbol::renderImageAt(CkuvPainter *painter, const CkuvImage &image, const CkuvPointF *points,
                                   int count) const
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return;
    const int w = d_data->size.width(), h = d_data->size.height();
    double sx = 1.0, sy = 1.0;
    // An unset size keeps the scale at 1. A 20 x 10 image with size 40 x 40 gets sx = 2 and sy =
    // 4, so proportions are not preserved.
    if (w >= 0 && h >= 0) {
        sx = double(w) / image.width();
        sy = double(h) / image.height();
    }
    // The pin is measured in unscaled image pixels, which is why its translation is chained after
    // the scale.
    const CkuvPointF pin =
        d_data->pinPointEnabled ? d_data->pinPoint : CkuvPointF(image.width() / 2.0, image.height() / 2.0);
    const CkuvMatrix m = painter->matrix();
    for (int i = 0; i < count; ++i) {
        // Starts from the caller's matrix for each point; otherwise the offsets would add up from
        // one symbol to the next.
        CkuvMatrix t = m;
        t.translate(points[i].x(), points[i].y());
        t.scale(sx, sy);
        t.translate(-pin.x(), -pin.y());
        painter->setMatrix(t);
        painter->drawImage(CkuvRectF(0, 0, image.width(), image.height()), image, CkuvPainter::FillNone);
    }
    painter->setMatrix(m);
}

// Scales the pixmap once to its final device size and then draws with the matrix reset, so the
// painter does not resample it per point. The matrix stays reset on return, and the callers'
// save() and restore() bring it back.
void CkuvPlotSymbol::renderPixmap(CkuvPainter *painter, const CkuvPointF *points, int count) const
{
    const int w = d_data->size.width(), h = d_data->size.height();
    // Both sides must be positive for the set size to count; otherwise the pixmap's own size is
    // used.
    CkuvSize target = w > 0 && h > 0 ? d_data->size : d_data->pixmap.size();
    if (d_data->pixmap.isNull() || target.width() <= 0 || target.height() <= 0)
        return;
    const CkuvMatrix m = painter->matrix();
    const CkuvRect mapped = m.mapRect(CkuvRect(0, 0, target.width(), target.height()));
    target = CkuvSize(mapped.right() - mapped.left() + 1, mapped.bottom() - mapped.top() + 1);
    if (target.width() <= 0 || target.height() <= 0)
        return;
    const CkuvImage image = d_data->pixmap.size() != target ? d_data->pixmap.scaled(target) : d_data->pixmap;
    const CkuvPointF pin =
        d_data->pinPointEnabled ? d_data->pinPoint : CkuvPointF(target.width() / 2.0, target.height() / 2.0);
    painter->resetMatrix();
    for (int i = 0; i < count; ++i) {
        const CkuvPointF p = m.map(points[i]);
        // Points are mapped by hand because the matrix is reset. With a 16 x 16 target and no pin,
        // a point mapped to (100.6, 50.2) puts the corner at (92, 42).
        painter->drawImage(CkuvRectF(std::trunc(p.x() - pin.x()), std::trunc(p.y() - pin.y()), image.width(),
                                     image.height()),
                           image, CkuvPainter::FillNone);
    }
}

// Leaves its painter settings in place, so callers must save and restore the painter or pass a
// temporary one. NoSymbol falls to the default case and draws nothing.
void CkuvPlotSymbol::renderSymbols(CkuvPainter *painter, const CkuvPointF *points, int count) const
{
    const int s = d_data->style;
    const int w = d_data->size.width(), h = d_data->size.height();
    // A copy, so the caps and joins forced below never reach the pen that pen() returns.
    CkuvPen pen = d_data->pen;
    switch (s) {
    case Ellipse:
        painter->setBrush(d_data->brush);
        painter->setPen(pen);
        drawBoxes(painter, points, count, w, h, true);
        break;
    case Rect:
        pen.setPenJoin(KUV::MiterJoin);
        pen.setPenCap(KUV::SquareCap);
        painter->setPen(pen);
        painter->setBrush(d_data->brush);
        painter->setAntialiased(CkuvPainter::AntialiasNone);
        drawBoxes(painter, points, count, w, h, false);
        break;
    case Diamond:
    case Triangle:
    case DownTriangle:
    case UpTriangle:
    case LeftTriangle:
    case RightTriangle:
        pen.setPenJoin(KUV::MiterJoin);
        pen.setPenCap(KUV::SquareCap);
        painter->setPen(pen);
        painter->setBrush(d_data->brush);
        if (s == Diamond)
            drawDiamonds(painter, points, count, w, h);
        else
            drawTriangles(painter, s, points, count, w, h);
        break;
    case Cross:
    case HorizontalLine:
    case VerticalLine:
    case DiagonalCross:
        // Thin pens keep the cap they were given; only wider ones get a cap forced by the shape.
        if (pen.width() > 1)
            pen.setPenCap(s == DiagonalCross ? KUV::SquareCap : KUV::ButtCap);
        painter->setPen(pen);
        painter->setBrush(CkuvBrush(KUV::NoBrush));
        if (s != DiagonalCross)
            painter->setAntialiased(CkuvPainter::AntialiasNone);
        drawLineSymbols(painter, s, points, count, w, h);
        break;
    case Star1:
        painter->setPen(pen);
        painter->setBrush(CkuvBrush(KUV::NoBrush));
        drawStar1(painter, points, count, w, h);
        break;
    case Star2: {
        if (pen.width() > 0)
            pen.setPenCap(KUV::SquareCap);
        pen.setPenJoin(KUV::MiterJoin);
        painter->setPen(pen);
        painter->setBrush(d_data->brush);
        // Six units across and four down: for a 12 x 12 size dx is about 1.73 and dy is 3, so the
        // star covers about 10.4 x 12.
        const double dx = (w / 2.0) * 0.866025 / 3, dy = h / 4.0;
        drawUnitPolygons(painter, points, count, star2Units, 13, dx, dy, 3 * dx, 2 * dy, false);
        break;
    }
    case Hexagon: {
        painter->setBrush(d_data->brush);
        pen.setPenCap(KUV::RoundCap);
        pen.setPenJoin(KUV::MiterJoin);
        painter->setPen(pen);
        // Two units across and four down: for a 12 x 12 size dx is about 5.57 and dy is 3, so the
        // hexagon covers about 11.1 x 12.
        const double dx = (w - 0.866025) * 0.5, dy = h / 4.0;
        drawUnitPolygons(painter, points, count, hexagonUnits, 7, dx, dy, dx, 2 * dy, true);
        break;
    }
    case Path:
        renderImageAt(painter, pathImage(), points, count);
        break;
    case Pixmap:
        renderPixmap(painter, points, count);
        break;
    case Graphic:
        renderImageAt(painter, d_data->graphic, points, count);
        break;
    default:
        break;
    }
}

// Finds the exact box by style, then widens it to whole pixels. For Path this may render the path
// image, as its size is needed.
CkuvRect CkuvPlotSymbol::boundingRect() const
{
    const int s = d_data->style;
    const double w = d_data->size.width(), h = d_data->size.height();
    const CkuvPen &pen = d_data->pen;
    const bool noLine = pen.penType() == KUV::NoLine;
    double bx, by, bw, bh;
    if (s == Ellipse || s == Rect || s == Hexagon) {
        // Half the pen width lies outside on each side. A pen of width 0 still counts as one
        // pixel.
        const double pw = noLine ? 0 : std::max(pen.width(), 1);
        bw = w + pw;
        bh = h + pw;
        bx = -bw / 2;
        by = -bh / 2;
    } else if ((s >= Diamond && s <= RightTriangle) || s == DiagonalCross || s == Star1 || s == Star2) {
        // Allows a full pen width on each side, since pointed corners and square caps reach past
        // half the line. An 8 x 8 diamond with a pen of width 2 gives 12 x 12 here.
        const double pw = noLine ? 0 : (pen.width() < 1 ? 2 : 2 * pen.width());
        bw = w + pw;
        bh = h + pw;
        bx = -bw / 2;
        by = -bh / 2;
    } else if (s == Pixmap || s == Path || s == Graphic) {
        if (s == Pixmap) {
            const bool sized = w > 0 && h > 0;
            bw = sized ? w : d_data->pixmap.width();
            bh = sized ? h : d_data->pixmap.height();
        } else {
            const CkuvImage &image = s == Path ? pathImage() : d_data->graphic;
            if (image.isNull()) {
                bw = bh = 0;
            } else {
                // One side that is not positive is enough to fall back to the image's own size.
                const bool own = w <= 0 || h <= 0;
                const double sw = own ? image.width() : w, sh = own ? image.height() : h;
                bw = image.width() * (image.width() > 0 ? sw / image.width() : 1.0);
                bh = image.height() * (image.height() > 0 ? sh / image.height() : 1.0);
            }
            if (image.isNull()) {
                // No image: an empty box at the origin, without the pin point.
                return CkuvRect(CkuvPoint(-1, -1), CkuvPoint(1, 1));
            }
        }
        if (d_data->pinPointEnabled) {
            bx = -d_data->pinPoint.x();
            by = -d_data->pinPoint.y();
        } else {
            bx = -bw / 2;
            by = -bh / 2;
        }
    } else {
        // Cross, the single lines and NoSymbol use the bare size, without the pen width.
        bw = w;
        bh = h;
        bx = -w / 2;
        by = -h / 2;
    }
    // Rounds outward, so a box from -4.5 to 4.5 becomes -5 to 5.
    int left = int(std::floor(bx)), top = int(std::floor(by));
    int right = int(std::ceil(bx + bw)), bottom = int(std::ceil(by + bh));
    // All styles but Pixmap get one more pixel on each side, turning -5 to 5 into -6 to 6.
    if (s != Pixmap) {
        --left;
        --top;
        ++right;
        ++bottom;
    }
    return CkuvRect(CkuvPoint(left, top), CkuvPoint(right, bottom));
}

} // namespace Zarvik
