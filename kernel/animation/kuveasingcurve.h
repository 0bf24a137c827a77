/*
 * Declares a value type that hides its state behind one owned pointer, so copying a curve copies
 * its parameters and points. Callers choose a type, optionally set parameters or add spline
 * segments, then ask for values. Parameters may be set before the type, as they survive a type
 * change.
 */
#pragma once
// Maps animation progress (0 to 1) to eased progress: 45 fixed shapes,
// Bezier and tension/continuity/bias splines, and custom functions.

#include "kernel/kuvglobal.h"
#include "kernel/kuvvector.h"
#include "kernel/tools/kuvpoint.h"

namespace Zarvik {

class CkuvEasingCurvePrivate;

class KUV_EXPORT CkuvEasingCurve {
public:
    // Any int may reach setType(), which refuses the unknown ones.
    enum Type : int {
        // The order is part of the implementation: values index the function table, and families
        // are recognised by range. A new entry has to be added in both places.
        Linear, InQuad, OutQuad, InOutQuad, OutInQuad, InCubic, OutCubic, InOutCubic, OutInCubic,
        InQuart, OutQuart, InOutQuart, OutInQuart, InQuint, OutQuint, InOutQuint, OutInQuint,
        InSine, OutSine, InOutSine, OutInSine, InExpo, OutExpo, InOutExpo, OutInExpo,
        InCirc, OutCirc, InOutCirc, OutInCirc, InElastic, OutElastic, InOutElastic, OutInElastic,
        InBack, OutBack, InOutBack, OutInBack, InBounce, OutBounce, InOutBounce, OutInBounce,
        InCurve, OutCurve, SineCurve, CosineCurve, BezierSpline, TCBSpline, Custom, NCurveTypes
    };
    // Receives progress already clamped to 0 to 1; its result is returned unclamped.
    typedef double (*EasingFunction)(double progress);

    CkuvEasingCurve(Type type = Linear);
    CkuvEasingCurve(const CkuvEasingCurve &other);
    CkuvEasingCurve &operator=(const CkuvEasingCurve &other);
    ~CkuvEasingCurve();

    bool operator==(const CkuvEasingCurve &other) const;
    bool operator!=(const CkuvEasingCurve &other) const { return !(*this == other); }

    double amplitude() const;
    void setAmplitude(double amplitude);
    double period() const;
    void setPeriod(double period);
    double overshoot() const;
    void setOvershoot(double overshoot);

    void addCubicBezierSegment(const CkuvPointF &c1, const CkuvPointF &c2, const CkuvPointF &endPoint);
    // Closes the spline when the point is exactly (1, 1).
    void addTCBSegment(const CkuvPointF &nextPoint, double t, double c, double b);
    CkuvVector<CkuvPointF> toCubicSpline() const;

    Type type() const;
    void setType(Type type);
    void setCustomType(EasingFunction func);
    EasingFunction customType() const;

    double valueForProgress(double progress) const;

private:
    // Owned and never null between calls; the destructor deletes it.
    CkuvEasingCurvePrivate *d_ptr;
};

} // namespace Zarvik
