/*
 * Draws a marker at one position given in plot coordinates. The setters store a value and notify
 * the plot through itemChanged, mostly after checking that it differs from the old one. On
 * drawing, the position is turned into canvas coordinates once and handed to the lines, then the
 * symbol, then the label, so later parts cover earlier ones. The label's place depends on the line
 * style, the pen width and the symbol size, which is why these settings act together in drawLabel.
 */
#include "plot/items/kuvplotmarker.h"

#include "painting/kuvpainter.h"
#include "plot/items/kuvplotitemhelp_p.h"
#include "plot/items/kuvplotsymbol.h"

#include <algorithm>

namespace Zarvik {

namespace {
// Alignment bits as plain ints, so that drawLabel can clear one bit and set its opposite.
const int AlignLeft = 0x1, AlignRight = 0x2, AlignTop = 0x20, AlignBottom = 0x40;
}

struct CkuvPlotMarker::PrivateData {
    CkuvPlotText label;
    // Holds none of the four bits tested in drawLabel, so a new marker's label is centred on both
    // axes.
    int labelAlignment = 0x84;
    KUV::Orientation labelOrientation = KUV::Horizontal;
    int spacing = 2;
    CkuvPen pen;
    const CkuvPlotSymbol *symbol = nullptr;
    LineStyle style = NoLines;
    double xValue = 0.0;
    double yValue = 0.0;
    // The symbol belongs to the marker and goes with it; deleting null is harmless.
    ~PrivateData() { delete symbol; }
};

CkuvPlotMarker::CkuvPlotMarker(const CkuvPlotText &title) : CkuvPlotItem(title), d_data(nullptr) { init(); }

CkuvPlotMarker::CkuvPlotMarker(const std::string &title) : CkuvPlotItem(kuvPlotTitle(title)), d_data(nullptr)
{
    init();
}

// Shared by both constructors. The setters and getters use d_data without a check, so this has to
// run before them.
void CkuvPlotMarker::init()
{
    d_data = new PrivateData;
    setZ(30.0);
}

CkuvPlotMarker::~CkuvPlotMarker() { delete d_data; }

int CkuvPlotMarker::rtti() const { return Rtti_PlotMarker; }

void CkuvPlotMarker::setValue(double x, double y)
{
    // Skips the notification when nothing moves. NaN differs from itself, so setting NaN notifies
    // each time.
    if (x != d_data->xValue || y != d_data->yValue) {
        d_data->xValue = x;
        d_data->yValue = y;
        itemChanged();
    }
}

void CkuvPlotMarker::setValue(const CkuvPointF &pos) { setValue(pos.x(), pos.y()); }
void CkuvPlotMarker::setXValue(double x) { setValue(x, d_data->yValue); }
void CkuvPlotMarker::setYValue(double y) { setValue(d_data->xValue, y); }
CkuvPointF CkuvPlotMarker::value() const { return CkuvPointF(d_data->xValue, d_data->yValue); }
double CkuvPlotMarker::xValue() const { return d_data->xValue; }
double CkuvPlotMarker::yValue() const { return d_data->yValue; }

void CkuvPlotMarker::setLineStyle(LineStyle style)
{
    kuvPlotChange(this, d_data->style, style);
}

CkuvPlotMarker::LineStyle CkuvPlotMarker::lineStyle() const { return d_data->style; }

void CkuvPlotMarker::setSymbol(const CkuvPlotSymbol *symbol)
{
    // Without a real change, neither the legend nor the plot is notified.
    if (!kuvPlotReplaceOwned(d_data->symbol, symbol))
        return;
    if (symbol) {
        // The edges are both counted, hence the + 1: a rectangle from -5 to 4 gives an icon 10
        // wide. Removing the symbol leaves the last icon size in place.
        const CkuvRect r = symbol->boundingRect();
        setLegendIconSize(CkuvSize(r.right() - r.left() + 1, r.bottom() - r.top() + 1));
    }
    // The legend icon shows the symbol too, so the legend has to hear of the change as well as the
    // plot.
    legendChanged();
    itemChanged();
}

const CkuvPlotSymbol *CkuvPlotMarker::symbol() const { return d_data->symbol; }

void CkuvPlotMarker::setLabel(const CkuvPlotText &label)
{
    if (label != d_data->label) {
        d_data->label = label;
        itemChanged();
    }
}

CkuvPlotText CkuvPlotMarker::label() const { return d_data->label; }

void CkuvPlotMarker::setLabelAlignment(CkuvFlags<KUV::AlignmentFlag> alignment)
{
    if (int(alignment) != d_data->labelAlignment) {
        d_data->labelAlignment = alignment;
        itemChanged();
    }
}

CkuvFlags<KUV::AlignmentFlag> CkuvPlotMarker::labelAlignment() const { return CkuvFlag(d_data->labelAlignment); }

void CkuvPlotMarker::setLabelOrientation(KUV::Orientation orientation)
{
    if (orientation != d_data->labelOrientation) {
        d_data->labelOrientation = orientation;
        itemChanged();
    }
}

KUV::Orientation CkuvPlotMarker::labelOrientation() const { return d_data->labelOrientation; }

void CkuvPlotMarker::setSpacing(int spacing)
{
    // Clamped before the comparison, so passing -3 while the spacing is 0 counts as no change.
    spacing = std::max(spacing, 0);
    if (spacing != d_data->spacing) {
        d_data->spacing = spacing;
        itemChanged();
    }
}

int CkuvPlotMarker::spacing() const { return d_data->spacing; }

void CkuvPlotMarker::setLinePen(const CkuvPen &pen)
{
    kuvPlotChange(this, d_data->pen, pen);
}

void CkuvPlotMarker::setLinePen(const CkuvRgba &color, double width, KUV::PenType type)
{
    setLinePen(kuvPlotPen(color, width, type));
}

const CkuvPen &CkuvPlotMarker::linePen() const { return d_data->pen; }

// A horizontal line crosses the whole canvas whatever its x value, so only y says something about
// the position; the width of -1 sets that axis apart from the height of 0. A vertical line is the
// mirror case. For crossed lines, or none, both coordinates count and the result is a single
// point.
CkuvRectF CkuvPlotMarker::boundingRect() const
{
    const double x = d_data->xValue, y = d_data->yValue;
    switch (d_data->style) {
    case HorizontalLine:
        return CkuvRectF(x, y, -1.0, 0.0);
    case VerticalLine:
        return CkuvRectF(x, y, 0.0, -1.0);
    default:
        return CkuvRectF(x, y, 0.0, 0.0);
    }
}

void CkuvPlotMarker::draw(CkuvPainter *painter, const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
                          const CkuvRectF &canvasRect) const
{
    const CkuvPointF pos(xMap.transform(d_data->xValue), yMap.transform(d_data->yValue));
    drawLines(painter, canvasRect, pos);
    const CkuvPlotSymbol *symbol = d_data->symbol;
    if (symbol && symbol->style() != CkuvPlotSymbol::NoSymbol) {
        const CkuvSize sz = symbol->size();
        // Widened by the full symbol size on each side, so a symbol whose centre lies just outside
        // the canvas still shows its inner part. With a canvas starting at 0 and a symbol 10 wide,
        // a centre at x = -4 passes the test.
        const CkuvRectF clip = canvasRect.adjusted(-sz.width(), -sz.height(), sz.width(), sz.height());
        if (clip.contains(pos))
            symbol->drawSymbols(painter, &pos, 1);
    }
    drawLabel(painter, canvasRect, pos);
}

void CkuvPlotMarker::drawLines(CkuvPainter *painter, const CkuvRectF &canvasRect, const CkuvPointF &pos) const
{
    const LineStyle style = d_data->style;
    if (style == NoLines)
        return;
    // Only the coordinate across the line is rounded; the ends come straight from the canvas
    // rectangle.
    const bool round = kuvPlotAligning(painter);
    painter->setPen(d_data->pen);
    if (style == HorizontalLine || style == CrossLines) {
        const double y = round ? kuvPlotRoundUp(pos.y()) : pos.y();
        // The last position is left + width - 1: a canvas from 0 with width 400 gets a line from 0
        // to 399.
        CkuvPlotPainter::drawLine(painter, canvasRect.left(), y, canvasRect.left() + canvasRect.width() - 1, y);
    }
    if (style == VerticalLine || style == CrossLines) {
        const double x = round ? kuvPlotRoundUp(pos.x()) : pos.x();
        CkuvPlotPainter::drawLine(painter, x, canvasRect.top(), x, canvasRect.top() + canvasRect.height() - 1);
    }
}

// Starts from an anchor point, moves it to the canvas edge or middle for a single line, then
// shifts it by the offsets and the text size to the corner where the text box begins.
void CkuvPlotMarker::drawLabel(CkuvPainter *painter, const CkuvRectF &canvasRect, const CkuvPointF &pos) const
{
    const CkuvPlotText &label = d_data->label;
    if (label.text().isEmpty())
        return;
    int align = d_data->labelAlignment;
    double px = pos.x(), py = pos.y();
    double sw = 0.0, sh = 0.0;
    switch (d_data->style) {
    case HorizontalLine:
        if (align & AlignLeft) {
            px = canvasRect.left();
            // At the canvas edge the side is swapped so that the label stays inside: a
            // left-aligned label starts at the left edge and runs to the right. The other edges
            // work the same way.
            align = (align & ~AlignLeft) | AlignRight;
        } else if (align & AlignRight) {
            px = canvasRect.left() + canvasRect.width() - 1;
            align = (align & ~AlignRight) | AlignLeft;
        } else {
            px = canvasRect.left() + canvasRect.width() / 2;
        }
        break;
    case VerticalLine:
        if (align & AlignTop) {
            py = canvasRect.top();
            align = (align & ~AlignTop) | AlignBottom;
        } else if (align & AlignBottom) {
            py = canvasRect.top() + canvasRect.height() - 1;
            align = (align & ~AlignBottom) | AlignTop;
        } else {
            py = canvasRect.top() + canvasRect.height() / 2;
        }
        break;
    default:
        // Only here does the symbol push the label away; along a single line the label sits at the
        // edge or middle of the canvas and ignores it. Half the size is rounded up for odd sizes:
        // 9 gives 5, 8 gives 4.
        if (d_data->symbol && d_data->symbol->style() != CkuvPlotSymbol::NoSymbol) {
            sw = (d_data->symbol->size().width() + 1) / 2;
            sh = (d_data->symbol->size().height() + 1) / 2;
        }
        break;
    }
    double pw2 = d_data->pen.widthF() / 2.0;
    // A pen of width 0 is counted as one unit wide.
    if (pw2 == 0.0)
        pw2 = 0.5;
    const int spacing = d_data->spacing;
    const double xOff = std::max(pw2, sw), yOff = std::max(pw2, sh);
    const CkuvSizeF textSize = label.textSize(painter->font());
    const double tw = textSize.width(), th = textSize.height();
    const bool vertical = d_data->labelOrientation == KUV::Vertical;

    // A turned label is th wide and tw high, so the two sizes change places in the shifts below.
    if (align & AlignLeft) {
        px -= xOff + spacing;
        px -= vertical ? th : tw;
    } else if (align & AlignRight) {
        px += xOff + spacing;
    } else {
        px -= vertical ? th / 2 : tw / 2;
    }
    // An upright label hangs down from py, a turned one rises from it, so each needs its extra
    // shift on the opposite side. With pen width 0, no symbol, spacing 2 and th = 12, an upright
    // label above y = 100 starts at 100 - 2.5 - 12 = 85.5.
    if (align & AlignTop) {
        py -= yOff + spacing;
        if (!vertical)
            py -= th;
    } else if (align & AlignBottom) {
        py += yOff + spacing;
        if (vertical)
            py += tw;
    } else {
        py += vertical ? tw / 2 : -th / 2;
    }

    // The move and the turn must not leak into what is painted next.
    painter->save();
    if (vertical) {
        // (px, py) is the bottom-left corner of the turned label's box, which runs th to the
        // right and tw up. A turn by -90 (clockwise on the screen) takes the text's top-left
        // corner to the box's top-right one.
        painter->translate(px + th, py - tw);
        painter->rotate(-90.0);
    } else {
        painter->translate(px, py);
    }
    label.draw(painter, CkuvRectF(0, 0, tw, th));
    painter->restore();
}

// The index is ignored, as a marker has one icon. Lines go through the middle of the icon and the
// symbol is painted over them, in the same order as in draw.
CkuvImage CkuvPlotMarker::legendIcon(int, const CkuvSizeF &size) const
{
    const double w = size.width(), h = size.height();
    return kuvPlotLegendIcon(this, size, [&](CkuvPainter &painter) {
        const LineStyle style = d_data->style;
        if (style != NoLines) {
            painter.setPen(d_data->pen);
            if (style == HorizontalLine || style == CrossLines)
                CkuvPlotPainter::drawLine(&painter, 0.0, h / 2, w, h / 2);
            if (style == VerticalLine || style == CrossLines)
                CkuvPlotPainter::drawLine(&painter, w / 2, 0.0, w / 2, h);
        }
        if (d_data->symbol)
            d_data->symbol->drawSymbol(&painter, CkuvRectF(0, 0, int(w), int(h)));
    });
}

} // namespace Zarvik
