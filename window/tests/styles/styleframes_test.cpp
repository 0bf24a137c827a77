// The common style's frames and panels, probed pixel by pixel: one-pixel
// edges lie on the rectangle's own rows and columns, fills between them.

#include "painting/tests/kuvpaintprobe.h"
#include "window/styles/kuvcommonstyle.h"

#include <gtest/gtest.h>

#include <string>

using namespace Zarvik;

namespace {

typedef CkuvBaseStyle S;
typedef CkuvStyleOption O;

// The colours are all different, so a pixel identifies the role that painted it. Keep them
// distinct when adding one, or a probe could pass for the wrong role.
const CkuvRgba kWindowText(20, 20, 20), kButton(200, 200, 120), kLight(255, 250, 250), kMidlight(230, 230, 180),
    kDark(40, 40, 160), kMid(120, 120, 60), kShadow(10, 10, 60), kWindow(210, 220, 230), kBase(250, 250, 255);

// Midlight, shadow and window are set by hand after construction, for all colour groups. The tab
// widget frame relies on the first two and the tip label's fill on the third.
CkuvPalette rolePalette()
{
    CkuvPalette p(kWindowText, kButton, kLight, kDark, kMid, CkuvRgba(10, 60, 10), kBase);
    p.setBrush(CkuvPalette::All, CkuvPalette::Midlight, CkuvBrush(kMidlight));
    p.setBrush(CkuvPalette::All, CkuvPalette::Shadow, CkuvBrush(kShadow));
    p.setBrush(CkuvPalette::All, CkuvPalette::Window, CkuvBrush(kWindow));
    return p;
}

struct Probe {
    int x, y;
    CkuvRgba c; // alpha 0: nothing drawn there
};

// Its zero alpha is what expectPixels tests for; the colour part is never compared.
const CkuvRgba kNone(0, 0, 0, 0);

// A probe with zero alpha checks only that the pixel is untouched, since the colour of a
// transparent pixel means nothing. Any other probe compares the full colour value, alpha included.
void expectPixels(const CkuvImage &img, std::initializer_list<Probe> probes, const std::string &what)
{
    for (const Probe &p : probes) {
        if (p.c.alpha() == 0)
            EXPECT_EQ(kuvtest::alphaAt(img, p.x, p.y), 0) << what << " at " << p.x << "," << p.y;
        else
            EXPECT_EQ(kuvtest::pixel(img, p.x, p.y), p.c.rgba()) << what << " at " << p.x << "," << p.y;
    }
}

// The rectangle (2,2)-(21,21) on a 24 x 24 canvas.
const CkuvRect kRect = CkuvRect::fromCoords(2, 2, 21, 21);

// Fills only the fields common to the option records. Whatever is special to T keeps its default,
// which is why the frame cases set lineWidth themselves.
template <typename T> T option(int state)
{
    T o;
    o.rect = kRect;
    o.palette = rolePalette();
    o.state = state;
    return o;
}

} // namespace

