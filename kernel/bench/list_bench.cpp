// CkuvList beside std::deque on the same work.

#include "kernel/kuvlist.h"

#include <benchmark/benchmark.h>

#include <deque>

using namespace Zarvik;

namespace {

template <class L>
void fill(L &l, int n)
{
    for (int i = 0; i < n; ++i)
        l.push_back(i);
}

template <class L>
void Append(benchmark::State &state)
{
    const int n = int(state.range(0));
    for (auto _ : state) {
        L l;
        fill(l, n);
        benchmark::DoNotOptimize(&l.back());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

template <class L>
void Prepend(benchmark::State &state)
{
    const int n = int(state.range(0));
    for (auto _ : state) {
        L l;
        for (int i = 0; i < n; ++i)
            l.push_front(i);
        benchmark::DoNotOptimize(&l.front());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

template <class L>
void IndexedRead(benchmark::State &state)
{
    const int n = int(state.range(0));
    L l;
    fill(l, n);
    const L &c = l;
    for (auto _ : state) {
        long long sum = 0;
        for (int i = 0; i < n; ++i)
            sum += c[i];
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

template <class L>
void Iterate(benchmark::State &state)
{
    const int n = int(state.range(0));
    L l;
    fill(l, n);
    const L &c = l;
    for (auto _ : state) {
        long long sum = 0;
        for (int x : c)
            sum += x;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// 100 insertions in the middle of n elements.
template <class L>
void InsertMiddle(benchmark::State &state)
{
    const int n = int(state.range(0));
    L base;
    fill(base, n);
    for (auto _ : state) {
        state.PauseTiming();
        L l = base;
        l[0] = 1; // own copy before the clock runs
        state.ResumeTiming();
        for (int i = 0; i < 100; ++i)
            l.insert(l.begin() + n / 2, i);
        benchmark::DoNotOptimize(&l.front());
    }
    state.SetItemsProcessed(state.iterations() * 100);
}

template <class L>
void CopyThenWrite(benchmark::State &state)
{
    const int n = int(state.range(0));
    L l;
    fill(l, n);
    for (auto _ : state) {
        L copy = l;
        copy[n / 2] = 7;
        benchmark::DoNotOptimize(&copy.front());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

#define KUV_BENCH_PAIR(fn)                                                                 \
    BENCHMARK_TEMPLATE(fn, CkuvList<int>)->RangeMultiplier(10)->Range(1000, 1000000);      \
    BENCHMARK_TEMPLATE(fn, std::deque<int>)->RangeMultiplier(10)->Range(1000, 1000000);

KUV_BENCH_PAIR(Append)
KUV_BENCH_PAIR(Prepend)
KUV_BENCH_PAIR(IndexedRead)
KUV_BENCH_PAIR(Iterate)
KUV_BENCH_PAIR(InsertMiddle)
KUV_BENCH_PAIR(CopyThenWrite)

} // namespace
