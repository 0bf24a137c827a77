#pragma once
// The edge rule shared by polygon and path containment.

#include "kernel/tools/kuvpoint.h"

#include <utility>

namespace Zarvik {

// Winding contribution of the edge (x1, y1)-(x2, y2) for the point (px, py):
// horizontal edges never count; a downward edge counts +1 and an upward one
// -1 when the crossing lies at or to the left of the point.
inline void kuvWindingOfEdge(double x1, double y1, double x2, double y2, double px, double py, int *winding)
{
    if (kuvFuzzyCompare(y1, y2))
        return;
    int dir = 1;
    if (y1 > y2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
        dir = -1;
    }
    if (py >= y1 && py < y2 && px >= x1 + (x2 - x1) / (y2 - y1) * (py - y1))
        *winding += dir;
}

} // namespace Zarvik
