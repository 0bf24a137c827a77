// The idle panel: the real program in a copy of its run folder (the build's
// dictionary, link description and pictures; no PLC answers), on an input
// fifo of its own (KUV_FIFO_KEY), left alone on one page for 20 s.
//
// Measured from /proc: wake-ups per second, the context switches of all its
// threads (voluntary and involuntary, /proc/<pid>/task/*/status), and CPU,
// the threads' time on a CPU over the wall time (task/*/schedstat).
// Goal on a static page: under 20 wake-ups a second for the GUI thread and
// under 0.2 % CPU; the input receiver adds its 100 polls a second.
// Overview: the start page (it animates every 100 ms). Ejector: a page of
// number fields only, reached by a tap through the fifo tool.
// Each thread's wake-ups and CPU are printed after each run.

#include "kernel/messaging/kuvshmfifo.h"
#include "kernel/tests/kuvprograms.h"

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace Zarvik;
using Clock = std::chrono::steady_clock;

namespace {

const int MeasureSeconds = 20;

struct ThreadUse {
    long long switches = 0; // voluntary and involuntary context switches
    long long cpuNs = 0;    // time on a CPU
};

// Per thread id.
std::map<int, ThreadUse> use(pid_t pid)
{
    std::map<int, ThreadUse> out;
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    DIR *d = ::opendir(dir.c_str());
    if (!d)
        return out;
    while (dirent *e = ::readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        const std::string task = dir + "/" + e->d_name;
        std::istringstream status(kuvtest::readFile(task + "/status"));
        std::string line;
        ThreadUse u;
        while (std::getline(status, line)) {
            long long v = 0;
            if (std::sscanf(line.c_str(), "voluntary_ctxt_switches: %lld", &v) == 1
                || std::sscanf(line.c_str(), "nonvoluntary_ctxt_switches: %lld", &v) == 1)
                u.switches += v;
        }
        // Nanoseconds, where the tick counts of /proc/<pid>/stat would be
        // too coarse for fractions of a percent.
        u.cpuNs = std::atoll(kuvtest::readFile(task + "/schedstat").c_str());
        out[std::atoi(e->d_name)] = u;
    }
    ::closedir(d);
    return out;
}

class Panel {
public:
    Panel()
    {
        std::string templ = std::filesystem::temp_directory_path().string() + "/moldhmiidle.XXXXXX";
        if (!::mkdtemp(templ.data()))
            return;
        m_dir = templ;
        const std::string run = kuvtest::testProgramDir() + "/../run";
        std::error_code ec;
        std::filesystem::copy_file(run + "/tojson_201910261049.json", m_dir + "/tojson_201910261049.json", ec);
        std::filesystem::copy_file(run + "/plccommon.json", m_dir + "/plccommon.json", ec);
        std::filesystem::create_directory_symlink(run + "/res", m_dir + "/res", ec);
        m_key = kuvtest::programFifoKey();
        kuvtest::removeFifo(m_key);
        ::setenv("KUV_FIFO_KEY", std::to_string(m_key).c_str(), 1);
        ::setenv("KUV_FRAMEBUFFER", "memory", 1);
        ::unsetenv("KUV_SCREENSHOT");
        char old[4096];
        const std::string back = ::getcwd(old, sizeof old) ? old : ".";
        if (::chdir(m_dir.c_str()) != 0)
            return;
        const int out = ::open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        m_pid = kuvtest::startProgram({kuvtest::testProgramDir() + "/../bin/moldhmi"}, out);
        ::close(out);
        if (::chdir(back.c_str()) != 0)
            std::perror("chdir");
    }
    ~Panel()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGINT);
            kuvtest::waitProgram(m_pid);
        }
        ::unsetenv("KUV_FIFO_KEY");
        kuvtest::removeFifo(m_key);
        std::error_code ec;
        if (!m_dir.empty())
            std::filesystem::remove_all(m_dir, ec);
    }
    // Waits (bounded) until the panel reads its fifo and has drawn its
    // first screen's worth of start-up.
    bool ready()
    {
        const auto end = Clock::now() + std::chrono::seconds(60);
        kuv_shmfifo_owner owner;
        while (!(kuv_shmfifo_owned(m_key, &owner) && owner.pid == m_pid)) {
            if (Clock::now() > end || m_pid <= 0)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }
    bool tap(int x, int y)
    {
        return kuvtest::waitProgram(kuvtest::startProgram(
                   {kuvtest::fifoToolPath(), "-t", "10000", "tap", std::to_string(x), std::to_string(y)}))
            == 0;
    }
    pid_t pid() const { return m_pid; }
    std::string output() const { return kuvtest::readFile(m_dir + "/out.txt"); }

private:
    std::string m_dir;
    int m_key = 0;
    pid_t m_pid = -1;
};

void idle(benchmark::State &state, const char *page, int tapX, int tapY)
{
    Panel panel;
    if (!panel.ready()) {
        state.SkipWithError("the panel did not start");
        return;
    }
    // The fifo is claimed first thing: the main window comes later, and the
    // start-up work (the storage's first writes, the first frames) settles.
    std::this_thread::sleep_for(std::chrono::seconds(10));
    if (tapX >= 0 && !panel.tap(tapX, tapY)) {
        state.SkipWithError("the tap was not taken");
        return;
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
    for (auto _ : state) {
        const std::map<int, ThreadUse> before = use(panel.pid());
        const Clock::time_point t0 = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(MeasureSeconds));
        const std::map<int, ThreadUse> after = use(panel.pid());
        const double secs = std::chrono::duration<double>(Clock::now() - t0).count();
        state.SetIterationTime(secs);
        long long switches = 0, cpuNs = 0;
        std::string perThread;
        for (const auto &t : after) {
            const auto b = before.find(t.first);
            const ThreadUse from = b == before.end() ? ThreadUse() : b->second;
            const long long n = t.second.switches - from.switches;
            const long long ns = t.second.cpuNs - from.cpuNs;
            switches += n;
            cpuNs += ns;
            char line[128];
            std::snprintf(line, sizeof line, " %d %.1f/s %.3f%%", t.first, double(n) / secs,
                          100.0 * double(ns) / 1e9 / secs);
            perThread += line;
        }
        state.counters["wakeups_per_s"] = double(switches) / secs;
        state.counters["cpu_percent"] = 100.0 * double(cpuNs) / 1e9 / secs;
        std::fprintf(stderr, "%s: threads%s\n", page, perThread.c_str());
    }
}

void Overview(benchmark::State &state) { idle(state, "Overview", -1, -1); }
void Ejector(benchmark::State &state) { idle(state, "Ejector", 560, 580); }

BENCHMARK(Overview)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(Ejector)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
