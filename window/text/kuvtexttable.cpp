/*
 * Keeps a table inside the text as a run of marker characters, one before each cell and one at the
 * end, and derives the row and column grid from them. The markers in document order, their span
 * properties and the column count in the table format are the lasting state; grid, cell indices
 * and row count are a cache that update() rebuilds once dirty is set. Markers that come or go are
 * reported to fragmentAdded and fragmentRemoved, which keep the marker list sorted. Structural
 * edits run inside an edit block and work from the grid as it stood before them.
 */
#include "window/text/kuvtexttable.h"

#include "window/text/kuvtextcursor.h"
#include "window/text/kuvtextdocument_p.h"
#include "window/text/kuvtexttable_p.h"

#include <algorithm>
#include <set>

namespace Zarvik {

typedef CkuvTextUndoCommand::Operation Op;

// Anything below 1 reads as a span of 1, which is why the setters in this code can store 0 for a
// cell that spans nothing.
static int spanValue(const CkuvTextFormat &f, int property)
{
    const int v = f.intProperty(property);
    return v < 1 ? 1 : v;
}

// ---------------------------------------------------------------- private

CkuvTextTablePrivate::~CkuvTextTablePrivate() = default;

// Cells are held as fragment numbers and their positions looked up on demand, because edits
// elsewhere in the text shift positions.
int CkuvTextTablePrivate::cellPosition(int fragment) const
{
    return int(pieceTable->fragments.position(unsigned(fragment)));
}

// Binary search by document position, so cells must stay sorted in text order. Gives -1 when no
// listed marker stands at the fragment's position.
int CkuvTextTablePrivate::findCellIndex(int fragment) const
{
    const int pos = cellPosition(fragment);
    auto it = std::lower_bound(cells.begin(), cells.end(), pos,
                               [this](int cell, int p) { return cellPosition(cell) < p; });
    if (it == cells.end() || cellPosition(*it) != pos)
        return -1;
    return int(it - cells.begin());
}

// Inserts rows * cols start markers followed by one end marker, which share a character format
// carrying the table's object index. A 2 x 3 table at pos puts start markers at pos to pos + 5 and
// the end marker at pos + 6.
CkuvTextTable *CkuvTextTablePrivate::createTable(CkuvTextDocumentPrivate *store, int pos, int rows, int cols,
                                                 const CkuvTextTableFormat &tableFormat)
{
    // A separator (and a split) for every cell and the end: all of them go
    // in, or nothing does.
    const long long separators = (long long)rows * cols + 1;
    // The limit keeps 2 * separators within an int: 2 * 0x3fffffff is 0x7ffffffe. It also bounds
    // rows * cols, which is computed as a plain int below.
    if (separators > 0x3fffffff || !store->reserveNodes(int(2 * separators), int(separators)))
        return nullptr;
    CkuvTextTableFormat fmt = tableFormat;
    fmt.setColumns(cols);
    CkuvTextObject *o = store->createObject(fmt);
    KUV_ASSERT(o && (o->className() == "CkuvTextTable" || o->inherits("CkuvTextTable")));
    CkuvTextTable *table = static_cast<CkuvTextTable *>(o);
    CkuvTextTablePrivate *d = table->d_func();

    store->beginEditBlock();
    CkuvTextCharFormat charFmt;
    charFmt.setObjectIndex(table->objectIndex());
    CkuvTextFormatCollection *c = store->formatCollection();
    const int charIdx = c->indexForFormat(charFmt);
    const int blockIdx = c->indexForFormat(CkuvTextBlockFormat());

    // The loop below fills cells itself, already in order. With the callbacks active,
    // fragmentAdded would list the same markers a second time.
    d->blockFragmentUpdates = true;
    const int first = store->insertBlock(CkuvChar(kuvFrameStart), pos, blockIdx, charIdx, Op::CursorMoves);
    d->fragment_start = unsigned(first);
    d->cells.push_back(first);
    for (int i = 1; i < rows * cols; ++i)
        d->cells.push_back(store->insertBlock(CkuvChar(kuvFrameStart), pos + i, blockIdx, charIdx, Op::CursorMoves));
    d->fragment_end =
        unsigned(store->insertBlock(CkuvChar(kuvFrameEnd), pos + rows * cols, blockIdx, charIdx, Op::CursorMoves));
    d->blockFragmentUpdates = false;
    d->dirty = true;
    store->endEditBlock();
    store->linkFramesInEditBlock();
    return table;
}

void CkuvTextTablePrivate::fragmentAdded(CkuvChar type, unsigned fragment)
{
    // Set before the early return, so the grid counts as stale even while a bulk edit holds the
    // list updates back.
    dirty = true;
    if (blockFragmentUpdates)
        return;
    if (type.unicode() == kuvFrameStart) {
        KUV_ASSERT(std::find(cells.begin(), cells.end(), int(fragment)) == cells.end());
        const int pos = cellPosition(int(fragment));
        auto it = std::lower_bound(cells.begin(), cells.end(), pos,
                                   [this](int cell, int p) { return cellPosition(cell) < p; });
        cells.insert(it, int(fragment));
        // fragment_start must name the earliest cell marker; 0 means none has been seen yet. A
        // cell inserted ahead of the first one therefore takes over as the start.
        if (!fragment_start || pos < cellPosition(int(fragment_start)))
            fragment_start = fragment;
        return;
    }
    CkuvTextFramePrivate::fragmentAdded(type, fragment);
}

void CkuvTextTablePrivate::fragmentRemoved(CkuvChar type, unsigned fragment)
{
    dirty = true;
    if (blockFragmentUpdates)
        return;
    if (type.unicode() == kuvFrameStart) {
        auto it = std::find(cells.begin(), cells.end(), int(fragment));
        KUV_ASSERT(it != cells.end());
        cells.erase(it);
        // When the first cell goes, the next one becomes the start of the frame. Only the loss of
        // the last remaining cell is passed on to the base class as the loss of the frame's start
        // marker.
        if (fragment == fragment_start) {
            if (!cells.empty()) {
                fragment_start = unsigned(cells.front());
            } else {
                CkuvTextFramePrivate::fragmentRemoved(type, fragment);
                return;
            }
        }
        return;
    }
    CkuvTextFramePrivate::fragmentRemoved(type, fragment);
}

// Lays the cells out in text order, each at the next free slot of a row-major grid, and fills
// every slot it spans with its fragment number; 0 marks a free slot. With 2 columns and 3 cells,
// the first spanning 2 columns, the cells land at slots 0, 2 and 3 and cellIndices becomes {0, 2,
// 3}.
void CkuvTextTablePrivate::update() const
{
    // The column count comes from the table format alone; it cannot be worked out from the
    // markers. At least 1 is kept, since it is used as a divisor.
    nCols = pieceTable->formatCollection()->format(mm_func()->formatIndex()).toTableFormat().columns();
    if (nCols < 1)
        nCols = 1;
    // A first estimate, rounded up, as if no cell had a span: 5 cells in 3 columns give (5 + 2) /
    // 3 = 2 rows. Spans can make the grid grow further down.
    nRows = (int(cells.size()) + nCols - 1) / nCols;
    grid.assign(size_t(nRows) * size_t(nCols), 0);
    cellIndices.assign(cells.size(), 0);

    int i = 0;
    for (size_t index = 0; index < cells.size(); ++index) {
        const int fragment = cells[index];
        // i never moves back, so the corner indices stored in cellIndices rise strictly. The
        // binary search in splitCell depends on that.
        while (i < int(grid.size()) && grid[size_t(i)])
            ++i;
        const int r = i / nCols;
        const int c = i % nCols;
        cellIndices[index] = i;
        const CkuvTextFormat fmt =
            pieceTable->formatCollection()->format(pieceTable->fragments.fragment(unsigned(fragment))->format);
        // Spans come from formats anyone may set: clamp them to the grid
        // width and to the free slots, so that no slot is filled twice.
        int rowspan = spanValue(fmt, CkuvTextFormat::TableCellRowSpan);
        int colspan = std::min(spanValue(fmt, CkuvTextFormat::TableCellColumnSpan), nCols - c);
        // Earlier spans may have used up all estimated slots; i then equals the grid size, which
        // is column 0 of a new row.
        if (r >= nRows) {
            nRows = r + 1;
            grid.resize(size_t(nRows) * size_t(nCols), 0);
        }
        // The row span of an earlier cell may reach down into this row, so the column span ends
        // before the first taken slot.
        for (int k = 1; k < colspan; ++k) {
            if (grid[size_t(r * nCols + c + k)]) {
                colspan = k;
                break;
            }
        }
        // Rows past the current end are not checked, as they do not exist yet and so are free. A
        // row with a taken slot cuts the row span off just above it.
        for (int rr = r + 1; rr < r + rowspan; ++rr) {
            if (rr >= nRows)
                break;
            bool free = true;
            for (int k = 0; k < colspan; ++k)
                free = free && !grid[size_t(rr * nCols + c + k)];
            if (!free) {
                rowspan = rr - r;
                break;
            }
        }
        if (r + rowspan > nRows) {
            nRows = r + rowspan;
            grid.resize(size_t(nRows) * size_t(nCols), 0);
        }
        for (int rr = r; rr < r + rowspan; ++rr) {
            for (int k = 0; k < colspan; ++k)
                grid[size_t(rr * nCols + c + k)] = fragment;
        }
    }
    dirty = false;
}

// ---------------------------------------------------------------- cell

int CkuvTextTableCell::row() const
{
    if (!table)
        return -1;
    const CkuvTextTablePrivate *tp = table->d_func();
    if (tp->dirty)
        tp->update();
    // A slot index is row * nCols + column, so the division yields the row and the remainder in
    // column() the column. A marker that is not listed gives -1.
    const int idx = tp->findCellIndex(fragment);
    return idx == -1 ? -1 : tp->cellIndices[size_t(idx)] / tp->nCols;
}

int CkuvTextTableCell::column() const
{
    if (!table)
        return -1;
    const CkuvTextTablePrivate *tp = table->d_func();
    if (tp->dirty)
        tp->update();
    const int idx = tp->findCellIndex(fragment);
    return idx == -1 ? -1 : tp->cellIndices[size_t(idx)] % tp->nCols;
}

int CkuvTextTableCell::rowSpan() const
{
    return spanValue(format(), CkuvTextFormat::TableCellRowSpan);
}

// Reads the span stored in the format, not the one update() clamped to the grid. A stored 5 at
// column 1 of a 3-column table fills 2 slots, yet 5 is returned here.
int CkuvTextTableCell::columnSpan() const
{
    return spanValue(format(), CkuvTextFormat::TableCellColumnSpan);
}

int CkuvTextTableCell::tableCellFormatIndex() const
{
    if (!table)
        return -1;
    return table->d_func()->pieceTable->fragments.fragment(unsigned(fragment))->format;
}

// The object type is set on the returned copy only; the marker's stored format stays as it is.
CkuvTextCharFormat CkuvTextTableCell::format() const
{
    if (!table)
        return CkuvTextCharFormat();
    CkuvTextFormat fmt = table->d_func()->pieceTable->formatCollection()->format(tableCellFormatIndex());
    fmt.setObjectType(CkuvTextFormat::TableCellObject);
    return fmt.toCharFormat();
}

// Replaces the look of a cell without changing the table's structure: the current spans overwrite
// those in the given format, and the marker's object index is preserved, since it ties the marker
// to this table.
void CkuvTextTableCell::setFormat(const CkuvTextCharFormat &format)
{
    if (!table)
        return;
    CkuvTextCharFormat fmt = format;
    fmt.clearProperty(CkuvTextFormat::ObjectIndex);
    const int rs = rowSpan();
    const int cs = columnSpan();
    fmt.setProperty(CkuvTextFormat::TableCellRowSpan, CkuvVariant(rs < 2 ? 0 : rs));
    fmt.setProperty(CkuvTextFormat::TableCellColumnSpan, CkuvVariant(cs < 2 ? 0 : cs));
    table->d_func()->pieceTable->setCharFormat(firstPosition() - 1, 1, fmt,
                                               CkuvTextDocumentPrivate::SetFormatAndPreserveObjectIndices);
}

// The marker itself sits one position before the cell's content, so callers get back to it with
// firstPosition() - 1.
int CkuvTextTableCell::firstPosition() const
{
    if (!table)
        return 0;
    return table->d_func()->cellPosition(fragment) + 1;
}

// The last position is that of the next marker. With markers at 10 and 15 and the end marker at
// 20, the cells cover 11 to 15 and 16 to 20; an empty cell has equal first and last positions.
// This uses the marker list, not the grid, so it needs no update().
int CkuvTextTableCell::lastPosition() const
{
    if (!table)
        return 0;
    const CkuvTextTablePrivate *tp = table->d_func();
    const int idx = tp->findCellIndex(fragment);
    if (idx >= 0 && idx + 1 < int(tp->cells.size()))
        return tp->cellPosition(tp->cells[size_t(idx + 1)]);
    return tp->cellPosition(int(tp->fragment_end));
}

CkuvTextCursor CkuvTextTableCell::firstCursorPosition() const
{
    return table ? CkuvTextCursor(table->d_func()->pieceTable, firstPosition()) : CkuvTextCursor();
}

CkuvTextCursor CkuvTextTableCell::lastCursorPosition() const
{
    return table ? CkuvTextCursor(table->d_func()->pieceTable, lastPosition()) : CkuvTextCursor();
}

CkuvTextFrame::iterator CkuvTextTableCell::begin() const
{
    if (!table)
        return CkuvTextFrame::iterator();
    const CkuvTextDocumentPrivate *p = table->d_func()->pieceTable;
    const int b = int(p->blocks.findNode(firstPosition()));
    // The block after the cell's last position serves as the exclusive bound. begin() and end()
    // build the same range and differ only in the current block.
    const int e = int(p->blocks.findNode(lastPosition() + 1));
    return CkuvTextFrame::iterator(const_cast<CkuvTextTable *>(table), b, b, e);
}

CkuvTextFrame::iterator CkuvTextTableCell::end() const
{
    if (!table)
        return CkuvTextFrame::iterator();
    const CkuvTextDocumentPrivate *p = table->d_func()->pieceTable;
    const int b = int(p->blocks.findNode(firstPosition()));
    const int e = int(p->blocks.findNode(lastPosition() + 1));
    return CkuvTextFrame::iterator(const_cast<CkuvTextTable *>(table), e, b, e);
}

// ---------------------------------------------------------------- table

CkuvTextTable::CkuvTextTable(CkuvTextDocument *doc) : CkuvTextFrame(new CkuvTextTablePrivate, doc)
{
    m_className = "CkuvTextTable";
    storeherits("CkuvTextTable");
}

CkuvTextTable::~CkuvTextTable() = default;

int CkuvTextTable::rows() const
{
    const KUV_D(CkuvTextTable);
    if (d->dirty)
        d->update();
    return d->nRows;
}

int CkuvTextTable::columns() const
{
    const KUV_D(CkuvTextTable);
    if (d->dirty)
        d->update();
    return d->nCols;
}

// An index outside the grid or a slot no cell covers yields an invalid cell, not an error.
// mergeCells relies on this when it looks one row or column past its area.
CkuvTextTableCell CkuvTextTable::cellAt(int row, int col) const
{
    const KUV_D(CkuvTextTable);
    if (d->dirty)
        d->update();
    if (row < 0 || row >= d->nRows || col < 0 || col >= d->nCols)
        return CkuvTextTableCell();
    const int f = d->grid[size_t(row * d->nCols + col)];
    return f ? CkuvTextTableCell(this, f) : CkuvTextTableCell();
}

CkuvTextTableCell CkuvTextTable::cellAt(int position) const
{
    const KUV_D(CkuvTextTable);
    if (d->dirty)
        d->update();
    // The first marker's own position lies before any cell, while the end marker's position still
    // belongs to the last cell.
    if (d->cells.empty() || position <= d->cellPosition(d->cells.front()) ||
        position > d->cellPosition(int(d->fragment_end)))
        return CkuvTextTableCell();
    // The last marker before the position; a marker belongs to the cell before it.
    auto it = std::lower_bound(d->cells.begin(), d->cells.end(), position,
                               [d](int cell, int p) { return d->cellPosition(cell) < p; });
    // Stepping back cannot pass the beginning, because the position is known to lie after the
    // first marker. With markers at 10 and 15, position 15 finds the second marker and steps back
    // to the first cell; 16 gives the second cell.
    --it;
    return CkuvTextTableCell(this, *it);
}

CkuvTextTableCell CkuvTextTable::cellAt(const CkuvTextCursor &c) const
{
    return cellAt(c.position());
}

// Returns the position of the marker of whichever cell covers column 0 in the cursor's row. If
// that cell spans down from above, its marker lies in an earlier row.
CkuvTextCursor CkuvTextTable::rowStart(const CkuvTextCursor &c) const
{
    const KUV_D(CkuvTextTable);
    const CkuvTextTableCell cell = cellAt(c);
    if (!cell.isValid())
        return CkuvTextCursor();
    const int row = cell.row();
    const int f = d->grid[size_t(row * d->nCols)];
    return CkuvTextCursor(d->pieceTable, d->cellPosition(f));
}

CkuvTextCursor CkuvTextTable::rowEnd(const CkuvTextCursor &c) const
{
    const KUV_D(CkuvTextTable);
    const CkuvTextTableCell cell = cellAt(c);
    if (!cell.isValid())
        return CkuvTextCursor();
    const int row = cell.row() + 1;
    const int f = row < d->nRows ? d->grid[size_t(row * d->nCols)] : int(d->fragment_end);
    return CkuvTextCursor(d->pieceTable, d->cellPosition(f ? f : int(d->fragment_end)) - 1);
}

// The caller's column count is overridden, because update() reads it from the format and another
// value would reflow all cells. Code here that does change the count calls the base setFormat
// directly.
void CkuvTextTable::setFormat(const CkuvTextTableFormat &format)
{
    CkuvTextTableFormat fmt = format;
    fmt.setColumns(columns());
    CkuvTextObject::setFormat(fmt);
}

// Starts from the marker's own format so that new markers inherit its object index, then clears
// the spans so that each new cell fills one slot.
static CkuvTextCharFormat cellFormatWithoutSpans(const CkuvTextDocumentPrivate *p, int fragment)
{
    CkuvTextCharFormat fmt = p->formatCollection()->charFormat(p->fragments.fragment(unsigned(fragment))->format);
    fmt.setProperty(CkuvTextFormat::TableCellRowSpan, CkuvVariant(0));
    fmt.setProperty(CkuvTextFormat::TableCellColumnSpan, CkuvVariant(0));
    return fmt;
}

static void setSpan(CkuvTextDocumentPrivate *p, int markerPos, int property, int span)
{
    const unsigned n = p->fragments.findNode(markerPos);
    CkuvTextCharFormat fmt = p->formatCollection()->charFormat(p->fragments.fragment(n)->format);
    fmt.setProperty(property, CkuvVariant(span < 2 ? 0 : span));
    p->setCharFormat(markerPos, 1, fmt, CkuvTextDocumentPrivate::SetFormat);
}

// Cells that cross the insertion line grow by num rows, and new cells fill the other columns. In a
// 3-column table where one cell spans rows 0 and 1, inserting 2 rows at 1 raises its span to 4 and
// adds 2 * (3 - 1) = 4 cells. A position out of range appends at the bottom.
void CkuvTextTable::insertRows(int pos, int num)
{
    KUV_D(CkuvTextTable);
    if (num < 1)
        return;
    if (d->dirty)
        d->update();
    CkuvTextDocumentPrivate *p = d->pieceTable;
    if (pos < 0 || pos > d->nRows)
        pos = d->nRows;
    p->beginEditBlock();
    int extended = 0;
    int insertFragment = 0;
    if (pos == 0) {
        insertFragment = d->cells.front();
    } else if (pos == d->nRows) {
        insertFragment = int(d->fragment_end);
    } else {
        std::set<int> grown;
        for (int c = 0; c < d->nCols; ++c) {
            const int cell = d->grid[size_t(pos * d->nCols + c)];
            const int above = d->grid[size_t((pos - 1) * d->nCols + c)];
            // The same cell above and below the line means it spans across. Its span grows once,
            // however many columns it covers, but each of those columns counts as extended and
            // gets no new cells.
            if (cell && cell == above) {
                if (grown.insert(cell).second) {
                    const CkuvTextTableCell tc(this, cell);
                    setSpan(p, d->cellPosition(cell), CkuvTextFormat::TableCellRowSpan, tc.rowSpan() + num);
                }
                ++extended;
            } else if (!insertFragment && cell) {
                insertFragment = cell;
            }
        }
        // No cell has its marker to offer in this row, so the end marker becomes the reference.
        if (!insertFragment)
            insertFragment = int(d->fragment_end);
    }
    if (extended < d->nCols) {
        const CkuvTextCharFormat fmt = cellFormatWithoutSpans(p, insertFragment);
        const int charIdx = p->formatCollection()->indexForFormat(fmt);
        const int blockIdx = p->formatCollection()->indexForFormat(CkuvTextBlockFormat());
        const int at = d->cellPosition(insertFragment);
        // All markers go in at one position, each pushing the reference on. They are identical, so
        // their order does not matter.
        for (int i = 0; i < num * (d->nCols - extended); ++i)
            p->insertBlock(CkuvChar(kuvFrameStart), at, blockIdx, charIdx, Op::CursorMoves);
    }
    p->endEditBlock();
}

// Works row by row: a cell spanning across the insertion point grows, otherwise num cells go in
// before the row's reference marker. The new column count is written last, in the same edit block,
// so that undo takes markers and count together.
void CkuvTextTable::insertColumns(int pos, int num)
{
    KUV_D(CkuvTextTable);
    if (num < 1)
        return;
    if (d->dirty)
        d->update();
    CkuvTextDocumentPrivate *p = d->pieceTable;
    if (pos < 0 || pos > d->nCols)
        pos = d->nCols;
    p->beginEditBlock();
    const int rowsBefore = d->nRows;
    const int colsBefore = d->nCols;
    // Reference markers first: the grid goes stale as markers are inserted.
    std::vector<int> refs(size_t(rowsBefore), 0);
    std::vector<bool> spans(size_t(rowsBefore), false);
    for (int i = 0; i < rowsBefore; ++i) {
        const int slot = i * colsBefore + pos;
        // With pos equal to the column count, the slot is the first one of the next row, and
        // inserting before it appends to this row. In a 2 x 3 table row 0 uses slot 3, while row 1
        // would need slot 6, past the grid, and takes the end marker.
        refs[size_t(i)] = (i == rowsBefore - 1 && pos == colsBefore) ? int(d->fragment_end) : d->grid[size_t(slot)];
        if (pos > 0 && pos < colsBefore && d->grid[size_t(slot - 1)] == refs[size_t(i)])
            spans[size_t(i)] = true;
    }
    std::set<int> grown;
    const int blockIdx = p->formatCollection()->indexForFormat(CkuvTextBlockFormat());
    for (int i = 0; i < rowsBefore; ++i) {
        const int ref = refs[size_t(i)];
        if (!ref)
            continue;
        if (spans[size_t(i)]) {
            // A cell covering several rows turns up once for each of them but must grow only once.
            if (grown.insert(ref).second) {
                const CkuvTextTableCell tc(this, ref);
                setSpan(p, d->cellPosition(ref), CkuvTextFormat::TableCellColumnSpan, tc.columnSpan() + num);
            }
            continue;
        }
        const int charIdx = p->formatCollection()->indexForFormat(cellFormatWithoutSpans(p, ref));
        const int at = d->cellPosition(ref);
        for (int k = 0; k < num; ++k)
            p->insertBlock(CkuvChar(kuvFrameStart), at, blockIdx, charIdx, Op::CursorMoves);
    }
    CkuvTextTableFormat tfmt = format();
    tfmt.setColumns(colsBefore + num);
    CkuvTextObject::setFormat(tfmt);
    p->endEditBlock();
}

// Removes a cell's marker and content.
static void removeCell(CkuvTextTable *t, int fragment)
{
    const CkuvTextTableCell cell(t, fragment);
    const int start = cell.firstPosition() - 1;
    const int end = cell.lastPosition();
    // The range runs from the cell's marker up to, but not including, the next marker, which
    // belongs to the following cell or ends the table.
    t->docHandle()->remove(start, end - start);
}

// The distinct cells covering the grid slots [r0, r1) x [c0, c1), in grid order.
static std::vector<int> cellsIn(const CkuvTextTablePrivate *d, int r0, int r1, int c0, int c1)
{
    std::vector<int> cells;
    for (int r = r0; r < r1; ++r) {
        for (int c = c0; c < c1; ++c) {
            const int f = d->grid[size_t(r * d->nCols + c)];
            if (f && std::find(cells.begin(), cells.end(), f) == cells.end())
                cells.push_back(f);
        }
    }
    return cells;
}

// Takes rows (or columns) [pos, pos + num) out of the given cells: a cell lying
// wholly inside goes, one spanning beyond shrinks. The overlaps are all worked
// out first, since removing a cell moves the positions of the others.
static void removeSpannedCells(CkuvTextTable *t, CkuvTextDocumentPrivate *p, const std::vector<int> &cells,
                               int pos, int num, bool rows)
{
    const auto start = [rows](const CkuvTextTableCell &c) { return rows ? c.row() : c.column(); };
    const auto span = [rows](const CkuvTextTableCell &c) { return rows ? c.rowSpan() : c.columnSpan(); };
    std::vector<std::pair<int, int>> plan; // fragment, slots removed
    for (int f : cells) {
        const CkuvTextTableCell cell(t, f);
        const int s0 = start(cell);
        // Computes how many of the cell's slots fall in the removed range. Taking out rows 1 and
        // 2, a cell at row 0 with span 2 loses min(2, 3) - max(0, 1) = 1 and shrinks to 1; one at
        // row 1 with span 2 loses 2 and goes. Asking for row() after a removal would rebuild the
        // grid from the remaining cells and give shifted numbers.
        plan.emplace_back(f, std::min(s0 + span(cell), pos + num) - std::max(s0, pos));
    }
    const int property = rows ? CkuvTextFormat::TableCellRowSpan : CkuvTextFormat::TableCellColumnSpan;
    for (const auto &step : plan) {
        const CkuvTextTableCell cell(t, step.first);
        if (span(cell) <= step.second)
            removeCell(t, step.first);
        else
            setSpan(p, cell.firstPosition() - 1, property, span(cell) - step.second);
    }
}

// An out-of-range position does nothing here, unlike in insertRows, and a count past the bottom is
// cut to the rows that exist.
void CkuvTextTable::removeRows(int pos, int num)
{
    KUV_D(CkuvTextTable);
    if (d->dirty)
        d->update();
    if (num < 1 || pos < 0 || pos >= d->nRows)
        return;
    num = std::min(num, d->nRows - pos);
    CkuvTextDocumentPrivate *p = d->pieceTable;
    p->beginEditBlock();
    // All rows are taken out as one range, end marker included. Removing cell by cell would leave
    // the end marker behind. From here on only the local store pointer is used, as the table may
    // be gone.
    if (pos == 0 && num == d->nRows) {
        const int start = firstPosition() - 1;
        const int end = lastPosition();
        p->remove(start, end - start + 1);
    } else {
        removeSpannedCells(this, p, cellsIn(d, pos, pos + num, 0, d->nCols), pos, num, true);
        // a span that only shrank removes no marker, so nothing else marks the grid stale
        d->dirty = true;
    }
    p->endEditBlock();
}

void CkuvTextTable::removeColumns(int pos, int num)
{
    KUV_D(CkuvTextTable);
    if (d->dirty)
        d->update();
    if (num < 1 || pos < 0 || pos >= d->nCols)
        return;
    num = std::min(num, d->nCols - pos);
    CkuvTextDocumentPrivate *p = d->pieceTable;
    p->beginEditBlock();
    if (pos == 0 && num == d->nCols) {
        const int start = firstPosition() - 1;
        const int end = lastPosition();
        p->remove(start, end - start + 1);
    } else {
        removeSpannedCells(this, p, cellsIn(d, 0, d->nRows, pos, pos + num), pos, num, false);
        CkuvTextTableFormat tfmt = format();
        // nCols still holds the old count, as the format has not changed yet. Until the new count
        // is set, a rebuild would lay the remaining cells out at the old width.
        tfmt.setColumns(d->nCols - num);
        CkuvTextObject::setFormat(tfmt);
    }
    p->endEditBlock();
}

// Adds or removes at the right and bottom edges only, columns first. The calls open edit blocks of
// their own inside this one, which groups the steps.
void CkuvTextTable::resize(int rows, int cols)
{
    KUV_D(CkuvTextTable);
    if (d->dirty)
        d->update();
    if (d->nRows == rows && d->nCols == cols)
        return;
    CkuvTextDocumentPrivate *p = d->pieceTable;
    p->beginEditBlock();
    const int nCols = columns();
    if (cols > nCols)
        insertColumns(nCols, cols - nCols);
    else if (cols < nCols)
        removeColumns(cols, nCols - cols);
    // No columns: the whole table went, and this object with it; there are
    // no rows left to size.
    if (cols == 0) {
        p->endEditBlock();
        return;
    }
    // Read again, since the column change made the grid stale and the row count is derived from
    // it.
    const int nRows = this->rows();
    if (rows > nRows)
        insertRows(nRows, rows - nRows);
    else if (rows < nRows)
        removeRows(rows, nRows - rows);
    p->endEditBlock();
}

// Extends the cell at (row, column) over the given area and moves the content of the covered cells
// into it. The arguments must name the cell's top left slot, and the area must contain its present
// span; otherwise nothing changes.
void CkuvTextTable::mergeCells(int row, int column, int numRows, int numCols)
{
    KUV_D(CkuvTextTable);
    if (d->dirty)
        d->update();
    CkuvTextDocumentPrivate *p = d->pieceTable;
    const CkuvTextTableCell cell = cellAt(row, column);
    if (!cell.isValid() || row != cell.row() || column != cell.column())
        return;
    const int rowSpan = cell.rowSpan();
    const int colSpan = cell.columnSpan();
    numRows = std::min(numRows, d->nRows - row);
    numCols = std::min(numCols, d->nCols - column);
    if (numRows < rowSpan || numCols < colSpan)
        return;
    // A cell lying across the area's edge would be cut in two, so any such cell stops the merge
    // before the first change. The validity tests keep two invalid cells outside the grid from
    // counting as a match.
    for (int r = row; r < row + numRows; ++r) {
        if (cellAt(r, column) == cellAt(r, column - 1) && cellAt(r, column).isValid())
            return;
        if (cellAt(r, column + numCols) == cellAt(r, column + numCols - 1) && cellAt(r, column + numCols).isValid())
            return;
    }
    for (int c = column; c < column + numCols; ++c) {
        if (cellAt(row, c) == cellAt(row - 1, c) && cellAt(row, c).isValid())
            return;
        if (cellAt(row + numRows, c) == cellAt(row + numRows - 1, c) && cellAt(row + numRows, c).isValid())
            return;
    }

    p->beginEditBlock();
    // The loop takes merged cells off the list itself; an active fragmentRemoved would look for
    // them again and fail its assertion.
    d->blockFragmentUpdates = true;
    const int target = cell.fragment;
    // Snapshot of the grid: slots are rewritten as cells are merged.
    std::vector<int> grid = d->grid;
    const int nCols = d->nCols;
    int insertionPos = cell.lastPosition();
    // These flags choose what goes before each moved piece: a new paragraph for the first piece of
    // a later row, a space within a row. Merging a 2 x 2 area holding a, b, c, d gives "a b" and
    // then "c d" in a second paragraph. If only rows are added, the first piece starts a paragraph
    // at once.
    bool paragraph = colSpan == numCols;
    bool separator = true;
    for (int r = row; r < row + numRows; ++r) {
        const int firstColumn = r < row + rowSpan ? column + colSpan : column;
        for (int c = firstColumn; c < column + numCols; ++c) {
            const int f = grid[size_t(r * nCols + c)];
            if (!f || f == target)
                continue;
            // Rewriting every slot of the merged cell in the snapshot makes later slots of the
            // same cell be skipped.
            for (int &slot : grid) {
                if (slot == f)
                    slot = target;
            }
            // Index and both positions are taken before the marker goes, as the lookup compares
            // live positions. Once it is removed, the content starts at markerPos itself.
            const int idx = d->findCellIndex(f);
            const int markerPos = d->cellPosition(f);
            const int nextPos = idx + 1 < int(d->cells.size()) ? d->cellPosition(d->cells[size_t(idx + 1)])
                                                              : d->cellPosition(int(d->fragment_end));
            const int contentLength = nextPos - markerPos - 1;
            d->cells.erase(d->cells.begin() + idx);
            p->remove(markerPos, 1);
            int contentPos = markerPos;
            // An empty cell adds no text and no separator. For a target marker at 10 and markers
            // at 15 and 20, the content is 20 - 15 - 1 = 4 long; after the marker goes, a space
            // enters at 15 and both positions become 16, then insertionPos ends at 20.
            if (contentLength > 0) {
                if (paragraph) {
                    CkuvTextCursor cursor(p, insertionPos);
                    cursor.insertBlock();
                    ++insertionPos;
                    ++contentPos;
                } else if (separator) {
                    CkuvTextCursor cursor(p, insertionPos);
                    cursor.insertText(CkuvString(" "));
                    ++insertionPos;
                    ++contentPos;
                }
                p->move(contentPos, insertionPos, contentLength);
                insertionPos += contentLength;
                paragraph = false;
                separator = true;
            }
        }
        // A row that contributed content, or the first row with the target itself, makes the next
        // piece begin a paragraph. A row of empty cells leaves a pending paragraph in force.
        if (separator)
            paragraph = true;
        separator = false;
    }
    // The held-back callbacks did not maintain fragment_start, so it is refreshed by hand.
    if (!d->cells.empty())
        d->fragment_start = unsigned(d->cells.front());
    const int targetPos = d->cellPosition(target);
    CkuvTextCharFormat fmt = p->formatCollection()->charFormat(p->fragments.fragment(unsigned(target))->format);
    fmt.setProperty(CkuvTextFormat::TableCellRowSpan, CkuvVariant(numRows < 2 ? 0 : numRows));
    fmt.setProperty(CkuvTextFormat::TableCellColumnSpan, CkuvVariant(numCols < 2 ? 0 : numCols));
    p->setCharFormat(targetPos, 1, fmt, CkuvTextDocumentPrivate::SetFormat);
    d->blockFragmentUpdates = false;
    d->dirty = true;
    p->endEditBlock();
}

// A negative first row is taken to mean that no cells are selected.
void CkuvTextTable::mergeCells(const CkuvTextCursor &cursor)
{
    int firstRow, numRows, firstColumn, numColumns;
    cursor.selectedTableCells(&firstRow, &numRows, &firstColumn, &numColumns);
    if (firstRow >= 0)
        mergeCells(firstRow, firstColumn, numRows, numColumns);
}

// The cell keeps numRows x numCols slots at its top left, and single-slot cells fill the rest of
// its old area. Splitting a 2 x 3 cell to 1 x 1 adds 2 cells in the first row and 3 in the second.
// Sizes beyond the current span are refused.
void CkuvTextTable::splitCell(int row, int column, int numRows, int numCols)
{
    KUV_D(CkuvTextTable);
    if (d->dirty)
        d->update();
    // A split into fewer than one row or column has no meaning.
    if (numRows < 1 || numCols < 1)
        return;
    const CkuvTextTableCell cell = cellAt(row, column);
    if (!cell.isValid())
        return;
    row = cell.row();
    column = cell.column();
    const int rowSpan = cell.rowSpan();
    const int colSpan = cell.columnSpan();
    if (numRows > rowSpan || numCols > colSpan)
        return;
    CkuvTextDocumentPrivate *p = d->pieceTable;
    p->beginEditBlock();
    // For each row the cell covers, this holds the marker before which new cells go. In the first
    // row that is the marker right after the cell.
    std::vector<int> rowPositions(static_cast<size_t>(rowSpan), 0);
    rowPositions[0] = cell.lastPosition();
    for (int r = row + 1; r < row + rowSpan; ++r) {
        const int fullIndex = r * d->nCols + column;
        // Finds the first cell whose corner comes after this row's slot. With 3 columns and a 2 x
        // 2 cell at the corner, cellIndices is {0, 2, 5}; row 1 looks for an index above 3 and
        // finds the cell at 5.
        auto it = std::upper_bound(d->cellIndices.begin(), d->cellIndices.end(), fullIndex);
        const size_t i = size_t(it - d->cellIndices.begin());
        rowPositions[size_t(r - row)] =
            i < d->cells.size() ? d->cellPosition(d->cells[i]) : d->cellPosition(int(d->fragment_end));
    }
    const int charIdx = p->formatCollection()->indexForFormat(cellFormatWithoutSpans(p, cell.fragment));
    const int blockIdx = p->blocks.fragment(p->blocks.findNode(cell.lastPosition()))->format;
    int shift = 0;
    for (int r = 0; r < rowSpan; ++r) {
        const int count = r < numRows ? colSpan - numCols : colSpan;
        // The positions were measured before any insertion, so each row is moved on by the markers
        // already added, one position apiece.
        const int at = rowPositions[size_t(r)] + shift;
        for (int k = 0; k < count; ++k)
            p->insertBlock(CkuvChar(kuvFrameStart), at + k, blockIdx, charIdx, Op::CursorMoves);
        shift += count;
    }
    CkuvTextCharFormat fmt = p->formatCollection()->charFormat(p->fragments.fragment(unsigned(cell.fragment))->format);
    fmt.setProperty(CkuvTextFormat::TableCellRowSpan, CkuvVariant(numRows < 2 ? 0 : numRows));
    fmt.setProperty(CkuvTextFormat::TableCellColumnSpan, CkuvVariant(numCols < 2 ? 0 : numCols));
    p->setCharFormat(d->cellPosition(cell.fragment), 1, fmt, CkuvTextDocumentPrivate::SetFormat);
    p->endEditBlock();
}

// Rebuilds the grid and tests it against the rules the rest of the code relies on, returning the
// first broken one as text, or an empty string when they hold or the table has no cells.
std::string CkuvTextTable::checkGrid() const
{
    const KUV_D(CkuvTextTable);
    if (d->cells.empty())
        return std::string();
    d->update();
    if (int(d->grid.size()) != d->nRows * d->nCols)
        return "table grid size differs from rows x columns";
    for (size_t i = 1; i < d->cells.size(); ++i) {
        if (d->cellPosition(d->cells[i - 1]) >= d->cellPosition(d->cells[i]))
            return "table cells out of order";
    }
    for (size_t i = 0; i < d->cells.size(); ++i) {
        const int f = d->cells[i];
        // The slots holding a cell form one rectangle whose corner is its index.
        int minR = d->nRows, minC = d->nCols, maxR = -1, maxC = -1, count = 0;
        for (int s = 0; s < int(d->grid.size()); ++s) {
            if (d->grid[size_t(s)] != f)
                continue;
            ++count;
            minR = std::min(minR, s / d->nCols);
            maxR = std::max(maxR, s / d->nCols);
            minC = std::min(minC, s % d->nCols);
            maxC = std::max(maxC, s % d->nCols);
        }
        if (!count)
            return "table cell without a grid slot";
        // Compares the slot count with the area of the bounding box. Slots 0, 1 and 3 in a
        // 3-column grid give a 2 x 2 box but only 3 slots, so the test fails.
        if (count != (maxR - minR + 1) * (maxC - minC + 1))
            return "table cell slots are not one rectangle";
        if (d->cellIndices[i] != minR * d->nCols + minC)
            return "table cell index is not its corner";
        const CkuvTextFormat fmt = d->pieceTable->formatCollection()->format(
            d->pieceTable->fragments.fragment(unsigned(f))->format);
        if (fmt.objectIndex() != objectIndex())
            return "table cell marker of another object";
    }
    for (int slot : d->grid) {
        if (slot && std::find(d->cells.begin(), d->cells.end(), slot) == d->cells.end())
            return "table grid slot names an unlisted cell";
    }
    return std::string();
}

// The class name is tested before the static cast; null and objects that are not tables yield an
// empty string.
std::string kuvCheckTextObject(const CkuvTextObject *object)
{
    if (object && (object->className() == "CkuvTextTable" || object->inherits("CkuvTextTable")))
        return static_cast<const CkuvTextTable *>(object)->checkGrid();
    return std::string();
}

} // namespace Zarvik
