/*
 * Declares a series item for binned data with two points for subclasses to step in: columnRect
 * decides where a bin lies on the canvas and drawColumn how it is painted. The column style uses
 * both, the line style only columnRect, and the outline style neither, so an override does not
 * change every style.
 */
#pragma once
#include "plot/items/kuvplotcolumnsymbol.h"
#include "plot/items/kuvplotseriesitem.h"
#include "plot/items/kuvplotseriesstore.h"

#include <string>

namespace Zarvik {

// Bins of interval samples: the interval on the position axis, the value on the value axis,
// drawn from a baseline as outlines, columns or lines.
class KUV_EXPORT CkuvPlotHistogram : public CkuvPlotSeriesItem, public CkuvPlotSeriesStore<CkuvPlotIntervalSample> {
public:
    enum HistogramStyle { HistogramOutline = 0, HistogramColumns = 1, HistogramLines = 2 };

    // Both constructors are explicit and end in the same init, so the type of title makes no
    // difference to the defaults.
    explicit CkuvPlotHistogram(const CkuvPlotText &title = CkuvPlotText());
    explicit CkuvPlotHistogram(const std::string &title);
    ~CkuvPlotHistogram() override;

    int rtti() const override;

    void setSamples(const CkuvVector<CkuvPlotIntervalSample> &samples);
    // Hands the series object on to setData, whereas the vector overload wraps the samples in a
    // new series first.
    void setSamples(CkuvPlotSeriesData<CkuvPlotIntervalSample> *series);

    void setStyle(HistogramStyle style);
    HistogramStyle style() const;
    void setPen(const CkuvPen &pen);
    void setPen(const CkuvRgba &color, double width = 0.0, KUV::PenType type = KUV::SolidLine);
    const CkuvPen &pen() const;
    void setBrush(const CkuvBrush &brush);
    const CkuvBrush &brush() const;
    // Owned; the previous one is deleted.
    void setSymbol(const CkuvPlotColumnSymbol *symbol);
    const CkuvPlotColumnSymbol *symbol() const;
    void setBaseline(double value);
    double baseline() const;

    // In plot coordinates; reaches to the baseline if the samples span a positive width and
    // height.
    CkuvRectF boundingRect() const override;
    void drawSeries(CkuvPainter *painter, const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
                    const CkuvRectF &canvasRect, int from, int to) const override;
    // The index is ignored: there is a single icon, made from the brush.
    CkuvImage legendIcon(int index, const CkuvSizeF &size) const override;

protected:
    // Called for each bin that is drawn as a column or line, with maps that lead from plot to
    // canvas coordinates.
    virtual CkuvPlotColumnRect columnRect(const CkuvPlotIntervalSample &sample, const CkuvPlotScaleMap &xMap,
                                          const CkuvPlotScaleMap &yMap) const;
    virtual void drawColumn(CkuvPainter *painter, const CkuvPlotColumnRect &rect,
                            const CkuvPlotIntervalSample &sample) const;

    void drawColumns(CkuvPainter *painter, const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap, int from,
                     int to) const;
    void drawLines(CkuvPainter *painter, const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap, int from,
                   int to) const;
    void drawOutline(CkuvPainter *painter, const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap, int from,
                     int to) const;

private:
    void init();
    // Empties the polygon it is given.
    void flushPolygon(CkuvPainter *painter, double baseLine, CkuvPolygonF &polygon) const;
    struct PrivateData;
    // Created in init and deleted by the destructor.
    PrivateData *d_data;
};

} // namespace Zarvik
