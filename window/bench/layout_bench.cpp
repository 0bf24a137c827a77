// The layouts' arithmetic beside plain integer loops over the same data.
//
// Goal: the geometry calculation of a chain of 10 to 10,000 boxes at most
// three times a hand-written loop that distributes the same room (shares by
// stretch, clamps, shares anew), growing linearly; 100,000 boxes show the
// growth, and a chain of widely spread values (the Wide pair) clamps at many
// different shares. Placing a 20 x 20 grid (rows and columns distributed,
// 400 items placed) is reported beside a plain loop that places 400 cells.

#include "window/widgets/layouts/kuvgridlayout.h"
#include "window/widgets/layouts/kuvlayoutengine_p.h"
#include "window/widgets/layouts/kuvlayoutitem.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

using namespace Zarvik;

namespace {

// A chain of mixed boxes: hints 20..59, minima half of that, every third
// box stretched, every fifth bounded.
std::vector<CkuvLayoutStruct> makeChain(int n)
{
    std::vector<CkuvLayoutStruct> chain(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        CkuvLayoutStruct &b = chain[size_t(i)];
        b.sizeHint = 20 + i % 40;
        b.minimumSize = b.sizeHint / 2;
        b.maximumSize = i % 5 == 0 ? b.sizeHint + 10 : 65535;
        b.stretch = i % 3 == 0 ? 1 + i % 4 : 0;
        b.expanding = i % 7 == 0;
    }
    return chain;
}

// A chain of boxes with hints, minima and maxima spread wide (a fixed
// pseudo-random sequence), every fourth stretched: clamps then come at many
// different shares instead of a few.
std::vector<CkuvLayoutStruct> makeWideChain(int n)
{
    std::vector<CkuvLayoutStruct> chain(static_cast<size_t>(n));
    unsigned seed = 12345;
    auto next = [&seed](unsigned range) {
        seed = seed * 1103515245U + 12345U;
        return int((seed >> 8) % range);
    };
    for (CkuvLayoutStruct &b : chain) {
        b.sizeHint = 10 + next(5000);
        b.minimumSize = next(unsigned(b.sizeHint));
        b.maximumSize = next(3) == 0 ? b.sizeHint + next(2000) : 65535;
        b.stretch = next(4) == 0 ? 1 + next(3) : 0;
    }
    return chain;
}

int hintTotal(const std::vector<CkuvLayoutStruct> &chain)
{
    int total = 0;
    for (const CkuvLayoutStruct &b : chain)
        total += b.sizeHint;
    return total;
}

// range(0): boxes; range(1): 0 more room than the hints, 1 less.
void geomCalcOn(benchmark::State &state, std::vector<CkuvLayoutStruct> chain)
{
    const int n = int(chain.size());
    const int space = state.range(1) ? hintTotal(chain) * 3 / 4 : hintTotal(chain) * 3 / 2;
    for (auto _ : state) {
        kuvGeomCalc(chain, 0, n, 0, space, 6);
        benchmark::DoNotOptimize(chain.data());
        benchmark::ClobberMemory();
    }
    state.SetComplexityN(state.range(0));
}

void geomCalc(benchmark::State &state)
{
    geomCalcOn(state, makeChain(int(state.range(0))));
}

void geomCalcWide(benchmark::State &state)
{
    geomCalcOn(state, makeWideChain(int(state.range(0))));
}

// The reference: a loop written by hand that distributes the room as the
// engine must. More room than the hints: the surplus is shared by stretch
// (equally without stretch) and boxes passing their maximum are held there,
// the rest shared anew. Less: the deficit is shared equally and boxes passing
// their minimum are held there, the rest shared anew. Each round clamps every
// box that passes at once; the positions follow in one walk.
void distribute(std::vector<CkuvLayoutStruct> &chain, std::vector<int> &open, int space, int spacing)
{
    const int n = int(chain.size());
    int hints = 0;
    for (const CkuvLayoutStruct &b : chain)
        hints += b.sizeHint;
    const int room = space - spacing * (n > 0 ? n - 1 : 0);
    open.clear();
    if (room >= hints) {
        long long surplus = room - hints;
        long long stretch = 0;
        for (int i = 0; i < n; ++i) {
            CkuvLayoutStruct &b = chain[size_t(i)];
            b.size = b.sizeHint;
            if (b.maximumSize > b.sizeHint) {
                open.push_back(i);
                stretch += b.stretch;
            }
        }
        for (bool clamped = true; clamped && !open.empty();) {
            clamped = false;
            const long long shares = stretch > 0 ? stretch : static_cast<long long>(open.size());
            size_t kept = 0;
            for (int i : open) {
                CkuvLayoutStruct &b = chain[size_t(i)];
                const long long give = surplus * (stretch > 0 ? b.stretch : 1) / shares;
                if (b.sizeHint + give > b.maximumSize) {
                    b.size = b.maximumSize;
                    surplus -= b.maximumSize - b.sizeHint;
                    stretch -= b.stretch;
                    clamped = true;
                } else {
                    b.size = int(b.sizeHint + give);
                    open[kept++] = i;
                }
            }
            open.resize(kept);
        }
    } else {
        long long deficit = hints - room;
        for (int i = 0; i < n; ++i) {
            CkuvLayoutStruct &b = chain[size_t(i)];
            b.size = b.sizeHint;
            if (b.sizeHint > b.minimumSize)
                open.push_back(i);
        }
        for (bool clamped = true; clamped && !open.empty();) {
            clamped = false;
            const long long each = deficit / static_cast<long long>(open.size());
            size_t kept = 0;
            for (int i : open) {
                CkuvLayoutStruct &b = chain[size_t(i)];
                if (b.sizeHint - each < b.minimumSize) {
                    b.size = b.minimumSize;
                    deficit -= b.sizeHint - b.minimumSize;
                    clamped = true;
                } else {
                    b.size = int(b.sizeHint - each);
                    open[kept++] = i;
                }
            }
            open.resize(kept);
        }
    }
    int p = 0;
    for (CkuvLayoutStruct &b : chain) {
        b.pos = p;
        p += b.size + spacing;
    }
}

// range(0): boxes; range(1) as for geomCalc.
void distributingLoopOn(benchmark::State &state, std::vector<CkuvLayoutStruct> chain)
{
    const int space = state.range(1) ? hintTotal(chain) * 3 / 4 : hintTotal(chain) * 3 / 2;
    std::vector<int> open;
    open.reserve(chain.size());
    for (auto _ : state) {
        distribute(chain, open, space, 6);
        benchmark::DoNotOptimize(chain.data());
        benchmark::ClobberMemory();
    }
    state.SetComplexityN(state.range(0));
}

void distributingLoop(benchmark::State &state)
{
    distributingLoopOn(state, makeChain(int(state.range(0))));
}

void distributingLoopWide(benchmark::State &state)
{
    distributingLoopOn(state, makeWideChain(int(state.range(0))));
}

// The calculation beside the distributing loop in turns within each
// iteration, on copies of one chain, so that a busy machine slows both alike.
// range(0): boxes; range(1) as for geomCalc; range(2): 1 the Wide chain. The
// time is ours; times_loop is ours over the loop's (at most 3 is the goal).
void geomCalcVersusLoop(benchmark::State &state)
{
    const int n = int(state.range(0));
    std::vector<CkuvLayoutStruct> chain = state.range(2) ? makeWideChain(n) : makeChain(n);
    std::vector<CkuvLayoutStruct> loopChain = chain;
    const int space = state.range(1) ? hintTotal(chain) * 3 / 4 : hintTotal(chain) * 3 / 2;
    std::vector<int> open;
    open.reserve(chain.size());
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        kuvGeomCalc(chain, 0, n, 0, space, 6);
        benchmark::DoNotOptimize(chain.data());
        benchmark::ClobberMemory();
        const auto t1 = std::chrono::steady_clock::now();
        distribute(loopChain, open, space, 6);
        benchmark::DoNotOptimize(loopChain.data());
        benchmark::ClobberMemory();
        const auto t2 = std::chrono::steady_clock::now();
        const double mine = std::chrono::duration<double>(t1 - t0).count();
        ours += mine;
        theirs += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(mine);
    }
    state.counters["times_loop"] = theirs > 0 ? ours / theirs : 0;
}

