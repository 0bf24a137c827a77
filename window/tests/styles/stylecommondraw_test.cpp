/*
 * Draws style elements with CkuvCommonStyle into small in-memory images and checks the pixels that
 * come out. A test builds an option record, draws it with drawPrimitive, drawControl or
 * drawComplexControl, and then looks for exact colours in chosen areas. The shared palette gives
 * its roles distinct colours, so a colour that is found names the role that was used. The first
 * test sweeps through element numbers by way of the option factories, drawOne and drawsNothing,
 * and also collects the results on one labelled sheet. The later tests build their own records and
 * often change one record between draws, so the order of statements inside them matters.
 */
#include "kernel/tests/kuvtestsupport.h"
#include "painting/tests/kuvpaintprobe.h"
#include "window/styles/kuvcommonstyle.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Zarvik;

namespace {

typedef CkuvBaseStyle S;
typedef CkuvStyleOption O;

// One distinct colour per role, so that a probe tells which role drew.
const CkuvRgba kWindowText(20, 20, 20), kButton(200, 200, 120), kLight(255, 250, 250), kMidlight(230, 230, 180),
    kDark(40, 40, 160), kMid(120, 120, 60), kText(10, 60, 10), kButtonText(150, 0, 0), kBase(250, 250, 255),
    kWindow(210, 220, 230), kShadow(10, 10, 60), kHighlight(0, 120, 215), kHighlightedText(255, 255, 0),
    kDisabledButtonText(0, 160, 160);

// Two colours are used for ButtonText: kButtonText in general and kDisabledButtonText for the
// disabled group. That lets a test tell an arrow drawn as disabled from an enabled one by colour
// alone.
CkuvPalette rolePalette()
{
    CkuvPalette p(kWindowText, kButton, kLight, kDark, kMid, kText, kBase);
    const struct {
        int role;
        CkuvRgba c;
    } roles[] = {{CkuvPalette::Midlight, kMidlight},   {CkuvPalette::ButtonText, kButtonText},
                 {CkuvPalette::Window, kWindow},       {CkuvPalette::Shadow, kShadow},
                 {CkuvPalette::Highlight, kHighlight}, {CkuvPalette::HighlightedText, kHighlightedText}};
    for (const auto &r : roles)
        p.setBrush(CkuvPalette::All, r.role, CkuvBrush(r.c));
    // Must come after the loop, which writes ButtonText for All groups.
    p.setBrush(CkuvPalette::Disabled, CkuvPalette::ButtonText, CkuvBrush(kDisabledButtonText));
    return p;
}

// The font colour is kWindowText, not kButtonText. A label that shows up in kButtonText therefore
// proves that the style took the colour from the palette and did not just leave the font's own
// colour in place.
CkuvFont testFont()
{
    CkuvFont f(kuvtest::fontFile());
    f.setFontSize(12);
    f.setColor(kWindowText);
    return f;
}

kuint32 argb(const CkuvRgba &c) { return c.rgba(); }

// Scans the area from x0, y0 up to but not including x1, y1, clipped to the image, so the defaults
// cover a whole test image. With 0, 0, 20, 3 it reads rows 0 to 2. Only an exact match counts: a
// pixel blended at a smooth edge is not found. An empty area gives false, which would let an
// EXPECT_FALSE pass without testing anything.
bool hasColor(const CkuvImage &img, const CkuvRgba &c, int x0 = 0, int y0 = 0, int x1 = 1 << 20, int y1 = 1 << 20)
{
    for (int y = std::max(0, y0); y < std::min(img.height(), y1); ++y)
        for (int x = std::max(0, x0); x < std::min(img.width(), x1); ++x)
            if (kuvtest::pixel(img, x, y) == argb(c))
                return true;
    return false;
}

// Left-most and right-most columns with ink of the colour, or -1.
std::pair<int, int> columnsOf(const CkuvImage &img, const CkuvRgba &c)
{
    // Columns are walked from left to right, so the first hit fixes lo and the latest hit always
    // replaces hi.
    int lo = -1, hi = -1;
    for (int x = 0; x < img.width(); ++x)
        for (int y = 0; y < img.height(); ++y)
            if (kuvtest::pixel(img, x, y) == argb(c)) {
                if (lo < 0)
                    lo = x;
                hi = x;
                // One hit settles the column; the rest of its rows cannot change the result.
                break;
            }
    return {lo, hi};
}

// Option records have no virtual destructor: a shared pointer made from the
// derived record deletes it as what it is.
template <typename T>
std::shared_ptr<T> record(const CkuvRect &rect, bool enabled)
{
    std::shared_ptr<T> o(new T);
    o->rect = rect;
    o->palette = rolePalette();
    o->font = testFont();
    // Assigns the whole state, so callers must add further flags with |= afterwards or they would
    // lose the enabled bit.
    o->state = enabled ? O::StateEnabled : 0;
    return o;
}

// An option of the record each element reads, filled so that it draws.
std::shared_ptr<CkuvStyleOption> primitiveOption(int pe, const CkuvRect &r, bool enabled)
{
    // The record type has to fit the element, since the style may draw nothing for another type,
    // as the focus rectangle test shows. An element moved to the wrong case here would fail the
    // sweep as an empty cell.
    switch (pe) {
    case S::PrimitiveFrame:
    case S::PrimitiveFrameDockWidget:
    case S::PrimitiveFrameGroupBox:
    case S::PrimitiveFrameLineEdit:
    case S::PrimitiveFrameMenu:
    case S::PrimitivePanelMenuBar:
    case S::PrimitivePanelToolBar:
    case S::PrimitivePanelLineEdit: {
        auto o = record<CkuvStyleOptionFrame>(r, enabled);
        // Widths above zero, so that the frame has lines to draw.
        o->lineWidth = 2;
        o->midLineWidth = 1;
        return o;
    }
    case S::PrimitiveFrameFocusRect: {
        auto o = record<CkuvStyleOptionFocusRect>(r, enabled);
        // A white background gives a black focus line, which counts as ink.
        o->backgroundColor = CkuvRgba(255, 255, 255);
        return o;
    }
    case S::PrimitiveIndicatorHeaderArrow: {
        auto o = record<CkuvStyleOptionHeader>(r, enabled);
        o->sortIndicator = 1;
        return o;
    }
    default: {
        auto o = record<CkuvStyleOptionButton>(r, enabled);
        // Several state flags are set together so that one record serves many different elements.
        // A test that wants a plain look must overwrite the state, as the button panel test does.
        o->state |= O::StateOn | O::StateChildren | O::StateItem | O::StateSibling | O::StateHorizontal;
        return o;
    }
    }
}

// Same scheme as primitiveOption. Controls that show text get a short non-empty string, because a
// label element with no text would leave no ink for the sweep to count.
std::shared_ptr<CkuvStyleOption> controlOption(int ce, const CkuvRect &r, bool enabled)
{
    switch (ce) {
    case S::ControlTabBarTab:
    case S::ControlTabBarTabShape:
    case S::ControlTabBarTabLabel: {
        auto o = record<CkuvStyleOptionTab>(r, enabled);
        o->text = "Tab";
        o->state |= O::StateSelected;
        return o;
    }
    case S::ControlProgressBar:
    case S::ControlProgressBarGroove:
    case S::ControlProgressBarContents:
    case S::ControlProgressBarLabel: {
        auto o = record<CkuvStyleOptionProgressBarV2>(r, enabled);
        // Progress 60 of 100 leaves both a filled and an unfilled part.
        o->maximum = 100;
        o->progress = 60;
        o->textVisible = true;
        o->text = "60%";
        return o;
    }
    case S::ControlMenuBarItem: {
        auto o = record<CkuvStyleOptionMenuItem>(r, enabled);
        o->text = "File";
        return o;
    }
    case S::ControlToolButtonLabel: {
        auto o = record<CkuvStyleOptionToolButton>(r, enabled);
        o->text = "Tool";
        return o;
    }
    case S::ControlHeader:
    case S::ControlHeaderSection:
    case S::ControlHeaderLabel: {
        auto o = record<CkuvStyleOptionHeader>(r, enabled);
        o->text = "Zone";
        o->textAlignment = 0x84;
        o->sortIndicator = 2;
        o->state |= O::StateHorizontal;
        return o;
    }
    case S::ControlToolBoxTab:
        return record<CkuvStyleOptionToolBox>(r, enabled);
    case S::ControlDockWidgetTitle: {
        auto o = record<CkuvStyleOptionDockWidget>(r, enabled);
        o->title = "Dock";
        o->movable = true;
        return o;
    }
    case S::ControlComboBoxLabel: {
        auto o = record<CkuvStyleOptionComboBox>(r, enabled);
        o->currentText = "Mould 7";
        return o;
    }
    case S::ControlScrollBarAddLine:
    case S::ControlScrollBarSubLine:
    case S::ControlScrollBarAddPage:
    case S::ControlScrollBarSubPage:
    case S::ControlScrollBarSlider:
    case S::ControlScrollBarFirst:
    case S::ControlScrollBarLast: {
        auto o = record<CkuvStyleOptionSlider>(r, enabled);
        o->state |= O::StateHorizontal;
        return o;
    }
    default: {
        auto o = record<CkuvStyleOptionButton>(r, enabled);
        o->text = "OK";
        o->state |= O::StateOn;
        return o;
    }
    }
}

// Returns the complex base type because drawComplexControl needs it, so drawOne cannot share one
// variable between this factory and the other two.
std::shared_ptr<CkuvStyleOptionComplex> complexOption(int cc, const CkuvRect &r, bool enabled)
{
    switch (cc) {
    case S::ComplexSpinBox: {
        auto o = record<CkuvStyleOptionSpinBox>(r, enabled);
        o->frame = true;
        // Includes bit 1, which the spin box test uses for up only, and bit 2 as well, so both
        // steps are allowed here.
        o->stepEnabled = 3;
        return o;
    }
    case S::ComplexComboBox: {
        auto o = record<CkuvStyleOptionComboBox>(r, enabled);
        o->state |= O::StateHasFocus;
        return o;
    }
    case S::ComplexToolButton: {
        auto o = record<CkuvStyleOptionToolButton>(r, enabled);
        o->state |= O::StateRaised;
        o->features = 0x1;
        o->arrowType = KUV::RightArrow;
        return o;
    }
    case S::ComplexTitleBar: {
        auto o = record<CkuvStyleOptionTitleBar>(r, enabled);
        o->text = "Title";
        o->titleBarFlags = 0x2000;
        return o;
    }
    default: {
        auto o = record<CkuvStyleOptionSlider>(r, enabled);
        o->maximum = 100;
        o->sliderPosition = o->sliderValue = 30;
        o->pageStep = 20;
        o->singleStep = 1;
        // Tick marks are asked for on the slider alone; the other elements that share this record
        // get none.
        o->tickPosition = cc == S::ComplexSlider ? 1 : 0;
        o->tickInterval = 10;
        o->state |= O::StateHasFocus;
        return o;
    }
    }
}

// A record of type T in the test palette and font.
template <typename T>
T styled(const CkuvRect &rect)
{
    // Unlike record, this returns a value and leaves the state at its default. Tests that need an
    // enabled element must set StateEnabled themselves.
    T o;
    o.rect = rect;
    o.palette = rolePalette();
    o.font = testFont();
    return o;
}

enum Kind { Primitive, Control, Complex };

// A grid of labelled cells, eight to a row. The number of cells is fixed at construction and add
// does not check it, so the caller must pass at least as many as it will add. The image must stay
// declared before the painter: members are built in that order, and the painter is made on the
// image.
struct Sheet {
    static const int kCellW = 110, kCellH = 60, kCols = 8;
    CkuvImage image;
    CkuvPainter painter;
    int count = 0;
    // The row count is rounded up. For the 182 cells of the sweep, (182 + 7) / 8 gives 23 rows, so
    // the image is 880 by 1380 pixels.
    explicit Sheet(int cells)
        : image(kCols * kCellW, ((cells + kCols - 1) / kCols) * kCellH, KUV::FormatArgb32), painter(&image)
    {
        image.fill(CkuvRgba(255, 255, 255));
        painter.setFont(testFont());
    }
    void add(const CkuvImage &cell, const std::string &label)
    {
        // Fills row by row: cell 10 lands in column 2 of row 1, at x 220 and y 60.
        const int x = (count % kCols) * kCellW, y = (count / kCols) * kCellH;
        // The images from drawOne are 100 by 44, so with these offsets they end at 102 and 58,
        // inside the 110 by 60 cell and below the 14-pixel label strip.
        painter.drawImage(x + 2, y + 14, cell);
        painter.drawText(CkuvRectF(x + 2, y, kCellW - 4, 14), label, 0x81);
        ++count;
    }
};

// Draws one element into a fresh image; the option is checked for changes.
CkuvImage drawOne(const CkuvCommonStyle &s, Kind kind, int element, bool enabled, bool *optionKept)
{
    kuvtest::Canvas c(100, 44);
    c.painter.setFont(testFont());
    const CkuvRect r(1, 1, 96, 40);
    // Complex controls take another option type and another draw call, hence the separate branch.
    if (kind == Complex) {
        auto o = complexOption(element, r, enabled);
        s.drawComplexControl(S::ComplexControl(element), o.get(), &c.painter);
        *optionKept = o->rect == r;
    } else {
        auto o = kind == Primitive ? primitiveOption(element, r, enabled) : controlOption(element, r, enabled);
        if (kind == Primitive)
            s.drawPrimitive(S::PrimitiveElement(element), o.get(), &c.painter);
        else
            s.drawControl(S::ControlElement(element), o.get(), &c.painter);
        *optionKept = o->rect == r;
    }
    return c.image;
}

// The expected blanks, listed by element number. The sweep stops at 41, so e > 40 stands for that
// single value. The enabled flag matters only for the line edit panel, and every complex control
// is expected to draw. When an element starts or stops drawing, this list has to change with it.
bool drawsNothing(Kind kind, int e, bool enabled)
{
    if (kind == Primitive)
        return e == 1 || e == 12 || e == 19 || e == 20 || e == 29 || e > 40 ||
               (e == S::PrimitivePanelLineEdit && enabled);
    if (kind == Control)
        return e == 14 || e == 16 || e == 17 || e == 19 || e == 21 || e == 26 || e == 29 || e == 30 || e == 37 ||
               e == 38 || e > 40;
    return false;
}

} // namespace

