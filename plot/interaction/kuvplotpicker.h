#pragma once
#include "kernel/kuvvector.h"
#include "kernel/tools/kuvpoint.h"
#include "kernel/tools/kuvrect.h"
#include "plot/interaction/kuvpicker.h"

namespace Zarvik {

class CkuvPlot;

// A picker on a plot's canvas that reports its selections in plot coordinates of one x and one
// y axis. Signals beside the picker's: "appended(const CkuvPointF&)", "moved(const CkuvPointF&)",
// "selected(const CkuvPointF&)", "selected(const CkuvRect&)" (its value a floating
// CkuvRectF, whatever the text says) and "selected(const CkuvVector<CkuvPointF>&)".
class KUV_EXPORT CkuvPlotPicker : public CkuvPicker {
public:
    explicit CkuvPlotPicker(CkuvWidget *canvas);
    CkuvPlotPicker(int xAxis, int yAxis, CkuvWidget *canvas);
    CkuvPlotPicker(int xAxis, int yAxis, RubberBand rubberBand, DisplayMode trackerMode, CkuvWidget *canvas);
    ~CkuvPlotPicker() override;

    virtual void setAxis(int xAxis, int yAxis);
    int xAxis() const;
    int yAxis() const;

    CkuvPlot *plot();
    const CkuvPlot *plot() const;
    CkuvWidget *canvas();
    const CkuvWidget *canvas() const;

    CkuvPlotText trackerText(const CkuvPoint &pos) const override;
    virtual CkuvPlotText trackerTextF(const CkuvPointF &pos) const;

    CkuvRectF scaleRect() const;
    CkuvPoint transform(const CkuvPointF &pos) const;
    CkuvRect transform(const CkuvRectF &rect) const;
    CkuvPointF invTransform(const CkuvPoint &pos) const;
    CkuvRectF invTransform(const CkuvRect &rect) const;

protected:
    void append(const CkuvPoint &point) override;
    void move(const CkuvPoint &point) override;
    bool end(bool ok = true) override;

private:
    void setAxes(int xAxis, int yAxis);
    int m_xAxis = -1;
    int m_yAxis = -1;
};

} // namespace Zarvik
