/*
 * Lays out, measures and paints a straight scale on one of four sides. Position and length feed
 * updateMap(), and the map then gives each value its coordinate along the scale. Across the scale,
 * labelPosition() finds an anchor beyond backbone and ticks, and labelTransformation() places the
 * text box against it. Drawing and measuring share these two methods, so a change in either
 * affects both the painted labels and the sizes reported to a layout.
 */
#include "plot/scales/kuvplotscaledraw.h"
#include "painting/kuvpainter.h"
#include "plot/scales/kuvplotmath.h"
#include "plot/scales/kuvplotpainter.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace Zarvik {

struct CkuvPlotScaleDraw::PrivateData {
    // The end of the backbone with the smaller coordinate when len is positive: the left end, or
    // the top of a vertical scale.
    CkuvPointF pos;
    double len = 100.0;
    Alignment alignment = BottomScale;
    // 0 means no explicit choice; labelTransformation() then picks one from the side.
    int labelAlignment = 0;
    double labelRotation = 0.0;
};

CkuvPlotScaleDraw::CkuvPlotScaleDraw() : d_data(new PrivateData) { updateMap(); }
CkuvPlotScaleDraw::~CkuvPlotScaleDraw() { delete d_data; }

// Stores the side only. The map is rebuilt by move() and setLength(), so one of them has to follow
// a switch between horizontal and vertical.
void CkuvPlotScaleDraw::setAlignment(Alignment alignment) { d_data->alignment = alignment; }
CkuvPlotScaleDraw::Alignment CkuvPlotScaleDraw::alignment() const { return d_data->alignment; }
bool CkuvPlotScaleDraw::isVertical() const { return d_data->alignment == LeftScale || d_data->alignment == RightScale; }
int CkuvPlotScaleDraw::orientation() const { return isVertical() ? 2 : 1; }

void CkuvPlotScaleDraw::move(const CkuvPointF &pos)
{
    d_data->pos = pos;
    updateMap();
}

CkuvPointF CkuvPlotScaleDraw::pos() const { return d_data->pos; }

void CkuvPlotScaleDraw::setLength(double length)
{
    // Lengths shorter than 10 are stretched to 10 with the sign kept: 3 and 0 become 10, -3
    // becomes -10.
    if (length >= 0 && length < 10)
        length = 10;
    if (length < 0 && length > -10)
        length = -10;
    d_data->len = length;
    updateMap();
}

double CkuvPlotScaleDraw::length() const { return d_data->len; }
void CkuvPlotScaleDraw::setLabelRotation(double degrees) { d_data->labelRotation = degrees; }
double CkuvPlotScaleDraw::labelRotation() const { return d_data->labelRotation; }
void CkuvPlotScaleDraw::setLabelAlignment(CkuvFlags<KUV::AlignmentFlag> flags) { d_data->labelAlignment = flags; }
CkuvFlags<KUV::AlignmentFlag> CkuvPlotScaleDraw::labelAlignment() const { return CkuvFlag(d_data->labelAlignment); }

void CkuvPlotScaleDraw::updateMap()
{
    const CkuvPointF &p = d_data->pos;
    // The vertical interval is reversed because y grows downwards. With y = 20 and length 100 the
    // lower bound maps to 120 and the upper bound to 20.
    if (isVertical())
        scaleMap().setPaintInterval(p.y() + d_data->len, p.y());
    else
        scaleMap().setPaintInterval(p.x(), p.x() + d_data->len);
}

void CkuvPlotScaleDraw::drawTick(CkuvPainter *painter, double value, double len) const
{
    if (len <= 0)
        return;
    const bool align = CkuvPlotPainter::roundingOn(painter);
    // With alignment on, both the position along the scale and the tick's ends are rounded to
    // whole pixels.
    auto r = [align](double v) { return align ? double(plotRound(v)) : v; };
    const double t = r(scaleMap().transform(value));
    const int pw = penWidth();
    // Left and top ticks with a pen wider than 1 are shifted by one pixel when aligned. For x =
    // 50, pen 2 and length 8 a left tick runs from 51 to 41. In each case the length includes the
    // pen width, so the tick crosses the backbone before it sticks out.
    const int a = (align && pw > 1) ? 1 : 0;
    const CkuvPointF &p = d_data->pos;
    switch (d_data->alignment) {
    case LeftScale:
        CkuvPlotPainter::drawLine(painter, r(p.x() + a), t, r(p.x() + a - pw - len), t);
        break;
    case RightScale: CkuvPlotPainter::drawLine(painter, r(p.x()), t, r(p.x() + pw + len), t); break;
    case BottomScale: CkuvPlotPainter::drawLine(painter, t, r(p.y()), t, r(p.y() + pw + len)); break;
    case TopScale: CkuvPlotPainter::drawLine(painter, t, r(p.y() + a), t, r(p.y() - pw - len + a)); break;
    }
}

