/*
 * Renders raster data as a coloured image, as contour lines, or as both with the lines on top. The
 * image is drawn by the base class, and renderImage supplies pixels: it prepares the raster, has
 * renderTile look up and colour the rows, then discards the raster. Contours take their own route
 * in draw, from choosing a grid size through computing segments to stroking them level by level.
 * Data and colour map are owned and serve both routes; replacing either invalidates the cache
 * before the item is notified.
 */
#include "plot/items/kuvplotspectrogram.h"

#include "painting/kuvpainter.h"
#include "plot/items/kuvplotitemhelp_p.h"
#include "plot/scales/kuvplotcolormap.h"

#include <algorithm>
#include <cmath>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Zarvik {

struct CkuvPlotSpectrogram::PrivateData {
    CkuvPlotRasterData *data = nullptr;
    CkuvPlotColorMap *colorMap = new CkuvPlotLinearColorMap(CkuvPlotColorMap::RgbFormat);
    int displayMode = ImageDisplay;
    CkuvList<double> contourLevels;
    CkuvPen defaultContourPen;
    CkuvPlotRasterData::ConrecFlags conrecFlags = CkuvPlotRasterData::SkipFlatTriangles;
    ~PrivateData()
    {
        delete data;
        delete colorMap;
    }
};

namespace {

// A colour map's 0xAARRGGBB as the image's premultiplied pixel.
inline kuint32 premultiplied(kuint32 argb)
{
    const kuint32 a = argb >> 24;
    if (a == 255)
        return argb;
    if (a == 0)
        return 0;
    // Adding 127 before dividing by 255 rounds to nearest. 0x80ff8000 has alpha 128: red 255 gives
    // 32767 / 255 = 128, green 128 gives 16511 / 255 = 64, so the result is 0x80804000.
    const kuint32 r = (((argb >> 16) & 0xff) * a + 127) / 255;
    const kuint32 g = (((argb >> 8) & 0xff) * a + 127) / 255;
    const kuint32 b = ((argb & 0xff) * a + 127) / 255;
    return (a << 24) | (r << 16) | (g << 8) | b;
}

} // namespace

CkuvPlotSpectrogram::CkuvPlotSpectrogram(const std::string &title)
    : CkuvPlotRasterItem(title), d_data(new PrivateData)
{
    setItemAttribute(AutoScaled, true);
    setItemAttribute(ShowInLegend, false);
    setZ(8.0);
}

CkuvPlotSpectrogram::~CkuvPlotSpectrogram() { delete d_data; }

int CkuvPlotSpectrogram::rtti() const { return Rtti_PlotSpectrogram; }

void CkuvPlotSpectrogram::setData(CkuvPlotRasterData *data)
{
    if (data == d_data->data)
        return;
    // The early return above keeps the current data from being deleted when it is set again.
    delete d_data->data;
    d_data->data = data;
    invalidateCache();
    itemChanged();
}

const CkuvPlotRasterData *CkuvPlotSpectrogram::data() const { return d_data->data; }

CkuvPlotRasterData *CkuvPlotSpectrogram::data() { return d_data->data; }

// Setting the same map again is not ignored: the cache is dropped and legend and item are
// notified, so a map altered in place takes effect. A null map is accepted; renderImage then
// returns an empty image and contourPen a default pen.
void CkuvPlotSpectrogram::setColorMap(CkuvPlotColorMap *colorMap)
{
    if (colorMap != d_data->colorMap) {
        delete d_data->colorMap;
        d_data->colorMap = colorMap;
    }
    invalidateCache();
    legendChanged();
    itemChanged();
}

const CkuvPlotColorMap *CkuvPlotSpectrogram::colorMap() const { return d_data->colorMap; }

void CkuvPlotSpectrogram::setDisplayMode(DisplayMode mode, bool on)
{
    // The modes are independent bits: switching one leaves the other as it was.
    if (on)
        d_data->displayMode |= mode;
    else
        d_data->displayMode &= ~mode;
    legendChanged();
    itemChanged();
}

bool CkuvPlotSpectrogram::testDisplayMode(DisplayMode mode) const { return (d_data->displayMode & mode) != 0; }

void CkuvPlotSpectrogram::setDefaultContourPen(const CkuvPen &pen)
{
    kuvPlotChange(this, d_data->defaultContourPen, pen);
}

void CkuvPlotSpectrogram::setDefaultContourPen(const CkuvRgba &color, double width, KUV::PenType type)
{
    setDefaultContourPen(kuvPlotPen(color, width, type));
}

CkuvPen CkuvPlotSpectrogram::defaultContourPen() const { return d_data->defaultContourPen; }

// Takes the colour the map gives the level within the data's z interval, at width 1.
// drawContourLines asks for it when the default contour pen has no line.
CkuvPen CkuvPlotSpectrogram::contourPen(double level) const
{
    if (!d_data->data || !d_data->colorMap)
        return CkuvPen();
    const kuint32 c = d_data->colorMap->rgb(d_data->data->interval(CkuvPlotRasterData::ZAxis), level);
    return CkuvPen(kuvPlotArgb(c), 1.0);
}

