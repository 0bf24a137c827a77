// Tool buttons, check boxes and radio buttons: style options, size hints,
// click areas, check states and drawing.

#include "kernel/tools/kuvimage.h"
#include "window/styles/kuvstyleoption.h"
#include "window/tests/kuvcontroltest.h"
#include "window/widgets/buttons/kuvcheckbox.h"
#include "window/widgets/buttons/kuvradiobutton.h"
#include "window/styles/kuvbasestyle.h"
#include "window/widgets/core/kuvcontrolstyle_p.h"
#include "window/widgets/buttons/kuvtoolbutton.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Zarvik;
using namespace kuvtest;

namespace {
// Checks tool buttons, check boxes and radio buttons through the style option they fill in, the
// size hint they get from the style, and the pixels they paint. Expected sizes are computed with
// the same style call the control is expected to use, so the tests pin the contents size handed
// over, not the style's margins. Each test creates its WindowSystem before any widget, so it also
// outlives them. Style options are snapshots: initStyleOption() has to be called again after a
// change before the option shows it. Signal order is checked with a Recorder, and drawing is read
// back after a flush.
typedef std::vector<std::string> Seen;

// The image is a solid square of known size, so an icon's share of a size hint can be worked out
// by hand.
CkuvIcon squareIcon(int side)
{
    CkuvImage img(side, side, KUV::FormatArgb32);
    img.fill(CkuvRgba(255, 0, 0));
    return CkuvIcon(img);
}

} // namespace

TEST(ToolButton, StyleOptionFollowsWhatIsShown)
{
    WindowSystem ws;
    CkuvToolButton b;
    EXPECT_EQ(b.className(), "CkuvToolButton");
    EXPECT_EQ(b.focusPolicy(), int(KUV::TabFocus));
    CkuvStyleOptionToolButton opt;

    // Text and no icon: drawn as text only whatever the style.
    b.setText("Mould");
    b.setToolButtonStyle(KUV::ToolButtonTextUnderIcon);
    b.initStyleOption(&opt);
    EXPECT_EQ(opt.toolButtonStyle, int(KUV::ToolButtonTextOnly));
    EXPECT_EQ(opt.features, 0x8);
    // With the default popup mode the button itself is the sole sub-control. MenuButtonPopup below
    // brings a second bit, which makes the value 3.
    EXPECT_EQ(opt.subControls, int(CkuvBaseStyle::SubToolButton));
    EXPECT_TRUE(opt.state & CkuvStyleOption::StateRaised);

    // Neither text nor icon: text only becomes icon only.
    b.setText("");
    b.setToolButtonStyle(KUV::ToolButtonTextOnly);
    b.initStyleOption(&opt);
    EXPECT_EQ(opt.toolButtonStyle, int(KUV::ToolButtonIconOnly));

    // An arrow keeps the style and sets its feature bit.
    b.setArrowType(KUV::LeftArrow);
    b.setToolButtonStyle(KUV::ToolButtonTextBesideIcon);
    b.setPopupMode(CkuvToolButton::MenuButtonPopup);
    b.setAutoRaise(true);
    b.setCheckable(true);
    b.setChecked(true);
    b.initStyleOption(&opt);
    EXPECT_EQ(opt.toolButtonStyle, int(KUV::ToolButtonTextBesideIcon));
    EXPECT_EQ(opt.arrowType, int(KUV::LeftArrow));
    EXPECT_EQ(opt.features, 0x4 | 0x1);
    EXPECT_EQ(opt.subControls, 3);
    EXPECT_TRUE(opt.state & CkuvStyleOption::StateAutoRaise);
    EXPECT_TRUE(opt.state & CkuvStyleOption::StateOn);
    // Checked and auto-raise together leave the raised state out; the style sees the button as on
    // instead.
    EXPECT_FALSE(opt.state & CkuvStyleOption::StateRaised);
    // Pressing makes the button part the active sub-control and sets the sunken state. The option
    // must be filled again to show it.
    press(&b);
    b.initStyleOption(&opt);
    EXPECT_EQ(opt.activeSubControls, int(CkuvBaseStyle::SubToolButton));
    EXPECT_TRUE(opt.state & CkuvStyleOption::StateSunken);

    int arrow = 0;
    // Property reads go through an array of pointers: the value is written to where argv[0]
    // points, and the return value only says whether the call was handled.
    void *argv[] = {&arrow};
    EXPECT_TRUE(b.kuv_metacall(CkuvMetaProperty::ReadProperty, "arrowType", argv));
    EXPECT_EQ(arrow, int(KUV::LeftArrow));
}

