// Scale engines and scale maps on the hot path of every replot.
// - Dividing 10,000 random intervals with the linear and the logarithmic engine
//   (items per second = divisions per second).
// - Mapping 10^6 values through a scale map beside the plain affine formula
//   p1 + (v - s1) * factor over the same values (goal: at most 1.5 times).

#include "plot/scales/kuvplotscaleengine.h"
#include "plot/scales/kuvplotscalemap.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <utility>
#include <vector>

using namespace Zarvik;

namespace {

constexpr int Intervals = 10000;
constexpr int Values = 1000000;

// The fixed seed makes each run divide the same 10,000 intervals, so timings can be compared
// between runs. The two ends are drawn independently and left unsorted: an interval may run
// downwards, and the engine gets it that way.
std::vector<std::pair<double, double>> randomIntervals(bool positive)
{
    std::mt19937 gen(42);
    std::uniform_real_distribution<double> lin(-1e6, 1e6);
    std::uniform_real_distribution<double> expo(-6, 6);
    std::vector<std::pair<double, double>> out;
    out.reserve(Intervals);
    for (int i = 0; i < Intervals; ++i) {
        // Logarithmic input must be above zero, so the exponent is what is drawn: -6 to 6 gives
        // bounds from 1e-6 to 1e6, spread evenly over the decades. The linear bounds may straddle
        // zero.
        if (positive)
            out.emplace_back(std::pow(10.0, expo(gen)), std::pow(10.0, expo(gen)));
        else
            out.emplace_back(lin(gen), lin(gen));
    }
    return out;
}

template <typename Engine>
void divide(benchmark::State &state, bool positive)
{
    // Built before the timed loop, so random number generation is not measured.
    const auto intervals = randomIntervals(positive);
    Engine engine;
    for (auto _ : state) {
        for (const auto &iv : intervals) {
            CkuvPlotScaleDiv sd = engine.divideScale(iv.first, iv.second, 8, 5);
            // Without this the compiler could drop a division whose result nobody reads.
            benchmark::DoNotOptimize(sd);
        }
    }
    state.SetItemsProcessed(state.iterations() * Intervals);
}

void BM_DivideLinear(benchmark::State &state) { divide<CkuvPlotLinearScaleEngine>(state, false); }
void BM_DivideLog(benchmark::State &state) { divide<CkuvPlotLogScaleEngine>(state, true); }

// The values cover the same -50 to 150 that both mapping benchmarks use as their scale interval.
// The fixed seed hands both the same input.
std::vector<double> randomValues()
{
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> d(-50, 150);
    std::vector<double> v(Values);
    for (double &x : v)
        x = d(gen);
    return v;
}

void BM_MapScaleMap(benchmark::State &state)
{
    const std::vector<double> in = randomValues();
    std::vector<double> out(Values);
    CkuvPlotScaleMap map;
    map.setScaleInterval(-50, 150);
    // The paint interval runs downwards, as on a vertical axis: -50 maps to 780, 150 to 20 and 50
    // to 400.
    map.setPaintInterval(780, 20);
    for (auto _ : state) {
        for (int i = 0; i < Values; ++i)
            out[i] = map.transform(in[i]);
        benchmark::DoNotOptimize(out.data());
        // Forces the stores into out to count as done in each pass.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * Values);
}

void BM_MapAffineReference(benchmark::State &state)
{
    const std::vector<double> in = randomValues();
    std::vector<double> out(Values);
    double s1 = -50, p1 = 780, factor = (20.0 - 780.0) / (150.0 + 50.0);
    // Hides the three constants from the optimiser, which could otherwise fold them into the loop
    // and flatter the reference. The factor is -760 / 200 = -3.8, so 50 gives 780 - 380 = 400, as
    // through the map.
    benchmark::DoNotOptimize(s1);
    benchmark::DoNotOptimize(p1);
    benchmark::DoNotOptimize(factor);
    for (auto _ : state) {
        for (int i = 0; i < Values; ++i)
            out[i] = p1 + (in[i] - s1) * factor;
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * Values);
}

} // namespace

BENCHMARK(BM_DivideLinear)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DivideLog)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapScaleMap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapAffineReference)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
