// Button behaviour: clicks and their signals, toggling, exclusive sets and
// groups, auto-repeat and animated clicks driven by hand-fired timer
// events, keys, arrow-key focus moves; the push button's default handling,
// style option, size hint and drawing.

#include "kernel/kuvabstracteventdispatcher.h"
#include "window/styles/kuvstyleoption.h"
#include "window/tests/kuvcontroltest.h"
#include "window/styles/kuvbasestyle.h"
#include "window/widgets/core/kuvcontrolstyle_p.h"
#include "window/widgets/buttons/kuvpushbutton.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Zarvik;
using namespace kuvtest;

namespace {

// Drives push buttons and button groups with hand-made mouse, key and timer events and compares
// what they announce with an exact, ordered list of strings. Each test starts from a Buttons
// fixture, which brings up the window system and a host widget; where signals matter, a Recorder
// is hooked up through watchButton() before the events are sent, and its list is cleared between
// steps. Timers are never waited for: onlyTimer() reads the id the button registered with the
// dispatcher and fire() delivers the event at once. Focus tests show the host and make it the
// active window first, and drawing tests flush before they read pixels.
typedef std::vector<std::string> Seen;

// The prefix n lets several buttons write into one Recorder, so the order of signals across
// buttons can be checked too. The bool signals are logged with their argument, as in "clicked:0"
// or "a.toggled:1".
void watchButton(Recorder &r, CkuvAbstractButton *b, const std::string &n = "")
{
    r.watch0(b, "pressed", n + "pressed");
    r.watch0(b, "released", n + "released");
    r.watchBool(b, "clicked(bool)", n + "clicked");
    r.watchBool(b, "toggled(bool)", n + "toggled");
}

// The one timer the button runs, as (id, interval); (0, 0) when none.
std::pair<int, int> onlyTimer(CkuvObject *o)
{
    const CkuvList<CkuvAbstractEventDispatcher::TimerInfo> t =
        CkuvAbstractEventDispatcher::instance()->registeredTimers(o);
    // Anything but exactly one timer gives id 0 with the count as second value, so two timers
    // would come back as (0, 2).
    if (t.size() != 1)
        return {0, int(t.size())};
    return t.first();
}

// Sends the timer event straight to the object without any time passing. The registration with the
// dispatcher is not touched here; whether the timer stops or restarts is up to the button, which
// is why callers read onlyTimer() again afterwards.
void fire(CkuvObject *o, int id)
{
    CkuvTimerEvent e(id);
    send(o, &e);
}

// The member order matters: ws is built before host and destroyed after it, so the window system
// is there for the host's whole life.
struct Buttons {
    WindowSystem ws;
    Host host{HostGrey};
    Buttons() { host.setGeometry(0, 0, 300, 200); }
    // Buttons share the host as parent unless another is given. That decides which auto-exclusive
    // buttons form one set. The fixed size of 40 x 20 is what makes a point such as (100, 5) lie
    // outside.
    CkuvPushButton *make(int x, int y, bool checkable = false, bool autoExclusive = false,
                         CkuvWidget *parent = nullptr)
    {
        CkuvPushButton *b = new CkuvPushButton("b", parent ? parent : &host);
        b->setGeometry(x, y, 40, 20);
        b->setCheckable(checkable);
        b->setAutoExclusive(autoExclusive);
        return b;
    }
};

} // namespace

TEST(Button, MouseClicksAndTheirSignals)
{
    Buttons t;
    CkuvPushButton *b = t.make(0, 0);
    Recorder r;
    watchButton(r, b);
    click(b);
    EXPECT_EQ(r.seen, (Seen{"pressed", "released", "clicked:0"}));

    // Checkable: the check state changes before the release is announced.
    r.clear();
    b->setCheckable(true);
    click(b);
    EXPECT_EQ(r.seen, (Seen{"pressed", "toggled:1", "released", "clicked:1"}));
    EXPECT_TRUE(b->isChecked());

    // Pressing, leaving and releasing outside clicks nothing.
    r.clear();
    // Dragging out sends released and dragging back in sends pressed again, without a click. The
    // last move out has already let the button up, so the release at (100, 5) adds nothing and the
    // list ends at four entries.
    press(b);
    move(b, 100, 5);
    EXPECT_FALSE(b->isDown());
    move(b, 5, 5);
    EXPECT_TRUE(b->isDown());
    move(b, 100, 5);
    release(b, 100, 5);
    EXPECT_EQ(r.seen, (Seen{"pressed", "released", "pressed", "released"}));
    EXPECT_TRUE(b->isChecked());

    // The right button does nothing; a disabled button swallows the mouse.
    r.clear();
    // One empty list at the end covers both halves: the right button's press and release here,
    // then a mouse click, click() and animateClick() on the disabled button.
    mouse(b, 2, 5, 5, 2, 2);
    mouse(b, 3, 5, 5, 2, 0);
    b->setEnabled(false);
    click(b);
    b->click();
    b->animateClick(100);
    EXPECT_TRUE(r.seen.empty());
}