TEST(ToolButton, SizeHintByStyle)
{
    WindowSystem ws;
    CkuvToolButton b;
    b.setIcon(squareIcon(16));
    b.setIconSize(CkuvSize(16, 16));
    b.setText("Clamp");
    const CkuvSize text = kuvcontrol::textSize(&b, "Clamp");
    // The width of a space is the padding the button puts on each side of its text, which is why
    // it appears twice in the sums below.
    const int space = kuvcontrol::textSize(&b, " ").width();
    CkuvStyleOptionToolButton opt;
    b.initStyleOption(&opt);
    // Turns a contents size into the full hint through the button's own style, so the comparisons
    // hold whatever frame the style adds.
    const auto fromContents = [&](int w, int h) {
        return b.style()->sizeFromContents(CkuvBaseStyle::ContentsToolButton, &opt, CkuvSize(w, h), &b);
    };
    // By default only the icon is shown, so the text adds nothing to the 16 x 16 contents.
    EXPECT_EQ(b.sizeHint(), fromContents(16, 16));
    EXPECT_EQ(b.minimumSizeHint(), b.sizeHint());
    // The cache stays through a text change, and goes with a style change.
    b.setText("Clamp");
    b.setToolButtonStyle(KUV::ToolButtonTextUnderIcon);
    // Icon above text: the wider of the two counts, and the heights add up with a gap of 4. With a
    // text of 30 x 13 and a space of 4, that is max(38, 16) = 38 wide and 16 + 13 + 4 = 33 high.
    EXPECT_EQ(b.sizeHint(), fromContents(std::max(text.width() + 2 * space, 16), 16 + text.height() + 4));
    b.setToolButtonStyle(KUV::ToolButtonTextBesideIcon);
    // Icon beside text: now the widths add up with the gap and the greater height counts. The same
    // sample text gives 30 + 8 + 4 + 16 = 58 by max(13, 16) = 16.
    EXPECT_EQ(b.sizeHint(), fromContents(text.width() + 2 * space + 4 + 16, std::max(text.height(), 16)));
    b.setToolButtonStyle(KUV::ToolButtonTextOnly);
    EXPECT_EQ(b.sizeHint(), fromContents(text.width() + 2 * space, text.height()));
}

TEST(ToolButton, AutoRaiseRepaintsOnEnterAndLeave)
{
    WindowSystem ws;
    Host host;
    host.setGeometry(0, 0, 100, 100);
    CkuvToolButton *b = new CkuvToolButton(&host);
    b->setGeometry(10, 10, 30, 30);
    host.show();
    flush();
    UpdateCounter counter;
    // The filter sits on the button itself, so repaints of the host are not counted.
    b->installEventFilter(&counter);
    CkuvEvent enter(35), leave(36);
    send(b, &enter);
    send(b, &leave);
    flush();
    EXPECT_EQ(counter.updates, 0);
    b->setAutoRaise(true);
    flush();
    // Switching auto-raise on may cause a repaint of its own. It is flushed and the counter reset,
    // so that only enter and leave are measured.
    counter.updates = 0;
    send(b, &enter);
    // The flush between the two events keeps their updates from being merged into one, which would
    // hide a missing repaint.
    flush();
    EXPECT_EQ(counter.updates, 1);
    send(b, &leave);
    flush();
    EXPECT_EQ(counter.updates, 2);
}

TEST(ToolButtonDraw, TextAndArrow)
{
    WindowSystem ws;
    Host host(HostGrey);
    host.setGeometry(0, 0, 200, 80);
    CkuvToolButton *text = new CkuvToolButton(&host);
    text->setText("Eject");
    text->setGeometry(10, 10, 80, 30);
    CkuvToolButton *arrow = new CkuvToolButton(&host);
    arrow->setArrowType(KUV::RightArrow);
    arrow->setGeometry(110, 10, 30, 30);
    host.show();
    flush();
    ws.savePng("toolbuttons.png");
    const kuint32 face = paletteColour(CkuvPalette::Button);
    EXPECT_EQ(ws.logicalPixel(14, 14), face);
    EXPECT_TRUE(isHost(ws.logicalPixel(5, 5)));
    // The arrow is drawn in the middle of its button, not the face colour.
    EXPECT_NE(ws.logicalPixel(125, 25), face);
    EXPECT_EQ(ws.logicalPixel(115, 15), face); // inside the bevel, which starts a pixel in
}

// ---- check box ----

