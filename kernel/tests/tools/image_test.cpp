/*
 * Tests CkuvImage by writing pixels through one route and reading them back through another: raw
 * words, the image's own writers, cairo drawing on its surface, or PNG files. Small helpers read
 * and write stored pixels directly, so the expected values are premultiplied words and not the
 * plain colours handed to the writers. Serial numbers run through several tests as the sign of
 * identity: sharers have the same number, a deep copy gets another, and a reload in place keeps
 * the old one. Null and invalid images recur as the expected result of bad sizes, bad files and
 * bad memory. PNG files go to a temporary folder, except the pictures written by the save helper.
 */
#include "kernel/variant/kuvvariant.h"
#include "kernel/tools/kuvimage.h"

#include "kernel/tests/kuvtempdir.h"
#include "kernel/tests/kuvtestsupport.h"

#include "kuvpngout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using namespace Zarvik;

namespace {

// Indexes the row in 4-byte steps, so it fits the 32-bit formats alone. The row must lie inside
// the image, because scanLine gives null past the last row and on a null image.
kuint32 word(const CkuvImage &img, int x, int y)
{
    return reinterpret_cast<const kuint32 *>(img.scanLine(y))[x];
}

// Stores the word exactly as given, with no premultiplying, which lets a test place a chosen
// stored pixel. The write goes straight into the row memory, so markDirty has to follow it.
void setWord(CkuvImage &img, int x, int y, kuint32 w)
{
    reinterpret_cast<kuint32 *>(img.scanLine(y))[x] = w;
    img.markDirty();
}

// One pixel's value in any format: the word, the byte or the bit.
kuint32 pixelOf(const CkuvImage &img, int x, int y)
{
    const unsigned char *row = img.scanLine(y);
    switch (img.format()) {
    case KUV::FormatA8: return row[x];
    case KUV::FormatRgb16: return reinterpret_cast<const kuint16 *>(row)[x];
    // Pixel x sits in 32-bit unit x / 32 at bit x % 32, counted from the lowest bit: pixel 35 is
    // bit 3 of the second unit. This is cairo's bit order on little-endian machines.
    case KUV::FormatA1: return reinterpret_cast<const kuint32 *>(row)[x / 32] >> (x % 32) & 1;
    default: return reinterpret_cast<const kuint32 *>(row)[x];
    }
}

void setPixelOf(CkuvImage &img, int x, int y, kuint32 v)
{
    unsigned char *row = img.scanLine(y);
    switch (img.format()) {
    case KUV::FormatA8: row[x] = static_cast<unsigned char>(v); break;
    case KUV::FormatRgb16: reinterpret_cast<kuint16 *>(row)[x] = static_cast<kuint16>(v); break;
    case KUV::FormatA1:
        // Clears the one bit first and then puts in the lowest bit of v, so the other 31 pixels in
        // the unit keep their values and a 0 can overwrite a 1.
        reinterpret_cast<kuint32 *>(row)[x / 32] = (reinterpret_cast<kuint32 *>(row)[x / 32] & ~(1u << (x % 32))) |
                                                    (v & 1) << (x % 32);
        break;
    default: reinterpret_cast<kuint32 *>(row)[x] = v; break;
    }
    img.markDirty();
}

// Within one step of rounding per channel.
void expectNear(kuint32 actual, kuint32 expected)
{
    // Compares byte by byte, because a difference between whole words says little about channels:
    // 0x0100 and 0x00FF differ by one as numbers, yet their low bytes are 255 apart and must fail.
    // 0x80 against 0x7F passes.
    for (int shift = 0; shift < 32; shift += 8)
        EXPECT_NEAR(int(actual >> shift & 0xff), int(expected >> shift & 0xff), 1)
            << std::hex << actual << " vs " << expected;
}

// Keeps a picture for looking at. The result of toPng is dropped, so a failed write here does not
// fail the test.
void save(const CkuvImage &img, const char *name)
{
    img.toPng(kuvtest::pngPath(std::string("image_test_") + name + ".png"));
}

} // namespace

