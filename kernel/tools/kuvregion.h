/*
 * Declares a value type for pixel areas with set algebra, hit tests and conversion from rectangles
 * and paths. The compound operators change the region in place; the named forms such as united
 * work on a copy, and the binary operators forward to those. The cairo region sits behind a
 * private pointer, so users of the class need no cairo header unless they work with dataPtr.
 */
#pragma once
// An area of the integer plane made of rectangles, over a cairo region.
// Copies are deep.

#include "kernel/kuvvector.h"
#include "kernel/tools/kuvrect.h"

// Repeats cairo's own typedef, which C++ allows as long as both name the same type.
typedef struct _cairo_region cairo_region_t;

namespace Zarvik {

class CkuvPath;
struct CkuvRegionPrivate;

class KUV_EXPORT CkuvRegion {
public:
    // How a rectangle lies against a region.
    enum Overlap { OverlapIn = 0, OverlapOut = 1, OverlapPart = 2 };

    CkuvRegion();
    CkuvRegion(int x, int y, int w, int h);
    // Not explicit, so a rectangle converts to a region wherever one is expected.
    CkuvRegion(const CkuvRect &r);
    CkuvRegion(const CkuvVector<CkuvRect> &rects);
    CkuvRegion(const CkuvRegion &other);
    CkuvRegion &operator=(const CkuvRegion &other);
    ~CkuvRegion();

    // The null rectangle for an empty region.
    CkuvRect boundingRect() const;
    bool contains(const CkuvPoint &p) const;
    // Returns an Overlap value. Fully inside is 0, so the result must be compared with the
    // enumerators and not used as a truth value.
    int contains(const CkuvRect &r) const;
    bool intersects(const CkuvRegion &r) const;
    bool intersects(const CkuvRect &r) const;
    bool isEmpty() const;
    bool isNull() const { return isEmpty(); }
    bool operator==(const CkuvRegion &other) const;
    bool operator!=(const CkuvRegion &other) const { return !(*this == other); }
    int rectCount() const;
    CkuvVector<CkuvRect> rects() const;
    // Borrowed pointer: the caller must not destroy it, and changes made through it change this
    // region.
    cairo_region_t *dataPtr() const;

    CkuvRegion &operator+=(const CkuvRegion &r);
    CkuvRegion &operator+=(const CkuvRect &r);
    CkuvRegion &operator|=(const CkuvRegion &r) { return *this += r; }
    CkuvRegion &operator|=(const CkuvRect &r) { return *this += r; }
    CkuvRegion &operator&=(const CkuvRegion &r);
    CkuvRegion &operator&=(const CkuvRect &r);
    CkuvRegion &operator-=(const CkuvRegion &r);
    CkuvRegion &operator-=(const CkuvRect &r);
    CkuvRegion &operator^=(const CkuvRegion &r);
    CkuvRegion &operator^=(const CkuvRect &r);

    // The operator runs on a temporary copy and returns a reference to it, so the result is copied
    // out before the temporary dies. The other named forms below work the same way.
    CkuvRegion united(const CkuvRegion &r) const { return CkuvRegion(*this) += r; }
    CkuvRegion united(const CkuvRect &r) const { return CkuvRegion(*this) += r; }
    CkuvRegion operator+(const CkuvRegion &r) const { return united(r); }
    CkuvRegion operator+(const CkuvRect &r) const { return united(r); }
    CkuvRegion operator|(const CkuvRegion &r) const { return united(r); }
    CkuvRegion operator|(const CkuvRect &r) const { return united(r); }
    CkuvRegion intersected(const CkuvRegion &r) const { return CkuvRegion(*this) &= r; }
    CkuvRegion intersected(const CkuvRect &r) const { return CkuvRegion(*this) &= r; }
    CkuvRegion operator&(const CkuvRegion &r) const { return intersected(r); }
    CkuvRegion operator&(const CkuvRect &r) const { return intersected(r); }
    CkuvRegion subtracted(const CkuvRegion &r) const { return CkuvRegion(*this) -= r; }
    CkuvRegion subtracted(const CkuvRect &r) const { return CkuvRegion(*this) -= r; }
    CkuvRegion operator-(const CkuvRegion &r) const { return subtracted(r); }
    CkuvRegion operator-(const CkuvRect &r) const { return subtracted(r); }
    CkuvRegion xored(const CkuvRegion &r) const { return CkuvRegion(*this) ^= r; }
    CkuvRegion xored(const CkuvRect &r) const { return CkuvRegion(*this) ^= r; }
    CkuvRegion operator^(const CkuvRegion &r) const { return xored(r); }
    CkuvRegion operator^(const CkuvRect &r) const { return xored(r); }

    void translate(int dx, int dy);
    CkuvRegion translated(int dx, int dy) const
    {
        CkuvRegion r(*this);
        r.translate(dx, dy);
        return r;
    }

    // Replaces the whole area instead of adding to it.
    void setRects(const CkuvVector<CkuvRect> &rects);
    // A null array or a count of 0 or less keeps the region as it is.
    void setRects(const CkuvRect *rects, int count);
    // Adds the pixels whose centres the path covers under its fill rule.
    void addPath(const CkuvPath &path);

private:
    // Owned, and set by every constructor, so the methods use it without a null test.
    CkuvRegionPrivate *d;
};

} // namespace Zarvik
