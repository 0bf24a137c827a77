// Markers, zones, shapes, grids and scale items on a bare canvas (marker lines, zone bands,
// grid lines at ticks, labels and scales at their places), the scale item on a plot, and a
// contact sheet of every item type under png/.
#include "plot/items/kuvplotbarchart.h"
#include "plot/items/kuvplotcurve.h"
#include "plot/items/kuvplotgrid.h"
#include "plot/items/kuvplothistogram.h"
#include "plot/items/kuvplotintervalcurve.h"
#include "plot/items/kuvplotmarker.h"
#include "plot/items/kuvplotmultibarchart.h"
#include "plot/items/kuvplotrasterdata.h"
#include "plot/items/kuvplotscaleitem.h"
#include "plot/items/kuvplotshapeitem.h"
#include "plot/items/kuvplotspectrocurve.h"
#include "plot/items/kuvplotspectrogram.h"
#include "plot/items/kuvplotsymbol.h"
#include "plot/items/kuvplotzoneitem.h"
#include "plot/scales/kuvplotcolormap.h"
#include "plot/tests/items/itemcanvas.h"
#include "plot/tests/plotwidgettest.h"
#include "plot/widgets/kuvplot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace Zarvik;

// The leak sanitizer's runtime looks this function up by its plain C name, hence extern "C". The
// returned line makes it ignore leaks whose stack passes through the fontconfig library, which
// would otherwise fail the run.
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

// Packed as alpha, red, green, blue from the highest byte down, the form in which the pixel
// helpers return a colour.
const kuint32 Red = 0xFFFF0000u;

CkuvPlotText text(const char *s) { return CkuvPlotText(CkuvString::fromAscii(s)); }

CkuvPlotTickList ticks(std::initializer_list<double> list)
{
    CkuvPlotTickList t;
    for (double d : list)
        t.append(d);
    return t;
}

// Checks the columns from x0 up to but not including x1. Any alpha above zero counts as ink,
// whatever the colour, so checks for a colour need a pixel read of their own.
bool rowInked(const CkuvImage &image, int y, int x0, int x1)
{
    for (int x = x0; x < x1; ++x)
        if (kuvtest::alphaAt(image, x, y) == 0)
            return false;
    return true;
}

// Wraps an item type to count its change notices. The base handler still runs, so the item behaves
// as usual, and the inherited constructors let a test create it like the plain item.
template <class Item>
struct Counting : Item {
    using Item::Item;
    int changes = 0;
    void itemChanged() override
    {
        ++changes;
        Item::itemChanged();
    }
};

} // namespace

// A vertical label stands in the box its alignment gives: th wide and tw high, beside the
// position or the line, with its ink inside that box.
TEST(Marker, VerticalLabelsStandInTheirBoxes)
{
    plottest::ItemCanvas canvas(200, 140, 0, 200, 0, 140);
    // The canvas rectangle starts 20 rows below the image's top. A label placed against the image
    // instead of the canvas would land 20 pixels too high and fail the check.
    canvas.rect = CkuvRectF(0, 20, 200, 120); // top at 20
    CkuvPlotMarker marker;
    marker.setValue(100, 80); // paints at (100, 60)
    marker.setLabel(text("limit"));
    marker.setLabelOrientation(KUV::Vertical);
    const CkuvFont font = plottest::sans(12);
    // Measured with the same font that is set on the painter below. Otherwise the expected box
    // would not match the drawn text.
    const CkuvSizeF size = marker.label().textSize(font);
    const double tw = size.width(), th = size.height();
    // Each case names the box by its unrounded corner. For the line the box begins 2.5 right of x
    // = 100 and 2.5 below the canvas top at 20. For the point its right edge is 2.5 left of x =
    // 100, so the left edge is 97.5 - th, and its top is 2.5 below y = 60.
    struct Case {
        CkuvPlotMarker::LineStyle style;
        int align;
        double left, top; // of the box, th wide and tw high
        const char *png;
    } const cases[] = {
        // Along the line at x 100, from the canvas top (the top bit turns to the bottom bit).
        {CkuvPlotMarker::VerticalLine, 0x2 | 0x20, 102.5, 22.5, "marker_vertical_label_line"},
        // Left of and below the position.
        {CkuvPlotMarker::NoLines, 0x1 | 0x40, 97.5 - th, 62.5, "marker_vertical_label_point"},
    };
    for (const Case &c : cases) {
        marker.setLineStyle(c.style);
        marker.setLabelAlignment(CkuvFlag(c.align));
        // A fresh image for each case, because the ink box covers everything drawn on it and would
        // otherwise take in the label of the case before.
        kuvtest::Canvas out(200, 140);
        out.painter.setFont(font);
        marker.draw(&out.painter, canvas.xMap, canvas.yMap, canvas.rect);
        plottest::keepPng(out.image, c.png);
        const CkuvRect ink = plottest::inkBox(out.image);
        ASSERT_TRUE(ink.isValid()) << c.png;
        // The box is rounded outwards and given one more pixel on each side, since smoothed glyph
        // edges may touch a neighbouring pixel. A left edge of 102.5, for example, allows ink from
        // column 101 on.
        EXPECT_GE(ink.left(), int(std::floor(c.left)) - 1) << c.png;
        EXPECT_LE(ink.right(), int(std::ceil(c.left + th)) + 1) << c.png;
        EXPECT_GE(ink.top(), int(std::floor(c.top)) - 1) << c.png;
        EXPECT_LE(ink.bottom(), int(std::ceil(c.top + tw)) + 1) << c.png;
        // The word is wider than high when written level, so ink that is higher than wide shows
        // that the text was really rotated.
        EXPECT_GT(ink.height(), ink.width()) << c.png; // turned
    }
}

