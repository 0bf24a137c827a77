#include "kernel/tools/kuvpathclipper_p.h"

#include "kernel/tools/kuvbezier.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <type_traits>
#include <vector>

namespace Zarvik {

namespace {

typedef CkuvPathData PD;

struct Point {
    double x, y;
};

// One line or cubic of a source path, between two points of the point table.
struct Segment {
    int p1, p2;
    int path;  // 0 subject, 1 clip
    int curve; // -1 for a line
    double left, top, right, bottom;
};

// Segment `segment` is cut at parameter t; the cut lies on point `point`.
struct Split {
    int segment;
    double t;
    int point;
};

// One piece of a segment between two vertices of the graph. a and b count
// how often the piece runs from v1 to v2 in the subject and in the clip.
struct Edge {
    int v1, v2;
    int a, b;
    int curve;
    double t0, t1;
    int state;     // 0 not in the result, +1 kept from v1 to v2, -1 reversed
    bool decided;
};

struct Crossing {
    int span;
    double pos;
};

// A crossing found on two straight pieces: the chord's estimate of the
// parameters, the pieces' parameter intervals and the crossing point;
// `along` where the pieces lie on one line and the hit is an end of one.
struct CurveHit {
    double ta, tb;
    double a0, a1, b0, b1;
    double x, y;
    bool along;
};

// Appends a zeroed element to be filled in place: filling a temporary field
// by field and copying it whole makes the copy wait for every field's store.
template <typename T>
T &grow(std::vector<T> &v)
{
    v.emplace_back();
    return v.back();
}

// Where each key's items start when items are ordered by key (a counting
// sort): starts[k] is the number of items with a key below k, for k up to keys.
template <typename Items, typename Key>
void countStarts(std::vector<int> &starts, std::size_t keys, const Items &items, Key key)
{
    starts.assign(keys + 1, 0);
    for (const auto &x : items)
        ++starts[std::size_t(key(x)) + 1];
    for (std::size_t i = 1; i < starts.size(); ++i)
        starts[i] += starts[i - 1];
}

void appendElement(std::vector<PD::Element> &list, double x, double y, PD::ElementType type)
{
    PD::Element &e = grow(list);
    e.x = x;
    e.y = y;
    e.type = type;
}

inline double coord(const Point &p, int axis) { return axis ? p.x : p.y; }
inline double across(const Point &p, int axis) { return axis ? p.y : p.x; }

inline double curveCoord(const CkuvBezier &c, double t, bool xAxis)
{
    double w0, w1, w2, w3;
    CkuvBezier::coefficients(t, w0, w1, w2, w3);
    return xAxis ? w0 * c.x1 + w1 * c.x2 + w2 * c.x3 + w3 * c.x4 : w0 * c.y1 + w1 * c.y2 + w2 * c.y3 + w3 * c.y4;
}

// The piece [t0, t1] of c; a point when the interval is empty.
CkuvBezier pieceOf(const CkuvBezier &c, double t0, double t1)
{
    auto tail = [](const CkuvBezier &b, double t) { // the piece [t, 1]
        auto mix = [t](double u, double v) { return u + (v - u) * t; };
        const double ax = mix(b.x1, b.x2), ay = mix(b.y1, b.y2), bx = mix(b.x2, b.x3), by = mix(b.y2, b.y3);
        const double cx = mix(b.x3, b.x4), cy = mix(b.y3, b.y4);
        const double dx = mix(ax, bx), dy = mix(ay, by), ex = mix(bx, cx), ey = mix(by, cy);
        CkuvBezier r;
        r.x1 = mix(dx, ex); r.y1 = mix(dy, ey); r.x2 = ex; r.y2 = ey;
        r.x3 = cx; r.y3 = cy; r.x4 = b.x4; r.y4 = b.y4;
        return r;
    };
    auto reversed = [](const CkuvBezier &b) { return CkuvBezier::fromPoints(b.pt4(), b.pt3(), b.pt2(), b.pt1()); };
    if (!(t1 > t0)) {
        const CkuvPointF p = c.pointAt(t0);
        return CkuvBezier::fromPoints(p, p, p, p);
    }
    CkuvBezier r = t0 > 0 ? tail(c, t0) : c;
    if (t1 < 1)
        r = reversed(tail(reversed(r), 1 - (t1 - t0) / (1 - t0)));
    return r;
}

// The parameter in [t0, t1] where a curve monotonic there reaches `target`
// in x (alongX) or y.
double solveMonotone(const CkuvBezier &c, double t0, double t1, bool alongX, double target)
{
    double lo = t0, hi = t1;
    if (curveCoord(c, lo, alongX) > curveCoord(c, hi, alongX))
        std::swap(lo, hi);
    for (int i = 0; i < 60; ++i) {
        const double mid = (lo + hi) / 2;
        if (curveCoord(c, mid, alongX) < target)
            lo = mid;
        else
            hi = mid;
    }
    return (lo + hi) / 2;
}

// The parameter in [t0, t1] where a curve monotonic there passes (px, py),
// judged along the axis in which that piece extends further.
double parameterOf(const CkuvBezier &c, double t0, double t1, double px, double py)
{
    const CkuvPointF p = c.pointAt(t0), q = c.pointAt(t1);
    const bool alongX = std::fabs(q.x() - p.x()) >= std::fabs(q.y() - p.y());
    if (curveCoord(c, t0, alongX) == curveCoord(c, t1, alongX))
        return (t0 + t1) / 2;
    return solveMonotone(c, t0, t1, alongX, alongX ? px : py);
}

// The parameter in [t0, t1] where curve c crosses the line through a and b
// (bisection of its side of the line); `guess` when c stays on one side
// there.
double lineCrossingOf(const CkuvBezier &c, double t0, double t1, const Point &a, const Point &b, double guess)
{
    auto side = [&](double t) {
        const CkuvPointF p = c.pointAt(t);
        return (p.x() - a.x) * (b.y - a.y) - (p.y() - a.y) * (b.x - a.x);
    };
    double lo = t0, hi = t1;
    const double sideLo = side(lo), sideHi = side(hi);
    if (sideLo == 0)
        return lo;
    if (sideHi == 0)
        return hi;
    if ((sideLo > 0) == (sideHi > 0))
        return guess;
    for (int i = 0; i < 60; ++i) {
        const double mid = (lo + hi) / 2, sideMid = side(mid);
        if (sideMid == 0)
            return mid;
        ((sideMid > 0) == (sideLo > 0) ? lo : hi) = mid;
    }
    return (lo + hi) / 2;
}

// Refines the parameters *ta of a and *tb of b of a crossing estimated from
// chords of their pieces [a0, a1] and [b0, b1] by Newton's method on
// a(ta) = b(tb). Estimates that leave the reach of those pieces, or end
// farther apart, are kept.
void refineCrossing(const CkuvBezier &a, double a0, double a1, double *ta, const CkuvBezier &b, double b0,
                    double b1, double *tb)
{
    auto velocity = [](const CkuvBezier &c, double t) {
        const double u = 1 - t, w1 = 3 * u * u, w2 = 6 * u * t, w3 = 3 * t * t;
        return Point{w1 * (c.x2 - c.x1) + w2 * (c.x3 - c.x2) + w3 * (c.x4 - c.x3),
                     w1 * (c.y2 - c.y1) + w2 * (c.y3 - c.y2) + w3 * (c.y4 - c.y3)};
    };
    auto gap = [&](double u, double v) {
        const CkuvPointF p = a.pointAt(u), q = b.pointAt(v);
        return Point{p.x() - q.x(), p.y() - q.y()};
    };
    const double reachA = a1 - a0, reachB = b1 - b0;
    double u = *ta, v = *tb;
    Point f = gap(u, v);
    const double start = std::hypot(f.x, f.y);
    for (int i = 0; i < 8 && (f.x != 0 || f.y != 0); ++i) {
        // The step (du, dv) with da·du − db·dv = −f.
        const Point da = velocity(a, u), db = velocity(b, v);
        const double det = da.y * db.x - da.x * db.y;
        if (det == 0)
            break;
        u += (f.x * db.y - f.y * db.x) / det;
        v += (f.x * da.y - f.y * da.x) / det;
        if (!(u >= std::max(0.0, a0 - reachA) && u <= std::min(1.0, a1 + reachA) && v >= std::max(0.0, b0 - reachB)
              && v <= std::min(1.0, b1 + reachB)))
            return;
        f = gap(u, v);
    }
    if (std::hypot(f.x, f.y) <= start) {
        *ta = u;
        *tb = v;
    }
}

// The parameter of the point on segment a-b nearest to p.
double projectOnto(const Point &a, const Point &b, const Point &p)
{
    const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
    return l2 > 0 ? std::max(0.0, std::min(1.0, ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2)) : 0;
}

CkuvBezier swappedAxes(const CkuvBezier &c)
{
    CkuvBezier s;
    s.x1 = c.y1; s.y1 = c.x1; s.x2 = c.y2; s.y2 = c.x2;
    s.x3 = c.y3; s.y3 = c.x3; s.x4 = c.y4; s.y4 = c.x4;
    return s;
}

// A line as a cubic whose parameter runs evenly along it.
CkuvBezier lineAsCurve(const Point &a, const Point &b)
{
    CkuvBezier c;
    c.x1 = a.x; c.y1 = a.y;
    c.x2 = a.x + (b.x - a.x) / 3; c.y2 = a.y + (b.y - a.y) / 3;
    c.x3 = a.x + 2 * (b.x - a.x) / 3; c.y3 = a.y + 2 * (b.y - a.y) / 3;
    c.x4 = b.x; c.y4 = b.y;
    return c;
}

void controlBox(const CkuvBezier &c, double *l, double *t, double *r, double *b)
{
    *l = std::min(std::min(c.x1, c.x2), std::min(c.x3, c.x4));
    *r = std::max(std::max(c.x1, c.x2), std::max(c.x3, c.x4));
    *t = std::min(std::min(c.y1, c.y2), std::min(c.y3, c.y4));
    *b = std::max(std::max(c.y1, c.y2), std::max(c.y3, c.y4));
}

// All four points of a and b within eps of each other.
bool sameCurve(const CkuvBezier &a, const CkuvBezier &b, double eps)
{
    const double da[8] = {a.x1, a.y1, a.x2, a.y2, a.x3, a.y3, a.x4, a.y4};
    const double db[8] = {b.x1, b.y1, b.x2, b.y2, b.x3, b.y3, b.x4, b.y4};
    for (int i = 0; i < 8; ++i) {
        if (std::fabs(da[i] - db[i]) > eps)
            return false;
    }
    return true;
}

CkuvBezier reversed(const CkuvBezier &c) { return CkuvBezier::fromPoints(c.pt4(), c.pt3(), c.pt2(), c.pt1()); }

// Parameters of the crossing of segments p1-p2 and q1-q2; false when parallel.
inline __attribute__((always_inline)) bool lineParams(const Point &p1, const Point &p2, const Point &q1, const Point &q2, double *u, double *v)
{
    const double dx = p2.x - p1.x, dy = p2.y - p1.y;
    const double ex = q2.x - q1.x, ey = q2.y - q1.y;
    const double den = dx * ey - dy * ex;
    if (den == 0)
        return false;
    const double fx = q1.x - p1.x, fy = q1.y - p1.y;
    *u = (fx * ey - fy * ex) / den;
    *v = (fx * dy - fy * dx) / den;
    return true;
}

// Segments within this sine of an angle are nearly parallel: the parameters
// from their determinant then miss along the lines by rounding over the sine.
const double shallowSine = 1e-6;

enum ShallowMeeting { ShallowApart, ShallowCrossing, ShallowAlong };

// Where nearly parallel segments p1-p2 (of length lp) and q1-q2 meet, judged
// by how far q lies off p's line at the two ends of the stretch they share
// (each an end of one of them, so the distances are exact but for rounding):
// they cross where that distance changes sign (*u and *v the parameters of
// the place), lie along one line when it stays within tol, and are apart
// otherwise.
ShallowMeeting shallowMeeting(const Point &p1, const Point &p2, double lp, const Point &q1, const Point &q2,
                              double tol, double *u, double *v)
{
    const double ux = (p2.x - p1.x) / lp, uy = (p2.y - p1.y) / lp;
    auto along = [&](const Point &q) { return (q.x - p1.x) * ux + (q.y - p1.y) * uy; };
    auto off = [&](const Point &q) { return (q.y - p1.y) * ux - (q.x - p1.x) * uy; };
    const double s1 = along(q1), s2 = along(q2), h1 = off(q1), h2 = off(q2);
    const double lo = std::max(0.0, std::min(s1, s2)), hi = std::min(lp, std::max(s1, s2));
    if (s1 == s2 || !(lo < hi))
        return ShallowApart;
    auto offAt = [&](double s) { return s == s1 ? h1 : s == s2 ? h2 : h1 + (h2 - h1) * ((s - s1) / (s2 - s1)); };
    const double f0 = offAt(lo), f1 = offAt(hi);
    if (std::fabs(f0) <= tol && std::fabs(f1) <= tol)
        return ShallowAlong;
    if (!((f0 < 0 && f1 > 0) || (f0 > 0 && f1 < 0)))
        return ShallowApart;
    const double s = lo + (hi - lo) * (f0 / (f0 - f1));
    *u = s / lp;
    *v = (s - s1) / (s2 - s1);
    return ShallowCrossing;
}

// The outlines of both paths as segments, cut at every crossing and merged
// into a planar graph, with the decision of which edges bound the result.
// Keys of the point merge: sorted by x, then y.
struct PointKey {
    double x, y;
    int index;
    bool operator<(const PointKey &o) const { return x < o.x || (x == o.x && y < o.y); }
};

// An edge across the gaps lo to hi of a sweep: the gap where it is to be
// decided (-1 none), its first vertex's coordinates along and across the
// sweep, its extents from there, its windings and its direction along.
struct Span {
    int lo, hi, edge, gap;
    double coord, across, acrossSpan, coordSpan;
    int a, b, dir;
    bool line;
};

// One edge of the result in the direction the result runs along it.
struct Half {
    int edge, from, to;
    bool forward;
    double out, back; // angle leaving `from`, angle leaving `to` back along the edge
};

// Every array a graph fills. Each thread keeps one set between clips, so
// repeated clips neither grow arrays again nor make the allocator map and
// hand back fresh pages every time; a graph built while another is alive on
// the same thread (a nested clip) takes its own set.
struct GraphBuffers {
    std::vector<Point> points;
    std::vector<Segment> segments;
    std::vector<CkuvBezier> curves;
    std::vector<Split> splits;
    std::vector<std::pair<int, int>> joins; // points that are one vertex
    std::vector<int> rep; // point -> vertex
    std::vector<Point> vertices;
    std::vector<Edge> edges;
    // scratch of single steps
    std::vector<std::pair<double, int>> order;
    std::vector<int> active, met, parent, indices, vertexOf, place;
    std::vector<PointKey> keys;
    std::vector<std::size_t> columnEnd;
    std::vector<double> vals, highs, width;
    std::vector<Span> spans;
    std::vector<char> wantedGap;
    std::vector<int> gapStart;
    std::vector<Crossing> crossings;
    std::vector<CurveHit> hits;
    std::vector<int> degree, firstEdge, secondEdge, edgeOrder;
    std::vector<std::pair<long long, int>> keyed;
    std::vector<char> removed, joined;
    // scratch of toPath
    std::vector<Half> halves;
    std::vector<int> firstHalf, outgoing, fill;
    std::vector<char> used;
    std::vector<PD::Element> loop;
    // scratch of the bucket sorts
    std::vector<std::pair<double, int>> sorted;
    std::vector<PointKey> keysSpare;
    std::vector<int> bucketStart;
    bool busy = false;