// Checks each element number both ways: listed blanks must leave no ink, and all others must leave
// some. It also requires that drawing prints nothing and leaves the option's rectangle as it was.
TEST(CommonStyleDraw, EveryElementDrawsOrNotAsItShouldOnTheContactSheet)
{
    CkuvCommonStyle s;
    const int counts[3] = {42, 42, 7};
    // Twice the sum, because each element is drawn enabled and disabled.
    Sheet sheet(2 * (counts[0] + counts[1] + counts[2]));
    const char *names[3] = {"P", "C", "X"};
    for (int kind = 0; kind < 3; ++kind) {
        for (int e = 0; e < counts[kind]; ++e) {
            for (bool enabled : {true, false}) {
                bool kept = false;
                std::string out;
                CkuvImage img;
                {
                    // The capture lives in its own block so that it ends before the expectations
                    // below. Google Test reports failures on standard output, and they would
                    // otherwise be caught up in the captured text.
                    kuvtest::StdoutCapture cap;
                    img = drawOne(s, Kind(kind), e, enabled, &kept);
                    out = cap.text();
                }
                // Builds labels such as "C5" and "C5 off", used both in failure messages and on
                // the sheet.
                const std::string what = std::string(names[kind]) + std::to_string(e) + (enabled ? "" : " off");
                EXPECT_TRUE(kept) << what << ": the caller's option changed";
                EXPECT_EQ(out, "") << what;
                if (drawsNothing(Kind(kind), e, enabled))
                    EXPECT_EQ(kuvtest::inkCount(img), 0) << what;
                else
                    EXPECT_GT(kuvtest::inkCount(img), 0) << what;
                sheet.add(img, what);
            }
        }
    }
    // The sheet is for looking at; nothing here compares it with a stored picture.
    sheet.image.toPng(kuvtest::pngPath("style_contact_sheet.png"));
}

