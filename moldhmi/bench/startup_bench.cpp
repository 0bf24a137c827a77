// The panel's start-up and page switching.
//
// ProgramStart: the panel's start-up (the program's own HmiPanel) in a fresh
// process of this program started in a run folder with a dictionary of 5000
// items, from the fork to the main window's first composed frame on the
// memory screen; the resident memory then.
// RawDictionaryLoad: the same dictionary parsed with RapidJSON and written
// into a fresh sqlite file by one prepared statement in one transaction,
// the storage work of the start-up done directly (goal: ProgramStart at
// most 1.5 times this).
// PageSwitch: a touch on a page button (press and release records as the
// input receiver delivers them) to the new page composed on the screen; the
// p50 and p99 of the samples are counters.

#include "kernel/tests/kuvprograms.h"
#include "moldhmi/hmipanel.h"
#include "moldhmi/mainwindow.h"
#include "window/kuvdisplay.h"
#include "window/kuvwindowsystemserver.h"
#include "window/widgets/layouts/kuvlayoutitem.h" // the alignment flags the forms use
#include "ui_mainwindow.h"
#include "window/tests/kuvwindowtest.h"
#include "window/widgets/buttons/kuvtoolbutton.h"

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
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

void ProgramStart(benchmark::State &state)
{
    RunFolder folder;
    if (!folder.ok()) {
        state.SkipWithError("no run folder");
        return;
    }
    ::setenv("KUV_FRAMEBUFFER", "memory", 1);
    ::unsetenv("KUV_SCREENSHOT");
    // The children leave without tearing down: their fifo is removed here.
    const int key = kuvtest::programFifoKey();
    ::setenv("KUV_FIFO_KEY", std::to_string(key).c_str(), 1);
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) {
        state.SkipWithError("no program path");
        return;
    }
    const std::string program(self, size_t(n));
    long rss = 0;
    for (auto _ : state) {
        ::unlink("kuvmem.db");
        const int out = ::open("child.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const Clock::time_point t0 = Clock::now();
        const pid_t pid = kuvtest::startProgram({program, "--panel-child"}, out);
        ::close(out);
        kuvtest::waitProgram(pid);
        long long ns = 0;
        std::FILE *f = std::fopen("child.txt", "r");
        char line[256];
        while (f && std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "composed %lld %ld", &ns, &rss) == 2)
                break;
        if (f)
            std::fclose(f);
        if (!ns) {
            state.SkipWithError("the child reported no composed frame");
            return;
        }
        const double secs = double(ns - std::chrono::duration_cast<std::chrono::nanoseconds>(t0.time_since_epoch()).count()) / 1e9;
        state.SetIterationTime(secs);
    }
    ::unsetenv("KUV_FIFO_KEY");
    kuvtest::removeFifo(key);
    state.counters["rss_KiB"] = double(rss);
}
BENCHMARK(ProgramStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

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
        std::ifstream in("tojson_201910261049.json");
        std::stringstream text;
        text << in.rdbuf();
        rapidjson::Document doc;
        doc.Parse(text.str().c_str());
        sqlite3 *db = nullptr;
        sqlite3_open("raw.db", &db);
        sqlite3_exec(db,
                     "CREATE TABLE kuv(ID INTEGER PRIMARY KEY, NameID TEXT, CommSource INTEGER, RW INTEGER, "
                     "Block INTEGER, ValueT INTEGER, Value, DefValue, Max, Min)",
                     nullptr, nullptr, nullptr);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO kuv VALUES(?,?,?,?,?,?,?,?,?,?)", -1, &st, nullptr);
        for (const auto &e : doc["kuv"].GetArray()) {
            sqlite3_bind_int64(st, 1, e["ID"].GetInt64());
            sqlite3_bind_text(st, 2, e["NameID"].GetString(), -1, SQLITE_TRANSIENT);
            int col = 3;
            for (const char *k : {"CommSource", "RW", "Block", "ValueT", "Value", "DefValue", "Max", "Min"})
                sqlite3_bind_int64(st, col++, e[k].GetInt64());
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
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
