// Drawing of the primitive and control elements of the common style. The
// caller's option is never changed: an element that draws another one with
// a different rectangle or state draws a copy. The painter is handed back
// with the pen and brush an element sets, unless the element keeps them.

#include "window/styles/kuvcommonstyle.h"

#include "painting/kuvpainter.h"
#include "window/kuvapplication.h"
#include "window/styles/kuvdrawhelper.h"
#include "window/styles/kuvcommonstyle_p.h"

#include <algorithm>
#include <climits>

namespace Zarvik {

namespace {

// Short alias for the state flags tested throughout the file, so a check reads O::StateSunken.
typedef CkuvStyleOption O;

// Butt caps and miter joins keep a wide stroke from growing past its end points and keep corners
// square. The check box tick asks for width 2, while the focus rectangle takes the default of 1.
CkuvPen solidPen(const CkuvRgba &c, int width = 1)
{
    return CkuvPen(c, width, KUV::SolidLine, KUV::ButtCap, KUV::MiterJoin);
}

// A one-pixel stroke through whole coordinates.
void line(CkuvPainter *p, int x1, int y1, int x2, int y2) { p->drawLine(x1, y1, x2, y2); }

// The braced list lives only until the end of the calling expression, so the pointer given to
// drawPolygon must not be kept after that call.
void polygon(CkuvPainter *p, std::initializer_list<CkuvPointF> pts)
{
    p->drawPolygon(pts.begin(), int(pts.size()));
}

// Builds the triangle in a private square image and then places that image in the middle of the
// option's rectangle. The colours, brushes and translations go to the image's own painter, so the
// caller's painter only receives one drawImage call and keeps its state. A rectangle one pixel or
// less in either direction draws nothing.
void drawArrowPrimitive(CkuvBaseStyle::PrimitiveElement pe, const CkuvStyleOption *opt, CkuvPainter *p,
                        const CkuvBaseStyle *style)
{
    const CkuvRect &r = opt->rect;
    const int W = r.width();
    const int H = r.height();
    if (W <= 1 || H <= 1)
        return;
    const int S = std::min(W, H);
    // The side is rounded down to an even number so that h is its exact half. For S = 17 this
    // gives E = 16, h = 8, a = 3 and b = 13, and the down arrow becomes (3,8), (8,13), (13,8).
    const int E = 2 * (S / 2);
    const int h = S / 2;
    const int a = S / 5;
    const int b = E - a;
    CkuvPointF pts[3];
    switch (pe) {
    case CkuvBaseStyle::PrimitiveIndicatorArrowDown:
        pts[0] = CkuvPointF(a, h), pts[1] = CkuvPointF(h, b), pts[2] = CkuvPointF(b, h);
        break;
    case CkuvBaseStyle::PrimitiveIndicatorArrowLeft:
        pts[0] = CkuvPointF(a, h), pts[1] = CkuvPointF(h, a), pts[2] = CkuvPointF(h, b);
        break;
    case CkuvBaseStyle::PrimitiveIndicatorArrowRight:
        pts[0] = CkuvPointF(b, h), pts[1] = CkuvPointF(h, a), pts[2] = CkuvPointF(h, b);
        break;
    // The up arrow doubles as the fallback: an element other than down, left or right ends here.
    default:
        pts[0] = CkuvPointF(a, h), pts[1] = CkuvPointF(h, a), pts[2] = CkuvPointF(b, h);
        break;
    }
    int sx = 0, sy = 0;
    // The pressed offset is worked into the translation inside the image, not into the image's
    // position, so a large shift would push the arrow against the image's edge and clip it.
    if (opt->state & O::StateSunken) {
        sx = style->pixelMetric(CkuvBaseStyle::MetricButtonShiftHorizontal, opt);
        sy = style->pixelMetric(CkuvBaseStyle::MetricButtonShiftVertical, opt);
    }
    // The bounding box is needed because each triangle fills only half of the square, so centring
    // the square alone would leave the arrow off to one side.
    int minx = INT_MAX, maxx = INT_MIN, miny = INT_MAX, maxy = INT_MIN;
    for (const CkuvPointF &pt : pts) {
        minx = std::min(minx, int(pt.x())), maxx = std::max(maxx, int(pt.x()));
        miny = std::min(miny, int(pt.y())), maxy = std::max(maxy, int(pt.y()));
    }
    CkuvImage image(E, E, KUV::FormatArgb32);
    {
        // The inner scope ends this painter before the image is drawn below; keep the braces when
        // changing this block.
        CkuvPainter ip(&image);
        // Moves the middle of the bounding box to just before the image's centre. The down arrow
        // above spans y 8 to 13, so its shift is 8 - 1 - 10 = -3 and it lands on y 5 to 10 of the
        // 16-pixel image.
        ip.translate(h + sx - 1 - (minx + maxx) / 2, h + sy - 1 - (miny + maxy) / 2);
        ip.setPen(CkuvPen());
        if (opt->state & O::StateEnabled) {
            ip.setBrush(opt->palette.brush(CkuvPalette::Current, CkuvPalette::ButtonText));
            ip.drawPolygon(pts, 3);
        } else {
            // A disabled arrow is drawn twice: a Dark copy one pixel right and down, then the Mid
            // copy on top. The order matters, since the second must cover all but the rim of the
            // first, and the translation has to be undone in between.
            ip.translate(1, 1);
            ip.setBrush(CkuvBrush(kuvRoleColor(opt, CkuvPalette::Dark)));
            ip.drawPolygon(pts, 3);
            ip.translate(-1, -1);
            ip.setBrush(CkuvBrush(kuvRoleColor(opt, CkuvPalette::Mid)));
            ip.drawPolygon(pts, 3);
        }
    }
    // Centres by S, the shorter side before rounding. A 30 by 17 rectangle puts the image 6 pixels
    // in from the left and 0 from the top.
    p->drawImage(r.left() + (W - S) / 2, r.top() + (H - S) / 2, image);
}

// Sizes the triangle from the width of the rectangle alone; the height is used only to centre it
// vertically. Position and pressed shift go into a translation, so the points themselves are plain
// local coordinates, and save and restore bracket every painter change.
void drawSpinArrow(bool up, const CkuvStyleOption *opt, CkuvPainter *p, const CkuvBaseStyle *style)
{
    const CkuvRect &r = opt->rect;
    const int fw = style->pixelMetric(CkuvBaseStyle::MetricDefaultFrameWidth, opt);
    const int d = r.right() - r.left();
    // Stops when d is 5 or less, because the base would be too narrow for a triangle. The smallest
    // accepted d, 6, gives a base of 3 and a height of 1.
    if (d - 3 <= 2)
        return;
    // The base is forced to be odd, and the next line takes off an even amount, so it stays odd
    // and the tip at sh falls on the exact middle column. With d = 16, sw goes from 13 to 11 and
    // sh is 5, halfway between 0 and 10.
    int sw = (d - 3) % 2 ? d - 3 : d - 4;
    sw -= 2 * (sw / 7);
    const int sh = sw / 2;
    const int sx = r.left() + (d + 1 - sw) / 2;
    int sy = r.top() + (r.bottom() - r.top() - sh - 1) / 2;
    // With a frame present the up arrow is raised by one pixel; the down arrow stays where the
    // centring put it.
    if (up && fw)
        --sy;
    int shift = 0;
    if (opt->state & O::StateSunken)
        shift = style->pixelMetric(CkuvBaseStyle::MetricButtonShiftHorizontal, opt);
    p->save();
    p->translate(sx + shift, sy + shift);
    const CkuvRgba c = kuvRoleColor(opt, CkuvPalette::ButtonText);
    p->setPen(CkuvPen(c));
    p->setBrush(CkuvBrush(c));
    p->setAntialiased(CkuvPainter::AntialiasFast);
    if (up)
        polygon(p, {CkuvPointF(0, sh + 1), CkuvPointF(sw - 1, sh + 1), CkuvPointF(sh, 1)});
    else
        polygon(p, {CkuvPointF(0, 1), CkuvPointF(sw - 1, 1), CkuvPointF(sh, sh + 1)});
    p->restore();
}

// Draws one of two pictures. The undecided state is tested first and wins over on and sunken: it
// gets a box with a diagonal stroke. Otherwise the box is drawn, with a tick if needed. The first
// path returns before save, so it has no restore to match.
void drawCheckBox(const CkuvStyleOption *opt, CkuvPainter *p)
{
    // The indicator sits 2 pixels inside the given rectangle; the caller's
    // option keeps its own rectangle.
    const CkuvRect r = opt->rect.adjusted(2, 2, -2, -2);
    const int x1 = r.left(), y1 = r.top(), x2 = r.right(), y2 = r.bottom();
    if (opt->state & O::StateNoChange) {
        // Only the brush goes back: the window-text pen stays on the painter.
        p->setPen(CkuvPen(kuvRoleColor(opt, CkuvPalette::WindowText)));
        const CkuvBrush old = p->brush();
        p->setBrush(opt->palette.brush(CkuvPalette::Current, CkuvPalette::Button));
        p->drawRect(x1, y1, x2 - x1 + 1, y2 - y1 + 1);
        p->setBrush(old);
        line(p, x1, y1, x2, y2);
        return;
    }
    p->save();
    p->setPen(CkuvPen(kuvRoleColor(opt, CkuvPalette::Dark)));
    p->setBrush(opt->palette.brush(CkuvPalette::Current, CkuvPalette::Button));
    p->drawRect(x1, y1, x2 - x1 + 1, y2 - y1 + 1);
    // A box that is held down already shows the tick, whether or not it is on.
    if (opt->state & (O::StateSunken | O::StateOn)) {
        p->setPen(solidPen(kuvRoleColor(opt, CkuvPalette::Dark), 2));
        p->setAntialiased(CkuvPainter::AntialiasDefault);
        // The tick keeps 2 pixels away from the box's edges, with its elbow three tenths along the
        // inner width. For a box from (2,2) to (14,14), iw and ih are 9 and xm is 6, so the
        // strokes run (4,8) to (6,12) and (6,12) to (12,4).
        const int ih = y2 - y1 - 3;
        const int iw = x2 - x1 - 3;
        const int xm = x1 + 2 + int(iw * 0.3);
        line(p, x1 + 2, y1 + 2 + ih / 2, xm, y2 - 2);
        line(p, xm, y2 - 2, x2 - 2, y1 + 2);
    }
    p->restore();
}

// Draws the connecting lines of a tree row around an optional 8-pixel box at the centre. Which
// arms appear depends on the state flags, and save and restore bracket the pen and brush changes.
void drawBranch(const CkuvStyleOption *opt, CkuvPainter *p)
{
    const CkuvRect &r = opt->rect;
    p->save();
    const int cx = r.left() + r.width() / 2;
    const int cy = r.top() + r.height() / 2;
    // These four are the inner ends of the left, right, upper and lower arms. They start at the
    // centre so that the arms meet there when no box is drawn, and move out to the box's edges
    // when there is one.
    int bl = cx, br = cx, bt = cy, bb = cy;
    if (opt->state & O::StateChildren) {
        line(p, cx - 2, cy, cx + 2, cy);
        if (!(opt->state & O::StateOpen))
            line(p, cx, cy - 2, cx, cy + 2);
        const CkuvPen old = p->pen();
        p->setPen(CkuvPen(kuvRoleColor(opt, CkuvPalette::Dark)));
        if (opt->state & O::StateOpen)
            p->setBrush(opt->palette.brush(CkuvPalette::Current, CkuvPalette::Highlight));
        p->drawRect(cx - 4, cy - 4, 8, 8);
        p->setPen(old);
        bl = cx - 4, br = cx + 4, bt = cy - 4, bb = cy + 4;
    }
    // From here the arms are rectangles one pixel thick coloured by the brush, not strokes of the
    // pen. In a 20 by 20 rectangle at the origin with a box, the upper arm covers x = 10 from y =
    // 0 for 6 pixels, stopping at the box.
    p->setPen(CkuvPen());
    p->setBrush(CkuvBrush(kuvRoleColor(opt, CkuvPalette::Dark)));
    if (opt->state & O::StateItem) {
        // Layout direction 1 mirrors the row: the arm runs from the left edge to the box instead
        // of from the box towards the right edge.
        if (CkuvApplication::layoutDirection() == 1)
            p->drawRect(r.left(), cy, bl - r.left(), 1);
        else
            p->drawRect(br, cy, r.right() - br, 1);
    }
    // The lower arm appears only if a sibling follows, while the upper arm below needs just one of
    // the four flags, as it ties the row to what is above it.
    if (opt->state & O::StateSibling)
        p->drawRect(cx, bb, 1, r.bottom() - bb);
    if (opt->state & (O::StateOpen | O::StateChildren | O::StateItem | O::StateSibling))
        p->drawRect(cx, r.top(), 1, bt - r.top());
    p->restore();
}

// Builds the mark from vertical strokes, one per column and each spanning y to y + 2, which gives
// an even thickness without a wide pen. The mark is at most 7 columns wide and shrinks with a
// narrower rectangle. The Text pen is still set on the painter on return.
void drawMenuCheckMark(const CkuvStyleOption *opt, CkuvPainter *p)
{
    const CkuvRect &r = opt->rect;
    const int W = r.width();
    const int m = W >= 7 ? 7 : W;
    const int px = r.left() + (W - m) / 2 + 1;
    // The extra 3 makes room for the long arm, which rises above py. In a 13 by 13 rectangle at
    // the origin px is 4 and py is 6, and the mark covers 4 to 10 both ways, which is centred.
    const int py = r.top() + (r.height() - m) / 2 + 3;
    CkuvVector<CkuvLineF> lines;
    int i = 0;
    // The short arm goes down one pixel per column for the first m / 2 columns; the second loop
    // carries on from the same i and climbs for the rest. With m = 7 that is 3 columns down and 4
    // up, the last one ending at py - 2.
    for (; i < m / 2; ++i)
        lines.append(CkuvLineF(px + i, py + i, px + i, py + i + 2));
    for (int yy = py + m / 2; i < m; ++i, --yy)
        lines.append(CkuvLineF(px + i, yy - 2, px + i, yy));
    if (!(opt->state & (O::StateEnabled | O::StateOn))) {
        p->setPen(CkuvPen(kuvRoleColor(opt, CkuvPalette::HighlightedText)));
        p->drawLines(lines);
    }
    p->setPen(CkuvPen(kuvRoleColor(opt, CkuvPalette::Text)));
    p->drawLines(lines);
}

} // namespace

// Looks the role up in the palette's Current group and reduces its brush to a plain colour, which
// is what pens need. Code that fills an area takes the brush from the palette directly, so a
// patterned brush is not lost. The option must not be null.
CkuvRgba kuvRoleColor(const CkuvStyleOption *opt, int role)
{
    return opt->palette.brush(CkuvPalette::Current, role).color();
}

// ---- primitive elements: one function per element ----

namespace {

typedef CkuvBaseStyle S;
// The one signature that lets the functions below share a table. The element is passed on because
// several elements use the same function and some of those must tell them apart. The widget may go
// unchecked, since these functions only forward it to pixelMetric.
typedef void (*PrimitiveFn)(const CkuvCommonStyle *style, int pe, const CkuvStyleOption *opt, CkuvPainter *p,
                            const CkuvWidget *widget);

// Does nothing unless the option really is a frame option, since the line width comes from there.
// A menu frame is always shaded; the other frames are shaded only when raised or sunken and
// otherwise get a flat outline in the window-text colour.
void primitiveFrame(const CkuvCommonStyle *, int pe, const CkuvStyleOption *opt, CkuvPainter *p, const CkuvWidget *)
{
    const CkuvRect &r = opt->rect;
    const CkuvPalette &pal = opt->palette;
    const bool sunken = opt->state & O::StateSunken;
    auto frame = kuvstyleoption_cast<const CkuvStyleOptionFrame *>(opt);
    if (frame) {
        if (pe == S::PrimitiveFrameMenu || (opt->state & (O::StateRaised | O::StateSunken)))
            kuvDrawShadePanel(p, r, pal, sunken, frame->lineWidth, nullptr);
        else
            kuvDrawPlainRect(p, r, kuvRoleColor(opt, CkuvPalette::WindowText), frame->lineWidth, nullptr);
    }
}

void primitiveFrameDockWidget(const CkuvCommonStyle *style, int, const CkuvStyleOption *opt, CkuvPainter *p,
                              const CkuvWidget *widget)
{
    const CkuvRect &r = opt->rect;
    const CkuvPalette &pal = opt->palette;
    auto frame = kuvstyleoption_cast<const CkuvStyleOptionFrame *>(opt);
    if (frame) {
        // A line width below 1 counts as not set and is replaced by the style's dock widget frame
        // metric.
        const int lw = frame->lineWidth < 1 ? style->pixelMetric(S::MetricDockWidgetFrameWidth, opt, widget)
                                            : frame->lineWidth;
        kuvDrawShadePanel(p, r, pal, false, lw, nullptr);
    }
}

void primitiveFrameGroupBox(const CkuvCommonStyle *, int, const CkuvStyleOption *opt, CkuvPainter *p,
                            const CkuvWidget *)
{
    const CkuvRect &r = opt->rect;
    const CkuvPalette &pal = opt->palette;
    const bool sunken = opt->state & O::StateSunken;
    auto frame = kuvstyleoption_cast<const CkuvStyleOptionFrame *>(opt);
    if (frame) {
        if (opt->state & (O::StateRaised | O::StateSunken))
            kuvDrawShadeRect(p, r, pal, sunken, frame->lineWidth, frame->midLineWidth, nullptr);
        else
            kuvDrawPlainRect(p, r, kuvRoleColor(opt, CkuvPalette::WindowText), frame->lineWidth, nullptr);
    }
}

// Reads only the rectangle and palette, so it needs no frame option; the sunken look and the width
// of 1 are fixed.
void primitiveFrameStatusBar(const CkuvCommonStyle *, int, const CkuvStyleOption *opt, CkuvPainter *p,
                             const CkuvWidget *)
{
    const CkuvRect &r = opt->rect;
    const CkuvPalette &pal = opt->palette;
    kuvDrawShadeRect(p, r, pal, true, 1, 0, nullptr);
}

void primitiveWindowFrame(const CkuvCommonStyle *, int, const CkuvStyleOption *opt, CkuvPainter *p, const CkuvWidget *)
{
    const CkuvRect &r = opt->rect;
    const CkuvPalette &pal = opt->palette;
    kuvDrawWinPanel(p, r, pal, false, nullptr);
}

void primitiveButtonFrame(const CkuvCommonStyle *, int, const CkuvStyleOption *opt, CkuvPainter *p, const CkuvWidget *)
{
    const CkuvRect &r = opt->rect;
    const CkuvPalette &pal = opt->palette;
    // Being on counts as being pressed, so a checked button keeps its sunken frame after the mouse
    // is released. The button panel below follows the same rule.
    const bool down = opt->state & (O::StateSunken | O::StateOn);
    kuvDrawShadeRect(p, r, pal, down, 1, 0, nullptr);
}

void primitiveButtonPanel(const CkuvCommonStyle *, int, const CkuvStyleOption *opt, CkuvPainter *p, const CkuvWidget *)
{
    const CkuvRect &r = opt->rect;
    const CkuvPalette &pal = opt->palette;
    const bool down = opt->state & (O::StateSunken | O::StateOn);
    const CkuvBrush fill = pal.brush(CkuvPalette::Current, CkuvPalette::Button);
    kuvDrawShadePanel(p, r, pal, down, 3, &fill);
}

void primitiveBarPanel(const CkuvCommonStyle *, int, const CkuvStyleOption *opt, CkuvPainter *p, const CkuvWidget *)
{
    const CkuvRect &r = opt->rect;
    const CkuvPalette &pal = opt->palette;
    auto frame = kuvstyleoption_cast<const CkuvStyleOptionFrame *>(opt);
    // The bar's border width exists only in a frame option, so with another option type neither
    // the border nor the button fill is drawn.
    if (frame) {
        const CkuvBrush fill = pal.brush(CkuvPalette::Current, CkuvPalette::Button);
        kuvDrawShadePanel(p, r, pal, false, frame->lineWidth, &fill);
    }
}

void primitivePanelLineEdit(const CkuvCommonStyle *, int, const CkuvStyleOption *opt, CkuvPainter *p,
                            const CkuvWidget *)
{
    const CkuvRect &r = opt->rect;
    const int x1 = r.left();
    const int y1 = r.top();
    const int W = r.width();
    const int H = r.height();
    const CkuvPalette &pal = opt->palette;
    auto frame = kuvstyleoption_cast<const CkuvStyleOptionFrame *>(opt);
    if (frame && !(opt->state & O::StateEnabled)) {
        p->save();
        p->setBrush(pal.brush(CkuvPalette::Current, CkuvPalette::Base));
        p->drawRect(x1 + 1, y1 + 1, W - 2, H - 2);
        p->restore();
    }
}

void primitivePanelTipLabel(const CkuvCommonStyle *, int, const CkuvStyleOption *opt, CkuvPainter *p,
                            const CkuvWidget *)
{
    const CkuvRect &r = opt->rect;
    const int x1 = r.left();
    const int y1 = r.top();
    const int W = r.width();
    const int H = r.height();
    const CkuvPalette &pal = opt->palette;
    // Pen and brush are kept by hand here instead of through save and restore, so a further
    // painter setting changed in this function would need its own way back.
    const CkuvPen oldPen = p->pen();
    const CkuvBrush oldBrush = p->brush();
    p->setPen(CkuvPen(kuvRoleColor(opt, CkuvPalette::WindowText)));
    p->setBrush(pal.brush(CkuvPalette::Current, CkuvPalette::Window));
    p->drawRect(x1, y1, W - 1, H - 1);
    p->setPen(oldPen);
    p->setBrush(oldBrush);
}

void primitiveFrameFocusRect(const CkuvCommonStyle *, int, const CkuvStyleOption *opt, CkuvPainter *p,
                             const CkuvWidget *)
{
    const CkuvRect &r = opt->rect;
    const int x1 = r.left();
    const int y1 = r.top();
    const int W = r.width();
    const int H = r.height();
    if (auto fr = kuvstyleoption_cast<const CkuvStyleOptionFocusRect *>(opt)) {
        const CkuvRgba &bg = fr->backgroundColor;
        // The largest of the three channels decides the contrast, not perceived brightness. A
        // background of (0, 0, 200) has value 200 and gets a black rectangle, while (100, 90, 20)
        // has value 100 and gets a white one.
        const int value = std::max({int(bg.red()), int(bg.green()), int(bg.blue())});
        const CkuvPen old = p->pen();
        p->setPen(solidPen(value >= 128 ? CkuvRgba(0, 0, 0) : CkuvRgba(255, 255, 255)));
        p->drawRect(x1 + 1, y1 + 1, W - 3, H - 3);
        p->setPen(old);
    }
}

void primitiveArrow(const CkuvCommonStyle *style, int pe, const CkuvStyleOption *opt, CkuvPainter *p,
                    const CkuvWidget *)
{
    drawArrowPrimitive(S::PrimitiveElement(pe), opt, p, style);
}

void primitiveSpinArrow(const CkuvCommonStyle *style, int pe, const CkuvStyleOption *opt, CkuvPainter *p,
                        const CkuvWidget *)
{
    // Anything other than the up element is drawn as a down arrow, so a new element routed here
    // needs its own test.
    drawSpinArrow(pe == S::PrimitiveIndicatorSpinUp, opt, p, style);
}

void primitiveSpinPlusMinus(const CkuvCommonStyle *style, int pe, const CkuvStyleOption *opt, CkuvPainter *p,
                            const CkuvWidget *widget)
{
    const CkuvRect &r = opt->rect;
    const int x1 = r.left();
    const int y1 = r.top();
    const int x2 = r.right();
    const int y2 = r.bottom();
    const CkuvPalette &pal = opt->palette;
    const bool sunken = opt->state & O::StateSunken;
    const int fw = style->pixelMetric(S::MetricDefaultFrameWidth, opt, widget);
    const int iw = (x2 - fw) - (x1 + fw) + 1;
    const int ih = (y2 - fw) - (y1 + fw) + 1;
    // The bar thickness is a fifth of the inner width, rounded up, and serves both bars so that
    // the plus has equal strokes. With edges at 0 and 15 and a frame of 2, iw is 12 and t is 3;
    // the horizontal bar then starts at 2 + 6 - 1 = 7.
    const int t = (iw + 4) / 5;
    // A pressed button moves the whole sign one pixel right and down.
    const int s = sunken ? 1 : 0;
    const CkuvBrush old = p->brush();
    p->setBrush(pal.brush(CkuvPalette::Current, CkuvPalette::ButtonText));
    p->drawRect(x1 + fw + s, y1 + fw + s + ih / 2 - (iw + 4) / 10, iw, t);
    if (pe == S::PrimitiveIndicatorSpinPlus)
        p->drawRect(x1 + fw + s + iw / 2 - (iw + 4) / 10, y1 + fw + s, t, ih);
    p->setBrush(old);
}

void primitiveCheckIndicator(const CkuvCommonStyle *, int, const CkuvStyleOption *opt, CkuvPainter *p,
                             const CkuvWidget *)
{
    drawCheckBox(opt, p);
}

void primitiveIndicatorRadioButton(const CkuvCommonStyle *, int, const CkuvStyleOption *opt, CkuvPainter *p,
                                   const CkuvWidget *)
{
    const CkuvRect &r = opt->rect;
    const int x1 = r.left();
    const int y1 = r.top();
    const int W = r.width();
    const int H = r.height();
    const CkuvPalette &pal = opt->palette;
    const bool down = opt->state & (O::StateSunken | O::StateOn);
    p->save();
    p->setPen(CkuvPen(kuvRoleColor(opt, CkuvPalette::Dark)));
    p->setAntialiased(CkuvPainter::AntialiasDefault);
    // The ring is inset by 2 pixels and the inner mark by 5, so a 13 by 13 indicator has a 9 by 9
    // ring around a 3 by 3 centre. The centre is added for both sunken and on.
    p->drawArc(CkuvRectF(x1 + 2, y1 + 2, W - 4, H - 4), 0, 5760);
    if (down) {
        p->setPen(CkuvPen());
        p->setBrush(pal.brush(CkuvPalette::Current, CkuvPalette::WindowText));
        p->drawArc(CkuvRectF(x1 + 5, y1 + 5, W - 10, H - 10), 0, 5760);
    }
    p->restore();
}

void primitiveIndicatorMenuCheckMark(const CkuvCommonStyle *, int, const CkuvStyleOption *opt, CkuvPainter *p,
                                     const CkuvWidget *)
{
    drawMenuCheckMark(opt, p);
}

void primitiveIndicatorProgressChunk(const CkuvCommonStyle *, int, const CkuvStyleOption *opt, CkuvPainter *p,
                                     const CkuvWidget *)
{
    const CkuvRect &r = opt->rect;
    const int x1 = r.left();
    const int y1 = r.top();
    const int W = r.width();
    const int H = r.height();
    const CkuvPalette &pal = opt->palette;
    // The Highlight brush stays on the painter, so whatever is drawn after a chunk must set its
    // own. The chunk is 2 pixels narrower than its rectangle, which leaves a gap between
    // neighbours.
    p->setBrush(pal.brush(CkuvPalette::Current, CkuvPalette::Highlight));
    p->drawRect(x1, y1 + 2, W - 2, H - 6);
}

void primitiveIndicatorHeaderArrow(const CkuvCommonStyle *, int, const CkuvStyleOption *opt, CkuvPainter *p,
                                   const CkuvWidget *)
{
    const CkuvRect &r = opt->rect;
    const int x1 = r.left();
    const int y1 = r.top();
    const int x2 = r.right();
    const int W = r.width();
    const int H = r.height();
    if (auto hd = kuvstyleoption_cast<const CkuvStyleOptionHeader *>(opt)) {
        const CkuvPen old = p->pen();
        const CkuvPen light(kuvRoleColor(opt, CkuvPalette::Light));
        const CkuvPen dark(kuvRoleColor(opt, CkuvPalette::Dark));
        // The bits are tested in order, so if both are set the first one wins. With neither set
        // nothing is drawn.
        if (hd->sortIndicator & 0x1) {
            p->setPen(light);
            line(p, x2 + 1, y1, x1 + W / 2, H);
            p->setPen(dark);
            polygon(p, {CkuvPointF(x1 + W / 2, H), CkuvPointF(x1, y1), CkuvPointF(x2 + 1, y1)});
        } else if (hd->sortIndicator & 0x2) {
            p->setPen(light);
            polygon(p, {CkuvPointF(x1, H), CkuvPointF(x2 + 1, H), CkuvPointF(x1 + W / 2, y1)});
            p->setPen(dark);
            line(p, x1, H, x1 + W / 2, y1);
        }
        p->setPen(old);
    }
}

void primitiveIndicatorBranch(const CkuvCommonStyle *, int, const CkuvStyleOption *opt, CkuvPainter *p,
                              const CkuvWidget *)
{
    drawBranch(opt, p);
}

// Draws two raised ridges, each 3 pixels thick and touching the other, across the bar's direction.
// The translation makes the coordinates relative to the rectangle's corner.
void primitiveIndicatorToolBarHandle(const CkuvCommonStyle *, int, const CkuvStyleOption *opt, CkuvPainter *p,
                                     const CkuvWidget *)
{
    const CkuvRect &r = opt->rect;
    const int x1 = r.left();
    const int y1 = r.top();
    const int x2 = r.right();
    const int y2 = r.bottom();
    const int W = r.width();
    const int H = r.height();
    const CkuvPalette &pal = opt->palette;
    p->save();
    p->translate(x1, y1);
    if (opt->state & O::StateHorizontal) {
        // The ridge length is this difference less 3, so the test guarantees at least one pixel;
        // the vertical branch checks its width the same way. For a 10 by 24 handle the ridges
        // start at x = 3 and x = 6 and cover y 2 to 21, leaving 2 pixels free at each end.
        if (y2 - y1 >= 4) {
            int x = W / 3;
            if (CkuvApplication::layoutDirection() == 1)
                x -= 2;
            kuvDrawShadePanel(p, x, 2, 3, y2 - y1 - 3, pal, false, 1, nullptr);
            kuvDrawShadePanel(p, x + 3, 2, 3, y2 - y1 - 3, pal, false, 1, nullptr);
        }
    } else if (x2 - x1 > 3) {
        const int y = H / 3;
        kuvDrawShadePanel(p, 2, y, x2 - x1 - 3, 3, pal, false, 1, nullptr);
        kuvDrawShadePanel(p, 2, y + 3, x2 - x1 - 3, 3, pal, false, 1, nullptr);
    }
    p->restore();
}

void primitiveIndicatorToolBarSeparator(const CkuvCommonStyle *, int, const CkuvStyleOption *opt, CkuvPainter *p,
                                        const CkuvWidget *)
{
    const CkuvRect &r = opt->rect;
    const int x1 = r.left();
    const int y1 = r.top();
    const int x2 = r.right();
    const int y2 = r.bottom();
    const CkuvPalette &pal = opt->palette;
    // The separator runs across the bar, so a horizontal bar gets a vertical line in the middle of
    // the rectangle. The extra 1 carries the end point past the last row or column.
    if (opt->state & O::StateHorizontal)
        kuvDrawShadeLine(p, (x1 + x2) / 2, y1, (x1 + x2) / 2, y2 + 1, pal, true, 1, 0);
    else
        kuvDrawShadeLine(p, x1, (y1 + y2) / 2, x2 + 1, (y1 + y2) / 2, pal, true, 1, 0);
}

// Ties each element to its drawing function. A new element needs a row here to be drawn at all,
// and a function shared by several rows must cope with each of them through its element argument.
const CkuvStyleEntry<PrimitiveFn> primitives[] = {
    {S::PrimitiveFrame, primitiveFrame},
    {S::PrimitiveFrameMenu, primitiveFrame},
    {S::PrimitiveFrameLineEdit, primitiveFrame},
    {S::PrimitiveFrameDockWidget, primitiveFrameDockWidget},
    {S::PrimitiveFrameGroupBox, primitiveFrameGroupBox},
    {S::PrimitiveFrameStatusBar, primitiveFrameStatusBar},
    {S::PrimitiveFrameTabWidget, primitiveWindowFrame},
    {S::PrimitiveFrameWindow, primitiveWindowFrame},
    {S::PrimitiveFrameButtonBevel, primitiveButtonFrame},
    {S::PrimitiveFrameButtonTool, primitiveButtonFrame},
    {S::PrimitivePanelButtonCommand, primitiveButtonPanel},
    {S::PrimitivePanelButtonBevel, primitiveButtonPanel},
    {S::PrimitivePanelButtonTool, primitiveButtonPanel},
    {S::PrimitiveIndicatorButtonDropDown, primitiveButtonPanel},
    {S::PrimitivePanelMenuBar, primitiveBarPanel},
    {S::PrimitivePanelToolBar, primitiveBarPanel},
    {S::PrimitivePanelLineEdit, primitivePanelLineEdit},
    {S::PrimitivePanelTipLabel, primitivePanelTipLabel},
    {S::PrimitiveFrameFocusRect, primitiveFrameFocusRect},
    {S::PrimitiveIndicatorArrowDown, primitiveArrow},
    {S::PrimitiveIndicatorArrowLeft, primitiveArrow},
    {S::PrimitiveIndicatorArrowRight, primitiveArrow},
    {S::PrimitiveIndicatorArrowUp, primitiveArrow},
    {S::PrimitiveIndicatorSpinUp, primitiveSpinArrow},
    {S::PrimitiveIndicatorSpinDown, primitiveSpinArrow},
    {S::PrimitiveIndicatorSpinMinus, primitiveSpinPlusMinus},
    {S::PrimitiveIndicatorSpinPlus, primitiveSpinPlusMinus},
    {S::PrimitiveIndicatorCheckBox, primitiveCheckIndicator},
    {S::PrimitiveIndicatorViewItemCheck, primitiveCheckIndicator},
    {S::PrimitiveIndicatorRadioButton, primitiveIndicatorRadioButton},
    {S::PrimitiveIndicatorMenuCheckMark, primitiveIndicatorMenuCheckMark},
    {S::PrimitiveIndicatorProgressChunk, primitiveIndicatorProgressChunk},
    {S::PrimitiveIndicatorHeaderArrow, primitiveIndicatorHeaderArrow},
    {S::PrimitiveIndicatorBranch, primitiveIndicatorBranch},
    {S::PrimitiveIndicatorToolBarHandle, primitiveIndicatorToolBarHandle},
    {S::PrimitiveIndicatorToolBarSeparator, primitiveIndicatorToolBarSeparator},
};

} // namespace

// Entry point for all primitives: finds the element's function in the table and calls it with this
// style, which the functions use for metrics. A null option or painter is ignored, and so is an
// element without a function, in both cases without any report. The drawing functions rely on this
// check and do not repeat it.
void CkuvCommonStyle::drawPrimitive(PrimitiveElement pe, const CkuvStyleOption *opt, CkuvPainter *p,
                                    const CkuvWidget *widget) const
{
    if (!opt || !p)
        return;
    if (PrimitiveFn draw = kuvStyleFunction(primitives, int(pe)))
        draw(this, int(pe), opt, p, widget);
}

} // namespace Zarvik
