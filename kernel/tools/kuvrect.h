/*
 * Describes axis-aligned rectangles as plain values in two forms. The integer form stores its four
 * edges and derives width and height by adding 1, while the floating-point form stores origin and
 * extent and derives its right and bottom edges. Construction does not order the edges, so
 * negative extents can be stored; normalized() returns an ordered copy. Setting an integer edge
 * resizes the rectangle, whereas the translate and move methods keep its size. Integer rectangles
 * convert to floating-point ones implicitly; going back takes toRect() or toAlignedRect().
 */
#pragma once
// Integer rectangles with inclusive right and bottom edges, and
// floating-point rectangles kept as origin and extent.

#include "kernel/tools/kuvpoint.h"
#include "kernel/tools/kuvsize.h"

namespace Zarvik {

class KUV_EXPORT CkuvRect {
public:
    // The -1 edges give width and height 0, so a default rectangle is null.
    CkuvRect() noexcept : x1(0), y1(0), x2(-1), y2(-1) {}
    // For (2, 3, 4, 5) the stored edges are 2, 3, 5 and 7, as the last column is 2 + 4 - 1.
    CkuvRect(int x, int y, int w, int h) noexcept : x1(x), y1(y), x2(x + w - 1), y2(y + h - 1) {}
    // Both corners belong to the rectangle, so passing the same point twice gives a 1 by 1
    // rectangle.
    CkuvRect(const CkuvPoint &topLeft, const CkuvPoint &bottomRight) noexcept
        : x1(topLeft.x()), y1(topLeft.y()), x2(bottomRight.x()), y2(bottomRight.y())
    {
    }
    CkuvRect(const CkuvPoint &topLeft, const CkuvSize &size) noexcept
        : x1(topLeft.x()), y1(topLeft.y()), x2(topLeft.x() + size.width() - 1), y2(topLeft.y() + size.height() - 1)
    {
    }
    CkuvRect(const CkuvRect &) = default;
    CkuvRect &operator=(const CkuvRect &) = default;
    virtual ~CkuvRect();

    // From the four stored coordinates.
    static CkuvRect fromCoords(int left, int top, int right, int bottom) noexcept
    {
        return CkuvRect(CkuvPoint(left, top), CkuvPoint(right, bottom));
    }

    // True when both extents are exactly 0, at whatever position; isEmpty() needs just one extent
    // of 0 or less.
    bool isNull() const noexcept { return x2 == x1 - 1 && y2 == y1 - 1; }
    bool isEmpty() const noexcept { return x1 > x2 || y1 > y2; }
    bool isValid() const noexcept { return x1 <= x2 && y1 <= y2; }

    int left() const noexcept { return x1; }
    int top() const noexcept { return y1; }
    int right() const noexcept { return x2; }
    int bottom() const noexcept { return y2; }
    int x() const noexcept { return x1; }
    int y() const noexcept { return y1; }
    // Computed in int, so the distance between the edges plus 1 must fit in one.
    int width() const noexcept { return x2 - x1 + 1; }
    int height() const noexcept { return y2 - y1 + 1; }
    CkuvSize size() const noexcept { return CkuvSize(width(), height()); }
    CkuvPoint topLeft() const noexcept { return CkuvPoint(x1, y1); }
    CkuvPoint bottomRight() const noexcept { return CkuvPoint(x2, y2); }
    // Adds in 64 bits so that large edges cannot overflow. The division drops the fraction towards
    // 0: edges 0 and 9 give 4, and -3 and 0 give -1.
    CkuvPoint center() const noexcept { return CkuvPoint(int((kint64(x1) + x2) / 2), int((kint64(y1) + y2) / 2)); }

    // Moving an edge keeps the opposite one.
    void setLeft(int v) noexcept { x1 = v; }
    void setTop(int v) noexcept { y1 = v; }
    void setRight(int v) noexcept { x2 = v; }
    void setBottom(int v) noexcept { y2 = v; }
    // Same effect as setLeft(): the right edge stays, so the width changes. Use moveLeft() to
    // shift the whole rectangle.
    void setX(int v) noexcept { x1 = v; }
    void setY(int v) noexcept { y1 = v; }
    // Resizing keeps the top-left corner.
    void setWidth(int w) noexcept { x2 = x1 + w - 1; }
    void setHeight(int h) noexcept { y2 = y1 + h - 1; }
    void setSize(const CkuvSize &s) noexcept { setWidth(s.width()); setHeight(s.height()); }
    void setRect(int x, int y, int w, int h) noexcept { x1 = x; y1 = y; x2 = x + w - 1; y2 = y + h - 1; }
    // Writes through all four pointers, so none may be null.
    void getRect(int *x, int *y, int *w, int *h) const noexcept { *x = x1; *y = y1; *w = width(); *h = height(); }
    void setCoords(int left, int top, int right, int bottom) noexcept { x1 = left; y1 = top; x2 = right; y2 = bottom; }

    // Moving keeps the size.
    void translate(int dx, int dy) noexcept { x1 += dx; x2 += dx; y1 += dy; y2 += dy; }
    void translate(const CkuvPoint &p) noexcept { translate(p.x(), p.y()); }
    CkuvRect translated(int dx, int dy) const noexcept { CkuvRect r(*this); r.translate(dx, dy); return r; }
    // Goes through translate() with the distance from the current corner, so the right and bottom
    // edges follow.
    void moveTo(int x, int y) noexcept { translate(x - x1, y - y1); }
    void moveTo(const CkuvPoint &p) noexcept { moveTo(p.x(), p.y()); }
    void moveLeft(int x) noexcept { translate(x - x1, 0); }
    void moveTop(int y) noexcept { translate(0, y - y1); }
    CkuvRect adjusted(int dx1, int dy1, int dx2, int dy2) const noexcept
    {
        // Each delta is added to its own edge: (1, 1, -1, -1) takes one cell off every side and
        // lowers the width by 2.
        return fromCoords(x1 + dx1, y1 + dy1, x2 + dx2, y2 + dy2);
    }
    void adjust(int dx1, int dy1, int dx2, int dy2) noexcept { *this = adjusted(dx1, dy1, dx2, dy2); }

