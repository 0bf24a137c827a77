/*
 * Turns a polyline into a smoother or a sparser one before it is drawn. The spline fitter replaces
 * the points by a fixed number of positions on a spline, running either over x or over the path
 * length. The weeding fitter keeps a subset of the original points, dropping those that lie within
 * a tolerance of the simplified line. CkuvPlotCurve passes points already mapped to paint
 * coordinates, so distances here are in pixels. The spline object is shared work state that each
 * fit overwrites, so one fitter must not run two fits at once.
 */
#include "plot/items/kuvplotcurvefitter.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Zarvik {

CkuvPlotCurveFitter::CkuvPlotCurveFitter() {}
CkuvPlotCurveFitter::~CkuvPlotCurveFitter() {}

struct CkuvPlotSplineCurveFitter::PrivateData {
    // Work state of the last fit.
    mutable CkuvPlotSpline spline;
    FitMode fitMode = FitAutomatic;
    int splineSize = 250;
};

CkuvPlotSplineCurveFitter::CkuvPlotSplineCurveFitter() : d_data(new PrivateData) {}

CkuvPlotSplineCurveFitter::~CkuvPlotSplineCurveFitter()
{
    delete d_data;
}

void CkuvPlotSplineCurveFitter::setFitMode(FitMode mode)
{
    d_data->fitMode = mode;
}

CkuvPlotSplineCurveFitter::FitMode CkuvPlotSplineCurveFitter::fitMode() const
{
    return d_data->fitMode;
}

void CkuvPlotSplineCurveFitter::setSpline(const CkuvPlotSpline &spline)
{
    d_data->spline = spline;
    d_data->spline.reset();
}

const CkuvPlotSpline &CkuvPlotSplineCurveFitter::spline() const
{
    return d_data->spline;
}

// Gives access to the object the fits work on; points set through it are replaced by the next fit.
CkuvPlotSpline &CkuvPlotSplineCurveFitter::spline()
{
    return d_data->spline;
}

void CkuvPlotSplineCurveFitter::setSplineSize(int size)
{
    // The lower bound also keeps the divisor size - 1 in both fits well away from zero.
    d_data->splineSize = std::max(size, 10);
}

int CkuvPlotSplineCurveFitter::splineSize() const
{
    return d_data->splineSize;
}

// Two points or fewer are returned unchanged, since a straight line needs no smoothing.
CkuvPolygonF CkuvPlotSplineCurveFitter::fitCurve(const CkuvPolygonF &points) const
{
    const int n = points.size();
    if (n <= 2)
        return points;
    FitMode mode = d_data->fitMode;
    // A spline over x needs strictly rising x. Values 1, 2, 2 or a step back select the parametric
    // fit, and so does a NaN, because the negated comparison is then true.
    if (mode == FitAutomatic) {
        mode = FitSpline;
        for (int i = 1; i < n; ++i)
            if (!(points.at(i).x() > points.at(i - 1).x())) {
                mode = FitParametric;
                break;
            }
    }
    return mode == FitParametric ? fitParametric(points) : fitSpline(points);
}

// Samples y as a function of x at evenly spaced positions. If the spline rejects the points, they
// come back unsmoothed.
CkuvPolygonF CkuvPlotSplineCurveFitter::fitSpline(const CkuvPolygonF &points) const
{
    CkuvPlotSpline &spline = d_data->spline;
    spline.setPoints(points);
    if (!spline.isValid())
        return points;
    const int size = d_data->splineSize;
    const double x1 = points.first().x(), x2 = points.last().x();
    // size positions have size - 1 gaps: from x 0 to 498 with 250 positions, the step is 2.
    const double delta = (x2 - x1) / (size - 1);
    CkuvPolygonF fitted(size);
    for (int i = 0; i < size; ++i) {
        const double v = x1 + i * delta;
        fitted[i] = CkuvPointF(v, spline.value(v));
    }
    spline.reset();
    return fitted;
}

// Fits x and y separately over a running parameter t, which allows loops and vertical runs. Both
// passes use the same spline object, so all x values must be read before the y points are set.
CkuvPolygonF CkuvPlotSplineCurveFitter::fitParametric(const CkuvPolygonF &points) const
{
    const int n = points.size();
    const int size = d_data->splineSize;
    CkuvPolygonF sx(n), sy(n);
    double t = 0.0;
    for (int i = 0; i < n; ++i) {
        const CkuvPointF &p = points.at(i);
        if (i > 0) {
            const CkuvPointF &q = points.at(i - 1);
            // Each step adds the distance to the previous point, but at least 1, so t rises even
            // for duplicates: (0,0), (3,4), (3,4) give t = 0, 5, 6.
            t += std::max(1.0, std::hypot(p.x() - q.x(), p.y() - q.y()));
        }
        sx[i] = CkuvPointF(t, p.x());
        sy[i] = CkuvPointF(t, p.y());
    }
    CkuvPlotSpline &spline = d_data->spline;
    CkuvPolygonF fitted(size);
    spline.setPoints(sx);
    if (!spline.isValid())
        return points;
    double delta = sx.last().x() / (size - 1);
    for (int i = 0; i < size; ++i)
        fitted[i].setX(spline.value(i * delta));
    spline.setPoints(sy);
    if (!spline.isValid())
        return points;
    delta = sy.last().x() / (size - 1);
    for (int i = 0; i < size; ++i)
        fitted[i].setY(spline.value(i * delta));
    return fitted;
}

