/*
 * Maps a range of samples through two scale maps and optionally rounds and thins the result. The
 * four conversions to polygons and points check the range, then pick mapAll, weedDuplicates or
 * weedPixels by the flags and the bounding rectangle; these three share the loop in collect() and
 * differ in the callback they hand it. toImage() writes dots straight into the pixels for thin
 * opaque pens and otherwise paints batches taken from toPoints(). Flags and rectangle have to be
 * set before a conversion, which reads them and leaves them unchanged.
 */
#include "plot/items/kuvplotpointmapper.h"

#include "painting/kuvpainter.h"
#include "plot/scales/kuvplotmapping_p.h"
#include "plot/items/kuvplotpixelmatrix.h"

#include <algorithm>
#include <cmath>

namespace Zarvik {

struct CkuvPlotPointMapper::PrivateData {
    // Negative sides make the rectangle invalid, so the point forms do not clip until one is set.
    CkuvRectF boundingRect = CkuvRectF(0.0, 0.0, -1.0, -1.0);
    int flags = 0;
};

namespace {

// False tells the caller to skip the sample; x and y must not be read then.
inline bool mapSample(const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap, const CkuvPointF &s, double &x,
                      double &y)
{
    return kuvPlotMapSample(xMap, yMap, s.x(), s.y(), x, y);
}

// Halves towards positive infinity.
inline double nearest(double v)
{
    // -2.5 gives floor(-2.0) = -2, so the step between pixels falls at the same place on both
    // sides of zero.
    return std::floor(v + 0.5);
}

// Halves away from zero.
inline double away(double v)
{
    // -2.5 gives ceil(-3.0) = -3, where nearest() gives -2; for values from 0 up the two agree.
    return v >= 0.0 ? std::floor(v + 0.5) : std::ceil(v - 0.5);
}

template <class Point>
inline Point makePoint(double x, double y);
template <>
inline CkuvPointF makePoint<CkuvPointF>(double x, double y)
{
    return CkuvPointF(x, y);
}
// The casts cut off fractions, so callers building integer points round first.
template <>
inline CkuvPoint makePoint<CkuvPoint>(double x, double y)
{
    return CkuvPoint(int(x), int(y));
}

// Maps samples from..to and hands each finite position to add, which appends to the points
// kept so far (p, n); the result is cut to the points kept.
template <class Polygon, class Add>
Polygon collect(const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap, const CkuvPlotSeriesData<CkuvPointF> *series,
                int from, int to, Add add)
{
    // Room for every sample, as both ends count: 2..5 needs 4. The callback writes through the raw
    // pointer without a check, so it may append at most one point per call.
    Polygon out(to - from + 1);
    auto *p = out.data();
    int n = 0;
    for (int i = from; i <= to; ++i) {
        double x, y;
        if (mapSample(xMap, yMap, series->sample(unsigned(i)), x, y))
            add(x, y, p, n);
    }
    out.resize(n);
    return out;
}

// Keeps a run of equal points to one: the first sample rounded by firstRound (or not at all),
// every later one rounded halves-away and appended when it differs from the last kept point.
template <class Polygon, class Point>
Polygon weedDuplicates(const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
                       const CkuvPlotSeriesData<CkuvPointF> *series, int from, int to, double (*firstRound)(double))
{
    // Compares with the last kept point alone, so x positions 3.2, 3.4, 3.6 at one height become
    // 3, 4 when rounding, while 3, 4, 3 stays three points. Without firstRound the first point
    // keeps its fraction and later ones are still rounded.
    return collect<Polygon>(xMap, yMap, series, from, to, [firstRound](double x, double y, Point *p, int &n) {
        if (n == 0) {
            p[n++] = firstRound ? makePoint<Point>(firstRound(x), firstRound(y)) : makePoint<Point>(x, y);
            return;
        }
        const Point q = makePoint<Point>(away(x), away(y));
        if (!(q == p[n - 1]))
            p[n++] = q;
    });
}

// Every sample, rounded by round (or not at all), optionally only those inside rect.
template <class Polygon, class Point>
Polygon mapAll(const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap, const CkuvPlotSeriesData<CkuvPointF> *series,
               int from, int to, double (*round)(double), const CkuvRectF *rect)
{
    // The rectangle is tested before rounding: with a right edge at 10.8, x = 10.6 is kept and
    // then becomes 11.
    return collect<Polygon>(xMap, yMap, series, from, to, [round, rect](double x, double y, Point *p, int &n) {
        if (rect && !rect->contains(CkuvPointF(x, y)))
            return;
        p[n++] = round ? makePoint<Point>(round(x), round(y)) : makePoint<Point>(x, y);
    });
}

// At most one point per pixel of rect, in sample order; points outside rect are dropped.
template <class Polygon, class Point>
Polygon weedPixels(const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
                   const CkuvPlotSeriesData<CkuvPointF> *series, int from, int to, const CkuvRectF &rect)
{
    // Remembers pixels across the whole range, so a dot is dropped even when others lie between it
    // and the earlier one on its pixel. That suits separate dots; a line would lose its way back
    // over the same pixel.
    CkuvPlotPixelMatrix used(rect.toAlignedRect());
    return collect<Polygon>(xMap, yMap, series, from, to, [&used](double x, double y, Point *p, int &n) {
        // Rounded before the claim, so the pixel tested and the point stored are the same; 3.2 and
        // 3.4 both claim 3.
        x = nearest(x);
        y = nearest(y);
        if (!used.claimPixel(int(x), int(y)))
            p[n++] = makePoint<Point>(x, y);
    });
}

bool emptyRange(const CkuvPlotSeriesData<CkuvPointF> *series, int from, int to)
{
    // Ranges are refused whole, not cut to fit: with 10 samples, to = 9 is accepted and to = 10
    // yields an empty result. An empty series fails the last test for any from and to that pass
    // the others.
    return !series || from < 0 || from > to || to >= int(series->size());
}

} // namespace

const double CkuvPlotPointMapper::coordinateLimit = kuvPlotCoordinateLimit;

CkuvPlotPointMapper::CkuvPlotPointMapper() : d_data(new PrivateData) {}

CkuvPlotPointMapper::~CkuvPlotPointMapper()
{
    delete d_data;
}

void CkuvPlotPointMapper::setFlags(TransformationFlags flags)
{
    d_data->flags = int(flags);
}

CkuvPlotPointMapper::TransformationFlags CkuvPlotPointMapper::flags() const
{
    // Both flags together make 3, which is no named enumerator but still fits the enum's range.
    return TransformationFlags(TransformationFlag(d_data->flags));
}

void CkuvPlotPointMapper::setFlag(TransformationFlag flag, bool on)
{
    if (on)
        d_data->flags |= flag;
    else
        d_data->flags &= ~flag;
}

bool CkuvPlotPointMapper::testFlag(TransformationFlag flag) const
{
    return (d_data->flags & flag) != 0;
}

void CkuvPlotPointMapper::setBoundingRect(const CkuvRectF &rect)
{
    // Stored as given; the point forms check its validity when they use it, and the polygon forms
    // ignore it.
    d_data->boundingRect = rect;
}

CkuvRectF CkuvPlotPointMapper::boundingRect() const
{
    return d_data->boundingRect;
}

CkuvPolygonF CkuvPlotPointMapper::toPolygonF(const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
                                             const CkuvPlotSeriesData<CkuvPointF> *series, int from, int to) const
{
    if (emptyRange(series, from, to))
        return CkuvPolygonF();
    const bool round = testFlag(RoundPoints);
    if (testFlag(WeedOutPoints))
        return weedDuplicates<CkuvPolygonF, CkuvPointF>(xMap, yMap, series, from, to, round ? away : nullptr);
    // No rectangle is passed, since dropping an outside vertex would join its neighbours by a line
    // that the data does not have.
    return mapAll<CkuvPolygonF, CkuvPointF>(xMap, yMap, series, from, to, round ? away : nullptr, nullptr);
}

CkuvPolygon CkuvPlotPointMapper::toPolygon(const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
                                           const CkuvPlotSeriesData<CkuvPointF> *series, int from, int to) const
{
    if (emptyRange(series, from, to))
        return CkuvPolygon();
    // Integer points have to be rounded, so RoundPoints makes no difference here.
    if (testFlag(WeedOutPoints))
        return weedDuplicates<CkuvPolygon, CkuvPoint>(xMap, yMap, series, from, to, nearest);
    return mapAll<CkuvPolygon, CkuvPoint>(xMap, yMap, series, from, to, nearest, nullptr);
}

CkuvPolygonF CkuvPlotPointMapper::toPointsF(const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
                                            const CkuvPlotSeriesData<CkuvPointF> *series, int from, int to) const
{
    if (emptyRange(series, from, to))
        return CkuvPolygonF();
    const bool round = testFlag(RoundPoints);
    const CkuvRectF &rect = d_data->boundingRect;
    const bool valid = rect.isValid();
    if (testFlag(WeedOutPoints)) {
        // The pixel matrix needs whole coordinates and a bounded area; lacking either, thinning
        // falls back to runs of equal points.
        if (round && valid)
            return weedPixels<CkuvPolygonF, CkuvPointF>(xMap, yMap, series, from, to, rect);
        return weedDuplicates<CkuvPolygonF, CkuvPointF>(xMap, yMap, series, from, to, round ? away : nullptr);
    }
    return mapAll<CkuvPolygonF, CkuvPointF>(xMap, yMap, series, from, to, round ? away : nullptr,
                                            valid ? &rect : nullptr);
}

CkuvPolygon CkuvPlotPointMapper::toPoints(const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
                                          const CkuvPlotSeriesData<CkuvPointF> *series, int from, int to) const
{
    if (emptyRange(series, from, to))
        return CkuvPolygon();
    const CkuvRectF &rect = d_data->boundingRect;
    const bool valid = rect.isValid();
    if (testFlag(WeedOutPoints)) {
        // Rounding is a given for integer points, so the rectangle alone decides between the two
        // ways of thinning.
        if (valid)
            return weedPixels<CkuvPolygon, CkuvPoint>(xMap, yMap, series, from, to, rect);
        return weedDuplicates<CkuvPolygon, CkuvPoint>(xMap, yMap, series, from, to, nearest);
    }
    return mapAll<CkuvPolygon, CkuvPoint>(xMap, yMap, series, from, to, nearest, valid ? &rect : nullptr);
}

CkuvImage CkuvPlotPointMapper::toImage(const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
                                       const CkuvPlotSeriesData<CkuvPointF> *series, int from, int to,
                                       const CkuvPen &pen, bool, unsigned int) const
{
    // Widened to whole pixels; its top left corner becomes pixel (0, 0) of the image.
    const CkuvRect r = d_data->boundingRect.toAlignedRect();
    const int w = r.width(), h = r.height();
    if (w <= 0 || h <= 0)
        return CkuvImage();
    CkuvImage image(w, h, KUV::FormatArgb32);
    // A bad range still returns an image of the full size with no dots on it, unlike the null
    // image for an empty rectangle.
    if (emptyRange(series, from, to) || image.isNull())
        return image;

    const CkuvRgba c = pen.color();
    // With full alpha there is nothing to blend, so overwriting the pixel is enough. Opaque red,
    // for example, is stored as 0xFFFF0000.
    if (pen.width() <= 1 && c.alpha() == 255) {
        // Thin opaque pens: one pixel written per dot, no painter.
        const kuint32 value = (kuint32(c.alpha()) << 24) | (kuint32(c.red()) << 16) | (kuint32(c.green()) << 8) |
                              kuint32(c.blue());
        for (int i = from; i <= to; ++i) {
            double x, y;
            if (!mapSample(xMap, yMap, series->sample(unsigned(i)), x, y))
                continue;
            // Rounds in paint coordinates, then shifts to the image: with a left edge of 10, x =
            // 12.6 becomes 13 and lands in column 3. The test that follows must stay, as
            // scanLine() is written through a raw pointer.
            const int px = int(x + 0.5) - r.left(), py = int(y + 0.5) - r.top();
            if (px >= 0 && px < w && py >= 0 && py < h)
                reinterpret_cast<kuint32 *>(image.scanLine(py))[px] = value;
        }
        image.markDirty();
        return image;
    }

    CkuvPainter painter(&image);
    painter.setPen(pen);
    painter.setAntialiased(CkuvPainter::AntialiasFast);
    // Lets the batches keep their paint coordinates while the rectangle's corner falls on the
    // image's origin.
    painter.translate(-r.left(), -r.top());
    const int chunk = 1000;
    // Batches keep the temporary polygons small: 0..2499 is painted as 0..999, 1000..1999 and
    // 2000..2499. Weeding starts afresh in each batch, so a pixel may be painted once per batch.
    for (int k = from; k <= to; k += chunk) {
        const CkuvPolygonF points(toPoints(xMap, yMap, series, k, std::min(k + chunk - 1, to)));
        if (!points.isEmpty())
            painter.drawPoints(points);
    }
    return image;
}

} // namespace Zarvik
