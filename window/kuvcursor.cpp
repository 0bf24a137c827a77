// Threads: cursor data and shapes belong to the GUI thread; the table lock
// guards the shared shape table. CkuvCursor::pos reads the position the
// input thread writes, under the server's lock.

#include "window/kuvcursor.h"

#include "kernel/kuvapplicationplus.h"
#include "kernel/thread/kuvmutex.h"
#include "window/kuvscreen.h"
#include "window/kuvwindowsystemserver.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace Zarvik {

// Gives widgets light, reference-counted cursors over a shared table of shapes, and separately
// draws the server's cursor images. A CkuvCursor points at the table entry for its shape; the
// table is built under a lock on first need and holds one reference to each entry itself. On the
// server side systemCursor() draws a shape the first time it is asked for: makeBitmap() fills
// 1-bit data and mask planes, and set() turns them into ARGB pixels and a region of the covered
// ones. The two halves have only the shape number in common.
CkuvPlatformScreenCursor *kuv_screencursor = nullptr;
kuint8 kuv_sw_cursor = 0;

CkuvPlatformScreenCursor::~CkuvPlatformScreenCursor() = default;

namespace {
CkuvCursorData *kuv_cursorTable[KuvCursorTableSize];
bool initialized = false;
CkuvMutex tableMutex;

CkuvCursorWrapper *systemCursorTable[KuvCursorTableSize];
bool systemTableReady = false;
} // namespace

// The initial reference belongs to whoever creates the data; for table entries that is the table,
// which gives it up in cleanup().
CkuvCursorData::CkuvCursorData(int shape) : ref(1), cshape(shape), hx(0), hy(0), handle(shape) {}

void CkuvCursorData::initialize()
{
    CkuvMutexLocker<CkuvMutex> l(&tableMutex);
    if (initialized)
        return;
    for (int i = 0; i < KuvCursorTableSize; ++i)
        kuv_cursorTable[i] = new CkuvCursorData(i);
    initialized = true;
}

void CkuvCursorData::cleanup()
{
    CkuvMutexLocker<CkuvMutex> l(&tableMutex);
    if (!initialized)
        return;
    for (int i = 0; i < KuvCursorTableSize; ++i) {
        // A cursor still holding the entry keeps it alive.
        if (--kuv_cursorTable[i]->ref == 0)
            delete kuv_cursorTable[i];
        kuv_cursorTable[i] = nullptr;
    }
    initialized = false;
}

CkuvCursor::CkuvCursor() : d(nullptr)
{
    // During startup, with no table yet, the cursor stays null and reports shape 0, hot spot
    // included as a default point.
    if (!initialized && CkuvApplicationPlus::startingUp())
        return;
    setShape(0);
}

CkuvCursor::CkuvCursor(int shape) : d(nullptr)
{
    setShape(shape);
}

CkuvCursor::CkuvCursor(const CkuvCursor &other) : d(other.d)
{
    if (d)
        ++d->ref;
}

CkuvCursor &CkuvCursor::operator=(const CkuvCursor &other)
{
    // The new data is counted before the old is released, so assigning a cursor to itself cannot
    // free what it is about to keep.
    if (other.d)
        ++other.d->ref;
    release();
    d = other.d;
    return *this;
}

CkuvCursor::~CkuvCursor()
{
    release();
}

void CkuvCursor::release()
{
    // The last holder deletes the data. After cleanup() has dropped the table's reference, that is
    // the last cursor still using the entry.
    if (d && --d->ref == 0)
        delete d;
    d = nullptr;
}

int CkuvCursor::shape() const { return d ? d->cshape : 0; }
CkuvPoint CkuvCursor::hotSpot() const { return d ? CkuvPoint(d->hx, d->hy) : CkuvPoint(); }
int CkuvCursor::handle() const { return d ? d->handle : 0; }

void CkuvCursor::setShape(int shape)
{
    CkuvCursorData::initialize();
    // Shapes outside 0 to 21 fall back to entry 0, so both -1 and 22 give the arrow.
    CkuvCursorData *c = (shape >= 0 && shape < KuvCursorTableSize) ? kuv_cursorTable[shape] : nullptr;
    if (!c)
        c = kuv_cursorTable[0];
    ++c->ref;
    release();
    d = c;
}

CkuvPoint CkuvCursor::pos()
{
    if (kuvServer)
        return kuvServer->lastPointerPosition();
    // Without a server the position comes from the two shared coordinates; if either is not set
    // up, a default point is returned.
    if (!kuv_last_x || !kuv_last_y)
        return CkuvPoint();
    return CkuvPoint(*kuv_last_x, *kuv_last_y);
}

// ---- server-side cursor images ----

CkuvCursorWrapper::CkuvCursorWrapper() : hx(0), hy(0) {}

