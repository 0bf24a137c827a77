#include "kernel/tools/kuvmatrix.h"
#include "kernel/tools/kuvpath.h"
#include "kernel/tools/kuvpathclipper_p.h"

#include "kernel/tests/kuvtestsupport.h"

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <locale>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace Zarvik;

namespace {

typedef CkuvPathData P;

const double kPi = 3.14159265358979323846;

CkuvPath rectPath(double x, double y, double w, double h)
{
    CkuvPath p;
    p.addRect(x, y, w, h);
    return p;
}

CkuvPath polygonPath(const std::vector<CkuvPointF> &pts)
{
    CkuvPath p;
    p.moveTo(pts[0]);
    for (std::size_t i = 1; i < pts.size(); ++i)
        p.lineTo(pts[i]);
    p.closeSubPath();
    return p;
}

CkuvPath ellipsePath(double x, double y, double w, double h)
{
    CkuvPath p;
    p.addEllipse(CkuvRectF(x, y, w, h));
    return p;
}

// Area of the path's flattened subpaths, each counted with its orientation.
double signedArea(const CkuvPath &path)
{
    double area = 0;
    for (const CkuvPolygonF &poly : path.toSubpathPolygons(CkuvMatrix())) {
        const int n = poly.size();
        for (int i = 0; i < n; ++i) {
            const CkuvPointF &a = poly.at(i), &b = poly.at((i + 1) % n);
            area += a.x() * b.y() - b.x() * a.y();
        }
    }
    return area / 2;
}

int countMoves(const CkuvPath &path)
{
    int n = 0;
    for (int i = 0; i < path.elementCount(); ++i)
        n += path.elementAt(i).type == P::MoveToElement;
    return n;
}

bool expected(int op, bool a, bool b)
{
    switch (op) {
    case CkuvPathClipper::Intersection: return a && b;
    case CkuvPathClipper::Subtraction: return a && !b;
    default: return a || b;
    }
}

// Compares the result with the operation applied to the inputs at a grid of
// points, under both fill rules of the result (or, with ownRule, twice under
// the result's own fill rule, so that counts compare); returns the
// mismatches.
int sampleMismatches(const CkuvPath &s, const CkuvPath &c, int op, const CkuvPath &result, const CkuvRectF &area,
                     int steps = 60, bool ownRule = false)
{
    CkuvPath odd = result, winding = result;
    if (!ownRule) {
        odd.setFillRule(P::OddEvenFill);
        winding.setFillRule(P::WindingFill);
    }
    int bad = 0;
    for (int i = 0; i < steps; ++i) {
        for (int j = 0; j < steps; ++j) {
            // Off any grid of round numbers, so no sample sits on an edge.
            const CkuvPointF p(area.x() + (i + 0.5137) * area.width() / steps,
                               area.y() + (j + 0.4731) * area.height() / steps);
            const bool want = expected(op, s.contains(p), c.contains(p));
            bad += odd.contains(p) != want;
            bad += winding.contains(p) != want;
        }
    }
    return bad;
}

TEST(PathClipper, SamePathAndDisjointShortcuts)
{
    const CkuvPath a = rectPath(0, 0, 10, 10);
    EXPECT_EQ(a.subtracted(a), CkuvPath());
    EXPECT_EQ(a.united(a), a);
    EXPECT_EQ(a.intersected(a), a);

    const CkuvPath b = rectPath(20, 0, 10, 10);
    EXPECT_EQ(a.intersected(b), CkuvPath());
    EXPECT_EQ(a.subtracted(b), a);
    const CkuvPath u = a.united(b);
    EXPECT_EQ(countMoves(u), 2);
    EXPECT_NEAR(std::fabs(signedArea(u)), 200, 1e-9);

}

// The clipper keeps the paths it was given: the caller's may change or go
// before the clip.
TEST(PathClipper, ClipsThePathsGivenAtConstruction)
{
    CkuvPath a = rectPath(0, 0, 10, 10), b = rectPath(5, 5, 10, 10);
    CkuvPathClipper clipper(a, b);
    CkuvPathClipper fromTemporaries(rectPath(0, 0, 10, 10), rectPath(5, 5, 10, 10));
    a = rectPath(100, 100, 1, 1);
    b = CkuvPath();
    EXPECT_DOUBLE_EQ(std::fabs(signedArea(clipper.clip(CkuvPathClipper::Intersection))), 25);
    EXPECT_DOUBLE_EQ(std::fabs(signedArea(fromTemporaries.clip(CkuvPathClipper::Union))), 175);
    EXPECT_TRUE(clipper.intersect());
    EXPECT_FALSE(clipper.contains());
}

TEST(PathClipper, OverlappingSquares)
{
    const CkuvPath a = rectPath(0, 0, 10, 10), b = rectPath(5, 5, 10, 10);

    const CkuvPath u = a.united(b);
    EXPECT_EQ(countMoves(u), 1);
    // Eight corners, the last line returning to the first.
    EXPECT_EQ(u.elementCount(), 9);
    EXPECT_NEAR(std::fabs(signedArea(u)), 175, 1e-9);

    const CkuvPath i = a.intersected(b);
    EXPECT_EQ(i.boundingRect(), CkuvRectF(5, 5, 5, 5));
    EXPECT_NEAR(std::fabs(signedArea(i)), 25, 1e-9);

    const CkuvPath d = a.subtracted(b);
    EXPECT_NEAR(std::fabs(signedArea(d)), 75, 1e-9);
    EXPECT_TRUE(d.contains(CkuvPointF(2, 8)));
    EXPECT_FALSE(d.contains(CkuvPointF(7, 7)));
    EXPECT_EQ(d.elementCount(), 7); // L shape: six corners

    for (int op = 0; op < 3; ++op) {
        const CkuvPath r = CkuvPathClipper(a, b).clip(CkuvPathClipper::Operation(op));
        EXPECT_EQ(sampleMismatches(a, b, op, r, CkuvRectF(-1, -1, 17, 17)), 0) << "op " << op;
    }
}

TEST(PathClipper, RectangleAroundCircleLeavesAHole)
{
    const CkuvPath rect = rectPath(0, 0, 100, 100), circle = ellipsePath(20, 20, 60, 60);
    const CkuvPath d = rect.subtracted(circle);
    EXPECT_EQ(countMoves(d), 2);
    EXPECT_FALSE(d.contains(CkuvPointF(50, 50)));
    EXPECT_TRUE(d.contains(CkuvPointF(5, 5)));
    EXPECT_EQ(rect.united(circle), rect);
    EXPECT_EQ(rect.intersected(circle), circle);
}

TEST(PathClipper, CurvedShapes)
{
    struct Case {
        const char *name;
        CkuvPath s, c;
    };
    CkuvPath rounded;
    rounded.addRoundedRect(CkuvRectF(10, 5, 60, 40), 30, 40);
    CkuvPath arcs;
    arcs.moveTo(0, 30);
    arcs.cubicTo(CkuvPointF(20, -20), CkuvPointF(60, 80), CkuvPointF(80, 10));
    arcs.lineTo(70, 60);
    arcs.closeSubPath();
    // Rectangles whose edges overlap along y = 40 and y = 50, and a curve
    // across both: one crossing on each course, whichever edge finds it.
    CkuvPath blocks = rectPath(30, 50, 60, 40);
    blocks.addRect(20, 40, 30, 50);
    blocks.addRect(10, 40, 50, 10);
    CkuvPath hook;
    hook.moveTo(100, 10);
    hook.lineTo(90, 100);
    hook.cubicTo(CkuvPointF(10, 20), CkuvPointF(10, 20), CkuvPointF(60, 60));
    hook.closeSubPath();
    hook.setFillRule(P::WindingFill);
    // Crossing ellipses in both paths, and a curve in the subject: the
    // ellipses' crossings are one, whichever copies find them.
    CkuvPath ellipses = ellipsePath(10, 40, 30, 60);
    ellipses.addEllipse(CkuvRectF(10, 10, 40, 50));
    ellipses.addEllipse(CkuvRectF(0, 40, 10, 40));
    CkuvPath ellipseAndArc = ellipses;
    ellipseAndArc.moveTo(40, 70);
    ellipseAndArc.cubicTo(CkuvPointF(30, 70), CkuvPointF(10, 0), CkuvPointF(0, 80));
    ellipseAndArc.lineTo(60, 80);
    ellipseAndArc.closeSubPath();
    // A curve monotonic in y that bulges sideways past its ends, around a
    // square's level edges: those are decided across x, where the curve
    // must be cut so that each piece meets a vertical line once.
    CkuvPath bulge;
    bulge.moveTo(0, 0);
    bulge.cubicTo(CkuvPointF(30, 10), CkuvPointF(30, 20), CkuvPointF(0, 30));
    bulge.closeSubPath();
    const Case cases[] = {
        {"curve across overlapping edges", blocks, hook},
        {"sideways bulge around a square", bulge, rectPath(5, 10, 10, 10)},
        {"ellipses in both and an arc", ellipseAndArc, ellipses},
        {"two circles", ellipsePath(0, 0, 50, 50), ellipsePath(25, 10, 50, 50)},
        {"circle and square", ellipsePath(0, 0, 50, 50), rectPath(20, 20, 50, 50)},
        {"ellipse and rounded rect", ellipsePath(0, 0, 80, 30), rounded},
        {"s-curve and circle", arcs, ellipsePath(20, 10, 40, 40)},
        {"tangent circles", ellipsePath(0, 0, 40, 40), ellipsePath(40, 0, 40, 40)},
    };
    for (const Case &k : cases) {
        const CkuvRectF area = (k.s.boundingRect() | k.c.boundingRect()).adjusted(-2, -2, 2, 2);
        for (int op = 0; op < 3; ++op) {
            const CkuvPath r = CkuvPathClipper(k.s, k.c).clip(CkuvPathClipper::Operation(op));
            // Containment of curves is judged on a 0.01 grid: allow a few
            // samples right at the outline.
            EXPECT_LE(sampleMismatches(k.s, k.c, op, r, area), 4) << k.name << " op " << op;
            for (int e = 0; e < r.elementCount(); ++e)
                ASSERT_TRUE(std::isfinite(r.elementAt(e).x) && std::isfinite(r.elementAt(e).y)) << k.name;
        }
    }
}

TEST(PathClipper, SimplifyFigureEight)
{
    const CkuvPath eight = polygonPath({{0, 0}, {10, 10}, {10, 0}, {0, 10}});
    const CkuvPath s = eight.simplified();
    EXPECT_EQ(countMoves(s), 2);
    EXPECT_NEAR(std::fabs(signedArea(s)), 50, 1e-9);
    const CkuvRectF b = s.boundingRect();
    EXPECT_EQ(b, CkuvRectF(0, 0, 10, 10));

    // Overlapping subpaths with winding fill become one outline.
    CkuvPath twice = rectPath(0, 0, 10, 10);
    twice.addRect(5, 0, 10, 10);
    twice.setFillRule(P::WindingFill);
    const CkuvPath one = twice.simplified();
    EXPECT_EQ(countMoves(one), 1);
    EXPECT_NEAR(std::fabs(signedArea(one)), 150, 1e-9);
    // Under odd-even the overlap is a hole.
    twice.setFillRule(P::OddEvenFill);
    EXPECT_NEAR(std::fabs(signedArea(twice.simplified())), 100, 1e-9);
}

TEST(PathClipper, SharedEdgesAndTouchingCorners)
{
    const CkuvPath a = rectPath(0, 0, 10, 10);
    // Shares a's right edge and part of its bottom edge; the bounds overlap,
    // so the graph decides.
    const CkuvPath b = polygonPath({{10, 0}, {20, 0}, {20, 20}, {-5, 20}, {-5, 10}, {10, 10}});
    const CkuvPath u = a.united(b);
    EXPECT_EQ(countMoves(u), 1);
    EXPECT_NEAR(std::fabs(signedArea(u)), 450, 1e-9);
    EXPECT_NEAR(std::fabs(signedArea(a.intersected(b))), 0, 1e-9);
    EXPECT_NEAR(std::fabs(signedArea(a.subtracted(b))), 100, 1e-9);
    EXPECT_EQ(sampleMismatches(a, b, 1, u, CkuvRectF(-6, -1, 27, 22)), 0);

    // A partly shared edge (T-junctions on both sides).
    const CkuvPath c = polygonPath({{10, 5}, {20, 5}, {20, 20}, {10, 20}, {10, 12}});
    EXPECT_NEAR(std::fabs(signedArea(a.united(c))), 250, 1e-9);
    EXPECT_EQ(sampleMismatches(a, c, 1, a.united(c), CkuvRectF(-1, -1, 22, 22)), 0);

    // Corners that only touch stay two parts (bounds only touching: the
    // paths are just put together).
    const CkuvPath d = polygonPath({{10, 10}, {20, 10}, {20, 20}, {10, 20}, {10, 15}});
    const CkuvPath ud = a.united(d);
    EXPECT_EQ(countMoves(ud), 2);
    EXPECT_NEAR(std::fabs(signedArea(ud)), 200, 1e-9);

    // Collinear overlap of the same direction.
    const CkuvPath e = polygonPath({{5, 0}, {15, 0}, {15, 10}, {5, 10}, {5, 3}});
    EXPECT_NEAR(std::fabs(signedArea(a.united(e))), 150, 1e-9);
    EXPECT_NEAR(std::fabs(signedArea(a.intersected(e))), 50, 1e-9);
}

TEST(PathClipper, IntersectsAndContainsPaths)
{
    const CkuvPath big = ellipsePath(0, 0, 100, 100);
    const CkuvPath inner = ellipsePath(40, 40, 20, 20);
    const CkuvPath crossing = ellipsePath(80, 40, 40, 20);
    const CkuvPath away = ellipsePath(200, 0, 10, 10);
    EXPECT_TRUE(big.intersects(inner));
    EXPECT_TRUE(inner.intersects(big));
    EXPECT_TRUE(big.contains(inner));
    EXPECT_FALSE(inner.contains(big));
    EXPECT_TRUE(big.intersects(crossing));
    EXPECT_FALSE(big.contains(crossing));
    EXPECT_FALSE(big.intersects(away));
    EXPECT_FALSE(big.contains(away));
    const CkuvPath tiny = ellipsePath(2, 2, 4, 4); // inside the bounds, outside the circle
    EXPECT_FALSE(big.intersects(tiny));
    EXPECT_FALSE(big.contains(tiny));
    EXPECT_TRUE(big.contains(rectPath(30, 30, 40, 40)));
    EXPECT_TRUE(big.intersects(rectPath(90, 45, 40, 10)));

    CkuvPath point;
    point.moveTo(50, 50);
    EXPECT_TRUE(big.intersects(point));
    EXPECT_TRUE(big.contains(point));
}

// Paths whose bounding boxes only touch do not intersect, even along a shared
// edge; a line lying across a shape does.
TEST(PathClipper, IntersectsNeedsOverlappingBounds)
{
    const CkuvPath left = polygonPath({{0, 0}, {10, 0}, {10, 10}});
    const struct {
        const char *name;
        CkuvPath other;
        bool intersects;
    } cases[] = {
        {"edge shared, boxes touch", polygonPath({{10, 0}, {20, 10}, {10, 10}}), false},
        {"corner shared, boxes touch", polygonPath({{10, 10}, {20, 10}, {20, 20}}), false},
        {"edge shared, boxes overlap", polygonPath({{0, 0}, {10, 10}, {0, 10}}), true},
        {"crossing", polygonPath({{5, -5}, {15, 5}, {5, 5}}), true},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(left.intersects(c.other), c.intersects) << c.name;
        EXPECT_EQ(c.other.intersects(left), c.intersects) << c.name;
    }
    const CkuvPath triangle = polygonPath({{0, 0}, {100, 0}, {0, 100}});
    CkuvPath segment;
    segment.moveTo(10, 10);
    segment.lineTo(30, 10);
    EXPECT_TRUE(triangle.intersects(segment));
}

// A curve that runs back over itself along a line encloses nothing: no
// operation keeps a piece of it, so bounding rectangles and strokes of the
// results see only the areas.
TEST(PathClipper, ZeroAreaCurvePiecesLeaveNothing)
{
    CkuvPath a = rectPath(0, 0, 10, 10);
    a.moveTo(20, 5);
    a.cubicTo(CkuvPointF(30, 5), CkuvPointF(40, 5), CkuvPointF(25, 5));
    a.closeSubPath();
    const CkuvPath b = rectPath(5, 0, 50, 10);
    const struct {
        const char *name;
        CkuvPath result;
        CkuvRectF bounds;
    } cases[] = {
        {"intersected", a.intersected(b), CkuvRectF(5, 0, 5, 10)},
        {"simplified", a.simplified(), CkuvRectF(0, 0, 10, 10)},
        {"subtracted", a.subtracted(b), CkuvRectF(0, 0, 5, 10)},
        {"subtracted from", b.subtracted(a), CkuvRectF(10, 0, 45, 10)},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.result.boundingRect(), c.bounds) << c.name;
        EXPECT_EQ(countMoves(c.result), 1) << c.name;
    }
}

