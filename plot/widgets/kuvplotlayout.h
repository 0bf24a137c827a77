#pragma once
#include "kernel/kuvflags.h"
#include "kernel/tools/kuvrect.h"
#include "kernel/tools/kuvsize.h"
#include "plot/widgets/kuvplot.h"

namespace Zarvik {

// Divides a plot's contents among title, footer, legend, the four axis widgets and the canvas.
// It owns no widgets; activate snapshots their hints and computes the rectangles.
class KUV_EXPORT CkuvPlotLayout {
public:
    enum Option { SkipScrollBars = 0x02, SkipFrames = 0x04, SkipLegend = 0x08,
                  SkipTitle = 0x10, SkipFooter = 0x20 };
    KUV_DECLARE_FLAGS(Options, Option)

    CkuvPlotLayout();
    virtual ~CkuvPlotLayout();
    CkuvPlotLayout(const CkuvPlotLayout &) = delete;
    CkuvPlotLayout &operator=(const CkuvPlotLayout &) = delete;

    virtual CkuvSize minimumSizeHint(const CkuvPlot *plot) const;
    virtual void activate(const CkuvPlot *plot, const CkuvRectF &plotRect, Options options = Options());
    virtual void invalidate();

    // Axis -1 sets all four; margins below -1 are stored as -1.
    void setCanvasMargin(int margin, int axis = -1);
    int canvasMargin(int axis) const;
    void setAlignCanvasToScales(bool on);
    void setAlignCanvasToScale(int axis, bool on);
    bool alignCanvasToScale(int axis) const;
    void setSpacing(int spacing);
    int spacing() const;

    void setLegendPosition(CkuvPlot::LegendPosition position, double ratio);
    void setLegendPosition(CkuvPlot::LegendPosition position);
    CkuvPlot::LegendPosition legendPosition() const;
    void setLegendRatio(double ratio);
    double legendRatio() const;

    void setTitleRect(const CkuvRectF &rect);
    CkuvRectF titleRect() const;
    void setFooterRect(const CkuvRectF &rect);
    CkuvRectF footerRect() const;
    void setLegendRect(const CkuvRectF &rect);
    CkuvRectF legendRect() const;
    void setScaleRect(int axis, const CkuvRectF &rect);
    CkuvRectF scaleRect(int axis) const;
    void setCanvasRect(const CkuvRectF &rect);
    CkuvRectF canvasRect() const;

protected:
    CkuvRectF layoutLegend(Options options, const CkuvRectF &rect) const;
    CkuvRectF alignLegend(const CkuvRectF &canvasRect, const CkuvRectF &legendRect) const;
    void expandLineBreaks(Options options, const CkuvRectF &rect, int &dimTitle, int &dimFooter,
                          int dimAxes[4]) const;
    void alignScales(Options options, CkuvRectF &canvasRect, CkuvRectF scaleRect[4]) const;

private:
    struct PrivateData;
    PrivateData *d_data;
};

KUV_DECLARE_OPERATORS_FOR_FLAGS(CkuvPlotLayout::Options)


} // namespace Zarvik
