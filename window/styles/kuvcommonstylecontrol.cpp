// Drawing of the control elements of the common style: whole simple
// controls built from primitives, part rectangles and item text.

#include "window/styles/kuvcommonstyle.h"

#include "painting/kuvpainter.h"
#include "window/styles/kuvcommonstyle_p.h"
#include "window/styles/kuvdrawhelper.h"

#include <algorithm>
#include <climits>

namespace Zarvik {

namespace {

typedef CkuvStyleOption O;

// Feeds the enabled argument of drawItemText and the choice of icon mode, so text and icon of one
// element are greyed by the same test.
bool enabled(const CkuvStyleOption *opt) { return opt->state & O::StateEnabled; }

// Icons are drawn as they are: a solid brush left on the painter would
// otherwise recolour them.
void drawIcon(const CkuvCommonStyle *style, CkuvPainter *p, const CkuvRect &r, int alignment, const CkuvImage &pm)
{
    // An image that is not valid draws nothing, so callers can pass the result of an empty icon
    // without testing it first.
    if (!pm.isValid())
        return;
    // The old brush is held by value, so that the setBrush below cannot change what is put back at
    // the end.
    const CkuvBrush old = p->brush();
    p->setBrush(CkuvBrush());
    style->drawItemPixmap(p, r, alignment, pm);
    p->setBrush(old);
}

// Fills the bar with whole chunks from the starting edge and, where the last one would overrun the
// usable width w, a cut one. Each chunk goes through the style's chunk primitive. A bar with
// minimum and maximum both 0 is busy and shows one moving line instead. Direction 1 runs from the
// right.
void drawProgressContents(const CkuvStyleOptionProgressBar *pb, CkuvPainter *p, const CkuvCommonStyle *style)
{
    const CkuvRect &r = pb->rect;
    const int x1 = r.left(), y1 = r.top(), x2 = r.right();
    const int W = r.width(), H = r.height();
    // A private copy, because the highlight may be replaced below and the caller's option must
    // stay as it was.
    CkuvPalette pal2 = pb->palette;
    // When highlight and window brushes are equal the filled part could not be told from the
    // background. The active group's highlight colour is then set for all groups, so whichever
    // group is current finds it.
    if (pal2.brush(CkuvPalette::Current, CkuvPalette::Highlight) ==
        pal2.brush(CkuvPalette::Current, CkuvPalette::Window))
        pal2.setBrush(CkuvPalette::All, CkuvPalette::Highlight,
                      CkuvBrush(pal2.brush(CkuvPalette::Active, CkuvPalette::Highlight).color()));
    const int w = x2 - x1 - 3;
    const bool reverse = pb->direction == 1;
    if (pb->minimum == 0 && pb->maximum == 0) {
        // A busy bar runs back and forth; a bar too narrow to run in draws nothing.
        if (w <= 0)
            return;
        // Progress is folded into a there-and-back path of 2 * w steps. With w 96, progress 150
        // gives 150, which is past the far end, so s becomes 192 - 150 = 42, and the next step
        // gives 41. The return above for w <= 0 also keeps this modulus from dividing by zero.
        int s = pb->progress % (2 * w);
        if (s > w)
            s = 2 * w - s;
        const int x = reverse ? x2 - s : x1 + s;
        p->setPen(CkuvPen(pal2.brush(CkuvPalette::Current, CkuvPalette::Highlight).color(), 4, KUV::SolidLine,
                          KUV::ButtCap, KUV::MiterJoin));
        p->drawLine(x, y1 + 1, x, H - 2);
        return;
    }
    const int uw = style->pixelMetric(CkuvBaseStyle::MetricProgressBarChunkWidth, pb);
    // A chunk width of zero or less would divide by zero just below, so such a style draws no
    // contents.
    if (uw <= 0)
        return;
    // Counts the chunks in a full bar. Adding a third of a chunk rounds up once two thirds of
    // another chunk would fit: with uw 9, a width of 104 gives 107 / 9 = 11 and 105 gives 108 / 9
    // = 12. Chunks one pixel wide need no rounding and use w directly.
    const int u = uw > 1 ? (uw / 3 + W) / uw : w / uw;
    long long pv = pb->progress;
    // A maximum of 0 can still get here when minimum is not 0. It counts as 1 so that the division
    // has a divisor.
    long long ts = pb->maximum ? pb->maximum : 1;
    // For very large progress values both sides of the ratio are scaled down by u, which keeps the
    // share roughly the same. The test u <= ts makes sure the scaled total is still at least 1.
    if (u > 0 && u <= ts && INT_MAX / u <= pv) {
        pv /= u;
        ts /= u;
    }
    if (ts == 0)
        return;
    // The number of chunks due at this progress, rounded down. With u 11, progress 50 of 100 gives
    // 550 / 100 = 5. The product is formed in long long and narrowed only after the division.
    const int tnu = int(pv * u / ts);
    int nu = tnu;
    // If the chunks due would overrun the usable width, the last one is held back and drawn cut
    // below. With tnu 11, uw 9 and w 96, 99 is too wide, so nu becomes 10.
    if (w < tnu * uw)
        --nu;
    // Left edge of the first chunk, two pixels in from the left or, in reverse, one chunk width in
    // from the right. Chunks narrower than 2 still keep two pixels from the right edge.
    const int x0 = reverse ? (uw < 2 ? x2 - 2 : x2 - uw) : x1 + 2;
    CkuvStyleOptionProgressBar chunk;
    // Only the common part of the option is copied, which carries state, direction and palette.
    // The chunk primitive therefore sees default progress values and must work from the rect and
    // palette.
    static_cast<CkuvStyleOption &>(chunk) = *pb;
    chunk.palette = pal2;
    int i = 0;
    for (; i < nu; ++i) {
        chunk.rect = CkuvRect(reverse ? x0 - i * uw : x0 + i * uw, y1, uw, H);
        style->drawPrimitive(CkuvBaseStyle::PrimitiveIndicatorProgressChunk, &chunk, p);
    }
    if (nu < tnu) {
        // What remains of w after the whole chunks. With w 96, uw 9 and nu 10 it is 6. With narrow
        // chunks it can fall below zero, as with uw 2 and nu 49, where it is -2 and nothing more
        // is drawn.
        const int last = w - nu * uw;
        if (last > 0) {
            // Here i equals nu. In reverse the cut chunk is moved right by uw - last, so that its
            // right edge meets the previous chunk and the gap falls at the far end.
            const int x = reverse ? x0 - i * uw + uw - last : x0 + i * uw;
            chunk.rect = CkuvRect(x, y1, last, H);
            style->drawPrimitive(CkuvBaseStyle::PrimitiveIndicatorProgressChunk, &chunk, p);
        }
    }
}

// Shapes below 4 are rounded rectangles; from 4 on the tab is a slanted polygon. One outline is
// worked out for a tab lying along the top and then turned or flipped for the other sides. Pen and
// brush are put back by hand, since nothing else on the painter changes.
void drawTabShape(const CkuvStyleOptionTab *tab, CkuvPainter *p)
{
    const CkuvRect &r = tab->rect;
    const CkuvPen oldPen = p->pen();
    const CkuvBrush oldBrush = p->brush();
    p->setBrush(tab->palette.brush(CkuvPalette::Current,
                                   (tab->state & O::StateSelected) ? CkuvPalette::Base : CkuvPalette::Window));
    p->setPen(CkuvPen(kuvRoleColor(tab, CkuvPalette::WindowText), 0));
    if (tab->shape < 4) {
        p->drawRoundedRect(CkuvRectF(r.left(), r.top(), r.width(), r.height()), 20, 20, KUV::RelativeSize);
    } else {
        const bool vertical = tab->shape == 6 || tab->shape == 7;
        const bool flipped = tab->shape == 5 || tab->shape == 7;
        // From here len runs along the tab and depth across it, whichever way the tab stands, so
        // the outline needs no case for each side.
        const int len = vertical ? r.bottom() - r.top() : r.right() - r.left();
        const int depth = vertical ? r.right() - r.left() : r.bottom() - r.top();
        const int t = (depth - 1) / 3;
        // One end of the outline as pairs of along and across. For depth 22, t is 7 and the points
        // are (0,-1), (0,0), (7,20), (9,21) and (10,22): a long slant with a slightly softened
        // corner. The first point lies one pixel outside the tab's edge.
        const int half[5][2] = {{0, -1}, {0, 0}, {t, depth - 2}, {t + 2, depth - 1}, {t + 3, depth}};
        CkuvPointF pts[10];
        // The other end is the mirror image, stored from the back of the array so that the ten
        // points run round the outline in order. With len 80, the point (10,22) at index 4 is
        // followed by (70,22) at index 5.
        for (int i = 0; i < 5; ++i) {
            pts[i] = CkuvPointF(half[i][0], half[i][1]);
            pts[9 - i] = CkuvPointF(len - half[i][0], half[i][1]);
        }
        for (CkuvPointF &pt : pts) {
            // Tab coordinates: along the tab, then across it; south and east flip across.
            const double along = pt.x();
            const double across = flipped ? depth - pt.y() : pt.y();
            // A vertical tab swaps the two axes: the distance across becomes x and the distance
            // along becomes y.
            pt = vertical ? CkuvPointF(r.left() + across, r.top() + along)
                          : CkuvPointF(r.left() + along, r.top() + across);
        }
        p->drawPolygon(pts, 10);
    }
    p->setPen(oldPen);
    p->setBrush(oldBrush);
}

// Draws slanted ridges, each a light line with two dark ones beside it, across a square as large
// as the rect's shorter side. Direction 1 gets the mirrored pattern.
void drawSizeGrip(const CkuvStyleOption *opt, CkuvPainter *p)
{
    const CkuvRect &r = opt->rect;
    const int W = r.width(), H = r.height();
    p->save();
    const int s = std::min(W, H);
    // Moves the square to the right and bottom ends of a rect that is not square. The save and
    // restore around the drawing undo this along with the pens.
    p->translate(W - s, H - s);
    const int step = s / 3;
    const CkuvPen light(kuvRoleColor(opt, CkuvPalette::Light));
    const CkuvPen dark(kuvRoleColor(opt, CkuvPalette::Dark));
    int y = r.top();
    // The ridges run from the bottom edge to the right edge and get shorter towards the corner, as
    // x and y advance together by a third of the side. With s 13 the step is 4 and the four ridges
    // start at offsets 0, 4, 8 and 12.
    if (opt->direction != 1) {
        int x = r.left();
        for (int i = 0; i < 4; ++i, x += step, y += step) {
            p->setPen(light);
            p->drawLine(x - 1, s, s, y - 1);
            p->setPen(dark);
            p->drawLine(x, s, s, y);
            p->drawLine(x + 1, s, s, y + 1);
        }
    } else {
        // Mirrored pattern: the ridges run from the left edge to the bottom edge, and their right
        // end moves left by one step each time.
        int rr = r.left() + s;
        for (int i = 0; i < 4; ++i, rr -= step, y += step) {
            p->setPen(light);
            p->drawLine(r.left(), y - 1, rr + 1, s);
            p->setPen(dark);
            p->drawLine(r.left(), y, rr, s);
            p->drawLine(r.left(), y + 1, rr - 1, s);
        }
    }
    p->restore();
}

} // namespace

// ---- control elements: one function per element ----

namespace {

typedef CkuvBaseStyle S;
// Common signature of the functions in the table below. The element is passed because some
// functions serve two elements and must tell them apart. opt and p are not null here, as
// drawControl has checked them; widget is only handed on.
typedef void (*ControlFn)(const CkuvCommonStyle *style, int element, const CkuvStyleOption *opt, CkuvPainter *p,
                          const CkuvWidget *widget);

// Draws the bevel first and the label over it, each through drawControl. The label works on a copy
// with the contents rect, so the caller's option keeps its own rect. As in the functions below
// that cast, an option of another type draws nothing.
void controlPushButton(const CkuvCommonStyle *style, int, const CkuvStyleOption *opt, CkuvPainter *p,
                       const CkuvWidget *widget)
{
    if (auto btn = kuvstyleoption_cast<const CkuvStyleOptionButton *>(opt)) {
        style->drawControl(S::ControlPushButtonBevel, btn, p, widget);
        CkuvStyleOptionButton label(*btn);
        label.rect = style->subElementRect(S::ElementPushButtonContents, btn, widget);
        style->drawControl(S::ControlPushButtonLabel, &label, p, widget);
    }
}

void controlPushButtonBevel(const CkuvCommonStyle *style, int, const CkuvStyleOption *opt, CkuvPainter *p,
                            const CkuvWidget *widget)
{
    const CkuvRect &r = opt->rect;
    const int x2 = r.right();
    const int H = r.height();
    if (auto btn = kuvstyleoption_cast<const CkuvStyleOptionButton *>(opt)) {
        // Only the panel uses this inset rect. The arrow further down is placed from the right
        // edge of the full rect.
        CkuvRect b = r;
        const int d = style->pixelMetric(S::MetricButtonDefaultIndicator, btn, widget);
        if (btn->features & 0x8)
            b = b.adjusted(d, d, -d, -d);
        CkuvStyleOptionButton copy(*btn);
        // With feature bit 0x1 the panel is left out, unless the button is sunken or on, so such a
        // button still shows that it is pressed.
        if (!(btn->features & 0x1) || (btn->state & (O::StateSunken | O::StateOn))) {
            copy.rect = b;
            style->drawPrimitive(S::PrimitivePanelButtonCommand, &copy, p, widget);
        }
        if (btn->features & 0x2) {
            const int mbi = style->pixelMetric(S::MetricMenuButtonIndicator, btn, widget);
            copy.rect = CkuvRect::fromCoords(x2 - mbi, H - 20, x2 - 1, 2 * H - 25);
            style->drawPrimitive(S::PrimitiveIndicatorArrowDown, &copy, p, widget);
        }
    }
}

// Without an icon the text has the whole rect. With one, icon and text are measured as a single
// block and centred, then the icon's place decides where the text area begins.
void controlPushButtonLabel(const CkuvCommonStyle *style, int, const CkuvStyleOption *opt, CkuvPainter *p,
                            const CkuvWidget *widget)
{
    const CkuvRect &r = opt->rect;
    const CkuvPalette &pal = opt->palette;
    if (auto btn = kuvstyleoption_cast<const CkuvStyleOptionButton *>(opt)) {
        CkuvRect ir = r;
        // A pressed or checked button shifts the shared rect before anything is placed in it, so
        // icon and text move together.
        if (btn->state & (O::StateSunken | O::StateOn))
            ir.translate(style->pixelMetric(S::MetricButtonShiftHorizontal, btn, widget),
                         style->pixelMetric(S::MetricButtonShiftVertical, btn, widget));
        if (btn->icon.isNull()) {
            style->drawItemText(p, ir, 0x84, pal, enabled(btn), btn->text, CkuvPalette::ButtonText);
            return;
        }
        // Disabled is tested first and so wins over focus; the focused look is used only on an
        // enabled button.
        const CkuvIcon::Mode mode = !enabled(btn)                       ? CkuvIcon::Disabled
                                    : (btn->state & O::StateHasFocus) ? CkuvIcon::Active
                                                                        : CkuvIcon::Normal;
        const CkuvImage pm = btn->icon.pixmap(btn->iconSize, mode);
        // Width of the whole block. An icon 16 wide and a text 40 wide make 16 + 4 + 40 = 60, so
        // in a rect 100 wide the icon starts 20 from the left. Without text the gap is left out
        // too, and the icon alone is centred.
        int labelWidth = pm.width();
        if (!btn->text.empty())
            labelWidth += 4 + int(p->boundingRect(CkuvRectF(ir.left(), ir.top(), ir.width(), ir.height()),
                                                  btn->text, 0)
                                      .width());
        // Icon and text centred together; the text follows the icon.
        CkuvRect iconRect(ir.left() + (ir.width() - labelWidth) / 2, ir.top() + (ir.height() - pm.height()) / 2,
                          pm.width(), pm.height());
        // The place was worked out for left to right; visualRect turns it round inside ir for
        // direction 1. It has to happen before the text area is cut, which uses the icon's final
        // edges.
        iconRect = style->visualRect(btn->direction, ir, iconRect);
        if (btn->direction == 1)
            ir.setRight(iconRect.left() - 4);
        else
            ir.setLeft(iconRect.right() + 5);
        drawIcon(style, p, iconRect, 0x84, pm);
        style->drawItemText(p, ir, 0x81, pal, enabled(btn), btn->text, CkuvPalette::ButtonText);
    }
}

// Serves check boxes and radio buttons alike; the element picks the matching rects, indicator and
// label control.
void controlCheckBox(const CkuvCommonStyle *style, int element, const CkuvStyleOption *opt, CkuvPainter *p,
                     const CkuvWidget *widget)
{
    if (auto btn = kuvstyleoption_cast<const CkuvStyleOptionButton *>(opt)) {
        const bool check = element == S::ControlCheckBox;
        CkuvStyleOptionButton copy(*btn);
        copy.rect =
            style->subElementRect(check ? S::ElementCheckBoxIndicator : S::ElementRadioButtonIndicator, btn, widget);
        style->drawPrimitive(check ? S::PrimitiveIndicatorCheckBox : S::PrimitiveIndicatorRadioButton, &copy, p,
                             widget);
        // The rect is asked for with btn, not copy, because copy.rect already holds the
        // indicator's rect.
        copy.rect =
            style->subElementRect(check ? S::ElementCheckBoxContents : S::ElementRadioButtonContents, btn, widget);
        style->drawControl(check ? S::ControlCheckBoxLabel : S::ControlRadioButtonLabel, &copy, p, widget);
    }
}

// Shared by check box and radio button labels. The icon is drawn in the full rect, and only then
// is the text area cut on the icon's side.
void controlCheckBoxLabel(const CkuvCommonStyle *style, int, const CkuvStyleOption *opt, CkuvPainter *p,
                          const CkuvWidget *)
{
    const CkuvRect &r = opt->rect;
    const CkuvPalette &pal = opt->palette;
    if (auto btn = kuvstyleoption_cast<const CkuvStyleOptionButton *>(opt)) {
        const int alignment = style->visualAlignment(btn->direction, 0x81);
        CkuvRect textRect = r;
        if (!btn->icon.isNull()) {
            const CkuvImage pm =
                btn->icon.pixmap(btn->iconSize, enabled(btn) ? CkuvIcon::Normal : CkuvIcon::Disabled);
            drawIcon(style, p, textRect, alignment, pm);
            // The text moves by the icon size asked for, not by the pixmap received, so labels
            // with the same icon size line up even if a pixmap comes out smaller. A size of 16
            // moves the text by 20.
            if (btn->direction == 1)
                textRect.setRight(textRect.right() - btn->iconSize.width() - 4);
            else
                textRect.setLeft(textRect.left() + btn->iconSize.width() + 4);
        }
        if (!btn->text.empty())
            style->drawItemText(p, textRect, alignment, pal, enabled(btn), btn->text, CkuvPalette::ButtonText);
    }
}

// Draws groove, contents and label in that order, so the text lies over the chunks. One copy is
// reused with a new rect for each part, and each rect is computed from the untouched pb.
void controlProgressBar(const CkuvCommonStyle *style, int, const CkuvStyleOption *opt, CkuvPainter *p,
                        const CkuvWidget *widget)
{
    if (auto pb = kuvstyleoption_cast<const CkuvStyleOptionProgressBar *>(opt)) {
        CkuvStyleOptionProgressBar copy;
        // The common part is assigned first and the bar's own fields one by one after it. A field
        // added to the option must be added here too, or the parts will see its default value.
        static_cast<CkuvStyleOption &>(copy) = *pb;
        copy.minimum = pb->minimum, copy.maximum = pb->maximum, copy.progress = pb->progress;
        copy.text = pb->text, copy.textAlignment = pb->textAlignment, copy.textVisible = pb->textVisible;
        copy.rect = style->subElementRect(S::ElementProgressBarGroove, pb, widget);
        style->drawControl(S::ControlProgressBarGroove, &copy, p, widget);
        copy.rect = style->subElementRect(S::ElementProgressBarContents, pb, widget);
        style->drawControl(S::ControlProgressBarContents, &copy, p, widget);
        if (pb->textVisible) {
            copy.rect = style->subElementRect(S::ElementProgressBarLabel, pb, widget);
            style->drawControl(S::ControlProgressBarLabel, &copy, p, widget);
        }
    }
}

void controlProgressBarGroove(const CkuvCommonStyle *, int, const CkuvStyleOption *opt, CkuvPainter *p,
                              const CkuvWidget *)
{
    const CkuvRect &r = opt->rect;
    kuvDrawPlainRect(p, r, kuvRoleColor(opt, CkuvPalette::Mid), 1, nullptr);
}

void controlProgressBarContents(const CkuvCommonStyle *style, int, const CkuvStyleOption *opt, CkuvPainter *p,
                                const CkuvWidget *)
{
    if (auto pb = kuvstyleoption_cast<const CkuvStyleOptionProgressBar *>(opt))
        drawProgressContents(pb, p, style);
}

void controlProgressBarLabel(const CkuvCommonStyle *style, int, const CkuvStyleOption *opt, CkuvPainter *p,
                             const CkuvWidget *)
{
    const CkuvRect &r = opt->rect;
    const CkuvPalette &pal = opt->palette;
    if (auto pb = kuvstyleoption_cast<const CkuvStyleOptionProgressBar *>(opt))
        style->drawItemText(p, r, 0x84, pal, enabled(pb), pb->text, CkuvPalette::HighlightedText);
}

// The cast only checks the type; both parts get the same option. The shape comes first because its
// fill would cover the label.
void controlTabBarTab(const CkuvCommonStyle *style, int, const CkuvStyleOption *opt, CkuvPainter *p,
                      const CkuvWidget *widget)
{
    if (kuvstyleoption_cast<const CkuvStyleOptionTab *>(opt)) {
        style->drawControl(S::ControlTabBarTabShape, opt, p, widget);
        style->drawControl(S::ControlTabBarTabLabel, opt, p, widget);
    }
}

void controlTabBarTabShape(const CkuvCommonStyle *, int, const CkuvStyleOption *opt, CkuvPainter *p, const CkuvWidget *)
{
    if (auto tab = kuvstyleoption_cast<const CkuvStyleOptionTab *>(opt))
        drawTabShape(tab, p);
}

// Draws the label of a tab on any side. For side tabs the painter is turned and the text is laid
// out as if the tab were lying flat, so the code after the turn needs no cases.
void controlTabBarTabLabel(const CkuvCommonStyle *style, int, const CkuvStyleOption *opt, CkuvPainter *p,
                           const CkuvWidget *widget)
{
    const CkuvRect &r = opt->rect;
    const int x1 = r.left();
    const int y1 = r.top();
    const int W = r.width();
    const int H = r.height();
    const CkuvPalette &pal = opt->palette;
    if (auto tab = kuvstyleoption_cast<const CkuvStyleOptionTab *>(opt)) {
        const bool west = tab->shape == 2 || tab->shape == 6;
        const bool east = tab->shape == 3 || tab->shape == 7;
        CkuvRect area = r;
        p->save();
        if (west || east) {
            // Rotate about the tab's centre; the text area takes the turned size.
            const double cx = x1 + W / 2.0, cy = y1 + H / 2.0;
            p->translate(cx, cy);
            p->rotate(west ? 90 : -90);
            p->translate(-cx, -cy);
            // A rect with width and height swapped about the same centre. A tab 20 wide and 80
            // high at the origin has its centre at (10,40) and gives a rect at (-30,30), 80 wide
            // and 20 high, which covers the tab once it is turned.
            area = CkuvRect(int(cx - H / 2.0), int(cy - W / 2.0), H, W);
        }
        // This comes after the turn, so on a side tab the horizontal metric moves the label along
        // the tab's length, not across the screen.
        if (tab->state & O::StateSelected)
            area.translate(style->pixelMetric(S::MetricTabBarTabShiftHorizontal, tab, widget),
                           style->pixelMetric(S::MetricTabBarTabShiftVertical, tab, widget));
        if (!tab->icon.isNull()) {
            const int size = style->pixelMetric(S::MetricSmallIconSize, tab, widget);
            const CkuvImage pm =
                tab->icon.pixmap(CkuvSize(size, size), enabled(tab) ? CkuvIcon::Normal : CkuvIcon::Disabled);
            drawIcon(style, p,
                     CkuvRect(area.left() + 6, area.top() + (area.height() - pm.height()) / 2, pm.width(),
                              pm.height()),
                     0x84, pm);
            // The text area gives way by the metric size, not by the pixmap's own width, and keeps
            // the rest of the tab.
            area.setLeft(area.left() + size + 4);
        }
        style->drawItemText(p, area, 0x84, pal, enabled(tab), tab->text, CkuvPalette::WindowText);
        p->restore();
    }
}

// Paints the background and then one arrow, down or up by the StateDownArrow bit.
void controlMenuScroller(const CkuvCommonStyle *style, int, const CkuvStyleOption *opt, CkuvPainter *p,
                         const CkuvWidget *widget)
{
    const CkuvRect &r = opt->rect;
    const int x1 = r.left();
    const int y1 = r.top();
    const int W = r.width();
    const int H = r.height();
    const CkuvPalette &pal = opt->palette;
    p->save();
    p->setPen(CkuvPen());
    p->setBrush(pal.brush(CkuvPalette::Current, CkuvPalette::Window));
    p->drawRect(x1, y1, W, H);
    p->restore();
    CkuvStyleOption copy;
    copy = *opt;
    // The arrow is drawn as enabled whatever the state of the option; the caller's option is left
    // alone because this is a copy.
    copy.state |= O::StateEnabled;
    style->drawPrimitive((opt->state & O::StateDownArrow) ? S::PrimitiveIndicatorArrowDown
                                                          : S::PrimitiveIndicatorArrowUp,
                         &copy, p, widget);
}

// Fills the item, then draws a dashed dark line with a light one right below it, which looks like
// a groove.
void controlMenuTearoff(const CkuvCommonStyle *, int, const CkuvStyleOption *opt, CkuvPainter *p, const CkuvWidget *)
{
    const CkuvRect &r = opt->rect;
    const int x1 = r.left();
    const int y1 = r.top();
    const int x2 = r.right();
    const int W = r.width();
    const int H = r.height();
    const CkuvPalette &pal = opt->palette;
    p->save();
    p->setPen(CkuvPen());
    // A selected item sets no brush, so the rect is filled with whatever brush the caller left on
    // the painter. The caller has to set the highlight before this call.
    if (!(opt->state & O::StateSelected))
        p->setBrush(pal.brush(CkuvPalette::Current, CkuvPalette::Button));
    p->drawRect(x1, y1, W, H);
    p->restore();
    const CkuvPen old = p->pen();
    // Places the pair about the middle: with y1 0 and H 10 the dark line is at 4 and the light one
    // at 5.
    const int y = y1 + H / 2 - 1;
    p->setPen(CkuvPen(kuvRoleColor(opt, CkuvPalette::Dark), 1, KUV::DashLine));
    p->drawLine(x1 + 2, y, x2 - 3, y);
    p->setPen(CkuvPen(kuvRoleColor(opt, CkuvPalette::Light), 1, KUV::DashLine));
    p->drawLine(x1 + 2, y + 1, x2 - 3, y + 1);
    p->setPen(old);
}

// Draws the text alone; a background for the item has to be painted by the caller.
void controlMenuBarItem(const CkuvCommonStyle *style, int, const CkuvStyleOption *opt, CkuvPainter *p,
                        const CkuvWidget *)
{
    const CkuvRect &r = opt->rect;
    const CkuvPalette &pal = opt->palette;
    if (auto mi = kuvstyleoption_cast<const CkuvStyleOptionMenuItem *>(opt))
        style->drawItemText(p, r, 0x84, pal, enabled(mi), mi->text, CkuvPalette::ButtonText);
}

// Draws text alone, arrow or icon alone, icon above text (style 3) or icon beside text (remaining
// styles). When the button has both an arrow and an icon the arrow is drawn, but the icon's pixmap
// still sets the size of the area.
void controlToolButtonLabel(const CkuvCommonStyle *style, int, const CkuvStyleOption *opt, CkuvPainter *p,
                            const CkuvWidget *widget)
{
    const CkuvRect &r = opt->rect;
    const int x1 = r.left();
    const int y1 = r.top();
    const int x2 = r.right();
    const int y2 = r.bottom();
    const int W = r.width();
    const int H = r.height();
    const CkuvPalette &pal = opt->palette;
    if (auto tb = kuvstyleoption_cast<const CkuvStyleOptionToolButton *>(opt)) {
        int shift = 0;
        if (tb->state & (O::StateSunken | O::StateOn))
            shift = style->pixelMetric(S::MetricButtonShiftHorizontal, tb, widget);
        const bool hasArrow = tb->features & 0x1;
        const CkuvRect shifted = r.translated(shift, shift);
        // A button with neither arrow nor icon falls back to its text whatever its style, so it
        // does not come out blank.
        if ((!hasArrow && tb->icon.isNull() && !tb->text.empty()) || tb->toolButtonStyle == 1) {
            style->drawItemText(p, shifted, 0x84, pal, enabled(tb), tb->text, CkuvPalette::ButtonText);
            return;
        }
        CkuvImage pm;
        if (!tb->icon.isNull()) {
            // The active look needs both auto raise and the mouse over the button; a disabled
            // button never gets it.
            const CkuvIcon::Mode mode =
                !enabled(tb) ? CkuvIcon::Disabled
                : ((tb->state & O::StateAutoRaise) && (tb->state & O::StateMouseOver)) ? CkuvIcon::Active
                                                                                        : CkuvIcon::Normal;
            // The size asked for is capped by the button's rect, so a large icon size on a small
            // button does not ask for a pixmap bigger than the button.
            pm = tb->icon.pixmap(
                CkuvSize(std::min(tb->iconSize.width(), W), std::min(tb->iconSize.height(), H)), mode);
        }
        // The arrow, else the icon, centred in its area.
        auto drawIconPart = [&](const CkuvRect &area) {
            if (hasArrow)
                kuvDrawToolButtonArrow(tb, area, p, style, widget);
            else
                drawIcon(style, p, area, 0x84, pm);
        };
        // The icon area is the pixmap's size plus a margin; an arrow without
        // an icon gets the margin alone.
        if (tb->toolButtonStyle == 0) {
            drawIconPart(shifted);
        } else if (tb->toolButtonStyle == 3) {
            // The icon takes the top and the text the rest. A pixmap 24 high gives an icon area of
            // 30, and the text starts 30 below the top.
            const int ih = pm.height();
            drawIconPart(CkuvRect(x1 + shift, y1 + shift, W, ih + 6));
            style->drawItemText(p, CkuvRect::fromCoords(x1 + shift, y1 + ih + 6 + shift, x2 + shift, y2 - 1 + shift),
                                0x84, pal, enabled(tb), tb->text, CkuvPalette::ButtonText);
        } else {
            // Side by side: a pixmap 24 wide gives an icon area of 32, and the text starts 32 from
            // the left.
            const int iw = pm.width();
            drawIconPart(CkuvRect(x1 + shift, y1 + shift, iw + 8, H));
            style->drawItemText(p, CkuvRect::fromCoords(x1 + iw + 8 + shift, y1 + shift, x2 + shift, y2 + shift), 0x85,
                         pal, enabled(tb), tb->text, CkuvPalette::ButtonText);
        }
    }
}

// Draws the section, the label over it and, only if a sort indicator is set, the arrow last. Label
// and arrow rects are both taken from hd, as copy.rect changes in between.
void controlHeader(const CkuvCommonStyle *style, int, const CkuvStyleOption *opt, CkuvPainter *p,
                   const CkuvWidget *widget)
{
    if (auto hd = kuvstyleoption_cast<const CkuvStyleOptionHeader *>(opt)) {
        style->drawControl(S::ControlHeaderSection, hd, p, widget);
        CkuvStyleOptionHeader copy(*hd);
        copy.rect = style->subElementRect(S::ElementHeaderLabel, hd, widget);
        style->drawControl(S::ControlHeaderLabel, &copy, p, widget);
        if (hd->sortIndicator) {
            copy.rect = style->subElementRect(S::ElementHeaderArrow, hd, widget);
            style->drawPrimitive(S::PrimitiveIndicatorHeaderArrow, &copy, p, widget);
        }
    }
}

// Needs only the common part of the option, so it does no cast and works for other option types as
// well. The sunken state is handed to the panel drawing.
void controlHeaderSection(const CkuvCommonStyle *, int, const CkuvStyleOption *opt, CkuvPainter *p, const CkuvWidget *)
{
    const CkuvRect &r = opt->rect;
    const CkuvPalette &pal = opt->palette;
    const CkuvBrush fill = pal.brush(CkuvPalette::Current, CkuvPalette::Button);
    kuvDrawShadePanel(p, r, pal, opt->state & O::StateSunken, 1, &fill);
}

void controlHeaderLabel(const CkuvCommonStyle *style, int, const CkuvStyleOption *opt, CkuvPainter *p,
                        const CkuvWidget *)
{
    const CkuvRect &r = opt->rect;
    const CkuvPalette &pal = opt->palette;
    if (auto hd = kuvstyleoption_cast<const CkuvStyleOptionHeader *>(opt))
        style->drawItemText(p, r, hd->textAlignment, pal, enabled(hd), hd->text, CkuvPalette::ButtonText);
}

// Draws a tab whose top edge drops along a slant to a low strip at the right, with a light line
// just inside. Points count from the painter's origin and only the size of the rect is used, so
// the caller must have moved the origin to the tab's corner.
void controlToolBoxTab(const CkuvCommonStyle *, int, const CkuvStyleOption *opt, CkuvPainter *p, const CkuvWidget *)
{
    const CkuvRect &r = opt->rect;
    const int y1 = r.top();
    const int y2 = r.bottom();
    const int W = r.width();
    if (kuvstyleoption_cast<const CkuvStyleOptionToolBox *>(opt)) {
        const int h = y2 - y1;
        // The 18 makes the slant run at 45 degrees for any height. With h 20 and W 200, d is 38
        // and the slant goes from (162,1) to (180,19), 18 across and 18 down.
        const int d = h + 18;
        p->setPen(CkuvPen(kuvRoleColor(opt, CkuvPalette::Mid).dark(150)));
        const CkuvPointF pts[7] = {CkuvPointF(-1, h + 2), CkuvPointF(-1, 1),         CkuvPointF(W - d, 1),
                                   CkuvPointF(W - 20, h - 1), CkuvPointF(W - 1, h - 1), CkuvPointF(W - 1, h + 2),
                                   CkuvPointF(-1, h + 2)};
        // No brush is set before this, so the polygon is filled with the one the caller left on
        // the painter.
        p->drawPolygon(pts, 7);
        p->setPen(CkuvPen(kuvRoleColor(opt, CkuvPalette::Light)));
        p->drawLine(0, 2, W - d, 2);
        // Follows the slant on its inner side: for h 20 and W 200 from (161,2) to (179,20), the
        // same 45 degrees as the outline.
        p->drawLine(W - 1 - d, 2, W - 21, h);
        p->drawLine(W - 20, h, W, h);
        // The brush is cleared and the pen stays at the light colour. Neither is restored, so a
        // caller that needs its own must save them.
        p->setBrush(CkuvBrush());
    }
}

void controlSizeGrip(const CkuvCommonStyle *, int, const CkuvStyleOption *opt, CkuvPainter *p, const CkuvWidget *)
{
    drawSizeGrip(opt, p);
}

// Only a movable dock widget gets the frame, but the title is inset either way, so its place does
// not depend on that flag.
void controlDockWidgetTitle(const CkuvCommonStyle *style, int, const CkuvStyleOption *opt, CkuvPainter *p,
                            const CkuvWidget *)
{
    const CkuvRect &r = opt->rect;
    const int x1 = r.left();
    const int y1 = r.top();
    const int x2 = r.right();
    const int y2 = r.bottom();
    const CkuvPalette &pal = opt->palette;
    if (auto dw = kuvstyleoption_cast<const CkuvStyleOptionDockWidget *>(opt)) {
        if (dw->movable) {
            p->setPen(CkuvPen(kuvRoleColor(opt, CkuvPalette::Dark)));
            p->drawRect(x1, y1, x2 - x1, y2 - y1);
        }
        if (!dw->title.empty())
            style->drawItemText(p, CkuvRect::fromCoords(x1 + 1, y1 + 1, x2 - 2, y2 - 2), 0x81, pal, enabled(dw),
                         dw->title, CkuvPalette::WindowText);
    }
}

void controlFocusFrame(const CkuvCommonStyle *, int, const CkuvStyleOption *opt, CkuvPainter *p, const CkuvWidget *)
{
    const CkuvRect &r = opt->rect;
    const int x1 = r.left();
    const int y1 = r.top();
    const int W = r.width();
    const int H = r.height();
    // The fill is cleared so that only the outline is drawn and what lies inside the frame stays
    // visible. Pen and brush are left changed on return.
    p->setBrush(CkuvBrush());
    p->setPen(CkuvPen(kuvRoleColor(opt, CkuvPalette::Window), 4, KUV::SolidLine, KUV::ButtCap, KUV::MiterJoin));
    p->drawRect(x1, y1, W, H);
}

// Splits the edit field into a slice for the icon and the rest for the text, each drawn under its
// own clip so that neither runs into the other or into the arrow.
void controlComboBoxLabel(const CkuvCommonStyle *style, int, const CkuvStyleOption *opt, CkuvPainter *p,
                          const CkuvWidget *widget)
{
    auto cb = kuvstyleoption_cast<const CkuvStyleOptionComboBox *>(opt);
    if (!cb)
        return;
    CkuvRect edit = style->subControlRect(S::ComplexComboBox, cb, S::SubComboBoxEditField, widget);
    // The clip and font last for this element only.
    p->save();
    if (!cb->currentIcon.isNull()) {
        // The icon takes the leading end of the edit field, in every state.
        const int iw = cb->iconSize.width();
        const CkuvRect iconRect = style->alignedRect(cb->direction, 0x1, CkuvSize(iw + 4, edit.height()), edit);
        // The icon's slice must be taken before edit is overwritten here. With an edit field 100
        // wide and an icon size of 16, the slice is 20 wide and 80 remain for the text.
        edit = style->alignedRect(cb->direction, 0x2, CkuvSize(edit.width() - iw - 4, edit.height()), edit);
        p->setClipRect(iconRect, KUV::ReplaceClip);
        cb->currentIcon.paint(p, iconRect, 0x84, CkuvIcon::Normal, CkuvIcon::Off);
    }
    // An editable box gets its icon but no text from here.
    if (!cb->currentText.empty() && !cb->editable) {
        // The clip replaces the icon's. Intersecting the two would leave nothing, since the slices
        // lie side by side. Until the restore below, the caller's own clip is replaced as well.
        p->setClipRect(edit, KUV::ReplaceClip);
        p->setFont(cb->font);
        // Drawn with the painter directly and not through drawItemText, so the text takes the pen
        // the caller has set and not a palette role.
        p->drawText(CkuvRectF(edit.left() + 1, edit.top(), edit.right() - edit.left() - 1, edit.height()),
                    cb->currentText, style->visualAlignment(cb->direction, 0x81));
    }
    p->restore();
}

// Serves the buttons at both ends of a scroll bar. A pressed button is a flat outlined box,
// otherwise a raised bevel; the arrow is drawn over either one with the original option, so it
// keeps the real state.
void controlScrollBarSubLine(const CkuvCommonStyle *style, int element, const CkuvStyleOption *opt, CkuvPainter *p,
                             const CkuvWidget *widget)
{
    const CkuvRect &r = opt->rect;
    const int x1 = r.left();
    const int y1 = r.top();
    const int W = r.width();
    const int H = r.height();
    const CkuvPalette &pal = opt->palette;
    if (opt->state & O::StateSunken) {
        p->save();
        p->setPen(CkuvPen(kuvRoleColor(opt, CkuvPalette::Dark)));
        p->setBrush(pal.brush(CkuvPalette::Current, CkuvPalette::Button));
        p->drawRect(x1, y1, W - 1, H - 1);
        p->restore();
    } else {
        CkuvStyleOption copy;
        copy = *opt;
        copy.state |= O::StateRaised;
        style->drawPrimitive(S::PrimitivePanelButtonBevel, &copy, p, widget);
    }
    const bool sub = element == S::ControlScrollBarSubLine;
    S::PrimitiveElement arrow;
    if (opt->state & O::StateHorizontal) {
        // The line-back button points left and the other one right, and direction 1 swaps them.
        // For the line-back button in direction 1, true != true gives false, so the arrow points
        // right. Vertical bars ignore the direction.
        const bool left = sub != (opt->direction == 1);
        arrow = left ? S::PrimitiveIndicatorArrowLeft : S::PrimitiveIndicatorArrowRight;
    } else {
        arrow = sub ? S::PrimitiveIndicatorArrowUp : S::PrimitiveIndicatorArrowDown;
    }
    style->drawPrimitive(arrow, opt, p, widget);
}

// Serves the areas on both sides of the slider, darker while pressed. Pen and brush are not
// restored.
void controlScrollBarSubPage(const CkuvCommonStyle *, int, const CkuvStyleOption *opt, CkuvPainter *p,
                             const CkuvWidget *)
{
    const CkuvRect &r = opt->rect;
    const int x1 = r.left();
    const int y1 = r.top();
    const int W = r.width();
    const int H = r.height();
    p->setPen(CkuvPen());
    p->setBrush(CkuvBrush(kuvRoleColor(opt, (opt->state & O::StateSunken) ? CkuvPalette::Shadow
                                                                          : CkuvPalette::Light)));
    p->drawRect(x1, y1, W, H);
}

// An enabled slider is a raised bevel; a disabled one is a flat area in the light role, so it has
// no edges to suggest it can be dragged.
void controlScrollBarSlider(const CkuvCommonStyle *style, int, const CkuvStyleOption *opt, CkuvPainter *p,
                            const CkuvWidget *widget)
{
    const CkuvRect &r = opt->rect;
    const int x1 = r.left();
    const int y1 = r.top();
    const int W = r.width();
    const int H = r.height();
    const CkuvPalette &pal = opt->palette;
    if (opt->state & O::StateEnabled) {
        // The bevel primitive is given a button option, with the common part taken from the slider
        // and the button's own fields left at their defaults.
        CkuvStyleOptionButton copy;
        static_cast<CkuvStyleOption &>(copy) = *opt;
        // The state is replaced, not added to, so a pressed or hovered slider looks the same as
        // one at rest.
        copy.state = O::StateEnabled | O::StateRaised;
        style->drawPrimitive(S::PrimitivePanelButtonBevel, &copy, p, widget);
    } else {
        p->setPen(CkuvPen());
        const CkuvBrush &light = pal.brush(CkuvPalette::Current, CkuvPalette::Light);
        // The brush is rebuilt from its image or, without one, from its plain colour, so nothing
        // else of the palette brush carries over.
        if (light.image().isValid())
            p->setBrush(CkuvBrush(light.image()));
        else
            p->setBrush(CkuvBrush(light.color()));
        p->drawRect(x1, y1, W, H);
    }
}

// Maps each control element to its drawing function. Check box and radio button share functions,
// as do the two line buttons and the two page areas of a scroll bar. A new element needs an entry
// here, or drawControl draws nothing for it.
const CkuvStyleEntry<ControlFn> controls[] = {
    {S::ControlPushButton, controlPushButton},
    {S::ControlPushButtonBevel, controlPushButtonBevel},
    {S::ControlPushButtonLabel, controlPushButtonLabel},
    {S::ControlCheckBox, controlCheckBox},
    {S::ControlRadioButton, controlCheckBox},
    {S::ControlCheckBoxLabel, controlCheckBoxLabel},
    {S::ControlRadioButtonLabel, controlCheckBoxLabel},
    {S::ControlProgressBar, controlProgressBar},
    {S::ControlProgressBarGroove, controlProgressBarGroove},
    {S::ControlProgressBarContents, controlProgressBarContents},
    {S::ControlProgressBarLabel, controlProgressBarLabel},
    {S::ControlTabBarTab, controlTabBarTab},
    {S::ControlTabBarTabShape, controlTabBarTabShape},
    {S::ControlTabBarTabLabel, controlTabBarTabLabel},
    {S::ControlMenuScroller, controlMenuScroller},
    {S::ControlMenuTearoff, controlMenuTearoff},
    {S::ControlMenuBarItem, controlMenuBarItem},
    {S::ControlToolButtonLabel, controlToolButtonLabel},
    {S::ControlHeader, controlHeader},
    {S::ControlHeaderSection, controlHeaderSection},
    {S::ControlHeaderLabel, controlHeaderLabel},
    {S::ControlToolBoxTab, controlToolBoxTab},
    {S::ControlSizeGrip, controlSizeGrip},
    {S::ControlDockWidgetTitle, controlDockWidgetTitle},
    {S::ControlFocusFrame, controlFocusFrame},
    {S::ControlComboBoxLabel, controlComboBoxLabel},
    {S::ControlScrollBarSubLine, controlScrollBarSubLine},
    {S::ControlScrollBarAddLine, controlScrollBarSubLine},
    {S::ControlScrollBarSubPage, controlScrollBarSubPage},
    {S::ControlScrollBarAddPage, controlScrollBarSubPage},
    {S::ControlScrollBarSlider, controlScrollBarSlider},
};

} // namespace

// Entry point for the control elements. It looks the element up in the table and calls the
// function with this style, and the composite functions come back here for their parts. Such a
// function must never ask for its own element with the same option, or the calls would not end.
void CkuvCommonStyle::drawControl(ControlElement element, const CkuvStyleOption *opt, CkuvPainter *p,
                                  const CkuvWidget *widget) const
{
    // The drawing functions use both pointers without testing them, so this is the one check they
    // rely on. A null widget is let through.
    if (!opt || !p)
        return;
    // An element without an entry gives no function and is skipped silently.
    if (ControlFn draw = kuvStyleFunction(controls, int(element)))
        draw(this, int(element), opt, p, widget);
}

} // namespace Zarvik
