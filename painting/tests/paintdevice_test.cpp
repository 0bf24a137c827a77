// Paint devices: target, origin, clip and font reach a painter opened on them.

#include "kuvpaintprobe.h"
#include "painting/kuvpaintdevice.h"
#include "painting/kuvsurfaceview.h"

#include <gtest/gtest.h>

using namespace Zarvik;
using kuvtest::pixel;

namespace {

const kuint32 red = 0xffff0000;

// Covers -500 to 1500 on both axes, far beyond the small images used here, so any pixel left
// transparent was held back by the clip and not by the shape.
void fillEverything(CkuvPainter &p)
{
    p.setBrush(CkuvBrush(CkuvRgba(255, 0, 0)));
    p.drawRect(-500, -500, 2000, 2000);
}

} // namespace

// A painter is valid only if its device offers something to draw on. A surface view is reported
// through paintEGLDevice() alone, which does not count as such a target.
TEST(PaintDevice, WithoutTargetGivesAnInvalidPainter)
{
    CkuvPaintDevice device;
    EXPECT_EQ(device.paintDevice(), nullptr);
    EXPECT_EQ(device.paintEGLDevice(), nullptr);
    EXPECT_FALSE(device.isSupportEGL());
    CkuvPainter p(&device);
    EXPECT_FALSE(p.isValid());

    CkuvSurfaceView view(64, 48);
    CkuvPaintDevice onView(&view); // a view never opens a painter
    EXPECT_EQ(onView.paintEGLDevice(), &view);
    CkuvPainter q(&onView);
    EXPECT_FALSE(q.isValid());
}

TEST(PaintDevice, RedirectedOriginAndClip)
{
    CkuvImage image(100, 100, KUV::FormatArgb32);
    CkuvPaintDevice device;
    // The clip is given relative to the origin: 30 x 40 at (10, 20) covers columns 10 to 39 and
    // rows 20 to 59 of the image.
    device.setRedirected(&image, CkuvPoint(10, 20), CkuvRegion(0, 0, 30, 40));
    EXPECT_EQ(device.paintDevice(), &image);
    {
        CkuvPainter p(&device);
        ASSERT_TRUE(p.isValid());
        EXPECT_EQ(p.origin(), CkuvPointF(10, 20));
        p.setBrush(CkuvBrush(CkuvRgba(255, 0, 0)));
        p.drawRect(0, 0, 5, 5);
        // Probing while the painter is still open works because pixel() flushes the surface first.
        EXPECT_EQ(pixel(image, 10, 20), red);
        EXPECT_EQ(pixel(image, 9, 20), 0u);
        fillEverything(p);
    }
    // The last pixel inside is (10 + 30 - 1, 20 + 40 - 1). The next two probes step one pixel past
    // it to the right and below, and the ink count then rules out stray pixels elsewhere.
    EXPECT_EQ(pixel(image, 39, 59), red);
    EXPECT_EQ(pixel(image, 40, 59), 0u);
    EXPECT_EQ(pixel(image, 39, 60), 0u);
    EXPECT_EQ(pixel(image, 9, 19), 0u);
    EXPECT_EQ(kuvtest::inkCount(image), 30 * 40);
    kuvtest::keepPng(image, "device_redirected");
}

// No clip region is set here, and that means an empty clip, not an unlimited one. The painter is
// valid all the same, which is why the other tests set a region before they expect ink.
TEST(PaintDevice, EmptyClipRegionDrawsNothing)
{
    CkuvImage image(40, 40, KUV::FormatArgb32);
    CkuvPaintDevice device(&image);
    CkuvPainter p(&device);
    ASSERT_TRUE(p.isValid());
    fillEverything(p);
    EXPECT_EQ(kuvtest::inkCount(image), 0);
}

TEST(PaintDevice, PainterStartsWithTheDeviceFontAndKeepsItsOwnCopy)
{
    CkuvImage image(40, 40, KUV::FormatArgb32);
    CkuvPaintDevice device(&image);
    CkuvFont font;
    font.setFontSize(31);
    device.setFont(font);
    device.setClipRegion(CkuvRegion(0, 0, 10, 10));
    // The painter takes font, clip and origin from the device at this moment.
    CkuvPainter p(&device);
    EXPECT_EQ(p.font().fontSize(), 31);
    // Later changes to the device leave the open painter alone.
    device.setClipRegion(CkuvRegion(0, 0, 40, 40));
    device.setOrigin(CkuvPoint(20, 20));
    fillEverything(p);
    EXPECT_EQ(pixel(image, 5, 5), red);
    // Inside the 40 x 40 region set afterwards but outside the 10 x 10 one the painter started
    // with, so ink here would mean that the painter follows the device.
    EXPECT_EQ(pixel(image, 25, 25), 0u);
}

TEST(PaintDevice, RawCairoSurfaceTarget)
{
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 30, 30);
    CkuvPaintDevice device(surface, nullptr);
    device.setClipRegion(CkuvRegion(0, 0, 10, 10));
    {
        CkuvPainter p(&device);
        ASSERT_TRUE(p.isValid());
        fillEverything(p);
    }
    // Cairo may hold back drawing, so it has to be flushed before the memory is read directly.
    cairo_surface_flush(surface);
    const unsigned char *data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // The stride counts bytes, so the row offset is added to the byte pointer before the cast to
    // 32-bit pixels.
    EXPECT_EQ(reinterpret_cast<const kuint32 *>(data + 5 * stride)[5], red);
    EXPECT_EQ(reinterpret_cast<const kuint32 *>(data + 15 * stride)[15], 0u);
    cairo_surface_destroy(surface);
}

// A device can hold both kinds of target at once. The surface is still reported by cairoSurface(),
// but the drawing goes to the image.
TEST(PaintDevice, ImageTakesPrecedenceOverSurface)
{
    CkuvImage image(20, 20, KUV::FormatArgb32);
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 20, 20);
    CkuvPaintDevice device(surface, nullptr);
    device.setPaintDevice(&image);
    EXPECT_EQ(device.cairoSurface(), surface);
    device.setClipRegion(CkuvRegion(0, 0, 20, 20));
    {
        CkuvPainter p(&device);
        fillEverything(p);
    }
    EXPECT_EQ(pixel(image, 5, 5), red);
    cairo_surface_flush(surface);
    // The first pixel lies inside the clip, so it would be red if the surface had been painted
    // too.
    EXPECT_EQ(reinterpret_cast<const kuint32 *>(cairo_image_surface_get_data(surface))[0], 0u);
    cairo_surface_destroy(surface);
}

// isDetach() is true while a single holder remains. A copy raises the shared count until it goes
// out of scope, and ref() does the same by hand, so each ref() needs its deref().
TEST(SurfaceView, SizeOnlyAndSharedCount)
{
    CkuvSurfaceView view(320, 240);
    EXPECT_EQ(view.width(), 320);
    EXPECT_EQ(view.height(), 240);
    EXPECT_EQ(view.surface(), nullptr);
    EXPECT_TRUE(view.toImage().isNull());
    EXPECT_TRUE(view.isDetach());
    // Without a surface behind the view these three calls must simply return.
    view.flush();
    view.active();
    view.swapBuffers();
    {
        CkuvSurfaceView copy = view;
        EXPECT_FALSE(view.isDetach());
        EXPECT_EQ(copy.width(), 320);
    }
    EXPECT_TRUE(view.isDetach());
    view.ref();
    EXPECT_FALSE(view.isDetach());
    view.deref();
    EXPECT_TRUE(view.isDetach());
}
