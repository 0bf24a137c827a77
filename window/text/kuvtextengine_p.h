#pragma once
// The working object behind a text layout: the text of one paragraph, its
// font, option and extra format ranges, the items of one script or format,
// one attribute byte per character, per-character advances and the lines
// laid out so far. Items, attributes and advances are computed lazily and
// dropped by freeMemory; the lines stay. GUI thread.

#include "kernel/kuvvector.h"
#include "kernel/text/kuvstring.h"
#include "kernel/tools/kuvfont.h"
#include "kernel/tools/kuvpoint.h"
#include "window/text/kuvtextformat.h"
#include "window/text/kuvtextoption.h"

#include <vector>

namespace Zarvik {

class CkuvTextEngine;

// Where a layout made for a document block reads its text: the block side
// implements it and must outlive the layout. Read when the layout itemizes.
class KUV_EXPORT CkuvTextLayoutSource {
public:
    virtual ~CkuvTextLayoutSource();
    virtual CkuvString layoutText() const = 0;
};

// A character range with a format; the font, colours, underline and
// background of the format apply to its characters.
struct CkuvTextFormatRange {
    int start = 0;
    int length = 0;
    CkuvTextCharFormat format;
};

struct CkuvScriptItem {
    enum Flags { Ordinary = 0, TabItem = 3, ObjectItem = 4 };
    int position = 0;
    unsigned script : 7;
    unsigned embeddingLevel : 6;
    unsigned flags : 3;
    int descent = -1;
    int ascent = -1;
    int width = -1;
    // 0 until shaped; then the number of characters.
    int glyphCount = 0;
    // Index into the engine's item formats (0: the layout's own).
    int format = 0;

    CkuvScriptItem() : script(0), embeddingLevel(0), flags(0) {}
};

struct CkuvScriptLine {
    int descent = 0;
    int ascent = 0;
    int x = 0;
    int y = 0;
    // 8388607: unbounded.
    int width = 0;
    // Sum of the widths of its characters, trailing white space included.
    int advance = 0;
    int start = 0;
    // -1: created but not laid out.
    signed length : 30;

    CkuvScriptLine() : length(0) {}
    void setDefaultHeight(const CkuvTextEngine *engine);
    CkuvScriptLine &operator+=(const CkuvScriptLine &other);
};

// Character attribute bits.
enum CkuvCharAttribute {
    CharBreakBefore = 1,
    CharIsSpace = 2,
    CharCursorStop = 4,
    CharLineSeparator = 8
};

class KUV_EXPORT CkuvTextEngine {
public:
    static constexpr int unboundedWidth = 0x7fffff;
    // A line counts as full once its text comes this close to its width;
    // text of natural width w keeps to one line at a width of w + this + 1.
    static constexpr int lineBreakMargin = 7;

    struct LayoutData {
        CkuvVector<CkuvScriptItem> items;
        // One byte per character of string.
        std::vector<unsigned char> attributes;
        // Advance of each character; -1 while unmeasured (and for a tab whose
        // width depends on where its line puts it).
        std::vector<double> advances;
        // Positions of the tab characters, in order.
        std::vector<int> tabs;
        bool lineCreationOpen = false;
        bool attributesReady = false;
        CkuvString string;
    };

    CkuvTextEngine();
    CkuvTextEngine(const CkuvString &text, const CkuvFont &font);
    ~CkuvTextEngine();
    CkuvTextEngine(const CkuvTextEngine &) = delete;
    CkuvTextEngine &operator=(const CkuvTextEngine &) = delete;

    void validate();
    void itemize();
    // Null before itemize; else one byte per character.
    const unsigned char *attributes();
    // The item holding pos, searching after first; -1 outside the text.
    int findItem(int pos, int first = 0) const;
    void shapeText(int item);
    void shape(int item) { shapeText(item); }
    bool atWordSeparator(int pos) const;
    void justify(const CkuvScriptLine &) {}
    void freeMemory();
    void invalidate();

    // The characters laid out: the source's or text.
    const CkuvString &layoutString() const { return layoutData->string; }
    int length() const { return layoutData ? layoutData->string.size() : 0; }
    // Width of a character as line breaking counts it (a non-spacing mark 0;
    // a tab by its place in the line that starts at lineStart).
    int charWidth(int pos, int lineStart);
    // Advance of count characters from pos (the line starting at lineStart),
    // unrounded: where the painter puts the next glyph.
    double advanceOf(int pos, int count, int lineStart);
    // Index of the line holding pos (the last line for the end), or -1.
    int lineIndexFor(int pos) const;
    // Font and format of an item.
    const CkuvFont &itemFont(int item) const;
    const CkuvTextCharFormat &itemFormat(int item) const;
    // Lays out line i with at most columnLimit characters.
    void layoutLine(int i, int columnLimit);
    // x of the line's text relative to the line (alignment).
    int alignmentOffset(const CkuvScriptLine &line) const;
    // Width of a tab x pixels into its line.
    int tabWidth(int x) const;

    CkuvVector<CkuvScriptLine> lineList;
    CkuvString text;
    CkuvFont font;
    const CkuvTextLayoutSource *source = nullptr;
    CkuvTextOption option;
    CkuvVector<CkuvTextFormatRange> formats;
    int minimumWidth = 0;
    int maximumWidth = 0;
    CkuvPointF position;
    LayoutData *layoutData = nullptr;
    bool cacheEnabled = false;

private:
    void computeAttributes();
    void measure(int item);
    void resolveTabs(int upTo, int lineStart);
    void buildItemFormats();

    // Item formats, index 0 the layout's own font; rebuilt with the items.
    std::vector<CkuvTextCharFormat> m_itemFormats;
    std::vector<CkuvFont> m_itemFonts;
};

} // namespace Zarvik
