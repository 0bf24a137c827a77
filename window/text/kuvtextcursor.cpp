/*
 * Implements a document cursor as a light handle over shared private data: a position, an anchor,
 * a remembered x and a pending char format. Copies of a handle share that data until one is about
 * to change it, when detach() gives it its own. Private data with a store registers there, and
 * adjustPosition() shifts its offsets when text before them comes or goes. Moves work out a new
 * position from blocks, layout lines and frames, then adjustCursor() widens the selection to whole
 * frames or table cells. Text and block insertions reserve room first, then open an edit block,
 * remove the selection, insert, close the block and recompute x.
 */
#include "window/text/kuvtextcursor.h"

#include "window/text/kuvtextcursor_p.h"
#include "window/text/kuvabstracttextdocumentlayout.h"
#include "window/text/kuvtextdocument.h"
#include "window/text/kuvtextdocumentfragment.h"
#include "window/text/kuvtextdocumentfragment_p.h"
#include "window/text/kuvtextlayout.h"
#include "window/text/kuvtextlist.h"
#include "window/text/kuvtextobject_p.h"
#include "window/text/kuvtexttable.h"
#include "window/text/kuvtexttable_p.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace Zarvik {

typedef CkuvTextUndoCommand::Operation Op;

// Accepts the class itself or anything inheriting from it, and answers false for null. The
// static_casts to CkuvTextTable below rest on this test.
static bool isTable(const CkuvTextObject *o)
{
    return o && (o->className() == "CkuvTextTable" || o->inherits("CkuvTextTable"));
}

// ---------------------------------------------------------------- cursor stops in a block

int kuvBlockNextCursorPosition(const CkuvTextBlock &block, int pos, int mode)
{
    // The position is handed to the layout as it is and the answer comes back unconverted, so both
    // are in the layout's own terms. The block must have a layout.
    CkuvTextLayout *layout = block.layout();
    return layout->nextCursorPosition(pos, CkuvTextLayout::CursorMode(mode));
}

int kuvBlockPreviousCursorPosition(const CkuvTextBlock &block, int pos, int mode)
{
    CkuvTextLayout *layout = block.layout();
    return layout->previousCursorPosition(pos, CkuvTextLayout::CursorMode(mode));
}

// ---------------------------------------------------------------- private data

CkuvTextCursorPrivate::CkuvTextCursorPrivate(CkuvTextDocumentPrivate *p)
    : ref(0), priv(p), x(0), position(0), anchor(0), adjusted_anchor(0), currentCharFormat(-1),
      visualNavigation(false)
{
    // The store gets this object's address, so the destructor has to take it out again. A null
    // store is allowed and simply leaves the cursor unregistered.
    if (priv)
        priv->addCursor(this);
}

// The copy registers itself as a cursor of its own, so later edits adjust it separately. The
// reference count is not copied but starts at 0, and whoever makes the copy sets it, as detach()
// does.
CkuvTextCursorPrivate::CkuvTextCursorPrivate(const CkuvTextCursorPrivate &rhs)
    : ref(0), priv(rhs.priv), x(rhs.x), position(rhs.position), anchor(rhs.anchor),
      adjusted_anchor(rhs.adjusted_anchor), currentCharFormat(rhs.currentCharFormat),
      visualNavigation(rhs.visualNavigation)
{
    if (priv) {
        priv->addCursor(this);
    }
}

CkuvTextCursorPrivate::~CkuvTextCursorPrivate()
{
    if (priv) {
        priv->removeCursor(this);
    }
}

// Shifts the cursor for a change of charsAddedOrRemoved characters at positionOfChange. The three
// offsets are tested one by one, because the adjusted anchor can differ from the anchor. The
// result speaks of the position alone: CursorUnchanged can be returned although an anchor moved.
CkuvTextCursorPrivate::AdjustResult CkuvTextCursorPrivate::adjustPosition(int positionOfChange,
                                                                         int charsAddedOrRemoved, Op op)
{
    AdjustResult result = CursorMoved;
    // A touched value lies after the change, or at it with CursorMoves.
    auto touched = [&](int v) { return v > positionOfChange || (v == positionOfChange && op == Op::CursorMoves); };
    auto moved = [&](int v) {
        // An offset inside a removed range falls back to its start. With 3 characters removed at
        // 10, offsets 11 and 12 become 10, while 15 becomes 12. With 4 inserted at 10, offset 11
        // becomes 15, and offset 10 becomes 14 under CursorMoves but otherwise stays.
        if (charsAddedOrRemoved < 0 && v < positionOfChange - charsAddedOrRemoved)
            return positionOfChange;
        return v + charsAddedOrRemoved;
    };
    if (!touched(position)) {
        result = CursorUnchanged;
    } else {
        position = moved(position);
        // The pending char format was chosen for the old place, so it is dropped once the position
        // is touched.
        currentCharFormat = -1;
    }
    if (touched(anchor))
        anchor = moved(anchor);
    if (touched(adjusted_anchor))
        adjusted_anchor = moved(adjusted_anchor);
    return result;
}

// Lists a frame and its ancestors, outermost first, so that two chains can be compared from index
// 0. A null frame gives an empty list.
static std::vector<CkuvTextFrame *> frameChain(CkuvTextFrame *f)
{
    std::vector<CkuvTextFrame *> chain;
    while (f) {
        chain.insert(chain.begin(), f);
        f = f->parentFrame();
    }
    return chain;
}

// Widens a selection so that it does not cut through a frame or a table cell. The position itself
// may be moved, but the anchor stays as the user set it, and the widened end goes into
// adjusted_anchor. From op it takes just the direction, and it relies on the enum order: values
// above VisualWordLeft count as forward.
void CkuvTextCursorPrivate::adjustCursor(int op)
{
    // Starting again from the raw anchor lets the selection shrink when the position comes back,
    // instead of piling up earlier widenings.
    adjusted_anchor = anchor;
    if (position == anchor)
        return;
    CkuvTextFrame *fPosition = priv->frameAt(position);
    CkuvTextFrame *fAnchor = priv->frameAt(adjusted_anchor);
    if (fPosition != fAnchor) {
        const std::vector<CkuvTextFrame *> positionChain = frameChain(fPosition);
        const std::vector<CkuvTextFrame *> anchorChain = frameChain(fAnchor);
        // After the loop i is the number of frames both ends share. If the position's chain is
        // root, A, B and the anchor's is just root, i is 1 and the position has to leave A, the
        // outermost frame not shared, rather than B alone.
        size_t i = 0;
        const size_t l = std::min(positionChain.size(), anchorChain.size());
        for (; i < l; ++i) {
            if (positionChain[i] != anchorChain[i])
                break;
        }
        // A forward move puts the position just behind the unshared frame, a backward move just
        // before it, so the frame ends up wholly inside or wholly outside the selection.
        if (op > CkuvTextCursor::VisualWordLeft) {
            if (positionChain.size() > i)
                position = positionChain[i]->lastPosition() + 1;
        } else {
            if (positionChain.size() > i)
                position = positionChain[i]->firstPosition() - 1;
        }
        // The anchor end goes to the side of its frame that faces away from the position, which
        // takes the whole frame in.
        if (position < adjusted_anchor) {
            if (anchorChain.size() > i)
                adjusted_anchor = anchorChain[i]->lastPosition() + 1;
        } else {
            if (anchorChain.size() > i)
                adjusted_anchor = anchorChain[i]->firstPosition() - 1;
        }
        // From here both ends are looked at in the innermost frame they share, which may itself be
        // a table. The first frame of the chain stands in when nothing is shared.
        fPosition = i > 0 ? positionChain[i - 1] : positionChain[0];
    }
    // Within one table, ends in different cells are pushed to cell edges. Ends in the same cell
    // are left alone, so ordinary text selection inside a cell still works.
    if (isTable(fPosition)) {
        CkuvTextTable *table = static_cast<CkuvTextTable *>(fPosition);
        const CkuvTextTableCell c_position = table->cellAt(position);
        const CkuvTextTableCell c_anchor = table->cellAt(adjusted_anchor);
        if (c_position != c_anchor && c_position.isValid() && c_anchor.isValid()) {
            // The position's cell counts as before the anchor's when it is in an earlier column,
            // or higher up in the same column. For a cell running from 20 to 24, a forward move
            // gives 25 if before and 24 if not, and a backward move gives 20 if before and 19 if
            // not.
            const bool before = (c_position.row() < c_anchor.row() && c_position.column() == c_anchor.column()) ||
                                c_position.column() < c_anchor.column();
            if (op > CkuvTextCursor::VisualWordLeft) {
                position = c_position.lastPosition() + (before ? 1 : 0);
            } else {
                position = c_position.firstPosition() - (before ? 0 : 1);
            }
            // Stepping past the last cell's end or before the first cell's
            // start would leave the table: a removal would then take one of
            // its frame markers without the other.
            position = std::max(table->firstPosition(), std::min(position, table->lastPosition()));
            // The anchor takes the far edge of its cell as seen from the position, so the anchor's
            // cell is covered whichever way the selection runs.
            adjusted_anchor = position < adjusted_anchor ? c_anchor.lastPosition() : c_anchor.firstPosition();
        }
    }
    currentCharFormat = -1;
}

