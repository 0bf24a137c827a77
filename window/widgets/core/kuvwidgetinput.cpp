// Turns window-system records into widget events: hit tests, press
// tracking and double-clicks, enter and leave, swipes, keys, focus and
// activation records, popups and the modal stack. GUI thread only.

#include "kernel/kuvapplicationplus.h"
#include "kernel/kuvpointer.h"
#include "kernel/messaging/kuvwinmessage.h"
#include "window/kuvapplication.h"
#include "window/kuvcursor.h"
#include "window/kuvdisplay.h"
#include "window/kuvscreen.h"
#include "window/kuvwindowevents.h"
#include "window/kuvwindowprotocol.h"
#include "window/widgets/core/kuvwidget.h"
#include "window/widgets/core/kuvwidgetinput_p.h"
#include "window/widgets/core/kuvwidget_p.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace Zarvik {

namespace {
// Covers button bits 1, 2 and 4, the same three that translateMouseEvent() searches when the state
// changes.
const int AnyButton = 7;
// Bits 25 to 31 of the state. They don't overlap AnyButton, so one state integer splits cleanly
// into buttons and modifiers.
const int ModifierMask = int(0xFE000000u);

// Full state of the latest mouse record. process() stores it before the event filter runs, so a
// record swallowed later still counts as the previous state of the next one.
int mouse_state = 0;
// Button bits of the last mouse record that reached a known widget. Unlike mouse_state it is not
// updated when process() returns early; a change from zero to nonzero marks the first press.
int btnstate = 0;
CkuvWidget *buttonDown = nullptr;
// Button, time and position of the latest press, against which the next press is compared to
// detect a double-click.
int mouseButtonPressed = 0;
int mouseButtonPressTime = 0;
int mouseXPos = 0, mouseYPos = 0;
int swipeTrigger = 0;
CkuvWidget *swipeWidget = nullptr;
int swipe_update_time = 250;
// Child pressed inside a popup, and that popup. Moves and the release go to the child even when
// the pointer has left it.
CkuvWidget *popupButtonFocus = nullptr;
CkuvWidget *popupOfPopupButtonFocus = nullptr;
// Raised when the last popup closes and dropped by the next mouse event handled outside popup
// mode, which is swallowed if its widget is itself a popup.
bool popupCloseDownMode = false;
bool popupGrabOk = false;
// In opening order, so the last entry is the active popup.
CkuvList<CkuvWidget *> *popups = nullptr;
// Newest first, the reverse of popups: the first entry is the active modal widget.
CkuvList<CkuvWidget *> *modalStack = nullptr;
CkuvPointer<CkuvObject> *mouseIn = nullptr;
CkuvPointer<CkuvObject> *cursorWidget = nullptr; // under the pointer when the cursor was last chosen
bool hookInstalled = false;

CkuvWidget *mouseInWidget() { return mouseIn ? static_cast<CkuvWidget *>(mouseIn->data()) : nullptr; }

// The slot owns its heap-allocated guard. A null widget leaves a null slot, while a widget that
// dies later leaves a slot whose data() is null, so readers have to allow for both.
void setGuarded(CkuvPointer<CkuvObject> *&slot, CkuvWidget *w)
{
    delete slot;
    slot = w ? new CkuvPointer<CkuvObject>(w) : nullptr;
}

void setMouseIn(CkuvWidget *w) { setGuarded(mouseIn, w); }

// x goes in the high half and y in the low: (3, 5) gives 0x00030005. Without the mask a negative y
// would set every bit of the x half.
unsigned int packedPosition(const CkuvPoint &p) { return (unsigned(p.x()) << 16) | (unsigned(p.y()) & 0xffffu); }

// The override cursor, else that of the nearest widget upward, the window
// included, that holds one of its own.
void chooseCursor(CkuvWidget *window, CkuvWidget *child)
{
    // Stays 0 when there is neither an override nor a widget with its own cursor.
    int handle = 0;
    if (const CkuvCursor *o = CkuvApplication::overrideCursor()) {
        handle = o->handle();
    } else {
        for (CkuvWidget *w = child; w; w = w->parentWidget()) {
            const CkuvWidExtra *x = w->d_func()->extra;
            if (x && x->cursor) {
                handle = x->cursor->handle();
                break;
            }
        }
    }
    if (kuv_screen)
        kuv_screen->selectCursor(window, handle);
    // Remembered even without a screen; process() compares it with the widget under the pointer to
    // avoid choosing again on every move.
    setGuarded(cursorWidget, child);
}

// Plain pointers into the widget tree are dropped when the widget dies.
// The object is part-destroyed: it is compared as an object, never cast down.
void forgetWidget(CkuvObject *o)
{
    for (CkuvWidget **p : {&buttonDown, &swipeWidget, &popupButtonFocus, &popupOfPopupButtonFocus})
        if (*p && static_cast<CkuvObject *>(*p) == o)
            *p = nullptr;
    // Runs backwards so that removeAt() does not shift entries still to be checked. A null list
    // starts at -1 and is skipped.
    for (CkuvList<CkuvWidget *> *list : {popups, modalStack})
        for (int i = list ? list->size() - 1 : -1; i >= 0; --i)
            if (static_cast<CkuvObject *>(list->at(i)) == o)
                list->removeAt(i);
}

// Milliseconds between two record times; the input clock may wrap.
int elapsed(int now, int then) { return int(uint32_t(now) - uint32_t(then)); }

bool sendSpontaneous(CkuvWidget *w, CkuvEvent *e) { return CkuvApplicationPlus::sendSpontaneousEvent(w, e); }

// Null for children that are not widgets, which findWidget() then passes over.
CkuvWidget *childOf(CkuvObject *o) { return o->isWidget() ? static_cast<CkuvWidget *>(o) : nullptr; }
} // namespace

