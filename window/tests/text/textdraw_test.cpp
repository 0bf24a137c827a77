// Drawing laid-out text: wrapped paragraphs, tabs, formats per range,
// selections and the cursor, checked at chosen pixels and kept as PNGs.

#include "window/text/kuvfontmetrics.h"
#include "window/text/kuvtextlayout.h"

#include "kernel/tests/kuvtestsupport.h"
#include "painting/kuvpainter.h"
#include "painting/tests/kuvpaintprobe.h"
#include "window/kuvapplication.h"
#include "window/styles/kuvpalette.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Zarvik;

namespace {

// Opaque white as at() reads it from the ARGB image. The sheets are filled with it, so a pixel
// that differs was painted.
const kuint32 white = 0xffffffff;

CkuvFont font(int size = 16, const CkuvRgba &colour = CkuvRgba(0, 0, 0))
{
    CkuvFont f(kuvtest::fontFile());
    f.setFontSize(size);
    f.setColor(colour);
    return f;
}

CkuvString S(const char *utf8) { return CkuvString::fromUtf8(utf8); }

// Lays out at a width, lines one pixel apart; the bottom of the last line.
int layOut(CkuvTextLayout &layout, double width)
{
    layout.beginLayout();
    int y = 0;
    // createLine() answers an invalid line once the text is used up, which ends the loop.
    for (CkuvTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
        // The width comes first: setting it lays the line out, and height() below needs a line
        // that is laid out.
        l.setLineWidth(width);
        l.setPosition(CkuvPointF(0, y));
        // The gap is added after the last line too, so two lines of height 19 return 40, not 39.
        // Callers allow for that extra row.
        y += int(l.height()) + 1;
    }
    layout.endLayout();
    return y;
}

// A white image with a painter on it and the pixel questions the tests ask. Each test case takes a
// fresh one, so earlier drawing cannot leave ink behind.
struct Sheet {
    Sheet(int w, int h) : image(w, h, KUV::FormatArgb32), painter(&image)
    {
        image.fill(CkuvRgba(255, 255, 255));
        painter.setFont(font());
    }
    kuint32 at(int x, int y) { return kuvtest::pixel(image, x, y); }
    // Any pixel in the box that is not white.
    bool ink(int x0, int y0, int x1, int y1)
    {
        // The right and bottom edges are excluded. An empty box therefore has no ink, and an
        // EXPECT_FALSE on one would pass without looking at a pixel.
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (at(x, y) != white)
                    return true;
        return false;
    }
    bool has(kuint32 colour, int x0, int y0, int x1, int y1)
    {
        // The match is exact. Blended pixels at glyph edges do not count, so at least one pixel
        // must carry the full colour.
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (at(x, y) == colour)
                    return true;
        return false;
    }
    // The image must stay declared before the painter: members are built in this order, the
    // painter is given the image's address, and it is destroyed first.
    CkuvImage image;
    CkuvPainter painter;
};

const char *paragraph = "The mould closes, the screw injects the melt, and the hold phase keeps the "
                        "part packed while it cools; then the mould opens and the ejector pushes "
                        "the part out.";

} // namespace

TEST(TextDraw, WrappedParagraphsStayInsideTheirWidth)
{
    // With the start at 4 and the step of w + 16, the paragraphs begin at x 4, 140 and 376. The
    // last one ends at 736, and its margin check reaches 746, still inside the 760 pixels.
    const int widths[] = {120, 220, 360};
    Sheet sheet(760, 300);
    int x = 4;
    for (int w : widths) {
        CkuvTextLayout layout(S(paragraph), font());
        const int bottom = layOut(layout, w);
        EXPECT_GT(layout.lineCount(), 1);
        layout.draw(&sheet.painter, CkuvPointF(x, 4));
        EXPECT_TRUE(sheet.ink(x, 4, x + w, 4 + bottom)) << w;
        // Nothing right of the width (trailing spaces draw nothing), nor
        // below the last line.
        EXPECT_FALSE(sheet.ink(x + w + 1, 4, x + w + 10, 4 + bottom)) << w;
        // Two rows are left free under the bottom before the check starts, and it runs down to the
        // sheet's last row.
        EXPECT_FALSE(sheet.ink(x, 4 + bottom + 2, x + w, 300)) << w;
        x += w + 16;
    }
    sheet.image.toPng(kuvtest::pngPath("text_wrapped.png"));
}

