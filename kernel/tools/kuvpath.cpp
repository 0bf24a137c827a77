/*
 * Builds vector paths as a flat list of move, line and curve elements, and answers questions about
 * bounds, containment, overlap and reversal by walking that list. A curve takes three consecutive
 * elements, so each walk steps over them together and takes its start from the element before.
 * Rectangles, ellipses, arcs and rounded corners are reduced to the basic moves, lines and cubics,
 * with arc geometry worked out by the helpers at the top. The index of the current subpath's first
 * element is kept beside the list and must follow insertions, because closing a subpath reads it.
 * Point and rectangle tests run here by counting windings and halving curves, while path against
 * path work is handed to the clipper.
 */
#include "kernel/tools/kuvpath.h"
#include "kernel/tools/kuvpathclipper_p.h"
#include "kernel/tools/kuvbezier.h"
#include "kernel/tools/kuvmatrix.h"
#include "kernel/tools/kuvwinding_p.h"

#include <algorithm>
#include <cmath>

namespace Zarvik {

namespace {

typedef CkuvPathData::Element Element;

// Control-point distance of a quarter ellipse relative to its radius.
const double kArcK = 0.5522847498;
const double kPi = 3.141592653589793;
// Curve halvings beyond this only happen for non-finite or absurd coordinates.
const int kMaxCurveDepth = 48;

// An absolute tolerance rather than a relative one, so it suits differences and parameters that
// are compared with zero, such as ts - 1 below.
inline bool fuzzyIsNullF(double v)
{
    return std::fabs(float(v)) <= 1e-5f;
}

// The curve parameter of angle a (0 to 90 degrees) within a quarter ellipse.
double tForArcAngle(double a)
{
    // The ends are answered directly. At 0 the first iteration below would divide by zero, since
    // its derivative has tc as a factor.
    if (fuzzyIsNullF(a))
        return 0;
    if (kuvFuzzyCompare(a, 90))
        return 1;
    // The quarter cubic only approximates an ellipse, so no single t fits both coordinates
    // exactly. Two Newton steps solve x(t) = cos a, two more solve y(t) = sin a, and the mean of
    // both results is returned. The first guess is the angle's share of the quarter, so 45 degrees
    // starts at 0.5.
    const double radians = a * kPi / 180;
    const double c = std::cos(radians), s = std::sin(radians);
    double tc = a / 90;
    for (int i = 0; i < 2; ++i)
        tc -= (((2 - 3 * kArcK) * tc + 3 * (kArcK - 1)) * tc * tc + 1 - c)
            / (((6 - 9 * kArcK) * tc + 6 * (kArcK - 1)) * tc);
    double ts = tc;
    for (int i = 0; i < 2; ++i)
        ts -= ((((3 * kArcK - 2) * ts - 6 * kArcK + 3) * ts + 3 * kArcK) * ts - s)
            / (((9 * kArcK - 6) * ts + 12 * kArcK - 6) * ts + 3 * kArcK);
    return (tc + ts) / 2;
}

// The point at an angle in degrees, counter-clockwise on the y-down screen: 0 is the middle of the
// right side and 90 the middle of the top. It is evaluated on the same cubic approximation that
// the arcs use, not with sine and cosine, so that it lies on the drawn curve.
CkuvPointF ellipsePoint(const CkuvRectF &r, double angle)
{
    if (r.width() == 0 && r.height() == 0)
        return CkuvPointF();
    // Brings the angle into one turn, also for negative input: -90 gives -90 + 360 = 270, which is
    // quarter 3.
    const double a = angle - std::floor(angle / 360) * 360;
    const int quarter = int(a / 90);
    double t = tForArcAngle((a / 90 - quarter) * 90);
    // The unit quarter below runs from the horizontal axis to the vertical one. Odd quarters run
    // the other way, so the parameter is mirrored: 90 degrees has t = 0, becomes 1, and lands on
    // the vertical axis.
    if (quarter & 1)
        t = 1 - t;
    double b0, b1, b2, b3;
    CkuvBezier::coefficients(t, b0, b1, b2, b3);
    double px = b0 + b1 + b2 * kArcK;
    double py = b3 + b2 + b1 * kArcK;
    if (quarter == 1 || quarter == 2)
        px = -px;
    if (quarter == 0 || quarter == 1)
        py = -py;
    const double hw = r.width() / 2, hh = r.height() / 2;
    return CkuvPointF(r.x() + hw + hw * px, r.y() + hh + hh * py);
}

// The arc as cubics: returns the start point and writes 3 points per cubic
// (at most five cubics for a clamped sweep of 360 degrees).
CkuvPointF curvesForArc(const CkuvRectF &r, double a, double s, CkuvPointF *curves, int *pointCount)
{
    *pointCount = 0;
    if (r.width() == 0 && r.height() == 0)
        return CkuvPointF();
    const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    const double cx = x + w / 2, cy = y + h / 2, kx = (w / 2) * kArcK, ky = (h / 2) * kArcK;
    // Control points of the whole ellipse, clockwise on screen from the middle of the right side.
    // Entries 0, 3, 6, 9 and 12 lie on the curve, and the last repeats the first, so each quarter
    // is four neighbouring entries.
    const CkuvPointF table[13] = {
        {x + w, cy},      {x + w, cy + ky}, {cx + kx, y + h}, {cx, y + h}, {cx - kx, y + h},
        {x, cy + ky},     {x, cy},          {x, cy - ky},     {cx - kx, y}, {cx, y},
        {cx + kx, y},     {x + w, cy - ky}, {x + w, cy},
    };
    // A whole turn from angle 0 is copied straight from the table, without any splitting. Positive
    // sweeps read it backwards because the table runs against the direction of growing angles.
    if (a == 0 && (s >= 360 || s <= -360)) {
        for (int i = 0; i < 12; ++i)
            curves[i] = s >= 360 ? table[11 - i] : table[i + 1];
        *pointCount = 12;
        return table[0];
    }
    // A full sweep that starts inside a quarter touches five pieces: a = 45 and s = 360 give qs =
    // 0 and qe = 4, with the first and last piece each half a quarter.
    s = std::max(-360.0, std::min(360.0, s));
    int qs = int(std::floor(a / 90)), qe = int(std::floor((a + s) / 90));
    double ts = (a - 90.0 * qs) / 90, te = (a + s - 90.0 * qe) / 90;
    const int dir = s > 0 ? 1 : -1;
    // From here on the fractions are measured along the direction of travel, so a clockwise sweep
    // mirrors them within their quarter.
    if (dir < 0) {
        ts = 1 - ts;
        te = 1 - te;
    }
    // A start at the far end of its quarter belongs to the next one. With a = 90 and s = -90, qs
    // is 1 and ts is 1 after mirroring, so the arc starts in quarter 0 with ts = 0 and is one
    // whole quarter.
    if (fuzzyIsNullF(ts - 1)) {
        qs += dir;
        ts = 0;
    }
    if (fuzzyIsNullF(te)) {
        qe -= dir;
        te = 1;
    }
    const double t0 = tForArcAngle(ts * 90), t1 = tForArcAngle(te * 90);
    const CkuvPointF start = ellipsePoint(r, a);
    if (qs == qe && kuvFuzzyCompare(t0, t1))
        return start;
    for (int q = qs;; q += dir) {
        // Quarters are numbered counter-clockwise and table sections clockwise, hence the 3 minus.
        // The double modulo keeps negative quarters in range: q = -1 becomes 3 and selects section
        // 0, from the right side down to the bottom.
        const int idx = 3 - ((q % 4) + 4) % 4;
        CkuvBezier b = dir > 0
            ? CkuvBezier::fromPoints(table[3 * idx + 3], table[3 * idx + 2], table[3 * idx + 1], table[3 * idx])
            : CkuvBezier::fromPoints(table[3 * idx], table[3 * idx + 1], table[3 * idx + 2], table[3 * idx + 3]);
        // An end at 1 needs no cut, which leaves a whole quarter with its exact table points.
        const bool last1 = fuzzyIsNullF(t1 - 1);
        if (q == qs && q == qe) {
            if (!last1)
                b = b.getSubRange(t0, t1);
            else if (t0 > 1e-5)
                b = b.getSubRange(t0, 1);
        } else if (q == qs) {
            if (t0 > 1e-5)
                b = b.getSubRange(t0, 1);
        } else if (q == qe) {
            if (!last1)
                b = b.getSubRange(0, t1);
        }
        curves[(*pointCount)++] = b.pt2();
        curves[(*pointCount)++] = b.pt3();
        curves[(*pointCount)++] = b.pt4();
        if (q == qe)
            break;
    }
    // Replaces the last point, which carries rounding from the split, by the point computed from
    // the end angle. An arc that continues from that angle on the same rectangle then starts at
    // the same place.
    if (*pointCount > 0)
        curves[*pointCount - 1] = ellipsePoint(r, a + s);
    return start;
}

// Coordinates of the curve at element i (a CurveToElement) with its start.
CkuvBezier curveAt(const std::vector<Element> &e, std::size_t i, const CkuvPointF &start)
{
    return CkuvBezier::fromPoints(start, e[i].point(), e[i + 1].point(), e[i + 2].point());
}

// Curve containment: halves until a piece is tiny, then counts it as a short
// edge by the direction of its start. A curve with non-finite points, or a
// piece still large at the depth bound, counts as the straight edge.
void windingOfCurve(const CkuvBezier &b, const CkuvPointF &p, int *winding, int depth)
{
    const CkuvRectF bounds = b.bounds();
    // Half open in y: the upper bound counts and the lower one doesn't, so a point level with the
    // seam between two stacked pieces isn't counted for both.
    if (!(p.y() >= bounds.y() && p.y() < bounds.y() + bounds.height()))
        return;
    if (depth >= kMaxCurveDepth || !b.isFinite()) {
        kuvWindingOfEdge(b.x1, b.y1, b.x4, b.y4, p.x(), p.y(), winding);
        return;
    }
    if (bounds.width() < 0.01 && bounds.height() < 0.01) {
        // Only pieces starting at or to the left of the point count, so the test amounts to a ray
        // going left from it.
        if (p.x() >= b.x1)
            *winding += b.y1 < b.y2 ? 1 : -1;
        return;
    }
    CkuvBezier first, second;
    b.split(&first, &second);
    windingOfCurve(first, p, winding, depth + 1);
    windingOfCurve(second, p, winding, depth + 1);
}

// Whether the segment crosses the rectangle's border.
bool segmentCrossesRect(double x1, double y1, double x2, double y2, const CkuvRectF &r)
{
    // Clips the segment first in x and then in y, using a bit mask for the sides each end lies
    // beyond. The comparisons are strict, so an end exactly on the border counts as inside.
    const double left = r.x(), right = r.x() + r.width(), top = r.y(), bottom = r.y() + r.height();
    enum { Left = 1, Right = 2, Top = 4, Bottom = 8 };
    auto code = [&](double x, double y) {
        return (x < left ? Left : 0) | (x > right ? Right : 0) | (y < top ? Top : 0) | (y > bottom ? Bottom : 0);
    };
    const int c1 = code(x1, y1), c2 = code(x2, y2);
    // Both ends beyond the same side means a miss. This also protects the divisions below: a
    // vertical segment that lies outside in x has left by now, so dx isn't zero where clipX
    // divides.
    if (c1 & c2)
        return false;
    // Both ends inside: the segment can't leave a convex shape, so it doesn't cross the border.
    if ((c1 | c2) == 0)
        return false;
    const double dx = x2 - x1, dy = y2 - y1;
    auto clipX = [&](double &x, double &y) {
        if (x < left) {
            y += dy / dx * (left - x);
            x = left;
        } else if (x > right) {
            y += dy / dx * (right - x);
            x = right;
        }
    };
    clipX(x1, y1);
    clipX(x2, y2);
    // Passing left as x leaves only the vertical bits. For a rectangle from 0,0 to 10,10 and a
    // segment from -10,5 to 5,-10, clipping in x moves the first end to 0,-5. Both ends are then
    // above the top and the corner is missed.
    if ((code(left, y1) & code(left, y2)) & (Top | Bottom))
        return false;
    auto clipY = [&](double &x, double &y) {
        if (y < top) {
            x += dx / dy * (top - y);
            y = top;
        } else if (y > bottom) {
            x += dx / dy * (bottom - y);
            y = bottom;
        }
    };
    clipY(x1, y1);
    clipY(x2, y2);
    return !((code(x1, top) & code(x2, top)) & (Left | Right));
}

// Whether the curve meets the horizontal line at y between x1 and x2
// (vertical: the line at x between y1 and y2 when vertical is set).
bool curveMeetsLine(const CkuvBezier &b, double at, double from, double to, bool vertical, int depth)
{
    // Drops a piece whose bounding box misses the line segment and halves the others. The bounds
    // are inclusive, so a curve that only touches the border is reported too, unlike a line that
    // touches it from inside.
    const CkuvRectF bounds = b.bounds();
    const double lo = vertical ? bounds.x() : bounds.y();
    const double extent = vertical ? bounds.width() : bounds.height();
    const double along = vertical ? bounds.y() : bounds.x();
    const double alongExtent = vertical ? bounds.height() : bounds.width();
    if (!(at >= lo && at <= lo + extent && from <= along + alongExtent && to >= along))
        return false;
    // Gives up with a yes, so a piece too small or too deep to split further is taken as a hit.
    // The answer is therefore accurate to about 0.01 units.
    if ((bounds.width() < 0.01 && bounds.height() < 0.01) || depth >= kMaxCurveDepth || !b.isFinite())
        return true;
    CkuvBezier first, second;
    b.split(&first, &second);
    return curveMeetsLine(first, at, from, to, vertical, depth + 1)
        || curveMeetsLine(second, at, from, to, vertical, depth + 1);
}

bool curveCrossesRect(const CkuvBezier &b, const CkuvRectF &r)
{
    const double left = r.x(), right = r.x() + r.width(), top = r.y(), bottom = r.y() + r.height();
    return curveMeetsLine(b, top, left, right, false, 0) || curveMeetsLine(b, bottom, left, right, false, 0)
        || curveMeetsLine(b, left, top, bottom, true, 0) || curveMeetsLine(b, right, top, bottom, true, 0);
}

// Whether any line, curve or closing segment crosses the rectangle's border.
bool pathCrossesRect(const std::vector<Element> &e, const CkuvRectF &r)
{
    if (e.empty())
        return false;
    CkuvPointF last = e[0].point(), start = last;
    for (std::size_t i = 1; i < e.size(); ++i) {
        const Element &el = e[i];
        switch (el.type) {
        case CkuvPathData::MoveToElement:
            // An open subpath is treated as closed, because filling closes it, so its missing last
            // edge is tested before the next one starts.
            if (last != start && segmentCrossesRect(last.x(), last.y(), start.x(), start.y(), r))
                return true;
            start = last = el.point();
            break;
        case CkuvPathData::LineToElement:
            if (segmentCrossesRect(last.x(), last.y(), el.x, el.y, r))
                return true;
            last = el.point();
            break;
        case CkuvPathData::CurveToElement:
            if (i + 2 < e.size() && curveCrossesRect(curveAt(e, i, last), r))
                return true;
            // Steps over the two data elements; the loop's own increment then reaches the next
            // command.
            i += 2;
            if (i < e.size())
                last = e[i].point();
            break;
        default:
            break;
        }
    }
    return last != start && segmentCrossesRect(last.x(), last.y(), start.x(), start.y(), r);
}

// Extends [lo, hi] by the curve's value at the roots of a*t^2 + b*t + c in [0, 1].
void extendByExtrema(double p0, double p1, double p2, double p3, bool zeroDiscriminant, double *lo, double *hi)
{
    // Coefficients of the curve's derivative in one coordinate. For the values 0, 10, 10, 0 they
    // are a = 0, b = -60 and c = 30, so the root is t = 0.5 and the curve reaches 7.5, not the 10
    // of its control points.
    const double a = 3 * (-p0 + 3 * p1 - 3 * p2 + p3);
    const double b = 6 * (p0 - 2 * p1 + p2);
    const double c = 3 * (p1 - p0);
    double roots[2];
    int n = 0;
    // With a vanishing a the derivative is linear, and the quadratic formula would divide by
    // nearly zero. If b vanishes as well there is no single turning point to add.
    if (fuzzyIsNullF(a)) {
        if (!fuzzyIsNullF(b))
            roots[n++] = -c / b;
    } else {
        const double disc = b * b - 4 * a * c;
        if (zeroDiscriminant ? disc >= 0 : disc > 0) {
            const double root = std::sqrt(disc);
            roots[n++] = (-b + root) / (2 * a);
            roots[n++] = (-b - root) / (2 * a);
        }
    }
    for (int i = 0; i < n; ++i) {
        const double t = roots[i];
        // Roots outside the curve's own range belong to its infinite extension and must not widen
        // the box.
        if (t < 0 || t > 1)
            continue;
        double b0, b1, b2, b3;
        CkuvBezier::coefficients(t, b0, b1, b2, b3);
        const double v = b0 * p0 + b1 * p1 + b2 * p2 + b3 * p3;
        *lo = std::min(*lo, v);
        *hi = std::max(*hi, v);
    }
}

} // namespace

// A new path already holds one move to the origin, so drawing may begin without moveTo(). The
// first moveTo() overwrites that element.
CkuvPath::CkuvPath()
{
    append(0, 0, CkuvPathData::MoveToElement);
}

CkuvPath::~CkuvPath() = default;

// Consecutive moves collapse into one: a trailing move is overwritten, so no empty subpaths pile
// up. The subpath index then points at the last element in both cases.
void CkuvPath::moveTo(double x, double y)
{
    if (!d.elements.empty() && d.elements.back().type == CkuvPathData::MoveToElement) {
        d.elements.back().x = x;
        d.elements.back().y = y;
    } else {
        append(x, y, CkuvPathData::MoveToElement);
    }
    d.subpathStart = elementCount() - 1;
    d.boundsDirty = true;
}

void CkuvPath::lineTo(double x, double y)
{
    KUV_ASSERT(!d.elements.empty());
    const Element &last = d.elements.back();
    // A line to the current point, within the fuzzy comparison, is dropped. The arc code relies on
    // this to join pieces without zero-length edges.
    if (kuvFuzzyCompare(last.x, x) && kuvFuzzyCompare(last.y, y))
        return;
    append(x, y, CkuvPathData::LineToElement);
    d.boundsDirty = true;
}

void CkuvPath::cubicTo(const CkuvPointF &c1, const CkuvPointF &c2, const CkuvPointF &end)
{
    KUV_ASSERT(!d.elements.empty());
    const Element &last = d.elements.back();
    auto same = [&](const CkuvPointF &p) { return p.x() == last.x && p.y() == last.y; };
    // Dropped only if all three points equal the current one. A loop that returns to its start has
    // other control points and must be kept.
    if (same(c1) && same(c2) && same(end))
        return;
    reserveMore(3);
    append(c1.x(), c1.y(), CkuvPathData::CurveToElement);
    append(c2.x(), c2.y(), CkuvPathData::CurveToDataElement);
    append(end.x(), end.y(), CkuvPathData::CurveToDataElement);
    d.boundsDirty = true;
}

void CkuvPath::quadTo(const CkuvPointF &c, const CkuvPointF &end)
{
    KUV_ASSERT(!d.elements.empty());
    const CkuvPointF last = d.elements.back().point();
    if (c.x() == last.x() && c.y() == last.y() && end.x() == last.x() && end.y() == last.y())
        return;
    // Raises the quadratic to a cubic of the same shape by placing each control point two thirds
    // of the way from an end to c. Going from 0 over 3 to 6 gives control values 2 and 4.
    const CkuvPointF c1((last.x() + 2 * c.x()) / 3, (last.y() + 2 * c.y()) / 3);
    const CkuvPointF c2((end.x() + 2 * c.x()) / 3, (end.y() + 2 * c.y()) / 3);
    cubicTo(c1, c2, end);
}

// Ends the current subpath at its first point, adding a line only where the two differ. It adds no
// move, so a lineTo() that follows continues from that point in the same subpath.
void CkuvPath::closeSubPath()
{
    d.boundsDirty = true;
    if (d.elements.empty())
        return;
    const Element &s = d.elements[std::size_t(d.subpathStart)];
    Element &l = d.elements.back();
    if (s.x == l.x && s.y == l.y)
        return;
    // A near miss, typically from arc rounding, is snapped onto the start instead of getting a
    // tiny closing line.
    if (kuvFuzzyCompare(s.x, l.x) && kuvFuzzyCompare(s.y, l.y)) {
        l.x = s.x;
        l.y = s.y;
        return;
    }
    append(s.x, s.y, CkuvPathData::LineToElement);
}

void CkuvPath::addRect(const CkuvRectF &r)
{
    reserveMore(5);
    moveTo(r.x(), r.y());
    // Appended directly rather than through lineTo(), so the corners of a rectangle without width
    // or height aren't dropped as repeats.
    append(r.x() + r.width(), r.y(), CkuvPathData::LineToElement);
    append(r.x() + r.width(), r.y() + r.height(), CkuvPathData::LineToElement);
    append(r.x(), r.y() + r.height(), CkuvPathData::LineToElement);
    closeSubPath();
}

// Adds the polygon as a new subpath and keeps repeated points. It isn't closed here: contains()
// and the crossing test supply the last edge themselves.
void CkuvPath::addPolygon(const CkuvPolygonF &polygon)
{
    if (polygon.isEmpty())
        return;
    reserveMore(std::size_t(polygon.size()));
    moveTo(polygon.at(0));
    for (int i = 1; i < polygon.size(); ++i)
        append(polygon.at(i).x(), polygon.at(i).y(), CkuvPathData::LineToElement);
}

void CkuvPath::addEllipse(const CkuvRectF &r)
{
    if (r.width() == 0 && r.height() == 0)
        return;
    reserveMore(13);
    CkuvPointF curves[15];
    int n = 0;
    // A sweep of -360 from 0 takes the table shortcut: one move and four cubics, clockwise on
    // screen, 13 elements in all. The last point equals the first, so no closing is needed.
    const CkuvPointF start = curvesForArc(r, 0, -360, curves, &n);
    moveTo(start);
    for (int i = 0; i + 2 < n; i += 3)
        cubicTo(curves[i], curves[i + 1], curves[i + 2]);
}

void CkuvPath::arcMoveTo(const CkuvRectF &r, double angle)
{
    moveTo(ellipsePoint(r, angle));
}

// Continues the current subpath: a line leads from the current point to the arc's start, and
// vanishes when the point is already there. The path must hold at least one element for this.
void CkuvPath::arcTo(const CkuvRectF &r, double startAngle, double sweepLength)
{
    CkuvPointF curves[15];
    int n = 0;
    const CkuvPointF start = curvesForArc(r, startAngle, sweepLength, curves, &n);
    lineTo(start);
    for (int i = 0; i + 2 < n; i += 3)
        cubicTo(curves[i], curves[i + 1], curves[i + 2]);
}

void CkuvPath::addRoundedRect(const CkuvRectF &r, double xRadius, double yRadius, KUV::SizeMode mode)
{
    const double w = r.width(), h = r.height();
    if (w == 0 && h == 0)
        return;
    // Both modes end as percentages of half the side, capped at 100. For a width of 100 and an
    // absolute radius of 10, hw is 50 and xRadius becomes 20. The corner ellipse below is then 100
    // * 20 / 100 = 20 wide, which is a radius of 10 again.
    if (mode == KUV::AbsoluteSize) {
        const double hw = w / 2, hh = h / 2;
        xRadius = hw == 0 ? 0 : std::min(hw, xRadius) * 100 / hw;
        yRadius = hh == 0 ? 0 : std::min(hh, yRadius) * 100 / hh;
    } else {
        xRadius = std::min(xRadius, 100.0);
        yRadius = std::min(yRadius, 100.0);
    }
    if (xRadius <= 0 || yRadius <= 0) {
        addRect(r);
        return;
    }
    const double x = r.x(), y = r.y();
    const double cw = w * xRadius / 100, ch = h * yRadius / 100;
    // Moves to the first arc's start so that its joining line vanishes. The corners follow
    // clockwise from the top left; the straight sides are the lines arcTo() draws between them,
    // and closing adds the left one.
    arcMoveTo(CkuvRectF(x, y, cw, ch), 180);
    arcTo(CkuvRectF(x, y, cw, ch), 180, -90);
    arcTo(CkuvRectF(x + w - cw, y, cw, ch), 90, -90);
    arcTo(CkuvRectF(x + w - cw, y + h - ch, cw, ch), 0, -90);
    arcTo(CkuvRectF(x, y + h - ch, cw, ch), 270, -90);
    closeSubPath();
}

void CkuvPath::addPath(const CkuvPath &other)
{
    if (other.d.elements.empty())
        return;
    // Copied first only when other is this path.
    std::vector<Element> copy;
    // Inserting a vector's own range into itself is undefined, as growth may move the elements
    // being read. The copy is taken before the trailing move is removed, so it is complete.
    if (&other == this)
        copy = other.d.elements;
    const std::vector<Element> &source = &other == this ? copy : other.d.elements;
    const int otherStart = other.d.subpathStart;
    if (!d.elements.empty() && d.elements.back().type == CkuvPathData::MoveToElement)
        d.elements.pop_back();
    const int n = elementCount();
    d.elements.insert(d.elements.end(), source.begin(), source.end());
    // The other path's index moves by the number of elements in front of it: with 5 elements here
    // and a start at 3 there, it becomes 8. The fill rule of this path stays.
    d.subpathStart = n + otherStart;
    d.boundsDirty = true;
}

// Like addPath(), but the other path's first move becomes a line, so that its first subpath
// continues the current one. If this path has nothing to continue, the move stays a move.
void CkuvPath::connectPath(const CkuvPath &other)
{
    if (other.d.elements.empty())
        return;
    const std::vector<Element> source = other.d.elements;
    const bool dropMove = !d.elements.empty() && d.elements.back().type == CkuvPathData::MoveToElement;
    if (dropMove)
        d.elements.pop_back();
    int n = elementCount();
    d.elements.insert(d.elements.end(), source.begin(), source.end());
    if (n > 0) {
        Element &first = d.elements[std::size_t(n)];
        first.type = CkuvPathData::LineToElement;
        const Element &prev = d.elements[std::size_t(n - 1)];
        // When the two paths already meet exactly, the connecting line would have no length and is
        // removed. Lowering n keeps the index arithmetic below right for the elements that moved
        // down by one.
        if (first.x == prev.x && first.y == prev.y) {
            d.elements.erase(d.elements.begin() + n);
            --n;
        }
    }
    // The current subpath is the other's last one when it has several, else
    // the one the connection continued (before a dropped move, the subpath
    // that move ended).
    if (other.d.subpathStart != 0) {
        d.subpathStart = n + other.d.subpathStart;
    } else if (dropMove) {
        // The index still names the removed move, so the start is found again by scanning back to
        // the nearest earlier move. With nothing in front, s begins at -1 and the result is 0.
        int s = n - 1;
        while (s > 0 && d.elements[std::size_t(s)].type != CkuvPathData::MoveToElement)
            --s;
        d.subpathStart = std::max(s, 0);
    }
    d.boundsDirty = true;
}

void CkuvPath::setPointAt(int i, double x, double y)
{
    if (i < 0 || i >= elementCount())
        return;
    d.elements[std::size_t(i)].x = x;
    d.elements[std::size_t(i)].y = y;
}

CkuvPointF CkuvPath::currentPosition() const
{
    return d.elements.empty() ? CkuvPointF() : d.elements.back().point();
}

// Compares element by element: types and fill rule exactly, coordinates fuzzily. Equal shapes
// built from different elements are therefore unequal.
bool CkuvPath::operator==(const CkuvPath &other) const
{
    if (&other == this)
        return true;
    if (d.fillRule != other.d.fillRule || d.elements.size() != other.d.elements.size())
        return false;
    for (std::size_t i = 0; i < d.elements.size(); ++i) {
        const Element &a = d.elements[i], &b = other.d.elements[i];
        if (a.type != b.type || !kuvFuzzyCompare(a.x, b.x) || !kuvFuzzyCompare(a.y, b.y))
            return false;
    }
    return true;
}

// The box of the drawn curves, tighter than controlPointRect(). It is cached, so code that changes
// coordinates must set boundsDirty or the old box is returned.
CkuvRectF CkuvPath::boundingRect() const
{
    if (!d.boundsDirty)
        return d.bounds;
    d.boundsDirty = false;
    const std::vector<Element> &e = d.elements;
    if (e.empty()) {
        d.bounds = CkuvRectF();
        return d.bounds;
    }
    double minX = e[0].x, maxX = minX, minY = e[0].y, maxY = minY;
    auto extend = [&](double x, double y) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    };
    for (std::size_t i = 1; i < e.size(); ++i) {
        if (e[i].type == CkuvPathData::CurveToElement && i + 2 < e.size()) {
            const Element &s = e[i - 1], &c1 = e[i], &c2 = e[i + 1], &end = e[i + 2];
            extend(s.x, s.y);
            extend(end.x, end.y);
            // The end points alone don't bound a curve, so its turning points in x and y are added
            // separately.
            extendByExtrema(s.x, c1.x, c2.x, end.x, true, &minX, &maxX);
            extendByExtrema(s.y, c1.y, c2.y, end.y, false, &minY, &maxY);
            i += 2;
        } else {
            extend(e[i].x, e[i].y);
        }
    }
    d.bounds = CkuvRectF(minX, minY, maxX - minX, maxY - minY);
    return d.bounds;
}

