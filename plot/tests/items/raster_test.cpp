// Colour maps, raster data, the raster item base, the spectrogram and the spectro curve:
// values at colour stops and between them, matrix lookups, contour lines, alpha, caching and
// the colours a spectrogram puts on the canvas, row at a time as well as value by value.
#include "plot/items/kuvplotrasterdata.h"
#include "plot/items/kuvplotrasteritem.h"
#include "plot/items/kuvplotspectrocurve.h"
#include "plot/items/kuvplotspectrogram.h"
#include "plot/scales/kuvplotcolormap.h"
#include "plot/tests/items/itemcanvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <limits>

using namespace Zarvik;

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();

struct MapCase {
    const char *what;
    double value;
    kuint32 expected;
};

CkuvVector<double> values(std::initializer_list<double> list)
{
    CkuvVector<double> v;
    for (double d : list)
        v.append(d);
    return v;
}

CkuvPlotMatrixRasterData *matrix(std::initializer_list<double> list, int columns, double xMax, double yMax,
                                 double zMin = 0, double zMax = 300)
{
    auto *m = new CkuvPlotMatrixRasterData;
    m->setInterval(CkuvPlotRasterData::XAxis, CkuvPlotInterval(0, xMax));
    m->setInterval(CkuvPlotRasterData::YAxis, CkuvPlotInterval(0, yMax));
    m->setInterval(CkuvPlotRasterData::ZAxis, CkuvPlotInterval(zMin, zMax));
    m->setValueMatrix(values(list), columns);
    return m;
}

} // namespace

TEST(ColorMap, LinearMapValuesAtStopsAndBetween)
{
    const CkuvPlotInterval range(0, 100);
    CkuvPlotLinearColorMap plain;
    const MapCase defaults[] = {
        {"below the minimum", -10, 0xFF0000FFu}, {"minimum", 0, 0xFF0000FFu},   {"quarter", 25, 0xFF4040BFu},
        {"middle", 50, 0xFF808080u},             {"maximum", 100, 0xFFFFFF00u}, {"above", 200, 0xFFFFFF00u},
        {"NaN", NaN, 0u},
    };
    for (const MapCase &c : defaults)
        EXPECT_EQ(plain.rgb(range, c.value), c.expected) << c.what;
    EXPECT_EQ(plain.rgb(CkuvPlotInterval(5, 1), 3), 0u) << "invalid interval";
    EXPECT_EQ(plain.rgb(CkuvPlotInterval(5, 5), 5), 0u) << "zero width";

    // A red stop in the middle: interpolated on either side, stepped in step mode.
    CkuvPlotLinearColorMap stops(CkuvRgba(0, 0, 255), CkuvRgba(0, 255, 0));
    stops.addColorStop(0.5, CkuvRgba(255, 0, 0));
    stops.addColorStop(1.5, CkuvRgba(1, 2, 3)); // outside [0, 1]: dropped
    stops.addColorStop(NaN, CkuvRgba(1, 2, 3));
    EXPECT_EQ(stops.colorStops(), values({0, 0.5, 1}));
    const MapCase interpolated[] = {
        {"quarter", 25, 0xFF800080u}, {"stop", 50, 0xFFFF0000u}, {"three quarters", 75, 0xFF808000u}};
    for (const MapCase &c : interpolated)
        EXPECT_EQ(stops.rgb(range, c.value), c.expected) << c.what;
    stops.setMode(CkuvPlotLinearColorMap::StepColors);
    const MapCase stepped[] = {
        {"just below the stop", 49.9, 0xFF0000FFu}, {"stop", 50, 0xFFFF0000u}, {"above", 75, 0xFFFF0000u}};
    for (const MapCase &c : stepped)
        EXPECT_EQ(stops.rgb(range, c.value), c.expected) << c.what;
}

