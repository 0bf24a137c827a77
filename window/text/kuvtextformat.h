/*
 * Gives text formats one common storage and reads it through classes that differ in the ids they
 * use and the defaults they apply. A setter packs its argument into a variant and calls
 * setProperty; the matching getter asks for the same id through the getter for that variant type,
 * so the two must agree on both. The type member separates blocks, characters, lists and frames,
 * and the ObjectType property marks images, tables and cells among them. Copies share a record
 * until one of them is changed.
 */
#pragma once
// Formats of text runs, blocks, lists, frames, tables and cells: a small
// implicitly shared map from property ids to values, with typed views that
// add defaults and accessors but no data. CkuvTextLength travels in
// properties as a fixed, percentage or variable length.

#include "kernel/kuvglobal.h"
#include "kernel/kuvlist.h"
#include "kernel/kuvmap.h"
#include "kernel/kuvshareddata.h"
#include "kernel/kuvvector.h"
#include "kernel/text/kuvstring.h"
#include "kernel/text/kuvstringlist.h"
#include "kernel/tools/kuvbrush.h"
#include "kernel/tools/kuvfont.h"
#include "kernel/tools/kuvpen.h"
#include "kernel/tools/kuvrgba.h"
#include "kernel/variant/kuvvariant.h"
#include "window/text/kuvtextoption.h"

namespace Zarvik {

// A small value type without ownership. It says how to find a length, and value() works it out
// once the available width is known.
class KUV_EXPORT CkuvTextLength {
public:
    // A percentage is held in hundredths, so half the available width is PercentageLength with 50,
    // not 0.5.
    enum Type { VariableLength = 0, FixedLength = 1, PercentageLength = 2 };

    CkuvTextLength() = default;
    CkuvTextLength(Type type, double value) : m_type(type), m_value(value) {}

    Type type() const { return m_type; }
    // The stored value: the length or the percentage.
    double rawValue() const { return m_value; }
    // The length within an available width: fixed as is, a percentage of
    // it, variable the whole of it.
    double value(double maximumLength) const;

    // Compares the raw values exactly, even for variable lengths, where value() ignores them. Two
    // variable lengths with raw values 0 and 5 are unequal although both fill the available width.
    bool operator==(const CkuvTextLength &o) const { return m_type == o.m_type && m_value == o.m_value; }
    bool operator!=(const CkuvTextLength &o) const { return !(*this == o); }

    // A variant of type 78.
    operator CkuvVariant() const;

private:
    Type m_type = VariableLength;
    double m_value = 0.0;
};

// Declared early because the conversion function below names it as its return type before the
// class is defined.
class CkuvTextFormat;
// The value of a variant of type 78, else a zero variable length.
KUV_EXPORT CkuvTextLength kuvVariantToTextLength(const CkuvVariant &v);
// The value of a variant of type 79, else an invalid format.
KUV_EXPORT CkuvTextFormat kuvVariantToTextFormat(const CkuvVariant &v);

// Only declared here; the definition is in the cpp file. The copy operations and the destructor of
// CkuvTextFormat are defined there too, because handling the shared record needs the complete
// type.
class CkuvTextFormatPrivate;

// The base of the typed formats. They add no data members, so copying one into a plain
// CkuvTextFormat loses nothing, and the matching conversion brings the typed accessors back. None
// of its functions is virtual.
class KUV_EXPORT CkuvTextFormat {
public:
    // There is no value for tables, images or cells: a table is a FrameFormat, an image or a cell
    // a CharFormat, and ObjectType tells them apart. Formats of different types are unequal even
    // with the same properties.
    enum FormatType { InvalidFormat = -1, BlockFormat = 1, CharFormat = 2, ListFormat = 3, FrameFormat = 5 };

