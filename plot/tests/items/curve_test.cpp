// Plot curves: styles drawn onto an image with hand-made scale maps, clipping at the canvas
// edges, fills, symbols, fitting, closest points and legend icons.
#include "plot/items/kuvplotcurve.h"
#include "plot/items/kuvplotcurvefitter.h"
#include "plot/items/kuvplotdict.h"
#include "plot/items/kuvplotsymbol.h"
#include "plot/tests/plotprobe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Zarvik;

namespace {

// Canvas 20..180 x 20..100 on a 200 x 120 image; scale x 0..10, y 0..10 (y up).
struct Stage {
    Stage()
    {
        xMap.setScaleInterval(0, 10);
        xMap.setPaintInterval(20, 180);
        yMap.setScaleInterval(0, 10);
        yMap.setPaintInterval(100, 20);
        image.fill(CkuvRgba(0, 0, 0, 0));
    }
    void draw(const CkuvPlotItem &item)
    {
        CkuvPainter p(&image);
        item.draw(&p, xMap, yMap, canvas);
    }
    // Ink anywhere outside the canvas grown by margin.
    bool inkOutside(int margin) const
    {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (kuvtest::alphaAt(image, x, y) &&
                    (x < 20 - margin || x >= 180 + margin || y < 20 - margin || y >= 100 + margin))
                    return true;
        return false;
    }
    CkuvPlotScaleMap xMap, yMap;
    CkuvRectF canvas = CkuvRectF(20, 20, 160, 80);
    CkuvImage image = CkuvImage(200, 120, KUV::FormatArgb32);
};

// Ink at exactly (x, y). A one-pixel line on the whole coordinate c covers
// the pixel row or column c (the pixel whose left or top edge is c); the
// message shows the 3x3 neighbourhood when the check fails.
::testing::AssertionResult inkAt(const CkuvImage &image, int x, int y)
{
    std::string around;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx)
            around += kuvtest::alphaAt(image, x + dx, y + dy) ? '#' : '.';
        around += dy < 1 ? "/" : "";
    }
    if (kuvtest::alphaAt(image, x, y))
        return ::testing::AssertionSuccess() << "ink at (" << x << ", " << y << "), around " << around;
    return ::testing::AssertionFailure() << "no ink at (" << x << ", " << y << "), around " << around;
}

// Ink anywhere in the 3x3 pixels around (x, y).
bool inkAround(const CkuvImage &image, int x, int y) { return kuvtest::anyInk(image, x - 1, y - 1, x + 2, y + 2); }

CkuvVector<CkuvPointF> pts(std::initializer_list<std::pair<double, double>> list)
{
    CkuvVector<CkuvPointF> v;
    for (auto &p : list)
        v.append(CkuvPointF(p.first, p.second));
    return v;
}

CkuvVector<CkuvPointF> wave(int n, double amplitude = 4)
{
    CkuvVector<CkuvPointF> v;
    for (int i = 0; i < n; ++i) {
        const double x = 10.0 * i / (n - 1);
        v.append(CkuvPointF(x, 5 + amplitude * std::sin(x * 1.3)));
    }
    return v;
}

// Records the ranges the curve is asked to draw.
class Recorder : public CkuvPlotCurve {
public:
    mutable std::vector<std::pair<int, int>> curves, lines;

protected:
    void drawCurve(CkuvPainter *p, int style, const CkuvPlotScaleMap &x, const CkuvPlotScaleMap &y,
                   const CkuvRectF &r, int from, int to) const override
    {
        curves.push_back({from, to});
        CkuvPlotCurve::drawCurve(p, style, x, y, r, from, to);
    }
    void drawLines(CkuvPainter *p, const CkuvPlotScaleMap &x, const CkuvPlotScaleMap &y, const CkuvRectF &r,
                   int from, int to) const override
    {
        lines.push_back({from, to});
        CkuvPlotCurve::drawLines(p, x, y, r, from, to);
    }
};

