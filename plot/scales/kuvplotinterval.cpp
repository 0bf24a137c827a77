/*
 * Set operations and border handling for intervals of doubles. They leave their operands alone and
 * return a result by value, with an invalid interval standing for the empty set. intersect() and
 * intersects() first sort their operands with orderByMin(), which leaves only the upper ends and a
 * possible touching point to examine.
 */
#include "plot/scales/kuvplotinterval.h"

#include <algorithm>
#include <cmath>

namespace Zarvik {

namespace {
typedef CkuvPlotInterval::BorderFlags Flags;

inline Flags flagsOf(int bits) { return Flags(CkuvFlag(bits)); }
inline bool has(const CkuvPlotInterval &i, int bit) { return (int(i.borderFlags()) & bit) != 0; }
} // namespace

CkuvPlotInterval CkuvPlotInterval::normalized() const
{
    if (m_min > m_max)
        return inverted();
    // A single point that excludes only its minimum is flipped to the other spelling: (3, 3]
    // becomes [3, 3), which is still invalid.
    if (m_min == m_max && int(m_flags) == ExcludeMinimum)
        return inverted();
    return *this;
}

CkuvPlotInterval CkuvPlotInterval::inverted() const
{
    // Each exclusion travels with its value, not its side: (1, 5] becomes minimum 5 included,
    // maximum 1 excluded.
    int f = 0;
    if (int(m_flags) & ExcludeMinimum)
        f |= ExcludeMaximum;
    if (int(m_flags) & ExcludeMaximum)
        f |= ExcludeMinimum;
    return CkuvPlotInterval(m_max, m_min, flagsOf(f));
}

bool CkuvPlotInterval::contains(double value) const
{
    if (!isValid())
        return false;
    if (value < m_min || value > m_max)
        return false;
    if (value == m_min && has(*this, ExcludeMinimum))
        return false;
    if (value == m_max && has(*this, ExcludeMaximum))
        return false;
    return true;
}

CkuvPlotInterval CkuvPlotInterval::unite(const CkuvPlotInterval &other) const
{
    if (!isValid())
        return other.isValid() ? other : CkuvPlotInterval();
    if (!other.isValid())
        return *this;
    // The result spans the gap between separate operands: [1, 2] and [5, 6] give [1, 6].
    return CkuvPlotInterval(std::min(m_min, other.m_min), std::max(m_max, other.m_max));
}

// Orders the operands by minimum; on equal minima the one excluding its minimum comes second.
static void orderByMin(const CkuvPlotInterval &self, const CkuvPlotInterval &other, const CkuvPlotInterval *&i1,
                       const CkuvPlotInterval *&i2)
{
    if (self.minValue() < other.minValue()) {
        i1 = &self;
        i2 = &other;
    } else if (self.minValue() > other.minValue()) {
        i1 = &other;
        i2 = &self;
    } else if (has(self, CkuvPlotInterval::ExcludeMinimum)) {
        // i2 has to carry the stricter minimum. For (1, 3] and [1, 1] this puts [1, 1] first, so
        // the callers see a touch at 1 that i2 excludes; the other order would look like an
        // overlap.
        i1 = &other;
        i2 = &self;
    } else {
        i1 = &self;
        i2 = &other;
    }
}

CkuvPlotInterval CkuvPlotInterval::intersect(const CkuvPlotInterval &other) const
{
    if (!isValid() || !other.isValid())
        return CkuvPlotInterval();
    const CkuvPlotInterval *i1, *i2;
    orderByMin(*this, other, i1, i2);
    if (i1->m_max < i2->m_min)
        return CkuvPlotInterval();
    if (i1->m_max == i2->m_min && (has(*i1, ExcludeMaximum) || has(*i2, ExcludeMinimum)))
        return CkuvPlotInterval();

    // i2 has the larger or stricter minimum, so the lower end and its flag come from i2 alone.
    int f = int(i2->m_flags) & ExcludeMinimum;
    double maxv;
    if (i1->m_max < i2->m_max) {
        maxv = i1->m_max;
        f |= int(i1->m_flags) & ExcludeMaximum;
    } else if (i2->m_max < i1->m_max) {
        maxv = i2->m_max;
        f |= int(i2->m_flags) & ExcludeMaximum;
    } else {
        maxv = i1->m_max;
        if (has(*i1, ExcludeMaximum) && has(*i2, ExcludeMaximum))
            f |= ExcludeMaximum;
    }
    return CkuvPlotInterval(i2->m_min, maxv, flagsOf(f));
}

bool CkuvPlotInterval::intersects(const CkuvPlotInterval &other) const
{
    if (!isValid() || !other.isValid())
        return false;
    const CkuvPlotInterval *i1, *i2;
    orderByMin(*this, other, i1, i2);
    if (i2->m_min < i1->m_max)
        return true;
    if (i2->m_min == i1->m_max)
        return !has(*i1, ExcludeMaximum) && !has(*i2, ExcludeMinimum);
    return false;
}

CkuvPlotInterval CkuvPlotInterval::symmetrize(double value) const
{
    if (!isValid())
        return *this;
    // The larger distance wins so that the old range stays covered: [0, 10] around 3 gives d = 7
    // and [-4, 10].
    const double d = std::max(std::fabs(value - m_max), std::fabs(value - m_min));
    return CkuvPlotInterval(value - d, value + d);
}

CkuvPlotInterval CkuvPlotInterval::limited(double lowerBound, double upperBound) const
{
    if (!isValid() || lowerBound > upperBound)
        return CkuvPlotInterval();
    // An interval wholly outside collapses onto the nearer bound: [1, 3] limited to 5..10 gives
    // [5, 5], which an excluded border would make invalid.
    double mn = std::min(std::max(m_min, lowerBound), upperBound);
    double mx = std::min(std::max(m_max, lowerBound), upperBound);
    return CkuvPlotInterval(mn, mx, m_flags);
}

CkuvPlotInterval CkuvPlotInterval::extend(double value) const
{
    // A range can't be grown from a default-constructed interval by adding values, because an
    // invalid one stays invalid.
    if (!isValid())
        return *this;
    return CkuvPlotInterval(std::min(value, m_min), std::max(value, m_max), m_flags);
}

} // namespace Zarvik