void CkuvCursorWrapper::set(const kuint8 *data, const kuint8 *mask, int width, int height, int hotX, int hotY)
{
    hx = hotX;
    hy = hotY;
    // Reset before the early return below, so that empty or null input leaves no region from an
    // earlier image.
    rgn = CkuvRegion();
    if (width <= 0 || height <= 0 || !data || !mask) {
        img = CkuvImage();
        return;
    }
    img = CkuvImage(width, height, KUV::FormatArgb32);
    // Rows are padded to whole bytes: 16 pixels take 2 bytes, 20 take 3.
    const int row = (width + 7) / 8;
    CkuvVector<CkuvRect> runs;
    for (int y = 0; y < height; ++y) {
        kuint32 *line = reinterpret_cast<kuint32 *>(img.scanLine(y));
        int runStart = -1;
        // Runs one step past the last pixel, where m stays false, to close a run that touches the
        // right edge. With a width of 16 and mask bits 12 to 15 set, x = 16 appends a run of 4
        // starting at 12.
        for (int x = 0; x <= width; ++x) {
            bool m = false;
            if (x < width) {
                const bool dbit = (data[y * row + x / 8] >> (x % 8)) & 1;
                m = (mask[y * row + x / 8] >> (x % 8)) & 1;
                // Mask and data give black, mask alone white, data alone grey, neither
                // transparent. Bitmaps drawn by put() never give grey, since it sets the mask bit
                // for both colours.
                line[x] = dbit ? (m ? 0xFF000000u : 0xFFC3C3C3u) : (m ? 0xFFFFFFFFu : 0u);
            }
            if (m && runStart < 0)
                runStart = x;
            if (!m && runStart >= 0) {
                runs.append(CkuvRect(runStart, y, x - runStart, 1));
                runStart = -1;
            }
        }
    }
    img.markDirty();
    rgn.setRects(runs);
}

namespace {

struct Bitmap {
    int w, h, hx, hy;
    // The order matters: mask takes its size from data, so data must be constructed first.
    std::vector<kuint8> data, mask;
    Bitmap(int width, int height, int x, int y)
        : w(width), h(height), hx(x), hy(y), data(size_t((width + 7) / 8 * height)), mask(data.size())
    {
    }
    void put(int x, int y, bool black)
    {
        // Points outside are dropped, which lets line() draw outlines over the edge without
        // checking.
        if (x < 0 || y < 0 || x >= w || y >= h)
            return;
        const size_t i = size_t(y * ((w + 7) / 8) + x / 8);
        mask[i] |= kuint8(1 << (x % 8));
        if (black)
            data[i] |= kuint8(1 << (x % 8));
        else
            data[i] &= kuint8(~(1 << (x % 8)));
    }
    // A black line with a white outline.
    void line(int x0, int y0, int x1, int y1)
    {
        // One step per pixel along the longer axis, so the line has no gaps. From (0,0) to (7,11),
        // n is 11 and i = 5 gives (3,5) by integer division. A single point has n = 0, hence the
        // guards against dividing by it.
        const int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
        for (int pass = 0; pass < 2; ++pass)
            for (int i = 0; i <= n; ++i) {
                const int x = n ? x0 + (x1 - x0) * i / n : x0;
                const int y = n ? y0 + (y1 - y0) * i / n : y0;
                // The whole white outline goes down before any black, and it skips pixels that are
                // already black, so crossing lines do not cut into each other.
                if (pass == 0) {
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx)
                            if (!isBlack(x + dx, y + dy))
                                put(x + dx, y + dy, false);
                } else {
                    put(x, y, true);
                }
            }
    }
    bool isBlack(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= w || y >= h)
            return false;
        const size_t i = size_t(y * ((w + 7) / 8) + x / 8);
        return (data[i] >> (x % 8)) & 1;
    }
};

