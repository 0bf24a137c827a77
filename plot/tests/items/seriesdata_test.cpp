// Series data containers, their bounding rectangles and the typed series store.
#include "plot/items/kuvplotseriesstore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Zarvik;

namespace {

// Builds sample lists by hand, passes them to the series containers and compares the bounding
// rectangles and single samples that come back with values worked out beforehand. A store is then
// given two series in turn, to follow when it sends a change notice and when it destroys a series.
// This rectangle is the expected answer when no sample counts: its negative sides tell it apart
// from the zero-sized rectangle of a single point.
const CkuvRectF noExtent(1, 1, -2, -2);

CkuvVector<CkuvPointF> points(std::initializer_list<std::pair<double, double>> list)
{
    CkuvVector<CkuvPointF> v;
    for (auto &p : list)
        v.append(CkuvPointF(p.first, p.second));
    return v;
}

class Line : public CkuvPlotSyntheticPointData {
public:
    using CkuvPlotSyntheticPointData::CkuvPlotSyntheticPointData;
    // A slope of 2 keeps y distinct from x, so swapped coordinates would show: x = 1 must give y =
    // 2.
    double y(double x) const override { return 2 * x; }
};

// Shared by every Counted object and not reset by them, so a test sets it to 0 before it counts.
int deleted = 0;
class Counted : public CkuvPlotPointSeriesData {
public:
    // Overrides a virtual destructor, so a delete through a base pointer is counted as well.
    ~Counted() override { ++deleted; }
};

class Store : public CkuvPlotSeriesStore<CkuvPlotIntervalSample> {
public:
    void dataChanged() override { ++changes; }
    int changes = 0;
};

class PointStore : public CkuvPlotSeriesStore<CkuvPointF> {
public:
    void dataChanged() override { ++changes; }
    int changes = 0;
};

} // namespace

TEST(PlotSeriesData, PointBoundingRectangles)
{
    EXPECT_EQ(CkuvPlotPointSeriesData().boundingRect(), noExtent);
    EXPECT_EQ(CkuvPlotPointSeriesData(points({{3, 4}})).boundingRect(), CkuvRectF(3, 4, 0, 0));
    const CkuvPlotPointSeriesData s(points({{0, 5}, {2, 1}, {1, 9}}));
    // x runs from 0 to 2 and y from 1 to 9, hence the corner (0, 1), width 2 and height 8. The
    // samples need not be sorted.
    EXPECT_EQ(s.boundingRect(), CkuvRectF(0, 1, 2, 8));
    // The two numbers are the first and last index, both included: 1 to 1 covers just (2, 1),
    // while 2 to 1 covers nothing.
    EXPECT_EQ(plotBoundingRect(s, 1, 1), CkuvRectF(2, 1, 0, 0));
    EXPECT_EQ(plotBoundingRect(s, 2, 1), noExtent);

    // Non-finite samples are left out rather than spoiling the rectangle.
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // One non-finite coordinate drops the whole point. Only (0, 5) and (2, 1) remain, giving width
    // 2 and height 4.
    const CkuvPlotPointSeriesData bad(points({{nan, 1}, {0, 5}, {inf, 2}, {2, -inf}, {2, 1}}));
    EXPECT_EQ(bad.boundingRect(), CkuvRectF(0, 1, 2, 4));

    // The arrays differ in length on purpose: with five x and three y values the shorter one sets
    // the size, 3.
    const double xs[] = {0, 1, 2, 3, 4}, ys[] = {7, 8, 9};
    CkuvVector<double> vx, vy;
    for (double x : xs)
        vx.append(x);
    for (double y : ys)
        vy.append(y);
    const CkuvPlotPointArrayData arr(vx, vy);
    EXPECT_EQ(arr.size(), 3u);
    EXPECT_EQ(arr.boundingRect(), CkuvRectF(0, 7, 2, 2));
    const CkuvPlotPointArrayData copied(xs, ys, 3);
    EXPECT_EQ(copied.sample(2), CkuvPointF(2, 9));
    const CkuvPlotCPointerData ptr(xs, ys, 3);
    EXPECT_EQ(ptr.sample(1), CkuvPointF(1, 8));
    EXPECT_EQ(ptr.boundingRect(), CkuvRectF(0, 7, 2, 2));
    // A null array gives size 0 although a count of 3 is passed.
    EXPECT_EQ(CkuvPlotCPointerData(nullptr, ys, 3).size(), 0u);
    EXPECT_EQ(CkuvPlotPointArrayData(xs, nullptr, 3).size(), 0u);
}