    std::size_t bytes() const
    {
        return points.capacity() * sizeof(Point) * 2 + segments.capacity() * sizeof(Segment)
               + curves.capacity() * sizeof(CkuvBezier) + splits.capacity() * sizeof(Split)
               + edges.capacity() * sizeof(Edge) + keys.capacity() * sizeof(PointKey)
               + order.capacity() * sizeof(order[0]) + spans.capacity() * sizeof(Span) * 2
               + halves.capacity() * sizeof(Half) + keyed.capacity() * sizeof(keyed[0])
               + sorted.capacity() * sizeof(sorted[0]) + keysSpare.capacity() * sizeof(PointKey);
    }
    void clear()
    {
        points.clear();
        segments.clear();
        curves.clear();
        splits.clear();
        joins.clear();
        rep.clear();
        vertices.clear();
        edges.clear();
    }
};

GraphBuffers *takeGraphBuffers()
{
    thread_local GraphBuffers kept;
    if (kept.busy)
        return new GraphBuffers;
    kept.busy = true;
    kept.clear();
    return &kept;
}

void giveBackGraphBuffers(GraphBuffers *b)
{
    if (!b->busy) {
        delete b;
        return;
    }
    b->busy = false;
    // Large arrays are kept while clips of that size follow each other (each
    // fresh mapping would be faulted in page by page again), and given back
    // by the first clip that needs less than a quarter of them: one very
    // large clip is not held for the thread's life.
    if (b->bytes() > (std::size_t(32) << 20) && b->segments.size() < b->segments.capacity() / 4)
        *b = GraphBuffers();
}

// Sorts v as std::sort with `less` would, given that key(x) < key(y) implies
// less(x, y), that equal keys are ordered by `less` as they stand in v, and
// that elements alike under `less` are interchangeable: the elements are
// dealt into buckets by key, as many buckets as elements over the range of
// the keys (the bucket of a key grows with it, rounding included), and each
// bucket is then sorted in place. For spread keys that costs two passes and
// a few moves instead of n log n comparisons.
template <typename T, typename Key, typename Less>
void bucketSort(std::vector<T> &v, std::vector<T> &spare, std::vector<int> &start, Key key, Less less)
{
    const std::size_t n = v.size();
    if (n < 64) {
        std::sort(v.begin(), v.end(), less);
        return;
    }
    // Four running minima and maxima: one chain would wait for each
    // comparison before the next.
    double lows[4], highs[4];
    std::fill(lows, lows + 4, key(v[0]));
    std::fill(highs, highs + 4, key(v[0]));
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        for (int j = 0; j < 4; ++j) {
            const double k = key(v[i + std::size_t(j)]);
            lows[j] = std::min(lows[j], k);
            highs[j] = std::max(highs[j], k);
        }
    }
    for (; i < n; ++i) {
        lows[0] = std::min(lows[0], key(v[i]));
        highs[0] = std::max(highs[0], key(v[i]));
    }
    const double lo = std::min(std::min(lows[0], lows[1]), std::min(lows[2], lows[3]));
    const double hi = std::max(std::max(highs[0], highs[1]), std::max(highs[2], highs[3]));
    const double range = hi - lo;
    if (!std::isfinite(range)) { // NaN, infinities or an overflowing range
        std::sort(v.begin(), v.end(), less);
        return;
    }
    if (range == 0) {
        std::sort(v.begin(), v.end(), less); // at most the ties to order
        return;
    }
    const double scale = double(n) / range;
    auto bucketOf = [&](const T &x) { return std::min(std::size_t((key(x) - lo) * scale), n - 1); };
    start.assign(n + 1, 0);
    for (const T &x : v)
        ++start[bucketOf(x) + 1];
    for (std::size_t i = 1; i <= n; ++i)
        start[i] += start[i - 1];
    spare.resize(n);
    for (const T &x : v)
        spare[std::size_t(start[bucketOf(x)]++)] = x;
    // start[i] is now where bucket i ends.
    std::size_t from = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t to = std::size_t(start[i]);
        if (to - from > 16) {
            std::sort(spare.begin() + std::ptrdiff_t(from), spare.begin() + std::ptrdiff_t(to), less);
        } else {
            for (std::size_t j = from + 1; j < to; ++j) { // stable insertion
                if (!less(spare[j], spare[j - 1]))
                    continue;
                const T x = spare[j];
                std::size_t k = j;
                for (; k > from && less(x, spare[k - 1]); --k)
                    spare[k] = spare[k - 1];
                spare[k] = x;
            }
        }
        from = to;
    }
    v.swap(spare);
}

// Sorts pairs given in ascending order of their second members as std::sort
// orders pairs (by value, then by second member).
void sortPairs(std::vector<std::pair<double, int>> &v, std::vector<std::pair<double, int>> &spare,
               std::vector<int> &start)
{
    typedef std::pair<double, int> Pair;
    bucketSort(v, spare, start, [](const Pair &x) { return x.first; },
               [](const Pair &x, const Pair &y) { return x < y; });
}

void sortByValue(std::vector<std::pair<double, int>> &v, GraphBuffers &b) { sortPairs(v, b.sorted, b.bucketStart); }

class PathGraph {
public:
    PathGraph(const CkuvPath &subject, const CkuvPath &clip)
        : m_buf(takeGraphBuffers()), m_points(m_buf->points), m_segments(m_buf->segments),
          m_curves(m_buf->curves), m_splits(m_buf->splits), m_joins(m_buf->joins), m_rep(m_buf->rep),
          m_vertices(m_buf->vertices), m_edges(m_buf->edges)
    {
        const std::size_t elements = std::size_t(subject.elementCount()) + std::size_t(clip.elementCount());
        m_points.reserve(elements + 2);
        m_segments.reserve(elements + 2);
        addPath(subject, 0);
        addPath(clip, 1);
        m_pathPoints = int(m_points.size());
        double scale = 1;
        for (const Point &p : m_points) {
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
                m_finite = false;
                return;
            }
            scale = std::max(scale, std::max(std::fabs(p.x), std::fabs(p.y)));
        }
        m_eps = scale * 1e-11;
        m_leaf = scale * 1e-10;
    }

    ~PathGraph() { giveBackGraphBuffers(m_buf); }
    PathGraph(const PathGraph &) = delete;
    PathGraph &operator=(const PathGraph &) = delete;

    bool isFinite() const { return m_finite; }

    // True as soon as a subject segment touches or crosses a clip segment.
    bool hasIntersections()
    {
        bool found = false;
        forOverlappingPairs([&](int s, int t) {
            if (m_segments[std::size_t(s)].path == m_segments[std::size_t(t)].path)
                return false;
            found = touches(s, t);
            return found;
        });
        return found;
    }

    void build()
    {
        forOverlappingPairs([&](int s, int t) {
            intersectPair(s, t);
            return false;
        });
        mergePoints();
        cutMovedLines();
        addEdges();
        mergeCoincidentEdges();
    }

    void decide(int masks[2], CkuvPathClipper::Operation op)
    {
        m_masks[0] = masks[0];
        m_masks[1] = masks[1];
        m_op = op;
        decidePass(0);
        decidePass(1);
    }

    CkuvPath toPath() const;