// Strides are whole rows rounded up to 4 bytes. Ten pixels need 40 bytes at 32 bits, 10 rounded to
// 12 at 8 bits, 2 rounded to 4 at one bit, and 20 at 16 bits.
TEST(Image, FormatsAndStrides)
{
    struct {
        KUV::ImageFormat format;
        int stride;
    } cases[] = {
        {KUV::FormatArgb32, 40}, {KUV::FormatRgb24, 40}, {KUV::FormatA8, 12}, {KUV::FormatA1, 4}, {KUV::FormatRgb16, 20},
    };
    for (const auto &c : cases) {
        const CkuvImage img(10, 20, c.format);
        SCOPED_TRACE(c.format);
        EXPECT_TRUE(img.isValid());
        EXPECT_EQ(img.format(), c.format);
        EXPECT_EQ(img.stride(), c.stride);
        EXPECT_EQ(CkuvImage::strideForWidth(10, c.format), c.stride);
        EXPECT_EQ(img.size(), CkuvSize(10, 20));
        EXPECT_EQ(img.scanLine(1), img.dataPtr() + c.stride);
        // Rows run from 0 to 19, so 20 is the first one outside and gives null rather than a
        // pointer past the pixels.
        EXPECT_EQ(img.scanLine(20), nullptr);
    }

    const CkuvImage null;
    EXPECT_FALSE(null.isValid());
    EXPECT_EQ(null.format(), KUV::FormatInvalid);
    EXPECT_EQ(null.width(), 0);
    EXPECT_EQ(null.surface(), nullptr);
    EXPECT_EQ(null.scanLine(0), nullptr);
    // Three ways to ask for an impossible image: a negative width, a format number that is not
    // accepted, and a size of 100000 * 4 * 100000 = 40,000,000,000 bytes, which a 32-bit size
    // cannot hold. They all have to end as invalid images.
    for (const CkuvImage &bad : {CkuvImage(-1, 5, KUV::FormatArgb32), CkuvImage(5, 5, KUV::ImageFormat(9)),
                                 CkuvImage(100000, 100000, KUV::FormatArgb32)})
        EXPECT_EQ(bad.format(), KUV::FormatInvalid);
}

TEST(Image, SerialNumbersFollowThePixels)
{
    const CkuvImage before;
    CkuvImage img(10, 20, KUV::FormatArgb32);
    // The null image and the next one made must have consecutive numbers, so creating any other
    // image between these two declarations would break the sum.
    EXPECT_EQ(img.serialNumber(), before.serialNumber() + 1);

    CkuvImage shared;
    // The target already had a number of its own as a null image. Assignment replaces it with the
    // source's number, and equality follows from sharing the same pixels.
    shared = img;
    EXPECT_EQ(shared.serialNumber(), img.serialNumber());
    EXPECT_TRUE(shared == img);
    const CkuvImage constructed(img);
    EXPECT_EQ(constructed.serialNumber(), img.serialNumber());
    img.setPixel(3, 4, 0xFF123456u);
    EXPECT_EQ(word(shared, 3, 4), 0xFF123456u); // drawing shows in every sharer

    // A deep copy takes the pixels as they are now. It compares unequal although the contents
    // match, and the later write of 0 to the source must not reach it.
    const CkuvImage deep = img.copy();
    EXPECT_NE(deep.serialNumber(), img.serialNumber());
    EXPECT_FALSE(deep == img);
    EXPECT_EQ(word(deep, 3, 4), 0xFF123456u);
    img.setPixel(3, 4, 0);
    EXPECT_EQ(word(deep, 3, 4), 0xFF123456u);

    shared = CkuvImage();
    EXPECT_FALSE(shared.isValid());
    EXPECT_EQ(shared.format(), KUV::FormatInvalid);
    EXPECT_FALSE(CkuvImage().copy().isValid());
}