TEST(ColorMap, StopsAlphaIndicesAndTables)
{
    CkuvPlotLinearColorMap map(CkuvRgba(0, 0, 0), CkuvRgba(255, 255, 255));
    map.addColorStop(0.5, CkuvRgba(255, 0, 0));
    map.addColorStop(0.5, CkuvRgba(0, 255, 0)); // same position: kept beside the first
    EXPECT_EQ(map.colorStops(), values({0, 0.5, 0.5, 1}));
    map.addColorStop(0.7, CkuvRgba(0, 0, 255));
    map.addColorStop(0.6995, CkuvRgba(9, 9, 9)); // 0.0005 below a stop: replaces it
    EXPECT_EQ(map.colorStops(), values({0, 0.5, 0.5, 0.6995, 1}));

    // A translucent stop makes interpolated colours carry alpha until the next colour interval.
    map.setColorInterval(CkuvRgba(0, 0, 0), CkuvRgba(255, 255, 255));
    map.addColorStop(0.5, CkuvRgba(255, 0, 0, 0));
    EXPECT_EQ(map.rgb(CkuvPlotInterval(0, 100), 25), 0x80800000u);
    map.setColorInterval(CkuvPlotLinearColorMap().color1(), CkuvRgba(255, 255, 0));
    EXPECT_EQ(map.rgb(CkuvPlotInterval(0, 100), 50), 0xFF808080u);
    EXPECT_EQ(map.color1().rgba(), 0xFF0000FFu);

    const CkuvPlotInterval range(0, 100);
    EXPECT_EQ(map.colorIndex(range, 0), 0);
    EXPECT_EQ(map.colorIndex(range, 100), 255);
    EXPECT_EQ(map.colorIndex(range, 50), 128);
    EXPECT_EQ(map.colorIndex(range, NaN), 0);
    map.setMode(CkuvPlotLinearColorMap::StepColors);
    EXPECT_EQ(map.colorIndex(range, 50), 127);

    const CkuvVector<kuint32> table = map.colorTable(CkuvPlotInterval(0, 255));
    ASSERT_EQ(table.size(), 256);
    EXPECT_EQ(table.at(0), 0xFF0000FFu);
    EXPECT_EQ(table.at(255), 0xFFFFFF00u);
    EXPECT_EQ(map.colorTable(CkuvPlotInterval(1, 0)), CkuvVector<kuint32>(256, 0u));

    CkuvPlotAlphaColorMap alpha(CkuvRgba(255, 0, 0));
    const MapCase fades[] = {{"minimum", 0, 0x00FF0000u},
                             {"quarter (63.75 rounds up)", 25, 0x40FF0000u},
                             {"middle (127.5 goes up)", 50, 0x80FF0000u},
                             {"maximum", 100, 0xFFFF0000u},
                             {"above", 150, 0xFFFF0000u},
                             {"NaN", NaN, 0u}};
    for (const MapCase &c : fades)
        EXPECT_EQ(alpha.rgb(range, c.value), c.expected) << c.what;
    EXPECT_EQ(alpha.colorIndex(range, 50), 0);
    EXPECT_EQ(alpha.format(), CkuvPlotColorMap::RgbFormat);
    alpha.setColor(CkuvRgba(0, 0, 255, 17));
    EXPECT_EQ(alpha.rgb(range, 100), 0xFF0000FFu);
    EXPECT_EQ(alpha.color().alpha(), 17);
}

TEST(ColorMap, LineFormsGiveTheSameColoursAsSingleLookups)
{
    CkuvVector<double> sweep;
    for (int i = -20; i <= 1020; ++i)
        sweep.append(i / 10.0);
    sweep.append(NaN);
    CkuvPlotLinearColorMap plain, stops, translucent(CkuvRgba(0, 0, 0, 0), CkuvRgba(255, 255, 255)), stepped;
    stops.addColorStop(0.3, CkuvRgba(255, 0, 0));
    stepped.addColorStop(0.3, CkuvRgba(255, 0, 0));
    stepped.setMode(CkuvPlotLinearColorMap::StepColors);
    CkuvPlotAlphaColorMap alpha(CkuvRgba(0, 90, 0));
    const CkuvPlotColorMap *maps[] = {&plain, &stops, &translucent, &stepped, &alpha};
    for (const CkuvPlotInterval &range : {CkuvPlotInterval(0, 100), CkuvPlotInterval(3, 3), CkuvPlotInterval(5, 1)})
        for (const CkuvPlotColorMap *map : maps) {
            std::vector<kuint32> line(size_t(sweep.size()));
            map->rgbLine(range, sweep.constData(), line.data(), sweep.size());
            for (int i = 0; i < sweep.size(); ++i)
                ASSERT_EQ(line[size_t(i)], map->rgb(range, sweep.at(i))) << sweep.at(i);
        }
}