void CkuvPlotScaleDraw::drawBackbone(CkuvPainter *painter) const
{
    const bool align = CkuvPlotPainter::roundingOn(painter);
    const CkuvPointF &p = d_data->pos;
    double off;
    if (align) {
        const int pw = std::max(penWidth(), 1);
        const bool leftOrTop = d_data->alignment == LeftScale || d_data->alignment == TopScale;
        // Moves the line outwards so that its inner edge stays at pos. Integer division splits
        // even widths unevenly: pen 4 gives 1 on the left or top but 2 on the right or bottom,
        // while pen 3 gives 1 on both.
        off = leftOrTop ? (pw - 1) / 2 : pw / 2;
    } else {
        off = 0.5 * penWidth();
    }
    auto r = [align](double v) { return align ? double(plotRound(v)) : v; };
    switch (d_data->alignment) {
    case LeftScale:
    case RightScale: {
        const double x = r(d_data->alignment == LeftScale ? p.x() - off : p.x() + off);
        CkuvPlotPainter::drawLine(painter, x, p.y(), x, p.y() + d_data->len);
        break;
    }
    case TopScale:
    case BottomScale: {
        const double y = r(d_data->alignment == TopScale ? p.y() - off : p.y() + off);
        CkuvPlotPainter::drawLine(painter, p.x(), y, p.x() + d_data->len, y);
        break;
    }
    }
}

CkuvPointF CkuvPlotScaleDraw::labelPosition(double value) const
{
    const double t = scaleMap().transform(value);
    // Adds up what lies between pos and the text. With spacing 4, pen 1 and major ticks of 8, the
    // anchor is 13 away from pos. Major ticks are used because only they carry labels in the
    // measuring code.
    double dist = spacing();
    if (hasComponent(Backbone))
        dist += std::max(penWidth(), 1);
    if (hasComponent(Ticks))
        dist += tickLength(CkuvPlotScaleDiv::MajorTick);
    const CkuvPointF &p = d_data->pos;
    switch (d_data->alignment) {
    case RightScale: return CkuvPointF(p.x() + dist, t);
    case LeftScale: return CkuvPointF(p.x() - dist, t);
    case BottomScale: return CkuvPointF(t, p.y() + dist);
    default: return CkuvPointF(t, p.y() - dist);
    }
}

CkuvMatrix CkuvPlotScaleDraw::labelTransformation(const CkuvPointF &pos, const CkuvSizeF &size) const
{
    CkuvMatrix m;
    m.translate(pos.x(), pos.y());
    m.rotate(d_data->labelRotation);

    int flags = d_data->labelAlignment;
    if (flags == 0) {
        // Indexed by Alignment, so the order must match that enum: below, above, left and right of
        // the anchor, each centered on the other axis.
        static const int derived[] = {0x44, 0x24, 0x81, 0x82};
        flags = derived[d_data->alignment];
    }
    double x, y;
    // The bits name the side of the anchor on which the text goes. Bit 1 wins over 2 and 0x20 over
    // 0x40; with neither set the text is centered. An unrotated 30 by 12 label on a left scale is
    // shifted by -30 and -6.
    if (flags & 1)
        x = -size.width();
    else if (flags & 2)
        x = 0.0;
    else
        x = -0.5 * size.width();
    if (flags & 0x20)
        y = -size.height();
    else if (flags & 0x40)
        y = 0.0;
    else
        y = -0.5 * size.height();
    m.translate(x, y);
    m.rotate(-2.0 * d_data->labelRotation);
    return m;
}

