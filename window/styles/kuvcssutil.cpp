// Style-sheet border drawing. Each function saves the painter first and
// restores it at the end; nothing is cached.

#include "window/styles/kuvcssutil.h"

#include "kernel/tools/kuvpath.h"
#include "kernel/tools/kuvpolygon.h"
#include "window/styles/kuvcssparser.h"

#include <algorithm>
#include <cmath>

namespace Zarvik {

using namespace KuvCss;

namespace {

// Halves go away from zero, so 2.5 becomes 3 and 1.5 becomes 2, whatever rounding mode is set.
int roundHalfAway(double d) { return int(std::lround(d)); }

// Tells whether `edge` may run square through the corner it shares with `other`. That is so when
// the other edge has no style, is a fully transparent solid colour, or is a solid edge with an
// equal brush, so that no seam between two looks is needed. Otherwise cssDrawBorder cuts the
// corner diagonally.
bool paintsOver(const BorderStyle *styles, const CkuvBrush *brushes, int edge, int other)
{
    if (styles[other] == BorderNone)
        return true;
    if (brushes[other].brushType() == KUV::SolidBrush && brushes[other].color().alpha() == 0)
        return true;
    return styles[edge] == BorderSolid && styles[other] == BorderSolid && brushes[edge] == brushes[other];
}

bool horizontal(int edge) { return edge == EdgeTop || edge == EdgeBottom; }

// Built from the colour alone, so a pattern or gradient in `b` is not carried over to the lit
// edge.
CkuvBrush lighter(const CkuvBrush &b) { return CkuvBrush(b.color().light(150)); }

// Ties save and restore to a scope, so early returns and the recursive calls below leave the
// painter's state balanced. The painter must outlive the object.
class PainterSaver {
public:
    explicit PainterSaver(CkuvPainter *p) : m_p(p) { p->save(); }
    ~PainterSaver() { m_p->restore(); }

private:
    CkuvPainter *m_p;
};

} // namespace

// Makes the pen for styles that can be drawn as one stroke. Double, groove and ridge fall to the
// default and give a pen that draws nothing, so callers split them into simpler strips first.
CkuvPen cssPenFromStyle(const CkuvBrush &brush, double width, BorderStyle style)
{
    // Dash lengths are multiples of this unit. Keeping it at 1 or more stops the pattern from
    // collapsing to zero lengths for very thin lines.
    const double u = width > 1 ? width : 1;
    CkuvVector<double> dashes;
    switch (style) {
    // Entries alternate between drawn and blank lengths, so each list must have an even count. For
    // width 4 a dashed line gets 24 drawn and 8 blank.
    case BorderDotted: dashes << u << u; break;
    case BorderDashed: dashes << 6 * u << 2 * u; break;
    case BorderDotDash: dashes << u << 2 * u << 6 * u << 2 * u; break;
    case BorderDotDotDash: dashes << u << 2 * u << 6 * u << 2 * u << u << 2 * u; break;
    case BorderSolid:
    case BorderInset:
    case BorderOutset: return CkuvPen(brush, width, KUV::SolidLine, KUV::ButtCap, KUV::MiterJoin);
    default: return CkuvPen(KUV::NoLine);
    }
    CkuvPen pen(brush, width, KUV::DashLine, KUV::ButtCap, KUV::MiterJoin);
    pen.setDashes(dashes);
    // Shifts the pattern by the length of its first dash. The list cannot be empty here, as the
    // styles that reach this point have each filled it.
    pen.setDashOffset(-dashes.at(0));
    return pen;
}

// Takes the radii in the order top left, top right, bottom left, bottom right and makes them fit
// `rect`. Negative sizes become 0. Where two corners on a side need more than its length, both are
// made square instead of being scaled down; an exact fit such as 10 + 10 on a side of 20 is kept.
void cssNormalizeRadii(const CkuvRect &rect, const CkuvSize *radii, CkuvSize *tl, CkuvSize *tr, CkuvSize *bl,
                       CkuvSize *br)
{
    auto clampSize = [](const CkuvSize &s) {
        return CkuvSize(s.width() < 0 ? 0 : s.width(), s.height() < 0 ? 0 : s.height());
    };
    *tl = clampSize(radii[0]);
    *tr = clampSize(radii[1]);
    *bl = clampSize(radii[2]);
    *br = clampSize(radii[3]);
    const int w = rect.width(), h = rect.height();
    if (tl->width() + tr->width() > w)
        *tl = *tr = CkuvSize(0, 0);
    if (bl->width() + br->width() > w)
        *bl = *br = CkuvSize(0, 0);
    // The sides are tested one after another on the values already changed. If the top test has
    // squared the top corners, the left test sees a height of 0 there, and the bottom left corner
    // may survive. Another order could give another shape.
    if (tl->height() + bl->height() > h)
        *tl = *bl = CkuvSize(0, 0);
    if (tr->height() + br->height() > h)
        *tr = *br = CkuvSize(0, 0);
}

// Paints one straight edge filling the box from (x1, y1) to (x2, y2), far sides excluded. dw1 is
// the neighbour's width at the left or top end, dw2 at the right or bottom end; 0 means a square
// end. Double, groove, ridge, inset and outset call this function again with simpler styles until
// BorderSolid does the painting.
void cssDrawEdge(CkuvPainter *p, double x1, double y1, double x2, double y2, double dw1, double dw2, int edge,
                 BorderStyle style, const CkuvBrush &brush)
{
    if (x2 <= x1 || y2 <= y1)
        return;
    PainterSaver saver(p);
    const double width = horizontal(edge) ? y2 - y1 : x2 - x1;
    // Two lines and a gap need 3 units. At width 2 each line would round to 1 and leave no gap, so
    // a solid edge is drawn.
    if (style == BorderDouble && width <= 2)
        style = BorderSolid;
    switch (style) {
    case BorderDotted:
    case BorderDashed:
    case BorderDotDash:
    case BorderDotDotDash:
        p->setPen(cssPenFromStyle(brush, width, style));
        // The far sides are exclusive, so one is taken off both end coordinates. For a top edge
        // with y1 = 0 and y2 = 1 both ends get y = 0, which keeps the line level.
        if (width == 1) {
            p->drawLine(x1, y1, x2 - 1, y2 - 1);
        } else if (horizontal(edge)) {
            // The pen is centred on its path, so the line runs along the middle of the box and
            // starts half a width in. A box of 100 by 4 at the origin gives a line from (2, 2) to
            // (98, 2). Patterned edges ignore dw1 and dw2.
            const double y = (y1 + y2) / 2;
            p->drawLine(x1 + width / 2, y, x2 - width / 2, y);
        } else {
            const double x = (x1 + x2) / 2;
            p->drawLine(x, y1 + width / 2, x, y2 - width / 2);
        }
        break;
    case BorderSolid: {
        // The shape is filled without an outline, which would otherwise enlarge it beyond the box.
        p->setPen(CkuvPen(KUV::NoLine));
        p->setBrush(brush);
        // An edge one unit thick has no room for a slanted end, so it is a plain rectangle even
        // when neighbours have a width.
        if (width == 1 || (dw1 == 0 && dw2 == 0)) {
            p->drawRect(x1, y1, x2 - x1, y2 - y1);
            break;
        }
        // A trapezoid: the outer side keeps its full length and the inner one is shortened by the
        // neighbours' widths. For a top edge of 100 by 4 at the origin with dw1 = 3 and dw2 = 5
        // the points are (0, 0), (3, 4), (95, 4) and (100, 0). The neighbour cuts its own end
        // along the same diagonal.
        CkuvPointF pts[4];
        switch (edge) {
        case EdgeTop:
            pts[0] = CkuvPointF(x1, y1), pts[1] = CkuvPointF(x1 + dw1, y2);
            pts[2] = CkuvPointF(x2 - dw2, y2), pts[3] = CkuvPointF(x2, y1);
            break;
        case EdgeRight:
            pts[0] = CkuvPointF(x1, y1 + dw1), pts[1] = CkuvPointF(x1, y2 - dw2);
            pts[2] = CkuvPointF(x2, y2), pts[3] = CkuvPointF(x2, y1);
            break;
        case EdgeBottom:
            pts[0] = CkuvPointF(x1 + dw1, y1), pts[1] = CkuvPointF(x1, y2);
            pts[2] = CkuvPointF(x2, y2), pts[3] = CkuvPointF(x2 - dw2, y1);
            break;
        default:
            pts[0] = CkuvPointF(x1, y1), pts[1] = CkuvPointF(x1, y2);
            pts[2] = CkuvPointF(x2, y2 - dw2), pts[3] = CkuvPointF(x2, y1 + dw1);
            break;
        }
        p->drawPolygon(pts, 4);
        break;
    }
    case BorderDouble: {
        // Each line takes a rounded third and the gap gets the rest: width 4 gives 1, 2, 1 and
        // width 5 gives 2, 1, 2. The neighbours' widths are divided alike, so that lines meet at
        // the corners.
        const int t = roundHalfAway(width / 3);
        const int a = roundHalfAway(dw1 / 3), b = roundHalfAway(dw2 / 3);
        switch (edge) {
        case EdgeTop:
            cssDrawEdge(p, x1, y1, x2, y1 + t, a, b, edge, BorderSolid, brush);
            // The inner line starts where the neighbour's inner line does. With width and dw1 both
            // 6, t and a are 2, so it begins at x1 + 4 and slants to x1 + 6.
            cssDrawEdge(p, x1 + dw1 - a, y2 - t, x2 - dw2 + b, y2, a, b, edge, BorderSolid, brush);
            break;
        case EdgeBottom:
            cssDrawEdge(p, x1, y2 - t, x2, y2, a, b, edge, BorderSolid, brush);
            cssDrawEdge(p, x1 + dw1 - a, y1, x2 - dw2 + b, y1 + t, a, b, edge, BorderSolid, brush);
            break;
        case EdgeLeft:
            cssDrawEdge(p, x1, y1, x1 + t, y2, a, b, edge, BorderSolid, brush);
            cssDrawEdge(p, x2 - t, y1 + dw1 - a, x2, y2 - dw2 + b, a, b, edge, BorderSolid, brush);
            break;
        // The default stands for the right edge in this switch, while in the other switches over
        // `edge` it stands for the left one.
        default:
            cssDrawEdge(p, x2 - t, y1, x2, y2, a, b, edge, BorderSolid, brush);
            cssDrawEdge(p, x1, y1 + dw1 - a, x1 + t, y2 - dw2 + b, a, b, edge, BorderSolid, brush);
            break;
        }
        break;
    }
    case BorderGroove:
    case BorderRidge: {
        // A groove is an inset outer half around an outset inner half, and a ridge is the reverse.
        // The halves go through the inset and outset case below, which picks their shade.
        const BorderStyle outer = style == BorderGroove ? BorderInset : BorderOutset;
        const BorderStyle inner = style == BorderGroove ? BorderOutset : BorderInset;
        // The two halves always add up to the width, because the second starts where the first
        // ends. With width 5, m is 3, and the larger share goes to the half nearer the top or
        // left.
        const int m = roundHalfAway(width / 2);
        // Half of each neighbour's width: the outer strip slants by that much, and the inner strip
        // begins that much further in, continuing the same diagonal.
        const double j1 = std::floor(dw1 / 2), j2 = std::floor(dw2 / 2);
        switch (edge) {
        case EdgeTop:
            cssDrawEdge(p, x1, y1, x2, y1 + m, j1, j2, edge, outer, brush);
            cssDrawEdge(p, x1 + j1, y1 + m, x2 - j2, y2, j1, j2, edge, inner, brush);
            break;
        case EdgeRight:
            cssDrawEdge(p, x1 + m, y1, x2, y2, j1, j2, edge, outer, brush);
            cssDrawEdge(p, x1, y1 + j1, x1 + m, y2 - j2, j1, j2, edge, inner, brush);
            break;
        case EdgeBottom:
            cssDrawEdge(p, x1, y1 + m, x2, y2, j1, j2, edge, outer, brush);
            cssDrawEdge(p, x1 + j1, y1, x2 - j2, y1 + m, j1, j2, edge, inner, brush);
            break;
        default:
            cssDrawEdge(p, x1, y1, x1 + m, y2, j1, j2, edge, outer, brush);
            cssDrawEdge(p, x1 + m, y1 + j1, x2, y2 - j2, j1, j2, edge, inner, brush);
            break;
        }
        break;
    }
    case BorderInset:
    case BorderOutset: {
        // Light is taken to fall from the top left. An outset edge is therefore brightened at the
        // top and left, an inset one at the bottom and right; the remaining two keep the given
        // brush.
        const bool lightEdge = style == BorderInset ? (edge == EdgeRight || edge == EdgeBottom)
                                                    : (edge == EdgeTop || edge == EdgeLeft);
        cssDrawEdge(p, x1, y1, x2, y2, dw1, dw2, edge, BorderSolid, lightEdge ? lighter(brush) : brush);
        break;
    }
    default: break;
    }
}

// Paints the curved ends of one edge. The box is the straight part, with the corner radii already
// taken off; r1 is the corner at its left or top end, r2 the one at its right or bottom end. Each
// edge draws 45 degrees of a corner and the neighbouring edge the other 45, so two styles meet on
// the diagonal.
void cssDrawRoundedCorners(CkuvPainter *p, double x1, double y1, double x2, double y2, const CkuvSizeF &r1,
                           const CkuvSizeF &r2, int edge, BorderStyle style, const CkuvBrush &brush)
{
    const double width = horizontal(edge) ? y2 - y1 : x2 - x1;
    if (width <= 0)
        return;
    PainterSaver saver(p);
    if (style == BorderDouble) {
        const double t = width / 3;
        if (horizontal(edge)) {
            cssDrawRoundedCorners(p, x1, y1, x2, y1 + t, r1, r2, edge, BorderSolid, brush);
            cssDrawRoundedCorners(p, x1, y2 - t, x2, y2, r1, r2, edge, BorderSolid, brush);
        } else {
            cssDrawRoundedCorners(p, x1, y1 + 1, x1 + t, y2, r1, r2, edge, BorderSolid, brush);
            cssDrawRoundedCorners(p, x2 - t, y1 + 1, x2, y2, r1, r2, edge, BorderSolid, brush);
        }
        return;
    }
    // As for straight edges, the two halves are drawn as inset and outset arcs, which the code
    // below shades.
    if (style == BorderGroove || style == BorderRidge) {
        const BorderStyle outer = style == BorderGroove ? BorderInset : BorderOutset;
        const BorderStyle inner = style == BorderGroove ? BorderOutset : BorderInset;
        const int m = roundHalfAway(width / 2);
        switch (edge) {
        case EdgeTop:
            cssDrawRoundedCorners(p, x1, y1, x2, y1 + m, r1, r2, edge, outer, brush);
            cssDrawRoundedCorners(p, x1, y1 + m, x2, y2, r1, r2, edge, inner, brush);
            break;
        case EdgeRight:
            cssDrawRoundedCorners(p, x1 + m, y1, x2, y2, r1, r2, edge, outer, brush);
            cssDrawRoundedCorners(p, x1, y1, x2 - m, y2, r1, r2, edge, inner, brush);
            break;
        case EdgeBottom:
            cssDrawRoundedCorners(p, x1, y1 + m, x2, y2, r1, r2, edge, outer, brush);
            cssDrawRoundedCorners(p, x1, y1, x2, y2 - m, r1, r2, edge, inner, brush);
            break;
        default:
            cssDrawRoundedCorners(p, x1, y1, x1 + m, y2, r1, r2, edge, outer, brush);
            cssDrawRoundedCorners(p, x1 + m, y1, x2, y2, r1, r2, edge, inner, brush);
            break;
        }
        return;
    }
    CkuvBrush b = brush;
    // The same lighting rule as in cssDrawEdge, so that an arc matches the straight part it
    // continues.
    if ((style == BorderInset && (edge == EdgeRight || edge == EdgeBottom))
        || (style == BorderOutset && (edge == EdgeTop || edge == EdgeLeft)))
        b = lighter(brush);
    CkuvPen pen = cssPenFromStyle(b, width, style);
    // A square cap lengthens each arc by half the pen width, so it overlaps the straight part and
    // the neighbour's half of the corner instead of just touching them.
    pen.setPenCap(KUV::SquareCap);
    p->setPen(pen);
    p->setBrush(CkuvBrush());
    const double half = width / 2;
    auto arc = [&](const CkuvSizeF &r, double cornerX, double cornerY, int start, int span) {
        // A square corner at this end needs no arc; the other end may still be round.
        if (r.width() <= 0 || r.height() <= 0)
            return;
        // The stroke is centred on the ellipse, so the box is pulled in by half the width on each
        // side. With radius 10 and width 4 it is 16 across, and the stroke covers the radii from 6
        // to 10.
        const CkuvRectF box(cornerX + half, cornerY + half, 2 * r.width() - width, 2 * r.height() - width);
        // Angles are given in degrees and passed on in sixteenths: a start of 135 becomes 2160.
        // Zero points right and positive spans run counter-clockwise.
        p->drawArc(box, start * 16, span * 16);
    };
    // Corner ellipse boxes sit in the corners of the whole border rectangle,
    // which the edge box gives along its own axis.
    switch (edge) {
    // x1 lies one radius in from the border's left side, so taking r1's width off returns to it.
    // At the other end, x2 = 90 with radius 10 gives a box from 80 to 100. The arcs run from 135
    // to 90 and from 45 to 90 degrees, towards the top.
    case EdgeTop:
        arc(r1, x1 - r1.width(), y1, 135, -45);
        arc(r2, x2 + r2.width() - 2 * r2.width(), y1, 45, 45);
        break;
    case EdgeRight:
        arc(r1, x2 - 2 * r1.width(), y1 - r1.height(), 45, -45);
        arc(r2, x2 - 2 * r2.width(), y2 + r2.height() - 2 * r2.height(), 315, 45);
        break;
    case EdgeBottom:
        arc(r1, x1 - r1.width(), y2 - 2 * r1.height(), -90, -45);
        arc(r2, x2 - r2.width(), y2 - 2 * r2.height(), -90, 45);
        break;
    // The left edge covers 135 to 180 at the top corner and 180 to 225 at the bottom one, picking
    // up where the top and bottom edges stop.
    default:
        arc(r1, x1, y1 - r1.height(), 135, 45);
        arc(r2, x1, y2 + r2.height() - 2 * r2.height(), 180, 45);
        break;
    }
}

// Draws the whole border inside `rect`. styles, widths and brushes hold four entries indexed by
// the edge constants, and radii four in the corner order of cssNormalizeRadii. Uniform solid
// borders take a short cut; anything else goes edge by edge through cssDrawEdge and
// cssDrawRoundedCorners.
void cssDrawBorder(CkuvPainter *p, const CkuvRect &rect, const BorderStyle *styles, const int *widths,
                   const CkuvBrush *brushes, const CkuvSize *radii)
{
    PainterSaver saver(p);
    CkuvSize tl, tr, bl, br;
    cssNormalizeRadii(rect, radii, &tl, &tr, &bl, &br);
    // The common case, one solid colour and width all round with equal
    // round corners, is one stroked outline.
    const bool uniform = styles[0] == BorderSolid && brushes[0].brushType() == KUV::SolidBrush && widths[0] > 0
                         && tl == tr && tl == bl && tl == br && tl.width() == tl.height();
    bool same = uniform;
    // Compares the other three edges with the first and stops at the first difference.
    for (int e = 1; same && e < 4; ++e)
        same = styles[e] == styles[0] && widths[e] == widths[0] && brushes[e] == brushes[0];
    if (same) {
        const double w = widths[0], h = w / 2;
        if (tl.width() == 0) {
            p->setPen(CkuvPen(KUV::NoLine));
            p->setBrush(brushes[0]);
            // The side strips fit between the top and bottom ones, so no pixel is painted twice
            // and a translucent colour stays even at the corners. With a height of 50 and width 4
            // they are 42 high.
            const double x = rect.left(), y = rect.top(), W = rect.width(), H = rect.height();
            p->drawRect(x, y, W, w);
            p->drawRect(x, y + H - w, W, w);
            p->drawRect(x, y + w, w, H - 2 * w);
            p->drawRect(x + W - w, y + w, w, H - 2 * w);
        } else {
            p->setPen(CkuvPen(brushes[0], w, KUV::SolidLine, KUV::ButtCap, KUV::MiterJoin));
            p->setBrush(CkuvBrush());
            // The radius of the stroke's middle line: an outer radius of 10 with width 4 gives 8.
            // It stops at 0 when the border is thicker than twice the radius.
            const double r = tl.width() - h > 0 ? tl.width() - h : 0;
            // A rounded outline runs through the last pixel column and row.
            p->drawRoundedRect(CkuvRectF(rect.left() + h, rect.top() + h, rect.width() - w + 1, rect.height() - w + 1),
                               r, r, KUV::AbsoluteSize);
        }
        return;
    }
    // right() and bottom() name the last pixel inside, so adding 1 gives the exclusive far side
    // that cssDrawEdge expects: 100 for a rectangle 100 wide starting at 0.
    const double x1 = rect.left(), y1 = rect.top(), X2 = rect.right() + 1, Y2 = rect.bottom() + 1;
    const int *w = widths;
    // The slant for one end of an edge. It is 0 at a round corner, where arcs take over, and where
    // paintsOver lets the edge run through; otherwise it is the neighbour's width. With a red top
    // of 4 and a blue left of 3, the top slants by 3 and the left by 4, along one diagonal.
    auto join = [&](int edge, int other, int cornerAlong) {
        return (cornerAlong != 0 || paintsOver(styles, brushes, edge, other)) ? 0 : w[other];
    };
    auto sf = [](const CkuvSize &s) { return CkuvSizeF(s.width(), s.height()); };
    // Edges are painted bottom, right, left, top, so where two overlap in a corner the later one
    // shows. The radii are taken off the straight part first, and the arcs then fill the space
    // left at its ends.
    if (styles[EdgeBottom] != BorderNone) {
        cssDrawEdge(p, x1 + bl.width(), Y2 - w[EdgeBottom], X2 - br.width(), Y2,
                    join(EdgeBottom, EdgeLeft, bl.width()), join(EdgeBottom, EdgeRight, br.width()), EdgeBottom,
                    styles[EdgeBottom], brushes[EdgeBottom]);
        if (bl.width() || br.width())
            cssDrawRoundedCorners(p, x1 + bl.width(), Y2 - w[EdgeBottom], X2 - br.width(), Y2, sf(bl), sf(br),
                                  EdgeBottom, styles[EdgeBottom], brushes[EdgeBottom]);
    }
    if (styles[EdgeRight] != BorderNone) {
        cssDrawEdge(p, X2 - w[EdgeRight], y1 + tr.height(), X2, Y2 - br.height(),
                    join(EdgeRight, EdgeTop, tr.height()), join(EdgeRight, EdgeBottom, br.height()), EdgeRight,
                    styles[EdgeRight], brushes[EdgeRight]);
        if (tr.height() || br.height())
            cssDrawRoundedCorners(p, X2 - w[EdgeRight], y1 + tr.height(), X2, Y2 - br.height(), sf(tr), sf(br),
                                  EdgeRight, styles[EdgeRight], brushes[EdgeRight]);
    }
    if (styles[EdgeLeft] != BorderNone) {
        cssDrawEdge(p, x1, y1 + tl.height(), x1 + w[EdgeLeft], Y2 - bl.height(),
                    join(EdgeLeft, EdgeTop, tl.height()), join(EdgeLeft, EdgeBottom, bl.height()), EdgeLeft,
                    styles[EdgeLeft], brushes[EdgeLeft]);
        if (tl.height() || bl.height())
            cssDrawRoundedCorners(p, x1, y1 + tl.height(), x1 + w[EdgeLeft], Y2 - bl.height(), sf(tl), sf(bl),
                                  EdgeLeft, styles[EdgeLeft], brushes[EdgeLeft]);
    }
    if (styles[EdgeTop] != BorderNone) {
        cssDrawEdge(p, x1 + tl.width(), y1, X2 - tr.width(), y1 + w[EdgeTop], join(EdgeTop, EdgeLeft, tl.width()),
                    join(EdgeTop, EdgeRight, tr.width()), EdgeTop, styles[EdgeTop], brushes[EdgeTop]);
        if (tl.width() || tr.width())
            cssDrawRoundedCorners(p, x1 + tl.width(), y1, X2 - tr.width(), y1 + w[EdgeTop], sf(tl), sf(tr), EdgeTop,
                                  styles[EdgeTop], brushes[EdgeTop]);
    }
}

namespace {

// Makes a + b fit total, shrinking both in proportion; negative ones are 0.
void fitPair(int *a, int *b, int total)
{
    *a = std::max(*a, 0);
    *b = std::max(*b, 0);
    total = std::max(total, 0);
    // The sum and the products below are 64-bit, as two large ints could overflow. Since total is
    // at least 0, a sum above it is positive and the division is defined.
    const kint64 sum = kint64(*a) + *b;
    // The second value takes the remainder, so the pair adds up to total exactly in spite of
    // rounding: 30 and 20 into 40 become 24 and 16, 10 and 10 into 5 become 2 and 3.
    if (sum > total) {
        *a = int(kint64(*a) * total / sum);
        *b = total - *a;
    }
}

// How one part is laid along one axis: its scale, where its first copy
// starts (at or before 0), and whether it repeats.
struct PartAxis {
    // The offset is measured in target units, before scaling, while scale turns source pixels into
    // target units.
    double scale = 1, offset = 0;
    bool tiled = false;
};

// target and source must be above 0, as both division and fmod depend on it; cssDrawBorderImage
// skips empty parts before calling. Modes other than repeat and round stretch one copy over the
// target.
PartAxis partAxis(int mode, int target, int source, double repeatScale)
{
    PartAxis a;
    if (mode == TileMode_Repeat || mode == TileMode_Round) {
        const double unit = source * repeatScale;
        a.tiled = true;
        if (mode == TileMode_Round) {
            // Rounds to a whole number of copies, at least one, and then adjusts the scale so they
            // fill the target exactly. A target of 100 with a unit of 30 gives 3 copies, and with
            // a source of 30 the scale is 100 / 90.
            const long n = std::max(1L, std::lround(target / unit));
            a.scale = double(target) / (double(n) * source);
            return a;
        }
        // One copy centred on the middle, the others out to both ends.
        a.scale = repeatScale;
        // For a target of 100 and a unit of 30 the centred copy starts at 35. The remainder is 5,
        // and stepping back one unit gives -25, so copies start at -25, 5, 35, 65 and 95. A target
        // smaller than the unit gives a negative value at once, which is kept.
        a.offset = std::fmod((target - unit) / 2, unit);
        if (a.offset > 0)
            a.offset -= unit;
        return a;
    }
    a.scale = double(target) / source;
    return a;
}

void drawPart(CkuvPainter *p, const CkuvImage &part, const CkuvRect &target, const PartAxis &x, const PartAxis &y)
{
    if (!part.isValid())
        return;
    p->save();
    // The clip is set before the transform, so `target` is still in the caller's coordinates.
    // Intersecting keeps a clip the caller had set, and it cuts off partial copies at the ends.
    p->setClipRect(target, KUV::IntersectClip);
    // Translating before scaling keeps the offset in target units; the other way round it would be
    // multiplied by the scale.
    p->translate(target.x() + x.offset, target.y() + y.offset);
    p->scale(x.scale, y.scale);
    // The area is in source pixels, so the length is divided by the scale. A target of 100 with
    // offset -25 and scale 1 needs 125 pixels to reach the far end.
    const CkuvRectF area(0, 0, (target.width() - x.offset) / x.scale, (target.height() - y.offset) / y.scale);
    // Padding keeps a stretched part's edges sharp where the filter reads past them.
    p->drawImage(area, part, x.tiled || y.tiled ? CkuvPainter::FillRepeat : CkuvPainter::FillPad);
    p->restore();
}

} // namespace

// Cuts the image into three rows and three columns and paints each part into the matching area of
// `rect`. Corners are stretched, edge parts follow the tile mode along their length, and the
// centre follows both modes. `cuts` are in image pixels and `widths` in units of rect.
void cssDrawBorderImage(CkuvPainter *p, const CkuvRect &rect, const CkuvImage &image, const int *cuts,
                        const int *widths, int horizontalTile, int verticalTile)
{
    if (!image.isValid() || rect.width() <= 0 || rect.height() <= 0)
        return;
    // The copies are filled in the order top, right, bottom, left and then read by edge constant,
    // so the constants must have the values 0 to 3 in that order. Copies are needed because
    // fitPair changes its arguments.
    int c[4] = {cuts[EdgeTop], cuts[EdgeRight], cuts[EdgeBottom], cuts[EdgeLeft]};
    int w[4] = {widths[EdgeTop], widths[EdgeRight], widths[EdgeBottom], widths[EdgeLeft]};
    // After fitting, opposite cuts or widths cannot cross, so the lines below never run backwards;
    // where they meet, the middle part is empty.
    fitPair(&c[EdgeLeft], &c[EdgeRight], image.width());
    fitPair(&c[EdgeTop], &c[EdgeBottom], image.height());
    fitPair(&w[EdgeLeft], &w[EdgeRight], rect.width());
    fitPair(&w[EdgeTop], &w[EdgeBottom], rect.height());
    // Column and row lines of the nine parts, in the image and in rect.
    const int sx[4] = {0, c[EdgeLeft], image.width() - c[EdgeRight], image.width()};
    const int sy[4] = {0, c[EdgeTop], image.height() - c[EdgeBottom], image.height()};
    // With rect starting at 5, 100 wide and side widths of 20, the column lines are 5, 25, 85 and
    // 105.
    const int dx[4] = {rect.x(), rect.x() + w[EdgeLeft], rect.x() + rect.width() - w[EdgeRight],
                       rect.x() + rect.width()};
    const int dy[4] = {rect.y(), rect.y() + w[EdgeTop], rect.y() + rect.height() - w[EdgeBottom],
                       rect.y() + rect.height()};
    // Repeated middle parts take the scale of the edge beside them.
    auto factor = [](int target, int source) { return target > 0 && source > 0 ? double(target) / source : 1.0; };
    // A top cut of 10 drawn 20 high is scaled by 2, and its repeated copies are widened by 2 as
    // well, which keeps their proportions. The centre row has no edge of its own along this axis
    // and borrows the top one's scale.
    const double rowScale[3] = {factor(w[EdgeTop], c[EdgeTop]), factor(w[EdgeTop], c[EdgeTop]),
                                factor(w[EdgeBottom], c[EdgeBottom])};
    const double colScale[3] = {factor(w[EdgeLeft], c[EdgeLeft]), factor(w[EdgeLeft], c[EdgeLeft]),
                                factor(w[EdgeRight], c[EdgeRight])};
    PainterSaver saver(p);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const int sw = sx[col + 1] - sx[col], sh = sy[row + 1] - sy[row];
            const CkuvRect target(dx[col], dy[row], dx[col + 1] - dx[col], dy[row + 1] - dy[row]);
            // Empty parts are normal, for instance when a border width is 0. Skipping them also
            // keeps zeros out of the divisions in partAxis.
            if (sw <= 0 || sh <= 0 || target.width() <= 0 || target.height() <= 0)
                continue;
            // Only the middle column may repeat horizontally, and only the middle row vertically,
            // so corners come out stretched on both axes.
            const PartAxis ax = partAxis(col == 1 ? horizontalTile : TileMode_Stretch, target.width(), sw,
                                         rowScale[row]);
            const PartAxis ay = partAxis(row == 1 ? verticalTile : TileMode_Stretch, target.height(), sh,
                                         colScale[col]);
            // The part is copied out as an image of its own, so that a repeating fill wraps at the
            // part's borders and does not run on into the neighbouring pixels.
            drawPart(p, image.copy(CkuvRect(sx[col], sy[row], sw, sh)), target, ax, ay);
        }
    }
}

} // namespace Zarvik
