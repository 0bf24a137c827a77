/*
 * Defines the sample types a plot can show and the read-only series that deliver them by index. A
 * user asks a series for size(), for sample(i) with i below that size, and for boundingRect().
 * Series over stored samples compute the rectangle through the plotBoundingRect() overload for
 * their sample type and keep it, so their samples have to stay fixed. The computed series works
 * from a function and can change its size, interval and area of interest, so it bypasses that
 * cache.
 */
#pragma once
#include "kernel/kuvvector.h"
#include "kernel/tools/kuvpoint.h"
#include "kernel/tools/kuvrect.h"
#include "plot/scales/kuvplotinterval.h"

#include <cmath>

namespace Zarvik {

// z takes part in comparisons but not in the position: toPoint() and the bounding rectangle use x
// and y alone.
class KUV_EXPORT CkuvPlotPoint3D {
public:
    CkuvPlotPoint3D() : m_x(0.0), m_y(0.0), m_z(0.0) {}
    CkuvPlotPoint3D(double x, double y, double z) : m_x(x), m_y(y), m_z(z) {}
    double x() const { return m_x; }
    double y() const { return m_y; }
    double z() const { return m_z; }
    void setX(double v) { m_x = v; }
    void setY(double v) { m_y = v; }
    void setZ(double v) { m_z = v; }
    CkuvPointF toPoint() const { return CkuvPointF(m_x, m_y); }
    bool operator==(const CkuvPlotPoint3D &o) const { return m_x == o.m_x && m_y == o.m_y && m_z == o.m_z; }
    bool operator!=(const CkuvPlotPoint3D &o) const { return !(*this == o); }

private:
    double m_x, m_y, m_z;
};

// A point in polar coordinates: azimuth in radians, radius.
class KUV_EXPORT CkuvPlotPointPolar {
public:
    CkuvPlotPointPolar() : m_azimuth(0.0), m_radius(0.0) {}
    CkuvPlotPointPolar(double azimuth, double radius) : m_azimuth(azimuth), m_radius(radius) {}
    explicit CkuvPlotPointPolar(const CkuvPointF &p) { setPoint(p); }
    void setPoint(const CkuvPointF &p);
    CkuvPointF toPoint() const;
    double azimuth() const { return m_azimuth; }
    double radius() const { return m_radius; }
    // The setters keep the number as it is, so an azimuth of 7 or a negative radius stays until
    // normalized() is called. toPoint() maps a negative radius to the origin.
    void setAzimuth(double a) { m_azimuth = a; }
    void setRadius(double r) { m_radius = r; }
    // Compares the stored numbers, not the places: azimuths 0 and 2pi at the same radius are
    // unequal.
    bool operator==(const CkuvPlotPointPolar &o) const { return m_radius == o.m_radius && m_azimuth == o.m_azimuth; }
    bool operator!=(const CkuvPlotPointPolar &o) const { return !(*this == o); }
    // Azimuth in [0, 2pi), radius not below 0.
    CkuvPlotPointPolar normalized() const;

private:
    double m_azimuth, m_radius;
};

// A range attached to a value. Nothing here orders the two bounds, and a sample whose maximum is
// below its minimum is left out of the bounding rectangle.
class KUV_EXPORT CkuvPlotIntervalSample {
public:
    CkuvPlotIntervalSample() : value(0.0) {}
    CkuvPlotIntervalSample(double v, const CkuvPlotInterval &i) : value(v), interval(i) {}
    CkuvPlotIntervalSample(double v, double min, double max) : value(v), interval(min, max) {}
    bool operator==(const CkuvPlotIntervalSample &o) const { return value == o.value && interval == o.interval; }
    bool operator!=(const CkuvPlotIntervalSample &o) const { return !(*this == o); }
    double value;
    CkuvPlotInterval interval;
};

// Several numbers attached to one value. They need no order, since the bounding code searches them
// for the smallest and largest; a sample with an empty set is left out there.
class KUV_EXPORT CkuvPlotSetSample {
public:
    CkuvPlotSetSample() : value(0.0) {}
    CkuvPlotSetSample(double v, const CkuvVector<double> &s) : value(v), set(s) {}
    bool operator==(const CkuvPlotSetSample &o) const { return value == o.value && set == o.set; }
    bool operator!=(const CkuvPlotSetSample &o) const { return !(*this == o); }
    double value;
    CkuvVector<double> set;
};

// Four prices at one time. Nothing forces high to be the largest, so boundingInterval() looks at
// all four: open 5, high 4, low 3 and close 6 give 3 to 6.
class KUV_EXPORT CkuvPlotOHLCSample {
public:
    CkuvPlotOHLCSample(double t = 0.0, double o = 0.0, double h = 0.0, double l = 0.0, double c = 0.0)
        : time(t), open(o), high(h), low(l), close(c)
    {
    }
    CkuvPlotInterval boundingInterval() const;
    double time, open, high, low, close;
};

// A read-only, indexed sequence of samples with the rectangle around them.
template <typename T>
class CkuvPlotSeriesData {
public:
    // The negative width marks the cache as empty; 0 would not do, as a single point has a real
    // rectangle of width 0.
    CkuvPlotSeriesData() : cachedBoundingRect(0.0, 0.0, -1.0, -1.0) {}
    virtual ~CkuvPlotSeriesData() {}
    virtual unsigned int size() const = 0;
    virtual T sample(unsigned int i) const = 0;
    virtual CkuvRectF boundingRect() const = 0;
    // A hint of the area the plot shows; ignored unless a series computes its samples.
    virtual void setRectOfInterest(const CkuvRectF &) {}

protected:
    // The rectangle of all samples, computed on the first request (the samples never change).
    CkuvRectF cachedBoundingRectOfAll() const
    {
        // A series in which no sample counts yields width -2, which still reads as not computed,
        // so it is scanned again on each request. The overloads declared further down are found
        // because the call depends on T and is resolved at instantiation.
        if (cachedBoundingRect.width() < 0.0)
            cachedBoundingRect = plotBoundingRect(*this);
        return cachedBoundingRect;
    }

