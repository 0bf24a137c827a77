/*
 * Breaks a text into lines, answers cursor questions about it and paints it. The layout, its lines
 * and its inline objects are thin handles on one shared engine that holds the text, the items and
 * the line list; a line is just an index into that list. beginLayout() opens line creation,
 * createLine() and a width call then alternate until an invalid line comes back, and endLayout()
 * closes it. Memory can be freed when caching is off, so code that needs the items calls itemize()
 * first.
 */
#include "window/text/kuvtextlayout.h"

#include "painting/kuvpainter.h"
#include "window/kuvapplication.h"
#include "window/styles/kuvpalette.h"
#include "window/text/kuvfontmetrics.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace Zarvik {

namespace {

const kuint16 lineSeparator = 0x2028;

// Double to whole pixels, toward zero, within what lines can hold.
int toPixels(double v)
{
    // Only NaN differs from itself; it has no integer value, so it becomes 0.
    if (!(v == v))
        return 0;
    // Half the int range leaves room to add two such values, a line's x and width for instance,
    // without overflow. Inside the limits the cast drops the fraction: 2.7 gives 2 and -2.7 gives
    // -2.
    if (v >= double(INT_MAX / 2))
        return INT_MAX / 2;
    if (v <= double(INT_MIN / 2))
        return INT_MIN / 2;
    return int(v);
}

bool notDrawn(kuint16 c) { return c == '\t' || c == lineSeparator || c == 0xfffc; }

} // namespace

// Inline objects

namespace {
// An item, shaped; items are made again when the layout dropped
// them. Null for an index outside the items.
CkuvScriptItem *shapedItem(CkuvTextEngine *e, int item)
{
    e->itemize();
    if (item < 0 || item >= e->layoutData->items.size())
        return nullptr;
    // A glyph count of 0 marks an item not shaped yet. The pointer returned below leads into the
    // engine's item list, so it must not be kept once the items may have been dropped.
    if (e->layoutData->items.at(item).glyphCount == 0)
        e->shapeText(item);
    return &e->layoutData->items[item];
}
} // namespace

double CkuvTextInlineObject::width() const
{
    const CkuvScriptItem *it = shapedItem(m_engine, m_item);
    return it ? it->width : 0;
}
double CkuvTextInlineObject::ascent() const
{
    const CkuvScriptItem *it = shapedItem(m_engine, m_item);
    return it ? it->ascent : 0;
}
double CkuvTextInlineObject::descent() const
{
    const CkuvScriptItem *it = shapedItem(m_engine, m_item);
    return it ? it->descent : 0;
}
// The baseline is y 0, so the top is negative. An ascent of 10 and a descent of 3 give a top of
// -10 and a height of 12, the same ascent + descent - 1 that lines use.
CkuvRectF CkuvTextInlineObject::rect() const { return CkuvRectF(0, -ascent(), width(), ascent() + descent() - 1); }
int CkuvTextInlineObject::textPosition() const
{
    const CkuvScriptItem *it = shapedItem(m_engine, m_item);
    return it ? it->position : -1;
}

void CkuvTextInlineObject::setWidth(double w)
{
    if (CkuvScriptItem *it = shapedItem(m_engine, m_item))
        it->width = toPixels(w);
}
void CkuvTextInlineObject::setAscent(double a)
{
    if (CkuvScriptItem *it = shapedItem(m_engine, m_item))
        it->ascent = toPixels(a);
}
void CkuvTextInlineObject::setDescent(double d)
{
    if (CkuvScriptItem *it = shapedItem(m_engine, m_item))
        it->descent = toPixels(d);
}

// The layout

CkuvTextLayout::CkuvTextLayout() : d(new CkuvTextEngine) {}

CkuvTextLayout::CkuvTextLayout(const CkuvString &text) : d(new CkuvTextEngine)
{
    d->text = text;
}

CkuvTextLayout::CkuvTextLayout(const CkuvString &text, const CkuvFont &font) : d(new CkuvTextEngine(text, font)) {}

