/*
 * Fills, edits, measures and hit-tests polygons stored as vectors of integer or floating-point
 * points. Both containsPoint() methods go through one template that works in doubles, so the two
 * kinds follow the same rule. setPoints() fixes the size exactly, while putPoints() overwrites a
 * range and only ever grows the vector. Integer bounds come back as inclusive edges,
 * floating-point bounds as origin and extent. The functions at the end let a variant hold an
 * integer polygon.
 */
#include "kernel/tools/kuvpolygon.h"
#include "kernel/tools/kuvgeometryvariant_p.h"
#include "kernel/tools/kuvwinding_p.h"

#include <algorithm>
#include <cstdarg>

namespace Zarvik {

namespace {

// Walks the edges from point to point and lets kuvWindingOfEdge() update the running winding
// number for the tested position. An empty polygon contains nothing.
template <typename Poly>
bool polygonContains(const Poly &poly, double px, double py, KUV::FillRule rule)
{
    const int n = poly.size();
    if (n == 0)
        return false;
    int winding = 0;
    for (int i = 1; i < n; ++i)
        kuvWindingOfEdge(poly.at(i - 1).x(), poly.at(i - 1).y(), poly.at(i).x(), poly.at(i).y(), px, py, &winding);
    // An open polygon gets its closing edge here; one that repeats its first point at the end
    // already had it in the loop.
    if (poly.at(n - 1).x() != poly.at(0).x() || poly.at(n - 1).y() != poly.at(0).y())
        kuvWindingOfEdge(poly.at(n - 1).x(), poly.at(n - 1).y(), poly.at(0).x(), poly.at(0).y(), px, py, &winding);
    // Testing the remainder against 0 rather than 1 matters for negative windings: -1 % 2 is -1,
    // which still counts as odd.
    return rule == KUV::WindingFill ? winding != 0 : (winding % 2) != 0;
}

} // namespace

CkuvPolygon::CkuvPolygon(int n, const int *xy)
{
    setPoints(n, xy);
}

CkuvPolygon::CkuvPolygon(const CkuvRect &r, bool closed)
{
    reserve(closed ? 5 : 4);
    append(CkuvPoint(r.left(), r.top()));
    // A rectangle at (0, 0) sized 10 by 5 has right() 9 and bottom() 4, so adding 1 puts the
    // corners at 10 and 5.
    append(CkuvPoint(r.right() + 1, r.top()));
    append(CkuvPoint(r.right() + 1, r.bottom() + 1));
    append(CkuvPoint(r.left(), r.bottom() + 1));
    if (closed)
        append(CkuvPoint(r.left(), r.top()));
}

void CkuvPolygon::setPoints(int n, const int *xy)
{
    resize(n);
    putPoints(0, n, xy);
}

void CkuvPolygon::setPoints(int n, int x, int y, ...)
{
    resize(n);
    // With no points to set, x and y are ignored. Otherwise n - 1 further pairs must follow, all
    // passed as int, because va_arg reads exactly that type.
    if (n <= 0)
        return;
    (*this)[0] = CkuvPoint(x, y);
    va_list ap;
    va_start(ap, y);
    for (int i = 1; i < n; ++i) {
        const int px = va_arg(ap, int);
        const int py = va_arg(ap, int);
        (*this)[i] = CkuvPoint(px, py);
    }
    va_end(ap);
}

// Points outside the range keep their values: with 3 points, index 2 and n 4, the vector grows to
// 6 and points 2 to 5 are written. xy must hold 2 * n ints.
void CkuvPolygon::putPoints(int index, int n, const int *xy)
{
    if (size() < index + n)
        resize(index + n);
    for (int i = 0; i < n; ++i)
        (*this)[index + i] = CkuvPoint(xy[2 * i], xy[2 * i + 1]);
}

void CkuvPolygon::putPoints(int index, int n, int x, int y, ...)
{
    if (size() < index + n)
        resize(index + n);
    if (n <= 0)
        return;
    (*this)[index] = CkuvPoint(x, y);
    va_list ap;
    va_start(ap, y);
    for (int i = 1; i < n; ++i) {
        const int px = va_arg(ap, int);
        const int py = va_arg(ap, int);
        (*this)[index + i] = CkuvPoint(px, py);
    }
    va_end(ap);
}

// Needs from to hold at least fromIndex + n points.
void CkuvPolygon::putPoints(int index, int n, const CkuvPolygon &from, int fromIndex)
{
    if (size() < index + n)
        resize(index + n);
    for (int i = 0; i < n; ++i)
        (*this)[index + i] = from.at(fromIndex + i);
}

void CkuvPolygon::translate(int dx, int dy)
{
    if (dx == 0 && dy == 0)
        return;
    for (CkuvPoint &p : *this)
        p += CkuvPoint(dx, dy);
}

CkuvRect CkuvPolygon::boundingRect() const
{
    if (isEmpty())
        return CkuvRect();
    int minX = at(0).x(), maxX = minX, minY = at(0).y(), maxY = minY;
    for (const CkuvPoint &p : *this) {
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    // The extremes become inclusive edges: points at x 0 and 10 give right() 10 and width() 11.
    return CkuvRect::fromCoords(minX, minY, maxX, maxY);
}

bool CkuvPolygon::containsPoint(const CkuvPoint &p, KUV::FillRule rule) const
{
    return polygonContains(*this, p.x(), p.y(), rule);
}

CkuvPolygon CkuvPolygon::united(const CkuvPolygon &) const { return CkuvPolygon(); }
CkuvPolygon CkuvPolygon::subtracted(const CkuvPolygon &) const { return CkuvPolygon(); }
CkuvPolygon CkuvPolygon::intersected(const CkuvPolygon &) const { return CkuvPolygon(); }

CkuvPolygonF::CkuvPolygonF(const CkuvRectF &r)
{
    reserve(5);
    append(CkuvPointF(r.x(), r.y()));
    append(CkuvPointF(r.x() + r.width(), r.y()));
    append(CkuvPointF(r.x() + r.width(), r.y() + r.height()));
    append(CkuvPointF(r.x(), r.y() + r.height()));
    append(CkuvPointF(r.x(), r.y()));
}

CkuvPolygonF::CkuvPolygonF(const CkuvPolygon &p) : CkuvVector<CkuvPointF>(p.size())
{
    CkuvPointF *out = data();
    for (int i = 0; i < p.size(); ++i)
        out[i] = CkuvPointF(p.at(i));
}

CkuvPolygonF::~CkuvPolygonF() = default;

CkuvPolygon CkuvPolygonF::toPolygon() const
{
    CkuvPolygon p(size());
    CkuvPoint *out = p.data();
    // Unlike toPoint(), this does not round: 1.7 becomes 1 and -1.7 becomes -1.
    for (int i = 0; i < size(); ++i)
        out[i] = CkuvPoint(int(at(i).x()), int(at(i).y()));
    return p;
}

void CkuvPolygonF::translate(const CkuvPointF &offset)
{
    if (offset.x() == 0.0 && offset.y() == 0.0)
        return;
    for (CkuvPointF &p : *this)
        p += offset;
}

CkuvRectF CkuvPolygonF::boundingRect() const
{
    if (isEmpty())
        return CkuvRectF();
    double minX = at(0).x(), maxX = minX, minY = at(0).y(), maxY = minY;
    for (const CkuvPointF &p : *this) {
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    // Nothing is added to the extent here: points at x 0 and 10 give width 10, and a single point
    // gives a null rectangle at its position.
    return CkuvRectF(minX, minY, maxX - minX, maxY - minY);
}

bool CkuvPolygonF::containsPoint(const CkuvPointF &p, KUV::FillRule rule) const
{
    return polygonContains(*this, p.x(), p.y(), rule);
}

CkuvPolygonF CkuvPolygonF::united(const CkuvPolygonF &) const { return CkuvPolygonF(); }
CkuvPolygonF CkuvPolygonF::subtracted(const CkuvPolygonF &) const { return CkuvPolygonF(); }
CkuvPolygonF CkuvPolygonF::intersected(const CkuvPolygonF &) const { return CkuvPolygonF(); }

// The polygon shares its block with the variant's copy.
void construct_polygon(CkuvVariant::Private *d, const void *copy) { KuvGeometryVariant::construct<CkuvPolygon>(d, copy); }
void clear_polygon(CkuvVariant::Private *d) { KuvGeometryVariant::clear<CkuvPolygon>(d); }
// A variant holding a polygon without points counts as null.
bool isnull_polygon(const CkuvVariant::Private *d) { return KuvGeometryVariant::value<CkuvPolygon>(d)->isEmpty(); }
bool compare_polygon(const CkuvVariant::Private *a, const CkuvVariant::Private *b)
{
    return KuvGeometryVariant::compare<CkuvPolygon>(a, b);
}
CkuvVariant::CkuvVariant(const CkuvPolygon &v) : CkuvVariant(KuvGeometryVariant::typeId<CkuvPolygon>("CkuvPolygon"), &v) {}
CkuvPolygon CkuvVariant::toPolygon() const { return KuvGeometryVariant::read<CkuvPolygon>(*this, CkuvVariant::Polygon); }

} // namespace Zarvik