CkuvRectF CkuvPath::controlPointRect() const
{
    if (d.elements.empty())
        return CkuvRectF();
    double minX = d.elements[0].x, maxX = minX, minY = d.elements[0].y, maxY = minY;
    for (const Element &e : d.elements) {
        minX = std::min(minX, e.x);
        maxX = std::max(maxX, e.x);
        minY = std::min(minY, e.y);
        maxY = std::max(maxY, e.y);
    }
    return CkuvRectF(minX, minY, maxX - minX, maxY - minY);
}

bool CkuvPath::contains(const CkuvPointF &p) const
{
    const std::vector<Element> &e = d.elements;
    if (e.empty())
        return false;
    int winding = 0;
    CkuvPointF last = e[0].point(), start = last;
    for (std::size_t i = 1; i < e.size(); ++i) {
        const Element &el = e[i];
        switch (el.type) {
        case CkuvPathData::MoveToElement:
            // Closes the subpath that ends here, so that open subpaths are tested as if filled.
            kuvWindingOfEdge(last.x(), last.y(), start.x(), start.y(), p.x(), p.y(), &winding);
            start = last = el.point();
            break;
        case CkuvPathData::LineToElement:
            kuvWindingOfEdge(last.x(), last.y(), el.x, el.y, p.x(), p.y(), &winding);
            last = el.point();
            break;
        case CkuvPathData::CurveToElement:
            if (i + 2 < e.size()) {
                windingOfCurve(curveAt(e, i, last), p, &winding, 0);
                last = e[i + 2].point();
            }
            i += 2;
            break;
        default:
            break;
        }
    }
    if (last.x() != start.x() || last.y() != start.y())
        kuvWindingOfEdge(last.x(), last.y(), start.x(), start.y(), p.x(), p.y(), &winding);
    // The remainder may be negative in C++, as -1 % 2 is -1, so the odd test compares with zero
    // rather than one.
    return d.fillRule == CkuvPathData::WindingFill ? winding != 0 : (winding % 2) != 0;
}

