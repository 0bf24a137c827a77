#pragma once
#include "kernel/kuvlist.h"
#include "kernel/kuvvector.h"
#include "kernel/tools/kuvpolygon.h"
#include "kernel/tools/kuvrect.h"
#include "plot/scales/kuvplotinterval.h"

namespace Zarvik {

// Clipping of what plot items draw to the canvas rectangle.
class KUV_EXPORT CkuvPlotClipper {
public:
    // The floating rectangle is narrowed to whole pixels ceil(x)..floor(x + width) first.
    static CkuvPolygon clipPolygon(const CkuvRectF &rect, const CkuvPolygon &polygon, bool closePolygon = false);
    // Integer rectangle: left <= x <= right + 1, top <= y <= bottom + 1.
    static CkuvPolygon clipPolygon(const CkuvRect &rect, const CkuvPolygon &polygon, bool closePolygon = false);
    static CkuvPolygonF clipPolygonF(const CkuvRectF &rect, const CkuvPolygonF &polygon, bool closePolygon = false);
    // The arcs of the circle inside the rectangle, as angle intervals in radians, counter-clockwise
    // with y up; an arc through angle 0 has its minimum above its maximum.
    static CkuvVector<CkuvPlotInterval> clipCircle(const CkuvRectF &rect, const CkuvPointF &center, double radius);
};

// Sutherland-Hodgman against the four edges of a rectangle, in the order left, right, top, bottom.
template <class Polygon, class Rect, class Point, typename T>
class CkuvPlotPolygonClipper {
public:
    explicit CkuvPlotPolygonClipper(const Rect &rect);
    Polygon clipPolygon(const Polygon &polygon, bool closePolygon) const;

private:
    T m_left, m_right, m_top, m_bottom;
};

class KUV_EXPORT CkuvPlotCircleClipper {
public:
    enum Edge { Left = 0, Top = 1, Right = 2, Bottom = 3, NEdges = 4 };

    explicit CkuvPlotCircleClipper(const CkuvRectF &rect);
    CkuvVector<CkuvPlotInterval> clipCircle(const CkuvPointF &center, double radius) const;
    CkuvList<CkuvPointF> cuttingPoints(Edge edge, const CkuvPointF &center, double radius) const;
    double toAngle(const CkuvPointF &from, const CkuvPointF &to) const;

private:
    CkuvRectF m_rect;
};

} // namespace Zarvik
