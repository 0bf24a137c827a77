#pragma once
// The application of a fuzz entry point that drives widgets: made on the
// first input on a memory frame, deleted at exit; and the check that stops
// the run when an invariant is broken.

#include "kernel/tests/kuvprograms.h"
#include "window/kuvapplication.h"
#include "window/kuvbackingstore.h"
#include "window/kuvdisplay.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>

namespace kuvfuzz {

inline Zarvik::CkuvApplication *&application()
{
    static Zarvik::CkuvApplication *app = nullptr;
    return app;
}

// keyBase: the fuzz entry point's own range of input-fifo keys, so that
// entry points running at once do not share a fifo.
inline void startApplication(int keyBase)
{
    if (application())
        return;
    ::setenv("KUV_FRAMEBUFFER", "memory", 1);
    ::unsetenv("KUV_SCREENSHOT");
    // Inputs show and delete many windows; process memory for their backing
    // stores spares a shared segment's system calls and page clearing each.
    Zarvik::CkuvBackingStore::setSharedMemoryRefused(true);
    Zarvik::CkuvMemoryDisplay *display = new Zarvik::CkuvMemoryDisplay(320, 240);
    display->connect("/dev/fb0");
    Zarvik::kuv_global_display = display;
    application() = new Zarvik::CkuvApplication(0, nullptr, kuvtest::claimKeyBlock(keyBase));
    std::atexit([] {
        delete application();
        application() = nullptr;
    });
}

inline void require(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

} // namespace kuvfuzz
