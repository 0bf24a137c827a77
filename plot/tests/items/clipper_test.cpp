// Polygon and circle clipping.
#include "plot/items/kuvplotclipper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace Zarvik;

namespace {

CkuvPolygonF polyF(std::initializer_list<std::pair<double, double>> list)
{
    CkuvPolygonF p;
    for (auto &q : list)
        p.append(CkuvPointF(q.first, q.second));
    return p;
}

// Turns a polygon into plain pairs that gtest can compare and print. The comparison is exact,
// which works for crossings such as 2.5 and 7.5 that need no rounding.
std::vector<std::pair<double, double>> xy(const CkuvPolygonF &p)
{
    std::vector<std::pair<double, double>> out;
    for (const CkuvPointF &q : p)
        out.push_back({q.x(), q.y()});
    return out;
}
// Keep Pts lists in parentheses inside EXPECT_EQ; the preprocessor would otherwise split them at
// their commas into extra arguments.
typedef std::vector<std::pair<double, double>> Pts;

} // namespace

TEST(PlotClipper, ClosedAndOpenTriangles)
{
    const CkuvRectF r(0, 0, 10, 10);
    // One vertex left of the rectangle: two crossings replace it.
    const CkuvPolygonF tri = polyF({{-5, 5}, {5, 0}, {5, 10}});
    // The edge to (5, 0) crosses x = 0 at y = 2.5 and the closing edge crosses it at 7.5. The
    // closed result begins with the closing edge's crossing.
    EXPECT_EQ(xy(CkuvPlotClipper::clipPolygonF(r, tri, true)), (Pts{{0, 7.5}, {0, 2.5}, {5, 0}, {5, 10}}));
    // Open: starts at the crossing of the first segment, the closing segment is not considered.
    EXPECT_EQ(xy(CkuvPlotClipper::clipPolygonF(r, tri, false)), (Pts{{0, 2.5}, {5, 0}, {5, 10}}));

    EXPECT_TRUE(CkuvPlotClipper::clipPolygonF(r, polyF({{-5, -5}, {-1, 20}, {-3, 4}}), false).isEmpty());
    // A single point has no segment to clip and comes back as it is, even outside the rectangle.
    EXPECT_EQ(xy(CkuvPlotClipper::clipPolygonF(r, polyF({{50, 50}}), false)), (Pts{{50, 50}}));
    EXPECT_TRUE(CkuvPlotClipper::clipPolygonF(r, CkuvPolygonF(), true).isEmpty());
    // A polyline crossing the rectangle through two edges.
    EXPECT_EQ(xy(CkuvPlotClipper::clipPolygonF(r, polyF({{-10, 5}, {20, 5}}), false)), (Pts{{0, 5}, {10, 5}}));
}

TEST(PlotClipper, IntegerFormsUseWholePixels)
{
    CkuvPolygon p;
    for (int x = -2; x <= 14; ++x)
        p.append(CkuvPoint(x, x));
    // The region runs from 0.5 to 10.5, so the whole pixels inside it are 1 to 10.
    const CkuvPolygon c = CkuvPlotClipper::clipPolygon(CkuvRectF(0.5, 0.5, 10, 10), p, false);
    ASSERT_FALSE(c.isEmpty());
    for (const CkuvPoint &q : c) {
        EXPECT_GE(q.x(), 1);
        EXPECT_LE(q.x(), 10);
        EXPECT_GE(q.y(), 1);
        EXPECT_LE(q.y(), 10);
    }
    EXPECT_EQ(c.first(), CkuvPoint(1, 1));
    EXPECT_EQ(c.last(), CkuvPoint(10, 10));
    // The integer rectangle's region reaches right + 1.
    const CkuvPolygon d = CkuvPlotClipper::clipPolygon(CkuvRect(0, 0, 10, 10), p, false);
    EXPECT_EQ(d.last(), CkuvPoint(10, 10));
}

