// How the application routes widget events: a press gives the click focus,
// pointer and key events a widget ignores climb to its parents, and the
// event filters of the application and of every ancestor see the event
// first.

#include "kernel/kuvpointer.h"
#include "window/tests/kuvwindowtest.h"
#include "window/widgets/core/kuvwidget.h"
#include "window/widgets/core/kuvwidget_p.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace Zarvik;
using kuvtest::WindowSystem;

namespace {

// Records what reaches it; refuses (ignores) pointer and key events when
// told to.
class Node : public CkuvWidget {
public:
    explicit Node(const char *name, CkuvWidget *parent = nullptr) : CkuvWidget(parent, 0) { setName(name); }
    bool ignoreMouse = false;
    bool ignoreKeys = false;
    std::vector<int> types;
    std::vector<CkuvPoint> positions; // of presses, releases and double-clicks
    std::vector<CkuvPoint> moves;
    std::vector<bool> acceptedOnEntry;
    std::vector<int> focusReasons;
    bool sawTabFlag = false;

protected:
    bool event(CkuvEvent *e) override
    {
        types.push_back(e->type());
        acceptedOnEntry.push_back(e->isAccepted());
        if (e->type() >= 2 && e->type() <= 5) {
            (e->type() == 5 ? moves : positions).push_back(static_cast<CkuvMouseEvent *>(e)->pos());
            if (ignoreMouse)
                e->ignore();
            return CkuvWidget::event(e);
        }
        if (e->type() == 6)
            sawTabFlag = CkuvWidgetPrivate::inTabKeyEvent;
        if (e->type() == CkuvEvent::FocusIn)
            focusReasons.push_back(static_cast<CkuvFocusEvent *>(e)->reason());
        const bool r = CkuvWidget::event(e);
        if ((e->type() == 6 || e->type() == 7) && !ignoreKeys)
            e->accept();
        return r;
    }
};

// Logs every event it sees as "filter:watched:type"; consumes the types
// it is told to.
class Filter : public CkuvObject {
public:
    Filter(const char *name, std::vector<std::string> *log) : m_name(name), m_log(log) {}
    std::vector<int> consume;
    CkuvObject *removeOnRun = nullptr; // a filter taken away while this one runs
    CkuvObject *holder = nullptr;
    bool eventFilter(CkuvObject *watched, CkuvEvent *e) override
    {
        if (e->type() < 2 || e->type() > 7)
            return false;
        m_log->push_back(m_name + ":" + watched->name() + ":" + std::to_string(e->type()));
        if (removeOnRun && holder)
            holder->removeEventFilter(removeOnRun);
        for (int t : consume)
            if (t == e->type())
                return true;
        return false;
    }

private:
    std::string m_name;
    std::vector<std::string> *m_log;
};

int mouseRecord(CkuvWidget *w, int x, int y, int state, int time)
{
    CkuvMouseEventData r;
    r.set(w->winId(), x, y, state, 0, time);
    return CkuvApplication::instance()->processEventData(&r);
}

void tapRecord(CkuvWidget *w, int x, int y, int &time)
{
    mouseRecord(w, x, y, 0, time += 1000); // the move comes on its own
    mouseRecord(w, x, y, 1, time += 10);
    mouseRecord(w, x, y, 0, time += 10);
}

int keyRecord(CkuvWidget *w, int code, bool press = true)
{
    CkuvKeyEventData r;
    r.set(w->winId(), code, 0, 0, press, false);
    return CkuvApplication::instance()->processEventData(&r);
}

// A window at (0, 0) with a panel at (20, 30) holding a field at (5, 7).
struct Tree {
    Node window{"window"};
    Node *panel = new Node("panel", &window);
    Node *field = new Node("field", panel);
    Tree()
    {
        window.setGeometry(0, 0, 300, 200);
        panel->setGeometry(20, 30, 200, 100);
        field->setGeometry(5, 7, 50, 20);
        window.show();
        CkuvApplication::setActiveWindow(&window);
    }
};

} // namespace

TEST(EventRoute, APressGivesTheNearestClickFocusUpToTheWindow)
{
    WindowSystem ws;
    struct Case {
        int fieldPolicy, panelPolicy;
        bool panelEnabled;
        const char *focused; // nullptr: the focus does not move
    } cases[] = {
        {KUV::StrongFocus, KUV::StrongFocus, true, "field"},
        {KUV::ClickFocus, KUV::NoFocus, true, "field"},
        {KUV::NoFocus, KUV::ClickFocus, true, "panel"}, // a label on a field
        {KUV::TabFocus, KUV::NoFocus, true, nullptr},   // tab focus alone is no click focus
        {KUV::NoFocus, KUV::NoFocus, true, nullptr},    // nothing beyond the window
    };
    int time = 0;
    for (const Case &c : cases) {
        Tree t;
        t.field->setFocusPolicy(c.fieldPolicy);
        t.panel->setFocusPolicy(c.panelPolicy);
        t.panel->setEnabled(c.panelEnabled);
        tapRecord(&t.window, 30, 40, time);
        CkuvWidget *f = CkuvApplication::focusWidget();
        SCOPED_TRACE(c.focused ? c.focused : "none");
        if (!c.focused) {
            EXPECT_TRUE(!f || f == &t.window);
            continue;
        }
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->name(), c.focused);
        Node *n = static_cast<Node *>(f);
        ASSERT_FALSE(n->focusReasons.empty());
        EXPECT_EQ(n->focusReasons.back(), 0); // given by the pointer
    }
    // A disabled field is passed over for its enabled parent.
    Tree t;
    t.field->setFocusPolicy(KUV::StrongFocus);
    t.panel->setFocusPolicy(KUV::ClickFocus);
    t.field->setEnabled(false);
    tapRecord(&t.window, 30, 40, time);
    EXPECT_EQ(CkuvApplication::focusWidget(), t.panel);
}