CkuvTextBlock CkuvTextCursorPrivate::block() const
{
    // The block is looked up from the position on each call and not cached, so it stays right
    // after edits that split or join blocks.
    return CkuvTextBlock(priv, int(priv->blocks.findNode(position)));
}

// Returns the block's layout, having it laid out first if it has no lines yet. Inside an edit
// block that step is left out, so the result may have no lines and callers must be ready for that.
CkuvTextLayout *CkuvTextCursorPrivate::blockLayout(const CkuvTextBlock &b) const
{
    CkuvTextLayout *tl = b.layout();
    // Inside an edit block the document layout has not heard of the
    // changes yet: it is not asked then.
    if (tl->lineCount() == 0 && !priv->inEditBlock())
        if (CkuvAbstractTextDocumentLayout *dl = priv->document()->documentLayout())
            dl->blockBoundingRect(b);
    return tl;
}

// Remembers the horizontal place of the cursor on its line for later line up and line down moves.
// The value -1 means unknown, and the next vertical move outside an edit block then tries again.
void CkuvTextCursorPrivate::setX()
{
    const CkuvTextBlock b = block();
    if (!b.isValid()) {
        x = -1;
        return;
    }
    const int relative = position - b.position();
    const CkuvTextLine line = blockLayout(b)->lineForTextPosition(relative);
    x = line.isValid() ? line.cursorToX(relative) : -1;
}

// The position at x on a block's line (its last or first line), or the
// block's own position when it has no lines.
static int positionOnLine(CkuvTextCursorPrivate *d, const CkuvTextBlock &b, bool lastLine)
{
    const CkuvTextLayout *tl = d->blockLayout(b);
    if (tl->lineCount() == 0)
        return b.position();
    // xToCursor() answers relative to the block, hence the added block position. The remembered x
    // must be up to date before this is called.
    return b.position() + tl->lineAt(lastLine ? tl->lineCount() - 1 : 0).xToCursor(d->x);
}

// Tells whether a single-character delete may take the character at pos. Plain text and images may
// go, but a character tied to another kind of object may not, since that would damage the object's
// structure.
bool CkuvTextCursorPrivate::canDelete(int pos) const
{
    // Node 0 stands for no fragment, so a position without text cannot be deleted.
    const unsigned n = priv->fragments.findNode(pos);
    if (!n)
        return false;
    const int index = priv->fragments.fragment(n)->format;
    const CkuvVector<CkuvTextFormat> &interned = priv->formats.formats();
    if (index < 0 || index >= interned.size())
        return true; // an invalid format carries no object
    // The property flags answer for ordinary text without looking at the format itself.
    if (!(priv->formats.objectProperties(index) & CkuvTextFormatCollection::HasObjectIndex))
        return true;
    const CkuvTextFormat &f = interned.at(index);
    return f.objectIndex() == -1 || f.intProperty(CkuvTextFormat::ObjectType) == CkuvTextFormat::ImageObject;
}

// Splits at the cursor without reserving room or removing a selection. The public insertBlock()
// and insertTextWithIndex() do both before they come here.
void CkuvTextCursorPrivate::insertBlock(const CkuvTextBlockFormat &format, const CkuvTextCharFormat &charFormat)
{
    CkuvTextFormatCollection *formats = priv->formatCollection();
    const int idx = formats->indexForFormat(format);
    KUV_ASSERT(formats->format(idx).isBlockFormat());
    priv->beginEditBlock();
    priv->insertBlock(position, idx, formats->indexForFormat(charFormat));
    currentCharFormat = -1;
    priv->endEditBlock();
}

// Gives the table when the selection spans more than one cell, else null. Looking at the frame of
// the position is enough, because adjustCursor() has already brought both ends into a common
// frame.
CkuvTextTable *CkuvTextCursorPrivate::complexSelectionTable() const
{
    if (position == anchor)
        return nullptr;
    CkuvTextFrame *f = priv->frameAt(position);
    // The root frame is a plain frame, never a table.
    if (f == priv->rootFrame() || !isTable(f))
        return nullptr;
    CkuvTextTable *table = static_cast<CkuvTextTable *>(f);
    const CkuvTextTableCell a = table->cellAt(position);
    const CkuvTextTableCell b = table->cellAt(adjusted_anchor);
    return a != b ? table : nullptr;
}

// Reports the rectangle of cells around both ends, or -1 in all four outputs when the selection is
// not a complex one. A caller can therefore test the row alone.
void CkuvTextCursorPrivate::selectedTableCells(int *firstRow, int *numRows, int *firstColumn, int *numColumns) const
{
    *firstRow = *numRows = *firstColumn = *numColumns = -1;
    CkuvTextTable *table = complexSelectionTable();
    if (!table)
        return;
    const CkuvTextTableCell a = table->cellAt(position);
    const CkuvTextTableCell b = table->cellAt(adjusted_anchor);
    // Spans widen the rectangle. A cell at row 1, column 2 spanning two rows, with another at row
    // 0, column 0, gives first row 0, max(3, 1) = 3 rows, first column 0 and 3 columns.
    if (!a.isValid() || !b.isValid())
        return;
    *firstRow = std::min(a.row(), b.row());
    *numRows = std::max(a.row() + a.rowSpan(), b.row() + b.rowSpan()) - *firstRow;
    *firstColumn = std::min(a.column(), b.column());
    *numColumns = std::max(a.column() + a.columnSpan(), b.column() + b.columnSpan()) - *firstColumn;
}

// Empties the cells but keeps them in the table.
void CkuvTextCursorPrivate::clearCells(CkuvTextTable *table, int startRow, int startCol, int numRows, int numCols,
                                       Op op)
{
    priv->beginEditBlock();
    for (int row = startRow; row < startRow + numRows; ++row) {
        for (int col = startCol; col < startCol + numCols; ++col) {
            // The cell is asked for its positions inside the loop, since each removal shifts the
            // cells behind it. A spanning cell can turn up more than once, and on later visits it
            // is already empty and passed over.
            const CkuvTextTableCell cell = table->cellAt(row, col);
            if (!cell.isValid())
                continue;
            const int start = cell.firstPosition();
            const int end = cell.lastPosition();
            if (end > start)
                priv->remove(start, end - start, op);
        }
    }
    priv->endEditBlock();
}

