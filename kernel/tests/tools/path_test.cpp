/*
 * Checks how a vector path records its elements and answers geometric questions about them:
 * bounds, containment, intersection, reversal and flattening to polygons. Most tests build a path
 * with moves, lines, curves, arcs or whole shapes, then compare the stored element list or a query
 * result with values worked out by hand. The helpers at the top compare element lists, measure the
 * distance from an ellipse and build small paths. Tests share no state, but inside a test the
 * order of calls often matters, since later steps extend the same path and rely on its current
 * position, subpath start, fill rule or cached bounds.
 */
#include "kernel/tests/kuvtestsupport.h"
#include "kernel/tools/kuvbezier.h"
#include "kernel/tools/kuvmatrix.h"
#include "kernel/tools/kuvpath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Zarvik;

namespace {

typedef CkuvPathData P;

// One expected path element. Curves take three of these: the first control point as
// CurveToElement, then the second control point and the end point as CurveToDataElement.
struct ElementSpec {
    double x, y;
    int type;
};

// Coordinates match within 1e-9, so a test that needs an exact value has to compare it separately.
void expectElements(const CkuvPath &path, std::initializer_list<ElementSpec> expected)
{
    // A wrong count stops here, before elementAt could be given an index past the end. The ASSERT
    // leaves only this helper; the calling test goes on.
    ASSERT_EQ(path.elementCount(), int(expected.size()));
    int i = 0;
    for (const ElementSpec &e : expected) {
        EXPECT_NEAR(path.elementAt(i).x, e.x, 1e-9) << "element " << i;
        EXPECT_NEAR(path.elementAt(i).y, e.y, 1e-9) << "element " << i;
        EXPECT_EQ(path.elementAt(i).type, e.type) << "element " << i;
        ++i;
    }
}

// How far a point lies off the ellipse inscribed in r, relative to its radii.
double offEllipse(const CkuvRectF &r, const CkuvPointF &p)
{
    const double a = r.width() / 2, b = r.height() / 2;
    // Moves the centre to the origin and divides by the radii, which turns the ellipse into the
    // unit circle. For r = (0, 0, 100, 50) and p = (100, 25), u is (100 - 0 - 50) / 50 = 1 and v
    // is 0, so the result is 0. The rectangle needs a non-zero width and height.
    const double u = (p.x() - r.x() - a) / a, v = (p.y() - r.y() - b) / b;
    return std::fabs(std::sqrt(u * u + v * v) - 1);
}

CkuvPath rectPath(double x, double y, double w, double h)
{
    CkuvPath p;
    p.addRect(x, y, w, h);
    return p;
}

// Open subpaths: a move to the first point of each list, lines to the rest.
CkuvPath openPath(std::initializer_list<std::initializer_list<CkuvPointF>> subpaths)
{
    CkuvPath p;
    for (const auto &points : subpaths) {
        // Reset for each list, so that each list opens its own subpath instead of continuing the
        // one before.
        bool first = true;
        for (const CkuvPointF &q : points) {
            if (first)
                p.moveTo(q);
            else
                p.lineTo(q);
            first = false;
        }
    }
    return p;
}

} // namespace

TEST(Path, NewPathAndMoves)
{
    CkuvPath p;
    // A fresh path already counts one element, the implied start at the origin, so it is not
    // empty, yet it is not valid either because nothing is drawn.
    EXPECT_EQ(p.elementCount(), 1);
    EXPECT_FALSE(p.isEmpty());
    EXPECT_FALSE(p.isValid());
    EXPECT_EQ(p.boundingRect(), CkuvRectF());
    EXPECT_EQ(p.fillRule(), P::OddEvenFill);
    p.moveTo(1, 1);
    // A move straight after another move replaces it, which leaves one element rather than two.
    p.moveTo(2, 3);
    expectElements(p, {{2, 3, P::MoveToElement}});
    EXPECT_EQ(p.currentPosition(), CkuvPointF(2, 3));
    // A line to the current position is dropped, so the count stays at 1.
    p.lineTo(2, 3);
    EXPECT_EQ(p.elementCount(), 1);
    p.lineTo(5, 3);
    // The quadratic is stored as a cubic whose control points lie two thirds of the way from each
    // end to the single control point: 5 + 2/3 * (8 - 5) = 7 for the first, and 6 + 2/3 * (3 - 6)
    // = 4 for the second.
    p.quadTo(CkuvPointF(8, 3), CkuvPointF(8, 6));
    expectElements(p, {{2, 3, P::MoveToElement},
                       {5, 3, P::LineToElement},
                       {7, 3, P::CurveToElement},
                       {8, 4, P::CurveToDataElement},
                       {8, 6, P::CurveToDataElement}});
    // Curves whose points all coincide with the current position add nothing, just like the
    // zero-length line above.
    p.cubicTo(CkuvPointF(8, 6), CkuvPointF(8, 6), CkuvPointF(8, 6));
    p.quadTo(CkuvPointF(8, 6), CkuvPointF(8, 6));
    EXPECT_EQ(p.elementCount(), 5);
    EXPECT_TRUE(p.isValid());
}