// Call this for a widget before relying on a plain pointer to it here: the cleanup hook is what
// resets those pointers when the widget dies.
void CkuvWidgetInput::track(CkuvWidget *w)
{
    // The flag keeps the result of the registration, so a failed attempt is repeated at the next
    // call and a successful one is not.
    if (!hookInstalled)
        hookInstalled = kuvRegisterObjectCleanupHook(&forgetWidget);
    w->d_func()->setNeedsCleanup();
}

// Sends no Leave. With nothing remembered, the next mouse event sends Enter down the whole chain
// from the window to its receiver.
void CkuvWidgetInput::clearMouseIn() { setMouseIn(nullptr); }

// Returns the input state to its starting values. The lists are deleted but not the widgets in
// them, and hookInstalled is kept so that the hook is not registered twice.
void CkuvWidgetInput::reset()
{
    mouse_state = btnstate = 0;
    buttonDown = swipeWidget = popupButtonFocus = popupOfPopupButtonFocus = nullptr;
    mouseButtonPressed = mouseButtonPressTime = 0;
    swipeTrigger = 0;
    swipe_update_time = 250;
    popupCloseDownMode = popupGrabOk = false;
    delete popups;
    popups = nullptr;
    delete modalStack;
    modalStack = nullptr;
    setMouseIn(nullptr);
    setGuarded(cursorWidget, nullptr);
}

// ---- hit tests ----

CkuvWidget *CkuvWidgetInput::findWidget(const CkuvList<CkuvObject *> &children, const CkuvPoint &p, bool descend,
                                        int skipAttribute)
{
    // Last child first, so where siblings overlap the later one in the list wins.
    for (int i = children.size() - 1; i >= 0; --i) {
        CkuvWidget *w = childOf(children.at(i));
        // geometry() is tested in the parent's coordinates, as p is. A widget skipped here takes
        // its whole subtree out of the search.
        if (!w || !w->isVisible() || w->testAttribute(skipAttribute) || !w->geometry().contains(p))
            continue;
        const CkuvPoint local = w->mapFromParent(p);
        const CkuvRegion m = w->mask();
        // An empty mask means no mask. A point outside a real mask falls through to the siblings
        // below.
        if (!m.isEmpty() && !m.contains(local))
            continue;
        if (!descend)
            return w;
        CkuvWidget *deeper = findWidget(w->children(), local, true, skipAttribute);
        // Once a child is hit its siblings are not tried, even if nothing deeper inside it
        // matches.
        return deeper ? deeper : w;
    }
    return nullptr;
}

// Returns the deepest match, never w itself. Null means that no child was hit, and callers then
// fall back to w.
CkuvWidget *CkuvWidgetInput::findChildWidget(const CkuvWidget *w, const CkuvPoint &p)
{
    return findWidget(w->children(), p, true, KUV::WA_TransparentForMouseEvents);
}

// ---- enter and leave ----

