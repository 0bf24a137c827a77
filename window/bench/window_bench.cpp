// Composition and input latency of the window system, each beside its
// reference in the same run.
//
// Goals: a full-screen composition of an opaque 800x600 window at most twice
// a memcpy of the same 1.92 MB; touch latency (fifo put to record on the GUI
// thread) p99 under 70 ms: the receiver polls every 10 ms and does not wake
// the GUI thread, whose 50 ms timer picks the record up at the latest. The
// translucent composition and the pipe wake-up are reported for comparison.

#include "kernel/kuvabstracteventdispatcher.h"
#include "kernel/kuvapplicationplus.h"
#include "kernel/messaging/kuvshmfifo.h"
#include "window/kuvapplication.h"
#include "window/kuvbackingstore.h"
#include "window/kuvdisplay.h"
#include "window/kuvscreen.h"
#include "window/kuvwindowprotocol.h"
#include "window/kuvwindowsystemserver.h"

#include "window/bench/kuvbenchwindowsystem.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace Zarvik;
using Clock = std::chrono::steady_clock;

namespace {

// Size of the screen and of each window made here. At four bytes a pixel this is 800 * 600 * 4 =
// 1,920,000 bytes, the amount the throughput benchmarks report per iteration.
const int W = 800, H = 600;
// Keys step by 4 with the process id, so process 8001 gets base + 4; ids 8000 apart share a key.
// The base is the same literal that startWindowSystem passes on below.
const int fifoKey = 0x4b5f0000 + int(::getpid() % 8000) * 4;
std::unique_ptr<CkuvApplication> app;
// Owns the pixel memory of the windows from makeWindow, which hands the screen only a shared
// memory id. A store has to outlive its window.
std::vector<std::unique_ptr<CkuvBackingStore>> stores;

void startWindowSystem() { app = kuvbench::startWindowSystem(W, H, 0x4b5f0000); }

// Fills the store before requesting the region, so the window already has its colour when it first
// appears. Returns the window id for later repaints.
int makeWindow(const CkuvRect &r, kuint32 colour, bool opaque)
{
    const int id = kuv_screen->takeId();
    kuv_screen->nameRegion(id, "bench", "", nullptr);
    stores.emplace_back(new CkuvBackingStore);
    CkuvBackingStore *s = stores.back().get();
    s->create(r.size());
    // Goes row by row through scanLine, so the fill does not depend on how the image pads its
    // rows.
    for (int y = 0; y < r.height(); ++y)
        std::fill_n(reinterpret_cast<kuint32 *>(s->image()->scanLine(y)), r.width(), colour);
    kuv_screen->requestRegion(id, s->sharedMemoryId(), opaque, CkuvRegion(r));
    return id;
}

void removeWindows()
{
    // Takes the front window afresh each round, since destroying a region changes the list; the
    // loop ends only once the server has dropped them all. The stores go afterwards, when no
    // window refers to them.
    while (!kuvServer->windows().empty())
        kuv_screen->destroyRegion(kuvServer->windows().front()->winId());
    stores.clear();
}

void composeOpaque(benchmark::State &state)
{
    const int id = makeWindow(CkuvRect(0, 0, W, H), 0xFF3366CCu, true);
    const CkuvRegion all(0, 0, W, H);
    for (auto _ : state)
        kuv_screen->repaintRegion(id, all);
    state.SetBytesProcessed(int64_t(state.iterations()) * W * H * 4);
    removeWindows();
}

void composeTranslucent(benchmark::State &state)
{
    makeWindow(CkuvRect(0, 0, W, H), 0xFF3366CCu, true);
    // Created second, over the opaque window, so that repainting its region has something beneath
    // to blend with.
    const int top = makeWindow(CkuvRect(0, 0, W, H), 0xFFCC6633u, false);
    kuv_screen->setOpacity(top, 128);
    const CkuvRegion all(0, 0, W, H);
    for (auto _ : state)
        kuv_screen->repaintRegion(top, all);
    state.SetBytesProcessed(int64_t(state.iterations()) * W * H * 4);
    removeWindows();
}

void memcpyReference(benchmark::State &state)
{
    std::vector<unsigned char> a(size_t(W) * H * 4, 0x55), b(a.size());
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::DoNotOptimize(b.data());
        // Makes the compiler treat the copied bytes as observed, so the memcpy cannot be dropped
        // as a dead store.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * W * H * 4);
}

void cairoPaintReference(benchmark::State &state)
{
    cairo_surface_t *src = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
    cairo_surface_t *dst = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
    // Real pixels: a surface known to be clear would make the paint a no-op.
    cairo_surface_flush(src);
    // Uses the stride rather than W * 4, as cairo may pad rows. Direct writes need the flush
    // before and the mark_dirty after, or cairo could work from stale contents.
    std::memset(cairo_image_surface_get_data(src), 0x7f, size_t(cairo_image_surface_get_stride(src)) * H);
    cairo_surface_mark_dirty(src);
    cairo_t *cr = cairo_create(dst);
    // SOURCE replaces the destination pixels; the default operator would blend, as the 0x7f bytes
    // give the source a partial alpha.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    for (auto _ : state) {
        cairo_set_source_surface(cr, src, 0, 0);
        cairo_paint(cr);
        cairo_surface_flush(dst);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(src);
    cairo_surface_destroy(dst);
    state.SetBytesProcessed(int64_t(state.iterations()) * W * H * 4);
}

// ---- latency ----

std::atomic<int> seenX{-1};
// Clock ticks since the clock's epoch, not a fixed unit; touchLatency converts them through
// Clock::period.
std::atomic<long long> seenAt{0};

bool latencyFilter(void *message)
{
    const CkuvEventData *r = static_cast<const CkuvEventData *>(message);
    if (r->type == CkuvEventData::Mouse) {
        seenX = static_cast<const CkuvMouseEventData *>(r)->x();
        seenAt = Clock::now().time_since_epoch().count();
    }
    return false;
}

// Takes the samples by value because it sorts them. With 200 samples, p50 is index 100 and p99 is
// index 200 * 99 / 100 = 198; with no samples no counters are set.
void reportPercentiles(benchmark::State &state, std::vector<double> ms)
{
    if (ms.empty())
        return;
    std::sort(ms.begin(), ms.end());
    state.counters["p50_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
}

void touchLatency(benchmark::State &state)
{
    makeWindow(CkuvRect(0, 0, W, H), 0xFF3366CCu, true);
    kuv_shmfifo *writer = kuv_shmfifo_init(fifoKey);
    CkuvAbstractEventDispatcher::instance()->setEventFilter(&latencyFilter);
    std::vector<double> samples;
    int x = 1;
    for (auto _ : state) {
        // Cycles through 1 to 700, so 700 is followed by 1. Neighbouring samples always differ,
        // which lets the wait below tell this touch from the last one, and x stays inside the 800
        // pixel window.
        x = x % 700 + 1;
        unsigned char block[KUV_SHMFIFO_DATA_SIZE] = {};
        const int fields[4] = {x, 100, 0, x & 1};
        std::memcpy(block, fields, sizeof fields);
        // Retries until the fifo takes the block. The clock starts only after that, so time spent
        // waiting for room is not counted as latency.
        while (!kuv_shmfifo_put(writer, 9, block))
            std::this_thread::yield();
        const long long t0 = Clock::now().time_since_epoch().count();
        // One pass may return for some unrelated event, so it repeats until the filter has seen
        // this very x.
        while (seenX.load() != x)
            CkuvApplicationPlus::processEvents(CkuvEventLoop::WaitForEvents);
        const double seconds = double(seenAt.load() - t0) * Clock::period::num / Clock::period::den;
        state.SetIterationTime(seconds);
        samples.push_back(seconds * 1000.0);
    }
    CkuvAbstractEventDispatcher::instance()->setEventFilter(nullptr);
    kuv_shmfifo_destroy(writer);
    reportPercentiles(state, samples);
    removeWindows();
}

// The reader thread blocks in read and stamps the time it wakes; the sample runs from just before
// the write to that stamp.
void pipeWakeReference(benchmark::State &state)
{
    int fds[2];
    if (::pipe(fds) != 0) {
        state.SkipWithError("pipe");
        return;
    }
    std::atomic<long long> woke{0};
    std::thread reader([&] {
        long long t;
        while (::read(fds[0], &t, sizeof t) == sizeof t && t != 0)
            woke = Clock::now().time_since_epoch().count();
    });
    std::vector<double> samples;
    for (auto _ : state) {
        // Must be cleared before the write. Cleared later, it could wipe out the reader's stamp
        // and leave the loop below spinning for good.
        woke = 0;
        const long long t0 = Clock::now().time_since_epoch().count();
        if (::write(fds[1], &t0, sizeof t0) != sizeof t0)
            break;
        while (woke.load() == 0)
            std::this_thread::yield();
        const double seconds = double(woke.load() - t0) * Clock::period::num / Clock::period::den;
        state.SetIterationTime(seconds);
        samples.push_back(seconds * 1000.0);
    }
    // Zero ends the reader's loop; a clock reading sent as t0 serves only as a non-zero message.
    const long long stop = 0;
    if (::write(fds[1], &stop, sizeof stop) != sizeof stop)
        ::close(fds[1]);
    // The reader holds references to fds and woke, so it has to finish before the descriptors
    // close and the locals go.
    reader.join();
    ::close(fds[0]);
    ::close(fds[1]);
    reportPercentiles(state, samples);
}

} // namespace

BENCHMARK(composeOpaque)->Unit(benchmark::kMillisecond);
BENCHMARK(memcpyReference)->Unit(benchmark::kMillisecond);
BENCHMARK(cairoPaintReference)->Unit(benchmark::kMillisecond);
BENCHMARK(composeTranslucent)->Unit(benchmark::kMillisecond);
// Manual time makes the reported figure the one passed to SetIterationTime, leaving out setup
// within the iteration.
BENCHMARK(touchLatency)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(pipeWakeReference)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    startWindowSystem();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Ends the application while main is still running, rather than during the destruction of
    // globals.
    app.reset();
    return 0;
}
