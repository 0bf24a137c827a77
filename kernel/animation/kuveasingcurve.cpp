/*
 * Evaluates easing curves for CkuvEasingCurve. The private object holds a plain function pointer,
 * a config object, or both; valueForProgress clamps its input, calls the pointer when there is one
 * and otherwise the config's virtual value(). Table shapes need only the pointer, while elastic,
 * back, bounce and spline types need a config for their parameters and points. setType_helper
 * moves a curve between these forms and carries parameters and points across. Spline points go in
 * before the first evaluation, because the segment table built then is reused.
 */
#include "kernel/animation/kuveasingcurve.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace Zarvik {

namespace {

const double kuvPi = 3.14159265358979323846;

// ---- the table functions ----

double easeNone(double t) { return t; }
double easeInQuad(double t) { return t * t; }
// Mirror image of easeInQuad, 1 - in(1 - t), multiplied out: t = 0.25 gives 0.4375, which is 1 -
// 0.75 * 0.75.
double easeOutQuad(double t) { return -t * (t - 2); }
// Doubling t gives each half of the curve its own unit range: 0.25 becomes 0.5 and yields 0.125,
// 0.75 becomes 1.5 and yields 0.875.
double easeInOutQuad(double t)
{
    t *= 2.0;
    if (t < 1)
        return t * t / 2;
    --t;
    return -0.5 * (t * (t - 2) - 1);
}
double easeInCubic(double t) { return t * t * t; }
double easeOutCubic(double t)
{
    // Moves t to the range -1 to 0, where the odd power is negative, so adding 1 climbs from 0 to
    // 1.
    t -= 1.0;
    return t * t * t + 1;
}
double easeInOutCubic(double t)
{
    t *= 2.0;
    if (t < 1)
        return 0.5 * t * t * t;
    // The second half has t between 1 and 2 here; subtracting 2 lets the cubic end at 0, so the
    // result ends at exactly 1.
    t -= 2.0;
    return 0.5 * (t * t * t + 2);
}
double easeInQuart(double t) { return t * t * t * t; }
double easeOutQuart(double t)
{
    t -= 1.0;
    // An even power loses the sign of t, so the term is negated to rise towards 1, unlike in the
    // cubic and quintic versions.
    return -(t * t * t * t - 1);
}
double easeInOutQuart(double t)
{
    t *= 2;
    if (t < 1)
        return 0.5 * t * t * t * t;
    t -= 2.0;
    return -0.5 * (t * t * t * t - 2);
}
double easeInQuint(double t) { return t * t * t * t * t; }
double easeOutQuint(double t)
{
    t -= 1.0;
    return t * t * t * t * t + 1;
}
double easeInOutQuint(double t)
{
    t *= 2.0;
    if (t < 1)
        return 0.5 * t * t * t * t * t;
    t -= 2.0;
    return 0.5 * (t * t * t * t * t + 2);
}
// The cosine of a rounded pi / 2 is not exactly 0, so the end point is returned directly.
double easeInSine(double t) { return t == 1.0 ? 1.0 : -std::cos(t * kuvPi / 2) + 1.0; }
double easeOutSine(double t) { return std::sin(t * kuvPi / 2); }
double easeInOutSine(double t) { return -0.5 * (std::cos(kuvPi * t) - 1); }
// The power never reaches 0, so 0.001 is taken off and both ends are returned as they are. Without
// that, t = 0 would give about -0.00002 and t = 1 would give 0.999.
double easeInExpo(double t) { return (t == 0 || t == 1.0) ? t : std::pow(2.0, 10 * (t - 1)) - 0.001; }
// The factor 1.001 makes up for the part the power still lacks near the end; at t = 1 the formula
// would give about 1.00002, hence the exact case.
double easeOutExpo(double t) { return t == 1.0 ? 1.0 : 1.001 * (-std::pow(2.0, -10 * t) + 1); }
double easeInOutExpo(double t)
{
    // Both ends bypass the formulas, which would miss them by about 0.00001.
    if (t == 0.0)
        return 0.0;
    if (t == 1.0)
        return 1.0;
    t *= 2.0;
    if (t < 1)
        return 0.5 * std::pow(2.0, 10 * (t - 1)) - 0.0005;
    return 0.5 * 1.0005 * (-std::pow(2.0, -10 * (t - 1)) + 2);
}
// Needs t within -1 to 1, otherwise the root is NaN; valueForProgress clamps before calling.
double easeInCirc(double t) { return -(std::sqrt(1 - t * t) - 1); }
double easeOutCirc(double t)
{
    t -= 1.0;
    return std::sqrt(1 - t * t);
}
double easeInOutCirc(double t)
{
    t *= 2.0;
    if (t < 1)
        return -0.5 * (std::sqrt(1 - t * t) - 1);
    t -= 2.0;
    return 0.5 * (std::sqrt(1 - t * t) + 1);
}

// Runs the out shape at half height up to the middle, then the in shape from 0.5 upwards. With the
// quadratic pair, t = 0.25 gives out(0.5) / 2 = 0.375 and t = 0.75 gives in(0.5) / 2 + 0.5 =
// 0.625.
double outIn(double (*out)(double), double (*in)(double), double t)
{
    if (t < 0.5)
        return out(2 * t) / 2;
    return in(2 * t - 1) / 2 + 0.5;
}
double easeOutInQuad(double t) { return outIn(easeOutQuad, easeInQuad, t); }
double easeOutInCubic(double t) { return outIn(easeOutCubic, easeInCubic, t); }
double easeOutInQuart(double t) { return outIn(easeOutQuart, easeInQuart, t); }
double easeOutInQuint(double t) { return outIn(easeOutQuint, easeInQuint, t); }
double easeOutInSine(double t) { return outIn(easeOutSine, easeInSine, t); }
double easeOutInExpo(double t) { return outIn(easeOutExpo, easeInExpo, t); }
double easeOutInCirc(double t) { return outIn(easeOutCirc, easeInCirc, t); }

// Blends a half sine wave with the straight line: mix 1 is pure sine, mix 0 is linear.
double curveWithMix(double t, double mix)
{
    const double sinProgress = std::sin(kuvPi * t - kuvPi / 2) / 2 + 0.5;
    // The callers pass values from -0.7 to 1.3, so the weight is clamped to keep the blend between
    // its two shapes.
    mix = std::fmin(std::fmax(mix, 0.0), 1.0);
    return sinProgress * mix + t * (1 - mix);
}
// The weight is 1.3 - 2t: pure sine up to t = 0.15, fading to linear from t = 0.65 on.
double easeInCurve(double t) { return curveWithMix(t, 1 - 2 * t + 0.3); }
// The weight is 2t - 0.7: linear up to t = 0.35, pure sine from t = 0.85 on.
double easeOutCurve(double t) { return curveWithMix(t, 1 - 2 * (1 - t) + 0.3); }
// Goes out and back: 0 at the start, 1 at t = 0.5 and 0 again at the end.
double easeSineCurve(double t) { return (std::sin(2 * kuvPi * t - kuvPi / 2) + 1) / 2; }
// Starts and ends at 0.5, with its peak at t = 0.25 and its low point at t = 0.75.
double easeCosineCurve(double t) { return (std::cos(2 * kuvPi * t - kuvPi / 2) + 1) / 2; }

typedef double (*Fn)(double);
// Indexed by type; the parametric families (29 to 40) have no entry.
const Fn curveFunctions[45] = {
    easeNone, easeInQuad, easeOutQuad, easeInOutQuad, easeOutInQuad, easeInCubic, easeOutCubic, easeInOutCubic,
    easeOutInCubic, easeInQuart, easeOutQuart, easeInOutQuart, easeOutInQuart, easeInQuint, easeOutQuint,
    easeInOutQuint, easeOutInQuint, easeInSine, easeOutSine, easeInOutSine, easeOutInSine, easeInExpo, easeOutExpo,
    easeInOutExpo, easeOutInExpo, easeInCirc, easeOutCirc, easeInOutCirc, easeOutInCirc, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, easeInCurve, easeOutCurve,
    easeSineCurve, easeCosineCurve};

// The tolerance is relative to the smaller magnitude, so 0 equals only 0, and NaN equals nothing.
bool fuzzyEqual(double x, double y) { return std::fabs(x - y) <= std::fmin(std::fabs(x), std::fabs(y)) * 1e-12; }

} // namespace

