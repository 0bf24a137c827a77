/*
 * Checks the colour type CkuvRgba through its public calls: the named table, the layout in memory,
 * the HSV conversion, and the lighter and darker shades built on it. Most expectations sit in
 * small tables that one loop walks. The tests share no state, so their order does not matter.
 */
#include "kernel/variant/kuvvariant.h"
#include "kernel/tools/kuvrgba.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Zarvik;

namespace {

// Alpha defaults to 255, so opaque colours need just three numbers. EXPECT rather than ASSERT lets
// one failure show all four channels.
void expectRgb(const CkuvRgba &c, int r, int g, int b, int a = 255)
{
    EXPECT_EQ(c.red(), r);
    EXPECT_EQ(c.green(), g);
    EXPECT_EQ(c.blue(), b);
    EXPECT_EQ(c.alpha(), a);
}

} // namespace

TEST(Colour, NamedTableEntries)
{
    struct {
        int index, r, g, b;
    } entries[] = {
        {0, 255, 250, 250},   {25, 255, 255, 255},  {26, 0, 0, 0},         {31, 190, 190, 190},
        {32, 211, 211, 211},  {42, 0, 0, 255},      {69, 0, 255, 0},       {108, 255, 0, 0},
        {127, 216, 191, 216}, {128, 255, 250, 250}, {158, 205, 200, 177},  {160, 255, 255, 240},
        {439, 139, 123, 139}, {440, 28, 28, 28},    {448, 232, 232, 232},  {449, 169, 169, 169},
        {454, 144, 238, 144},
    };
    for (const auto &e : entries) {
        // Failures inside expectRgb point at the helper's own lines; the trace adds the index that
        // led there.
        SCOPED_TRACE(e.index);
        expectRgb(CkuvRgba(KUV::GlobalColor(e.index)), e.r, e.g, e.b);
    }
    EXPECT_EQ(CkuvRgba(KUV::red), CkuvRgba(255, 0, 0));
    EXPECT_EQ(CkuvRgba(KUV::cornsilk3), CkuvRgba(205, 200, 177));
    expectRgb(CkuvRgba(KUV::transparent), 0, 0, 0, 0);
    // Every index below transparent must be opaque, which makes transparent the end of the solid
    // colours.
    for (int i = 0; i < KUV::transparent; ++i)
        ASSERT_EQ(CkuvRgba(KUV::GlobalColor(i)).alpha(), 255) << i;

    CkuvRgba c(1, 2, 3, 4);
    // Assigning a named colour replaces alpha as well: the old 4 becomes 255.
    c = KUV::white;
    expectRgb(c, 255, 255, 255);
}

TEST(Colour, BytesAreOnePixelWord)
{
    const CkuvRgba red(KUV::red);
    kuint32 word = 0;
    static_assert(sizeof(CkuvRgba) == 4, "one pixel");
    // Copying the raw bytes out shows that memory holds the same word rgba() returns: alpha in the
    // top byte, then red, green and blue.
    std::memcpy(&word, &red, 4);
    EXPECT_EQ(word, 0xFFFF0000u);
    EXPECT_EQ(red.rgba(), 0xFFFF0000u);
    EXPECT_EQ(CkuvRgba::fromRgba(0x80402010u), CkuvRgba(0x40, 0x20, 0x10, 0x80));
}

TEST(Colour, HueSaturationValue)
{
    // A grey has no hue and reports 65535. For (200, 100, 50) the spread is 150, so s = 255 * 150
    // / 200 = 191 and h = 60 * (100 - 50) / 150 = 20. Fractions are dropped: (255, 0, 1) lies just
    // under 360 and gives 359.
    struct {
        CkuvRgba c;
        int h, s, v;
    } cases[] = {
        {CkuvRgba(128, 128, 128), 65535, 0, 128},
        {CkuvRgba(255, 0, 0), 0, 255, 255},
        {CkuvRgba(0, 255, 0), 120, 255, 255},
        {CkuvRgba(0, 0, 255), 240, 255, 255},
        {CkuvRgba(255, 0, 1), 359, 255, 255},
        {CkuvRgba(200, 100, 50), 20, 191, 200},
        {CkuvRgba(0, 0, 0), 65535, 0, 0},
    };
    for (const auto &c : cases) {
        int h = -1, s = -1, v = -1;
        c.c.getHsv(h, s, v);
        SCOPED_TRACE(testing::Message() << int(c.c.red()) << "," << int(c.c.green()) << "," << int(c.c.blue()));
        EXPECT_EQ(h, c.h);
        EXPECT_EQ(s, c.s);
        EXPECT_EQ(v, c.v);
    }
}

