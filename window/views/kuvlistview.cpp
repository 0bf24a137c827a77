// List view: the list-mode flow with optional wrapping, the icon-mode
// engine with a BSP tree over the item rectangles, painting of the items
// under the viewport only, hit tests, keys and selection.

#include "window/views/kuvlistview.h"
#include "window/views/kuvlistview_p.h"

#include "kernel/kuvintproperty_p.h"
#include "painting/kuvpainter.h"
#include "window/kuvwindowevents.h"
#include "window/styles/kuvbasestyle.h"
#include "window/views/kuvviewassert_p.h"
#include "window/widgets/inputs/kuvscrollbar.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace Zarvik {

// This bit goes into option.features for a row painted on the alternate background, and paintEvent
// clears it again for the rows between, so the panel primitive and the delegate both see the same
// choice.
static const int ListFeatureAlternate = 2;
// This bit is added to option.state only for the current item, while the view or its viewport has
// the focus and the view is in EditingState.
static const int ListStateEditing = 0x400000;

// The private object owns both engines. setViewMode keeps one of them and sets the other pointer
// to null, so deleting both here frees whichever exists. The timer stops first, so that no further
// batch is asked for while the engines go away.
CkuvListViewPrivate::~CkuvListViewPrivate()
{
    batchLayoutTimer.stop();
    delete staticListView;
    delete dynamicListView;
}

// With uniform sizes the delegate is asked about the last row and its answer serves every caller
// until prepareItemsLayout or clear resets cachedItemSize to -1 by -1. Otherwise each call asks
// the row's own delegate, and a row without one measures 0 by 0. The uniform branch needs at least
// one row in the model, which its callers see to.
CkuvSize CkuvListViewPrivate::itemSize(const CkuvStyleOptionViewItemV4 &option, const CkuvModelIndex &index) const
{
    if (uniformItemSizes) {
        // Every item takes the last row's size, asked once per layout.
        if (!cachedItemSize.isValid()) {
            const CkuvModelIndex root = this->root.index();
            const CkuvModelIndex last = model->index(model->rowCount(root) - 1, column, root);
            CkuvAbstractItemDelegate *delegate = delegateForIndex(last);
            cachedItemSize = delegate ? delegate->sizeHint(option, last) : CkuvSize(0, 0);
        }
        return cachedItemSize;
    }
    if (CkuvAbstractItemDelegate *delegate = delegateForIndex(index))
        return delegate->sizeHint(option, index);
    return CkuvSize(0, 0);
}

// Gives the contents point shown at the viewport's top left corner, in pixels. It goes through the
// view's two offset methods and not the bars' values, because a bar may count rows or segments and
// may run backwards in a right-to-left view.
CkuvPoint CkuvListViewPrivate::offset() const
{
    KUV_M(const CkuvListView);
    return CkuvPoint(m->horizontalOffset(), m->verticalOffset());
}

void CkuvListViewPrivate::layoutItems()
{
    // doItemsLayout prepares the store once more, as batchStartRow is 0 after this call. The
    // second preparation does no harm: rects is empty by then, so its copy leaves previousRects as
    // the first one filled it.
    prepareItemsLayout();
    doItemsLayout(std::numeric_limits<int>::max());
}

void CkuvListViewPrivate::prepareItemsLayout()
{
    // A model without columns has no items to place.
    const int n = model->columnCount(root.index()) < 1 ? 0 : std::max(model->rowCount(root.index()), 0);
    // Rows not placed again yet keep their last rectangles here, so that a
    // restart in the middle of a batched layout keeps moved icons.
    if (previousRects.size() < rects.size())
        previousRects.resize(rects.size());
    // Only the front part is overwritten. If 10 rows were laid out and a restart comes after 4 of
    // them were placed again, entries 0 to 3 take the new rectangles and entries 4 to 9 still hold
    // the earlier ones.
    std::copy(rects.begin(), rects.end(), previousRects.begin());
    rects.clear();
    rects.reserve(size_t(n));
    // Segment 0 starts at row 0, and its position is pushed further down. From here on
    // segmentStartRows and segmentPositions grow together, one entry each at a wrap, so an index
    // into one fits the other. segmentExtents gets an entry only when a list segment ends, so it
    // is one shorter while the last segment is open.
    segmentStartRows.assign(1, 0);
    segmentPositions.clear();
    segmentExtents.clear();
    // The flags are numbered by row, so they can be kept only while the row count stays the same.
    // With another count every icon goes back into the flow.
    if (int(moved.size()) != n)
        moved.assign(size_t(n), false);
    KUV_M(CkuvListView);
    if (viewMode == CkuvListView::IconMode) {
        // Icons wrap as if the scroll bars were shown, so that showing one
        // does not reflow them.
        CkuvSize size = m->maximumViewportSize();
        const int extent = m->style()->pixelMetric(CkuvBaseStyle::MetricScrollBarExtent, nullptr, verticalBar);
        if (m->verticalScrollBarPolicy() != KUV::ScrollBarAlwaysOff)
            size.setWidth(size.width() - extent);
        if (m->horizontalScrollBarPolicy() != KUV::ScrollBarAlwaysOff)
            size.setHeight(size.height() - extent);
        // The bounds are fixed here for the whole layout. Later batches read layoutBounds again
        // instead of the viewport's size, so a viewport that changes between two batches cannot
        // make them wrap at different edges.
        layoutBounds = CkuvRect(CkuvPoint(0, 0), size);
    } else {
        layoutBounds = CkuvRect(CkuvPoint(0, 0), viewportWidget->size());
    }
    // Both engines start spacing in from the bounds' corner.
    const int start = layoutSpacing();
    batchStartRow = 0;
    batchFlowPos = batchSegPos = start;
    batchDeltaSeg = 0;
    // The icon engine's contents reach at least the start point.
    batchMaxFlow = batchMaxSeg = start + 1;
    // An invalid size makes itemSize ask the delegate again, so a uniform size is never carried
    // from one layout into the next.
    cachedItemSize = CkuvSize(-1, -1);
    segmentPositions.push_back(start);
    // While this is false intersectingRows leaves the tree alone and insertItem and removeItem do
    // nothing. That has to hold from here, because the tree is emptied on the next line and filled
    // again only by the last batch.
    layoutComplete = false;
    tree.destroy();
    visited.clear();
    contents = CkuvSize(0, 0);
}

// Places rows along the flow, breaking into segments when wrapping; in icon
// mode in cells of the grid (or of their own size), wrapping at the
// viewport's edge. The last batch indexes the rectangles in the BSP tree.
// The flow position, segment and extents carry over from one batch to the
// next, so any split into batches gives the rectangles of one pass.
bool CkuvListViewPrivate::doItemsLayout(int delta)
{
    const CkuvModelIndex r = root.index();
    // A layout from the first row starts from a clean store, as does one
    // whose rows changed under it.
    if (batchStartRow == 0 || int(rects.size()) != batchStartRow ||
        batchStartRow > std::max(model->rowCount(r), 0))
        prepareItemsLayout();
    CkuvListViewLayoutInfo info;
    info.bounds = layoutBounds;
    info.grid = gridSize;
    info.spacing = layoutSpacing();
    info.first = batchStartRow;
    info.max = std::max(model->rowCount(r), 0) - 1;
    // The batch is clipped to the rows that are left, and a delta below 1 still places one row.
    // With 10 rows, first 4 and delta 3, last becomes 6; with first 0 and the largest int it
    // becomes 9. An empty model gives max -1 and last -1, which is an empty batch that completes
    // at once.
    info.last = info.first + std::min(std::max(delta, 1), info.max + 1 - info.first) - 1;
    info.wrap = wrap;
    info.flow = flow;
    // Both engines hand the batch to layoutBatch, which is also called directly when the mode's
    // engine does not exist. The result is true once the last row has been placed, and timerEvent
    // stops the batch timer on it.
    if (viewMode == CkuvListView::IconMode && dynamicListView)
        return dynamicListView->doBatchedItemLayout(info, info.max);
    if (viewMode == CkuvListView::ListMode && staticListView)
        return staticListView->doBatchedItemLayout(info, info.max);
    return layoutBatch(info);
}

