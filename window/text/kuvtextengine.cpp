/*
 * Splits a text into items of one format and script, marks where the cursor may stop and lines may
 * break, measures characters and fills lines one at a time. The work is lazy and shares one
 * LayoutData: validate() takes the text, itemize() cuts the items, attributes() flags the
 * characters, and charWidth() and shapeText() measure an item when it is first needed.
 * layoutLine() drives these steps for a line whose start and width are already set. Results stay
 * cached until freeMemory() or invalidate() drops them, so a changed text, font or format shows
 * only after that.
 */
#include "window/text/kuvtextengine_p.h"

#include "kernel/text/kuvtextunicodetables.h"
#include "window/kuvapplication.h"
#include "window/text/kuvfontmetrics.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace Zarvik {

namespace {

const kuint16 lineSeparator = 0x2028;
const kuint16 objectReplacement = 0xfffc;
const kuint16 tabCharacter = 0x0009;

// Line-break pair table: row the class before, column the class after
// (OP CL QU GL NS EX SY IS PR PO NU AL ID IN HY BA BB B2 ZW CM); 0 allows a
// break, 1 and 2 do not.
const unsigned char breakTable[20][20] = {
    {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}, // OP
    {0, 2, 1, 2, 2, 2, 2, 2, 1, 1, 0, 1, 0, 0, 1, 1, 2, 2, 2, 2}, // CL
    {2, 2, 1, 2, 1, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2}, // QU
    {1, 2, 1, 2, 1, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2}, // GL
    {0, 2, 1, 2, 1, 2, 2, 2, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 2, 1}, // NS
    {0, 2, 1, 2, 1, 2, 2, 2, 0, 1, 1, 1, 0, 0, 1, 1, 0, 0, 2, 1}, // EX
    {1, 2, 1, 2, 1, 2, 2, 2, 1, 1, 1, 1, 0, 0, 1, 1, 0, 0, 2, 1}, // SY
    {0, 2, 1, 2, 1, 2, 2, 2, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 2, 1}, // IS
    {1, 2, 1, 2, 1, 2, 2, 2, 1, 1, 1, 1, 1, 0, 1, 1, 0, 0, 2, 2}, // PR
    {1, 2, 1, 2, 1, 2, 2, 2, 1, 1, 1, 1, 0, 0, 1, 1, 0, 0, 2, 1}, // PO
    {0, 2, 1, 2, 1, 2, 2, 2, 1, 1, 1, 1, 0, 1, 1, 1, 0, 0, 2, 2}, // NU
    {1, 2, 1, 2, 1, 2, 2, 2, 1, 1, 1, 1, 0, 1, 1, 1, 0, 0, 2, 2}, // AL
    {0, 2, 1, 2, 1, 2, 2, 2, 0, 1, 0, 0, 0, 1, 1, 1, 0, 0, 2, 1}, // ID
    {0, 2, 1, 2, 1, 2, 2, 2, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 2, 1}, // IN
    {1, 2, 1, 2, 1, 2, 2, 2, 1, 1, 1, 0, 0, 0, 1, 1, 0, 0, 2, 1}, // HY: a letter after it may start a line ('ab-|cd')
    {0, 2, 1, 2, 1, 2, 2, 2, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 2, 1}, // BA
    {1, 2, 1, 2, 1, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 1}, // BB
    {0, 2, 1, 2, 1, 2, 2, 2, 0, 0, 0, 0, 0, 0, 1, 1, 0, 2, 2, 1}, // B2
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 1}, // ZW
    {0, 2, 1, 2, 1, 2, 2, 2, 0, 1, 0, 0, 0, 1, 1, 1, 0, 0, 2, 2}, // CM
};

// These numbers are column indexes of breakTable and must change with it. CM is the last class
// with a row; SA is the first without one.
const int classID = 12;
const int classCM = 19;
const int classSA = 20;
const int classSP = 26;

