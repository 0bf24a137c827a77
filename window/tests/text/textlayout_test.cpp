// Font metrics, the text engine's items and attributes, and line breaking
// and cursor questions of the text layout.

#include "window/text/kuvfontmetrics.h"
#include "window/text/kuvtextlayout.h"

#include "painting/kuvpainter.h"
#include "painting/tests/kuvpaintprobe.h"
#include "window/kuvapplication.h"

#include <gtest/gtest.h>

#include <climits>
#include <initializer_list>
#include <string>

using namespace Zarvik;

namespace {

// Characters are equally wide in this font, so expected widths can be written as a number of
// characters times one width.
CkuvFont monoFont(int size = 16)
{
    CkuvFont f(kuvtest::fontFile("DejaVuSansMono.ttf"));
    f.setFontSize(size);
    return f;
}

// The usual test font, whose characters differ in width.
CkuvFont sansFont(int size = 16)
{
    CkuvFont f(kuvtest::fontFile());
    f.setFontSize(size);
    return f;
}

CkuvString S(const char *utf8) { return CkuvString::fromUtf8(utf8); }

// Builds text from single UTF-16 units, so marks can stand alone and surrogates can lack their
// other half.
CkuvString U(std::initializer_list<kuint16> units)
{
    CkuvString s;
    for (kuint16 u : units)
        s.append(CkuvChar(u));
    return s;
}

// Lays the text out at one width and returns the lines as strings.
std::vector<std::string> lines(CkuvTextLayout &layout, double width)
{
    std::vector<std::string> out;
    layout.beginLayout();
    double y = 0;
    for (CkuvTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
        l.setLineWidth(width);
        l.setPosition(CkuvPointF(0, y));
        y += l.height() + 1;
    }
    layout.endLayout();
    const CkuvString text = layout.text();
    for (int i = 0; i < layout.lineCount(); ++i)
        out.push_back(text.mid(layout.lineAt(i).textStart(), layout.lineAt(i).textLength()).toStdString());
    return out;
}

// Sets up a layout of its own with the wrap mode and alignment, then passes it to the function
// above. The options must be set before the lines are made.
std::vector<std::string> lines(const CkuvString &text, double width, const CkuvFont &font = monoFont(),
                               int wrap = CkuvTextOption::WordWrap, int align = 1)
{
    CkuvTextLayout layout(text, font);
    CkuvTextOption o(align);
    o.setWrapMode(wrap);
    layout.setTextOption(o);
    return lines(layout, width);
}

// Gives the flags of one character. The position must lie inside the text, as the array is indexed
// without a check.
unsigned attr(CkuvTextEngine &e, int pos) { return e.attributes()[pos]; }

} // namespace

TEST(FontMetrics, FontWideValues)
{
    const CkuvFontMetrics fm(sansFont(20));
    const CkuvPainter::FontExtents e = CkuvPainter::fontExtents(sansFont(20));
    // The ascent is rounded to the nearest pixel: 18.6 gives 19 and 18.4 gives 18.
    EXPECT_EQ(int(std::floor(e.ascent + 0.5)), fm.ascent());
    // Ascent and descent are added before rounding, and one is taken off: 18.6 + 4.7 = 23.3 gives
    // 22. Rounding them apart could give another number.
    EXPECT_EQ(int(std::floor(e.ascent + e.descent + 0.5)) - 1, fm.height());
    // The line spacing is cut to an integer, not rounded like the ascent.
    EXPECT_EQ(int(e.height), fm.lineSpacing());
    EXPECT_GT(fm.ascent(), 10);
    EXPECT_GT(fm.descent(), 2);
    EXPECT_TRUE(fm == CkuvFontMetrics(sansFont(20)));
    EXPECT_FALSE(fm == CkuvFontMetrics(sansFont(21)));
    const CkuvFontMetrics copy = fm;
    EXPECT_EQ(fm.ascent(), copy.ascent());
}

