// Geometry, size limits, visibility, closing, window state and stacking.

#include "kernel/kuvapplicationplus.h"
#include "window/kuvbackingstore.h"
#include "window/kuvdisplay.h"
#include "window/kuvscreen.h"
#include "window/kuvwindowevents.h"
#include "window/widgets/core/kuvdesktopwidget.h"
#include "window/widgets/layouts/kuvlayout.h"
#include "window/widgets/core/kuvwidget.h"
#include "window/widgets/core/kuvwidget_p.h"
#include "window/widgets/core/kuvwidgetinput_p.h"
#include "window/kuvapplication.h"

#include <algorithm>

namespace Zarvik {

// Holds a widget's rectangle, size limits, visibility, window state and place among its siblings,
// and keeps the window system in step with them. move, resize and setGeometry go through
// setGeometryRefreshing to setGeometry_sys, which clamps, stores, sends events and gathers the
// screen area to redraw. While a widget is not visible, moves and resizes are left as pending
// attributes, which show_helper turns into events. WA_Resized and WA_WState_ExplicitShowHide
// separate what a caller asked for from what the code chose. Bits in data.state_flags mark work
// under way: closing (1), showing a window (2) and changing the window state (4).
int CkuvWidgetPrivate::screenWidth() { return kuv_screen ? kuv_screen->width() : 0; }
int CkuvWidgetPrivate::screenHeight() { return kuv_screen ? kuv_screen->height() : 0; }

namespace {
const int MaxSize = 65535;

} // namespace

// ---- queries ----

const CkuvRect &CkuvWidget::geometry() const { return d_func()->data.crect; }
int CkuvWidget::width() const { return d_func()->data.crect.width(); }
int CkuvWidget::height() const { return d_func()->data.crect.height(); }
CkuvSize CkuvWidget::size() const { return d_func()->data.crect.size(); }
CkuvRect CkuvWidget::rect() const { return CkuvRect(0, 0, width(), height()); }

void CkuvWidgetPrivate::updateFrameStrut()
{
    KUV_M(CkuvWidget);
    if (m->windowType() == KUV::Desktop || (m->isWindow() && !m->isVisible()))
        data.state_flags = kuint8((data.state_flags & ~8) | (m->isVisible() ? 8 : 0));
}

// Adds the frame widths around a window's rectangle; popups, child widgets and windows without
// extra data return the bare one. With a top width of 24 and 4 on the other sides, (100, 100, 200,
// 150) becomes (96, 76, 208, 178).
CkuvRect CkuvWidget::frameGeometry() const
{
    const CkuvWidgetPrivate *d = d_func();
    if (d->data.state_flags & 8)
        const_cast<CkuvWidgetPrivate *>(d)->updateFrameStrut();
    const CkuvRect &g = d->data.crect;
    const CkuvWinExtra *top = d->topData();
    if (isWindow() && windowType() != KUV::Popup && top)
        return CkuvRect(g.x() - top->frameLeft, g.y() - top->frameTop, g.width() + top->frameLeft + top->frameRight,
                        g.height() + top->frameTop + top->frameBottom);
    return g;
}

CkuvSize CkuvWidget::frameSize() const { return frameGeometry().size(); }
// For a framed window this is the corner of the frame, so it can differ from geometry().topLeft().
CkuvPoint CkuvWidget::pos() const { return frameGeometry().topLeft(); }
int CkuvWidget::x() const { return pos().x(); }
int CkuvWidget::y() const { return pos().y(); }

CkuvRect CkuvWidget::contentsRect() const
{
    const CkuvWidgetPrivate *d = d_func();
    return CkuvRect(d->leftMargin, d->topMargin, width() - d->leftMargin - d->rightMargin,
                    height() - d->topMargin - d->bottomMargin);
}

void CkuvWidget::getContentsMargins(int *left, int *top, int *right, int *bottom) const
{
    const CkuvWidgetPrivate *d = d_func();
    if (left)
        *left = d->leftMargin;
    if (top)
        *top = d->topMargin;
    if (right)
        *right = d->rightMargin;
    if (bottom)
        *bottom = d->bottomMargin;
}

void CkuvWidget::setContentsMargins(int left, int top, int right, int bottom)
{
    KUV_D(CkuvWidget);
    if (left == d->leftMargin && top == d->topMargin && right == d->rightMargin && bottom == d->bottomMargin)
        return;
    d->leftMargin = left;
    d->topMargin = top;
    d->rightMargin = right;
    d->bottomMargin = bottom;
    updateGeometry();
    if (!isVisible()) {
        // Picked up by show_helper, which sends the resize event once the widget shows.
        setAttribute(KUV::WA_PendingResizeEvent);
        return;
    }
    update();
    // The size has not changed, but event() passes a Resize on to the layout, which has to place
    // its items within the new margins.
    CkuvResizeEvent e(size(), size());
    CkuvApplicationPlus::sendEvent(this, &e);
}

CkuvPoint CkuvWidget::mapToParent(const CkuvPoint &p) const { return p + geometry().topLeft(); }
CkuvPoint CkuvWidget::mapFromParent(const CkuvPoint &p) const { return p - geometry().topLeft(); }

CkuvPoint CkuvWidget::mapToGlobal(const CkuvPoint &p) const
{
    CkuvPoint r = p;
    // Stops after the window, whose rectangle is already in screen coordinates.
    for (const CkuvWidget *w = this; w; w = w->isWindow() ? nullptr : w->parentWidget())
        r = w->mapToParent(r);
    return r;
}

CkuvPoint CkuvWidget::mapFromGlobal(const CkuvPoint &p) const
{
    CkuvPoint r = p;
    // Origins are subtracted from the inside out; the order does not matter, since the result is p
    // less their sum.
    for (const CkuvWidget *w = this; w; w = w->isWindow() ? nullptr : w->parentWidget())
        r = w->mapFromParent(r);
    return r;
}

CkuvPoint CkuvWidget::mapTo(const CkuvWidget *ancestor, const CkuvPoint &p) const
{
    if (!ancestor)
        return p;
    CkuvPoint r = p;
    // An ancestor that is not on the parent chain is never met, so the walk then runs to the
    // topmost widget, passing through windows.
    for (const CkuvWidget *w = this; w && w != ancestor; w = w->parentWidget())
        r = w->mapToParent(r);
    return r;
}

CkuvPoint CkuvWidget::mapFrom(const CkuvWidget *ancestor, const CkuvPoint &p) const
{
    if (!ancestor)
        return p;
    CkuvPoint r = p;
    for (const CkuvWidget *w = this; w && w != ancestor; w = w->parentWidget())
        r = w->mapFromParent(r);
    return r;
}

// Returns the deepest child under p that takes the mouse, or null when p is outside this widget or
// over no such child.
CkuvWidget *CkuvWidget::childAt(const CkuvPoint &p) const
{
    if (!rect().contains(p))
        return nullptr;
    const CkuvList<CkuvObject *> &kids = children();
    // Later children lie on top, so the search runs from the end.
    for (int i = kids.size() - 1; i >= 0; --i) {
        CkuvObject *o = kids.at(i);
        if (!o->isWidget())
            continue;
        CkuvWidget *c = static_cast<CkuvWidget *>(o);
        if (c->isWindow() || c->isHidden() || !c->geometry().contains(p)
            || c->testAttribute(KUV::WA_TransparentForMouseEvents))
            continue;
        const CkuvPoint q = c->mapFromParent(p);
        // A grandchild is tried before the child's mask is tested, so it can be hit where its
        // parent is masked out. An empty mask means no mask.
        if (CkuvWidget *hit = c->childAt(q))
            return hit;
        const CkuvRegion m = c->mask();
        if (c->testAttribute(KUV::WA_MouseNoMask) || m.isEmpty() || m.contains(q))
            return c;
    }
    return nullptr;
}

CkuvRect CkuvWidget::childrenRect() const
{
    CkuvRect r;
    kuvForEachChildWidget(this, [&](CkuvWidget *c) {
        // The first child's rectangle replaces r, so the initial empty one does not take part in
        // the union.
        if (!c->isWindow() && !c->isHidden())
            r = r.isValid() ? (r | c->geometry()) : c->geometry();
    });
    return r;
}

CkuvRegion CkuvWidget::childrenRegion() const
{
    CkuvRegion r;
    kuvForEachChildWidget(this, [&](CkuvWidget *c) {
        if (c->isWindow() || c->isHidden())
            return;
        const CkuvRegion m = c->mask();
        r += m.isEmpty() ? CkuvRegion(c->geometry()) : m.translated(c->x(), c->y());
    });
    return r;
}

CkuvRegion CkuvWidget::mask() const
{
    const CkuvWidgetPrivate *d = d_func();
    return d->extra ? d->extra->mask : CkuvRegion();
}

void CkuvWidget::setMask(const CkuvRegion &region)
{
    KUV_D(CkuvWidget);
    CkuvWidExtra *x = d->createWidExtra();
    if (x->mask == region)
        return;
    x->mask = region;
    if (!isVisible())
        return;
    // A window's shape is held by the window system and has to be requested again; a child just
    // repaints.
    if (isWindow())
        d->requestedWindowRegion(d->requestedRegion().translated(geometry().x(), geometry().y()));
    else
        update();
}

void CkuvWidget::clearMask() { setMask(CkuvRegion()); }

CkuvSize CkuvWidget::minimumSize() const
{
    const CkuvWidExtra *x = d_func()->extra;
    return x ? CkuvSize(x->minw, x->minh) : CkuvSize(0, 0);
}

CkuvSize CkuvWidget::maximumSize() const
{
    const CkuvWidExtra *x = d_func()->extra;
    return x ? CkuvSize(x->maxw, x->maxh) : CkuvSize(MaxSize, MaxSize);
}

CkuvSize CkuvWidget::sizeIncrement() const
{
    const CkuvWinExtra *t = d_func()->topData();
    return t ? CkuvSize(t->incw, t->inch) : CkuvSize(0, 0);
}

CkuvSize CkuvWidget::baseSize() const
{
    const CkuvWinExtra *t = d_func()->topData();
    return t ? CkuvSize(t->basew, t->baseh) : CkuvSize(0, 0);
}

CkuvSizePolicy CkuvWidget::sizePolicy() const
{
    const CkuvWidExtra *x = d_func()->extra;
    return x ? x->sizePolicy : CkuvSizePolicy(CkuvSizePolicy::Preferred, CkuvSizePolicy::Preferred);
}

// Adds the horizontal and vertical gaps between p and r, giving 0 inside. For r (0, 0, 10, 10),
// whose right edge is 9, the point (15, -3) yields 6 + 3 = 9.
int CkuvWidgetPrivate::pointToRect(const CkuvPoint &p, const CkuvRect &r)
{
    const int dx = p.x() < r.left() ? r.left() - p.x() : (p.x() > r.right() ? p.x() - r.right() : 0);
    const int dy = p.y() < r.top() ? r.top() - p.y() : (p.y() > r.bottom() ? p.y() - r.bottom() : 0);
    return dx + dy;
}

// ---- geometry changes ----

void CkuvWidgetPrivate::setGeometry_sys(int x, int y, int w, int h, bool)
{
    KUV_M(CkuvWidget);
    // The maximum is applied last, so it wins when the limits contradict each other.
    if (extra) {
        w = std::min(std::max(w, extra->minw), extra->maxw);
        h = std::min(std::max(h, extra->minh), extra->maxh);
    }
    const CkuvRect old = data.crect;
    const bool moved = old.x() != x || old.y() != y;
    const bool resized = old.width() != w || old.height() != h;
    if (!moved && !resized)
        return;
    // A change not made by setWindowState ends the maximised or full screen state and drops the
    // saved rectangle. A width of -2 marks it as absent; setWindowState tests for a width of at
    // least 0.
    if (!(data.state_flags & 4)) {
        data.window_state &= kuint8(~(KUV::WindowMaximized | KUV::WindowFullScreen));
        if (m->isWindow())
            createWinExtra()->normalGeometry = CkuvRect(0, 0, -2, -2);
    }
    const CkuvPoint oldPos = m->pos();
    data.crect = CkuvRect(x, y, w, h);
    if (m->windowType() == KUV::Desktop)
        return;
    CkuvWinExtra *top = windowTopData();
    // Handlers and layouts may change geometry again within this call. Those inner calls add to
    // top->dirty, and the outermost one flushes it as a single repaint.
    const bool outermost = top && !top->inGeometryChange;
    if (top)
        top->inGeometryChange = true;
    // No move or resize event goes to a widget that is not visible; show_helper sends them from
    // these attributes.
    if (!m->isVisible()) {
        if (moved)
            m->setAttribute(KUV::WA_PendingMoveEvent);
        if (resized)
            m->setAttribute(KUV::WA_PendingResizeEvent);
    } else {
        CkuvRegion requested;
        if (m->isWindow()) {
            if (resized) {
                requested = requestedRegion().translated(x, y);
                const CkuvRect b = requested.boundingRect();
                // The widths are the gaps between the requested bounds and crect. A mask that
                // starts 10 pixels in gives frameLeft -10, and a single negative value sets all
                // four to 0.
                top->frameLeft = x - b.x();
                top->frameTop = y - b.y();
                top->frameRight = b.right() - data.crect.right();
                top->frameBottom = b.bottom() - data.crect.bottom();
                if (top->frameLeft < 0 || top->frameTop < 0 || top->frameRight < 0 || top->frameBottom < 0)
                    top->frameLeft = top->frameTop = top->frameRight = top->frameBottom = 0;
            } else if (kuv_screen) {
                kuv_screen->moveRegion(data.winid, x - oldPos.x(), y - oldPos.y());
            }
        }
        if (moved) {
            CkuvMoveEvent e(m->pos(), oldPos);
            CkuvApplicationPlus::sendEvent(m, &e);
        }
        if (resized) {
            if (layout) {
                layout->update();
                layout->activate();
            }
            CkuvResizeEvent e(CkuvSize(w, h), old.size());
            CkuvApplicationPlus::sendEvent(m, &e);
        }
        if (m->isWindow() && resized) {
            // Called after the handlers and before the flush below, since it creates the backing
            // store in the new size that the repaint needs.
            requestedWindowRegion(requested);
            top->dirty += requested;
        } else if (!m->isWindow() && top) {
            CkuvWidget *p = m->parentWidget();
            const CkuvPoint origin = p ? p->mapToGlobal(CkuvPoint(0, 0)) : CkuvPoint(0, 0);
            // Both the old and the new place are redrawn, as the parent shows again where the
            // widget was.
            top->dirty += CkuvRegion(old.translated(origin.x(), origin.y()))
                + CkuvRegion(data.crect.translated(origin.x(), origin.y()));
        }
    }
    if (outermost) {
        if (!top->dirty.isEmpty()) {
            const CkuvRegion dirty = top->dirty;
            top->dirty = CkuvRegion();
            m->window()->d_func()->blendToDisplay(dirty);
        }
        top->inGeometryChange = false;
    }
}

// A move shows the parent through an inherited background at a new place; a
// resize changes what the children show through theirs.
void CkuvWidgetPrivate::setGeometryRefreshing(const CkuvRect &r, bool isMove)
{
    const CkuvRect old = data.crect;
    setGeometry_sys(r.x(), r.y(), r.width(), r.height(), isMove);
    // Compared with what was stored, not with r, because limits may have cut the request. A change
    // of size takes precedence over a move.
    if (data.crect.size() != old.size())
        updatePropagatedBackground();
    else if (data.crect.topLeft() != old.topLeft())
        updateInheritedBackground();
}

void CkuvWidget::move(const CkuvPoint &p)
{
    setAttribute(KUV::WA_Moved);
    d_func()->setGeometryRefreshing(CkuvRect(p, size()), true);
}

void CkuvWidget::resize(const CkuvSize &s)
{
    // Tells setVisible that a size was asked for, so it will not call adjustSize.
    setAttribute(KUV::WA_Resized);
    d_func()->setGeometryRefreshing(CkuvRect(pos(), s), false);
}

void CkuvWidget::setGeometry(const CkuvRect &r)
{
    setAttribute(KUV::WA_Moved);
    setAttribute(KUV::WA_Resized);
    d_func()->setGeometryRefreshing(r, true);
}

CkuvRegion CkuvWidgetPrivate::requestedRegion() const
{
    KUV_M(const CkuvWidget);
    CkuvRegion r(CkuvRect(0, 0, m->width(), m->height()));
    if (extra && !extra->mask.isEmpty())
        r &= extra->mask;
    return r;
}

void CkuvWidgetPrivate::requestedWindowRegion(const CkuvRegion &screenRegion)
{
    KUV_M(CkuvWidget);
    CkuvWinExtra *top = createWinExtra();
    CkuvRegion device = screenRegion;
    if (kuv_global_display)
        device = kuv_global_display->mapToDevice(screenRegion, CkuvSize(CkuvWidgetPrivate::screenWidth(), CkuvWidgetPrivate::screenHeight()));
    const CkuvRect b = screenRegion.boundingRect();
    // An empty region, as sent when hiding, leaves the existing store in place.
    if (!b.isEmpty()) {
        if (!top->backingStore)
            top->backingStore = new CkuvBackingStore;
        // The store is as large as the bounds of the region, not the widget, and is made again
        // only when that size changes.
        if (!top->backingStore->image() || top->backingStore->size() != b.size()) {
            if (!top->backingStore->create(b.size()))
                kuvDebug("CkuvWidget::requestedWindowRegion: no memory for a %dx%d backing store", b.width(), b.height());
        }
        // With a mask the store may begin inside the window; doPaint subtracts this offset.
        top->backingOrigin = b.topLeft() - m->geometry().topLeft();
    }
    const int shm = top->backingStore ? top->backingStore->sharedMemoryId() : -1;
    if (kuv_screen)
        kuv_screen->requestRegion(data.winid, shm, isOpaqueWindow(), device);
}

void CkuvWidgetPrivate::resizeKeepingFlags(int w, int h)
{
    KUV_M(CkuvWidget);
    // resize() sets WA_Resized and setGeometry_sys clears the maximised bit. Both are put back,
    // because a new limit is not a size chosen by the caller.
    const bool resized = m->testAttribute(KUV::WA_Resized);
    const kuint8 maximised = data.window_state & KUV::WindowMaximized;
    m->resize(w, h);
    m->setAttribute(KUV::WA_Resized, resized);
    data.window_state |= maximised;
}

void CkuvWidget::setMinimumSize(int w, int h)
{
    KUV_D(CkuvWidget);
    // While the largest window rectangle is known, no minimum may exceed it: 3000 asked with 1920
    // known stores 1920.
    if (kuv_maxWindowRect.isValid()) {
        w = std::min(w, kuv_maxWindowRect.width());
        h = std::min(h, kuv_maxWindowRect.height());
    }
    if (w < 0 || h < 0)
        kuvDebug("CkuvWidget::setMinimumSize: The smallest allowed size is (0,0)");
    CkuvWidExtra *x = d->createWidExtra();
    if (x->minw == w && x->minh == h)
        return;
    x->minw = w;
    x->minh = h;
    // Bit 1 records a minimum width and bit 2 a minimum height, zero counting as not set.
    x->explicitMin = kuint8((w ? 1 : 0) | (h ? 2 : 0));
    if (w > width() || h > height())
        d->resizeKeepingFlags(std::max(w, width()), std::max(h, height()));
    updateGeometry();
}

void CkuvWidget::setMinimumWidth(int w)
{
    // setMinimumSize works out both bits again, so the height's bit is saved and put back. With no
    // minimum width, setFixedHeight(0) leaves the bits at 2; setMinimumWidth(50) then makes
    // setMinimumSize write 1, and the last line turns that into 3.
    const int bits = d_func()->extra ? d_func()->extra->explicitMin : 0;
    setMinimumSize(w, minimumSize().height());
    d_func()->extra->explicitMin = kuint8((bits & ~1) | (w ? 1 : 0));
}

void CkuvWidget::setMinimumHeight(int h)
{
    const int bits = d_func()->extra ? d_func()->extra->explicitMin : 0;
    setMinimumSize(minimumSize().width(), h);
    d_func()->extra->explicitMin = kuint8((bits & ~2) | (h ? 2 : 0));
}

void CkuvWidget::setMaximumSize(int w, int h)
{
    KUV_D(CkuvWidget);
    if (w > MaxSize || h > MaxSize) {
        kuvDebug("CkuvWidget::setMaximumSize:The largest allowed size is (65535,65535)");
        w = std::min(w, MaxSize);
        h = std::min(h, MaxSize);
    }
    if (w < 0 || h < 0) {
        kuvDebug("CkuvWidget::setMinimumSize: The smallest allowed size is (0,0)");
        w = std::max(w, 0);
        h = std::max(h, 0);
    }
    CkuvWidExtra *x = d->createWidExtra();
    if (x->maxw == w && x->maxh == h)
        return;
    x->maxw = w;
    x->maxh = h;
    if (w < width() || h < height())
        d->resizeKeepingFlags(std::min(w, width()), std::min(h, height()));
    updateGeometry();
}

void CkuvWidget::setFixedSize(int w, int h)
{
    // The last resize is needed when growing past the old maximum: from 100 wide with a maximum of
    // 100, setFixedSize(200, h) is still held at 100 by setMinimumSize, and reaches 200 only once
    // the new maximum is stored. It also sets WA_Resized.
    setMinimumSize(w, h);
    setMaximumSize(w, h);
    resize(w, h);
}

void CkuvWidget::setFixedWidth(int w)
{
    setMinimumSize(w, minimumSize().height());
    setMaximumSize(w, maximumSize().height());
    // Marks the width as set even when it is 0, which setMinimumSize would count as not set.
    d_func()->extra->explicitMin |= 1;
}

void CkuvWidget::setFixedHeight(int h)
{
    setMinimumSize(minimumSize().width(), h);
    setMaximumSize(maximumSize().width(), h);
    d_func()->extra->explicitMin |= 2;
}

void CkuvWidget::setSizeIncrement(int w, int h)
{
    CkuvWinExtra *t = d_func()->createWinExtra();
    t->incw = kuint16(w);
    t->inch = kuint16(h);
}

void CkuvWidget::setBaseSize(int w, int h)
{
    CkuvWinExtra *t = d_func()->createWinExtra();
    t->basew = kuint16(w);
    t->baseh = kuint16(h);
}

void CkuvWidget::setSizePolicy(const CkuvSizePolicy &policy)
{
    // Set before the comparison, so that giving the policy already in use still counts as the
    // widget's own.
    setAttribute(KUV::WA_WState_OwnSizePolicy);
    CkuvWidExtra *x = d_func()->createWidExtra();
    if (x->sizePolicy == policy)
        return;
    x->sizePolicy = policy;
    updateGeometry();
}

void CkuvWidget::updateGeometry()
{
    CkuvWidget *p = parentWidget();
    // A hidden widget does not disturb its parent; setVisible calls this again once the hidden
    // flag is cleared.
    if (isWindow() || isHidden() || !p)
        return;
    if (p->layout())
        p->layout()->invalidate();
    else if (p->isVisible())
        CkuvApplicationPlus::postEvent(p, new CkuvEvent(CkuvEvent::LayoutRequest));
}

void CkuvWidget::adjustSize()
{
    ensurePolished();
    CkuvSize s = sizeHint();
    // Without a valid hint too: an expanding window still gets its minimum.
    if (isWindow()) {
        // A layout's height for the width is preferred; the widget's own is asked only without a
        // layout.
        CkuvLayout *l = layout();
        if (l && l->hasHeightForWidth())
            s.setHeight(l->totalHeightForWidth(s.width()));
        else if (!l && sizePolicy().hasHeightForWidth())
            s.setHeight(heightForWidth(s.width()));
        int expanding = 0;
        if (l)
            expanding = l->expandingDirections();
        else
            expanding = ((sizePolicy().horizontalPolicy() & CkuvSizePolicy::ExpandFlag) ? KUV::Horizontal : 0) |
                        ((sizePolicy().verticalPolicy() & CkuvSizePolicy::ExpandFlag) ? KUV::Vertical : 0);
        // Expanding directions get at least 200 by 150, and the cap that follows is two thirds of
        // the screen, so on 1920 by 1080 the size stays within 1280 by 720. The cap wins on a
        // small screen.
        if (expanding & KUV::Horizontal)
            s.setWidth(std::max(s.width(), 200));
        if (expanding & KUV::Vertical)
            s.setHeight(std::max(s.height(), 150));
        s.setWidth(std::min(s.width(), 2 * CkuvWidgetPrivate::screenWidth() / 3));
        s.setHeight(std::min(s.height(), 2 * CkuvWidgetPrivate::screenHeight() / 3));
    }
    if (s.width() >= 0 && s.height() >= 0) {
        resize(s);
        return;
    }
    const CkuvRect r = childrenRect();
    // This is how an empty rectangle looks: right is one less than left. The size then stays as it
    // is.
    if (r.right() == r.left() - 1 && r.bottom() == r.top() - 1)
        return;
    // The gap before the children is repeated after them: bounds (10, 8, 100, 50) give 120 by 66.
    resize(r.width() + 2 * r.x(), r.height() + 2 * r.y());
}

// ---- visibility ----

bool CkuvWidget::isVisible() const { return testAttribute(KUV::WA_WState_Visible); }
bool CkuvWidget::isHidden() const { return testAttribute(KUV::WA_WState_Hidden); }

bool CkuvWidget::isVisibleTo(const CkuvWidget *ancestor) const
{
    if (!ancestor)
        return isVisible();
    // Asks whether the widget would show if ancestor did: hidden flags are tested, not the visible
    // one, and ancestor's own flag is not looked at.
    for (const CkuvWidget *w = this; w && w != ancestor; w = w->parentWidget()) {
        if (w->isHidden())
            return false;
        if (w->isWindow())
            break;
    }
    return true;
}

void CkuvWidget::setVisible(bool visible)
{
    KUV_D(CkuvWidget);
    if (visible) {
        if (testAttribute(KUV::WA_WState_ExplicitShowHide) && !isHidden())
            return;
        // adjustSize below goes through setGeometry_sys, which would clear a maximised or full
        // screen state, so a window gets it back afterwards.
        const int state = d->data.window_state;
        const bool wasResized = testAttribute(KUV::WA_Resized);
        setAttribute(KUV::WA_WState_ExplicitShowHide);
        const bool hiddenChild = isHidden() && !isWindow();
        setAttribute(KUV::WA_WState_Hidden, false);
        // Must follow clearing the hidden flag, since updateGeometry returns early for hidden
        // widgets.
        if (hiddenChild)
            updateGeometry();
        d->activateLayouts();
        if (!wasResized) {
            if (isWindow()) {
                adjustSize();
                if (d->data.window_state != state)
                    d->data.window_state = kuint8(state);
            } else if (!parentWidget() || !parentWidget()->layout()) {
                // A child whose parent has a layout is not sized here; that is left to the layout.
                adjustSize();
            }
            // The size was picked here and not by a caller, so the next show may adjust it again.
            setAttribute(KUV::WA_Resized, false);
        }
        setAttribute(KUV::WA_KeyboardFocusChange, false);
        // A child of a parent that is not visible only gets its flags; the parent's showChildren
        // shows it later.
        if (isWindow() || (parentWidget() && parentWidget()->isVisible())) {
            CkuvPointer<CkuvObject> guard(this);
            d->show_helper();
            if (guard.isNull())
                return;
        }
        kuvSendTo(this, 103);
        return;
    }
    if (testAttribute(KUV::WA_WState_ExplicitShowHide)) {
        if (isHidden())
            return;
        setAttribute(KUV::WA_WState_Hidden);
        CkuvPointer<CkuvObject> guard(this);
        d->hide_helper();
        if (guard.isNull())
            return;
    } else {
        // A first hide on a widget never shown sets flags only and sends no hide event.
        setAttribute(KUV::WA_WState_Hidden);
        setAttribute(KUV::WA_WState_ExplicitShowHide);
    }
    kuvSendTo(this, 104);
}

void CkuvWidgetPrivate::show_helper()
{
    KUV_M(CkuvWidget);
    activateLayouts();
    // While a window shows, its children need no update of their own: the
    // window's first paint covers them. Children shown later do.
    CkuvWidgetPrivate *wd = m->window()->d_func();
    const bool windowShowing = (wd->data.state_flags & 2) && !m->isWindow();
    // Bit 2 stays set on a window from here until its region is requested, so children shown in
    // between skip their own update.
    if (m->isWindow())
        data.state_flags |= 2;
    // Polished inside the base constructor, a widget learns its final class
    // only now: palettes and fonts set for that class apply from here.
    polish();
    if (m->testAttribute(KUV::WA_PendingMoveEvent)) {
        CkuvMoveEvent e(m->pos(), m->pos());
        CkuvApplicationPlus::sendEvent(m, &e);
        m->setAttribute(KUV::WA_PendingMoveEvent, false);
    }
    // A handler may resize the widget again before it is visible (a scroll
    // area whose bars come or go): that resize is delivered too.
    CkuvSize oldSize(-1, -1);
    // The attribute is cleared before sending, so that a resize by the handler sets it anew and
    // gives another round; eight rounds at most stop handlers that never settle. The first event
    // has an old size of (-1, -1).
    for (int i = 0; i < 8 && m->testAttribute(KUV::WA_PendingResizeEvent); ++i) {
        m->setAttribute(KUV::WA_PendingResizeEvent, false);
        CkuvResizeEvent e(m->size(), oldSize);
        oldSize = m->size();
        CkuvApplicationPlus::sendEvent(m, &e);
    }
    // Set before the children are shown, because their setVisible asks whether the parent is
    // visible.
    m->setAttribute(KUV::WA_WState_Visible);
    showChildren(false);
    const int type = m->windowType();
    if (m->isWindow() && (type == KUV::Popup || type == KUV::Tool || type == KUV::ToolTip)) {
        m->raise();
        CkuvWidget *p = m->parentWidget();
        if (p && p->window()->testAttribute(KUV::WA_KeyboardFocusChange))
            m->setAttribute(KUV::WA_KeyboardFocusChange);
    } else if (m->isWindow()) {
        // An ordinary window closes open popups first; the loop ends if one refuses, or it would
        // run for ever.
        while (CkuvWidget *popup = CkuvApplication::activePopupWidget())
            if (!popup->close())
                break;
    }
    CkuvPointer<CkuvObject> guard(m);
    CkuvShowEvent show;
    CkuvApplicationPlus::sendEvent(m, &show);
    if (guard.isNull())
        return;
    if (m->testAttribute(KUV::WA_ShowModal))
        CkuvWidgetInput::enterModal(m);
    if (!m->isWindow()) {
        if (!windowShowing)
            m->update();
    } else {
        // The region is requested only after the children are shown and the show event has been
        // handled.
        requestedWindowRegion(requestedRegion().translated(data.crect.x(), data.crect.y()));
        if (kuv_screen) {
            if (type != KUV::Popup && type != KUV::Tool && type != KUV::ToolTip)
                kuv_screen->requestFocus(data.winid, true);
            kuv_screen->setAltitude(data.winid, (data.window_flags & KUV::WindowStaysOnTopHint) ? 1 : 0, true);
        }
        data.state_flags &= kuint8(~2);
    }
    if (type == KUV::Popup)
        CkuvWidgetInput::openPopup(m);
}

void CkuvWidgetPrivate::showChildren(bool spontaneous)
{
    KUV_M(CkuvWidget);
    kuvForEachChildWidget(m, [&](CkuvWidget *c) {
        if (c->isWindow() || c->isHidden())
            return;
        // A spontaneous show sends events and leaves the flags alone. Otherwise a child never
        // shown explicitly goes through setVisible, which also picks its size.
        if (spontaneous) {
            c->d_func()->showChildren(true);
            CkuvShowEvent e;
            CkuvApplicationPlus::sendSpontaneousEvent(c, &e);
        } else if (c->testAttribute(KUV::WA_WState_ExplicitShowHide)) {
            c->d_func()->show_helper();
        } else {
            c->setVisible(true);
        }
    });
}

void CkuvWidgetPrivate::hide_helper()
{
    KUV_M(CkuvWidget);
    if (m->windowType() == KUV::Popup)
        CkuvWidgetInput::closePopup(m);
    if (m->testAttribute(KUV::WA_ShowModal))
        CkuvWidgetInput::leaveModal(m);
    m->setAttribute(KUV::WA_Mapped, false);
    if (activeWindow == m)
        activeWindow = nullptr;
    if (m->isWindow()) {
        if (data.winid > 0 && kuv_screen) {
            requestedWindowRegion(CkuvRegion());
            kuv_screen->hide(data.winid);
            kuv_screen->requestFocus(data.winid, false);
        }
    } else if (CkuvWidget *p = m->parentWidget()) {
        if (p->isVisible())
            p->update(data.crect);
    }
    const bool wasVisible = m->isVisible();
    // Cleared before the event, so the hide handler finds the widget no longer visible.
    m->setAttribute(KUV::WA_WState_Visible, false);
    CkuvPointer<CkuvObject> guard(m);
    CkuvHideEvent hide;
    CkuvApplicationPlus::sendEvent(m, &hide);
    if (guard.isNull())
        return;
    hideChildren(false);
    if (wasVisible) {
        // If the focus lies in the part being hidden, it moves on to another widget, and is
        // cleared if it is still inside after that.
        for (CkuvWidget *f = focusWidget; f; f = f->isWindow() ? nullptr : f->parentWidget()) {
            if (f == m) {
                m->focusNextPrevChild(true);
                if (!guard.isNull() && focusWidget && m->isAncestorOf(focusWidget))
                    focusWidget->clearFocus();
                break;
            }
        }
        if (guard.isNull())
            return;
    }
    CkuvWidget *p = m->isWindow() ? nullptr : m->parentWidget();
    if (p) {
        if (p->layout())
            p->layout()->update();
        if (wasVisible)
            CkuvApplicationPlus::postEvent(p, new CkuvEvent(CkuvEvent::LayoutRequest));
    }
}

void CkuvWidgetPrivate::hideChildren(bool spontaneous)
{
    KUV_M(CkuvWidget);
    kuvForEachChildWidget(m, [&](CkuvWidget *c) {
        if (c->isWindow() || c->isHidden())
            return;
        // WA_WState_Hidden is not touched, so showChildren brings these children back with their
        // parent.
        if (!spontaneous)
            c->setAttribute(KUV::WA_WState_Visible, false);
        c->d_func()->hideChildren(spontaneous);
        CkuvHideEvent e;
        if (spontaneous)
            CkuvApplicationPlus::sendSpontaneousEvent(c, &e);
        else
            CkuvApplicationPlus::sendEvent(c, &e);
    });
}

bool CkuvWidget::close()
{
    KUV_D(CkuvWidget);
    // Bit 1 marks a close under way; a nested call, for instance from the close handler, reports
    // success without a second event.
    if (d->data.state_flags & 1)
        return true;
    d->data.state_flags |= 1;
    CkuvPointer<CkuvObject> guard(this);
    CkuvCloseEvent e;
    CkuvApplicationPlus::sendEvent(this, &e);
    if (guard.isNull())
        return true;
    if (!e.isAccepted()) {
        d->data.state_flags &= kuint8(~1);
        return false;
    }
    if (!isHidden()) {
        setVisible(false);
        if (guard.isNull())
            return true;
    }
    d->data.state_flags &= kuint8(~1);
    if (testAttribute(KUV::WA_DeleteOnClose)) {
        // Cleared so that another close before the deletion does not schedule it twice.
        setAttribute(KUV::WA_DeleteOnClose, false);
        deleteLater();
    }
    return true;
}

void CkuvWidget::setWindowTitle(const std::string &title)
{
    KUV_D(CkuvWidget);
    if (d->topData() && d->topData()->title == title)
        return;
    if (!d->topData() && title.empty())
        return;
    d->createWinExtra()->title = title;
    if (kuv_screen)
        kuv_screen->setWindowCaption(this, title);
    kuvSendTo(this, 60);
}

std::string CkuvWidget::windowTitle() const
{
    const CkuvWinExtra *t = d_func()->topData();
    return t ? t->title : std::string();
}

// ---- window state ----

int CkuvWidget::windowState() const { return d_func()->data.window_state; }
void CkuvWidget::overrideWindowState(int state) { d_func()->data.window_state = kuint8(state & 0xf); }
bool CkuvWidget::isMinimized() const { return windowState() & KUV::WindowMinimized; }
bool CkuvWidget::isMaximized() const { return windowState() & KUV::WindowMaximized; }
bool CkuvWidget::isFullScreen() const { return windowState() & KUV::WindowFullScreen; }

void CkuvWidget::setWindowState(int state)
{
    KUV_D(CkuvWidget);
    const int old = windowState();
    state &= 0xf;
    if (state == old)
        return;
    d->data.window_state = kuint8(state);
    // While bit 4 is set, setGeometry_sys leaves the state and normalGeometry alone; each branch
    // below clears it again.
    d->data.state_flags |= 4;
    const bool activate = state & KUV::WindowActive;
    if (isWindow()) {
        CkuvWinExtra *top = d->createWinExtra();
        const int shapes = KUV::WindowMinimized | KUV::WindowMaximized | KUV::WindowFullScreen;
        bool showAgain = false;
        // Saved only when leaving the plain state, so going from maximised to full screen does not
        // overwrite the rectangle to return to. A window at (50, 60, 300, 200) that is maximised
        // gets this rectangle back on setWindowState(0).
        if (!(old & shapes) && (state & shapes))
            top->normalGeometry = geometry();
        if ((old & KUV::WindowFullScreen) && !(state & KUV::WindowFullScreen)) {
            // Re-created as the window it was before, with a new id.
            setParent(nullptr, top->savedFlags);
            // Fetched again, as setParent may have replaced the window data.
            top = d->createWinExtra();
            showAgain = true;
        }
        if ((old & KUV::WindowMinimized) && !(state & KUV::WindowMinimized))
            showAgain = true;
        if (state & KUV::WindowMinimized) {
            hide();
            d->data.state_flags &= kuint8(~4);
            if (activate)
                activeWindow();
        } else if (state & KUV::WindowFullScreen) {
            // Already full screen, the flags are the frameless ones: the
            // window's own stay saved for its way back.
            if (!(old & KUV::WindowFullScreen))
                top->savedFlags = int(d->data.window_flags);
            setParent(nullptr, KUV::FramelessWindowHint);
            CkuvDesktopWidget *desktop = CkuvApplication::desktop();
            setGeometry(desktop->screenGeometry(desktop->screenNumber(this)));
            raise();
            d->data.state_flags &= kuint8(~4);
            show();
            if (activate)
                activeWindow();
        } else {
            if (state & KUV::WindowMaximized) {
                // Without an application no largest rectangle is known yet.
                if (kuv_maxWindowRect.isValid())
                    setGeometry(kuv_maxWindowRect);
                else
                    setGeometry(CkuvRect(0, 0, CkuvWidgetPrivate::screenWidth(), CkuvWidgetPrivate::screenHeight()));
            } else if (top->normalGeometry.width() >= 0) {
                const CkuvRect g = top->normalGeometry;
                top->normalGeometry = CkuvRect(0, 0, -2, -2);
                setGeometry(g);
            }
            d->data.state_flags &= kuint8(~4);
            if (showAgain)
                show();
            if (activate)
                activeWindow();
        }
    } else {
        d->data.state_flags &= kuint8(~4);
        if (activate)
            activeWindow();
    }
    // Sent last, with the old state, so that handlers can compare it with windowState().
    CkuvWindowStateChangeEvent e(old);
    CkuvApplicationPlus::sendEvent(this, &e);
}

void CkuvWidget::showMinimized()
{
    if (!isMinimized())
        setWindowState((windowState() & ~KUV::WindowActive) | KUV::WindowMinimized);
    else if (isVisible())
        return;
    show();
}

void CkuvWidget::showMaximized()
{
    if (isMaximized() && isVisible() && !isMinimized())
        return;
    // The minimised bit has to go: setWindowState tests it before the maximised one and would hide
    // the window instead.
    setWindowState((windowState() & ~KUV::WindowMinimized) | KUV::WindowMaximized);
    show();
}

void CkuvWidget::showNormal()
{
    setWindowState(0);
    show();
}

void CkuvWidget::showFullScreen()
{
    if (isFullScreen() && isVisible())
        return;
    if (!isFullScreen())
        setWindowState(windowState() | KUV::WindowFullScreen);
    show();
    activeWindow();
}

// ---- stacking ----

void CkuvWidgetPrivate::stackChanged(bool top)
{
    KUV_M(CkuvWidget);
    if (m->isWindow()) {
        if (kuv_screen && data.winid > 0)
            kuv_screen->setAltitude(data.winid, top ? 0 : -1, false);
        // Visible child windows are raised again after their owner, or they could end up below it.
        if (top)
            kuvForEachChildWidget(m, [](CkuvWidget *c) {
                if (c->isWindow() && c->isVisible())
                    c->raise();
            });
    } else if (CkuvWidget *p = m->parentWidget()) {
        // A child's new order shows once the parent repaints that area.
        p->update(data.crect);
    }
    kuvSendTo(m, 126);
}

void CkuvWidget::raise()
{
    if (CkuvObject *p = parent()) {
        // The list of children is the stacking order: the last one is painted last and is the
        // first that childAt tries.
        CkuvList<CkuvObject *> &kids = p->d_func()->children;
        kids.removeOne(this);
        kids.append(this);
    }
    d_func()->stackChanged(true);
}

void CkuvWidget::lower()
{
    if (CkuvObject *p = parent()) {
        CkuvList<CkuvObject *> &kids = p->d_func()->children;
        kids.removeOne(this);
        kids.prepend(this);
    }
    d_func()->stackChanged(false);
}

void CkuvWidget::stackUnder(CkuvWidget *w)
{
    CkuvObject *p = parent();
    if (!w || w == this || isWindow() || !p || w->parent() != p)
        return;
    CkuvList<CkuvObject *> &kids = p->d_func()->children;
    // Removed before indexOf, whose result would otherwise be off by one when this widget came
    // first. In A, B, C, putting C under A gives A, B and then C, A, B.
    kids.removeOne(this);
    kids.insert(kids.indexOf(w), this);
    d_func()->stackChanged(false);
}

} // namespace Zarvik