TEST(Path, ClosingAndRectangles)
{
    CkuvPath p;
    p.addRect(0, 0, 10, 5);
    p.addRect(20, 20, 2, 2);
    expectElements(p, {{0, 0, P::MoveToElement},
                       {10, 0, P::LineToElement},
                       {10, 5, P::LineToElement},
                       {0, 5, P::LineToElement},
                       {0, 0, P::LineToElement},
                       {20, 20, P::MoveToElement},
                       {22, 20, P::LineToElement},
                       {22, 22, P::LineToElement},
                       {20, 22, P::LineToElement},
                       {20, 20, P::LineToElement}});
    // Each rectangle already ends with a line back to its corner, so closing finds the subpath
    // closed and adds no element.
    p.closeSubPath();
    EXPECT_EQ(p.elementCount(), 10);

    // A last point fuzzily at the start is snapped onto it.
    CkuvPath q;
    q.moveTo(1, 1);
    q.lineTo(5, 1);
    q.lineTo(1 + 1e-13, 1);
    q.closeSubPath();
    expectElements(q, {{1, 1, P::MoveToElement}, {5, 1, P::LineToElement}, {1, 1, P::LineToElement}});
    // Compared exactly, because the 1e-9 tolerance of expectElements would also accept the
    // unsnapped 1 + 1e-13.
    EXPECT_EQ(q.elementAt(2).x, 1.0);

    CkuvPolygonF poly;
    // The last point is repeated on purpose: lineTo would drop it, while addPolygon stores it.
    poly << CkuvPointF(0, 0) << CkuvPointF(3, 0) << CkuvPointF(3, 0);
    CkuvPath fromPolygon;
    fromPolygon.addPolygon(poly);
    EXPECT_EQ(fromPolygon.elementCount(), 3); // no duplicate test
    fromPolygon.addPolygon(CkuvPolygonF());
    EXPECT_EQ(fromPolygon.elementCount(), 3);
}

TEST(Path, Ellipses)
{
    CkuvPath p;
    p.addEllipse(CkuvRectF(0, 0, 20, 10));
    // One move and four curves of three elements each: 1 + 4 * 3 = 13.
    ASSERT_EQ(p.elementCount(), 13);
    EXPECT_EQ(p.pointAt(0), CkuvPointF(20, 5));
    EXPECT_EQ(p.pointAt(3), CkuvPointF(10, 10)); // clockwise: the bottom first
    EXPECT_EQ(p.pointAt(12), CkuvPointF(20, 5));
    const CkuvRectF b = p.boundingRect();
    EXPECT_NEAR(b.x(), 0, 1e-9);
    EXPECT_NEAR(b.width(), 20, 1e-9);
    EXPECT_NEAR(b.height(), 10, 1e-9);

    CkuvPath none;
    // A null rectangle adds nothing, so only the implied start element is counted.
    none.addEllipse(CkuvRectF(5, 5, 0, 0));
    EXPECT_EQ(none.elementCount(), 1);
}