void CkuvWidgetInput::dispatchEnterLeave(CkuvWidget *enter, CkuvWidget *leave)
{
    if (!enter && !leave)
        return;
    CkuvList<CkuvWidget *> leaveChain, enterChain;
    // Within one window only the widgets below the nearest common ancestor are told. Going from
    // button A to button B in the same panel, the panel is the common one, so A gets Leave, B gets
    // Enter and the panel gets neither.
    if (enter && leave && enter->window() == leave->window()) {
        CkuvWidget *common = leave;
        while (common && !common->isAncestorOf(enter))
            common = common->parentWidget();
        for (CkuvWidget *w = leave; w && w != common; w = w->parentWidget())
            leaveChain.append(w);
        for (CkuvWidget *w = enter; w && w != common; w = w->parentWidget())
            enterChain.prepend(w);
    } else {
        // Across windows, or with one side null, each chain runs up to and including its window
        // and stops there, so the owner of a dialog is not told.
        for (CkuvWidget *w = leave; w; w = w->isWindow() ? nullptr : w->parentWidget())
            leaveChain.append(w);
        for (CkuvWidget *w = enter; w; w = w->isWindow() ? nullptr : w->parentWidget())
            enterChain.prepend(w);
    }
    // Guards: a handler may delete any widget of either chain.
    CkuvList<CkuvPointer<CkuvObject>> guards;
    for (CkuvWidget *w : leaveChain)
        guards.append(CkuvPointer<CkuvObject>(w));
    for (CkuvWidget *w : enterChain)
        guards.append(CkuvPointer<CkuvObject>(w));
    // One index runs over both chains, in the order the guards were appended. It must advance for
    // dead widgets too, which is why the increment sits in the first operand of the condition.
    int i = 0;
    for (CkuvWidget *w : leaveChain) {
        // Modality is asked again for every widget, so a handler that opens a modal widget stops
        // the remaining events and flag changes.
        if (!guards.at(i++).isNull() && !CkuvApplication::activeModalWidget()) {
            // Changed before the event is sent, so the handler already sees the new value.
            w->setAttribute(KUV::WA_UnderMouse, false);
            CkuvEvent e(CkuvEvent::Leave);
            sendSpontaneous(w, &e);
        }
    }
    for (CkuvWidget *w : enterChain) {
        if (!guards.at(i++).isNull() && !CkuvApplication::activeModalWidget()) {
            w->setAttribute(KUV::WA_UnderMouse, true);
            CkuvEvent e(CkuvEvent::Enter);
            sendSpontaneous(w, &e);
        }
    }
}

// ---- mouse ----

