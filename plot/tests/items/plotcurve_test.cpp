// Curves and the in-canvas legend on a real plot: auto-scaling, drawing on the canvas,
// clipping at its edges, legend entries through the plot, and closest points in canvas maps.
#include "plot/widgets/kuvplot.h"
#include "plot/items/kuvplotcurve.h"
#include "plot/items/kuvplotlegenditem.h"
#include "plot/items/kuvplotsymbol.h"
#include "plot/tests/plotprobe.h"
#include "plot/tests/plotwidgettest.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Zarvik;

// LeakSanitizer looks this hook up by its unmangled name, hence the C linkage. It reads one
// suppression per line, so leaks with libfontconfig in their allocation stack do not fail the run.
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

typedef plottest::WidgetTest PlotCurveTest;

// Sample i is (i, i * slope) and i stops at n - 1, so ramp(5, 0.5) ends at (4, 2). The index
// doubles as the x value, which lets the tests name a sample by its x.
CkuvVector<CkuvPointF> ramp(int n, double slope)
{
    CkuvVector<CkuvPointF> v;
    for (int i = 0; i < n; ++i)
        v.append(CkuvPointF(i, i * slope));
    return v;
}

// Must run before pixels or canvas maps are read, since both depend on the final size. Posted
// events are flushed twice so that work posted while the first batch is handled is delivered too.
void show(CkuvPlot &plot)
{
    plot.resize(360, 260);
    plot.show();
    plot.replot();
    CkuvApplicationPlus::sendPostedEvents();
    CkuvApplicationPlus::sendPostedEvents();
}

} // namespace

TEST_F(PlotCurveTest, CurvesScaleTheAxesAndDrawOnTheCanvas)
{
    CkuvPlot plot(&top);
    auto *line = new CkuvPlotCurve("line");
    line->setSamples(ramp(11, 2.0)); // 0..10 x 0..20
    line->setPen(CkuvRgba(255, 0, 0), 1.0);
    line->attach(&plot);
    auto *steps = new CkuvPlotCurve("steps");
    steps->setStyle(CkuvPlotCurve::CurveSteps);
    steps->setSamples(ramp(11, 1.0));
    steps->setPen(CkuvRgba(0, 0, 255), 1.0);
    // Without an outline the 5x5 square is plain fill, so its centre pixel has exactly the brush
    // colour: (0, 160, 0) is 0xFF00A000.
    steps->setSymbol(new CkuvPlotSymbol(CkuvPlotSymbol::Rect, CkuvBrush(CkuvRgba(0, 160, 0)), CkuvPen(KUV::NoLine),
                                        CkuvSize(5, 5)));
    steps->attach(&plot);
    show(plot);
    ws.savePng("plot_curves.png");

    // The axes cover every sample.
    const CkuvPlotScaleDiv y = plot.axisScaleDiv(CkuvPlot::YLeft), x = plot.axisScaleDiv(CkuvPlot::XBottom);
    EXPECT_LE(y.lowerBound(), 0.0);
    EXPECT_GE(y.upperBound(), 20.0);
    EXPECT_GE(x.upperBound(), 10.0);

    // The symbol of sample (5, 5) sits where the canvas maps it.
    const CkuvWidget *canvas = plot.canvas();
    const CkuvPlotScaleMap xm = plot.canvasMap(CkuvPlot::XBottom), ym = plot.canvasMap(CkuvPlot::YLeft);
    // The map gives canvas coordinates while the pixel is read in those of the top-level widget,
    // hence mapTo. The red line is at y = 10 where x = 5, so it does not cover this symbol.
    const CkuvPoint s5 = canvas->mapTo(&top, CkuvPoint(int(std::floor(xm.transform(5) + 0.5)),
                                                       int(std::floor(ym.transform(5) + 0.5))));
    EXPECT_EQ(ws.logicalPixel(s5.x(), s5.y()), 0xFF00A000u);

    // Closest points use the plot's canvas maps.
    double dist = -1;
    // Three pixels below sample 7, which is (7, 14). Truncation moves the point by less than one
    // pixel per axis, so the distance stays under about 3.2, within the limit of 5.
    const CkuvPoint c7(int(xm.transform(7)), int(ym.transform(14)) + 3);
    EXPECT_EQ(line->closestPoint(c7, &dist), 7);
    EXPECT_LT(dist, 5.0);
    // Deleting the plot deletes the attached curves.
}