// Places rows info.first to info.last. The running position is loaded from the batch fields, each
// row is measured, wrapped if needed and appended to rects, and the position is stored back. The
// code works in two axes, along the flow and across it, and swaps them into x and y only when a
// rectangle is built. Stretching wrapped columns, building the tree and setting layoutComplete
// wait for the batch that reaches the last row.
bool CkuvListViewPrivate::layoutBatch(const CkuvListViewLayoutInfo &info)
{
    const CkuvModelIndex r = root.index();
    const int n = info.max + 1;
    const int first = info.first;
    const int last = info.last + 1;
    // Which rows are hidden, looked up once per batch.
    std::vector<bool> hidden(size_t(std::max(n, 0)), false);
    // setRowHidden also keeps rows the model does not have, so each entry is checked against n
    // before it is used as an index.
    for (int row : hiddenRows)
        if (row >= 0 && row < n)
            hidden[size_t(row)] = true;
    const CkuvStyleOptionViewItemV4 option = mm_func()->viewOptions();
    const bool grid = info.grid.isValid();
    const bool ltr = info.flow == CkuvListView::LeftToRight;
    const bool icon = viewMode == CkuvListView::IconMode;
    const CkuvRect &bounds = info.bounds;
    const int spacing = info.spacing;
    const int flowStart = (ltr ? bounds.left() : bounds.top()) + spacing;
    // The list engine wraps when an item would reach the bounds' extent, the
    // icon engine when it would pass their last pixel.
    const int segEnd = icon ? (ltr ? bounds.right() : bounds.bottom()) : (ltr ? bounds.width() : bounds.height());
    const int gridFlow = ltr ? gridSize.width() : gridSize.height();
    const int gridSeg = ltr ? gridSize.height() : gridSize.width();
    // Positions add up in 64 bits; a rectangle takes them clamped so that
    // its far edge still fits an int.
    long long flowPos = batchFlowPos, segPos = batchSegPos, maxFlow = batchMaxFlow, maxSeg = batchMaxSeg;
    // The thickness of the open segment so far. On a grid it starts as the cell's extent, since
    // cells do not grow with their items.
    int deltaSeg = batchDeltaSeg;
    if (grid)
        deltaSeg = gridSeg;
    // The clamp leaves room for the extent. Position 3000000000 with extent 20 becomes 2147483627,
    // so position plus extent is exactly the largest int. A negative extent from an invalid size
    // counts as 0.
    auto at = [](long long position, int extent) {
        return int(std::min<long long>(position, 2147483647LL - std::max(extent, 0)));
    };
    // The last row of this batch that was not hidden. It stays invalid when the whole batch is
    // hidden, which the contents update below tests for.
    CkuvRect lastRect;
    for (int row = first; row < last; ++row) {
        // A hidden row still gets an entry, so that rects[row] belongs to row throughout. The
        // entry is empty, which keeps it out of the tree, and it sits at the current flow position
        // without advancing it. The positions inside a segment therefore never fall, as the binary
        // search in intersectingRows requires.
        if (hidden[row]) {
            rects.push_back(ltr ? CkuvRect(at(flowPos, 0), at(segPos, 0), 0, 0) : CkuvRect(at(segPos, 0), at(flowPos, 0), 0, 0));
            continue;
        }
        // A list row keeps its own size at its place in the flow, also on a
        // grid, whose cells only set the pitch.
        const CkuvSize s = grid && icon ? gridSize : itemSize(option, model->index(row, column, r));
        const int itemFlow = ltr ? s.width() : s.height();
        const int itemSeg = ltr ? s.height() : s.width();
        // On a grid the pitch is the cell alone and spacing is not added to it. Without a grid an
        // item 20 long with spacing 5 gives 25.
        const int deltaFlow = grid ? gridFlow : itemFlow + spacing;
        // With bounds 100 wide from 0, no spacing and items 25 wide, the fourth item at 75 would
        // end at 100 and wraps in either engine, so three fit in a line. The icon engine also asks
        // that the line already holds something: an icon wider than the view stays at the start of
        // its line instead of leaving an empty line before it.
        const bool wraps = icon ? segEnd < flowPos + deltaFlow && flowStart < flowPos : segEnd <= flowPos + deltaFlow;
        if (info.wrap && wraps) {
            if (!icon)
                segmentExtents.push_back(clampToInt(flowPos));
            // The order matters. The closed segment's extent has to be recorded before flowPos is
            // reset, and segPos has to move by the old thickness before deltaSeg is cleared for
            // the new segment.
            flowPos = flowStart;
            segPos += deltaSeg;
            if (!icon || !grid)
                deltaSeg = 0;
            // The wrapping row itself opens the new segment, so a segment's rows run from its
            // start row to the row before the next start.
            segmentStartRows.push_back(row);
            segmentPositions.push_back(at(segPos, 0));
        }
        // A segment is as thick as its thickest item plus spacing: items 20 and 34 across the flow
        // with spacing 5 make it 39. Since the value is known only when the segment ends, it is
        // used at the next wrap and not for the item at hand.
        deltaSeg = std::max(deltaSeg, grid ? gridSeg : itemSeg + spacing);
        CkuvRect rect = ltr ? CkuvRect(at(flowPos, s.width()), at(segPos, s.height()), s.width(), s.height())
                            : CkuvRect(at(segPos, s.width()), at(flowPos, s.height()), s.width(), s.height());
        if (grid && icon) {
            // The item keeps its own size, cut to the cell and centred in it
            // along the flow.
            const CkuvSize own = itemSize(option, model->index(row, column, r));
            // Cutting the size to the cell keeps the centring offset from going negative. In a
            // cell 100 wide an item 60 wide is shifted by 20, and one 130 wide is cut to 100 and
            // shifted by 0.
            const int w = std::min(own.width(), gridSize.width()), h = std::min(own.height(), gridSize.height());
            rect = ltr ? CkuvRect(at(flowPos + (gridSize.width() - w) / 2, w), at(segPos, h), w, h)
                       : CkuvRect(at(segPos, w), at(flowPos + (gridSize.height() - h) / 2, h), w, h);
        }
        // An icon moved by hand takes the rectangle saved from the layout before. It still uses up
        // its place in the flow, because flowPos advances below all the same, so the other icons
        // do not close up behind it.
        if (icon && row < int(previousRects.size()) && moved[row])
            rect = previousRects[row];
        // Exactly one rectangle is appended per row, so rects.size() equals batchStartRow after
        // each batch. doItemsLayout starts over when the two differ.
        rects.push_back(rect);
        lastRect = rect;
        if (icon) {
            // The icon contents cover every item, or every grid cell.
            const long long flowEnd = grid ? flowPos + deltaFlow : (long long)(ltr ? rect.right() : rect.bottom()) + 1;
            // The edges right() and bottom() are the last pixel inside, so 1 is added to get an
            // extent: an item at 10 that is 50 wide ends at 59 and needs contents 60 wide. Using
            // the final rectangle also counts icons moved outside the flow when there is no grid.
            const long long segExtent = grid ? segPos + deltaSeg : (long long)(ltr ? rect.bottom() : rect.right()) + 1;
            maxFlow = std::max(maxFlow, flowEnd);
            maxSeg = std::max(maxSeg, segExtent);
            flowPos += deltaFlow;
        } else {
            // List rows add the spacing once more than the wrap test does. Rows 20 long with
            // spacing 5 therefore start 30 apart, and the last batch takes one spacing off again
            // before it records the final extent.
            flowPos += deltaFlow + spacing;
        }
    }
    // All six values have to be stored together, since the next batch resumes from them.
    // batchStartRow also tells queries and moveCursor how many rows have been placed.
    batchStartRow = last;
    batchFlowPos = flowPos;
    batchSegPos = segPos;
    batchDeltaSeg = deltaSeg;
    batchMaxFlow = maxFlow;
    batchMaxSeg = maxSeg;
    if (icon) {
        // A batch in the middle changes the icon contents only when its last visible item lies
        // outside the bounds. Until then they keep the size they had, which is 0 by 0 after
        // prepareItemsLayout.
        if (last >= n || (lastRect.isValid() && !bounds.contains(lastRect)))
            contents = ltr ? CkuvSize(clampToInt(maxFlow), clampToInt(maxSeg))
                           : CkuvSize(clampToInt(maxSeg), clampToInt(maxFlow));
    } else {
        if (last >= n) {
            flowPos -= spacing;
            // This closes the last segment, after which segmentExtents has one entry for each
            // segment. Before that, intersectingRows takes batchFlowPos as the end of the open
            // one.
            segmentExtents.push_back(clampToInt(flowPos));
        }
        // One segment ends where its flow does; wrapped ones fill the bounds.
        const int flowExtent =
            segmentPositions.size() == 1 ? clampToInt(flowPos) : (ltr ? bounds.right() : bounds.bottom());
        // The last segment has not been added to segPos, because that happens only at a wrap, so
        // its thickness is added here.
        const int segExtent = clampToInt(segPos + deltaSeg);
        contents = ltr ? CkuvSize(flowExtent, segExtent) : CkuvSize(segExtent, flowExtent);
    }
    // The running values and partial contents are in place at this point, but visited, the tree
    // and layoutComplete are not. They need the final rectangles and are set up only past this
    // line.
    if (last < n)
        return false;
    if (!icon && info.wrap && !ltr) {
        // A wrapped column's items are as wide as the column.
        const int segs = int(segmentStartRows.size());
        // This has to wait until the last row is placed, because the width of a column is known
        // only when the next one starts. With columns at 0 and 80 and contents 150 wide, items in
        // the first become 80 wide and those in the second 70. Hidden rows keep their empty
        // rectangles.
        for (int seg = 0; seg < segs; ++seg) {
            const int end = seg + 1 < segs ? segmentStartRows[seg + 1] : n;
            const int right = seg + 1 < segs ? segmentPositions[seg + 1] : contents.width();
            for (int row = segmentStartRows[seg]; row < end; ++row)
                if (!hidden[row])
                    rects[row].setWidth(right - rects[row].x());
        }
    }
    // The moved icons have been put back from this copy by now. The next prepareItemsLayout fills
    // it again from rects.
    previousRects.clear();
    // There is one mark per row, and 0 stands for not seen by a query. queryMark is raised before
    // it is used, so the first query runs with mark 1.
    visited.assign(rects.size(), 0);
    queryMark = 0;
    if (icon) {
        // The tree spans the contents, so it is built after their final size is known. Rows with
        // an empty rectangle are left out of it, which includes the hidden ones.
        initBspTree(contents);
        for (int row = 0; row < n; ++row)
            if (!rects[row].isEmpty())
                tree.climbTree(rects[row], &CkuvBspTree::insert, CkuvBspTree::Data(row));
    }
    // This comes last, since it is what lets queries use the tree and lets insertItem and
    // removeItem change it.
    layoutComplete = true;
    return true;
}

void CkuvListViewPrivate::initBspTree(const CkuvSize &size)
{
    // An empty area still gets a tree of one pixel: no division by zero.
    const int w = std::max(size.width(), 1), h = std::max(size.height(), 1);
    tree.destroy();
    // The tree gets the number of items first, because the depth read for init below comes from
    // the tree itself.
    tree.create(int(rects.size()));
    // The divisions are whole numbers, so the area is cut in a single direction from a ratio of 3
    // on. An area 100 wide and 299 high gives 2 and is cut both ways, while 300 high gives 3 and
    // takes horizontal planes only.
    const CkuvBspTree::Node::Type type = h / w > 2   ? CkuvBspTree::Node::HorizontalPlane
                                         : w / h > 2 ? CkuvBspTree::Node::VerticalPlane
                                                     : CkuvBspTree::Node::Both;
    tree.init(CkuvRect(0, 0, w, h), int(tree.depth()), type, 0);
}

// Files the row under the rectangle it has now. Before the layout is complete nothing needs doing,
// because the last batch files every row with a place.
void CkuvListViewPrivate::insertItem(int row)
{
    if (layoutComplete && row >= 0 && row < int(rects.size()))
        tree.climbTree(rects[row], &CkuvBspTree::insert, CkuvBspTree::Data(row));
}

// The tree is descended by the row's current rectangle, so this has to run before that rectangle
// changes. Otherwise the leaves of the old place would keep the row.
void CkuvListViewPrivate::removeItem(int row)
{
    if (layoutComplete && row >= 0 && row < int(rects.size()))
        tree.climbTree(rects[row], &CkuvBspTree::remove, CkuvBspTree::Data(row));
}

// Takes the row out of the tree by its old rectangle, moves it and files it under the new one, in
// that order. The point is in the store's coordinates, before mirroring and scrolling. The row
// must already have a rectangle, which setPositionForIndex checks.
void CkuvListViewPrivate::moveItem(int row, const CkuvPoint &point)
{
    removeItem(row);
    rects[row].moveTo(point.x(), point.y());
    insertItem(row);
    const CkuvRect now = rects[row];
    // The contents can grow here but do not shrink. An icon 30 wide moved to x 190 in contents 200
    // wide ends at 219, so they become 220 wide.
    contents = CkuvSize(std::max(contents.width(), now.right() + 1), std::max(contents.height(), now.bottom() + 1));
    if (moved.size() != rects.size())
        moved.assign(rects.size(), false);
    // The flag makes the next layout keep this place instead of the one the flow would give.
    moved[row] = true;
}

// Icon mode only: each icon takes its new size where it stands.
void CkuvListViewPrivate::resizeItems(int first, int last)
{
    const CkuvStyleOptionViewItemV4 option = mm_func()->viewOptions();
    const CkuvModelIndex r = root.index();
    // Rows below 0 are skipped, but last has to be below the number of placed rows. dataChanged
    // clips it before the call.
    for (int row = std::max(first, 0); row <= last; ++row) {
        // A hidden row has no place to grow in; showing it lays it out.
        if (rowHidden(row))
            continue;
        const CkuvSize s = itemSize(option, model->index(row, column, r));
        // The tree must find the item over its new extent.
        removeItem(row);
        rects[row].setSize(s);
        insertItem(row);
    }
}

// Joins the non-empty rectangles and measures from the contents' origin, not from the left or top
// of the joined rectangle, so free space before the first item still counts. If no row has a place
// the contents are 0 by 0.
void CkuvListViewPrivate::updateContentsSize()
{
    CkuvRect all;
    for (const CkuvRect &r : rects)
        if (!r.isEmpty())
            all = all.isValid() ? all.united(r) : r;
    contents = all.isValid() ? CkuvSize(all.right() + 1, all.bottom() + 1) : CkuvSize(0, 0);
}

// The result is in contents coordinates as shown, mirrored but not scrolled. Indexes that are
// invalid, not placed yet or have an empty rectangle are left out, and if none remains the result
// is an invalid rectangle.
CkuvRect CkuvListViewPrivate::itemsRect(const CkuvModelIndexList &indexes) const
{
    CkuvRect all;
    for (const CkuvModelIndex &i : indexes)
        if (i.isValid() && i.row() < int(rects.size()) && !rects[i.row()].isEmpty()) {
            const CkuvRect r = mirrored(rects[i.row()]);
            all = all.isValid() ? all.united(r) : r;
        }
    return all;
}

// Draws the given items at their places in the contents. No scroll offset is taken off, so the
// painter's origin has to be the contents' corner. The hover state is removed once for all of
// them, and rows without a rectangle are passed over.
void CkuvListViewPrivate::drawItems(CkuvPainter *painter, const CkuvModelIndexList &indexes) const
{
    CkuvStyleOptionViewItemV4 option = mm_func()->viewOptions();
    option.state &= ~CkuvStyleOption::StateMouseOver;
    for (const CkuvModelIndex &i : indexes) {
        if (!i.isValid() || i.row() >= int(rects.size()))
            continue;
        option.rect = mirrored(rects[i.row()]);
        option.index = i;
        if (CkuvAbstractItemDelegate *delegate = delegateForIndex(i))
            delegate->paint(painter, option, i);
    }
}

