// Picking on a widget and on a plot canvas, driven by synthetic pointer and key events: the
// event patterns and the seven state machines, the picker's selection, tracker, rubber band and
// key moves, the plot picker's results in plot coordinates, and the widget overlay.
#include "kernel/kuvapplicationplus.h"
#include "kernel/kuvconnection.h"
#include "kernel/kuvpointer.h"
#include "painting/kuvpainter.h"
#include "plot/interaction/kuvploteventpattern.h"
#include "plot/interaction/kuvplotpicker.h"
#include "plot/interaction/kuvplotpickermachine.h"
#include "plot/interaction/kuvplotwidgetoverlay.h"
#include "plot/items/kuvplotcurve.h"
#include "plot/tests/plotprobe.h"
#include "plot/tests/plotwidgettest.h"
#include "plot/widgets/kuvplot.h"
#include "window/kuvwindowevents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

using namespace Zarvik;

// LeakSanitizer calls this hook when a program defines it and reads one suppression per line from
// the returned text, so leaks with libfontconfig in their stack are not reported. C linkage is
// needed because the runtime looks for the unmangled name.
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

// TEST_F uses this alias both as the fixture class and as the suite name, so the tests are listed
// under PickerTest while they get top, ws and place() from the shared fixture.
typedef plottest::WidgetTest PickerTest;
typedef CkuvPlotEventPattern P;

// Button values are single bits, so the same constant can name the button that changed and form
// the mask of buttons held.
const int Left = 1, Right = 2, Mid = 4;
// These codes have to agree with the default key table that the EventPattern test checks: Return,
// Space and Escape are its entries 0, 1 and 2, the left, right and down keys its entries 3, 4 and
// 6. A different default would leave the key steps below without a match.
const int Return = 0x1004, Space = 0x20, Escape = 0x1000, KeyLeft = 0x1012, KeyRight = 0x1014, KeyDown = 0x1015;

// A synthetic input event; kept alive by the step that sends it.
std::shared_ptr<CkuvEvent> press(int button, int x = 0, int y = 0, int mods = 0)
{
    // The pressed button is passed twice, as the button that changed and as the mask of buttons
    // held after the press. Both positions get the same point, so the second one carries no real
    // screen position.
    return std::make_shared<CkuvMouseEvent>(CkuvEvent::MouseButtonPress, CkuvPoint(x, y), CkuvPoint(x, y), button,
                                            button, mods);
}
std::shared_ptr<CkuvEvent> release(int button, int x = 0, int y = 0)
{
    // After the release no button is held, hence the mask of 0.
    return std::make_shared<CkuvMouseEvent>(CkuvEvent::MouseButtonRelease, CkuvPoint(x, y), CkuvPoint(x, y), button, 0, 0);
}
std::shared_ptr<CkuvEvent> moveTo(int x = 0, int y = 0, int buttons = 0)
{
    // No button causes a move, so the button is 0; buttons is the mask of those held. Many drags
    // below leave it at 0 and still move the selection, which shows that the state machine and not
    // the mask decides whether a selection is running.
    return std::make_shared<CkuvMouseEvent>(CkuvEvent::MouseMove, CkuvPoint(x, y), CkuvPoint(x, y), 0, buttons, 0);
}
std::shared_ptr<CkuvEvent> key(int k, bool repeat = false, int type = CkuvEvent::KeyPress)
{
    // With repeat set, the event looks like one the keyboard sends while a key is held down.
    // Machines treat the two differently: in the table below Return starts a click point
    // selection, a repeated Return does not.
    return std::make_shared<CkuvKeyEvent>(type, k, 0, 0, repeat);
}
// A bare event that carries nothing but its type. Enter, Leave and Wheel reach the machines in
// this form, so a machine may decide on the type alone and must not read positions or wheel data
// from them.
std::shared_ptr<CkuvEvent> plain(int type) { return std::make_shared<CkuvEvent>(CkuvEvent::KUVType(type)); }

// Delivery is synchronous: the picker has handled the event when this returns, so a test can check
// its state on the next line. The caller's shared pointer keeps the event alive for the length of
// the call.
void send(CkuvWidget *w, const std::shared_ptr<CkuvEvent> &e) { CkuvApplicationPlus::sendEvent(w, e.get()); }

// Commands as letters: Begin, Append, Move, Remove, End.
std::string letters(const CkuvList<CkuvPlotPickerMachine::Command> &commands)
{
    // The numeric value of a command indexes the string, so the enum has to keep the order Begin
    // 0, Append 1, Move 2, Remove 3, End 4. A click that begins, appends and ends becomes 0, 1, 4
    // and so "BAE".
    std::string s;
    for (CkuvPlotPickerMachine::Command c : commands)
        s += "BAMRE"[int(c)];
    return s;
}

// One row of a transition table: the event to feed, the letters it must produce (an empty string
// for none) and the state the machine must be in afterwards.
struct Step {
    std::shared_ptr<CkuvEvent> event;
    const char *commands;
    int state;
};

// A machine is made by a factory so that each case starts with a new one, owned by the loop that
// runs it. The selection type is -1 for the tracker, 0 for the point machines, 1 for the rectangle
// machines and 2 for the line and polygon machines.
struct MachineCase {
    const char *name;
    std::function<CkuvPlotPickerMachine *()> make;
    int selectionType;
    std::vector<Step> steps;
};

} // namespace

