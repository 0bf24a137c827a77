/*
 * Draws samples that each span a range at one position, as a filled tube between the minima and
 * maxima, as a symbol per sample, or both. drawSeries settles the sample range, then paints the
 * tube first and the symbols over it. Both steps can clip to the canvas, the tube by cutting
 * polygons in canvas coordinates and the symbols by skipping samples in plot coordinates. Each of
 * them saves and restores the painter, so neither leaves its pen or brush behind.
 */
#include "plot/items/kuvplotintervalcurve.h"

#include "painting/kuvpainter.h"
#include "plot/items/kuvplotclipper.h"
#include "plot/items/kuvplotitemhelp_p.h"

#include <algorithm>

namespace Zarvik {

// Defaults to a tube with a black line of width 1 around white filling, with no symbol and both
// kinds of clipping on. The symbol is owned and deleted with the struct.
struct CkuvPlotIntervalCurve::PrivateData {
    CurveStyle style = IntervalTube;
    const CkuvPlotIntervalSymbol *symbol = nullptr;
    CkuvPen pen = kuvPlotPen(CkuvRgba(0, 0, 0, 255), 1.0, KUV::SolidLine);
    CkuvBrush brush = CkuvBrush(CkuvRgba(255, 255, 255, 255));
    int paintAttributes = ClipTube | ClipSymbols;
    ~PrivateData() { delete symbol; }
};

CkuvPlotIntervalCurve::CkuvPlotIntervalCurve(const CkuvPlotText &title) : CkuvPlotSeriesItem(title), d_data(nullptr)
{
    init();
}

CkuvPlotIntervalCurve::CkuvPlotIntervalCurve(const std::string &title)
    : CkuvPlotSeriesItem(kuvPlotTitle(title)), d_data(nullptr)
{
    init();
}

// Shared by both constructors. An empty series is in place before the first setSamples, and z 19
// sorts the curve just before a histogram (20) in a dictionary.
void CkuvPlotIntervalCurve::init()
{
    setItemAttribute(ShowInLegend, true);
    setItemAttribute(AutoScaled, true);
    d_data = new PrivateData;
    setData(new CkuvPlotIntervalSeriesData());
    setZ(19.0);
}

CkuvPlotIntervalCurve::~CkuvPlotIntervalCurve() { delete d_data; }

int CkuvPlotIntervalCurve::rtti() const { return Rtti_PlotIntervalCurve; }

void CkuvPlotIntervalCurve::setSamples(const CkuvVector<CkuvPlotIntervalSample> &samples)
{
    setData(new CkuvPlotIntervalSeriesData(samples));
}

void CkuvPlotIntervalCurve::setSamples(CkuvPlotSeriesData<CkuvPlotIntervalSample> *series) { setData(series); }

void CkuvPlotIntervalCurve::setStyle(CurveStyle style)
{
    kuvPlotChange(this, d_data->style, style);
}

CkuvPlotIntervalCurve::CurveStyle CkuvPlotIntervalCurve::style() const { return d_data->style; }

// The helper's false result means that nothing was replaced, so no notification goes out.
void CkuvPlotIntervalCurve::setSymbol(const CkuvPlotIntervalSymbol *symbol)
{
    if (!kuvPlotReplaceOwned(d_data->symbol, symbol))
        return;
    legendChanged();
    itemChanged();
}

const CkuvPlotIntervalSymbol *CkuvPlotIntervalCurve::symbol() const { return d_data->symbol; }

void CkuvPlotIntervalCurve::setPen(const CkuvPen &pen)
{
    kuvPlotChange(this, d_data->pen, pen);
}

void CkuvPlotIntervalCurve::setPen(const CkuvRgba &color, double width, KUV::PenType type)
{
    setPen(kuvPlotPen(color, width, type));
}

const CkuvPen &CkuvPlotIntervalCurve::pen() const { return d_data->pen; }

void CkuvPlotIntervalCurve::setBrush(const CkuvBrush &brush)
{
    kuvPlotChange(this, d_data->brush, brush);
}

const CkuvBrush &CkuvPlotIntervalCurve::brush() const { return d_data->brush; }

// Attributes are bits of one int, so each can be switched without touching the other. No
// notification is sent; the change counts from the next drawing on.
void CkuvPlotIntervalCurve::setPaintAttribute(PaintAttribute attribute, bool on)
{
    if (on)
        d_data->paintAttributes |= attribute;
    else
        d_data->paintAttributes &= ~attribute;
}

bool CkuvPlotIntervalCurve::testPaintAttribute(PaintAttribute attribute) const
{
    return (d_data->paintAttributes & attribute) != 0;
}

// The series has its intervals along x. Vertical intervals run along y, so x and y change places:
// a rect at (0,10) of size 4 by 10 becomes one at (10,0) of size 10 by 4. The histogram swaps for
// the opposite orientation, because there the interval lies on the position axis.
CkuvRectF CkuvPlotIntervalCurve::boundingRect() const
{
    CkuvRectF rect = CkuvPlotSeriesItem::boundingRect();
    if (orientation() == Vertical)
        rect = CkuvRectF(rect.y(), rect.x(), rect.height(), rect.width());
    return rect;
}

void CkuvPlotIntervalCurve::drawSeries(CkuvPainter *painter, const CkuvPlotScaleMap &xMap,
                                       const CkuvPlotScaleMap &yMap, const CkuvRectF &canvasRect, int from,
                                       int to) const
{
    // A negative to stands for the last sample. With an empty series it becomes -1, which lies
    // below from, and the test below ends the call.
    if (to < 0)
        to = int(dataSize()) - 1;
    if (from < 0)
        from = 0;
    if (from > to || !painter)
        return;
    if (d_data->style == IntervalTube)
        drawTube(painter, xMap, yMap, canvasRect, from, to);
    if (d_data->symbol && d_data->symbol->style() != CkuvPlotIntervalSymbol::IntervalNoSymbol)
        drawSymbols(painter, *d_data->symbol, xMap, yMap, canvasRect, from, to);
}

// Collects the tube as one ring of 2n points: minima forwards in the first half, maxima backwards
// in the second. The fill needs this order, as it keeps the edge from crossing over between the
// two sides.
void CkuvPlotIntervalCurve::drawTube(CkuvPainter *painter, const CkuvPlotScaleMap &xMap,
                                     const CkuvPlotScaleMap &yMap, const CkuvRectF &canvasRect, int from,
                                     int to) const
{
    const bool round = kuvPlotAligning(painter);
    auto r = [round](double v) { return round ? kuvPlotRoundUp(v) : v; };
    const int n = to - from + 1;
    painter->save();
    CkuvPolygonF polygon(2 * n);
    for (int i = 0; i < n; ++i) {
        const CkuvPlotIntervalSample s = sample(from + i);
        if (orientation() == Vertical) {
            const double x = r(xMap.transform(s.value));
            polygon[i] = CkuvPointF(x, r(yMap.transform(s.interval.minValue())));
            // With n = 3, sample 0 fills places 0 and 5, sample 1 places 1 and 4, sample 2 places
            // 2 and 3.
            polygon[2 * n - 1 - i] = CkuvPointF(x, r(yMap.transform(s.interval.maxValue())));
        } else {
            const double y = r(yMap.transform(s.value));
            polygon[i] = CkuvPointF(r(xMap.transform(s.interval.minValue())), y);
            polygon[2 * n - 1 - i] = CkuvPointF(r(xMap.transform(s.interval.maxValue())), y);
        }
    }
    const bool clip = testPaintAttribute(ClipTube);
    // The filling is painted without a pen, because stroking the closed ring would also draw its
    // two ends. The clip rect is one unit larger than the canvas on each side, which keeps the cut
    // edges out of view.
    if (d_data->brush.brushType() != KUV::NoBrush) {
        painter->setPen(CkuvPen(KUV::NoLine));
        painter->setBrush(d_data->brush);
        if (clip)
            CkuvPlotPainter::drawPolygon(
                painter, CkuvPlotClipper::clipPolygonF(canvasRect.adjusted(-1.0, -1.0, 1.0, 1.0), polygon, true));
        else
            CkuvPlotPainter::drawPolygon(painter, polygon);
    }
    if (kuvPlotDrawsLine(d_data->pen)) {
        painter->setPen(d_data->pen);
        painter->setBrush(CkuvBrush(KUV::NoBrush));
        // The halves of the ring are stroked as two separate open lines. The upper one runs
        // backwards.
        const CkuvPolygonF lower = polygon.mid(0, n), upper = polygon.mid(n, n);
        if (clip) {
            // The margin grows with the pen, so that a line running along the clip border stays
            // off the canvas: width 3 gives a margin of 3, width 0 still gives 1.
            const double pw = std::max(1.0, d_data->pen.widthF());
            const CkuvRectF clipRect = canvasRect.adjusted(-pw, -pw, pw, pw);
            CkuvPlotPainter::drawPolyline(painter, CkuvPlotClipper::clipPolygonF(clipRect, lower));
            CkuvPlotPainter::drawPolyline(painter, CkuvPlotClipper::clipPolygonF(clipRect, upper));
        } else {
            CkuvPlotPainter::drawPolyline(painter, lower);
            CkuvPlotPainter::drawPolyline(painter, upper);
        }
    }
    painter->restore();
}

// Draws one symbol per sample, from the mapped minimum to the mapped maximum. Pen and brush are
// taken from the symbol once, before the loop.
void CkuvPlotIntervalCurve::drawSymbols(CkuvPainter *painter, const CkuvPlotIntervalSymbol &symbol,
                                        const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
                                        const CkuvRectF &canvasRect, int from, int to) const
{
    painter->save();
    painter->setPen(symbol.pen());
    painter->setBrush(symbol.brush());
    // The canvas is mapped back to plot coordinates, so samples can be rejected before any of
    // their points is transformed.
    const CkuvRectF area = CkuvPlotScaleMap::invTransform(xMap, yMap, canvasRect);
    const double xMin = area.left(), xMax = area.right(), yMin = area.top(), yMax = area.bottom();
    const bool clip = testPaintAttribute(ClipSymbols);
    const bool vertical = orientation() == Vertical;
    for (int i = from; i <= to; ++i) {
        const CkuvPlotIntervalSample s = sample(i);
        const double v = s.value, lo = s.interval.minValue(), hi = s.interval.maxValue();
        if (vertical) {
            // A sample is skipped if its position is outside or both ends lie beyond the same
            // side. With y from 0 to 10, the interval -5 to -1 is skipped, while -5 to 15 is
            // drawn, although both its ends are outside.
            if (clip && (v < xMin || v > xMax || (lo < yMin && hi < yMin) || (lo > yMax && hi > yMax)))
                continue;
            const double x = xMap.transform(v);
            symbol.draw(painter, KUV::Vertical, CkuvPointF(x, yMap.transform(lo)), CkuvPointF(x, yMap.transform(hi)));
        } else {
            if (clip && (v < yMin || v > yMax || (lo < xMin && hi < xMin) || (lo > xMax && hi > xMax)))
                continue;
            const double y = yMap.transform(v);
            symbol.draw(painter, KUV::Horizontal, CkuvPointF(xMap.transform(lo), y),
                        CkuvPointF(xMap.transform(hi), y));
        }
    }
    painter->restore();
}

// Shows the same parts as the curve itself: the brush over the whole icon in tube style, with the
// symbol on top, if there is one.
CkuvImage CkuvPlotIntervalCurve::legendIcon(int, const CkuvSizeF &size) const
{
    const double w = size.width(), h = size.height();
    return kuvPlotLegendIcon(this, size, [&](CkuvPainter &painter) {
        if (d_data->style == IntervalTube) {
            painter.save();
            painter.setPen(CkuvPen(KUV::NoLine));
            painter.setBrush(d_data->brush);
            painter.drawRect(CkuvRectF(0, 0, w, h));
            painter.restore();
        }
        const CkuvPlotIntervalSymbol *symbol = d_data->symbol;
        if (symbol && symbol->style() != CkuvPlotIntervalSymbol::IntervalNoSymbol) {
            painter.setPen(symbol->pen());
            painter.setBrush(symbol->brush());
            // The symbol is centred and spans the icon along the interval direction; with a height
            // of 10 a vertical one runs from 0 to 9.
            if (orientation() == Vertical)
                symbol->draw(&painter, KUV::Vertical, CkuvPointF(w / 2, 0), CkuvPointF(w / 2, h - 1));
            else
                symbol->draw(&painter, KUV::Horizontal, CkuvPointF(0, h / 2), CkuvPointF(w - 1, h / 2));
        }
    });
}

} // namespace Zarvik