TEST(RasterData, MatrixLookups)
{
    std::unique_ptr<CkuvPlotMatrixRasterData> m(matrix({1, 2, 3, 4, 5, 6}, 3, 3, 2));
    EXPECT_EQ(m->numRows(), 2);
    EXPECT_EQ(m->value(2.9, 0.1), 3);
    EXPECT_EQ(m->value(3, 2), 6); // clamped to the last cell
    EXPECT_TRUE(std::isnan(m->value(3.1, 1)));
    EXPECT_EQ(m->pixelHint(CkuvRectF()), CkuvRectF(0, 0, 1, 1));

    m->setResampleMode(CkuvPlotMatrixRasterData::BilinearValue);
    EXPECT_DOUBLE_EQ(m->value(0.5, 0.5), 1);
    EXPECT_DOUBLE_EQ(m->value(1, 0.5), 1.5);
    EXPECT_EQ(m->pixelHint(CkuvRectF()), CkuvRectF(0, 0, 0, 0));

    // A row at a time gives what single lookups give, outside the intervals included.
    const double xs[] = {-0.1, 0, 0.5, 1, 2.999, 3, 3.1, NaN};
    for (double y : {-1.0, 0.0, 0.5, 1.0, 1.99, 2.0, 2.5}) {
        for (auto mode : {CkuvPlotMatrixRasterData::NearestValue, CkuvPlotMatrixRasterData::BilinearValue}) {
            m->setResampleMode(mode);
            double line[8];
            m->valueLine(xs, y, line, 8);
            for (int i = 0; i < 8; ++i) {
                const double single = m->value(xs[i], y);
                EXPECT_TRUE(line[i] == single || (std::isnan(line[i]) && std::isnan(single))) << xs[i] << " " << y;
            }
        }
    }

    m->setValueMatrix(values({1, 2, 3, 4, 5}), 2);
    EXPECT_EQ(m->numRows(), 2);
    m->setValue(2, 0, 99); // row count: outside
    EXPECT_EQ(m->valueMatrix(), values({1, 2, 3, 4, 5}));

    // No full row: every lookup is NaN instead of reading past the values.
    for (int columns : {0, -3, 7}) {
        m->setValueMatrix(values({1, 2}), columns);
        for (auto mode : {CkuvPlotMatrixRasterData::NearestValue, CkuvPlotMatrixRasterData::BilinearValue}) {
            m->setResampleMode(mode);
            EXPECT_TRUE(std::isnan(m->value(1, 1))) << columns;
        }
    }
}

TEST(RasterData, ContourLines)
{
    // z = x over [0, 10] x [0, 10]: the level 5 is the vertical line x = 5.
    struct Ramp : CkuvPlotRasterData {
        double value(double x, double) const override { return x; }
    } ramp;
    const CkuvList<double> levels = CkuvList<double>() << 5.0 << 50.0;
    const CkuvPlotRasterData::ContourLines lines =
        ramp.contourLines(CkuvRectF(0, 0, 10, 10), CkuvSize(11, 11), levels, CkuvPlotRasterData::SkipFlatTriangles);
    ASSERT_TRUE(lines.contains(5.0));
    EXPECT_FALSE(lines.contains(50.0)); // no cell reaches it
    const CkuvPolygonF segments = lines.value(5.0);
    ASSERT_GT(segments.size(), 0);
    EXPECT_EQ(segments.size() % 2, 0);
    for (int i = 0; i < segments.size(); ++i)
        EXPECT_NEAR(segments.at(i).x(), 5.0, 1e-9);
    EXPECT_TRUE(ramp.contourLines(CkuvRectF(0, 0, 10, 10), CkuvSize(1, 5), levels, {}).isEmpty());

    // A cell lying wholly on the level: four segments (C to A), none when flat ones are skipped.
    struct Flat : CkuvPlotRasterData {
        double value(double, double) const override { return 2.0; }
    } flat;
    const CkuvList<double> two = CkuvList<double>() << 2.0;
    EXPECT_EQ(flat.contourLines(CkuvRectF(0, 0, 1, 1), CkuvSize(2, 2), two, {}).value(2.0).size(), 8);
    EXPECT_EQ(flat.contourLines(CkuvRectF(0, 0, 1, 1), CkuvSize(2, 2), two, CkuvPlotRasterData::SkipFlatTriangles)
                  .value(2.0)
                  .size(),
              0);
}

