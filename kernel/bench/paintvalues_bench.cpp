// Paint values beside cairo: mapping points through a matrix, uniting
// rectangles into a region, and flattening a curve path.

#include "kernel/tools/kuvmatrix.h"
#include "kernel/tools/kuvpath.h"
#include "kernel/tools/kuvregion.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <vector>

using namespace Zarvik;

namespace {

const int kPoints = 1000000;
const int kRects = 1000;

// Combines translation, rotation and scaling, so that all six matrix coefficients take part in the
// mapping. Both point benchmarks use this matrix.
CkuvMatrix sampleMatrix()
{
    CkuvMatrix m;
    m.translate(12.5, -3);
    m.rotate(33);
    m.scale(1.5, 0.75);
    return m;
}

const std::vector<CkuvPointF> &samplePoints()
{
    static const std::vector<CkuvPointF> points = [] {
        std::vector<CkuvPointF> p;
        p.reserve(kPoints);
        // Lays the points out as a grid of 1,000 columns. The second division is an integer one: i
        // = 2345 gives x = 345 * 0.5 = 172.5 and y = 2 * 0.25 = 0.5.
        for (int i = 0; i < kPoints; ++i)
            p.emplace_back(i % 1000 * 0.5, i / 1000 * 0.25);
        return p;
    }();
    return points;
}

// Small rectangles scattered with a fixed linear congruential sequence.
const std::vector<CkuvRect> &sampleRects()
{
    static const std::vector<CkuvRect> rects = [] {
        std::vector<CkuvRect> r;
        unsigned seed = 12345;
        auto next = [&seed](unsigned mod) {
            // The unsigned arithmetic wraps modulo 2^32, which the sequence relies on.
            seed = seed * 1103515245u + 12345u;
            // The low bits of such a sequence repeat after short periods, so the lowest eight are
            // dropped before the remainder is taken.
            return int((seed >> 8) % mod);
        };
        // Adding 1 keeps widths in 1 to 60 and heights in 1 to 40, so no rectangle is empty.
        for (int i = 0; i < kRects; ++i)
            r.emplace_back(next(800), next(600), 1 + next(60), 1 + next(40));
        return r;
    }();
    return rects;
}

void BM_MatrixMapPoints(benchmark::State &state)
{
    const CkuvMatrix m = sampleMatrix();
    const std::vector<CkuvPointF> &points = samplePoints();
    for (auto _ : state) {
        double sum = 0;
        for (const CkuvPointF &p : points) {
            const CkuvPointF q = m.map(p);
            // Summing the coordinates uses every result, so the compiler cannot discard the
            // mapping.
            sum += q.x() + q.y();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_MatrixMapPoints)->Unit(benchmark::kMillisecond);

void BM_CairoTransformPoints(benchmark::State &state)
{
    const CkuvMatrix m = sampleMatrix();
    // Requires dataPtr() to point at six doubles in cairo's order: xx, yx, xy, yy, x0, y0. A
    // change to the matrix's storage would break this cast without a compile error.
    const cairo_matrix_t *c = reinterpret_cast<const cairo_matrix_t *>(m.dataPtr());
    const std::vector<CkuvPointF> &points = samplePoints();
    for (auto _ : state) {
        double sum = 0;
        for (const CkuvPointF &p : points) {
            // cairo transforms in place, so the shared points are copied to locals first.
            double x = p.x(), y = p.y();
            cairo_matrix_transform_point(c, &x, &y);
            sum += x + y;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_CairoTransformPoints)->Unit(benchmark::kMillisecond);

void BM_RegionUniteRects(benchmark::State &state)
{
    const std::vector<CkuvRect> &rects = sampleRects();
    for (auto _ : state) {
        // A new region per pass, since uniting into the previous one would add rectangles that are
        // already covered.
        CkuvRegion region;
        for (const CkuvRect &r : rects)
            region += r;
        benchmark::DoNotOptimize(region.rectCount());
    }
    state.SetItemsProcessed(state.iterations() * kRects);
}
BENCHMARK(BM_RegionUniteRects)->Unit(benchmark::kMicrosecond);

void BM_CairoRegionUnionRectangle(benchmark::State &state)
{
    const std::vector<CkuvRect> &rects = sampleRects();
    for (auto _ : state) {
        // Created and destroyed within the pass to match the lifetime of the CkuvRegion above.
        cairo_region_t *region = cairo_region_create();
        for (const CkuvRect &r : rects) {
            const cairo_rectangle_int_t c{r.x(), r.y(), r.width(), r.height()};
            cairo_region_union_rectangle(region, &c);
        }
        benchmark::DoNotOptimize(cairo_region_num_rectangles(region));
        cairo_region_destroy(region);
    }
    state.SetItemsProcessed(state.iterations() * kRects);
}
BENCHMARK(BM_CairoRegionUnionRectangle)->Unit(benchmark::kMicrosecond);

// A wavy path of 1,000 cubic segments.
void BM_PathFlattenCurves(benchmark::State &state)
{
    CkuvPath path;
    for (int i = 0; i < 1000; ++i) {
        const double x = i * 30.0;
        // Each segment ends where the next one's x begins: the first ends at (30, 0), and the
        // second has x = 30 and ends at (60, 0). The control points at -40 and 40 bend it to both
        // sides of the axis.
        path.cubicTo(CkuvPointF(x + 10, -40), CkuvPointF(x + 20, 40), CkuvPointF(x + 30, 0));
    }
    const CkuvMatrix identity;
    // Adds up over all iterations, so the rate divides it by the elapsed time and points_per_pass
    // by the number of iterations.
    long long points = 0;
    for (auto _ : state) {
        const CkuvList<CkuvPolygonF> polygons = path.toSubpathPolygons(identity);
        for (const CkuvPolygonF &p : polygons)
            points += p.size();
        benchmark::DoNotOptimize(polygons.count());
    }
    state.counters["points"] = benchmark::Counter(double(points), benchmark::Counter::kIsRate);
    state.counters["points_per_pass"] = double(points) / double(state.iterations());
}
BENCHMARK(BM_PathFlattenCurves)->Unit(benchmark::kMillisecond);

} // namespace
