/*
 * Defines the relative comparison behind floating-point point equality, the rounding to integer
 * points, and the variant support for both point types.
 */
#include "kernel/tools/kuvpoint.h"
#include "kernel/tools/kuvgeometryvariant_p.h"

#include <cmath>

namespace Zarvik {

bool kuvFuzzyCompare(double a, double b) noexcept
{
    return std::fabs(a - b) <= 1e-12 * std::fmin(std::fabs(a), std::fabs(b));
}

CkuvPointF::~CkuvPointF() = default;

CkuvPoint CkuvPointF::toPoint() const
{
    // Floor sends halves up for negatives too: -2.5 becomes -2, and 2.5 becomes 3.
    return CkuvPoint(int(std::floor(xp + 0.5)), int(std::floor(yp + 0.5)));
}

bool operator==(const CkuvPointF &a, const CkuvPointF &b) noexcept
{
    return kuvFuzzyCompare(a.xp, b.xp) && kuvFuzzyCompare(a.yp, b.yp);
}

KUV_GEOMETRY_VARIANT(CkuvPoint, point, Point, CkuvVariant::Point)
KUV_GEOMETRY_VARIANT(CkuvPointF, pointF, PointF, CkuvVariant::PointF)

} // namespace Zarvik
