/*
 * Arranges items in a grid whose rows and columns grow as items are added. Each item becomes a box
 * with a first and last row and column, and setupLayoutData() merges the boxes into one chain for
 * the rows and one for the columns. distribute() shares out the width first, because heights may
 * depend on it, then the height, and places each box from the chain positions. The chains are
 * rebuilt only when dataDirty is set, so a change to boxes, stretches or minimums has to call
 * markDirty().
 */
#include "window/widgets/layouts/kuvgridlayout.h"

#include "window/widgets/layouts/kuvlayout_p.h"
#include "window/widgets/layouts/kuvlayoutengine_p.h"
#include "window/widgets/core/kuvwidget.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace Zarvik {

namespace {

struct CkuvGridBox {
    CkuvGridBox(CkuvLayoutItem *i, int r, int toR, int c, int toC) : item(i), row(r), toRow(toR), col(c), toCol(toC) {}
    CkuvLayoutItem *item;
    // The ends are inclusive. A negative toRow or toCol stays open and follows the last row or
    // column as the grid grows, so read them through lastRow() and lastCol().
    int row, toRow;
    int col, toCol;
};

int stretchOf(CkuvLayoutItem *item, bool horizontal)
{
    CkuvWidget *w = item->widget();
    if (!w)
        return 0;
    return horizontal ? w->sizePolicy().horizontalStretch() : w->sizePolicy().verticalStretch();
}

// Sum of one field over a chain, with spacing between non-empty boxes.
template <typename Field>
int chainTotal(const std::vector<CkuvLayoutStruct> &chain, int n, int spacing, Field field)
{
    // Empty boxes add their own size but no gap. Sizes 40, 0 and 30 with the middle box empty and
    // a spacing of 6 give 40 + 0 + 30 + 6 = 76.
    int sum = 0, nonEmpty = 0;
    for (int i = 0; i < n; ++i) {
        sum += field(chain[size_t(i)]);
        if (!chain[size_t(i)].empty)
            ++nonEmpty;
    }
    if (nonEmpty)
        sum += spacing * (nonEmpty - 1);
    return std::min(sum, KuvLayoutMax);
}

} // namespace

class CkuvGridLayoutPrivate : public CkuvLayoutPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvGridLayout)

    ~CkuvGridLayoutPrivate() override;
    void expand(int r, int c);
    void add(CkuvGridBox *box, int row, int toRow, int col, int toCol);
    // A negative span reaches to the last row or column.
    void addSpan(CkuvLayoutItem *item, int row, int col, int rowSpan, int colSpan)
    {
        // Spans become inclusive ends: row 2 with a span of 3 ends at row 4.
        const int toRow = rowSpan < 0 ? -1 : row + rowSpan - 1;
        const int toCol = colSpan < 0 ? -1 : col + colSpan - 1;
        add(new CkuvGridBox(item, row, toRow, col, toCol), row, toRow, col, toCol);
    }
    int lastRow(const CkuvGridBox *b) const { return b->toRow < 0 ? rows - 1 : b->toRow; }
    int lastCol(const CkuvGridBox *b) const { return b->toCol < 0 ? columns - 1 : b->toCol; }
    // Spreads a box over its columns or its rows.
    void spread(CkuvGridBox *box, bool horizontal, const CkuvSize &min, const CkuvSize &hint, int spacing)
    {
        if (horizontal)
            distributeMultiBox(columnChain, columnStretches, box->col, lastCol(box), min.width(), hint.width(),
                               stretchOf(box->item, true), spacing);
        else
            distributeMultiBox(rowChain, rowStretches, box->row, lastRow(box), min.height(), hint.height(),
                               stretchOf(box->item, false), spacing);
    }
    void setupLayoutData(int spacing);
    void addData(CkuvGridBox *box, int index, bool horizontal);
    void distributeMultiBox(std::vector<CkuvLayoutStruct> &chain, const std::vector<int> &stretches, int start,
                            int end, int minSize, int sizeHint, int stretch, int spacing);
    void recalcHFW(int w, int spacing);
    int heightForWidthInner(int w);
    void distribute(const CkuvRect &q, int spacing);
    void markDirty()
    {
        hfwWidth = -1;
        dataDirty = true;
    }
    // The rows computed for a given width when some item's height depends on its width, else the
    // plain ones.
    const std::vector<CkuvLayoutStruct> &rowsUsed() const { return hasHfw && hfwRowChain ? *hfwRowChain : rowChain; }

    // The counts in use. The vectors below may be longer, so loops must stop at these and not at
    // size().
    int rows = 0, columns = 0;
    std::vector<CkuvLayoutStruct> rowChain, columnChain;
    std::vector<int> rowStretches, columnStretches;
    std::vector<int> rowMinimumHeights, columnMinimumWidths;
    // Rows for the width in hfwWidth; created on first use and dropped by expand() when too short.
    std::unique_ptr<std::vector<CkuvLayoutStruct>> hfwRowChain;
    int hfwWidth = -1, hfwHeight = -1, hfwMinHeight = -1;
    int nextRow = 0, nextColumn = 0;
    bool columnsReversed = false, rowsReversed = false;
    bool dataDirty = true;
    bool hasHfw = false;
    bool fillColumns = false;
    std::vector<CkuvGridBox *> boxes;
};

