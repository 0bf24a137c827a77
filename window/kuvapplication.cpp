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
#include "window/widgets/kuvdesktopwidget.h"
#include "window/widgets/kuvfocusframe.h"
#include "window/widgets/kuvwidget_p.h"
#include "window/widgets/kuvwidgetinput_p.h"

#include <cstdio>
#include <cstdlib>
#include <list>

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
};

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
    // The input receiver wakes this thread for every record and other
    // threads wake it by posting, so no timer polls for them. The timer only
    // runs to write the screenshot of a changed screen (at most once a
    // second) where one is asked for.
    app_timer = new CkuvTimer;
    if (kuv_global_display && !kuv_global_display->screenshotPath().empty())
        app_timer->start(1000);
    if (!CkuvWidgetPrivate::mapper)
        CkuvWidgetPrivate::mapper = new std::unordered_map<int, CkuvWidget *>;
    kuv_maxWindowRect = CkuvRect(0, 0, desktop()->width(), desktop()->height());
    style();
    say("constructor app ok");
    CkuvMCReceiver::createKuvmcReceiver(fifoKey);
}

CkuvApplication::~CkuvApplication()
{
    delete app_timer;
    app_timer = nullptr;
    if (CkuvApplicationPrivate::self == this) {
        CkuvWidgetPrivate::dropFocusFrame();
        delete kuv_desktopWidget;
        kuv_desktopWidget = nullptr;
    }
    // The receiver calls the server: it ends before the screen does.
    CkuvMCReceiver::stopKuvmcReceiver();
    CkuvApplicationPlusPrivate::app_closing = true;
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
    return CkuvApplicationPlus::exec();
}

bool CkuvApplication::event(CkuvEvent *e)
{
    if (e->type() == KuvLanguageChangeEvent) {
        // Every window hears of the new language; desktop windows do not.
        for (CkuvWidget *w : topLevelWidgets())
            if (w->windowType() != KUV::Desktop)
                CkuvApplicationPlus::postEvent(w, new CkuvEvent(KuvLanguageChangeEvent));
        return true;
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
        CkuvEvent change(KuvLanguageChangeEvent);
        CkuvApplicationPlus::sendEvent(app, &change);
    }
}

std::string tr(const std::string &text)
{
    return app_translator ? app_translator->value(text) : text;
}

bool CkuvApplication::mergeEvent(CkuvEvent *event, CkuvObject *receiver, CkuvPostEventList *list)
{
    const int t = event->type();
    if (t != KuvMoveEvent && t != KuvResizeEvent && t != KuvUpdateRequestEvent && t != KuvPaintOnScreenEvent
        && t != 76 && t != 245 && t != KuvRepaintSurfaceEvent && t != 255)
        return CkuvApplicationPlus::mergeEvent(event, receiver, list);
    if (t == 76 || t == 245)
        return false;
    for (CkuvPostEvent *pe : list->list) {
        if (!pe || pe->receiver != receiver || !pe->event || pe->event->type() != t)
            continue;
        switch (t) {
        case KuvMoveEvent:
            static_cast<CkuvMoveEvent *>(pe->event)->setPos(static_cast<CkuvMoveEvent *>(event)->pos());
            return true;
        case KuvResizeEvent:
            static_cast<CkuvResizeEvent *>(pe->event)->setSize(static_cast<CkuvResizeEvent *>(event)->size());
            return true;
        case KuvRepaintSurfaceEvent:
            if (static_cast<CkuvRepaintSurfaceEvent *>(pe->event)->winId()
                != static_cast<CkuvRepaintSurfaceEvent *>(event)->winId())
                continue;
            static_cast<CkuvPaintEvent *>(pe->event)->unite(*static_cast<CkuvPaintEvent *>(event));
            return true;
        case KuvUpdateRequestEvent:
        case KuvPaintOnScreenEvent:
            static_cast<CkuvPaintEvent *>(pe->event)->unite(*static_cast<CkuvPaintEvent *>(event));
            return true;
        default: // language change
            return true;
        }
    }
    return false;
}

bool CkuvApplication::notify(CkuvObject *receiver, CkuvEvent *event)
{
    if (CkuvApplicationPlusPrivate::app_closing || !receiver)
        return true;
    if (!receiver->isWidget())
        return CkuvApplicationPlus::notify(receiver, event);
    // The focus frame follows its widget's moves and resizes.
    if (event->type() == KuvMoveEvent || event->type() == KuvResizeEvent) {
        CkuvFocusFrame *frame = CkuvWidgetPrivate::focusFrame(false);
        if (frame && frame->widget() == receiver) {
            frame->setWidget(nullptr);
            frame->setWidget(static_cast<CkuvWidget *>(receiver));
        }
    }
    return CkuvApplicationPlusPrivate::notify(receiver, event);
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
        if (w->windowType() == 17 || !w->isVisible() || !w->geometry().contains(p))
            continue;
        const CkuvRegion m = w->mask();
        if (m.isEmpty() || m.contains(w->mapFromGlobal(p)))
            return w;
    }
    return nullptr;
}

CkuvWidget *CkuvApplication::widgetAt(const CkuvPoint &p)
{
    CkuvWidget *top = topLevelAt(p);
    if (!top)
        return nullptr;
    CkuvWidget *w = CkuvWidgetInput::findChildWidget(top, top->mapFromGlobal(p));
    return w ? w : top;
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
            if (!w->isVisible() || w->windowType() == 17)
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
        f->setFocus(3);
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
// The window under the pointer, else none (0): the target of cursor changes
// until widgets can name their own window.
int overrideTarget()
{
    if (!kuvServer)
        return 0;
    if (CkuvWindowStorage *g = kuvServer->grabWindow())
        return g->winId();
    if (mouse_x_root >= 0)
        if (CkuvWindowStorage *w = kuvServer->windowAt(CkuvPoint(mouse_x_root, mouse_y_root)))
            return w->winId();
    return 0;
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

void CkuvApplication::restoreOverrideCursor()
{
    CkuvApplication *app = instance();
    if (!app || app->priv()->overrideCursors.empty())
        return;
    app->priv()->overrideCursors.pop_front();
    const int handle = app->priv()->overrideCursors.empty() ? 0 : app->priv()->overrideCursors.front().handle();
    if (kuv_screen)
        kuv_screen->selectCursor(overrideTarget(), handle);
}

const CkuvCursor *CkuvApplication::overrideCursor()
{
    CkuvApplication *app = instance();
    if (!app || app->priv()->overrideCursors.empty())
        return nullptr;
    return &app->priv()->overrideCursors.front();
}

} // namespace Zarvik
