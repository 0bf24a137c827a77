/*
 * Checks float lines and the integer and float polygons: angles, intersections, building, implicit
 * sharing, bounds, point containment and storage in variants. Angles are in degrees and grow
 * counter-clockwise on a y axis that points down, so a line going up has a negative y step.
 * Polygon copies share their points until one of them is really changed, and a variant shares them
 * too. Several tests pin edge behaviour: null lines, NaN coordinates, points on an edge and the
 * fuzzy comparison of float lines.
 */
#include "kernel/tests/kuvtestsupport.h"
#include "kernel/variant/kuvvariant.h"
#include "kernel/tools/kuvline.h"
#include "kernel/tools/kuvpolygon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Zarvik;

TEST(LineF, AnglesAndLengths)
{
    const struct {
        CkuvLineF line;
        double angle;
    } cases[] = {
        {CkuvLineF(0, 0, 1, 0), 0},   {CkuvLineF(0, 0, 0, -1), 90}, {CkuvLineF(0, 0, -1, 0), 180},
        {CkuvLineF(0, 0, 0, 1), 270}, {CkuvLineF(0, 0, 1, -1), 45},
        // 360 less a rounding error reads as 0.
        {CkuvLineF(0, 0, 1, 1e-17), 0},
    };
    for (const auto &c : cases)
        EXPECT_NEAR(c.line.angle(), c.angle, 1e-12) << c.line.x2() << "," << c.line.y2();
    EXPECT_DOUBLE_EQ(CkuvLineF(1, 1, 4, 5).length(), 5);

    // Length 2 at 90 degrees points straight up, which is (0, -2) here.
    const CkuvLineF polar = CkuvLineF::fromPolar(2, 90);
    EXPECT_NEAR(polar.x2(), 0, 1e-15);
    EXPECT_DOUBLE_EQ(polar.y2(), -2);
    CkuvLineF l(1, 1, 4, 5);
    // Turns the line around its first point and keeps its length of 5: from (1, 1) towards 180
    // degrees the end is (1 - 5, 1) = (-4, 1).
    l.setAngle(180);
    EXPECT_DOUBLE_EQ(l.x2(), -4);
    EXPECT_NEAR(l.y2(), 1, 1e-15);
    EXPECT_EQ(l.p1(), CkuvPointF(1, 1));
}

TEST(LineF, AnglesBetweenLines)
{
    const CkuvLineF east(0, 0, 1, 0), north(0, 0, 0, -1), null(2, 2, 2, 2);
    EXPECT_DOUBLE_EQ(east.angleTo(north), 90);
    // angleTo measures the turn from this line to the other, so swapping the two gives 360 - 90 =
    // 270.
    EXPECT_DOUBLE_EQ(north.angleTo(east), 270);
    // A line whose ends coincide has no direction, and the result is 0 on whichever side it
    // stands.
    EXPECT_EQ(null.angleTo(east), 0);
    EXPECT_EQ(east.angleTo(null), 0);
    EXPECT_DOUBLE_EQ(east.angle(north), 90);
    EXPECT_DOUBLE_EQ(east.angle(CkuvLineF(0, 0, -1, 0)), 180);
    EXPECT_EQ(east.angle(null), 0);
}

TEST(LineF, UnitVector)
{
    // The step (3, 4) is divided by its length 5 and added to the start: 1 + 0.6 and 1 + 0.8.
    const CkuvLineF u = CkuvLineF(1, 1, 4, 5).unitVector();
    EXPECT_EQ(u.p1(), CkuvPointF(1, 1));
    EXPECT_DOUBLE_EQ(u.x2(), 1.6);
    EXPECT_DOUBLE_EQ(u.y2(), 1.8);
    // Must exist before the call, as the message for a line without length is printed during it.
    // The text is compared character by character, including the newline.
    kuvtest::StdoutCapture out;
    CkuvLineF(3, 3, 3, 3).unitVector();
    EXPECT_EQ(out.text(), "CkuvLine::unitVector:New line does not hace unit legnth\n");
}

