// Plot text, the text engine dictionary and the plot painter helpers.
#include "kernel/variant/kuvvariant.h"
#include "plot/items/kuvplotlegenddata.h"
#include "plot/scales/kuvplotpainter.h"
#include "plot/scales/kuvplottext.h"
#include "plot/scales/kuvplottextengine.h"
#include "plot/tests/plotprobe.h"

#include <gtest/gtest.h>

using namespace Zarvik;
using kuvtest::anyInk;
using kuvtest::Canvas;

// The toy font goes through fontconfig, whose process-wide caches stay.
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

// Counts its measurements; renders only texts that start with '@'.
class CountingEngine : public CkuvPlotPlainTextEngine {
public:
    // Mutable because the engine interface measures through const methods.
    mutable int sizes = 0;
    // Counts the call, then delegates, so the sizes stay those of the plain engine. A size that a
    // CkuvPlotText answers from its own cache never gets here and leaves the counter alone.
    CkuvSizeF textSize(const CkuvFont &font, int flags, const CkuvString &text) const override
    {
        ++sizes;
        return CkuvPlotPlainTextEngine::textSize(font, flags, text);
    }
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test: "@auto" passes, "a@" does not.
    bool mightRender(const CkuvString &text) const override { return text.toStdString().rfind("@", 0) == 0; }
};

} // namespace

// Starts from a default text, then shows which setters switch on a paint attribute as a side
// effect and which changes count for equality.
TEST(PlotText, DefaultsAndAttributes)
{
    CkuvPlotText t;
    EXPECT_EQ(t.renderFlags(), 0x84);
    EXPECT_FALSE(t.testPaintAttribute(7));
    EXPECT_FALSE(t.testLayoutAttribute(CkuvPlotText::MinimumLayout));
    // Compares engine pointers: automatic lookup for the default text must end at the very object
    // registered under number 1.
    EXPECT_EQ(CkuvPlotText::textEngine(t.text(), CkuvPlotText::AutoText), CkuvPlotText::textEngine(1));

    const CkuvFont big = plottest::sans(30);
    // Setting a font also switches on the attribute that makes usedFont() prefer it, so the size 8
    // font passed below is only a fallback. Colours work the same way.
    t.setFont(big);
    EXPECT_TRUE(t.testPaintAttribute(CkuvPlotText::PaintUsingTextFont));
    EXPECT_EQ(t.usedFont(plottest::sans(8)), big);
    t.setColor(CkuvRgba(255, 0, 0));
    EXPECT_TRUE(t.testPaintAttribute(CkuvPlotText::PaintUsingTextColor));
    EXPECT_EQ(t.usedColor(CkuvRgba(0, 0, 255)), CkuvRgba(255, 0, 0));
    // A negative radius is raised to 0 rather than stored.
    t.setBorderRadius(-3);
    EXPECT_EQ(t.borderRadius(), 0.0);

    CkuvPlotText u = t;
    u.setLayoutAttribute(CkuvPlotText::MinimumLayout);
    EXPECT_TRUE(u.testLayoutAttribute(CkuvPlotText::MinimumLayout));
    EXPECT_EQ(u, t); // layout attributes are not compared
    u.setLayoutAttribute(CkuvPlotText::MinimumLayout, false);
    EXPECT_FALSE(u.testLayoutAttribute(CkuvPlotText::MinimumLayout));
    // Setting a border pen switches on background painting, and pen and paint attributes, unlike
    // layout attributes, make the copy differ from its source.
    u.setBorderPen(CkuvPen(CkuvRgba(0, 0, 0)));
    EXPECT_TRUE(u.testPaintAttribute(CkuvPlotText::PaintBackground));
    EXPECT_NE(u, t);
}