TEST(Path, ArcPoints)
{
    const CkuvRectF r(0, 0, 100, 50);
    const struct {
        double angle;
        // Angles are in degrees and run counter-clockwise on a y axis that points down, so 90 is
        // the top of the ellipse. Values outside 0 to 360 wrap: -90 lands where 270 does, and 450
        // where 90 does.
        CkuvPointF at;
    } exact[] = {{0, {100, 25}}, {90, {50, 0}}, {180, {0, 25}}, {270, {50, 50}}, {-90, {50, 50}}, {450, {50, 0}}};
    for (const auto &c : exact) {
        CkuvPath p;
        p.arcMoveTo(r, c.angle);
        EXPECT_NEAR(p.currentPosition().x(), c.at.x(), 1e-9) << c.angle;
        EXPECT_NEAR(p.currentPosition().y(), c.at.y(), 1e-9) << c.angle;
    }
    CkuvPath p;
    p.arcMoveTo(r, 45);
    // At 45 degrees only the position on the ellipse and the quadrant are checked: right of the
    // centre x of 50 and above the centre y of 25.
    EXPECT_LT(offEllipse(r, p.currentPosition()), 1e-3);
    EXPECT_GT(p.currentPosition().x(), 50);
    EXPECT_LT(p.currentPosition().y(), 25);
    CkuvPath empty;
    empty.arcMoveTo(CkuvRectF(7, 7, 0, 0), 30);
    // A null rectangle yields the origin, not its own position of (7, 7).
    EXPECT_EQ(empty.currentPosition(), CkuvPointF(0, 0));
}

TEST(Path, ArcSweeps)
{
    const CkuvRectF r(10, 20, 100, 50);
    const struct {
        double start, sweep;
        // Arcs are split at multiples of 90 degrees. Starting at 30 and sweeping -200 runs 30 to
        // 0, 0 to -90 and -90 to -170, hence three curves. A sweep is limited to one full turn, so
        // 400 from 10 counts as 360 and ends in a fifth piece from 360 to 370.
        int curves;
    } cases[] = {{0, 90, 1},    {45, 90, 2},   {30, -200, 3}, {0, 360, 4},   {0, -360, 4},
                 {10, 400, 5},  {90, -90, 1},  {-45, 30, 1},  {200, 10, 1}, {0, 720, 4}};
    for (const auto &c : cases) {
        CkuvPath p;
        // Moving to the arc's start first keeps arcTo from adding a connecting line, which would
        // break the count of 1 + 3 * curves.
        p.arcMoveTo(r, c.start);
        p.arcTo(r, c.start, c.sweep);
        ASSERT_EQ(p.elementCount(), 1 + 3 * c.curves) << c.start << " " << c.sweep;
        // Repeats the limit of one turn, so that a sweep of 720 is expected to end where 360 does.
        const double end = c.start + std::max(-360.0, std::min(360.0, c.sweep));
        CkuvPath expectedEnd;
        expectedEnd.arcMoveTo(r, end);
        EXPECT_NEAR(p.currentPosition().x(), expectedEnd.currentPosition().x(), 1e-9) << c.start << " " << c.sweep;
        EXPECT_NEAR(p.currentPosition().y(), expectedEnd.currentPosition().y(), 1e-9) << c.start << " " << c.sweep;
        // Every piece stays on the ellipse.
        for (int i = 1; i + 2 < p.elementCount(); i += 3) {
            // A curve does not store its own start; that is the element just before it, which is
            // why i - 1 is read and why the loop begins at 1.
            const CkuvBezier b = CkuvBezier::fromPoints(p.pointAt(i - 1), p.pointAt(i), p.pointAt(i + 1), p.pointAt(i + 2));
            for (double t : {0.25, 0.5, 0.75})
                EXPECT_LT(offEllipse(r, b.pointAt(t)), 1e-3) << c.start << " " << c.sweep << " t " << t;
        }
    }
    CkuvPath zero;
    // The arc of a null rectangle becomes a line to the origin. Here the path is already there, so
    // the line is dropped; from (1, 1) below it is recorded.
    zero.arcTo(CkuvRectF(5, 5, 0, 0), 0, 90);
    expectElements(zero, {{0, 0, P::MoveToElement}});
    CkuvPath line;
    line.moveTo(1, 1);
    line.arcTo(CkuvRectF(5, 5, 0, 0), 0, 90);
    expectElements(line, {{1, 1, P::MoveToElement}, {0, 0, P::LineToElement}});
}

