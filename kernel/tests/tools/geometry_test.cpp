/*
 * Pins down the integer and float rectangles, sizes, points and the packed size policy, both on
 * their own and inside variants and vectors. Integer rectangles store inclusive right and bottom
 * edges, and much of the arithmetic expected here follows from that. Float rectangles end at x + w
 * instead, so several cases set the two kinds side by side. The tests build their own values and
 * can run in any order.
 */
#include "kernel/variant/kuvvariant.h"
#include "kernel/kuvvector.h"
#include "kernel/tools/kuvrect.h"
#include "kernel/tools/kuvsizepolicy.h"

#include <gtest/gtest.h>

using namespace Zarvik;

namespace {

// Takes edges, not a size: rt and b are the last column and row inside the rectangle.
void expectCoords(const CkuvRect &r, int l, int t, int rt, int b)
{
    EXPECT_EQ(r.left(), l);
    EXPECT_EQ(r.top(), t);
    EXPECT_EQ(r.right(), rt);
    EXPECT_EQ(r.bottom(), b);
}

} // namespace

TEST(Geometry, RectangleEdgesAreInclusive)
{
    // An empty rectangle has its right edge one before its left, so width = right - left + 1 = -1
    // - 0 + 1 = 0.
    CkuvRect null;
    expectCoords(null, 0, 0, -1, -1);
    EXPECT_TRUE(null.isNull());
    EXPECT_EQ(null.width(), 0);
    EXPECT_EQ(null.height(), 0);
    CkuvRect r(10, 20, 5, 3);
    expectCoords(r, 10, 20, 14, 22);
    r.moveTo(0, 0);
    EXPECT_EQ(r.size(), CkuvSize(5, 3));
    // Moving the left edge leaves the right one at 4, so the width shrinks from 5 to 3; moveTo
    // above keeps the size instead.
    r.setLeft(2);
    EXPECT_EQ(r.right(), 4);
}

TEST(Geometry, RectangleSetOperations)
{
    // Columns 0 to 9 and 9 to 18 share column 9, while a rectangle starting at 10 shares nothing.
    // Float rectangles that merely touch at x = 10 do not intersect either.
    EXPECT_TRUE(CkuvRect(0, 0, 10, 10).intersects(CkuvRect(9, 9, 10, 10)));
    EXPECT_FALSE(CkuvRect(0, 0, 10, 10).intersects(CkuvRect(10, 0, 10, 10)));
    EXPECT_FALSE(CkuvRectF(0, 0, 10, 10).intersects(CkuvRectF(10, 0, 10, 10)));
    EXPECT_TRUE(CkuvRect(0, 0, 10, 10).contains(CkuvPoint(9, 9)));
    // The extra true asks for strict containment, which leaves out points and rectangles that
    // touch an edge.
    EXPECT_FALSE(CkuvRect(0, 0, 10, 10).contains(CkuvPoint(9, 5), true));
    EXPECT_FALSE(CkuvRect(0, 0, 10, 10).contains(CkuvRect(0, 2, 3, 3), true));
    EXPECT_TRUE(CkuvRect(0, 0, 10, 10).contains(CkuvRect(0, 2, 3, 3)));
    // A null rectangle adds nothing to a union; otherwise it would drag the result to the origin.
    EXPECT_EQ(CkuvRect() | CkuvRect(1, 2, 3, 4), CkuvRect(1, 2, 3, 4));
    EXPECT_EQ(CkuvRect(0, 0, 2, 2) & CkuvRect(5, 5, 2, 2), CkuvRect());
    EXPECT_EQ(CkuvRect(0, 0, 4, 4) & CkuvRect(2, 2, 4, 4), CkuvRect(2, 2, 2, 2));
    // The union is the bounding box, gap included: edges 0 to 6 give a width of 7.
    EXPECT_EQ(CkuvRect(0, 0, 2, 2) | CkuvRect(5, 5, 2, 2), CkuvRect(0, 0, 7, 7));
    // The stored edges are -5 to 4, and clipping at zero leaves 0 to 4.
    expectCoords(CkuvRect(-5, -5, 10, 10).visualRect(), 0, 0, 4, 4);
    EXPECT_TRUE(CkuvRect(5, 5, 4, 10).visualRect() == CkuvRect(5, 5, 4, 10).visualRect());
    EXPECT_TRUE(CkuvRect(5, 5, 0, 10).visualRect().isNull());
    expectCoords(CkuvRect::fromCoords(5, 5, 1, 1).normalized(), 1, 1, 5, 5);
    // The span 0.5 to 2.5 touches columns 0, 1 and 2, so the right edge is 2.
    expectCoords(CkuvRectF(0.5, 0.5, 2.0, 2.0).toAlignedRect(), 0, 0, 2, 2);
    EXPECT_EQ(CkuvRectF(100.2, 0, 10, 1).toAlignedRect().left(), 100);
    EXPECT_EQ(CkuvRectF(100.2, 0, 10, 1).toAlignedRect().right(), 110);
}

