/*
 * Wraps a cairo region as a value type for integer areas. Rectangles pass through toCairo and
 * fromCairo, which convert between inclusive corners and an origin with an extent, and the set
 * operations then change the held region in place. A path takes a longer route: addPath draws it
 * tile by tile on a scratch surface, collectRuns turns the covered pixels into one-row rectangles,
 * and their union is merged into the region. Code that replaces the held region builds the new one
 * first and then destroys the old one.
 */
#include "kernel/tools/kuvregion.h"
#include "kernel/tools/kuvcairopath_p.h"
#include "kernel/tools/kuvgeometryvariant_p.h"
#include "kernel/tools/kuvpath.h"

#include <cairo.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace Zarvik {

// Sole owner of one cairo region reference. Copying is deleted because two owners would destroy
// the same region twice; code that swaps the pointer must destroy the old region itself.
struct CkuvRegionPrivate {
    explicit CkuvRegionPrivate(cairo_region_t *r) : region(r) {}
    ~CkuvRegionPrivate() { cairo_region_destroy(region); }
    CkuvRegionPrivate(const CkuvRegionPrivate &) = delete;
    CkuvRegionPrivate &operator=(const CkuvRegionPrivate &) = delete;
    cairo_region_t *region;
};

// Appends the path to whatever cr already holds, under its current matrix. It neither starts a new
// path nor fills, so the caller does both, as addPath shows.
void kuvTraceCairoPath(cairo_t *cr, const CkuvPath &path)
{
    const int n = path.elementCount();
    for (int i = 0; i < n;) {
        const CkuvPathData::Element &e = path.elementAt(i);
        if (e.type == CkuvPathData::MoveToElement) {
            cairo_move_to(cr, e.x, e.y);
            ++i;
        } else if (e.type == CkuvPathData::LineToElement) {
            cairo_line_to(cr, e.x, e.y);
            ++i;
        } else if (e.type == CkuvPathData::CurveToElement && i + 2 < n) {
            // A curve takes three consecutive elements: the first control point sits in the
            // CurveToElement itself, then come the second control point and the end point.
            const CkuvPathData::Element &c2 = path.elementAt(i + 1), &end = path.elementAt(i + 2);
            cairo_curve_to(cr, e.x, e.y, c2.x, c2.y, end.x, end.y);
            i += 3;
        } else {
            // Steps over an element that starts nothing drawable, such as a curve with fewer than
            // two elements after it, so the loop still advances.
            ++i;
        }
    }
}

namespace {

// A negative extent (an unnormalised rectangle) covers nothing; cairo is given
// an empty rectangle rather than an invalid one. Extents are worked out in 64
// bits and kept inside the int range cairo stores.
inline int clampedExtent(long long extent)
{
    return int(std::min<long long>(std::max<long long>(extent, 0), INT_MAX));
}

// Takes the extents in 64 bits so that callers can pass a difference of two ints without overflow
// before the clamp.
inline cairo_rectangle_int_t cairoRect(int x, int y, long long w, long long h)
{
    return cairo_rectangle_int_t{x, y, clampedExtent(w), clampedExtent(h)};
}

// Corners are inclusive, hence the + 1: left 0 and right 9 give a width of 10, and right = left -
// 1 gives 0.
inline cairo_rectangle_int_t toCairo(const CkuvRect &r)
{
    return cairoRect(r.left(), r.top(), (long long)r.right() - r.left() + 1, (long long)r.bottom() - r.top() + 1);
}

// Inverse of toCairo: x 0 with width 10 gives right 9. The far corner is summed in 64 bits and
// capped at INT_MAX.
inline CkuvRect fromCairo(const cairo_rectangle_int_t &r)
{
    return CkuvRect::fromCoords(r.x, r.y, int(std::min<long long>((long long)r.x + r.width - 1, INT_MAX)),
                                int(std::min<long long>((long long)r.y + r.height - 1, INT_MAX)));
}

// The caller owns the returned region. The rectangles may overlap, since cairo forms their union.
cairo_region_t *regionFromRects(const CkuvRect *rects, int count)
{
    std::vector<cairo_rectangle_int_t> converted(std::size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
        converted[std::size_t(i)] = toCairo(rects[i]);
    return cairo_region_create_rectangles(converted.data(), count);
}

// Path rasterisation works in tiles of at most kTileArea pixels (and sides
// cairo accepts) so that the scratch surface stays small whatever the path's
// size; paths covering more than kMaxPathPixels pixels are refused.
const double kTileArea = double(1 << 20);
// At this width a tile is 64 rows high, as 1048576 / 16384 = 64.
const double kTileMaxSide = 16384;
// 67108864 pixels, for example 8192 x 8192, which still passes because only a larger area is
// refused. The area is that of the bounding box, not of the pixels covered.
const double kMaxPathPixels = double(1 << 26);
// Coordinates a region can hold with room for width and height.
const double kCoordLimit = double(INT_MAX / 2);

// Appends one rectangle per run of covered pixels of the tile at (ox, oy).
void collectRuns(cairo_surface_t *surface, int w, int h, int ox, int oy, std::vector<cairo_rectangle_int_t> *out)
{
    // Pending drawing must reach the image memory before its bytes are read directly.
    cairo_surface_flush(surface);
    const unsigned char *data = cairo_image_surface_get_data(surface);
    // Rows are stride bytes apart, which may be more than the surface width because cairo pads
    // them.
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < h; ++y) {
        const unsigned char *row = data + std::size_t(y) * std::size_t(stride);
        for (int x = 0; x < w;) {
            if (!row[x]) {
                ++x;
                continue;
            }
            // A row of 0 1 1 0 1 yields two runs, start 1 with width 2 and start 4 with width 1;
            // ox and oy move them back to region coordinates.
            const int start = x;
            while (x < w && row[x])
                ++x;
            out->push_back(cairo_rectangle_int_t{ox + start, oy + y, x - start, 1});
        }
    }
}

} // namespace

