/*
 * Declares a bar chart whose painting is split into steps that subclasses can replace one at a
 * time. Samples enter through setSamples(), and drawSeries() sends each one in the range through
 * drawSample() and on to drawBar(). Overriding specialSymbol() or barTitle() changes single bars
 * without touching the geometry.
 */
#pragma once
#include "plot/items/kuvplotabstractbarchart.h"
#include "plot/items/kuvplotcolumnsymbol.h"
#include "plot/items/kuvplotseriesstore.h"

#include <string>

namespace Zarvik {

// One bar per sample: x is the position, y the value.
class KUV_EXPORT CkuvPlotBarChart : public CkuvPlotAbstractBarChart, public CkuvPlotSeriesStore<CkuvPointF> {
public:
    // ChartTitleLegend leaves the entries to the base item; BarTitlesLegend makes one entry per
    // sample, titled by barTitle().
    enum LegendMode { ChartTitleLegend = 0, BarTitlesLegend = 1 };

    explicit CkuvPlotBarChart(const CkuvPlotText &title = CkuvPlotText());
    explicit CkuvPlotBarChart(const std::string &title);
    ~CkuvPlotBarChart() override;

    int rtti() const override;

    void setSamples(const CkuvVector<CkuvPointF> &samples);
    // Points (i, value i).
    void setSamples(const CkuvVector<double> &values);
    // The pointer goes straight to setData(), just like the series that the other overloads
    // allocate and keep no pointer to.
    void setSamples(CkuvPlotSeriesData<CkuvPointF> *series);

    // Owned; the previous symbol is deleted.
    void setSymbol(CkuvPlotColumnSymbol *symbol);
    // Null until setSymbol() has been given a symbol.
    const CkuvPlotColumnSymbol *symbol() const;
    void setLegendMode(LegendMode mode);
    LegendMode legendMode() const;

    CkuvRectF boundingRect() const override;
    void drawSeries(CkuvPainter *painter, const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
                    const CkuvRectF &canvasRect, int from, int to) const override;
    CkuvList<CkuvPlotLegendData> legendData() const override;
    CkuvImage legendIcon(int index, const CkuvSizeF &size) const override;

    // A new symbol for one bar (deleted after use), or null for the chart's own.
    virtual CkuvPlotColumnSymbol *specialSymbol(int sampleIndex, const CkuvPointF &sample) const;
    virtual CkuvPlotText barTitle(int sampleIndex) const;

protected:
    // Computes the pixel rectangle and ends in drawBar(); an override has to call drawBar() itself
    // if symbols are still to be used.
    virtual void drawSample(CkuvPainter *painter, const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
                            const CkuvRectF &canvasRect, const CkuvPlotInterval &boundingInterval, int index,
                            const CkuvPointF &sample) const;
    // Also called for legend icons, where sampleIndex can be -1 and sample is a placeholder.
    virtual void drawBar(CkuvPainter *painter, int sampleIndex, const CkuvPointF &sample,
                         const CkuvPlotColumnRect &rect) const;

private:
    void init();
    struct PrivateData;
    // Separate from the private d_data of the base class; each class deletes its own.
    PrivateData *d_data;
};

} // namespace Zarvik