// A curve that goes out from a corner of a real loop and comes back on
// itself, at another speed, encloses nothing: no operation keeps it, whichever
// way it points and whether it returns by the curve or by a line along its
// course.
TEST(PathClipper, SpurOnALoopLeavesNothing)
{
    const struct {
        const char *name;
        std::function<void(CkuvPath &)> spur; // from (10, 0) back to (10, 0)
    } spurs[] = {
        {"up", [](CkuvPath &p) { p.cubicTo(CkuvPointF(10, -10), CkuvPointF(10, -20), CkuvPointF(10, 0)); }},
        {"right", [](CkuvPath &p) { p.cubicTo(CkuvPointF(20, 0), CkuvPointF(30, 0), CkuvPointF(10, 0)); }},
        {"slanted", [](CkuvPath &p) { p.cubicTo(CkuvPointF(20, -10), CkuvPointF(30, -20), CkuvPointF(10, 0)); }},
        {"up, back by a line",
         [](CkuvPath &p) {
             p.cubicTo(CkuvPointF(10, -10), CkuvPointF(10, -10), CkuvPointF(10, -5));
             p.lineTo(10, 0);
         }},
        {"along the loop's edge",
         [](CkuvPath &p) { p.cubicTo(CkuvPointF(10, 5), CkuvPointF(10, 9), CkuvPointF(10, 0)); }},
    };
    for (const auto &c : spurs) {
        CkuvPath a;
        a.moveTo(0, 0);
        a.lineTo(10, 0);
        c.spur(a);
        a.lineTo(10, 10);
        a.lineTo(0, 10);
        a.closeSubPath();
        const CkuvPath strip = rectPath(4, -5, 2, 20);
        const CkuvPath none;
        const struct {
            const char *name;
            CkuvPathClipper::Operation op;
            CkuvPath result;
            const CkuvPath &other;
            CkuvRectF bounds;
        } results[] = {
            {"subtracted", CkuvPathClipper::Subtraction, a.subtracted(strip), strip, CkuvRectF(0, 0, 10, 10)},
            {"simplified", CkuvPathClipper::Simplification, a.simplified(), none, CkuvRectF(0, 0, 10, 10)},
            {"united", CkuvPathClipper::Union, a.united(strip), strip, CkuvRectF(0, -5, 10, 20)},
            {"intersected", CkuvPathClipper::Intersection, a.intersected(strip), strip, CkuvRectF(4, 0, 2, 10)},
        };
        for (const auto &r : results) {
            EXPECT_EQ(r.result.boundingRect(), r.bounds) << c.name << ", " << r.name;
            EXPECT_EQ(sampleMismatches(a, r.other, r.op, r.result, CkuvRectF(-1, -25, 35, 40)), 0)
                << c.name << ", " << r.name;
        }
    }
}

