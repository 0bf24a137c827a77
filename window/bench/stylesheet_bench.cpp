// Style sheets: parsing beside a memchr pass, repainting beside the common
// style, in the same run.
//
// Goals: parsing a 20 KB sheet is reported as a ratio to one memchr pass
// over the same bytes (the floor of any parser); repainting a page of 100
// framed text boxes under a style sheet takes at most twice the same page
// under the common style (counter ratio_to_common).

#include "kernel/kuvapplicationplus.h"
#include "window/kuvapplication.h"
#include "window/kuvdisplay.h"
#include "window/styles/kuvcssparser.h"
#include "window/widgets/display/kuvlabel.h"

#include "window/bench/kuvbenchwindowsystem.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

using namespace Zarvik;
using Clock = std::chrono::steady_clock;

namespace {

const int W = 800, H = 600, Columns = 10, Rows = 10;
std::unique_ptr<CkuvApplication> app;

void startWindowSystem() { app = kuvbench::startWindowSystem(W, H, 0x4b700000); }

void flush() { kuvbench::flushPosted(); }

// About 20 KB of rules as a panel's sheet has them.
std::string sheet20k()
{
    std::string s;
    for (int i = 0; s.size() < 20 * 1024; ++i) {
        const std::string n = std::to_string(i);
        s += "CkuvPushButton#start" + n + ":hover, CkuvFrame > CkuvLabel[name=\"v" + n +
             "\"] { background: lineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #3060c0);"
             " border: 2px solid rgb(16, 32, 128); border-radius: 6px; color: white; padding: 3px 4px;"
             " font: bold 14px } /* row " + n + " */\n";
    }
    return s;
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void parse20k(benchmark::State &state)
{
    const std::string text = sheet20k();
    const CkuvString css = CkuvString::fromStdString(text);
    double parse = 0, floor = 0;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        KuvCss::StyleSheet sheet;
        CkuvCssParser parser(css);
        benchmark::DoNotOptimize(parser.parse(&sheet));
        const Clock::time_point t1 = Clock::now();
        // The floor: one memchr pass over the same bytes.
        long n = 0;
        for (const char *p = text.data(), *end = p + text.size();
             (p = static_cast<const char *>(std::memchr(p, '{', size_t(end - p)))) != nullptr; ++p)
            ++n;
        benchmark::DoNotOptimize(n);
        const Clock::time_point t2 = Clock::now();
        parse += seconds(t1 - t0);
        floor += seconds(t2 - t1);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["ratio_to_memchr"] = floor > 0 ? parse / floor : 0;
}

void memchrReference(benchmark::State &state)
{
    const std::string text = sheet20k();
    for (auto _ : state) {
        long n = 0;
        for (const char *p = text.data(), *end = p + text.size();
             (p = static_cast<const char *>(std::memchr(p, '{', size_t(end - p)))) != nullptr; ++p)
            ++n;
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

// A page of 100 framed text boxes.
struct Page {
    CkuvWidget top;
    explicit Page(const char *sheet)
    {
        top.setGeometry(0, 0, W, H);
        if (sheet)
            top.setStyleSheet(sheet);
        for (int i = 0; i < Columns * Rows; ++i) {
            CkuvLabel *l = new CkuvLabel("Value " + std::to_string(i), &top);
            l->setFrameStyle(CkuvFrame::BoxFrame | CkuvFrame::FlatShadow);
            l->setGeometry((i % Columns) * (W / Columns), (i / Columns) * (H / Rows), W / Columns, H / Rows);
        }
        top.show();
        flush();
    }
    double repaint()
    {
        const Clock::time_point t0 = Clock::now();
        top.repaint();
        flush();
        return seconds(Clock::now() - t0);
    }
};

const char *const boxSheet = "CkuvLabel { border: 1px solid #283038; border-radius: 3px; background-color: #dce6f0;"
                             " color: #202020; padding: 2px } CkuvLabel:hover { background-color: white }";

void pageRepaintCommon(benchmark::State &state)
{
    Page page(nullptr);
    for (auto _ : state)
        page.repaint();
}

void pageRepaintStyleSheet(benchmark::State &state)
{
    Page common(nullptr);
    Page styled(boxSheet);
    double sheetTime = 0, commonTime = 0;
    for (auto _ : state) {
        sheetTime += styled.repaint();
        state.PauseTiming();
        commonTime += common.repaint();
        state.ResumeTiming();
    }
    state.counters["ratio_to_common"] = commonTime > 0 ? sheetTime / commonTime : 0;
}

} // namespace

BENCHMARK(parse20k)->Unit(benchmark::kMicrosecond);
BENCHMARK(memchrReference)->Unit(benchmark::kMicrosecond);
BENCHMARK(pageRepaintCommon)->Unit(benchmark::kMillisecond);
BENCHMARK(pageRepaintStyleSheet)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    startWindowSystem();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    app.reset();
    return 0;
}
