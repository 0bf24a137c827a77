#pragma once
// Limited waits under a real-time clock that is set an hour forward, or
// back, between any two of its readings (its reading only: the machine's
// clock is untouched), as the factory-host link sets the panel's clock.
// On Unix a copy of the running test program runs the test with the clock
// shim preloaded (<build>/tests/libs/kuvclockshift.so, made from
// kernel/tests/testlibs/kuvclockshift.c); on Windows the kernel's hook on
// its real-time clock moves it. A watchdog ends a wait that runs far past
// its limit, so that a wait measured on the real-time clock fails its test
// instead of hanging it.

#include "kernel/kuvelapsedtimer.h"
#include "kernel/tests/kuvtestsupport.h"

#if defined(_WIN32)
#include "kernel/platform/kuvsystem_p.h"
#else
#include "kernel/tests/kuvprograms.h"

#include <dlfcn.h>
#endif

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

namespace kuvtest {

// Ends a wait that runs past its limit by far: unblock is called once the
// bound has passed with the watch still on. Started before the thread under
// test: Windows starts no thread while another ends its thread-local objects.
class Watchdog {
public:
    explicit Watchdog(std::function<void()> unblock)
        : m_thread([this, unblock] {
              if (!waitFor([this] { return m_done.load(); }, seconds())) {
                  m_fired = true;
                  unblock();
              }
          })
    {
    }
    ~Watchdog() { stop(); }
    // Far past every limit a test waits for, far short of the hour the clock
    // is set by.
    static int seconds() { return scaledWaitMs(20000) / 1000; }
    // Whether it had to end the wait.
    bool fired() const { return m_fired; }
    // Ends the watch: whether it had to end the wait.
    bool stop()
    {
        m_done = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_fired;
    }

private:
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_fired{false};
    std::thread m_thread;
};

inline const char *const stretched = "ran past its limit until the watchdog ended it: measured on the real-time clock";

// The clock's steps: an hour forward, an hour back, at each reading.
inline const long long clockSteps[] = {3600, -3600};

#if defined(_WIN32)
namespace steppedclock {
inline std::atomic<long long> step{0};
inline std::atomic<long long> shift{0};
inline long long nextShift() { return shift += step; }
} // namespace steppedclock

// Runs body once for each step of the clock.
inline void underSteppedClock(const std::function<void()> &body)
{
    for (const long long step : clockSteps) {
        SCOPED_TRACE(step);
        steppedclock::step = step;
        steppedclock::shift = 0;
        Zarvik::kuv_set_real_clock_shift(steppedclock::nextShift);
        static_cast<void>(Zarvik::kuv_gettime());
        EXPECT_NE(steppedclock::shift, 0) << "the real-time clock is not set";
        body();
        Zarvik::kuv_set_real_clock_shift(nullptr);
    }
}
#else
// Set in the copy of the program that runs under the clock shim.
inline const char *const clockStepVariable = "KUV_CLOCK_STEP";

// Runs body once for each step of the clock, in a copy of this program that
// runs the current test alone; in that copy, runs body.
inline void underSteppedClock(const std::function<void()> &body)
{
    if (const char *step = std::getenv(clockStepVariable)) {
        SCOPED_TRACE(step);
        const auto shift = reinterpret_cast<long long (*)()>(dlsym(RTLD_DEFAULT, "kuvClockShiftSeconds"));
        ASSERT_TRUE(shift) << "the clock shim is not loaded";
        static_cast<void>(Zarvik::kuv_gettime());
        ASSERT_NE(shift(), 0) << "the clock shim does not set the clock";
        body();
        return;
    }
    const std::string shim = testProgramDir() + "/libs/kuvclockshift.so";
    ASSERT_TRUE(exists(shim)) << shim;
    const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    for (const long long step : clockSteps) {
        SCOPED_TRACE(step);
        std::fflush(stdout);
        const pid_t pid = ::fork();
        if (pid == 0) {
            // The child's only thread: its environment is its own to change.
            ::setenv(clockStepVariable, std::to_string(step).c_str(), 1);
            // Under the emulator the preload is the emulated program's only.
            ::setenv(underEmulator() ? "QEMU_SET_ENV" : "LD_PRELOAD",
                     ((underEmulator() ? "LD_PRELOAD=" : "") + shim).c_str(), 1);
            const char *asan = std::getenv("ASAN_OPTIONS");
            ::setenv("ASAN_OPTIONS", ((asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0").c_str(), 1);
            execProgram({testProgramPath(), filter});
        }
        ASSERT_GT(pid, 0);
        // The copy's own watchdogs end its waits; this one ends a copy that
        // hangs in a wait none of them can end.
        int status = 0;
        bool reaped = false;
        const bool ended = waitFor([&] { return reaped || (reaped = ::waitpid(pid, &status, WNOHANG) == pid); },
                                   8 * Watchdog::seconds());
        if (!ended) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
        EXPECT_TRUE(ended) << "a limited wait hung";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
}
#endif

} // namespace kuvtest
