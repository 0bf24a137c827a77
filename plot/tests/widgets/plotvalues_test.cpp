// Intervals, transforms, plot math, scale divisions and scale maps.
#include "plot/scales/kuvplotinterval.h"
#include "plot/scales/kuvplotmath.h"
#include "plot/scales/kuvplotscalediv.h"
#include "plot/scales/kuvplotscalemap.h"
#include "plot/scales/kuvplottransform.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Zarvik;
// Short alias that keeps the expected intervals below readable as minimum, maximum and border
// flags.
typedef CkuvPlotInterval I;


// Compares all three parts of an interval, the limits within a few units in the last place and the
// flags exactly. A flags value of 0 means both borders belong to the interval.
static void expectInterval(const I &i, double mn, double mx, int flags)
{
    EXPECT_DOUBLE_EQ(i.minValue(), mn);
    EXPECT_DOUBLE_EQ(i.maxValue(), mx);
    EXPECT_EQ(int(i.borderFlags()), flags);
}

TEST(PlotInterval, ValidityWidthAndContains)
{
    // A default interval is invalid, yet its width must read as exactly 0 and it must contain
    // nothing.
    I def;
    EXPECT_FALSE(def.isValid());
    EXPECT_EQ(def.width(), 0.0);
    EXPECT_FALSE(def.contains(0.0));
    EXPECT_FALSE(def.contains(-0.5));

    // One point is a valid interval while both borders belong to it. Excluding the minimum leaves
    // no value at all, so the same limits become invalid.
    EXPECT_TRUE(I(3, 3).isValid());
    EXPECT_EQ(I(3, 3).width(), 0.0);
    EXPECT_FALSE(I(3, 3, I::ExcludeMinimum).isValid());

    I half(0, 10, I::ExcludeMaximum);
    EXPECT_TRUE(half.contains(0));
    EXPECT_FALSE(half.contains(10));
    EXPECT_FALSE(I(0, 10, I::ExcludeMinimum).contains(0));
    EXPECT_FALSE(half.contains(10.5));
}

TEST(PlotInterval, NormalizeAndInvert)
{
    // Normalizing moves the flags along with the limits: (5, 1] has 5 excluded, and once 5 is the
    // maximum the flag must be ExcludeMaximum. The single point swaps its flag too, while an
    // ordered interval stays as it was.
    expectInterval(I(3, 3, I::ExcludeMinimum).normalized(), 3, 3, I::ExcludeMaximum);
    expectInterval(I(5, 1, I::ExcludeMinimum).normalized(), 1, 5, I::ExcludeMaximum);
    expectInterval(I(1, 5, I::ExcludeMinimum).normalized(), 1, 5, I::ExcludeMinimum);
}

TEST(PlotInterval, UniteIntersectAndOverlap)
{
    // The union is one span that also covers the gap from 1 to 2. Its flags are 0 although the
    // left operand excluded its minimum.
    expectInterval(I(0, 1, I::ExcludeBorders).unite(I(2, 3)), 0, 3, 0);
    // An invalid operand is neutral in a union: the other interval comes back with its flags, and
    // two invalid ones stay invalid.
    expectInterval(I().unite(I(2, 3, I::ExcludeMaximum)), 2, 3, I::ExcludeMaximum);
    EXPECT_FALSE(I().unite(I()).isValid());

    // Both intervals own the value 1, so they meet in [1, 1]. Once the first excludes its maximum,
    // nothing is shared and the result is invalid.
    expectInterval(I(0, 1) & I(1, 2), 1, 1, 0);
    EXPECT_TRUE(I(0, 1).intersects(I(1, 2)));
    EXPECT_FALSE((I(0, 1, I::ExcludeMaximum) & I(1, 2)).isValid());
    EXPECT_FALSE(I(0, 1, I::ExcludeMaximum).intersects(I(1, 2)));

    // Equal minima: the excluding operand gives its flag; equal maxima exclude only if both do.
    expectInterval(I(0, 5, I::ExcludeMinimum) & I(0, 5, I::ExcludeMaximum), 0, 5, I::ExcludeMinimum);
    expectInterval(I(0, 5, I::ExcludeMaximum) & I(1, 5, I::ExcludeMaximum), 1, 5, I::ExcludeMaximum);
    expectInterval(I(0, 10) & I(2, 4, I::ExcludeMaximum), 2, 4, I::ExcludeMaximum);
    EXPECT_FALSE(I(0, 1).intersects(I()));

    // The operators build on each other: [0, 1] grows to [0, 5], is cut to [2, 5], then a single
    // value stretches it to [2, 9].
    I a(0, 1);
    a |= I(4, 5);
    expectInterval(a, 0, 5, 0);
    a &= I(2, 7);
    expectInterval(a, 2, 5, 0);
    a |= 9.0;
    expectInterval(a, 2, 9, 0);
}