// A 20 x 20 grid of spacers, placed alternately in two rectangles so that
// every pass distributes; range(0) 1 also invalidates, so the row and column
// data are rebuilt too.
void gridSetGeometry(benchmark::State &state)
{
    CkuvGridLayout grid;
    grid.setMargin(0);
    grid.setSpacing(4);
    for (int r = 0; r < 20; ++r)
        for (int c = 0; c < 20; ++c)
            grid.addItem(new CkuvSpacerItem(10 + (r + c) % 7, 8 + r % 5, CkuvSizePolicy::Preferred,
                                            CkuvSizePolicy::Preferred),
                         r, c);
    const CkuvRect rects[2] = {CkuvRect(0, 0, 800, 600), CkuvRect(0, 0, 640, 480)};
    int i = 0;
    for (auto _ : state) {
        if (state.range(0))
            grid.invalidate();
        grid.setGeometry(rects[i ^= 1]);
        benchmark::ClobberMemory();
    }
}

void gridPlainLoop(benchmark::State &state)
{
    std::vector<CkuvRect> cells(400);
    int width = 800;
    for (auto _ : state) {
        width = width == 800 ? 640 : 800;
        const int cw = (width - 19 * 4) / 20;
        const int ch = (width * 3 / 4 - 19 * 4) / 20;
        for (int r = 0; r < 20; ++r)
            for (int c = 0; c < 20; ++c)
                cells[size_t(r * 20 + c)] = CkuvRect(c * (cw + 4), r * (ch + 4), cw, ch);
        benchmark::DoNotOptimize(cells.data());
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(geomCalc)->ArgsProduct({{10, 100, 1000, 10000, 100000}, {0, 1}});
BENCHMARK(distributingLoop)->ArgsProduct({{10, 100, 1000, 10000, 100000}, {0, 1}});
BENCHMARK(geomCalcWide)->ArgsProduct({{10, 100, 1000, 10000, 100000}, {0, 1}});
BENCHMARK(distributingLoopWide)->ArgsProduct({{10, 100, 1000, 10000, 100000}, {0, 1}});
BENCHMARK(geomCalcVersusLoop)->ArgsProduct({{1000, 10000, 100000}, {0, 1}, {0, 1}})->UseManualTime();
BENCHMARK(gridSetGeometry)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(gridPlainLoop)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
