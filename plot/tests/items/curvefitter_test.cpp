// Cubic splines, the spline fitter and the weeding fitter.
#include "plot/items/kuvplotcurvefitter.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Zarvik;

namespace {

CkuvPolygonF poly(std::initializer_list<std::pair<double, double>> list)
{
    CkuvPolygonF p;
    for (auto &q : list)
        p.append(CkuvPointF(q.first, q.second));
    return p;
}

std::vector<std::pair<double, double>> xy(const CkuvPolygonF &p)
{
    std::vector<std::pair<double, double>> out;
    for (const CkuvPointF &q : p)
        out.push_back({q.x(), q.y()});
    return out;
}
typedef std::vector<std::pair<double, double>> Pts;

} // namespace

TEST(PlotSpline, NaturalSpline)
{
    CkuvPlotSpline s;
    // Two points are too few for a spline. After the refusal the object stays invalid, and value()
    // answers 0 instead of a number between the two points.
    EXPECT_FALSE(s.setPoints(poly({{0, 0}, {1, 1}})));
    EXPECT_FALSE(s.isValid());
    EXPECT_EQ(s.value(0.5), 0.0);

    ASSERT_TRUE(s.setPoints(poly({{0, 0}, {1, 1}, {2, 2}})));
    EXPECT_DOUBLE_EQ(s.value(0.5), 0.5);
    EXPECT_DOUBLE_EQ(s.value(3), 3.0);
    EXPECT_DOUBLE_EQ(s.value(-1), -1.0);
    // There is one coefficient per interval between neighbouring points, so three points give two.
    EXPECT_EQ(s.coefficientsA().size(), 2);

    // Through every point, and smooth at the inner ones.
    const CkuvPolygonF p = poly({{0, 1}, {1, 3}, {2.5, -1}, {4, 0}, {6, 2}});
    ASSERT_TRUE(s.setPoints(p));
    for (const CkuvPointF &q : p)
        EXPECT_NEAR(s.value(q.x()), q.y(), 1e-9);
    // The slope at a knot is taken from both sides with a tiny step. The left quotient uses the
    // polynomial before the knot and the right one the polynomial after it, so a kink shows as a
    // difference far above 1e-3.
    const double e = 1e-6;
    for (double x : {1.0, 2.5, 4.0}) {
        const double left = (s.value(x) - s.value(x - e)) / e, right = (s.value(x + e) - s.value(x)) / e;
        EXPECT_NEAR(left, right, 1e-3) << x;
    }

    // The x values must rise strictly. The lists break this with a repeated x, a falling x and an
    // x that is no number. On the first pass the spline still holds the five good points, so the
    // checks also show that a failed setPoints() drops the old ones.
    for (const CkuvPolygonF &bad : {poly({{0, 0}, {1, 1}, {1, 2}}), poly({{0, 0}, {2, 1}, {1, 2}}),
                                    poly({{0, 0}, {NAN, 1}, {2, 2}})}) {
        EXPECT_FALSE(s.setPoints(bad));
        EXPECT_FALSE(s.isValid());
        EXPECT_TRUE(s.points().isEmpty());
    }
}

TEST(PlotSpline, PeriodicSplineNeedsFourPoints)
{
    CkuvPlotSpline s;
    s.setSplineType(CkuvPlotSpline::PeriodicSpline);
    EXPECT_FALSE(s.setPoints(poly({{0, 0}, {1, 1}, {2, 0}})));
    EXPECT_FALSE(s.isValid());

    // One period of a sine: the curve closes smoothly, so the slope at both ends agrees.
    CkuvPolygonF p;
    // Nine points, i from 0 to 8, cover 8 * pi/4 = 2 pi. The first and last y are therefore equal
    // up to rounding, as a closing curve needs.
    for (int i = 0; i <= 8; ++i)
        p.append(CkuvPointF(i, std::sin(i * M_PI / 4)));
    ASSERT_TRUE(s.setPoints(p));
    for (const CkuvPointF &q : p)
        EXPECT_NEAR(s.value(q.x()), q.y(), 1e-9);
    const double e = 1e-6;
    EXPECT_NEAR((s.value(e) - s.value(0)) / e, (s.value(8) - s.value(8 - e)) / e, 1e-3);
    EXPECT_NEAR(s.value(2.0), 1.0, 1e-9);
    // Between two knots the spline approximates the sine, so the tolerance is much wider here than
    // at x = 2, which is a knot.
    EXPECT_NEAR(s.value(1.5), std::sin(1.5 * M_PI / 4), 0.02);

    CkuvPlotSpline copy(s);
    EXPECT_EQ(copy.splineType(), CkuvPlotSpline::PeriodicSpline);
    EXPECT_DOUBLE_EQ(copy.value(1.5), s.value(1.5));
}

