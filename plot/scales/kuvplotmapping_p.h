#pragma once
// Shared by the point mapper and the items that transform samples one by one.

#include "plot/scales/kuvplotscalemap.h"

#include <algorithm>
#include <cmath>

namespace Zarvik {

// Positions are pulled in to this many paint units, far outside any canvas, so that rounding
// them or handing them to cairo stays defined.
constexpr double kuvPlotCoordinateLimit = 4.0e6;

// A sample's paint position; false for a position that is not finite.
inline bool kuvPlotMapSample(const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap, double sx, double sy,
                             double &x, double &y)
{
    x = xMap.transform(sx);
    y = yMap.transform(sy);
    if (!std::isfinite(x) || !std::isfinite(y))
        return false;
    x = std::min(std::max(x, -kuvPlotCoordinateLimit), kuvPlotCoordinateLimit);
    y = std::min(std::max(y, -kuvPlotCoordinateLimit), kuvPlotCoordinateLimit);
    return true;
}

// A single paint coordinate pulled in to the limit; infinities become the limit, NaN is refused.
// For baselines, which may sit at an infinity of a logarithmic scale.
inline bool kuvPlotClampCoordinate(double &v)
{
    if (std::isnan(v))
        return false;
    v = std::min(std::max(v, -kuvPlotCoordinateLimit), kuvPlotCoordinateLimit);
    return true;
}

} // namespace Zarvik