// Upper bound of the fragment nodes a removal may need: two for a plain range, or two for each
// selected cell, as both ends of a range may split a fragment. A selection of 2 rows by 3 columns
// gives 12. Methods that insert afterwards add this to their own need.
int CkuvTextCursorPrivate::removalNodes() const
{
    if (anchor == position)
        return 0;
    int row, rows, column, columns;
    selectedTableCells(&row, &rows, &column, &columns);
    return row >= 0 ? 2 * rows * columns : 2;
}

// Removes the selection and collapses the cursor. No selection counts as success, and false means
// that room could not be reserved, in which case neither the text nor the cursor has changed.
bool CkuvTextCursorPrivate::remove()
{
    if (anchor == position)
        return true;
    // The table and cells once (what removalNodes() counts).
    CkuvTextTable *table = complexSelectionTable();
    int startRow = -1, startCol = -1, numRows = -1, numCols = -1;
    if (table)
        selectedTableCells(&startRow, &numRows, &startCol, &numCols);
    // Reserving comes before the edit block opens, so the early return leaves no block open.
    if (!priv->reserveNodes(startRow >= 0 ? 2 * numRows * numCols : 2, 0))
        return false;
    priv->beginEditBlock();
    currentCharFormat = -1;
    // Both ends are read before any text goes, because the removal moves the cursor's own offsets.
    const int pos1 = std::min(position, adjusted_anchor);
    const int pos2 = std::max(position, adjusted_anchor);
    // The operation tells the store which end the cursor stood at: CursorMoves for the end of the
    // range, CursorStays for its start.
    const Op op = adjusted_anchor < position ? Op::CursorMoves : Op::CursorStays;
    if (table) {
        clearCells(table, startRow, startCol, numRows, numCols, op);
        adjusted_anchor = anchor = position;
    } else {
        priv->removeReserved(pos1, pos2 - pos1, op);
        adjusted_anchor = anchor = position;
    }
    priv->endEditBlock();
    return true;
}

// Runs f over each selected cell (a spanning cell once) or the plain range.
template <typename F>
static void forSelection(CkuvTextCursorPrivate *d, F f)
{
    // Without a selection f still runs once, with from equal to to. The block methods count on
    // that to reach the cursor's block, whereas setCharFormat() has to skip empty ranges.
    int row1, numRows, col1, numCols;
    d->selectedTableCells(&row1, &numRows, &col1, &numCols);
    if (row1 >= 0) {
        CkuvTextTable *table = d->complexSelectionTable();
        for (int r = row1; r < row1 + numRows; ++r) {
            for (int c = col1; c < col1 + numCols; ++c) {
                const CkuvTextTableCell cell = table->cellAt(r, c);
                // A slot covered by a span yields the spanning cell, whose row and column are
                // those of its top left slot. For a cell at (0, 0) spanning two columns, slot (0,
                // 1) reports column 0 and is skipped.
                if (cell.row() != r || cell.column() != c)
                    continue;
                f(cell.firstPosition(), cell.lastPosition());
            }
        }
    } else {
        f(std::min(d->position, d->adjusted_anchor), std::max(d->position, d->adjusted_anchor));
    }
}

void CkuvTextCursorPrivate::setCharFormat(const CkuvTextCharFormat &_format, int mode)
{
    CkuvTextCharFormat format = _format;
    // The object index would tie the text to some document object, so it is taken off the copy and
    // the caller's format stays as it was.
    format.clearProperty(CkuvTextFormat::ObjectIndex);
    // If room for the splits cannot be had, the formatting is dropped as a whole and the text
    // keeps its old format.
    if (!priv->reserveNodes(removalNodes(), 0))
        return;
    priv->beginEditBlock();
    forSelection(this, [&](int from, int to) {
        if (to > from)
            priv->setCharFormat(from, to - from, format, CkuvTextDocumentPrivate::FormatChangeMode(mode));
    });
    priv->endEditBlock();
}

// Applies the format to the blocks from the one holding the start to the one holding the end, both
// included, even if they are just partly selected. The object index is left in the format, because
// createList() uses this path to attach blocks to a list.
void CkuvTextCursorPrivate::setBlockFormat(const CkuvTextBlockFormat &format, int mode)
{
    priv->beginEditBlock();
    forSelection(this, [&](int from, int to) {
        const CkuvTextBlock b1(priv, int(priv->blocks.findNode(from)));
        const CkuvTextBlock b2(priv, int(priv->blocks.findNode(to)));
        priv->setBlockFormat(b1, b2, format, CkuvTextDocumentPrivate::FormatChangeMode(mode));
    });
    priv->endEditBlock();
}

void CkuvTextCursorPrivate::setBlockCharFormat(const CkuvTextCharFormat &_format, int mode)
{
    CkuvTextCharFormat format = _format;
    format.clearProperty(CkuvTextFormat::ObjectIndex);
    priv->beginEditBlock();
    forSelection(this, [&](int from, int to) {
        unsigned b = priv->blocks.findNode(from);
        const unsigned e = priv->blocks.findNode(to);
        // A block's char format sits on the one character in front of the block: for a block at 50
        // that is character 49. For the first block this gives -1, the same value
        // charFormatIndex() treats as the first block's own format.
        while (b) {
            priv->setCharFormat(int(priv->blocks.position(b)) - 1, 1, format,
                                CkuvTextDocumentPrivate::FormatChangeMode(mode));
            // The test comes after the work so that the last block is included, and a range within
            // one block still gets its single pass.
            if (b == e)
                break;
            b = priv->blocks.next(b);
        }
    });
    priv->endEditBlock();
}

