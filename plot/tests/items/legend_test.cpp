// The dynamic grid layout and the in-canvas legend item.
#include "plot/items/kuvplotcurve.h"
#include "plot/items/kuvplotdict.h"
#include "plot/widgets/kuvplotdyngridlayout.h"
#include "plot/items/kuvplotlegenditem.h"
#include "plot/tests/plotprobe.h"

#include <gtest/gtest.h>

using namespace Zarvik;

namespace {

// Builds a layout of equal, fixed-size spacers without an outer margin, so that each expected size
// below can be worked out from the item size. The caller owns the layout.
CkuvPlotDynGridLayout *grid(int items, int width, int height = 10)
{
    auto *g = new CkuvPlotDynGridLayout(0);
    g->setMargin(0);
    for (int i = 0; i < items; ++i)
        g->addItem(new CkuvSpacerItem(width, height));
    return g;
}

// Replaces the refresh by a counter, so a test can tell whether a call on an attached item counted
// as a change.
class Dict : public CkuvPlotDict {
public:
    void autoRefresh() override { ++refreshes; }
    int refreshes = 0;
};

CkuvPlotLegendData entry(const char *title, const CkuvImage &icon = CkuvImage())
{
    CkuvPlotLegendData d;
    d.setValue(CkuvPlotLegendData::TitleRole,
               CkuvPlotLegendData::fromText(CkuvPlotText(CkuvString::fromAscii(title), CkuvPlotText::PlainText)));
    // The icon role is left unset for a null image, so an entry without an icon has no such role
    // at all instead of an empty value.
    if (!icon.isNull())
        d.setValue(CkuvPlotLegendData::IconRole, CkuvPlotLegendData::fromImage(icon));
    return d;
}

CkuvImage swatch(const CkuvRgba &c, int w = 8, int h = 8)
{
    CkuvImage image(w, h, KUV::FormatArgb32);
    image.fill(c);
    return image;
}

} // namespace

TEST(PlotDynGridLayout, ColumnsFollowTheWidth)
{
    std::unique_ptr<CkuvPlotDynGridLayout> g(grid(5, 30));
    // Three items of 30 need 90 of the 100 pixels and a fourth does not fit. At 150 all five fit
    // exactly, and at 10, narrower than one item, there is still one column.
    EXPECT_EQ(g->columnsForWidth(100), 3u);
    EXPECT_EQ(g->columnsForWidth(150), 5u);
    EXPECT_EQ(g->columnsForWidth(10), 1u);
    g->setGeometry(CkuvRect(0, 0, 100, 100));
    EXPECT_EQ(g->numColumns(), 3u);
    // Five items in three columns take two rows, and two rows of 10 give the height of 20 below.
    EXPECT_EQ(g->numRows(), 2u);
    EXPECT_EQ(g->heightForWidth(100), 20);
    EXPECT_EQ(g->sizeHint(), CkuvSize(150, 10));
    EXPECT_EQ(g->maxItemWidth(), 30);

    g->setMaxColumns(2);
    EXPECT_EQ(g->columnsForWidth(1000), 2u);
    // The hint follows the column limit: two columns of 30 are 60 wide, and five items then need
    // three rows of 10.
    EXPECT_EQ(g->sizeHint(), CkuvSize(60, 30));

    EXPECT_EQ(g->takeAt(-1), nullptr);
    EXPECT_EQ(g->takeAt(g->count()), nullptr);
    // takeAt() hands the item over to the caller, hence the unique_ptr. The layout's count drops
    // from 5 to 4.
    std::unique_ptr<CkuvLayoutItem> taken(g->takeAt(0));
    EXPECT_NE(taken, nullptr);
    EXPECT_EQ(g->count(), 4);
}

TEST(PlotDynGridLayout, EmptyAndExpanding)
{
    CkuvPlotDynGridLayout empty(0);
    // Without items the hint is invalid, and the height, the column count and the rectangles are
    // all zero or empty, even when three columns are asked for.
    EXPECT_FALSE(empty.sizeHint().isValid());
    EXPECT_EQ(empty.heightForWidth(300), 0);
    EXPECT_EQ(empty.columnsForWidth(300), 0u);
    EXPECT_TRUE(empty.layoutItems(CkuvRect(0, 0, 100, 100), 3).isEmpty());

    // 10 spare pixels over three columns: 3, 3 and 4.
    std::unique_ptr<CkuvPlotDynGridLayout> g(grid(3, 30));
    g->setExpandingDirections(KUV::Horizontal);
    const CkuvList<CkuvRect> rects = g->layoutItems(CkuvRect(0, 0, 100, 10), 3);
    ASSERT_EQ(rects.size(), 3);
    EXPECT_EQ(rects.at(0), CkuvRect(0, 0, 33, 10));
    EXPECT_EQ(rects.at(1), CkuvRect(33, 0, 33, 10));
    EXPECT_EQ(rects.at(2), CkuvRect(66, 0, 34, 10));

    // With spacing the cells are spaced, row by row.
    std::unique_ptr<CkuvPlotDynGridLayout> s(grid(4, 20, 8));
    s->setSpacing(5);
    const CkuvList<CkuvRect> r2 = s->layoutItems(CkuvRect(0, 0, 45, 100), 2);
    ASSERT_EQ(r2.size(), 4);
    // Column step 20 + 5 = 25 and row step 8 + 5 = 13. The width of 45 is just what two columns
    // with one gap need.
    EXPECT_EQ(r2.at(1).x() - r2.at(0).x(), 25);
    EXPECT_EQ(r2.at(2).y() - r2.at(0).y(), 13);
}

