// Formats, their interning in a collection, and the text option.

#include "window/kuvapplication.h"
#include "window/text/kuvtextformatcollection.h"
#include "window/text/kuvtextoption.h"

#include <gtest/gtest.h>

using namespace Zarvik;

namespace {

// Each call builds a separate format with the same properties in the same order, weight before
// italic. The order matters: equality depends on it, and the tests below compare this format with
// one filled the other way round.
CkuvTextCharFormat boldThenItalic()
{
    CkuvTextCharFormat f;
    f.setFontWeight(1);
    f.setFontItalic(true);
    return f;
}

} // namespace

TEST(TextFormat, PropertiesAndTypedGetters)
{
    CkuvTextFormat f(CkuvTextFormat::CharFormat);
    EXPECT_EQ(0, f.propertyCount());
    f.setProperty(CkuvTextFormat::FontPointSize, CkuvVariant(12.5));
    f.setProperty(CkuvTextFormat::BlockIndent, CkuvVariant(3));
    EXPECT_EQ(0, f.intProperty(CkuvTextFormat::FontPointSize)); // a double is no int
    EXPECT_DOUBLE_EQ(12.5, f.doubleProperty(CkuvTextFormat::FontPointSize));
    EXPECT_EQ(3, f.intProperty(CkuvTextFormat::BlockIndent));
    EXPECT_EQ(KUV::NoBrush, f.brushProperty(CkuvTextFormat::BackgroundBrush).brushType());
    // Setting a null variant removes the property instead of storing it, so only BlockIndent is
    // left to count.
    f.setProperty(CkuvTextFormat::FontPointSize, CkuvVariant());
    EXPECT_FALSE(f.hasProperty(CkuvTextFormat::FontPointSize));
    EXPECT_EQ(1, f.propertyCount());

    // -1 stands for no object index. Setting it takes the property out again, so hasProperty()
    // answers false afterwards.
    EXPECT_EQ(-1, f.objectIndex());
    f.setObjectIndex(4);
    EXPECT_EQ(4, f.objectIndex());
    f.setObjectIndex(-1);
    EXPECT_FALSE(f.hasProperty(CkuvTextFormat::ObjectIndex));

    CkuvVector<CkuvTextLength> widths;
    widths.append(CkuvTextLength(CkuvTextLength::FixedLength, 40));
    widths.append(CkuvTextLength(CkuvTextLength::PercentageLength, 25));
    f.setProperty(CkuvTextFormat::TableColumnWidthConstraints, widths);
    const CkuvVector<CkuvTextLength> back = f.lengthVectorProperty(CkuvTextFormat::TableColumnWidthConstraints);
    ASSERT_EQ(2, back.size());
    EXPECT_EQ(widths.at(1), back.at(1));
    // A percentage length is resolved against the width it is given: 25 percent of 200 is 50.
    EXPECT_DOUBLE_EQ(50.0, back.at(1).value(200));
}

TEST(TextFormat, TravelsInVariants)
{
    const CkuvTextLength length(CkuvTextLength::PercentageLength, 30);
    // The conversion is implicit and keeps the type, so the variant can tell a length from a
    // format.
    const CkuvVariant lv = length;
    EXPECT_EQ(CkuvVariant::TextLength, lv.type());
    EXPECT_EQ(length, kuvVariantToTextLength(lv));
    // A variant of another type gives a default length, and for formats an invalid one. The member
    // functions further down answer in the same way as these free functions.
    EXPECT_EQ(CkuvTextLength(), kuvVariantToTextLength(CkuvVariant(3)));

    CkuvTextCharFormat f = boldThenItalic();
    const CkuvVariant fv = f;
    EXPECT_EQ(CkuvVariant::TextFormat, fv.type());
    EXPECT_TRUE(kuvVariantToTextFormat(fv) == f);
    EXPECT_FALSE(kuvVariantToTextFormat(CkuvVariant(3)).isValid());
    EXPECT_EQ(length, lv.toTextLength());
    EXPECT_TRUE(fv.toTextFormat() == f);
    EXPECT_EQ(CkuvTextLength(), fv.toTextLength());
    EXPECT_FALSE(lv.toTextFormat().isValid());
}