namespace {

// A raster of one colour, counting its renders.
class Plain : public CkuvPlotRasterItem {
public:
    CkuvPlotInterval x, y;
    CkuvRectF hint;
    kuint32 colour = 0xFFFF0000u;
    bool indexed = false; // one byte per pixel: index 200 (the colour), column 0 index 0
    mutable CkuvSize lastSize;
    // Declared with the raster axis enumeration, it overrides the item's own.
    CkuvPlotInterval interval(KUV::Axis axis) const override
    {
        return axis == KUV::XAxis ? x : (axis == KUV::YAxis ? y : CkuvPlotInterval());
    }
    CkuvRectF pixelHint(const CkuvRectF &) const override { return hint; }

protected:
    CkuvImage renderImage(const CkuvPlotScaleMap &, const CkuvPlotScaleMap &, const CkuvRectF &,
                          const CkuvSize &size) const override
    {
        lastSize = size;
        // One image returned from every path, so that it reaches the item itself: a copy of
        // an image does not carry its colour table.
        CkuvImage image(size.width(), size.height(), indexed ? KUV::FormatA8 : KUV::FormatArgb32);
        if (indexed) {
            image.setNumColors(201);
            image.setColor(200, colour);
        }
        for (int r = 0; r < size.height(); ++r)
            for (int c = 0; c < size.width(); ++c) {
                if (indexed)
                    image.scanLine(r)[c] = c == 0 ? 0 : 200;
                else
                    reinterpret_cast<kuint32 *>(image.scanLine(r))[c] = c == 0 ? 0u : colour;
            }
        image.markDirty();
        return image;
    }
};

} // namespace

TEST(RasterItem, AlphaScalesPremultipliedPixels)
{
    Plain item;
    item.setAlpha(-5);
    EXPECT_EQ(item.alpha(), -1);
    item.setAlpha(300);
    EXPECT_EQ(item.alpha(), 255);
    plottest::ItemCanvas opaque(40, 20, 0, 40, 0, 20);
    opaque.draw(item);
    EXPECT_EQ(opaque.at(10, 10), 0xFFFF0000u);
    EXPECT_EQ(opaque.at(0, 10), 0u); // column 0 of the raster is transparent

    // Every channel of a premultiplied pixel scales with the opacity; transparent pixels stay.
    item.setAlpha(128);
    plottest::ItemCanvas half(40, 20, 0, 40, 0, 20);
    half.draw(item);
    EXPECT_EQ(half.at(10, 10), 0x80800000u);
    EXPECT_EQ(half.at(0, 10), 0u);
    item.colour = 0x64640000u; // premultiplied red at alpha 100
    item.invalidateCache();
    half.clear();
    half.draw(item);
    EXPECT_EQ(half.at(10, 10), 0x32320000u);

    // An indexed raster becomes a 32-bit image of its table colours at the item's opacity:
    // index 200 is opaque red, index 0 (an empty table entry) black.
    item.indexed = true;
    item.colour = 0xFFFF0000u;
    item.invalidateCache();
    half.clear();
    half.draw(item);
    EXPECT_EQ(half.at(10, 10), 0x80800000u);
    EXPECT_EQ(half.at(0, 10), 0x80000000u);
    item.indexed = false;

    item.setAlpha(0);
    plottest::ItemCanvas none(40, 20, 0, 40, 0, 20);
    none.draw(item);
    EXPECT_EQ(kuvtest::inkCount(none.image), 0);
}

