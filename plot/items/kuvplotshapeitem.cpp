/*
 * Paints a path given in plot coordinates and supplies its legend icon. The setters for rectangle
 * and polygon wrap their input in a path and go through setShape, which caches the bounds that
 * draw later uses to skip shapes off the canvas. Drawing maps the path to pixels first, then
 * optionally clips and thins it, and finally strokes and fills it, so the clip margin and the
 * tolerance are both in pixels. The setters of shape, pen, brush and tolerance call itemChanged
 * when the value really differs.
 */
#include "plot/items/kuvplotshapeitem.h"

#include "kernel/tools/kuvmatrix.h"
#include "painting/kuvpainter.h"
#include "plot/items/kuvplotclipper.h"
#include "plot/items/kuvplotcurvefitter.h"
#include "plot/items/kuvplotitemhelp_p.h"

#include <algorithm>

namespace Zarvik {

struct CkuvPlotShapeItem::PrivateData {
    int paintAttributes = 0;
    LegendMode legendMode = ColorLegend;
    double renderTolerance = 0.0;
    CkuvRectF boundingRect;
    CkuvPen pen;
    CkuvBrush brush;
    CkuvPath shape; // a lone move-to: no shape
};

namespace {

CkuvPath pathOf(const CkuvList<CkuvPolygonF> &polygons)
{
    CkuvPath path;
    for (int i = 0; i < polygons.size(); ++i)
        path.addPolygon(polygons.at(i));
    return path;
}

// The path element by element in pixels; lines rounded when aligning, curves not.
CkuvPath toPixels(const CkuvPath &path, const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap, bool round)
{
    CkuvPath out;
    auto map = [&](const CkuvPointF &p) { return CkuvPlotScaleMap::transform(xMap, yMap, p); };
    for (int i = 0; i < path.elementCount(); ++i) {
        const CkuvPath::Element &e = path.elementAt(i);
        // A curve takes three consecutive elements: two control points and the end point. Skipping
        // 2 here plus the loop's own step moves from a curve at index 1 to index 4. The bounds
        // test keeps the look-ahead inside the path.
        if (e.isCurveTo() && i + 2 < path.elementCount()) {
            out.cubicTo(map(e.point()), map(path.elementAt(i + 1).point()), map(path.elementAt(i + 2).point()));
            i += 2;
            continue;
        }
        CkuvPointF p = map(e.point());
        if (round)
            p = CkuvPointF(kuvPlotRoundAway(p.x()), kuvPlotRoundAway(p.y()));
        if (e.isMoveTo())
            out.moveTo(p);
        else
            out.lineTo(p);
    }
    return out;
}

} // namespace

CkuvPlotShapeItem::CkuvPlotShapeItem(const CkuvPlotText &title) : CkuvPlotItem(title), d_data(nullptr) { init(); }

CkuvPlotShapeItem::CkuvPlotShapeItem(const std::string &title) : CkuvPlotItem(kuvPlotTitle(title)), d_data(nullptr)
{
    init();
}

// Shared by both constructors. Until a shape is set, the bounds are those of the base class.
void CkuvPlotShapeItem::init()
{
    d_data = new PrivateData;
    d_data->boundingRect = CkuvPlotItem::boundingRect();
    setItemAttribute(AutoScaled, true);
    setItemAttribute(ShowInLegend, false);
    setZ(8.0);
}

CkuvPlotShapeItem::~CkuvPlotShapeItem() { delete d_data; }

int CkuvPlotShapeItem::rtti() const { return Rtti_PlotShape; }

void CkuvPlotShapeItem::setPaintAttribute(PaintAttribute attribute, bool on)
{
    if (on)
        d_data->paintAttributes |= attribute;
    else
        d_data->paintAttributes &= ~attribute;
}

bool CkuvPlotShapeItem::testPaintAttribute(PaintAttribute attribute) const
{
    return (d_data->paintAttributes & attribute) != 0;
}

// The mode affects legendIcon but not draw, so the legend is notified and itemChanged is not
// called.
void CkuvPlotShapeItem::setLegendMode(LegendMode mode)
{
    if (mode != d_data->legendMode) {
        d_data->legendMode = mode;
        legendChanged();
    }
}

CkuvPlotShapeItem::LegendMode CkuvPlotShapeItem::legendMode() const { return d_data->legendMode; }

void CkuvPlotShapeItem::setRect(const CkuvRectF &rect)
{
    CkuvPath path;
    path.addRect(rect);
    setShape(path);
}

void CkuvPlotShapeItem::setPolygon(const CkuvPolygonF &polygon)
{
    CkuvPath path;
    path.addPolygon(polygon);
    setShape(path);
}

// Replaces the shape and its cached bounds together. An empty or invalid path falls back to the
// base class rectangle, and an equal path causes no notification.
void CkuvPlotShapeItem::setShape(const CkuvPath &shape)
{
    if (shape == d_data->shape)
        return;
    d_data->shape = shape;
    d_data->boundingRect = shape.isEmpty() || !shape.isValid() ? CkuvPlotItem::boundingRect() : shape.boundingRect();
    itemChanged();
}

CkuvPath CkuvPlotShapeItem::shape() const { return d_data->shape; }

void CkuvPlotShapeItem::setPen(const CkuvPen &pen)
{
    if (pen != d_data->pen) {
        d_data->pen = pen;
        itemChanged();
    }
}

void CkuvPlotShapeItem::setPen(const CkuvRgba &color, double width, KUV::PenType type)
{
    setPen(kuvPlotPen(color, width, type));
}

CkuvPen CkuvPlotShapeItem::pen() const { return d_data->pen; }

void CkuvPlotShapeItem::setBrush(const CkuvBrush &brush)
{
    if (brush != d_data->brush) {
        d_data->brush = brush;
        itemChanged();
    }
}

CkuvBrush CkuvPlotShapeItem::brush() const { return d_data->brush; }

void CkuvPlotShapeItem::setRenderTolerance(double tolerance)
{
    // Clamped before the comparison, so passing -1 while the tolerance is 0 counts as no change.
    tolerance = std::max(tolerance, 0.0);
    if (tolerance != d_data->renderTolerance) {
        d_data->renderTolerance = tolerance;
        itemChanged();
    }
}

double CkuvPlotShapeItem::renderTolerance() const { return d_data->renderTolerance; }

CkuvRectF CkuvPlotShapeItem::boundingRect() const { return d_data->boundingRect; }

void CkuvPlotShapeItem::draw(CkuvPainter *painter, const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
                             const CkuvRectF &canvasRect) const
{
    const PrivateData &d = *d_data;
    if (d.shape.isEmpty() || !d.shape.isValid())
        return;
    if (d.pen.penType() == KUV::NoLine && d.brush.brushType() == KUV::NoBrush)
        return;
    const CkuvRectF cr(kuvPlotRoundAway(canvasRect.x()), kuvPlotRoundAway(canvasRect.y()),
                       kuvPlotRoundAway(canvasRect.width()), kuvPlotRoundAway(canvasRect.height()));
    // The canvas is taken back to plot coordinates so that the cached bounds can be tested before
    // a single path element is mapped. The comparisons are strict: a shape touching the canvas
    // edge is still drawn.
    const CkuvRectF area = CkuvPlotScaleMap::invTransform(xMap, yMap, cr);
    const CkuvRectF &br = d.boundingRect;
    if (br.left() > area.right() || area.left() > br.right() || br.top() > area.bottom() ||
        area.top() > br.bottom())
        return;

    CkuvPath path = toPixels(d.shape, xMap, yMap, kuvPlotAligning(painter));
    // The clip rectangle lies at least one pixel outside the canvas, so edges that clipping adds
    // along its border run outside it too. Splitting the path into subpath polygons lets each be
    // clipped on its own.
    if (testPaintAttribute(ClipShape)) {
        const double pw = std::max(1.0, painter->pen().widthF());
        const CkuvRectF clipRect = canvasRect.adjusted(-pw, -pw, pw, pw);
        CkuvList<CkuvPolygonF> polygons = path.toSubpathPolygons(CkuvMatrix());
        for (int i = 0; i < polygons.size(); ++i)
            polygons[i] = CkuvPlotClipper::clipPolygonF(clipRect, polygons.at(i), true);
        path = pathOf(polygons);
    }
    // Runs on pixel coordinates, so the tolerance keeps its meaning when the scales change, and
    // after clipping, so points already cut away are not fitted.
    if (d.renderTolerance > 0.0) {
        const CkuvPlotWeedingCurveFitter fitter(d.renderTolerance);
        CkuvList<CkuvPolygonF> polygons = path.toSubpathPolygons(CkuvMatrix());
        for (int i = 0; i < polygons.size(); ++i)
            polygons[i] = fitter.fitCurve(polygons.at(i));
        path = pathOf(polygons);
    }
    painter->setPen(d.pen);
    painter->setBrush(d.brush);
    painter->drawPath(path);
}

CkuvImage CkuvPlotShapeItem::legendIcon(int, const CkuvSizeF &size) const
{
    if (size.width() <= 0 || size.height() <= 0)
        return CkuvImage();
    // One flat colour stands for the shape: the brush colour if there is a brush, otherwise the
    // pen colour.
    if (d_data->legendMode == ColorLegend) {
        const CkuvRgba c =
            d_data->brush.brushType() != KUV::NoBrush ? d_data->brush.color() : d_data->pen.color();
        return defaultIcon(CkuvBrush(c), size);
    }
    return kuvPlotLegendIcon(this, size, [this](CkuvPainter &painter) {
        // Moves the top-left of the bounds to the origin; bounds starting at (5, 3) shift by (-5,
        // -3).
        painter.translate(-d_data->boundingRect.left(), -d_data->boundingRect.top());
        painter.setPen(d_data->pen);
        painter.setBrush(d_data->brush);
        painter.drawPath(d_data->shape);
    });
}

} // namespace Zarvik
