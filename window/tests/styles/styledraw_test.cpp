/*
 * Draws shade lines, shade rectangles, panels, plain rectangles and window-style frames onto a
 * small canvas, then reads single pixels back to see which palette role landed where. The palette
 * gives each tested role its own colour, so a wrong role shows up as a wrong colour and not merely
 * as misplaced ink. Many cases draw through a painter whose pen and brush were set beforehand, and
 * afterwards check that the helper put both back. Refused arguments are checked through the text
 * printed to standard output and, in some cases, through a canvas that stays empty.
 */
#include "kernel/tests/kuvtestsupport.h"
#include "painting/tests/kuvpaintprobe.h"
#include "window/styles/kuvdrawhelper.h"

#include <gtest/gtest.h>

#include <string>

using namespace Zarvik;

namespace {

// One distinct colour per role, so that a probe tells which role drew.
const CkuvRgba kLight(250, 0, 0), kMidlight(0, 250, 0), kDark(0, 0, 250), kMid(250, 250, 0), kShadow(0, 250, 250),
    kButton(250, 0, 250), kFill(10, 20, 30);

// The constructor takes no midlight or shadow, so both are set afterwards, for all colour groups.
// Without these two calls the probes for kMidlight and kShadow would have no known colour to
// match.
CkuvPalette rolePalette()
{
    CkuvPalette p(CkuvRgba(0, 0, 0), kButton, kLight, kDark, kMid, CkuvRgba(0, 0, 0), CkuvRgba(255, 255, 255));
    p.setBrush(CkuvPalette::All, CkuvPalette::Midlight, CkuvBrush(kMidlight));
    p.setBrush(CkuvPalette::All, CkuvPalette::Shadow, CkuvBrush(kShadow));
    return p;
}

kuint32 argb(const CkuvRgba &c) { return c.rgba(); }

struct Probe {
    int x, y;
    CkuvRgba color;
};

// A one-pixel stroke along whole coordinate n covers pixel n.
bool strokeAt(const CkuvImage &img, int x, int y, const CkuvRgba &c) { return kuvtest::pixel(img, x, y) == argb(c); }

// Uses EXPECT and not ASSERT, so one wrong pixel does not hide the others; the coordinates in the
// message tell which probe failed.
void expectStrokes(const CkuvImage &img, std::initializer_list<Probe> probes, const char *what)
{
    for (const Probe &p : probes)
        EXPECT_TRUE(strokeAt(img, p.x, p.y, p.color)) << what << " at " << p.x << "," << p.y;
}

void expectFill(const CkuvImage &img, int x, int y, const CkuvRgba &c, const char *what)
{
    EXPECT_EQ(kuvtest::pixel(img, x, y), argb(c)) << what << " at " << x << "," << y;
}

// Looks at alpha alone, so it proves that nothing was painted there, whatever the colour.
void expectClear(const CkuvImage &img, std::initializer_list<CkuvPoint> points, const char *what)
{
    for (const CkuvPoint &p : points)
        EXPECT_EQ(kuvtest::alphaAt(img, p.x(), p.y()), 0) << what << " at " << p.x() << "," << p.y();
}

// The painter state a helper must hand back.
struct Marked : kuvtest::Canvas {
    // The pen and brush colours differ from every role colour, so a stroke left in the painter's
    // own pen cannot pass for a role. The brush is a real one, which matters for helpers that draw
    // with the painter's brush: their tests use a plain Canvas instead.
    Marked() : kuvtest::Canvas(40, 40)
    {
        painter.setPen(CkuvPen(CkuvRgba(1, 2, 3)));
        painter.setBrush(CkuvBrush(CkuvRgba(4, 5, 6)));
    }
    // Compares colours only; a changed pen width or style would go unnoticed here.
    void expectRestored()
    {
        EXPECT_EQ(painter.pen().color(), CkuvRgba(1, 2, 3));
        EXPECT_EQ(painter.brush().color(), CkuvRgba(4, 5, 6));
    }
};

} // namespace

