// Tree view: the flat list of visible rows, expansion, incremental model
// updates, painting of visible rows only, hit tests, keys and selection.

#include "window/views/kuvtreeview.h"
#include "window/views/kuvtreeview_p.h"
#include "window/views/kuvviewassert_p.h"

#include "kernel/kuvconnection.h"
#include "kernel/kuvintproperty_p.h"
#include "painting/kuvpainter.h"
#include "window/kuvapplication.h"
#include "window/kuvcursor.h"
#include "window/kuvwindowevents.h"
#include "window/styles/kuvbasestyle.h"
#include "window/views/kuvheaderview.h"
#include "window/widgets/inputs/kuvscrollbar.h"

#include <algorithm>
#include <cstdlib>

namespace Zarvik {

// The style's item-view row panel and its hint for filling the empty area
// below the rows with alternating panels.
static const CkuvBaseStyle::PrimitiveElement PrimitivePanelItemViewRow = CkuvBaseStyle::PrimitiveElement(19);
static const CkuvBaseStyle::StyleHint HintItemViewPaintAlternatingRowColorsForEmptyArea = CkuvBaseStyle::StyleHint(68);
static const int FeatureAlternate = 2;

typedef const CkuvModelIndex &I;

static const char *const RowsRemovedSignal = "rowsRemoved(const CkuvModelIndex&,int,int)";
static const char *const ColumnsAboutToBeRemovedSignal = "columnsAboutToBeRemoved(const CkuvModelIndex&,int,int)";
static const char *const ColumnsRemovedSignal = "columnsRemoved(const CkuvModelIndex&,int,int)";
static const char *const CurrentRowChangedSignal = "currentRowChanged(const CkuvModelIndex&,const CkuvModelIndex&)";
static const char *const ModelAboutToBeResetSignal = "modelAboutToBeReset()";

// The view's connections are keyed by (receiver, slot name): connecting
// again under a key replaces the earlier connection, and a disconnection by
// the key removes exactly that one.
static const char *const ColumnResizedSlot = "CkuvTreeView::columnResized(int, int, int)";
static const char *const ColumnMovedSlot = "CkuvTreeView::columnMoved()";
static const char *const ColumnCountChangedSlot = "CkuvTreeView::columnCountChanged(int, int)";
static const char *const ResizeColumnSlot = "CkuvTreeView::resizeColumnToContents(int)";
static const char *const UpdateGeometriesSlot = "CkuvTreeView::updateGeometries()";
static const char *const SortByColumnSlot = "CkuvTreeView::sortByColumn(int)";
static const char *const RowsRemovedSlot = "CkuvTreeView::rowsRemoved(const CkuvModelIndex&,int,int)";
static const char *const ColumnsAboutToBeRemovedSlot =
    "CkuvTreeViewPrivate::columnsAboutToBeRemoved(const CkuvModelIndex&,int,int)";
static const char *const ColumnsRemovedSlot = "CkuvTreeViewPrivate::columnsRemoved(const CkuvModelIndex&, int, int)";
static const char *const ModelAboutToBeResetSlot = "CkuvTreeViewPrivate::modelAboutToBeReset()";
static const char *const SubmitSlot = "CkuvAbstractItemModel::submit()";
static const char *const CurrentChangedSlot =
    "CkuvTreeViewPrivate::currentChanged(const CkuvModelIndex&,const CkuvModelIndex&)";
// Used for one disconnection only: setModel() takes the header off the model's layoutChanged(),
// because the view's own layout passes the change on through the header's doItemsLayout().
static const char *const HeaderLayoutChangedSlot = "CkuvHeaderViewPrivate::layoutChanged()";

// Gives the id under which a connection is kept. The same receiver and slot name have to be passed
// again to take it away.
static long long slotKey(const void *receiver, const char *slot)
{
    return kuvConnectionId(receiver, slot);
}

CkuvTreeViewPrivate::~CkuvTreeViewPrivate()
{
    openTimer.stop();
}

// Positions outside the list give an invalid index, and callers lean on that: indexAbove() passes
// viewIndex() - 1, which is -1 for the first row and -2 for a row that is not listed. A negative
// column, or the one the entry already holds, returns the stored index.
CkuvModelIndex CkuvTreeViewPrivate::modelIndex(int item, int column) const
{
    if (item < 0 || item >= int(viewItems.size()))
        return CkuvModelIndex();
    const CkuvModelIndex &i = viewItems[item].index;
    return column < 0 || column == i.column() ? i : i.sibling(i.row(), column);
}

// Counts in logical order, not in the order on screen: with columns 0 and 1 hidden the answer is
// 2, wherever column 2 was moved to. Without a header it is 0, and with every section hidden the
// walk ends at the section count.
int CkuvTreeViewPrivate::firstVisibleColumn() const
{
    int column = 0;
    const int n = header ? header->count() : 0;
    while (column < n && header->isSectionHidden(column))
        ++column;
    return column;
}

// Binary search, so hiddenIndexes must be sorted: setRowHidden() inserts in place and
// doItemsLayout() sorts again after the model moved rows. The list holds column-0 indexes, hence
// the conversion, which lets a caller pass any cell of the row. Ancestors are not looked up.
bool CkuvTreeViewPrivate::isRowHiddenIndex(const CkuvModelIndex &index) const
{
    if (hiddenIndexes.empty())
        return false;
    const CkuvModelIndex i = column0(index);
    auto it = std::lower_bound(hiddenIndexes.begin(), hiddenIndexes.end(), i,
                               [](const CkuvPersistentModelIndex &p, const CkuvModelIndex &x) { return p.index() < x; });
    return it != hiddenIndexes.end() && *it == i;
}

// A plain walk, because setFirstColumnSpanned() appends in call order and the list is not kept
// sorted.
bool CkuvTreeViewPrivate::isSpanning(const CkuvModelIndex &index) const
{
    if (spanningIndexes.empty())
        return false;
    const CkuvModelIndex i = column0(index);
    for (const CkuvPersistentModelIndex &p : spanningIndexes)
        if (p == i)
            return true;
    return false;
}

// With sorted set the binary search has the last word, so a caller may pass true only when
// expandedIndexes is known to be in order; layout() ensures that before buildSubtree() asks for
// each row. Otherwise a miss costs a walk over the whole list.
bool CkuvTreeViewPrivate::isExpandedIndex(const CkuvModelIndex &index, bool sorted) const
{
    const CkuvModelIndex i = column0(index);
    auto it = std::lower_bound(expandedIndexes.begin(), expandedIndexes.end(), i,
                               [](const CkuvPersistentModelIndex &p, const CkuvModelIndex &x) { return p.index() < x; });
    if (it != expandedIndexes.end() && *it == i)
        return true;
    if (sorted)
        return false;
    // The order may have drifted after structural changes: fall back to a walk.
    for (const CkuvPersistentModelIndex &p : expandedIndexes)
        if (p == i)
            return true;
    return false;
}

// Keeps one entry per row: an index already in the set is refused, and the false answer tells
// CkuvTreeView::expand() to send no second signal. A new one goes to its sorted place, so the set
// stays fit for binary search if it was in order before.
bool CkuvTreeViewPrivate::storeExpanded(const CkuvModelIndex &index)
{
    const CkuvModelIndex i = column0(index);
    if (isExpandedIndex(i))
        return false;
    auto it = std::lower_bound(expandedIndexes.begin(), expandedIndexes.end(), i,
                               [](const CkuvPersistentModelIndex &p, const CkuvModelIndex &x) { return p.index() < x; });
    expandedIndexes.insert(it, CkuvPersistentModelIndex(i));
    return true;
}

static bool persistentLess(const CkuvPersistentModelIndex &a, const CkuvPersistentModelIndex &b)
{
    return a.index() < b.index();
}

static void sortPersistent(std::vector<CkuvPersistentModelIndex> &v)
{
    std::sort(v.begin(), v.end(), persistentLess);
}

// An editor kept open on the cell asks for room: its size hint, within its
// minimum and maximum size, raises extent (a width or a height).
static int boundByPersistentEditor(const CkuvTreeViewPrivate *d, const CkuvModelIndex &cell, int extent, bool width)
{
    CkuvWidget *editor = d->editorForIndex(cell);
    if (!editor || !d->persistent.contains(editor))
        return extent;
    const CkuvSize hint = editor->sizeHint(), lo = editor->minimumSize(), hi = editor->maximumSize();
    // The minimum comes last and so wins over a smaller maximum. With extent 20, a hint of 50, a
    // maximum of 40 and a minimum of 10 the value goes 50, 40, 40.
    extent = std::max(extent, width ? hint.width() : hint.height());
    extent = std::min(extent, width ? hi.width() : hi.height());
    return std::max(extent, width ? lo.width() : lo.height());
}

// Collects the height of a row from the delegates and the open persistent editors of its shown
// columns. An invalid index or a missing delegate gives 0, and -1 comes back when no column gave a
// height; itemHeight() turns that into 0.
int CkuvTreeViewPrivate::indexRowSizeHint(const CkuvModelIndex &index) const
{
    KUV_M(const CkuvTreeView);
    if (!isIndexValid(index) || !itemDelegate.data())
        return 0;
    int count = header->count();
    const CkuvModelIndex parent = index.parent();
    int start = -1;
    // A visible view measures from the section at the viewport's left edge on. With five sections
    // and position 2 at x 0 that is 2 to 4 from left to right; from right to left the end is 0 and
    // the swap below makes it 0 to 2. A start of -1 is replaced by the outer position for the
    // layout direction.
    if (count != 0 && m->isVisible())
        start = header->visualIndexAt(0);
    else
        count = model->columnCount(parent);
    int end;
    if (m->layoutDirection() == 1) {
        if (start == -1)
            start = count - 1;
        end = 0;
    } else {
        if (start == -1)
            start = 0;
        end = count - 1;
    }
    if (end < start)
        std::swap(start, end);
    CkuvStyleOptionViewItemV4 option = m->viewOptions();
    option.rect.setWidth(-1);
    int height = -1;
    for (int position = start; position <= end; ++position) {
        // Without sections the header cannot translate positions, so the model's own column
        // numbers are used as they are.
        const int column = header->count() ? header->logicalIndex(position) : position;
        if (header->isSectionHidden(column))
            continue;
        const CkuvModelIndex cell = model->index(index.row(), column, parent);
        if (!cell.isValid())
            continue;
        height = boundByPersistentEditor(this, cell, height, false);
        if (CkuvAbstractItemDelegate *delegate = delegateForIndex(cell))
            height = std::max(height, delegate->sizeHint(option, cell).height());
    }
    return std::min(height, int(MaximumExtent));
}

// Heights are measured on first use and stored in the entry, hence the cast in a const method. A
// stored value of 0 or less means not measured; dataChanged() writes 0 to force a new measurement.
// With uniform heights the shared value is returned before the position is checked; otherwise a
// position outside the list is 0 high, so sums may run past the end.
int CkuvTreeViewPrivate::itemHeight(int item) const
{
    if (uniformRowHeights && defaultItemHeight > 0)
        return defaultItemHeight;
    if (item < 0 || item >= int(viewItems.size()))
        return 0;
    CkuvTreeViewItem &e = const_cast<CkuvTreeViewItem &>(viewItems[item]);
    if (e.height <= 0 && e.index.isValid())
        e.height = indexRowSizeHint(e.index);
    return std::max(e.height, 0);
}

// The parent is the nearest earlier entry one level up, because a parent stands directly before
// its subtree. With levels 0, 1, 2, 2, 1 the entry at 4 skips 3, 2 and 1 and finds 0. The first
// entry and top-level rows give -1.
int CkuvTreeViewPrivate::parentItem(int item) const
{
    if (item <= 0 || item >= int(viewItems.size()))
        return -1;
    const int level = viewItems[item].level;
    if (level == 0)
        return -1;
    for (int i = item - 1; i >= 0; --i)
        if (viewItems[i].level == level - 1)
            return i;
    return -1;
}

// Adds delta to the entry itself and to each ancestor up to level 0, since total counts all listed
// descendants and not only children. If a level-1 row gains 3 rows, its total and its parent's
// both grow by 3. collapse() passes a negative delta.
void CkuvTreeViewPrivate::addTotal(int item, int delta, const char *assertion)
{
    for (int i = item; i >= 0;) {
        viewItems[i].total += delta;
        if (viewItems[i].level == 0)
            break;
        // Below the top level every entry has its parent in the list.
        i = parentItem(i);
        KUV_VIEW_ASSERT(i > -1, assertion, "views/kuvtreeview", __LINE__);
    }
}

// Appends to out the visible children of parent, each followed by its own
// subtree when it is expanded (or when all is set, marking it expanded).
static void buildSubtree(CkuvTreeViewPrivate *d, const CkuvModelIndex &parent, int level, bool all,
                         std::vector<CkuvTreeViewItem> &out)
{
    const int n = d->model->rowCount(parent);
    const int shown = d->firstVisibleColumn();
    for (int row = 0; row < n; ++row) {
        // Children hang off the column-0 index; the entry keeps the first
        // visible column's.
        const CkuvModelIndex idx = d->model->index(row, 0, parent);
        // A hidden row is left out together with everything under it, because the recursion is not
        // reached for it.
        if (!idx.isValid() || d->isRowHiddenIndex(idx))
            continue;
        // A position and not a reference: the recursion appends to the same vector and may move
        // its storage, so the entry is addressed anew through out[at] each time.
        const size_t at = out.size();
        out.push_back(CkuvTreeViewItem());
        out[at].index = shown == 0 ? idx : d->model->index(row, shown, parent);
        out[at].level = level;
        out[at].spanning = d->isSpanning(idx);
        // A listed row is expanded whether or not it has children: a leaf
        // stays expanded across rebuilds and gets its rows once they come.
        bool open = false;
        // When all is set, collectAll must point to a list; expandAll() provides one. The rows are
        // then marked without a look at expandedIndexes, which expandAll() has emptied and fills
        // from the collected list afterwards.
        if (all) {
            open = true;
            d->collectAll->push_back(idx);
        } else if (!d->expandedIndexes.empty()) {
            open = d->isExpandedIndex(idx, true);
        }
        if (open) {
            out[at].expanded = true;
            if (d->model->hasChildren(idx))
                buildSubtree(d, idx, level + 1, all, out);
            // What was appended after the entry is its subtree. With the entry at 4 and 10 entries
            // in out after the recursion, the total is 10 - 4 - 1 = 5; an expanded leaf gets 0.
            out[at].total = int(out.size() - at - 1);
        }
    }
}

// Lists the rows below one entry, or the whole tree for -1. The entry must not have rows in the
// list yet, as nothing is removed first: expand() calls this right after marking a closed row,
// doItemsLayout() after clearing the list. The block is built apart and inserted in one step, so
// the rows behind it are shifted once.
void CkuvTreeViewPrivate::layout(int item)
{
    KUV_ASSERT(item >= -1 && item < int(viewItems.size()));
    const CkuvModelIndex parent = item == -1 ? root.index() : column0(viewItems[item].index);
    const int level = item == -1 ? 0 : viewItems[item].level + 1;
    std::vector<CkuvTreeViewItem> block;
    // Every row looks itself up in the expanded set: keep that a binary
    // search even after the model moved rows.
    if (!std::is_sorted(expandedIndexes.begin(), expandedIndexes.end(), persistentLess))
        sortPersistent(expandedIndexes);
    if (model->hasChildren(parent))
        buildSubtree(this, parent, level, false, block);
    if (item == -1 && uniformRowHeights && !block.empty())
        defaultItemHeight = indexRowSizeHint(block.front().index);
    if (block.empty())
        return;
    viewItems.insert(viewItems.begin() + (item + 1), block.begin(), block.end());
    // Totals inside the block are already right; only the opened entry and its ancestors lack the
    // new rows.
    if (item >= 0)
        addTotal(item, int(block.size()), "i > -1");
}

// Finds the list position of a row, or -1 if the index belongs to another model or the row is not
// listed, for example below a collapsed parent. Three searches follow one another: around the last
// hit, from a little above the screen to the end, and over what is left before that.
int CkuvTreeViewPrivate::viewIndex(const CkuvModelIndex &index) const
{
    if (!index.isValid() || viewItems.empty() || index.model() != model)
        return -1;
    // Any column of a row finds it: entries match by row and internal word.
    const int row = index.row();
    const std::int64_t id = index.internalId();
    const int n = int(viewItems.size());
    auto find = [&](int from, int to) {
        // The remembered position may be out of date after the list changed. Both ends are checked
        // and each entry is compared, so a stale hint costs time but gives no wrong answer.
        for (int k = std::max(from, 0); k < to && k < n; ++k)
            if (viewItems[k].index.row() == row && viewItems[k].index.internalId() == id) {
                lastViewedItem = k;
                return k;
            }
        return -1;
    };
    // Most lookups are for the last hit or its neighbours, or for rows on
    // screen: try those first.
    int k = find(lastViewedItem <= 2 ? 0 : lastViewedItem - 2, lastViewedItem >= n - 2 ? n : lastViewedItem + 2);
    // With row 250 on top the second search covers 150 to the end and the third 0 to 149. With row
    // 100 or less on top, or none, the second search covers everything and the third is empty.
    const int first = firstVisibleItem();
    const int start = first <= 100 ? 0 : first - 100;
    if (k < 0)
        k = find(start, n);
    if (k < 0)
        k = find(0, start);
    return k;
}

// Gives the y of a row's top edge in the viewport, negative above it. The bar's value is a pixel
// count in per-pixel mode and the number of the top row in per-item mode. With uniform rows of 20
// and item 5, a value of 30 gives 100 - 30 = 70 in the first mode, a value of 3 gives 20 * (5 - 3)
// = 40 in the second. Sums run in 64 bits and are clamped at the end.
int CkuvTreeViewPrivate::coordinateForItem(int item) const
{
    const long long v = verticalBar->value();
    const long long h = defaultItemHeight;
    if (verticalScrollMode == CkuvAbstractItemView::ScrollPerPixel) {
        if (uniformRowHeights && defaultItemHeight > 0)
            return clampCoordinate(h * item - v);
        long long y = 0;
        for (int i = 0; i < item; ++i)
            y += itemHeight(i);
        return clampCoordinate(y - v);
    }
    if (uniformRowHeights && defaultItemHeight > 0)
        return clampCoordinate(h * (item - v));
    long long y = 0;
    // Measured from the top row in either direction, so only the rows in between need a height.
    // With heights 10, 20 and 30 and row 2 on top, row 0 lies at -(10 + 20) = -30.
    if (item < v) {
        for (int i = item; i < v; ++i)
            y -= itemHeight(i);
    } else {
        for (int i = int(v); i < item; ++i)
            y += itemHeight(i);
    }
    return clampCoordinate(y);
}

// The inverse of coordinateForItem(): the row whose pixels contain y, or -1 above the first row,
// below the last one or in an empty list. y may lie outside the viewport, which pageUp() and
// pageDown() rely on.
int CkuvTreeViewPrivate::itemAtCoordinate(int y) const
{
    const int n = int(viewItems.size());
    if (n == 0)
        return -1;
    const int v = verticalBar->value();
    const long long at = (long long)y + v; // contents y in per-pixel scrolling
    if (uniformRowHeights && defaultItemHeight > 0) {
        long long i;
        if (verticalScrollMode == CkuvAbstractItemView::ScrollPerPixel) {
            // Above the first row is no row (a truncating division would
            // give row 0 to the rows of pixels just above it).
            if (at < 0)
                return -1;
            i = at / defaultItemHeight;
        } else {
            // Above the top row the division has to round away from zero. With rows of 20, y = -1
            // and y = -20 both give one row up, and y = -21 gives (21 + 19) / 20 = 2 rows up;
            // plain truncation would leave y = -1 on the top row.
            i = v + (y >= 0 ? y / defaultItemHeight : -((-(long long)y + defaultItemHeight - 1) / defaultItemHeight));
        }
        return i < 0 || i >= n ? -1 : int(i);
    }
    if (verticalScrollMode == CkuvAbstractItemView::ScrollPerPixel) {
        // A row's first pixel line belongs to it, as with uniform heights and
        // per-item scrolling: the top-left of a row's visual rectangle finds
        // that row.
        long long s = 0;
        for (int i = 0; i < n; ++i) {
            s += itemHeight(i);
            if (at < s)
                return i;
        }
        return -1;
    }
    if (y >= 0) {
        if (v >= n)
            return -1;
        long long s = 0;
        for (int i = v; i < n; ++i) {
            s += itemHeight(i);
            if (y < s)
                return i;
        }
        return -1;
    }
    // Each row above the top one is measured with its own height.
    long long s = 0;
    for (int i = v - 1; i >= 0; --i) {
        s -= itemHeight(i);
        // Here s is the top edge of row i and belongs to it: with 30 pixels in the row above, y =
        // -30 still finds that row and -31 moves on.
        if (y >= s)
            return i;
    }
    return -1;
}

// Returns the row at the top of the viewport and, if asked, the y at which it starts, which is 0
// or negative. In per-pixel mode with uniform rows of 20, a value of 50 means row 2 at -(50 % 20)
// = -10. In per-item mode the value is the row itself and the offset is 0. An empty list or a
// value past the rows gives -1.
int CkuvTreeViewPrivate::firstVisibleItem(int *offset) const
{
    const int n = int(viewItems.size());
    const int v = verticalBar->value();
    if (verticalScrollMode == CkuvAbstractItemView::ScrollPerPixel) {
        if (uniformRowHeights && defaultItemHeight > 0) {
            if (offset)
                *offset = -(v % defaultItemHeight);
            const int i = v / defaultItemHeight;
            return i < n ? i : -1;
        }
        long long s = 0;
        for (int i = 0; i < n; ++i) {
            const int h = itemHeight(i);
            s += h;
            if (v < s) {
                if (offset)
                    *offset = int(s - v - h);
                return i;
            }
        }
        return -1;
    }
    if (offset)
        *offset = 0;
    return v >= 0 && v < n ? v : -1;
}

// Looks one viewport height above the row's top. Landing before the first row means the first row,
// so the cursor stops there.
int CkuvTreeViewPrivate::pageUp(int item) const
{
    const int i = itemAtCoordinate(coordinateForItem(item) - viewportWidget->height());
    return i == -1 ? 0 : i;
}

// With rows of 20 and a viewport of 200, a row at y 0 leads to y 200, ten rows further down. Past
// the end the last row is taken; for an empty list that is -1, which modelIndex() answers with an
// invalid index.
int CkuvTreeViewPrivate::pageDown(int item) const
{
    const int i = itemAtCoordinate(coordinateForItem(item) + viewportWidget->height());
    return i == -1 ? int(viewItems.size()) - 1 : i;
}

// Decides whether a row counts as one that can be opened. A model that reports children but a row
// count of 0 counts as having some: they may still have to be fetched, which expand() asks for.
// With hidden rows in play one child that is not hidden is enough, and a hidden parent has none.
bool CkuvTreeViewPrivate::hasVisibleChildren(const CkuvModelIndex &parent) const
{
    if (!model->hasChildren(parent))
        return false;
    if (hiddenIndexes.empty())
        return true;
    if (mm_func()->isIndexHidden(parent))
        return false;
    const int n = model->rowCount(parent);
    if (n == 0)
        return true;
    for (int r = 0; r < n; ++r)
        if (!isRowHiddenIndex(model->index(r, 0, parent)))
            return true;
    return false;
}

// Opens one listed row. emitSignal false is the quiet form used by reexpandChildren(): no signal
// and no animation. The position holds only as long as nothing else changes the list, so it is
// checked again after an earlier animation was ended.
void CkuvTreeViewPrivate::expand(int item, bool emitSignal)
{
    KUV_M(CkuvTreeView);
    if (item < 0 || item >= int(viewItems.size()) || viewItems[item].expanded)
        return;
    const bool animate = emitSignal && animationsEnabled;
    if (animate) {
        // Must run before the row is marked and laid out, because it takes the picture of the rows
        // as they stand now.
        prepareAnimatedOperation(item, AnimatedOperation::Expand);
        // Ending an earlier animation may have changed the list.
        if (item >= int(viewItems.size()) || viewItems[item].expanded)
            return;
    }
    const CkuvAbstractItemView::State old = state;
    state = CkuvAbstractItemView::ExpandingState;
    // A copy, not a reference: layout() inserts into viewItems and may move the entries, and the
    // index is still needed for the signal and for fetching.
    const CkuvModelIndex index = viewItems[item].index;
    storeExpanded(index);
    viewItems[item].expanded = true;
    layout(item);
    state = old;
    // An animated row reports itself in endAnimatedOperation(); otherwise the signal goes out at
    // once.
    if (animate)
        beginAnimatedOperation();
    else if (emitSignal)
        m->transmit<void, I>(index, "expanded(const CkuvModelIndex&)");
    // Asked for last, when the row already counts as expanded, so that rowsInserted() does not
    // turn away rows the model adds in answer.
    if (model->canFetchMore(index))
        model->fetchMore(index);
}

// Closes one listed row. Only this row leaves the expanded set; open rows below it stay there and
// are open again when it is next expanded. A row that is missing from the set or not marked
// expanded is left alone and sends no signal.
void CkuvTreeViewPrivate::collapse(int item, bool emitSignal)
{
    KUV_M(CkuvTreeView);
    if (item < 0 || item >= int(viewItems.size()) || expandedIndexes.empty())
        return;
    const CkuvModelIndex index = viewItems[item].index;
    const CkuvModelIndex key = column0(index); // the expanded set holds column-0 indexes
    auto it = std::find_if(expandedIndexes.begin(), expandedIndexes.end(),
                           [&](const CkuvPersistentModelIndex &p) { return p == key; });
    if (it == expandedIndexes.end() || !viewItems[item].expanded)
        return;
    const bool animate = emitSignal && animationsEnabled;
    if (animate) {
        // Ending the earlier animation sends a signal, and a slot may change expandedIndexes,
        // which makes the iterator worthless. The persistent copy is what finds the row again
        // afterwards.
        const CkuvPersistentModelIndex kept = *it;
        prepareAnimatedOperation(item, AnimatedOperation::Collapse);
        // Ending an earlier animation may have changed the list.
        it = std::find(expandedIndexes.begin(), expandedIndexes.end(), kept);
        if (item >= int(viewItems.size()) || it == expandedIndexes.end() || !viewItems[item].expanded)
            return;
    }
    const CkuvAbstractItemView::State old = state;
    state = CkuvAbstractItemView::CollapsingState;
    expandedIndexes.erase(it);
    viewItems[item].expanded = false;
    // Read before addTotal(), which brings the entry's own total to 0. With a total of 5 below a
    // parent with 8, the two end at 0 and 3, and the 5 entries behind the row are erased.
    const int total = viewItems[item].total;
    addTotal(item, -total, "index > -1");
    viewItems.erase(viewItems.begin() + item + 1, viewItems.begin() + item + 1 + total);
    state = old;
    if (animate)
        beginAnimatedOperation();
    else if (emitSignal)
        m->transmit<void, I>(index, "collapsed(const CkuvModelIndex&)");
}

// The pixel height of all listed rows below the entry, nested ones included, without the entry's
// own.
int CkuvTreeViewPrivate::blockHeight(int item) const
{
    int h = 0;
    const int end = std::min(item + 1 + viewItems[item].total, int(viewItems.size()));
    for (int i = item + 1; i < end; ++i)
        h += uniformRowHeights && defaultItemHeight > 0 ? defaultItemHeight : itemHeight(i);
    return h;
}

// Records the state before the list changes; the caller then edits the list and calls
// beginAnimatedOperation(). op.top is the bottom edge of the row. For a collapse the picture is as
// high as the block that will go, measured while it is still listed; for an expansion it keeps the
// viewport's height and shows what lies below the row.
void CkuvTreeViewPrivate::prepareAnimatedOperation(int item, AnimatedOperation::Type type)
{
    // An animation still running ends first, so that its signal is not lost.
    if (state == CkuvAbstractItemView::AnimatingState) {
        timeLine->stop();
        endAnimatedOperation();
    }
    if (item < 0 || item >= int(viewItems.size()))
        return;
    AnimatedOperation &op = animatedOperation;
    op.type = type;
    op.item = item;
    op.index = viewItems[item].index;
    const int rowHeight = uniformRowHeights && defaultItemHeight > 0 ? defaultItemHeight : itemHeight(item);
    op.top = coordinateForItem(item) + rowHeight;
    CkuvRect rect = viewportWidget->rect();
    rect.moveTop(op.top);
    if (type == AnimatedOperation::Collapse) {
        op.height = blockHeight(item);
        rect.setHeight(op.height);
    }
    op.before = renderTreeToPixmap(rect);
}

// Takes the second picture, with the list already changed, and starts the time line. The height of
// an opened block can only be measured now, while that of a closed one was kept by
// prepareAnimatedOperation(). With the row's bottom at 60 and a block of 100 the frames run from
// 60 to 160.
void CkuvTreeViewPrivate::beginAnimatedOperation()
{
    AnimatedOperation &op = animatedOperation;
    CkuvRect rect = viewportWidget->rect();
    if (op.type == AnimatedOperation::Expand) {
        op.height = op.item < int(viewItems.size()) ? blockHeight(op.item) : 0;
        rect.setHeight(op.height);
    }
    rect.moveTop(op.top);
    op.after = renderTreeToPixmap(rect);
    timeLine->stop();
    timeLine->setDuration(250);
    timeLine->setFrameRange(op.top, op.top + op.height);
    state = CkuvAbstractItemView::AnimatingState;
    timeLine->start();
}

// Runs when the time line finishes and also when a new operation cuts the old one short. The state
// goes back to NoState and the stored index is cleared before the signal is sent, so a slot that
// opens or closes another row finds no animation under way, and what it stores is not wiped
// afterwards.
void CkuvTreeViewPrivate::endAnimatedOperation()
{
    KUV_M(CkuvTreeView);
    AnimatedOperation &op = animatedOperation;
    op.before = CkuvImage();
    op.after = CkuvImage();
    state = CkuvAbstractItemView::NoState;
    const CkuvModelIndex index = op.index;
    op.index = CkuvPersistentModelIndex();
    // The row's own index, also when the list was rebuilt meanwhile; a row
    // removed meanwhile gets no signal.
    if (index.isValid())
        m->transmit<void, I>(index, op.type == AnimatedOperation::Collapse ? "collapsed(const CkuvModelIndex&)"
                                                                             : "expanded(const CkuvModelIndex&)");
    m->updateGeometries();
    viewportWidget->update();
}

// Draws the given strip of the viewport into an image of its own size. The base colour goes first,
// because the rows need not fill the strip. The shift moves the strip's top to 0: a row at y 60 in
// a strip that starts at 60 lands on the image's first line. An empty strip gives an empty image.
CkuvImage CkuvTreeViewPrivate::renderTreeToPixmap(const CkuvRect &rect) const
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return CkuvImage();
    CkuvImage image(rect.width(), rect.height(), KUV::FormatArgb32);
    CkuvPainter painter(&image);
    painter.setPen(CkuvPen(KUV::NoLine));
    painter.setBrush(viewportWidget->palette().brush(CkuvPalette::Current, CkuvPalette::Base));
    painter.drawRect(0, 0, rect.width(), rect.height());
    painter.translate(0, -rect.top());
    drawTree(&painter, rect);
    return image;
}

