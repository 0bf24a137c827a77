// Shaded frames, round frames, colour bars and the linear colour map.
#include "plot/scales/kuvplotcolormap.h"
#include "plot/scales/kuvplotpainter.h"
#include "plot/scales/kuvplotscalemap.h"
#include "plot/tests/plotprobe.h"
#include "window/styles/kuvpalette.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Zarvik;
using kuvtest::anyInk;
using kuvtest::Canvas;
using kuvtest::pixel;

namespace {

// Opaque ARGB copies of four colours in probePalette(); change one there and the matching constant
// must follow, or the pixel comparisons fail.
const kuint32 Fg = 0xff101010u, Light = 0xffe0e0e0u, Dark = 0xff404040u, Mid = 0xff808080u;

// Window text, button, light, dark, mid, text, base in colours a probe can tell apart.
CkuvPalette probePalette()
{
    return CkuvPalette(CkuvRgba(0x10, 0x10, 0x10), CkuvRgba(0xc0, 0xc0, 0xc0), CkuvRgba(0xe0, 0xe0, 0xe0),
                       CkuvRgba(0x40, 0x40, 0x40), CkuvRgba(0x80, 0x80, 0x80), CkuvRgba(0, 0, 0),
                       CkuvRgba(0xff, 0xff, 0xff));
}

} // namespace

TEST(PlotFrame, PlainFrameIsARingAndWidthZeroDrawsNothing)
{
    const CkuvPalette pal = probePalette();
    Canvas c(20, 20);
    // Both blank cases, line width 0 and then a rectangle of width 0, must run before the real
    // frame, because all three draw on the same canvas.
    CkuvPlotPainter::drawFrame(&c.painter, CkuvRectF(0, 0, 10, 10), pal, CkuvPalette::WindowText, 0, 0, 0x11);
    CkuvPlotPainter::drawFrame(&c.painter, CkuvRectF(0, 0, 0, 10), pal, CkuvPalette::WindowText, 2, 0, 0x11);
    EXPECT_FALSE(anyInk(c.image, 0, 0, 20, 20));
    CkuvPlotPainter::drawFrame(&c.painter, CkuvRectF(0, 0, 10, 10), pal, CkuvPalette::WindowText, 2, 0, 0x11);
    plottest::keepPng(c.image, "frame_plain");
    // The ring between (0, 0, 9, 9) and (2, 2, 5, 5).
    EXPECT_EQ(pixel(c.image, 0, 0), Fg);
    // The frame covers one pixel less than the rectangle's size: a side of 10 inks 0 to 8. With
    // width 2 the bands are 0 to 1 and 7 to 8, so (8, 8) is the last inked corner and (9, 9) stays
    // transparent.
    EXPECT_EQ(pixel(c.image, 1, 5), Fg);
    EXPECT_EQ(pixel(c.image, 8, 8), Fg);
    EXPECT_EQ(kuvtest::alphaAt(c.image, 4, 4), 0);
    EXPECT_EQ(kuvtest::alphaAt(c.image, 9, 9), 0);
}

TEST(PlotFrame, ShadowsPickDarkAndLightBands)
{
    const CkuvPalette pal = probePalette();
    struct Case {
        int style;
        kuint32 topLeft, bottomRight;
    } cases[] = {
        {0x32, Dark, Light}, // sunken panel
        {0x22, Light, Dark}, // raised panel
        {0x02, Dark, Light}, // no shadow bits: like sunken
    };
    for (const Case &k : cases) {
        Canvas c(30, 30);
        // A side of 21 covers pixels 0 to 19, so 19 is the outermost row and column on the far
        // side. Line width 3 leaves the centre at (10, 10) untouched.
        CkuvPlotPainter::drawFrame(&c.painter, CkuvRectF(0, 0, 21, 21), pal, 0, 3, 0, k.style);
        EXPECT_EQ(pixel(c.image, 10, 0), k.topLeft) << k.style;
        EXPECT_EQ(pixel(c.image, 0, 10), k.topLeft) << k.style;
        EXPECT_EQ(pixel(c.image, 10, 19), k.bottomRight) << k.style;
        EXPECT_EQ(pixel(c.image, 19, 10), k.bottomRight) << k.style;
        EXPECT_EQ(kuvtest::alphaAt(c.image, 10, 10), 0) << k.style;
    }

    // Box: outer bands, a mid line, and inner bands the other way round.
    Canvas box(40, 40);
    // A side of 31 covers rows 0 to 29. With line and mid widths of 2, the top has outer rows 0 to
    // 1, mid 2 to 3 and inner 4 to 5; the bottom mirrors this, which puts row 25 in the inner
    // band.
    CkuvPlotPainter::drawFrame(&box.painter, CkuvRectF(0, 0, 31, 31), pal, 0, 2, 2, 0x31);
    plottest::keepPng(box.image, "frame_box");
    EXPECT_EQ(pixel(box.image, 15, 0), Dark);    // outer top
    EXPECT_EQ(pixel(box.image, 15, 29), Light);  // outer bottom
    EXPECT_EQ(pixel(box.image, 15, 2), Mid);     // mid line
    EXPECT_EQ(pixel(box.image, 15, 4), Light);   // inner top
    EXPECT_EQ(pixel(box.image, 15, 25), Dark);   // inner bottom
    EXPECT_EQ(kuvtest::alphaAt(box.image, 15, 15), 0);
}