CkuvTextLayout::CkuvTextLayout(const CkuvTextLayoutSource *source) : d(new CkuvTextEngine)
{
    d->source = source;
}

CkuvTextLayout::~CkuvTextLayout() { delete d; }

void CkuvTextLayout::setText(const CkuvString &text)
{
    d->invalidate();
    d->text = text;
}

// A source takes precedence: while one is set, the text stored by setText() is not what this
// returns.
CkuvString CkuvTextLayout::text() const { return d->source ? d->source->layoutText() : d->text; }

void CkuvTextLayout::setFont(const CkuvFont &font) { d->font = font; }
CkuvFont CkuvTextLayout::font() const { return d->font; }
void CkuvTextLayout::setTextOption(const CkuvTextOption &option) { d->option = option; }
CkuvTextOption CkuvTextLayout::textOption() const { return d->option; }
void CkuvTextLayout::setAdditionalFormats(const CkuvVector<FormatRange> &formats) { d->formats = formats; }
CkuvVector<CkuvTextLayout::FormatRange> CkuvTextLayout::additionalFormats() const { return d->formats; }
void CkuvTextLayout::setPosition(const CkuvPointF &p) { d->position = p; }
CkuvPointF CkuvTextLayout::position() const { return d->position; }
void CkuvTextLayout::setCacheEnabled(bool enable) { d->cacheEnabled = enable; }
bool CkuvTextLayout::cacheEnabled() const { return d->cacheEnabled; }

void CkuvTextLayout::beginLayout()
{
    // The order matters: old results go first, then itemize() provides the layoutData in which the
    // flag is set. createLine() returns an invalid line as long as that flag is off.
    d->invalidate();
    d->itemize();
    d->layoutData->lineCreationOpen = true;
}

CkuvTextLine CkuvTextLayout::createLine()
{
    if (!d->layoutData || !d->layoutData->lineCreationOpen)
        return CkuvTextLine();
    CkuvScriptLine fresh;
    // Length -1 marks a line that has not been laid out. The first line is made without looking at
    // the text, so an empty text gets one too.
    fresh.length = -1;
    const int count = d->lineList.size();
    if (count > 0) {
        // The next line can start only where this one ends, so a line that was given no width is
        // laid out now, without a limit on columns or width.
        if (d->lineList.at(count - 1).length == -1)
            CkuvTextLine(count - 1, d).setNumColumns(INT_MAX);
        const CkuvScriptLine &last = d->lineList.at(count - 1);
        const int from = last.start + last.length;
        const int len = d->length();
        const bool endsWithSeparator = len > 0 && d->layoutString().at(len - 1).unicode() == lineSeparator;
        // At the end of the text there is one more line only after a closing line separator. Two
        // letters and a separator fill a first line of length 3; from and len are both 3, so an
        // empty line starting at 3 follows. Once that line has length 0, the length test stops the
        // next call.
        if (from >= len && !(last.length > 0 && endsWithSeparator))
            return CkuvTextLine();
        fresh.start = from;
    }
    d->lineList.append(fresh);
    return CkuvTextLine(count, d);
}

// A line created last and given no width stays as created (length -1).
void CkuvTextLayout::endLayout()
{
    if (d->layoutData)
        d->layoutData->lineCreationOpen = false;
    if (!d->cacheEnabled)
        d->freeMemory();
}

// Called on every edit of the block: an empty list is left alone (a
// clear() would build and drop a new one).
void CkuvTextLayout::clearLayout()
{
    if (!d->lineList.isEmpty() || d->lineList.capacity())
        d->lineList.clear();
}

int CkuvTextLayout::lineCount() const { return d->lineList.size(); }

CkuvTextLine CkuvTextLayout::lineAt(int i) const { return CkuvTextLine(i, d); }