TEST(LineF, Intersections)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        CkuvLineF a, b;
        // Bounded means that the crossing lies on both segments. In the third row x = 0.5 lies on
        // the first segment, but the second starts at y = 1 and would have to be extended to reach
        // y = 0.
        CkuvLineF::IntersectType kind;
        CkuvPointF at;
    } cases[] = {
        {CkuvLineF(0, 0, 10, 10), CkuvLineF(0, 10, 10, 0), CkuvLineF::BoundedIntersection, CkuvPointF(5, 5)},
        {CkuvLineF(0, 0, 1, 0), CkuvLineF(2, -1, 2, 1), CkuvLineF::UnboundedIntersection, CkuvPointF(2, 0)},
        {CkuvLineF(0, 0, 1, 0), CkuvLineF(0.5, 1, 0.5, 2), CkuvLineF::UnboundedIntersection, CkuvPointF(0.5, 0)},
        {CkuvLineF(0, 0, 1, 0), CkuvLineF(0, 1, 1, 1), CkuvLineF::NoIntersection, CkuvPointF(-7, -7)},
        {CkuvLineF(0, 0, nan, 0), CkuvLineF(0, 1, 1, 1), CkuvLineF::NoIntersection, CkuvPointF(-7, -7)},
    };
    for (const auto &c : cases) {
        // A preset value that none of the crossings has, so the rows without an intersection can
        // show that the point was left untouched.
        CkuvPointF at(-7, -7);
        EXPECT_EQ(c.a.intersects(c.b, &at), c.kind);
        EXPECT_EQ(at, c.at);
        // The point is optional; the kind must be the same without it.
        EXPECT_EQ(c.a.intersects(c.b), c.kind);
    }
}

TEST(Polygon, BuildingAndSharing)
{
    // The integer rectangle includes its last column and row, so 0 to 9 is 10 wide and the
    // polygon's far corner lies at 10.
    const CkuvPolygon fromRect(CkuvRect::fromCoords(0, 0, 9, 9));
    ASSERT_EQ(fromRect.size(), 4);
    EXPECT_EQ(fromRect.at(0), CkuvPoint(0, 0));
    EXPECT_EQ(fromRect.at(1), CkuvPoint(10, 0));
    EXPECT_EQ(fromRect.at(2), CkuvPoint(10, 10));
    EXPECT_EQ(fromRect.at(3), CkuvPoint(0, 10));
    const CkuvPolygon closed(CkuvRect::fromCoords(0, 0, 9, 9), true);
    ASSERT_EQ(closed.size(), 5);
    EXPECT_EQ(closed.at(4), CkuvPoint(0, 0));

    // The points made by the size constructor are zero. setPoints below resizes to its count and
    // then reads x and y in pairs.
    CkuvPolygon p(2);
    EXPECT_EQ(p.at(1), CkuvPoint(0, 0));
    p.setPoints(3, 1, 2, 3, 4, 5, 6);
    ASSERT_EQ(p.size(), 3);
    EXPECT_EQ(p.at(2), CkuvPoint(5, 6));
    // Writing one point at index 4 grows the polygon to 4 + 1 = 5 points, and the skipped index 3
    // is filled with zero.
    p.putPoints(4, 1, 9, 9);
    ASSERT_EQ(p.size(), 5);
    EXPECT_EQ(p.at(3), CkuvPoint(0, 0));
    EXPECT_EQ(p.at(4), CkuvPoint(9, 9));
    const int xy[] = {7, 8};
    p.putPoints(1, 1, xy);
    EXPECT_EQ(p.at(1), CkuvPoint(7, 8));
    // Takes two points from the other polygon, starting at its index 2: (10, 10) and (0, 10).
    p.putPoints(0, 2, fromRect, 2);
    EXPECT_EQ(p.at(0), CkuvPoint(10, 10));
    EXPECT_EQ(p.at(1), CkuvPoint(0, 10));
    // Even with no points to write, the size grows to 7 + 0.
    p.putPoints(7, 0, xy);
    EXPECT_EQ(p.size(), 7);

    CkuvPolygon copy(fromRect);
    EXPECT_TRUE(copy.isSharedWith(fromRect));
    // A shift by nothing must not detach the copy; only the real shift below gives it its own
    // points.
    copy.translate(0, 0);
    EXPECT_TRUE(copy.isSharedWith(fromRect));
    copy.translate(1, -1);
    EXPECT_FALSE(copy.isSharedWith(fromRect));
    EXPECT_EQ(copy.at(0), CkuvPoint(1, -1));
    EXPECT_EQ(fromRect.at(0), CkuvPoint(0, 0));
    copy.swap(p);
    EXPECT_EQ(p.at(0), CkuvPoint(1, -1));

    EXPECT_TRUE(fromRect.united(fromRect).isEmpty());
    EXPECT_TRUE(fromRect.intersected(fromRect).isEmpty());
    EXPECT_TRUE(CkuvPolygonF(fromRect).subtracted(CkuvPolygonF(fromRect)).isEmpty());
}