    // The numbers enter the hash as key * 65536, so an id below 0x10000 fills the upper half of
    // the 32 bits. Ids also decide, by their range alone, whether a change makes the cached font
    // stale.
    enum Property {
        ObjectIndex = 0x0000,
        ObjectPosition = 0x0800,
        LayoutDirection = 0x0801,
        BackgroundBrush = 0x0820,
        ForegroundBrush = 0x0821,
        // Used by block formats and table formats alike. The block getter reads 0 as left, while
        // the table getter returns the stored 0.
        BlockAlignment = 0x1010,
        BlockTopMargin = 0x1030,
        BlockBottomMargin = 0x1031,
        BlockLeftMargin = 0x1032,
        BlockRightMargin = 0x1033,
        TextIndent = 0x1034,
        TabPositions = 0x1035,
        BlockIndent = 0x1040,
        NonBreakableLines = 0x1050,
        HorizontalRulerWidth = 0x1060,
        FontTypeSetting = 0x1FE0,
        FontSpacing = 0x1FE2,
        FontKey = 0x2000,
        FontPointSize = 0x2001,
        // A step relative to the base font, not a size. It takes effect only in resolveFont;
        // recalcFont passes over it.
        FontSizeAdjustment = 0x2002,
        FontWeight = 0x2003,
        FontItalic = 0x2004,
        FontUnderline = 0x2005,
        FontOverline = 0x2006,
        FontStrikeOut = 0x2007,
        FontFixedPitch = 0x2008,
        FontPixelSize = 0x2009,
        // Lies above LastFontProperty, so changing it keeps the cached font.
        TextVerticalAlignment = 0x2021,
        TextUnderlineStyle = 0x2023,
        IsAnchor = 0x2030,
        AnchorHref = 0x2031,
        AnchorName = 0x2032,
        ObjectType = 0x2F00,
        ListStyle = 0x3000,
        ListIndent = 0x3001,
        FrameBorder = 0x4000,
        FrameMargin = 0x4001,
        FramePadding = 0x4002,
        FrameWidth = 0x4003,
        FrameHeight = 0x4004,
        FrameTopMargin = 0x4005,
        FrameBottomMargin = 0x4006,
        FrameLeftMargin = 0x4007,
        FrameRightMargin = 0x4008,
        FrameBorderBrush = 0x4009,
        FrameBorderStyle = 0x4010,
        TableColumns = 0x4100,
        TableColumnWidthConstraints = 0x4101,
        TableCellSpacing = 0x4102,
        TableCellPadding = 0x4103,
        TableHeaderRowCount = 0x4104,
        // The spans are kept in character formats and read with CkuvTextCharFormat, with a span of
        // 1 stored as 0.
        TableCellRowSpan = 0x4810,
        TableCellColumnSpan = 0x4811,
        TableCellTopPadding = 0x4812,
        TableCellBottomPadding = 0x4813,
        TableCellLeftPadding = 0x4814,
        TableCellRightPadding = 0x4815,
        ImageName = 0x5000,
        FullWidthSelection = 0x6000,
        PageBreakPolicy = 0x7000,
        // Changing any id in this range marks the cached font stale.
        FirstFontProperty = 0x1FE0,
        // Both bounds are inclusive. A new property that recalcFont or resolveFont reads must lie
        // between them, or font() would go on returning the old font after a change.
        LastFontProperty = 0x2009
    };

    // NoObject is 0 so that a format without the property reads as no object, since intProperty
    // falls back to 0.
    enum ObjectTypes { NoObject = 0, ImageObject = 1, TableObject = 2, TableCellObject = 3 };

    CkuvTextFormat();
    // Explicit, so that an int is not taken for a format by accident. The number is stored
    // unchecked.
    explicit CkuvTextFormat(int type);
    CkuvTextFormat(const CkuvTextFormat &other);
    CkuvTextFormat &operator=(const CkuvTextFormat &other);
    ~CkuvTextFormat();

    int type() const { return m_type; }
    // Derived classes hide this with a stricter test. Because it is not virtual, a table format
    // seen through a CkuvTextFormat reference is only checked for not being InvalidFormat.
    bool isValid() const { return m_type != InvalidFormat; }
    bool isBlockFormat() const { return m_type == BlockFormat; }
    bool isCharFormat() const { return m_type == CharFormat; }
    bool isListFormat() const { return m_type == ListFormat; }
    bool isFrameFormat() const { return m_type == FrameFormat; }

