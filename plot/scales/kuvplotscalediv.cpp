/*
 * Holds the bounds of a scale with its three tick lists, and compares, filters and reverses them.
 * Bounds may run either way, so the range tests sort them first. The tick lists are stored as
 * given, with no sorting or clipping; bounded() is the step that drops ticks outside a range.
 */
#include "plot/scales/kuvplotscalediv.h"

#include <algorithm>

namespace Zarvik {

CkuvPlotScaleDiv::CkuvPlotScaleDiv(double lowerBound, double upperBound) : m_lower(lowerBound), m_upper(upperBound)
{
}

CkuvPlotScaleDiv::CkuvPlotScaleDiv(const CkuvPlotInterval &interval, const CkuvPlotTickList ticks[NTickTypes])
    : CkuvPlotScaleDiv(interval.minValue(), interval.maxValue(), ticks)
{
}

// The array parameter is really a pointer, so the compiler does not check its length: callers must
// pass NTickTypes lists in TickType order.
CkuvPlotScaleDiv::CkuvPlotScaleDiv(double lowerBound, double upperBound, const CkuvPlotTickList ticks[NTickTypes])
    : m_lower(lowerBound), m_upper(upperBound)
{
    for (int i = 0; i < NTickTypes; ++i)
        m_ticks[i] = ticks[i];
}

CkuvPlotScaleDiv::CkuvPlotScaleDiv(double lowerBound, double upperBound, const CkuvPlotTickList &minorTicks,
                                   const CkuvPlotTickList &mediumTicks, const CkuvPlotTickList &majorTicks)
    : m_lower(lowerBound), m_upper(upperBound)
{
    m_ticks[MinorTick] = minorTicks;
    m_ticks[MediumTick] = mediumTicks;
    m_ticks[MajorTick] = majorTicks;
}

// Compares exactly, without tolerance, and tick order counts: 0 to 10 differs from its inverted()
// form.
bool CkuvPlotScaleDiv::operator==(const CkuvPlotScaleDiv &other) const
{
    if (m_lower != other.m_lower || m_upper != other.m_upper)
        return false;
    for (int i = 0; i < NTickTypes; ++i)
        if (m_ticks[i] != other.m_ticks[i])
            return false;
    return true;
}

bool CkuvPlotScaleDiv::contains(double value) const
{
    const double mn = std::min(m_lower, m_upper);
    const double mx = std::max(m_lower, m_upper);
    return value >= mn && value <= mx;
}

void CkuvPlotScaleDiv::setTicks(int type, const CkuvPlotTickList &ticks)
{
    if (type >= 0 && type < NTickTypes)
        m_ticks[type] = ticks;
}

CkuvPlotTickList CkuvPlotScaleDiv::ticks(int type) const
{
    // An unknown type yields an empty list here and is ignored by setTicks().
    if (type >= 0 && type < NTickTypes)
        return m_ticks[type];
    return CkuvPlotTickList();
}

CkuvPlotScaleDiv CkuvPlotScaleDiv::bounded(double lowerBound, double upperBound) const
{
    const double mn = std::min(lowerBound, upperBound);
    const double mx = std::max(lowerBound, upperBound);
    // The new bounds keep the direction passed in, while the kept ticks stay in their stored
    // order.
    CkuvPlotScaleDiv sd(lowerBound, upperBound);
    for (int t = 0; t < NTickTypes; ++t) {
        CkuvPlotTickList kept;
        for (double v : m_ticks[t])
            if (v >= mn && v <= mx)
                kept.append(v);
        sd.m_ticks[t] = kept;
    }
    return sd;
}

void CkuvPlotScaleDiv::invert()
{
    std::swap(m_lower, m_upper);
    // Lists are reversed along with the bounds so that ticks still run from lower to upper: 0 to
    // 10 with 0, 5, 10 becomes 10 to 0 with 10, 5, 0.
    for (int t = 0; t < NTickTypes; ++t) {
        CkuvPlotTickList &l = m_ticks[t];
        const int n = l.size();
        for (int i = 0; i < n / 2; ++i)
            l.swap(i, n - 1 - i);
    }
}

CkuvPlotScaleDiv CkuvPlotScaleDiv::inverted() const
{
    CkuvPlotScaleDiv other = *this;
    other.invert();
    return other;
}

} // namespace Zarvik
