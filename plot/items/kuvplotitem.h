#pragma once
#include "kernel/kuvlist.h"
#include "kernel/tools/kuvbrush.h"
#include "kernel/tools/kuvimage.h"
#include "kernel/tools/kuvrect.h"
#include "kernel/tools/kuvsize.h"
#include "plot/items/kuvplotlegenddata.h"
#include "plot/scales/kuvplotscalediv.h"
#include "plot/scales/kuvplotscalemap.h"
#include "plot/scales/kuvplottext.h"

#include <cstddef>

namespace Zarvik {

class CkuvPainter;
class CkuvPlot;
class CkuvPlotDict;

// Anything drawn on a plot canvas. Items are not objects: every notification runs through the
// dictionary (the plot) they are attached to. Axis ids: 0 left y, 1 right y, 2 bottom x, 3 top x;
// an item's x axis is always 2 or 3 and its y axis 0 or 1.
class KUV_EXPORT CkuvPlotItem {
public:
    enum RttiValues {
        Rtti_PlotItem = 0,
        Rtti_PlotGrid = 1,
        Rtti_PlotScale = 2,
        Rtti_PlotLegend = 3,
        Rtti_PlotMarker = 4,
        Rtti_PlotCurve = 5,
        Rtti_PlotSpectroCurve = 6,
        Rtti_PlotIntervalCurve = 7,
        Rtti_PlotHistogram = 8,
        Rtti_PlotSpectrogram = 9,
        Rtti_PlotBarChart = 11,
        Rtti_PlotMultiBarChart = 12,
        Rtti_PlotShape = 13,
        Rtti_PlotZone = 15
    };
    enum ItemAttribute { ShowInLegend = 1, AutoScaled = 2, HasMargins = 4 };
    enum ItemInterest { WatchScales = 1, WatchLegends = 2 };
    enum RenderHint { Antialiased = 1 };

    explicit CkuvPlotItem(const CkuvPlotText &title = CkuvPlotText());
    virtual ~CkuvPlotItem();

    // Takes the item from its current plot and gives it to plot (null: detached).
    void attach(CkuvPlot *plot);
    // The same with any dictionary, a bare one (no widget) included.
    void attach(CkuvPlotDict *dict);
    void attach(std::nullptr_t) { detach(); }
    void detach() { attach(static_cast<CkuvPlotDict *>(nullptr)); }
    // The plot widget that owns the dictionary the item is in, or null.
    CkuvPlot *plot() const;
    CkuvPlotDict *dict() const;

    virtual int rtti() const;

    void setTitle(const CkuvPlotText &title);
    void setTitle(const CkuvString &title);
    const CkuvPlotText &title() const;

    void setItemAttribute(ItemAttribute attribute, bool on = true);
    bool testItemAttribute(ItemAttribute attribute) const;
    void setItemInterest(ItemInterest interest, bool on = true);
    bool testItemInterest(ItemInterest interest) const;
    void setRenderHint(RenderHint hint, bool on = true);
    bool testRenderHint(RenderHint hint) const;

    void setRenderThreadCount(unsigned int count);
    unsigned int renderThreadCount() const;

    void setLegendIconSize(const CkuvSize &size);
    CkuvSize legendIconSize() const;

    void setZ(double z);
    double z() const;

    virtual void setVisible(bool on);
    void show() { setVisible(true); }
    void hide() { setVisible(false); }
    bool isVisible() const;

    void setAxes(int xAxis, int yAxis);
    void setXAxis(int axis);
    void setYAxis(int axis);
    int xAxis() const;
    int yAxis() const;

    virtual void itemChanged();
    virtual void legendChanged();

    virtual void draw(CkuvPainter *painter, const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
                      const CkuvRectF &canvasRect) const = 0;
    // (1, 1, -2, -2): no extent; auto-scaling ignores it.
    virtual CkuvRectF boundingRect() const;
    virtual void getCanvasMarginHint(const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
                                     const CkuvRectF &canvasRect, double &left, double &top, double &right,
                                     double &bottom) const;
    virtual void updateScaleDiv(const CkuvPlotScaleDiv &xDiv, const CkuvPlotScaleDiv &yDiv);
    virtual void updateLegend(const CkuvPlotItem *item, const CkuvList<CkuvPlotLegendData> &data);
    virtual CkuvList<CkuvPlotLegendData> legendData() const;
    virtual CkuvImage legendIcon(int index, const CkuvSizeF &size) const;

    CkuvRectF scaleRect(const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap) const;
    CkuvRectF paintRect(const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap) const;

    static bool isXAxis(int axisId) { return axisId == 2 || axisId == 3; }
    static bool isYAxis(int axisId) { return axisId == 0 || axisId == 1; }

protected:
    CkuvImage defaultIcon(const CkuvBrush &brush, const CkuvSizeF &size) const;

private:
    CkuvPlotItem(const CkuvPlotItem &) = delete;
    CkuvPlotItem &operator=(const CkuvPlotItem &) = delete;

    struct PrivateData;
    PrivateData *d_data;
};

typedef CkuvList<CkuvPlotItem *> CkuvPlotItemList;

} // namespace Zarvik