bool CkuvPath::intersects(const CkuvRectF &r) const
{
    if (d.elements.empty())
        return false;
    // The control points enclose every curve, so this cheap box can rule out an overlap but never
    // confirm one.
    if (!controlPointRect().intersects(r))
        return false;
    if (pathCrossesRect(d.elements, r))
        return true;
    if (contains(r.center()))
        return true;
    // No outline crosses the border at this point, so a subpath with its start inside the
    // rectangle lies inside it entirely. This finds small shapes that miss the centre.
    for (const Element &e : d.elements)
        if (e.type == CkuvPathData::MoveToElement && r.contains(e.point()))
            return true;
    return false;
}

bool CkuvPath::contains(const CkuvRectF &r) const
{
    if (d.elements.empty())
        return false;
    if (!controlPointRect().contains(r))
        return false;
    const bool winding = d.fillRule == CkuvPathData::WindingFill;
    if (pathCrossesRect(d.elements, r)) {
        // Under the odd-even rule an edge through the rectangle ends the test. Under the winding
        // rule it may run through covered area, as where two subpaths overlap, so the four corners
        // decide whether to go on.
        if (!winding)
            return false;
        const double x2 = r.x() + r.width(), y2 = r.y() + r.height();
        if (!contains(CkuvPointF(r.x(), r.y())) || !contains(CkuvPointF(x2, r.y())) || !contains(CkuvPointF(x2, y2))
            || !contains(CkuvPointF(r.x(), y2)))
            return false;
    }
    if (!contains(r.center()))
        return false;
    const std::vector<Element> &e = d.elements;
    for (std::size_t i = 0; i < e.size(); ++i) {
        if (e[i].type != CkuvPathData::MoveToElement || !r.contains(e[i].point()))
            continue;
        if (!winding)
            return false;
        for (std::size_t j = i + 1; j < e.size() && e[j].type != CkuvPathData::MoveToElement; ++j) {
            // Picks the points that lie on the outline: line ends and the second data element of a
            // curve. Control points may lie outside the shape without meaning anything.
            const bool end = e[j].type == CkuvPathData::LineToElement
                || (e[j].type == CkuvPathData::CurveToDataElement && e[j - 1].type == CkuvPathData::CurveToDataElement);
            if (end && !contains(e[j].point()))
                return false;
        }
    }
    return true;
}