// Quietly opens the children of parent that are still in the expanded set, and drops dead entries
// on the way. The positions are handled from the last to the first, as each expansion inserts rows
// behind itself: with 2 and 5, opening 2 first would move the row at 5.
void CkuvTreeViewPrivate::reexpandChildren(const CkuvModelIndex &parent)
{
    std::vector<int> positions;
    for (size_t k = 0; k < expandedIndexes.size();) {
        if (!expandedIndexes[k].isValid()) {
            expandedIndexes.erase(expandedIndexes.begin() + k);
            continue;
        }
        if (expandedIndexes[k].parent() == parent) {
            const int v = viewIndex(expandedIndexes[k].index());
            if (v >= 0)
                positions.push_back(v);
        }
        ++k;
    }
    std::sort(positions.rbegin(), positions.rend());
    for (int p : positions)
        expand(p, false);
}

// Corrects the totals after rows came or went below parentItem. That position is still good, since
// the change lies behind it. -1 means there is no entry to correct, as for the root. With levels
// 0, 1, 2 and a change under the entry at 2, all three totals take delta.
void CkuvTreeViewPrivate::updateChildCount(int parentItem, int delta)
{
    if (parentItem == -1 || delta == 0)
        return;
    int item = parentItem;
    int level = viewItems[item].level;
    viewItems[item].total += delta;
    while (level > 0) {
        // The nearest entry one level up is the parent.
        do {
            --item;
            KUV_ASSERT_X(item >= 0, "CkuvTreeViewPrivate::updateChildCount", "item >= 0");
        } while (viewItems[item].level != level - 1);
        viewItems[item].total += delta;
        level = viewItems[item].level;
    }
}

