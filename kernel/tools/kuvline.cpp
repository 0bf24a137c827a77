/*
 * Computes lengths, angles and crossings of floating-point lines, and lets variants hold both line
 * types. The y axis points down while angles run counter-clockwise, so dy changes sign on the way
 * into and out of the trigonometry.
 */
#include "kernel/tools/kuvline.h"
#include "kernel/tools/kuvgeometryvariant_p.h"

#include <cmath>

namespace Zarvik {

CkuvLine::~CkuvLine() = default;
CkuvLineF::~CkuvLineF() = default;

bool CkuvLineF::isNull() const { return kuvFuzzyCompare(pt1.x(), pt2.x()) && kuvFuzzyCompare(pt1.y(), pt2.y()); }

namespace {
// Multiplying turns radians into degrees; dividing goes the other way.
const double kRadToDeg = 360.0 / 6.283185307179586;
}

double CkuvLineF::length() const
{
    const double x = dx(), y = dy();
    return std::sqrt(x * x + y * y);
}

double CkuvLineF::angle() const
{
    // A line from (0, 0) to (0, -5) points up the screen: atan2(5, 0) gives 90.
    double a = std::atan2(-dy(), dx()) * kRadToDeg;
    if (a < 0)
        a += 360.0;
    // A tiny negative angle plus 360 can round to 360 itself, which is folded back to 0.
    return kuvFuzzyCompare(a, 360.0) ? 0.0 : a;
}

// Turns the line about its start point, keeping the length.
void CkuvLineF::setAngle(double degrees)
{
    const double theta = degrees / kRadToDeg;
    const double l = length();
    pt2 = CkuvPointF(pt1.x() + std::cos(theta) * l, pt1.y() - std::sin(theta) * l);
}

CkuvLineF CkuvLineF::fromPolar(double length, double degrees)
{
    const double theta = degrees / kRadToDeg;
    return CkuvLineF(0, 0, length * std::cos(theta), -length * std::sin(theta));
}

double CkuvLineF::angleTo(const CkuvLineF &other) const
{
    if (isNull() || other.isNull())
        return 0;
    const double delta = other.angle() - angle();
    if (kuvFuzzyCompare(delta, 360.0))
        return 0;
    // From 350 to 10 degrees delta is -340, so the turn is 20.
    return delta < 0 ? delta + 360.0 : delta;
}

double CkuvLineF::angle(const CkuvLineF &o) const
{
    if (isNull() || o.isNull())
        return 0;
    // The dot product over both lengths is the cosine; the null test above keeps zero lengths out
    // of the divisor.
    const double c = ((x1() - x2()) * (o.x1() - o.x2()) + (y1() - y2()) * (o.y1() - o.y2())) / (length() * o.length());
    return (c >= -1.0 && c <= 1.0) ? std::acos(c) * kRadToDeg : 0.0;
}

CkuvLineF CkuvLineF::unitVector() const
{
    const double l = length();
    const CkuvLineF u(pt1.x(), pt1.y(), pt1.x() + dx() / l, pt1.y() + dy() / l);
    // Also catches the non-finite result of a zero-length line.
    if (!(std::fabs(u.length() - 1.0) < 0.001))
        kuvDebug("CkuvLine::unitVector:New line does not hace unit legnth");
    return u;
}

CkuvLineF::IntersectType CkuvLineF::intersects(const CkuvLineF &o, CkuvPointF *at) const
{
    const double ax = dx(), ay = dy();
    const double bx = o.x1() - o.x2(), by = o.y1() - o.y2();
    const double cx = x1() - o.x1(), cy = y1() - o.y1();
    const double den = ay * bx - ax * by;
    if (den == 0.0 || !std::isfinite(den))
        return NoIntersection;
    // Cramer's rule: na and nb are the positions along this line and the other, 0 at the start and
    // 1 at the end. For (0,0)-(10,10) and (0,10)-(10,0), den is -200 and both are 0.5, so they
    // meet at (5, 5).
    const double na = (by * cx - bx * cy) / den;
    // Also filled in for an unbounded crossing; parallel lines leave it untouched.
    if (at)
        *at = CkuvPointF(x1() + na * ax, y1() + na * ay);
    if (na < 0.0 || na > 1.0)
        return UnboundedIntersection;
    const double nb = (ax * cy - ay * cx) / den;
    return (nb < 0.0 || nb > 1.0) ? UnboundedIntersection : BoundedIntersection;
}

// Variants holding float lines are equal only when every coordinate is
// exactly equal; the fuzzy operator== is for geometry, not for values.
template <>
bool KuvGeometryVariant::compare<CkuvLineF>(const CkuvVariant::Private *a, const CkuvVariant::Private *b)
{
    const CkuvLineF &l = *value<CkuvLineF>(a), &r = *value<CkuvLineF>(b);
    return l.x1() == r.x1() && l.y1() == r.y1() && l.x2() == r.x2() && l.y2() == r.y2();
}

KUV_GEOMETRY_VARIANT(CkuvLine, line, Line, CkuvVariant::Line)
KUV_GEOMETRY_VARIANT(CkuvLineF, lineF, LineF, CkuvVariant::LineF)

} // namespace Zarvik
