#pragma once
#include "kernel/kuvmap.h"
#include "plot/items/kuvplotabstractbarchart.h"
#include "plot/items/kuvplotcolumnsymbol.h"
#include "plot/items/kuvplotseriesstore.h"

#include <string>

namespace Zarvik {

// Several bars per sample, one per value of the sample's set: side by side (grouped) or on top
// of each other from the baseline (stacked). Each bar index may have a symbol and a title.
class KUV_EXPORT CkuvPlotMultiBarChart : public CkuvPlotAbstractBarChart,
                                         public CkuvPlotSeriesStore<CkuvPlotSetSample> {
public:
    enum ChartStyle { Grouped = 0, Stacked = 1 };

    explicit CkuvPlotMultiBarChart(const CkuvPlotText &title = CkuvPlotText());
    explicit CkuvPlotMultiBarChart(const std::string &title);
    ~CkuvPlotMultiBarChart() override;

    int rtti() const override;

    void setSamples(const CkuvVector<CkuvPlotSetSample> &samples);
    // Sample i at position i.
    void setSamples(const CkuvVector<CkuvVector<double>> &sets);
    void setSamples(CkuvPlotSeriesData<CkuvPlotSetSample> *series);

    void setStyle(ChartStyle style);
    ChartStyle style() const;
    void setBarTitles(const CkuvList<CkuvPlotText> &titles);
    CkuvList<CkuvPlotText> barTitles() const;

    // Owned. Null removes the bar's symbol; a negative index is ignored.
    void setSymbol(int barIndex, CkuvPlotColumnSymbol *symbol);
    const CkuvPlotColumnSymbol *symbol(int barIndex) const;
    CkuvPlotColumnSymbol *symbol(int barIndex);
    // Deletes every symbol without notifying.
    void resetSymbolMap();

    CkuvRectF boundingRect() const override;
    void drawSeries(CkuvPainter *painter, const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
                    const CkuvRectF &canvasRect, int from, int to) const override;
    CkuvList<CkuvPlotLegendData> legendData() const override;
    CkuvImage legendIcon(int barIndex, const CkuvSizeF &size) const override;

    // A new symbol for one bar (deleted after use), or null.
    virtual CkuvPlotColumnSymbol *specialSymbol(int sampleIndex, int barIndex) const;

protected:
    virtual void drawSample(CkuvPainter *painter, const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
                            const CkuvRectF &canvasRect, const CkuvPlotInterval &boundingInterval, int index,
                            const CkuvPlotSetSample &sample) const;
    virtual void drawBar(CkuvPainter *painter, int sampleIndex, int barIndex, const CkuvPlotColumnRect &rect) const;

    void drawGroupedBars(CkuvPainter *painter, const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
                         int index, double sampleWidth, const CkuvPlotSetSample &sample) const;
    void drawStackedBars(CkuvPainter *painter, const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
                         int index, double sampleWidth, const CkuvPlotSetSample &sample) const;

private:
    void init();
    struct PrivateData;
    PrivateData *d_data;
};

} // namespace Zarvik
