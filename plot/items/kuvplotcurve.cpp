/*
 * Paints a series of samples as a curve, and answers hit tests and legend icons for it. drawSeries
 * settles the sample range, then runs drawCurve for the line work and drawSymbols for the markers
 * on top. The style-specific methods map samples through the two scale maps into paint
 * coordinates, and fillCurve closes the result against the baseline before painting the brush.
 * Setters store into d_data and report through legendChanged and itemChanged where the legend or
 * the plot depends on the value. Lines take their pen from the painter, so drawSeries has to set
 * it before drawCurve runs.
 */
#include "plot/items/kuvplotcurve.h"

#include "painting/kuvpainter.h"
#include "plot/items/kuvplotclipper.h"
#include "plot/items/kuvplotcurvefitter.h"
#include "plot/items/kuvplotdict.h"
#include "plot/scales/kuvplotmapping_p.h"
#include "plot/scales/kuvplotpainter.h"
#include "plot/items/kuvplotpointmapper.h"
#include "plot/items/kuvplotsymbol.h"

#include <algorithm>
#include <cmath>

namespace Zarvik {

// Settings of one curve. It owns symbol and curveFitter, so whoever replaces either pointer must
// delete the old object first, as setSymbol and setCurveFitter do.
struct CkuvPlotCurve::PrivateData {
    CurveStyle style = CurveLines;
    double baseline = 0.0;
    CkuvPlotSymbol *symbol = nullptr;
    // A fitter exists from the start, but drawLines uses it only once the FittedCurve attribute is
    // set.
    CkuvPlotCurveFitter *curveFitter = new CkuvPlotSplineCurveFitter;
    CkuvPen pen = CkuvPen(CkuvRgba(0, 0, 0, 255), 1.0, KUV::SolidLine, KUV::ButtCap, KUV::MiterJoin);
    CkuvBrush brush = CkuvBrush(KUV::NoBrush);
    int curveAttributes = 0;
    // Clipping and weeding are on by default; the two dot modes have to be switched on.
    int paintAttributes = ClipToCanvas | WeedPoints;
    int legendAttributes = 0;