TEST(PickerMachine, EveryMachineFollowsItsTransitionTable)
{
    // The steps of a case are one continuous run: each starts in the state the previous one left,
    // so a row cannot be moved or removed alone. In "drag point", for example, the left press
    // gives "BA" and state 1, a second press is ignored there, and the release ends the selection
    // although it names the right button.
    const std::vector<MachineCase> cases = {
        {"tracker", [] { return new CkuvPlotPickerTrackerMachine; }, -1,
         {{plain(CkuvEvent::Enter), "BA", 1}, {moveTo(), "M", 1}, {press(Left), "", 1}, {plain(CkuvEvent::Leave), "RE", 0},
          {moveTo(), "BA", 1}, {plain(CkuvEvent::Leave), "RE", 0}}},
        {"click point", [] { return new CkuvPlotPickerClickPointMachine; }, 0,
         {{press(Left), "BAE", 0}, {key(Return), "BAE", 0}, {key(Return, true), "", 0}, {press(Right), "", 0},
          {moveTo(), "", 0}}},
        {"drag point", [] { return new CkuvPlotPickerDragPointMachine; }, 0,
         {{moveTo(), "", 0}, {press(Left), "BA", 1}, {press(Left), "", 1}, {moveTo(), "M", 1},
          {plain(CkuvEvent::Wheel), "M", 1}, {release(Right), "E", 0}, {key(Return, true), "", 0},
          {key(Return), "BA", 1}, {key(Return, true), "", 1}, {key(Return), "E", 0}}},
        {"click rect", [] { return new CkuvPlotPickerClickRectMachine; }, 1,
         {{release(Left), "", 0}, {press(Left), "BA", 1}, {press(Left), "", 1}, {moveTo(), "M", 1},
          {release(Left), "A", 2}, {moveTo(), "M", 2}, {press(Left), "E", 0}, {key(Return), "BA", 1},
          {key(Return, true), "", 1}, {key(Return), "A", 2}, {key(Return), "E", 0}}},
        {"drag rect", [] { return new CkuvPlotPickerDragRectMachine; }, 1,
         {{moveTo(), "", 0}, {press(Right), "", 0}, {press(Left), "BAA", 2}, {press(Left), "", 2}, {moveTo(), "M", 2},
          {release(Mid), "E", 0}, {key(Return, true), "BAA", 2}, {key(Return, true), "E", 0}}},
        {"drag line", [] { return new CkuvPlotPickerDragLineMachine; }, 2,
         {{press(Left), "BAA", 1}, {plain(CkuvEvent::Wheel), "M", 1}, {release(Left), "E", 0},
          {key(Return, true), "BAA", 1}, {key(Return), "E", 0}}},
        {"polygon", [] { return new CkuvPlotPickerPolygonMachine; }, 2,
         {{press(Right), "", 0}, {moveTo(), "", 0}, {press(Left), "BAA", 1}, {moveTo(), "M", 1}, {press(Left), "A", 1},
          {release(Left), "", 1}, {press(Right), "E", 0}, {key(Return, true), "", 0}, {key(Space), "", 0},
          {key(Return), "BAA", 1}, {key(Return), "A", 1}, {key(Space, true), "", 1}, {key(Space), "E", 0}}},
    };
    // The default pattern: the left button and Return are the first pick, the right button and
    // Space the second. This is why a right press or Space ends the polygon but does nothing in
    // the click point machine.
    const P pattern;
    for (const MachineCase &c : cases) {
        std::unique_ptr<CkuvPlotPickerMachine> m(c.make());
        EXPECT_EQ(int(m->selectionType()), c.selectionType) << c.name;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            // transition() returns the commands and changes the state in the same call, so it must
            // run exactly once per step and before the state is compared.
            EXPECT_EQ(letters(m->transition(pattern, c.steps[i].event.get())), c.steps[i].commands)
                << c.name << " step " << i;
            EXPECT_EQ(m->state(), c.steps[i].state) << c.name << " step " << i;
        }
        // Each table ends in state 0, where reset() would have nothing to show. Setting another
        // state first makes the check meaningful.
        m->setState(2);
        m->reset();
        EXPECT_EQ(m->state(), 0);
    }
}

TEST(PickerMachine, PolygonPressMatchingBothPatternsAppendsThenEnds)
{
    P pattern;
    // Both picks are now a bare left press, so one event matches two entries. The first pick
    // starts the polygon with "BAA", and the second then finds it running and adds "E". Tested in
    // the other order, the second pick would meet an idle machine and the polygon would stay open.
    pattern.setMousePattern(P::MousePick2, Left);
    CkuvPlotPickerPolygonMachine m;
    EXPECT_EQ(letters(m.transition(pattern, press(Left).get())), "BAAE");
    EXPECT_EQ(m.state(), 0);
}

TEST(EventPattern, DefaultsCodesOutOfRangeAndButtonCounts)
{
    P p;
    // 0x1000 stands at index 2 and again at index 9, so one key matches two codes by default.
    const int keys[] = {0x1004, 0x20, 0x1000, 0x1012, 0x1014, 0x1013, 0x1015, 0x2B, 0x2D, 0x1000};
    ASSERT_EQ(p.keyPattern().size(), 10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(p.keyPattern()[i].key, keys[i]);
        EXPECT_EQ(p.keyPattern()[i].modifiers, 0);
    }
    // The six picks for a mouse with one, two or three buttons. Within a row no pair of button and
    // modifiers occurs twice, so a press can be told apart however few buttons there are: with one
    // button the modifiers alone separate the picks, with three the last three repeat the first
    // three with shift.
    struct {
        int buttons;
        int button[6];
        int mods[6];
    } table[] = {
        {1, {Left, Left, Left, Left, Left, Left}, {0, P::ControlModifier, P::AltModifier, P::ShiftModifier,
                                                   P::ControlModifier | P::ShiftModifier, P::AltModifier | P::ShiftModifier}},
        {2, {Left, Right, Left, Left, Right, Left}, {0, 0, P::AltModifier, P::ShiftModifier, P::ShiftModifier,
                                                     P::AltModifier | P::ShiftModifier}},
        {3, {Left, Right, Mid, Left, Right, Mid}, {0, 0, 0, P::ShiftModifier, P::ShiftModifier, P::ShiftModifier}},
    };
    // The same object is initialised again for every row, so a call has to overwrite all six
    // entries; one left over from the previous button count would fail here.
    for (const auto &row : table) {
        p.initMousePattern(row.buttons);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(p.mousePattern()[i].button, row.button[i]) << row.buttons << " " << i;
            EXPECT_EQ(p.mousePattern()[i].modifiers, row.mods[i]) << row.buttons << " " << i;
        }
    }
    p.initMousePattern(3);
    // The mouse table has the codes 0 to 5 and the key table 0 to 9, so 6, 10 and -1 lie just
    // outside. Setting such a code must neither grow the table nor touch another entry.
    p.setMousePattern(P::MousePatternCode(6), Right);
    p.setKeyPattern(P::KeyPatternCode(10), 'x');
    p.setMousePattern(P::MousePatternCode(-1), Right);
    EXPECT_EQ(p.mousePattern().size(), 6);
    EXPECT_EQ(p.mousePattern()[0].button, Left);
    const auto left = press(Left);
    EXPECT_FALSE(p.mouseMatch(P::MousePatternCode(6), static_cast<CkuvMouseEvent *>(left.get())));
    // The temporary event lives until the end of the full expression, so the raw pointer is valid
    // for the call.
    EXPECT_FALSE(p.keyMatch(P::KeyPatternCode(10), static_cast<CkuvKeyEvent *>(key(Return).get())));
    EXPECT_FALSE(p.mouseMatch(P::MousePick1, nullptr));
    EXPECT_TRUE(p.mouseMatch(P::MousePick1, static_cast<CkuvMouseEvent *>(left.get())));
}