TEST(Geometry, SizeScaling)
{
    // A 2:1 size in a 50 by 50 target: keeping the ratio fits the width and gives 50 by 25,
    // expanding fits the height and gives 100 by 50.
    const CkuvSize s(200, 100), target(50, 50);
    EXPECT_EQ(s.scaled(target, KUV::KeepAspectRatio), CkuvSize(50, 25));
    EXPECT_EQ(s.scaled(target, KUV::KeepAspectRatioByExpanding), CkuvSize(100, 50));
    EXPECT_EQ(s.scaled(target, KUV::IgnoreAspectRatio), target);
    // With a zero side there is no ratio to keep, so each mode returns the target.
    for (int mode = 0; mode < 3; ++mode)
        EXPECT_EQ(CkuvSize(0, 10).scaled(target, KUV::AspectRatioMode(mode)), target);
    EXPECT_EQ(CkuvSize().width(), -1);
    CkuvSize t(3, 4);
    t.transpose();
    EXPECT_EQ(t, CkuvSize(4, 3));
}

TEST(Geometry, VariantsHoldTheValues)
{
    CkuvVariant rect(CkuvRect(1, 2, 3, 4)), size(CkuvSize(5, 6)), point(CkuvPoint(7, 8));
    EXPECT_EQ(rect.userType(), 20);
    EXPECT_EQ(size.userType(), 22);
    EXPECT_EQ(point.userType(), 26);
    EXPECT_EQ(rect.toRect(), CkuvRect(1, 2, 3, 4));
    EXPECT_EQ(size.toSize(), CkuvSize(5, 6));
    EXPECT_EQ(point.toPoint(), CkuvPoint(7, 8));
    CkuvVariant copy(rect);
    EXPECT_TRUE(copy.cmp(rect));
    EXPECT_FALSE(CkuvVariant(CkuvRect(1, 2, 3, 5)).cmp(rect));
    EXPECT_TRUE(CkuvVariant(CkuvRect()).isNull());
    // A size variant is null when the size is 0 by 0. The default size is -1 by -1, so its variant
    // is not null.
    EXPECT_TRUE(CkuvVariant(CkuvSize(0, 0)).isNull());
    EXPECT_FALSE(CkuvVariant(CkuvSize()).isNull());
    EXPECT_TRUE(CkuvVariant(CkuvPoint()).isNull());

    const CkuvVariant text(CkuvString("x"));
    // A failed conversion returns the type's default value, which for a size is -1 by -1.
    EXPECT_EQ(text.toSize(), CkuvSize(-1, -1));
    EXPECT_TRUE(text.toRect().isNull());
    EXPECT_TRUE(CkuvVariant(CkuvPointF(1.0, 2.0)).cmp(CkuvVariant(CkuvPointF(1.0, 2.0))));
    EXPECT_EQ(CkuvVariant(CkuvRectF(1, 2, 3, 4)).toRectF(), CkuvRectF(1, 2, 3, 4));
    EXPECT_EQ(CkuvVariant(CkuvSizeF(1.5, 2)).toSizeF(), CkuvSizeF(1.5, 2));
}

TEST(Geometry, VectorsRelocateRectangles)
{
    CkuvVector<CkuvRect> v;
    for (int i = 0; i < 100; ++i)
        v.append(CkuvRect(i, i, 1, 1));
    CkuvVector<CkuvRect> shared(v);
    // Appending to one vector must leave its copy alone: shared stays at 100 elements, and v still
    // finds its earlier ones intact.
    v.append(CkuvRect());
    EXPECT_EQ(shared.count(), 100);
    EXPECT_EQ(v.at(99), CkuvRect(99, 99, 1, 1));
}

