#pragma once
// Vector path: subpaths of straight lines and cubic Bezier curves with a fill
// rule. Copies are deep; angles are degrees, counter-clockwise on the y-down
// screen.

#include "kernel/kuvlist.h"
#include "kernel/tools/kuvpolygon.h"
#include "kernel/tools/kuvrect.h"

#include <algorithm>
#include <vector>

namespace KUV {
// Radii of rounded rectangles: 1 absolute, anything else percent of half the size.
enum SizeMode { RelativeSize = 0, AbsoluteSize = 1 };
}

namespace Zarvik {

class CkuvMatrix;

struct KUV_EXPORT CkuvPathData {
    // The path's own numbering: 1 non-zero winding, any other value odd-even.
    enum FillRule { OddEvenFill = 0, WindingFill = 1 };
    enum ElementType { MoveToElement = 0, LineToElement = 1, CurveToElement = 2, CurveToDataElement = 3 };

    struct Element {
        double x;
        double y;
        int type;
        CkuvPointF point() const { return CkuvPointF(x, y); }
        bool isMoveTo() const { return type == MoveToElement; }
        bool isLineTo() const { return type == LineToElement; }
        bool isCurveTo() const { return type == CurveToElement; }
    };

    int fillRule = OddEvenFill;
    CkuvRectF bounds;
    bool boundsDirty = false;
    int subpathStart = 0;
    std::vector<Element> elements;
};

class KUV_EXPORT CkuvPath {
public:
    typedef CkuvPathData::Element Element;

    // One move to (0, 0).
    CkuvPath();
    CkuvPath(const CkuvPath &other) = default;
    CkuvPath &operator=(const CkuvPath &other) = default;
    virtual ~CkuvPath();

    void moveTo(double x, double y);
    void moveTo(const CkuvPointF &p) { moveTo(p.x(), p.y()); }
    void lineTo(double x, double y);
    void lineTo(const CkuvPointF &p) { lineTo(p.x(), p.y()); }
    void cubicTo(const CkuvPointF &c1, const CkuvPointF &c2, const CkuvPointF &end);
    void cubicTo(double c1x, double c1y, double c2x, double c2y, double ex, double ey)
    {
        cubicTo(CkuvPointF(c1x, c1y), CkuvPointF(c2x, c2y), CkuvPointF(ex, ey));
    }
    void quadTo(const CkuvPointF &c, const CkuvPointF &end);
    void closeSubPath();

    void addRect(const CkuvRectF &r);
    void addRect(double x, double y, double w, double h) { addRect(CkuvRectF(x, y, w, h)); }
    void addPolygon(const CkuvPolygonF &polygon);
    void addEllipse(const CkuvRectF &r);
    void arcMoveTo(const CkuvRectF &r, double angle);
    void arcTo(const CkuvRectF &r, double startAngle, double sweepLength);
    void addRoundedRect(const CkuvRectF &r, double xRadius, double yRadius, KUV::SizeMode mode = KUV::RelativeSize);
    void addPath(const CkuvPath &other);
    void connectPath(const CkuvPath &other);

    void setFillRule(CkuvPathData::FillRule rule) { d.fillRule = rule; }
    CkuvPathData::FillRule fillRule() const
    {
        return d.elements.empty() ? CkuvPathData::OddEvenFill : CkuvPathData::FillRule(d.fillRule);
    }

    bool isEmpty() const { return d.elements.empty(); }
    bool isValid() const { return d.elements.size() > 1; }
    int elementCount() const { return int(d.elements.size()); }
    const Element &elementAt(int i) const
    {
        KUV_ASSERT(i >= 0 && i < elementCount());
        return d.elements[std::size_t(i)];
    }
    CkuvPointF pointAt(int i) const { return elementAt(i).point(); }
    // Leaves the cached bounds alone.
    void setPointAt(int i, double x, double y);
    CkuvPointF currentPosition() const;

    bool operator==(const CkuvPath &other) const;
    bool operator!=(const CkuvPath &other) const { return !(*this == other); }

    // Exact bounds, curve extrema included; cached.
    CkuvRectF boundingRect() const;
    CkuvRectF controlPointRect() const;
    bool contains(const CkuvPointF &p) const;
    bool intersects(const CkuvRectF &r) const;
    bool contains(const CkuvRectF &r) const;
    bool intersects(const CkuvPath &other) const;
    bool contains(const CkuvPath &other) const;

    // Set operations; the results fill alike under either fill rule.
    CkuvPath intersected(const CkuvPath &other) const;
    CkuvPath united(const CkuvPath &other) const;
    CkuvPath subtracted(const CkuvPath &other) const;
    // The same area without self-overlaps.
    CkuvPath simplified() const;

    CkuvPath toReversed() const;
    // One polygon per subpath of at least two points, mapped and flattened.
    CkuvList<CkuvPolygonF> toSubpathPolygons(const CkuvMatrix &matrix) const;

private:
    friend class CkuvMatrix;
    void append(double x, double y, CkuvPathData::ElementType type)
    {
        d.elements.push_back(Element{x, y, type});
    }
    // Grows by doubling, so that building a path element by element stays linear.
    void reserveMore(std::size_t n)
    {
        const std::size_t need = d.elements.size() + n;
        if (need > d.elements.capacity())
            d.elements.reserve(std::max(need, 2 * d.elements.capacity()));
    }

    mutable CkuvPathData d;
};

} // namespace Zarvik