CkuvGridLayoutPrivate::~CkuvGridLayoutPrivate() {}

// Grows the grid to at least r rows and c columns and never shrinks it. The vectors grow in larger
// steps, so that repeated additions resize rarely: with slots for exactly 3 rows, a fourth row
// makes 6 slots and rows = 4. Chain, stretches and minimums of one direction are resized together
// because they share an index.
void CkuvGridLayoutPrivate::expand(int r, int c)
{
    r = std::max(r, rows);
    c = std::max(c, columns);
    if (int(rowChain.size()) < r) {
        const size_t n = size_t(std::max(2 * rows, r));
        rowChain.resize(n, CkuvLayoutStruct());
        rowStretches.resize(n, 0);
        rowMinimumHeights.resize(n, 0);
    }
    if (int(columnChain.size()) < c) {
        const size_t n = size_t(std::max(2 * columns, c));
        columnChain.resize(n, CkuvLayoutStruct());
        columnStretches.resize(n, 0);
        columnMinimumWidths.resize(n, 0);
    }
    // recalcHFW() allocates this chain only when it is absent, so one that is too short has to go,
    // and the cached width with it.
    if (hfwRowChain && int(hfwRowChain->size()) < r) {
        hfwRowChain.reset();
        hfwWidth = -1;
    }
    rows = r;
    columns = c;
}

void CkuvGridLayoutPrivate::add(CkuvGridBox *box, int row, int toRow, int col, int toCol)
{
    if (toRow >= 0 && toRow < row)
        kuvDebug("CkuvGridLayout: Multi-cell fromRow greater than toRow");
    if (toCol >= 0 && toCol < col)
        kuvDebug("CkuvGridLayout: Multi-cell fromCol greater than toCol");
    // Open ends are -1 and lose to row and col here. The grid must grow before lastRow() and
    // lastCol() are asked, because they depend on its size.
    expand(std::max(row, toRow) + 1, std::max(col, toCol) + 1);
    boxes.push_back(box);
    markDirty();
    const int r = lastRow(box);
    const int c = lastCol(box);
    if (!fillColumns) {
        // The cursor only moves forward, to the cell after the box's last one, and wraps after the
        // last column. In a grid of 3 columns a box at row 0, column 2 sets nextColumn to 3, which
        // wraps to row 1, column 0. A box that ends before the cursor leaves it alone.
        if (r > nextRow || (r == nextRow && c >= nextColumn)) {
            nextRow = r;
            nextColumn = c + 1;
            if (nextColumn >= columns) {
                nextColumn = 0;
                nextRow = r + 1;
            }
        }
    } else if (c > nextColumn || (c == nextColumn && r >= nextRow)) {
        nextColumn = c;
        nextRow = r + 1;
        if (nextRow >= rows) {
            nextRow = 0;
            nextColumn = c + 1;
        }
    }
}

