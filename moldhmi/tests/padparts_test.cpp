// The number pad's keys and Enter, the swipe area's gestures, the
// navigation button, all driven by taps and drags through the input fifo,
// and the custom slider's drawing.

#include "kernel/tests/kuvpngout.h"
#include "moldhmi/custommousearea.h"
#include "moldhmi/customslider.h"
#include "moldhmi/numpadbox.h"
#include "moldhmi/numpadnavigation.h"
#include "moldhmi/tests/support/kuvpanelscreen.h"
#include "moldhmi/tests/support/kuvpaneltap.h"
#include "window/widgets/layouts/kuvlayoutitem.h" // the alignment flags the forms use
#include "ui_numpadbox.h"
#include "ui_numpadnavigation.h"
#include "window/tests/kuvcontroltest.h"
#include "window/widgets/display/kuvlabel.h"
#include "window/widgets/inputs/kuvspinbox.h"

#include <gtest/gtest.h>

#include <memory>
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
    void SetUp() override
    {
        windowSystem();
        tapper.reset(new kuvpanel::Tapper);
    }
    void TearDown() override
    {
        tapper.reset();
        windowSystem().records();
    }

    // Shows the pad at the screen's top left.
    void show(NumPadBox &pad)
    {
        pad.move(0, 0);
        pad.show();
        kuvtest::flushPosted();
    }
    // Taps the pad's keys (see kuvpanel::padKey).
    bool type(NumPadBox &pad, const std::string &keys)
    {
        for (char k : keys) {
            const kuvpanel::Spot s = kuvpanel::padKey(k);
            if (!tapper->tap(pad.mapToGlobal(CkuvPoint(s.x, s.y))))
                return false;
        }
        return true;
    }
    // A press alone, or a release alone, on a key.
    bool pointerOnKey(NumPadBox &pad, char key, int state)
    {
        const kuvpanel::Spot s = kuvpanel::padKey(key);
        const CkuvPoint at = pad.mapToGlobal(CkuvPoint(s.x, s.y));
        return tapper->input().pointer(at.x(), at.y(), state);
    }

    std::unique_ptr<kuvpanel::Tapper> tapper;
};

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

// Counts Enter and Close; each Enter hands the pad the given field again.
void countEnterAndClose(NumPadBox &pad, CkuvWidget *field, int &entered, int &closed)
{
    CkuvConnection::connection(&pad, "enterClicked", &pad, std::function<void()>([&pad, field, &entered] {
                                   ++entered;
                                   pad.setCurrentInputWidget(field);
                               }));
    CkuvConnection::connection(&pad, "closeClicked", &pad, std::function<void()>([&closed] { ++closed; }));
}

} // namespace

TEST_F(PadParts, KeyAreasEditOnPressAndEnterStartsANewNumber)
{
    NumPadBox pad;
    show(pad);
    IntBox box;
    int entered = 0, closed = 0;
    countEnterAndClose(pad, &box, entered, closed);
    // The press edits, the release only restores the picture.
    ASSERT_TRUE(pointerOnKey(pad, '7', 1));
    ASSERT_TRUE(kuvtest::pumpUntil([&] { return pad.entryText() == "7"; }));
    ASSERT_TRUE(pointerOnKey(pad, '7', 0));
    ASSERT_TRUE(kuvtest::pumpUntil([&] { return CkuvApplication::mouseButtons() == 0; }));
    EXPECT_EQ(pad.entryText(), "7");
    ASSERT_TRUE(type(pad, "E"));
    EXPECT_EQ(entered, 1);
    EXPECT_EQ(box.writes, std::vector<int>({7}));
    EXPECT_EQ(pad.entryText(), "7"); // stays on display
    ASSERT_TRUE(type(pad, "1")); // '1' replaces the old text
    EXPECT_EQ(pad.entryText(), "1");
    ASSERT_TRUE(type(pad, "X"));
    EXPECT_EQ(closed, 1);
}