TEST(Polygon, BoundsAndConversions)
{
    EXPECT_TRUE(CkuvPolygon().boundingRect().isNull());
    EXPECT_EQ(CkuvPolygonF().boundingRect(), CkuvRectF());
    const int xy[] = {3, -2, -1, 5, 4, 4};
    // The same points give two kinds of bounds. The integer rectangle includes the coordinates -1
    // to 4, while the float one measures 4 - (-1) = 5 wide and 5 - (-2) = 7 high.
    EXPECT_EQ(CkuvPolygon(3, xy).boundingRect(), CkuvRect::fromCoords(-1, -2, 4, 5));
    EXPECT_EQ(CkuvPolygonF(CkuvPolygon(3, xy)).boundingRect(), CkuvRectF(-1, -2, 5, 7));

    const CkuvPolygonF r(CkuvRectF(1, 2, 3, 4));
    // A float polygon made from a rectangle repeats its first point, unlike the four-point integer
    // default.
    ASSERT_EQ(r.size(), 5);
    EXPECT_EQ(r.at(2), CkuvPointF(4, 6));
    EXPECT_EQ(r.at(4), r.at(0));

    CkuvPolygonF f;
    f << CkuvPointF(0.9, -0.9) << CkuvPointF(-2.7, 3.99);
    // Conversion cuts towards zero and does not round: 3.99 becomes 3 and -2.7 becomes -2.
    const CkuvPolygon truncated = f.toPolygon();
    EXPECT_EQ(truncated.at(0), CkuvPoint(0, 0));
    EXPECT_EQ(truncated.at(1), CkuvPoint(-2, 3));
    const CkuvPolygonF moved = f.translated(CkuvPointF(1, 1));
    EXPECT_EQ(moved.at(0), CkuvPointF(1.9, 0.1));
    EXPECT_EQ(f.at(0), CkuvPointF(0.9, -0.9));
}