namespace {

// The last position between start and end whose value is at or below t, or
// start when there is none; the values rise with the position.
template <typename At>
int lastAtOrBefore(At at, int start, int end, int t)
{
    // The middle is rounded up so that the search advances when two positions are left and start
    // is set to i. For values 0, 30, 60, 90 and t 65 it tries position 2, then 3, and returns 2.
    // An empty range with end one below start returns start, which the caller's loop test then
    // rejects.
    int i = (start + end + 1) >> 1;
    while (end - start > 0) {
        if (at(i) > t)
            end = i - 1;
        else
            start = i;
        i = (start + end + 1) >> 1;
    }
    return i;
}

// What one tree query carries to its leaf callback through the tree's data pointer. It lives on
// the stack of intersectingRows and is used only during that one climb.
struct LeafQuery {
    const std::vector<CkuvRect> *rects;
    std::vector<unsigned> *visited;
    unsigned mark;
    std::vector<int> *found;
};

// The tree calls this for leaves the area reaches. A leaf covers more than the area, so each row
// is still tested against its own rectangle. Rows are appended in the order of the leaves, which
// is why the caller sorts them afterwards.
void addLeaf(CkuvVector<int> &leaf, const CkuvRect &area, unsigned int, CkuvBspTree::Data data)
{
    LeafQuery *q = static_cast<LeafQuery *>(data.ptr);
    for (int k = 0; k < leaf.size(); ++k) {
        const int row = leaf.at(k);
        if (row < 0 || row >= int(q->rects->size()))
            continue;
        // A full-width mark per query: an item in several leaves is
        // reported once however many queries ran before.
        if ((*q->visited)[row] == q->mark || !(*q->rects)[row].intersects(area))
            continue;
        (*q->visited)[row] = q->mark;
        q->found->push_back(row);
    }
}

} // namespace

// Takes an area in contents coordinates as shown on screen and turns it into the store's
// left-to-right ones. The posted layout has to run before mirrored, because the mirroring uses the
// contents' width and the layout may change it.
std::vector<int> CkuvListViewPrivate::laidOutSet(const CkuvRect &area) const
{
    // Inserted and removed rows empty the store until the posted layout runs.
    const_cast<CkuvListViewPrivate *>(this)->executePostedLayout();
    return intersectingSet(mirrored(area));
}

// The area is expected in the store's coordinates, already mirrored. Besides returning the rows,
// the call replaces intersectVector with their indexes, so what an earlier query left there is
// gone.
std::vector<int> CkuvListViewPrivate::intersectingSet(const CkuvRect &area, bool doLayout) const
{
    if (doLayout)
        const_cast<CkuvListViewPrivate *>(this)->executePostedLayout();
    const std::vector<int> rows = intersectingRows(area);
    const CkuvModelIndex r = root.index();
    intersectVector.clear();
    intersectVector.reserve(int(rows.size()));
    const bool icons = viewMode == CkuvListView::IconMode;
    for (int row : rows) {
        const CkuvModelIndex index = model->index(row, column, r);
        if (icons)
            KUV_VIEW_ASSERT(index.isValid(), "index.isValid()", "views/kuvlistview", 2001);
        intersectVector.append(index);
    }
    return rows;
}

// Finds the visible rows that touch an area of the store, in rising order. Icons are scanned one
// by one while batches run and looked up in the tree afterwards. A list needs no tree: it searches
// the segment positions and then the flow positions inside each segment.
std::vector<int> CkuvListViewPrivate::intersectingRows(const CkuvRect &area) const
{
    std::vector<int> found;
    const int n = int(rects.size());
    if (n == 0 || area.isEmpty())
        return found;
    if (viewMode == CkuvListView::IconMode && !layoutComplete) {
        // Batches still running: no tree yet, the rows placed so far are few.
        for (int row = 0; row < n; ++row)
            if (!rects[row].isEmpty() && !rowHidden(row) && rects[row].intersects(area))
                found.push_back(row);
        return found;
    }
    if (viewMode == CkuvListView::IconMode) {
        // When the counter overflows to 0 it would match rows that were never marked and hide them
        // from the result. All marks are therefore cleared and counting starts again at 1.
        if (++queryMark == 0) {
            std::fill(visited.begin(), visited.end(), 0u);
            queryMark = 1;
        }
        LeafQuery q{&rects, &visited, queryMark, &found};
        const_cast<CkuvBspTree &>(tree).climbTree(area, &addLeaf, CkuvBspTree::Data(static_cast<void *>(&q)));
        // Row order is what callers build on: selection joins consecutive rows into ranges,
        // indexAt takes the first row and setSelection takes the last as the one on top.
        std::sort(found.begin(), found.end());
        return found;
    }
    // List mode: the segments from the one where the area starts across the
    // flow, and in each the rows from the last one starting at or before the
    // area's start along the flow to the last one starting within it. A row
    // counts from its start to the next one's, its spacing included.
    const bool ltr = flow == CkuvListView::LeftToRight;
    const int segStart = ltr ? area.top() : area.left(), segEnd = ltr ? area.bottom() : area.right();
    const int flowStart = ltr ? area.left() : area.top(), flowEnd = ltr ? area.right() : area.bottom();
    // The segments' starts and the end of the last one; while batches run the
    // rows placed so far are found as well.
    std::vector<int> segs(segmentPositions);
    // The added entry is the end of the last segment. Without wrapping it is the largest int, so a
    // position anywhere across the flow falls into the single segment.
    segs.push_back(wrap ? clampToInt(batchSegPos + batchDeltaSeg) : std::numeric_limits<int>::max());
    const int segLast = int(segs.size()) - 2;
    auto flowAt = [this, ltr](int row) { return ltr ? rects[size_t(row)].left() : rects[size_t(row)].top(); };
    // The end entry takes part in the search, so an area past the last segment finds nothing. With
    // starts 0, 40, 80 and end 120, a start at 50 gives segment 1, while 130 gives index 3, which
    // is above segLast 2, and the loop does not run.
    int seg = lastAtOrBefore([&](int i) { return segs[size_t(i)]; }, 0, segLast + 1, segStart);
    for (; seg <= segLast && segs[size_t(seg)] <= segEnd; ++seg) {
        const int first = segmentStartRows[size_t(seg)];
        const int last = std::min(seg < segLast ? segmentStartRows[size_t(seg + 1)] : batchStartRow, n) - 1;
        const int extent = seg < int(segmentExtents.size()) ? segmentExtents[size_t(seg)] : clampToInt(batchFlowPos);
        // The search below would return the segment's last row for any start beyond it, even far
        // past that row's end. Segments that end before the area are therefore skipped first.
        if (extent < flowStart)
            continue;
        // A hidden row shares its flow position with the row after it, so it can turn up inside
        // the range and is filtered here.
        for (int row = lastAtOrBefore(flowAt, first, last, flowStart); row <= last && flowAt(row) <= flowEnd; ++row)
            if (!rowHidden(row))
                found.push_back(row);
    }
    return found;
}

// Turns a viewport rectangle into the area to look up in the store by adding the scroll offset and
// undoing the mirroring. Unwrapped rows are painted across the whole view, so their area is
// widened to the full contents across the flow. The minimum of 1 keeps it from being empty, which
// would find nothing.
CkuvRect CkuvListViewPrivate::contentsArea(const CkuvRect &viewportRect) const
{
    const CkuvPoint off = offset();
    CkuvRect area = mirrored(viewportRect.translated(off.x(), off.y()));
    if (viewMode == CkuvListView::ListMode && !wrap) {
        if (flow == CkuvListView::TopToBottom)
            area = CkuvRect(0, area.top(), std::max(1, contents.width()), area.height());
        else
            area = CkuvRect(area.left(), 0, area.width(), std::max(1, contents.height()));
    }
    return area;
}

// Looks up what the viewport shows and then drops the rows outside first to last, so the work
// depends on the rows on screen and not on how long the range is.
std::vector<int> CkuvListViewPrivate::shownRows(int first, int last) const
{
    std::vector<int> rows = intersectingRows(contentsArea(viewportWidget->rect()));
    rows.erase(std::remove_if(rows.begin(), rows.end(), [first, last](int row) { return row < first || row > last; }),
               rows.end());
    return rows;
}

CkuvRegion CkuvListViewPrivate::changedRegion(const CkuvModelIndex &topLeft, const CkuvModelIndex &bottomRight) const
{
    // Wrapped rows and icons do not follow one another on the screen: the
    // range's rows are looked for where the viewport shows them.
    if (topLeft == bottomRight || (viewMode == CkuvListView::ListMode && !wrap))
        return CkuvAbstractItemViewPrivate::changedRegion(topLeft, bottomRight);
    // The range is used only to check that both corners are valid and share a parent. Changes
    // under a parent other than the root give an empty region.
    const CkuvItemSelectionRange range(topLeft, bottomRight);
    CkuvRegion region;
    if (!range.isValid() || range.parent() != root.index())
        return region;
    KUV_M(const CkuvListView);
    for (int row : shownRows(range.top(), range.bottom()))
        region += m->visualRect(model->index(row, column, root.index()));
    return region;
}

void CkuvListViewPrivate::rowsRemoved(const CkuvModelIndex &parent, int start, int end)
{
    if (parent == root.index()) {
        // Erases the entries of the removed rows, as far as the vector reaches. With 5 entries and
        // rows 3 to 9 removed, entries 3 and 4 go; a vector that ends before start is left as it
        // is.
        auto cut = [start, end](auto &v) {
            if (start < int(v.size()))
                v.erase(v.begin() + start, v.begin() + std::min(int(v.size()), end + 1));
        };
        cut(moved);
    }
    doDelayedItemsLayout();
    CkuvAbstractItemViewPrivate::rowsRemoved(parent, start, end);
}

namespace {

// A bar's item positions: the rows' flow positions, or the segments' starts
// and the end of the last one.
struct Positions {
    const CkuvListViewPrivate *d;
    bool segments;
    // Segments have one more position than there are segments once the layout is complete, because
    // the end of the last one is then known. While batches run that end is left out.
    int count() const
    {
        if (!segments)
            return int(d->rects.size());
        const int n = int(d->segmentPositions.size());
        return n > 0 && d->layoutComplete ? n + 1 : n;
    }
    // The index one past the last segment gives the contents' extent across the flow. Indexes are
    // not checked, so callers go through count or clamp first.
    int operator[](int i) const
    {
        const bool ltr = d->flow == CkuvListView::LeftToRight;
        if (!segments)
            return ltr ? d->rects[size_t(i)].left() : d->rects[size_t(i)].top();
        if (i < int(d->segmentPositions.size()))
            return d->segmentPositions[size_t(i)];
        return ltr ? d->contents.height() : d->contents.width();
    }
    // With no positions this returns 0, which still must not be used as an index. Callers have to
    // check count separately.
    int clamp(int i) const { return std::max(0, std::min(i, count() - 1)); }
};

} // namespace

// Takes a rectangle in shown contents coordinates and removes the scroll offset. With greedy set,
// an unwrapped row is first stretched across the flow: in a view 200 wide with spacing 5 it runs
// from 5 to 194. An invalid rectangle comes back unchanged, so callers can still tell that there
// is no item.
CkuvRect CkuvListViewPrivate::mapToViewport(const CkuvRect &rect, bool greedy) const
{
    if (!rect.isValid())
        return rect;
    CkuvRect r = rect;
    if (greedy && !wrap) {
        // Unwrapped list rows span the view across the flow, inset by the spacing.
        if (flow == CkuvListView::TopToBottom) {
            r.setLeft(spacing);
            r.setRight(std::max(contents.width(), viewportWidget->width()) - spacing - 1);
        } else {
            r.setTop(spacing);
            r.setBottom(std::max(contents.height(), viewportWidget->height()) - spacing - 1);
        }
    }
    const CkuvPoint off = offset();
    return r.translated(-off.x(), -off.y());
}

// The same step leads from the store to the screen and back. With width 200, a rectangle at 10
// that is 50 wide goes to 140, and mirroring that gives 10 again. The larger of viewport and
// contents is used, so contents narrower than the view sit at its right edge.
CkuvRect CkuvListViewPrivate::mirrored(const CkuvRect &r) const
{
    if (!rightToLeft() || !r.isValid())
        return r;
    const int w = std::max(viewportWidget->width(), contents.width());
    return CkuvRect(w - r.left() - r.width(), r.top(), r.width(), r.height());
}