    ~PrivateData()
    {
        delete symbol;
        delete curveFitter;
    }
};

namespace {

// Tells whether coordinates go to whole pixels. The drawing methods ask this once per call, so
// samples, baseline and mapper output are all rounded alike.
bool aligning(const CkuvPainter *painter)
{
    return CkuvPlotPainter::roundingOn(painter);
}

// Halves upwards, negative values too.
inline double roundHalfUp(double v)
{
    // 2.5 gives 3 and -2.5 gives -2, where std::round would give -3. Rounding in one direction
    // keeps the spacing of points even across zero.
    return std::floor(v + 0.5);
}

// A sample in paint coordinates, rounded when aligning; false when not finite.
inline bool paintPoint(const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap, const CkuvPointF &s, bool align,
                       double &x, double &y)
{
    if (!kuvPlotMapSample(xMap, yMap, s.x(), s.y(), x, y))
        return false;
    if (align) {
        x = roundHalfUp(x);
        y = roundHalfUp(y);
    }
    return true;
}

// The canvas grown by the painter pen's width (at least one pixel) on every side.
CkuvRectF clipRectFor(const CkuvPainter *painter, const CkuvRectF &canvasRect)
{
    // A pen 3 wide grows the rect by 3 on each side and a pen of width 0 by 1. Where a line is cut
    // at this rect, the cut end lies outside the visible canvas.
    const double pw = std::max(1.0, painter->pen().widthF());
    return canvasRect.adjusted(-pw, -pw, pw, pw);
}

// Looks at the pen type alone; a fully transparent pen still counts as drawing.
bool drawsLine(const CkuvPen &pen)
{
    return pen.penType() != KUV::NoLine;
}

// A brush with alpha 0 counts as no fill, which spares drawLines and drawDots the extra polygon
// work.
bool fills(const CkuvBrush &brush)
{
    return brush.brushType() != KUV::NoBrush && brush.color().alpha() != 0;
}

} // namespace

// d_data stays null until init() allocates it, so nothing before that call may touch the settings.
CkuvPlotCurve::CkuvPlotCurve(const CkuvPlotText &title) : CkuvPlotSeriesItem(title), d_data(nullptr)
{
    init();
}

CkuvPlotCurve::CkuvPlotCurve(const std::string &title)
    : CkuvPlotSeriesItem(CkuvPlotText(CkuvString::fromAscii(title.data(), int(title.size())), CkuvPlotText::AutoText)),
      d_data(nullptr)
{
    init();
}

// Shared by both constructors. The settings are allocated before setData installs an empty series,
// so data() can be used before the first setSamples call.
void CkuvPlotCurve::init()
{
    setItemAttribute(ShowInLegend, true);
    setItemAttribute(AutoScaled, true);
    d_data = new PrivateData;
    setData(new CkuvPlotPointSeriesData());
    setZ(20.0);
}

// Deleting the settings also deletes the symbol and the fitter.
CkuvPlotCurve::~CkuvPlotCurve()
{
    delete d_data;
}

int CkuvPlotCurve::rtti() const
{
    return Rtti_PlotCurve;
}

// Sends no change notice, unlike setCurveAttribute: the new flag is read the next time the curve
// is painted.
void CkuvPlotCurve::setPaintAttribute(PaintAttribute attribute, bool on)
{
    if (on)
        d_data->paintAttributes |= attribute;
    else
        d_data->paintAttributes &= ~attribute;
}

bool CkuvPlotCurve::testPaintAttribute(PaintAttribute attribute) const
{
    return (d_data->paintAttributes & attribute) != 0;
}

// Does nothing when the flag already has the wanted state.
void CkuvPlotCurve::setLegendAttribute(LegendAttribute attribute, bool on)
{
    if (on == testLegendAttribute(attribute))
        return;
    if (on)
        d_data->legendAttributes |= attribute;
    else
        d_data->legendAttributes &= ~attribute;
    // Must follow the flag change, because the size depends on LegendSymbol and LegendLine, and
    // come before legendChanged so that listeners find the new size.
    updateLegendIconSize();
    legendChanged();
}

bool CkuvPlotCurve::testLegendAttribute(LegendAttribute attribute) const
{
    return (d_data->legendAttributes & attribute) != 0;
}

// Repaints only on a real change. The legend is not told, since legendIcon reads no curve
// attribute.
void CkuvPlotCurve::setCurveAttribute(CurveAttribute attribute, bool on)
{
    if (on == testCurveAttribute(attribute))
        return;
    if (on)
        d_data->curveAttributes |= attribute;
    else
        d_data->curveAttributes &= ~attribute;
    itemChanged();
}

bool CkuvPlotCurve::testCurveAttribute(CurveAttribute attribute) const
{
    return (d_data->curveAttributes & attribute) != 0;
}

void CkuvPlotCurve::setSamples(const CkuvVector<CkuvPointF> &samples)
{
    setData(new CkuvPlotPointSeriesData(samples));
}

// A size of zero or less gives an empty series; without the check a negative int would turn into a
// huge unsigned count.
void CkuvPlotCurve::setSamples(const double *xData, const double *yData, int size)
{
    setData(new CkuvPlotPointArrayData(xData, yData, size > 0 ? unsigned(size) : 0u));
}

void CkuvPlotCurve::setSamples(const CkuvVector<double> &xData, const CkuvVector<double> &yData)
{
    setData(new CkuvPlotPointArrayData(xData, yData));
}

// Hands the caller's series object to setData in the same way as the other overloads hand over the
// ones they create.
void CkuvPlotCurve::setSamples(CkuvPlotSeriesData<CkuvPointF> *data)
{
    setData(data);
}

// The legend is told as well, because legendIcon takes its fallback colour from the pen or the
// symbol depending on the style.
void CkuvPlotCurve::setStyle(CurveStyle style)
{
    if (style != d_data->style) {
        d_data->style = style;
        legendChanged();
        itemChanged();
    }
}

CkuvPlotCurve::CurveStyle CkuvPlotCurve::style() const
{
    return d_data->style;
}

// Takes ownership of the new symbol and deletes the old one; null just removes it.
void CkuvPlotCurve::setSymbol(CkuvPlotSymbol *symbol)
{
    // Without this test, setting the current symbol again would delete it and keep a dangling
    // pointer. It also means that passing the same pointer triggers no repaint.
    if (symbol == d_data->symbol)
        return;
    delete d_data->symbol;
    d_data->symbol = symbol;
    updateLegendIconSize();
    legendChanged();
    itemChanged();
}

const CkuvPlotSymbol *CkuvPlotCurve::symbol() const
{
    return d_data->symbol;
}

// Builds the pen with the same cap and join as the default one and leaves the comparison and
// notices to the other overload.
void CkuvPlotCurve::setPen(const CkuvRgba &color, double width, KUV::PenType type)
{
    setPen(CkuvPen(color, width, type, KUV::ButtCap, KUV::MiterJoin));
}

void CkuvPlotCurve::setPen(const CkuvPen &pen)
{
    if (pen != d_data->pen) {
        d_data->pen = pen;
        legendChanged();
        itemChanged();
    }
}

const CkuvPen &CkuvPlotCurve::pen() const
{
    return d_data->pen;
}

void CkuvPlotCurve::setBrush(const CkuvBrush &brush)
{
    if (!(brush == d_data->brush)) {
        d_data->brush = brush;
        legendChanged();
        itemChanged();
    }
}

const CkuvBrush &CkuvPlotCurve::brush() const
{
    return d_data->brush;
}

// Moves the value that sticks start from and fills close against. No legend notice is needed, as
// the icon does not depend on it.
void CkuvPlotCurve::setBaseline(double value)
{
    if (d_data->baseline != value) {
        d_data->baseline = value;
        itemChanged();
    }
}

double CkuvPlotCurve::baseline() const
{
    return d_data->baseline;
}

// Takes ownership like setSymbol. With null, drawLines joins the mapped points directly even when
// FittedCurve is set.
void CkuvPlotCurve::setCurveFitter(CkuvPlotCurveFitter *fitter)
{
    if (fitter == d_data->curveFitter)
        return;
    delete d_data->curveFitter;
    d_data->curveFitter = fitter;
    itemChanged();
}

CkuvPlotCurveFitter *CkuvPlotCurve::curveFitter() const
{
    return d_data->curveFitter;
}

// Entry point for painting. The inclusive range from..to is brought into 0..n-1 here, and the
// style methods index samples without checking again.
void CkuvPlotCurve::drawSeries(CkuvPainter *painter, const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
                               const CkuvRectF &canvasRect, int from, int to) const
{
    const int n = int(dataSize());
    if (!painter || n <= 0)
        return;
    // A negative or too large end means the last sample: with 10 samples, from -3 and to -1 become
    // 0 and 9.
    if (to < 0 || to > n - 1)
        to = n - 1;
    from = std::min(std::max(from, 0), n - 1);
    // A reversed range is accepted, so 7..3 is drawn as 3..7. drawSteps relies on this order when
    // it sizes its polygon.
    if (from > to)
        std::swap(from, to);

    // The save and restore pairs keep the curve's pen and the symbol's painter settings from
    // leaking into each other or into later items.
    painter->save();
    painter->setPen(d_data->pen);
    drawCurve(painter, d_data->style, xMap, yMap, canvasRect, from, to);
    painter->restore();

    if (d_data->symbol && d_data->symbol->style() != CkuvPlotSymbol::NoSymbol) {
        painter->save();
        drawSymbols(painter, *d_data->symbol, xMap, yMap, canvasRect, from, to);
        painter->restore();
    }
}

// Chooses the drawing method. CurveNone and unknown values draw nothing here, while drawSeries
// still paints the symbols.
void CkuvPlotCurve::drawCurve(CkuvPainter *painter, int style, const CkuvPlotScaleMap &xMap,
                              const CkuvPlotScaleMap &yMap, const CkuvRectF &canvasRect, int from, int to) const
{
    switch (style) {
    case CurveLines:
        if (testCurveAttribute(FittedCurve)) {
            // A fitted curve is always computed from every sample.
            from = 0;
            to = int(dataSize()) - 1;
        }
        drawLines(painter, xMap, yMap, canvasRect, from, to);
        break;
    case CurveSticks:
        drawSticks(painter, xMap, yMap, canvasRect, from, to);
        break;
    case CurveSteps:
        drawSteps(painter, xMap, yMap, canvasRect, from, to);
        break;
    case CurveDots:
        drawDots(painter, xMap, yMap, canvasRect, from, to);
        break;
    default:
        break;
    }
}

// Maps the samples to a polyline, optionally smooths it, fills below it and then strokes it.
// Fitting takes place in paint coordinates, after mapping, rounding and weeding, so a fitter works
// on pixel distances rather than data units.
void CkuvPlotCurve::drawLines(CkuvPainter *painter, const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
                              const CkuvRectF &canvasRect, int from, int to) const
{
    if (from > to)
        return;
    const bool doFit = testCurveAttribute(FittedCurve) && d_data->curveFitter;
    const bool doFill = fills(d_data->brush);
    const bool clip = testPaintAttribute(ClipToCanvas);
    const CkuvRectF clipRect = clipRectFor(painter, canvasRect);

    CkuvPlotPointMapper mapper;
    mapper.setFlag(CkuvPlotPointMapper::RoundPoints, aligning(painter));
    mapper.setFlag(CkuvPlotPointMapper::WeedOutPoints, testPaintAttribute(WeedPoints));
    mapper.setBoundingRect(canvasRect);
    CkuvPolygonF polyline = mapper.toPolygonF(xMap, yMap, data(), from, to);
    if (doFit)
        polyline = d_data->curveFitter->fitCurve(polyline);

    // With no line to stroke, the polyline is not needed after the fill, so fillCurve may alter it
    // directly.
    if (doFill && !drawsLine(painter->pen())) {
        fillCurve(painter, xMap, yMap, canvasRect, polyline);
        return;
    }
    if (doFill) {
        // fillCurve appends baseline corners and clips its argument in place. Passing the polyline
        // itself would make the stroke run along the baseline too, hence the copy. Filling first
        // leaves the line on top.
        CkuvPolygonF filled = polyline;
        fillCurve(painter, xMap, yMap, canvasRect, filled);
    }
    // The false flag treats the points as an open line, whereas fillCurve passes true for its
    // closed polygon.
    if (clip)
        polyline = CkuvPlotClipper::clipPolygonF(clipRect, polyline, false);
    CkuvPlotPainter::drawPolyline(painter, polyline);
}

// Draws one line per sample from the baseline to the sample: along x for Horizontal orientation,
// along y otherwise.
void CkuvPlotCurve::drawSticks(CkuvPainter *painter, const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
                               const CkuvRectF &, int from, int to) const
{
    painter->save();
    // Sticks run parallel to an axis, so they are drawn without antialiasing; the outer save and
    // restore bring the painter's setting back.
    painter->setAntialiased(CkuvPainter::AntialiasNone);
    const bool align = aligning(painter);
    double x0 = xMap.transform(d_data->baseline), y0 = yMap.transform(d_data->baseline);
    // Both baseline coordinates must pass this check before any stick is drawn, though each
    // orientation uses just one of them.
    if (kuvPlotClampCoordinate(x0) && kuvPlotClampCoordinate(y0)) {
        if (align) {
            x0 = roundHalfUp(x0);
            y0 = roundHalfUp(y0);
        }
        const bool horizontal = orientation() == Horizontal;
        for (int i = from; i <= to; ++i) {
            double xi, yi;
            // A sample that cannot be mapped loses its own stick and does not affect its
            // neighbours.
            if (!paintPoint(xMap, yMap, data()->sample(unsigned(i)), align, xi, yi))
                continue;
            if (horizontal)
                CkuvPlotPainter::drawLine(painter, x0, yi, xi, yi);
            else
                CkuvPlotPainter::drawLine(painter, xi, y0, xi, yi);
        }
    }
    painter->restore();
}

// Builds a staircase by putting one corner point between each pair of neighbouring samples.
void CkuvPlotCurve::drawSteps(CkuvPainter *painter, const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
                              const CkuvRectF &canvasRect, int from, int to) const
{
    // Room for every sample plus a corner between neighbours: samples 2..4 need 3 + 2 = 5 points,
    // which is 2 * (4 - 2) + 1.
    CkuvPolygonF polygon(2 * (to - from) + 1);
    CkuvPointF *points = polygon.data();
    // The orientation sets the default step direction and InvertedSteps flips it, so Vertical with
    // InvertedSteps steps like Horizontal without it.
    bool inverted = orientation() == Vertical;
    if (testCurveAttribute(InvertedSteps))
        inverted = !inverted;
    const bool align = aligning(painter);

    int k = 0;
    for (int i = from; i <= to; ++i) {
        double xi, yi;
        if (!paintPoint(xMap, yMap, data()->sample(unsigned(i)), align, xi, yi))
            continue;
        if (k > 0) {
            const CkuvPointF &p = points[k - 1];
            // From (10,20) to (30,40) the corner is (30,20), moving in x first; inverted it is
            // (10,40), moving in y first.
            points[k++] = inverted ? CkuvPointF(p.x(), yi) : CkuvPointF(xi, p.y());
        }
        points[k++] = CkuvPointF(xi, yi);
    }
    // Skipped samples leave unused entries at the end. They have to be cut off, or they would be
    // drawn as extra points.
    polygon.resize(k);

    if (testPaintAttribute(ClipToCanvas))
        CkuvPlotPainter::drawPolyline(painter,
                                      CkuvPlotClipper::clipPolygonF(clipRectFor(painter, canvasRect), polygon, false));
    else
        CkuvPlotPainter::drawPolyline(painter, polygon);

    // Comes after the outline is drawn, because fillCurve changes the polygon.
    if (d_data->brush.brushType() != KUV::NoBrush)
        fillCurve(painter, xMap, yMap, canvasRect, polygon);
}

// Draws one dot per sample in one of several ways. A visible brush takes precedence, then
// DotsAsImage, then DotsOneByOne; otherwise the dots are drawn in one batch, with whole-pixel
// points when aligning.
void CkuvPlotCurve::drawDots(CkuvPainter *painter, const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
                             const CkuvRectF &canvasRect, int from, int to) const
{
    const CkuvPen pen = painter->pen();
    if (!drawsLine(pen) || pen.color().alpha() == 0)
        return;
    const bool doFill = fills(d_data->brush);
    const bool align = aligning(painter);

    CkuvPlotPointMapper mapper;
    mapper.setBoundingRect(canvasRect);
    mapper.setFlag(CkuvPlotPointMapper::RoundPoints, align);
    // Dropping dots is invisible only if repeated drawing on a pixel changes nothing. Translucent
    // or antialiased dots build up where they overlap, so they are all kept.
    if (testPaintAttribute(WeedPoints) && pen.color().alpha() == 255 &&
        painter->antialiased() == CkuvPainter::AntialiasNone)
        mapper.setFlag(CkuvPlotPointMapper::WeedOutPoints, true);

    if (doFill) {
        // The same points serve as dots and as fill outline, so weeding is turned off for both.
        mapper.setFlag(CkuvPlotPointMapper::WeedOutPoints, false);
        CkuvPolygonF points = mapper.toPointsF(xMap, yMap, data(), from, to);
        // The dots have to be drawn before fillCurve, which adds the baseline corners to points;
        // afterwards these would show up as dots.
        CkuvPlotPainter::drawPoints(painter, points.constData(), points.size());
        fillCurve(painter, xMap, yMap, canvasRect, points);
    } else if (testPaintAttribute(DotsAsImage)) {
        const CkuvImage image = mapper.toImage(xMap, yMap, data(), from, to, d_data->pen,
                                               painter->antialiased() != CkuvPainter::AntialiasNone,
                                               renderThreadCount());
        painter->drawImage(CkuvRectF(canvasRect.toAlignedRect()), image, CkuvPainter::FillNone);
    } else if (testPaintAttribute(DotsOneByOne)) {
        for (int i = from; i <= to; ++i) {
            double xi, yi;
            if (paintPoint(xMap, yMap, data()->sample(unsigned(i)), align, xi, yi))
                CkuvPlotPainter::drawPoint(painter, CkuvPointF(xi, yi));
        }
    } else if (align) {
        const CkuvPolygon points = mapper.toPoints(xMap, yMap, data(), from, to);
        CkuvPlotPainter::drawPoints(painter, points.constData(), points.size());
    } else {
        const CkuvPolygonF points = mapper.toPointsF(xMap, yMap, data(), from, to);
        CkuvPlotPainter::drawPoints(painter, points.constData(), points.size());
    }
}

// Draws the symbol at the mapped samples, in blocks that bound the size of each temporary polygon.
// Weeding works within one block, so equal positions in different blocks can both be drawn.
void CkuvPlotCurve::drawSymbols(CkuvPainter *painter, const CkuvPlotSymbol &symbol, const CkuvPlotScaleMap &xMap,
                                const CkuvPlotScaleMap &yMap, const CkuvRectF &canvasRect, int from, int to) const
{
    CkuvPlotPointMapper mapper;
    mapper.setFlag(CkuvPlotPointMapper::RoundPoints, aligning(painter));
    mapper.setFlag(CkuvPlotPointMapper::WeedOutPoints, testPaintAttribute(WeedPoints));
    mapper.setBoundingRect(canvasRect);
    const int chunk = 500;
    for (int i = from; i <= to; i += chunk) {
        // The last block may be shorter: for samples 0..1199 the blocks start at 0, 500 and 1000,
        // and the last has min(500, 200) = 200.
        const int n = std::min(chunk, to - i + 1);
        const CkuvPolygonF points = mapper.toPointsF(xMap, yMap, data(), i, i + n - 1);
        if (points.size() > 0)
            symbol.drawSymbols(painter, points.constData(), points.size());
    }
}

// Closes the polygon against the baseline, clips it and paints it with the brush. The caller's
// polygon is changed, so pass a copy if it is still needed.
void CkuvPlotCurve::fillCurve(CkuvPainter *painter, const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
                              const CkuvRectF &canvasRect, CkuvPolygonF &polygon) const
{
    if (d_data->brush.brushType() == KUV::NoBrush)
        return;
    closePolyline(painter, xMap, yMap, polygon);
    // Fewer than three points enclose no area. A single mapped point ends here, while two points
    // have become four through closePolyline.
    if (polygon.size() <= 2)
        return;
    if (testPaintAttribute(ClipToCanvas))
        polygon = CkuvPlotClipper::clipPolygonF(canvasRect, polygon, true);
    painter->save();
    // Without this the painter's pen would also outline the sides and the baseline of the filled
    // area.
    painter->setPen(CkuvPen(KUV::NoLine));
    painter->setBrush(d_data->brush);
    CkuvPlotPainter::drawPolygon(painter, polygon);
    painter->restore();
}

// Appends two corners on the baseline, under the last and then the first point, so that the
// closing edge leads back to the start.
void CkuvPlotCurve::closePolyline(CkuvPainter *painter, const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
                                  CkuvPolygonF &polygon) const
{
    if (polygon.size() < 2)
        return;
    const bool align = aligning(painter);
    const bool vertical = orientation() == Vertical;
    const CkuvPlotScaleMap &map = vertical ? yMap : xMap;
    double base = d_data->baseline;
    // A transformation may not accept every value, such as the default baseline 0 on a logarithmic
    // scale, so the baseline is bounded before it is mapped.
    if (map.transformation())
        base = map.transformation()->bounded(base);
    double ref = map.transform(base);
    if (!kuvPlotClampCoordinate(ref))
        return;
    if (align)
        ref = roundHalfUp(ref);
    // Copies are taken because append changes which point is last and may move the storage. With
    // Vertical orientation, ref 100 and ends (10,40) and (50,60), the corners added are (50,100)
    // and (10,100).
    const CkuvPointF first = polygon.first(), last = polygon.last();
    if (vertical) {
        polygon.append(CkuvPointF(last.x(), ref));
        polygon.append(CkuvPointF(first.x(), ref));
    } else {
        polygon.append(CkuvPointF(ref, last.y()));
        polygon.append(CkuvPointF(ref, first.y()));
    }
}

// Finds the sample nearest to pos by a linear search in canvas pixels. It returns -1 without
// writing dist when the curve has no plot or no samples.
int CkuvPlotCurve::closestPoint(const CkuvPoint &pos, double *dist) const
{
    const unsigned int n = dataSize();
    CkuvPlotDict *plot = dict();
    if (!plot || n == 0)
        return -1;
    const CkuvPlotScaleMap xMap = plot->canvasMap(xAxis());
    const CkuvPlotScaleMap yMap = plot->canvasMap(yAxis());
    int index = -1;
    // Squared distances are compared, so this limit equals 100000 pixels. If no sample is nearer,
    // the result is -1 and dist receives 100000.
    double best = 1.0e10;
    for (unsigned int i = 0; i < n; ++i) {
        const CkuvPointF s = data()->sample(i);
        const double cx = xMap.transform(s.x()) - pos.x();
        const double cy = yMap.transform(s.y()) - pos.y();
        const double f = cx * cx + cy * cy;
        // The strict comparison keeps the first of several equally near samples, and passes over a
        // sample whose distance is not a number.
        if (f < best) {
            index = int(i);
            best = f;
        }
    }
    if (dist)
        *dist = std::sqrt(best);
    return index;
}

// Fits the legend icon to the symbol. Without a symbol or LegendSymbol the current size is left as
// it is.
void CkuvPlotCurve::updateLegendIconSize()
{
    if (!d_data->symbol || !testLegendAttribute(LegendSymbol))
        return;
    const CkuvRect r = d_data->symbol->boundingRect();
    // right and left are inclusive pixels, hence + 1; the further 2 leave a margin of one pixel on
    // each side.
    int w = r.right() - r.left() + 1 + 2;
    const int h = r.bottom() - r.top() + 1 + 2;
    if (testLegendAttribute(LegendLine)) {
        // With a line the icon is widened so that the line shows beside the symbol, then made even
        // and at least 8. A symbol 5 wide gives 7, then ceil(10.5) = 11, then 12.
        w = int(std::ceil(1.5 * w));
        if (w % 2)
            ++w;
        w = std::max(8, w);
    }
    setLegendIconSize(CkuvSize(w, h));
}

// Paints the icon in layers: brush, line, symbol. The index is ignored, as every entry of the
// curve looks the same.
CkuvImage CkuvPlotCurve::legendIcon(int, const CkuvSizeF &size) const
{
    if (size.width() <= 0 || size.height() <= 0)
        return CkuvImage();
    const int iw = int(size.width()), ih = int(size.height());
    // Sizes are truncated to whole pixels, so a width of 0.5 passes the first test but ends here
    // with an empty image.
    if (iw <= 0 || ih <= 0)
        return CkuvImage();
    CkuvImage icon(iw, ih, KUV::FormatArgb32);
    CkuvPainter painter(&icon);
    if (testRenderHint(Antialiased))
        painter.setAntialiased(CkuvPainter::AntialiasFast);

    const int attributes = d_data->legendAttributes;
    // With no legend attribute set, the icon is a plain colour block.
    if (attributes == 0 || (attributes & LegendBrush)) {
        CkuvBrush brush = d_data->brush;
        // A curve without a brush borrows a colour: the pen's if a line style is set, otherwise
        // the symbol's. With LegendBrush set explicitly there is no borrowing, and the block is
        // left out.
        if (brush.brushType() == KUV::NoBrush && attributes == 0) {
            if (d_data->style != CurveNone)
                brush = CkuvBrush(d_data->pen.color());
            else if (d_data->symbol && d_data->symbol->style() != CkuvPlotSymbol::NoSymbol)
                brush = CkuvBrush(d_data->symbol->pen().color());
        }
        if (brush.brushType() != KUV::NoBrush) {
            painter.save();
            painter.setPen(CkuvPen(KUV::NoLine));
            painter.setBrush(brush);
            painter.drawRect(CkuvRectF(0, 0, size.width(), size.height()));
            painter.restore();
        }
    }
    if ((attributes & LegendLine) && drawsLine(d_data->pen)) {
        painter.setPen(d_data->pen);
        CkuvPlotPainter::drawLine(&painter, 0, size.height() / 2, size.width(), size.height() / 2);
    }
    if ((attributes & LegendSymbol) && d_data->symbol)
        d_data->symbol->drawSymbol(&painter, CkuvRectF(0, 0, size.width(), size.height()));
    return icon;
}

} // namespace Zarvik