TEST(Button, ClickedWithoutArgumentAndGroupClicks)
{
    Buttons t;
    CkuvPushButton *b = t.make(0, 0);
    CkuvButtonGroup group;
    group.addButton(b);
    int plain = 0;
    CkuvAbstractButton *fromGroup = nullptr;
    // The signal without an argument is a separate connection from "clicked(bool)". It has to fire
    // once for the mouse click and once for click(), which makes two.
    CkuvConnection::connection(b, "clicked()", nullptr, [&plain]() { ++plain; });
    CkuvConnection::connection(&group, "buttonClicked(CkuvAbstractButton*)", nullptr,
                               [&fromGroup](CkuvAbstractButton *x) { fromGroup = x; });
    click(b);
    b->click();
    EXPECT_EQ(plain, 2);
    EXPECT_EQ(fromGroup, b);
}

TEST(Button, ASlotMayDeleteTheButton)
{
    Buttons t;
    CkuvPushButton *b = t.make(0, 0);
    Recorder r;
    watchButton(r, b);
    // The slot destroys the sender in the middle of its own click(). It is connected after the
    // recorder, which has logged "released" by then. The button must notice that it is gone and
    // emit no clicked, so the list stops there.
    CkuvConnection::connection(b, "released", nullptr, [b]() { delete b; });
    b->click();
    EXPECT_EQ(r.seen, (Seen{"pressed", "released"}));
}

TEST(Button, CheckableAndExclusiveSiblings)
{
    Buttons t;
    CkuvPushButton *a = t.make(0, 0, true, true);
    CkuvPushButton *b = t.make(50, 0, true, true);
    Recorder r;
    watchButton(r, a, "a.");
    watchButton(r, b, "b.");
    a->setChecked(true);
    b->setChecked(true);
    // Checking b first unchecks a, and a's toggled:0 comes before b's toggled:1. A listener that
    // hears of the new choice therefore finds the old one already off.
    EXPECT_EQ(r.seen, (Seen{"a.toggled:1", "a.toggled:0", "b.toggled:1"}));
    EXPECT_FALSE(a->isChecked());
    b->setChecked(false); // refused: the set keeps one checked
    // Clicking the checked member does not toggle it off either; the user can only move the choice
    // to another member.
    click(b);
    EXPECT_TRUE(b->isChecked());

    // A lone auto-exclusive button can be unchecked; a button in a nested
    // panel is not in its parent's set.
    CkuvWidget *other = new CkuvWidget(&t.host);
    // The new parent puts this button in a set of its own, although it is auto-exclusive like a
    // and b. Checking it leaves b checked, and with no sibling to hold the choice it may be
    // unchecked.
    CkuvPushButton *lone = t.make(0, 0, true, true, other);
    lone->setChecked(true);
    EXPECT_TRUE(b->isChecked());
    lone->setChecked(false);
    EXPECT_FALSE(lone->isChecked());
    a->setChecked(true);
    lone->setChecked(true);
    EXPECT_TRUE(a->isChecked());

    // setCheckable clears the check state silently.
    r.clear();
    b->setCheckable(true);
    EXPECT_FALSE(b->isChecked());
    EXPECT_TRUE(r.seen.empty());
}