private:
    bool isFlatLoop(const std::vector<PD::Element> &loop) const;
    void addPath(const CkuvPath &path, int index);
    int addPoint(double x, double y)
    {
        m_points.push_back(Point{x, y});
        return int(m_points.size()) - 1;
    }
    void addSegment(int p1, int p2, int path, int curve);

    template <typename F>
    void forOverlappingPairs(F pair);
    bool touches(int s, int t);
    void intersectPair(int s, int t);
    // Point q lies inside line segment s: cut s there. The quick rejections
    // are inline: most pairs are neighbours on one outline.
    __attribute__((always_inline)) bool splitAtEndpoint(int s, int q)
    {
        const Segment &g = m_segments[std::size_t(s)];
        if (q == g.p1 || q == g.p2)
            return false;
        const Point &p = m_points[std::size_t(q)];
        // A point within eps of the segment lies within eps of its box, give
        // or take rounding far below eps.
        const double margin = 2 * m_eps;
        if (p.x < g.left - margin || p.x > g.right + margin || p.y < g.top - margin || p.y > g.bottom + margin)
            return false;
        return splitInside(s, q);
    }
    bool splitInside(int s, int q);
    void curveHits(const CkuvBezier &a, const CkuvBezier &b, std::vector<CurveHit> *hits) const;
    bool onCurve(const CkuvBezier &c, const Point &p, double tol, double *t) const;
    bool alongOneCourse(int s, int t, const CkuvBezier &ca, const CkuvBezier &cb);
    void intersectCurves(const CkuvBezier &a, double a0, double a1, const CkuvBezier &b, double b0, double b1,
                         int depth, int *budget, std::vector<CurveHit> *hits) const;
    void parallelHits(const Point &p1, const Point &p2, double a0, double a1, const Point &q1, const Point &q2,
                      double b0, double b1, std::vector<CurveHit> *hits) const;
    CkuvBezier segmentCurve(int s) const
    {
        const Segment &g = m_segments[std::size_t(s)];
        return g.curve >= 0 ? m_curves[std::size_t(g.curve)]
                            : lineAsCurve(m_points[std::size_t(g.p1)], m_points[std::size_t(g.p2)]);
    }
    // Both control points lie on the chord within the leaf tolerance.
    bool isFlat(const CkuvBezier &c) const
    {
        const double dx = c.x4 - c.x1, dy = c.y4 - c.y1, len2 = dx * dx + dy * dy;
        const double ex[2] = {c.x2 - c.x1, c.x3 - c.x1}, ey[2] = {c.y2 - c.y1, c.y3 - c.y1};
        for (int i = 0; i < 2; ++i) {
            if (len2 == 0) {
                if (std::fabs(ex[i]) > m_leaf || std::fabs(ey[i]) > m_leaf)
                    return false;
                continue;
            }
            const double cross = ex[i] * dy - ey[i] * dx, dot = ex[i] * dx + ey[i] * dy;
            const double len = std::sqrt(len2);
            if (std::fabs(cross) > m_leaf * len || dot < -m_leaf * len || dot > len2 + m_leaf * len)
                return false;
        }
        return true;
    }
    // All control points of c lie clearly on one side of the chord of line.
    bool oneSide(const CkuvBezier &line, const CkuvBezier &c) const
    {
        const double dx = line.x4 - line.x1, dy = line.y4 - line.y1, len = std::sqrt(dx * dx + dy * dy);
        if (len == 0)
            return false;
        const double xs[4] = {c.x1, c.x2, c.x3, c.x4}, ys[4] = {c.y1, c.y2, c.y3, c.y4};
        int above = 0, below = 0;
        for (int i = 0; i < 4; ++i) {
            const double d = ((xs[i] - line.x1) * dy - (ys[i] - line.y1) * dx) / len;
            above += d > 2 * m_leaf;
            below += d < -2 * m_leaf;
        }
        return above == 4 || below == 4;
    }
    // All control points of c lie clearly beyond the band that the control
    // points of curve span about its chord, all on one side.
    bool outsideBand(const CkuvBezier &curve, const CkuvBezier &c) const
    {
        const double dx = curve.x4 - curve.x1, dy = curve.y4 - curve.y1, len = std::sqrt(dx * dx + dy * dy);
        if (len == 0)
            return false;
        auto distance = [&](double x, double y) { return ((x - curve.x1) * dy - (y - curve.y1) * dx) / len; };
        const double d2 = distance(curve.x2, curve.y2), d3 = distance(curve.x3, curve.y3);
        const double lo = std::min(0.0, std::min(d2, d3)) - 2 * m_leaf;
        const double hi = std::max(0.0, std::max(d2, d3)) + 2 * m_leaf;
        const double xs[4] = {c.x1, c.x2, c.x3, c.x4}, ys[4] = {c.y1, c.y2, c.y3, c.y4};
        int above = 0, below = 0;
        for (int i = 0; i < 4; ++i) {
            const double d = distance(xs[i], ys[i]);
            above += d > hi;
            below += d < lo;
        }
        return above == 4 || below == 4;
    }
    bool near(const Point &a, const Point &b, double tol) const
    {
        return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol;
    }

    void mergePoints();
    void cutMovedLines();
    void addEdges();
    void mergeCoincidentEdges();
    void decidePass(int axis);
    double crossingAt(const Edge &e, int axis, double s) const;
    bool inside(int wa, int wb) const
    {
        const bool ia = (wa & m_masks[0]) != 0, ib = (wb & m_masks[1]) != 0;
        switch (m_op) {
        case CkuvPathClipper::Intersection: return ia && ib;
        case CkuvPathClipper::Subtraction: return ia && !ib;
        default: return ia || ib;
        }
    }
    CkuvBezier edgeCurve(const Edge &e) const { return pieceOf(m_curves[std::size_t(e.curve)], e.t0, e.t1); }

    bool m_finite = true;
    int m_pathPoints = 0; // the points of the paths; crossings follow them
    double m_eps = 1e-11;
    double m_leaf = 1e-10;
    int m_masks[2] = {1, 1};
    CkuvPathClipper::Operation m_op = CkuvPathClipper::Union;
    GraphBuffers *m_buf;
    std::vector<Point> &m_points;
    std::vector<Segment> &m_segments;
    std::vector<CkuvBezier> &m_curves;
    std::vector<Split> &m_splits;
    std::vector<std::pair<int, int>> &m_joins;
    std::vector<int> &m_rep; // point -> vertex
    std::vector<Point> &m_vertices;
    std::vector<Edge> &m_edges;
};

void PathGraph::addSegment(int p1, int p2, int path, int curve)
{
    Segment &s = grow(m_segments);
    s.p1 = p1;
    s.p2 = p2;
    s.path = path;
    s.curve = curve;
    if (curve >= 0) {
        controlBox(m_curves[std::size_t(curve)], &s.left, &s.top, &s.right, &s.bottom);
    } else {
        const Point &a = m_points[std::size_t(p1)], &b = m_points[std::size_t(p2)];
        s.left = std::min(a.x, b.x);
        s.right = std::max(a.x, b.x);
        s.top = std::min(a.y, b.y);
        s.bottom = std::max(a.y, b.y);
    }
}

void PathGraph::addPath(const CkuvPath &path, int index)
{
    int start = -1, last = -1;
    const int n = path.elementCount();
    for (int i = 0; i < n; ++i) {
        const CkuvPath::Element &e = path.elementAt(i);
        if (e.type == PD::MoveToElement || last < 0) {
            if (start >= 0 && last != start)
                addSegment(last, start, index, -1);
            start = last = addPoint(e.x, e.y);
            if (e.type == PD::MoveToElement)
                continue;
        }
        if (e.type == PD::LineToElement) {
            const int p = addPoint(e.x, e.y);
            addSegment(last, p, index, -1);
            last = p;
        } else if (e.type == PD::CurveToElement && i + 2 < n) {
            const CkuvPath::Element &c2 = path.elementAt(i + 1), &end = path.elementAt(i + 2);
            const Point &s = m_points[std::size_t(last)];
            CkuvBezier b = CkuvBezier::fromPoints(CkuvPointF(s.x, s.y), e.point(), c2.point(), end.point());
            // Cut where x or y is stationary: every piece is monotonic in
            // both, cannot cross itself and meets a scan line at most once.
            double ts[6] = {0, 0, 0, 0, 0, 1};
            int n = 1;
            n += b.stationaryYPoints(ts[n], ts[n + 1]);
            n += swappedAxes(b).stationaryYPoints(ts[n], ts[n + 1]);
            ts[n] = 1;
            for (int k = 2; k < n; ++k) { // at most four values
                for (int j = k; j > 1 && ts[j] < ts[j - 1]; --j)
                    std::swap(ts[j], ts[j - 1]);
            }
            for (int k = 0; k < n; ++k) {
                if (!(ts[k + 1] > ts[k]))
                    continue;
                CkuvBezier piece = pieceOf(b, ts[k], ts[k + 1]);
                const int p = k + 1 == n ? addPoint(end.x, end.y) : addPoint(piece.x4, piece.y4);
                const Point &from = m_points[std::size_t(last)], &to = m_points[std::size_t(p)];
                piece.x1 = from.x;
                piece.y1 = from.y;
                piece.x4 = to.x;
                piece.y4 = to.y;
                m_curves.push_back(piece);
                addSegment(last, p, index, int(m_curves.size()) - 1);
                last = p;
            }
            i += 2;
        }
    }
    if (start >= 0 && last != start)
        addSegment(last, start, index, -1);
}

