// Drawing of the complex controls of the common style: spin box, combo
// box, scroll bar, slider, tool button, title bar and dial.

#include "window/styles/kuvcommonstyle.h"

#include "painting/kuvpainter.h"
#include "window/styles/kuvcommonstyle_p.h"
#include "window/styles/kuvdrawhelper.h"

#include <algorithm>
#include <cmath>

namespace Zarvik {

namespace {

typedef CkuvStyleOption O;
typedef CkuvBaseStyle S;

const double kPi = 3.14159265358979323846;

// A record with the base fields of opt and nothing else.
CkuvStyleOption plainOption(const CkuvStyleOption *opt, const CkuvRect &rect, int state)
{
    CkuvStyleOption plain(0, 0);
    plain.palette = opt->palette;
    plain.rect = rect;
    plain.state = state;
    return plain;
}

// Paints the frame first and then the up and down buttons, each as a bevel panel with its symbol
// on top.
void drawSpinBox(const CkuvStyleOptionSpinBox *sb, CkuvPainter *p, const CkuvCommonStyle *style,
                 const CkuvWidget *widget)
{
    if (sb->frame && (sb->subControls & S::SubSpinBoxFrame))
        kuvDrawWinPanel(p, style->subControlRect(S::ComplexSpinBox, sb, S::SubSpinBoxFrame, widget), sb->palette,
                        true, nullptr);
    for (int bit : {int(S::SubSpinBoxUp), int(S::SubSpinBoxDown)}) {
        if (!(sb->subControls & bit))
            continue;
        // Each turn starts from a fresh record, so a disabled palette or sunken state set for one
        // button cannot reach the other. The assignment through the base reference copies only the
        // CkuvStyleOption part; the spin box fields needed below are copied one by one, and a new
        // one must be added here by hand.
        CkuvStyleOptionSpinBox copy;
        static_cast<CkuvStyleOption &>(copy) = *sb;
        copy.activeSubControls = sb->activeSubControls;
        copy.buttonSymbols = sb->buttonSymbols;
        copy.stepEnabled = sb->stepEnabled;
        copy.frame = sb->frame;
        copy.subControls = bit;
        // stepEnabled is tested with the subcontrol bit itself, so its up and down bits must have
        // the same values as SubSpinBoxUp and SubSpinBoxDown. A direction that cannot step is
        // drawn disabled even when the spin box as a whole is enabled.
        if (!(sb->stepEnabled & bit)) {
            copy.palette.setCurrentColorGroup(CkuvPalette::Disabled);
            copy.state &= ~O::StateEnabled;
        }
        // This is an equality, not a bit test: a button looks pressed only when it is the sole
        // active subcontrol and the control is sunken.
        if (sb->activeSubControls == bit && (sb->state & O::StateSunken)) {
            copy.state |= O::StateSunken | O::StateOn;
        } else {
            copy.state &= ~O::StateSunken;
            copy.state |= O::StateRaised;
        }
        copy.rect = style->subControlRect(S::ComplexSpinBox, sb, S::SubControl(bit), widget);
        style->drawPrimitive(S::PrimitivePanelButtonBevel, &copy, p, widget);
        // The symbol gets a narrower area than the bevel, 3 pixels less on the left and 4 on the
        // right, so a button 16 pixels wide leaves 9 for it.
        copy.rect = copy.rect.adjusted(3, 0, -4, 0);
        const bool up = bit == S::SubSpinBoxUp;
        S::PrimitiveElement symbol;
        // Only the value 2 selects plus and minus; other values fall back to the arrows.
        if (sb->buttonSymbols == 2)
            symbol = up ? S::PrimitiveIndicatorSpinPlus : S::PrimitiveIndicatorSpinMinus;
        else
            symbol = up ? S::PrimitiveIndicatorSpinUp : S::PrimitiveIndicatorSpinDown;
        style->drawPrimitive(symbol, &copy, p, widget);
    }
}

void drawComboBox(const CkuvStyleOptionComboBox *cb, CkuvPainter *p, const CkuvCommonStyle *style,
                  const CkuvWidget *widget)
{
    const CkuvRect &r = cb->rect;
    const CkuvPalette &pal = cb->palette;
    // The arrow flag also governs the background and frame of the whole box. The arrow button
    // further down does not depend on it and is painted on each call.
    if (cb->subControls & S::SubComboBoxArrow) {
        const CkuvBrush fill =
            pal.brush(CkuvPalette::Current, (cb->state & O::StateEnabled) ? CkuvPalette::Base : CkuvPalette::Window);
        p->save();
        if (cb->frame) {
            kuvDrawWinPanel(p, r, pal, true, &fill);
        } else {
            p->setBrush(fill);
            p->drawRect(r.left(), r.top(), r.width(), r.height());
        }
        p->restore();
    }
    CkuvRect ar = style->subControlRect(S::ComplexComboBox, cb, S::SubComboBoxArrow, widget);
    // Pressed means that the arrow is the only active subcontrol, since the whole mask is
    // compared.
    const bool pressed = cb->activeSubControls == S::SubComboBoxArrow;
    p->save();
    if (pressed) {
        p->setPen(CkuvPen(kuvRoleColor(cb, CkuvPalette::Dark), 1, KUV::SolidLine));
        p->setBrush(pal.brush(CkuvPalette::Current, CkuvPalette::Button));
        // right() is inclusive, so this width is one less than ar.width() and the outline's far
        // edge falls on the last column: left 80 and right 99 give 19, and 80 + 19 = 99.
        p->drawRect(ar.left(), ar.top(), ar.right() - ar.left(), ar.bottom() - ar.top());
    } else {
        const CkuvBrush button = pal.brush(CkuvPalette::Current, CkuvPalette::Button);
        kuvDrawWinPanel(p, ar, pal, false, &button);
    }
    p->restore();
    ar = ar.adjusted(2, 2, -2, -2);
    // The arrow primitive sees only the enabled and sunken flags; focus, hover and other state
    // bits of the combo box are dropped.
    const CkuvStyleOption arrow =
        plainOption(cb, ar, (cb->state & O::StateEnabled) | (pressed ? int(O::StateSunken) : 0));
    p->save();
    style->drawPrimitive(S::PrimitiveIndicatorArrowDown, &arrow, p, widget);
    p->restore();
    // The focus fill is for boxes that are not editable. No text is drawn here, so a caller must
    // paint the label after this call or the fill will cover it.
    if ((cb->subControls & S::SubComboBoxEditField) && (cb->state & O::StateHasFocus) && !cb->editable) {
        const CkuvRect er = style->subControlRect(S::ComplexComboBox, cb, S::SubComboBoxEditField, widget);
        p->save();
        p->setBrush(pal.brush(CkuvPalette::Current, CkuvPalette::Highlight));
        p->drawRect(er.left(), er.top(), er.width(), er.height());
        p->restore();
    }
}

void drawScrollBar(const CkuvStyleOptionSlider *sl, CkuvPainter *p, const CkuvCommonStyle *style,
                   const CkuvWidget *widget)
{
    // One copy can serve all the parts because its rectangle and state are set anew before each
    // drawControl call.
    CkuvStyleOptionSlider copy(*sl);
    int state = sl->state;
    if (sl->minimum == sl->maximum)
        state |= O::StateEnabled;
    static const struct {
        int bit;
        S::ControlElement element;
    } parts[] = {
        {S::SubScrollBarSubLine, S::ControlScrollBarSubLine}, {S::SubScrollBarAddLine, S::ControlScrollBarAddLine},
        {S::SubScrollBarSubPage, S::ControlScrollBarSubPage}, {S::SubScrollBarAddPage, S::ControlScrollBarAddPage},
        {S::SubScrollBarFirst, S::ControlScrollBarFirst},     {S::SubScrollBarLast, S::ControlScrollBarLast},
        {S::SubScrollBarSlider, S::ControlScrollBarSlider},
    };
    // The slider stands last in the table so that it is painted over the page areas and not under
    // them.
    for (const auto &part : parts) {
        if (!(sl->subControls & part.bit))
            continue;
        // The layout is asked with sl and not with the copy, whose rectangle already holds the
        // previous part's place. A part that has no valid rectangle is skipped.
        copy.rect = style->subControlRect(S::ComplexScrollBar, sl, S::SubControl(part.bit), widget);
        if (!copy.rect.isValid())
            continue;
        copy.state = state;
        // Sunken and hover describe the scroll bar as a whole, so they are cleared for each part
        // that is not active; otherwise pressing one arrow would make all the parts look pressed.
        if (!(sl->activeSubControls & part.bit))
            copy.state &= ~(O::StateSunken | O::StateMouseOver);
        style->drawControl(part.element, &copy, p, widget);
    }
}

// Builds a pointed handle from a filled rectangle and a polygon with a tip, then bevels it with
// single lines. Light and midlight go on the top and left edges, shadow and dark on the bottom and
// right.
void drawSliderHandle(const CkuvStyleOptionSlider *sl, const CkuvRect &handle, CkuvPainter *p)
{
    const CkuvPalette &pal = sl->palette;
    const CkuvRgba shadow = kuvRoleColor(sl, CkuvPalette::Shadow);
    const CkuvRgba dark = kuvRoleColor(sl, CkuvPalette::Dark);
    const CkuvRgba midlight = kuvRoleColor(sl, CkuvPalette::Midlight);
    const CkuvRgba light = kuvRoleColor(sl, CkuvPalette::Light);
    const CkuvBrush fill = (sl->state & O::StateEnabled)
                               ? pal.brush(CkuvPalette::Current, CkuvPalette::Button)
                               : CkuvBrush(kuvRoleColor(sl, CkuvPalette::Button).dark(200));
    const int ticks = sl->tickPosition;
    // With no tick marks, or marks on both sides, there is no single side to point at, so the
    // handle is a plain button. Position 1 points up or left and 2 points down or right, towards
    // the marks that drawSlider paints.
    if (ticks == 0 || ticks == 3) {
        kuvDrawWinButton(p, handle, pal, false, &fill);
        return;
    }
    int x1 = handle.left(), y1 = handle.top(), x2 = handle.right(), y2 = handle.bottom();
    // The corner coordinates are inclusive, hence the + 1.
    const int wi = x2 - x1 + 1, he = y2 - y1 + 1;
    enum { Up, Down, Left, Right } dir;
    CkuvPointF pts[5];
    int d;
    if (sl->orientation == 1) {
        // d is the run of the slope from the first side to the tip. For a handle 11 wide, x1 = 0
        // and x2 = 10, d is 12 / 2 - 1 = 5; the body's top moves down by 11 / 2 = 5, and the tip
        // at y1 - 5 is back at the handle's top edge.
        d = (x2 - x1 + 2) / 2 - 1;
        if (ticks == 1) {
            dir = Up;
            y1 += wi / 2;
            pts[0] = CkuvPointF(x1, y1), pts[1] = CkuvPointF(x1, y2), pts[2] = CkuvPointF(x2, y2);
            pts[3] = CkuvPointF(x2, y1), pts[4] = CkuvPointF(x1 + d, y1 - d);
        } else {
            dir = Down;
            y2 -= wi / 2;
            pts[0] = CkuvPointF(x1, y1), pts[1] = CkuvPointF(x1, y2), pts[2] = CkuvPointF(x1 + d, y2 + d);
            pts[3] = CkuvPointF(x2, y2), pts[4] = CkuvPointF(x2, y1);
        }
    } else {
        d = (y2 - y1 + 2) / 2 - 1;
        if (ticks == 1) {
            dir = Left;
            x1 += he / 2;
            pts[0] = CkuvPointF(x1, y1), pts[1] = CkuvPointF(x1 - d, y1 + d), pts[2] = CkuvPointF(x1, y2);
            pts[3] = CkuvPointF(x2, y2), pts[4] = CkuvPointF(x2, y1);
        } else {
            dir = Right;
            x2 -= he / 2;
            pts[0] = CkuvPointF(x1, y1), pts[1] = CkuvPointF(x1, y2), pts[2] = CkuvPointF(x2, y2);
            pts[3] = CkuvPointF(x2 + d, y1 + d), pts[4] = CkuvPointF(x2, y1);
        }
    }
    // The brush is put back here, but the pen is not; drawSlider restores the pen after the call.
    const CkuvBrush oldBrush = p->brush();
    p->setPen(CkuvPen());
    p->setBrush(fill);
    p->drawRect(x1, y1, x2 - x1 + 1, y2 - y1 + 1);
    p->drawPolygon(pts, 5);
    p->setBrush(oldBrush);

    auto seg = [p](const CkuvRgba &c, int ax, int ay, int bx, int by) {
        p->setPen(CkuvPen(c));
        p->drawLine(ax, ay, bx, by);
    };
    // Each of the four tests leaves out the straight bevel on the side with the tip, because the
    // switch below draws two slopes there.
    if (dir != Up) {
        seg(light, x1, y1, x2, y1);
        seg(midlight, x1, y1 + 1, x2, y1 + 1);
    }
    if (dir != Left) {
        seg(midlight, x1 + 1, y1 + 1, x1 + 1, y2);
        seg(light, x1, y1, x1, y2);
    }
    if (dir != Right) {
        seg(shadow, x2, y1, x2, y2);
        seg(dark, x2 - 1, y1 + 1, x2 - 1, y2 - 1);
    }
    if (dir != Down) {
        seg(shadow, x1, y2, x2, y2);
        seg(dark, x1 + 1, y2 - 1, x2 - 1, y2 - 1);
    }
    // s is the run of the opposite slope, chosen so that both slopes end in the same column or
    // row. Width 11 gives 11 - 5 - 1 = 5. Width 10 has d = 4 and s = 5, so the slopes run from 0
    // to 4 and from 9 to 4.
    const int s = (sl->orientation == 1 ? wi : he) - d - 1;
    // The inner lines start one pixel further in and so run one step less.
    const int s2 = s - 1;
    switch (dir) {
    case Up:
        seg(light, x1, y1, x1 + d, y1 - d);
        seg(shadow, x2, y1, x2 - s, y1 - s);
        seg(midlight, x1 + 1, y1, x1 + 1 + s2, y1 - s2);
        seg(dark, x2 - 1, y1, x2 - 1 - s2, y1 - s2);
        break;
    case Down:
        seg(light, x1, y2, x1 + d, y2 + d);
        seg(shadow, x2, y2, x2 - s, y2 + s);
        seg(midlight, x1 + 1, y2, x1 + 1 + s2, y2 + s2);
        seg(dark, x2 - 1, y2, x2 - 1 - s2, y2 + s2);
        break;
    case Left:
        seg(light, x1, y1, x1 - d, y1 + d);
        seg(shadow, x1, y2, x1 - s, y2 - s);
        seg(midlight, x1, y1 + 1, x1 - s2, y1 + 1 + s2);
        seg(dark, x1, y2 - 1, x1 - s2, y2 - 1 - s2);
        break;
    case Right:
        seg(light, x2, y1, x2 + d, y1 + d);
        seg(shadow, x2, y2, x2 + s, y2 - s);
        seg(midlight, x2, y1 + 1, x2 + s2, y1 + 1 + s2);
        seg(dark, x2, y2 - 1, x2 + s2, y2 - 1 - s2);
        break;
    }
}

// The panel under the button part (when raised, sunken or on), then the label inside the frame.
void drawToolButton(const CkuvStyleOptionToolButton *tb, CkuvPainter *p, const CkuvCommonStyle *style,
                    const CkuvWidget *widget)
{
    const CkuvRect button = style->subControlRect(S::ComplexToolButton, tb, S::SubToolButton, widget);
    int bflags = tb->state;
    // An auto-raise button stays flat until the mouse is over it. Only the raised flag is dropped,
    // so one that is sunken or on still gets its panel.
    if ((bflags & O::StateAutoRaise) && !(bflags & O::StateMouseOver))
        bflags &= ~O::StateRaised;
    if (tb->activeSubControls & S::SubToolButton)
        bflags |= O::StateSunken;
    if ((tb->subControls & S::SubToolButton) && (bflags & (O::StateRaised | O::StateSunken | O::StateOn))) {
        CkuvStyleOption panel(0, 0);
        panel.palette = tb->palette;
        panel.rect = button;
        panel.state = bflags;
        style->drawPrimitive(S::PrimitivePanelButtonTool, &panel, p, widget);
    }
    // The label copy keeps tb's own state, not the adjusted bflags, which affect only the panel.
    CkuvStyleOptionToolButton label(*tb);
    const int fw = style->pixelMetric(S::MetricDefaultFrameWidth, tb, widget);
    label.rect = button.adjusted(fw, fw, -fw, -fw);
    style->drawControl(S::ControlToolButtonLabel, &label, p, widget);
}

void drawTitleBar(const CkuvStyleOptionTitleBar *tb, CkuvPainter *p, const CkuvCommonStyle *style,
                  const CkuvWidget *widget)
{
    const CkuvRect &r = tb->rect;
    // The label flag covers both the background across the whole title bar and the text.
    if (tb->subControls & S::SubTitleBarLabel) {
        const CkuvRgba c1 = kuvRoleColor(tb, CkuvPalette::Highlight);
        const CkuvRgba c2 = kuvRoleColor(tb, CkuvPalette::Base);
        CkuvBrush brush(c1);
        // Equal colours need no gradient, so the solid brush is kept. Otherwise both gradient
        // points share one y, which makes the colour change only from left to right.
        if (!(c1 == c2)) {
            const double ym = r.top() + r.height() / 2;
            CkuvLinearGradient g(r.left(), ym, r.right(), ym);
            g.addStop(0, c1);
            g.addStop(1, c2);
            brush = CkuvBrush(g);
        }
        p->save();
        p->setPen(CkuvPen());
        p->setBrush(brush);
        p->drawRect(r.left(), r.top(), r.width(), r.height());
        p->restore();
        const CkuvRect lr = style->subControlRect(S::ComplexTitleBar, tb, S::SubTitleBarLabel, widget);
        p->setPen(CkuvPen(kuvRoleColor(tb, CkuvPalette::HighlightedText)));
        // The text begins 2 pixels in and the width shrinks by the same 2, so the right edge stays
        // put: left 0 and right 99 give a start of 2 and a width of 98.
        p->drawText(CkuvRectF(lr.left() + 2, lr.top(), lr.right() - lr.left() - 1, lr.bottom() - lr.top() + 1),
                    tb->text, 0x81);
    }
    // This table is not static like the scroll bar's, because the close button's image depends on
    // the flags of this title bar.
    const struct {
        int bit;
        S::StandardPixmap pixmap;
    } buttons[] = {
        {S::SubTitleBarCloseButton,
         (tb->titleBarFlags & 0xff) == 11 ? S::PixmapToolWindowCloseButton : S::PixmapTitleBarCloseButton},
        {S::SubTitleBarShadeButton, S::PixmapTitleBarShadeButton},
        {S::SubTitleBarUnshadeButton, S::PixmapTitleBarUnshadeButton},
    };
    for (const auto &b : buttons) {
        if (!(tb->subControls & b.bit))
            continue;
        const CkuvRect br = style->subControlRect(S::ComplexTitleBar, tb, S::SubControl(b.bit), widget);
        const bool down = tb->activeSubControls & b.bit;
        // The image is requested with an empty rectangle and no state bits, so whether the button
        // is pressed is not passed on to standardPixmap.
        const CkuvStyleOption none = plainOption(tb, CkuvRect(), 0);
        const CkuvImage image = style->standardPixmap(b.pixmap, &none, widget);
        const CkuvStyleOption panel = plainOption(tb, br, down ? O::StateSunken : O::StateRaised);
        // The panel is painted before the image is checked, so a button without a valid image
        // still shows its bevel.
        style->drawPrimitive(S::PrimitivePanelButtonTool, &panel, p, widget);
        if (image.isValid()) {
            // The save and restore pair keeps the shift of a pressed image from moving the buttons
            // painted after it.
            p->save();
            if (down)
                p->translate(style->pixelMetric(S::MetricButtonShiftHorizontal, tb, widget),
                             style->pixelMetric(S::MetricButtonShiftVertical, tb, widget));
            style->drawItemPixmap(p, br, 0x84, image);
            p->restore();
        }
    }
}

} // namespace

void kuvDrawToolButtonArrow(const CkuvStyleOptionToolButton *opt, const CkuvRect &rect, CkuvPainter *p,
                            const CkuvCommonStyle *style, const CkuvWidget *widget)
{
    S::PrimitiveElement pe;
    switch (opt->arrowType) {
    case 1:
        pe = S::PrimitiveIndicatorArrowUp;
        break;
    case 2:
        pe = S::PrimitiveIndicatorArrowDown;
        break;
    case 4:
        pe = S::PrimitiveIndicatorArrowRight;
        break;
    // Types other than 1, 2 and 4 end up here and give the left arrow, so pe is always set.
    default:
        pe = S::PrimitiveIndicatorArrowLeft;
        break;
    }
    // The full state is passed on, so the arrow primitive can tell whether the button is pressed
    // or disabled.
    const CkuvStyleOption arrow = plainOption(opt, rect, opt->state);
    style->drawPrimitive(pe, &arrow, p, widget);
}

// Casts the option to the record that the control needs and hands it to that control's routine. A
// failed cast draws nothing and reports nothing; only a control without a case is logged.
void CkuvCommonStyle::drawComplexControl(ComplexControl cc, const CkuvStyleOptionComplex *opt, CkuvPainter *p,
                                         const CkuvWidget *widget) const
{
    if (!p)
        return;
    switch (cc) {
    case ComplexSpinBox:
        if (auto sb = kuvstyleoption_cast<const CkuvStyleOptionSpinBox *>(opt))
            drawSpinBox(sb, p, this, widget);
        break;
    case ComplexComboBox:
        if (auto cb = kuvstyleoption_cast<const CkuvStyleOptionComboBox *>(opt))
            drawComboBox(cb, p, this, widget);
        break;
    case ComplexScrollBar:
        if (auto sl = kuvstyleoption_cast<const CkuvStyleOptionSlider *>(opt))
            drawScrollBar(sl, p, this, widget);
        break;
    case ComplexSlider:
        // The cast is only a check here, since drawSlider takes the general option and casts it
        // again.
        if (kuvstyleoption_cast<const CkuvStyleOptionSlider *>(opt))
            drawSlider(opt, p, widget);
        break;
    case ComplexToolButton:
        if (auto tb = kuvstyleoption_cast<const CkuvStyleOptionToolButton *>(opt))
            drawToolButton(tb, p, this, widget);
        break;
    case ComplexTitleBar:
        if (auto tb = kuvstyleoption_cast<const CkuvStyleOptionTitleBar *>(opt))
            drawTitleBar(tb, p, this, widget);
        break;
    case ComplexDial:
        if (auto sl = kuvstyleoption_cast<const CkuvStyleOptionSlider *>(opt))
            drawDial(sl, p, widget);
        break;
    default:
        kuvDebug("drawComplexControl control not handled %d", int(cc));
        break;
    }
}

void CkuvCommonStyle::drawArrow(const CkuvStyleOptionToolButton *option, const CkuvRect &rect, CkuvPainter *p,
                                const CkuvWidget *widget) const
{
    kuvDrawToolButtonArrow(option, rect, p, this, widget);
}

// Paints the groove, then the tick marks, then the handle, so that the handle covers the groove.
void CkuvCommonStyle::drawSlider(const CkuvStyleOptionComplex *opt, CkuvPainter *p, const CkuvWidget *widget) const
{
    auto sl = kuvstyleoption_cast<const CkuvStyleOptionSlider *>(opt);
    if (!sl || !p)
        return;
    const bool horizontal = sl->orientation == 1;
    const int t = pixelMetric(MetricSliderControlThickness, sl, widget);
    const int len = pixelMetric(MetricSliderLength, sl, widget);
    const int ticks = sl->tickPosition;
    const CkuvRect groove = subControlRect(ComplexSlider, sl, SubSliderGroove, widget);
    const CkuvRect handle = subControlRect(ComplexSlider, sl, SubSliderHandle, widget);
    const CkuvPen oldPen = p->pen();
    if ((sl->subControls & SubSliderGroove) && groove.isValid()) {
        // The groove moves away from a single row of marks, towards the middle of the pointed
        // handle's body. With t = 16 and len = 11, mid is 8; marks on side 1 make it 9, marks on
        // side 2 make it 7, and with both the shifts cancel out.
        int mid = t / 2;
        if (ticks & 1)
            mid += len / 8;
        if (ticks & 2)
            mid -= len / 8;
        p->setPen(CkuvPen(kuvRoleColor(sl, CkuvPalette::Shadow)));
        if (horizontal) {
            // The panel is 4 pixels thick, from mid - 2 to mid + 1, and the shadow line runs
            // inside it at mid - 1.
            kuvDrawWinPanel(p, groove.left(), groove.top() + mid - 2, groove.width(), 4, sl->palette, true, nullptr);
            p->drawLine(groove.left() + 1, groove.top() + mid - 1, groove.right() - 2, groove.top() + mid - 1);
        } else {
            kuvDrawWinPanel(p, groove.left() + mid - 2, groove.top(), 4, groove.height(), sl->palette, true, nullptr);
            p->drawLine(groove.left() + mid - 1, groove.top() + 1, groove.left() + mid - 1, groove.bottom() - 2);
        }
    }
    if (sl->subControls & SubSliderTickmarks) {
        CkuvStyleOptionSlider copy(*sl);
        copy.subControls = SubSliderTickmarks;
        const int to = pixelMetric(MetricSliderTickmarkOffset, &copy, widget);
        const int tt = pixelMetric(MetricSliderControlThickness, &copy, widget);
        const int tl = pixelMetric(MetricSliderLength, &copy, widget);
        const int avail = pixelMetric(MetricSliderSpaceAvailable, &copy, widget);
        int interval = sl->tickInterval;
        // Without a tick interval the single step is used, unless it spans 2 pixels or fewer,
        // where marks would run together; then the page step takes over.
        if (interval < 1) {
            interval = sl->singleStep;
            if (sliderPositionFromValue(sl->minimum, sl->maximum, interval, avail) -
                    sliderPositionFromValue(sl->minimum, sl->maximum, 0, avail) <=
                2)
                interval = sl->pageStep;
        }
        // A step of zero would divide by zero in the thinning loop below, and a negative one would
        // never reach the end.
        if (interval < 1)
            interval = 1;
        p->setPen(CkuvPen(kuvRoleColor(sl, CkuvPalette::WindowText)));
        // 64-bit steps, and a last value kept inside the int range.
        const int end = int(std::min<long long>((long long)sl->maximum + 1, 0x7fffffff));
        // No more marks than pixels: a wide range with a small step would
        // otherwise take billions of turns to paint one solid band.
        long long step = interval;
        // Doubling keeps the remaining marks on places the finer step also had. From 0 to an end
        // of 1001 with step 1 and 100 pixels, the quotient goes 1001, 500, 250, 125, 62 and stops
        // at step 16. The floor of 1 lets the loop finish even when avail is zero or negative.
        while (((long long)end - sl->minimum) / step > std::max(avail, 1))
            step *= 2;
        // The 64-bit counter can pass the int range on its last step without overflow, while each
        // value cast below is at most end and so fits.
        for (long long v = sl->minimum; v <= end; v += step) {
            // Half the handle's length is added so that a mark lines up with the middle of the
            // handle and not with its edge.
            const int pos = tl / 2 + sliderPositionFromValue(sl->minimum, end, int(v), avail);
            if (horizontal) {
                if (ticks & 1)
                    p->drawLine(pos, 0, pos, to - 2);
                if (ticks & 2)
                    p->drawLine(pos, to + tt + 1, pos, avail + to + tt - 1);
            } else {
                if (ticks & 1)
                    p->drawLine(0, pos, to - 2, pos);
                if (ticks & 2)
                    p->drawLine(to + tt + 1, pos, avail + to + tt - 1, pos);
            }
        }
    }
    p->setPen(oldPen);
    if (sl->subControls & SubSliderHandle)
        drawSliderHandle(sl, handle, p);
    // drawSliderHandle leaves the pen of its last bevel line behind.
    p->setPen(oldPen);
}

void CkuvCommonStyle::drawDial(const CkuvStyleOptionSlider *sl, CkuvPainter *p, const CkuvWidget *widget) const
{
    const CkuvRect &r = sl->rect;
    const int W = r.width(), H = r.height();
    // Everything below, including the antialiasing mode, is undone by the restore at the end.
    p->save();
    p->setAntialiased(CkuvPainter::AntialiasFast);
    const int size = std::min(W, H);
    const double rad = size * 0.5;
    // The circle is centred in the rectangle, with a margin of a sixth of the radius for the
    // notches. A 140 by 100 dial has rad = 50, bx = int(8.33 + 20 + 1) = 29, by = 9 and a diameter
    // of m = 81.
    const int bx = int(rad / 6 + (W - 2 * rad) * 0.5 + 1);
    const int by = int(rad / 6 + (H - 2 * rad) * 0.5 + 1);
    const int m = int(2 * rad - 2 * (rad / 6) - 2);
    bool notches = false;
    if ((sl->subControls & SubDialTickmarks) && sl->tickInterval > 0) {
        // The number of steps is rounded up: 0 to 100 with interval 30 gives 129 / 30 = 4, hence
        // five notches. They are spread evenly over the whole sweep, so the last one stands at its
        // end although 100 is not a multiple of 30.
        const long long ns = ((long long)sl->maximum + sl->tickInterval - 1 - sl->minimum) / sl->tickInterval;
        // A range with no whole notch step, or an absurd count, draws no notches.
        if (ns > 0 && ns <= 100000) {
            notches = true;
            p->setPen(CkuvPen(kuvRoleColor(sl, CkuvPalette::WindowText)));
            const int ir = int(rad);
            // Long notches are a sixth of the radius but at least 4, capped at half the radius for
            // tiny dials: radius 50 gives 8, radius 6 gives 3.
            const int big = std::min(ir / 2, std::max(4, ir / 6));
            const int small = big / 2;
            const double cx = W * 0.5, cy = H * 0.5;
            CkuvVector<CkuvLineF> lines;
            for (long long j = 0; j <= ns; ++j) {
                // Angles run clockwise as j grows. A wrapping dial starts at the bottom, 270
                // degrees, and makes a full turn; otherwise the sweep covers 300 degrees, from 240
                // down to -60.
                const double a = sl->dialWrapping ? 1.5 * kPi - 2 * kPi * j / ns : (8 * kPi - 10 * kPi * j / ns) / 6;
                // The sine is negated because y grows downwards on the painter.
                const double c = std::cos(a), s = -std::sin(a);
                double r0, r1;
                // The first notch and those on a multiple of the page step are long: interval 5
                // with page step 10 makes every second one long. The zero test guards the
                // remainder.
                if (j == 0 || (sl->pageStep != 0 && (j * sl->tickInterval) % sl->pageStep == 0))
                    r0 = rad - big, r1 = rad;
                else
                    r0 = rad - 1 - small, r1 = rad - 1;
                lines.append(CkuvLineF(int(cx + r0 * c), int(cy + r0 * s), int(cx + r1 * c), int(cy + r1 * s)));
            }
            p->drawLines(lines);
        }
    }
    if (sl->state & O::StateEnabled) {
        // The palette role comes from a style hint, so a derived style can recolour the face
        // without redrawing the dial. A disabled dial gets no fill.
        p->setBrush(sl->palette.brush(CkuvPalette::Current, styleHint(Hint62, sl, widget)));
        p->setPen(CkuvPen());
        p->drawEllipse(bx, by, m, m);
        p->setBrush(CkuvBrush());
    }
    p->setPen(CkuvPen(kuvRoleColor(sl, CkuvPalette::Dark)));
    p->drawArc(CkuvRectF(bx, by, m, m), 960, 2880);
    p->setPen(CkuvPen(kuvRoleColor(sl, CkuvPalette::Light)));
    p->drawArc(CkuvRectF(bx, by, m, m), 3840, 2880);

    double a;
    // An empty range would divide by zero below, so the pointer stands straight up.
    if (sl->minimum == sl->maximum) {
        a = kPi / 2;
    } else {
        // The differences are taken in 64 bits, since a range from a large negative to a large
        // positive int would overflow. The angle follows the same formula as the notches: value 50
        // in 0 to 100 gives f = 0.5 and 90 degrees, straight up.
        const double f = double((long long)sl->sliderValue - sl->minimum) / double((long long)sl->maximum - sl->minimum);
        a = sl->dialWrapping ? 1.5 * kPi - 2 * kPi * f : (8 * kPi - 10 * kPi * f) / 6;
    }
    const int plen = std::max(4, size / 12);
    // c is the distance from the centre to the tip, back the distance to the two rear corners.
    // Size 100 gives 50 - 8 - 5 = 37 and 18; size 20 would give 1, so the minimum of 5 and 2
    // applies.
    int c = size / 2 - std::min(plen, size / 4) - 5;
    int back = c / 2;
    if (c <= 4)
        c = 5, back = 2;
    // The added half makes the int casts below round to the nearest pixel instead of cutting off.
    const double pcx = W / 2 + 0.5, pcy = H / 2 + 0.5;
    const CkuvPoint p0(int(pcx + c * std::cos(a)), int(pcy - c * std::sin(a)));
    // The rear corners lie 150 degrees to either side of the tip. Pointing up in a 100 by 100
    // dial, the triangle is (50, 13), (41, 66) and (59, 66).
    const CkuvPoint p1(int(pcx + back * std::cos(a + 5 * kPi / 6)), int(pcy - back * std::sin(a + 5 * kPi / 6)));
    const CkuvPoint p2(int(pcx + back * std::cos(a - 5 * kPi / 6)), int(pcy - back * std::sin(a - 5 * kPi / 6)));
    p->setPen(CkuvPen());
    p->setBrush(sl->palette.brush(CkuvPalette::Current, CkuvPalette::Button));
    const CkuvPoint tri[3] = {p0, p1, p2};
    p->drawPolygon(tri, 3);
    p->setBrush(CkuvBrush());

    const int cx = W / 2, cy = H / 2;
    double g;
    // g is measured from the rounded tip, clockwise with 0 at the left, 90 at the top and 180 at
    // the right; a tip at the lower left gives a negative value. The equal case avoids dividing by
    // zero.
    if (p0.x() == cx)
        g = cy >= p0.y() ? 90 : 270;
    else if (p0.x() < cx)
        g = std::atan(double(cy - p0.y()) / (cx - p0.x())) * 180 / kPi;
    else
        g = 180 - std::atan(double(cy - p0.y()) / (p0.x() - cx)) * 180 / kPi;
    const CkuvRgba light = kuvRoleColor(sl, CkuvPalette::Light);
    const CkuvRgba dark = kuvRoleColor(sl, CkuvPalette::Dark);
    auto edge = [p](const CkuvRgba &col, const CkuvPoint &from, const CkuvPoint &to) {
        p->setPen(CkuvPen(col));
        p->drawLine(from.x(), from.y(), to.x(), to.y());
    };
    if (g != 200) {
        const bool ge0 = g <= 0 || g > 200;
        const bool q1 = g > 0 && g < 45;
        const bool q2 = g >= 45 && g < 135;
        // The edges are lit from the upper left. For a pointer straight up, g = 90, the left edge
        // from p0 to p1 is light, while the right edge and the base are dark.
        edge(ge0 || q1 ? light : dark, p2, p0);
        edge(ge0 ? light : (q1 || q2) ? dark : light, p1, p2);
        edge(ge0 || q1 ? dark : q2 ? light : light, p0, p1);
    }

    if (sl->state & O::StateHasFocus) {
        CkuvStyleOptionFocusRect fr;
        // Only the base fields are copied; the rectangle is replaced below.
        static_cast<CkuvStyleOption &>(fr) = *sl;
        int fx = bx, fy = by, fr2 = bx + m + 3, fb = by + m + 3;
        // With notches the focus frame grows to go round them as well: at size 100 each side moves
        // out by 100 / 12 = 8 pixels, the far sides through 16 - 8.
        if (notches) {
            fx -= size / 12, fy -= size / 12;
            fr2 += size / 6 - size / 12, fb += size / 6 - size / 12;
        }
        fr.rect = CkuvRect::fromCoords(fx - 2, fy - 2, fr2, fb);
        drawPrimitive(PrimitiveFrameFocusRect, &fr, p, widget);
    }
    p->restore();
}

} // namespace Zarvik