TEST(Path, RoundedRectangles)
{
    const CkuvRectF r(0, 0, 40, 20);
    const CkuvPath plain = rectPath(0, 0, 40, 20);
    // One radius that is zero or negative is enough to get the plain rectangle, element for
    // element.
    for (const auto &radii : {std::make_pair(0.0, 10.0), std::make_pair(10.0, 0.0), std::make_pair(-1.0, 5.0)}) {
        CkuvPath p;
        p.addRoundedRect(r, radii.first, radii.second, KUV::AbsoluteSize);
        EXPECT_EQ(p, plain);
    }
    CkuvPath big, full;
    // Oversized absolute radii are cut down to the same limit that a relative radius of 100
    // reaches, and so is the 300 passed below without a size mode.
    big.addRoundedRect(r, 500, 500, KUV::AbsoluteSize);
    full.addRoundedRect(r, 100, 100, KUV::RelativeSize);
    EXPECT_EQ(big, full);
    CkuvPath clamped;
    clamped.addRoundedRect(r, 300, 300);
    EXPECT_EQ(clamped, full);

    CkuvPath rounded;
    rounded.addRoundedRect(r, 5, 5, KUV::AbsoluteSize);
    // One move, four corner curves of three elements and four straight edges: 17 elements.
    EXPECT_EQ(rounded.elementCount(), 1 + 4 * 3 + 4);
    EXPECT_EQ(rounded.pointAt(0), CkuvPointF(0, 5));
    EXPECT_TRUE(rounded.contains(CkuvPointF(20, 10)));
    // The top-left corner arc has its centre at (5, 5). This point is about 6.4 away from it,
    // beyond the radius of 5, so the rounding cuts it off. At (5, 0.5) the distance is 4.5, which
    // is inside.
    EXPECT_FALSE(rounded.contains(CkuvPointF(0.5, 0.5)));
    EXPECT_TRUE(rounded.contains(CkuvPointF(5, 0.5)));
}

TEST(Path, AddAndConnectPaths)
{
    CkuvPath a;
    a.moveTo(0, 0);
    a.lineTo(10, 0);
    // Leaves a trailing move with nothing drawn after it. Both addPath and connectPath have to
    // discard it.
    a.moveTo(50, 50);
    CkuvPath b;
    b.moveTo(10, 0);
    b.lineTo(10, 10);

    CkuvPath added(a);
    added.addPath(b);
    expectElements(added, {{0, 0, P::MoveToElement},
                           {10, 0, P::LineToElement},
                           {10, 0, P::MoveToElement},
                           {10, 10, P::LineToElement}});
    added.closeSubPath(); // closes to the added path's start
    EXPECT_EQ(added.currentPosition(), CkuvPointF(10, 0));

    CkuvPath connected(a);
    // The move that opens b turns into a line to (10, 0). Once the trailing move is gone, that is
    // already the current position, so the line is dropped and only (10, 10) is added.
    connected.connectPath(b);
    expectElements(connected, {{0, 0, P::MoveToElement}, {10, 0, P::LineToElement}, {10, 10, P::LineToElement}});
    CkuvPath joined = rectPath(0, 0, 1, 1);
    joined.connectPath(rectPath(5, 5, 1, 1));
    EXPECT_EQ(joined.elementAt(5).type, P::LineToElement);
    EXPECT_EQ(joined.pointAt(5), CkuvPointF(5, 5));

    CkuvPath self = rectPath(0, 0, 2, 2);
    // Source and target are the same list here, so the call must append the five elements that
    // existed at its start and cope with the list growing while it is read.
    self.addPath(self);
    EXPECT_EQ(self.elementCount(), 10);
}

