/*
 * Checks what CkuvBaseStyle does by itself: mirroring and alignment, item rectangles, slider
 * arithmetic, the standard palette and the drawing of item text and images. The class has abstract
 * slots, so PlainStyle fills them with neutral answers, and the tests that need an object use it;
 * the static functions are called through S. The drawing tests paint into a fresh canvas and then
 * read single pixels back, so position, clipping and colour are judged by the result.
 */
#include "kernel/tests/kuvtestsupport.h"
#include "painting/tests/kuvpaintprobe.h"
#include "window/styles/kuvbasestyle.h"

#include <gtest/gtest.h>

#include <string>

using namespace Zarvik;

namespace {

typedef CkuvBaseStyle S;

// The interface's own behaviour, with every drawing slot answering nothing.
class PlainStyle : public CkuvBaseStyle {
public:
    // Returned for HintEtchDisabledText, the one hint that can differ from 0 here; a test sets it
    // to 1 to switch etching on.
    int etch = 0;
    void drawPrimitive(PrimitiveElement, const CkuvStyleOption *, CkuvPainter *, const CkuvWidget *) const override {}
    void drawControl(ControlElement, const CkuvStyleOption *, CkuvPainter *, const CkuvWidget *) const override {}
    CkuvRect subElementRect(SubElement, const CkuvStyleOption *, const CkuvWidget *) const override
    {
        return CkuvRect();
    }
    void drawComplexControl(ComplexControl, const CkuvStyleOptionComplex *, CkuvPainter *,
                            const CkuvWidget *) const override
    {
    }
    SubControl hitTestComplexControl(ComplexControl, const CkuvStyleOptionComplex *, const CkuvPoint &,
                                     const CkuvWidget *) const override
    {
        return SubNone;
    }
    CkuvRect subControlRect(ComplexControl, const CkuvStyleOptionComplex *, SubControl,
                            const CkuvWidget *) const override
    {
        return CkuvRect();
    }
    int pixelMetric(PixelMetric, const CkuvStyleOption *, const CkuvWidget *) const override { return 0; }
    CkuvSize sizeFromContents(ContentsType, const CkuvStyleOption *, const CkuvSize &s,
                              const CkuvWidget *) const override
    {
        return s;
    }
    int styleHint(StyleHint h, const CkuvStyleOption *, const CkuvWidget *, CkuvStyleHintReturn *) const override
    {
        return h == HintEtchDisabledText ? etch : 0;
    }
    CkuvImage standardPixmap(StandardPixmap, const CkuvStyleOption *, const CkuvWidget *) const override
    {
        return CkuvImage();
    }
    CkuvImage generatedIconPixmap(CkuvIcon::Mode, const CkuvImage &image, const CkuvStyleOption *) const override
    {
        return image;
    }
};

// Edges are inclusive: R(0, 0, 99, 9) is 100 wide and 10 high.
CkuvRect R(int l, int t, int r, int b) { return CkuvRect::fromCoords(l, t, r, b); }

void expectRect(const CkuvRect &got, int l, int t, int r, int b)
{
    EXPECT_EQ(got.left(), l);
    EXPECT_EQ(got.top(), t);
    EXPECT_EQ(got.right(), r);
    EXPECT_EQ(got.bottom(), b);
}

} // namespace

TEST(BaseStyle, RegistersItsClassName)
{
    PlainStyle s;
    EXPECT_TRUE(s.inherits("CkuvBaseStyle"));
}

TEST(BaseStyle, MirroringForRightToLeft)
{
    // The edges are reflected inside the outer rectangle and change places: left = 99 - 19 = 80,
    // right = 99 - 10 = 89. A point at 10 lands on 89 the same way, and y does not change.
    expectRect(S::visualRect(1, R(0, 0, 99, 9), R(10, 0, 19, 9)), 80, 0, 89, 9);
    expectRect(S::visualRect(0, R(0, 0, 99, 9), R(10, 0, 19, 9)), 10, 0, 19, 9);
    EXPECT_EQ(S::visualPos(1, R(0, 0, 99, 9), CkuvPoint(10, 5)), CkuvPoint(89, 5));
    EXPECT_EQ(S::visualPos(0, R(0, 0, 99, 9), CkuvPoint(10, 5)), CkuvPoint(10, 5));
}