// Runs twice for one removal. With after false, from rowsAboutToBeRemoved(), the entries of the
// rows and their subtrees leave the list while the model still has them. With after true, once
// they are gone, the siblings behind get their new row numbers: when rows 2 to 3 go, the entry of
// row 4 becomes 4 - 2 = 2. A list waiting for a full layout is not touched.
void CkuvTreeViewPrivate::rowsRemoved(const CkuvModelIndex &parent, int first, int last, bool after)
{
    KUV_M(CkuvTreeView);
    if (delayedLayout) {
        CkuvAbstractItemViewPrivate::rowsRemoved(parent, first, last);
        return;
    }
    const int parentItem = viewIndex(parent);
    const bool atRoot = parent == root.index();
    if (parentItem == -1 && !atRoot) {
        // Rows of a parent that is not shown; the list still shows the
        // whole model only while its first entry is where the model has it.
        if (!viewItems.empty() && !root.isValid()) {
            const CkuvModelIndex &f = viewItems.front().index;
            if (model->index(f.row(), f.column(), root.index()) != f)
                doDelayedItemsLayout();
        }
    } else {
        int item = parentItem == -1 ? 0 : parentItem + 1;
        int blockLast = parentItem == -1 ? int(viewItems.size()) - 1 : parentItem + viewItems[parentItem].total;
        const int childLevel = parentItem == -1 ? 0 : viewItems[parentItem].level + 1;
        const int delta = last - first + 1;
        int removed = 0;
        // Visits only the direct children: each step jumps over an entry and its subtree, total +
        // 1 positions. After an erase the next child has moved to the same position, so item stays
        // and the end of the block comes nearer instead.
        while (item <= blockLast) {
            KUV_ASSERT_X(viewItems.at(item).level == childLevel, "CkuvTreeViewPrivate::rowsRemoved",
                         "viewItems.at(item).level == childLevel");
            const int r = viewItems[item].index.row();
            const int n = viewItems[item].total + 1;
            if (r >= first && r <= last) {
                viewItems.erase(viewItems.begin() + item, viewItems.begin() + item + n);
                removed += n;
                blockLast -= n;
                continue;
            }
            if (r > last && after)
                viewItems[item].index = model->index(r - delta, viewItems[item].index.column(), parent);
            item += n;
        }
        updateChildCount(parentItem, -removed);
        lastViewedItem = 0;
        if (after) {
            m->updateGeometries();
            viewportWidget->update();
        } else {
            // The rows' geometry hangs on the scroll bars' values.
            updateScrollBars();
        }
    }
    CkuvAbstractItemViewPrivate::rowsRemoved(parent, first, last);
    // From the back, so that erasing one entry does not move those still to be checked.
    for (size_t k = expandedIndexes.size(); k-- > 0;)
        if (!expandedIndexes[k].isValid())
            expandedIndexes.erase(expandedIndexes.begin() + k);
    for (size_t k = hiddenIndexes.size(); k-- > 0;)
        if (!hiddenIndexes[k].isValid())
            hiddenIndexes.erase(hiddenIndexes.begin() + k);
}

// Children hang off column 0, so its removal makes the entries useless: the list is emptied
// before, and columnsRemoved() asks for a new layout after. Other columns, such as 2 to 4, leave
// the list as it is.
void CkuvTreeViewPrivate::columnsAboutToBeRemoved(const CkuvModelIndex &, int first, int last)
{
    if (first <= 0 && last >= 0)
        viewItems.clear();
}

void CkuvTreeViewPrivate::columnsRemoved(const CkuvModelIndex &, int first, int last)
{
    if (first <= 0 && last >= 0)
        doDelayedItemsLayout();
}

// The model has moved rows, so the entries are dropped rather than mended. The expanded set is
// kept, but its order may be off, and the binary search needs it sorted.
void CkuvTreeViewPrivate::modelLayoutChanged()
{
    viewItems.clear();
    sortPersistent(expandedIndexes);
    doDelayedItemsLayout();
}

// Takes the place of the base's slot, see setModel(). Only the list goes now; the expanded, hidden
// and spanning sets are cleared by reset().
void CkuvTreeViewPrivate::modelAboutToBeReset()
{
    viewItems.clear();
}

// ---- the view ---------------------------------------------------------------

CkuvTreeView::CkuvTreeView(CkuvWidget *parent) : CkuvAbstractItemView(new CkuvTreeViewPrivate, parent)
{
    initialize();
}

CkuvTreeView::CkuvTreeView(CkuvTreeViewPrivate *dd, CkuvWidget *parent) : CkuvAbstractItemView(dd, parent)
{
    initialize();
}

// Shared by both constructors. The header is made as a child of the view, which is how setHeader()
// later knows that it may delete it. The two time line connections drive an animation: each frame
// repaints the viewport, and the end hands over to endAnimatedOperation().
void CkuvTreeView::initialize()
{
    m_className = "CkuvTreeView";
    storeherits("CkuvTreeView");
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    setHorizontalScrollMode(ScrollPerPixel);
    CkuvHeaderView *h = new CkuvHeaderView(KUV::Horizontal, this);
    h->setMovable(true);
    h->setStretchLastSection(true);
    h->setDefaultAlignment(0x81);
    setHeader(h);
    KUV_D(CkuvTreeView);
    CkuvWidget *vp = d->viewportWidget;
    CkuvConnection::connection(d->timeLine, "frameChanged(int)", vp, [vp](int) { vp->update(); },
                               slotKey(vp, "CkuvScrollBar::update()"));
    CkuvConnection::connection(d->timeLine, "finished()", this, [d]() { d->endAnimatedOperation(); },
                               slotKey(this, "CkuvTreeViewPrivate::endAnimatedOperation()"));
}

bool CkuvTreeView::isAnimated() const
{
    return d_func()->animationsEnabled;
}

void CkuvTreeView::setAnimated(bool enable)
{
    d_func()->animationsEnabled = enable;
}

bool CkuvTreeView::wordWrap() const
{
    return d_func()->wrapItemText;
}

// Wrapping can change the height of rows, so a new layout is posted to measure them again; setting
// the same value costs nothing.
void CkuvTreeView::setWordWrap(bool on)
{
    KUV_D(CkuvTreeView);
    if (d->wrapItemText == on)
        return;
    d->wrapItemText = on;
    d->doDelayedItemsLayout();
}

int CkuvTreeView::autoExpandDelay() const
{
    return d_func()->autoExpandDelay;
}

void CkuvTreeView::setAutoExpandDelay(int delay)
{
    d_func()->autoExpandDelay = delay;
}

// The connected lambdas hold this view or its private object. Model and selection model can
// outlive the view, so the connections are removed here.
CkuvTreeView::~CkuvTreeView()
{
    KUV_D(CkuvTreeView);
    d->disconnectModel(d->model);
    if (CkuvItemSelectionModel *s = d->selectionModel.data())
        d->disconnectSelection(s);
}

// Dragging a section's edge can send many resizes. Each only notes its column, and a timer of 0
// started by the first one lets timerEvent() do the geometry and the repaint once for all of them.
// A column noted twice does no harm, as the repainted areas are united.
void CkuvTreeView::columnResized(int column, int, int)
{
    KUV_D(CkuvTreeView);
    d->followFirstVisibleColumn();
    d->columnsToUpdate.push_back(column);
    if (d->columnResizeTimerID == 0)
        d->columnResizeTimerID = startTimer(0);
}

// Open editors are widgets and do not move with a repaint, so they are placed anew first.
void CkuvTreeView::columnMoved()
{
    updateEditorGeometries();
    viewport()->update();
}

void CkuvTreeView::columnCountChanged(int, int)
{
    // A model being deleted reaches the header first: the rows are stale
    // then and are not measured.
    if (isVisible() && d_func()->header->model() == model())
        updateGeometries();
    viewport()->update();
}

// The second pass over a removal, when the rows have left the model.
void CkuvTreeView::rowsRemoved(const CkuvModelIndex &parent, int first, int last)
{
    d_func()->rowsRemoved(parent, first, last, true);
}

CkuvHeaderView *CkuvTreeView::header() const
{
    return d_func()->header;
}

// The old header is cut from the sort connection before it may be deleted, and it is deleted only
// if this view is its parent. The new one gets the view's model only if it has none. Calling
// setSortingEnabled() with the current value is not idle: it puts indicator, clicks and connection
// in order on the new header.
void CkuvTreeView::setHeader(CkuvHeaderView *header)
{
    KUV_D(CkuvTreeView);
    if (!header || header == d->header)
        return;
    if (d->header)
        d->connectSortIndicator(false);
    if (d->header && d->header->parent() == this)
        delete d->header;
    d->header = header;
    header->setParent(this);
    if (!header->model()) {
        header->setModel(model());
        if (selectionModel())
            header->setSelectionModel(selectionModel());
    }
    CkuvConnection::connection(header, "sectionResized(int,int,int)", this,
                               [this](int l, int o, int n) { columnResized(l, o, n); }, slotKey(this, ColumnResizedSlot));
    CkuvConnection::connection(header, "sectionMoved(int,int,int)", this, [this](int, int, int) { columnMoved(); },
                               slotKey(this, ColumnMovedSlot));
    CkuvConnection::connection(header, "sectionCountChanged(int,int)", this,
                               [this](int o, int n) { columnCountChanged(o, n); }, slotKey(this, ColumnCountChangedSlot));
    CkuvConnection::connection(header, "sectionHandleDoubleClicked(int)", this,
                               [this](int l) { resizeColumnToContents(l); }, slotKey(this, ResizeColumnSlot));
    CkuvConnection::connection(header, "geometriesChanged()", this, [this]() { updateGeometries(); },
                               slotKey(this, UpdateGeometriesSlot));
    setSortingEnabled(d->sortingEnabled);
    updateGeometries();
}

int CkuvTreeView::indentation() const
{
    return d_func()->indent;
}
void CkuvTreeView::setIndentation(int i)
{
    KUV_D(CkuvTreeView);
    if (i == d->indent)
        return;
    d->indent = i;
    viewport()->update();
}
bool CkuvTreeView::rootIsDecorated() const
{
    return d_func()->rootDecoration;
}
void CkuvTreeView::setRootIsDecorated(bool show)
{
    KUV_D(CkuvTreeView);
    if (show == d->rootDecoration)
        return;
    d->rootDecoration = show;
    viewport()->update();
}
bool CkuvTreeView::uniformRowHeights() const
{
    return d_func()->uniformRowHeights;
}
// Stores the flag only. itemHeight() follows it once defaultItemHeight is above 0, and a layout
// from the top measures that height from the first row.
void CkuvTreeView::setUniformRowHeights(bool uniform)
{
    d_func()->uniformRowHeights = uniform;
}
bool CkuvTreeView::itemsExpandable() const
{
    return d_func()->itemsExpandable;
}
void CkuvTreeView::setItemsExpandable(bool enable)
{
    d_func()->itemsExpandable = enable;
}
bool CkuvTreeView::expandsOnDoubleClick() const
{
    return d_func()->expandsOnDoubleClick;
}
void CkuvTreeView::setExpandsOnDoubleClick(bool enable)
{
    d_func()->expandsOnDoubleClick = enable;
}
bool CkuvTreeView::isSortingEnabled() const
{
    return d_func()->sortingEnabled;
}
// The slot is the one-argument sortByColumn(), which reads the order from the header; the
// two-argument form would set the indicator again from inside its own signal. Both branches use
// the same key, so switching on twice leaves one connection and one switch-off ends it.
void CkuvTreeViewPrivate::connectSortIndicator(bool on)
{
    KUV_M(CkuvTreeView);
    typedef KUV::SortOrder O;
    if (on)
        CkuvConnection::connection(header, "sortIndicatorChanged(int,KUV::SortOrder)", m,
                                   [m](int l, O) { m->sortByColumn(l); }, slotKey(m, SortByColumnSlot));
    else
        CkuvConnection::disconnection<void, int, O>(header, "sortIndicatorChanged(int,KUV::SortOrder)", m,
                                                   slotKey(m, SortByColumnSlot));
}

// Has no early way out for an unchanged value, because setHeader() calls it to bring a new header
// into line. Switching on sorts at once by the column the indicator shows; a section of -1 sorts
// nothing.
void CkuvTreeView::setSortingEnabled(bool enable)
{
    KUV_D(CkuvTreeView);
    d->sortingEnabled = enable;
    d->header->setSortIndicatorShown(enable);
    d->header->setClickable(enable);
    d->connectSortIndicator(enable);
    if (enable)
        sortByColumn(d->header->sortIndicatorSection(), d->header->sortIndicatorOrder());
}
bool CkuvTreeView::allColumnsShowFocus() const
{
    return d_func()->allColumnsShowFocus;
}
// The slot on currentChanged() is tied to the focus covering the whole row: then a move of the
// current cell has to repaint both rows from edge to edge. setSelectionModel() connects it for a
// new selection model while the flag is on.
void CkuvTreeView::setAllColumnsShowFocus(bool enable)
{
    KUV_D(CkuvTreeView);
    if (d->allColumnsShowFocus == enable)
        return;
    CkuvItemSelectionModel *s = d->selectionModel.data();
    if (s && enable)
        d->connectCurrentChanged(s);
    else if (s)
        CkuvConnection::disconnection<void, I, I>(s, "currentChanged(const CkuvModelIndex& ,const CkuvModelIndex&)",
                                                  this, slotKey(this, CurrentChangedSlot));
    d->allColumnsShowFocus = enable;
    viewport()->update();
}

// Repaints the cell that lost the focus and the one that got it; an invalid index on either side
// is skipped. With the whole row in focus the rectangle is widened to the viewport, 0 to 299 when
// that is 300 wide.
void CkuvTreeViewPrivate::currentChanged(const CkuvModelIndex &current, const CkuvModelIndex &previous)
{
    KUV_M(CkuvTreeView);
    for (const CkuvModelIndex *i : {&previous, &current}) {
        if (i->row() < 0 || i->column() < 0 || !i->model())
            continue;
        CkuvRect r = m->visualRect(*i);
        if (allColumnsShowFocus) {
            r.setLeft(0);
            r.setRight(viewportWidget->width() - 1);
        }
        viewportWidget->update(r);
    }
}
bool CkuvTreeView::isHeaderHidden() const
{
    return d_func()->header->isHidden();
}
// The viewport's top margin depends on the header being shown, so updateGeometries() has to
// follow.
void CkuvTreeView::setHeaderHidden(bool hide)
{
    if (hide)
        d_func()->header->hide();
    else
        d_func()->header->show();
    updateGeometries();
}

// The indicator is set first and the order is then read back from the header. A column of -1
// reaches only the indicator and is not passed to the model's sort().
void CkuvTreeView::sortByColumn(int column, KUV::SortOrder order)
{
    KUV_D(CkuvTreeView);
    d->header->setSortIndicator(column, order);
    if (column != -1)
        d->model->sort(column, d->header->sortIndicatorOrder());
}

void CkuvTreeView::sortByColumn(int column)
{
    KUV_D(CkuvTreeView);
    if (column == -1)
        return;
    d->model->sort(column, d->header->sortIndicatorOrder());
}

// A posted layout is run before the list is read, here and in other queries, because until then
// entries may be missing or old. That changes private state, hence the cast in a const method. A
// row that is not listed is 0 high.
int CkuvTreeView::rowHeight(const CkuvModelIndex &index) const
{
    KUV_D(const CkuvTreeView);
    const_cast<CkuvTreeViewPrivate *>(d)->executePostedLayout();
    const int item = d->viewIndex(index);
    return item < 0 ? 0 : d->itemHeight(item);
}

int CkuvTreeView::visualIndex(const CkuvModelIndex &index) const
{
    KUV_D(const CkuvTreeView);
    const_cast<CkuvTreeViewPrivate *>(d)->executePostedLayout();
    return d->viewIndex(index);
}

