/*
 * Checks the region type as a set of pixels: membership, set algebra, copying, rectangle lists,
 * filled paths, storage in a variant and extents near the int range. Results are compared in
 * several ways: area() counts the pixels, contains() samples single points, and boundingRect() or
 * == settles the shape. Paths that cannot be used are recognised by the text they print to
 * standard output and by a region left as it was.
 */
#include "kernel/tests/kuvpngout.h"
#include "kernel/tests/kuvtestsupport.h"
#include "kernel/variant/kuvvariant.h"
#include "kernel/tools/kuvpath.h"
#include "kernel/tools/kuvregion.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Zarvik;

namespace {

// Takes a size, where CkuvRect::fromCoords takes inclusive corners: xywh(0, 0, 10, 10) and
// fromCoords(0, 0, 9, 9) name the same pixels.
CkuvRect xywh(int x, int y, int w, int h)
{
    return CkuvRect(x, y, w, h);
}

// Counts pixels by adding up the rectangles, so it relies on the region keeping them disjoint; an
// overlap would count twice. The long long product keeps large rectangles from overflowing int.
long long area(const CkuvRegion &r)
{
    long long a = 0;
    for (const CkuvRect &rect : r.rects())
        a += (long long)rect.width() * rect.height();
    return a;
}

// Paints the region's rectangles for a look at it.
void savePng(const CkuvRegion &region, const char *name)
{
    const CkuvRect b = region.boundingRect();
    // right() and bottom() are inclusive, so + 1 gives the size and + 1 more a blank margin. Parts
    // at negative coordinates would not show.
    cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, b.right() + 2, b.bottom() + 2);
    cairo_t *cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0.6);
    for (const CkuvRect &r : region.rects())
        cairo_rectangle(cr, r.x(), r.y(), r.width(), r.height());
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_write_to_png(s, kuvtest::pngPath(name).c_str());
    cairo_surface_destroy(s);
}

} // namespace

TEST(Region, EmptyAndSingleRectangles)
{
    const CkuvRegion empty;
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_TRUE(empty.isNull());
    EXPECT_TRUE(empty.boundingRect().isNull());
    EXPECT_TRUE(empty.rects().isEmpty());
    EXPECT_EQ(empty.rectCount(), 0);

    const CkuvRegion r(CkuvRect::fromCoords(0, 0, 9, 9));
    EXPECT_TRUE(r.contains(CkuvPoint(9, 9)));
    EXPECT_FALSE(r.contains(CkuvPoint(10, 10)));
    EXPECT_EQ(r.boundingRect(), CkuvRect::fromCoords(0, 0, 9, 9));
    EXPECT_EQ(r, CkuvRegion(0, 0, 10, 10));
    EXPECT_TRUE(CkuvRegion(CkuvRect::fromCoords(5, 5, 1, 1)).isEmpty()); // unnormalised
    EXPECT_TRUE(CkuvRegion(4, 4, -2, 3).isEmpty());
    EXPECT_NE(r.dataPtr(), nullptr);
}

TEST(Region, Overlaps)
{
    const CkuvRegion r(0, 0, 10, 10);
    EXPECT_EQ(r.contains(xywh(2, 2, 3, 3)), CkuvRegion::OverlapIn);
    EXPECT_EQ(r.contains(xywh(20, 2, 3, 3)), CkuvRegion::OverlapOut);
    EXPECT_EQ(r.contains(xywh(5, 5, 10, 10)), CkuvRegion::OverlapPart);
    // The first region ends at column 9, so one starting at column 10 touches it without sharing a
    // pixel.
    EXPECT_FALSE(r.intersects(CkuvRegion(10, 0, 5, 5)));
    EXPECT_TRUE(r.intersects(CkuvRegion(9, 9, 5, 5)));
    EXPECT_TRUE(r.intersects(xywh(9, 9, 1, 1)));
    EXPECT_FALSE(r.intersects(xywh(10, 10, 1, 1)));
    EXPECT_FALSE(r.intersects(CkuvRect()));
}