TEST(PlotFrame, RoundedAndRoundFrames)
{
    const CkuvPalette pal = probePalette();
    // Radii 0: no arcs, so the plain window-text stroke.
    Canvas plain(40, 40);
    // Unlike drawFrame, this one reaches the last pixel of the rectangle: a side of 30 has ink in
    // row 29.
    CkuvPlotPainter::drawRoundedFrame(&plain.painter, CkuvRectF(0, 0, 30, 30), 0, 0, pal, 2, 0x32);
    EXPECT_EQ(pixel(plain.image, 15, 0), Fg);
    EXPECT_EQ(pixel(plain.image, 15, 29), Fg);

    Canvas sunken(60, 60);
    CkuvPlotPainter::drawRoundedFrame(&sunken.painter, CkuvRectF(0, 0, 50, 50), 30, 30, pal, 2, 0x32);
    plottest::keepPng(sunken.image, "frame_rounded");
    EXPECT_EQ(pixel(sunken.image, 25, 0), Dark);   // top side
    EXPECT_EQ(pixel(sunken.image, 25, 49), Light); // bottom side
    EXPECT_EQ(kuvtest::alphaAt(sunken.image, 25, 25), 0);

    Canvas round(60, 60);
    // The ring lies between radii 21 and 25 around (25, 25). The centres of pixels (9, 9) and (40,
    // 40) are both about 21.9 away on the diagonal, so both probes fall inside it.
    CkuvPlotPainter::drawRoundFrame(&round.painter, CkuvRectF(0, 0, 50, 50), pal, 4, 0x32);
    plottest::keepPng(round.image, "frame_round");
    // Sunken: dark at the top left, light at the bottom right.
    const kuint32 tl = pixel(round.image, 9, 9), br = pixel(round.image, 40, 40);
    // One channel is enough because the palette's shades are greys, and asking for darker rather
    // than an exact value leaves room for blended shades.
    EXPECT_LT(tl & 0xff, br & 0xff);
    EXPECT_EQ(kuvtest::alphaAt(round.image, 25, 25), 0);
}

TEST(PlotColorMap, StopsInterpolationAndIndexes)
{
    CkuvPlotLinearColorMap map;
    EXPECT_EQ(map.color1().rgba(), 0xff0000ffu);
    EXPECT_EQ(map.color2().rgba(), 0xffffff00u);
    const CkuvPlotInterval iv(0, 100);
    // Values outside the interval take the colour of the nearer end. Halfway, each channel is
    // 127.5 and rounds up to 0x80.
    EXPECT_EQ(map.rgb(iv, -5), 0xff0000ffu);
    EXPECT_EQ(map.rgb(iv, 500), 0xffffff00u);
    EXPECT_EQ(map.rgb(iv, 50), 0xff808080u);
    // NaN, an interval of zero width and a default-built interval all give 0, which is fully
    // transparent and so differs from opaque black.
    EXPECT_EQ(map.rgb(iv, NAN), 0u);
    EXPECT_EQ(map.rgb(CkuvPlotInterval(5, 5), 5), 0u);
    EXPECT_EQ(map.rgb(CkuvPlotInterval(), 5), 0u);

    map.addColorStop(0.5, CkuvRgba(255, 0, 0));
    map.addColorStop(1.5, CkuvRgba(0, 255, 0)); // ignored
    map.addColorStop(NAN, CkuvRgba(0, 255, 0)); // ignored
    // The two end colours count as stops, so one accepted addition makes three, with the new one
    // between them at index 1.
    ASSERT_EQ(map.colorStops().size(), 3);
    EXPECT_EQ(map.colorStops().at(1), 0.5);
    EXPECT_EQ(map.rgb(iv, 50), 0xffff0000u);
    map.setMode(CkuvPlotLinearColorMap::StepColors);
    // In step mode a value takes the colour of the last stop at or below it: 49 is still the blue
    // of stop 0, and 75 keeps the red of stop 0.5.
    EXPECT_EQ(map.rgb(iv, 49), 0xff0000ffu);
    EXPECT_EQ(map.rgb(iv, 75), 0xffff0000u);

    EXPECT_EQ(map.colorIndex(iv, 0), 0);
    EXPECT_EQ(map.colorIndex(iv, 100), 255);
    EXPECT_EQ(map.colorIndex(iv, 50), 127); // stepped: 127.5 truncated
    map.setMode(CkuvPlotLinearColorMap::InterpolatedColors);
    // The same 127.5 is rounded here instead of truncated, so the index depends on the mode. The
    // table below is built in this mode too.
    EXPECT_EQ(map.colorIndex(iv, 50), 128);

    const CkuvVector<kuint32> table = map.colorTable(iv);
    ASSERT_EQ(table.size(), 256);
    EXPECT_EQ(table.at(0), 0xff0000ffu);
    EXPECT_EQ(table.at(255), 0xffffff00u);
    // An unusable interval still yields a table long enough to index, with a transparent entry.
    EXPECT_EQ(map.colorTable(CkuvPlotInterval()).at(7), 0u);

    // Translucent stops keep their alpha.
    CkuvPlotLinearColorMap fade(CkuvRgba(0, 0, 0, 0), CkuvRgba(0, 0, 0, 255));
    EXPECT_EQ(fade.rgb(iv, 50) >> 24, 128u);
}

