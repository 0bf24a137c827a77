// Event dispatch, focus, mouse grab, cursor and painting into the window's
// backing store.

#include "kernel/kuvapplicationplus.h"
#include "painting/kuvpainter.h"
#include "window/kuvapplication.h"
#include "window/kuvbackingstore.h"
#include "window/kuvcursor.h"
#include "window/kuvscreen.h"
#include "window/kuvwindowevents.h"
#include "window/styles/kuvbasestyle.h"
#include "window/widgets/core/kuvfocusframe.h"
#include "window/widgets/layouts/kuvlayout.h"
#include "window/widgets/core/kuvwidget.h"
#include "window/widgets/core/kuvwidget_p.h"

namespace Zarvik {

namespace {
// Turns events into handler calls, keeps the application's focus and mouse grab in static members,
// and paints widget trees into their window's backing store. event() is the entry point, and a
// handler it calls may delete the widget. Focus has two layers: focus_child remembers the focus
// target inside a widget or window, while the static focusWidget holds the focus now. The widgets
// of a window form a singly linked ring through focus_next. update() posts an event that leads to
// repaint() and a request to kuv_screen; the painting itself runs from a PaintOnScreen event
// through paintHierarchy and doPaint.
const int ShareActivationHint = 25;

// Sends `e` to every child object, skipping `except`; the list is copied so
// handlers may add or delete children.
void sendToChildren(CkuvObject *o, CkuvEvent *e, const CkuvObject *except = nullptr)
{
    const CkuvList<CkuvObject *> kids = o->children();
    CkuvPointer<CkuvObject> guard(o);
    for (CkuvObject *c : kids) {
        if (guard.isNull())
            return;
        // The live list is asked before c is used, so a child deleted by an earlier handler is
        // skipped without touching its pointer.
        if (c != except && o->children().contains(c))
            CkuvApplicationPlus::sendEvent(c, e);
    }
}
} // namespace

// ---- dispatch ----

bool CkuvWidget::event(CkuvEvent *e)
{
    const int t = e->type();
    // Relies on the numeric order of the event types: those from MouseButtonPress to KeyRelease
    // are refused with false, while types outside this range still reach a disabled widget.
    if (testAttribute(KUV::WA_Disabled) && t >= CkuvEvent::MouseButtonPress && t <= CkuvEvent::KeyRelease)
        return false;
    // No member is touched after a handler runs: it may delete the widget.
    switch (t) {
    case CkuvEvent::MouseButtonPress: mousePressEvent(static_cast<CkuvMouseEvent *>(e)); break;
    case CkuvEvent::MouseButtonRelease: mouseReleaseEvent(static_cast<CkuvMouseEvent *>(e)); break;
    case CkuvEvent::MouseButtonDblClick: mouseDoubleClickEvent(static_cast<CkuvMouseEvent *>(e)); break;
    case CkuvEvent::MouseMove: mouseMoveEvent(static_cast<CkuvMouseEvent *>(e)); break;
    case CkuvEvent::KeyPress: {
        CkuvKeyEvent *k = static_cast<CkuvKeyEvent *>(e);
        if (k->key() == KUV::KeyTab) {
            CkuvPointer<CkuvObject> guard(this);
            // Tab moves the focus first. The key reaches keyPressEvent only when no widget took
            // the focus and this one still exists.
            if (focusNextPrevChild(true) || guard.isNull())
                break;
        }
        keyPressEvent(k);
        break;
    }
    case CkuvEvent::KeyRelease: keyReleaseEvent(static_cast<CkuvKeyEvent *>(e)); break;
    case CkuvEvent::Enter: enterEvent(e); break;
    case CkuvEvent::Leave: leaveEvent(e); break;
    case CkuvEvent::Paint: paintEvent(static_cast<CkuvPaintEvent *>(e)); break;
    case CkuvEvent::Move: moveEvent(static_cast<CkuvMoveEvent *>(e)); break;
    case CkuvEvent::Resize:
        // Also the resize that a hidden widget delivers when it shows.
        if (layout())
            layout()->widgetEvent(e);
        resizeEvent(static_cast<CkuvResizeEvent *>(e));
        break;
    case CkuvEvent::Show: showEvent(static_cast<CkuvShowEvent *>(e)); break;
    case CkuvEvent::Hide: hideEvent(static_cast<CkuvHideEvent *>(e)); break;
    case CkuvEvent::UpdateRequest: repaint(static_cast<CkuvPaintEvent *>(e)->region()); break;
    case CkuvEvent::Close: closeEvent(static_cast<CkuvCloseEvent *>(e)); break;
    case CkuvEvent::PaintOnScreen: d_func()->paintHierarchyOnScreen(static_cast<CkuvPaintEvent *>(e)->region()); break;
    case CkuvEvent::ActivationChange:
    case CkuvEvent::WindowTitleChange:
    case CkuvEvent::PaletteChange:
    case CkuvEvent::FontChange:
    case CkuvEvent::StyleChange:
    case CkuvEvent::EnabledChange:
    case CkuvEvent::ParentChange: changeEvent(e); break;
    case CkuvEvent::WindowActivate:
    case CkuvEvent::WindowDeactivate: {
        if (isVisible() && !palette().isEqual(CkuvPalette::Active, CkuvPalette::Inactive))
            update();
        const CkuvList<CkuvObject *> kids = children();
        for (CkuvObject *o : kids)
            if (o->isWidget() && !static_cast<CkuvWidget *>(o)->isWindow() && static_cast<CkuvWidget *>(o)->isVisible())
                CkuvApplicationPlus::sendEvent(o, e);
        break;
    }
    case CkuvEvent::LayoutDirectionChange:
        if (layout())
            layout()->invalidate();
        update();
        break;
    case CkuvEvent::ChildRemoved:
        // The layout must forget a deleted child before it is placed again.
        if (layout())
            layout()->widgetEvent(e);
        return CkuvObject::event(e);
    case CkuvEvent::LayoutRequest:
        // A layout request: the layout is redone for the current size.
        if (layout())
            layout()->widgetEvent(e);
        break;
    case CkuvEvent::ShowWindowRequest:
        if (!isHidden())
            d_func()->show_helper();
        break;
    case CkuvEvent::FocusIn: focusInEvent(static_cast<CkuvFocusEvent *>(e)); break;
    case CkuvEvent::FocusOut: focusOutEvent(static_cast<CkuvFocusEvent *>(e)); break;
    case CkuvEvent::WindowBlocked:
    case CkuvEvent::WindowUnblocked:
        // The modal widget itself may be a child window of a blocked one.
        sendToChildren(this, e, CkuvApplication::activeModalWidget());
        break;
    case CkuvEvent::SwipeBegin:
    case CkuvEvent::SwipeUpdate:
    case CkuvEvent::SwipeEnd: swipeEvent(static_cast<CkuvSwipeEvent *>(e)); break;
    case CkuvEvent::ApplicationFontChange: d_func()->resolveFont(); break;
    case CkuvEvent::ApplicationLayoutDirectionChange: d_func()->resolveLayoutDirection(); break;
    case CkuvEvent::ApplicationPaletteChange: d_func()->resolvePalette(); break;
    case CkuvEvent::PolishRequest: ensurePolished(); break;
    case CkuvEvent::Polish: d_func()->polish(); break;
    case CkuvEvent::LanguageChange: {
        CkuvPointer<CkuvObject> guard(this);
        changeEvent(e);
        // changeEvent may delete the widget, and sendToChildren would then read a dead child list.
        if (!guard.isNull())
            sendToChildren(this, e);
        break;
    }
    default: return CkuvObject::event(e);
    }
    return true;
}

void CkuvWidget::keyPressEvent(CkuvKeyEvent *e)
{
    if (windowType() == KUV::Popup && e->key() == KUV::KeyEscape) {
        e->accept();
        close();
        return;
    }
    e->ignore();
}

void CkuvWidget::keyReleaseEvent(CkuvKeyEvent *e) { e->ignore(); }

void CkuvWidget::changeEvent(CkuvEvent *e)
{
    switch (int(e->type())) {
    case CkuvEvent::PaletteChange:
    case CkuvEvent::EnabledChange: update(); break;
    case CkuvEvent::FontChange:
    case CkuvEvent::StyleChange: updateGeometry(); break;
    default: break;
    }
}

// ---- focus ----

void CkuvWidgetPrivate::unlinkFocus()
{
    KUV_M(CkuvWidget);
    CkuvWidget *prev = m;
    // The ring is singly linked, so the predecessor is found by walking all the way round; a chain
    // that is not closed would never end the loop. In the ring A, B, C, unlinking B makes A point
    // to C and leaves B as a ring of one.
    while (prev->d_func()->focus_next != m)
        prev = prev->d_func()->focus_next;
    prev->d_func()->focus_next = focus_next;
    focus_next = m;
}

// Moves the application focus to w, or to nothing when w is null. focusWidget is switched before
// the FocusOut event, so that handler already sees the new owner and may itself move the focus
// again or delete w; the later steps check for both.
void CkuvWidgetPrivate::setApplicationFocus(CkuvWidget *w, int reason)
{
    CkuvWidget *old = focusWidget;
    if (old == w)
        return;
    // Only focus moves made while a Tab key event is handled set the attribute; a Tab reason given
    // by a program at another time does not.
    if (w && (reason == KUV::TabFocusReason || reason == KUV::BacktabFocusReason) && inTabKeyEvent)
        w->window()->setAttribute(KUV::WA_KeyboardFocusChange);
    focusWidget = w;
    CkuvPointer<CkuvObject> guardNew(w);
    if (old) {
        CkuvFocusEvent out(CkuvEvent::FocusOut, reason);
        CkuvApplicationPlus::sendEvent(old, &out);
        if (CkuvFocusFrame *frame = focusFrame(false))
            frame->setWidget(nullptr);
    }
    if (!guardNew.isNull() && w && focusWidget == w) {
        focusFrame(true)->setWidget(w);
        if (guardNew.isNull() || focusWidget != w)
            return;
        CkuvFocusEvent in(CkuvEvent::FocusIn, reason);
        CkuvApplicationPlus::sendEvent(w, &in);
    }
}

void CkuvWidget::setFocus(int reason)
{
    if (!isEnabled())
        return;
    CkuvWidget *f = this;
    // The chain of proxies ends because setFocusProxy refuses one that leads back to the widget.
    while (f->focusProxy())
        f = f->focusProxy();
    if (f == CkuvWidgetPrivate::focusWidget)
        return;
    if (isHidden()) {
        // A hidden widget leaves its trail only up to its nearest ancestor that is not hidden, so
        // the shown part of the window keeps the focus target it remembers.
        for (CkuvWidget *w = f; w; w = w->parentWidget()) {
            if (!w->isHidden() && w != f)
                break;
            w->d_func()->focus_child = f;
            if (w->isWindow())
                break;
        }
    } else {
        for (CkuvWidget *w = f; w; w = w->parentWidget()) {
            w->d_func()->focus_child = f;
            if (w->isWindow())
                break;
        }
    }
    // In an inactive window the call ends with the trail in focus_child; the application focus
    // stays where it is.
    if (f->isActiveWindow())
        CkuvWidgetPrivate::setApplicationFocus(f, reason);
}

void CkuvWidget::clearFocus()
{
    for (CkuvWidget *w = parentWidget(); w; w = w->parentWidget()) {
        // Stops at the first ancestor that remembers another widget, whose trail must survive.
        if (w->d_func()->focus_child != this)
            break;
        w->d_func()->focus_child = nullptr;
        if (w->isWindow())
            break;
    }
    if (d_func()->focus_child == this)
        d_func()->focus_child = nullptr;
    if (hasFocus())
        CkuvWidgetPrivate::setApplicationFocus(nullptr, KUV::OtherFocusReason);
}

bool CkuvWidget::hasFocus() const
{
    const CkuvWidget *f = this;
    while (f->focusProxy())
        f = f->focusProxy();
    return f == CkuvWidgetPrivate::focusWidget;
}

CkuvWidget *CkuvWidget::focusWidget() const { return d_func()->focus_child; }
CkuvWidget *CkuvWidget::nextInFocusChain() const { return d_func()->focus_next; }

CkuvWidget *CkuvWidget::focusProxy() const
{
    const CkuvWidExtra *x = d_func()->extra;
    return x ? x->focusProxy.data() : nullptr;
}

void CkuvWidget::setFocusProxy(CkuvWidget *w)
{
    KUV_D(CkuvWidget);
    if (!w && !d->extra)
        return;
    // Walks from the new proxy onwards. Accepting a chain that reaches this widget would make the
    // proxy loops in setFocus and hasFocus run for ever; passing the widget itself is caught in
    // the first step.
    for (CkuvWidget *p = w; p; p = p->focusProxy())
        if (p == this) {
            kuvDebug("CkuvWidget::setFocusProxy: the proxy would lead back to the widget");
            return;
        }
    d->createWidExtra()->focusProxy = w;
}

int CkuvWidget::focusPolicy() const { return d_func()->data.focus_policy; }
void CkuvWidget::setFocusPolicy(int policy) { d_func()->data.focus_policy = kuint8(policy & 0xf); }

bool CkuvWidget::focusNextPrevChild(bool next)
{
    CkuvWidget *p = parentWidget();
    if (!isWindow() && windowType() != KUV::SubWindow && p)
        return p->focusNextPrevChild(next);
    CkuvWidget *f = d_func()->focus_child ? d_func()->focus_child : this;
    const int need = CkuvWidgetPrivate::tabAllWidgets ? KUV::TabFocus : KUV::StrongFocus;
    auto candidate = [&](CkuvWidget *w) {
        // Visibility is judged relative to the widget that runs the search, so it also works while
        // that window is not shown.
        return (w->focusPolicy() & need) == need && !w->focusProxy() && w->isVisibleTo(this) && w->isEnabled();
    };
    CkuvWidget *found = nullptr;
    if (next) {
        for (CkuvWidget *w = f->nextInFocusChain(); w != f; w = w->nextInFocusChain())
            if (candidate(w)) {
                found = w;
                break;
            }
    } else {
        // The ring has no back links, so going backwards means one full turn forwards, keeping the
        // last match. From f in the ring f, A, B with both suitable, forward gives A and backward
        // gives B.
        for (CkuvWidget *w = f->nextInFocusChain(); w != f; w = w->nextInFocusChain())
            if (candidate(w))
                found = w;
    }
    if (!found) {
        // With nowhere to go the focus stays where it is. The false returned below lets event()
        // pass the Tab on to keyPressEvent.
        if (CkuvWidgetPrivate::inTabKeyEvent) {
            f->window()->setAttribute(KUV::WA_KeyboardFocusChange);
            f->update();
        }
        return false;
    }
    found->setFocus(next ? KUV::TabFocusReason : KUV::BacktabFocusReason);
    return true;
}

// Appends matching descendants depth first, each parent before its own children, which setTabOrder
// relies on. A null className accepts any type, and name matches as a substring, so an empty one
// matches everything.
void kuv_findchild_helper(const CkuvObject *parent, const std::string &name, const char *className,
                          CkuvList<CkuvObject *> *list)
{
    if (!parent || !list)
        return;
    for (CkuvObject *o : parent->children()) {
        const bool kind = !className || o->className() == className || o->inherits(className);
        if (kind && (name.empty() || o->name().find(name) != std::string::npos))
            list->append(o);
        kuv_findchild_helper(o, name, className, list);
    }
}

// Puts second directly after first in the window's focus ring. Null widgets, equal ones and those
// with a focus policy of zero leave the ring unchanged.
void CkuvWidget::setTabOrder(CkuvWidget *first, CkuvWidget *second)
{
    if (!first || !second || first == second || !first->focusPolicy() || !second->focusPolicy())
        return;
    if (CkuvWidget *proxy = first->focusProxy()) {
        // The last focusable descendant in the proxy's window stands for first.
        CkuvList<CkuvObject *> found;
        kuv_findchild_helper(first, std::string(), "CkuvWidget", &found);
        CkuvWidget *last = proxy;
        // Scanned from the end because the list runs parents first: the first hit is the last
        // suitable descendant. With none, the proxy itself is used.
        for (int i = found.size() - 1; i >= 0; --i) {
            CkuvWidget *c = static_cast<CkuvWidget *>(found.at(i));
            if (c->window() == proxy->window() && c->focusPolicy()) {
                last = c;
                break;
            }
        }
        first = last;
    }
    if (CkuvWidget *proxy = second->focusProxy())
        second = proxy;
    // Checked again after proxies are resolved, since both may lead to one widget. Each window has
    // its own ring, so a link between two windows would break both.
    if (first == second || first->window() != second->window())
        return;
    // Unlinking comes first, or the old predecessor would still point at second. With the ring W,
    // A, B, C, placing C after A gives W, A, B and then W, A, C, B.
    second->d_func()->unlinkFocus();
    second->d_func()->focus_next = first->d_func()->focus_next;
    first->d_func()->focus_next = second;
}

void CkuvWidgetPrivate::reparentFocusWidgets(CkuvWidget *oldWindow)
{
    KUV_M(CkuvWidget);
    // A focused widget inside this subtree loses the focus before its ring is taken apart.
    if (focus_child && focus_child->hasFocus())
        setApplicationFocus(nullptr, KUV::OtherFocusReason);
    // Split the old chain into this widget's subtree and the rest.
    CkuvList<CkuvWidget *> mine;
    CkuvList<CkuvWidget *> rest;
    CkuvWidget *w = oldWindow;
    do {
        (w == m || m->isAncestorOf(w) ? mine : rest).append(w);
        w = w->d_func()->focus_next;
    } while (w && w != oldWindow);
    // The rest is closed into a ring first, because the new window may be the old one and its ring
    // is searched below. Four widgets link 0 to 1, 1 to 2, 2 to 3 and 3 back to 0; an empty list
    // skips the loop, so the modulo is never by zero.
    for (int i = 0; i < rest.size(); ++i)
        rest.at(i)->d_func()->focus_next = rest.at((i + 1) % rest.size());
    for (int i = 0; i + 1 < mine.size(); ++i)
        mine.at(i)->d_func()->focus_next = mine.at(i + 1);
    if (mine.isEmpty())
        mine.append(m);
    if (m->isWindow()) {
        mine.last()->d_func()->focus_next = mine.first();
        return;
    }
    CkuvWidget *win = m->window();
    CkuvWidget *prev = win;
    while (prev->d_func()->focus_next != win)
        prev = prev->d_func()->focus_next;
    prev->d_func()->focus_next = mine.first();
    mine.last()->d_func()->focus_next = win;
}

bool CkuvWidget::isActiveWindow() const
{
    CkuvWidget *w = window();
    if (windowType() == KUV::SubWindow && parentWidget())
        w = parentWidget()->window();
    if (w == CkuvWidgetPrivate::activeWindow)
        return true;
    if (isVisible() && w->windowType() == KUV::Popup)
        return true;
    // A style may let dialogs and tools share their owner's activation.
    if (!style()->styleHint(CkuvBaseStyle::StyleHint(ShareActivationHint), nullptr, this))
        return false;
    const int t = w->windowType();
    CkuvWidget *owner = w->parentWidget();
    // A dialog or tool that is not modal follows its owner, recursively; one without an owner
    // counts as active here.
    if ((t == KUV::Dialog || t == KUV::Tool) && !w->testAttribute(KUV::WA_ShowModal)
        && (!owner || owner->isActiveWindow()))
        return true;
    CkuvWidget *a = CkuvWidgetPrivate::activeWindow;
    if (windowType() != KUV::SubWindow && a && a->windowType() == KUV::SubWindow && a->parentWidget()
        && w == a->parentWidget()->window())
        return true;
    // Climbs from the active window through its owners: a dialog or tool is active when it owns,
    // directly or through others, the active window. For a tool the climb stops at a modal window.
    while (a && (t == KUV::Dialog || (t == KUV::Tool && !a->testAttribute(KUV::WA_ShowModal)))) {
        if (a == w)
            return true;
        if (!a->parentWidget())
            return false;
        a = a->parentWidget()->window();
    }
    return false;
}

void CkuvWidget::activeWindow()
{
    CkuvWidget *w = window();
    if (w->isVisible() && kuv_screen)
        kuv_screen->requestFocus(w->winId(), true);
}

// ---- mouse grab and cursor ----

void CkuvWidget::grabMouse()
{
    // There is one explicit grabber at a time, so the former one gives up its grab first.
    // releaseMouse does nothing unless called on the grabber.
    if (CkuvWidgetPrivate::mouseGrab && CkuvWidgetPrivate::mouseGrab != this)
        CkuvWidgetPrivate::mouseGrab->releaseMouse();
    if (kuv_screen)
        kuv_screen->grabMouse(this, true);
    CkuvWidgetPrivate::mouseGrab = this;
    CkuvWidgetPrivate::pressGrab = nullptr;
}

void CkuvWidget::grabMouse(const CkuvCursor &cursor)
{
    grabMouse();
    if (kuv_screen)
        kuv_screen->selectCursor(this, cursor.handle());
}

void CkuvWidget::releaseMouse()
{
    if (CkuvWidgetPrivate::mouseGrab != this)
        return;
    if (kuv_screen)
        kuv_screen->grabMouse(this, false);
    CkuvWidgetPrivate::mouseGrab = nullptr;
}

CkuvWidget *CkuvWidget::mouseGrabber()
{
    return CkuvWidgetPrivate::mouseGrab ? CkuvWidgetPrivate::mouseGrab : CkuvWidgetPrivate::pressGrab;
}

CkuvCursor CkuvWidget::cursor() const
{
    const CkuvWidgetPrivate *d = d_func();
    if (testAttribute(KUV::WA_SetCursor))
        return (d->extra && d->extra->cursor) ? *d->extra->cursor : CkuvCursor(0);
    if (!isWindow() && parentWidget())
        return parentWidget()->cursor();
    return CkuvCursor(0);
}

void CkuvWidget::setCursor(const CkuvCursor &cursor)
{
    CkuvWidExtra *x = d_func()->createWidExtra();
    // The copy is made before the old cursor is deleted, since the argument may be that very
    // object.
    CkuvCursor *copy = new CkuvCursor(cursor);
    delete x->cursor;
    x->cursor = copy;
    setAttribute(KUV::WA_SetCursor);
}

void CkuvWidget::unsetCursor()
{
    if (CkuvWidExtra *x = d_func()->extra) {
        delete x->cursor;
        x->cursor = nullptr;
    }
    setAttribute(KUV::WA_SetCursor, false);
}

// ---- update and repaint ----

CkuvRect CkuvWidgetPrivate::clipRect() const
{
    KUV_M(const CkuvWidget);
    if (!m->isVisible())
        return CkuvRect();
    CkuvRect r = m->rect();
    CkuvPoint offset;
    // Each parent's rectangle is moved into this widget's coordinates before it cuts r. A 40 by 20
    // child at (90, 10) in a 100 by 100 parent meets (-90, -10, 100, 100) and keeps (0, 0, 10,
    // 20).
    for (const CkuvWidget *w = m; !w->isWindow() && w->parentWidget(); w = w->parentWidget()) {
        offset += w->geometry().topLeft();
        const CkuvWidget *p = w->parentWidget();
        r &= p->rect().translated(-offset.x(), -offset.y());
        if (p->isWindow() || !p->isVisible())
            break;
    }
    return r;
}

CkuvRegion CkuvWidget::visibleRegion() const { return CkuvRegion(d_func()->clipRect()); }

namespace {

// A visible widget clipped away entirely still gets its (empty) update event;
// handling it repaints nothing.
void postUpdate(CkuvWidget *w, const CkuvRegion &region)
{
    if (w->isVisible() && w->updatesEnabled())
        CkuvApplicationPlus::postEvent(w, new CkuvUpdateEvent(region));
}

} // namespace

void CkuvWidget::update() { postUpdate(this, visibleRegion()); }

void CkuvWidget::update(const CkuvRect &r)
{
    if (!r.isEmpty())
        postUpdate(this, visibleRegion() & r);
}

// Unlike the other two, this form posts the region without clipping it to the visible part;
// paintHierarchy cuts it when painting.
void CkuvWidget::update(const CkuvRegion &region)
{
    if (!region.isEmpty())
        postUpdate(this, region);
}

void CkuvWidget::repaint(const CkuvRegion &region)
{
    if (!isVisible() || !updatesEnabled() || region.isEmpty())
        return;
    // The request is made in screen coordinates, so local ones are shifted by the widget's global
    // origin.
    const CkuvPoint g = mapToGlobal(CkuvPoint(0, 0));
    d_func()->blendToDisplay(region.translated(g.x(), g.y()));
}

void CkuvWidget::repaint() { repaint(visibleRegion()); }
void CkuvWidget::repaint(const CkuvRect &r) { repaint(CkuvRegion(d_func()->clipRect() & r)); }

void CkuvWidgetPrivate::blendToDisplay(const CkuvRegion &screenRegion)
{
    KUV_M(CkuvWidget);
    if (kuv_screen)
        kuv_screen->repaintRegion(m->window()->winId(), isOpaqueWindow(), screenRegion);
}

void CkuvWidgetPrivate::paintHierarchyOnScreen(const CkuvRegion &region)
{
    KUV_M(CkuvWidget);
    CkuvPointer<CkuvObject> guard(m);
    // The store is painted before kuv_screen is told, and the guard is needed because data belongs
    // to the widget, which a paint handler may delete.
    paintHierarchy(region);
    if (!guard.isNull() && kuv_screen)
        kuv_screen->repaintRegion(data.winid, region);
}

void CkuvWidgetPrivate::paintHierarchy(const CkuvRegion &region)
{
    KUV_M(CkuvWidget);
    // region is in the parent's coordinates, or the screen's for a window. With crect (10, 20, 50,
    // 50) and region (30, 30, 100, 100), mine is (30, 30, 30, 40) and local is (20, 10, 30, 40).
    const CkuvRegion mine = region & data.crect;
    if (mine.isEmpty())
        return;
    const CkuvRegion local = mine.translated(-data.crect.x(), -data.crect.y());
    CkuvPointer<CkuvObject> guard(m);
    doPaint(local);
    if (guard.isNull())
        return;
    const CkuvList<CkuvObject *> kids = children;
    for (CkuvObject *o : kids) {
        if (guard.isNull())
            return;
        if (!o->isWidget() || !children.contains(o))
            continue;
        CkuvWidget *c = static_cast<CkuvWidget *>(o);
        if (!c->isWindow() && c->isVisible())
            c->d_func()->paintHierarchy(local);
    }
}

CkuvPoint CkuvWidgetPrivate::offsetInWindow() const
{
    KUV_M(const CkuvWidget);
    CkuvPoint o;
    for (const CkuvWidget *w = m; !w->isWindow() && w->parentWidget(); w = w->parentWidget())
        o += w->geometry().topLeft();
    return o;
}

void CkuvWidgetPrivate::doPaint(const CkuvRegion &region)
{
    KUV_M(CkuvWidget);
    CkuvWinExtra *top = windowTopData();
    if (!top || !top->backingStore || !top->backingStore->image())
        return;
    m->setAttribute(KUV::WA_WState_InPaintEvent);
    // Painting on the widget is sent to the window's image. backingOrigin is where the store
    // begins within the window: with (10, 0), a widget at (30, 40) gets the offset (20, 40).
    m->setRedirected(top->backingStore->image(), offsetInWindow() - top->backingOrigin, region);
    CkuvPointer<CkuvObject> guard(m);
    fillBackground(CkuvRect(0, 0, m->width(), m->height()));
    CkuvPaintEvent e(region);
    CkuvApplicationPlus::sendSpontaneousEvent(m, &e);
    if (guard.isNull())
        return;
    m->setAttribute(KUV::WA_WState_InPaintEvent, false);
    top->backingStore->image()->markDirty();
}


void CkuvWidget::scroll(int dx, int dy) { scroll(dx, dy, CkuvRect()); }

void CkuvWidget::scroll(int dx, int dy, const CkuvRect &r)
{
    if ((!updatesEnabled() && children().isEmpty()) || (dx == 0 && dy == 0))
        return;
    const CkuvRect area = r.isValid() ? r : rect();
    if (!r.isValid()) {
        const CkuvList<CkuvObject *> kids = children();
        for (CkuvObject *o : kids) {
            if (!o->isWidget())
                continue;
            CkuvWidget *c = static_cast<CkuvWidget *>(o);
            const CkuvPoint old = c->pos();
            // The rectangle is moved directly rather than through setGeometry, so no repaint is
            // requested for each child; the one at the end covers the whole widget.
            c->d_func()->data.crect.translate(dx, dy);
            CkuvMoveEvent e(c->pos(), old);
            CkuvApplicationPlus::sendEvent(c, &e);
        }
    }
    // The region starts as the whole area, so everything in it is drawn again rather than copied.
    CkuvRegion strips(area);
    if (dx)
        strips += CkuvRect(dx > 0 ? area.x() : area.right() + dx + 1, area.y(), dx > 0 ? dx : -dx, area.height());
    if (dy)
        strips += CkuvRect(area.x(), dy > 0 ? area.y() : area.bottom() + dy + 1, area.width(), dy > 0 ? dy : -dy);
    repaint(strips & CkuvRegion(rect()));
}

} // namespace Zarvik
