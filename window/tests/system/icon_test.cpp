/*
 * Checks icons built from solid images, files and a custom engine by sampling pixels and comparing
 * serial numbers. Requests go through actualSize(), pixmap() or paint(), and the colour that comes
 * back tells which stored image was chosen and whether the style tinted it. The fixture empties
 * the shared pixmap cache before each test, so checks on its count and keys do not depend on
 * earlier tests. Expected tints come from the application palette, and expected cache keys are
 * rebuilt from the source image's serial number.
 */
#include "kernel/tests/kuvpngout.h"
#include "kernel/tests/kuvtempdir.h"
#include "painting/kuvpainter.h"
#include "window/kuvicon.h"
#include "window/kuvicon_p.h"
#include "window/kuvpixmapcache.h"
#include "window/kuvpixmapcache_p.h"
#include "window/kuvapplication.h"
#include "window/styles/kuvpalette.h"

#include <gtest/gtest.h>

using namespace Zarvik;

namespace {

const kuint32 kRed = 0xffff0000, kGreen = 0xff00ff00, kBlue = 0xff0000ff, kGrey = 0xff808080;

CkuvImage solid(int w, int h, kuint32 colour)
{
    CkuvImage img(w, h, KUV::FormatArgb32);
    img.fill(CkuvRgba::fromRgba(colour));
    return img;
}

// Reads a whole 32-bit word with no bounds or null check, so the image must be valid and (x, y)
// inside it; several tests assert isValid() first for this reason.
kuint32 pixel(const CkuvImage &img, int x, int y)
{
    return reinterpret_cast<const kuint32 *>(img.scanLine(y))[x];
}

// The colour the style tints an icon with for a mode: opaque, from the
// application's palette.
kuint32 tint(int group, int role)
{
    return CkuvApplication::palette().brush(group, role).color().rgba() | 0xff000000u;
}

// Must match the engine's own key character for character, or the lookups find nothing. A source
// with serial number 5 asked for at 24 by 24 in mode 0 gives "$kuv_icon_5_24_24_0".
std::string cacheKey(const CkuvImage &source, int w, int h, int mode)
{
    return "$kuv_icon_" + std::to_string(source.serialNumber()) + "_" + std::to_string(w) + "_" +
           std::to_string(h) + "_" + std::to_string(mode);
}

// Draws a cross of its own, to show that the base engine paints its images.
class CrossEngine : public CkuvIconEngine {
public:
    void paint(CkuvPainter *painter, const CkuvRect &rect, CkuvIcon::Mode, CkuvIcon::State) override
    {
        ++paints;
        // One red row at half the height, by integer division: a 9 by 7 rect at the origin gets
        // row 3, so (4, 3) turns red and (4, 0) is not touched.
        painter->drawImage(CkuvRectF(rect.left(), rect.top() + rect.height() / 2, rect.width(), 1),
                           solid(rect.width(), 1, kRed), CkuvPainter::FillNone);
    }
    int paints = 0;
};

class Icon : public ::testing::Test {
protected:
    void SetUp() override { CkuvPixmapCache::clear(); }
};

} // namespace

TEST_F(Icon, NullIcons)
{
    const CkuvIcon none;
    // Braces are needed here and on the next line: with parentheses both would declare functions
    // instead of icons.
    const CkuvIcon fromEmptyName{std::string()};
    const CkuvIcon fromNullImage{CkuvImage()};
    for (const CkuvIcon *icon : {&none, &fromEmptyName, &fromNullImage}) {
        EXPECT_TRUE(icon->isNull());
        EXPECT_TRUE(icon->isDetached());
        EXPECT_EQ(icon->serialNumber(), 0);
        EXPECT_TRUE(icon->pixmap(CkuvSize(16, 16)).isNull());
        EXPECT_EQ(icon->actualSize(CkuvSize(16, 16)), CkuvSize(-1, -1));
    }
    CkuvImage target = solid(8, 8, kGrey);
    CkuvPainter p(&target);
    // Neither a null icon nor a null painter has a result to compare; these two calls only have to
    // return without crashing.
    none.paint(&p, CkuvRect(0, 0, 8, 8));
    CkuvIcon(solid(4, 4, kRed)).paint(nullptr, CkuvRect(0, 0, 8, 8));
}