TEST(EventRoute, AnIgnoredPressClimbsWithTranslatedPositions)
{
    WindowSystem ws;
    int time = 0;
    {
        Tree t;
        t.field->ignoreMouse = true;
        tapRecord(&t.window, 30, 40, time);
        // The field at (25, 37) in the window, the panel at (20, 30).
        ASSERT_EQ(t.field->positions.size(), 2u);
        EXPECT_EQ(t.field->positions[0], CkuvPoint(5, 3));
        ASSERT_EQ(t.panel->positions.size(), 2u); // press and release, accepted there
        EXPECT_EQ(t.panel->positions[0], CkuvPoint(10, 10));
        EXPECT_TRUE(t.window.positions.empty());
    }
    {
        // Ignored everywhere: the window is the last to see it.
        Tree t;
        t.field->ignoreMouse = t.panel->ignoreMouse = t.window.ignoreMouse = true;
        tapRecord(&t.window, 30, 40, time);
        ASSERT_EQ(t.window.positions.size(), 2u);
        EXPECT_EQ(t.window.positions[0], CkuvPoint(30, 40));
    }
    {
        // A widget that keeps its pointer events from its parents.
        Tree t;
        t.field->ignoreMouse = t.panel->ignoreMouse = true;
        t.panel->setAttribute(KUV::WA_NoMousePropagation);
        tapRecord(&t.window, 30, 40, time);
        EXPECT_EQ(t.panel->positions.size(), 2u);
        EXPECT_TRUE(t.window.positions.empty());
    }
    {
        // A disabled field answers false: its parent takes the press.
        Tree t;
        t.field->setEnabled(false);
        tapRecord(&t.window, 30, 40, time);
        EXPECT_EQ(t.panel->positions.size(), 2u);
    }
}

TEST(EventRoute, HoverReachesOnlyTrackingWidgetsAndTheApplicationFilters)
{
    WindowSystem ws;
    std::vector<std::string> log;
    Filter app("app", &log);
    CkuvApplication::instance()->installEventFilter(&app);
    Tree t;
    // Every widget tracks the pointer from its creation; this one stops.
    EXPECT_TRUE(t.field->testAttribute(KUV::WA_MouseTracking));
    t.field->setAttribute(KUV::WA_MouseTracking, false);
    int time = 0;
    mouseRecord(&t.window, 30, 40, 0, time += 1000);
    EXPECT_TRUE(t.field->moves.empty());
    EXPECT_TRUE(t.panel->moves.empty());
    EXPECT_EQ(log, (std::vector<std::string>{"app:field:5"}));
    t.field->setAttribute(KUV::WA_MouseTracking);
    t.field->setAttribute(KUV::WA_NoMouseReplay);
    mouseRecord(&t.window, 32, 41, 0, time += 1000);
    ASSERT_EQ(t.field->moves.size(), 1u);
    EXPECT_EQ(t.field->moves[0], CkuvPoint(7, 4));
    EXPECT_FALSE(t.field->testAttribute(KUV::WA_NoMouseReplay));
    CkuvApplication::instance()->removeEventFilter(&app);
}

TEST(EventRoute, IgnoredKeysClimbToTheWindowEachStartingAccepted)
{
    WindowSystem ws;
    Tree t;
    t.field->setFocusPolicy(KUV::StrongFocus);
    t.field->setFocus();
    t.field->ignoreKeys = t.panel->ignoreKeys = true;
    keyRecord(&t.window, 0x41);
    EXPECT_EQ(t.field->acceptedOnEntry.back(), true);
    EXPECT_EQ(t.panel->acceptedOnEntry.back(), true); // reset after the field ignored it
    EXPECT_EQ(t.window.types.back(), 6);
    // Accepted by the panel: the window never sees the release.
    t.panel->ignoreKeys = false;
    t.window.types.clear();
    keyRecord(&t.window, 0x41, false);
    EXPECT_EQ(t.panel->types.back(), 7);
    EXPECT_EQ(std::count(t.window.types.begin(), t.window.types.end(), 7), 0);
    // Arrow keys are delivered with the tab flag set, and it is cleared after.
    keyRecord(&t.window, 0x1013);
    EXPECT_TRUE(t.field->sawTabFlag);
    EXPECT_FALSE(CkuvWidgetPrivate::inTabKeyEvent);
    keyRecord(&t.window, 0x41);
    EXPECT_FALSE(t.field->sawTabFlag);
}

