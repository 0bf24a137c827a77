#pragma once
// Lines between two integer or two floating-point end points.

#include "kernel/tools/kuvpoint.h"

namespace Zarvik {

class KUV_EXPORT CkuvLine {
public:
    CkuvLine() = default;
    CkuvLine(const CkuvPoint &p1, const CkuvPoint &p2) : pt1(p1), pt2(p2) {}
    CkuvLine(int x1, int y1, int x2, int y2) : pt1(x1, y1), pt2(x2, y2) {}
    CkuvLine(const CkuvLine &) = default;
    CkuvLine &operator=(const CkuvLine &) = default;
    virtual ~CkuvLine();

    bool isNull() const { return pt1 == pt2; }
    CkuvPoint p1() const { return pt1; }
    CkuvPoint p2() const { return pt2; }
    int x1() const { return pt1.x(); }
    int y1() const { return pt1.y(); }
    int x2() const { return pt2.x(); }
    int y2() const { return pt2.y(); }
    int dx() const { return pt2.x() - pt1.x(); }
    int dy() const { return pt2.y() - pt1.y(); }
    void setP1(const CkuvPoint &p) { pt1 = p; }
    void setP2(const CkuvPoint &p) { pt2 = p; }
    void setLine(int x1, int y1, int x2, int y2)
    {
        pt1 = CkuvPoint(x1, y1);
        pt2 = CkuvPoint(x2, y2);
    }
    bool operator==(const CkuvLine &o) const { return pt1 == o.pt1 && pt2 == o.pt2; }
    bool operator!=(const CkuvLine &o) const { return !(*this == o); }

private:
    CkuvPoint pt1;
    CkuvPoint pt2;
};

class KUV_EXPORT CkuvLineF {
public:
    // How two lines meet: not at all (parallel or degenerate), within both
    // segments, or only where their infinite extensions cross.
    enum IntersectType { NoIntersection = 0, BoundedIntersection = 1, UnboundedIntersection = 2 };

    CkuvLineF() = default;
    CkuvLineF(const CkuvPointF &p1, const CkuvPointF &p2) : pt1(p1), pt2(p2) {}
    CkuvLineF(double x1, double y1, double x2, double y2) : pt1(x1, y1), pt2(x2, y2) {}
    CkuvLineF(const CkuvLine &l) : pt1(l.p1()), pt2(l.p2()) {}
    CkuvLineF(const CkuvLineF &) = default;
    CkuvLineF &operator=(const CkuvLineF &) = default;
    virtual ~CkuvLineF();

    // Both coordinates of the end points fuzzily equal.
    bool isNull() const;
    CkuvPointF p1() const { return pt1; }
    CkuvPointF p2() const { return pt2; }
    double x1() const { return pt1.x(); }
    double y1() const { return pt1.y(); }
    double x2() const { return pt2.x(); }
    double y2() const { return pt2.y(); }
    double dx() const { return pt2.x() - pt1.x(); }
    double dy() const { return pt2.y() - pt1.y(); }
    void setP1(const CkuvPointF &p) { pt1 = p; }
    void setP2(const CkuvPointF &p) { pt2 = p; }
    void setLine(double x1, double y1, double x2, double y2)
    {
        pt1 = CkuvPointF(x1, y1);
        pt2 = CkuvPointF(x2, y2);
    }
    CkuvLine toLine() const { return CkuvLine(pt1.toPoint(), pt2.toPoint()); }
    bool operator==(const CkuvLineF &o) const { return pt1 == o.pt1 && pt2 == o.pt2; }
    bool operator!=(const CkuvLineF &o) const { return !(*this == o); }

    // Angles are degrees, counter-clockwise on the y-down screen, 0 along +x.
    double length() const;
    double angle() const;
    void setAngle(double degrees);
    static CkuvLineF fromPolar(double length, double degrees);
    // Counter-clockwise turn from this line to the other, in [0, 360).
    double angleTo(const CkuvLineF &other) const;
    // Angle between the two directions, 0 to 180.
    double angle(const CkuvLineF &other) const;
    CkuvLineF unitVector() const;
    IntersectType intersects(const CkuvLineF &other, CkuvPointF *at = nullptr) const;

private:
    CkuvPointF pt1;
    CkuvPointF pt2;
};

KUV_DECLARE_ELEMENT_KIND(CkuvLineF, KUV_RELOCATABLE_TYPE)

} // namespace Zarvik
