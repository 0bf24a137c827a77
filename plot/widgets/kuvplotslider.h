/*
 * Declares a slider that takes value, range and scale handling from its base class and adds the
 * geometry, the painting and the paging by mouse. Mouse input enters through the event overrides,
 * while isScrollPosition() and scrolledTo() translate between pointer positions and values for
 * dragging. Subclasses can replace the look through drawSlider() and drawHandle() without touching
 * the layout.
 */
#pragma once
#include "kernel/tools/kuvrect.h"
#include "plot/widgets/kuvplotabstractslider.h"
#include "window/widgets/layouts/kuvlayoutitem.h"

namespace Zarvik {

class CkuvPainter;
class CkuvPlotScaleDraw;

// A linear slider: a trough, an optional groove, a handle at the value and an optional scale
// beside it. A press beside the handle pages towards the pointer, repeating while held.
class KUV_EXPORT CkuvPlotSlider : public CkuvPlotAbstractSlider {
public:
    // Leading puts the scale below a horizontal slider or to the right of a vertical one; trailing
    // puts it above or to the left.
    enum ScalePosition { NoScale = 0, LeadingScale = 1, TrailingScale = 2 };

    explicit CkuvPlotSlider(CkuvWidget *parent = nullptr);
    CkuvPlotSlider(KUV::Orientation orientation, CkuvWidget *parent = nullptr);
    ~CkuvPlotSlider() override;

    bool kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv) override;

    void setOrientation(KUV::Orientation orientation);
    KUV::Orientation orientation() const;
    void setScalePosition(ScalePosition position);
    ScalePosition scalePosition() const;
    void setTrough(bool on);
    bool hasTrough() const;
    void setGroove(bool on);
    bool hasGroove() const;
    void setHandleSize(const CkuvSize &size);
    CkuvSize handleSize() const;
    void setBorderWidth(int width);
    int borderWidth() const;
    void setSpacing(int spacing);
    int spacing() const;
    void setUpdateInterval(int ms);
    int updateInterval() const;

    void setScaleDraw(CkuvPlotScaleDraw *scaleDraw);
    const CkuvPlotScaleDraw *scaleDraw() const;
    CkuvPlotScaleDraw *scaleDraw();

    CkuvSize sizeHint() const override;
    CkuvSize minimumSizeHint() const override;
    CkuvRect sliderRect() const;
    CkuvRect handleRect() const;

protected:
    void timerEvent(CkuvTimerEvent *e) override;
    void mousePressEvent(CkuvMouseEvent *e) override;
    void mouseReleaseEvent(CkuvMouseEvent *e) override;
    void changeEvent(CkuvEvent *e) override;
    void paintEvent(CkuvPaintEvent *e) override;
    void resizeEvent(CkuvResizeEvent *e) override;
    void scaleChange() override;
    // Const, yet it records the grab offset that scrolledTo() subtracts, so a drag has to begin
    // with this call.
    bool isScrollPosition(const CkuvPoint &pos) const override;
    double scrolledTo(const CkuvPoint &pos) const override;

    virtual void drawSlider(CkuvPainter *painter, const CkuvRect &sliderRect) const;
    // pos is the pixel position of the value along the axis and places the marker line within the
    // handle.
    virtual void drawHandle(CkuvPainter *painter, const CkuvRect &handleRect, int pos) const;

private:
    void initSlider(KUV::Orientation orientation);
    void layoutSlider(bool update);
    void relayout();
    void updateAlignment();
    void pageStep();
    CkuvSize effectiveHandleSize() const;

    struct PrivateData;
    PrivateData *d_data = nullptr;
};

} // namespace Zarvik
