/*
 * Declares a plot item that combines the painting side of a series item with a store of points.
 * Samples enter through setSamples, appearance through the setters, and painting through
 * drawSeries, which passes an index range down to the protected virtual drawing methods. A
 * subclass can replace one of those stages and keep the rest. All settings sit behind d_data, so
 * changing them does not alter the class layout.
 */
#pragma once
#include "kernel/tools/kuvpolygon.h"
#include "plot/items/kuvplotseriesitem.h"
#include "plot/items/kuvplotseriesstore.h"

#include <string>

namespace Zarvik {

class CkuvPlotCurveFitter;
class CkuvPlotSymbol;

// A series of points drawn as lines, sticks, steps or dots, with an optional symbol at every
// sample, a fill against a baseline and a fitter for the lines.
class KUV_EXPORT CkuvPlotCurve : public CkuvPlotSeriesItem, public CkuvPlotSeriesStore<CkuvPointF> {
public:
    // How neighbouring samples are joined. CurveNone draws no line work but leaves the symbols
    // visible.
    enum CurveStyle { CurveNone = -1, CurveLines = 0, CurveSticks = 1, CurveSteps = 2, CurveDots = 3 };
    // Flags to be combined with |. InvertedSteps affects CurveSteps and FittedCurve affects
    // CurveLines.
    enum CurveAttribute { InvertedSteps = 1, FittedCurve = 2 };
    // Flags as well. The two Dots values matter for CurveDots without a visible brush, and
    // DotsAsImage wins if both are set.
    enum PaintAttribute { ClipToCanvas = 1, WeedPoints = 2, DotsOneByOne = 4, DotsAsImage = 8 };
    // Parts of the legend icon. With none set, the icon is a block of one colour.
    enum LegendAttribute { LegendLine = 1, LegendSymbol = 2, LegendBrush = 4 };

    explicit CkuvPlotCurve(const CkuvPlotText &title = CkuvPlotText());
    explicit CkuvPlotCurve(const std::string &title);
    ~CkuvPlotCurve() override;

    int rtti() const override;

    void setPaintAttribute(PaintAttribute attribute, bool on = true);
    bool testPaintAttribute(PaintAttribute attribute) const;
    void setLegendAttribute(LegendAttribute attribute, bool on = true);
    bool testLegendAttribute(LegendAttribute attribute) const;
    void setCurveAttribute(CurveAttribute attribute, bool on = true);
    bool testCurveAttribute(CurveAttribute attribute) const;

    void setSamples(const CkuvVector<CkuvPointF> &samples);
    // A negative size is treated as 0.
    void setSamples(const double *xData, const double *yData, int size);
    void setSamples(const CkuvVector<double> &xData, const CkuvVector<double> &yData);
    void setSamples(CkuvPlotSeriesData<CkuvPointF> *data);

    // Returns the index of the nearest sample or -1; dist, if given, receives the distance in
    // pixels. The curve must be attached to a plot.
    int closestPoint(const CkuvPoint &pos, double *dist = nullptr) const;

    void setPen(const CkuvRgba &color, double width = 0.0, KUV::PenType type = KUV::SolidLine);
    void setPen(const CkuvPen &pen);
    const CkuvPen &pen() const;
    void setBrush(const CkuvBrush &brush);
    const CkuvBrush &brush() const;
    void setBaseline(double value);
    double baseline() const;
    void setStyle(CurveStyle style);
    CurveStyle style() const;
    // The curve owns the symbol and the fitter; null removes them.
    void setSymbol(CkuvPlotSymbol *symbol);
    const CkuvPlotSymbol *symbol() const;
    void setCurveFitter(CkuvPlotCurveFitter *fitter);
    CkuvPlotCurveFitter *curveFitter() const;

    // from and to are inclusive, and a negative to means the last sample.
    void drawSeries(CkuvPainter *painter, const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
                    const CkuvRectF &canvasRect, int from, int to) const override;
    CkuvImage legendIcon(int index, const CkuvSizeF &size) const override;

protected:
    // style is an int, so a subclass can handle values of its own and pass the others on.
    virtual void drawCurve(CkuvPainter *painter, int style, const CkuvPlotScaleMap &xMap,
                           const CkuvPlotScaleMap &yMap, const CkuvRectF &canvasRect, int from, int to) const;
    virtual void drawSymbols(CkuvPainter *painter, const CkuvPlotSymbol &symbol, const CkuvPlotScaleMap &xMap,
                             const CkuvPlotScaleMap &yMap, const CkuvRectF &canvasRect, int from, int to) const;
    virtual void drawLines(CkuvPainter *painter, const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
                           const CkuvRectF &canvasRect, int from, int to) const;
    virtual void drawSticks(CkuvPainter *painter, const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
                            const CkuvRectF &canvasRect, int from, int to) const;
    virtual void drawDots(CkuvPainter *painter, const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
                          const CkuvRectF &canvasRect, int from, int to) const;
    virtual void drawSteps(CkuvPainter *painter, const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
                           const CkuvRectF &canvasRect, int from, int to) const;
    // Changes polygon: baseline corners are added and it may be clipped.
    virtual void fillCurve(CkuvPainter *painter, const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
                           const CkuvRectF &canvasRect, CkuvPolygonF &polygon) const;
    // Leaves a polygon of fewer than two points unchanged.
    void closePolyline(CkuvPainter *painter, const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
                       CkuvPolygonF &polygon) const;

private:
    void init();
    void updateLegendIconSize();

    struct PrivateData;
    // Owned; created in init() and deleted in the destructor.
    PrivateData *d_data;
};

} // namespace Zarvik
