// Threads: the GUI thread makes, runs and ends the application; other
// threads reach it only through the kernel application's delivery gate
// (closed first thing in the destructor) and app_closing, an atomic.

#include "window/kuvapplication.h"

#include "kernel/kuvapplicationplus_p.h"
#include "kernel/thread/kuvthread_p.h"
#include "kernel/kuvpointer.h"
#include "kernel/kuvtimer.h"
#include "window/kuvapplicationlook_p.h"
#include "window/kuvbackingstore.h"
#include "window/kuvcursor.h"
#include "window/kuvdisplay.h"
#include "window/kuveventdispatcherextend.h"
#include "window/kuvmcreceiver.h"
#include "window/kuvscreen.h"
#include "window/kuvwindowevents.h"
#include "window/kuvwindowprotocol.h"
#include "window/kuvwindowsystemserver.h"
#include "window/styles/kuvbasestyle.h"
#include "translator/kuvtranslator.h"
#include "window/styles/kuvpalette.h"
#include "window/widgets/core/kuvdesktopwidget.h"
#include "window/widgets/core/kuvfocusframe.h"
#include "window/widgets/core/kuvwidget_p.h"
#include "window/widgets/core/kuvwidgetinput_p.h"

#include <cstdio>
#include <cstdlib>
#include <list>
#include <unordered_map>
#include <vector>

namespace Zarvik {

namespace {
CkuvTranslator *app_translator = nullptr; // owned by the application
} // namespace

namespace {
int mouse_double_click_time = 500;
int cursor_twinking_time = 1000;
int modifier_buttons = 0;
int mouse_buttons = 0;
int mouse_x_root = -1;
int mouse_y_root = -1;
CkuvSize app_strut(0, 0);
CkuvTimer *app_timer = nullptr;
CkuvDesktopWidget *kuv_desktopWidget = nullptr;

void say(const char *text)
{
    std::printf("%s\n", text);
    std::fflush(stdout);
}
} // namespace

class CkuvApplicationPrivate : public CkuvApplicationPlusPrivate {
public:
    void createEventDispatcher() override
    {
        eventDispatcher = new CkuvEventDispatcherExtend(mm_func());
    }
    std::list<CkuvCursor> overrideCursors;
    static CkuvApplication *self;

