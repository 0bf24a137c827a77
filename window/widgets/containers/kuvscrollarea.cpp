// The scroll area: the held widget's place and size, the bar ranges that
// follow them, and focus that scrolls into view.

#include "window/widgets/containers/kuvscrollarea.h"
#include "window/widgets/containers/kuvscrollarea_p.h"

#include "kernel/kuvintproperty_p.h"
#include "window/kuvapplication.h"
#include "window/kuvwindowevents.h"
#include "window/widgets/layouts/kuvlayoutengine_p.h"
#include "window/widgets/inputs/kuvscrollbar.h"

#include <algorithm>
#include <string>

namespace Zarvik {

namespace {

// Both limits are inclusive and both axes must fit, so a room exactly as large as the minimum or
// the maximum still counts.
bool within(const CkuvSize &s, const CkuvSize &lo, const CkuvSize &hi)
{
    return s.width() >= lo.width() && s.height() >= lo.height() && s.width() <= hi.width() && s.height() <= hi.height();
}

} // namespace

CkuvScrollAreaPrivate::~CkuvScrollAreaPrivate() {}

// Scrolling is a move of the whole held widget: with the bars at 30 and 100 it stands at (-30,
// -100) in the viewport.
void CkuvScrollAreaPrivate::placeWidget()
{
    if (heldWidget)
        heldWidget->move(-horizontalBar->value(), -verticalBar->value());
}

// The range of a bar is the part of the held widget that one page leaves out: a widget 500 wide on
// a page 200 wide gets the range 0 to 300 and a page step of 200.
void CkuvScrollAreaPrivate::updateScrollBars()
{
    KUV_M(CkuvScrollArea);
    if (!heldWidget)
        return;
    CkuvSize p = viewportWidget->size();
    const CkuvSize room = m->maximumViewportSize();
    const CkuvSize lo = kuvSmartMinSize(heldWidget);
    const CkuvSize hi = kuvSmartMaxSize(heldWidget, 0);
    if (resizable) {
        if (within(room, lo, hi))
            p = room;
        // The upper limit is applied last, so it wins where the limits cross. This resize can come
        // back through eventFilter(), which calls this method again.
        heldWidget->resize(std::min(std::max(p.width(), lo.width()), hi.width()),
                           std::min(std::max(p.height(), lo.height()), hi.height()));
    } else if (heldWidget->width() <= room.width() && heldWidget->height() <= room.height()) {
        // A widget that fits the room in both axes needs no scrolling, so the ranges are computed
        // against the room and not against the viewport's present size.
        p = room;
    }
    const CkuvSize v = heldWidget->size();
    horizontalBar->setRange(0, v.width() - p.width());
    horizontalBar->setPageStep(p.width());
    verticalBar->setRange(0, v.height() - p.height());
    verticalBar->setPageStep(p.height());
}

CkuvScrollArea::CkuvScrollArea(CkuvWidget *parent) : CkuvAbstractScrollArea(new CkuvScrollAreaPrivate, parent)
{
    KUV_D(CkuvScrollArea);
    m_className = "CkuvScrollArea";
    storeherits("CkuvScrollArea");
    // The held widget paints the viewport; it has no background of its own.
    d->viewportWidget->setBackgroundRole(CkuvPalette::NColorRoles);
    d->horizontalBar->setSingleStep(20);
    d->verticalBar->setSingleStep(20);
    d->layoutChildren();
}

CkuvScrollArea::~CkuvScrollArea() {}

CkuvWidget *CkuvScrollArea::widget() const { return d_func()->heldWidget; }

// Null and the widget already held are ignored. The new widget is placed and sized before
// heldWidget points to it, and the ranges come last, from its final size.
void CkuvScrollArea::setWidget(CkuvWidget *w)
{
    KUV_D(CkuvScrollArea);
    if (!w || w == d->heldWidget)
        return;
    d->horizontalBar->setValue(0);
    d->verticalBar->setValue(0);
    if (w->parentWidget() == d->viewportWidget)
        w->move(0, 0);
    else
        w->setParent(d->viewportWidget);
    if (!w->testAttribute(KUV::WA_Resized))
        w->resize(w->sizeHint());
    // The bars follow the held widget's later resizes too (a widget that
    // grows on its own would otherwise keep stale ranges); a replaced widget
    // is no longer watched.
    if (d->heldWidget)
        d->heldWidget->removeEventFilter(this);
    w->installEventFilter(this);
    d->heldWidget = w;
    // Marks the cached size as not taken, so that sizeHint() measures the new widget and not the
    // one before.
    d->widgetSize = CkuvSize(-1, -1);
    d->updateScrollBars();
}

// The caller gets the widget without a parent and has to look after it from then on; null comes
// back if none was held.
CkuvWidget *CkuvScrollArea::takeWidget()
{
    KUV_D(CkuvScrollArea);
    CkuvWidget *w = d->heldWidget;
    // Cleared first, so that whatever the calls below set off finds no held widget to move or
    // measure.
    d->heldWidget = nullptr;
    if (w) {
        w->removeEventFilter(this);
        w->setParent(nullptr);
    }
    return w;
}

bool CkuvScrollArea::widgetResizable() const { return d_func()->resizable; }

void CkuvScrollArea::setWidgetResizable(bool on)
{
    d_func()->resizable = on;
    updateGeometry();
    d_func()->updateScrollBars();
}

CkuvSize CkuvScrollArea::sizeHint() const
{
    const KUV_D(CkuvScrollArea);
    const int fw = frameWidth();
    const int fs = font().fontSize();
    CkuvSize base;
    if (d->heldWidget) {
        if (d->widgetSize.width() < 0 || d->widgetSize.height() < 0)
            d->widgetSize = d->resizable ? d->heldWidget->sizeHint() : d->heldWidget->size();
        base = CkuvSize(d->widgetSize.width() + 2 * fw, d->widgetSize.height() + 2 * fw);
    } else {
        base = CkuvSize(12 * fs + 2 * fw, 8 * fs + 2 * fw);
    }
    if (d->verticalPolicy == KUV::ScrollBarAlwaysOn)
        base.setWidth(base.width() + d->verticalBar->sizeHint().width());
    if (d->horizontalPolicy == KUV::ScrollBarAlwaysOn)
        base.setHeight(base.height() + d->horizontalBar->sizeHint().height());
    // The cap comes last, so frame and bars count towards it: at font size 10 the hint stays
    // within 360 by 240.
    return base.boundedTo(CkuvSize(36 * fs, 24 * fs));
}

bool CkuvScrollArea::event(CkuvEvent *e)
{
    if (e->type() == CkuvEvent::StyleChange)
        d_func()->updateScrollBars();
    return CkuvAbstractScrollArea::event(e);
}

bool CkuvScrollArea::eventFilter(CkuvObject *watched, CkuvEvent *e)
{
    KUV_D(CkuvScrollArea);
    if (watched == d->heldWidget && int(e->type()) == CkuvEvent::Resize) {
        // The ranges go first because placeWidget() reads the bar values, which a new range may
        // change.
        d->updateScrollBars();
        d->placeWidget();
    }
    return false;
}

void CkuvScrollArea::resizeEvent(CkuvResizeEvent *)
{
    KUV_D(CkuvScrollArea);
    if (!d->heldWidget)
        return;
    d->updateScrollBars();
    d->placeWidget();
}

void CkuvScrollArea::scrollContentsBy(int, int) { d_func()->placeWidget(); }

bool CkuvScrollArea::focusNextPrevChild(bool next)
{
    KUV_D(CkuvScrollArea);
    const bool r = CkuvWidget::focusNextPrevChild(next);
    if (!r)
        return false;
    CkuvWidget *f = CkuvApplication::focusWidget();
    CkuvWidget *held = d->heldWidget;
    // Focus outside the held widget, or on the held widget itself, names no part of it to bring
    // into view.
    if (!f || !held || f == held || !held->isAncestorOf(f))
        return r;
    const CkuvPoint o = f->mapTo(held, CkuvPoint(0, 0));
    const CkuvRect focusRect(o.x(), o.y(), f->width(), f->height());
    const int x = held->x(), y = held->y();
    const CkuvSize vp = d->viewportWidget->size();
    // The visible part in the held widget's own coordinates: with the widget at x = -100 and a
    // viewport 200 wide it runs from 100 to 299.
    const CkuvRect visible = CkuvRect::fromCoords(-x, -y, vp.width() - x - 1, vp.height() - y - 1);
    if (visible.contains(focusRect))
        return r;
    // The far edge is tested first on both axes, so a focus widget that sticks out on both sides
    // is aligned by its right or bottom edge.
    if (focusRect.right() > visible.right())
        d->horizontalBar->setValue(focusRect.right() - vp.width());
    else if (focusRect.left() < visible.left())
        d->horizontalBar->setValue(focusRect.left());
    if (focusRect.bottom() > visible.bottom())
        d->verticalBar->setValue(focusRect.bottom() - vp.height());
    else if (focusRect.top() < visible.top())
        d->verticalBar->setValue(focusRect.top());
    return r;
}

bool CkuvScrollArea::kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv)
{
    if (name && argv && std::string(name) == "widgetResizable")
        return kuvBoolProperty(call, argv, widgetResizable(), [this](bool on) { setWidgetResizable(on); });
    return CkuvAbstractScrollArea::kuv_metacall(call, name, argv);
}

} // namespace Zarvik