// How many positions one page of length covers, counted back from the end.
int CkuvListViewPrivate::perItemScrollingPageSteps(int length, int bounds, bool wrapped, int lastStep) const
{
    const Positions positions{this, wrapped};
    const int n = positions.count();
    // Everything fits on one page, so the page is the whole count. updateGeometries then gets n
    // minus n, a range of 0.
    if (n == 0 || length >= bounds)
        return n;
    if (uniformItemSizes) {
        if (n < 2)
            return 0;
        // The first later position above 0 is taken as the pitch. With positions 0, 20, 40 and so
        // on and a length of 110, a page is 5 items.
        for (int i = 1; i < n; ++i)
            if (positions[i] > 0)
                return length / positions[i];
        return 0;
    }
    // The room left once the last item is shown. Take six rows of 20, contents 120 and length 70:
    // it starts at 50, lastStep brings it to 30, and the loop goes through 10 to -10 and returns
    // 3. The bar then ends at 6 minus 3, where rows 3 to 5 are fully visible.
    long long pos = (long long)length - (bounds - positions[n - 1]);
    // A last item longer than the view still counts as a page of one, so the bar can reach it.
    if (n < 2 || pos < 0)
        return 1;
    pos -= lastStep;
    int count = 0;
    for (int i = n - 2;; --i) {
        ++count;
        if (i <= 0 || pos < 0)
            break;
        pos -= positions[i] - positions[i - 1];
    }
    return count;
}

int CkuvListViewPrivate::perItemScrollToValue(int row, int scrollValue, int length, int hint, int orientation,
                                              int extent) const
{
    // A row without a place leaves the bar where it is.
    if (row < 0 || row >= int(rects.size()))
        return scrollValue;
    const Positions flowAt{this, false};
    if (!wrap) {
        const int bottom = flowAt[row];
        int top = row;
        // Walks back to the first row that still fits on the page together with the target. With
        // rows 20 apart, extent 20 and length 70, row 5 reaches back to row 3, so count is 3. The
        // bar then goes to 5 for the top, 3 for the bottom and 4 for the centre.
        while (top > 0 && bottom - flowAt[top - 1] + extent <= length)
            --top;
        const int count = row - top + 1;
        switch (hint) {
        case CkuvAbstractItemView::PositionAtTop: return row;
        case CkuvAbstractItemView::PositionAtBottom: return row - count + 1;
        case CkuvAbstractItemView::PositionAtCenter: return row - count / 2;
        default: return scrollValue;
        }
    }
    const int flowOrientation = flow == CkuvListView::LeftToRight ? KUV::Horizontal : KUV::Vertical;
    if (orientation == flowOrientation)
        return flowAt[row]; // across wrapped segments the bar counts pixels
    if (segmentStartRows.empty())
        return scrollValue;
    // Finds the segment that holds the row: with start rows 0, 4, 8 and row 5 the first start
    // above 5 is at index 2, so the segment is 1.
    const int segment =
        int(std::upper_bound(segmentStartRows.begin(), segmentStartRows.end(), row) - segmentStartRows.begin()) - 1;
    const Positions segAt{this, true};
    const int bottom = segAt[std::max(segment, 0)];
    int left = std::max(segment, 0);
    // Unlike the walk over rows, this one also stops at the bar's present value, so placing a
    // segment at the far edge does not go back beyond the first segment shown.
    while (left > scrollValue && left > 0 && bottom - segAt[left - 1] + extent <= length)
        --left;
    const int count = segment - left + 1;
    switch (hint) {
    case CkuvAbstractItemView::PositionAtTop: return segment;
    case CkuvAbstractItemView::PositionAtBottom: return segment - count + 1;
    case CkuvAbstractItemView::PositionAtCenter: return segment - count / 2;
    default: return scrollValue;
    }
}

// Turns what is wrong with the item's place into a hint. An item before the view goes to the top
// and one after it to the bottom, and before wins if both hold. An item already in view keeps the
// bar's value, clamped to the existing rows.
int CkuvListViewPrivate::perItemValue(int row, int scrollValue, int length, bool before, bool after, int hint,
                                      int orientation, int extent) const
{
    const int value = Positions{this, false}.clamp(scrollValue);
    if (before)
        return perItemScrollToValue(row, value, length, CkuvAbstractItemView::PositionAtTop, orientation, extent);
    if (after)
        return perItemScrollToValue(row, value, length, CkuvAbstractItemView::PositionAtBottom, orientation, extent);
    if (hint != CkuvAbstractItemView::EnsureVisible)
        return perItemScrollToValue(row, value, length, hint, orientation, extent);
    return value;
}

int CkuvListViewPrivate::verticalScrollToValue(const CkuvModelIndex &index, const CkuvRect &rect, int hint) const
{
    const int areaBottom = viewportWidget->height() - 1;
    const int s = spacing;
    const int value = verticalBar->value();
    const bool above = hint == CkuvAbstractItemView::EnsureVisible && rect.top() < 0;
    const bool below = hint == CkuvAbstractItemView::EnsureVisible && rect.bottom() > areaBottom;
    if (viewMode == CkuvListView::IconMode || verticalScrollMode == CkuvAbstractItemView::ScrollPerPixel) {
        if (above || hint == CkuvAbstractItemView::PositionAtTop)
            return value + rect.top() - s;
        // The smaller move wins, so an item taller than the view shows its top. In a view 100 high
        // without spacing, an item from 90 to 119 scrolls by 20, while one from 50 to 199 scrolls
        // by 50 and not by 100.
        if (below || hint == CkuvAbstractItemView::PositionAtBottom)
            return value + std::min(rect.top() - s, rect.bottom() + s - areaBottom);
        // Puts half of the free height above the item. In a view 100 high without spacing, an item
        // from 90 to 119 moves the bar by 90 minus 35, so it ends up from 35 to 64.
        if (hint == CkuvAbstractItemView::PositionAtCenter)
            return value + (rect.top() - s) - (areaBottom + rect.top() - rect.bottom() - 2 * s) / 2;
        return value;
    }
    return verticalPerItemValue(index.row(), value, viewportWidget->height(), above, below, hint, rect.height());
}

int CkuvListViewPrivate::horizontalScrollToValue(const CkuvModelIndex &index, const CkuvRect &rect, int hint) const
{
    const int width = viewportWidget->width();
    const int areaRight = width - 1;
    const int value = horizontalBar->value();
    const bool rtl = rightToLeft();
    // An item wider than the view sticks out on both sides, and moving it would not help once its
    // leading edge is in place. That edge is the left one in a left-to-right view and the right
    // one otherwise, which is why the second condition of each test depends on the direction.
    const bool leftOf = rect.left() < 0 && (!rtl || rect.right() < areaRight);
    const bool rightOf = rect.right() > areaRight && (rtl || rect.left() > 0);
    if (viewMode == CkuvListView::IconMode || horizontalScrollMode == CkuvAbstractItemView::ScrollPerPixel) {
        if (!rtl) {
            if (hint == CkuvAbstractItemView::PositionAtCenter)
                return value + rect.left() - (areaRight + rect.left() - rect.right()) / 2;
            if (leftOf)
                return value + rect.left();
            if (rightOf)
                return value + std::min(rect.left(), rect.right() - width);
            return value;
        }
        // In a right-to-left view a higher value shows contents further left, so the signs are
        // turned round compared with the branch above. An item starting at -30 with the bar at 10
        // needs the value 40.
        if (hint == CkuvAbstractItemView::PositionAtCenter)
            return value + (areaRight + rect.left() - rect.right()) / 2 - rect.left();
        if (leftOf)
            return value - rect.left();
        if (rightOf)
            return value + std::min(rect.left(), width - rect.right());
        return value;
    }
    return horizontalPerItemValue(index.row(), value, width, leftOf, rightOf, hint, rect.width());
}

bool CkuvListViewPrivate::enabledRow(int row) const
{
    return model->flags(model->index(row, column, root.index())) & KUV::ItemIsEnabled;
}

// Leaves moveCursor with real targets only. The rectangle it searches with can still touch the
// current item, which would otherwise be the nearest one and hold the cursor in place.
void CkuvListViewPrivate::removeCurrentAndDisabled(std::vector<int> *rows, int current) const
{
    rows->erase(std::remove_if(rows->begin(), rows->end(),
                               [this, current](int r) { return r == current || !enabledRow(r); }),
                rows->end());
}

// The candidate nearest to target: along the shared column or row, else
// by the distance of the centres on both axes.
CkuvModelIndex CkuvListViewPrivate::closestIndex(const CkuvRect &target, const std::vector<int> &candidates) const
{
    // A best of -1 means no candidate yet, and without candidates the result is an invalid index.
    // Later rows win only when strictly nearer, so of two equally near ones the first in the list
    // is kept.
    int best = -1;
    long long bestDistance = 0;
    const CkuvPoint t = target.center();
    for (int row : candidates) {
        const CkuvRect item = mirrored(rects[size_t(row)]);
        const CkuvPoint c = item.center();
        long long distance;
        // When the two share a column only the vertical distance counts. Centres at (50, 20) and
        // (60, 80) give 60 and not 70, so an item straight ahead beats one off to the side.
        if ((t.x() >= item.left() && t.x() < item.right()) || (c.x() >= target.left() && c.x() < target.right()))
            distance = std::abs((long long)c.y() - t.y());
        else if ((t.y() >= item.top() && t.y() < item.bottom()) || (c.y() >= target.top() && c.y() < target.bottom()))
            distance = std::abs((long long)c.x() - t.x());
        else
            distance = std::abs((long long)c.x() - t.x()) + std::abs((long long)c.y() - t.y());
        if (best < 0 || distance < bestDistance) {
            best = row;
            bestDistance = distance;
        }
    }
    return best < 0 ? CkuvModelIndex() : model->index(best, column, root.index());
}

// Gives the distance in pixels from the item at value to the one steps further on, both kept
// inside the existing positions. With rows 20 apart, a value of 3 and steps -2 give 20 minus 60,
// or -40. Without positions the steps come back unconverted.
int CkuvListViewPrivate::itemStepsToPixels(int value, int steps) const
{
    const Positions positions{this, wrap};
    if (steps == 0 || positions.count() == 0)
        return steps;
    const int current = positions.clamp(value);
    return positions[positions.clamp(current + steps)] - positions[current];
}

void CkuvListViewPrivate::scrollElasticBandBy(int dx, int dy)
{
    // The band keeps its place under the pointer: in the contents it moves
    // the way the bars went, against the contents' move on screen.
    elasticBand.translate(-dx, -dy);
}

void CkuvListViewPrivate::updateElasticBand()
{
    const CkuvPoint off = offset();
    // pressedPosition is kept in contents coordinates, while dragPosition is a viewport point and
    // needs the offset added. The corner where the press began therefore stays on the same
    // contents when the view scrolls.
    const CkuvRect band = CkuvRect(pressedPosition, dragPosition + off).normalized();
    // The old band is included so that its outline is painted over, and the joined rectangle is
    // brought back to viewport coordinates for the update.
    CkuvRect dirty = (elasticBand.isValid() ? band.united(elasticBand) : band).translated(-off.x(), -off.y());
    if (viewMode == CkuvListView::ListMode && !wrap) {
        // List rows span the view: so does what they repaint.
        if (flow == CkuvListView::TopToBottom)
            dirty = CkuvRect(0, dirty.top(), viewportWidget->width(), dirty.height());
        else
            dirty = CkuvRect(dirty.left(), 0, dirty.width(), viewportWidget->height());
    }
    viewportWidget->update(dirty);
    elasticBand = band;
}

// ---- the engines ------------------------------------------------------------

void CkuvListViewPrivate::clear()
{
    cachedItemSize = CkuvSize(-1, -1);
    if (viewMode == CkuvListView::IconMode && dynamicListView)
        dynamicListView->clear();
    else if (staticListView)
        staticListView->clear();
}

// A snapshot of one row in the store's coordinates, unmirrored. Width and height are cut to 32767
// to fit their 16-bit fields. Rows that are hidden or have no place give a default item.
CkuvListViewItem CkuvListViewPrivate::itemForRow(int row) const
{
    CkuvListViewItem item;
    if (row < 0 || row >= int(rects.size()) || rowHidden(row))
        return item;
    const CkuvRect &r = rects[size_t(row)];
    item.x = r.x();
    item.y = r.y();
    item.w = kint16(std::min(r.width(), 32767));
    item.h = kint16(std::min(r.height(), 32767));
    item.indexHint = row;
    item.visited = kuint16(visited.size() > size_t(row) ? visited[size_t(row)] : 0xFFFF);
    return item;
}

