/*
 * Arranges items row by row in a grid whose number of columns follows the available width.
 * setGeometry() gets a column count from columnsForWidth(), layoutItems() turns it into one
 * rectangle per item, and each item receives the rectangle at its own index. heightForWidth()
 * makes the same column choice, so the height it reports belongs to the grid used at that width.
 * Measuring works on cached size hints, which are read again after the layout is invalidated or an
 * item is taken out.
 */
#include "plot/widgets/kuvplotdyngridlayout.h"

#include <algorithm>

namespace Zarvik {

struct CkuvPlotDynGridLayout::PrivateData {
    // Owned: the destructor deletes what is still in the list. Item i sits in row i / columns and
    // column i % columns.
    CkuvList<CkuvLayoutItem *> items;
    // Upper limit for the columns; 0 means no limit.
    unsigned int maxColumns = 0;
    // The grid chosen by the last setGeometry() that had items to place; both counts are 0 before
    // that.
    unsigned int numRows = 0;
    unsigned int numColumns = 0;
    int expanding = 0;
    // Each item's size hint, refilled when dirty.
    mutable bool dirty = true;
    mutable CkuvVector<CkuvSize> itemSizeHints;
};

CkuvPlotDynGridLayout::CkuvPlotDynGridLayout(CkuvWidget *parent, int, int spacing) : CkuvLayout(parent)
{
    init();
    setSpacing(spacing);
    setMargin(0);
}

CkuvPlotDynGridLayout::CkuvPlotDynGridLayout(int spacing)
{
    init();
    setSpacing(spacing);
}

void CkuvPlotDynGridLayout::init()
{
    m_className = "CkuvPlotDynGridLayout";
    storeherits("CkuvPlotDynGridLayout");
    d_data = new PrivateData;
}

CkuvPlotDynGridLayout::~CkuvPlotDynGridLayout()
{
    for (CkuvLayoutItem *item : d_data->items)
        delete item;
    delete d_data;
}

void CkuvPlotDynGridLayout::invalidate()
{
    // Marked before the base call, so that a size asked for during it is measured afresh.
    d_data->dirty = true;
    CkuvLayout::invalidate();
}

void CkuvPlotDynGridLayout::updateLayoutCache() const
{
    if (!d_data->dirty)
        return;
    d_data->itemSizeHints.resize(d_data->items.size());
    for (int i = 0; i < d_data->items.size(); ++i)
        d_data->itemSizeHints[i] = d_data->items.at(i)->sizeHint();
    d_data->dirty = false;
}

void CkuvPlotDynGridLayout::setMaxColumns(unsigned int maxColumns)
{
    d_data->maxColumns = maxColumns;
}

unsigned int CkuvPlotDynGridLayout::maxColumns() const
{
    return d_data->maxColumns;
}

unsigned int CkuvPlotDynGridLayout::numRows() const
{
    return d_data->numRows;
}

unsigned int CkuvPlotDynGridLayout::numColumns() const
{
    return d_data->numColumns;
}

void CkuvPlotDynGridLayout::addItem(CkuvLayoutItem *item)
{
    d_data->items.append(item);
    invalidate();
}

CkuvLayoutItem *CkuvPlotDynGridLayout::itemAt(int index) const
{
    return index >= 0 && index < d_data->items.size() ? d_data->items.at(index) : nullptr;
}

CkuvLayoutItem *CkuvPlotDynGridLayout::takeAt(int index)
{
    if (index < 0 || index >= d_data->items.size())
        return nullptr;
    // Hints are matched to items by index, and removing one item shifts those behind it. The
    // caller now owns the item.
    d_data->dirty = true;
    return d_data->items.takeAt(index);
}

int CkuvPlotDynGridLayout::count() const
{
    return d_data->items.size();
}

bool CkuvPlotDynGridLayout::isEmpty() const
{
    return d_data->items.isEmpty();
}

void CkuvPlotDynGridLayout::setExpandingDirections(int directions)
{
    d_data->expanding = directions;
}

CkuvFlags<KUV::Orientation> CkuvPlotDynGridLayout::expandingDirections() const
{
    return CkuvFlags<KUV::Orientation>(CkuvFlag(d_data->expanding));
}

int CkuvPlotDynGridLayout::maxItemWidth() const
{
    if (isEmpty())
        return 0;
    updateLayoutCache();
    int w = 0;
    for (const CkuvSize &s : d_data->itemSizeHints)
        w = std::max(w, s.width());
    return w;
}

// Each column is as wide as its widest item: widths 50, 30, 40, 20 in two columns give 50 and 30,
// so 85 with spacing 5 and no margin. numColumns must be at least 1, as the index is divided by
// it.
int CkuvPlotDynGridLayout::maxRowWidth(int numColumns) const
{
    CkuvVector<int> colWidth(numColumns, 0);
    updateLayoutCache();
    for (int i = 0; i < d_data->itemSizeHints.size(); ++i) {
        const int col = i % numColumns;
        colWidth[col] = std::max(colWidth[col], d_data->itemSizeHints.at(i).width());
    }
    int width = 2 * margin() + (numColumns - 1) * spacing();
    for (int w : colWidth)
        width += w;
    return width;
}

unsigned int CkuvPlotDynGridLayout::columnsForWidth(int width) const
{
    if (isEmpty())
        return 0;
    unsigned int maxColumns = unsigned(d_data->items.size());
    if (d_data->maxColumns > 0)
        maxColumns = std::min(d_data->maxColumns, maxColumns);
    // The largest count allowed is tried first. Failing that, the count grows from 2 until the
    // grid is too wide, and the one before is taken. For widths 50, 30, 40, 20 with spacing 5, no
    // margin and 100 available, four columns need 155, two need 85 and three need 130, so the
    // answer is 2.
    if (maxRowWidth(int(maxColumns)) <= width)
        return maxColumns;
    for (unsigned int n = 2; n <= maxColumns; ++n)
        if (maxRowWidth(int(n)) > width)
            return n - 1;
    // Reached only when the limit is one column, which is accepted even if it is too wide.
    return 1;
}

// Raises each row height and column width to the largest hint found in it. The caller must size
// both vectors for the grid and fill them with 0, since values already there act as minimums.
void CkuvPlotDynGridLayout::layoutGrid(unsigned int numColumns, CkuvVector<int> &rowHeight,
                                       CkuvVector<int> &colWidth) const
{
    if (numColumns == 0)
        return;
    updateLayoutCache();
    for (int i = 0; i < d_data->itemSizeHints.size(); ++i) {
        const int row = i / int(numColumns), col = i % int(numColumns);
        const CkuvSize &s = d_data->itemSizeHints.at(i);
        rowHeight[row] = std::max(rowHeight.at(row), s.height());
        colWidth[col] = std::max(colWidth.at(col), s.width());
    }
}

namespace {

int rowsFor(int items, unsigned int columns)
{
    // Rounds up so that a partly filled row counts: 7 items in 3 columns give 9 / 3 = 3 rows.
    // Testing columns first avoids a division by zero.
    return columns ? (items + int(columns) - 1) / int(columns) : 0;
}

// Spreads the space left over in length over the cells, the later ones taking the remainder.
void stretch(CkuvVector<int> &cells, int length)
{
    // Zero or less leaves the cells alone, so a grid too large for its space is not shrunk.
    int delta = length;
    for (int c = 0; delta > 0 && c < cells.size(); ++c) {
        // Dividing by the number of cells still to come uses up the rounding loss: 10 over 3 cells
        // gives 3, then 7 / 2 = 3, then 4.
        const int space = delta / (cells.size() - c);
        cells[c] += space;
        delta -= space;
    }
}

int total(const CkuvVector<int> &cells, int margin, int spacing)
{
    // Expects at least one cell, as none would add a gap of minus one spacing; the callers return
    // early for an empty layout.
    int sum = 2 * margin + (cells.size() - 1) * spacing;
    for (int c : cells)
        sum += c;
    return sum;
}

} // namespace

bool CkuvPlotDynGridLayout::hasHeightForWidth() const
{
    return true;
}

int CkuvPlotDynGridLayout::heightForWidth(int width) const
{
    if (isEmpty())
        return 0;
    const unsigned int columns = columnsForWidth(width);
    const int rows = rowsFor(d_data->items.size(), columns);
    CkuvVector<int> rowHeight(rows, 0), colWidth(int(columns), 0);
    layoutGrid(columns, rowHeight, colWidth);
    return total(rowHeight, margin(), spacing());
}

CkuvSize CkuvPlotDynGridLayout::sizeHint() const
{
    if (isEmpty())
        return CkuvSize(-1, -1);
    // The hint takes as many columns as allowed: 7 items give one row without a limit, but 3 rows
    // when maxColumns is 3.
    unsigned int columns = unsigned(d_data->items.size());
    if (d_data->maxColumns > 0)
        columns = std::min(d_data->maxColumns, columns);
    const int rows = rowsFor(d_data->items.size(), columns);
    CkuvVector<int> rowHeight(rows, 0), colWidth(int(columns), 0);
    layoutGrid(columns, rowHeight, colWidth);
    return CkuvSize(total(colWidth, margin(), spacing()), total(rowHeight, margin(), spacing()));
}

void CkuvPlotDynGridLayout::stretchGrid(const CkuvRect &rect, unsigned int numColumns, CkuvVector<int> &rowHeight,
                                        CkuvVector<int> &colWidth) const
{
    if (numColumns == 0 || isEmpty())
        return;
    if (d_data->expanding & KUV::Horizontal)
        stretch(colWidth, rect.width() - total(colWidth, margin(), spacing()));
    if (d_data->expanding & KUV::Vertical)
        stretch(rowHeight, rect.height() - total(rowHeight, margin(), spacing()));
}

CkuvList<CkuvRect> CkuvPlotDynGridLayout::layoutItems(const CkuvRect &rect, unsigned int numColumns) const
{
    CkuvList<CkuvRect> rects;
    if (numColumns == 0 || isEmpty())
        return rects;
    const int rows = rowsFor(d_data->items.size(), numColumns);
    CkuvVector<int> rowHeight(rows, 0), colWidth(int(numColumns), 0);
    layoutGrid(numColumns, rowHeight, colWidth);
    if (d_data->expanding)
        stretchGrid(rect, numColumns, rowHeight, colWidth);

    // The aligned rectangle is that of a grid with exactly numColumns columns.
    const unsigned int maxColumns = d_data->maxColumns;
    // sizeHint() limits its columns by maxColumns, so the value is swapped during this call to
    // make the hint describe this grid, then put back at once. The method can be const because
    // only the data behind the pointer changes.
    d_data->maxColumns = numColumns;
    const CkuvRect aligned = alignmentRect(rect);
    d_data->maxColumns = maxColumns;

    const int xOffset = (d_data->expanding & KUV::Horizontal) ? 0 : aligned.x();
    const int yOffset = (d_data->expanding & KUV::Vertical) ? 0 : aligned.y();
    CkuvVector<int> colX(static_cast<int>(numColumns)), rowY(rows);
    const int m = margin(), s = spacing();
    // The early return ensures at least one row and one column, so index 0 exists. With offset 10,
    // margin 4, spacing 5 and a first width of 50, the columns start at 14 and 69.
    colX[0] = xOffset + m;
    for (int c = 1; c < int(numColumns); ++c)
        colX[c] = colX.at(c - 1) + colWidth.at(c - 1) + s;
    rowY[0] = yOffset + m;
    for (int r = 1; r < rows; ++r)
        rowY[r] = rowY.at(r - 1) + rowHeight.at(r - 1) + s;

    // Each item gets its whole cell, which may be larger than its own hint.
    for (int i = 0; i < d_data->items.size(); ++i) {
        const int row = i / int(numColumns), col = i % int(numColumns);
        rects.append(CkuvRect(colX.at(col), rowY.at(row), colWidth.at(col), rowHeight.at(row)));
    }
    return rects;
}

void CkuvPlotDynGridLayout::setGeometry(const CkuvRect &rect)
{
    CkuvLayout::setGeometry(rect);
    if (isEmpty())
        return;
    d_data->numColumns = columnsForWidth(rect.width());
    d_data->numRows = unsigned(rowsFor(d_data->items.size(), d_data->numColumns));
    const CkuvList<CkuvRect> rects = layoutItems(rect, d_data->numColumns);
    for (int i = 0; i < d_data->items.size() && i < rects.size(); ++i)
        d_data->items.at(i)->setGeometry(rects.at(i));
}

} // namespace Zarvik