TEST(TextFormat, CopiesShareUntilWritten)
{
    CkuvTextCharFormat a;
    a.setFontItalic(true);
    // The copy goes from the derived type to the base and still shares one record, until the write
    // below gives b a record of its own and leaves a unchanged.
    CkuvTextFormat b = a;
    EXPECT_TRUE(b.isSharedWith(a));
    b.setProperty(CkuvTextFormat::FontItalic, CkuvVariant(false));
    EXPECT_TRUE(a.fontItalic());
    EXPECT_FALSE(b.boolProperty(CkuvTextFormat::FontItalic));
}

TEST(TextFormat, EqualityFollowsPropertyOrder)
{
    CkuvTextCharFormat ab = boldThenItalic();
    CkuvTextCharFormat ba;
    ba.setFontItalic(true);
    ba.setFontWeight(1);
    // The hash ignores the order in which properties were set while equality does not, so equal
    // hashes alone never prove equal formats.
    EXPECT_EQ(ab.hash(), ba.hash());
    EXPECT_FALSE(ab == ba);
    EXPECT_TRUE(ab == boldThenItalic());
    // An empty record equals none; the types must agree.
    CkuvTextFormat empty(CkuvTextFormat::CharFormat);
    CkuvTextFormat emptied(CkuvTextFormat::CharFormat);
    // Adding and removing a property leaves an empty record behind, which must compare equal to a
    // format that never had one.
    emptied.setProperty(1, CkuvVariant(1));
    emptied.clearProperty(1);
    EXPECT_TRUE(empty == emptied);
    EXPECT_FALSE(CkuvTextFormat(CkuvTextFormat::BlockFormat) == empty);
    // Lengths compare by value.
    CkuvTextFrameFormat f1, f2;
    f1.setWidth(30);
    f2.setWidth(30);
    EXPECT_TRUE(f1 == f2);
}

TEST(TextFormat, MergeAndViews)
{
    CkuvTextCharFormat base;
    base.setFontItalic(true);
    CkuvTextCharFormat over;
    over.setFontWeight(1);
    over.setFontItalic(false);
    // Where both formats have a property the merged one wins, even with false; a property the base
    // lacks is added.
    base.merge(over);
    EXPECT_FALSE(base.fontItalic());
    EXPECT_EQ(1, base.fontWeight());
    CkuvTextBlockFormat block;
    block.merge(over); // other type: nothing
    EXPECT_EQ(0, block.propertyCount());
    CkuvTextFormat none(CkuvTextFormat::CharFormat);
    // A format without properties takes over the other's record and shares it instead of copying
    // property by property.
    none.merge(over);
    EXPECT_TRUE(none.isSharedWith(over));

    const CkuvTextFormat generic = over;
    // The view does not convert or check anything: it shares the record and still reports
    // CharFormat.
    EXPECT_TRUE(generic.toBlockFormat().isSharedWith(over));
    EXPECT_EQ(CkuvTextFormat::CharFormat, generic.toBlockFormat().type());
}

TEST(TextFormat, DefaultsOfTheViews)
{
    EXPECT_EQ(1, CkuvTextListFormat().indent());
    EXPECT_EQ(CkuvTextFormat::ImageObject, CkuvTextImageFormat().objectType());
    EXPECT_EQ(CkuvTextFormat::CharFormat, CkuvTextImageFormat().type());
    EXPECT_EQ(CkuvTextFormat::TableCellObject, CkuvTextTableCellFormat().objectType());
    // A default frame format already answers with a border style and a solid border brush, without
    // a setter being called.
    const CkuvTextFrameFormat frame;
    EXPECT_EQ(CkuvTextFormat::FrameFormat, frame.type());
    EXPECT_EQ(10, frame.borderStyle());
    EXPECT_EQ(KUV::SolidBrush, frame.borderBrush().brushType());
    const CkuvTextTableFormat table;
    EXPECT_EQ(CkuvTextFormat::TableObject, table.objectType());
    EXPECT_DOUBLE_EQ(2.0, table.cellSpacing());
    EXPECT_DOUBLE_EQ(1.0, table.border());
    EXPECT_EQ(1, table.columns());
    CkuvTextTableFormat t3;
    // One column is the default and is not stored: the raw property reads 0 while columns() still
    // answers 1.
    t3.setColumns(1);
    EXPECT_EQ(0, t3.intProperty(CkuvTextFormat::TableColumns));
    EXPECT_EQ(1, t3.columns());

    CkuvTextCharFormat cell;
    // Spans answer 1 when the property is missing, so a plain character format counts as a cell of
    // one row.
    EXPECT_EQ(1, cell.tableCellRowSpan());
    cell.setTableCellColumnSpan(3);
    EXPECT_EQ(3, cell.tableCellColumnSpan());
}

