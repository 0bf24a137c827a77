// Painter text: placement, alignment, clipping, colour, styles and the
// measurement cache.

#include "kuvpaintprobe.h"
#include "painting/kuvpainter_p.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

using namespace Zarvik;
using kuvtest::anyInk;
using kuvtest::pixel;
using Canvas = kuvtest::Canvas;

// The toy font goes through fontconfig, whose process-wide caches stay
// allocated until exit; the leak checker is told so.
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

CkuvFont sans(int size = 20)
{
    CkuvFont f(kuvtest::fontFile());
    f.setFontSize(size);
    return f;
}

// Bounding box of the ink as (left, top, right, bottom), inclusive; -1s when none.
CkuvRect inkBox(const CkuvImage &image)
{
    int l = image.width(), t = image.height(), r = -1, b = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (kuvtest::alphaAt(image, x, y)) {
                l = std::min(l, x);
                t = std::min(t, y);
                r = std::max(r, x);
                b = std::max(b, y);
            }
    return r < 0 ? CkuvRect() : CkuvRect::fromCoords(l, t, r, b);
}

} // namespace

TEST(PainterText, TheTestFontOpens)
{
    ASSERT_NE(sans().dataPtr(), nullptr) << "fonts-dejavu-core is needed: " << kuvtest::fontFile();
}

TEST(PainterText, DrawTextPutsTheInkCornerAtThePoint)
{
    Canvas c(200, 60);
    c.painter.setFont(sans());
    c.painter.drawText(5, 5, "Hello");
    const CkuvRect ink = inkBox(c.image);
    EXPECT_NEAR(ink.left(), 5, 1);
    EXPECT_NEAR(ink.top(), 5, 1);
    kuvtest::keepPng(c.image, "text_point");
}

// Chinese in a font without a file is drawn with a face of the system that has
// it, not as the sans face's empty boxes (which are all alike).
TEST(PainterText, ChineseWithoutAFontFileIsDrawnNotBoxed)
{
#if !defined(_WIN32)
    GTEST_SKIP() << "fontconfig chooses the faces of the family \"default\" here";
#endif
    CkuvFont font;
    font.setFontSize(24);
    Canvas first(40, 40), second(40, 40);
    first.painter.setFont(font);
    first.painter.drawText(5, 5, "\xE7\x8F\xAD"); // U+73ED
    second.painter.setFont(font);
    second.painter.drawText(5, 5, "\xE7\xBA\xA7"); // U+7EA7
    ASSERT_GT(kuvtest::inkCount(first.image), 0);
    int differ = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            differ += kuvtest::alphaAt(first.image, x, y) != kuvtest::alphaAt(second.image, x, y);
    EXPECT_GT(differ, 20);
    kuvtest::keepPng(first.image, "text_chinese");
}

TEST(PainterText, DrawTextItemSitsOnTheBaseline)
{
    Canvas c(200, 60);
    c.painter.setFont(sans());
    c.painter.drawTextItem(5, 40, "Hello"); // no descenders
    const CkuvRect ink = inkBox(c.image);
    EXPECT_NEAR(ink.bottom(), 39, 1);
    EXPECT_LT(ink.top(), 30);
    EXPECT_NEAR(ink.left(), 5, 2);
}

TEST(PainterText, BoundingRectAlignsAndRoundsUp)
{
    Canvas c(10, 10);
    c.painter.setFont(sans());
    const CkuvRectF plain = c.painter.boundingRect(CkuvRectF(0, 0, 100, 20), "Hi", 0);
    ASSERT_GT(plain.width(), 0);
    EXPECT_EQ(plain.x(), 0);
    EXPECT_EQ(plain.y(), 0);
    const double w = plain.width(), h = plain.height();

    struct Case {
        int flags;
        double x, y;
    } cases[] = {
        {4 | 0x80, std::ceil((100 - w) * 0.5), std::ceil((20 - h) * 0.5)},
        {2 | 0x40, 100 - w, 20 - h},
        {1 | 0x20, 0, 0},
    };
    for (const Case &k : cases) {
        const CkuvRectF r = c.painter.boundingRect(CkuvRectF(0, 0, 100, 20), "Hi", k.flags);
        EXPECT_EQ(r.x(), k.x) << k.flags;
        EXPECT_EQ(r.y(), k.y) << k.flags;
        EXPECT_EQ(r.width(), w);
        EXPECT_EQ(r.height(), h);
    }
}

