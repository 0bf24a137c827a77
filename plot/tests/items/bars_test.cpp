// Column symbols, bar charts, multi-bar charts, histograms and interval curves: bar heights and
// widths on the canvas, the column rects handed to the symbols, bounding rectangles and
// legend icons.
#include "plot/items/kuvplotbarchart.h"
#include "plot/items/kuvplothistogram.h"
#include "plot/items/kuvplotintervalcurve.h"
#include "plot/items/kuvplotmultibarchart.h"
#include "plot/tests/items/itemcanvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Zarvik;

namespace {

const kuint32 Window = 0xFFF0F0F0u; // the default column palette's window colour

// The member order matters: drawBar fills this struct from a braced list, sample index first and
// bar index second, and both are ints, so a swap would still compile.
struct Bar {
    int sample, bar;
    CkuvPlotColumnRect rect;
};

// Records the column rects instead of drawing them.
class RecordingBars : public CkuvPlotMultiBarChart {
public:
    // Mutable because drawBar is const. Entries pile up over successive draws, so a test clears
    // the vector before it counts the rects of the next one.
    mutable std::vector<Bar> bars;
    int changes = 0;
    void itemChanged() override
    {
        ++changes;
        CkuvPlotMultiBarChart::itemChanged();
    }

protected:
    // Replaces the symbol drawing and does not call the base class. The layout still runs and
    // hands over its rects in canvas coordinates, so the tests can check widths and stacking
    // without reading pixels.
    void drawBar(CkuvPainter *, int sampleIndex, int barIndex, const CkuvPlotColumnRect &rect) const override
    {
        bars.push_back({sampleIndex, barIndex, rect});
    }
};

class RecordingChart : public CkuvPlotBarChart {
public:
    mutable std::vector<CkuvPlotColumnRect> rects;
    int changes = 0;
    void itemChanged() override
    {
        ++changes;
        CkuvPlotBarChart::itemChanged();
    }

protected:
    void drawBar(CkuvPainter *, int, const CkuvPointF &, const CkuvPlotColumnRect &rect) const override
    {
        rects.push_back(rect);
    }
};

// The arguments run left, right, top, bottom. Canvas y grows downwards, so the top is the lower
// end of vInterval; passing the bottom first would reverse the interval's ends.
CkuvPlotColumnRect columnRect(double l, double r, double t, double b)
{
    CkuvPlotColumnRect rect;
    rect.hInterval = CkuvPlotInterval(l, r);
    rect.vInterval = CkuvPlotInterval(t, b);
    return rect;
}

CkuvVector<double> set(std::initializer_list<double> list)
{
    CkuvVector<double> v;
    for (double d : list)
        v.append(d);
    return v;
}

// The first inked row of a column, from the top; -1 when none.
int topInk(const CkuvImage &image, int x)
{
    // On a canvas 100 rows high that shows 0 to 10, row 20 stands for the value (100 - 20) / 10 =
    // 8. Partly transparent ink counts too, and x has to lie inside the image.
    for (int y = 0; y < image.height(); ++y)
        if (kuvtest::alphaAt(image, x, y) != 0)
            return y;
    return -1;
}

} // namespace

