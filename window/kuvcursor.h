#pragma once
// Cursors: the shared value that widgets hold (a shape id that is also its
// handle), the server-side cursor image, and the software screen cursor.

#include "kernel/kuvglobal.h"
#include "kernel/tools/kuvimage.h"
#include "kernel/tools/kuvregion.h"

#include <atomic>

namespace Zarvik {

struct KUV_EXPORT CkuvCursorData {
    explicit CkuvCursorData(int shape = 0);
    std::atomic<int> ref;
    int cshape;
    kuint16 hx;
    kuint16 hy;
    int handle;

    static void initialize();
    static void cleanup();
    static void update() { initialize(); }
    static void setImage(const CkuvImage &, const CkuvImage &, int, int) { initialize(); }
};

enum { KuvCursorTableSize = 22, KuvBlankCursor = 10, KuvLastSystemCursor = 16 };

} // namespace Zarvik

namespace KUV {

// Standard cursor shapes; the number is the cursor's handle. Forms name them.
enum CursorShape {
    ArrowCursor = 0,
    UpArrowCursor = 1,
    CrossCursor = 2,
    WaitCursor = 3,
    IBeamCursor = 4,
    SizeVerCursor = 5,
    SizeHorCursor = 6,
    SizeBDiagCursor = 7,
    SizeFDiagCursor = 8,
    SizeAllCursor = 9,
    BlankCursor = 10,
    SplitVCursor = 11,
    SplitHCursor = 12,
    PointingHandCursor = 13,
    ForbiddenCursor = 14,
    WhatsThisCursor = 15,
    BusyCursor = 16,
    LastCursor = 21
};

} // namespace KUV

namespace Zarvik {

typedef KUV::CursorShape CkuvCursorShape;

class KUV_EXPORT CkuvCursor {
public:
    CkuvCursor();
    explicit CkuvCursor(int shape);
    CkuvCursor(KUV::CursorShape shape) : CkuvCursor(int(shape)) {}
    CkuvCursor(const CkuvCursor &other);
    CkuvCursor &operator=(const CkuvCursor &other);
    ~CkuvCursor();

    int shape() const;
    CkuvPoint hotSpot() const;
    int handle() const;
    void setShape(int shape);
    bool isNull() const { return !d; }

    static CkuvPoint pos();
    static void setPos(int, int) {}

    // Count of the shared data, for checking the sharing.
    int refCount() const { return d ? d->ref.load() : 0; }

private:
    void release();
    CkuvCursorData *d;
};

class KUV_EXPORT CkuvCursorWrapper {
public:
    CkuvCursorWrapper();
    // data and mask are 1-bit rows of (width + 7) / 8 bytes, bit 0 leftmost.
    void set(const kuint8 *data, const kuint8 *mask, int width, int height, int hotX, int hotY);

    int hotX() const { return hx; }
    int hotY() const { return hy; }
    const CkuvImage &image() const { return img; }
    const CkuvRegion &region() const { return rgn; }

    static void createSystemCursor(int id);
    static CkuvCursorWrapper *systemCursor(int id);
    static void createDrapShadow(int, int) {}
    static void cleanupSystemCursors();

private:
    int hx;
    int hy;
    CkuvImage img;
    CkuvRegion rgn;
};

// Software screen cursor; this base draws nothing.
class KUV_EXPORT CkuvPlatformScreenCursor {
public:
    virtual ~CkuvPlatformScreenCursor();
    virtual void init(void *, bool) {}
    virtual void set(const CkuvImage &, int, int) {}
    virtual void move(int, int) {}
    virtual void show() {}
    virtual void hide() {}
    virtual bool restoreUnder(const CkuvRect &) { return true; }
    virtual void saveUnder() {}
    virtual void drawCursor() {}
};

extern KUV_EXPORT CkuvPlatformScreenCursor *kuv_screencursor;
extern KUV_EXPORT kuint8 kuv_sw_cursor;

} // namespace Zarvik