TEST(Polygon, Containment)
{
    const int tri[] = {0, 0, 10, 0, 0, 10};
    // The edge from (10, 0) to (0, 10) is the far one, so (5, 5) on it is outside, whereas points
    // on the left and top edges are inside. The outline goes round once, so both fill rules agree.
    const CkuvPolygon triangle(3, tri);
    const struct {
        CkuvPoint p;
        bool inside;
    } cases[] = {
        {{1, 1}, true},  {{0, 5}, true},   {{5, 0}, true},  {{0, 0}, true},
        {{0, 10}, false}, {{-1, 5}, false}, {{6, 6}, false}, {{5, 5}, false}, // on the far edge
    };
    for (const auto &c : cases) {
        EXPECT_EQ(triangle.containsPoint(c.p, KUV::WindingFill), c.inside) << c.p.x() << "," << c.p.y();
        EXPECT_EQ(triangle.containsPoint(c.p, KUV::OddEvenFill), c.inside) << c.p.x() << "," << c.p.y();
    }

    // The same square with and without its first point repeated.
    const int open[] = {0, 0, 10, 0, 10, 10, 0, 10};
    // The last edge is implied in any case, so repeating the first point adds only an edge without
    // length, which must not change the result.
    const int shut[] = {0, 0, 10, 0, 10, 10, 0, 10, 0, 0};
    for (const CkuvPoint p : {CkuvPoint(0, 5), CkuvPoint(10, 5), CkuvPoint(5, 5), CkuvPoint(5, 10)})
        EXPECT_EQ(CkuvPolygon(4, open).containsPoint(p, KUV::OddEvenFill),
                  CkuvPolygon(5, shut).containsPoint(p, KUV::OddEvenFill));

    // Two turns around the centre: inside when winding, outside when odd-even.
    CkuvPolygonF twice;
    for (int turn = 0; turn < 2; ++turn)
        twice << CkuvPointF(0, 0) << CkuvPointF(10, 0) << CkuvPointF(10, 10) << CkuvPointF(0, 10);
    EXPECT_TRUE(twice.containsPoint(CkuvPointF(5, 5), KUV::WindingFill));
    EXPECT_FALSE(twice.containsPoint(CkuvPointF(5, 5), KUV::OddEvenFill));
    EXPECT_FALSE(CkuvPolygonF().containsPoint(CkuvPointF(), KUV::WindingFill));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Comparisons with NaN are false, so the point must come out as outside.
    EXPECT_FALSE(twice.containsPoint(CkuvPointF(nan, 5), KUV::WindingFill));
}

TEST(Polygon, Variants)
{
    const int xy[] = {1, 2, 3, 4};
    const CkuvPolygon p(2, xy);
    const CkuvVariant v(p);
    EXPECT_EQ(v.userType(), 71);
    EXPECT_FALSE(v.isNull());
    EXPECT_EQ(v.toPolygon(), p);
    // Storing the polygon and reading it back copies no points.
    EXPECT_TRUE(v.toPolygon().isSharedWith(p));
    EXPECT_TRUE(CkuvVariant(CkuvPolygon()).isNull());
    EXPECT_TRUE(v == CkuvVariant(CkuvPolygon(2, xy)));
    // The shorter polygon matches on its only point, so the sizes have to be compared too.
    EXPECT_FALSE(v == CkuvVariant(CkuvPolygon(1, xy)));
    EXPECT_TRUE(CkuvVariant(1).toPolygon().isEmpty());

    const CkuvVariant l(CkuvLineF(0, 0, 1.5, 2));
    EXPECT_EQ(l.userType(), 25);
    EXPECT_EQ(l.toLineF(), CkuvLineF(0, 0, 1.5, 2));
    EXPECT_EQ(CkuvVariant(CkuvLine(1, 2, 3, 4)).toLine(), CkuvLine(1, 2, 3, 4));
    // A line with equal ends is null even though it is not at the origin.
    EXPECT_TRUE(CkuvVariant(CkuvLine(1, 2, 1, 2)).isNull());
    // A float line is not converted to an integer one; the result is a default line.
    EXPECT_EQ(l.toLine(), CkuvLine());
}

// Variants compare float lines exactly, although operator== is fuzzy.
TEST(LineF, VariantsCompareExactly)
{
    // Near 4 neighbouring doubles are about 8.9e-16 apart, so adding 1e-15 moves the value by one
    // step. A smaller offset such as 1e-16 would round back to 4 and leave nothing to compare.
    const CkuvLineF a(1, 2, 3, 4), near(1, 2, 3, 4 + 1e-15);
    // The checks below mean something only if the fuzzy comparison does take the two lines as
    // equal.
    ASSERT_TRUE(a == near);
    EXPECT_FALSE(CkuvVariant(a) == CkuvVariant(near));
    EXPECT_FALSE(CkuvVariant(near) == CkuvVariant(a));
    EXPECT_TRUE(CkuvVariant(a) == CkuvVariant(CkuvLineF(1, 2, 3, 4)));
}
