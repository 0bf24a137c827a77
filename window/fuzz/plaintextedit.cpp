// Operator input into the plain text edit: keys with any code and character
// (0xFFFF, control characters and U+2028 included), presses, drags and
// releases anywhere, double clicks, appends under a block limit, and the
// vertical bar's actions. After every step the cursor stays inside the
// document and the top block inside its blocks.
//
// Input: byte 0 flags (bit 0 read only, bit 1 no line wrap, bit 2 centre on
// scroll, bits 3-5 a block limit of 0 or 3 to 9); then triples of operation,
// argument and argument.

#include "window/fuzz/kuvfuzzapplication.h"
#include "window/kuvwindowevents.h"
#include "window/widgets/inputs/kuvscrollbar.h"
#include "window/widgets/text/kuvplaintextedit.h"

#include "kernel/kuvapplicationplus.h"

#include <stdint.h>

#include <string>

using namespace Zarvik;

namespace {

using kuvfuzz::require;

const int keys[] = {0x1000, 0x1003, 0x1004, 0x1005, 0x1010, 0x1011, 0x1012, 0x1013,
                    0x1014, 0x1015, 0x1016, 0x1017, 0x1059, 0x1060, 32,     9};

void check(CkuvPlainTextEdit &e)
{
    const CkuvTextCursor c = e.textCursor();
    const int chars = e.document()->characterCount();
    require(c.position() >= 0 && c.position() < chars, "cursor outside the document");
    require(c.anchor() >= 0 && c.anchor() < chars, "anchor outside the document");
    const int top = e.firstVisibleBlock().blockNumber();
    require(e.firstVisibleBlock().isValid() && top < e.blockCount(), "top block outside the document");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    kuvfuzz::startApplication(0x4b5a0000);
    if (size < 1)
        return 0;
    CkuvPlainTextEdit e;
    e.setGeometry(0, 0, 160, 90);
    const uint8_t flags = data[0];
    e.setReadOnly(flags & 1);
    if (flags & 2)
        e.setLineWrapMode(CkuvPlainTextEdit::NoWrap);
    e.setCenterOnScroll(flags & 4);
    const int limit = (flags >> 3) & 7;
    if (limit)
        e.setMaximumBlockCount(limit + 2);
    e.show();
    CkuvWidget *vp = e.viewport();
    int steps = 0;
    for (size_t i = 1; i + 2 < size && steps < 64; i += 3, ++steps) {
        const uint8_t op = data[i], a = data[i + 1], b = data[i + 2];
        switch (op % 8) {
        case 0: { // a key of the table with a character
            const kuint16 chars[] = {0, 0xFFFF, 9, 10, 0x2028, 'a', 'Z', 0xE9};
            CkuvKeyEvent k(6, keys[a % 16], (b & 0x80) ? 0x02000000 : 0, chars[b % 8], false);
            CkuvApplicationPlus::sendEvent(&e, &k);
            break;
        }
        case 1: { // a printable or control character
            CkuvKeyEvent k(6, a, 0, kuint16(a | (b << 8)), false);
            CkuvApplicationPlus::sendEvent(&e, &k);
            break;
        }
        case 2:
        case 3:
        case 4:
        case 5: { // press, release, double click, move anywhere (also outside)
            const CkuvPoint p(int(a) - 40, int(b) - 40);
            CkuvMouseEvent m(op % 8, p, vp->mapToGlobal(p), 1, op % 8 == 3 ? 0 : 1, 0);
            CkuvApplicationPlus::sendEvent(vp, &m);
            break;
        }
        case 6: { // append a line
            std::string line(size_t(a % 40), char('a' + b % 26));
            e.appendPlainText(line);
            break;
        }
        default: // a bar action
            e.verticalScrollBar()->triggerAction(CkuvAbstractSlider::SliderAction(a % 8));
            break;
        }
        check(e);
    }
    return 0;
}
