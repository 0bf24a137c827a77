/*
 * Paints a column as a box with a raised, plain or missing frame. draw() saves the painter and
 * calls drawBox(), which turns the column's intervals into a rectangle through kuvPlotColumnBox()
 * and then paints frame and filling by frame style. The raised look comes from
 * CkuvPlotDrawPanel(), which saves the painter itself and so also works outside a symbol. Both
 * framed styles cover one pixel more than the width and height of the rectangle.
 */
#include "plot/items/kuvplotcolumnsymbol.h"

#include "kernel/tools/kuvpolygon.h"
#include "painting/kuvpainter.h"
#include "plot/items/kuvplotitemhelp_p.h"

#include <algorithm>

namespace Zarvik {

CkuvRectF CkuvPlotColumnRect::toRect() const
{
    // Intervals given backwards are accepted: a minimum of 10 and a maximum of 4 give width -6,
    // which normalized() turns into x 4 and width 6.
    return CkuvRectF(hInterval.minValue(), vInterval.minValue(), hInterval.maxValue() - hInterval.minValue(),
                     vInterval.maxValue() - vInterval.minValue())
        .normalized();
}

CkuvRectF kuvPlotColumnBox(const CkuvPlotColumnRect &rect, bool round)
{
    CkuvRectF r = rect.toRect();
    double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    // An excluded border takes one pixel off its side: 10 to 20 without the minimum becomes x 11,
    // width 9.
    if (rect.hInterval.borderFlags() & CkuvPlotInterval::ExcludeMinimum) {
        x += 1;
        w -= 1;
    }
    if (rect.hInterval.borderFlags() & CkuvPlotInterval::ExcludeMaximum)
        w -= 1;
    if (rect.vInterval.borderFlags() & CkuvPlotInterval::ExcludeMinimum) {
        y += 1;
        h -= 1;
    }
    if (rect.vInterval.borderFlags() & CkuvPlotInterval::ExcludeMaximum)
        h -= 1;
    if (round) {
        // The two ends are rounded, not the width, so columns that share an edge still meet on the
        // same pixel.
        const double l = kuvPlotRoundUp(x), t = kuvPlotRoundUp(y);
        w = kuvPlotRoundUp(x + w) - l;
        h = kuvPlotRoundUp(y + h) - t;
        x = l;
        y = t;
    }
    return CkuvRectF(x, y, w, h);
}

CkuvPlotColumnSymbol::CkuvPlotColumnSymbol(Style style)
    : m_style(style), m_frameStyle(RaisedFrame), m_palette(CkuvRgba(240, 240, 240)), m_lineWidth(2)
{
}

CkuvPlotColumnSymbol::~CkuvPlotColumnSymbol() = default;

void CkuvPlotColumnSymbol::draw(CkuvPainter *painter, const CkuvPlotColumnRect &rect) const
{
    // drawBox() changes pen and brush and may return early, so the state is saved and restored
    // around it here.
    painter->save();
    if (m_style == BoxStyle)
        drawBox(painter, rect);
    painter->restore();
}

namespace {

const CkuvBrush &roleBrush(const CkuvPalette &palette, int role)
{
    return palette.brush(CkuvPalette::Current, role);
}

// Without a pen no outline widens the rectangle. The pen and brush stay changed, so callers have
// to save the painter first.
void fillNoPen(CkuvPainter *painter, const CkuvBrush &brush, const CkuvRectF &r)
{
    painter->setPen(CkuvPen(KUV::NoLine));
    painter->setBrush(brush);
    painter->drawRect(r);
}

} // namespace

void CkuvPlotColumnSymbol::drawBox(CkuvPainter *painter, const CkuvPlotColumnRect &rect) const
{
    const CkuvRectF r = kuvPlotColumnBox(rect, kuvPlotAligning(painter));
    const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    switch (m_frameStyle) {
    case RaisedFrame:
        CkuvPlotDrawPanel(painter, r, m_palette, m_lineWidth);
        break;
    case PlainFrame: {
        double lw = 0.0;
        if (m_lineWidth > 0) {
            const CkuvRgba dark = roleBrush(m_palette, CkuvPalette::Dark).color();
            // A column without extent, such as a bar whose value equals the baseline, still shows
            // as a line one unit wide.
            if (w == 0.0 || h == 0.0) {
                painter->setPen(CkuvPen(dark, 1.0));
                painter->setBrush(CkuvBrush(KUV::NoBrush));
                if (w == 0.0)
                    CkuvPlotPainter::drawLine(painter, x, y, x, y + h);
                else
                    CkuvPlotPainter::drawLine(painter, x, y, x + w, y);
                return;
            }
            // The + 1 includes the end pixel: a column from 0 to 9 covers 10 pixels.
            const CkuvRectF outer(x, y, w + 1, h + 1);
            // Limits the frame so that some filling remains: width 6, height 40 and line width 4
            // give min(4, 19, 2) = 2. Below a width or height of 2 the limit turns negative and
            // the frame disappears.
            lw = std::min(double(m_lineWidth), std::min(h / 2 - 1, w / 2 - 1));
            if (lw < 0)
                lw = 0;
            CkuvPath frame;
            frame.addRect(outer);
            if (outer.width() > 2 * lw && outer.height() > 2 * lw) {
                CkuvPath inner;
                inner.addRect(outer.adjusted(lw, lw, -lw, -lw));
                // Cutting out the middle leaves a ring, so the dark brush does not lie under the
                // filling.
                frame = frame.subtracted(inner);
            }
            painter->setPen(CkuvPen(KUV::NoLine));
            painter->setBrush(roleBrush(m_palette, CkuvPalette::Dark));
            painter->drawPath(frame);
        }
        // lw is still 0 when there is no line width, and the filling then takes the whole box.
        const CkuvRectF inner(x + lw, y + lw, w + 1 - 2 * lw, h + 1 - 2 * lw);
        if (inner.width() > 0 && inner.height() > 0)
            fillNoPen(painter, roleBrush(m_palette, CkuvPalette::Window), inner);
        break;
    }
    default:
        fillNoPen(painter, roleBrush(m_palette, CkuvPalette::Window), r);
        break;
    }
}

void CkuvPlotDrawPanel(CkuvPainter *painter, const CkuvRectF &rect, const CkuvPalette &palette, int lineWidth)
{
    const double x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    double lw = lineWidth;
    if (lineWidth > 0) {
        if (w == 0.0 || h == 0.0) {
            painter->save();
            // Unlike the plain frame, a collapsed panel is drawn in the Window colour.
            painter->setPen(CkuvPen(roleBrush(palette, CkuvPalette::Window).color(), 1.0));
            if (w == 0.0)
                CkuvPlotPainter::drawLine(painter, x, y, x, y + h);
            else
                CkuvPlotPainter::drawLine(painter, x, y, x + w, y);
            painter->restore();
            return;
        }
        lw = std::min(lw, std::min(h / 2 - 1, w / 2 - 1));
        if (lw < 0)
            lw = 0;
        // The light band runs along the left and top, the dark one along the right and bottom.
        // They meet on diagonals at the top right and bottom left corners, which gives the raised
        // look.
        CkuvPolygonF light;
        light << CkuvPointF(x, y + h + 1) << CkuvPointF(x, y) << CkuvPointF(x + w + 1, y)
              << CkuvPointF(x + w + 1 - lw, y + lw) << CkuvPointF(x + lw, y + lw)
              << CkuvPointF(x + lw, y + h + 1 - lw);
        CkuvPolygonF dark;
        dark << CkuvPointF(x + w + 1, y) << CkuvPointF(x + w + 1, y + h + 1) << CkuvPointF(x, y + h + 1)
             << CkuvPointF(x + lw, y + h + 1 - lw) << CkuvPointF(x + w + 1 - lw, y + h + 1 - lw)
             << CkuvPointF(x + w + 1 - lw, y + lw);
        painter->save();
        painter->setPen(CkuvPen(KUV::NoLine));
        painter->setBrush(roleBrush(palette, CkuvPalette::Light));
        painter->drawPolygon(light);
        painter->setBrush(roleBrush(palette, CkuvPalette::Dark));
        painter->drawPolygon(dark);
        painter->restore();
    } else {
        // A negative line width has to become 0, or the filling below would grow beyond the
        // rectangle.
        lw = 0;
    }
    painter->save();
    fillNoPen(painter, roleBrush(palette, CkuvPalette::Window), CkuvRectF(x + lw, y + lw, w + 1 - 2 * lw, h + 1 - 2 * lw));
    painter->restore();
}

} // namespace Zarvik