// One spline point with its tension, continuity and bias, which addTCBSegment turns into tangents.
// The comparison lets whole point lists be compared in CkuvEasingCurveFunction::operator==.
struct TCBPoint {
    CkuvPointF _point;
    double _t;
    double _c;
    double _b;
    bool operator==(const TCBPoint &o) const
    {
        return _point == o._point && fuzzyEqual(_t, o._t) && fuzzyEqual(_c, o._c) && fuzzyEqual(_b, o._b);
    }
};

} // namespace Zarvik

namespace Zarvik {

// Holds the parameters and points of a curve and, in the subclasses, its formula. The base class
// also serves table types that carry parameters, and custom curves, whose function pointer is
// evaluated instead. The default arguments must match the fallbacks in amplitude(), period() and
// overshoot(), because equality treats a curve without a config as having those values.
class CkuvEasingCurveFunction {
public:
    CkuvEasingCurveFunction(int type = CkuvEasingCurve::InElastic, double period = 0.3, double amplitude = 1.0,
                            double overshoot = 1.70158)
        : _t(type), _p(period), _a(amplitude), _o(overshoot)
    {
    }
    virtual ~CkuvEasingCurveFunction() = default;
    virtual double value(double t)
    {
        // Types past the table and the null entries fall back to linear.
        const Fn f = _t >= 0 && _t < 45 ? curveFunctions[_t] : nullptr;
        return f ? f(t) : t;
    }
    // Clones through the virtual call so that the private object's copy constructor keeps the
    // subclass; the caller owns the result.
    virtual CkuvEasingCurveFunction *copy() const { return new CkuvEasingCurveFunction(*this); }
    bool operator==(const CkuvEasingCurveFunction &other) const;
    // Both point lists go with every copy.
    template <typename T>
    T *withPoints(T *c) const
    {
        c->_bezierCurves = _bezierCurves;
        c->_tcbPoints = _tcbPoints;
        return c;
    }

