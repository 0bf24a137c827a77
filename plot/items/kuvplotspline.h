#pragma once
#include "kernel/kuvvector.h"
#include "kernel/tools/kuvpolygon.h"

namespace Zarvik {

// An interpolating cubic spline through points of strictly increasing x, natural (second
// derivative 0 at both ends) or periodic (closing smoothly from the last point to the first).
class KUV_EXPORT CkuvPlotSpline {
public:
    enum SplineType { NaturalSpline = 0, PeriodicSpline = 1 };

    CkuvPlotSpline();
    CkuvPlotSpline(const CkuvPlotSpline &other);
    CkuvPlotSpline &operator=(const CkuvPlotSpline &other);
    ~CkuvPlotSpline();

    void setSplineType(SplineType type);
    SplineType splineType() const;

    // False, and the spline reset, for fewer than 3 points (4 for a periodic spline) or x not
    // strictly increasing.
    bool setPoints(const CkuvPolygonF &points);
    CkuvPolygonF points() const;
    void reset();
    bool isValid() const;
    // 0 when not valid; the first and last segments extend beyond the points.
    double value(double x) const;

    const CkuvVector<double> &coefficientsA() const;
    const CkuvVector<double> &coefficientsB() const;
    const CkuvVector<double> &coefficientsC() const;

private:
    bool buildNaturalSpline(const CkuvPolygonF &points);
    bool buildPeriodicSpline(const CkuvPolygonF &points);
    int lookup(double x) const;

    struct PrivateData;
    PrivateData *d_data;
};

} // namespace Zarvik