TEST(Marker, LinesSymbolsAndLabels)
{
    CkuvPlotMarker marker("limit");
    EXPECT_EQ(marker.rtti(), CkuvPlotItem::Rtti_PlotMarker);
    EXPECT_EQ(marker.z(), 30.0);
    marker.setValue(4, 5);
    marker.setLineStyle(CkuvPlotMarker::HorizontalLine);
    marker.setLinePen(CkuvRgba(255, 0, 0), 1.0);
    // A size of -1 marks the direction that the marker does not fix. A horizontal line fixes y and
    // leaves x open, a vertical line the reverse, and a marker without lines fixes both and has
    // size 0 x 0, as the checks further down show.
    EXPECT_EQ(marker.boundingRect(), CkuvRectF(4, 5, -1, 0));

    // Ten pixels a unit with y turned over, so the position (4, 5) paints at column 40 and row 100
    // - 50 = 50.
    plottest::ItemCanvas canvas(100, 100, 0, 10, 0, 10);
    canvas.draw(marker);
    EXPECT_EQ(canvas.at(0, 50), Red);
    EXPECT_EQ(canvas.at(99, 50), Red);
    // 100 inked pixels are exactly one full row. The title given to the constructor is therefore
    // not drawn as a label.
    EXPECT_EQ(kuvtest::inkCount(canvas.image), 100); // one row, no label

    marker.setLineStyle(CkuvPlotMarker::CrossLines);
    canvas.clear();
    canvas.draw(marker);
    EXPECT_TRUE(rowInked(canvas.image, 50, 0, 100));
    EXPECT_EQ(canvas.at(40, 0), Red);
    EXPECT_EQ(canvas.at(40, 99), Red);

    // A left-aligned label of a horizontal line starts just right of the canvas's left edge.
    marker.setLineStyle(CkuvPlotMarker::HorizontalLine);
    marker.setLabel(text("max"));
    marker.setLabelAlignment(KUV::AlignLeft | KUV::AlignTop);
    EXPECT_EQ(int(marker.labelAlignment()), 0x21);
    // The label needs a known font, so it is drawn through a painter prepared here, while the
    // scale maps and the rectangle are reused from the canvas above.
    kuvtest::Canvas c(100, 100);
    c.painter.setFont(plottest::sans(12));
    marker.draw(&c.painter, canvas.xMap, canvas.yMap, canvas.rect);
    plottest::keepPng(c.image, "marker_label");
    // Copies rows 0 to 49. The line itself is on row 50 and would stretch the ink box over the
    // full width, hiding where the label starts.
    CkuvImage upper = c.image.copy(CkuvRect(0, 0, 100, 50));
    const CkuvRect ink = plottest::inkBox(upper);
    EXPECT_GE(ink.left(), 2);
    EXPECT_LE(ink.left(), 6);
    EXPECT_LT(ink.bottom(), 48); // above the line, beyond the spacing

    // A top-aligned label of a vertical line sits below the canvas top.
    marker.setLineStyle(CkuvPlotMarker::VerticalLine);
    // With an empty pen the line leaves no ink, so the ink box measures the label alone and no
    // part of the image has to be cut away.
    marker.setLinePen(CkuvPen());
    kuvtest::Canvas v(100, 100);
    v.painter.setFont(plottest::sans(12));
    marker.draw(&v.painter, canvas.xMap, canvas.yMap, canvas.rect);
    const CkuvRect vInk = plottest::inkBox(v.image);
    EXPECT_GE(vInk.top(), 2);
    EXPECT_LT(vInk.top(), 8);
    // The alignment is still left and top from the step before, which puts the label on the left
    // side of the line.
    EXPECT_LT(vInk.right(), 40); // left of the (invisible) line at x = 40
    EXPECT_EQ(marker.boundingRect(), CkuvRectF(4, 5, 0, -1));

    // A symbol whose centre lies just outside the canvas is still drawn.
    marker.setLabel(CkuvPlotText());
    marker.setLineStyle(CkuvPlotMarker::NoLines);
    auto *square = new CkuvPlotSymbol(CkuvPlotSymbol::Rect, CkuvBrush(CkuvRgba(0, 0, 255)), CkuvPen(KUV::NoLine),
                                      CkuvSize(10, 10));
    marker.setSymbol(square);
    const CkuvRect symbolBox = square->boundingRect();
    // The bounding rectangle's right and bottom are inclusive, so a width is right - left + 1.
    // Without the 1 the icon would lose a row and a column of the symbol.
    EXPECT_EQ(marker.legendIconSize(), CkuvSize(symbolBox.right() - symbolBox.left() + 1,
                                                symbolBox.bottom() - symbolBox.top() + 1));
    // -0.3 paints at column -3. The square is 10 wide and reaches about 5 to either side, so a
    // strip of it still covers column 0.
    marker.setValue(-0.3, 5);
    canvas.clear();
    canvas.draw(marker);
    EXPECT_EQ(canvas.at(0, 50), 0xFF0000FFu);
    EXPECT_EQ(marker.boundingRect(), CkuvRectF(-0.3, 5, 0, 0));

    Counting<CkuvPlotMarker> counted;
    counted.setSpacing(-3);
    EXPECT_EQ(counted.spacing(), 0);
    // Read after the clamped setSpacing(), whose own notice must not count. Setting the current
    // value or the spacing of 0 again is no change and must stay silent.
    const int changes = counted.changes;
    counted.setValue(counted.value());
    counted.setSpacing(0);
    EXPECT_EQ(counted.changes, changes);

    CkuvPlotMarker icon;
    icon.setLineStyle(CkuvPlotMarker::VerticalLine);
    icon.setLinePen(CkuvRgba(0, 128, 0), 1.0);
    // An icon without width has no area to draw on, so a null image comes back.
    EXPECT_TRUE(icon.legendIcon(0, CkuvSizeF(0, 8)).isNull());
    const CkuvImage img = icon.legendIcon(0, CkuvSizeF(9, 9));
    // In a 9 x 9 icon the vertical line runs through the middle column, 4, and column 1 stays
    // clear.
    EXPECT_EQ(kuvtest::pixel(img, 4, 4), 0xFF008000u);
    EXPECT_EQ(kuvtest::alphaAt(img, 1, 4), 0);
}

