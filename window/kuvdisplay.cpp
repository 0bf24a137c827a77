// Threads: the GUI thread starts and stops the display; the window-system
// server calls the software cursor and setDirty from the GUI thread and, for
// pointer records, from the input receiver under the server's lock. The
// cursor's own lock guards its image, place and saved pixels only.

#include "window/kuvdisplay.h"

#include "kernel/platform/kuvfileio.h"
#include "kernel/platform/kuvplatform.h"
#include "window/kuvcursor.h"
#include "window/platform/kuvdevicedisplay_p.h"

#include <cairo.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace Zarvik {

CkuvDisplay *kuv_global_display = nullptr;

namespace {
long long nowMs()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}
} // namespace

CkuvDisplay::CkuvDisplay()
    : data(nullptr), w(0), h(0), lstep(0), d(0), grayscale(false), dw(0), dh(0), size(0), mapsize(0),
      shared(nullptr), initialised(false), m_shotPending(false), m_lastShot(0)
{
    m_shotPath = kuv_getenv("KUV_SCREENSHOT");
}

CkuvDisplay::~CkuvDisplay() = default;

bool CkuvDisplay::init()
{
    if (shared) {
        shared[2] = 0;
        shared[5] = -1;
        shared[6] = 0;
        for (int i = 7; i <= 11; ++i)
            shared[i] = -1;
    }
    initialised = true;
    return true;
}

void CkuvDisplay::disconnect() {}

int CkuvDisplay::initCursor(void *, bool)
{
    if (!kuv_screencursor)
        kuv_screencursor = m_cursor = new CkuvFrameScreenCursor(this);
    // The server lets the cursor step aside around every redraw.
    kuv_sw_cursor = 1;
    return 0;
}

void CkuvDisplay::shutdown()
{
    if (!m_shotPath.empty() && !m_shotHeld)
        writeScreenshot();
}

void (*CkuvDisplay::clearCacheFunc)(CkuvDisplay *, int) = nullptr;

bool CkuvDisplay::onCard(const unsigned char *p) const
{
    unsigned long offset = 0;
    return onCard(p, offset);
}

bool CkuvDisplay::onCard(const unsigned char *p, unsigned long &offset) const
{
    if (!data || !p || p < data || p >= data + (mapsize > size ? mapsize : size))
        return false;
    offset = static_cast<unsigned long>(p - data);
    return true;
}

void CkuvDisplay::set(unsigned int, unsigned int, unsigned int, unsigned int) {}

unsigned int CkuvDisplay::alloc(unsigned int red, unsigned int green, unsigned int blue)
{
    return 0xff000000u | ((red & 0xffu) << 16) | ((green & 0xffu) << 8) | (blue & 0xffu);
}

unsigned char *CkuvDisplay::cache(int) { return nullptr; }
void CkuvDisplay::uncache(unsigned char *) {}

void CkuvDisplay::setMode(int, int, int) {}

int CkuvDisplay::sharedRamSize(void *end)
{
    shared = reinterpret_cast<kint32 *>(static_cast<char *>(end) - 48);
    return 48;
}

void CkuvDisplay::setDirty(const CkuvRect &rect)
{
    if (kuv_screencursor == m_cursor && m_cursor)
        m_cursor->frameChanged(rect);
    if (m_shotPath.empty())
        return;
    m_shotPending = true;
    pollScreenshot();
}

void CkuvDisplay::pollScreenshot()
{
    if (!m_shotPending || m_shotPath.empty() || m_shotHeld)
        return;
    const long long now = nowMs();
    if (m_lastShot != 0 && now - m_lastShot < 1000)
        return;
    writeScreenshot();
}

// Tried once a second: a path that cannot be written is said once, and again
// only after a screenshot has been written; a failed write stays pending.
bool CkuvDisplay::writeScreenshot()
{
    m_shotPending = false;
    m_lastShot = nowMs();
    if (!data || w <= 0 || h <= 0 || m_shotPath.empty())
        return false;
    // The rename below replaces whatever is at the path: only a regular file
    // (or nothing) is ever replaced, never a device, fifo, link or folder.
    const std::string part = m_shotPath + ".part";
    std::string refused;
    if (d != 32)
        refused = "the screen has " + std::to_string(d) + " bits per pixel, only 32 are written; no screenshot is taken";
    else if (kuvNotRegularFile(m_shotPath) || kuvNotRegularFile(part))
        refused = (kuvNotRegularFile(m_shotPath) ? m_shotPath : part) +
                  " is not a regular file; no screenshot is written";
    if (!refused.empty()) {
        if (!m_shotFailing)
            kuvDebug("CkuvDisplay::writeScreenshot: KUV_SCREENSHOT=%s: %s", m_shotPath.c_str(), refused.c_str());
        m_shotFailing = true;
        return false;
    }
    // The frame holds no alpha worth keeping: write it opaque. Written beside
    // the target and renamed over it: a reader sees the old picture or the
    // new one, never part of one. A failure is said once until a write works.
    cairo_surface_t *s = cairo_image_surface_create_for_data(data, CAIRO_FORMAT_RGB24, w, h, lstep);
    errno = 0;
    const cairo_status_t st = cairo_surface_write_to_png(s, part.c_str());
    int error = errno;
    cairo_surface_destroy(s);
    if (st == CAIRO_STATUS_SUCCESS && kuv_replace_file(part.c_str(), m_shotPath.c_str()) != 0)
        error = errno;
    else if (st == CAIRO_STATUS_SUCCESS)
        error = 0;
    if (st != CAIRO_STATUS_SUCCESS || error) {
        if (!m_shotFailing)
            kuvDebug("CkuvDisplay::writeScreenshot: KUV_SCREENSHOT=%s: cannot write the file: %s%s%s%s",
                     m_shotPath.c_str(), st != CAIRO_STATUS_SUCCESS ? cairo_status_to_string(st) : "rename failed",
                     error ? " (" : "", error ? std::strerror(error) : "", error ? ")" : "");
        m_shotFailing = true;
        kuv_unlink(part.c_str());
        // Tried again on the next poll: the failure may pass (on Windows a
        // reader holding the old picture open refuses the rename), and the
        // frame shown must not wait for the next change to be written.
        m_shotPending = true;
        return false;
    }
    m_shotFailing = false;
    return true;
}