// Classes from SA upward have no row or column in the 20 by 20 table, so they are looked up as ID;
// without this the index would run past the table.
int tableClass(int c) { return c >= classSA ? classID : c; }

// Category, line-break class and script of a character, Latin-1 from a
// table (most text of the panel), the rest from the Unicode tables.
struct CharInfo {
    unsigned char category;
    unsigned char breakClass;
    unsigned char script;
};

struct Latin1Table {
    CharInfo info[256];
    Latin1Table()
    {
        for (kuint16 u = 0; u < 256; ++u)
            info[u] = {static_cast<unsigned char>(CkuvTextUnicodeTables::category(u)),
                       static_cast<unsigned char>(CkuvTextUnicodeTables::lineBreakClass(u)),
                       static_cast<unsigned char>(CkuvTextUnicodeTables::script(CkuvChar(u)))};
    }
};

const CharInfo *latin1Info()
{
    // Built on the first call and then shared by every engine, so the returned pointer stays valid
    // between calls.
    static const Latin1Table table;
    return table.info;
}

// A space is not in this set, so atWordSeparator() answers false for it.
bool isWordSeparator(kuint16 c)
{
    switch (c) {
    case '.': case ',': case ':': case ';': case '-': case '<': case '>':
    case '[': case ']': case '(': case ')': case '{': case '}':
        return true;
    default:
        return false;
    }
}

// Tells itemize() whether a merged format needs a font of its own; both ends of the property range
// count.
bool hasFontProperty(const CkuvTextFormat &f)
{
    for (int key = CkuvTextFormat::FirstFontProperty; key <= CkuvTextFormat::LastFontProperty; ++key)
        if (f.hasProperty(key))
            return true;
    return false;
}

} // namespace

CkuvTextLayoutSource::~CkuvTextLayoutSource() = default;

void CkuvScriptLine::setDefaultHeight(const CkuvTextEngine *engine)
{
    // Only raises the heights, so a line that already holds something taller keeps its own.
    const CkuvFontMetrics fm(engine->font);
    ascent = std::max(ascent, fm.ascent());
    descent = std::max(descent, fm.descent());
}

// Heights take the larger value while length and advance add up; start and width stay those of the
// left line, so the other one should continue it.
CkuvScriptLine &CkuvScriptLine::operator+=(const CkuvScriptLine &other)
{
    ascent = std::max(ascent, other.ascent);
    descent = std::max(descent, other.descent);
    length += other.length;
    advance += other.advance;
    return *this;
}

CkuvTextEngine::CkuvTextEngine() : font(CkuvApplication::font()) {}

CkuvTextEngine::CkuvTextEngine(const CkuvString &t, const CkuvFont &f) : text(t), font(f) {}

CkuvTextEngine::~CkuvTextEngine() { freeMemory(); }

// Takes the string once, from the source if there is one, else from the engine's own text.
// Positions in items, attributes and advances all index this copy, not the current text.
void CkuvTextEngine::validate()
{
    if (layoutData)
        return;
    layoutData = new LayoutData;
    layoutData->string = source ? source->layoutText() : text;
}

// Entry 0 stands for characters without a format; itemize() numbers the merged formats from 1, and
// the two vectors must stay the same length.
void CkuvTextEngine::buildItemFormats()
{
    m_itemFormats.assign(1, CkuvTextCharFormat());
    m_itemFonts.assign(1, font);
}

