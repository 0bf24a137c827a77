/*
 * Works out containment, overlap, intersection and union for integer and floating-point
 * rectangles, and rounds the latter to integers. These tests and set operations first pass their
 * operands through edges(), which turns negative extents round so that left comes before right and
 * top before bottom. Integer edges are inclusive, so rectangles sharing one column or row overlap;
 * floating-point ones must share some area. The set operations deal with null operands before
 * combining edges.
 */
#include "kernel/tools/kuvrect.h"
#include "kernel/tools/kuvgeometryvariant_p.h"

#include <algorithm>
#include <cmath>

namespace Zarvik {

namespace {

// Edges of a possibly unnormalised rectangle.
struct Edges {
    int left, top, right, bottom;
};

// Swaps a pair of edges only when the width or height is below 0. A zero width stays as it is:
// left 5 and right 4 are kept, while left 5 and right 2, a width of -2, become 2 and 5.
Edges edges(const CkuvRect &r)
{
    Edges e;
    if (r.right() - r.left() + 1 >= 0) {
        e.left = r.left();
        e.right = r.right();
    } else {
        e.left = r.right();
        e.right = r.left();
    }
    if (r.bottom() - r.top() + 1 >= 0) {
        e.top = r.top();
        e.bottom = r.bottom();
    } else {
        e.top = r.bottom();
        e.bottom = r.top();
    }
    return e;
}

struct EdgesF {
    double left, top, right, bottom;
};

EdgesF edges(const CkuvRectF &r)
{
    EdgesF e;
    e.left = r.width() >= 0 ? r.x() : r.x() + r.width();
    e.right = r.width() >= 0 ? r.x() + r.width() : r.x();
    e.top = r.height() >= 0 ? r.y() : r.y() + r.height();
    e.bottom = r.height() >= 0 ? r.y() + r.height() : r.y();
    return e;
}

// The edges are ordered by now, so only a zero extent counts as empty, not a negative one.
bool emptyF(const EdgesF &e)
{
    return e.left == e.right || e.top == e.bottom;
}

} // namespace

CkuvRect::~CkuvRect() = default;

bool CkuvRect::contains(const CkuvPoint &p, bool proper) const
{
    const Edges e = edges(*this);
    if (proper)
        return e.left < p.x() && p.x() < e.right && e.top < p.y() && p.y() < e.bottom;
    return e.left <= p.x() && p.x() <= e.right && e.top <= p.y() && p.y() <= e.bottom;
}

bool CkuvRect::contains(const CkuvRect &r, bool proper) const
{
    if (isNull() || r.isNull())
        return false;
    const Edges a = edges(*this);
    const Edges b = edges(r);
    if (proper)
        return !(b.left <= a.left || b.right >= a.right) && !(b.top <= a.top || b.bottom >= a.bottom);
    return !(b.left < a.left || b.right > a.right) && !(b.top < a.top || b.bottom > a.bottom);
}

bool CkuvRect::intersects(const CkuvRect &r) const
{
    if (isNull() || r.isNull())
        return false;
    const Edges a = edges(*this);
    const Edges b = edges(r);
    // Edges 0 to 4 and 4 to 8 share column 4 and overlap; 0 to 4 and 5 to 8 do not.
    return !(a.left > b.right || b.left > a.right || a.top > b.bottom || b.top > a.bottom);
}

CkuvRect CkuvRect::normalized() const
{
    CkuvRect r;
    // Exchanges the stored edges rather than negating the extent: x1 5 and x2 2, width -2, become
    // 2 and 5, width 4.
    if (x2 < x1 - 1) {
        r.x1 = x2;
        r.x2 = x1;
    } else {
        r.x1 = x1;
        r.x2 = x2;
    }
    if (y2 < y1 - 1) {
        r.y1 = y2;
        r.y2 = y1;
    } else {
        r.y1 = y1;
        r.y2 = y2;
    }
    return r;
}

CkuvRect CkuvRect::visualRect() const
{
    if (x1 > x2 || y1 > y2)
        return CkuvRect();
    // Cuts off the part at negative coordinates: left -3 and right 5 become 0 and 5.
    return fromCoords(std::max(x1, 0), std::max(y1, 0), std::max(x2, 0), std::max(y2, 0));
}

CkuvRect CkuvRect::operator&(const CkuvRect &r) const
{
    if (isNull() || r.isNull())
        return CkuvRect();
    const Edges a = edges(*this);
    const Edges b = edges(r);
    if (a.right < b.left || b.right < a.left || a.bottom < b.top || b.bottom < a.top)
        return CkuvRect();
    return fromCoords(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                      std::min(a.bottom, b.bottom));
}

CkuvRect CkuvRect::operator|(const CkuvRect &r) const
{
    // A null side is skipped, so uniting with a default rectangle does not stretch the result to
    // the origin.
    if (isNull())
        return r;
    if (r.isNull())
        return *this;
    const Edges a = edges(*this);
    const Edges b = edges(r);
    return fromCoords(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                      std::max(a.bottom, b.bottom));
}

CkuvRectF::~CkuvRectF() = default;

bool CkuvRectF::contains(const CkuvPointF &p) const
{
    const EdgesF e = edges(*this);
    if (emptyF(e))
        return false;
    return e.left <= p.x() && p.x() <= e.right && e.top <= p.y() && p.y() <= e.bottom;
}

bool CkuvRectF::contains(const CkuvRectF &r) const
{
    const EdgesF a = edges(*this);
    const EdgesF b = edges(r);
    if (emptyF(a) || emptyF(b))
        return false;
    return a.left <= b.left && b.right <= a.right && a.top <= b.top && b.bottom <= a.bottom;
}

bool CkuvRectF::intersects(const CkuvRectF &r) const
{
    const EdgesF a = edges(*this);
    const EdgesF b = edges(r);
    if (emptyF(a) || emptyF(b))
        return false;
    // Uses >= so that touching is not overlapping: 0 to 4 and 4 to 8 do not intersect. operator&
    // relies on this test before it subtracts edges.
    return !(a.left >= b.right || b.left >= a.right || a.top >= b.bottom || b.top >= a.bottom);
}

CkuvRectF CkuvRectF::normalized() const
{
    CkuvRectF r(*this);
    if (r.w < 0) {
        // The origin has to move before the extent is negated: x 10 with width -4 becomes x 6 with
        // width 4.
        r.xp += r.w;
        r.w = -r.w;
    }
    if (r.h < 0) {
        r.yp += r.h;
        r.h = -r.h;
    }
    return r;
}

CkuvRectF CkuvRectF::operator&(const CkuvRectF &r) const
{
    if (!intersects(r))
        return CkuvRectF();
    const EdgesF a = edges(*this);
    const EdgesF b = edges(r);
    const double x = std::max(a.left, b.left);
    const double y = std::max(a.top, b.top);
    return CkuvRectF(x, y, std::min(a.right, b.right) - x, std::min(a.bottom, b.bottom) - y);
}

CkuvRectF CkuvRectF::operator|(const CkuvRectF &r) const
{
    // Only a rectangle with both extents zero is skipped; one with width 0 and height 5 can still
    // widen the union.
    if (w == 0.0 && h == 0.0)
        return r;
    if (r.w == 0.0 && r.h == 0.0)
        return *this;
    const EdgesF a = edges(*this);
    const EdgesF b = edges(r);
    const double x = std::min(a.left, b.left);
    const double y = std::min(a.top, b.top);
    return CkuvRectF(x, y, std::max(a.right, b.right) - x, std::max(a.bottom, b.bottom) - y);
}

CkuvRect CkuvRectF::toAlignedRect() const
{
    // Rounds outwards, then subtracts 1 because integer right and bottom edges are inclusive: x
    // 1.5 with width 2 ends at 3.5, giving edges 1 and 3.
    return CkuvRect::fromCoords(int(std::floor(xp)), int(std::floor(yp)), int(std::ceil(xp + w)) - 1,
                                int(std::ceil(yp + h)) - 1);
}

CkuvRect CkuvRectF::toRect() const
{
    // Origin and size round separately: x 1.4 with width 1.4 gives x 1 and width 1, though the
    // right edge was at 2.8.
    return CkuvRect(int(std::floor(xp + 0.5)), int(std::floor(yp + 0.5)), int(std::floor(w + 0.5)),
                    int(std::floor(h + 0.5)));
}

bool operator==(const CkuvRectF &a, const CkuvRectF &b) noexcept
{
    return kuvFuzzyCompare(a.xp, b.xp) && kuvFuzzyCompare(a.yp, b.yp) && kuvFuzzyCompare(a.w, b.w) &&
           kuvFuzzyCompare(a.h, b.h);
}

KUV_GEOMETRY_VARIANT(CkuvRect, rect, Rect, CkuvVariant::Rect)
KUV_GEOMETRY_VARIANT(CkuvRectF, rectF, RectF, CkuvVariant::RectF)

} // namespace Zarvik