class Dict : public CkuvPlotDict {
public:
    void autoRefresh() override { ++refreshes; }
    CkuvPlotScaleMap canvasMap(int axisId) const override { return axisId >= 2 ? stage.xMap : stage.yMap; }
    int refreshes = 0;
    Stage stage;
};

} // namespace

TEST(PlotCurve, Defaults)
{
    CkuvPlotCurve c("temperature");
    EXPECT_EQ(c.rtti(), 5);
    EXPECT_EQ(c.z(), 20.0);
    EXPECT_EQ(c.style(), CkuvPlotCurve::CurveLines);
    EXPECT_TRUE(c.testItemAttribute(CkuvPlotItem::ShowInLegend));
    EXPECT_TRUE(c.testItemAttribute(CkuvPlotItem::AutoScaled));
    EXPECT_TRUE(c.testPaintAttribute(CkuvPlotCurve::ClipToCanvas));
    EXPECT_TRUE(c.testPaintAttribute(CkuvPlotCurve::WeedPoints));
    EXPECT_NE(c.curveFitter(), nullptr);
    EXPECT_EQ(c.dataSize(), 0u);
    EXPECT_EQ(c.title().text(), CkuvString::fromAscii("temperature"));
    Stage s;
    s.draw(c); // no samples: nothing
    EXPECT_EQ(kuvtest::inkCount(s.image), 0);
}

TEST(PlotCurve, DrawRangeIsClampedAndOrdered)
{
    Recorder c;
    c.setSamples(wave(10));
    Stage s;
    CkuvPainter p(&s.image);
    const struct {
        int from, to, wantFrom, wantTo;
    } cases[] = {{5, 2, 2, 5}, {3, -1, 3, 9}, {0, 99, 0, 9}, {-4, 1, 0, 1}, {12, 20, 9, 9}};
    for (const auto &k : cases) {
        c.curves.clear();
        c.drawSeries(&p, s.xMap, s.yMap, s.canvas, k.from, k.to);
        ASSERT_EQ(c.curves.size(), 1u);
        EXPECT_EQ(c.curves[0], std::make_pair(k.wantFrom, k.wantTo)) << k.from << " " << k.to;
    }
    // A fitted line curve always uses every sample.
    c.setCurveAttribute(CkuvPlotCurve::FittedCurve, true);
    c.lines.clear();
    c.drawSeries(&p, s.xMap, s.yMap, s.canvas, 3, 4);
    ASSERT_EQ(c.lines.size(), 1u);
    EXPECT_EQ(c.lines[0], std::make_pair(0, 9));
}

TEST(PlotCurve, LinesAreClippedToTheCanvas)
{
    CkuvPlotCurve c;
    c.setSamples(pts({{-5, 5}, {5, 30}, {15, -20}, {5, 5}}));
    c.setPen(CkuvRgba(200, 0, 0), 1.0);
    Stage s;
    s.draw(c);
    EXPECT_GT(kuvtest::inkCount(s.image), 50);
    EXPECT_FALSE(s.inkOutside(2));
    plottest::keepPng(s.image, "curve_clipped");

    // Without clipping the same curve runs off the canvas.
    c.setPaintAttribute(CkuvPlotCurve::ClipToCanvas, false);
    Stage t;
    t.draw(c);
    EXPECT_TRUE(t.inkOutside(2));
}

TEST(PlotCurve, EachStyleDraws)
{
    const struct {
        CkuvPlotCurve::CurveStyle style;
        const char *name;
    } styles[] = {{CkuvPlotCurve::CurveLines, "lines"},
                  {CkuvPlotCurve::CurveSticks, "sticks"},
                  {CkuvPlotCurve::CurveSteps, "steps"},
                  {CkuvPlotCurve::CurveDots, "dots"},
                  {CkuvPlotCurve::CurveNone, "none"}};
    for (const auto &k : styles) {
        CkuvPlotCurve c;
        c.setSamples(wave(25));
        c.setStyle(k.style);
        c.setPen(CkuvRgba(0, 0, 160), 1.0);
        c.setSymbol(new CkuvPlotSymbol(CkuvPlotSymbol::Ellipse, CkuvBrush(CkuvRgba(255, 200, 0)),
                                       CkuvPen(CkuvRgba(0, 0, 0), 1.0), CkuvSize(5, 5)));
        Stage s;
        s.draw(c);
        plottest::keepPng(s.image, std::string("curve_style_") + k.name);
        // The symbol sits on every sample: the first at (20, 100 - 8 * 5) = (20, 60).
        EXPECT_EQ(kuvtest::pixel(s.image, 20, 60), 0xffffc800u) << k.name;
        EXPECT_FALSE(s.inkOutside(4)) << k.name;
    }
}

