#pragma once
// Animates a variant value between key values along an easing curve, with
// an interpolator per value type (built in for numbers and geometry values,
// registrable for any type id).

#include "kernel/animation/kuvabstractanimation.h"
#include "kernel/animation/kuveasingcurve.h"
#include "kernel/variant/kuvvariant.h"
#include "kernel/kuvvector.h"

#include <utility>

namespace Zarvik {

class CkuvVariantAnimationPrivate;

class KUV_EXPORT CkuvVariantAnimation : public CkuvAbstractAnimation {
public:
    KUV_DECLARE_PRIVATE(CkuvVariantAnimation)

    typedef std::pair<double, CkuvVariant> KeyValue;
    typedef CkuvVector<KeyValue> KeyValues;
    // Start and end data as constData() gives them, and the local progress.
    typedef CkuvVariant (*Interpolator)(const void *from, const void *to, double progress);

    explicit CkuvVariantAnimation(CkuvObject *parent = nullptr);
    ~CkuvVariantAnimation() override;

    CkuvVariant startValue() const;
    void setStartValue(const CkuvVariant &value);
    CkuvVariant endValue() const;
    void setEndValue(const CkuvVariant &value);
    CkuvVariant keyValueAt(double step) const;
    void setKeyValueAt(double step, const CkuvVariant &value);
    KeyValues keyValues() const;
    void setKeyValues(const KeyValues &values);

    CkuvVariant currentValue() const;
    int duration() const override;
    void setDuration(int msecs);
    CkuvEasingCurve easingCurve() const;
    void setEasingCurve(const CkuvEasingCurve &easing);

    // Replaces any earlier interpolator for the type id.
    static void registerInterpolator(Interpolator func, int typeId);

    bool event(CkuvEvent *e) override;

protected:
    CkuvVariantAnimation(CkuvVariantAnimationPrivate *dd, CkuvObject *parent);
    void updateCurrentTime(int) override;
    void updateState(State newState, State oldState) override;
    virtual void updateCurrentValue(const CkuvVariant &value);
    virtual CkuvVariant interpolated(const CkuvVariant &from, const CkuvVariant &to, double progress) const;
};

} // namespace Zarvik