    // Delivery to one receiver: the application's filters, the under-mouse
    // attribute, the filters of the receiver and of each ancestor, then the
    // receiver itself.
    static bool notify(CkuvObject *receiver, CkuvEvent *event);
    static bool notifyMouse(CkuvWidget *receiver, CkuvMouseEvent *event);
    static bool notifyKey(CkuvWidget *receiver, CkuvKeyEvent *event);
    // Deletes the widgets that no object owns; their children go with them.
    static void deleteTopLevelObjects();
};

void CkuvApplicationPrivate::deleteTopLevelObjects()
{
    std::unordered_map<int, CkuvWidget *> *map = CkuvWidgetPrivate::mapper;
    if (!map)
        return;
    auto registered = [map](CkuvWidget *w) {
        for (auto &e : *map)
            if (e.second == w)
                return true;
        return false;
    };
    // A destructor may delete other widgets or make new ones: every pass
    // takes a fresh list, and a widget already gone is passed over.
    for (bool progress = true; progress;) {
        progress = false;
        std::vector<CkuvWidget *> orphans;
        for (auto &e : *map)
            if (!e.second->parent())
                orphans.push_back(e.second);
        for (CkuvWidget *w : orphans)
            if (registered(w)) {
                delete w;
                progress = true;
            }
    }
}

CkuvApplication *CkuvApplicationPrivate::self = nullptr;

CkuvApplication::CkuvApplication(int, char **, int fifoKey) : CkuvApplicationPlus(new CkuvApplicationPrivate)
{
    m_className = "CkuvApplication";
    storeherits("CkuvApplication");
    if (!CkuvApplicationPrivate::self)
        CkuvApplicationPrivate::self = this;
    // A second panel would take half the taps and half the PLC datagrams.
    kuv_shmfifo_owner owner;
    if (!CkuvMCReceiver::claimFifo(fifoKey, &owner)) {
        std::printf("CkuvApplication: another panel is running on the input fifo %d (pid %ld%s%s); not starting\n",
                    fifoKey, owner.pid, owner.name[0] ? ", " : "", owner.name);
        std::fflush(stdout);
        std::exit(1);
    }
    say("constructor app");
    if (!kuv_screen) {
        new CkuvScreen;
        say("init screen");
    }
    say("constructor app init");
    if (!CkuvWidgetPrivate::mapper)
        CkuvWidgetPrivate::mapper = new std::unordered_map<int, CkuvWidget *>;
    kuv_maxWindowRect = CkuvRect(0, 0, desktop()->width(), desktop()->height());
    style();
    // Wakes the loop at least every 50 ms: records the input receiver
    // queued are handled, and a changed screen's screenshot is written.
    app_timer = new CkuvTimer;
    app_timer->start(50);
    say("constructor app ok");
    CkuvMCReceiver::createKuvmcReceiver(fifoKey);
}

// Ends in the reverse order of the start: other threads are shut out first
// (the services that run threads have been stopped and joined by the
// program), then the input receiver, the widgets and the screen.
CkuvApplication::~CkuvApplication()
{
    CkuvApplicationPlusPrivate::closeDeliveries();
    // The receiver calls the server: it ends before the screen does.
    CkuvMCReceiver::stopKuvmcReceiver();
    delete app_timer;
    app_timer = nullptr;
    if (CkuvApplicationPrivate::self == this) {
        CkuvWidgetPrivate::dropFocusFrame();
        delete kuv_desktopWidget;
        kuv_desktopWidget = nullptr;
    }
    CkuvApplicationPlusPrivate::app_closing = true;
    if (CkuvApplicationPrivate::self == this)
        CkuvApplicationPrivate::deleteTopLevelObjects();
    delete kuv_screen;
    if (CkuvApplicationPrivate::self == this) {
        delete CkuvWidgetPrivate::mapper;
        CkuvWidgetPrivate::mapper = nullptr;
        CkuvWidgetPrivate::focusWidget = CkuvWidgetPrivate::activeWindow = nullptr;
        CkuvWidgetPrivate::mouseGrab = CkuvWidgetPrivate::pressGrab = nullptr;
        CkuvWidgetInput::reset();
    }
    app_strut = CkuvSize(0, 0);
    modifier_buttons = mouse_buttons = 0;
    mouse_x_root = mouse_y_root = -1;
    CkuvCursorData::cleanup();
    if (CkuvApplicationPrivate::self == this) {
        CkuvApplicationLook::cleanup();
        delete app_translator;
        app_translator = nullptr;
        CkuvApplicationPrivate::self = nullptr;
    }
    CkuvApplicationPlusPrivate::app_closing = false;
}

CkuvDesktopWidget *CkuvApplication::desktop()
{
    if (!kuv_desktopWidget || kuv_desktopWidget->windowType() != KUV::Desktop)
        kuv_desktopWidget = new CkuvDesktopWidget;
    return kuv_desktopWidget;
}

CkuvApplicationPrivate *CkuvApplication::priv() const
{
    return static_cast<CkuvApplicationPrivate *>(d_ptr);
}

CkuvApplication *CkuvApplication::instance()
{
    return CkuvApplicationPrivate::self;
}

int CkuvApplication::exec()
{
    if (kuv_global_display)
        kuv_global_display->holdScreenshot(false);
    const int result = CkuvApplicationPlus::exec();
    // The screenshot keeps the screen as the loop left it: the teardown that
    // follows uncovers the background window by window. A later loop writes
    // again.
    if (kuv_global_display && !kuv_global_display->screenshotPath().empty()) {
        kuv_global_display->writeScreenshot();
        kuv_global_display->holdScreenshot(true);
    }
    return result;
}

bool CkuvApplication::event(CkuvEvent *e)
{
    if (e->type() == CkuvEvent::Close) {
        // Popups and dialogs of a parent window do not keep the application
        // alive; any other window left open refuses the close.
        e->accept();
        closeAllWindows();
        for (CkuvWidget *w : topLevelWidgets()) {
            const int type = w->windowType();
            if (w->isVisible() && type != KUV::Desktop && type != KUV::Popup
                && !(type == KUV::Dialog && w->parentWidget())) {
                e->ignore();
                break;
            }
        }
    } else if (e->type() == CkuvEvent::LanguageChange) {
        // Every window hears of the new language; desktop windows do not.
        for (CkuvWidget *w : topLevelWidgets())
            if (w->windowType() != KUV::Desktop)
                CkuvApplicationPlus::postEvent(w, new CkuvEvent(CkuvEvent::LanguageChange));
    }
    return CkuvApplicationPlus::event(e);
}

void CkuvApplication::installTranslator(CkuvTranslator *translator)
{
    if (translator == app_translator)
        return;
    delete app_translator;
    app_translator = translator;
}

CkuvTranslator *CkuvApplication::translator() { return app_translator; }

void CkuvApplication::setCurrentLanguage(const std::string &key)
{
    if (!app_translator)
        return;
    app_translator->setCurrentLanKey(key);
    if (CkuvApplication *app = instance()) {
        CkuvEvent change(CkuvEvent::LanguageChange);
        CkuvApplicationPlus::sendEvent(app, &change);
    }
}

std::string tr(const std::string &text)
{
    return app_translator ? app_translator->value(text) : text;
}

void kuv_init(CkuvApplicationPrivate *)
{
    CkuvWidgetInput::clearMouseIn();
    if (!kuv_screen) {
        new CkuvScreen;
        say("init screen");
    }
}

void kuv_cleanup()
{
    delete kuv_screen;
}

void kuv_init_screen() {}

bool CkuvApplication::mergeEvent(CkuvEvent *event, CkuvObject *receiver, CkuvPostEventList *list)
{
    const int t = event->type();
    if (t != CkuvEvent::Move && t != CkuvEvent::Resize && t != CkuvEvent::UpdateRequest && t != CkuvEvent::PaintOnScreen
        && t != CkuvEvent::LayoutRequest && t != CkuvEvent::UpdateLater && t != CkuvEvent::RepaintSurface && t != CkuvEvent::LanguageChange)
        return CkuvApplicationPlus::mergeEvent(event, receiver, list);
    if (t == CkuvEvent::LayoutRequest || t == CkuvEvent::UpdateLater)
        return false;
    for (CkuvPostEvent *pe : list->list) {
        if (!pe || pe->receiver != receiver || !pe->event || pe->event->type() != t)
            continue;
        switch (t) {
        case CkuvEvent::Move:
            static_cast<CkuvMoveEvent *>(pe->event)->setPos(static_cast<CkuvMoveEvent *>(event)->pos());
            return true;
        case CkuvEvent::Resize:
            static_cast<CkuvResizeEvent *>(pe->event)->setSize(static_cast<CkuvResizeEvent *>(event)->size());
            return true;
        case CkuvEvent::RepaintSurface:
            if (static_cast<CkuvRepaintSurfaceEvent *>(pe->event)->winId()
                != static_cast<CkuvRepaintSurfaceEvent *>(event)->winId())
                continue;
            static_cast<CkuvPaintEvent *>(pe->event)->unite(*static_cast<CkuvPaintEvent *>(event));
            return true;
        case CkuvEvent::UpdateRequest:
        case CkuvEvent::PaintOnScreen:
            static_cast<CkuvPaintEvent *>(pe->event)->unite(*static_cast<CkuvPaintEvent *>(event));
            return true;
        default: // language change
            return true;
        }
    }
    return false;
}

namespace {

// Modifier keys and their bits in the modifier word; the others (Meta's
// neighbours) change nothing.
int modifierBit(int key)
{
    switch (key) {
    case KUV::KeyShift: return KUV::ShiftModifier;
    case KUV::KeyControl: return KUV::ControlModifier;
    case KUV::KeyAlt: return KUV::AltModifier;
    case 0x1025: return 0x20000000;
    default: return 0;
    }
}

bool isMouseEvent(int type) { return type >= CkuvEvent::MouseButtonPress && type <= CkuvEvent::MouseMove; }
} // namespace

bool CkuvApplication::notify(CkuvObject *receiver, CkuvEvent *event)
{
    if (CkuvApplicationPlusPrivate::app_closing || !receiver)
        return true;
    CkuvApplicationPlusPrivate::checkReceiverThread(receiver);
    const int t = event->type();
    if (event->spontaneous()) {
        if (t == CkuvEvent::KeyPress || t == CkuvEvent::KeyRelease) {
            const int bit = modifierBit(static_cast<CkuvKeyEvent *>(event)->key());
            modifier_buttons = t == CkuvEvent::KeyPress ? (modifier_buttons | bit) : (modifier_buttons & ~bit);
        } else if (t == CkuvEvent::MouseButtonPress || t == CkuvEvent::MouseButtonRelease) {
            const int button = static_cast<CkuvMouseEvent *>(event)->button();
            mouse_buttons = t == CkuvEvent::MouseButtonPress ? (mouse_buttons | button) : (mouse_buttons & ~button);
        }
    }
    // The focus frame follows its widget's moves and resizes.
    if ((t == CkuvEvent::Move || t == CkuvEvent::Resize) && receiver->isWidget()) {
        CkuvFocusFrame *frame = CkuvWidgetPrivate::focusFrame(false);
        if (frame && frame->widget() == receiver) {
            frame->setWidget(nullptr);
            frame->setWidget(static_cast<CkuvWidget *>(receiver));
        }
    }
    if (receiver->isWidget()) {
        CkuvWidget *w = static_cast<CkuvWidget *>(receiver);
        if (isMouseEvent(t))
            return CkuvApplicationPrivate::notifyMouse(w, static_cast<CkuvMouseEvent *>(event));
        if (t == CkuvEvent::KeyPress || t == CkuvEvent::KeyRelease)
            return CkuvApplicationPrivate::notifyKey(w, static_cast<CkuvKeyEvent *>(event));
    }
    return CkuvApplicationPrivate::notify(receiver, event);
}

bool CkuvApplicationPrivate::notify(CkuvObject *receiver, CkuvEvent *event)
{
    // Application-wide filters see the GUI thread's events only, as in the
    // base: they are GUI objects, and the PLC link and the mirror deliver on
    // their own threads.
    CkuvApplicationPlus *app = CkuvApplicationPlus::self;
    if (app && onGuiThread() && runFilters(app, receiver, event))
        return true;
    if (receiver->isWidget() && (event->type() == CkuvEvent::Enter || event->type() == CkuvEvent::Leave))
        static_cast<CkuvWidget *>(receiver)->setAttribute(KUV::WA_UnderMouse, event->type() == CkuvEvent::Enter);
    // A filter may delete an ancestor or the receiver: the walk stops then.
    // Where no filter runs nothing can be deleted, so the guards are taken
    // at the first object that has filters (most have none).
    CkuvPointer<CkuvObject> guard;
    for (CkuvObject *o = receiver; o && o != app;) {
        if (!hasFilters(o)) {
            o = o->parent();
            continue;
        }
        if (guard.isNull()) // not taken yet: a deleted receiver ends the walk
            guard = receiver;
        CkuvPointer<CkuvObject> at(o);
        if (runFilters(o, o, event))
            return true;
        if (guard.isNull())
            return true;
        o = at.isNull() ? nullptr : o->parent();
    }
    const bool handled = receiver->event(event);
    setSpontaneous(event, false);
    return handled;
}

// A press first gives the focus to the nearest widget up to the window
// that takes click focus. The event then climbs the parent chain, its
// position translated at each step, until a widget accepts and handles it.
bool CkuvApplicationPrivate::notifyMouse(CkuvWidget *receiver, CkuvMouseEvent *event)
{
    const int t = event->type();
    CkuvPointer<CkuvObject> guard(receiver);
    if (t == CkuvEvent::MouseButtonPress && event->spontaneous()) {
        for (CkuvWidget *f = receiver; f; f = f->isWindow() ? nullptr : f->parentWidget()) {
            if (f->isEnabled() && (f->focusPolicy() & KUV::ClickFocus)) {
                f->setFocus(KUV::MouseFocusReason);
                break;
            }
        }
        if (guard.isNull())
            return true;
    }
    CkuvPoint pos = event->pos();
    bool handled = false;
    bool accepted = event->isAccepted();
    for (CkuvWidget *w = receiver; w;) {
        CkuvPointer<CkuvObject> at(w);
        CkuvMouseEvent step(t, pos, event->globalPos(), event->button(), event->buttons(), event->modifiers());
        setSpontaneous(&step, event->spontaneous());
        step.setAccepted(event->isAccepted());
        if (w->testAttribute(KUV::WA_MouseTracking) || t != CkuvEvent::MouseMove || event->buttons() != 0) {
            w->setAttribute(KUV::WA_NoMouseReplay, false);
            handled = notify(w, &step);
        } else {
            // An untracked hover: only the application's filters see it.
            CkuvApplicationPlus *app = CkuvApplicationPlus::self;
            if (app)
                runFilters(app, w, &step);
            handled = true;
        }
        accepted = step.isAccepted();
        if ((handled && accepted) || at.isNull() || w->isWindow() || w->testAttribute(KUV::WA_NoMousePropagation))
            break;
        pos += w->pos();
        w = w->parentWidget();
    }
    event->setAccepted(accepted);
    return handled;
}

// Key events climb to the window until a widget accepts and handles them;
// each widget starts from the acceptance the event came with.
bool CkuvApplicationPrivate::notifyKey(CkuvWidget *receiver, CkuvKeyEvent *event)
{
    if (event->type() == CkuvEvent::KeyPress
        && (event->key() == KUV::KeyTab || (event->key() >= KUV::KeyLeft && event->key() <= KUV::KeyDown)))
        CkuvWidgetPrivate::inTabKeyEvent = true;
    const bool accepted = event->isAccepted();
    bool handled = false;
    for (CkuvWidget *w = receiver; w;) {
        CkuvPointer<CkuvObject> at(w);
        event->setAccepted(accepted);
        handled = notify(w, event);
        if ((handled && event->isAccepted()) || at.isNull() || w->isWindow())
            break;
        w = w->parentWidget();
    }
    CkuvWidgetPrivate::inTabKeyEvent = false;
    return handled;
}

const std::vector<CkuvWidget *> &CkuvApplication::allWidgets()
{
    static std::vector<CkuvWidget *> all;
    all.clear();
    if (CkuvWidgetPrivate::mapper)
        for (auto &e : *CkuvWidgetPrivate::mapper)
            all.push_back(e.second);
    return all;
}

const std::vector<CkuvWidget *> &CkuvApplication::topLevelWidgets()
{
    static std::vector<CkuvWidget *> tops;
    tops.clear();
    for (CkuvWidget *w : allWidgets())
        if (w->isWindow())
            tops.push_back(w);
    return tops;
}

CkuvWidget *CkuvApplication::topLevelAt(const CkuvPoint &p)
{
    // The server knows the stacking order; the scan is for when it is absent.
    if (kuvServer) {
        CkuvWindowStorage *s = kuvServer->windowAt(p);
        CkuvWidget *w = s ? CkuvWidget::find(s->winId()) : nullptr;
        return (w && w->isWindow()) ? w : nullptr;
    }
    const std::vector<CkuvWidget *> tops = topLevelWidgets();
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        CkuvWidget *w = *it;
        if (w->windowType() == KUV::Desktop || !w->isVisible() || !w->geometry().contains(p))
            continue;
        const CkuvRegion m = w->mask();
        if (m.isEmpty() || m.contains(w->mapFromGlobal(p)))
            return w;
    }
    return nullptr;
}