bool CkuvWidgetInput::translateMouseEvent(CkuvWidget *widget, const CkuvMouseEventData *record, int oldState)
{
    const CkuvPoint global(record->x(), record->y());
    const int state = record->state();
    int type;
    int button = 0;
    // An unchanged state means a move. process() relies on this when it passes a copy of a record
    // carrying the old state.
    if (oldState == state) {
        type = 5;
        CkuvWinMessage::polish(1020, 0, packedPosition(global));
    } else {
        const int changed = (oldState ^ state) & AnyButton;
        // Only bits outside the buttons changed, a modifier for example: there is nothing to send.
        if (!changed)
            return false;
        // The lowest changed button wins, and one call reports one button. From state 1 to 3 the
        // changed bit is 2, now set, so button 2 was pressed; from 3 to 2 the changed bit is 1,
        // now clear, so button 1 was released.
        for (int b : {1, 2, 4})
            if (changed & b) {
                button = b;
                break;
            }
        if (state & button) {
            CkuvWidget *hit = findChildWidget(widget, widget->mapFromGlobal(global));
            buttonDown = (!hit || hit->testAttribute(KUV::WA_MouseNoMask)) ? widget : hit;
            track(buttonDown);
            // Compares with the previous press, so it must come before the fields are overwritten
            // below. The position may differ by up to 4 on each axis, and the 64-bit subtraction
            // cannot overflow for distant coordinates.
            const bool dbl = button == mouseButtonPressed
                && elapsed(record->time(), mouseButtonPressTime) < CkuvApplication::doubleClickInterval()
                && std::abs(int64_t(global.x()) - mouseXPos) <= 4 && std::abs(int64_t(global.y()) - mouseYPos) <= 4;
            if (dbl) {
                type = 4;
                // Moves the stored time back so that a third quick press starts afresh. With an
                // interval of 400, presses at 1000 and 1200 make a double-click and leave -1000
                // stored; a press at 1400 then measures 2400 and is a plain press.
                mouseButtonPressTime = int(uint32_t(mouseButtonPressTime) - 2000u);
            } else {
                type = 2;
                mouseButtonPressTime = record->time();
                CkuvWinMessage::polish(1018, 0, packedPosition(global));
            }
            mouseButtonPressed = button;
            mouseXPos = global.x();
            mouseYPos = global.y();
            // Arms swipe handling; without it a release or move sends no swipe event.
            swipeTrigger = 1;
        } else {
            type = 3;
            CkuvWinMessage::polish(1019, 0, packedPosition(global));
        }
    }
    const int buttons = state & AnyButton;
    const int modifiers = state & ModifierMask;

    if (popups && !popups->isEmpty()) {
        CkuvWidget *popup = nullptr;
        // The first popup in opening order that contains the point is taken. A point outside all
        // of them goes to the newest.
        for (CkuvWidget *p : *popups)
            if (p->windowType() == KUV::Popup && p->d_func()->requestedRegion().contains(p->mapFromGlobal(global))) {
                popup = p;
                break;
            }
        if (!popup)
            popup = popups->last();
        CkuvWidget *child = findChildWidget(popup, popup->mapFromGlobal(global));
        // The pointer is now over another popup, so the remembered press no longer applies.
        if (popup != popupOfPopupButtonFocus)
            popupButtonFocus = popupOfPopupButtonFocus = nullptr;
        if (!(child ? child : popup)->isEnabled())
            return false;
        CkuvWidget *receiver = nullptr;
        if (type == CkuvEvent::MouseButtonPress || type == CkuvEvent::MouseButtonDblClick) {
            popupButtonFocus = child;
            popupOfPopupButtonFocus = popup;
            if (child)
                track(child);
            receiver = child;
        } else if (type == CkuvEvent::MouseMove) {
            receiver = popupButtonFocus;
        } else {
            receiver = popupButtonFocus;
            popupButtonFocus = popupOfPopupButtonFocus = nullptr;
        }
        // No child was pressed or remembered, so the event goes to whatever lies under the
        // pointer, at least the popup.
        if (!receiver)
            receiver = child ? child : popup;
        CkuvMouseEvent e(type, receiver->mapFromGlobal(global), global, button, buttons, modifiers);
        sendSpontaneous(receiver, &e);
        if (type == CkuvEvent::MouseButtonRelease)
            buttonDown = swipeWidget = nullptr;
        return true;
    }

    // An explicit grabber comes first, then the pressed widget, which therefore keeps receiving
    // moves while the pointer is dragged outside it.
    CkuvWidget *receiver = CkuvWidget::mouseGrabber();
    if (!receiver)
        receiver = buttonDown ? buttonDown : widget;
    if (popupCloseDownMode) {
        popupCloseDownMode = false;
        if (widget->windowType() == KUV::Popup)
            return true;
    }
    if ((type == CkuvEvent::MouseButtonPress || type == CkuvEvent::MouseButtonRelease) && swipeTrigger && receiver) {
        // Chosen once and kept until a release, so SwipeEnd reaches the widget that got SwipeBegin
        // even if the pointer has moved off it.
        if (!swipeWidget) {
            CkuvWidget *win = receiver->window();
            swipeWidget = findSwipeWidget(win->children(), win->mapFromGlobal(global));
            if (swipeWidget)
                track(swipeWidget);
        }
        if (swipeWidget) {
            CkuvSwipeEvent s(type == CkuvEvent::MouseButtonPress ? CkuvEvent::SwipeBegin : CkuvEvent::SwipeEnd, global);
            sendSpontaneous(swipeWidget, &s);
        }
        swipe_update_time = record->time();
        if (type == CkuvEvent::MouseButtonRelease) {
            // While another button is held the pressed widget goes on receiving. The receiver of
            // this event was settled above, so clearing the pointer does not redirect the release.
            if (!(state & AnyButton))
                buttonDown = nullptr;
            swipeWidget = nullptr;
            swipeTrigger = 0;
        }
    }
    // Enter and Leave go out before the mouse event itself. Their handlers may delete the
    // receiver; the event then counts as handled and nothing more is sent.
    if (receiver != mouseInWidget()) {
        CkuvPointer<CkuvObject> guard(receiver);
        dispatchEnterLeave(receiver, mouseInWidget());
        if (guard.isNull())
            return true;
        setMouseIn(receiver);
    }
    receiver->setAttribute(KUV::WA_NoMouseReplay, false);
    CkuvMouseEvent e(type, receiver->mapFromGlobal(global), global, button, buttons, modifiers);
    sendSpontaneous(receiver, &e);
    // Limits swipe updates to one per 150 ms. After an update at 1000 a move at 1100 stops here,
    // one at 1160 sends an update, and the next has to come later than 1310.
    if (elapsed(record->time(), swipe_update_time) <= 150)
        return true;
    // Read again after the mouse event was delivered: if its handler deleted the swipe widget,
    // forgetWidget() has set the pointer to null.
    if (type == CkuvEvent::MouseMove && swipeTrigger && swipeWidget) {
        CkuvSwipeEvent s(CkuvEvent::SwipeUpdate, global);
        sendSpontaneous(swipeWidget, &s);
    }
    swipe_update_time = record->time();
    return true;
}

