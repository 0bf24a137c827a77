#pragma once
// Cubic Bezier segment: start point, two control points and end point.

#include "kernel/tools/kuvdatabuffer.h"
#include "kernel/tools/kuvpolygon.h"
#include "kernel/tools/kuvrect.h"

namespace Zarvik {

class KUV_EXPORT CkuvBezier {
public:
    static CkuvBezier fromPoints(const CkuvPointF &p1, const CkuvPointF &p2, const CkuvPointF &p3, const CkuvPointF &p4)
    {
        CkuvBezier b;
        b.x1 = p1.x();
        b.y1 = p1.y();
        b.x2 = p2.x();
        b.y2 = p2.y();
        b.x3 = p3.x();
        b.y3 = p3.y();
        b.x4 = p4.x();
        b.y4 = p4.y();
        return b;
    }

    // The Bernstein weights at t.
    static void coefficients(double t, double &a, double &b, double &c, double &d)
    {
        const double m = 1 - t;
        b = m * m;
        c = t * t;
        d = c * t;
        a = b * m;
        b *= 3 * t;
        c *= 3 * m;
    }

    CkuvPointF pointAt(double t) const
    {
        double a, b, c, d;
        coefficients(t, a, b, c, d);
        return CkuvPointF(a * x1 + b * x2 + c * x3 + d * x4, a * y1 + b * y2 + c * y3 + d * y4);
    }
    double yAt(double t) const
    {
        double a, b, c, d;
        coefficients(t, a, b, c, d);
        return a * y1 + b * y2 + c * y3 + d * y4;
    }

    bool isFinite() const;

    CkuvPointF pt1() const { return CkuvPointF(x1, y1); }
    CkuvPointF pt2() const { return CkuvPointF(x2, y2); }
    CkuvPointF pt3() const { return CkuvPointF(x3, y3); }
    CkuvPointF pt4() const { return CkuvPointF(x4, y4); }

    // Spanned by all four points, control points included.
    CkuvRectF bounds() const;

    // De Casteljau halves at t = 0.5.
    void split(CkuvBezier *first, CkuvBezier *second) const
    {
        const double c = (x2 + x3) * .5, d = (y2 + y3) * .5;
        first->x1 = x1;
        first->y1 = y1;
        first->x2 = (x1 + x2) * .5;
        first->y2 = (y1 + y2) * .5;
        second->x4 = x4;
        second->y4 = y4;
        second->x3 = (x3 + x4) * .5;
        second->y3 = (y3 + y4) * .5;
        first->x3 = (first->x2 + c) * .5;
        first->y3 = (first->y2 + d) * .5;
        second->x2 = (second->x3 + c) * .5;
        second->y2 = (second->y3 + d) * .5;
        first->x4 = second->x1 = (first->x3 + second->x2) * .5;
        first->y4 = second->y1 = (first->y3 + second->y2) * .5;
    }

    CkuvBezier getSubRange(double t0, double t1) const;
    CkuvBezier bezierOnInterval(double t0, double t1) const;

    // Appends the end points of the flattened pieces (not the start point).
    void addToPolygon(CkuvDataBuffer<CkuvPointF> &out, double threshold) const;
    void addToPolygon(CkuvPolygonF *out, double threshold) const;
    // The start point followed by the flattened pieces.
    CkuvPolygonF toPolygon(double threshold) const;

    double length(double error = 0.01) const;
    void addIfClose(double *length, double error) const;
    double tAtLength(double len) const;
    // For a curve whose y is monotonic on [t0, t1].
    double tForY(double t0, double t1, double y) const;
    // Parameters strictly inside (0, 1) where dy/dt is 0, ascending.
    int stationaryYPoints(double &t0, double &t1) const;
    // Offset pieces at distance offset, at most maxSegments of them.
    int shifted(CkuvBezier *curveSegments, int maxSegments, double offset, double threshold) const;

    double x1, y1, x2, y2, x3, y3, x4, y4;

private:
    // The piece [0, t] in first and [t, 1] in second.
    void splitAt(double t, CkuvBezier *first, CkuvBezier *second) const;
};

KUV_DECLARE_ELEMENT_KIND(CkuvBezier, KUV_PLAIN_TYPE)

} // namespace Zarvik
