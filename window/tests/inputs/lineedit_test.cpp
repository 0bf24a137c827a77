// The line edit's editing model: text and signals, undo groups, maximum
// length, echo modes, input masks, selection, word movement and validation.

#include "kernel/kuvconnection.h"
#include "kernel/tests/kuvtestsupport.h"
#include "window/tests/kuvwindowtest.h"
#include "window/widgets/inputs/kuvlineedit.h"
#include "window/widgets/inputs/kuvvalidator.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

using namespace Zarvik;
using kuvtest::WindowSystem;

namespace {

// Records the model's signals in the order they come.
struct Signals : CkuvObject {
    // The four handlers append to one vector, so a test can compare the order of different
    // signals. What the edit did before this object was built is not in the log.
    explicit Signals(CkuvLineEdit *e)
    {
        CkuvConnection::connection(e, "textEdited(const std::string)", this,
                                   [this](std::string s) { log.push_back("edited:" + s); });
        CkuvConnection::connection(e, "textChanged(const std::string)", this,
                                   [this](std::string s) { log.push_back("changed:" + s); });
        CkuvConnection::connection(e, "selectionChanged()", this, [this]() { log.push_back("selection"); });
        CkuvConnection::connection(e, "cursorPositionChanged(int, int)", this, [this](int a, int b) {
            log.push_back("cursor:" + std::to_string(a) + ">" + std::to_string(b));
        });
    }
    // Matches by prefix: "changed" counts every textChanged entry, "changed:abc" also counts
    // "changed:abcd". An entry shorter than the prefix does not match.
    int count(const std::string &prefix) const
    {
        int n = 0;
        for (const std::string &s : log)
            n += s.compare(0, prefix.size(), prefix) == 0;
        return n;
    }
    std::vector<std::string> log;
};

// Sends one insert() per character, as separate keystrokes would, so the tests can see which calls
// the edit merges into one undo group. It splits by byte, so pass ASCII.
void type(CkuvLineEdit &e, const std::string &keys)
{
    for (char c : keys)
        e.insert(std::string(1, c));
}

} // namespace

TEST(LineEditModel, NewEditAndSetText)
{
    // Declared before the edit so that it is destroyed after it; the other tests keep the same
    // order.
    WindowSystem ws;
    CkuvLineEdit e;
    EXPECT_EQ(e.text(), "");
    EXPECT_EQ(e.maxLength(), 32767);
    EXPECT_EQ(e.cursorPosition(), 0);
    EXPECT_EQ(e.echoMode(), CkuvLineEdit::Normal);
    // With no mask and no validator, even the empty text is acceptable.
    EXPECT_TRUE(e.hasAcceptableInput());
    EXPECT_FALSE(e.isUndoAvailable());
    EXPECT_FALSE(e.isRedoAvailable());
    EXPECT_FALSE(e.isModified());
    EXPECT_EQ(e.className(), "CkuvLineEdit");

    Signals s(&e);
    e.setText("hello");
    // setText() reports textChanged but not textEdited, and the text signal comes before the
    // cursor signal. The old position arrives as -1, although cursorPosition() has just returned
    // 0.
    EXPECT_EQ(s.log, (std::vector<std::string>{"changed:hello", "cursor:-1>5"}));
    EXPECT_EQ(e.cursorPosition(), 5);
    EXPECT_FALSE(e.isUndoAvailable());
    s.log.clear();
    // Moves the cursor off the end first: setting the same text again sends no textChanged, yet it
    // still puts the cursor back at 5.
    e.setCursorPosition(1);
    e.setText("hello");
    EXPECT_EQ(s.count("changed"), 0);
    EXPECT_EQ(e.cursorPosition(), 5);

    CkuvLineEdit preset("abc");
    EXPECT_EQ(preset.text(), "abc");
    EXPECT_EQ(preset.cursorPosition(), 3);
}