    CkuvVariant property(int key) const;
    // These getters cannot tell an absent property from one holding the fallback value or another
    // type. Ask hasProperty where that difference matters.
    bool boolProperty(int key) const;
    int intProperty(int key) const;
    double doubleProperty(int key) const;
    CkuvString stringProperty(int key) const;
    CkuvRgba colorProperty(int key) const;
    CkuvPen penProperty(int key) const;
    CkuvBrush brushProperty(int key) const;
    CkuvTextLength lengthProperty(int key) const;
    CkuvVector<CkuvTextLength> lengthVectorProperty(int key) const;

    bool hasProperty(int key) const;
    // Counts stored entries, including those whose value equals the default: after
    // setObjectType(0) on an empty format it is 1.
    int propertyCount() const;
    // By key; a later entry of a key replaces an earlier one.
    CkuvMap<int, CkuvVariant> properties() const;

    // An invalid value clears the property.
    void setProperty(int key, const CkuvVariant &value);
    // Stores the lengths as a variant list, the form lengthVectorProperty reads. An empty vector
    // is still stored and does not clear the key.
    void setProperty(int key, const CkuvVector<CkuvTextLength> &lengths);
    void clearProperty(int key);

    int objectIndex() const;
    // An index of -1 removes the property, so objectIndex() returns -1 again.
    void setObjectIndex(int index);
    int objectType() const { return intProperty(ObjectType); }
    // Passing NoObject stores a 0 and does not remove the entry, so the format still differs from
    // one that never had the property.
    void setObjectType(int type) { setProperty(ObjectType, CkuvVariant(type)); }

    // Nothing across types; shares other's record when this has none.
    void merge(const CkuvTextFormat &other);

    // Same type and the same properties in the same order.
    bool operator==(const CkuvTextFormat &other) const;
    // Inherits the order rule of operator==: the same properties set in another order count as
    // different.
    bool operator!=(const CkuvTextFormat &other) const { return !(*this == other); }

    // The cached sum hash of the properties (0 without any).
    kuint32 hash() const;
    // Shares the record with other.
    bool isSharedWith(const CkuvTextFormat &other) const { return d == other.d; }

    // A variant of type 79.
    operator CkuvVariant() const;

    // Views sharing this record and keeping its type.
    class CkuvTextBlockFormat toBlockFormat() const;
    // No conversion takes place: the result keeps this format's type, so on a block format
    // isValid() of the character view is false, though its getters still work. The defaults that
    // public constructors set are not added either.
    class CkuvTextCharFormat toCharFormat() const;
    class CkuvTextListFormat toListFormat() const;
    class CkuvTextTableFormat toTableFormat() const;
    class CkuvTextFrameFormat toFrameFormat() const;
    class CkuvTextImageFormat toImageFormat() const;
    class CkuvTextTableCellFormat toTableCellFormat() const;

    // The font the font properties describe; a default font without them.
    CkuvFont font() const;
    // Rebuilds the cached font over base (sizes adjusted by
    // FontSizeAdjustment); the collection does this for what it interns.
    void resolveFont(const CkuvFont &base);

protected:
    // Null until the first property is set. Const access reads the shared record, while non-const
    // access may copy it, so lookups should go through const functions or constData.
    CkuvSharedDataPointer<CkuvTextFormatPrivate> d;
    // Kept outside the record and left out of hash(), so formats of different types can have equal
    // hashes and only operator== separates them.
    int m_type;

private:
    // Gives the collection access to ownRecord, which it can use to get an unshared record before
    // a font is resolved into the cache.
    friend class CkuvTextFormatCollection;
    // A record not shared with any other format (an empty one when none).
    void ownRecord();
};

// The format of a run of characters, and also the base of image and table cell formats, which are
// character formats with an ObjectType.
class KUV_EXPORT CkuvTextCharFormat : public CkuvTextFormat {
public:
    enum UnderlineStyle { NoUnderline = 0, SingleUnderline = 1, DashUnderline = 2, DotLine = 3, WaveUnderline = 6 };
    enum VerticalAlignment { AlignNormal = 0, AlignSuperScript = 1, AlignSubScript = 2, AlignMiddle = 3 };

    CkuvTextCharFormat() : CkuvTextFormat(CharFormat) {}