TEST(ColumnSymbol, FramesAndPanels)
{
    CkuvPlotColumnSymbol symbol(CkuvPlotColumnSymbol::BoxStyle);
    const kuint32 dark = symbol.palette().brush(CkuvPalette::Current, CkuvPalette::Dark).color().rgba();
    const kuint32 light = symbol.palette().brush(CkuvPalette::Current, CkuvPalette::Light).color().rgba();
    symbol.setLineWidth(-4);
    EXPECT_EQ(symbol.lineWidth(), 0);
    symbol.setLineWidth(3);

    // A raised panel: light upper-left edge, dark lower-right edge, window face.
    kuvtest::Canvas raised(40, 40);
    symbol.draw(&raised.painter, columnRect(5, 30, 5, 30));
    EXPECT_EQ(kuvtest::pixel(raised.image, 6, 15), light);
    EXPECT_EQ(kuvtest::pixel(raised.image, 30, 15), dark);
    EXPECT_EQ(kuvtest::pixel(raised.image, 17, 17), Window);

    // A plain frame in the dark colour around the face; a zero-width box is one dark line.
    symbol.setFrameStyle(CkuvPlotColumnSymbol::PlainFrame);
    kuvtest::Canvas plain(40, 40);
    symbol.draw(&plain.painter, columnRect(5, 30, 5, 30));
    EXPECT_EQ(kuvtest::pixel(plain.image, 5, 15), dark);
    EXPECT_EQ(kuvtest::pixel(plain.image, 30, 15), dark);
    EXPECT_EQ(kuvtest::pixel(plain.image, 17, 17), Window);
    kuvtest::Canvas line(40, 40);
    symbol.draw(&line.painter, columnRect(10, 10, 5, 30));
    // Both interval ends are inked here: rows 5 to 30 make 30 - 5 + 1 = 26.
    EXPECT_EQ(plottest::inkBox(line.image), CkuvRect(10, 5, 1, 26));
    EXPECT_EQ(kuvtest::pixel(line.image, 10, 20), dark);

    // An excluded minimum moves the near edge in by one pixel.
    symbol.setFrameStyle(CkuvPlotColumnSymbol::FlatFill);
    kuvtest::Canvas flat(40, 40);
    CkuvPlotColumnRect excluded = columnRect(5, 15, 5, 15);
    excluded.hInterval.setBorderFlags(CkuvPlotInterval::ExcludeMinimum);
    symbol.draw(&flat.painter, excluded);
    // A flat fill leaves out the far end, so 5 to 15 covers pixels 5 to 14. With the minimum
    // excluded the columns shrink to 6 to 14, width 9, while the rows keep their height of 10.
    EXPECT_EQ(plottest::inkBox(flat.image), CkuvRect(6, 5, 9, 10));

    CkuvPlotColumnSymbol none;
    kuvtest::Canvas empty(40, 40);
    none.draw(&empty.painter, columnRect(5, 30, 5, 30));
    EXPECT_EQ(kuvtest::inkCount(empty.image), 0);
}

TEST(BarChart, BarHeightsWidthsAndBounds)
{
    CkuvPlotBarChart chart("cycles");
    EXPECT_EQ(chart.rtti(), CkuvPlotItem::Rtti_PlotBarChart);
    EXPECT_EQ(chart.z(), 19.0);
    chart.setSamples(CkuvVector<CkuvPointF>() << CkuvPointF(2, 5) << CkuvPointF(5, 8) << CkuvPointF(8, 2));
    plottest::ItemCanvas canvas(200, 100, 0, 10, 0, 10);
    canvas.draw(chart);
    plottest::keepPng(canvas.image, "barchart");
    EXPECT_EQ(topInk(canvas.image, 100), 20); // value 8
    EXPECT_EQ(topInk(canvas.image, 40), 50);  // value 5
    EXPECT_EQ(topInk(canvas.image, 160), 80); // value 2
    // Fit to data: samples 3 units apart, bars 60 - 10 (spacing) = 50 pixels wide.
    EXPECT_EQ(canvas.alpha(65, 60), 255);
    // One x unit is 20 pixels, so the first two bars are centred on columns 40 and 100 and run
    // from 15 to 65 and 75 to 125. Row 60 lies below both tops, which leaves columns 66 to 74 as
    // the gap.
    EXPECT_EQ(canvas.alpha(66, 60), 0);
    EXPECT_EQ(canvas.alpha(74, 60), 0);
    EXPECT_EQ(canvas.alpha(75, 60), 255);
    EXPECT_EQ(canvas.at(100, 60), Window);

    EXPECT_EQ(chart.boundingRect(), CkuvRectF(2, 0, 6, 8)); // down to the baseline
    chart.setBaseline(20);
    // The baseline is now above the values, so the range runs from the smallest value 2 up to 20,
    // height 18. Turned horizontal, the value range moves to x and the positions to y.
    EXPECT_EQ(chart.boundingRect(), CkuvRectF(2, 2, 6, 18));
    chart.setOrientation(CkuvPlotSeriesItem::Horizontal);
    EXPECT_EQ(chart.boundingRect(), CkuvRectF(2, 2, 18, 6));

    EXPECT_TRUE(chart.legendIcon(0, CkuvSizeF(0, 10)).isNull());
    const CkuvImage icon = chart.legendIcon(0, CkuvSizeF(20, 10));
    EXPECT_EQ(icon.size(), CkuvSize(20, 10));
    EXPECT_EQ(kuvtest::pixel(icon, 10, 5), Window);
    EXPECT_NE(kuvtest::pixel(icon, 0, 0), Window); // the dark frame
    EXPECT_EQ(chart.legendData().size(), 1);
    chart.setLegendMode(CkuvPlotBarChart::BarTitlesLegend);
    EXPECT_EQ(chart.legendData().size(), 3);
}