TEST(TextFormat, FrameMarginsFallBackToTheOverallMargin)
{
    CkuvTextFrameFormat f;
    // The overall margin serves each side that has no margin of its own. Setting the top to 1
    // later changes the top alone, and the other sides still answer 4.
    f.setProperty(CkuvTextFormat::FrameMargin, CkuvVariant(4.0));
    EXPECT_DOUBLE_EQ(4.0, f.topMargin());
    EXPECT_DOUBLE_EQ(4.0, f.rightMargin());
    f.setTopMargin(1.0);
    EXPECT_DOUBLE_EQ(1.0, f.topMargin());
    EXPECT_DOUBLE_EQ(4.0, f.bottomMargin());
    EXPECT_DOUBLE_EQ(4.0, f.leftMargin());
}

TEST(TextFormat, UnderlineAnchorsAndTabs)
{
    CkuvTextCharFormat f;
    f.setFontUnderline(true);
    EXPECT_TRUE(f.fontUnderline());
    // After this call fontUnderline() answers false, although setFontUnderline(true) came first.
    f.setUnderlineStyle(1);
    EXPECT_FALSE(f.fontUnderline());

    CkuvTextCharFormat a;
    EXPECT_TRUE(a.anchorName().isEmpty());
    // A single name is kept as a list of one, so both getters work whichever setter was used.
    a.setAnchorName(CkuvString::fromStdString("top"));
    EXPECT_EQ(1, a.anchorNames().size());
    CkuvStringList names;
    names.append(CkuvString::fromStdString("one"));
    names.append(CkuvString::fromStdString("two"));
    a.setAnchorNames(names);
    // With several names, anchorName() answers the first.
    EXPECT_EQ("one", a.anchorName().toStdString());

    CkuvTextBlockFormat b;
    EXPECT_TRUE(b.tabPositions().isEmpty());
    CkuvList<CkuvTextOption::Tab> tabs;
    // The type and delimiter given here do not survive in the block format: the tab read back
    // equals one built from the position alone.
    tabs.append(CkuvTextOption::Tab(15.0, 2, CkuvChar('.')));
    b.setTabPositions(tabs);
    ASSERT_EQ(1, b.tabPositions().size());
    EXPECT_EQ(CkuvTextOption::Tab(15.0), b.tabPositions().at(0)); // only the position is kept
    EXPECT_EQ(1, b.alignment());
}

TEST(TextFormat, FontFromProperties)
{
    CkuvTextCharFormat f;
    // With no font property set, the format answers the default font.
    EXPECT_EQ(CkuvFont(), f.font());
    CkuvFont font;
    font.setFontSize(17);
    font.setBold(true);
    f.setFont(font);
    EXPECT_EQ(17, f.font().fontSize());
    EXPECT_TRUE(f.font().bold());
    EXPECT_FALSE(f.font().italic());
    EXPECT_FALSE(f.fontUnderline());
    // font() has been called above, so a font is already held by the format. Writing a font
    // property has to discard it, or the size would still read 17.
    f.setProperty(CkuvTextFormat::FontPixelSize, CkuvVariant(9));
    EXPECT_EQ(9, f.font().fontSize()); // the cached font is rebuilt
}