TEST(LineEditModel, UndoGroupsAndRedo)
{
    WindowSystem ws;
    CkuvLineEdit e;
    type(e, "abc");
    EXPECT_TRUE(e.isUndoAvailable());
    EXPECT_TRUE(e.isModified());
    // The three inserts were merged into one group, so a single undo takes the text from "abc" to
    // "".
    e.undo();
    EXPECT_EQ(e.text(), "");
    EXPECT_TRUE(e.isRedoAvailable());
    e.redo();
    EXPECT_EQ(e.text(), "abc");
    EXPECT_EQ(e.cursorPosition(), 3);

    e.setText("");
    type(e, "ab");
    // A deletion does not join the typing before it. The history is now two groups, "ab" typed and
    // "b" removed, which undo and redo step through one at a time.
    e.backspace();
    EXPECT_EQ(e.text(), "a");
    e.undo();
    EXPECT_EQ(e.text(), "ab");
    e.undo();
    EXPECT_EQ(e.text(), "");
    e.redo();
    EXPECT_EQ(e.text(), "ab");
    e.redo();
    EXPECT_EQ(e.text(), "a");

    // A cursor move opens a new group; a new edit drops the redo tail.
    e.setText("");
    type(e, "ab");
    e.home(false);
    type(e, "x");
    EXPECT_EQ(e.text(), "xab");
    e.undo();
    EXPECT_EQ(e.text(), "ab");
    type(e, "y");
    EXPECT_FALSE(e.isRedoAvailable());

    // Read-only hides the history and turns undo() into a no-op. Had it run, it would have removed
    // the "y" and left "ab", which is what the last check excludes.
    e.setReadOnly(true);
    EXPECT_FALSE(e.isUndoAvailable());
    e.undo();
    EXPECT_NE(e.text(), "ab");
}

TEST(LineEditModel, SelectionRemovalUndoesInPlace)
{
    WindowSystem ws;
    CkuvLineEdit e("abcdef");
    // Both passes select "bcd", with the cursor at the end and then at the start. Undo has to put
    // the text back at 1 whichever side the cursor was on.
    for (int cursorInside : {0, 1}) {
        e.setText("abcdef");
        if (cursorInside)
            e.setSelection(4, -3); // 1..4, cursor at 1
        else
            e.setSelection(1, 3); // cursor at 4, the end
        // Replacing a selection removes "bcd" and inserts "X", but one undo() reverts both halves
        // and one redo() repeats them.
        e.insert("X");
        EXPECT_EQ(e.text(), "aXef");
        e.undo();
        EXPECT_EQ(e.text(), "abcdef") << cursorInside;
        e.redo();
        EXPECT_EQ(e.text(), "aXef") << cursorInside;
    }
    e.setText("abc");
    e.selectAll();
    e.del();
    EXPECT_EQ(e.text(), "");
    e.undo();
    EXPECT_EQ(e.text(), "abc");
    e.clear();
    EXPECT_EQ(e.text(), "");
}

TEST(LineEditModel, MaximumLength)
{
    WindowSystem ws;
    CkuvLineEdit e("hello");
    // Lowering the limit cuts the present text at once, "hello" to "hel", and the cut cannot be
    // undone.
    e.setMaxLength(3);
    EXPECT_EQ(e.text(), "hel");
    EXPECT_FALSE(e.isUndoAvailable());
    e.setText("abc");
    Signals s(&e);
    // The field is full, so "d" is dropped, yet textEdited and textChanged are each sent once with
    // the old text. A handler cannot take the signal as proof that the text differs.
    e.insert("d");
    EXPECT_EQ(e.text(), "abc");
    EXPECT_EQ(s.count("edited:abc"), 1);
    EXPECT_EQ(s.count("changed:abc"), 1);
    // A negative maximum does not empty the field. It lifts the limit of 3, so all five characters
    // go in: 3 + 5 = 8.
    e.setMaxLength(-1);
    e.insert("defgh");
    EXPECT_EQ(e.text(), "abcdefgh");
}

TEST(LineEditModel, EchoModes)
{
    WindowSystem ws;
    CkuvLineEdit e("abc");
    struct M {
        CkuvLineEdit::EchoMode mode;
        const char *shown;
    };
    // Only displayText() depends on the mode. Going back to Normal last shows that the hidden text
    // was kept whole.
    for (const M &m : {M{CkuvLineEdit::Password, "***"}, M{CkuvLineEdit::NoEcho, ""},
                       M{CkuvLineEdit::PasswordEchoOnEdit, "***"}, M{CkuvLineEdit::Normal, "abc"}}) {
        e.setEchoMode(m.mode);
        EXPECT_EQ(e.displayText(), m.shown);
        EXPECT_EQ(e.text(), "abc");
    }
}