TEST(BarChart, LayoutSettersAndColumnRects)
{
    RecordingChart chart;
    chart.setSpacing(-3);
    chart.setMargin(-1);
    chart.setLayoutHint(-1);
    EXPECT_EQ(chart.spacing(), 0);
    EXPECT_EQ(chart.margin(), 0);
    EXPECT_EQ(chart.layoutHint(), 0.0);
    chart.setLayoutHint(std::nan(""));
    EXPECT_EQ(chart.layoutHint(), 0.0);
    // Taken after the clamping calls, because those may notify as well. From here on, storing the
    // value a setter already holds, including the untouched baseline of 0, must not raise the
    // count.
    const int changes = chart.changes;
    chart.setSpacing(0);
    chart.setMargin(0);
    chart.setBaseline(0);
    EXPECT_EQ(chart.changes, changes);
    chart.setSpacing(10);

    // One sample: half a unit each side (20 px per unit) less the spacing.
    chart.setSamples(CkuvVector<double>() << 0.0);
    plottest::ItemCanvas canvas(200, 100, -5, 5, -5, 5);
    canvas.draw(chart);
    ASSERT_EQ(chart.rects.size(), 1u);
    EXPECT_DOUBLE_EQ(chart.rects[0].hInterval.maxValue() - chart.rects[0].hInterval.minValue(), 10.0);
    EXPECT_EQ(chart.rects[0].direction, CkuvPlotColumnRect::GrowsUp); // value on the baseline

    chart.rects.clear();
    chart.setSamples(CkuvVector<double>() << -2.0 << 3.0);
    CkuvPainter painter(&canvas.image);
    // Calls the range form directly. Start 5 is past the last index 1, so no bar is drawn,
    // whatever the end says.
    chart.drawSeries(&painter, canvas.xMap, canvas.yMap, canvas.rect, 5, 3);
    EXPECT_TRUE(chart.rects.empty());
    // An end of -1 stands for the last sample, so this draws both.
    chart.drawSeries(&painter, canvas.xMap, canvas.yMap, canvas.rect, 0, -1);
    ASSERT_EQ(chart.rects.size(), 2u);
    EXPECT_EQ(chart.rects[0].direction, CkuvPlotColumnRect::GrowsDown);
    EXPECT_EQ(chart.rects[1].direction, CkuvPlotColumnRect::GrowsUp);

    // Margins for fixed widths: half the hint across the bars, no demand along them.
    chart.setLayoutPolicy(CkuvPlotAbstractBarChart::FixedSampleWidth);
    chart.setLayoutHint(30);
    double l, t, r, b;
    chart.getCanvasMarginHint(canvas.xMap, canvas.yMap, canvas.rect, l, t, r, b);
    EXPECT_EQ(l, 15.0);
    EXPECT_EQ(r, 15.0);
    EXPECT_EQ(t, -1.0);
    EXPECT_EQ(b, -1.0);
}