TEST(PlotText, TravelsInVariantsUnderItsRegisteredName)
{
    const CkuvPlotText t(CkuvString::fromAscii("bar"), CkuvPlotText::PlainText);
    const int id = CkuvTypeId<CkuvPlotText>::kuv_type_id();
    EXPECT_GE(id, int(CkuvTypeInfo::FirstCustomType));
    EXPECT_STREQ(CkuvTypeInfo::typeName(id), "CkuvPlotText");
    EXPECT_EQ(kuvvariant_cast<CkuvPlotText>(CkuvVariant(id, &t)), t);
    // If the legend stored its text under a different type id, this cast would yield a default
    // text, which is not equal to "bar".
    EXPECT_EQ(kuvvariant_cast<CkuvPlotText>(CkuvPlotLegendData::fromText(t)), t); // the legend's id
    // Another type gives a default text: custom ids do not convert.
    EXPECT_EQ(kuvvariant_cast<CkuvPlotText>(CkuvVariant(CkuvString::fromAscii("bar"))), CkuvPlotText());
}

// Engines live in a dictionary shared by the whole process, so whatever is registered here must be
// removed again at the end of the test.
TEST(PlotText, EngineDictionaryAndSizeCache)
{
    const CkuvPlotTextEngine *plain = CkuvPlotText::textEngine(CkuvPlotText::PlainText);
    ASSERT_NE(plain, nullptr);
    // Null does not remove the plain engine, because automatic lookup needs it as its fallback;
    // the pointer stays the same.
    CkuvPlotText::setTextEngine(CkuvPlotText::PlainText, nullptr);
    EXPECT_EQ(CkuvPlotText::textEngine(CkuvPlotText::PlainText), plain);
    CountingEngine *ignored = new CountingEngine;
    // AutoText is a request to search and not a slot, so nothing is stored under it and the caller
    // keeps ownership of the engine.
    CkuvPlotText::setTextEngine(CkuvPlotText::AutoText, ignored);
    EXPECT_EQ(CkuvPlotText::textEngine(CkuvPlotText::AutoText), nullptr);
    delete ignored; // not taken

    // From the next line on the dictionary owns this engine; the raw pointer is kept just to read
    // the counter and to compare addresses.
    CountingEngine *counting = new CountingEngine;
    CkuvPlotText::setTextEngine(7, counting);
    // Automatic lookup goes by mightRender(): the leading '@' picks the engine under 7, other text
    // falls back to the plain one.
    EXPECT_EQ(CkuvPlotText::textEngine(CkuvString::fromUtf8("@auto"), CkuvPlotText::AutoText), counting);
    EXPECT_EQ(CkuvPlotText::textEngine(CkuvString::fromUtf8("plain"), CkuvPlotText::AutoText), plain);

    CkuvPlotText t(CkuvString::fromUtf8("@42"), 7);
    const CkuvFont f = plottest::sans(12);
    const CkuvSizeF s = t.textSize(f);
    EXPECT_GT(s.width(), 0);
    EXPECT_GT(s.height(), 0);
    // Same text, font and flags as before, so the size comes from the cache. Over the whole
    // sequence the counter reads 1, 2 after a new font, still 2 after setting equal flags, 3 after
    // different flags and 4 after a new text.
    t.textSize(f);
    EXPECT_EQ(counting->sizes, 1);
    t.textSize(plottest::sans(20));
    EXPECT_EQ(counting->sizes, 2);
    // Assigning the flags already in force must keep the cached size.
    t.setRenderFlags(t.renderFlags());
    t.textSize(plottest::sans(20));
    EXPECT_EQ(counting->sizes, 2);
    t.setRenderFlags(1);
    t.textSize(plottest::sans(20));
    EXPECT_EQ(counting->sizes, 3);
    t.setText(CkuvString::fromUtf8("@43"), 7);
    t.textSize(plottest::sans(20));
    EXPECT_EQ(counting->sizes, 4);

    // With the plain engine the minimum layout changes nothing: its margins are 0.
    CkuvPlotText p(CkuvString::fromUtf8("12.5"));
    // The text does not start with '@', so the counting engine does not claim it.
    const CkuvSizeF normal = p.textSize(f);
    p.setLayoutAttribute(CkuvPlotText::MinimumLayout);
    EXPECT_EQ(p.textSize(f), normal);
    EXPECT_GT(p.heightForWidth(200, f), 0);

    // For a number other than the plain engine's, null does remove the entry. After this neither
    // the counting pointer nor the text bound to engine 7 may be used.
    CkuvPlotText::setTextEngine(7, nullptr); // deletes the engine
    EXPECT_EQ(CkuvPlotText::textEngine(7), nullptr);
}