    int _t;
    double _p;
    double _a;
    double _o;
    // Three points per segment: two control points, then the end. A segment starts at the previous
    // end, the first one at (0, 0).
    CkuvVector<CkuvPointF> _bezierCurves;
    // Points collected by addTCBSegment, emptied once the spline is closed and converted.
    CkuvVector<TCBPoint> _tcbPoints;
};

bool CkuvEasingCurveFunction::operator==(const CkuvEasingCurveFunction &other) const
{
    return _t == other._t && fuzzyEqual(_p, other._p) && fuzzyEqual(_a, other._a) && fuzzyEqual(_o, other._o) &&
           _bezierCurves == other._bezierCurves && _tcbPoints == other._tcbPoints;
}

namespace {

// A sine wave inside an exponential envelope. The phase shift s is chosen so that the wave meets
// its target value exactly where the envelope is at full height.
class ElasticEase : public CkuvEasingCurveFunction {
public:
    using CkuvEasingCurveFunction::CkuvEasingCurveFunction;
    CkuvEasingCurveFunction *copy() const override
    {
        return withPoints(new ElasticEase(_t, _p, _a));
    }
    double value(double t) override
    {
        // A negative period or amplitude means the default.
        const double p = _p < 0 ? 0.3 : _p;
        double a = _a < 0 ? 1.0 : _a;
        // Returns the phase shift at which a * sin(2 * pi * s / p) equals minimum. An amplitude
        // below minimum could never reach it, so a is raised first and the shift is a quarter
        // period, 0.075 for p = 0.3. Because it may change a, it has to run before a is used.
        auto shift = [&](double minimum) {
            if (a < minimum) {
                a = minimum;
                return p / 4.0;
            }
            return p / (2 * kuvPi) * std::asin(minimum / a);
        };
        switch (_t) {
        case CkuvEasingCurve::InElastic: {
            // The envelope is still 2^-10 at this end, so the formula would leave a small offset
            // from 0.
            if (t == 0) return 0;
            if (t == 1) return 1;
            const double s = shift(1.0);
            return -(a * std::pow(2.0, 10 * (t - 1)) * std::sin((t - 1 - s) * (2 * kuvPi) / p));
        }
        case CkuvEasingCurve::OutElastic: {
            if (t == 0) return 0;
            if (t == 1) return 1;
            const double s = shift(1.0);
            return a * std::pow(2.0, -10 * t) * std::sin((t - s) * (2 * kuvPi) / p) + 1.0;
        }
        case CkuvEasingCurve::InOutElastic: {
            if (t == 0) return 0;
            // t now runs from 0 to 2, which is why the end test below compares with 2.
            t *= 2.0;
            if (t == 2) return 1;
            const double s = shift(1.0);
            if (t < 1)
                return -0.5 * (a * std::pow(2.0, 10 * (t - 1)) * std::sin((t - 1 - s) * (2 * kuvPi) / p));
            return a * std::pow(2.0, -10 * (t - 1)) * std::sin((t - 1 - s) * (2 * kuvPi) / p) * 0.5 + 1.0;
        }
        case CkuvEasingCurve::OutInElastic: {
            // Each half covers a height of 0.5, so the wave only has to reach 0.5.
            const double s = shift(0.5);
            if (t < 0.5) {
                const double u = 2 * t;
                if (u == 0) return 0;
                if (u == 1) return 0.5;
                return a * std::pow(2.0, -10 * u) * std::sin((u - s) * (2 * kuvPi) / p) + 0.5;
            }
            const double u = 2 * t - 1;
            if (u == 0) return 0.5;
            if (u == 1) return 1;
            return 0.5 - a * std::pow(2.0, 10 * (u - 1)) * std::sin((u - 1 - s) * (2 * kuvPi) / p);
        }
        default:
            return t;
        }
    }
};

class BounceEase : public CkuvEasingCurveFunction {
public:
    using CkuvEasingCurveFunction::CkuvEasingCurveFunction;
    CkuvEasingCurveFunction *copy() const override
    {
        return withPoints(new BounceEase(_t, 0.3, _a));
    }
    // Four parabolas on an 11-part time scale. The first rises to c at t = 4/11, as 7.5625 * 16 /
    // 121 = 1; the others dip below c and return to it, with a scaling the depth. For c = 1 and a
    // = 1 the first dip is lowest at t = 6/11 with 0.75.
    double bounce(double t, double c, double a) const
    {
        if (t == 1.0)
            return c;
        if (t < 4 / 11.0)
            return c * (7.5625 * t * t);
        if (t < 8 / 11.0) {
            t -= 6 / 11.0;
            return -a * (1. - (7.5625 * t * t + .75)) + c;
        }
        if (t < 10 / 11.0) {
            t -= 9 / 11.0;
            return -a * (1. - (7.5625 * t * t + .9375)) + c;
        }
        t -= 21 / 22.0;
        return -a * (1. - (7.5625 * t * t + .984375)) + c;
    }
    double value(double t) override
    {
        const double a = _a < 0 ? 1.0 : _a;
        switch (_t) {
        // The in variant is the out variant with time and value both reversed.
        case CkuvEasingCurve::InBounce: return 1.0 - bounce(1.0 - t, 1.0, a);
        case CkuvEasingCurve::OutBounce: return bounce(t, 1.0, a);
        case CkuvEasingCurve::InOutBounce:
            if (t < 0.5)
                return (1.0 - bounce(1.0 - 2 * t, 1.0, a)) / 2;
            return t == 1.0 ? 1.0 : bounce(2 * t - 1, 1.0, a) / 2 + 0.5;
        case CkuvEasingCurve::OutInBounce:
            if (t < 0.5)
                return bounce(2 * t, 0.5, a);
            return 1.0 - bounce(2.0 - 2 * t, 0.5, a);
        default: return t;
        }
    }
};

class BackEase : public CkuvEasingCurveFunction {
public:
    using CkuvEasingCurveFunction::CkuvEasingCurveFunction;
    CkuvEasingCurveFunction *copy() const override
    {
        return withPoints(new BackEase(_t, 0.3, 1.0, _o));
    }
    // Negative while t is below s / (s + 1), which makes the pull-back: s = 1.70158 dips to about
    // -0.1 near t = 0.42.
    static double in(double t, double s) { return t * t * ((s + 1) * t - s); }
    // Equals 1 - in(1 - t), so it overshoots 1 by as much as in() undershoots 0.
    static double out(double t, double s)
    {
        t -= 1.0;
        return t * t * ((s + 1) * t + s) + 1;
    }
    double value(double t) override
    {
        double s = _o < 0 ? 1.70158 : _o;
        switch (_t) {
        case CkuvEasingCurve::InBack: return in(t, s);
        case CkuvEasingCurve::OutBack: return out(t, s);
        case CkuvEasingCurve::InOutBack:
            t *= 2.0;
            // Each half is drawn at half height, so s is enlarged to keep the dip near 0.1. The
            // constant goes through float, and writing it as a double would change results
            // slightly.
            s *= double(1.525f);
            if (t < 1)
                return 0.5 * (t * t * ((s + 1) * t - s));
            t -= 2;
            return 0.5 * (t * t * ((s + 1) * t + s) + 2);
        case CkuvEasingCurve::OutInBack:
            if (t < 0.5)
                return out(2 * t, s) / 2;
            return in(2 * t - 1, s) / 2 + 0.5;
        default: return t;
        }
    }
};

struct SingleCubicBezier {
    double p0x, p0y, p1x, p1y, p2x, p2y, p3x, p3y;
};

// Fast cube root: a bit-level first guess refined by one Halley step.
double fastCbrt(double d)
{
    // The bit estimate works on a magnitude, so the sign is taken off here and put back at the
    // end.
    const bool negative = d < 0;
    if (negative)
        d = -d;
    // Copying the bytes reads the representation without breaking the aliasing rules.
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    // The high word holds the exponent, and dividing it by 3 roughly takes the cube root. The
    // added constant restores the exponent bias that the division also cut. The low word is
    // dropped, as a guess needs no more precision.
    const std::uint32_t high = std::uint32_t(bits >> 32) / 3 + 715094163u;
    bits = std::uint64_t(high) << 32;
    double r;
    std::memcpy(&r, &bits, sizeof r);
    const double r3 = r * r * r;
    const double divisor = 2 * r3 + d;
    // Avoids 0 / 0 when both terms vanish.
    if (divisor != 0)
        r = r * (r3 + 2 * d) / divisor;
    return negative ? -r : r;
}

// The roots are approximate, so one that lands just outside 0 to 1 is still accepted.
bool inRange(double t) { return t >= -0.01 && t <= 1.01; }

// Evaluates a chain of cubic segments as y over x: find the segment containing x, solve its x
// polynomial for the parameter t, then compute y at that t. End points are expected in ascending x
// order.
class BezierEase : public CkuvEasingCurveFunction {
public:
    explicit BezierEase(int type = CkuvEasingCurve::BezierSpline)
        : CkuvEasingCurveFunction(type), _curves(10), _intervals(10, 0.0), _curveCount(0), _init(false), _valid(false)
    {
    }
    CkuvEasingCurveFunction *copy() const override
    {
        // The segment table is not copied; the new object starts with _init false and builds its
        // own on first use.
        BezierEase *b = withPoints(new BezierEase(_t));
        b->_p = _p;
        b->_a = _a;
        b->_o = _o;
        return b;
    }