TEST(ZoneItem, BandsAndBorders)
{
    CkuvPlotZoneItem zone;
    EXPECT_EQ(zone.rtti(), CkuvPlotItem::Rtti_PlotZone);
    EXPECT_EQ(zone.title().text(), CkuvString::fromAscii("Zone"));
    plottest::ItemCanvas canvas(100, 100, 0, 10, 0, 10);
    canvas.draw(zone); // no interval yet
    EXPECT_EQ(kuvtest::inkCount(canvas.image), 0);

    // A new zone with an interval: a translucent grey band, no border lines.
    zone.setOrientation(KUV::Horizontal);
    // y from 2 to 5 paints from row 100 - 50 = 50 up to row 80, which is no longer part of it.
    // Rows 50 and 79 are therefore inked and rows 49 and 80 are clear.
    zone.setInterval(2, 5);
    canvas.draw(zone);
    plottest::keepPng(canvas.image, "zone_band");
    EXPECT_EQ(canvas.alpha(50, 65), 100);
    EXPECT_EQ(canvas.at(50, 50), canvas.at(50, 65)); // the band's edge row is fill, not a line
    EXPECT_EQ(canvas.alpha(50, 49), 0);
    EXPECT_EQ(canvas.alpha(50, 80), 0);
    EXPECT_TRUE(rowInked(canvas.image, 79, 0, 100));
    const CkuvRectF br = zone.boundingRect();
    EXPECT_EQ(br.y(), 2.0);
    EXPECT_EQ(br.height(), 3.0);
    EXPECT_EQ(br.x(), 1.0); // the default x and width stay
    EXPECT_EQ(br.width(), -2.0);

    // A zero-width zone: no fill, but both border lines.
    zone.setInterval(3, 3);
    // Both borders fall on the same row, 100 - 30 = 70, which is why the count is 100 and not 200.
    zone.setPen(CkuvRgba(255, 0, 0), 1.0);
    canvas.clear();
    canvas.draw(zone);
    EXPECT_EQ(canvas.at(50, 70), Red);
    EXPECT_EQ(kuvtest::inkCount(canvas.image), 100);

    // Vertical band over x [6, 8] with its left and right edges.
    zone.setOrientation(KUV::Vertical);
    // x from 6 to 8 puts the border lines on columns 60 and 80. The brush was not touched, so the
    // fill between them still has alpha 100.
    zone.setInterval(6, 8);
    canvas.clear();
    canvas.draw(zone);
    EXPECT_EQ(canvas.at(60, 50), Red);
    EXPECT_EQ(canvas.at(80, 50), Red);
    EXPECT_EQ(canvas.alpha(70, 50), 100);
    EXPECT_EQ(canvas.alpha(85, 50), 0);
}

