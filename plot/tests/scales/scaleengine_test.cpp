// Step arithmetic and the linear and logarithmic scale engines.
#include "plot/scales/kuvplotscaleengine.h"
#include "kernel/tests/kuvtestsupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

using namespace Zarvik;

static CkuvPlotTickList L(std::initializer_list<double> v)
{
    CkuvPlotTickList l;
    for (double d : v)
        l.append(d);
    return l;
}

static void expectTicks(const CkuvPlotTickList &got, const CkuvPlotTickList &want)
{
    ASSERT_EQ(got.size(), want.size());
    for (int i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-9 * std::max(1.0, std::fabs(want[i]))) << "index " << i;
}

TEST(PlotScaleArithmetic, DivideInterval)
{
    const struct { double size; int steps; unsigned base; double want; } cases[] = {
        {10, 5, 10, 2},   {100, 5, 10, 20}, {1, 10, 10, 0.1}, {-10, 5, 10, -2}, {0, 5, 10, 0},
        {10, 0, 10, 0},   {7, 2, 10, 5},    {30, 2, 10, 20},  {10, 3, 2, 4},    {100, 3, 16, 64},
        {8, 1, 10, 10}};
    for (auto c : cases)
        EXPECT_DOUBLE_EQ(CkuvPlotScaleArithmetic::divideInterval(c.size, c.steps, c.base), c.want)
            << c.size << "/" << c.steps << " base " << c.base;
    EXPECT_DOUBLE_EQ(CkuvPlotScaleArithmetic::ceilEps(2.0000001, 1), 2);
    EXPECT_DOUBLE_EQ(CkuvPlotScaleArithmetic::floorEps(1.9999999, 1), 2);
}

TEST(PlotScaleEngine, Settings)
{
    CkuvPlotLinearScaleEngine e;
    e.setMargins(-1, 2);
    EXPECT_EQ(e.lowerMargin(), 0);
    EXPECT_EQ(e.upperMargin(), 2);
    e.setBase(0);
    EXPECT_EQ(e.base(), 2u);
    e.setAttribute(CkuvPlotScaleEngine::Inverted);
    e.setAttribute(CkuvPlotScaleEngine::Floating);
    e.setAttribute(CkuvPlotScaleEngine::Inverted, false);
    EXPECT_EQ(int(e.attributes()), int(CkuvPlotScaleEngine::Floating));
    EXPECT_EQ(e.transformation(), nullptr);

    CkuvPlotLogScaleEngine lg;
    CkuvPlotTransform *t = lg.transformation();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->bounded(0), 1e-150); // a copy of the log transformation
    delete t;
}

TEST(PlotLinearScaleEngine, AutoScale)
{
    CkuvPlotLinearScaleEngine e;
    double x1 = 0.3, x2 = 9.7, step = 0;
    e.autoScale(5, x1, x2, step);
    EXPECT_DOUBLE_EQ(x1, 0);
    EXPECT_DOUBLE_EQ(x2, 10);
    EXPECT_DOUBLE_EQ(step, 2);

    e.setAttribute(CkuvPlotScaleEngine::Floating);
    x1 = 0.3, x2 = 9.7;
    e.autoScale(5, x1, x2, step);
    EXPECT_DOUBLE_EQ(x1, 0.3);
    EXPECT_DOUBLE_EQ(x2, 9.7);

    e.setAttributes(CkuvPlotScaleEngine::Inverted);
    x1 = 0.3, x2 = 9.7;
    e.autoScale(5, x1, x2, step);
    EXPECT_DOUBLE_EQ(x1, 10);
    EXPECT_DOUBLE_EQ(x2, 0);
    EXPECT_DOUBLE_EQ(step, -2);

    // One value: a range around it is built first; floating keeps it.
    e.setAttributes(CkuvPlotScaleEngine::Floating);
    x1 = x2 = 5;
    e.autoScale(5, x1, x2, step);
    EXPECT_DOUBLE_EQ(x1, 2.5);
    EXPECT_DOUBLE_EQ(x2, 7.5);
    x1 = x2 = 0;
    e.autoScale(5, x1, x2, step);
    EXPECT_DOUBLE_EQ(x1, -0.5);
    EXPECT_DOUBLE_EQ(x2, 0.5);

    // Symmetric around a reference, and including it.
    e.setAttributes(CkuvPlotScaleEngine::Symmetric);
    e.setReference(0);
    x1 = -1, x2 = 4;
    e.autoScale(4, x1, x2, step);
    EXPECT_DOUBLE_EQ(x1, -4);
    EXPECT_DOUBLE_EQ(x2, 4);
    e.setAttributes(CkuvPlotScaleEngine::IncludeReference);
    e.setReference(-20);
    x1 = 3, x2 = 8;
    e.autoScale(5, x1, x2, step);
    EXPECT_DOUBLE_EQ(x1, -20);
    EXPECT_DOUBLE_EQ(x2, 10);
}