// Merges a box into a single row or column. It builds on what earlier boxes left there, so
// resetChain() must have run before the first one.
void CkuvGridLayoutPrivate::addData(CkuvGridBox *box, int index, bool horizontal)
{
    CkuvLayoutItem *item = box->item;
    CkuvLayoutStruct &s = horizontal ? columnChain[size_t(index)] : rowChain[size_t(index)];
    const int fixedStretch = horizontal ? columnStretches[size_t(index)] : rowStretches[size_t(index)];
    const CkuvSize hint = item->sizeHint();
    const CkuvSize min = item->minimumSize();
    const CkuvSize max = item->maximumSize();
    const bool expands = item->expandingDirections() & (horizontal ? KUV::Horizontal : KUV::Vertical);
    // A stretch set by the caller is not overridden by the widgets; without one the largest widget
    // stretch counts.
    if (fixedStretch == 0)
        s.stretch = std::max(s.stretch, stretchOf(item, horizontal));
    s.sizeHint = std::max(s.sizeHint, horizontal ? hint.width() : hint.height());
    s.minimumSize = std::max(s.minimumSize, horizontal ? min.width() : min.height());
    const int boxMax = horizontal ? max.width() : max.height();
    // A line with an expanding item may grow to the largest maximum of such items; otherwise the
    // smallest maximum limits it. Maxima of 200 and 120 give 120, a following expanding item of
    // 600 sets 600, and another fixed one of 50 then changes nothing.
    if (s.expanding) {
        if (expands)
            s.maximumSize = std::max(s.maximumSize, boxMax);
    } else if (expands) {
        s.maximumSize = boxMax;
        s.expanding = true;
    } else {
        s.maximumSize = std::min(s.maximumSize, boxMax);
    }
    if (item->isEmpty()) {
        // A hidden widget must not limit the row or column; a spacer changes nothing.
        if (item->widget())
            s.maximumSize = KuvLayoutMax;
    } else {
        s.empty = false;
    }
}

// Enlarges the lines start to end so that together, with the spacing between them, they hold a box
// that covers them all. Sizes only grow here, so what other boxes need stays met. kuvGeomCalc()
// serves as a calculator: the positions it writes start at 0 and are overwritten when the grid is
// placed.
void CkuvGridLayoutPrivate::distributeMultiBox(std::vector<CkuvLayoutStruct> &chain, const std::vector<int> &stretches,
                                               int start, int end, int minSize, int sizeHint, int stretch,
                                               int spacing)
{
    if (end < start)
        return;
    int w = 0, wh = 0, max = 0;
    for (int i = start; i <= end; ++i) {
        CkuvLayoutStruct &b = chain[size_t(i)];
        w += b.minimumSize;
        wh += b.sizeHint;
        max += b.maximumSize;
        // A spanned line counts as visible even if no other item lies in it, so it gets spacing.
        b.empty = false;
        if (stretches[size_t(i)] == 0)
            b.stretch = std::max(b.stretch, stretch);
    }
    // Three lines have two gaps: minimums of 20, 30 and 10 with a spacing of 5 give w = 70.
    w += spacing * (end - start);
    wh += spacing * (end - start);
    max += spacing * (end - start);
    const int n = end - start + 1;
    // Even the maxima together are too small, so they rise along with the minimums. Each share is
    // read from the distance to the next position. With minSize 100, spacing 10 and a second
    // position of 55, two lines get 55 - 0 - 10 = 45 and 100 - 55 = 45, which with the gap make
    // 100.
    if (max < minSize) {
        kuvGeomCalc(chain, start, n, 0, minSize, spacing);
        int pos = 0;
        for (int i = start; i <= end; ++i) {
            CkuvLayoutStruct &b = chain[size_t(i)];
            // The last box reaches to the full length, so the range holds minSize.
            const int next = i == end ? minSize : chain[size_t(i + 1)].pos;
            int real = next - pos;
            if (i != end)
                real -= spacing;
            b.minimumSize = std::max(b.minimumSize, real);
            b.maximumSize = std::max(b.maximumSize, b.minimumSize);
            pos = next;
        }
    } else if (w < minSize) {
        kuvGeomCalc(chain, start, n, 0, minSize, spacing);
        for (int i = start; i <= end; ++i)
            chain[size_t(i)].minimumSize = std::max(chain[size_t(i)].minimumSize, chain[size_t(i)].size);
    }
    // Checked apart from the minimum, since lines can hold the box's minimum and still fall short
    // of its hint.
    if (wh < sizeHint) {
        kuvGeomCalc(chain, start, n, 0, sizeHint, spacing);
        for (int i = start; i <= end; ++i)
            chain[size_t(i)].sizeHint = std::max(chain[size_t(i)].sizeHint, chain[size_t(i)].size);
    }
}

