#pragma once
// A window system on a memory frame for the window tests: the application
// with its own fifo key, and windows backed by stores of one colour.

#include "kernel/kuvobject.h"
#include "kernel/tests/kuvpngout.h"
#include "kernel/tests/kuvprograms.h"
#include "window/kuvapplication.h"
#include "window/kuvbackingstore.h"
#include "window/kuvdisplay.h"
#include "window/kuvscreen.h"
#include "window/kuvwindowevents.h"
#include "window/kuvwindowprotocol.h"
#include "window/kuvwindowsystemserver.h"

#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/shm.h>
#endif
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kuvtest {

using namespace Zarvik;

// Keys of this process's fifo: the fifo takes key, key + 1 and key + 2
// (claimed for this process alone, see claimKeyBlock).
inline int testFifoKey(int slot = 0)
{
    static const int block = claimKeyBlock(0x4b560000);
    return block + slot * 4;
}

// Stands in for a window's widget: counts paint-on-screen requests.
class PaintTarget : public CkuvObject {
public:
    bool event(CkuvEvent *e) override
    {
        if (e->type() == CkuvEvent::PaintOnScreen) {
            ++paints;
            exposed += static_cast<CkuvPaintEvent *>(e)->region();
            return true;
        }
        return CkuvObject::event(e);
    }
    int paints = 0;
    CkuvRegion exposed;
};

class WindowSystem {
public:
    typedef CkuvApplication *(*AppFactory)(int fifoKey);
    static CkuvApplication *plainApp(int fifoKey) { return new CkuvApplication(0, nullptr, fifoKey); }

    WindowSystem(int width = 800, int height = 600, int rotation = 0, AppFactory make = &plainApp)
    {
        ::setenv("KUV_FRAMEBUFFER", "memory", 1);
        ::unsetenv("KUV_SCREENSHOT");
        if (rotation)
            ::setenv("KUV_ROTATE", std::to_string(rotation).c_str(), 1);
        else
            ::unsetenv("KUV_ROTATE");
        CkuvMemoryDisplay *display = new CkuvMemoryDisplay(width, height);
        display->connect("/dev/fb0");
        kuv_global_display = display;
#if !defined(_WIN32)
        // A fifo left by a dead process whose id matched ours modulo the key
        // range (test programs that keep one window system until exit) is
        // taken away first: the application makes its own. (Windows takes a
        // fifo's objects away with the last process that holds them.)
        const int stale = ::shmget(testFifoKey(), 0, 0);
        if (stale != -1) {
            shmid_ds info;
            if (::shmctl(stale, IPC_STAT, &info) == 0 && info.shm_nattch == 0)
                ::shmctl(stale, IPC_RMID, nullptr);
        }
#endif
        app.reset(make(testFifoKey()));
        ::unsetenv("KUV_ROTATE");
        kuvServer->setBackground(CkuvBrush(CkuvRgba(0x10, 0x20, 0x30)));
    }
    ~WindowSystem()
    {
        targets.clear();
        app.reset();
    }

    // A named window of one colour at `rect`, shown but not yet composed.
    int window(const CkuvRect &rect, kuint32 colour, bool opaque = true)
    {
        const int id = kuv_screen->takeId();
        targets.emplace_back(new PaintTarget);
        kuv_screen->nameRegion(id, "w" + std::to_string(id), "", targets.back().get());
        stores.emplace_back(new CkuvBackingStore);
        CkuvBackingStore *store = stores.back().get();
        EXPECT_TRUE(store->create(rect.size()));
        fillStore(store, colour);
        kuv_screen->requestRegion(id, store->sharedMemoryId(), opaque, CkuvRegion(rect));
        return id;
    }
    static void fillStore(CkuvBackingStore *store, kuint32 colour)
    {
        CkuvImage *img = store->image();
        for (int y = 0; y < img->height(); ++y)
            for (int x = 0; x < img->width(); ++x)
                reinterpret_cast<kuint32 *>(img->scanLine(y))[x] = colour;
        img->markDirty();
    }

    // The frame pixel that the logical point is drawn on.
    kuint32 logicalPixel(int x, int y) const
    {
        const CkuvPoint d = kuvServer->toDevice(CkuvPoint(x, y));
        return devicePixel(d.x(), d.y());
    }
    kuint32 devicePixel(int x, int y) const
    {
        const CkuvDisplay *d = kuv_global_display;
        return reinterpret_cast<const kuint32 *>(d->frameMemory() + size_t(y) * size_t(d->lineStep()))[x] | 0xFF000000u;
    }
    void savePng(const std::string &name) const
    {
        kuv_global_display->setScreenshotPath(pngPath(name));
        kuv_global_display->writeScreenshot();
        kuv_global_display->setScreenshotPath("");
    }

    // Takes every record the client has.
    std::vector<std::unique_ptr<CkuvEventData>> records()
    {
        std::vector<std::unique_ptr<CkuvEventData>> out;
        while (kuv_screen->eventPending())
            out.emplace_back(kuv_screen->getEvent());
        return out;
    }

    std::unique_ptr<CkuvApplication> app;
    std::vector<std::unique_ptr<PaintTarget>> targets;
    std::vector<std::unique_ptr<CkuvBackingStore>> stores;
};

const kuint32 Background = 0xFF102030u;

// One window system for all the tests of a program, made on first use and
// taken down at the program's end: register one environment per program
// (testing::AddGlobalTestEnvironment), giving it what stops the program's
// threads first (the services that deliver through the application).
class SharedWindowSystem : public testing::Environment {
public:
    explicit SharedWindowSystem(std::function<void()> stopThreads = {}) : m_stopThreads(std::move(stopThreads)) {}
    static WindowSystem &get()
    {
        if (!s_ws)
            s_ws = new WindowSystem;
        return *s_ws;
    }
    void TearDown() override
    {
        if (m_stopThreads)
            m_stopThreads();
        delete s_ws;
        s_ws = nullptr;
    }

private:
    std::function<void()> m_stopThreads;
    static inline WindowSystem *s_ws = nullptr;
};

// Delivers posted events until none is left: an update asks the window
// system, whose answer is posted again.
inline void flushPosted()
{
    for (int i = 0; i < 10 && kuvCurrentThreadPostedEventsCount() > 0; ++i)
        CkuvApplicationPlus::sendPostedEvents();
}

} // namespace kuvtest