// Items break at line separators, objects and tabs (one character each), at
// script changes and at the edges of format ranges; everything is laid out
// left to right.
void CkuvTextEngine::itemize()
{
    validate();
    LayoutData *ld = layoutData;
    // Items that exist are kept as they are. An empty string gets no items, so callers must not
    // count on a first one.
    if (!ld->items.isEmpty() || ld->string.isEmpty())
        return;
    buildItemFormats();
    const int n = ld->string.size();
    const CkuvChar *s = ld->string.unicode();

    // The format of each character: the ranges that cover it merged in order.
    std::vector<int> formatOf;
    if (!formats.isEmpty()) {
        formatOf.assign(std::size_t(n), 0);
        std::vector<int> edges{0, n};
        for (int r = 0; r < formats.size(); ++r) {
            const CkuvTextFormatRange &fr = formats.at(r);
            // The range is clipped to the text, and its end is computed in 64 bits so that a huge
            // length cannot overflow. A start of -3 with length 5 covers characters 0 and 1.
            const kint64 from = std::max(0, fr.start);
            const kint64 to = std::min(kint64(n), kint64(fr.start) + std::max(0, fr.length));
            if (from < to) {
                edges.push_back(int(from));
                edges.push_back(int(to));
            }
        }
        std::sort(edges.begin(), edges.end());
        edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
        // Between two neighbouring edges the set of covering ranges cannot change, so testing the
        // first character is enough. With 10 characters and ranges 2 to 6 and 4 to 8, the edges
        // are 0, 2, 4, 6, 8, 10, and the stretch from 4 to 6 merges both formats.
        for (std::size_t e = 0; e + 1 < edges.size(); ++e) {
            const int from = edges[e];
            CkuvTextCharFormat merged;
            bool any = false;
            for (int r = 0; r < formats.size(); ++r) {
                const CkuvTextFormatRange &fr = formats.at(r);
                if (fr.length > 0 && fr.start <= from && kint64(from) < kint64(fr.start) + fr.length) {
                    CkuvTextCharFormat f = fr.format;
                    if (!any)
                        merged = f;
                    else
                        merged.merge(f);
                    any = true;
                }
            }
            int index = 0;
            if (any) {
                // Equal merged formats share one index. Items are split by comparing indexes, so
                // two neighbouring ranges with the same format do not cut the item between them.
                index = -1;
                for (std::size_t k = 1; k < m_itemFormats.size() && index < 0; ++k)
                    if (m_itemFormats[k] == merged)
                        index = int(k);
                if (index < 0) {
                    CkuvFont f = font;
                    // Without a font property the engine's font serves unchanged. A resolved font
                    // still gets the engine font's colour, whatever the format brought with it.
                    if (hasFontProperty(merged)) {
                        CkuvTextFormat resolved = merged;
                        resolved.resolveFont(font);
                        f = resolved.font();
                        f.setColor(font.color());
                    }
                    m_itemFormats.push_back(merged);
                    m_itemFonts.push_back(f);
                    index = int(m_itemFormats.size()) - 1;
                }
            }
            std::fill(formatOf.begin() + from, formatOf.begin() + edges[e + 1], index);
        }
    }

    const CharInfo *latin1 = latin1Info();
    bool open = false; // an item is open that further characters may join
    int currentScript = 0;
    for (int i = 0; i < n; ++i) {
        const kuint16 c = s[i].unicode();
        const int format = formatOf.empty() ? 0 : formatOf[std::size_t(i)];
        CkuvScriptItem item;
        item.position = i;
        item.format = format;
        // Collected in ascending order, which the binary search in layoutLine() relies on.
        if (c == tabCharacter)
            ld->tabs.push_back(i);
        // Separators and objects share the ObjectItem flag, so later code tells them apart by the
        // character. Closing the item makes the next character start a new one even if format and
        // script are the same.
        if (c == lineSeparator || c == objectReplacement || c == tabCharacter) {
            item.flags = c == tabCharacter ? CkuvScriptItem::TabItem : CkuvScriptItem::ObjectItem;
            ld->items.append(item);
            open = false;
            continue;
        }
        const int script = c < 256 ? int(latin1[c].script) : int(CkuvTextUnicodeTables::script(s[i]));
        const bool formatChange = open && format != ld->items.last().format;
        // An Inherited character, such as a combining mark, joins the open item whatever its
        // script, so a letter and its mark are measured together unless the format changes between
        // them.
        if (open && !formatChange && (script == currentScript || script == CkuvTextUnicodeTables::Inherited))
            continue;
        item.script = script == CkuvTextUnicodeTables::Inherited ? 0 : unsigned(script);
        // When only the format changed, an item that begins with an Inherited character keeps the
        // previous script as current, so following characters of that script still join it. With
        // no item open there is nothing to inherit, and the script falls back to 0.
        currentScript = script == CkuvTextUnicodeTables::Inherited ? currentScript : script;
        if (!open && script == CkuvTextUnicodeTables::Inherited)
            currentScript = 0;
        ld->items.append(item);
        open = true;
    }
}