TEST_F(Icon, ChoosesTheSmallestImageThatCoversTheRequest)
{
    CkuvIcon icon;
    icon.addPixmap(solid(16, 16, kRed));
    icon.addPixmap(solid(32, 32, kGreen));
    struct Case {
        CkuvSize request;
        CkuvSize actual;
        kuint32 colour;
    };
    // 24 by 24 is covered only by the green image, which is scaled down to it. Nothing covers 48
    // by 48, so the largest image is given at its own size, not enlarged. 20 by 40 also yields the
    // full 32 by 32, wider than asked, while 12 by 6 shrinks the red square to 6 by 6, keeping its
    // shape.
    const Case cases[] = {
        {CkuvSize(24, 24), CkuvSize(24, 24), kGreen},
        {CkuvSize(48, 48), CkuvSize(32, 32), kGreen},
        {CkuvSize(20, 40), CkuvSize(32, 32), kGreen},
        {CkuvSize(16, 16), CkuvSize(16, 16), kRed},
        {CkuvSize(12, 6), CkuvSize(6, 6), kRed},
    };
    // No size asked for: nothing to draw, and nothing is cached for it.
    EXPECT_TRUE(icon.pixmap(CkuvSize()).isNull());
    EXPECT_TRUE(icon.pixmap(CkuvSize(0, 0)).isNull());
    EXPECT_EQ(CkuvPMCache::instance()->count(), 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.request.width()) + "x" + std::to_string(c.request.height()));
        EXPECT_EQ(icon.actualSize(c.request), c.actual);
        const CkuvImage img = icon.pixmap(c.request);
        ASSERT_TRUE(img.isValid());
        EXPECT_EQ(img.size(), c.actual);
        EXPECT_EQ(pixel(img, c.actual.width() / 2, c.actual.height() / 2), c.colour);
    }
}

TEST_F(Icon, EqualRequestsAreServedFromTheCache)
{
    const CkuvImage source = solid(32, 32, kBlue);
    CkuvIcon icon(source);
    const CkuvImage first = icon.pixmap(CkuvSize(24, 24));
    const CkuvImage second = icon.pixmap(CkuvSize(24, 24));
    // Equal serial numbers mean the second request returned the same image, not a fresh scaling
    // with equal pixels.
    EXPECT_EQ(first.serialNumber(), second.serialNumber());
    EXPECT_NE(CkuvPixmapCache::find(cacheKey(source, 24, 24, CkuvIcon::Normal)), nullptr);

    // A mode the icon lacks is the style's image of its entry, cached under
    // its own key; the source stays as it was.
    const CkuvImage disabled = icon.pixmap(CkuvSize(32, 32), CkuvIcon::Disabled);
    ASSERT_TRUE(disabled.isValid());
    EXPECT_EQ(pixel(disabled, 3, 3), tint(CkuvPalette::Disabled, CkuvPalette::Window));
    EXPECT_EQ(pixel(source, 3, 3), kBlue);
    EXPECT_NE(CkuvPixmapCache::find(cacheKey(source, 32, 32, CkuvIcon::Disabled)), nullptr);
    EXPECT_EQ(icon.pixmap(CkuvSize(32, 32), CkuvIcon::Disabled).serialNumber(), disabled.serialNumber());

    // Active is tinted too; the normal image is not.
    const CkuvImage active = icon.pixmap(CkuvSize(32, 32), CkuvIcon::Active);
    EXPECT_EQ(pixel(active, 3, 3), tint(CkuvPalette::Active, CkuvPalette::Light));
    // Asked for after the tinted modes at the same size: the mode in the key keeps their images
    // from being served here.
    EXPECT_EQ(pixel(icon.pixmap(CkuvSize(32, 32)), 3, 3), kBlue);
}

