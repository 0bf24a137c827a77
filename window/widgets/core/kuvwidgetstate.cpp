// The state a widget inherits from its parent: palette, font, layout
// direction, enabled and updates-enabled state, and style. A change re-resolves
// every non-window child in turn; windows resolve against the application
// only. Each widget hears of its own change through the change event.

#include "kernel/kuvapplicationplus.h"
#include "window/kuvapplication.h"
#include "window/styles/kuvstylesheetstyle.h"
#include "window/widgets/core/kuvwidget.h"
#include "window/widgets/core/kuvwidget_p.h"

namespace Zarvik {

namespace {

// Switches an inherited "off" state (`state`, set explicitly as `own`):
// on only when the parent is not off. Answers whether it changed.
bool switchInherited(CkuvWidget *m, int state, bool on)
{
    // Switching on changes nothing for a non-window whose parent still carries the attribute, nor
    // for a widget that does not carry it itself. A window skips the parent test, so it can be
    // switched on under a parent that is off.
    if (on) {
        CkuvWidget *p = m->parentWidget();
        if ((!m->isWindow() && p && p->testAttribute(state)) || !m->testAttribute(state))
            return false;
    } else if (m->testAttribute(state)) {
        return false;
    }
    // The attribute records the off state, so it is stored inverted.
    m->setAttribute(state, !on);
    return true;
}

// Passes the switch on to the children that follow it, child windows
// included (a disabled window disables its dialogs too).
void passInherited(CkuvWidget *m, int state, int own, bool on, void (CkuvWidgetPrivate::*apply)(bool))
{
    // The two directions test different attributes. Switching on passes by a child that was
    // switched off by its own call, since that wish outlives the parent's. Switching off passes by
    // a child that is off already. `apply` is the setter that called this function, so the walk
    // goes down the tree through it.
    kuvForEachChildWidget(m, [=](CkuvWidget *c) {
        if (on ? !c->testAttribute(own) : !c->testAttribute(state))
            (c->d_func()->*apply)(on);
    });
}

CkuvStyleSheetStyle *asSheet(CkuvBaseStyle *s)
{
    // Callers pass null for a widget without a style of its own and rely on getting null back. The
    // test has to come first because static_cast checks nothing.
    return CkuvStyleSheetStyle::isStyleSheetStyle(s) ? static_cast<CkuvStyleSheetStyle *>(s) : nullptr;
}

// A child that does not start an inheritance root of its own.
bool inheritsFromParent(const CkuvWidget *w)
{
    // WA_StyleSheet cuts the chain: the palette and font of such a widget resolve against the
    // application's values, not the parent's.
    return !w->isWindow() && w->parentWidget() && !w->testAttribute(KUV::WA_StyleSheet);
}
} // namespace

// ---- palette ----

const CkuvPalette &CkuvWidget::palette() const
{
    // Even this const call writes to the stored palette, because the colour group is set afresh
    // from the widget's state each time. Disabled wins over visibility, and a hidden widget counts
    // as Active. The caller gets a reference to the stored palette, so a later call can change the
    // group under a reference that was kept.
    CkuvPalette &p = const_cast<CkuvWidgetPrivate *>(d_func())->data.pal;
    if (!isEnabled())
        p.setCurrentColorGroup(CkuvPalette::Disabled);
    else if (isVisible())
        p.setCurrentColorGroup(isActiveWindow() ? CkuvPalette::Active : CkuvPalette::Inactive);
    else
        p.setCurrentColorGroup(CkuvPalette::Active);
    return p;
}

// Gives the palette the widget would have with nothing set on it. If the application has no
// special palette for this widget, the parent's is taken whole. Otherwise the special one keeps
// its set entries and the parent fills the rest.
CkuvPalette kuv_naturalWidgetPalette(const CkuvWidget *w)
{
    CkuvPalette natural = CkuvApplication::palette(w);
    if (inheritsFromParent(w)) {
        const CkuvPalette &parent = w->parentWidget()->palette();
        natural = natural.isCopyOf(CkuvApplication::palette()) ? parent : natural.resolve(parent);
    }
    // With the mask cleared, no inherited entry counts as set by the widget itself.
    natural.setResolveMask(0);
    return natural;
}

void CkuvWidget::setPalette(const CkuvPalette &palette)
{
    // Only entries in the caller's mask become the widget's own; the natural palette fills the
    // others. A palette with an empty mask therefore puts the widget back to plain inheritance.
    setAttribute(KUV::WA_SetPalette, palette.resolveMask() != 0);
    d_func()->setPalette(palette.resolve(kuv_naturalWidgetPalette(this)));
}

void CkuvWidgetPrivate::setPalette(const CkuvPalette &palette)
{
    KUV_M(CkuvWidget);
    // The masks are compared too, since palettes with equal colours can differ in which entries
    // count as set, and that decides what a later resolve keeps. Returning here also spares the
    // whole subtree.
    if (data.pal == palette && data.pal.resolveMask() == palette.resolveMask())
        return;
    data.pal = palette;
    // A handler of the event may delete the widget, and the children must not be read from it
    // after that.
    CkuvPointer<CkuvObject> guard(m);
    kuvSendTo(m, CkuvEvent::PaletteChange);
    if (guard.isNull())
        return;
    kuvForEachChildWidget(m, [](CkuvWidget *c) {
        if (!c->isWindow())
            c->d_func()->resolvePalette();
    });
}

void CkuvWidgetPrivate::resolvePalette()
{
    // Entries in the stored mask stay and the rest come afresh from the parent. setPalette() then
    // calls this method on the children, so the two carry a change down the tree between them.
    setPalette(data.pal.resolve(kuv_naturalWidgetPalette(mm_func())));
}

void CkuvWidgetPrivate::propagatePaletteChange()
{
    // A role change alters no colour, so setPalette() would find equal palettes and send nothing.
    // The role setters come here to have the event sent regardless.
    KUV_M(CkuvWidget);
    CkuvPointer<CkuvObject> guard(m);
    kuvSendTo(m, CkuvEvent::PaletteChange);
    if (guard.isNull())
        return;
    kuvForEachChildWidget(m, [](CkuvWidget *c) {
        if (!c->isWindow() && !c->testAttribute(KUV::WA_StyleSheet))
            c->d_func()->resolvePalette();
    });
}

int CkuvWidget::backgroundRole() const
{
    // NColorRoles marks a widget without a role of its own. The walk includes the first window or
    // subwindow it meets but does not go past it.
    for (const CkuvWidget *w = this; w; w = w->parentWidget()) {
        if (w->d_func()->bg_role != CkuvPalette::NColorRoles)
            return w->d_func()->bg_role;
        if (w->isWindow() || w->windowType() == KUV::SubWindow)
            break;
    }
    return CkuvPalette::Window;
}

void CkuvWidget::setBackgroundRole(int role)
{
    KUV_D(CkuvWidget);
    // Any value out of range, such as -1, is stored as NColorRoles and so makes the widget inherit
    // its role again.
    d->bg_role = kuint8(role >= 0 && role < CkuvPalette::NColorRoles ? role : CkuvPalette::NColorRoles);
    d->propagatePaletteChange();
}

int CkuvWidget::foregroundRole() const
{
    const int own = d_func()->fg_role;
    if (own != CkuvPalette::NColorRoles)
        return own;
    // With no role of its own the foreground is paired with the background role, which may itself
    // be inherited: under a parent with the role Highlight the answer is HighlightedText.
    switch (backgroundRole()) {
    case CkuvPalette::Button: return CkuvPalette::ButtonText;
    case CkuvPalette::Dark:
    case CkuvPalette::Shadow: return CkuvPalette::Light;
    case CkuvPalette::Base: return CkuvPalette::Text;
    case CkuvPalette::Highlight: return CkuvPalette::HighlightedText;
    default: return CkuvPalette::WindowText;
    }
}

void CkuvWidget::setForegroundRole(int role)
{
    KUV_D(CkuvWidget);
    d->fg_role = kuint8(role >= 0 && role < CkuvPalette::NColorRoles ? role : CkuvPalette::NColorRoles);
    d->propagatePaletteChange();
}

// ---- font ----

const CkuvFont &CkuvWidget::font() const { return d_func()->data.fnt; }

void CkuvWidget::setFont(const CkuvFont &font)
{
    KUV_D(CkuvWidget);
    // The sheet style gets the caller's font first, because the private setFont() ends up calling
    // updateStyleSheetFont() on the same sheet.
    if (CkuvStyleSheetStyle *sheet = asSheet(d->extra ? d->extra->style : nullptr))
        sheet->saveWidgetFont(this, font);
    setAttribute(KUV::WA_SetFont, font.resolve() != 0);
    d->setFont(font);
}

void CkuvWidgetPrivate::setFont(const CkuvFont &font)
{
    KUV_M(CkuvWidget);
    if (data.fnt == font && data.fnt.resolve() == font.resolve())
        return;
    data.fnt = font;
    m->CkuvPaintDevice::setFont(font);
    // The new font is already stored at this point, because the children resolve against it.
    // Children with WA_StyleSheet get their font through the sheet style instead, and only if this
    // widget has one.
    CkuvStyleSheetStyle *sheet = asSheet(extra ? extra->style : nullptr);
    kuvForEachChildWidget(m, [sheet](CkuvWidget *c) {
        if (c->testAttribute(KUV::WA_StyleSheet)) {
            if (sheet)
                sheet->updateStyleSheetFont(c);
        } else if (!c->isWindow()) {
            c->d_func()->resolveFont();
        }
    });
    if (sheet)
        sheet->updateStyleSheetFont(m);
    // Sent last, so a handler finds the children updated, and this method does not touch the
    // widget after a handler that may have deleted it.
    kuvSendTo(m, CkuvEvent::FontChange);
}

void CkuvWidgetPrivate::resolveFont()
{
    KUV_M(CkuvWidget);
    CkuvFont natural = CkuvApplication::font(m);
    if (inheritsFromParent(m)) {
        const CkuvFont &parent = m->parentWidget()->font();
        natural = natural.isCopyOf(CkuvApplication::font()) ? parent : natural.resolve(parent);
    }
    // Clearing the mask keeps inherited attributes from counting as the widget's own. A widget
    // that set only bold, under a parent going from 10 to 12 points, ends up at 12 points and
    // still bold.
    natural.resolve(0u);
    setFont(data.fnt.resolve(natural));
}

void CkuvWidgetPrivate::resolveFont(const CkuvFont &font) { setFont(font); }

// ---- layout direction ----

int CkuvWidget::layoutDirection() const { return testAttribute(KUV::WA_RightToLeft) ? 1 : 0; }

void CkuvWidget::setLayoutDirection(int direction)
{
    // Set even when the direction does not change, so that later changes of the parent pass this
    // widget by.
    setAttribute(KUV::WA_SetLayoutDirection);
    d_func()->setLayoutDirection_helper(direction);
}

void CkuvWidget::unsetLayoutDirection()
{
    // This has to come first, since resolveLayoutDirection() returns at once while the attribute
    // is set.
    setAttribute(KUV::WA_SetLayoutDirection, false);
    d_func()->resolveLayoutDirection();
}

void CkuvWidgetPrivate::setLayoutDirection_helper(int direction)
{
    KUV_M(CkuvWidget);
    // Only 1 means right to left; every other value counts as left to right.
    const bool rtl = direction == 1;
    if (m->testAttribute(KUV::WA_RightToLeft) == rtl)
        return;
    m->setAttribute(KUV::WA_RightToLeft, rtl);
    kuvForEachChildWidget(m, [direction](CkuvWidget *c) {
        if (!c->isWindow() && !c->testAttribute(KUV::WA_SetLayoutDirection))
            c->d_func()->setLayoutDirection_helper(direction);
    });
    kuvSendTo(m, CkuvEvent::LayoutDirectionChange);
}

void CkuvWidgetPrivate::resolveLayoutDirection()
{
    KUV_M(CkuvWidget);
    if (m->testAttribute(KUV::WA_SetLayoutDirection))
        return;
    CkuvWidget *p = m->parentWidget();
    setLayoutDirection_helper((m->isWindow() || !p) ? CkuvApplication::layoutDirection() : p->layoutDirection());
}

// ---- enabled and updates enabled ----

bool CkuvWidget::isEnabled() const { return !testAttribute(KUV::WA_Disabled); }

bool CkuvWidget::isEnabledTo(const CkuvWidget *ancestor) const
{
    const CkuvWidget *w = this;
    // The climb stops at an explicitly disabled widget, at a window, or just below `ancestor`,
    // whose own state is thus left out. With A holding B, B holding C and only A disabled, C asked
    // about A stops at B and answers true, although isEnabled() on C is false.
    while (!w->testAttribute(KUV::WA_ForceDisabled) && !w->isWindow() && w->parentWidget()
           && w->parentWidget() != ancestor)
        w = w->parentWidget();
    return !w->testAttribute(KUV::WA_ForceDisabled);
}

void CkuvWidget::setEnabled(bool on)
{
    // WA_ForceDisabled keeps the caller's wish apart from the effective state in WA_Disabled.
    // Enabling a widget under a disabled parent changes only the wish, and the widget comes on
    // later together with the parent.
    setAttribute(KUV::WA_ForceDisabled, !on);
    d_func()->setEnabled(on);
}

void CkuvWidgetPrivate::setEnabled(bool on)
{
    KUV_M(CkuvWidget);
    // A widget being disabled gives the keyboard focus away.
    if (!on && !m->testAttribute(KUV::WA_Disabled) && m->hasFocus()) {
        // Moving the focus can run handlers that delete this widget. If no other widget takes the
        // focus, it is simply dropped.
        CkuvPointer<CkuvObject> guard(m);
        m->focusNextPrevChild(true);
        if (guard.isNull())
            return;
        if (m->hasFocus())
            m->clearFocus();
    }
    if (!switchInherited(m, KUV::WA_Disabled, on))
        return;
    // The widget's own attribute must have changed by now, because each child being enabled tests
    // its parent's.
    passInherited(m, KUV::WA_Disabled, KUV::WA_ForceDisabled, on, &CkuvWidgetPrivate::setEnabled);
    kuvSendTo(m, CkuvEvent::EnabledChange);
}

bool CkuvWidget::updatesEnabled() const { return !testAttribute(KUV::WA_UpdatesDisabled); }

void CkuvWidget::setUpdateEnables(bool on)
{
    setAttribute(KUV::WA_ForceUpdatesDisabled, !on);
    d_func()->setUpdatesEnabled(on);
}

void CkuvWidgetPrivate::setUpdatesEnabled(bool on)
{
    KUV_M(CkuvWidget);
    if (!switchInherited(m, KUV::WA_UpdatesDisabled, on))
        return;
    // Painting was held back while updates were off, so the widget asks to be repainted.
    if (on)
        m->update();
    passInherited(m, KUV::WA_UpdatesDisabled, KUV::WA_ForceUpdatesDisabled, on, &CkuvWidgetPrivate::setUpdatesEnabled);
}

// ---- polishing ----

void CkuvWidget::ensurePolished() const
{
    CkuvWidget *m = const_cast<CkuvWidget *>(this);
    CkuvWidgetPrivate *d = m->d_func();
    if (d->polished)
        return;
    // Marked before the event goes out, so a handler that calls ensurePolished() again returns at
    // once.
    d->polished = this;
    CkuvPointer<CkuvObject> guard(m);
    CkuvEvent polish(CkuvEvent::Polish);
    CkuvApplicationPlus::sendEvent(m, &polish);
    if (guard.isNull())
        return;
    // Children follow their parent because polish() may take over the parent's sheet style.
    kuvForEachChildWidget(m, [](CkuvWidget *c) { c->ensurePolished(); });
    if (guard.isNull())
        return;
    CkuvWidget *p = parentWidget();
    if (p && d->sendChildEvents) {
        CkuvChildEvent polished(CkuvEvent::ChildPolished, m);
        CkuvApplicationPlus::sendEvent(p, &polished);
    }
}

void CkuvWidgetPrivate::polish()
{
    KUV_M(CkuvWidget);
    m->setAttribute(KUV::WA_WState_Polished);
    if (!m->testAttribute(KUV::WA_SetFont) && !CkuvApplication::font(m).isCopyOf(CkuvApplication::font()))
        resolveFont();
    if (!CkuvApplication::palette(m).isCopyOf(CkuvApplication::palette()))
        resolvePalette();
    // A child made under a parent's style sheet shares the parent's sheet
    // style; the sheet's rules are read for the widget's final class here.
    CkuvWidget *p = m->parentWidget();
    if (p && !m->isWindow() && !asSheet(extra ? extra->style : nullptr)
        && asSheet(p->d_func()->extra ? p->d_func()->extra->style : nullptr))
        inheritStyle();
    // The style is asked for again here, as inheritStyle() may just have replaced it.
    if (CkuvStyleSheetStyle *sheet = asSheet(m->style()))
        sheet->polish(m);
}

// ---- style ----

CkuvBaseStyle *CkuvWidget::style() const
{
    const CkuvWidgetPrivate *d = d_func();
    // The parent is not asked: a sheet style shared with it has been stored in the widget's own
    // extra by inheritStyle().
    if (d->extra && d->extra->style)
        return d->extra->style;
    return CkuvApplication::style();
}

void CkuvWidget::setStyle(CkuvBaseStyle *style)
{
    KUV_D(CkuvWidget);
    setAttribute(KUV::WA_SetStyle, style != nullptr);
    // While a sheet is in force, the given style is wrapped instead of installed directly, so the
    // sheet's rules go on applying over it.
    if (asSheet(d->extra ? d->extra->style : nullptr) || !CkuvApplication::styleSheet().empty())
        d->setStyle_helper(new CkuvStyleSheetStyle(style), true);
    else
        d->setStyle_helper(style, false);
}

void CkuvWidgetPrivate::setStyle_helper(CkuvBaseStyle *style, bool propagate)
{
    KUV_M(CkuvWidget);
    // Read before the slot changes, because the style in effect so far, possibly the
    // application's, has to undo its polish before the new one starts. A widget not yet polished
    // needs neither step.
    CkuvBaseStyle *oldEffective = m->style();
    CkuvBaseStyle *oldOwn = extra ? extra->style : nullptr;
    createWidExtra()->style = style;
    if (m->windowType() != KUV::Desktop && polished) {
        if (oldEffective)
            oldEffective->unpolish(m);
        if (CkuvBaseStyle *now = m->style())
            now->polish(m);
    }
    if (propagate)
        kuvForEachChildWidget(m, [](CkuvWidget *c) { c->d_func()->inheritStyle(); });
    kuvSendTo(m, CkuvEvent::StyleChange);
    CkuvStyleSheetStyle *oldSheet = asSheet(oldOwn);
    if (oldSheet && !asSheet(style))
        oldSheet->clearWidgetFont(m);
    // Released last, since the old sheet is still used above. This gives back the reference that
    // inheritStyle() takes when a widget shares its parent's sheet.
    if (oldSheet)
        oldSheet->deref();
}

void CkuvWidgetPrivate::inheritStyle()
{
    KUV_M(CkuvWidget);
    CkuvBaseStyle *own = extra ? extra->style : nullptr;
    CkuvStyleSheetStyle *ownSheet = asSheet(own);
    // A widget with sheet text of its own keeps its style and only has the rules applied again.
    if (extra && !extra->styleSheet.empty()) {
        if (ownSheet)
            ownSheet->repolish(m);
        return;
    }
    CkuvBaseStyle *wrapped = ownSheet ? ownSheet->base.data() : own;
    CkuvWidget *p = m->parentWidget();
    CkuvBaseStyle *parentOwn = (p && p->d_func()->extra) ? p->d_func()->extra->style : nullptr;
    // Some sheet applies from outside. A widget with an explicit style gets a wrapper of its own
    // around it; one without shares the parent's sheet. If it shares that sheet already, ref()
    // here comes before the deref() in setStyle_helper(), so the count cannot drop to zero in
    // between.
    if (!CkuvApplication::styleSheet().empty() || asSheet(parentOwn)) {
        CkuvBaseStyle *next = parentOwn;
        if (m->testAttribute(KUV::WA_SetStyle))
            next = new CkuvStyleSheetStyle(wrapped);
        else if (CkuvStyleSheetStyle *shared = asSheet(parentOwn))
            shared->ref();
        setStyle_helper(next, true);
    } else if (wrapped != own) {
        // No sheet is left to follow, so the wrapper comes off. An explicit style is put back,
        // while a widget that only shared the wrapper gets null and follows the application's
        // style again.
        setStyle_helper(m->testAttribute(KUV::WA_SetStyle) ? wrapped : nullptr, true);
    }
}

std::string CkuvWidget::styleSheet() const
{
    const CkuvWidgetPrivate *d = d_func();
    return d->extra ? d->extra->styleSheet : std::string();
}

void CkuvWidget::setStyleSheet(const std::string &text)
{
    KUV_D(CkuvWidget);
    // Stored before the branches, because inheritStyle() reads the text and takes the parent's
    // side only when it is empty.
    d->createWidExtra()->styleSheet = text;
    CkuvStyleSheetStyle *ownSheet = asSheet(d->extra->style);
    if (!text.empty()) {
        if (ownSheet)
            ownSheet->repolish(this);
        else
            d->setStyle_helper(
                new CkuvStyleSheetStyle(testAttribute(KUV::WA_SetStyle) ? d->extra->style : nullptr), true);
    } else if (ownSheet) {
        // Clearing the text need not remove the wrapper: inheritStyle() keeps one while the parent
        // or the application still has a sheet.
        d->inheritStyle();
    }
}

} // namespace Zarvik