// Copies of one curve, and a curve that comes back the same way it went,
// coincide piece for piece: out and back encloses nothing, and a closed
// shape drawn twice under the winding rule is the shape once.
TEST(PathClipper, RepeatedCurvesCoincide)
{
    CkuvPath outAndBack;
    outAndBack.moveTo(0, 0);
    for (int i = 0; i < 3; ++i) {
        outAndBack.cubicTo(CkuvPointF(30, 100), CkuvPointF(70, -100), CkuvPointF(100, 0));
        outAndBack.cubicTo(CkuvPointF(70, -100), CkuvPointF(30, 100), CkuvPointF(0, 0));
    }
    EXPECT_FALSE(outAndBack.simplified().isValid());

    CkuvPath once = ellipsePath(0, 0, 40, 20), twice = once;
    twice.addPath(once);
    twice.setFillRule(CkuvPathData::WindingFill);
    EXPECT_NEAR(std::fabs(signedArea(twice.simplified())), std::fabs(signedArea(once)), 1e-6 * std::fabs(signedArea(once)));
    EXPECT_EQ(countMoves(twice.simplified()), 1);
}

TEST(PathClipper, NonFiniteInputGivesEmptyPath)
{
    CkuvPath bad = rectPath(0, 0, 10, 10);
    bad.lineTo(std::nan(""), 3);
    const CkuvPath r = bad.united(rectPath(5, 5, 10, 10));
    EXPECT_EQ(r, CkuvPath());
    EXPECT_FALSE(bad.intersects(ellipsePath(0, 0, 4, 4)));
}

TEST(PathClipper, PseudoAngleAndRectangleTest)
{
    EXPECT_EQ(CkuvPathClipper::computeAngle(0, -1), 0);
    EXPECT_EQ(CkuvPathClipper::computeAngle(-1, 0), 32);
    EXPECT_EQ(CkuvPathClipper::computeAngle(0, 1), 64);
    EXPECT_EQ(CkuvPathClipper::computeAngle(1, 0), 96);
    double prev = -1;
    for (int i = 0; i < 64; ++i) {
        // Counter-clockwise on the y-down screen from straight up.
        const double a = i * 2 * kPi / 64;
        const double v = CkuvPathClipper::computeAngle(-std::sin(a), -std::cos(a));
        EXPECT_GT(v, prev) << i;
        EXPECT_LT(v, 128);
        prev = v;
    }
    CkuvRectF r;
    EXPECT_TRUE(CkuvPathClipper::pathToRect(rectPath(1, 2, 3, 4), &r));
    EXPECT_EQ(r, CkuvRectF(1, 2, 3, 4));
    EXPECT_FALSE(CkuvPathClipper::pathToRect(polygonPath({{0, 0}, {4, 0}, {4, 4}, {1, 4}}), &r));
    EXPECT_FALSE(CkuvPathClipper::pathToRect(ellipsePath(0, 0, 4, 4), &r));
}

// The sweeps' sort against std::sort: spread values, many ties, clusters
// with outliers, signed zeros, ranges that overflow and infinities.
TEST(PathClipper, SortByValueMatchesStdSort)
{
    std::mt19937 rng(52);
    std::uniform_real_distribution<double> unit(-1, 1);
    const std::vector<std::function<double(int)>> kinds = {
        [&](int) { return unit(rng) * 300; },
        [&](int) { return double(int(rng() % 7) - 3); },
        [&](int i) { return i % 50 == 0 ? 1e9 : 5 + unit(rng) * 1e-9; },
        [&](int) { return rng() % 2 ? 0.0 : -0.0; },
        [&](int i) { return i % 2 ? 1e308 * unit(rng) : unit(rng); },
        [&](int i) { return i % 97 == 0 ? -HUGE_VAL : unit(rng); },
        [&](int i) { return std::floor(i / 3.0); },
    };
    for (std::size_t kind = 0; kind < kinds.size(); ++kind) {
        for (int n : {0, 1, 63, 64, 65, 1000, 5000}) {
            std::vector<std::pair<double, int>> pairs;
            for (int i = 0; i < n; ++i)
                pairs.emplace_back(kinds[kind](i), i);
            std::vector<std::pair<double, int>> expect = pairs;
            std::sort(expect.begin(), expect.end());
            CkuvPathClipper::sortByValue(&pairs);
            ASSERT_EQ(pairs.size(), expect.size());
            for (std::size_t i = 0; i < pairs.size(); ++i) {
                ASSERT_EQ(pairs[i].second, expect[i].second) << "kind " << kind << " n " << n << " at " << i;
                ASSERT_EQ(std::signbit(pairs[i].first), std::signbit(expect[i].first));
            }
        }
    }
}

// Self-crossing random polygons and random closed curves under both fill
// rules, checked at sample points against the inputs' own containment.
TEST(PathClipper, RandomSelfCrossingShapesMatchSamples)
{
    std::mt19937 rng(4711);
    std::uniform_real_distribution<double> coord(0, 100);
    std::uniform_int_distribution<int> corners(3, 9);
    auto randomPath = [&](bool curves) {
        CkuvPath p;
        p.moveTo(coord(rng), coord(rng));
        const int n = corners(rng);
        for (int i = 0; i < n; ++i) {
            if (curves && i % 2)
                p.cubicTo(CkuvPointF(coord(rng), coord(rng)), CkuvPointF(coord(rng), coord(rng)),
                          CkuvPointF(coord(rng), coord(rng)));
            else
                p.lineTo(coord(rng), coord(rng));
        }
        p.closeSubPath();
        p.setFillRule(rng() % 2 ? P::WindingFill : P::OddEvenFill);
        return p;
    };
    int polygonBad = 0, curveBad = 0;
    for (int round = 0; round < kuvtest::scaledRuns(150); ++round) {
        const bool curves = round % 2;
        const CkuvPath a = randomPath(curves), b = randomPath(curves);
        for (int op = 0; op < 4; ++op) {
            const CkuvPath &c = op == CkuvPathClipper::Simplification ? CkuvPath() : b;
            const CkuvPath r = CkuvPathClipper(a, b).clip(CkuvPathClipper::Operation(op));
            // Operands whose bounds do not meet are joined or kept as they
            // are, not outlined: right under the result's own fill rule.
            const bool apart =
                op != CkuvPathClipper::Simplification && !a.boundingRect().intersects(b.boundingRect());
            const int bad = sampleMismatches(a, c, op, r, CkuvRectF(-1, -1, 102, 102), 40, apart);
            if (curves) {
                // A few samples may lie within the curves' 0.01 test grid.
                EXPECT_LE(bad, 6) << "round " << round << " op " << op;
                curveBad += bad;
            } else {
                EXPECT_EQ(bad, 0) << "round " << round << " op " << op;
                polygonBad += bad;
            }
        }
    }
    EXPECT_EQ(polygonBad, 0);
    EXPECT_LE(curveBad, 60);
}

#if !defined(_WIN32)
namespace bg = boost::geometry;
typedef bg::model::d2::point_xy<double> BPoint;
typedef bg::model::polygon<BPoint> BPolygon;
typedef bg::model::multi_polygon<BPolygon> BMulti;

