/*
 * Declares a chart widget whose per-axis calls share one addressing scheme: an integer axis id,
 * which is also the index into d_axisData. The class is a frame and an item dictionary at once,
 * and it overrides the dictionary's hooks for attaching items, refreshing, updating the legend and
 * looking up canvas maps. Layout, canvas drawing, item drawing and replotting are separate virtual
 * steps, so a subclass can replace one and keep the others. State sits behind d_data and the axis
 * array, whose types are only named here.
 */
#pragma once
#include "kernel/kuvlist.h"
#include "kernel/variant/kuvvariant.h"
#include "plot/items/kuvplotdict.h"
#include "plot/scales/kuvplotinterval.h"
#include "plot/items/kuvplotlegenddata.h"
#include "plot/scales/kuvplotscalediv.h"
#include "plot/scales/kuvplotscaledraw.h"
#include "plot/scales/kuvplotscalemap.h"
#include "plot/scales/kuvplottext.h"
#include "window/widgets/display/kuvframe.h"

#include <string>

namespace Zarvik {

// Forward declarations are enough because the class handles these types only through pointers;
// code that calls into them must include their own headers.
class CkuvPlotAbstractLegend;
class CkuvPlotLayout;
class CkuvPlotScaleEngine;
class CkuvPlotScaleWidget;
class CkuvPlotTextLabel;

// The chart widget: title and footer labels, four axis widgets, a canvas on which the attached
// items are drawn, and an optional legend. Signals: "itemAttached(CkuvPlotItem*, bool)" and
// "legendDataChanged(const CkuvVariant &, const CkuvList<CkuvPlotLegendData> &)".
class KUV_EXPORT CkuvPlot : public CkuvFrame, public CkuvPlotDict {
public:
    // The ids run from 0 to 3 and AxisCount sizes d_axisData, so a new axis has to go before
    // AxisCount and raise it.
    enum Axis { YLeft = 0, YRight = 1, XBottom = 2, XTop = 3, AxisCount = 4 };
    // Uses the same side order and numbers as Axis, but is a separate type: LegendBottom and
    // XBottom are both 2.
    enum LegendPosition : int { LegendLeft = 0, LegendRight = 1, LegendBottom = 2, LegendTop = 3 };

    explicit CkuvPlot(CkuvWidget *parent = nullptr);
    explicit CkuvPlot(const CkuvPlotText &title, CkuvWidget *parent = nullptr);
    ~CkuvPlot() override;

    bool kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv) override;
    bool event(CkuvEvent *e) override;
    bool eventFilter(CkuvObject *object, CkuvEvent *e) override;
    CkuvSize sizeHint() const override;
    CkuvSize minimumSizeHint() const override;

    void setAutoReplot(bool on);
    bool autoReplot() const;

    void setPlotLayout(CkuvPlotLayout *layout);
    CkuvPlotLayout *plotLayout();
    // Here and in the similar pairs below, a const plot yields only a pointer to const, so
    // changing the part needs a non-const plot.
    const CkuvPlotLayout *plotLayout() const;

    void setTitle(const CkuvPlotText &title);
    void setTitle(const std::string &title);
    CkuvPlotText title() const;
    CkuvPlotTextLabel *titleLabel();
    const CkuvPlotTextLabel *titleLabel() const;
    void setFooter(const CkuvPlotText &footer);
    void setFooter(const std::string &footer);
    CkuvPlotText footer() const;
    CkuvPlotTextLabel *footerLabel();
    const CkuvPlotTextLabel *footerLabel() const;

    void setCanvas(CkuvWidget *canvas);
    CkuvWidget *canvas();
    const CkuvWidget *canvas() const;
    void setCanvasBackground(const CkuvBrush &brush);
    CkuvBrush canvasBackground() const;

    void insertLegend(CkuvPlotAbstractLegend *legend, LegendPosition position = LegendRight, double ratio = -1.0);
    CkuvPlotAbstractLegend *legend();
    const CkuvPlotAbstractLegend *legend() const;
    void updateLegend();
    void updateLegend(const CkuvPlotItem *item) override;
    // Takes the same two argument types as the legendDataChanged signal, so change the signature
    // and the signal text together.
    void updateLegendItems(const CkuvVariant &itemInfo, const CkuvList<CkuvPlotLegendData> &data);