static void resetChain(std::vector<CkuvLayoutStruct> &chain, int n, const std::vector<int> &stretches,
                       const std::vector<int> &minimums)
{
    for (int i = 0; i < n; ++i) {
        CkuvLayoutStruct &b = chain[size_t(i)];
        b = CkuvLayoutStruct();
        b.stretch = stretches[size_t(i)];
        // The caller's minimum is the starting value, so boxes can raise it but not lower it.
        b.sizeHint = b.minimumSize = minimums[size_t(i)];
        b.maximumSize = KuvLayoutMax;
        b.empty = true;
    }
}

void CkuvGridLayoutPrivate::setupLayoutData(int spacing)
{
    if (!dataDirty)
        return;
    hasHfw = false;
    resetChain(rowChain, rows, rowStretches, rowMinimumHeights);
    resetChain(columnChain, columns, columnStretches, columnMinimumWidths);
    // Two passes, because a box that spans lines should add only what the single-line boxes do not
    // already provide. Lines of 60 and 50 already hold a spanning box of 100; spreading it first
    // could make one of them larger than needed.
    for (int pass = 0; pass < 2; ++pass) {
        for (CkuvGridBox *box : boxes) {
            CkuvLayoutItem *item = box->item;
            const CkuvSize hint = item->sizeHint();
            const CkuvSize min = item->minimumSize();
            if (item->hasHeightForWidth())
                hasHfw = true;
            const int r2 = lastRow(box);
            const int c2 = lastCol(box);
            const bool oneRow = box->row == r2;
            const bool oneCol = box->col == c2;
            if (oneRow && oneCol) {
                if (pass == 0) {
                    addData(box, box->row, false);
                    addData(box, box->col, true);
                }
            } else if (oneRow || oneCol) {
                // Merged along its single line first, spread over the others next.
                if (pass == 0)
                    addData(box, oneRow ? box->row : box->col, !oneRow);
                else
                    spread(box, oneRow, min, hint, spacing);
            } else if (pass == 1) {
                spread(box, true, min, hint, spacing);
                spread(box, false, min, hint, spacing);
            }
        }
    }
    // Done only after the merge, because addData() reads expanding to choose how maxima combine,
    // and a stretch alone must not change that.
    for (int i = 0; i < rows; ++i)
        if (rowChain[size_t(i)].stretch > 0)
            rowChain[size_t(i)].expanding = true;
    for (int i = 0; i < columns; ++i)
        if (columnChain[size_t(i)].stretch > 0)
            columnChain[size_t(i)].expanding = true;
    dataDirty = false;
}

// Rebuilds the rows for inner width w. The column positions must already be computed for that
// width, which both callers do with kuvGeomCalc().
void CkuvGridLayoutPrivate::recalcHFW(int w, int spacing)
{
    if (!hfwRowChain)
        hfwRowChain.reset(new std::vector<CkuvLayoutStruct>(size_t(rows)));
    std::vector<CkuvLayoutStruct> &rd = *hfwRowChain;
    for (int i = 0; i < rows; ++i) {
        // Stretch, maximum and flags carry over, but the heights start at 0 because the boxes are
        // asked again below for this width.
        rd[size_t(i)] = rowChain[size_t(i)];
        rd[size_t(i)].sizeHint = rd[size_t(i)].minimumSize = 0;
    }
    for (CkuvGridBox *box : boxes) {
        CkuvLayoutItem *item = box->item;
        const int r2 = lastRow(box);
        const int c2 = lastCol(box);
        // From the left edge of the first column to the right edge of the last, gaps included:
        // columns at 0 with size 40 and at 46 with size 54 give 46 + 54 - 0 = 100.
        const int width = columnChain[size_t(c2)].pos + columnChain[size_t(c2)].size - columnChain[size_t(box->col)].pos;
        const CkuvSize hint = item->sizeHint();
        const CkuvSize min = item->minimumSize();
        const bool hfw = item->hasHeightForWidth();
        if (box->row == r2) {
            CkuvLayoutStruct &b = rd[size_t(box->row)];
            const int h = hfw ? item->heightForWidth(width) : hint.height();
            const int mh = hfw ? h : min.height();
            b.sizeHint = std::max(b.sizeHint, h);
            b.minimumSize = std::max(b.minimumSize, mh);
        } else {
            // A box over several rows keeps its plain hint and minimum as a floor under the height
            // for its width.
            int h = hint.height(), mh = min.height();
            if (hfw) {
                const int hf = item->heightForWidth(width);
                h = std::max(h, hf);
                mh = std::max(mh, hf);
            }
            distributeMultiBox(rd, rowStretches, box->row, r2, mh, h, stretchOf(item, false), spacing);
        }
    }
    for (int i = 0; i < rows; ++i)
        if (rd[size_t(i)].stretch > 0)
            rd[size_t(i)].expanding = true;
    hfwWidth = w;
    // One total serves as both preferred and minimum height, so minimumHeightForWidth() can simply
    // forward.
    hfwHeight = hfwMinHeight = chainTotal(rd, rows, spacing, [](const CkuvLayoutStruct &b) { return b.sizeHint; });
}

