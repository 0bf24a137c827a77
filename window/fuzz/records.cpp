// Records from outside the GUI: input-fifo blocks (any same-user process can
// write them) and command records with hostile counts and lengths, run
// through the server on a memory frame.
//
// Input: byte 0 even = fifo record (byte 1 its type, the rest its block);
// odd = command record (byte 1 its type, 20 bytes of simple fields, the rest
// raw data).

#include "kernel/tests/kuvtestposix.h"
#include "window/kuvbackingstore.h"
#include "window/kuvdisplay.h"
#include "window/kuvmcreceiver.h"
#include "window/kuvscreen.h"
#include "window/kuvwindowprotocol.h"
#include "window/kuvwindowsystemserver.h"

#include <stdint.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <memory>

using namespace Zarvik;

namespace {

void start()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    ::setenv("KUV_FRAMEBUFFER", "memory", 1);
    ::unsetenv("KUV_SCREENSHOT");
    CkuvMemoryDisplay *display = new CkuvMemoryDisplay(320, 240);
    display->connect("/dev/fb0");
    kuv_global_display = display;
    new CkuvScreen;
}

void drain()
{
    while (kuv_screen->eventPending())
        delete kuv_screen->getEvent();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    start();
    if (size < 2)
        return 0;
    const int type = data[1];
    if ((data[0] & 1) == 0) {
        unsigned char block[KUV_SHMFIFO_DATA_SIZE] = {};
        const size_t n = std::min<size_t>(size - 2, sizeof block);
        std::memcpy(block, data + 2, n);
        CkuvMCReceiver::dispatchRecord(type, block, int(n));
        drain();
        return 0;
    }
    std::unique_ptr<CkuvWindowCommand> c(CkuvWindowCommand::factory(type));
    if (!c)
        return 0;
    for (int i = 0; i < 5 && 2 + 4 * size_t(i) + 4 <= size; ++i) {
        int32_t w;
        std::memcpy(&w, data + 2 + 4 * i, 4);
        if (4 * i < c->simpleLength)
            c->setWord(i, w);
    }
    // Only segments this process made may be attached (none here).
    if (type == CkuvWindowCommand::Region)
        c->setWord(1, -1);
    const size_t rawStart = 22;
    if (size > rawStart)
        c->setData(reinterpret_cast<const char *>(data + rawStart), int(size - rawStart), true);
    kuv_server_enqueue(c.get());
    drain();
    // Keep the window list short across inputs.
    while (kuvServer->windows().size() > 16) {
        CkuvRegionDestroyCommand d;
        d.set(kuvServer->windows().back()->winId());
        kuvServer->destroy_region(&d);
    }
    return 0;
}
