#include "kernel/tools/kuvbezier.h"
#include "kernel/tools/kuvline.h"

#include <algorithm>
#include <cmath>

namespace Zarvik {

namespace {

// Zero within 1e-5 in single precision.
inline bool fuzzyIsNullF(double v)
{
    return std::fabs(float(v)) <= 1e-5f;
}

// Halving deeper than this gains nothing in double precision; it only keeps
// non-finite coordinates from recursing without end.
const int kMaxHalvings = 48;

} // namespace

bool CkuvBezier::isFinite() const
{
    return std::isfinite(x1) && std::isfinite(y1) && std::isfinite(x2) && std::isfinite(y2) && std::isfinite(x3)
        && std::isfinite(y3) && std::isfinite(x4) && std::isfinite(y4);
}

CkuvRectF CkuvBezier::bounds() const
{
    const double xmin = std::min(std::min(x1, x2), std::min(x3, x4));
    const double xmax = std::max(std::max(x1, x2), std::max(x3, x4));
    const double ymin = std::min(std::min(y1, y2), std::min(y3, y4));
    const double ymax = std::max(std::max(y1, y2), std::max(y3, y4));
    return CkuvRectF(xmin, ymin, xmax - xmin, ymax - ymin);
}

void CkuvBezier::splitAt(double t, CkuvBezier *first, CkuvBezier *second) const
{
    const double ax = x1 + (x2 - x1) * t, ay = y1 + (y2 - y1) * t;
    const double bx = x2 + (x3 - x2) * t, by = y2 + (y3 - y2) * t;
    const double cx = x3 + (x4 - x3) * t, cy = y3 + (y4 - y3) * t;
    const double abx = ax + (bx - ax) * t, aby = ay + (by - ay) * t;
    const double bcx = bx + (cx - bx) * t, bcy = by + (cy - by) * t;
    const double mx = abx + (bcx - abx) * t, my = aby + (bcy - aby) * t;
    const CkuvBezier src = *this;
    *first = fromPoints(src.pt1(), CkuvPointF(ax, ay), CkuvPointF(abx, aby), CkuvPointF(mx, my));
    *second = fromPoints(CkuvPointF(mx, my), CkuvPointF(bcx, bcy), CkuvPointF(cx, cy), src.pt4());
}

CkuvBezier CkuvBezier::getSubRange(double t0, double t1) const
{
    CkuvBezier result = *this, rest;
    if (!fuzzyIsNullF(t1 - 1))
        splitAt(t1, &result, &rest);
    if (!fuzzyIsNullF(t0)) {
        CkuvBezier head;
        result.splitAt(t0 / t1, &head, &result);
    }
    return result;
}

CkuvBezier CkuvBezier::bezierOnInterval(double t0, double t1) const
{
    if (t0 == 0 && t1 == 1)
        return *this;
    CkuvBezier head, tail, result;
    splitAt(t0, &head, &tail);
    tail.splitAt((t1 - t0) / (1 - t0), &result, &head);
    return result;
}

void CkuvBezier::addToPolygon(CkuvDataBuffer<CkuvPointF> &out, double threshold) const
{
    // Each split costs one unit of a budget of 9, so the stack never holds
    // more than ten curves and at most 512 points come out.
    CkuvBezier stack[10];
    int budget[10];
    int top = 0;
    stack[0] = *this;
    budget[0] = 9;
    while (top >= 0) {
        const CkuvBezier b = stack[top];
        double dx = b.x4 - b.x1, dy = b.y4 - b.y1;
        double l = std::fabs(dx) + std::fabs(dy);
        double d;
        if (l > 1) {
            d = std::fabs((b.y1 - b.y2) * dx - (b.x1 - b.x2) * dy) + std::fabs((b.y1 - b.y3) * dx - (b.x1 - b.x3) * dy);
        } else {
            d = std::fabs(b.x1 - b.x2) + std::fabs(b.y1 - b.y2) + std::fabs(b.x1 - b.x3) + std::fabs(b.y1 - b.y3);
            l = 1;
        }
        if (d < l * threshold || budget[top] == 0) {
            out.add(b.pt4());
            --top;
        } else {
            const int left = budget[top] - 1;
            b.split(&stack[top + 1], &stack[top]);
            budget[top] = left;
            budget[++top] = left;
        }
    }
}

void CkuvBezier::addToPolygon(CkuvPolygonF *out, double threshold) const
{
    CkuvDataBuffer<CkuvPointF> points(16);
    addToPolygon(points, threshold);
    out->reserve(out->size() + points.size());
    for (int i = 0; i < points.size(); ++i)
        out->append(points.at(i));
}

CkuvPolygonF CkuvBezier::toPolygon(double threshold) const
{
    CkuvPolygonF p;
    p.append(pt1());
    addToPolygon(&p, threshold);
    return p;
}

namespace {

// Beyond this depth (a million pieces) the control polygon is taken as it is,
// so that huge curves cost bounded time.
const int kMaxLengthDepth = 20;

void addIfCloseAt(const CkuvBezier &b, double *length, double error, int depth)
{
    const double control = CkuvLineF(b.pt1(), b.pt2()).length() + CkuvLineF(b.pt2(), b.pt3()).length()
        + CkuvLineF(b.pt3(), b.pt4()).length();
    const double chord = CkuvLineF(b.pt1(), b.pt4()).length();
    // Non-finite lengths end here too.
    if (!(control - chord > error) || !std::isfinite(control) || depth >= kMaxLengthDepth) {
        *length += control;
        return;
    }
    CkuvBezier first, second;
    b.split(&first, &second);
    addIfCloseAt(first, length, error, depth + 1);
    addIfCloseAt(second, length, error, depth + 1);
}

} // namespace

double CkuvBezier::length(double error) const
{
    double len = 0;
    addIfClose(&len, error);
    return len;
}

void CkuvBezier::addIfClose(double *length, double error) const
{
    addIfCloseAt(*this, length, error, 0);
}

double CkuvBezier::tAtLength(double len) const
{
    const double total = length(0.01);
    if (len > total || kuvFuzzyCompare(len, total))
        return 1;
    double t = 0.5, upper = 1;
    // Bisection narrows t to double precision well within this bound.
    for (int i = 0; i < 64; ++i) {
        CkuvBezier head, rest;
        splitAt(t, &head, &rest);
        double l = 0;
        head.addIfClose(&l, 0.01);
        if (std::fabs(l - len) <= 0.01)
            break;
        if (len > l) {
            t += (upper - t) * .5;
        } else {
            upper = t;
            t *= .5;
        }
    }
    return t;
}

double CkuvBezier::tForY(double t0, double t1, double y) const
{
    double py0 = yAt(t0), py1 = yAt(t1);
    if (py0 > py1) {
        std::swap(py0, py1);
        std::swap(t0, t1);
    }
    if (y <= py0)
        return t0;
    if (y >= py1)
        return t1;
    double lo = t0, hi = t1, lastMid = -1;
    for (int i = 0; i < 200; ++i) {
        const double mid = (lo + hi) * .5;
        if (y > yAt(mid))
            lo = mid;
        else
            hi = mid;
        if (std::fabs(mid - lastMid) <= 1e-7)
            break;
        lastMid = mid;
    }
    return lo;
}

int CkuvBezier::stationaryYPoints(double &t0, double &t1) const
{
    const double a = 3 * y2 - y1 - 3 * y3 + y4;
    const double b = 2 * y1 - 4 * y2 + 2 * y3;
    const double c = y2 - y1;
    // One root (or none): t0 holds it even when it lies outside (0, 1), and
    // t1 is left alone; callers read only as many outputs as counted.
    if (fuzzyIsNullF(a)) {
        if (fuzzyIsNullF(b))
            return 0;
        t0 = -c / b;
        return t0 > 0 && t0 < 1 ? 1 : 0;
    }
    const double disc = b * b - 4 * a * c;
    if (fuzzyIsNullF(disc)) {
        t0 = -b / (2 * a);
        return t0 > 0 && t0 < 1 ? 1 : 0;
    }
    if (disc < 0)
        return 0;
    t0 = 0;
    t1 = 1;
    const double root = std::sqrt(disc);
    double r0 = (-b - root) / (2 * a), r1 = (-b + root) / (2 * a);
    if (r0 > r1)
        std::swap(r0, r1);
    int n = 0;
    double found[2] = {0, 1};
    if (r0 > 0 && r0 < 1)
        found[n++] = r0;
    if (r1 > 0 && r1 < 1)
        found[n++] = r1;
    if (n == 1) {
        t0 = found[0];
    } else if (n == 2) {
        t0 = found[0];
        t1 = found[1];
    }
    return n;
}

namespace {

CkuvPointF derivativeAt(const CkuvBezier &b, double t)
{
    const double m = 1 - t;
    const double a = 3 * m * m, c = 6 * t * m, d = 3 * t * t;
    return CkuvPointF(a * (b.x2 - b.x1) + c * (b.x3 - b.x2) + d * (b.x4 - b.x3),
                      a * (b.y2 - b.y1) + c * (b.y3 - b.y2) + d * (b.y4 - b.y3));
}

// Unit normal (dy, -dx) of a direction; false for a null direction.
bool unitNormal(double dx, double dy, CkuvPointF *n)
{
    const double l = std::sqrt(dx * dx + dy * dy);
    if (!(l > 0) || !std::isfinite(l))
        return false;
    *n = CkuvPointF(dy / l, -dx / l);
    return true;
}

// Start and end tangents, skipping control points that coincide with the end
// they belong to.
CkuvPointF startTangent(const CkuvBezier &b)
{
    if (b.x2 != b.x1 || b.y2 != b.y1)
        return CkuvPointF(b.x2 - b.x1, b.y2 - b.y1);
    if (b.x3 != b.x1 || b.y3 != b.y1)
        return CkuvPointF(b.x3 - b.x1, b.y3 - b.y1);
    return CkuvPointF(b.x4 - b.x1, b.y4 - b.y1);
}

CkuvPointF endTangent(const CkuvBezier &b)
{
    if (b.x4 != b.x3 || b.y4 != b.y3)
        return CkuvPointF(b.x4 - b.x3, b.y4 - b.y3);
    if (b.x4 != b.x2 || b.y4 != b.y2)
        return CkuvPointF(b.x4 - b.x2, b.y4 - b.y2);
    return CkuvPointF(b.x4 - b.x1, b.y4 - b.y1);
}

// One offset piece from the end normals; false when the piece turns by a
// right angle or more, or misses the true offset at its middle by more than
// the threshold.
bool offsetPiece(const CkuvBezier &b, double offset, double threshold, CkuvBezier *out)
{
    *out = b;
    const CkuvPointF ts = startTangent(b), te = endTangent(b);
    CkuvPointF ns, ne, nm;
    if (!unitNormal(ts.x(), ts.y(), &ns) || !unitNormal(te.x(), te.y(), &ne))
        return false;
    *out = CkuvBezier::fromPoints(b.pt1() + CkuvPointF(ns.x() * offset, ns.y() * offset),
                                  b.pt2() + CkuvPointF(ns.x() * offset, ns.y() * offset),
                                  b.pt3() + CkuvPointF(ne.x() * offset, ne.y() * offset),
                                  b.pt4() + CkuvPointF(ne.x() * offset, ne.y() * offset));
    if (ts.x() * te.x() + ts.y() * te.y() <= 0)
        return false;
    const CkuvPointF dm = derivativeAt(b, 0.5);
    if (!unitNormal(dm.x(), dm.y(), &nm))
        return false;
    const CkuvPointF wanted = b.pointAt(0.5) + CkuvPointF(nm.x() * offset, nm.y() * offset);
    const CkuvPointF got = out->pointAt(0.5);
    return CkuvLineF(wanted, got).length() <= threshold;
}

} // namespace

int CkuvBezier::shifted(CkuvBezier *curveSegments, int maxSegments, double offset, double threshold) const
{
    KUV_ASSERT(maxSegments > 0);
    if (pt1() == pt2() && pt1() == pt3() && pt1() == pt4())
        return 0;
    // Pieces still to do, the first piece on top; each split adds one, so
    // the stack never outgrows the segments still free.
    struct Piece {
        CkuvBezier curve;
        double threshold;
        int depth;
    };
    std::unique_ptr<Piece[]> stack(new Piece[maxSegments]);
    int top = 0, count = 0;
    stack[0] = Piece{*this, threshold, 0};
    while (top >= 0 && count < maxSegments) {
        Piece piece = stack[top--];
        CkuvBezier out;
        const bool good = offsetPiece(piece.curve, offset, piece.threshold, &out);
        const bool roomToSplit = count + (top + 1) + 2 <= maxSegments && piece.depth < kMaxHalvings;
        if (good || !roomToSplit) {
            curveSegments[count++] = out;
            continue;
        }
        CkuvBezier first, second;
        piece.curve.split(&first, &second);
        stack[++top] = Piece{second, piece.threshold * 1.5, piece.depth + 1};
        stack[++top] = Piece{first, piece.threshold * 1.5, piece.depth + 1};
    }
    return count;
}

} // namespace Zarvik