// A star-shaped polygon: simple, with n corners at random radii.
std::vector<CkuvPointF> randomStar(std::mt19937 &rng, int n, double cx, double cy, double r)
{
    std::uniform_real_distribution<double> radius(0.3 * r, r), jitter(-0.4, 0.4);
    std::vector<CkuvPointF> pts;
    for (int i = 0; i < n; ++i) {
        const double a = (i + 0.5 + jitter(rng)) * 2 * kPi / n;
        const double q = radius(rng);
        pts.emplace_back(cx + q * std::cos(a), cy + q * std::sin(a));
    }
    return pts;
}

BPolygon toBoost(const std::vector<CkuvPointF> &pts)
{
    BPolygon p;
    for (const CkuvPointF &q : pts)
        bg::append(p.outer(), BPoint(q.x(), q.y()));
    bg::append(p.outer(), BPoint(pts[0].x(), pts[0].y()));
    bg::correct(p);
    return p;
}

TEST(PathClipper, RandomPolygonsMatchReferenceAreas)
{
    std::mt19937 rng(20261213);
    std::uniform_int_distribution<int> corners(3, 40);
    std::uniform_real_distribution<double> offset(-60, 60);
    int failures = 0, referenceFaults = 0;
    const int rounds = kuvtest::scaledRuns(3000);
    for (int round = 0; round < rounds && failures < 10; ++round) {
        const std::vector<CkuvPointF> a = randomStar(rng, corners(rng), 0, 0, 100);
        // Some rounds snap to integers so that vertices and edges coincide.
        std::vector<CkuvPointF> b = randomStar(rng, corners(rng), offset(rng), offset(rng), 100);
        std::vector<CkuvPointF> a2 = a;
        if (round % 4 == 0) {
            for (CkuvPointF &p : a2)
                p = CkuvPointF(std::round(p.x() / 20) * 20, std::round(p.y() / 20) * 20);
            for (CkuvPointF &p : b)
                p = CkuvPointF(std::round(p.x() / 20) * 20, std::round(p.y() / 20) * 20);
        }
        const BPolygon ba = toBoost(a2), bb = toBoost(b);
        if (!bg::is_valid(ba) || !bg::is_valid(bb))
            continue;
        const CkuvPath pa = polygonPath(a2), pb = polygonPath(b);
        BMulti ref[3];
        bg::intersection(ba, bb, ref[0]);
        bg::union_(ba, bb, ref[1]);
        bg::difference(ba, bb, ref[2]);
        // The reference rounds intersections to a grid (its sums of areas
        // miss by about 1e-6 of the whole); the results here must add up.
        const double areaA = bg::area(ba), areaB = bg::area(bb);
        // Where the reference contradicts itself (its intersection and
        // difference do not make up A, or its union and intersection A and B;
        // seen on 32-bit ARM) it cannot judge the round.
        const double refI = bg::area(ref[0]), refU = bg::area(ref[1]), refD = bg::area(ref[2]);
        const double refTol = 1e-5 * (areaA + areaB);
        if (std::fabs(refI + refD - areaA) > refTol || std::fabs(refU + refI - areaA - areaB) > refTol) {
            ++referenceFaults;
            continue;
        }
        double got[3];
        for (int op = 0; op < 3; ++op) {
            const CkuvPath r = CkuvPathClipper(pa, pb).clip(CkuvPathClipper::Operation(op));
            got[op] = std::fabs(signedArea(r));
            const double want = op == 0 ? refI : op == 1 ? refU : refD;
            if (std::fabs(got[op] - want) > 1e-5 * (areaA + areaB)) {
                ++failures;
                ADD_FAILURE() << "round " << round << " op " << op << ": area " << got[op] << ", reference " << want;
            }
        }
        const double tol = 1e-9 * (areaA + areaB);
        if (std::fabs(got[0] + got[2] - areaA) > tol || std::fabs(got[1] + got[0] - areaA - areaB) > tol) {
            ++failures;
            ADD_FAILURE() << "round " << round << ": areas do not add up: " << got[0] << " " << got[1] << " " << got[2];
        }
    }
    EXPECT_EQ(failures, 0);
    EXPECT_LE(referenceFaults, rounds / 100) << "the reference judged too few rounds";
}
#else
TEST(PathClipper, RandomPolygonsMatchReferenceAreas)
{
    GTEST_SKIP() << "compares with Boost.Geometry, which the Windows prefix lacks";
}
#endif

} // namespace

namespace {

// Shapes for random clips: polygons free and on coarse grids (shared edges,
// collinear runs, touching corners), curves, rectangles and ellipses in
// several subpaths, noisy rings of many edges, both fill rules.
CkuvPath randomCaseShape(std::mt19937 &rng)
{
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto real = [&rng](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    const int grid = pick(0, 2);
    auto coord = [&]() { return grid == 0 ? real(0, 100) : grid == 1 ? pick(0, 10) * 10.0 : pick(0, 40) * 2.5; };
    CkuvPath p;
    switch (pick(0, 3)) {
    case 0:
        for (int i = 0, n = pick(3, 40); i < n; ++i) {
            const double x = coord(), y = coord();
            i ? p.lineTo(x, y) : p.moveTo(x, y);
        }
        p.closeSubPath();
        break;
    case 1:
        p.moveTo(coord(), coord());
        for (int i = 0, n = pick(1, 8); i < n; ++i) {
            if (pick(0, 1)) {
                const double x1 = coord(), y1 = coord(), x2 = coord(), y2 = coord(), x3 = coord(), y3 = coord();
                p.cubicTo(x1, y1, x2, y2, x3, y3);
            } else {
                const double x = coord(), y = coord();
                p.lineTo(x, y);
            }
        }
        p.closeSubPath();
        break;
    case 2:
        for (int i = 0, n = pick(1, 4); i < n; ++i) {
            const double x = coord(), y = coord(), w = pick(1, 6) * 10.0, h = pick(1, 6) * 10.0;
            pick(0, 1) ? p.addRect(x, y, w, h) : p.addEllipse(CkuvRectF(x, y, w, h));
        }
        break;
    default: {
        const int n = pick(20, 300);
        const double cx = real(0, 100), cy = real(0, 100), r0 = real(20, 60);
        for (int i = 0; i < n; ++i) {
            const double a = i * 2 * kPi / n, r = r0 + real(-2, 2);
            i ? p.lineTo(cx + r * std::cos(a), cy + r * std::sin(a)) : p.moveTo(cx + r * std::cos(a), cy + r * std::sin(a));
        }
        p.closeSubPath();
    }
    }
    if (pick(0, 2) == 0)
        p.setFillRule(P::WindingFill);
    return p;
}

// Whether the clips of a with b go wrong, on every target whatever it
// rounds: each result agrees with the inputs at sample points, and the
// results agree with each other (intersection and union cover both inputs'
// areas once, difference and intersection the subject's).
bool clipsGoWrong(const CkuvPath &a, const CkuvPath &b, const std::string &name)
{
    CkuvPath r[4];
    for (int op = 0; op < 4; ++op)
        r[op] = CkuvPathClipper(a, op == CkuvPathClipper::Simplification ? CkuvPath() : b)
                    .clip(CkuvPathClipper::Operation(op));
    const CkuvPath simpleB = CkuvPathClipper(b, CkuvPath()).clip(CkuvPathClipper::Simplification);
    const CkuvRectF box = (a.boundingRect() | b.boundingRect()).adjusted(-1, -1, 1, 1);
    // At points off the grids, each result (under its own fill rule)
    // against the inputs and against the others.
    int wrong[4] = {}, inconsistent = 0;
    for (int x = 0; x < 50; ++x) {
        for (int y = 0; y < 50; ++y) {
            const CkuvPointF p(box.x() + (x + 0.3719) * box.width() / 50, box.y() + (y + 0.6173) * box.height() / 50);
            const bool inA = a.contains(p), inB = b.contains(p);
            bool in[4];
            for (int op = 0; op < 4; ++op) {
                in[op] = r[op].contains(p);
                wrong[op] += in[op] != expected(op, inA, op == CkuvPathClipper::Simplification ? false : inB);
            }
            const bool sa = in[CkuvPathClipper::Simplification], sb = simpleB.contains(p);
            const bool i = in[CkuvPathClipper::Intersection], u = in[CkuvPathClipper::Union],
                       d = in[CkuvPathClipper::Subtraction];
            inconsistent += (d || i) != sa || (d && i) || u != (sa || sb) || i != (sa && sb);
        }
    }
    // A few samples may lie within the curves' flattening.
    EXPECT_LE(inconsistent, 6) << name;
    bool bad = inconsistent > 6;
    for (int op = 0; op < 4; ++op) {
        EXPECT_LE(wrong[op], 6) << name << " op " << op;
        bad = bad || wrong[op] > 6;
    }
    return bad;
}

// Whether the clips of random case `seed` go wrong.
bool randomClipCaseFails(unsigned seed)
{
    std::mt19937 rng(seed);
    CkuvPath a = randomCaseShape(rng);
    const CkuvPath b = rng() % 6 == 0 ? a : randomCaseShape(rng);
    if (rng() % 6 == 0)
        a.addPath(randomCaseShape(rng));
    return clipsGoWrong(a, b, "case " + std::to_string(seed));
}

} // namespace

TEST(PathClipper, RandomClipsAgreeWithEachOtherAndWithSamples)
{
    // Beyond the first cases, those that once went wrong: a crossing found
    // through two outlines along one course (shared or overlapping edges,
    // a shape repeated in both paths) landed in two vertices a hair apart.
    const unsigned regressions[] = {345, 705, 1563, 1732, 2716};
    std::vector<unsigned> seeds(size_t(kuvtest::scaledRuns(320)));
    std::iota(seeds.begin(), seeds.end(), 0u);
    seeds.insert(seeds.end(), std::begin(regressions), std::end(regressions));
    int badCases = 0;
    for (unsigned seed : seeds)
        badCases += randomClipCaseFails(seed);
    EXPECT_EQ(badCases, 0);
}

namespace {

// One piece of a closed outline, from the end of the one before: a line or
// a cubic.
struct OutlinePiece {
    bool cubic;
    CkuvPointF c1, c2, to;
};

// The closed outline begun at the start of piece `first`.
CkuvPath outlineFrom(const std::vector<OutlinePiece> &pieces, std::size_t first)
{
    CkuvPath p;
    p.setFillRule(P::OddEvenFill);
    p.moveTo(pieces[(first + pieces.size() - 1) % pieces.size()].to);
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        const OutlinePiece &s = pieces[(first + k) % pieces.size()];
        s.cubic ? p.cubicTo(s.c1, s.c2, s.to) : p.lineTo(s.to);
    }
    return p;
}

} // namespace