// ---- memory stand-in ----

CkuvMemoryDisplay::CkuvMemoryDisplay(int width, int height) : m_frame(nullptr)
{
    w = dw = width > 0 ? width : int(DefaultWidth);
    h = dh = height > 0 ? height : int(DefaultHeight);
    d = 32;
}

CkuvMemoryDisplay::~CkuvMemoryDisplay()
{
    disconnect();
}

bool CkuvMemoryDisplay::connect(const char *)
{
    if (m_frame)
        return true;
    lstep = w * 4;
    size = mapsize = lstep * h;
    m_frame = static_cast<unsigned char *>(std::calloc(size_t(mapsize), 1));
    if (!m_frame) {
        kuvDebug("CkuvMemoryDisplay::connect: out of memory for %dx%d", w, h);
        return false;
    }
    data = m_frame;
    initialised = true;
    return true;
}

void CkuvMemoryDisplay::disconnect()
{
    std::free(m_frame);
    m_frame = nullptr;
    data = nullptr;
}

void CkuvMemoryDisplay::shutdown()
{
    CkuvDisplay::shutdown();
}

CkuvDisplay *kuv_get_display(const char *name)
{
    if (kuv_global_display)
        return kuv_global_display;
    const char *which = std::getenv("KUV_FRAMEBUFFER");
    if (!which || std::strcmp(which, "memory") != 0) {
        CkuvDisplay *device = kuvNewDeviceDisplay();
        if (device->connect(name)) {
            kuv_global_display = device;
            return device;
        }
        delete device;
        kuvDebug("kuv_get_display: no usable framebuffer, composing into memory (%dx%d)",
                 int(CkuvMemoryDisplay::DefaultWidth), int(CkuvMemoryDisplay::DefaultHeight));
    }
    CkuvMemoryDisplay *mem = new CkuvMemoryDisplay;
    mem->connect(name);
    kuv_global_display = mem;
    return mem;
}

// ---- software screen cursor ----

CkuvFrameScreenCursor::CkuvFrameScreenCursor(CkuvDisplay *display) : m_display(display), m_owner(pthread_self()) {}

bool CkuvFrameScreenCursor::onOwnThread() const
{
    return pthread_equal(pthread_self(), m_owner) != 0;
}

// Takes the cursor off where it was drawn and draws it as it is now.
void CkuvFrameScreenCursor::redrawLocked()
{
    m_stale = false;
    putBack();
    saveAndDraw();
}

void CkuvFrameScreenCursor::catchUp()
{
    CkuvMutexLocker<CkuvMutex> locker(&m_lock);
    if (m_stale && onOwnThread())
        redrawLocked();
}

CkuvFrameScreenCursor::~CkuvFrameScreenCursor() = default;

bool CkuvFrameScreenCursor::usable() const
{
    return m_display && m_display->frameMemory() && m_display->depth() == 32 && m_display->lineStep() > 0;
}

CkuvRect CkuvFrameScreenCursor::areaLocked() const
{
    if (m_image.isNull())
        return CkuvRect();
    return CkuvRect(m_x - m_hotX, m_y - m_hotY, m_image.width(), m_image.height());
}

CkuvRect CkuvFrameScreenCursor::area() const
{
    CkuvMutexLocker<CkuvMutex> locker(&m_lock);
    return areaLocked();
}

// Puts the saved pixels back where the cursor was drawn.
void CkuvFrameScreenCursor::putBack()
{
    if (!m_onFrame)
        return;
    m_onFrame = false;
    if (!usable())
        return;
    const CkuvRect &r = m_underRect;
    unsigned char *frame = m_display->frameMemory();
    const int step = m_display->lineStep();
    for (int y = 0; y < r.height(); ++y)
        std::memcpy(frame + size_t(r.top() + y) * size_t(step) + size_t(r.left()) * 4,
                    &m_under[size_t(y) * size_t(r.width())], size_t(r.width()) * 4);
}

