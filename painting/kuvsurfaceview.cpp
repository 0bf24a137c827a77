/*
 * Implements a size-only view whose copies share one heap record through an atomic count.
 * Construction, copying and assignment take a hold; destruction and assignment give one up, and
 * the view that drops the last hold deletes the record.
 */
#include "painting/kuvsurfaceview.h"

#include <atomic>

namespace Zarvik {

struct CkuvSurfaceViewData {
    cairo_surface_t *surface = nullptr;
    void *handle = nullptr;
    int width = 0;
    int height = 0;
    // Starts at one for the view that creates the record, so that constructor must not call ref().
    std::atomic<int> count{1};
};

CkuvSurfaceView::CkuvSurfaceView(int width, int height) : d(new CkuvSurfaceViewData)
{
    d->width = width;
    d->height = height;
}

CkuvSurfaceView::CkuvSurfaceView(const CkuvSurfaceView &other) : d(other.d)
{
    ref();
}

CkuvSurfaceView &CkuvSurfaceView::operator=(const CkuvSurfaceView &other)
{
    // The new record is held before the old one is let go; views that already share a record skip
    // both steps, which covers self-assignment.
    if (other.d != d) {
        other.d->count.fetch_add(1);
        if (!deref())
            delete d;
        d = other.d;
    }
    return *this;
}

CkuvSurfaceView::~CkuvSurfaceView()
{
    if (!deref())
        delete d;
}

cairo_surface_t *CkuvSurfaceView::surface() const { return d->surface; }
int CkuvSurfaceView::width() const { return d->width; }
int CkuvSurfaceView::height() const { return d->height; }

void CkuvSurfaceView::flush()
{
    // The surface starts null and nothing here sets it, so cairo is called only behind this check.
    if (d->surface)
        cairo_surface_flush(d->surface);
}

void CkuvSurfaceView::ref() { d->count.fetch_add(1); }

// False once the last holder has let go; the caller then frees the record.
bool CkuvSurfaceView::deref() { return d->count.fetch_sub(1) != 1; }

bool CkuvSurfaceView::isDetach() const { return d->count.load() == 1; }

} // namespace Zarvik