// The character keeps all 16 bits: the input fifo carries them.
bool CkuvWidgetInput::translateKeyEvent(CkuvWidget *widget, const CkuvKeyEventData *record, bool)
{
    // A disabled widget gets no key event, yet the key is reported as handled.
    if (!widget->isEnabled())
        return true;
    const bool press = record->isPress();
    // True only for presses of Tab, Backtab and the arrow keys. The range test needs the arrow key
    // codes to stay contiguous from KeyLeft to KeyDown.
    const bool tab = press && (record->keyCode() == KUV::KeyTab || record->keyCode() == KUV::KeyBacktab
                               || (record->keyCode() >= KUV::KeyLeft && record->keyCode() <= KUV::KeyDown));
    CkuvWinMessage::polish(press ? 1016 : 1017, 0, unsigned(record->keyCode()));
    CkuvPointer<CkuvObject> guard(widget);
    if (guard.isNull())
        return true;
    // Raised only while the event is being delivered, so code reached from the handler can tell
    // that one of these keys is behind a focus change.
    CkuvWidgetPrivate::inTabKeyEvent = tab;
    CkuvKeyEvent e(press ? 6 : 7, record->keyCode(), record->modifiers(), record->character(), record->isAutoRepeat(), 1);
    const bool r = sendSpontaneous(widget, &e);
    CkuvWidgetPrivate::inTabKeyEvent = false;
    return r;
}

// ---- popups ----

void CkuvWidgetInput::openPopup(CkuvWidget *popup)
{
    // Only the first popup takes the mouse grab; nested ones share it until closePopup() removes
    // the last.
    if (!popups) {
        popups = new CkuvList<CkuvWidget *>;
        if (kuv_screen)
            kuv_screen->grabMouse(popup, true);
        popupGrabOk = true;
    }
    track(popup);
    popups->append(popup);
    // A popup without a focus widget leaves the focus pointer where it was. For the first popup
    // the focused widget below is then sent a bare FocusOut, which closePopup() balances with
    // FocusIn.
    if (CkuvWidget *f = popup->focusWidget()) {
        f->setFocus(KUV::PopupFocusReason);
    } else if (popups->size() == 1 && CkuvWidgetPrivate::focusWidget) {
        CkuvFocusEvent out(CkuvEvent::FocusOut, KUV::PopupFocusReason);
        CkuvApplicationPlus::sendEvent(CkuvWidgetPrivate::focusWidget, &out);
    }
}

void CkuvWidgetInput::closePopup(CkuvWidget *popup)
{
    if (!popups)
        return;
    popups->removeAll(popup);
    if (popup == popupOfPopupButtonFocus)
        popupButtonFocus = popupOfPopupButtonFocus = nullptr;
    // Other popups remain: the focus returns to the newest, and the mouse grab and popup mode
    // stay.
    if (!popups->isEmpty()) {
        if (CkuvWidget *f = popups->last()->focusWidget())
            f->setFocus(KUV::PopupFocusReason);
        return;
    }
    popupCloseDownMode = true;
    // The list goes before focus is restored, so focus handlers already see popup mode as ended.
    delete popups;
    popups = nullptr;
    if (popupGrabOk && kuv_screen)
        kuv_screen->grabMouse(popup, false);
    popupGrabOk = false;
    CkuvWidget *active = CkuvWidgetPrivate::activeWindow;
    if (active && active->focusWidget()) {
        CkuvWidget *f = active->focusWidget();
        // The focus pointer never moved, so only the FocusIn matching openPopup()'s FocusOut is
        // due. Otherwise a popup's widget took the focus and it has to be set back.
        if (f == CkuvWidgetPrivate::focusWidget) {
            CkuvFocusEvent in(CkuvEvent::FocusIn, KUV::PopupFocusReason);
            CkuvApplicationPlus::sendEvent(f, &in);
        } else {
            f->setFocus(KUV::PopupFocusReason);
        }
    }
}