TEST(BaseStyle, VisualAlignment)
{
    // A value that already has bit 0x10, such as 0x11, comes back unchanged. Otherwise direction 1
    // swaps 0x01 and 0x02, and the result gains 0x10: 0x01 becomes 0x12. No alignment at all is
    // treated as 0x01, giving 0x11 or 0x12 by direction, while 0x84 has neither side bit and stays
    // as it is.
    struct Case {
        int direction, alignment, expected;
    } cases[] = {
        {1, 0, 0x12}, {0, 0, 0x11}, {0, 0x84, 0x84}, {1, 0x84, 0x84}, {1, 0x01, 0x12},
        {1, 0x02, 0x11}, {1, 0x11, 0x11}, {0, 0x42, 0x52},
    };
    for (const Case &c : cases)
        EXPECT_EQ(S::visualAlignment(c.direction, c.alignment), c.expected) << c.direction << " " << c.alignment;
}

TEST(BaseStyle, AlignedRect)
{
    // Centred: 50 - 5 = 45 across and 25 - 5 = 20 down; the inclusive far corner is then 45 + 9 =
    // 54 and 20 + 9 = 29.
    expectRect(S::alignedRect(0, 0x84, CkuvSize(10, 10), R(0, 0, 99, 49)), 45, 20, 54, 29);
    // Left in right-to-left becomes the right edge; bottom puts it on the last row.
    expectRect(S::alignedRect(1, 0x41, CkuvSize(10, 10), R(0, 0, 99, 49)), 90, 40, 99, 49);
    expectRect(S::alignedRect(0, 0, CkuvSize(10, 10), R(5, 5, 99, 49)), 5, 5, 14, 14);
}

TEST(BaseStyle, ItemPixmapRect)
{
    PlainStyle s;
    const CkuvImage img(10, 10, KUV::FormatArgb32);
    // No horizontal flag puts the image at the right edge.
    expectRect(s.itemPixmapRect(R(0, 0, 99, 49), 0, img), 90, 0, 99, 9);
    // alignedRect takes a missing horizontal flag as left, but here the left edge is reached only
    // by giving flag 1.
    expectRect(s.itemPixmapRect(R(0, 0, 99, 49), 1, img), 0, 0, 9, 9);
    expectRect(s.itemPixmapRect(R(0, 0, 99, 49), 0x84, img), 45, 20, 54, 29);
    expectRect(s.itemPixmapRect(R(0, 0, 99, 49), 0x41, img), 0, 40, 9, 49);
}

TEST(BaseStyle, ItemTextRect)
{
    PlainStyle s;
    CkuvFont font(kuvtest::fontFile());
    font.setFontSize(12);
    // Empty text is not measured: the rectangle comes back as given.
    expectRect(s.itemTextRect(font, R(3, 4, 50, 60), 1, true, ""), 3, 4, 50, 60);

    // A 1x1 rectangle measures the text.
    const CkuvRect m = s.itemTextRect(font, R(7, 8, 7, 8), 1, true, "Hello");
    EXPECT_EQ(m.left(), 7);
    EXPECT_EQ(m.top(), 8);
    EXPECT_GT(m.width(), 20);
    EXPECT_EQ(m.height(), 12);

    const CkuvRect placed = s.itemTextRect(font, R(0, 0, 199, 49), 0x84, true, "Hello");
    EXPECT_NEAR(placed.left() + placed.width() / 2, 100, 2);
    EXPECT_NEAR(placed.top() + placed.height() / 2, 25, 2);

    // Etched disabled text takes one pixel more each way.
    s.etch = 1;
    // Only the enabled flag and the etch hint differ from the call above, so the extra pixel can
    // come from nothing else.
    const CkuvRect etched = s.itemTextRect(font, R(0, 0, 199, 49), 0x84, false, "Hello");
    EXPECT_EQ(etched.right(), placed.right() + 1);
    EXPECT_EQ(etched.bottom(), placed.bottom() + 1);
}

