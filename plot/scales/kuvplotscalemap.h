/*
 * Holds one axis mapping as two intervals plus a cached factor and offset, so that converting a
 * value costs one multiplication or division besides the optional transformation. The ends may run
 * in either direction. The static overloads combine an x map and a y map for points and
 * rectangles.
 */
#pragma once
#include "kernel/tools/kuvpoint.h"
#include "kernel/tools/kuvrect.h"
#include "plot/scales/kuvplottransform.h"

namespace Zarvik {

// Converts between scale values [s1, s2] and paint coordinates [p1, p2], optionally through a
// transformation. ts1 and cnv always follow s1, s2, p1, p2 and the transformation.
class KUV_EXPORT CkuvPlotScaleMap {
public:
    CkuvPlotScaleMap();
    CkuvPlotScaleMap(const CkuvPlotScaleMap &other);
    ~CkuvPlotScaleMap();
    CkuvPlotScaleMap &operator=(const CkuvPlotScaleMap &other);

    void setTransformation(CkuvPlotTransform *transform);
    const CkuvPlotTransform *transformation() const { return m_transform; }

    void setScaleInterval(double s1, double s2);
    void setPaintInterval(double p1, double p2);

    double s1() const { return m_s1; }
    double s2() const { return m_s2; }
    double p1() const { return m_p1; }
    double p2() const { return m_p2; }
    double sDist() const { return m_s2 - m_s1; }
    double pDist() const { return m_p2 - m_p1; }

    // Values outside the interval are extrapolated, not clamped: with s 0..10 on p 100..300, 12
    // maps to 340.
    double transform(double s) const
    {
        const double t = m_transform ? m_transform->transform(s) : s;
        return m_p1 + (t - m_ts1) * m_cnv;
    }
    // Undoes transform() in reverse order, first the linear part and then the transformation.
    double invTransform(double p) const
    {
        const double t = m_ts1 + (p - m_p1) / m_cnv;
        return m_transform ? m_transform->invTransform(t) : t;
    }
    // True when the two intervals run in opposite directions, as with s 0..10 drawn on p 300..0.
    bool isInverted() const { return (m_p1 < m_p2) != (m_s1 < m_s2); }

    static CkuvPointF transform(const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap, const CkuvPointF &p);
    static CkuvPointF invTransform(const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap, const CkuvPointF &p);
    static CkuvRectF transform(const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap, const CkuvRectF &r);
    static CkuvRectF invTransform(const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap, const CkuvRectF &r);

private:
    void updateFactor();

    double m_s1, m_s2;
    double m_p1, m_p2;
    // Paint units per transformed scale unit, negative if the directions differ.
    double m_cnv;
    // The transformed m_s1, cached so that m_s1 lands exactly on m_p1 without being transformed on
    // each call.
    double m_ts1;
    // Owned by the map and null for a purely linear one.
    CkuvPlotTransform *m_transform;
};

} // namespace Zarvik