TEST(ButtonGroup, ExclusiveAndNonExclusiveGroups)
{
    Buttons t;
    CkuvPushButton *a = t.make(0, 0, true);
    CkuvPushButton *b = t.make(50, 0, true);
    CkuvButtonGroup g;
    EXPECT_TRUE(g.exclusive());
    g.addButton(a);
    g.addButton(b);
    EXPECT_EQ(a->group(), &g);
    a->setChecked(true);
    EXPECT_EQ(g.checkedButton(), a);
    b->click();
    EXPECT_FALSE(a->isChecked());
    EXPECT_EQ(g.checkedButton(), b);
    b->setChecked(false);
    EXPECT_TRUE(b->isChecked());

    g.setExclusive(false);
    // Without exclusivity the uncheck goes through, yet checkedButton() still returns b. In such a
    // group the pointer names the button last checked, not one that is surely checked now.
    b->setChecked(false);
    EXPECT_FALSE(b->isChecked());
    EXPECT_EQ(g.checkedButton(), b);

    // Added twice, listed twice; removed once, gone.
    g.addButton(a);
    // The list holds a, b and a again. removeButton() drops both entries of a at once and leaves
    // only b.
    EXPECT_EQ(g.buttons().size(), 3);
    g.removeButton(a);
    EXPECT_EQ(g.buttons().size(), 1);
    EXPECT_EQ(a->group(), nullptr);

    // Moving to another group; a checked button joining an exclusive group
    // becomes its checked button. Deleting it clears the pointer.
    CkuvButtonGroup h;
    b->setChecked(true);
    // Joining h takes b out of g without a call to removeButton(), so a button has one group at a
    // time.
    h.addButton(b);
    EXPECT_EQ(b->group(), &h);
    EXPECT_TRUE(g.buttons().isEmpty());
    EXPECT_EQ(h.checkedButton(), b);
    delete b;
    EXPECT_EQ(h.checkedButton(), nullptr);
    EXPECT_TRUE(h.buttons().isEmpty());

    bool exclusive = true;
    void *argv[] = {&exclusive};
    EXPECT_TRUE(h.kuv_metacall(CkuvMetaProperty::ReadProperty, "exclusive", argv));
    EXPECT_TRUE(exclusive);
    {
        // The reverse order of destruction: the group goes first while its button lives on, and
        // the button must not keep a pointer to it.
        CkuvButtonGroup gone;
        gone.addButton(a);
    }
    EXPECT_EQ(a->group(), nullptr);
}

TEST(Button, AutoRepeatWhileHeld)
{
    Buttons t;
    CkuvPushButton *b = t.make(0, 0);
    b->setAutoRepeatDelay(1000);
    EXPECT_EQ(b->autoRepeatDelay(), 0);
    b->setAutoRepeat(true);
    Recorder r;
    watchButton(r, b);
    EXPECT_EQ(onlyTimer(b).first, 0);
    press(b);
    std::pair<int, int> timer = onlyTimer(b);
    // The first wait is 300 and the following ones 100. The delay of 1000 passed in above does not
    // change that.
    EXPECT_EQ(timer.second, 300);
    fire(b, timer.first);
    timer = onlyTimer(b);
    EXPECT_EQ(timer.second, 100);
    fire(b, timer.first);
    EXPECT_EQ(onlyTimer(b).second, 100);
    release(b);
    EXPECT_EQ(onlyTimer(b).first, 0);
    // The press gives "pressed"; each of the two timer events adds "released", "clicked:0",
    // "pressed"; the final release adds "released", "clicked:0". That is 1 + 3 + 3 + 2 = 9 entries
    // and three clicks.
    EXPECT_EQ(r.seen, (Seen{"pressed", "released", "clicked:0", "pressed", "released", "clicked:0", "pressed",
                            "released", "clicked:0"}));

    // Turning auto-repeat on while held starts the delay; off stops it.
    b->setAutoRepeat(false);
    press(b);
    EXPECT_EQ(onlyTimer(b).first, 0);
    b->setAutoRepeat(true);
    EXPECT_EQ(onlyTimer(b).second, 300);
    b->setAutoRepeat(false);
    EXPECT_EQ(onlyTimer(b).first, 0);
}

TEST(Button, AnimatedClickAndKeys)
{
    Buttons t;
    CkuvPushButton *b = t.make(0, 0, true);
    // An auto-default push button answers Return itself, as the default handling test shows.
    // Turning that off lets the check further down see Return refused.
    b->setAutoDefault(false);
    t.host.show();
    CkuvApplication::setActiveWindow(&t.host);
    Recorder r;
    watchButton(r, b);
    // animateClick() takes the focus and presses the button at once, but the click is completed
    // only when its timer fires. The argument is the timer's interval.
    b->animateClick(150);
    EXPECT_TRUE(b->hasFocus());
    EXPECT_TRUE(b->isDown());
    const std::pair<int, int> timer = onlyTimer(b);
    EXPECT_EQ(timer.second, 150);
    fire(b, timer.first);
    EXPECT_FALSE(b->isDown());
    EXPECT_EQ(onlyTimer(b).first, 0);
    EXPECT_EQ(r.seen, (Seen{"pressed", "toggled:1", "released", "clicked:1"}));

    // Space presses and releases; repeats of a held key do nothing.
    r.clear();
    EXPECT_TRUE(key(b, 0x20));
    // The last argument marks an auto-repeated key. Such presses and releases return true like
    // real ones but leave the button down, so a held Space makes one click, not many.
    EXPECT_TRUE(key(b, 0x20, true, true));
    EXPECT_TRUE(key(b, 0x20, false, true));
    EXPECT_TRUE(b->isDown());
    EXPECT_TRUE(key(b, 0x20, false));
    EXPECT_EQ(r.seen, (Seen{"pressed", "toggled:0", "released", "clicked:0"}));

    // Escape lets go without a click; Return is not the abstract button's.
    r.clear();
    key(b, 0x20);
    // Escape is taken only while there is a press to cancel. The second one finds the button up
    // and returns false.
    EXPECT_TRUE(key(b, 0x1000));
    EXPECT_FALSE(b->isDown());
    EXPECT_FALSE(key(b, 0x1000));
    EXPECT_FALSE(key(b, 0x1004));
    EXPECT_EQ(r.seen, (Seen{"pressed", "released"}));

    // Losing the focus or the enabled state lets go too.
    key(b, 0x20);
    b->clearFocus();
    EXPECT_FALSE(b->isDown());
    b->setFocus();
    key(b, 0x20);
    b->setEnabled(false);
    EXPECT_FALSE(b->isDown());
}

