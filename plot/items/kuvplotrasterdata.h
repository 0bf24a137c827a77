#pragma once
#include "kernel/kuvflags.h"
#include "kernel/kuvmap.h"
#include "kernel/tools/kuvpolygon.h"
#include "kernel/tools/kuvrect.h"
#include "kernel/tools/kuvsize.h"
#include "plot/scales/kuvplotinterval.h"

namespace KUV {
// The axes of a raster: x and y of the plane, z of the values.
enum Axis { XAxis = 0, YAxis = 1, ZAxis = 2 };
}

namespace Zarvik {

// z = value(x, y) over a rectangle, with an interval for each of x (0), y (1) and z (2), and
// contour lines of that function.
class KUV_EXPORT CkuvPlotRasterData {
public:
    typedef KUV::Axis Axis;
    static constexpr KUV::Axis XAxis = KUV::XAxis;
    static constexpr KUV::Axis YAxis = KUV::YAxis;
    static constexpr KUV::Axis ZAxis = KUV::ZAxis;
    enum ConrecFlag { SkipFlatTriangles = 1, SkipOutOfRange = 2 };
    KUV_DECLARE_FLAGS(ConrecFlags, ConrecFlag)
    // Per level, independent segments: two points each, in plot coordinates.
    typedef CkuvMap<double, CkuvPolygonF> ContourLines;

    CkuvPlotRasterData();
    virtual ~CkuvPlotRasterData();

    // Axes other than 0..2 are ignored.
    virtual void setInterval(KUV::Axis axis, const CkuvPlotInterval &interval);
    CkuvPlotInterval interval(KUV::Axis axis) const;

    // The data's natural resolution in plot units; empty: none.
    virtual CkuvRectF pixelHint(const CkuvRectF &area) const;
    // Called around a run of value() calls, so that a derived class can cache.
    virtual void initRaster(const CkuvRectF &area, const CkuvSize &rasterSize);
    virtual void discardRaster();
    virtual double value(double x, double y) const = 0;
    // value(xs[i], y) for count positions of one row; derived classes may do it faster.
    virtual void valueLine(const double *xs, double y, double *out, int count) const;

    virtual ContourLines contourLines(const CkuvRectF &rect, const CkuvSize &raster, const CkuvList<double> &levels,
                                      ConrecFlags flags) const;

private:
    CkuvPlotRasterData(const CkuvPlotRasterData &) = delete;
    CkuvPlotRasterData &operator=(const CkuvPlotRasterData &) = delete;

    CkuvPlotInterval m_intervals[3];
};

KUV_DECLARE_OPERATORS_FOR_FLAGS(CkuvPlotRasterData::ConrecFlags)

// A matrix of values, row after row, over the x and y intervals, with nearest or bilinear
// lookup. Lookups outside the intervals, and in a matrix without a full row, give NaN.
class KUV_EXPORT CkuvPlotMatrixRasterData : public CkuvPlotRasterData {
public:
    enum ResampleMode { NearestValue = 0, BilinearValue = 1 };

    CkuvPlotMatrixRasterData();
    ~CkuvPlotMatrixRasterData() override;

    void setResampleMode(ResampleMode mode);
    ResampleMode resampleMode() const;

    void setInterval(KUV::Axis axis, const CkuvPlotInterval &interval) override;
    // Negative column counts become 0; values beyond the last full row are never read.
    void setValueMatrix(const CkuvVector<double> &values, int numColumns);
    const CkuvVector<double> valueMatrix() const;
    // A cell outside the matrix is ignored.
    void setValue(int row, int col, double value);
    int numColumns() const;
    int numRows() const;

    CkuvRectF pixelHint(const CkuvRectF &area) const override;
    void initRaster(const CkuvRectF &area, const CkuvSize &rasterSize) override;
    void discardRaster() override;
    double value(double x, double y) const override;
    // Within initRaster() .. discardRaster(), the columns of the last xs are kept for the next row.
    void valueLine(const double *xs, double y, double *out, int count) const override;

private:
    void update();
    struct PrivateData;
    PrivateData *d_data;
};

} // namespace Zarvik