TEST(PainterText, DrawTextInARectangleIsClippedToIt)
{
    Canvas c(300, 60);
    c.painter.setFont(sans());
    CkuvRectF br;
    c.painter.drawText(CkuvRectF(10, 10, 60, 40), "Clipped text runs on", 1 | 0x80, &br);
    EXPECT_GT(br.width(), 60);
    EXPECT_TRUE(anyInk(c.image, 10, 10, 70, 50));
    EXPECT_FALSE(anyInk(c.image, 71, 0, 300, 60));
    EXPECT_FALSE(anyInk(c.image, 0, 0, 10, 60));

    // Right-aligned text ends at the rectangle's right edge.
    Canvas r(300, 60);
    r.painter.setFont(sans());
    r.painter.drawText(CkuvRectF(0, 0, 200, 60), "Right", 2 | 0x80);
    const CkuvRect ink = inkBox(r.image);
    EXPECT_NEAR(ink.right(), 199, 1);
    kuvtest::keepPng(c.image, "text_clipped");
}

// A text's clip is the caller's region narrowed to the text, taken under the
// matrix in force when the text is drawn; cairo's clip, set under the matrix
// of the time the region was given, may only be narrowed in place while that
// is still the matrix.
TEST(PainterText, TextClipFollowsTheMatrixOfTheText)
{
    const std::string text = "WWWWWWWWWWWW";
    for (bool moved : {false, true}) {
        Canvas c(160, 40);
        c.painter.setFont(sans(20));
        c.painter.setClipRect(CkuvRect(0, 0, 50, 40));
        if (moved)
            c.painter.translate(30, 0);
        c.painter.drawText(CkuvRectF(0, 0, 130, 40), text, 0);
        const CkuvRect ink = inkBox(c.image);
        ASSERT_TRUE(ink.isValid()) << moved;
        EXPECT_EQ(ink.left(), moved ? 30 : 0) << moved;
        EXPECT_NEAR(ink.right(), moved ? 79 : 49, 1) << moved;
        // Other drawing keeps cairo's clip as it was given.
        c.painter.setBrush(CkuvBrush(CkuvRgba(255, 0, 0)));
        c.painter.drawRect(-30, 30, 190, 10);
        EXPECT_EQ(pixel(c.image, 45, 35), 0xffff0000u) << moved;
        EXPECT_EQ(pixel(c.image, 55, 35), 0u) << moved;
    }
}

TEST(PainterText, TextLeavesThePainterStateAsItWas)
{
    Canvas c(100, 60);
    c.painter.setFont(sans());
    c.painter.setClipRect(CkuvRect(0, 0, 50, 60));
    c.painter.drawText(CkuvRectF(0, 0, 100, 60), "abc", 0);
    c.painter.drawText(2, 2, "abc");
    c.painter.setBrush(CkuvBrush(CkuvRgba(255, 0, 0)));
    c.painter.drawRect(0, 50, 100, 10);
    EXPECT_EQ(pixel(c.image, 45, 55), 0xffff0000u);
    EXPECT_EQ(pixel(c.image, 55, 55), 0u); // the caller's clip is back

    // Without a clip of the caller's, the text's own clip does not stay behind, and the
    // brush set before the text still fills.
    Canvas open(100, 60);
    open.painter.setFont(sans());
    open.painter.setBrush(CkuvBrush(CkuvRgba(0, 0, 255)));
    open.painter.drawText(CkuvRectF(0, 0, 30, 20), "abc", 0);
    open.painter.drawRect(0, 50, 100, 10);
    EXPECT_EQ(pixel(open.image, 95, 55), 0xff0000ffu);
}

TEST(PainterText, ReSettingAFontChangesOnlyWhatDiffers)
{
    // The same face again in another colour draws in that colour; another size, at that size.
    Canvas c(200, 60);
    CkuvFont red = sans(), big = sans(40);
    red.setColor(CkuvRgba(255, 0, 0));
    c.painter.setFont(sans());
    c.painter.setFont(red);
    c.painter.drawText(2, 2, "H");
    const CkuvRect small = inkBox(c.image);
    EXPECT_EQ(pixel(c.image, small.center().x(), small.center().y()) & 0xffffffu, 0xff0000u);
    c.painter.setFont(big);
    EXPECT_GT(c.painter.metricsText("HHHH"), 3 * small.width() * 2);
    // A painter on a device starts with its font in effect, even one equal to the default.
    Canvas d(200, 60);
    d.painter.setFont(CkuvFont());
    EXPECT_EQ(d.painter.metricsText("HHHH"), CkuvPainter::textWidth(CkuvFont(), "HHHH"));
}