TEST(Button, ArrowKeysMoveTheFocusWithinAnExclusiveSet)
{
    Buttons t;
    // Three buttons stand in a row at y = 50 and the fourth is straight under the first. The arrow
    // keys choose their target by position, so these coordinates decide every move below.
    CkuvPushButton *left = t.make(10, 50, true, true);
    CkuvPushButton *right = t.make(100, 50, true, true);
    CkuvPushButton *far = t.make(200, 50, true, true);
    CkuvPushButton *below = t.make(10, 120, true, true);
    t.host.show();
    CkuvApplication::setActiveWindow(&t.host);
    left->setChecked(true);
    left->setFocus();
    // Only the focused member of a set of checkable buttons takes Tab.
    EXPECT_TRUE(left->focusPolicy() & KUV::TabFocus);
    EXPECT_FALSE(right->focusPolicy() & KUV::TabFocus);

    // The key code 0x1014 moves right, 0x1012 left, 0x1015 down and 0x1013 up. Each move also
    // checks the button it lands on, and exclusivity unchecks the one it came from.
    key(left, 0x1014);
    EXPECT_TRUE(right->hasFocus());
    EXPECT_TRUE(right->isChecked());
    EXPECT_FALSE(left->isChecked());
    key(right, 0x1014);
    EXPECT_TRUE(far->hasFocus());
    key(far, 0x1014); // nothing further right
    EXPECT_TRUE(far->hasFocus());
    key(far, 0x1012);
    EXPECT_TRUE(right->hasFocus());
    key(right, 0x1012);
    key(left, 0x1015);
    EXPECT_TRUE(below->hasFocus());
    EXPECT_TRUE(below->isChecked());
    // Disabled members are skipped.
    right->setEnabled(false);
    // Goes up to left first; from there the right arrow passes over the disabled button at x = 100
    // and lands on the one at x = 200.
    key(below, 0x1013);
    key(left, 0x1014);
    EXPECT_TRUE(far->hasFocus());
}

TEST(PushButton, DefaultHandlingAndStyleOption)
{
    Buttons t;
    CkuvPushButton *b = t.make(0, 0);
    CkuvPushButton *other = t.make(50, 0);
    EXPECT_EQ(b->className(), "CkuvPushButton");
    EXPECT_TRUE(b->autoDefault());
    EXPECT_FALSE(b->isDefault());
    EXPECT_FALSE(b->isFlat());
    t.host.show();
    CkuvApplication::setActiveWindow(&t.host);
    b->setFocus();
    // Nobody called setDefault(): an auto-default button becomes the default by having the focus,
    // and loses that again once the other button takes it.
    EXPECT_TRUE(b->isDefault());
    CkuvStyleOptionButton opt;
    b->initStyleOption(&opt);
    // Two bits are set because b is auto-default and the current default at once. Later, with both
    // gone and the button flat, 0x1 is all that remains.
    EXPECT_EQ(opt.features, 0x8 | 0x4);
    EXPECT_EQ(opt.state & (CkuvStyleOption::StateRaised | CkuvStyleOption::StateSunken),
              int(CkuvStyleOption::StateRaised));

    Recorder r;
    watchButton(r, b);
    EXPECT_TRUE(key(b, 0x1004));
    EXPECT_EQ(r.seen, (Seen{"pressed", "released", "clicked:0"}));
    other->setFocus();
    EXPECT_FALSE(b->isDefault());

    r.clear();
    b->setAutoDefault(false);
    EXPECT_FALSE(key(b, 0x1005));
    EXPECT_TRUE(r.seen.empty());

    b->setFlat(true);
    b->initStyleOption(&opt);
    EXPECT_EQ(opt.features, 0x1);
    // A flat button at rest is neither raised nor sunken. Pressing it still reports sunken.
    EXPECT_EQ(opt.state & (CkuvStyleOption::StateRaised | CkuvStyleOption::StateSunken), 0);
    press(b);
    b->initStyleOption(&opt);
    EXPECT_TRUE(opt.state & CkuvStyleOption::StateSunken);
    // A null option has to be tolerated; the check is that the call returns.
    b->initStyleOption(nullptr);
}

