// Rendering a whole plot into an image for a report: what goes where for the target
// rectangle, the discard and layout flags, and that the plot's own layout and margins are
// left as they were.
#include "kernel/kuvapplicationplus.h"
#include "painting/kuvpaintdevice.h"
#include "painting/kuvpainter.h"
#include "painting/kuvsurfaceview.h"
#include "plot/interaction/kuvplotrenderer.h"
#include "plot/items/kuvplotcurve.h"
#include "plot/items/kuvplottextlabel.h"
#include "plot/tests/plotprobe.h"
#include "plot/tests/plotwidgettest.h"
#include "plot/widgets/kuvplot.h"
#include "plot/widgets/kuvplotlayout.h"
#include "plot/widgets/kuvplotlegend.h"
#include "plot/widgets/kuvplotscalewidget.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

using namespace Zarvik;

// Renders one small two-curve plot onto images, paint devices, a cairo surface, a surface view and
// a widget, and compares the result with what was asked for. Each test builds a ReportPlot, whose
// layout notes the rectangle and options of every activation before doing the real work. A
// RecordingRenderer does the same for the canvas, title and legend rectangles, which then tell the
// tests where to look for pixels. The layout belongs to the live plot too, so its records are
// cleared before a render and the entries read afterwards come from that render.
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

// The alias only gives the suite its own name. The fixture supplies top, the parent of the plots,
// and ws, whose pixels the last test reads.
typedef plottest::WidgetTest RendererTest;

// Remembers the rectangles it is asked to lay out in.
class RecordingLayout : public CkuvPlotLayout {
public:
    // Notes the call first, then runs the real layout, which the canvas, title and legend
    // rectangles depend on. Both vectors grow together, so equal indexes mean the same call as
    // long as both are cleared together.
    void activate(const CkuvPlot *plot, const CkuvRectF &rect, Options options) override
    {
        rects.push_back(rect);
        optionWords.push_back(int(options));
        CkuvPlotLayout::activate(plot, rect, options);
    }
    std::vector<CkuvRectF> rects;
    std::vector<int> optionWords;
};

// Records what the renderer hands its parts.
class RecordingRenderer : public CkuvPlotRenderer {
public:
    void renderCanvas(const CkuvPlot *plot, CkuvPainter *painter, const CkuvRectF &canvasRect,
                      const CkuvPlotScaleMap maps[]) const override
    {
        canvas = canvasRect;
        // Sampled in the middle of rendering, because the renderer puts the margins back before it
        // returns and a changed value can only be seen from here.
        axisMarginDuringRender = plot->axisWidget(CkuvPlot::YLeft)->margin();
        CkuvPlotRenderer::renderCanvas(plot, painter, canvasRect, maps);
    }
    void renderTitle(const CkuvPlot *plot, CkuvPainter *painter, const CkuvRectF &rect) const override
    {
        title = rect;
        CkuvPlotRenderer::renderTitle(plot, painter, rect);
    }
    void renderLegend(const CkuvPlot *plot, CkuvPainter *painter, const CkuvRectF &rect) const override
    {
        legend = rect;
        ++legends;
        CkuvPlotRenderer::renderLegend(plot, painter, rect);
    }
    // Mutable because the overridden methods are const. The canvas, title and legend rectangles
    // are those of the latest render, so a reused renderer forgets earlier ones, while legends
    // keeps adding up.
    mutable CkuvRectF canvas, legend, title;
    mutable int legends = 0;
    // Stays at -1 if renderCanvas never runs, so a margin of 0 proves both the call and the
    // change.
    mutable int axisMarginDuringRender = -1;
};