    void init()
    {
        // A spline is usable only if it ends at (1, 1). On failure _init stays false, so the check
        // runs again at the next evaluation, after more segments may have been added. The caller
        // must have excluded an empty list.
        if (_bezierCurves.last() == CkuvPointF(1.0, 1.0)) {
            _init = true;
            _curveCount = _bezierCurves.count() / 3;
            // One entry per segment: splines of more than ten segments fit too.
            _curves.resize(_curveCount);
            _intervals.resize(_curveCount);
            for (int i = 0; i < _curveCount; ++i) {
                const int base = i * 3;
                const CkuvPointF start = i == 0 ? CkuvPointF(0, 0) : _bezierCurves.at(base - 1);
                const CkuvPointF &c1 = _bezierCurves.at(base);
                const CkuvPointF &c2 = _bezierCurves.at(base + 1);
                const CkuvPointF &end = _bezierCurves.at(base + 2);
                // The end x of each segment is the key value() searches by.
                _intervals[i] = end.x();
                _curves[i] = SingleCubicBezier{start.x(), start.y(), c1.x(), c1.y(), c2.x(), c2.y(), end.x(), end.y()};
            }
            _valid = true;
        } else {
            _valid = false;
        }
    }

    double value(double x) override
    {
        // Both functions that add segments store points in groups of three; init() indexes on that
        // basis.
        KUV_ASSERT_X(_bezierCurves.count() % 3 == 0, "kuveasingcurve", "_bezierCurves.count() % 3 == 0");
        if (_bezierCurves.isEmpty())
            return x;
        // The first evaluation writes the table, so even the const valueForProgress changes shared
        // state.
        if (!_init)
            init();
        if (!_valid) {
            kuvDebug("CkuvEasingCurve: Invalid bezier curve");
            return x;
        }
        int i = 0;
        // Stops at the first segment ending at or after x, or at the last one. With ends 0.4 and
        // 1, x = 0.4 uses segment 0 and x = 0.5 uses segment 1.
        while (i < _curveCount - 1 && _intervals.at(i) < x)
            ++i;
        const SingleCubicBezier &s = _curves.at(i);
        const double t = tForX(s, x);
        const double u = 1 - t;
        // The Bernstein form of the cubic, applied to the y coordinates only.
        return u * u * u * s.p0y + 3 * u * u * t * s.p1y + 3 * u * t * t * s.p2y + t * t * t * s.p3y;
    }