TEST(PainterText, FontColourIsExact)
{
    Canvas c(100, 100);
    CkuvFont f = sans(60);
    f.setColor(CkuvRgba(1, 128, 254));
    c.painter.setFont(f);
    c.painter.drawText(10, 10, "\xE2\x96\x88"); // full block
    EXPECT_EQ(pixel(c.image, 30, 40), CkuvRgba(1, 128, 254).rgba());
}

TEST(PainterText, StylesAreSynthesisedPerUseNotOnTheSharedFace)
{
    const CkuvFont plain = sans(30);
    auto render = [](const CkuvFont &f) {
        CkuvImage image(300, 60, KUV::FormatArgb32);
        CkuvPainter p(&image);
        p.setFont(f);
        p.drawText(5, 5, "Wide");
        return image;
    };
    const int before = kuvtest::inkCount(render(plain));
    CkuvFont bold = plain; // shares the face
    bold.setBold(true);
    bold.setItalic(true);
    const CkuvImage boldImage = render(bold);
    EXPECT_GT(kuvtest::inkCount(boldImage), before);
    EXPECT_EQ(kuvtest::inkCount(render(plain)), before);
    kuvtest::keepPng(boldImage, "text_bold_italic");
}

TEST(PainterText, CacheKeepsFacesAndStylesApart)
{
    Canvas c(10, 10);
    CkuvFont mono(kuvtest::fontFile("DejaVuSansMono.ttf"));
    mono.setFontSize(20);
    const CkuvFont proportional = sans(20);
    CkuvFont bold = proportional;
    bold.setBold(true);

    c.painter.setFont(proportional);
    const int pw = c.painter.metricsText("iiii");
    c.painter.setFont(mono);
    const int mw = c.painter.metricsText("iiii");
    c.painter.setFont(bold);
    const int bw = c.painter.metricsText("iiii");
    c.painter.setFont(proportional);
    EXPECT_EQ(c.painter.metricsText("iiii"), pw);
    EXPECT_GT(mw, pw); // monospaced i is wider
    EXPECT_GT(bw, pw);
}

namespace {
// A face cairo draws through callbacks, which the painter's character table
// does not serve: each character a box of its own code's width.
cairo_status_t boxGlyph(cairo_scaled_font_t *, unsigned long glyph, cairo_t *cr, cairo_text_extents_t *e)
{
    const double w = glyph == ' ' ? 0 : 0.3 + (glyph % 5) / 10.0;
    if (w > 0) {
        cairo_rectangle(cr, 0.05, -0.7, w, 0.7);
        cairo_fill(cr);
    }
    *e = cairo_text_extents_t{0.05, -0.7, w, w > 0 ? 0.7 : 0, w + 0.1, 0};
    return CAIRO_STATUS_SUCCESS;
}
} // namespace

// Faces the character table serves are measured without the shared cache;
// the cache keeps the measurements of the others (inked texts only) and
// reserves nothing up front.
TEST(PainterText, CacheKeepsOnlyWhatTheCharacterTableCannotMeasure)
{
    CkuvTextExtentsCache &cache = CkuvPainterData::font_info_cache;
    if (cache.size() == 0) { // first text of this process
        EXPECT_LT(cache.capacity(), 1024u) << "nothing is reserved up front";
    }
    cache.clear();
    Canvas c(10, 10);
    c.painter.setFont(sans());
    EXPECT_GT(c.painter.metricsText("one"), 0);
    EXPECT_EQ(cache.capacity(), 0u);

    cairo_font_face_t *boxes = cairo_user_font_face_create();
    cairo_user_font_face_set_render_glyph_func(boxes, boxGlyph);
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 10, 10);
    CkuvPainterData d;
    d.cr = cairo_create(surface);
    cairo_set_font_face(d.cr, boxes);
    cairo_set_font_size(d.cr, 20);
    cairo_text_extents_t theirs;
    cairo_text_extents(d.cr, "one", &theirs);
    for (int twice = 0; twice < 2; ++twice) {
        const cairo_text_extents_t ours = d.textExtents("one");
        EXPECT_EQ(ours.width, theirs.width);
        EXPECT_EQ(ours.x_advance, theirs.x_advance);
    }
    EXPECT_GT(d.textExtents("   ").x_advance, 0);
    EXPECT_EQ(cache.size(), 1u) << "one inked text, kept once";
    EXPECT_LT(cache.capacity(), 1024u);
    cairo_destroy(d.cr);
    d.cr = nullptr;
    cairo_surface_destroy(surface);
    cairo_font_face_destroy(boxes);
    cache.clear();
    EXPECT_EQ(cache.capacity(), 0u);
}