CkuvWidget *CkuvApplication::widgetAt(const CkuvPoint &p)
{
    // A window transparent for the mouse is looked through: the point leaves
    // its shape (its mask, or its whole rectangle when it has none) for the
    // look-ups after it, and every shape comes back at the end. A shape that
    // was only the point becomes a pixel outside the widget (an empty mask
    // would mean no mask). A widget found again is a loop: nothing is found.
    struct LookedThrough {
        CkuvPointer<CkuvObject> guard;
        CkuvWidget *widget;
        CkuvRegion mask;
    };
    std::vector<LookedThrough> through;
    CkuvWidget *w = nullptr;
    for (;;) {
        CkuvWidget *top = topLevelAt(p);
        w = top ? CkuvWidgetInput::findChildWidget(top, top->mapFromGlobal(p)) : nullptr;
        if (!w)
            w = top;
        if (!w || !w->testAttribute(KUV::WA_TransparentForMouseEvents))
            break;
        bool again = false;
        for (const LookedThrough &l : through)
            again = again || l.widget == w;
        if (again) {
            w = nullptr;
            break;
        }
        const CkuvRegion mask = w->mask();
        through.push_back(LookedThrough{CkuvPointer<CkuvObject>(w), w, mask});
        const CkuvRegion shape = mask.isEmpty() ? CkuvRegion(w->rect()) : mask;
        const CkuvRegion rest = shape - CkuvRegion(CkuvRect(w->mapFromGlobal(p), CkuvSize(1, 1)));
        w->setMask(rest.isEmpty() ? CkuvRegion(CkuvRect(-1, -1, 1, 1)) : rest);
    }
    for (auto it = through.rbegin(); it != through.rend(); ++it)
        if (!it->guard.isNull())
            it->widget->setMask(it->mask);
    return w;
}

