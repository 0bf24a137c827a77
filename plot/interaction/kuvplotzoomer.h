#pragma once
#include "kernel/kuvstack.h"
#include "plot/interaction/kuvplotpicker.h"

namespace Zarvik {

// Zooms a plot to a rectangle dragged on its canvas and walks back and forth through the zoom
// levels. Keeps a stack of rectangles in plot coordinates: element 0 is the zoom base, the
// current one is shown on the picker's two axes. Signal: "zoomed(const CkuvRectF&)".
class KUV_EXPORT CkuvPlotZoomer : public CkuvPlotPicker {
public:
    explicit CkuvPlotZoomer(CkuvWidget *canvas, bool doReplot = true);
    CkuvPlotZoomer(int xAxis, int yAxis, CkuvWidget *canvas, bool doReplot = true);
    ~CkuvPlotZoomer() override;

    void setAxis(int xAxis, int yAxis) override;

    virtual void setZoomBase(bool doReplot = true);
    virtual void setZoomBase(const CkuvRectF &base);
    CkuvRectF zoomBase() const;
    CkuvRectF zoomRect() const;
    const CkuvStack<CkuvRectF> &zoomStack() const;
    int zoomRectIndex() const;
    void setZoomStack(const CkuvStack<CkuvRectF> &stack, int index = -1);
    void setMaxStackDepth(int depth);
    int maxStackDepth() const;

    void moveBy(double dx, double dy);
    virtual void moveTo(const CkuvPointF &pos);
    virtual void zoom(const CkuvRectF &rect);
    virtual void zoom(int offset);
    virtual void rescale();
    virtual CkuvSizeF minZoomSize() const;

protected:
    void begin() override;
    bool end(bool ok = true) override;
    bool accept(CkuvPolygon &points) const override;
    void widgetMouseReleaseEvent(CkuvMouseEvent *event) override;
    void widgetKeyPressEvent(CkuvKeyEvent *event) override;

private:
    void init(bool doReplot);
    void emitZoomed(const CkuvRectF &rect);

    struct PrivateData;
    PrivateData *d_data;
};

} // namespace Zarvik
