// Records from the window system become widget events: presses and
// double-clicks, moves, enter and leave, keys, popups and modality.

#include "kernel/kuvpointer.h"
#include "window/tests/kuvwindowtest.h"
#include "window/widgets/core/kuvwidget.h"
#include "window/widgets/core/kuvwidgetinput_p.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace Zarvik;
using kuvtest::WindowSystem;

namespace {

struct Seen {
    int type;
    CkuvPoint pos;
    int button;
    int buttons;
};

class Probe : public CkuvWidget {
public:
    explicit Probe(CkuvWidget *parent = nullptr, int flags = 0) : CkuvWidget(parent, flags) {}
    std::vector<Seen> mouse;
    std::vector<int> types;
    std::vector<kuint16> chars;
    bool refuseClose = false;
    int count(int type) const { return int(std::count(types.begin(), types.end(), type)); }
    bool event(CkuvEvent *e) override
    {
        types.push_back(e->type());
        if (e->type() >= 2 && e->type() <= 5) {
            auto *m = static_cast<CkuvMouseEvent *>(e);
            mouse.push_back({m->type(), m->pos(), m->button(), m->buttons()});
        }
        if (e->type() == 6)
            chars.push_back(static_cast<CkuvKeyEvent *>(e)->character());
        return CkuvWidget::event(e);
    }

protected:
    void closeEvent(CkuvCloseEvent *e) override
    {
        if (refuseClose)
            e->ignore();
    }
};

int mouseRecord(CkuvWidget *w, int x, int y, int state, int time)
{
    CkuvMouseEventData r;
    r.set(w ? w->winId() : 99999, x, y, state, 0, time);
    return CkuvApplication::instance()->processEventData(&r);
}

int keyRecord(CkuvWidget *w, int code, int ch, bool press = true)
{
    CkuvKeyEventData r;
    r.set(w->winId(), code, ch, 0, press, false);
    return CkuvApplication::instance()->processEventData(&r);
}

int focusRecord(CkuvWidget *w, bool got)
{
    CkuvFocusEventData r;
    r.set(w->winId(), got);
    return CkuvApplication::instance()->processEventData(&r);
}

// A shown window whose one field has taken the focus from a focus record.
struct FocusedField {
    FocusedField() : field(new Probe(&top))
    {
        top.setGeometry(0, 0, 300, 200);
        field->setGeometry(10, 10, 100, 30);
        field->setFocusPolicy(KUV::StrongFocus);
        top.show();
        focusRecord(&top, true);
    }
    Probe top;
    Probe *field;
};

std::vector<int> mouseTypes(const Probe &p)
{
    std::vector<int> out;
    for (const Seen &s : p.mouse)
        out.push_back(s.type);
    return out;
}

} // namespace

TEST(WidgetInput, PressesDoubleClicksAndTheirDistance)
{
    WindowSystem ws;
    Probe top;
    top.setGeometry(100, 100, 300, 200);
    Probe *child = new Probe(&top);
    child->setGeometry(10, 10, 100, 100);
    top.show();
    struct Step {
        int x, time;
        int expect; // event type of the press
    } steps[] = {
        {120, 1000, 2},
        {123, 1300, 4}, // 300 ms and 3 px later: a double-click
        {123, 1600, 2}, // a third press starts afresh
        {128, 1700, 2}, // 5 px away: never a double-click
    };
    for (const Step &s : steps) {
        mouseRecord(&top, s.x, 120, 0, s.time - 5); // a record that moves comes first as a move
        child->mouse.clear();
        EXPECT_EQ(mouseRecord(&top, s.x, 120, 1, s.time), 0);
        mouseRecord(&top, s.x, 120, 0, s.time + 10);
        ASSERT_EQ(child->mouse.size(), 2u) << s.time;
        EXPECT_EQ(child->mouse[0].type, s.expect) << s.time;
        EXPECT_EQ(child->mouse[0].pos, CkuvPoint(s.x - 110, 10));
        EXPECT_EQ(child->mouse[1].type, 3);
    }
    EXPECT_TRUE(top.mouse.empty()); // all went to the child under the pointer
}