TEST(RasterItem, BoundsCacheResolutionAndExcludedEnds)
{
    Plain item;
    EXPECT_EQ(item.boundingRect(), CkuvRectF(0, 0, 0, 0));
    item.x = CkuvPlotInterval(0, 10);
    const CkuvRectF br = item.boundingRect();
    EXPECT_EQ(br.x(), 0);
    EXPECT_EQ(br.width(), 10);
    EXPECT_FLOAT_EQ(float(br.y()), -1.7014117e38f);
    EXPECT_FLOAT_EQ(float(br.height()), 3.4028235e38f);
    item.y = CkuvPlotInterval(0, 10);

    plottest::ItemCanvas canvas(100, 100, 0, 10, 0, 10);
    canvas.draw(item);
    canvas.draw(item);
    EXPECT_EQ(item.renderCount(), 2); // no cache
    item.setCachePolicy(CkuvPlotRasterItem::PaintCache);
    canvas.draw(item);
    canvas.draw(item);
    EXPECT_EQ(item.renderCount(), 3);
    item.invalidateCache();
    canvas.draw(item);
    EXPECT_EQ(item.renderCount(), 4);

    // A grid finer than a device pixel is ignored: the image has screen resolution.
    item.hint = CkuvRectF(0, 0, 0.01, 0.01);
    canvas.draw(item);
    EXPECT_EQ(item.lastSize, CkuvSize(100, 100));
    // A coarse grid renders one image pixel per cell, with one more cell beyond an included maximum.
    item.hint = CkuvRectF(0, 0, 2, 2);
    canvas.draw(item);
    EXPECT_EQ(item.lastSize, CkuvSize(6, 6));

    // An x interval that excludes its maximum inside the canvas loses its last device column.
    item.hint = CkuvRectF();
    item.setCachePolicy(CkuvPlotRasterItem::NoCache);
    item.x = CkuvPlotInterval(0, 5);
    plottest::ItemCanvas closed(100, 100, 0, 10, 0, 10);
    closed.draw(item);
    EXPECT_NE(closed.alpha(50, 50), 0); // the pixel holding x = 5
    EXPECT_EQ(closed.alpha(51, 50), 0);
    item.x = CkuvPlotInterval(0, 5, CkuvPlotInterval::ExcludeMaximum);
    plottest::ItemCanvas open(100, 100, 0, 10, 0, 10);
    open.draw(item);
    EXPECT_NE(open.alpha(49, 50), 0);
    EXPECT_EQ(open.alpha(50, 50), 0);
}

TEST(Spectrogram, ColoursOfTheCellsOnTheCanvas)
{
    CkuvPlotSpectrogram empty;
    for (KUV::Axis axis : {KUV::XAxis, KUV::YAxis, KUV::ZAxis})
        EXPECT_FALSE(empty.interval(axis).isValid());
    plottest::ItemCanvas nothing(50, 50, 0, 2, 0, 2);
    empty.setDisplayMode(CkuvPlotSpectrogram::ContourDisplay, true);
    nothing.draw(empty);
    EXPECT_EQ(kuvtest::inkCount(nothing.image), 0);

    // Four cells: 0 and 100 in the lower row, 200 and 300 in the upper one, z over [0, 300].
    CkuvPlotSpectrogram spectrogram;
    spectrogram.setData(matrix({0, 100, 200, 300}, 2, 2, 2));
    plottest::ItemCanvas canvas(200, 200, 0, 2, 0, 2);
    canvas.draw(spectrogram);
    plottest::keepPng(canvas.image, "spectrogram_cells");
    EXPECT_EQ(canvas.at(50, 150), 0xFF0000FFu);  // 0: blue
    EXPECT_EQ(canvas.at(150, 150), 0xFF5555AAu); // 100: a third of the way to yellow
    EXPECT_EQ(canvas.at(50, 50), 0xFFAAAA55u);   // 200
    EXPECT_EQ(canvas.at(150, 50), 0xFFFFFF00u);  // 300: yellow
    // The cell border falls exactly between device pixels 99 and 100.
    EXPECT_EQ(canvas.at(99, 150), 0xFF0000FFu);
    EXPECT_EQ(canvas.at(100, 150), 0xFF5555AAu);
    EXPECT_EQ(canvas.at(50, 100), 0xFF0000FFu);
    EXPECT_EQ(canvas.at(50, 99), 0xFFAAAA55u);
    EXPECT_EQ(canvas.at(199, 0), 0xFFFFFF00u); // the last cells reach the canvas edges
    EXPECT_EQ(canvas.at(0, 199), 0xFF0000FFu);

    // Translucent colours of a map are premultiplied into the image, as the canvas expects:
    // half-opaque red is 0x80800000 on the canvas, not the invalid 0x80FF0000.
    spectrogram.setColorMap(new CkuvPlotAlphaColorMap(CkuvRgba(255, 0, 0)));
    plottest::ItemCanvas faded(200, 200, 0, 2, 0, 2);
    faded.draw(spectrogram);
    EXPECT_EQ(faded.at(150, 50), 0xFFFF0000u); // 300: opaque
    EXPECT_EQ(faded.at(50, 150), 0u);          // 0: transparent
    EXPECT_EQ(faded.at(150, 150), 0x55550000u); // 100: alpha 85

    // An indexed map shows through its colour table.
    auto *indexed = new CkuvPlotLinearColorMap(CkuvRgba(0, 0, 0), CkuvRgba(0, 0, 255), CkuvPlotColorMap::IndexedFormat);
    spectrogram.setColorMap(indexed);
    plottest::ItemCanvas table(200, 200, 0, 2, 0, 2);
    table.draw(spectrogram);
    EXPECT_EQ(table.at(150, 50), indexed->colorTable(CkuvPlotInterval(0, 300)).at(255));
    EXPECT_EQ(table.at(150, 150), indexed->colorTable(CkuvPlotInterval(0, 300)).at(85));
}