    void setFont(const CkuvFont &font);
    // Tests only the type, so images and cells pass as well.
    bool isValid() const { return isCharFormat(); }

    // Stored as a double, but the font takes whole sizes: 10.5 is returned by fontPointSize and
    // gives a font of size 10.
    void setFontPointSize(double size) { setProperty(FontPointSize, CkuvVariant(size)); }
    double fontPointSize() const { return doubleProperty(FontPointSize); }
    // The font knows only bold or not: a non-zero weight makes it bold, and 0 leaves it as earlier
    // entries made it.
    void setFontWeight(int weight) { setProperty(FontWeight, CkuvVariant(weight)); }
    int fontWeight() const { return intProperty(FontWeight); }
    void setFontItalic(bool on) { setProperty(FontItalic, CkuvVariant(on)); }
    bool fontItalic() const { return boolProperty(FontItalic); }
    // Does not touch the underline style. While TextUnderlineStyle is present, even as
    // NoUnderline, fontUnderline stays false whatever is set here.
    void setFontUnderline(bool on) { setProperty(FontUnderline, CkuvVariant(on)); }
    // False whenever an underline style is set.
    bool fontUnderline() const;
    void setFontOverline(bool on) { setProperty(FontOverline, CkuvVariant(on)); }
    bool fontOverline() const { return boolProperty(FontOverline); }
    void setFontStrikeOut(bool on) { setProperty(FontStrikeOut, CkuvVariant(on)); }
    bool fontStrikeOut() const { return boolProperty(FontStrikeOut); }
    void setFontFixedPitch(bool on) { setProperty(FontFixedPitch, CkuvVariant(on)); }
    bool fontFixedPitch() const { return boolProperty(FontFixedPitch); }
    // Also writes FontUnderline, so the format has both properties afterwards and a merge carries
    // both over.
    void setUnderlineStyle(int style);
    int underlineStyle() const { return intProperty(TextUnderlineStyle); }
    void setVerticalAlignment(int alignment) { setProperty(TextVerticalAlignment, CkuvVariant(alignment)); }
    int verticalAlignment() const { return intProperty(TextVerticalAlignment); }

    void setForeground(const CkuvBrush &brush) { setProperty(ForegroundBrush, CkuvVariant(brush)); }
    // A brush without a pattern when the property is absent, the same answer as for one that was
    // stored that way.
    CkuvBrush foreground() const { return brushProperty(ForegroundBrush); }
    void setBackground(const CkuvBrush &brush) { setProperty(BackgroundBrush, CkuvVariant(brush)); }
    CkuvBrush background() const { return brushProperty(BackgroundBrush); }

    void setAnchor(bool anchor) { setProperty(IsAnchor, CkuvVariant(anchor)); }
    bool isAnchor() const { return boolProperty(IsAnchor); }
    void setAnchorHref(const CkuvString &href) { setProperty(AnchorHref, CkuvVariant(href)); }
    CkuvString anchorHref() const { return stringProperty(AnchorHref); }
    void setAnchorName(const CkuvString &name) { setProperty(AnchorName, CkuvVariant(name)); }
    // Uses the same key as setAnchorName, so the later call replaces the earlier one. Both getters
    // accept either form: anchorName takes the first of a list, and anchorNames wraps a single
    // string.
    void setAnchorNames(const CkuvStringList &names) { setProperty(AnchorName, CkuvVariant(names)); }
    CkuvString anchorName() const;
    CkuvStringList anchorNames() const;

    // A span of 1 becomes a stored 0, which tableCellRowSpan reads as 1 again; 3 is stored as 3.
    // The entry exists either way and so takes part in equality and merge.
    void setTableCellRowSpan(int span) { setProperty(TableCellRowSpan, span == 1 ? CkuvVariant(0) : CkuvVariant(span)); }
    int tableCellRowSpan() const;
    void setTableCellColumnSpan(int span)
    {
        setProperty(TableCellColumnSpan, span == 1 ? CkuvVariant(0) : CkuvVariant(span));
    }
    int tableCellColumnSpan() const;

protected:
    // Takes over record and type as they are, unchecked. It is protected so that views are made
    // through toCharFormat, which CkuvTextFormat can call as a friend.
    explicit CkuvTextCharFormat(const CkuvTextFormat &fmt) : CkuvTextFormat(fmt) {}
    friend class CkuvTextFormat;
};

// The format of a paragraph. Margins and indents that were not set read as 0.
class KUV_EXPORT CkuvTextBlockFormat : public CkuvTextFormat {
public:
    CkuvTextBlockFormat() : CkuvTextFormat(BlockFormat) {}
    bool isValid() const { return isBlockFormat(); }