// Modifiers are keyboard-modifier flag sets; callers that pass the bits as an int still compile.
TEST(EventPattern, ModifiersAreKeyboardModifierFlags)
{
    typedef CkuvFlags<KUV::KeyboardModifier> Mods;
    // Checked while compiling: changing a field back to int breaks the build, not just a test.
    static_assert(std::is_same<decltype(P::MousePattern::modifiers), Mods>::value, "mouse entry modifiers");
    static_assert(std::is_same<decltype(P::KeyPattern::modifiers), Mods>::value, "key entry modifiers");
    P p;
    p.initMousePattern(1);
    const Mods pick2 = p.mousePattern()[P::MousePick2].modifiers;
    // With one button the second pick is left plus control, so this ties the table's stored flag
    // to the KUV enumerator.
    EXPECT_EQ(int(pick2), int(KUV::ControlModifier));
    const Mods confirm = p.keyPattern()[P::KeyConfirm].modifiers;
    EXPECT_EQ(int(confirm), 0);

    p.setMousePattern(P::MousePick1, Left, KUV::ControlModifier | KUV::ShiftModifier);
    p.setKeyPattern(P::KeyForward, '+', KUV::AltModifier);
    EXPECT_TRUE(p.mousePattern()[P::MousePick1].modifiers.testFlag(KUV::ShiftModifier));
    EXPECT_TRUE(p.keyPattern()[P::KeyForward].modifiers.testFlag(KUV::AltModifier));
    const int bits = 0x04000000;
    // The int overload replaces the flags set just above for the same code, and the bits must come
    // back unchanged. The comparisons below show the values: 0x04000000 equals control, and
    // control with shift gives 0x06000000.
    p.setMousePattern(P::MousePick1, Left, bits);
    p.setKeyPattern(P::KeyForward, '+', P::ControlModifier | P::ShiftModifier);
    EXPECT_EQ(int(p.mousePattern()[P::MousePick1].modifiers), bits);
    EXPECT_EQ(int(p.keyPattern()[P::KeyForward].modifiers), 0x06000000);

    // The same entry built from an enumerator and from a raw int must hold equal flags; for keys
    // the order of the two is swapped.
    const P::MousePattern fromFlags(Right, KUV::AltModifier), fromInt(Right, 0x08000000);
    const P::KeyPattern keyFromInt('x', bits), keyFromFlags('x', Mods(KUV::ControlModifier));
    EXPECT_EQ(int(fromFlags.modifiers), int(fromInt.modifiers));
    EXPECT_EQ(int(keyFromInt.modifiers), int(keyFromFlags.modifiers));
    // This overload replaces the whole table. Since the event is tested against the last pick, the
    // match shows that the replacement reached the sixth entry.
    CkuvVector<P::MousePattern> table(6, P::MousePattern(Mid, KUV::ShiftModifier));
    p.setMousePattern(table);
    const auto shiftMid = std::make_shared<CkuvMouseEvent>(CkuvEvent::MouseButtonPress, CkuvPoint(), CkuvPoint(), Mid,
                                                           Mid, int(KUV::ShiftModifier));
    EXPECT_TRUE(p.mouseMatch(P::MousePick6, shiftMid.get()));
}

// Entries with modifiers match only events with those modifiers held: with one button the
// second pick is left + control, which must be reachable.
TEST(EventPattern, ModifiersOfTheEntryMustBeHeld)
{
    P p;
    p.initMousePattern(1);
    const auto ctrlLeft = press(Left, 0, 0, P::ControlModifier);
    const auto bareLeft = press(Left);
    // The match is exact in both directions. If the extra control were ignored, a control press
    // would also match the bare first pick, and one press would count as two picks.
    EXPECT_TRUE(p.mouseMatch(P::MousePick2, static_cast<CkuvMouseEvent *>(ctrlLeft.get())));
    EXPECT_FALSE(p.mouseMatch(P::MousePick1, static_cast<CkuvMouseEvent *>(ctrlLeft.get())));
    EXPECT_TRUE(p.mouseMatch(P::MousePick1, static_cast<CkuvMouseEvent *>(bareLeft.get())));
    EXPECT_FALSE(p.mouseMatch(P::MousePick2, static_cast<CkuvMouseEvent *>(bareLeft.get())));

    // A pick that needs control: a bare left press no longer starts a selection, one with
    // control held does.
    p.setMousePattern(P::MousePick1, Left, P::ControlModifier);
    CkuvPlotPickerClickPointMachine m;
    EXPECT_EQ(letters(m.transition(p, bareLeft.get())), "");
    EXPECT_EQ(letters(m.transition(p, ctrlLeft.get())), "BAE");

    // '+' typed with shift still means "forward"; control does not.
    const CkuvKeyEvent shiftedPlus(CkuvEvent::KeyPress, 0x2B, P::ShiftModifier);
    const CkuvKeyEvent ctrlPlus(CkuvEvent::KeyPress, 0x2B, P::ControlModifier);
    EXPECT_TRUE(p.keyMatch(P::KeyForward, &shiftedPlus));
    EXPECT_FALSE(p.keyMatch(P::KeyForward, &ctrlPlus));
}

namespace {

// Records the picker's canvas-coordinate signals.
struct PickerLog {
    // The handlers capture this, so the log has to stay at its address while the picker can emit;
    // a copy would receive nothing. Each entry ends in a space, which lets a test compare the
    // signals and their order as one string.
    explicit PickerLog(CkuvObject *picker)
    {
        CkuvConnection::connection(picker, "activated(bool)", nullptr,
                                   std::function<void(bool)>([this](bool on) { log += on ? "on " : "off "; }));
        CkuvConnection::connection(picker, "appended(const CkuvPoint&)", nullptr,
                                   std::function<void(const CkuvPoint &)>([this](const CkuvPoint &p) {
                                       log += "append(" + xy(p) + ") ";
                                   }));
        CkuvConnection::connection(picker, "moved(const CkuvPoint&)", nullptr,
                                   std::function<void(const CkuvPoint &)>([this](const CkuvPoint &p) {
                                       log += "move(" + xy(p) + ") ";
                                   }));
        CkuvConnection::connection(picker, "removed(const CkuvPoint&)", nullptr,
                                   std::function<void(const CkuvPoint &)>([this](const CkuvPoint &p) {
                                       log += "remove(" + xy(p) + ") ";
                                   }));
        // Signals are found by this text, so the compiler cannot notice a misspelt signature. The
        // points are written one by one, each closed by ';', so two points read "20,30;60,70;".
        CkuvConnection::connection(picker, "selected(const CkuvPolygon& )", nullptr,
                                   std::function<void(const CkuvPolygon &)>([this](const CkuvPolygon &pts) {
                                       log += "selected(";
                                       for (const CkuvPoint &p : pts)
                                           log += xy(p) + ";";
                                       log += ") ";
                                   }));
        // Kept apart from the text log as copies of the whole polygon, one per signal, so a resize
        // test can look at the points after each single change.
        CkuvConnection::connection(picker, "changed(const CkuvPolygon&)", nullptr,
                                   std::function<void(const CkuvPolygon &)>([this](const CkuvPolygon &pts) {
                                       changed.push_back(pts);
                                   }));
    }
    static std::string xy(const CkuvPoint &p) { return std::to_string(p.x()) + "," + std::to_string(p.y()); }
    std::string log;
    std::vector<CkuvPolygon> changed;
};

} // namespace