TEST(Spectrogram, ContoursLevelsPensAndCache)
{
    CkuvPlotSpectrogram spectrogram;
    spectrogram.setContourLevels(CkuvList<double>() << 3.0 << 1.0 << 2.0);
    EXPECT_EQ(spectrogram.contourLevels(), CkuvList<double>() << 1.0 << 2.0 << 3.0);
    EXPECT_EQ(spectrogram.contourPen(1.0).penType(), KUV::NoLine); // no data

    const CkuvRect rect(0, 0, 200, 100);
    spectrogram.setData(matrix({0, 0, 0, 0}, 2, 8, 8)); // cells of 4 x 4
    EXPECT_EQ(spectrogram.contourRasterSize(CkuvRectF(), rect), CkuvSize(50, 25));
    spectrogram.setData(matrix({0, 0, 0, 0}, 2, 2, 2)); // cells of 1 x 1
    EXPECT_EQ(spectrogram.contourRasterSize(CkuvRectF(), rect), CkuvSize(100, 50));
    static_cast<CkuvPlotMatrixRasterData *>(spectrogram.data())->setResampleMode(
        CkuvPlotMatrixRasterData::BilinearValue);
    EXPECT_EQ(spectrogram.contourRasterSize(CkuvRectF(), rect), CkuvSize(100, 50));

    // Each level in the map's colour unless a default pen is set.
    spectrogram.setData(matrix({0, 300, 0, 300}, 2, 2, 2));
    EXPECT_EQ(spectrogram.contourPen(300).color().rgba(), 0xFFFFFF00u);
    spectrogram.setContourLevels(CkuvList<double>() << 150.0);
    spectrogram.setDisplayMode(CkuvPlotSpectrogram::ImageDisplay, false);
    spectrogram.setDisplayMode(CkuvPlotSpectrogram::ContourDisplay, true);
    plottest::ItemCanvas lines(100, 100, 0, 2, 0, 2);
    // The single vertical line where the values step from 0 to 300, in the middle value's grey.
    auto lineColour = [&] {
        for (int x = 40; x < 60; ++x)
            if (lines.alpha(x, 50) == 255)
                return lines.at(x, 50);
        return 0u;
    };
    lines.draw(spectrogram);
    plottest::keepPng(lines.image, "spectrogram_contour");
    EXPECT_EQ(lineColour(), 0xFF808080u);
    EXPECT_FALSE(kuvtest::anyInk(lines.image, 0, 0, 40, 100));
    spectrogram.setDefaultContourPen(CkuvRgba(255, 0, 0), 1.0);
    lines.clear();
    lines.draw(spectrogram);
    EXPECT_EQ(lineColour(), 0xFFFF0000u);

    // Setting the same colour map keeps it and still drops the cached image.
    spectrogram.setDisplayMode(CkuvPlotSpectrogram::ImageDisplay, true);
    spectrogram.setCachePolicy(CkuvPlotRasterItem::PaintCache);
    plottest::ItemCanvas image(100, 100, 0, 2, 0, 2);
    image.draw(spectrogram);
    image.draw(spectrogram);
    const int renders = spectrogram.renderCount();
    const CkuvPlotColorMap *map = spectrogram.colorMap();
    spectrogram.setColorMap(const_cast<CkuvPlotColorMap *>(map));
    EXPECT_EQ(spectrogram.colorMap(), map);
    image.draw(spectrogram);
    EXPECT_EQ(spectrogram.renderCount(), renders + 1);
}