int CkuvTreeView::columnViewportPosition(int column) const
{
    return d_func()->header->sectionViewportPosition(column);
}
int CkuvTreeView::columnWidth(int column) const
{
    return d_func()->header->sectionSize(column);
}
void CkuvTreeView::setColumnWidth(int column, int width)
{
    d_func()->header->resizeSection(column, width);
}
// The wider of contents and title wins: 80 for the cells and 120 for the title give 120. An empty
// tree reports -1 for its contents and a hidden header counts as 0, so both together give 0.
void CkuvTreeView::resizeColumnToContents(int column)
{
    KUV_D(CkuvTreeView);
    d->executePostedLayout();
    CkuvHeaderView *h = d->header;
    if (column < 0 || column >= h->count())
        return;
    const int contents = sizeHintForColumn(column);
    const int headerHint = h->isHidden() ? 0 : h->sectionSizeHint(column);
    h->resizeSection(column, std::max(contents, headerHint));
}

int CkuvTreeView::columnAt(int x) const
{
    return d_func()->header->logicalIndexAt(x);
}
bool CkuvTreeView::isColumnHidden(int column) const
{
    return d_func()->header->isSectionHidden(column);
}
// Hiding or showing may change which column is first, and the entries hold that column's index, so
// followFirstVisibleColumn() has to check them.
void CkuvTreeView::setColumnHidden(int column, bool hide)
{
    CkuvHeaderView *h = d_func()->header;
    if (column < 0 || column >= h->count())
        return;
    h->setSectionHidden(column, hide);
    d_func()->followFirstVisibleColumn();
}
void CkuvTreeView::hideColumn(int column)
{
    d_func()->header->setSectionHidden(column, true);
    d_func()->followFirstVisibleColumn();
}
void CkuvTreeView::showColumn(int column)
{
    d_func()->header->setSectionHidden(column, false);
    d_func()->followFirstVisibleColumn();
}

void CkuvTreeViewPrivate::followFirstVisibleColumn()
{
    // The rows hold the indexes of the first visible column: when another
    // column stands first now, they are laid out again.
    if (!viewItems.empty() && viewItems.front().index.column() != firstVisibleColumn())
        doDelayedItemsLayout();
}

bool CkuvTreeView::isRowHidden(int row, const CkuvModelIndex &parent) const
{
    KUV_D(const CkuvTreeView);
    return d->isRowHiddenIndex(d->model->index(row, 0, parent));
}

// The insertion keeps hiddenIndexes sorted and free of duplicates, which isRowHiddenIndex() needs
// for its binary search. A row that does not exist is ignored.
void CkuvTreeView::setRowHidden(int row, const CkuvModelIndex &parent, bool hide)
{
    KUV_D(CkuvTreeView);
    const CkuvModelIndex index = d->model->index(row, 0, parent);
    if (!index.isValid())
        return;
    auto &hidden = d->hiddenIndexes;
    auto it = std::lower_bound(hidden.begin(), hidden.end(), index,
                               [](const CkuvPersistentModelIndex &p, const CkuvModelIndex &x) { return p.index() < x; });
    const bool found = it != hidden.end() && *it == index;
    if (hide && !found)
        hidden.insert(it, CkuvPersistentModelIndex(index));
    else if (!hide && found)
        hidden.erase(it);
    // The next layout leaves hidden rows out.
    d->doDelayedItemsLayout();
}

bool CkuvTreeView::isFirstColumnSpanned(int row, const CkuvModelIndex &parent) const
{
    KUV_D(const CkuvTreeView);
    return d->isSpanning(d->model->index(row, 0, parent));
}

// The setting is kept twice: in spanningIndexes, from which buildSubtree() reads it, and in the
// entry, from which drawing and hit tests read it. The posted layout runs first so that the
// position found is the current one. A row that is not listed is only noted until it is laid out.
void CkuvTreeView::setFirstColumnSpanned(int row, const CkuvModelIndex &parent, bool span)
{
    KUV_D(CkuvTreeView);
    const CkuvModelIndex index = d->model->index(row, 0, parent);
    if (!index.isValid())
        return;
    auto &spans = d->spanningIndexes;
    auto it = std::find(spans.begin(), spans.end(), index);
    if (span && it == spans.end())
        spans.push_back(CkuvPersistentModelIndex(index));
    else if (!span && it != spans.end())
        spans.erase(it);
    d->executePostedLayout();
    const int item = d->viewIndex(index);
    if (item >= 0)
        d->viewItems[item].spanning = span;
    viewport()->update();
}

// Asks the expanded set and not the list, so the answer also holds for a row below a collapsed
// parent and for a leaf.
bool CkuvTreeView::isExpanded(const CkuvModelIndex &index) const
{
    KUV_D(const CkuvTreeView);
    const_cast<CkuvTreeViewPrivate *>(d)->executePostedLayout();
    return index.isValid() && d->isExpandedIndex(index);
}

void CkuvTreeView::setExpanded(const CkuvModelIndex &index, bool expand)
{
    if (expand)
        this->expand(index);
    else
        collapse(index);
}

// A listed row is opened by the private method, which also sees to the signal. A row below a
// collapsed ancestor has no entry: it is only noted as expanded and shows its children once the
// ancestor opens, and the signal goes out if the note is new.
void CkuvTreeView::expand(const CkuvModelIndex &index)
{
    KUV_D(CkuvTreeView);
    if (!d->isIndexValid(index))
        return;
    d->executePostedLayout();
    const int item = d->viewIndex(index);
    if (item != -1) {
        d->expand(item, true);
        // During an animation the geometry waits for endAnimatedOperation(), which updates it with
        // the final list.
        if (d->state != AnimatingState) {
            updateGeometries();
            viewport()->update();
        }
    } else if (d->storeExpanded(index)) {
        transmit<void, I>(index, "expanded(const CkuvModelIndex&)");
    }
}

// The mirror of expand(). For a row without an entry only the note in the expanded set has to go;
// if there was none, nothing is sent.
void CkuvTreeView::collapse(const CkuvModelIndex &index)
{
    KUV_D(CkuvTreeView);
    if (!d->isIndexValid(index))
        return;
    d->executePostedLayout();
    const int item = d->viewIndex(index);
    if (item != -1) {
        d->collapse(item, true);
        if (d->state != AnimatingState) {
            updateGeometries();
            viewport()->update();
        }
        return;
    }
    const CkuvModelIndex i = d->column0(index);
    for (size_t k = 0; k < d->expandedIndexes.size(); ++k)
        if (d->expandedIndexes[k] == i) {
            d->expandedIndexes.erase(d->expandedIndexes.begin() + k);
            transmit<void, I>(index, "collapsed(const CkuvModelIndex&)");
            return;
        }
}

// Builds the list itself and therefore withdraws a posted layout, which would only do the work
// again. No signal is sent for the rows that open. Only rows the model reports now are reached, as
// nothing is fetched here.
void CkuvTreeView::expandAll()
{
    KUV_D(CkuvTreeView);
    d->viewItems.clear();
    d->clearExpanded();
    d->delayedLayout = false;
    // One depth-first pass: every row is listed once, expanded.
    std::vector<CkuvTreeViewItem> items;
    std::vector<CkuvModelIndex> all;
    // Points at a local vector, so it has to be cleared again before the function ends.
    d->collectAll = &all;
    buildSubtree(d, rootIndex(), 0, true, items);
    d->collectAll = nullptr;
    d->viewItems.swap(items);
    if (d->uniformRowHeights && !d->viewItems.empty())
        d->defaultItemHeight = d->indexRowSizeHint(d->viewItems.front().index);
    // Made persistent in index order: each lands at the end of the model's
    // sorted store instead of moving what is there.
    std::sort(all.begin(), all.end());
    d->expandedIndexes.reserve(all.size());
    for (const CkuvModelIndex &i : all)
        d->expandedIndexes.push_back(CkuvPersistentModelIndex(i));
    updateGeometries();
    viewport()->update();
}

// With the set empty, the new layout lists the top-level rows only. It runs at once and is not
// posted.
void CkuvTreeView::collapseAll()
{
    KUV_D(CkuvTreeView);
    d->clearExpanded();
    d->viewItems.clear();
    doItemsLayout();
}

// Rows of levels 0 to depth are opened without signals; with depth 1 the rows of level 2 are
// listed but closed. layout() inserts children right behind their parent, so the loop, which reads
// the size anew each time, comes to them next. The comparison is unsigned: a depth of -1 becomes
// the largest value and sets no limit.
void CkuvTreeView::expandToDepth(int depth)
{
    KUV_D(CkuvTreeView);
    d->viewItems.clear();
    d->clearExpanded();
    d->delayedLayout = false;
    d->layout(-1);
    for (size_t i = 0; i < d->viewItems.size(); ++i) {
        if (unsigned(d->viewItems[i].level) > unsigned(depth) || d->viewItems[i].expanded)
            continue;
        d->viewItems[i].expanded = true;
        d->storeExpanded(d->viewItems[i].index);
        d->layout(int(i));
    }
    updateGeometries();
    viewport()->update();
}

// The first row gives position -1 and a row that is not listed -2, and modelIndex() answers both
// with an invalid index.
CkuvModelIndex CkuvTreeView::indexAbove(const CkuvModelIndex &index) const
{
    KUV_D(const CkuvTreeView);
    if (!d->isIndexValid(index))
        return CkuvModelIndex();
    const_cast<CkuvTreeViewPrivate *>(d)->executePostedLayout();
    return d->modelIndex(d->viewIndex(index) - 1);
}

CkuvModelIndex CkuvTreeView::indexBelow(const CkuvModelIndex &index) const
{
    KUV_D(const CkuvTreeView);
    if (!d->isIndexValid(index))
        return CkuvModelIndex();
    const_cast<CkuvTreeViewPrivate *>(d)->executePostedLayout();
    // A row that is not shown counts as standing above the first one.
    return d->modelIndex(d->viewIndex(index) + 1);
}

// The counterpart of the view's own connections in setModel(), matched by signal, receiver and
// key. A connection added there needs its line here, or the old model would go on calling this
// view.
void CkuvTreeViewPrivate::disconnectModel(CkuvAbstractItemModel *from)
{
    KUV_M(CkuvTreeView);
    CkuvConnection::disconnection<void, I, int, int>(from, RowsRemovedSignal, m, slotKey(m, RowsRemovedSlot));
    CkuvConnection::disconnection<void, I, int, int>(from, ColumnsAboutToBeRemovedSignal, m,
                                                     slotKey(m, ColumnsAboutToBeRemovedSlot));
    CkuvConnection::disconnection<void, I, int, int>(from, ColumnsRemovedSignal, m, slotKey(m, ColumnsRemovedSlot));
    CkuvConnection::disconnection<void>(from, ModelAboutToBeResetSignal, m, slotKey(m, ModelAboutToBeResetSlot));
}

// The submit connection has a model as its receiver, namely the one the view had when the
// selection model was set. submitModel remembers it, because the view's current model may be
// another by now and would not match the key.
void CkuvTreeViewPrivate::disconnectSelection(CkuvItemSelectionModel *from)
{
    KUV_M(CkuvTreeView);
    CkuvConnection::disconnection<void, I, I>(from, "currentChanged(const CkuvModelIndex&,const CkuvModelIndex& )", m,
                                              slotKey(m, CurrentChangedSlot));
    CkuvConnection::disconnection<void, I, I>(from, CurrentRowChangedSignal, submitModel,
                                              slotKey(submitModel, SubmitSlot));
}

void CkuvTreeViewPrivate::connectCurrentChanged(CkuvItemSelectionModel *s)
{
    KUV_M(CkuvTreeView);
    CkuvConnection::connection(s, "currentChanged(const CkuvModelIndex&,const CkuvModelIndex&)", m,
                               [this](I c, I p) { currentChanged(c, p); }, slotKey(m, CurrentChangedSlot));
}

// The sets belong to the old model, so they are emptied before the new one arrives, and a default
// height of -1 marks it as not measured. The layout is posted and not run, as the new model is not
// in place yet.
void CkuvTreeView::setModel(CkuvAbstractItemModel *model)
{
    KUV_D(CkuvTreeView);
    if (CkuvItemSelectionModel *s = d->selectionModel.data())
        CkuvConnection::disconnection<void, I, I>(s, CurrentRowChangedSignal, d->submitModel,
                                                  slotKey(d->submitModel, SubmitSlot));
    d->disconnectModel(d->model);
    d->viewItems.clear();
    d->clearExpanded();
    d->hiddenIndexes.clear();
    d->spanningIndexes.clear();
    d->defaultItemHeight = -1;
    d->doDelayedItemsLayout();
    d->header->setModel(model);
    CkuvAbstractItemView::setModel(model);
    // The view's own removal and reset slots take the place of the base's,
    // and the view's layout, not the header, answers the model's layout
    // changes.
    if (d->modelIds.size() > 6) {
        // modelIds holds the ids of connections the base made; places 2 and 6 are those for
        // removed rows and for the coming reset. The size test above makes sure that place 6
        // exists.
        CkuvConnection::disconnection<void, I, int, int>(d->model, RowsRemovedSignal, this, d->modelIds[2]);
        CkuvConnection::disconnection<void>(d->model, ModelAboutToBeResetSignal, this, d->modelIds[6]);
        CkuvConnection::disconnection<void>(d->model, "layoutChanged()", d->header,
                                            slotKey(d->header, HeaderLayoutChangedSlot));
        CkuvConnection::connection(d->model, RowsRemovedSignal, this,
                                   [this](I p, int f, int l) { rowsRemoved(p, f, l); }, slotKey(this, RowsRemovedSlot));
        CkuvConnection::connection(d->model, ColumnsAboutToBeRemovedSignal, this,
                                   [d](I p, int f, int l) { d->columnsAboutToBeRemoved(p, f, l); },
                                   slotKey(this, ColumnsAboutToBeRemovedSlot));
        CkuvConnection::connection(d->model, ColumnsRemovedSignal, this,
                                   [d](I p, int f, int l) { d->columnsRemoved(p, f, l); },
                                   slotKey(this, ColumnsRemovedSlot));
        CkuvConnection::connection(d->model, ModelAboutToBeResetSignal, this, [d]() { d->modelAboutToBeReset(); },
                                   slotKey(this, ModelAboutToBeResetSlot));
    }
    // A new model is put in order right away by the section the indicator shows, unless that is
    // -1.
    if (d->sortingEnabled) {
        const int s = d->header->sortIndicatorSection();
        if (s != -1)
            sortByColumn(s);
    }
}

void CkuvTreeView::setSelectionModel(CkuvItemSelectionModel *selectionModel)
{
    KUV_D(CkuvTreeView);
    KUV_ASSERT_X(selectionModel, "CkuvTreeView::setSelectionModel", "selectionModel");
    // Has to come before submitModel changes below, since the old connection is found through the
    // old value.
    if (CkuvItemSelectionModel *old = d->selectionModel.data())
        d->disconnectSelection(old);
    d->header->setSelectionModel(selectionModel);
    CkuvAbstractItemView::setSelectionModel(selectionModel);
    CkuvItemSelectionModel *s = d->selectionModel.data();
    if (!s)
        return;
    if (d->allColumnsShowFocus)
        d->connectCurrentChanged(s);
    // A new current row commits what is pending in the model, whichever
    // model the view has when the row changes.
    d->submitModel = model();
    // submitModel serves as receiver and key only; the lambda reads d->model when it runs.
    CkuvConnection::connection(s, CurrentRowChangedSignal, d->submitModel, [d](I, I) { d->model->submit(); },
                               slotKey(d->submitModel, SubmitSlot));
}

// The entries belong to the old root. They go first, so that nothing the header or the base does
// on the way can read them.
void CkuvTreeView::setRootIndex(const CkuvModelIndex &index)
{
    KUV_D(CkuvTreeView);
    d->viewItems.clear();
    d->header->setRootIndex(index);
    CkuvAbstractItemView::setRootIndex(index);
}

// Unlike doItemsLayout(), which lists the rows again with the same ones open, a reset also forgets
// which rows were expanded, hidden or spanning, and the measured height.
void CkuvTreeView::reset()
{
    KUV_D(CkuvTreeView);
    d->viewItems.clear();
    d->clearExpanded();
    d->hiddenIndexes.clear();
    d->spanningIndexes.clear();
    d->defaultItemHeight = -1;
    CkuvAbstractItemView::reset();
}

// The full rebuild. The expanded set is sorted and cleared of dead entries first, because layout()
// looks every row up in it. The header is laid out last, after the base.
void CkuvTreeView::doItemsLayout()
{
    KUV_D(CkuvTreeView);
    d->viewItems.clear();
    sortPersistent(d->expandedIndexes);
    // Rows the model moved may have left the hidden rows out of order.
    sortPersistent(d->hiddenIndexes);
    for (size_t k = 0; k < d->expandedIndexes.size();)
        if (!d->expandedIndexes[k].isValid())
            d->expandedIndexes.erase(d->expandedIndexes.begin() + k);
        else
            ++k;
    if (d->model->hasChildren(rootIndex()))
        d->layout(-1);
    CkuvAbstractItemView::doItemsLayout();
    d->header->doItemsLayout();
}