CkuvListViewItem CkuvListViewPrivate::indexToListViewItem(const CkuvModelIndex &index) const
{
    if (!index.isValid() || rowHidden(index.row()))
        return CkuvListViewItem();
    if (viewMode == CkuvListView::IconMode && dynamicListView)
        return dynamicListView->indexToListViewItem(index);
    return staticListView ? staticListView->indexToListViewItem(index) : CkuvListViewItem();
}

// A list item is taken at its word and its hint returned. Icon items may carry a hint from an
// earlier layout, so the icon engine compares them with the store.
int CkuvListViewPrivate::itemIndex(const CkuvListViewItem &item) const
{
    if (viewMode == CkuvListView::IconMode && dynamicListView)
        return dynamicListView->itemIndex(item);
    return item.indexHint;
}

// Both engines start over from an empty store.
static void clearLayoutStore(CkuvListViewPrivate *d)
{
    d->rects.clear();
    d->segmentStartRows.clear();
    d->segmentPositions.clear();
    d->segmentExtents.clear();
    d->tree.destroy();
    d->visited.clear();
    // The zero is what sends the next doItemsLayout call through prepareItemsLayout. The flags of
    // moved icons are not touched here, since only the icon engine's clear drops those.
    d->batchStartRow = 0;
    d->batchDeltaSeg = 0;
    d->layoutComplete = false;
}

void CkuvStaticListViewBase::clear()
{
    clearLayoutStore(dd);
}

bool CkuvStaticListViewBase::doBatchedItemLayout(const CkuvListViewLayoutInfo &info, int max)
{
    // layoutBatch has to run first, as it moves batchStartRow on. For 10 rows max is 9, and the
    // layout is done when batchStartRow reaches 10.
    return dd->layoutBatch(info) || max < dd->batchStartRow;
}

CkuvListViewItem CkuvStaticListViewBase::indexToListViewItem(const CkuvModelIndex &index) const
{
    return dd->itemForRow(index.row());
}

void CkuvDynamicListViewBase::clear()
{
    clearLayoutStore(dd);
    // Without the flags the next layout places each icon by the flow and ignores its former
    // rectangle.
    dd->moved.clear();
}

bool CkuvDynamicListViewBase::doBatchedItemLayout(const CkuvListViewLayoutInfo &info, int max)
{
    return dd->layoutBatch(info) || max < dd->batchStartRow;
}

CkuvListViewItem CkuvDynamicListViewBase::indexToListViewItem(const CkuvModelIndex &index) const
{
    return dd->itemForRow(index.row());
}

// Returns the row the item has now, or -1 when its hint is outside the store or its rectangle is
// nowhere to be found. The hint is tried first by full comparison, and only if that fails are the
// rectangles of the other rows compared.
int CkuvDynamicListViewBase::itemIndex(const CkuvListViewItem &item) const
{
    const int n = int(dd->rects.size());
    const int hint = item.indexHint;
    if (hint < 0 || hint >= n)
        return -1;
    if (dd->itemForRow(hint) == item)
        return hint;
    // The store renumbers its items on every layout: an item known under an
    // older row is found by its rectangle, outward from the hint.
    const CkuvRect r = item.rect();
    auto same = [&](int row) {
        const CkuvListViewItem at = dd->itemForRow(row);
        return at.isValid() && at.rect() == r;
    };
    // At equal distance the later row is tried first. With 10 rows and hint 7 the order is 8, 6,
    // 9, 5, 4 and on down to 0, and the loop ends once both sides have run out.
    for (int i = 1; hint + i < n || hint - i >= 0; ++i) {
        if (hint + i < n && same(hint + i))
            return hint + i;
        if (hint - i >= 0 && same(hint - i))
            return hint - i;
    }
    return -1;
}

void CkuvDynamicListViewBase::insertItem(int row)
{
    dd->insertItem(row);
}

void CkuvDynamicListViewBase::removeItem(int row)
{
    dd->removeItem(row);
}

void CkuvDynamicListViewBase::moveItem(int row, const CkuvPoint &point)
{
    dd->moveItem(row, point);
}

// ---- the view ---------------------------------------------------------------

CkuvListView::CkuvListView(CkuvWidget *parent) : CkuvAbstractItemView(new CkuvListViewPrivate, parent)
{
    initialize();
}

CkuvListView::CkuvListView(CkuvListViewPrivate *dd, CkuvWidget *parent) : CkuvAbstractItemView(dd, parent)
{
    initialize();
}

// Both constructors end up here, so a view with its own private object starts the same way: with
// the list engine and single selection. The icon engine is created only when setViewMode asks for
// icons.
void CkuvListView::initialize()
{
    m_className = "CkuvListView";
    storeherits("CkuvListView");
    KUV_D(CkuvListView);
    d->staticListView = new CkuvStaticListViewBase(d, this);
    setSelectionMode(SingleSelection);
}

CkuvListView::~CkuvListView() {}

// A setter records that the program chose the value (flag), even when it
// equals the current one, so that view mode changes keep it; a setter that
// lays out does so also then.
#define KUV_LIST_PROPERTY(Type, get, set, field, flag, relayout)                                                       \
    CkuvListView::Type CkuvListView::get() const { return Type(d_func()->field); }                                    \
    void CkuvListView::set(Type value)                                                                                 \
    {                                                                                                                  \
        KUV_D(CkuvListView);                                                                                           \
        d->modeProperties |= flag;                                                                                     \
        if (d->field == int(value) && !relayout)                                                                       \
            return;                                                                                                    \
        d->field = value;                                                                                              \
        if (relayout)                                                                                                  \
            d->doDelayedItemsLayout();                                                                                 \
    }

// Movement and flow post a layout even for an unchanged value. The resize and layout modes only
// store theirs, to be read at the next resize or layout. The layout mode passes flag 0, so nothing
// is recorded for it and setViewMode leaves it alone.
KUV_LIST_PROPERTY(Movement, movement, setMovement, movement, CkuvListViewPrivate::MovementProperty, true)
KUV_LIST_PROPERTY(Flow, flow, setFlow, flow, CkuvListViewPrivate::FlowProperty, true)
KUV_LIST_PROPERTY(ResizeMode, resizeMode, setResizeMode, resizeMode, CkuvListViewPrivate::ResizeModeProperty, false)
KUV_LIST_PROPERTY(LayoutMode, layoutMode, setLayoutMode, layoutMode, 0, false)

#undef KUV_LIST_PROPERTY

bool CkuvListView::isWrapping() const
{
    return d_func()->wrap;
}
void CkuvListView::setWrapping(bool enable)
{
    KUV_D(CkuvListView);
    d->modeProperties |= CkuvListViewPrivate::WrapProperty;
    d->wrap = enable;
    d->doDelayedItemsLayout();
}
int CkuvListView::spacing() const
{
    return d_func()->spacing;
}
void CkuvListView::setSpacing(int space)
{
    KUV_D(CkuvListView);
    d->modeProperties |= CkuvListViewPrivate::SpacingProperty;
    d->spacing = space;
    d->doDelayedItemsLayout();
}
int CkuvListView::batchSize() const
{
    return d_func()->batchSize;
}
void CkuvListView::setBatchSize(int batchSize)
{
    // A batch has to place at least one row to make progress, so such values are reported and the
    // old size stays.
    if (batchSize <= 0) {
        std::printf("Invalid batchSize (%d)\n", batchSize);
        return;
    }
    d_func()->batchSize = batchSize;
}
CkuvSize CkuvListView::gridSize() const
{
    return d_func()->gridSize;
}
void CkuvListView::setGridSize(const CkuvSize &size)
{
    KUV_D(CkuvListView);
    d->modeProperties |= CkuvListViewPrivate::GridSizeProperty;
    // An invalid size, such as the initial -1 by -1, switches the grid off, because layoutBatch
    // tests the size's validity.
    d->gridSize = size;
    d->doDelayedItemsLayout();
}
CkuvListView::ViewMode CkuvListView::viewMode() const
{
    return ViewMode(d_func()->viewMode);
}
void CkuvListView::setViewMode(ViewMode mode)
{
    KUV_D(CkuvListView);
    // Also for the mode in force: whatever the program did not set itself
    // goes back to the mode's defaults, and the layout starts over.
    d->viewMode = mode;
    d->moved.clear();
    // What the program set itself stays; the rest takes the mode's defaults.
    const int set = d->modeProperties;
    const bool icon = mode == IconMode;
    if (!(set & CkuvListViewPrivate::WrapProperty))
        d->wrap = icon;
    if (!(set & CkuvListViewPrivate::SpacingProperty))
        d->spacing = 0;
    if (!(set & CkuvListViewPrivate::GridSizeProperty))
        d->gridSize = CkuvSize(-1, -1);
    if (!(set & CkuvListViewPrivate::FlowProperty))
        d->flow = icon ? LeftToRight : TopToBottom;
    if (!(set & CkuvListViewPrivate::MovementProperty))
        d->movement = icon ? Free : Static;
    if (!(set & CkuvListViewPrivate::ResizeModeProperty))
        d->resizeMode = Fixed;
    if (!icon) {
        if (!(set & CkuvListViewPrivate::SelectionRectProperty))
            d->showElasticBand = false;
        d->tree.destroy();
    }
    // One engine at a time, the mode's own.
    if (icon) {
        delete d->staticListView;
        d->staticListView = nullptr;
        if (!d->dynamicListView)
            d->dynamicListView = new CkuvDynamicListViewBase(d, this);
    } else {
        delete d->dynamicListView;
        d->dynamicListView = nullptr;
        if (!d->staticListView)
            d->staticListView = new CkuvStaticListViewBase(d, this);
    }
    // clear has to come after the engines are exchanged, because it picks the engine by the new
    // viewMode.
    d->clear();
    d->doDelayedItemsLayout();
}

// Forgets which values the program chose but changes none of them now. The next setViewMode then
// resets all of the recorded properties to that mode's defaults.
void CkuvListView::clearPropertyFlags()
{
    d_func()->modeProperties = 0;
}

bool CkuvListView::isSelectionRectVisible() const
{
    return d_func()->showElasticBand;
}

void CkuvListView::setSelectionRectVisible(bool show)
{
    KUV_D(CkuvListView);
    d->modeProperties |= CkuvListViewPrivate::SelectionRectProperty;
    d->showElasticBand = show;
}
int CkuvListView::modelColumn() const
{
    return d_func()->column;
}
void CkuvListView::setModelColumn(int column)
{
    KUV_D(CkuvListView);
    // A column the root does not have is ignored and the old one stays, since the layout asks the
    // model for an index in this column for each visible row.
    if (column < 0 || column >= d->model->columnCount(rootIndex()))
        return;
    d->column = column;
    d->doDelayedItemsLayout();
}
bool CkuvListView::uniformItemSizes() const
{
    return d_func()->uniformItemSizes;
}
void CkuvListView::setUniformItemSizes(bool enable)
{
    // No layout is posted. Existing rectangles stay as they are, and the next one measures with
    // the new setting.
    d_func()->uniformItemSizes = enable;
}
bool CkuvListView::wordWrap() const
{
    return d_func()->wrapItemText;
}
void CkuvListView::setWordWrap(bool on)
{
    KUV_D(CkuvListView);
    if (d->wrapItemText == on)
        return;
    d->wrapItemText = on;
    d->doDelayedItemsLayout();
}

bool CkuvListView::isRowHidden(int row) const
{
    return d_func()->rowHidden(row);
}