namespace {

// A one-point path asks point containment; the others go to the clipper.
bool checkPaths(const CkuvPath &path, const CkuvPath &other, bool (CkuvPathClipper::*check)())
{
    // Only the other path is checked for this, so the two arguments aren't interchangeable.
    if (other.elementCount() == 1)
        return path.contains(other.pointAt(0));
    if (path.isEmpty() || other.isEmpty())
        return false;
    CkuvPathClipper clipper(path, other);
    return (clipper.*check)();
}

} // namespace

bool CkuvPath::intersects(const CkuvPath &other) const
{
    return checkPaths(*this, other, &CkuvPathClipper::intersect);
}

bool CkuvPath::contains(const CkuvPath &other) const
{
    return checkPaths(*this, other, &CkuvPathClipper::contains);
}

CkuvPath CkuvPath::intersected(const CkuvPath &other) const
{
    if (isEmpty() || other.isEmpty())
        return CkuvPath();
    return CkuvPathClipper(*this, other).clip(CkuvPathClipper::Intersection);
}

CkuvPath CkuvPath::united(const CkuvPath &other) const
{
    // With one side empty the other is returned as it stands, so its own overlaps aren't resolved
    // as they would be by simplified().
    if (other.isEmpty())
        return *this;
    if (isEmpty())
        return other;
    return CkuvPathClipper(*this, other).clip(CkuvPathClipper::Union);
}