TEST(WidgetInput, MoveAndReleaseInOneRecordAndHeldButtons)
{
    WindowSystem ws;
    Probe top;
    top.setGeometry(0, 0, 300, 200);
    top.show();
    mouseRecord(&top, 10, 10, 1 | 2, 100); // two buttons down
    top.mouse.clear();
    mouseRecord(&top, 20, 15, 2, 200); // moved and released the left
    ASSERT_EQ(mouseTypes(top), (std::vector<int>{5, 3}));
    EXPECT_EQ(top.mouse[0].buttons, 3); // the move carries the old buttons
    EXPECT_EQ(top.mouse[1].button, 1);
    EXPECT_EQ(top.mouse[1].pos, CkuvPoint(20, 15));
    // The right button still held: the press target keeps the events.
    mouseRecord(&top, 250, 150, 2, 300);
    EXPECT_EQ(top.mouse.back().type, 5);
}

TEST(WidgetInput, EnterAndLeaveFollowThePointer)
{
    WindowSystem ws;
    Probe top;
    top.setGeometry(0, 0, 300, 200);
    Probe *a = new Probe(&top);
    Probe *b = new Probe(&top);
    a->setGeometry(0, 0, 100, 100);
    b->setGeometry(150, 0, 100, 100);
    top.show();
    mouseRecord(&top, 10, 10, 0, 100);
    EXPECT_EQ(a->count(35), 1);
    EXPECT_EQ(top.count(35), 1);
    EXPECT_TRUE(a->testAttribute(KUV::WA_UnderMouse));
    mouseRecord(&top, 160, 10, 0, 200);
    EXPECT_EQ(a->count(36), 1);
    EXPECT_EQ(b->count(35), 1);
    EXPECT_EQ(top.count(36), 0); // still inside the window
    mouseRecord(nullptr, 500, 500, 0, 300); // outside every window
    EXPECT_EQ(b->count(36), 1);
    EXPECT_EQ(top.count(36), 1);
}

TEST(WidgetInput, KeysGoToTheFocusWidgetWithTheirWholeCharacter)
{
    WindowSystem ws;
    Probe top;
    Probe *edit = new Probe(&top);
    edit->setFocusPolicy(KUV::StrongFocus);
    Probe *other = new Probe(&top);
    other->setFocusPolicy(KUV::StrongFocus);
    top.show();
    CkuvApplication::setActiveWindow(&top);
    edit->setFocus();
    keyRecord(&top, 0x41, 0x0416); // a Cyrillic letter
    ASSERT_EQ(edit->chars.size(), 1u);
    EXPECT_EQ(edit->chars[0], 0x0416);
    // Tab from a key record moves the focus and marks the window.
    keyRecord(&top, 0x1001, 0);
    EXPECT_TRUE(other->hasFocus());
    EXPECT_TRUE(top.testAttribute(KUV::WA_KeyboardFocusChange));
    // Disabled: the key is swallowed.
    other->setEnabled(false);
    EXPECT_FALSE(other->hasFocus());
}

TEST(WidgetInput, PopupsCloseOnOutsideRecordsAndEscape)
{
    WindowSystem ws;
    Probe top;
    top.show();
    Probe *popup = new Probe(&top, KUV::Popup);
    popup->setGeometry(10, 10, 100, 100);
    popup->show();
    EXPECT_EQ(CkuvApplication::activePopupWidget(), popup);
    EXPECT_EQ(mouseRecord(nullptr, 700, 500, 1, 100), 1);
    EXPECT_EQ(CkuvApplication::activePopupWidget(), nullptr);
    EXPECT_FALSE(popup->isVisible());

    popup->show();
    CkuvKeyEvent esc(6, 0x1000, 0);
    CkuvApplicationPlus::sendEvent(popup, &esc);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(CkuvApplication::activePopupWidget(), nullptr);

    // A popup deleted while open leaves popup mode.
    popup->show();
    delete popup;
    EXPECT_EQ(CkuvApplication::activePopupWidget(), nullptr);
}