// In a list every call posts a layout that closes or opens the gap. In icon mode the row's
// rectangle stays in rects while it is hidden, so showing it again can file it in the tree at the
// same place. A row is appended only if it was not hidden before, which keeps it in hiddenRows at
// most once.
void CkuvListView::setRowHidden(int row, bool hide)
{
    KUV_D(CkuvListView);
    // Any row is kept, also one the model does not have (yet). The layout
    // runs again also when the row already is as asked.
    const bool change = hide != d->rowHidden(row);
    if (change && hide)
        d->hiddenRows.append(row);
    else if (change)
        d->hiddenRows.remove(int(std::find(d->hiddenRows.begin(), d->hiddenRows.end(), row) -
                                 d->hiddenRows.begin()));
    if (d->viewMode != IconMode) {
        d->doDelayedItemsLayout();
        return;
    }
    // Icons keep their places: the row only leaves (or rejoins) the tree;
    // the others close the gap only when the view adjusts its layout.
    if (change && hide)
        d->dynamicListView->removeItem(row);
    else if (change)
        d->dynamicListView->insertItem(row);
    // A row hidden when the icons were laid out has no place yet: showing it
    // needs a layout whatever the resize mode.
    const bool placeless = change && !hide && (row >= int(d->rects.size()) || d->rects[row].isEmpty());
    if (d->resizeMode == Adjust || placeless)
        d->doDelayedItemsLayout();
    d->viewportWidget->update();
}

void CkuvListView::setPositionForIndex(const CkuvPoint &position, const CkuvModelIndex &index)
{
    KUV_D(CkuvListView);
    // Only icons that may move can be placed, and only those of the shown column directly under
    // the root. All other calls are ignored without notice.
    if (d->movement == Static || !d->isIndexValid(index) || index.parent() != rootIndex() ||
        index.column() != d->column || d->viewMode != IconMode)
        return;
    // A posted layout has to run before the move, as it would otherwise rebuild the store right
    // after it. It also makes sure that rects covers the row.
    d->executePostedLayout();
    const int row = index.row();
    if (row >= int(d->rects.size()))
        return;
    // visualRect is asked both before and after the move, so that the place left and the place
    // taken are each repainted.
    viewport()->update(visualRect(index));
    const CkuvSize before = d->contents;
    d->dynamicListView->moveItem(row, position);
    viewport()->update(visualRect(index));
    if (d->contents != before)
        updateGeometries();
}

// Gives the item's place in the contents, mirrored for right-to-left views but not scrolled. It
// first runs a posted layout, so even this const call can rebuild the store. Hidden rows, rows
// without a place and indexes of another column or parent give an invalid rectangle.
CkuvRect CkuvListView::rectForIndex(const CkuvModelIndex &index) const
{
    KUV_D(const CkuvListView);
    const_cast<CkuvListViewPrivate *>(d)->executePostedLayout();
    if (!d->isIndexValid(index) || index.parent() != rootIndex() || index.column() != d->column ||
        index.row() >= int(d->rects.size()) || d->rowHidden(index.row()))
        return CkuvRect();
    return d->mirrored(d->rects[index.row()]);
}

CkuvSize CkuvListView::contentsSize() const
{
    return d_func()->contents;
}

void CkuvListView::resizeContents(int width, int height)
{
    // The size holds only until the next layout or an icon move works it out again.
    d_func()->contents = CkuvSize(width, height);
}

// Items are stored by row, so the visual index is the row itself, or -1 under the same conditions
// in which rectForIndex finds nothing.
int CkuvListView::visualIndex(const CkuvModelIndex &index) const
{
    KUV_D(const CkuvListView);
    const_cast<CkuvListViewPrivate *>(d)->executePostedLayout();
    if (!d->isIndexValid(index) || index.parent() != rootIndex() || index.column() != d->column ||
        index.row() >= int(d->rects.size()) || d->rowHidden(index.row()))
        return -1;
    return index.row();
}

CkuvRect CkuvListView::visualRect(const CkuvModelIndex &index) const
{
    KUV_D(const CkuvListView);
    return d->mapToViewport(rectForIndex(index), d->viewMode == ListMode);
}

void CkuvListView::scrollTo(const CkuvModelIndex &index, ScrollHint hint)
{
    KUV_D(CkuvListView);
    if (index.parent() != rootIndex() || index.column() != d->column)
        return;
    // The bars need ranges that fit the present contents before a value is set, or a target past
    // an outdated maximum could not be reached.
    updateGeometries();
    const CkuvRect rect = visualRect(index);
    if (!rect.isValid())
        return;
    if (hint == EnsureVisible && d->viewportWidget->rect().contains(rect)) {
        viewport()->update(rect);
        return;
    }
    // An unwrapped list scrolls along its flow only, while a wrapped one can need both bars. The
    // rectangle was taken before either bar moved, and each bar reads only its own axis of it.
    if (d->flow == TopToBottom || d->wrap)
        d->verticalBar->setValue(d->verticalScrollToValue(index, rect, hint));
    if (d->flow == LeftToRight || d->wrap)
        d->horizontalBar->setValue(d->horizontalScrollToValue(index, rect, hint));
}

CkuvModelIndex CkuvListView::indexAt(const CkuvPoint &point) const
{
    KUV_D(const CkuvListView);
    const CkuvPoint off = d->offset();
    const std::vector<int> rows = d->laidOutSet(CkuvRect(point.x() + off.x(), point.y() + off.y(), 1, 1));
    // The first item found, when it is drawn under the point.
    if (rows.empty())
        return CkuvModelIndex();
    const CkuvModelIndex index = d->model->index(rows.front(), d->column, rootIndex());
    // The lookup counts the spacing after a list row as part of that row. The check against the
    // visual rectangle turns a click into such a gap into a miss.
    return index.isValid() && visualRect(index).contains(point) ? index : CkuvModelIndex();
}

void CkuvListView::reset()
{
    KUV_D(CkuvListView);
    d->clear();
    d->hiddenRows.clear();
    CkuvAbstractItemView::reset();
}

void CkuvListView::setRootIndex(const CkuvModelIndex &index)
{
    KUV_D(CkuvListView);
    // The shown column must exist under the new root.
    d->column = std::max(std::min(d->column, d->model->columnCount(index) - 1), 0);
    // Hidden rows and moved flags are plain row numbers under the old root and would hit unrelated
    // rows under the new one.
    d->hiddenRows.clear();
    d->moved.clear();
    CkuvAbstractItemView::setRootIndex(index);
}

void CkuvListView::doItemsLayout()
{
    KUV_D(CkuvListView);
    if (d->model->columnCount(rootIndex()) < 1) {
        // No column to show: the store is emptied and no row is measured.
        d->batchLayoutTimer.stop();
        d->prepareItemsLayout();
    } else if (d->layoutMode == Batched) {
        // Rows follow batch by batch on zero-interval timer events; until
        // then painting and queries see the rows placed so far.
        d->prepareItemsLayout();
        if (!d->batchLayoutTimer.isActive())
            d->batchLayoutTimer.start(0, this);
    } else {
        d->batchLayoutTimer.stop();
        d->layoutItems();
    }
    CkuvAbstractItemView::doItemsLayout();
}

void CkuvListView::timerEvent(CkuvTimerEvent *e)
{
    KUV_D(CkuvListView);
    if (e->timerId() == d->resizeLayoutTimer.timerId() && d->resizeLayoutTimer.isActive()) {
        // The timer repeats until it is stopped, so it is stopped first and serves one resize. The
        // layout is then posted and run at once instead of waiting for the next event.
        d->resizeLayoutTimer.stop();
        d->doDelayedItemsLayout();
        d->executePostedLayout();
    }
    if (e->timerId() == d->batchLayoutTimer.timerId() && d->batchLayoutTimer.isActive()) {
        // A layout asked for since (rows inserted or removed) starts over.
        d->executePostedLayout();
        // The posted layout may have stopped the timer, when the mode is no longer batched or the
        // model lost its columns. It is therefore tested again before another batch is placed.
        if (d->batchLayoutTimer.isActive() && d->doItemsLayout(d->batchSize)) {
            // The timer has to stop before updateGeometries, which returns without doing anything
            // while batches are running.
            d->batchLayoutTimer.stop();
            updateGeometries();
        }
        d->viewportWidget->update();
    }
    CkuvAbstractItemView::timerEvent(e);
}

void CkuvListView::dataChanged(const CkuvModelIndex &topLeft, const CkuvModelIndex &bottomRight)
{
    KUV_D(CkuvListView);
    // Icons take their new sizes where they stand: the others do not move
    // until the next layout. A list keeps its flow until it is laid out again.
    if (d->viewMode == IconMode && topLeft.isValid() && bottomRight.isValid() && topLeft.column() <= d->column &&
        d->column <= bottomRight.column()) {
        const int first = std::max(topLeft.row(), 0);
        // Clips the range to the rows that have a rectangle: bottom row 12 with 10 placed rows
        // gives 9. With none placed last is -1 and nothing is resized.
        const int last = std::min(bottomRight.row() + 1, int(d->rects.size())) - 1;
        // An icon that shrinks leaves the rest of its former place to paint.
        CkuvRegion before;
        // The old places have to be collected before resizeItems overwrites them. If a layout is
        // already pending this is skipped, as that layout will replace the rectangles anyway.
        if (!d->delayedLayout)
            for (int row : d->shownRows(first, last))
                before += d->mapToViewport(d->mirrored(d->rects[row]), false);
        // resizeItems keeps the tree in step, so hit tests find each icon over its new size at
        // once.
        d->resizeItems(first, last);
        d->viewportWidget->update(before);
    }
    CkuvAbstractItemView::dataChanged(topLeft, bottomRight);
}

void CkuvListView::rowsInserted(const CkuvModelIndex &parent, int start, int end)
{
    KUV_D(CkuvListView);
    if (parent == rootIndex()) {
        // Hidden rows at or after the new ones move down with them.
        for (int &row : d->hiddenRows)
            if (row >= start)
                row += end - start + 1;
    }
    // The layout starts over: icons placed by hand go back into the flow.
    d->clear();
    d->doDelayedItemsLayout();
    CkuvAbstractItemView::rowsInserted(parent, start, end);
}

void CkuvListView::rowsAboutToBeRemoved(const CkuvModelIndex &parent, int start, int end)
{
    KUV_D(CkuvListView);
    CkuvAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
    // Hidden rows among the removed ones go; those after them move up.
    for (int i = d->hiddenRows.size() - 1; parent == rootIndex() && i >= 0; --i) {
        int &row = d->hiddenRows[i];
        if (row >= start && row <= end)
            d->hiddenRows.remove(i);
        else if (row > end)
            row -= end - start + 1;
    }
    d->clear();
    d->doDelayedItemsLayout();
}

void CkuvListView::updateGeometries()
{
    KUV_D(CkuvListView);
    // While batches run the contents are partial: the bars keep their ranges
    // until the last batch, else a bar that comes and goes would resize the
    // viewport and start a wrapped layout over and over.
    if (d->geometryRecursionBlock || d->batchLayoutTimer.isActive())
        return;
    // Setting ranges can show or hide a bar, which changes the viewport and can lead back here.
    // The flag turns such nested calls away until the ranges are set.
    d->geometryRecursionBlock = true;
    const CkuvModelIndex root = rootIndex();
    if (d->model->rowCount(root) < 1 || d->model->columnCount(root) < 1) {
        d->horizontalBar->setRange(0, 0);
        d->verticalBar->setRange(0, 0);
    } else {
        const CkuvSize step = d->itemSize(viewOptions(), d->model->index(0, d->column, root));
        const CkuvSize csize = d->contents;
        CkuvSize vsize = d->viewportWidget->size();
        const CkuvSize most = maximumViewportSize();
        // If the contents fit once both bars are gone, they are measured against that larger size.
        // With 200 pixels at most, 183 beside a bar and contents 195 wide, the range becomes 0 and
        // not 12, so a bar is not kept just because it takes up room.
        if (most.width() >= csize.width() && most.height() >= csize.height())
            vsize = most;
        auto set = [d](CkuvScrollBar *bar, bool perItem, int view, int contents, int itemExtent) {
            if (perItem) {
                // The bar counts rows along the flow, or segments across it.
                const Positions positions{d, d->wrap};
                const int n = positions.count();
                if (n < 2) {
                    bar->setRange(0, 0);
                    return;
                }
                // The last argument is the distance between the last two positions, which the
                // count back from the end takes off first.
                const int pages =
                    d->perItemScrollingPageSteps(view, contents, d->wrap, positions[n - 1] - positions[n - 2]);
                bar->setSingleStep(1);
                bar->setPageStep(pages);
                // The highest value is the first item of the last page. Six rows with three to a
                // page give 0 to 3.
                bar->setRange(0, std::max(0, n - pages));
            } else {
                // The step is the first row's extent plus the spacing, and at least 1, so that the
                // arrows still move the view when that row measures nothing.
                bar->setSingleStep(std::max(1, itemExtent + d->spacing));
                bar->setPageStep(view);
                bar->setRange(0, std::max(0, contents - view));
            }
        };
        set(d->horizontalBar, d->horizontalPerItem(), vsize.width(), csize.width(), step.width());
        set(d->verticalBar, d->verticalPerItem(), vsize.height(), csize.height(), step.height());
    }
    d->geometryRecursionBlock = false;
    CkuvAbstractItemView::updateGeometries();
    if (d->movement == Static && !d->wrap) {
        // A bar that is always off leaves the contents at the viewport's size.
        d->layoutChildren();
        if (d->flow == TopToBottom && horizontalScrollBarPolicy() == KUV::ScrollBarAlwaysOff) {
            d->contents = CkuvSize(d->viewportWidget->width(), d->contents.height());
            d->horizontalBar->setRange(0, 0);
        } else if (d->flow == LeftToRight && verticalScrollBarPolicy() == KUV::ScrollBarAlwaysOff) {
            d->contents = CkuvSize(d->contents.width(), d->viewportWidget->height());
            d->verticalBar->setRange(0, 0);
        }
    }
}