TEST(FontMetrics, Widths)
{
    const CkuvFontMetrics fm(sansFont(20));
    const CkuvString abc = S("abc");
    EXPECT_EQ(0, fm.width(abc, 0));
    // A length of -1 means the whole string; a length past the end, as with 5 below, is limited to
    // the text.
    EXPECT_EQ(0, fm.width(CkuvString(), -1));
    EXPECT_EQ(fm.width(CkuvChar('a')), fm.width(abc, 1));
    EXPECT_EQ(fm.width(abc), fm.width(abc, 5));
    // A combining mark adds no width, as it is drawn over the letter before it.
    EXPECT_EQ(0, fm.width(CkuvChar(kuint16(0x0301))));
    // Positions outside the text have a width of 0.
    EXPECT_EQ(0, fm.charWidth(abc, 3));
    EXPECT_EQ(0, fm.charWidth(abc, -1));
    EXPECT_EQ(fm.width(CkuvChar('b')), fm.charWidth(abc, 1));
    // The painter draws what is measured: the same face and extents.
    EXPECT_NEAR(CkuvPainter::textExtents(sansFont(20), "Hello").xAdvance, fm.width(S("Hello")), 0.5);

    EXPECT_EQ(CkuvRect::fromCoords(0, 0, 0, 0), fm.boundingRect(CkuvChar(' ')));
    const CkuvRect empty = fm.boundingRect(CkuvString());
    EXPECT_EQ(0, empty.width());
    EXPECT_EQ(0, empty.height());
    const CkuvRect hello = fm.boundingRect(S("Hello"));
    // The rectangle is measured from the baseline at y 0, so its top is the negative ascent.
    EXPECT_EQ(-fm.ascent(), hello.top());
    EXPECT_EQ(fm.width(S("Hello")), hello.width());
}

// One run query gives what the per-character queries give.
TEST(FontMetrics, RunAdvancesMatchCharacterWidths)
{
    const CkuvFontMetrics fm(sansFont(17));
    // Mixes ASCII, accented letters, ideographs, a combining mark, a surrogate pair and a lone
    // surrogate, so that the run query meets each kind.
    CkuvString text = S("Wavy lines, \xc3\xa9t\xc3\xa9 \xe4\xb8\xad\xe6\x96\x87 e");
    text.append(CkuvChar(kuint16(0x0301)));
    text.append(CkuvChar(kuint16(0xD83D)));
    text.append(CkuvChar(kuint16(0xDE00)));
    text.append(CkuvChar(kuint16(0xDC00))); // a lone low surrogate
    // One advance per UTF-16 unit, not per visible character, so the array is as long as the
    // string.
    std::vector<double> adv(std::size_t(text.size()));
    fm.advances(text, 0, text.size(), adv.data());
    for (int i = 0; i < text.size(); ++i) {
        const kuint16 c = text.at(i).unicode();
        // Half of a pair cannot be measured by itself, so surrogates are left out of the
        // comparison with single characters.
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        EXPECT_EQ(fm.width(text.at(i)), int(std::floor(adv[std::size_t(i)] + 0.5))) << "character " << i;
    }
    // A pair's whole advance belongs to its first half. The unit looked at is 0xDE00, the last but
    // one.
    EXPECT_EQ(0.0, adv[std::size_t(text.size() - 2)]); // second half of the pair
    double sum = 0;
    for (double a : adv)
        sum += a;
    // The lone surrogate is left out on both sides: it is cut from the painter's text and its
    // advance is taken from the sum.
    EXPECT_NEAR(CkuvPainter::textExtents(sansFont(17), text.left(text.size() - 1).toStdString()).xAdvance -
                    0.0,
                sum - adv.back(), 1.0);
}

TEST(FontMetrics, FormattedSizes)
{
    const CkuvFontMetrics fm(monoFont());
    // Flag 0x1000 puts each character on a line of its own, so the width is that of one character
    // and the leading counts only between lines.
    const CkuvSize wrapped = fm.size(0x1000, S("a b"));
    EXPECT_EQ(3 * fm.height() + 2 * fm.leading(), wrapped.height()); // 'a', ' ', 'b'
    EXPECT_EQ(fm.width(S("a")), wrapped.width());
    // With 0x800 an ampersand marks the next character and takes no room: "&&" measures as one
    // sign, and one at the end measures as nothing.
    EXPECT_EQ(fm.size(0, S("a&b")), fm.size(0x800, S("a&&b")));
    EXPECT_EQ(fm.size(0, S("File")), fm.size(0x800, S("&File")));
    EXPECT_EQ(fm.size(0, S("File")), fm.size(0x800, S("File&")));
    // Flag 0x8000 leaves the ampersand out of the size as well.
    EXPECT_EQ(fm.size(0, S("File")), fm.size(0x8000, S("Fi&le")));
    const CkuvSize two = fm.size(0, S("ab\ncd"));
    EXPECT_EQ(2 * fm.height() + fm.leading(), two.height());
    // Flag 0x100 keeps the text on one line in spite of the newline.
    EXPECT_EQ(fm.height(), fm.size(0x100, S("ab\ncd")).height());
    // Empty text still takes one line's height, but no width.
    EXPECT_EQ(fm.height(), fm.size(0, CkuvString()).height());
    EXPECT_EQ(0, fm.size(0, CkuvString()).width());

    // Placement in a rectangle by the alignment flags.
    const CkuvRect r(10, 20, 200, 100);
    const CkuvSize s = fm.size(0, S("abc"));
    // These two flags place the text at the right and bottom edges. The left edge is then 10 + 200
    // less the text's width.
    const CkuvRect right = fm.boundingRect(r, 0x2 | 0x40, S("abc"));
    EXPECT_EQ(10 + 200 - s.width(), right.left());
    EXPECT_EQ(20 + 100 - s.height(), right.top());
}

