/*
 * Declares a slider whose value is shown and changed by turning a knob. The settings live behind
 * d_data, and the protected overrides tie the class to its slider base: isScrollPosition() has to
 * accept a point before scrolledTo() can turn later ones into values, because it stores the grip
 * the other works from.
 */
#pragma once
#include "kernel/kuvflags.h"
#include "window/widgets/layouts/kuvlayoutitem.h"
#include "kernel/tools/kuvrect.h"
#include "plot/widgets/kuvplotabstractslider.h"

namespace Zarvik {

class CkuvPainter;
class CkuvPlotRoundScaleDraw;

// A knob turned by dragging its face, with a marker at the value and a round scale around it,
// symmetric about 12 o'clock. The scale may span less than one turn or several turns.
class KUV_EXPORT CkuvPlotHandWheel : public CkuvPlotAbstractSlider {
public:
    enum HandWheelStyle { Flat = 0, Raised = 1, Sunken = 2, Styled = 3 };
    // drawMarker() tests for the range from Tick to Notch, so a new style has to lie between them
    // or that test must change too.
    enum MarkerStyle { NoMarker = -1, Tick = 0, Triangle = 1, Dot = 2, Nub = 3, Notch = 4 };

    explicit CkuvPlotHandWheel(CkuvWidget *parent = nullptr);
    ~CkuvPlotHandWheel() override;

    bool kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv) override;

    void setHandWheelStyle(HandWheelStyle style);
    HandWheelStyle knobStyle() const;
    void setMarkerStyle(MarkerStyle style);
    MarkerStyle markerStyle() const;
    void setMarkerSize(int size);
    int markerSize() const;
    void setAlignment(KUV::Alignment alignment);
    KUV::Alignment alignment() const;
    void setKnobWidth(int width);
    int knobWidth() const;
    void setBorderWidth(int width);
    int borderWidth() const;
    void setTotalAngle(double angle);
    double totalAngle() const;
    void setNumTurns(int turns);
    int numTurns() const;

    void setScaleDraw(CkuvPlotRoundScaleDraw *scaleDraw);
    const CkuvPlotRoundScaleDraw *scaleDraw() const;
    CkuvPlotRoundScaleDraw *scaleDraw();

    // In widget coordinates; has no size when an automatic knob finds no room beside the scale.
    CkuvRect knobRect() const;
    // The marker's radius and size on a knob rectangle.
    void markerGeometry(const CkuvRectF &knobRect, double *radius, double *size) const;

    CkuvSize sizeHint() const override;
    CkuvSize minimumSizeHint() const override;

protected:
    void changeEvent(CkuvEvent *e) override;
    void paintEvent(CkuvPaintEvent *e) override;
    bool isScrollPosition(const CkuvPoint &pos) const override;
    double scrolledTo(const CkuvPoint &pos) const override;

    virtual void drawKnob(CkuvPainter *painter, const CkuvRectF &knobRect) const;
    virtual void drawFocusIndicator(CkuvPainter *painter) const;
    // angle is in degrees, clockwise from 12 o'clock.
    virtual void drawMarker(CkuvPainter *painter, const CkuvRectF &knobRect, double angle) const;

private:
    CkuvSize knobSizeHint(int minimum) const;
    int scaleExtent() const;
    void applyTotalAngle(double angle);

    struct PrivateData;
    // Owned; deleted in the destructor.
    PrivateData *d_data;
};

} // namespace Zarvik