TEST(PlotSeriesData, OtherSampleKinds)
{
    CkuvVector<CkuvPlotIntervalSample> iv;
    iv.append(CkuvPlotIntervalSample(1, 2, 5));
    iv.append(CkuvPlotIntervalSample(3, 4, 4));
    iv.append(CkuvPlotIntervalSample(9, 8, 1)); // inverted: ignored
    // The interval lies on the x axis and the value on the y axis: x spans 2 to 5, y spans 1 to 3.
    // The inverted sample would have stretched y to 9.
    EXPECT_EQ(CkuvPlotIntervalSeriesData(iv).boundingRect(), CkuvRectF(2, 1, 3, 2));

    CkuvVector<CkuvPlotOHLCSample> ohlc;
    ohlc.append(CkuvPlotOHLCSample(10, 5, 8, 4, 6));
    // The first argument, 10, becomes y; the lowest and highest of the others, 4 and 8, span x.
    EXPECT_EQ(CkuvPlotTradingChartData(ohlc).boundingRect(), CkuvRectF(4, 10, 4, 0));

    CkuvVector<CkuvPlotSetSample> sets;
    CkuvVector<double> a, empty;
    a.append(3);
    a.append(-1);
    sets.append(CkuvPlotSetSample(2, a));
    // Without values a set has no place in the rectangle; counting it would widen x from 2 to 5.
    sets.append(CkuvPlotSetSample(5, empty));
    sets.append(CkuvPlotSetSample(std::numeric_limits<double>::infinity(), a));
    EXPECT_EQ(CkuvPlotSetSeriesData(sets).boundingRect(), CkuvRectF(2, -1, 0, 4));

    CkuvVector<CkuvPlotPoint3D> p3;
    p3.append(CkuvPlotPoint3D(1, 2, 100));
    p3.append(CkuvPlotPoint3D(-1, 0, -100));
    // The third coordinate plays no part, so 100 and -100 leave no trace.
    EXPECT_EQ(CkuvPlotPoint3DSeriesData(p3).boundingRect(), CkuvRectF(-1, 0, 2, 2));
}

TEST(PlotSeriesData, PolarPoints)
{
    const CkuvPlotPointPolar p(CkuvPointF(0, -2));
    EXPECT_DOUBLE_EQ(p.radius(), 2);
    EXPECT_DOUBLE_EQ(p.azimuth(), -M_PI / 2);
    EXPECT_DOUBLE_EQ(p.normalized().azimuth(), 3 * M_PI / 2);
    // 7 exceeds a full turn of about 6.283, so normalising takes one turn off. A negative radius,
    // as below, becomes 0.
    EXPECT_DOUBLE_EQ(CkuvPlotPointPolar(7, 1).normalized().azimuth(), 7 - 2 * M_PI);
    EXPECT_EQ(CkuvPlotPointPolar(1, -3).normalized().radius(), 0.0);
    EXPECT_EQ(CkuvPlotPointPolar(1, 0).toPoint(), CkuvPointF(0, 0));
    const CkuvPointF back = CkuvPlotPointPolar(CkuvPointF(3, 4)).toPoint();
    EXPECT_NEAR(back.x(), 3, 1e-12);
    EXPECT_NEAR(back.y(), 4, 1e-12);
}

TEST(PlotSeriesData, SyntheticSamples)
{
    // Eleven samples leave ten steps, so the spacing is 1/10.
    Line line(11, CkuvPlotInterval(0, 1));
    EXPECT_DOUBLE_EQ(line.x(3), 3 * (1.0 / 10));
    // Index 11 is one past the end and yields the origin, not an extrapolated (1.1, 2.2).
    EXPECT_EQ(line.sample(11), CkuvPointF(0, 0));
    EXPECT_DOUBLE_EQ(line.sample(10).y(), 2.0);
    EXPECT_EQ(line.boundingRect(), CkuvRectF(0, 0, 1, 2));
    // A single sample leaves no step to divide the interval by; each index tried gives its lower
    // end.
    line.setSize(1);
    EXPECT_EQ(line.x(0), 0.0);
    EXPECT_EQ(line.x(5), 0.0);

    Line open(5);
    EXPECT_EQ(open.boundingRect(), noExtent);
    EXPECT_EQ(open.x(2), 0.0);
    // A width of -5 from x = 10 covers 5 to 10, and the five samples still run upwards. The
    // rectangle serves because no interval is set.
    open.setRectOfInterest(CkuvRectF(10, 0, -5, 1));
    EXPECT_EQ(open.x(0), 5.0);
    EXPECT_EQ(open.x(4), 10.0);
    open.setInterval(CkuvPlotInterval(4, 2)); // stored normalised
    EXPECT_EQ(open.interval().minValue(), 2.0);
    // The series' own interval now wins over the rectangle of interest, which would give 5.
    EXPECT_EQ(open.x(0), 2.0);
}

TEST(PlotSeriesStore, OwnsAndReplacesItsSeries)
{
    Store store;
    EXPECT_EQ(store.dataSize(), 0u);
    EXPECT_EQ(store.dataRect(), noExtent);
    // An empty store answers with a default sample, so reading needs no check for data first.
    EXPECT_EQ(store.sample(0).value, 0.0);
    EXPECT_FALSE(store.sample(0).interval.isValid());

    deleted = 0;
    {
        // The inner scope ends the store's life while the counter can still be read.
        PointStore ps;
        auto *c = new Counted;
        ps.setData(c);
        EXPECT_EQ(ps.changes, 1);
        ps.setData(c); // the same pointer: kept, no notice
        EXPECT_EQ(ps.changes, 1);
        // Deleting here would leave the store holding a dangling pointer.
        EXPECT_EQ(deleted, 0);
        // Replacing destroys the previous series, so c must not be used from here on.
        ps.setData(new Counted);
        EXPECT_EQ(deleted, 1);
        EXPECT_EQ(ps.changes, 2);
    }
    // The second series goes with the store itself.
    EXPECT_EQ(deleted, 2);
}