TEST(CommonStyleDraw, ButtonPanelIsAThreePixelBevelAroundTheButtonColour)
{
    CkuvCommonStyle s;
    kuvtest::Canvas c(20, 20);
    auto o = primitiveOption(S::PrimitivePanelButtonCommand, CkuvRect(1, 1, 10, 10), true);
    // Drops the extra flags that primitiveOption adds, leaving an enabled button that is neither
    // on nor pressed.
    o->state = O::StateEnabled;
    s.drawPrimitive(S::PrimitivePanelButtonCommand, o.get(), &c.painter);
    // The panel covers 1 to 10 in both directions. A three-pixel bevel takes 1 to 3 and 8 to 10,
    // so 5, 5 lies in the fill.
    EXPECT_EQ(kuvtest::pixel(c.image, 5, 5), argb(kButton));
    EXPECT_TRUE(hasColor(c.image, kLight, 0, 0, 20, 3));
    EXPECT_TRUE(hasColor(c.image, kDark, 0, 8, 20, 12));
    // Pressed, the light and dark edges change places.
    kuvtest::Canvas c2(20, 20);
    o->state |= O::StateSunken;
    s.drawPrimitive(S::PrimitivePanelButtonCommand, o.get(), &c2.painter);
    EXPECT_TRUE(hasColor(c2.image, kDark, 0, 0, 20, 3));
    EXPECT_TRUE(hasColor(c2.image, kLight, 0, 8, 20, 12));
}

// The same record is drawn both ways: enabled must leave the canvas untouched, disabled must fill
// it with the base colour.
TEST(CommonStyleDraw, LineEditPanelOnlyWhenDisabled)
{
    CkuvCommonStyle s;
    for (bool enabled : {true, false}) {
        kuvtest::Canvas c(40, 20);
        auto o = primitiveOption(S::PrimitivePanelLineEdit, CkuvRect(0, 0, 40, 20), enabled);
        s.drawPrimitive(S::PrimitivePanelLineEdit, o.get(), &c.painter);
        if (enabled)
            EXPECT_EQ(kuvtest::inkCount(c.image), 0);
        else
            EXPECT_EQ(kuvtest::pixel(c.image, 20, 10), argb(kBase));
    }
}