TEST(TextEngine, ItemsSplitAtTabsSeparatorsObjectsAndScripts)
{
    CkuvTextEngine empty(CkuvString(), monoFont());
    empty.itemize();
    EXPECT_EQ(0, empty.layoutData->items.size());
    EXPECT_EQ(0, empty.length());

    // a, e + combining acute, tab, x, U+2028, U+FFFC, Hebrew alef.
    CkuvTextEngine e(U({'a', 'e', 0x0301, '\t', 'x', 0x2028, 0xfffc, 0x05d0, 0x05d1}), monoFont());
    e.itemize();
    const CkuvVector<CkuvScriptItem> &items = e.layoutData->items;
    ASSERT_EQ(6, items.size());
    EXPECT_EQ(0, items.at(0).position); // the mark stays with its letter
    EXPECT_EQ(3, items.at(1).position);
    EXPECT_EQ(unsigned(CkuvScriptItem::TabItem), items.at(1).flags);
    EXPECT_EQ(4, items.at(2).position);
    EXPECT_EQ(unsigned(CkuvScriptItem::ObjectItem), items.at(3).flags);
    EXPECT_EQ(unsigned(CkuvScriptItem::ObjectItem), items.at(4).flags);
    EXPECT_EQ(7, items.at(5).position);
    // The Hebrew item has level 0 like the others.
    for (int i = 0; i < items.size(); ++i)
        EXPECT_EQ(0u, items.at(i).embeddingLevel);
    // Position 5 is the separator, which is item 3. Positions outside the text give -1.
    EXPECT_EQ(3, e.findItem(5));
    EXPECT_EQ(5, e.findItem(8));
    EXPECT_EQ(-1, e.findItem(9));
    EXPECT_EQ(-1, e.findItem(-1));

    // A mark at the start opens an item of its own.
    CkuvTextEngine mark(U({0x0301, 'a'}), monoFont());
    mark.itemize();
    // The letter joins the mark's item, so the two characters share one item with script 0.
    EXPECT_EQ(1, mark.layoutData->items.size());
    EXPECT_EQ(0u, mark.layoutData->items.at(0).script);
}

TEST(TextEngine, CharacterAttributes)
{
    CkuvTextEngine spaced(S("ab cd"), monoFont());
    EXPECT_EQ(unsigned(CharIsSpace | CharCursorStop), attr(spaced, 2));
    // Even the character after the space has no break flag. A chance to break at a space shows in
    // CharIsSpace instead, so line breaking has to look at both flags.
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(attr(spaced, i) & CharBreakBefore) << i;

    // The hyphens are at 2 and 5. The first allows a break before "c" at 3, but none before the
    // hyphen itself.
    CkuvTextEngine hyphen(S("ab-cd-9"), monoFont());
    EXPECT_FALSE(attr(hyphen, 6) & CharBreakBefore); // not before a digit
    EXPECT_TRUE(attr(hyphen, 3) & CharBreakBefore);
    EXPECT_FALSE(attr(hyphen, 2) & CharBreakBefore);
    EXPECT_FALSE(attr(hyphen, 4) & CharBreakBefore);
    // After a hyphen, an opening bracket, a prefix or a postfix sign keeps
    // to the hyphen's line.
    CkuvTextEngine afterHyphen(S("a-(a-$a-%a-b"), monoFont());
    for (int pos : {2, 5, 8})
        EXPECT_FALSE(attr(afterHyphen, pos) & CharBreakBefore) << pos;
    EXPECT_TRUE(attr(afterHyphen, 11) & CharBreakBefore);

    CkuvTextEngine ideographs(U({0x4e2d, 0x6587}), monoFont());
    // No break is marked before the first character, where it would make an empty line.
    EXPECT_FALSE(attr(ideographs, 0) & CharBreakBefore);
    EXPECT_TRUE(attr(ideographs, 1) & CharBreakBefore);

    // Thai: only the second character breaks (the first is taken as ID).
    CkuvTextEngine thai(U({0x0e01, 0x0e02, 0x0e03, 0x0e04}), monoFont());
    EXPECT_TRUE(attr(thai, 1) & CharBreakBefore);
    EXPECT_FALSE(attr(thai, 2) & CharBreakBefore);
    EXPECT_FALSE(attr(thai, 3) & CharBreakBefore);

    // Positions: the mark 1, the lone surrogate 2, a pair 3 and 4, the no-break space 5, "b" 6 and
    // the separator 7.
    CkuvTextEngine marks(U({'a', 0x0301, 0xdc00, 0xd800, 0xdc00, 0x00a0, 'b', 0x2028}), monoFont());
    EXPECT_EQ(0u, attr(marks, 1));                 // a mark: no stop, no break
    EXPECT_FALSE(attr(marks, 2) & CharCursorStop); // a lone low surrogate
    EXPECT_TRUE(attr(marks, 3) & CharCursorStop);  // a pair's first half
    EXPECT_FALSE(attr(marks, 4) & CharCursorStop);
    EXPECT_FALSE(attr(marks, 5) & CharIsSpace); // no-break space
    EXPECT_FALSE(attr(marks, 5) & CharBreakBefore);
    // The no-break space holds both its neighbours, so "b" may not start a line either.
    EXPECT_FALSE(attr(marks, 6) & CharBreakBefore);
    EXPECT_TRUE(attr(marks, 7) & CharLineSeparator);

    CkuvTextEngine words(S("a.b"), monoFont());
    words.itemize();
    EXPECT_TRUE(words.atWordSeparator(1));
    EXPECT_FALSE(words.atWordSeparator(0));
    // A position past the end is no separator and must not be read from the text.
    EXPECT_FALSE(words.atWordSeparator(7));
}

