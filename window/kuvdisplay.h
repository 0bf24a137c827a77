#pragma once

#include <pthread.h>
// The display the window system composes onto: the geometry of the screen,
// its frame memory and the mapping between logical and device coordinates.
// The framebuffer display drives a real device; the memory display is the
// stand-in on machines without one.

#include "kernel/kuvglobal.h"
#include "kernel/thread/kuvmutex.h"
#include "kernel/tools/kuvimage.h"
#include "kernel/tools/kuvrect.h"
#include "kernel/tools/kuvregion.h"
#include "window/kuvcursor.h"

#include <string>
#include <vector>

namespace Zarvik {

class CkuvFrameScreenCursor;

class KUV_EXPORT CkuvDisplay {
public:
    CkuvDisplay();
    virtual ~CkuvDisplay();
    KUV_DISABLE_COPY(CkuvDisplay)

    virtual bool init();
    virtual bool connect(const char *name) = 0;
    virtual void disconnect();
    // Creates the software screen cursor; returns the shared bytes it placed
    // just before `end`.
    virtual int initCursor(void *end, bool init);
    virtual void shutdown();
    virtual void setMode(int width, int height, int depth);
    virtual bool supportsDepth(int depth) const { return depth == 32; }
    virtual void save() {}
    virtual void restore() {}
    virtual void blank(bool) {}
    virtual int sharedRamSize(void *end);
    virtual int pixmapOffsetAlignment() const { return 64; }
    virtual int pixmapLinestepAlignment() const { return 64; }
    // The pointer lies in the frame memory (the mapping of the device);
    // the second form also gives its offset from the start of the frame.
    virtual bool onCard(const unsigned char *p) const;
    virtual bool onCard(const unsigned char *p, unsigned long &offset) const;
    // Colour tables are for 8-bit frames: at 32 bits a colour is its own
    // pixel and nothing is stored.
    virtual void set(unsigned int index, unsigned int red, unsigned int green, unsigned int blue);
    virtual unsigned int alloc(unsigned int red, unsigned int green, unsigned int blue);
    virtual int pixmapDepth() const { return 32; }
    // Off-screen memory of the device; the base has none.
    virtual unsigned char *cache(int amount);
    virtual void uncache(unsigned char *p);
    virtual int memoryNeeded(const char *) { return 0; }
    virtual int transformOrientation() const { return 0; }
    virtual bool isTransformed() const { return false; }
    // Nothing is buffered between the composition and the frame.
    virtual void haltUpdates() {}
    virtual void resumeUpdates() {}
    virtual bool useOffscreen() const { return false; }

    // The server rotates by itself, so the mapping is the identity.
    virtual CkuvSize mapToDevice(const CkuvSize &s) const { return s; }
    virtual CkuvSize mapFromDevice(const CkuvSize &s) const { return s; }
    virtual CkuvPoint mapToDevice(const CkuvPoint &p, const CkuvSize &) const { return p; }
    virtual CkuvPoint mapFromDevice(const CkuvPoint &p, const CkuvSize &) const { return p; }
    virtual CkuvRect mapToDevice(const CkuvRect &r, const CkuvSize &) const { return r; }
    virtual CkuvRect mapFromDevice(const CkuvRect &r, const CkuvSize &) const { return r; }
    virtual CkuvRegion mapToDevice(const CkuvRegion &r, const CkuvSize &) const { return r; }
    virtual CkuvRegion mapFromDevice(const CkuvRegion &r, const CkuvSize &) const { return r; }

    // Told after a part of the frame changed; keeps the screenshot current.
    virtual void setDirty(const CkuvRect &rect);

    // Frees the off-screen memory a client held; set by kuv_get_display to
    // the framebuffer display's clearCache.
    static void (*clearCacheFunc)(CkuvDisplay *display, int clientId);

    // Screenshot of the composed screen as PNG: written at most once a second
    // while the frame changes (pollScreenshot) and at shutdown. The path comes
    // from the environment variable KUV_SCREENSHOT unless set here.
    void setScreenshotPath(const std::string &path) { m_shotPath = path; }
    const std::string &screenshotPath() const { return m_shotPath; }
    void pollScreenshot();
    bool writeScreenshot();
    // While held, changes and the shutdown write no screenshot (the one
    // written stays); an explicit writeScreenshot still writes.
    void holdScreenshot(bool hold) { m_shotHeld = hold; }

