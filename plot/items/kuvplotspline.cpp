/*
 * Fits a cubic spline through points and evaluates it. setPoints solves for the second derivative
 * at each point, as a natural or a periodic spline, and turns the results into one cubic per
 * segment; value finds the segment by bisection and evaluates its cubic. Building works directly
 * in the stored coefficient vectors, so a failed build is wiped by reset, and a non-empty a marks
 * a usable spline. The type must be set before setPoints, as changing it rebuilds nothing.
 */
#include "plot/items/kuvplotspline.h"

#include <cmath>

namespace Zarvik {

struct CkuvPlotSpline::PrivateData {
    SplineType type = NaturalSpline;
    // One entry per segment: y = ((a*d + b)*d + c)*d + y of the segment's left point, with d the
    // distance from that point.
    CkuvVector<double> a, b, c;
    CkuvPolygonF points;
};

CkuvPlotSpline::CkuvPlotSpline() : d_data(new PrivateData) {}

CkuvPlotSpline::CkuvPlotSpline(const CkuvPlotSpline &other) : d_data(new PrivateData(*other.d_data)) {}

CkuvPlotSpline &CkuvPlotSpline::operator=(const CkuvPlotSpline &other)
{
    *d_data = *other.d_data;
    return *this;
}

CkuvPlotSpline::~CkuvPlotSpline()
{
    delete d_data;
}

void CkuvPlotSpline::setSplineType(SplineType type)
{
    d_data->type = type;
}

CkuvPlotSpline::SplineType CkuvPlotSpline::splineType() const
{
    return d_data->type;
}

namespace {

// Segment widths; false when x does not strictly increase (NaN included).
bool widths(const CkuvPolygonF &p, CkuvVector<double> &h)
{
    const int n = p.size();
    h.resize(n - 1);
    for (int i = 0; i < n - 1; ++i) {
        h[i] = p.at(i + 1).x() - p.at(i).x();
        if (!(h[i] > 0.0))
            return false;
    }
    return true;
}

// The polynomial coefficients from the second derivatives s; false when any is not finite.
bool coefficients(const CkuvPolygonF &p, const CkuvVector<double> &h, const CkuvVector<double> &s,
                  CkuvVector<double> &a, CkuvVector<double> &b, CkuvVector<double> &c)
{
    for (int i = 0; i < p.size() - 1; ++i) {
        // With points (0,0), (1,1), (2,0) a natural spline has s = 0, -3, 0, so segment 0 gets a =
        // -0.5, b = 0 and c = 1 + 3/6 = 1.5, which reaches y = 1 at distance 1.
        a[i] = (s[i + 1] - s[i]) / (6.0 * h[i]);
        b[i] = 0.5 * s[i];
        c[i] = (p.at(i + 1).y() - p.at(i).y()) / h[i] - (s[i + 1] + 2.0 * s[i]) * h[i] / 6.0;
        if (!std::isfinite(a[i]) || !std::isfinite(b[i]) || !std::isfinite(c[i]))
            return false;
    }
    return true;
}

} // namespace

bool CkuvPlotSpline::setPoints(const CkuvPolygonF &points)
{
    const int n = points.size();
    // A periodic spline needs 4 points: with 3 its elimination would reach before the first row.
    const int least = d_data->type == PeriodicSpline ? 4 : 3;
    if (n < least) {
        reset();
        return false;
    }
    d_data->points = points;
    d_data->a.resize(n - 1);
    d_data->b.resize(n - 1);
    d_data->c.resize(n - 1);
    const bool ok = d_data->type == PeriodicSpline ? buildPeriodicSpline(points) : buildNaturalSpline(points);
    if (!ok)
        reset();
    return ok;
}

bool CkuvPlotSpline::buildNaturalSpline(const CkuvPolygonF &p)
{
    const int n = p.size();
    CkuvVector<double> h, d(n - 1), s(n);
    if (!widths(p, h))
        return false;
    CkuvVector<double> &a = d_data->a, &b = d_data->b, &c = d_data->c;

    double dy1 = (p.at(1).y() - p.at(0).y()) / h[0];
    for (int i = 1; i < n - 1; ++i) {
        b[i] = c[i] = h[i];
        a[i] = 2.0 * (h[i - 1] + h[i]);
        const double dy2 = (p.at(i + 1).y() - p.at(i).y()) / h[i];
        // Stored with the sign reversed, left slope minus right slope, which is why the back
        // substitution negates. For (0,0), (1,1), (2,0): d[1] = 12, a[1] = 4, s[1] = -3.
        d[i] = 6.0 * (dy1 - dy2);
        dy1 = dy2;
    }
    // Forward elimination of the tridiagonal system for s[1] to s[n - 2]; c keeps the multipliers
    // for the right-hand side below. Until coefficients runs, a, b and c are workspace.
    for (int i = 1; i < n - 2; ++i) {
        c[i] /= a[i];
        a[i + 1] -= b[i] * c[i];
    }
    s[1] = d[1];
    for (int i = 2; i < n - 1; ++i)
        s[i] = d[i] - c[i - 1] * s[i - 1];
    s[n - 2] = -s[n - 2] / a[n - 2];
    for (int i = n - 3; i > 0; --i)
        s[i] = -(s[i] + b[i] * s[i + 1]) / a[i];
    // The natural end condition: no curvature at either end.
    s[n - 1] = s[0] = 0.0;
    return coefficients(p, h, s, a, b, c);
}

bool CkuvPlotSpline::buildPeriodicSpline(const CkuvPolygonF &p)
{
    const int n = p.size();
    const int m = n - 2;
    CkuvVector<double> h, d(n - 1), s(n);
    if (!widths(p, h))
        return false;
    CkuvVector<double> &a = d_data->a, &b = d_data->b, &c = d_data->c;

    double g = h[m];
    // The segment before the first point is the last one, from p[m] round to p[0], so the first
    // and last y are expected to be equal.
    double dy1 = (p.at(0).y() - p.at(m).y()) / g;
    for (int i = 0; i <= m; ++i) {
        b[i] = c[i] = h[i];
        a[i] = 2.0 * (g + h[i]);
        const double dy2 = (p.at(i + 1).y() - p.at(i).y()) / h[i];
        d[i] = 6.0 * (dy1 - dy2);
        dy1 = dy2;
        g = h[i];
    }

    // Cholesky factorisation of the cyclic system.
    a[0] = std::sqrt(a[0]);
    // c becomes the last row of the factor, coupling the last unknown to the earlier ones, while b
    // holds the entries next to the diagonal a. The two meet at m - 1, which is why b[m - 1] takes
    // in c's term after the loop.
    c[0] = h[m] / a[0];
    double sum = 0.0;
    for (int i = 0; i < m - 1; ++i) {
        b[i] /= a[i];
        if (i > 0)
            c[i] = -c[i - 1] * b[i - 1] / a[i];
        a[i + 1] = std::sqrt(a[i + 1] - b[i] * b[i]);
        sum += c[i] * c[i];
    }
    b[m - 1] = (b[m - 1] - c[m - 2] * b[m - 2]) / a[m - 1];
    a[m] = std::sqrt(a[m] - b[m - 1] * b[m - 1] - sum);

    s[0] = d[0] / a[0];
    sum = 0.0;
    for (int i = 1; i < m; ++i) {
        s[i] = (d[i] - b[i - 1] * s[i - 1]) / a[i];
        sum += c[i - 1] * s[i - 1];
    }
    s[m] = (d[m] - b[m - 1] * s[m - 1] - sum) / a[m];

    s[m] = -s[m] / a[m];
    s[m - 1] = -(s[m - 1] + b[m - 1] * s[m]) / a[m - 1];
    for (int i = m - 2; i >= 0; --i)
        s[i] = -(s[i] + b[i] * s[i + 1] + c[i] * s[m]) / a[i];
    // The last point stands for the first one a period later, so it shares its second derivative.
    s[n - 1] = s[0];
    return coefficients(p, h, s, a, b, c);
}

CkuvPolygonF CkuvPlotSpline::points() const
{
    return d_data->points;
}

void CkuvPlotSpline::reset()
{
    d_data->a.clear();
    d_data->b.clear();
    d_data->c.clear();
    d_data->points.clear();
}

bool CkuvPlotSpline::isValid() const
{
    return !d_data->a.isEmpty();
}

// Returns a segment index from 0 to n - 2 and needs stored points, which value ensures with
// isValid. An x outside the range gets the first or last segment, so value extrapolates with that
// cubic.
int CkuvPlotSpline::lookup(double x) const
{
    const CkuvPolygonF &p = d_data->points;
    const int n = p.size();
    if (x <= p.at(0).x())
        return 0;
    if (x >= p.at(n - 2).x())
        return n - 2;
    // The bisection keeps p[i1].x <= x < p[i2].x, so i1 is the segment once the two are adjacent.
    int i1 = 0, i2 = n - 2;
    while (i2 - i1 > 1) {
        const int i3 = i1 + (i2 - i1) / 2;
        if (p.at(i3).x() > x)
            i2 = i3;
        else
            i1 = i3;
    }
    return i1;
}

double CkuvPlotSpline::value(double x) const
{
    if (!isValid())
        return 0.0;
    const int i = lookup(x);
    const double delta = x - d_data->points.at(i).x();
    return ((d_data->a.at(i) * delta + d_data->b.at(i)) * delta + d_data->c.at(i)) * delta +
           d_data->points.at(i).y();
}

const CkuvVector<double> &CkuvPlotSpline::coefficientsA() const
{
    return d_data->a;
}

const CkuvVector<double> &CkuvPlotSpline::coefficientsB() const
{
    return d_data->b;
}

const CkuvVector<double> &CkuvPlotSpline::coefficientsC() const
{
    return d_data->c;
}

} // namespace Zarvik
