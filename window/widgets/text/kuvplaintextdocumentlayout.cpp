// Plain-text layout: one column, blocks laid out lazily when asked for their
// rectangle. GUI thread only.

#include "window/widgets/text/kuvplaintextdocumentlayout.h"
#include "window/widgets/text/kuvplaintextdocumentlayout_p.h"

#include "kernel/kuvintproperty_p.h"
#include "window/text/kuvfontmetrics.h"
#include "window/text/kuvtextdocument.h"
#include "window/text/kuvtextlayout.h"

#include <algorithm>
#include <climits>

namespace Zarvik {

namespace {
// Left and right margin of the text column.
const double Margin = 8;

// The widest natural width of the block's lines; false when it has none.
bool widestLine(const CkuvTextBlock &block, double *width)
{
    // A block without lines has not been laid out; in that case *width is left untouched.
    const CkuvTextLayout *l = block.layout();
    if (!l || !l->lineCount())
        return false;
    *width = 0;
    for (int i = 0; i < l->lineCount(); ++i)
        *width = std::max(*width, l->lineAt(i).naturalTextWidth());
    return true;
}

// What a laid-out block adds to the widest width: both margins, so that the
// cursor after the end of the widest line can still be scrolled into view.
double laidOutWidth(const CkuvTextBlock &block)
{
    double w = 0;
    // A widest line of 100 gives 116. A block not laid out yet gives 0 and so never wins a
    // comparison.
    return widestLine(block, &w) ? w + 2 * Margin : 0;
}
} // namespace

CkuvPlainTextDocumentLayout::CkuvPlainTextDocumentLayout(CkuvTextDocument *document)
    : CkuvAbstractTextDocumentLayout(new CkuvPlainTextDocumentLayoutPrivate, document)
{
    m_className = "CkuvPlainTextDocumentLayout";
    storeherits("CkuvPlainTextDocumentLayout");
}

CkuvPlainTextDocumentLayout::~CkuvPlainTextDocumentLayout() = default;

CkuvPlainTextDocumentLayoutPrivate *CkuvPlainTextDocumentLayout::priv() const
{
    // The cast holds because the constructor always passes this private type. It yields a
    // non-const pointer from a const method, which lets the const queries store layout results.
    return static_cast<CkuvPlainTextDocumentLayoutPrivate *>(d_ptr);
}

CkuvRectF CkuvPlainTextDocumentLayout::frameBoundingRect(CkuvTextFrame *) const
{
    // The height is a fixed huge value, so no block has to be laid out to answer.
    return CkuvRectF(0, 0, priv()->textWidth, 2147483647.0);
}

double CkuvPlainTextDocumentLayout::textWidth() const { return priv()->textWidth; }
void CkuvPlainTextDocumentLayout::setCursorWidth(int width) { priv()->cursorWidth = width; }
int CkuvPlainTextDocumentLayout::cursorWidth() const { return priv()->cursorWidth; }

CkuvSizeF CkuvPlainTextDocumentLayout::documentSize() const
{
    CkuvPlainTextDocumentLayoutPrivate *const d = priv();
    // The height is a number of blocks, not a length in pixels. The width covers only what has
    // been laid out so far and can grow as more blocks are asked for.
    return CkuvSizeF(d->widestWidth, double(d->knownBlockCount));
}

void CkuvPlainTextDocumentLayout::emitSize() const
{
    CkuvPlainTextDocumentLayoutPrivate *const d = priv();
    // Layout happens inside const queries, yet sending a signal needs a non-const object, hence
    // the cast.
    if (!d->suppressSizeSignal)
        const_cast<CkuvPlainTextDocumentLayout *>(this)->transmit<void, const CkuvSizeF &>(
            documentSize(), "documentSizeChanged(const CkuvSizeF&)");
}

double CkuvPlainTextDocumentLayout::blockWidth(const CkuvTextBlock &block) const
{
    double w = 0;
    // Adds one margin, unlike laidOutWidth(), and does not trigger a layout: a block without lines
    // gives 0.
    return widestLine(block, &w) ? w + Margin : 0;
}

// Breaks one block into lines, records its line count and height, and keeps the document's widest
// width up to date. It lays out unconditionally; ensureBlockLayout() is the lazy way in.
void CkuvPlainTextDocumentLayout::layoutBlock(const CkuvTextBlock &block) const
{
    CkuvPlainTextDocumentLayoutPrivate *const d = priv();
    CkuvTextDocument *doc = document();
    const CkuvFontMetrics fm(doc->defaultFont());
    // A font may report negative leading, which would make lines overlap here, so it counts as 0.
    const double leading = std::max(0.0, double(fm.leading()));
    CkuvTextLayout *tl = block.layout();
    tl->setTextOption(doc->defaultTextOption());
    // The line breaker breaks at a given width in wrap mode 0 as well; a line
    // that must not wrap gets no width limit.
    const bool noWrap = (doc->defaultTextOption().wrapMode() & 0xf) == 0;
    tl->beginLayout();
    double height = 0, width = 0;
    for (CkuvTextLine line = tl->createLine(); line.isValid(); line = tl->createLine()) {
        if (noWrap)
            line.setNumColumns(INT_MAX);
        else
            line.setLineWidth(d->textWidth - 2 * Margin);
        // Leading goes above each line, the first included. With leading 2 and line height 14 the
        // lines start at 2 and 18, and the block is 32 high.
        height += leading;
        line.setPosition(CkuvPointF(Margin, height));
        height += line.height();
        // Both margins are included, as in laidOutWidth(), so that the two can be compared. A
        // wrapped line gets the text width less 16, so a line that fits comes to no more than the
        // text width.
        width = std::max(width, line.naturalTextWidth() + 2 * Margin);
    }
    tl->endLayout();
    // documentChanged() later compares against these values to tell whether an edit changed the
    // block's height.
    d->laidOut[block.fragmentIndex()] = {tl->lineCount(), height};
    // A wider block simply takes over as the widest. Only when the widest block itself shrinks can
    // the maximum fall, and only then are all blocks scanned. If block 4 drops from 316 to 216
    // while block 7 has 266, the result is 266 and block 7; of equal widths the first block is
    // kept.
    if (width > d->widestWidth) {
        d->widestWidth = width;
        d->widestBlockNumber = block.blockNumber();
        emitSize();
    } else if (block.blockNumber() == d->widestBlockNumber && width < d->widestWidth) {
        d->widestWidth = 0;
        bool found = false;
        for (CkuvTextBlock b = doc->firstBlock(); b.isValid(); b = b.next()) {
            const double w = laidOutWidth(b);
            if (w > d->widestWidth) {
                d->widestWidth = w;
                d->widestBlockNumber = b.blockNumber();
                found = true;
            }
        }
        if (found)
            emitSize();
    }
}

void CkuvPlainTextDocumentLayout::ensureBlockLayout(const CkuvTextBlock &block) const
{
    // Having no lines marks a block as not laid out, which is why clearing a layout is enough to
    // have it redone on the next request.
    if (block.isValid() && block.layout()->lineCount() == 0)
        layoutBlock(block);
}

CkuvRectF CkuvPlainTextDocumentLayout::blockBoundingRect(const CkuvTextBlock &block) const
{
    if (!block.isValid())
        return CkuvRectF(0, 0, 0, 0);
    // Comes before the visibility test, so a hidden block is laid out and counts towards the
    // widest width even though its own rectangle is empty.
    ensureBlockLayout(block);
    if (!block.isVisible())
        return CkuvRectF(0, 0, 0, 0);
    const CkuvTextLayout *tl = block.layout();
    const CkuvRectF br = tl->boundingRect();
    // Takes the far edges rather than the plain size, so the rectangle starts at the origin and
    // includes the left margin and the leading above the first line. Lines from x 8 with width 100
    // give 108, and 116 with the right margin. Only the last block adds a margin below.
    double width = br.x() + br.width(), height = br.y() + br.height();
    if (tl->lineCount() == 1)
        width = std::max(width, tl->lineAt(0).naturalTextWidth());
    width += Margin;
    if (block == document()->lastBlock())
        height += Margin;
    return CkuvRectF(0, 0, width, height);
}

void CkuvPlainTextDocumentLayout::setTextWidth(double width)
{
    CkuvPlainTextDocumentLayoutPrivate *const d = priv();
    // Line breaks depend on the width, so all layouts and recorded heights go. Nothing is laid out
    // here; that waits until a block's rectangle is asked for.
    for (CkuvTextBlock b = document()->firstBlock(); b.isValid(); b = b.next())
        b.clearLayout();
    d->laidOut.clear();
    d->textWidth = width;
    // The new width is the starting value, so only a block that is wider than the column raises
    // it.
    d->widestWidth = width;
    transmit<void, const CkuvRectF &>(CkuvRectF(0, 0, 1e9, 1e9), "update(const CkuvRectF&)");
}

void CkuvPlainTextDocumentLayout::requestUpdate()
{
    transmit<void, const CkuvRectF &>(CkuvRectF(0, -4, 1e9, 1e9), "update(const CkuvRectF&)");
}

// Chooses the smallest repaint that covers an edit. A change within one laid-out block is laid out
// at once and, if the height stays, repaints just that block. Other changes drop the affected
// layouts and, unless a single block was added at the end, repaint everything.
void CkuvPlainTextDocumentLayout::documentChanged(int from, int, int charsAdded)
{
    CkuvPlainTextDocumentLayoutPrivate *const d = priv();
    CkuvTextDocument *doc = document();
    const int newCount = doc->blockCount(), oldCount = d->knownBlockCount;
    const CkuvTextBlock startBlock = doc->findBlock(from);
    // The block holding the last added character: from 10 with 5 added looks at position 14. The
    // lower bound covers an edit at 0 that adds nothing, which would give -1.
    const CkuvTextBlock endBlock = doc->findBlock(std::max(0, from + charsAdded - 1));
    if (startBlock == endBlock && newCount == oldCount) {
        // Without a recorded height there is nothing to compare with, so a block never laid out
        // falls through to the full update.
        auto known = startBlock.isValid() ? d->laidOut.find(startBlock.fragmentIndex()) : d->laidOut.end();
        if (known != d->laidOut.end()) {
            // The old values are copied first because layoutBlock() overwrites the entry that
            // known points to.
            const double oldWidest = d->widestWidth;
            const int oldLines = known->second.first;
            const double oldHeight = known->second.second;
            layoutBlock(startBlock);
            if ((newCount <= 41 && startBlock.layout()->lineCount() != oldLines) || d->widestWidth != oldWidest)
                emitSize();
            // With an equal height the blocks below do not move. A different height falls through
            // to the full update.
            if (d->laidOut[startBlock.fragmentIndex()].second == oldHeight) {
                if (!d->suppressBlockUpdates)
                    transmit<void, const CkuvTextBlock &>(startBlock, "updateBlock(const CkuvTextBlock&)");
                return;
            }
        }
    } else {
        // Both the lines and the record must go: a leftover record would let the next edit compare
        // against an outdated height.
        for (CkuvTextBlock b = startBlock; b.isValid(); b = b.next()) {
            b.clearLayout();
            d->laidOut.erase(b.fragmentIndex());
            if (b == endBlock)
                break;
        }
    }
    if (newCount != oldCount) {
        const int changeEnd = endBlock.blockNumber();
        const int diff = newCount - oldCount;
        // changeEnd - diff is the number the end block had before the edit; a widest block beyond
        // it has moved. With the widest block at 5, two blocks inserted and the end block now 4, 2
        // is below 5 and the widest becomes 7.
        if (changeEnd - diff < d->widestBlockNumber)
            d->widestBlockNumber += diff;
        d->knownBlockCount = newCount;
        // With one block left, no other can hold the maximum, so it is taken afresh and is 0 while
        // that block has no layout.
        if (newCount == 1)
            d->widestWidth = laidOutWidth(doc->firstBlock());
        emitSize();
        // One block more and a change reaching the last block, as when a line is started at the
        // end of the text: nothing below has to move, so repainting the changed blocks is enough.
        if (diff == 1 && changeEnd == newCount - 1) {
            if (!d->suppressBlockUpdates)
                for (CkuvTextBlock b = startBlock; b.isValid(); b = b.next()) {
                    transmit<void, const CkuvTextBlock &>(b, "updateBlock(const CkuvTextBlock&)");
                    if (b == endBlock)
                        break;
                }
            return;
        }
    }
    if (!d->suppressBlockUpdates)
        transmit<void, const CkuvRectF &>(CkuvRectF(0, 0, 1e9, 1e9), "update(const CkuvRectF&)");
}

bool CkuvPlainTextDocumentLayout::kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv)
{
    CkuvPlainTextDocumentLayoutPrivate *const d = priv();
    if (!name || !argv)
        return false;
    const std::string n = name;
    // Reads or writes the cursor width through the shared integer property helper. Timer
    // re-registration goes to the base object, and any other name is reported as not handled.
    if (n == "cursorWidth")
        return kuvIntProperty(call, argv, d->cursorWidth, [d](int v) { d->cursorWidth = v; });
    if (n == "reregisterTimers")
        return CkuvObject::kuv_metacall(call, name, argv);
    return false;
}

} // namespace Zarvik