    // 0 reads as left.
    int alignment() const;
    void setAlignment(int alignment) { setProperty(BlockAlignment, CkuvVariant(alignment)); }
    void setTopMargin(double m) { setProperty(BlockTopMargin, CkuvVariant(m)); }
    double topMargin() const { return doubleProperty(BlockTopMargin); }
    void setBottomMargin(double m) { setProperty(BlockBottomMargin, CkuvVariant(m)); }
    double bottomMargin() const { return doubleProperty(BlockBottomMargin); }
    void setLeftMargin(double m) { setProperty(BlockLeftMargin, CkuvVariant(m)); }
    double leftMargin() const { return doubleProperty(BlockLeftMargin); }
    void setRightMargin(double m) { setProperty(BlockRightMargin, CkuvVariant(m)); }
    double rightMargin() const { return doubleProperty(BlockRightMargin); }
    void setTextIndent(double i) { setProperty(TextIndent, CkuvVariant(i)); }
    double textIndent() const { return doubleProperty(TextIndent); }
    void setIndent(int level) { setProperty(BlockIndent, CkuvVariant(level)); }
    int indent() const { return intProperty(BlockIndent); }
    void setNonBreakableLines(bool on) { setProperty(NonBreakableLines, CkuvVariant(on)); }
    bool nonBreakableLines() const { return boolProperty(NonBreakableLines); }
    // Has no getter of its own here; the value is read with intProperty(LayoutDirection).
    void setLayoutDirection(int direction) { setProperty(LayoutDirection, CkuvVariant(direction)); }
    void setPageBreakPolicy(int flags) { setProperty(PageBreakPolicy, CkuvVariant(flags)); }
    int pageBreakPolicy() const { return intProperty(PageBreakPolicy); }
    void setBackground(const CkuvBrush &brush) { setProperty(BackgroundBrush, CkuvVariant(brush)); }
    CkuvBrush background() const { return brushProperty(BackgroundBrush); }

    // Only the positions are kept.
    void setTabPositions(const CkuvList<CkuvTextOption::Tab> &tabs);
    // Each tab is built from its stored position alone, so its other settings are those the Tab
    // constructor gives. The list is empty when the property is absent.
    CkuvList<CkuvTextOption::Tab> tabPositions() const;

protected:
    explicit CkuvTextBlockFormat(const CkuvTextFormat &fmt) : CkuvTextFormat(fmt) {}
    friend class CkuvTextFormat;
};

// The format of a list. A new one has an indent of 1, but a view of a record without ListIndent
// reads 0.
class KUV_EXPORT CkuvTextListFormat : public CkuvTextFormat {
public:
    // Bullets (drawn by the document layout) and numbered styles (labelled
    // by the list).
    enum Style {
        ListStyleUndefined = 0,
        ListDisc = -1,
        ListCircle = -2,
        ListSquare = -3,
        ListDecimal = -4,
        ListLowerAlpha = -5,
        ListUpperAlpha = -6
    };