TEST(ShapeItem, PathsClippingAndLegend)
{
    CkuvPlotShapeItem shape("mould");
    EXPECT_EQ(shape.rtti(), CkuvPlotItem::Rtti_PlotShape);
    // Kept for later: after an empty path is set, the bounding rectangle must return to what a new
    // item reports.
    const CkuvRectF defaultRect = shape.boundingRect();
    shape.setRect(CkuvRectF(2, 2, 4, 3));
    EXPECT_EQ(shape.boundingRect(), CkuvRectF(2, 2, 4, 3));
    plottest::ItemCanvas canvas(100, 100, 0, 10, 0, 10);
    canvas.draw(shape); // no pen, no brush
    EXPECT_EQ(kuvtest::inkCount(canvas.image), 0);

    shape.setBrush(CkuvBrush(CkuvRgba(0, 0, 255)));
    canvas.draw(shape);
    // Ten pixels a unit: x 2 to 6 becomes columns 20 to 59, and y 2 to 5 becomes rows 50 to 79.
    // That is 40 x 30 pixels from (20, 50).
    EXPECT_EQ(plottest::inkBox(canvas.image), CkuvRect(20, 50, 40, 30));

    // Clipped to the canvas (grown by the pen width): a huge shape still fills the canvas.
    shape.setPolygon(CkuvPolygonF() << CkuvPointF(-1e6, -1e6) << CkuvPointF(1e6, -1e6) << CkuvPointF(1e6, 1e6)
                                    << CkuvPointF(-1e6, 1e6));
    // The corners lie about ten million pixels out. With this attribute the outline is cut to the
    // canvas area before painting, so the painter gets coordinates of ordinary size, and the fill
    // must still cover all 100 x 100 pixels.
    shape.setPaintAttribute(CkuvPlotShapeItem::ClipShape, true);
    canvas.clear();
    canvas.draw(shape);
    EXPECT_EQ(kuvtest::inkCount(canvas.image), 100 * 100);

    // Entirely left of the visible range: not drawn.
    shape.setRect(CkuvRectF(-20, 2, 5, 5));
    // The shape spans x from -20 to -15 while 0 to 10 is visible.
    canvas.clear();
    canvas.draw(shape);
    EXPECT_EQ(kuvtest::inkCount(canvas.image), 0);

    shape.setShape(CkuvPath());
    EXPECT_EQ(shape.boundingRect(), defaultRect);
    shape.setRenderTolerance(-1);
    EXPECT_EQ(shape.renderTolerance(), 0.0);

    // A thinned outline keeps its corners.
    shape.setRenderTolerance(2.0);
    // The point (5, 1.05) is 0.05 units, half a pixel, off the straight line between its
    // neighbours, so thinning may drop it without any visible change. The real corners at 1 and 9
    // must stay, which gives the box from 10 with a size of 80.
    shape.setPolygon(CkuvPolygonF() << CkuvPointF(1, 1) << CkuvPointF(5, 1.05) << CkuvPointF(9, 1) << CkuvPointF(9, 9)
                                    << CkuvPointF(1, 9));
    canvas.clear();
    canvas.draw(shape);
    EXPECT_EQ(plottest::inkBox(canvas.image), CkuvRect(10, 10, 80, 80));

    // In this mode the icon is a patch in the brush's colour, so its middle is the blue set above.
    EXPECT_EQ(kuvtest::pixel(shape.legendIcon(0, CkuvSizeF(6, 6)), 3, 3), 0xFF0000FFu); // colour legend
    shape.setLegendMode(CkuvPlotShapeItem::ShapeLegend);
    shape.setRect(CkuvRectF(10, 10, 4, 4));
    const CkuvImage icon = shape.legendIcon(0, CkuvSizeF(8, 8));
    // The rectangle at (10, 10) is moved to the icon's corner but not scaled to the 8 x 8
    // requested: four plot units become four pixels.
    EXPECT_EQ(plottest::inkBox(icon), CkuvRect(0, 0, 4, 4)); // the shape in plot units at the corner
}