int CkuvGridLayoutPrivate::heightForWidthInner(int w)
{
    const int spacing = effectiveSpacing();
    setupLayoutData(spacing);
    if (!hasHfw)
        return -1;
    // The height is reused while the width stays the same. Columns come first, because row heights
    // follow from their widths.
    if (w != hfwWidth) {
        kuvGeomCalc(columnChain, 0, columns, 0, w, spacing);
        recalcHFW(w, spacing);
    }
    return hfwHeight;
}

void CkuvGridLayoutPrivate::distribute(const CkuvRect &q, int spacing)
{
    KUV_M(CkuvGridLayout);
    bool visualH = columnsReversed;
    const CkuvWidget *pw = m->parentWidget();
    // Two reversals cancel out: a grid that starts at the right runs from the left in a
    // right-to-left parent.
    if (pw && pw->testAttribute(KUV::WA_RightToLeft))
        visualH = !visualH;
    setupLayoutData(spacing);
    kuvGeomCalc(columnChain, 0, columns, q.left(), q.width(), spacing);
    std::vector<CkuvLayoutStruct> *rd = &rowChain;
    if (hasHfw) {
        recalcHFW(q.width(), spacing);
        rd = hfwRowChain.get();
    }
    kuvGeomCalc(*rd, 0, rows, q.top(), q.height(), spacing);
    const CkuvRect prev = m->geometry();
    const bool reverse =
        q.bottom() > prev.bottom() || (q.bottom() == prev.bottom() && ((q.right() > prev.right()) != visualH));
    // If the bottom edge moves down, the boxes are placed in reverse order of adding. With the
    // bottom unchanged the right edge decides, the other way round when mirrored.
    const int n = int(boxes.size());
    for (int j = 0; j < n; ++j) {
        CkuvGridBox *box = boxes[size_t(reverse ? n - 1 - j : j)];
        const int r2 = lastRow(box);
        const int c2 = lastCol(box);
        int x = columnChain[size_t(box->col)].pos;
        const int w = columnChain[size_t(c2)].pos + columnChain[size_t(c2)].size - x;
        int y = (*rd)[size_t(box->row)].pos;
        const int h = (*rd)[size_t(r2)].pos + (*rd)[size_t(r2)].size - y;
        // Both mirrors keep the size and turn the offset around. With q from 0 to 199, x = 20 and
        // w = 50 the new x is 0 + 199 - 20 - 50 + 1 = 130, so 20 pixels stay free on the right.
        if (visualH)
            x = q.left() + q.right() - x - w + 1;
        if (rowsReversed)
            y = q.top() + q.bottom() - y - h + 1;
        box->item->setGeometry(CkuvRect(x, y, w, h));
    }
}

// ---- construction ----

CkuvGridLayout::CkuvGridLayout(CkuvWidget *parent) : CkuvLayout(new CkuvGridLayoutPrivate, nullptr, parent)
{
    m_className = "CkuvGridLayout";
    storeherits("CkuvGridLayout");
    // Starts with one cell. With a single column, items added without a position go below each
    // other.
    d_func()->expand(1, 1);
}

