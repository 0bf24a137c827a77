// Plot symbols: sizes, geometry of the aligned shapes, caching, colours and bounding rectangles.
#include "plot/items/kuvplotsymbol.h"
#include "plot/tests/plotprobe.h"

#include <gtest/gtest.h>

using namespace Zarvik;

namespace {

// Records how the symbol is asked to render: one call per drawSymbols, with its point count.
class Probe : public CkuvPlotSymbol {
public:
    using CkuvPlotSymbol::CkuvPlotSymbol;
    // Mutable because renderSymbols, which fills it, is const.
    mutable std::vector<int> counts;

protected:
    // Notes the count, then lets the base class draw, so pixels can be checked as usual. The count
    // tells the two ways of drawing apart: 1 for a single rendering that is then stamped, the full
    // number of points for direct drawing.
    void renderSymbols(CkuvPainter *painter, const CkuvPointF *points, int count) const override
    {
        counts.push_back(count);
        CkuvPlotSymbol::renderSymbols(painter, points, count);
    }
};

// The canvas starts with alpha 0 because the ink helpers take any pixel with another alpha as
// drawn.
CkuvImage canvas(int w = 40, int h = 40)
{
    CkuvImage image(w, h, KUV::FormatArgb32);
    image.fill(CkuvRgba(0, 0, 0, 0));
    return image;
}

CkuvImage drawOne(CkuvPlotSymbol &s, double x, double y, int w = 40, int h = 40)
{
    CkuvImage image = canvas(w, h);
    CkuvPainter p(&image);
    const CkuvPointF pt(x, y);
    s.drawSymbols(&p, &pt, 1);
    return image;
}

} // namespace

TEST(PlotSymbol, SizeRules)
{
    CkuvPlotSymbol s(CkuvPlotSymbol::Rect);
    // (-1, -1) is the state before any size is set.
    EXPECT_EQ(s.size(), CkuvSize(-1, -1));
    s.setSize(-1, -1);
    // A size with one negative side does not get through; the symbol still reports (-1, -1).
    s.setSize(CkuvSize(5, -1));
    EXPECT_EQ(s.size(), CkuvSize(-1, -1));
    // A single number sets both sides.
    s.setSize(7);
    EXPECT_EQ(s.size(), CkuvSize(7, 7));
    s.setSize(CkuvSize(-1, 3)); // cannot go back to no size
    EXPECT_EQ(s.size(), CkuvSize(7, 7));
}

TEST(PlotSymbol, AlignedRectAndCrossGeometry)
{
    // Filled rectangle without outline: the centre (10.5, 20.4) rounds to (11, 20), 7 div 2 = 3,
    // so the box covers pixels 8..14 and 17..23.
    CkuvPlotSymbol rect(CkuvPlotSymbol::Rect, CkuvBrush(CkuvRgba(0, 0, 255)), CkuvPen(KUV::NoLine), CkuvSize(7, 7));
    const CkuvImage img = drawOne(rect, 10.5, 20.4);
    EXPECT_EQ(plottest::inkBox(img), CkuvRect(8, 17, 7, 7));
    // Pixels read as alpha, red, green, blue, so this is opaque blue.
    EXPECT_EQ(kuvtest::pixel(img, 11, 20), 0xff0000ffu);
    plottest::keepPng(img, "symbol_rect");

    // A thin cross covers both its end pixels, so a 2-pixel pen reaches no further.
    CkuvPlotSymbol thin(CkuvPlotSymbol::Cross, CkuvBrush(), CkuvPen(CkuvRgba(0, 0, 0), 1.0), CkuvSize(10, 10));
    CkuvPlotSymbol wide(CkuvPlotSymbol::Cross, CkuvBrush(), CkuvPen(CkuvRgba(0, 0, 0), 2.0), CkuvSize(10, 10));
    const CkuvRect a = plottest::inkBox(drawOne(thin, 20, 20));
    const CkuvRect b = plottest::inkBox(drawOne(wide, 20, 20));
    EXPECT_EQ(a.left(), b.left());
    EXPECT_EQ(b.right(), a.right());
    EXPECT_EQ(b.bottom(), a.bottom());
}