TEST(SpectroCurve, DotsColouredByZ)
{
    CkuvPlotSpectroCurve curve;
    EXPECT_EQ(curve.rtti(), CkuvPlotItem::Rtti_PlotSpectroCurve);
    curve.setPenWidth(-2);
    EXPECT_EQ(curve.penWidth(), 0.0);
    CkuvVector<CkuvPlotPoint3D> points;
    points << CkuvPlotPoint3D(2, 2, 0) << CkuvPlotPoint3D(8, 8, 1000) << CkuvPlotPoint3D(5, 5, 5000)
           << CkuvPlotPoint3D(-0.5, 5, 0);
    curve.setSamples(points);
    EXPECT_EQ(curve.boundingRect(), CkuvRectF(-0.5, 2, 8.5, 6));

    plottest::ItemCanvas canvas(100, 100, -1, 9, 0, 10);
    canvas.rect = CkuvRectF(10, 0, 90, 100); // the canvas starts at x = 0
    // The default pen width (0) still draws every dot inside the canvas, and only the dots.
    canvas.draw(curve);
    plottest::keepPng(canvas.image, "spectrocurve_default_width");
    EXPECT_GT(kuvtest::inkCount(canvas.image), 0);
    EXPECT_LE(kuvtest::inkCount(canvas.image), 3 * 4);
    EXPECT_EQ(canvas.at(30, 80), 0xFF0000FFu); // z 0: blue
    EXPECT_EQ(canvas.at(90, 20), 0xFFFFFF00u); // z 1000: yellow

    curve.setPenWidth(3);
    canvas.clear();
    canvas.draw(curve);
    EXPECT_EQ(canvas.at(30, 80), 0xFF0000FFu); // z 0: blue
    EXPECT_EQ(canvas.at(90, 20), 0xFFFFFF00u); // z 1000: yellow
    EXPECT_EQ(canvas.at(60, 50), 0xFFFFFF00u); // above the range
    EXPECT_EQ(canvas.alpha(5, 50), 0);         // outside the canvas rectangle
    curve.setPaintAttribute(CkuvPlotSpectroCurve::ClipDots, false);
    canvas.draw(curve);
    EXPECT_EQ(canvas.at(5, 50), 0xFF0000FFu);

    // A range that excludes an end of a zero-width interval is invalid: nothing is drawn.
    curve.setColorRange(CkuvPlotInterval(5, 5, CkuvPlotInterval::ExcludeMaximum));
    canvas.clear();
    canvas.draw(curve);
    EXPECT_EQ(kuvtest::inkCount(canvas.image), 0);

    // An indexed map: every dot takes a table entry.
    curve.setColorRange(CkuvPlotInterval(0, 1000));
    curve.setColorMap(new CkuvPlotLinearColorMap(CkuvRgba(0, 0, 0), CkuvRgba(0, 255, 0),
                                                 CkuvPlotColorMap::IndexedFormat));
    canvas.draw(curve);
    EXPECT_EQ(canvas.at(30, 80), 0xFF000000u);
    EXPECT_EQ(canvas.at(90, 20), 0xFF00FF00u);
}

