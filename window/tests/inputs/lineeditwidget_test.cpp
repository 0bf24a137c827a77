// The line edit as a widget: keys, Return and focus signals, the pointer,
// size hints, and drawing with the cursor and horizontal scrolling.

#include "kernel/kuvconnection.h"
#include "kernel/tools/kuvimage.h"
#include "window/kuvcursor.h"
#include "window/kuvwindowevents.h"
#include "window/tests/kuvcontroltest.h"
#include "window/views/kuvabstractitemmodel.h"
#include "window/widgets/core/kuvwidget.h"
#include "window/widgets/inputs/kuvlineedit.h"
#include "window/widgets/inputs/kuvvalidator.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

using namespace Zarvik;
using namespace kuvtest;

namespace {

struct Finish : CkuvObject {
    // Both signals share one log because their order matters: returnPressed comes before
    // editingFinished.
    explicit Finish(CkuvLineEdit *e)
    {
        CkuvConnection::connection(e, "returnPressed()", this, [this]() { log.push_back("return"); });
        CkuvConnection::connection(e, "editingFinished()", this, [this]() { log.push_back("finished"); });
    }
    std::vector<std::string> log;
};

// Accepts "ok" only; repairs "fix" into "ok".
class OkValidator : public CkuvValidator {
public:
    // It does not return Invalid, so typing is not reverted. An unfinished text stays in the field
    // and matters only when Return is pressed.
    State validate(std::string &input, int &) const override
    {
        return input == "ok" ? Acceptable : Intermediate;
    }
    // Repairs the text in place. Any other input is left as it is, which gives the tests one text
    // that can be rescued and one that cannot.
    void fixup(std::string &input) const override
    {
        if (input == "fix")
            input = "ok";
    }
};

// Measures with a default font on a scratch image, so expected pixel positions do not come from
// the edit under test. Nothing is drawn, so the image's size does not matter.
int textWidth(const std::string &s)
{
    CkuvImage img(8, 8, KUV::FormatArgb32);
    CkuvPainter p(&img);
    p.setFont(CkuvFont());
    return p.metricsText(s);
}

// Window-system flags combined with `|` give their flags sets; the sets still read as ints.
static_assert(std::is_same<decltype(KUV::AlignLeft | KUV::AlignTop), CkuvFlags<KUV::AlignmentFlag>>::value, "");
static_assert(std::is_same<decltype(KUV::AlignLeft | KUV::AlignTop | KUV::AlignAbsolute), KUV::Alignment>::value, "");
static_assert(std::is_same<decltype(KUV::Window | KUV::FramelessWindowHint), CkuvFlags<KUV::WindowType>>::value, "");
static_assert(std::is_same<decltype(KUV::ShiftModifier | KUV::AltModifier), CkuvFlags<KUV::KeyboardModifier>>::value, "");
static_assert(std::is_same<decltype(KUV::MatchContains | KUV::MatchCaseSensitive), KUV::MatchFlags>::value, "");
static_assert(int(KUV::AlignLeft | KUV::AlignTop) == 0x21, "");

} // namespace

TEST(LineEditWidget, EditingKeys)
{
    WindowSystem ws;
    CkuvLineEdit e;
    typeText(&e, "abcd");
    EXPECT_EQ(e.text(), "abcd");
    // pressKey() returns whether the edit took the key. A refused key is left for the parent, so
    // the return value is checked as well as the text.
    EXPECT_TRUE(pressKey(&e, 0x1003));
    EXPECT_EQ(e.text(), "abc");
    pressKey(&e, 0x1010);
    EXPECT_EQ(e.cursorPosition(), 0);
    pressKey(&e, 0x1014);
    EXPECT_EQ(e.cursorPosition(), 1);
    pressKey(&e, 0x1011);
    EXPECT_EQ(e.cursorPosition(), 3);
    pressKey(&e, 0x1012);
    EXPECT_EQ(e.cursorPosition(), 2);
    EXPECT_TRUE(pressKey(&e, 0x1007));
    EXPECT_TRUE(pressKey(&e, 0x1020));
    EXPECT_FALSE(pressKey(&e, 0x1000)); // Escape goes to the parent
    EXPECT_FALSE(pressKey(&e, 0x50, 0x07)); // not printable
    EXPECT_EQ(e.text(), "abc");
    // Undoes the deletion made at the start. The cursor keys pressed in between did not disturb
    // the history.
    EXPECT_TRUE(pressKey(&e, 0x103D));
    EXPECT_EQ(e.text(), "abcd");

    e.setReadOnly(true);
    // Read-only, the edit still takes the editing keys but does nothing with them, while it
    // refuses a printable character.
    EXPECT_TRUE(pressKey(&e, 0x1003));
    EXPECT_TRUE(pressKey(&e, 0x103D));
    EXPECT_FALSE(pressKey(&e, 'x', 'x'));
    EXPECT_EQ(e.text(), "abcd");
}

