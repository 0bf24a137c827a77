/*
 * Extends the pixel-based picker to report picks in the coordinates of two plot axes. The plot is
 * looked up as the parent of the canvas, and its canvas maps for the chosen axes convert between
 * pixels and scale values. Points appended or moved go through the base class first and are then
 * sent again as scale coordinates. When a selection ends, the state machine's selection type
 * decides which form of the result is sent.
 */
#include "plot/interaction/kuvplotpicker.h"
#include "plot/interaction/kuvplotpickermachine.h"
#include "plot/scales/kuvplotscalemap.h"
#include "plot/widgets/kuvplot.h"

#include <cmath>
#include <cstdio>

namespace Zarvik {

CkuvPlotPicker::CkuvPlotPicker(CkuvWidget *canvas) : CkuvPicker(canvas)
{
    storeherits("CkuvPlotPicker");
    if (const CkuvPlot *p = plot()) {
        // The top axis is chosen only if it is enabled and the bottom one is not; with both or
        // neither enabled it stays the bottom one. The y axis follows the same rule with left and
        // right.
        m_xAxis = !p->axisEnabled(CkuvPlot::XBottom) && p->axisEnabled(CkuvPlot::XTop) ? CkuvPlot::XTop : CkuvPlot::XBottom;
        m_yAxis = !p->axisEnabled(CkuvPlot::YLeft) && p->axisEnabled(CkuvPlot::YRight) ? CkuvPlot::YRight : CkuvPlot::YLeft;
    }
}

CkuvPlotPicker::CkuvPlotPicker(int xAxis, int yAxis, CkuvWidget *canvas) : CkuvPicker(canvas)
{
    storeherits("CkuvPlotPicker");
    setAxes(xAxis, yAxis);
}

CkuvPlotPicker::CkuvPlotPicker(int xAxis, int yAxis, RubberBand rubberBand, DisplayMode trackerMode, CkuvWidget *canvas)
    : CkuvPicker(rubberBand, trackerMode, canvas)
{
    storeherits("CkuvPlotPicker");
    setAxes(xAxis, yAxis);
}

CkuvPlotPicker::~CkuvPlotPicker() {}

// Any two of the plot's axes may serve, in either role; an id outside 0..3 would index the
// plot's axis arrays out of range, so a pair with one is refused.
void CkuvPlotPicker::setAxes(int xAxis, int yAxis)
{
    if (!CkuvPlot::axisValid(xAxis) || !CkuvPlot::axisValid(yAxis)) {
        kuvDebug("CkuvPlotPicker::setAxis: invalid axes %d, %d", xAxis, yAxis);
        return;
    }
    m_xAxis = xAxis;
    m_yAxis = yAxis;
}

// Has no effect while the canvas is not in a plot, unlike the constructors, which store valid axes
// either way.
void CkuvPlotPicker::setAxis(int xAxis, int yAxis)
{
    if (plot() && (xAxis != m_xAxis || yAxis != m_yAxis))
        setAxes(xAxis, yAxis);
}

int CkuvPlotPicker::xAxis() const { return m_xAxis; }
int CkuvPlotPicker::yAxis() const { return m_yAxis; }
CkuvWidget *CkuvPlotPicker::canvas() { return parentWidget(); }
const CkuvWidget *CkuvPlotPicker::canvas() const { return parentWidget(); }

// The canvas must be a direct child of the plot. The lookup is made afresh on each call, so it
// follows a change of parent, and callers must be ready for null.
CkuvPlot *CkuvPlotPicker::plot()
{
    CkuvWidget *c = canvas();
    CkuvWidget *w = c ? c->parentWidget() : nullptr;
    return w && (w->className() == "CkuvPlot" || w->inherits("CkuvPlot")) ? static_cast<CkuvPlot *>(w) : nullptr;
}

const CkuvPlot *CkuvPlotPicker::plot() const { return const_cast<CkuvPlotPicker *>(this)->plot(); }

CkuvRectF CkuvPlotPicker::scaleRect() const
{
    const CkuvPlot *p = plot();
    if (!p || m_xAxis < 0 || m_yAxis < 0)
        return CkuvRectF();
    const CkuvPlotScaleDiv &xs = p->axisScaleDiv(m_xAxis);
    const CkuvPlotScaleDiv &ys = p->axisScaleDiv(m_yAxis);
    // normalized() gives a rectangle with positive sides even if a scale runs downwards and its
    // range is negative.
    return CkuvRectF(xs.lowerBound(), ys.lowerBound(), xs.range(), ys.range()).normalized();
}

CkuvPoint CkuvPlotPicker::transform(const CkuvPointF &pos) const
{
    const CkuvPlot *p = plot();
    if (!p || m_xAxis < 0)
        return CkuvPoint();
    return CkuvPoint(int(p->canvasMap(m_xAxis).transform(pos.x())), int(p->canvasMap(m_yAxis).transform(pos.y())));
}

CkuvRect CkuvPlotPicker::transform(const CkuvRectF &rect) const
{
    const CkuvPlot *p = plot();
    if (!p || m_xAxis < 0)
        return CkuvRect();
    const CkuvRectF r = CkuvPlotScaleMap::transform(p->canvasMap(m_xAxis), p->canvasMap(m_yAxis), rect);
    // Rounds to the nearest pixel, halves upwards, for negative values too: 12.5 becomes 13 and
    // -2.5 becomes -2, where a plain cast would cut towards zero.
    auto rnd = [](double v) { return int(std::floor(v + 0.5)); };
    return CkuvRect(rnd(r.x()), rnd(r.y()), rnd(r.width()), rnd(r.height()));
}

CkuvPointF CkuvPlotPicker::invTransform(const CkuvPoint &pos) const
{
    const CkuvPlot *p = plot();
    if (!p || m_xAxis < 0)
        return CkuvPointF();
    return CkuvPointF(p->canvasMap(m_xAxis).invTransform(pos.x()), p->canvasMap(m_yAxis).invTransform(pos.y()));
}

CkuvRectF CkuvPlotPicker::invTransform(const CkuvRect &rect) const
{
    const CkuvPlot *p = plot();
    if (!p || m_xAxis < 0)
        return CkuvRectF();
    // right() and bottom() are the last pixels inside the rectangle, hence the + 1: left 10 and
    // right 19 cover 10 pixels, not 9.
    const CkuvRectF r(rect.left(), rect.top(), rect.right() - rect.left() + 1, rect.bottom() - rect.top() + 1);
    return CkuvPlotScaleMap::invTransform(p->canvasMap(m_xAxis), p->canvasMap(m_yAxis), r);
}

CkuvPlotText CkuvPlotPicker::trackerText(const CkuvPoint &pos) const
{
    if (!plot() || m_xAxis < 0)
        return CkuvPlotText();
    return trackerTextF(invTransform(pos));
}

// A horizontal line marks only a y value and a vertical one only an x value, so the other is left
// out. The point (1.5, 2) reads "2.0000", "1.5000" or, for other rubber bands, "1.5000, 2.0000".
// snprintf cuts off text too long for the buffer.
CkuvPlotText CkuvPlotPicker::trackerTextF(const CkuvPointF &pos) const
{
    char buf[96];
    switch (rubberBand()) {
    case HLineRubberBand: std::snprintf(buf, sizeof buf, "%.4f", pos.y()); break;
    case VLineRubberBand: std::snprintf(buf, sizeof buf, "%.4f", pos.x()); break;
    default: std::snprintf(buf, sizeof buf, "%.4f, %.4f", pos.x(), pos.y());
    }
    return CkuvPlotText(CkuvString::fromUtf8(buf));
}

void CkuvPlotPicker::append(const CkuvPoint &point)
{
    CkuvPicker::append(point);
    transmit<void, const CkuvPointF &>(invTransform(point), "appended(const CkuvPointF&)");
}

void CkuvPlotPicker::move(const CkuvPoint &point)
{
    CkuvPicker::move(point);
    transmit<void, const CkuvPointF &>(invTransform(point), "moved(const CkuvPointF&)");
}

bool CkuvPlotPicker::end(bool ok)
{
    // The base class ends the selection first; if it reports failure, no scale coordinates are
    // sent.
    if (!CkuvPicker::end(ok) || !plot() || m_xAxis < 0)
        return false;
    const CkuvPolygon points = selection();
    if (points.isEmpty())
        return false;
    const int type = stateMachine() ? stateMachine()->selectionType() : CkuvPlotPickerMachine::NoPick;
    switch (type) {
    case CkuvPlotPickerMachine::PointPick:
        transmit<void, const CkuvPointF &>(invTransform(points[0]), "selected(const CkuvPointF&)");
        break;
    case CkuvPlotPickerMachine::RectPick:
        if (points.size() >= 2) {
            // Takes the first and last points as opposite corners; normalized() makes the result
            // independent of the drag direction.
            const CkuvRect r = CkuvRect(points.first(), points.last()).normalized();
            transmit<void, const CkuvRectF &>(invTransform(r), "selected(const CkuvRect&)");
        }
        break;
    case CkuvPlotPickerMachine::PolygonPick: {
        // Each corner is converted on its own, in picking order, so the polygon keeps its shape on
        // scales that are not linear too.
        CkuvVector<CkuvPointF> dpa;
        for (const CkuvPoint &p : points)
            dpa.append(invTransform(p));
        transmit<void, const CkuvVector<CkuvPointF> &>(dpa, "selected(const CkuvVector<CkuvPointF>&)");
        break;
    }
    default: break;
    }
    return true;
}

} // namespace Zarvik