// Each key area's press and release reach the pad's handler named after the
// area, under the handler's signature text as connection id: connected again
// under those ids, the handlers replace the pad's own connections, so each
// key still acts once.
TEST_F(PadParts, KeyAreasReachTheirNamedHandlers)
{
    typedef void (NumPadBox::*Handler)();
    struct Key {
        int area;
        char key; // see kuvpanel::padKey
        Handler pressed, released;
    } const keys[] = {
        {2, 'X', &NumPadBox::customMouseArea_2_onPressed, &NumPadBox::customMouseArea_2_onReleased},
        {3, '9', &NumPadBox::customMouseArea_3_onPressed, &NumPadBox::customMouseArea_3_onReleased},
        {4, '8', &NumPadBox::customMouseArea_4_onPressed, &NumPadBox::customMouseArea_4_onReleased},
        {5, '7', &NumPadBox::customMouseArea_5_onPressed, &NumPadBox::customMouseArea_5_onReleased},
        {6, 'B', &NumPadBox::customMouseArea_6_onPressed, &NumPadBox::customMouseArea_6_onReleased},
        {7, 'C', &NumPadBox::customMouseArea_7_onPressed, &NumPadBox::customMouseArea_7_onReleased},
        {8, '6', &NumPadBox::customMouseArea_8_onPressed, &NumPadBox::customMouseArea_8_onReleased},
        {9, '4', &NumPadBox::customMouseArea_9_onPressed, &NumPadBox::customMouseArea_9_onReleased},
        {10, '5', &NumPadBox::customMouseArea_10_onPressed, &NumPadBox::customMouseArea_10_onReleased},
        {11, '3', &NumPadBox::customMouseArea_11_onPressed, &NumPadBox::customMouseArea_11_onReleased},
        {12, '2', &NumPadBox::customMouseArea_12_onPressed, &NumPadBox::customMouseArea_12_onReleased},
        {13, '1', &NumPadBox::customMouseArea_13_onPressed, &NumPadBox::customMouseArea_13_onReleased},
        {14, '-', &NumPadBox::customMouseArea_14_onPressed, &NumPadBox::customMouseArea_14_onReleased},
        {15, '0', &NumPadBox::customMouseArea_15_onPressed, &NumPadBox::customMouseArea_15_onReleased},
        {16, '.', &NumPadBox::customMouseArea_16_onPressed, &NumPadBox::customMouseArea_16_onReleased},
        {17, 'E', &NumPadBox::customMouseArea_17_onPressed, &NumPadBox::customMouseArea_17_onReleased},
    };
    NumPadBox pad;
    show(pad);
    std::string heard; // the keys whose press and release the handlers got
    for (const Key &k : keys) {
        const std::string handler = "NumPadBox::customMouseArea_" + std::to_string(k.area);
        NumPadBox *p = &pad;
        CkuvConnection::connection(pad.keyArea(k.area), "pressed()", p, std::function<void()>([p, k, &heard] {
                                       heard += k.key;
                                       (p->*k.pressed)();
                                   }),
                                   kuvConnectionId(p, (handler + "_onPressed()").c_str()));
        CkuvConnection::connection(pad.keyArea(k.area), "released()", p, std::function<void()>([p, k, &heard] {
                                       heard += '^';
                                       (p->*k.released)();
                                   }),
                                   kuvConnectionId(p, (handler + "_onReleased()").c_str()));
    }
    IntBox box;
    int entered = 0, closed = 0;
    countEnterAndClose(pad, &box, entered, closed);
    ASSERT_TRUE(type(pad, "C-9876543210.5B"));
    EXPECT_EQ(pad.entryText(), "-9876543210.");
    ASSERT_TRUE(type(pad, "C12E"));
    EXPECT_EQ(entered, 1);
    EXPECT_EQ(box.writes, std::vector<int>({12}));
    ASSERT_TRUE(type(pad, "X"));
    EXPECT_EQ(closed, 1);
    std::string expected;
    for (char c : std::string("C-9876543210.5BC12EX"))
        expected += std::string(1, c) + "^";
    EXPECT_EQ(heard, expected);
}