TEST(Colour, LightAndDark)
{
    // Light scales the value by factor / 100 and takes any excess over 255 off the saturation. Red
    // 200 at factor 200 gives 400, which is 145 too much, so saturation falls to 110 and the other
    // channels rise to 145. At 400 the excess uses up the saturation and leaves white. Factors of
    // zero or less return the colour as it was.
    struct {
        CkuvRgba in;
        bool light;
        int factor;
        CkuvRgba out;
    } cases[] = {
        {CkuvRgba(0, 0, 0), true, 150, CkuvRgba(0, 0, 0)},
        {CkuvRgba(100, 100, 100), true, 150, CkuvRgba(150, 150, 150)},
        {CkuvRgba(200, 0, 0), true, 200, CkuvRgba(255, 145, 145)},
        {CkuvRgba(200, 0, 0), true, 400, CkuvRgba(255, 255, 255)},
        {CkuvRgba(200, 100, 50), false, 200, CkuvRgba(100, 50, 25)},
        {CkuvRgba(200, 100, 50, 7), false, 200, CkuvRgba(100, 50, 25, 7)},
        {CkuvRgba(9, 8, 7), true, 0, CkuvRgba(9, 8, 7)},
        {CkuvRgba(9, 8, 7), false, -5, CkuvRgba(9, 8, 7)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << (c.light ? "light " : "dark ") << c.factor);
        const CkuvRgba r = c.light ? c.in.light(c.factor) : c.in.dark(c.factor);
        EXPECT_EQ(r, c.out) << int(r.red()) << "," << int(r.green()) << "," << int(r.blue()) << "," << int(r.alpha());
    }
    const CkuvRgba sample(30, 140, 220, 99);
    // A factor below 100 turns one call into the other: light(50) halves the value just as
    // dark(200) does.
    EXPECT_EQ(sample.light(50), sample.dark(200));
    EXPECT_EQ(sample.dark(50), sample.light(200));
}

TEST(Colour, HsvRoundTripsKeepEveryNamedColour)
{
    // A factor of 100 keeps the value: the colour goes to HSV and back.
    for (int i = 0; i < KUV::transparent; ++i) {
        const CkuvRgba c{KUV::GlobalColor(i)};
        ASSERT_EQ(c.light(100), c) << i;
        ASSERT_EQ(c.dark(100), c) << i;
    }
    for (int v = 0; v < 256; v += 5) {
        // Mixed channels with a low alpha extend the check beyond the named, opaque colours.
        const CkuvRgba c(kuint8(v), kuint8(255 - v), kuint8(v / 2), 10);
        ASSERT_EQ(c.light(100), c) << v;
    }
}

TEST(Colour, VariantHoldsTheBytes)
{
    const CkuvVariant v(CkuvRgba(1, 2, 3, 4));
    EXPECT_EQ(v.userType(), 67);
    // The four bytes live in the variant itself, with no shared block behind them.
    EXPECT_FALSE(v.data_ptr().is_shared);
    EXPECT_EQ(v.toRgba(), CkuvRgba(1, 2, 3, 4));
    EXPECT_FALSE(CkuvVariant(CkuvRgba()).isNull());
    EXPECT_TRUE(v.cmp(CkuvVariant(CkuvRgba(1, 2, 3, 4))));
    EXPECT_FALSE(v.cmp(CkuvVariant(CkuvRgba(1, 2, 3, 5))));
    // A variant of another type converts to all zeros, alpha included.
    EXPECT_EQ(CkuvVariant(12).toRgba(), CkuvRgba(0, 0, 0, 0));
}
