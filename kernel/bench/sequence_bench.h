/*
 * Each benchmark is a template over a container S of int that offers the std::vector interface
 * used here. The size comes from range(0), and fill() gives every container the values 0 to n - 1.
 * The macro at the end registers one benchmark for two container types over the same sizes, so
 * their results can be compared directly.
 */
#pragma once
// The sequence benchmarks, shared by the vector and the list programs:
// appending, indexed reading, iteration, insertion in the middle and
// copy-then-write of int elements.

#include <benchmark/benchmark.h>

namespace kuvbench {

template <class S>
void fill(S &s, int n)
{
    for (int i = 0; i < n; ++i)
        s.push_back(i);
}

template <class S>
void Append(benchmark::State &state)
{
    const int n = int(state.range(0));
    for (auto _ : state) {
        S s;
        fill(s, n);
        benchmark::DoNotOptimize(&s.back());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

template <class S>
void IndexedRead(benchmark::State &state)
{
    const int n = int(state.range(0));
    S s;
    fill(s, n);
    // The const reference selects the const operator[], so a container that shares its data need
    // not prepare for a write.
    const S &c = s;
    for (auto _ : state) {
        long long sum = 0;
        for (int i = 0; i < n; ++i)
            sum += c[i];
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

template <class S>
void Iterate(benchmark::State &state)
{
    const int n = int(state.range(0));
    S s;
    fill(s, n);
    const S &c = s;
    for (auto _ : state) {
        long long sum = 0;
        for (int x : c)
            sum += x;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// 100 insertions in the middle of n elements.
template <class S>
void InsertMiddle(benchmark::State &state)
{
    const int n = int(state.range(0));
    S base;
    fill(base, n);
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh copy each time keeps the size between n and n + 100 instead of growing from
        // iteration to iteration.
        S s = base;
        s[0] = 1; // own copy before the clock runs
        state.ResumeTiming();
        // begin() is called anew for each insertion, because the one before may have moved the
        // elements.
        for (int i = 0; i < 100; ++i)
            s.insert(s.begin() + n / 2, i);
        benchmark::DoNotOptimize(&s.front());
    }
    state.SetItemsProcessed(state.iterations() * 100);
}

template <class S>
void CopyThenWrite(benchmark::State &state)
{
    const int n = int(state.range(0));
    S s;
    fill(s, n);
    for (auto _ : state) {
        S copy = s;
        // A container that copies on write duplicates its elements here; std::vector has already
        // done so in the line above.
        copy[n / 2] = 7;
        benchmark::DoNotOptimize(&copy.front());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

} // namespace kuvbench

// The sizes are 1000, 10000, 100000 and 1000000.
#define KUV_BENCH_SEQUENCE(fn, KUV, STD)                                               \
    BENCHMARK_TEMPLATE(fn, KUV)->RangeMultiplier(10)->Range(1000, 1000000);            \
    BENCHMARK_TEMPLATE(fn, STD)->RangeMultiplier(10)->Range(1000, 1000000);