// Two outlines that leave a shared vertex along one tangent, run within a
// hair of each other from there and cross near their lowest points, which
// lie half a pixel apart: that crossing is found however long the run
// together is searched, whichever outline is first and wherever each starts.
TEST(PathClipper, CurvesThatNearlyTouchClipAtEveryStart)
{
    const std::vector<OutlinePiece> a = {
        {true, CkuvPointF(-55.5, 10), CkuvPointF(-10, -55.5), CkuvPointF(10, 10)},
        {false, CkuvPointF(), CkuvPointF(), CkuvPointF(0, 0)},
    };
    const CkuvPointF low(-17.5610024, -19.9163444);
    const std::vector<OutlinePiece> m = {
        {true, CkuvPointF(-29.0112163, -19.9163444), CkuvPointF(-40.5026074, -11.4603619),
         CkuvPointF(-47.6764188, -7.7465904)},
        {false, CkuvPointF(), CkuvPointF(), CkuvPointF(10, 10)},
        {true, CkuvPointF(2.9414934, -13.1166091), CkuvPointF(-7.29319856, -19.9163444), low},
    };
    int badCases = 0;
    for (int swap = 0; swap < 2; ++swap) {
        const std::vector<OutlinePiece> &first = swap ? m : a, &second = swap ? a : m;
        for (std::size_t i = 0; i < first.size(); ++i)
            for (std::size_t j = 0; j < second.size(); ++j)
                badCases += clipsGoWrong(outlineFrom(first, i), outlineFrom(second, j),
                                         "swap " + std::to_string(swap) + " starts " + std::to_string(i) + ", " +
                                             std::to_string(j));
    }
    EXPECT_EQ(badCases, 0);
}

// A shape and the outline of another that ends at one of its vertices along
// the same tangent, where two lines of the outline run along one course
// from either side of a shared point: such lines do not cross.
TEST(PathClipper, LinesAlongOneCourseDoNotCross)
{
    CkuvPath a;
    a.setFillRule(P::OddEvenFill);
    a.moveTo(0, 0);
    a.cubicTo(-39.037587245473027, -11.999659372182464, 24.786158157873601, 27.52145050568177, -2.6503325459504836,
              -4.5460956168137372);
    CkuvPath m;
    m.setFillRule(P::OddEvenFill);
    m.moveTo(-16.1606735790876, 17.095340828312423);
    m.cubicTo(-16.1606735790876, 21.269198563204334, -13.64429488234623, 27.938211249795593, -6.8505607765829453,
              38.62320907820181);
    m.lineTo(-4.0651027203822556, 9.9946963068358148);
    m.cubicTo(-9.7318045045689594, 10.127188736539997, -16.1606735790876, 10.423941561584176, -16.1606735790876,
              17.095340828312423);
    m.moveTo(-4.0651027203822556, 9.9946963068358148);
    m.cubicTo(0.40038841075208431, 9.8902892297883707, 4.392588752807141, 9.887884604316989, 4.3925887528071437,
              6.9484508253295534);
    m.cubicTo(4.3925887528071463, 4.8952204223540452, 2.4447170925350825, 1.4089567636923199, -2.6503325459504836,
              -4.5460956168137372);
    m.lineTo(-4.0651027203822556, 9.9946963068358148);
    EXPECT_FALSE(clipsGoWrong(a, m, "a with m"));
    EXPECT_FALSE(clipsGoWrong(m, a, "m with a"));
}

namespace {

typedef std::vector<std::pair<long double, long double>> ExactPolygon;

ExactPolygon exactPolygon(const std::vector<CkuvPointF> &pts)
{
    ExactPolygon p;
    for (const CkuvPointF &q : pts)
        p.emplace_back(q.x(), q.y());
    return p;
}

long double exactArea(const ExactPolygon &p)
{
    long double a = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const auto &s = p[i], &e = p[(i + 1) % p.size()];
        a += s.first * e.second - e.first * s.second;
    }
    return a / 2;
}

// The area that two convex polygons share: the first cut by each edge of the
// second, in long double, free of any decision on where nearly parallel
// edges cross (an error there moves a corner of a sliver, not its area).
long double convexOverlap(ExactPolygon a, const ExactPolygon &b)
{
    const long double turn = exactArea(b) < 0 ? -1 : 1;
    for (std::size_t i = 0; i < b.size() && !a.empty(); ++i) {
        const auto &e1 = b[i], &e2 = b[(i + 1) % b.size()];
        auto side = [&](const std::pair<long double, long double> &p) {
            return turn * ((e2.first - e1.first) * (p.second - e1.second) - (e2.second - e1.second) * (p.first - e1.first));
        };
        ExactPolygon kept;
        for (std::size_t j = 0; j < a.size(); ++j) {
            const auto &p = a[j], &q = a[(j + 1) % a.size()];
            const long double sp = side(p), sq = side(q);
            if (sp >= 0)
                kept.push_back(p);
            if ((sp < 0 && sq > 0) || (sp > 0 && sq < 0)) {
                const long double t = sp / (sp - sq);
                kept.emplace_back(p.first + t * (q.first - p.first), p.second + t * (q.second - p.second));
            }
        }
        a.swap(kept);
    }
    return a.size() < 3 ? 0 : std::fabs(exactArea(a));
}

// Intersection, union and subtraction of two convex polygons by their areas,
// against the exact reference; a failure message per operation that misses
// by more than a millionth of both areas.
std::vector<std::string> convexClipFaults(const std::vector<CkuvPointF> &a, const std::vector<CkuvPointF> &b)
{
    const ExactPolygon ea = exactPolygon(a), eb = exactPolygon(b);
    const long double areaA = std::fabs(exactArea(ea)), areaB = std::fabs(exactArea(eb));
    const long double shared = convexOverlap(ea, eb);
    const long double want[3] = {shared, areaA + areaB - shared, areaA - shared};
    std::vector<std::string> faults;
    for (int op = 0; op < 3; ++op) {
        const double got = std::fabs(signedArea(CkuvPathClipper(polygonPath(a), polygonPath(b))
                                                    .clip(CkuvPathClipper::Operation(op))));
        if (std::fabs(got - double(want[op])) > 1e-6 * double(areaA + areaB))
            faults.push_back("op " + std::to_string(op) + ": area " + std::to_string(got) + ", exactly " +
                             std::to_string(double(want[op])));
    }
    return faults;
}

// The clips of a with b and of b with a against the exact areas.
void expectExactClipsBothWays(const std::vector<CkuvPointF> &a, const std::vector<CkuvPointF> &b,
                              const std::string &name)
{
    for (const std::string &fault : convexClipFaults(a, b))
        ADD_FAILURE() << name << ", " << fault;
    for (const std::string &fault : convexClipFaults(b, a))
        ADD_FAILURE() << name << " swapped, " << fault;
}

// Reverses p when asked and starts it at a random corner.
void startAnywhere(std::mt19937 &rng, std::vector<CkuvPointF> *p, bool reverse)
{
    if (reverse)
        std::reverse(p->begin(), p->end());
    std::rotate(p->begin(), p->begin() + std::ptrdiff_t(rng() % p->size()), p->end());
}

