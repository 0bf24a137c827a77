#pragma once

#include "kernel/tools/kuvbsptree.h"
#include "window/views/kuvabstractitemview_p.h"
#include "window/views/kuvlistview.h"

#include <algorithm>
#include <vector>

namespace Zarvik {

class CkuvListViewPrivate;

// One item's place in the layout. Sizes are 16-bit: larger ones are cut.
struct CkuvListViewItem {
    int x = -1;
    int y = -1;
    kint16 w = 0;
    kint16 h = 0;
    int indexHint = -1; // the row the item was last known at
    kuint16 visited = 0xFFFF; // mark of the last query that reported it
    CkuvRect rect() const { return CkuvRect(x, y, w, h); }
    bool isValid() const { return indexHint >= 0 && x >= 0 && y >= 0; }
    bool operator==(const CkuvListViewItem &o) const
    {
        return x == o.x && y == o.y && w == o.w && h == o.h && indexHint == o.indexHint;
    }
};

// What one batch of the layout works on.
struct CkuvListViewLayoutInfo {
    CkuvRect bounds;
    CkuvSize grid;
    int spacing = 0;
    int first = 0;
    int last = -1; // inclusive
    bool wrap = false;
    int flow = 0;
    int max = -1; // the model's last row
};

// The layout engines of the two view modes. Both keep their rows in the
// view's per-row store; they differ in how a batch places the rows and how
// an item is found again.
class KUV_EXPORT CkuvStaticListViewBase {
public:
    CkuvStaticListViewBase(CkuvListViewPrivate *d, CkuvListView *view) : dd(d), qq(view) {}
    void clear();
    // Places rows info.first..info.last; true once row max is placed.
    bool doBatchedItemLayout(const CkuvListViewLayoutInfo &info, int max);
    CkuvListViewItem indexToListViewItem(const CkuvModelIndex &index) const;
    int itemIndex(const CkuvListViewItem &item) const { return item.indexHint; }

    CkuvListViewPrivate *dd;
    CkuvListView *qq;
};

class KUV_EXPORT CkuvDynamicListViewBase {
public:
    CkuvDynamicListViewBase(CkuvListViewPrivate *d, CkuvListView *view) : dd(d), qq(view) {}
    void clear();
    bool doBatchedItemLayout(const CkuvListViewLayoutInfo &info, int max);
    CkuvListViewItem indexToListViewItem(const CkuvModelIndex &index) const;
    // The row of the stored item equal to item, searched outward from its
    // hint (which is then updated); -1 when there is none.
    int itemIndex(const CkuvListViewItem &item) const;
    void insertItem(int row);
    void removeItem(int row);
    void moveItem(int row, const CkuvPoint &point);