TEST(DrawHelper, ShadeLineHorizontalEitherWay)
{
    const CkuvPalette pal = rolePalette();
    // Both passes expect the same pixels, so swapping the end points must change neither the
    // shades nor which end is left out.
    for (bool reversed : {false, true}) {
        Marked c;
        if (reversed)
            kuvDrawShadeLine(&c.painter, 10, 5, 2, 5, pal, true, 1, 0);
        else
            kuvDrawShadeLine(&c.painter, 2, 5, 10, 5, pal, true, 1, 0);
        c.expectRestored();
        // Sunken: dark on top, light below; the line ends one short of x 10.
        expectStrokes(c.image, {{5, 4, kDark}, {2, 4, kDark}, {5, 5, kLight}, {8, 5, kLight}}, "shade line");
        // With line width 1 and no mid line the total width is 2: rows 4 and 5 around y 5. Row 6
        // must stay clear, and so must column 10, the excluded end.
        expectClear(c.image, {{10, 4}, {10, 5}, {5, 6}, {5, 2}}, "shade line");
    }
}

TEST(DrawHelper, ShadeLineVerticalWithMidLine)
{
    Marked c;
    // Not sunken, so light comes first. The total is 2 * 1 + 1 = 3 columns, 9 to 11, with the mid
    // line on x 10 itself.
    kuvDrawShadeLine(&c.painter, 10, 2, 10, 20, rolePalette(), false, 1, 1);
    c.expectRestored();
    // Total width 3 around x 10: light, mid, dark from left to right.
    expectStrokes(c.image, {{9, 10, kLight}, {10, 10, kMid}, {11, 10, kDark}}, "vertical shade line");
    expectClear(c.image, {{6, 10}, {12, 10}}, "vertical shade line");
}

TEST(DrawHelper, ShadeLineRefusals)
{
    const CkuvPalette pal = rolePalette();
    Marked c;
    // The capture has to exist before the refused calls, or their messages would not be in its
    // text.
    kuvtest::StdoutCapture cap;
    kuvDrawShadeLine(&c.painter, 0, 0, 10, 0, pal, true, -1, 0);
    kuvDrawShadeLine(nullptr, 0, 0, 10, 0, pal, true, 1, 0);
    // One message for the negative line width and one for the null painter.
    EXPECT_EQ(cap.text(), "kuvDrawShadeLine invalid parameters.\nkuvDrawShadeLine invalid parameters.\n");
    // No width, or a slanted line, draws nothing.
    kuvDrawShadeLine(&c.painter, 5, 5, 20, 5, pal, true, 0, 0);
    kuvDrawShadeLine(&c.painter, 5, 5, 20, 20, pal, true, 1, 0);
    // All the calls share this canvas, so a single count covers the negative width, the zero width
    // and the slanted line.
    EXPECT_EQ(kuvtest::inkCount(c.image), 0);
    c.expectRestored();
}

TEST(DrawHelper, ShadeRectSingleLine)
{
    Marked c;
    const CkuvBrush fill(kFill);
    // Origin 1 and size 10 cover pixels 1 to 10. The outer lines take 1 and 10, which leaves 2 to
    // 9 for the fill; (2, 2) and (9, 9) are its corners.
    kuvDrawShadeRect(&c.painter, CkuvRect(1, 1, 10, 10), rolePalette(), false, 1, 0, &fill);
    c.expectRestored();
    // Raised: light outer rectangle, dark outer right and bottom; the fill
    // covers the inner lines, which show without one.
    expectStrokes(c.image, {{1, 5, kLight}, {5, 1, kLight}, {1, 10, kDark}, {10, 1, kDark}}, "shade rect");
    expectFill(c.image, 2, 2, kFill, "shade rect");
    expectFill(c.image, 9, 9, kFill, "shade rect");

    kuvtest::Canvas bare(40, 40);
    kuvDrawShadeRect(&bare.painter, CkuvRect(1, 1, 10, 10), rolePalette(), false, 1, 0, nullptr);
    // Without a fill both rectangles show: a light one on 1 to 9 and a dark one shifted by one
    // pixel, on 2 to 10. The centre stays clear because a null brush fills nothing.
    expectStrokes(bare.image, {{1, 1, kLight}, {9, 5, kLight}, {5, 9, kLight}, {5, 2, kDark}, {2, 5, kDark},
                               {10, 10, kDark}},
                  "bare shade rect");
    expectClear(bare.image, {{0, 5}, {5, 0}, {11, 5}, {5, 11}, {5, 5}}, "bare shade rect");
    kuvtest::keepPng(bare.image, "shaderect");
}

