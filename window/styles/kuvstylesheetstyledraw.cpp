// Drawing and measuring under a style sheet: each control's box (background,
// border, padding) and its sub-controls (indicator, handle, groove, chunk,
// tab, pane, buttons, drop-down, page and line areas) come from the sheet
// where a rule gives them; the rest is drawn by the base style with the
// sheet's colours in the option's palette.

#include "window/styles/kuvstylesheetstyle.h"

#include "painting/kuvpainter.h"
#include "window/styles/kuvstyleoption.h"
#include "window/styles/kuvstylesheetstyle_p.h"
#include "window/widgets/core/kuvwidget.h"

namespace Zarvik {

using namespace KuvCss;

namespace {

// Each sheet-aware call asks targetWidget for the widget whose rules count, turns the option's
// state flags into pseudo-class bits with optionState, and fetches the matching folded rule from
// renderRule, for the control itself or for a named part. Without such a widget the call goes on
// to the base style with its arguments unchanged, and the draw calls do the same without an
// option. A part drawn from the sheet usually has its bit cleared in a copy of the option, so the
// base style leaves it out when it draws the rest. Sub-control places and hit tests come straight
// from the base style, so painting and clicking use the same layout.
typedef CkuvStyleOption O;
typedef CkuvBaseStyle S;

// The result is a lookup state for renderRule. An enabled, hovered option without the horizontal
// flag gives Enabled, Hover and Vertical together.
kuint64 optionState(const CkuvStyleOption *o)
{
    const int st = o->state;
    // One bit of this pair is set in each result, so a rule for the disabled state can match
    // without a flag of its own in the option.
    kuint64 s = (st & O::StateEnabled) ? PseudoClass_Enabled : PseudoClass_Disabled;
    if (st & O::StateMouseOver)
        s |= PseudoClass_Hover;
    if (st & O::StateSunken)
        s |= PseudoClass_Pressed;
    // On, off and no-change are read separately. An option with none of the three gets no check
    // state at all, so neither a checked nor an unchecked rule applies to it.
    if (st & O::StateOn)
        s |= PseudoClass_Checked;
    if (st & O::StateOff)
        s |= PseudoClass_Unchecked;
    if (st & O::StateNoChange)
        s |= PseudoClass_Indeterminate;
    if (st & O::StateHasFocus)
        s |= PseudoClass_Focus;
    if (st & O::StateSelected)
        s |= PseudoClass_Selected;
    // A missing horizontal flag counts as vertical, also for controls that have no direction.
    s |= (st & O::StateHorizontal) ? PseudoClass_Horizontal : PseudoClass_Vertical;
    return s;
}

// A rectangle of the rule's width and height (where given) centred in r.
CkuvRect sized(const KuvCssRenderRule &rule, const CkuvRect &r)
{
    // Unset sizes are -1, and both -1 and 0 fall back to the size of r.
    const int w = rule.width > 0 ? rule.width : r.width();
    const int h = rule.height > 0 ? rule.height : r.height();
    // A 13 pixel wide rule in a 20 pixel wide r starts (20 - 13) / 2 = 3 pixels in. A rule larger
    // than r gets a negative offset and sticks out on both sides: 30 in 20 starts at -5.
    return CkuvRect(r.x() + (r.width() - w) / 2, r.y() + (r.height() - h) / 2, w, h);
}

// Centres the image at its own size. An image larger than r overhangs it evenly, since nothing
// here scales or clips it.
void drawRuleImage(const KuvCssRenderRule &rule, CkuvPainter *p, const CkuvRect &r)
{
    if (!rule.image.isValid())
        return;
    p->drawImage(r.x() + (r.width() - rule.image.width()) / 2, r.y() + (r.height() - rule.image.height()) / 2,
                 rule.image);
}

// The rectangle of a control's whole box: option records start one pixel
// inside the widget, a sheet box covers all of it.
CkuvRect boxRect(const CkuvStyleOption *option, const CkuvWidget *w)
{
    // For a 100 by 30 widget this matches the coordinates 1, 1, 99, 29, and the full widget
    // rectangle is used instead. A rectangle that differs in one edge is kept as the caller gave
    // it. The widget must not be null.
    if (option->rect == CkuvRect::fromCoords(1, 1, w->width() - 1, w->height() - 1))
        return w->rect();
    return option->rect;
}

// Copying by the record's own type keeps the fields of derived options such as button text or
// slider range. The caller's option stays untouched.
template <class T>
T withPalette(const T &opt, const KuvCssRenderRule &rule)
{
    T copy(opt);
    rule.applyPalette(&copy.palette);
    return copy;
}

} // namespace

// Returns false with nothing painted when the sheet gives the part no look, which tells the caller
// to let the base style draw it. extraState adds pseudo-class bits to those read from the option.
bool CkuvStyleSheetStyle::drawSubBox(const CkuvWidget *w, const CkuvStyleOption *opt, const char *sub,
                                     const CkuvRect &r, CkuvPainter *p, int extraState) const
{
    const KuvCssRenderRule &rule = renderRule(w, optionState(opt) | kuint64(extraState), sub);
    // A rule with just colours or a size does not count as a look of its own.
    if (!rule.hasDrawable() && !rule.hasImage)
        return false;
    // The rule's width and height can make the box smaller or larger than the r the base style
    // assigned.
    const CkuvRect box = sized(rule, r);
    rule.drawBox(p, box);
    // The image comes after the box, so it lies over the background and is centred inside border
    // and padding.
    drawRuleImage(rule, p, rule.contentsRect(box));
    return true;
}

// ---- pass-through ----

CkuvRect CkuvStyleSheetStyle::itemTextRect(const CkuvFont &font, const CkuvRect &rect, int alignment, bool enabled,
                                           const std::string &text) const
{
    return baseStyle()->itemTextRect(font, rect, alignment, enabled, text);
}

CkuvRect CkuvStyleSheetStyle::itemPixmapRect(const CkuvRect &rect, int alignment, const CkuvImage &image) const
{
    return baseStyle()->itemPixmapRect(rect, alignment, image);
}

// The text colour comes from the palette argument. Sheet colours show up here when the caller
// passes a palette that a rule has already been applied to.
void CkuvStyleSheetStyle::drawItemText(CkuvPainter *painter, const CkuvRect &rect, int alignment,
                                       const CkuvPalette &palette, bool enabled, const std::string &text,
                                       int textRole, bool rotate) const
{
    baseStyle()->drawItemText(painter, rect, alignment, palette, enabled, text, textRole, rotate);
}

void CkuvStyleSheetStyle::drawItemPixmap(CkuvPainter *painter, const CkuvRect &rect, int alignment,
                                         const CkuvImage &image) const
{
    baseStyle()->drawItemPixmap(painter, rect, alignment, image);
}

CkuvPalette CkuvStyleSheetStyle::standardPalette() const { return baseStyle()->standardPalette(); }

// The sheet does not move elements. Where a styled box needs more room, the draw methods cut the
// contents down with contentsRect instead.
CkuvRect CkuvStyleSheetStyle::subElementRect(SubElement element, const CkuvStyleOption *option,
                                             const CkuvWidget *widget) const
{
    return baseStyle()->subElementRect(element, option, widget);
}

CkuvBaseStyle::SubControl CkuvStyleSheetStyle::hitTestComplexControl(ComplexControl control,
                                                                      const CkuvStyleOptionComplex *option,
                                                                      const CkuvPoint &point,
                                                                      const CkuvWidget *widget) const
{
    return baseStyle()->hitTestComplexControl(control, option, point, widget);
}

// drawComplexControl asks the base style for the same rectangles, so a styled part is drawn at the
// place reported here. Changing one without the other would separate the two.
CkuvRect CkuvStyleSheetStyle::subControlRect(ComplexControl control, const CkuvStyleOptionComplex *option,
                                             SubControl subControl, const CkuvWidget *widget) const
{
    return baseStyle()->subControlRect(control, option, subControl, widget);
}

int CkuvStyleSheetStyle::styleHint(StyleHint hint, const CkuvStyleOption *option, const CkuvWidget *widget,
                                   CkuvStyleHintReturn *returnData) const
{
    return baseStyle()->styleHint(hint, option, widget, returnData);
}

CkuvImage CkuvStyleSheetStyle::standardPixmap(StandardPixmap pixmap, const CkuvStyleOption *option,
                                              const CkuvWidget *widget) const
{
    return baseStyle()->standardPixmap(pixmap, option, widget);
}

CkuvImage CkuvStyleSheetStyle::generatedIconPixmap(CkuvIcon::Mode iconMode, const CkuvImage &image,
                                                   const CkuvStyleOption *option) const
{
    return baseStyle()->generatedIconPixmap(iconMode, image, option);
}

// ---- metrics ----

int CkuvStyleSheetStyle::pixelMetric(PixelMetric metric, const CkuvStyleOption *option,
                                     const CkuvWidget *widget) const
{
    // Rules are looked up for w, while the fallback at the end still passes the caller's own
    // widget to the base style.
    const CkuvWidget *w = targetWidget(widget);
    if (w) {
        // Without an option the enabled state stands alone, with no orientation bit, so rules
        // limited to horizontal or vertical are not asked for.
        const kuint64 state = option ? optionState(option) : kuint64(PseudoClass_Enabled);
        switch (metric) {
        case MetricDefaultFrameWidth: {
            const KuvCssRenderRule &r = renderRule(w, state);
            // A rule with a background alone also answers here, and gives 0 instead of the base
            // style's frame width.
            if (r.hasDrawable() || r.hasBox) {
                // The metric is a single number, so the top edge supplies it: margin 2, border 1
                // and padding 3 give 6.
                return r.margins[0] + r.edgeWidth(0) + r.paddings[0];
            }
            break;
        }
        case MetricIndicatorWidth:
        case MetricExclusiveIndicatorWidth: {
            const KuvCssRenderRule &r = renderRule(w, state, "indicator");
            // A width of 0 or -1 leaves the switch and takes the base style's indicator size.
            // Width and height are decided separately, so a sheet may set one of them.
            if (r.width > 0)
                return r.width;
            break;
        }
        case MetricIndicatorHeight:
        case MetricExclusiveIndicatorHeight: {
            const KuvCssRenderRule &r = renderRule(w, state, "indicator");
            if (r.height > 0)
                return r.height;
            break;
        }
        case MetricSplitterWidth: {
            // The widget may be the splitter itself or a direct child such as its handle. The rule
            // belongs to the splitter in both cases.
            const CkuvWidget *sp = w->inherits("CkuvSplitter") ? w : w->parentWidget();
            if (sp && sp->inherits("CkuvSplitter")) {
                const KuvCssRenderRule &r = renderRule(sp, state, "handle");
                // Either property can give the thickness of the handle, and width wins when both
                // are set.
                const int extent = r.width > 0 ? r.width : r.height;
                if (extent > 0)
                    return extent;
            }
            break;
        }
        case MetricSliderLength: {
            const KuvCssRenderRule &r = renderRule(w, state, "handle");
            // The length runs along the slider, so it is the width of a horizontal handle and the
            // height of a vertical one. Without an option the height is used.
            const int len = option && (option->state & O::StateHorizontal) ? r.width : r.height;
            if (len > 0)
                return len;
            break;
        }
        default: break;
        }
    }
    return baseStyle()->pixelMetric(metric, option, widget);
}

CkuvSize CkuvStyleSheetStyle::sizeFromContents(ContentsType type, const CkuvStyleOption *option,
                                               const CkuvSize &contentsSize, const CkuvWidget *widget) const
{
    // The base size is the starting point and stays the answer for contents without a matching box
    // or minimum.
    CkuvSize s = baseStyle()->sizeFromContents(type, option, contentsSize, widget);
    const CkuvWidget *w = targetWidget(widget);
    if (!w)
        return s;
    const KuvCssRenderRule &r = renderRule(w, option ? optionState(option) : kuint64(PseudoClass_Enabled));
    // A button with just a background keeps the base size, since a background takes no room of its
    // own.
    if (type == ContentsPushButton && (r.hasBorder || r.hasBorderImage || r.hasBox)) {
        // The box's total thickness is measured by taking the contents out of a large trial
        // rectangle. With border 1 and padding 5 on each side the inner width is 988, so 12 is
        // added and contents 40 wide need 52. This replaces the base style's own button margins
        // rather than adding to them.
        const CkuvRect outer(0, 0, 1000, 1000);
        const CkuvRect inner = r.contentsRect(outer);
        s = CkuvSize(contentsSize.width() + 1000 - inner.width(), contentsSize.height() + 1000 - inner.height());
    }
    // Minimum sizes come last, so they also hold for the button size worked out above. An unset
    // minimum of -1 changes nothing.
    if (r.minWidth > s.width())
        s = CkuvSize(r.minWidth, s.height());
    if (r.minHeight > s.height())
        s = CkuvSize(s.width(), r.minHeight);
    return s;
}

// ---- drawing ----

void CkuvStyleSheetStyle::drawPrimitive(PrimitiveElement element, const CkuvStyleOption *option,
                                        CkuvPainter *painter, const CkuvWidget *widget) const
{
    const CkuvWidget *w = targetWidget(widget);
    if (!w || !option) {
        baseStyle()->drawPrimitive(element, option, painter, widget);
        return;
    }
    const KuvCssRenderRule &rule = renderRule(w, optionState(option));
    // The line edit of a spin box or combo box lies inside its owner's box.
    const CkuvWidget *owner = w->parentWidget();
    if ((element == PrimitivePanelLineEdit || element == PrimitiveFrameLineEdit) && owner
        && (owner->inherits("CkuvAbstractSpinBox") || owner->inherits("CkuvComboBox"))) {
        // The whole primitive is left to the base style here, otherwise the inner edit would paint
        // a second box over that of its owner.
        baseStyle()->drawPrimitive(element, option, painter, widget);
        return;
    }
    switch (element) {
    case PrimitivePanelButtonCommand:
    case PrimitivePanelButtonBevel:
        // Without a background, border or border image the case breaks out, and the base style
        // draws the panel with the rule's colours.
        if (rule.hasDrawable()) {
            rule.drawBox(painter, boxRect(option, w));
            return;
        }
        break;
    case PrimitiveFrame:
        if (rule.hasDrawable()) {
            // The box covers the whole widget, whatever rectangle the option carries.
            rule.drawBox(painter, w->rect());
            return;
        }
        break;
    case PrimitiveFrameLineEdit:
        // The line edit's panel case draws the border together with the background, so drawing a
        // frame as well would double it.
        if (rule.hasDrawable())
            return;
        break;
    case PrimitivePanelLineEdit:
        if (rule.hasDrawable()) {
            rule.drawBox(painter, w->rect());
            return;
        }
        break;
    case PrimitiveFrameTabWidget:
        if (drawSubBox(w, option, "pane", option->rect, painter))
            return;
        break;
    case PrimitiveIndicatorCheckBox:
    case PrimitiveIndicatorRadioButton: {
        // This lookup uses the same state and part name as drawSubBox does with no extra state, so
        // ind describes the box painted just below.
        const KuvCssRenderRule &ind = renderRule(w, optionState(option), "indicator");
        if (!drawSubBox(w, option, "indicator", option->rect, painter))
            break;
        // A sheet box without an image still shows the state: a check mark,
        // a bar for the partial state, or a dot.
        if (ind.hasImage || !(option->state & (O::StateOn | O::StateNoChange)))
            return;
        // Repeats the sizing of drawSubBox, so that the mark sits inside the border and padding of
        // the box just painted.
        const CkuvRect box = ind.contentsRect(sized(ind, option->rect));
        // The mark takes the indicator rule's own colour when there is one, else the text colour
        // of the option.
        const CkuvBrush mark = ind.hasPalette && ind.foreground.isValid()
                                   ? ind.foreground
                                   : option->palette.brush(CkuvPalette::Current, CkuvPalette::Text);
        // Pen and brush change below, and the restore after the mark keeps them from reaching
        // later drawing.
        painter->save();
        if (element == PrimitiveIndicatorRadioButton) {
            painter->setPen(CkuvPen(KUV::NoLine));
            painter->setBrush(mark);
            // The dot is half the shorter side. A 14 by 14 box gives a diameter of 7, placed 3.5
            // in from the left and top.
            const double d = box.width() < box.height() ? box.width() / 2.0 : box.height() / 2.0;
            painter->drawEllipse(box.x() + (box.width() - d) / 2, box.y() + (box.height() - d) / 2, d, d);
        } else if (option->state & O::StateNoChange) {
            painter->setPen(CkuvPen(KUV::NoLine));
            painter->setBrush(mark);
            // The bar is 2 pixels high and stops 2 pixels short of each side: in a 14 by 14 box it
            // is 10 wide and starts 6 down.
            painter->drawRect(box.x() + 2, box.y() + box.height() / 2 - 1, box.width() - 4, 2);
        } else {
            // The tick is two separate strokes that meet at one point, and the round caps close
            // the corner between them.
            painter->setPen(CkuvPen(mark, 2.0, KUV::SolidLine, KUV::RoundCap, KUV::RoundJoin));
            const double x = box.x(), y = box.y(), bw = box.width(), bh = box.height();
            // The points are fractions of the box, so the tick scales with it. In a 10 by 10 box
            // it runs from (2, 5.5) down to (4.2, 7.8) and up to (8.2, 2.5).
            painter->drawLine(x + bw * 0.2, y + bh * 0.55, x + bw * 0.42, y + bh * 0.78);
            painter->drawLine(x + bw * 0.42, y + bh * 0.78, x + bw * 0.82, y + bh * 0.25);
        }
        painter->restore();
        return;
    }
    default: break;
    }
    if (rule.hasPalette || rule.hasBackground) {
        CkuvStyleOption copy(*option);
        rule.applyPalette(&copy.palette);
        baseStyle()->drawPrimitive(element, &copy, painter, widget);
        return;
    }
    baseStyle()->drawPrimitive(element, option, painter, widget);
}

void CkuvStyleSheetStyle::drawControl(ControlElement element, const CkuvStyleOption *option, CkuvPainter *painter,
                                      const CkuvWidget *widget) const
{
    CkuvBaseStyle *base = baseStyle();
    const CkuvWidget *w = targetWidget(widget);
    if (!w || !option) {
        base->drawControl(element, option, painter, widget);
        return;
    }
    const KuvCssRenderRule &rule = renderRule(w, optionState(option));
    // Switching on the int value lets the plain number 29 below stand beside the named elements.
    switch (int(element)) {
    case ControlPushButton:
        // The cast yields null when the option is not a button record. Such a call breaks out and
        // is passed on at the end of the method.
        if (auto btn = kuvstyleoption_cast<const CkuvStyleOptionButton *>(option)) {
            CkuvStyleOptionButton copy = withPalette(*btn, rule);
            if (!rule.hasDrawable()) {
                base->drawControl(element, &copy, painter, widget);
                return;
            }
            const CkuvRect box = boxRect(option, w);
            rule.drawBox(painter, box);
            // The label is laid out inside margins, border and padding. The base style is then
            // asked for the label alone, since the bevel has been painted already.
            copy.rect = rule.contentsRect(box);
            base->drawControl(ControlPushButtonLabel, &copy, painter, widget);
            return;
        }
        break;
    case ControlPushButtonBevel:
        if (rule.hasDrawable()) {
            rule.drawBox(painter, boxRect(option, w));
            return;
        }
        break;
    case ControlCheckBox:
    case ControlRadioButton:
        if (auto btn = kuvstyleoption_cast<const CkuvStyleOptionButton *>(option)) {
            const bool check = element == ControlCheckBox;
            CkuvStyleOptionButton copy = withPalette(*btn, rule);
            // Both rectangles are computed from the original record, because the rectangle of the
            // copy is overwritten between the two steps.
            copy.rect = base->subElementRect(check ? ElementCheckBoxIndicator : ElementRadioButtonIndicator, btn, w);
            // The indicator goes through this style's own drawPrimitive so that the indicator rule
            // applies. Calling the base style here would bypass it.
            drawPrimitive(check ? PrimitiveIndicatorCheckBox : PrimitiveIndicatorRadioButton, &copy, painter, w);
            copy.rect = base->subElementRect(check ? ElementCheckBoxContents : ElementRadioButtonContents, btn, w);
            base->drawControl(check ? ControlCheckBoxLabel : ControlRadioButtonLabel, &copy, painter, widget);
            return;
        }
        break;
    case ControlProgressBar:
        if (auto pb = kuvstyleoption_cast<const CkuvStyleOptionProgressBar *>(option)) {
            const auto pb2 = kuvstyleoption_cast<const CkuvStyleOptionProgressBarV2 *>(option);
            CkuvStyleOptionProgressBarV2 copy;
            // An older record fills the shared fields and leaves the newer ones at their defaults.
            // A V2 record then replaces the whole copy, orientation included.
            static_cast<CkuvStyleOptionProgressBar &>(copy) = *pb;
            if (pb2)
                copy = *pb2;
            rule.applyPalette(&copy.palette);
            // The rule's text colour also goes into the highlighted text role of every colour
            // group, so a label drawn with that role keeps the sheet's colour.
            if (rule.hasPalette && rule.foreground.isValid())
                for (int g = 0; g < CkuvPalette::NColorGroups; ++g)
                    copy.palette.setBrush(g, CkuvPalette::HighlightedText, rule.foreground);
            CkuvRect contents = base->subElementRect(ElementProgressBarContents, pb, widget);
            // A sheet box takes the place of the base groove, and the area to fill becomes the
            // inside of that box.
            if (rule.hasDrawable()) {
                rule.drawBox(painter, boxRect(option, w));
                contents = rule.contentsRect(boxRect(option, w));
            } else {
                copy.rect = base->subElementRect(ElementProgressBarGroove, pb, widget);
                base->drawControl(ControlProgressBarGroove, &copy, painter, widget);
            }
            const KuvCssRenderRule &chunk = renderRule(w, optionState(option), "chunk");
            if (chunk.hasDrawable()) {
                // The differences are widened first, since a range from -2000000000 to 2000000000
                // spans more than an int can hold.
                const long long span = (long long)pb->maximum - pb->minimum;
                const long long done = (long long)pb->progress - pb->minimum;
                // The filled share is held between 0 and 1. An empty or reversed range counts as
                // full. Progress 50 in 0 to 200 gives 0.25, which fills 25 pixels of a 100 pixel
                // wide area.
                const double f = span <= 0 ? 1.0 : done <= 0 ? 0.0 : done >= span ? 1.0 : double(done) / double(span);
                CkuvRect c = contents;
                if (copy.orientation == 2) {
                    // This direction fills from the bottom up. With height 100 and a share of 0.25
                    // the chunk is 25 high and starts 75 below the top.
                    const int h = int(c.height() * f);
                    c = CkuvRect(c.x(), c.bottom() + 1 - h, c.width(), h);
                } else {
                    c = CkuvRect(c.x(), c.y(), int(c.width() * f), c.height());
                }
                // The size is cut to whole pixels, so a very small share can come out as 0. The
                // chunk is then skipped, border and all.
                if (c.width() > 0 && c.height() > 0)
                    chunk.drawBox(painter, c);
            } else {
                copy.rect = contents;
                base->drawControl(ControlProgressBarContents, &copy, painter, widget);
            }
            // The label follows the chunk so that the text lies on top, and it gets the full inner
            // area rather than the filled part.
            if (pb->textVisible) {
                copy.rect = rule.hasDrawable() ? rule.contentsRect(boxRect(option, w))
                                               : base->subElementRect(ElementProgressBarLabel, pb, widget);
                base->drawControl(ControlProgressBarLabel, &copy, painter, widget);
            }
            return;
        }
        break;
    case ControlTabBarTab:
    case ControlTabBarTabShape:
        if (auto tab = kuvstyleoption_cast<const CkuvStyleOptionTab *>(option)) {
            const KuvCssRenderRule &tr = renderRule(w, optionState(option), "tab");
            CkuvStyleOptionTab copy = withPalette(*tab, rule);
            // The tab rule is applied after the control's own rule, so its colours win where both
            // set one.
            tr.applyPalette(&copy.palette);
            if (tr.hasDrawable())
                tr.drawBox(painter, option->rect);
            else
                base->drawControl(ControlTabBarTabShape, &copy, painter, widget);
            // A call for the whole tab adds the label, while a call for the shape stops after the
            // background.
            if (element == ControlTabBarTab)
                base->drawControl(ControlTabBarTabLabel, &copy, painter, widget);
            return;
        }
        break;
    case ControlTabBarTabLabel:
        if (auto tab = kuvstyleoption_cast<const CkuvStyleOptionTab *>(option)) {
            CkuvStyleOptionTab copy = withPalette(*tab, rule);
            // The same order of the two rules as for the whole tab, so a label drawn by itself
            // gets the same colours.
            renderRule(w, optionState(option), "tab").applyPalette(&copy.palette);
            base->drawControl(element, &copy, painter, widget);
            return;
        }
        break;
    case 29: {
        // A splitter handle: the splitter's ::handle rule.
        const CkuvWidget *splitter = w->inherits("CkuvSplitter") ? w : w->parentWidget();
        // The rule is looked up on the splitter, while the state and rectangle come from the
        // handle's option.
        if (splitter && splitter->inherits("CkuvSplitter") && drawSubBox(splitter, option, "handle", option->rect,
                                                                          painter))
            return;
        break;
    }
    default: break;
    }
    // Reached by elements without a case and by those whose case broke out. The colours go into a
    // copy, so the caller's option is unchanged.
    if (rule.hasPalette || rule.hasBackground) {
        CkuvStyleOption copy(*option);
        rule.applyPalette(&copy.palette);
        // The record's own fields matter to the base; only plain records are copied.
        if (option->type == CkuvStyleOption::OptionDefault) {
            base->drawControl(element, &copy, painter, widget);
            return;
        }
    }
    base->drawControl(element, option, painter, widget);
}

void CkuvStyleSheetStyle::drawComplexControl(ComplexControl control, const CkuvStyleOptionComplex *option,
                                             CkuvPainter *painter, const CkuvWidget *widget) const
{
    CkuvBaseStyle *base = baseStyle();
    const CkuvWidget *w = targetWidget(widget);
    if (!w || !option) {
        base->drawComplexControl(control, option, painter, widget);
        return;
    }
    const kuint64 state = optionState(option);
    const KuvCssRenderRule &rule = renderRule(w, state);
    auto partState = [option](int bit) {
        int extra = 0;
        if (option->activeSubControls & bit) {
            if (option->state & O::StateSunken)
                extra |= int(PseudoClass_Pressed);
            if (option->state & O::StateMouseOver)
                extra |= int(PseudoClass_Hover);
        }
        return extra;
    };
    switch (control) {
    case ComplexSlider:
        if (auto sl = kuvstyleoption_cast<const CkuvStyleOptionSlider *>(option)) {
            CkuvStyleOptionSlider copy = withPalette(*sl, rule);
            const bool horizontal = option->state & O::StateHorizontal;
            const KuvCssRenderRule &groove = renderRule(w, state, "groove");
            if (groove.hasDrawable()) {
                const CkuvRect r = boxRect(option, w);
                // A groove without a thickness gets a third of the slider: 24 pixels high gives 8,
                // centred 8 from the top. Along the slider it takes the full length.
                const int t = horizontal ? (groove.height > 0 ? groove.height : r.height() / 3)
                                         : (groove.width > 0 ? groove.width : r.width() / 3);
                const CkuvRect g = horizontal ? CkuvRect(r.x(), r.y() + (r.height() - t) / 2, r.width(), t)
                                              : CkuvRect(r.x() + (r.width() - t) / 2, r.y(), t, r.height());
                groove.drawBox(painter, g);
                // Clearing the bit keeps the base style from painting its own groove over the
                // sheet's.
                copy.subControls &= ~SubSliderGroove;
            }
            const KuvCssRenderRule &handle =
                renderRule(w, state | kuint64(partState(SubSliderHandle)), "handle");
            // The handle is taken out before the base call but drawn after it, so that it ends up
            // above whatever the base style still draws.
            if (handle.hasDrawable())
                copy.subControls &= ~SubSliderHandle;
            if (copy.subControls)
                base->drawComplexControl(control, &copy, painter, widget);
            // The original record gives the handle's place. The rule's own width and height are
            // not applied here; they act through the slider length in pixelMetric.
            if (handle.hasDrawable())
                handle.drawBox(painter, base->subControlRect(control, sl, SubSliderHandle, widget));
            return;
        }
        break;
    case ComplexScrollBar:
        if (auto sl = kuvstyleoption_cast<const CkuvStyleOptionSlider *>(option)) {
            CkuvStyleOptionSlider copy = withPalette(*sl, rule);
            if (rule.hasDrawable()) {
                rule.drawBox(painter, boxRect(option, w));
                // The control's box stands in for the groove and both page areas, so the base
                // style skips them even when they have no rule of their own.
                copy.subControls &= ~(SubScrollBarAddPage | SubScrollBarSubPage | SubScrollBarGroove);
            }
            static const struct {
                int bit;
                const char *name;
            } parts[] = {{SubScrollBarAddPage, "add-page"}, {SubScrollBarSubPage, "sub-page"},
                         {SubScrollBarAddLine, "add-line"}, {SubScrollBarSubLine, "sub-line"},
                         {SubScrollBarSlider, "handle"}};
            // A first pass collects the parts the sheet can draw. The base style can then be
            // called once for all the others, after the styled pages and buttons and before the
            // handle.
            int drawn = 0;
            for (const auto &part : parts) {
                // Parts the caller did not ask for are left out of both passes.
                if (!(sl->subControls & part.bit))
                    continue;
                const KuvCssRenderRule &pr = renderRule(w, state | kuint64(partState(part.bit)), part.name);
                if (pr.hasDrawable() || pr.hasImage)
                    drawn |= part.bit;
            }
            copy.subControls &= ~drawn;
            for (const auto &part : parts) {
                // The handle is held back until after the base call, so that neither a page area
                // nor the base drawing covers it.
                if (!(drawn & part.bit) || part.bit == SubScrollBarSlider)
                    continue;
                const CkuvRect r = base->subControlRect(control, sl, SubControl(part.bit), widget);
                drawSubBox(w, option, part.name, r, painter, partState(part.bit));
                // A styled line button has no base drawing beneath it, so its arrow is asked for
                // separately and points along the bar's direction.
                if (part.bit == SubScrollBarAddLine || part.bit == SubScrollBarSubLine) {
                    const bool add = part.bit == SubScrollBarAddLine;
                    const bool horizontal = option->state & O::StateHorizontal;
                    const PrimitiveElement arrow = horizontal ? (add ? PrimitiveIndicatorArrowRight
                                                                     : PrimitiveIndicatorArrowLeft)
                                                              : (add ? PrimitiveIndicatorArrowDown
                                                                     : PrimitiveIndicatorArrowUp);
                    // Just the common part of the record is copied, which still carries the state
                    // and the palette with the sheet's colours.
                    CkuvStyleOption a(*static_cast<const CkuvStyleOption *>(&copy));
                    // The arrow is kept 2 pixels clear of each edge, so a 17 by 17 button leaves
                    // it 13 by 13.
                    a.rect = r.adjusted(2, 2, -2, -2);
                    base->drawPrimitive(arrow, &a, painter, widget);
                }
            }
            if (copy.subControls)
                base->drawComplexControl(control, &copy, painter, widget);
            if (drawn & SubScrollBarSlider)
                drawSubBox(w, option, "handle", base->subControlRect(control, sl, SubScrollBarSlider, widget),
                           painter, partState(SubScrollBarSlider));
            return;
        }
        break;
    case ComplexSpinBox:
        if (auto sb = kuvstyleoption_cast<const CkuvStyleOptionSpinBox *>(option)) {
            CkuvStyleOptionSpinBox copy = withPalette(*sb, rule);
            if (rule.hasDrawable()) {
                rule.drawBox(painter, boxRect(option, w));
                // The frame is part of the box just drawn. The other sub-controls stay set until
                // their own rules are checked.
                copy.subControls &= ~SubSpinBoxFrame;
            }
            static const struct {
                int bit;
                const char *name;
                PrimitiveElement arrow;
            } buttons[] = {{SubSpinBoxUp, "up-button", PrimitiveIndicatorSpinUp},
                           {SubSpinBoxDown, "down-button", PrimitiveIndicatorSpinDown}};
            for (const auto &b : buttons) {
                if (!(sb->subControls & b.bit))
                    continue;
                const CkuvRect r = base->subControlRect(control, sb, SubControl(b.bit), widget);
                // A button without a sheet look keeps its bit, so the base style draws it complete
                // with its arrow.
                if (!drawSubBox(w, option, b.name, r, painter, partState(b.bit)))
                    continue;
                copy.subControls &= ~b.bit;
                CkuvStyleOption a(*static_cast<const CkuvStyleOption *>(&copy));
                // Leaves 3 pixels on the left and 4 on the right and keeps the full height: a 16
                // pixel wide button gives an arrow area 9 wide.
                a.rect = r.adjusted(3, 0, -4, 0);
                // A direction that cannot step further shows a disabled arrow. The sub-control bit
                // is tested directly against stepEnabled, so the two sets of values must continue
                // to match.
                if (!(sb->stepEnabled & b.bit))
                    a.state &= ~O::StateEnabled;
                base->drawPrimitive(b.arrow, &a, painter, widget);
            }
            if (copy.subControls)
                base->drawComplexControl(control, &copy, painter, widget);
            return;
        }
        break;
    case ComplexComboBox:
        if (auto cb = kuvstyleoption_cast<const CkuvStyleOptionComboBox *>(option)) {
            CkuvStyleOptionComboBox copy = withPalette(*cb, rule);
            const KuvCssRenderRule &drop = renderRule(w, state | kuint64(partState(SubComboBoxArrow)), "drop-down");
            // With neither a box nor a drop-down look the base style draws the whole control, and
            // the sheet adds its colours.
            if (!rule.hasDrawable() && !drop.hasDrawable()) {
                base->drawComplexControl(control, &copy, painter, widget);
                return;
            }
            // When just the drop-down is styled, the base style draws the full combo box first and
            // the drop-down box is then laid over its arrow area.
            if (rule.hasDrawable())
                rule.drawBox(painter, boxRect(option, w));
            else
                base->drawComplexControl(control, &copy, painter, widget);
            const CkuvRect ar = base->subControlRect(control, cb, SubComboBoxArrow, widget);
            if (drop.hasDrawable())
                drop.drawBox(painter, ar);
            CkuvStyleOption a(*static_cast<const CkuvStyleOption *>(&copy));
            a.rect = ar.adjusted(2, 2, -2, -2);
            // The arrow comes last on every path that gets here, since a box drawn before may have
            // covered it or taken its place.
            base->drawPrimitive(PrimitiveIndicatorArrowDown, &a, painter, widget);
            return;
        }
        break;
    default: break;
    }
    // Controls without a case, and records of another type, go on with the original option and
    // without the sheet's colours.
    base->drawComplexControl(control, option, painter, widget);
}

} // namespace Zarvik