// A shown and settled 300 x 200 plot with a title, a legend on the right and two curves, ready to
// be rendered at other sizes.
struct ReportPlot {
    explicit ReportPlot(CkuvWidget *parent) : plot(parent)
    {
        layout = new RecordingLayout;
        plot.setPlotLayout(layout);
        plot.setTitle("Injection pressure");
        plot.titleLabel()->setFont(plottest::sans(16));
        plot.setAxisScale(CkuvPlot::XBottom, 0, 10);
        plot.setAxisScale(CkuvPlot::YLeft, 0, 100);
        // Each colour is strong in one channel and 0 in the others, so countColour can tell the
        // curves apart by channel 0 or 2.
        const CkuvRgba colours[] = {CkuvRgba(220, 0, 0), CkuvRgba(0, 0, 220)};
        for (int k = 0; k < 2; ++k) {
            auto *c = new CkuvPlotCurve(k ? "Holding" : "Filling");
            CkuvVector<CkuvPointF> v;
            // x runs from 0 to 10 in steps of 0.1. The first curve swings between about 20 and 80
            // and the second between about 35 and 65, so both stay inside the fixed 0 to 100
            // scale.
            for (int i = 0; i <= 100; ++i)
                v.append(CkuvPointF(i / 10.0, 50 + (30 - 15 * k) * std::sin(i / 12.0 + k)));
            c->setSamples(v);
            c->setPen(colours[k], 2.0);
            c->attach(&plot);
        }
        legend = new CkuvPlotLegend;
        plot.insertLegend(legend, CkuvPlot::LegendRight);
        plot.resize(300, 200);
        plot.show();
        plot.replot();
        // Delivers pending events now, because a test may read the canvas geometry as soon as the
        // constructor returns.
        kuvtest::flushPosted();
    }
    CkuvPlot plot;
    // Handed to the plot in the constructor and kept here only for access; this struct deletes
    // neither the layout nor the legend.
    RecordingLayout *layout;
    CkuvPlotLegend *legend;
};

// Counts the pixels of r in which one channel (0 red, 1 green, 2 blue) is above 150 and the other
// two are below 80. 0xDC0000 counts for channel 0; white does not, nor does a curve edge blended
// half into white, about (237, 128, 128). Alpha is ignored.
int countColour(const CkuvImage &image, const CkuvRect &r, int channel)
{
    int n = 0;
    // The right and bottom edges are inclusive, and the rectangle is clipped to the image so that
    // no pixel outside it is read.
    for (int y = std::max(0, r.top()); y <= std::min(image.height() - 1, r.bottom()); ++y)
        for (int x = std::max(0, r.left()); x <= std::min(image.width() - 1, r.right()); ++x) {
            const kuint32 p = kuvtest::pixel(image, x, y);
            const int c[3] = {int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)};
            bool hit = c[channel] > 150;
            for (int o = 0; o < 3; ++o)
                if (o != channel)
                    hit = hit && c[o] < 80;
            n += hit;
        }
    return n;
}

} // namespace