    CkuvTextListFormat();
    bool isValid() const { return isListFormat(); }
    void setStyle(Style style) { setProperty(ListStyle, CkuvVariant(int(style))); }
    // An absent style reads as ListStyleUndefined, which is 0. The stored number is cast without a
    // range check.
    Style style() const { return Style(intProperty(ListStyle)); }
    void setIndent(int indent) { setProperty(ListIndent, CkuvVariant(indent)); }
    int indent() const { return intProperty(ListIndent); }

protected:
    explicit CkuvTextListFormat(const CkuvTextFormat &fmt) : CkuvTextFormat(fmt) {}
    friend class CkuvTextFormat;
};

// A character format for an inline image. The constructor sets only the object type; the name must
// be set separately.
class KUV_EXPORT CkuvTextImageFormat : public CkuvTextCharFormat {
public:
    CkuvTextImageFormat();
    // Needs both marks, since a table also carries an ObjectType and plain text is also a
    // character format.
    bool isValid() const { return isCharFormat() && objectType() == ImageObject; }
    void setName(const CkuvString &name) { setProperty(ImageName, CkuvVariant(name)); }
    CkuvString name() const { return stringProperty(ImageName); }

protected:
    explicit CkuvTextImageFormat(const CkuvTextFormat &fmt) : CkuvTextCharFormat(fmt) {}
    friend class CkuvTextFormat;
};

// A character format for a table cell. Unlike the other views it can be built from a
// CkuvTextFormat directly, because that constructor is public.
class KUV_EXPORT CkuvTextTableCellFormat : public CkuvTextCharFormat {
public:
    CkuvTextTableCellFormat();
    // Shares fmt's record and type.
    explicit CkuvTextTableCellFormat(const CkuvTextFormat &fmt) : CkuvTextCharFormat(fmt) {}
    bool isValid() const { return isCharFormat() && objectType() == TableCellObject; }

    void setTopPadding(double p) { setProperty(TableCellTopPadding, CkuvVariant(p)); }
    double topPadding() const { return doubleProperty(TableCellTopPadding); }
    void setBottomPadding(double p) { setProperty(TableCellBottomPadding, CkuvVariant(p)); }
    double bottomPadding() const { return doubleProperty(TableCellBottomPadding); }
    void setLeftPadding(double p) { setProperty(TableCellLeftPadding, CkuvVariant(p)); }
    double leftPadding() const { return doubleProperty(TableCellLeftPadding); }
    void setRightPadding(double p) { setProperty(TableCellRightPadding, CkuvVariant(p)); }
    double rightPadding() const { return doubleProperty(TableCellRightPadding); }
    // Writes the four sides separately. There is no overall cell padding to fall back on here, so
    // a side that was not set reads as 0.
    void setPadding(double p)
    {
        setTopPadding(p);
        setBottomPadding(p);
        setLeftPadding(p);
        setRightPadding(p);
    }
};

// The format of a frame and the base of the table format. Sizes are CkuvTextLength values, so they
// can depend on the space available.
class KUV_EXPORT CkuvTextFrameFormat : public CkuvTextFormat {
public:
    // Placement of the frame or inline object (ObjectPosition): in the line,
    // or floating at the left or right edge of the flow.
    enum Position { InFlow = 0, FloatLeft = 1, FloatRight = 2 };

    CkuvTextFrameFormat();
    bool isValid() const { return isFrameFormat(); }

    // A new frame format has a border style and brush but no width, so border() is 0 until this is
    // called.
    void setBorder(double width) { setProperty(FrameBorder, CkuvVariant(width)); }
    double border() const { return doubleProperty(FrameBorder); }
    void setBorderBrush(const CkuvBrush &brush) { setProperty(FrameBorderBrush, CkuvVariant(brush)); }
    CkuvBrush borderBrush() const { return brushProperty(FrameBorderBrush); }
    void setBorderStyle(int style) { setProperty(FrameBorderStyle, CkuvVariant(style)); }
    int borderStyle() const { return intProperty(FrameBorderStyle); }
    void setPadding(double p) { setProperty(FramePadding, CkuvVariant(p)); }
    double padding() const { return doubleProperty(FramePadding); }
    // The length turns into a variant through its conversion operator, and lengthProperty reads it
    // back from there.
    void setWidth(const CkuvTextLength &w) { setProperty(FrameWidth, w); }
    void setWidth(double w) { setWidth(CkuvTextLength(CkuvTextLength::FixedLength, w)); }
    // An absent width reads as a variable length, which value() resolves to the whole of the
    // available width.
    CkuvTextLength width() const { return lengthProperty(FrameWidth); }
    void setHeight(const CkuvTextLength &h) { setProperty(FrameHeight, h); }
    void setHeight(double h) { setHeight(CkuvTextLength(CkuvTextLength::FixedLength, h)); }
    CkuvTextLength height() const { return lengthProperty(FrameHeight); }
    void setPosition(int position) { setProperty(ObjectPosition, CkuvVariant(position)); }
    int position() const { return intProperty(ObjectPosition); }
    void setPageBreakPolicy(int flags) { setProperty(PageBreakPolicy, CkuvVariant(flags)); }
    int pageBreakPolicy() const { return intProperty(PageBreakPolicy); }
    void setBackground(const CkuvBrush &brush) { setProperty(BackgroundBrush, CkuvVariant(brush)); }
    CkuvBrush background() const { return brushProperty(BackgroundBrush); }

