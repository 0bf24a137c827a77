#pragma once
// Helpers shared by the test suites of every library.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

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

} // namespace kuvtest