// Makes one step. A refused step returns false with the position and anchors untouched, though the
// pending char format is already dropped. Apart from StayPut, true means that the position found
// differs from the old one.
bool CkuvTextCursorPrivate::movePosition(int op, int mode)
{
    currentCharFormat = -1;
    CkuvTextBlock blockIt = block();
    if (!blockIt.isValid())
        return false;
    // Where the block's layout direction is 1, left on screen means forward in the text, so visual
    // moves are turned into logical ones. The changed op also serves the table checks and
    // adjustCursor() below, which need the real direction in the text.
    if (blockIt.blockFormat().intProperty(CkuvTextFormat::LayoutDirection) == 1) {
        if (op == CkuvTextCursor::VisualLeft)
            op = CkuvTextCursor::ToNextChar;
        else if (op == CkuvTextCursor::VisualRight)
            op = CkuvTextCursor::ToPreviousChar;
        else if (op == CkuvTextCursor::VisualWordLeft)
            op = CkuvTextCursor::ToNextWord;
        else if (op == CkuvTextCursor::VisualWordRight)
            op = CkuvTextCursor::ToPreviousWord;
    }
    const int relativePos = position - blockIt.position();
    const CkuvString blockText = blockIt.text();
    int newPosition = position;
    bool adjustX = true;
    // Inside an edit block the lines may be stale: the line stays unknown.
    CkuvTextLayout *layout = blockLayout(blockIt);
    const CkuvTextLine line = priv->inEditBlock() ? CkuvTextLine() : layout->lineForTextPosition(relativePos);

    // x is worked out once, when it is unknown, and then kept through a run of vertical moves.
    if ((op == CkuvTextCursor::LineUp || op == CkuvTextCursor::LineDown) && x == -1 && !priv->inEditBlock())
        setX();

    switch (op) {
    case CkuvTextCursor::StayPut:
        return true;
    case CkuvTextCursor::DocumentStart:
        newPosition = 0;
        break;
    case CkuvTextCursor::LineUp: {
        if (line.isValid() && line.lineNumber() > 0) {
            newPosition = blockIt.position() + layout->lineAt(line.lineNumber() - 1).xToCursor(x);
            // Keeping x lets the cursor pass over a short line and return to its old column on the
            // next long one.
            adjustX = false;
            break;
        }
        // Above the first line: the previous block's last line, or in a
        // table the cell above in the same column (the block before the
        // table from the first row).
        CkuvTextBlock target;
        CkuvTextFrame *f = priv->frameAt(position);
        if (isTable(f)) {
            CkuvTextTable *table = static_cast<CkuvTextTable *>(f);
            const CkuvTextTableCell cell = table->cellAt(position);
            // The jump to another cell is made just from the first block of a cell. From a later
            // block the previous block is still in the same cell, and the general path below finds
            // it.
            if (cell.isValid() && cell.firstPosition() == blockIt.position()) {
                const int row = cell.row() - 1;
                // From the first row the target is the character in front of the table. If the
                // table opens the document there is none, and the move is refused.
                const int p = row >= 0 ? table->cellAt(row, cell.column()).lastPosition() : table->firstPosition() - 1;
                if (p < 0)
                    return false;
                target = CkuvTextBlock(priv, int(priv->blocks.findNode(p)));
            }
        }
        if (!target.isValid())
            target = blockIt.previous();
        if (!target.isValid())
            return false;
        newPosition = positionOnLine(this, target, true);
        adjustX = false;
        break;
    }
    case CkuvTextCursor::ToLineStart:
        // If the line is unknown the position stays as it is, and the step reports that nothing
        // moved.
        if (line.isValid())
            newPosition = blockIt.position() + line.textStart();
        break;
    case CkuvTextCursor::ToBlockStart:
        newPosition = blockIt.position();
        break;
    case CkuvTextCursor::ToWordStart:
        // Refuses at the block's start and where a space is followed by a non-space, as the cursor
        // is then at a word start already. Without the second test it would go back to the word
        // before. At the end of the text no attribute is read for the position itself.
        if (relativePos == 0)
            return false;
        if (relativePos < blockText.size()) {
            CkuvTextEngine *engine = blockIt.layout()->engine();
            const unsigned char *attributes = engine->attributes();
            if ((attributes[relativePos - 1] & CharIsSpace) && !(attributes[relativePos] & CharIsSpace))
                return false;
        }
        newPosition = priv->previousCursorPosition(position, 1);
        break;
    case CkuvTextCursor::ToPreviousBlock: {
        const CkuvTextBlock prev = blockIt.previous();
        if (!prev.isValid())
            return false;
        newPosition = prev.position();
        break;
    }
    case CkuvTextCursor::ToPreviousChar:
    case CkuvTextCursor::VisualLeft:
        // The second argument is the cursor mode: 0 steps by character here and 1 by word.
        newPosition = priv->previousCursorPosition(position, 0);
        break;
    case CkuvTextCursor::ToPreviousWord:
    case CkuvTextCursor::VisualWordLeft:
        newPosition = priv->previousCursorPosition(position, 1);
        break;
    case CkuvTextCursor::DocumentEnd:
        newPosition = priv->length() - 1;
        break;
    case CkuvTextCursor::LineDown: {
        const int below = (line.isValid() ? line.lineNumber() : 0) + 1;
        if (below < layout->lineCount()) {
            newPosition = blockIt.position() + layout->lineAt(below).xToCursor(x);
            adjustX = false;
            break;
        }
        // Below the last line: the next block's first line, or in a table
        // the cell below in the same column (the block after the table from
        // the last row).
        CkuvTextBlock target;
        CkuvTextFrame *f = priv->frameAt(position);
        if (isTable(f)) {
            CkuvTextTable *table = static_cast<CkuvTextTable *>(f);
            const CkuvTextTableCell cell = table->cellAt(position);
            // The mirror of the line up case: just the last block of a cell, whose final position
            // is the cell's own last position, leads on to the cell below.
            if (cell.isValid() && cell.lastPosition() == blockIt.position() + blockIt.length() - 1) {
                // The row span has to be skipped. A cell at row 1 spanning two rows leads to row
                // 3, where adding 1 would find the same cell again.
                const int row = cell.row() + cell.rowSpan();
                const int p = row < table->rows() ? table->cellAt(row, cell.column()).firstPosition()
                                                  : table->lastPosition() + 1;
                if (p >= priv->length())
                    return false;
                target = CkuvTextBlock(priv, int(priv->blocks.findNode(p)));
            }
        }
        if (!target.isValid())
            target = blockIt.next();
        if (!target.isValid())
            return false;
        newPosition = positionOnLine(this, target, false);
        adjustX = false;
        break;
    }
    case CkuvTextCursor::ToLineEnd:
        if (line.isValid() && line.textLength() > 0) {
            newPosition = blockIt.position() + line.textStart() + line.textLength();
            // At a wrapped line the end offset is also the start of the next line. For a line of 6
            // characters ending in a space the cursor goes to 5 instead of 6, which keeps it on
            // this line. The last line needs no such step.
            if (line.lineNumber() < layout->lineCount() - 1 && blockText.at(newPosition - blockIt.position() - 1).isSpace())
                --newPosition;
        }
        break;
    case CkuvTextCursor::ToWordEnd: {
        const int len = blockText.size();
        if (relativePos >= len)
            return false;
        CkuvTextEngine *engine = blockIt.layout()->engine();
        const unsigned char *attributes = engine->attributes();
        // Starting one past the cursor guarantees progress even from a space or separator. The
        // scan then stops at a space, a word separator or the end of the block.
        int p = relativePos + 1;
        while (p < len && !(attributes[p] & CharIsSpace) && !engine->atWordSeparator(p))
            ++p;
        newPosition = blockIt.position() + p;
        break;
    }
    case CkuvTextCursor::ToBlockEnd:
        if (blockIt.length() == 0)
            return false;
        // The block's length counts its closing separator. A block at 20 with length 6 ends at 25,
        // in front of that separator.
        newPosition = blockIt.position() + blockIt.length() - 1;
        break;
    case CkuvTextCursor::ToNextBlock: {
        const CkuvTextBlock next = blockIt.next();
        if (!next.isValid())
            return false;
        newPosition = next.position();
        break;
    }
    case CkuvTextCursor::ToNextChar:
    case CkuvTextCursor::VisualRight:
        newPosition = priv->nextCursorPosition(position, 0);
        break;
    case CkuvTextCursor::ToNextWord:
    case CkuvTextCursor::VisualWordRight:
        newPosition = priv->nextCursorPosition(position, 1);
        break;
    default:
        return false;
    }

    // While selecting inside a table, a step that would wrap to another row is refused: going
    // forward from the last column to the first column of the next row lands in a smaller column,
    // and backward it is the other way round. A step leaving the cells is refused too. The ranges
    // rely on the order of the enum values.
    if (mode == CkuvTextCursor::AnchorStays) {
        CkuvTextFrame *f = priv->frameAt(position);
        if (isTable(f) && ((op >= CkuvTextCursor::ToPreviousBlock && op <= CkuvTextCursor::VisualWordLeft) ||
                           (op >= CkuvTextCursor::ToNextBlock && op <= CkuvTextCursor::VisualWordRight))) {
            CkuvTextTable *table = static_cast<CkuvTextTable *>(f);
            const CkuvTextTableCell cellAtPos = table->cellAt(position);
            const CkuvTextTableCell cellAtNew = table->cellAt(newPosition);
            if (!cellAtNew.isValid())
                return false;
            if (cellAtPos.isValid()) {
                if (op >= CkuvTextCursor::DocumentEnd && cellAtNew.column() < cellAtPos.column())
                    return false;
                if (op <= CkuvTextCursor::VisualWordLeft && cellAtNew.column() > cellAtPos.column())
                    return false;
            }
        }
    }

    KUV_ASSERT(newPosition >= 0 && newPosition < priv->length());
    // Noted before adjustCursor(), which may shift the position further. The result therefore
    // tells of the step itself and not of the widening.
    const bool moved = newPosition != position;
    position = newPosition;
    currentCharFormat = -1;
    if (mode == CkuvTextCursor::AnchorFollows) {
        anchor = position;
        adjusted_anchor = position;
    } else {
        adjustCursor(op);
    }
    // Vertical moves keep the x they aimed at. Other moves set a new one from where the cursor
    // ended up.
    if (adjustX)
        setX();
    return moved;
}