void CkuvPlotSpectrogram::setConrecFlag(CkuvPlotRasterData::ConrecFlag flag, bool on)
{
    if (bool(d_data->conrecFlags & flag) == on)
        return;
    if (on)
        d_data->conrecFlags |= flag;
    else
        d_data->conrecFlags &= ~CkuvPlotRasterData::ConrecFlags(flag);
    itemChanged();
}

bool CkuvPlotSpectrogram::testConrecFlag(CkuvPlotRasterData::ConrecFlag flag) const
{
    return bool(d_data->conrecFlags & flag);
}

void CkuvPlotSpectrogram::setContourLevels(const CkuvList<double> &levels)
{
    CkuvList<double> sorted = levels;
    // Duplicates survive the sort, so a level given twice is also stroked twice.
    std::sort(sorted.begin(), sorted.end());
    d_data->contourLevels = sorted;
    legendChanged();
    itemChanged();
}

CkuvList<double> CkuvPlotSpectrogram::contourLevels() const { return d_data->contourLevels; }

CkuvPlotInterval CkuvPlotSpectrogram::interval(KUV::Axis axis) const
{
    return d_data->data ? d_data->data->interval(axis) : CkuvPlotInterval();
}

CkuvRectF CkuvPlotSpectrogram::pixelHint(const CkuvRectF &area) const
{
    return d_data->data ? d_data->data->pixelHint(area) : CkuvRectF(0, 0, 0, 0);
}

void CkuvPlotSpectrogram::draw(CkuvPainter *painter, const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
                               const CkuvRectF &canvasRect) const
{
    // The image goes first so that the contour lines end up above it.
    if (testDisplayMode(ImageDisplay))
        CkuvPlotRasterItem::draw(painter, xMap, yMap, canvasRect);
    if (!testDisplayMode(ContourDisplay))
        return;
    // Two extra pixels per side let lines run past the canvas edge instead of stopping at it.
    CkuvRectF rasterRect = canvasRect.adjusted(-2, -2, 2, 2);
    CkuvRectF area = CkuvPlotScaleMap::invTransform(xMap, yMap, rasterRect);
    const CkuvRectF br = boundingRect();
    // Bounds without extent leave the area uncut. Otherwise the pixel rectangle is recomputed from
    // the cut area, so that both describe the same region.
    if (br.width() > 0 && br.height() > 0) {
        area = area & br;
        if (area.width() <= 0 || area.height() <= 0)
            return;
        rasterRect = CkuvPlotScaleMap::transform(xMap, yMap, area);
    }
    const int left = int(std::round(rasterRect.x())), top = int(std::round(rasterRect.y()));
    const int width = int(std::round(rasterRect.width())), height = int(std::round(rasterRect.height()));
    const CkuvRect rect(left, top, width, height);
    CkuvSize raster = contourRasterSize(area, rect);
    // contourRasterSize is virtual, so the cap of one grid point per pixel is applied here for
    // overrides too.
    raster = CkuvSize(std::min(raster.width(), width), std::min(raster.height(), height));
    if (raster.width() >= 0 && raster.height() >= 0)
        drawContourLines(painter, xMap, yMap, renderContourLines(area, raster));
}

CkuvSize CkuvPlotSpectrogram::contourRasterSize(const CkuvRectF &area, const CkuvRect &rect) const
{
    // right() and bottom() are inclusive, hence the + 1. Half the pixel count is the starting
    // grid: 401 pixels give 200.5, rounded to 201. A pixel hint with positive extent can lower
    // that but not raise it.
    const int rw = rect.right() - rect.left() + 1, rh = rect.bottom() - rect.top() + 1;
    int w = int(std::round(rw * 0.5)), h = int(std::round(rh * 0.5));
    const CkuvRectF hint = pixelHint(area);
    if (hint.width() > 0 && hint.height() > 0) {
        w = std::min(w, int(std::ceil(rw / hint.width())));
        h = std::min(h, int(std::ceil(rh / hint.height())));
    }
    return CkuvSize(w, h);
}

CkuvPlotRasterData::ContourLines CkuvPlotSpectrogram::renderContourLines(const CkuvRectF &rect,
                                                                         const CkuvSize &raster) const
{
    if (!d_data->data)
        return CkuvPlotRasterData::ContourLines();
    return d_data->data->contourLines(rect, raster, d_data->contourLevels, d_data->conrecFlags);
}