// setPixel and fill take plain colours and store each channel as channel * alpha / 255, rounded to
// nearest. For 0x7F102030 the red 16 * 127 / 255 = 7.97 becomes 8, green 15.94 becomes 0x10 and
// blue 23.9 becomes 0x18, giving 0x7F081018.
TEST(Image, WritersPremultiply)
{
    CkuvImage img(4, 2, KUV::FormatArgb32);
    struct {
        kuint32 plain, stored;
    } cases[] = {
        {0xFF00FF00u, 0xFF00FF00u}, // opaque green
        {0x80FF0000u, 0x80800000u}, // half red
        {0x00FFFFFFu, 0x00000000u}, // transparent is all zero
        {0x01FFFFFFu, 0x01010101u},
        {0x7F102030u, 0x7F081018u},
    };
    for (const auto &c : cases) {
        img.setPixel(1, 1, c.plain);
        EXPECT_EQ(word(img, 1, 1), c.stored) << std::hex << c.plain;
        // The fill is read back at two opposite corners, (0,0) and (3,1), so one that stops after
        // the first row or short of the last column is noticed.
        img.fill(CkuvRgba::fromRgba(c.plain));
        EXPECT_EQ(word(img, 0, 0), c.stored) << std::hex << c.plain;
        EXPECT_EQ(word(img, 3, 1), c.stored) << std::hex << c.plain;
    }

    // Outside points are ignored.
    img.fill(CkuvRgba(0, 0, 0, 0));
    // Each value is tried as x and as y. 4 is the first column outside; without a range check
    // (4,0) would land on (0,1), since rows are 16 bytes apart. That is why all eight pixels are
    // read afterwards.
    for (int xy : {-1, 4, 100000})
        img.setPixel(xy, 0, 0xFFFFFFFFu), img.setPixel(0, xy, 0xFFFFFFFFu);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(word(img, x, y), 0u);

    // No alpha channel: the word as given, and 8-bit alpha takes the low byte.
    CkuvImage rgb(3, 1, KUV::FormatRgb24);
    // The arguments are red, green, blue, alpha. A premultiplied store would have given
    // 0x4004080C, so the expected word shows that the colour goes in unscaled and the alpha fills
    // the unused top byte.
    rgb.fill(CkuvRgba(0x10, 0x20, 0x30, 0x40));
    EXPECT_EQ(word(rgb, 2, 0), 0x40102030u);
    CkuvImage alpha(3, 1, KUV::FormatA8);
    alpha.setPixel(1, 0, 0x1234);
    EXPECT_EQ(alpha.scanLine(0)[1], 0x34);
    EXPECT_EQ(alpha.scanLine(0)[0], 0);

    // Null images take every writer quietly.
    CkuvImage null;
    null.fill(CkuvRgba(KUV::red));
    null.setPixel(0, 0, 1);
    null.invertPixels(KUV::InvertRgba);
    null.setColor(CkuvRgba(KUV::red), KUV::FillSource);
    EXPECT_FALSE(null.isValid());
}

// With InvertRgb a premultiplied channel becomes alpha minus channel: 0x80800000 turns into
// 0x80008080, and a transparent pixel stays zero. InvertRgba inverts the alpha too and holds the
// colours to the new alpha: the complement of 0x80800000 is 0x7F7FFFFF, stored as 0x7F7F7F7F.
// Without an alpha channel colours invert against 255, and InvertRgb leaves the top byte alone.
TEST(Image, InvertPixels)
{
    struct {
        KUV::ImageFormat format;
        KUV::InvertMode mode;
        kuint32 in, out;
    } cases[] = {
        {KUV::FormatArgb32, KUV::InvertRgb, 0xFFFFFFFFu, 0xFF000000u},
        {KUV::FormatArgb32, KUV::InvertRgb, 0xFF102030u, 0xFFEFDFCFu},
        {KUV::FormatArgb32, KUV::InvertRgb, 0x80800000u, 0x80008080u},
        {KUV::FormatArgb32, KUV::InvertRgb, 0x00000000u, 0x00000000u},
        {KUV::FormatArgb32, KUV::InvertRgba, 0xFFFFFFFFu, 0x00000000u},
        {KUV::FormatArgb32, KUV::InvertRgba, 0x00000000u, 0xFFFFFFFFu},
        {KUV::FormatArgb32, KUV::InvertRgba, 0x80800000u, 0x7F7F7F7Fu},
        {KUV::FormatRgb24, KUV::InvertRgb, 0x00102030u, 0x00EFDFCFu},
        {KUV::FormatRgb24, KUV::InvertRgba, 0x00102030u, 0xFFEFDFCFu},
    };
    for (const auto &c : cases) {
        CkuvImage img(3, 2, c.format);
        // The table holds stored words, so they go in raw. setPixel would premultiply again and
        // turn 0x80800000 into 0x80400000. The pixel used is the last one of the image, which an
        // inversion that ends early would miss.
        setWord(img, 2, 1, c.in);
        img.invertPixels(c.mode);
        EXPECT_EQ(word(img, 2, 1), c.out) << c.format << " " << c.mode << " " << std::hex << c.in;
    }
    CkuvImage a8(4, 1, KUV::FormatA8);
    a8.invertPixels(KUV::InvertRgba);
    EXPECT_EQ(a8.scanLine(0)[0], 0); // only 32-bit formats invert
}