// ---------------------------------------------------------------- public cursor

CkuvTextCursor::CkuvTextCursor() : d(nullptr) {}

static CkuvTextCursorPrivate *newPrivate(CkuvTextDocumentPrivate *p)
{
    CkuvTextCursorPrivate *d = new CkuvTextCursorPrivate(p);
    // The private constructor leaves the count at 0, and this 1 stands for the handle about to
    // hold it.
    d->ref = 1;
    return d;
}

// A null document gives a null cursor, on which the edits do nothing and the queries return
// neutral values. Otherwise the cursor starts at position 0.
CkuvTextCursor::CkuvTextCursor(CkuvTextDocument *document)
    : d(document ? newPrivate(document->docHandle()) : nullptr)
{
}

CkuvTextCursor::CkuvTextCursor(CkuvTextFrame *frame) : d(frame ? newPrivate(frame->docHandle()) : nullptr)
{
    if (d) {
        d->position = d->anchor = d->adjusted_anchor = frame->firstPosition();
    }
}

CkuvTextCursor::CkuvTextCursor(const CkuvTextBlock &block)
    : d(block.isValid() ? newPrivate(block.docHandle()) : nullptr)
{
    if (d)
        d->position = d->anchor = d->adjusted_anchor = block.position();
}

// The store must not be null, as setX() looks up the block in it at once. The position is taken
// without a range check.
CkuvTextCursor::CkuvTextCursor(CkuvTextDocumentPrivate *store, int pos) : d(newPrivate(store))
{
    d->position = d->anchor = d->adjusted_anchor = pos;
    d->setX();
}

// Shares the given private data with whoever else holds it, so a change through this handle
// detaches first.
CkuvTextCursor::CkuvTextCursor(CkuvTextCursorPrivate *p) : d(p)
{
    KUV_ASSERT(d);
    ++d->ref;
}

CkuvTextCursor::CkuvTextCursor(const CkuvTextCursor &other) : d(other.d)
{
    if (d)
        ++d->ref;
}

CkuvTextCursor &CkuvTextCursor::operator=(const CkuvTextCursor &other)
{
    // The new data is taken before the old is released. In a self-assignment the count goes up and
    // down again instead of reaching 0 and deleting the data in use.
    if (other.d)
        ++other.d->ref;
    if (d && --d->ref == 0)
        delete d;
    d = other.d;
    return *this;
}

CkuvTextCursor::~CkuvTextCursor()
{
    if (d && --d->ref == 0)
        delete d;
}

// Gives this handle its own private data if others share it. It has to run before the position,
// anchors or pending format change, or the other handles would move along. The copy constructor
// registers the copy with the store.
void CkuvTextCursor::detach()
{
    if (d && d->ref.load() > 1) {
        CkuvTextCursorPrivate *copy = new CkuvTextCursorPrivate(*d);
        copy->ref = 1;
        --d->ref;
        d = copy;
    }
}

CkuvTextDocumentPrivate *CkuvTextCursor::store() const
{
    return d ? d->priv : nullptr;
}

// A cursor is null without private data, and also when its private data has no store. Most methods
// test store(), which covers both cases.
bool CkuvTextCursor::isNull() const
{
    return !d || !d->priv;
}

CkuvTextDocument *CkuvTextCursor::document() const
{
    return store() ? store()->document() : nullptr;
}

int CkuvTextCursor::position() const
{
    return store() ? d->position : -1;
}

int CkuvTextCursor::anchor() const
{
    return store() ? d->anchor : -1;
}

// Uses the adjusted anchor, so the reported range includes the frames or cells the selection was
// widened to and can be larger than the span from anchor() to position().
int CkuvTextCursor::selectionStart() const
{
    return store() ? std::min(d->position, d->adjusted_anchor) : -1;
}

int CkuvTextCursor::selectionEnd() const
{
    return store() ? std::max(d->position, d->adjusted_anchor) : -1;
}

bool CkuvTextCursor::hasSelection() const
{
    return store() && d->position != d->anchor;
}

bool CkuvTextCursor::hasComplexSelection() const
{
    return store() && d->complexSelectionTable() != nullptr;
}

void CkuvTextCursor::selectedTableCells(int *firstRow, int *numRows, int *firstColumn, int *numColumns) const
{
    if (!store()) {
        *firstRow = *numRows = *firstColumn = *numColumns = -1;
        return;
    }
    d->selectedTableCells(firstRow, numRows, firstColumn, numColumns);
}

static CkuvString rangeText(const CkuvTextDocumentPrivate *p, int from, int to)
{
    CkuvString result;
    const CkuvString &buf = p->buffer();
    int pos = from;
    while (pos < to) {
        // A fragment maps a stretch of the document to a stretch of the buffer, so a range is
        // gathered piece by piece. With a fragment at 10 of size 8 and buffer offset 100, the
        // range 12 to 15 gives offset 2 and length min(6, 3) = 3, read from 102.
        const unsigned n = p->fragments.findNode(pos);
        const int fpos = int(p->fragments.position(n));
        const int offset = pos - fpos;
        const int len = std::min(int(p->fragments.size(n)) - offset, to - pos);
        result.append(buf.unicode() + p->fragments.fragment(n)->stringPosition + offset, len);
        pos += len;
    }
    return result;
}

CkuvString CkuvTextCursor::selectedText() const
{
    if (!store() || d->position == d->anchor)
        return CkuvString();
    CkuvString result;
    // Cells are joined row by row with nothing put between them, and a cell with a span
    // contributes its text once.
    forSelection(d, [&](int from, int to) { result.append(rangeText(d->priv, from, to)); });
    return result;
}

CkuvTextDocumentFragment CkuvTextCursor::selection() const
{
    return CkuvTextDocumentFragment(*this);
}

CkuvTextBlock CkuvTextCursor::block() const
{
    return store() ? d->block() : CkuvTextBlock();
}

int CkuvTextCursor::blockNumber() const
{
    return store() ? d->block().blockNumber() : 0;
}

// Counts from the start of the laid out line, not of the block, so it starts again at 0 on a
// wrapped line. Without any lines the offset in the block is the best answer there is.
int CkuvTextCursor::columnNumber() const
{
    if (!store())
        return 0;
    const CkuvTextBlock b = d->block();
    if (!b.isValid())
        return 0;
    const int relative = d->position - b.position();
    const CkuvTextLayout *tl = d->blockLayout(b);
    if (tl->lineCount() == 0)
        return relative;
    const CkuvTextLine line = tl->lineForTextPosition(relative);
    return line.isValid() ? relative - line.textStart() : 0;
}

CkuvTextBlockFormat CkuvTextCursor::blockFormat() const
{
    return store() ? d->block().blockFormat() : CkuvTextBlockFormat();
}

CkuvTextCharFormat CkuvTextCursor::blockCharFormat() const
{
    return store() ? d->block().charFormat() : CkuvTextCharFormat();
}

// Index of the format that text typed here would get. A pending format from setCharFormat() wins
// over what the document holds.
int CkuvTextCursorPrivate::charFormatIndex() const
{
    if (currentCharFormat != -1)
        return currentCharFormat;
    // The block straight from the store (the cursor is always inside one).
    const unsigned b = priv->blocks.findNode(position);
    int pos;
    // Normally the character before the cursor decides, but at the start of a non-empty block it
    // is the one after. With a block at 5, position 7 uses character 6 and position 5 uses
    // character 5. If that block is empty, of size 1, position 5 uses character 4.
    if (b && position == int(priv->blocks.position(b)) && priv->blocks.size(b) > 1)
        pos = position;
    else
        pos = position - 1;
    // Happens at position 0 of an empty first block, where no character precedes the cursor and
    // the block's own char format serves.
    if (pos == -1)
        return priv->blockCharFormatIndex(priv->blocks.firstNode());
    const unsigned n = priv->fragments.findNode(pos);
    return priv->fragments.fragment(n)->format;
}

