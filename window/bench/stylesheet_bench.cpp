// Style sheets: parsing beside a memchr pass, repainting beside the common
// style, starting a screen under a 2000-rule application sheet beside the
// same screen without one, in the same run.
//
// Goals: parsing a 20 KB sheet is reported as a ratio to one memchr pass
// over the same bytes (the floor of any parser); repainting a page of 100
// framed text boxes under a style sheet takes at most twice the same page
// under the common style (counter ratio_to_common); a 2000-rule application
// sheet adds under 100 ms to building and showing the demonstration
// program's screens (counter added_ms).

#include "kernel/kuvapplicationplus.h"
#include "window/kuvapplication.h"
#include "window/kuvdisplay.h"
#include "window/styles/kuvcssparser.h"
#include "window/styles/kuvstylesheetstyle.h"
#include "window/styles/kuvstylesheetstyle_p.h"
#include "window/widgets/buttons/kuvcheckbox.h"
#include "window/widgets/buttons/kuvpushbutton.h"
#include "window/widgets/buttons/kuvradiobutton.h"
#include "window/widgets/containers/kuvsplitter.h"
#include "window/widgets/containers/kuvstackedwidget.h"
#include "window/widgets/display/kuvframe.h"
#include "window/widgets/display/kuvlabel.h"
#include "window/widgets/inputs/kuvlineedit.h"
#include "window/widgets/inputs/kuvspinbox.h"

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

// An application's sheet of 2000 rules: most name one widget of one of
// many pages, some a kind of widget, a few any widget.
std::string sheet2000()
{
    static const char *const kinds[] = {"CkuvPushButton", "CkuvLabel", "CkuvFrame", "CkuvCheckBox",
                                        "CkuvLineEdit",   "CkuvSpinBox", "CkuvRadioButton", "CkuvWidget"};
    std::string s;
    for (int i = 0; i < 2000; ++i) {
        const std::string n = std::to_string(i), kind = kinds[i % 8];
        const std::string body = " { background-color: #" + std::to_string(100000 + i) +
                                 "; border: 1px solid #283038; color: white; padding: 2px }\n";
        switch (i % 10) {
        case 0: s += kind + ":hover" + body; break;
        case 1: s += "#page" + std::to_string(i % 40) + " " + kind + "#item" + n + body; break;
        case 2: s += "CkuvFrame > CkuvLabel[name=\"v" + n + "\"]" + body; break;
        case 3: s += "." + kind + "#opt" + n + ":checked" + body; break;
        case 4: s += "*[alarm=\"a" + n + "\"]" + body; break;
        default: s += kind + "#item" + n + body; break;
        }
    }
    return s;
}

// The screens of the demonstration program: a frame with a tool bar of
// buttons over a view holding a page of options, a page of splitters and a
// stack of pages.
struct DemoScreens {
    CkuvWidget top;
    DemoScreens()
    {
        top.setGeometry(0, 0, W, H);
        CkuvFrame *main = new CkuvFrame(&top);
        main->setGeometry(0, 0, W, H);
        CkuvFrame *toolbar = new CkuvFrame(main);
        toolbar->setGeometry(0, 0, W, 60);
        for (int i = 0; i < 3; ++i) {
            CkuvPushButton *b = new CkuvPushButton("Page " + std::to_string(i), toolbar);
            b->setName("item" + std::to_string(5 + 10 * i));
            b->setGeometry(10 + 110 * i, 10, 100, 40);
        }
        CkuvFrame *view = new CkuvFrame(main);
        view->setGeometry(0, 60, W, H - 60);
        view->setName("page1");
        CkuvWidget *options = new CkuvWidget(view);
        options->setGeometry(0, 0, W, H - 60);
        for (int i = 0; i < 7; ++i) {
            CkuvCheckBox *c = new CkuvCheckBox("Option " + std::to_string(i), options);
            c->setName("opt" + std::to_string(3 + 10 * i));
            c->setGeometry(10, 10 + 40 * i, 200, 30);
        }
        for (int i = 0; i < 4; ++i)
            (new CkuvRadioButton("Choice " + std::to_string(i), options))->setGeometry(220, 10 + 40 * i, 200, 30);
        (new CkuvLabel("Set point", options))->setGeometry(430, 10, 150, 30);
        for (int i = 0; i < 2; ++i)
            (new CkuvSpinBox(options))->setGeometry(430, 50 + 40 * i, 150, 30);
        (new CkuvLineEdit(options))->setGeometry(430, 130, 150, 30);
        (new CkuvPushButton("Apply", options))->setGeometry(430, 170, 150, 30);
        CkuvSplitter *split = new CkuvSplitter(view);
        split->setGeometry(0, 300, W / 2, 200);
        CkuvSplitter *inner = new CkuvSplitter(split);
        new CkuvLabel("Left", split);
        new CkuvLabel("Top", inner);
        new CkuvLabel("Bottom", inner);
        CkuvStackedWidget *stack = new CkuvStackedWidget(view);
        stack->setGeometry(W / 2, 300, W / 2, 200);
        CkuvFrame *card = new CkuvFrame(stack);
        (new CkuvLabel("Card", card))->setName("item21");
        new CkuvPushButton("Next", card);
        stack->addWidget(card);
        stack->addWidget(new CkuvLabel("Second card", stack));
        top.show();
        flush();
    }
};

