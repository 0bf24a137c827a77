// Rendering a whole plot for a report.
// - An 800 x 480 plot with four curves of 10^4 samples each (title, legend, two axes) rendered
//   into an image by the plot renderer, beside raw cairo stroking the same four curves through
//   the same canvas maps into an image of the same size (goal: at most 1.5 times).

#include "kernel/kuvapplicationplus.h"
#include "painting/kuvpainter.h"
#include "plot/interaction/kuvplotrenderer.h"
#include "plot/items/kuvplotcurve.h"
#include "plot/widgets/kuvplot.h"
#include "plot/widgets/kuvplotlayout.h"
#include "plot/widgets/kuvplotlegend.h"
#include "window/kuvapplication.h"
#include "window/kuvdisplay.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <unistd.h>

using namespace Zarvik;

namespace {

const int Width = 800, Height = 480, Curves = 4, Samples = 10000;

CkuvApplication *application()
{
    static CkuvApplication *app = [] {
        ::setenv("KUV_FRAMEBUFFER", "memory", 1);
        ::unsetenv("KUV_SCREENSHOT");
        CkuvMemoryDisplay *display = new CkuvMemoryDisplay(800, 600);
        display->connect("/dev/fb0");
        kuv_global_display = display;
        return new CkuvApplication(0, nullptr, 0x4b5c0000 + (int(::getpid()) % 8000) * 4);
    }();
    return app;
}

const CkuvRgba Colours[Curves] = {CkuvRgba(200, 0, 0), CkuvRgba(0, 0, 200), CkuvRgba(0, 140, 0), CkuvRgba(120, 0, 160)};

// Process values of one injection cycle: slow waves with a little noise.
CkuvVector<CkuvPointF> cycle(int k)
{
    CkuvVector<CkuvPointF> v;
    v.reserve(Samples);
    unsigned int seed = 7u + unsigned(k);
    for (int i = 0; i < Samples; ++i) {
        const double t = double(i) / Samples;
        seed = seed * 1103515245u + 12345u;
        const double noise = (double((seed >> 16) & 0x7fff) / 32767.0 - 0.5) * 0.6;
        v.append(CkuvPointF(t * 10.0, 50.0 + (35.0 - 6 * k) * std::sin(t * (4 + k) * M_PI + k) + noise));
    }
    return v;
}

struct Scene {
    Scene()
    {
        application();
        plot.reset(new CkuvPlot);
        plot->setTitle("Injection cycle");
        plot->setAxisScale(CkuvPlot::XBottom, 0, 10);
        plot->setAxisScale(CkuvPlot::YLeft, 0, 100);
        for (int k = 0; k < Curves; ++k) {
            points[k] = cycle(k);
            auto *c = new CkuvPlotCurve(std::string("curve ") + char('1' + k));
            c->setSamples(points[k]);
            c->setPen(Colours[k], 1.0);
            c->attach(plot.get());
        }
        plot->insertLegend(new CkuvPlotLegend, CkuvPlot::LegendRight);
        plot->resize(Width, Height);
        plot->replot();
        CkuvApplicationPlus::sendPostedEvents();
    }
    std::unique_ptr<CkuvPlot> plot;
    CkuvVector<CkuvPointF> points[Curves];
};

void BM_RenderPlot(benchmark::State &state)
{
    Scene scene;
    CkuvPlotRenderer renderer;
    CkuvImage image(Width, Height, KUV::FormatArgb32);
    for (auto _ : state) {
        image.fill(CkuvRgba(255, 255, 255));
        renderer.renderTo(scene.plot.get(), image);
        cairo_surface_flush(image.surface());
    }
    state.SetItemsProcessed(state.iterations() * Curves * Samples);
}

// The reference: the same four curves mapped with the canvas maps the renderer lays out and
// stroked by cairo directly, without axes, title or legend.
void BM_RawCairoCurves(benchmark::State &state)
{
    Scene scene;
    CkuvPlotRenderer renderer;
    CkuvImage image(Width, Height, KUV::FormatArgb32);
    renderer.renderTo(scene.plot.get(), image);
    CkuvPlotLayout *layout = scene.plot->plotLayout();
    layout->activate(scene.plot.get(), CkuvRectF(0, 0, Width, Height), CkuvPlotLayout::SkipScrollBars);
    CkuvPlotScaleMap maps[CkuvPlot::AxisCount];
    renderer.buildCanvasMaps(scene.plot.get(), layout->canvasRect(), maps);
    const CkuvRectF canvas = layout->canvasRect();
    const CkuvPlotScaleMap &xMap = maps[CkuvPlot::XBottom], &yMap = maps[CkuvPlot::YLeft];
    for (auto _ : state) {
        image.fill(CkuvRgba(255, 255, 255));
        cairo_t *cr = cairo_create(image.surface());
        cairo_rectangle(cr, canvas.x(), canvas.y(), canvas.width(), canvas.height());
        cairo_clip(cr);
        cairo_set_line_width(cr, 1.0);
        for (int k = 0; k < Curves; ++k) {
            cairo_set_source_rgb(cr, Colours[k].red() / 255.0, Colours[k].green() / 255.0, Colours[k].blue() / 255.0);
            const CkuvPointF *p = scene.points[k].constData();
            cairo_move_to(cr, xMap.transform(p[0].x()), yMap.transform(p[0].y()));
            for (int i = 1; i < Samples; ++i)
                cairo_line_to(cr, xMap.transform(p[i].x()), yMap.transform(p[i].y()));
            cairo_stroke(cr);
        }
        cairo_destroy(cr);
        cairo_surface_flush(image.surface());
    }
    state.SetItemsProcessed(state.iterations() * Curves * Samples);
}

} // namespace

BENCHMARK(BM_RenderPlot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawCairoCurves)->Unit(benchmark::kMillisecond);