TEST(PlotCurve, SticksRunFromTheBaseline)
{
    CkuvPlotCurve c;
    c.setStyle(CkuvPlotCurve::CurveSticks);
    c.setSamples(pts({{2, 5}, {6, 8}}));
    c.setPen(CkuvRgba(0, 0, 0), 1.0);
    Stage s;
    s.draw(c);
    // x = 2 -> 52, baseline 0 -> y 100, value 5 -> y 60: a vertical stick.
    EXPECT_TRUE(inkAt(s.image, 52, 80));
    EXPECT_TRUE(inkAt(s.image, 52, 62));
    EXPECT_FALSE(inkAt(s.image, 51, 80)); // one pixel wide
    EXPECT_FALSE(inkAt(s.image, 53, 80));
    EXPECT_FALSE(inkAround(s.image, 52, 50));
    EXPECT_FALSE(inkAround(s.image, 60, 80));

    // Horizontal: from the baseline on the x axis (x 20) to the sample.
    c.setOrientation(CkuvPlotSeriesItem::Horizontal);
    Stage h;
    h.draw(c);
    EXPECT_TRUE(inkAt(h.image, 30, 60));
    EXPECT_FALSE(inkAround(h.image, 52, 80));
}

TEST(PlotCurve, StepsFollowOrientationAndInversion)
{
    // Samples (0,0), (5,5), (10,0): paint (20,100), (100,60), (180,100).
    CkuvPlotCurve c;
    c.setStyle(CkuvPlotCurve::CurveSteps);
    c.setSamples(pts({{0, 0}, {5, 5}, {10, 0}}));
    c.setPaintAttribute(CkuvPlotCurve::ClipToCanvas, false);
    c.setOrientation(CkuvPlotSeriesItem::Horizontal);
    Stage plain;
    plain.draw(c);
    // Horizontal first: (20,100) -> (100,100) -> (100,60) -> (180,60) -> (180,100).
    EXPECT_TRUE(inkAt(plain.image, 60, 100));
    EXPECT_FALSE(inkAt(plain.image, 60, 99));
    EXPECT_FALSE(inkAt(plain.image, 60, 101));
    EXPECT_TRUE(inkAt(plain.image, 140, 60));
    EXPECT_FALSE(inkAround(plain.image, 20, 80));

    c.setCurveAttribute(CkuvPlotCurve::InvertedSteps, true);
    Stage inverted;
    inverted.draw(c);
    // Vertical first: (20,100) -> (20,60) -> (100,60) -> (100,100) -> (180,100).
    EXPECT_TRUE(inkAt(inverted.image, 20, 80));
    EXPECT_TRUE(inkAt(inverted.image, 60, 60));
    EXPECT_FALSE(inkAround(inverted.image, 140, 60));

    // A vertical curve steps vertically first without the attribute.
    c.setCurveAttribute(CkuvPlotCurve::InvertedSteps, false);
    c.setOrientation(CkuvPlotSeriesItem::Vertical);
    Stage vertical;
    vertical.draw(c);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 200; ++x)
            ASSERT_EQ(kuvtest::pixel(vertical.image, x, y), kuvtest::pixel(inverted.image, x, y));
}

