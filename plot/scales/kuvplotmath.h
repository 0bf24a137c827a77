#pragma once
#include "kernel/kuvglobal.h"

namespace Zarvik {

extern KUV_EXPORT const double kuv_sine_table[256];

KUV_EXPORT double plotGetMin(const double *array, int size);
KUV_EXPORT double plotGetMax(const double *array, int size);
KUV_EXPORT double plotNormalizeRadians(double angle);
KUV_EXPORT double plotNormalizeDegrees(double angle);

// -1 when value2 is above value1 by more than |1e-6 * intervalSize|, 1 when below, else 0.
KUV_EXPORT int plotFuzzyCompare(double value1, double value2, double intervalSize);

// Nearest integer with halves towards positive infinity: 2.5 -> 3, -2.5 -> -2.
KUV_EXPORT int plotRound(double r);

// Table sine and cosine: a second-order step from the nearest lower table entry.
inline double plotFastSin(double x)
{
    const int k = int(x * 40.74366543152521);
    const double s = kuv_sine_table[k & 255];
    const double c = kuv_sine_table[(k + 64) & 255];
    const double d = x - k * 0.02454369260617026;
    return s + (c - 0.5 * s * d) * d;
}

inline double plotFastCos(double x)
{
    const int k = int(x * 40.74366543152521);
    const double s = kuv_sine_table[k & 255];
    const double c = kuv_sine_table[(k + 64) & 255];
    const double d = x - k * 0.02454369260617026;
    return c - (s + 0.5 * c * d) * d;
}

} // namespace Zarvik
