/*
 * Small numeric helpers: extremes of an array, angles wrapped into one turn, a tolerant comparison
 * and rounding to int. An empty array yields 0 as its extreme.
 */
#include "plot/scales/kuvplotmath.h"

#include <cmath>

namespace Zarvik {

static const double TwoPi = 6.283185307179586;

double plotGetMin(const double *array, int size)
{
    if (size <= 0)
        return 0.0;
    double v = array[0];
    for (int i = 1; i < size; ++i)
        if (array[i] < v)
            v = array[i];
    return v;
}

double plotGetMax(const double *array, int size)
{
    if (size <= 0)
        return 0.0;
    double v = array[0];
    for (int i = 1; i < size; ++i)
        if (array[i] > v)
            v = array[i];
    return v;
}

double plotNormalizeRadians(double angle)
{
    // fmod keeps the sign of its first argument, so a negative remainder needs one turn added; in
    // degrees, -90 becomes 270.
    double r = std::fmod(angle, TwoPi);
    return r < 0.0 ? r + TwoPi : r;
}

double plotNormalizeDegrees(double angle)
{
    double r = std::fmod(angle, 360.0);
    return r < 0.0 ? r + 360.0 : r;
}

int plotFuzzyCompare(double value1, double value2, double intervalSize)
{
    const double eps = std::fabs(1.0e-6 * intervalSize);
    if (value2 - value1 > eps)
        return -1;
    if (value1 - value2 > eps)
        return 1;
    return 0;
}

int plotRound(double r)
{
    // Out-of-range and NaN inputs would make the conversion undefined.
    if (std::isnan(r))
        return 0;
    if (r >= 2147483647.0)
        return 2147483647;
    if (r <= -2147483648.0)
        return -2147483647 - 1;
    if (r >= 0.0)
        return int(r + 0.5);
    // The cast truncates towards zero, so the value is first taken to an integer t below it: -2.5
    // gives t = -3, then -3 + int(1.0) = -2.
    const int t = int(r - 1.0);
    return t + int(r - t + 0.5);
}

} // namespace Zarvik