TEST(CheckBox, ClicksAndStates)
{
    WindowSystem ws;
    Host host;
    host.setGeometry(0, 0, 200, 100);
    CkuvCheckBox *box = new CkuvCheckBox("Heater", &host);
    box->setGeometry(0, 0, 150, 24);
    EXPECT_TRUE(box->isCheckable());
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(box->isTristate());
    EXPECT_TRUE(box->inherits("CkuvCheckBox"));
    Recorder r;
    r.watch0(box, "pressed", "pressed");
    r.watch0(box, "released", "released");
    r.watchBool(box, "clicked(bool)", "clicked");
    r.watchBool(box, "toggled(bool)", "toggled");
    r.watchInt(box, "stateChanged(int)", "state");
    click(box, 5, 12);
    // The state is logged as a number: 0 unchecked, 1 partly checked, 2 checked. On a mouse click
    // it follows toggled and comes before released.
    EXPECT_EQ(r.seen, (Seen{"pressed", "toggled:1", "state:2", "released", "clicked:1"}));

    // click() runs the check step twice over (set, then the box's own step).
    r.clear();
    box->click();
    EXPECT_EQ(r.seen, (Seen{"pressed", "state:0", "toggled:0", "state:0", "released", "clicked:0"}));

    // A partly checked state makes the box tristate.
    r.clear();
    box->setCheckState(KUV::PartiallyChecked);
    EXPECT_TRUE(box->isTristate());
    EXPECT_EQ(box->checkState(), KUV::PartiallyChecked);
    // Partly checked counts as checked for the two-state view, hence toggled:1 next to state:1.
    // Only the style option tells them apart: it carries StateNoChange and neither on nor off.
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(r.seen, (Seen{"toggled:1", "state:1"}));
    CkuvStyleOptionButton opt;
    box->initStyleOption(&opt);
    EXPECT_TRUE(opt.state & CkuvStyleOption::StateNoChange);
    EXPECT_FALSE(opt.state & (CkuvStyleOption::StateOn | CkuvStyleOption::StateOff));

    // setChecked(true) on a partly checked box ends the third state.
    r.clear();
    box->setChecked(true);
    EXPECT_EQ(box->checkState(), KUV::Checked);
    // isChecked() was already true, so toggled stays silent and the change shows only as state:2.
    EXPECT_EQ(r.seen, (Seen{"state:2"}));

    // Clicking a tristate box walks unchecked, partly, checked.
    box->setCheckState(KUV::Unchecked);
    r.clear();
    for (int i = 0; i < 3; ++i)
        click(box, 5, 12);
    EXPECT_EQ(box->checkState(), KUV::Unchecked);
    std::vector<std::string> states;
    // Keeps just the entries that begin with the six characters "state:", because the toggled,
    // pressed and released entries in between are not the point here.
    for (const std::string &s : r.seen)
        if (s.compare(0, 6, "state:") == 0)
            states.push_back(s);
    EXPECT_EQ(states, (Seen{"state:1", "state:2", "state:0"}));

    r.clear();
    box->setCheckState(KUV::Checked);
    box->setCheckState(KUV::Checked);
    // Setting the same state twice sends stateChanged both times but toggled only once. A slot on
    // stateChanged must therefore cope with a repeated value.
    EXPECT_EQ(r.seen, (Seen{"toggled:1", "state:2", "state:2"}));

    // Presses outside the style's click area do not press the box.
    r.clear();
    // The box is 150 wide, so x = 149 is its last column: inside the widget, but well to the right
    // of the short label.
    press(box, 149, 12);
    EXPECT_FALSE(box->isDown());
    EXPECT_TRUE(r.seen.empty());
}

TEST(CheckBox, SizeHintAndProperties)
{
    WindowSystem ws;
    CkuvCheckBox box("Heater");
    CkuvStyleOptionButton opt;
    box.initStyleOption(&opt);
    const CkuvSize text = kuvcontrol::textSize(&box, "Heater");
    EXPECT_EQ(box.sizeHint(),
              box.style()->sizeFromContents(CkuvBaseStyle::ContentsCheckBox, &opt, text, &box));
    box.setIcon(squareIcon(16));
    // The image is only 16 x 16; the height of 40 comes from the icon size set here and exceeds
    // the text's. The width is the text plus 16 for the icon plus 8, so a text 40 wide gives 64.
    box.setIconSize(CkuvSize(16, 40));
    box.initStyleOption(&opt);
    EXPECT_EQ(box.sizeHint(), box.style()->sizeFromContents(
                                  CkuvBaseStyle::ContentsCheckBox, &opt, CkuvSize(text.width() + 16 + 8, 40), &box));
    bool tristate = true;
    // One variable serves both calls. Its true is written to "tristate", then the read of
    // "checked" overwrites it, and the false found afterwards shows that the read stored a value.
    void *argv[] = {&tristate};
    EXPECT_TRUE(box.kuv_metacall(CkuvMetaProperty::WriteProperty, "tristate", argv));
    EXPECT_TRUE(box.isTristate());
    EXPECT_TRUE(box.kuv_metacall(CkuvMetaProperty::ReadProperty, "checked", argv));
    EXPECT_FALSE(tristate);
}

