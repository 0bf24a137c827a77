/*
 * Value type for a range of doubles plus two flags that say whether each end belongs to it.
 * Nothing checks the ends when they are set, so reversed or empty ranges can be stored; isValid()
 * detects them and normalized() returns a reordered copy.
 */
#pragma once
#include "kernel/kuvflags.h"
#include "kernel/kuvglobal.h"

namespace Zarvik {

// A closed, half-open or open interval of doubles. The default one (0, -1) is invalid.
class KUV_EXPORT CkuvPlotInterval {
public:
    enum BorderFlag { IncludeBorders = 0, ExcludeMinimum = 1, ExcludeMaximum = 2, ExcludeBorders = 3 };
    KUV_DECLARE_FLAGS(BorderFlags, BorderFlag)

    CkuvPlotInterval() : m_min(0.0), m_max(-1.0), m_flags(IncludeBorders) {}
    CkuvPlotInterval(double minValue, double maxValue, BorderFlags flags = IncludeBorders)
        : m_min(minValue), m_max(maxValue), m_flags(flags)
    {
    }

    // Leaving out the flags resets both borders to included, whereas setMinValue() and
    // setMaxValue() keep the current flags.
    void setInterval(double minValue, double maxValue, BorderFlags flags = IncludeBorders)
    {
        m_min = minValue;
        m_max = maxValue;
        m_flags = flags;
    }
    void setBorderFlags(BorderFlags flags) { m_flags = flags; }
    BorderFlags borderFlags() const { return m_flags; }
    void setMinValue(double v) { m_min = v; }
    void setMaxValue(double v) { m_max = v; }
    double minValue() const { return m_min; }
    double maxValue() const { return m_max; }

    bool isValid() const
    {
        // With both ends included a single point counts, so [3, 3] is valid; with either end
        // excluded the ends must differ, so [3, 3) is not. A NaN end fails both tests.
        if ((int(m_flags) & ExcludeBorders) == 0)
            return m_min <= m_max;
        return m_min < m_max;
    }
    // Zero means either a single point or an invalid interval.
    double width() const { return isValid() ? m_max - m_min : 0.0; }

    CkuvPlotInterval normalized() const;
    CkuvPlotInterval inverted() const;
    bool contains(double value) const;
    CkuvPlotInterval unite(const CkuvPlotInterval &other) const;
    CkuvPlotInterval intersect(const CkuvPlotInterval &other) const;
    bool intersects(const CkuvPlotInterval &other) const;
    CkuvPlotInterval symmetrize(double value) const;
    CkuvPlotInterval limited(double lowerBound, double upperBound) const;
    CkuvPlotInterval extend(double value) const;

    CkuvPlotInterval operator|(const CkuvPlotInterval &o) const { return unite(o); }
    CkuvPlotInterval operator&(const CkuvPlotInterval &o) const { return intersect(o); }
    CkuvPlotInterval &operator|=(const CkuvPlotInterval &o) { return *this = unite(o); }
    CkuvPlotInterval &operator&=(const CkuvPlotInterval &o) { return *this = intersect(o); }
    // Unlike uniting with a valid interval, adding a value to an invalid interval leaves it
    // invalid.
    CkuvPlotInterval &operator|=(double value) { return *this = extend(value); }

    bool operator==(const CkuvPlotInterval &o) const
    {
        // The comparison is exact and includes the flags: [0, 1] and [0, 1) differ, and so do two
        // invalid intervals with different ends.
        return m_min == o.m_min && m_max == o.m_max && int(m_flags) == int(o.m_flags);
    }
    bool operator!=(const CkuvPlotInterval &o) const { return !(*this == o); }

private:
    double m_min;
    double m_max;
    BorderFlags m_flags;
};

KUV_DECLARE_OPERATORS_FOR_FLAGS(CkuvPlotInterval::BorderFlags)

} // namespace Zarvik