TEST(EventRoute, ModifierKeysAndButtonsFollowSpontaneousEvents)
{
    WindowSystem ws;
    Tree t;
    t.field->setFocusPolicy(KUV::StrongFocus);
    t.field->setFocus();
    keyRecord(&t.window, 0x1020); // Shift
    keyRecord(&t.window, 0x1021); // Control
    EXPECT_EQ(CkuvApplication::keyboardModifiers(), 0x06000000);
    keyRecord(&t.window, 0x1020, false);
    EXPECT_EQ(CkuvApplication::keyboardModifiers(), 0x04000000);
    keyRecord(&t.window, 0x1022); // changes nothing
    EXPECT_EQ(CkuvApplication::keyboardModifiers(), 0x04000000);
    keyRecord(&t.window, 0x1021, false);
    EXPECT_EQ(CkuvApplication::keyboardModifiers(), 0);
}

TEST(EventRoute, FiltersOfTheApplicationAndEveryAncestorSeeTheEventFirst)
{
    WindowSystem ws;
    std::vector<std::string> log;
    Filter older("older", &log), newer("newer", &log), onPanel("onPanel", &log), onWindow("onWindow", &log);
    CkuvApplication *app = CkuvApplication::instance();
    app->installEventFilter(&older);
    app->installEventFilter(&newer);
    Tree t;
    t.panel->installEventFilter(&onPanel);
    t.window.installEventFilter(&onWindow);
    t.field->setFocusPolicy(KUV::StrongFocus);
    t.field->setFocus();

    keyRecord(&t.window, 0x41);
    // Newest application filter first, then the ancestors from the
    // receiver up, each as the watched object.
    EXPECT_EQ(log, (std::vector<std::string>{"newer:field:6", "older:field:6", "onPanel:panel:6", "onWindow:window:6"}));
    EXPECT_EQ(t.field->types.back(), 6);

    // A consuming ancestor filter stops delivery: the field never sees it.
    log.clear();
    onPanel.consume = {7};
    t.field->types.clear();
    EXPECT_TRUE(keyRecord(&t.window, 0x41, false) == 0);
    EXPECT_EQ(log, (std::vector<std::string>{"newer:field:7", "older:field:7", "onPanel:panel:7"}));
    EXPECT_TRUE(t.field->types.empty());

    // A filter that takes another away while it runs: the other is skipped.
    log.clear();
    newer.removeOnRun = &older;
    newer.holder = app;
    onPanel.consume.clear();
    keyRecord(&t.window, 0x42);
    EXPECT_EQ(log, (std::vector<std::string>{"newer:field:6", "onPanel:panel:6", "onWindow:window:6"}));

    // Enter and leave mark the widget under the pointer.
    CkuvEvent enter(35);
    CkuvApplicationPlus::sendEvent(t.field, &enter);
    EXPECT_TRUE(t.field->testAttribute(KUV::WA_UnderMouse));
    CkuvEvent leave(36);
    CkuvApplicationPlus::sendEvent(t.field, &leave);
    EXPECT_FALSE(t.field->testAttribute(KUV::WA_UnderMouse));
    app->removeEventFilter(&newer);
}

// Objects without filters are passed on the way up without guards; a
// filter higher up that deletes the receiver or the object it is on still
// ends the walk, and nothing reaches the deleted widgets.
TEST(EventRoute, AFilterDeletingTheReceiverOrItsOwnObjectEndsTheWalk)
{
    struct Deleter : CkuvObject {
        std::vector<std::string> *log = nullptr;
        CkuvObject *victim = nullptr;
        bool eventFilter(CkuvObject *watched, CkuvEvent *e) override
        {
            if (e->type() != CkuvEvent::User)
                return false;
            log->push_back(watched->name());
            delete victim;
            victim = nullptr;
            return false;
        }
    };
    WindowSystem ws;
    for (const bool receiverOnly : {true, false}) {
        std::vector<std::string> log;
        Deleter onPanel, onWindow;
        onPanel.log = onWindow.log = &log;
        Tree t;
        CkuvPointer<CkuvObject> field(t.field), panel(t.panel);
        t.panel->installEventFilter(&onPanel);
        t.window.installEventFilter(&onWindow);
        onPanel.victim = receiverOnly ? static_cast<CkuvObject *>(t.field) : t.panel;
        CkuvEvent user(CkuvEvent::User);
        EXPECT_TRUE(CkuvApplicationPlus::sendEvent(t.field, &user)) << receiverOnly;
        EXPECT_TRUE(field.isNull());
        EXPECT_EQ(panel.isNull(), !receiverOnly);
        EXPECT_EQ(log, std::vector<std::string>{"panel"}) << receiverOnly;
        EXPECT_EQ(std::count(t.window.types.begin(), t.window.types.end(), int(CkuvEvent::User)), 0);
    }
}