// After connectPath the subpath start still names an element of the path:
// closing closes the subpath the connection continued, or the other path's
// own last subpath when it brought one.
TEST(Path, ClosingAfterConnect)
{
    const CkuvPath two = openPath({{{0, 0}, {1, 0}}, {{5, 5}, {6, 5}}});
    CkuvPath trailingMove = openPath({{{0, 0}, {10, 0}}});
    trailingMove.moveTo(50, 50);
    const CkuvPath single = openPath({{{0, 0}, {1, 0}}});
    const CkuvPath line = openPath({{{7, 7}, {8, 8}}});
    const CkuvPath fromEnd = openPath({{{10, 0}, {10, 10}}});
    const CkuvPath twoParts = openPath({{{2, 0}, {3, 0}}, {{9, 9}, {9, 8}}});
    const struct {
        const char *name;
        CkuvPath path;
        // A reference, so the paths named above have to outlive the table.
        const CkuvPath &other;
        // Where the closing line must end. For the first row the path runs (0, 0), (1, 0), move
        // (5, 5), (6, 5), (7, 7), (8, 8), and closing returns to (5, 5).
        CkuvPointF closedTo;
    } cases[] = {
        {"second subpath continued", two, line, CkuvPointF(5, 5)},
        {"trailing move dropped", trailingMove, fromEnd, CkuvPointF(0, 0)},
        {"first subpath continued", single, line, CkuvPointF(0, 0)},
        {"other's last subpath", single, twoParts, CkuvPointF(9, 9)},
    };
    for (const auto &c : cases) {
        CkuvPath p = c.path;
        p.connectPath(c.other);
        // Taken after connecting, so that closing has to account for exactly one more element.
        const int n = p.elementCount();
        p.closeSubPath();
        EXPECT_EQ(p.elementCount(), n + 1) << c.name;
        // Without the extra element, index n would lie past the end.
        if (p.elementCount() != n + 1)
            continue;
        EXPECT_EQ(p.elementAt(n).type, P::LineToElement) << c.name;
        EXPECT_EQ(p.currentPosition(), c.closedTo) << c.name;
    }
}

TEST(Path, EqualityCopiesAndPoints)
{
    CkuvPath a = rectPath(0, 0, 10, 10);
    CkuvPath b = rectPath(0, 0, 10, 10 + 1e-14);
    EXPECT_EQ(a, b);
    // The fill rule takes part in equality even when the elements match.
    b.setFillRule(P::WindingFill);
    EXPECT_NE(a, b);
    CkuvPath c(a);
    // The copy is changed and the original must keep its corner at (10, 10).
    c.setPointAt(2, 20, 20);
    EXPECT_EQ(a.pointAt(2), CkuvPointF(10, 10));
    // A rectangle has five elements, so index 99 names none of them and the call must leave the
    // others alone.
    c.setPointAt(99, 1, 1);
    c = *&c; // self-assignment on purpose
    EXPECT_EQ(c.pointAt(2), CkuvPointF(20, 20));
    // setPointAt leaves the cached bounds as they were.
    CkuvPath d = rectPath(0, 0, 10, 10);
    // This first call fills the cache; without it the later change of point 2 would show up in the
    // bounds.
    EXPECT_EQ(d.boundingRect(), CkuvRectF(0, 0, 10, 10));
    d.setPointAt(2, 30, 30);
    EXPECT_EQ(d.boundingRect(), CkuvRectF(0, 0, 10, 10));
    // Adding an element discards the cached bounds, so the next query also sees the point moved to
    // (30, 30).
    d.lineTo(1, 1);
    EXPECT_EQ(d.boundingRect(), CkuvRectF(0, 0, 30, 30));
}

TEST(Path, BoundsOfCurves)
{
    CkuvPath arch;
    arch.cubicTo(CkuvPointF(0, -50), CkuvPointF(100, -50), CkuvPointF(100, 0));
    // The control points reach y = -50, but the curve does not: halfway along, y is 3/8 * -50 +
    // 3/8 * -50 = -37.5, which is what boundingRect must report.
    EXPECT_EQ(arch.controlPointRect(), CkuvRectF(0, -50, 100, 50));
    const CkuvRectF b = arch.boundingRect();
    EXPECT_NEAR(b.y(), -37.5, 1e-9);
    EXPECT_NEAR(b.height(), 37.5, 1e-9);
    EXPECT_NEAR(b.width(), 100, 1e-9);
    // An S curve whose x runs past both ends.
    CkuvPath s;
    // At t = 0.2 x is about 12.6 and at t = 0.8 about -2.6, so the extremes lie inside the curve
    // and not at its ends of 0 and 10. They still stay well short of the control point at -30.
    s.cubicTo(CkuvPointF(40, 0), CkuvPointF(-30, 10), CkuvPointF(10, 10));
    const CkuvRectF sb = s.boundingRect();
    EXPECT_LT(sb.x(), 0);
    EXPECT_GT(sb.x() + sb.width(), 10);
    EXPECT_GT(sb.x(), -30);
}