    // The overall margin and the four side margins.
    void setMargin(double m);
    // The overall value only. It can differ from the sides once one of them has been set on its
    // own, and setting a side does not change it.
    double margin() const { return doubleProperty(FrameMargin); }
    // From this call on the top side no longer follows FrameMargin; a later setMargin overwrites
    // it.
    void setTopMargin(double m) { setProperty(FrameTopMargin, CkuvVariant(m)); }
    void setBottomMargin(double m) { setProperty(FrameBottomMargin, CkuvVariant(m)); }
    void setLeftMargin(double m) { setProperty(FrameLeftMargin, CkuvVariant(m)); }
    void setRightMargin(double m) { setProperty(FrameRightMargin, CkuvVariant(m)); }
    // The side's own margin when set, else the overall margin.
    double topMargin() const;
    double bottomMargin() const;
    double leftMargin() const;
    double rightMargin() const;

protected:
    explicit CkuvTextFrameFormat(const CkuvTextFormat &fmt) : CkuvTextFormat(fmt) {}
    friend class CkuvTextFormat;
};

// A frame format marked as a table by its ObjectType. New ones start with a border of 1 and a cell
// spacing of 2; views made by toTableFormat show only what the record holds.
class KUV_EXPORT CkuvTextTableFormat : public CkuvTextFrameFormat {
public:
    CkuvTextTableFormat();
    bool isValid() const { return isFrameFormat() && objectType() == TableObject; }

    // A count of 1 is stored as 0; 0 or absence reads as 1.
    int columns() const;
    void setColumns(int columns) { setProperty(TableColumns, columns == 1 ? CkuvVariant(0) : CkuvVariant(columns)); }
    // Picks the vector overload of setProperty. The number of constraints is not compared with
    // columns().
    void setColumnWidthConstraints(const CkuvVector<CkuvTextLength> &c) { setProperty(TableColumnWidthConstraints, c); }
    CkuvVector<CkuvTextLength> columnWidthConstraints() const { return lengthVectorProperty(TableColumnWidthConstraints); }
    // Removes the property, while setting an empty vector keeps an entry. Both read back as an
    // empty vector, but the formats compare unequal.
    void clearColumnWidthConstraints() { clearProperty(TableColumnWidthConstraints); }
    void setCellSpacing(double s) { setProperty(TableCellSpacing, CkuvVariant(s)); }
    double cellSpacing() const { return doubleProperty(TableCellSpacing); }
    void setCellPadding(double p) { setProperty(TableCellPadding, CkuvVariant(p)); }
    double cellPadding() const { return doubleProperty(TableCellPadding); }
    void setHeaderRowCount(int count) { setProperty(TableHeaderRowCount, CkuvVariant(count)); }
    int headerRowCount() const { return intProperty(TableHeaderRowCount); }
    void setAlignment(int alignment) { setProperty(BlockAlignment, CkuvVariant(alignment)); }
    // Returns 0 when nothing is set, where the block format would answer 1.
    int alignment() const { return intProperty(BlockAlignment); }

protected:
    explicit CkuvTextTableFormat(const CkuvTextFormat &fmt) : CkuvTextFrameFormat(fmt) {}
    friend class CkuvTextFormat;
};

} // namespace Zarvik

// The conversions to CkuvVariant take their ids from CkuvTypeId for these types, and the functions
// that read them back accept only 78 and 79, so the ids must agree with those numbers.
KUV_DECLARE_TYPE_ID_NAMED(Zarvik::CkuvTextLength, "CkuvTextLength")
KUV_DECLARE_TYPE_ID_NAMED(Zarvik::CkuvTextFormat, "CkuvTextFormat")