// Both tests are needed: forgetWidget() can empty the list without deleting it.
bool CkuvWidgetInput::inPopupMode() { return popups && !popups->isEmpty(); }

CkuvWidget *CkuvApplication::activePopupWidget()
{
    return (popups && !popups->isEmpty()) ? popups->last() : nullptr;
}

// ---- modality ----

CkuvWidget *CkuvApplication::activeModalWidget()
{
    return (modalStack && !modalStack->isEmpty()) ? modalStack->first() : nullptr;
}

// Used for the blocked and unblocked notices. It is stricter than tryModalHelper(): it considers
// neither windows owned by the modal widget nor group leaders.
bool CkuvWidgetInput::isBlockedByModal(CkuvWidget *w)
{
    if (!modalStack || inPopupMode() || w->windowType() == KUV::Tool)
        return false;
    CkuvWidget *top = modalStack->first();
    return !(top == w->window() && top->testAttribute(KUV::WA_ShowModal));
}

namespace {
// Top-level widgets by their id; the id map holds every created one.
CkuvList<CkuvWidget *> topLevels()
{
    CkuvList<CkuvWidget *> out;
    if (CkuvWidgetPrivate::mapper)
        for (auto &e : *CkuvWidgetPrivate::mapper)
            if (e.second->isWindow() && e.second->windowType() != KUV::Desktop)
                out.append(e.second);
    return out;
}

// Compares what is blocked before and after the stack changes and notifies only windows whose
// status changed in the expected direction. When a second dialog opens over a first, windows that
// were already blocked hear nothing. The first pass must therefore run before the stack is
// touched.
void changeModality(CkuvWidget *w, bool enter)
{
    const CkuvList<CkuvWidget *> tops = topLevels();
    CkuvList<CkuvWidget *> before;
    for (CkuvWidget *t : tops)
        if (CkuvWidgetInput::isBlockedByModal(t))
            before.append(t);
    if (enter)
        CkuvWidgetInput::enterModal_sys(w);
    else
        CkuvWidgetInput::leaveModal_sys(w);
    for (CkuvWidget *t : tops) {
        const bool now = CkuvWidgetInput::isBlockedByModal(t);
        if (enter && now && !before.contains(t)) {
            CkuvEvent e(CkuvEvent::WindowBlocked);
            CkuvApplicationPlus::sendEvent(t, &e);
        } else if (!enter && !now && before.contains(t)) {
            CkuvEvent e(CkuvEvent::WindowUnblocked);
            CkuvApplicationPlus::sendEvent(t, &e);
        }
    }
}
} // namespace

void CkuvWidgetInput::enterModal(CkuvWidget *w) { changeModality(w, true); }
void CkuvWidgetInput::leaveModal(CkuvWidget *w) { changeModality(w, false); }

// Modal mode lasts exactly while the stack exists.
void CkuvWidgetInput::enterModal_sys(CkuvWidget *w)
{
    if (!modalStack)
        modalStack = new CkuvList<CkuvWidget *>;
    track(w);
    modalStack->prepend(w);
}

void CkuvWidgetInput::leaveModal_sys(CkuvWidget *w)
{
    if (!modalStack)
        return;
    modalStack->removeAll(w);
    if (modalStack->isEmpty()) {
        delete modalStack;
        modalStack = nullptr;
    }
}

bool CkuvWidgetInput::modalState() { return modalStack != nullptr; }

