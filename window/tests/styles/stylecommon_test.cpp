/*
 * Checks the numbers the common style computes: pixel metrics, hints, sizes, sub-rectangles, hit
 * tests and generated icon colours. Each test builds a style on the stack, fills an option record
 * by hand and compares the results with literal values, so a changed constant or rounding step
 * shows up as an exact mismatch. The results build on each other: the frame width feeds other
 * metrics and the button rectangles, and the hit tests use points whose answers follow from the
 * rectangles checked earlier. Tests share no objects, but one changes the application-wide strut
 * and must put it back. Only the focus-ring test needs a window system and a real widget.
 */
#include "kernel/tests/kuvtestsupport.h"
#include "window/kuvapplication.h"
#include "window/kuvicon.h"
#include "window/styles/kuvcommonstyle.h"
#include "window/tests/kuvwindowtest.h"
#include "window/widgets/core/kuvwidget.h"

#include <gtest/gtest.h>

#include <string>

using namespace Zarvik;

namespace {

typedef CkuvBaseStyle S;
// The base option record. Besides its use for generic elements, the tests pass it where a specific
// record is expected, to exercise the path for a record of the wrong kind.
typedef CkuvStyleOption O;

// Takes the four edges, with right and bottom inclusive, while the four-argument CkuvRect
// constructor takes x, y, width and height. CkuvRect(0, 0, 100, 30) is therefore the same
// rectangle as R(0, 0, 99, 29).
CkuvRect R(int l, int t, int r, int b) { return CkuvRect::fromCoords(l, t, r, b); }

// Compares edge by edge, so a failure names the edge that moved. The rectangle is stored first so
// that the call under test runs once, and the do/while wrapper makes the macro behave as a single
// statement.
#define EXPECT_RECT(got, l, t, r, b)                                                                           \
    do {                                                                                                       \
        const CkuvRect g_ = (got);                                                                             \
        EXPECT_EQ(g_.left(), l);                                                                               \
        EXPECT_EQ(g_.top(), t);                                                                                \
        EXPECT_EQ(g_.right(), r);                                                                              \
        EXPECT_EQ(g_.bottom(), b);                                                                             \
    } while (0)

// A derived style whose frame is wider: the metrics built on it follow.
class WideFrameStyle : public CkuvCommonStyle {
public:
    // Overrides one metric and passes the rest to the base class. The base reaches this override
    // only if it asks for the frame width through the virtual call, which is what the
    // derived-frame test relies on.
    int pixelMetric(PixelMetric m, const CkuvStyleOption *o = nullptr, const CkuvWidget *w = nullptr) const override
    {
        return m == MetricDefaultFrameWidth ? 5 : CkuvCommonStyle::pixelMetric(m, o, w);
    }
};

// Orientation 1 is horizontal and 2 is vertical. Range, position and ticks stay at the record's
// defaults, so each test sets only the fields it depends on.
CkuvStyleOptionSlider slider(int w, int h, int orientation = 1)
{
    CkuvStyleOptionSlider o;
    o.rect = CkuvRect(0, 0, w, h);
    o.orientation = orientation;
    return o;
}

} // namespace

TEST(CommonStyle, RegistersItsClassName)
{
    CkuvCommonStyle s;
    EXPECT_TRUE(s.inherits("CkuvCommonStyle"));
    EXPECT_TRUE(s.inherits("CkuvBaseStyle"));
}

TEST(CommonStyle, FixedPixelMetrics)
{
    CkuvCommonStyle s;
    // Indexed by the numeric value of the metric, so inserting or reordering enumerators shifts
    // the table. Entry 30, for example, is 2 here and becomes 5 in the derived-style test, because
    // it follows the frame width. Dropping an initialiser would not fail to compile: the tail
    // would silently become zero.
    const int expected[74] = {
        6,  0,  12, 2,  2,  2,  2,  2,  -1, 16, 9,  16, 17, 11, 0,  6,  6,  8,  1,  3,  24, 0,  2,  2,  9,
        0,  18, 10, 0,  0,  2,  6,  0,  2,  0,  0,  0,  20, 20, 18, 18, 16, 16, 5,  70, 30, 4,  196, 4, 32,
        4,  2,  2,  16, 1,  8,  4,  0,  6,  12, 2,  11, 9,  6,  16, 16, 32, 16, 32, 2,  2,  1,  16, 5,
    };
    for (int m = 0; m < 74; ++m)
        EXPECT_EQ(s.pixelMetric(S::PixelMetric(m)), expected[m]) << "metric " << m;
    // Values just past the table and below zero must fall through to 0 instead of being treated as
    // a known metric.
    EXPECT_EQ(s.pixelMetric(S::PixelMetric(74)), 0);
    EXPECT_EQ(s.pixelMetric(S::PixelMetric(-3)), 0);
}

TEST(CommonStyle, MetricsThatReadTheOption)
{
    CkuvCommonStyle s;
    O plain;
    plain.rect = CkuvRect(0, 0, 50, 64);
    // The two rectangles differ only in height, so the indicator depends on the height: 64 gives
    // 20 and 20 gives 12.
    EXPECT_EQ(s.pixelMetric(S::MetricMenuButtonIndicator, &plain), 20);
    plain.rect = CkuvRect(0, 0, 50, 20);
    EXPECT_EQ(s.pixelMetric(S::MetricMenuButtonIndicator, &plain), 12);

    struct Case {
        // Width and height are swapped for orientation 2, so equal results show that the style
        // measures along the slider's own axis. The handle is 11 long and 17 thick: the space is
        // 200 - 11 = 189, the thickness left over is 40 - 17 = 23, tick value 1 puts all of it
        // before the groove, and 3 puts half, 11, there. Values 0 and 2 leave no offset.
        int w, h, orientation, ticks, offset, space;
    } cases[] = {
        {200, 40, 1, 3, 11, 189}, {200, 40, 1, 1, 23, 189}, {200, 40, 1, 2, 0, 189},
        {40, 200, 2, 3, 11, 189}, {40, 200, 2, 1, 23, 189}, {200, 40, 1, 0, 0, 189},
    };
    for (const Case &c : cases) {
        CkuvStyleOptionSlider o = slider(c.w, c.h, c.orientation);
        o.tickPosition = c.ticks;
        EXPECT_EQ(s.pixelMetric(S::MetricSliderTickmarkOffset, &o), c.offset) << c.orientation << "/" << c.ticks;
        EXPECT_EQ(s.pixelMetric(S::MetricSliderSpaceAvailable, &o), c.space) << c.orientation << "/" << c.ticks;
    }
    // Not a slider: no offset, and the fixed fallback space.
    EXPECT_EQ(s.pixelMetric(S::MetricSliderTickmarkOffset, &plain), 0);
    EXPECT_EQ(s.pixelMetric(S::MetricSliderSpaceAvailable, &plain), 6);

    CkuvStyleOptionTitleBar tb;
    EXPECT_EQ(s.pixelMetric(S::MetricTitleBarHeight, &tb), 18);
    // The flags alone change the height here, from 18 to 16; rectangle and font are untouched.
    tb.titleBarFlags = 0x100 | 11;
    EXPECT_EQ(s.pixelMetric(S::MetricTitleBarHeight, &tb), 16);
}

