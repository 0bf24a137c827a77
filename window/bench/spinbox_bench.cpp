// Spin-box value round trips and the worst typed-text validation, each beside
// a plain reference in the same program.
//
// Goal: one setValue of a shown double spin box (format, editor text,
// validation of the new text, parse) well under 1/30 of the 200 ms data
// sensor tick for a page of 30 boxes, i.e. below 200 us; reported beside
// snprintf("%.2f") + strtod. The worst validation of typed text (a digit
// search over the range) is reported beside one strtol of the same text.

#include "kernel/kuvapplicationplus.h"
#include "window/kuvapplication.h"
#include "window/kuvdisplay.h"
#include "window/widgets/inputs/kuvlineedit.h"
#include "window/widgets/inputs/kuvspinbox.h"
#include "window/widgets/core/kuvwidget.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

using namespace Zarvik;

namespace {

CkuvApplication *application()
{
    static CkuvApplication *app = [] {
        ::setenv("KUV_FRAMEBUFFER", "memory", 1);
        ::unsetenv("KUV_SCREENSHOT");
        CkuvMemoryDisplay *display = new CkuvMemoryDisplay(800, 600);
        display->connect("/dev/fb0");
        kuv_global_display = display;
        return new CkuvApplication(0, nullptr, 0x4b5a0000 + (int(::getpid()) % 8000) * 4);
    }();
    return app;
}

void setValueRoundTrip(benchmark::State &state)
{
    application();
    CkuvWidget top;
    top.setGeometry(0, 0, 200, 60);
    CkuvDoubleSpinBox *box = new CkuvDoubleSpinBox(&top);
    box->setGeometry(10, 10, 120, 30);
    box->setRange(0, 65535);
    top.show();
    double v = 0;
    for (auto _ : state) {
        v = v > 60000 ? 0 : v + 1.25;
        box->setValue(v);
        benchmark::DoNotOptimize(box->value());
    }
}
BENCHMARK(setValueRoundTrip);

void referenceFormatAndParse(benchmark::State &state)
{
    double v = 0;
    char buf[64];
    for (auto _ : state) {
        v = v > 60000 ? 0 : v + 1.25;
        std::snprintf(buf, sizeof buf, "%.2f", v);
        benchmark::DoNotOptimize(std::strtod(buf, nullptr));
    }
}
BENCHMARK(referenceFormatAndParse);

// Text below the minimum that further typing could bring into range: the
// digit search runs far. range(0): 0 int 500000..600000 with "77777",
// 1 double 10000..65535 with "8888".
void worstValidation(benchmark::State &state)
{
    application();
    CkuvSpinBox ints;
    ints.setRange(500000, 600000);
    CkuvDoubleSpinBox doubles;
    doubles.setRange(10000, 65535);
    CkuvAbstractSpinBox *box = state.range(0) ? static_cast<CkuvAbstractSpinBox *>(&doubles) : &ints;
    const std::string typed = state.range(0) ? "8888" : "77777";
    int n = 0;
    for (auto _ : state) {
        // A different text each time: the last result is cached.
        std::string text = typed + (n++ % 2 ? " " : "");
        int pos = 0;
        benchmark::DoNotOptimize(box->validate(text, pos));
    }
}
BENCHMARK(worstValidation)->Arg(0)->Arg(1);

void referenceStrtol(benchmark::State &state)
{
    const std::string typed = "77777";
    for (auto _ : state)
        benchmark::DoNotOptimize(std::strtol(typed.c_str(), nullptr, 10));
}
BENCHMARK(referenceStrtol);

} // namespace
