// Writing and checking the text form of a dock arrangement.

#include "window/widgets/containers/kuvdocklayoutstate_p.h"

#include "kernel/file/kuvtextstream.h"
#include "window/widgets/layouts/kuvlayoutitem.h"

#include <cstdio>

namespace Zarvik {

namespace {

// Turns a dock arrangement into blank-separated words and reads such words back with checks on
// each. The writers emit one token per call, and the reader's code, integer and text take the
// tokens back in the same order. On top of these, readMainWindow reads the areas and calls
// readBlock, which calls itself for nested layouts. A false result runs up through the callers,
// and the first reason stays available from error().
const char HexDigits[] = "0123456789abcdef";

// A name is one word: blanks, controls and '%' become %hhhh; an empty name
// is a lone '%'.
bool needsEscape(CkuvChar c) { return c.isSpace() || c.unicode() < 0x21 || c.unicode() == '%' || c.unicode() == 0x7f; }

// Upper case is accepted too, although the writer emits lower case. The -1 lets text() refuse a
// bad escape.
int hexValue(kuint16 c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

// The code is written as one character, not as digits: 253 becomes the character U+00FD. It must
// not be a blank, because the reader splits words at blanks.
void kuvStateWriteCode(CkuvTextStream &s, int code) { s << CkuvChar(kuint16(code)) << ' '; }

void kuvStateWriteInt(CkuvTextStream &s, int value) { s << value << ' '; }

// Keeps a name in one word: "a b" is written as a%0020b. The lone '%' for an empty name cannot be
// confused with an escape, which has four digits after it.
void kuvStateWriteText(CkuvTextStream &s, const CkuvString &text)
{
    CkuvString out;
    if (text.isEmpty())
        out.append(CkuvChar(kuint16('%')));
    for (int i = 0; i < text.size(); ++i) {
        const CkuvChar c = text.at(i);
        if (!needsEscape(c)) {
            out.append(c);
            continue;
        }
        out.append(CkuvChar(kuint16('%')));
        // Shifts of 12, 8, 4 and 0 give four digits, highest first, so a blank (0x20) becomes
        // 0020. The fixed width lets the reader find the end of an escape.
        for (int shift = 12; shift >= 0; shift -= 4)
            out.append(CkuvChar(kuint16(HexDigits[(c.unicode() >> shift) & 0xf])));
    }
    s << out << ' ';
}

// Keeps the first reason and returns false, so callers can fail and return in one statement.
bool CkuvLayoutStateReader::fail(const char *what)
{
    if (!m_error)
        m_error = what;
    return false;
}

bool CkuvLayoutStateReader::word(CkuvString &w)
{
    s >> w;
    return !w.isEmpty();
}

bool CkuvLayoutStateReader::code(int &value)
{
    CkuvString w;
    if (!word(w)) {
        value = 0; // past the end: a missing marker then fails its block
        return true;
    }
    if (w.size() != 1)
        return fail("a marker or code is not one character");
    value = w.at(0).unicode();
    return true;
}

// Past the end, 0 is stored without the range test; the ranges used in this reader include 0. On
// failure the value is left as it was.
bool CkuvLayoutStateReader::integer(int &value, int lo, int hi)
{
    CkuvString w;
    if (!word(w)) {
        value = 0; // past the end a number reads as 0
        return true;
    }
    int i = 0;
    const bool negative = w.at(0).unicode() == '-';
    if (negative)
        ++i;
    // Refuses a lone '-' and more than ten digits. Ten digits fit in long long, so the sum below
    // cannot overflow, and the range is tested before narrowing to int.
    if (i == w.size() || w.size() - i > 10)
        return fail("not a number");
    long long v = 0;
    for (; i < w.size(); ++i) {
        const kuint16 c = w.at(i).unicode();
        if (c < '0' || c > '9')
            return fail("not a number");
        v = v * 10 + (c - '0');
    }
    if (negative)
        v = -v;
    if (v < lo || v > hi)
        return fail("number out of range");
    value = int(v);
    return true;
}

bool CkuvLayoutStateReader::text(CkuvString &value)
{
    CkuvString w;
    value = CkuvString();
    if (!word(w))
        return true; // past the end a name reads as empty
    if (w.size() == 1 && w.at(0).unicode() == '%')
        return true;
    for (int i = 0; i < w.size(); ++i) {
        const CkuvChar c = w.at(i);
        if (c.unicode() != '%') {
            value.append(c);
            continue;
        }
        // Four characters must follow the '%': %0020 at index 0 has size 5 and passes, %002 has
        // size 4 and fails.
        if (i + 4 >= w.size())
            return fail("bad escape in a name");
        int u = 0;
        for (int k = 1; k <= 4; ++k) {
            const int h = hexValue(w.at(i + k).unicode());
            if (h < 0)
                return fail("bad escape in a name");
            u = u * 16 + h;
        }
        value.append(CkuvChar(kuint16(u)));
        // Skips the four digits; the loop's own step then passes the '%'.
        i += 4;
    }
    return true;
}

// A floating entry has two coordinates that may be negative and two sizes from 0 up; otherwise all
// four numbers may be -1. The && chain keeps the reading order and stops at the first failure.
bool CkuvLayoutStateReader::numbers(int *n, bool floating)
{
    if (floating)
        return integer(n[0], -KuvStateMaxCoordinate, KuvStateMaxCoordinate) &&
               integer(n[1], -KuvStateMaxCoordinate, KuvStateMaxCoordinate) && integer(n[2], 0, KuvStateMaxSize) &&
               integer(n[3], 0, KuvStateMaxSize);
    return integer(n[0], -1, KuvStateMaxSize) && integer(n[1], -1, KuvStateMaxSize) &&
           integer(n[2], -1, KuvStateMaxSize) && integer(n[3], -1, KuvStateMaxSize);
}

// The depth is 1 for an area's block and grows by one per nested layout, so the seventeenth level
// is refused before anything of it is read.
bool CkuvLayoutStateReader::readBlock(CkuvDockStateBlock &block, int depth)
{
    if (depth > KuvStateMaxDepth)
        return fail("nested too deeply");
    int c = 0, n = 0;
    if (!code(c))
        return false;
    if (c != KuvStateDockLayoutMarker)
        return fail("dock layout marker expected");
    if (!code(block.orientation))
        return false;
    if (block.orientation != KUV::Horizontal && block.orientation != KUV::Vertical)
        return fail("bad orientation");
    if (!integer(n, 0, KuvStateMaxEntries))
        return false;
    block.entries.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        // The counter belongs to the reader, so it adds up over all areas and nested layouts and
        // bounds the whole state, not one block.
        if (++nodes > KuvStateMaxNodes)
            return fail("too many entries");
        block.entries.emplace_back();
        CkuvDockStateEntry &e = block.entries.back();
        if (!code(c))
            return false;
        if (c == KuvStateDockWidgetMarker) {
            if (!text(e.name) || !code(e.flags))
                return false;
            if (e.flags < 0 || e.flags > 3)
                return fail("bad dock widget flags");
            if (!numbers(e.numbers, e.flags & 2))
                return false;
        } else if (c == KuvStateDockLayoutMarker) {
            e.nested = true;
            if (!numbers(e.numbers, false))
                return false;
            // A nested layout has its marker twice: once as the entry's marker, read above, and
            // again at the start of the block that readBlock reads.
            e.block.reset(new CkuvDockStateBlock);
            if (!readBlock(*e.block, depth + 1))
                return false;
        } else {
            return fail("entry marker expected");
        }
    }
    return true;
}

// On failure the state may be partly filled, so callers must not apply it.
bool CkuvLayoutStateReader::readMainWindow(CkuvMainWindowState &state)
{
    int c = 0, count = 0;
    if (!code(c))
        return false;
    if (c != KuvStateMainWindowMarker)
        return fail("main window marker expected");
    if (!integer(count, 0, 4))
        return false;
    int last = -1;
    for (int i = 0; i < count; ++i) {
        state.areas.emplace_back();
        CkuvMainWindowState::Area &a = state.areas.back();
        if (!integer(a.position, 0, 3))
            return false;
        // Positions must rise strictly, which rules out repeats as well: 0, 2, 3 passes, while 2,
        // 1 or 1, 1 fails. Starting last at -1 lets position 0 come first.
        if (a.position <= last)
            return fail("areas out of order or repeated");
        last = a.position;
        if (!integer(a.width, -1, KuvStateMaxSize) || !integer(a.height, -1, KuvStateMaxSize) ||
            !readBlock(a.block, 1))
            return false;
    }
    return integer(state.centreWidth, -1, KuvStateMaxSize) && integer(state.centreHeight, -1, KuvStateMaxSize);
}

} // namespace Zarvik