TEST(PlotSymbol, TriangleIsUpTriangleAndEveryStyleDraws)
{
    const CkuvBrush brush(CkuvRgba(0, 160, 0));
    const CkuvPen pen(CkuvRgba(0, 0, 0), 1.0);
    CkuvPlotSymbol t(CkuvPlotSymbol::Triangle, brush, pen, CkuvSize(9, 9));
    CkuvPlotSymbol u(CkuvPlotSymbol::UpTriangle, brush, pen, CkuvSize(9, 9));
    const CkuvImage ti = drawOne(t, 20, 20), ui = drawOne(u, 20, 20);
    // ASSERT stops at the first differing pixel instead of reporting up to 1600 of them.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(kuvtest::pixel(ti, x, y), kuvtest::pixel(ui, x, y)) << x << "," << y;
    // The apex is up: the top row of ink is narrower than the bottom row.
    const CkuvRect box = plottest::inkBox(ti);
    int top = 0, bottom = 0;
    for (int x = 0; x < 40; ++x) {
        // The rows lie one pixel inside the ink box, away from its outermost rows. Each comparison
        // adds 0 or 1, so the sums are the numbers of inked pixels.
        top += kuvtest::alphaAt(ti, x, box.top() + 1) != 0;
        bottom += kuvtest::alphaAt(ti, x, box.bottom() - 1) != 0;
    }
    EXPECT_LT(top, bottom);

    // Every style leaves ink around its point and inside its bounding rectangle.
    CkuvImage sheet = canvas(18 * 24, 30);
    CkuvPainter p(&sheet);
    // The bound is a plain number, so a style numbered above 14 is not covered until it is raised.
    for (int s = 0; s <= 14; ++s) {
        CkuvPlotSymbol sym(CkuvPlotSymbol::Style(s), brush, pen, CkuvSize(12, 12));
        const CkuvPointF pt(12 + s * 24, 15);
        sym.drawSymbols(&p, &pt, 1);
        // The rectangle is relative to the symbol's point, which is why the point's position is
        // added to each edge below.
        const CkuvRect r = sym.boundingRect();
        EXPECT_TRUE(kuvtest::anyInk(sheet, 12 + s * 24 + r.left(), 15 + r.top(), 12 + s * 24 + r.right() + 1,
                                    15 + r.bottom() + 1))
            << s;
        // Looks at the strip between the right edge of the box and the end of the cell. The next
        // symbol is not drawn yet, so ink here could only come from this one or an earlier one.
        EXPECT_FALSE(kuvtest::anyInk(sheet, 12 + s * 24 + r.right() + 1, 0, 12 + s * 24 + 12, 30)) << s;
    }
    plottest::keepPng(sheet, "symbol_styles");

    // Unknown styles draw nothing and have the plain size box.
    CkuvPlotSymbol odd(CkuvPlotSymbol::Style(20), brush, pen, CkuvSize(10, 10));
    EXPECT_EQ(kuvtest::inkCount(drawOne(odd, 20, 20)), 0);
    // Half of 10 is 5, and one spare pixel on each side makes 6. The pen's width adds nothing
    // here.
    EXPECT_EQ(odd.boundingRect(), CkuvRect(CkuvPoint(-6, -6), CkuvPoint(6, 6)));
}

