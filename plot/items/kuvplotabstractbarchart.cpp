/*
 * Holds the layout settings that bar charts share and turns them into pixel sizes. The setters
 * store a value, some after clamping it, and call itemChanged() only when it differs from the
 * stored one. While drawing, a subclass asks sampleWidth() how thick a bar is, and
 * getCanvasMarginHint() works out the room that half a bar needs at either end of the canvas, so
 * the two have to agree on what each policy means. The legend helpers take titles and bar painting
 * as callbacks from the subclass.
 */
#include "plot/items/kuvplotabstractbarchart.h"

#include "plot/items/kuvplotitemhelp_p.h"

#include <cmath>

namespace Zarvik {

struct CkuvPlotAbstractBarChart::PrivateData {
    LayoutPolicy layoutPolicy = FitToData;
    // The unit follows the policy: axis units for AxisSampleWidth, a fraction of the canvas for
    // CanvasSampleWidth, pixels for FixedSampleWidth, and the minimum width in pixels for
    // FitToData.
    double layoutHint = 0.5;
    // Pixels between bars; it affects the result only under FitToData.
    int spacing = 10;
    // Extra pixels added to the canvas margin hint under FitToData and AxisSampleWidth; the other
    // two policies ignore it.
    int margin = 5;
    double baseline = 0.0;
};

CkuvPlotAbstractBarChart::CkuvPlotAbstractBarChart(const CkuvPlotText &title)
    : CkuvPlotSeriesItem(title), d_data(new PrivateData)
{
    setItemAttribute(ShowInLegend, true);
    setItemAttribute(AutoScaled, true);
    setItemAttribute(HasMargins, true);
    setZ(19.0);
}

CkuvPlotAbstractBarChart::~CkuvPlotAbstractBarChart() { delete d_data; }

void CkuvPlotAbstractBarChart::setLayoutPolicy(LayoutPolicy policy)
{
    if (policy != d_data->layoutPolicy) {
        d_data->layoutPolicy = policy;
        itemChanged();
    }
}

CkuvPlotAbstractBarChart::LayoutPolicy CkuvPlotAbstractBarChart::layoutPolicy() const { return d_data->layoutPolicy; }

void CkuvPlotAbstractBarChart::setLayoutHint(double hint)
{
    // The negated test also catches NaN, which would otherwise be stored and, being unequal to
    // itself, make every later call look like a change.
    if (!(hint >= 0.0))
        hint = 0.0;
    if (hint != d_data->layoutHint) {
        d_data->layoutHint = hint;
        itemChanged();
    }
}

double CkuvPlotAbstractBarChart::layoutHint() const { return d_data->layoutHint; }

void CkuvPlotAbstractBarChart::setSpacing(int spacing)
{
    // Clamping comes before the comparison, so setting -3 when the spacing is already 0 notifies
    // nobody.
    spacing = spacing < 0 ? 0 : spacing;
    if (spacing != d_data->spacing) {
        d_data->spacing = spacing;
        itemChanged();
    }
}

int CkuvPlotAbstractBarChart::spacing() const { return d_data->spacing; }

void CkuvPlotAbstractBarChart::setMargin(int margin)
{
    margin = margin < 0 ? 0 : margin;
    if (margin != d_data->margin) {
        d_data->margin = margin;
        itemChanged();
    }
}

int CkuvPlotAbstractBarChart::margin() const { return d_data->margin; }

void CkuvPlotAbstractBarChart::setBaseline(double value)
{
    if (value != d_data->baseline) {
        d_data->baseline = value;
        itemChanged();
    }
}

double CkuvPlotAbstractBarChart::baseline() const { return d_data->baseline; }

double CkuvPlotAbstractBarChart::intervalLength(const CkuvPlotInterval &interval)
{
    // With several samples, a length of 0 passed on to sampleWidth() leaves a FitToData bar at the
    // width of the hint.
    return interval.isValid() ? interval.maxValue() - interval.minValue() : 0.0;
}

CkuvRectF CkuvPlotAbstractBarChart::withBaseline(CkuvRectF rect) const
{
    const double base = d_data->baseline;
    // A baseline inside the rectangle changes nothing. For y 4 and height 5, a baseline of 0 gives
    // y 0 and height 9, while a baseline of 12 keeps y 4 and gives height 8.
    if (rect.height() >= 0) {
        if (base > rect.bottom())
            rect.setHeight(base - rect.y());
        else if (base < rect.y())
            rect.setRect(rect.x(), base, rect.width(), rect.height() + rect.y() - base);
    }
    // The stretch above works on values along y, so the swap of axes has to come after it.
    if (orientation() == Horizontal)
        rect = CkuvRectF(rect.y(), rect.x(), rect.height(), rect.width());
    return rect;
}

double CkuvPlotAbstractBarChart::sampleWidth(const CkuvPlotScaleMap &map, double canvasSize, double boundingSize,
                                             double value) const
{
    const double hint = d_data->layoutHint;
    switch (d_data->layoutPolicy) {
    case CanvasSampleWidth:
        return canvasSize * hint;
    case FixedSampleWidth:
        return hint;
    case AxisSampleWidth: {
        // The width is measured around value because a non-linear map gives the same axis distance
        // a different pixel length at each place.
        const double half = hint / 2;
        return std::fabs(map.transform(value + half) - map.transform(value - half));
    }
    default: {
        const unsigned int n = dataSize();
        // Half the average distance between neighbours: 5 samples over a length of 8 are 2 apart,
        // so half is 1. A single sample has no neighbour and gets one axis unit in total.
        const double half = n <= 1 ? 0.5 : std::fabs(boundingSize / double(n - 1)) / 2;
        const double w = std::fabs(map.transform(value + half) - map.transform(value - half)) - d_data->spacing;
        // At 50 pixels per unit those 2 units make 100 pixels, less a spacing of 10 gives 90.
        // Where samples crowd together the difference can turn negative, and the hint then sets
        // the width.
        return std::max(w, hint);
    }
    }
}

void CkuvPlotAbstractBarChart::getCanvasMarginHint(const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
                                                   const CkuvRectF &canvasRect, double &left, double &top,
                                                   double &right, double &bottom) const
{
    const bool vertical = orientation() != Horizontal;
    double hint = -1.0;
    switch (d_data->layoutPolicy) {
    case CanvasSampleWidth:
        // Half of the width sampleWidth() returns for this policy: a hint of 0.5 on a 400 pixel
        // canvas means 200 pixel bars and a margin of 100.
        hint = d_data->layoutHint * 0.5 * (vertical ? canvasRect.width() : canvasRect.height());
        break;
    case FixedSampleWidth:
        hint = d_data->layoutHint * 0.5;
        break;
    default: {
        const unsigned int n = dataSize();
        // Without samples the hint stays at -1. Leaving here also keeps the unsigned n - 1 below
        // from wrapping around.
        if (n == 0)
            break;
        const CkuvRectF br = dataRect();
        // w is the bar width in axis units, and a single sample under FitToData keeps the 1.0.
        double w = 1.0, gaps = 0.0, gapWidth = 0.0;
        if (d_data->layoutPolicy == AxisSampleWidth) {
            w = std::max(d_data->layoutHint, 0.0);
            gaps = n - 1;
        } else {
            gapWidth = d_data->spacing;
            if (n > 1) {
                gaps = n - 1;
                w = std::fabs(br.width() / gaps);
            }
        }
        const double length = vertical ? canvasRect.width() : canvasRect.height();
        const CkuvPlotScaleMap &map = vertical ? xMap : yMap;
        const double span = std::fabs(map.s2() - map.s1());
        // The canvas has to hold the axis span plus half a bar at each end, so a bar takes w / (w
        // + span) of the length left after the gaps. With length 400, 4 gaps of 10, w 2, span 8
        // and margin 5 this is 5 + 0.5 * 360 * 0.2 = 41.
        hint = d_data->margin + 0.5 * (length - gaps * gapWidth) * w / (w + span);
        break;
    }
    }
    // Bars stick out only along the axis they are lined up on, so the other two sides get -1.
    if (vertical) {
        left = right = hint;
        top = bottom = -1.0;
    } else {
        top = bottom = hint;
        left = right = -1.0;
    }
}

CkuvList<CkuvPlotLegendData> CkuvPlotAbstractBarChart::barLegendData(
    int count, const std::function<CkuvPlotText(int)> &title) const
{
    CkuvList<CkuvPlotLegendData> list;
    const CkuvSize iconSize = legendIconSize();
    for (int i = 0; i < count; ++i) {
        CkuvPlotLegendData data;
        data.setValue(CkuvPlotLegendData::TitleRole, CkuvPlotLegendData::fromText(title(i)));
        if (iconSize.width() > 0 && iconSize.height() > 0)
            data.setValue(CkuvPlotLegendData::IconRole,
                          CkuvPlotLegendData::fromImage(legendIcon(i, CkuvSizeF(iconSize.width(), iconSize.height()))));
        list.append(data);
    }
    return list;
}

CkuvImage CkuvPlotAbstractBarChart::barLegendIcon(
    const CkuvSizeF &size, const std::function<void(CkuvPainter *, const CkuvPlotColumnRect &)> &draw) const
{
    return kuvPlotLegendIcon(this, size, [&](CkuvPainter &painter) {
        CkuvPlotColumnRect rect;
        // The framed box styles paint one pixel beyond the interval length, so 0 to width - 1
        // covers the full icon width.
        rect.hInterval = CkuvPlotInterval(0.0, size.width() - 1);
        rect.vInterval = CkuvPlotInterval(0.0, size.height() - 1);
        rect.direction = CkuvPlotColumnRect::GrowsUp;
        draw(&painter, rect);
    });
}

} // namespace Zarvik