CkuvTextLine CkuvTextLayout::lineForTextPosition(int pos) const
{
    for (int i = 0; i < d->lineList.size(); ++i) {
        const CkuvScriptLine &l = d->lineList.at(i);
        // The end is exclusive, so a position where two lines meet belongs to the later one. A
        // line of length -1 matches nothing.
        if (pos >= l.start && pos < l.start + int(l.length))
            return CkuvTextLine(i, d);
    }
    d->validate();
    // The end of the text lies in no line's range and is given to the last line.
    if (pos == d->length() && !d->lineList.isEmpty())
        return CkuvTextLine(d->lineList.size() - 1, d);
    return CkuvTextLine();
}

CkuvRectF CkuvTextLayout::boundingRect() const
{
    if (d->lineList.isEmpty())
        return CkuvRectF();
    int left = INT_MAX;
    int top = INT_MAX;
    int right = INT_MIN;
    int bottom = INT_MIN;
    for (int i = 0; i < d->lineList.size(); ++i) {
        const CkuvScriptLine &l = d->lineList.at(i);
        left = std::min(left, l.x);
        top = std::min(top, l.y);
        // A line laid out by columns alone has a huge nominal width, so its advance counts
        // instead. Otherwise the larger one counts: width 100 and advance 120 reach to x + 120,
        // which keeps overhanging text inside the rectangle.
        const int w = l.width >= CkuvTextEngine::unboundedWidth ? l.advance : std::max(l.width, l.advance);
        right = std::max(right, l.x + w);
        bottom = std::max(bottom, l.y + l.ascent + l.descent - 1);
    }
    // The subtraction is done in double, because the distance between two extreme int edges may
    // not fit an int.
    return CkuvRectF(left, top, double(right) - left, double(bottom) - top);
}

double CkuvTextLayout::minimumWidth() const { return d->minimumWidth; }
double CkuvTextLayout::maximumWidth() const { return d->maximumWidth; }

bool CkuvTextLayout::isValidCursorPosition(int pos) const
{
    const unsigned char *a = d->attributes();
    const int len = d->length();
    if (pos < 0 || pos > len)
        return false;
    // The end is answered before the array is read; a[len] is not consulted.
    if (pos == len)
        return true;
    return (a[pos] & CharCursorStop) != 0;
}

// A position at or past the end is its own answer; one before the start
// is taken as 0, so that no attribute byte before the text (or of an empty
// text, which has none) is read.
int CkuvTextLayout::nextCursorPosition(int pos, CursorMode mode) const
{
    const unsigned char *a = d->attributes();
    const int len = d->length();
    if (pos >= len)
        return pos;
    pos = std::max(0, pos);
    if (pos >= len)
        return pos;
    // At least one character is passed, so a caller looping on this always gets ahead until the
    // end. It also makes a[pos - 1] below a valid read.
    ++pos;
    if (mode == SkipCharacters) {
        while (pos < len && !(a[pos] & CharCursorStop))
            ++pos;
        return pos;
    }
    // In the other mode, white space after the step is skipped and the character behind it is
    // where the move ends. From the blank in "ab cd" (position 2) the step leads to 3, and the
    // blank at 2 stops it there, at the start of "cd".
    while (pos < len && (a[pos] & CharIsSpace))
        ++pos;
    if (pos >= len || (a[pos] & CharLineSeparator) || (a[pos - 1] & CharIsSpace))
        return pos;
    // Inside a word the move runs on until a word separator, a line separator, or the first
    // character after white space.
    while (pos < len && !d->atWordSeparator(pos) && !(a[pos] & CharLineSeparator) && !(a[pos - 1] & CharIsSpace))
        ++pos;
    return pos;
}