void CkuvApplication::closeAllWindows()
{
    while (CkuvWidget *m = activeModalWidget()) {
        if (!m->isVisible())
            break;
        if (!m->close())
            return;
    }
    for (bool again = true; again;) {
        again = false;
        const std::vector<CkuvWidget *> tops = topLevelWidgets();
        for (CkuvWidget *w : tops) {
            if (!w->isVisible() || w->windowType() == KUV::Desktop)
                continue;
            if (!w->close())
                return;
            again = true;
            break;
        }
    }
}

CkuvWidget *CkuvApplication::focusWidget() { return CkuvWidgetPrivate::focusWidget; }
CkuvWidget *CkuvApplication::activeWindow() { return CkuvWidgetPrivate::activeWindow; }

namespace {
// The windows an activation change reaches: every visible active window when
// the style shares activation, else the one window.
std::vector<CkuvWidget *> activationTargets(CkuvWidget *window)
{
    std::vector<CkuvWidget *> targets;
    if (!window)
        return targets;
    if (window->style()->styleHint(CkuvBaseStyle::StyleHint(25), nullptr, window)) {
        for (CkuvWidget *t : CkuvApplication::topLevelWidgets())
            if (t->isVisible() && t->isActiveWindow())
                targets.push_back(t);
    } else {
        targets.push_back(window);
    }
    return targets;
}

void announceActivation(const std::vector<CkuvWidget *> &targets, int type)
{
    for (CkuvWidget *t : targets) {
        CkuvPointer<CkuvObject> guard(t);
        CkuvEvent e(type), change(55);
        CkuvApplicationPlus::sendSpontaneousEvent(t, &e);
        if (!guard.isNull())
            CkuvApplicationPlus::sendSpontaneousEvent(t, &change);
    }
}
} // namespace