// Works in two passes: the first sets spaces, cursor stops and separators for each character, the
// second adds break opportunities and reads the cursor stops of the first.
void CkuvTextEngine::computeAttributes()
{
    LayoutData *ld = layoutData;
    const int n = ld->string.size();
    ld->attributes.assign(std::size_t(n), 0);
    const CkuvChar *s = ld->string.unicode();
    const CharInfo *latin1 = latin1Info();
    const int itemCount = ld->items.size();
    for (int it = 0; it < itemCount; ++it) {
        const int end = it + 1 < itemCount ? ld->items.at(it + 1).position : n;
        for (int i = ld->items.at(it).position; i < end; ++i) {
            const kuint16 c = s[i].unicode();
            unsigned char a = 0;
            switch (c < 256 ? int(latin1[c].category) : int(CkuvTextUnicodeTables::category(c))) {
            case CkuvChar::Separator_Space:
                // A no-break space is a cursor stop but gets no space flag, so layoutLine() does
                // not end a segment after it as it does after other spaces.
                a = (c != 0x00a0 ? CharIsSpace : 0) | CharCursorStop;
                break;
            case CkuvChar::Mark_NonSpacing:
                break;
            case CkuvChar::Other_Surrogate:
                // Only the first half of a surrogate pair is a cursor stop; the second half gets
                // none, so neither the cursor nor a break can split the pair.
                if (s[i].isHighSurrogate() && i + 1 < end && s[i + 1].isLowSurrogate())
                    a = CharCursorStop;
                break;
            default:
                a = CharCursorStop;
                break;
            }
            if (c == lineSeparator)
                a |= CharLineSeparator;
            ld->attributes[std::size_t(i)] = a;
        }
    }
    if (n > 0) {
        auto breakClass = [latin1](kuint16 c) {
            return c < 256 ? int(latin1[c].breakClass) : int(CkuvTextUnicodeTables::lineBreakClass(c));
        };
        int current = breakClass(s[0].unicode());
        // Marks, spaces and classes without a row have nothing before them at the start of the
        // text, so they begin as ID.
        if (current > 18)
            current = classID;
        for (int i = 1; i < n; ++i) {
            const int next = breakClass(s[i].unicode());
            unsigned char &a = ld->attributes[std::size_t(i)];
            // Spaces and marks get no break before them and leave the class before them in force.
            // In 'a b' the pair seen at 'b' is still letter and letter, which forbids a break; the
            // chance to wrap there comes from the space flag instead.
            if (next == classCM || next == classSP)
                continue;
            // Both would be looked up as ID, and that pair allows a break, so a run of SA
            // characters would otherwise break between any two.
            if (current == classSA && next == classSA)
                continue;
            // A character the cursor cannot stop at may not start a line, but it still counts as
            // the class before the next one.
            if (!(a & CharCursorStop)) {
                current = next;
                continue;
            }
            // For example a hyphen followed by a letter gives 0 and a break, while a hyphen
            // followed by a digit gives 1 and holds '3-5' together.
            if (breakTable[tableClass(current)][tableClass(next)] == 0)
                a |= CharBreakBefore;
            current = next;
        }
    }
    ld->attributesReady = true;
}

