/*
 * Presents the settings and actions of a ranged control, while the state itself sits in
 * CkuvAbstractSliderPrivate and starts at the range 0 to 99 with steps of 1 and 10. Callers set a
 * value, move the handle or trigger an action by its number. Subclasses take part through the
 * protected constructor and the virtual sliderChange hook.
 */
#pragma once
// The range model of sliders and scroll bars: a value and a handle position
// kept within [minimum, maximum], steps, numbered actions and their
// auto-repeat. It draws nothing; subclasses paint and map the pointer.

#include "window/widgets/core/kuvorientation.h"
#include "window/widgets/core/kuvwidget.h"

namespace Zarvik {

class CkuvAbstractSliderPrivate;

class KUV_EXPORT CkuvAbstractSlider : public CkuvWidget {
public:
    KUV_DECLARE_PRIVATE(CkuvAbstractSlider)

    enum SliderAction {
        SliderNoAction = 0,
        SliderSingleStepAdd = 1,
        SliderSingleStepSub = 2,
        SliderPageStepAdd = 3,
        SliderPageStepSub = 4,
        SliderToMinimum = 5,
        SliderToMaximum = 6,
        SliderMove = 7
    };
    // The numbers skip 1, so they cannot serve as a dense index.
    enum SliderChange { SliderRangeChange = 0, SliderStepsChange = 2, SliderValueChange = 3 };

    explicit CkuvAbstractSlider(CkuvWidget *parent = nullptr);
    ~CkuvAbstractSlider() override;

    KUV::Orientation orientation() const;
    void setOrientation(KUV::Orientation orientation);
    int minimum() const;
    void setMinimum(int minimum);
    int maximum() const;
    void setMaximum(int maximum);
    void setRange(int minimum, int maximum);
    int singleStep() const;
    void setSingleStep(int step);
    int pageStep() const;
    void setPageStep(int step);
    bool hasTracking() const;
    void setTracking(bool on);
    bool isSliderDown() const;
    void setSliderDown(bool down);
    // Distinct from value(): the private class stores value and position as two integers, so a
    // caller must pick the one it means.
    int sliderPosition() const;
    void setSliderPosition(int position);
    bool invertedAppearance() const;
    void setInvertedAppearance(bool on);
    bool invertedControls() const;
    void setInvertedControls(bool on);
    int value() const;
    void setValue(int value);
    void triggerAction(SliderAction action);
    void setRepeatAction(SliderAction action, int thresholdTime = 500, int repeatTime = 50);
    SliderAction repeatAction() const;

    bool kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv) override;

protected:
    // For subclasses that bring their own private object, derived from CkuvAbstractSliderPrivate.
    CkuvAbstractSlider(CkuvAbstractSliderPrivate *dd, CkuvWidget *parent);

    void timerEvent(CkuvTimerEvent *e) override;
    void keyPressEvent(CkuvKeyEvent *e) override;
    void changeEvent(CkuvEvent *e) override;
    virtual void sliderChange(SliderChange change);
};

} // namespace Zarvik
