#pragma once

#include "painting/kuvimage.h"
#include "window/views/kuvabstractitemview_p.h"
#include "window/views/kuvtreeview.h"

#include <utility>
#include <vector>

namespace Zarvik {

// One visible row of the tree.
struct CkuvTreeViewItem {
    CkuvModelIndex index; // column 0
    bool expanded = false;
    bool spanning = false;
    int total = 0;  // entries of its subtree that follow it
    int level = 0;  // 0 for the children of the root
    int height = 0; // cached; 0 means not measured yet
};

class KUV_EXPORT CkuvTreeViewPrivate : public CkuvAbstractItemViewPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvTreeView)

    ~CkuvTreeViewPrivate() override;

    void layout(int item);
    int viewIndex(const CkuvModelIndex &index) const;
    // The entry's index (in the first visible column) or, for column >= 0,
    // its sibling in that column.
    CkuvModelIndex modelIndex(int item, int column = -1) const;
    // The first logical column the header does not hide (its count when all are).
    int firstVisibleColumn() const;
    // Lays the rows out again when the first visible column changed.
    void followFirstVisibleColumn();
    int itemHeight(int item) const;
    int indexRowSizeHint(const CkuvModelIndex &index) const;
    int coordinateForItem(int item) const;
    int itemAtCoordinate(int y) const;
    int firstVisibleItem(int *offset = nullptr) const;
    int pageUp(int item) const;
    int pageDown(int item) const;
    int parentItem(int item) const;
    bool hasVisibleChildren(const CkuvModelIndex &parent) const;
    // sorted: the expanded set is known to be in order, a miss needs no walk.
    bool isExpandedIndex(const CkuvModelIndex &index, bool sorted = false) const;
    bool storeExpanded(const CkuvModelIndex &index);
    void expand(int item, bool emitSignal);
    void collapse(int item, bool emitSignal);
    void reexpandChildren(const CkuvModelIndex &parent);
    // Adds delta to the totals of item and its ancestors; a broken parent
    // chain stops the program with the assertion text.
    void addTotal(int item, int delta, const char *assertion);
    // Released from the largest down: the model's sorted store of
    // persistent indexes then shrinks at its end.
    void clearExpanded()
    {
        while (!expandedIndexes.empty())
            expandedIndexes.pop_back();
    }
    // The expand/collapse animation: pictures of the area below the row
    // before and after, a time line from the row's bottom over the block.
    struct AnimatedOperation {
        enum Type { Expand = 0, Collapse = 1 };
        int item = 0;
        int top = 0;    // viewport y of the row's bottom edge
        int height = 0; // the subtree block
        Type type = Expand;
        CkuvPersistentModelIndex index; // the row, for the signal at the end
        CkuvImage before;
        CkuvImage after;
    };
    void prepareAnimatedOperation(int item, AnimatedOperation::Type type);
    void beginAnimatedOperation();
    void endAnimatedOperation();
    int blockHeight(int item) const;
    void drawTree(CkuvPainter *painter, const CkuvRegion &region) const;
    CkuvImage renderTreeToPixmap(const CkuvRect &rect) const;
    // Fills the empty rows from y down to bottom with alternating panels,
    // counting current on so that the parity continues.
    void paintAlternatingRowColors(CkuvPainter *painter, CkuvStyleOptionViewItemV4 *option, int y, int bottom) const;
    // Runs of consecutive visible logical columns between two indexes.
    std::vector<std::pair<int, int>> columnRanges(const CkuvModelIndex &topIndex,
                                                  const CkuvModelIndex &bottomIndex) const;
    // Selects the shown rows from topIndex's to bottomIndex's in ranges
    // that follow the tree: a parent's range resumes after its children.
    void select(const CkuvModelIndex &topIndex, const CkuvModelIndex &bottomIndex, int command);
    bool isRowHiddenIndex(const CkuvModelIndex &index) const;
    bool isSpanning(const CkuvModelIndex &index) const;
    // Only the first column's removal rebuilds the list.
    void columnsAboutToBeRemoved(const CkuvModelIndex &parent, int first, int last);
    void columnsRemoved(const CkuvModelIndex &parent, int first, int last);
    void modelLayoutChanged() override;
    void modelAboutToBeReset() override;
    CkuvModelIndex column0(const CkuvModelIndex &index) const
    {
        return index.column() == 0 ? index : model->index(index.row(), 0, model->parent(index));
    }
    int indentationForItem(int item) const
    {
        if (item < 0 || item >= int(viewItems.size()))
            return 0;
        return indent * (viewItems[item].level + (rootDecoration ? 1 : 0));
    }
    // List position of the row whose branch indicator is under the point,
    // or -1.
    int itemDecorationAt(const CkuvPoint &pos) const;
    void updateScrollBars();
    // First and last visual column meeting a rectangle of the viewport.
    std::pair<int, int> startAndEndColumns(const CkuvRect &rect) const;
    // Repaints the previous and the new current row (the full width while
    // every column shows the focus).
    void currentChanged(const CkuvModelIndex &current, const CkuvModelIndex &previous);
    // The removal walk over parent's block: before the removal (after
    // false) it cuts the rows and their subtrees, after it renumbers the
    // siblings that follow.
    using CkuvAbstractItemViewPrivate::rowsRemoved;
    void rowsRemoved(const CkuvModelIndex &parent, int first, int last, bool after);
    void updateChildCount(int parentItem, int delta);
    void connectSortIndicator(bool on);
    // The view's own connections to a model and a selection model, taken
    // down by their keys.
    void disconnectModel(CkuvAbstractItemModel *from);
    void disconnectSelection(CkuvItemSelectionModel *from);
    void connectCurrentChanged(CkuvItemSelectionModel *s);
    int rowHeight(int item) const { return viewItems.empty() ? 0 : itemHeight(item); }

    CkuvHeaderView *header = nullptr;
    int indent = 20;
    std::vector<CkuvTreeViewItem> viewItems;
    mutable int lastViewedItem = 0;
    int defaultItemHeight = -1;
    bool uniformRowHeights = false;
    bool rootDecoration = true;
    bool itemsExpandable = true;
    bool sortingEnabled = false;
    bool expandsOnDoubleClick = true;
    bool allColumnsShowFocus = false;
    std::vector<CkuvPersistentModelIndex> expandedIndexes; // sorted
    std::vector<CkuvPersistentModelIndex> hiddenIndexes;
    std::vector<CkuvPersistentModelIndex> spanningIndexes;
    std::vector<CkuvModelIndex> *collectAll = nullptr; // expandAll's rows, made persistent afterwards
    bool geometryRecursionBlock = false;
    bool animationsEnabled = false;
    AnimatedOperation animatedOperation;
    int autoExpandDelay = -1;
    CkuvBasicTimer openTimer; // a drag resting over a row
    // One deferred repaint for any number of column resizes.
    int columnResizeTimerID = 0;
    std::vector<int> columnsToUpdate; // logical columns resized since the timer started
    // Painting state: the visual columns meeting the area, the list
    // position of the row being drawn (counting on below the last row for
    // the alternating fill) and whether it spans all columns.
    mutable std::pair<int, int> leftAndRight{0, 0};
    mutable int current = 0;
    mutable bool spanning = false;
    // The receiver of the submit connection: the model when it was made.
    CkuvAbstractItemModel *submitModel = nullptr;
    // The base forgets its pressed index at the release; a double click
    // compares with the press before it.
    CkuvPersistentModelIndex lastPressedIndex;
};

} // namespace Zarvik