TEST(Path, PointContainment)
{
    // Left and top edges count as inside, right and bottom edges as outside, so a point on the
    // shared edge of two adjoining squares belongs to just one.
    const CkuvPath square = rectPath(0, 0, 10, 10);
    const struct {
        CkuvPointF p;
        bool inside;
    } squareCases[] = {{{0, 5}, true}, {{10, 5}, false}, {{5, 0}, true}, {{5, 10}, false}, {{5, 5}, true}, {{-1, 5}, false}};
    for (const auto &c : squareCases)
        EXPECT_EQ(square.contains(c.p), c.inside) << c.p.x() << "," << c.p.y();

    CkuvPath nested = rectPath(0, 0, 30, 30);
    // Both rectangles run the same way round. In the inner one the winding number is 2, which is
    // non-zero and so inside, while the odd-even rule sees an even count and leaves a hole.
    nested.addRect(10, 10, 10, 10);
    EXPECT_FALSE(nested.contains(CkuvPointF(15, 15)));
    nested.setFillRule(P::WindingFill);
    EXPECT_TRUE(nested.contains(CkuvPointF(15, 15)));
    EXPECT_TRUE(nested.contains(CkuvPointF(5, 5)));

    CkuvPath circle;
    circle.addEllipse(CkuvRectF(0, 0, 100, 100));
    EXPECT_TRUE(circle.contains(CkuvPointF(50, 50)));
    EXPECT_TRUE(circle.contains(CkuvPointF(50, 1)));
    EXPECT_TRUE(circle.contains(CkuvPointF(97, 50)));
    // Inside the bounding square but about 63.6 from the centre, so a test against the bounds
    // alone would get it wrong.
    EXPECT_FALSE(circle.contains(CkuvPointF(5, 5)));
    EXPECT_FALSE(circle.contains(CkuvPointF(101, 50)));

    // An open subpath is closed for the test.
    CkuvPath open;
    // The implied closing edge is the diagonal from (10, 10) back to (0, 0); of the two points
    // tested, (8, 2) lies on the triangle's side of it.
    open.lineTo(10, 0);
    open.lineTo(10, 10);
    EXPECT_TRUE(open.contains(CkuvPointF(8, 2)));
    EXPECT_FALSE(open.contains(CkuvPointF(2, 8)));
}

TEST(Path, RectangleQueries)
{
    CkuvPath circle;
    circle.addEllipse(CkuvRectF(0, 0, 100, 100));
    const CkuvPath square = rectPath(0, 0, 100, 100);
    CkuvPath outline = rectPath(0, 0, 100, 100);
    // Under the default odd-even rule the second rectangle is a hole, which leaves a frame 10
    // units thick.
    outline.addRect(10, 10, 80, 80);
    const struct {
        const CkuvPath *path;
        CkuvRectF r;
        // A rectangle may intersect without being contained, never the reverse. For the circle,
        // the corner (80, 80) is about 42.4 from the centre and so inside, while the nearest
        // corner of the 10 by 10 rectangle is about 56.6 away and misses it.
        bool intersects, contains;
    } cases[] = {
        {&square, {10, 10, 20, 20}, true, true},
        {&square, {90, 90, 20, 20}, true, false},
        {&square, {200, 0, 10, 10}, false, false},
        {&square, {-10, -10, 200, 200}, true, false},
        {&circle, {40, 40, 20, 20}, true, true},
        // Crosses the curved edge although its centre and the path's start lie outside it.
        {&circle, {80, 80, 40, 40}, true, false},
        // Its centre is inside, but a corner is not.
        {&circle, {0, 0, 30, 30}, true, false},
        {&circle, {0, 0, 10, 10}, false, false},
        {&outline, {40, 40, 10, 10}, false, false},
        {&outline, {2, 2, 5, 5}, true, true},
        {&outline, {5, 40, 10, 10}, true, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.path->intersects(c.r), c.intersects) << c.r.x() << "," << c.r.y() << " " << c.r.width();
        EXPECT_EQ(c.path->contains(c.r), c.contains) << c.r.x() << "," << c.r.y() << " " << c.r.width();
    }
    // A subpath starting inside the rectangle: only winding paths may contain it.
    CkuvPath inner = rectPath(0, 0, 100, 100);
    // With odd-even filling this small square is a hole inside the rectangle asked about. With
    // winding filling it counts twice and stays filled.
    inner.addRect(40, 40, 5, 5);
    EXPECT_FALSE(inner.contains(CkuvRectF(30, 30, 30, 30)));
    inner.setFillRule(P::WindingFill);
    EXPECT_TRUE(inner.contains(CkuvRectF(30, 30, 30, 30)));
    EXPECT_TRUE(inner.intersects(CkuvRectF(41, 41, 1, 1)));
}