CkuvTextCharFormat CkuvTextCursor::charFormat() const
{
    if (!store())
        return CkuvTextCharFormat();
    CkuvTextCharFormat cfmt = d->priv->formats.format(d->charFormatIndex()).toCharFormat();
    // Taken off so that a format read beside an object can be reused without tying new text to it.
    cfmt.clearProperty(CkuvTextFormat::ObjectIndex);
    return cfmt;
}

bool CkuvTextCursor::atBlockStart() const
{
    return store() && d->position == d->block().position();
}

bool CkuvTextCursor::atBlockEnd() const
{
    if (!store())
        return false;
    const CkuvTextBlock b = d->block();
    return d->position == b.position() + b.length() - 1;
}

bool CkuvTextCursor::atStart() const
{
    return store() && d->position == 0;
}

bool CkuvTextCursor::atEnd() const
{
    return store() && d->position == d->priv->length() - 1;
}

CkuvTextFrame *CkuvTextCursor::currentFrame() const
{
    return store() ? d->priv->frameAt(d->position) : nullptr;
}

// Climbs through the parent frames, so it finds the innermost enclosing table even when the cursor
// is in a plain frame nested in a cell.
CkuvTextTable *CkuvTextCursor::currentTable() const
{
    for (CkuvTextFrame *f = currentFrame(); f; f = f->parentFrame()) {
        if (isTable(f))
            return static_cast<CkuvTextTable *>(f);
    }
    return nullptr;
}

CkuvTextList *CkuvTextCursor::currentList() const
{
    if (!store())
        return nullptr;
    // A block belongs to a list through the object index in its block format. That object can be
    // of another kind, hence the class test before the cast.
    CkuvTextObject *o = d->priv->objectForFormat(d->block().blockFormatIndex());
    if (o && (o->className() == "CkuvTextList" || o->inherits("CkuvTextList")))
        return static_cast<CkuvTextList *>(o);
    return nullptr;
}

bool CkuvTextCursor::visualNavigation() const
{
    return d && d->visualNavigation;
}

void CkuvTextCursor::setVisualNavigation(bool b)
{
    detach();
    if (d)
        d->visualNavigation = b;
}

void CkuvTextCursor::setPosition(int pos, MoveMode mode)
{
    if (!store())
        return;
    // Valid positions run from 0 to length() - 1. Anything else is reported and leaves the cursor
    // and its selection alone.
    if (pos < 0 || pos >= d->priv->length()) {
        std::printf("CkuvTextCursor::setPosition: Position '%d' out of range\n", pos);
        std::fflush(stdout);
        return;
    }
    detach();
    d->position = pos;
    d->currentCharFormat = -1;
    if (mode == AnchorFollows) {
        d->anchor = d->adjusted_anchor = pos;
    } else {
        // The operation passed here serves only as a direction for adjustCursor(), and the
        // position must be set already, since the widening starts from it.
        d->adjustCursor(pos < d->anchor ? VisualLeft : VisualRight);
    }
    d->setX();
}

bool CkuvTextCursor::movePosition(MoveOperation op, MoveMode mode, int n)
{
    if (!store())
        return false;
    detach();
    // A second step of these four would find nothing left to move and return false. One step is
    // therefore made whatever n says.
    if (op == DocumentStart || op == ToLineStart || op == DocumentEnd || op == ToLineEnd)
        n = 1;
    const int previousPosition = d->position;
    // Steps made before a refused one are kept, so false can also come with a cursor that has
    // moved part of the way.
    for (; n > 0; --n) {
        if (!d->movePosition(op, mode))
            return false;
    }
    // With visual navigation the cursor may not rest in a hidden block. It jumps to the far end of
    // the run of hidden blocks in the direction of travel.
    if (d->visualNavigation && !d->block().isVisible()) {
        CkuvTextBlock b = d->block();
        if (d->position > previousPosition) {
            while (!b.isVisible() && b.next().isValid() && !b.next().isVisible())
                b = b.next();
            d->position = b.position() + b.length() - 1;
        } else {
            while (!b.isVisible() && b.previous().isValid() && !b.previous().isVisible())
                b = b.previous();
            d->position = b.position();
        }
        d->currentCharFormat = -1;
        // The step is in the condition, so the body is empty. It repeats the same move until a
        // visible block is reached or no further move is possible.
        while (!d->block().isVisible() && d->movePosition(op, mode)) {
        }
    }
    return true;
}

void CkuvTextCursor::select(SelectionType selection)
{
    if (!store())
        return;
    clearSelection();
    const CkuvTextBlock b = d->block();
    switch (selection) {
    case WordAtCursor:
        // The results are ignored on purpose: a cursor already at the start of a word makes the
        // first move fail, and the second still selects from there.
        movePosition(ToWordStart, AnchorFollows);
        movePosition(ToWordEnd, AnchorStays);
        break;
    case LineAtCursor:
        movePosition(ToLineStart, AnchorFollows);
        movePosition(ToLineEnd, AnchorStays);
        break;
    case BlockAtCursor:
        // A length of 1 is just the separator, which leaves nothing to select.
        if (b.length() == 1)
            break;
        movePosition(ToBlockStart);
        // The selection starts at the end of the previous block and so takes in the break before
        // this one: for a block at 11 the anchor is 10. In the first block the move fails, the
        // cursor stays at the block start and the selection begins there.
        if (movePosition(ToPreviousBlock)) {
            movePosition(ToBlockEnd);
            movePosition(ToNextBlock, AnchorStays);
        }
        movePosition(ToBlockEnd, AnchorStays);
        break;
    case WholeDocument:
        movePosition(DocumentStart);
        movePosition(DocumentEnd, AnchorStays);
        break;
    }
}

void CkuvTextCursor::clearSelection()
{
    if (!store())
        return;
    detach();
    d->adjusted_anchor = d->anchor = d->position;
    d->currentCharFormat = -1;
}

void CkuvTextCursor::insertText(const CkuvString &text)
{
    if (!store())
        return;
    // The interned format at the cursor serves as it is, by its own index,
    // when it carries neither an object index nor an object type, the two
    // properties the general path takes off (interned formats are unique,
    // so interning it again would give that index back).
    const int idx = d->charFormatIndex();
    const CkuvVector<CkuvTextFormat> &interned = d->priv->formats.formats();
    if (idx >= 0 && idx < interned.size()) {
        const CkuvTextFormat &f = interned.at(idx);
        if (f.isCharFormat() && !d->priv->formats.objectProperties(idx)) {
            insertTextWithIndex(text, f, idx);
            return;
        }
    }
    CkuvTextCharFormat fmt = charFormat();
    // charFormat() has taken off the object index already. Without this the text typed beside an
    // image would carry the image's object type.
    fmt.clearProperty(CkuvTextFormat::ObjectType);
    insertText(text, fmt);
}

void CkuvTextCursor::insertText(const CkuvString &text, const CkuvTextCharFormat &_format)
{
    if (!store())
        return;
    // A format of another kind is taken as an empty char format.
    CkuvTextCharFormat format = _format.isCharFormat() ? _format : CkuvTextCharFormat();
    // Just the index is removed here and the object type stays, because insertImage() sends its
    // image format through this method.
    format.clearProperty(CkuvTextFormat::ObjectIndex);
    insertTextWithIndex(text, format, -1);
}

