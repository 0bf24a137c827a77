#pragma once

#include "kernel/tools/kuvbsptree.h"
#include "window/views/kuvabstractitemview_p.h"
#include "window/views/kuvlistview.h"

#include <vector>

namespace Zarvik {

class KUV_EXPORT CkuvListViewPrivate : public CkuvAbstractItemViewPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvListView)

    ~CkuvListViewPrivate() override;

    bool selectionAllowed(const CkuvModelIndex &index) const override
    {
        return index.isValid() && index.column() == column;
    }
    CkuvSize itemSize(const CkuvStyleOptionViewItemV4 &option, const CkuvModelIndex &index) const;
    // Lays out every row at once.
    void layoutItems();
    // Starts a layout from row 0: forgets the rows laid out so far.
    void prepareItemsLayout();
    // Lays out the next delta rows; true once the last row is placed.
    bool doItemsLayout(int delta);
    void initBspTree(const CkuvSize &size);
    // Rows whose rectangles meet area (contents coordinates), in row order.
    std::vector<int> intersectingSet(const CkuvRect &area) const;
    bool rowHidden(int row) const { return row >= 0 && row < int(hidden.size()) && hidden[row]; }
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
    int verticalScrollToValue(const CkuvModelIndex &index, const CkuvRect &rect, int hint) const;
    int horizontalScrollToValue(const CkuvModelIndex &index, const CkuvRect &rect, int hint) const;
    bool rightToLeft() const { return mm_func()->layoutDirection() == 1; }
    // A contents rectangle mirrored for a right-to-left layout (the same
    // rectangle otherwise).
    CkuvRect mirrored(const CkuvRect &r) const;
    // An unwrapped top-to-bottom row across the whole width, in viewport
    // coordinates.
    CkuvRect fullWidth(const CkuvRect &r) const;
    CkuvModelIndex closestIndex(const CkuvRect &target, const std::vector<int> &candidates) const;
    void removeCurrentAndDisabled(std::vector<int> *rows, int current) const;
    bool enabledRow(int row) const;
    // The rubber band follows the pointer from the pressed point.
    void updateElasticBand();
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
    std::vector<bool> hidden;
    // Each row's rectangle in contents coordinates; hidden rows are empty.
    std::vector<CkuvRect> rects;
    std::vector<bool> moved;
    // List mode with wrapping: the first row of each segment and where it
    // starts across the flow.
    std::vector<int> segmentStartRows;
    std::vector<int> segmentPositions;
    CkuvSize contents{0, 0};
    CkuvBspTree tree;
    mutable std::vector<unsigned> visited; // per row: the query that last found it
    mutable unsigned queryMark = 0;
    bool geometryRecursionBlock = false;
    // Batched layout: rows below batchStartRow are in rects; the rest wait
    // for the next batch. The fields after it carry the flow between batches.
    CkuvBasicTimer batchLayoutTimer;
    int batchStartRow = 0;
    bool layoutComplete = false;
    long long batchFlowPos = 0, batchSegPos = 0, batchMaxFlow = 0, batchMaxSeg = 0;
    int batchDeltaSeg = 0;
    CkuvSize batchUniform{-1, -1};
    std::vector<CkuvRect> previousRects; // moved icons keep their place
};

} // namespace Zarvik