TEST(TextLayout, EmptyTextAndLineSeparators)
{
    const CkuvFontMetrics fm(monoFont());
    CkuvTextLayout layout(CkuvString(), monoFont());
    layout.beginLayout();
    // Empty text still gives exactly one line. It has the font's ascent and descent, so an empty
    // paragraph keeps its height and a place for the cursor.
    CkuvTextLine first = layout.createLine();
    ASSERT_TRUE(first.isValid());
    first.setLineWidth(100);
    EXPECT_FALSE(layout.createLine().isValid());
    layout.endLayout();
    EXPECT_EQ(0, first.textLength());
    EXPECT_EQ(fm.ascent(), first.ascent());
    EXPECT_EQ(fm.descent(), first.descent());
    int pos = 5;
    // The position is passed by pointer and corrected: 5 lies outside the empty text and comes
    // back as 0.
    EXPECT_EQ(0, first.cursorToX(&pos));
    EXPECT_EQ(0, pos);

    CkuvTextLayout sep(U({'a', 0x2028}), monoFont());
    sep.beginLayout();
    CkuvTextLine l1 = sep.createLine();
    l1.setLineWidth(100);
    // The separator ends the first line and counts in its length of 2. An empty line follows it at
    // position 2, with the font's height.
    CkuvTextLine l2 = sep.createLine();
    ASSERT_TRUE(l2.isValid());
    l2.setLineWidth(100);
    EXPECT_FALSE(sep.createLine().isValid());
    sep.endLayout();
    EXPECT_EQ(2, l1.textLength());
    EXPECT_EQ(0, l2.textLength());
    EXPECT_EQ(2, l2.textStart());
    EXPECT_EQ(fm.ascent(), l2.ascent());
}

// A line is laid out when it gets a width or columns, or when the next line
// is created; the last line created and given neither stays unlaid.
TEST(TextLayout, OnlyLinesGivenAWidthOrFollowedAreLaidOut)
{
    CkuvTextLayout layout(S("ab"), monoFont());
    layout.beginLayout();
    const CkuvTextLine l = layout.createLine();
    layout.endLayout();
    // A length of -1 marks a line that was created but not laid out.
    EXPECT_EQ(-1, l.textLength());
    EXPECT_EQ(0, l.naturalTextWidth());

    CkuvTextLayout sep(U({'a', 0x2028, 'b'}), monoFont());
    sep.beginLayout();
    const CkuvTextLine first = sep.createLine();
    const CkuvTextLine second = sep.createLine(); // lays the first out, unbounded
    sep.endLayout();
    EXPECT_EQ(2, first.textLength());
    EXPECT_EQ(2, second.textStart());
    EXPECT_EQ(-1, second.textLength());
}