TEST_F(PickerTest, DragSelectionSignalsTrackerAndAbort)
{
    CkuvWidget area(&top);
    place(area, 200, 150);
    // Tracking starts off so that the test can see the picker force it on for the selection and
    // then restore it.
    area.setAttribute(KUV::WA_MouseTracking, false);
    // Declared after its parent and so destroyed before it. In the other order the parent would
    // delete its child, as the last test shows, and the child here lives on the stack.
    CkuvPicker picker(CkuvPicker::RectRubberBand, CkuvPicker::ActiveOnly, &area);
    EXPECT_TRUE(picker.inherits("CkuvPicker"));
    EXPECT_EQ(area.focusPolicy(), 15);
    EXPECT_TRUE(picker.isEnabled());
    picker.setStateMachine(new CkuvPlotPickerDragRectMachine);
    PickerLog log(&picker);
    // The default pens draw nothing, so nothing would be shown.
    EXPECT_EQ(picker.rubberBandPen(), CkuvPen());
    EXPECT_EQ(picker.trackerPen(), CkuvPen());
    send(&area, press(Left, 20, 30));
    EXPECT_TRUE(picker.isActive());
    EXPECT_EQ(picker.rubberBandOverlay(), nullptr);
    EXPECT_EQ(picker.trackerOverlay(), nullptr);
    // Ends the trial selection. Without it the drag machine would still be in state 2, where
    // another press gives no commands, and the logged run below would never start.
    send(&area, key(Escape));
    log.log.clear();
    picker.setRubberBandPen(CkuvPen(CkuvRgba(0, 0, 0), 1));
    picker.setTrackerPen(CkuvPen(CkuvRgba(0, 0, 0), 1));

    // In state 0 the drag machine ignores a move, so this adds nothing to the log and does not
    // force tracking on.
    send(&area, moveTo(20, 30));
    EXPECT_FALSE(area.testAttribute(KUV::WA_MouseTracking));
    send(&area, press(Left, 20, 30));
    EXPECT_TRUE(picker.isActive());
    EXPECT_TRUE(area.testAttribute(KUV::WA_MouseTracking)); // forced while active
    EXPECT_EQ(picker.trackerPosition(), CkuvPoint(20, 30));
    send(&area, moveTo(60, 70));
    send(&area, moveTo(60, 70)); // the same point again: no second "moved"
    ASSERT_NE(picker.rubberBandOverlay(), nullptr);
    EXPECT_EQ(picker.rubberBandOverlay()->name(), "PickerRubberBand");
    ASSERT_NE(picker.trackerOverlay(), nullptr);
    EXPECT_FALSE(picker.trackerRect(area.font()).isEmpty());
    send(&area, release(Left, 60, 70));
    // The press gives "BAA", so the first corner is appended twice and the second copy is the one
    // that moves. At the end "off" comes before "selected": a listener to "selected" already finds
    // the picker inactive.
    EXPECT_EQ(log.log, "on append(20,30) append(20,30) move(60,70) off selected(20,30;60,70;) ");
    EXPECT_FALSE(picker.isActive());
    EXPECT_FALSE(area.testAttribute(KUV::WA_MouseTracking));
    // In tracker mode 2 the tracker goes with the selection, and so do the overlays.
    EXPECT_EQ(picker.trackerPosition(), CkuvPoint(-1, -1));
    EXPECT_EQ(picker.trackerOverlay(), nullptr);
    EXPECT_EQ(picker.rubberBandOverlay(), nullptr);
    // The points of a finished selection stay readable, unlike those of an aborted one below.
    EXPECT_EQ(picker.selection().size(), 2);

    // Escape aborts: the selection ends without "selected" and the points are dropped.
    log.log.clear();
    // The press has already appended two points, so the abort has something to drop, and the
    // machine must be back in state 0 for the next press.
    send(&area, press(Left, 5, 5));
    send(&area, key(Escape));
    EXPECT_EQ(log.log, "on append(5,5) append(5,5) off ");
    EXPECT_FALSE(picker.isActive());
    EXPECT_TRUE(picker.pickedPoints().isEmpty());
    EXPECT_EQ(picker.stateMachine()->state(), 0);

    // A disabled picker hears nothing.
    picker.setEnabled(false);
    send(&area, press(Left, 5, 5));
    EXPECT_FALSE(picker.isActive());
}

TEST_F(PickerTest, ResizingTheParentStretchesThePoints)
{
    CkuvWidget area(&top);
    place(area, 100, 100);
    CkuvPicker picker(CkuvPicker::PolygonRubberBand, CkuvPicker::AlwaysOff, &area);
    picker.setStateMachine(new CkuvPlotPickerPolygonMachine);
    PickerLog log(&picker);
    // The press appends the point twice, the move takes the second copy to (35, 45) and the right
    // press ends the polygon. Two points remain, and they are stretched although the selection is
    // over.
    send(&area, press(Left, 10, 10));
    send(&area, moveTo(35, 45));
    send(&area, press(Right, 35, 45));
    ASSERT_EQ(picker.pickedPoints().size(), 2);
    // Width grows by 2 and height shrinks by 0.5, so (10, 10) becomes (20, 5) and (35, 45) becomes
    // (70, 22.5).
    area.resize(200, 50);
    CkuvApplicationPlus::sendPostedEvents();
    ASSERT_EQ(log.changed.size(), 2u);
    EXPECT_EQ(log.changed[0][0], CkuvPoint(20, 5));
    EXPECT_EQ(log.changed[0][1], CkuvPoint(35, 45)); // one signal per point, as it is stretched
    EXPECT_EQ(picker.pickedPoints()[1], CkuvPoint(70, 23)); // 22.5 rounds up
    // Keeping the size leaves the points alone.
    picker.setResizeMode(CkuvPicker::KeepSize);
    // Back to the old size: the count of "changed" signals staying at two shows that no point was
    // touched.
    area.resize(100, 100);
    CkuvApplicationPlus::sendPostedEvents();
    EXPECT_EQ(log.changed.size(), 2u);
}

// Shown overlays have the parent's size, and their own resizes must not stretch the points
// again: only the parent's resize does, once.
TEST_F(PickerTest, ShownOverlaysDoNotStretchThePointsAgain)
{
    // The rubber band is shown in both cases, the tracker only in the second, so the resize is
    // tried with one overlay and with two.
    struct Case {
        CkuvPicker::RubberBand band;
        CkuvPicker::DisplayMode tracker;
    } const cases[] = {{CkuvPicker::RectRubberBand, CkuvPicker::AlwaysOff},
                       {CkuvPicker::RectRubberBand, CkuvPicker::ActiveOnly}};
    for (const Case &c : cases) {
        CkuvWidget area(&top);
        place(area, 100, 100);
        CkuvPicker picker(c.band, c.tracker, &area);
        picker.setRubberBandPen(CkuvPen(CkuvRgba(0, 0, 0), 1));
        picker.setTrackerPen(CkuvPen(CkuvRgba(0, 0, 0), 1));
        picker.setStateMachine(new CkuvPlotPickerDragRectMachine);
        PickerLog log(&picker);
        send(&area, press(Left, 10, 10));
        send(&area, moveTo(30, 40, Left));
        ASSERT_NE(picker.rubberBandOverlay(), nullptr);
        EXPECT_EQ(picker.trackerOverlay() != nullptr, c.tracker == CkuvPicker::ActiveOnly);
        area.resize(200, 50);
        CkuvApplicationPlus::sendPostedEvents();
        // One stretch by 2 and 0.5 takes (10, 10) to (20, 5) and (30, 40) to (60, 20). If an
        // overlay's own resize were counted too, the points would go on to (40, 3) and (120, 10).
        EXPECT_EQ(picker.pickedPoints(), CkuvPolygon() << CkuvPoint(20, 5) << CkuvPoint(60, 20)) << c.tracker;
        EXPECT_EQ(log.changed.size(), 2u) << c.tracker;
        EXPECT_EQ(picker.rubberBandOverlay()->size(), CkuvSize(200, 50));
    }
}

