#pragma once
// Event-loop fixture for tests that drive objects through the loop of the
// calling thread (sockets, serial ports, timers).

#include "kernel/kuvapplicationplus.h"
#include "kernel/kuveventloop.h"
#include "kernel/kuvtimer.h"

#include <gtest/gtest.h>

#include <memory>

namespace kuvtest {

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
    // Runs loop passes until cond holds; bounded so that a fault fails
    // instead of hanging.
    template <typename F>
    bool spinUntil(F cond, int passes = 4000)
    {
        for (int i = 0; i < passes && !cond(); ++i)
            Zarvik::CkuvApplicationPlus::processEvents(Zarvik::CkuvEventLoop::WaitForEvents);
        return cond();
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
