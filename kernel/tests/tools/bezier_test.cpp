/*
 * Holds a cubic curve type to answers that can be worked out by hand: straight curves with evenly
 * spaced control points, where position and length are linear in the parameter, and one symmetric
 * arch. The two shared constants supply most cases, and special curves are built where they are
 * used. Where two routes lead to the same result, such as cutting out a piece of a curve, they are
 * compared with each other. Non-finite coordinates are fed in to show that the splitting and
 * halving loops still end. A final death test covers the buffer that flattened points are
 * collected in.
 */
#include "kernel/tools/kuvbezier.h"
#include "kernel/tests/kuvtestsupport.h"
#include "kernel/tools/kuvdatabuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Zarvik;

namespace {

CkuvBezier curve(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4)
{
    return CkuvBezier::fromPoints(CkuvPointF(x1, y1), CkuvPointF(x2, y2), CkuvPointF(x3, y3), CkuvPointF(x4, y4));
}

// Evenly parameterised straight curve from (0, 0) to (4, 0).
const CkuvBezier kStraight = curve(0, 0, 4.0 / 3, 0, 8.0 / 3, 0, 4, 0);
// A quarter-circle-like arch.
const CkuvBezier kArch = curve(0, 0, 0, -50, 100, -50, 100, 0);

// Subdivision rounds, so coordinates are compared within 1e-9 and not exactly. EXPECT rather than
// ASSERT lets one run report all the coordinates that differ.
void expectCurve(const CkuvBezier &b, const CkuvBezier &expected)
{
    EXPECT_NEAR(b.x1, expected.x1, 1e-9);
    EXPECT_NEAR(b.y1, expected.y1, 1e-9);
    EXPECT_NEAR(b.x2, expected.x2, 1e-9);
    EXPECT_NEAR(b.y2, expected.y2, 1e-9);
    EXPECT_NEAR(b.x3, expected.x3, 1e-9);
    EXPECT_NEAR(b.y3, expected.y3, 1e-9);
    EXPECT_NEAR(b.x4, expected.x4, 1e-9);
    EXPECT_NEAR(b.y4, expected.y4, 1e-9);
}

} // namespace

TEST(Bezier, WeightsBoundsAndSplitting)
{
    double a, b, c, d;
    // The weights are (1-t)^3, 3t(1-t)^2, 3t^2(1-t) and t^3; at 0.5 that gives 1/8, 3/8, 3/8, 1/8,
    // which add up to 1.
    CkuvBezier::coefficients(0.5, a, b, c, d);
    EXPECT_DOUBLE_EQ(a, 0.125);
    EXPECT_DOUBLE_EQ(b, 0.375);
    EXPECT_DOUBLE_EQ(c, 0.375);
    EXPECT_DOUBLE_EQ(d, 0.125);
    // This is the box of the control points, not the tight one: the arch itself only climbs to y =
    // 2 * 0.375 * -50 = -37.5.
    EXPECT_EQ(kArch.bounds(), CkuvRectF(0, -50, 100, 50));

    CkuvBezier first, second;
    kArch.split(&first, &second);
    // Both halves must meet in the curve's midpoint, here (50, -37.5), and keep the outer end
    // points, or a split curve would show a gap.
    EXPECT_EQ(first.pt4(), kArch.pointAt(0.5));
    EXPECT_EQ(second.pt1(), kArch.pointAt(0.5));
    EXPECT_EQ(first.pt1(), kArch.pt1());
    EXPECT_EQ(second.pt4(), kArch.pt4());

    expectCurve(kArch.getSubRange(0, 1), kArch);
    expectCurve(kArch.bezierOnInterval(0, 1), kArch);
    // On the straight curve x = 4t, so the interval 0.25 to 0.75 runs from x = 1 to x = 3.
    const CkuvBezier mid = kStraight.bezierOnInterval(0.25, 0.75);
    EXPECT_EQ(mid.pt1(), CkuvPointF(1, 0));
    EXPECT_EQ(mid.pt4(), CkuvPointF(3, 0));
    const CkuvBezier sub = kArch.getSubRange(0.25, 0.75);
    expectCurve(sub, kArch.bezierOnInterval(0.25, 0.75));
    EXPECT_EQ(sub.pt1(), kArch.pointAt(0.25));
}