TEST_F(Icon, FallsBackThroughModesAndStates)
{
    CkuvIcon icon;
    // No entry is stored for Normal, so both Normal requests below have to fall back.
    icon.addPixmap(solid(8, 8, kRed), CkuvIcon::Disabled, CkuvIcon::On);
    icon.addPixmap(solid(8, 8, kGreen), CkuvIcon::Active, CkuvIcon::On);
    icon.addPixmap(solid(8, 8, kBlue), CkuvIcon::Selected, CkuvIcon::Off);
    struct Case {
        CkuvIcon::Mode mode;
        CkuvIcon::State state;
        kuint32 colour;
    };
    // Selected with On has no entry of its own. The expected tint, not blue, shows that the active
    // entry in the same state is taken before the selected entry in the other state.
    const Case cases[] = {
        {CkuvIcon::Normal, CkuvIcon::Off, kGreen},   // active in the other state before disabled
        {CkuvIcon::Normal, CkuvIcon::On, kGreen},    // active, same state
        {CkuvIcon::Disabled, CkuvIcon::Off, kRed},   // its own other state before selected
        // Derived by the style from the active entry.
        {CkuvIcon::Selected, CkuvIcon::On, tint(CkuvPalette::Active, CkuvPalette::Highlight)},
        {CkuvIcon::Selected, CkuvIcon::Off, kBlue},
        {CkuvIcon::Disabled, CkuvIcon::On, kRed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + "/" + std::to_string(c.state));
        const CkuvImage img = icon.pixmap(CkuvSize(8, 8), c.mode, c.state);
        ASSERT_TRUE(img.isValid());
        EXPECT_EQ(pixel(img, 4, 4), c.colour);
    }
}

TEST_F(Icon, CopiesShareTheirImages)
{
    CkuvIcon a(solid(8, 8, kRed));
    CkuvIcon b(a);
    EXPECT_EQ(a.serialNumber(), b.serialNumber());
    EXPECT_FALSE(a.isDetached());
    // Adding through one copy does not detach it: the new image is seen through the other as well.
    b.addPixmap(solid(32, 32, kGreen));
    EXPECT_EQ(a.actualSize(CkuvSize(64, 64)), CkuvSize(32, 32));

    CkuvIcon c(solid(4, 4, kBlue));
    EXPECT_GT(c.serialNumber(), a.serialNumber());
    c = a;
    EXPECT_EQ(c.serialNumber(), a.serialNumber());
    // Self-assignment through a reference: the shared data has to survive, even though the icon
    // being replaced is also the source.
    const CkuvIcon &same = c;
    c = same;
    EXPECT_EQ(c.serialNumber(), a.serialNumber());
    // Dropping the other two holders leaves a as the sole owner, still with the image that was
    // added through b.
    b = CkuvIcon();
    c = CkuvIcon();
    EXPECT_TRUE(b.isNull());
    EXPECT_TRUE(a.isDetached());
    EXPECT_EQ(a.actualSize(CkuvSize(64, 64)), CkuvSize(32, 32));
}

TEST_F(Icon, FilesAreReadWhenFirstNeeded)
{
    kuvtest::TempDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string small = dir.file("small.png");
    const std::string large = dir.file("large.png");
    ASSERT_EQ(solid(10, 10, kRed).toPng(small), 0);
    ASSERT_EQ(solid(20, 20, kGreen).toPng(large), 0);

    CkuvIcon icon(small);
    icon.addFile(large);
    // Registered for Disabled only, so the Normal requests that follow are still answered from the
    // two readable files.
    icon.addFile(dir.file("missing.png"), CkuvSize(), CkuvIcon::Disabled);
    // The 10 by 10 file is too small for 15 by 15, so the 20 by 20 one is scaled down; 8 by 8 is
    // covered by the smaller file.
    EXPECT_EQ(icon.actualSize(CkuvSize(15, 15)), CkuvSize(15, 15));
    EXPECT_EQ(icon.actualSize(CkuvSize(8, 8)), CkuvSize(8, 8));
    const CkuvImage img = icon.pixmap(CkuvSize(10, 10));
    ASSERT_TRUE(img.isValid());
    EXPECT_EQ(img.size(), CkuvSize(10, 10));
    EXPECT_EQ(pixel(img, 5, 5), kRed);

    // An unreadable file gives no image and does not fail the icon.
    EXPECT_TRUE(icon.pixmap(CkuvSize(10, 10), CkuvIcon::Disabled, CkuvIcon::Off).isNull());
    EXPECT_TRUE(CkuvIcon(dir.file("missing.png")).pixmap(CkuvSize(4, 4)).isNull());
}