TEST(PlotInterval, SymmetrizeLimitExtend)
{
    // The larger distance from the centre wins: 4 against 1 gives -4 to 4.
    expectInterval(I(-1, 4).symmetrize(0), -4, 4, 0);
    // Clipping keeps the border flag even though the minimum moves from -5 to 0. Reversed limits
    // give an invalid result.
    expectInterval(I(-5, 20, I::ExcludeMinimum).limited(0, 10), 0, 10, I::ExcludeMinimum);
    EXPECT_FALSE(I(2, 3).limited(10, 0).isValid());
    expectInterval(I(2, 3, I::ExcludeMaximum).extend(-1), -1, 3, I::ExcludeMaximum);
    // Unlike uniting, extending an invalid interval by a value does not make it valid.
    EXPECT_FALSE(I().extend(1).isValid());
}

TEST(PlotTransform, LogAndPower)
{
    CkuvPlotLogTransform log;
    // Zero and NaN have no usable logarithm, so both land on the lower limit, and 1e200 is cut to
    // the upper one.
    EXPECT_EQ(log.bounded(0), 1e-150);
    EXPECT_EQ(log.bounded(std::nan("")), 1e-150);
    EXPECT_EQ(log.bounded(1e200), 1e150);
    EXPECT_NEAR(log.invTransform(log.transform(42.0)), 42.0, 1e-12);

    CkuvPlotPowerTransform pw(2);
    // The sign survives both directions: -9 becomes -3 and returns to -9.
    EXPECT_DOUBLE_EQ(pw.transform(-9), -3);
    EXPECT_DOUBLE_EQ(pw.invTransform(-3), -9);
    // The caller owns the copy, which must keep the exponent, so 16 still maps to 4.
    CkuvPlotTransform *c = pw.copy();
    EXPECT_DOUBLE_EQ(c->transform(16), 4);
    delete c;
}

TEST(PlotMath, HelpersAndRounding)
{
    // A count of 0 must give 0 without reading the null array.
    EXPECT_EQ(plotGetMin(nullptr, 0), 0.0);
    const double a[] = {3, -1, 7, -1};
    EXPECT_EQ(plotGetMin(a, 4), -1);
    EXPECT_EQ(plotGetMax(a, 4), 7);
    EXPECT_DOUBLE_EQ(plotNormalizeDegrees(-30), 330);
    EXPECT_DOUBLE_EQ(plotNormalizeRadians(6.283185307179586), 0);

    EXPECT_EQ(kuv_sine_table[0], 0.0);
    // A quarter turn is 64 entries and three quarters are 192, so a full turn spans 256 steps.
    EXPECT_EQ(kuv_sine_table[64], 1.0);
    EXPECT_EQ(kuv_sine_table[192], -1.0);
    EXPECT_EQ(plotFastSin(0), 0.0);
    EXPECT_NEAR(plotFastSin(M_PI / 2), 1.0, 1e-6);
    EXPECT_NEAR(plotFastCos(M_PI), -1.0, 1e-6);
    // This angle falls between two table entries, hence the wider tolerance.
    EXPECT_NEAR(plotFastSin(-1.0), std::sin(-1.0), 1e-4);

    // Halves go up, towards positive infinity: 2.5 gives 3 but -2.5 gives -2. Values beyond the
    // int range stop at its maximum.
    const struct { double in; int out; } rounds[] = {
        {2.5, 3}, {-2.5, -2}, {-2.6, -3}, {0.49, 0}, {-0.5, 0}, {-0.51, -1}, {1e300, 2147483647}};
    for (auto r : rounds)
        EXPECT_EQ(plotRound(r.in), r.out) << r.in;

    EXPECT_EQ(plotFuzzyCompare(1.0, 1.0 + 1e-7, 1.0), 0);
    EXPECT_EQ(plotFuzzyCompare(1.0, 1.1, 1.0), -1);
    EXPECT_EQ(plotFuzzyCompare(1.1, 1.0, 1.0), 1);
}

static CkuvPlotTickList L(std::initializer_list<double> v)
{
    CkuvPlotTickList l;
    for (double d : v)
        l.append(d);
    return l;
}