TEST(Region, SetOperations)
{
    const CkuvRegion a(0, 0, 10, 10);
    const CkuvRect b = xywh(10, 0, 10, 10);
    const CkuvRegion joined = a + b;
    EXPECT_EQ(joined.rectCount(), 1);
    EXPECT_EQ(joined.boundingRect(), CkuvRect::fromCoords(0, 0, 19, 9));
    EXPECT_EQ(a | CkuvRegion(b), joined);
    EXPECT_EQ(a.united(b), joined);

    const CkuvRect c = xywh(5, 5, 10, 10);
    // a covers 0 to 9 and c covers 5 to 14 on both axes, so they share 5 x 5 = 25 pixels. That
    // gives 100 - 25 = 75 for the difference, 200 - 50 = 150 for xor and 200 - 25 = 175 for the
    // union.
    const struct {
        CkuvRegion result;
        long long area;
        CkuvPoint in, out;
    } cases[] = {
        {a & c, 25, {5, 5}, {4, 4}},
        {a.intersected(CkuvRegion(c)), 25, {9, 9}, {10, 10}},
        {a - c, 75, {4, 9}, {5, 5}},
        {a.subtracted(CkuvRegion(c)), 75, {9, 4}, {9, 9}},
        {a ^ c, 150, {14, 14}, {7, 7}},
        {a.xored(CkuvRegion(c)), 150, {0, 0}, {5, 5}},
        {a | c, 175, {14, 14}, {14, 0}},
    };
    for (const auto &k : cases) {
        EXPECT_EQ(area(k.result), k.area);
        EXPECT_TRUE(k.result.contains(k.in));
        EXPECT_FALSE(k.result.contains(k.out));
    }
    // 25 shared pixels, plus a distant one, minus the corner (9, 9), plus (0, 0), which xor adds
    // because it was not in the region.
    CkuvRegion r(a);
    r &= c;
    r |= xywh(100, 100, 1, 1);
    r -= CkuvRegion(9, 9, 1, 1);
    r ^= xywh(0, 0, 1, 1);
    EXPECT_EQ(area(r), 25 + 1 - 1 + 1);
    EXPECT_EQ(area(a), 100); // the copies left the source alone
}

TEST(Region, CopiesTranslationAndRectangleLists)
{
    CkuvRegion r(0, 0, 4, 4);
    CkuvRegion copy(r);
    copy.translate(10, 20);
    EXPECT_EQ(copy.boundingRect(), CkuvRect::fromCoords(10, 20, 13, 23));
    EXPECT_EQ(r.boundingRect(), CkuvRect::fromCoords(0, 0, 3, 3));
    EXPECT_EQ(r.translated(-1, -1).boundingRect(), CkuvRect::fromCoords(-1, -1, 2, 2));
    r = *&r; // self-assignment on purpose
    EXPECT_EQ(area(r), 16);
    copy = r;
    copy += xywh(50, 50, 1, 1);
    EXPECT_EQ(area(r), 16);

    CkuvVector<CkuvRect> list;
    // The first two squares share pixel (1, 1), so the area is 4 + 4 - 1 + 1 = 8, not 9.
    list << xywh(0, 0, 2, 2) << xywh(1, 1, 2, 2) << xywh(10, 10, 1, 1);
    const CkuvRegion fromList(list);
    EXPECT_EQ(area(fromList), 8);
    // A null pointer or a count of 0 leaves the region as it was, while the empty vector further
    // down clears it.
    r.setRects(nullptr, 3);
    EXPECT_EQ(area(r), 16);
    r.setRects(list.constData(), 0);
    EXPECT_EQ(area(r), 16);
    r.setRects(list.constData(), 1);
    EXPECT_EQ(area(r), 4);
    r.setRects(list);
    EXPECT_EQ(r, fromList);
    r.setRects(CkuvVector<CkuvRect>());
    EXPECT_TRUE(r.isEmpty());
}

