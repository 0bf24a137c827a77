// Emission cost: transmit with 1 and 5 slots, beside libsigc++ and a direct
// std::function call.

#include "kernel/kuvconnection.h"
#include "kernel/kuvobject.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <vector>

#ifdef KUV_HAVE_SIGC
#include <sigc++/sigc++.h>
#endif

using namespace Zarvik;

namespace {
// Every slot in these benchmarks adds its argument to this shared counter, which gives the calls
// an effect that must be kept. Connections are made before the loop, and an iteration is one
// emission to all range(0) slots. The difference between the runs with 5 slots and with 1, divided
// by 4, therefore estimates the cost of one more slot.
int sink = 0;

void BM_Transmit(benchmark::State &state)
{
    CkuvObject sender;
    for (int i = 0; i < state.range(0); ++i)
        CkuvConnection::connection(&sender, "valueChanged(int)", nullptr, [](int v) { sink += v; });
    int v = 0;
    // The name must be the one used for connecting, and the template arguments give the return
    // type and the argument type.
    for (auto _ : state)
        sender.transmit<void, int>(++v, "valueChanged(int)");
    benchmark::DoNotOptimize(sink);
}
BENCHMARK(BM_Transmit)->Arg(1)->Arg(5);

// Same work under a name of 7 characters instead of 17, to show what the name's length costs.
void BM_TransmitShortName(benchmark::State &state)
{
    CkuvObject sender;
    for (int i = 0; i < state.range(0); ++i)
        CkuvConnection::connection(&sender, "changed", nullptr, [](int v) { sink += v; });
    int v = 0;
    for (auto _ : state)
        sender.transmit<void, int>(++v, "changed");
    benchmark::DoNotOptimize(sink);
}
BENCHMARK(BM_TransmitShortName)->Arg(1)->Arg(5);

// With a receiver object per slot: the emission also marks the receivers'
// current sender.
void BM_TransmitToReceivers(benchmark::State &state)
{
    CkuvObject sender;
    // Declared after the sender, so the receivers are destroyed before it.
    std::vector<std::unique_ptr<CkuvObject>> receivers;
    for (int i = 0; i < state.range(0); ++i) {
        receivers.emplace_back(new CkuvObject);
        CkuvConnection::connection(&sender, "valueChanged(int)", receivers.back().get(), [](int v) { sink += v; });
    }
    int v = 0;
    for (auto _ : state)
        sender.transmit<void, int>(++v, "valueChanged(int)");
    benchmark::DoNotOptimize(sink);
}
BENCHMARK(BM_TransmitToReceivers)->Arg(1)->Arg(5);

#ifdef KUV_HAVE_SIGC
void BM_Sigc(benchmark::State &state)
{
    sigc::signal<void, int> signal;
    for (int i = 0; i < state.range(0); ++i)
        signal.connect([](int v) { sink += v; });
    int v = 0;
    for (auto _ : state)
        signal.emit(++v);
    benchmark::DoNotOptimize(sink);
}
BENCHMARK(BM_Sigc)->Arg(1)->Arg(5);
#endif

void BM_StdFunction(benchmark::State &state)
{
    std::vector<std::function<void(int)>> slots;
    for (int i = 0; i < state.range(0); ++i)
        slots.emplace_back([](int v) { sink += v; });
    int v = 0;
    for (auto _ : state) {
        ++v;
        for (auto &f : slots)
            f(v);
        // Forces sink to be written in each iteration, so that calls cannot be merged across
        // iterations.
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(sink);
}
BENCHMARK(BM_StdFunction)->Arg(1)->Arg(5);
} // namespace
