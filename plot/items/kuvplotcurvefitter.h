#pragma once
#include "kernel/tools/kuvpolygon.h"
#include "plot/items/kuvplotspline.h"

namespace Zarvik {

// Turns a curve's polyline, in canvas coordinates, into the polyline that is drawn.
class KUV_EXPORT CkuvPlotCurveFitter {
public:
    virtual ~CkuvPlotCurveFitter();
    virtual CkuvPolygonF fitCurve(const CkuvPolygonF &points) const = 0;

protected:
    CkuvPlotCurveFitter();

private:
    CkuvPlotCurveFitter(const CkuvPlotCurveFitter &) = delete;
    CkuvPlotCurveFitter &operator=(const CkuvPlotCurveFitter &) = delete;
};

// Replaces the polyline by splineSize points on a cubic spline through it.
class KUV_EXPORT CkuvPlotSplineCurveFitter : public CkuvPlotCurveFitter {
public:
    enum FitMode { FitAutomatic = 0, FitSpline = 1, FitParametric = 2 };

    CkuvPlotSplineCurveFitter();
    ~CkuvPlotSplineCurveFitter() override;

    void setFitMode(FitMode mode);
    FitMode fitMode() const;
    void setSpline(const CkuvPlotSpline &spline);
    const CkuvPlotSpline &spline() const;
    CkuvPlotSpline &spline();
    // Never below 10.
    void setSplineSize(int size);
    int splineSize() const;

    CkuvPolygonF fitCurve(const CkuvPolygonF &points) const override;

private:
    CkuvPolygonF fitSpline(const CkuvPolygonF &points) const;
    CkuvPolygonF fitParametric(const CkuvPolygonF &points) const;

    struct PrivateData;
    PrivateData *d_data;
};

// Drops points that stray less than the tolerance from the line through their neighbours
// (line simplification), optionally chunk by chunk.
class KUV_EXPORT CkuvPlotWeedingCurveFitter : public CkuvPlotCurveFitter {
public:
    explicit CkuvPlotWeedingCurveFitter(double tolerance = 1.0);
    ~CkuvPlotWeedingCurveFitter() override;

    void setTolerance(double tolerance);
    double tolerance() const;
    // 0: no chunks; 1 and 2 become 3.
    void setChunkSize(unsigned int size);
    unsigned int chunkSize() const;

    CkuvPolygonF fitCurve(const CkuvPolygonF &points) const override;

protected:
    virtual CkuvPolygonF simplify(const CkuvPolygonF &points) const;

private:
    struct Line {
        Line(int f = 0, int t = 0) : from(f), to(t) {}
        int from, to;
    };
    struct PrivateData;
    PrivateData *d_data;
};

} // namespace Zarvik
