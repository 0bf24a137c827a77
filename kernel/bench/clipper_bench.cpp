// Union and intersection of two N-edge polygons beside the Boost.Geometry
// reference on the same polygons. Goal: at most 2, 3 and 6 times the
// reference's time at 10^2, 10^3 and 10^4 edges, growing close to n log n
// (10^5 shows the growth).

#include "kernel/tools/kuvpath.h"
#include "kernel/tools/kuvpathclipper_p.h"

#include <benchmark/benchmark.h>

// The reference's headers trip this warning at -O2 inside its own code
// (a warning clang does not know).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <chrono>
#include <cmath>
#include <random>
#include <vector>

using namespace Zarvik;

namespace {

namespace bg = boost::geometry;
typedef bg::model::d2::point_xy<double> BPoint;
typedef bg::model::polygon<BPoint> BPolygon;
typedef bg::model::multi_polygon<BPolygon> BMulti;

// Two wavy rings of n corners each, overlapping by half, with a little noise
// on the scale of an edge: the outlines cross a few times, so the work is
// ruled by n and not by the number of crossings.
std::vector<CkuvPointF> ring(int n, double cx, unsigned seed)
{
    std::mt19937 rng(seed);
    const double edge = 2 * M_PI * 100 / n;
    std::uniform_real_distribution<double> noise(-0.3 * edge, 0.3 * edge);
    std::vector<CkuvPointF> pts;
    for (int i = 0; i < n; ++i) {
        const double a = i * 2 * M_PI / n, r = 100 + 3 * std::sin(7 * a + seed) + noise(rng);
        pts.emplace_back(cx + r * std::cos(a), r * std::sin(a));
    }
    return pts;
}

struct Inputs {
    CkuvPath a, b;
    BPolygon ba, bb;
};

const Inputs &inputs(int n)
{
    static std::vector<std::pair<int, Inputs>> cache;
    for (const auto &c : cache) {
        if (c.first == n)
            return c.second;
    }
    Inputs in;
    const std::vector<CkuvPointF> pa = ring(n, 0, 1), pb = ring(n, 100, 2);
    for (int i = 0; i < n; ++i) {
        i ? in.a.lineTo(pa[std::size_t(i)]) : in.a.moveTo(pa[0]);
        i ? in.b.lineTo(pb[std::size_t(i)]) : in.b.moveTo(pb[0]);
    }
    in.a.closeSubPath();
    in.b.closeSubPath();
    for (const CkuvPointF &p : pa)
        bg::append(in.ba.outer(), BPoint(p.x(), p.y()));
    for (const CkuvPointF &p : pb)
        bg::append(in.bb.outer(), BPoint(p.x(), p.y()));
    bg::correct(in.ba);
    bg::correct(in.bb);
    cache.emplace_back(n, std::move(in));
    return cache.back().second;
}

CkuvPath (CkuvPath::*const kUnited)(const CkuvPath &) const = &CkuvPath::united;
CkuvPath (CkuvPath::*const kIntersected)(const CkuvPath &) const = &CkuvPath::intersected;

void BM_Clipper(benchmark::State &state, CkuvPath (CkuvPath::*op)(const CkuvPath &) const)
{
    const Inputs &in = inputs(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize((in.a.*op)(in.b).elementCount());
    state.SetComplexityN(state.range(0));
}

template <typename Op>
void BM_Boost(benchmark::State &state, Op op)
{
    const Inputs &in = inputs(int(state.range(0)));
    for (auto _ : state) {
        BMulti out;
        op(in.ba, in.bb, out);
        benchmark::DoNotOptimize(out.size());
    }
    state.SetComplexityN(state.range(0));
}

void boostUnion(const BPolygon &a, const BPolygon &b, BMulti &out) { bg::union_(a, b, out); }
void boostIntersection(const BPolygon &a, const BPolygon &b, BMulti &out) { bg::intersection(a, b, out); }

#define CLIPPER_SIZES ->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oNLogN)
BENCHMARK_CAPTURE(BM_Clipper, Union, kUnited) CLIPPER_SIZES;
BENCHMARK_CAPTURE(BM_Boost, Union, boostUnion) CLIPPER_SIZES;
BENCHMARK_CAPTURE(BM_Clipper, Intersection, kIntersected) CLIPPER_SIZES;
BENCHMARK_CAPTURE(BM_Boost, Intersection, boostIntersection) CLIPPER_SIZES;

// The same operations beside the reference in turns within each iteration,
// so that a busy machine slows both alike. range(0): edges; range(1): 0
// intersection, 1 union. The time is ours; times_boost is ours over the
// reference's (goals above).
void BM_VersusBoost(benchmark::State &state)
{
    const Inputs &in = inputs(int(state.range(0)));
    const bool unite = state.range(1) != 0;
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize((unite ? in.a.united(in.b) : in.a.intersected(in.b)).elementCount());
        const auto t1 = std::chrono::steady_clock::now();
        {
            BMulti out;
            (unite ? boostUnion : boostIntersection)(in.ba, in.bb, out);
            benchmark::DoNotOptimize(out.size());
        }
        const auto t2 = std::chrono::steady_clock::now();
        const double mine = std::chrono::duration<double>(t1 - t0).count();
        ours += mine;
        theirs += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(mine);
    }
    state.counters["times_boost"] = theirs > 0 ? ours / theirs : 0;
    state.SetLabel(unite ? "union" : "intersection");
}
BENCHMARK(BM_VersusBoost)
    ->ArgsProduct({{100, 1000, 10000}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// One curve out and the same curve back, repeated: every pair of copies
// coincides. Goal: well under a second for 200 commands (it took a minute
// while each pair was searched for crossings).
void BM_RepeatedCurve(benchmark::State &state)
{
    CkuvPath path;
    path.moveTo(0, 0);
    for (int i = 0; i < state.range(0) / 2; ++i) {
        path.cubicTo(CkuvPointF(30, 100), CkuvPointF(70, -100), CkuvPointF(100, 0));
        path.cubicTo(CkuvPointF(70, -100), CkuvPointF(30, 100), CkuvPointF(0, 0));
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(path.simplified());
}
BENCHMARK(BM_RepeatedCurve)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace
