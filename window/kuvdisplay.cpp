#include "window/kuvdisplay.h"

#include "window/kuvcursor.h"
#include "window/kuvfbdisplay.h"

#include <cairo.h>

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
    const char *shot = std::getenv("KUV_SCREENSHOT");
    if (shot && *shot)
        m_shotPath = shot;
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
        kuv_screencursor = new CkuvPlatformScreenCursor;
    return 0;
}

void CkuvDisplay::shutdown()
{
    if (!m_shotPath.empty())
        writeScreenshot();
}

void CkuvDisplay::setMode(int, int, int) {}

int CkuvDisplay::sharedRamSize(void *end)
{
    shared = reinterpret_cast<kint32 *>(static_cast<char *>(end) - 48);
    return 48;
}

void CkuvDisplay::setDirty(const CkuvRect &)
{
    if (m_shotPath.empty())
        return;
    m_shotPending = true;
    pollScreenshot();
}

void CkuvDisplay::pollScreenshot()
{
    if (!m_shotPending || m_shotPath.empty())
        return;
    const long long now = nowMs();
    if (m_lastShot != 0 && now - m_lastShot < 1000)
        return;
    writeScreenshot();
}

// Tried once a second: a path that cannot be written is said once, and again
// only after a screenshot has been written.
bool CkuvDisplay::writeScreenshot()
{
    m_shotPending = false;
    m_lastShot = nowMs();
    if (!data || w <= 0 || h <= 0 || m_shotPath.empty())
        return false;
    if (d != 32) {
        if (!m_shotFailing)
            kuvDebug("CkuvDisplay::writeScreenshot: KUV_SCREENSHOT=%s: the screen has %d bits per pixel, only 32 are "
                     "written; no screenshot is taken",
                     m_shotPath.c_str(), d);
        m_shotFailing = true;
        return false;
    }
    // The frame holds no alpha worth keeping: write it opaque. Written beside
    // the target and renamed over it: a reader sees the old picture or the
    // new one, never part of one. A failure is said once until a write works.
    const std::string part = m_shotPath + ".part";
    cairo_surface_t *s = cairo_image_surface_create_for_data(data, CAIRO_FORMAT_RGB24, w, h, lstep);
    errno = 0;
    const cairo_status_t st = cairo_surface_write_to_png(s, part.c_str());
    int error = errno;
    cairo_surface_destroy(s);
    if (st == CAIRO_STATUS_SUCCESS && std::rename(part.c_str(), m_shotPath.c_str()) != 0)
        error = errno;
    else if (st == CAIRO_STATUS_SUCCESS)
        error = 0;
    if (st != CAIRO_STATUS_SUCCESS || error) {
        if (!m_shotFailing)
            kuvDebug("CkuvDisplay::writeScreenshot: KUV_SCREENSHOT=%s: cannot write the file: %s%s%s%s",
                     m_shotPath.c_str(), st != CAIRO_STATUS_SUCCESS ? cairo_status_to_string(st) : "rename failed",
                     error ? " (" : "", error ? std::strerror(error) : "", error ? ")" : "");
        m_shotFailing = true;
        std::remove(part.c_str());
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
        CkuvFbDisplay *fb = new CkuvFbDisplay;
        if (fb->connect(name)) {
            kuv_global_display = fb;
            return fb;
        }
        delete fb;
        kuvDebug("kuv_get_display: no usable framebuffer, composing into memory (%dx%d)",
                 int(CkuvMemoryDisplay::DefaultWidth), int(CkuvMemoryDisplay::DefaultHeight));
    }
    CkuvMemoryDisplay *mem = new CkuvMemoryDisplay;
    mem->connect(name);
    kuv_global_display = mem;
    return mem;
}

} // namespace Zarvik