// While tracker mode 1 holds the parent's tracking on, a selection leaves it on.
TEST_F(PickerTest, TrackerModeOneKeepsTrackingOnAfterASelection)
{
    CkuvWidget area(&top);
    place(area, 100, 100);
    area.setAttribute(KUV::WA_MouseTracking, false);
    CkuvPicker picker(CkuvPicker::RectRubberBand, CkuvPicker::AlwaysOn, &area);
    picker.setStateMachine(new CkuvPlotPickerDragRectMachine);
    // The picker turned tracking on by itself when it was made, before any selection. With the
    // ActiveOnly tracker in the drag test the end of a selection turns it off again; here it must
    // not.
    EXPECT_TRUE(area.testAttribute(KUV::WA_MouseTracking));
    send(&area, press(Left, 10, 10));
    send(&area, moveTo(30, 40, Left));
    send(&area, release(Left, 30, 40));
    EXPECT_FALSE(picker.isActive());
    EXPECT_TRUE(area.testAttribute(KUV::WA_MouseTracking));
}

// The window system cannot warp the pointer, so the arrow keys move the picker's own pointer
// position; a key pick then selects there.
TEST_F(PickerTest, KeyboardPickingMovesThePickersOwnPointer)
{
    CkuvWidget area(&top);
    place(area, 100, 80);
    CkuvPicker picker(CkuvPicker::CrossRubberBand, CkuvPicker::AlwaysOn, &area);
    picker.setStateMachine(new CkuvPlotPickerClickPointMachine);
    PickerLog log(&picker);

    // Gives the picker a known pointer position to start from. The steps then add 1 in x, 5 in x
    // for the repeat and 1 in y: (40, 30), (41, 30), (46, 30), (46, 31).
    send(&area, moveTo(40, 30));
    send(&area, key(KeyRight));
    EXPECT_EQ(picker.pointerPosition(), CkuvPoint(41, 30));
    send(&area, key(KeyRight, true)); // held: 5 pixels per event
    send(&area, key(KeyDown));
    EXPECT_EQ(picker.pointerPosition(), CkuvPoint(46, 31));
    EXPECT_EQ(picker.trackerPosition(), CkuvPoint(46, 31));
    send(&area, key(Return));
    // No "move" is logged for the arrow keys, because the click machine is idle until Return and
    // then begins, appends and ends at once.
    EXPECT_EQ(log.log, "on append(46,31) off selected(46,31;) ");

    // Moves stop at the edge of the pick area.
    for (int i = 0; i < 20; ++i)
        send(&area, key(KeyLeft, true));
    // Twenty repeats of 5 pixels ask for 100, but x was only 46, so the position is held at 0 and
    // y stays as it was.
    EXPECT_EQ(picker.pointerPosition(), CkuvPoint(0, 31));

    // Without any pointer event the keys start from the middle of the area.
    CkuvWidget other(&top);
    place(other, 60, 40);
    CkuvPicker fresh(CkuvPicker::NoRubberBand, CkuvPicker::AlwaysOff, &other);
    fresh.setStateMachine(new CkuvPlotPickerClickPointMachine);
    send(&other, key(KeyDown));
    // In a 60 by 40 area the middle is (59 / 2, 39 / 2) in whole numbers, (29, 19), and the key
    // adds one in y.
    EXPECT_EQ(fresh.pointerPosition(), CkuvPoint(29, 20));
}

TEST_F(PickerTest, TrackerTextStaysInsideThePickArea)
{
    CkuvWidget area(&top);
    place(area, 200, 150);
    // A fixed font, so the size of the text does not depend on the default one.
    area.setFont(plottest::sans(12));
    area.setAttribute(KUV::WA_MouseTracking, false);
    CkuvPicker picker(CkuvPicker::NoRubberBand, CkuvPicker::AlwaysOn, &area);
    EXPECT_TRUE(area.testAttribute(KUV::WA_MouseTracking));
    send(&area, moveTo(100, 100));
    // The rectangle follows from the position, the text and the font, and is there although no
    // tracker pen was set and so nothing would be painted.
    const CkuvRect mid = picker.trackerRect(area.font());
    EXPECT_EQ(picker.trackerText(CkuvPoint(100, 100)).text().toStdString(), "100, 100");
    // The text keeps 5 pixels from the pointer: its left edge is 100 + 5, and its last row is 94,
    // so five rows lie between it and row 100.
    EXPECT_EQ(mid.left(), 105); // top-right of the pointer
    EXPECT_EQ(mid.bottom(), 94);
    send(&area, moveTo(198, 148));
    const CkuvRect edge = picker.trackerRect(area.font());
    // Starting at 198 + 5 the text would leave the area, so it is pushed back until its right edge
    // is 5 pixels inside the last column, 199. Vertically it already fits above the pointer, which
    // is why a limit is enough there.
    EXPECT_EQ(edge.right(), 199 - 5);
    EXPECT_LE(edge.bottom(), 149 - 5);
    EXPECT_GE(edge.top(), 5);
    // Leaving the widget unsets the position and hides the tracker.
    send(&area, plain(CkuvEvent::Leave));
    EXPECT_TRUE(picker.trackerRect(area.font()).isEmpty());
    EXPECT_EQ(picker.trackerOverlay(), nullptr);
    picker.setRubberBand(CkuvPicker::HLineRubberBand);
    // A horizontal line marks only a y, so only the 4 of (3, 4) is shown; the vertical line below
    // shows only the 3.
    EXPECT_EQ(picker.trackerText(CkuvPoint(3, 4)).text().toStdString(), "4");
    picker.setRubberBand(CkuvPicker::VLineRubberBand);
    EXPECT_EQ(picker.trackerText(CkuvPoint(3, 4)).text().toStdString(), "3");
}