TEST(TextFormatCollection, InternsEqualFormatsOnce)
{
    CkuvTextFormatCollection c;
    const int i = c.indexForFormat(boldThenItalic());
    // The second call passes a newly built format, so the index is found by comparing values and
    // not by a shared record.
    EXPECT_EQ(i, c.indexForFormat(boldThenItalic()));
    EXPECT_EQ(1, c.numFormats());
    EXPECT_TRUE(c.hasFormatCached(boldThenItalic()));
    // Asking whether a format is known must not add it; the count below is still 1.
    EXPECT_FALSE(c.hasFormatCached(CkuvTextBlockFormat()));
    EXPECT_EQ(1, c.numFormats());
}

// The same properties in another order hash alike but are not equal: the
// second format must be interned, not answered with some other index.
TEST(TextFormatCollection, AHashHitWithoutAnEqualFormatInterns)
{
    CkuvTextFormatCollection c;
    CkuvTextCharFormat ba;
    ba.setFontItalic(true);
    ba.setFontWeight(1);
    const int first = c.indexForFormat(boldThenItalic());
    // The hash is already known from the first format, but no stored format is equal, so a new
    // index is due.
    const int second = c.indexForFormat(ba);
    EXPECT_NE(first, second);
    ASSERT_GE(second, 0);
    EXPECT_TRUE(c.format(second) == ba);
    // Asking again finds the second format under its own index and not the first one with the same
    // hash.
    EXPECT_EQ(second, c.indexForFormat(ba));

    // After the clearing assignment the set keeps stale hashes; interning
    // still works.
    c = CkuvTextFormatCollection();
    EXPECT_EQ(0, c.numFormats());
    EXPECT_EQ(0, c.indexForFormat(ba));
    EXPECT_TRUE(c.format(0) == ba);
}

TEST(TextFormatCollection, InternedCopiesAreTheirOwn)
{
    CkuvTextFormatCollection c;
    // An invalid format may be interned too; its index leads back to an invalid format.
    const int invalid = c.indexForFormat(CkuvTextFormat());
    EXPECT_FALSE(c.format(invalid).isValid());
    EXPECT_FALSE(c.format(-1).isValid());
    // Valid indexes run from 0 to numFormats() - 1. One outside that range, on either side, gives
    // an invalid format.
    EXPECT_FALSE(c.format(c.numFormats()).isValid());

    CkuvTextCharFormat mine;
    mine.setFontItalic(true);
    const int i = c.indexForFormat(mine);
    // The collection holds its own record, so the change to mine below cannot alter the stored
    // format or put it out of step with its hash.
    EXPECT_FALSE(c.format(i).isSharedWith(mine));
    mine.setFontItalic(false);
    EXPECT_TRUE(c.format(i).boolProperty(CkuvTextFormat::FontItalic));
}

TEST(TextFormatCollection, ObjectsAndSharingCopies)
{
    CkuvTextFormatCollection c;
    // An object index leads to a format index, which leads to the format. Here object 0 points to
    // format 0, the list format.
    const int o = c.createObjectIndex(CkuvTextListFormat());
    EXPECT_EQ(0, o);
    EXPECT_EQ(CkuvTextFormat::ListFormat, c.objectFormat(o).type());
    EXPECT_EQ(-1, c.objectFormatIndex(-1));
    EXPECT_FALSE(c.objectFormat(-1).isValid());
    // Points the object at the frame format and leaves the list format stored, which is why going
    // back to format index 0 brings the list format back.
    c.setObjectFormat(o, CkuvTextFrameFormat());
    EXPECT_EQ(CkuvTextFormat::FrameFormat, c.objectFormat(o).type());
    c.setObjectFormatIndex(o, 0);
    EXPECT_EQ(CkuvTextFormat::ListFormat, c.objectFormat(o).type());

    // The copy takes over both the formats and the table of objects.
    const CkuvTextFormatCollection copy(c);
    EXPECT_EQ(c.numFormats(), copy.numFormats());
    EXPECT_EQ(1, copy.numObjects());
}