CkuvGridLayout::CkuvGridLayout() : CkuvGridLayout(nullptr) {}

CkuvGridLayout::~CkuvGridLayout()
{
    // The boxes are plain pointers that the private class's empty destructor does not handle.
    kuvDeleteEntries(d_func()->boxes);
}

// ---- adding ----

void CkuvGridLayout::addWidget(CkuvWidget *w, int row, int column, int alignment)
{
    addWidget(w, row, column, 1, 1, alignment);
}

void CkuvGridLayout::addWidget(CkuvWidget *w, int row, int column, int rowSpan, int columnSpan, int alignment)
{
    if (!w) {
        kuvDebug("CkuvLayout: Cannot add null widget to layout");
        return;
    }
    if (row < 0 || column < 0) {
        kuvDebug("CkuvGridLayout: Cannot add widget to gridlayout at row %d column %d", row, column);
        return;
    }
    addChildWidget(w);
    CkuvWidgetItem *item = new CkuvWidgetItem(w);
    item->setAlignment(alignment);
    if (rowSpan == 1 && columnSpan == 1) {
        addItem(item, row, column, 1, 1, alignment);
        return;
    }
    d_func()->addSpan(item, row, column, rowSpan, columnSpan);
}

void CkuvGridLayout::addItem(CkuvLayoutItem *item, int row, int column, int rowSpan, int columnSpan, int alignment)
{
    if (row < 0 || column < 0) {
        kuvDebug("CkuvGridLayout: Cannot add item to gridlayout at row %d column %d", row, column);
        return;
    }
    item->setAlignment(alignment);
    d_func()->addSpan(item, row, column, rowSpan, columnSpan);
    invalidate();
}

void CkuvGridLayout::addItem(CkuvLayoutItem *item)
{
    // Takes the cell under the cursor, which may open a new row: with 3 columns and row 0 filled
    // it uses row 1, column 0.
    addItem(item, d_func()->nextRow, d_func()->nextColumn, 1, 1, 0);
}

void CkuvGridLayout::addLayout(CkuvLayout *l, int row, int column, int alignment)
{
    addLayout(l, row, column, 1, 1, alignment);
}

void CkuvGridLayout::addLayout(CkuvLayout *l, int row, int column, int rowSpan, int columnSpan, int alignment)
{
    if (row < 0 || column < 0) {
        kuvDebug("CkuvGridLayout: Cannot add layout to gridlayout at row %d column %d", row, column);
        return;
    }
    addChildLayout(l);
    // A layout that kept its old parent stays out of this one.
    if (l->parent() != this)
        return;
    l->setAlignment(alignment);
    d_func()->addSpan(l, row, column, rowSpan, columnSpan);
}

void CkuvGridLayout::addElement(CkuvWidget *w, int row, int column, int rowSpan, int columnSpan)
{
    addWidget(w, row, column, rowSpan, columnSpan);
}

void CkuvGridLayout::addElement(CkuvLayout *l, int row, int column, int rowSpan, int columnSpan)
{
    addLayout(l, row, column, rowSpan, columnSpan);
}

void CkuvGridLayout::addElement(CkuvLayoutItem *item, int row, int column, int rowSpan, int columnSpan)
{
    addItem(item, row, column, rowSpan, columnSpan);
}

// ---- rows and columns ----

// Stores a value for a row or column, growing the grid to include it.
static void setLineValue(CkuvGridLayoutPrivate *d, std::vector<int> CkuvGridLayoutPrivate::*values, bool row,
                         int index, int value)
{
    if (index < 0)
        return;
    // Only one direction grows; the other is passed its current count. This must come before the
    // store, since the vector may still be too short for index.
    d->expand(row ? index + 1 : d->rows, row ? d->columns : index + 1);
    (d->*values)[size_t(index)] = value;
    d->markDirty();
}

static int lineValue(const CkuvGridLayoutPrivate *d, const std::vector<int> CkuvGridLayoutPrivate::*values, bool row,
                     int index)
{
    // Reading a line outside the grid gives 0 and does not grow it, unlike setting one.
    return index >= 0 && index < (row ? d->rows : d->columns) ? (d->*values)[size_t(index)] : 0;
}