TEST(LineEditWidget, ReturnAndFocusSignals)
{
    WindowSystem ws;
    CkuvLineEdit e("ok");
    Finish f(&e);
    EXPECT_FALSE(pressKey(&e, 0x1004)); // left for the parent too
    EXPECT_EQ(f.log, (std::vector<std::string>{"return", "finished"}));

    OkValidator v;
    e.setValidator(&v);
    e.setText("nope");
    f.log.clear();
    // "nope" is not acceptable and fixup() cannot repair it, so Return sends neither signal.
    pressKey(&e, 0x1005);
    EXPECT_TRUE(f.log.empty());
    // Losing the focus sends editingFinished even for the text that Return has just refused. A
    // handler must not assume that the text is valid.
    focusEvent(&e, false, 7);
    EXPECT_EQ(f.log, (std::vector<std::string>{"finished"}));
    f.log.clear();
    focusEvent(&e, false, 4); // a popup took the focus
    EXPECT_TRUE(f.log.empty());

    e.setText("fix");
    // Return gives the validator a chance first: fixup() turns "fix" into "ok", and then both
    // signals are sent.
    pressKey(&e, 0x1004);
    EXPECT_EQ(e.text(), "ok");
    EXPECT_EQ(f.log, (std::vector<std::string>{"return", "finished"}));
}

TEST(LineEditWidget, FocusSelectsByReason)
{
    WindowSystem ws;
    CkuvLineEdit e("hello");
    e.setCursorPosition(2);
    // The last argument is the focus reason. Reason 0 leaves the selection alone, reason 1 selects
    // the whole text, and losing the focus for reason 7 clears it again.
    focusEvent(&e, true, 0);
    EXPECT_FALSE(e.hasSelectedText());
    focusEvent(&e, false, 7);
    focusEvent(&e, true, 1);
    EXPECT_EQ(e.selectedText(), "hello");
    focusEvent(&e, false, 7);
    EXPECT_FALSE(e.hasSelectedText());

    e.setInputMask("99-99;_");
    e.setCursorPosition(4);
    // With a mask, taking the focus moves the cursor from 4 to the first position.
    focusEvent(&e, true, 2);
    EXPECT_EQ(e.cursorPosition(), 0);
}

TEST(LineEditWidget, SizeHints)
{
    WindowSystem ws;
    CkuvLineEdit e;
    EXPECT_EQ(e.sizeHint(), CkuvSize(146, 20));
    EXPECT_EQ(e.minimumSizeHint(), CkuvSize(18, 22));
    // The frame accounts for 2 pixels in each direction of both hints: 146 x 20 becomes 144 x 18,
    // and 18 x 22 becomes 16 x 20.
    e.setFrame(false);
    EXPECT_EQ(e.sizeHint(), CkuvSize(144, 18));
    EXPECT_EQ(e.minimumSizeHint(), CkuvSize(16, 20));
    CkuvFont small;
    small.setFontSize(10);
    e.setFont(small);
    e.setFrame(true);
    // 16 for the smaller font plus the 2 of the frame, which is switched on again above.
    EXPECT_EQ(e.sizeHint().height(), 16 + 2);
    EXPECT_EQ(e.sizePolicy().horizontalPolicy(), CkuvSizePolicy::Expanding);
    EXPECT_EQ(e.sizePolicy().verticalPolicy(), CkuvSizePolicy::Fixed);
}