TEST(Path, Reversal)
{
    CkuvPath p;
    p.lineTo(10, 0);
    p.lineTo(10, 10);
    expectElements(p.toReversed(), {{10, 10, P::MoveToElement}, {10, 0, P::LineToElement}, {0, 0, P::LineToElement}});

    CkuvPath mixed = rectPath(0, 0, 5, 5);
    mixed.moveTo(20, 20);
    mixed.cubicTo(CkuvPointF(30, 0), CkuvPointF(40, 0), CkuvPointF(50, 20));
    mixed.lineTo(60, 30);
    const CkuvPath rev = mixed.toReversed();
    EXPECT_EQ(rev.elementCount(), mixed.elementCount());
    EXPECT_EQ(rev.pointAt(0), CkuvPointF(60, 30));
    // The reversed path starts (60, 30), (50, 20), and then the curve runs backwards, so its
    // former second control point (40, 0) comes first. The subpaths change order too, which is why
    // the rectangle comes last.
    EXPECT_EQ(rev.elementAt(2).type, P::CurveToElement);
    EXPECT_EQ(rev.pointAt(2), CkuvPointF(40, 0));
    EXPECT_EQ(rev.toReversed(), mixed);
}

TEST(Path, SubpathPolygons)
{
    CkuvPath dots;
    dots.moveTo(1, 1);
    // The line has no length and is dropped, which leaves bare moves; those produce no polygons.
    dots.lineTo(1, 1);
    dots.moveTo(2, 2);
    dots.moveTo(3, 3);
    EXPECT_TRUE(dots.toSubpathPolygons(CkuvMatrix()).isEmpty());

    CkuvPath p = rectPath(0, 0, 10, 10);
    p.addEllipse(CkuvRectF(20, 0, 40, 40));
    // The matrix only shifts x by 100, so the corner (10, 10) becomes (110, 10) and the ellipse
    // starts at (160, 20).
    const CkuvList<CkuvPolygonF> polys = p.toSubpathPolygons(CkuvMatrix(1, 0, 0, 1, 100, 0));
    ASSERT_EQ(polys.count(), 2);
    EXPECT_EQ(polys.at(0).size(), 5);
    EXPECT_EQ(polys.at(0).at(2), CkuvPointF(110, 10));
    const CkuvPolygonF &ellipse = polys.at(1);
    EXPECT_GT(ellipse.size(), 8);
    EXPECT_EQ(ellipse.at(0), CkuvPointF(160, 20));
    // The limit is relative to the radius: 0.02 of 20 allows a flattened point to lie 0.4 units
    // off the ellipse.
    for (int i = 0; i < ellipse.size(); ++i)
        EXPECT_LT(offEllipse(CkuvRectF(120, 0, 40, 40), ellipse.at(i)), 0.02);
}

// Non-finite coordinates neither hang nor crash the curve code.
TEST(Path, NonFiniteCoordinates)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // 1e300 is finite, but squares and products of it overflow to infinity, so it reaches the same
    // trouble later in the calculation.
    for (const double bad : {nan, inf, -inf, 1e300}) {
        CkuvPath p;
        p.moveTo(0, 0);
        p.cubicTo(CkuvPointF(bad, 5), CkuvPointF(10, bad), CkuvPointF(20, 20));
        p.lineTo(0, 20);
        p.cubicTo(CkuvPointF(bad, bad), CkuvPointF(bad, -bad), CkuvPointF(-bad, bad));
        // The answers are ignored here and in the calls below; it is enough that they return.
        p.contains(CkuvPointF(5, 10));
        p.intersects(CkuvRectF(1, 1, 5, 5));
        p.contains(CkuvRectF(1, 1, 5, 5));
        p.boundingRect();
        const CkuvList<CkuvPolygonF> polys = p.toSubpathPolygons(CkuvMatrix());
        ASSERT_EQ(polys.count(), 1);
        // The move and the line give one point each, and each of the two curves may give at most
        // 512, however bad its coordinates are.
        EXPECT_LE(polys.at(0).size(), 2 + 2 * 512);
    }
}