// Two rectangles on either side of one line, the second turned by a tiny
// angle about a point that both of their edges along that line hold, the
// pair then turned and moved at random.
std::pair<std::vector<CkuvPointF>, std::vector<CkuvPointF>> shallowRectangles(std::mt19937 &rng, double minAngle,
                                                                              double maxAngle)
{
    auto real = [&rng](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    const double w1 = real(40, 160), h1 = real(20, 100), w2 = real(40, 160), h2 = real(20, 100);
    const double x0 = real(10 - w2, w1 - 10);
    const double c = real(std::max(0.0, x0) + 2, std::min(w1, x0 + w2) - 2);
    const double theta = (rng() % 2 ? 1 : -1) * std::pow(10.0, real(std::log10(minAngle), std::log10(maxAngle)));
    const double phi = real(0, 2 * kPi), dx = real(-400, 400), dy = real(-400, 400);
    auto place = [&](double x, double y, double turn) {
        const double tx = c + (x - c) * std::cos(turn) - y * std::sin(turn), ty = (x - c) * std::sin(turn) + y * std::cos(turn);
        return CkuvPointF(dx + tx * std::cos(phi) - ty * std::sin(phi), dy + tx * std::sin(phi) + ty * std::cos(phi));
    };
    std::vector<CkuvPointF> a = {place(0, 0, 0), place(0, h1, 0), place(w1, h1, 0), place(w1, 0, 0)};
    std::vector<CkuvPointF> b = {place(x0, 0, theta), place(x0 + w2, 0, theta), place(x0 + w2, -h2, theta),
                                 place(x0, -h2, theta)};
    // Either way round, from any corner.
    for (std::vector<CkuvPointF> *p : {&a, &b})
        startAnywhere(rng, p, rng() % 2);
    return {a, b};
}

} // namespace

// Lines that cross at a tiny angle cross once, wherever rounding puts the
// place along them: no operand is lost. Against areas computed exactly.
TEST(PathClipper, LinesCrossingAtTinyAnglesKeepBothOperands)
{
    // The union of these lost the second rectangle (8,000 where 19,200).
    const std::vector<CkuvPointF> a = {{-280.57692789908106, 110.88321435354942},
                                       {-373.17742049185688, 148.63435700612715},
                                       {-342.97650636979472, 222.71475108034778},
                                       {-250.3760137770189, 184.96360842777005}};
    const std::vector<CkuvPointF> b = {{-238.5290699215094, 93.741246296446434},
                                       {-368.16975954119721, 146.59284603507086},
                                       {-398.37067366835856, 72.512451948342402},
                                       {-268.72998403847242, 19.660852234733596}};
    expectExactClipsBothWays(a, b, "the two rectangles");

    std::mt19937 rng(20261216);
    int badRounds = 0;
    for (int round = 0; round < kuvtest::scaledRuns(2000); ++round) {
        const auto pair = shallowRectangles(rng, 1e-15, 1e-5);
        const std::vector<std::string> faults = convexClipFaults(pair.first, pair.second);
        for (const std::string &fault : faults)
            ADD_FAILURE() << "round " << round << ", " << fault;
        badRounds += !faults.empty();
    }
    EXPECT_EQ(badRounds, 0);
}