CkuvRegion::CkuvRegion() : d(new CkuvRegionPrivate(cairo_region_create())) {}

// A negative width or height is clamped to 0 and so gives an empty region.
CkuvRegion::CkuvRegion(int x, int y, int w, int h)
{
    const cairo_rectangle_int_t r = cairoRect(x, y, w, h);
    d = new CkuvRegionPrivate(cairo_region_create_rectangle(&r));
}

CkuvRegion::CkuvRegion(const CkuvRect &r)
{
    const cairo_rectangle_int_t c = toCairo(r);
    d = new CkuvRegionPrivate(cairo_region_create_rectangle(&c));
}

CkuvRegion::CkuvRegion(const CkuvVector<CkuvRect> &rects)
    : d(new CkuvRegionPrivate(regionFromRects(rects.constData(), rects.size())))
{
}

CkuvRegion::CkuvRegion(const CkuvRegion &other) : d(new CkuvRegionPrivate(cairo_region_copy(other.d->region))) {}

CkuvRegion &CkuvRegion::operator=(const CkuvRegion &other)
{
    if (this != &other) {
        // The copy is taken before the old region goes, and d itself stays, so only the pointer
        // inside it changes.
        cairo_region_t *copy = cairo_region_copy(other.d->region);
        cairo_region_destroy(d->region);
        d->region = copy;
    }
    return *this;
}

CkuvRegion::~CkuvRegion()
{
    delete d;
}

CkuvRect CkuvRegion::boundingRect() const
{
    if (cairo_region_is_empty(d->region))
        return CkuvRect();
    cairo_rectangle_int_t r;
    cairo_region_get_extents(d->region, &r);
    return fromCairo(r);
}

bool CkuvRegion::contains(const CkuvPoint &p) const
{
    return cairo_region_contains_point(d->region, p.x(), p.y());
}

// Returns cairo's overlap value as an int, matching the Overlap enumerators.
int CkuvRegion::contains(const CkuvRect &r) const
{
    const cairo_rectangle_int_t c = toCairo(r);
    return int(cairo_region_contains_rectangle(d->region, &c));
}

// Computes the whole intersection in a temporary region, so it costs a deep copy. Areas that only
// touch along an edge share no pixel and do not intersect.
bool CkuvRegion::intersects(const CkuvRegion &r) const
{
    return !intersected(r).isEmpty();
}

bool CkuvRegion::intersects(const CkuvRect &r) const
{
    return !intersected(r).isEmpty();
}

bool CkuvRegion::isEmpty() const
{
    return cairo_region_is_empty(d->region);
}

bool CkuvRegion::operator==(const CkuvRegion &other) const
{
    return cairo_region_equal(d->region, other.d->region);
}

// Counts the rectangles cairo splits the area into, which can differ from the number passed in,
// since overlapping or adjoining ones may be merged or cut.
int CkuvRegion::rectCount() const
{
    return cairo_region_num_rectangles(d->region);
}

CkuvVector<CkuvRect> CkuvRegion::rects() const
{
    const int n = cairo_region_num_rectangles(d->region);
    CkuvVector<CkuvRect> out(n);
    CkuvRect *o = out.data();
    for (int i = 0; i < n; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(d->region, i, &r);
        o[i] = fromCairo(r);
    }
    return out;
}

// The region keeps ownership. Assignment and setRects destroy the region behind this pointer, so
// it must not be held across them.
cairo_region_t *CkuvRegion::dataPtr() const
{
    return d->region;
}

