// The point mapper: rounding, weeding, rectangle filtering, the dot image, and non-finite input.
#include "plot/items/kuvplotpixelmatrix.h"
#include "plot/items/kuvplotpointmapper.h"
#include "plot/tests/plotprobe.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Zarvik;

namespace {

// Scale values are paint coordinates.
CkuvPlotScaleMap identity()
{
    CkuvPlotScaleMap m;
    m.setScaleInterval(0, 100);
    m.setPaintInterval(0, 100);
    return m;
}

CkuvPlotPointSeriesData *series(std::initializer_list<std::pair<double, double>> list)
{
    CkuvVector<CkuvPointF> v;
    for (auto &p : list)
        v.append(CkuvPointF(p.first, p.second));
    return new CkuvPlotPointSeriesData(v);
}

template <class P>
std::vector<std::pair<double, double>> xy(const P &poly)
{
    std::vector<std::pair<double, double>> out;
    for (int i = 0; i < poly.size(); ++i)
        out.push_back({double(poly.at(i).x()), double(poly.at(i).y())});
    return out;
}

typedef std::vector<std::pair<double, double>> Pts;

} // namespace

TEST(PlotPointMapper, DefaultsMapEverySampleExactly)
{
    CkuvPlotPointMapper m;
    EXPECT_EQ(int(m.flags()), 0);
    EXPECT_EQ(m.boundingRect(), CkuvRectF(0, 0, -1, -1));
    std::unique_ptr<CkuvPlotPointSeriesData> s(series({{1.25, 2.5}, {-3.5, 7.75}, {1.25, 2.5}}));
    const CkuvPlotScaleMap map = identity();
    EXPECT_EQ(xy(m.toPointsF(map, map, s.get(), 0, 2)), (Pts{{1.25, 2.5}, {-3.5, 7.75}, {1.25, 2.5}}));
    EXPECT_EQ(xy(m.toPolygonF(map, map, s.get(), 0, 2)), (Pts{{1.25, 2.5}, {-3.5, 7.75}, {1.25, 2.5}}));
    // Integer forms round halves upwards.
    EXPECT_EQ(xy(m.toPoints(map, map, s.get(), 0, 2)), (Pts{{1, 3}, {-3, 8}, {1, 3}}));
    EXPECT_EQ(xy(m.toPolygon(map, map, s.get(), 1, 1)), (Pts{{-3, 8}}));
    // An empty or reversed range gives nothing.
    EXPECT_TRUE(m.toPolygonF(map, map, s.get(), 2, 1).isEmpty());
    EXPECT_TRUE(m.toPoints(map, map, s.get(), 0, 3).isEmpty());
    m.setFlag(CkuvPlotPointMapper::RoundPoints);
    EXPECT_EQ(xy(m.toPolygonF(map, map, s.get(), 0, 1)), (Pts{{1, 3}, {-4, 8}})); // halves away from zero
}

TEST(PlotPointMapper, WeedingByDuplicatesAndByPixels)
{
    std::unique_ptr<CkuvPlotPointSeriesData> s(series({{10, 10}, {10.2, 10.1}, {11, 10}, {10, 10}, {50, 50}}));
    const CkuvPlotScaleMap map = identity();
    CkuvPlotPointMapper m;
    m.setFlag(CkuvPlotPointMapper::WeedOutPoints);
    // No valid rectangle: only runs of equal points collapse.
    EXPECT_EQ(xy(m.toPoints(map, map, s.get(), 0, 3)), (Pts{{10, 10}, {11, 10}, {10, 10}}));
    EXPECT_EQ(xy(m.toPolygon(map, map, s.get(), 0, 3)), (Pts{{10, 10}, {11, 10}, {10, 10}}));
    // Unrounded F form keeps the first point exact, rounds later ones.
    EXPECT_EQ(xy(m.toPolygonF(map, map, s.get(), 1, 3)), (Pts{{10.2, 10.1}, {11, 10}, {10, 10}}));

    // A valid rectangle: one point per pixel, none outside.
    m.setBoundingRect(CkuvRectF(0, 0, 40, 40));
    EXPECT_EQ(xy(m.toPoints(map, map, s.get(), 0, 4)), (Pts{{10, 10}, {11, 10}}));
    m.setFlag(CkuvPlotPointMapper::RoundPoints);
    EXPECT_EQ(xy(m.toPointsF(map, map, s.get(), 0, 4)), (Pts{{10, 10}, {11, 10}}));

    // Without weeding the rectangle filters on the unrounded position.
    m.setFlags(CkuvPlotPointMapper::TransformationFlags());
    std::unique_ptr<CkuvPlotPointSeriesData> edge(series({{39.9, 5}, {40.2, 5}, {-0.1, 5}}));
    EXPECT_EQ(xy(m.toPoints(map, map, edge.get(), 0, 2)), (Pts{{40, 5}}));
}

TEST(PlotPointMapper, FirstAndLaterHalvesRoundDifferently)
{
    std::unique_ptr<CkuvPlotPointSeriesData> s(series({{-2.5, 0}, {-2.5, 1}, {-2.5, 2}}));
    const CkuvPlotScaleMap map = identity();
    CkuvPlotPointMapper m;
    m.setFlag(CkuvPlotPointMapper::WeedOutPoints);
    EXPECT_EQ(xy(m.toPolygon(map, map, s.get(), 0, 2)), (Pts{{-2, 0}, {-3, 1}, {-3, 2}}));
}