double startScreens()
{
    const Clock::time_point t0 = Clock::now();
    {
        DemoScreens screens;
    }
    flush();
    return seconds(Clock::now() - t0);
}

// The screens built and shown without a sheet and under the 2000-rule
// application sheet, alternately; the time is the sheet's.
void screensUnderSheet2000(benchmark::State &state)
{
    const std::string sheet = sheet2000();
    double plain = 0, styled = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CkuvApplication::setStyleSheet(std::string());
        plain += startScreens();
        // A program's start reads its sheet for the first time.
        CkuvStyleSheetStyle::clearCaches();
        CkuvApplication::setStyleSheet(sheet);
        state.ResumeTiming();
        styled += startScreens();
    }
    CkuvApplication::setStyleSheet(std::string());
    state.counters["added_ms"] = 1000 * (styled - plain) / double(state.iterations());
}

// The rules of the 2000-rule sheet for every widget of the screens: through
// the index, and over every selector (the reference, timed in turn).
void foldSheet2000(benchmark::State &state)
{
    KuvCss::StyleSheet sheet;
    CkuvCssParser parser(CkuvString::fromStdString(sheet2000()));
    parser.parse(&sheet);
    const KuvCss::StyleSheetIndex index(sheet);
    const std::vector<KuvCss::IndexedSheet> indexed = {{&sheet, &index, KuvCss::StyleSheetOrigin_Author, 0}};
    DemoScreens screens;
    std::vector<CkuvWidget *> widgets;
    for (CkuvWidget *w : CkuvApplication::allWidgets())
        if (w == &screens.top || screens.top.isAncestorOf(w))
            widgets.push_back(w);
    KuvCssWidgetSelector plain;
    plain.styleSheets.push_back(sheet);
    plain.styleSheets.back().origin = KuvCss::StyleSheetOrigin_Author;
    double indexedTime = 0, plainTime = 0;
    size_t matched = 0;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        for (CkuvWidget *w : widgets) {
            KuvCssWidgetSelector selector;
            matched += selector.styleRulesForNode(KuvCssWidgetSelector::node(w), indexed).size();
        }
        const Clock::time_point t1 = Clock::now();
        state.PauseTiming();
        for (CkuvWidget *w : widgets)
            benchmark::DoNotOptimize(plain.styleRulesForNode(KuvCssWidgetSelector::node(w)).size());
        const Clock::time_point t2 = Clock::now();
        state.ResumeTiming();
        indexedTime += seconds(t1 - t0);
        plainTime += seconds(t2 - t1);
    }
    benchmark::DoNotOptimize(matched);
    state.counters["widgets"] = double(widgets.size());
    state.counters["us_per_widget"] = 1e6 * indexedTime / double(state.iterations()) / double(widgets.size());
    state.counters["plain_us_per_widget"] = 1e6 * plainTime / double(state.iterations()) / double(widgets.size());
    state.counters["ratio_to_plain"] = plainTime > 0 ? indexedTime / plainTime : 0;
}

} // namespace

BENCHMARK(parse20k)->Unit(benchmark::kMicrosecond);
BENCHMARK(memchrReference)->Unit(benchmark::kMicrosecond);
BENCHMARK(pageRepaintCommon)->Unit(benchmark::kMillisecond);
BENCHMARK(pageRepaintStyleSheet)->Unit(benchmark::kMillisecond);
BENCHMARK(screensUnderSheet2000)->Unit(benchmark::kMillisecond);
BENCHMARK(foldSheet2000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    startWindowSystem();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    app.reset();
    return 0;
}
