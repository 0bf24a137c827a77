/*
 * Creates, identifies, reparents and tears down widgets. Construction runs through init, create
 * and createWindow, which settle the flags, default geometry and id; setWinId keeps the id map in
 * step for find. Reparenting drops the id and the created mark, runs the creation path again, then
 * restores or inherits the remaining state. Destruction removes the children first and then undoes
 * grabs, modality, the screen region and the id. The id map, the grabs, the active window and the
 * child id counter are static and shared by all widgets.
 */
#include "window/widgets/core/kuvwidget.h"
#include "window/widgets/layouts/kuvlayout.h"

#include "kernel/kuvapplicationplus.h"
#include "window/kuvapplication.h"
#include "window/kuvbackingstore.h"
#include "window/kuvcursor.h"
#include "window/kuvscreen.h"
#include "window/kuvwindowevents.h"
#include "window/styles/kuvstylesheetstyle.h"
#include "window/widgets/core/kuvwidget_p.h"
#include "window/widgets/core/kuvwidgetinput_p.h"

namespace Zarvik {

CkuvShowEvent::~CkuvShowEvent() = default;
CkuvHideEvent::~CkuvHideEvent() = default;
CkuvCloseEvent::~CkuvCloseEvent() = default;

// May be null, in which case ids are not registered and find returns null.
std::unordered_map<int, CkuvWidget *> *CkuvWidgetPrivate::mapper = nullptr;
// Decremented before use, so the first child gets -1001. Negative ids keep children apart from
// windows, whose screen regions are handled only for ids above 0.
int CkuvWidgetPrivate::nextChildId = -1000;
CkuvWidget *CkuvWidgetPrivate::mouseGrab = nullptr;
CkuvWidget *CkuvWidgetPrivate::pressGrab = nullptr;
CkuvWidget *CkuvWidgetPrivate::focusWidget = nullptr;
CkuvWidget *CkuvWidgetPrivate::activeWindow = nullptr;
// Off: moving along the focus chain asks for strong focus. The panel moves
// its pad's Enter from field to field this way and relies on widgets that
// take the focus by Tab only (its page tool buttons) being passed over; with
// tab focus enough, the focus lands on a tool button (after a page's last
// field, or when a tapped display regains its window) and the number typed
// next is written nowhere.
bool CkuvWidgetPrivate::tabAllWidgets = false;
bool CkuvWidgetPrivate::inTabKeyEvent = false;

// The extra data owns the cursor, the window data and its backing store. A style is not deleted
// here; a style-sheet style just loses the reference held for this widget.
CkuvWidExtra::~CkuvWidExtra()
{
    if (CkuvStyleSheetStyle::isStyleSheetStyle(style))
        static_cast<CkuvStyleSheetStyle *>(style)->deref();
    delete cursor;
    if (topextra)
        delete topextra->backingStore;
    delete topextra;
}

CkuvWidgetPrivate::CkuvWidgetPrivate() { isWidget = true; }

CkuvWidgetPrivate::~CkuvWidgetPrivate() { deleteWidExtra(); }

CkuvWidExtra *CkuvWidgetPrivate::createWidExtra()
{
    if (!extra)
        extra = new CkuvWidExtra;
    return extra;
}

CkuvWinExtra *CkuvWidgetPrivate::createWinExtra()
{
    // The window data hangs off the general extra data, so that has to exist first.
    createWidExtra();
    if (!extra->topextra)
        extra->topextra = new CkuvWinExtra;
    return extra->topextra;
}

void CkuvWidgetPrivate::deleteWidExtra()
{
    delete extra;
    extra = nullptr;
}

CkuvWinExtra *CkuvWidgetPrivate::windowTopData() const
{
    return mm_func()->window()->d_func()->topData();
}

void CkuvWidgetPrivate::setWinId(int id)
{
    KUV_M(CkuvWidget);
    if (mapper && data.winid) {
        // Ids already in the map are not overwritten below, so if two widgets got the same id the
        // first keeps the entry. The owner check stops the second from erasing it.
        auto it = mapper->find(data.winid);
        if (it != mapper->end() && it->second == m)
            mapper->erase(it);
    }
    data.winid = id;
    if (mapper && id && mapper->find(id) == mapper->end())
        (*mapper)[id] = m;
}

void CkuvWidgetPrivate::init(CkuvWidget *parent, int flags)
{
    KUV_M(CkuvWidget);
    // Replaces the attribute bits kept in data as well, so attributes must be set after this line.
    // The flags must be in place before create, which derives the window kind from them.
    data = CkuvWidgetData();
    data.window_flags = kuint32(flags);
    m->setAttribute(KUV::WA_QuitOnClose);
    m->create(0, true);
    resolveFont();
    if (m->isWindow()) {
        m->setAttribute(KUV::WA_WState_Hidden);
        createWinExtra();
    } else if (parent) {
        data.pal = parent->d_func()->data.pal;
        // With the mask cleared, the copied colours count as inherited and not as set on this
        // widget.
        data.pal.setResolveMask(0);
        m->setAttribute(KUV::WA_Disabled, parent->testAttribute(KUV::WA_Disabled));
        m->setAttribute(KUV::WA_UpdatesDisabled, parent->testAttribute(KUV::WA_UpdatesDisabled));
        m->setAttribute(KUV::WA_RightToLeft, parent->testAttribute(KUV::WA_RightToLeft));
        if (parent->isVisible())
            m->setAttribute(KUV::WA_WState_Hidden);
    }
    if (m->isWindow()) {
        // The focus chain is a closed ring, and a window starts as its sole member. Adding C to W,
        // A, B and back to W gives W, A, B, C and back to W. The walk below ends only because the
        // ring is closed.
        focus_next = m;
    } else {
        // Appended at the end of the window's chain: just before the window.
        CkuvWidget *w = m->window();
        CkuvWidget *prev = w;
        while (prev->d_func()->focus_next != w)
            prev = prev->d_func()->focus_next;
        prev->d_func()->focus_next = m;
        focus_next = w;
    }
    // The default geometry was written directly, without events, so a move and a resize are marked
    // as still owed.
    m->setAttribute(KUV::WA_PendingMoveEvent);
    m->setAttribute(KUV::WA_PendingResizeEvent);
    // These events go out while the base constructor runs, so virtual calls on this widget reach
    // CkuvWidget's versions and not a subclass's.
    CkuvEvent created(CkuvEvent::Create);
    CkuvApplicationPlus::sendEvent(m, &created);
    CkuvEvent polish(CkuvEvent::PolishRequest);
    CkuvApplicationPlus::sendEvent(m, &polish);
    if (parent && sendChildEvents) {
        CkuvChildEvent inserted(CkuvEvent::ChildAdded, m);
        CkuvApplicationPlus::sendEvent(parent, &inserted);
    }
}

CkuvWidget::CkuvWidget(CkuvWidget *parent, int flags) : CkuvWidget(new CkuvWidgetPrivate, parent, flags) {}

CkuvWidget::CkuvWidget(CkuvWidgetPrivate *dd, CkuvWidget *parent, int flags)
    : CkuvObject(dd, (parent && (parent->windowType() == KUV::Desktop)) ? nullptr : parent)
{
    m_className = "CkuvWidget";
    storeherits("CkuvWidget");
    if (parent && parent->windowType() == KUV::Desktop)
        parent = nullptr;
    d_func()->init(parent, flags);
}

CkuvWidget::~CkuvWidget()
{
    KUV_D(CkuvWidget);
    // What a style-sheet style keeps for this widget goes with it.
    if (testAttribute(KUV::WA_StyleSheet)) {
        // The widget's own style comes first, then the application's; without an application there
        // is none to notify.
        CkuvBaseStyle *s = d->extra && d->extra->style ? d->extra->style
                           : CkuvApplication::instance()   ? CkuvApplication::style()
                                                           : nullptr;
        if (CkuvStyleSheetStyle::isStyleSheetStyle(s))
            static_cast<CkuvStyleSheetStyle *>(s)->forgetWidget(this);
    }
    // Deleted and cleared before the children go, so that nothing run by the later steps can reach
    // a freed layout.
    delete d->layout;
    d->layout = nullptr;
    d->unlinkFocus();
    clearFocus();
    if (isWindow() && isVisible() && d->data.winid) {
        // Taken before the hide and shifted by the window's position into screen coordinates: a
        // region starting at 0,0 in a window at 200,100 starts at 200,100 on the screen.
        const CkuvRegion covered = d->requestedRegion().translated(d->data.crect.x(), d->data.crect.y());
        CkuvWidget::setVisible(false);
        // The window system hands what the hide uncovers to this window,
        // whose posted events go below: compose it here, while the server
        // still knows the window.
        if (kuv_screen && d->data.winid > 0)
            kuv_screen->repaintRegion(d->data.winid, covered);
    }
    // Children go first to last while this widget is still whole.
    while (!d->children.isEmpty()) {
        CkuvObject *c = d->children.first();
        delete c;
        // If the child has not taken itself off the list, its entry is removed here; otherwise the
        // loop would delete the same pointer again.
        if (!d->children.isEmpty() && d->children.first() == c)
            d->children.removeFirst();
    }
    // Done after the children are gone, since their removal may post further events to this
    // widget.
    CkuvApplicationPlus::removePostedEvents(this);
    destroy(true, true);
    if (d->focus_child == this)
        d->focus_child = nullptr;
    CkuvEvent destroyed(CkuvEvent::Destroy);
    CkuvApplicationPlus::sendEvent(this, &destroyed);
}

// ---- identity ----

int CkuvWidget::winId() const { return d_func()->data.winid; }
int CkuvWidget::windowType() const { return int(d_func()->data.window_flags & KUV::WindowType_Mask); }
CkuvFlags<KUV::WindowType> CkuvWidget::windowFlags() const
{
    return CkuvFlags<KUV::WindowType>(CkuvFlag(int(d_func()->data.window_flags)));
}
bool CkuvWidget::isWindow() const { return d_func()->data.window_flags & KUV::Window; }

CkuvWidget *CkuvWidget::parentWidget() const
{
    CkuvObject *p = parent();
    return (p && p->isWidget()) ? static_cast<CkuvWidget *>(p) : nullptr;
}

CkuvWidget *CkuvWidget::window() const
{
    const CkuvWidget *w = this;
    while (!w->isWindow() && w->parentWidget())
        w = w->parentWidget();
    return const_cast<CkuvWidget *>(w);
}

bool CkuvWidget::isAncestorOf(const CkuvWidget *child) const
{
    // A widget counts as its own ancestor. The search does not climb past a window, so the parent
    // of a dialog is not an ancestor of the dialog or its contents. Null gives false.
    while (child) {
        if (child == this)
            return true;
        if (child->isWindow())
            return false;
        child = child->parentWidget();
    }
    return false;
}

CkuvWidget *CkuvWidget::find(int id)
{
    if (!CkuvWidgetPrivate::mapper)
        return nullptr;
    auto it = CkuvWidgetPrivate::mapper->find(id);
    return it == CkuvWidgetPrivate::mapper->end() ? nullptr : it->second;
}

void CkuvWidget::setAttribute(int attribute, bool on)
{
    KUV_D(CkuvWidget);
    if (attribute < 0 || attribute >= KUV::WA_AttributeCount)
        return;
    // Attributes 0 to 31 are bits of one word and the rest live in a separate set, so attribute 35
    // is entry 3 there. Setting one has no other effect here, and an out-of-range number is
    // ignored.
    if (attribute < 32) {
        if (on)
            d->data.attributes |= (1u << attribute);
        else
            d->data.attributes &= ~(1u << attribute);
    } else {
        d->highAttributes.set(size_t(attribute - 32), on);
    }
}

bool CkuvWidget::testAttribute(int attribute) const
{
    const CkuvWidgetPrivate *d = d_func();
    if (attribute < 0 || attribute >= KUV::WA_AttributeCount)
        return false;
    if (attribute < 32)
        return d->data.attributes & (1u << attribute);
    return d->highAttributes.test(size_t(attribute - 32));
}

void CkuvWidget::create(int window, bool, bool)
{
    // Repeated calls do nothing unless an explicit id is passed, which runs the creation again.
    if (testAttribute(KUV::WA_WState_Created) && window == 0)
        return;
    setAttribute(KUV::WA_WState_Created);
    d_func()->createWindow(window);
}

void CkuvWidgetPrivate::createWindow(int id)
{
    KUV_M(CkuvWidget);
    CkuvWidget *parent = m->parentWidget();
    int type = m->windowType();
    // A dialog opened from a modal parent becomes modal as well.
    if (type == KUV::Dialog && !m->testAttribute(KUV::WA_ShowModal) && parent && parent->testAttribute(KUV::WA_ShowModal))
        m->setAttribute(KUV::WA_ShowModal);
    if (type > KUV::Window && type != KUV::Dialog)
        m->setAttribute(KUV::WA_QuitOnClose, false);
    // A plain widget without a parent becomes a window here. The local type keeps its old value,
    // which is why later tests ask isWindow() as well.
    if (type == KUV::Widget && !parent)
        data.window_flags |= KUV::Window;
    data.reserved = -1;
    if (m->isWindow() && (type == KUV::Popup || (parent && (parent->window()->windowFlags() & KUV::WindowStaysOnTopHint))))
        data.window_flags |= KUV::WindowStaysOnTopHint;
    const int w = CkuvWidgetPrivate::screenWidth(), h = CkuvWidgetPrivate::screenHeight();
    if (type == KUV::Desktop) {
        data.crect = CkuvRect(0, 0, w, h);
        if (!id)
            id = -2;
    } else if (m->isWindow()) {
        // On an 800x480 screen a dialog starts at 200,120 sized 400x240, while other windows fill
        // the screen. Without a screen object the id stays 0.
        data.crect = type == KUV::Dialog ? CkuvRect(w / 4, h / 4, w / 2, h / 2) : CkuvRect(0, 0, w, h);
        if (!id && kuv_screen)
            id = kuv_screen->takeId();
    } else {
        data.crect = CkuvRect(0, 0, 100, 30);
        if (!id)
            id = --nextChildId;
    }
    setWinId(id);
    // Default decoration flags are added only when the caller chose none of the hints in the mask.
    if (m->isWindow() && type != KUV::Popup && type != KUV::Tool && type != KUV::SplashScreen && type != KUV::ToolTip
        && type != KUV::Desktop && !(data.window_flags & KUV::WindowHintsMask))
        data.window_flags |= (type == KUV::Dialog) ? KUV::WindowTitleHint : 0xd000;
    m->setAttribute(KUV::WA_MouseTracking);
    if (type == KUV::Desktop) {
        m->setAttribute(KUV::WA_WState_Visible);
    } else if (m->isWindow()) {
        m->setAttribute(KUV::WA_SetCursor);
        if (kuv_screen)
            kuv_screen->nameRegion(id, objectName, "KUV", m);
        createWinExtra();
    } else if (CkuvWinExtra *top = topData()) {
        // A former window that is now a child still has its window data, so the old frame margins
        // are reset.
        top->frameLeft = top->frameTop = top->frameRight = top->frameBottom = 0;
    }
}

void CkuvWidget::destroy(bool destroyWindow, bool destroySubWindows)
{
    KUV_D(CkuvWidget);
    if (CkuvWidgetPrivate::activeWindow == this)
        CkuvWidgetPrivate::activeWindow = nullptr;
    if (!testAttribute(KUV::WA_WState_Created))
        return;
    // Cleared before the children are visited, so a nested call returns early and a child sees
    // that its parent is already going and requests no repaint from it.
    setAttribute(KUV::WA_WState_Created, false);
    for (CkuvObject *o : d->children)
        if (o->isWidget())
            static_cast<CkuvWidget *>(o)->destroy(destroySubWindows, destroySubWindows);
    if (CkuvWidgetPrivate::mouseGrab == this)
        releaseMouse();
    if (CkuvWidgetPrivate::pressGrab == this)
        CkuvWidgetPrivate::pressGrab = nullptr;
    if (testAttribute(KUV::WA_ShowModal))
        CkuvWidgetInput::leaveModal(this);
    else if (windowType() == KUV::Popup)
        CkuvWidgetInput::closePopup(this);
    // A vanishing child leaves its place to be painted by its parent.
    CkuvWidget *p = parentWidget();
    if (!isWindow() && isVisible() && p && p->isVisible() && p->testAttribute(KUV::WA_WState_Created))
        p->update(geometry());
    // The region is released while the id is still known; setWinId(0) at the end forgets it.
    if (windowType() != KUV::Desktop && isWindow() && d->data.winid > 0 && kuv_screen) {
        if (destroyWindow) {
            kuv_screen->destroyRegion(d->data.winid);
            if (CkuvWinExtra *top = d->topData()) {
                delete top->backingStore;
                top->backingStore = nullptr;
            }
        }
    }
    d->setWinId(0);
}

void CkuvWidget::setParent(CkuvWidget *parent)
{
    if (parent == parentWidget())
        return;
    // Removing the type bits makes the widget an ordinary child. With a null parent, createWindow
    // turns it back into a window.
    setParent(parent, windowFlags() & ~KUV::WindowType_Mask);
}

void CkuvWidget::setParent(CkuvWidget *parent, int flags)
{
    KUV_D(CkuvWidget);
    if (parent && parent->windowType() == KUV::Desktop)
        parent = nullptr;
    const bool changed = parent != parentWidget();
    CkuvWidget *oldWindow = window();
    if (changed) {
        // Sent while the old parent is still linked, so handlers can still see it.
        CkuvEvent about(CkuvEvent::ParentAboutToChange);
        CkuvApplicationPlus::sendEvent(this, &about);
    }
    CkuvCursor *ownCursor = nullptr;
    // Set aside during the re-creation and put back afterwards in place of any cursor made
    // meanwhile.
    if (testAttribute(KUV::WA_SetCursor) && d->extra && d->extra->cursor) {
        ownCursor = d->extra->cursor;
        d->extra->cursor = nullptr;
    }
    if (!isWindow() && parentWidget() && parentWidget()->testAttribute(KUV::WA_WState_Created))
        d->hide_helper();
    // Captured now because the steps below overwrite the id, type, attributes and size.
    const int oldId = d->data.winid;
    const bool wasDesktop = windowType() == KUV::Desktop;
    const bool wasEnabled = !testAttribute(KUV::WA_ForceDisabled);
    const bool updatesOff = testAttribute(KUV::WA_UpdatesDisabled);
    // Re-creating gives the default geometry; the widget keeps its size.
    const CkuvSize oldSize = size();
    d->setWinId(0);
    d->CkuvObjectPrivate::setParent(parent);
    // Both marks are needed: the hidden mark alone may come from creation and does not express the
    // owner's wish.
    const bool explicitlyHidden = testAttribute(KUV::WA_WState_Hidden) && testAttribute(KUV::WA_WState_ExplicitShowHide);
    d->data.window_flags = kuint32(flags);
    // The created mark must be off, or create would return without doing anything.
    setAttribute(KUV::WA_WState_Created, false);
    setAttribute(KUV::WA_WState_Visible, false);
    setAttribute(KUV::WA_WState_Hidden, false);
    create(0, true);
    // The one case left unmarked is a child, not explicitly hidden, whose new parent is not
    // visible. In the other cases the widget has to be shown again after the move.
    if (!parent || isWindow() || explicitlyHidden || parent->isVisible())
        setAttribute(KUV::WA_WState_Hidden);
    setAttribute(KUV::WA_WState_ExplicitShowHide, explicitlyHidden);
    // The old size returns but the position becomes 0,0, so callers place the widget after
    // reparenting.
    d->setGeometry_sys(0, 0, oldSize.width(), oldSize.height(), false);
    if (isWindow() && d->topData() && !d->topData()->title.empty() && kuv_screen)
        kuv_screen->setWindowCaption(this, d->topData()->title);
    // The old region is dropped under its saved id, since the widget already carries a new one.
    // The backing store goes too if the widget is no longer a window.
    if (oldId > 0 && !wasDesktop && kuv_screen) {
        kuv_screen->destroyRegion(oldId);
        CkuvWinExtra *top = d->topData();
        if (top && !isWindow()) {
            delete top->backingStore;
            top->backingStore = nullptr;
        }
    }
    if (ownCursor) {
        delete d->createWidExtra()->cursor;
        d->extra->cursor = ownCursor;
    }
    if (oldWindow != window())
        d->reparentFocusWidgets(oldWindow);
    setAttribute(KUV::WA_UpdatesDisabled, updatesOff);
    if (!testAttribute(KUV::WA_StyleSheet) && !(parent && parent->testAttribute(KUV::WA_StyleSheet))) {
        d->resolveFont();
        d->resolvePalette();
    }
    d->resolveLayoutDirection();
    // With the same parent, only the flags have changed, so state inheritance and the parent
    // events are skipped.
    if (!changed)
        return;
    if (!isWindow() && parent) {
        // A widget disabled in its own right stays disabled; otherwise it follows the new parent.
        if (wasEnabled)
            d->setEnabled(!parent->testAttribute(KUV::WA_Disabled));
        if (!testAttribute(KUV::WA_ForceUpdatesDisabled))
            d->setUpdatesEnabled(!parent->testAttribute(KUV::WA_UpdatesDisabled));
    }
    d->inheritStyle();
    if (parent && d->sendChildEvents) {
        CkuvChildEvent inserted(CkuvEvent::ChildAdded, this);
        CkuvApplicationPlus::sendEvent(parent, &inserted);
        if (testAttribute(KUV::WA_WState_Polished)) {
            CkuvChildEvent polished(CkuvEvent::ChildPolished, this);
            CkuvApplicationPlus::sendEvent(parent, &polished);
        }
    }
    // Sent last, when the focus chain, style and enabled state already match the new parent.
    CkuvEvent parentChanged(CkuvEvent::ParentChange);
    CkuvApplicationPlus::sendEvent(this, &parentChanged);
}

void CkuvWidget::setWindowFlags(int flags)
{
    const int wasWindow = windowFlags() & KUV::Window;
    if ((flags & KUV::Window) != wasWindow) {
        // Re-creating sends the widget to the origin; it keeps its place
        // when it really changed kind (a parentless widget stays a window).
        const CkuvPoint old = pos();
        setParent(parentWidget(), flags);
        if ((windowFlags() & KUV::Window) != wasWindow)
            move(old);
        return;
    }
    // The window bit is unchanged, so the flags are just stored and nothing is created again.
    d_func()->data.window_flags = kuint32(flags);
}

void CkuvWidget::setPrivilege(int level) { d_func()->data.privilege = level; }
int CkuvWidget::privilege() const { return d_func()->data.privilege; }
bool CkuvWidget::isDesignerMode() const { return d_func()->designerMode; }
void CkuvWidget::setDesignerMode(bool on) { d_func()->designerMode = on; }

void CkuvWidget::setBackingStore(CkuvImage *image)
{
    if (!isWindow() || !image)
        return;
    CkuvWinExtra *top = d_func()->createWinExtra();
    if (!top->backingStore)
        top->backingStore = new CkuvBackingStore;
    // Takes just the size from the image; its pixels are not copied. Child widgets and null images
    // are ignored.
    top->backingStore->create(image->size());
}

CkuvImage *CkuvWidget::backingStore() const
{
    // Looks at the enclosing window, so a child gets its window's image, or null if no store
    // exists yet.
    CkuvWinExtra *top = d_func()->windowTopData();
    return (top && top->backingStore) ? top->backingStore->image() : nullptr;
}

} // namespace Zarvik