// The modes follow the Porter-Duff rules on premultiplied values. The usual colour, green at alpha
// 128, is 0x80008000. Source-over on opaque blue adds 127/255 of the blue to it: alpha 0x80 + 0x7F
// = 0xFF and blue 0x7F, so 0xFF00807F. On half red the alpha is 128 + 64 = 0xC0 and the red 0x40,
// so 0xC0408000.
TEST(Image, SetColorModes)
{
    // Destination pixels: opaque blue, transparent, half red (premultiplied).
    const kuint32 dst[3] = {0xFF0000FFu, 0x00000000u, 0x80800000u};
    struct {
        KUV::FillColorMode mode;
        CkuvRgba colour;
        kuint32 out[3];
    } cases[] = {
        {KUV::FillClear, CkuvRgba(0, 255, 0, 128), {0, 0, 0}},
        {KUV::FillSource, CkuvRgba(0, 255, 0, 128), {0x80008000u, 0x80008000u, 0x80008000u}},
        {KUV::FillDestination, CkuvRgba(0, 255, 0, 128), {dst[0], dst[1], dst[2]}},
        {KUV::FillSourceOver, CkuvRgba(0, 255, 0, 128), {0xFF00807Fu, 0x80008000u, 0xC0408000u}},
        {KUV::FillDestinationOver, CkuvRgba(0, 255, 0, 128), {dst[0], 0x80008000u, 0xC0804000u}},
        {KUV::FillSourceIn, CkuvRgba(255, 0, 0), {0xFFFF0000u, 0x00000000u, 0x80800000u}},
        {KUV::FillSourceIn, CkuvRgba(0, 255, 0, 128), {0x80008000u, 0x00000000u, 0x40004000u}},
        {KUV::FillDestinationIn, CkuvRgba(0, 255, 0, 128), {0x80000080u, 0x00000000u, 0x40400000u}},
        {KUV::FillSourceOut, CkuvRgba(0, 255, 0, 128), {0x00000000u, 0x80008000u, 0x40004000u}},
        {KUV::FillDestinationOut, CkuvRgba(0, 255, 0, 128), {0x7F00007Fu, 0x00000000u, 0x40400000u}},
        {KUV::FillSourceAtop, CkuvRgba(0, 255, 0, 128), {0xFF00807Fu, 0x00000000u, 0x80404000u}},
        {KUV::FillDestinationAtop, CkuvRgba(0, 255, 0, 128), {0x80000080u, 0x80008000u, 0x80404000u}},
        {KUV::FillXor, CkuvRgba(0, 255, 0, 128), {0x7F00007Fu, 0x80008000u, 0x80404000u}},
    };
    for (const auto &c : cases) {
        CkuvImage img(3, 1, KUV::FormatArgb32);
        for (int x = 0; x < 3; ++x)
            setWord(img, x, 0, dst[x]);
        img.setColor(c.colour, c.mode);
        for (int x = 0; x < 3; ++x) {
            SCOPED_TRACE(testing::Message() << "mode " << c.mode << " pixel " << x);
            expectNear(word(img, x, 0), c.out[x]);
            // Still a premultiplied pixel.
            const kuint32 w = word(img, x, 0);
            // The comparison above lets each channel be off by one, so a colour could end just
            // above its alpha and still pass, such as 0x40414000 for 0x40404000. These checks
            // close that gap.
            EXPECT_LE(w >> 16 & 0xff, w >> 24);
            EXPECT_LE(w >> 8 & 0xff, w >> 24);
            EXPECT_LE(w & 0xff, w >> 24);
        }
    }
    CkuvImage rgb(2, 1, KUV::FormatRgb24);
    rgb.setColor(CkuvRgba(KUV::red), KUV::FillSource);
    EXPECT_EQ(word(rgb, 0, 0), 0u); // only 32-bit images with alpha
}