CkuvPath CkuvPath::subtracted(const CkuvPath &other) const
{
    if (isEmpty() || other.isEmpty())
        return *this;
    return CkuvPathClipper(*this, other).clip(CkuvPathClipper::Subtraction);
}

CkuvPath CkuvPath::simplified() const
{
    if (isEmpty())
        return *this;
    return CkuvPathClipper(*this, CkuvPath()).clip(CkuvPathClipper::Simplification);
}

CkuvPath CkuvPath::toReversed() const
{
    const std::vector<Element> &e = d.elements;
    if (e.empty())
        return *this;
    CkuvPath rev;
    rev.moveTo(e.back().point());
    // Walks backwards, each element producing a step to the point before it, so a move becomes a
    // jump to the end of the preceding subpath. Move A, line B, move C, line D turns into move D,
    // line C, move B, line A. Stopping at 1 keeps the unsigned index from wrapping.
    for (std::size_t i = e.size() - 1; i >= 1; --i) {
        switch (e[i].type) {
        case CkuvPathData::LineToElement:
            rev.lineTo(e[i - 1].point());
            break;
        case CkuvPathData::MoveToElement:
            rev.moveTo(e[i - 1].point());
            break;
        case CkuvPathData::CurveToDataElement:
            KUV_ASSERT(i >= 3 && e[i - 1].type == CkuvPathData::CurveToDataElement
                       && e[i - 2].type == CkuvPathData::CurveToElement);
            // Walking backwards meets a curve at its end point, so the control points are passed
            // in swapped order and the curve's original start becomes the new end.
            rev.cubicTo(e[i - 1].point(), e[i - 2].point(), e[i - 3].point());
            i -= 2;
            break;
        default:
            KUV_ASSERT_X(false, "CkuvPath::toReversed", "bad element type");
        }
    }
    return rev;
}

