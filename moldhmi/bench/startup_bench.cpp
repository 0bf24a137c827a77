// The panel's start-up and page switching.
//
// ProgramStart: the panel's start-up (the program's own HmiPanel) in a fresh
// process of this program started in a run folder with a dictionary of 5000
// items, from the fork to the main window's first composed frame on the
// memory screen; the resident memory then.
// ReferenceStart: the fair reference, moldhmi_startup_reference started the
// same way in the same run folder: a process with the same shared libraries
// that loads the dictionary into the mirror's sqlite table with RapidJSON
// and sqlite directly, and paints the first page's pictures onto one frame
// with cairo (goal: ProgramStart at most 1.5 times this).
// StartupRatio: the two started in turn, so that both see the same load of
// the machine; the medians of each and their ratio are counters.
// RawDictionaryLoad: the dictionary part of the reference alone, in this
// process.
// PageSwitch: a touch on a page button (press and release records as the
// input receiver delivers them) to the new page composed on the screen,
// once the pages have been made after the first frame; the p50 and p99 of
// the samples are counters.

#include "kernel/tests/kuvlooptest.h"
#include "kernel/tests/kuvprograms.h"
#include "moldhmi/bench/reference/startup_reference.h"
#include "moldhmi/hmipanel.h"
#include "moldhmi/mainwindow.h"
#include "window/kuvdisplay.h"
#include "window/kuvwindowsystemserver.h"
#include "window/widgets/layouts/kuvlayoutitem.h" // the alignment flags the forms use
#include "ui_mainwindow.h"
#include "window/tests/kuvwindowtest.h"
#include "window/widgets/buttons/kuvtoolbutton.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace Zarvik;
using Clock = std::chrono::steady_clock;