TEST(CommonStyleDraw, FocusRectangleContrastsWithTheBackground)
{
    CkuvCommonStyle s;
    // All four cases fit one rule: the largest channel decides, and from 128 up the line is black.
    // (128, 0, 0) gets black although its average is only 42, while grey 127 gets white, so a
    // switch to average brightness would fail here.
    struct Case {
        CkuvRgba background;
        kuint32 pen;
    } cases[] = {{CkuvRgba(255, 255, 255), 0xff000000u}, {CkuvRgba(20, 20, 100), 0xffffffffu},
                 {CkuvRgba(128, 0, 0), 0xff000000u}, {CkuvRgba(127, 127, 127), 0xffffffffu}};
    for (const Case &k : cases) {
        kuvtest::Canvas c(40, 20);
        CkuvStyleOptionFocusRect fr;
        fr.rect = CkuvRect(0, 0, 40, 20);
        fr.backgroundColor = k.background;
        // The line needs its own pen, so the caller's pen is noted first and must be back after
        // the draw.
        const CkuvPen before = c.painter.pen();
        s.drawPrimitive(S::PrimitiveFrameFocusRect, &fr, &c.painter);
        EXPECT_TRUE(c.painter.pen() == before);
        // One matching pixel in the top two rows is enough, so the test holds for a dotted line as
        // well as a solid one.
        bool found = false;
        for (int x = 0; x < 40; ++x)
            found = found || kuvtest::pixel(c.image, x, 0) == k.pen || kuvtest::pixel(c.image, x, 1) == k.pen;
        EXPECT_TRUE(found);
    }
    // Only a focus-rectangle record draws.
    kuvtest::Canvas c(40, 20);
    O plain;
    plain.rect = CkuvRect(0, 0, 40, 20);
    s.drawPrimitive(S::PrimitiveFrameFocusRect, &plain, &c.painter);
    EXPECT_EQ(kuvtest::inkCount(c.image), 0);
}

TEST(CommonStyleDraw, CheckBoxLeavesTheCallersRectangleAlone)
{
    CkuvCommonStyle s;
    auto o = styled<CkuvStyleOptionButton>(CkuvRect(0, 0, 20, 20));
    o.state = O::StateEnabled | O::StateOn;
    kuvtest::Canvas a(30, 30), b(30, 30);
    s.drawPrimitive(S::PrimitiveIndicatorCheckBox, &o, &a.painter);
    // Checked before the second draw. If the style shrank the caller's rectangle in place, the
    // second box would come out smaller than the first.
    EXPECT_EQ(o.rect, CkuvRect(0, 0, 20, 20));
    s.drawPrimitive(S::PrimitiveIndicatorCheckBox, &o, &b.painter);
    // Both draws are the same: box 2 pixels in, filled with the button colour.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            ASSERT_EQ(kuvtest::pixel(a.image, x, y), kuvtest::pixel(b.image, x, y)) << x << "," << y;
    // Alpha 0 means the pixel was never painted, so the box does not reach the left edge of its
    // rectangle.
    EXPECT_EQ(kuvtest::alphaAt(a.image, 0, 10), 0);
    EXPECT_TRUE(hasColor(a.image, kDark, 1, 1, 4, 19));
    EXPECT_TRUE(hasColor(a.image, kButton, 3, 3, 6, 6));

    // Partly checked: a diagonal in the window-text colour. The caller's
    // brush comes back; the window-text pen stays on the painter.
    kuvtest::Canvas c(30, 30);
    // Replaces StateOn instead of adding to it, so the box is partly checked only.
    o.state = O::StateEnabled | O::StateNoChange;
    const CkuvBrush callerBrush(CkuvRgba(1, 2, 3));
    // An unusual pen and brush, so that a later comparison cannot match a default by chance.
    c.painter.setPen(CkuvPen(CkuvRgba(9, 8, 7)));
    c.painter.setBrush(callerBrush);
    s.drawPrimitive(S::PrimitiveIndicatorCheckBox, &o, &c.painter);
    // The area around the middle of the 20-pixel box, where a diagonal has to pass. The next check
    // looks left of the middle, where the button colour must still show.
    EXPECT_TRUE(hasColor(c.image, kWindowText, 9, 9, 12, 12));
    EXPECT_TRUE(hasColor(c.image, kButton, 3, 10, 6, 12));
    EXPECT_EQ(c.painter.pen().color(), kWindowText);
    EXPECT_TRUE(c.painter.brush() == callerBrush);
}

// The shape of an arrow is tested by rows: a row near its wide side must have the colour, and a
// row beyond its tip or base must not.
TEST(CommonStyleDraw, ArrowsEnabledAndDisabled)
{
    CkuvCommonStyle s;
    auto o = styled<O>(CkuvRect(0, 0, 20, 20));
    o.state = O::StateEnabled;
    kuvtest::Canvas up(20, 20), down(20, 20);
    s.drawPrimitive(S::PrimitiveIndicatorArrowUp, &o, &up.painter);
    s.drawPrimitive(S::PrimitiveIndicatorArrowDown, &o, &down.painter);
    // The up arrow is wide at the bottom, the down arrow at the top.
    EXPECT_TRUE(hasColor(up.image, kButtonText, 4, 10, 16, 11));
    EXPECT_FALSE(hasColor(up.image, kButtonText, 0, 4, 20, 5));
    EXPECT_TRUE(hasColor(down.image, kButtonText, 4, 8, 16, 9));
    EXPECT_FALSE(hasColor(down.image, kButtonText, 0, 15, 20, 16));

    // Disabled: a dark shadow one pixel down and right, then mid on top.
    kuvtest::Canvas off(20, 20);
    // No enabled flag, so the arrow takes its disabled form.
    o.state = 0;
    s.drawPrimitive(S::PrimitiveIndicatorArrowRight, &o, &off.painter);
    EXPECT_TRUE(hasColor(off.image, kDark));
    // Both colours must be visible. If mid were drawn without the one-pixel offset, it would cover
    // the dark shape completely.
    EXPECT_TRUE(hasColor(off.image, kMid));
    EXPECT_FALSE(hasColor(off.image, kButtonText));

    kuvtest::Canvas tiny(20, 20);
    // One pixel wide leaves no room for an arrow, and the style must then draw nothing.
    o.rect = CkuvRect(0, 0, 1, 20);
    s.drawPrimitive(S::PrimitiveIndicatorArrowRight, &o, &tiny.painter);
    EXPECT_EQ(kuvtest::inkCount(tiny.image), 0);
}

