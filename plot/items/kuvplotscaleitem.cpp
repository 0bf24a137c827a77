/*
 * Draws a scale inside the plot canvas by keeping an owned scale draw in step with the plot and
 * placing it at paint time. While the division comes from the axis, updateScaleDiv() copies the
 * axis's division and sets its interval to what the canvas shows; draw() then corrects the
 * interval for the maps it is given. A division set by hand turns both steps off. The alignment
 * lives in the scale draw itself, so replacing the scale draw replaces the alignment too.
 */
#include "plot/items/kuvplotscaleitem.h"

#include "painting/kuvpainter.h"
#include "plot/items/kuvplotitemhelp_p.h"
#include "plot/scales/kuvplottransform.h"
#include "plot/widgets/kuvplot.h"

namespace Zarvik {

namespace {
const int HorizontalScale = 1; // the scale draw's orientation for bottom and top scales
}

struct CkuvPlotScaleItem::PrivateData {
    CkuvPalette palette;
    CkuvFont font;
    double position = 0.0;
    int borderDistance = -1;
    bool scaleDivFromAxis = true;
    // Never null: setScaleDraw() ignores null, so the other methods use the pointer unchecked. It
    // is deleted below, so this struct must not be copied.
    CkuvPlotScaleDraw *scaleDraw = new CkuvPlotScaleDraw;
    ~PrivateData() { delete scaleDraw; }
};

CkuvPlotScaleItem::CkuvPlotScaleItem(CkuvPlotScaleDraw::Alignment alignment, double position)
    : CkuvPlotItem(CkuvPlotText(CkuvString::fromAscii("Scale"))), d_data(new PrivateData)
{
    d_data->scaleDraw->setAlignment(alignment);
    d_data->position = position;
    setItemInterest(WatchScales, true);
    setZ(11.0);
}

CkuvPlotScaleItem::~CkuvPlotScaleItem() { delete d_data; }

int CkuvPlotScaleItem::rtti() const { return Rtti_PlotScale; }

void CkuvPlotScaleItem::setScaleDiv(const CkuvPlotScaleDiv &div)
{
    // With the flag off, updateScaleDiv() returns early and draw() leaves the interval alone, so
    // neither overwrites this division.
    d_data->scaleDivFromAxis = false;
    d_data->scaleDraw->setScaleDiv(div);
}

const CkuvPlotScaleDiv &CkuvPlotScaleItem::scaleDiv() const { return d_data->scaleDraw->scaleDiv(); }

void CkuvPlotScaleItem::followPlot()
{
    if (const CkuvPlot *plot = this->plot())
        updateScaleDiv(plot->axisScaleDiv(xAxis()), plot->axisScaleDiv(yAxis()));
}

void CkuvPlotScaleItem::setScaleDivFromAxis(bool on)
{
    if (on == d_data->scaleDivFromAxis)
        return;
    // Set before followPlot(), since updateScaleDiv() does nothing while the flag is off. Turning
    // it off keeps the last division, so no redraw is asked for.
    d_data->scaleDivFromAxis = on;
    if (on) {
        followPlot();
        itemChanged();
    }
}

bool CkuvPlotScaleItem::isScaleDivFromAxis() const { return d_data->scaleDivFromAxis; }

void CkuvPlotScaleItem::setPalette(const CkuvPalette &palette)
{
    kuvPlotChange(this, d_data->palette, palette);
}

CkuvPalette CkuvPlotScaleItem::palette() const { return d_data->palette; }

void CkuvPlotScaleItem::setFont(const CkuvFont &font)
{
    if (!(font == d_data->font)) {
        d_data->font = font;
        itemChanged();
    }
}

CkuvFont CkuvPlotScaleItem::font() const { return d_data->font; }

void CkuvPlotScaleItem::setScaleDraw(CkuvPlotScaleDraw *scaleDraw)
{
    if (!scaleDraw)
        return;
    // Passing the present scale draw again must not delete it. The steps below still run, which
    // refreshes the item after its scale draw was changed in place.
    if (scaleDraw != d_data->scaleDraw) {
        delete d_data->scaleDraw;
        d_data->scaleDraw = scaleDraw;
    }
    followPlot();
    itemChanged();
}

const CkuvPlotScaleDraw *CkuvPlotScaleItem::scaleDraw() const { return d_data->scaleDraw; }

CkuvPlotScaleDraw *CkuvPlotScaleItem::scaleDraw() { return d_data->scaleDraw; }

void CkuvPlotScaleItem::setPosition(double position)
{
    if (position != d_data->position) {
        d_data->position = position;
        // draw() prefers a border distance of 0 or more, so the new position would have no effect
        // without this reset.
        d_data->borderDistance = -1;
        itemChanged();
    }
}

double CkuvPlotScaleItem::position() const { return d_data->position; }

void CkuvPlotScaleItem::setBorderDistance(int distance)
{
    // Negative values share one stored form, so going from -1 to -5 is no change and causes no
    // redraw.
    if (distance < 0)
        distance = -1;
    if (distance != d_data->borderDistance) {
        d_data->borderDistance = distance;
        itemChanged();
    }
}

int CkuvPlotScaleItem::borderDistance() const { return d_data->borderDistance; }

void CkuvPlotScaleItem::setAlignment(CkuvPlotScaleDraw::Alignment alignment)
{
    if (alignment != d_data->scaleDraw->alignment()) {
        d_data->scaleDraw->setAlignment(alignment);
        itemChanged();
    }
}

CkuvPlotInterval CkuvPlotScaleItem::visibleInterval(const CkuvRectF &canvasRect, const CkuvPlotScaleMap &xMap,
                                                    const CkuvPlotScaleMap &yMap) const
{
    // A width counts pixels, so the last one is at left + width - 1: left 10 and width 100 end at
    // 109. Pixel rows grow downward, so for y the bottom row gives the first bound.
    if (d_data->scaleDraw->orientation() == HorizontalScale)
        return CkuvPlotInterval(xMap.invTransform(canvasRect.left()),
                                xMap.invTransform(canvasRect.left() + canvasRect.width() - 1));
    return CkuvPlotInterval(yMap.invTransform(canvasRect.top() + canvasRect.height() - 1),
                            yMap.invTransform(canvasRect.top()));
}

void CkuvPlotScaleItem::updateScaleDiv(const CkuvPlotScaleDiv &xDiv, const CkuvPlotScaleDiv &yDiv)
{
    if (!d_data->scaleDivFromAxis)
        return;
    CkuvPlotScaleDraw *sd = d_data->scaleDraw;
    CkuvPlotScaleDiv div = sd->orientation() == HorizontalScale ? xDiv : yDiv;
    const CkuvPlot *plot = this->plot();
    // Without a plot there is no canvas to measure, so the division is taken over with the
    // interval it came with.
    if (!plot) {
        sd->setScaleDiv(div);
        return;
    }
    const CkuvRect cr = plot->canvas()->contentsRect();
    const CkuvRectF canvasRect(cr.left(), cr.top(), cr.right() - cr.left() + 1, cr.bottom() - cr.top() + 1);
    div.setInterval(visibleInterval(canvasRect, plot->canvasMap(xAxis()), plot->canvasMap(yAxis())));
    if (!(div == sd->scaleDiv()))
        sd->setScaleDiv(div);
}

void CkuvPlotScaleItem::draw(CkuvPainter *painter, const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
                             const CkuvRectF &canvasRect) const
{
    CkuvPlotScaleDraw *sd = d_data->scaleDraw;
    if (d_data->scaleDivFromAxis) {
        const CkuvPlotInterval visible = visibleInterval(canvasRect, xMap, yMap);
        // The maps or the canvas given here can differ from those updateScaleDiv() worked with, so
        // the interval is compared again before drawing.
        if (visible != sd->scaleDiv().interval()) {
            CkuvPlotScaleDiv div = sd->scaleDiv();
            div.setInterval(visible);
            sd->setScaleDiv(div);
        }
    }
    CkuvPen pen = painter->pen();
    pen.setPenType(KUV::SolidLine);
    painter->setPen(pen);

    const int distance = d_data->borderDistance;
    if (sd->orientation() == HorizontalScale) {
        double y;
        // A BottomScale's distance counts from the top border, a top scale's from the bottom: with
        // top 0, height 200 and distance 10, y is 10 or 190.
        if (distance < 0)
            y = yMap.transform(d_data->position);
        else if (sd->alignment() == CkuvPlotScaleDraw::BottomScale)
            y = canvasRect.top() + distance;
        else
            y = canvasRect.top() + canvasRect.height() - distance;
        if (y < canvasRect.top() || y > canvasRect.top() + canvasRect.height())
            return;
        sd->move(canvasRect.left(), y);
        sd->setLength(canvasRect.width() - 1);
        // Hands over a copy, so that the scale draw does not share the map's own object; a map
        // without a transformation passes null.
        sd->setTransformation(xMap.transformation() ? xMap.transformation()->copy() : nullptr);
    } else {
        double x;
        if (distance < 0)
            x = xMap.transform(d_data->position);
        else if (sd->alignment() == CkuvPlotScaleDraw::RightScale)
            x = canvasRect.left() + distance;
        else
            x = canvasRect.left() + canvasRect.width() - distance;
        if (x < canvasRect.left() || x > canvasRect.left() + canvasRect.width())
            return;
        sd->move(x, canvasRect.top());
        sd->setLength(canvasRect.height() - 1);
        sd->setTransformation(yMap.transformation() ? yMap.transformation()->copy() : nullptr);
    }
    painter->setFont(d_data->font);
    const CkuvPalette &pal = d_data->palette;
    sd->draw(painter, pal);
}

} // namespace Zarvik