TEST(PlotClipper, RandomPolylinesStayInside)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-50, 150);
    const CkuvRectF r(0, 0, 100, 60);
    for (int round = 0; round < 200; ++round) {
        CkuvPolygonF p;
        for (int i = 0; i < 20; ++i)
            p.append(CkuvPointF(u(rng), u(rng)));
        const CkuvPolygonF c = CkuvPlotClipper::clipPolygonF(r, p, round % 2 == 0);
        if (c.size() < 2)
            continue;
        for (const CkuvPointF &q : c) {
            // The tolerance allows for rounding in computed crossings, which may land a hair
            // outside the edge.
            EXPECT_GE(q.x(), -1e-9);
            EXPECT_LE(q.x(), 100 + 1e-9);
            EXPECT_GE(q.y(), -1e-9);
            EXPECT_LE(q.y(), 60 + 1e-9);
        }
    }
}

TEST(PlotClipper, CircleArcs)
{
    const CkuvRectF square(0, 0, 100, 100);
    auto full = CkuvPlotClipper::clipCircle(square, CkuvPointF(50, 50), 5);
    ASSERT_EQ(full.size(), 1);
    EXPECT_EQ(full.at(0).minValue(), 0.0);
    EXPECT_DOUBLE_EQ(full.at(0).maxValue(), 2 * M_PI);
    // This circle encloses the square and the next one misses it; neither has an arc inside, so
    // both give an empty list.
    EXPECT_TRUE(CkuvPlotClipper::clipCircle(square, CkuvPointF(50, 50), 500).isEmpty());
    EXPECT_TRUE(CkuvPlotClipper::clipCircle(square, CkuvPointF(500, 50), 5).isEmpty());

    // Centred on the left edge of a tall rectangle: the right half, wrapping through 0.
    auto half = CkuvPlotClipper::clipCircle(CkuvRectF(0, 0, 100, 1000), CkuvPointF(0, 500), 10);
    ASSERT_EQ(half.size(), 1);
    // The minimum is larger than the maximum: the arc starts at the bottom, passes 0 on the right
    // and ends at the top.
    EXPECT_DOUBLE_EQ(half.at(0).minValue(), 3 * M_PI / 2);
    EXPECT_DOUBLE_EQ(half.at(0).maxValue(), M_PI / 2);

    // On the left edge near the bottom: cuts the left edge above and the bottom edge at -45 degrees.
    const double r = 10, d = r / std::sqrt(2.0);
    // The bottom edge is d below the centre, so the circle cuts it at x = d, 45 degrees below the
    // horizontal, which is 7 * pi / 4. Its lower cut with the left edge's line falls outside the
    // rectangle.
    auto corner = CkuvPlotClipper::clipCircle(CkuvRectF(0, 0, 100, 100), CkuvPointF(0, 100 - d), r);
    ASSERT_EQ(corner.size(), 1);
    EXPECT_NEAR(corner.at(0).minValue(), 7 * M_PI / 4, 1e-9);
    EXPECT_NEAR(corner.at(0).maxValue(), M_PI / 2, 1e-9);

    CkuvPlotCircleClipper cc(square);
    EXPECT_TRUE(cc.cuttingPoints(CkuvPlotCircleClipper::Left, CkuvPointF(10, 50), 10).isEmpty()); // tangent
    // Angles run counter-clockwise as seen on the canvas, where y grows downwards, so a point
    // above the centre is at a quarter turn.
    EXPECT_DOUBLE_EQ(cc.toAngle(CkuvPointF(0, 0), CkuvPointF(0, -1)), M_PI / 2);
    EXPECT_DOUBLE_EQ(cc.toAngle(CkuvPointF(0, 0), CkuvPointF(0, 1)), 3 * M_PI / 2);
    EXPECT_DOUBLE_EQ(cc.toAngle(CkuvPointF(0, 0), CkuvPointF(-1, 1)), 5 * M_PI / 4);
}