TEST(PlotScaleDiv, BoundedInvertAndCompare)
{
    CkuvPlotScaleDiv sd(0, 15, L({}), L({}), L({0, 5, 10, 15}));
    // Bounding to a reversed range keeps that direction and drops 15, but the remaining ticks stay
    // in their old order.
    CkuvPlotScaleDiv b = sd.bounded(10, 0);
    EXPECT_EQ(b.lowerBound(), 10);
    EXPECT_EQ(b.upperBound(), 0);
    EXPECT_EQ(b.ticks(CkuvPlotScaleDiv::MajorTick), L({0, 5, 10}));

    CkuvPlotScaleDiv d(0, 10, L({1}), L({}), L({0, 5, 10}));
    CkuvPlotScaleDiv inv = d.inverted();
    EXPECT_EQ(d.lowerBound(), 0);
    EXPECT_EQ(inv.lowerBound(), 10);
    // Inverting works on a copy and reverses the ticks as well as the bounds, so the range turns
    // negative.
    EXPECT_EQ(inv.ticks(2), L({10, 5, 0}));
    EXPECT_FALSE(inv.isIncreasing());
    EXPECT_TRUE(inv.contains(3));
    EXPECT_EQ(inv.range(), -10);

    // Tick types outside the known ones read as empty, and setting ticks for one is ignored, so
    // the copy still equals its source.
    EXPECT_TRUE(d.ticks(3).isEmpty());
    EXPECT_TRUE(d.ticks(-1).isEmpty());
    CkuvPlotScaleDiv e = d;
    e.setTicks(5, L({1, 2}));
    EXPECT_EQ(e, d);
    // The same ticks in another order make two divisions unequal.
    e.setTicks(2, L({10, 5, 0}));
    EXPECT_NE(e, d);
    EXPECT_TRUE(CkuvPlotScaleDiv().isEmpty());
}

TEST(PlotScaleMap, MapsAndInverts)
{
    CkuvPlotScaleMap m;
    EXPECT_DOUBLE_EQ(m.transform(0.5), 0.5);
    m.setPaintInterval(100, 0);
    // 100 + 0.25 * (0 - 100) = 75.
    EXPECT_DOUBLE_EQ(m.transform(0.25), 75);
    EXPECT_TRUE(m.isInverted());
    EXPECT_DOUBLE_EQ(m.invTransform(75), 0.25);

    CkuvPlotScaleMap same;
    same.setPaintInterval(10, 20);
    same.setScaleInterval(5, 5);
    // A scale interval of zero width must not cause a division by zero: 10 + (7 - 5) * 1 = 12.
    EXPECT_DOUBLE_EQ(same.transform(7), 12); // factor stays 1

    CkuvPlotScaleMap lg;
    lg.setTransformation(new CkuvPlotLogTransform);
    lg.setScaleInterval(0, 100);
    // The log transformation cannot take 0, so the lower limit is raised to 1e-150.
    EXPECT_EQ(lg.s1(), 1e-150);
    EXPECT_EQ(lg.s2(), 100);
    lg.setScaleInterval(1, 100);
    lg.setPaintInterval(0, 200);
    // On a log scale 10 lies halfway between 1 and 100, hence halfway along 200 pixels.
    EXPECT_NEAR(lg.transform(10), 100, 1e-9);

    CkuvPlotScaleMap copy = lg; // the transformation is duplicated, not shared
    EXPECT_NE(copy.transformation(), lg.transformation());
    EXPECT_NEAR(copy.invTransform(100), 10, 1e-9);
    copy = m;
    EXPECT_EQ(copy.transformation(), nullptr);
}

TEST(PlotScaleMap, Rectangles)
{
    CkuvPlotScaleMap x, y;
    x.setScaleInterval(0, 10);
    x.setPaintInterval(0, 100);
    y = x;
    CkuvRectF r = CkuvPlotScaleMap::transform(x, y, CkuvRectF(0, 0, 10, 10));
    // Ten units cover 100 pixels, and the painted rectangle counts its last pixel as well, which
    // makes 101.
    EXPECT_EQ(r, CkuvRectF(0, 0, 101, 101));

    CkuvPlotScaleMap nx;
    nx.setScaleInterval(0, 10);
    nx.setPaintInterval(0.00001, 100.00001);
    r = CkuvPlotScaleMap::transform(nx, y, CkuvRectF(0, 0, 10, 10));
    // The tiny offset of 0.00001 must snap to exactly 0.
    EXPECT_EQ(r.x(), 0.0);

    CkuvRectF back = CkuvPlotScaleMap::invTransform(x, y, CkuvRectF(0, 0, 101, 101));
    EXPECT_NEAR(back.width(), 10, 1e-9);
    CkuvPlotScaleMap inv;
    inv.setScaleInterval(0, 10);
    inv.setPaintInterval(100, 0);
    // A width of 51 means pixels 0 to 50. On the reversed map these are the values 10 down to 5,
    // so the rectangle starts at 5 and is 5 wide.
    back = CkuvPlotScaleMap::invTransform(inv, y, CkuvRectF(0, 0, 51, 51));
    EXPECT_NEAR(back.x(), 5, 1e-9);
    EXPECT_NEAR(back.width(), 5, 1e-9);
}
