/*
 * Paints a band between two axis values across the whole canvas and draws a line along each of its
 * two limits. The setters compare first and call itemChanged only for a real change, so setting
 * the same value again triggers nothing. boundingRect works in scale coordinates, while draw maps
 * the same interval through the scale map of the axis chosen by the orientation. With an invalid
 * interval draw paints nothing and boundingRect keeps the base class's rectangle.
 */
#include "plot/items/kuvplotzoneitem.h"

#include "painting/kuvpainter.h"
#include "plot/items/kuvplotitemhelp_p.h"

namespace Zarvik {

struct CkuvPlotZoneItem::PrivateData {
    KUV::Orientation orientation = KUV::Vertical;
    CkuvPen pen;
    // Alpha 100 of 255 leaves whatever lies below the band visible through it.
    CkuvBrush brush = CkuvBrush(CkuvRgba(192, 192, 192, 100));
    CkuvPlotInterval interval;
};

CkuvPlotZoneItem::CkuvPlotZoneItem() : CkuvPlotItem(CkuvPlotText(CkuvString::fromAscii("Zone"))), d_data(new PrivateData)
{
    // The band is kept out of autoscaling, so a wide interval does not stretch the axes, and it
    // has no legend entry unless a caller turns that on.
    setItemAttribute(AutoScaled, false);
    setItemAttribute(ShowInLegend, false);
    setZ(5.0);
}

CkuvPlotZoneItem::~CkuvPlotZoneItem() { delete d_data; }

int CkuvPlotZoneItem::rtti() const { return Rtti_PlotZone; }

void CkuvPlotZoneItem::setOrientation(KUV::Orientation orientation)
{
    if (orientation != d_data->orientation) {
        d_data->orientation = orientation;
        itemChanged();
    }
}

KUV::Orientation CkuvPlotZoneItem::orientation() const { return d_data->orientation; }

void CkuvPlotZoneItem::setInterval(const CkuvPlotInterval &interval)
{
    if (interval != d_data->interval) {
        d_data->interval = interval;
        itemChanged();
    }
}

void CkuvPlotZoneItem::setInterval(double min, double max) { setInterval(CkuvPlotInterval(min, max)); }

const CkuvPlotInterval &CkuvPlotZoneItem::interval() const { return d_data->interval; }

void CkuvPlotZoneItem::setPen(const CkuvPen &pen)
{
    if (pen != d_data->pen) {
        d_data->pen = pen;
        itemChanged();
    }
}

void CkuvPlotZoneItem::setPen(const CkuvRgba &color, double width, KUV::PenType type)
{
    setPen(kuvPlotPen(color, width, type));
}

const CkuvPen &CkuvPlotZoneItem::pen() const { return d_data->pen; }

void CkuvPlotZoneItem::setBrush(const CkuvBrush &brush)
{
    if (brush != d_data->brush) {
        d_data->brush = brush;
        itemChanged();
    }
}

const CkuvBrush &CkuvPlotZoneItem::brush() const { return d_data->brush; }

// Replaces only the side the interval describes; the other keeps the base class's values. A
// horizontal band from 2 to 5 gets y 2 and height 3.
CkuvRectF CkuvPlotZoneItem::boundingRect() const
{
    CkuvRectF r = CkuvPlotItem::boundingRect();
    const CkuvPlotInterval &iv = d_data->interval;
    if (iv.isValid()) {
        if (d_data->orientation == KUV::Horizontal)
            r = CkuvRectF(r.x(), iv.minValue(), r.width(), iv.maxValue() - iv.minValue());
        else
            r = CkuvRectF(iv.minValue(), r.y(), iv.maxValue() - iv.minValue(), r.height());
    }
    return r;
}

void CkuvPlotZoneItem::draw(CkuvPainter *painter, const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
                            const CkuvRectF &canvasRect) const
{
    const CkuvPlotInterval &iv = d_data->interval;
    if (!iv.isValid())
        return;
    const bool round = kuvPlotAligning(painter);
    // Limits are rounded before the size is computed, so the fill and the edge lines share the
    // same coordinates.
    auto r = [round](double v) { return round ? kuvPlotRoundAway(v) : v; };
    const bool horizontal = d_data->orientation == KUV::Horizontal;
    double p1, p2;
    CkuvRectF rect;
    if (horizontal) {
        p1 = r(yMap.transform(iv.minValue()));
        p2 = r(yMap.transform(iv.maxValue()));
        // An upward y axis maps the larger value to the smaller pixel: limits at 300 and 180 give
        // height -120, which normalized turns into top 180 and height 120. Without it fillRect
        // would reject the rectangle.
        rect = CkuvRectF(canvasRect.left(), p1, canvasRect.width(), p2 - p1).normalized();
    } else {
        p1 = r(xMap.transform(iv.minValue()));
        p2 = r(xMap.transform(iv.maxValue()));
        rect = CkuvRectF(p1, canvasRect.top(), p2 - p1, canvasRect.height()).normalized();
    }
    // A band whose limits fall on the same position has no area to fill, but its edge lines are
    // still drawn, one on top of the other.
    if (p1 != p2 && d_data->brush.brushType() != KUV::NoBrush)
        CkuvPlotPainter::fillRect(painter, rect, d_data->brush);
    if (d_data->pen.penType() != KUV::NoLine) {
        painter->setPen(d_data->pen);
        // Lines run along the interval's limits only; the sides where the band meets the canvas
        // border stay open.
        if (horizontal) {
            CkuvPlotPainter::drawLine(painter, rect.left(), rect.top(), rect.right(), rect.top());
            CkuvPlotPainter::drawLine(painter, rect.left(), rect.bottom(), rect.right(), rect.bottom());
        } else {
            CkuvPlotPainter::drawLine(painter, rect.left(), rect.top(), rect.left(), rect.bottom());
            CkuvPlotPainter::drawLine(painter, rect.right(), rect.top(), rect.right(), rect.bottom());
        }
    }
}

} // namespace Zarvik