TEST(TextLayout, BreaksAtSpacesWithTheMargin)
{
    const CkuvFontMetrics fm(monoFont());
    // Seven pixels more than "hello " needs is far too little for the next word, so the line ends
    // after the space.
    const int fits = fm.width(S("hello ")) + 7;
    EXPECT_EQ((std::vector<std::string>{"hello ", "world"}), lines(S("hello world"), fits));
    EXPECT_EQ((std::vector<std::string>{"hello world"}), lines(S("hello world"), fm.width(S("hello world")) + 8));

    CkuvTextLayout layout(S("hello world"), monoFont());
    // Called to lay the text out; the strings themselves are not needed here.
    lines(layout, fits);
    EXPECT_EQ(fm.width(S("hello ")), layout.lineAt(0).naturalTextWidth()); // trailing space counts

    // A word wider than the line is cut after the character that overflowed.
    const int w = fm.width(CkuvChar('a'));
    EXPECT_EQ((std::vector<std::string>{"abc", "def"}), lines(S("abcdef"), 3 * w + 7));
}

// A break opportunity before a character ends the segment before it: the
// hyphen stays on the first line and the rest of the word moves on.
TEST(TextLayout, HyphenBreaksBeforeTheNextCharacter)
{
    const CkuvFontMetrics fm(monoFont());
    const int fits = fm.width(S("ab-")) + 7;
    EXPECT_EQ((std::vector<std::string>{"ab-", "cd"}), lines(S("ab-cd"), fits));
    // The text breaks at the space and again at the hyphen, since "xx ab-" is wider than the line.
    EXPECT_EQ((std::vector<std::string>{"xx ", "ab-", "cd"}), lines(S("xx ab-cd"), fits));
    // Ideographs break between any two.
    const CkuvFont cjk = sansFont();
    const int iw = CkuvFontMetrics(cjk).width(CkuvChar(kuint16(0x4e2d)));
    // A font without this ideograph may measure it as 0, and the width below would then say
    // nothing about breaking.
    if (iw > 0) {
        const std::vector<std::string> l = lines(U({0x4e2d, 0x6587, 0x4e2d, 0x6587}), 2 * iw + 7, cjk);
        EXPECT_EQ(2u, l.size());
    }
}

TEST(TextLayout, WrapModes)
{
    const CkuvFontMetrics fm(monoFont());
    // Widths below are given in characters of the fixed-width font. ManualWrap gets room for two
    // and still keeps "aa bb cc" on one line, up to the separator.
    const int w = fm.width(CkuvChar('a'));
    // Mode 2 breaks only at separators.
    EXPECT_EQ((std::vector<std::string>{"aa bb cc\xe2\x80\xa8", "dd"}),
              lines(S("aa bb cc\xe2\x80\xa8" "dd"), 2 * w, monoFont(), CkuvTextOption::ManualWrap));
    // Mode 3 breaks after any character until a space or break opportunity.
    EXPECT_EQ((std::vector<std::string>{"abc", "def"}),
              lines(S("abcdef"), 3 * w + 7, monoFont(), CkuvTextOption::WrapAnywhere));
    // Modes 0 and 4 break like 1.
    for (int mode : {0, 4})
        EXPECT_EQ(lines(S("one two three"), 5 * w + 7), lines(S("one two three"), 5 * w + 7, monoFont(), mode));
}

TEST(TextLayout, TabsAndColumns)
{
    const CkuvFontMetrics fm(monoFont());
    CkuvTextLayout left(S("a\tb"), monoFont());
    lines(left, 1000);
    // In left-aligned text without tab stops a tab adds no width, though it still counts as a
    // character of the line.
    EXPECT_EQ(2 * fm.width(CkuvChar('a')), left.lineAt(0).naturalTextWidth()); // no width
    EXPECT_EQ(3, left.lineAt(0).textLength());

    CkuvTextLayout right(S("a\tb"), monoFont());
    right.setTextOption(CkuvTextOption(2));
    lines(right, 1000);
    // With alignment 2 the tab takes the width its character has in the font.
    EXPECT_EQ(2 * fm.width(CkuvChar('a')) + fm.width(CkuvChar('\t')), right.lineAt(0).naturalTextWidth());
    // Right-aligned text starts where its natural width still fits before the line's right edge.
    EXPECT_EQ(1000 - right.lineAt(0).naturalTextWidth(), right.lineAt(0).naturalTextRect().x());

    // With tab stops a tab reaches the next stop.
    CkuvTextLayout stops(S("a\tb\tc"), monoFont());
    CkuvTextOption o;
    o.setTabStop(50);
    stops.setTextOption(o);
    lines(stops, 1000);
    int at = 4;
    // The first tab leads to 50, where "b" stands, and the second to 100. Position 4 is "c", so it
    // starts at 100.
    EXPECT_EQ(100, stops.lineAt(0).cursorToX(&at));
    EXPECT_EQ(100 + fm.width(CkuvChar('c')), stops.lineAt(0).naturalTextWidth());

    CkuvTextLayout cols(S("abcdef"), monoFont());
    cols.beginLayout();
    CkuvTextLine l = cols.createLine();
    l.setNumColumns(3);
    // Like an overflowing word, the line is cut after the character that exceeds the limit. Three
    // columns take four characters, and two are left for the next line.
    EXPECT_EQ(4, l.textLength());
    // A line measured in columns has no pixel limit, so its width reads as unbounded.
    EXPECT_EQ(CkuvTextEngine::unboundedWidth, l.width());
    CkuvTextLine rest = cols.createLine();
    rest.setNumColumns(3);
    EXPECT_EQ(2, rest.textLength());
    EXPECT_FALSE(cols.createLine().isValid());
    cols.endLayout();
}