TEST_F(RendererTest, ReportImageLaysThePlotOutForTheTarget)
{
    ReportPlot rp(&top);
    // Taken before any rendering, as the reference for the check that the widget gets its old
    // canvas back.
    const CkuvRectF screenCanvas(rp.plot.canvas()->geometry());
    RecordingRenderer renderer;
    CkuvImage image(800, 480, KUV::FormatArgb32);
    image.fill(CkuvRgba(255, 255, 255));
    rp.layout->rects.clear();
    rp.layout->optionWords.clear();
    renderer.renderTo(&rp.plot, image);
    plottest::keepPng(image, "report");

    // Laid out for the image, not the widget: the plot's contents margins come off the target.
    ASSERT_FALSE(rp.layout->rects.empty());
    int l = 0, t = 0, r = 0, b = 0;
    rp.plot.getContentsMargins(&l, &t, &r, &b);
    // The margins come off both sides: if each were 1, the expected rectangle would be (1, 1, 798,
    // 478).
    EXPECT_EQ(rp.layout->rects[0], CkuvRectF(l, t, 800 - l - r, 480 - t - b));
    EXPECT_EQ(rp.layout->optionWords[0], int(CkuvPlotLayout::SkipScrollBars));
    // The image is 500 pixels wider than the widget. If scales and legend keep roughly their
    // width, the canvas gains nearly all of that, which more than doubles one that was under 300.
    EXPECT_GT(renderer.canvas.width(), 2 * screenCanvas.width());
    EXPECT_EQ(renderer.legends, 1);
    EXPECT_GT(renderer.legend.left(), renderer.canvas.left() + renderer.canvas.width() - 1);

    // Both curves are drawn inside the canvas; the legend icons beside it; title ink above.
    const CkuvRect canvas = renderer.canvas.toRect();
    EXPECT_GT(countColour(image, canvas, 0), 200);
    EXPECT_GT(countColour(image, canvas, 2), 200);
    EXPECT_GT(countColour(image, renderer.legend.toRect(), 0), 4);
    // No curve may spill into the title area. The strip stops short of the canvas edge, so what is
    // drawn right at the border does not count.
    EXPECT_EQ(countColour(image, CkuvRect(0, 0, 800, int(renderer.canvas.top()) - 2), 0), 0);
    bool titleInk = false;
    const CkuvRectF title = renderer.title;
    EXPECT_LT(title.top() + title.height(), renderer.canvas.top());
    // The colour is compared as one packed number, so the red byte weighs most: black text passes
    // and white does not. Blue 0x0000DC would pass too, so the check relies on the title ending
    // above the canvas, as just asserted.
    for (int y = int(title.top()); y < int(title.top() + title.height()) && !titleInk; ++y)
        for (int x = 0; x < 800 && !titleInk; ++x)
            titleInk = (kuvtest::pixel(image, x, y) & 0xFFFFFF) < 0x404040;
    EXPECT_TRUE(titleInk);

    // The widget's own layout is recomputed from the widget's size afterwards.
    rp.plot.updateLayout();
    EXPECT_EQ(CkuvRectF(rp.plot.canvas()->geometry()), screenCanvas);

    // Without a legend: no room for it and no legend drawn.
    RecordingRenderer bare;
    bare.setDiscardFlag(CkuvPlotRenderer::NoLegend);
    bare.setDiscardFlag(CkuvPlotRenderer::NoTitle);
    EXPECT_TRUE(bare.testDiscardFlag(CkuvPlotRenderer::NoLegend));
    // Left unfilled because only rectangles and options are checked for this render, never its
    // pixels.
    CkuvImage second(800, 480, KUV::FormatArgb32);
    rp.layout->optionWords.clear();
    bare.renderTo(&rp.plot, second);
    EXPECT_EQ(bare.legends, 0);
    // The space of the dropped legend widens the canvas, and that of the dropped title moves its
    // top edge up.
    EXPECT_GT(bare.canvas.width(), renderer.canvas.width());
    EXPECT_LT(bare.canvas.top(), renderer.canvas.top());
    EXPECT_EQ(rp.layout->optionWords[0],
              int(CkuvPlotLayout::SkipScrollBars | CkuvPlotLayout::SkipLegend | CkuvPlotLayout::SkipTitle));
}

// Refused calls must stop before the layout runs, so the records stay empty as well as the image.
TEST_F(RendererTest, NothingHappensWithoutATarget)
{
    ReportPlot rp(&top);
    CkuvPlotRenderer renderer;
    rp.layout->rects.clear();
    rp.layout->optionWords.clear();
    renderer.render(&rp.plot, nullptr, CkuvRectF(0, 0, 100, 100));
    CkuvImage image(50, 50, KUV::FormatArgb32);
    image.fill(CkuvRgba(0, 0, 0, 0));
    {
        // The inner scope ends the painter before the image is read back.
        CkuvPainter painter(&image);
        renderer.render(&rp.plot, &painter, CkuvRectF(0, 0, 0, 40));
        renderer.render(&rp.plot, &painter, CkuvRectF(0, 0, 40, -1));
        renderer.render(nullptr, &painter, CkuvRectF(0, 0, 40, 40));
    }
    EXPECT_TRUE(rp.layout->rects.empty());
    EXPECT_EQ(kuvtest::inkCount(image), 0);
    EXPECT_FALSE(renderer.renderDocument(&rp.plot, "/nonexistent-dir/report.png", CkuvSize(100, 100)));
    // The path is of the kind another test writes successfully, so the zero width alone has to
    // cause the refusal.
    EXPECT_FALSE(renderer.renderDocument(&rp.plot, kuvtest::pngPath("plot_report_empty.png"), CkuvSize(0, 10)));
}

