#pragma once
#include "window/widgets/layouts/kuvlayoutitem.h"
#include "kernel/kuvflags.h"
#include "plot/items/kuvplotitem.h"

namespace Zarvik {

// How a series item reaches its samples without knowing their type.
class KUV_EXPORT CkuvPlotAbstractSeriesStore {
public:
    virtual ~CkuvPlotAbstractSeriesStore() {}

protected:
    virtual void dataChanged() = 0;
    virtual void setRectOfInterest(const CkuvRectF &rect) = 0;
    virtual CkuvRectF dataRect() const = 0;
    virtual unsigned int dataSize() const = 0;
};

// Base of the items that draw a data series; orientation 2 (vertical) says the samples' x
// positions lie along the x axis.
class KUV_EXPORT CkuvPlotSeriesItem : public CkuvPlotItem, public virtual CkuvPlotAbstractSeriesStore {
public:
    explicit CkuvPlotSeriesItem(const CkuvPlotText &title);
    explicit CkuvPlotSeriesItem(const CkuvString &title);
    ~CkuvPlotSeriesItem() override;

    static constexpr KUV::Orientation Horizontal = KUV::Horizontal;
    static constexpr KUV::Orientation Vertical = KUV::Vertical;
    void setOrientation(KUV::Orientation orientation);
    KUV::Orientation orientation() const;

    void draw(CkuvPainter *painter, const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
              const CkuvRectF &canvasRect) const override;
    // to = -1 means up to the last sample.
    virtual void drawSeries(CkuvPainter *painter, const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
                            const CkuvRectF &canvasRect, int from, int to) const = 0;

    CkuvRectF boundingRect() const override;
    void updateScaleDiv(const CkuvPlotScaleDiv &xDiv, const CkuvPlotScaleDiv &yDiv) override;

protected:
    void dataChanged() override;

private:
    struct PrivateData;
    PrivateData *d_data;
};

} // namespace Zarvik