int CkuvTextLayout::previousCursorPosition(int pos, CursorMode mode) const
{
    const unsigned char *a = d->attributes();
    const int len = d->length();
    pos = std::min(pos, len);
    if (pos <= 0)
        return 0;
    // From here pos names the character before the cursor, which exists because pos was at least 1
    // and at most len.
    --pos;
    if (mode == SkipCharacters) {
        while (pos > 0 && !(a[pos] & CharCursorStop))
            --pos;
        return pos;
    }
    // White space before the cursor is passed first, so the search continues from the last
    // character of the word in front of it. From 3 in "ab cd" this goes from the blank at 2 to the
    // "b" at 1, and the loop below ends at 0.
    while (pos > 0 && (a[pos] & CharIsSpace))
        --pos;
    if ((a[pos] & CharLineSeparator) || (pos > 0 && (a[pos - 1] & CharIsSpace)))
        return pos;
    for (;;) {
        if (pos == 0)
            return 0;
        // The step comes before the test, so a word separator directly before the cursor is passed
        // instead of stopping the move. One met later stops it, and the answer is the position
        // just after that separator.
        --pos;
        if (d->atWordSeparator(pos))
            return pos + 1;
        if (pos == 0)
            return 0;
        if ((a[pos] & CharLineSeparator) || (a[pos - 1] & CharIsSpace))
            return pos;
    }
}

void CkuvTextLayout::draw(CkuvPainter *p, const CkuvPointF &pos, const CkuvVector<FormatRange> &selections,
                          const CkuvRectF &clip) const
{
    if (!p || d->lineList.isEmpty())
        return;
    d->itemize();
    const CkuvPointF origin(d->position.x() + pos.x(), d->position.y() + pos.y());
    double top = -8388608;
    double bottom = 8388607;
    // Line positions are relative to the layout, so the clip is moved into the same coordinates. A
    // clip without width or height leaves the wide default limits, and no line within them is
    // skipped.
    if (clip.width() > 0 && clip.height() > 0) {
        top = clip.y() - origin.y();
        bottom = top + clip.height();
    }
    for (int i = 0; i < d->lineList.size(); ++i) {
        const CkuvScriptLine &l = d->lineList.at(i);
        // Lines wholly above or below the band are skipped; one that only touches its edge is
        // drawn.
        if (l.y > bottom || l.y + l.ascent + l.descent - 1 < top)
            continue;
        CkuvTextLine(i, d).drawLine(p, origin, selections);
    }
    // Freed only after the loop, since drawLine() reads the items.
    if (!d->cacheEnabled)
        d->freeMemory();
}

namespace {
// The line holding the cursor: the one around it, or the last one when the
// cursor stands at the end of the text.
int cursorLine(CkuvTextEngine *d, int cursor)
{
    d->validate();
    for (int i = 0; i < d->lineList.size(); ++i) {
        const CkuvScriptLine &l = d->lineList.at(i);
        if (l.start <= cursor && cursor < l.start + int(l.length))
            return i;
    }
    if (cursor == d->length() && !d->lineList.isEmpty())
        return d->lineList.size() - 1;
    return -1;
}

void paintCursor(CkuvTextEngine *d, CkuvPainter *p, const CkuvPointF &pos, int cursorPosition, const int *width)
{
    // A null painter is treated like a cursor that lies in no line: nothing is drawn.
    const int li = p ? cursorLine(d, cursorPosition) : -1;
    if (li < 0)
        return;
    d->itemize();
    const CkuvScriptLine &l = d->lineList.at(li);
    const double x = d->position.x() + pos.x() + CkuvTextLine(li, d).cursorToX(cursorPosition);
    int a = l.ascent;
    int ds = l.descent;
    // The character before the cursor sets the cursor's height, as it can be smaller than the
    // tallest one in the line. Without such an item, or with an ascent or descent that is not
    // positive, the line's own measures stay.
    const int item = d->findItem(cursorPosition - 1);
    if (item >= 0) {
        const CkuvScriptItem *it = shapedItem(d, item);
        if (it && it->ascent > 0 && it->descent > 0) {
            a = it->ascent;
            ds = it->descent;
        }
    }
    // Keeps the cursor on the line's baseline. With a line ascent of 20 and an item of ascent 12
    // and descent 4, the top is 8 below the line's top and the height is 16, so the baseline is
    // still at 20.
    const double top = d->position.y() + pos.y() + l.y + l.ascent - a;
    if (!width) {
        p->drawLine(x, top, x, top + a + ds);
    } else if (*width != 0) {
        // Pen and brush are put back by hand below, so the caller's painter keeps its settings.
        const CkuvBrush old = p->brush();
        const CkuvPen pen = p->pen();
        p->setBrush(CkuvBrush(pen.color()));
        p->setPen(CkuvPen(KUV::NoLine));
        p->drawRect(x, top, *width, a + ds);
        p->setPen(pen);
        p->setBrush(old);
    }
    if (!d->cacheEnabled)
        d->freeMemory();
}
} // namespace