TEST(Grid, LinesAtTicks)
{
    Counting<CkuvPlotGrid> grid;
    EXPECT_EQ(grid.rtti(), CkuvPlotItem::Rtti_PlotGrid);
    EXPECT_TRUE(grid.testItemInterest(CkuvPlotItem::WatchScales));
    // The three lists are minor, medium and major ticks, in this order. The major list is unsorted
    // on purpose of the checks: 1.05 tests rounding, and 10 and 10.1 test the right edge.
    const CkuvPlotScaleDiv xDiv(0, 10.1, ticks({1, 3}), ticks({5}), ticks({0, 2, 1.05, 10, 10.1}));
    const CkuvPlotScaleDiv yDiv(0, 10, ticks({}), ticks({}), ticks({5}));
    // No plot is attached that would pass on its scale divisions, so the test hands them over
    // itself before drawing.
    grid.updateScaleDiv(xDiv, yDiv);
    // Ten pixels a unit; the canvas rectangle ends one pixel before the image does.
    plottest::ItemCanvas canvas(102, 101, 0, 10.2, 0, 10.1);
    // 101 columns wide, so the last pixel of the canvas is column 100, and column 101 exists in
    // the image but lies outside the canvas.
    canvas.rect = CkuvRectF(0, 0, 101, 101);
    canvas.draw(grid); // both pens draw nothing yet
    EXPECT_EQ(kuvtest::inkCount(canvas.image), 0);

    grid.setMajorPen(CkuvRgba(255, 0, 0), 1.0);
    grid.setMinorPen(CkuvRgba(0, 0, 255), 1.0);
    grid.enableXMin(true);
    // The minor switch is on but has no effect while the major one is off. The pixels probed are
    // at x = 1 and x = 5, away from the horizontal line on row 51, since y lines are still drawn.
    grid.enableX(false); // minor lines follow the major ones: none
    canvas.draw(grid);
    EXPECT_EQ(canvas.alpha(10, 30), 0);
    EXPECT_EQ(canvas.alpha(50, 20), 0);
    grid.enableX(true);
    canvas.draw(grid);
    plottest::keepPng(canvas.image, "grid");
    EXPECT_EQ(canvas.at(10, 30), 0xFF0000FFu); // minor
    // Medium ticks have no pen of their own and are drawn with the minor one.
    EXPECT_EQ(canvas.at(50, 30), 0xFF0000FFu); // medium
    EXPECT_EQ(canvas.at(20, 30), Red);
    EXPECT_EQ(canvas.at(11, 30), Red);      // 1.05 at pixel 10.5 rounds to 11
    EXPECT_EQ(canvas.at(100, 30), Red);     // 10 on the canvas's last pixel (left + width - 1)
    EXPECT_EQ(canvas.alpha(101, 30), 0);    // 10.1: one pixel further
    // y = 5 paints at row 101 - 50 = 51. The line covers columns 0 to 100 and stops at the canvas
    // edge.
    EXPECT_TRUE(rowInked(canvas.image, 51, 0, 101)); // y = 5
    EXPECT_EQ(canvas.alpha(101, 51), 0);

    const int changes = grid.changes;
    grid.setPen(CkuvPen(CkuvRgba(0, 0, 0), 1.0));
    // setPen() sets the major and the minor pen together but reports one change, and the same pen
    // again reports none.
    EXPECT_EQ(grid.changes, changes + 1);
    grid.setPen(CkuvPen(CkuvRgba(0, 0, 0), 1.0));
    EXPECT_EQ(grid.changes, changes + 1);
    grid.setMinorPen(CkuvPen(CkuvRgba(9, 9, 9), 1.0));
    grid.setPen(CkuvPen(CkuvRgba(0, 0, 0), 1.0));
    EXPECT_EQ(grid.minorPen(), CkuvPen(CkuvRgba(0, 0, 0), 1.0));
    // Two more notices: one for the new minor pen, and one for setPen(), which finds the major pen
    // equal but the minor one different.
    EXPECT_EQ(grid.changes, changes + 3);
}

TEST(ScaleItem, PositionsAndBorderDistances)
{
    CkuvPlotScaleItem scale(CkuvPlotScaleDraw::BottomScale, 5.0);
    EXPECT_EQ(scale.rtti(), CkuvPlotItem::Rtti_PlotScale);
    EXPECT_EQ(scale.z(), 11.0);
    // Giving a division explicitly cuts the tie to the axis, as the next line checks. It also lets
    // the item draw without a plot.
    scale.setScaleDiv(CkuvPlotScaleDiv(0, 10, ticks({}), ticks({}), ticks({0, 5, 10})));
    EXPECT_FALSE(scale.isScaleDivFromAxis());
    scale.setFont(plottest::sans(10));
    scale.setPalette(CkuvPalette(CkuvRgba(240, 240, 240)));
    plottest::ItemCanvas canvas(200, 100, 0, 10, 0, 10);
    canvas.draw(scale);
    plottest::keepPng(canvas.image, "scaleitem");
    EXPECT_TRUE(rowInked(canvas.image, 50, 0, 199)); // the backbone at y = 5
    // A bottom scale has its ticks and labels below the backbone, so nothing may appear above it.
    EXPECT_FALSE(kuvtest::anyInk(canvas.image, 0, 0, 200, 49));

    scale.setPosition(20); // off the canvas
    canvas.clear();
    canvas.draw(scale);
    EXPECT_EQ(kuvtest::inkCount(canvas.image), 0);

    scale.setBorderDistance(-5);
    EXPECT_EQ(scale.borderDistance(), -1);
    // From 0 up, the border distance takes the place of the position: the scale shows again
    // although its position, 20, is still off the canvas. Setting a position later puts the
    // distance back to -1, so the call made last decides.
    scale.setBorderDistance(10);
    canvas.draw(scale);
    EXPECT_TRUE(rowInked(canvas.image, 10, 0, 199)); // 10 below the top for a bottom scale
    scale.setAlignment(CkuvPlotScaleDraw::TopScale);
    canvas.clear();
    canvas.draw(scale);
    EXPECT_TRUE(rowInked(canvas.image, 90, 0, 199)); // 10 above the bottom for a top scale
    scale.setPosition(3);
    EXPECT_EQ(scale.borderDistance(), -1);

    // A null scale draw is ignored and the current one stays, so the item is not left without one.
    const CkuvPlotScaleDraw *draw = scale.scaleDraw();
    scale.setScaleDraw(nullptr);
    EXPECT_EQ(scale.scaleDraw(), draw);
    scale.updateScaleDiv(CkuvPlotScaleDiv(0, 99), CkuvPlotScaleDiv(0, 99));
    EXPECT_EQ(scale.scaleDiv().upperBound(), 10.0); // an explicit division stays
}