TEST(Bezier, Flattening)
{
    const CkuvPolygonF line = kStraight.toPolygon(0.5);
    ASSERT_EQ(line.size(), 2);
    EXPECT_EQ(line.at(0), CkuvPointF(0, 0));
    EXPECT_EQ(line.at(1), CkuvPointF(4, 0));

    // The upper limit is 512 points from splitting plus the start point, which toPolygon() puts in
    // itself.
    const CkuvPolygonF arch = kArch.toPolygon(0.5);
    EXPECT_GT(arch.size(), 4);
    EXPECT_LE(arch.size(), 513);
    for (int i = 1; i < arch.size(); ++i)
        EXPECT_GT(arch.at(i).x(), arch.at(i - 1).x()); // in curve order
    EXPECT_EQ(arch.at(arch.size() - 1), kArch.pt4());

    // End points under 1 apart: judged by the control points' distances.
    CkuvDataBuffer<CkuvPointF> out;
    // addToPolygon() leaves out the start point, so a flat curve adds just its end. The buffer is
    // reset between curves so that each size counts one curve alone.
    curve(0, 0, 0.1, 0, 0.2, 0, 0.3, 0).addToPolygon(out, 0.5);
    EXPECT_EQ(out.size(), 1);
    out.reset();
    // The ends are only 0.5 apart, but the control points lie 40 away, so judging by the chord
    // alone would lose the whole spike.
    curve(0, 0, 0, 40, 0.5, 40, 0.5, 0).addToPolygon(out, 0.5);
    EXPECT_GT(out.size(), 1);

    // Non-finite points stay within the split budget.
    const double inf = std::numeric_limits<double>::infinity();
    out.reset();
    curve(0, 0, inf, 0, 5, std::nan(""), 10, 10).addToPolygon(out, 0.5);
    EXPECT_LE(out.size(), 512);
}

TEST(Bezier, Lengths)
{
    // A 3-4-5 triangle: the control points lie at thirds of the line from (0, 0) to (3, 4), so the
    // length is 5.
    EXPECT_NEAR(curve(0, 0, 1, 4.0 / 3, 2, 8.0 / 3, 3, 4).length(), 5, 1e-9);
    EXPECT_NEAR(kStraight.tAtLength(2), 0.5, 1e-2);
    // Lengths at or beyond the total of 4 give exactly 1, not a value near it.
    EXPECT_EQ(kStraight.tAtLength(9), 1);
    EXPECT_EQ(kStraight.tAtLength(4), 1);
    const double l = kArch.length();
    // A curve is never shorter than its chord (100) nor longer than its control polygon (50 + 100
    // + 50 = 200).
    EXPECT_GT(l, 100);
    EXPECT_LT(l, 200);
    // Non-finite curves end their halving.
    const double nan = std::nan("");
    EXPECT_TRUE(std::isnan(curve(0, 0, nan, 1, 2, 2, 3, 3).length()));
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(std::isfinite(curve(0, 0, inf, 1, 2, 2, 3, 3).length()));
    const double t = curve(0, 0, nan, 1, 2, 2, 3, 3).tAtLength(1);
    // Comparisons with NaN are false, so this also rejects a NaN parameter.
    EXPECT_TRUE(t >= 0 && t <= 1);
}

TEST(Bezier, ParameterForY)
{
    const CkuvBezier down = curve(0, 0, 0, 10, 0, 20, 0, 30);
    // Here y = 30t, so 15 is met at t = 0.5; values below or above the curve give the end nearest
    // in y.
    EXPECT_NEAR(down.tForY(0, 1, 15), 0.5, 1e-6);
    EXPECT_EQ(down.tForY(0, 1, -5), 0);
    EXPECT_EQ(down.tForY(0, 1, 99), 1);
    // The lower end is found by value, whichever t it has.
    const CkuvBezier up = curve(0, 30, 0, 20, 0, 10, 0, 0);
    EXPECT_EQ(up.tForY(0, 1, -1), 1);
    EXPECT_NEAR(up.tForY(0, 1, 15), 0.5, 1e-6);
    EXPECT_NEAR(up.tForY(0.25, 0.75, 15), 0.5, 1e-6);
}

