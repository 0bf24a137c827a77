/*
 * Carries the result of dividing a scale from the engines that compute it to the scale draws that
 * paint it. The setters change bounds and ticks independently, so ticks can lie outside the
 * bounds; the label measuring code therefore asks contains() for each tick.
 */
#pragma once
#include "kernel/kuvlist.h"
#include "plot/scales/kuvplotinterval.h"

namespace Zarvik {

typedef CkuvList<double> CkuvPlotTickList;

// What a scale shows: two bounds (possibly decreasing) and minor, medium and major tick positions.
class KUV_EXPORT CkuvPlotScaleDiv {
public:
    // The values index m_ticks and the arrays passed to the constructors, so they must stay
    // contiguous from 0, with NTickTypes as the count.
    enum TickType { MinorTick = 0, MediumTick = 1, MajorTick = 2, NTickTypes = 3 };

    // The default 0 to 0 is what the engines return when a range cannot be divided; isEmpty()
    // recognizes it.
    explicit CkuvPlotScaleDiv(double lowerBound = 0.0, double upperBound = 0.0);
    CkuvPlotScaleDiv(const CkuvPlotInterval &interval, const CkuvPlotTickList ticks[NTickTypes]);
    CkuvPlotScaleDiv(double lowerBound, double upperBound, const CkuvPlotTickList ticks[NTickTypes]);
    CkuvPlotScaleDiv(double lowerBound, double upperBound, const CkuvPlotTickList &minorTicks,
                     const CkuvPlotTickList &mediumTicks, const CkuvPlotTickList &majorTicks);

    void setInterval(double lowerBound, double upperBound)
    {
        m_lower = lowerBound;
        m_upper = upperBound;
    }
    void setInterval(const CkuvPlotInterval &interval) { setInterval(interval.minValue(), interval.maxValue()); }
    CkuvPlotInterval interval() const { return CkuvPlotInterval(m_lower, m_upper); }

    void setLowerBound(double v) { m_lower = v; }
    double lowerBound() const { return m_lower; }
    void setUpperBound(double v) { m_upper = v; }
    double upperBound() const { return m_upper; }
    // Signed: negative when the bounds decrease.
    double range() const { return m_upper - m_lower; }

    bool operator==(const CkuvPlotScaleDiv &other) const;
    bool operator!=(const CkuvPlotScaleDiv &other) const { return !(*this == other); }

    // Looks at the bounds alone; a scale with a range but no ticks is not empty.
    bool isEmpty() const { return m_lower == m_upper; }
    bool isIncreasing() const { return m_lower <= m_upper; }
    bool contains(double value) const;

    void setTicks(int type, const CkuvPlotTickList &ticks);
    // Returns the list by value, so edits to it must go back through setTicks().
    CkuvPlotTickList ticks(int type) const;

    CkuvPlotScaleDiv bounded(double lowerBound, double upperBound) const;
    void invert();
    CkuvPlotScaleDiv inverted() const;

private:
    double m_lower;
    double m_upper;
    CkuvPlotTickList m_ticks[NTickTypes];
};

} // namespace Zarvik