    unsigned char *frameMemory() const { return data; }
    int width() const { return w; }
    int height() const { return h; }
    int depth() const { return d; }
    int lineStep() const { return lstep; }
    int deviceWidth() const { return dw; }
    int deviceHeight() const { return dh; }
    int mapSize() const { return mapsize; }
    // Bytes from the start of the mapped device memory to the visible frame.
    int dataOffset() const { return dataoffset; }
    bool isInitialised() const { return initialised; }

protected:
    unsigned char *data;
    int w;
    int h;
    int lstep;
    int d;
    bool grayscale;
    int dw;
    int dh;
    int size;
    int mapsize;
    int dataoffset = 0;
    kint32 *shared;
    bool initialised;

private:
    std::string m_shotPath;
    bool m_shotPending;
    long long m_lastShot;
    bool m_shotFailing = false; // a failure was reported and no screenshot written since
    bool m_shotHeld = false;
    CkuvFrameScreenCursor *m_cursor = nullptr; // the cursor initCursor made, told of frame changes
};

// In-memory 32-bit frame of a given size; touches no terminal.
class KUV_EXPORT CkuvMemoryDisplay : public CkuvDisplay {
public:
    enum { DefaultWidth = 800, DefaultHeight = 600 };
    CkuvMemoryDisplay(int width = DefaultWidth, int height = DefaultHeight);
    ~CkuvMemoryDisplay() override;
    bool connect(const char *name) override;
    void disconnect() override;
    void shutdown() override;

private:
    unsigned char *m_frame;
};

// The software cursor that the display creates: draws the cursor image into
// the display's 32-bit frame and keeps the pixels it covers, so that it can
// move, hide, and step aside while the server redraws beneath it.
// Called by the window-system server (GUI thread, and the input receiver
// under the server's lock); its own lock guards the image, place and saved
// pixels. Only the thread that made it (the GUI thread, which composes the
// frame) touches the frame: calls from another thread note what they change
// and catchUp() draws it. Frames of another depth are left alone.
class KUV_EXPORT CkuvFrameScreenCursor : public CkuvPlatformScreenCursor {
public:
    explicit CkuvFrameScreenCursor(CkuvDisplay *display);
    ~CkuvFrameScreenCursor() override;
    // A new image with its hot spot; a shown cursor is drawn again at once.
    void set(const CkuvImage &image, int hotX, int hotY) override;
    // (x, y) is the hot spot's place on the frame.
    void move(int x, int y) override;
    void show() override;
    void hide() override;
    // Takes the cursor off the frame when it overlaps rect; true then, and
    // saveUnder() afterwards puts it back over the new pixels.
    bool restoreUnder(const CkuvRect &rect) override;
    void saveUnder() override;
    void drawCursor() override;
    // The frame inside rect was drawn without the cursor stepping aside:
    // the new pixels go under the cursor, which is drawn over them again.
    void frameChanged(const CkuvRect &rect);
    // On the making thread: brings the frame up to what other threads changed.
    void catchUp();

    bool isShown() const { return m_shown; }
    // The frame rectangle the image covers now.
    CkuvRect area() const;

private:
    bool usable() const;
    void putBack();
    void saveAndDraw();
    CkuvRect areaLocked() const;
    bool onOwnThread() const;
    void redrawLocked();

    CkuvDisplay *m_display;
    pthread_t m_owner;
    bool m_stale = false;    // changed by another thread, not drawn yet
    mutable CkuvMutex m_lock;
    CkuvImage m_image;
    int m_hotX = 0;
    int m_hotY = 0;
    int m_x = 0;
    int m_y = 0;
    bool m_shown = false;    // wanted on the frame
    bool m_onFrame = false;  // drawn now, m_under holds what it covers
    CkuvRect m_underRect;
    std::vector<kuint32> m_under;  // the frame's pixels beneath the cursor
    std::vector<kuint32> m_drawn;  // the cursor's pixels as drawn
};

// The display of the process: set by kuv_get_display (or by a test before
// the screen starts) and cleared when the screen goes.
extern KUV_EXPORT CkuvDisplay *kuv_global_display;

// Returns the display, creating and connecting it on first use: the
// framebuffer device `name` ("/dev/fb0"; on Windows a window on the
// desktop), or the memory stand-in when the device cannot be used or
// KUV_FRAMEBUFFER is "memory".
KUV_EXPORT CkuvDisplay *kuv_get_display(const char *name);

} // namespace Zarvik