// Reaches from the first listed row to the last, so rows below collapsed parents are not selected.
void CkuvTreeView::selectAll()
{
    KUV_D(CkuvTreeView);
    if (!d->selectionModel.data())
        return;
    d->executePostedLayout();
    if (d->viewItems.empty())
        return;
    d->select(d->viewItems.front().index, d->viewItems.back().index,
              CkuvItemSelectionModel::ClearAndSelect | CkuvItemSelectionModel::Rows);
}

// With a full layout on its way there is nothing to mend, and even the base is not told. Otherwise
// the listed rows from topLeft to bottomRight are measured again, and only a changed height moves
// the scroll bars and repaints the whole viewport. A change to the first row also renews the
// shared height, which is taken from it.
void CkuvTreeView::dataChanged(const CkuvModelIndex &topLeft, const CkuvModelIndex &bottomRight)
{
    KUV_D(CkuvTreeView);
    if (d->delayedLayout)
        return;
    const CkuvModelIndex top = topLeft.sibling(topLeft.row(), 0);
    const int topItem = d->viewIndex(top);
    if (topItem == 0)
        d->defaultItemHeight = d->indexRowSizeHint(top);
    bool sizeChanged = false;
    if (topItem != -1) {
        // A row's height is measured again; only a change moves the rows below.
        auto remeasure = [d, &sizeChanged](int item) {
            // Writing 0 makes itemHeight() measure anew: a row that goes from 20 to 34 sets the
            // flag. With uniform heights both calls return the shared value, so the flag stays as
            // it was.
            const int old = d->itemHeight(item);
            d->viewItems[item].height = 0;
            sizeChanged = sizeChanged || old != d->itemHeight(item);
        };
        if (topLeft == bottomRight) {
            remeasure(topItem);
        } else {
            // If the bottom row is not listed, its position is -1 and the loop does not run at
            // all.
            const int bottomItem = d->viewIndex(bottomRight.sibling(bottomRight.row(), 0));
            for (int i = topItem; i <= bottomItem; ++i)
                remeasure(i);
        }
    }
    if (sizeChanged) {
        d->updateScrollBars();
        d->viewportWidget->update();
    }
    CkuvAbstractItemView::dataChanged(topLeft, bottomRight);
}

// The order of the rows in a parent's block: left is an entry of the block,
// right a new child row; a deeper entry counts by its ancestor among the
// children.
static bool treeViewItemLessThan(const CkuvTreeViewItem &left, const CkuvTreeViewItem &right)
{
    // For a deeper entry the climb stops at the ancestor that is a sibling of the new row. With a
    // new row 3, a grandchild of sibling 2 counts as 2 and sorts before it. Subtrees thus stay
    // together with their top row, which lets lower_bound() find the insertion place.
    if (left.level == right.level)
        return left.index.row() < right.index.row();
    KUV_ASSERT_X(left.level > right.level, "treeViewItemLessThan", "left.level > right.level");
    const CkuvModelIndex rightParent = right.index.parent();
    CkuvModelIndex ancestor = left.index.parent();
    while (ancestor.isValid() && ancestor.parent() != rightParent)
        ancestor = ancestor.parent();
    return ancestor.row() < right.index.row();
}

// Adds entries for the new rows without a full layout if the parent is the root or an open, listed
// row. The order matters: the place is found and the siblings behind are renumbered before
// anything is inserted, then the totals of the parents grow, then geometry and repaint follow. If
// a layout is already posted or the parent is closed, only the base is told.
void CkuvTreeView::rowsInserted(const CkuvModelIndex &parent, int first, int last)
{
    KUV_D(CkuvTreeView);
    if (d->delayedLayout || (parent != rootIndex() && !d->isExpandedIndex(parent))) {
        CkuvAbstractItemView::rowsInserted(parent, first, last);
        return;
    }
    const int parentItem = d->viewIndex(parent);
    int blockStart = 0;
    int blockLength = int(d->viewItems.size());
    int childLevel = 0;
    // -1 is right for the root, whose block is the whole list at level 0. Any other parent without
    // an entry is not on show and needs no entries now.
    if (parentItem == -1) {
        if (parent != rootIndex()) {
            CkuvAbstractItemView::rowsInserted(parent, first, last);
            return;
        }
    } else if (d->viewItems[parentItem].expanded && updatesEnabled()) {
        blockStart = parentItem + 1;
        childLevel = d->viewItems[parentItem].level + 1;
        blockLength = d->viewItems[parentItem].total;
    } else {
        if (!d->viewItems[parentItem].expanded) {
            // The parent's first children: its indicator appears.
            if (d->model->rowCount(parent) == last - first + 1)
                viewport()->update();
        } else {
            // The parent is open but updates are off: one posted layout later covers the
            // insertions made until then.
            d->doDelayedItemsLayout();
        }
        CkuvAbstractItemView::rowsInserted(parent, first, last);
        return;
    }
    const int lastChildItem = blockStart + blockLength - 1;
    const int delta = last - first + 1;
    // Only index and level are filled in. The level has to be that of the siblings, because
    // parentItem() reads the tree from levels alone.
    std::vector<CkuvTreeViewItem> inserted(delta);
    for (int k = 0; k < delta; ++k) {
        inserted[k].index = d->model->index(first + k, d->firstVisibleColumn(), parent);
        inserted[k].level = childLevel;
    }
    if (d->viewItems.empty())
        d->defaultItemHeight = d->indexRowSizeHint(inserted[0].index);
    int pos = blockStart;
    if (lastChildItem >= blockStart) {
        pos = int(std::lower_bound(d->viewItems.begin() + blockStart, d->viewItems.begin() + lastChildItem + 1,
                                   inserted[0], treeViewItemLessThan) -
                  d->viewItems.begin());
        // The siblings that follow move down by delta rows.
        for (int item = pos; item <= lastChildItem; item += d->viewItems[item].total + 1) {
            KUV_ASSERT_X(d_func()->viewItems.at(item).level == childLevel, "CkuvTreeView::rowsInserted",
                         "d_func()->viewItems.at(item).level == childLevel");
            // With rows 2 to 3 inserted, the entry of old row 2 becomes 2 + 2 = 4. Only siblings
            // are renumbered: rows deeper down keep their number under their own parent, so the
            // loop jumps over them.
            const CkuvModelIndex &old = d->viewItems[item].index;
            const CkuvModelIndex moved = d->model->index(old.row() + delta, old.column(), parent);
            // The model has no row where one must have moved to, so list and model do not fit. The
            // rebuild starts from the model alone.
            if (!moved.isValid()) {
                kuvDebug("CkuvTreeView::rowsInserted internal representation of the model has been corrupted, "
                         "resetting.");
                doItemsLayout();
                return;
            }
            d->viewItems[item].index = moved;
        }
    }
    KUV_ASSERT_X(pos >= 0 && pos <= int(d->viewItems.size()), "CkuvVector<T>::insert", "index out of range");
    d->viewItems.insert(d->viewItems.begin() + pos, inserted.begin(), inserted.end());
    d->updateChildCount(parentItem, delta);
    d->lastViewedItem = 0;
    updateGeometries();
    viewport()->update();
    CkuvAbstractItemView::rowsInserted(parent, first, last);
}

// The first pass over a removal, while the model still has the rows and the list can be matched
// with them.
void CkuvTreeView::rowsAboutToBeRemoved(const CkuvModelIndex &parent, int start, int end)
{
    d_func()->rowsRemoved(parent, start, end, false);
    CkuvAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
}

// An empty rectangle stands for an index that is invalid, hidden or not listed. In column 0 the
// branches take the indentation, which is cut off: a column at 0, 200 wide, with 40 of indentation
// gives x 40 and width 160. From right to left the branches are at the right end, so only the
// width shrinks.
CkuvRect CkuvTreeView::visualRect(const CkuvModelIndex &index) const
{
    KUV_D(const CkuvTreeView);
    if (!d->isIndexValid(index) || isIndexHidden(index))
        return CkuvRect();
    const_cast<CkuvTreeViewPrivate *>(d)->executePostedLayout();
    const int item = d->viewIndex(index);
    if (item < 0)
        return CkuvRect();
    const bool spanning = d->viewItems[item].spanning;
    int x = spanning ? 0 : columnViewportPosition(index.column());
    int w = spanning ? d->header->length() : columnWidth(index.column());
    // The indentation belongs to the first column only while it stands
    // first; a spanning row covers the whole width.
    if (!spanning && index.column() == 0 && d->header->logicalIndex(0) == 0) {
        const int i = d->indentationForItem(item);
        w -= i;
        if (layoutDirection() != 1)
            x += i;
    }
    return CkuvRect(x, d->coordinateForItem(item), w, d->rowHeight(item));
}

// Works in stages: ancestors are opened, the vertical bar is set by the hint, then the horizontal
// one. The nearest ancestor is opened first; while its own parent is closed it is only noted, and
// opening the outermost one then lists the chain. Layout and bar ranges are brought up to date
// before any value is set.
void CkuvTreeView::scrollTo(const CkuvModelIndex &index, ScrollHint hint)
{
    KUV_D(CkuvTreeView);
    if (!d->isIndexValid(index))
        return;
    d->executePostedLayout();
    d->updateScrollBars();
    // The row must be shown: its ancestors open first.
    for (CkuvModelIndex parent = index.parent();
         parent.row() >= 0 && parent.column() >= 0 && parent.model() && d->state == NoState && d->itemsExpandable;
         parent = d->model->parent(parent))
        if (!isExpanded(parent))
            expand(parent);
    const int item = d->viewIndex(index);
    if (item < 0)
        return;
    const CkuvRect area(0, 0, d->viewportWidget->width(), d->viewportWidget->height());
    CkuvScrollBar *vbar = d->verticalBar;
    if (d->verticalScrollMode == ScrollPerItem) {
        const int top = vbar->value();
        const int page = vbar->pageStep();
        // A page is the number of rows that fit, so rows top to top + page - 1 count as visible
        // and nothing has to move, sideways either.
        if (hint == EnsureVisible && item >= top && item < top + page)
            return;
        if (hint == PositionAtTop || (hint == EnsureVisible && item < top)) {
            vbar->setValue(item);
        } else {
            // The topmost row that still leaves the item in the space
            // asked for; row 0 is never reached by the walk.
            int space = hint == PositionAtCenter ? area.height() / 2 : area.height();
            int k = item;
            int newTop = item;
            // Takes off row heights from the item upwards until the space is used up. With rows of
            // 30, a space of 100 and item 9 it goes 70, 40, 10, -20 and stops at row 6, which no
            // longer fits.
            if (space > 0 && item > 0) {
                for (;;) {
                    space -= d->rowHeight(k);
                    if (k - 1 > 0 && space > 0)
                        --k;
                    else
                        break;
                }
                // Below zero the last row taken is too much, so the one after it becomes the top:
                // 7 in the example, with rows 7 to 9 filling 90 of 100. If the item alone is too
                // tall, it goes on top itself.
                newTop = space < 0 ? (k == item ? item : k + 1) : k;
            }
            vbar->setValue(newTop);
        }
    } else {
        // The rectangle is relative to the current scroll position, so its edges are added to the
        // bar's value below to get an absolute one.
        const CkuvRect rect(columnViewportPosition(index.column()), d->coordinateForItem(item),
                            columnWidth(index.column()), d->rowHeight(item));
        if (rect.left() > rect.right() || rect.top() > rect.bottom())
            return;
        long long value = vbar->value();
        if (hint == EnsureVisible) {
            // Nothing has to move, but the cell is queued for a repaint through the update timer,
            // and the horizontal bar is left alone too.
            if (area.contains(rect)) {
                d->updateRegion += rect;
                if (!d->updateTimer.isActive())
                    d->updateTimer.start(0, this);
                return;
            }
            if (rect.top() < area.top() || rect.bottom() - rect.top() > area.bottom() - area.top())
                value += rect.top();
            else if (rect.bottom() > area.bottom())
                value += rect.bottom() - area.height();
        } else if (hint == PositionAtTop) {
            value += rect.top();
        } else if (hint == PositionAtBottom) {
            value += rect.bottom() - area.height();
        } else if (hint == PositionAtCenter) {
            // Half of the free space goes above the cell. A cell of 20 at y 300 in a viewport of
            // 200 adds 300 - 90 = 210, which brings its top to 90.
            value += rect.top() - (area.height() - rect.height()) / 2;
        }
        vbar->setValue(CkuvTreeViewPrivate::clampToInt(value));
    }
    const int viewportWidth = d->viewportWidget->width();
    const int offset = d->header->offset();
    const int position = d->header->sectionPosition(index.column());
    const int width = d->header->sectionSize(index.column());
    CkuvScrollBar *hbar = d->horizontalBar;
    // With a bar that counts pixels, a section that starts left of the viewport or is wider than
    // it is aligned by its start, one that ends too far right by its end: position 500, width 100
    // and a viewport of 400 give 200, so the section covers 300 to 399.
    if (hint == PositionAtCenter)
        hbar->setValue(position - (viewportWidth - width) / 2);
    else if (width > viewportWidth || position - offset < 0)
        hbar->setValue(position);
    else if (position - offset + width > viewportWidth)
        hbar->setValue(position - viewportWidth + width);
}

// The row comes from y and the column from x. A spanning row answers with its own index for any x,
// because it is drawn as one cell. Beside the rows or the sections the result is invalid.
CkuvModelIndex CkuvTreeView::indexAt(const CkuvPoint &point) const
{
    KUV_D(const CkuvTreeView);
    const_cast<CkuvTreeViewPrivate *>(d)->executePostedLayout();
    const int item = d->itemAtCoordinate(point.y());
    const CkuvModelIndex index = d->modelIndex(item);
    if (index.row() < 0 || index.column() < 0 || !index.model())
        return CkuvModelIndex();
    if (d->viewItems[item].spanning)
        return index;
    const int column = d->header->logicalIndexAt(point.x());
    if (column == index.column())
        return index;
    if (column < 0)
        return CkuvModelIndex();
    return index.sibling(index.row(), column);
}

int CkuvTreeView::indexRowSizeHint(const CkuvModelIndex &index) const
{
    return d_func()->indexRowSizeHint(index);
}

// The width that fits the widest cell of the listed rows; rows below collapsed parents do not
// count. In column 0 the branches need room as well: a cell of 120 with 40 of indentation asks for
// 160. An empty tree gives -1.
int CkuvTreeView::sizeHintForColumn(int column) const
{
    KUV_D(const CkuvTreeView);
    const_cast<CkuvTreeViewPrivate *>(d)->executePostedLayout();
    if (d->viewItems.empty())
        return -1;
    const CkuvStyleOptionViewItemV4 option = viewOptions();
    // Every row counts, not only those on screen.
    int width = 0;
    for (size_t i = 0; i < d->viewItems.size(); ++i) {
        const CkuvModelIndex cell = d->modelIndex(int(i), column);
        width = boundByPersistentEditor(d, cell, width, true);
        if (CkuvAbstractItemDelegate *delegate = d->delegateForIndex(cell))
            width = std::max(width, delegate->sizeHint(option, cell).width() +
                                        (column == 0 ? d->indentationForItem(int(i)) : 0));
    }
    return width;
}

// The header stands in the top margin of the viewport: with a height of 24 the margin is 24 and
// the header starts 24 above the viewport. The flag breaks a circle, as the header's
// geometriesChanged() is connected to this method; an inner call returns without reaching the base
// either.
void CkuvTreeView::updateGeometries()
{
    KUV_D(CkuvTreeView);
    if (d->header) {
        if (d->geometryRecursionBlock)
            return;
        d->geometryRecursionBlock = true;
        const int hh = d->header->isHidden() ? 0 : d->header->sizeHint().height();
        setViewportMargins(0, hh, 0, 0);
        const CkuvRect vg = d->viewportWidget->geometry();
        d->header->setGeometry(vg.left(), vg.top() - hh, vg.width(), hh);
        d->header->updateGeometries();
        d->updateScrollBars();
        d->geometryRecursionBlock = false;
    }
    CkuvAbstractItemView::updateGeometries();
}

