/*
 * Checks the arithmetic of the integer and floating-point rectangles, sizes and points, then their
 * passage through a variant and a vector. Each test builds its own values and shares no state with
 * the others, so they can run in any order. Expected results are literal numbers, which makes the
 * edge conventions part of what is checked.
 */
#include "kernel/kuvvariant.h"
#include "kernel/kuvvector.h"
#include "kernel/tools/kuvrect.h"

#include <gtest/gtest.h>

using namespace Zarvik;

namespace {

// Takes edges, not a width and height. A mismatch is reported at the lines below, not at the
// caller's.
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
    CkuvRect null;
    // The right edge is left + width - 1, so zero width at 0 gives -1.
    expectCoords(null, 0, 0, -1, -1);
    EXPECT_TRUE(null.isNull());
    EXPECT_EQ(null.width(), 0);
    EXPECT_EQ(null.height(), 0);
    CkuvRect r(10, 20, 5, 3);
    expectCoords(r, 10, 20, 14, 22);
    r.moveTo(0, 0);
    EXPECT_EQ(r.size(), CkuvSize(5, 3));
    // Moves the left edge alone: the right stays at 4 and the width drops from 5 to 3.
    r.setLeft(2);
    EXPECT_EQ(r.right(), 4);
}

TEST(Geometry, RectangleSetOperations)
{
    EXPECT_TRUE(CkuvRect(0, 0, 10, 10).intersects(CkuvRect(9, 9, 10, 10)));
    EXPECT_FALSE(CkuvRect(0, 0, 10, 10).intersects(CkuvRect(10, 0, 10, 10)));
    // Floating-point rectangles that only touch at x = 10 do not intersect either.
    EXPECT_FALSE(CkuvRectF(0, 0, 10, 10).intersects(CkuvRectF(10, 0, 10, 10)));
    EXPECT_TRUE(CkuvRect(0, 0, 10, 10).contains(CkuvPoint(9, 9)));
    // With true, a point on the edge (x = 9 here) no longer counts as inside.
    EXPECT_FALSE(CkuvRect(0, 0, 10, 10).contains(CkuvPoint(9, 5), true));
    EXPECT_FALSE(CkuvRect(0, 0, 10, 10).contains(CkuvRect(0, 2, 3, 3), true));
    EXPECT_TRUE(CkuvRect(0, 0, 10, 10).contains(CkuvRect(0, 2, 3, 3)));
    EXPECT_EQ(CkuvRect() | CkuvRect(1, 2, 3, 4), CkuvRect(1, 2, 3, 4));
    EXPECT_EQ(CkuvRect(0, 0, 2, 2) & CkuvRect(5, 5, 2, 2), CkuvRect());
    EXPECT_EQ(CkuvRect(0, 0, 4, 4) & CkuvRect(2, 2, 4, 4), CkuvRect(2, 2, 2, 2));
    EXPECT_EQ(CkuvRect(0, 0, 2, 2) | CkuvRect(5, 5, 2, 2), CkuvRect(0, 0, 7, 7));
    // The rectangle spans -5 to 4; the part at negative coordinates is cut off.
    expectCoords(CkuvRect(-5, -5, 10, 10).visualRect(), 0, 0, 4, 4);
    EXPECT_TRUE(CkuvRect(5, 5, 4, 10).visualRect() == CkuvRect(5, 5, 4, 10).visualRect());
    EXPECT_TRUE(CkuvRect(5, 5, 0, 10).visualRect().isNull());
    expectCoords(CkuvRect::fromCoords(5, 5, 1, 1).normalized(), 1, 1, 5, 5);
    // 0.5 to 2.5 grows outward to 0 and 3, so the last whole column is 2.
    expectCoords(CkuvRectF(0.5, 0.5, 2.0, 2.0).toAlignedRect(), 0, 0, 2, 2);
    EXPECT_EQ(CkuvRectF(100.2, 0, 10, 1).toAlignedRect().left(), 100);
    EXPECT_EQ(CkuvRectF(100.2, 0, 10, 1).toAlignedRect().right(), 110);
}

TEST(Geometry, SizeScaling)
{
    const CkuvSize s(200, 100), target(50, 50);
    // The smaller factor, 50/200, fits inside the target; expanding uses the larger, 50/100.
    EXPECT_EQ(s.scaled(target, KUV::KeepAspectRatio), CkuvSize(50, 25));
    EXPECT_EQ(s.scaled(target, KUV::KeepAspectRatioByExpanding), CkuvSize(100, 50));
    EXPECT_EQ(s.scaled(target, KUV::IgnoreAspectRatio), target);
    // A zero width has no ratio to keep, so every mode yields the target.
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
    EXPECT_TRUE(CkuvVariant(CkuvSize(0, 0)).isNull());
    // A default size is -1 by -1, which differs from the null size 0 by 0.
    EXPECT_FALSE(CkuvVariant(CkuvSize()).isNull());
    EXPECT_TRUE(CkuvVariant(CkuvPoint()).isNull());

    const CkuvVariant text(CkuvString("x"));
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
    // Growing v to 101 elements must leave the earlier copy at 100.
    v.append(CkuvRect());
    EXPECT_EQ(shared.count(), 100);
    EXPECT_EQ(v.at(99), CkuvRect(99, 99, 1, 1));
}
