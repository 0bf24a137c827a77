/*
 * Computes the rectangles around series samples, and the samples of the array, pointer and
 * computed point series. Each plotBoundingRect() overload runs one shared loop, in which
 * sampleRect() turns a sample into a rectangle and counts() decides whether it may widen the
 * result. A new sample type therefore needs a sampleRect(), an overload and its declaration in the
 * header, as the loop is not visible outside. The computed series takes its x values from its own
 * interval or, failing that, from the area of interest.
 */
#include "plot/items/kuvplotseriesdata.h"

#include <algorithm>

namespace Zarvik {

namespace {

const CkuvRectF noExtent(1.0, 1.0, -2.0, -2.0);

inline CkuvRectF sampleRect(const CkuvPointF &p)
{
    return CkuvRectF(p.x(), p.y(), 0.0, 0.0);
}

inline CkuvRectF sampleRect(const CkuvPlotPoint3D &p)
{
    return CkuvRectF(p.x(), p.y(), 0.0, 0.0);
}

inline CkuvRectF sampleRect(const CkuvPlotPointPolar &p)
{
    return CkuvRectF(p.azimuth(), p.radius(), 0.0, 0.0);
}

// The interval runs along x and the value along y. A maximum below the minimum gives a negative
// width, which counts() rejects.
inline CkuvRectF sampleRect(const CkuvPlotIntervalSample &s)
{
    const double mn = s.interval.minValue(), mx = s.interval.maxValue();
    return CkuvRectF(mn, s.value, mx - mn, 0.0);
}

inline CkuvRectF sampleRect(const CkuvPlotSetSample &s)
{
    // An empty set has no extent along y.
    if (s.set.isEmpty())
        return CkuvRectF(s.value, 0.0, s.value - s.value, -1.0);
    double mn = s.set.at(0), mx = mn;
    for (int i = 1; i < s.set.size(); ++i) {
        mn = std::min(mn, s.set.at(i));
        mx = std::max(mx, s.set.at(i));
    }
    // value - value is 0 for a finite value and NaN otherwise, so counts() drops a set at a
    // non-finite value.
    return CkuvRectF(s.value, mn, s.value - s.value, mx - mn);
}

inline CkuvRectF sampleRect(const CkuvPlotOHLCSample &s)
{
    // Prices run along x and time along y.
    const CkuvPlotInterval i = s.boundingInterval();
    return CkuvRectF(i.minValue(), s.time, i.maxValue() >= i.minValue() ? i.maxValue() - i.minValue() : 0.0, 0.0);
}

// Width and height not below 0 (NaN fails both), and a position that can be compared: a sample
// with a non-finite coordinate would spoil every later min and max.
inline bool counts(const CkuvRectF &r)
{
    return r.width() >= 0.0 && r.height() >= 0.0 && std::isfinite(r.x()) && std::isfinite(r.y()) &&
           std::isfinite(r.width()) && std::isfinite(r.height());
}

template <typename T>
CkuvRectF plotBoundingRectT(const CkuvPlotSeriesData<T> &series, int from, int to)
{
    // Negative bounds stand for the first and the last sample. An empty series turns to into -1,
    // which is below from, and so has no extent.
    if (from < 0)
        from = 0;
    if (to < 0)
        to = int(series.size()) - 1;
    if (to < from)
        return noExtent;

    bool found = false;
    double left = 0, top = 0, right = 0, bottom = 0;
    for (int i = from; i <= to; ++i) {
        const CkuvRectF r = sampleRect(series.sample(unsigned(i)));
        if (!counts(r))
            continue;
        // The first sample that counts sets the edges; starting from 0 would pull the origin into
        // the result. Points (2, 3) and (5, 1) give left 2, top 1, width 3 and height 2.
        if (!found) {
            left = r.left();
            top = r.top();
            right = r.right();
            bottom = r.bottom();
            found = true;
            continue;
        }
        left = std::min(left, r.left());
        right = std::max(right, r.right());
        top = std::min(top, r.top());
        bottom = std::max(bottom, r.bottom());
    }
    return found ? CkuvRectF(left, top, right - left, bottom - top) : noExtent;
}

} // namespace

void CkuvPlotPointPolar::setPoint(const CkuvPointF &p)
{
    // atan2 gives an azimuth from -pi to pi, so (0, -1) is stored as -pi/2; normalized() turns
    // that into 3pi/2.
    m_radius = std::sqrt(p.x() * p.x() + p.y() * p.y());
    m_azimuth = std::atan2(p.y(), p.x());
}

CkuvPointF CkuvPlotPointPolar::toPoint() const
{
    if (m_radius <= 0.0)
        return CkuvPointF(0.0, 0.0);
    return CkuvPointF(m_radius * std::cos(m_azimuth), m_radius * std::sin(m_azimuth));
}

CkuvPlotPointPolar CkuvPlotPointPolar::normalized() const
{
    const double twoPi = 2 * M_PI;
    double a = m_azimuth;
    // fmod keeps the sign of a, so a negative azimuth still needs a full turn added below: -7
    // becomes about -0.717 and then 5.566.
    if (a < -twoPi || a >= twoPi)
        a = std::fmod(a, twoPi);
    if (a < 0.0)
        a += twoPi;
    return CkuvPlotPointPolar(a, m_radius < 0.0 ? 0.0 : m_radius);
}

CkuvPlotInterval CkuvPlotOHLCSample::boundingInterval() const
{
    const double mn = std::min(std::min(open, high), std::min(low, close));
    const double mx = std::max(std::max(open, high), std::max(low, close));
    return CkuvPlotInterval(mn, mx);
}

CkuvRectF plotBoundingRect(const CkuvPlotSeriesData<CkuvPointF> &s, int from, int to)
{
    return plotBoundingRectT(s, from, to);
}
CkuvRectF plotBoundingRect(const CkuvPlotSeriesData<CkuvPlotPoint3D> &s, int from, int to)
{
    return plotBoundingRectT(s, from, to);
}
CkuvRectF plotBoundingRect(const CkuvPlotSeriesData<CkuvPlotPointPolar> &s, int from, int to)
{
    return plotBoundingRectT(s, from, to);
}
CkuvRectF plotBoundingRect(const CkuvPlotSeriesData<CkuvPlotIntervalSample> &s, int from, int to)
{
    return plotBoundingRectT(s, from, to);
}
CkuvRectF plotBoundingRect(const CkuvPlotSeriesData<CkuvPlotSetSample> &s, int from, int to)
{
    return plotBoundingRectT(s, from, to);
}
CkuvRectF plotBoundingRect(const CkuvPlotSeriesData<CkuvPlotOHLCSample> &s, int from, int to)
{
    return plotBoundingRectT(s, from, to);
}

CkuvPlotPointArrayData::CkuvPlotPointArrayData(const CkuvVector<double> &x, const CkuvVector<double> &y)
    : m_x(x), m_y(y)
{
}

CkuvPlotPointArrayData::CkuvPlotPointArrayData(const double *x, const double *y, unsigned int size)
{
    // With either array missing both vectors stay empty, so size() is 0.
    if (!x || !y)
        return;
    m_x.resize(int(size));
    m_y.resize(int(size));
    std::copy(x, x + size, m_x.data());
    std::copy(y, y + size, m_y.data());
}

unsigned int CkuvPlotPointArrayData::size() const
{
    return unsigned(std::min(m_x.size(), m_y.size()));
}

CkuvPointF CkuvPlotPointArrayData::sample(unsigned int i) const
{
    return CkuvPointF(m_x.at(int(i)), m_y.at(int(i)));
}

CkuvPlotCPointerData::CkuvPlotCPointerData(const double *x, const double *y, unsigned int size)
    : m_x(x), m_y(y), m_size(x && y ? size : 0)
{
}

unsigned int CkuvPlotCPointerData::size() const
{
    return m_size;
}

CkuvPointF CkuvPlotCPointerData::sample(unsigned int i) const
{
    // Reads the arrays unchecked, so i must be below size(); the constructor makes that 0 when
    // either array is null.
    return CkuvPointF(m_x[i], m_y[i]);
}

CkuvPlotSyntheticPointData::CkuvPlotSyntheticPointData(unsigned int size, const CkuvPlotInterval &interval)
    : m_size(size), m_interval(interval), m_rectOfInterest(0, 0, 0, 0)
{
}

void CkuvPlotSyntheticPointData::setRectOfInterest(const CkuvRectF &rect)
{
    m_rectOfInterest = rect;
    m_intervalOfInterest = CkuvPlotInterval(rect.left(), rect.left() + rect.width()).normalized();
}

CkuvRectF CkuvPlotSyntheticPointData::boundingRect() const
{
    // Without a valid interval x() returns 0 for each index, which would pass for a real extent at
    // x = 0. The rectangle is computed afresh on each call, since the size and both intervals can
    // change.
    if (m_size == 0 || !(m_interval.isValid() || m_intervalOfInterest.isValid()))
        return noExtent;
    return plotBoundingRect(*this);
}

CkuvPointF CkuvPlotSyntheticPointData::sample(unsigned int index) const
{
    if (index >= m_size)
        return CkuvPointF(0, 0);
    const double xv = x(index);
    return CkuvPointF(xv, y(xv));
}

double CkuvPlotSyntheticPointData::x(unsigned int index) const
{
    const CkuvPlotInterval &i = m_interval.isValid() ? m_interval : m_intervalOfInterest;
    if (!i.isValid())
        return 0.0;
    // Keeps the divisor below from being 0 for a single point, which sits at the lower end. Five
    // points over 0 to 10 are 2.5 apart: 0, 2.5, 5, 7.5, 10.
    if (m_size < 2)
        return i.minValue();
    return i.minValue() + index * (i.width() / (m_size - 1));
}

} // namespace Zarvik