// A line in the pen without a width; with one, a rectangle of that width
// (none for a width of 0) in the pen's colour.
void CkuvTextLayout::drawCursor(CkuvPainter *p, const CkuvPointF &pos, int cursorPosition, int width) const
{
    paintCursor(d, p, pos, cursorPosition, &width);
}

void CkuvTextLayout::drawCursor(CkuvPainter *p, const CkuvPointF &pos, int cursorPosition) const
{
    paintCursor(d, p, pos, cursorPosition, nullptr);
}

// Lines

CkuvScriptLine &CkuvTextLine::line() const { return m_engine->lineList[m_index]; }

double CkuvTextLine::x() const { return line().x; }
double CkuvTextLine::y() const { return line().y; }
double CkuvTextLine::width() const { return line().width; }
double CkuvTextLine::ascent() const { return line().ascent; }
double CkuvTextLine::descent() const { return line().descent; }
double CkuvTextLine::height() const { return line().ascent + line().descent - 1; }
double CkuvTextLine::naturalTextWidth() const { return line().advance; }
int CkuvTextLine::textStart() const { return line().start; }
int CkuvTextLine::textLength() const { return line().length; }

CkuvRectF CkuvTextLine::rect() const { return CkuvRectF(x(), y(), width(), height()); }

CkuvRectF CkuvTextLine::naturalTextRect() const
{
    // Only x takes the alignment offset; rect() covers the whole width given to the line, this one
    // just the text.
    return CkuvRectF(x() + m_engine->alignmentOffset(line()), y(), naturalTextWidth(), height());
}

void CkuvTextLine::setPosition(const CkuvPointF &p)
{
    line().x = toPixels(p.x());
    line().y = toPixels(p.y());
}

void CkuvTextLine::layout(int columns, int width)
{
    // layoutLine() is passed only the index and the columns, so the width must be in the line
    // before the call.
    line().width = width;
    m_engine->layoutLine(m_index, columns);
}

void CkuvTextLine::setLineWidth(double width)
{
    const int w = toPixels(width);
    CkuvScriptLine &l = line();
    l.width = w;
    m_engine->validate();
    // A line that already reaches the end of the text and still fits has nothing to gain or lose,
    // so storing the width is enough. With an advance of 60, a width of 80 returns here, while 50
    // breaks the line again. A line that ends earlier is always laid out, because more text might
    // now fit.
    if (l.length > 0 && w >= l.advance && l.start + int(l.length) >= m_engine->length())
        return;
    layout(INT_MAX, w);
}

void CkuvTextLine::setNumColumns(int columns) { layout(columns, CkuvTextEngine::unboundedWidth); }

void CkuvTextLine::setNumColumns(int columns, double width) { layout(columns, toPixels(width)); }

double CkuvTextLine::cursorToX(int *cursorPos, Edge) const
{
    const CkuvScriptLine l = line();
    double x = l.x + m_engine->alignmentOffset(l);
    m_engine->itemize();
    // Without items there is no text to measure, so the cursor is moved to 0 at the line's aligned
    // start.
    if (m_engine->layoutData->items.isEmpty() && m_index == 0) {
        *cursorPos = 0;
        return x;
    }
    // The position is limited to the line and written back to the caller. In a line with start 5
    // and length 4, position 12 becomes 9 and 2 becomes 5. The outer limit turns the length -1 of
    // an unfinished line into 0.
    const int n = std::max(0, std::min(int(l.length), *cursorPos - l.start));
    x += std::floor(m_engine->advanceOf(l.start, n, l.start) + 0.5);
    *cursorPos = l.start + n;
    return x;
}