// Enter writes a number typed since the last Enter that the field takes
// whole and within its range; anything else writes nothing, and a number
// out of range keeps the entry and shows the range (wrapping boxes too).
TEST_F(PadParts, EnterWritesOnlyANewlyTypedNumberTheFieldTakes)
{
    struct Case {
        const char *keys;
        bool intBox;
        bool wrapping;
        bool writes;
        double value;
        const char *range; // shown when refused for the range
    } cases[] = {
        {"42", true, false, true, 42, ""},     {"-7", true, false, true, -7, ""},
        {"C", true, false, false, 0, ""},      {"-", true, false, false, 0, ""},
        {"1.5", true, false, false, 0, ""},    {"1.5", false, false, true, 1.5, ""},
        {"-", false, false, false, 0, ""},     {".", false, false, false, 0, ""},
        {"-.5", false, false, true, -0.5, ""}, {"99999999999", true, false, false, 0, ""}, // beyond an int
        {"1000", true, false, true, 1000, ""}, // the bound itself
        {"5000", true, false, false, 0, "-1000 ~ 1000"},
        {"5000", true, true, false, 0, "-1000 ~ 1000"},
        {"-1000.5", false, false, false, 0, "-1000.00 ~ 1000.00"},
        {"2000", false, true, false, 0, "-1000.00 ~ 1000.00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.keys) + (c.intBox ? " int" : " double") + (c.wrapping ? " wrapping" : ""));
        NumPadBox pad;
        show(pad);
        IntBox ibox;
        DoubleBox dbox;
        dbox.setRange(-1000, 1000);
        ibox.setRange(-1000, 1000);
        dbox.setWrapping(c.wrapping);
        ibox.setWrapping(c.wrapping);
        CkuvWidget *target = c.intBox ? static_cast<CkuvWidget *>(&ibox) : &dbox;
        int entered = 0;
        CkuvConnection::connection(&pad, "enterClicked", &pad,
                                   std::function<void()>([&] { pad.setCurrentInputWidget(target); }));
        CkuvConnection::connection(&pad, "entered", &pad, std::function<void()>([&] { ++entered; }));
        ASSERT_TRUE(type(pad, std::string(c.keys) + "E"));
        const size_t n = c.intBox ? ibox.writes.size() : dbox.writes.size();
        ASSERT_EQ(n, c.writes ? 1u : 0u);
        if (c.writes) {
            EXPECT_EQ(c.intBox ? double(ibox.writes[0]) : dbox.writes[0], c.value);
        }
        EXPECT_EQ(pad.rangeHint(), c.range);
        // Only a refusal for the range keeps the operator on the field.
        EXPECT_EQ(entered, *c.range ? 0 : 1);
        if (*c.range) {
            EXPECT_EQ(pad.entryText(), c.keys);
            // The next key goes on from the kept text.
            ASSERT_TRUE(type(pad, "B"));
            EXPECT_EQ(pad.entryText(), std::string(c.keys).substr(0, std::string(c.keys).size() - 1));
            EXPECT_EQ(pad.rangeHint(), "");
        }
    }
}

TEST_F(PadParts, SecondEnterAndEnterAfterCloseWriteNothing)
{
    NumPadBox pad;
    show(pad);
    IntBox first, second;
    IntBox *target = &first;
    CkuvConnection::connection(&pad, "enterClicked", &pad,
                               std::function<void()>([&] { pad.setCurrentInputWidget(target); }));
    ASSERT_TRUE(type(pad, "12E"));
    target = &second;
    ASSERT_TRUE(type(pad, "E")); // the old 12 would go into the next field
    EXPECT_EQ(first.writes, std::vector<int>({12}));
    EXPECT_TRUE(second.writes.empty());

    ASSERT_TRUE(type(pad, "5XE")); // close, reopen, Enter at once
    EXPECT_TRUE(second.writes.empty());

    // A widget that is no spin box gets nothing, and Enter is still announced.
    CkuvLabel label;
    int entered = 0;
    CkuvConnection::connection(&pad, "enterClicked", &pad, std::function<void()>([&] {
                                   ++entered;
                                   pad.setCurrentInputWidget(&label);
                               }));
    ASSERT_TRUE(type(pad, "3E"));
    EXPECT_EQ(entered, 1);
}

// A tap on a swipe area is a click; a drag of more than 3 pixels is none,
// and the swipes it reports add up to the whole way.
TEST_F(PadParts, SwipeAreaTapsDragsAndOrder)
{
    kuvtest::Host top;
    top.setGeometry(0, 0, 400, 300);
    CustomMouseArea *area = new CustomMouseArea(&top);
    area->setGeometry(0, 0, 400, 300);
    top.show();
    kuvtest::flushPosted();
    std::vector<std::string> seen;
    CkuvPoint way;
    CkuvConnection::connection(area, "swipeChanged(const CkuvPoint & , const CkuvPoint & )", &top,
                               std::function<void(const CkuvPoint &, const CkuvPoint &)>(
                                   [&](const CkuvPoint &p, const CkuvPoint &l) {
                                       seen.push_back("swipe");
                                       way += p - l;
                                   }));
    CkuvConnection::connection(area, "maybeClicked()", &top,
                               std::function<void()>([&] { seen.push_back("click"); }));
    struct Case {
        CkuvPoint from, to;
        bool click;
    } cases[] = {
        {{100, 100}, {100, 100}, true},
        {{200, 100}, {202, 101}, true}, // 3 pixels still tap
        {{100, 200}, {102, 202}, false}, // 4 do not
        {{300, 100}, {250, 180}, false},
    };
    for (const Case &c : cases) {
        seen.clear();
        way = CkuvPoint(0, 0);
        ASSERT_TRUE(tapper->drag(c.from, c.to, 1));
        ASSERT_GE(seen.size(), 2u);
        EXPECT_EQ(seen.front(), "swipe"); // the begin
        EXPECT_EQ(seen.back(), "swipe");  // the end
        EXPECT_EQ(std::count(seen.begin(), seen.end(), "click"), c.click ? 1 : 0);
        if (c.click) {
            EXPECT_EQ(seen[seen.size() - 2], "click"); // just before the end
        }
        EXPECT_EQ(way, c.to - c.from);
    }
}

TEST_F(PadParts, NavigationButtonDragsOnScreenAndTaps)
{
    NumPadNavigation nav;
    nav.move(10, 60);
    nav.show();
    kuvtest::flushPosted();
    int clicks = 0;
    CkuvConnection::connection(&nav, "clicked()", &nav, std::function<void()>([&] { ++clicks; }));
    ASSERT_TRUE(tapper->tap(CkuvPoint(40, 90)));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(nav.pos(), CkuvPoint(10, 60));
    // Started 8 pixels away from the tap: a second press there at once
    // would be a double-click, which starts no drag.
    ASSERT_TRUE(tapper->drag(CkuvPoint(48, 90), CkuvPoint(158, 130)));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(nav.pos(), CkuvPoint(120, 100)); // moved exactly by the finger
    // Pushed against the corner: the button stays whole on the 800 x 600 screen.
    ASSERT_TRUE(tapper->drag(CkuvPoint(150, 130), CkuvPoint(799, 0)));
    EXPECT_EQ(nav.pos(), CkuvPoint(800 - 64, 0));
}

TEST_F(PadParts, PadDragStaysOnScreen)
{
    NumPadBox pad;
    pad.move(100, 50);
    pad.show();
    kuvtest::flushPosted();
    const CkuvPoint grip = pad.mapToGlobal(CkuvPoint(20, 30));
    ASSERT_TRUE(tapper->drag(grip, grip + CkuvPoint(50, 40)));
    EXPECT_EQ(pad.pos(), CkuvPoint(150, 90));
    const CkuvPoint moved = pad.mapToGlobal(CkuvPoint(20, 30));
    ASSERT_TRUE(tapper->drag(moved, moved + CkuvPoint(-900, 900)));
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
    rising->setOrientation(KUV::Horizontal);
    rising->setScalePosition(CkuvPlotSlider::NoScale);
    rising->setGroove(true);
    rising->setTrough(true);
    rising->setGeometry(10, 10, 200, 20);
    rising->setScale(0, 100);
    rising->setValue(50);
    CustomSlider *falling = new CustomSlider(&top);
    falling->setOrientation(KUV::Horizontal);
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