void CkuvApplication::setActiveWindow(CkuvWidget *window)
{
    CkuvWidget *w = window ? window->window() : nullptr;
    CkuvWidget *old = CkuvWidgetPrivate::activeWindow;
    if (w == old)
        return;
    CkuvPointer<CkuvObject> guard(w);
    const std::vector<CkuvWidget *> leaving = activationTargets(old);
    CkuvWidgetPrivate::activeWindow = nullptr;
    announceActivation(leaving, 57);
    if (guard.isNull())
        w = nullptr;
    CkuvWidgetPrivate::activeWindow = w;
    announceActivation(activationTargets(w), 56);
    // The focus follows the window: to its focus child, else the next one.
    if (guard.isNull() || !w) {
        CkuvWidgetPrivate::setApplicationFocus(nullptr, 3);
        return;
    }
    if (CkuvWidget *f = w->focusWidget())
        f->setFocus(KUV::ActiveWindowFocusReason);
    else
        w->focusNextPrevChild(true);
}

int CkuvApplication::processEventData(CkuvEventData *record)
{
    if (!record)
        return -1;
    if (record->type == CkuvEventData::Mouse)
        mouse_buttons = static_cast<CkuvMouseEventData *>(record)->state() & 7;
    return CkuvWidgetInput::process(record, mouse_x_root, mouse_y_root);
}