    // Negative width: not computed yet.
    mutable CkuvRectF cachedBoundingRect;

private:
    CkuvPlotSeriesData(const CkuvPlotSeriesData &) = delete;
    CkuvPlotSeriesData &operator=(const CkuvPlotSeriesData &) = delete;
};

// The rectangle of the samples from..to (-1: the last); (1, 1, -2, -2) when none has an extent.
KUV_EXPORT CkuvRectF plotBoundingRect(const CkuvPlotSeriesData<CkuvPointF> &series, int from = 0, int to = -1);
KUV_EXPORT CkuvRectF plotBoundingRect(const CkuvPlotSeriesData<CkuvPlotPoint3D> &series, int from = 0, int to = -1);
KUV_EXPORT CkuvRectF plotBoundingRect(const CkuvPlotSeriesData<CkuvPlotPointPolar> &series, int from = 0, int to = -1);
KUV_EXPORT CkuvRectF plotBoundingRect(const CkuvPlotSeriesData<CkuvPlotIntervalSample> &series, int from = 0,
                                      int to = -1);
KUV_EXPORT CkuvRectF plotBoundingRect(const CkuvPlotSeriesData<CkuvPlotSetSample> &series, int from = 0, int to = -1);
KUV_EXPORT CkuvRectF plotBoundingRect(const CkuvPlotSeriesData<CkuvPlotOHLCSample> &series, int from = 0, int to = -1);

// Keeps its samples in a vector. T selects the plotBoundingRect() overload, so a new sample type
// needs one before this template can be used with it.
template <typename T>
class CkuvPlotArraySeriesData : public CkuvPlotSeriesData<T> {
public:
    CkuvPlotArraySeriesData() {}
    explicit CkuvPlotArraySeriesData(const CkuvVector<T> &samples) : m_samples(samples) {}
    const CkuvVector<T> samples() const { return m_samples; }
    unsigned int size() const override { return unsigned(m_samples.size()); }
    T sample(unsigned int i) const override { return m_samples.at(int(i)); }
    // this-> is needed because the base class depends on T; a plain name would not be looked up
    // there.
    CkuvRectF boundingRect() const override { return this->cachedBoundingRectOfAll(); }

protected:
    // A subclass that changes these after the rectangle was requested must give cachedBoundingRect
    // a negative width again, or the old rectangle stays.
    CkuvVector<T> m_samples;
};

class KUV_EXPORT CkuvPlotPointSeriesData : public CkuvPlotArraySeriesData<CkuvPointF> {
public:
    explicit CkuvPlotPointSeriesData(const CkuvVector<CkuvPointF> &samples = CkuvVector<CkuvPointF>())
        : CkuvPlotArraySeriesData<CkuvPointF>(samples)
    {
    }
};

class KUV_EXPORT CkuvPlotPoint3DSeriesData : public CkuvPlotArraySeriesData<CkuvPlotPoint3D> {
public:
    explicit CkuvPlotPoint3DSeriesData(const CkuvVector<CkuvPlotPoint3D> &samples = CkuvVector<CkuvPlotPoint3D>())
        : CkuvPlotArraySeriesData<CkuvPlotPoint3D>(samples)
    {
    }
};

class KUV_EXPORT CkuvPlotIntervalSeriesData : public CkuvPlotArraySeriesData<CkuvPlotIntervalSample> {
public:
    explicit CkuvPlotIntervalSeriesData(
        const CkuvVector<CkuvPlotIntervalSample> &samples = CkuvVector<CkuvPlotIntervalSample>())
        : CkuvPlotArraySeriesData<CkuvPlotIntervalSample>(samples)
    {
    }
};

class KUV_EXPORT CkuvPlotSetSeriesData : public CkuvPlotArraySeriesData<CkuvPlotSetSample> {
public:
    explicit CkuvPlotSetSeriesData(const CkuvVector<CkuvPlotSetSample> &samples = CkuvVector<CkuvPlotSetSample>())
        : CkuvPlotArraySeriesData<CkuvPlotSetSample>(samples)
    {
    }
};

class KUV_EXPORT CkuvPlotTradingChartData : public CkuvPlotArraySeriesData<CkuvPlotOHLCSample> {
public:
    explicit CkuvPlotTradingChartData(const CkuvVector<CkuvPlotOHLCSample> &samples = CkuvVector<CkuvPlotOHLCSample>())
        : CkuvPlotArraySeriesData<CkuvPlotOHLCSample>(samples)
    {
    }
};

// Points from separate x and y vectors; the size is the shorter of the two.
class KUV_EXPORT CkuvPlotPointArrayData : public CkuvPlotSeriesData<CkuvPointF> {
public:
    CkuvPlotPointArrayData(const CkuvVector<double> &x, const CkuvVector<double> &y);
    // Copies size values from each array, so the caller's arrays may go away afterwards. A null
    // array gives an empty series.
    CkuvPlotPointArrayData(const double *x, const double *y, unsigned int size);
    CkuvRectF boundingRect() const override { return cachedBoundingRectOfAll(); }
    unsigned int size() const override;
    CkuvPointF sample(unsigned int i) const override;
    // The whole vector, which can be longer than size() when the two lengths differ.
    const CkuvVector<double> &xData() const { return m_x; }
    const CkuvVector<double> &yData() const { return m_y; }

private:
    CkuvVector<double> m_x, m_y;
};

// Points read from caller-owned arrays, which must stay alive and unchanged while this lives.
// A null array gives an empty series.
class KUV_EXPORT CkuvPlotCPointerData : public CkuvPlotSeriesData<CkuvPointF> {
public:
    CkuvPlotCPointerData(const double *x, const double *y, unsigned int size);
    CkuvRectF boundingRect() const override { return cachedBoundingRectOfAll(); }
    unsigned int size() const override;
    CkuvPointF sample(unsigned int i) const override;
    const double *xData() const { return m_x; }
    const double *yData() const { return m_y; }

private:
    // Not owned and not deleted here. One can be non-null while m_size is 0, so size() decides
    // whether there is data.
    const double *m_x;
    const double *m_y;
    unsigned int m_size;
};

// Points computed from y(x) over an interval, or over the visible x range when the interval
// is not valid.
class KUV_EXPORT CkuvPlotSyntheticPointData : public CkuvPlotSeriesData<CkuvPointF> {
public:
    CkuvPlotSyntheticPointData(unsigned int size, const CkuvPlotInterval &interval = CkuvPlotInterval());
    // Changes the spacing as well as the count: over 0 to 10, going from 5 to 11 points shrinks
    // the step from 2.5 to 1.
    void setSize(unsigned int size) { m_size = size; }
    unsigned int size() const override { return m_size; }
    void setInterval(const CkuvPlotInterval &interval) { m_interval = interval.normalized(); }
    CkuvPlotInterval interval() const { return m_interval; }
    void setRectOfInterest(const CkuvRectF &rect) override;
    CkuvRectF rectOfInterest() const { return m_rectOfInterest; }
    CkuvRectF boundingRect() const override;
    CkuvPointF sample(unsigned int index) const override;
    // Runs whenever a sample is read and for the whole series on boundingRect(), so its cost
    // counts. A point with a non-finite result is left out of the rectangle.
    virtual double y(double x) const = 0;
    // Spaces the points evenly; an override can place them otherwise, as sample() passes whatever
    // this returns to y().
    virtual double x(unsigned int index) const;

private:
    unsigned int m_size;
    CkuvPlotInterval m_interval;
    CkuvRectF m_rectOfInterest;
    // The x range of m_rectOfInterest, set along with it; the two have to change together.
    CkuvPlotInterval m_intervalOfInterest;
};

} // namespace Zarvik
