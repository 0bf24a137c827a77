// Background fills: a widget fills its rectangle with the brush of its
// background role before its paint event, unless it inherits the parent's
// background, and tells the window system whether its window is opaque.

#include "painting/kuvpainter.h"
#include "window/widgets/core/kuvwidget.h"
#include "window/widgets/core/kuvwidget_p.h"

namespace Zarvik {

// Decides from the palette brush of the background role whether a widget paints its own
// background, and repaints widgets whose look depends on what lies behind them. fillsBackground
// gates fillBackground, so a painter is opened only when there is something to fill.
// updatePropagatedBackground enters the children, and updateInheritedBackground recurses further
// down as long as isBackgroundInherited holds. Nothing is cached: palette, role and attributes are
// read again on each call.
const CkuvBrush &CkuvWidgetPrivate::backgroundBrush() const
{
    KUV_M(const CkuvWidget);
    return m->palette().brush(CkuvPalette::Current, m->backgroundRole());
}

bool CkuvWidgetPrivate::hasOwnBackground() const
{
    KUV_M(const CkuvWidget);
    const int role = m->backgroundRole();
    return m->isWindow() || m->windowType() == KUV::SubWindow || bg_role != CkuvPalette::NColorRoles
           || (data.pal.resolveMask() & (1u << role));
}

bool CkuvWidgetPrivate::isOpaqueWindow() const
{
    // The window's brush decides, not this widget's own; an invalid brush counts as opaque.
    const CkuvBrush &b = mm_func()->window()->d_func()->backgroundBrush();
    return !b.isValid() || b.isOpaque();
}

bool CkuvWidgetPrivate::fillsBackground() const
{
    KUV_M(const CkuvWidget);
    return !m->testAttribute(KUV::WA_OpaquePaintEvent) && !m->testAttribute(KUV::WA_NoSystemBackground) &&
           hasOwnBackground() && backgroundBrush().isValid();
}

void CkuvWidgetPrivate::fillBackground(const CkuvRect &rect)
{
    KUV_M(CkuvWidget);
    if (!fillsBackground())
        return;
    CkuvPainter p(m);
    p.setPen(CkuvPen(KUV::NoLine));
    p.setBrush(backgroundBrush());
    // A window's fill replaces what the store held, alpha included.
    if (m->isWindow())
        p.setCompositionOperator(CkuvPainter::CompositionSource);
    p.drawRect(CkuvRectF(rect.x(), rect.y(), rect.width(), rect.height()));
}

void CkuvWidget::paintBackground() { d_func()->paintBackground(); }

void CkuvWidgetPrivate::paintBackground()
{
    KUV_M(CkuvWidget);
    // Leaves a border one pixel wide unpainted: a 100 by 40 widget fills 98 by 38 from (1, 1).
    fillBackground(CkuvRect(1, 1, m->width() - 2, m->height() - 2));
}

bool CkuvWidgetPrivate::isBackgroundInherited() const
{
    KUV_M(const CkuvWidget);
    if (m->isWindow() || m->windowType() == KUV::SubWindow || m->testAttribute(KUV::WA_OpaquePaintEvent)
        || m->testAttribute(KUV::WA_NoSystemBackground))
        return false;
    const CkuvBrush &b = backgroundBrush();
    if (!b.isOpaque())
        return true;
    const int role = m->backgroundRole();
    if (bg_role != CkuvPalette::NColorRoles || (data.pal.resolveMask() & (1u << role)))
        return false;
    if (b.brushType() != KUV::SolidBrush)
        return true;
    // With an opaque solid brush that was not set on this widget, the answer is the parent's; a
    // widget without a parent yields false.
    CkuvWidget *p = m->parentWidget();
    return p && p->d_func()->isBackgroundInherited();
}

void CkuvWidgetPrivate::updateInheritedBackground()
{
    KUV_M(CkuvWidget);
    if (!m->isVisible() || !isBackgroundInherited())
        return;
    // A widget that does not inherit has ended the walk above, so its subtree is left alone.
    m->repaint();
    kuvForEachChildWidget(m, [](CkuvWidget *c) { c->d_func()->updateInheritedBackground(); });
}

void CkuvWidgetPrivate::updatePropagatedBackground(const CkuvRegion *region)
{
    KUV_M(CkuvWidget);
    const CkuvRect bounds = region ? region->boundingRect() : CkuvRect();
    kuvForEachChildWidget(m, [&](CkuvWidget *c) {
        if (!region || c->geometry().intersects(bounds))
            c->d_func()->updateInheritedBackground();
    });
}

} // namespace Zarvik