TEST_F(PickerTest, RubberBandMasksFollowTheSelection)
{
    CkuvWidget area(&top);
    place(area, 120, 100);
    CkuvPicker picker(CkuvPicker::RectRubberBand, CkuvPicker::AlwaysOff, &area);
    picker.setStateMachine(new CkuvPlotPickerDragRectMachine);
    picker.setRubberBandPen(CkuvPen(CkuvRgba(0, 0, 0), 1));
    // Without a selection there is nothing to mask.
    EXPECT_TRUE(picker.rubberBandMask().isEmpty());
    send(&area, press(Left, 10, 20));
    send(&area, moveTo(50, 60));
    // A one-pixel pen: four one-pixel strips around (10, 20)..(50, 60), closed on the far side.
    const CkuvRegion mask = picker.rubberBandMask();
    // The corners are 40 pixels apart but the size is 42, so the strips reach column 51 and row
    // 61. The points below lie on the top strip, on the left strip and in the open middle.
    EXPECT_EQ(mask.boundingRect(), CkuvRect(10, 20, 42, 42));
    EXPECT_TRUE(mask.contains(CkuvPoint(30, 20)));
    EXPECT_TRUE(mask.contains(CkuvPoint(10, 40)));
    EXPECT_FALSE(mask.contains(CkuvPoint(30, 40)));
    ASSERT_NE(picker.rubberBandOverlay(), nullptr);
    EXPECT_EQ(picker.rubberBandOverlay()->currentMask().boundingRect(), mask.boundingRect());

    // Point selections draw lines over the whole area.
    picker.setStateMachine(new CkuvPlotPickerDragPointMachine);
    picker.setRubberBand(CkuvPicker::CrossRubberBand);
    picker.setRubberBandPen(CkuvPen(CkuvRgba(0, 0, 0), 3));
    // The rectangle drag above was never released. The new machine starts idle, so this press
    // begins a point selection at (30, 40) instead of being ignored.
    send(&area, press(Left, 30, 40));
    const CkuvRegion cross = picker.rubberBandMask();
    // A pen of 3 covers one pixel on either side of the centre: columns 29 to 31 over the full
    // height and rows 39 to 41 over the full width. The points are taken at the far ends of those
    // lines; column 32 is the first one outside.
    for (const CkuvPoint &p : {CkuvPoint(29, 0), CkuvPoint(31, 99), CkuvPoint(0, 39), CkuvPoint(119, 41)})
        EXPECT_TRUE(cross.contains(p)) << p.x() << "," << p.y();
    EXPECT_FALSE(cross.contains(CkuvPoint(32, 10)));
    // The ellipse and polygon bands take the painted pixels as mask.
    picker.setRubberBand(CkuvPicker::EllipseRubberBand);
    picker.setStateMachine(new CkuvPlotPickerDragRectMachine);
    send(&area, press(Left, 10, 10));
    send(&area, moveTo(60, 40));
    ASSERT_NE(picker.rubberBandOverlay(), nullptr);
    EXPECT_EQ(picker.rubberBandOverlay()->maskMode(), CkuvPlotWidgetOverlay::MaskFromAlpha);
    EXPECT_FALSE(picker.rubberBandOverlay()->currentMask().contains(CkuvPoint(35, 25))); // hollow
    // The corners (10, 10) and (60, 40) put the centre at (35, 25), which stays unpainted, and the
    // top of the curve at (35, 10).
    EXPECT_TRUE(picker.rubberBandOverlay()->currentMask().contains(CkuvPoint(35, 10)));
}

TEST_F(PickerTest, PropertiesByName)
{
    CkuvWidget area(&top);
    CkuvPicker picker(&area);
    EXPECT_FALSE(picker.inherits("CkuvPicker"));
    EXPECT_TRUE(picker.setProperty("trackerMode", CkuvVariant(1)));
    EXPECT_EQ(picker.trackerMode(), 1);
    EXPECT_TRUE(picker.setProperty("rubberBand", CkuvVariant(4)));
    EXPECT_EQ(picker.property("rubberBand").toInt(), 4);
    EXPECT_TRUE(picker.setProperty("isEnabled", CkuvVariant(false)));
    EXPECT_FALSE(picker.isEnabled());
    // Without a parent widget nothing is picked and keys do nothing.
    CkuvPicker orphan(nullptr);
    // With no parent there is no area to pick in and no widget whose events could be watched, so
    // the picker stays disabled.
    EXPECT_FALSE(orphan.pickArea().isValid());
    EXPECT_FALSE(orphan.isEnabled());
}

namespace {

// A plot with fixed scales 0..100 (x) and 0..50 (y) and one ramp curve.
struct FixedPlot {
    // The scales are fixed before the first layout, so the curve's data cannot change them. at()
    // is only useful once the plot has its size, is shown and replotted and the posted events are
    // flushed, since the canvas maps depend on the finished layout.
    explicit FixedPlot(CkuvWidget *parent) : plot(parent)
    {
        plot.setAxisScale(CkuvPlot::XBottom, 0, 100);
        plot.setAxisScale(CkuvPlot::YLeft, 0, 50);
        auto *curve = new CkuvPlotCurve("ramp");
        CkuvVector<CkuvPointF> v;
        for (int i = 0; i <= 100; i += 5)
            v.append(CkuvPointF(i, i / 2.0));
        curve->setSamples(v);
        curve->setPen(CkuvRgba(200, 0, 0), 1.0);
        curve->attach(&plot);
        plot.resize(360, 260);
        plot.show();
        plot.replot();
        kuvtest::flushPosted();
    }
    // Rounds to the nearest pixel, as a pointer event can only carry whole ones. Going back
    // through the map therefore gives a value close to x and y but seldom equal, so tests compare
    // with the inverse of the pixel.
    CkuvPoint at(double x, double y) const
    {
        return CkuvPoint(int(std::lround(plot.canvasMap(CkuvPlot::XBottom).transform(x))),
                         int(std::lround(plot.canvasMap(CkuvPlot::YLeft).transform(y))));
    }
    CkuvPlot plot;
};

} // namespace