TEST(PlotSplineCurveFitter, ModesAndSizes)
{
    CkuvPlotSplineCurveFitter f;
    EXPECT_EQ(f.splineSize(), 250);
    f.setSplineSize(5);
    // Sizes below 10 are raised to 10.
    EXPECT_EQ(f.splineSize(), 10);
    f.setSplineSize(250);

    const CkuvPolygonF two = poly({{0, 0}, {5, 5}});
    // With two points there is nothing to bend: they come back as they are and are not resampled
    // to 250.
    EXPECT_EQ(xy(f.fitCurve(two)), xy(two));

    const CkuvPolygonF fitted = f.fitCurve(poly({{0, 0}, {1, 3}, {4, 1}}));
    ASSERT_EQ(fitted.size(), 250);
    EXPECT_DOUBLE_EQ(fitted.first().x(), 0.0);
    EXPECT_DOUBLE_EQ(fitted.last().x(), 4.0);
    // 250 points leave 249 equal steps over the x range 0 to 4.
    EXPECT_NEAR(fitted.at(1).x() - fitted.at(0).x(), 4.0 / 249, 1e-12);
    EXPECT_NEAR(fitted.last().y(), 1.0, 1e-9);
    EXPECT_FALSE(f.spline().isValid()); // reset after a plain fit

    // x falls from 2 to 1: fitted parametrically, through the end points, the y spline kept.
    const CkuvPolygonF loop = f.fitCurve(poly({{0, 0}, {2, 1}, {1, 2}}));
    ASSERT_EQ(loop.size(), 250);
    EXPECT_NEAR(loop.first().x(), 0.0, 1e-9);
    EXPECT_NEAR(loop.last().x(), 1.0, 1e-9);
    EXPECT_NEAR(loop.last().y(), 2.0, 1e-9);
    EXPECT_TRUE(f.spline().isValid());

    // A forced plain spline over falling x cannot be built: the points come back.
    f.setFitMode(CkuvPlotSplineCurveFitter::FitSpline);
    const CkuvPolygonF back = poly({{0, 0}, {2, 1}, {1, 2}});
    EXPECT_EQ(xy(f.fitCurve(back)), xy(back));
}

TEST(PlotWeedingCurveFitter, SimplifiesWithinTolerance)
{
    CkuvPlotWeedingCurveFitter f(0.5);
    // The middle point is 0.2 off the line between the ends, below the tolerance of 0.5, so it
    // goes. At 0.7 in the next check it stays.
    EXPECT_EQ(xy(f.fitCurve(poly({{0, 0}, {1, 0.2}, {2, 0}}))), (Pts{{0, 0}, {2, 0}}));
    EXPECT_EQ(xy(f.fitCurve(poly({{0, 0}, {1, 0.7}, {2, 0}}))), (Pts{{0, 0}, {1, 0.7}, {2, 0}}));
    EXPECT_EQ(xy(f.fitCurve(poly({{3, 3}}))), (Pts{{3, 3}}));
    // Coinciding ends give a line of zero length. Both points must survive, since the ends of a
    // chunk are kept even when they are equal.
    EXPECT_EQ(xy(f.fitCurve(poly({{3, 3}, {3, 3}}))), (Pts{{3, 3}, {3, 3}}));
    EXPECT_TRUE(f.fitCurve(CkuvPolygonF()).isEmpty());

    f.setTolerance(-2);
    EXPECT_EQ(f.tolerance(), 0.0);
    f.setChunkSize(2);
    // Chunk sizes 1 and 2 are raised to 3, the smallest chunk with an inner point to drop. Size 0
    // is different: it turns chunking off, as the last check on the seven points shows.
    EXPECT_EQ(f.chunkSize(), 3u);
    f.setChunkSize(1);
    EXPECT_EQ(f.chunkSize(), 3u);

    // Chunks 0-2, 3-5 and 6 are simplified each on their own; the ends of each chunk stay.
    f.setTolerance(10);
    const CkuvPolygonF seven = poly({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}});
    EXPECT_EQ(xy(f.fitCurve(seven)), (Pts{{0, 0}, {2, 0}, {3, 0}, {5, 0}, {6, 0}}));
    f.setChunkSize(0);
    EXPECT_EQ(xy(f.fitCurve(seven)), (Pts{{0, 0}, {6, 0}}));

    // A long zig-zag keeps its corners and drops the points in between.
    CkuvPolygonF zig;
    // Odd tens fall and even tens rise: y is 0, 10, 0, 10, 0 at i = 0, 10, 20, 30, 40. These five
    // points are the corners expected below.
    for (int i = 0; i <= 40; ++i)
        zig.append(CkuvPointF(i, (i / 10) % 2 ? 10 - i % 10 : i % 10));
    f.setTolerance(0.1);
    const CkuvPolygonF z = f.fitCurve(zig);
    EXPECT_EQ(z.size(), 5);
}