// A single root (or none) leaves t1 as the caller had it and keeps t0 even
// outside (0, 1); only two roots write both, 0 and 1 for the unused ones.
TEST(Bezier, StationaryPoints)
{
    // A marker that none of the expected roots equals, so an untouched output can be told from a
    // written one.
    const double kept = -7;
    // The roots are those of the derivative of y. For y = 0, 10, 10, -30 it is proportional to
    // (1-t)^2 - 4t^2, with roots 1/3 and -1: one counts, and the unused second is written as 1.
    const struct {
        CkuvBezier b;
        int count;
        double t0, t1;
    } cases[] = {
        {curve(0, 5, 1, 5, 2, 5, 3, 5), 0, kept, kept},
        {curve(0, 0, 1, 10, 2, 20, 3, 30), 0, kept, kept},
        {kArch, 1, 0.5, kept},
        {curve(0, 0, 1, 10, 2, 30, 3, 60), 0, -0.5, kept},                // quadratic term 0, root outside
        {curve(0, 0, 1, 1, 2, 0, 3, 1), 1, 0.5, kept},                    // double root inside
        {curve(0, 0, 1, 1, 2, 1.5, 3, 1.75), 0, 2, kept},                 // double root outside
        {curve(0, 0, 1, -10, 2, 10, 3, 0), 2, 0.2113248654, 0.7886751346},
        {curve(0, 0, 1, 10, 2, 10, 3, -30), 1, 1.0 / 3, 1},
        {curve(0, 0, 1, 10, 2, 30, 3, 31), 0, 0, 1},
        {curve(0, 0, 1, 1, 2, 1, 3, 3), 0, kept, kept}, // no real root
    };
    for (const auto &c : cases) {
        double t0 = kept, t1 = kept;
        EXPECT_EQ(c.b.stationaryYPoints(t0, t1), c.count) << c.b.y2 << " " << c.b.y3 << " " << c.b.y4;
        EXPECT_NEAR(t0, c.t0, 1e-9) << c.b.y2 << " " << c.b.y3 << " " << c.b.y4;
        EXPECT_NEAR(t1, c.t1, 1e-9) << c.b.y2 << " " << c.b.y3 << " " << c.b.y4;
    }
}

TEST(Bezier, OffsetCurves)
{
    CkuvBezier segments[16];
    // With all four points equal there is no direction to offset along, so no segment is produced.
    EXPECT_EQ(curve(1, 1, 1, 1, 1, 1, 1, 1).shifted(segments, 16, 2, 0.25), 0);

    const int n = kArch.shifted(segments, 16, 5, 0.25);
    ASSERT_GT(n, 0);
    ASSERT_LE(n, 16);
    // The pieces join up and stay at the offset distance from the curve.
    for (int i = 1; i < n; ++i)
        EXPECT_EQ(segments[i - 1].pt4(), segments[i].pt1());
    const CkuvPointF start = segments[0].pt1();
    EXPECT_NEAR(std::hypot(start.x() - kArch.x1, start.y() - kArch.y1), 5, 1e-9);
    const CkuvPointF mid = segments[0].pointAt(0.5);
    double best = 1e9;
    // Neighbouring samples are at most 3 * 100 / 1000 = 0.3 apart, so the sampling error is small
    // against the tolerance of 0.5.
    for (int i = 0; i <= 1000; ++i) {
        const CkuvPointF p = kArch.pointAt(i / 1000.0);
        best = std::min(best, std::hypot(p.x() - mid.x(), p.y() - mid.y()));
    }
    EXPECT_NEAR(best, 5, 0.5);
    // The array size wins over the threshold: however fine the fit asked for, no more than the
    // given one segment is written.
    EXPECT_EQ(kArch.shifted(segments, 1, 5, 1e-9), 1);
}

// An index outside the filled part of a table is a broken precondition: the
// process stops and names the violated condition.
TEST(DataBufferDeathTest, IndexOutsideTheFilledPartStops)
{
    // The 4 does not count as filled: after one add() only index 0 is valid, so 1 must stop the
    // process just as -1 and 4 do.
    CkuvDataBuffer<int> table(4);
    table.add(7);
    EXPECT_EQ(table.at(0), 7);
    for (int i : {-1, 1, 4}) {
        SCOPED_TRACE(i);
        KUV_EXPECT_DEATH_OUT(table.at(i), "i>=0&&i<m_size. in file kuvdatabuffer");
    }
}