TEST_F(Icon, PaintPlacesTheImageByAlignment)
{
    CkuvIcon icon(solid(10, 10, kRed));
    CkuvImage target = solid(40, 30, kGrey);
    {
        // The inner scope ends the painter before the target is saved and sampled.
        CkuvPainter p(&target);
        icon.paint(&p, CkuvRect(0, 0, 40, 30)); // centred: (15, 10) to (24, 19)
        // These flags place the image at the bottom right: left is 40 - 10 = 30 and top is 30 - 10
        // = 20, so it ends at (39, 29).
        icon.paint(&p, CkuvRect(0, 0, 40, 30), 0x2 | 0x40, CkuvIcon::Normal);
    }
    target.toPng(kuvtest::pngPath("icon_paint.png"));
    EXPECT_EQ(pixel(target, 15, 10), kRed);
    EXPECT_EQ(pixel(target, 24, 19), kRed);
    // Samples one pixel outside the centred image, which would be red if it were shifted or
    // enlarged to fill the rect.
    EXPECT_EQ(pixel(target, 14, 10), kGrey);
    EXPECT_EQ(pixel(target, 25, 19), kGrey);
    EXPECT_EQ(pixel(target, 30, 20), kRed);
    EXPECT_EQ(pixel(target, 39, 29), kRed);
    EXPECT_EQ(pixel(target, 29, 29), kGrey);
    EXPECT_EQ(pixel(target, 0, 0), kGrey);
}

TEST_F(Icon, BaseEngineDrawsItsImages)
{
    // The raw pointer is kept to read the paint count and is not deleted here; use it only while
    // the icon lives.
    CrossEngine *engine = new CrossEngine;
    CkuvIcon icon(engine);
    EXPECT_FALSE(icon.isNull());
    EXPECT_GT(icon.serialNumber(), 0);
    // With no stored images to choose from, the base engine reports the requested size itself.
    EXPECT_EQ(icon.actualSize(CkuvSize(9, 7)), CkuvSize(9, 7));
    const CkuvImage img = icon.pixmap(CkuvSize(9, 7));
    ASSERT_TRUE(img.isValid());
    EXPECT_EQ(engine->paints, 1);
    EXPECT_EQ(pixel(img, 4, 3), kRed);
    // Pixels the engine did not paint stay fully transparent, so the image is cleared before
    // paint() runs.
    EXPECT_EQ(pixel(img, 4, 0), 0u);
    EXPECT_TRUE(icon.pixmap(CkuvSize(0, 5)).isNull());
}

TEST_F(Icon, TravelsInVariants)
{
    CkuvIcon icon(solid(8, 8, kRed));
    const CkuvVariant v(icon);
    EXPECT_EQ(v.userType(), 69);
    EXPECT_EQ(v.toIcon().serialNumber(), icon.serialNumber());
    // The variant shares the icon's data instead of copying it, so the icon no longer counts as
    // detached.
    EXPECT_FALSE(icon.isDetached());
    EXPECT_TRUE(v == CkuvVariant(icon));
    // A variant holding another type converts to a null icon; the cast below behaves the same way.
    EXPECT_TRUE(CkuvVariant(7).toIcon().isNull());
    EXPECT_EQ(CkuvTypeId<CkuvIcon>::kuv_type_id(), 69);
    EXPECT_EQ(kuvvariant_cast<CkuvIcon>(v).serialNumber(), icon.serialNumber());
    EXPECT_TRUE(kuvvariant_cast<CkuvIcon>(CkuvVariant(7)).isNull());
    const CkuvVariant copy = v;
    EXPECT_EQ(copy.toIcon().serialNumber(), icon.serialNumber());
}
