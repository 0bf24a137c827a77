#pragma once
// Event-loop fixture for tests that drive objects through the loop of the
// calling thread (sockets, serial ports, timers).

#include "kernel/kuvapplicationplus.h"
#include "kernel/kuveventloop.h"
#include "kernel/kuvtimer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

namespace kuvtest {

// Runs loop passes of the calling thread until cond holds; bounded, so that a
// fault fails instead of hanging.
template <typename F>
bool spinUntil(F cond, int passes = 4000)
{
    for (int i = 0; i < passes && !cond(); ++i)
        Zarvik::CkuvApplicationPlus::processEvents(Zarvik::CkuvEventLoop::WaitForEvents);
    return cond();
}

// Delivers what is pending on the calling thread every few milliseconds until
// cond holds or ms have passed (for work that other threads finish).
template <typename F>
bool pumpUntil(F cond, int ms = 3000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!cond() && std::chrono::steady_clock::now() < end) {
        Zarvik::CkuvApplicationPlus::processEvents(Zarvik::CkuvEventLoop::ProcessAllEvents);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return cond();
}

// Waits without a loop until cond holds (to order plain threads); bounded.
template <typename F>
bool waitUntil(F cond, int ms = 30000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!cond() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return cond();
}

class LoopTest : public testing::Test {
protected:
    void SetUp() override
    {
        app.reset(new Zarvik::CkuvApplicationPlus);
        // Wakes the loop now and then, so that every wait below is bounded.
        ticker.reset(new Zarvik::CkuvTimer);
        ticker->start(10);
    }
    void TearDown() override
    {
        ticker.reset();
        app.reset();
    }
    template <typename F>
    bool spinUntil(F cond, int passes = 4000)
    {
        return kuvtest::spinUntil(cond, passes);
    }
    void spin(int passes)
    {
        for (int i = 0; i < passes; ++i)
            Zarvik::CkuvApplicationPlus::processEvents(Zarvik::CkuvEventLoop::ProcessAllEvents);
    }
    std::unique_ptr<Zarvik::CkuvApplicationPlus> app;
    std::unique_ptr<Zarvik::CkuvTimer> ticker;
};

} // namespace kuvtest