TEST(PlotLegendItem, DefaultsAndClampedSetters)
{
    CkuvPlotLegendItem legend;
    EXPECT_EQ(legend.rtti(), 3);
    EXPECT_EQ(legend.z(), 100.0);
    EXPECT_TRUE(legend.testItemInterest(CkuvPlotItem::WatchLegends));
    // 0x42 is right (0x2) together with bottom (0x40), the corner that the drawing test below
    // finds the legend in.
    EXPECT_EQ(legend.alignment(), 0x42);
    EXPECT_EQ(legend.maxColumns(), 2u);
    // Negative input is clamped, but not to the same value everywhere: the radius and the item
    // margin stop at 0, the border distance at -1.
    legend.setBorderRadius(-2);
    EXPECT_EQ(legend.borderRadius(), 0.0);
    legend.setBorderDistance(-7);
    EXPECT_EQ(legend.borderDistance(), -1);
    legend.setItemMargin(-3);
    EXPECT_EQ(legend.itemMargin(), 0);
    legend.setMargin(9);
    EXPECT_EQ(legend.margin(), 0);
    legend.setItemMargin(4);
    // With neither title nor icon only the item margin is left, 4 on each side, which makes 8 x 8.
    // Setting just a mode adds nothing to it.
    EXPECT_EQ(legend.minimumSize(CkuvPlotLegendData()), CkuvSize(8, 8));
    CkuvPlotLegendData blank;
    blank.setValue(CkuvPlotLegendData::ModeRole, CkuvVariant(0));
    EXPECT_EQ(legend.minimumSize(blank), CkuvSize(8, 8));
    // An icon alone adds its size.
    CkuvPlotLegendData iconOnly;
    iconOnly.setValue(CkuvPlotLegendData::IconRole, CkuvPlotLegendData::fromImage(swatch(CkuvRgba(1, 1, 1), 10, 6)));
    // The margin goes around the icon: 4 + 10 + 4 = 18 wide and 4 + 6 + 4 = 14 high.
    EXPECT_EQ(legend.minimumSize(iconOnly), CkuvSize(18, 14));
}

TEST(PlotLegendItem, UpdatesOnlyOnChangeAndRemovesEntries)
{
    Dict dict;
    // The legend lives on the stack, so the dictionary must not delete it. For the same reason it
    // is detached at the end.
    dict.setAutoDelete(false);
    CkuvPlotLegendItem legend;
    legend.attach(&dict);
    CkuvPlotCurve curve("a");
    CkuvList<CkuvPlotLegendData> list;
    list.append(entry("flow", swatch(CkuvRgba(255, 0, 0))));

    // Taken after attach(), so that refreshes caused by attaching do not count. The checks below
    // are relative to this value.
    int r = dict.refreshes;
    legend.updateLegend(&curve, list);
    EXPECT_EQ(dict.refreshes, r + 1);
    // Equal values again, with an icon drawn afresh: no change.
    CkuvList<CkuvPlotLegendData> again;
    again.append(entry("flow", swatch(CkuvRgba(255, 0, 0))));
    legend.updateLegend(&curve, again);
    EXPECT_EQ(dict.refreshes, r + 1);
    EXPECT_EQ(legend.plotItems().size(), 1);

    CkuvList<CkuvPlotLegendData> changed;
    changed.append(entry("pressure"));
    legend.updateLegend(&curve, changed);
    EXPECT_EQ(dict.refreshes, r + 2);

    // A null item adds no entry, and an empty list removes the curve's entry. If either failed,
    // plotItems() would not be empty afterwards.
    legend.updateLegend(nullptr, list);
    legend.updateLegend(&curve, CkuvList<CkuvPlotLegendData>());
    EXPECT_TRUE(legend.plotItems().isEmpty());
    EXPECT_TRUE(legend.legendGeometries(&curve).isEmpty());
    legend.detach();
}