TEST(TextLayout, LinesCoverTheTextAtEveryWidth)
{
    const CkuvString text =
        S("Injection pressure rises until the screw stops; the hold phase then keeps the melt "
          "packed while the part cools in the mould, 12.5 s at 80 bar.");
    // Zero and negative widths are included because the layout must still move forward and come to
    // an end with them.
    for (int width : {0, -5, 40, 120, 300, 8388607}) {
        CkuvTextLayout layout(text, sansFont());
        lines(layout, width);
        // Where the next line must start. It grows by each line's length, so a gap, an overlap or
        // lost text at the end shows up.
        int next = 0;
        for (int i = 0; i < layout.lineCount(); ++i) {
            EXPECT_EQ(next, layout.lineAt(i).textStart()) << width;
            // A line without characters would let the layout run on without using up the text.
            EXPECT_GT(layout.lineAt(i).textLength(), 0) << width;
            next += layout.lineAt(i).textLength();
        }
        EXPECT_EQ(text.size(), next) << width;
        // Below 120 pixels a single word can be wider than its line and is cut after the overflow,
        // so the check for fitting would not hold.
        if (width < 120 || width >= 8388607)
            continue;
        for (int i = 0; i < layout.lineCount(); ++i) {
                // Trailing spaces may hang over; the rest fits.
                CkuvString t = text.mid(layout.lineAt(i).textStart(), layout.lineAt(i).textLength());
                // Spaces at the end count in the line's length but may pass its right edge, so
                // they are removed before measuring.
                while (t.endsWith(CkuvChar(' ')))
                    t.chop(1);
                EXPECT_LE(CkuvFontMetrics(sansFont()).width(t), width) << t.toStdString();
        }
    }
}

TEST(TextLayout, CursorToXAndBack)
{
    const CkuvFontMetrics fm(monoFont());
    CkuvTextLayout layout(S("hello world"), monoFont());
    lines(layout, 1000);
    const CkuvTextLine l = layout.lineAt(0);
    for (int pos = 0; pos <= 11; ++pos) {
        int p = pos;
        // A position that is a cursor stop comes back unchanged, and its x is the width of the
        // text before it.
        const double x = l.cursorToX(&p);
        EXPECT_EQ(pos, p);
        EXPECT_EQ(fm.width(S("hello world"), pos), x);
        // Position 0 has no character to its left; x values before the text are checked further
        // down.
        if (pos > 0) {
            EXPECT_EQ(pos, l.xToCursor(x - 1)) << pos; // inside a character: after it
        }
    }
    int beyond = 40;
    l.cursorToX(&beyond);
    // A position past the end is pulled back to 11, the end of the text.
    EXPECT_EQ(11, beyond);
    EXPECT_EQ(0, l.xToCursor(-10));
    EXPECT_EQ(0, l.xToCursor(-10, CkuvTextLine::CursorOnCharacter));
    EXPECT_EQ(11, l.xToCursor(5000));
    // Between characters the last place is 11, after the "d". On a character it can be at most 10,
    // the "d" itself.
    EXPECT_EQ(10, l.xToCursor(5000, CkuvTextLine::CursorOnCharacter));

    // Centred text moves both ways alike.
    CkuvTextLayout centred(S("abc"), monoFont());
    centred.setTextOption(CkuvTextOption(4));
    lines(centred, 200);
    // Half of the free space goes to the left of the text: a width of 30 gives an offset of 85.
    const int offset = (200 - fm.width(S("abc"))) / 2;
    EXPECT_EQ(offset, centred.lineAt(0).cursorToX(0));
    EXPECT_EQ(1, centred.lineAt(0).xToCursor(offset + fm.width(CkuvChar('a'))));

    // Justified right-to-left text is set flush right.
    CkuvTextLayout rtl(S("abc"), monoFont());
    // Alignment 8 would stretch a full line. This one cannot fill its width, so the direction
    // decides the side it is set to.
    CkuvTextOption o(8);
    o.setTextDirection(1);
    rtl.setTextOption(o);
    lines(rtl, 200);
    EXPECT_EQ(200 - fm.width(S("abc")), rtl.lineAt(0).cursorToX(0));
}