TEST(PlotCurve, FillsAgainstTheBaseline)
{
    CkuvPlotCurve c;
    c.setSamples(pts({{0, 5}, {10, 5}}));
    c.setBrush(CkuvBrush(CkuvRgba(0, 200, 0, 0))); // alpha 0: no fill
    Stage a;
    a.draw(c);
    EXPECT_FALSE(inkAround(a.image, 100, 80));
    EXPECT_TRUE(inkAt(a.image, 100, 60));

    c.setBrush(CkuvBrush(CkuvRgba(0, 200, 0)));
    c.setPen(CkuvPen(KUV::NoLine));
    Stage b;
    b.draw(c);
    EXPECT_EQ(kuvtest::pixel(b.image, 100, 80), 0xff00c800u); // filled down to the baseline
    EXPECT_EQ(kuvtest::pixel(b.image, 100, 62), 0xff00c800u); // no outline
    EXPECT_FALSE(inkAround(b.image, 100, 50));
    plottest::keepPng(b.image, "curve_filled");

    // One sample: nothing to fill.
    c.setSamples(pts({{5, 5}}));
    Stage one;
    one.draw(c);
    EXPECT_EQ(kuvtest::inkCount(one.image), 0);

    // Dots with a pen that draws nothing draw nothing, brush or not.
    c.setStyle(CkuvPlotCurve::CurveDots);
    c.setSamples(wave(10));
    Stage dots;
    dots.draw(c);
    EXPECT_EQ(kuvtest::inkCount(dots.image), 0);
}

TEST(PlotCurve, DotsAsImageAndOneByOne)
{
    for (auto attribute : {CkuvPlotCurve::DotsAsImage, CkuvPlotCurve::DotsOneByOne}) {
        CkuvPlotCurve c;
        c.setStyle(CkuvPlotCurve::CurveDots);
        c.setPen(CkuvRgba(0, 0, 0), 1.0);
        c.setSamples(pts({{1, 1}, {5, 5}, {10, 10}, {20, 5}}));
        c.setPaintAttribute(attribute, true);
        Stage s;
        s.draw(c);
        EXPECT_TRUE(inkAt(s.image, 100, 60));
        EXPECT_TRUE(inkAt(s.image, 36, 92));
    }
}

TEST(PlotCurve, NonFiniteAndHugeSamplesDoNotBreakDrawing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    for (auto style : {CkuvPlotCurve::CurveLines, CkuvPlotCurve::CurveSticks, CkuvPlotCurve::CurveSteps,
                       CkuvPlotCurve::CurveDots}) {
        CkuvPlotCurve c;
        c.setStyle(style);
        c.setSamples(pts({{1, 2}, {nan, 3}, {2, inf}, {3, 1e300}, {4, 4}, {-1e308, 5}, {9, 6}}));
        c.setSymbol(new CkuvPlotSymbol(CkuvPlotSymbol::Rect, CkuvBrush(CkuvRgba(0, 0, 255)), CkuvPen(KUV::NoLine),
                                       CkuvSize(3, 3)));
        c.setCurveAttribute(CkuvPlotCurve::FittedCurve, true);
        Stage s;
        s.draw(c);
        // The finite samples are still there: (4, 4) -> (84, 68).
        EXPECT_EQ(kuvtest::pixel(s.image, 84, 68), 0xff0000ffu) << style;
        // Sticks are not clipped: the far sample's stick runs up to the image edge.
        if (style != CkuvPlotCurve::CurveSticks) {
            EXPECT_FALSE(s.inkOutside(4)) << style;
        }
    }
}

TEST(PlotCurve, ClosestPoint)
{
    CkuvPlotCurve c;
    c.setSamples(pts({{0, 0}, {5, 0}, {10, 0}}));
    double dist = -1;
    EXPECT_EQ(c.closestPoint(CkuvPoint(20, 100), &dist), -1); // not attached
    EXPECT_EQ(dist, -1);

    Dict dict;
    dict.setAutoDelete(false);
    c.attach(&dict);
    EXPECT_EQ(c.closestPoint(CkuvPoint(98, 97), &dist), 1);
    EXPECT_DOUBLE_EQ(dist, std::sqrt(4.0 + 9.0));
    EXPECT_EQ(c.closestPoint(CkuvPoint(60, 100)), 0); // half way: the lower index
    c.detach();
}

