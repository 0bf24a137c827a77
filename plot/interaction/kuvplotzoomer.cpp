#include "plot/interaction/kuvplotzoomer.h"
#include "plot/interaction/kuvplotpickermachine.h"
#include "plot/items/kuvplotitemhelp_p.h"
#include "plot/scales/kuvplotscaleengine.h"
#include "plot/scales/kuvplotscalemap.h"
#include "plot/scales/kuvplottransform.h"
#include "plot/widgets/kuvplot.h"
#include "window/kuvwindowevents.h"

#include <algorithm>
#include <cmath>

namespace Zarvik {

namespace {

bool sameRect(const CkuvRectF &a, const CkuvRectF &b)
{
    return kuvPlotFuzzyEqual(a.x(), b.x()) && kuvPlotFuzzyEqual(a.y(), b.y()) &&
           kuvPlotFuzzyEqual(a.width(), b.width()) && kuvPlotFuzzyEqual(a.height(), b.height());
}

// Centres an interval narrower than m on its old middle, kept inside a transformation's range.
void widen(double &lo, double &hi, double m, const CkuvPlotTransform *transform)
{
    if (hi - lo >= m)
        return;
    double min = (lo + hi - m) / 2.0, max = min + m;
    if (transform) {
        double a = transform->bounded(min), b = transform->bounded(max);
        if (a != min)
            b = transform->bounded(a + m);
        else if (b != max)
            a = transform->bounded(b - m);
        min = a, max = b;
    }
    lo = min, hi = max;
}

} // namespace

struct CkuvPlotZoomer::PrivateData {
    int zoomRectIndex = 0;
    CkuvStack<CkuvRectF> zoomStack;
    int maxStackDepth = -1;
};

CkuvPlotZoomer::CkuvPlotZoomer(CkuvWidget *canvas, bool doReplot) : CkuvPlotPicker(canvas), d_data(new PrivateData)
{
    storeherits("CkuvPlotZoomer");
    if (canvas)
        init(doReplot);
}

CkuvPlotZoomer::CkuvPlotZoomer(int xAxis, int yAxis, CkuvWidget *canvas, bool doReplot)
    : CkuvPlotPicker(xAxis, yAxis, canvas), d_data(new PrivateData)
{
    storeherits("CkuvPlotZoomer");
    if (canvas)
        init(doReplot);
}

CkuvPlotZoomer::~CkuvPlotZoomer() { delete d_data; }

void CkuvPlotZoomer::init(bool doReplot)
{
    setTrackerMode(ActiveOnly);
    setRubberBand(RectRubberBand);
    setStateMachine(new CkuvPlotPickerDragRectMachine);
    if (doReplot && plot())
        plot()->replot();
    setZoomBase(scaleRect());
}

void CkuvPlotZoomer::emitZoomed(const CkuvRectF &rect) { transmit<void, const CkuvRectF &>(rect, "zoomed(const CkuvRectF&)"); }

void CkuvPlotZoomer::setZoomBase(bool doReplot)
{
    CkuvPlot *p = plot();
    if (!p)
        return;
    if (doReplot)
        p->replot();
    d_data->zoomStack.clear();
    d_data->zoomStack.push(scaleRect());
    d_data->zoomRectIndex = 0;
    rescale();
}

void CkuvPlotZoomer::setZoomBase(const CkuvRectF &base)
{
    if (!plot())
        return;
    const CkuvRectF s = scaleRect();
    d_data->zoomStack.clear();
    d_data->zoomStack.push(base | s);
    d_data->zoomRectIndex = 0;
    if (!sameRect(base, s)) {
        d_data->zoomStack.push(s);
        d_data->zoomRectIndex = 1;
    }
    rescale();
}

CkuvRectF CkuvPlotZoomer::zoomBase() const { return d_data->zoomStack.isEmpty() ? CkuvRectF() : d_data->zoomStack[0]; }

CkuvRectF CkuvPlotZoomer::zoomRect() const
{
    return d_data->zoomStack.isEmpty() ? CkuvRectF() : d_data->zoomStack[d_data->zoomRectIndex];
}

const CkuvStack<CkuvRectF> &CkuvPlotZoomer::zoomStack() const { return d_data->zoomStack; }
int CkuvPlotZoomer::zoomRectIndex() const { return d_data->zoomRectIndex; }
int CkuvPlotZoomer::maxStackDepth() const { return d_data->maxStackDepth; }

void CkuvPlotZoomer::setMaxStackDepth(int depth)
{
    d_data->maxStackDepth = depth;
    if (depth >= 0) {
        const int zoomOut = d_data->zoomStack.size() - 1 - depth;
        if (zoomOut > 0) {
            zoom(-zoomOut);
            for (int i = d_data->zoomStack.size() - 1; i > d_data->zoomRectIndex; --i)
                d_data->zoomStack.pop();
        }
    }
}

void CkuvPlotZoomer::setZoomStack(const CkuvStack<CkuvRectF> &stack, int index)
{
    if (stack.isEmpty())
        return;
    if (d_data->maxStackDepth >= 0 && stack.size() > d_data->maxStackDepth)
        return;
    if (index < 0 || index >= stack.size())
        index = stack.size() - 1;
    const bool doRescale = d_data->zoomStack.isEmpty() || !sameRect(stack[index], zoomRect());
    d_data->zoomStack = stack;
    d_data->zoomRectIndex = index;
    if (doRescale) {
        rescale();
        emitZoomed(zoomRect());
    }
}

void CkuvPlotZoomer::zoom(int offset)
{
    if (d_data->zoomStack.isEmpty())
        return;
    if (offset == 0)
        d_data->zoomRectIndex = 0;
    else
        d_data->zoomRectIndex = std::max(0, std::min(d_data->zoomRectIndex + offset, d_data->zoomStack.size() - 1));
    rescale();
    emitZoomed(zoomRect());
}

void CkuvPlotZoomer::zoom(const CkuvRectF &rect)
{
    if (d_data->maxStackDepth >= 0 && d_data->zoomRectIndex >= d_data->maxStackDepth)
        return;
    const CkuvRectF r = rect.normalized();
    if (!d_data->zoomStack.isEmpty() && sameRect(r, zoomRect()))
        return;
    while (d_data->zoomStack.size() > d_data->zoomRectIndex + 1)
        d_data->zoomStack.pop();
    d_data->zoomStack.push(r);
    d_data->zoomRectIndex = d_data->zoomStack.size() - 1;
    rescale();
    emitZoomed(r);
}

void CkuvPlotZoomer::moveBy(double dx, double dy)
{
    const CkuvRectF r = zoomRect();
    moveTo(CkuvPointF(r.left() + dx, r.top() + dy));
}

void CkuvPlotZoomer::moveTo(const CkuvPointF &pos)
{
    if (d_data->zoomStack.isEmpty())
        return;
    const CkuvRectF base = zoomBase();
    CkuvRectF &current = d_data->zoomStack[d_data->zoomRectIndex];
    double x = std::max(pos.x(), base.x());
    x = std::min(x, base.x() + base.width() - current.width());
    double y = std::max(pos.y(), base.y());
    y = std::min(y, base.y() + base.height() - current.height());
    if (x != current.x() || y != current.y()) {
        current.moveTo(x, y);
        rescale();
    }
}

void CkuvPlotZoomer::rescale()
{
    CkuvPlot *p = plot();
    if (!p || d_data->zoomStack.isEmpty() || xAxis() < 0 || yAxis() < 0)
        return;
    const CkuvRectF &rect = zoomRect();
    if (sameRect(rect, scaleRect()))
        return;
    const bool autoReplot = p->autoReplot();
    p->setAutoReplot(false);
    double x1 = rect.left(), x2 = rect.left() + rect.width();
    if (!p->axisScaleDiv(xAxis()).isIncreasing())
        std::swap(x1, x2);
    p->setAxisScale(xAxis(), x1, x2);
    double y1 = rect.top(), y2 = rect.top() + rect.height();
    if (!p->axisScaleDiv(yAxis()).isIncreasing())
        std::swap(y1, y2);
    p->setAxisScale(yAxis(), y1, y2);
    p->setAutoReplot(autoReplot);
    p->replot();
}

CkuvSizeF CkuvPlotZoomer::minZoomSize() const
{
    const CkuvRectF base = zoomBase();
    return CkuvSizeF(base.width() / 100000.0, base.height() / 100000.0);
}

void CkuvPlotZoomer::setAxis(int xAxis, int yAxis)
{
    if (xAxis != this->xAxis() || yAxis != this->yAxis()) {
        CkuvPlotPicker::setAxis(xAxis, yAxis);
        setZoomBase(scaleRect());
    }
}

void CkuvPlotZoomer::begin()
{
    if (d_data->maxStackDepth >= 0 && d_data->zoomRectIndex >= d_data->maxStackDepth)
        return;
    const CkuvSizeF minSize = minZoomSize();
    if (minSize.width() >= 0 && minSize.height() >= 0) {
        const CkuvRectF r = zoomRect();
        if (minSize.width() >= r.width() * 0.9999 && minSize.height() >= r.height() * 0.9999)
            return;
    }
    CkuvPlotPicker::begin();
}

bool CkuvPlotZoomer::accept(CkuvPolygon &points) const
{
    if (points.size() < 2)
        return false;
    CkuvRect r = CkuvRect(points.first(), points.last()).normalized();
    if (r.width() < 2 && r.height() < 2)
        return false;
    const int minSize = 11;
    const CkuvPoint center((r.left() + r.right()) / 2, (r.top() + r.bottom()) / 2);
    if (r.width() < minSize) {
        r.setLeft(center.x() - (minSize - 1) / 2);
        r.setWidth(minSize);
    }
    if (r.height() < minSize) {
        r.setTop(center.y() - (minSize - 1) / 2);
        r.setHeight(minSize);
    }
    points.resize(2);
    points[0] = r.topLeft();
    points[1] = r.bottomRight();
    return true;
}

bool CkuvPlotZoomer::end(bool ok)
{
    if (!CkuvPlotPicker::end(ok))
        return false;
    CkuvPlot *p = plot();
    if (!p)
        return false;
    const CkuvPolygon points = selection();
    if (points.size() < 2)
        return false;
    const CkuvRect pr = CkuvRect(points.first(), points.last()).normalized();
    const CkuvPlotScaleMap xMap = p->canvasMap(xAxis());
    const CkuvPlotScaleMap yMap = p->canvasMap(yAxis());
    CkuvRectF zoomRect = CkuvPlotScaleMap::invTransform(xMap, yMap, CkuvRectF(pr)).normalized();
    const CkuvSizeF minSize = minZoomSize();
    double x1 = zoomRect.left(), x2 = zoomRect.left() + zoomRect.width();
    widen(x1, x2, minSize.width(), xMap.transformation());
    double y1 = zoomRect.top(), y2 = zoomRect.top() + zoomRect.height();
    widen(y1, y2, minSize.height(), yMap.transformation());
    zoomRect = CkuvRectF(x1, y1, x2 - x1, y2 - y1);
    zoom(zoomRect);
    return true;
}

void CkuvPlotZoomer::widgetMouseReleaseEvent(CkuvMouseEvent *event)
{
    if (mouseMatch(MousePick2, event))
        zoom(0);
    else if (mouseMatch(MousePick3, event))
        zoom(-1);
    else if (mouseMatch(MousePick6, event))
        zoom(+1);
    else
        CkuvPlotPicker::widgetMouseReleaseEvent(event);
}

void CkuvPlotZoomer::widgetKeyPressEvent(CkuvKeyEvent *event)
{
    if (!isActive()) {
        if (keyMatch(KeyBack, event))
            zoom(-1);
        else if (keyMatch(KeyForward, event))
            zoom(+1);
        else if (keyMatch(KeyReset, event))
            zoom(0);
    }
    CkuvPlotPicker::widgetKeyPressEvent(event);
}

} // namespace Zarvik