// An alias gives these tests a suite name of their own while they share the common widget fixture.
typedef plottest::WidgetTest ScaleItemOnPlot;

TEST_F(ScaleItemOnPlot, FollowsTheAxisLimitedToTheCanvas)
{
    CkuvPlot plot(&top);
    plot.setAxisScale(CkuvPlot::XBottom, 0, 100);
    plot.setAxisScale(CkuvPlot::YLeft, 0, 10);
    // Both items are created with new and left to the plot once they are attached, so the test
    // does not delete them.
    auto *scale = new CkuvPlotScaleItem(CkuvPlotScaleDraw::BottomScale, 5.0);
    scale->attach(&plot);
    auto *grid = new CkuvPlotGrid;
    grid->attach(&plot);
    plot.resize(360, 260);
    plot.show();
    plot.replot();
    // Showing and resizing leave events waiting that settle the layout. They are handled first and
    // the plot is drawn again, so that the scale item works from the canvas's final size.
    CkuvApplicationPlus::sendPostedEvents();
    plot.replot();
    EXPECT_EQ(grid->xScaleDiv(), plot.axisScaleDiv(CkuvPlot::XBottom));
    const CkuvPlotScaleDiv div = scale->scaleDiv();
    // The visible part of the axis: a little more than its division where the canvas has margins.
    EXPECT_LE(div.lowerBound(), 0.0);
    // The canvas may be a little wider than the axis backbone, so the visible range can reach past
    // 0 and 100. Five percent on either side is the allowance here.
    EXPECT_GT(div.lowerBound(), -5.0);
    EXPECT_GE(div.upperBound(), 100.0);
    EXPECT_LT(div.upperBound(), 105.0);
    // Just the bounds are widened. The ticks are still those of the axis.
    EXPECT_EQ(div.ticks(2), plot.axisScaleDiv(CkuvPlot::XBottom).ticks(2));

    scale->setScaleDiv(CkuvPlotScaleDiv(0, 50));
    plot.setAxisScale(CkuvPlot::XBottom, 0, 200);
    plot.replot();
    EXPECT_EQ(scale->scaleDiv().upperBound(), 50.0);
    // Takes effect at once: the division already follows the axis range of 0 to 200 without
    // another replot.
    scale->setScaleDivFromAxis(true);
    EXPECT_GE(scale->scaleDiv().upperBound(), 200.0);
    EXPECT_LT(scale->scaleDiv().upperBound(), 210.0);
}

namespace {

// Draws one item on a white cell and writes its name over the top left corner. The caption comes
// after the item so that a fill cannot cover it. The font is set before, since the item's own
// labels may use the painter's font.
CkuvImage cell(const CkuvPlotItem &item, const char *name, double x0 = 0, double x1 = 10, double y0 = 0,
               double y1 = 10)
{
    plottest::ItemCanvas canvas(180, 130, x0, x1, y0, y1);
    canvas.image.fill(CkuvRgba(255, 255, 255));
    CkuvPainter painter(&canvas.image);
    painter.setFont(plottest::sans(11));
    item.draw(&painter, canvas.xMap, canvas.yMap, canvas.rect);
    painter.setPen(CkuvPen(CkuvRgba(0, 0, 0), 1.0));
    painter.drawText(4, 14, name);
    return canvas.image;
}

} // namespace