TEST_F(PickerTest, PlotPickerReportsInPlotCoordinates)
{
    FixedPlot fp(&top);
    CkuvWidget *canvas = fp.plot.canvas();
    CkuvPlotPicker picker(CkuvPlot::XBottom, CkuvPlot::YLeft, CkuvPicker::RectRubberBand, CkuvPicker::ActiveOnly,
                          canvas);
    picker.setStateMachine(new CkuvPlotPickerDragRectMachine);
    picker.setRubberBandPen(CkuvPen(CkuvRgba(0, 0, 255), 1));
    picker.setTrackerPen(CkuvPen(CkuvRgba(0, 0, 0), 1));
    picker.setTrackerFont(plottest::sans(11));
    EXPECT_EQ(picker.plot(), &fp.plot);
    // The rectangle spans both axes' scales: x from 0 to 100, y from 0 to 50.
    EXPECT_EQ(picker.scaleRect(), CkuvRectF(0, 0, 100, 50));

    CkuvRectF selected;
    std::vector<CkuvPointF> moved;
    CkuvConnection::connection(&picker, "selected(const CkuvRect&)", nullptr,
                               std::function<void(const CkuvRectF &)>([&](const CkuvRectF &r) { selected = r; }));
    CkuvConnection::connection(&picker, "moved(const CkuvPointF&)", nullptr,
                               std::function<void(const CkuvPointF &)>([&](const CkuvPointF &p) { moved.push_back(p); }));
    const CkuvPoint a = fp.at(20, 10), b = fp.at(60, 40);
    send(canvas, press(Left, a.x(), a.y()));
    send(canvas, moveTo(b.x(), b.y()));
    // The overlay is painted through posted events, so they must run before the screen is saved
    // and its pixel read.
    kuvtest::flushPosted();
    ws.savePng("plot_picker_rubberband.png");
    // The band is drawn on screen over the canvas: its top edge in the band's pen colour.
    const CkuvPoint edge = canvas->mapTo(&top, CkuvPoint((a.x() + b.x()) / 2, b.y()));
    // The y scale grows upwards, so b at 40 lies above a at 10 and its row is the band's top edge.
    // The middle of that edge keeps clear of the corners.
    EXPECT_EQ(ws.logicalPixel(edge.x(), edge.y()), 0xFF0000FFu);
    // Only "60." is compared, because rounding to a pixel moves the value a little and changes the
    // decimals. Another plot size could round to just below 60.
    EXPECT_EQ(picker.trackerText(b).text().toStdString().substr(0, 3), "60.");
    send(canvas, release(Left, b.x(), b.y()));

    // Positions come back as the maps give them for the pixels pressed:
    // invTransform(transform(v)) rounded to its pixel, exactly.
    const CkuvPlotScaleMap xMap = fp.plot.canvasMap(CkuvPlot::XBottom), yMap = fp.plot.canvasMap(CkuvPlot::YLeft);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_DOUBLE_EQ(moved[0].x(), xMap.invTransform(b.x()));
    EXPECT_DOUBLE_EQ(moved[0].y(), yMap.invTransform(b.y()));
    // The band from the first pixel to the last one's position.
    EXPECT_DOUBLE_EQ(selected.left(), xMap.invTransform(a.x()));
    // In plot coordinates top is the smaller y, so it belongs to a, although a is the lower corner
    // on screen. The far corner is checked with a tolerance because left plus width is added up
    // again and can differ in the last digits.
    EXPECT_DOUBLE_EQ(selected.top(), yMap.invTransform(a.y()));
    EXPECT_NEAR(selected.left() + selected.width(), xMap.invTransform(b.x()), 1e-9);
    EXPECT_NEAR(selected.top() + selected.height(), yMap.invTransform(b.y()), 1e-9);

    // Point and polygon selections.
    CkuvPointF point(-1, -1);
    CkuvConnection::connection(&picker, "selected(const CkuvPointF&)", nullptr,
                               std::function<void(const CkuvPointF &)>([&](const CkuvPointF &p) { point = p; }));
    // The machine's selection type decides which "selected" signal carries the result, so the same
    // picker now reports a point. It starts as (-1, -1), so a signal that never came would fail
    // the checks.
    picker.setStateMachine(new CkuvPlotPickerClickPointMachine);
    const CkuvPoint c = fp.at(75, 25);
    send(canvas, press(Left, c.x(), c.y()));
    EXPECT_DOUBLE_EQ(point.x(), xMap.invTransform(c.x()));
    EXPECT_DOUBLE_EQ(point.y(), yMap.invTransform(c.y()));
    CkuvVector<CkuvPointF> polygon;
    CkuvConnection::connection(&picker, "selected(const CkuvVector<CkuvPointF>&)", nullptr,
                               std::function<void(const CkuvVector<CkuvPointF> &)>(
                                   [&](const CkuvVector<CkuvPointF> &v) { polygon = v; }));
    picker.setStateMachine(new CkuvPlotPickerPolygonMachine);
    // The press appends a twice, the move takes the second copy to b, the next press appends c and
    // the right press ends: a, b, c.
    send(canvas, press(Left, a.x(), a.y()));
    send(canvas, moveTo(b.x(), b.y()));
    send(canvas, press(Left, c.x(), c.y()));
    send(canvas, press(Right, c.x(), c.y()));
    ASSERT_EQ(polygon.size(), 3);
    EXPECT_DOUBLE_EQ(polygon[0].x(), xMap.invTransform(a.x()));
    EXPECT_DOUBLE_EQ(polygon[1].x(), xMap.invTransform(b.x()));
    EXPECT_DOUBLE_EQ(polygon[2].y(), yMap.invTransform(c.y()));

    // A rect selection of one point emits nothing but still ends well.
    selected = CkuvRectF();
    picker.setStateMachine(new CkuvPlotPickerClickRectMachine);
    send(canvas, press(Left, a.x(), a.y()));
    // The click machine has only its first corner after one press and waits in state 1 for the
    // second, so the picker remains active.
    EXPECT_TRUE(picker.isActive());

    picker.setRubberBand(CkuvPicker::VLineRubberBand);
    // The vertical line shows x alone, with four decimals as in the pair below.
    EXPECT_EQ(picker.trackerTextF(CkuvPointF(1.5, 2)).text().toStdString(), "1.5000");
    picker.setRubberBand(CkuvPicker::RectRubberBand);
    EXPECT_EQ(picker.trackerTextF(CkuvPointF(1.5, 2)).text().toStdString(), "1.5000, 2.0000");
}

TEST_F(PickerTest, PlotPickerAxesAndCanvasWithoutPlot)
{
    CkuvWidget plain(&top);
    // The canvas is a child of a plain widget, so the picker finds no plot above it and has
    // neither axes nor maps to convert with.
    CkuvWidget canvas(&plain);
    CkuvPlotPicker loose(&canvas);
    EXPECT_EQ(loose.xAxis(), -1);
    EXPECT_EQ(loose.yAxis(), -1);
    EXPECT_EQ(loose.plot(), nullptr);
    EXPECT_TRUE(loose.trackerText(CkuvPoint(3, 3)).isEmpty());
    loose.setStateMachine(new CkuvPlotPickerClickPointMachine);
    bool selected = false;
    CkuvConnection::connection(&loose, "selected(const CkuvPolygon& )", nullptr,
                               std::function<void(const CkuvPolygon &)>([&](const CkuvPolygon &) { selected = true; }));
    send(&canvas, press(Left, 1, 1));
    EXPECT_TRUE(selected); // the picker's own selection, but no plot coordinates

    CkuvPlot plot(&top);
    plot.enableAxis(CkuvPlot::XBottom, false);
    plot.enableAxis(CkuvPlot::YLeft, false);
    plot.enableAxis(CkuvPlot::XTop, true);
    plot.enableAxis(CkuvPlot::YRight, true);
    // Given no axes, the picker chooses from the enabled ones: with bottom and left switched off
    // it takes top and right.
    CkuvPlotPicker topRight(plot.canvas());
    EXPECT_EQ(topRight.xAxis(), CkuvPlot::XTop);
    EXPECT_EQ(topRight.yAxis(), CkuvPlot::YRight);
}

