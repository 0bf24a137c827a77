// Replotting a curve and fitting a spline.
// - A curve of 10^5 and 10^6 samples, noisy and smooth, drawn as lines onto an 800 x 480 canvas
//   with the point mapper's polygon reduction (the default) and without it, beside raw cairo
//   stroking the same polyline from the same samples through the same scale maps (goal: at most
//   1.5 times). The counter "points" is what the mapper hands on to the painter.
// - Spline fitting of 10^4 points into the default 250-point curve (report).

#include "painting/kuvpainter.h"
#include "plot/items/kuvplotcurve.h"
#include "plot/items/kuvplotcurvefitter.h"
#include "plot/items/kuvplotpointmapper.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <random>

using namespace Zarvik;

namespace {

const int Width = 800, Height = 480;

// A slow process value, with a little measurement noise (sigma 0.3 % of the range, about
// 1.4 pixels) or without.
CkuvVector<CkuvPointF> samples(int n, bool noisy = true)
{
    std::mt19937 gen(7);
    std::normal_distribution<double> noise(0.0, noisy ? 0.3 : 0.0);
    CkuvVector<CkuvPointF> v;
    v.reserve(n);
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / n;
        v.append(CkuvPointF(t * 100.0, 50.0 + 40.0 * std::sin(t * 6 * M_PI) + noise(gen)));
    }
    return v;
}

struct Scene {
    Scene(int n, bool noisy) : points(samples(n, noisy)), image(Width, Height, KUV::FormatArgb32)
    {
        xMap.setScaleInterval(0, 100);
        xMap.setPaintInterval(0, Width);
        yMap.setScaleInterval(0, 100);
        yMap.setPaintInterval(Height, 0);
    }
    CkuvVector<CkuvPointF> points;
    CkuvImage image;
    CkuvPlotScaleMap xMap, yMap;
    const CkuvRectF canvas = CkuvRectF(0, 0, Width, Height);
};

void curveReplot(benchmark::State &state, bool reduce)
{
    Scene scene(int(state.range(0)), state.range(1) != 0);
    CkuvPlotCurve curve;
    curve.setSamples(scene.points);
    curve.setPen(CkuvRgba(0, 0, 160), 1.0);
    curve.setPaintAttribute(CkuvPlotCurve::WeedPoints, reduce);
    // How many points the mapper hands on to the painter.
    CkuvPlotPointMapper mapper;
    mapper.setFlag(CkuvPlotPointMapper::RoundPoints, true);
    mapper.setFlag(CkuvPlotPointMapper::WeedOutPoints, reduce);
    state.counters["points"] =
        mapper.toPolygonF(scene.xMap, scene.yMap, curve.data(), 0, int(curve.dataSize()) - 1).size();
    for (auto _ : state) {
        scene.image.fill(CkuvRgba(255, 255, 255));
        CkuvPainter painter(&scene.image);
        curve.draw(&painter, scene.xMap, scene.yMap, scene.canvas);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_CurveReplotReduced(benchmark::State &state)
{
    curveReplot(state, true);
}

void BM_CurveReplotUnreduced(benchmark::State &state)
{
    curveReplot(state, false);
}

// The reference: the same samples mapped with the same maps and stroked by cairo directly.
void BM_RawCairoPolyline(benchmark::State &state)
{
    Scene scene(int(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        scene.image.fill(CkuvRgba(255, 255, 255));
        cairo_t *cr = cairo_create(scene.image.surface());
        cairo_set_source_rgb(cr, 0, 0, 160 / 255.0);
        cairo_set_line_width(cr, 1.0);
        const CkuvPointF *p = scene.points.constData();
        cairo_move_to(cr, scene.xMap.transform(p[0].x()), scene.yMap.transform(p[0].y()));
        for (int i = 1; i < scene.points.size(); ++i)
            cairo_line_to(cr, scene.xMap.transform(p[i].x()), scene.yMap.transform(p[i].y()));
        cairo_stroke(cr);
        cairo_destroy(cr);
        cairo_surface_flush(scene.image.surface());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_SplineFit(benchmark::State &state)
{
    const CkuvVector<CkuvPointF> s = samples(int(state.range(0)));
    CkuvPolygonF points(s);
    CkuvPlotSplineCurveFitter fitter;
    for (auto _ : state) {
        const CkuvPolygonF fitted = fitter.fitCurve(points);
        benchmark::DoNotOptimize(fitted.constData());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

// Arguments: sample count, noisy (1) or smooth (0).
#define KUV_REPLOT_ARGS ->ArgsProduct({{100000, 1000000}, {1, 0}})->Unit(benchmark::kMillisecond)
BENCHMARK(BM_CurveReplotReduced) KUV_REPLOT_ARGS;
BENCHMARK(BM_CurveReplotUnreduced) KUV_REPLOT_ARGS;
BENCHMARK(BM_RawCairoPolyline) KUV_REPLOT_ARGS;
BENCHMARK(BM_SplineFit)->Arg(10000)->Unit(benchmark::kMicrosecond);
