// Text layout of hostile text at hostile widths: combining marks, lone and
// paired surrogates, line separators, object replacement characters, tabs,
// Thai and ideographs, broken into lines, measured, drawn and walked by
// cursor. The lines must cover the text exactly once, in order.
//
// Input: byte 0 the width (0, -1, -1000, 8388607, or 1 to 251 pixels);
// byte 1 the wrap mode (low 3 bits) and alignment (next 3 bits) and whether
// a format range is added (bit 6); then characters, two bytes each: a first
// byte below 0x80 picks from a table of awkward characters, otherwise the
// pair is a UTF-16 unit as it stands. At most 400 characters.

#include "kernel/tools/kuvimage.h"
#include "painting/kuvpainter.h"
#include "window/text/kuvtextlayout.h"

#include <stdint.h>
#include <stdlib.h>

using namespace Zarvik;

namespace {

const kuint16 awkward[] = {'a', 'W', ' ', '\t', 0x2028, 0xfffc, 0x0301, 0x0308, 0xd83d, 0xde00, 0xdc00, 0xd800,
                           0x00a0, '-', '.', '(', 0x0e01, 0x0e32, 0x4e2d, 0x3002, 0x05d0, 0x0627, 0x200b, '\n'};

CkuvFont textFont()
{
    CkuvFont f(CkuvFont::findFile("DejaVuSans.ttf"));
    f.setFontSize(14);
    return f;
}

void fail(const char *what)
{
    fprintf(stderr, "textlayout fuzz: %s\n", what);
    abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const CkuvFont font = textFont();
    if (size < 2)
        return 0;
    static const int widths[] = {0, -1, -1000, 8388607};
    const int width = data[0] < 4 ? widths[data[0]] : data[0] - 3;
    const int wrap = data[1] & 7;
    const int align = 1 << ((data[1] >> 3) & 3);
    CkuvString text;
    for (size_t i = 2; i + 1 < size && text.size() < 400; i += 2) {
        if (data[i] < 0x80)
            text.append(CkuvChar(awkward[data[i + 1] % (sizeof awkward / sizeof awkward[0])]));
        else
            text.append(CkuvChar(kuint16(data[i] << 8 | data[i + 1])));
    }

    CkuvTextLayout layout(text, font);
    CkuvTextOption option(align);
    option.setWrapMode(wrap);
    if (data[1] & 0x80)
        option.setTabStop(24);
    layout.setTextOption(option);
    if (data[1] & 0x40) {
        CkuvVector<CkuvTextLayout::FormatRange> formats;
        CkuvTextLayout::FormatRange r;
        r.start = text.size() / 3;
        r.length = text.size() / 2;
        r.format.setProperty(CkuvTextFormat::FontPixelSize, CkuvVariant(22));
        r.format.setUnderlineStyle(1);
        formats.append(r);
        layout.setAdditionalFormats(formats);
    }
    layout.setCacheEnabled(true);
    layout.beginLayout();
    int y = 0;
    int created = 0;
    for (CkuvTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
        if (++created > text.size() + 2)
            fail("more lines than characters");
        l.setLineWidth(width);
        l.setPosition(CkuvPointF(0, y));
        y += int(l.height()) + 1;
    }
    layout.endLayout();

    int next = 0;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const CkuvTextLine l = layout.lineAt(i);
        if (l.textStart() != next || l.textLength() < 0)
            fail("lines do not follow each other");
        if (l.textLength() == 0 && i + 1 < layout.lineCount())
            fail("an empty line before the end");
        next += l.textLength();
        l.xToCursor(width / 2);
        l.xToCursor(width / 2, CkuvTextLine::CursorOnCharacter);
        int p = l.textStart() + l.textLength() / 2;
        l.cursorToX(&p);
    }
    if (next != text.size())
        fail("lines do not cover the text");

    int pos = 0;
    for (int steps = 0; pos < text.size(); ++steps) {
        const int after = layout.nextCursorPosition(pos, CkuvTextLayout::CursorMode(steps & 1));
        if (after <= pos)
            fail("cursor does not advance");
        pos = after;
    }
    while (pos > 0) {
        const int before = layout.previousCursorPosition(pos, CkuvTextLayout::SkipWords);
        if (before >= pos)
            fail("cursor does not go back");
        pos = before;
    }

    // Positions outside the text clamp into it.
    for (int mode = 0; mode < 2; ++mode) {
        const int back = layout.previousCursorPosition(text.size() + 5, CkuvTextLayout::CursorMode(mode));
        const int ahead = layout.nextCursorPosition(-5, CkuvTextLayout::CursorMode(mode));
        if (back < 0 || back > text.size() || ahead < 0 || ahead > text.size())
            fail("cursor stop outside the text");
    }

    CkuvImage image(64, 48, KUV::FormatArgb32);
    CkuvPainter painter(&image);
    painter.setFont(font);
    CkuvVector<CkuvTextLayout::FormatRange> selection;
    CkuvTextLayout::FormatRange s;
    s.start = 1;
    s.length = text.size() / 2;
    selection.append(s);
    layout.draw(&painter, CkuvPointF(0, 0), selection, CkuvRectF(0, 0, 64, 48));
    layout.drawCursor(&painter, CkuvPointF(0, 0), text.size() / 2, 2);
    return 0;
}
