#pragma once
// Shared data of text cursors. The store lists every one and moves it on
// each insertion and removal (adjustPosition); its destructor nulls `priv`.

#include "window/text/kuvtextcursor.h"
#include "window/text/kuvtextdocument_p.h"

#include <atomic>

namespace Zarvik {

class CkuvTextTable;
class CkuvTextLayout;

class KUV_EXPORT CkuvTextCursorPrivate {
public:
    enum AdjustResult { CursorMoved = 0, CursorUnchanged = 1 };

    explicit CkuvTextCursorPrivate(CkuvTextDocumentPrivate *p);
    CkuvTextCursorPrivate(const CkuvTextCursorPrivate &rhs);
    ~CkuvTextCursorPrivate();
    CkuvTextCursorPrivate &operator=(const CkuvTextCursorPrivate &) = delete;

    AdjustResult adjustPosition(int positionOfChange, int charsAddedOrRemoved, CkuvTextUndoCommand::Operation op);
    void adjustCursor(int op);
    void setPosition(int newPosition) { position = newPosition; }
    // False (nothing changed) when the store cannot get memory for it.
    bool remove();
    // Fragment nodes that removing the selection may take (its splits).
    int removalNodes() const;
    void clearCells(CkuvTextTable *table, int startRow, int startCol, int numRows, int numCols,
                    CkuvTextUndoCommand::Operation op);
    bool canDelete(int pos) const;
    void insertBlock(const CkuvTextBlockFormat &format, const CkuvTextCharFormat &charFormat);
    bool movePosition(int op, int mode);
    CkuvTextBlock block() const;
    // Index of the format charFormat() gives (before it drops the object index).
    int charFormatIndex() const;
    // x of the position in its line, in the layout's pixels; -1 without a
    // laid-out line there.
    void setX();
    // The block's layout, laid out by the document layout when it has no
    // lines yet.
    CkuvTextLayout *blockLayout(const CkuvTextBlock &b) const;
    CkuvTextTable *complexSelectionTable() const;
    void selectedTableCells(int *firstRow, int *numRows, int *firstColumn, int *numColumns) const;
    void setCharFormat(const CkuvTextCharFormat &format, int mode);
    void setBlockFormat(const CkuvTextBlockFormat &format, int mode);
    void setBlockCharFormat(const CkuvTextCharFormat &format, int mode);

    std::atomic<int> ref;
    CkuvTextDocumentPrivate *priv;
    double x;
    int position;
    int anchor;
    int adjusted_anchor;
    int currentCharFormat;
    bool visualNavigation;
};

} // namespace Zarvik