TEST(PlotSymbol, BoundingRectangles)
{
    CkuvPlotSymbol e(CkuvPlotSymbol::Ellipse, CkuvBrush(), CkuvPen(CkuvRgba(0, 0, 0), 0), CkuvSize(10, 10));
    // A pen of width 0 still counts as one pixel: 10 + 1 = 11, half is 5.5, rounded up to 6, and
    // the spare pixel makes 7.
    EXPECT_EQ(e.boundingRect(), CkuvRect(CkuvPoint(-7, -7), CkuvPoint(7, 7)));
    CkuvPlotSymbol d(CkuvPlotSymbol::Diamond, CkuvBrush(), CkuvPen(CkuvRgba(0, 0, 0), 3.0), CkuvSize(10, 10));
    // The diamond takes the pen's width on both sides: 10 + 2 * 3 = 16, half is 8, plus one is 9.
    EXPECT_EQ(d.boundingRect(), CkuvRect(CkuvPoint(-9, -9), CkuvPoint(9, 9)));
    // The pen's width counts as a whole number of pixels.
    struct Case {
        CkuvPlotSymbol::Style style;
        // Fractional widths for which cutting off and rounding up give different boxes.
        double pen;
        // Distance from the centre to each edge of the expected box. For Star2, 2.9 is cut to 2,
        // so 10 + 2 * 2 = 14, half is 7, plus one is 8; rounding to 3 would give 9.
        int half;
    } const cases[] = {{CkuvPlotSymbol::Ellipse, 2.5, 7}, {CkuvPlotSymbol::Diamond, 1.5, 7}, {CkuvPlotSymbol::Star2, 2.9, 8}};
    for (const Case &c : cases) {
        CkuvPlotSymbol sym(c.style, CkuvBrush(), CkuvPen(CkuvRgba(0, 0, 0), c.pen), CkuvSize(10, 10));
        EXPECT_EQ(sym.boundingRect(), CkuvRect(CkuvPoint(-c.half, -c.half), CkuvPoint(c.half, c.half)))
            << c.style << " " << c.pen;
    }
    CkuvImage pix = canvas(6, 4);
    CkuvPlotSymbol px(CkuvPlotSymbol::Pixmap);
    px.setPixmap(pix);
    // The 6 by 4 image is centred on the origin, without the spare pixel that the drawn shapes
    // get.
    EXPECT_EQ(px.boundingRect(), CkuvRect(CkuvPoint(-3, -2), CkuvPoint(3, 2)));
    CkuvPlotSymbol g(CkuvPlotSymbol::Graphic);
    EXPECT_EQ(g.boundingRect().width(), 3); // no image: the empty box grown by one pixel
}

TEST(PlotSymbol, CachedStampsOneRenderingUnlessScaled)
{
    Probe s(CkuvPlotSymbol::Ellipse, CkuvBrush(CkuvRgba(255, 0, 0)), CkuvPen(CkuvRgba(0, 0, 0), 1.0),
            CkuvSize(8, 8));
    CkuvImage image = canvas(100, 40);
    // The last x is fractional, so the stamp has to land on a whole pixel: 90.4 goes to 90, the
    // same pixel that int(x + 0.5) picks in the check below.
    const CkuvPointF pts[3] = {CkuvPointF(10, 20), CkuvPointF(50, 20), CkuvPointF(90.4, 20)};
    {
        // The inner scope ends the painter before the image is read.
        CkuvPainter p(&image);
        s.drawSymbols(&p, pts, 3);
        s.drawSymbols(&p, pts, 3); // the cache is reused
    }
    // Six points over two calls led to one rendering of one point. The braces make a list holding
    // the value 1, not a vector of length 1.
    EXPECT_EQ(s.counts, std::vector<int>{1});
    for (const CkuvPointF &pt : pts)
        EXPECT_EQ(kuvtest::pixel(image, int(pt.x() + 0.5), 20), 0xffff0000u);
    plottest::keepPng(image, "symbol_cached");

    s.counts.clear();
    s.setCachePolicy(CkuvPlotSymbol::NoCache);
    {
        CkuvPainter p(&image);
        s.drawSymbols(&p, pts, 3);
    }
    // Without the cache all three points are handed over in a single call.
    EXPECT_EQ(s.counts, std::vector<int>{3});

    s.counts.clear();
    s.setCachePolicy(CkuvPlotSymbol::Cache);
    {
        CkuvPainter p(&image);
        // Under a scaled painter the points are rendered directly even though the policy asks for
        // the cache.
        p.scale(2, 2);
        s.drawSymbols(&p, pts, 3);
    }
    EXPECT_EQ(s.counts, std::vector<int>{3});

    // Line styles are drawn directly under the automatic policy.
    Probe cross(CkuvPlotSymbol::Cross, CkuvBrush(), CkuvPen(CkuvRgba(0, 0, 0), 1.0), CkuvSize(8, 8));
    CkuvPainter p(&image);
    cross.drawSymbols(&p, pts, 3);
    // A call with no points never reaches renderSymbols, so no 0 is added to the counts.
    cross.drawSymbols(&p, pts, 0);
    EXPECT_EQ(cross.counts, std::vector<int>{3});
}