TEST(PlotPointMapper, NonFiniteSamplesAreSkippedAndHugeOnesPulledIn)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    std::unique_ptr<CkuvPlotPointSeriesData> s(series({{1, 1}, {nan, 2}, {3, inf}, {1e300, -1e300}, {4, 4}}));
    const CkuvPlotScaleMap map = identity();
    const double lim = CkuvPlotPointMapper::coordinateLimit;
    for (int flags = 0; flags < 4; ++flags) {
        CkuvPlotPointMapper m;
        m.setFlags(CkuvPlotPointMapper::TransformationFlags(CkuvPlotPointMapper::TransformationFlag(flags)));
        EXPECT_EQ(xy(m.toPolygon(map, map, s.get(), 0, 4)), (Pts{{1, 1}, {lim, -lim}, {4, 4}})) << flags;
        EXPECT_EQ(xy(m.toPolygonF(map, map, s.get(), 0, 4)), (Pts{{1, 1}, {lim, -lim}, {4, 4}})) << flags;
        m.setBoundingRect(CkuvRectF(0, 0, 10, 10));
        EXPECT_EQ(xy(m.toPoints(map, map, s.get(), 0, 4)), (Pts{{1, 1}, {4, 4}})) << flags;
        const CkuvImage img = m.toImage(map, map, s.get(), 0, 4, CkuvPen(CkuvRgba(0, 0, 0), 1), false, 1);
        EXPECT_EQ(kuvtest::inkCount(img), 2) << flags;
    }
}

TEST(PlotPointMapper, DotImageDirectAndThroughPainter)
{
    CkuvVector<CkuvPointF> v;
    for (int i = 0; i < 2500; ++i)
        v.append(CkuvPointF(2 + (i % 50) * 2, 2 + (i / 50) * 2 % 100));
    CkuvPlotPointSeriesData s(v);
    const CkuvPlotScaleMap map = identity();
    CkuvPlotPointMapper m;
    m.setBoundingRect(CkuvRectF(0, 0, 104, 104));

    // Width 1, opaque: exactly the pixel of each point, the pen's colour, nothing blended.
    const CkuvImage direct = m.toImage(map, map, &s, 0, 2499, CkuvPen(CkuvRgba(200, 0, 0), 1), true, 4);
    ASSERT_EQ(direct.width(), 104);
    EXPECT_EQ(kuvtest::inkCount(direct), 2500);
    EXPECT_EQ(kuvtest::pixel(direct, 2, 2), 0xffc80000u);
    EXPECT_EQ(kuvtest::alphaAt(direct, 3, 2), 0);
    plottest::keepPng(direct, "mapper_dots_direct");
    // The pen's width counts as a whole number: 1.5 is still a thin pen.
    const CkuvImage thin = m.toImage(map, map, &s, 0, 2499, CkuvPen(CkuvRgba(200, 0, 0), 1.5), false, 1);
    EXPECT_EQ(kuvtest::inkCount(thin), 2500);
    EXPECT_EQ(kuvtest::pixel(thin, 2, 2), 0xffc80000u);

    // Width 3: antialiased dots drawn by the painter, every chunk of the range included.
    const CkuvImage painted = m.toImage(map, map, &s, 0, 2499, CkuvPen(CkuvRgba(0, 0, 200), 3.0), false, 1);
    EXPECT_GT(kuvtest::alphaAt(painted, 2, 2), 0);
    EXPECT_GT(kuvtest::alphaAt(painted, 3, 2), 0); // the dot is wider than one pixel
    EXPECT_GT(kuvtest::alphaAt(painted, 100, 98), 0); // a point of the last chunk
    plottest::keepPng(painted, "mapper_dots_painted");

    // Half-transparent thin pen also goes through the painter.
    const CkuvImage faint = m.toImage(map, map, &s, 0, 10, CkuvPen(CkuvRgba(0, 0, 0, 128), 1), false, 1);
    EXPECT_GT(kuvtest::alphaAt(faint, 2, 2), 0);
    EXPECT_LT(kuvtest::alphaAt(faint, 2, 2), 255);

    CkuvPlotPointMapper none;
    EXPECT_TRUE(none.toImage(map, map, &s, 0, 10, CkuvPen(), false, 1).isNull());
}

TEST(PlotPixelMatrix, ClaimsEachPixelOnce)
{
    CkuvPlotPixelMatrix m(CkuvRect(CkuvPoint(10, 10), CkuvPoint(19, 14)));
    EXPECT_EQ(m.size(), 50);
    EXPECT_TRUE(m.claimPixel(9, 10));
    EXPECT_FALSE(m.claimPixel(10, 10));
    EXPECT_TRUE(m.claimPixel(10, 10));
    EXPECT_FALSE(m.claimPixel(19, 14));
    m.setRect(m.rect());
    EXPECT_FALSE(m.claimPixel(10, 10));
    EXPECT_EQ(CkuvPlotPixelMatrix(CkuvRect(0, 0, -3, 4)).size(), 0);
}