TEST(MultiBarChart, GroupedAndStackedBars)
{
    RecordingBars chart;
    EXPECT_EQ(chart.rtti(), CkuvPlotItem::Rtti_PlotMultiBarChart);
    chart.setLayoutPolicy(CkuvPlotAbstractBarChart::FixedSampleWidth);
    chart.setLayoutHint(30);
    chart.setSamples(CkuvVector<CkuvPlotSetSample>()
                     << CkuvPlotSetSample(5, set({4, 0, 2})) << CkuvPlotSetSample(8, CkuvVector<double>()));
    // One unit is 10 pixels, so the sample at 5 is centred on column 50. Its fixed 30 pixels run
    // from 35 to 65 and are shared by three bars of 10 each.
    plottest::ItemCanvas canvas(100, 100, 0, 10, 0, 10);
    canvas.draw(chart);
    ASSERT_EQ(chart.bars.size(), 3u); // the empty set draws nothing
    for (int i = 0; i < 3; ++i) {
        const CkuvPlotColumnRect &r = chart.bars[size_t(i)].rect;
        EXPECT_DOUBLE_EQ(r.hInterval.minValue(), 35.0 + 10 * i);
        EXPECT_DOUBLE_EQ(r.hInterval.maxValue(), 45.0 + 10 * i);
        // Neighbours share an end, such as 45. The later bar excludes its minimum, so the shared
        // pixel column belongs to one bar only.
        EXPECT_EQ(int(r.hInterval.borderFlags()), i == 0 ? 0 : int(CkuvPlotInterval::ExcludeMinimum));
    }
    EXPECT_DOUBLE_EQ(chart.bars[1].rect.vInterval.minValue(), chart.bars[1].rect.vInterval.maxValue()); // zero height

    // Stacked: 2 and 3 from the baseline, the second starting at 2; -1 is left out.
    chart.bars.clear();
    chart.setStyle(CkuvPlotMultiBarChart::Stacked);
    chart.setSamples(CkuvVector<CkuvPlotSetSample>() << CkuvPlotSetSample(5, set({2, -1, 3}))
                                                     << CkuvPlotSetSample(7, set({0, 0})));
    canvas.draw(chart);
    // Of the five values just 2 and 3 yield a rect: -1 and both zeros of the second set are
    // skipped. In the grouped style above, a zero still got a rect of no height.
    ASSERT_EQ(chart.bars.size(), 2u);
    EXPECT_EQ(chart.bars[0].bar, 0);
    // The skipped -1 keeps its index, so the value 3 is still reported as bar 2.
    EXPECT_EQ(chart.bars[1].bar, 2);
    EXPECT_DOUBLE_EQ(chart.bars[0].rect.vInterval.maxValue(), 100.0); // baseline 0
    EXPECT_DOUBLE_EQ(chart.bars[0].rect.vInterval.minValue(), 80.0);  // 2
    EXPECT_DOUBLE_EQ(chart.bars[1].rect.vInterval.maxValue(), 80.0);
    EXPECT_DOUBLE_EQ(chart.bars[1].rect.vInterval.minValue(), 50.0); // 5
    EXPECT_EQ(chart.bars[0].rect.direction, CkuvPlotColumnRect::GrowsUp);
    // The height is the plain sum of the first set, 2 - 1 + 3 = 4, although the drawn stack, which
    // leaves out -1, reaches 5.
    EXPECT_EQ(chart.boundingRect(), CkuvRectF(5, 0, 2, 4));

    chart.setSamples(CkuvVector<CkuvVector<double>>() << set({1, 2}) << set({3}));
    // Sets given without positions take their index as the position.
    EXPECT_EQ(chart.sample(0).value, 0.0);
    EXPECT_EQ(chart.sample(1).value, 1.0);
}

TEST(MultiBarChart, SymbolsTitlesLegendAndPixels)
{
    CkuvPlotMultiBarChart chart;
    auto *red = new CkuvPlotColumnSymbol(CkuvPlotColumnSymbol::BoxStyle);
    red->setFrameStyle(CkuvPlotColumnSymbol::FlatFill);
    red->setPalette(CkuvPalette(CkuvRgba(200, 0, 0), CkuvRgba(200, 0, 0)));
    chart.setSymbol(1, red);
    EXPECT_EQ(chart.symbol(1), red);
    auto *ignored = new CkuvPlotColumnSymbol;
    // A negative index is refused and the symbol stays with the caller, hence the delete. An
    // accepted symbol such as red belongs to the chart, and deleting it here would free it twice.
    chart.setSymbol(-1, ignored);
    delete ignored;
    chart.setSymbol(2, new CkuvPlotColumnSymbol(CkuvPlotColumnSymbol::BoxStyle));
    chart.setSymbol(2, nullptr);
    EXPECT_EQ(chart.symbol(2), nullptr);

    EXPECT_TRUE(chart.legendData().isEmpty()); // no titles, whatever the symbols
    chart.setBarTitles(CkuvList<CkuvPlotText>() << CkuvPlotText(CkuvString::fromAscii("good"))
                                                << CkuvPlotText(CkuvString::fromAscii("rejects")));
    chart.setLegendIconSize(CkuvSize(12, 8));
    const CkuvList<CkuvPlotLegendData> legend = chart.legendData();
    ASSERT_EQ(legend.size(), 2);
    EXPECT_EQ(legend.at(1).title().text(), CkuvString::fromAscii("rejects"));
    EXPECT_EQ(kuvtest::pixel(legend.at(1).icon(), 6, 4), 0xFFC80000u); // the stored symbol
    EXPECT_EQ(kuvtest::pixel(legend.at(0).icon(), 6, 4), Window);     // the plain box

    // Grouped bars on the canvas: heights 6 and 3 side by side, the second one red.
    chart.setLayoutPolicy(CkuvPlotAbstractBarChart::FixedSampleWidth);
    chart.setLayoutHint(40);
    chart.setSamples(CkuvVector<CkuvPlotSetSample>() << CkuvPlotSetSample(5, set({6, 3})));
    plottest::ItemCanvas canvas(100, 100, 0, 10, 0, 10);
    canvas.draw(chart);
    plottest::keepPng(canvas.image, "multibarchart");
    // Forty pixels around column 50 give bars from 30 to 50 and 50 to 70, so columns 40 and 60 are
    // their middles. Height 6 starts at row 100 - 60 = 40.
    EXPECT_EQ(topInk(canvas.image, 40), 40);
    EXPECT_EQ(topInk(canvas.image, 60), 70);
    EXPECT_EQ(canvas.at(60, 85), 0xFFC80000u);
}

