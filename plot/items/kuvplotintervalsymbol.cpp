/*
 * Paints one value range between two points, as a line with end caps or as a box. Drawing uses the
 * pen and brush already set on the painter, so a caller that wants the symbol's own must set them
 * first. The points are snapped if the painter aligns; a range running exactly along the given
 * orientation then gets an upright shape, and a slanted one is built from offsets across it.
 */
#include "plot/items/kuvplotintervalsymbol.h"

#include "kernel/tools/kuvpolygon.h"
#include "painting/kuvpainter.h"
#include "plot/items/kuvplotitemhelp_p.h"
#include "plot/scales/kuvplotmath.h"

#include <cmath>

namespace Zarvik {

CkuvPlotIntervalSymbol::CkuvPlotIntervalSymbol(Style style) : m_style(style), m_width(6) {}

CkuvPlotIntervalSymbol::CkuvPlotIntervalSymbol(const CkuvPlotIntervalSymbol &other) = default;

CkuvPlotIntervalSymbol &CkuvPlotIntervalSymbol::operator=(const CkuvPlotIntervalSymbol &other) = default;

CkuvPlotIntervalSymbol::~CkuvPlotIntervalSymbol() = default;

bool CkuvPlotIntervalSymbol::operator==(const CkuvPlotIntervalSymbol &other) const
{
    return m_style == other.m_style && m_width == other.m_width && m_brush == other.m_brush && m_pen == other.m_pen;
}

void CkuvPlotIntervalSymbol::setPen(const CkuvRgba &color, int width, KUV::PenType type)
{
    m_pen = kuvPlotPen(color, width, type);
}

void CkuvPlotIntervalSymbol::draw(CkuvPainter *painter, KUV::Orientation orientation, const CkuvPointF &from,
                                  const CkuvPointF &to) const
{
    const double penWidth = painter->pen().widthF();
    // A pen thinner than 1, zero included, counts as 1, and 2.7 counts as 2. Caps or a box no
    // wider than this are left out and only the line is drawn.
    const int pw = penWidth < 1.0 ? 1 : int(penWidth);
    CkuvPointF p1 = from, p2 = to;
    // Cutting both ends to whole numbers comes before the shape is chosen: x values of 20.2 and
    // 20.7 both become 20, so the range takes the plain vertical branch.
    if (kuvPlotAligning(painter)) {
        p1 = CkuvPointF(std::trunc(p1.x()), std::trunc(p1.y()));
        p2 = CkuvPointF(std::trunc(p2.x()), std::trunc(p2.y()));
    }
    const int w = m_width;
    // Perpendicular half-cap offsets for a slanted range.
    auto offsets = [&](double &cx, double &sy) {
        // The quarter turn gives the direction across the range. For a range running to the right
        // with w = 6, cx is about 0 and sy about 3.
        const double angle = std::atan2(p2.y() - p1.y(), p2.x() - p1.x()) + M_PI_2;
        cx = plotFastCos(angle) * w / 2;
        sy = plotFastSin(angle) * w / 2;
    };
    switch (m_style) {
    case IntervalBar:
        CkuvPlotPainter::drawLine(painter, p1, p2);
        if (w > pw) {
            if (orientation == KUV::Horizontal && p1.y() == p2.y()) {
                const double y = p1.y() - w / 2.0;
                CkuvPlotPainter::drawLine(painter, p1.x(), y, p1.x(), y + w);
                CkuvPlotPainter::drawLine(painter, p2.x(), y, p2.x(), y + w);
            } else if (orientation == KUV::Vertical && p1.x() == p2.x()) {
                const double x = p1.x() - w / 2.0;
                CkuvPlotPainter::drawLine(painter, x, p1.y(), x + w, p1.y());
                CkuvPlotPainter::drawLine(painter, x, p2.y(), x + w, p2.y());
            } else {
                double cx, sy;
                offsets(cx, sy);
                CkuvPlotPainter::drawLine(painter, p1.x() - cx, p1.y() - sy, p1.x() + cx, p1.y() + sy);
                CkuvPlotPainter::drawLine(painter, p2.x() - cx, p2.y() - sy, p2.x() + cx, p2.y() + sy);
            }
        }
        break;
    case IntervalBox:
        if (w <= pw) {
            CkuvPlotPainter::drawLine(painter, p1, p2);
        } else if (orientation == KUV::Horizontal && p1.y() == p2.y()) {
            CkuvPlotPainter::drawRect(painter, p1.x(), p1.y() - w / 2, p2.x() - p1.x(), w);
        } else if (orientation == KUV::Vertical && p1.x() == p2.x()) {
            CkuvPlotPainter::drawRect(painter, p1.x() - w / 2, p1.y(), w, p2.y() - p1.y());
        } else {
            double cx, sy;
            offsets(cx, sy);
            CkuvPolygonF polygon;
            // The corners follow the outline, both at p1 and then both at p2; swapping the last
            // two would make the sides cross.
            polygon << CkuvPointF(p1.x() - cx, p1.y() - sy) << CkuvPointF(p1.x() + cx, p1.y() + sy)
                    << CkuvPointF(p2.x() + cx, p2.y() + sy) << CkuvPointF(p2.x() - cx, p2.y() - sy);
            CkuvPlotPainter::drawPolygon(painter, polygon);
        }
        break;
    default:
        break;
    }
}

} // namespace Zarvik
