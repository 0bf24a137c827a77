/*
 * Turns interval samples into columns, single lines or stepped outlines that start from a
 * baseline. drawSeries settles the sample range and picks the drawing method by style. Columns and
 * lines get their geometry sample by sample from columnRect, while the outline style gathers
 * adjoining bins into one polygon that flushPolygon closes, paints and empties. Orientation
 * decides in every path which axis carries the bins and which the values. Style, pen, brush,
 * symbol and baseline live in PrivateData, and changes to them are announced to the plot.
 */
#include "plot/items/kuvplothistogram.h"

#include "painting/kuvpainter.h"
#include "plot/items/kuvplotitemhelp_p.h"

namespace Zarvik {

struct CkuvPlotHistogram::PrivateData {
    double baseline = 0.0;
    CkuvPen pen;
    CkuvBrush brush;
    HistogramStyle style = HistogramColumns;
    // Owned: deleted with this struct and replaced through setSymbol.
    const CkuvPlotColumnSymbol *symbol = nullptr;
    ~PrivateData() { delete symbol; }
};

namespace {

// A null interval is a valid one whose minimum is not below its maximum.
bool isNullInterval(const CkuvPlotInterval &i) { return i.isValid() && !(i.minValue() < i.maxValue()); }

// Tells whether two consecutive bins touch, so that one outline can run through both. The borders
// must be exactly equal and at least one bin must include the shared value: [0,1) and [1,2]
// adjoin, [0,1) and (1,2] do not, and neither do [0,1] and [1.5,2].
bool adjoin(const CkuvPlotInterval &prev, const CkuvPlotInterval &cur)
{
    if (prev.maxValue() != cur.minValue())
        return false;
    return !((prev.borderFlags() & CkuvPlotInterval::ExcludeMaximum) &&
             (cur.borderFlags() & CkuvPlotInterval::ExcludeMinimum));
}

} // namespace

CkuvPlotHistogram::CkuvPlotHistogram(const CkuvPlotText &title) : CkuvPlotSeriesItem(title), d_data(nullptr)
{
    init();
}

CkuvPlotHistogram::CkuvPlotHistogram(const std::string &title)
    : CkuvPlotSeriesItem(kuvPlotTitle(title)), d_data(nullptr)
{
    init();
}

// Common part of both constructors. The empty series gives boundingRect an object to ask before
// samples are set, because it dereferences data() directly. With z 20 a histogram sorts after a
// grid (10) and an interval curve (19).
void CkuvPlotHistogram::init()
{
    d_data = new PrivateData;
    setData(new CkuvPlotIntervalSeriesData());
    setItemAttribute(AutoScaled, true);
    setItemAttribute(ShowInLegend, true);
    setZ(20.0);
}

CkuvPlotHistogram::~CkuvPlotHistogram() { delete d_data; }

int CkuvPlotHistogram::rtti() const { return Rtti_PlotHistogram; }

void CkuvPlotHistogram::setSamples(const CkuvVector<CkuvPlotIntervalSample> &samples)
{
    setData(new CkuvPlotIntervalSeriesData(samples));
}

void CkuvPlotHistogram::setSamples(CkuvPlotSeriesData<CkuvPlotIntervalSample> *series) { setData(series); }

void CkuvPlotHistogram::setStyle(HistogramStyle style)
{
    kuvPlotChange(this, d_data->style, style);
}

CkuvPlotHistogram::HistogramStyle CkuvPlotHistogram::style() const { return d_data->style; }

void CkuvPlotHistogram::setPen(const CkuvPen &pen)
{
    kuvPlotChange(this, d_data->pen, pen);
}

void CkuvPlotHistogram::setPen(const CkuvRgba &color, double width, KUV::PenType type)
{
    setPen(kuvPlotPen(color, width, type));
}

const CkuvPen &CkuvPlotHistogram::pen() const { return d_data->pen; }

void CkuvPlotHistogram::setBrush(const CkuvBrush &brush)
{
    kuvPlotChange(this, d_data->brush, brush);
}

const CkuvBrush &CkuvPlotHistogram::brush() const { return d_data->brush; }

// Stays silent if the helper reports that nothing was replaced. Otherwise the legend is told as
// well as the plot.
void CkuvPlotHistogram::setSymbol(const CkuvPlotColumnSymbol *symbol)
{
    if (!kuvPlotReplaceOwned(d_data->symbol, symbol))
        return;
    legendChanged();
    itemChanged();
}

const CkuvPlotColumnSymbol *CkuvPlotHistogram::symbol() const { return d_data->symbol; }

// Leaves the legend alone, since the icon depends on the brush and not on the baseline.
void CkuvPlotHistogram::setBaseline(double value)
{
    if (value != d_data->baseline) {
        d_data->baseline = value;
        itemChanged();
    }
}

double CkuvPlotHistogram::baseline() const { return d_data->baseline; }

// Works in plot coordinates, where top is the smallest y value and bottom the largest. The series
// has its intervals along x and its values along y; horizontal bins need the two swapped. The rect
// is then stretched along the value axis to take in the baseline, so that whole columns fit.
CkuvRectF CkuvPlotHistogram::boundingRect() const
{
    CkuvRectF rect = data()->boundingRect();
    // A rect without positive width and height is returned as it is, neither swapped nor
    // stretched.
    if (!(rect.width() > 0 && rect.height() > 0))
        return rect;
    const bool horizontal = orientation() == Horizontal;
    if (horizontal)
        rect = CkuvRectF(rect.y(), rect.x(), rect.height(), rect.width());
    const double base = d_data->baseline;
    if (horizontal) {
        if (base < rect.left())
            rect.setRect(base, rect.y(), rect.width() + rect.x() - base, rect.height());
        else if (base > rect.right())
            rect.setWidth(base - rect.x());
    } else {
        // With values from 2 to 10, a baseline of 12 makes the height 12 - 2 = 10. A baseline of 0
        // moves the top to 0 and makes the height 8 + 2 - 0 = 10. A baseline within the values
        // changes nothing.
        if (base > rect.bottom())
            rect.setHeight(base - rect.y());
        else if (base < rect.top())
            rect.setRect(rect.x(), base, rect.width(), rect.height() + rect.y() - base);
    }
    return rect;
}

// Maps one bin to canvas coordinates: the interval with its border flags on the position axis,
// baseline to value on the other. An invalid interval gives a default rect.
CkuvPlotColumnRect CkuvPlotHistogram::columnRect(const CkuvPlotIntervalSample &sample, const CkuvPlotScaleMap &xMap,
                                                 const CkuvPlotScaleMap &yMap) const
{
    CkuvPlotColumnRect rect;
    const CkuvPlotInterval &iv = sample.interval;
    if (!iv.isValid())
        return rect;
    if (orientation() == Horizontal) {
        const double x0 = xMap.transform(d_data->baseline), x = xMap.transform(sample.value);
        rect.hInterval = CkuvPlotInterval(x0, x);
        rect.vInterval = CkuvPlotInterval(yMap.transform(iv.minValue()), yMap.transform(iv.maxValue()),
                                          iv.borderFlags());
        rect.direction = x < x0 ? CkuvPlotColumnRect::GrowsLeft : CkuvPlotColumnRect::GrowsRight;
    } else {
        // Canvas y grows downwards, so a larger value usually has a smaller y. If the baseline
        // maps to 300 and the value to 100, the column grows up. A value equal to the baseline
        // counts as growing down, or right when horizontal.
        const double y0 = yMap.transform(d_data->baseline), y = yMap.transform(sample.value);
        rect.hInterval = CkuvPlotInterval(xMap.transform(iv.minValue()), xMap.transform(iv.maxValue()),
                                          iv.borderFlags());
        rect.vInterval = CkuvPlotInterval(y0, y);
        rect.direction = y < y0 ? CkuvPlotColumnRect::GrowsUp : CkuvPlotColumnRect::GrowsDown;
    }
    return rect;
}

// Draws samples from through to, both included. A negative to means the last sample and a negative
// from the first: with 5 samples, -1 and -1 become 0 and 4. A to past the end is not cut back, so
// the caller has to keep it below dataSize().
void CkuvPlotHistogram::drawSeries(CkuvPainter *painter, const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
                                   const CkuvRectF &, int from, int to) const
{
    if (!painter || dataSize() == 0)
        return;
    if (to < 0)
        to = int(dataSize()) - 1;
    if (from < 0)
        from = 0;
    if (from > to)
        return;
    switch (d_data->style) {
    case HistogramOutline:
        drawOutline(painter, xMap, yMap, from, to);
        break;
    case HistogramColumns:
        drawColumns(painter, xMap, yMap, from, to);
        break;
    case HistogramLines:
        drawLines(painter, xMap, yMap, from, to);
        break;
    default:
        break;
    }
}

// Pen and brush are set once for the whole run, and the plain rect in drawColumn relies on them.
// An override of drawColumn that changes them has to put them back, or later columns are affected.
void CkuvPlotHistogram::drawColumns(CkuvPainter *painter, const CkuvPlotScaleMap &xMap,
                                    const CkuvPlotScaleMap &yMap, int from, int to) const
{
    painter->setPen(d_data->pen);
    painter->setBrush(d_data->brush);
    for (int i = from; i <= to; ++i) {
        const CkuvPlotIntervalSample s = sample(i);
        // Bins of zero width are left out.
        if (!isNullInterval(s.interval))
            drawColumn(painter, columnRect(s, xMap, yMap), s);
    }
}

void CkuvPlotHistogram::drawColumn(CkuvPainter *painter, const CkuvPlotColumnRect &rect,
                                   const CkuvPlotIntervalSample &) const
{
    // A symbol with a real style takes over the painting; otherwise a plain rect is drawn with the
    // painter's current pen and brush.
    if (d_data->symbol && d_data->symbol->style() != CkuvPlotColumnSymbol::NoColumnStyle) {
        d_data->symbol->draw(painter, rect);
        return;
    }
    CkuvPlotPainter::drawRect(painter, kuvPlotColumnBox(rect, kuvPlotAligning(painter)));
}

// Draws just the edge of each column box that lies at the value, opposite the baseline. A column
// growing up gets its top edge, one growing right its right edge.
void CkuvPlotHistogram::drawLines(CkuvPainter *painter, const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
                                  int from, int to) const
{
    painter->setPen(d_data->pen);
    painter->setBrush(CkuvBrush(KUV::NoBrush));
    const bool round = kuvPlotAligning(painter);
    for (int i = from; i <= to; ++i) {
        const CkuvPlotIntervalSample s = sample(i);
        if (isNullInterval(s.interval))
            continue;
        const CkuvPlotColumnRect cr = columnRect(s, xMap, yMap);
        const CkuvRectF r = kuvPlotColumnBox(cr, round);
        switch (cr.direction) {
        case CkuvPlotColumnRect::GrowsRight:
            CkuvPlotPainter::drawLine(painter, r.right(), r.top(), r.right(), r.bottom());
            break;
        case CkuvPlotColumnRect::GrowsLeft:
            CkuvPlotPainter::drawLine(painter, r.left(), r.top(), r.left(), r.bottom());
            break;
        case CkuvPlotColumnRect::GrowsUp:
            CkuvPlotPainter::drawLine(painter, r.left(), r.top(), r.right(), r.top());
            break;
        default:
            CkuvPlotPainter::drawLine(painter, r.left(), r.bottom(), r.right(), r.bottom());
            break;
        }
    }
}

// Builds a stepped polygon for each run of adjoining bins. Vertical bins [0,1] with value 2 and
// [1,2] with value 5 on baseline 0 give, in plot units, (0,0), (0,2), (1,2), (1,5), (2,5);
// flushPolygon adds (2,0). The step between the values comes from two points that share x = 1.
void CkuvPlotHistogram::drawOutline(CkuvPainter *painter, const CkuvPlotScaleMap &xMap,
                                    const CkuvPlotScaleMap &yMap, int from, int to) const
{
    const bool horizontal = orientation() == Horizontal;
    const bool round = kuvPlotAligning(painter);
    // Baseline and bins go through the same rounding, so borders shared by two bins land on the
    // same coordinate.
    auto r = [round](double v) { return round ? kuvPlotRoundUp(v) : v; };
    const double base = r(horizontal ? xMap.transform(d_data->baseline) : yMap.transform(d_data->baseline));

    CkuvPolygonF polygon;
    CkuvPlotInterval previous;
    for (int i = from; i <= to; ++i) {
        const CkuvPlotIntervalSample s = sample(i);
        // An invalid interval breaks the outline. Keeping it as previous makes the next bin skip
        // the adjoin test and start afresh on the emptied polygon.
        if (!s.interval.isValid()) {
            flushPolygon(painter, base, polygon);
            previous = s.interval;
            continue;
        }
        if (previous.isValid() && !adjoin(previous, s.interval))
            flushPolygon(painter, base, polygon);
        if (horizontal) {
            const double y1 = r(yMap.transform(s.interval.minValue())), y2 = r(yMap.transform(s.interval.maxValue()));
            const double x = r(xMap.transform(s.value));
            // Only the first bin of a run starts on the baseline; later ones continue from the
            // preceding value.
            if (polygon.isEmpty())
                polygon.append(CkuvPointF(base, y1));
            polygon.append(CkuvPointF(x, y1));
            polygon.append(CkuvPointF(x, y2));
        } else {
            const double x1 = r(xMap.transform(s.interval.minValue())), x2 = r(xMap.transform(s.interval.maxValue()));
            const double y = r(yMap.transform(s.value));
            if (polygon.isEmpty())
                polygon.append(CkuvPointF(x1, base));
            polygon.append(CkuvPointF(x1, y));
            polygon.append(CkuvPointF(x2, y));
        }
        previous = s.interval;
    }
    // The last run has no following bin to end it.
    flushPolygon(painter, base, polygon);
}

// Leads the outline back to the baseline, paints it and clears the caller's polygon so that the
// next run starts empty. An empty polygon paints nothing, which lets drawOutline call this without
// checking.
void CkuvPlotHistogram::flushPolygon(CkuvPainter *painter, double baseLine, CkuvPolygonF &polygon) const
{
    if (polygon.isEmpty())
        return;
    if (orientation() == Horizontal)
        polygon.append(CkuvPointF(baseLine, polygon.last().y()));
    else
        polygon.append(CkuvPointF(polygon.last().x(), baseLine));
    // The area is filled without a pen and the line then drawn over it as an open polyline, so no
    // stroke runs along the baseline.
    if (d_data->brush.brushType() != KUV::NoBrush) {
        painter->setPen(CkuvPen(KUV::NoLine));
        painter->setBrush(d_data->brush);
        CkuvPlotPainter::drawPolygon(painter, polygon);
    }
    if (kuvPlotDrawsLine(d_data->pen)) {
        painter->setPen(d_data->pen);
        painter->setBrush(CkuvBrush(KUV::NoBrush));
        CkuvPlotPainter::drawPolyline(painter, polygon);
    }
    polygon.clear();
}

CkuvImage CkuvPlotHistogram::legendIcon(int, const CkuvSizeF &size) const { return defaultIcon(d_data->brush, size); }

} // namespace Zarvik