TEST(PlotLegendItem, DrawsInTheCanvasCorner)
{
    CkuvPlotLegendItem legend;
    legend.setBackgroundBrush(CkuvBrush(CkuvRgba(230, 230, 230)));
    // One untouched map serves for both axes, because the expected place follows from the canvas
    // rectangle and not from any scale.
    CkuvPlotScaleMap map;
    CkuvImage image(200, 120, KUV::FormatArgb32);
    image.fill(CkuvRgba(0, 0, 0, 0));
    {
        CkuvPainter p(&image);
        legend.draw(&p, map, map, CkuvRectF(0, 0, 200, 120));
    }
    // No entries: not even the background.
    EXPECT_EQ(kuvtest::inkCount(image), 0);

    CkuvPlotCurve a("a"), b("b");
    CkuvList<CkuvPlotLegendData> la, lb;
    // The empty title leaves just the 8 x 8 icon, so an entry measures 4 + 8 + 4 = 16 each way.
    la.append(entry("", swatch(CkuvRgba(255, 0, 0))));
    lb.append(entry("", swatch(CkuvRgba(0, 0, 255))));
    legend.updateLegend(&a, la);
    legend.updateLegend(&b, lb);
    {
        CkuvPainter p(&image);
        legend.draw(&p, map, map, CkuvRectF(0, 0, 200, 120));
    }
    plottest::keepPng(image, "legend_item");
    // Two 16 x 16 entries side by side, the legend's right and bottom edges at 200 - 10 and
    // 120 - 10.
    const CkuvList<CkuvRect> ga = legend.legendGeometries(&a), gb = legend.legendGeometries(&b);
    ASSERT_EQ(ga.size(), 1);
    ASSERT_EQ(gb.size(), 1);
    const CkuvRect ra = ga.at(0), rb = gb.at(0);
    // The corner points are inclusive. The second entry ends at 190 and starts at 190 - 15 = 175,
    // and the first covers the 16 columns before it, 159 to 174.
    EXPECT_EQ(ra, CkuvRect(CkuvPoint(159, 95), CkuvPoint(174, 110)));
    EXPECT_EQ(rb, CkuvRect(CkuvPoint(175, 95), CkuvPoint(190, 110)));
    const CkuvRect box = plottest::inkBox(image);
    EXPECT_EQ(box.topLeft(), ra.topLeft());
    EXPECT_LE(box.right(), rb.right());
    EXPECT_LE(box.bottom(), rb.bottom());
    // The icon starts 4 pixels inside the entry and is 8 wide, so an offset of 6 hits it, while
    // offset 1 lies in the margin and shows the background grey, 230 = 0xe6.
    EXPECT_EQ(kuvtest::pixel(image, ra.x() + 6, ra.y() + 8), 0xffff0000u);
    EXPECT_EQ(kuvtest::pixel(image, rb.x() + 6, rb.y() + 8), 0xff0000ffu);
    EXPECT_EQ(kuvtest::pixel(image, ra.x() + 1, ra.y() + 1), 0xffe6e6e6u); // background
}

TEST(PlotLegendItem, TitlesBesideIcons)
{
    CkuvPlotLegendItem legend;
    legend.setFont(plottest::sans(12));
    legend.setAlignment(CkuvFlag(0x1 | 0x20)); // top left
    legend.setMaxColumns(1);
    CkuvPlotCurve a("a"), b("b");
    CkuvList<CkuvPlotLegendData> la, lb;
    la.append(entry("Injection", swatch(CkuvRgba(255, 0, 0))));
    lb.append(entry("Holding", swatch(CkuvRgba(0, 0, 255))));
    legend.updateLegend(&a, la);
    legend.updateLegend(&b, lb);
    CkuvImage image(200, 120, KUV::FormatArgb32);
    image.fill(CkuvRgba(0, 0, 0, 0));
    CkuvPlotScaleMap map;
    {
        CkuvPainter p(&image);
        legend.draw(&p, map, map, CkuvRectF(0, 0, 200, 120));
    }
    plottest::keepPng(image, "legend_titles");
    const CkuvRect ra = legend.legendGeometries(&a).at(0), rb = legend.legendGeometries(&b).at(0);
    EXPECT_EQ(ra.topLeft(), CkuvPoint(10, 10));
    EXPECT_EQ(rb.x(), 10); // one column: the second entry below the first
    EXPECT_EQ(rb.y(), ra.bottom() + 1);
    // The column is as wide as its widest entry, so the longer title fills it exactly.
    EXPECT_EQ(legend.minimumSize(la.at(0)).width(), ra.width());
    // Text right of the icon: icon 8 wide at the item margin, then the item spacing.
    EXPECT_TRUE(kuvtest::anyInk(image, ra.x() + 4 + 8 + 4, ra.y(), ra.right() + 1, ra.bottom() + 1));
    // Nothing may run past the column on the right. The check starts two pixels beyond the last
    // column, which leaves one pixel for soft glyph edges.
    EXPECT_FALSE(kuvtest::anyInk(image, ra.right() + 2, 0, 200, 120));
}
