// The number pad's entry rules and Enter, the swipe area's gestures, the
// navigation button and the custom slider's drawing.

#include "kernel/tests/kuvpngout.h"
#include "moldhmi/custommousearea.h"
#include "moldhmi/customslider.h"
#include "moldhmi/numpadbox.h"
#include "moldhmi/numpadnavigation.h"
#include "window/widgets/layouts/kuvlayoutitem.h" // the alignment flags the forms use
#include "ui_numpadbox.h"
#include "ui_numpadnavigation.h"
#include "window/tests/kuvcontroltest.h"
#include "window/widgets/display/kuvlabel.h"
#include "window/widgets/inputs/kuvspinbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Zarvik;
using kuvtest::WindowSystem;

namespace {

const testing::Environment *const padEnvironment = testing::AddGlobalTestEnvironment(new kuvtest::SharedWindowSystem);

WindowSystem &windowSystem()
{
    return kuvtest::SharedWindowSystem::get();
}

class PadParts : public testing::Test {
protected:
    void SetUp() override { windowSystem(); }
    void TearDown() override { windowSystem().records(); }
};

// Types a key sequence: digits, '.', '-', 'B' (delete last), 'C' (clear).
void type(NumPadBox &pad, const std::string &keys)
{
    for (char c : keys) {
        if (c == '.')
            pad.setEdit('.', NumPadBox::DecimalPoint);
        else if (c == '-')
            pad.setEdit('-', NumPadBox::MinusSign);
        else if (c == 'B')
            pad.setEdit(0, NumPadBox::DeleteLast);
        else if (c == 'C')
            pad.setEdit(0, NumPadBox::Clear);
        else
            pad.setEdit(c, NumPadBox::Digit);
    }
}

class IntBox : public CkuvSpinBox {
public:
    using CkuvSpinBox::CkuvSpinBox;
    void setValue(int v) override
    {
        writes.push_back(v);
        CkuvSpinBox::setValue(v);
    }
    std::vector<int> writes;
};

class DoubleBox : public CkuvDoubleSpinBox {
public:
    using CkuvDoubleSpinBox::CkuvDoubleSpinBox;
    void setValue(double v) override
    {
        writes.push_back(v);
        CkuvDoubleSpinBox::setValue(v);
    }
    std::vector<double> writes;
};

void swipe(CkuvWidget *w, int type, int x, int y)
{
    CkuvSwipeEvent e(type, CkuvPoint(x, y));
    CkuvApplicationPlus::sendEvent(w, &e);
}

} // namespace

TEST_F(PadParts, EntryRules)
{
    struct Case {
        const char *keys;
        const char *shown;
    } cases[] = {
        {"1.5.", "1.5"},  // a second point is ignored
        {"5-", "5"},      // the sign only leads
        {"-12", "-12"},
        {"B", ""},        // delete-last and clear on an empty text
        {"C", ""},
        {"123B", "12"},
        {"123C4", "4"},
        {"12345678901234567890", "1234567890123456"}, // capped at 16 characters
    };
    for (const Case &c : cases) {
        NumPadBox pad;
        type(pad, c.keys);
        EXPECT_EQ(pad.entryText(), c.shown) << c.keys;
        EXPECT_EQ(pad.ui()->edit->text(), c.shown) << c.keys;
    }
}

TEST_F(PadParts, KeyAreasEditOnPressAndEnterStartsANewNumber)
{
    NumPadBox pad;
    IntBox box;
    int entered = 0, closed = 0;
    CkuvConnection::connection(&pad, "enterClicked", &pad, std::function<void()>([&] {
                                   ++entered;
                                   pad.setCurrentInputWidget(&box);
                               }));
    CkuvConnection::connection(&pad, "closeClicked", &pad, std::function<void()>([&] { ++closed; }));
    // '7' is area 5: the press edits, the release only restores the picture.
    CkuvConnection::connection(pad.keyArea(5), "pressed()", &pad, std::function<void()>([] {}));
    pad.keyPressed(5);
    EXPECT_EQ(pad.entryText(), "7");
    pad.keyReleased(5);
    EXPECT_EQ(pad.entryText(), "7");
    pad.keyPressed(17); // Enter
    pad.keyReleased(17);
    EXPECT_EQ(entered, 1);
    EXPECT_EQ(box.writes, std::vector<int>({7}));
    EXPECT_EQ(pad.entryText(), "7"); // stays on display
    pad.keyPressed(13); // '1' replaces the old text
    EXPECT_EQ(pad.entryText(), "1");
    pad.keyPressed(2); // close
    pad.keyReleased(2);
    EXPECT_EQ(closed, 1);
}