    CkuvListViewPrivate *dd;
    CkuvListView *qq;
};

class KUV_EXPORT CkuvListViewPrivate : public CkuvAbstractItemViewPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvListView)

    ~CkuvListViewPrivate() override;

    // Icons and a rubber band may select empty space too.
    // A press selects the item reported last at the point: the topmost.
    CkuvRect pressRect(const CkuvModelIndex &, const CkuvPoint &pos) const override
    {
        return CkuvRect(pos, CkuvSize(1, 1));
    }
    bool selectionAllowed(const CkuvModelIndex &index) const override
    {
        return viewMode == CkuvListView::IconMode || showElasticBand || index.isValid();
    }
    CkuvSize itemSize(const CkuvStyleOptionViewItemV4 &option, const CkuvModelIndex &index) const;
    // Lays out every row at once.
    void layoutItems();
    // Starts a layout from row 0: forgets the rows laid out so far.
    void prepareItemsLayout();
    // Lays out the next delta rows; true once the last row is placed.
    bool doItemsLayout(int delta);
    // Places the rows of one batch (the active engine's layout).
    bool layoutBatch(const CkuvListViewLayoutInfo &info);
    // Forgets the layout and the shared item size.
    void clear();
    // The item of an index in the active engine; the invalid item for an
    // invalid or hidden index.
    CkuvListViewItem indexToListViewItem(const CkuvModelIndex &index) const;
    CkuvListViewItem itemForRow(int row) const;
    int itemIndex(const CkuvListViewItem &item) const;
    void initBspTree(const CkuvSize &size);
    // A laid-out icon row enters or leaves the tree's leaves; its rectangle stays.
    void insertItem(int row);
    void removeItem(int row);
    // Puts an icon at point for good: it keeps that place over relayouts.
    void moveItem(int row, const CkuvPoint &point);
    CkuvPoint snapToGrid(const CkuvPoint &point) const
    {
        return CkuvPoint(point.x() - point.x() % gridSize.width(), point.y() - point.y() % gridSize.height());
    }
    // Rows first..last take their items' sizes again where they stand.
    void resizeItems(int first, int last);
    // The union of the rows' rectangles, and of the given indexes' items.
    void updateContentsSize();
    CkuvRect itemsRect(const CkuvModelIndexList &indexes) const;
    // Paints the items of indexes at their contents places (for dragged items).
    void drawItems(CkuvPainter *painter, const CkuvModelIndexList &indexes) const;
    // Rows whose rectangles meet area (contents coordinates), in row order;
    // their indexes are left in intersectVector.
    std::vector<int> intersectingSet(const CkuvRect &area, bool doLayout = false) const;
    // The same after any posted layout, for an area not yet mirrored.
    std::vector<int> laidOutSet(const CkuvRect &area) const;
    std::vector<int> intersectingRows(const CkuvRect &area) const;
    // The contents area a viewport rectangle shows, as the item search
    // takes it (an unwrapped list's rows span it across the flow).
    CkuvRect contentsArea(const CkuvRect &viewportRect) const;
    // The rows of first..last that the viewport shows, found by the item
    // search: a change of many rows costs what the viewport shows.
    std::vector<int> shownRows(int first, int last) const;
    CkuvRegion changedRegion(const CkuvModelIndex &topLeft, const CkuvModelIndex &bottomRight) const override;
    bool rowHidden(int row) const
    {
        return row >= 0 && std::find(hiddenRows.begin(), hiddenRows.end(), row) != hiddenRows.end();
    }
    int clampRow(int row) const { return std::max(0, std::min(row, int(rects.size()) - 1)); }
    CkuvPoint offset() const;
    // Which bars count items (rows or segments) instead of pixels.
    bool horizontalPerItem() const
    {
        return viewMode == CkuvListView::ListMode && horizontalScrollMode == CkuvAbstractItemView::ScrollPerItem &&
               (wrap ? flow == CkuvListView::TopToBottom : flow == CkuvListView::LeftToRight);
    }
    bool verticalPerItem() const
    {
        return viewMode == CkuvListView::ListMode && verticalScrollMode == CkuvAbstractItemView::ScrollPerItem &&
               (wrap ? flow == CkuvListView::LeftToRight : flow == CkuvListView::TopToBottom);
    }
    // The flow coordinate of every row, hidden rows included.
    std::vector<int> flowPositions() const;
    // Where each segment starts across the flow, and where the last ends.
    std::vector<int> segmentBounds() const;
    int perItemScrollingPageSteps(int length, int bounds, bool wrapped, int lastStep) const;
    int perItemScrollToValue(int row, int scrollValue, int length, int hint, int orientation, int extent) const;
    int perItemValue(int row, int scrollValue, int length, bool before, bool after, int hint, int orientation,
                     int extent) const;
    int verticalPerItemValue(int row, int scrollValue, int length, bool above, bool below, int hint, int extent) const
    {
        return perItemValue(row, scrollValue, length, above, below, hint, KUV::Vertical, extent);
    }
    int horizontalPerItemValue(int row, int scrollValue, int length, bool leftOf, bool rightOf, int hint,
                               int extent) const
    {
        return perItemValue(row, scrollValue, length, leftOf, rightOf, hint, KUV::Horizontal, extent);
    }
    int verticalScrollToValue(const CkuvModelIndex &index, const CkuvRect &rect, int hint) const;
    int horizontalScrollToValue(const CkuvModelIndex &index, const CkuvRect &rect, int hint) const;
    bool rightToLeft() const { return mm_func()->layoutDirection() == 1; }
    // A contents rectangle mirrored for a right-to-left layout (the same
    // rectangle otherwise).
    CkuvRect mirrored(const CkuvRect &r) const;
    // A contents rectangle in viewport coordinates; greedy (list mode) lets
    // an unwrapped row span the view across the flow.
    CkuvRect mapToViewport(const CkuvRect &rect, bool greedy) const;
    // The rows met by a contents rectangle, consecutive ones in one range.
    CkuvItemSelection selection(const CkuvRect &rect) const;
    CkuvModelIndex closestIndex(const CkuvRect &target, const std::vector<int> &candidates) const;
    void removeCurrentAndDisabled(std::vector<int> *rows, int current) const;
    bool enabledRow(int row) const;
    // The rubber band follows the pointer from the pressed point.
    void updateElasticBand();
    // The band after the contents moved by (dx, dy) on screen.
    void scrollElasticBandBy(int dx, int dy);
    // A bar's move of steps items from value (its new value) in pixels.
    int itemStepsToPixels(int value, int steps) const;
    void rowsRemoved(const CkuvModelIndex &parent, int start, int end) override;
    void modelLayoutChanged() override { doDelayedItemsLayout(); }
    void columnsChanged() override { doDelayedItemsLayout(); }

    int flow = CkuvListView::TopToBottom;
    bool wrap = false;
    int movement = CkuvListView::Static;
    int resizeMode = CkuvListView::Fixed;
    int layoutMode = CkuvListView::SinglePass;
    int spacing = 0;
    // The gap a layout puts around items: none on a grid, whose cells set
    // the pitch.
    int layoutSpacing() const { return gridSize.isValid() ? 0 : spacing; }
    int batchSize = 100;
    CkuvSize gridSize{-1, -1};
    int viewMode = CkuvListView::ListMode;
    int column = 0;
    bool uniformItemSizes = false;
    // Properties the program set itself: a view mode change keeps them.
    enum { WrapProperty = 1, SpacingProperty = 2, GridSizeProperty = 4, FlowProperty = 8, MovementProperty = 16,
           ResizeModeProperty = 32, SelectionRectProperty = 64 };
    int modeProperties = 0;
    bool showElasticBand = false;
    CkuvRect elasticBand; // contents coordinates; null while there is none
    CkuvStaticListViewBase *staticListView = nullptr; // list mode's engine
    CkuvDynamicListViewBase *dynamicListView = nullptr; // icon mode's engine
    CkuvVector<int> hiddenRows; // in the order they were hidden
    mutable CkuvVector<CkuvModelIndex> intersectVector; // the last query's answer
    // Each row's rectangle in contents coordinates; hidden rows are empty.
    std::vector<CkuvRect> rects;
    std::vector<bool> moved;
    // List mode with wrapping: the first row of each segment and where it
    // starts across the flow.
    std::vector<int> segmentStartRows;
    std::vector<int> segmentPositions;
    // List mode: the flow coordinate each finished segment reached.
    std::vector<int> segmentExtents;
    CkuvSize contents{0, 0};
    CkuvRect layoutBounds; // where the layout places items, from prepareItemsLayout
    CkuvBspTree tree;
    mutable std::vector<unsigned> visited; // per row: the query that last found it
    mutable unsigned queryMark = 0;
    bool geometryRecursionBlock = false;
    // Batched layout: rows below batchStartRow are in rects; the rest wait
    // for the next batch. The fields after it carry the flow between batches.
    CkuvBasicTimer batchLayoutTimer;
    CkuvBasicTimer resizeLayoutTimer; // a relayout after the view's flow extent changed
    int batchStartRow = 0;
    bool layoutComplete = false;
    long long batchFlowPos = 0, batchSegPos = 0, batchMaxFlow = 0, batchMaxSeg = 0;
    int batchDeltaSeg = 0;
    mutable CkuvSize cachedItemSize{-1, -1}; // the shared size with uniformItemSizes, until the next layout
    std::vector<CkuvRect> previousRects; // moved icons keep their place
};

} // namespace Zarvik