// Calls pair(s, t) for every two segments whose boxes overlap (sweep over x);
// stops when it answers true.
template <typename F>
void PathGraph::forOverlappingPairs(F pair)
{
    std::vector<std::pair<double, int>> &order = m_buf->order;
    order.resize(m_segments.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = std::make_pair(m_segments[i].left, int(i));
    sortByValue(order, *m_buf);
    std::vector<int> &active = m_buf->active, &met = m_buf->met;
    active.clear();
    for (const auto &entry : order) {
        const int s = entry.second;
        const Segment &g = m_segments[std::size_t(s)];
        // Which boxes still reach g and which of them meet it, gathered
        // without branches (the tests go either way at random); the pairs
        // are then called in the same order.
        met.resize(active.size());
        const double reach = g.left - m_eps, below = g.bottom + m_eps;
        std::size_t kept = 0, meeting = 0;
        for (std::size_t i = 0; i < active.size(); ++i) {
            const int a = active[i];
            const Segment &h = m_segments[std::size_t(a)];
            const bool stays = !(h.right < reach);
            active[kept] = a;
            kept += stays;
            met[meeting] = a;
            meeting += stays & (h.top <= below) & (g.top <= h.bottom + m_eps);
        }
        active.resize(kept);
        for (std::size_t i = 0; i < meeting; ++i) {
            if (pair(met[i], s))
                return;
        }
        active.push_back(s);
    }
}

bool PathGraph::touches(int s, int t)
{
    const Segment &g = m_segments[std::size_t(s)], &h = m_segments[std::size_t(t)];
    if (g.curve < 0 && h.curve < 0) {
        const Point &a1 = m_points[std::size_t(g.p1)], &a2 = m_points[std::size_t(g.p2)];
        const Point &b1 = m_points[std::size_t(h.p1)], &b2 = m_points[std::size_t(h.p2)];
        auto onSegment = [this](const Point &q, const Point &p1, const Point &p2) {
            const double dx = p2.x - p1.x, dy = p2.y - p1.y, l2 = dx * dx + dy * dy;
            double t = l2 > 0 ? ((q.x - p1.x) * dx + (q.y - p1.y) * dy) / l2 : 0;
            t = std::max(0.0, std::min(1.0, t));
            return near(q, Point{p1.x + t * dx, p1.y + t * dy}, m_eps);
        };
        if (onSegment(b1, a1, a2) || onSegment(b2, a1, a2) || onSegment(a1, b1, b2) || onSegment(a2, b1, b2))
            return true;
        double u, v;
        return lineParams(a1, a2, b1, b2, &u, &v) && u >= 0 && u <= 1 && v >= 0 && v <= 1;
    }
    std::vector<CurveHit> &hits = m_buf->hits;
    curveHits(segmentCurve(s), segmentCurve(t), &hits);
    return !hits.empty();
}

// Point q, within reach of line segment s's box, lies inside s: cut s there.
bool PathGraph::splitInside(int s, int q)
{
    const Segment &g = m_segments[std::size_t(s)];
    const Point &a = m_points[std::size_t(g.p1)], &b = m_points[std::size_t(g.p2)], &p = m_points[std::size_t(q)];
    const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
    if (l2 == 0)
        return false;
    const double l = std::sqrt(l2);
    const double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2;
    if (t * l <= m_eps || (1 - t) * l <= m_eps)
        return false;
    if (!near(p, Point{a.x + t * dx, a.y + t * dy}, m_eps))
        return false;
    m_splits.push_back(Split{s, t, q});
    return true;
}

void PathGraph::intersectPair(int s, int t)
{
    // Cutting adds points and cuts, never segments: g and h stay put.
    const Segment &g = m_segments[std::size_t(s)], &h = m_segments[std::size_t(t)];
    if (g.curve < 0 && h.curve < 0) {
        bool touched = splitAtEndpoint(s, h.p1);
        touched |= splitAtEndpoint(s, h.p2);
        touched |= splitAtEndpoint(t, g.p1);
        touched |= splitAtEndpoint(t, g.p2);
        if (touched)
            return;
        const Point a1 = m_points[std::size_t(g.p1)], a2 = m_points[std::size_t(g.p2)];
        const Point b1 = m_points[std::size_t(h.p1)], b2 = m_points[std::size_t(h.p2)];
        const double la = std::hypot(a2.x - a1.x, a2.y - a1.y), lb = std::hypot(b2.x - b1.x, b2.y - b1.y);
        if (la == 0 || lb == 0)
            return;
        double u, v;
        const double cross = (a2.x - a1.x) * (b2.y - b1.y) - (a2.y - a1.y) * (b2.x - b1.x);
        if (std::fabs(cross) <= shallowSine * la * lb) {
            // No end lies on the other (those cut above): lines along one
            // course do not cross.
            if (shallowMeeting(a1, a2, la, b1, b2, m_eps, &u, &v) != ShallowCrossing)
                return;
        } else if (!lineParams(a1, a2, b1, b2, &u, &v)) {
            return;
        }
        if (u <= 0 || u >= 1 || v <= 0 || v >= 1)
            return;
        // A crossing is one place on both.
        const Point onA{a1.x + u * (a2.x - a1.x), a1.y + u * (a2.y - a1.y)};
        if (!near(onA, Point{b1.x + v * (b2.x - b1.x), b1.y + v * (b2.y - b1.y)}, 100 * m_leaf))
            return;
        // A crossing within eps of an end is that end: the segment is not
        // cut there, the other one is cut at that end, and two such ends are
        // one vertex. Dropping it would leave two segments crossing with no
        // vertex in common where the ends lie just beyond the merge distance
        // of each other.
        const int endA = u * la <= m_eps ? g.p1 : (1 - u) * la <= m_eps ? g.p2 : -1;
        const int endB = v * lb <= m_eps ? h.p1 : (1 - v) * lb <= m_eps ? h.p2 : -1;
        if (endA >= 0 && endB >= 0) {
            if (endA != endB)
                m_joins.emplace_back(endA, endB);
            return;
        }
        if (endA >= 0 || endB >= 0) {
            m_splits.push_back(endA >= 0 ? Split{t, v, endA} : Split{s, u, endB});
            return;
        }
        const int p = addPoint(onA.x, onA.y);
        m_splits.push_back(Split{s, u, p});
        m_splits.push_back(Split{t, v, p});
        return;
    }

    const CkuvBezier ca = segmentCurve(s), cb = segmentCurve(t);
    // The same curve twice (either way round, up to rounding) has nothing to
    // cut: its pieces
    // merge as coinciding edges. Searching it for crossings would spend the
    // whole budget on every such pair, and a path that repeats one curve a
    // hundred times has thousands of them.
    if (g.curve >= 0 && h.curve >= 0 && (sameCurve(ca, cb, m_eps) || sameCurve(ca, reversed(cb), m_eps)))
        return;
    if (alongOneCourse(s, t, ca, cb))
        return;
    std::vector<CurveHit> &hits = m_buf->hits;
    curveHits(ca, cb, &hits);
    std::sort(hits.begin(), hits.end(), [](const CurveHit &x, const CurveHit &y) { return x.ta < y.ta; });
    // Two cubics cross at most nine times; more hits mean that they run
    // together for a stretch: its two ends are the cuts that matter, and the
    // pieces between them merge as coinciding edges.
    std::size_t distinct = 0;
    for (std::size_t i = 0; i < hits.size(); ++i) {
        if (distinct == 0 || std::fabs(hits[i].ta - hits[distinct - 1].ta) >= 1e-8 ||
            std::fabs(hits[i].tb - hits[distinct - 1].tb) >= 1e-8)
            hits[distinct++] = hits[i];
    }
    hits.resize(distinct);
    if (hits.size() > 9)
        hits.erase(hits.begin() + 1, hits.end() - 1);
    const double tol = 100 * m_leaf;
    const Point ends[4] = {m_points[std::size_t(g.p1)], m_points[std::size_t(g.p2)], m_points[std::size_t(h.p1)],
                           m_points[std::size_t(h.p2)]};
    const int endIndex[4] = {g.p1, g.p2, h.p1, h.p2};
    for (CurveHit hit : hits) {
        // The chord's fraction is not a curve's parameter: find the crossing
        // on each curved (monotonic) piece.
        if (g.curve >= 0)
            hit.ta = parameterOf(ca, hit.a0, hit.a1, hit.x, hit.y);
        if (h.curve >= 0)
            hit.tb = parameterOf(cb, hit.b0, hit.b1, hit.x, hit.y);
        // The chords only estimate a crossing: it is settled on the curves
        // themselves, so that a crossing found again through another
        // outline along the same course (a shared or overlapping edge, a
        // shape in both paths) lands in the same vertex. A line is cut where
        // the curve meets it. (Pieces along one line meet at the end of one
        // that lies on the other: that place stands.)
        if (!hit.along && g.curve >= 0 && h.curve >= 0)
            refineCrossing(ca, hit.a0, hit.a1, &hit.ta, cb, hit.b0, hit.b1, &hit.tb);
        else if (!hit.along && g.curve < 0)
            hit.tb = lineCrossingOf(cb, hit.b0, hit.b1, ends[0], ends[1], hit.tb);
        else if (!hit.along)
            hit.ta = lineCrossingOf(ca, hit.a0, hit.a1, ends[2], ends[3], hit.ta);
        CkuvPointF pa = ca.pointAt(hit.ta), pb = cb.pointAt(hit.tb);
        // The chords' search reaches a little beyond a line's ends: where
        // the curve meets the line's course there, beyond the crossing
        // tolerance of its end, the two do not meet at all.
        auto onLine = [&](const Point &from, const Point &to, const CkuvPointF &at, double *t) {
            *t = projectOnto(from, to, Point{at.x(), at.y()});
            return near(Point{at.x(), at.y()}, Point{from.x + *t * (to.x - from.x), from.y + *t * (to.y - from.y)},
                        tol);
        };
        if (!hit.along && g.curve < 0) {
            pa = pb;
            if (!onLine(ends[0], ends[1], pb, &hit.ta))
                continue;
        } else if (!hit.along && h.curve < 0) {
            pb = pa;
            if (!onLine(ends[2], ends[3], pa, &hit.tb))
                continue;
        }
        const Point p{pa.x(), pa.y()}, q{pb.x(), pb.y()};
        int atA = -1, atB = -1;
        for (int k = 0; k < 2; ++k) {
            if (near(p, ends[k], tol))
                atA = k;
            if (near(q, ends[2 + k], tol))
                atB = 2 + k;
        }
        if (atA >= 0 && atB >= 0) {
            // A crossing at an end of both: those ends are one place.
            if (endIndex[atA] != endIndex[atB] && near(ends[atA], ends[atB], tol))
                m_joins.emplace_back(endIndex[atA], endIndex[atB]);
            continue;
        }
        if (atA >= 0) {
            if (!near(ends[atA], q, tol))
                continue;
            m_splits.push_back(Split{t, hit.tb, endIndex[atA]});
        } else if (atB >= 0) {
            if (!near(ends[atB], p, tol))
                continue;
            m_splits.push_back(Split{s, hit.ta, endIndex[atB]});
        } else {
            // A crossing is one place on both: never cut one of them where
            // it does not pass.
            if (!near(p, q, tol))
                continue;
            const int k = addPoint(p.x, p.y);
            m_splits.push_back(Split{s, hit.ta, k});
            m_splits.push_back(Split{t, hit.tb, k});
        }
    }
}

// Where p lies within tol of curve piece c (monotonic in x and y), with
// *t its parameter there: the place of c level with p in x or in y,
// whichever is nearer (along a steep stretch x finds it poorly, along a flat
// one y).
bool PathGraph::onCurve(const CkuvBezier &c, const Point &p, double tol, double *t) const
{
    double l, top, r, b;
    controlBox(c, &l, &top, &r, &b);
    if (p.x < l - tol || p.x > r + tol || p.y < top - tol || p.y > b + tol)
        return false;
    double best = tol;
    bool found = false;
    for (const bool alongX : {true, false}) {
        const double c0 = curveCoord(c, 0, alongX), c1 = curveCoord(c, 1, alongX), target = alongX ? p.x : p.y;
        if (c0 == c1 || target < std::min(c0, c1) || target > std::max(c0, c1))
            continue;
        const double u = solveMonotone(c, 0, 1, alongX, target);
        const CkuvPointF q = c.pointAt(u);
        const double d = std::max(std::fabs(q.x() - p.x), std::fabs(q.y() - p.y));
        if (d <= best) {
            best = d;
            *t = u;
            found = true;
        }
    }
    return found;
}

// Whether pieces s and t (a curve at least) run along one course, within the
// crossing tolerance of each other, between two places where an end of one
// lies on the other; if so, they are cut at those ends and nothing more, and
// their pieces between merge as coinciding edges. (Both are monotonic in x
// and y, so they meet nowhere beyond that stretch.) Crossings searched for
// along such a stretch come and go with rounding: at an angle of 1e-10 the
// chords of both stay within reach of each other for its whole length, and
// a crossing missed there left an end of one beside the other, unjoined.
bool PathGraph::alongOneCourse(int s, int t, const CkuvBezier &ca, const CkuvBezier &cb)
{
    const Segment &g = m_segments[std::size_t(s)], &h = m_segments[std::size_t(t)];
    const double tol = 100 * m_leaf;
    const int endIndex[4] = {g.p1, g.p2, h.p1, h.p2};
    // A place where the pieces meet at an end: its parameters on both, the
    // cut it makes in the other piece (none where it is an end of both) and
    // the end of the other piece it is one vertex with.
    struct Meeting {
        Point at;
        double ta, tb;
        int point, cut, join;
        double tc;
    };
    Meeting meetings[4];
    int count = 0;
    for (int k = 0; k < 4; ++k) {
        const bool ofA = k < 2;
        const Point &p = m_points[std::size_t(endIndex[k])];
        const double own = k % 2;
        Meeting m{p, ofA ? own : 0, ofA ? 0 : own, endIndex[k], -1, -1, 0};
        const int first = ofA ? 2 : 0;
        bool atEnd = false;
        for (int e = first; e < first + 2 && !atEnd; ++e) {
            if (!near(p, m_points[std::size_t(endIndex[e])], tol))
                continue;
            atEnd = true;
            (ofA ? m.tb : m.ta) = e % 2;
            m.join = endIndex[e] != endIndex[k] ? endIndex[e] : -1;
        }
        if (!atEnd) {
            double u;
            if (!onCurve(ofA ? cb : ca, p, tol, &u))
                continue;
            (ofA ? m.tb : m.ta) = u;
            m.cut = ofA ? t : s;
            m.tc = u;
        }
        bool seen = false;
        for (int i = 0; i < count && !seen; ++i)
            seen = near(meetings[i].at, p, tol);
        if (!seen)
            meetings[count++] = m;
    }
    if (count < 2)
        return false;
    // The two meetings farthest apart bound the stretch.
    int m0 = 0, m1 = 1;
    double far = -1;
    for (int i = 0; i < count; ++i) {
        for (int j = i + 1; j < count; ++j) {
            const double d = std::hypot(meetings[i].at.x - meetings[j].at.x, meetings[i].at.y - meetings[j].at.y);
            if (d > far) {
                far = d;
                m0 = i;
                m1 = j;
            }
        }
    }
    // Each piece stays on the other between them (two cubics that agree at
    // five places within the tolerance stay close between).
    for (const double f : {0.25, 0.5, 0.75}) {
        double u;
        const CkuvPointF pa = ca.pointAt(meetings[m0].ta + f * (meetings[m1].ta - meetings[m0].ta));
        const CkuvPointF pb = cb.pointAt(meetings[m0].tb + f * (meetings[m1].tb - meetings[m0].tb));
        if (!onCurve(cb, Point{pa.x(), pa.y()}, tol, &u) || !onCurve(ca, Point{pb.x(), pb.y()}, tol, &u))
            return false;
    }
    for (int i = 0; i < count; ++i) {
        const Meeting &m = meetings[i];
        if (m.cut >= 0)
            m_splits.push_back(Split{m.cut, m.tc, m.point});
        if (m.join >= 0)
            m_joins.emplace_back(m.point, m.join);
    }
    return true;
}

// Curves that run together for a stretch give hit after hit and are left at
// the first budget. Curves that cross at a tiny angle stay within reach of
// each other over a long stretch without a hit (at 1e-8 rad some ten units
// for every 1e-7 of tolerance), and are searched on with a larger one.
void PathGraph::curveHits(const CkuvBezier &a, const CkuvBezier &b, std::vector<CurveHit> *hits) const
{
    for (int budget : {20000, 400000}) {
        hits->clear();
        intersectCurves(a, 0, 1, b, 0, 1, 0, &budget, hits);
        if (budget >= 0 || hits->size() > 9)
            return;
    }
}

// Subdivides both curves while their control boxes overlap; tiny pieces are
// taken as their chords. The budget bounds the work on coinciding curves.
void PathGraph::intersectCurves(const CkuvBezier &a, double a0, double a1, const CkuvBezier &b, double b0, double b1,
                                int depth, int *budget, std::vector<CurveHit> *hits) const
{
    if (--*budget < 0)
        return;
    double al, at, ar, ab, bl, bt, br, bb;
    controlBox(a, &al, &at, &ar, &ab);
    controlBox(b, &bl, &bt, &br, &bb);
    if (ar < bl - m_eps || br < al - m_eps || ab < bt - m_eps || bb < at - m_eps)
        return;
    const bool flatA = isFlat(a), flatB = isFlat(b);
    // A straight piece is a line: the other piece must reach both sides of it.
    if ((flatA && oneSide(a, b)) || (flatB && oneSide(b, a)))
        return;
    // A curved piece lies within the band its control points span about its
    // chord: the other piece must reach into that band. Without this, two
    // curves that run close together for a stretch (such as two that leave
    // a shared vertex along one tangent) keep overlapping boxes down to
    // pieces smaller than their distance, and use up the budget before a
    // crossing elsewhere on them is found.
    if ((!flatA && outsideBand(a, b)) || (!flatB && outsideBand(b, a)))
        return;
    if ((flatA && flatB) || depth > 90) {
        const Point p1{a.x1, a.y1}, p2{a.x4, a.y4}, q1{b.x1, b.y1}, q2{b.x4, b.y4};
        double u = 0.5, v = 0.5;
        if (!lineParams(p1, p2, q1, q2, &u, &v)) {
            parallelHits(p1, p2, a0, a1, q1, q2, b0, b1, hits);
            return;
        }
        const double slack = 1e-6;
        if (u < -slack || u > 1 + slack || v < -slack || v > 1 + slack)
            return;
        u = std::max(0.0, std::min(1.0, u));
        v = std::max(0.0, std::min(1.0, v));
        const double px = p1.x + u * (p2.x - p1.x), py = p1.y + u * (p2.y - p1.y);
        hits->push_back(CurveHit{a0 + u * (a1 - a0), b0 + v * (b1 - b0), a0, a1, b0, b1, px, py, false});
        return;
    }
    CkuvBezier x, y;
    if (!flatA && (flatB || std::max(ar - al, ab - at) >= std::max(br - bl, bb - bt))) {
        a.split(&x, &y);
        const double am = (a0 + a1) / 2;
        intersectCurves(x, a0, am, b, b0, b1, depth + 1, budget, hits);
        intersectCurves(y, am, a1, b, b0, b1, depth + 1, budget, hits);
    } else {
        b.split(&x, &y);
        const double bm = (b0 + b1) / 2;
        intersectCurves(a, a0, a1, x, b0, bm, depth + 1, budget, hits);
        intersectCurves(a, a0, a1, y, bm, b1, depth + 1, budget, hits);
    }
}

// Two straight pieces with parallel chords meet only where they lie on one
// line: at each end of one that lies on the other (the ends of a stretch
// they share, or the point where they touch end to end). Each hit is a
// place on both pieces.
void PathGraph::parallelHits(const Point &p1, const Point &p2, double a0, double a1, const Point &q1, const Point &q2,
                             double b0, double b1, std::vector<CurveHit> *hits) const
{
    const double la = std::hypot(p2.x - p1.x, p2.y - p1.y), lb = std::hypot(q2.x - q1.x, q2.y - q1.y);
    if (la == 0 || lb == 0)
        return; // a point: it is an end of its piece, a vertex already
    auto offLine = [](const Point &s, const Point &e, double l, const Point &q) {
        return std::fabs((q.x - s.x) * (e.y - s.y) - (q.y - s.y) * (e.x - s.x)) / l;
    };
    if (offLine(p1, p2, la, q1) > m_leaf || offLine(p1, p2, la, q2) > m_leaf)
        return;
    auto along = [](const Point &s, const Point &e, double l, const Point &q) {
        return ((q.x - s.x) * (e.x - s.x) + (q.y - s.y) * (e.y - s.y)) / (l * l);
    };
    const double slack = 1e-6;
    for (int k = 0; k < 2; ++k) {
        const Point &q = k ? q2 : q1;
        const double f = along(p1, p2, la, q);
        if (f >= -slack && f <= 1 + slack)
            hits->push_back(CurveHit{a0 + std::max(0.0, std::min(1.0, f)) * (a1 - a0), k ? b1 : b0, a0, a1, b0, b1,
                                     q.x, q.y, true});
        const Point &p = k ? p2 : p1;
        const double g = along(q1, q2, lb, p);
        if (g >= -slack && g <= 1 + slack)
            hits->push_back(CurveHit{k ? a1 : a0, b0 + std::max(0.0, std::min(1.0, g)) * (b1 - b0), a0, a1, b0, b1,
                                     p.x, p.y, true});
    }
}

// Points that coincide, and points joined as one place, become one vertex.
void PathGraph::mergePoints()
{
    const std::size_t n = m_points.size();
    std::vector<int> &parent = m_buf->parent;
    parent.resize(n);
    std::iota(parent.begin(), parent.end(), 0);
    auto find = [&parent](int i) {
        while (parent[std::size_t(i)] != i) {
            parent[std::size_t(i)] = parent[std::size_t(parent[std::size_t(i)])];
            i = parent[std::size_t(i)];
        }
        return i;
    };
    auto unite = [&](int i, int j) {
        const int a = find(i), b = find(j);
        if (a != b)
            parent[std::size_t(std::max(a, b))] = std::min(a, b);
    };
    // Sweep in x; a run of points on one vertical line is left as soon as
    // the y values part, so columns of many points stay cheap.
    std::vector<PointKey> &keys = m_buf->keys;
    keys.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        keys[i] = PointKey{m_points[i].x, m_points[i].y, int(i)};
    bucketSort(keys, m_buf->keysSpare, m_buf->bucketStart, [](const PointKey &k) { return k.x; },
               [](const PointKey &a, const PointKey &b) { return a < b; });
    std::vector<std::size_t> &columnEnd = m_buf->columnEnd;
    columnEnd.assign(n + 1, n);
    for (std::size_t i = n; i-- > 0;)
        columnEnd[i] = i + 1 < n && keys[i + 1].x == keys[i].x ? columnEnd[i + 1] : i + 1;
    for (std::size_t i = 0; i < n; ++i) {
        const PointKey &p = keys[i];
        for (std::size_t j = i + 1; j < n;) {
            const PointKey &q = keys[j];
            if (q.x - p.x > m_eps)
                break;
            if (q.y - p.y > m_eps && q.x == p.x) {
                j = columnEnd[j];
                continue;
            }
            if (std::fabs(q.y - p.y) <= m_eps)
                unite(p.index, q.index);
            ++j;
        }
    }
    for (const std::pair<int, int> &join : m_joins)
        unite(join.first, join.second);
    // Joined ends lie up to the crossing tolerance apart, and joining moves
    // the edges at them that far. So does cutting a segment at an end of
    // another within that tolerance of its own end: that end is the same
    // place. A crossing of such an edge within that tolerance of the end
    // may then lie on the far side of another edge at the joined vertex,
    // folding the outline back on itself there: it is that vertex too.
    {
        std::vector<char> &joined = m_buf->joined;
        joined.assign(n, 0);
        for (const std::pair<int, int> &join : m_joins)
            joined[std::size_t(join.first)] = joined[std::size_t(join.second)] = 1;
        const double tol = 100 * m_leaf;
        for (const Split &cut : m_splits) {
            if (cut.point >= m_pathPoints) // a crossing, not an end
                continue;
            const Segment &g = m_segments[std::size_t(cut.segment)];
            for (const int end : {g.p1, g.p2}) {
                if (near(m_points[std::size_t(cut.point)], m_points[std::size_t(end)], tol)) {
                    unite(cut.point, end);
                    joined[std::size_t(cut.point)] = joined[std::size_t(end)] = 1;
                }
            }
        }
        for (const Split &cut : m_splits) {
            const Segment &g = m_segments[std::size_t(cut.segment)];
            for (const int end : {g.p1, g.p2}) {
                const Point &at = m_points[std::size_t(cut.point)];
                if (joined[std::size_t(end)] && near(at, m_points[std::size_t(end)], tol))
                    unite(cut.point, end);
            }
        }
    }
    m_rep.assign(n, -1);
    std::vector<int> &vertexOf = m_buf->vertexOf;
    vertexOf.assign(n, -1);
    for (std::size_t i = 0; i < n; ++i) {
        const int r = find(int(i));
        if (vertexOf[std::size_t(r)] < 0) {
            vertexOf[std::size_t(r)] = int(m_vertices.size());
            m_vertices.push_back(m_points[std::size_t(r)]);
        }
        m_rep[i] = vertexOf[std::size_t(r)];
    }
}

// Joining ends that lie beyond the merge distance of each other moves the
// lines at them by that much. A line that runs beside another outline to a
// tiny angle may then pass a vertex of it on the other side, crossing the
// edges there without a vertex in common, or within the merge distance: it
// is cut at that vertex, which it passes within the distance it moved.
void PathGraph::cutMovedLines()
{
    const std::vector<PointKey> &keys = m_buf->keys; // by x, from the merge
    const std::size_t count = m_segments.size();
    for (std::size_t s = 0; s < count; ++s) {
        const Segment &g = m_segments[s];
        const int ra = m_rep[std::size_t(g.p1)], rb = m_rep[std::size_t(g.p2)];
        if (g.curve >= 0 || ra == rb)
            continue;
        const Point &a = m_points[std::size_t(g.p1)], &b = m_points[std::size_t(g.p2)];
        const Point &na = m_vertices[std::size_t(ra)], &nb = m_vertices[std::size_t(rb)];
        const double moved = std::max(std::max(std::fabs(na.x - a.x), std::fabs(na.y - a.y)),
                                      std::max(std::fabs(nb.x - b.x), std::fabs(nb.y - b.y)));
        if (!(moved > m_eps))
            continue;
        const double dx = b.x - a.x, dy = b.y - a.y, l = std::hypot(dx, dy);
        const double ex = nb.x - na.x, ey = nb.y - na.y, nl = std::hypot(ex, ey);
        if (l == 0 || nl == 0)
            continue;
        const double reach = 2 * moved + m_eps;
        const double left = std::min(std::min(a.x, b.x), std::min(na.x, nb.x)) - reach;
        const double right = std::max(std::max(a.x, b.x), std::max(na.x, nb.x)) + reach;
        const double top = std::min(std::min(a.y, b.y), std::min(na.y, nb.y)) - reach;
        const double bottom = std::max(std::max(a.y, b.y), std::max(na.y, nb.y)) + reach;
        auto k = std::lower_bound(keys.begin(), keys.end(), left,
                                  [](const PointKey &key, double x) { return key.x < x; });
        for (; k != keys.end() && k->x <= right; ++k) {
            const int rq = m_rep[std::size_t(k->index)];
            if (k->y < top || k->y > bottom || rq == ra || rq == rb)
                continue;
            const Point &v = m_vertices[std::size_t(rq)];
            const double t = ((v.x - a.x) * dx + (v.y - a.y) * dy) / (l * l);
            if (t * l <= m_eps || (1 - t) * l <= m_eps)
                continue;
            const double before = ((k->x - a.x) * dy - (k->y - a.y) * dx) / l;
            const double after = ((v.x - na.x) * ey - (v.y - na.y) * ex) / nl;
            const bool flipped = (before < 0 && after > 0) || (before > 0 && after < 0);
            if (std::fabs(after) <= m_eps || (flipped && std::fabs(before) <= reach && std::fabs(after) <= reach))
                m_splits.push_back(Split{int(s), t, k->index});
        }
    }
}

void PathGraph::addEdges()
{
    std::sort(m_splits.begin(), m_splits.end(), [](const Split &a, const Split &b) {
        return a.segment < b.segment || (a.segment == b.segment && a.t < b.t);
    });
    // Each segment runs from its start over its cuts to its end; a piece
    // between two cuts on one vertex is left out.
    std::size_t k = 0;
    for (std::size_t s = 0; s < m_segments.size(); ++s) {
        const Segment &g = m_segments[s];
        double t0 = 0;
        int from = m_rep[std::size_t(g.p1)];
        for (;;) {
            const bool end = k == m_splits.size() || m_splits[k].segment != int(s);
            const double t1 = end ? 1 : m_splits[k].t;
            const int to = m_rep[std::size_t(end ? g.p2 : m_splits[k].point)];
            if (from != to) {
                Edge &e = grow(m_edges);
                e.v1 = from;
                e.v2 = to;
                e.a = g.path == 0 ? 1 : 0;
                e.b = g.path == 1 ? 1 : 0;
                e.curve = g.curve;
                e.t0 = t0;
                e.t1 = t1;
            }
            if (end)
                break;
            ++k;
            t0 = t1;
            from = to;
        }
    }
}

// Edges between the same two vertices along the same course become one edge
// carrying the windings of all.
void PathGraph::mergeCoincidentEdges()
{
    // Two edges share both vertices only where both vertices have three or
    // more edges, or where a vertex's only two edges both lead to the same
    // other vertex; only those edges are sorted.
    std::vector<int> &degree = m_buf->degree, &firstEdge = m_buf->firstEdge, &secondEdge = m_buf->secondEdge;
    degree.assign(m_vertices.size(), 0);
    firstEdge.assign(m_vertices.size(), -1);
    secondEdge.assign(m_vertices.size(), -1);
    for (std::size_t i = 0; i < m_edges.size(); ++i) {
        for (int v : {m_edges[i].v1, m_edges[i].v2}) {
            if (degree[std::size_t(v)]++ == 0)
                firstEdge[std::size_t(v)] = int(i);
            else
                secondEdge[std::size_t(v)] = int(i);
        }
    }
    auto pairKey = [this](int i) {
        const Edge &e = m_edges[std::size_t(i)];
        return (long long)std::min(e.v1, e.v2) << 32 | std::max(e.v1, e.v2);
    };
    auto twinAt = [&](int v, int i) {
        const int other = firstEdge[std::size_t(v)] == i ? secondEdge[std::size_t(v)] : firstEdge[std::size_t(v)];
        return degree[std::size_t(v)] == 2 && pairKey(other) == pairKey(i);
    };
    std::vector<std::pair<long long, int>> &keyed = m_buf->keyed;
    keyed.clear();
    for (std::size_t i = 0; i < m_edges.size(); ++i) {
        const int v1 = m_edges[i].v1, v2 = m_edges[i].v2;
        if ((degree[std::size_t(v1)] > 2 && degree[std::size_t(v2)] > 2) || twinAt(v1, int(i)) || twinAt(v2, int(i)))
            keyed.push_back(std::make_pair(pairKey(int(i)), int(i)));
    }
    std::sort(keyed.begin(), keyed.end());
    std::vector<int> &order = m_buf->edgeOrder;
    order.resize(keyed.size());
    for (std::size_t i = 0; i < keyed.size(); ++i)
        order[i] = keyed[i].second;
    auto key = [&keyed](std::size_t i) { return keyed[i].first; };
    // The point a fraction of the way along e's parameter.
    auto pointOf = [this](const Edge &e, double f) {
        if (e.curve < 0) {
            const Point &a = m_vertices[std::size_t(e.v1)], &b = m_vertices[std::size_t(e.v2)];
            return Point{a.x + f * (b.x - a.x), a.y + f * (b.y - a.y)};
        }
        const CkuvPointF p = m_curves[std::size_t(e.curve)].pointAt(e.t0 + f * (e.t1 - e.t0));
        return Point{p.x(), p.y()};
    };
    // Whether edge f passes through p. Edges are monotonic in x and y, so f
    // meets the scan line through p along its longer extent once. Points are
    // compared by place, not by parameter: two curves can run the same course
    // at different speeds (a curve that goes out and comes back on itself).
    auto passesThrough = [this](const Edge &f, const Point &p) {
        const Point &a = m_vertices[std::size_t(f.v1)], &b = m_vertices[std::size_t(f.v2)];
        const int axis = std::fabs(b.y - a.y) >= std::fabs(b.x - a.x) ? 0 : 1;
        const double lo = std::min(coord(a, axis), coord(b, axis)), hi = std::max(coord(a, axis), coord(b, axis));
        const double s = coord(p, axis);
        if (hi == lo || s < lo - 100 * m_leaf || s > hi + 100 * m_leaf)
            return false;
        const double at = crossingAt(f, axis, std::max(lo, std::min(hi, s)));
        return std::fabs(at - across(p, axis)) <= 100 * m_leaf;
    };
    // Two places along e, so that a curve merely crossing e at one of them
    // is not taken for e.
    auto coincide = [&](const Edge &e, const Edge &f) {
        return passesThrough(f, pointOf(e, 1.0 / 3)) && passesThrough(f, pointOf(e, 2.0 / 3));
    };
    std::vector<char> &removed = m_buf->removed;
    removed.assign(m_edges.size(), 0);
    for (std::size_t i = 0; i < order.size();) {
        std::size_t j = i + 1;
        while (j < order.size() && key(j) == key(i))
            ++j;
        for (std::size_t x = i + 1; x < j; ++x) {
            Edge &e = m_edges[std::size_t(order[x])];
            for (std::size_t y = i; y < x; ++y) {
                Edge &f = m_edges[std::size_t(order[y])];
                if (removed[std::size_t(order[y])] || !coincide(e, f))
                    continue;
                const int sign = f.v1 == e.v1 ? 1 : -1;
                f.a += sign * e.a;
                f.b += sign * e.b;
                removed[std::size_t(order[x])] = 1;
                break;
            }
        }
        i = j;
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_edges.size(); ++i) {
        if (removed[i] || (m_edges[i].a == 0 && m_edges[i].b == 0))
            continue;
        if (kept != i)
            m_edges[kept] = m_edges[i];
        ++kept;
    }
    m_edges.resize(kept);
}

// Where edge e crosses the scan line at s (of the swept axis).
double PathGraph::crossingAt(const Edge &e, int axis, double s) const
{
    const Point &p = m_vertices[std::size_t(e.v1)], &q = m_vertices[std::size_t(e.v2)];
    const double sp = coord(p, axis), sq = coord(q, axis);
    if (e.curve < 0)
        return across(p, axis) + (s - sp) * (across(q, axis) - across(p, axis)) / (sq - sp);
    const CkuvBezier &c = m_curves[std::size_t(e.curve)];
    return curveCoord(c, solveMonotone(c, e.t0, e.t1, axis == 1, s), axis != 1);
}

// Decides the edges with an extent along the swept axis (y in pass 0, x in
// pass 1): each is decided on the scan line in the middle of the widest gap
// between vertex coordinates it spans, from the windings left of it.
void PathGraph::decidePass(int axis)
{
    if (std::all_of(m_edges.begin(), m_edges.end(), [](const Edge &e) { return e.decided; }))
        return;
    // The distinct vertex coordinates along the axis (coordinates within eps
    // of the least of a run count as one: the two ends of an edge longer than
    // eps along the axis never share one), and each vertex's place.
    std::vector<std::pair<double, int>> &byCoord = m_buf->order;
    byCoord.resize(m_vertices.size());
    for (std::size_t i = 0; i < byCoord.size(); ++i)
        byCoord[i] = std::make_pair(coord(m_vertices[i], axis), int(i));
    sortByValue(byCoord, *m_buf);
    std::vector<double> &vals = m_buf->vals, &highs = m_buf->highs;
    vals.clear();
    highs.clear();
    std::vector<int> &place = m_buf->place;
    place.resize(m_vertices.size());
    vals.reserve(m_vertices.size());
    for (const auto &entry : byCoord) {
        const int v = entry.second;
        const double c = entry.first;
        if (vals.empty() || c - vals.back() > m_eps) {
            vals.push_back(c);
            highs.push_back(c);
        }
        highs.back() = c;
        place[std::size_t(v)] = int(vals.size()) - 1;
    }
    if (vals.size() < 2)
        return;
    // A gap runs from the greatest coordinate of one run to the least of the
    // next: its scan line passes every vertex on the side of its place, so
    // that every edge across the gap crosses it.
    std::vector<double> &width = m_buf->width;
    width.resize(vals.size() - 1);
    for (std::size_t g = 0; g + 1 < vals.size(); ++g)
        width[g] = vals[g + 1] - highs[g];
    // Every edge across a gap, with what its crossing of a scan line needs
    // stored beside it.
    std::vector<Span> &spans = m_buf->spans;
    spans.clear();
    std::vector<char> &wanted = m_buf->wantedGap;
    wanted.assign(vals.size(), 0);
    for (std::size_t i = 0; i < m_edges.size(); ++i) {
        Edge &e = m_edges[i];
        int lo = place[std::size_t(e.v1)], hi = place[std::size_t(e.v2)];
        if (lo > hi)
            std::swap(lo, hi);
        if (lo == hi)
            continue;
        const Point &p = m_vertices[std::size_t(e.v1)], &q = m_vertices[std::size_t(e.v2)];
        Span &span = grow(spans);
        span.lo = lo;
        span.hi = hi;
        span.edge = int(i);
        span.gap = -1;
        span.coord = coord(p, axis);
        span.across = across(p, axis);
        span.acrossSpan = across(q, axis) - across(p, axis);
        span.coordSpan = coord(q, axis) - coord(p, axis);
        span.a = e.a;
        span.b = e.b;
        span.dir = coord(q, axis) > coord(p, axis) ? 1 : -1;
        span.line = e.curve < 0;
        if (!e.decided) {
            int best = lo;
            double widest = width[std::size_t(lo)];
            for (int g = lo + 1; g < hi; ++g) {
                const double w = width[std::size_t(g)];
                best = w > widest ? g : best;
                widest = std::max(w, widest);
            }
            span.gap = best;
            wanted[std::size_t(best)] = 1;
        }
    }
    // Ordered by the first gap they cross: sorted by counting.
    std::vector<int> &start = m_buf->gapStart;
    countStarts(start, vals.size(), spans, [](const Span &x) { return x.lo; });
    std::vector<int> &byLo = m_buf->indices;
    byLo.resize(spans.size());
    for (std::size_t i = 0; i < spans.size(); ++i)
        byLo[std::size_t(start[std::size_t(spans[i].lo)]++)] = int(i);

    std::vector<int> &active = m_buf->active;
    active.clear();
    std::vector<Crossing> &crossings = m_buf->crossings;
    std::size_t next = 0;
    for (std::size_t gap = 0; gap + 1 < vals.size(); ++gap) {
        if (!wanted[gap])
            continue;
        const int g = int(gap);
        for (; next < byLo.size() && spans[std::size_t(byLo[next])].lo <= g; ++next)
            active.push_back(byLo[next]);
        std::size_t kept = 0;
        for (int sp : active) {
            active[kept] = sp;
            kept += spans[std::size_t(sp)].hi > g;
        }
        active.resize(kept);

        const double s = (highs[gap] + vals[gap + 1]) / 2;
        auto decideSpan = [&](Span &x, int wa, int wb) {
            const bool before = inside(wa, wb);
            const bool after = inside(wa + x.dir * x.a, wb + x.dir * x.b);
            x.gap = -1;
            Edge &e = m_edges[std::size_t(x.edge)];
            e.decided = true;
            // The result runs with its inside on the far side of the scan
            // order; mirrored axes mirror that rule.
            e.state = before == after ? 0 : (after ? x.dir : -x.dir) * (axis == 0 ? 1 : -1);
        };
        auto positionOf = [&](const Span &x) {
            return x.line ? x.across + (s - x.coord) * x.acrossSpan / x.coordSpan
                          : crossingAt(m_edges[std::size_t(x.edge)], axis, s);
        };
        if (kept <= 16) {
            // The scan line's order is that of a stable sort by position
            // (what std::sort does with so few): an edge has left of it the
            // edges at a smaller position and those at its own that come
            // before it. Each edge to decide sums the windings of those,
            // which needs no sort and no branch that goes either way.
            double pos[16];
            int da[16], db[16];
            for (std::size_t i = 0; i < kept; ++i) {
                const Span &x = spans[std::size_t(active[i])];
                pos[i] = positionOf(x);
                da[i] = x.dir * x.a;
                db[i] = x.dir * x.b;
            }
            for (std::size_t i = 0; i < kept; ++i) {
                Span &x = spans[std::size_t(active[i])];
                if (x.gap != g)
                    continue;
                int wa = 0, wb = 0;
                for (std::size_t j = 0; j < kept; ++j) {
                    const int left = (pos[j] < pos[i]) | ((pos[j] == pos[i]) & (j < i));
                    wa += da[j] & -left;
                    wb += db[j] & -left;
                }
                decideSpan(x, wa, wb);
            }
            continue;
        }
        crossings.resize(kept);
        for (std::size_t i = 0; i < kept; ++i) {
            const int sp = active[i];
            Crossing &c = crossings[i];
            c.span = sp;
            c.pos = positionOf(spans[std::size_t(sp)]);
        }
        std::sort(crossings.begin(), crossings.end(),
                  [](const Crossing &a, const Crossing &b) { return a.pos < b.pos; });
        int wa = 0, wb = 0;
        for (const Crossing &c : crossings) {
            Span &x = spans[std::size_t(c.span)];
            if (x.gap == g)
                decideSpan(x, wa, wb);
            wa += x.dir * x.a;
            wb += x.dir * x.b;
        }
    }
}

CkuvPath PathGraph::toPath() const
{
    std::vector<Half> &halves = m_buf->halves;
    halves.clear();
    for (std::size_t i = 0; i < m_edges.size(); ++i) {
        const Edge &e = m_edges[i];
        if (e.state == 0)
            continue;
        const bool fw = e.state > 0;
        Half &h = grow(halves);
        h.edge = int(i);
        h.from = fw ? e.v1 : e.v2;
        h.to = fw ? e.v2 : e.v1;
        h.forward = fw;
    }
    std::vector<int> &first = m_buf->firstHalf;
    countStarts(first, m_vertices.size(), halves, [](const Half &h) { return h.from; });
    // The angles choose between two or more halves leaving one vertex; where
    // only one leaves, it is taken whatever they are.
    auto choice = [&first](int v) { return first[std::size_t(v) + 1] - first[std::size_t(v)] > 1; };
    for (Half &h : halves) {
        const bool out = choice(h.from), back = choice(h.to);
        h.out = h.back = 0;
        if (!out && !back)
            continue;
        const Edge &e = m_edges[std::size_t(h.edge)];
        const Point &a = m_vertices[std::size_t(h.from)], &b = m_vertices[std::size_t(h.to)];
        double ox = b.x - a.x, oy = b.y - a.y, bx = -ox, by = -oy;
        if (e.curve >= 0) {
            CkuvBezier c = edgeCurve(e);
            if (!h.forward)
                c = CkuvBezier::fromPoints(c.pt4(), c.pt3(), c.pt2(), c.pt1());
            const CkuvPointF tail[3] = {c.pt2(), c.pt3(), c.pt4()}, head[3] = {c.pt3(), c.pt2(), c.pt1()};
            for (const CkuvPointF &p : tail) {
                if (p.x() != c.x1 || p.y() != c.y1) {
                    ox = p.x() - c.x1;
                    oy = p.y() - c.y1;
                    break;
                }
            }
            for (const CkuvPointF &p : head) {
                if (p.x() != c.x4 || p.y() != c.y4) {
                    bx = p.x() - c.x4;
                    by = p.y() - c.y4;
                    break;
                }
            }
        }
        if (out)
            h.out = CkuvPathClipper::computeAngle(ox, oy);
        if (back)
            h.back = CkuvPathClipper::computeAngle(bx, by);
    }
    std::vector<int> &outgoing = m_buf->outgoing;
    outgoing.resize(halves.size());
    {
        std::vector<int> &fill = m_buf->fill;
        fill.assign(first.begin(), first.end() - 1);
        for (std::size_t i = 0; i < halves.size(); ++i)
            outgoing[std::size_t(fill[std::size_t(halves[i].from)]++)] = int(i);
    }

    CkuvPath path;
    std::vector<char> &used = m_buf->used;
    used.assign(halves.size(), 0);
    // Each loop is gathered as the elements the path would keep of it (a
    // line to a point fuzzily equal to the last is dropped, as the path
    // drops it), judged, and only then appended.
    std::vector<PD::Element> &loop = m_buf->loop;
    for (std::size_t start = 0; start < halves.size(); ++start) {
        if (used[start])
            continue;
        const Point &s = m_vertices[std::size_t(halves[start].from)];
        loop.clear();
        appendElement(loop, s.x, s.y, PD::MoveToElement);
        int cur = int(start);
        for (;;) {
            used[std::size_t(cur)] = 1;
            const Half &h = halves[std::size_t(cur)];
            const Point &to = m_vertices[std::size_t(h.to)];
            const Edge &e = m_edges[std::size_t(h.edge)];
            const PD::Element &last = loop.back();
            if (e.curve < 0) {
                if (!kuvFuzzyCompare(last.x, to.x) || !kuvFuzzyCompare(last.y, to.y))
                    appendElement(loop, to.x, to.y, PD::LineToElement);
            } else {
                const CkuvBezier c = edgeCurve(e);
                const CkuvPointF c1 = h.forward ? c.pt2() : c.pt3(), c2 = h.forward ? c.pt3() : c.pt2();
                if (c1.x() != last.x || c1.y() != last.y || c2.x() != last.x || c2.y() != last.y || to.x != last.x
                    || to.y != last.y) {
                    appendElement(loop, c1.x(), c1.y(), PD::CurveToElement);
                    appendElement(loop, c2.x(), c2.y(), PD::CurveToDataElement);
                    appendElement(loop, to.x, to.y, PD::CurveToDataElement);
                }
            }
            if (h.to == halves[start].from)
                break;
            // Turn as sharply as possible toward the inside, so that loops
            // touching in one vertex come out as separate subpaths.
            int best = -1;
            double bestDelta = -1;
            for (int k = first[std::size_t(h.to)]; k < first[std::size_t(h.to) + 1]; ++k) {
                const int o = outgoing[std::size_t(k)];
                if (used[std::size_t(o)])
                    continue;
                double d = halves[std::size_t(o)].out - h.back;
                if (d < 0)
                    d += 128;
                if (d > bestDelta) {
                    bestDelta = d;
                    best = o;
                }
            }
            if (best < 0)
                break;
            cur = best;
        }
        // A loop whose points and control points all lie on one line encloses
        // nothing: pieces of a curve that runs back over itself, which the
        // edge decision cannot tell from a boundary. It would only widen the
        // bounding rectangle and be drawn by a stroke.
        if (isFlatLoop(loop))
            continue;
        path.moveTo(loop[0].x, loop[0].y);
        for (std::size_t i = 1; i < loop.size(); ++i) {
            const PD::Element &e = loop[i];
            if (e.type == PD::LineToElement) {
                path.lineTo(e.x, e.y);
            } else {
                path.cubicTo(e.x, e.y, loop[i + 1].x, loop[i + 1].y, loop[i + 2].x, loop[i + 2].y);
                i += 2;
            }
        }
        path.closeSubPath();
    }
    return path;
}

bool PathGraph::isFlatLoop(const std::vector<PD::Element> &loop) const
{
    const std::size_t n = loop.size();
    const PD::Element &a = loop[0];
    // The point farthest from the first one fixes the line.
    double fx = a.x, fy = a.y, far2 = 0;
    for (std::size_t i = 1; i < n; ++i) {
        const double dx = loop[i].x - a.x, dy = loop[i].y - a.y;
        if (dx * dx + dy * dy > far2) {
            far2 = dx * dx + dy * dy;
            fx = loop[i].x;
            fy = loop[i].y;
        }
    }
    if (far2 <= m_leaf * m_leaf)
        return true;
    const double len = std::sqrt(far2), ux = (fx - a.x) / len, uy = (fy - a.y) / len;
    for (std::size_t i = 1; i < n; ++i) {
        const double dx = loop[i].x - a.x, dy = loop[i].y - a.y;
        if (std::fabs(dx * uy - dy * ux) > m_leaf)
            return false;
    }
    return true;
}

// Boxes that only touch along an edge or at a corner do not overlap; a box
// without width or height that lies across the other's inside does (a line
// through a shape meets it).
bool rectsOverlap(const CkuvRectF &a, const CkuvRectF &b)
{
    return a.left() < b.right() && b.left() < a.right() && a.top() < b.bottom() && b.top() < a.bottom();
}

// A path's bounds without filling its cache (the clipper's copies are
// const). Without curves they are the bounds of its points.
CkuvRectF boundsOf(const CkuvPath &p)
{
    for (int i = 0; i < p.elementCount(); ++i) {
        if (p.elementAt(i).type == PD::CurveToElement)
            return CkuvPath(p).boundingRect();
    }
    return p.controlPointRect();
}

bool finitePath(const CkuvPath &p)
{
    for (int i = 0; i < p.elementCount(); ++i) {
        if (!std::isfinite(p.elementAt(i).x) || !std::isfinite(p.elementAt(i).y))
            return false;
    }
    return true;
}

} // namespace

