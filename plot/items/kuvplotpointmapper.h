#pragma once
#include "kernel/kuvflags.h"
#include "kernel/tools/kuvimage.h"
#include "kernel/tools/kuvpen.h"
#include "kernel/tools/kuvpolygon.h"
#include "kernel/tools/kuvrect.h"
#include "plot/scales/kuvplotscalemap.h"
#include "plot/items/kuvplotseriesdata.h"

namespace Zarvik {

// Turns samples from..to (inclusive) of a point series into paint coordinates, optionally
// rounded to whole pixels and thinned to what is visible at pixel resolution. Samples whose
// position is not finite are skipped; positions far outside any canvas are pulled in to a
// bound first, so nothing huge is ever converted to int.
class KUV_EXPORT CkuvPlotPointMapper {
public:
    enum TransformationFlag { RoundPoints = 1, WeedOutPoints = 2 };
    KUV_DECLARE_FLAGS(TransformationFlags, TransformationFlag)

    CkuvPlotPointMapper();
    ~CkuvPlotPointMapper();

    void setFlags(TransformationFlags flags);
    TransformationFlags flags() const;
    void setFlag(TransformationFlag flag, bool on = true);
    bool testFlag(TransformationFlag flag) const;

    // Valid when wider and higher than 0; then it bounds the point forms.
    void setBoundingRect(const CkuvRectF &rect);
    CkuvRectF boundingRect() const;

    CkuvPolygonF toPolygonF(const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
                            const CkuvPlotSeriesData<CkuvPointF> *series, int from, int to) const;
    CkuvPolygon toPolygon(const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
                          const CkuvPlotSeriesData<CkuvPointF> *series, int from, int to) const;
    CkuvPolygonF toPointsF(const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
                           const CkuvPlotSeriesData<CkuvPointF> *series, int from, int to) const;
    CkuvPolygon toPoints(const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
                         const CkuvPlotSeriesData<CkuvPointF> *series, int from, int to) const;
    // One dot per sample on an image of the bounding rectangle; antialiased and numThreads are
    // accepted for callers and not used.
    CkuvImage toImage(const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
                      const CkuvPlotSeriesData<CkuvPointF> *series, int from, int to, const CkuvPen &pen,
                      bool antialiased, unsigned int numThreads) const;

    // The bound positions are pulled in to, in paint units.
    static const double coordinateLimit;

private:
    CkuvPlotPointMapper(const CkuvPlotPointMapper &) = delete;
    CkuvPlotPointMapper &operator=(const CkuvPlotPointMapper &) = delete;

    struct PrivateData;
    PrivateData *d_data;
};

KUV_DECLARE_OPERATORS_FOR_FLAGS(CkuvPlotPointMapper::TransformationFlags)

} // namespace Zarvik