    bool contains(const CkuvPoint &p, bool proper = false) const;
    bool contains(int x, int y, bool proper = false) const { return contains(CkuvPoint(x, y), proper); }
    bool contains(const CkuvRect &r, bool proper = false) const;
    bool intersects(const CkuvRect &r) const;
    CkuvRect normalized() const;
    CkuvRect visualRect() const;
    CkuvRect operator&(const CkuvRect &r) const;
    CkuvRect operator|(const CkuvRect &r) const;
    CkuvRect intersected(const CkuvRect &r) const { return *this & r; }
    CkuvRect united(const CkuvRect &r) const { return *this | r; }
    CkuvRect &operator&=(const CkuvRect &r) { return *this = *this & r; }
    CkuvRect &operator|=(const CkuvRect &r) { return *this = *this | r; }

    friend bool operator==(const CkuvRect &a, const CkuvRect &b) noexcept
    {
        // Compares the stored edges, so two null rectangles at different positions are unequal.
        return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
    }
    friend bool operator!=(const CkuvRect &a, const CkuvRect &b) noexcept { return !(a == b); }

private:
    int x1;
    int y1;
    // Last column inside the rectangle; a value of x1 - 1 means width 0.
    int x2;
    int y2;
};

class KUV_EXPORT CkuvRectF {
public:
    CkuvRectF() noexcept : xp(0.0), yp(0.0), w(0.0), h(0.0) {}
    CkuvRectF(double x, double y, double width, double height) noexcept : xp(x), yp(y), w(width), h(height) {}
    CkuvRectF(const CkuvPointF &topLeft, const CkuvSizeF &size) noexcept
        : xp(topLeft.x()), yp(topLeft.y()), w(size.width()), h(size.height())
    {
    }
    // Passes the width, not the right edge: integer edges 0 to 9 become 0.0 to 10.0.
    CkuvRectF(const CkuvRect &r) noexcept : xp(r.x()), yp(r.y()), w(r.width()), h(r.height()) {}
    CkuvRectF(const CkuvRectF &) = default;
    CkuvRectF &operator=(const CkuvRectF &) = default;
    virtual ~CkuvRectF();

    bool isNull() const noexcept { return w == 0.0 && h == 0.0; }
    bool isEmpty() const noexcept { return w <= 0.0 || h <= 0.0; }
    bool isValid() const noexcept { return w > 0.0 && h > 0.0; }
    double x() const noexcept { return xp; }
    double y() const noexcept { return yp; }
    double width() const noexcept { return w; }
    double height() const noexcept { return h; }
    double left() const noexcept { return xp; }
    double top() const noexcept { return yp; }
    double right() const noexcept { return xp + w; }
    double bottom() const noexcept { return yp + h; }
    CkuvSizeF size() const noexcept { return CkuvSizeF(w, h); }
    CkuvPointF topLeft() const noexcept { return CkuvPointF(xp, yp); }
    CkuvPointF center() const noexcept { return CkuvPointF(xp + w / 2, yp + h / 2); }
    void setRect(double x, double y, double width, double height) noexcept { xp = x; yp = y; w = width; h = height; }
    void setWidth(double width) noexcept { w = width; }
    void setHeight(double height) noexcept { h = height; }
    void translate(double dx, double dy) noexcept { xp += dx; yp += dy; }
    CkuvRectF translated(double dx, double dy) const noexcept { return CkuvRectF(xp + dx, yp + dy, w, h); }
    // The extent is stored apart from the origin, so moving needs no update of w and h.
    void moveTo(double x, double y) noexcept { xp = x; yp = y; }
    CkuvRectF adjusted(double dx1, double dy1, double dx2, double dy2) const noexcept
    {
        // What dx1 adds to the left edge has to come off the width: width 10 adjusted by (1, 1,
        // -1, -1) becomes 8.
        return CkuvRectF(xp + dx1, yp + dy1, w + dx2 - dx1, h + dy2 - dy1);
    }

    bool contains(const CkuvPointF &p) const;
    bool contains(const CkuvRectF &r) const;
    // Rectangles that only touch do not intersect, though contains() accepts points on the border.
    bool intersects(const CkuvRectF &r) const;
    CkuvRectF normalized() const;
    CkuvRectF operator&(const CkuvRectF &r) const;
    CkuvRectF operator|(const CkuvRectF &r) const;
    CkuvRect toAlignedRect() const;
    // Each value rounded to the nearest integer, halves upwards.
    CkuvRect toRect() const;

    // Compares origin and extent through kuvFuzzyCompare(), so a 0 matches only an exact 0.
    friend KUV_EXPORT bool operator==(const CkuvRectF &a, const CkuvRectF &b) noexcept;
    friend bool operator!=(const CkuvRectF &a, const CkuvRectF &b) noexcept { return !(a == b); }

private:
    double xp;
    double yp;
    // May be negative; the rectangle then reaches to the left of xp.
    double w;
    double h;
};

KUV_DECLARE_ELEMENT_KIND(CkuvRect, KUV_RELOCATABLE_TYPE)
KUV_DECLARE_ELEMENT_KIND(CkuvRectF, KUV_RELOCATABLE_TYPE)

} // namespace Zarvik
