/*
 * Times four workloads on any container for which a Keyed specialisation supplies insert and two
 * forms of value, one by key and one by iterator. Each workload takes its size from the benchmark
 * argument and draws the same key sequence through keys(), and all but Insert fill their container
 * with build() before timing starts. A program specialises Keyed for its two containers, brings
 * namespace kuvbench into scope and then expands KUV_BENCH_KEYED to register everything.
 */
#pragma once
// The keyed-container benchmarks, shared by the hash and the map programs:
// insertion, look-up, iteration and copy-then-write with pseudo-random int keys.

#include <benchmark/benchmark.h>

#include "kuvbenchkeys.h"

namespace kuvbench {

// Adapters so one benchmark body drives both kinds of container.
template <class M>
struct Keyed;

template <class M>
M build(const std::vector<int> &k)
{
    M m;
    // The position serves as the value, so the sums in Lookup and Iterate depend on what was
    // really stored.
    for (int i = 0; i < int(k.size()); ++i)
        Keyed<M>::insert(m, k[i], i);
    return m;
}

template <class M>
void Insert(benchmark::State &state)
{
    const int n = int(state.range(0));
    const std::vector<int> k = keys(n);
    for (auto _ : state) {
        // The container is also destroyed inside the loop, so its teardown counts towards the
        // insertion time.
        M m = build<M>(k);
        benchmark::DoNotOptimize(&m);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

template <class M>
void Lookup(benchmark::State &state)
{
    const int n = int(state.range(0));
    const std::vector<int> k = keys(n);
    const M m = build<M>(k);
    for (auto _ : state) {
        long long sum = 0;
        for (int i = 0; i < n; ++i)
            sum += Keyed<M>::value(m, k[i]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

template <class M>
void Iterate(benchmark::State &state)
{
    const int n = int(state.range(0));
    const std::vector<int> k = keys(n);
    // Being const, m gives const_iterator from begin() and end(), the type that the adapters'
    // value accepts.
    const M m = build<M>(k);
    for (auto _ : state) {
        long long sum = 0;
        for (auto i = m.begin(); i != m.end(); ++i)
            sum += Keyed<M>::value(i);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

template <class M>
void CopyThenWrite(benchmark::State &state)
{
    const int n = int(state.range(0));
    const std::vector<int> k = keys(n);
    const M m = build<M>(k);
    for (auto _ : state) {
        M copy = m;
        // Keys are made by shifting an unsigned value right by one, so none is negative and -1 is
        // new to the container. The write makes a container that shares its data on copying do the
        // real copy inside the timed region too.
        Keyed<M>::insert(copy, -1, 0);
        benchmark::DoNotOptimize(&copy);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

} // namespace kuvbench

// Each workload runs at 1,000, 10,000, 100,000 and 1,000,000 elements, the two containers one
// after the other.
#define KUV_BENCH_KEYED(KUV, STD)                                                                  \
    BENCHMARK_TEMPLATE(Insert, KUV)->RangeMultiplier(10)->Range(1000, 1000000);          \
    BENCHMARK_TEMPLATE(Insert, STD)->RangeMultiplier(10)->Range(1000, 1000000);          \
    BENCHMARK_TEMPLATE(Lookup, KUV)->RangeMultiplier(10)->Range(1000, 1000000);          \
    BENCHMARK_TEMPLATE(Lookup, STD)->RangeMultiplier(10)->Range(1000, 1000000);          \
    BENCHMARK_TEMPLATE(Iterate, KUV)->RangeMultiplier(10)->Range(1000, 1000000);         \
    BENCHMARK_TEMPLATE(Iterate, STD)->RangeMultiplier(10)->Range(1000, 1000000);         \
    BENCHMARK_TEMPLATE(CopyThenWrite, KUV)->RangeMultiplier(10)->Range(1000, 1000000);   \
    BENCHMARK_TEMPLATE(CopyThenWrite, STD)->RangeMultiplier(10)->Range(1000, 1000000);
