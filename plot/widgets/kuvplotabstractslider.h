#pragma once
#include "plot/widgets/kuvplotabstractscale.h"

namespace Zarvik {

// A value on a scale with a step grid, key stepping and a drag protocol. Subclasses say where
// the draggable part is (isScrollPosition) and which value lies under a point (scrolledTo).
// Signals: "valueChanged(double)", "sliderMoved(double)", "sliderPressed()", "sliderReleased()".
class KUV_EXPORT CkuvPlotAbstractSlider : public CkuvPlotAbstractScale {
public:
    explicit CkuvPlotAbstractSlider(CkuvWidget *parent = nullptr);
    ~CkuvPlotAbstractSlider() override;

    bool kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv) override;

    void setValid(bool on);
    bool isValid() const;
    void setValue(double value);
    double value() const;

    void setWrapping(bool on);
    bool wrapping() const;
    void setTotalSteps(unsigned int steps);
    unsigned int totalSteps() const;
    void setSingleSteps(unsigned int steps);
    unsigned int singleSteps() const;
    void setPageSteps(unsigned int steps);
    unsigned int pageSteps() const;
    void setStepAlignment(bool on);
    bool stepAlignment() const;
    void setTracking(bool on);
    bool isTracking() const;
    void setReadOnly(bool on);
    bool isReadOnly() const;
    void setInvertedControls(bool on);
    bool invertedControls() const;

protected:
    void mousePressEvent(CkuvMouseEvent *e) override;
    void mouseReleaseEvent(CkuvMouseEvent *e) override;
    void mouseMoveEvent(CkuvMouseEvent *e) override;
    void keyPressEvent(CkuvKeyEvent *e) override;
    void scaleChange() override;

    virtual bool isScrollPosition(const CkuvPoint &pos) const = 0;
    virtual double scrolledTo(const CkuvPoint &pos) const = 0;
    virtual void sliderChange();

    void incrementValue(int stepCount);
    double incrementedValue(double value, int stepCount) const;
    double boundedValue(double value) const;
    double alignedValue(double value) const;

    // Used by subclasses that move the value themselves (page stepping).
    void emitValueChanged();
    void emitSliderMoved();

private:
    void storeValue(double value);
    double clamped(double value) const;

    struct PrivateData;
    PrivateData *d_data;
};

} // namespace Zarvik
