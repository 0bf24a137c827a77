// Painter images: plain, tinted, repeated, scaled, part and tiled blits.

#include "kuvpaintprobe.h"
#include "painting/kuvsurfaceview.h"

#include <gtest/gtest.h>

using namespace Zarvik;
using kuvtest::pixel;
using Canvas = kuvtest::Canvas;

namespace {

const kuint32 red = 0xffff0000;
const kuint32 green = 0xff00ff00;
const kuint32 blue = 0xff0000ff;

// 10 x 10: left half green, right half blue, a red top-left pixel.
CkuvImage marked()
{
    CkuvImage image(10, 10, KUV::FormatArgb32);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            image.setPixel(x, y, x < 5 ? green : blue);
    // The single red pixel marks the image's origin, so a probe can tell where a copy begins and
    // not only that one was drawn.
    image.setPixel(0, 0, red);
    image.markDirty();
    return image;
}

// The opaque primary closest to a mostly opaque pixel, else 0.
kuint32 dominant(kuint32 px)
{
    if ((px >> 24) < 200)
        return 0;
    const kuint32 r = (px >> 16) & 0xff, g = (px >> 8) & 0xff, b = px & 0xff;
    // A channel has to exceed twice each of the others, so at most one can win: (200, 50, 0)
    // counts as red, while an even mix such as (128, 128, 0) gives 0.
    if (r > 2 * g && r > 2 * b)
        return red;
    if (g > 2 * r && g > 2 * b)
        return green;
    return b > 2 * r && b > 2 * g ? blue : 0;
}

} // namespace

TEST(PainterImage, PlainBlitAtAPoint)
{
    Canvas c(50, 50);
    c.painter.drawImage(20, 20, marked());
    EXPECT_EQ(pixel(c.image, 20, 20), red);
    // Canvas pixel (22, 25) shows image pixel (2, 5), in the green half. The copy ends at (29,
    // 29), so (30, 30) must stay empty.
    EXPECT_EQ(pixel(c.image, 22, 25), green);
    EXPECT_EQ(pixel(c.image, 29, 29), blue);
    EXPECT_EQ(pixel(c.image, 19, 19), 0u);
    EXPECT_EQ(pixel(c.image, 30, 30), 0u);
    c.painter.drawImage(0, 0, CkuvImage()); // no pixels: nothing
    EXPECT_EQ(pixel(c.image, 0, 0), 0u);
}

// With a solid brush set, the image acts as a mask: its alpha decides where ink goes and the brush
// decides the colour. The green half comes out red, and the half that was not written stays
// transparent.
TEST(PainterImage, SolidBrushTintsTheImagesShape)
{
    CkuvImage shape(10, 10, KUV::FormatArgb32); // opaque left half only
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 5; ++x)
            shape.setPixel(x, y, green);
    shape.markDirty();
    Canvas c(20, 20);
    c.painter.setBrush(CkuvBrush(CkuvRgba(255, 0, 0)));
    c.painter.drawImage(CkuvRectF(0, 0, 10, 10), shape, CkuvPainter::FillNone);
    EXPECT_EQ(pixel(c.image, 2, 5), red);
    EXPECT_EQ(pixel(c.image, 7, 5), 0u);
    EXPECT_EQ(pixel(shape, 2, 5), green); // the caller's image is untouched
}

TEST(PainterImage, RepeatStartsAtTheRectanglesCorner)
{
    Canvas c(60, 60);
    // Copies start at 5, 15 and 25 on both axes and the rectangle ends at 34. If the pattern were
    // anchored at the canvas origin instead, (5, 5) would show image pixel (5, 5), which is blue.
    c.painter.drawImage(CkuvRectF(5, 5, 30, 30), marked(), CkuvPainter::FillRepeat);
    EXPECT_EQ(pixel(c.image, 5, 5), red);
    EXPECT_EQ(pixel(c.image, 15, 5), red);
    EXPECT_EQ(pixel(c.image, 25, 25), red);
    EXPECT_EQ(pixel(c.image, 8, 8), green);
    EXPECT_EQ(pixel(c.image, 34, 34), blue);
    EXPECT_EQ(pixel(c.image, 35, 35), 0u);
    EXPECT_EQ(pixel(c.image, 4, 4), 0u);
    kuvtest::keepPng(c.image, "image_repeat");
}