namespace {

// The same data and colours through the base classes' one-value-at-a-time paths.
struct OneByOneData : CkuvPlotRasterData {
    explicit OneByOneData(const CkuvPlotRasterData &data) : fast(data)
    {
        for (KUV::Axis axis : {KUV::XAxis, KUV::YAxis, KUV::ZAxis})
            setInterval(axis, data.interval(axis));
    }
    CkuvRectF pixelHint(const CkuvRectF &area) const override { return fast.pixelHint(area); }
    double value(double x, double y) const override { return fast.value(x, y); }
    const CkuvPlotRasterData &fast;
};

struct OneByOneMap : CkuvPlotColorMap {
    explicit OneByOneMap(const CkuvPlotColorMap &map) : CkuvPlotColorMap(map.format()), fast(map) {}
    kuint32 rgb(const CkuvPlotInterval &range, double value) const override { return fast.rgb(range, value); }
    unsigned char colorIndex(const CkuvPlotInterval &range, double value) const override
    {
        return fast.colorIndex(range, value);
    }
    const CkuvPlotColorMap &fast;
};

} // namespace

TEST(Spectrogram, LineFormsDrawWhatSingleLookupsDraw)
{
    std::mt19937 gen(63);
    auto uniform = [&gen](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(gen); };
    auto number = [&gen](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); };
    for (int round = 0; round < 60; ++round) {
        const int columns = number(1, 90), rows = number(1, 90);
        const double zMin = uniform(-50, 50), zMax = zMin + (round % 7 == 0 ? 0.0 : uniform(0.5, 100));
        CkuvVector<double> cells;
        for (int i = 0; i < columns * rows; ++i)
            cells.append(number(0, 40) == 0 ? NaN : uniform(zMin - 10, zMax + 10));
        auto *data = new CkuvPlotMatrixRasterData;
        const double x0 = uniform(-5, 5), y0 = uniform(-5, 5);
        data->setInterval(CkuvPlotRasterData::XAxis,
                          CkuvPlotInterval(x0, x0 + uniform(1, 10), CkuvPlotInterval::BorderFlags(number(0, 3))));
        data->setInterval(CkuvPlotRasterData::YAxis,
                          CkuvPlotInterval(y0, y0 + uniform(1, 10), CkuvPlotInterval::BorderFlags(number(0, 3))));
        data->setInterval(CkuvPlotRasterData::ZAxis, CkuvPlotInterval(zMin, zMax));
        data->setValueMatrix(cells, columns);
        if (round % 5 == 4)
            data->setResampleMode(CkuvPlotMatrixRasterData::BilinearValue);
        CkuvPlotColorMap *map = nullptr;
        switch (round % 4) {
        case 0:
            map = new CkuvPlotLinearColorMap;
            break;
        case 1: {
            auto *stops = new CkuvPlotLinearColorMap(CkuvRgba(10, 20, 30, 200), CkuvRgba(250, 5, 90));
            stops->addColorStop(uniform(0, 1), CkuvRgba(number(0, 255), number(0, 255), number(0, 255)));
            map = stops;
            break;
        }
        case 2:
            map = new CkuvPlotAlphaColorMap(CkuvRgba(40, 160, 90));
            break;
        default:
            map = new CkuvPlotLinearColorMap(CkuvRgba(0, 0, 0), CkuvRgba(0, 255, 255), CkuvPlotColorMap::IndexedFormat);
        }
        const int w = number(5, 300), h = number(5, 300);
        const double sx0 = x0 + uniform(-3, 3), sy0 = y0 + uniform(-3, 3);
        plottest::ItemCanvas fastCanvas(w, h, sx0, sx0 + uniform(0.5, 12), sy0, sy0 + uniform(0.5, 12));
        if (round % 3 == 2) // inverted x
            fastCanvas.xMap.setScaleInterval(fastCanvas.xMap.s2(), fastCanvas.xMap.s1());
        plottest::ItemCanvas plainCanvas = fastCanvas;
        plainCanvas.image = fastCanvas.image.copy();

        CkuvPlotSpectrogram fast, plain;
        fast.setData(data);
        fast.setColorMap(map);
        plain.setData(new OneByOneData(*data));
        plain.setColorMap(new OneByOneMap(*map));
        fastCanvas.draw(fast);
        plainCanvas.draw(plain);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(fastCanvas.at(x, y), plainCanvas.at(x, y)) << "round " << round << " at " << x << "," << y;
    }
}