    // Solves B t² + C t + D = 0. Control points at 0, 1/3, 2/3 and 1 give B = 0, C = 1 and D = -x,
    // so t = x.
    static double lowerDegreeRoot(double B, double C, double D)
    {
        // Without a quadratic term the equation is linear, and the formula below would divide by
        // about 0.
        if (std::fabs(B) < 1e-12)
            return C == 0 ? 0 : -D / C;
        const double disc = C * C - 4 * B * D;
        // Rounding can push a double root's discriminant just below 0; clamping avoids NaN.
        const double sq = std::sqrt(disc < 0 ? 0 : disc);
        const double t = (-C + sq) / (2 * B);
        return inRange(t) ? t : (-C - sq) / (2 * B);
    }

    static double tForX(const SingleCubicBezier &s, double x)
    {
        // Power-basis coefficients of the segment's x(t) - x, whose root is the wanted t.
        const double A = s.p3x - s.p0x + 3 * s.p1x - 3 * s.p2x;
        const double B = 3 * s.p0x - 6 * s.p1x + 3 * s.p2x;
        const double C = 3 * s.p1x - 3 * s.p0x;
        const double D = s.p0x - x;
        // Control points spread evenly in x leave no cubic term: dividing by
        // it would give NaN, so solve the lower-degree equation instead.
        if (std::fabs(A) < 1e-12)
            return lowerDegreeRoot(B, C, D);
        const double a = B / A, b = C / A, c = D / A;
        // A vanishing constant term means x lies at the start of the segment, where t = 0 is a
        // root.
        if (std::fabs(c) < 0.000001)
            return 0;
        // Substituting t = y - a / 3 removes the square term and leaves y³ + p y + q = 0; that is
        // why each root below subtracts a / 3.
        const double p = b - a * a / 3;
        const double q = 2 * a * a * a / 27 - a * b / 3 + c;
        const double delta = q * q / 4 + p * p * p / 27;
        // One real root, or a repeated one: Cardano's formula gives it as a sum of two cube roots.
        if (delta >= 0) {
            const double sq = std::sqrt(delta);
            const double u = fastCbrt(-q / 2 + sq);
            const double v = fastCbrt(-q / 2 - sq);
            const double t = u + v - a / 3;
            // With delta at 0, u equals v and the other real root is -u, used when the first falls
            // outside the segment.
            return inRange(t) ? t : -u - a / 3;
        }
        // Three real roots. A negative delta implies a negative p and g strictly between -1 and 1,
        // so these square roots are defined.
        const double f = std::sqrt(4.0 / 3.0) * std::sqrt(-p);
        const double g = (-3 * std::sqrt(3.0) / (p * std::sqrt(-p))) * (-q / 2);
        // s1 to s3 approximate the cosine and sine of a third of an angle, which avoids
        // trigonometric calls. For g = 0 they are about 0.866, 0 and 0.866, giving roots at 0.866
        // f, 0 and -0.866 f before the shift.
        const double s1 = 0.463614 - 0.0347815 * g + 0.00218245 * g * g + 0.402421 * std::sqrt(1 + g);
        const double s2 = 0.401644 * std::sqrt(1 + g) - 0.401644 * std::sqrt(1 - g) - 0.0686804 * g;
        const double s3 = 0.463614 + 0.402421 * std::sqrt(1 - g) + 0.0347815 * g + 0.00218245 * g * g;
        // Only a root within the segment's parameter range is useful, so the candidates are tried
        // in turn and the last is returned untested.
        double t = -f * s2 - a / 3;
        if (inRange(t))
            return t;
        t = f * s1 - a / 3;
        if (inRange(t))
            return t;
        return -f * s3 - a / 3;
    }

