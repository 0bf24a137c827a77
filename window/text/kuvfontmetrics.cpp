/*
 * Measures characters, strings and formatted text in one font. The constructor stores the font and
 * its extents; later calls only read that data, turn UTF-16 text into UTF-8 and ask CkuvPainter
 * for its size. Fractions are kept through each calculation and rounded at the end, except in
 * advances(), which returns them unrounded. The bounding rectangle and size taken with flags go
 * through kuv_format_text, which cleans the text, breaks it into lines in a temporary
 * CkuvTextLayout and aligns the resulting block.
 */
#include "window/text/kuvfontmetrics.h"

#include "kernel/text/kuvtextunicodetables.h"
#include "painting/kuvpainter.h"
#include "window/kuvapplication.h"
#include "window/styles/kuvbasestyle.h"
#include "window/text/kuvtextlayout.h"

#include <algorithm>
#include <cmath>

namespace Zarvik {

class CkuvFontMetricsPrivate : public CkuvSharedData {
public:
    CkuvFont font;
    CkuvPainter::FontExtents extents;
};

namespace {

// Halves upward: -1.5 gives -1, 2.5 gives 3.
int roundUp(double v) { return int(std::floor(v + 0.5)); }

// No mark lies below U+0300.
bool isNonSpacingMark(kuint16 c)
{
    return c >= 0x300 && CkuvTextUnicodeTables::category(c) == CkuvChar::Mark_NonSpacing;
}

// The caller replaces lone surrogates first, so none arrives here. The lead byte tells the length
// and each later byte holds six bits: U+20AC gives E2 82 AC.
void appendUtf8(std::string &out, kuint32 cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// UTF-8 of count characters from `from`; a lone surrogate becomes U+FFFD.
// units, when given, gets the index of each code point's first character.
std::string utf8Of(const CkuvString &text, int from, int count, std::vector<int> *units = nullptr)
{
    std::string out;
    out.reserve(std::size_t(count));
    const CkuvChar *s = text.unicode();
    const int end = from + count;
    for (int i = from; i < end; ++i) {
        if (units)
            units->push_back(i);
        const CkuvChar c = s[i];
        // Both halves must lie inside the range; a run that ends between them yields U+FFFD for
        // the first half.
        if (c.isHighSurrogate() && i + 1 < end && s[i + 1].isLowSurrogate()) {
            // For D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            appendUtf8(out, 0x10000 + ((kuint32(c.unicode()) - 0xD800) << 10) + (s[i + 1].unicode() - 0xDC00));
            ++i;
        } else if (c.isHighSurrogate() || c.isLowSurrogate()) {
            appendUtf8(out, 0xFFFD);
        } else {
            appendUtf8(out, c.unicode());
        }
    }
    return out;
}

// Half of a surrogate pair passed alone is measured as U+FFFD, so text with pairs needs the string
// functions.
std::string utf8Of(CkuvChar c) { return utf8Of(CkuvString(&c, 1), 0, 1); }

} // namespace

CkuvFontMetrics::CkuvFontMetrics(const CkuvFont &font) : d(new CkuvFontMetricsPrivate)
{
    d->font = font;
    d->extents = CkuvPainter::fontExtents(font);
}

CkuvFontMetrics::CkuvFontMetrics(const CkuvFontMetrics &other) = default;
CkuvFontMetrics &CkuvFontMetrics::operator=(const CkuvFontMetrics &other) = default;
CkuvFontMetrics::~CkuvFontMetrics() = default;

bool CkuvFontMetrics::operator==(const CkuvFontMetrics &other) const
{
    // Extents are derived from the font, so comparing fonts is enough; shared data settles it
    // sooner.
    return d == other.d || d->font == other.d->font;
}

const CkuvFont &CkuvFontMetrics::font() const { return d->font; }

int CkuvFontMetrics::ascent() const { return roundUp(d->extents.ascent); }
int CkuvFontMetrics::descent() const { return roundUp(d->extents.descent); }
int CkuvFontMetrics::height() const { return roundUp(d->extents.ascent + d->extents.descent) - 1; }
int CkuvFontMetrics::leading() const
{
    // The added 1 makes up for the one height() takes off: with extents 11, 3 and a line height of
    // 16, height() is 13 and leading() 3.
    return roundUp(d->extents.height - d->extents.ascent - d->extents.descent + 1);
}
int CkuvFontMetrics::lineSpacing() const { return int(d->extents.height); }
int CkuvFontMetrics::maxWidth() const { return roundUp(d->extents.maxXAdvance); }

int CkuvFontMetrics::leftBearing(CkuvChar c) const
{
    return roundUp(CkuvPainter::textExtents(d->font, utf8Of(c)).xBearing);
}

int CkuvFontMetrics::rightBearing(CkuvChar c) const
{
    const CkuvPainter::TextExtents x = CkuvPainter::textExtents(d->font, utf8Of(c));
    // What remains of the advance after the ink; negative when ink passes it: advance 7, bearing
    // 1, width 7 give -1.
    return roundUp(x.xAdvance - x.xBearing - x.width);
}

int CkuvFontMetrics::width(const CkuvString &text, int len) const
{
    const int count = len < 0 ? text.size() : std::min(len, text.size());
    if (count <= 0)
        return 0;
    // Rounding comes after the whole run, so adding up single widths may differ: three advances of
    // 5.4 give 16, not 15.
    return roundUp(CkuvPainter::textExtents(d->font, utf8Of(text, 0, count)).xAdvance);
}

int CkuvFontMetrics::width(CkuvChar c) const
{
    if (isNonSpacingMark(c.unicode()))
        return 0;
    return roundUp(CkuvPainter::textExtents(d->font, utf8Of(c)).xAdvance);
}

int CkuvFontMetrics::charWidth(const CkuvString &text, int index) const
{
    if (index < 0 || index >= text.size())
        return 0;
    return width(text.at(index));
}

void CkuvFontMetrics::advances(const CkuvString &text, int from, int count, double *out) const
{
    // out is indexed from the clamped start and needs room for the clamped count; an empty run
    // leaves it untouched.
    from = std::max(0, from);
    count = std::min(count, text.size() - from);
    if (count <= 0)
        return;
    std::vector<int> units;
    const std::string utf8 = utf8Of(text, from, count, &units);
    std::vector<double> perCodePoint;
    CkuvPainter::codePointAdvances(d->font, utf8, &perCodePoint);
    // Low surrogates, marks and code points without a measured advance keep this 0.
    std::fill(out, out + count, 0.0);
    const CkuvChar *s = text.unicode();
    for (std::size_t k = 0; k < units.size() && k < perCodePoint.size(); ++k) {
        // Indices in units are absolute. With from 4, count 4 and a pair at 5 and 6, units holds
        // 4, 5, 7: out[1] gets the pair's advance and out[2] stays 0.
        const int unit = units[k];
        if (!isNonSpacingMark(s[unit].unicode()))
            out[unit - from] = perCodePoint[k];
    }
}

CkuvRect CkuvFontMetrics::boundingRect(const CkuvString &text) const
{
    if (text.isEmpty())
        return CkuvRect(0, 0, 0, 0);
    // Relative to the baseline origin, with the advance as width; the single-character overload
    // returns the ink box instead.
    return CkuvRect(0, -ascent(), width(text), height());
}

CkuvRect CkuvFontMetrics::boundingRect(CkuvChar c) const
{
    if (c.unicode() == ' ')
        return CkuvRect::fromCoords(0, 0, 0, 0);
    const CkuvPainter::TextExtents x = CkuvPainter::textExtents(d->font, utf8Of(c));
    return CkuvRect(roundUp(x.xBearing), roundUp(x.yBearing), roundUp(x.width), roundUp(x.height));
}

CkuvRect CkuvFontMetrics::boundingRect(const CkuvRect &r, int flags, const CkuvString &text, int tabStops,
                                       int *tabArray) const
{
    int tabArrayLength = 0;
    // The array must end in 0, which is how its length is found.
    if (tabArray)
        while (tabArray[tabArrayLength])
            ++tabArrayLength;
    // right() and bottom() are inclusive, hence the + 1.
    const CkuvRectF rf(r.left(), r.top(), r.right() - r.left() + 1, r.bottom() - r.top() + 1);
    CkuvRectF out;
    kuv_format_text(d->font, rf, flags | 0x4000, text, &out, tabStops, tabArray, tabArrayLength, nullptr);
    return CkuvRect(roundUp(out.x()), roundUp(out.y()), roundUp(out.width()), roundUp(out.height()));
}

CkuvSize CkuvFontMetrics::size(int flags, const CkuvString &text, int tabStops, int *tabArray) const
{
    // Alignment moves the result without resizing it, so the rectangle matters only for word wrap,
    // where it sets the line width.
    return boundingRect(CkuvRect(), flags, text, tabStops, tabArray).size();
}

void kuv_format_text(const CkuvFont &font, const CkuvRectF &r, int flags, const CkuvString &input,
                     CkuvRectF *brect, int, int *, int, CkuvPainter *)
{
    const int direction = CkuvApplication::layoutDirection();
    const int align = CkuvBaseStyle::visualAlignment(direction, flags & 0x1ff);
    // Tabs survive only with 0x400 and the alignment bit matching the direction; otherwise each
    // becomes a space.
    const bool expandTabs = (flags & 0x400) && (align & (direction == 1 ? 2 : 1));

    CkuvString text;
    const int n = input.size();
    for (int i = 0; i < n; ++i) {
        // A newline becomes the line separator U+2028, which makes the layout break there, or a
        // space in single-line mode.
        kuint16 c = input.at(i).unicode();
        if (c == '\r')
            c = ' ';
        else if (c == '\n')
            c = (flags & 0x100) ? ' ' : 0x2028;
        else if (c == '\t' && !expandTabs)
            c = ' ';
        // With either mnemonic flag, "&Save && E&xit" becomes "Save & Exit"; without them every
        // '&' stays.
        if (c == '&' && (flags & (0x800 | 0x8000))) {
            if (i + 1 < n && input.at(i + 1).unicode() == '&') {
                ++i; // '&&' is one '&'
            } else {
                continue; // the mnemonic marker (a final one as well) goes
            }
        }
        text.append(CkuvChar(c));
    }

    const CkuvFontMetrics fm(font);
    double width = 0;
    // Empty text keeps this height of one line and width 0.
    double height = fm.height();
    if (!text.isEmpty()) {
        CkuvTextLayout layout(text, font);
        CkuvTextOption option;
        option.setTextDirection(0);
        layout.setTextOption(option);
        layout.beginLayout();
        // Without word wrap the line is made so wide that in practice only U+2028 breaks it.
        const double lineWidth = (flags & 0x1000) ? std::max(0.0, r.width()) : 16777216.0;
        double y = 0;
        double bottom = 0;
        for (;;) {
            CkuvTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            // The width must be set before the line's natural width and height are read, since it
            // decides what fits.
            line.setLineWidth(lineWidth);
            line.setPosition(CkuvPointF(0, y));
            width = std::max(width, line.naturalTextWidth());
            // Leading goes between lines but not after the last: three lines of 13 with leading 3
            // start at 0, 16 and 32, and the height is 45.
            bottom = y + line.height();
            y = bottom + fm.leading();
        }
        layout.endLayout();
        height = bottom;
    }
    // Offsets turn negative when the text is larger than r, so it sticks out at the top or left;
    // without an alignment bit tested here it starts at r's corner.
    double dy = 0;
    if (align & 0x40)
        dy = r.height() - height;
    else if (align & 0x80)
        dy = (r.height() - height) / 2;
    double dx = 0;
    if (align & 2)
        dx = r.width() - width;
    else if (align & 4)
        dx = (r.width() - width) / 2;
    if (brect)
        *brect = CkuvRectF(r.x() + dx, r.y() + dy, width, height);
}

} // namespace Zarvik
