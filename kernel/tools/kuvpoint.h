/*
 * Holds an x and y pair as a plain value, once in ints with exact equality and once in doubles
 * with a relative tolerance. Integer points turn into floating-point ones implicitly, while the
 * way back needs toPoint(), which rounds. Arithmetic works on each coordinate separately, and the
 * compound operators change the left side and return it. The floating-point equality passes both
 * coordinates through kuvFuzzyCompare().
 */
#pragma once
// Integer and floating-point points.

#include "kernel/kuvglobal.h"

namespace Zarvik {

class KUV_EXPORT CkuvPoint {
public:
    constexpr CkuvPoint() noexcept : xp(0), yp(0) {}
    constexpr CkuvPoint(int x, int y) noexcept : xp(x), yp(y) {}

    constexpr bool isNull() const noexcept { return xp == 0 && yp == 0; }
    constexpr int x() const noexcept { return xp; }
    constexpr int y() const noexcept { return yp; }
    void setX(int x) noexcept { xp = x; }
    void setY(int y) noexcept { yp = y; }
    // Returns a reference into the point, so p.rx() += 2 changes x in place; it must not outlive
    // the point.
    int &rx() noexcept { return xp; }
    int &ry() noexcept { return yp; }
    // Sum of the absolute coordinates: (-3, 4) gives 7. The negation and the sum are done in int,
    // so both results must fit.
    constexpr int manhattanLength() const noexcept { return (xp < 0 ? -xp : xp) + (yp < 0 ? -yp : yp); }

    CkuvPoint &operator+=(const CkuvPoint &p) noexcept { xp += p.xp; yp += p.yp; return *this; }
    CkuvPoint &operator-=(const CkuvPoint &p) noexcept { xp -= p.xp; yp -= p.yp; return *this; }
    friend constexpr bool operator==(const CkuvPoint &a, const CkuvPoint &b) noexcept { return a.xp == b.xp && a.yp == b.yp; }
    friend constexpr bool operator!=(const CkuvPoint &a, const CkuvPoint &b) noexcept { return !(a == b); }
    friend constexpr CkuvPoint operator+(const CkuvPoint &a, const CkuvPoint &b) noexcept { return CkuvPoint(a.xp + b.xp, a.yp + b.yp); }
    friend constexpr CkuvPoint operator-(const CkuvPoint &a, const CkuvPoint &b) noexcept { return CkuvPoint(a.xp - b.xp, a.yp - b.yp); }
    friend constexpr CkuvPoint operator-(const CkuvPoint &p) noexcept { return CkuvPoint(-p.xp, -p.yp); }

private:
    int xp;
    int yp;
};

class KUV_EXPORT CkuvPointF {
public:
    CkuvPointF() noexcept : xp(0.0), yp(0.0) {}
    CkuvPointF(double x, double y) noexcept : xp(x), yp(y) {}
    // Lossless, since a double holds each 32-bit int exactly. Being implicit, it lets integer
    // points be passed where floating-point ones are expected.
    CkuvPointF(const CkuvPoint &p) noexcept : xp(p.x()), yp(p.y()) {}
    CkuvPointF(const CkuvPointF &) = default;
    CkuvPointF &operator=(const CkuvPointF &) = default;
    virtual ~CkuvPointF();

    // Tests for exact zero, with no tolerance: a coordinate of 1e-20 makes the point non-null.
    bool isNull() const noexcept { return xp == 0.0 && yp == 0.0; }
    double x() const noexcept { return xp; }
    double y() const noexcept { return yp; }
    void setX(double x) noexcept { xp = x; }
    void setY(double y) noexcept { yp = y; }
    // Rounded to the nearest integer, halves upwards.
    CkuvPoint toPoint() const;

    CkuvPointF &operator+=(const CkuvPointF &p) noexcept { xp += p.xp; yp += p.yp; return *this; }
    CkuvPointF &operator-=(const CkuvPointF &p) noexcept { xp -= p.xp; yp -= p.yp; return *this; }
    friend CkuvPointF operator+(const CkuvPointF &a, const CkuvPointF &b) noexcept { return CkuvPointF(a.xp + b.xp, a.yp + b.yp); }
    friend CkuvPointF operator-(const CkuvPointF &a, const CkuvPointF &b) noexcept { return CkuvPointF(a.xp - b.xp, a.yp - b.yp); }
    // Nearly equal coordinates.
    friend KUV_EXPORT bool operator==(const CkuvPointF &a, const CkuvPointF &b) noexcept;
    friend bool operator!=(const CkuvPointF &a, const CkuvPointF &b) noexcept { return !(a == b); }

private:
    double xp;
    double yp;
};

// |a - b| <= 1e-12 * min(|a|, |b|): 0 equals only 0.
KUV_EXPORT bool kuvFuzzyCompare(double a, double b) noexcept;

KUV_DECLARE_ELEMENT_KIND(CkuvPoint, KUV_RELOCATABLE_TYPE)
KUV_DECLARE_ELEMENT_KIND(CkuvPointF, KUV_RELOCATABLE_TYPE)

} // namespace Zarvik