TEST(LineEditWidget, PointerPlacesAndSelects)
{
    WindowSystem ws;
    BaseWindow top;
    CkuvLineEdit *e = new CkuvLineEdit("foo bar ", &top);
    e->setGeometry(10, 10, 200, 24);
    top.show();
    flushPosted();
    EXPECT_EQ(e->cursor().shape(), 4); // the text-entry pointer
    const int onA = textWidth("foo b") + 2; // inside the "a"
    mouse(e, 2, onA, 10);
    EXPECT_EQ(e->cursorPosition(), 5);
    // A move with the left button held selects from the press at 5 back to 0, and the cursor
    // follows to 0.
    mouse(e, 5, 1, 10, 0, 1);
    EXPECT_EQ(e->selectedText(), "foo b");
    mouse(e, 2, 1, 10, 2, 2); // right button: nothing
    EXPECT_EQ(e->cursorPosition(), 0);
    // A double click selects the word without the space behind it. The further press below selects
    // the whole text, trailing space included.
    mouse(e, 4, onA, 10);
    EXPECT_EQ(e->selectedText(), "bar");
    mouse(e, 2, onA, 10); // within the double-click interval
    EXPECT_EQ(e->selectedText(), "foo bar ");
    // A press beyond the text puts the cursor at its end, 8, because the trailing space counts.
    mouse(e, 2, 190, 10);
    EXPECT_EQ(e->cursorPosition(), 8);
}

TEST(LineEditWidget, DrawsTextCursorAndScrolls)
{
    WindowSystem ws;
    BaseWindow top;
    CkuvLineEdit *e = new CkuvLineEdit("Hello", &top);
    const int w = 120, h = 26, fw = 2;
    e->setGeometry(20, 20, w, h);
    top.show();
    focusEvent(e, true, 0);
    e->end(false);
    flushPosted();
    ws.savePng("lineedit.png");
    const int y = 20 + h / 2;
    // Looks for the cursor's red in the middle row of the edit. The 20 turns the edit's own x into
    // a window x.
    auto cursorAt = [&](int x) { return ws.logicalPixel(20 + x, y) == 0xFFFF0000u; };
    const int cix = textWidth("Hello");
    // The text starts 3 pixels inside the frame, at 5, and the cursor stands one text width
    // further on.
    EXPECT_TRUE(cursorAt(fw + 3 + cix));
    // Searches the area between the frame and the cursor and stops at the first hit. The cursor's
    // column is left out, so the cursor cannot pass for text.
    bool ink = false;
    for (int x = fw + 3; x < fw + 3 + cix && !ink; ++x)
        for (int yy = 20 + fw + 1; yy < 20 + h - fw - 1 && !ink; ++yy)
            ink = isInk(ws.logicalPixel(20 + x, yy));
    EXPECT_TRUE(ink);
    EXPECT_TRUE(isInk(ws.logicalPixel(21, 21))); // the sunken frame, on the option filled from the widget: from (1, 1)
    EXPECT_EQ(ws.logicalPixel(20 + w - 4, y), BaseWindow::basePixel());

    // A long text scrolls so that the cursor sits one pixel inside the right edge.
    e->setText("The quick brown fox jumps over the lazy dog");
    // Delivers the pending repaint; without it the pixels read below would be those of the
    // previous text.
    flushPosted();
    ws.savePng("lineedit-scrolled.png");
    EXPECT_TRUE(cursorAt(w - fw - 2));
    // Moving to the start has to scroll the long text back, so the cursor is again at the left
    // margin.
    e->home(false);
    flushPosted();
    EXPECT_TRUE(cursorAt(fw + 3));

    // Right alignment of a short text puts text and cursor at the right edge.
    e->setText("ab");
    e->setAlignment(KUV::AlignRight | KUV::AlignVCenter);
    EXPECT_EQ(e->alignment(), 0x82);
    flushPosted();
    ws.savePng("lineedit-right.png");
    EXPECT_TRUE(cursorAt(w - fw - 3));
    // A read-only edit draws no cursor, even though it still has the focus.
    e->setReadOnly(true);
    flushPosted();
    EXPECT_FALSE(cursorAt(w - fw - 3));
}