TEST(TextDraw, TabsReachTheirStops)
{
    Sheet sheet(320, 60);
    // The literal is split before "C" because C is a hex digit and would otherwise be read as part
    // of the escape.
    CkuvTextLayout layout(S("Temp\t210\t\xc2\xb0" "C"), font());
    CkuvTextOption o;
    // Stops every 100 pixels, seen from the drawing origin at x 4, put the second and third pieces
    // at 104 and 204.
    o.setTabStop(100);
    layout.setTextOption(o);
    layOut(layout, 300);
    layout.draw(&sheet.painter, CkuvPointF(4, 4));
    sheet.image.toPng(kuvtest::pngPath("text_tabs.png"));
    const int h = int(layout.lineAt(0).height());
    EXPECT_TRUE(sheet.ink(4, 4, 60, 4 + h));
    EXPECT_FALSE(sheet.ink(60, 4, 104, 4 + h)); // gap up to the first stop
    EXPECT_TRUE(sheet.ink(104, 4, 140, 4 + h));
    EXPECT_FALSE(sheet.ink(140, 4, 204, 4 + h));
    EXPECT_TRUE(sheet.ink(204, 4, 240, 4 + h));
}

TEST(TextDraw, FormatsPerRange)
{
    Sheet sheet(360, 60);
    // Positions used below: "plain" 0 to 4, "red" 6 to 8, four spaces 9 to 12, "BIG" 13 to 15,
    // "under" 17 to 21.
    CkuvTextLayout layout(S("plain red    BIG under"), font());
    CkuvVector<CkuvTextLayout::FormatRange> formats;
    CkuvTextLayout::FormatRange red;
    red.start = 6;
    red.length = 3;
    red.format.setForeground(CkuvBrush(CkuvRgba(255, 0, 0)));
    formats.append(red);
    CkuvTextLayout::FormatRange marked; // background under spaces
    marked.start = 9;
    marked.length = 4;
    marked.format.setBackground(CkuvBrush(CkuvRgba(255, 255, 0)));
    formats.append(marked);
    CkuvTextLayout::FormatRange big;
    big.start = 13;
    big.length = 3;
    big.format.setProperty(CkuvTextFormat::FontPixelSize, CkuvVariant(28));
    formats.append(big);
    CkuvTextLayout::FormatRange under;
    under.start = 17;
    under.length = 5;
    under.format.setUnderlineStyle(CkuvTextCharFormat::SingleUnderline);
    formats.append(under);
    // The formats must be in place before the layout runs, since the larger font changes both the
    // advances and the line height.
    layout.setAdditionalFormats(formats);
    layOut(layout, 340);
    layout.draw(&sheet.painter, CkuvPointF(4, 4));
    sheet.image.toPng(kuvtest::pngPath("text_formats.png"));

    const CkuvTextLine line = layout.lineAt(0);
    const int top = 4;
    const int bottom = 4 + int(line.ascent() + line.descent());
    const int baseline = 4 + int(line.ascent());
    // Turns a text position into a sheet column by adding the drawing offset of 4 to the line's
    // own x.
    auto xOf = [&](int pos) { return 4 + int(line.cursorToX(pos)); };
    EXPECT_TRUE(sheet.has(0xffff0000, xOf(6), top, xOf(9), bottom));   // red text
    EXPECT_FALSE(sheet.has(0xffff0000, xOf(0), top, xOf(5), bottom)); // plain stays black
    // The probe sits in the middle of the four spaces, where no glyph can cover the yellow.
    EXPECT_EQ(0xffffff00, sheet.at((xOf(9) + xOf(13)) / 2, top + 2));  // background
    EXPECT_EQ(line.ascent(), CkuvFontMetrics(font(28)).ascent());      // the big run sets the height
    // Only the larger glyphs can reach above the ascent of the 16 pixel font, so ink in this strip
    // shows that "BIG" was drawn at its own size.
    EXPECT_TRUE(sheet.ink(xOf(13), top, xOf(16), baseline - CkuvFontMetrics(font()).ascent()));
    // The underline runs under the whole range, spaces between letters too.
    const int mid = (xOf(17) + xOf(22)) / 2;
    // "under" has no letter that goes below the baseline, so ink just beneath it must be the
    // underline.
    EXPECT_TRUE(sheet.ink(mid - 1, baseline + 1, mid + 1, baseline + 3));
    // The yellow background would count as ink here, so the check looks for black instead.
    EXPECT_FALSE(sheet.has(0xff000000, xOf(10), baseline + 1, xOf(12), baseline + 3)); // none under the spaces
}

