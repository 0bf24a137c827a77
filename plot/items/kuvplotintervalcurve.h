#pragma once
#include "plot/items/kuvplotintervalsymbol.h"
#include "plot/items/kuvplotseriesitem.h"
#include "plot/items/kuvplotseriesstore.h"

#include <string>

namespace Zarvik {

// A series of value ranges (min/max envelopes, error ranges): a tube between the lower and the
// upper ends and an optional interval symbol per sample. Vertical (the default): the value lies
// along x, the range along y.
class KUV_EXPORT CkuvPlotIntervalCurve : public CkuvPlotSeriesItem,
                                         public CkuvPlotSeriesStore<CkuvPlotIntervalSample> {
public:
    enum CurveStyle { IntervalNoCurve = 0, IntervalTube = 1 };
    enum PaintAttribute { ClipTube = 1, ClipSymbols = 2 };

    explicit CkuvPlotIntervalCurve(const CkuvPlotText &title = CkuvPlotText());
    explicit CkuvPlotIntervalCurve(const std::string &title);
    ~CkuvPlotIntervalCurve() override;

    int rtti() const override;

    void setSamples(const CkuvVector<CkuvPlotIntervalSample> &samples);
    void setSamples(CkuvPlotSeriesData<CkuvPlotIntervalSample> *series);

    void setStyle(CurveStyle style);
    CurveStyle style() const;
    // Owned; the previous one is deleted.
    void setSymbol(const CkuvPlotIntervalSymbol *symbol);
    const CkuvPlotIntervalSymbol *symbol() const;
    void setPen(const CkuvPen &pen);
    void setPen(const CkuvRgba &color, double width = 0.0, KUV::PenType type = KUV::SolidLine);
    const CkuvPen &pen() const;
    void setBrush(const CkuvBrush &brush);
    const CkuvBrush &brush() const;
    void setPaintAttribute(PaintAttribute attribute, bool on = true);
    bool testPaintAttribute(PaintAttribute attribute) const;

    CkuvRectF boundingRect() const override;
    void drawSeries(CkuvPainter *painter, const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
                    const CkuvRectF &canvasRect, int from, int to) const override;
    CkuvImage legendIcon(int index, const CkuvSizeF &size) const override;

protected:
    virtual void drawTube(CkuvPainter *painter, const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
                          const CkuvRectF &canvasRect, int from, int to) const;
    virtual void drawSymbols(CkuvPainter *painter, const CkuvPlotIntervalSymbol &symbol, const CkuvPlotScaleMap &xMap,
                             const CkuvPlotScaleMap &yMap, const CkuvRectF &canvasRect, int from, int to) const;

private:
    void init();
    struct PrivateData;
    PrivateData *d_data;
};

} // namespace Zarvik