namespace {

const int DictionaryItems = 5000;

// A run folder with the build's pictures and a dictionary of
// DictionaryItems parameters; removed afterwards.
class RunFolder {
public:
    RunFolder()
    {
        std::string templ = std::filesystem::temp_directory_path().string() + "/moldhmibench.XXXXXX";
        m_dir = mkdtemp(templ.data()) ? templ : std::string();
        char buffer[4096];
        m_old = getcwd(buffer, sizeof buffer) ? buffer : ".";
        if (m_dir.empty() || chdir(m_dir.c_str()) != 0) {
            m_dir.clear();
            return;
        }
        if (::symlink((kuvtest::testProgramDir() + "/../run/res").c_str(), "res") != 0)
            std::perror("symlink res");
        std::ofstream out("tojson_201910261049.json");
        out << "{\"kuv\": [";
        for (int i = 0; i < DictionaryItems; ++i)
            out << (i ? ",\n" : "") << "{\"ID\": " << 1000 + i << ", \"NameID\": \"param" << i
                << "\", \"CommSource\": 1, \"RW\": 1, \"Block\": 0, \"ValueT\": 4, \"Value\": " << i
                << ", \"DefValue\": 0, \"Max\": 100000, \"Min\": 0}";
        out << "]}\n";
    }
    ~RunFolder()
    {
        if (chdir(m_old.c_str()) != 0 || m_dir.empty())
            return;
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    bool ok() const { return !m_dir.empty(); }

private:
    std::string m_dir, m_old;
};

long residentKiB(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// The child: the panel's start-up, then events until the main window is on
// the screen; prints the monotonic time of that first composed frame and
// the resident memory, and leaves without tearing down.
int panelChild(int argc, char **argv)
{
    HmiPanel panel(argc, argv);
    const CkuvPoint probe(300, 45); // the status bar's picture
    for (;;) {
        CkuvApplicationPlus::processEvents(CkuvEventLoop::ProcessAllEvents);
        const CkuvPoint d = kuvServer->toDevice(probe);
        const CkuvDisplay *display = kuv_global_display;
        const kuint32 px = reinterpret_cast<const kuint32 *>(display->frameMemory() +
                                                             size_t(d.y()) * size_t(display->lineStep()))[d.x()];
        if ((px & 0xffffff) == 0x2b4a6f)
            break;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const long long ns = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
    std::printf("composed %lld %ld\n", ns, residentKiB(::getpid()));
    std::fflush(stdout);
    ::_exit(0);
}

// Starts programs in a run folder and times each from the fork to the
// "composed <ns> [rss]" line it prints; the children leave without tearing
// down, so their fifo is removed here.
class Starter {
public:
    Starter() : m_key(kuvtest::programFifoKey())
    {
        ::setenv("KUV_FRAMEBUFFER", "memory", 1);
        ::unsetenv("KUV_SCREENSHOT");
        ::setenv("KUV_FIFO_KEY", std::to_string(m_key).c_str(), 1);
        char self[4096];
        const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
        if (n > 0)
            m_self.assign(self, size_t(n));
    }
    ~Starter()
    {
        ::unsetenv("KUV_FIFO_KEY");
        kuvtest::removeFifo(m_key);
    }
    bool ok() const { return m_folder.ok() && !m_self.empty(); }
    std::vector<std::string> panel() const { return {m_self, "--panel-child"}; }
    std::vector<std::string> reference() const
    {
        return {m_self.substr(0, m_self.find_last_of('/') + 1) + "moldhmi_startup_reference"};
    }
    // Seconds to the child's composed frame, 0 without one; every start
    // builds the mirror afresh.
    double run(const std::vector<std::string> &args, long *rss = nullptr)
    {
        ::unlink("kuvmem.db");
        ::unlink("kuvmem.db-journal");
        const int out = ::open("child.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const Clock::time_point t0 = Clock::now();
        const pid_t pid = kuvtest::startProgram(args, out);
        ::close(out);
        kuvtest::waitProgram(pid);
        long long ns = 0;
        long kib = 0;
        std::FILE *f = std::fopen("child.txt", "r");
        char line[256];
        while (f && std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "composed %lld %ld", &ns, &kib) >= 1)
                break;
        if (f)
            std::fclose(f);
        if (rss)
            *rss = kib;
        if (!ns)
            return 0;
        return double(ns - std::chrono::duration_cast<std::chrono::nanoseconds>(t0.time_since_epoch()).count()) / 1e9;
    }

private:
    RunFolder m_folder;
    int m_key;
    std::string m_self;
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

void ProgramStart(benchmark::State &state)
{
    Starter starter;
    if (!starter.ok()) {
        state.SkipWithError("no run folder or program path");
        return;
    }
    long rss = 0;
    for (auto _ : state) {
        const double secs = starter.run(starter.panel(), &rss);
        if (secs <= 0) {
            state.SkipWithError("the child reported no composed frame");
            return;
        }
        state.SetIterationTime(secs);
    }
    state.counters["rss_KiB"] = double(rss);
}
BENCHMARK(ProgramStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void ReferenceStart(benchmark::State &state)
{
    Starter starter;
    if (!starter.ok()) {
        state.SkipWithError("no run folder or program path");
        return;
    }
    for (auto _ : state) {
        const double secs = starter.run(starter.reference());
        if (secs <= 0) {
            state.SkipWithError("the reference reported no composed frame");
            return;
        }
        state.SetIterationTime(secs);
    }
}
BENCHMARK(ReferenceStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Each iteration starts the panel and then the reference; its time is the
// panel's.
void StartupRatio(benchmark::State &state)
{
    Starter starter;
    if (!starter.ok()) {
        state.SkipWithError("no run folder or program path");
        return;
    }
    std::vector<double> panel, reference;
    for (auto _ : state) {
        const double p = starter.run(starter.panel());
        const double r = starter.run(starter.reference());
        if (p <= 0 || r <= 0) {
            state.SkipWithError("a child reported no composed frame");
            return;
        }
        panel.push_back(p);
        reference.push_back(r);
        state.SetIterationTime(p);
    }
    state.counters["panel_ms"] = median(panel) * 1e3;
    state.counters["reference_ms"] = median(reference) * 1e3;
    state.counters["ratio"] = median(panel) / median(reference);
}
BENCHMARK(StartupRatio)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);

void RawDictionaryLoad(benchmark::State &state)
{
    RunFolder folder;
    if (!folder.ok()) {
        state.SkipWithError("no run folder");
        return;
    }
    for (auto _ : state) {
        ::unlink("raw.db");
        const Clock::time_point t0 = Clock::now();
        if (!rawstartup::loadDictionary("tojson_201910261049.json", "raw.db")) {
            state.SkipWithError("the dictionary did not load");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    }
}
BENCHMARK(RawDictionaryLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int mouseRecord(CkuvWidget *w, int x, int y, int state, int time)
{
    CkuvMouseEventData r;
    r.set(w->winId(), x, y, state, 0, time);
    return CkuvApplication::instance()->processEventData(&r);
}

void PageSwitch(benchmark::State &state)
{
    kuvtest::WindowSystem ws;
    MainWindow w(nullptr);
    w.resize(800, 600);
    w.show();
    kuvtest::flushPosted();
    // The pages not shown first are made in idle time after the first frame.
    const int shown = w.ui()->view->children().size();
    if (!kuvtest::pumpUntil(
            [&] { return w.ui()->view->children().size() >= shown + MainWindow::PageCount - 1; })) {
        state.SkipWithError("the pages were not made after the first frame");
        return;
    }
    CkuvToolButton *buttons[] = {w.ui()->moldBtn, w.ui()->injeBtn, w.ui()->chargeBtn,
                                 w.ui()->ejeBtn,  w.ui()->nozzleBtn, w.ui()->overView};
    std::vector<double> samples;
    int i = 0, time = 1000;
    for (auto _ : state) {
        CkuvToolButton *b = buttons[i++ % 6];
        const CkuvPoint at = b->mapToGlobal(CkuvPoint(60, 20));
        const Clock::time_point t0 = Clock::now();
        mouseRecord(&w, at.x(), at.y(), 1, time += 500);
        mouseRecord(&w, at.x(), at.y(), 0, time += 10);
        kuvtest::flushPosted();
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        if (!b->isChecked()) {
            state.SkipWithError("the page did not switch");
            return;
        }
        samples.push_back(s);
        state.SetIterationTime(s);
    }
    std::sort(samples.begin(), samples.end());
    state.counters["p50_ms"] = samples[samples.size() / 2] * 1e3;
    state.counters["p99_ms"] = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)] * 1e3;
}
BENCHMARK(PageSwitch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::string(argv[1]) == "--panel-child")
        return panelChild(1, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