// Scrolling through ever new texts: the table stops at its bound, an entry
// found is always the one stored under its key, and texts still in use stay
// while older ones make room.
TEST(PainterText, CacheEvictsOnlyWhatWasNotUsedLately)
{
    CkuvTextExtentsCache &cache = CkuvPainterData::font_info_cache;
    cache.clear();
    const auto extents = [](std::size_t i) {
        return cairo_text_extents_t{0, -double(i % 17), double(i), 1, double(i) + 0.5, 0};
    };
    const std::size_t total = 3 * CkuvTextExtentsCache::maxEntries;
    const std::size_t kept = 200; // shown all the time
    for (std::size_t i = 0; i < total; ++i) {
        cache.insert("text " + std::to_string(i), extents(i));
        if (i % 250 == 249)
            for (std::size_t k = 0; k < kept; ++k) {
                cairo_text_extents_t e;
                ASSERT_TRUE(cache.find("text " + std::to_string(k), &e)) << k << " lost at " << i;
                EXPECT_EQ(e.x_advance, extents(k).x_advance);
            }
        ASSERT_LE(cache.size(), CkuvTextExtentsCache::maxEntries);
    }
    EXPECT_EQ(cache.capacity(), CkuvTextExtentsCache::maxEntries);
    std::size_t found = 0;
    for (std::size_t i = 0; i < total; ++i) {
        cairo_text_extents_t e;
        if (!cache.find("text " + std::to_string(i), &e))
            continue;
        ++found;
        EXPECT_EQ(e.width, extents(i).width);
        EXPECT_EQ(e.y_bearing, extents(i).y_bearing);
    }
    EXPECT_EQ(found, cache.size());
    EXPECT_GT(found, CkuvTextExtentsCache::maxEntries / 2);
    cache.clear();
}