int CkuvTextLine::xToCursor(double x, CursorPosition mode) const
{
    const CkuvScriptLine l = line();
    m_engine->itemize();
    int len = std::max(0, int(l.length));
    // A closing line separator is left out, so a point right of the text gives the position before
    // it and not one on the next line.
    if (len > 0 && m_engine->layoutString().at(l.start + len - 1).unicode() == lineSeparator)
        --len;
    if (len == 0)
        return l.start;
    x -= l.x + m_engine->alignmentOffset(l);
    if (x <= 0)
        return l.start;
    int result = l.start + len;
    if (x < l.advance) {
        int sum = 0;
        int k = 0;
        // Adds widths until x is reached and so ends just after the character under x. With widths
        // of 10 and x at 14 the sum goes 10, 20 and k is 2: the result is start + 2, or start + 1
        // when the character itself is asked for. As x is above 0 here, k is at least 1 and the
        // later subtraction cannot go before the start.
        while (k < len && sum < x)
            sum += m_engine->charWidth(l.start + k++, l.start);
        result = l.start + k;
    }
    return mode == CursorOnCharacter ? result - 1 : result;
}

void CkuvTextLine::draw(CkuvPainter *p, const CkuvPointF &pos, const CkuvTextFormatRange *range) const
{
    if (!p)
        return;
    CkuvVector<CkuvTextFormatRange> selections;
    if (range)
        selections.append(*range);
    m_engine->itemize();
    drawLine(p, pos, selections);
}

