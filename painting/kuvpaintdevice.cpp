/*
 * Stores what a painter needs when it is opened: the target, origin, clip region and font. The
 * setters write into a private data block and the getters read it back; nothing is drawn here.
 * Image, surface and view are held side by side, and setting one leaves the others as they were.
 * CkuvPainter looks at the image first and takes the cairo surface when there is none.
 */
#include "painting/kuvpaintdevice.h"

namespace Zarvik {

struct CkuvPaintDeviceData {
    // The targets are plain pointers that are not released here, so they must outlive their use
    // through the device.
    const CkuvImage *image = nullptr;
    const CkuvSurfaceView *view = nullptr;
    cairo_surface_t *surface = nullptr;
    cairo_device_t *device = nullptr;
    CkuvRegion clip;
    kint32 x = 0;
    kint32 y = 0;
    CkuvFont font;
};

CkuvPaintDevice::CkuvPaintDevice() : d(new CkuvPaintDeviceData) {}

CkuvPaintDevice::CkuvPaintDevice(cairo_surface_t *surface, cairo_device_t *device) : CkuvPaintDevice()
{
    setPaintDevice(surface, device);
}

CkuvPaintDevice::CkuvPaintDevice(CkuvImage *image) : CkuvPaintDevice() { d->image = image; }

CkuvPaintDevice::CkuvPaintDevice(CkuvSurfaceView *view) : CkuvPaintDevice() { d->view = view; }

// A copy gets its own data block but points to the same targets, so changing its origin or clip
// leaves the source device alone.
CkuvPaintDevice::CkuvPaintDevice(const CkuvPaintDevice &other) : d(new CkuvPaintDeviceData(*other.d)) {}

CkuvPaintDevice &CkuvPaintDevice::operator=(const CkuvPaintDevice &other)
{
    if (&other != this)
        *d = *other.d;
    return *this;
}

CkuvPaintDevice::~CkuvPaintDevice() { delete d; }

void CkuvPaintDevice::setPaintDevice(CkuvImage *image) { d->image = image; }

void CkuvPaintDevice::setPaintDevice(cairo_surface_t *surface, cairo_device_t *device)
{
    d->surface = surface;
    d->device = device;
}

void CkuvPaintDevice::setPaintDevice(CkuvSurfaceView *view) { d->view = view; }

void CkuvPaintDevice::setFont(const CkuvFont &font) { d->font = font; }
void CkuvPaintDevice::setClipRegion(const CkuvRegion &clip) { d->clip = clip; }

void CkuvPaintDevice::setOrigin(const CkuvPoint &origin)
{
    d->x = origin.x();
    d->y = origin.y();
}

// Replaces the image, origin and clip together, and keeps the font. A null image lets a painter
// fall back to the cairo surface.
void CkuvPaintDevice::setRedirected(const CkuvImage *image, const CkuvPoint &origin, const CkuvRegion &clip)
{
    d->image = image;
    setOrigin(origin);
    d->clip = clip;
}

void CkuvPaintDevice::setRedirected(const CkuvSurfaceView *view, const CkuvPoint &origin, const CkuvRegion &clip)
{
    d->view = view;
    setOrigin(origin);
    d->clip = clip;
}

void CkuvPaintDevice::setRedirected(cairo_surface_t *surface, cairo_device_t *device, const CkuvPoint &origin,
                                    const CkuvRegion &clip)
{
    setPaintDevice(surface, device);
    setOrigin(origin);
    d->clip = clip;
}

const CkuvImage *CkuvPaintDevice::paintDevice() const { return d->image; }
const CkuvSurfaceView *CkuvPaintDevice::paintEGLDevice() const { return d->view; }
cairo_surface_t *CkuvPaintDevice::cairoSurface() const { return d->surface; }
cairo_device_t *CkuvPaintDevice::cairoDevice() const { return d->device; }
const CkuvFont &CkuvPaintDevice::font() const { return d->font; }
const CkuvRegion &CkuvPaintDevice::clipRegion() const { return d->clip; }
CkuvPoint CkuvPaintDevice::origin() const { return CkuvPoint(d->x, d->y); }

} // namespace Zarvik
