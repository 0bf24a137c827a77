/*
 * Draws a scale bent around a circle, with ticks as short radial lines, the backbone as an arc and
 * labels outside it. The inherited scale map turns a value into an angle in degrees, and the
 * stored center and radius turn that angle into a point. Ticks and labels a full turn or more from
 * the start angle are left out, and extent() applies the same test when it measures.
 */
#include "plot/scales/kuvplotroundscaledraw.h"
#include "painting/kuvpainter.h"
#include "plot/scales/kuvplotmath.h"
#include "plot/scales/kuvplotpainter.h"

#include <algorithm>
#include <cmath>

namespace Zarvik {

struct CkuvPlotRoundScaleDraw::PrivateData {
    CkuvPointF center = CkuvPointF(50.0, 50.0);
    double radius = 50.0;
    double startAngle = -135.0;
    double endAngle = 135.0;
};

CkuvPlotRoundScaleDraw::CkuvPlotRoundScaleDraw() : d_data(new PrivateData)
{
    // The map must hold the same angles as d_data, because the draw methods read the map while
    // angleInRange() reads startAngle.
    scaleMap().setPaintInterval(d_data->startAngle, d_data->endAngle);
}

CkuvPlotRoundScaleDraw::~CkuvPlotRoundScaleDraw() { delete d_data; }

void CkuvPlotRoundScaleDraw::setRadius(double radius) { d_data->radius = radius; }
double CkuvPlotRoundScaleDraw::radius() const { return d_data->radius; }
void CkuvPlotRoundScaleDraw::moveCenter(const CkuvPointF &center) { d_data->center = center; }
CkuvPointF CkuvPlotRoundScaleDraw::center() const { return d_data->center; }

void CkuvPlotRoundScaleDraw::setAngleRange(double angle1, double angle2)
{
    // Equal angles would leave the map a paint range of zero width, so they are spread by one
    // degree each way: 90 and 90 become 89 and 91.
    if (angle1 == angle2) {
        angle1 -= 1;
        angle2 += 1;
    }
    d_data->startAngle = angle1;
    d_data->endAngle = angle2;
    scaleMap().setPaintInterval(angle1, angle2);
}

bool CkuvPlotRoundScaleDraw::angleInRange(double a) const
{
    // Both limits are exclusive. On a full circle from 0 to 360 the value at 360 is dropped, so it
    // does not land on the one at 0.
    return a > d_data->startAngle - 360.0 && a < d_data->startAngle + 360.0;
}

void CkuvPlotRoundScaleDraw::drawTick(CkuvPainter *painter, double value, double length) const
{
    if (length <= 0)
        return;
    const double a = scaleMap().transform(value);
    if (!angleInRange(a))
        return;
    const double r = a * M_PI / 180.0;
    // Sine serves x and negative cosine y because y grows downwards: angle 0 points up and 90
    // points right.
    const double s = std::sin(r), c = std::cos(r);
    const CkuvPointF &ctr = d_data->center;
    const double r1 = d_data->radius, r2 = d_data->radius + length;
    CkuvPlotPainter::drawLine(painter, ctr.x() + r1 * s, ctr.y() - r1 * c, ctr.x() + r2 * s, ctr.y() - r2 * c);
}

void CkuvPlotRoundScaleDraw::drawBackbone(CkuvPainter *painter) const
{
    const double p1 = scaleMap().p1(), p2 = scaleMap().p2();
    // Subtracting 90 moves zero from 12 to 3 o'clock. The default -135 to 135 gives a1 = -225 and
    // a2 = 45, so drawArc gets start -720 and span 271 * 16 = 4336.
    const int a1 = plotRound(std::min(p1, p2) - 90.0);
    const int a2 = plotRound(std::max(p1, p2) - 90.0);
    const double rad = d_data->radius;
    const CkuvPointF &c = d_data->center;
    painter->drawArc(CkuvRectF(c.x() - rad, c.y() - rad, 2 * rad, 2 * rad), -a2 * 16, (a2 - a1 + 1) * 16);
}

void CkuvPlotRoundScaleDraw::drawLabel(CkuvPainter *painter, double value) const
{
    const double a = scaleMap().transform(value);
    if (!angleInRange(a))
        return;
    const CkuvPlotText &lbl = tickLabel(painter->font(), value);
    if (lbl.isEmpty())
        return;
    double d = d_data->radius;
    if (hasComponent(Ticks) || hasComponent(Backbone))
        d += spacing();
    if (hasComponent(Ticks))
        d += tickLength(CkuvPlotScaleDiv::MajorTick);
    const CkuvSizeF sz = lbl.textSize(painter->font());
    const double r = a * M_PI / 180.0;
    const double w = sz.width(), h = sz.height();
    // Pushing the box center out by half its width and height keeps the text off the scale: at 90
    // degrees its left edge, at 0 its bottom edge, lies exactly d from the center.
    const double x = d_data->center.x() + (d + 0.5 * w) * std::sin(r);
    const double y = d_data->center.y() - (d + 0.5 * h) * std::cos(r);
    lbl.draw(painter, CkuvRectF(x - 0.5 * w, y - 0.5 * h, w, h), false);
}

double CkuvPlotRoundScaleDraw::extent(const CkuvFont &font) const
{
    double d = 0.0;
    if (hasComponent(Labels)) {
        const CkuvPlotScaleDiv &sd = scaleDiv();
        for (double v : sd.ticks(CkuvPlotScaleDiv::MajorTick)) {
            if (!sd.contains(v) || !angleInRange(scaleMap().transform(v)))
                continue;
            const CkuvPlotText &lbl = tickLabel(font, v);
            if (lbl.isEmpty())
                continue;
            const CkuvSizeF sz = lbl.textSize(font);
            // A label may sit at any angle, so its longer side is reserved.
            d = std::max(d, std::max(sz.width(), sz.height()));
        }
    }
    if (hasComponent(Ticks))
        d += maxTickLength();
    if (hasComponent(Backbone))
        d += std::max(penWidth(), 1);
    if (hasComponent(Labels) && (hasComponent(Ticks) || hasComponent(Backbone)))
        d += spacing();
    return std::max(d, minimumExtent());
}

} // namespace Zarvik
