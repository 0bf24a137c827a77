// Operator input into a line edit: random masks, validators and edit,
// movement and key sequences. The text, cursor and mask invariants must hold
// after every step, and from the end of the history undoing everything then
// redoing everything must give the text back.
//
// Input: byte 0 flags (bits 0-1 echo mode, bit 2 an integer validator, bit 3
// a length limit from byte 1); the input mask runs from byte 2 up to the
// first 0 byte (Latin-1); then pairs of operation and argument bytes.

#include "kernel/text/kuvstring.h"
#include "window/fuzz/kuvfuzzapplication.h"
#include "window/kuvwindowevents.h"
#include "window/widgets/inputs/kuvlineedit.h"
#include "window/widgets/inputs/kuvvalidator.h"

#include <stdint.h>

#include <cstdio>
#include <string>

using namespace Zarvik;

namespace {

using kuvfuzz::require;

int units(const std::string &s) { return CkuvString::fromStdString(s).size(); }

void check(CkuvLineEdit &e, bool masked)
{
    const int len = units(e.echoMode() == CkuvLineEdit::Normal ? e.displayText() : e.text());
    require(e.cursorPosition() >= 0, "cursor below 0");
    if (e.echoMode() == CkuvLineEdit::Normal) {
        require(e.cursorPosition() <= len, "cursor beyond the text");
        if (masked)
            require(len == e.maxLength(), "masked text not of the mask's length");
        else if (e.maxLength() >= 0)
            require(len <= e.maxLength(), "text longer than the maximum");
    }
    const int start = e.selectionStart();
    require(start >= -1, "selection start");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    kuvfuzz::startApplication(0x4b580000);
    if (size < 2)
        return 0;
    CkuvLineEdit e;
    CkuvIntValidator validator(-500, 500);
    const uint8_t flags = data[0];
    size_t i = 2;
    std::string mask;
    while (i < size && data[i] != 0 && mask.size() < 40)
        mask += char(data[i++]);
    ++i;
    e.setEchoMode(CkuvLineEdit::EchoMode(flags & 3));
    if (flags & 4)
        e.setValidator(&validator);
    if (flags & 8)
        e.setMaxLength(int(data[1] % 20) - 2);
    e.setInputMask(CkuvString::fromLatin1(mask.data(), int(mask.size())).toStdString());
    const bool masked = !e.inputMask().empty();
    check(e, masked);

    for (int steps = 0; i + 1 < size && steps < 64; i += 2, ++steps) {
        const uint8_t op = data[i], arg = data[i + 1];
        switch (op % 16) {
        case 0: e.insert(CkuvString(CkuvChar(kuint16(arg < 0x80 ? arg : 0x2000 + arg))).toStdString()); break;
        case 1: e.backspace(); break;
        case 2: e.del(); break;
        case 3: e.undo(); break;
        case 4: e.redo(); break;
        case 5: e.cursorForward(arg & 1, int(arg >> 1) - 64); break;
        case 6: (arg & 1) ? e.cursorWordForward(arg & 2) : e.cursorWordBackward(arg & 2); break;
        case 7: (arg & 1) ? e.home(arg & 2) : e.end(arg & 2); break;
        case 8: e.setSelection(int(arg % 24) - 2, int(arg >> 3) - 16); break;
        case 9: e.selectAll(); break;
        case 10: e.setCursorPosition(int(arg) - 8); break;
        case 11: e.clear(); break;
        case 12: e.insert(std::string(size_t(arg % 8) + 1, char('0' + arg % 10))); break;
        case 13: {
            CkuvKeyEvent k(6, 0x1000 + arg % 0x70, 0, arg);
            CkuvApplicationPlus::sendEvent(&e, &k);
            break;
        }
        case 14: e.deselect(); break;
        default: e.setReadOnly(arg & 1); break;
        }
        check(e, masked);
        (void)e.attributes();
        (void)e.hasAcceptableInput();
    }

    // From the end of the history, everything undone and redone gives the
    // same text back.
    if (!e.validator()) {
        e.setReadOnly(false);
        for (int n = 0; n < 10000 && e.isRedoAvailable(); ++n)
            e.redo();
        const std::string before = e.text();
        for (int n = 0; n < 10000 && e.isUndoAvailable(); ++n)
            e.undo();
        for (int n = 0; n < 10000 && e.isRedoAvailable(); ++n)
            e.redo();
        require(e.text() == before, "undo all then redo all changed the text");
        check(e, masked);
    }
    return 0;
}