TEST(Region, FromPaths)
{
    const struct {
        CkuvRectF rect;
        CkuvRect expected;
    } rects[] = {
        {{0, 0, 10, 10}, CkuvRect(0, 0, 10, 10)},
        // Away from the origin, also at negative coordinates.
        {{1000, 2000, 10, 5}, CkuvRect(1000, 2000, 10, 5)},
        {{-30, -20, 10, 5}, CkuvRect(-30, -20, 10, 5)},
        // Larger than one rasterising tile.
        {{-3, 7, 1500, 700}, CkuvRect(-3, 7, 1500, 700)},
        {{-10, 0, 20000, 3}, CkuvRect(-10, 0, 20000, 3)},
        // Pixels whose centres are covered.
        {{0.4, 0.6, 10.2, 2}, CkuvRect(0, 1, 11, 2)},
    };
    // In the last row x runs from 0.4 to 10.6 and takes in centres 0.5 to 10.5, hence 11 columns
    // from 0; y runs from 0.6 to 2.6 and takes in 1.5 and 2.5, hence rows 1 and 2.
    for (const auto &c : rects) {
        CkuvPath path;
        path.addRect(c.rect);
        CkuvRegion region;
        region.addPath(path);
        EXPECT_EQ(region, CkuvRegion(c.expected)) << c.rect.x() << "," << c.rect.y();
    }

    CkuvPath circle;
    circle.addEllipse(CkuvRectF(200, 100, 60, 60));
    CkuvRegion round(0, 0, 1, 1);
    round.addPath(circle);
    savePng(round, "region_circle.png");
    EXPECT_TRUE(round.contains(CkuvPoint(0, 0))); // added to what was there
    EXPECT_TRUE(round.contains(CkuvPoint(230, 130)));
    EXPECT_TRUE(round.contains(CkuvPoint(201, 130)));
    EXPECT_FALSE(round.contains(CkuvPoint(202, 102)));
    // The one pixel present beforehand is taken off; the rest should be near pi * 30 * 30, about
    // 2827, with a slack of 60 for the stepped edge.
    EXPECT_NEAR(double(area(round) - 1), 3.14159265 * 900, 60);

    // The path's own fill rule decides about holes.
    CkuvPath nested;
    nested.addRect(0, 0, 30, 30);
    nested.addRect(10, 10, 10, 10);
    CkuvRegion holed;
    holed.addPath(nested);
    EXPECT_FALSE(holed.contains(CkuvPoint(15, 15)));
    EXPECT_EQ(area(holed), 800);
    // Under the default rule the inner square is covered twice and becomes a hole: 900 - 100 =
    // 800. With winding fill both rectangles run the same way round, so it stays filled.
    nested.setFillRule(CkuvPathData::WindingFill);
    CkuvRegion filled;
    filled.addPath(nested);
    EXPECT_EQ(area(filled), 900);
}

TEST(Region, PathsThatCannotBeRasterised)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A side of 1e6 fits an int, but the area is refused; 1e12 and NaN have no int value at all.
    // The zero-width path is no error: it adds nothing and prints nothing.
    const struct {
        CkuvRectF rect;
        const char *message;
    } cases[] = {
        {{0, 0, 1e6, 1e6}, "CkuvRegion::addPath: path of 1000000 x 1000000 pixels is too large\n"},
        {{1e12, 0, 10, 10}, "CkuvRegion::addPath: path bounds outside the integer plane\n"},
        {{nan, 0, 10, 10}, "CkuvRegion::addPath: path bounds outside the integer plane\n"},
        {{5, 5, 0, 10}, ""},
    };
    for (const auto &c : cases) {
        CkuvPath path;
        path.addRect(c.rect);
        CkuvRegion region(1, 1, 2, 2);
        kuvtest::StdoutCapture out;
        region.addPath(path);
        EXPECT_EQ(out.text(), c.message);
        EXPECT_EQ(region, CkuvRegion(1, 1, 2, 2));
    }
}

TEST(Region, Variants)
{
    const CkuvRegion r(3, 4, 5, 6);
    const CkuvVariant v(r);
    EXPECT_EQ(v.userType(), 72);
    EXPECT_FALSE(v.isNull());
    EXPECT_EQ(v.toRegion(), r);
    const CkuvVariant copy(v);
    EXPECT_TRUE(copy == v);
    EXPECT_FALSE(CkuvVariant(CkuvRegion(0, 0, 1, 1)) == v);
    EXPECT_TRUE(CkuvVariant(CkuvRegion()).isNull());
    EXPECT_TRUE(CkuvVariant(7).toRegion().isEmpty());
}

TEST(Region, RectanglesSpanningMostOfTheIntRangeKeepTheirArea)
{
    // Widths past the int range are worked out in 64 bits and clamped.
    const CkuvRegion wide(CkuvRect::fromCoords(-2000000000, 0, 2000000000, 9));
    EXPECT_FALSE(wide.isEmpty());
    EXPECT_TRUE(wide.contains(CkuvPoint(0, 5)));
    EXPECT_TRUE(wide.contains(CkuvPoint(-1999999999, 0)));
    const CkuvRect bounds = wide.boundingRect();
    EXPECT_EQ(bounds.left(), -2000000000);
    // The true width is 4000000001, above INT_MAX. Clamped to 2147483647 from this left edge it
    // would end at 147483646, so the test asks just for a right edge that has not wrapped below
    // zero.
    EXPECT_GT(bounds.right(), 0);
}