TEST(PlotText, DrawsUtf8AndBackground)
{
    Canvas c(120, 60);
    // Two UTF-8 bytes that encode the single character U+00B0.
    CkuvPlotText deg(CkuvString::fromUtf8("\xC2\xB0"));
    deg.setFont(plottest::sans(40));
    deg.setRenderFlags(1 | 0x20);
    deg.draw(&c.painter, CkuvRectF(10, 5, 100, 50));
    plottest::keepPng(c.image, "text_degree");
    // Validity is asserted first, since the limits below mean nothing for an empty box.
    const CkuvRect box = plottest::inkBox(c.image);
    ASSERT_TRUE(box.isValid()) << "the degree sign drew nothing";
    // A degree sign is a small ring high on the line; a replacement '?' would reach the baseline.
    EXPECT_LT(box.height(), 20);
    // The text rectangle spans rows 5 to 55, so the ink has to stay in its upper half.
    EXPECT_LT(box.bottom(), 30);

    Canvas bg(60, 40);
    // A blank has no ink of its own, so any pixel found comes from the background. With the
    // attribute on but no brush set, nothing may be painted.
    CkuvPlotText none(CkuvString::fromUtf8(" "));
    none.setPaintAttribute(CkuvPlotText::PaintBackground);
    none.draw(&bg.painter, CkuvRectF(5, 5, 50, 30));
    EXPECT_FALSE(anyInk(bg.image, 0, 0, 60, 40));
    none.setBackgroundBrush(CkuvBrush(CkuvRgba(0, 0, 255)));
    none.draw(&bg.painter, CkuvRectF(5, 5, 50, 30));
    EXPECT_EQ(kuvtest::pixel(bg.image, 30, 20), 0xff0000ffu);
    // Probe ranges exclude their end, so this covers columns 0 to 3, left of the rectangle that
    // starts at 5.
    EXPECT_FALSE(anyInk(bg.image, 0, 0, 4, 40));
}

