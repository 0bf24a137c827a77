/*
 * Keeps the sorted keys of a variant animation, the pair around the current progress and the
 * interpolator for that pair; recalculateCurrentInterval refreshes them and
 * setCurrentValueForProgress produces the value.
 */
#pragma once

#include "kernel/animation/kuvabstractanimation_p.h"
#include "kernel/animation/kuvvariantanimation.h"

namespace Zarvik {

class KUV_EXPORT CkuvVariantAnimationPrivate : public CkuvAbstractAnimationPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvVariantAnimation)

    CkuvVariantAnimationPrivate();
    ~CkuvVariantAnimationPrivate() override;

    CkuvVariant valueAt(double step) const;
    void setValueAt(double step, const CkuvVariant &value);
    void setDefaultStartEndValue(const CkuvVariant &value);
    void recalculateCurrentInterval(bool force = false);
    void setCurrentValueForProgress(double progress);
    void updateInterpolator();
    void convertValues(int typeId);
    static CkuvVariantAnimation::Interpolator getInterpolator(int typeId);

    CkuvVariant currentValue;
    CkuvVariant defaultStartEndValue;
    // Copies rather than pointers into keyValues, because either end may instead be the default
    // value placed at 0 or 1.
    struct {
        CkuvVariantAnimation::KeyValue start, end;
    } currentInterval;
    CkuvEasingCurve easing;
    int duration;
    CkuvVariantAnimation::KeyValues keyValues;
    CkuvVariantAnimation::Interpolator interpolator;
    // Set while updateCurrentValue runs.
    bool inValueHook = false;
};

} // namespace Zarvik