TEST(PainterImage, ScaledFillsTheRectangle)
{
    Canvas c(120, 120);
    c.painter.drawImage(CkuvRectF(10, 10, 100, 100), marked(), CkuvPainter::FillScaled);
    // Scaling filters, so the probes ask for the colour that dominates.
    EXPECT_EQ(dominant(pixel(c.image, 15, 15)), red);
    // Every image pixel becomes a 10 x 10 block, so this probe falls on image pixel (2, 5). Its
    // neighbours are green too, so filtering cannot change the colour and an exact comparison
    // holds.
    EXPECT_EQ(pixel(c.image, 35, 65), green);
    EXPECT_EQ(pixel(c.image, 85, 65), blue);
    EXPECT_EQ(dominant(pixel(c.image, 105, 105)), blue);
    EXPECT_EQ(pixel(c.image, 110, 60), 0u);
    EXPECT_EQ(pixel(c.image, 9, 60), 0u);
    kuvtest::keepPng(c.image, "image_scaled");
}

TEST(PainterImage, SourceSelectsPartOfTheTarget)
{
    Canvas c(120, 120);
    // The last rectangle is in canvas coordinates, not in image pixels. The image is scaled over
    // the whole 100 x 100 target, but only the part they share, 50 to 99 on both axes, is painted;
    // (75, 75) shows image pixel (7, 7).
    c.painter.drawImage(CkuvRectF(0, 0, 100, 100), marked(), CkuvRectF(50, 50, 100, 100));
    EXPECT_EQ(pixel(c.image, 75, 75), blue);
    EXPECT_EQ(pixel(c.image, 25, 25), 0u);
    EXPECT_EQ(pixel(c.image, 75, 25), 0u);
    // Inside the source rectangle but beyond the target, which ends at column 99.
    EXPECT_EQ(pixel(c.image, 105, 75), 0u);
    c.painter.drawImage(CkuvRectF(0, 0, 10, 10), marked(), CkuvRectF(50, 50, 5, 5)); // disjoint
    EXPECT_EQ(pixel(c.image, 5, 5), 0u);
}

TEST(PainterImage, TiledPaintsOneImageAreaInsideTheTarget)
{
    Canvas c(60, 60);
    // Places one copy at (20, 20) and cuts it at the target's width of 25, so only columns 20 to
    // 24 appear. The image is not repeated, which is why (5, 5) and (22, 35) stay empty.
    c.painter.drawTiledImage(0, 0, 25, 60, marked(), 20, 20);
    EXPECT_EQ(pixel(c.image, 20, 20), red);
    EXPECT_EQ(pixel(c.image, 22, 25), green);
    EXPECT_EQ(pixel(c.image, 26, 25), 0u); // beyond the target's width
    EXPECT_EQ(pixel(c.image, 5, 5), 0u);
    EXPECT_EQ(pixel(c.image, 22, 35), 0u);
}

// Both calls limit their own drawing, and that limit must narrow the painter's clip, not replace
// it. Columns 70 and 62 would otherwise be blue.
TEST(PainterImage, PartialBlitsStayInsideThePaintersClip)
{
    Canvas c(120, 120);
    c.painter.setClipRect(CkuvRect(0, 0, 60, 120));
    c.painter.drawImage(CkuvRectF(0, 0, 100, 100), marked(), CkuvRectF(0, 0, 100, 100));
    c.painter.drawTiledImage(0, 100, 120, 20, marked(), 55, 105);
    EXPECT_EQ(pixel(c.image, 30, 50), green);
    EXPECT_EQ(pixel(c.image, 59, 50), blue);
    EXPECT_EQ(pixel(c.image, 70, 50), 0u);
    // Row 110 lies below the first image's target, so ink here shows that the limit of the first
    // call did not outlast it.
    EXPECT_EQ(pixel(c.image, 57, 110), green);
    EXPECT_EQ(pixel(c.image, 62, 110), 0u);
}

TEST(PainterImage, ImagesFollowTheWorldMatrixAndClip)
{
    Canvas c(60, 60);
    c.painter.translate(30, 30);
    // Set after the shift, so the clip covers columns 30 to 34 on the canvas. Column 36 would show
    // the blue half of the image without it.
    c.painter.setClipRect(CkuvRect(0, 0, 5, 10));
    c.painter.drawImage(0, 0, marked());
    EXPECT_EQ(pixel(c.image, 30, 30), red);
    EXPECT_EQ(pixel(c.image, 34, 35), green);
    EXPECT_EQ(pixel(c.image, 36, 35), 0u);
    EXPECT_EQ(pixel(c.image, 0, 0), 0u);
}

// A view of this kind has a size but no pixels, so both ways of drawing it must leave the canvas
// empty. The ordinary image afterwards shows that the painter still works.
TEST(PainterImage, SurfaceViewDrawsNothing)
{
    Canvas c(40, 40);
    CkuvSurfaceView view(320, 240);
    c.painter.drawImage(0, 0, view);
    c.painter.drawImage(CkuvRectF(0, 0, 40, 40), view, CkuvPainter::FillScaled);
    EXPECT_EQ(kuvtest::inkCount(c.image), 0);
    c.painter.drawImage(0, 0, marked());
    EXPECT_EQ(pixel(c.image, 0, 0), red);
}
