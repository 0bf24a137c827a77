#pragma once
// What a painter is opened on: a target (image, raw cairo surface or surface
// view) with the origin, clip region and font every painter on it starts
// with. Widgets derive from it as a second, non-polymorphic base.

#include "kernel/kuvglobal.h"
#include "kernel/tools/kuvfont.h"
#include "kernel/tools/kuvimage.h"
#include "kernel/tools/kuvpoint.h"
#include "kernel/tools/kuvregion.h"

#include <cairo.h>

namespace Zarvik {

class CkuvSurfaceView;
struct CkuvPaintDeviceData;

class KUV_EXPORT CkuvPaintDevice {
public:
    CkuvPaintDevice();
    CkuvPaintDevice(cairo_surface_t *surface, cairo_device_t *device);
    explicit CkuvPaintDevice(CkuvImage *image);
    explicit CkuvPaintDevice(CkuvSurfaceView *view);
    CkuvPaintDevice(const CkuvPaintDevice &other);
    CkuvPaintDevice &operator=(const CkuvPaintDevice &other);
    ~CkuvPaintDevice();

    void setPaintDevice(CkuvImage *image);
    void setPaintDevice(cairo_surface_t *surface, cairo_device_t *device);
    void setPaintDevice(CkuvSurfaceView *view);

    void setFont(const CkuvFont &font);
    void setClipRegion(const CkuvRegion &clip);
    void setOrigin(const CkuvPoint &origin);

    void setRedirected(const CkuvImage *image, const CkuvPoint &origin, const CkuvRegion &clip);
    void setRedirected(const CkuvSurfaceView *view, const CkuvPoint &origin, const CkuvRegion &clip);
    void setRedirected(cairo_surface_t *surface, cairo_device_t *device, const CkuvPoint &origin,
                       const CkuvRegion &clip);

    const CkuvImage *paintDevice() const;
    const CkuvSurfaceView *paintEGLDevice() const;
    // There is no accelerated display path on this system.
    bool isSupportEGL() const { return false; }

    cairo_surface_t *cairoSurface() const;
    cairo_device_t *cairoDevice() const;
    const CkuvFont &font() const;
    const CkuvRegion &clipRegion() const;
    CkuvPoint origin() const;

private:
    CkuvPaintDeviceData *d;
};

} // namespace Zarvik
