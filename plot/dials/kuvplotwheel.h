#pragma once
#include "window/widgets/layouts/kuvlayoutitem.h"
#include "kernel/tools/kuvrect.h"
#include "window/widgets/core/kuvwidget.h"

namespace Zarvik {

class CkuvPainter;

// A thumb wheel: a cylinder seen from the side whose ticks move as it is dragged. With a mass
// above 0 a quick flick lets it fly on and slow down. Keeps its own value, range and steps.
// Signals: "valueChanged(double)", "wheelMoved(double)", "wheelPressed()", "wheelReleased()".
class KUV_EXPORT CkuvPlotWheel : public CkuvWidget {
public:
    explicit CkuvPlotWheel(CkuvWidget *parent = nullptr);
    ~CkuvPlotWheel() override;

    bool kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv) override;

    void setOrientation(KUV::Orientation orientation);
    KUV::Orientation orientation() const;
    void setTotalAngle(double angle);
    double totalAngle() const;
    void setViewAngle(double angle);
    double viewAngle() const;
    void setTickCount(int count);
    int tickCount() const;
    void setWheelWidth(int width);
    int wheelWidth() const;
    void setWheelBorderWidth(int width);
    int wheelBorderWidth() const;
    void setBorderWidth(int width);
    int borderWidth() const;
    void setInverted(bool on);
    bool isInverted() const;
    void setWrapping(bool on);
    bool wrapping() const;
    void setSingleStep(double step);
    double singleStep() const;
    void setPageStepCount(int count);
    int pageStepCount() const;
    void setStepAlignment(bool on);
    bool stepAlignment() const;
    void setTracking(bool on);
    bool isTracking() const;
    void setMass(double mass);
    double mass() const;
    void setUpdateInterval(int ms);
    int updateInterval() const;

    void setValue(double value);
    double value() const;
    void setRange(double min, double max);
    void setMinimum(double min);
    double minimum() const;
    void setMaximum(double max);
    double maximum() const;

    void stopFlying();
    bool isFlying() const;
    CkuvRect wheelRect() const;

    CkuvSize sizeHint() const override;
    CkuvSize minimumSizeHint() const override;

protected:
    void timerEvent(CkuvTimerEvent *e) override;
    void mousePressEvent(CkuvMouseEvent *e) override;
    void mouseReleaseEvent(CkuvMouseEvent *e) override;
    void mouseMoveEvent(CkuvMouseEvent *e) override;
    void keyPressEvent(CkuvKeyEvent *e) override;
    void paintEvent(CkuvPaintEvent *e) override;

    virtual void drawTicks(CkuvPainter *painter, const CkuvRectF &rect);
    virtual void drawWheelBackground(CkuvPainter *painter, const CkuvRectF &rect);
    virtual double valueAt(const CkuvPoint &pos) const;
    // Milliseconds on a steady clock; the speed of a flick is measured with it.
    virtual long long clockMs() const;
    int flyingTimerId() const;

    double boundedValue(double value) const;
    double alignedValue(double value) const;

private:
    void storeValue(double value);
    void emitValueChanged();
    long long restartMoveClock();

    struct PrivateData;
    PrivateData *d_data;
};

} // namespace Zarvik