// Replaces the selection with the text, turning separators into new blocks. An index of -1 means
// that the format is not interned yet, otherwise the index must belong to the given format.
void CkuvTextCursor::insertTextWithIndex(const CkuvString &str, const CkuvTextFormat &format, int formatIdx)
{
    detach();
    CkuvTextDocumentPrivate *p = d->priv;
    // The store's own buffer grows with every insertion: such a text is
    // copied first.
    CkuvString ownCopy;
    if (&str == &p->buffer())
        ownCopy = str;
    const CkuvString &text = &str == &p->buffer() ? ownCopy : str;
    // Room for every run (a split and the run) and every break first, so
    // that the text goes in whole or not at all.
    int breaks = 0;
    for (int i = 0; i < text.size(); ++i) {
        const unsigned short ch = text.at(i).unicode();
        // Has to agree with the break test in the loop below, or the reserved room would not
        // match. For a carriage return with a line feed just the line feed is counted, making one
        // break of the pair.
        breaks += ch == '\n' || (ch == '\r' && !(i + 1 < text.size() && text.at(i + 1).unicode() == '\n')) ||
                  ch == kuvParagraphSeparator || ch == kuvFrameStart || ch == kuvFrameEnd;
    }
    // Two breaks ask for 4 * 2 + 2 = 10 nodes on top of the removal, and for 2 blocks. A refusal
    // leaves the selection in place as well.
    if (!p->reserveNodes(d->removalNodes() + 4 * breaks + 2, breaks))
        return;
    // The separators' char format, copied before anything can intern a
    // format (format may be an interned one, which that would move).
    std::optional<CkuvTextCharFormat> charFmt;
    if (breaks)
        charFmt = format.toCharFormat();
    p->beginEditBlock();
    d->remove();
    if (!text.isEmpty() && formatIdx < 0)
        formatIdx = p->formatCollection()->indexForFormat(format);
    if (breaks) {
        // Taken at the first break: the text before it stays in the block.
        CkuvTextBlockFormat blockFmt;
        bool haveBlockFmt = false;
        int blockStart = 0;
        for (int i = 0; i < text.size(); ++i) {
            const unsigned short ch = text.at(i).unicode();
            const bool isBreak = ch == '\r' || ch == '\n' || ch == kuvParagraphSeparator || ch == kuvFrameStart ||
                                 ch == kuvFrameEnd;
            if (!isBreak)
                continue;
            if (!haveBlockFmt) {
                blockFmt = blockFormat();
                haveBlockFmt = true;
            }
            // A carriage return followed by a line feed is one break.
            const int blockEnd = i;
            if (ch == '\r' && i + 1 < text.size() && text.at(i + 1).unicode() == '\n')
                ++i;
            // For "ab\r\ncd" the break is found at 2 and i moves on to 3. Then "ab" goes in, a
            // block follows, the next run starts at 4 and "cd" is inserted after the loop. Two
            // breaks in a row give length 0 and just a new block.
            const int len = blockEnd - blockStart;
            // The pieces go in at the current position one after another, so the order of the text
            // depends on this cursor being moved past what was inserted before.
            if (len > 0)
                p->insert(d->position, text.mid(blockStart, len), formatIdx);
            d->insertBlock(blockFmt, *charFmt);
            blockStart = i + 1;
        }
        if (blockStart < text.size())
            p->insert(d->position, text.mid(blockStart), formatIdx);
    } else if (!text.isEmpty()) {
        p->insertStringReserved(d->position, text, formatIdx);
    }
    p->endEditBlock();
    // While an outer edit block is open the lines do not show the new text yet, so x is not
    // measured from them.
    if (!p->inEditBlock())
        d->setX();
}

void CkuvTextCursor::deleteChar()
{
    if (!store())
        return;
    detach();
    if (d->position != d->anchor) {
        removeSelectedText();
        return;
    }
    if (!d->canDelete(d->position))
        return;
    const int anchor = d->anchor;
    // Builds a short selection over the next cursor step and lets remove() take it. The cursor is
    // at its start and so stays where it is.
    d->adjusted_anchor = d->anchor = d->priv->nextCursorPosition(d->anchor, 0);
    // If nothing could be removed, the anchor goes back, or the user would be left with a
    // selection that was not asked for.
    if (!d->remove())
        d->adjusted_anchor = d->anchor = anchor;
    d->setX();
}

void CkuvTextCursor::deletePreviousChar()
{
    if (!store())
        return;
    detach();
    if (d->position != d->anchor) {
        removeSelectedText();
        return;
    }
    // At the document's start there is nothing to delete, and a character tied to an object other
    // than an image is refused.
    if (d->anchor < 1 || !d->canDelete(d->anchor - 1))
        return;
    const int anchor = d->anchor;
    --d->anchor;
    CkuvTextDocumentPrivate *p = d->priv;
    const unsigned n = p->fragments.findNode(d->anchor);
    const int fpos = int(p->fragments.position(n));
    const int offset = d->anchor - fpos;
    const CkuvString &buf = p->buffer();
    const int sp = p->fragments.fragment(n)->stringPosition;
    // Deletes one code unit backwards, so a combining mark goes without its base letter. A
    // surrogate pair is the exception and goes as a whole, since half of it is no valid character.
    // The offset test keeps the look back inside this fragment.
    if (buf.at(sp + offset).isLowSurrogate() && offset > 0 && buf.at(sp + offset - 1).isHighSurrogate())
        --d->anchor;
    d->adjusted_anchor = d->anchor;
    if (!d->remove())
        d->adjusted_anchor = d->anchor = anchor;
    d->setX();
}

void CkuvTextCursor::removeSelectedText()
{
    if (!store() || d->position == d->anchor)
        return;
    detach();
    d->remove();
    d->setX();
}

void CkuvTextCursor::insertBlock()
{
    insertBlock(blockFormat());
}

void CkuvTextCursor::insertBlock(const CkuvTextBlockFormat &format)
{
    CkuvTextCharFormat charFmt = charFormat();
    // As with typed text, a break made beside an image must not carry the image's object type.
    charFmt.clearProperty(CkuvTextFormat::ObjectType);
    insertBlock(format, charFmt);
}

void CkuvTextCursor::insertBlock(const CkuvTextBlockFormat &format, const CkuvTextCharFormat &_charFormat)
{
    if (!store())
        return;
    CkuvTextCharFormat charFormat = _charFormat;
    charFormat.clearProperty(CkuvTextFormat::ObjectIndex);
    detach();
    CkuvTextDocumentPrivate *p = d->priv;
    // Asks for the room of the removal and the split together, so the selection is not lost when
    // there is no room for the block.
    if (!p->reserveNodes(d->removalNodes() + 2, 1))
        return;
    p->beginEditBlock();
    d->remove();
    d->insertBlock(format, charFormat);
    p->endEditBlock();
    if (!p->inEditBlock())
        d->setX();
}

void CkuvTextCursor::insertFragment(const CkuvTextDocumentFragment &fragment)
{
    if (!store() || fragment.isEmpty())
        return;
    detach();
    CkuvTextDocumentPrivate *p = d->priv;
    p->beginEditBlock();
    d->remove();
    // The fragment writes through this cursor, so what it holds lands where the selection was.
    fragment.d->insert(*this);
    p->endEditBlock();
    p->linkFramesInEditBlock();
    // Resources cached in the fragment's own document are handed over too, as the inserted content
    // may refer to them.
    if (fragment.d && fragment.d->doc)
        p->mergeCachedResources(fragment.d->doc->docHandle());
}

void CkuvTextCursor::insertImage(const CkuvTextImageFormat &format, CkuvTextFrameFormat::Position position)
{
    if (!store())
        return;
    // Reserved before the object is created, so a refusal does not leave an object behind that no
    // character refers to.
    if (!d->priv->reserveNodes(d->removalNodes() + 2, 0))
        return;
    CkuvTextFrameFormat ffmt;
    ffmt.setPosition(position);
    CkuvTextObject *obj = d->priv->createObject(ffmt);
    if (!obj)
        return;
    CkuvTextImageFormat fmt = format;
    // This index links the image character to the object holding its frame position. insertText()
    // would strip it, which is why the character is inserted directly below.
    fmt.setObjectIndex(obj->objectIndex());
    detach();
    CkuvTextDocumentPrivate *p = d->priv;
    p->beginEditBlock();
    d->remove();
    const int idx = p->formatCollection()->indexForFormat(fmt);
    p->insert(d->position, CkuvString(CkuvChar(kuvObjectReplacement)), idx);
    p->endEditBlock();
    p->linkFramesInEditBlock();
}