int CkuvApplication::doubleClickInterval() { return mouse_double_click_time; }
void CkuvApplication::setDoubleClickInterval(int ms) { mouse_double_click_time = ms; }
int CkuvApplication::cursorTwinkingTime() { return cursor_twinking_time; }
void CkuvApplication::setCursorTwinkingTime(int ms) { cursor_twinking_time = ms; }
int CkuvApplication::keyboardModifiers() { return modifier_buttons; }
int CkuvApplication::mouseButtons() { return mouse_buttons; }
CkuvSize CkuvApplication::globalStrut() { return app_strut; }

void CkuvApplication::setGlobalStrut(const CkuvSize &size) { app_strut = size; }
CkuvPoint CkuvApplication::lastMousePosition() { return CkuvPoint(mouse_x_root, mouse_y_root); }

namespace {
// The widget whose window takes cursor changes: the mouse grabber, else the
// window under the last pointer position, else the desktop.
CkuvWidget *overrideTarget()
{
    if (CkuvWidget *g = CkuvWidget::mouseGrabber())
        return g;
    if (mouse_x_root >= 0)
        if (CkuvWidget *w = CkuvApplication::topLevelAt(CkuvPoint(mouse_x_root, mouse_y_root)))
            return w;
    return CkuvApplication::desktop();
}
} // namespace