// The selection's background is filled under its characters, and every
// character is drawn once: a selection that changes no colour leaves the
// picture exactly as it was.
TEST(TextDraw, SelectionsFillTheirBackgroundAndDrawTextOnce)
{
    CkuvTextLayout layout(S("select    these words"), font());
    layout.setCacheEnabled(true);
    layOut(layout, 300);

    Sheet plain(320, 40);
    layout.draw(&plain.painter, CkuvPointF(4, 4));

    Sheet same(320, 40);
    CkuvVector<CkuvTextLayout::FormatRange> selections;
    CkuvTextLayout::FormatRange neutral;
    neutral.start = 0;
    neutral.length = 21;
    // White on the white sheet and black on the black text: the selection runs through the
    // selecting code but should leave no trace.
    neutral.format.setBackground(CkuvBrush(CkuvRgba(255, 255, 255)));
    neutral.format.setForeground(CkuvBrush(CkuvRgba(0, 0, 0)));
    selections.append(neutral);
    layout.draw(&same.painter, CkuvPointF(4, 4), selections);
    // Compares all 51200 bytes in one go, which relies on rows of 320 * 4 bytes lying one after
    // another. Text drawn twice would darken the blended glyph edges and show up here.
    EXPECT_EQ(0, std::memcmp(plain.image.scanLine(0), same.image.scanLine(0), std::size_t(320 * 40 * 4)));

    Sheet selected(320, 40);
    CkuvTextLayout::FormatRange range;
    // Covers "ct", the four spaces and the "t" of "these". The range carries no colours of its
    // own, so those of the palette are expected.
    range.start = 4;
    range.length = 7;
    selections.clear();
    selections.append(range);
    {
        kuvtest::StdoutCapture out;
        layout.draw(&selected.painter, CkuvPointF(4, 4), selections);
        EXPECT_EQ("", out.text()); // nothing traced while painting
    }
    selected.image.toPng(kuvtest::pngPath("text_selection.png"));
    const CkuvPalette palette = CkuvApplication::palette();
    const kuint32 highlight = palette.brush(CkuvPalette::Highlight).color().rgba();
    const kuint32 highlighted = palette.brush(CkuvPalette::HighlightedText).color().rgba();
    const CkuvTextLine line = layout.lineAt(0);
    auto xOf = [&](int pos) { return 4 + int(line.cursorToX(pos)); };
    EXPECT_EQ(highlight, selected.at((xOf(7) + xOf(10)) / 2, 8)); // under the spaces
    EXPECT_EQ(white, selected.at(xOf(12) + 2, 6));                // outside the range
    // With a black highlighted text colour the selected letters would look like plain ones, and
    // finding black would prove nothing.
    if (highlighted != 0xff000000) {
        EXPECT_TRUE(selected.has(highlighted, xOf(4), 4, xOf(6), 4 + int(line.height())));
    }
    // Stops one pixel short of the selection so that rounding of its left edge does not count.
    EXPECT_FALSE(selected.has(highlight, xOf(0), 4, xOf(4) - 1, 4 + int(line.height())));
}

TEST(TextDraw, ClipAndCursor)
{
    // The separator U+2028 is character 10, so the second line starts at position 11.
    CkuvTextLayout layout(S("first line\xe2\x80\xa8second line"), font());
    layout.setCacheEnabled(true);
    layOut(layout, 300);
    ASSERT_EQ(2, layout.lineCount());
    const int second = int(layout.lineAt(1).y());

    Sheet clipped(200, 60);
    // The clip ends two pixels above the second line, so that line must leave no ink at all.
    layout.draw(&clipped.painter, CkuvPointF(0, 0), CkuvVector<CkuvTextLayout::FormatRange>(),
                CkuvRectF(0, 0, 200, second - 2));
    EXPECT_TRUE(clipped.ink(0, 0, 200, second));
    EXPECT_FALSE(clipped.ink(0, second, 200, 60));

    Sheet cursor(200, 60);
    cursor.painter.setPen(CkuvPen(CkuvRgba(0, 0, 255)));
    // Position 13 is the third character of the second line. The cursor must appear there, in the
    // pen's colour, and not on the first line.
    layout.drawCursor(&cursor.painter, CkuvPointF(10, 0), 13);
    const int x = 10 + int(layout.lineAt(1).cursorToX(13));
    // Three columns are searched, x - 1 to x + 1, because x was cut to an integer.
    EXPECT_TRUE(cursor.has(0xff0000ff, x - 1, second + 2, x + 2, second + 10));
    EXPECT_FALSE(cursor.ink(0, 0, 200, second - 1));

    Sheet block(200, 60);
    block.painter.setPen(CkuvPen(CkuvRgba(0, 0, 255)));
    // A width of 6 at x 0 fills columns 0 to 5, so column 3 is blue and column 8 stays white.
    layout.drawCursor(&block.painter, CkuvPointF(0, 0), 0, 6);
    EXPECT_EQ(0xff0000ffu, block.at(3, 5));
    EXPECT_EQ(white, block.at(8, 5));

    // A width of 0 is a rectangle of no width: nothing shows.
    Sheet none(200, 60);
    none.painter.setPen(CkuvPen(CkuvRgba(0, 0, 255)));
    layout.drawCursor(&none.painter, CkuvPointF(0, 0), 0, 0);
    EXPECT_FALSE(none.ink(0, 0, 200, 60));
}