CkuvPathClipper::CkuvPathClipper(const CkuvPath &subject, const CkuvPath &clip)
    : m_subject(subject), m_clip(clip),
      m_subjectMask(subject.fillRule() == CkuvPathData::WindingFill ? ~0 : 1),
      m_clipMask(clip.fillRule() == CkuvPathData::WindingFill ? ~0 : 1)
{
}

double CkuvPathClipper::computeAngle(double x, double y)
{
    if (x == 0)
        return y <= 0 ? 0 : 64;
    if (y == 0)
        return x <= 0 ? 32 : 96;
    const double len = std::sqrt(x * x + y * y);
    const double d = x / len, e = y / len;
    if (e < 0)
        return d < 0 ? -32 * d : 128 - 32 * d;
    return 64 + 32 * d;
}

void CkuvPathClipper::sortByValue(std::vector<std::pair<double, int>> *pairs)
{
    std::vector<std::pair<double, int>> spare;
    std::vector<int> start;
    sortPairs(*pairs, spare, start);
}

bool CkuvPathClipper::pathToRect(const CkuvPath &path, CkuvRectF *rect)
{
    const int n = path.elementCount();
    if (n != 4 && n != 5)
        return false;
    const CkuvPath::Element &e0 = path.elementAt(0);
    if (e0.type != PD::MoveToElement)
        return false;
    for (int i = 1; i < n; ++i) {
        if (path.elementAt(i).type != PD::LineToElement)
            return false;
    }
    const CkuvPath::Element &e1 = path.elementAt(1), &e2 = path.elementAt(2), &e3 = path.elementAt(3);
    if (n == 5 && (path.elementAt(4).x != e0.x || path.elementAt(4).y != e0.y))
        return false;
    const bool horizontalFirst = e1.y == e0.y && e2.x == e1.x && e3.y == e2.y && e3.x == e0.x;
    const bool verticalFirst = e1.x == e0.x && e2.y == e1.y && e3.x == e2.x && e3.y == e0.y;
    if (!horizontalFirst && !verticalFirst)
        return false;
    const double l = std::min(e0.x, e2.x), t = std::min(e0.y, e2.y);
    *rect = CkuvRectF(l, t, std::max(e0.x, e2.x) - l, std::max(e0.y, e2.y) - t);
    return !rect->isEmpty();
}

