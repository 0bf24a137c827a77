#pragma once
// Shared handle on a drawing surface for an accelerated display path. This
// system has no such path: a view never holds a surface, reports its size
// only, and painting it draws nothing.

#include "kernel/kuvglobal.h"
#include "kernel/tools/kuvimage.h"

#include <cairo.h>

namespace Zarvik {

struct CkuvSurfaceViewData;

class KUV_EXPORT CkuvSurfaceView {
public:
    CkuvSurfaceView(int width, int height);
    CkuvSurfaceView(const CkuvSurfaceView &other);
    CkuvSurfaceView &operator=(const CkuvSurfaceView &other);
    ~CkuvSurfaceView();

    cairo_surface_t *surface() const;
    int width() const;
    int height() const;

    void flush();
    void active() {}
    void swapBuffers() {}

    void ref();
    bool deref();
    bool isDetach() const;

    CkuvImage toImage() const { return CkuvImage(); }

private:
    CkuvSurfaceViewData *d;
};

} // namespace Zarvik