void CkuvApplication::setOverrideCursor(const CkuvCursor &cursor)
{
    CkuvApplication *app = instance();
    if (!app)
        return;
    app->priv()->overrideCursors.push_front(cursor);
    if (kuv_screen)
        kuv_screen->selectCursor(overrideTarget(), app->priv()->overrideCursors.front().handle());
}

void CkuvApplication::changeOverrideCursor(const CkuvCursor &cursor)
{
    CkuvApplication *app = instance();
    if (!app || app->priv()->overrideCursors.empty())
        return;
    app->priv()->overrideCursors.pop_front();
    setOverrideCursor(cursor);
}

// With the last override gone, the widget under the pointer shows its own.
void CkuvApplication::restoreOverrideCursor()
{
    CkuvApplication *app = instance();
    if (!app || app->priv()->overrideCursors.empty())
        return;
    app->priv()->overrideCursors.pop_front();
    CkuvWidget *target = overrideTarget();
    int handle = 0;
    if (!app->priv()->overrideCursors.empty()) {
        handle = app->priv()->overrideCursors.front().handle();
    } else if (mouse_x_root >= 0) {
        if (CkuvWidget *under = widgetAt(CkuvPoint(mouse_x_root, mouse_y_root)))
            handle = under->cursor().handle();
    }
    if (kuv_screen)
        kuv_screen->selectCursor(target, handle);
}

const CkuvCursor *CkuvApplication::overrideCursor()
{
    CkuvApplication *app = instance();
    if (!app || app->priv()->overrideCursors.empty())
        return nullptr;
    return &app->priv()->overrideCursors.front();
}

} // namespace Zarvik