CkuvPath CkuvPathClipper::clip(Operation op)
{
    m_op = op;
    if (!finitePath(m_subject) || !finitePath(m_clip)) {
        kuvDebug("CkuvPathClipper::clip: path with non-finite coordinates");
        return CkuvPath();
    }
    if (op != Simplification) {
        if (m_subject == m_clip)
            return op == Subtraction ? CkuvPath() : m_subject;
        const CkuvRectF bs = boundsOf(m_subject), bc = boundsOf(m_clip);
        if (!bs.intersects(bc)) {
            if (op == Intersection)
                return CkuvPath();
            if (op == Subtraction)
                return m_subject;
            CkuvPath result;
            if (m_subject.fillRule() == m_clip.fillRule()) {
                result = m_subject;
                result.addPath(m_clip);
            } else if (m_subject.fillRule() == CkuvPathData::WindingFill) {
                result = CkuvPathClipper(m_subject, CkuvPath()).clip(Simplification);
                result.addPath(m_clip);
            } else {
                result = m_subject;
                result.addPath(CkuvPathClipper(m_clip, CkuvPath()).clip(Simplification));
            }
            return result;
        }
        CkuvRectF r;
        if (bc.contains(bs) && pathToRect(m_clip, &r) && r.contains(bs)) {
            if (op == Union)
                return m_clip;
            return op == Intersection ? m_subject : CkuvPath();
        }
        if (bs.contains(bc) && pathToRect(m_subject, &r) && r.contains(bc)) {
            if (op == Union)
                return m_subject;
            if (op == Intersection)
                return m_clip;
            CkuvPath result = m_clip.fillRule() != CkuvPathData::OddEvenFill
                                  ? CkuvPathClipper(m_clip, CkuvPath()).clip(Simplification)
                                  : m_clip;
            result.addRect(r);
            return result;
        }
    }
    const CkuvPath none;
    PathGraph graph(m_subject, op == Simplification ? none : m_clip); // no copy of the clip path
    graph.build();
    int masks[2] = {m_subjectMask, m_clipMask};
    graph.decide(masks, op);
    return graph.toPath();
}