TEST(DrawHelper, ShadeRectWideLinesWithMid)
{
    // The mid rectangles take the painter's brush: none here.
    kuvtest::Canvas c(40, 40);
    // Size 20 from origin 1 ends at pixel 20. The outer line takes columns 1 and 2, so the mid
    // ring begins at column 3.
    kuvDrawShadeRect(&c.painter, 1, 1, 20, 20, rolePalette(), true, 2, 1, nullptr);
    // Sunken, line width 2, mid width 1: dark outside, a mid ring, light inside.
    expectStrokes(c.image, {{1, 10, kDark}, {10, 1, kDark}, {3, 10, kMid}, {10, 20, kLight}, {20, 10, kLight}},
                  "wide shade rect");
    expectClear(c.image, {{10, 10}}, "wide shade rect");
}

TEST(DrawHelper, ShadeRectRefusals)
{
    Marked c;
    const CkuvPalette pal = rolePalette();
    kuvtest::StdoutCapture cap;
    kuvDrawShadeRect(&c.painter, 0, 0, 0, 10, pal);
    kuvDrawShadeRect(&c.painter, 0, 0, -5, 10, pal);
    // Two calls but one message: a zero width and a negative one are not treated alike, though
    // neither may draw.
    EXPECT_EQ(cap.text(), "kuvDrawShadeRect(): Invalid parameters\n");
    EXPECT_EQ(kuvtest::inkCount(c.image), 0);
}

TEST(DrawHelper, ShadePanel)
{
    Marked c;
    const CkuvBrush fill(kFill);
    // A panel has one shade per side and no inner counter-line, so the fill reaches from 2 to 9
    // right up to the edges.
    kuvDrawShadePanel(&c.painter, 1, 1, 10, 10, rolePalette(), false, 1, &fill);
    c.expectRestored();
    expectStrokes(c.image, {{5, 1, kLight}, {1, 5, kLight}, {1, 9, kLight}, {5, 10, kDark}, {10, 5, kDark}},
                  "panel");
    // The fill stays between the edges.
    expectFill(c.image, 2, 2, kFill, "panel");
    expectFill(c.image, 9, 9, kFill, "panel");
    kuvtest::keepPng(c.image, "shadepanel");
}

TEST(DrawHelper, ShadePanelAvoidsTheFillColour)
{
    Marked c;
    const CkuvBrush darkFill(kDark);
    kuvDrawShadePanel(&c.painter, 1, 1, 10, 10, rolePalette(), true, 1, &darkFill);
    // The dark edge would vanish into a dark fill: shadow takes its place.
    expectStrokes(c.image, {{5, 1, kShadow}, {5, 10, kLight}}, "dark-filled panel");

    Marked c2;
    const CkuvBrush lightFill(kLight);
    // The mirror case: a light fill would swallow the light lower edge, so midlight replaces it
    // while the upper edge stays dark.
    kuvDrawShadePanel(&c2.painter, 1, 1, 10, 10, rolePalette(), true, 1, &lightFill);
    expectStrokes(c2.image, {{5, 1, kDark}, {5, 10, kMidlight}}, "light-filled panel");

    // Bad sizes are reported and drawing goes on.
    Marked c3;
    kuvtest::StdoutCapture cap;
    // Only the message is checked here; what lands on the canvas is left open.
    kuvDrawShadePanel(&c3.painter, 1, 1, 10, -3, rolePalette(), true, 1, nullptr);
    EXPECT_EQ(cap.text(), "kuvDrawShadePanel() Invalid parameters.\n");
}