Bitmap makeBitmap(int id)
{
    switch (id) {
    case 0: { // arrow
        Bitmap b(16, 16, 0, 0);
        // Fills the head row by row, each a little wider: row 3 reaches x = 2, row 11 reaches x =
        // 7.
        for (int y = 0; y < 12; ++y)
            b.line(0, y, y * 2 / 3, y);
        b.line(0, 0, 7, 11);
        b.line(3, 10, 6, 15);
        return b;
    }
    case 1: { // up arrow
        Bitmap b(16, 16, 7, 0);
        b.line(7, 0, 7, 15);
        b.line(7, 0, 2, 5);
        b.line(7, 0, 12, 5);
        return b;
    }
    case 2: { // cross
        Bitmap b(16, 16, 7, 7);
        b.line(7, 1, 7, 13);
        b.line(1, 7, 13, 7);
        return b;
    }
    case 3:
    case 16: { // wait, busy: an hourglass
        // Both shapes share the drawing and differ in the hot spot: the centre for 3, the top left
        // corner for 16.
        Bitmap b(32, 32, id == 3 ? 15 : 0, id == 3 ? 15 : 0);
        b.line(8, 4, 23, 4);
        b.line(8, 27, 23, 27);
        b.line(8, 4, 23, 27);
        b.line(23, 4, 8, 27);
        return b;
    }
    case 4: { // I-beam
        Bitmap b(16, 16, 7, 7);
        b.line(7, 1, 7, 14);
        b.line(4, 1, 10, 1);
        b.line(4, 14, 10, 14);
        return b;
    }
    case 5: { // vertical size
        Bitmap b(16, 16, 7, 7);
        b.line(7, 1, 7, 13);
        b.line(7, 1, 4, 4);
        b.line(7, 1, 10, 4);
        b.line(7, 13, 4, 10);
        b.line(7, 13, 10, 10);
        return b;
    }
    case 6: { // horizontal size
        Bitmap b(16, 16, 7, 7);
        b.line(1, 7, 13, 7);
        b.line(1, 7, 4, 4);
        b.line(1, 7, 4, 10);
        b.line(13, 7, 10, 4);
        b.line(13, 7, 10, 10);
        return b;
    }
    case 7: { // backward diagonal
        Bitmap b(16, 16, 7, 7);
        b.line(2, 2, 12, 12);
        b.line(2, 2, 6, 2);
        b.line(2, 2, 2, 6);
        b.line(12, 12, 8, 12);
        b.line(12, 12, 12, 8);
        return b;
    }
    case 8: { // forward diagonal
        Bitmap b(16, 16, 7, 7);
        b.line(12, 2, 2, 12);
        b.line(12, 2, 8, 2);
        b.line(12, 2, 12, 6);
        b.line(2, 12, 6, 12);
        b.line(2, 12, 2, 8);
        return b;
    }
    case 9: { // size all
        Bitmap b(32, 32, 15, 15);
        b.line(15, 3, 15, 27);
        b.line(3, 15, 27, 15);
        return b;
    }
    case 10:
        // The zero size makes set() produce a null image and an empty region. The wrapper itself
        // still exists, so systemCursor() returns it instead of the arrow.
        return Bitmap(0, 0, 0, 0);
    case 11: { // vertical split
        Bitmap b(32, 32, 15, 15);
        b.line(4, 13, 27, 13);
        b.line(4, 17, 27, 17);
        b.line(15, 3, 15, 10);
        b.line(15, 20, 15, 27);
        return b;
    }
    case 12: { // horizontal split
        Bitmap b(32, 32, 15, 15);
        b.line(13, 4, 13, 27);
        b.line(17, 4, 17, 27);
        b.line(3, 15, 10, 15);
        b.line(20, 15, 27, 15);
        return b;
    }
    case 13: { // pointing hand
        Bitmap b(32, 32, 0, 0);
        b.line(0, 0, 0, 16);
        b.line(0, 16, 10, 16);
        b.line(0, 0, 10, 8);
        return b;
    }
    case 14: { // forbidden
        Bitmap b(20, 20, 10, 10);
        // A ring of 64 points with radius 8 around (10,10); a = 0 lands on (18,10). Coordinates
        // stay within 2 to 18, inside the 20 pixel square.
        for (int a = 0; a < 64; ++a) {
            const double t = a * 6.283185307179586 / 64;
            b.put(10 + int(8 * std::cos(t)), 10 + int(8 * std::sin(t)), true);
        }
        b.line(4, 4, 15, 15);
        return b;
    }
    case 15: { // what's this: arrow with a mark
        Bitmap b = makeBitmap(0);
        // Only the arrow's black pixels are copied to the larger bitmap, so its white outline is
        // left behind; the mark drawn next has one.
        Bitmap big(32, 32, 0, 0);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                if (b.isBlack(x, y))
                    big.put(x, y, true);
        big.line(20, 8, 26, 8);
        big.line(26, 8, 23, 14);
        big.line(23, 17, 23, 18);
        return big;
    }
    default:
        return Bitmap(0, 0, 0, 0);
    }
}

} // namespace

void CkuvCursorWrapper::createSystemCursor(int id)
{
    if (!systemTableReady) {
        std::memset(systemCursorTable, 0, sizeof systemCursorTable);
        systemTableReady = true;
    }
    // Each shape is drawn once and then kept. Ids 17 to 21 have a slot but no drawing, so their
    // slots stay null.
    if (id < 0 || id > KuvLastSystemCursor || systemCursorTable[id])
        return;
    Bitmap b = makeBitmap(id);
    CkuvCursorWrapper *c = new CkuvCursorWrapper;
    c->set(b.data.data(), b.mask.data(), b.w, b.h, b.hx, b.hy);
    systemCursorTable[id] = c;
}

CkuvCursorWrapper *CkuvCursorWrapper::systemCursor(int id)
{
    if (id >= 0 && id < KuvCursorTableSize) {
        createSystemCursor(id);
        if (systemCursorTable[id])
            return systemCursorTable[id];
    }
    // Reached for ids outside the table and for slots left null: the arrow stands in for both.
    createSystemCursor(0);
    return systemCursorTable[0];
}

void CkuvCursorWrapper::cleanupSystemCursors()
{
    if (!systemTableReady)
        return;
    // Pointers from systemCursor() end here. Nulling the slots through the reference makes a later
    // request draw the shape again.
    for (CkuvCursorWrapper *&c : systemCursorTable) {
        delete c;
        c = nullptr;
    }
}

} // namespace Zarvik
