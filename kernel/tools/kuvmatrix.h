#pragma once
// The 2-D affine transform. The six values are stored in cairo's order
// (m11, m21, m12, m22, dx, dy = xx, yx, xy, yy, x0, y0) and points are mapped
// exactly as cairo maps them: x' = m11*x + m12*y + dx, y' = m21*x + m22*y + dy.

#include "kernel/tools/kuvline.h"
#include "kernel/tools/kuvpolygon.h"
#include "kernel/tools/kuvrect.h"

#include <iosfwd>

namespace Zarvik {

class CkuvPath;

// Nearest integer, halves upwards; values beyond the int range saturate and
// NaN gives 0.
KUV_EXPORT int kuvRound(double v) noexcept;

class KUV_EXPORT CkuvMatrix {
public:
    CkuvMatrix() noexcept : m{1, 0, 0, 1, 0, 0} {}
    // Arguments in storage order.
    CkuvMatrix(double m11, double m21, double m12, double m22, double dx, double dy) noexcept
        : m{m11, m21, m12, m22, dx, dy}
    {
    }
    CkuvMatrix(const CkuvMatrix &o) noexcept = default;
    CkuvMatrix &operator=(const CkuvMatrix &o) noexcept = default;
    virtual ~CkuvMatrix();

    void setMatrix(double m11, double m21, double m12, double m22, double dx, double dy) noexcept
    {
        m[0] = m11;
        m[1] = m21;
        m[2] = m12;
        m[3] = m22;
        m[4] = dx;
        m[5] = dy;
    }
    void reset() noexcept { setMatrix(1, 0, 0, 1, 0, 0); }
    // The six values in storage order, as cairo's matrix expects them.
    double *dataPtr() noexcept { return m; }
    const double *dataPtr() const noexcept { return m; }

    double m11() const noexcept { return m[0]; }
    double m21() const noexcept { return m[1]; }
    double m12() const noexcept { return m[2]; }
    double m22() const noexcept { return m[3]; }
    double dx() const noexcept { return m[4]; }
    double dy() const noexcept { return m[5]; }

    bool operator==(const CkuvMatrix &o) const noexcept;
    bool operator!=(const CkuvMatrix &o) const noexcept { return !(*this == o); }
    bool isIdentity() const noexcept;
    bool isInvertable() const noexcept;
    bool isScaling() const noexcept;

    // Each puts its transform in front of the existing one (applied to
    // points first), as cairo's own operations do. Degrees turn the x axis
    // counter-clockwise on the y-down screen.
    void translate(double tx, double ty) noexcept;
    void rotate(double degrees) noexcept;
    void scale(double sx, double sy) noexcept;
    void shear(double sh, double sv) noexcept;
    // This transform first, then the other.
    CkuvMatrix &operator*=(const CkuvMatrix &o) noexcept;
    CkuvMatrix operator*(const CkuvMatrix &o) const noexcept;

    // The identity, with *ok false, when the matrix is singular.
    CkuvMatrix inverted(bool *ok = nullptr) const noexcept;

    CkuvPointF map(const CkuvPointF &p) const noexcept
    {
        return CkuvPointF(m[0] * p.x() + m[2] * p.y() + m[4], m[1] * p.x() + m[3] * p.y() + m[5]);
    }
    CkuvPoint map(const CkuvPoint &p) const noexcept;
    CkuvLine mapLine(const CkuvLine &l) const noexcept { return CkuvLine(map(l.p1()), map(l.p2())); }
    CkuvLineF mapLine(const CkuvLineF &l) const noexcept { return CkuvLineF(map(l.p1()), map(l.p2())); }
    CkuvRectF mapRect(const CkuvRectF &r) const noexcept;
    CkuvRect mapRect(const CkuvRect &r) const noexcept;
    CkuvPolygonF map(const CkuvPolygonF &p) const;
    // The mapped outline keeps the pixel extent of the integer polygon.
    CkuvPolygon map(const CkuvPolygon &p) const;
    CkuvPath map(const CkuvPath &path) const;

private:
    double m[6];
};

KUV_EXPORT CkuvPath operator*(const CkuvPath &path, const CkuvMatrix &matrix);
KUV_EXPORT std::ostream &operator<<(std::ostream &out, const CkuvMatrix &matrix);

} // namespace Zarvik
