/*
 * Drives a Linux framebuffer as a display: it maps the device's memory, takes a virtual terminal
 * for graphics and hands out memory behind the visible frame. connect comes first, as it opens the
 * device and sets the geometry; init then takes the terminal and writes the cache header. The
 * cache table lives in the mapped memory itself. shutdown gives the terminal back, and disconnect
 * drops the mapping. System calls go through the device object held in m_dev.
 */
#include "window/kuvfbdisplay.h"

#include <fcntl.h>
#include <linux/fb.h>
#include <linux/kd.h>
#include <linux/vt.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>

namespace Zarvik {

CkuvFbDevice::~CkuvFbDevice() = default;
int CkuvFbDevice::open(const char *path, int flags) { return ::open(path, flags); }
int CkuvFbDevice::close(int fd) { return ::close(fd); }
int CkuvFbDevice::ioctl(int fd, unsigned long request, void *arg) { return ::ioctl(fd, request, arg); }
// MAP_SHARED makes writes reach the device, not a private copy. Failure becomes null, so callers
// need only test the pointer.
void *CkuvFbDevice::mmap(size_t length, int fd)
{
    void *p = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return p == MAP_FAILED ? nullptr : p;
}
int CkuvFbDevice::munmap(void *address, size_t length) { return ::munmap(address, length); }
long CkuvFbDevice::write(int fd, const void *data, size_t length) { return ::write(fd, data, length); }
void CkuvFbDevice::sync() { ::sync(); }

// Blanking off, cursor blinking off, text cursor hidden; each string is
// written with its terminating zero.
const char CkuvFbDisplay::initString[] = "\033[9;0]\033[?33l\033[?25l";
const int CkuvFbDisplay::initStringLength = sizeof initString;
// Blanking after 15 minutes, blinking on, text cursor shown, default shape.
const char CkuvFbDisplay::shutdownString[] = "\033[9;15]\033[?33h\033[?25h\033[?0c";
const int CkuvFbDisplay::shutdownStringLength = sizeof shutdownString;

// Takes ownership: the destructor deletes the device, so it must come from new. The value -1 marks
// a descriptor, terminal or table not held.
CkuvFbDisplay::CkuvFbDisplay(CkuvFbDevice *device)
    : m_dev(device ? device : new CkuvFbDevice), m_fd(-1), m_map(nullptr), m_tty(-1), m_vt(-1),
      m_origVt(-1), m_cacheTable(-1)
{
}

CkuvFbDisplay::~CkuvFbDisplay()
{
    // Both calls still use m_dev, so it is deleted last.
    releaseTerminal();
    disconnect();
    delete m_dev;
}

// Finds the path anywhere in the name and keeps at most 8 characters, room for one digit:
// "x:/dev/fb1:y" gives "/dev/fb1". Null gives the default.
std::string CkuvFbDisplay::deviceName(const char *name)
{
    const char *p = name ? std::strstr(name, "/dev/fb") : nullptr;
    if (!p)
        return "/dev/fb0";
    return std::string(p, std::min<size_t>(std::strlen(p), 8));
}

bool CkuvFbDisplay::checkMode(int bpp, int lineLength, int xres, int yres, unsigned long memLength, int offset)
{
    // The server lays a 32-bit image with the device's line length over the
    // frame: anything else would write past the mapping.
    if (bpp != 32) {
        kuvDebug("CkuvFbDisplay::connect: %d bits per pixel, 32 needed", bpp);
        return false;
    }
    // Lines may be longer than their pixels need, not shorter. A 1920x1080 frame with line length
    // 7680 and offset 0 needs 8294400 bytes.
    if (xres <= 0 || yres <= 0 || lineLength < xres * 4
        || static_cast<unsigned long>(offset) + static_cast<unsigned long>(lineLength) * yres > memLength) {
        kuvDebug("CkuvFbDisplay::connect: frame %dx%d with line length %d does not fit %lu bytes", xres, yres,
                 lineLength, memLength);
        return false;
    }
    return true;
}

bool CkuvFbDisplay::connect(const char *name)
{
    const std::string dev = deviceName(name);
    m_fd = m_dev->open(dev.c_str(), O_RDWR);
    if (m_fd < 0) {
        std::printf("Can't open framebuffer device %s\n", dev.c_str());
        std::fflush(stdout);
        return false;
    }
    fb_fix_screeninfo finfo;
    fb_var_screeninfo vinfo;
    std::memset(&finfo, 0, sizeof finfo);
    std::memset(&vinfo, 0, sizeof vinfo);
    if (m_dev->ioctl(m_fd, FBIOGET_FSCREENINFO, &finfo) || m_dev->ioctl(m_fd, FBIOGET_VSCREENINFO, &vinfo)) {
        std::perror("reading /dev/fb0");
        m_dev->close(m_fd);
        m_fd = -1;
        return false;
    }
    w = dw = int(vinfo.xres);
    h = dh = int(vinfo.yres);
    d = int(vinfo.bits_per_pixel);
    lstep = int(finfo.line_length);
    grayscale = vinfo.grayscale != 0;
    mapsize = int(finfo.smem_len);
    size = lstep * h;
    // Bytes from the mapping's start to the first visible pixel: yoffset 2, xoffset 10 and line
    // length 7680 give 15360 + 40 = 15400.
    dataoffset = int(vinfo.yoffset) * lstep + int(vinfo.xoffset) * d / 8;
    if (!checkMode(d, lstep, w, h, finfo.smem_len, dataoffset)) {
        m_dev->close(m_fd);
        m_fd = -1;
        return false;
    }
    // All the memory is mapped, as the cache uses what lies behind the frame. m_map keeps the
    // start for munmap; data points at the frame.
    m_map = static_cast<unsigned char *>(m_dev->mmap(finfo.smem_len, m_fd));
    if (!m_map) {
        std::perror("mapping /dev/fb0");
        m_dev->close(m_fd);
        m_fd = -1;
        return false;
    }
    data = m_map + dataoffset;
    placeCacheTable();
    initialised = true;
    return true;
}

// ---- off-screen cache ----
// The table lies behind the visible frame: a header (entry count, lowest
// offset in use) and, from 28 bytes on, entries sorted by offset that grow
// upwards; the memory handed out grows downwards from the end.

namespace {
const int CacheEntriesAt = 28;
const int CacheEntrySize = 12;
} // namespace

// Offsets count from data, not m_map. The table starts 4097 to 4104 bytes behind the frame, on a
// multiple of 8: a size of 4100 gives 8204, rounded down to 8200. Nothing is written here, so the
// header means nothing until init fills it.
void CkuvFbDisplay::placeCacheTable()
{
    m_cacheTable = -1;
    if (useOffscreen() && mapsize - dataoffset - size >= 16384)
        m_cacheTable = (size + 4104) & ~7;
}

kint32 *CkuvFbDisplay::cacheHeader() const
{
    return m_cacheTable >= 0 && data ? reinterpret_cast<kint32 *>(data + m_cacheTable) : nullptr;
}

int CkuvFbDisplay::cacheCount() const
{
    const kint32 *h = cacheHeader();
    return h ? h[0] : 0;
}

CkuvFbDisplay::CacheEntry CkuvFbDisplay::cacheEntry(int pos) const
{
    CacheEntry e{0, 0, 0};
    if (cacheHeader() && pos >= 0 && pos < cacheCount())
        std::memcpy(&e, data + m_cacheTable + CacheEntriesAt + pos * CacheEntrySize, sizeof e);
    return e;
}

// The caller picks pos so that entries stay sorted, and makes sure one more entry fits, as cache
// does with tableEnd. A pos equal to the count appends.
void CkuvFbDisplay::insertEntry(int pos, int start, int end, int clientId)
{
    kint32 *h = cacheHeader();
    if (!h)
        return;
    if (pos < 0 || pos > h[0]) {
        std::printf("Attempt to insert odd pos! %d %d\n", pos, int(h[0]));
        std::fflush(stdout);
        return;
    }
    unsigned char *at = data + m_cacheTable + CacheEntriesAt + pos * CacheEntrySize;
    std::memmove(at + CacheEntrySize, at, size_t(h[0] - pos) * CacheEntrySize);
    const CacheEntry e{start, end, clientId};
    std::memcpy(at, &e, sizeof e);
    ++h[0];
    if (start < h[1])
        h[1] = start;
}

// A block freed between two others leaves the lowest offset as it is; the gap search in cache
// finds its space again.
void CkuvFbDisplay::deleteEntry(int pos)
{
    kint32 *h = cacheHeader();
    if (!h)
        return;
    if (pos < 0 || pos >= h[0]) {
        std::printf("Attempt to delete odd pos! %d %d\n", pos, int(h[0]));
        std::fflush(stdout);
        return;
    }
    unsigned char *at = data + m_cacheTable + CacheEntriesAt + pos * CacheEntrySize;
    std::memmove(at, at + CacheEntrySize, size_t(h[0] - pos - 1) * CacheEntrySize);
    --h[0];
    // The table's own entry at the end stays, so the lowest is the first.
    h[1] = h[0] > 0 ? cacheEntry(0).start : mapsize - dataoffset;
}

// Tries the gaps between blocks first, then the space below the lowest one. Callers must expect
// null: there may be no table or no room.
unsigned char *CkuvFbDisplay::cache(int amount)
{
    kint32 *h = cacheHeader();
    if (!h || amount <= 0)
        return nullptr;
    // Counts one entry more than there are, since both ways of handing out memory insert one. No
    // block may reach below this.
    const int tableEnd = m_cacheTable + CacheEntriesAt + CacheEntrySize * (h[0] + 1);
    if (tableEnd >= h[1])
        return nullptr;
    const int align = pixmapOffsetAlignment();
    for (int i = 0; i + 1 < h[0]; ++i) {
        // Rounded up: an end of 1003 with alignment 8 puts the new block at 1008. Inserting at i +
        // 1 keeps the entries sorted.
        const int start = (cacheEntry(i).end + align - 1) / align * align;
        if (start + amount <= cacheEntry(i + 1).start) {
            insertEntry(i + 1, start, start + amount, OwnEntry);
            return data + start;
        }
    }
    // Rounded down to stay below h[1]: with h[1] at 100000, amount 1000 and alignment 64, the
    // block runs from 98944 to 99944.
    const int start = (h[1] - amount) / align * align;
    if (h[1] - amount < 0 || start < tableEnd)
        return nullptr;
    insertEntry(0, start, start + amount, OwnEntry);
    return data + start;
}

void CkuvFbDisplay::uncache(unsigned char *p)
{
    m_dev->sync();
    // Only the exact pointer that cache returned matches an entry. Null becomes -1, which matches
    // none.
    const long offset = data && p ? long(p - data) : -1;
    const int count = cacheCount();
    // The last entry is the table's own.
    for (int i = 0; i + 1 < count; ++i) {
        const CacheEntry e = cacheEntry(i);
        if (e.start != offset)
            continue;
        if (e.clientId != OwnEntry) {
            std::printf("Attempt to delete client id %d cache entry\n", int(e.clientId));
            std::fflush(stdout);
            return;
        }
        deleteEntry(i);
        return;
    }
    std::printf("Attempt to delete unknown offset %ld\n", offset);
    std::fflush(stdout);
}

// Runs downwards because deleteEntry moves later entries one place lower, and an upward loop would
// skip one. The test against the current count spares the table's own entry, even when clientId is
// OwnEntry.
void CkuvFbDisplay::clearCache(CkuvDisplay *display, int clientId)
{
    CkuvFbDisplay *fb = dynamic_cast<CkuvFbDisplay *>(display);
    if (!fb)
        return;
    for (int i = fb->cacheCount() - 1; i >= 0; --i)
        if (fb->cacheEntry(i).clientId == clientId && i + 1 < fb->cacheCount())
            fb->deleteEntry(i);
}

// munmap needs the length that was mapped, so mapsize must not change while connected. Clearing
// data also turns the cache off.
void CkuvFbDisplay::disconnect()
{
    if (m_map)
        m_dev->munmap(m_map, size_t(mapsize));
    m_map = nullptr;
    data = nullptr;
    if (m_fd >= 0)
        m_dev->close(m_fd);
    m_fd = -1;
}

bool CkuvFbDisplay::init()
{
    takeTerminal();
    fb_var_screeninfo vinfo;
    std::memset(&vinfo, 0, sizeof vinfo);
    if (m_fd < 0 || m_dev->ioctl(m_fd, FBIOGET_VSCREENINFO, &vinfo)) {
        std::printf("Error reading variable information in card init\n");
        std::fflush(stdout);
        return false;
    }
    grayscale = vinfo.grayscale != 0;
    fb_fix_screeninfo finfo;
    std::memset(&finfo, 0, sizeof finfo);
    if (m_dev->ioctl(m_fd, FBIOGET_FSCREENINFO, &finfo)) {
        std::printf("Error reading fixed information in card init\n");
        std::fflush(stdout);
        return true;
    }
    // Worked out again because setMode may have changed the frame size since connect.
    placeCacheTable();
    if (kint32 *h = cacheHeader()) {
        // Forgets all blocks handed out before. The entry inserted below is zero bytes long and
        // sits at the end of memory, where cache needs it as the upper neighbour of the last gap.
        h[0] = 0;
        h[1] = mapsize - dataoffset;
        insertEntry(0, h[1], h[1], OwnEntry);
    }
    return CkuvDisplay::init();
}

void CkuvFbDisplay::shutdown()
{
    CkuvDisplay::shutdown();
    releaseTerminal();
}

void CkuvFbDisplay::blank(bool on)
{
    // FBIOBLANK takes its value in the argument itself, not through a pointer: 1 blanks, 0
    // unblanks.
    if (m_fd >= 0)
        m_dev->ioctl(m_fd, FBIOBLANK, reinterpret_cast<void *>(static_cast<long>(on)));
}

void CkuvFbDisplay::setMode(int width, int height, int depth)
{
    // Only 32 bits per pixel keep the frame layout the server expects.
    if (depth != 32 || m_fd < 0)
        return;
    fb_fix_screeninfo finfo;
    if (m_dev->ioctl(m_fd, FBIOGET_FSCREENINFO, &finfo)) {
        std::perror("reading /dev/fb0");
        return;
    }
    fb_var_screeninfo vinfo;
    if (m_dev->ioctl(m_fd, FBIOGET_VSCREENINFO, &vinfo)) {
        std::printf("Error reading variable information in mode change\n");
        return;
    }
    vinfo.xres = unsigned(width);
    vinfo.yres = unsigned(height);
    vinfo.bits_per_pixel = unsigned(depth);
    if (m_dev->ioctl(m_fd, FBIOPUT_VSCREENINFO, &vinfo)) {
        std::printf("Error writing variable information in mode change\n");
        return;
    }
    // The line length may change with the mode: the fixed information is
    // read again.
    if (m_dev->ioctl(m_fd, FBIOGET_VSCREENINFO, &vinfo) || m_dev->ioctl(m_fd, FBIOGET_FSCREENINFO, &finfo)) {
        std::printf("Error reading changed variable information in mode change\n");
        return;
    }
    const int offset = int(vinfo.yoffset) * int(finfo.line_length) + int(vinfo.xoffset) * int(vinfo.bits_per_pixel) / 8;
    // The mapping is not renewed, so the new frame must fit the old one: 3840x2160 with line
    // length 15360 needs 33177600 bytes and is refused when 16777216 are mapped.
    if (!checkMode(int(vinfo.bits_per_pixel), int(finfo.line_length), int(vinfo.xres), int(vinfo.yres),
                   static_cast<unsigned long>(mapsize), offset))
        return;
    w = int(vinfo.xres);
    h = int(vinfo.yres);
    d = int(vinfo.bits_per_pixel);
    lstep = int(finfo.line_length);
    size = lstep * h;
}

// Finds an unused virtual terminal, switches to it and sets graphics mode. m_tty is set only after
// that, so releaseTerminal acts only on a terminal fully taken.
void CkuvFbDisplay::takeTerminal()
{
    if (m_tty >= 0)
        return;
    const int console = m_dev->open("/dev/tty1", O_WRONLY);
    if (console < 0) {
        std::perror("open consoledevice");
        return;
    }
    vt_stat state;
    std::memset(&state, 0, sizeof state);
    if (m_dev->ioctl(console, VT_GETSTATE, &state) == 0)
        m_origVt = state.v_active;
    int vt = -1;
    // The kernel answers -1 when no terminal is free; 7 leads to /dev/tty7.
    if (m_dev->ioctl(console, VT_OPENQRY, &vt) || vt <= 0) {
        std::perror("ioctl VT_OPENQRY");
        m_dev->close(console);
        return;
    }
    m_dev->close(console);
    char path[32];
    std::snprintf(path, sizeof path, "%s%d", "/dev/tty", vt);
    const int tty = m_dev->open(path, O_RDWR | O_NONBLOCK);
    if (tty < 0) {
        std::perror("open tty");
        return;
    }
    if (m_dev->ioctl(tty, VT_ACTIVATE, reinterpret_cast<void *>(static_cast<long>(vt)))) {
        std::perror("VT_ACTIVATE");
        m_dev->close(tty);
        return;
    }
    // Graphics mode keeps the kernel's console from drawing text over the frame.
    if (m_dev->ioctl(tty, KDSETMODE, reinterpret_cast<void *>(static_cast<long>(KD_GRAPHICS)))) {
        std::perror("KDSETMODE");
        m_dev->close(tty);
        return;
    }
    m_dev->write(tty, initString, size_t(initStringLength));
    m_tty = tty;
    m_vt = vt;
}

void CkuvFbDisplay::releaseTerminal()
{
    // The terminal taken at start goes back to text mode, gets its cursor and
    // blanking back, and the terminal active before the program is shown again.
    if (m_tty < 0)
        return;
    m_dev->ioctl(m_tty, VT_ACTIVATE, reinterpret_cast<void *>(static_cast<long>(m_vt)));
    if (m_dev->ioctl(m_tty, KDSETMODE, reinterpret_cast<void *>(static_cast<long>(KD_TEXT))))
        std::perror("KDSETMODE");
    m_dev->write(m_tty, shutdownString, size_t(shutdownStringLength));
    // Skipped when the earlier terminal is unknown or is the one taken. It needs the descriptor,
    // so the close comes after.
    if (m_origVt > 0 && m_origVt != m_vt)
        m_dev->ioctl(m_tty, VT_ACTIVATE, reinterpret_cast<void *>(static_cast<long>(m_origVt)));
    m_dev->close(m_tty);
    m_tty = -1;
}

} // namespace Zarvik