// A press inside a popup's rectangle but outside its mask is not that
// popup's: it goes to the popup under it, else to the last one opened.
TEST(WidgetInput, PopupUnderThePointerIsFoundByItsMask)
{
    WindowSystem ws;
    Probe masked(nullptr, KUV::Popup);
    masked.setGeometry(0, 0, 100, 100);
    masked.setMask(CkuvRegion(CkuvRect(0, 0, 50, 100)));
    Probe last(nullptr, KUV::Popup);
    last.setGeometry(200, 0, 100, 100);
    masked.show();
    last.show();
    ASSERT_EQ(CkuvApplication::activePopupWidget(), &last);

    struct Case {
        CkuvPoint at;
        Probe *receiver;
    };
    const Case cases[] = {
        {CkuvPoint(20, 50), &masked},
        {CkuvPoint(80, 50), &last}, // masked's rectangle, outside its mask
        {CkuvPoint(250, 50), &last},
    };
    int time = 0;
    for (const Case &c : cases) {
        mouseRecord(&masked, c.at.x(), c.at.y(), 0, time += 1000); // the move alone
        masked.mouse.clear();
        last.mouse.clear();
        mouseRecord(&masked, c.at.x(), c.at.y(), 1, time += 100);
        Probe *other = c.receiver == &masked ? &last : &masked;
        ASSERT_EQ(c.receiver->mouse.size(), 1u) << c.at.x();
        EXPECT_EQ(c.receiver->mouse[0].type, 2);
        EXPECT_EQ(c.receiver->mouse[0].pos, c.receiver->mapFromGlobal(c.at));
        EXPECT_TRUE(other->mouse.empty()) << c.at.x();
        mouseRecord(&masked, c.at.x(), c.at.y(), 0, time += 100);
    }
}