TEST(LineEditModel, DigitMaskTypingAndUndo)
{
    WindowSystem ws;
    CkuvLineEdit e;
    // The character after the semicolon fills the empty positions on display. text() leaves those
    // blanks out but keeps the separator, so an untouched field reads "-" and not "".
    e.setInputMask("99-99;_");
    EXPECT_EQ(e.displayText(), "__-__");
    EXPECT_EQ(e.text(), "-");
    EXPECT_EQ(e.maxLength(), 5);
    EXPECT_EQ(e.cursorPosition(), 0);
    EXPECT_FALSE(e.hasAcceptableInput());
    EXPECT_EQ(e.inputMask(), "99-99;_");
    // While a mask is set, its five positions fix the maximum length and setMaxLength() has no
    // effect.
    e.setMaxLength(9);
    EXPECT_EQ(e.maxLength(), 5);

    type(e, "12");
    EXPECT_EQ(e.cursorPosition(), 3); // jumped over the separator
    type(e, "34");
    EXPECT_EQ(e.displayText(), "12-34");
    EXPECT_EQ(e.cursorPosition(), 5);
    EXPECT_TRUE(e.hasAcceptableInput());
    // The jump over the separator splits the typing into two groups, so the first undo removes
    // "34" and the second "12".
    e.undo();
    EXPECT_EQ(e.displayText(), "12-__");
    e.undo();
    EXPECT_EQ(e.displayText(), "__-__");

    // Inserted text may carry the separator or not: "1234" flows around the dash, and the dash in
    // "12-34" lands on the mask's own.
    for (const char *in : {"1234", "12-34"}) {
        e.setText("");
        // Makes the insertion start at the first position, wherever setText("") left the cursor.
        e.setCursorPosition(0);
        e.insert(in);
        EXPECT_EQ(e.displayText(), "12-34") << in;
    }

    // Backspace clears a position and keeps the mask's shape.
    e.backspace();
    EXPECT_EQ(e.displayText(), "12-3_");
    // Position 3 is just behind the dash. Backspace passes over the dash, which cannot be removed,
    // and clears the "2" at position 1, where the cursor then stays.
    e.setCursorPosition(3);
    e.backspace();
    EXPECT_EQ(e.displayText(), "1_-3_");
    EXPECT_EQ(e.cursorPosition(), 1);
}

TEST(LineEditModel, MaskSeparatorsCaseAndRemoval)
{
    WindowSystem ws;
    CkuvLineEdit e;
    e.setInputMask("99-99;_");
    e.setText("1");
    e.setCursorPosition(1);
    // Typing the separator early skips ahead to just behind it, from 1 to 3, and leaves the
    // skipped position blank.
    e.insert("-");
    EXPECT_EQ(e.displayText(), "1_-__");
    EXPECT_EQ(e.cursorPosition(), 3);

    e.setInputMask("99-99-99");
    // Without a semicolon part the blank is a space, and inputMask() spells that default out.
    EXPECT_EQ(e.inputMask(), "99-99-99; ");
    e.setText("12");
    e.setCursorPosition(3);
    // The cursor already stands right behind a separator, so the typed dash is swallowed.
    // Otherwise someone typing "12-34" in full would be carried on to the third group.
    e.insert("-");
    EXPECT_EQ(e.cursorPosition(), 3);
    EXPECT_EQ(e.displayText(), "12-  -  ");

    e.setInputMask(">AAA");
    EXPECT_EQ(e.cursorPosition(), 0);
    type(e, "abc");
    EXPECT_EQ(e.text(), "ABC");
    // "<" lowers the letters that follow and "!" ends the conversion, so only the first two of
    // "XYZ" change.
    e.setInputMask("<AA!A");
    e.setText("XYZ");
    EXPECT_EQ(e.text(), "xyZ");
    e.setInputMask("AAA");
    e.setText("");
    e.setCursorPosition(0);
    e.insert("1");
    EXPECT_EQ(e.text(), "");
    // The mask is \A9: the backslash makes the "A" a fixed character, so "5" goes to the digit
    // position behind it.
    e.setInputMask("\\A9");
    e.setText("5");
    EXPECT_EQ(e.displayText(), "A5");
    EXPECT_TRUE(e.hasAcceptableInput());

    // Neither string describes a position, so both switch the mask off. The text is emptied rather
    // than carried over, and the length limit returns to its default.
    for (const char *off : {"", ";x"}) {
        e.setInputMask("99;_");
        e.setText("12");
        e.setInputMask(off);
        EXPECT_EQ(e.maxLength(), 32767) << off;
        EXPECT_EQ(e.text(), "") << off;
        EXPECT_EQ(e.inputMask(), "") << off;
    }
}