// Backgrounds first (the format's, then the selections' over them), then
// the text once, piece by piece where font, colour or selection change.
void CkuvTextLine::drawLine(CkuvPainter *p, const CkuvPointF &origin,
                            const CkuvVector<CkuvTextFormatRange> &selections) const
{
    const CkuvScriptLine l = line();
    if (l.length <= 0)
        return;
    CkuvTextEngine *e = m_engine;
    const CkuvString &s = e->layoutString();
    const int start = l.start;
    // The line may have been laid out for a longer text, so the end is held to the present size
    // before characters are read.
    const int end = std::min(s.size(), start + int(l.length));
    if (end <= start)
        return;

    // Positions where the look can change. A line from 0 to 10 with an item starting at 4 and a
    // selection from 2 of length 5 gets the cuts 0, 2, 4, 7 and 10, thus four pieces. Each piece
    // lies in one item and is covered by a selection wholly or not at all, so its first position
    // speaks for all of it.
    std::vector<int> cuts{start, end};
    for (int i = e->findItem(start); i >= 0 && i < e->layoutData->items.size(); ++i) {
        const int at = e->layoutData->items.at(i).position;
        if (at >= end)
            break;
        if (at > start)
            cuts.push_back(at);
    }
    for (int i = 0; i < selections.size(); ++i) {
        const CkuvTextFormatRange &r = selections.at(i);
        const kint64 rs = r.start;
        // Summed in 64 bits, since a selection meant to reach the end may have a length near the
        // int maximum. A negative length counts as 0.
        const kint64 re = kint64(r.start) + std::max(0, r.length);
        if (rs > start && rs < end)
            cuts.push_back(int(rs));
        if (re > start && re < end)
            cuts.push_back(int(re));
    }
    std::sort(cuts.begin(), cuts.end());
    // An item and a selection can begin at the same place; without this there would be an empty
    // piece between the two equal cuts.
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());

    // The last selection that covers a position decides.
    auto selectionAt = [&](int pos) -> const CkuvTextFormatRange * {
        const CkuvTextFormatRange *found = nullptr;
        for (int i = 0; i < selections.size(); ++i) {
            const CkuvTextFormatRange &r = selections.at(i);
            if (r.length > 0 && pos >= r.start && kint64(pos) < kint64(r.start) + r.length)
                found = &r;
        }
        return found;
    };

    const double baseX = origin.x() + l.x + e->alignmentOffset(l);
    const double top = origin.y() + l.y;
    const int baseline = toPixels(origin.y() + l.y + l.ascent);
    const CkuvPalette palette = CkuvApplication::palette();
    // Read before the loop, because setFont() below replaces the painter's font with one in the
    // piece's colour.
    const CkuvRgba plainColour = p->font().color();

    std::vector<double> xs(cuts.size());
    double x = 0;
    for (std::size_t c = 0; c < cuts.size(); ++c) {
        // The sum stays unrounded and only each edge is rounded, so errors do not add up: two
        // pieces of 10.4 end at 10 and 21, not at 10 and 20. Neighbours share an edge, which
        // leaves no gap between backgrounds.
        xs[c] = baseX + std::floor(x + 0.5);
        if (c + 1 < cuts.size())
            x += e->advanceOf(cuts[c], cuts[c + 1] - cuts[c], start);
    }

    p->save();
    // Without a pen the background rectangles get no outline.
    p->setPen(CkuvPen(KUV::NoLine));
    for (std::size_t c = 0; c + 1 < cuts.size(); ++c) {
        CkuvBrush fill(KUV::NoBrush);
        if (const CkuvTextFormatRange *sel = selectionAt(cuts[c])) {
            fill = sel->format.background();
            // A selection that names no background of its own is still shown, in the palette's
            // highlight colour.
            if (fill.brushType() == KUV::NoBrush)
                fill = palette.brush(CkuvPalette::Highlight);
        } else {
            fill = e->itemFormat(e->findItem(cuts[c])).background();
        }
        if (fill.brushType() == KUV::NoBrush || xs[c + 1] <= xs[c])
            continue;
        p->setBrush(fill);
        p->drawRect(xs[c], top, xs[c + 1] - xs[c], l.ascent + l.descent);
    }

    // A second pass, so that no background is painted over the glyphs of the piece before it.
    for (std::size_t c = 0; c + 1 < cuts.size(); ++c) {
        const int item = e->findItem(cuts[c]);
        const CkuvTextCharFormat &format = e->itemFormat(item);
        CkuvRgba colour = plainColour;
        if (const CkuvTextFormatRange *sel = selectionAt(cuts[c])) {
            const CkuvBrush fg = sel->format.foreground();
            // Inside a selection the format's own foreground is not used: the colour comes from
            // the selection or from the palette.
            colour = fg.brushType() != KUV::NoBrush ? fg.color() : palette.brush(CkuvPalette::HighlightedText).color();
        } else if (format.foreground().brushType() != KUV::NoBrush) {
            colour = format.foreground().color();
        }
        CkuvFont f = e->itemFont(item);
        f.setColor(colour);
        p->setFont(f);
        // Tabs, separators and objects have no glyph to draw.
        int from = cuts[c];
        // Splits the piece into runs of drawable characters. With a tab between "ab" and "cd",
        // "ab" is drawn first and then "cd", placed by the advance of the three characters before
        // it, so the tab takes up room without being drawn.
        while (from < cuts[c + 1]) {
            while (from < cuts[c + 1] && notDrawn(s.at(from).unicode()))
                ++from;
            int to = from;
            while (to < cuts[c + 1] && !notDrawn(s.at(to).unicode()))
                ++to;
            if (to > from) {
                const double at = xs[c] + e->advanceOf(cuts[c], from - cuts[c], start);
                p->drawTextItem(toPixels(at), baseline, s.mid(from, to - from).toStdString());
            }
            from = to;
        }
        // The underline is drawn once over the whole piece, tabs included, in the text's colour;
        // any style other than 0 gives this same line. The pen is switched off again afterwards,
        // as it was for the rest of the pass.
        if ((format.fontUnderline() || format.underlineStyle() != 0) && xs[c + 1] > xs[c]) {
            p->setPen(CkuvPen(colour));
            p->drawLine(xs[c], baseline + 1.5, xs[c + 1] - 1, baseline + 1.5);
            p->setPen(CkuvPen(KUV::NoLine));
        }
    }
    p->restore();
}

} // namespace Zarvik
