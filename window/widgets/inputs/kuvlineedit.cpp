// The editing model of the line edit: text and mask, cursor and selection,
// validation and the undo history. GUI thread only.

#include "window/widgets/inputs/kuvlineedit.h"

#include "kernel/text/kuvbytearray.h"
#include "kernel/text/kuvtextunicodetables.h"
#include "window/widgets/core/kuvcontrolstyle_p.h"
#include "window/widgets/inputs/kuvlineedit_p.h"
#include "window/widgets/inputs/kuvvalidator.h"

#include <algorithm>
#include <climits>

namespace Zarvik {

namespace {

// Relies on Insert to Delete being one unbroken run in the enum. undo() and redo() use it to see
// where a run of single-character edits changes kind.
bool isPlainKind(unsigned kind)
{
    return kind >= CkuvLineEditPrivate::Insert && kind <= CkuvLineEditPrivate::Delete;
}

// U+00A0, the no-break space, counts as part of a word, so word movement does not stop at it.
bool isWhiteSpaceChar(CkuvChar c)
{
    return CkuvTextUnicodeTables::category(c.unicode()) == CkuvChar::Separator_Space && c.unicode() != 0x00A0;
}

bool isLineSeparatorChar(CkuvChar c) { return c.unicode() == 0x2028; }

} // namespace

CkuvLineEditPrivate::CkuvLineEditPrivate()
    : frame(1), cursorVisible(0), separator(0), readOnly(0), dragEnabled(0), alignment(0x80), echoMode(0),
      textDirty(0), selDirty(0), validInput(1)
{
}

CkuvLineEditPrivate::~CkuvLineEditPrivate()
{
    delete[] maskData;
    tripleClickTimer.stop();
}

// What callers see as the text: the mask's separators stay in, its blanks are taken out.
std::string CkuvLineEditPrivate::userText() const { return stripString(text).toStdString(); }

void CkuvLineEditPrivate::dropSelection()
{
    // Only notes that a selection went away; finishChange() or moveCursor() sends
    // selectionChanged() later. A mark that is already set must survive a second call.
    selDirty = selDirty || hasSelection();
    selstart = selend = 0;
}

// ------------------------------------------------------------ text changes

void CkuvLineEditPrivate::setText(const CkuvString &t, int pos, bool byUser)
{
    dropSelection();
    const CkuvString old = text;
    // Masked text is kept at full length: what maskString() placed, then blanks and separators to
    // the end. With mask 99-99 and blank '_', "12" becomes "12-__".
    if (maskData) {
        text = maskString(0, t, true);
        const int n = text.size();
        text += clearString(n, maxLength - n);
    } else {
        // A negative maxLength means no limit.
        text = (t.isEmpty() || maxLength < 0) ? t : t.left(maxLength);
    }
    // Old commands hold positions in the old text, so they cannot be replayed on the new one.
    // Setting text is thus not undoable and leaves the edit unmodified.
    history.clear();
    modifiedState = undoState = 0;
    cursor = pos < 0 ? text.size() : std::min(pos, text.size());
    textDirty = !(text == old);
    finishChange(-1, true, byUser);
}

// Ends an edit: validates it, takes it back if refused, then sends the signals. revertTo is the
// undoState from before the edit; -1 skips validation, as for text set by the program and for undo
// and redo.
bool CkuvLineEditPrivate::finishChange(int revertTo, bool repaint, bool byUser)
{
    KUV_M(CkuvLineEdit);
    bool lineDirty = selDirty;
    if (textDirty) {
        const bool wasValid = validInput;
        validInput = true;
        if (validator && revertTo >= 0) {
            std::string copy = text.toStdString();
            int cursorCopy = cursor;
            // Intermediate passes too, otherwise a half-typed value could not be entered.
            validInput = validator->validate(copy, cursorCopy) != CkuvValidator::Invalid;
            // The validator may also move the cursor; the clamp keeps it inside the text.
            if (validInput)
                cursor = std::max(0, std::min(cursorCopy, text.size()));
        }
        if (revertTo >= 0 && wasValid && !validInput) {
            undo(revertTo);
            // Cut here so that redo() cannot bring the refused edit back.
            history.resize(undoState);
            // The unmodified point lay in the part just cut off. -1 matches no undoState, so the
            // text counts as modified from now on.
            if (modifiedState > undoState)
                modifiedState = -1;
            validInput = true;
            // Cleared so that a refused edit sends no textEdited or textChanged.
            textDirty = false;
        }
        updateTextLayout();
        lineDirty = lineDirty || textDirty;
        if (textDirty) {
            // Cleared before the signals: a handler may change the text again and come back into
            // this function.
            textDirty = false;
            const std::string actual = userText();
            if (byUser)
                m->transmit<void, std::string>(actual, "textEdited(const std::string)");
            m->transmit<void>("updateMicroFocus()");
            m->transmit<void, std::string>(actual, "textChanged(const std::string)");
        }
    }
    if (selDirty) {
        selDirty = false;
        m->transmit<void>("selectionChanged()");
    }
    if (lineDirty || repaint)
        m->update();
    // Comes after the text signals, so a cursor handler runs when the text change has been
    // announced.
    transmitCursorPositionChanged();
    return true;
}

void CkuvLineEditPrivate::updateTextLayout()
{
    KUV_M(CkuvLineEdit);
    // Unprintable characters become spaces one for one, so this replacement shifts no position
    // between display and text. Word movement reads display, which is why it must be rebuilt
    // whenever the text changes.
    CkuvString shown = CkuvString::fromStdString(m->displayText());
    CkuvChar *u = nullptr;
    for (int i = 0; i < shown.size(); ++i) {
        if (!shown.at(i).isPrint()) {
            if (!u)
                u = shown.data();
            u[i] = CkuvChar(' ');
        }
    }
    display = shown;
}

void CkuvLineEditPrivate::insert(const CkuvString &s)
{
    if (maskData) {
        const CkuvString ms = maskString(cursor, s, false);
        for (int i = 0; i < ms.size(); ++i) {
            // A mask overwrites instead of shifting, so each character is logged as old one out,
            // new one in. Undo takes them in reverse: it removes the new character, then puts the
            // old one back. Must run before the replace below, as it reads the old text.
            addCommand(Command(DeleteSelection, text.at(cursor + i), cursor + i));
            addCommand(Command(Insert, ms.at(i), cursor + i));
        }
        text.replace(cursor, ms.size(), ms);
        cursor += ms.size();
        // Jumps over separators to the next input position. In 99-99, typing at 1 moves the cursor
        // to 2 and then to 3. The jump also starts a new undo step; -1 means the mask is full, so
        // the cursor goes to its end.
        const int next = findInMask(cursor, true, false);
        if (next != cursor)
            separator = true;
        cursor = next == -1 ? maxLength : next;
    } else {
        // What does not fit is dropped: with maxLength 10 and 8 characters present, inserting 5
        // keeps the first 2.
        int room = maxLength < 0 ? s.size() : std::max(0, maxLength - text.size());
        const int n = std::min(room, s.size());
        for (int i = 0; i < n; ++i)
            addCommand(Command(Insert, s.at(i), cursor + i));
        text.insert(cursor, s.unicode(), n);
        cursor += n;
    }
    textDirty = true;
}

// Removes the character at the cursor in both directions; backspace() moves the cursor first.
// backwards just selects the logged kind, which decides on which side of the character undo leaves
// the cursor.
void CkuvLineEditPrivate::del(bool backwards)
{
    if (cursor >= text.size())
        return;
    unsigned kind = backwards ? Remove : Delete;
    // The 2 is added to the enum value itself, so reordering the command kinds would change what a
    // masked deletion is logged as.
    if (maskData)
        kind += 2;
    addCommand(Command(kind, text.at(cursor), cursor));
    if (maskData) {
        // The place is blanked rather than removed, to keep later characters at their mask
        // positions, and the blank is logged so that undo can take it out again.
        text.replace(cursor, 1, clearString(cursor, 1));
        addCommand(Command(Insert, text.at(cursor), cursor));
    } else {
        text.remove(cursor, 1);
    }
    textDirty = true;
}

void CkuvLineEditPrivate::removeSelectedText()
{
    if (!(selstart < selend && selend <= text.size()))
        return;
    // Makes the removal start a new undo step, apart from the typing before it.
    separator = true;
    if (selstart <= cursor && cursor < selend) {
        // The cursor stood inside: undo puts every character back around it.
        for (int i = cursor; i >= selstart; --i)
            addCommand(Command(DeleteSelection, text.at(i), i));
        // These positions count in the text left once the first loop's characters are gone. In
        // "abcdef" with 1 to 5 selected and the cursor at 3, d, c and b are logged at 3, 2, 1 and
        // e at 1. Undo inserts e, b, c, d, which leaves the cursor at 3 again.
        for (int i = selend - 1; i > cursor; --i)
            addCommand(Command(DeleteSelection, text.at(i), i - cursor + selstart - 1));
    } else {
        // Logged back to front, so each position still holds when redo removes them in this order.
        for (int i = selend - 1; i >= selstart; --i)
            addCommand(Command(RemoveSelection, text.at(i), i));
    }
    if (maskData) {
        text.replace(selstart, selend - selstart, clearString(selstart, selend - selstart));
        for (int i = selstart; i < selend; ++i)
            addCommand(Command(Insert, text.at(i), i));
    } else {
        text.remove(selstart, selend - selstart);
    }
    // Moves the cursor back by the removed characters before it. With 1 to 5 removed, a cursor at
    // 7 goes to 3 and one at 3 goes to 1.
    if (cursor > selstart)
        cursor -= std::min(cursor, selend) - selstart;
    // Must follow the lines above, which still need both ends of the selection.
    dropSelection();
    textDirty = true;
}

// ------------------------------------------------------------------ history

void CkuvLineEditPrivate::addCommand(const Command &cmd)
{
    // A separator goes in just once between steps and not at the very start. Both resizes also
    // drop commands that could have been redone, since a new edit makes them stale.
    if (separator && undoState > 0 && history[undoState - 1].kind != Separator) {
        history.resize(undoState + 2);
        history[undoState++] = Command(Separator);
    } else {
        history.resize(undoState + 1);
    }
    separator = false;
    history[undoState++] = cmd;
}

void CkuvLineEditPrivate::revert(const Command &cmd)
{
    switch (cmd.kind) {
    case Insert:
        text.remove(cmd.position, 1);
        cursor = cmd.position;
        break;
    case Remove:
    case RemoveSelection:
        // The cursor lands behind the character, where it stood before a backspace; the Delete
        // kinds below leave it in front.
        text.insert(cmd.position, cmd.character);
        cursor = cmd.position + 1;
        break;
    case Delete:
    case DeleteSelection:
        text.insert(cmd.position, cmd.character);
        cursor = cmd.position;
        break;
    default:
        break;
    }
}

void CkuvLineEditPrivate::reapply(const Command &cmd)
{
    switch (cmd.kind) {
    case Insert:
        text.insert(cmd.position, cmd.character);
        cursor = cmd.position + 1;
        break;
    case Remove:
    case Delete:
    case RemoveSelection:
    case DeleteSelection:
        text.remove(cmd.position, 1);
        cursor = cmd.position;
        break;
    default:
        break;
    }
}

// A negative downTo undoes one user step. Otherwise it goes back exactly to that state, whatever
// step borders lie between, which finishChange() needs for a refused edit.
void CkuvLineEditPrivate::undo(int downTo)
{
    if (!undoAvailable())
        return;
    dropSelection();
    while (undoState > 0 && undoState > downTo) {
        const Command c = history[--undoState];
        revert(c);
        if (c.kind == Separator)
            continue;
        // A step ends before a separator or where typing turns into deleting. After typing "ab"
        // and a backspace, the first undo restores b and the second removes both letters.
        if (downTo < 0 && undoState > 0) {
            const Command &n = history[undoState - 1];
            if (n.kind == Separator || (isPlainKind(c.kind) && isPlainKind(n.kind) && c.kind != n.kind))
                break;
        }
    }
    // Marks the change only; the caller must run finishChange() to rebuild the display and send
    // the signals.
    textDirty = true;
    transmitCursorPositionChanged();
}

void CkuvLineEditPrivate::redo()
{
    if (!redoAvailable())
        return;
    dropSelection();
    while (undoState < history.size()) {
        const Command c = history[undoState++];
        reapply(c);
        if (c.kind == Separator)
            continue;
        if (undoState < history.size()) {
            const Command &n = history[undoState];
            // Unlike in undo(), a selection command does not end the step, so a replaced selection
            // and the first text typed over it are redone together.
            if (isPlainKind(c.kind) && (n.kind == Separator || (isPlainKind(n.kind) && n.kind != c.kind)))
                break;
        }
    }
    textDirty = true;
    transmitCursorPositionChanged();
}

// ------------------------------------------------------------------- cursor

void CkuvLineEditPrivate::moveCursor(int pos, bool select)
{
    KUV_M(CkuvLineEdit);
    if (pos != cursor) {
        // Moving the cursor ends the current typing run, so the next edit becomes its own undo
        // step.
        separator = true;
        // Snaps to an input position in the direction of travel. In 99-99, a move to 2 ends at 3
        // when coming from 1 and at 1 when coming from 3.
        if (maskData) {
            int snapped;
            if (pos > cursor) {
                snapped = findInMask(pos, true, false);
                pos = snapped == -1 ? maxLength : snapped;
            } else {
                snapped = findInMask(pos, false, false);
                pos = snapped == -1 ? 0 : snapped;
            }
        }
    }
    const bool fullUpdate = select || hasSelection();
    if (select) {
        // The anchor is the end of the selection away from the cursor. With 2 to 5 selected and
        // the cursor at 5, extending to 1 keeps 2 as anchor and selects 1 to 2.
        int anchor;
        if (hasSelection() && cursor == selstart)
            anchor = selend;
        else if (hasSelection() && cursor == selend)
            anchor = selstart;
        else
            anchor = cursor;
        selstart = std::min(anchor, pos);
        selend = std::max(anchor, pos);
        updateTextLayout();
    } else {
        dropSelection();
    }
    if (fullUpdate) {
        cursor = pos;
        m->update();
    } else {
        // With no selection involved, the cursor is hidden at its old place and shown at the new
        // one, without asking for a full repaint.
        m->setCursorVisible(false);
        cursor = pos;
        m->setCursorVisible(true);
    }
    if (select) {
        const CkuvStyleOptionFrame opt = m->getStyleOption();
        if (!kuvControlStyle(m)->styleHint(CkuvBaseStyle::HintBlinkCursorWhenTextSelected, &opt, m))
            m->setCursorVisible(false);
    }
    if (select || selDirty) {
        selDirty = false;
        m->transmit<void>("selectionChanged()");
    }
    transmitCursorPositionChanged();
}

bool CkuvLineEditPrivate::atWordSeparator(int pos) const
{
    // Positions outside the display are answered with false, so the word loops need no check of
    // their own.
    if (pos < 0 || pos >= display.size())
        return false;
    switch (display.at(pos).unicode()) {
    case '.': case ',': case ':': case ';': case '-': case '<': case '>':
    case '[': case ']': case '(': case ')': case '{': case '}':
        return true;
    default:
        return false;
    }
}

namespace {

// Cursor stops of the display text, as the attribute table gives them.
bool isCursorStop(const CkuvString &s, int i)
{
    const CkuvChar c = s.at(i);
    switch (CkuvTextUnicodeTables::category(c.unicode())) {
    // A combining mark belongs to the character before it, so the cursor must not stop between
    // them.
    case CkuvChar::Mark_NonSpacing:
        return false;
    case CkuvChar::Other_Surrogate:
        // A surrogate pair is one character in two units: its first unit is a stop, its second is
        // not.
        return c.isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate();
    default:
        return true;
    }
}

} // namespace

int CkuvLineEditPrivate::nextCursorPosition(int pos, int mode)
{
    const int len = display.size();
    // At the end the position comes back unchanged, which cursorForward() takes as its sign to
    // stop.
    if (pos >= len)
        return pos;
    ++pos;
    auto space = [&](int i) { return i >= 0 && i < len && isWhiteSpaceChar(display.at(i)); };
    auto lineSep = [&](int i) { return i >= 0 && i < len && isLineSeparatorChar(display.at(i)); };
    if (mode == CkuvLineEdit::CursorStop) {
        while (pos < len && !isCursorStop(display, pos))
            ++pos;
        return pos;
    }
    // Skips spaces to the start of the next word: in "ab cd", a word step from 0 ends at 3.
    // Punctuation is a stop too, so in "a.b" it ends at 1.
    while (pos < len && space(pos))
        ++pos;
    if (pos >= len)
        return len;
    if (lineSep(pos) || space(pos - 1))
        return pos;
    for (;;) {
        if (atWordSeparator(pos))
            return pos;
        ++pos;
        if (pos >= len || lineSep(pos) || space(pos - 1))
            return pos;
    }
}

int CkuvLineEditPrivate::previousCursorPosition(int pos, int mode)
{
    const int len = display.size();
    if (pos <= 0)
        return 0;
    // The display can be shorter than the text, and is empty with NoEcho, so the position is first
    // brought into its range.
    pos = std::min(pos, len) - 1;
    if (pos < 0)
        return 0;
    auto space = [&](int i) { return i >= 0 && i < len && isWhiteSpaceChar(display.at(i)); };
    auto lineSep = [&](int i) { return i >= 0 && i < len && isLineSeparatorChar(display.at(i)); };
    if (mode == CkuvLineEdit::CursorStop) {
        while (pos > 0 && !isCursorStop(display, pos))
            --pos;
        return pos;
    }
    while (pos > 0 && space(pos))
        --pos;
    if (pos == 0)
        return 0;
    if (lineSep(pos) || space(pos - 1))
        return pos;
    for (;;) {
        // p remembers the place after the punctuation: in "ab-cd", a step back from 5 ends at 3,
        // behind the hyphen.
        const int p = pos;
        --pos;
        if (atWordSeparator(pos))
            return p;
        if (pos == 0 || lineSep(pos) || space(pos - 1))
            return pos;
    }
}

void CkuvLineEditPrivate::transmitCursorPositionChanged()
{
    if (cursor == lastCursorPos)
        return;
    const int old = lastCursorPos;
    // Stored before the signal, so that a handler moving the cursor again reports from the right
    // old position.
    lastCursorPos = cursor;
    mm_func()->transmit<void, int, int>(old, cursor, "cursorPositionChanged(int, int)");
}

// -------------------------------------------------------------------- masks

bool CkuvLineEditPrivate::isValidInput(CkuvChar c, CkuvChar maskChar, CkuvChar blank)
{
    // A lower-case mask letter accepts what its upper-case partner does and the blank as well. D
    // and d leave out zero.
    switch (maskChar.unicode()) {
    case 'A':
        return c.isLetter();
    case 'a':
        return c.isLetter() || c == blank;
    case 'N':
        return c.isLetterOrNumber();
    case 'n':
        return c.isLetterOrNumber() || c == blank;
    case 'X':
        return c.isPrint();
    case 'x':
        return c.isPrint() || c == blank;
    case '9':
        return c.isNumber();
    case '0':
        return c.isNumber() || c == blank;
    case 'D':
        return c.isNumber() && c.digitValue() > 0;
    case 'd':
        return (c.isNumber() && c.digitValue() > 0) || c == blank;
    case '#':
        return c.isNumber() || c == CkuvChar('+') || c == CkuvChar('-') || c == blank;
    default:
        return false;
    }
}

namespace {

bool isMaskInputChar(kuint16 c)
{
    // Must list the same letters as isValidInput(): one missing here would be taken for a fixed
    // separator.
    switch (c) {
    case 'A': case 'a': case 'N': case 'n': case 'X': case 'x':
    case '9': case '0': case 'D': case 'd': case '#':
        return true;
    default:
        return false;
    }
}

} // namespace

void CkuvLineEditPrivate::parseInputMask(const CkuvString &mask)
{
    // The character after the semicolon is the blank: "99-99;_" gives mask 99-99 and blank '_'.
    // Without one the blank is a space.
    const int d = mask.indexOf(CkuvChar(';'));
    if (mask.isEmpty() || d == 0) {
        // An empty mask removes the present one along with the text, and the length limit returns
        // to 32767.
        if (maskData) {
            delete[] maskData;
            maskData = nullptr;
            inputMask = CkuvString();
            maxLength = 32767;
            setText(CkuvString(), -1, true);
        }
        return;
    }
    if (d == -1) {
        inputMask = mask;
        blank = CkuvChar(' ');
    } else {
        inputMask = mask.left(d);
        blank = d + 1 < mask.size() ? mask.at(d + 1) : CkuvChar(' ');
    }
    delete[] maskData;
    maskData = nullptr;

    // Two passes over the mask: count the entries, then fill them.
    for (int pass = 0; pass < 2; ++pass) {
        int n = 0;
        int caseMode = 0;
        bool escape = false;
        for (int i = 0; i < inputMask.size(); ++i) {
            const CkuvChar c = inputMask.at(i);
            bool entry = false, sep = false;
            if (escape) {
                // An escaped character is a separator even if it is a mask letter, so \9 shows a
                // fixed 9.
                entry = sep = true;
                escape = false;
            } else {
                switch (c.unicode()) {
                // Case marks and brackets take no place in the text. A case mark holds for the
                // entries after it until the next mark; '!' switches conversion off.
                case '<': caseMode = 2; break;
                case '>': caseMode = 1; break;
                case '!': caseMode = 0; break;
                case '{': case '}': case '[': case ']': break;
                case '\\': escape = true; break;
                default:
                    entry = true;
                    sep = !isMaskInputChar(c.unicode());
                    break;
                }
            }
            if (!entry)
                continue;
            if (pass == 1) {
                maskData[n].character = c;
                maskData[n].separator = sep;
                maskData[n].caseMode = caseMode;
            }
            ++n;
        }
        if (pass == 0) {
            // The mask fixes the text length: >AA-\9 has the entries A, A, - and 9, so maxLength
            // is 4.
            maxLength = n;
            // At least one entry is allocated, because a non-null maskData is what marks the mask
            // as active.
            maskData = new MaskEntry[size_t(std::max(n, 1))];
        }
    }
    const CkuvString current = text;
    setText(current, -1, true);
}

// Searches from pos itself, in either direction. With separators set it looks for the separator c;
// otherwise for an input position that takes c, or for the nearest one if c is null. Returns -1 if
// nothing matches or pos lies outside the mask.
int CkuvLineEditPrivate::findInMask(int pos, bool forward, bool separators, CkuvChar c) const
{
    if (pos < 0 || pos >= maxLength || !maskData)
        return -1;
    const int end = forward ? maxLength : -1;
    const int step = forward ? 1 : -1;
    for (int i = pos; i != end; i += step) {
        const MaskEntry &e = maskData[i];
        if (separators) {
            if (e.separator && e.character == c)
                return i;
        } else if (!e.separator) {
            if (c.isNull() || isValidInput(c, e.character))
                return i;
        }
    }
    return -1;
}

CkuvString CkuvLineEditPrivate::clearString(int pos, int len) const
{
    CkuvString s;
    if (!maskData || pos >= maxLength || pos < 0)
        return s;
    const int end = std::min(pos + std::max(len, 0), maxLength);
    // For 99-99 with blank '_' the whole range gives "__-__".
    for (int i = pos; i < end; ++i)
        s += maskData[i].separator ? maskData[i].character : blank;
    return s;
}

CkuvString CkuvLineEditPrivate::stripString(const CkuvString &s) const
{
    if (!maskData)
        return s;
    CkuvString out;
    const int end = std::min(maxLength, s.size());
    // Separators come from the mask and blanks are dropped wherever they stand: "1_-2_" becomes
    // "1-2".
    for (int i = 0; i < end; ++i) {
        if (maskData[i].separator)
            out += maskData[i].character;
        else if (s.at(i) != blank)
            out += s.at(i);
    }
    return out;
}

// Fits s into the mask from pos on and returns the stretch to put there, which may end before the
// mask does.
CkuvString CkuvLineEditPrivate::maskString(int pos, const CkuvString &s, bool fromBlank) const
{
    if (!maskData || pos >= maxLength || pos < 0)
        return CkuvString();
    // Positions that are jumped over take blanks when the whole text is set, but keep the existing
    // text when something is inserted.
    const CkuvString fill = fromBlank ? clearString(0, maxLength) : text;
    auto converted = [&](CkuvChar c, int at) {
        return maskData[at].caseMode == 1 ? c.toUpper() : maskData[at].caseMode == 2 ? c.toLower() : c;
    };
    CkuvString r;
    int i = pos, k = 0;
    while (i < maxLength && k < s.size()) {
        const CkuvChar c = s.at(k);
        // Separators are filled in whether typed or not, so "1234" and "12-34" both give "12-34"
        // in 99-99.
        if (maskData[i].separator) {
            r += maskData[i].character;
            if (c == maskData[i].character)
                ++k;
            ++i;
            continue;
        }
        if (isValidInput(c, maskData[i].character)) {
            r += converted(c, i);
            ++i;
            ++k;
            continue;
        }
        // A character that does not fit may be a separator further on. For "1-23" in 99-99 the
        // hyphen fills the second place with a blank, giving "1_-23".
        int n = findInMask(i, true, true, c);
        if (n != -1) {
            // A lone separator typed right after the same separator stays put.
            const bool justAfter = s.size() == 1 && i > 0 && maskData[i - 1].separator &&
                                   maskData[i - 1].character == c;
            if (!justAfter) {
                r += fill.mid(i, n - i + 1);
                i = n + 1;
            }
        } else {
            // Failing that, jump to the next input position that takes it; a character that fits
            // nowhere is dropped below.
            n = findInMask(i, true, false, c);
            if (n != -1) {
                r += fill.mid(i, n - i);
                r += converted(c, n);
                i = n + 1;
            }
        }
        ++k;
    }
    return r;
}

bool CkuvLineEditPrivate::hasAcceptableInput(const CkuvString &t) const
{
    if (validator) {
        std::string copy = t.toStdString();
        int pos = cursor;
        // Stricter than finishChange(): an Intermediate result is not enough here. Text and cursor
        // are copies, so the check changes nothing in the editor.
        if (validator->validate(copy, pos) != CkuvValidator::Acceptable)
            return false;
    }
    if (!maskData)
        return true;
    if (t.size() != maxLength)
        return false;
    for (int i = 0; i < maxLength; ++i) {
        const MaskEntry &e = maskData[i];
        // An unfilled place passes just where the mask letter allows the blank: with blank '_', 0
        // accepts it and 9 does not.
        if (e.separator ? t.at(i) != e.character : !isValidInput(t.at(i), e.character))
            return false;
    }
    return true;
}

// ------------------------------------------------------- public model calls

std::string CkuvLineEdit::text() const { return d_func()->userText(); }

void CkuvLineEdit::setText(const std::string &text)
{
    d_func()->setText(CkuvString::fromStdString(text), -1, false);
}

std::string CkuvLineEdit::displayText() const
{
    KUV_D(const CkuvLineEdit);
    switch (d->echoMode) {
    case NoEcho:
        return std::string();
    case Password:
    case PasswordEchoOnEdit: {
        const CkuvStyleOptionFrame opt = getStyleOption();
        const int mask = kuvControlStyle(this)->styleHint(CkuvBaseStyle::HintLineEditPasswordCharacter, &opt, this);
        // One mask character per unit of the text, so cursor positions fit both strings.
        return CkuvString(d->text.size(), CkuvChar(mask)).toStdString();
    }
    default:
        return d->text.toStdString();
    }
}

int CkuvLineEdit::maxLength() const { return d_func()->maxLength; }

void CkuvLineEdit::setMaxLength(int n)
{
    KUV_D(CkuvLineEdit);
    // With a mask the length follows from its entries and cannot be set.
    if (d->maskData)
        return;
    d->maxLength = n;
    const CkuvString current = d->text;
    // Setting the text again cuts it to the new limit, which also clears the undo history.
    d->setText(current, -1, false);
}

CkuvLineEdit::EchoMode CkuvLineEdit::echoMode() const { return EchoMode(d_func()->echoMode); }

void CkuvLineEdit::setEchoMode(EchoMode mode)
{
    KUV_D(CkuvLineEdit);
    if (unsigned(mode) == d->echoMode)
        return;
    d->echoMode = unsigned(mode) & 3u;
    d->updateTextLayout();
    update();
}

std::string CkuvLineEdit::inputMask() const
{
    KUV_D(const CkuvLineEdit);
    if (!d->maskData)
        return std::string();
    // The blank is part of the result, so 99-99 with the default blank comes back with a semicolon
    // and a space appended.
    CkuvString s = d->inputMask;
    s += CkuvChar(';');
    s += d->blank;
    return s.toStdString();
}

void CkuvLineEdit::setInputMask(const std::string &mask)
{
    KUV_D(CkuvLineEdit);
    d->parseInputMask(CkuvString::fromStdString(mask));
    if (d->maskData) {
        // Puts the cursor on the first place that takes input: at 1 for the mask (99).
        const int first = d->findInMask(0, true, false);
        const int pos = first == -1 ? d->maxLength : first;
        d->moveCursor(pos, false);
        d->separator = pos != 0;
    }
}

const CkuvValidator *CkuvLineEdit::validator() const { return d_func()->validator; }
// The validator is stored but not deleted by the line edit's private object, and the present text
// is not checked here.
void CkuvLineEdit::setValidator(const CkuvValidator *validator) { d_func()->validator = validator; }
bool CkuvLineEdit::hasAcceptableInput() const { return d_func()->hasAcceptableInput(d_func()->text); }

// Compares places in the history, so undoing back to the unmodified point makes the text
// unmodified again.
bool CkuvLineEdit::isModified() const { return d_func()->modifiedState != d_func()->undoState; }

void CkuvLineEdit::setModified(bool modified)
{
    KUV_D(CkuvLineEdit);
    d->modifiedState = modified ? -1 : d->undoState;
}

bool CkuvLineEdit::isReadOnly() const { return d_func()->readOnly; }

void CkuvLineEdit::setReadOnly(bool readOnly)
{
    d_func()->readOnly = readOnly;
    update();
}

bool CkuvLineEdit::dragEnabled() const { return d_func()->dragEnabled; }
void CkuvLineEdit::setDragEnabled(bool on) { d_func()->dragEnabled = on; }

int CkuvLineEdit::cursorPosition() const { return d_func()->cursor; }

void CkuvLineEdit::setCursorPosition(int pos)
{
    KUV_D(CkuvLineEdit);
    if (pos < 0)
        pos = 0;
    // A position past the end is ignored, whereas a negative one counts as 0.
    if (pos <= d->text.size())
        d->moveCursor(pos, false);
}

void CkuvLineEdit::cursorForward(bool select, int count)
{
    KUV_D(CkuvLineEdit);
    int c = d->cursor;
    // Counts beyond the text end at its ends.
    if (count > 0) {
        for (int i = 0; i < count; ++i) {
            const int next = d->nextCursorPosition(c, CursorStop);
            if (next == c)
                break;
            c = next;
        }
    } else {
        for (int i = count; i < 0; ++i) {
            const int previous = d->previousCursorPosition(c, CursorStop);
            if (previous == c)
                break;
            c = previous;
        }
    }
    // One move after the loop, so listeners get a single cursor signal whatever the count.
    d->moveCursor(c, select);
}

void CkuvLineEdit::cursorBackward(bool select, int count)
{
    // -INT_MIN does not fit in an int, so the largest forward count stands in for it.
    cursorForward(select, count == INT_MIN ? INT_MAX : -count);
}

void CkuvLineEdit::cursorWordForward(bool select)
{
    KUV_D(CkuvLineEdit);
    d->moveCursor(d->nextCursorPosition(d->cursor, CursorWord), select);
}

void CkuvLineEdit::cursorWordBackward(bool select)
{
    KUV_D(CkuvLineEdit);
    d->moveCursor(d->previousCursorPosition(d->cursor, CursorWord), select);
}

void CkuvLineEdit::home(bool select) { d_func()->moveCursor(0, select); }
void CkuvLineEdit::end(bool select) { d_func()->moveCursor(d_func()->text.size(), select); }

bool CkuvLineEdit::hasSelectedText() const { return d_func()->hasSelection(); }

std::string CkuvLineEdit::selectedText() const
{
    KUV_D(const CkuvLineEdit);
    if (!d->hasSelection())
        return std::string();
    // Taken from the raw text, so mask blanks in the selection are included, unlike in text().
    return d->text.mid(d->selstart, d->selend - d->selstart).toStdString();
}

int CkuvLineEdit::selectionStart() const { return d_func()->hasSelection() ? d_func()->selstart : -1; }

void CkuvLineEdit::setSelection(int start, int length)
{
    KUV_D(CkuvLineEdit);
    if (start < 0 || start > d->text.size()) {
        kuvDebug("CkuvLineEdit: Invalid start position: %d.", start);
        return;
    }
    if (length > 0) {
        d->selstart = start;
        d->selend = std::min(start + length, d->text.size());
        d->cursor = d->selend;
    } else {
        // A negative length selects backwards and leaves the cursor in front: start 5 with length
        // -3 selects 2 to 5, cursor at 2. Length 0 selects nothing.
        d->selstart = std::max(start + length, 0);
        d->selend = start;
        d->cursor = d->selstart;
    }
    update();
    d->transmitCursorPositionChanged();
}

void CkuvLineEdit::selectAll()
{
    KUV_D(CkuvLineEdit);
    // Collapsing everything at 0 first makes moveCursor() take 0 as the anchor, so the selection
    // spans the whole text.
    d->cursor = d->selstart = d->selend = 0;
    d->moveCursor(d->text.size(), true);
}

void CkuvLineEdit::deselect()
{
    KUV_D(CkuvLineEdit);
    d->dropSelection();
    d->finishChange(-1, false, true);
}

void CkuvLineEdit::insert(const std::string &text)
{
    KUV_D(CkuvLineEdit);
    if (text.empty())
        return;
    // Taken before the selection is removed, so a refused insertion also brings the selected text
    // back.
    const int prior = d->undoState;
    d->removeSelectedText();
    d->insert(CkuvString::fromStdString(text));
    d->finishChange(prior, false, true);
}

void CkuvLineEdit::backspace()
{
    KUV_D(CkuvLineEdit);
    const int prior = d->undoState;
    if (d->hasSelection()) {
        d->removeSelectedText();
    } else if (d->cursor > 0) {
        --d->cursor;
        if (d->maskData) {
            // Steps back over separators: in "12-34" with the cursor at 3, backspace goes past the
            // hyphen and blanks the 2.
            const int n = d->findInMask(d->cursor, false, false);
            if (n != d->cursor)
                d->separator = true;
            d->cursor = n == -1 ? 0 : n;
        }
        // The cursor landed inside a surrogate pair. The second half goes first and the first half
        // follows, so no lone half is left.
        if (d->cursor > 0 && d->cursor < d->text.size() && d->text.at(d->cursor).isLowSurrogate() &&
            d->text.at(d->cursor - 1).isHighSurrogate()) {
            d->del(true);
            --d->cursor;
        }
        d->del(true);
    }
    d->finishChange(prior, false, true);
}

void CkuvLineEdit::del()
{
    KUV_D(CkuvLineEdit);
    const int prior = d->undoState;
    if (d->hasSelection()) {
        d->removeSelectedText();
    } else {
        // Counts the units up to the next cursor stop, so a letter goes together with its
        // combining marks.
        const int n = d->nextCursorPosition(d->cursor, CursorStop) - d->cursor;
        for (int i = 0; i < n; ++i)
            d->del(false);
    }
    d->finishChange(prior, false, true);
}

void CkuvLineEdit::clear()
{
    KUV_D(CkuvLineEdit);
    const int prior = d->undoState;
    d->selstart = 0;
    d->selend = d->text.size();
    d->removeSelectedText();
    // Typing after the clear becomes a separate undo step. Unlike setText() with an empty string,
    // the clear itself can be undone.
    d->separator = true;
    d->finishChange(prior, false, true);
}

void CkuvLineEdit::undo()
{
    KUV_D(CkuvLineEdit);
    d->undo(-1);
    d->finishChange(-1, true, true);
}

void CkuvLineEdit::redo()
{
    KUV_D(CkuvLineEdit);
    d->redo();
    d->finishChange(-1, false, true);
}

bool CkuvLineEdit::isUndoAvailable() const { return d_func()->undoAvailable(); }
bool CkuvLineEdit::isRedoAvailable() const { return d_func()->redoAvailable(); }

const char *CkuvLineEdit::attributes()
{
    KUV_D(CkuvLineEdit);
    // Rebuilt only when the display changed. The array belongs to the line edit and is replaced by
    // the next rebuild, so callers must not keep the pointer.
    if (d->attributesBuilt && d->attributesText == d->display)
        return m_attributes;
    const CkuvString &s = d->display;
    delete[] m_attributes;
    m_attributesLength = s.size();
    m_attributes = new char[size_t(std::max(m_attributesLength, 1))];
    for (int i = 0; i < s.size(); ++i) {
        const CkuvChar c = s.at(i);
        // Bit 0x02 marks a breaking space, 0x04 a cursor stop and 0x08 a line separator. A letter
        // gives 0x04, an ordinary space 0x06.
        char a = 0;
        const bool space = CkuvTextUnicodeTables::category(c.unicode()) == CkuvChar::Separator_Space;
        if (space && c.unicode() != 0x00A0)
            a |= 0x02;
        if (isCursorStop(s, i))
            a |= 0x04;
        if (isLineSeparatorChar(c))
            a |= 0x08;
        m_attributes[i] = a;
    }
    d->attributesText = s;
    d->attributesBuilt = true;
    return m_attributes;
}

} // namespace Zarvik