TEST(Histogram, ColumnsOutlinesAndLines)
{
    CkuvPlotHistogram histogram("weights");
    EXPECT_EQ(histogram.rtti(), CkuvPlotItem::Rtti_PlotHistogram);
    histogram.setBrush(CkuvBrush(CkuvRgba(0, 0, 255)));
    // A sample is the value, then the ends of its bin. The bins leave 2 to 3 empty, and the last
    // one has no width.
    histogram.setSamples(CkuvVector<CkuvPlotIntervalSample>()
                         << CkuvPlotIntervalSample(5, 0, 1) << CkuvPlotIntervalSample(6, 1, 2)
                         << CkuvPlotIntervalSample(5, 3, 4) << CkuvPlotIntervalSample(9, 2, 2));
    plottest::ItemCanvas columns(200, 100, 0, 4, 0, 10);
    columns.draw(histogram);
    EXPECT_EQ(topInk(columns.image, 75), 40); // value 6
    EXPECT_EQ(topInk(columns.image, 25), 50);
    EXPECT_EQ(topInk(columns.image, 125), -1); // the null bin [2, 2] draws nothing
    EXPECT_EQ(columns.at(175, 90), 0xFF0000FFu);

    // Outline: the first two bins share one outline, the third has its own; nothing between.
    histogram.setStyle(CkuvPlotHistogram::HistogramOutline);
    plottest::ItemCanvas outline(200, 100, 0, 4, 0, 10);
    outline.draw(histogram);
    plottest::keepPng(outline.image, "histogram_outline");
    EXPECT_EQ(outline.at(75, 90), 0xFF0000FFu);
    // Column 145 is x = 2.9, in the gap between the bins, and row 90 is close to the baseline. An
    // outline running on across the gap would fill this pixel with the brush.
    EXPECT_EQ(outline.alpha(145, 90), 0);
    EXPECT_EQ(outline.at(175, 90), 0xFF0000FFu);

    // Bins [0, 1) and (1, 2] do not adjoin: the outline drops to the baseline between them.
    histogram.setBrush(CkuvBrush());
    // With no brush, ink can only come from the pen; a fill would ink the probed window in both
    // cases.
    histogram.setPen(CkuvRgba(0, 0, 0), 1.0);
    auto outlineAt = [&](const CkuvPlotInterval &second) {
        histogram.setSamples(CkuvVector<CkuvPlotIntervalSample>()
                             << CkuvPlotIntervalSample(5, CkuvPlotInterval(0, 1, CkuvPlotInterval::ExcludeMaximum))
                             << CkuvPlotIntervalSample(8, second));
        plottest::ItemCanvas c(200, 100, 0, 4, 0, 10);
        c.draw(histogram);
        // Row 75 lies below both tops, rows 50 and 20, and above the baseline at row 100. A step
        // from 5 to 8 at column 50 misses this window; a line down to the baseline crosses it.
        return kuvtest::anyInk(c.image, 48, 70, 53, 80); // x = 1, y around 2.5
    };
    EXPECT_TRUE(outlineAt(CkuvPlotInterval(1, 2, CkuvPlotInterval::ExcludeMinimum)));
    // Here [0, 1) and [1, 2] cover the value 1 exactly once, so they adjoin and the outline steps
    // straight from 5 to 8.
    EXPECT_FALSE(outlineAt(CkuvPlotInterval(1, 2)));

    // Lines: one line at the value end; below the baseline that is the bottom edge.
    histogram.setStyle(CkuvPlotHistogram::HistogramLines);
    histogram.setBaseline(5);
    histogram.setSamples(CkuvVector<CkuvPlotIntervalSample>() << CkuvPlotIntervalSample(2, 1, 2));
    // Baseline 5 is row 50 and the value 2 is row 80, so the line belongs at row 80. The probed
    // columns 60 to 89 lie inside the bin, which spans 50 to 100.
    plottest::ItemCanvas lines(200, 100, 0, 4, 0, 10);
    lines.draw(histogram);
    EXPECT_TRUE(kuvtest::anyInk(lines.image, 60, 79, 90, 82)); // y = 2
    EXPECT_FALSE(kuvtest::anyInk(lines.image, 60, 45, 90, 55)); // not at the baseline

    EXPECT_EQ(histogram.boundingRect(), CkuvRectF(1, 2, 1, 0)); // zero height: unchanged
    histogram.setSamples(CkuvVector<CkuvPlotIntervalSample>() << CkuvPlotIntervalSample(2, 1, 2)
                                                              << CkuvPlotIntervalSample(3, 2, 3));
    // Values 2 to 3 have a height and get widened to the baseline 5, so y runs from 2 to 5. The
    // single bin above had none and stayed at 2.
    EXPECT_EQ(histogram.boundingRect(), CkuvRectF(1, 2, 2, 3));
    histogram.setOrientation(CkuvPlotSeriesItem::Horizontal);
    EXPECT_EQ(histogram.boundingRect(), CkuvRectF(2, 1, 3, 2));

    histogram.setBrush(CkuvBrush(CkuvRgba(0, 128, 0)));
    EXPECT_EQ(kuvtest::pixel(histogram.legendIcon(0, CkuvSizeF(8, 8)), 4, 4), 0xFF008000u);
}

