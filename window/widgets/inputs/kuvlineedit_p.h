/*
 * Holds the state that the widget's handlers read and change, along with the operations on it.
 * Edits are recorded as single-character commands in a history, and an index into that history
 * separates what can be undone from what can be redone. The selection is a half-open range beside
 * the cursor. An optional array of mask entries restricts input and tells where the cursor may go.
 */
#pragma once
// The editing model of CkuvLineEdit: text, mask, selection, undo history.
// GUI thread only.

#include "kernel/kuvbasictimer.h"
#include "kernel/kuvvector.h"
#include "kernel/text/kuvstring.h"
#include "window/widgets/inputs/kuvlineedit.h"
#include "window/widgets/core/kuvwidget_p.h"

namespace Zarvik {

class KUV_EXPORT CkuvLineEditPrivate : public CkuvWidgetPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvLineEdit)

    enum CommandKind { Separator = 0, Insert = 1, Remove = 2, Delete = 3, RemoveSelection = 4, DeleteSelection = 5 };

    // Carries one character, so an edit of several characters takes several commands.
    struct Command {
        unsigned kind : 4;
        CkuvChar character;
        int position;
        Command(unsigned k = Separator, CkuvChar c = CkuvChar(), int pos = 0) : kind(k), character(c), position(pos) {}
    };

    struct MaskEntry {
        CkuvChar character;
        bool separator = false;
        int caseMode = 0; // 0 keep, 1 upper, 2 lower
    };

    CkuvLineEditPrivate();
    ~CkuvLineEditPrivate() override;

    void setText(const CkuvString &text, int pos, bool byUser);
    bool finishChange(int revertTo, bool repaint, bool byUser);
    void updateTextLayout();

    void insert(const CkuvString &s);
    void del(bool backwards);
    void removeSelectedText();
    void addCommand(const Command &cmd);
    void undo(int downTo);
    void redo();

    void moveCursor(int pos, bool select);
    int nextCursorPosition(int pos, int mode);
    int previousCursorPosition(int pos, int mode);
    bool atWordSeparator(int pos) const;

    void parseInputMask(const CkuvString &mask);
    CkuvString maskString(int pos, const CkuvString &s, bool fromBlank) const;
    CkuvString clearString(int pos, int len) const;
    CkuvString stripString(const CkuvString &s) const;
    int findInMask(int pos, bool forward, bool separators, CkuvChar c = CkuvChar()) const;
    static bool isValidInput(CkuvChar c, CkuvChar maskChar, CkuvChar blank);
    bool isValidInput(CkuvChar c, CkuvChar maskChar) const { return isValidInput(c, maskChar, blank); }
    bool hasAcceptableInput(const CkuvString &text) const;

    void transmitCursorPositionChanged();

    // The range excludes selend, so equal bounds mean no selection; empty text has none whatever
    // the bounds say.
    bool hasSelection() const { return !text.isEmpty() && selstart < selend; }
    void dropSelection();
    void revert(const Command &cmd);
    void reapply(const Command &cmd);
    // undoState counts the commands in effect. With 5 in history and undoState 3, both undo and
    // redo are possible; at 5 just undo is.
    bool undoAvailable() const { return !readOnly && undoState > 0; }
    bool redoAvailable() const { return !readOnly && undoState < history.size(); }
    std::string userText() const;

    CkuvString text;
    CkuvString display;
    int cursor = 0;
    // Three states: 0 without focus, -1 focused with blinking turned off, above 0 the id of the
    // running timer.
    int blinkTimer = 0;
    CkuvBasicTimer tripleClickTimer;
    // The bit-fields have no initialisers here, so the constructor must set them.
    unsigned frame : 1;
    unsigned cursorVisible : 1;
    unsigned separator : 1;
    unsigned readOnly : 1;
    unsigned dragEnabled : 1;
    unsigned alignment : 8;
    unsigned echoMode : 2;
    unsigned textDirty : 1;
    unsigned selDirty : 1;
    unsigned validInput : 1;
    int maxLength = 32767;
    // Pixels the text is shifted left; negative when short text is centred or right-aligned.
    int hscroll = 0;
    int lastCursorPos = -1;
    const CkuvValidator *validator = nullptr;
    CkuvString inputMask;
    CkuvChar blank;
    // Null when no mask is set.
    MaskEntry *maskData = nullptr;
    int modifiedState = 0;
    int undoState = 0;
    CkuvVector<Command> history;
    int selstart = 0;
    int selend = 0;
    // The display text the attribute table was built from.
    CkuvString attributesText;
    bool attributesBuilt = false;
};

} // namespace Zarvik