TEST(TextLayout, CursorStops)
{
    // Positions: the mark is 2, "b" is 3, the spaces are 4 and 5, "c" is 6, the dot 7 and "d" 8.
    // The text ends at 9, which is still a valid place for the cursor.
    CkuvTextLayout layout(U({'a', 'e', 0x0301, 'b', ' ', ' ', 'c', '.', 'd'}), monoFont());
    EXPECT_TRUE(layout.isValidCursorPosition(0));
    EXPECT_FALSE(layout.isValidCursorPosition(2));
    EXPECT_TRUE(layout.isValidCursorPosition(9));
    EXPECT_FALSE(layout.isValidCursorPosition(10));
    EXPECT_FALSE(layout.isValidCursorPosition(-1));
    // The step goes from "e" to "b" over the mark, and the step back from 3 returns to 1, so the
    // cursor never parts a letter from its mark.
    EXPECT_EQ(3, layout.nextCursorPosition(1));
    EXPECT_EQ(1, layout.previousCursorPosition(3));
    // At either end of the text a step outwards stays where it is.
    EXPECT_EQ(9, layout.nextCursorPosition(9));
    EXPECT_EQ(0, layout.previousCursorPosition(0));
    // By words: over the spaces to the next word, and to a separator.
    EXPECT_EQ(5, layout.nextCursorPosition(0, CkuvTextLayout::SkipWords)); // after the first space
    EXPECT_EQ(6, layout.nextCursorPosition(5, CkuvTextLayout::SkipWords));
    // The dot is a stop by itself: from "c" the cursor halts at 7, and from the end it goes back
    // to 8, just behind the dot.
    EXPECT_EQ(7, layout.nextCursorPosition(6, CkuvTextLayout::SkipWords));
    EXPECT_EQ(6, layout.previousCursorPosition(7, CkuvTextLayout::SkipWords));
    EXPECT_EQ(0, layout.previousCursorPosition(4, CkuvTextLayout::SkipWords));
    EXPECT_EQ(8, layout.previousCursorPosition(9, CkuvTextLayout::SkipWords));
}

// Positions before the text count from 0 and backward steps from past its
// end start at the end; a forward step from the end or past it stays where
// it is. An empty text has no attribute bytes to read.
TEST(TextLayout, CursorStopsClampOutOfRangePositions)
{
    // Both modes are run, since stepping by characters and by words has to limit positions in the
    // same way.
    for (int mode : {0, 1}) {
        const CkuvTextLayout::CursorMode m = CkuvTextLayout::CursorMode(mode);
        CkuvTextLayout empty(CkuvString(), monoFont());
        EXPECT_EQ(0, empty.previousCursorPosition(5, m));
        // The largest integer is tried because adding to it, before it is limited, would overflow.
        EXPECT_EQ(0, empty.previousCursorPosition(INT_MAX, m));
        EXPECT_EQ(0, empty.nextCursorPosition(-5, m));
        EXPECT_EQ(3, empty.nextCursorPosition(3, m));

        CkuvTextLayout ab(S("ab"), monoFont());
        // -5 counts as 0. From there a character step reaches 1, and a word step the end at 2.
        EXPECT_EQ(mode == 0 ? 1 : 2, ab.nextCursorPosition(-5, m));
        EXPECT_EQ(9, ab.nextCursorPosition(9, m));
        EXPECT_EQ(2, ab.nextCursorPosition(2, m));
        // 9 is first taken as the end, 2. A character step back gives 1, and a word step the
        // start.
        EXPECT_EQ(mode == 0 ? 1 : 0, ab.previousCursorPosition(9, m));
        EXPECT_EQ(0, ab.previousCursorPosition(-3, m));
    }
}