TEST(PlotLinearScaleEngine, DivideScale)
{
    CkuvPlotLinearScaleEngine e;
    CkuvPlotScaleDiv sd = e.divideScale(0, 10, 5, 5, 0);
    EXPECT_EQ(sd.lowerBound(), 0);
    EXPECT_EQ(sd.upperBound(), 10);
    expectTicks(sd.ticks(CkuvPlotScaleDiv::MajorTick), L({0, 2, 4, 6, 8, 10}));
    expectTicks(sd.ticks(CkuvPlotScaleDiv::MediumTick), L({1, 3, 5, 7, 9}));
    expectTicks(sd.ticks(CkuvPlotScaleDiv::MinorTick), L({0.5, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 9.5}));

    CkuvPlotScaleDiv rev = e.divideScale(10, 0, 5, 5, 0);
    EXPECT_EQ(rev, sd.inverted());

    // Major step 10: at most 5 minor steps gives 2, 4, 6, 8; at most 10 gives 1..9 with 5 medium.
    sd = e.divideScale(0, 10, 1, 5, 10);
    expectTicks(sd.ticks(CkuvPlotScaleDiv::MinorTick), L({2, 4, 6, 8}));
    EXPECT_TRUE(sd.ticks(CkuvPlotScaleDiv::MediumTick).isEmpty());
    sd = e.divideScale(0, 10, 1, 10, 10);
    expectTicks(sd.ticks(CkuvPlotScaleDiv::MinorTick), L({1, 2, 3, 4, 6, 7, 8, 9}));
    expectTicks(sd.ticks(CkuvPlotScaleDiv::MediumTick), L({5}));

    // Unaligned range: the ends are the interval, ticks outside are stripped, near-zero is 0.
    sd = e.divideScale(-0.3, 0.7 + 1e-17, 5, 0, 0.2);
    expectTicks(sd.ticks(CkuvPlotScaleDiv::MajorTick), L({-0.2, 0, 0.2, 0.4, 0.6}));
    EXPECT_EQ(sd.ticks(CkuvPlotScaleDiv::MajorTick)[1], 0.0);
    sd = e.divideScale(-1 + 1e-17, 1, 2, 0, 1);
    EXPECT_EQ(sd.ticks(CkuvPlotScaleDiv::MajorTick)[1], 0.0);

    EXPECT_TRUE(e.divideScale(3, 3, 5, 5).isEmpty());
    // A range narrower than half a step keeps just its ends.
    sd = e.divideScale(0.1, 0.2, 5, 0, 1);
    expectTicks(sd.ticks(CkuvPlotScaleDiv::MajorTick), L({}));
}

TEST(PlotLinearScaleEngine, OverflowAndHugeInput)
{
    CkuvPlotLinearScaleEngine e;
    kuvtest::StdoutCapture cap;
    EXPECT_TRUE(e.divideScale(-DBL_MAX, DBL_MAX, 5, 5).isEmpty());
    EXPECT_NE(cap.text().find("CkuvPlotLinearScaleEngine::divideScale: overflow"), std::string::npos);

    // A tiny step over a huge range is capped at 10000 major ticks.
    CkuvPlotScaleDiv sd = e.divideScale(0, 1e9, 5, 0, 1);
    EXPECT_LE(sd.ticks(CkuvPlotScaleDiv::MajorTick).size(), 10000);
    // Denormal or non-finite steps from callers give bounded divisions, not overflowing counts.
    CkuvPlotLogScaleEngine lg;
    for (double tiny : {1e-304, 5e-324, std::nan("")}) {
        EXPECT_LE(e.divideScale(0, 1e6, 5, 5, tiny).ticks(CkuvPlotScaleDiv::MajorTick).size(), 10000);
        EXPECT_LE(lg.divideScale(-5, 100, 5, 4, tiny).ticks(CkuvPlotScaleDiv::MajorTick).size(), 10000);
    }
    double x1 = DBL_MAX, x2 = DBL_MAX, step = 0;
    e.autoScale(5, x1, x2, step);
    EXPECT_LE(x1, x2);
    EXPECT_TRUE(std::isfinite(x2));
}