TEST(PushButton, SizeHintIsCachedUntilTheLookChanges)
{
    Buttons t;
    CkuvPushButton empty(&t.host);
    CkuvPushButton xxxx("XXXX", &t.host);
    // An empty button measures itself as if it read "XXXX", so it does not shrink to its margins.
    EXPECT_EQ(empty.sizeHint(), xxxx.sizeHint());
    EXPECT_EQ(empty.minimumSizeHint(), empty.sizeHint());

    CkuvPushButton b("a much longer button text", &t.host);
    // This first call fills the cache. After setText("x") the hint is still that of the long text,
    // and only setFlat() drops it, so the next call measures "x".
    const CkuvSize first = b.sizeHint();
    EXPECT_GT(first.width(), xxxx.sizeHint().width());
    b.setText("x");
    EXPECT_EQ(b.sizeHint(), first); // the text keeps the cache
    b.setFlat(true);
    EXPECT_NE(b.sizeHint(), first);

    // The strut is a minimum size for the whole application, and a new button is used because it
    // has no cached hint yet. It must be set back at the end or it would enlarge hints in later
    // tests; the checks are EXPECT, so a failure still reaches the reset.
    CkuvApplication::setGlobalStrut(CkuvSize(200, 60));
    CkuvPushButton big("ok", &t.host);
    EXPECT_GE(big.sizeHint().width(), 200);
    EXPECT_GE(big.sizeHint().height(), 60);
    CkuvApplication::setGlobalStrut(CkuvSize(0, 0));
}

// The first pixel of an area in the colour, scanning rows from the top.
CkuvPoint firstOf(const WindowSystem &ws, const CkuvRect &area, kuint32 colour)
{
    // Both ends of the rectangle are included. The result is relative to the area, so finds in two
    // areas of the same shape can be compared directly.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (ws.logicalPixel(x, y) == colour)
                return CkuvPoint(x - area.left(), y - area.top());
    return CkuvPoint(-1, -1);
}

TEST(PushButtonDraw, RaisedAndSunken)
{
    Buttons t;
    CkuvPushButton *up = new CkuvPushButton("Go", &t.host);
    up->setGeometry(20, 20, 100, 40);
    CkuvPushButton *down = new CkuvPushButton("Go", &t.host);
    down->setGeometry(150, 20, 100, 40);
    t.host.show();
    flush();
    press(down, 10, 10);
    flush();
    t.ws.savePng("pushbuttons.png");
    // The face covers the host in the button colour.
    const kuint32 face = paletteColour(CkuvPalette::Button);
    // The two points lie five pixels inside opposite corners of the raised button, which spans 20
    // to 120 across and 20 to 60 down.
    EXPECT_EQ(t.ws.logicalPixel(25, 25), face);
    EXPECT_EQ(t.ws.logicalPixel(115, 55), face);
    EXPECT_TRUE(isHost(t.ws.logicalPixel(10, 10)));
    // The label of the pressed button is shifted by the style's offsets.
    const kuint32 text = paletteColour(CkuvPalette::ButtonText);
    // Both areas start five pixels in from their button's corner and have the same size. The two
    // buttons carry the same text, so any difference between the points found is the shift of the
    // pressed label.
    const CkuvPoint a = firstOf(t.ws, CkuvRect(25, 25, 90, 30), text);
    const CkuvPoint b = firstOf(t.ws, CkuvRect(155, 25, 90, 30), text);
    // Without a label pixel the point would be (-1, -1) and the differences below would mean
    // nothing, so the test stops here.
    ASSERT_NE(a, CkuvPoint(-1, -1));
    EXPECT_EQ(b.x() - a.x(), down->style()->pixelMetric(CkuvBaseStyle::MetricButtonShiftHorizontal));
    EXPECT_EQ(b.y() - a.y(), down->style()->pixelMetric(CkuvBaseStyle::MetricButtonShiftVertical));
}
