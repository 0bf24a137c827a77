#pragma once
#include "plot/items/kuvplotcolumnsymbol.h"
#include "plot/items/kuvplotseriesitem.h"

#include <functional>

namespace Zarvik {

// What every bar chart shares: how wide a bar is, the spacing between bars, the margin at the
// canvas border and the baseline bars grow from.
class KUV_EXPORT CkuvPlotAbstractBarChart : public CkuvPlotSeriesItem {
public:
    enum LayoutPolicy { FitToData = 0, AxisSampleWidth = 1, CanvasSampleWidth = 2, FixedSampleWidth = 3 };

    explicit CkuvPlotAbstractBarChart(const CkuvPlotText &title);
    ~CkuvPlotAbstractBarChart() override;

    void setLayoutPolicy(LayoutPolicy policy);
    LayoutPolicy layoutPolicy() const;
    // Negative and NaN hints become 0.
    void setLayoutHint(double hint);
    double layoutHint() const;
    void setSpacing(int spacing);
    int spacing() const;
    void setMargin(int margin);
    int margin() const;
    void setBaseline(double value);
    double baseline() const;

    void getCanvasMarginHint(const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap, const CkuvRectF &canvasRect,
                             double &left, double &top, double &right, double &bottom) const override;

protected:
    // The width of one bar in pixels.
    double sampleWidth(const CkuvPlotScaleMap &map, double canvasSize, double boundingSize, double value) const;
    // The width of a valid interval, else 0.
    static double intervalLength(const CkuvPlotInterval &interval);
    // rect stretched along y to contain the baseline (when its height is not negative), then
    // transposed for horizontal bars.
    CkuvRectF withBaseline(CkuvRectF rect) const;
    // One legend entry per bar, titled by title(i), with legendIcon(i, ...) when icons have a size.
    CkuvList<CkuvPlotLegendData> barLegendData(int count, const std::function<CkuvPlotText(int)> &title) const;
    // A transparent icon of the given size with draw() called on the bar rectangle filling it;
    // null for an empty size.
    CkuvImage barLegendIcon(const CkuvSizeF &size,
                            const std::function<void(CkuvPainter *, const CkuvPlotColumnRect &)> &draw) const;

private:
    struct PrivateData;
    PrivateData *d_data;
};

} // namespace Zarvik