// The items must exist first because the flags are computed item by item. The array holds one
// entry per character with none after the last, and it lives as long as layoutData.
const unsigned char *CkuvTextEngine::attributes()
{
    itemize();
    if (!layoutData->attributesReady)
        computeAttributes();
    return layoutData->attributes.data();
}

// Binary search for the last item that starts at or before pos. With items at 0, 3 and 4, position
// 3 gives index 1. A pos outside the text gives -1; first must not lie beyond the item sought.
int CkuvTextEngine::findItem(int pos, int first) const
{
    if (!layoutData || pos < 0 || first < 0 || pos >= layoutData->string.size())
        return -1;
    const CkuvVector<CkuvScriptItem> &items = layoutData->items;
    int lo = first + 1;
    int hi = items.size() - 1;
    int found = first;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        if (items.at(mid).position <= pos) {
            found = mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    return found;
}

// Advances of an item's characters, the item measured as one run. A tab in
// left-aligned text stays unmeasured: its width comes from its place.
void CkuvTextEngine::measure(int item)
{
    LayoutData *ld = layoutData;
    const CkuvScriptItem &it = ld->items.at(item);
    const int n = ld->string.size();
    // A negative advance means not measured yet, and charWidth(), shapeText() and resolveTabs()
    // test for it.
    if (ld->advances.size() != std::size_t(n))
        ld->advances.assign(std::size_t(n), -1.0);
    const int end = item + 1 < ld->items.size() ? ld->items.at(item + 1).position : n;
    if (it.flags == CkuvScriptItem::TabItem && (option.alignment() & 1))
        return;
    const CkuvFontMetrics fm(itemFont(item));
    fm.advances(ld->string, it.position, end - it.position, ld->advances.data() + it.position);
}

// Fills in the item's height, width and glyphCount. A glyphCount of 0 is how callers recognise an
// item not yet shaped, and here it becomes the number of characters.
void CkuvTextEngine::shapeText(int item)
{
    KUV_ASSERT_X(layoutData && item < layoutData->items.size(), "CkuvTextEngine::shapeText",
                 "item < layoutData->items.size()");
    LayoutData *ld = layoutData;
    const CkuvFontMetrics fm(itemFont(item));
    CkuvScriptItem &it = ld->items[item];
    it.ascent = fm.ascent();
    it.descent = fm.descent();
    const int end = item + 1 < ld->items.size() ? ld->items.at(item + 1).position : ld->string.size();
    // Checking the first character is enough, since measure() fills a whole item at once.
    if (ld->advances.size() != std::size_t(ld->string.size()) || ld->advances[std::size_t(it.position)] < 0)
        measure(item);
    int width = 0;
    // Each advance is rounded by itself, as charWidth() does, so that item and line widths agree:
    // two advances of 6.5 give 14, not 13. A tab still unmeasured counts 0.
    for (int i = it.position; i < end; ++i)
        width += ld->advances[std::size_t(i)] < 0 ? 0 : int(std::floor(ld->advances[std::size_t(i)] + 0.5));
    it.width = width;
    it.glyphCount = end - it.position;
}

bool CkuvTextEngine::atWordSeparator(int pos) const
{
    if (!layoutData || pos < 0 || pos >= layoutData->string.size())
        return false;
    return isWordSeparator(layoutData->string.at(pos).unicode());
}

// Drops the cached analysis but keeps the lines; the null pointer lets validate() start afresh.
void CkuvTextEngine::freeMemory()
{
    delete layoutData;
    layoutData = nullptr;
}

void CkuvTextEngine::invalidate()
{
    freeMemory();
    if (!lineList.isEmpty() || lineList.capacity())
        lineList.clear();
    // layoutLine() accumulates both values over the lines, so they must start from 0 before a new
    // layout.
    minimumWidth = 0;
    maximumWidth = 0;
}

// Falls back to the engine's font for format 0 and while there is no layout data. The reference
// may point into a vector that the next itemizing refills, so it should not be kept.
const CkuvFont &CkuvTextEngine::itemFont(int item) const
{
    const int f = layoutData ? layoutData->items.at(item).format : 0;
    return f > 0 && std::size_t(f) < m_itemFonts.size() ? m_itemFonts[std::size_t(f)] : font;
}

const CkuvTextCharFormat &CkuvTextEngine::itemFormat(int item) const
{
    static const CkuvTextCharFormat none;
    const int f = layoutData ? layoutData->items.at(item).format : 0;
    return f > 0 && std::size_t(f) < m_itemFormats.size() ? m_itemFormats[std::size_t(f)] : none;
}

// Distance from x to the next stop. The first listed stop beyond x wins, so the list is expected
// in ascending order: stops 40 and 100 with x at 50 give 50. Past the listed stops, multiples of
// the default distance apply.
int CkuvTextEngine::tabWidth(int x) const
{
    const CkuvList<double> stops = option.tabArray();
    for (int i = 0; i < stops.size(); ++i)
        if (stops.at(i) > x)
            return int(stops.at(i)) - x;
    const double distance = option.tabStop();
    if (distance >= 1.0) {
        // At distance 80, x at 100 gives 60, and x at 80 gives a full 80, so a tab standing on a
        // stop moves to the next one. Distances below 1 are kept out because they would divide by
        // zero.
        const int d = int(distance);
        return d - x % d;
    }
    return 0;
}

// Gives every left-aligned tab up to and including upTo its width, walking
// its line from lineStart so that earlier tabs are placed first.
void CkuvTextEngine::resolveTabs(int upTo, int lineStart)
{
    LayoutData *ld = layoutData;
    int x = 0;
    // With a stop distance of 80 and 30 pixels of text, the first tab becomes 50 wide and a second
    // one directly after it 80. The advances array must already have its full size.
    for (int k = std::max(0, lineStart); k <= upTo; ++k) {
        double &a = ld->advances[std::size_t(k)];
        if (a < 0) {
            const int item = findItem(k);
            if (ld->items.at(item).flags == CkuvScriptItem::TabItem && (option.alignment() & 1))
                a = tabWidth(x);
            else
                measure(item);
        }
        x += int(std::floor(a + 0.5));
    }
}

// Marks already measure 0 (the metrics give them no advance).
int CkuvTextEngine::charWidth(int pos, int lineStart)
{
    LayoutData *ld = layoutData;
    if (ld->advances.size() != std::size_t(ld->string.size()))
        ld->advances.assign(std::size_t(ld->string.size()), -1.0);
    double a = ld->advances[std::size_t(pos)];
    if (a < 0) {
        const int item = findItem(pos);
        if (ld->items.at(item).flags == CkuvScriptItem::TabItem && (option.alignment() & 1))
            resolveTabs(pos, lineStart);
        else
            measure(item);
        a = ld->advances[std::size_t(pos)];
    }
    return int(std::floor(a + 0.5));
}

// A separator takes no room and an object the width its item was given, as
// in line breaking.
double CkuvTextEngine::advanceOf(int pos, int count, int lineStart)
{
    double sum = 0;
    for (int k = pos; k < pos + count; ++k) {
        const kuint16 c = layoutData->string.at(k).unicode();
        if (c == lineSeparator)
            continue;
        if (c == objectReplacement) {
            const int item = findItem(k);
            if (layoutData->items.at(item).glyphCount == 0)
                shapeText(item);
            sum += layoutData->items.at(item).width;
            continue;
        }
        // Called only to make sure the advance is filled in; the rounded result is not used.
        charWidth(k, lineStart);
        sum += layoutData->advances[std::size_t(k)];
    }
    return sum;
}

// A position that no line contains, such as the end of the text, yields the last line; -1 means
// there are no lines.
int CkuvTextEngine::lineIndexFor(int pos) const
{
    for (int i = 0; i < lineList.size(); ++i) {
        const CkuvScriptLine &l = lineList.at(i);
        if (pos >= l.start && pos < l.start + std::max(0, int(l.length)))
            return i;
    }
    return lineList.isEmpty() ? -1 : lineList.size() - 1;
}

// Room left before the text of a line. With width 200 and advance 150, the first case gives 50 and
// the centred one 25. A line wider than its width gives a negative offset.
int CkuvTextEngine::alignmentOffset(const CkuvScriptLine &line) const
{
    const int a = option.alignment();
    if (((a & 8) && option.textDirection() == 1) || (a & 2))
        return line.width - line.advance;
    if (a & 4)
        return (line.width - line.advance) / 2;
    return 0;
}

namespace {

// Measurements of the characters read but not yet accepted into the line.
struct Segment {
    int ascent = 0;
    int descent = 0;
    int advance = 0;
    int length = 0;
};

} // namespace

// Characters collect in a pending segment until a break opportunity offers
// it to the line; a segment that does not fit ends the line. A segment ends
// after a space, before a character that may start a line (its break
// opportunity), and in wrap mode 3 after any cursor stop.
void CkuvTextEngine::layoutLine(int lineIndex, int columnLimit)
{
    itemize();
    const unsigned char *attrs = attributes();
    LayoutData *ld = layoutData;
    // Works on a copy that is stored back at the end; start and width must have been set
    // beforehand, and the rest is computed anew.
    CkuvScriptLine line = lineList.at(lineIndex);
    line.advance = 0;
    line.length = 0;
    line.ascent = 0;
    line.descent = 0;
    const int n = ld->string.size();
    const int wrap = option.wrapMode();
    // Tabs measured before from another line start get their width again.
    if (!ld->advances.empty() && (option.alignment() & 1))
        for (auto t = std::lower_bound(ld->tabs.begin(), ld->tabs.end(), line.start); t != ld->tabs.end(); ++t)
            ld->advances[std::size_t(*t)] = -1.0;

    Segment pending;
    int widest = 0;
    int charCount = 0;
    bool hadBreakPoint = false;
    // Holds only until the line has a regular break opportunity. A long word after a space
    // therefore moves to the next line whole, and is cut between characters only where it begins a
    // line.
    bool anyStopBreaks = wrap == CkuvTextOption::WrapAnywhere;
    bool inWhitespace = false;

    auto join = [&]() {
        line.ascent = std::max(line.ascent, pending.ascent);
        line.descent = std::max(line.descent, pending.descent);
        line.length += pending.length;
        line.advance += pending.advance;
        pending = Segment();
    };
    // True when the line is full (the segment then stays out).
    auto offer = [&]() {
        // The first segment is taken whatever its width, so that a line makes progress. An exact
        // fit counts as fitting: at width 100 a line of 60 accepts a segment of 40 but not one of
        // 41.
        const bool full = line.length > 0 && wrap != CkuvTextOption::ManualWrap &&
                          (charCount > columnLimit || kint64(line.advance) + pending.advance > line.width);
        if (!full)
            join();
        return full;
    };

    // Must come before findItem(), which has no item to give for such a position. The line stays
    // empty but gets the height of the engine's font.
    if (ld->items.isEmpty() || line.start >= n) {
        line.setDefaultHeight(this);
    } else {
        const CkuvFontMetrics defaults(font);
        for (int item = findItem(line.start); item < ld->items.size(); ++item) {
            if (ld->items.at(item).glyphCount == 0)
                shapeText(item);
            const CkuvScriptItem &it = ld->items.at(item);
            const int end = item + 1 < ld->items.size() ? ld->items.at(item + 1).position : n;
            int pos = std::max(line.start, it.position);
            // The height goes to the segment, not the line, so a taller font whose text moves to
            // the next line does not raise this one.
            pending.ascent = std::max(pending.ascent, it.ascent);
            pending.descent = std::max(pending.descent, it.descent);

            if (it.flags == CkuvScriptItem::TabItem && (option.alignment() & 1)) {
                pending.advance += charWidth(pos, line.start);
                pending.length += 1;
                // The next character that is not a space will first offer the line everything up
                // to this tab.
                inWhitespace = true;
                goto nextItem;
            }
            if (it.flags == CkuvScriptItem::ObjectItem) {
                pending.length += 1;
                if (ld->string.at(pos).unicode() == lineSeparator) {
                    // A separator alone in its line gets at least the height of the engine's font,
                    // so a blank line does not collapse.
                    if (line.length == 0 && pending.length == 1) {
                        pending.ascent = std::max(pending.ascent, defaults.ascent());
                        pending.descent = std::max(pending.descent, defaults.descent());
                    }
                    // No test for fit: the separator takes no width, and it belongs to the line it
                    // ends.
                    join();
                    goto done;
                }
                pending.advance += it.width;
                charCount += 1;
                if (offer())
                    goto done;
                goto nextItem;
            }
            for (; pos < end; ++pos) {
                const unsigned char a = attrs[pos];
                const bool space = (a & CharIsSpace) || it.flags == CkuvScriptItem::TabItem;
                // Closes the segment that ended in white space before this character is added, so
                // the character can move to the next line without it.
                if (inWhitespace && !space && offer())
                    goto done;
                inWhitespace = space;
                pending.advance += charWidth(pos, line.start);
                pending.length += 1;
                charCount += 1;
                // A break opportunity before the next character is one after
                // this one; so is the end of the text.
                const bool nextBreaks = pos + 1 >= n || (attrs[pos + 1] & CharBreakBefore);
                if ((a & CharIsSpace) || nextBreaks || (anyStopBreaks && (a & CharCursorStop))) {
                    widest = std::max(widest, pending.advance);
                    hadBreakPoint = true;
                    if (offer())
                        goto done;
                    if ((a & CharIsSpace) || nextBreaks)
                        anyStopBreaks = false;
                } else if (wrap == CkuvTextOption::ManualWrap) {
                    // never broken here
                } else if (kint64(line.advance) + pending.advance + lineBreakMargin >= line.width ||
                           charCount > columnLimit) {
                    // With no break point so far, the text is cut right after this character and
                    // stays in the line. Otherwise the pending part is left out and falls to the
                    // next line.
                    if (!hadBreakPoint)
                        join();
                    goto done;
                }
            }
        nextItem:
            widest = std::max(widest, pending.advance);
            if (item + 1 < ld->items.size()) {
                // An item edge is no break by itself; the next item's first character decides.
                // Without a break there, the segment runs on, so a word in two formats stays
                // together.
                const unsigned char a = attrs[ld->items.at(item + 1).position];
                if (a & (CharBreakBefore | CharIsSpace)) {
                    if (offer())
                        goto done;
                    anyStopBreaks = false;
                }
            } else {
                // Text characters were already offered at the end of the text, so what can still
                // be pending here is a closing tab with whatever precedes it; it joins without a
                // test for fit.
                join();
                goto done;
            }
        }
    }
done:
    // A line that has read characters does not end with length 0.
    if (line.length == 0 && pending.length > 0)
        join();
    // In these two modes the whole line counts as the minimum; in the others it is the widest
    // segment that could not be broken.
    if (wrap == CkuvTextOption::WrapWideMinimum || wrap == CkuvTextOption::ManualWrap)
        minimumWidth = std::max(minimumWidth, line.advance);
    else
        minimumWidth = std::max(minimumWidth, widest);
    // Sums the advances of the lines, so laying out a line again adds its advance once more unless
    // invalidate() has reset the total.
    maximumWidth += line.advance;
    lineList[lineIndex] = line;
}

} // namespace Zarvik
