/*
 * Copies rich text between documents by looking up character runs in the source piece table and
 * inserting them at a running position in the destination. A fragment is a reference-counted
 * handle on a document of its own: creating one from a selection runs the copy helper into that
 * document, and inserting it runs the helper again, from that document to a cursor. Format indices
 * hold only within one document's collection, so the helper translates them on the way and
 * remembers the objects it has recreated. Both callers wrap the copy in an edit block.
 */
#include "window/text/kuvtextdocumentfragment.h"

#include "window/text/kuvtextcursor_p.h"
#include "window/text/kuvtextdocumentfragment_p.h"
#include "window/text/kuvtextlist.h"
#include "window/text/kuvtexttable.h"

#include <algorithm>

namespace Zarvik {

#define KUV_FRAGMENT_ASSERT(cond) KUV_ASSERT_X(cond, "kuvtextdocumentfragment", #cond)
// A check printed under a fixed condition text where the code words it otherwise.
#define KUV_FRAGMENT_ASSERT_AS(cond, text) KUV_ASSERT_X(cond, "kuvtextdocumentfragment", text)

// The initialisers of formatCollection and originalText read dst and src, so the class must
// declare those two earlier.
CkuvTextCopyHelper::CkuvTextCopyHelper(const CkuvTextCursor &source, const CkuvTextCursor &destination,
                                       bool forceCharFormat_, const CkuvTextCharFormat &fmt)
    : insertPos(destination.position()), forceCharFormat(forceCharFormat_), primaryCharFormatIndex(-1),
      cursor(source), dst(destination.dataHandle()->priv), src(source.dataHandle()->priv),
      formatCollection(dst->formatCollection()), originalText(src->buffer())
{
    // Runs in the body because the conversion needs formatCollection, src and objectIndexMap
    // ready.
    primaryCharFormatIndex = convertFormatIndex(fmt);
}

// With objectIndexToSet at -1 the format's own object is translated through objectIndexMap, so
// runs that shared a list or table in the source share one in the destination. If source object 3
// is first recreated as 7, later formats with 3 also get 7. Any other value overrides the object
// and bypasses the map.
int CkuvTextCopyHelper::convertFormatIndex(const CkuvTextFormat &oldFormat, int objectIndexToSet)
{
    CkuvTextFormat fmt = oldFormat;
    if (objectIndexToSet != -1) {
        fmt.setObjectIndex(objectIndexToSet);
    } else if (fmt.objectIndex() != -1) {
        const int oldIndex = fmt.objectIndex();
        auto it = objectIndexMap.find(oldIndex);
        int newIndex = it != objectIndexMap.end() ? it->second : -1;
        if (newIndex == -1) {
            CkuvTextFormat objFormat = src->formatCollection()->objectFormat(oldIndex);
            KUV_FRAGMENT_ASSERT(objFormat.objectIndex() == -1);
            newIndex = formatCollection->createObjectIndex(objFormat);
            objectIndexMap[oldIndex] = newIndex;
        }
        fmt.setObjectIndex(newIndex);
    }
    const int idx = formatCollection->indexForFormat(fmt);
    KUV_FRAGMENT_ASSERT_AS(formatCollection->format(idx).type() == oldFormat.type(),
                           "formatCollection.format(idx).type() == oldFormat.type()");
    return idx;
}

// Copies at most one source fragment, starting at pos, and returns how many source characters it
// consumed. insertPos can advance by one more than that when a list block has to be opened first.
int CkuvTextCopyHelper::appendFragment(int pos, int endPos, int objectIndex)
{
    const unsigned n = src->fragments.findNode(pos);
    KUV_FRAGMENT_ASSERT_AS(n, "!atEnd()");
    const CkuvTextFragmentData *frag = src->fragments.fragment(n);
    const unsigned fragSize = src->fragments.size(n);
    KUV_FRAGMENT_ASSERT_AS(
        objectIndex == -1 || (fragSize == 1 && src->formatCollection()->format(frag->format).objectIndex() != -1),
        "objectIndex == -1 || (frag->size == 1 && src->formatCollection()->format(frag->format).objectIndex() != -1)");
    const int fragFormat = frag->format;
    const int fragStrPos = frag->stringPosition;
    const int fragPos = int(src->fragments.position(n));

    // A forced format replaces whatever the run had. The length is clipped at both ends: for a
    // fragment at 10 of size 8, with pos 13 and endPos 16, the offset is 3 and min(5, 3) gives 3
    // characters.
    const int charFormatIndex = forceCharFormat ? primaryCharFormatIndex : convertFormatIndex(fragFormat, objectIndex);
    const int inFragmentOffset = std::max(0, pos - fragPos);
    const int charsToCopy = std::min(int(fragSize) - inFragmentOffset, endPos - pos);

    int blockIdx = -1;
    // A block starting at pos + 1 means the character at pos is the separator in front of it, and
    // that block's format must travel with the separator. In other cases this finds the block
    // around the text being copied.
    const unsigned nextBlock = src->blocks.findNode(pos + 1);
    const CkuvTextBlock sourceBlock(src, int(nextBlock));
    if (nextBlock && int(src->blocks.position(nextBlock)) == pos + 1) {
        blockIdx = convertFormatIndex(src->blocks.fragment(nextBlock)->format);
    } else if (pos == 0 && insertPos == 0) {
        const CkuvTextBlockFormat bf = src->formatCollection()->blockFormat(src->blocks.fragment(src->blocks.firstNode())->format);
        const CkuvTextBlock first(dst, int(dst->blocks.firstNode()));
        dst->setBlockFormat(first, first, convertFormat(bf).toBlockFormat(), CkuvTextDocumentPrivate::SetFormat);
        const CkuvTextCharFormat cf = src->formatCollection()->charFormat(src->blockCharFormatIndex(src->blocks.firstNode()));
        dst->setCharFormat(-1, 1, convertFormat(cf).toCharFormat(), CkuvTextDocumentPrivate::SetFormat);
    }

    const CkuvString txtToInsert(originalText.unicode() + fragStrPos + inFragmentOffset, charsToCopy);
    // Testing for size 1 is enough, since a separator is always a fragment of its own. It has to
    // go through insertBlock so that the block map stays in step with the text.
    if (txtToInsert.size() == 1 && isValidBlockSeparator(txtToInsert.at(0))) {
        if (blockIdx == -1)
            blockIdx = formatCollection->indexForFormat(CkuvTextBlockFormat());
        dst->insertBlock(txtToInsert.at(0), insertPos, blockIdx, charFormatIndex);
        ++insertPos;
    } else {
        // Text taken from inside a list item arrives without the item's separator. If the
        // destination block is in no list, a block with the translated list format is opened
        // first; later runs of the item then find the list and add no further block.
        if (sourceBlock.isValid() && sourceBlock.textList()) {
            const CkuvTextBlock destBlock(dst, int(dst->blocks.findNode(insertPos)));
            if (!destBlock.textList()) {
                const int listBlockIdx = convertFormatIndex(sourceBlock.blockFormatIndex());
                dst->insertBlock(insertPos, listBlockIdx, charFormatIndex);
                ++insertPos;
            }
        }
        dst->insert(insertPos, txtToInsert, charFormatIndex);
        const int userState = sourceBlock.isValid() ? sourceBlock.userState() : -1;
        // A state of -1 counts as unset and leaves the destination alone. The lookup relies on
        // insertPos still pointing at the first inserted character, so it must come before the
        // advance below.
        if (userState != -1) {
            const unsigned db = dst->blocks.findNode(insertPos);
            if (db)
                dst->blocks.fragment(db)->userState = userState;
        }
        insertPos += txtToInsert.size();
    }
    return charsToCopy;
}

void CkuvTextCopyHelper::appendFragments(int pos, int endPos)
{
    KUV_FRAGMENT_ASSERT(pos < endPos);
    while (pos < endPos)
        pos += appendFragment(pos, endPos);
}

// A complex selection is a rectangle of table cells and is rebuilt as a new, smaller table: a
// frame start for each copied cell, its content, then the closing character. Any other selection
// is one plain range.
void CkuvTextCopyHelper::copy()
{
    if (cursor.hasComplexSelection()) {
        CkuvTextTable *table = cursor.currentTable();
        int row_start, col_start, num_rows, num_cols;
        cursor.selectedTableCells(&row_start, &num_rows, &col_start, &num_cols);
        KUV_FRAGMENT_ASSERT(row_start != -1);
        CkuvTextTableFormat tableFormat = table->format();
        tableFormat.setColumns(num_cols);
        tableFormat.clearColumnWidthConstraints();
        const int objectIndex = formatCollection->createObjectIndex(tableFormat);
        for (int r = row_start; r < row_start + num_rows; ++r) {
            for (int c = col_start; c < col_start + num_cols; ++c) {
                const CkuvTextTableCell cell = table->cellAt(r, c);
                if (!cell.isValid())
                    continue;
                const int rspan = cell.rowSpan();
                const int cspan = cell.columnSpan();
                // cellAt gives a spanning cell for every grid position it covers, so it is copied
                // just at its own row and column.
                if (rspan != 1 && cell.row() != r)
                    continue;
                if (cspan != 1 && cell.column() != c)
                    continue;
                CkuvTextCharFormat cellFormat = src->formatCollection()->charFormat(cell.tableCellFormatIndex());
                // Spans are cut at the edge of the selection. With row_start 1, num_rows 2 and r
                // 2, a row span of 3 becomes 1.
                if (r + rspan >= row_start + num_rows)
                    cellFormat.setTableCellRowSpan(row_start + num_rows - r);
                if (c + cspan >= col_start + num_cols)
                    cellFormat.setTableCellColumnSpan(col_start + num_cols - c);
                const int charFormatIndex = convertFormatIndex(cellFormat, objectIndex);
                int blockIdx = -1;
                const int p = cell.firstPosition();
                const unsigned b = src->blocks.findNode(p);
                if (b && int(src->blocks.position(b)) == p)
                    blockIdx = convertFormatIndex(src->blocks.fragment(b)->format);
                if (blockIdx == -1)
                    blockIdx = formatCollection->indexForFormat(CkuvTextBlockFormat());
                dst->insertBlock(CkuvChar(kuvFrameStart), insertPos, blockIdx, charFormatIndex);
                ++insertPos;
                // An empty cell has no range to copy, and appendFragments requires pos < endPos.
                if (cell.lastPosition() > p)
                    appendFragments(p, cell.lastPosition());
            }
        }
        // The closing character must carry the new table's object index, like the cell starts, to
        // belong to the same table.
        appendFragment(table->lastPosition(), table->lastPosition() + 1, objectIndex);
    } else {
        appendFragments(cursor.selectionStart(), cursor.selectionEnd());
    }
}

// ---------------------------------------------------------------- fragment private

CkuvTextDocumentFragmentPrivate::CkuvTextDocumentFragmentPrivate(const CkuvTextCursor &cursor)
    : ref(1), doc(new CkuvTextDocument), importedFromPlainText(false)
{
    doc->setUndoRedoEnabled(false);
    if (!cursor.hasSelection())
        return;
    CkuvTextDocumentPrivate *p = doc->docHandle();
    p->beginEditBlock();
    CkuvTextCursor destCursor(doc);
    CkuvTextCopyHelper(cursor, destCursor, false, CkuvTextCharFormat()).copy();
    p->endEditBlock();
    if (cursor.dataHandle() && cursor.dataHandle()->priv)
        p->mergeCachedResources(cursor.dataHandle()->priv);
}

// Inserts at the cursor's position within one edit block; a selection held by the cursor is not
// removed here. Content that came from plain text takes the cursor's character format, other
// content keeps its own.
void CkuvTextDocumentFragmentPrivate::insert(CkuvTextCursor &_cursor) const
{
    if (_cursor.isNull())
        return;
    CkuvTextDocumentPrivate *destPieceTable = _cursor.dataHandle()->priv;
    destPieceTable->beginEditBlock();
    CkuvTextCursor sourceCursor(doc);
    // DocumentEnd lies before the final separator, so that separator is not copied along.
    sourceCursor.movePosition(CkuvTextCursor::DocumentEnd, CkuvTextCursor::AnchorStays);
    if (sourceCursor.hasSelection())
        CkuvTextCopyHelper(sourceCursor, _cursor, importedFromPlainText, _cursor.charFormat()).copy();
    destPieceTable->endEditBlock();
}

// ---------------------------------------------------------------- fragment

CkuvTextDocumentFragment::CkuvTextDocumentFragment() : d(nullptr) {}

CkuvTextDocumentFragment::CkuvTextDocumentFragment(const CkuvTextDocument *document) : d(nullptr)
{
    if (!document)
        return;
    // The cast serves the cursor's constructor; the document is just read through it.
    CkuvTextCursor cursor(const_cast<CkuvTextDocument *>(document));
    cursor.movePosition(CkuvTextCursor::DocumentEnd, CkuvTextCursor::AnchorStays);
    d = new CkuvTextDocumentFragmentPrivate(cursor);
}

CkuvTextDocumentFragment::CkuvTextDocumentFragment(const CkuvTextCursor &cursor) : d(nullptr)
{
    if (!cursor.hasSelection())
        return;
    d = new CkuvTextDocumentFragmentPrivate(cursor);
}

CkuvTextDocumentFragment::CkuvTextDocumentFragment(const CkuvTextDocumentFragment &rhs) : d(rhs.d)
{
    if (d)
        ++d->ref;
}

CkuvTextDocumentFragment &CkuvTextDocumentFragment::operator=(const CkuvTextDocumentFragment &rhs)
{
    // The new reference is taken before the old one is dropped, so self-assignment with a count of
    // 1 goes to 2 and back instead of deleting the data.
    if (rhs.d)
        ++rhs.d->ref;
    if (d && --d->ref == 0)
        delete d;
    d = rhs.d;
    return *this;
}

CkuvTextDocumentFragment::~CkuvTextDocumentFragment()
{
    if (d && --d->ref == 0)
        delete d;
}

bool CkuvTextDocumentFragment::isEmpty() const
{
    // A document without content still has length 1, the separator that init() inserts.
    return !d || !d->doc || d->doc->docHandle()->length() <= 1;
}

CkuvString CkuvTextDocumentFragment::toPlainText() const
{
    return d ? d->doc->toPlainText() : CkuvString();
}

CkuvTextDocumentFragment CkuvTextDocumentFragment::fromPlainText(const CkuvString &plainText)
{
    CkuvTextDocumentFragment res;
    res.d = new CkuvTextDocumentFragmentPrivate;
    // The flag makes a later insert() apply the target cursor's character format.
    res.d->importedFromPlainText = true;
    CkuvTextCursor cursor(res.d->doc);
    cursor.insertText(plainText);
    return res;
}

} // namespace Zarvik