void CkuvGridLayout::setRowStretch(int row, int stretch)
{
    setLineValue(d_func(), &CkuvGridLayoutPrivate::rowStretches, true, row, stretch);
}
void CkuvGridLayout::setColumnStretch(int column, int stretch)
{
    setLineValue(d_func(), &CkuvGridLayoutPrivate::columnStretches, false, column, stretch);
}
void CkuvGridLayout::setRowMinimumHeight(int row, int size)
{
    setLineValue(d_func(), &CkuvGridLayoutPrivate::rowMinimumHeights, true, row, size);
}
void CkuvGridLayout::setColumnMinimumWidth(int column, int size)
{
    setLineValue(d_func(), &CkuvGridLayoutPrivate::columnMinimumWidths, false, column, size);
}
int CkuvGridLayout::rowStretch(int row) const
{
    return lineValue(d_func(), &CkuvGridLayoutPrivate::rowStretches, true, row);
}
int CkuvGridLayout::columnStretch(int column) const
{
    return lineValue(d_func(), &CkuvGridLayoutPrivate::columnStretches, false, column);
}
int CkuvGridLayout::rowMinimumHeight(int row) const
{
    return lineValue(d_func(), &CkuvGridLayoutPrivate::rowMinimumHeights, true, row);
}
int CkuvGridLayout::columnMinimumWidth(int column) const
{
    return lineValue(d_func(), &CkuvGridLayoutPrivate::columnMinimumWidths, false, column);
}

void CkuvGridLayout::setOriginCorner(KUV::Corner corner)
{
    KUV_D(CkuvGridLayout);
    // Rows and columns are still computed from the top left; the flags only mirror the boxes in
    // distribute().
    d->columnsReversed = corner == KUV::TopRightCorner || corner == KUV::BottomRightCorner;
    d->rowsReversed = corner == KUV::BottomLeftCorner || corner == KUV::BottomRightCorner;
}

KUV::Corner CkuvGridLayout::originCorner() const
{
    const CkuvGridLayoutPrivate *d = d_func();
    // The inverse of setOriginCorner(): 1 stands for right and 2 for bottom, which relies on the
    // numbering of KUV::Corner.
    return KUV::Corner((d->columnsReversed ? 1 : 0) | (d->rowsReversed ? 2 : 0));
}

// n is the line length at which the cursor wraps: columns for horizontal filling, rows otherwise.
// It can only enlarge the grid, so an n below the current count changes just the filling
// direction.
void CkuvGridLayout::setDefaultPositioning(int n, KUV::Orientation orientation)
{
    KUV_D(CkuvGridLayout);
    if (orientation == KUV::Horizontal) {
        d->expand(std::max(d->rows, 1), std::max(d->columns, n));
        d->fillColumns = false;
    } else {
        d->expand(std::max(d->rows, n), std::max(d->columns, 1));
        d->fillColumns = true;
    }
}

int CkuvGridLayout::rowCount() const { return d_func()->rows; }
int CkuvGridLayout::columnCount() const { return d_func()->columns; }

CkuvRect CkuvGridLayout::cellRect(int row, int column) const
{
    const CkuvGridLayoutPrivate *d = d_func();
    if (row < 0 || row >= d->rows || column < 0 || column >= d->columns)
        return CkuvRect();
    const CkuvLayoutStruct &c = d->columnChain[size_t(column)];
    const CkuvLayoutStruct &r = d->rowsUsed()[size_t(row)];
    return CkuvRect(c.pos, r.pos, c.size, r.size);
}

// Leaves the outputs untouched for a bad index. An open end is resolved against the present size:
// starting at row 1 of 5 rows, it reports a span of 4 - 1 + 1 = 4.
void CkuvGridLayout::getItemPosition(int index, int *row, int *column, int *rowSpan, int *columnSpan) const
{
    const CkuvGridLayoutPrivate *d = d_func();
    if (index < 0 || index >= int(d->boxes.size()))
        return;
    const CkuvGridBox *b = d->boxes[size_t(index)];
    *row = b->row;
    *column = b->col;
    *rowSpan = d->lastRow(b) - b->row + 1;
    *columnSpan = d->lastCol(b) - b->col + 1;
}