// A chunkSize of 0 means that the whole polyline is simplified in one go.
struct CkuvPlotWeedingCurveFitter::PrivateData {
    double tolerance = 1.0;
    unsigned int chunkSize = 0;
};

CkuvPlotWeedingCurveFitter::CkuvPlotWeedingCurveFitter(double tolerance) : d_data(new PrivateData)
{
    setTolerance(tolerance);
}

CkuvPlotWeedingCurveFitter::~CkuvPlotWeedingCurveFitter()
{
    delete d_data;
}

void CkuvPlotWeedingCurveFitter::setTolerance(double tolerance)
{
    d_data->tolerance = std::max(tolerance, 0.0);
}

double CkuvPlotWeedingCurveFitter::tolerance() const
{
    return d_data->tolerance;
}

void CkuvPlotWeedingCurveFitter::setChunkSize(unsigned int size)
{
    // Both ends of a chunk are kept, so chunks of 1 or 2 points could never drop anything; 3 is
    // the smallest useful size.
    d_data->chunkSize = size == 1 || size == 2 ? 3 : size;
}

unsigned int CkuvPlotWeedingCurveFitter::chunkSize() const
{
    return d_data->chunkSize;
}

// Chunks bound the cost of the repeated scans on long input, at the price of keeping the end
// points of every chunk.
CkuvPolygonF CkuvPlotWeedingCurveFitter::fitCurve(const CkuvPolygonF &points) const
{
    if (points.isEmpty())
        return points;
    const int chunk = int(d_data->chunkSize);
    if (chunk == 0)
        return simplify(points);
    CkuvPolygonF fitted;
    for (int i = 0; i < points.size(); i += chunk)
        fitted += simplify(points.mid(i, chunk));
    return fitted;
}

// Douglas-Peucker simplification: a range is reduced to its two ends if no point between them
// strays beyond the tolerance, and is otherwise split at the farthest point. An explicit stack
// replaces recursion, so long input cannot exhaust the call stack.
CkuvPolygonF CkuvPlotWeedingCurveFitter::simplify(const CkuvPolygonF &points) const
{
    const int n = points.size();
    if (n == 0)
        return points;
    // All distances below are squared too, which saves a square root per point.
    const double tol2 = d_data->tolerance * d_data->tolerance;
    std::vector<Line> stack;
    stack.reserve(500);
    std::vector<char> keep(size_t(n), 0);
    const CkuvPointF *p = points.constData();

    stack.push_back(Line(0, n - 1));
    while (!stack.empty()) {
        const Line r = stack.back();
        stack.pop_back();
        const double vx = p[r.to].x() - p[r.from].x(), vy = p[r.to].y() - p[r.from].y();
        const double len = std::sqrt(vx * vx + vy * vy);
        // If both ends coincide, as in a closed loop, the direction is zero and the distance
        // becomes that to the end point, so a loop is still split.
        const double ux = len != 0.0 ? vx / len : 0.0, uy = len != 0.0 ? vy / len : 0.0;
        double max = 0.0;
        int k = r.from + 1;
        for (int i = r.from + 1; i < r.to; ++i) {
            const double ax = p[i].x() - p[r.from].x(), ay = p[i].y() - p[r.from].y();
            double dist;
            // The point lies behind the start of the segment, so the distance to the start counts.
            if (ax * ux + ay * uy < 0.0) {
                dist = ax * ax + ay * ay;
            } else {
                const double bx = p[i].x() - p[r.to].x(), by = p[i].y() - p[r.to].y();
                const double b2 = bx * bx + by * by;
                const double sigma = -(bx * ux + by * uy);
                // Beyond the far end the distance to that end counts, otherwise the perpendicular
                // one by Pythagoras. For (4,3) against (0,0)-(10,0), b2 is 45 and sigma 6, giving
                // 45 - 36 = 9, the square of 3. fabs absorbs rounding just below zero.
                dist = sigma < 0.0 ? b2 : std::fabs(b2 - sigma * sigma);
            }
            if (max < dist) {
                max = dist;
                k = i;
            }
        }
        // k lies strictly between the ends here, so both halves are shorter and the loop ends.
        // With tolerance 1, a squared distance of 9 splits and 0.25 does not.
        if (tol2 < max) {
            stack.push_back(Line(r.from, k));
            stack.push_back(Line(k, r.to));
        } else {
            keep[size_t(r.from)] = keep[size_t(r.to)] = 1;
        }
    }
    // Collecting by index keeps the original order, whatever order the ranges were handled in.
    CkuvPolygonF out;
    for (int i = 0; i < n; ++i)
        if (keep[size_t(i)])
            out.append(p[i]);
    return out;
}

} // namespace Zarvik