TEST(WidgetInput, ModalDialogBlocksOtherWindows)
{
    WindowSystem ws;
    Probe main;
    main.setGeometry(0, 0, 400, 300);
    Probe *edit = new Probe(&main);
    edit->setFocusPolicy(KUV::StrongFocus);
    main.show();
    CkuvApplication::setActiveWindow(&main);
    edit->setFocus();

    Probe dialog(nullptr, KUV::Dialog);
    dialog.setAttribute(KUV::WA_ShowModal);
    dialog.show();
    EXPECT_EQ(CkuvApplication::activeModalWidget(), &dialog);
    EXPECT_EQ(main.count(127), 1);
    Probe dialog2(nullptr, KUV::Dialog);
    dialog2.setAttribute(KUV::WA_ShowModal);
    dialog2.show();
    EXPECT_EQ(main.count(127), 1); // already blocked: no second event

    // Input for the blocked window raises the modal dialog and goes nowhere.
    dialog2.types.clear();
    EXPECT_EQ(keyRecord(&main, 0x41, 0x41), 1);
    EXPECT_TRUE(edit->chars.empty());
    EXPECT_EQ(dialog2.count(126), 1);
    EXPECT_EQ(mouseRecord(&main, 5, 5, 1, 100), 1);
    EXPECT_TRUE(main.mouse.empty());

    dialog2.hide();
    dialog.hide();
    EXPECT_EQ(CkuvApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(main.count(128), 1);
    mouseRecord(&main, 5, 5, 0, 200);
    mouseRecord(&main, 5, 5, 1, 300);
    EXPECT_FALSE(edit->mouse.empty());
}

TEST(WidgetInput, BlockingReachesEveryChildButTheModalDialog)
{
    WindowSystem ws;
    Probe main;
    main.setGeometry(0, 0, 400, 300);
    Probe *child = new Probe(&main);
    Probe *grandChild = new Probe(child);
    main.show();
    // The dialog is a child window of the window it blocks.
    Probe *dialog = new Probe(&main, KUV::Dialog);
    dialog->setAttribute(KUV::WA_ShowModal);
    dialog->show();
    ASSERT_EQ(CkuvApplication::activeModalWidget(), dialog);
    EXPECT_EQ(main.count(127), 1);
    EXPECT_EQ(child->count(127), 1);
    EXPECT_EQ(grandChild->count(127), 1);
    EXPECT_EQ(dialog->count(127), 0);
    dialog->hide();
    EXPECT_EQ(main.count(128), 1);
    EXPECT_EQ(grandChild->count(128), 1);

    // The stack alone: modal mode without any blocked or unblocked event.
    EXPECT_FALSE(CkuvWidgetInput::modalState());
    CkuvWidgetInput::enterModal_sys(dialog);
    EXPECT_TRUE(CkuvWidgetInput::modalState());
    EXPECT_EQ(CkuvApplication::activeModalWidget(), dialog);
    EXPECT_EQ(main.count(127), 1);
    CkuvWidgetInput::leaveModal_sys(dialog);
    EXPECT_FALSE(CkuvWidgetInput::modalState());
    EXPECT_EQ(main.count(128), 1);
}

// Windows owned by the modal dialog, however deep, take input while it is
// active; the window it blocks does not.
TEST(WidgetInput, WindowsOfTheModalDialogTakeInput)
{
    WindowSystem ws;
    Probe main;
    main.setGeometry(0, 0, 200, 200);
    main.show();
    Probe dialog(nullptr, KUV::Dialog);
    dialog.setGeometry(0, 0, 200, 200);
    dialog.setAttribute(KUV::WA_ShowModal);
    dialog.show();
    ASSERT_EQ(CkuvApplication::activeModalWidget(), &dialog);
    Probe *tool = new Probe(&dialog, KUV::Tool);
    tool->setGeometry(250, 0, 100, 100);
    tool->show();
    Probe *nested = new Probe(tool, KUV::Dialog); // not modal: its parent is not
    nested->setGeometry(400, 0, 100, 100);
    nested->show();
    ASSERT_EQ(CkuvApplication::activeModalWidget(), &dialog);

    struct Case {
        Probe *window;
        bool takes;
    };
    const Case cases[] = {{tool, true}, {nested, true}, {&main, false}};
    int time = 0;
    for (const Case &c : cases) {
        CkuvWidget *top = nullptr;
        EXPECT_EQ(CkuvWidgetInput::tryModalHelper(c.window, &top), c.takes);
        EXPECT_EQ(top, &dialog);
        const CkuvPoint at = c.window->mapToGlobal(CkuvPoint(10, 10));
        EXPECT_EQ(mouseRecord(c.window, at.x(), at.y(), 1, time += 1000), c.takes ? 0 : 1);
        EXPECT_EQ(c.window->count(2), c.takes ? 1 : 0);
        mouseRecord(c.window, at.x(), at.y(), 0, time += 100);
    }
}

TEST(WidgetInput, SwipesBeginUpdateAfterAPauseAndEnd)
{
    WindowSystem ws;
    Probe top;
    top.setGeometry(0, 0, 300, 200);
    Probe *pane = new Probe(&top);
    pane->setGeometry(0, 0, 300, 200);
    Probe *button = new Probe(pane);
    button->setGeometry(10, 10, 50, 50);
    button->setAttribute(KUV::WA_TransparentForSwipeEvents);
    top.show();
    mouseRecord(&top, 20, 20, 0, 1000);
    mouseRecord(&top, 20, 20, 1, 1010); // press on the button: the pane swipes
    EXPECT_EQ(pane->count(CkuvEvent::SwipeBegin), 1);
    EXPECT_EQ(button->count(2), 1);
    mouseRecord(&top, 40, 20, 1, 1100); // within 150 ms: no update
    EXPECT_EQ(pane->count(CkuvEvent::SwipeUpdate), 0);
    mouseRecord(&top, 60, 20, 1, 1300);
    EXPECT_EQ(pane->count(CkuvEvent::SwipeUpdate), 1);
    EXPECT_EQ(button->count(5), 3); // the hover, then the press target keeps the moves
    mouseRecord(&top, 60, 20, 0, 1310);
    EXPECT_EQ(pane->count(CkuvEvent::SwipeEnd), 1);
    EXPECT_EQ(button->count(3), 1);
    // The swipe hit test looks through the button; the plain one stops at it.
    EXPECT_EQ(CkuvWidgetInput::findSwipeWidget(top.children(), CkuvPoint(20, 20)), pane);
    EXPECT_EQ(CkuvWidgetInput::findChildWidget(&top, CkuvPoint(20, 20)), button);

    // The record conversion by its own name: a key record for the pane.
    CkuvKeyEventData r;
    r.set(top.winId(), 0x41, 0x41, 0, true, false);
    CkuvWidgetExtend::translateKeyEvent(pane, &r, false);
    ASSERT_EQ(pane->chars.size(), 1u);
    EXPECT_EQ(pane->chars[0], 0x41);
}

TEST(WidgetInput, WidgetListsAndLookupsByPosition)
{
    WindowSystem ws;
    Probe back;
    back.setGeometry(0, 0, 300, 200);
    Probe *child = new Probe(&back);
    child->setGeometry(10, 10, 50, 50);
    Probe front;
    front.setGeometry(200, 100, 200, 200);
    back.show();
    front.show();
    // The desktop is a window of the application too.
    EXPECT_EQ(CkuvApplication::allWidgets().size(), 4u);
    EXPECT_EQ(CkuvApplication::topLevelWidgets().size(), 3u);
    EXPECT_EQ(CkuvApplication::topLevelAt(CkuvPoint(250, 150)), &front); // the upper one
    EXPECT_EQ(CkuvApplication::topLevelAt(CkuvPoint(100, 50)), &back);
    EXPECT_EQ(CkuvApplication::widgetAt(CkuvPoint(20, 20)), child);
    EXPECT_EQ(CkuvApplication::widgetAt(CkuvPoint(100, 20)), &back);
    EXPECT_EQ(CkuvApplication::widgetAt(CkuvPoint(700, 500)), nullptr);

    front.refuseClose = true;
    CkuvApplication::closeAllWindows();
    EXPECT_TRUE(front.isVisible()); // refused: the rest stays too
    front.refuseClose = false;
    CkuvApplication::closeAllWindows();
    EXPECT_FALSE(front.isVisible());
    EXPECT_FALSE(back.isVisible());
}

// A close event to the application closes its windows; it comes back
// ignored while an ordinary window stays open, not for a popup or for a
// dialog that has a parent.
TEST(WidgetInput, ClosingTheApplicationClosesItsWindows)
{
    WindowSystem ws;
    Probe top;
    top.setGeometry(0, 0, 300, 200);
    top.show();
    CkuvCloseEvent close;
    CkuvApplicationPlus::sendEvent(CkuvApplication::instance(), &close);
    EXPECT_TRUE(close.isAccepted());
    EXPECT_FALSE(top.isVisible());

    top.show();
    top.refuseClose = true;
    CkuvCloseEvent refused;
    CkuvApplicationPlus::sendEvent(CkuvApplication::instance(), &refused);
    EXPECT_FALSE(refused.isAccepted());
    EXPECT_TRUE(top.isVisible());
    top.refuseClose = false;
    top.hide();

    struct Case {
        const char *name;
        int flags;
        bool parented;
        bool accepted;
    };
    const Case cases[] = {
        {"popup", KUV::Popup, false, true},
        {"dialog with a parent", KUV::Dialog, true, true},
        {"dialog alone", KUV::Dialog, false, false},
        {"tool window", KUV::Tool, false, false},
    };
    for (const Case &c : cases) {
        Probe stubborn(c.parented ? &top : nullptr, c.flags);
        stubborn.setGeometry(10, 10, 50, 50);
        stubborn.refuseClose = true;
        stubborn.show();
        CkuvCloseEvent e;
        CkuvApplicationPlus::sendEvent(CkuvApplication::instance(), &e);
        EXPECT_EQ(e.isAccepted(), c.accepted) << c.name;
        EXPECT_TRUE(stubborn.isVisible()) << c.name;
        stubborn.refuseClose = false;
    }
}

TEST(WidgetInput, DoubleClickAcrossAWrappingClock)
{
    WindowSystem ws;
    Probe top;
    top.setGeometry(0, 0, 300, 200);
    top.show();
    const int late = 2147483647 - 100;
    mouseRecord(&top, 50, 50, 0, late - 10);
    mouseRecord(&top, 50, 50, 1, late);
    mouseRecord(&top, 50, 50, 0, late + 10);
    top.mouse.clear();
    mouseRecord(&top, 50, 50, 1, int(uint32_t(late) + 300u)); // the clock wrapped meanwhile
    ASSERT_FALSE(top.mouse.empty());
    EXPECT_EQ(top.mouse[0].type, 4);
}

// The cursor is that of the nearest widget holding one, the window too.
TEST(WidgetInput, TheWindowsOwnCursorIsChosen)
{
    WindowSystem ws;
    Probe top;
    top.setGeometry(0, 0, 300, 200);
    Probe *child = new Probe(&top);
    child->setGeometry(10, 10, 100, 100);
    top.setCursor(CkuvCursor(5));
    top.show();
    kuv_last_cursor = -1;
    mouseRecord(&top, 20, 20, 0, 100);
    EXPECT_EQ(kuv_last_cursor, 5);
    child->setCursor(CkuvCursor(7));
    mouseRecord(&top, 200, 20, 0, 200); // over the window itself
    mouseRecord(&top, 20, 20, 0, 300);
    EXPECT_EQ(kuv_last_cursor, 7);
}

// A key record of a window without a widget reaches nobody, not even the
// focus widget.
TEST(WidgetInput, KeyRecordOfAnUnknownWindowReachesNobody)
{
    WindowSystem ws;
    FocusedField window;
    Probe &top = window.top;
    Probe *field = window.field;
    ASSERT_EQ(CkuvApplication::focusWidget(), field);
    CkuvKeyEventData r;
    r.set(99999, 'a', 'a', 0, true, false);
    EXPECT_EQ(CkuvApplication::instance()->processEventData(&r), -1);
    EXPECT_EQ(field->count(CkuvEvent::KeyPress), 0);
    EXPECT_EQ(top.count(CkuvEvent::KeyPress), 0);
}

// A window that gains the focus while its focus child takes none passes the
// focus on along its chain.
TEST(WidgetInput, FocusGainedPassesOverAFocusChildWithoutPolicy)
{
    WindowSystem ws;
    Probe top;
    top.setGeometry(0, 0, 300, 200);
    Probe *first = new Probe(&top);
    first->setGeometry(10, 10, 100, 30);
    first->setFocusPolicy(KUV::ClickFocus);
    Probe *second = new Probe(&top);
    second->setGeometry(10, 50, 100, 30);
    second->setFocusPolicy(KUV::StrongFocus);
    top.show();
    mouseRecord(&top, 20, 20, 1, 100); // a tap makes it the focus child
    mouseRecord(&top, 20, 20, 0, 150);
    ASSERT_EQ(top.focusWidget(), first);
    first->setFocusPolicy(KUV::NoFocus);
    focusRecord(&top, true);
    EXPECT_EQ(CkuvApplication::focusWidget(), second);
}

namespace {
int filtered = 0;
// Takes key records; lets every other record through.
bool takeKeys(void *message, long *)
{
    if (static_cast<CkuvEventData *>(message)->type != CkuvEventData::Key)
        return false;
    ++filtered;
    return true;
}
} // namespace

// The application's event filter sees every record first, after the pointer
// state has been noted; a record it takes is consumed.
TEST(WidgetInput, ApplicationFilterTakesRecordsBeforeDelivery)
{
    WindowSystem ws;
    FocusedField window;
    Probe &top = window.top;
    Probe *field = window.field;
    ASSERT_EQ(CkuvApplication::focusWidget(), field);
    filtered = 0;
    CkuvApplication::instance()->setEventFilter(&takeKeys);
    EXPECT_EQ(keyRecord(&top, 'a', 'a'), 1);
    EXPECT_EQ(mouseRecord(&top, 30, 20, 0, 100), 0);
    CkuvApplication::instance()->setEventFilter(nullptr);
    EXPECT_EQ(filtered, 1);
    EXPECT_EQ(field->count(CkuvEvent::KeyPress), 0);
    EXPECT_EQ(keyRecord(&top, 'b', 'b'), 0);
    EXPECT_EQ(field->count(CkuvEvent::KeyPress), 1);
}