TEST_F(PadParts, EnterWritesOnlyANewlyTypedWholeNumber)
{
    struct Case {
        const char *keys;
        bool intBox;
        bool writes;
        double value;
    } cases[] = {
        {"42", true, true, 42},   {"-7", true, true, -7},     {"", true, false, 0},
        {"-", true, false, 0},    {"1.5", true, false, 0},    {"1.5", false, true, 1.5},
        {"-", false, false, 0},   {".", false, false, 0},     {"-.5", false, true, -0.5},
        {"99999999999", true, false, 0}, // beyond an int
    };
    for (const Case &c : cases) {
        NumPadBox pad;
        IntBox ibox;
        DoubleBox dbox;
        dbox.setRange(-1000, 1000);
        ibox.setRange(-1000, 1000);
        pad.setCurrentInputWidget(c.intBox ? static_cast<CkuvWidget *>(&ibox) : &dbox);
        type(pad, c.keys);
        if (!*c.keys)
            pad.setEdit(0, NumPadBox::Clear); // a key was pressed, the text is empty
        pad.keyPressed(17);
        pad.keyReleased(17);
        const size_t n = c.intBox ? ibox.writes.size() : dbox.writes.size();
        ASSERT_EQ(n, c.writes ? 1u : 0u) << c.keys;
        if (c.writes) {
            EXPECT_EQ(c.intBox ? double(ibox.writes[0]) : dbox.writes[0], c.value) << c.keys;
        }
    }
}

TEST_F(PadParts, SecondEnterAndEnterAfterCloseWriteNothing)
{
    NumPadBox pad;
    IntBox first, second;
    pad.setCurrentInputWidget(&first);
    type(pad, "12");
    pad.keyPressed(17);
    pad.keyReleased(17);
    pad.setCurrentInputWidget(&second);
    pad.keyPressed(17); // the old 12 would go into the next field
    pad.keyReleased(17);
    EXPECT_EQ(first.writes, std::vector<int>({12}));
    EXPECT_TRUE(second.writes.empty());

    type(pad, "5");
    pad.keyPressed(2); // close, reopen, Enter at once
    pad.keyReleased(2);
    pad.keyPressed(17);
    pad.keyReleased(17);
    EXPECT_TRUE(second.writes.empty());

    // A widget that is no spin box gets nothing, and Enter is still announced.
    CkuvLabel label;
    int entered = 0;
    CkuvConnection::connection(&pad, "enterClicked", &pad, std::function<void()>([&] { ++entered; }));
    pad.setCurrentInputWidget(&label);
    type(pad, "3");
    pad.keyPressed(17);
    pad.keyReleased(17);
    EXPECT_EQ(entered, 1);
}

TEST_F(PadParts, SwipeAreaTapsDragsAndOrder)
{
    CkuvWidget top;
    CustomMouseArea *area = new CustomMouseArea(&top);
    std::vector<std::string> seen;
    CkuvConnection::connection(area, "swipeChanged(const CkuvPoint & , const CkuvPoint & )", &top,
                               std::function<void(const CkuvPoint &, const CkuvPoint &)>(
                                   [&](const CkuvPoint &p, const CkuvPoint &l) {
                                       seen.push_back("swipe " + std::to_string(p.x() - l.x()) + "," +
                                                      std::to_string(p.y() - l.y()));
                                   }));
    CkuvConnection::connection(area, "maybeClicked()", &top,
                               std::function<void()>([&] { seen.push_back("click"); }));
    // A tap: no movement, one click before the last swipe.
    swipe(area, KuvSwipeBeginEvent, 100, 100);
    swipe(area, KuvSwipeEndEvent, 100, 100);
    EXPECT_EQ(seen, std::vector<std::string>({"swipe 0,0", "click", "swipe 0,0"}));
    // 3 pixels still tap; 4 do not.
    seen.clear();
    swipe(area, KuvSwipeBeginEvent, 100, 100);
    swipe(area, KuvSwipeUpdateEvent, 102, 100);
    swipe(area, KuvSwipeEndEvent, 102, 101);
    EXPECT_EQ(seen, std::vector<std::string>({"swipe 0,0", "swipe 2,0", "click", "swipe 0,1"}));
    seen.clear();
    swipe(area, KuvSwipeBeginEvent, 100, 100);
    swipe(area, KuvSwipeEndEvent, 102, 102);
    EXPECT_EQ(seen, std::vector<std::string>({"swipe 0,0", "swipe 2,2"}));
}

