#pragma once
// An image shown at several sizes, in four modes and two states. Copies share
// one engine: an image added through one copy is seen by all. GUI thread only
// (the count is atomic, the serial counter is not).

#include "kernel/kuvglobal.h"
#include "kernel/tools/kuvimage.h"
#include "kernel/tools/kuvrect.h"
#include "kernel/tools/kuvsize.h"

#include <string>

namespace Zarvik {

class CkuvIconEngine;
class CkuvPainter;
struct CkuvIconPrivate;

class KUV_EXPORT CkuvIcon {
public:
    enum Mode { Normal = 0, Disabled = 1, Active = 2, Selected = 3 };
    enum State { On = 0, Off = 1 };

    CkuvIcon();
    explicit CkuvIcon(const std::string &fileName);
    CkuvIcon(const CkuvImage &image);
    // Takes ownership of the engine.
    explicit CkuvIcon(CkuvIconEngine *engine);
    CkuvIcon(const CkuvIcon &other);
    CkuvIcon &operator=(const CkuvIcon &other);
    ~CkuvIcon();

    void addPixmap(const CkuvImage &image, Mode mode = Normal, State state = Off);
    // The file is read when an image of it is first needed.
    void addFile(const std::string &fileName, const CkuvSize &size = CkuvSize(), Mode mode = Normal,
                 State state = Off);

    CkuvImage pixmap(const CkuvSize &size, Mode mode = Normal, State state = Off) const;
    CkuvSize actualSize(const CkuvSize &size, Mode mode = Normal, State state = Off) const;
    // Draws the icon at its actual size for rect, placed by the alignment flags.
    void paint(CkuvPainter *painter, const CkuvRect &rect, int alignment = 0x84, Mode mode = Normal,
               State state = Off) const;

    bool isNull() const { return d == nullptr; }
    bool isDetached() const;
    int serialNumber() const;

private:
    void ensureEngine();
    void release();
    CkuvIconPrivate *d;
};

} // namespace Zarvik