void CkuvPlotSpectrogram::drawContourLines(CkuvPainter *painter, const CkuvPlotScaleMap &xMap,
                                           const CkuvPlotScaleMap &yMap,
                                           const CkuvPlotRasterData::ContourLines &lines) const
{
    if (!d_data->data)
        return;
    for (int l = 0; l < d_data->contourLevels.size(); ++l) {
        const double level = d_data->contourLevels.at(l);
        CkuvPen pen = d_data->defaultContourPen;
        // A default pen that has a line applies to all levels. Otherwise contourPen decides per
        // level, and an override can hide a level by returning a pen without a line.
        if (pen.penType() == KUV::NoLine)
            pen = contourPen(level);
        if (pen.penType() == KUV::NoLine)
            continue;
        painter->setPen(pen);
        const CkuvPolygonF segments = lines.value(level);
        // Points come in pairs, one pair per separate segment: 0-1, 2-3 and so on. With 5 points
        // the loop ends after 2-3 and the unpaired last one is ignored.
        for (int i = 0; i + 1 < segments.size(); i += 2)
            CkuvPlotPainter::drawLine(painter, CkuvPlotScaleMap::transform(xMap, yMap, segments.at(i)),
                                      CkuvPlotScaleMap::transform(xMap, yMap, segments.at(i + 1)));
    }
}

CkuvImage CkuvPlotSpectrogram::renderImage(const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
                                           const CkuvRectF &area, const CkuvSize &imageSize) const
{
    // These checks also cover renderTile, which dereferences data and colour map without testing
    // them.
    if (imageSize.width() <= 0 || imageSize.height() <= 0 || !d_data->data || !d_data->colorMap ||
        !d_data->data->interval(CkuvPlotRasterData::ZAxis).isValid())
        return CkuvImage();
    CkuvImage image(imageSize.width(), imageSize.height(), KUV::FormatArgb32);
    if (image.isNull())
        return image;
    // initRaster and discardRaster bracket the value lookups; an early return added between them
    // would leave the raster undiscarded.
    d_data->data->initRaster(area, imageSize);
    renderTile(xMap, yMap, CkuvRect(0, 0, imageSize.width(), imageSize.height()), image);
    d_data->data->discardRaster();
    return image;
}

void CkuvPlotSpectrogram::renderTile(const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
                                     const CkuvRect &tile, CkuvImage &image) const
{
    const CkuvPlotRasterData &data = *d_data->data;
    const CkuvPlotColorMap &map = *d_data->colorMap;
    const CkuvPlotInterval range = data.interval(CkuvPlotRasterData::ZAxis);
    if (!range.isValid())
        return;
    const bool indexed = map.format() == CkuvPlotColorMap::IndexedFormat;
    CkuvVector<kuint32> table;
    if (indexed) {
        // Premultiplying the table once leaves a plain lookup as the work per pixel.
        table = map.colorTable(range);
        for (int i = 0; i < table.size(); ++i)
            table[i] = premultiplied(table.at(i));
    }
    // Every column shares its plot x, so it is worked out once per tile; each row is looked
    // up and coloured as a whole.
    const int width = tile.width();
    std::vector<double> xs(static_cast<size_t>(width)), row(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x)
        xs[size_t(x)] = xMap.invTransform(tile.left() + x);
    // The pixels are written directly rather than through cairo, so pending drawing is flushed
    // before, and markDirty afterwards tells it that the contents changed.
    cairo_surface_flush(image.surface());
    for (int y = tile.top(); y <= tile.bottom(); ++y) {
        kuint32 *line = reinterpret_cast<kuint32 *>(image.scanLine(y)) + tile.left();
        data.valueLine(xs.data(), yMap.invTransform(y), row.data(), width);
        if (indexed) {
            for (int x = 0; x < width; ++x)
                line[x] = table.at(map.colorIndex(range, row[size_t(x)]));
            continue;
        }
        // Writes the map's colours straight into the image row; the passes below premultiply them
        // in place.
        map.rgbLine(range, row.data(), line, width);
        // Opaque pixels and 0 (NaN, outside the data) stay as they are: p - 1 wraps 0 past
        // 0xfeffffff, so one comparison picks the rest.
        int x = 0;
#if defined(__SSE2__)
        // Four at a time past runs that hold nothing else (the common, opaque case).
        const __m128i alphaMask = _mm_set1_epi32(int(0xff000000u)), zero = _mm_setzero_si128();
        for (; x + 4 <= width; x += 4) {
            const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i *>(line + x));
            const __m128i keep =
                _mm_or_si128(_mm_cmpeq_epi32(_mm_and_si128(p, alphaMask), alphaMask), _mm_cmpeq_epi32(p, zero));
            // A lane that is opaque or zero becomes all ones and gives 4 mask bits, so 0xffff
            // means that none of the four pixels needs converting.
            if (_mm_movemask_epi8(keep) == 0xffff)
                continue;
            for (int k = x; k < x + 4; ++k)
                if (line[k] - 1u < 0xfeffffffu)
                    line[k] = premultiplied(line[k]);
        }
#endif
        // Finishes the up to 3 pixels the vector loop leaves, or the whole row without SSE2. For
        // instance 0x80ff0000 - 1 is below 0xfeffffff and gets converted, while 0xff000000 - 1
        // equals it and does not.
        for (; x < width; ++x)
            if (line[x] - 1u < 0xfeffffffu)
                line[x] = premultiplied(line[x]);
    }
    image.markDirty();
}

} // namespace Zarvik
