#include "plot/interaction/kuvplotrescaler.h"
#include "plot/scales/kuvplotscalediv.h"
#include "plot/widgets/kuvplot.h"
#include "plot/widgets/kuvplotcanvas.h"
#include "window/kuvwindowevents.h"
#include "window/widgets/core/kuvorientation.h"

#include <algorithm>

namespace Zarvik {

namespace {
const int AxisCount = 4;
bool validAxis(int axis) { return axis >= 0 && axis < AxisCount; }
const int MaxNesting = 5;
} // namespace

struct CkuvPlotRescaler::PrivateData {
    struct AxisData {
        double aspectRatio = 1.0;
        CkuvPlotInterval intervalHint;
        ExpandingDirection expandingDirection = ExpandUpward;
        mutable CkuvPlotScaleDiv scaleDiv;
    };
    int referenceAxis = CkuvPlot::XBottom;
    RescalePolicy policy = RescaleExpanding;
    AxisData axes[AxisCount];
    bool enabled = false;
    mutable int nesting = 0;
};

CkuvPlotRescaler::CkuvPlotRescaler(CkuvWidget *canvas, int referenceAxis, RescalePolicy policy)
    : CkuvObject(canvas), d_data(new PrivateData)
{
    storeherits("CkuvPlotRescaler");
    setReferenceAxis(referenceAxis);
    d_data->policy = policy;
    setEnabled(true);
}

CkuvPlotRescaler::~CkuvPlotRescaler() { delete d_data; }

void CkuvPlotRescaler::setEnabled(bool on)
{
    if (on == d_data->enabled)
        return;
    d_data->enabled = on;
    if (CkuvWidget *c = canvas()) {
        if (on)
            c->installEventFilter(this);
        else
            c->removeEventFilter(this);
    }
}

bool CkuvPlotRescaler::isEnabled() const { return d_data->enabled; }
void CkuvPlotRescaler::setRescalePolicy(RescalePolicy policy) { d_data->policy = policy; }
CkuvPlotRescaler::RescalePolicy CkuvPlotRescaler::rescalePolicy() const { return d_data->policy; }

// The reference axis indexes the per-axis arrays; an id outside 0..3 is refused.
void CkuvPlotRescaler::setReferenceAxis(int axis)
{
    if (!validAxis(axis)) {
        kuvDebug("CkuvPlotRescaler::setReferenceAxis: invalid axis %d", axis);
        return;
    }
    d_data->referenceAxis = axis;
}

int CkuvPlotRescaler::referenceAxis() const { return d_data->referenceAxis; }

void CkuvPlotRescaler::setExpandingDirection(ExpandingDirection direction)
{
    for (PrivateData::AxisData &a : d_data->axes)
        a.expandingDirection = direction;
}

void CkuvPlotRescaler::setExpandingDirection(int axis, ExpandingDirection direction)
{
    if (validAxis(axis))
        d_data->axes[axis].expandingDirection = direction;
}

CkuvPlotRescaler::ExpandingDirection CkuvPlotRescaler::expandingDirection(int axis) const
{
    return validAxis(axis) ? d_data->axes[axis].expandingDirection : ExpandBothWays;
}

void CkuvPlotRescaler::setAspectRatio(double ratio)
{
    for (int axis = 0; axis < AxisCount; ++axis)
        setAspectRatio(axis, ratio);
}

void CkuvPlotRescaler::setAspectRatio(int axis, double ratio)
{
    if (validAxis(axis))
        d_data->axes[axis].aspectRatio = ratio < 0.0 ? 0.0 : ratio;
}

double CkuvPlotRescaler::aspectRatio(int axis) const { return validAxis(axis) ? d_data->axes[axis].aspectRatio : 0.0; }

void CkuvPlotRescaler::setIntervalHint(int axis, const CkuvPlotInterval &interval)
{
    if (validAxis(axis))
        d_data->axes[axis].intervalHint = interval;
}

CkuvPlotInterval CkuvPlotRescaler::intervalHint(int axis) const
{
    return validAxis(axis) ? d_data->axes[axis].intervalHint : CkuvPlotInterval();
}

CkuvWidget *CkuvPlotRescaler::canvas()
{
    CkuvObject *p = parent();
    return p && (p->className() == "CkuvWidget" || p->inherits("CkuvWidget")) ? static_cast<CkuvWidget *>(p) : nullptr;
}

const CkuvWidget *CkuvPlotRescaler::canvas() const { return const_cast<CkuvPlotRescaler *>(this)->canvas(); }

CkuvPlot *CkuvPlotRescaler::plot()
{
    CkuvWidget *c = canvas();
    CkuvWidget *w = c ? c->parentWidget() : nullptr;
    return w && (w->className() == "CkuvPlot" || w->inherits("CkuvPlot")) ? static_cast<CkuvPlot *>(w) : nullptr;
}

const CkuvPlot *CkuvPlotRescaler::plot() const { return const_cast<CkuvPlotRescaler *>(this)->plot(); }

bool CkuvPlotRescaler::eventFilter(CkuvObject *object, CkuvEvent *event)
{
    CkuvWidget *c = canvas();
    if (object && object == c) {
        // The canvas's filters also see the events of its children (the pickers' overlays):
        // only a resize to the canvas's own size is the canvas's.
        if (event->type() == CkuvEvent::Resize) {
            CkuvResizeEvent *re = static_cast<CkuvResizeEvent *>(event);
            if (re->size() == c->size())
                canvasResizeEvent(re);
        }
        else if (event->type() == CkuvEvent::PolishRequest)
            rescale();
    }
    return false;
}

void CkuvPlotRescaler::canvasResizeEvent(CkuvResizeEvent *event)
{
    int left = 0, top = 0, right = 0, bottom = 0;
    if (CkuvWidget *c = canvas())
        c->getContentsMargins(&left, &top, &right, &bottom);
    const CkuvSize margins(left + right, top + bottom);
    rescale(event->oldSize() - margins, event->size() - margins);
}

void CkuvPlotRescaler::rescale() const
{
    const CkuvWidget *c = canvas();
    if (!c)
        return;
    const CkuvSize s = c->contentsRect().size();
    rescale(s, s);
}

void CkuvPlotRescaler::rescale(const CkuvSize &oldSize, const CkuvSize &newSize) const
{
    if (newSize.width() < 1 || newSize.height() < 1)
        return;
    const int ref = d_data->referenceAxis;
    CkuvPlotInterval intervals[AxisCount];
    for (int axis = 0; axis < AxisCount; ++axis)
        intervals[axis] = interval(axis);
    intervals[ref] = expandScale(ref, oldSize, newSize);
    for (int axis = 0; axis < AxisCount; ++axis)
        if (axis != ref && aspectRatio(axis) > 0.0)
            intervals[axis] = syncScale(axis, intervals[ref], newSize);
    updateScales(intervals);
}

CkuvPlotInterval CkuvPlotRescaler::expandScale(int axis, const CkuvSize &oldSize, const CkuvSize &newSize) const
{
    const CkuvPlotInterval current = interval(axis);
    switch (d_data->policy) {
    case RescaleExpanding:
        if (oldSize.width() >= 1 && oldSize.height() >= 1) {
            double width = current.width();
            if (orientation(axis) == KUV::Horizontal)
                width *= double(newSize.width()) / oldSize.width();
            else
                width *= double(newSize.height()) / oldSize.height();
            return expandInterval(current, width, expandingDirection(axis));
        }
        break;
    case RescaleFitting: {
        double dist = 0.0;
        for (int a = 0; a < AxisCount; ++a)
            dist = std::max(dist, pixelDist(a, newSize));
        if (dist > 0.0) {
            const double width =
                orientation(axis) == KUV::Horizontal ? newSize.width() * dist : newSize.height() * dist;
            return expandInterval(intervalHint(axis), width, expandingDirection(axis));
        }
        break;
    }
    default: break;
    }
    return current;
}

double CkuvPlotRescaler::pixelDist(int axis, const CkuvSize &size) const
{
    const CkuvPlotInterval hint = intervalHint(axis);
    if (hint.isValid() && !(hint.minValue() < hint.maxValue()))
        return 0.0;
    double dist = 0.0;
    if (axis == d_data->referenceAxis)
        dist = hint.width();
    else if (aspectRatio(axis) > 0.0)
        dist = hint.width() * aspectRatio(axis);
    if (dist > 0.0) {
        const int pixels = orientation(axis) == KUV::Horizontal ? size.width() : size.height();
        dist = pixels > 0 ? dist / pixels : 0.0;
    }
    return dist;
}

CkuvPlotInterval CkuvPlotRescaler::syncScale(int axis, const CkuvPlotInterval &reference, const CkuvSize &size) const
{
    double dist = orientation(d_data->referenceAxis) == KUV::Horizontal ? reference.width() / size.width()
                                                                          : reference.width() / size.height();
    dist *= orientation(axis) == KUV::Horizontal ? size.width() : size.height();
    dist /= aspectRatio(axis);
    const CkuvPlotInterval base = d_data->policy == RescaleFitting ? intervalHint(axis) : interval(axis);
    return expandInterval(base, dist, expandingDirection(axis));
}

int CkuvPlotRescaler::orientation(int axis) const
{
    return axis == CkuvPlot::YLeft || axis == CkuvPlot::YRight ? KUV::Vertical : KUV::Horizontal;
}

CkuvPlotInterval CkuvPlotRescaler::interval(int axis) const
{
    const CkuvPlot *p = plot();
    if (!p || !validAxis(axis))
        return CkuvPlotInterval();
    return p->axisScaleDiv(axis).interval().normalized();
}

CkuvPlotInterval CkuvPlotRescaler::expandInterval(const CkuvPlotInterval &interval, double width,
                                                  ExpandingDirection direction)
{
    CkuvPlotInterval result = interval;
    switch (direction) {
    case ExpandUpward: result.setMaxValue(interval.minValue() + width); break;
    case ExpandDownward: result.setMinValue(interval.maxValue() - width); break;
    default:
        result.setMinValue(interval.minValue() + interval.width() / 2.0 - width / 2.0);
        result.setMaxValue(result.minValue() + width);
    }
    return result;
}

void CkuvPlotRescaler::updateScales(CkuvPlotInterval intervals[4]) const
{
    if (d_data->nesting >= MaxNesting)
        return;
    CkuvPlot *p = const_cast<CkuvPlotRescaler *>(this)->plot();
    if (!p)
        return;
    const bool autoReplot = p->autoReplot();
    p->setAutoReplot(false);
    for (int axis = 0; axis < AxisCount; ++axis) {
        if (axis != d_data->referenceAxis && aspectRatio(axis) <= 0.0)
            continue;
        double start = intervals[axis].minValue(), end = intervals[axis].maxValue();
        if (!p->axisScaleDiv(axis).isIncreasing())
            std::swap(start, end);
        if (d_data->nesting == 0) {
            p->setAxisScale(axis, start, end);
            continue;
        }
        CkuvPlotScaleDiv &saved = d_data->axes[axis].scaleDiv;
        saved = p->axisScaleDiv(axis);
        if (d_data->nesting == 1) {
            p->setAxisScale(axis, start, end);
        } else {
            CkuvPlotTickList ticks[CkuvPlotScaleDiv::NTickTypes];
            for (int t = 0; t < CkuvPlotScaleDiv::NTickTypes; ++t)
                ticks[t] = saved.ticks(t);
            p->setAxisScaleDiv(axis, CkuvPlotScaleDiv(start, end, ticks));
        }
    }
    CkuvPlotCanvas *plotCanvas = nullptr;
    bool immediate = false;
    CkuvWidget *c = const_cast<CkuvPlotRescaler *>(this)->canvas();
    if (c && (c->className() == "CkuvPlotCanvas" || c->inherits("CkuvPlotCanvas"))) {
        plotCanvas = static_cast<CkuvPlotCanvas *>(c);
        immediate = plotCanvas->testPaintAttribute(CkuvPlotCanvas::ImmediatePaint);
        plotCanvas->setPaintAttribute(CkuvPlotCanvas::ImmediatePaint, false);
    }
    p->setAutoReplot(autoReplot);
    ++d_data->nesting;
    p->replot();
    --d_data->nesting;
    if (plotCanvas && immediate)
        plotCanvas->setPaintAttribute(CkuvPlotCanvas::ImmediatePaint, true);
}

} // namespace Zarvik