void CkuvListView::scrollContentsBy(int dx, int dy)
{
    KUV_D(CkuvListView);
    // A bar counting rows or segments moved by items: the contents move by
    // the pixels between the old and the new position.
    if (d->horizontalPerItem())
        dx = d->itemStepsToPixels(d->horizontalBar->value(), dx);
    if (d->verticalPerItem())
        dy = d->itemStepsToPixels(d->verticalBar->value(), dy);
    const bool rtl = d->rightToLeft();
    if (d->viewMode == IconMode && d->state == DragSelectingState)
        d->scrollElasticBandBy(rtl ? -dx : dx, dy);
    if (rtl)
        dx = -dx;
    // Repaints already asked for are made where the contents were.
    d->scrollDelayOffset = CkuvPoint(-dx, -dy);
    d->updateTimer.stop();
    d->viewportWidget->update(d->updateRegion);
    d->updateRegion = CkuvRegion();
    d->scrollDelayOffset = CkuvPoint(0, 0);
    d->viewportWidget->scroll(dx, dy);
    // A selecting drag goes on over the contents now under the pointer.
    if (d->state == DragSelectingState && d->dragPosition.x() >= 0)
        d->updateDragSelection();
}

void CkuvListView::mouseMoveEvent(CkuvMouseEvent *e)
{
    KUV_D(CkuvListView);
    // The base class runs first, since the band is drawn from the state and drag position, and
    // those have to belong to this event.
    CkuvAbstractItemView::mouseMoveEvent(e);
    if (d->state == DragSelectingState && d->showElasticBand && d->selectionMode > SingleSelection &&
        (e->buttons() & 1))
        d->updateElasticBand();
}

void CkuvListView::mouseReleaseEvent(CkuvMouseEvent *e)
{
    KUV_D(CkuvListView);
    CkuvAbstractItemView::mouseReleaseEvent(e);
    // This is reset only after the base class has handled the release, so that its handling still
    // sees where the drag ended.
    d->dragPosition = CkuvPoint(-1, -1);
    if (d->showElasticBand && d->elasticBand.isValid()) {
        const CkuvPoint off = d->offset();
        viewport()->update(d->elasticBand.translated(-off.x(), -off.y()));
        // An invalid band means that none is shown. The next drag then repaints only its own area
        // and does not join it with this one.
        d->elasticBand = CkuvRect();
    }
}

void CkuvListView::resizeEvent(CkuvResizeEvent *e)
{
    KUV_D(CkuvListView);
    CkuvAbstractItemView::resizeEvent(e);
    const bool wanted =
        (d->viewMode == ListMode && d->wrapItemText) || (d->state == NoState && d->resizeMode == Adjust);
    // A running timer is not started again, so dragging an edge leads to at most one layout per
    // interval. With a layout already posted no timer is needed.
    if (!wanted || d->delayedLayout || d->resizeLayoutTimer.isActive())
        return;
    // Only a change along the flow moves items; a drag of the window edge
    // lays them out once it pauses.
    const bool ltr = d->flow == LeftToRight;
    const int now = ltr ? e->size().width() : e->size().height();
    const int before = ltr ? e->oldSize().width() : e->oldSize().height();
    if (now != before)
        d->resizeLayoutTimer.start(100, this);
}

int CkuvListView::horizontalOffset() const
{
    KUV_D(const CkuvListView);
    const int v = d->horizontalBar->value();
    const int most = d->horizontalBar->maximum();
    const bool rtl = d->rightToLeft();
    if (d->horizontalPerItem()) {
        const Positions positions{d, d->wrap};
        if (positions.count() > 0) {
            // In a right-to-left view bar value 0 shows the right end, so the offset is measured
            // back from the position at the maximum. With positions 0, 20, 40, 60, maximum 3 and
            // value 1 it is 60 minus 20, or 40.
            const int position = positions[positions.clamp(v)];
            return rtl ? positions[positions.clamp(most)] - position : position;
        }
    }
    return rtl ? most - v : v;
}

int CkuvListView::verticalOffset() const
{
    KUV_D(const CkuvListView);
    const int v = d->verticalBar->value();
    if (!d->verticalPerItem())
        return v;
    // Rows start spacing below the top: a row scrolled to the top keeps that
    // gap above it.
    const Positions positions{d, d->wrap};
    if (v < 0 || v >= positions.count())
        return 0;
    // With spacing 5 the first row starts at 5, so value 0 gives offset 0 and the gap stays
    // visible. Segment positions are used as they are, so a wrapped view at value 0 starts right
    // at the first segment.
    return d->wrap ? positions[v] : positions[v] - d->spacing;
}

bool CkuvListView::isIndexHidden(const CkuvModelIndex &index) const
{
    KUV_D(const CkuvListView);
    return d->rowHidden(index.row()) && index.parent() == rootIndex() && index.column() == d->column;
}

void CkuvListView::paintEvent(CkuvPaintEvent *e)
{
    KUV_D(CkuvListView);
    if (!d->itemDelegate.data())
        return;
    d->executePostedLayout();
    CkuvPainter painter(d->viewportWidget);
    // Only the rows that meet the exposed rectangle are fetched, in rising order, which the
    // alternating colours below depend on.
    const std::vector<int> rows = d->intersectingSet(d->contentsArea(e->rect()));
    const CkuvStyleOptionViewItemV4 base = viewOptions();
    CkuvItemSelectionModel *sm = d->selectionModel.data();
    const CkuvModelIndex current = currentIndex();
    const CkuvModelIndex root = rootIndex();
    const bool focus = (hasFocus() || d->viewportWidget->hasFocus()) && current.isValid();
    const bool enabled = base.state & CkuvStyleOption::StateEnabled;
    const bool anyHidden = !d->hiddenRows.isEmpty();
    bool alternateBase = false;
    // No row follows -2, so the first row painted takes the branch that works out its colour from
    // its number, wherever the repaint begins.
    int previousRow = -2;
    for (int row : rows) {
        const CkuvModelIndex index = d->model->index(row, d->column, root);
        KUV_VIEW_ASSERT(index.isValid(), "(*it).isValid()", "views/kuvlistview", 509);
        // Each row starts from a fresh copy of the base options, so state bits and palette group
        // set for one item do not carry over to the next.
        CkuvStyleOptionViewItemV4 option = base;
        option.rect = d->mapToViewport(d->mirrored(d->rects[row]), d->viewMode == ListMode);
        option.index = index;
        if (sm && sm->isSelected(index))
            option.state |= CkuvStyleOption::StateSelected;
        if (enabled) {
            if (!(d->model->flags(index) & KUV::ItemIsEnabled)) {
                option.state &= ~CkuvStyleOption::StateEnabled;
                option.palette.setCurrentColorGroup(CkuvPalette::Disabled);
            } else {
                option.palette.setCurrentColorGroup(CkuvPalette::Active);
            }
        }
        if (focus && index == current) {
            option.state |= CkuvStyleOption::StateHasFocus;
            if (d->state == EditingState)
                option.state |= ListStateEditing;
        }
        if (d->alternatingColors) {
            // The colours alternate over the rows shown: hidden rows do not count.
            if (row != previousRow + 1) {
                // Say row 1 is hidden and the repaint starts at row 4. Rows 0, 2 and 3 each flip
                // the colour, so row 4 gets the alternate one, as the fourth row shown should.
                // With no hidden rows the lowest bit of the row number gives the same without a
                // loop.
                if (anyHidden) {
                    for (int r = std::max(previousRow + 1, 0); r < row; ++r)
                        if (!d->rowHidden(r))
                            alternateBase = !alternateBase;
                } else {
                    alternateBase = row & 1;
                }
            }
            if (alternateBase)
                option.features |= ListFeatureAlternate;
            else
                option.features &= ~ListFeatureAlternate;
            CkuvStyleOptionViewItemV4 panel = option;
            // The background panel is drawn without the selected state, while the delegate below
            // still gets it and can draw the highlight itself.
            panel.state &= ~CkuvStyleOption::StateSelected;
            style()->drawPrimitive(CkuvBaseStyle::PrimitiveElement(19), &panel, &painter, this);
            alternateBase = !alternateBase;
            previousRow = row;
        }
        if (CkuvAbstractItemDelegate *delegate = d->delegateForIndex(index))
            delegate->paint(&painter, option, index);
    }
}

// Arrow keys look for the next item by geometry and not by row number, which works the same for
// lists, wrapped columns and icons placed freely. A rectangle the size of the item, or of the grid
// cell, is pushed in the key's direction until it meets an enabled item. If there is none, the
// current item stays.
CkuvModelIndex CkuvListView::moveCursor(CursorAction action, CkuvFlags<KUV::KeyboardModifier>)
{
    KUV_D(CkuvListView);
    d->executePostedLayout();
    const CkuvModelIndex root = rootIndex();
    const CkuvModelIndex current = currentIndex();
    const int rows = d->model->rowCount(root);
    if (!current.isValid()) {
        for (int row = 0; row < rows; ++row)
            if (!d->rowHidden(row) && d->enabledRow(row))
                return d->model->index(row, d->column, root);
        return CkuvModelIndex();
    }
    const CkuvRect initial = rectForIndex(current);
    // The current item has no rectangle, for example because its row is hidden, so there is
    // nowhere to start from and the cursor goes to row 0.
    if (!initial.isValid())
        return d->model->index(0, d->column, root);
    CkuvRect r = initial;
    if (d->gridSize.isValid())
        r.setSize(d->gridSize);
    const CkuvSize contents = d->contents;
    // Steps r away from the current item, a rectangle at a time, until it
    // meets enabled items; the nearest of them is the answer.
    auto search = [&](int dx, int dy) -> CkuvModelIndex {
        for (;;) {
            // The rectangle moves by its own size, so the steps leave no gap that an item could
            // fall through. An empty one would never get anywhere, and the test for it below ends
            // the loop.
            r.translate(dx * r.width(), dy * r.height());
            if ((dx < 0 && r.right() <= 0) || (dx > 0 && r.left() >= contents.width()) ||
                (dy < 0 && r.bottom() <= 0) || (dy > 0 && r.top() >= contents.height()) || r.isEmpty())
                return current; // nothing further that way
            if (r.left() < 0)
                r.setLeft(0);
            if (r.top() < 0)
                r.setTop(0);
            if (r.right() >= contents.width())
                r.setRight(contents.width());
            if (r.bottom() >= contents.height())
                r.setBottom(contents.height());
            // r is in shown coordinates, so it is mirrored into the store's. closestIndex mirrors
            // the candidates back before it compares them with initial.
            std::vector<int> found = d->intersectingSet(d->mirrored(r));
            d->removeCurrentAndDisabled(&found, current.row());
            if (!found.empty())
                return d->closestIndex(initial, found);
        }
    };
    const int page = d->viewportWidget->height();
    switch (action) {
    case MoveLeft: return search(-1, 0);
    case MoveRight: return search(1, 0);
    case MoveUp:
    case MovePrevious: return search(0, -1);
    case MoveDown:
    case MoveNext: return search(0, 1);
    case MovePageUp:
        // The search adds one more step of the item's height, so the whole move is a page less one
        // row. With rows 20 high and a page of 200, the rectangle goes up 160 here and 20 in the
        // search.
        r.translate(0, 2 * r.height() - page);
        // Near the top the rectangle is placed one height down, so that the first step of the
        // search lands on the first row instead of leaving the contents.
        if (r.top() < r.height())
            r.moveTop(r.height());
        return search(0, -1);
    case MovePageDown:
        r.translate(0, page - 2 * r.height());
        // Placed two heights above the end, the rectangle reaches the last row with the search's
        // first step. For contents 400 high and rows of 20 it starts at 361 and steps to 381,
        // which meets the row from 380 to 399.
        if (r.bottom() > contents.height() - r.height())
            r.moveTop(contents.height() - r.height() - r.height() + 1);
        return search(0, 1);
    case MoveHome: return d->model->index(0, d->column, root);
    // During batches this is the last row placed so far and not the model's last, because the
    // later ones have no rectangle yet.
    case MoveEnd: return d->model->index(d->batchStartRow - 1, d->column, root);
    }
    return current;
}