// True means the widget may take input. If top is given it receives the active modal widget, or
// null, even when the answer is true.
bool CkuvWidgetInput::tryModalHelper(CkuvWidget *widget, CkuvWidget **top)
{
    CkuvWidget *modal = CkuvApplication::activeModalWidget();
    if (top)
        *top = modal;
    if (inPopupMode() || !modal)
        return true;
    CkuvWidget *win = widget->window();
    if (modal == win && win->testAttribute(KUV::WA_ShowModal))
        return true;
    // Windows the modal widget owns (a tool window of a modal dialog, say)
    // take input: the walk crosses window boundaries, unlike isAncestorOf.
    for (CkuvWidget *p = win->parentWidget(); p; p = p->parentWidget())
        if (p == modal)
            return true;
    // Only the nearest group leader above the window matters. It is blocked if some modal widget
    // has that same leader as its own nearest. With leaders A and B and a dialog owned by B,
    // windows under B are blocked while those under A still take input.
    for (CkuvWidget *w = win; w; w = w->parentWidget()) {
        if (!w->testAttribute(KUV::WA_GroupLeader))
            continue;
        for (CkuvWidget *m : *modalStack) {
            for (CkuvWidget *p = m->parentWidget(); p; p = p->parentWidget()) {
                if (p == w)
                    return false;
                if (p->testAttribute(KUV::WA_GroupLeader))
                    break;
            }
        }
        return true;
    }
    // No group leader above the window, so the modal widget blocks it.
    return false;
}

// ---- records ----