// A plot drawn off the GUI thread measures beside the GUI: the shared cache
// and face ids must give each thread the answer for its own text and font.
TEST(PainterText, TwoThreadsMeasureTheirOwnTexts)
{
    struct Case {
        int size;
        std::string text;
        int width;
    };
    std::vector<Case> cases[2];
    for (int t = 0; t < 2; ++t)
        for (int i = 0; i < 40; ++i) {
            const int size = 8 + (i % 7) + 9 * t;
            const std::string text = std::string(std::size_t(1 + i % 13), t ? 'W' : 'i') + std::to_string(i);
            cases[t].push_back({size, text, CkuvPainter::textWidth(sans(size), text)});
        }
    CkuvPainterData::font_info_cache.clear();
    std::atomic<int> wrong{0};
    auto run = [&](int t) {
        for (int round = 0; round < 50; ++round)
            for (const Case &c : cases[t]) {
                if (CkuvPainter::textWidth(sans(c.size), c.text) != c.width)
                    ++wrong;
                if (t == 1 && round % 10 == 9)
                    CkuvPainterData::font_info_cache.clear();
            }
    };
    std::thread other(run, 1);
    run(0);
    other.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(PainterText, BadUtf8DoesNotBreakThePainter)
{
    Canvas c(100, 40);
    c.painter.setFont(sans());
    c.painter.drawText(2, 2, "ab\xFF\xFE" "c\xC3");
    c.painter.drawTextItem(2, 30, "\xED\xA0\x80"); // an encoded surrogate
    EXPECT_GT(c.painter.metricsText("x\x80y"), 0);
    c.painter.setBrush(CkuvBrush(CkuvRgba(255, 0, 0)));
    c.painter.drawRect(90, 30, 5, 5);
    EXPECT_EQ(pixel(c.image, 92, 32), 0xffff0000u);
    EXPECT_EQ(kuvSafeUtf8("ok \xC3\xA9"), "ok \xC3\xA9");
    EXPECT_EQ(kuvSafeUtf8("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
}

TEST(PainterText, RotatedTextGoesThroughTheWorldMatrix)
{
    Canvas c(100, 200);
    c.painter.setFont(sans());
    c.painter.translate(60, 150);
    c.painter.rotate(90); // reads upwards
    c.painter.drawRotateText(CkuvRectF(0, 0, 120, 30), "Upward", 1 | 0x80);
    const CkuvRect ink = inkBox(c.image);
    ASSERT_TRUE(ink.isValid());
    EXPECT_GT(ink.height(), ink.width());
    EXPECT_GE(ink.left(), 59);
    EXPECT_LE(ink.right(), 91);
    EXPECT_GE(ink.top(), 29);
    EXPECT_LE(ink.bottom(), 151);
    kuvtest::keepPng(c.image, "text_rotated");
}

TEST(PainterText, ToyFontWithoutFaceStillDraws)
{
    Canvas c(200, 60);
    CkuvFont f;
    f.setFontSize(20);
    c.painter.setFont(f);
    c.painter.drawText(5, 5, "Hello");
    EXPECT_GT(kuvtest::inkCount(c.image), 0);
}

// Measuring without a device gives what a painter on an image gives, font after
// font (the shared measuring painter takes each caller's font).
TEST(PainterText, MeasuringWithoutADeviceMatchesAPainter)
{
    CkuvFont mono(kuvtest::fontFile("DejaVuSansMono.ttf"));
    mono.setFontSize(14);
    CkuvFont bold = sans(30);
    bold.setBold(true);
    const CkuvRectF box(3, 4, 200, 60);
    for (const CkuvFont &f : {sans(20), mono, bold, sans(20)}) {
        for (const std::string text : {"Mould 1", "", "W"}) {
            SCOPED_TRACE(text + " " + std::to_string(f.fontSize()));
            Canvas c(10, 10);
            c.painter.setFont(f);
            EXPECT_EQ(CkuvPainter::textWidth(f, text), c.painter.metricsText(text));
            EXPECT_EQ(CkuvPainter::textBounds(f, box, text, 4 | 0x80), c.painter.boundingRect(box, text, 4 | 0x80));
        }
    }
    EXPECT_NE(CkuvPainter::textWidth(sans(20), "Mould 1"), CkuvPainter::textWidth(mono, "Mould 1"));
}

// The panel's font maps U+2103 and U+2109 to empty outlines: they are drawn
// as the degree sign and the letter, and measured so.
TEST(PainterText, CharactersTheFaceLeavesEmptyAreDrawnDecomposed)
{
    const char *file = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
    if (::access(file, R_OK) != 0)
        GTEST_SKIP() << "fonts-wqy-microhei is needed: " << file;
    CkuvFont font(file);
    font.setFontSize(16);
    struct Case {
        const char *text;
        const char *drawnAs;
    } cases[] = {{"\xe2\x84\x83", "\xc2\xb0" "C"}, {"\xe2\x84\x89", "\xc2\xb0" "F"}};
    for (const Case &c : cases) {
        Canvas canvas(60, 30);
        canvas.painter.setFont(font);
        canvas.painter.drawText(CkuvRectF(0, 0, 60, 30), std::string("(") + c.text + ")", 0x84);
        EXPECT_TRUE(anyInk(canvas.image, 20, 0, 40, 30)) << c.text;
        EXPECT_EQ(CkuvPainter::textWidth(font, c.text), CkuvPainter::textWidth(font, c.drawnAs)) << c.text;
        kuvtest::keepPng(canvas.image, std::string("text_decomposed_") + (c.drawnAs + 2));
    }
    // Characters the face draws stay as they are.
    EXPECT_NE(CkuvPainter::textWidth(font, "\xe4\xb8\xad"), 0);
    Canvas canvas(40, 30);
    canvas.painter.setFont(font);
    canvas.painter.drawText(2, 2, "\xc2\xb5\xc2\xb0");
    EXPECT_TRUE(anyInk(canvas.image, 0, 0, 40, 30));
}

// One pass over a run gives each code point the advance it has alone, and
// together they make the run's advance.
TEST(PainterText, CodePointAdvancesOfARun)
{
    CkuvFont font(kuvtest::fontFile());
    font.setFontSize(18);
    const std::string run = "Wax \xc3\xa9t\xc3\xa9 \xe2\x84\x83 \xf0\x9f\x98\x80!";
    std::vector<double> advances;
    CkuvPainter::codePointAdvances(font, run, &advances);
    ASSERT_EQ(12u, advances.size());
    EXPECT_NEAR(CkuvPainter::textExtents(font, "W").xAdvance, advances[0], 1e-6);
    EXPECT_NEAR(CkuvPainter::textExtents(font, "\xc3\xa9").xAdvance, advances[4], 1e-6);
    double sum = 0;
    for (double a : advances)
        sum += a;
    EXPECT_NEAR(CkuvPainter::textExtents(font, run).xAdvance, sum, 1e-3);

    // A bad byte counts as one replacement character.
    CkuvPainter::codePointAdvances(font, std::string("a\xff" "b"), &advances);
    EXPECT_EQ(3u, advances.size());
    CkuvPainter::codePointAdvances(font, std::string(), &advances);
    EXPECT_TRUE(advances.empty());
    const CkuvPainter::FontExtents e = CkuvPainter::fontExtents(font);
    EXPECT_GT(e.ascent, 10);
    EXPECT_GT(e.height, e.ascent);
}

// Text is turned into glyphs from the painter's own table of characters:
// measured and drawn, it must give exactly what cairo's text calls give, for
// any face, size, scale, start point and mix of characters (NUL ends it).
TEST(PainterText, GlyphsFromTheCharacterTableMatchCairosOwnConversion)
{
    const char *const pieces[] = {"cell ", "12:3", "W", "i", " ", "\xc3\xa4\xc3\x9f", "\xc2\xb0", "\xe2\x82\xac",
                                  "\xe6\xb8\xa9\xe5\xba\xa6", "\xf0\x9f\x94\xa7", "\xe2\x84\x83", "fi", "AV"};
    const std::string nul("x\0y", 3);
    const char *const faces[] = {"DejaVuSans.ttf", "DejaVuSansMono.ttf", "DejaVuSans-BoldOblique.ttf"};
    cairo_surface_t *a = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 240, 60);
    cairo_surface_t *b = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 240, 60);
    unsigned seed = 7;
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xffff; };
    for (int round = 0; round < 600; ++round) {
        const CkuvFont font(kuvtest::fontFile(faces[round % 3]));
        std::string text = round % 50 == 7 ? nul : std::string();
        for (unsigned k = next() % 6; k-- > 0;)
            text += pieces[next() % (sizeof pieces / sizeof *pieces)];
        const double size = 6 + next() % 40 + (round % 4 == 1 ? 0.37 : 0);
        const double scale = round % 5 == 3 ? 1.5 : 1;
        const double x = (next() % 400) / 7.0, y = 10 + (next() % 300) / 9.0;
        const bool start = round % 3 != 0;
        cairo_t *cr[2] = {cairo_create(a), cairo_create(b)};
        for (cairo_t *c : cr) {
            cairo_set_operator(c, CAIRO_OPERATOR_CLEAR);
            cairo_paint(c);
            cairo_set_operator(c, CAIRO_OPERATOR_OVER);
            cairo_scale(c, scale, scale);
            cairo_set_font_face(c, font.dataPtr());
            cairo_set_font_size(c, size);
            if (start)
                cairo_move_to(c, x, y);
        }
        CkuvPainterData d;
        d.cr = cr[0];
        const std::string shown = text;
        cairo_text_extents_t ours, theirs;
        d.measureDrawable(shown, &ours);
        cairo_text_extents(cr[1], shown.c_str(), &theirs);
        const double o[] = {ours.x_bearing, ours.y_bearing, ours.width, ours.height, ours.x_advance, ours.y_advance};
        const double t[] = {theirs.x_bearing, theirs.y_bearing, theirs.width, theirs.height, theirs.x_advance,
                            theirs.y_advance};
        for (int i = 0; i < 6; ++i)
            ASSERT_EQ(o[i], t[i]) << "extent " << i << " of \"" << text << "\" size " << size << " round " << round;
        if (!start) {
            cairo_move_to(cr[0], x, y);
            cairo_move_to(cr[1], x, y);
        }
        d.showDrawable(shown);
        cairo_show_text(cr[1], shown.c_str());
        double ox, oy, tx, ty;
        cairo_get_current_point(cr[0], &ox, &oy);
        cairo_get_current_point(cr[1], &tx, &ty);
        EXPECT_EQ(ox, tx);
        EXPECT_EQ(oy, ty);
        cairo_surface_flush(a);
        cairo_surface_flush(b);
        ASSERT_EQ(std::memcmp(cairo_image_surface_get_data(a), cairo_image_surface_get_data(b),
                              std::size_t(cairo_image_surface_get_stride(a)) * 60),
                  0)
            << "pixels of \"" << text << "\" size " << size << " round " << round;
        d.cr = nullptr;
        cairo_destroy(cr[0]);
        cairo_destroy(cr[1]);
    }
    cairo_surface_destroy(a);
    cairo_surface_destroy(b);
}