CkuvItemSelection CkuvListViewPrivate::selection(const CkuvRect &rect) const
{
    // Consecutive rows found go into one range.
    CkuvItemSelection out;
    const std::vector<int> rows = laidOutSet(rect);
    const CkuvModelIndex r = root.index();
    int tl = -1, br = -1;
    auto close = [&]() {
        if (tl >= 0)
            out.append(CkuvItemSelectionRange(model->index(tl, column, r), model->index(br, column, r)));
    };
    // Hidden rows are not in the list, so they split a range. With row 4 hidden, rows 2, 3 and 5
    // give one range from 2 to 3 and another for 5.
    for (int row : rows) {
        if (tl >= 0 && row == tl - 1) {
            tl = row;
        } else if (tl >= 0 && row == br + 1) {
            br = row;
        } else {
            close();
            tl = br = row;
        }
    }
    // The loop closes a range only when the next one begins, so the last one is closed here. With
    // no rows tl is still -1 and nothing is appended.
    close();
    return out;
}

// Turns a viewport rectangle into a selection and applies the command once at the end. A single
// pixel selects the item under it, a drag selects what the rectangle touches, and otherwise the
// two corners name two items to select between. If no enabled item is hit, the empty selection is
// still passed on, so a command that clears takes effect.
void CkuvListView::setSelection(const CkuvRect &rect, CkuvFlags<CkuvItemSelectionModel::SelectionFlag> command)
{
    KUV_D(CkuvListView);
    CkuvItemSelectionModel *sm = d->selectionModel.data();
    if (!sm)
        return;
    const CkuvSize cs = d->contents;
    // A rectangle wholly outside a wrapped view returns before the select call, so in this case
    // even a clearing command leaves the selection as it was.
    if (d->wrap && !rect.intersects(CkuvRect(0, 0, std::max(cs.width(), d->viewportWidget->width()),
                                             std::max(cs.height(), d->viewportWidget->height()))))
        return;
    const CkuvPoint off = d->offset();
    const CkuvModelIndex root = rootIndex();
    // The item reported last at a viewport point: the one drawn on top.
    auto lastAt = [&](const CkuvPoint &p) {
        const std::vector<int> rows = d->laidOutSet(CkuvRect(p.x() + off.x(), p.y() + off.y(), 1, 1));
        return rows.empty() ? CkuvModelIndex() : d->model->index(rows.back(), d->column, root);
    };
    auto enabled = [&](const CkuvModelIndex &i) { return i.isValid() && (d->model->flags(i) & KUV::ItemIsEnabled); };
    CkuvItemSelection sel;
    if (rect.left() == rect.right() && rect.top() == rect.bottom()) {
        const CkuvModelIndex i = lastAt(rect.topLeft());
        if (enabled(i))
            sel.append(CkuvItemSelectionRange(i, i));
    } else if (d->state == DragSelectingState) {
        sel = d->selection(rect.translated(off.x(), off.y()));
    } else {
        // Extending from one item to another: every item between the two
        // along the flow.
        const CkuvModelIndex tl = lastAt(rect.topLeft()), br = lastAt(rect.bottomRight());
        if (enabled(tl) && enabled(br)) {
            CkuvRect first = rectForIndex(tl), last = rectForIndex(br), middle;
            const bool rtl = d->rightToLeft();
            auto cx = [](const CkuvRect &r) { return (r.left() + r.right()) / 2; };
            auto cy = [](const CkuvRect &r) { return (r.top() + r.bottom()) / 2; };
            if (d->flow == TopToBottom) {
                // After the swap first is the column further left, whichever item the user started
                // from. The branches below rely on that order.
                if (cx(last) < cx(first))
                    std::swap(first, last);
                // In one column the upper item is stretched down to just above the lower one.
                // Items from 0 to 19 and 60 to 79 make the upper one reach 59, so both rectangles
                // together cover the column between them.
                if (first.left() == last.left()) {
                    if (first.bottom() < last.top())
                        first.setBottom(last.top() - 1);
                    else
                        last.setBottom(first.top() - 1);
                } else {
                    // The flow goes down one column and on at the top of the next. Going left to
                    // right, the left item's column is taken to its bottom and the right item's
                    // from its top. In a right-to-left view the right column comes first, so the
                    // two are exchanged.
                    if (rtl) {
                        first.setTop(0);
                        last.setBottom(cs.height());
                    } else {
                        first.setBottom(cs.height());
                        last.setTop(0);
                    }
                    // Covers the columns lying wholly between the two. For neighbouring columns
                    // little or nothing is left between the edges.
                    middle = CkuvRect(CkuvPoint(first.right() + 1, 0), CkuvPoint(last.left() - 1, cs.height()));
                }
            } else {
                if (cy(last) < cy(first))
                    std::swap(first, last);
                // The same idea for rows of items: the upper row is taken to its end and the lower
                // one from its beginning, with both ends exchanged in a right-to-left view. On one
                // row only the stretch between the two items is added.
                if (first.top() != last.top()) {
                    if (rtl) {
                        first.setLeft(0);
                        last.setRight(cs.width());
                    } else {
                        first.setRight(cs.width());
                        last.setLeft(0);
                    }
                } else if (first.left() > last.right()) {
                    if (rtl)
                        last.setLeft(first.right());
                    else
                        last.setRight(first.left());
                } else {
                    if (rtl)
                        first.setLeft(last.right());
                    else
                        first.setRight(last.left());
                }
                // Only rows of items lying between the two need this rectangle. Otherwise middle
                // stays empty, and selection finds nothing for an empty area.
                if (first.bottom() < last.top())
                    middle = CkuvRect(CkuvPoint(std::min(first.left(), last.left()), first.bottom() + 1),
                                      CkuvPoint(std::max(first.right(), last.right()), last.top() - 1));
            }
            sel = d->selection(first);
            // The three areas can touch the same items. Merging with Select joins them without
            // selecting a shared item twice.
            sel.merge(d->selection(middle), CkuvItemSelectionModel::Select);
            sel.merge(d->selection(last), CkuvItemSelectionModel::Select);
        }
    }
    sm->select(sel, command);
}

CkuvRegion CkuvListView::visualRegionForSelection(const CkuvItemSelection &selection) const
{
    KUV_D(const CkuvListView);
    CkuvRegion region;
    for (const CkuvItemSelectionRange &r : selection) {
        if (!r.isValid())
            continue;
        if (d->viewMode == ListMode && !d->wrap) {
            // Unwrapped list rows follow one another: one rectangle from the
            // first shown row of the range to its last.
            int t = r.top(), b = r.bottom();
            while (t <= b && d->rowHidden(t))
                ++t;
            while (b >= t && d->rowHidden(b))
                --b;
            const CkuvRect first = visualRect(d->model->index(t, d->column, rootIndex()));
            const CkuvRect last = visualRect(d->model->index(b, d->column, rootIndex()));
            if (t <= b && first.isValid() && last.isValid())
                region += CkuvRect(first.topLeft(), last.bottomRight()).normalized();
            continue;
        }
        // Wrapped rows and icons are scattered, so each row of the range adds its own rectangle.
        // The cost grows with the range and not with what is on screen.
        for (int row = r.top(); row <= r.bottom(); ++row)
            region += visualRect(d->model->index(row, d->column, r.parent()));
    }
    return region;
}

CkuvModelIndexList CkuvListView::selectedIndexes() const
{
    KUV_D(const CkuvListView);
    CkuvModelIndexList out;
    if (!d->selectionModel.data())
        return out;
    // The selection model may hold other columns, other parents and hidden rows. They stay
    // selected there and are only left out of this list.
    for (const CkuvModelIndex &i : d->selectionModel->selectedIndexes())
        if (i.column() == d->column && i.parent() == rootIndex() && !isIndexHidden(i))
            out.append(i);
    return out;
}

CkuvStyleOptionViewItemV4 CkuvListView::viewOptions() const
{
    KUV_D(const CkuvListView);
    CkuvStyleOptionViewItemV4 option = CkuvAbstractItemView::viewOptions();
    const bool icon = d->viewMode == IconMode;
    // A size set on the view is kept. Only without one does the style supply a square size for the
    // current mode.
    if (!d->iconSize.isValid()) {
        const CkuvBaseStyle::PixelMetric metric =
            icon ? CkuvBaseStyle::MetricIconViewIconSize : CkuvBaseStyle::MetricListViewIconSize;
        const int m = style()->pixelMetric(metric, nullptr, this);
        option.decorationSize = CkuvSize(m, m);
    }
    if (icon) {
        option.showDecorationSelected = false;
        option.decorationPosition = 2; // above the text
        option.displayAlignment = KUV::AlignHCenter | KUV::AlignVCenter;
    } else {
        option.decorationPosition = 0; // left of the text
    }
    return option;
}

// Reads or writes a property by name. Writes go through the public setters, so they record the
// program's choice and post layouts just as a direct call would. A name not listed here, or a call
// without a name or arguments, goes to the base class.
bool CkuvListView::kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv)
{
    KUV_D(CkuvListView);
    if (name && argv) {
        const std::string n = name;
        if (n == "movement")
            return kuvIntProperty(call, argv, d->movement, [this](int v) { setMovement(Movement(v)); }, "Movement");
        if (n == "flow")
            return kuvIntProperty(call, argv, d->flow, [this](int v) { setFlow(Flow(v)); }, "Flow");
        if (n == "isWrapping")
            return kuvBoolProperty(call, argv, d->wrap, [this](bool v) { setWrapping(v); });
        if (n == "resizeMode")
            return kuvIntProperty(call, argv, d->resizeMode,
                                  [this](int v) { setResizeMode(ResizeMode(v)); }, "ResizeMode");
        if (n == "layoutMode")
            return kuvIntProperty(call, argv, d->layoutMode,
                                  [this](int v) { setLayoutMode(LayoutMode(v)); }, "LayoutMode");
        if (n == "spacing")
            return kuvIntProperty(call, argv, d->spacing, [this](int v) { setSpacing(v); });
        if (n == "batchSize")
            return kuvIntProperty(call, argv, d->batchSize, [this](int v) { setBatchSize(v); });
        if (n == "viewMode")
            return kuvIntProperty(call, argv, d->viewMode, [this](int v) { setViewMode(ViewMode(v)); }, "ViewMode");
        if (n == "modelColumn")
            return kuvIntProperty(call, argv, d->column, [this](int v) { setModelColumn(v); });
        if (n == "uniformItemSizes")
            return kuvBoolProperty(call, argv, d->uniformItemSizes, [this](bool v) { setUniformItemSizes(v); });
        if (n == "wordWrap")
            return kuvBoolProperty(call, argv, d->wrapItemText, [this](bool v) { setWordWrap(v); });
        if (n == "gridSize")
            return kuvValueProperty<CkuvSize>(call, argv, d->gridSize,
                                              [this](CkuvSize v) { setGridSize(v); }, "CkuvSize");
        if (n == "selectionRectVisible")
            return kuvBoolProperty(call, argv, d->showElasticBand, [this](bool v) { setSelectionRectVisible(v); });
    }
    return CkuvAbstractItemView::kuv_metacall(call, name, argv);
}

} // namespace Zarvik
