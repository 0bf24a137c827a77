/*
 * Cuts polygons, polylines and circles down to the part inside a rectangle. Polygons pass through
 * one half-plane after another, with the output of one pass becoming the input of the next.
 * Circles are handled through angles: the crossings with the four edges are collected and sorted,
 * and one test point tells which of the arcs between them lie inside. The static functions wrap
 * the two clipper classes, which keep nothing but the rectangle.
 */
#include "plot/items/kuvplotclipper.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Zarvik {

namespace {

template <class Point, typename T>
inline T coordX(const Point &p)
{
    return T(p.x());
}
template <class Point, typename T>
inline T coordY(const Point &p)
{
    return T(p.y());
}

// Integer coordinates truncate the intersection towards zero.
template <typename T>
inline T fromDouble(double v)
{
    return T(v);
}

// One pass: the half-plane of one edge. vertical: the edge is x = e; keepAbove: inside is
// coordinate >= e.
template <class Point, typename T>
void clipEdge(const std::vector<Point> &in, std::vector<Point> &out, bool vertical, T e, bool keepGreater,
              bool closePolygon)
{
    // After the swap in clipPolygon() this vector still holds the input of the pass before.
    out.clear();
    const size_t n = in.size();
    auto inside = [&](const Point &p) {
        const T c = vertical ? coordX<Point, T>(p) : coordY<Point, T>(p);
        // Points exactly on the edge count as inside.
        return keepGreater ? c >= e : c <= e;
    };
    // Called only when q and p lie on opposite sides of the edge, so the divisor can't be zero.
    // The coordinate across the edge is set to e itself and so carries no rounding error. From (0,
    // 0) to (10, 5) with a vertical edge at 4, the cut is (4, 2).
    auto cut = [&](const Point &q, const Point &p) {
        const double qx = double(q.x()), qy = double(q.y()), px = double(p.x()), py = double(p.y());
        if (vertical)
            return Point(e, fromDouble<T>(qy + (py - qy) / (px - qx) * (double(e) - qx)));
        return Point(fromDouble<T>(qx + (px - qx) / (py - qy) * (double(e) - qy)), e);
    };
    size_t start = 0;
    if (!closePolygon) {
        // The first point of an open line has no predecessor, so it is kept or dropped on its own.
        // Reading in[0] relies on clipPolygon() running a pass only with two or more points.
        if (inside(in[0]))
            out.push_back(in[0]);
        start = 1;
    }
    for (size_t i = start; i < n; ++i) {
        const Point &p = in[i];
        // Index 0 comes up only for closed polygons, where the last point precedes the first.
        const Point &q = in[i == 0 ? n - 1 : i - 1];
        const bool pin = inside(p), qin = inside(q);
        // Entering adds the crossing and then the point, leaving adds just the crossing, and a
        // segment with both ends outside adds nothing. A point on the edge reached from outside
        // therefore appears twice.
        if (pin) {
            if (!qin)
                out.push_back(cut(q, p));
            out.push_back(p);
        } else if (qin) {
            out.push_back(cut(q, p));
        }
    }
}

} // namespace

template <class Polygon, class Rect, class Point, typename T>
CkuvPlotPolygonClipper<Polygon, Rect, Point, T>::CkuvPlotPolygonClipper(const Rect &rect)
    : m_left(T(rect.x())), m_right(T(rect.x() + rect.width())), m_top(T(rect.y())),
      m_bottom(T(rect.y() + rect.height()))
{
}

template <class Polygon, class Rect, class Point, typename T>
Polygon CkuvPlotPolygonClipper<Polygon, Rect, Point, T>::clipPolygon(const Polygon &polygon, bool closePolygon) const
{
    // Fewer than two points form no segment and come back unclipped, wherever they lie.
    if (polygon.size() < 2)
        return polygon;
    std::vector<Point> a(polygon.constData(), polygon.constData() + polygon.size()), b;
    // Room for one extra point per edge, which is enough for a convex shape; concave ones may grow
    // further, and the vector then reallocates.
    b.reserve(a.size() + 4);
    // Minimum edges keep the greater coordinates and maximum edges the smaller ones.
    const struct {
        bool vertical;
        T edge;
        bool keepGreater;
    } passes[4] = {{true, m_left, true}, {true, m_right, false}, {false, m_top, true}, {false, m_bottom, false}};
    for (const auto &pass : passes) {
        clipEdge<Point, T>(a, b, pass.vertical, pass.edge, pass.keepGreater, closePolygon);
        a.swap(b);
        // Fewer than two points left: stop; a single point is kept as it is.
        if (a.size() < 2)
            break;
    }
    Polygon out(int(a.size()));
    std::copy(a.begin(), a.end(), out.data());
    return out;
}

// The member definitions are visible only here, so a further combination of types needs its own
// instantiation in this place.
template class CkuvPlotPolygonClipper<CkuvPolygon, CkuvRect, CkuvPoint, int>;
template class CkuvPlotPolygonClipper<CkuvPolygonF, CkuvRectF, CkuvPointF, double>;

CkuvPolygon CkuvPlotClipper::clipPolygon(const CkuvRectF &rect, const CkuvPolygon &polygon, bool closePolygon)
{
    const int left = int(std::ceil(rect.x())), top = int(std::ceil(rect.y()));
    // The - 1 makes the corner inclusive, and the width of the integer rectangle adds it back. For
    // x 0.5 and width 10, left is 1 and right is 9, so clipping runs from 1 to 10.
    const int right = int(std::floor(rect.x() + rect.width())) - 1;
    const int bottom = int(std::floor(rect.y() + rect.height())) - 1;
    return clipPolygon(CkuvRect(CkuvPoint(left, top), CkuvPoint(right, bottom)), polygon, closePolygon);
}