TEST(TextLayout, WidthsGeometryAndLookups)
{
    const CkuvFontMetrics fm(monoFont());
    const int w = fm.width(S("abc"));
    CkuvTextLayout layout(S("abc"), monoFont());
    layout.beginLayout();
    CkuvTextLine l = layout.createLine();
    l.setLineWidth(1000);
    l.setNumColumns(100); // laid out again
    layout.endLayout();
    // Both passes over the line count towards the maximum, giving 2 * w, while the minimum stays
    // at a single width.
    EXPECT_EQ(2 * w, layout.maximumWidth());
    EXPECT_EQ(w, layout.minimumWidth());

    CkuvTextLayout two(S("one two"), monoFont());
    // The layout's position moves the drawing only; the bounding rectangle below still starts at x
    // 0.
    two.setPosition(CkuvPointF(3, 4));
    lines(two, fm.width(S("one ")) + 7);
    ASSERT_EQ(2, two.lineCount());
    EXPECT_EQ(1, two.lineForTextPosition(5).lineNumber());
    // Position 7 is the end of the text and still belongs to the last line. Position 8 belongs to
    // none.
    EXPECT_EQ(1, two.lineForTextPosition(7).lineNumber());
    EXPECT_FALSE(two.lineForTextPosition(8).isValid());
    const CkuvRectF r = two.boundingRect();
    EXPECT_EQ(0, r.x());
    // The rectangle takes the width the lines were given, not the narrower width of their text.
    EXPECT_EQ(fm.width(S("one ")) + 7, r.width());
    // Two line heights plus the one pixel that lines() leaves between them; the gap after the last
    // line is not part of it.
    EXPECT_EQ(2 * fm.height() + 1, r.height());
    // Without a layout there are no lines, and the rectangle is empty.
    EXPECT_EQ(CkuvRectF(), CkuvTextLayout(S("x")).boundingRect());
}

TEST(TextLayout, FormatRangesSetFontsPerRun)
{
    CkuvTextLayout layout(S("small BIG small"), sansFont(12));
    CkuvTextLayout::FormatRange big;
    // Covers "BIG", positions 6 to 8, so the line holds three runs in two sizes.
    big.start = 6;
    big.length = 3;
    big.format.setProperty(CkuvTextFormat::FontPixelSize, CkuvVariant(30));
    CkuvVector<CkuvTextLayout::FormatRange> formats;
    formats.append(big);
    layout.setAdditionalFormats(formats);
    lines(layout, 1000);
    const CkuvFontMetrics small(sansFont(12));
    const CkuvFontMetrics large(sansFont(30));
    // The tallest run sets the line's ascent, even though it covers only three characters.
    EXPECT_EQ(large.ascent(), layout.lineAt(0).ascent());
    // The three widths are rounded one by one while the line adds up its runs, so a difference of
    // up to 3 pixels is allowed.
    EXPECT_NEAR(small.width(S("small ")) + large.width(S("BIG")) + small.width(S(" small")),
                layout.lineAt(0).naturalTextWidth(), 3);
}

TEST(TextLayout, InlineObjectsTakeTheirWidth)
{
    CkuvTextLayout layout(U({'a', 0xfffc, 'b'}), monoFont());
    layout.setCacheEnabled(true);
    layout.beginLayout();
    // The object is item 1, between the items of "a" and "b". Its width has to be set before the
    // line is laid out, because the line adds it up then.
    CkuvTextInlineObject object(1, layout.engine());
    object.setWidth(40);
    EXPECT_EQ(1, object.textPosition());
    CkuvTextLine l = layout.createLine();
    l.setLineWidth(1000);
    layout.endLayout();
    EXPECT_EQ(40 + 2 * CkuvFontMetrics(monoFont()).width(CkuvChar('a')), l.naturalTextWidth());
}

TEST(TextLayout, ReadsItsTextFromASource)
{
    // The layout gets only a pointer to this source, so the block is declared first and outlives
    // it.
    struct Block : CkuvTextLayoutSource {
        CkuvString text = S("from the block");
        CkuvString layoutText() const override { return text; }
    } block;
    CkuvTextLayout layout(&block);
    // This constructor takes no font, so it is set before the first layout.
    layout.setFont(monoFont());
    EXPECT_EQ((std::vector<std::string>{"from the block"}), lines(layout, 1000));
    block.text = S("changed");
    // After this the next layout asks layoutText() again and sees the new text, although the
    // layout object is the same.
    layout.engine()->invalidate(); // what the store does when the block changes
    EXPECT_EQ((std::vector<std::string>{"changed"}), lines(layout, 1000));
}

TEST(FontMetrics, RightToLeftMakesLeftAlignmentVisual)
{
    const CkuvFontMetrics fm(monoFont());
    // Saved and put back around a single call, because the direction holds for the whole
    // application.
    const int before = CkuvApplication::layoutDirection();
    CkuvApplication::setLayoutDirection(1);
    const CkuvRect r = fm.boundingRect(CkuvRect(0, 0, 200, 40), 0x1, S("abc"));
    CkuvApplication::setLayoutDirection(before);
    // Flag 0x1 now sets the text against the right edge. With the old direction restored, the same
    // call below gives 0 again.
    EXPECT_EQ(200 - fm.width(S("abc")), r.left());
    EXPECT_EQ(0, fm.boundingRect(CkuvRect(0, 0, 200, 40), 0x1, S("abc")).left());
}