TEST(CommonStyleFrames, FramesLieOnTheRectangleEdges)
{
    CkuvCommonStyle s;
    {
        kuvtest::Canvas c(24, 24);
        auto o = option<CkuvStyleOptionFrame>(O::StateEnabled);
        o.lineWidth = 1;
        s.drawPrimitive(S::PrimitiveFrame, &o, &c.painter);
        kuvtest::keepPng(c.image, "style_frame_plain");
        // The rectangle ends at 21 inclusive, so 1 and 22 lie just outside. With line width 1,
        // column 3 is already inside and must stay empty: a frame does not fill.
        expectPixels(c.image,
                     {{2, 10, kWindowText}, {10, 2, kWindowText}, {21, 10, kWindowText}, {10, 21, kWindowText},
                      {2, 2, kWindowText}, {21, 21, kWindowText}, {1, 10, kNone}, {10, 1, kNone}, {3, 10, kNone},
                      {22, 10, kNone}, {10, 22, kNone}},
                     "plain frame");
    }
    {
        kuvtest::Canvas c(24, 24);
        // The same primitive as above; adding the sunken state is enough to switch from one
        // text-coloured line to a dark upper left and a light lower right.
        auto o = option<CkuvStyleOptionFrame>(O::StateEnabled | O::StateSunken);
        o.lineWidth = 1;
        s.drawPrimitive(S::PrimitiveFrame, &o, &c.painter);
        kuvtest::keepPng(c.image, "style_frame_sunken");
        expectPixels(c.image,
                     {{10, 2, kDark}, {2, 10, kDark}, {10, 21, kLight}, {21, 10, kLight}, {1, 10, kNone},
                      {10, 1, kNone}, {3, 10, kNone}, {22, 10, kNone}},
                     "sunken frame");
    }
    {
        kuvtest::Canvas c(24, 24);
        // A plain base record will do here: the groove needs only the rectangle and the palette,
        // and is drawn in the mid colour.
        auto o = option<CkuvStyleOption>(O::StateEnabled);
        s.drawControl(S::ControlProgressBarGroove, &o, &c.painter);
        expectPixels(c.image, {{2, 10, kMid}, {10, 2, kMid}, {21, 10, kMid}, {10, 21, kMid}, {3, 10, kNone}},
                     "progress groove");
    }
    {
        kuvtest::Canvas c(24, 24);
        // Built by hand and not through option(), so the record keeps its own default state and
        // palette. The line colour expected below goes with the white background given here.
        CkuvStyleOptionFocusRect o;
        o.rect = kRect;
        o.backgroundColor = CkuvRgba(255, 255, 255);
        s.drawPrimitive(S::PrimitiveFrameFocusRect, &o, &c.painter);
        const CkuvRgba black(0, 0, 0);
        // The focus line lies one pixel inside the rectangle, on 3 and 20, so the rectangle's own
        // edge columns 2 and 21 stay clear.
        expectPixels(c.image,
                     {{3, 10, black}, {10, 3, black}, {20, 10, black}, {10, 20, black}, {2, 10, kNone},
                      {21, 10, kNone}, {4, 10, kNone}},
                     "focus rectangle");
    }
}

TEST(CommonStyleFrames, PanelsFillBetweenTheirEdges)
{
    CkuvCommonStyle s;
    for (bool sunken : {false, true}) {
        kuvtest::Canvas c(24, 24);
        // Exactly one of the two states is set, and it decides which shade goes to the top and
        // left.
        auto o = option<CkuvStyleOptionButton>(O::StateEnabled | (sunken ? O::StateSunken : O::StateRaised));
        s.drawPrimitive(S::PrimitivePanelButtonCommand, &o, &c.painter);
        kuvtest::keepPng(c.image, sunken ? "style_panel_sunken" : "style_panel_raised");
        // Sunken and raised are the same picture with the two shades exchanged. The edges take 2
        // to 4 and 19 to 21, so (5, 5) and (18, 18) are the corners of the button fill.
        const CkuvRgba upper = sunken ? kDark : kLight, lower = sunken ? kLight : kDark;
        // Three-pixel edges from the outer row and column inwards, the button colour inside.
        expectPixels(c.image,
                     {{10, 2, upper}, {10, 4, upper}, {2, 10, upper}, {4, 10, upper}, {10, 21, lower},
                      {10, 19, lower}, {21, 10, lower}, {19, 10, lower}, {5, 5, kButton}, {18, 18, kButton},
                      {10, 10, kButton}, {1, 10, kNone}, {10, 1, kNone}, {22, 10, kNone}, {10, 22, kNone}},
                     sunken ? "sunken button panel" : "raised button panel");
    }
    {
        kuvtest::Canvas c(24, 24);
        auto o = option<CkuvStyleOption>(O::StateEnabled);
        s.drawPrimitive(S::PrimitivePanelTipLabel, &o, &c.painter);
        // A one-pixel outline in the text colour on 2 and 21, with the window colour from 3 to 20;
        // both fill corners are probed.
        expectPixels(c.image,
                     {{2, 10, kWindowText}, {21, 10, kWindowText}, {10, 2, kWindowText}, {10, 21, kWindowText},
                      {3, 3, kWindow}, {20, 20, kWindow}, {22, 10, kNone}},
                     "tip label");
    }
    {
        kuvtest::Canvas c(24, 24);
        auto o = option<CkuvStyleOptionFrame>(O::StateEnabled);
        o.lineWidth = 1;
        s.drawPrimitive(S::PrimitiveFrameTabWidget, &o, &c.painter);
        // Two lines on each side: light then midlight going in from the left, shadow then dark
        // going in from the right. The centre is clear, as this primitive draws only a frame.
        expectPixels(c.image,
                     {{2, 10, kLight}, {10, 2, kLight}, {3, 10, kMidlight}, {21, 10, kShadow}, {10, 21, kShadow},
                      {20, 10, kDark}, {10, 10, kNone}, {1, 10, kNone}},
                     "tab widget frame");
    }
}