// Sets range, page and step of both bars from the list and the header. In per-item mode the
// vertical bar counts rows: of ten rows of 20 a viewport of 50 holds 2, so the range is 0 to 8. In
// per-pixel mode 1000 pixels of rows in a viewport of 300 give 0 to 700.
void CkuvTreeViewPrivate::updateScrollBars()
{
    KUV_M(CkuvTreeView);
    CkuvSize viewportSize = viewportWidget->size();
    if (viewportSize.width() < 0 || viewportSize.height() < 0)
        viewportSize = CkuvSize(0, 0);
    const int n = int(viewItems.size());
    const int viewportHeight = viewportSize.height();
    const bool perPixel = verticalScrollMode == CkuvAbstractItemView::ScrollPerPixel;
    int itemsInViewport = 0;
    long long contentsHeight = 0;
    if (uniformRowHeights) {
        itemsInViewport = defaultItemHeight >= 1 ? viewportHeight / defaultItemHeight : n;
        if (perPixel) {
            contentsHeight = (long long)std::max(defaultItemHeight, 0) * n;
            ++itemsInViewport;
        }
    } else {
        // The rows that fit counted from the last one up.
        long long h = 0;
        // Counting from the end makes the highest value show the last rows in full, even if rows
        // differ in height.
        for (int i = n - 1; i >= 0; --i) {
            h += itemHeight(i);
            if (h > viewportHeight)
                break;
            ++itemsInViewport;
        }
        if (perPixel) {
            // Keeps the divisor of the single step above 0 when no row fits.
            ++itemsInViewport;
            for (int i = 0; i < n; ++i)
                contentsHeight += itemHeight(i);
        }
    }
    if (!perPixel) {
        // A viewport lower than one row still shows a part of it; without this the page would be 0
        // and the range would end one row too far.
        if (itemsInViewport < 1 && n != 0)
            itemsInViewport = 1;
        verticalBar->setRange(0, n - itemsInViewport);
        verticalBar->setPageStep(itemsInViewport);
        verticalBar->setSingleStep(1);
    } else {
        verticalBar->setRange(0, clampToInt(contentsHeight - viewportHeight));
        verticalBar->setPageStep(viewportHeight);
        verticalBar->setSingleStep(std::max(2, viewportHeight / itemsInViewport));
    }

    const int c = header->count();
    int columnsInViewport = 0;
    long long w = 0;
    for (int v = c - 1; v >= 0; --v) {
        w += header->sectionSize(header->logicalIndex(v));
        if (w > viewportSize.width())
            break;
        ++columnsInViewport;
    }
    if (c > 0 && columnsInViewport < 1)
        columnsInViewport = 1;
    if (horizontalScrollMode == CkuvAbstractItemView::ScrollPerItem) {
        horizontalBar->setRange(0, c - columnsInViewport);
        horizontalBar->setPageStep(columnsInViewport);
        horizontalBar->setSingleStep(1);
    } else {
        const int length = header->length();
        // Without a vertical bar the viewport may grow to the largest size
        // the scroll area gives it.
        const CkuvSize maxSize = m->maximumViewportSize();
        if (maxSize.width() >= length && verticalBar->maximum() <= 0)
            viewportSize = maxSize;
        horizontalBar->setPageStep(viewportSize.width());
        horizontalBar->setRange(0, std::max(0, length - viewportSize.width()));
        // The added 1 keeps the division valid for a header without sections; a step is at least 2
        // pixels.
        horizontalBar->setSingleStep(std::max(2, viewportSize.width() / (columnsInViewport + 1)));
    }
}

// Runs with the bars already at their new values; dx and dy say how far the contents move, in the
// units of each bar's mode. They are turned into pixels, the header is brought along, pending
// updates are passed on, and then the viewport scrolls with its editors.
void CkuvTreeView::scrollContentsBy(int dx, int dy)
{
    KUV_D(CkuvTreeView);
    // Scrolling ends a pending auto-scroll step.
    d->scrollTimer.stop();
    const bool reverse = layoutDirection() == 1;
    if (reverse)
        dx = -dx;
    if (dx) {
        if (d->horizontalScrollMode == ScrollPerItem) {
            // A bar that counts sections says nothing about pixels, so the header's offset before
            // and after gives the distance: from 0 to 120 is a dx of -120 from left to right. At
            // the end of the bar the header is aligned to its last section instead.
            const int old = d->header->offset();
            if (d->horizontalBar->value() == d->horizontalBar->maximum())
                d->header->setOffsetToLastSection();
            else
                d->header->setOffsetToSectionPosition(d->horizontalBar->value());
            const int now = d->header->offset();
            dx = reverse ? now - old : old - now;
        } else {
            d->header->setOffset(d->horizontalBar->value());
        }
    }
    const int n = int(d->viewItems.size());
    // A height of 0 would break the division below. One of -1, not yet measured, gives no rows on
    // screen, so any vertical move without an open editor ends in the full repaint.
    if (n == 0 || d->defaultItemHeight == 0)
        return;
    // A jump past the rows on screen costs a full repaint, not a scroll.
    const int onScreen = std::max(0, std::min(d->viewportWidget->height() / d->defaultItemHeight, n));
    if (onScreen < std::abs(dy) && !d->editor.data()) {
        d->verticalBar->repaint();
        d->viewportWidget->update();
        return;
    }
    if (d->verticalScrollMode == ScrollPerItem && dy) {
        // In per-item mode dy counts rows, so the previous top row is cur + dy. With cur 5 and dy
        // -2 the rows 3 and 4 have left the top; at 20 each that is a move of -40.
        const int cur = d->verticalBar->value();
        const int prev = cur + dy;
        long long pixels = 0;
        for (int i = std::max(0, std::min(prev, cur)); i < std::max(prev, cur) && i < n; ++i)
            pixels += d->itemHeight(i);
        dy = prev < cur ? -CkuvTreeViewPrivate::clampToInt(pixels) : CkuvTreeViewPrivate::clampToInt(pixels);
    }
    // Updates still waiting for the timer were noted before the scroll. They are handed over
    // before the pixels move, and for that moment scrollDelayOffset holds the opposite of the
    // move, which drawRow() adds to its positions.
    d->scrollDelayOffset = CkuvPoint(-dx, -dy);
    d->updateTimer.stop();
    if (!d->updateRegion.isEmpty())
        d->viewportWidget->update(d->updateRegion);
    d->updateRegion = CkuvRegion();
    d->scrollDelayOffset = CkuvPoint(0, 0);
    d->viewportWidget->scroll(dx, dy);
    // Scrolling moves the editors; the rows are drawn anew.
    d->viewportWidget->update();
}

int CkuvTreeView::horizontalOffset() const
{
    return d_func()->header->offset();
}

// The height above the top edge in pixels, whichever unit the bar has: with row 3 on top and rows
// of 20 it is 60. With measured rows, a value past the list gives 0.
int CkuvTreeView::verticalOffset() const
{
    KUV_D(const CkuvTreeView);
    const int v = d->verticalBar->value();
    if (d->verticalScrollMode == ScrollPerPixel)
        return v;
    if (d->uniformRowHeights && d->defaultItemHeight > 0)
        return CkuvTreeViewPrivate::clampToInt((long long)d->defaultItemHeight * v);
    if (v >= int(d->viewItems.size()))
        return 0;
    long long y = 0;
    for (int i = 0; i < v; ++i)
        y += d->itemHeight(i);
    return CkuvTreeViewPrivate::clampToInt(y);
}

// Tests the column and the row itself. Hidden ancestors are not considered; selectedIndexes()
// walks up the tree for that.
bool CkuvTreeView::isIndexHidden(const CkuvModelIndex &index) const
{
    KUV_D(const CkuvTreeView);
    return isColumnHidden(index.column()) || d->isRowHiddenIndex(index);
}

// Turns two corners of a rectangle into indexes; it may have been drawn in any direction. A corner
// that hits no cell is replaced by the first or the last row, so a band that ends in the empty
// area reaches to the end. If neither corner hits a cell, the selection is cleared only if the
// command asks for it.
void CkuvTreeView::setSelection(const CkuvRect &rect, CkuvFlags<CkuvItemSelectionModel::SelectionFlag> command)
{
    KUV_D(CkuvTreeView);
    if (!d->selectionModel.data() || rect.isNull())
        return;
    d->executePostedLayout();
    const bool rtl = layoutDirection() == 1;
    const int top = std::min(rect.top(), rect.bottom()), bottom = std::max(rect.top(), rect.bottom());
    int left = std::min(rect.left(), rect.right()), right = std::max(rect.left(), rect.right());
    // From right to left the first visual column is at the right, so the corner called topLeft has
    // to be looked up there.
    if (rtl)
        std::swap(left, right);
    CkuvModelIndex topLeft = indexAt(CkuvPoint(left, top));
    CkuvModelIndex bottomRight = indexAt(CkuvPoint(right, bottom));
    if (!topLeft.isValid() && !bottomRight.isValid()) {
        if (command & CkuvItemSelectionModel::Clear)
            d->selectionModel->clear();
        return;
    }
    if (d->viewItems.empty())
        return;
    if (!topLeft.isValid())
        topLeft = d->viewItems.front().index;
    if (!bottomRight.isValid()) {
        const CkuvModelIndex last = d->viewItems.back().index;
        bottomRight = last.sibling(last.row(), d->header->logicalIndex(d->header->count() - 1));
    }
    d->select(topLeft, bottomRight, command);
}

// Neighbouring columns on screen need not be neighbours in the model, but a selection range needs
// that. With the visual order 0, 3, 1, 2 the positions 1 to 2 are columns 3 and 1; sorted, they
// make the runs 1 to 1 and 3 to 3. Hidden columns are left out and can split a run too.
std::vector<std::pair<int, int>> CkuvTreeViewPrivate::columnRanges(const CkuvModelIndex &topIndex,
                                                                  const CkuvModelIndex &bottomIndex) const
{
    const int a = header->visualIndex(topIndex.column()), b = header->visualIndex(bottomIndex.column());
    std::vector<int> columns;
    for (int v = std::min(a, b); v <= std::max(a, b); ++v) {
        const int l = header->logicalIndex(v);
        if (l >= 0 && !header->isSectionHidden(l))
            columns.push_back(l);
    }
    std::sort(columns.begin(), columns.end());
    std::vector<std::pair<int, int>> out;
    // Stands for no run yet. It is -2 and not -1 because column 0 would otherwise look like the
    // continuation of a run that ends at -1.
    std::pair<int, int> run(-2, -2);
    for (int c : columns) {
        if (c != run.second + 1) {
            if (run.first != -2)
                out.push_back(run);
            run.first = c;
        }
        run.second = c;
    }
    if (run.first != -2)
        out.push_back(run);
    return out;
}

// A range can only hold neighbouring rows of one parent, so the listed rows are cut into such
// runs, once for each run of columns. The ranges are collected first and given to the selection
// model in one call.
void CkuvTreeViewPrivate::select(const CkuvModelIndex &topIndex, const CkuvModelIndex &bottomIndex, int command)
{
    CkuvItemSelection selection;
    const int top = viewIndex(topIndex), bottom = viewIndex(bottomIndex);
    for (const std::pair<int, int> &columns : columnRanges(topIndex, bottomIndex)) {
        const int left = columns.first, right = columns.second;
        auto cells = [&](const CkuvModelIndex &i) {
            return CkuvItemSelectionRange(i.sibling(i.row(), left), i.sibling(i.row(), right));
        };
        CkuvModelIndex previous;
        CkuvItemSelectionRange current;
        std::vector<CkuvItemSelectionRange> stack; // ranges of parents whose children come first
        // Take A with children a0 and a1, then B, the next sibling of A. A starts a run; a0 is its
        // child, so A's run goes on the stack; a1 extends a0's run. At B the run a0 to a1 is done,
        // A's run comes back, and B is looked at again and extends it. The result is a0 to a1 and
        // A to B. A top or bottom of -1 skips the loop.
        for (int i = top; i >= 0 && i <= bottom; ++i) {
            const CkuvModelIndex index = modelIndex(i);
            const CkuvModelIndex parent = model->parent(index);
            const bool hadPrevious = isIndexValid(previous);
            const CkuvModelIndex previousParent = hadPrevious ? model->parent(previous) : CkuvModelIndex();
            if (hadPrevious && parent == previousParent) {
                if (std::abs(previous.row() - index.row()) < 2) {
                    current = CkuvItemSelectionRange(current.topLeft().index(), index.sibling(index.row(), right));
                } else {
                    // A hidden row lies between: the run ends.
                    if (current.isValid())
                        selection.append(current);
                    current = cells(index);
                }
            } else if (hadPrevious && model->index(previous.row(), 0, previousParent) == parent) {
                stack.push_back(current);
                current = cells(index);
            } else {
                if (current.isValid())
                    selection.append(current);
                if (!stack.empty()) {
                    // Back to the run of an outer level: it goes on from its
                    // last row, and this row is weighed against that one, so
                    // that a hidden row between them still ends the run.
                    current = stack.back();
                    stack.pop_back();
                    previous = current.bottomRight().index();
                    --i;
                    continue;
                }
                current = cells(index);
            }
            previous = index;
        }
        if (current.isValid())
            selection.append(current);
        // The rows ended inside a subtree: the runs of the parents are still waiting and are added
        // now.
        for (const CkuvItemSelectionRange &r : stack)
            if (r.isValid())
                selection.append(r);
    }
    if (selectionModel.data())
        selectionModel->select(selection, command);
}

// Gives the area the ranges cover on screen. Each range is reduced to its shown cells first; if
// its first or last row is hidden, the search runs out of columns and the range adds nothing. The
// height reaches from the first row's top to the last row's bottom, child rows in between
// included.
CkuvRegion CkuvTreeView::visualRegionForSelection(const CkuvItemSelection &selection) const
{
    KUV_D(const CkuvTreeView);
    CkuvRegion region;
    if (selection.isEmpty())
        return region;
    const bool reverse = layoutDirection() == 1;
    for (const CkuvItemSelectionRange &range : selection) {
        if (!range.isValid())
            continue;
        const CkuvModelIndex parent = range.parent();
        const int columns = d->model->columnCount(parent);
        // The outermost cells of the range that are shown.
        CkuvModelIndex leftIndex = range.topLeft().index();
        while (leftIndex.isValid() && isIndexHidden(leftIndex))
            leftIndex = leftIndex.column() + 1 >= columns
                            ? CkuvModelIndex()
                            : d->model->index(leftIndex.row(), leftIndex.column() + 1, parent);
        if (!leftIndex.isValid())
            continue;
        const CkuvRect leftRect = visualRect(leftIndex);
        CkuvModelIndex rightIndex = range.bottomRight().index();
        while (rightIndex.isValid() && isIndexHidden(rightIndex))
            rightIndex = rightIndex.column() < 1
                             ? CkuvModelIndex()
                             : d->model->index(rightIndex.row(), rightIndex.column() - 1, parent);
        if (!rightIndex.isValid())
            continue;
        const CkuvRect rightRect = visualRect(rightIndex);
        int top = leftRect.top(), bottom = rightRect.bottom();
        if (top > bottom)
            std::swap(top, bottom);
        const int height = bottom - top + 1;
        if (!d->header->sectionsMoved()) {
            CkuvRect r = leftRect | rightRect;
            // visualRect() leaves out the indentation, but the selection also shows in the branch
            // area. The left edge is therefore taken from the section itself.
            r.setLeft(d->header->sectionViewportPosition(reverse ? range.right() : range.left()));
            region += CkuvRect(r.left(), top, r.right() - r.left() + 1, height);
        } else {
            // After sections were moved, neighbouring logical columns may lie apart, so each gets
            // a rectangle of its own.
            for (int c = range.left(); c <= range.right(); ++c)
                region += CkuvRect(d->header->sectionViewportPosition(c), top, d->header->sectionSize(c), height);
        }
    }
    return region;
}

CkuvModelIndexList CkuvTreeView::selectedIndexes() const
{
    KUV_D(const CkuvTreeView);
    CkuvModelIndexList out;
    if (!d->selectionModel.data())
        return out;
    // An index under a hidden row is not on screen either.
    for (const CkuvModelIndex &selected : d->selectionModel->selectedIndexes()) {
        bool hidden = false;
        for (CkuvModelIndex i = selected; !hidden && i.row() >= 0 && i.column() >= 0 && i.model();
             i = d->model->parent(i))
            hidden = isIndexHidden(i);
        if (!hidden)
            out.append(selected);
    }
    return out;
}