TEST_F(PadParts, NavigationButtonDragsOnScreenAndTaps)
{
    NumPadNavigation nav;
    nav.move(10, 60);
    nav.show();
    int clicks = 0;
    CkuvConnection::connection(&nav, "clicked()", &nav, std::function<void()>([&] { ++clicks; }));
    CustomMouseArea *area = nav.ui()->customMouseArea;
    swipe(area, KuvSwipeBeginEvent, 40, 90);
    swipe(area, KuvSwipeEndEvent, 40, 90);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(nav.pos(), CkuvPoint(10, 60));
    swipe(area, KuvSwipeBeginEvent, 40, 90);
    swipe(area, KuvSwipeUpdateEvent, 140, 130);
    swipe(area, KuvSwipeEndEvent, 150, 130);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(nav.pos(), CkuvPoint(120, 100)); // moved exactly by the finger
    // Pushed far off: the button stays whole on the 800 x 600 screen.
    swipe(area, KuvSwipeBeginEvent, 150, 130);
    swipe(area, KuvSwipeUpdateEvent, 2000, -900);
    swipe(area, KuvSwipeEndEvent, 2000, -900);
    EXPECT_EQ(nav.pos(), CkuvPoint(800 - 64, 0));
}

TEST_F(PadParts, PadDragStaysOnScreen)
{
    NumPadBox pad;
    pad.move(100, 50);
    pad.customMouseArea_onSwipeChanged(CkuvPoint(50, 40), CkuvPoint(0, 0));
    EXPECT_EQ(pad.pos(), CkuvPoint(150, 90));
    pad.customMouseArea_onSwipeChanged(CkuvPoint(-900, 900), CkuvPoint(0, 0));
    EXPECT_EQ(pad.pos(), CkuvPoint(0, 600 - 480));
}

TEST_F(PadParts, SliderColoursAndProperties)
{
    CustomSlider s;
    EXPECT_TRUE(s.inherits("CustomSlider"));
    EXPECT_EQ(s.sliderColor(), CkuvRgba(173, 216, 230, 255));
    EXPECT_EQ(s.handleColor(), CkuvRgba(0, 0, 139, 255));
    EXPECT_EQ(s.handleSize(), CkuvSize(12, 12));
    CkuvRgba red(200, 0, 0);
    void *in[] = {&red};
    EXPECT_TRUE(s.kuv_metacall(CkuvMetaProperty::WriteProperty, "handleColor", in));
    EXPECT_EQ(s.handleColor(), red);
    std::string type;
    void *argv[] = {&type};
    EXPECT_TRUE(s.kuv_metacall(CkuvMetaProperty::TypeNameProperty, "sliderColor", argv));
    EXPECT_EQ(type, "CkuvRgba");
    EXPECT_TRUE(s.kuv_metacall(CkuvMetaProperty::TypeNameProperty, "lowerBound", argv));
    EXPECT_EQ(type, "double");
    EXPECT_FALSE(s.findProperty("noSuchProperty"));
}

// Draws horizontal sliders rising and falling: the groove (handle colour
// lightened) fills from the scale's start up to the handle, the trough in
// the slider colour beyond it, and the handle in the handle colour.
TEST_F(PadParts, SliderDrawsGrooveFromTheScaleStartToTheHandle)
{
    kuvtest::BaseWindow top;
    top.setGeometry(0, 0, 300, 120);
    CustomSlider *rising = new CustomSlider(&top);
    rising->setOrientation(1);
    rising->setScalePosition(CkuvPlotSlider::NoScale);
    rising->setGroove(true);
    rising->setTrough(true);
    rising->setGeometry(10, 10, 200, 20);
    rising->setScale(0, 100);
    rising->setValue(50);
    CustomSlider *falling = new CustomSlider(&top);
    falling->setOrientation(1);
    falling->setScalePosition(CkuvPlotSlider::NoScale);
    falling->setGroove(true);
    falling->setTrough(true);
    falling->setGeometry(10, 60, 200, 20);
    falling->setScale(100, 0);
    falling->setValue(50);
    top.show();
    kuvtest::flushPosted();
    windowSystem().savePng("moldhmi_slider.png");

    const CkuvRect hr = rising->handleRect();
    ASSERT_FALSE(hr.isEmpty());
    const int midY = 10 + hr.center().y();
    const CkuvRgba groove = CkuvRgba(0, 0, 139).light(150);
    auto at = [&](int x, int y) { return windowSystem().logicalPixel(x, y) & 0xffffff; };
    const kuint32 grooveRgb = kuint32(groove.red()) << 16 | kuint32(groove.green()) << 8 | groove.blue();
    const kuint32 troughRgb = 0xadd8e6;
    const kuint32 handleRgb = 0x00008b;
    // Rising: groove left of the handle, trough right of it.
    EXPECT_EQ(at(10 + hr.left() - 10, midY), grooveRgb);
    EXPECT_EQ(at(10 + hr.right() + 10, midY), troughRgb);
    EXPECT_EQ(at(10 + hr.center().x(), midY), handleRgb);
    // Falling: the other way round.
    const CkuvRect fr = falling->handleRect();
    const int fy = 60 + fr.center().y();
    EXPECT_EQ(at(10 + fr.left() - 10, fy), troughRgb);
    EXPECT_EQ(at(10 + fr.right() + 10, fy), grooveRgb);
}