TEST(TextFormatCollection, SizeAdjustmentAgainstTheDefaultFont)
{
    // Sizes expected for an adjustment over a default size: 1 over 10 gives 12, and 0 leaves 10 as
    // it is. A default size of 0 still gives usable sizes, 18 and 10, so another base takes its
    // place.
    struct Case {
        int adjustment;
        int defaultSize;
        int expected;
    } cases[] = {{1, 10, 12}, {-5, 10, 7}, {9, 10, 24}, {0, 10, 10}, {2, 0, 18}, {-1, 0, 10}};
    for (const Case &k : cases) {
        // A fresh collection per case keeps formats and default fonts of earlier cases out of the
        // result.
        CkuvTextFormatCollection c;
        CkuvFont def;
        def.setFontSize(k.defaultSize);
        c.setDefaultFont(def);
        CkuvTextCharFormat f;
        f.setProperty(CkuvTextFormat::FontSizeAdjustment, CkuvVariant(k.adjustment));
        const int i = c.indexForFormat(f);
        EXPECT_EQ(k.expected, c.format(i).font().fontSize()) << k.adjustment << " over " << k.defaultSize;
    }
}

TEST(TextFormatCollection, DefaultFontFillsWhatFormatsLeaveOpen)
{
    CkuvTextFormatCollection c;
    CkuvTextCharFormat italic;
    italic.setFontItalic(true);
    // The format is interned before the default font is set, yet its font picks up the new size.
    // The property set on the format, italic, is kept over the default.
    const int i = c.indexForFormat(italic);
    CkuvFont def;
    def.setFontSize(21);
    c.setDefaultFont(def);
    const CkuvFont f = c.format(i).font();
    EXPECT_EQ(21, f.fontSize());
    EXPECT_TRUE(f.italic());
}

TEST(TextOption, DefaultsTabsAndCopies)
{
    // The direction belongs to the whole application, so it is saved here and put back before the
    // checks to leave other tests undisturbed.
    const int before = CkuvApplication::layoutDirection();
    CkuvApplication::setLayoutDirection(1);
    // The option reads the application's direction when it is built; restoring the old one
    // afterwards does not change it.
    const CkuvTextOption rtl;
    CkuvApplication::setLayoutDirection(before);
    EXPECT_EQ(1, rtl.textDirection());

    CkuvTextOption o;
    EXPECT_EQ(1, o.alignment());
    EXPECT_EQ(1, o.wrapMode());
    EXPECT_DOUBLE_EQ(-1.0, o.tabStop());
    EXPECT_TRUE(o.tabs().isEmpty());
    // Bit 0x100 lies outside the alignment and is cut off, leaving 0x04.
    EXPECT_EQ(0x04, CkuvTextOption(0x104).alignment()); // high bits are dropped
    const CkuvFlags<KUV::AlignmentFlag> rightBottom = CkuvFlags<KUV::AlignmentFlag>(KUV::AlignRight) | KUV::AlignBottom;
    EXPECT_EQ(KUV::AlignRight | KUV::AlignBottom, CkuvTextOption(rightBottom).alignment());

    CkuvList<double> positions;
    positions.append(10.0);
    positions.append(20.0);
    // Plain positions become tabs of type 0 without a delimiter, and tabArray() turns them back
    // into the same positions.
    o.setTabArray(positions);
    ASSERT_EQ(2, o.tabs().size());
    EXPECT_EQ(0, o.tabs().at(1).type);
    EXPECT_EQ(0, o.tabs().at(1).delimiter.unicode());
    EXPECT_EQ(positions, o.tabArray());

    CkuvTextOption copy(o);
    CkuvList<double> other;
    other.append(5.0);
    // Replacing the tabs of the copy must not reach the original, so the two cannot share one list
    // that is written in place.
    copy.setTabArray(other);
    EXPECT_EQ(positions, o.tabArray());
    // The assignment to itself goes through a reference. The tabs have to survive it, which they
    // would not if the old list were dropped before being copied.
    CkuvTextOption &self = copy;
    copy = self;
    EXPECT_EQ(other, copy.tabArray());
    // Assigning an option without tabs has to clear the old ones.
    copy = CkuvTextOption();
    EXPECT_TRUE(copy.tabs().isEmpty());
}