TEST(LineEditModel, MaskRequiredPositions)
{
    WindowSystem ws;
    CkuvLineEdit e;
    struct C {
        const char *mask;
        const char *text;
        bool acceptable;
    };
    // Upper-case letters and "9" must be filled; lower-case letters and "#" may stay blank. In
    // "aA" the "x" takes the optional first position, so the required second one stays empty. "D"
    // refuses "0".
    for (const C &c : {C{"Aa", "x", true}, C{"aA", "x", false}, C{"D", "0", false}, C{"Dd", "1", true},
                       C{"##", "+", true}, C{"XN", "%7", true}, C{"nx", "", true}, C{"9", "", false}}) {
        e.setInputMask(c.mask);
        e.setText(c.text);
        EXPECT_EQ(e.hasAcceptableInput(), c.acceptable) << c.mask << " " << c.text;
    }
}

TEST(LineEditModel, SelectionCalls)
{
    WindowSystem ws;
    CkuvLineEdit e("hello");
    e.setSelection(1, 3);
    EXPECT_EQ(e.selectedText(), "ell");
    EXPECT_EQ(e.selectionStart(), 1);
    EXPECT_EQ(e.cursorPosition(), 4);
    e.setSelection(4, -3);
    EXPECT_EQ(e.selectedText(), "ell");
    EXPECT_EQ(e.cursorPosition(), 1);
    {
        // The complaint goes to standard output, so it is captured. Start 6 lies beyond the five
        // characters, and the refused call leaves the earlier selection in place.
        kuvtest::StdoutCapture out;
        e.setSelection(6, 1);
        EXPECT_EQ(out.text(), "CkuvLineEdit: Invalid start position: 6.\n");
    }
    EXPECT_EQ(e.selectedText(), "ell");

    Signals s(&e);
    e.deselect();
    EXPECT_FALSE(e.hasSelectedText());
    EXPECT_EQ(e.selectionStart(), -1);
    EXPECT_EQ(s.count("selection"), 1);
    e.selectAll();
    EXPECT_EQ(e.selectedText(), "hello");
    // Moving without marking drops the selection and its anchor; the next marked move starts a new
    // one at 2. Forward 2 selects 2 to 4, then back 3 crosses the anchor and selects 1 to 2, "e".
    e.setCursorPosition(2);
    e.cursorForward(true, 2);
    EXPECT_EQ(e.selectedText(), "ll");
    e.cursorBackward(true, 3);
    EXPECT_EQ(e.selectedText(), "e");
    e.end(false);
    EXPECT_EQ(e.cursorPosition(), 5);
    EXPECT_FALSE(e.hasSelectedText());
    // INT_MIN has no positive counterpart in an int, so a count like this cannot simply be negated
    // to reverse the direction.
    e.cursorForward(false, INT_MIN); // huge counts stop at the ends
    EXPECT_EQ(e.cursorPosition(), 0);
    e.cursorBackward(false, INT_MIN); // backwards by a negative count is forwards
    EXPECT_EQ(e.cursorPosition(), 5);
    e.setCursorPosition(9);
    EXPECT_EQ(e.cursorPosition(), 5);
    e.setCursorPosition(-3);
    EXPECT_EQ(e.cursorPosition(), 0);
}