// No font is set, since these symbols contain no text.
TEST(CommonStyleDraw, SpinSymbols)
{
    CkuvCommonStyle s;
    O o;
    o.palette = rolePalette();
    o.state = O::StateEnabled;
    // At 6 pixels wide the symbol is left out; the 20 by 14 rectangle below has room for it.
    o.rect = CkuvRect(0, 0, 6, 10);
    kuvtest::Canvas narrow(20, 20);
    s.drawPrimitive(S::PrimitiveIndicatorSpinUp, &o, &narrow.painter);
    EXPECT_EQ(kuvtest::inkCount(narrow.image), 0);

    o.rect = CkuvRect(0, 0, 20, 14);
    kuvtest::Canvas up(24, 24);
    s.drawPrimitive(S::PrimitiveIndicatorSpinUp, &o, &up.painter);
    EXPECT_TRUE(hasColor(up.image, kButtonText));

    kuvtest::Canvas plus(24, 24), minus(24, 24);
    o.rect = CkuvRect(0, 0, 20, 20);
    s.drawPrimitive(S::PrimitiveIndicatorSpinPlus, &o, &plus.painter);
    s.drawPrimitive(S::PrimitiveIndicatorSpinMinus, &o, &minus.painter);
    // Both have the bar; only plus has the upright.
    EXPECT_EQ(kuvtest::pixel(plus.image, 5, 10), argb(kButtonText));
    // Row 10 is the middle of the 20-pixel square, where the bar lies. The point 10, 4 is on the
    // middle column above the bar, so only the upright can reach it.
    EXPECT_EQ(kuvtest::pixel(minus.image, 5, 10), argb(kButtonText));
    EXPECT_EQ(kuvtest::pixel(plus.image, 10, 4), argb(kButtonText));
    EXPECT_EQ(kuvtest::alphaAt(minus.image, 10, 4), 0);
}

TEST(CommonStyleDraw, PushButtons)
{
    CkuvCommonStyle s;
    auto b = styled<CkuvStyleOptionButton>(CkuvRect(0, 0, 80, 30));
    b.text = "OK";
    b.state = O::StateEnabled;

    kuvtest::Canvas normal(80, 30);
    s.drawControl(S::ControlPushButton, &b, &normal.painter);
    EXPECT_EQ(kuvtest::pixel(normal.image, 10, 15), argb(kButton));
    const auto up = columnsOf(normal.image, kButtonText);
    // Stops the test when no label is found; otherwise the -1 from columnsOf would be used as a
    // column below.
    ASSERT_GE(up.first, 0);

    // Pressed: the label moves two pixels right.
    kuvtest::Canvas pressed(80, 30);
    b.state |= O::StateSunken;
    s.drawControl(S::ControlPushButton, &b,
                  &pressed.painter);
    const auto down = columnsOf(pressed.image, kButtonText);
    // Both ends must move by 2. Checking one end alone would also pass if the label had merely
    // grown or shrunk.
    EXPECT_EQ(down.first, up.first + 2);
    EXPECT_EQ(down.second, up.second + 2);

    // Flat and not pressed: only the label.
    kuvtest::Canvas flat(80, 30);
    // Clears StateSunken left over from the pressed draw, since the flat look applies only while
    // the button is up.
    b.state = O::StateEnabled;
    b.features = 0x1;
    s.drawControl(S::ControlPushButton, &b, &flat.painter);
    EXPECT_FALSE(hasColor(flat.image, kButton));
    EXPECT_FALSE(hasColor(flat.image, kLight));
    EXPECT_TRUE(hasColor(flat.image, kButtonText));

    // A menu button adds the arrow at the right.
    kuvtest::Canvas menu(80, 30);
    b.features = 0x2;
    // Only the last quarter, columns 60 to 79, is searched, which is where the arrow belongs.
    s.drawControl(S::ControlPushButtonBevel, &b, &menu.painter);
    EXPECT_TRUE(hasColor(menu.image, kButtonText, 60, 0, 80, 30));
    kuvtest::keepPng(menu.image, "style_menubutton");
}

// One record serves both controls. The two indicators are told apart by role: the check box is
// outlined in dark, the radio button shows the window-text colour.
TEST(CommonStyleDraw, CheckBoxAndRadioButtonControls)
{
    CkuvCommonStyle s;
    auto b = styled<CkuvStyleOptionButton>(CkuvRect(0, 0, 100, 24));
    b.text = "Pump";
    b.state = O::StateEnabled | O::StateOn;
    kuvtest::Canvas check(100, 24), radio(100, 24);
    s.drawControl(S::ControlCheckBox, &b, &check.painter);
    s.drawControl(S::ControlRadioButton, &b, &radio.painter);
    // Indicator at the left, label text right of it.
    EXPECT_TRUE(hasColor(check.image, kDark, 0, 0, 20, 24));
    EXPECT_TRUE(hasColor(check.image, kButtonText, 26, 0, 100, 24));
    EXPECT_FALSE(hasColor(check.image, kButtonText, 0, 0, 25, 24));
    EXPECT_TRUE(hasColor(radio.image, kWindowText, 0, 0, 18, 24));
    EXPECT_TRUE(hasColor(radio.image, kButtonText, 24, 0, 100, 24));
}