TEST(Geometry, RectangleTables)
{
    // Built from (x, y, w, h): right = x + w - 1, bottom = y + h - 1.
    struct {
        // Null means both width and height are zero; valid means neither edge lies before its
        // opposite. A width of -3 from x = 5 puts the right edge at 5 - 3 - 1 = 1, which is
        // neither null nor valid.
        int x, y, w, h, x2, y2;
        bool null, valid;
    } built[] = {
        {10, 20, 5, 3, 14, 22, false, true},
        {0, 0, 0, 0, -1, -1, true, false},
        {5, 5, 1, 1, 5, 5, false, true},
        {5, 5, -3, 2, 1, 6, false, false},
        {-4, -4, 8, 8, 3, 3, false, true},
    };
    for (const auto &c : built) {
        const CkuvRect r(c.x, c.y, c.w, c.h);
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << "," << c.w << "," << c.h);
        expectCoords(r, c.x, c.y, c.x2, c.y2);
        EXPECT_EQ(r.isNull(), c.null);
        EXPECT_EQ(r.isValid(), c.valid);
    }

    // visualRect works on the stored coordinates.
    struct {
        // Negative edges are raised to zero one by one, so -9 to -1 becomes 0 to 0, a single
        // column. A right edge before the left, as in 5 to 4, gives the null rectangle.
        int l, t, r, b, el, et, er, eb;
    } visual[] = {
        {-5, -5, 10, 10, 0, 0, 10, 10},
        {5, 5, 4, 10, 0, 0, -1, -1},
        {3, 4, 3, 4, 3, 4, 3, 4},
        {-9, 2, -1, 3, 0, 2, 0, 3},
    };
    for (const auto &c : visual)
        expectCoords(CkuvRect::fromCoords(c.l, c.t, c.r, c.b).visualRect(), c.el, c.et, c.er, c.eb);

    // The smallest integer rectangle covering a float one.
    struct {
        // Left and top round down, also below zero: -1.5 becomes -2. The far edge rounds up and
        // then loses one for inclusive storage: 1 + 3 = 4 gives 3. An empty rectangle at 2 ends at
        // 1 and stays empty.
        double x, y, w, h;
        int l, t, r, b;
    } aligned[] = {
        {0.5, 0.5, 2.0, 2.0, 0, 0, 2, 2},
        {100.2, 0, 10, 1, 100, 0, 110, 0},
        {1, 1, 3, 3, 1, 1, 3, 3},
        {-0.5, -1.5, 1, 1, -1, -2, 0, -1},
        {2, 2, 0, 0, 2, 2, 1, 1},
    };
    for (const auto &c : aligned)
        expectCoords(CkuvRectF(c.x, c.y, c.w, c.h).toAlignedRect(), c.l, c.t, c.r, c.b);

    // Unnormalised rectangles use their derived edges.
    const CkuvRect flipped = CkuvRect::fromCoords(9, 9, 0, 0);
    // Edges 9 and 0 are read in swapped order, so the area covers 0 to 9 and meets 8 to 12 in 8 to
    // 9.
    EXPECT_TRUE(flipped.contains(CkuvPoint(4, 4)));
    EXPECT_TRUE(flipped.intersects(CkuvRect(8, 8, 5, 5)));
    EXPECT_EQ(flipped & CkuvRect(8, 8, 5, 5), CkuvRect::fromCoords(8, 8, 9, 9));
    EXPECT_EQ(CkuvRectF(10, 10, -4, -2).normalized(), CkuvRectF(6, 8, 4, 2));
    // Float containment includes the far edge, unlike the integer kind, but a rectangle without
    // width contains no point.
    EXPECT_TRUE(CkuvRectF(0, 0, 10, 10).contains(CkuvPointF(10, 10)));
    EXPECT_FALSE(CkuvRectF(0, 0, 0, 10).contains(CkuvPointF(0, 5)));
    EXPECT_EQ(CkuvRectF(0, 0, 4, 4) & CkuvRectF(2, 2, 4, 4), CkuvRectF(2, 2, 2, 2));
    EXPECT_EQ(CkuvRectF() | CkuvRectF(1, 1, 2, 2), CkuvRectF(1, 1, 2, 2));
}