    void attachItem(CkuvPlotItem *item, bool on) override;
    void autoRefresh() override;
    CkuvPlot *ownerPlot() const override;

    CkuvPlotScaleMap canvasMap(int axisId) const override;
    virtual void updateLayout();
    virtual void drawCanvas(CkuvPainter *painter);
    // The four margins are results, returned through the double references; maps is passed as a
    // bare pointer, so its length is not checked.
    virtual void getCanvasMarginsHint(const CkuvPlotScaleMap maps[], const CkuvRectF &canvasRect, double &left,
                                      double &top, double &right, double &bottom) const;
    virtual void drawItems(CkuvPainter *painter, const CkuvRectF &canvasRect, const CkuvPlotScaleMap maps[]) const;
    virtual CkuvVariant itemToInfo(CkuvPlotItem *item) const;
    // Runs in the opposite direction to itemToInfo, so an override of one should be matched by an
    // override of the other.
    virtual CkuvPlotItem *infoToItem(const CkuvVariant &info) const;
    virtual void replot();
    void updateCanvasMargins();

    // Axes.
    static bool axisValid(int axisId);
    CkuvPlotScaleWidget *axisWidget(int axisId);
    const CkuvPlotScaleWidget *axisWidget(int axisId) const;
    void setAxisScaleEngine(int axisId, CkuvPlotScaleEngine *engine);
    CkuvPlotScaleEngine *axisScaleEngine(int axisId);
    const CkuvPlotScaleEngine *axisScaleEngine(int axisId) const;
    bool axisAutoScale(int axisId) const;
    bool axisEnabled(int axisId) const;
    void setAxisFont(int axisId, const CkuvFont &font);
    CkuvFont axisFont(int axisId) const;
    int axisMaxMajor(int axisId) const;
    int axisMaxMinor(int axisId) const;
    double axisStepSize(int axisId) const;
    // Hands out a reference, whereas axisInterval returns a copy; take a copy if the division must
    // outlast later changes to the axis.
    const CkuvPlotScaleDiv &axisScaleDiv(int axisId) const;
    CkuvPlotInterval axisInterval(int axisId) const;
    CkuvPlotScaleDraw *axisScaleDraw(int axisId);
    const CkuvPlotScaleDraw *axisScaleDraw(int axisId) const;
    void setAxisScaleDraw(int axisId, CkuvPlotScaleDraw *scaleDraw);
    CkuvPlotText axisTitle(int axisId) const;
    void setAxisTitle(int axisId, const std::string &title);
    void setAxisTitle(int axisId, const CkuvPlotText &title);
    void enableAxis(int axisId, bool on = true);
    void setAxisAutoScale(int axisId, bool on = true);
    void setAxisScale(int axisId, double min, double max, double stepSize = 0.0);
    void setAxisScaleDiv(int axisId, const CkuvPlotScaleDiv &scaleDiv);
    void setAxisMaxMajor(int axisId, int maxMajor);
    void setAxisMaxMinor(int axisId, int maxMinor);
    void setAxisLabelAlignment(int axisId, CkuvFlags<KUV::AlignmentFlag> alignment);
    void setAxisLabelRotation(int axisId, double rotation);
    double transform(int axisId, double value) const;
    // Takes an int although transform returns a double, so passing that result straight back drops
    // the fraction: 12.7 arrives as 12.
    double invTransform(int axisId, int pos) const;
    void updateAxes();

protected:
    void resizeEvent(CkuvResizeEvent *e) override;

private:
    void initPlot(const CkuvPlotText &title);
    void initAxesData();
    void deleteAxesData();
    void connectLegendItems();

    struct AxisData;
    struct PrivateData;
    PrivateData *d_data = nullptr;
    // One slot for each axis id, null until filled in.
    AxisData *d_axisData[AxisCount] = {nullptr, nullptr, nullptr, nullptr};
};

} // namespace Zarvik