TEST(IntervalCurve, TubeSymbolsAndBounds)
{
    CkuvPlotIntervalCurve curve("envelope");
    EXPECT_EQ(curve.rtti(), CkuvPlotItem::Rtti_PlotIntervalCurve);
    // Here the first number is the position and the other two are the interval, so x runs from 1
    // to 3 and y from 2 to 5.
    curve.setSamples(CkuvVector<CkuvPlotIntervalSample>() << CkuvPlotIntervalSample(1, 2, 5)
                                                          << CkuvPlotIntervalSample(3, 4, 4));
    EXPECT_EQ(curve.boundingRect(), CkuvRectF(1, 2, 2, 3));
    curve.setOrientation(CkuvPlotSeriesItem::Horizontal);
    EXPECT_EQ(curve.boundingRect(), CkuvRectF(2, 1, 3, 2));
    curve.setOrientation(CkuvPlotSeriesItem::Vertical);

    // The default tube: filled white, outlined along the lower and upper ends only.
    curve.setSamples(CkuvVector<CkuvPlotIntervalSample>() << CkuvPlotIntervalSample(1, 2, 6)
                                                          << CkuvPlotIntervalSample(3, 2, 6)
                                                          << CkuvPlotIntervalSample(5, 2, 6));
    // One unit is 10 pixels on both axes. Column 10 is the first sample, where an outline closed
    // around the tube would leave black instead of the white fill.
    plottest::ItemCanvas tube(60, 80, 0, 6, 0, 8);
    tube.draw(curve);
    plottest::keepPng(tube.image, "intervalcurve_tube");
    EXPECT_EQ(tube.at(30, 40), 0xFFFFFFFFu);
    EXPECT_EQ(tube.at(30, 20), 0xFF000000u); // upper end, y = 6
    EXPECT_EQ(tube.at(30, 60), 0xFF000000u); // lower end, y = 2
    EXPECT_EQ(tube.at(10, 40), 0xFFFFFFFFu); // the side is not outlined

    CkuvPainter painter(&tube.image);
    // Removes the tube drawn above, since the ink count that follows covers the whole image. Start
    // 4 is past the last index 2.
    tube.clear();
    curve.drawSeries(&painter, tube.xMap, tube.yMap, tube.rect, 4, 2);
    EXPECT_EQ(kuvtest::inkCount(tube.image), 0);

    // Symbols only: a sample left of the visible x range is skipped; one that reaches into the
    // visible y range is drawn.
    curve.setStyle(CkuvPlotIntervalCurve::IntervalNoCurve);
    auto *bar = new CkuvPlotIntervalSymbol(CkuvPlotIntervalSymbol::IntervalBar);
    bar->setPen(CkuvRgba(255, 0, 0), 1);
    curve.setSymbol(bar);
    curve.setSamples(CkuvVector<CkuvPlotIntervalSample>() << CkuvPlotIntervalSample(-0.2, 2, 6)
                                                          << CkuvPlotIntervalSample(3, 7, 12));
    plottest::ItemCanvas symbols(60, 80, 0, 6, 0, 8);
    symbols.draw(curve);
    EXPECT_EQ(symbols.at(30, 5), 0xFFFF0000u);
    // The sample at -0.2 lies at column -2. A cap of the default width 6 reaches 3 pixels either
    // way, up to column 1, so this strip stays empty only if the whole symbol is skipped.
    EXPECT_FALSE(kuvtest::anyInk(symbols.image, 0, 0, 3, 80));
    curve.setPaintAttribute(CkuvPlotIntervalCurve::ClipSymbols, false);
    symbols.draw(curve);
    EXPECT_TRUE(kuvtest::anyInk(symbols.image, 0, 0, 3, 80)); // its cap reaches into the canvas

    EXPECT_TRUE(curve.legendIcon(0, CkuvSizeF(10, 0)).isNull());
    const CkuvImage icon = curve.legendIcon(0, CkuvSizeF(10, 10));
    EXPECT_EQ(kuvtest::pixel(icon, 5, 5), 0xFFFF0000u); // the bar down the middle
    EXPECT_EQ(kuvtest::alphaAt(icon, 1, 5), 0);        // no tube
}