TEST(LineEditModel, WordMovementAndSurrogates)
{
    WindowSystem ws;
    CkuvLineEdit e("foo bar");
    e.home(false);
    // A forward move stops at the start of the next word, 4, and goes to the end when there is
    // none.
    e.cursorWordForward(false);
    EXPECT_EQ(e.cursorPosition(), 4);
    e.cursorWordForward(false);
    EXPECT_EQ(e.cursorPosition(), 7);
    e.cursorWordBackward(false);
    EXPECT_EQ(e.cursorPosition(), 4);
    e.cursorWordBackward(false);
    EXPECT_EQ(e.cursorPosition(), 0);
    e.setText("a.b");
    e.home(false);
    // Punctuation starts a word of its own, so the move stops before the dot without any space
    // there.
    e.cursorWordForward(false);
    EXPECT_EQ(e.cursorPosition(), 1);

    // U+1F600 is two code units: one cursor stop, removed as one.
    e.setText("x\xF0\x9F\x98\x80");
    e.backspace();
    EXPECT_EQ(e.text(), "x");
    e.setText("\xF0\x9F\x98\x80y");
    e.home(false);
    e.cursorForward(false, 1);
    EXPECT_EQ(e.cursorPosition(), 2);
    e.home(false);
    e.del();
    EXPECT_EQ(e.text(), "y");

    // The literal is split before "c" because "c" is a hex digit and would be read as part of the
    // \xA0 escape.
    e.setText("a b\xC2\xA0" "c");
    const char *a = e.attributes();
    EXPECT_EQ(a[0], 0x04);
    // The space differs from the letter by the 0x02 bit alone. Entries go by position in the text,
    // not by byte, so the two-byte no-break space is entry 3.
    EXPECT_EQ(a[1], 0x06);
    EXPECT_EQ(a[3], 0x04); // no-break space is not white space
    EXPECT_EQ(e.attributes(), a);
}

TEST(LineEditModel, ValidatorRevertsInvalidEdits)
{
    WindowSystem ws;
    CkuvLineEdit e;
    CkuvIntValidator v(0, 99);
    e.setValidator(&v);
    EXPECT_EQ(e.validator(), &v);
    Signals s(&e);
    type(e, "12");
    // Drops the signals of the two accepted keys, so the counts below concern the "3" alone.
    s.log.clear();
    // 123 is above 99, so the edit is taken back before anyone hears of it: no signal and no redo
    // entry. The next undo therefore removes "12" as if the third key had not been pressed.
    type(e, "3");
    EXPECT_EQ(e.text(), "12");
    EXPECT_EQ(s.count("changed"), 0);
    EXPECT_EQ(s.count("edited"), 0);
    EXPECT_FALSE(e.isRedoAvailable());
    e.undo();
    EXPECT_EQ(e.text(), "");
    // Text set from outside is not validated.
    e.setText("abc");
    EXPECT_EQ(e.text(), "abc");
    EXPECT_FALSE(e.hasAcceptableInput());
}

TEST(LineEditModel, PropertiesByName)
{
    WindowSystem ws;
    CkuvLineEdit e("abc");
    std::string s;
    // The value travels through slot 0 of a pointer array, which is read or written according to
    // the call. The variable behind it must have the property's type.
    void *sv[] = {&s};
    ASSERT_TRUE(e.kuv_metacall(CkuvMetaProperty::ReadProperty, "text", sv));
    EXPECT_EQ(s, "abc");
    ASSERT_TRUE(e.kuv_metacall(CkuvMetaProperty::TypeNameProperty, "echoMode", sv));
    EXPECT_EQ(s, "EchoMode");
    int n = 4;
    void *nv[] = {&n};
    ASSERT_TRUE(e.kuv_metacall(CkuvMetaProperty::WriteProperty, "maxLength", nv));
    EXPECT_EQ(e.maxLength(), 4);
    // Starts as true so that the false checked below can only come from the read. The refused
    // write in between shows that this property cannot be set.
    bool b = true;
    void *bv[] = {&b};
    EXPECT_FALSE(e.kuv_metacall(CkuvMetaProperty::WriteProperty, "acceptableInput", bv));
    ASSERT_TRUE(e.kuv_metacall(CkuvMetaProperty::ReadProperty, "hasSelectedText", bv));
    EXPECT_FALSE(b);
    ASSERT_TRUE(e.kuv_metacall(CkuvMetaProperty::ReadProperty, "minimumWidth", nv)); // the widget's
}