TEST(CommonStyleDraw, ProgressBars)
{
    CkuvCommonStyle s;
    // Uses the older progress bar record, where controlOption uses the V2 one, so the contents
    // element must accept both.
    auto pb = styled<CkuvStyleOptionProgressBar>(CkuvRect(0, 0, 100, 20));
    pb.maximum = 100;
    pb.progress = 50;
    kuvtest::Canvas chunks(100, 20);
    s.drawControl(S::ControlProgressBarContents, &pb, &chunks.painter);
    // Five chunks of 9 from x 2: the fifth ends before x 47.
    EXPECT_EQ(kuvtest::pixel(chunks.image, 4, 10), argb(kHighlight));
    // Chunk number i starts at 2 + 9 * i, so the fifth starts at x 38 and ends at 46. The sample
    // at 41 is inside it, and from 47 on nothing may be highlighted.
    EXPECT_EQ(kuvtest::pixel(chunks.image, 2 + 4 * 9 + 3, 10), argb(kHighlight));
    EXPECT_FALSE(hasColor(chunks.image, kHighlight, 2 + 5 * 9, 0, 100, 20));

    // Busy: one line 5 pixels from the left edge.
    kuvtest::Canvas busy(100, 20);
    // The left edge is moved to 10, so the line belongs near x 15. A position measured from the
    // canvas edge would land near 5 and miss the range 13 to 17.
    pb.rect = CkuvRect(10, 0, 100, 20);
    // A maximum of zero turns the bar into the busy form, in which progress is a position and not
    // a share.
    pb.maximum = 0;
    pb.progress = 5;
    s.drawControl(S::ControlProgressBarContents, &pb, &busy.painter);
    const auto cols = columnsOf(busy.image, kHighlight);
    EXPECT_GE(cols.first, 13);
    EXPECT_LE(cols.second, 17);

    // A busy bar too narrow to move in draws nothing.
    for (int w : {1, 3, 4}) {
        // Maximum is still 0 and progress still 5, so these bars are busy too and progress lies
        // beyond their whole width.
        kuvtest::Canvas narrow(20, 20);
        pb.rect = CkuvRect(0, 0, w, 20);
        s.drawControl(S::ControlProgressBarContents, &pb, &narrow.painter);
        EXPECT_EQ(kuvtest::inkCount(narrow.image), 0) << w;
    }

    // Right to left fills from the right.
    kuvtest::Canvas rtl(100, 20);
    pb.rect = CkuvRect(0, 0, 100, 20);
    // Restores the ordinary range after the busy cases. At half full the fill stays in the right
    // half, so columns 0 to 39 must be free of it.
    pb.maximum = 100;
    pb.progress = 50;
    pb.direction = KUV::RightToLeft;
    s.drawControl(S::ControlProgressBarContents, &pb, &rtl.painter);
    EXPECT_TRUE(hasColor(rtl.image, kHighlight, 80, 0, 100, 20));
    EXPECT_FALSE(hasColor(rtl.image, kHighlight, 0, 0, 40, 20));
}

TEST(CommonStyleDraw, ScrollBarParts)
{
    CkuvCommonStyle s;
    // The state is left at its default, without the enabled flag, which makes this first slider
    // the disabled case.
    auto sl = styled<CkuvStyleOptionSlider>(CkuvRect(0, 0, 30, 16));
    kuvtest::Canvas off(30, 16);
    s.drawControl(S::ControlScrollBarSlider, &sl, &off.painter);
    // Disabled: a flat light rectangle, no bevel.
    EXPECT_EQ(kuvtest::pixel(off.image, 15, 8), argb(kLight));
    EXPECT_FALSE(hasColor(off.image, kDark));
    EXPECT_FALSE(hasColor(off.image, kButton));

    kuvtest::Canvas on(30, 16);
    sl.state = O::StateEnabled;
    s.drawControl(S::ControlScrollBarSlider, &sl, &on.painter);
    EXPECT_EQ(kuvtest::pixel(on.image, 15, 8), argb(kButton));

    kuvtest::Canvas page(30, 16);
    // A pressed page area is filled in the shadow colour, which separates it from both slider
    // looks above.
    sl.state = O::StateEnabled | O::StateSunken;
    s.drawControl(S::ControlScrollBarAddPage, &sl, &page.painter);
    EXPECT_EQ(kuvtest::pixel(page.image, 15, 8), argb(kShadow));
}

TEST(CommonStyleDraw, ComboBoxLabelLeavesNoClip)
{
    CkuvCommonStyle s;
    CkuvStyleOptionComboBox cb;
    cb.palette = rolePalette();
    cb.font = testFont();
    // The font colour equals the palette's Text colour here, so the check passes whichever of the
    // two the label uses.
    cb.font.setColor(kText);
    cb.rect = CkuvRect(0, 0, 120, 30);
    cb.currentText = "Mould 7";
    kuvtest::Canvas c(120, 30);
    s.drawControl(S::ControlComboBoxLabel, &cb, &c.painter);
    EXPECT_TRUE(hasColor(c.image, kText, 0, 0, 95, 30));
    // A fill afterwards reaches the arrow area too.
    c.painter.setPen(CkuvPen());
    c.painter.setBrush(CkuvBrush(kWindow));
    c.painter.drawRect(0, 0, 120, 30);
    // This point lies right of the label area. A clip left on the painter would keep the fill from
    // reaching it.
    EXPECT_EQ(kuvtest::pixel(c.image, 110, 15), argb(kWindow));
}

// The two step buttons are located with subControlRect on the same option, so the test follows the
// layout and does not fix positions itself. The arrow colour then tells which button was drawn as
// disabled.
TEST(CommonStyleDraw, SpinBoxDisablesTheStepThatIsNotAllowed)
{
    CkuvCommonStyle s;
    auto sb = styled<CkuvStyleOptionSpinBox>(CkuvRect(0, 0, 100, 30));
    sb.frame = true;
    sb.state = O::StateEnabled;
    sb.stepEnabled = 1; // up only
    kuvtest::Canvas c(100, 30);
    s.drawComplexControl(S::ComplexSpinBox, &sb, &c.painter);
    kuvtest::keepPng(c.image, "style_spinbox");
    const CkuvRect up = s.subControlRect(S::ComplexSpinBox, &sb, S::SubSpinBoxUp);
    const CkuvRect down = s.subControlRect(S::ComplexSpinBox, &sb, S::SubSpinBoxDown);
    EXPECT_TRUE(hasColor(c.image, kButtonText, up.left(), up.top(), up.right(), up.bottom()));
    EXPECT_FALSE(hasColor(c.image, kDisabledButtonText, up.left(), up.top(), up.right(), up.bottom()));
    EXPECT_TRUE(hasColor(c.image, kDisabledButtonText, down.left(), down.top(), down.right(), down.bottom()));
    // The down arrow is drawn with the disabled colours, yet the caller's palette must still be in
    // its active group afterwards.
    EXPECT_EQ(sb.palette.currentColorGroup(), CkuvPalette::Active);
}