TEST(PlotCurve, SettersReplotOnlyOnChange)
{
    Dict dict;
    dict.setAutoDelete(false);
    CkuvPlotCurve c;
    c.attach(&dict);
    const int r = dict.refreshes;
    c.setPen(CkuvRgba(1, 2, 3), 2.0);
    c.setPen(CkuvRgba(1, 2, 3), 2.0);
    c.setBrush(CkuvBrush(CkuvRgba(1, 1, 1)));
    c.setBrush(CkuvBrush(CkuvRgba(1, 1, 1)));
    c.setStyle(CkuvPlotCurve::CurveSticks);
    c.setStyle(CkuvPlotCurve::CurveSticks);
    c.setBaseline(3);
    c.setBaseline(3);
    EXPECT_EQ(dict.refreshes, r + 4);
    CkuvPlotCurveFitter *fitter = c.curveFitter();
    c.setCurveFitter(fitter);
    EXPECT_EQ(dict.refreshes, r + 4);
    c.setCurveFitter(nullptr);
    EXPECT_EQ(dict.refreshes, r + 5);
    c.detach();
}

TEST(PlotCurve, LegendIconSizeAndIcon)
{
    CkuvPlotCurve c;
    // A line symbol 3 wide: box -1.5..1.5, whole pixels -2..2, grown by one: 7 x 7 pixels.
    auto *sym = new CkuvPlotSymbol(CkuvPlotSymbol::HorizontalLine, CkuvBrush(), CkuvPen(CkuvRgba(0, 0, 0), 1.0),
                                   CkuvSize(3, 3));
    ASSERT_EQ(sym->boundingRect().width(), 7);
    c.setSymbol(sym);
    EXPECT_EQ(c.legendIconSize(), CkuvSize(8, 8)); // LegendSymbol not set: unchanged
    c.setLegendAttribute(CkuvPlotCurve::LegendSymbol, true);
    EXPECT_EQ(c.legendIconSize(), CkuvSize(9, 9));
    c.setLegendAttribute(CkuvPlotCurve::LegendLine, true);
    EXPECT_EQ(c.legendIconSize(), CkuvSize(14, 9));

    EXPECT_TRUE(c.legendIcon(0, CkuvSizeF(0, 9)).isNull());

    // Automatic icon: a rectangle in the pen's colour.
    CkuvPlotCurve plain;
    plain.setPen(CkuvRgba(250, 0, 0), 1.0);
    const CkuvImage icon = plain.legendIcon(0, CkuvSizeF(10, 6));
    ASSERT_EQ(icon.width(), 10);
    EXPECT_EQ(kuvtest::pixel(icon, 5, 3), 0xfffa0000u);

    // Line only: ink on the middle row, none at the top.
    plain.setLegendAttribute(CkuvPlotCurve::LegendLine, true);
    const CkuvImage line = plain.legendIcon(0, CkuvSizeF(10, 7));
    EXPECT_TRUE(inkAt(line, 5, 3));
    EXPECT_EQ(kuvtest::alphaAt(line, 5, 0), 0);
}

TEST(PlotCurve, SticksReachABaselineAtAnInfinityOfTheScale)
{
    // A logarithmic y axis: the baseline 0 maps to an infinity, pulled in below the canvas.
    Stage s;
    s.yMap.setTransformation(new CkuvPlotLogTransform);
    s.yMap.setScaleInterval(1, 100);
    CkuvPlotCurve c;
    c.setStyle(CkuvPlotCurve::CurveSticks);
    c.setSamples(pts({{5, 10}}));
    c.setPen(CkuvRgba(0, 0, 0), 1.0);
    s.draw(c);
    // x 5 -> 100; y 10 -> half way, 60.
    EXPECT_TRUE(inkAt(s.image, 100, 62));
    EXPECT_TRUE(inkAt(s.image, 100, 118));
    EXPECT_FALSE(inkAround(s.image, 100, 55));
}