TEST(DrawHelper, PlainRect)
{
    Marked c;
    const CkuvBrush fill(kFill);
    // Size 12 from origin 2 covers 2 to 13. Line width 2 takes 2 and 3 on one side and 12 and 13
    // on the other, which leaves 4 to 11 for the fill.
    kuvDrawPlainRect(&c.painter, 2, 2, 12, 12, kMid, 2, &fill);
    c.expectRestored();
    expectStrokes(c.image, {{2, 6, kMid}, {3, 6, kMid}, {13, 6, kMid}, {6, 13, kMid}}, "plain rect");
    expectStrokes(c.image, {{6, 2, kMid}, {6, 3, kMid}, {12, 6, kMid}, {6, 12, kMid}}, "plain rect");
    expectFill(c.image, 4, 4, kFill, "plain rect");
    expectFill(c.image, 11, 11, kFill, "plain rect");
    kuvtest::keepPng(c.image, "plainrect");
    expectClear(c.image, {{0, 6}, {14, 6}, {6, 14}}, "plain rect");
}

TEST(DrawHelper, WinPanelAndButton)
{
    const CkuvPalette pal = rolePalette();
    const CkuvBrush fill(kFill);
    // The colours run c1 outer top and left, c2 outer bottom and right, c3 inner top and left, c4
    // inner right. Panel and button use the same roles in a different nesting: a sunken panel is
    // dark outside and shadow inside, a sunken button the reverse.
    struct Case {
        bool button, sunken;
        CkuvRgba c1, c2, c3, c4;
    } cases[] = {
        {false, true, kDark, kLight, kShadow, kMidlight},
        {false, false, kLight, kShadow, kMidlight, kDark},
        {true, true, kShadow, kLight, kDark, kButton},
        {true, false, kLight, kShadow, kButton, kDark},
    };
    for (const Case &k : cases) {
        Marked c;
        if (k.button)
            kuvDrawWinButton(&c.painter, CkuvRect(1, 1, 12, 12), pal, k.sunken, &fill);
        else
            kuvDrawWinPanel(&c.painter, CkuvRect(1, 1, 12, 12), pal, k.sunken, &fill);
        c.expectRestored();
        const std::string what = std::string(k.button ? "button" : "panel") + (k.sunken ? " sunken" : " raised");
        // The rectangle covers 1 to 12, so the outer shades lie on 1 and 12 and the inner ones on
        // 2 and 11. The probe (11, 2) sits where the inner top row meets the inner right column
        // and expects the right side's colour.
        expectStrokes(c.image, {{1, 5, k.c1}, {5, 1, k.c1}, {5, 12, k.c2}, {12, 5, k.c2}, {2, 5, k.c3}, {5, 2, k.c3},
                                {11, 2, k.c4}},
                      what.c_str());
        expectFill(c.image, 6, 6, kFill, what.c_str());
    }
}

TEST(DrawHelper, SmallWinPanelHasOnlyTheOuterShades)
{
    // The shades are open paths that take the painter's brush: none here.
    kuvtest::Canvas c(40, 40);
    const CkuvBrush fill(kFill);
    kuvDrawWinPanel(&c.painter, 1, 1, 4, 4, rolePalette(), false, &fill);
    expectStrokes(c.image, {{1, 1, kLight}, {1, 2, kLight}, {4, 2, kShadow}, {4, 4, kShadow}}, "small panel");
    // At 4 by 4 the inner shades and the fill are both left out, although a fill brush is passed:
    // (2, 2) stays clear.
    expectClear(c.image, {{2, 2}, {0, 1}, {1, 0}, {5, 4}}, "small panel");

    Marked c2;
    // A width of 1 leaves no room for two opposite edges, so nothing at all is drawn.
    kuvDrawWinPanel(&c2.painter, 1, 1, 1, 10, rolePalette(), false, &fill);
    EXPECT_EQ(kuvtest::inkCount(c2.image), 0);
}
