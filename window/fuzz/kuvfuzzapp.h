#pragma once
// The application of the widget fuzz targets: one per process, on a memory
// frame, with its own fifo keys, deleted at exit.

#include "kernel/tests/kuvprograms.h"
#include "window/kuvapplication.h"
#include "window/kuvbackingstore.h"
#include "window/kuvdisplay.h"

#include <stdlib.h>
#include <unistd.h>

namespace kuvfuzz {

inline Zarvik::CkuvApplication *&application()
{
    static Zarvik::CkuvApplication *app = nullptr;
    return app;
}

// keyBase differs per target so that targets running at once do not share
// a fifo.
inline void startApplication(int keyBase)
{
    using namespace Zarvik;
    if (application())
        return;
    ::setenv("KUV_FRAMEBUFFER", "memory", 1);
    ::unsetenv("KUV_SCREENSHOT");
    // Inputs show and delete many windows; process memory for their backing
    // stores spares a shared segment's system calls and page clearing each.
    CkuvBackingStore::setSharedMemoryRefused(true);
    CkuvMemoryDisplay *display = new CkuvMemoryDisplay(320, 240);
    display->connect("/dev/fb0");
    kuv_global_display = display;
    application() = new CkuvApplication(0, nullptr, kuvtest::claimKeyBlock(keyBase));
    std::atexit([] {
        delete application();
        application() = nullptr;
    });
}

} // namespace kuvfuzz