TEST(PlotPainter, PolylineTextAndFill)
{
    Canvas c(60, 60);
    c.painter.setPen(CkuvPen(CkuvRgba(0, 0, 0), 1));
    c.painter.setBrush(CkuvBrush(CkuvRgba(255, 0, 0)));
    // Half-pixel coordinates are pixel centres, so a one-pixel line fills exactly row 10 or column
    // 50.
    const CkuvPointF pts[] = {CkuvPointF(10.5, 10.5), CkuvPointF(50.5, 10.5), CkuvPointF(50.5, 50.5)};
    CkuvPlotPainter::drawPolyline(&c.painter, pts, 3);
    plottest::keepPng(c.image, "polyline");
    EXPECT_TRUE(anyInk(c.image, 30, 10, 31, 11));
    EXPECT_TRUE(anyInk(c.image, 50, 30, 51, 31));
    // A closing edge would run diagonally from (50.5, 50.5) to (10.5, 10.5) and cross column 30
    // near row 30.
    EXPECT_FALSE(anyInk(c.image, 30, 29, 31, 32)); // no closing edge
    // This pixel lies inside the triangle of the three points and would be red if the brush were
    // used.
    EXPECT_FALSE(anyInk(c.image, 40, 20, 41, 21)); // no fill
    // The painter must come back with the brush it had before the call.
    EXPECT_EQ(c.painter.brush().brushType(), KUV::SolidBrush);

    Canvas f(40, 40);
    const CkuvBrush blue(CkuvRgba(0, 0, 255));
    // Zero width and negative height are both treated as empty; they go first, while the canvas is
    // still blank.
    CkuvPlotPainter::fillRect(&f.painter, CkuvRectF(5, 5, 0, 20), blue);
    CkuvPlotPainter::fillRect(&f.painter, CkuvRectF(5, 5, 20, -3), blue);
    EXPECT_FALSE(anyInk(f.image, 0, 0, 40, 40));
    CkuvPlotPainter::fillRect(&f.painter, CkuvRectF(5, 5, 20, 20), blue);
    EXPECT_EQ(kuvtest::pixel(f.image, 10, 10), 0xff0000ffu);

    // Images go to the covering whole-pixel rectangle, unscaled.
    CkuvImage red = CkuvPlotPainter::backingStore(nullptr, CkuvSize(4, 4));
    EXPECT_EQ(red.width(), 4);
    EXPECT_EQ(red.format(), KUV::FormatArgb32);
    red.fill(CkuvRgba(255, 0, 0));
    Canvas im(20, 20);
    CkuvPlotPainter::drawImage(&im.painter, CkuvRectF(2.5, 2.5, 4, 4), red);
    EXPECT_EQ(kuvtest::pixel(im.image, 2, 2), 0xffff0000u);
    EXPECT_EQ(kuvtest::pixel(im.image, 5, 5), 0xffff0000u);
    // The rectangle from 2.5 to 6.5 touches pixels 2 to 6, but the image is 4 wide and ends at
    // pixel 5. Ink in column 6 would mean it had been stretched.
    EXPECT_FALSE(anyInk(im.image, 6, 0, 20, 20));
    EXPECT_FALSE(anyInk(im.image, 0, 0, 2, 20));

    // Text positions are truncated to whole pixels.
    Canvas a(80, 40), b(80, 40);
    a.painter.setFont(plottest::sans(16));
    b.painter.setFont(plottest::sans(16));
    // 10.9 becomes 10; rounding would give 11 and shift the ink box by a column.
    CkuvPlotPainter::drawText(&a.painter, 10.9, 5.2, CkuvString::fromUtf8("Ag"));
    CkuvPlotPainter::drawText(&b.painter, 10, 5, CkuvString::fromUtf8("Ag"));
    EXPECT_EQ(plottest::inkBox(a.image), plottest::inkBox(b.image));
}

// The plain engine's sizes are those a painter on a real image measures,
// for every alignment, empty and multi-byte texts and several fonts.
TEST(PlotText, PlainEngineMeasuresAsAPainterDoes)
{
    const CkuvPlotPlainTextEngine engine;
    // The escapes are multi-byte UTF-8 characters; the last one ends before "m" because that is
    // not a hex digit.
    const char *texts[] = {"", "0", "1000.5", "Temperature (\xe2\x84\x83)", "Druck bar \xc2\xb5m"};
    for (int size : {8, 14, 31}) {
        const CkuvFont font = plottest::sans(size);
        CkuvImage image(400, 100, KUV::FormatArgb32);
        CkuvPainter painter(&image);
        painter.setFont(font);
        for (const char *text : texts) {
            for (int flags : {0, 0x01 | 0x20, 0x02 | 0x40, 0x04 | 0x80}) {
                // Names the failing one of the 60 combinations of font size, text and flags.
                SCOPED_TRACE(std::string(text) + " size " + std::to_string(size) + " flags " + std::to_string(flags));
                // The huge rectangle leaves the text unconstrained, and it may exceed the 400 by
                // 100 image because measuring is not clipped to it.
                const CkuvRectF whole = painter.boundingRect(CkuvRectF(0, 0, 65535, 65535), text, flags);
                EXPECT_EQ(engine.textSize(font, flags, CkuvString::fromUtf8(text)),
                          CkuvSizeF(whole.width(), whole.height()));
                // With only 40 pixels of width both sides must agree on the height alone.
                const CkuvRectF narrow = painter.boundingRect(CkuvRectF(0, 0, 40, 65535), text, flags);
                EXPECT_EQ(engine.heightForWidth(font, flags, CkuvString::fromUtf8(text), 40), narrow.height());
            }
        }
    }
}
