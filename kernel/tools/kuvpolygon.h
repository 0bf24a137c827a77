#pragma once
// Polygons of integer and of floating-point points, implicitly shared.

#include "kernel/kuvvector.h"
#include "kernel/tools/kuvrect.h"

namespace KUV {
// Shared with the painter and with cairo: 0 non-zero winding, 1 odd-even.
enum FillRule { WindingFill = 0, OddEvenFill = 1 };
}

namespace Zarvik {

class CkuvPolygonF;

class KUV_EXPORT CkuvPolygon : public CkuvVector<CkuvPoint> {
public:
    CkuvPolygon() = default;
    explicit CkuvPolygon(int size) : CkuvVector<CkuvPoint>(size) {}
    CkuvPolygon(const CkuvVector<CkuvPoint> &v) : CkuvVector<CkuvPoint>(v) {}
    CkuvPolygon(int n, const int *xy);
    // The outer corners of the rectangle (one past its inclusive edges).
    explicit CkuvPolygon(const CkuvRect &r, bool closed = false);

    void setPoints(int n, const int *xy);
    void setPoints(int n, int x, int y, ...);
    void putPoints(int index, int n, const int *xy);
    void putPoints(int index, int n, int x, int y, ...);
    void putPoints(int index, int n, const CkuvPolygon &from, int fromIndex = 0);

    void translate(int dx, int dy);
    CkuvRect boundingRect() const;
    bool containsPoint(const CkuvPoint &p, KUV::FillRule rule) const;
    void swap(CkuvPolygon &other) noexcept { CkuvVector<CkuvPoint>::swap(other); }

    // Set operations belong to the painter path; these give an empty polygon.
    CkuvPolygon united(const CkuvPolygon &r) const;
    CkuvPolygon subtracted(const CkuvPolygon &r) const;
    CkuvPolygon intersected(const CkuvPolygon &r) const;
};

class KUV_EXPORT CkuvPolygonF : public CkuvVector<CkuvPointF> {
public:
    CkuvPolygonF() = default;
    explicit CkuvPolygonF(int size) : CkuvVector<CkuvPointF>(size) {}
    CkuvPolygonF(const CkuvVector<CkuvPointF> &v) : CkuvVector<CkuvPointF>(v) {}
    CkuvPolygonF(const CkuvPolygonF &) = default;
    CkuvPolygonF &operator=(const CkuvPolygonF &) = default;
    // Closed: five points, the first repeated at the end.
    explicit CkuvPolygonF(const CkuvRectF &r);
    CkuvPolygonF(const CkuvPolygon &p);
    virtual ~CkuvPolygonF();

    // Coordinates truncated towards zero.
    CkuvPolygon toPolygon() const;
    void translate(const CkuvPointF &offset);
    CkuvPolygonF translated(const CkuvPointF &offset) const
    {
        CkuvPolygonF p(*this);
        p.translate(offset);
        return p;
    }
    CkuvRectF boundingRect() const;
    bool containsPoint(const CkuvPointF &p, KUV::FillRule rule) const;

    CkuvPolygonF united(const CkuvPolygonF &r) const;
    CkuvPolygonF subtracted(const CkuvPolygonF &r) const;
    CkuvPolygonF intersected(const CkuvPolygonF &r) const;
};

KUV_DECLARE_ELEMENT_KIND(CkuvPolygon, KUV_RELOCATABLE_TYPE)
KUV_DECLARE_ELEMENT_KIND(CkuvPolygonF, KUV_RELOCATABLE_TYPE)

} // namespace Zarvik