TEST_F(RendererTest, FrameAroundScalesRestoresMarginsAndTakesAPixelPerDisabledAxis)
{
    ReportPlot rp(&top);
    for (int a = 0; a < 4; ++a) {
        rp.plot.axisWidget(a)->setMargin(7);
        // Gives the axes the different canvas margins 3, 4, 5 and 6, so values restored to the
        // wrong axis would be noticed.
        rp.layout->setCanvasMargin(3 + a, a);
    }
    RecordingRenderer renderer;
    renderer.setLayoutFlag(CkuvPlotRenderer::FrameAroundScales);
    renderer.setDiscardFlags(CkuvPlotRenderer::NoPlotBackground);
    EXPECT_TRUE(renderer.testLayoutFlag(CkuvPlotRenderer::FrameAroundScales));
    CkuvImage image(600, 400, KUV::FormatArgb32);
    image.fill(CkuvRgba(255, 255, 255));
    rp.layout->rects.clear();
    rp.layout->optionWords.clear();
    renderer.renderTo(&rp.plot, image);
    plottest::keepPng(image, "report_framed");

    EXPECT_EQ(renderer.axisMarginDuringRender, 0);
    for (int a = 0; a < 4; ++a) {
        EXPECT_EQ(rp.plot.axisWidget(a)->margin(), 7) << a;
        EXPECT_EQ(rp.layout->canvasMargin(a), 3 + a) << a;
    }
    // The right and top axes are disabled: the layout rectangle gives up a pixel on each side;
    // no background, so the plot's contents margins stay in.
    ASSERT_FALSE(rp.layout->rects.empty());
    // The top pixel moves y to 1 and cuts the height from 400 to 399; the right one only cuts the
    // width from 600 to 599. The left and bottom sides give up nothing.
    EXPECT_EQ(rp.layout->rects[0], CkuvRectF(0, 1, 599, 399));
    // Tests this one bit only, since other options may be set along with it.
    EXPECT_NE(rp.layout->optionWords[0] & int(CkuvPlotLayout::SkipFrames), 0);
    // The black frame runs one pixel outside the canvas.
    const CkuvRectF c = renderer.canvas;
    const int midY = int(c.top() + c.height() / 2);
    // Sampled halfway down the left side, away from the corners. A canvas starting at 50.4 would
    // have its frame in column 49.
    EXPECT_EQ(kuvtest::pixel(image, int(std::floor(c.left())) - 1, midY) & 0xFFFFFF, 0u);

    // A report file: a PNG of the requested size.
    const std::string path = kuvtest::pngPath("plot_report_document.png");
    ASSERT_TRUE(renderer.renderDocument(&rp.plot, path, CkuvSize(400, 240)));
    const CkuvImage back(path);
    EXPECT_EQ(back.width(), 400);
    EXPECT_EQ(back.height(), 240);
}

TEST_F(RendererTest, APaintDeviceGivesItsTargetsSize)
{
    ReportPlot rp(&top);
    int l = 0, t = 0, r = 0, b = 0;
    rp.plot.getContentsMargins(&l, &t, &r, &b);

    // A device on an image: laid out for the image and drawn into it.
    RecordingRenderer renderer;
    CkuvImage image(400, 240, KUV::FormatArgb32);
    image.fill(CkuvRgba(255, 255, 255));
    CkuvPaintDevice onImage(&image);
    rp.layout->rects.clear();
    renderer.renderTo(&rp.plot, onImage);
    plottest::keepPng(image, "report_device");
    ASSERT_FALSE(rp.layout->rects.empty());
    EXPECT_EQ(rp.layout->rects[0], CkuvRectF(l, t, 400 - l - r, 240 - t - b));
    const CkuvRect canvas = renderer.canvas.toRect();
    EXPECT_GT(countColour(image, canvas, 0), 100);
    EXPECT_GT(countColour(image, canvas, 2), 100);
    EXPECT_GT(countColour(image, renderer.legend.toRect(), 0), 4);
    bool titleInk = false;
    for (int y = int(renderer.title.top()); y < int(renderer.title.bottom()) && !titleInk; ++y)
        for (int x = 0; x < 400 && !titleInk; ++x)
            titleInk = (kuvtest::pixel(image, x, y) & 0xFFFFFF) < 0x404040;
    EXPECT_TRUE(titleInk);
    // Outside the plot's own background nothing is left white at the corners.
    EXPECT_NE(kuvtest::pixel(image, 1, 1) & 0xFFFFFF, 0xFFFFFFu);

    // A device on a cairo image surface reads the surface's size.
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 320, 200);
    CkuvPaintDevice onSurface(surface, nullptr);
    rp.layout->rects.clear();
    renderer.renderTo(&rp.plot, onSurface);
    // Cairo may still hold back drawing, so the surface has to be flushed before its memory is
    // read directly.
    cairo_surface_flush(surface);
    ASSERT_FALSE(rp.layout->rects.empty());
    EXPECT_EQ(rp.layout->rects[0], CkuvRectF(l, t, 320 - l - r, 200 - t - b));
    // The stride is in bytes and may exceed four times the width, so the row is found by byte
    // arithmetic before it is read as 32-bit pixels. The canvas is the one from the render just
    // made.
    const unsigned char *row = cairo_image_surface_get_data(surface) +
                               cairo_image_surface_get_stride(surface) * int(renderer.canvas.center().y());
    int inked = 0;
    // In this format alpha is the top byte of each pixel and a new surface starts fully
    // transparent, so a nonzero alpha means something was painted there.
    for (int x = int(renderer.canvas.left()); x < int(renderer.canvas.right()); ++x)
        inked += reinterpret_cast<const kuint32 *>(row)[x] >> 24 != 0;
    EXPECT_GT(inked, 10);
    // Gives up the reference obtained at creation; row must not be used after this.
    cairo_surface_destroy(surface);

    // A surface view knows its size and draws nothing; a device without a target gets nothing.
    CkuvSurfaceView view(200, 100);
    CkuvPaintDevice onView(&view);
    rp.layout->rects.clear();
    renderer.renderTo(&rp.plot, onView);
    ASSERT_FALSE(rp.layout->rects.empty());
    EXPECT_EQ(rp.layout->rects[0], CkuvRectF(l, t, 200 - l - r, 100 - t - b));
    CkuvPaintDevice nothing;
    rp.layout->rects.clear();
    renderer.renderTo(&rp.plot, nothing);
    EXPECT_TRUE(rp.layout->rects.empty());
}