CkuvRectF CkuvPlotScaleDraw::labelRect(const CkuvFont &font, double value) const
{
    const CkuvPlotText &lbl = tickLabel(font, value);
    if (lbl.isEmpty())
        return CkuvRectF(0, 0, 0, 0);
    const CkuvPointF pos = labelPosition(value);
    const CkuvSizeF size = lbl.textSize(font);
    const CkuvMatrix m = labelTransformation(pos, size);
    CkuvRectF br = m.mapRect(CkuvRectF(CkuvPointF(0, 0), size));
    // Subtracting the anchor makes the rectangle independent of where the tick is, which lets the
    // distance methods compare labels directly. An unrotated 30 wide label on a left scale spans
    // -30 to 0.
    return br.translated(-pos.x(), -pos.y());
}

CkuvRect CkuvPlotScaleDraw::boundingLabelRect(const CkuvFont &font, double value) const
{
    const CkuvPlotText &lbl = tickLabel(font, value);
    if (lbl.isEmpty())
        return CkuvRect(0, 0, 0, 0);
    const CkuvPointF pos = labelPosition(value);
    const CkuvSizeF size = lbl.textSize(font);
    const CkuvMatrix m = labelTransformation(pos, size);
    // Unlike labelRect(), this stays in painter coordinates and rounds the text size to whole
    // pixels first, as drawLabel() does.
    return m.mapRect(CkuvRect(0, 0, plotRound(size.width()), plotRound(size.height())));
}

CkuvSizeF CkuvPlotScaleDraw::labelSize(const CkuvFont &font, double value) const
{
    const CkuvRectF r = labelRect(font, value);
    return CkuvSizeF(r.width(), r.height());
}

int CkuvPlotScaleDraw::maxLabelWidth(const CkuvFont &font) const
{
    double w = 0.0;
    for (double v : scaleDiv().ticks(CkuvPlotScaleDiv::MajorTick))
        if (scaleDiv().contains(v))
            w = std::max(w, labelRect(font, v).width());
    // Rounded up so that a width of 12.2 reserves 13 pixels and no text is cut.
    return int(std::ceil(w));
}

int CkuvPlotScaleDraw::maxLabelHeight(const CkuvFont &font) const
{
    double h = 0.0;
    for (double v : scaleDiv().ticks(CkuvPlotScaleDiv::MajorTick))
        if (scaleDiv().contains(v))
            h = std::max(h, labelRect(font, v).height());
    return int(std::ceil(h));
}

double CkuvPlotScaleDraw::extent(const CkuvFont &font) const
{
    double d = 0.0;
    if (hasComponent(Labels)) {
        d = isVertical() ? maxLabelWidth(font) : maxLabelHeight(font);
        // Spacing counts only when some label has a size; empty labels reserve nothing.
        if (d > 0)
            d += spacing();
    }
    if (hasComponent(Ticks))
        d += maxTickLength();
    if (hasComponent(Backbone))
        d += std::max(penWidth(), 1);
    return std::max(d, minimumExtent());
}

int CkuvPlotScaleDraw::minLabelDist(const CkuvFont &font) const
{
    if (!hasComponent(Labels))
        return 0;
    const CkuvPlotTickList ticks = scaleDiv().ticks(CkuvPlotScaleDiv::MajorTick);
    if (ticks.isEmpty())
        return 0;
    const bool vertical = isVertical();
    auto rectOf = [&](double v) {
        CkuvRectF r = labelRect(font, v);
        // Turns the rectangle by a quarter so that left and right run along a vertical scale. A
        // label from top -6 to bottom 6 becomes one from left -6 to right 6, and the loop below
        // serves both directions.
        if (vertical)
            r = CkuvRectF(-r.bottom(), 0.0, r.height(), r.width());
        return r;
    };
    double maxDist = 0.0;
    CkuvRectF r1 = rectOf(ticks[0]);
    for (int i = 1; i < ticks.size(); ++i) {
        const CkuvRectF r2 = rectOf(ticks[i]);
        // Two neighbors need the right part of the first, the left part of the second and half a
        // font size between them. Parts of 15 and 15 with font size 12 need 36. The largest need
        // of all pairs is kept.
        double dist = 0.5 * font.fontSize();
        if (r1.right() > 0)
            dist += r1.right();
        if (r2.left() < 0)
            dist += -r2.left();
        maxDist = std::max(maxDist, dist);
        r1 = r2;
    }

    double angle = d_data->labelRotation * M_PI / 180.0;
    if (vertical)
        angle += M_PI / 2;
    const double s = plotFastSin(angle);
    // A sine of practically zero means the text runs along the scale, as on an unrotated
    // horizontal one, so the full width distance applies.
    if (std::fabs(s) <= 1e-12 * std::min(std::fabs(s + 1.0), 1.0))
        return int(std::ceil(maxDist));
    double labelDist = std::fabs(2.0 / s * plotFastCos(angle));
    labelDist = std::min(labelDist, maxDist);
    return labelDist < 2 ? 2 : int(std::ceil(labelDist));
}