TEST(RadioButton, OneOfASetIsChosen)
{
    WindowSystem ws;
    Host host;
    host.setGeometry(0, 0, 200, 100);
    CkuvRadioButton *a = new CkuvRadioButton("Manual", &host);
    CkuvRadioButton *b = new CkuvRadioButton("Auto", &host);
    a->setGeometry(0, 0, 100, 24);
    b->setGeometry(0, 30, 100, 24);
    EXPECT_EQ(a->className(), "CkuvRadioButton");
    // Nothing here turns exclusivity on: radio buttons have it from the start, and the shared
    // parent makes these two a set.
    EXPECT_TRUE(a->autoExclusive());
    a->setChecked(true);
    click(b, 5, 12);
    EXPECT_TRUE(b->isChecked());
    EXPECT_FALSE(a->isChecked());
    // Neither a second click nor setChecked(false) can clear the chosen button; only choosing the
    // other one does.
    click(b, 5, 12);
    b->setChecked(false);
    EXPECT_TRUE(b->isChecked());
    CkuvStyleOptionButton opt;
    a->initStyleOption(&opt);
    EXPECT_TRUE(opt.state & CkuvStyleOption::StateOff);
    const CkuvSize text = kuvcontrol::textSize(a, "Manual");
    EXPECT_EQ(a->sizeHint(),
              a->style()->sizeFromContents(CkuvBaseStyle::ContentsRadioButton, &opt, text, a));
}

TEST(IndicatorDraw, CheckBoxAndRadioButton)
{
    WindowSystem ws;
    Host host(HostGrey);
    host.setGeometry(0, 0, 200, 80);
    CkuvCheckBox *off = new CkuvCheckBox("Off", &host);
    off->setGeometry(10, 10, 80, 24);
    CkuvCheckBox *on = new CkuvCheckBox("On", &host);
    on->setGeometry(10, 40, 80, 24);
    on->setChecked(true);
    CkuvRadioButton *radio = new CkuvRadioButton("Radio", &host);
    radio->setGeometry(100, 10, 90, 24);
    radio->setChecked(true);
    host.show();
    flush();
    ws.savePng("indicators.png");
    // Both boxes are drawn over the host at the indicator's place; the
    // chosen radio button shows its dot in the middle of its ring.
    CkuvStyleOptionButton opt;
    on->initStyleOption(&opt);
    // The rectangle is in the check box's own coordinates, so the box's position on the host has
    // to be added before a screen pixel is read.
    const CkuvRect ir = on->style()->subElementRect(CkuvBaseStyle::ElementCheckBoxIndicator, &opt, on);
    EXPECT_FALSE(isHost(ws.logicalPixel(10 + 6, 10 + 12)));
    EXPECT_FALSE(isHost(ws.logicalPixel(10 + 6, 40 + 12)));
    EXPECT_TRUE(isHost(ws.logicalPixel(5, 5)));
    radio->initStyleOption(&opt);
    const CkuvRect rr = radio->style()->subElementRect(CkuvBaseStyle::ElementRadioButtonIndicator, &opt, radio);
    EXPECT_GT(rr.width(), 0);
    // Compares the centre column of the radio indicator, halfway down its 24 rows, with a pixel of
    // the empty check box. The dot has to make them differ.
    EXPECT_NE(ws.logicalPixel(100 + rr.center().x(), 10 + 12), ws.logicalPixel(10 + 6, 10 + 12));
    EXPECT_GT(ir.width(), 0);
    // The tick: some pixel of the checked box's indicator differs from the
    // same pixel of the empty one.
    int ticked = 0;
    // Both boxes have the same size and the same left edge, so one indicator rectangle serves for
    // both, at y = 40 and y = 10. Each differing pixel adds one to the count.
    for (int y = ir.top(); y <= ir.bottom(); ++y)
        for (int x = ir.left(); x <= ir.right(); ++x)
            ticked += ws.logicalPixel(10 + x, 40 + y) != ws.logicalPixel(10 + x, 10 + y);
    // Asks for at least four differing pixels, so that a tick is recognised without fixing its
    // exact shape.
    EXPECT_GT(ticked, 3);
}