CkuvPolygon CkuvPlotClipper::clipPolygon(const CkuvRect &rect, const CkuvPolygon &polygon, bool closePolygon)
{
    return CkuvPlotPolygonClipper<CkuvPolygon, CkuvRect, CkuvPoint, int>(rect).clipPolygon(polygon, closePolygon);
}

CkuvPolygonF CkuvPlotClipper::clipPolygonF(const CkuvRectF &rect, const CkuvPolygonF &polygon, bool closePolygon)
{
    return CkuvPlotPolygonClipper<CkuvPolygonF, CkuvRectF, CkuvPointF, double>(rect).clipPolygon(polygon,
                                                                                                 closePolygon);
}

CkuvVector<CkuvPlotInterval> CkuvPlotClipper::clipCircle(const CkuvRectF &rect, const CkuvPointF &center,
                                                         double radius)
{
    return CkuvPlotCircleClipper(rect).clipCircle(center, radius);
}

CkuvPlotCircleClipper::CkuvPlotCircleClipper(const CkuvRectF &rect) : m_rect(rect) {}

CkuvList<CkuvPointF> CkuvPlotCircleClipper::cuttingPoints(Edge edge, const CkuvPointF &c, double r) const
{
    // Along the edge: coordinate a runs over [a0, a1]; across it the edge sits at e.
    const bool horizontal = edge == Top || edge == Bottom;
    const double a0 = horizontal ? m_rect.x() : m_rect.y();
    const double a1 = a0 + (horizontal ? m_rect.width() : m_rect.height());
    const double e = horizontal ? (edge == Top ? m_rect.y() : m_rect.y() + m_rect.height())
                                : (edge == Left ? m_rect.x() : m_rect.x() + m_rect.width());
    const double ca = horizontal ? c.x() : c.y();
    const double d = (horizontal ? c.y() : c.x()) - e;
    CkuvList<CkuvPointF> out;
    // The comparison is strict, so a circle that merely touches the edge yields no points. With
    // radius 5 and distance 3 the crossings lie 4 to either side of the centre.
    if (r > std::fabs(d)) {
        const double s = std::sqrt(r * r - d * d);
        for (double a : {ca + s, ca - s})
            if (a >= a0 && a <= a1)
                out.append(horizontal ? CkuvPointF(a, e) : CkuvPointF(e, a));
    }
    return out;
}

double CkuvPlotCircleClipper::toAngle(const CkuvPointF &from, const CkuvPointF &to) const
{
    // Handled apart because the slope below would divide by zero. Straight down gives three
    // quarters of a turn, straight up one quarter.
    if (from.x() == to.x())
        return from.y() <= to.y() ? 4.71238898038469 : 1.5707963267948966;
    // The absolute slope gives an angle within the first quadrant, which is then mirrored into the
    // right one. As y grows downwards, a smaller y means above: from (0, 0) to (-1, -1) is pi -
    // pi/4.
    const double a = std::atan(std::fabs((to.y() - from.y()) / (to.x() - from.x())));
    const bool above = to.y() <= from.y();
    if (to.x() > from.x())
        return above ? a : 2 * M_PI - a;
    return above ? M_PI - a : M_PI + a;
}

CkuvVector<CkuvPlotInterval> CkuvPlotCircleClipper::clipCircle(const CkuvPointF &c, double r) const
{
    CkuvVector<CkuvPlotInterval> out;
    std::vector<double> angles;
    for (int e = Left; e < NEdges; ++e)
        for (const CkuvPointF &p : cuttingPoints(Edge(e), c, r))
            angles.push_back(toAngle(c, p));
    // Without crossings the circle is either entirely inside, giving one full turn, or contributes
    // no arc, as when it surrounds the rectangle.
    if (angles.empty()) {
        if (m_rect.contains(CkuvRectF(c.x() - r, c.y() - r, 2 * r, 2 * r)))
            out.append(CkuvPlotInterval(0.0, 2 * M_PI));
        return out;
    }
    std::sort(angles.begin(), angles.end());
    const size_t n = angles.size();
    // Tests the middle of the first arc; inside and outside alternate from there. 1 % n keeps the
    // index valid when there is a single angle.
    const double m = angles[0] + (angles[1 % n] - angles[0]) / 2;
    const bool midInside = m_rect.contains(CkuvPointF(c.x() + r * std::cos(m), c.y() - r * std::sin(m)));
    if (midInside) {
        for (size_t i = 0; i + 1 < n; i += 2)
            out.append(CkuvPlotInterval(angles[i], angles[i + 1]));
    } else {
        for (size_t i = 1; i + 1 < n; i += 2)
            out.append(CkuvPlotInterval(angles[i], angles[i + 1]));
        // The last arc wraps through angle 0. If a circle of radius 5 around the origin is cut
        // only by a left edge at x = 3, the angles are about 0.93 and 5.36, the test point (-5, 0)
        // is outside, and the result is 5.36 to 0.93.
        out.append(CkuvPlotInterval(angles[n - 1], angles[0]));
    }
    return out;
}

} // namespace Zarvik
