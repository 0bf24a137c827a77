// Background fills: a widget fills its rectangle with the brush of its
// background role before its paint event, unless it inherits the parent's
// background, and tells the window system whether its window is opaque.

#include "painting/kuvpainter.h"
#include "window/widgets/core/kuvwidget.h"
#include "window/widgets/core/kuvwidget_p.h"

namespace Zarvik {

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
    if (fillsBackground())
        fillRects({rect});
}

void CkuvWidgetPrivate::fillRects(const CkuvVector<CkuvRect> &rects)
{
    KUV_M(CkuvWidget);
    if (rects.isEmpty())
        return;
    CkuvVector<CkuvRectF> shapes;
    for (const CkuvRect &r : rects)
        shapes.append(CkuvRectF(r.x(), r.y(), r.width(), r.height()));
    CkuvPainter p(m);
    p.setPen(CkuvPen(KUV::NoLine));
    p.setBrush(backgroundBrush());
    // A window's fill replaces what the store held, alpha included.
    if (m->isWindow())
        p.setCompositionOperator(CkuvPainter::CompositionSource);
    p.drawRects(shapes);
}

// An opaque background of its own is filled over the whole widget; a widget
// that paints itself (opaque paint events) fills with its background role,
// so with an opaque brush it too leaves nothing of what lies beneath.
bool CkuvWidgetPrivate::coversItsArea() const
{
    KUV_M(const CkuvWidget);
    if (m->testAttribute(KUV::WA_NoSystemBackground))
        return false;
    if (!m->testAttribute(KUV::WA_OpaquePaintEvent) && !hasOwnBackground())
        return false;
    const CkuvBrush &brush = backgroundBrush();
    return brush.isValid() && brush.isOpaque();
}

// The children are painted after this fill, each over all of its rectangle
// within the painted region, so the fill beneath a covering child is never seen.
void CkuvWidgetPrivate::fillBackgroundAround(const CkuvRect &area)
{
    if (!fillsBackground())
        return;
    CkuvRegion rest(area);
    for (CkuvObject *o : children) {
        if (!o->isWidget())
            continue;
        const CkuvWidget *c = static_cast<const CkuvWidget *>(o);
        if (!c->isWindow() && c->isVisible() && c->geometry().intersects(area) && c->d_func()->coversItsArea())
            rest -= c->geometry();
    }
    // Uncovered, the whole area goes as one rectangle, whatever its size.
    fillRects(rest.rectCount() == 1 && rest.boundingRect() == area ? CkuvVector<CkuvRect>{area} : rest.rects());
}

void CkuvWidget::paintBackground() { d_func()->paintBackground(); }

void CkuvWidgetPrivate::paintBackground()
{
    KUV_M(CkuvWidget);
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
    CkuvWidget *p = m->parentWidget();
    return p && p->d_func()->isBackgroundInherited();
}

void CkuvWidgetPrivate::updateInheritedBackground()
{
    KUV_M(CkuvWidget);
    if (!m->isVisible() || !isBackgroundInherited())
        return;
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
