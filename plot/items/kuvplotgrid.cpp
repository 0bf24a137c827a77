/*
 * Draws lines across the canvas at the tick positions of two scale divisions, one for x and one
 * for y. The divisions arrive through updateScaleDiv or the setters and are kept until draw maps
 * their ticks to canvas coordinates. Setters store the new value first and then notify, so whoever
 * reacts to the notification already sees the new state. Four flags and two pens decide which
 * ticks get a line and how it looks.
 */
#include "plot/items/kuvplotgrid.h"

#include "painting/kuvpainter.h"
#include "plot/items/kuvplotitemhelp_p.h"

#include <algorithm>
#include <cmath>

namespace Zarvik {

struct CkuvPlotGrid::PrivateData {
    bool xEnabled = true;
    bool yEnabled = true;
    bool xMinEnabled = false;
    bool yMinEnabled = false;
    // Both divisions stay at 0 to 0 until a setter or updateScaleDiv brings others.
    CkuvPlotScaleDiv xScaleDiv = CkuvPlotScaleDiv(0.0, 0.0);
    CkuvPlotScaleDiv yScaleDiv = CkuvPlotScaleDiv(0.0, 0.0);
    CkuvPen majorPen;
    CkuvPen minorPen;
};

namespace {

// Tick kinds, in the numbering that CkuvPlotScaleDiv::ticks is called with.
enum { MinorTick = 0, MediumTick = 1, MajorTick = 2 };
enum { HorizontalLines = 1, VerticalLines = 2 };

// v at or above b, allowing for rounding noise of 1e-12 of the smaller magnitude.
inline bool atOrAbove(double v, double b) { return v >= b || kuvPlotFuzzyEqual(v, b); }
inline bool atOrBelow(double v, double b) { return v <= b || kuvPlotFuzzyEqual(v, b); }

} // namespace

CkuvPlotGrid::CkuvPlotGrid() : CkuvPlotItem(CkuvPlotText(CkuvString::fromAscii("Grid"))), d_data(new PrivateData)
{
    // Registers the interest in scale changes that updateScaleDiv serves. With z 10 the grid sorts
    // before interval curves (19) and histograms (20) in a dictionary.
    setItemInterest(WatchScales, true);
    setZ(10.0);
}

CkuvPlotGrid::~CkuvPlotGrid() { delete d_data; }

int CkuvPlotGrid::rtti() const { return Rtti_PlotGrid; }

// Shared by the four enable methods; the reference points into d_data. Setting a flag to the value
// it already has notifies nobody.
void CkuvPlotGrid::setFlag(bool &flag, bool on)
{
    if (flag != on) {
        flag = on;
        legendChanged();
        itemChanged();
    }
}

void CkuvPlotGrid::enableX(bool on) { setFlag(d_data->xEnabled, on); }
bool CkuvPlotGrid::xEnabled() const { return d_data->xEnabled; }
void CkuvPlotGrid::enableY(bool on) { setFlag(d_data->yEnabled, on); }
bool CkuvPlotGrid::yEnabled() const { return d_data->yEnabled; }
void CkuvPlotGrid::enableXMin(bool on) { setFlag(d_data->xMinEnabled, on); }
bool CkuvPlotGrid::xMinEnabled() const { return d_data->xMinEnabled; }
void CkuvPlotGrid::enableYMin(bool on) { setFlag(d_data->yMinEnabled, on); }
bool CkuvPlotGrid::yMinEnabled() const { return d_data->yMinEnabled; }

// Notifies about the item but not the legend, as a division changes line positions and not their
// look.
void CkuvPlotGrid::setXDiv(const CkuvPlotScaleDiv &div)
{
    if (!(div == d_data->xScaleDiv)) {
        d_data->xScaleDiv = div;
        itemChanged();
    }
}

const CkuvPlotScaleDiv &CkuvPlotGrid::xScaleDiv() const { return d_data->xScaleDiv; }

void CkuvPlotGrid::setYDiv(const CkuvPlotScaleDiv &div)
{
    if (!(div == d_data->yScaleDiv)) {
        d_data->yScaleDiv = div;
        itemChanged();
    }
}

const CkuvPlotScaleDiv &CkuvPlotGrid::yScaleDiv() const { return d_data->yScaleDiv; }

// Changes both pens under a single round of notifications, and returns early only if both already
// match.
void CkuvPlotGrid::setPen(const CkuvPen &pen)
{
    if (d_data->majorPen == pen && d_data->minorPen == pen)
        return;
    d_data->majorPen = pen;
    d_data->minorPen = pen;
    legendChanged();
    itemChanged();
}

void CkuvPlotGrid::setPen(const CkuvRgba &color, double width, KUV::PenType type)
{
    setPen(kuvPlotPen(color, width, type));
}

void CkuvPlotGrid::setMajorPen(const CkuvPen &pen)
{
    kuvPlotChange(this, d_data->majorPen, pen);
}

void CkuvPlotGrid::setMajorPen(const CkuvRgba &color, double width, KUV::PenType type)
{
    setMajorPen(kuvPlotPen(color, width, type));
}

const CkuvPen &CkuvPlotGrid::majorPen() const { return d_data->majorPen; }

void CkuvPlotGrid::setMinorPen(const CkuvPen &pen)
{
    kuvPlotChange(this, d_data->minorPen, pen);
}

void CkuvPlotGrid::setMinorPen(const CkuvRgba &color, double width, KUV::PenType type)
{
    setMinorPen(kuvPlotPen(color, width, type));
}

const CkuvPen &CkuvPlotGrid::minorPen() const { return d_data->minorPen; }

// Each axis is compared on its own, so a change of one division causes one itemChanged and a
// change of both causes two.
void CkuvPlotGrid::updateScaleDiv(const CkuvPlotScaleDiv &xDiv, const CkuvPlotScaleDiv &yDiv)
{
    setXDiv(xDiv);
    setYDiv(yDiv);
}

void CkuvPlotGrid::draw(CkuvPainter *painter, const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
                        const CkuvRectF &canvasRect) const
{
    const PrivateData &d = *d_data;
    // Minor and medium lines come first, so that major lines are painted over them where they
    // cross.
    painter->setPen(d.minorPen);
    // The minor flag works only together with the axis flag: with xEnabled off, xMinEnabled draws
    // nothing.
    if (d.xEnabled && d.xMinEnabled) {
        drawLines(painter, canvasRect, VerticalLines, xMap, d.xScaleDiv.ticks(MinorTick));
        drawLines(painter, canvasRect, VerticalLines, xMap, d.xScaleDiv.ticks(MediumTick));
    }
    if (d.yEnabled && d.yMinEnabled) {
        drawLines(painter, canvasRect, HorizontalLines, yMap, d.yScaleDiv.ticks(MinorTick));
        drawLines(painter, canvasRect, HorizontalLines, yMap, d.yScaleDiv.ticks(MediumTick));
    }
    painter->setPen(d.majorPen);
    if (d.xEnabled)
        drawLines(painter, canvasRect, VerticalLines, xMap, d.xScaleDiv.ticks(MajorTick));
    if (d.yEnabled)
        drawLines(painter, canvasRect, HorizontalLines, yMap, d.yScaleDiv.ticks(MajorTick));
}

// Ticks of the x division become vertical lines and those of the y division horizontal ones, so
// map has to belong to the axis that the values come from.
void CkuvPlotGrid::drawLines(CkuvPainter *painter, const CkuvRectF &canvasRect, int orientation,
                             const CkuvPlotScaleMap &map, const CkuvList<double> &values) const
{
    // The last pixel counts as inside: with left 0 and width 100 the lines run from 0 to 99, and a
    // tick mapped to 100 is skipped.
    const double x1 = canvasRect.left(), x2 = canvasRect.left() + canvasRect.width() - 1;
    const double y1 = canvasRect.top(), y2 = canvasRect.top() + canvasRect.height() - 1;
    const bool round = kuvPlotAligning(painter);
    for (int i = 0; i < values.size(); ++i) {
        // Rounding comes before the range test, so the test judges the position that is really
        // drawn.
        double v = map.transform(values.at(i));
        if (round)
            v = kuvPlotRoundAway(v);
        if (orientation == HorizontalLines) {
            if (atOrAbove(v, y1) && atOrBelow(v, y2))
                CkuvPlotPainter::drawLine(painter, x1, v, x2, v);
        } else if (atOrAbove(v, x1) && atOrBelow(v, x2)) {
            CkuvPlotPainter::drawLine(painter, v, y1, v, y2);
        }
    }
}

} // namespace Zarvik
