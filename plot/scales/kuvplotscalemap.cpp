/*
 * Maintains the linear factor and offset that convert between scale and paint coordinates, and
 * applies a pair of such maps to points and rectangles. Every setter ends in updateFactor(),
 * directly or through setScaleInterval(), so the cached values match the ends before the next
 * conversion. The rectangle functions treat paint rectangles as including their last pixel.
 */
#include "plot/scales/kuvplotscalemap.h"
#include "plot/scales/kuvplotmath.h"

#include <algorithm>

namespace Zarvik {

// Starts as the identity: [0, 1] maps onto [0, 1] with factor 1 and no transformation.
CkuvPlotScaleMap::CkuvPlotScaleMap()
    : m_s1(0.0), m_s2(1.0), m_p1(0.0), m_p2(1.0), m_cnv(1.0), m_ts1(0.0), m_transform(nullptr)
{
}

// The transformation is cloned because each map deletes its own. The cached factor and offset can
// be copied as they are, since they depend only on values copied along with them.
CkuvPlotScaleMap::CkuvPlotScaleMap(const CkuvPlotScaleMap &o)
    : m_s1(o.m_s1), m_s2(o.m_s2), m_p1(o.m_p1), m_p2(o.m_p2), m_cnv(o.m_cnv), m_ts1(o.m_ts1),
      m_transform(o.m_transform ? o.m_transform->copy() : nullptr)
{
}

CkuvPlotScaleMap::~CkuvPlotScaleMap() { delete m_transform; }

CkuvPlotScaleMap &CkuvPlotScaleMap::operator=(const CkuvPlotScaleMap &o)
{
    // Without this test, self-assignment would delete the transformation and then try to clone it.
    if (this == &o)
        return *this;
    m_s1 = o.m_s1;
    m_s2 = o.m_s2;
    m_p1 = o.m_p1;
    m_p2 = o.m_p2;
    m_cnv = o.m_cnv;
    m_ts1 = o.m_ts1;
    delete m_transform;
    m_transform = o.m_transform ? o.m_transform->copy() : nullptr;
    return *this;
}

// Takes ownership of the pointer and deletes the previous transformation; nullptr removes it.
// Passing the one already held must not delete it, hence the comparison.
void CkuvPlotScaleMap::setTransformation(CkuvPlotTransform *transform)
{
    if (transform != m_transform) {
        delete m_transform;
        m_transform = transform;
    }
    // The current ends must go through the new transformation's bounded() and the factor must be
    // recomputed. Ends changed that way stay changed, even if the transformation is later removed.
    setScaleInterval(m_s1, m_s2);
}

void CkuvPlotScaleMap::setScaleInterval(double s1, double s2)
{
    if (m_transform) {
        s1 = m_transform->bounded(s1);
        s2 = m_transform->bounded(s2);
    }
    m_s1 = s1;
    m_s2 = s2;
    updateFactor();
}

void CkuvPlotScaleMap::setPaintInterval(double p1, double p2)
{
    m_p1 = p1;
    m_p2 = p2;
    updateFactor();
}

void CkuvPlotScaleMap::updateFactor()
{
    double ts1 = m_s1, ts2 = m_s2;
    if (m_transform) {
        ts1 = m_transform->transform(ts1);
        ts2 = m_transform->transform(ts2);
    }
    // Example without a transformation: s 0..10 and p 100..300 give m_ts1 = 0 and m_cnv = 200 / 10
    // = 20, so 5 maps to 100 + 5 * 20 = 200.
    m_ts1 = ts1;
    m_cnv = 1.0;
    // An empty scale interval keeps factor 1, which avoids a division by zero.
    if (ts1 != ts2)
        m_cnv = (m_p2 - m_p1) / (ts2 - ts1);
}

CkuvPointF CkuvPlotScaleMap::transform(const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
                                       const CkuvPointF &p)
{
    return CkuvPointF(xMap.transform(p.x()), yMap.transform(p.y()));
}

CkuvPointF CkuvPlotScaleMap::invTransform(const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
                                          const CkuvPointF &p)
{
    return CkuvPointF(xMap.invTransform(p.x()), yMap.invTransform(p.y()));
}

// Values within |1e-6 * span| of zero become exactly zero, the first end first.
static void snapToZero(double &v1, double &v2)
{
    // For v1 = 1e-9 and v2 = 100 the tolerance is 1e-4, so v1 becomes 0. The second test then
    // measures the span from the snapped v1.
    if (plotFuzzyCompare(v1, 0.0, v2 - v1) == 0)
        v1 = 0.0;
    if (plotFuzzyCompare(v2, 0.0, v2 - v1) == 0)
        v2 = 0.0;
}

CkuvRectF CkuvPlotScaleMap::transform(const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
                                      const CkuvRectF &r)
{
    double x1 = xMap.transform(r.x());
    double x2 = xMap.transform(r.x() + r.width());
    double y1 = yMap.transform(r.y());
    double y2 = yMap.transform(r.y() + r.height());
    // A map running in the opposite direction returns the ends reversed; they are ordered so that
    // width and height come out positive.
    if (x2 < x1)
        std::swap(x1, x2);
    if (y2 < y1)
        std::swap(y1, y2);
    snapToZero(x1, x2);
    snapToZero(y1, y2);
    // The extra 1 counts the last pixel: ends 100 and 300 give a width of 201. invTransform()
    // takes it off again, 100 + 201 - 1 = 300, so the two must change together.
    return CkuvRectF(x1, y1, x2 - x1 + 1, y2 - y1 + 1);
}

CkuvRectF CkuvPlotScaleMap::invTransform(const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
                                         const CkuvRectF &r)
{
    const double x1 = xMap.invTransform(r.x());
    const double x2 = xMap.invTransform(r.x() + r.width() - 1);
    const double y1 = yMap.invTransform(r.y());
    const double y2 = yMap.invTransform(r.y() + r.height() - 1);
    // Ends may be reversed here too, giving a negative width or height that normalized() turns
    // around.
    return CkuvRectF(x1, y1, x2 - x1, y2 - y1).normalized();
}

} // namespace Zarvik