int CkuvWidgetInput::process(CkuvEventData *record, int &mouseX, int &mouseY)
{
    // Returns 1 when the record was used up here, 0 when it went through the dispatch below, and
    // -1 when no widget matches its window id. mouseX and mouseY belong to the caller and carry
    // the last position between calls.
    bool moved = false;
    int oldState = -1;
    const CkuvMouseEventData *mouse = nullptr;
    if (record->type == CkuvEventData::Mouse) {
        mouse = static_cast<CkuvMouseEventData *>(record);
        moved = mouse->x() != mouseX || mouse->y() != mouseY;
        mouseX = mouse->x();
        mouseY = mouse->y();
        oldState = mouse_state;
        mouse_state = mouse->state();
    }
    long filterResult = 0;
    if (CkuvApplicationPlus::self && CkuvApplicationPlus::self->filterEvent(record, &filterResult))
        return 1;
    CkuvWidget *w = CkuvWidget::find(record->windowId());
    CkuvWidget *keyTarget = nullptr;
    if (record->type == CkuvEventData::Key) {
        CkuvWidget *f = CkuvWidgetPrivate::focusWidget;
        keyTarget = (f && f->isVisible()) ? f : (w ? w->window() : nullptr);
    }
    // Handled before the widget lookup is checked, since this record needs no matching widget.
    if (record->type == CkuvEventData::MaxWindowRect) {
        servermaxrect = true;
        // Maximised windows take the new rectangle there.
        if (kuv_global_display)
            setMaxWindowRect(static_cast<CkuvMaxWindowRectEventData *>(record)->rect());
        return 1;
    }
    if (!w) {
        // Makes the next ungrabbed mouse record choose the cursor again, even over the same
        // widget.
        if (!CkuvWidget::mouseGrabber())
            kuv_last_cursor = -1;
        if (inPopupMode() && (mouse || record->type == CkuvEventData::Key)) {
            // Newest first. The loop depends on close() taking the popup off the list, and a popup
            // that refuses to close ends it.
            while (CkuvWidget *p = CkuvApplication::activePopupWidget())
                if (!p->close())
                    break;
            return 1;
        }
        if (mouse && mouseInWidget()) {
            dispatchEnterLeave(nullptr, mouseInWidget());
            setMouseIn(nullptr);
        }
        return -1;
    }
    CkuvWidget *target = w;
    if (mouse) {
        const int buttons = mouse->state() & AnyButton;
        if (CkuvWidget *grabber = CkuvWidget::mouseGrabber()) {
            target = grabber;
            // The last button is up, so the press grab ends. The target is already set, so the
            // grabber still gets this release.
            if (!buttons && grabber == CkuvWidgetPrivate::pressGrab)
                CkuvWidgetPrivate::pressGrab = nullptr;
        } else {
            CkuvPoint p(mouse->x(), mouse->y());
            CkuvWidget *child = findChildWidget(w, w->mapFromGlobal(p));
            if (!child)
                child = w;
            if (!cursorWidget || cursorWidget->data() != child || kuv_last_cursor == -1)
                chooseCursor(w, child);
            // First button down: the child becomes the press grab. Pressing in an inactive window
            // also calls its activeWindow(), except for tool windows and while a different window
            // is modal.
            if (buttons && !btnstate) {
                CkuvWidgetPrivate::pressGrab = child;
                track(child);
                if (w->window() != CkuvWidgetPrivate::activeWindow
                    && (!CkuvApplication::activeModalWidget() || CkuvApplication::activeModalWidget() == w->window())
                    && w->windowType() != KUV::Tool)
                    w->activeWindow();
            }
            target = child;
        }
        btnstate = buttons;
    } else if (keyTarget) {
        target = keyTarget;
    }
    CkuvWidget *top = nullptr;
    if (target && !tryModalHelper(target, &top)) {
        const bool focusIn = record->type == CkuvEventData::Focus && static_cast<CkuvFocusEventData *>(record)->gotFocus();
        // For a blocked target, mouse, key and focus-gain records stop here. Focus losses and
        // window operations still go through.
        if (mouse || record->type == CkuvEventData::Key || focusIn) {
            if (top && !top->parentWidget())
                top->raise();
            return 1;
        }
    }
    switch (record->type) {
    case CkuvEventData::Mouse: {
        CkuvPointer<CkuvObject> guard(target);
        // Position and state both changed, so the record is delivered as two events. From (10, 10)
        // with state 0 to (20, 10) with state 1, the copy gives a move at (20, 10) with no button,
        // and the record itself then gives the press there.
        if (moved && oldState != mouse->state()) {
            CkuvMouseEventData copy;
            copy.set(mouse->windowId(), mouse->x(), mouse->y(), oldState, mouse->wheel(), mouse->time());
            translateMouseEvent(target, &copy, oldState);
        } else if (moved) {
            translateMouseEvent(target, mouse, oldState);
        }
        // The move handler above may have deleted the target, hence the guard.
        if (oldState != mouse->state() && !guard.isNull())
            translateMouseEvent(target, mouse, oldState);
        // Catches releases for which translateMouseEvent() returned before clearing its press
        // tracking, as it does over a disabled popup widget.
        if (buttonDown && !(mouse->state() & AnyButton)) {
            buttonDown = swipeWidget = nullptr;
            swipeTrigger = 0;
        }
        return 0;
    }
    case CkuvEventData::Focus: {
        if (w->windowType() == KUV::Desktop)
            return 1;
        if (static_cast<CkuvFocusEventData *>(record)->gotFocus()) {
            if (inPopupMode() || w->window() == CkuvWidgetPrivate::activeWindow)
                return 0;
            CkuvPointer<CkuvObject> guard(w);
            CkuvApplication::setActiveWindow(w);
            // Activation can run handlers that delete the widget.
            if (guard.isNull())
                return 0;
            CkuvWidget *f = w->focusWidget();
            // Follows the proxies to the end, because the last one is the widget that will really
            // hold the focus.
            while (f && f->focusProxy())
                f = f->focusProxy();
            if (f && f->focusPolicy() != KUV::NoFocus)
                f->setFocus(KUV::OtherFocusReason);
            else
                w->focusNextPrevChild(true);
            // Nothing accepted the focus, so it is forced onto the window's remembered focus
            // widget or, failing that, onto the window itself.
            if (!guard.isNull() && !CkuvWidgetPrivate::focusWidget) {
                if (CkuvWidget *g = w->focusWidget())
                    g->setFocus(KUV::OtherFocusReason);
                else
                    w->window()->setFocus(KUV::OtherFocusReason);
            }
            return 0;
        }
        // An open popup keeps the window active although the window system reports a focus loss.
        if (!CkuvWidgetPrivate::focusWidget || inPopupMode())
            return 0;
        CkuvApplication::setActiveWindow(nullptr);
        kuv_last_cursor = -1;
        return 0;
    }
    case CkuvEventData::Key:
        if (keyTarget)
            translateKeyEvent(keyTarget, static_cast<CkuvKeyEventData *>(record), false);
        return 0;
    case CkuvEventData::WindowOperation:
        if (w->windowType() == KUV::Desktop)
            return 1;
        switch (static_cast<CkuvWindowOperationEventData *>(record)->operation()) {
        case CkuvWindowOperationEventData::Show: w->setVisible(true); break;
        case CkuvWindowOperationEventData::Hide: w->setVisible(false); break;
        case CkuvWindowOperationEventData::ShowMaximized: w->showMaximized(); break;
        case CkuvWindowOperationEventData::ShowNormal: w->showNormal(); break;
        case CkuvWindowOperationEventData::ShowMinimized: w->showMinimized(); break;
        case CkuvWindowOperationEventData::Close: w->close(); break;
        default: break;
        }
        return 0;
    default: return 0;
    }
}

} // namespace Zarvik