// Drawing reads the list, so a posted layout has to run first. During an animation everything from
// the row's bottom edge down is cut out of the region: with that edge at 60, only 0 to 59 is
// drawn.
void CkuvTreeView::paintEvent(CkuvPaintEvent *e)
{
    KUV_D(CkuvTreeView);
    d->executePostedLayout();
    CkuvPainter painter(d->viewportWidget);
    // While a row slides open or shut nothing is drawn below it.
    if (d->state == AnimatingState) {
        const int top = d->animatedOperation.top;
        d->drawTree(&painter, e->region() - CkuvRect(0, top, d->viewportWidget->width(),
                                                      d->viewportWidget->height() - top));
    } else {
        d->drawTree(&painter, e->region());
    }
}

// The visual positions under the two edges of rect. An edge beside the sections gives -1 and is
// moved to the outermost position on that side, so a rectangle reaching past the last column still
// includes it. The pair is ordered from small to large in both layout directions.
std::pair<int, int> CkuvTreeViewPrivate::startAndEndColumns(const CkuvRect &rect) const
{
    KUV_M(const CkuvTreeView);
    int start = header->visualIndexAt(rect.left());
    int end = header->visualIndexAt(rect.right());
    if (m->layoutDirection() == 1) {
        start = start == -1 ? header->count() - 1 : start;
        end = end == -1 ? 0 : end;
    } else {
        start = start == -1 ? 0 : start;
        end = end == -1 ? header->count() - 1 : end;
    }
    return std::make_pair(std::min(start, end), std::max(start, end));
}

// Draws the rows that meet the region. current, spanning and leftAndRight are set here and read by
// drawRow() and drawBranches(), so those two depend on this loop having prepared the row they are
// called for.
void CkuvTreeViewPrivate::drawTree(CkuvPainter *painter, const CkuvRegion &region) const
{
    KUV_M(const CkuvTreeView);
    CkuvStyleOptionViewItemV4 option = m->viewOptions();
    const int baseState = option.state;
    current = 0;
    const int n = int(viewItems.size());
    int firstOffset = 0;
    const int first = n == 0 ? -1 : firstVisibleItem(&firstOffset);
    if (n == 0 || header->count() == 0 || !itemDelegate.data() || first < 0) {
        paintAlternatingRowColors(painter, &option, 0, region.boundingRect().bottom() + 1);
        return;
    }
    const CkuvVector<CkuvRect> rects = region.rects();
    // With several rectangles one row may meet two of them. Each area is then widened to the
    // viewport and a row is drawn whole the first time, which the drawn flags record; a single
    // rectangle draws only the columns it meets.
    const bool several = rects.size() > 1;
    std::vector<bool> drawn(several ? n : 0, false);
    const int viewportWidth = viewportWidget->width();
    for (const CkuvRect &r : rects) {
        const CkuvRect area = several ? CkuvRect(0, r.top(), viewportWidth, r.height()) : r;
        leftAndRight = startAndEndColumns(area);
        int i = first;
        int y = firstOffset;
        // A row ending right above the area is drawn as well.
        while (i < n && y + itemHeight(i) < area.top())
            y += itemHeight(i++);
        for (; i < n && y <= area.bottom(); ++i) {
            const int h = itemHeight(i);
            option.rect = CkuvRect(0, y, viewportWidth, h);
            current = i;
            option.state = baseState | (viewItems[i].expanded ? int(CkuvStyleOption::StateOpen) : 0);
            spanning = viewItems[i].spanning;
            if (!several || !drawn[i]) {
                m->drawRow(painter, option, viewItems[i].index);
                if (several)
                    drawn[i] = true;
            }
            y += h;
        }
        if (i >= n && y <= area.bottom()) {
            // The empty rows go on with the colours where the real ones stopped: with five rows
            // the first empty one is number 5 and gets the alternate colour.
            current = n;
            paintAlternatingRowColors(painter, &option, y, area.bottom());
        }
    }
}

void CkuvTreeViewPrivate::paintAlternatingRowColors(CkuvPainter *painter, CkuvStyleOptionViewItemV4 *option, int y,
                                                    int bottom) const
{
    KUV_M(const CkuvTreeView);
    if (!alternatingColors || !m->style()->styleHint(HintItemViewPaintAlternatingRowColorsForEmptyArea, option, m))
        return;
    // Without a uniform height the empty rows take the last row's; the
    // delegate is not asked, as it measures items only. No rows, no height:
    // nothing is painted.
    int rowHeight = defaultItemHeight;
    if (rowHeight <= 0 && !viewItems.empty())
        rowHeight = itemHeight(int(viewItems.size()) - 1);
    if (rowHeight <= 0)
        return;
    const int width = viewportWidget->width();
    for (; y <= bottom; y += rowHeight) {
        option->rect = CkuvRect(0, y, width, rowHeight);
        if (current & 1)
            option->features |= FeatureAlternate;
        else
            option->features &= ~FeatureAlternate;
        ++current;
        m->style()->drawPrimitive(PrimitivePanelItemViewRow, option, painter, m);
    }
}

void CkuvTreeView::drawTree(CkuvPainter *painter, const CkuvRegion &region) const
{
    d_func()->drawTree(painter, region);
}

// Draws one row cell by cell: panel, branches for column 0, then the delegate, and at last a focus
// frame around the row if it is due. Row number, column range and spanning come from drawTree() by
// way of the private object.
void CkuvTreeView::drawRow(CkuvPainter *painter, const CkuvStyleOptionViewItem &option,
                           const CkuvModelIndex &index) const
{
    KUV_D(const CkuvTreeView);
    CkuvStyleOptionViewItemV4 opt = option;
    const int y = option.rect.top() + d->scrollDelayOffset.y();
    const int height = option.rect.height();
    const CkuvModelIndex parent = index.model() ? index.model()->parent(index) : CkuvModelIndex();
    const CkuvModelIndex current = currentIndex();
    const bool reverse = layoutDirection() == 1;
    const int state = opt.state;
    const bool enabled = state & CkuvStyleOption::StateEnabled;
    const bool alternate = d->alternatingColors;
    CkuvHeaderView *header = d->header;
    const int count = header->count();
    // A spanning row is drawn as one cell: both ends of the range are the place of column 0.
    const int left = d->spanning ? header->visualIndex(0) : d->leftAndRight.first;
    const int right = d->spanning ? header->visualIndex(0) : d->leftAndRight.second;
    CkuvItemSelectionModel *sm = d->selectionModel.data();

    // An editor of this row that holds the focus makes the row active.
    bool indexWidgetHasFocus = false;
    typedef CkuvAbstractItemViewPrivate::EditorEntry Entry;
    const bool anyEditor =
        std::any_of(d->editors.begin(), d->editors.end(), [](const Entry &e) { return e.widget.data() != nullptr; });
    if (current.row() == index.row() && anyEditor) {
        CkuvWidget *fw = CkuvApplication::focusWidget();
        for (int c = 0; fw && c < count && !indexWidgetHasFocus; ++c) {
            CkuvWidget *w = indexWidget(d->model->index(current.row(), c, parent));
            indexWidgetHasFocus = w && (w == fw || w->isAncestorOf(fw));
        }
    }
    const bool widgetHasFocus = hasFocus();
    bool currentRowHasFocus = false;
    // The column loop below meets only the cells it draws. A current cell elsewhere in the row is
    // looked for here, so that the frame can appear although that cell is not repainted.
    if (d->allColumnsShowFocus && widgetHasFocus && current.row() >= 0 && current.column() >= 0 && current.model()) {
        for (int c = 0; c < left && !currentRowHasFocus; ++c)
            currentRowHasFocus = current == d->model->index(index.row(), c, parent);
        const CkuvModelIndex p = d->model->parent(index);
        for (int c = right; c < count && !currentRowHasFocus; ++c)
            currentRowHasFocus = current == d->model->index(index.row(), c, p);
    }
    opt.showDecorationSelected = (d->selectionBehavior & SelectRows) ? true : option.showDecorationSelected;

    // The visible logical columns from left to right, and their neighbours
    // just outside.
    int beforeLeft = -1;
    // Needed for the position value of the outer cells: when only columns 2 and 3 of five are
    // repainted, column 2 must still know that column 1 stands before it, or it would be drawn
    // like the start of the row.
    for (int v = left - 1; v >= 0 && beforeLeft == -1; --v)
        if (!header->isSectionHidden(header->logicalIndex(v)))
            beforeLeft = header->logicalIndex(v);
    std::vector<int> columns;
    int afterRight = -1;
    for (int v = left; v < count; ++v) {
        const int l = header->logicalIndex(v);
        if (header->isSectionHidden(l))
            continue;
        if (v <= right) {
            columns.push_back(l);
        } else {
            afterRight = l;
            break;
        }
    }

    for (size_t k = 0; k < columns.size(); ++k) {
        const int column = columns[k];
        int position = header->sectionViewportPosition(column) + d->scrollDelayOffset.x();
        int width = header->sectionSize(column);
        if (d->spanning) {
            const int last = header->logicalIndex(count - 1);
            // The cell is stretched to the end of the last section. From left to right a last
            // section at 300 with 100 pixels and a cell at 0 give 400; from right to left the cell
            // starts at the last section's left edge and keeps its own right edge.
            if (reverse) {
                width += position - header->sectionViewportPosition(last);
                position = header->sectionViewportPosition(last);
            } else {
                width = header->sectionViewportPosition(last) + header->sectionSize(last) - position;
            }
        }
        const CkuvModelIndex cell = d->model->index(index.row(), column, parent);
        if (!cell.isValid())
            continue;
        // Starts each cell from the row's state, as the tests below change it for one cell only.
        opt.state = state;
        const int next = k + 1 < columns.size() ? columns[k + 1] : afterRight;
        const int prev = k > 0 ? columns[k - 1] : beforeLeft;
        // 4 goes to a cell that stands alone, 1 to the first, 3 to the last and 2 to one in
        // between. Column 0 starts a new group wherever it stands: with the order 1, 0, 2 column 1
        // gets 4, column 0 gets 1 and column 2 gets 3.
        if (count == 1 || (next == 0 && prev == -1) || (column == 0 && next == -1))
            opt.viewItemPosition = 4;
        else if (column == 0 || (next != 0 && prev == -1))
            opt.viewItemPosition = 1;
        else if (next == 0 || next == -1)
            opt.viewItemPosition = 3;
        else
            opt.viewItemPosition = 2;
        if (indexWidgetHasFocus)
            opt.state |= CkuvStyleOption::StateActive;
        if (sm && sm->isSelected(cell))
            opt.state |= CkuvStyleOption::StateSelected;
        // With the focus on all columns no single cell is marked; the frame around the row is
        // drawn after the loop.
        if (widgetHasFocus && cell == current) {
            if (d->allColumnsShowFocus)
                currentRowHasFocus = true;
            else
                opt.state |= CkuvStyleOption::StateHasFocus;
        }
        opt.state &= ~CkuvStyleOption::StateMouseOver;
        if (enabled) {
            if (!(d->model->flags(cell) & KUV::ItemIsEnabled)) {
                opt.state &= ~CkuvStyleOption::StateEnabled;
                opt.palette.setCurrentColorGroup(CkuvPalette::Disabled);
            } else {
                opt.palette.setCurrentColorGroup((opt.state & CkuvStyleOption::StateActive) ? CkuvPalette::Active
                                                                                            : CkuvPalette::Inactive);
            }
        }
        if (alternate) {
            if (d->current & 1)
                opt.features |= FeatureAlternate;
            else
                opt.features &= ~FeatureAlternate;
        }
        CkuvStyleOptionViewItemV4 panel = opt;
        panel.state &= ~CkuvStyleOption::StateSelected;
        if (column == 0) {
            // The column is split in two: 200 pixels at 0 with 40 of indentation give branches at
            // 0 to 39 and the cell from 40 with width 160. From right to left the branches take
            // the right end.
            const int i = d->indentationForItem(d->current);
            const CkuvRect branches(reverse ? position + width - i : position, y, i, height);
            // In a column of 30 with 40 of indentation the branches would run into the next
            // column, so painting is clipped to the column.
            const bool clip = width < i;
            if (clip) {
                painter->save();
                painter->setClipRect(CkuvRect(position, y, width, height));
            }
            // The branch area's panel shows the selection; the rest of the
            // cell leaves it to the delegate.
            opt.rect = branches;
            style()->drawPrimitive(PrimitivePanelItemViewRow, &opt, painter, this);
            opt.rect = CkuvRect(reverse ? position : position + i, y, width - i, height);
            panel.rect = opt.rect;
            style()->drawPrimitive(PrimitivePanelItemViewRow, &panel, painter, this);
            drawBranches(painter, branches, index);
            if (clip)
                painter->restore();
        } else {
            opt.rect = CkuvRect(position, y, width, height);
            panel.rect = opt.rect;
            style()->drawPrimitive(PrimitivePanelItemViewRow, &panel, painter, this);
        }
        CkuvAbstractItemDelegate *delegate = d->delegateForIndex(cell);
        if (!delegate)
            continue;
        // Over an open editor (persistent ones too) the delegate draws only
        // where the editor is.
        CkuvWidget *editor = d->editorForIndex(cell);
        if (editor) {
            painter->save();
            painter->setClipRect(editor->geometry());
        }
        delegate->paint(painter, opt, cell);
        if (editor)
            painter->restore();
    }

    if (currentRowHasFocus) {
        CkuvStyleOptionFocusRect o;
        o.state = option.state;
        o.direction = option.direction;
        o.rect = option.rect;
        o.palette = option.palette;
        o.font = option.font;
        const int group = (option.state & CkuvStyleOption::StateEnabled) ? CkuvPalette::Active : CkuvPalette::Disabled;
        o.backgroundColor =
            option.palette.brush(group, sm && sm->isSelected(index) ? CkuvPalette::Highlight : CkuvPalette::Window)
                .color();
        // The frame starts behind the branches unless the decoration is selected too. With column
        // 0 at 0, 40 of indentation and a header length of 400, x is 40 and the width 360; the
        // header's offset then shifts it with the scroll position.
        const int x = option.showDecorationSelected ? 0 : header->sectionPosition(0) + d->indentationForItem(d->current);
        o.rect = CkuvRect(x - header->offset(), y, header->length() - x, height);
        style()->drawPrimitive(CkuvBaseStyle::PrimitiveFrameFocusRect, &o, painter, nullptr);
        // Column 0 moved away from the start: the columns before it get a
        // frame of their own.
        if (d->allColumnsShowFocus && !option.showDecorationSelected && header->sectionsMoved() &&
            header->visualIndex(0) != 0) {
            o.rect = CkuvRect(0, y, header->sectionPosition(0), height);
            style()->drawPrimitive(CkuvBaseStyle::PrimitiveFrameFocusRect, &o, painter, nullptr);
        }
    }
}