TEST(Image, CairoSeesWhatTheWritersWrote)
{
    // A half-transparent fill drawn over white blends; white filled by us
    // under a half-transparent cairo fill blends too.
    CkuvImage src(10, 10, KUV::FormatArgb32);
    // Stored as 0x80800000. cairo expects premultiplied words in a surface with alpha, so a plain
    // 0x80FF0000 here would blend too brightly.
    src.fill(CkuvRgba(255, 0, 0, 128));
    CkuvImage target(10, 10, KUV::FormatArgb32);
    target.fill(CkuvRgba(KUV::white));
    cairo_t *cr = cairo_create(target.surface());
    cairo_set_source_surface(cr, src.surface(), 0, 0);
    // The first fill covers columns 0 to 4 and the second 5 to 9. The samples at x = 2 and x = 7
    // lie well inside their halves.
    cairo_rectangle(cr, 0, 0, 5, 10);
    cairo_fill(cr);
    cairo_set_source_rgba(cr, 0, 0, 1, 0.5);
    cairo_rectangle(cr, 5, 0, 5, 10);
    cairo_fill(cr);
    cairo_destroy(cr);
    save(target, "blend");
    // Half red over white keeps red at 0x80 + 0x7F = 0xFF and leaves 0x7F of green and blue. The
    // blue half works the same way with the channels swapped.
    expectNear(word(target, 2, 5), 0xFFFF7F7Fu);
    expectNear(word(target, 7, 5), 0xFF7F7FFFu);

    // Pixels set one by one show after cairo has drawn the surface once.
    CkuvImage dot(4, 4, KUV::FormatArgb32);
    CkuvImage out(4, 4, KUV::FormatArgb32);
    // The first round makes cairo read the surface once. The second sets another pixel afterwards,
    // which would be missing from the output if cairo still used what it saw in the first round.
    for (int round = 0; round < 2; ++round) {
        dot.setPixel(round, round, 0xFF00FF00u);
        cairo_t *c = cairo_create(out.surface());
        // The source operator replaces the target's pixels, transparent ones included, so each
        // round leaves an exact copy of dot and no blend with the round before.
        cairo_set_operator(c, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(c, dot.surface(), 0, 0);
        cairo_paint(c);
        cairo_destroy(c);
        EXPECT_EQ(word(out, round, round), 0xFF00FF00u) << round;
    }
}

// A copy has the size of the rectangle asked for, even where it reaches beyond the source, and the
// part outside is zero. fromCoords takes inclusive corners, so -2 to 1 is four pixels wide, while
// the four-number constructor takes position and size.
TEST(Image, CopyRectangles)
{
    struct {
        const char *name;
        CkuvRect r;
        int w, h;
    } cases[] = {
        {"reaching up-left", CkuvRect::fromCoords(-2, -2, 1, 1), 4, 4},
        {"inside", CkuvRect(1, 1, 2, 2), 2, 2},
        {"reaching down-right", CkuvRect::fromCoords(2, 2, 5, 5), 4, 4},
        {"outside", CkuvRect(10, 10, 2, 2), 2, 2},
        {"null is whole", CkuvRect(), 4, 4},
    };
    for (KUV::ImageFormat format : {KUV::FormatArgb32, KUV::FormatRgb24, KUV::FormatA8, KUV::FormatRgb16}) {
        CkuvImage src(4, 4, format);
        // The low byte is x + 1, so a source pixel is never zero and cannot be mistaken for the
        // blank part. Pixel (3,2) is 0xFF000204 at 32 bits, 0x0204 at 16 bits and 0x04 at 8 bits.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                setPixelOf(src, x, y, 0xFF000000u | kuint32(y) << 8 | kuint32(x + 1));
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << "format " << format << " " << c.name);
            const CkuvImage part = src.copy(c.r);
            ASSERT_EQ(part.size(), CkuvSize(c.w, c.h));
            EXPECT_EQ(part.format(), format);
            EXPECT_NE(part.serialNumber(), src.serialNumber());
            // The offset leads from a pixel of the copy back to its source pixel. With left and
            // top at -2, copy pixel (2,2) is source (0,0), and copy pixel (0,0) would be (-2,-2),
            // so it must be blank.
            const int ox = c.r.isNull() ? 0 : c.r.left(), oy = c.r.isNull() ? 0 : c.r.top();
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < c.w; ++x) {
                    const int sx = x + ox, sy = y + oy;
                    const bool inside = sx >= 0 && sy >= 0 && sx < 4 && sy < 4;
                    EXPECT_EQ(pixelOf(part, x, y), inside ? pixelOf(src, sx, sy) : 0u) << x << "," << y;
                }
        }
    }

    // One bit per pixel across a 32-bit unit.
    CkuvImage bits(40, 1, KUV::FormatA1);
    for (int x = 0; x < 40; ++x)
        setPixelOf(bits, x, 0, kuint32(x % 3 == 0));
    // The cut starts at bit 30 of the first unit, not on a byte border, so the bits must be
    // shifted across units: cut pixel 2 comes from bit 0 of the second unit. Pixels 0, 3, 6 and 9
    // end up set, and 10 and 11 lie past the source and stay zero.
    const CkuvImage cut = bits.copy(CkuvRect::fromCoords(30, 0, 41, 0));
    ASSERT_EQ(cut.width(), 12);
    for (int x = 0; x < 12; ++x)
        EXPECT_EQ(pixelOf(cut, x, 0), x + 30 < 40 ? kuint32((x + 30) % 3 == 0) : 0u) << x;

    EXPECT_FALSE(CkuvImage().copy(CkuvRect(0, 0, 2, 2)).isValid());
    // These corners give a width of 1 - 5 + 1 = -3. Unlike the null rectangle, this does not stand
    // for the whole image; the result is invalid.
    EXPECT_FALSE(bits.copy(CkuvRect::fromCoords(5, 0, 1, 0)).isValid());
}