TEST(PlotLogScaleEngine, DivideScale)
{
    CkuvPlotLogScaleEngine e;
    CkuvPlotScaleDiv sd = e.divideScale(1, 1000, 10, 9, 0);
    expectTicks(sd.ticks(CkuvPlotScaleDiv::MajorTick), L({1, 10, 100, 1000}));
    expectTicks(sd.ticks(CkuvPlotScaleDiv::MinorTick),
                L({2, 3, 4, 5, 6, 7, 8, 9, 20, 30, 40, 50, 60, 70, 80, 90, 200, 300, 400, 500, 600, 700, 800, 900}));
    EXPECT_TRUE(sd.ticks(CkuvPlotScaleDiv::MediumTick).isEmpty());

    sd = e.divideScale(1, 100, 10, 4, 0);
    expectTicks(sd.ticks(CkuvPlotScaleDiv::MinorTick), L({2, 4, 6, 8, 20, 40, 60, 80}));

    // Reversed: same ticks, reversed lists.
    EXPECT_EQ(e.divideScale(1000, 1, 10, 9, 0), e.divideScale(1, 1000, 10, 9, 0).inverted());

    // Several decades per major step: minor ticks at the decades between.
    sd = e.divideScale(1, 1e6, 3, 5, 0);
    expectTicks(sd.ticks(CkuvPlotScaleDiv::MajorTick), L({1, 100, 1e4, 1e6}));
    expectTicks(sd.ticks(CkuvPlotScaleDiv::MinorTick), L({10, 1000, 1e5}));

    // Less than a decade falls back to the linear engine.
    CkuvPlotLinearScaleEngine lin;
    EXPECT_EQ(e.divideScale(1, 5, 5, 5), lin.divideScale(1, 5, 5, 5));

    // Base 2: powers of two.
    CkuvPlotLogScaleEngine b2(2);
    sd = b2.divideScale(1, 16, 4, 0, 0);
    expectTicks(sd.ticks(CkuvPlotScaleDiv::MajorTick), L({1, 2, 4, 8, 16}));

    // Non-positive input is clamped into the log range, not rejected.
    sd = e.divideScale(0, 100, 5, 0, 0);
    EXPECT_EQ(sd.lowerBound(), 1e-100);
    EXPECT_TRUE(e.divideScale(-5, -1, 5, 5).isEmpty());
}

TEST(PlotLogScaleEngine, AutoScale)
{
    CkuvPlotLogScaleEngine e;
    double x1 = 3, x2 = 700, step = 0;
    e.autoScale(5, x1, x2, step);
    EXPECT_DOUBLE_EQ(x1, 1);
    EXPECT_DOUBLE_EQ(x2, 1000);
    EXPECT_DOUBLE_EQ(step, 1);

    x1 = 0, x2 = 100;
    e.autoScale(5, x1, x2, step);
    EXPECT_NEAR(std::log10(x1), -100, 1e-9);
    EXPECT_NEAR(std::log10(x2), 50, 1e-9); // 102 decades in steps of 50

    e.setAttribute(CkuvPlotScaleEngine::Inverted);
    x1 = 3, x2 = 700;
    e.autoScale(5, x1, x2, step);
    EXPECT_DOUBLE_EQ(x1, 1000);
    EXPECT_DOUBLE_EQ(x2, 1);
    EXPECT_DOUBLE_EQ(step, -1);

    // Less than a decade: the linear engine decides, the step comes back in decades.
    CkuvPlotLogScaleEngine f;
    x1 = 2.2, x2 = 4.7;
    f.autoScale(5, x1, x2, step);
    EXPECT_DOUBLE_EQ(x1, 2);
    EXPECT_DOUBLE_EQ(x2, 5);
    EXPECT_NEAR(step, std::log10(0.5), 1e-12);
}
