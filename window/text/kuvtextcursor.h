/*
 * Declares a value class that holds one pointer to counted data kept in kuvtextcursor_p.h. A
 * cursor is made on a document, frame, block or store. Its position is then moved while the anchor
 * either follows or stays, and the span between the two is the selection that the editing and
 * format calls work on. Because that data may be shared by several cursors, a cursor needs its own
 * copy before it changes anything. The document's search returns its hits as selections of this
 * class, and clone and setPlainText write their text through it.
 */
#pragma once
// The editing handle on a text document: a position and an anchor, moves by
// characters, words, lines and blocks, and every edit of content and
// formats. Copies share their data until one of them changes. A cursor
// whose document is gone is null and does nothing.

#include "kernel/text/kuvstring.h"
#include "window/text/kuvtextformat.h"

namespace Zarvik {

// Names alone are enough here, since these types appear as pointers, references or return types of
// mere declarations. A caller of block() or selection() must include the full header itself.
// kuvtextformat.h can't be reduced this way, because nested types such as
// CkuvTextFrameFormat::Position are used below.
class CkuvTextCursorPrivate;
class CkuvTextDocument;
class CkuvTextDocumentPrivate;
class CkuvTextDocumentFragment;
class CkuvTextBlock;
class CkuvTextFrame;
class CkuvTextTable;
class CkuvTextList;

class KUV_EXPORT CkuvTextCursor {
public:
    // The numbers are written out, and CkuvTextCursorPrivate::movePosition takes the operation as
    // a plain int, so renumbering reaches code that the compiler won't check by type.
    enum MoveOperation {
        StayPut = 0,
        DocumentStart = 1,
        LineUp = 2,
        ToLineStart = 3,
        ToBlockStart = 4,
        ToWordStart = 5,
        ToPreviousBlock = 6,
        ToPreviousChar = 7,
        ToPreviousWord = 8,
        VisualLeft = 9,
        VisualWordLeft = 10,
        DocumentEnd = 11,
        LineDown = 12,
        ToLineEnd = 13,
        ToWordEnd = 14,
        ToBlockEnd = 15,
        ToNextBlock = 16,
        ToNextChar = 17,
        ToNextWord = 18,
        VisualRight = 19,
        VisualWordRight = 20
    };
    // AnchorStays is what makes a selection. With the anchor at 27, setPosition(30, AnchorStays)
    // selects 27 to 30, while AnchorFollows brings both to 30 and leaves nothing selected.
    enum MoveMode { AnchorFollows = 0, AnchorStays = 1 };
    enum SelectionType { WordAtCursor = 0, LineAtCursor = 1, BlockAtCursor = 2, WholeDocument = 3 };

    CkuvTextCursor();
    explicit CkuvTextCursor(CkuvTextDocument *document);
    explicit CkuvTextCursor(CkuvTextFrame *frame);
    explicit CkuvTextCursor(const CkuvTextBlock &block);
    // Takes a position in the whole document, not in a block. The search adds block.position() to
    // its hit for this reason.
    CkuvTextCursor(CkuvTextDocumentPrivate *store, int pos);
    explicit CkuvTextCursor(CkuvTextCursorPrivate *d);
    CkuvTextCursor(const CkuvTextCursor &other);
    CkuvTextCursor &operator=(const CkuvTextCursor &other);
    ~CkuvTextCursor();

    bool isNull() const;
    // Compares the data pointers, not the positions. Two cursors at the same place with separate
    // data are not copies of each other, and a copy stops being one once either side detaches.
    bool isCopyOf(const CkuvTextCursor &other) const { return d == other.d; }
    CkuvTextDocument *document() const;

    int position() const;
    int anchor() const;
    int selectionStart() const;
    int selectionEnd() const;
    bool hasSelection() const;
    bool hasComplexSelection() const;
    void selectedTableCells(int *firstRow, int *numRows, int *firstColumn, int *numColumns) const;
    CkuvString selectedText() const;
    CkuvTextDocumentFragment selection() const;
    CkuvTextBlock block() const;
    int blockNumber() const;
    int columnNumber() const;
    CkuvTextBlockFormat blockFormat() const;
    CkuvTextCharFormat blockCharFormat() const;
    CkuvTextCharFormat charFormat() const;
    bool atBlockStart() const;
    bool atBlockEnd() const;
    bool atStart() const;
    bool atEnd() const;
    CkuvTextFrame *currentFrame() const;
    CkuvTextTable *currentTable() const;
    CkuvTextList *currentList() const;
    bool visualNavigation() const;
    void setVisualNavigation(bool b);

    void setPosition(int pos, MoveMode mode = AnchorFollows);
    bool movePosition(MoveOperation op, MoveMode mode = AnchorFollows, int n = 1);
    void select(SelectionType selection);
    void clearSelection();

    void insertText(const CkuvString &text);
    void insertText(const CkuvString &text, const CkuvTextCharFormat &format);
    void deleteChar();
    void deletePreviousChar();
    void removeSelectedText();
    void insertBlock();
    void insertBlock(const CkuvTextBlockFormat &format);
    void insertBlock(const CkuvTextBlockFormat &format, const CkuvTextCharFormat &charFormat);
    void insertFragment(const CkuvTextDocumentFragment &fragment);
    void insertImage(const CkuvTextImageFormat &format);
    void insertImage(const CkuvTextImageFormat &format, CkuvTextFrameFormat::Position position);
    void insertImage(const CkuvString &name);
    CkuvTextFrame *insertFrame(const CkuvTextFrameFormat &format);
    CkuvTextTable *insertTable(int rows, int columns);
    CkuvTextTable *insertTable(int rows, int columns, const CkuvTextTableFormat &format);
    CkuvTextList *createList(const CkuvTextListFormat &format);
    CkuvTextList *createList(CkuvTextListFormat::Style style);
    CkuvTextList *insertList(const CkuvTextListFormat &format);
    CkuvTextList *insertList(CkuvTextListFormat::Style style);

    void setCharFormat(const CkuvTextCharFormat &format);
    void mergeCharFormat(const CkuvTextCharFormat &format);
    void setBlockFormat(const CkuvTextBlockFormat &format);
    void mergeBlockFormat(const CkuvTextBlockFormat &format);
    void setBlockCharFormat(const CkuvTextCharFormat &format);
    void mergeBlockCharFormat(const CkuvTextCharFormat &format);

    void beginEditBlock();
    void endEditBlock();
    void joinPreviousEditBlock();

    bool operator==(const CkuvTextCursor &rhs) const;
    bool operator!=(const CkuvTextCursor &rhs) const { return !(*this == rhs); }
    bool operator<(const CkuvTextCursor &rhs) const;
    bool operator<=(const CkuvTextCursor &rhs) const;
    bool operator>(const CkuvTextCursor &rhs) const;
    bool operator>=(const CkuvTextCursor &rhs) const;

    // Gives out the shared data without counting a reference. The pointer must not outlive the
    // cursors that hold it, and a write through it shows in each cursor sharing it.
    CkuvTextCursorPrivate *dataHandle() const { return d; }

private:
    void detach();
    // formatIdx is format's interned index, or -1 to intern it here.
    void insertTextWithIndex(const CkuvString &text, const CkuvTextFormat &format, int formatIdx);
    CkuvTextDocumentPrivate *store() const;
    // A raw pointer to data with its own counter, hence the hand-written copy constructor,
    // assignment and destructor: the compiler's versions would copy the pointer and leave the
    // counter as it was.
    CkuvTextCursorPrivate *d;
};

} // namespace Zarvik