// Each source pixel spreads over a 10 x 10 block. The samples at 2 and 17 lie near the outer edges
// and away from the seams in the middle, so smoothing between blocks does not touch them, but an
// edge that fades to transparent would fail.
TEST(Image, Scaling)
{
    CkuvImage quad(2, 2, KUV::FormatArgb32);
    quad.setPixel(0, 0, 0xFFFF0000u);
    quad.setPixel(1, 0, 0xFF00FF00u);
    quad.setPixel(0, 1, 0xFF0000FFu);
    quad.setPixel(1, 1, 0xFFFFFFFFu);
    const CkuvImage big = quad.scaled(CkuvSize(20, 20));
    save(big, "scaled");
    ASSERT_EQ(big.size(), CkuvSize(20, 20));
    EXPECT_EQ(big.format(), KUV::FormatArgb32);
    expectNear(word(big, 2, 2), 0xFFFF0000u);
    expectNear(word(big, 17, 2), 0xFF00FF00u);
    expectNear(word(big, 2, 17), 0xFF0000FFu);
    expectNear(word(big, 17, 17), 0xFFFFFFFFu);

    const CkuvImage square(100, 100, KUV::FormatRgb24);
    // The other side keeps its length, so proportions change: 100 x 100 becomes 100 x 50. The
    // result has an alpha channel even when the source has none.
    EXPECT_EQ(square.scaledToHeight(50).size(), CkuvSize(100, 50));
    EXPECT_EQ(square.scaledToWidth(30).size(), CkuvSize(30, 100));
    EXPECT_EQ(square.scaledToWidth(30).format(), KUV::FormatArgb32);
    const CkuvImage tall = quad.scaledToHeight(6);
    expectNear(word(tall, 1, 5), 0xFFFFFFFFu);
    expectNear(word(tall, 0, 0), 0xFFFF0000u);
}

