#pragma once
// What an icon asks of the source of its images.

#include "window/kuvicon.h"

#include <string>

namespace Zarvik {

class KUV_EXPORT CkuvIconEngine {
public:
    virtual ~CkuvIconEngine();

    virtual void paint(CkuvPainter *painter, const CkuvRect &rect, CkuvIcon::Mode mode, CkuvIcon::State state) = 0;
    // The requested size.
    virtual CkuvSize actualSize(const CkuvSize &size, CkuvIcon::Mode mode, CkuvIcon::State state);
    // An image of the requested size drawn by paint().
    virtual CkuvImage pixmap(const CkuvSize &size, CkuvIcon::Mode mode, CkuvIcon::State state);
    virtual void addPixmap(const CkuvImage &image, CkuvIcon::Mode mode, CkuvIcon::State state);
    virtual void addFile(const std::string &fileName, const CkuvSize &size, CkuvIcon::Mode mode,
                         CkuvIcon::State state);
};

} // namespace Zarvik