CkuvList<CkuvPolygonF> CkuvPath::toSubpathPolygons(const CkuvMatrix &matrix) const
{
    CkuvList<CkuvPolygonF> result;
    const std::vector<Element> &e = d.elements;
    if (e.empty())
        return result;
    CkuvPolygonF current;
    for (std::size_t i = 0; i < e.size(); ++i) {
        switch (e[i].type) {
        case CkuvPathData::MoveToElement:
            // A subpath with a single point has no outline and is left out, here and after the
            // loop.
            if (current.size() > 1)
                result.append(current);
            current = CkuvPolygonF();
            current.append(matrix.map(e[i].point()));
            break;
        case CkuvPathData::LineToElement:
            current.append(matrix.map(e[i].point()));
            break;
        case CkuvPathData::CurveToElement: {
            KUV_ASSERT(i >= 1 && i + 2 < e.size());
            // The points are mapped before the curve is flattened, so the 0.5 applies in target
            // coordinates and the fineness follows the matrix's scale. An affine map of the
            // control points gives exactly the mapped curve.
            const CkuvBezier b = CkuvBezier::fromPoints(matrix.map(e[i - 1].point()), matrix.map(e[i].point()),
                                                        matrix.map(e[i + 1].point()), matrix.map(e[i + 2].point()));
            b.addToPolygon(&current, 0.5);
            i += 2;
            break;
        }
        default:
            kuvDebug("CkuvPath::toSubpathPolygons(), bad element type");
            break;
        }
    }
    if (current.size() > 1)
        result.append(current);
    return result;
}

} // namespace Zarvik