TEST(CommonStyleDraw, ComboBoxArrowPressedAndNot)
{
    CkuvCommonStyle s;
    auto cb = styled<CkuvStyleOptionComboBox>(CkuvRect(0, 0, 120, 30));
    cb.state = O::StateEnabled;
    const CkuvRect ar = s.subControlRect(S::ComplexComboBox, &cb, S::SubComboBoxArrow);
    kuvtest::Canvas raised(120, 30), pressed(120, 30);
    s.drawComplexControl(S::ComplexComboBox, &cb, &raised.painter);
    // The pressed look is asked for by naming the active part; the state stays plain enabled.
    cb.activeSubControls = S::SubComboBoxArrow;
    s.drawComplexControl(S::ComplexComboBox, &cb, &pressed.painter);
    // Raised: a light top edge; pressed: a dark outline instead.
    EXPECT_TRUE(hasColor(raised.image, kLight, ar.left(), ar.top() - 1, ar.right(), ar.top() + 1));
    EXPECT_FALSE(hasColor(pressed.image, kLight, ar.left(), ar.top() - 1, ar.right(), ar.top() + 1));
    EXPECT_TRUE(hasColor(pressed.image, kDark, ar.left(), ar.top() - 1, ar.right(), ar.top() + 1));
    // The field beside the arrow is filled with the base colour.
    EXPECT_EQ(kuvtest::pixel(raised.image, 40, 15), argb(kBase));
}

TEST(CommonStyleDraw, ToolButtonPanelFollowsAutoRaise)
{
    CkuvCommonStyle s;
    auto tb = styled<CkuvStyleOptionToolButton>(CkuvRect(0, 0, 60, 30));
    tb.text = "Jog";
    // Raised and auto-raise together, without the mouse over the button: the panel stays hidden
    // but the label is drawn.
    tb.state = O::StateEnabled | O::StateRaised | O::StateAutoRaise;
    kuvtest::Canvas flat(60, 30), hover(60, 30);
    s.drawComplexControl(S::ComplexToolButton, &tb, &flat.painter);
    EXPECT_FALSE(hasColor(flat.image, kButton));
    EXPECT_TRUE(hasColor(flat.image, kButtonText));
    // Adding the mouse-over flag is the only change, so the panel that now appears is due to it.
    tb.state |= O::StateMouseOver;
    s.drawComplexControl(S::ComplexToolButton, &tb, &hover.painter);
    EXPECT_TRUE(hasColor(hover.image, kButton));
}

TEST(CommonStyleDraw, ToolButtonArrowWithoutIconTakesTheMarginAlone)
{
    // With no icon the icon area is the margin: 6 pixels on top for text
    // under the icon, 8 on the left for text beside it.
    CkuvCommonStyle s;
    auto tb = styled<CkuvStyleOptionToolButton>(CkuvRect(0, 0, 40, 40));
    // No text is set, so any button-text colour found below comes from the arrow.
    tb.state = O::StateEnabled;
    tb.features = 0x1;
    tb.arrowType = KUV::DownArrow;
    tb.toolButtonStyle = KUV::ToolButtonTextUnderIcon;
    kuvtest::Canvas under(40, 40), beside(40, 40);
    s.drawControl(S::ControlToolButtonLabel, &tb, &under.painter);
    EXPECT_TRUE(hasColor(under.image, kButtonText, 0, 0, 40, 6));
    // Together with the line before, this fixes the border exactly: the arrow is in rows 0 to 5
    // and nowhere lower.
    EXPECT_FALSE(hasColor(under.image, kButtonText, 0, 6, 40, 40));
    tb.toolButtonStyle = KUV::ToolButtonTextBesideIcon;
    s.drawControl(S::ControlToolButtonLabel, &tb, &beside.painter);
    kuvtest::keepPng(beside.image, "style_toolbutton_arrow_beside");
    EXPECT_TRUE(hasColor(beside.image, kButtonText, 0, 0, 8, 40));
    EXPECT_FALSE(hasColor(beside.image, kButtonText, 8, 0, 40, 40));
}

TEST(CommonStyleDraw, SlidersAndScrollBars)
{
    CkuvCommonStyle s;
    auto sl = styled<CkuvStyleOptionSlider>(CkuvRect(0, 0, 200, 40));
    sl.state = O::StateEnabled;
    sl.maximum = 100;
    sl.sliderPosition = 50;
    sl.singleStep = 1;
    sl.pageStep = 10;
    sl.tickPosition = 1;
    kuvtest::Canvas up(200, 40);
    s.drawComplexControl(S::ComplexSlider, &sl, &up.painter);
    kuvtest::keepPng(up.image, "style_slider_up");
    // The handle's place is asked for, not assumed, so the checks below are relative to wherever
    // the layout puts it.
    const CkuvRect h = s.subControlRect(S::ComplexSlider, &sl, S::SubSliderHandle);
    // The handle points up: its middle reaches higher than its corners.
    EXPECT_TRUE(hasColor(up.image, kButton, h.left() + 4, h.top() + 2, h.left() + 7, h.top() + 4));
    // The corner column beside the tip must be free of the button colour; a plain rectangular
    // handle would fail here.
    EXPECT_FALSE(hasColor(up.image, kButton, h.left(), h.top(), h.left() + 1, h.top() + 3));
    // Tick marks above the groove in the window-text colour.
    EXPECT_TRUE(hasColor(up.image, kWindowText, 0, 0, 200, 10));

    // Ticks on both sides: a plain raised button handle.
    kuvtest::Canvas both(200, 40);
    // Changes the handle's shape as well as the ticks, so its rectangle is fetched again.
    sl.tickPosition = 3;
    sl.tickInterval = 0;
    s.drawComplexControl(S::ComplexSlider, &sl, &both.painter);
    const CkuvRect h2 = s.subControlRect(S::ComplexSlider, &sl, S::SubSliderHandle);
    EXPECT_EQ(kuvtest::pixel(both.image, h2.left() + 5, h2.top() + 8), argb(kButton));

    // A range as wide as int with a step of one still paints at once.
    kuvtest::Canvas wide(200, 40);
    sl.minimum = 0;
    // The largest 32-bit int. A loop with a mark for every value would run over two thousand
    // million times for 200 columns, and adding a step to the last value would overflow.
    sl.maximum = 0x7fffffff;
    sl.sliderPosition = 0;
    sl.tickInterval = 0;
    // With tick interval and page step at zero and a negative single step, none of the three gives
    // a usable distance between marks, yet marks must still appear. No time limit is asserted, so
    // a drawing loop that became too slow would show up as a test that hangs.
    sl.singleStep = -5;
    sl.pageStep = 0;
    sl.tickPosition = 1;
    s.drawComplexControl(S::ComplexSlider, &sl, &wide.painter);
    EXPECT_TRUE(hasColor(wide.image, kWindowText, 0, 0, 200, 10));

    // A scroll bar skips its null first and last parts and draws the rest.
    auto bar = styled<CkuvStyleOptionSlider>(CkuvRect(0, 0, 200, 16));
    bar.state = O::StateEnabled | O::StateHorizontal;
    bar.maximum = 100;
    bar.pageStep = 20;
    kuvtest::Canvas sb(200, 16);
    s.drawComplexControl(S::ComplexScrollBar, &bar, &sb.painter);
    kuvtest::keepPng(sb.image, "style_scrollbar");
    // A point in the track right of the slider, where the page area shows in the light colour. The
    // two checks below look for an arrow in the 16 pixels at each end.
    EXPECT_EQ(kuvtest::pixel(sb.image, 150, 8), argb(kLight));
    EXPECT_TRUE(hasColor(sb.image, kButtonText, 0, 0, 16, 16));
    EXPECT_TRUE(hasColor(sb.image, kButtonText, 184, 0, 200, 16));
}