TEST(CommonStyle, DerivedFrameWidthReachesTheMetricsBuiltOnIt)
{
    WideFrameStyle s;
    // These metrics have no value of their own but return the default frame width, so a style that
    // overrides that one metric changes them too. A fixed 2 in the base class would fail here.
    for (S::PixelMetric m : {S::MetricSpinBoxFrameWidth, S::MetricComboBoxFrameWidth, S::MetricTabBarBaseHeight,
                             S::MetricTabBarBaseOverlap, S::PixelMetric(30)})
        EXPECT_EQ(s.pixelMetric(m), 5) << m;
    CkuvStyleOptionButton b;
    b.rect = CkuvRect(0, 0, 100, 30);
    // The rectangle runs from 0 to 99 and 0 to 29, and a frame of 5 on each side leaves 5 to 94
    // and 5 to 24. The element code must therefore also ask for the overridden metric.
    EXPECT_RECT(s.subElementRect(S::ElementPushButtonContents, &b), 5, 5, 94, 24);
}

TEST(CommonStyle, StyleHints)
{
    CkuvCommonStyle s;
    struct Case {
        // Pairs of numeric hint and value, asked without option or widget, so these are the
        // defaults. Hint 200 stands for an unknown hint and must give 0.
        int hint, value;
    } cases[] = {
        {0, 0},    {1, 0},   {2, 0},   {4, 2},   {5, 1},   {6, 1},    {10, 132}, {17, 256}, {18, 1},
        {19, 0},   {30, 1},  {33, 128}, {36, -1}, {37, 42}, {38, 1},   {39, 0},   {40, 22},  {42, 1},
        {45, 1},   {46, 0},  {47, 75}, {48, 150}, {49, 1}, {50, 255}, {52, 1},   {53, 11},  {54, 1},
        {57, 600}, {58, 1},  {61, 1},  {62, 10}, {63, 0},  {64, 2},   {65, 0},   {67, 0},   {68, 0},
        {200, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(s.styleHint(S::StyleHint(c.hint)), c.value) << "hint " << c.hint;

    O o;
    o.direction = KUV::RightToLeft;
    o.palette.setBrush(CkuvPalette::All, CkuvPalette::Mid, CkuvBrush(CkuvRgba(0x12, 0x34, 0x56)));
    // The table above expects 0 for this hint without an option; a right-to-left option turns it
    // into 1.
    EXPECT_EQ(s.styleHint(S::Hint63, &o), 1);
    // The colour comes from the palette's Mid brush and is packed as alpha, red, green, blue into
    // the int result. With alpha 0xff the int is negative, hence the cast before comparing.
    EXPECT_EQ(kuint32(s.styleHint(S::HintTableGridLineColor, &o)), 0xff123456u);

    CkuvStyleHintReturnMask mask;
    // The hint answers 1 even when it cannot fill the mask, so a caller has to look at the region
    // as well as the return value.
    EXPECT_EQ(s.styleHint(S::HintFocusFrameMask, &o, nullptr, &mask), 1);
    EXPECT_TRUE(mask.region.isEmpty()); // no widget to take the ring from
}

// The focus frame's mask is a ring two pixels wide around the widget's rectangle.
TEST(CommonStyle, FocusFrameMaskIsTheRingOfTheWidget)
{
    // Declared before the widget, so it is constructed first and destroyed last, and the widget
    // lives entirely within it.
    kuvtest::WindowSystem ws;
    CkuvCommonStyle s;
    CkuvWidget w;
    w.resize(40, 20);
    CkuvStyleHintReturnMask mask;
    EXPECT_EQ(s.styleHint(S::HintFocusFrameMask, nullptr, &w, &mask), 1);
    EXPECT_EQ(mask.region.boundingRect(), CkuvRect(0, 0, 40, 20));
    struct Probe {
        int x, y;
        // For a 40 by 20 widget the hole covers x 2 to 37 and y 2 to 17. The probes sit on both
        // sides of that border: (37, 17) is the last pixel of the hole, while (38, 17) is already
        // in the ring.
        bool in;
    } probes[] = {{0, 0, true}, {1, 1, true}, {2, 2, false}, {37, 17, false}, {38, 17, true},
                  {39, 19, true}, {20, 1, true}, {20, 2, false}, {1, 10, true}, {2, 10, false}};
    for (const Probe &p : probes)
        EXPECT_EQ(mask.region.contains(CkuvPoint(p.x, p.y)), p.in) << p.x << "," << p.y;

    // A hint return of another kind is left alone.
    CkuvStyleHintReturn other(1, 0xf002);
    EXPECT_EQ(s.styleHint(S::HintFocusFrameMask, nullptr, &w, &other), 1);
}

TEST(CommonStyle, SizesFromContents)
{
    CkuvCommonStyle s;
    CkuvStyleOptionButton b;
    b.rect = CkuvRect(0, 0, 100, 30);
    struct Case {
        // Type, contents size, expected size. A push button adds 24 to the width with a minimum of
        // 89, so 65 is the last width that still gives 89 and 66 gives 90. It adds 10 to the
        // height with a minimum of 23: 14 gives 24, but 5 gives 23 and not 15. A check box adds 4
        // to the height, so 30 gives 34, while 10 is raised to the indicator's 20.
        int type, w, h, ew, eh;
    } buttonCases[] = {
        {S::ContentsPushButton, 40, 14, 89, 24},
        {S::ContentsPushButton, 100, 14, 124, 24},
        {S::ContentsPushButton, 40, 5, 89, 23},
        {S::ContentsPushButton, 65, 14, 89, 24},
        {S::ContentsPushButton, 66, 14, 90, 24},
        // Indicator right edge 19, margins 10; at least the indicator's height.
        {S::ContentsCheckBox, 50, 10, 79, 20},
        {S::ContentsCheckBox, 50, 30, 79, 34},
        {S::ContentsRadioButton, 50, 10, 77, 18},
    };
    for (const Case &c : buttonCases) {
        const CkuvSize got = s.sizeFromContents(S::ContentsType(c.type), &b, CkuvSize(c.w, c.h));
        EXPECT_EQ(got.width(), c.ew) << c.type << " " << c.w;
        EXPECT_EQ(got.height(), c.eh) << c.type << " " << c.w;
    }
    // This feature bit must not change the size: the result is the same 89 by 24 as in the first
    // case of the table.
    b.features = 0x8;
    EXPECT_EQ(s.sizeFromContents(S::ContentsPushButton, &b, CkuvSize(40, 14)), CkuvSize(89, 24));

    // An icon: a push button is never widened to the minimum; a check box
    // with an icon and no text has no margins.
    CkuvStyleOptionButton ib;
    ib.rect = CkuvRect(0, 0, 100, 30);
    ib.icon = CkuvIcon(CkuvImage(16, 16, KUV::FormatArgb32));
    ASSERT_FALSE(ib.icon.isNull());
    // 40 + 24 = 64 stays below 89, the minimum that applied without an icon. Wider contents give
    // the same result with and without the icon.
    EXPECT_EQ(s.sizeFromContents(S::ContentsPushButton, &ib, CkuvSize(40, 14)), CkuvSize(64, 24));
    EXPECT_EQ(s.sizeFromContents(S::ContentsPushButton, &ib, CkuvSize(100, 14)), CkuvSize(124, 24));
    // Only the indicator's right edge is added: 50 + 19 = 69 for the check box and 50 + 17 = 67
    // for the radio button.
    EXPECT_EQ(s.sizeFromContents(S::ContentsCheckBox, &ib, CkuvSize(50, 10)), CkuvSize(69, 20));
    EXPECT_EQ(s.sizeFromContents(S::ContentsRadioButton, &ib, CkuvSize(50, 10)), CkuvSize(67, 18));
    // Text beside the icon brings the margin of 10 back, so 69 becomes 79.
    ib.text = "Go";
    EXPECT_EQ(s.sizeFromContents(S::ContentsCheckBox, &ib, CkuvSize(50, 10)), CkuvSize(79, 20));

    // The wrong record leaves the size as it is.
    O plain;
    EXPECT_EQ(s.sizeFromContents(S::ContentsPushButton, &plain, CkuvSize(40, 14)), CkuvSize(40, 14));
    EXPECT_EQ(s.sizeFromContents(S::ContentsPushButton, nullptr, CkuvSize(40, 14)), CkuvSize(40, 14));

    // These types give a size without any option record, unlike the push button above, which
    // returns the contents size unchanged when the record is null.
    EXPECT_EQ(s.sizeFromContents(S::ContentsToolButton, nullptr, CkuvSize(20, 20)), CkuvSize(26, 25));
    EXPECT_EQ(s.sizeFromContents(S::ContentsTabWidget, nullptr, CkuvSize(20, 20)), CkuvSize(24, 24));
    EXPECT_EQ(s.sizeFromContents(S::ContentsSlider, nullptr, CkuvSize(20, 20)), CkuvSize(20, 20));

    CkuvStyleOptionComboBox cb;
    EXPECT_EQ(s.sizeFromContents(S::ContentsComboBox, &cb, CkuvSize(50, 20)), CkuvSize(75, 24));
    // The frame accounts for 2 pixels on each side. Without it both dimensions shrink by 4, and
    // the remaining 21 pixels of extra width stay.
    cb.frame = false;
    EXPECT_EQ(s.sizeFromContents(S::ContentsComboBox, &cb, CkuvSize(50, 20)), CkuvSize(71, 20));

    CkuvStyleOptionMenuItem mi;
    mi.font.setFontSize(12);
    // The tab splits the label from the shortcut. Together with the column for checkable items
    // this gives 50 + 12 + 26 + 14 = 102, and the height of 10 is raised to 20.
    mi.text = "Open\tCtrl+O";
    EXPECT_EQ(s.sizeFromContents(S::ContentsMenuItem, &mi, CkuvSize(50, 10)), CkuvSize(50 + 12 + 26 + 14, 20));
    mi.text = "Open";
    // With neither a tab in the text nor checkable items in the menu, the extra width falls from
    // 52 to 22. The height of 30 is already large enough and is kept.
    mi.menuHasCheckableItems = false;
    EXPECT_EQ(s.sizeFromContents(S::ContentsMenuItem, &mi, CkuvSize(50, 30)), CkuvSize(50 + 8 + 14, 30));
    // For this item type the contents size is ignored: the width starts from 10 in place of 50,
    // giving 32, and the height is 2 whatever was passed in.
    mi.menuItemType = 2;
    EXPECT_EQ(s.sizeFromContents(S::ContentsMenuItem, &mi, CkuvSize(50, 30)), CkuvSize(10 + 8 + 14, 2));

    CkuvStyleOptionHeader hd;
    hd.font.setFontSize(10);
    hd.text = "Speed";
    // The size comes from the text and the font, not from the 1 by 1 passed in: five characters at
    // size 10 plus 8 is 58 wide, and 10 + 8 is 18 high.
    EXPECT_EQ(s.sizeFromContents(S::ContentsHeaderSection, &hd, CkuvSize(1, 1)), CkuvSize(5 * 10 + 8, 18));
}

TEST(CommonStyle, ButtonAndIndicatorRectangles)
{
    CkuvCommonStyle s;
    CkuvStyleOptionButton b;
    b.rect = R(1, 1, 100, 30);
    // The contents are inset by the frame width of 2, and the focus rectangle by one pixel more.
    EXPECT_RECT(s.subElementRect(S::ElementPushButtonContents, &b), 3, 3, 98, 28);
    EXPECT_RECT(s.subElementRect(S::ElementPushButtonFocusRect, &b), 4, 4, 97, 27);
    // The indicator starts at x 0 whatever the option's left edge.
    EXPECT_RECT(s.subElementRect(S::ElementCheckBoxIndicator, &b), 0, 5, 19, 24);
    // The indicator is centred by height alone, and the option's top edge of 1 is not added: (30 -
    // 18) / 2 = 6 here, and (30 - 20) / 2 = 5 for the check box.
    EXPECT_RECT(s.subElementRect(S::ElementRadioButtonIndicator, &b), 0, 6, 17, 23);
    EXPECT_RECT(s.subElementRect(S::ElementViewItemCheckIndicator, &b), 0, 5, 19, 24);
    // The contents start 6 after the indicator's right edge, 19 + 6 = 25. The width is what
    // remains of 100 after the indicator's 20 and the gap of 6, which is 74, so the right edge is
    // 98.
    EXPECT_RECT(s.subElementRect(S::ElementCheckBoxContents, &b), 25, 1, 98, 30);
    // Right to left mirrors inside the option's rectangle.
    b.direction = KUV::RightToLeft;
    // Mirroring maps x to left + right - x, here 101 - x, so 0 to 19 becomes 82 to 101. The result
    // passes the option's right edge by one because the unmirrored indicator starts one pixel left
    // of the option.
    EXPECT_RECT(s.subElementRect(S::ElementCheckBoxIndicator, &b), 82, 5, 101, 24);
    b.direction = KUV::LeftToRight;

    // No text: the focus rectangle is the indicator less a pixel.
    EXPECT_RECT(s.subElementRect(S::ElementCheckBoxFocusRect, &b), 1, 6, 18, 23);
    EXPECT_RECT(s.subElementRect(S::ElementCheckBoxClickRect, &b), 0, 5, 19, 24);
    b.text = "Heater";
    const CkuvRect focus = s.subElementRect(S::ElementCheckBoxFocusRect, &b);
    // The focus rectangle reaches 3 pixels to the left of the contents, which start at 25. Its
    // right edge depends on the font, so only a lower bound on the width is checked.
    EXPECT_EQ(focus.left(), 22);
    EXPECT_GT(focus.width(), 6);
    // The click area joins indicator and focus rectangle, so it starts at the indicator's left
    // edge and ends where the focus rectangle does.
    const CkuvRect click = s.subElementRect(S::ElementCheckBoxClickRect, &b);
    EXPECT_EQ(click.left(), 0);
    EXPECT_EQ(click.right(), focus.right());

    // Wrong records give the null rectangle.
    O plain;
    plain.rect = b.rect;
    EXPECT_TRUE(s.subElementRect(S::ElementPushButtonContents, &plain).isNull());
    EXPECT_TRUE(s.subElementRect(S::ElementComboBoxFocusRect, &plain).isNull());
    EXPECT_TRUE(s.subElementRect(S::ElementPushButtonContents, nullptr).isNull());
    EXPECT_TRUE(s.subElementRect(S::SubElement(12), &plain).isNull());
    EXPECT_TRUE(s.subElementRect(S::SubElement(-1), &plain).isNull());
}

// With an icon the focus rectangle covers the icon and the text beside it;
// right to left, the contents, focus and size follow the indicator mirrored
// back into logical coordinates.
TEST(CommonStyle, IndicatorRectanglesWithIconAndRightToLeft)
{
    CkuvCommonStyle s;
    CkuvImage pm(16, 16, KUV::FormatArgb32);
    pm.fill(CkuvRgba(255, 0, 0));
    CkuvStyleOptionButton b;
    b.rect = R(0, 0, 99, 33);
    b.state = O::StateEnabled;
    b.iconSize = CkuvSize(16, 16);
    b.text = "Hello";
    // The text's width depends on the platform's font; the icon adds its
    // width and a gap of 4 to it.
    const CkuvRect contents = s.subElementRect(S::ElementCheckBoxContents, &b);
    // Measures the text with the style's own call, so the expected right edge holds for whatever
    // font the platform supplies. The 3 is the focus rectangle's margin beside the text.
    const int textRight = s.itemTextRect(b.font, contents, 0x91, true, b.text).right() + 3;
    EXPECT_RECT(s.subElementRect(S::ElementCheckBoxFocusRect, &b), 22, 9, textRight, 24); // text only
    EXPECT_GT(textRight, 22 + 20);
    b.icon = CkuvIcon(pm);
    // The icon is 16 wide and the gap is 4, hence textRight + 20. The height now follows the icon:
    // 16 plus 2 above and below is 20, centred in 34 as 7 to 26.
    EXPECT_RECT(s.subElementRect(S::ElementCheckBoxFocusRect, &b), 22, 7, textRight + 20, 26);
    EXPECT_RECT(s.subElementRect(S::ElementCheckBoxClickRect, &b), 0, 7, textRight + 20, 26);
    // The radio indicator ends at 17 and the check box's at 19, so both edges move 2 to the left.
    EXPECT_RECT(s.subElementRect(S::ElementRadioButtonFocusRect, &b), 20, 7, textRight + 18, 26);
    b.text.clear();
    // Without text there is no gap either: the 16-pixel icon plus 3 on each side is 22 wide, from
    // 22 to 43.
    EXPECT_RECT(s.subElementRect(S::ElementCheckBoxFocusRect, &b), 22, 7, 43, 26);

    CkuvStyleOptionButton rtl;
    rtl.rect = CkuvRect(10, 5, 100, 24);
    rtl.state = O::StateEnabled;
    rtl.text = "Hello";
    rtl.direction = KUV::RightToLeft;
    // The option spans x 10 to 109, so mirroring maps x to 119 - x. The indicator 0 to 19 becomes
    // 100 to 119, and the contents 25 to 98 become 21 to 94.
    EXPECT_RECT(s.subElementRect(S::ElementCheckBoxIndicator, &rtl), 100, 2, 119, 21);
    EXPECT_RECT(s.subElementRect(S::ElementCheckBoxContents, &rtl), 21, 5, 94, 28);
    CkuvStyleOptionButton ltr = rtl;
    ltr.direction = KUV::LeftToRight;
    const CkuvRect focus = s.subElementRect(S::ElementCheckBoxFocusRect, &rtl);
    // Without this check the comparison below would also hold if both directions gave an empty
    // rectangle.
    ASSERT_TRUE(focus.isValid());
    EXPECT_EQ(focus, S::visualRect(KUV::RightToLeft, rtl.rect,
                                   s.subElementRect(S::ElementCheckBoxFocusRect, &ltr)));
    // Both directions give 40 + 19 + 10 = 69. Using the mirrored indicator's right edge, 119,
    // would make the right-to-left box far too wide.
    EXPECT_EQ(s.sizeFromContents(S::ContentsCheckBox, &rtl, CkuvSize(40, 14)), CkuvSize(69, 20));
    EXPECT_EQ(s.sizeFromContents(S::ContentsCheckBox, &ltr, CkuvSize(40, 14)), CkuvSize(69, 20));
}

TEST(CommonStyle, OtherSubElementRectangles)
{
    CkuvCommonStyle s;
    CkuvStyleOptionComboBox cb;
    cb.rect = R(0, 0, 119, 29);
    EXPECT_RECT(s.subElementRect(S::ElementComboBoxFocusRect, &cb), 3, 3, 100, 26);

    CkuvStyleOptionSlider sl = slider(200, 40);
    sl.tickPosition = 3;
    // The groove lies at 11 to 27 for this tick position. The focus rectangle adds one pixel above
    // and below but keeps the full length.
    EXPECT_RECT(s.subElementRect(S::ElementSliderFocusRect, &sl), 0, 10, 199, 28);

    CkuvStyleOptionProgressBar pb;
    pb.rect = R(0, 0, 199, 19);
    // With the text hidden the label shrinks to a single column at the right edge, while the
    // groove checked below keeps the whole rectangle.
    EXPECT_RECT(s.subElementRect(S::ElementProgressBarLabel, &pb), 199, 0, 199, 19);
    pb.textVisible = true;
    pb.text = "42%";
    const CkuvRect label = s.subElementRect(S::ElementProgressBarLabel, &pb);
    EXPECT_EQ(label.right(), 199);
    EXPECT_GT(label.width(), 10);
    EXPECT_RECT(s.subElementRect(S::ElementProgressBarGroove, &pb), 0, 0, 199, 19);
    // With this alignment the label spans the whole bar instead of a strip at the right, so text
    // can be drawn over the groove.
    pb.textAlignment = 0x84;
    EXPECT_RECT(s.subElementRect(S::ElementProgressBarLabel, &pb), 0, 0, 199, 19);

    O o;
    o.rect = R(0, 0, 99, 29);
    EXPECT_RECT(s.subElementRect(S::ElementToolBoxTabContents, &o), 0, 0, 69, 29);
    EXPECT_RECT(s.subElementRect(S::ElementHeaderLabel, &o), 4, 4, 95, 25);
    EXPECT_RECT(s.subElementRect(S::ElementHeaderArrow, &o), 5, 0, 19, 21);
    // The arrow stays 15 by 22, but the horizontal state moves it from the left end to the right
    // end, leaving 8 pixels free after it.
    o.state = O::StateHorizontal;
    EXPECT_RECT(s.subElementRect(S::ElementHeaderArrow, &o), 77, 5, 91, 26);
    EXPECT_RECT(s.subElementRect(S::ElementLineEditContents, &o), 0, 0, 99, 29);

    CkuvStyleOptionTab tab;
    tab.rect = R(0, 0, 79, 24);
    EXPECT_RECT(s.subElementRect(S::ElementTabBarTearIndicator, &tab), 0, 0, 3, 24);
    // Shape 2 is a vertical tab bar, so the 4-pixel strip lies along the top edge instead of the
    // left one.
    tab.shape = 2;
    EXPECT_RECT(s.subElementRect(S::ElementTabBarTearIndicator, &tab), 0, 0, 79, 3);
}

TEST(CommonStyle, TabWidgetRectangles)
{
    CkuvCommonStyle s;
    CkuvStyleOptionTabWidgetFrame tw;
    tw.rect = R(0, 0, 299, 199);
    tw.tabBarSize = CkuvSize(120, 24);
    tw.leftCornerWidgetSize = CkuvSize(10, 20);
    tw.rightCornerWidgetSize = CkuvSize(30, 20);
    // The bar starts after the 10-pixel left corner widget. The pane starts at 24 - 2 = 22,
    // overlapping the bar by 2 so that their frames join, and the corner widgets end just above it
    // at 21.
    EXPECT_RECT(s.subElementRect(S::ElementTabWidgetTabBar, &tw), 10, 0, 129, 23);
    EXPECT_RECT(s.subElementRect(S::ElementTabWidgetTabPane, &tw), 0, 22, 299, 199);
    EXPECT_RECT(s.subElementRect(S::ElementTabWidgetTabContents, &tw), 2, 24, 297, 197);
    EXPECT_RECT(s.subElementRect(S::ElementTabWidgetLeftCorner, &tw), 0, 2, 9, 21);
    EXPECT_RECT(s.subElementRect(S::ElementTabWidgetRightCorner, &tw), 270, 2, 299, 21);

    // The same layout turned over: the bar occupies the last 24 rows, 176 to 199, and the pane
    // ends at 177, again sharing 2 rows with it.
    tw.shape = 1; // south
    EXPECT_RECT(s.subElementRect(S::ElementTabWidgetTabBar, &tw), 10, 176, 129, 199);
    EXPECT_RECT(s.subElementRect(S::ElementTabWidgetTabPane, &tw), 0, 0, 299, 177);
    EXPECT_RECT(s.subElementRect(S::ElementTabWidgetLeftCorner, &tw), 0, 178, 9, 197);

    tw.shape = 2; // west
    // For the vertical shapes the bar's width counts as its thickness, so the pane starts at 120 -
    // 2 = 118.
    EXPECT_RECT(s.subElementRect(S::ElementTabWidgetTabPane, &tw), 118, 0, 299, 199);
    EXPECT_TRUE(s.subElementRect(S::ElementTabWidgetLeftCorner, &tw).isNull());
    tw.shape = 3; // east
    EXPECT_RECT(s.subElementRect(S::ElementTabWidgetTabPane, &tw), 0, 0, 181, 199);
    // The bar takes the last 120 columns, starting at 300 - 120 = 180. It starts at y 20, below
    // the height of the left corner widget.
    EXPECT_RECT(s.subElementRect(S::ElementTabWidgetTabBar, &tw), 180, 20, 299, 43);
}

TEST(CommonStyle, SpinBoxRectangles)
{
    CkuvCommonStyle s;
    CkuvStyleOptionSpinBox sb;
    sb.rect = CkuvRect(0, 0, 100, 30);
    sb.frame = true;
    // bh0 13, bw0 20: the buttons sit at x = 100 - 2 - 20 + 2.
    EXPECT_RECT(s.subControlRect(S::ComplexSpinBox, &sb, S::SubSpinBoxUp), 80, 4, 97, 14);
    EXPECT_RECT(s.subControlRect(S::ComplexSpinBox, &sb, S::SubSpinBoxDown), 80, 17, 97, 27);
    EXPECT_RECT(s.subControlRect(S::ComplexSpinBox, &sb, S::SubSpinBoxEditField), 2, 2, 77, 27);
    EXPECT_RECT(s.subControlRect(S::ComplexSpinBox, &sb, S::SubSpinBoxFrame), 0, 0, 99, 29);

    sb.frame = false;
    // bh0 15, bw0 24.
    EXPECT_RECT(s.subControlRect(S::ComplexSpinBox, &sb, S::SubSpinBoxUp), 78, 2, 99, 14);
    // The edit field ends at 75 and the buttons start at 78, the same gap of two columns as with a
    // frame.
    EXPECT_RECT(s.subControlRect(S::ComplexSpinBox, &sb, S::SubSpinBoxEditField), 0, 0, 75, 29);

    // No buttons: null button rectangles, the edit field takes the width.
    sb.frame = true;
    sb.buttonSymbols = 0;
    EXPECT_TRUE(s.subControlRect(S::ComplexSpinBox, &sb, S::SubSpinBoxUp).isNull());
    EXPECT_TRUE(s.subControlRect(S::ComplexSpinBox, &sb, S::SubSpinBoxDown).isNull());
    EXPECT_RECT(s.subControlRect(S::ComplexSpinBox, &sb, S::SubSpinBoxEditField), 2, 2, 95, 27);

    // The global strut widens the buttons.
    sb.buttonSymbols = 1;
    // This setting is global to the process, so it has to be reset below, or later tests would see
    // wider buttons. The EXPECT in between does not return on failure, so the reset still runs. A
    // strut of 30 moves the left edge to 100 - 2 - 30 + 2 = 70.
    CkuvApplication::setGlobalStrut(CkuvSize(30, 20));
    EXPECT_RECT(s.subControlRect(S::ComplexSpinBox, &sb, S::SubSpinBoxUp), 70, 4, 97, 21);
    CkuvApplication::setGlobalStrut(CkuvSize(0, 0));

    sb.direction = KUV::RightToLeft;
    // The buttons move to the left side: 80 to 97 mirrored in 0 to 99 gives 2 to 19.
    EXPECT_RECT(s.subControlRect(S::ComplexSpinBox, &sb, S::SubSpinBoxUp), 2, 4, 19, 14);
}

TEST(CommonStyle, ComboBoxToolButtonAndTitleBarRectangles)
{
    CkuvCommonStyle s;
    CkuvStyleOptionComboBox cb;
    cb.rect = R(0, 0, 119, 29);
    cb.popupRect = R(0, 30, 119, 200);
    EXPECT_RECT(s.subControlRect(S::ComplexComboBox, &cb, S::SubComboBoxFrame), 0, 0, 119, 29);
    EXPECT_RECT(s.subControlRect(S::ComplexComboBox, &cb, S::SubComboBoxEditField), 3, 3, 92, 26);
    EXPECT_RECT(s.subControlRect(S::ComplexComboBox, &cb, S::SubComboBoxArrow), 94, 2, 117, 27);
    EXPECT_RECT(s.subControlRect(S::ComplexComboBox, &cb, S::SubComboBoxListBoxPopup), 0, 30, 119, 200);
    // Without the frame the arrow keeps its width of 24 and moves 2 pixels outwards, up to the
    // option's edges.
    cb.frame = false;
    EXPECT_RECT(s.subControlRect(S::ComplexComboBox, &cb, S::SubComboBoxArrow), 96, 0, 119, 29);

    CkuvStyleOptionToolButton tb;
    tb.rect = R(0, 0, 59, 29);
    EXPECT_RECT(s.subControlRect(S::ComplexToolButton, &tb, S::SubToolButton), 0, 0, 59, 29);
    // This bit splits a 12-pixel menu strip off the right side, so the button ends at 47 and the
    // strip starts at 48. With 0x8 added, the button covers the full rectangle again.
    tb.features = 0x4;
    EXPECT_RECT(s.subControlRect(S::ComplexToolButton, &tb, S::SubToolButton), 0, 0, 47, 29);
    EXPECT_RECT(s.subControlRect(S::ComplexToolButton, &tb, S::SubToolButtonMenu), 48, 0, 59, 29);
    tb.features = 0xc;
    EXPECT_RECT(s.subControlRect(S::ComplexToolButton, &tb, S::SubToolButton), 0, 0, 59, 29);

    CkuvStyleOptionTitleBar t;
    t.rect = R(0, 0, 199, 19);
    t.titleBarFlags = 0x2000 | 0x4000 | 0x8000;
    // c = 18: the system menu on the left, the buttons from the right edge.
    EXPECT_RECT(s.subControlRect(S::ComplexTitleBar, &t, S::SubTitleBarSysMenu), 2, 2, 17, 17);
    // Each button is 16 square in an 18-pixel slot counted from the right edge of 200: 200 - 18 =
    // 182, then 164 and 146.
    EXPECT_RECT(s.subControlRect(S::ComplexTitleBar, &t, S::SubTitleBarCloseButton), 182, 2, 197, 17);
    EXPECT_RECT(s.subControlRect(S::ComplexTitleBar, &t, S::SubControl(4)), 164, 2, 179, 17);
    EXPECT_RECT(s.subControlRect(S::ComplexTitleBar, &t, S::SubControl(2)), 146, 2, 161, 17);
    EXPECT_RECT(s.subControlRect(S::ComplexTitleBar, &t, S::SubTitleBarLabel), 18, 0, 163, 19);
    EXPECT_TRUE(s.subControlRect(S::ComplexTitleBar, &t, S::SubTitleBarShadeButton).isNull());
    // With no flags set even the system menu and the label have no rectangle.
    t.titleBarFlags = 0;
    EXPECT_TRUE(s.subControlRect(S::ComplexTitleBar, &t, S::SubTitleBarSysMenu).isNull());
    EXPECT_TRUE(s.subControlRect(S::ComplexTitleBar, &t, S::SubTitleBarLabel).isNull());

    // The capture must exist before the call, since the message is written during it. The 6 is the
    // numeric value of the dial control, and unlike the hit-test message this one ends without a
    // line break.
    kuvtest::StdoutCapture cap;
    EXPECT_TRUE(s.subControlRect(S::ComplexDial, &t, S::SubDialTickmarks).isNull());
    EXPECT_EQ(cap.text(), "CkuvCommonStyle::subControlRect case not handled 6");
}

TEST(CommonStyle, ScrollBarRectangles)
{
    CkuvCommonStyle s;
    CkuvStyleOptionSlider sb = slider(200, 16);
    sb.minimum = 0;
    sb.maximum = 100;
    sb.pageStep = 20;
    sb.sliderPosition = 50;
    // maxlen 168, slider 20*168/120 = 28, span 140, start 16 + 70.
    EXPECT_RECT(s.subControlRect(S::ComplexScrollBar, &sb, S::SubScrollBarSubLine), 0, 0, 15, 15);
    EXPECT_RECT(s.subControlRect(S::ComplexScrollBar, &sb, S::SubScrollBarAddLine), 184, 0, 199, 15);
    EXPECT_RECT(s.subControlRect(S::ComplexScrollBar, &sb, S::SubScrollBarSlider), 86, 0, 113, 15);
    EXPECT_RECT(s.subControlRect(S::ComplexScrollBar, &sb, S::SubScrollBarSubPage), 16, 0, 85, 15);
    EXPECT_RECT(s.subControlRect(S::ComplexScrollBar, &sb, S::SubScrollBarAddPage), 114, 0, 183, 15);
    EXPECT_RECT(s.subControlRect(S::ComplexScrollBar, &sb, S::SubScrollBarGroove), 16, 0, 183, 15);
    EXPECT_TRUE(s.subControlRect(S::ComplexScrollBar, &sb, S::SubScrollBarFirst).isNull());
    EXPECT_TRUE(s.subControlRect(S::ComplexScrollBar, &sb, S::SubScrollBarLast).isNull());

    // Vertical: the same with x and y exchanged.
    CkuvStyleOptionSlider v = sb;
    v.rect = CkuvRect(0, 0, 16, 200);
    v.orientation = 2;
    EXPECT_RECT(s.subControlRect(S::ComplexScrollBar, &v, S::SubScrollBarSlider), 0, 86, 15, 113);
    EXPECT_RECT(s.subControlRect(S::ComplexScrollBar, &v, S::SubScrollBarAddLine), 0, 184, 15, 199);
    EXPECT_RECT(s.subControlRect(S::ComplexScrollBar, &v, S::SubScrollBarGroove), 0, 16, 15, 183);

    // An empty range: the slider fills the groove.
    sb.maximum = 0;
    EXPECT_RECT(s.subControlRect(S::ComplexScrollBar, &sb, S::SubScrollBarSlider), 16, 0, 183, 15);
    // A huge range keeps the minimum slider length.
    sb.minimum = -2000000000;
    sb.maximum = 2000000000;
    sb.sliderPosition = 0;
    EXPECT_EQ(s.subControlRect(S::ComplexScrollBar, &sb, S::SubScrollBarSlider).width(), 9);
    // A short bar splits its length between the two buttons.
    CkuvStyleOptionSlider shortBar = slider(20, 16);
    EXPECT_RECT(s.subControlRect(S::ComplexScrollBar, &shortBar, S::SubScrollBarSubLine), 0, 0, 9, 15);
    EXPECT_RECT(s.subControlRect(S::ComplexScrollBar, &shortBar, S::SubScrollBarAddLine), 10, 0, 19, 15);
}

TEST(CommonStyle, SliderRectangles)
{
    CkuvCommonStyle s;
    CkuvStyleOptionSlider sl = slider(200, 40);
    sl.maximum = 100;
    sl.sliderPosition = 50;
    sl.tickPosition = 3;
    EXPECT_RECT(s.subControlRect(S::ComplexSlider, &sl, S::SubSliderGroove), 0, 11, 199, 27);
    // Handle: 189 pixels of travel, half way is 95 (rounded).
    EXPECT_RECT(s.subControlRect(S::ComplexSlider, &sl, S::SubSliderHandle), 95, 11, 105, 27);
    EXPECT_TRUE(s.subControlRect(S::ComplexSlider, &sl, S::SubSliderTickmarks).isNull());
    sl.sliderPosition = 150; // past the maximum: at the maximum's end
    EXPECT_RECT(s.subControlRect(S::ComplexSlider, &sl, S::SubSliderHandle), 189, 11, 199, 27);

    CkuvStyleOptionSlider v = slider(40, 200, 2);
    v.maximum = 100;
    // Upside down, the minimum lies at the bottom, so a handle left at the default position sits
    // at the far end, 189 to 199. With no ticks there is no offset either, and x starts at 0.
    v.upsideDown = true;
    EXPECT_RECT(s.subControlRect(S::ComplexSlider, &v, S::SubSliderHandle), 0, 189, 16, 199);
}

TEST(CommonStyle, HitTests)
{
    CkuvCommonStyle s;
    CkuvStyleOptionSpinBox sb;
    sb.rect = CkuvRect(0, 0, 100, 30);
    sb.frame = true;
    struct Case {
        int x, y, part;
    } spinCases[] = {{85, 8, S::SubSpinBoxUp}, {85, 20, S::SubSpinBoxDown}, {40, 15, S::SubSpinBoxFrame},
                     {80, 4, S::SubSpinBoxUp}, {97, 27, S::SubSpinBoxDown}, {200, 15, 0}};
    for (const Case &c : spinCases)
        EXPECT_EQ(s.hitTestComplexControl(S::ComplexSpinBox, &sb, CkuvPoint(c.x, c.y)), c.part) << c.x << "," << c.y;

    CkuvStyleOptionComboBox cb;
    cb.rect = R(0, 0, 119, 29);
    EXPECT_EQ(s.hitTestComplexControl(S::ComplexComboBox, &cb, CkuvPoint(100, 10)), S::SubComboBoxArrow);
    EXPECT_EQ(s.hitTestComplexControl(S::ComplexComboBox, &cb, CkuvPoint(50, 10)), S::SubComboBoxEditField);
    // The frame rectangle covers the whole control, so it may only win where neither the arrow nor
    // the edit field contains the point.
    EXPECT_EQ(s.hitTestComplexControl(S::ComplexComboBox, &cb, CkuvPoint(1, 1)), S::SubComboBoxFrame);

    CkuvStyleOptionSlider bar = slider(200, 16);
    bar.maximum = 100;
    bar.pageStep = 20;
    bar.sliderPosition = 50;
    struct Case2 {
        int x, part;
    } barCases[] = {{5, S::SubScrollBarSubLine}, {190, S::SubScrollBarAddLine}, {50, S::SubScrollBarSubPage},
                    {150, S::SubScrollBarAddPage}, {100, S::SubScrollBarSlider}};
    for (const Case2 &c : barCases)
        EXPECT_EQ(s.hitTestComplexControl(S::ComplexScrollBar, &bar, CkuvPoint(c.x, 8)), c.part) << c.x;

    CkuvStyleOptionSlider sl = slider(200, 40);
    sl.maximum = 100;
    sl.sliderPosition = 50;
    sl.tickPosition = 3;
    // This point lies in both the handle, 95 to 105, and the groove, and the handle has to win.
    // The last of the three points lies above the groove, which starts at y 11.
    EXPECT_EQ(s.hitTestComplexControl(S::ComplexSlider, &sl, CkuvPoint(100, 20)), S::SubSliderHandle);
    EXPECT_EQ(s.hitTestComplexControl(S::ComplexSlider, &sl, CkuvPoint(20, 20)), S::SubSliderGroove);
    EXPECT_EQ(s.hitTestComplexControl(S::ComplexSlider, &sl, CkuvPoint(20, 2)), S::SubNone);

    CkuvStyleOptionTitleBar t;
    t.rect = R(0, 0, 199, 19);
    // This single flag is enough for the close button, the system menu and the label to be hit.
    t.titleBarFlags = 0x2000;
    EXPECT_EQ(s.hitTestComplexControl(S::ComplexTitleBar, &t, CkuvPoint(190, 10)), S::SubTitleBarCloseButton);
    EXPECT_EQ(s.hitTestComplexControl(S::ComplexTitleBar, &t, CkuvPoint(8, 10)), S::SubTitleBarSysMenu);
    EXPECT_EQ(s.hitTestComplexControl(S::ComplexTitleBar, &t, CkuvPoint(100, 10)), S::SubTitleBarLabel);

    // A record of the wrong kind hits nothing.
    EXPECT_EQ(s.hitTestComplexControl(S::ComplexSpinBox, &sl, CkuvPoint(85, 8)), S::SubNone);

    for (S::ComplexControl cc : {S::ComplexToolButton, S::ComplexDial}) {
        // Created inside the loop so that each control's message is captured separately; the
        // number in the text is the control's own value.
        kuvtest::StdoutCapture cap;
        EXPECT_EQ(s.hitTestComplexControl(cc, &sl, CkuvPoint(1, 1)), S::SubNone);
        EXPECT_EQ(cap.text(),
                  "CkuvCommonStyle::hitTestComplexControl case not handled " + std::to_string(int(cc)) + "\n");
    }
}

TEST(CommonStyle, PixmapsAndGeneratedIcons)
{
    CkuvCommonStyle s;
    EXPECT_FALSE(s.standardPixmap(S::PixmapTitleBarCloseButton).isValid());

    CkuvImage img(4, 4, KUV::FormatArgb32);
    img.fill(CkuvRgba(10, 10, 10));
    O o;
    // Each palette entry gets its own pure colour, so the resulting pixel tells which group and
    // role a mode used. 200 is 0xc8, so red here reads back as 0xffc80000.
    o.palette.setBrush(CkuvPalette::Disabled, CkuvPalette::Window, CkuvBrush(CkuvRgba(200, 0, 0)));
    o.palette.setBrush(CkuvPalette::Active, CkuvPalette::Light, CkuvBrush(CkuvRgba(0, 200, 0)));
    o.palette.setBrush(CkuvPalette::Active, CkuvPalette::Highlight, CkuvBrush(CkuvRgba(0, 0, 200)));
    struct Case {
        CkuvIcon::Mode mode;
        kuint32 pixel;
    } cases[] = {{CkuvIcon::Disabled, 0xffc80000u},
                   {CkuvIcon::Active, 0xff00c800u},
                   {CkuvIcon::Selected, 0xff0000c8u},
                   {CkuvIcon::Normal, 0xff0a0a0au}};
    for (const Case &c : cases) {
        const CkuvImage out = s.generatedIconPixmap(c.mode, img, &o);
        // Cairo may hold back drawing, so the surface has to be flushed before its pixels are read
        // straight from memory.
        cairo_surface_flush(out.surface());
        EXPECT_EQ(reinterpret_cast<const kuint32 *>(out.scanLine(1))[1], c.pixel) << c.mode;
    }
    // The source image is not touched.
    EXPECT_EQ(reinterpret_cast<const kuint32 *>(img.scanLine(1))[1], 0xff0a0a0au);
    // The normal mode needs no recolouring, and the result keeps the source's serial number.
    EXPECT_EQ(s.generatedIconPixmap(CkuvIcon::Normal, img, &o).serialNumber(), img.serialNumber());
}