TEST(PlotSymbol, SetColourByStyle)
{
    CkuvPlotSymbol cross(CkuvPlotSymbol::Cross, CkuvBrush(CkuvRgba(1, 1, 1)), CkuvPen(CkuvRgba(2, 2, 2), 1.0),
                         CkuvSize(5, 5));
    // A cross consists of lines only, so the colour goes to the pen and the brush keeps its own.
    cross.setColor(CkuvRgba(9, 9, 9));
    EXPECT_EQ(cross.pen().color(), CkuvRgba(9, 9, 9));
    EXPECT_EQ(cross.brush().color(), CkuvRgba(1, 1, 1));

    CkuvPlotSymbol rect(CkuvPlotSymbol::Rect, CkuvBrush(CkuvRgba(1, 1, 1)), CkuvPen(CkuvRgba(2, 2, 2), 1.0),
                        CkuvSize(5, 5));
    // For a filled shape it is the other way round: the brush changes and the outline stays.
    rect.setColor(CkuvRgba(9, 9, 9));
    EXPECT_EQ(rect.pen().color(), CkuvRgba(2, 2, 2));
    EXPECT_EQ(rect.brush().color(), CkuvRgba(9, 9, 9));

    CkuvPath path;
    path.addRect(CkuvRectF(0, 0, 10, 10));
    CkuvPlotSymbol ps(path, CkuvBrush(CkuvRgba(1, 1, 1)), CkuvPen(CkuvRgba(2, 2, 2), 1.0));
    // The constructor that takes a path selects the style itself.
    EXPECT_EQ(ps.style(), CkuvPlotSymbol::Path);
    // A path may be both stroked and filled, so pen and brush both take the colour.
    ps.setColor(CkuvRgba(9, 9, 9));
    EXPECT_EQ(ps.pen().color(), CkuvRgba(9, 9, 9));
    EXPECT_EQ(ps.brush().color(), CkuvRgba(9, 9, 9));
}

TEST(PlotSymbol, PathPixmapAndLegendRendering)
{
    CkuvPath path;
    path.addRect(CkuvRectF(0, 0, 10, 10));
    CkuvPlotSymbol ps(path, CkuvBrush(CkuvRgba(0, 0, 255)), CkuvPen(KUV::NoLine));
    const CkuvImage a = drawOne(ps, 20, 20);
    // The rendered path is centred on the point.
    EXPECT_EQ(plottest::inkBox(a), CkuvRect(15, 15, 10, 10));

    CkuvImage pm = canvas(4, 4);
    pm.fill(CkuvRgba(0, 200, 0));
    CkuvPlotSymbol pix(CkuvPlotSymbol::Pixmap);
    pix.setPixmap(pm);
    // The pin point is the spot of the image that lands on the given point. With (0, 0) the ink
    // starts at (10, 12); centred, it would start at (8, 10).
    pix.setPinPoint(CkuvPointF(0, 0));
    const CkuvImage b = drawOne(pix, 10, 12);
    EXPECT_EQ(plottest::inkBox(b), CkuvRect(10, 12, 4, 4));

    // Legend: one symbol scaled into a rectangle.
    CkuvPlotSymbol e(CkuvPlotSymbol::Ellipse, CkuvBrush(CkuvRgba(255, 0, 0)), CkuvPen(KUV::NoLine), CkuvSize(4, 4));
    CkuvImage icon = canvas(20, 20);
    {
        CkuvPainter p(&icon);
        e.drawSymbol(&p, CkuvRectF(0, 0, 20, 20));
    }
    const CkuvRect r = plottest::inkBox(icon);
    // Unscaled, the ink would be only about 4 pixels wide, so 10 is enough to prove the
    // enlargement without fixing the exact size.
    EXPECT_GE(r.width(), 10);
    EXPECT_GT(kuvtest::alphaAt(icon, 10, 10), 0);
}
