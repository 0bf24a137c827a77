/*
 * Checks easing curves by evaluating them at chosen points against values worked out by hand. The
 * tests cover the built-in formulas, parameters that outlive a change of type, custom functions,
 * and the two kinds of spline built up segment by segment. Invalid input must print a message and
 * fall back: a bad type leaves the curve as it was, and a bad spline returns the progress
 * unchanged.
 */
#include "kernel/animation/kuveasingcurve.h"
#include "kuvtestsupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Zarvik;

namespace {

typedef CkuvEasingCurve E;

// Halves its input, so 0.5 gives 0.25, a result that a linear curve could not produce.
double twice(double t) { return t / 2; }

TEST(EasingCurveTest, TableValues)
{
    // The default overshoot, scaled as InOutBack uses it. At 0.25 the expected value is about
    // -0.0997, so results may leave the range 0 to 1.
    const double s = 1.70158 * 1.5249999761581421;
    struct Case {
        E::Type type;
        // Progress itself is limited to 0 to 1, as the Linear rows show: -0.5 counts as 0, 1.7 as
        // 1, and NaN as 0.
        double t, expected;
    } cases[] = {
        {E::Linear, -0.5, 0},
        {E::Linear, 1.7, 1},
        {E::Linear, std::nan(""), 0},
        {E::InQuad, 0.5, 0.25},
        {E::OutQuad, 0.5, 0.75},
        {E::InOutQuad, 0.25, 0.125},
        {E::OutInQuad, 0.25, 0.375},
        {E::InOutCubic, 0.75, 0.9375},
        {E::OutQuart, 0.5, 0.9375},
        {E::InQuint, 0.5, 0.03125},
        {E::InSine, 1.0, 1.0},
        {E::InOutSine, 0.5, 0.5},
        {E::InExpo, 0.5, std::pow(2.0, -5) - 0.001},
        {E::OutExpo, 1.0, 1.0},
        {E::InOutExpo, 0.25, std::pow(2.0, -5) / 2 - 0.0005},
        {E::OutCirc, 0.5, std::sqrt(0.75)},
        {E::InOutBack, 0.25, 0.5 * 0.25 * ((s + 1) * 0.5 - s)},
        {E::OutBounce, 1.0, 1.0},
        {E::InOutBounce, 1.0, 1.0},
        {E::OutBounce, 0.25, 7.5625 * 0.0625},
        {E::InElastic, 1.0, 1.0},
        {E::SineCurve, 0.25, 0.5},
        {E::CosineCurve, 0.25, 1.0},
        {E::InCurve, 0.0, 0.0},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(E(c.type).valueForProgress(c.t), c.expected, 1e-12) << c.type << " at " << c.t;
}

TEST(EasingCurveTest, ParametersSurviveTypeChangesAndInvalidTypes)
{
    E curve(E::OutBounce);
    curve.setAmplitude(2);
    curve.setType(E::InElastic);
    // The amplitude set under OutBounce is still there under InElastic, while the parameters never
    // set read as defaults.
    EXPECT_EQ(curve.amplitude(), 2);
    EXPECT_EQ(curve.period(), 0.3);
    EXPECT_EQ(curve.overshoot(), 1.70158);

    E plain;
    EXPECT_EQ(plain.overshoot(), 1.70158);
    EXPECT_EQ(plain.period(), 0.3);
    EXPECT_EQ(plain.amplitude(), 1.0);
    kuvtest::StdoutCapture out;
    plain.setType(E::Type(47));
    plain.setType(E::Type(-1));
    plain.setCustomType(nullptr);
    // All three refused calls leave the type at its default.
    EXPECT_EQ(plain.type(), E::Linear);
    EXPECT_EQ(out.text(), "CkuvEasingCurve: Invalid curve type 47\nCkuvEasingCurve: Invalid curve type -1\n"
                          "Function pointer must not be null\n");
}

TEST(EasingCurveTest, CustomFunctionsKeepTheirFunction)
{
    E custom;
    custom.setCustomType(twice);
    EXPECT_EQ(custom.type(), E::Custom);
    EXPECT_EQ(custom.customType(), twice);
    EXPECT_EQ(custom.valueForProgress(0.5), 0.25);
    // With parameters set before, the function still decides the value.
    E withParams(E::OutBack);
    withParams.setOvershoot(3);
    withParams.setCustomType(twice);
    EXPECT_EQ(withParams.valueForProgress(0.5), 0.25);
    EXPECT_EQ(withParams.overshoot(), 3);
    // A copy must carry the function as well as the parameters, hence 0.5 for progress 1.0.
    E copy = withParams;
    EXPECT_EQ(copy, withParams);
    EXPECT_EQ(copy.valueForProgress(1.0), 0.5);
}

TEST(EasingCurveTest, BezierSplines)
{
    E curve(E::BezierSpline);
    // The segment starts at (0, 0) without being told so. Its control points are symmetric, so 0.5
    // maps to itself and the values at 0.25 and 0.75 add up to 1.
    curve.addCubicBezierSegment(CkuvPointF(0.42, 0), CkuvPointF(0.58, 1), CkuvPointF(1, 1));
    EXPECT_NEAR(curve.valueForProgress(0.5), 0.5, 1e-12);
    EXPECT_NEAR(curve.valueForProgress(0.25), 0.12917, 1e-4);
    EXPECT_NEAR(curve.valueForProgress(0.75), 0.87083, 1e-4);

    E bad(E::BezierSpline);
    // Ends at (1, 0.9) instead of (1, 1), which makes the curve invalid. This is reported on
    // evaluation.
    bad.addCubicBezierSegment(CkuvPointF(0.42, 0), CkuvPointF(0.58, 1), CkuvPointF(1, 0.9));
    kuvtest::StdoutCapture out;
    EXPECT_EQ(bad.valueForProgress(0.3), 0.3);
    EXPECT_EQ(out.text(), "CkuvEasingCurve: Invalid bezier curve\n");
}

TEST(EasingCurveTest, ManySegmentsFitTheTable)
{
    // Twenty symmetric steps up the diagonal: more than the initial table holds.
    E curve(E::BezierSpline);
    for (int i = 1; i <= 20; ++i) {
        const double a = (i - 1) / 20.0, b = i / 20.0;
        curve.addCubicBezierSegment(CkuvPointF(a + 0.42 * (b - a), a), CkuvPointF(a + 0.58 * (b - a), b),
                                    CkuvPointF(b, b));
    }
    for (int i : {1, 7, 15, 20}) {
        // Each step is symmetric, so its midpoint lies on the diagonal: for i = 7 the step runs
        // from 0.3 to 0.35 and 0.325 maps to itself.
        const double mid = (i - 0.5) / 20.0;
        EXPECT_NEAR(curve.valueForProgress(mid), mid, 1e-9) << i;
    }
    EXPECT_NEAR(curve.valueForProgress(1.0), 1.0, 1e-9);
}

TEST(EasingCurveTest, TcbSplines)
{
    E curve(E::TCBSpline);
    curve.addTCBSegment(CkuvPointF(0, 0), 0, 0, 0);
    curve.addTCBSegment(CkuvPointF(0.5, 0.5), 0, 0, 0);
    curve.addTCBSegment(CkuvPointF(1, 1), 0, 0, 0);
    const CkuvVector<CkuvPointF> spline = curve.toCubicSpline();
    // Three points make two cubic segments of three points each. Indexes 2 and 5 are the segment
    // ends, and the start point is left out.
    ASSERT_EQ(spline.size(), 6);
    EXPECT_EQ(spline.at(2), CkuvPointF(0.5, 0.5));
    EXPECT_EQ(spline.at(5), CkuvPointF(1, 1));
    // Points along the diagonal give straight segments: no NaN from the cubic solver.
    EXPECT_NEAR(curve.valueForProgress(0.3), 0.3, 1e-9);
    EXPECT_NEAR(curve.valueForProgress(0.8), 0.8, 1e-9);

    E single(E::TCBSpline);
    single.addTCBSegment(CkuvPointF(1, 1), 0, 0, 0);
    // One point cannot form a segment, so evaluation has nothing to follow and returns its input.
    EXPECT_TRUE(single.toCubicSpline().isEmpty());
    kuvtest::StdoutCapture out;
    EXPECT_EQ(single.valueForProgress(0.4), 0.4);
    EXPECT_EQ(out.text(), "CkuvEasingCurve: Invalid tcb curve\n");
}

TEST(EasingCurveTest, Equality)
{
    E a(E::InElastic), b(E::InElastic);
    a.setPeriod(0.3);
    E plain(E::InQuad), withPeriod(E::InQuad);
    // Setting a parameter to its default equals never setting it, but a difference of 1e-7 already
    // makes the curves unequal.
    withPeriod.setPeriod(0.3);
    EXPECT_EQ(plain, withPeriod);
    withPeriod.setPeriod(0.3000001);
    EXPECT_NE(plain, withPeriod);
    EXPECT_EQ(a, b);
    EXPECT_NE(E(E::InQuad), E(E::OutQuad));
}

} // namespace