TEST(IntervalSymbol, BarsCapsAndBoxes)
{
    CkuvPlotIntervalSymbol bar(CkuvPlotIntervalSymbol::IntervalBar);
    EXPECT_EQ(bar.width(), 6);
    EXPECT_EQ(bar, CkuvPlotIntervalSymbol(CkuvPlotIntervalSymbol::IntervalBar));
    kuvtest::Canvas capped(40, 60);
    capped.painter.setPen(CkuvPen(CkuvRgba(0, 0, 0), 1.0));
    bar.draw(&capped.painter, KUV::Vertical, CkuvPointF(20, 10), CkuvPointF(20, 40));
    // The caps reach 3 pixels to each side of column 20, so columns 17 to 23 make 7, and rows 10
    // to 40 make 31.
    EXPECT_EQ(plottest::inkBox(capped.image), CkuvRect(17, 10, 7, 31)); // caps of 6 across both ends

    // Diagonal: caps perpendicular to the line.
    kuvtest::Canvas diagonal(40, 40);
    diagonal.painter.setPen(CkuvPen(CkuvRgba(0, 0, 0), 1.0));
    // Half a cap is 3 pixels, about 2.1 along each axis, so the cap at (10, 10) runs from (12.1,
    // 7.9) to (7.9, 12.1). A level or upright cap would miss both windows.
    bar.draw(&diagonal.painter, KUV::Vertical, CkuvPointF(10, 10), CkuvPointF(30, 30));
    EXPECT_TRUE(kuvtest::anyInk(diagonal.image, 11, 7, 14, 10)); // toward (12, 8)
    EXPECT_TRUE(kuvtest::anyInk(diagonal.image, 7, 11, 10, 14));
    EXPECT_FALSE(kuvtest::anyInk(diagonal.image, 5, 5, 9, 9));

    CkuvPlotIntervalSymbol box(CkuvPlotIntervalSymbol::IntervalBox);
    box.setWidth(7);
    kuvtest::Canvas boxed(40, 60);
    boxed.painter.setPen(CkuvPen(KUV::NoLine));
    boxed.painter.setBrush(CkuvBrush(CkuvRgba(0, 0, 200)));
    box.draw(&boxed.painter, KUV::Vertical, CkuvPointF(10, 20), CkuvPointF(10, 50));
    // Without a pen only the fill inks: 7 columns centred on 10 are 7 to 13, and the rows stop at
    // 49, one short of the end, which gives 30.
    EXPECT_EQ(plottest::inkBox(boxed.image), CkuvRect(7, 20, 7, 30));
}