// Any two axis ids of the plot are taken, in either role; a pair with an id outside 0..3 is
// refused whole (it would index the plot's axes out of range).
TEST_F(PickerTest, PlotPickerTakesAnyValidAxisPair)
{
    CkuvPlot plot(&top);
    place(plot, 300, 200);
    // In {0, -1} one id is valid and still both come back as -1, so a pair is never taken by half.
    // In {1, 1} both roles use the same axis, which is allowed.
    const struct {
        int x, y;
        int wantX, wantY;
    } made[] = {{0, 2, 0, 2}, {2, 0, 2, 0}, {3, 1, 3, 1}, {1, 1, 1, 1}, {2, 3, 2, 3},
                {4, 0, -1, -1}, {0, -1, -1, -1}, {7, -2, -1, -1}};
    for (const auto &c : made) {
        CkuvPlotPicker picker(c.x, c.y, plot.canvas());
        // Both constructors that take axes must apply the same rule, so each pair goes through the
        // two of them.
        CkuvPlotPicker banded(c.x, c.y, CkuvPicker::RectRubberBand, CkuvPicker::AlwaysOn, plot.canvas());
        for (const CkuvPlotPicker *p : {&picker, &banded}) {
            EXPECT_EQ(p->xAxis(), c.wantX) << c.x << "," << c.y;
            EXPECT_EQ(p->yAxis(), c.wantY) << c.x << "," << c.y;
        }
        // A refused pair leaves no axes, so there is no scale rectangle.
        if (c.wantX < 0) {
            EXPECT_TRUE(picker.scaleRect().isEmpty());
        }
    }

    // Here a refused pair keeps the axes the picker already had, top and right, which read as 3
    // and 1. The row {1, 9} shows that the valid x of 1 is not stored either.
    const struct {
        int x, y;
        int wantX, wantY;
    } set[] = {{0, 2, 0, 2}, {2, 2, 2, 2}, {3, 1, 3, 1}, {4, 1, 3, 1}, {-1, 0, 3, 1}, {1, 9, 3, 1}};
    for (const auto &c : set) {
        CkuvPlotPicker picker(CkuvPlot::XTop, CkuvPlot::YRight, plot.canvas());
        picker.setAxis(c.x, c.y);
        EXPECT_EQ(picker.xAxis(), c.wantX) << c.x << "," << c.y;
        EXPECT_EQ(picker.yAxis(), c.wantY) << c.x << "," << c.y;
    }

    // Crossed roles map each coordinate through the axis given for it.
    CkuvPlotPicker crossed(CkuvPlot::YLeft, CkuvPlot::XBottom, plot.canvas());
    const CkuvPointF v = crossed.invTransform(CkuvPoint(40, 30));
    // The pixel's x goes through the map of the left axis and its y through that of the bottom
    // axis: the role an axis is given counts, not its direction.
    EXPECT_EQ(v.x(), plot.canvasMap(CkuvPlot::YLeft).invTransform(40));
    EXPECT_EQ(v.y(), plot.canvasMap(CkuvPlot::XBottom).invTransform(30));

    // Without a plot setAxis stores nothing.
    CkuvWidget plain(&top);
    CkuvWidget canvas(&plain);
    CkuvPlotPicker loose(&canvas);
    loose.setAxis(0, 2);
    EXPECT_EQ(loose.xAxis(), -1);
}

namespace {

// Draws one horizontal line, or nothing.
class LineOverlay : public CkuvPlotWidgetOverlay {
public:
    using CkuvPlotWidgetOverlay::CkuvPlotWidgetOverlay;
    void drawOverlay(CkuvPainter *painter) const override
    {
        ++draws;
        if (!line)
            return;
        // With antialiasing and the outline off, the fill covers exactly 50 by 1 whole pixels. A
        // soft edge or a pen would add painted pixels, and the mask taken from them would no
        // longer be that single rectangle.
        painter->setAntialiased(CkuvPainter::AntialiasNone);
        painter->setPen(CkuvPen(KUV::NoLine));
        painter->setBrush(CkuvBrush(CkuvRgba(255, 0, 0)));
        painter->drawRect(CkuvRectF(10, 20, 50, 1));
    }
    bool line = true;
    mutable int draws = 0;
};

} // namespace

TEST_F(PickerTest, OverlayFollowsItsParentAndMasksItself)
{
    CkuvWidget parent(&top);
    place(parent, 300, 200);
    LineOverlay overlay(&parent);
    // The overlay takes the parent's size when it is made, before any resize event.
    EXPECT_EQ(overlay.size(), CkuvSize(300, 200));
    EXPECT_TRUE(overlay.testAttribute(KUV::WA_TransparentForMouseEvents));
    parent.resize(250, 120);
    CkuvApplicationPlus::sendPostedEvents();
    EXPECT_EQ(overlay.size(), CkuvSize(250, 120));

    EXPECT_EQ(overlay.maskMode(), CkuvPlotWidgetOverlay::MaskFromHint);
    overlay.updateOverlay();
    EXPECT_TRUE(overlay.currentMask().isEmpty()); // the default hint: the whole overlay shows

    overlay.setMaskMode(CkuvPlotWidgetOverlay::MaskFromAlpha);
    overlay.setRenderMode(CkuvPlotWidgetOverlay::RenderFromBuffer);
    // Draws the overlay into a buffer, takes the mask from the pixels that were painted and keeps
    // the buffer for later paints.
    overlay.updateOverlay();
    EXPECT_EQ(overlay.currentMask().boundingRect(), CkuvRect(10, 20, 50, 1));
    EXPECT_EQ(overlay.currentMask().rectCount(), 1);
    EXPECT_TRUE(overlay.hasPixelBuffer());
    // A new mask mode frees the buffer, so paints draw directly again.
    overlay.setMaskMode(CkuvPlotWidgetOverlay::MaskNone);
    EXPECT_FALSE(overlay.hasPixelBuffer());
    overlay.setMaskMode(CkuvPlotWidgetOverlay::MaskFromAlpha);
    overlay.setRenderMode(CkuvPlotWidgetOverlay::RenderDirect);
    overlay.updateOverlay();
    // The mask still comes from painted pixels in this mode, but with direct rendering the buffer
    // is not kept.
    EXPECT_FALSE(overlay.hasPixelBuffer());
    overlay.line = false;
    overlay.updateOverlay();
    // Nothing was painted, so the mask of the earlier line must not survive the update.
    EXPECT_TRUE(overlay.currentMask().isEmpty());
}

TEST_F(PickerTest, DeletingTheParentMidSelectionTakesPickerAndOverlays)
{
    // Parent and picker are on the heap because the test deletes the parent itself and the picker
    // must go with it.
    auto *area = new CkuvWidget(&top);
    place(*area, 100, 100);
    auto *picker = new CkuvPicker(CkuvPicker::EllipseRubberBand, CkuvPicker::AlwaysOn, area);
    picker->setStateMachine(new CkuvPlotPickerDragRectMachine);
    picker->setRubberBandPen(CkuvPen(CkuvRgba(0, 0, 0), 1));
    picker->setTrackerPen(CkuvPen(CkuvRgba(0, 0, 0), 1));
    // This pointer becomes null when its object is destroyed, so the test can ask about the picker
    // after the delete without touching it.
    CkuvPointer<CkuvObject> guard(picker);
    send(area, press(Left, 10, 10));
    send(area, moveTo(40, 50));
    ASSERT_NE(picker->rubberBandOverlay(), nullptr);
    CkuvPointer<CkuvWidget> band(picker->rubberBandOverlay());
    // No release was sent, so the selection is still running and its overlays are shown. The
    // picker and the overlays are destroyed along with the parent in that state.
    delete area;
    EXPECT_TRUE(guard.isNull());
    EXPECT_TRUE(band.isNull());
}
