// Filling an 800x600 32-bit image (one full window backing store) with a
// half-transparent colour: the image's own fill, and, as the reference, cairo
// painting the same colour over the same surface with the source operator.
// Goal: the image's fill at most 1.5 times the reference.

#include "kernel/tools/kuvimage.h"

#include <benchmark/benchmark.h>

using namespace Zarvik;

namespace {

const int Width = 800;
const int Height = 600;

void BM_ImageFill(benchmark::State &state)
{
    CkuvImage img(Width, Height, KUV::FormatArgb32);
    const CkuvRgba colour(200, 100, 50, 128);
    for (auto _ : state) {
        img.fill(colour);
        benchmark::DoNotOptimize(img.scanLine(0));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * img.stride() * img.height());
}
BENCHMARK(BM_ImageFill)->Unit(benchmark::kMicrosecond);

void BM_CairoSourceFill(benchmark::State &state)
{
    CkuvImage img(Width, Height, KUV::FormatArgb32);
    cairo_t *cr = cairo_create(img.surface());
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 200 / 255.0, 100 / 255.0, 50 / 255.0, 128 / 255.0);
    for (auto _ : state) {
        cairo_paint(cr);
        cairo_surface_flush(img.surface());
        benchmark::DoNotOptimize(img.scanLine(0));
        benchmark::ClobberMemory();
    }
    cairo_destroy(cr);
    state.SetBytesProcessed(state.iterations() * img.stride() * img.height());
}
BENCHMARK(BM_CairoSourceFill)->Unit(benchmark::kMicrosecond);

} // namespace