TEST(PlotColorBar, ColumnsFollowTheMap)
{
    CkuvPlotLinearColorMap map(CkuvRgba(0, 0, 0), CkuvRgba(0, 0, 250));
    CkuvPlotScaleMap sm;
    // Just the scale interval is set on this map. The bar's position comes from the rectangle
    // passed in, so one map serves the horizontal and the vertical bars.
    sm.setScaleInterval(0, 100);
    Canvas c(130, 30);
    // The span from 10.5 to 110.5 touches columns 10 to 110, hence 101 columns for a width of 100.
    CkuvPlotPainter::drawColorBar(&c.painter, map, CkuvPlotInterval(0, 100), sm, KUV::Horizontal, CkuvRectF(10.5, 0, 100, 20));
    plottest::keepPng(c.image, "colorbar");
    // The covering rectangle is 101 x 20 pixels starting at column 10.
    EXPECT_FALSE(anyInk(c.image, 0, 0, 10, 30));
    EXPECT_TRUE(anyInk(c.image, 110, 0, 111, 20));
    EXPECT_FALSE(anyInk(c.image, 111, 0, 130, 30));
    EXPECT_FALSE(anyInk(c.image, 0, 20, 130, 30));
    const int left = int(pixel(c.image, 11, 10) & 0xff), middle = int(pixel(c.image, 60, 10) & 0xff);
    const int right = int(pixel(c.image, 109, 10) & 0xff);
    EXPECT_LT(left, 10);
    // Blue rises by 2.5 per unit of value, about one column, so the middle of the bar is near 125
    // and a tolerance of 4 allows for a shift of one column.
    EXPECT_NEAR(middle, 125, 4);
    EXPECT_GT(right, 240);

    // Vertical: low values at the bottom.
    Canvas v(30, 120);
    CkuvPlotPainter::drawColorBar(&v.painter, map, CkuvPlotInterval(0, 100), sm, KUV::Vertical, CkuvRectF(0, 0, 20, 100));
    EXPECT_GT(pixel(v.image, 10, 2) & 0xff, 240u);
    EXPECT_LT(pixel(v.image, 10, 98) & 0xff, 10u);

    // Translucent colours blend with what lies below the bar.
    CkuvPlotAlphaColorMap fade(CkuvRgba(255, 255, 255));
    Canvas black(130, 30);
    black.image.fill(CkuvRgba(0, 0, 0));
    CkuvPlotPainter::drawColorBar(&black.painter, fade, CkuvPlotInterval(0, 100), sm, KUV::Horizontal, CkuvRectF(10, 0, 101, 20));
    plottest::keepPng(black.image, "colorbar_fade");
    // The fade starts fully transparent, so the first column keeps the black below it. Halfway,
    // white at about half alpha over black gives roughly 128, and the result stays opaque because
    // the background is.
    EXPECT_EQ(pixel(black.image, 10, 5), 0xff000000u);
    const kuint32 mid = pixel(black.image, 60, 5);
    EXPECT_EQ(mid >> 24, 0xffu);
    EXPECT_NEAR(int(mid & 0xff), 128, 4);
    EXPECT_GT(pixel(black.image, 110, 5) & 0xff, 0xf0u);
}