// Defines the region and the rectangle overload of one compound operator. CALL is pasted into both
// cairo names, so union yields cairo_region_union and cairo_region_union_rectangle.
#define KUV_REGION_OPERATION(OP, CALL)                               \
    CkuvRegion &CkuvRegion::operator OP(const CkuvRegion &r)         \
    {                                                                \
        cairo_region_##CALL(d->region, r.d->region);                 \
        return *this;                                                \
    }                                                                \
    CkuvRegion &CkuvRegion::operator OP(const CkuvRect &r)           \
    {                                                                \
        const cairo_rectangle_int_t c = toCairo(r);                  \
        cairo_region_##CALL##_rectangle(d->region, &c);              \
        return *this;                                                \
    }

KUV_REGION_OPERATION(+=, union)
KUV_REGION_OPERATION(&=, intersect)
KUV_REGION_OPERATION(-=, subtract)
KUV_REGION_OPERATION(^=, xor)

#undef KUV_REGION_OPERATION

void CkuvRegion::translate(int dx, int dy)
{
    cairo_region_translate(d->region, dx, dy);
}

// An empty vector empties the region, unlike a zero count in the pointer overload.
void CkuvRegion::setRects(const CkuvVector<CkuvRect> &rects)
{
    cairo_region_t *r = regionFromRects(rects.constData(), rects.size());
    cairo_region_destroy(d->region);
    d->region = r;
}

void CkuvRegion::setRects(const CkuvRect *rects, int count)
{
    if (!rects || count <= 0)
        return;
    cairo_region_t *r = regionFromRects(rects, count);
    cairo_region_destroy(d->region);
    d->region = r;
}

void CkuvRegion::addPath(const CkuvPath &path)
{
    const CkuvRectF b = path.boundingRect();
    // Bounds are rounded outwards to whole pixels: x from 0.4 to 2.1 becomes 0 to 3.
    const double left = std::floor(b.x()), top = std::floor(b.y());
    const double right = std::ceil(b.x() + b.width()), bottom = std::ceil(b.y() + b.height());
    // Written as a negated conjunction so that a NaN bound, which fails every comparison, is
    // refused too.
    if (!(left >= -kCoordLimit && top >= -kCoordLimit && right <= kCoordLimit && bottom <= kCoordLimit)) {
        kuvDebug("CkuvRegion::addPath: path bounds outside the integer plane");
        return;
    }
    const double width = right - left, height = bottom - top;
    if (width <= 0 || height <= 0)
        return;
    if (width * height > kMaxPathPixels) {
        kuvDebug("CkuvRegion::addPath: path of %.0f x %.0f pixels is too large", width, height);
        return;
    }
    const int tw = int(std::min(width, kTileMaxSide));
    // The height fills the rest of the tile's area: a path of 1000 x 5000 pixels gets tiles of
    // 1000 x 1048, four full rows of them and a last one of 808.
    const int th = int(std::min(height, std::max(1.0, std::floor(kTileArea / tw))));
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_A8, tw, th);
    cairo_t *cr = cairo_create(surface);
    // On failure the region is left unchanged. Both objects are still destroyed, which cairo
    // permits for objects in an error state.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS || cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        return;
    }
    // Without antialiasing a pixel is either fully covered or untouched, so the nonzero test in
    // collectRuns does not pick up pixels the edge merely grazes.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_fill_rule(cr, path.fillRule() == CkuvPathData::WindingFill ? CAIRO_FILL_RULE_WINDING
                                                                          : CAIRO_FILL_RULE_EVEN_ODD);
    std::vector<cairo_rectangle_int_t> runs;
    // The casts are exact, since the bounds are already whole numbers within kCoordLimit.
    const int x0 = int(left), y0 = int(top), x1 = int(right), y1 = int(bottom);
    for (int ty = y0; ty < y1; ty += th) {
        for (int tx = x0; tx < x1; tx += tw) {
            // The tile's origin is the surface's origin.
            cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
            // The surface is reused, so coverage left by the previous tile has to be wiped or it
            // would be collected again.
            cairo_paint(cr);
            cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
            // Resets the matrix first, because cairo_translate adds to the current one and the
            // offsets of earlier tiles would pile up.
            cairo_identity_matrix(cr);
            cairo_translate(cr, -double(tx), -double(ty));
            cairo_new_path(cr);
            kuvTraceCairoPath(cr, path);
            cairo_fill(cr);
            // The last tile of a row or column may reach past the bounds, so only the part inside
            // them is scanned.
            collectRuns(surface, std::min(tw, x1 - tx), std::min(th, y1 - ty), tx, ty, &runs);
        }
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    if (runs.empty())
        return;
    // The pixel cap keeps the number of runs at or below 67108864, so it fits an int.
    cairo_region_t *covered = cairo_region_create_rectangles(runs.data(), int(runs.size()));
    cairo_region_union(d->region, covered);
    cairo_region_destroy(covered);
}

KUV_GEOMETRY_VARIANT(CkuvRegion, region, Region, CkuvVariant::Region)

} // namespace Zarvik