TEST(CommonStyleDraw, DialsWithAndWithoutNotches)
{
    CkuvCommonStyle s;
    auto d = styled<CkuvStyleOptionSlider>(CkuvRect(0, 0, 80, 80));
    d.state = O::StateEnabled;
    d.minimum = 0;
    // Minimum equals maximum, so a pointer angle worked out by dividing by the range would divide
    // by zero.
    d.maximum = 0;
    d.subControls = S::SubDialTickmarks;
    d.tickInterval = 0; // no notch step: no notches, and no fault
    d.pageStep = 0;
    kuvtest::Canvas flat(80, 80);
    s.drawComplexControl(S::ComplexDial, &d, &flat.painter);
    kuvtest::keepPng(flat.image, "style_dial");
    // An empty range points straight up: the pointer is above the centre.
    EXPECT_TRUE(hasColor(flat.image, kButton, 38, 14, 42, 30));
    EXPECT_FALSE(hasColor(flat.image, kButton, 30, 56, 50, 75));
    EXPECT_TRUE(hasColor(flat.image, kWindow, 20, 40, 25, 41));
    // Tick marks are requested, but with an interval of zero none may appear.
    EXPECT_FALSE(hasColor(flat.image, kWindowText));

    // Notches with no page step, or a reversed range, draw without fault.
    for (int pageStep : {0, 7}) {
        // A maximum of -50 lies below the minimum of 0 and makes the reversed range. Only the dial
        // face is checked, because the main point is that the draw returns at all.
        for (int maximum : {100, -50}) {
            kuvtest::Canvas c(80, 80);
            d.maximum = maximum;
            d.tickInterval = 10;
            d.pageStep = pageStep;
            s.drawComplexControl(S::ComplexDial, &d, &c.painter);
            EXPECT_TRUE(hasColor(c.image, kWindow, 20, 40, 25, 41));
        }
    }

    kuvtest::Canvas notched(80, 80);
    d.maximum = 100;
    d.tickInterval = 10;
    d.pageStep = 50;
    s.drawComplexControl(S::ComplexDial, &d, &notched.painter);
    // Compares with the first dial, which has no notches: they must add painted pixels to the
    // picture.
    EXPECT_GT(kuvtest::inkCount(notched.image), kuvtest::inkCount(flat.image));
}

TEST(CommonStyleDraw, TitleBarShowsLabelAndEmptyButtonPanels)
{
    CkuvCommonStyle s;
    auto t = styled<CkuvStyleOptionTitleBar>(CkuvRect(0, 0, 200, 20));
    t.state = O::StateEnabled;
    t.text = "Heating";
    t.titleBarFlags = 0x2000;
    kuvtest::Canvas c(200, 20);
    s.drawComplexControl(S::ComplexTitleBar, &t, &c.painter);
    kuvtest::keepPng(c.image, "style_titlebar");
    // The label runs from highlight on the left towards base on the right.
    const CkuvRgba left = CkuvRgba::fromRgba(kuvtest::pixel(c.image, 0, 10));
    const CkuvRgba mid = CkuvRgba::fromRgba(kuvtest::pixel(c.image, 100, 2));
    EXPECT_NEAR(left.red(), kHighlight.red(), 3);
    EXPECT_NEAR(left.blue(), kHighlight.blue(), 3);
    // Highlight has red 0 and base has red 250, so halfway along the red is about 125. A label
    // filled with plain highlight would stay at 0.
    EXPECT_GT(mid.red(), 100);
    const CkuvRect close = s.subControlRect(S::ComplexTitleBar, &t, S::SubTitleBarCloseButton);
    // The middle of the close button shows the plain button colour, so the panel is there but
    // carries no symbol.
    EXPECT_EQ(kuvtest::pixel(c.image, close.left() + 7, close.top() + 7), argb(kButton));
}

// A control number the style does not know must produce one message with that number and no ink.
// The exact text is compared, including the line end, so a change of wording in the style needs a
// change here.
TEST(CommonStyleDraw, UnknownComplexControlIsReported)
{
    CkuvCommonStyle s;
    CkuvStyleOptionSlider sl;
    kuvtest::Canvas c(20, 20);
    kuvtest::StdoutCapture cap;
    s.drawComplexControl(S::ComplexControl(9), &sl, &c.painter);
    EXPECT_EQ(cap.text(), "drawComplexControl control not handled 9\n");
    EXPECT_EQ(kuvtest::inkCount(c.image), 0);
}
