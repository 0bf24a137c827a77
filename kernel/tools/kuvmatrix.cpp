/*
 * Builds, combines, inverts and applies two-dimensional affine transforms. A point maps to x' =
 * m11 * x + m12 * y + dx and y' = m21 * x + m22 * y + dy, with m holding m11, m21, m12, m22, dx,
 * dy in that order. translate(), rotate(), scale() and shear() put their step before the existing
 * mapping, whereas a * b applies a first and then b. Integer shapes are mapped in floating point
 * and brought back by kuvRound().
 */
#include "kernel/tools/kuvmatrix.h"
#include "kernel/tools/kuvpath.h"

#include <climits>
#include <cmath>
#include <initializer_list>
#include <ostream>

namespace Zarvik {

namespace {

const double kDegToRad = 0.017453292519943295;

inline bool near(double a, double b)
{
    return std::fabs(a - b) <= 1e-12;
}

// A negative extent becomes positive with the start moved to the other end.
template <typename T>
void normalizeExtent(T &start, T &extent)
{
    // Start 10 with extent -4 becomes start 6 with extent 4.
    if (extent < 0) {
        start += extent;
        extent = -extent;
    }
}

// Least and greatest coordinates of mapped corners.
struct Extent {
    double minX, minY, maxX, maxY;
};

// Starts from the first point, so the list must not be empty.
Extent extentOf(std::initializer_list<CkuvPointF> points)
{
    Extent e{points.begin()->x(), points.begin()->y(), points.begin()->x(), points.begin()->y()};
    for (const CkuvPointF &p : points) {
        e.minX = std::fmin(e.minX, p.x());
        e.maxX = std::fmax(e.maxX, p.x());
        e.minY = std::fmin(e.minY, p.y());
        e.maxY = std::fmax(e.maxY, p.y());
    }
    return e;
}

} // namespace

// Rounds halves upwards on both sides of zero (2.5 to 3, -2.5 to -2), limits the result to the int
// range and turns NaN into 0.
int kuvRound(double v) noexcept
{
    // Written as a negated comparison so that NaN lands here too. The + 1 leaves room for the v -
    // 1 below.
    if (!(v >= double(INT_MIN) + 1))
        return std::isnan(v) ? 0 : INT_MIN;
    if (!(v < double(INT_MAX)))
        return INT_MAX;
    if (v >= 0)
        return int(v + 0.5);
    // k lies at or below v, which makes the second cast work on a positive number: for -2.5, k is
    // -3 and int(0.5 + 0.5) adds 1.
    const int k = int(v - 1);
    return k + int(v - k + 0.5);
}

CkuvMatrix::~CkuvMatrix() = default;

bool CkuvMatrix::operator==(const CkuvMatrix &o) const noexcept
{
    for (int i = 0; i < 6; ++i)
        if (!near(m[i], o.m[i]))
            return false;
    return true;
}

bool CkuvMatrix::isIdentity() const noexcept
{
    return near(m11(), 1) && near(m22(), 1) && near(m21(), 0) && near(m12(), 0) && near(dx(), 0) && near(dy(), 0);
}

bool CkuvMatrix::isInvertable() const noexcept
{
    // The same limit as in inverted(). It is absolute, so scaling by 1e-7 both ways (determinant
    // 1e-14) counts as not invertible.
    return std::fabs(m11() * m22() - m21() * m12()) > 1e-12;
}

bool CkuvMatrix::isScaling() const noexcept
{
    // Only m11 and m22 are looked at, so a quarter turn, where both are 0, gives true as well.
    return !(std::fabs(float(m11() - 1)) <= 1e-5f && std::fabs(float(m22() - 1)) <= 1e-5f);
}

void CkuvMatrix::translate(double tx, double ty) noexcept
{
    // The offset passes through the present mapping: after scale(2, 2), translate(5, 0) adds 10 to
    // dx.
    m[4] += tx * m[0] + ty * m[2];
    m[5] += tx * m[1] + ty * m[3];
}

void CkuvMatrix::rotate(double degrees) noexcept
{
    // Negated because y points down: a positive angle turns counter-clockwise on the screen, and
    // rotate(90) takes (1, 0) to (0, -1).
    const double a = -degrees;
    double s, c;
    // These turns get exact values, since sin() and cos() would leave tiny remainders where 0
    // belongs, and mapRect() compares m12 and m21 with 0 exactly.
    if (near(a, 90) || near(a, -270)) {
        s = 1;
        c = 0;
    } else if (near(a, 270) || near(a, -90)) {
        s = -1;
        c = 0;
    } else if (near(a, 180)) {
        s = 0;
        c = -1;
    } else {
        s = std::sin(a * kDegToRad);
        c = std::cos(a * kDegToRad);
    }
    // Saved first, because each new entry needs two old ones that the assignments overwrite.
    const double o11 = m[0], o21 = m[1], o12 = m[2], o22 = m[3];
    m[0] = c * o11 + s * o12;
    m[1] = c * o21 + s * o22;
    m[2] = c * o12 - s * o11;
    m[3] = c * o22 - s * o21;
}

void CkuvMatrix::scale(double sx, double sy) noexcept
{
    // dx and dy stay, since the scaling happens before the existing offset is added.
    m[0] *= sx;
    m[1] *= sx;
    m[2] *= sy;
    m[3] *= sy;
}

void CkuvMatrix::shear(double sh, double sv) noexcept
{
    // A point first becomes (x + sh * y, y + sv * x) and then goes through the old mapping.
    const double o11 = m[0], o21 = m[1], o12 = m[2], o22 = m[3];
    m[0] = o11 + sv * o12;
    m[1] = o21 + sv * o22;
    m[2] = o12 + sh * o11;
    m[3] = o22 + sh * o21;
}

CkuvMatrix &CkuvMatrix::operator*=(const CkuvMatrix &o) noexcept
{
    *this = *this * o;
    return *this;
}

CkuvMatrix CkuvMatrix::operator*(const CkuvMatrix &o) const noexcept
{
    return CkuvMatrix(m11() * o.m11() + m21() * o.m12(), m11() * o.m21() + m21() * o.m22(),
                      m12() * o.m11() + m22() * o.m12(), m12() * o.m21() + m22() * o.m22(),
                      dx() * o.m11() + dy() * o.m12() + o.dx(), dx() * o.m21() + dy() * o.m22() + o.dy());
}

CkuvMatrix CkuvMatrix::inverted(bool *ok) const noexcept
{
    const double det = m11() * m22() - m21() * m12();
    // Without an inverse the caller gets a default matrix, so ok is the way to tell failure from
    // success.
    if (std::fabs(det) <= 1e-12) {
        if (ok)
            *ok = false;
        return CkuvMatrix();
    }
    if (ok)
        *ok = true;
    const double r = 1 / det;
    // The offset is the negated old one sent through the inverted linear part: scale 2 with dx =
    // 10 gives scale 0.5 with dx = -5, taking 30 back to 10.
    return CkuvMatrix(m22() * r, -m21() * r, -m12() * r, m11() * r, (m12() * dy() - m22() * dx()) * r,
                      (m21() * dx() - m11() * dy()) * r);
}

CkuvPoint CkuvMatrix::map(const CkuvPoint &p) const noexcept
{
    const CkuvPointF f = map(CkuvPointF(p));
    return CkuvPoint(kuvRound(f.x()), kuvRound(f.y()));
}

CkuvRectF CkuvMatrix::mapRect(const CkuvRectF &r) const noexcept
{
    // Without rotation or shear two edges are enough, and a mirrored rectangle comes out with a
    // negative size that is then normalized.
    if (m12() == 0 && m21() == 0) {
        double x = m11() * r.x() + dx(), w = m11() * r.width();
        double y = m22() * r.y() + dy(), h = m22() * r.height();
        normalizeExtent(x, w);
        normalizeExtent(y, h);
        return CkuvRectF(x, y, w, h);
    }
    // Otherwise the result is the upright box around the four mapped corners, which may be larger
    // than the mapped shape.
    const Extent e = extentOf({map(CkuvPointF(r.x(), r.y())), map(CkuvPointF(r.x() + r.width(), r.y())),
                               map(CkuvPointF(r.x() + r.width(), r.y() + r.height())),
                               map(CkuvPointF(r.x(), r.y() + r.height()))});
    return CkuvRectF(e.minX, e.minY, e.maxX - e.minX, e.maxY - e.minY);
}

CkuvRect CkuvMatrix::mapRect(const CkuvRect &r) const noexcept
{
    if (m12() == 0 && m21() == 0) {
        // Position and size are rounded separately, so the resulting size does not depend on where
        // the rectangle lies.
        int x = kuvRound(dx() + r.left() * m11()), y = kuvRound(dy() + r.top() * m22());
        int w = kuvRound(r.width() * m11()), h = kuvRound(r.height() * m22());
        normalizeExtent(x, w);
        normalizeExtent(y, h);
        return CkuvRect(x, y, w, h);
    }
    // right() and bottom() name the last pixel, so 1 is added to reach the outer edge and taken
    // off again after mapping. A 10 x 20 rectangle at the origin under rotate(90) gives 0, -10 to
    // 19, -1, which is 20 x 10.
    const double l = r.left(), t = r.top(), rr = r.right() + 1.0, b = r.bottom() + 1.0;
    const Extent e = extentOf({map(CkuvPointF(l, t)), map(CkuvPointF(rr, t)), map(CkuvPointF(l, b)), map(CkuvPointF(rr, b))});
    return CkuvRect::fromCoords(kuvRound(e.minX), kuvRound(e.minY), kuvRound(e.maxX) - 1, kuvRound(e.maxY) - 1);
}

CkuvPolygonF CkuvMatrix::map(const CkuvPolygonF &p) const
{
    CkuvPolygonF out(p.size());
    CkuvPointF *o = out.data();
    for (int i = 0; i < p.size(); ++i)
        o[i] = map(p.at(i));
    return out;
}

CkuvPolygon CkuvMatrix::map(const CkuvPolygon &poly) const
{
    const int n = poly.size();
    if (n == 0)
        return CkuvPolygon();
    double minX = 2147483647.0, minY = 2147483647.0, maxX = -2147483648.0, maxY = -2147483648.0;
    int minXi = 0, minYi = 0;
    for (int i = 0; i < n; ++i) {
        const double x = poly.at(i).x(), y = poly.at(i).y();
        if (x < minX) {
            minX = x;
            minXi = i;
        }
        if (y < minY) {
            minY = y;
            minYi = i;
        }
        maxX = std::fmax(maxX, x);
        maxY = std::fmax(maxY, y);
    }
    // At least 1, so that a polygon with no width or height does not divide by zero.
    const double xRange = std::fmax(maxX - minX, 1.0), yRange = std::fmax(maxY - minY, 1.0);
    // Pushed away from the least corner by up to one unit so that the mapped
    // outline keeps the pixels of the inclusive far edges.
    std::vector<CkuvPointF> mapped(static_cast<std::size_t>(n));
    double mMinX = 8388607.0, mMinY = 8388607.0, mMaxX = -8388608.0, mMaxY = -8388608.0;
    for (int i = 0; i < n; ++i) {
        const double x = poly.at(i).x(), y = poly.at(i).y();
        // The least coordinate stays and the greatest moves by a full unit: x from 0 to 9 becomes
        // 0 to 10.
        const CkuvPointF q = map(CkuvPointF(x + (x - minX) / xRange, y + (y - minY) / yRange));
        mapped[std::size_t(i)] = q;
        mMinX = std::fmin(mMinX, q.x());
        mMaxX = std::fmax(mMaxX, q.x());
        mMinY = std::fmin(mMinY, q.y());
        mMaxY = std::fmax(mMaxY, q.y());
    }
    const double rangeX = std::fmax(mMaxX - mMinX, 1.0), rangeY = std::fmax(mMaxY - mMinY, 1.0);
    const double x0 = mapped[std::size_t(minXi)].x(), y0 = mapped[std::size_t(minYi)].y();
    CkuvPolygon out(n);
    CkuvPoint *o = out.data();
    for (int i = 0; i < n; ++i) {
        const CkuvPointF &q = mapped[std::size_t(i)];
        // Takes the push back in proportion to the distance from the mapped least corner. At scale
        // 2 the 10 above maps to 20, and 20 - 20 / 20 = 19, so ten pixels become twenty, 0 to 19.
        o[i] = CkuvPoint(kuvRound(q.x() - (q.x() - x0) / rangeX), kuvRound(q.y() - (q.y() - y0) / rangeY));
    }
    return out;
}

CkuvPath CkuvMatrix::map(const CkuvPath &path) const
{
    if (path.isEmpty())
        return CkuvPath();
    CkuvPath copy(path);
    // Compared exactly, so even a tiny scale or rotation takes the full mapping; a pure
    // translation only adds the offset.
    const bool linear = m11() != 1 || m22() != 1 || m21() != 0 || m12() != 0;
    if (!linear && dx() == 0 && dy() == 0)
        return copy;
    for (CkuvPathData::Element &e : copy.d.elements) {
        if (linear) {
            const CkuvPointF q = map(CkuvPointF(e.x, e.y));
            e.x = q.x();
            e.y = q.y();
        } else {
            e.x += dx();
            e.y += dy();
        }
    }
    // The cached bounds belong to the unmapped points.
    copy.d.boundsDirty = true;
    return copy;
}

CkuvPath operator*(const CkuvPath &path, const CkuvMatrix &matrix)
{
    return matrix.map(path);
}

std::ostream &operator<<(std::ostream &out, const CkuvMatrix &m)
{
    return out << "m11: " << m.m11() << " m12: " << m.m12() << " m21: " << m.m21() << " m22: " << m.m22()
               << " dx: " << m.dx() << " dy: " << m.dy();
}

} // namespace Zarvik