    CkuvVector<SingleCubicBezier> _curves;
    CkuvVector<double> _intervals;
    int _curveCount;
    bool _init;
    bool _valid;
};

// By evaluation time addTCBSegment has converted the points to cubic segments, so the Bezier code
// does the work. An empty list means the spline was not closed, and progress is returned
// unchanged.
class TCBEase : public BezierEase {
public:
    explicit TCBEase(int type = CkuvEasingCurve::TCBSpline) : BezierEase(type) {}
    double value(double x) override
    {
        KUV_ASSERT_X(_bezierCurves.count() % 3 == 0, "kuveasingcurve", "_bezierCurves.count() % 3 == 0");
        if (_bezierCurves.isEmpty()) {
            kuvDebug("CkuvEasingCurve: Invalid tcb curve");
            return x;
        }
        return BezierEase::value(x);
    }
};

// The range checks rely on the order of the enum within each family. Table types and Custom get
// the base class. The caller owns the result.
CkuvEasingCurveFunction *curveFunctionForType(int type)
{
    if (type >= CkuvEasingCurve::InElastic && type <= CkuvEasingCurve::OutInElastic)
        return new ElasticEase(type);
    if (type >= CkuvEasingCurve::InBack && type <= CkuvEasingCurve::OutInBack)
        return new BackEase(type);
    if (type >= CkuvEasingCurve::InBounce && type <= CkuvEasingCurve::OutInBounce)
        return new BounceEase(type);
    if (type == CkuvEasingCurve::BezierSpline)
        return new BezierEase;
    if (type == CkuvEasingCurve::TCBSpline)
        return new TCBEase;
    return new CkuvEasingCurveFunction(type);
}

} // namespace

class CkuvEasingCurvePrivate {
public:
    // Starts as a complete linear curve, so setType(Linear) can return early and a refused type
    // still leaves something to evaluate.
    CkuvEasingCurvePrivate() : type(CkuvEasingCurve::Linear), config(nullptr), func(easeNone) {}
    // Clones the config, since each private object deletes its own.
    CkuvEasingCurvePrivate(const CkuvEasingCurvePrivate &o)
        : type(o.type), config(o.config ? o.config->copy() : nullptr), func(o.func)
    {
    }
    ~CkuvEasingCurvePrivate() { delete config; }
    void setType_helper(CkuvEasingCurve::Type newType);
    // Leaves func alone: a table curve given a parameter keeps evaluating its function and just
    // remembers the value.
    void makeConfig()
    {
        if (!config)
            config = curveFunctionForType(type);
    }