void CkuvTextCursor::insertImage(const CkuvTextImageFormat &format)
{
    // An inline image is one replacement character whose format carries the image. It has no
    // object of its own, so the ordinary text path will do.
    insertText(CkuvString(CkuvChar(kuvObjectReplacement)), format);
}

void CkuvTextCursor::insertImage(const CkuvString &name)
{
    CkuvTextImageFormat format;
    format.setName(name);
    insertImage(format);
}

CkuvTextFrame *CkuvTextCursor::insertFrame(const CkuvTextFrameFormat &format)
{
    if (!store())
        return nullptr;
    detach();
    // The selected range is passed on rather than removed. Without a selection both ends are the
    // same position.
    return d->priv->insertFrame(selectionStart(), selectionEnd(), format);
}

CkuvTextTable *CkuvTextCursor::insertTable(int rows, int cols)
{
    return insertTable(rows, cols, CkuvTextTableFormat());
}

CkuvTextTable *CkuvTextCursor::insertTable(int rows, int cols, const CkuvTextTableFormat &format)
{
    if (!store() || rows <= 0 || cols <= 0)
        return nullptr;
    detach();
    // Kept from before the creation, which can move the cursor. The selected text is not removed,
    // and the cursor ends collapsed one position past where the table was put.
    const int pos = d->position;
    CkuvTextTable *t = CkuvTextTablePrivate::createTable(d->priv, d->position, rows, cols, format);
    if (!t)
        return nullptr;
    d->setPosition(pos + 1);
    d->anchor = d->adjusted_anchor = d->position;
    return t;
}

CkuvTextList *CkuvTextCursor::createList(const CkuvTextListFormat &format)
{
    if (!store())
        return nullptr;
    CkuvTextObject *o = d->priv->createObject(format);
    if (!o)
        return nullptr;
    CkuvTextList *list = static_cast<CkuvTextList *>(o);
    // The modifier holds nothing but the list's index, so merging it adds the selected blocks, or
    // the cursor's block, to the list and keeps their other properties.
    CkuvTextBlockFormat modifier;
    modifier.setObjectIndex(list->objectIndex());
    mergeBlockFormat(modifier);
    return list;
}

CkuvTextList *CkuvTextCursor::createList(CkuvTextListFormat::Style style)
{
    CkuvTextListFormat fmt;
    fmt.setStyle(style);
    return createList(fmt);
}

CkuvTextList *CkuvTextCursor::insertList(const CkuvTextListFormat &format)
{
    // The new block comes first, so the list starts there and the text before the cursor keeps its
    // own block. On a null cursor both calls do nothing and the result is null.
    insertBlock();
    return createList(format);
}

CkuvTextList *CkuvTextCursor::insertList(CkuvTextListFormat::Style style)
{
    insertBlock();
    return createList(style);
}

void CkuvTextCursor::setCharFormat(const CkuvTextCharFormat &format)
{
    if (!store())
        return;
    detach();
    if (d->position == d->anchor) {
        // Without a selection the document is not changed. The format is kept as pending for the
        // next insertion and is lost as soon as the cursor moves.
        d->currentCharFormat = d->priv->formatCollection()->indexForFormat(format);
        return;
    }
    d->setCharFormat(format, CkuvTextDocumentPrivate::SetFormatAndPreserveObjectIndices);
}

void CkuvTextCursor::mergeCharFormat(const CkuvTextCharFormat &modifier)
{
    if (!store())
        return;
    detach();
    if (d->position == d->anchor) {
        // Starts from the pending format if there is one, so successive merges add up: bold and
        // then italic gives both.
        CkuvTextCharFormat format = charFormat();
        format.merge(modifier);
        d->currentCharFormat = d->priv->formatCollection()->indexForFormat(format);
        return;
    }
    d->setCharFormat(modifier, CkuvTextDocumentPrivate::MergeFormat);
}

void CkuvTextCursor::setBlockFormat(const CkuvTextBlockFormat &format)
{
    if (!store())
        return;
    detach();
    // Without a selection this still acts, on the block that holds the cursor.
    d->setBlockFormat(format, CkuvTextDocumentPrivate::SetFormat);
}

void CkuvTextCursor::mergeBlockFormat(const CkuvTextBlockFormat &modifier)
{
    if (!store())
        return;
    detach();
    d->setBlockFormat(modifier, CkuvTextDocumentPrivate::MergeFormat);
}

void CkuvTextCursor::setBlockCharFormat(const CkuvTextCharFormat &format)
{
    if (!store())
        return;
    detach();
    d->setBlockCharFormat(format, CkuvTextDocumentPrivate::SetFormatAndPreserveObjectIndices);
}

void CkuvTextCursor::mergeBlockCharFormat(const CkuvTextCharFormat &modifier)
{
    if (!store())
        return;
    detach();
    d->setBlockCharFormat(modifier, CkuvTextDocumentPrivate::MergeFormat);
}

// No detach() is needed, as the block is opened on the store and not on this cursor. Each call
// needs a matching endEditBlock().
void CkuvTextCursor::beginEditBlock()
{
    if (store())
        d->priv->beginEditBlock();
}

void CkuvTextCursor::endEditBlock()
{
    if (store())
        d->priv->endEditBlock();
}

void CkuvTextCursor::joinPreviousEditBlock()
{
    if (store())
        d->priv->joinPreviousEditBlock();
}

// Compares store and position and ignores the anchor, so cursors with different selections can be
// equal. Two null cursors are equal.
bool CkuvTextCursor::operator==(const CkuvTextCursor &rhs) const
{
    if (isNull() || rhs.isNull())
        return isNull() && rhs.isNull();
    return d->priv == rhs.d->priv && d->position == rhs.d->position;
}

// Prints the complaint itself. The ordering operators then return false, so cursors of different
// documents have no order in either direction.
static bool differentDocuments(const CkuvTextCursor &a, const CkuvTextCursor &b, const char *op)
{
    if (a.document() != b.document()) {
        std::printf("CkuvTextCursor::operator%s, cannot compare cursors attached to different documents\n", op);
        std::fflush(stdout);
        return true;
    }
    return false;
}

// A null cursor sorts before any other, and two null cursors are not less than each other.
bool CkuvTextCursor::operator<(const CkuvTextCursor &rhs) const
{
    if (isNull())
        return !rhs.isNull();
    if (rhs.isNull())
        return false;
    if (differentDocuments(*this, rhs, "<"))
        return false;
    return d->position < rhs.d->position;
}

bool CkuvTextCursor::operator<=(const CkuvTextCursor &rhs) const
{
    if (isNull())
        return true;
    if (rhs.isNull())
        return false;
    if (differentDocuments(*this, rhs, "<="))
        return false;
    return d->position <= rhs.d->position;
}

bool CkuvTextCursor::operator>(const CkuvTextCursor &rhs) const
{
    if (isNull())
        return false;
    if (rhs.isNull())
        return true;
    if (differentDocuments(*this, rhs, ">"))
        return false;
    return d->position > rhs.d->position;
}

bool CkuvTextCursor::operator>=(const CkuvTextCursor &rhs) const
{
    if (isNull())
        return false;
    if (rhs.isNull())
        return true;
    if (differentDocuments(*this, rhs, ">="))
        return false;
    return d->position >= rhs.d->position;
}

} // namespace Zarvik