// Keeps what lies under the cursor's area on the frame, then blends the
// image over it.
void CkuvFrameScreenCursor::saveAndDraw()
{
    if (!m_shown || m_onFrame || !usable())
        return;
    const CkuvRect r = areaLocked() & CkuvRect(0, 0, m_display->width(), m_display->height());
    if (r.isEmpty())
        return;
    unsigned char *frame = m_display->frameMemory();
    const int step = m_display->lineStep();
    m_underRect = r;
    m_under.resize(size_t(r.width()) * size_t(r.height()));
    m_drawn.resize(m_under.size());
    for (int y = 0; y < r.height(); ++y)
        std::memcpy(&m_under[size_t(y) * size_t(r.width())],
                    frame + size_t(r.top() + y) * size_t(step) + size_t(r.left()) * 4, size_t(r.width()) * 4);
    m_onFrame = true;
    const int ox = m_x - m_hotX, oy = m_y - m_hotY;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const kuint32 *src = reinterpret_cast<const kuint32 *>(m_image.scanLine(y - oy)) + (r.left() - ox);
        kuint32 *dst = reinterpret_cast<kuint32 *>(frame + size_t(y) * size_t(step)) + r.left();
        for (int x = 0; x < r.width(); ++x) {
            const kuint32 p = src[x];
            const kuint32 a = p >> 24;
            if (a == 0xff) {
                dst[x] = p;
            } else if (a) {
                // Premultiplied source over the frame.
                const kuint32 q = dst[x];
                kuint32 out = 0;
                for (int shift = 0; shift < 32; shift += 8) {
                    const kuint32 c = ((p >> shift) & 0xff) + ((q >> shift) & 0xff) * (255 - a) / 255;
                    out |= std::min<kuint32>(c, 255) << shift;
                }
                dst[x] = out;
            }
        }
        std::memcpy(&m_drawn[size_t(y - r.top()) * size_t(r.width())], dst, size_t(r.width()) * 4);
    }
}

void CkuvFrameScreenCursor::set(const CkuvImage &image, int hotX, int hotY)
{
    CkuvMutexLocker<CkuvMutex> locker(&m_lock);
    const bool own = onOwnThread();
    if (own)
        putBack();
    m_image = image.format() == KUV::FormatArgb32 ? image : CkuvImage();
    m_hotX = hotX;
    m_hotY = hotY;
    if (own)
        saveAndDraw();
    else
        m_stale = true;
}

void CkuvFrameScreenCursor::move(int x, int y)
{
    CkuvMutexLocker<CkuvMutex> locker(&m_lock);
    if (x == m_x && y == m_y)
        return;
    m_x = x;
    m_y = y;
    if (onOwnThread())
        redrawLocked();
    else
        m_stale = true;
}

void CkuvFrameScreenCursor::show()
{
    CkuvMutexLocker<CkuvMutex> locker(&m_lock);
    m_shown = true;
    if (onOwnThread())
        redrawLocked();
    else
        m_stale = true;
}

void CkuvFrameScreenCursor::hide()
{
    CkuvMutexLocker<CkuvMutex> locker(&m_lock);
    m_shown = false;
    if (onOwnThread())
        redrawLocked();
    else
        m_stale = true;
}

bool CkuvFrameScreenCursor::restoreUnder(const CkuvRect &rect)
{
    CkuvMutexLocker<CkuvMutex> locker(&m_lock);
    if (!onOwnThread() || !m_onFrame || !m_underRect.intersects(rect))
        return false;
    putBack();
    return true;
}

void CkuvFrameScreenCursor::saveUnder()
{
    CkuvMutexLocker<CkuvMutex> locker(&m_lock);
    if (onOwnThread())
        redrawLocked();
}

void CkuvFrameScreenCursor::frameChanged(const CkuvRect &rect)
{
    CkuvMutexLocker<CkuvMutex> locker(&m_lock);
    if (!onOwnThread() || !m_onFrame || !usable() || !m_underRect.intersects(rect))
        return;
    // Pixels that differ from what the cursor drew were painted since: they
    // are the new background. Take the cursor off and draw it again over them.
    const CkuvRect &r = m_underRect;
    unsigned char *frame = m_display->frameMemory();
    const int step = m_display->lineStep();
    for (int y = 0; y < r.height(); ++y) {
        const kuint32 *now = reinterpret_cast<const kuint32 *>(frame + size_t(r.top() + y) * size_t(step)) + r.left();
        for (int x = 0; x < r.width(); ++x) {
            const size_t i = size_t(y) * size_t(r.width()) + size_t(x);
            if (now[x] != m_drawn[i])
                m_under[i] = now[x];
        }
    }
    putBack();
    saveAndDraw();
}

void CkuvFrameScreenCursor::drawCursor()
{
    CkuvMutexLocker<CkuvMutex> locker(&m_lock);
    if (onOwnThread())
        redrawLocked();
}

} // namespace Zarvik