TEST(Image, PngFiles)
{
    kuvtest::TempDir dir;
    ASSERT_TRUE(dir.isValid());
    CkuvImage img(3, 1, KUV::FormatArgb32);
    img.setPixel(0, 0, 0xFFFF0000u);
    img.setPixel(1, 0, 0x8000FF00u);
    const std::string path = dir.file("three.png");
    ASSERT_EQ(img.toPng(path), 0);

    const CkuvImage loaded(path);
    ASSERT_TRUE(loaded.isValid());
    EXPECT_EQ(loaded.size(), CkuvSize(3, 1));
    EXPECT_EQ(loaded.format(), KUV::FormatArgb32);
    EXPECT_NE(loaded.serialNumber(), img.serialNumber());
    EXPECT_EQ(word(loaded, 0, 0), 0xFFFF0000u);
    // PNG stores straight colours, so the premultiplied green is divided by its alpha on saving
    // and multiplied again on loading. That round trip may be off by one, while the opaque and the
    // empty pixel must come back exactly.
    expectNear(word(loaded, 1, 0), 0x80008000u);
    EXPECT_EQ(word(loaded, 2, 0), 0u);

    CkuvImage reloaded(2, 2, KUV::FormatA8);
    const int serial = reloaded.serialNumber();
    // Loading into an existing image replaces its size and pixels but keeps its serial number,
    // whereas the constructor that takes a path gives a new one.
    EXPECT_TRUE(reloaded.fromPng(path));
    EXPECT_EQ(reloaded.serialNumber(), serial);
    EXPECT_EQ(reloaded.width(), 3);

    // Failures: a null image writes nothing, a missing or broken file loads nothing.
    const std::string none = dir.file("none.png");
    EXPECT_NE(CkuvImage().toPng(none), 0);
    EXPECT_NE(access(none.c_str(), F_OK), 0);
    // A failed load also drops the picture held before, so the image turns invalid, still with its
    // old number.
    EXPECT_FALSE(reloaded.fromPng(dir.file("missing.png")));
    EXPECT_FALSE(reloaded.isValid());
    EXPECT_EQ(reloaded.serialNumber(), serial);
    // Binary mode keeps the line ends in the signature unchanged. The file opens with the proper
    // PNG signature, so a check of the first bytes alone would accept it, and the failure has to
    // come from decoding.
    FILE *f = fopen(dir.file("broken.png").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs("\x89PNG\r\n\x1a\n broken", f);
    fclose(f);
    EXPECT_FALSE(CkuvImage(dir.file("broken.png")).isValid());
    EXPECT_NE(img.toPng(dir.file("no/such/folder.png")), 0);

#if !defined(_WIN32) // Windows has neither devices nor named pipes in its file system
    // A device or a pipe named as a picture is not read: one line each.
    ASSERT_EQ(mkfifo(dir.file("pipe.png").c_str(), 0600), 0);
    // Reading /dev/zero would never end, and opening a pipe that has no writer blocks, so a loader
    // that simply opened the path would hang the test. The exact comparison also fails if a second
    // message is printed.
    for (const std::string &p : {std::string("/dev/zero"), dir.file("pipe.png")}) {
        kuvtest::StdoutCapture out;
        EXPECT_FALSE(CkuvImage(p).isValid());
        EXPECT_EQ(out.text(), "CkuvImage: cannot read " + p + ": not a regular file\n");
    }
#endif
}

// Pictures of each kind cairo writes (colour with and without alpha, grey,
// one bit) and odd widths load to exactly the pixels cairo decodes from the
// file, without the file's bytes kept beside them.
TEST(Image, PngFilesLoadAsDecoded)
{
    kuvtest::TempDir dir;
    ASSERT_TRUE(dir.isValid());
    // A fixed seed repeats the same pixels on each run with the same C library, so a failure can
    // be reproduced.
    std::srand(7);
    const struct {
        cairo_format_t format;
        int width, height;
    } cases[] = {{CAIRO_FORMAT_ARGB32, 37, 11}, {CAIRO_FORMAT_RGB24, 64, 3}, {CAIRO_FORMAT_A8, 5, 9},
                 {CAIRO_FORMAT_A1, 70, 2}, {CAIRO_FORMAT_ARGB32, 1, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << " " << c.width << "x" << c.height);
        cairo_surface_t *made = cairo_image_surface_create(c.format, c.width, c.height);
        unsigned char *bytes = cairo_image_surface_get_data(made);
        const int stride = cairo_image_surface_get_stride(made);
        // cairo strides are multiples of 4, so stepping by words ends exactly at the end of the
        // buffer. The padding after each row gets random bytes as well.
        for (int i = 0; i < stride * c.height; i += 4) {
            // RAND_MAX may be as small as 32767, so two calls are combined to reach the upper half
            // of the word.
            kuint32 w = kuint32(std::rand()) << 16 ^ kuint32(std::rand());
            if (c.format == CAIRO_FORMAT_ARGB32) { // premultiplied: no channel above alpha
                const kuint32 a = w >> 24;
                w = a << 24 | std::min(w >> 16 & 0xff, a) << 16 | std::min(w >> 8 & 0xff, a) << 8 |
                    std::min(w & 0xff, a);
            }
            std::memcpy(bytes + i, &w, 4);
        }
        cairo_surface_mark_dirty(made);
        const std::string path = dir.file("kind.png");
        ASSERT_EQ(cairo_surface_write_to_png(made, path.c_str()), CAIRO_STATUS_SUCCESS);
        cairo_surface_destroy(made);

        cairo_surface_t *decoded = cairo_image_surface_create_from_png(path.c_str());
        ASSERT_EQ(cairo_surface_status(decoded), CAIRO_STATUS_SUCCESS);
        CkuvImage loaded(path);
        ASSERT_TRUE(loaded.isValid());
        const unsigned char *mime = nullptr;
        unsigned long mimeBytes = 0;
        cairo_surface_get_mime_data(loaded.surface(), CAIRO_MIME_TYPE_PNG, &mime, &mimeBytes);
        EXPECT_EQ(mime, nullptr);
        loaded.markDirty(); // cairo stops a surface that still keeps its file here
        // Compared as numbers, which requires the KUV format values to equal cairo's.
        EXPECT_EQ(int(loaded.format()), int(cairo_image_surface_get_format(decoded)));
        // Size and stride are asserted, not just expected, because the memcmp below takes its
        // length from them and would read past the decoded pixels on a mismatch. It covers the row
        // padding too.
        ASSERT_EQ(loaded.size(), CkuvSize(c.width, c.height));
        ASSERT_EQ(loaded.stride(), cairo_image_surface_get_stride(decoded));
        EXPECT_EQ(std::memcmp(loaded.dataPtr(), cairo_image_surface_get_data(decoded),
                              size_t(loaded.stride()) * size_t(c.height)),
                  0);
        cairo_surface_destroy(decoded);
    }
}

// An image can be laid over memory owned by the caller. The buffer is declared before the image
// and so outlives it. With 16 bytes per row, pixel (1,1) is word 1 * 4 + 1 = 5.
TEST(Image, CallerMemoryAndColourTable)
{
    kuint32 buffer[8] = {};
    CkuvImage img(reinterpret_cast<unsigned char *>(buffer), 4, 2, 16, KUV::FormatArgb32);
    ASSERT_TRUE(img.isValid());
    img.setPixel(1, 1, 0xFF010203u);
    EXPECT_EQ(buffer[5], 0xFF010203u);
    // Four 32-bit pixels need 16 bytes per row, so a stride of 3 is refused, as is null memory
    // with otherwise good numbers.
    EXPECT_FALSE(CkuvImage(reinterpret_cast<unsigned char *>(buffer), 4, 2, 3, KUV::FormatArgb32).isValid());
    EXPECT_FALSE(CkuvImage(nullptr, 4, 2, 16, KUV::FormatArgb32).isValid());

    // New entries of the table start at zero. Indexes outside it, here 3 and -1, are ignored on
    // writing and read as 0. Growing keeps the old entries, and a negative count empties the
    // table.
    img.setNumColors(3);
    EXPECT_EQ(img.numColors(), 3);
    EXPECT_EQ(img.color(2), 0u);
    img.setColor(1, 7u);
    img.setColor(3, 9u);
    img.setColor(-1, 9u);
    EXPECT_EQ(img.color(1), 7u);
    EXPECT_EQ(img.color(3), 0u);
    EXPECT_EQ(img.color(-1), 0u);
    img.setNumColors(5);
    EXPECT_EQ(img.color(1), 7u);
    EXPECT_EQ(img.color(4), 0u);
    img.setNumColors(-2);
    EXPECT_EQ(img.numColors(), 0);
}

TEST(Image, Variant)
{
    const CkuvImage img(3, 3, KUV::FormatArgb32);
    const CkuvVariant v(img);
    EXPECT_EQ(v.userType(), 70);
    EXPECT_FALSE(v.isNull());
    // The variant gives back a sharer and not a deep copy, hence the equal serial number.
    // Comparing variants follows the same identity: a copy with the same pixels counts as
    // different.
    EXPECT_TRUE(v.toImage() == img);
    EXPECT_EQ(v.toImage().serialNumber(), img.serialNumber());
    EXPECT_TRUE(v.cmp(CkuvVariant(img)));
    EXPECT_FALSE(v.cmp(CkuvVariant(img.copy())));
    EXPECT_TRUE(CkuvVariant(CkuvImage()).isNull());
    EXPECT_EQ(CkuvVariant(5).toImage().format(), KUV::FormatInvalid);
}
