#pragma once
// Helpers shared by the test suites of every library.

#include "kernel/tests/kuvtestposix.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

// Diagnostics and assertion texts go to standard output; death tests read
// standard error, so the dying statement runs with stdout sent there.
#define KUV_EXPECT_DEATH_OUT(statement, regex) \
    EXPECT_DEATH(                              \
        {                                      \
            std::fflush(stdout);               \
            ::dup2(2, 1);                      \
            statement;                         \
        },                                     \
        regex)

namespace kuvtest {

// How many rounds a randomized test runs: all of them normally, a fifth in
// the sanitizer builds (scripts/sanitize.sh sets KUV_SANITIZED) and under an
// emulator (a cross build's tests, KUV_EMULATOR), where each round costs many
// times more and the full count runs in the normal build.
// Read once while the process starts, before any test thread runs: tests
// set variables for the programs they start (setenv) while their helper
// threads wait, and getenv beside setenv is a data race.
inline const bool kuvTestEmulated = [] {
    const char *emulator = std::getenv("KUV_EMULATOR");
    return emulator && *emulator;
}();
inline const bool kuvTestSanitized = [] {
    const char *sanitized = std::getenv("KUV_SANITIZED");
    return sanitized && *sanitized && *sanitized != '0';
}();

inline int scaledRuns(int runs)
{
    return kuvTestSanitized || kuvTestEmulated ? std::max(1, runs / 5) : runs;
}

// How long a test waits for something another thread or process does:
// four times as long under an emulator, where everything takes longer.
inline int scaledWaitMs(int ms)
{
    return kuvTestEmulated ? ms * 4 : ms;
}

// True when the path names something (a file, a folder, a device).
inline bool exists(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// True when the path names a file with something in it (a screenshot or a
// picture a program has written).
inline bool hasContent(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

// Waits for a program running beside the test: polls cond until it holds
// or the bound has passed (a bound, not a timing), and says whether it
// holds. Code whose progress needs this thread's events delivered waits
// with pumpUntil (kuvlooptest.h) instead.
template <typename F>
bool waitFor(F cond, int seconds = 30)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!cond() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return cond();
}

// Captures what a block prints to standard output.
class StdoutCapture {
public:
    StdoutCapture() { testing::internal::CaptureStdout(); }
    std::string text()
    {
        if (!m_done) {
            std::fflush(stdout);
            m_text = testing::internal::GetCapturedStdout();
            m_done = true;
        }
        return m_text;
    }
    ~StdoutCapture() { text(); }

private:
    bool m_done = false;
    std::string m_text;
};

// A fresh temporary folder that is the working folder while it lives; the
// old working folder comes back and the folder goes away at the end.
class ScratchDir {
public:
    // Returns false (and leaves everything as it was) when the folder cannot be made or entered.
    bool enter(const std::string &prefix)
    {
        char buffer[4096];
        m_oldCwd = ::getcwd(buffer, sizeof buffer) ? buffer : ".";
        // '/' between the parts on every system (Windows takes it too), as
        // the framework writes paths.
        std::string templ = std::filesystem::temp_directory_path().generic_string();
        if (templ.empty() || templ.back() != '/')
            templ += '/';
        templ += prefix + ".XXXXXX";
        if (!::mkdtemp(templ.data()))
            return false;
        m_dir = templ;
        return ::chdir(m_dir.c_str()) == 0;
    }
    // Returns false when the old working folder could not be entered again.
    bool leave()
    {
        if (m_dir.empty())
            return true;
        const bool back = ::chdir(m_oldCwd.c_str()) == 0;
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
        m_dir.clear();
        return back;
    }
    const std::string &dir() const { return m_dir; }

private:
    std::string m_dir;
    std::string m_oldCwd;
};

} // namespace kuvtest