TEST(ContactSheet, EveryItemType)
{
    std::vector<CkuvImage> cells;

    CkuvPlotBarChart bars;
    bars.setSamples(CkuvVector<double>() << 3 << 7 << 5 << 8 << 2);
    // The x range runs past the five bars on both sides, so that the outer ones are not cut.
    cells.push_back(cell(bars, "bar chart", -1, 5));

    CkuvPlotMultiBarChart grouped, stacked;
    CkuvVector<CkuvVector<double>> sets;
    sets << (CkuvVector<double>() << 3 << 2 << 4) << (CkuvVector<double>() << 5 << 1 << 2)
         << (CkuvVector<double>() << 2 << 3 << 3);
    // Each chart gets symbols of its own. setSymbol() takes a raw pointer, and one symbol given to
    // both charts would have two owners.
    for (CkuvPlotMultiBarChart *chart : {&grouped, &stacked}) {
        chart->setSamples(sets);
        const CkuvRgba colours[] = {CkuvRgba(200, 60, 60), CkuvRgba(60, 160, 60), CkuvRgba(60, 60, 200)};
        for (int i = 0; i < 3; ++i) {
            auto *s = new CkuvPlotColumnSymbol(CkuvPlotColumnSymbol::BoxStyle);
            s->setPalette(CkuvPalette(colours[i]));
            chart->setSymbol(i, s);
        }
    }
    // The stacked values sum to 9, 8 and 8, which stays inside the cell's y range of 0 to 10.
    stacked.setStyle(CkuvPlotMultiBarChart::Stacked);
    cells.push_back(cell(grouped, "grouped bars", -1, 3));
    cells.push_back(cell(stacked, "stacked bars", -1, 3));

    CkuvPlotHistogram columns, outline;
    CkuvVector<CkuvPlotIntervalSample> bins;
    const double heights[] = {1, 3, 6, 8, 5, 2, 1};
    // Here the value comes first and the interval after it. Each bin ends where the next begins,
    // from 1 up to 8, so the outline is drawn as one unbroken shape.
    for (int i = 0; i < 7; ++i)
        bins << CkuvPlotIntervalSample(heights[i], 1 + i, 2 + i);
    columns.setSamples(bins);
    columns.setBrush(CkuvBrush(CkuvRgba(90, 140, 220)));
    columns.setPen(CkuvRgba(20, 40, 90), 1.0);
    outline.setSamples(bins);
    outline.setStyle(CkuvPlotHistogram::HistogramOutline);
    outline.setBrush(CkuvBrush(CkuvRgba(250, 200, 90)));
    outline.setPen(CkuvRgba(120, 80, 0), 1.0);
    cells.push_back(cell(columns, "histogram"));
    cells.push_back(cell(outline, "histogram outline"));

    CkuvPlotIntervalCurve envelope;
    CkuvVector<CkuvPlotIntervalSample> band;
    // The position comes first here, then the lower and upper bound. The centre swings between 2
    // and 6, and with 1.5 to either side the band stays between 0.5 and 7.5.
    for (int i = 0; i <= 10; ++i)
        band << CkuvPlotIntervalSample(i, 4 + 2 * std::sin(i * 0.6) - 1.5, 4 + 2 * std::sin(i * 0.6) + 1.5);
    envelope.setSamples(band);
    envelope.setBrush(CkuvBrush(CkuvRgba(200, 220, 255)));
    auto *bar = new CkuvPlotIntervalSymbol(CkuvPlotIntervalSymbol::IntervalBar);
    bar->setPen(CkuvRgba(200, 0, 0), 1);
    envelope.setSymbol(bar);
    cells.push_back(cell(envelope, "interval curve"));

    CkuvPlotSpectrogram spectrogram;
    auto *data = new CkuvPlotMatrixRasterData;
    CkuvVector<double> temps;
    // A smooth hump over 8 x 8 cells, stored row after row, as setValueMatrix() needs with 8
    // columns. It runs from about 41 in the corners to about 68 beside the centre, so it fits the
    // z interval 40 to 70 and crosses both contour levels, 50 and 60.
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            temps << 40 + 30 * std::exp(-((c - 3.5) * (c - 3.5) + (r - 3.5) * (r - 3.5)) / 8);
    data->setInterval(CkuvPlotRasterData::XAxis, CkuvPlotInterval(0, 10));
    data->setInterval(CkuvPlotRasterData::YAxis, CkuvPlotInterval(0, 10));
    data->setInterval(CkuvPlotRasterData::ZAxis, CkuvPlotInterval(40, 70));
    data->setValueMatrix(temps, 8);
    spectrogram.setData(data);
    auto *map = new CkuvPlotLinearColorMap(CkuvRgba(0, 0, 160), CkuvRgba(255, 40, 0));
    map->addColorStop(0.5, CkuvRgba(255, 230, 0));
    spectrogram.setColorMap(map);
    spectrogram.setDisplayMode(CkuvPlotSpectrogram::ContourDisplay, true);
    spectrogram.setContourLevels(CkuvList<double>() << 50 << 60);
    spectrogram.setDefaultContourPen(CkuvRgba(0, 0, 0), 1.0);
    cells.push_back(cell(spectrogram, "spectrogram"));

    CkuvPlotSpectroCurve dots;
    CkuvVector<CkuvPlotPoint3D> points;
    for (int i = 0; i < 60; ++i)
        points << CkuvPlotPoint3D(i / 6.0, 5 + 3 * std::sin(i / 6.0), i * 16);
    dots.setSamples(points);
    dots.setPenWidth(4);
    cells.push_back(cell(dots, "spectro curve"));

    CkuvPlotMarker marker;
    marker.setValue(6, 4);
    marker.setLineStyle(CkuvPlotMarker::CrossLines);
    marker.setLinePen(CkuvRgba(200, 0, 0), 1.0, KUV::DashLine);
    marker.setSymbol(new CkuvPlotSymbol(CkuvPlotSymbol::Diamond, CkuvBrush(CkuvRgba(255, 200, 0)),
                                        CkuvPen(CkuvRgba(0, 0, 0), 1.0), CkuvSize(11, 11)));
    marker.setLabel(text("6 / 4"));
    // Right of and below the position, clear of the symbol and between the crossing lines.
    marker.setLabelAlignment(CkuvFlag(0x2 | 0x40));
    cells.push_back(cell(marker, "marker"));

    CkuvPlotZoneItem zone;
    zone.setOrientation(KUV::Horizontal);
    zone.setInterval(3, 6);
    zone.setPen(CkuvRgba(0, 120, 0), 1.0);
    zone.setBrush(CkuvBrush(CkuvRgba(0, 200, 0, 60)));
    cells.push_back(cell(zone, "zone"));

    CkuvPlotShapeItem shape;
    CkuvPath path;
    path.moveTo(2, 2);
    path.lineTo(8, 3);
    path.cubicTo(CkuvPointF(9, 6), CkuvPointF(6, 9), CkuvPointF(3, 8));
    path.closeSubPath();
    shape.setShape(path);
    shape.setBrush(CkuvBrush(CkuvRgba(160, 100, 220, 160)));
    shape.setPen(CkuvRgba(80, 0, 120), 1.0);
    cells.push_back(cell(shape, "shape"));

    CkuvPlotGrid grid;
    grid.updateScaleDiv(CkuvPlotScaleDiv(0, 10, ticks({1, 3, 5, 7, 9}), ticks({}), ticks({0, 2, 4, 6, 8, 10})),
                        CkuvPlotScaleDiv(0, 10, ticks({1, 3, 5, 7, 9}), ticks({}), ticks({0, 2, 4, 6, 8, 10})));
    grid.setMajorPen(CkuvRgba(120, 120, 120), 1.0);
    grid.setMinorPen(CkuvRgba(210, 210, 210), 1.0, KUV::DashLine);
    grid.enableXMin(true);
    grid.enableYMin(true);
    cells.push_back(cell(grid, "grid"));

    CkuvPlotScaleItem scaleItem(CkuvPlotScaleDraw::BottomScale, 5);
    scaleItem.setScaleDiv(CkuvPlotScaleDiv(0, 10, ticks({1, 3, 5, 7, 9}), ticks({}), ticks({0, 2, 4, 6, 8, 10})));
    scaleItem.setFont(plottest::sans(9));
    scaleItem.setPalette(CkuvPalette(CkuvRgba(240, 240, 240))); // black text and ticks
    cells.push_back(cell(scaleItem, "scale item"));

    // The width and height must match the canvas size in cell(), or the pictures would overlap or
    // leave holes.
    const int columnsPerRow = 4, w = 180, h = 130, gap = 6;
    // Rounds up so that a last, partly filled row still gets its space: (13 + 3) / 4 = 4 rows for
    // 13 cells.
    const int rows = int(cells.size() + columnsPerRow - 1) / columnsPerRow;
    CkuvImage sheet(columnsPerRow * (w + gap) + gap, rows * (h + gap) + gap, KUV::FormatArgb32);
    sheet.fill(CkuvRgba(60, 60, 60));
    {
        CkuvPainter painter(&sheet);
        // Cells are placed in the order they were added, left to right and then down. Cell 5 is in
        // column 1 of row 1, at x = 6 + 186 = 192 and y = 6 + 136 = 142.
        for (size_t i = 0; i < cells.size(); ++i)
            painter.drawImage(gap + int(i % columnsPerRow) * (w + gap), gap + int(i / columnsPerRow) * (h + gap),
                              cells[i]);
    }
    plottest::keepPng(sheet, "items_contact_sheet");
    // Adding an item type to the sheet means raising this number as well.
    EXPECT_EQ(cells.size(), 13u);
    for (const CkuvImage &c : cells) // every cell shows more than its caption
        EXPECT_GT(kuvtest::inkCount(c), 0);
}