TEST(BaseStyle, SliderPositionFromValue)
{
    // The position is (value - min) * span / (max - min), rounded to the nearest: over 0..3 with
    // span 10, value 1 gives 3.33, so 3, and value 2 gives 6.67, so 7. Upside down counts from the
    // other end of the span. An empty range or a span of 0 gives 0. Coarse steps cost some
    // precision: the middle of the widest range comes out as 499, not 500.
    struct Case {
        int min, max, value, span;
        bool upsideDown;
        int expected;
    } cases[] = {
        {0, 100, 50, 200, false, 100},
        {0, 100, 50, 200, true, 100},
        {0, 100, 0, 200, true, 200},
        {0, 100, 0, 200, false, 0},
        {0, 100, 100, 200, false, 200},
        // Beyond the maximum: the maximum's end of the span.
        {0, 100, 150, 200, false, 200},
        {0, 100, 150, 200, true, 0},
        {10, 110, 150, 200, false, 200},
        {0, 100, -1, 200, false, 0},
        {5, 5, 5, 200, false, 0},
        {0, 100, 50, 0, false, 0},
        {0, 3, 1, 10, false, 3},
        {0, 3, 2, 10, false, 7},
        {0, 300, 100, 10, false, 3},
        // Wide ranges work in coarse steps and do not overflow.
        {-2000000000, 2000000000, 0, 1000, false, 499},
        {0, 0x7fffffff, 0x7fffffff, 1000, false, 1000},
    };
    for (const Case &c : cases)
        EXPECT_EQ(S::sliderPositionFromValue(c.min, c.max, c.value, c.span, c.upsideDown), c.expected)
            << c.min << ".." << c.max << " v" << c.value << " span " << c.span << " ud " << c.upsideDown;
}