    CkuvEasingCurve::Type type;
    CkuvEasingCurveFunction *config;
    CkuvEasingCurve::EasingFunction func;
};

// Rebuilds the config for the new type. Parameters and points are saved before the old config is
// deleted, so a curve going from InElastic to InQuad and back keeps its period.
void CkuvEasingCurvePrivate::setType_helper(CkuvEasingCurve::Type newType)
{
    // -1.0 marks a value as not set; one stored as exactly -1.0 is replaced by the new config's
    // default.
    double amp = -1.0, period = -1.0, overshoot = -1.0;
    CkuvVector<CkuvPointF> bezierCurves;
    CkuvVector<TCBPoint> tcbPoints;
    if (config) {
        amp = config->_a;
        period = config->_p;
        overshoot = config->_o;
        bezierCurves = config->_bezierCurves;
        tcbPoints = config->_tcbPoints;
        delete config;
        config = nullptr;
    }
    const bool parametric = (newType >= CkuvEasingCurve::InElastic && newType <= CkuvEasingCurve::OutInBounce) ||
                            newType == CkuvEasingCurve::BezierSpline || newType == CkuvEasingCurve::TCBSpline;
    // A table type also gets a config when there are values to preserve. It is then evaluated by
    // the base class, which looks up the same table.
    if (parametric || amp != -1.0 || period != -1.0 || overshoot != -1.0 || !bezierCurves.isEmpty()) {
        config = curveFunctionForType(newType);
        if (amp != -1.0)
            config->_a = amp;
        if (period != -1.0)
            config->_p = period;
        if (overshoot != -1.0)
            config->_o = overshoot;
        config->_bezierCurves = bezierCurves;
        config->_tcbPoints = tcbPoints;
        // A custom curve keeps its function beside its parameters and evaluates the function.
        if (newType != CkuvEasingCurve::Custom)
            func = nullptr;
    } else if (newType != CkuvEasingCurve::Custom) {
        // The parametric types took the branch above, so the index is below 45 and the entry is
        // not null.
        func = curveFunctions[newType];
    }
    // Outside Custom, exactly one of func and config is set after a type change.
    KUV_ASSERT(newType == CkuvEasingCurve::Custom || (func == nullptr) == (config != nullptr));
    type = newType;
}

CkuvEasingCurve::CkuvEasingCurve(Type type) : d_ptr(new CkuvEasingCurvePrivate) { setType(type); }

CkuvEasingCurve::CkuvEasingCurve(const CkuvEasingCurve &other) : d_ptr(new CkuvEasingCurvePrivate(*other.d_ptr)) {}

CkuvEasingCurve &CkuvEasingCurve::operator=(const CkuvEasingCurve &other)
{
    if (this != &other) {
        // Copies before deleting, so an exception during the copy leaves this curve intact.
        CkuvEasingCurvePrivate *copy = new CkuvEasingCurvePrivate(*other.d_ptr);
        delete d_ptr;
        d_ptr = copy;
    }
    return *this;
}

CkuvEasingCurve::~CkuvEasingCurve() { delete d_ptr; }

bool CkuvEasingCurve::operator==(const CkuvEasingCurve &other) const
{
    const CkuvEasingCurvePrivate *a = d_ptr, *b = other.d_ptr;
    if (a->func != b->func || a->type != b->type)
        return false;
    if (a->config && b->config)
        return *a->config == *b->config;
    // Only one side has a config, so the getters supply the defaults for the other: a Linear curve
    // after setAmplitude(1.0) still equals a plain Linear one.
    if (a->config || b->config)
        return fuzzyEqual(amplitude(), other.amplitude()) && fuzzyEqual(period(), other.period()) &&
               fuzzyEqual(overshoot(), other.overshoot());
    return true;
}

double CkuvEasingCurve::amplitude() const { return d_ptr->config ? d_ptr->config->_a : 1.0; }
double CkuvEasingCurve::period() const { return d_ptr->config ? d_ptr->config->_p : 0.3; }
double CkuvEasingCurve::overshoot() const { return d_ptr->config ? d_ptr->config->_o : 1.70158; }

void CkuvEasingCurve::setAmplitude(double amplitude)
{
    d_ptr->makeConfig();
    d_ptr->config->_a = amplitude;
}

void CkuvEasingCurve::setPeriod(double period)
{
    d_ptr->makeConfig();
    d_ptr->config->_p = period;
}

void CkuvEasingCurve::setOvershoot(double overshoot)
{
    d_ptr->makeConfig();
    d_ptr->config->_o = overshoot;
}

// Accepted for other types too: the points are stored and take effect once the type becomes
// BezierSpline.
void CkuvEasingCurve::addCubicBezierSegment(const CkuvPointF &c1, const CkuvPointF &c2, const CkuvPointF &endPoint)
{
    d_ptr->makeConfig();
    d_ptr->config->_bezierCurves << c1 << c2 << endPoint;
}

// Collects points until one is exactly (1, 1), then converts them all. The first point is the
// start of the spline, not the end of a segment. With (0, 0) and (1, 1) and zero parameters, the
// control points become (1/3, 1/3) and (2/3, 2/3), a straight line.
void CkuvEasingCurve::addTCBSegment(const CkuvPointF &nextPoint, double t, double c, double b)
{
    d_ptr->makeConfig();
    CkuvVector<TCBPoint> &points = d_ptr->config->_tcbPoints;
    points.append(TCBPoint{nextPoint, t, c, b});
    if (!(nextPoint.x() == 1.0 && nextPoint.y() == 1.0))
        return;
    // Closed: each pair of neighbouring points becomes one cubic segment.
    CkuvVector<CkuvPointF> bezier;
    const int n = points.count();
    for (int i = 1; i < n; ++i) {
        const TCBPoint &prev = points.at(i - 1);
        const TCBPoint &cur = points.at(i);
        // At the first point a bias of -1 makes k0b zero, and at the last a bias of 1 makes k1b
        // zero. That cancels the neighbours that do not exist, so the (0, 0) used for them below
        // has no effect.
        const double t0 = prev._t, c0 = prev._c, b0 = i > 1 ? prev._b : -1.0;
        const double t1 = cur._t, c1 = cur._c, b1 = i < n - 1 ? cur._b : 1.0;
        const CkuvPointF pm = i > 1 ? points.at(i - 2)._point : CkuvPointF(0, 0);
        const CkuvPointF pn = i < n - 1 ? points.at(i + 1)._point : CkuvPointF(0, 0);
        const CkuvPointF p0 = prev._point, p1 = cur._point;
        const CkuvPointF d01 = p1 - p0, d0m = p0 - pm, dn1 = pn - p1;
        // Weights for the chords on either side of a point. With all parameters 0 an inner point
        // gets 0.5 and 0.5, the average of both chords.
        const double k0a = (1 - t0) / 2 * (1 - b0) * (1 - c0), k0b = (1 - t0) / 2 * (1 + b0) * (1 + c0);
        const double k1a = (1 - t1) / 2 * (1 + b1) * (1 - c1), k1b = (1 - t1) / 2 * (1 - b1) * (1 + c1);
        // A cubic's control points lie a third of the tangent away from its ends, hence the
        // division by 3.
        bezier << CkuvPointF(p0.x() + (k0a * d01.x() + k0b * d0m.x()) / 3, p0.y() + (k0a * d01.y() + k0b * d0m.y()) / 3)
               << CkuvPointF(p1.x() - (k1a * d01.x() + k1b * dn1.x()) / 3, p1.y() - (k1a * d01.y() + k1b * dn1.y()) / 3)
               << p1;
    }
    // Replaces earlier segments instead of appending to them.
    d_ptr->config->_bezierCurves = bezier;
    // Empties the config's own list through the reference, so the next point starts a new spline.
    points.clear();
}

CkuvVector<CkuvPointF> CkuvEasingCurve::toCubicSpline() const
{
    return d_ptr->config ? d_ptr->config->_bezierCurves : CkuvVector<CkuvPointF>();
}

CkuvEasingCurve::Type CkuvEasingCurve::type() const { return d_ptr->type; }

void CkuvEasingCurve::setType(Type type)
{
    if (d_ptr->type == type)
        return;
    // The unsigned cast turns negative values into large ones, so one test covers both sides.
    // Custom is refused as well, since it needs a function from setCustomType.
    if (unsigned(type) > unsigned(TCBSpline)) {
        kuvDebug("CkuvEasingCurve: Invalid curve type %d\n", int(type));
        return;
    }
    d_ptr->setType_helper(type);
}

void CkuvEasingCurve::setCustomType(EasingFunction func)
{
    if (!func) {
        kuvDebug("Function pointer must not be null");
        return;
    }
    // Set before the helper runs, because the helper leaves func untouched for Custom.
    d_ptr->func = func;
    d_ptr->setType_helper(Custom);
}

CkuvEasingCurve::EasingFunction CkuvEasingCurve::customType() const
{
    return d_ptr->type == Custom ? d_ptr->func : nullptr;
}

double CkuvEasingCurve::valueForProgress(double progress) const
{
    progress = progress > 1.0 ? 1.0 : (progress > 0.0 ? progress : 0.0); // NaN reads as 0
    // The pointer goes first: custom curves and table curves given parameters may have a config as
    // well, and their function decides the value.
    if (d_ptr->func)
        return d_ptr->func(progress);
    if (d_ptr->config)
        return d_ptr->config->value(progress);
    return progress;
}

} // namespace Zarvik