namespace {

// Two quadrilaterals, turned and moved together, the second with a corner a
// hair (1e-14 to 1e-6) from a corner of the first or from an edge of it, and
// leaving it in any direction or along the first's edge to a tiny angle.
// Both run the same way round, so that the union of two that do not overlap
// (the first followed by the second) counts both areas with one sign.
std::pair<std::vector<CkuvPointF>, std::vector<CkuvPointF>> cornersAHairApart(std::mt19937 &rng, int kind)
{
    auto real = [&rng](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    auto tiny = [&]() { return (rng() % 2 ? 1 : -1) * std::pow(10.0, real(-14, -6)); };
    const double w1 = real(40, 160), h1 = real(20, 100);
    std::vector<CkuvPointF> a = {{0, 0}, {w1, 0}, {w1, h1}, {0, h1}};
    const CkuvPointF corner = kind == 1 ? CkuvPointF(real(5, w1 - 5), tiny()) : CkuvPointF(tiny(), tiny());
    const double dir = kind == 2 ? (rng() % 4) * kPi / 2 + tiny() : real(0, 2 * kPi);
    const double w2 = real(40, 160), h2 = real(20, 100), skew = real(-0.5, 0.5);
    auto at = [&](double u, double v) {
        return CkuvPointF(corner.x() + u * std::cos(dir) - v * std::sin(dir + skew),
                          corner.y() + u * std::sin(dir) + v * std::cos(dir + skew));
    };
    std::vector<CkuvPointF> b = {at(0, 0), at(w2, 0), at(w2, h2), at(0, h2)};
    const double phi = real(0, 2 * kPi), dx = real(-400, 400), dy = real(-400, 400);
    const bool clockwise = rng() % 2;
    for (std::vector<CkuvPointF> *p : {&a, &b}) {
        for (CkuvPointF &q : *p)
            q = CkuvPointF(dx + q.x() * std::cos(phi) - q.y() * std::sin(phi), dy + q.x() * std::sin(phi) + q.y() * std::cos(phi));
        startAnywhere(rng, p, (exactArea(exactPolygon(*p)) < 0) != clockwise);
    }
    return {a, b};
}

} // namespace

// Outlines whose corners lie a hair apart, or a corner a hair from an edge:
// two edges that cross within the merge distance of their ends meet in one
// vertex, and an edge just longer than that distance is still decided.
// Against areas computed exactly.
TEST(PathClipper, CornersAHairApartClipExactly)
{
    // Corners 3e-9 apart, beyond the merge distance, where the edges that
    // leave them cross within it: the intersection was lost (0 where 1,625.8).
    const std::vector<CkuvPointF> a = {{-141.1306879467738, 289.49407389029068},
                                       {-65.605279647809425, 324.22730065804819},
                                       {-106.17569560026763, 412.44534184829524},
                                       {-181.70110389923201, 377.71211508053773}};
    const std::vector<CkuvPointF> b = {{37.765942330709464, 370.13617368333115},
                                       {-32.765744677952341, 427.54541852032571},
                                       {-136.13696666082001, 381.63654549664489},
                                       {-65.605279652158202, 324.22730065965033}};
    expectExactClipsBothWays(a, b, "the two corners");

    std::mt19937 rng(20261218);
    int badRounds = 0;
    for (int round = 0; round < kuvtest::scaledRuns(6000); ++round) {
        const int kind = round % 3;
        const auto pair = cornersAHairApart(rng, kind);
        const std::vector<std::string> faults = convexClipFaults(pair.first, pair.second);
        for (const std::string &fault : faults)
            ADD_FAILURE() << "round " << round << " (corners " << (kind == 0 ? "near" : kind == 1 ? "on an edge" : "along")
                          << "), " << fault;
        badRounds += !faults.empty();
    }
    EXPECT_EQ(badRounds, 0);
}

namespace {

// The area a path's outlines enclose, each counted with its orientation, from
// its lines and cubics themselves (Gauss-Legendre on three points integrates
// a cubic's x·y' − y·x' exactly).
double exactPathArea(const CkuvPath &path)
{
    double area = 0;
    CkuvPointF start, last;
    const int n = path.elementCount();
    auto closeAt = [&area](const CkuvPointF &a, const CkuvPointF &b) { area += a.x() * b.y() - b.x() * a.y(); };
    for (int i = 0; i < n; ++i) {
        const CkuvPath::Element &e = path.elementAt(i);
        const CkuvPointF p(e.x, e.y);
        if (e.type == P::MoveToElement) {
            closeAt(last, start);
            start = last = p;
        } else if (e.type == P::CurveToElement && i + 2 < n) {
            const CkuvPointF c[4] = {last, p, CkuvPointF(path.elementAt(i + 1).x, path.elementAt(i + 1).y),
                                     CkuvPointF(path.elementAt(i + 2).x, path.elementAt(i + 2).y)};
            const double nodes[3] = {0.5 - std::sqrt(0.15), 0.5, 0.5 + std::sqrt(0.15)};
            const double weights[3] = {5.0 / 18, 8.0 / 18, 5.0 / 18};
            for (int k = 0; k < 3; ++k) {
                const double t = nodes[k], u = 1 - t;
                const double b[4] = {u * u * u, 3 * u * u * t, 3 * u * t * t, t * t * t};
                const double d[3] = {3 * u * u, 6 * u * t, 3 * t * t};
                double x = 0, y = 0, dx = 0, dy = 0;
                for (int j = 0; j < 4; ++j) {
                    x += b[j] * c[j].x();
                    y += b[j] * c[j].y();
                }
                for (int j = 0; j < 3; ++j) {
                    dx += d[j] * (c[j + 1].x() - c[j].x());
                    dy += d[j] * (c[j + 1].y() - c[j].y());
                }
                area += weights[k] * (x * dy - y * dx);
            }
            last = c[3];
            i += 2;
        } else {
            closeAt(last, p);
            last = p;
        }
    }
    closeAt(last, start);
    return area / 2;
}

} // namespace

namespace {

// A path from text such as "M 0 0 L 10 0 C 10 5 5 10 0 10 Z".
CkuvPath pathFromText(const std::string &text)
{
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    CkuvPath path;
    std::string op;
    double v[6];
    while (in >> op) {
        if (op == "Z") {
            path.closeSubPath();
            continue;
        }
        const int count = op == "C" ? 6 : 2;
        for (int i = 0; i < count; ++i)
            in >> v[i];
        if (op == "M")
            path.moveTo(v[0], v[1]);
        else if (op == "L")
            path.lineTo(v[0], v[1]);
        else
            path.cubicTo(v[0], v[1], v[2], v[3], v[4], v[5]);
    }
    return path;
}

// What is wrong with the clips of a and b by their areas (empty when
// nothing): intersection and union must make up both operands, intersection
// and difference the first, and the union hold the larger operand, up to
// what joining points within 1e-8 of the largest coordinate of each other
// may move along the outlines.
std::string curvedAreaFault(const CkuvPath &a, const CkuvPath &b)
{
    double scale = 0, perimeter = 0;
    for (const CkuvPath *path : {&a, &b}) {
        CkuvPointF last;
        for (int i = 0; i < path->elementCount(); ++i) {
            const CkuvPath::Element &e = path->elementAt(i);
            if (e.type == P::CurveToElement) // its end, three elements on, is the corner
                continue;
            if (e.type == P::CurveToDataElement && path->elementAt(i - 1).type == P::CurveToElement)
                continue;
            const CkuvPointF corner(e.x, e.y);
            scale = std::max(scale, std::max(std::fabs(e.x), std::fabs(e.y)));
            if (e.type != P::MoveToElement)
                perimeter += std::hypot(corner.x() - last.x(), corner.y() - last.y());
            last = corner;
        }
    }
    const double areaA = std::fabs(exactPathArea(a)), areaB = std::fabs(exactPathArea(b));
    double got[3];
    for (int op = 0; op < 3; ++op)
        got[op] = std::fabs(exactPathArea(CkuvPathClipper(a, b).clip(CkuvPathClipper::Operation(op))));
    const double tolerance = 1e-8 * scale * perimeter;
    if (std::fabs(got[0] + got[1] - areaA - areaB) <= tolerance && std::fabs(got[0] + got[2] - areaA) <= tolerance &&
        got[1] >= std::max(areaA, areaB) - tolerance)
        return std::string();
    std::ostringstream out;
    out.precision(17);
    out << "intersection " << got[0] << ", union " << got[1] << ", difference " << got[2] << " of areas " << areaA
        << " and " << areaB;
    return out.str();
}

} // namespace

// The same corners a hair apart with one edge of each outline bowed outwards
// into a cubic: a crossing that the curve search finds at an end of both
// curves or lines joins those ends, which lie within the crossing tolerance
// of each other but beyond the merge distance, and the crossings of their
// edges within that tolerance of them join them too.
TEST(PathClipper, CurvedCornersAHairApartMakeUpTheAreas)
{
    // Corners 1e-7 to 5e-7 apart, one of them leaving along an edge of the
    // other outline: the corners were joined, or a curve into one was cut at
    // the other, the crossings of the edges beside them were not, and the
    // outline folded back on itself there (union 6,577.7 where 14,561.2;
    // difference 5.3 where 4,030.7).
    // Then: a curve into a corner that meets the course of a line a hair
    // beyond the line's end, which was cut there as if the two crossed
    // (union 1,905.3 where 14,450.6); and corners joined where the lines
    // leaving them run beside each other to a tiny angle, so that the moved
    // line passed a corner of the other outline on its far side
    // (intersection 1,178.7 where about 2,368).
    const struct {
        const char *a, *b;
    } cases[] = {
        {"M 64.025025701873133 -365.48082332359166 L 86.260303225647007 -411.89003571047397 C 119.3159455105959 "
         "-408.01475717473807 147.71035736706764 -394.41061275423419 171.4435387950623 -371.07760244896224 L "
         "149.20826127128842 -324.66839006207994 Z",
         "M 281.32427861119857 -318.43226286151724 C 287.80581213275758 -291.39954116409228 280.95837681348274 "
         "-268.32165540653978 260.78197265337394 -249.19860558885983 L 150.90123271523319 -301.8439451967829 L "
         "171.44353867305776 -371.07760246944031 Z"},
        {"M 373.09693818474739 101.41710228993475 L 449.73750126479399 85.027746197763221 C 458.80348917204509 "
         "99.051528804194206 462.06774948774688 114.31599357195489 459.53028221189936 130.82114050104531 L "
         "382.88971913185276 147.21049659321682 Z",
         "M 499.09375769161272 164.06214572824638 L 403.90611939096374 175.27554696005103 C 389.22101082642325 "
         "152.4978899282967 378.95128376797777 127.87840844703038 373.0969382156274 101.41710251625209 L "
         "468.28457651627645 90.203701284447448 Z"},
        {"M 167.05759870410816 286.29741254694522 L 272.8976196875056 297.85088521073015 L 263.0852191545132 "
         "387.74114665262533 C 226.6548127120721 394.42866480673308 191.37480571760628 390.5775072521381 "
         "157.24519817111576 376.1876739888404 Z",
         "M 182.65913797428473 143.37353606140942 L 270.82345931602072 118.73527922371628 L 255.22192009660915 "
         "261.65915571990826 C 227.89645740009252 277.2527729047593 198.50835028618053 285.46552518399034 "
         "167.0575987548732 286.29741255760138 Z"},
        {"M 189.84387306311189 158.52616286693012 C 180.97596774278529 149.89903888061878 175.17988896316461 "
         "139.55129378649087 172.45563672424987 127.48292758454647 L 300.8935610018417 55.541038735126676 L "
         "318.28179734070375 86.584274017510324 Z",
         "M 205.218324276244 210.4561619166916 L 172.45563684170361 127.48292747151595 C 214.74558668675795 "
         "126.02976461026424 257.04444284275291 124.91434669733322 299.35220530968849 124.13667373272285 L "
         "332.11489274422883 207.10990817789852 Z"},
        {"M -107.57281713948609 -89.083958859439349 L -192.15222270279637 -165.02098348820206 L -238.43346274296721 "
         "-113.47248273422534 L -153.85405717965693 -37.535458105462624 C -133.6505638993136 -50.429935565198598 "
         "-118.22348388592332 -67.612769149857499 -107.57281713948609 -89.083958859439349 Z",
         "M -131.92038040347174 -96.984382655652382 L -193.78925230938825 -164.83106504846879 L -215.72292877544717 "
         "-105.38214084202035 C -201.11757411910739 -77.279174114854612 -180.49461681713521 -54.663613317249144 "
         "-153.85405686953069 -37.535458449203936 Z"},
        {"M -149.54254920384102 153.19719160251816 L -128.39713491511077 153.54490505731448 L "
         "-129.9368659749266 247.18019786502018 C -137.07368741920263 252.43710147095166 -144.12215884877938 "
         "252.32119698601957 -151.08228026365686 246.83248441022386 Z",
         "M -151.08228026154615 246.83248445936596 L -196.21554742703117 365.61308564121248 L "
         "-267.21004325413617 310.00533181922304 C -273.80532844226724 262.18932157876333 -258.7609060537722 "
         "222.59578785148122 -222.07677608865112 191.22473063737652 Z"},
        {"M 17.251549392274597 -38.899200536048895 L -1.6466601607457214 -4.8718657937510415 L "
         "-129.25487186413545 -75.743320867166744 L -110.35666231111514 -109.7706556094646 C "
         "-49.408389679767637 -119.29908700323143 -6.8723191119710556 -95.6752686454262 17.251549392274597 "
         "-38.899200536048895 Z",
         "M -110.35666229597479 -109.77065563659885 L -153.6340000478167 -103.17962850852778 L "
         "-164.60629937283113 -131.69117320706437 C -152.09049409021489 -146.42926073480939 "
         "-137.66471483960092 -148.62626977749974 -121.32896162098922 -138.28220033513543 Z"},
        {"M -263.54055147766582 -13.632460461133125 C -281.94457272382874 -5.6226091255004231 "
         "-295.56073699418022 7.395178279318829 -304.38904428872036 25.420901753324632 L -275.20843568021178 "
         "55.942829018413761 L -234.35994286915724 16.889466803956005 Z",
         "M -323.55876321969299 -88.533180637874239 L -353.69608696504559 -26.152593376275696 L "
         "-275.20843604375068 55.942829366030516 C -254.25537831356868 40.418829436147064 -244.20960373178448 "
         "19.625300348947551 -245.07111229839799 -6.4377578955680193 Z"},
        {"M -29.928686540932524 338.5872846530599 C -41.593262012028447 349.00656604922699 -54.769904302684203 "
         "356.9025411647313 -69.458613412899794 362.27520999957272 L -105.0397454950465 302.8981422043077 L "
         "-65.509818623079241 279.21021685779488 Z",
         "M -65.50981867005359 279.21021689424634 C -39.086488878988852 263.32134048194644 -12.63892881580313 "
         "247.47289906007927 13.832861519503581 231.66489262864485 L 49.204574652566301 269.29575335872215 L "
         "-30.138105536990871 316.84107762432365 Z"},
        {"M -123.35638605290583 -224.86699077578794 C -137.30442553132312 -217.00681684735866 "
         "-150.83521934599219 -217.66925082403608 -163.94876749691298 -226.85429270582026 L "
         "-160.64673006084342 -294.30129767357869 L -120.05434861683628 -292.31399574354634 Z",
         "M -157.6689521431995 -355.12501811183694 L -115.80758953232991 -361.25377391736413 L "
         "-122.08740489952396 -232.98304851195709 C -134.60064668435163 -221.10074162301254 "
         "-148.55443422130816 -219.05782302117015 -163.94876751039354 -226.85429270642993 Z"},
        {"M -19.292277768819119 399.79491105642381 C -23.954866802365512 391.29912295010359 "
         "-25.652042352939649 382.24733140141791 -24.383804420541537 372.63953641036687 L 23.955351986237744 "
         "363.57613344226854 L 29.046878637960162 390.73150808832548 Z",
         "M -93.878303962865758 385.66948356370955 L -83.172110440770098 301.88196780490443 C "
         "-60.697856271891638 293.85548731658679 -37.53302309819275 289.51217160013124 -13.677610919673445 "
         "288.85202065553779 L -24.383804441769104 372.63953641434296 Z"},
        {"M -190.63347938264837 207.96688220229362 L -191.64393906738795 167.2238975366115 L "
         "-252.69218126857143 168.73794438601848 L -251.68172158383186 209.4809290517006 C -231.21627772425353 "
         "213.65471155907986 -210.86686365719237 213.15002927594418 -190.63347938264837 207.96688220229362 Z",
         "M -188.11651132392055 309.45414903173076 L -191.64393906007572 167.22389730781347 C "
         "-215.98742881692147 172.86693960573291 -239.90002018140254 179.96220370089975 -263.38171315351894 "
         "188.50968959331399 L -259.85428541736371 330.73994131723128 Z"},
    };
    for (const auto &c : cases) {
        const CkuvPath a = pathFromText(c.a), b = pathFromText(c.b);
        for (int swap = 0; swap < 2; ++swap) {
            const std::string fault = swap ? curvedAreaFault(b, a) : curvedAreaFault(a, b);
            EXPECT_EQ(fault, "") << (swap ? c.b : c.a);
        }
    }

    std::mt19937 rng(20261219);
    int badRounds = 0;
    for (int round = 0; round < kuvtest::scaledRuns(6000); ++round) {
        const auto pair = cornersAHairApart(rng, round % 3);
        CkuvPath paths[2];
        for (int k = 0; k < 2; ++k) {
            const std::vector<CkuvPointF> &pts = k ? pair.second : pair.first;
            const double outwards = (exactArea(exactPolygon(pts)) > 0 ? 1 : -1) *
                                    std::uniform_real_distribution<double>(0, 0.3)(rng);
            const std::size_t bowed = rng() % 4;
            paths[k].moveTo(pts[0]);
            for (std::size_t i = 0; i < 4; ++i) {
                const CkuvPointF &from = pts[i], &to = pts[(i + 1) % 4];
                const double dx = to.x() - from.x(), dy = to.y() - from.y();
                if (i != bowed) {
                    paths[k].lineTo(to);
                    continue;
                }
                const double nx = dy * outwards, ny = -dx * outwards;
                paths[k].cubicTo(CkuvPointF(from.x() + dx / 3 + nx, from.y() + dy / 3 + ny),
                                 CkuvPointF(from.x() + 2 * dx / 3 + nx, from.y() + 2 * dy / 3 + ny), to);
            }
            paths[k].closeSubPath();
        }
        const std::string fault = curvedAreaFault(paths[0], paths[1]);
        if (!fault.empty())
            ADD_FAILURE() << "round " << round << ": " << fault;
        badRounds += !fault.empty();
    }
    EXPECT_EQ(badRounds, 0);
}

// Curves that cross at a tiny angle (1e-14 to 1e-5 rad): two shapes on
// either side of one cubic, the second's reaching beyond the first's at
// both ends and turned by a tiny angle about a point of the first's, share
// only a sliver, so their union has about both areas and their intersection
// about none. The curves run within the search's tolerance of each other
// for many units about the crossing, below 1e-9 rad for their whole length.
// Against the sliver's area integrated exactly.
TEST(PathClipper, CurvesCrossingAtTinyAnglesKeepBothOperands)
{
    std::mt19937 rng(20261217);
    auto real = [&rng](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    int badRounds = 0;
    for (int round = 0; round < kuvtest::scaledRuns(600); ++round) {
        // The cubic stays within 20 of the x axis from t = 0 to 1, and
        // within 50 from -0.3 to 1.3: neither outline crosses itself.
        const double w = real(60, 160), k1 = real(-25, 25), k2 = real(-25, 25), h1 = real(40, 100),
                     h2 = real(60, 120);
        // The cubic's point at t (its x runs evenly with t), and the control
        // points of its piece from t0 to t1 (by its polar form).
        auto polar = [&](double r, double s, double t) {
            double x[4] = {0, w / 3, 2 * w / 3, w}, y[4] = {0, k1, k2, 0};
            const double at[3] = {r, s, t};
            for (int level = 0; level < 3; ++level) {
                for (int j = 0; j < 3 - level; ++j) {
                    x[j] += at[level] * (x[j + 1] - x[j]);
                    y[j] += at[level] * (y[j + 1] - y[j]);
                }
            }
            return std::make_pair(x[0], y[0]);
        };
        const double tc = real(0.2, 0.8);
        const std::pair<double, double> pivot = polar(tc, tc, tc);
        const double theta = (rng() % 2 ? 1 : -1) * std::pow(10.0, real(-14, -5));
        const double phi = real(0, 2 * kPi), dx = real(-400, 400), dy = real(-400, 400);
        auto place = [&](const std::pair<double, double> &p, double turn) {
            const double x = p.first - pivot.first, y = p.second - pivot.second;
            const double tx = pivot.first + x * std::cos(turn) - y * std::sin(turn),
                         ty = pivot.second + x * std::sin(turn) + y * std::cos(turn);
            return CkuvPointF(dx + tx * std::cos(phi) - ty * std::sin(phi), dy + tx * std::sin(phi) + ty * std::cos(phi));
        };
        auto shape = [&](double t0, double t1, double h, double turn) {
            CkuvPath p;
            const std::pair<double, double> start = polar(t0, t0, t0), end = polar(t1, t1, t1);
            p.moveTo(place(start, turn));
            p.cubicTo(place(polar(t0, t0, t1), turn), place(polar(t0, t1, t1), turn), place(end, turn));
            p.lineTo(place({end.first, h}, turn));
            p.lineTo(place({start.first, h}, turn));
            p.closeSubPath();
            return p;
        };
        const CkuvPath a = shape(0, 1, h1, 0), b = shape(-0.3, 1.3, -h2, theta);
        const double areaA = std::fabs(exactPathArea(a)), areaB = std::fabs(exactPathArea(b));
        // The sliver: where the turned curve g lies above the curve f, over
        // the first shape's width. g − f at x is theta·((x − px) + f'(x)·(f(x)
        // − py)) up to theta², a polynomial of degree 5 in t, which three
        // Gauss-Legendre points integrate exactly between its sign changes.
        auto gap = [&](long double t) {
            const long double u = 1 - t, y = 3 * u * u * t * k1 + 3 * u * t * t * k2;
            const long double slope = ((3 * u * u - 6 * u * t) * k1 + (6 * u * t - 3 * t * t) * k2) / w;
            return (long double)theta * ((w * t - pivot.first) + slope * (y - pivot.second));
        };
        std::vector<long double> cuts = {0};
        for (int i = 0; i < 1000; ++i) {
            long double lo = i / 1000.0L, hi = (i + 1) / 1000.0L;
            if ((gap(lo) > 0) == (gap(hi) > 0))
                continue;
            for (int k = 0; k < 70; ++k) {
                const long double mid = (lo + hi) / 2;
                ((gap(mid) > 0) == (gap(lo) > 0) ? lo : hi) = mid;
            }
            cuts.push_back((lo + hi) / 2);
        }
        cuts.push_back(1);
        long double shared = 0;
        for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
            const long double l = cuts[i], r = cuts[i + 1];
            if (gap((l + r) / 2) <= 0)
                continue;
            const long double nodes[3] = {0.5L - std::sqrt(0.15L), 0.5L, 0.5L + std::sqrt(0.15L)};
            const long double weights[3] = {5.0L / 18, 8.0L / 18, 5.0L / 18};
            for (int k = 0; k < 3; ++k)
                shared += weights[k] * (r - l) * w * gap(l + nodes[k] * (r - l));
        }
        const double want[3] = {double(shared), double(areaA + areaB - shared), double(areaA - shared)};
        // Pieces within 1e-8 of the largest coordinate of each other are
        // taken for one: a sliver that thin along the curve is all that may
        // be missed.
        const double scale = std::max(std::fabs(dx), std::fabs(dy)) + 200;
        const double tolerance = 1e-8 * scale * 2 * w;
        bool bad = false;
        for (int op = 0; op < 3; ++op) {
            const double got = std::fabs(exactPathArea(CkuvPathClipper(a, b).clip(CkuvPathClipper::Operation(op))));
            if (std::fabs(got - want[op]) > tolerance) {
                ADD_FAILURE() << "round " << round << " angle " << theta << " op " << op << ": area " << got
                              << ", exactly " << want[op];
                bad = true;
            }
        }
        badRounds += bad;
    }
    EXPECT_EQ(badRounds, 0);
}
