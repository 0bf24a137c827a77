#pragma once
// The window system of a benchmark program: an in-memory display of the
// given size and an application on a fifo key of the program's own, so that
// benchmarks run side by side (and beside the tests) never share a fifo.

#include "kernel/kuvapplicationplus.h"
#include "window/kuvapplication.h"
#include "window/kuvdisplay.h"
#include "window/kuvwindowevents.h"

#include <unistd.h>

#include <cstdlib>
#include <memory>

namespace kuvbench {

// keyBase tells the benchmark programs apart; the process id the runs.
inline std::unique_ptr<Zarvik::CkuvApplication> startWindowSystem(int width, int height, int keyBase)
{
    ::setenv("KUV_FRAMEBUFFER", "memory", 1);
    ::unsetenv("KUV_SCREENSHOT");
    ::unsetenv("KUV_ROTATE");
    Zarvik::CkuvMemoryDisplay *display = new Zarvik::CkuvMemoryDisplay(width, height);
    display->connect("/dev/fb0");
    Zarvik::kuv_global_display = display;
    return std::unique_ptr<Zarvik::CkuvApplication>(
        new Zarvik::CkuvApplication(0, nullptr, keyBase + int(::getpid() % 8000) * 4));
}

// Delivers the posted events of the calling thread (a few rounds, bounded).
inline void flushPosted()
{
    for (int i = 0; i < 10 && Zarvik::kuvCurrentThreadPostedEventsCount() > 0; ++i)
        Zarvik::CkuvApplicationPlus::sendPostedEvents();
}

} // namespace kuvbench