namespace {

// Shows a copy of a plot drawn by the renderer in its paint event.
class ReportView : public CkuvWidget {
public:
    ReportView(CkuvPlot *plot, CkuvWidget *parent) : CkuvWidget(parent), m_plot(plot) {}
    // Copied out of the paint event, whose renderer is gone when it returns. In the view's own
    // coordinates, and replaced by each paint.
    CkuvRectF canvas;

protected:
    void paintEvent(CkuvPaintEvent *) override
    {
        RecordingRenderer renderer;
        renderer.renderTo(m_plot, *this);
        canvas = renderer.canvas;
    }

private:
    CkuvPlot *m_plot;
};

} // namespace

TEST_F(RendererTest, AWidgetIsRenderedAtItsOwnSize)
{
    ReportPlot rp(&top);
    rp.plot.move(0, 0);
    ReportView *view = new ReportView(&rp.plot, &top);
    view->setGeometry(40, 60, 320, 220);
    view->show();
    // Cleared after the set-up but before the flush, so the records hold what the delivered paint
    // events cause.
    rp.layout->rects.clear();
    kuvtest::flushPosted();
    ws.savePng("plot_report_widget.png");
    int l = 0, t = 0, r = 0, b = 0;
    rp.plot.getContentsMargins(&l, &t, &r, &b);
    ASSERT_FALSE(rp.layout->rects.empty());
    // Takes the last entry, not the first, because the plot may lay itself out in the same flush.
    EXPECT_EQ(rp.layout->rects.back(), CkuvRectF(l, t, 320 - l - r, 220 - t - b));
    // Both curves on the screen inside the view's canvas.
    int red = 0, blue = 0;
    // Moves the canvas from the view's coordinates to those of ws by the view's position, (40,
    // 60).
    const CkuvRect c = view->canvas.toRect().translated(40, 60);
    for (int y = c.top(); y <= c.bottom(); ++y)
        for (int x = c.left(); x <= c.right(); ++x) {
            const kuint32 p = ws.logicalPixel(x, y);
            // Exact matches with the pen colours, 220 being 0xDC, so blended curve edges are left
            // out. The legend icons lie outside the canvas and cannot add to the count.
            red += (p & 0xFFFFFF) == 0xDC0000u;
            blue += (p & 0xFFFFFF) == 0x0000DCu;
        }
    EXPECT_GT(red, 100);
    EXPECT_GT(blue, 100);
}