TEST(BaseStyle, SliderValueFromPosition)
{
    // The way back: min + pos * (max - min) / span, so 5 of 10 over 10..20 gives 15, and 4 of 10
    // over 0..3 gives 1.2, rounded to 1. Upside down subtracts from the maximum: 50 of 200 gives
    // 100 - 25 = 75. A position past the span stops at the end, so 250 upside down gives 0.
    struct Case {
        int min, max, pos, span;
        bool upsideDown;
        int expected;
    } cases[] = {
        {0, 100, 100, 200, false, 50}, {0, 100, 0, 200, false, 0},    {0, 100, 0, 200, true, 100},
        {0, 100, 200, 200, false, 100}, {0, 100, 250, 200, true, 0},  {0, 100, 50, 0, false, 0},
        {0, 100, 50, 200, true, 75},   {0, 3, 4, 10, false, 1},       {10, 20, 5, 10, false, 15},
        {-2000000000, 2000000000, 500, 1000, false, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(S::sliderValueFromPosition(c.min, c.max, c.pos, c.span, c.upsideDown), c.expected)
            << c.min << ".." << c.max << " p" << c.pos << " span " << c.span << " ud " << c.upsideDown;
}

TEST(BaseStyle, StandardPalette)
{
    PlainStyle s;
    const CkuvPalette p = s.standardPalette();
    const CkuvRgba button(240, 240, 240);
    EXPECT_EQ(p.brush(CkuvPalette::Active, CkuvPalette::Button).color(), button);
    EXPECT_EQ(p.brush(CkuvPalette::Active, CkuvPalette::Window).color(), button);
    EXPECT_EQ(p.brush(CkuvPalette::Active, CkuvPalette::Light).color(), button.light(150));
    EXPECT_EQ(p.brush(CkuvPalette::Active, CkuvPalette::Mid).color(), CkuvRgba(105, 105, 105));
    EXPECT_EQ(p.brush(CkuvPalette::Active, CkuvPalette::Base).color(), CkuvRgba(255, 255, 255));
    // When disabled, the base turns from white to the button's grey, and the three text roles
    // share one darkened button colour.
    EXPECT_EQ(p.brush(CkuvPalette::Disabled, CkuvPalette::Base).color(), CkuvRgba(240, 240, 240));
    for (int role : {CkuvPalette::WindowText, CkuvPalette::Text, CkuvPalette::ButtonText})
        EXPECT_EQ(p.brush(CkuvPalette::Disabled, role).color(), button.dark(200)) << role;
    EXPECT_EQ(p.brush(CkuvPalette::Active, CkuvPalette::Text).color(), CkuvRgba(0, 0, 0));
}

TEST(BaseStyle, DrawItemTextColoursByRole)
{
    PlainStyle s;
    kuvtest::Canvas c(120, 40);
    CkuvFont font(kuvtest::fontFile());
    font.setFontSize(20);
    font.setColor(CkuvRgba(0, 0, 255));
    c.painter.setFont(font);
    // No palette colour equals the font's blue, so the colour found in the image tells whether the
    // font or the Text role was used.
    CkuvPalette pal(CkuvRgba(255, 0, 0), CkuvRgba(200, 200, 200), CkuvRgba(255, 255, 255), CkuvRgba(50, 50, 50),
                    CkuvRgba(100, 100, 100), CkuvRgba(0, 160, 0), CkuvRgba(255, 255, 255));

    // Without a role the painter's font colour stays.
    s.drawItemText(&c.painter, R(0, 0, 119, 39), 0x81, pal, true, "MMM");
    EXPECT_EQ(c.painter.font().color(), CkuvRgba(0, 0, 255));
    // One exact match is enough: pixels at the edge of a glyph may be blended, but a fully covered
    // one has the pure colour.
    bool blue = false;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            blue = blue || kuvtest::pixel(c.image, x, y) == 0xff0000ffu;
    EXPECT_TRUE(blue);

    kuvtest::Canvas c2(120, 40);
    c2.painter.setFont(font);
    s.drawItemText(&c2.painter, R(0, 0, 119, 39), 0x81, pal, true, "MMM", CkuvPalette::Text);
    // The role's colour stays on the painter's font after the call, so a caller that goes on using
    // the painter has to expect it.
    EXPECT_EQ(c2.painter.font().color(), CkuvRgba(0, 160, 0));
    bool green = false;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            green = green || kuvtest::pixel(c2.image, x, y) == 0xff00a000u;
    EXPECT_TRUE(green);
    kuvtest::keepPng(c2.image, "style_itemtext");

    // An empty text draws nothing.
    kuvtest::Canvas c3(120, 40);
    s.drawItemText(&c3.painter, R(0, 0, 119, 39), 0x81, pal, true, "");
    EXPECT_EQ(kuvtest::inkCount(c3.image), 0);
}

TEST(BaseStyle, DrawItemPixmapPlacesAndClips)
{
    PlainStyle s;
    CkuvImage img(10, 10, KUV::FormatArgb32);
    img.fill(CkuvRgba(255, 0, 0));
    kuvtest::Canvas c(100, 50);
    s.drawItemPixmap(&c.painter, R(0, 0, 99, 49), 0x84, img);
    // Two opposite corners of the centred image are filled and their neighbours at x 44 and 55 are
    // empty, which pins its left and right edges.
    EXPECT_EQ(kuvtest::pixel(c.image, 45, 20), 0xffff0000u);
    EXPECT_EQ(kuvtest::pixel(c.image, 54, 29), 0xffff0000u);
    EXPECT_EQ(kuvtest::alphaAt(c.image, 44, 20), 0);
    EXPECT_EQ(kuvtest::alphaAt(c.image, 55, 29), 0);

    // A rectangle smaller than the image clips it.
    kuvtest::Canvas c2(100, 50);
    s.drawItemPixmap(&c2.painter, R(0, 0, 4, 4), 1, img);
    // The rectangle is 5 by 5, so row and column 4 are the last ones painted.
    EXPECT_EQ(kuvtest::pixel(c2.image, 4, 4), 0xffff0000u);
    EXPECT_EQ(kuvtest::alphaAt(c2.image, 5, 5), 0);
}