// Draws one indicator cell for the row's own level and one for each ancestor level, going outwards
// from the cell. The list position is d->current, which drawTree() sets, so index must be a cell
// of that same row.
void CkuvTreeView::drawBranches(CkuvPainter *painter, const CkuvRect &rect, const CkuvModelIndex &index) const
{
    KUV_D(const CkuvTreeView);
    const int item = d->current;
    if (item < 0 || item >= int(d->viewItems.size()))
        return;
    const bool reverse = layoutDirection() == 1;
    const int indent = d->indent;
    // Without root decoration the top level has no indicator, so level 0 is left out.
    const int outer = d->rootDecoration ? 0 : 1;
    const int level = d->viewItems[item].level;
    // From left to right this starts just outside the rectangle, and each step moves it by one
    // indent. With an indent of 20 and a rectangle from 0 to 59, a level-2 row is drawn at 40, its
    // ancestors at 20 and 0. From right to left it starts at the left edge and moves right.
    CkuvRect primitive(reverse ? rect.left() : rect.right() + 1, rect.top(), indent, rect.height());
    const CkuvAbstractItemModel *model = index.model();
    CkuvModelIndex parent = model ? model->parent(index) : CkuvModelIndex();
    CkuvModelIndex ancestor = model ? model->parent(parent) : CkuvModelIndex();

    // The painter's origin stays: setting it replaces the whole world
    // matrix (the viewport's place in the window included), so in the
    // per-pixel scroll mode the indicators would land away from their rows.
    CkuvStyleOptionViewItemV2 opt = viewOptions();
    int extra = isEnabled() ? int(CkuvStyleOption::StateEnabled) : 0;
    if (window()->isActiveWindow())
        extra |= CkuvStyleOption::StateActive;
    if (d->alternatingColors) {
        if (item & 1)
            opt.features |= FeatureAlternate;
        else
            opt.features &= ~FeatureAlternate;
    }
    if (d->selectionModel.data() && d->selectionModel->isSelected(index))
        extra |= CkuvStyleOption::StateSelected;
    const int n = int(d->viewItems.size());
    // The entry after the row's subtree: with hidden rows the list, not the
    // model, tells whether another sibling is shown.
    const int afterSubtree = item + d->viewItems[item].total + 1;

    if (level >= outer) {
        if (!reverse)
            primitive.translate(-indent, 0);
        opt.rect = primitive;
        const CkuvTreeViewItem &e = d->viewItems[item];
        const bool children = (e.expanded && e.total != 0) || d->hasVisibleChildren(index);
        bool moreSiblings;
        // Without hidden rows the row number decides. With them the last model row may be hidden,
        // so the entry behind the subtree is checked for the same parent.
        if (d->hiddenIndexes.empty())
            moreSiblings = index.row() < d->model->rowCount(parent) - 1;
        else
            moreSiblings = afterSubtree < n && d->model->parent(d->viewItems[afterSubtree].index) == parent;
        opt.state = (extra & ~CkuvStyleOption::StateMouseOver) | CkuvStyleOption::StateItem;
        if (moreSiblings)
            opt.state |= CkuvStyleOption::StateSibling;
        if (children)
            opt.state |= CkuvStyleOption::StateChildren;
        if (e.expanded)
            opt.state |= CkuvStyleOption::StateOpen;
        style()->drawPrimitive(CkuvBaseStyle::PrimitiveIndicatorBranch, &opt, painter, this);
    }
    CkuvModelIndex currentRow = parent;
    // Each turn asks whether the ancestor on level l has a further sibling, which the style is
    // told through StateSibling. currentRow and ancestor move up together, one level per step.
    for (int l = level - 1; l >= outer; --l) {
        primitive.translate(reverse ? indent : -indent, 0);
        opt.rect = primitive;
        opt.state = extra;
        bool sibling = false;
        if (d->hiddenIndexes.empty()) {
            sibling = currentRow.row() < d->model->rowCount(ancestor) - 1;
        } else {
            // Jumps over whole subtrees behind this row. The first entry on level l is the sibling
            // looked for; a level lower than l ends the ancestor's group without one.
            for (int pos = afterSubtree; pos < n && d->viewItems[pos].level >= l;
                 pos += d->viewItems[pos].total + 1) {
                if (d->viewItems[pos].level == l) {
                    sibling = true;
                    break;
                }
            }
        }
        if (sibling)
            opt.state |= CkuvStyleOption::StateSibling;
        opt.state &= ~CkuvStyleOption::StateMouseOver;
        style()->drawPrimitive(CkuvBaseStyle::PrimitiveIndicatorBranch, &opt, painter, this);
        currentRow = ancestor;
        ancestor = model ? model->parent(ancestor) : CkuvModelIndex();
    }
}

void CkuvTreeView::timerEvent(CkuvTimerEvent *e)
{
    KUV_D(CkuvTreeView);
    // The work that columnResized() put off. The timer is killed and its id set to 0, which lets
    // the next resize start a new one. Geometry comes first, because the rectangles need the new
    // section positions.
    if (d->columnResizeTimerID != 0 && e->timerId() == d->columnResizeTimerID) {
        updateGeometries();
        killTimer(d->columnResizeTimerID);
        d->columnResizeTimerID = 0;
        // Each resized column and everything beyond it moved.
        CkuvRect rect;
        const int viewportHeight = d->viewportWidget->height();
        const int viewportWidth = d->viewportWidget->width();
        for (int column : d->columnsToUpdate) {
            const int p = d->header->sectionViewportPosition(column);
            const CkuvRect r = layoutDirection() == 1
                                   ? CkuvRect(0, 0, p + d->header->sectionSize(column), viewportHeight)
                                   : CkuvRect(p, 0, viewportWidth - p, viewportHeight);
            rect = rect.isNull() ? r : (rect | r);
        }
        d->viewportWidget->update(rect.normalized());
        d->columnsToUpdate.clear();
    } else if (e->timerId() == d->openTimer.timerId()) {
        // A drag rested over a row: it opens or closes.
        const CkuvPoint pos = d->viewportWidget->mapFromGlobal(CkuvCursor::pos());
        // The drag may have ended or left the viewport since the timer started; then nothing
        // opens. The timer is stopped in any case, so it acts once per start.
        if (d->state == DraggingState && d->viewportWidget->rect().contains(pos)) {
            const CkuvModelIndex index = indexAt(pos);
            if (isExpanded(index))
                collapse(index);
            else
                expand(index);
        }
        d->openTimer.stop();
    }
    CkuvAbstractItemView::timerEvent(e);
}

// Returns the row whose indicator lies under pos, or -1. cx is the distance from the edge at which
// the column begins, the right one in a right-to-left layout. The indicator takes the last indent
// of the indentation: with 40 and an indent of 20, cx must be 20 to 40. The rectangle the style
// reports then has the final say.
int CkuvTreeViewPrivate::itemDecorationAt(const CkuvPoint &pos) const
{
    KUV_M(const CkuvTreeView);
    const int column = header->logicalIndexAt(pos.x());
    if (column == -1)
        return -1;
    const bool reverse = m->layoutDirection() == 1;
    const int position = header->sectionViewportPosition(column);
    const int size = header->sectionSize(column);
    const int cx = reverse ? size - pos.x() + position : pos.x() - position;
    const int item = itemAtCoordinate(pos.y());
    const int indentation = indentationForItem(item);
    const CkuvModelIndex index = modelIndex(item);
    if (!index.isValid() || column != 0 || cx < indentation - indent || cx > indentation)
        return -1;
    if (!rootDecoration && model->parent(index) == root.index())
        return -1; // top-level rows have no indicator
    // The same strip in viewport coordinates: with those numbers a column at 0, 200 wide, gives 20
    // from left to right and 160 from right to left.
    const int left = reverse ? position + size - indentation : position + indentation - indent;
    CkuvStyleOption opt;
    opt.init(m);
    opt.rect = CkuvRect(left, coordinateForItem(item), indent, rowHeight(item));
    const CkuvRect r = m->style()->subElementRect(CkuvBaseStyle::SubElement(37), &opt, m);
    return r.contains(pos) ? item : -1;
}

// A press on the indicator of a row with children opens or closes it and goes no further, so the
// base does not select anything. Other presses go to the base, and lastPressedIndex then takes
// what it recorded, for mouseDoubleClickEvent() to compare with.
void CkuvTreeView::mousePressEvent(CkuvMouseEvent *e)
{
    KUV_D(CkuvTreeView);
    if (d->state != NoState && d->state != EditingState)
        return;
    if (!d->viewportWidget->rect().contains(e->pos()))
        return;
    const int item = d->itemDecorationAt(e->pos());
    if (item != -1 && d->itemsExpandable && d->hasVisibleChildren(d->viewItems[item].index)) {
        if (d->viewItems[item].expanded)
            d->collapse(item, true);
        else
            d->expand(item, true);
        if (d->state != AnimatingState) {
            updateGeometries();
            viewport()->update();
        }
        return;
    }
    CkuvAbstractItemView::mousePressEvent(e);
    d->lastPressedIndex = d->pressedIndex;
}

void CkuvTreeView::mouseReleaseEvent(CkuvMouseEvent *e)
{
    KUV_D(CkuvTreeView);
    if (d->itemDecorationAt(e->pos()) == -1) {
        CkuvAbstractItemView::mouseReleaseEvent(e);
        return;
    }
    // Over an indicator a rubber band ends here and nothing is clicked.
    if (d->state == DragSelectingState)
        d->state = NoState;
}

void CkuvTreeView::mouseMoveEvent(CkuvMouseEvent *e)
{
    // No drag and no rubber band starts from a branch indicator.
    if (d_func()->itemDecorationAt(e->pos()) == -1)
        CkuvAbstractItemView::mouseMoveEvent(e);
}

// Signals and an edit may come before the row is toggled, and slots may change the model
// meanwhile. The clicked cell is therefore kept as a persistent index and checked again, and the
// row's position is looked up anew if it no longer fits. Double clicks on an indicator are
// dropped.
void CkuvTreeView::mouseDoubleClickEvent(CkuvMouseEvent *e)
{
    KUV_D(CkuvTreeView);
    if (d->state != NoState || !d->viewportWidget->rect().contains(e->pos()) || d->itemDecorationAt(e->pos()) != -1)
        return;
    const int item = d->itemAtCoordinate(e->y());
    if (item == -1)
        return;
    const CkuvModelIndex rowIndex = d->viewItems[item].index;
    const CkuvPersistentModelIndex clicked(rowIndex.sibling(rowIndex.row(), d->header->logicalIndexAt(e->x())));
    // A double click whose first press went elsewhere is a new press.
    if (d->lastPressedIndex != clicked) {
        mousePressEvent(e);
        return;
    }
    transmit<void, I>(clicked.index(), "doubleClicked(const CkuvModelIndex&)");
    if (!clicked.isValid())
        return; // a slot changed the model
    // If the double click opens an editor or starts something else, the row is not toggled as
    // well.
    if (edit(clicked.index(), DoubleClicked, e) || d->state != NoState)
        return;
    if (!style()->styleHint(CkuvBaseStyle::StyleHint(66), nullptr, this, nullptr))
        transmit<void, I>(clicked.index(), "activated(const CkuvModelIndex&)");
    d->executePostedLayout();
    if (!d->itemsExpandable || !d->expandsOnDoubleClick || !d->hasVisibleChildren(clicked.index()))
        return;
    int row = item;
    if (row >= int(d->viewItems.size()) || d->viewItems[row].index != clicked.index()) {
        // The list changed meanwhile: look the row up again.
        row = -1;
        for (size_t k = 0; k < d->viewItems.size(); ++k)
            if (d->viewItems[k].index == clicked.index()) {
                row = int(k);
                break;
            }
        if (row == -1)
            return;
    }
    if (d->viewItems[row].expanded)
        d->collapse(row, true);
    else
        d->expand(row, true);
    updateGeometries();
    viewport()->update();
}

// Handles the keys that open and close rows and then passes each event on to the base, so these
// keys reach it too.
void CkuvTreeView::keyPressEvent(CkuvKeyEvent *e)
{
    KUV_D(CkuvTreeView);
    const CkuvModelIndex current = currentIndex();
    if (d->isIndexValid(current) && d->model) {
        switch (e->key()) {
        case '+': expand(current); break;
        case '-': collapse(current); break;
        case '*':
            if (!d->itemsExpandable)
                break;
            {
                // Expands the current row's whole subtree; a row's children
                // are walked up to the first one the view cannot show.
                std::vector<CkuvModelIndex> stack{current};
                while (!stack.empty()) {
                    const CkuvModelIndex p = stack.back();
                    stack.pop_back();
                    // The row count is read on every turn, because expand() may make the model
                    // fetch more rows. If the current row is still closed, its descendants are
                    // only noted here; the final call for the current row then lists them
                    // together.
                    for (int r = 0; r < d->model->rowCount(p); ++r) {
                        const CkuvModelIndex child = d->model->index(r, 0, p);
                        if (!d->isIndexValid(child))
                            break;
                        stack.push_back(child);
                        expand(child);
                    }
                }
                expand(current);
            }
            break;
        default: break;
        }
    }
    CkuvAbstractItemView::keyPressEvent(e);
}

// Returns the cell for the cursor. Up and Down stop at the ends, and page moves go through
// pageUp() and pageDown(). Left and Right have effects of their own: they open, close or scroll,
// and unless the style sends the cursor elsewhere they return the current cell.
CkuvModelIndex CkuvTreeView::moveCursor(CursorAction action, CkuvFlags<KUV::KeyboardModifier>)
{
    KUV_D(CkuvTreeView);
    d->executePostedLayout();
    const CkuvModelIndex current = currentIndex();
    if (current.row() < 0 || current.column() < 0 || !current.model()) {
        for (const CkuvTreeViewItem &e : d->viewItems)
            if (!isIndexHidden(e.index))
                return e.index;
        return CkuvModelIndex();
    }
    const int n = int(d->viewItems.size());
    // A current row that is not listed, for instance below a collapsed parent, counts as the first
    // one.
    const int p = std::max(0, d->viewIndex(current));
    // Left and right open, close or scroll; only a style that asks for it
    // moves the cursor to the parent or the first child.
    const bool intoChildren = style()->styleHint(CkuvBaseStyle::StyleHint(67), nullptr, this, nullptr) != 0;
    CkuvScrollBar *bar = d->horizontalBar;
    switch (action) {
    case MoveUp:
    case MovePrevious: return d->modelIndex(p == 0 ? 0 : p - 1);
    case MoveDown:
    case MoveNext: return d->modelIndex(p + 1 >= n ? n - 1 : p + 1);
    case MoveLeft:
        // Left closes an open row only when the view is scrolled fully to the start; otherwise it
        // scrolls back by one step, or goes to the parent if the style wants it.
        if (p < n && d->viewItems[p].expanded && d->itemsExpandable && bar->value() == bar->minimum()) {
            d->collapse(p, true);
        } else {
            const CkuvModelIndex parent = d->model->parent(current);
            if (intoChildren && parent.isValid() && parent != rootIndex())
                return parent;
            bar->setValue(bar->value() - bar->singleStep());
        }
        break;
    case MoveRight:
        if (p < n && !d->viewItems[p].expanded && d->itemsExpandable) {
            d->expand(p, true);
        } else {
            if (intoChildren) {
                const CkuvModelIndex next = d->modelIndex(std::min(p + 1, n - 1));
                const CkuvModelIndex parent = next.model() ? next.model()->parent(next) : CkuvModelIndex();
                if (parent == current)
                    return next;
            }
            bar->setValue(bar->value() + bar->singleStep());
        }
        break;
    case MoveHome: return d->model->index(0, 0, rootIndex());
    case MoveEnd: return d->modelIndex(n - 1);
    case MovePageUp: return d->modelIndex(d->pageUp(p));
    case MovePageDown: return d->modelIndex(d->pageDown(p));
    default: return current;
    }
    updateGeometries();
    viewport()->update();
    return current;
}

// Maps a property name to its current value and to its setter. The setter is passed and not the
// field, so that a write has the effects of a direct call, such as a repaint, a new layout or a
// sort. Other names, and calls without a name or arguments, go to the base.
bool CkuvTreeView::kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv)
{
    KUV_D(CkuvTreeView);
    if (name && argv) {
        const std::string n = name;
        if (n == "indentation")
            return kuvIntProperty(call, argv, d->indent, [this](int v) { setIndentation(v); });
        if (n == "rootIsDecorated")
            return kuvBoolProperty(call, argv, d->rootDecoration, [this](bool v) { setRootIsDecorated(v); });
        if (n == "uniformRowHeights")
            return kuvBoolProperty(call, argv, d->uniformRowHeights, [this](bool v) { setUniformRowHeights(v); });
        if (n == "itemsExpandable")
            return kuvBoolProperty(call, argv, d->itemsExpandable, [this](bool v) { setItemsExpandable(v); });
        if (n == "sortingEnabled")
            return kuvBoolProperty(call, argv, d->sortingEnabled, [this](bool v) { setSortingEnabled(v); });
        if (n == "expandsOnDoubleClick")
            return kuvBoolProperty(call, argv, d->expandsOnDoubleClick, [this](bool v) { setExpandsOnDoubleClick(v); });
        if (n == "allColumnsShowFocus")
            return kuvBoolProperty(call, argv, d->allColumnsShowFocus, [this](bool v) { setAllColumnsShowFocus(v); });
        if (n == "animated")
            return kuvBoolProperty(call, argv, d->animationsEnabled, [this](bool v) { setAnimated(v); });
        if (n == "headerHidden")
            return kuvBoolProperty(call, argv, isHeaderHidden(), [this](bool v) { setHeaderHidden(v); });
        if (n == "wordWrap")
            return kuvBoolProperty(call, argv, d->wrapItemText, [this](bool v) { setWordWrap(v); });
        if (n == "autoExpandDelay")
            return kuvIntProperty(call, argv, d->autoExpandDelay, [this](int v) { setAutoExpandDelay(v); });
    }
    return CkuvAbstractItemView::kuv_metacall(call, name, argv);
}

void CkuvTreeView::horizontalScrollbarAction(int action)
{
    CkuvAbstractItemView::horizontalScrollbarAction(action);
}

} // namespace Zarvik