int CkuvGridLayout::count() const { return int(d_func()->boxes.size()); }

CkuvLayoutItem *CkuvGridLayout::itemAt(int index) const { return kuvEntryItem(d_func()->boxes, index); }

CkuvLayoutItem *CkuvGridLayout::takeAt(int index)
{
    // Rows and columns stay, even those that are now without an item; only the merged data is
    // marked for a rebuild.
    CkuvLayoutItem *item = kuvTakeEntry(d_func()->boxes, index);
    if (item)
        d_func()->markDirty();
    return item;
}

// ---- sizes ----

static CkuvGridLayoutPrivate *ready(const CkuvGridLayout *l)
{
    // Const queries bring the chains up to date first; setupLayoutData() returns at once if
    // nothing changed.
    CkuvGridLayoutPrivate *d = const_cast<CkuvGridLayout *>(l)->d_func();
    d->setupLayoutData(d->effectiveSpacing());
    return d;
}

template <typename Field>
static CkuvSize gridTotal(const CkuvGridLayout *l, Field field)
{
    CkuvGridLayoutPrivate *d = ready(l);
    const int spacing = d->effectiveSpacing();
    const int m2 = 2 * l->margin();
    return CkuvSize(chainTotal(d->columnChain, d->columns, spacing, field) + m2,
                    chainTotal(d->rowChain, d->rows, spacing, field) + m2);
}

CkuvSize CkuvGridLayout::sizeHint() const
{
    return gridTotal(this, [](const CkuvLayoutStruct &b) { return b.sizeHint; });
}

CkuvSize CkuvGridLayout::minimumSize() const
{
    return gridTotal(this, [](const CkuvLayoutStruct &b) { return b.minimumSize; });
}

CkuvSize CkuvGridLayout::maximumSize() const
{
    const CkuvGridLayoutPrivate *d = ready(this);
    const int spacing = d->effectiveSpacing();
    auto field = [](const CkuvLayoutStruct &b) { return b.maximumSize; };
    return d->maximumWithMargins(CkuvSize(chainTotal(d->columnChain, d->columns, spacing, field),
                                          chainTotal(d->rowChain, d->rows, spacing, field)));
}

CkuvFlags<KUV::Orientation> CkuvGridLayout::expandingDirections() const
{
    CkuvGridLayoutPrivate *d = ready(this);
    CkuvFlags<KUV::Orientation> e;
    for (int i = 0; i < d->rows; ++i)
        if (d->rowChain[size_t(i)].expanding)
            e |= KUV::Vertical;
    for (int i = 0; i < d->columns; ++i)
        if (d->columnChain[size_t(i)].expanding)
            e |= KUV::Horizontal;
    return e;
}

bool CkuvGridLayout::hasHeightForWidth() const { return ready(this)->hasHfw; }

int CkuvGridLayout::heightForWidth(int w) const
{
    CkuvGridLayoutPrivate *d = const_cast<CkuvGridLayout *>(this)->d_func();
    const int m2 = 2 * margin();
    const int h = d->heightForWidthInner(w - m2);
    // A negative result means that no item's height depends on its width; adding the margins would
    // make it look like a real height.
    return h < 0 ? -1 : h + m2;
}

int CkuvGridLayout::minimumHeightForWidth(int w) const { return heightForWidth(w); }

void CkuvGridLayout::invalidate()
{
    d_func()->markDirty();
    CkuvLayout::invalidate();
}

void CkuvGridLayout::setGeometry(const CkuvRect &r)
{
    KUV_D(CkuvGridLayout);
    if (!d->dataDirty && r == geometry())
        return;
    const CkuvRect cr = alignment() ? alignmentRect(r) : r;
    const int m = margin();
    d->distribute(CkuvRect(CkuvPoint(cr.left() + m, cr.top() + m), CkuvPoint(cr.right() - m, cr.bottom() - m)),
                  d->effectiveSpacing());
    // Called last, because distribute() compares the new rectangle with the stored one to choose
    // the order of placing.
    CkuvLayout::setGeometry(r);
}

} // namespace Zarvik