bool CkuvPathClipper::mayMeet(CkuvRectF *bs, CkuvRectF *bc) const
{
    if (!finitePath(m_subject) || !finitePath(m_clip))
        return false;
    *bs = boundsOf(m_subject);
    *bc = boundsOf(m_clip);
    return rectsOverlap(*bs, *bc);
}

bool CkuvPathClipper::intersect()
{
    CkuvRectF bs, bc, r;
    if (!mayMeet(&bs, &bc))
        return false;
    if (pathToRect(m_clip, &r))
        return m_subject.intersects(r);
    if (pathToRect(m_subject, &r))
        return m_clip.intersects(r);
    PathGraph graph(m_subject, m_clip);
    if (graph.hasIntersections())
        return true;
    // No outline crossing: one path lies wholly inside the other or apart.
    auto startsInside = [](const CkuvPath &p, const CkuvPath &in, const CkuvRectF &inBounds) {
        for (int i = 0; i < p.elementCount(); ++i) {
            const CkuvPath::Element &e = p.elementAt(i);
            if (e.type == PD::MoveToElement && inBounds.contains(e.point()) && in.contains(e.point()))
                return true;
        }
        return false;
    };
    return startsInside(m_clip, m_subject, bs) || startsInside(m_subject, m_clip, bc);
}

bool CkuvPathClipper::contains()
{
    CkuvRectF bs, bc, r;
    if (!mayMeet(&bs, &bc))
        return false;
    if (pathToRect(m_clip, &r))
        return m_subject.contains(r);
    PathGraph graph(m_subject, m_clip);
    if (graph.hasIntersections())
        return false;
    for (int i = 0; i < m_clip.elementCount(); ++i) {
        const CkuvPath::Element &e = m_clip.elementAt(i);
        if (e.type == PD::CurveToElement)
            continue;
        if (e.type == PD::CurveToDataElement && i + 1 < m_clip.elementCount() &&
            m_clip.elementAt(i + 1).type == PD::CurveToDataElement)
            continue;
        if (!bs.contains(e.point()) || !m_subject.contains(e.point()))
            return false;
    }
    return true;
}

} // namespace Zarvik
