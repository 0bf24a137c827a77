/*
 * Turns a raster of values into one image and paints it over the visible part of a plot. draw()
 * folds the painter's matrix into the scale maps, clips to the bounding rectangle and picks a
 * resolution: the raster's own grid, or one image pixel per device pixel. Both ways lead to
 * compose(), which returns the cached image or calls the derived class's renderImage() with maps
 * from imageMap(). Grid images are then blown up to device pixels by expand(), device ones cropped
 * if an interval end is excluded. Opacity is applied after caching, so the cache holds the image
 * as rendered.
 */
#include "plot/items/kuvplotrasteritem.h"

#include "kernel/tools/kuvmatrix.h"
#include "painting/kuvpainter.h"
#include "plot/items/kuvplotitemhelp_p.h"

#include <algorithm>
#include <vector>
#include <cmath>
#include <cstring>

namespace Zarvik {

// The cache fields and the counter are mutable because draw() and compose() are const but refill
// them.
struct CkuvPlotRasterItem::PrivateData {
    // -1 means no scaling. In compose() 255 has the same effect; 0 makes draw() return early.
    int alpha = -1;
    int paintAttributes = PaintInDeviceResolution;
    CachePolicy cachePolicy = NoCache;
    // First half of the cache key: the plot area handed to renderImage(), which in grid mode is
    // wider than the visible area.
    mutable CkuvRectF cacheArea = CkuvRectF(0, 0, 0, 0);
    // Second half of the key: the size of the paint rectangle in device pixels, not the size of
    // cacheImage.
    mutable CkuvSizeF cacheSize = CkuvSizeF(-1, -1);
    // Stored before opacity is applied. A null image means there is nothing cached, whatever the
    // key says.
    mutable CkuvImage cacheImage;
    mutable int renders = 0;
};

namespace {

// Halves go up for negative values too: 2.5 gives 3 and -2.5 gives -2, where std::round would give
// -3. Cell borders therefore round the same way on both sides of 0.
inline int roundUp(double v) { return int(std::floor(v + 0.5)); }

// Rounds the edges and takes the size from the rounded edges. Rounding the width by itself could
// open a gap, or an overlap, between two rectangles that share an edge.
CkuvRectF alignRect(const CkuvRectF &r)
{
    const double x = kuvPlotRoundUp(r.x()), y = kuvPlotRoundUp(r.y());
    return CkuvRectF(x, y, kuvPlotRoundUp(r.x() + r.width()) - x, kuvPlotRoundUp(r.y() + r.height()) - y);
}

// Drops the device pixel of an excluded interval end, so that neighbouring raster items do
// not overlap.
CkuvRectF stripRect(const CkuvRectF &rect, const CkuvRectF &area, const CkuvPlotScaleMap &xMap,
                    const CkuvPlotScaleMap &yMap, const CkuvPlotInterval &xInterval,
                    const CkuvPlotInterval &yInterval)
{
    double x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    // Only an end that the visible area reaches is stripped; one scrolled out of view has no pixel
    // here. The minimum lies on the left unless the map is inverted, and then only the width
    // shrinks. With both x ends excluded, x 10 and width 100 become x 11 and width 98.
    if ((xInterval.borderFlags() & CkuvPlotInterval::ExcludeMinimum) && area.x() <= xInterval.minValue()) {
        w -= 1;
        if (!xMap.isInverted())
            x += 1;
    }
    if ((xInterval.borderFlags() & CkuvPlotInterval::ExcludeMaximum) &&
        xInterval.maxValue() <= area.x() + area.width()) {
        w -= 1;
        if (xMap.isInverted())
            x += 1;
    }
    if ((yInterval.borderFlags() & CkuvPlotInterval::ExcludeMinimum) && area.y() <= yInterval.minValue()) {
        h -= 1;
        if (!yMap.isInverted())
            y += 1;
    }
    if ((yInterval.borderFlags() & CkuvPlotInterval::ExcludeMaximum) &&
        yInterval.maxValue() <= area.y() + area.height()) {
        h -= 1;
        if (yMap.isInverted())
            y += 1;
    }
    return CkuvRectF(x, y, w, h);
}

// Device spans of the raster cells along one direction: cell k covers [begin[k], end[k]).
void cellSpans(int cells, int device, double unit, double offset, std::vector<int> &begin, std::vector<int> &end)
{
    begin.resize(size_t(cells));
    end.resize(size_t(cells));
    // The end of a cell uses the same expression as the start of the next, so neighbours meet
    // without gap or overlap. The first cell is stretched to 0 and the last to the device size.
    // Three cells on 10 pixels with unit 4 and offset 1 give 0..3, 3..7 and 7..10. A cell wholly
    // outside the device range ends up with end <= begin, which callers must treat as empty.
    for (int k = 0; k < cells; ++k) {
        begin[size_t(k)] = k == 0 ? 0 : std::max(0, roundUp(k * unit - offset));
        end[size_t(k)] = k == cells - 1 ? device : std::min(device, roundUp((k + 1) * unit - offset));
    }
}

// The raster image blown up to device pixels with block fills.
CkuvImage expand(const CkuvImage &image, int W, int H, double U, double S, double ox, double oy)
{
    const KUV::ImageFormat format = image.format();
    // Formats other than these two get 0 and are handed back at their original size; the painter
    // then has to scale them.
    const int bytes = format == KUV::FormatArgb32 ? 4 : (format == KUV::FormatA8 ? 1 : 0);
    if (bytes == 0 || W <= 0 || H <= 0)
        return image;
    CkuvImage out(W, H, format);
    if (out.isNull())
        return image;
    const int columns = image.width(), rows = image.height();
    std::vector<int> cb, ce, rb, re;
    cellSpans(columns, W, U, ox, cb, ce);
    cellSpans(rows, H, S, oy, rb, re);
    // The cell of every device column (-1: none; later cells win, as block fills would).
    std::vector<int> cellOf(size_t(W), -1);
    for (int k = 0; k < columns; ++k)
        for (int x = cb[size_t(k)]; x < ce[size_t(k)]; ++x)
            cellOf[size_t(x)] = k;
    // If no column is -1, the 32-bit loop can do without the test for each pixel.
    const bool covered = std::find(cellOf.begin(), cellOf.end(), -1) == cellOf.end();
    for (int j = 0; j < rows; ++j) {
        // Skips cells that got no device row. It also guarantees that the first row is below H
        // before scanLine() is asked for it, since the ends are clamped to H.
        if (re[size_t(j)] <= rb[size_t(j)])
            continue;
        const unsigned char *src = image.scanLine(j);
        unsigned char *first = out.scanLine(rb[size_t(j)]);
        if (bytes == 4) {
            const kuint32 *from = reinterpret_cast<const kuint32 *>(src);
            kuint32 *row = reinterpret_cast<kuint32 *>(first);
            if (covered) {
                for (int x = 0; x < W; ++x)
                    row[x] = from[cellOf[size_t(x)]];
            } else {
                for (int x = 0; x < W; ++x)
                    if (cellOf[size_t(x)] >= 0)
                        row[x] = from[cellOf[size_t(x)]];
            }
        } else {
            for (int x = 0; x < W; ++x)
                if (cellOf[size_t(x)] >= 0)
                    first[x] = src[cellOf[size_t(x)]];
        }
        // All device rows of one cell row are alike, so only the first is built pixel by pixel and
        // the others are copied from it.
        const size_t rowBytes = size_t(W) * size_t(bytes);
        for (int y = rb[size_t(j)] + 1; y < re[size_t(j)]; ++y)
            std::memcpy(out.scanLine(y), first, rowBytes);
    }
    out.markDirty();
    return out;
}

// A premultiplied pixel's four channels scaled by alpha / 255.
kuint32 scaledPixel(kuint32 p, int alpha)
{
    kuint32 q = 0;
    // Adding 127 before dividing by 255 rounds to nearest: channel 255 at alpha 128 gives 32767 /
    // 255 = 128. Alpha 255 leaves every channel unchanged.
    for (int shift = 0; shift < 32; shift += 8)
        q |= kuint32((((p >> shift) & 0xff) * kuint32(alpha) + 127) / 255) << shift;
    return q;
}

// The image with every pixel's opacity scaled by alpha / 255, as a new 32-bit image. Pixels
// are premultiplied, so all four channels scale together; fully transparent pixels stay as
// they are. An indexed image gives each pixel its table colour with the alpha put in place of
// the colour's own.
CkuvImage withAlpha(const CkuvImage &image, int alpha)
{
    if (image.isNull())
        return image;
    const bool indexed = image.format() == KUV::FormatA8;
    if (!indexed && image.format() != KUV::FormatArgb32)
        return image;
    // Pending cairo drawing must reach the pixel memory before it is read directly.
    cairo_surface_flush(image.surface());
    CkuvImage out(image.width(), image.height(), KUV::FormatArgb32);
    if (out.isNull())
        return out;
    cairo_surface_flush(out.surface());
    // The table is scaled once instead of once per pixel. Each entry is made opaque first, so at
    // alpha 128 an entry 0x00ffffff becomes 0x80808080.
    kuint32 table[256] = {};
    if (indexed)
        for (int i = 0; i < 256; ++i)
            table[i] = scaledPixel(image.color(i) | 0xff000000u, alpha);
    for (int y = 0; y < out.height(); ++y) {
        const unsigned char *line = image.scanLine(y);
        kuint32 *row = reinterpret_cast<kuint32 *>(out.scanLine(y));
        if (indexed) {
            for (int x = 0; x < out.width(); ++x)
                row[x] = table[line[x]];
        } else {
            const kuint32 *from = reinterpret_cast<const kuint32 *>(line);
            for (int x = 0; x < out.width(); ++x)
                row[x] = (from[x] >> 24) == 0 ? from[x] : scaledPixel(from[x], alpha);
        }
    }
    out.markDirty();
    return out;
}

} // namespace

CkuvPlotRasterItem::CkuvPlotRasterItem(const CkuvPlotText &title) : CkuvPlotItem(title), d_data(nullptr) { init(); }

CkuvPlotRasterItem::CkuvPlotRasterItem(const std::string &title) : CkuvPlotItem(kuvPlotTitle(title)), d_data(nullptr)
{
    init();
}

void CkuvPlotRasterItem::init()
{
    d_data = new PrivateData;
    setItemAttribute(AutoScaled, true);
    setItemAttribute(ShowInLegend, false);
    setZ(8.0);
}

CkuvPlotRasterItem::~CkuvPlotRasterItem() { delete d_data; }

// Any negative value is stored as -1 and anything above 255 as 255. The cache stays valid, because
// it holds the image without opacity.
void CkuvPlotRasterItem::setAlpha(int alpha)
{
    alpha = alpha < 0 ? -1 : std::min(alpha, 255);
    if (alpha != d_data->alpha) {
        d_data->alpha = alpha;
        itemChanged();
    }
}

int CkuvPlotRasterItem::alpha() const { return d_data->alpha; }

// Takes effect at the next draw(). The cached image needs no reset, since expansion to device
// pixels happens after compose().
void CkuvPlotRasterItem::setPaintAttribute(PaintAttribute attribute, bool on)
{
    if (on)
        d_data->paintAttributes |= attribute;
    else
        d_data->paintAttributes &= ~attribute;
}

bool CkuvPlotRasterItem::testPaintAttribute(PaintAttribute attribute) const
{
    return (d_data->paintAttributes & attribute) != 0;
}

// Dropping the image on a change frees it when caching is turned off, and makes caching start
// empty when it is turned on.
void CkuvPlotRasterItem::setCachePolicy(CachePolicy policy)
{
    if (policy != d_data->cachePolicy) {
        d_data->cachePolicy = policy;
        invalidateCache();
        itemChanged();
    }
}

CkuvPlotRasterItem::CachePolicy CkuvPlotRasterItem::cachePolicy() const { return d_data->cachePolicy; }

// The cache key covers only the area and the paint size. Whatever else changes the result of
// renderImage(), such as new data, must be followed by this call, or draw() keeps showing the old
// image under PaintCache.
void CkuvPlotRasterItem::invalidateCache()
{
    d_data->cacheImage = CkuvImage();
    d_data->cacheArea = CkuvRectF(0, 0, 0, 0);
    d_data->cacheSize = CkuvSizeF(-1, -1);
}

int CkuvPlotRasterItem::renderCount() const { return d_data->renders; }

// The empty default sends draw() down the device resolution path.
CkuvRectF CkuvPlotRasterItem::pixelHint(const CkuvRectF &) const { return CkuvRectF(0, 0, 0, 0); }

CkuvPlotInterval CkuvPlotRasterItem::interval(KUV::Axis) const { return CkuvPlotInterval(); }

CkuvRectF CkuvPlotRasterItem::boundingRect() const
{
    const CkuvPlotInterval xi = interval(KUV::XAxis), yi = interval(KUV::YAxis);
    if (!xi.isValid() && !yi.isValid())
        return CkuvRectF(0, 0, 0, 0);
    // An axis without a valid interval gets a huge but finite span, so that clipping in draw()
    // cuts only along the axis that is known.
    const double half = 1.7014117331926443e38, whole = 3.4028234663852886e38;
    CkuvRectF r(-half, -half, whole, whole);
    if (xi.isValid())
        r = CkuvRectF(xi.minValue(), r.y(), xi.maxValue() - xi.minValue(), r.height());
    if (yi.isValid())
        r = CkuvRectF(r.x(), yi.minValue(), r.width(), yi.maxValue() - yi.minValue());
    return r.normalized();
}

// Builds the map from image pixel index to plot coordinate that renderImage() works with.
CkuvPlotScaleMap CkuvPlotRasterItem::imageMap(KUV::Orientation orientation, const CkuvPlotScaleMap &map,
                                              const CkuvRectF &area, const CkuvSize &imageSize,
                                              double pixelSize) const
{
    double n, s1, s2;
    if (orientation == KUV::Horizontal) {
        n = imageSize.width();
        s1 = area.x();
        s2 = area.x() + area.width();
    } else {
        n = imageSize.height();
        s1 = area.y();
        s2 = area.y() + area.height();
    }
    // With a pixel size, index i must hit the centre of cell i, so the scale is shifted by half a
    // cell. Area 0..20 with 10 pixels of size 2 gives the scale 1..21: index 0 maps to 1 and index
    // 9 to 19 on a linear map. Without one, the first and last index fall exactly on the area's
    // edges, hence n - 1.
    if (pixelSize > 0.0) {
        const double off = map.isInverted() ? -0.5 * pixelSize : 0.5 * pixelSize;
        s1 += off;
        s2 += off;
    } else {
        n -= 1;
    }
    // Keeps the direction of the original map: on an inverted one, index 0 belongs to the larger
    // coordinate. In the example above that gives 19 for index 0 and 1 for index 9.
    if (map.isInverted() && s1 < s2)
        std::swap(s1, s2);
    CkuvPlotScaleMap result = map;
    result.setPaintInterval(0, n);
    result.setScaleInterval(s1, s2);
    return result;
}

CkuvImage CkuvPlotRasterItem::compose(const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
                                      const CkuvRectF &imageArea, const CkuvRectF &paintRect,
                                      const CkuvSize &imageSize, bool doCache) const
{
    if (imageArea.width() <= 0 || imageArea.height() <= 0 || paintRect.width() <= 0 || paintRect.height() <= 0 ||
        imageSize.width() < 1 || imageSize.height() < 1)
        return CkuvImage();
    PrivateData &d = *d_data;
    const bool withOpacity = d.alpha >= 0 && d.alpha < 255;
    if (doCache && !d.cacheImage.isNull() && kuvPlotFuzzyEqual(d.cacheArea.x(), imageArea.x()) &&
        kuvPlotFuzzyEqual(d.cacheArea.y(), imageArea.y()) &&
        kuvPlotFuzzyEqual(d.cacheArea.width(), imageArea.width()) &&
        kuvPlotFuzzyEqual(d.cacheArea.height(), imageArea.height()) &&
        kuvPlotFuzzyEqual(d.cacheSize.width(), paintRect.width()) &&
        kuvPlotFuzzyEqual(d.cacheSize.height(), paintRect.height()))
        return withOpacity ? withAlpha(d.cacheImage, d.alpha) : d.cacheImage;
    // A cell size is passed only if the image is coarser than the device. An area 20 wide, painted
    // on 400 pixels from a 10 pixel image, gives 2.0; at equal sizes it is 0, and imageMap()
    // samples edge to edge.
    const double px = roundUp(paintRect.width()) > imageSize.width() ? imageArea.width() / imageSize.width() : 0.0;
    const double py = roundUp(paintRect.height()) > imageSize.height() ? imageArea.height() / imageSize.height() : 0.0;
    const CkuvPlotScaleMap xx = imageMap(KUV::Horizontal, xMap, imageArea, imageSize, px);
    const CkuvPlotScaleMap yy = imageMap(KUV::Vertical, yMap, imageArea, imageSize, py);
    // Read straight from the rendered image: a copy of an image does not carry its colour table.
    const CkuvImage rendered = renderImage(xx, yy, imageArea, imageSize);
    // Counts calls, so a null result counts as well. Such a result is not reused: the next
    // compose() sees a null cache image and renders again.
    ++d.renders;
    if (doCache) {
        d.cacheArea = imageArea;
        d.cacheSize = paintRect.size();
        d.cacheImage = rendered;
    }
    return withOpacity ? withAlpha(rendered, d.alpha) : rendered;
}

void CkuvPlotRasterItem::draw(CkuvPainter *painter, const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
                              const CkuvRectF &canvasRect) const
{
    if (canvasRect.width() <= 0 || canvasRect.height() <= 0 || d_data->alpha == 0)
        return;
    const CkuvPlotInterval xInterval = interval(KUV::XAxis), yInterval = interval(KUV::YAxis);

    // The painter's matrix goes into the paint intervals, so from here on the maps lead straight
    // to device coordinates and the resolution is chosen in real device pixels.
    const CkuvMatrix matrix = painter->matrix();
    const CkuvPointF pt1 = matrix.map(CkuvPointF(xMap.p1(), yMap.p1()));
    const CkuvPointF pt2 = matrix.map(CkuvPointF(xMap.p2(), yMap.p2()));
    CkuvPlotScaleMap xx = xMap, yy = yMap;
    xx.setPaintInterval(pt1.x(), pt2.x());
    yy.setPaintInterval(pt1.y(), pt2.y());
    CkuvRectF paintRect = matrix.mapRect(canvasRect);
    CkuvRectF area = CkuvPlotScaleMap::invTransform(xx, yy, paintRect);

    const CkuvRectF br = boundingRect();
    // An empty bounding rectangle means the extent is unknown and nothing is clipped. After
    // clipping, the paint rectangle must be recomputed to match the smaller area.
    if (br.width() > 0 && br.height() > 0 && !br.contains(area)) {
        area = area & br;
        if (area.width() <= 0 || area.height() <= 0)
            return;
        paintRect = CkuvPlotScaleMap::transform(xx, yy, area);
    }

    CkuvRectF hint = pixelHint(area);
    if (hint.width() > 0 && hint.height() > 0) {
        // Plot units per device pixel. A grid finer than that in both directions is dropped; if
        // only one direction is finer, that one is widened to a device pixel. With dx = dy = 0.1,
        // a hint of 0.05 x 2 becomes 0.1 x 2, while 0.05 x 0.05 selects device resolution.
        const double dx = std::fabs(xx.invTransform(1) - xx.invTransform(0));
        const double dy = std::fabs(yy.invTransform(1) - yy.invTransform(0));
        if (hint.width() < dx && hint.height() < dy)
            hint = CkuvRectF();
        else
            hint = CkuvRectF(hint.x(), hint.y(), std::max(hint.width(), dx), std::max(hint.height(), dy));
    }

    const bool aligned = kuvPlotAligning(painter);
    const bool doCache = d_data->cachePolicy == PaintCache;
    CkuvImage image;
    CkuvRectF imageRect;
    if (hint.width() > 0 && hint.height() > 0) {
        if (aligned)
            paintRect = alignRect(paintRect);
        const double pw = hint.width(), ph = hint.height(), hx = hint.x(), hy = hint.y();
        // Moves the edges outward to grid lines, so that partly visible cells are rendered whole.
        // With origin 0 and cell width 2, an area 3..9 becomes 2..10.
        const double left = hx - std::trunc(std::ceil((hx - area.x()) / pw)) * pw;
        double right = hx + pw - std::trunc(std::floor((hx + pw - area.right()) / pw)) * pw;
        const double top = hy - std::trunc(std::ceil((hy - area.y()) / ph)) * ph;
        double bottom = hy + ph - std::trunc(std::floor((hy + ph - area.bottom()) / ph)) * ph;
        // An included maximum that lies on a grid line belongs to the cell starting there, so one
        // more cell is added. For an interval 0..10 and cell width 2, the right edge 10 becomes
        // 12.
        if (xInterval.maxValue() == right && !(xInterval.borderFlags() & CkuvPlotInterval::ExcludeMaximum))
            right += pw;
        if (yInterval.maxValue() == bottom && !(yInterval.borderFlags() & CkuvPlotInterval::ExcludeMaximum))
            bottom += ph;
        const CkuvRectF imageArea(left, top, right - left, bottom - top);
        // One image pixel per cell; rounding absorbs the floating point error of the division.
        const CkuvSize imageSize(roundUp(imageArea.width() / pw), roundUp(imageArea.height() / ph));
        image = compose(xx, yy, imageArea, paintRect, imageSize, doCache);
        if (image.isNull())
            return;
        // Stripped only after compose(), so the cache key keeps the unstripped size.
        imageRect = stripRect(paintRect, area, xx, yy, xInterval, yInterval);
        // A single pixel has no cell borders to place, so it is left to the painter to stretch.
        if ((image.width() > 1 || image.height() > 1) && testPaintAttribute(PaintInDeviceResolution)) {
            const int W = roundUp(imageRect.width()), H = roundUp(imageRect.height());
            const CkuvRectF r = CkuvPlotScaleMap::transform(xx, yy, imageArea).normalized();
            const double U = (r.width() - 1) / image.width(), S = (r.height() - 1) / image.height();
            // Distance in device pixels from the start of the image area to the start of the
            // painted rectangle, including a pixel stripped there. If the image area starts at 20
            // and the visible part at 30, the offset is 10 and the first cell loses its first 10
            // pixels. On an inverted map the device start is the area's right end.
            const double ox = xx.isInverted() ? (imageRect.x() - paintRect.x()) + roundUp(xx.transform(area.right())) -
                                                    xx.transform(imageArea.right())
                                              : (imageRect.x() - paintRect.x()) + roundUp(xx.transform(area.x())) -
                                                    xx.transform(imageArea.left());
            const double oy = yy.isInverted() ? (imageRect.y() - paintRect.y()) +
                                                    roundUp(yy.transform(area.bottom())) -
                                                    yy.transform(imageArea.bottom())
                                              : (imageRect.y() - paintRect.y()) + roundUp(yy.transform(area.y())) -
                                                    yy.transform(imageArea.top());
            // Cell k starts at device pixel round(k * U - offset). On an inverted map the offset
            // is taken from the image area's far edge exactly: one pixel less would move every
            // cell border one pixel up (or left).
            image = expand(image, W, H, U, S, ox, oy);
        }
    } else {
        if (aligned) {
            paintRect = alignRect(paintRect);
            // Rounding moved the paint rectangle, so the maps are fitted again: its edges must
            // still correspond to the edges of the area. An inverted map gets its scale interval
            // reversed to stay inverted.
            xx.setPaintInterval(paintRect.x(), paintRect.x() + paintRect.width());
            if (xx.isInverted())
                xx.setScaleInterval(area.right(), area.x());
            else
                xx.setScaleInterval(area.x(), area.right());
            yy.setPaintInterval(paintRect.y(), paintRect.y() + paintRect.height());
            if (yy.isInverted())
                yy.setScaleInterval(area.bottom(), area.y());
            else
                yy.setScaleInterval(area.y(), area.bottom());
        }
        const CkuvSize imageSize(roundUp(paintRect.width()), roundUp(paintRect.height()));
        image = compose(xx, yy, area, paintRect, imageSize, doCache);
        if (image.isNull())
            return;
        imageRect = stripRect(paintRect, area, xx, yy, xInterval, yInterval);
        // The image was rendered for the whole paint rectangle, so the stripped rows and columns
        // are cut out of it. Drawing it uncut into the smaller rectangle would squeeze it.
        if (!(kuvPlotFuzzyEqual(imageRect.x(), paintRect.x()) && kuvPlotFuzzyEqual(imageRect.y(), paintRect.y()) &&
              kuvPlotFuzzyEqual(imageRect.width(), paintRect.width()) &&
              kuvPlotFuzzyEqual(imageRect.height(), paintRect.height())))
            image = image.copy(CkuvRect(roundUp(imageRect.x() - paintRect.x()), roundUp(imageRect.y() - paintRect.y()),
                                        roundUp(imageRect.width()), roundUp(imageRect.height())));
    }

    painter->save();
    // imageRect is already in device coordinates; with the old matrix still set it would be
    // transformed twice.
    painter->setWorldMatrix(CkuvMatrix(), false);
    painter->setBrush(CkuvBrush(KUV::NoBrush)); // a solid brush would tint the image
    CkuvPlotPainter::drawImage(painter, imageRect, image);
    painter->restore();
}

} // namespace Zarvik