TEST_F(PlotCurveTest, FixedScalesClipTheCurveAtTheCanvasEdges)
{
    CkuvPlot plot(&top);
    // The ramp runs from (0, 0) to (10, 10), so with both axes fixed at 2 to 6 the line passes
    // beyond the canvas at two opposite corners.
    plot.setAxisScale(CkuvPlot::XBottom, 2, 6);
    plot.setAxisScale(CkuvPlot::YLeft, 2, 6);
    CkuvPlotCurve curve("clipped");
    curve.setSamples(ramp(11, 1.0));
    curve.setPen(CkuvRgba(255, 0, 0), 3.0);
    curve.attach(&plot);
    show(plot);
    ws.savePng("plot_curve_clipped.png");

    const CkuvWidget *canvas = plot.canvas();
    const CkuvRect cr = canvas->contentsRect();
    int inside = 0, outside = 0;
    // The scan covers the canvas contents plus a 20 pixel margin around them. xx and yy count from
    // the contents' corner, so negative values lie in the margin.
    for (int yy = -20; yy < cr.height() + 20; ++yy)
        for (int xx = -20; xx < cr.width() + 20; ++xx) {
            const CkuvPoint p = canvas->mapTo(&top, CkuvPoint(cr.x() + xx, cr.y() + yy));
            if (p.x() < 0 || p.y() < 0 || p.x() >= 400 || p.y() >= 300) // the top-level widget's area
                continue;
            if (ws.logicalPixel(p.x(), p.y()) != 0xFFFF0000u)
                continue;
            if (xx >= 0 && yy >= 0 && xx < cr.width() && yy < cr.height())
                ++inside;
            else
                ++outside;
        }
    // Guards the next check: a curve that was not drawn at all would also leave no red outside.
    EXPECT_GT(inside, 100);
    EXPECT_EQ(outside, 0);
    // The curve is a local object, so it leaves the plot here and auto-delete cannot reach it.
    curve.detach();
}

TEST_F(PlotCurveTest, LegendItemCollectsTheCurvesThroughThePlot)
{
    CkuvPlot plot(&top);
    // The curves and the legend are locals. With auto-delete off the plot does not delete them,
    // even when the ASSERT below returns before the detach calls.
    plot.setAutoDelete(false);
    CkuvPlotCurve a("injection"), b("holding"), hidden("no legend");
    a.setPen(CkuvRgba(255, 0, 0), 2.0);
    b.setPen(CkuvRgba(0, 0, 255), 2.0);
    a.setSamples(ramp(5, 1.0));
    b.setSamples(ramp(5, 0.5));
    hidden.setItemAttribute(CkuvPlotItem::ShowInLegend, false);
    a.attach(&plot);
    b.attach(&plot);
    hidden.attach(&plot);

    CkuvPlotLegendItem legend;
    legend.setFont(plottest::sans(11));
    legend.setBackgroundBrush(CkuvBrush(CkuvRgba(240, 240, 200)));
    legend.attach(&plot); // hears of the items already attached
    EXPECT_EQ(legend.plotItems().size(), 2);
    EXPECT_EQ(legend.legendGeometries(&hidden).size(), 0);

    // A new title reaches the legend through the plot.
    a.setTitle(CkuvString::fromAscii("injection speed"));
    show(plot);
    ws.savePng("plot_legend_item.png");
    const CkuvList<CkuvRect> ga = legend.legendGeometries(&a);
    ASSERT_EQ(ga.size(), 1);
    // The entry lies in the canvas' bottom-right corner and is drawn there.
    const CkuvWidget *canvas = plot.canvas();
    const CkuvRect cr = canvas->contentsRect();
    EXPECT_GT(ga.at(0).x(), cr.width() / 3);
    EXPECT_GT(ga.at(0).y(), cr.height() / 3);
    // One pixel inside the entry's corner shows the bare background brush: (240, 240, 200) is
    // 0xF0F0C8.
    const CkuvPoint corner = canvas->mapTo(&top, CkuvPoint(ga.at(0).x() + 1, ga.at(0).y() + 1));
    EXPECT_EQ(ws.logicalPixel(corner.x(), corner.y()), 0xFFF0F0C8u);

    b.detach();
    EXPECT_EQ(legend.plotItems().size(), 1);
    legend.detach();
    a.detach();
    hidden.detach();
}