// Integer and float sizes must agree here, as the results are whole numbers. The last case needs
// the product 100000 * 40000 = 4000000000, more than a signed 32-bit integer holds.
TEST(Geometry, ScalingModes)
{
    struct {
        int w, h, tw, th, mode, ew, eh;
    } cases[] = {
        {200, 100, 50, 50, 1, 50, 25}, {200, 100, 50, 50, 2, 100, 50}, {200, 100, 50, 50, 0, 50, 50},
        {100, 200, 50, 50, 1, 25, 50}, {100, 200, 50, 50, 2, 50, 100}, {3, 2, 12, 12, 1, 12, 8},
        {3, 2, 12, 12, 2, 18, 12},     {0, 10, 7, 9, 1, 7, 9},         {10, 0, 7, 9, 2, 7, 9},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " mode " << c.mode);
        EXPECT_EQ(CkuvSize(c.w, c.h).scaled(CkuvSize(c.tw, c.th), KUV::AspectRatioMode(c.mode)), CkuvSize(c.ew, c.eh));
        EXPECT_EQ(CkuvSizeF(c.w, c.h).scaled(CkuvSizeF(c.tw, c.th), KUV::AspectRatioMode(c.mode)).toSize(),
                  CkuvSize(c.ew, c.eh));
    }
    // The integer version computes in 64 bits.
    EXPECT_EQ(CkuvSize(100000, 100000).scaled(CkuvSize(50000, 40000), KUV::KeepAspectRatio), CkuvSize(40000, 40000));
}

TEST(Geometry, SizePolicyWord)
{
    // The horizontal policy sits in the lowest four bits and the vertical one in the next four, so
    // Expanding with Minimum reads 0x17: 7 across, 1 down.
    CkuvSizePolicy p(CkuvSizePolicy::Preferred, CkuvSizePolicy::Preferred);
    EXPECT_EQ(p.word(), 0x55u);
    EXPECT_EQ(CkuvSizePolicy(CkuvSizePolicy::Ignored, CkuvSizePolicy::Fixed).word(), 13u);
    EXPECT_EQ(CkuvSizePolicy(CkuvSizePolicy::Expanding, CkuvSizePolicy::Minimum).word(), 0x17u);

    p.setHeightForWidth(true);
    p.setVerticalStretch(3);
    p.setHorizontalStretch(200);
    // From the top: 0xc8 is the horizontal stretch of 200, 0x03 the vertical stretch, 0x01 the
    // height-for-width flag, and 0x55 the two policies.
    EXPECT_EQ(p.word(), 0xc8030155u);
    EXPECT_EQ(p.horizontalStretch(), 200);
    EXPECT_EQ(p.verticalStretch(), 3);
    EXPECT_TRUE(p.hasHeightForWidth());
    p.setHorizontalStretch(300); // clamped, neighbours untouched
    EXPECT_EQ(p.word(), 0xff030155u);
    p.setVerticalPolicy(CkuvSizePolicy::Fixed);
    EXPECT_EQ(p.word(), 0xff030105u);
    // Transposing swaps the policies and the stretches but keeps the height-for-width flag.
    p.transpose();
    EXPECT_EQ(p.horizontalPolicy(), CkuvSizePolicy::Fixed);
    EXPECT_EQ(p.verticalPolicy(), CkuvSizePolicy::Preferred);
    EXPECT_EQ(p.horizontalStretch(), 3);
    EXPECT_EQ(p.verticalStretch(), 255);
    EXPECT_TRUE(p.hasHeightForWidth());
    p.setHeightForWidth(false);
    EXPECT_EQ(p.word(), 0x03ff0050u);

    const CkuvVariant v(p);
    EXPECT_EQ(v.userType(), 75);
    // The policy fits in the variant itself, so nothing is shared between copies.
    EXPECT_FALSE(v.data_ptr().is_shared);
    EXPECT_EQ(v.toSizePolicy(), p);
    EXPECT_TRUE(v.cmp(CkuvVariant(CkuvSizePolicy::fromWord(0x03ff0050u))));
    EXPECT_FALSE(v.cmp(CkuvVariant(CkuvSizePolicy())));
    EXPECT_FALSE(CkuvVariant(CkuvSizePolicy()).isNull());
    EXPECT_EQ(CkuvVariant(CkuvString("x")).toSizePolicy().word(), 0u);
}

TEST(Geometry, IntegerScalingTruncates)
{
    // The height 10 * 2 / 3 = 6.67 is cut to 6, not rounded to 7; the float version keeps the
    // fraction.
    EXPECT_EQ(CkuvSize(3, 2).scaled(CkuvSize(10, 10), KUV::KeepAspectRatio), CkuvSize(10, 6));
    EXPECT_EQ(CkuvSize(3, 2).scaled(CkuvSize(10, 10), KUV::KeepAspectRatioByExpanding), CkuvSize(15, 10));
    EXPECT_EQ(CkuvSizeF(3, 2).scaled(CkuvSizeF(10, 10), KUV::KeepAspectRatio), CkuvSizeF(10, 20.0 / 3));
}