void CkuvPlotScaleDraw::getBorderDistHint(const CkuvFont &font, int &start, int &end) const
{
    start = 0;
    end = 1;
    if (!hasComponent(Labels))
        return;
    const CkuvPlotTickList ticks = scaleDiv().ticks(CkuvPlotScaleDiv::MajorTick);
    if (ticks.isEmpty())
        return;
    // The outermost ticks are found by painted position, not by value, because on an inverted or
    // vertical scale the smallest value need not come first on screen.
    double minTick = ticks[0], maxTick = ticks[0];
    double minPos = scaleMap().transform(minTick), maxPos = minPos;
    for (int i = 1; i < ticks.size(); ++i) {
        const double p = scaleMap().transform(ticks[i]);
        if (p < minPos) {
            minTick = ticks[i];
            minPos = p;
        }
        if (p > maxPos) {
            maxTick = ticks[i];
            maxPos = p;
        }
    }
    double s, e;
    if (isVertical()) {
        // On a vertical scale the start is the top, where p2 lies, and the end is the bottom at
        // p1.
        s = -labelRect(font, minTick).top() - std::fabs(minPos - plotRound(scaleMap().p2()));
        e = labelRect(font, maxTick).bottom() - std::fabs(maxPos - scaleMap().p1());
    } else {
        // The overhang is the label's reach past its tick minus the tick's distance from the end.
        // A label reaching 15 to the left of a tick 5 pixels inside needs 10.
        s = -labelRect(font, minTick).left() - std::fabs(minPos - scaleMap().p1());
        e = labelRect(font, maxTick).right() - std::fabs(maxPos - scaleMap().p2());
    }
    // Bounds from extreme or broken items give NaN or huge distances: no
    // distance then, or the largest an int holds.
    auto toDistance = [](double d) { return d > 0 ? int(std::ceil(std::min(d, double(INT_MAX)))) : 0; };
    start = toDistance(s);
    end = toDistance(e);
}

int CkuvPlotScaleDraw::minLength(const CkuvFont &font) const
{
    int start, end;
    getBorderDistHint(font, start, end);
    const CkuvPlotScaleDiv &sd = scaleDiv();
    const int minorCount = sd.ticks(CkuvPlotScaleDiv::MinorTick).size() + sd.ticks(CkuvPlotScaleDiv::MediumTick).size();
    const int majorCount = sd.ticks(CkuvPlotScaleDiv::MajorTick).size();
    int forLabels = 0, forTicks = 0;
    if (hasComponent(Labels))
        forLabels = minLabelDist(font) * majorCount;
    // Each tick gets its pen width plus one free pixel: 11 major and 40 other ticks with pen 1
    // need 51 * 2 = 102. Labels and ticks share the same stretch, so the larger need decides.
    if (hasComponent(Ticks))
        forTicks = int(std::ceil((majorCount + minorCount) * (std::max(penWidth(), 1) + 1.0)));
    return start + end + std::max(forLabels, forTicks);
}

void CkuvPlotScaleDraw::drawLabel(CkuvPainter *painter, double value) const
{
    const CkuvPlotText &lbl = tickLabel(painter->font(), value);
    if (lbl.isEmpty())
        return;
    const CkuvPointF pos = labelPosition(value);
    const CkuvSizeF size = lbl.textSize(painter->font());
    const CkuvMatrix m = labelTransformation(pos, size);
    // The matrix already contains the label's place, so the text is drawn in a box at the origin.
    // Save and restore keep the matrix from affecting later drawing.
    painter->save();
    painter->setWorldMatrix(m, true);
    lbl.draw(painter, CkuvRectF(0, 0, plotRound(size.width()), plotRound(size.height())),
             d_data->labelRotation != 0.0);
    painter->restore();
}

} // namespace Zarvik
