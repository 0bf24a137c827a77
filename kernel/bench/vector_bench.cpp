// CkuvVector beside std::vector on the same work.

#include "kernel/kuvvector.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace Zarvik;

namespace {

template <class V>
void fill(V &v, int n)
{
    for (int i = 0; i < n; ++i)
        v.push_back(i);
}

template <class V>
void Append(benchmark::State &state)
{
    const int n = int(state.range(0));
    for (auto _ : state) {
        V v;
        fill(v, n);
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

template <class V>
void IndexedRead(benchmark::State &state)
{
    const int n = int(state.range(0));
    V v;
    fill(v, n);
    const V &c = v;
    for (auto _ : state) {
        long long sum = 0;
        for (int i = 0; i < n; ++i)
            sum += c[i];
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

template <class V>
void Iterate(benchmark::State &state)
{
    const int n = int(state.range(0));
    V v;
    fill(v, n);
    const V &c = v;
    for (auto _ : state) {
        long long sum = 0;
        for (int x : c)
            sum += x;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// 100 insertions in the middle of n elements.
template <class V>
void InsertMiddle(benchmark::State &state)
{
    const int n = int(state.range(0));
    V base;
    fill(base, n);
    for (auto _ : state) {
        state.PauseTiming();
        V v = base;
        v[0] = 1; // own copy before the clock runs
        state.ResumeTiming();
        for (int i = 0; i < 100; ++i)
            v.insert(v.begin() + n / 2, i);
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * 100);
}

template <class V>
void CopyThenWrite(benchmark::State &state)
{
    const int n = int(state.range(0));
    V v;
    fill(v, n);
    for (auto _ : state) {
        V copy = v;
        copy[n / 2] = 7;
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

#define KUV_BENCH_PAIR(fn)                                                                   \
    BENCHMARK_TEMPLATE(fn, CkuvVector<int>)->RangeMultiplier(10)->Range(1000, 1000000);      \
    BENCHMARK_TEMPLATE(fn, std::vector<int>)->RangeMultiplier(10)->Range(1000, 1000000);

KUV_BENCH_PAIR(Append)
KUV_BENCH_PAIR(IndexedRead)
KUV_BENCH_PAIR(Iterate)
KUV_BENCH_PAIR(InsertMiddle)
KUV_BENCH_PAIR(CopyThenWrite)

} // namespace
