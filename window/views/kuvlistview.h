#pragma once
// The items of one model column under the root as a flow of items: in list
// mode one after another along the flow, optionally wrapped into segments;
// in icon mode each item has its own place, indexed in a BSP tree so that
// only the items under a rectangle are visited.

#include "window/views/kuvabstractitemview.h"

namespace Zarvik {

class CkuvListViewPrivate;

class KUV_EXPORT CkuvListView : public CkuvAbstractItemView {
public:
    KUV_DECLARE_PRIVATE(CkuvListView)

    // Only Static versus any other value matters; other values are kept as given.
    enum Movement { Static = 0, Free = 1 };
    enum Flow { LeftToRight = 0, TopToBottom = 1 };
    enum ResizeMode { Fixed = 0, Adjust = 1 };
    enum LayoutMode { SinglePass = 0, Batched = 1 };
    enum ViewMode { ListMode = 0, IconMode = 1 };

    explicit CkuvListView(CkuvWidget *parent = nullptr);
    ~CkuvListView() override;

    Movement movement() const;
    void setMovement(Movement movement);
    Flow flow() const;
    void setFlow(Flow flow);
    bool isWrapping() const;
    void setWrapping(bool enable);
    ResizeMode resizeMode() const;
    void setResizeMode(ResizeMode mode);
    LayoutMode layoutMode() const;
    void setLayoutMode(LayoutMode mode);
    int spacing() const;
    void setSpacing(int space);
    int batchSize() const;
    void setBatchSize(int batchSize);
    CkuvSize gridSize() const;
    void setGridSize(const CkuvSize &size);
    ViewMode viewMode() const;
    void setViewMode(ViewMode mode);
    int modelColumn() const;
    void setModelColumn(int column);
    bool uniformItemSizes() const;
    void setUniformItemSizes(bool enable);
    bool wordWrap() const;
    void setWordWrap(bool on);
    // Whether a rubber band drawn with the mouse selects the items it meets
    // (in a selection mode that selects more than one item).
    bool isSelectionRectVisible() const;
    void setSelectionRectVisible(bool show);

    bool isRowHidden(int row) const;
    void setRowHidden(int row, bool hide);
    // Forgets which of flow, wrapping, spacing, grid size, movement, resize
    // mode and rubber band the program set: the next view mode change sets
    // them all to its own defaults.
    void clearPropertyFlags();
    void setPositionForIndex(const CkuvPoint &position, const CkuvModelIndex &index);
    CkuvRect rectForIndex(const CkuvModelIndex &index) const;
    CkuvSize contentsSize() const;
    void resizeContents(int width, int height);
    // The index's row in the layout, -1 for an index that is not shown.
    int visualIndex(const CkuvModelIndex &index) const;

    CkuvRect visualRect(const CkuvModelIndex &index) const override;
    void scrollTo(const CkuvModelIndex &index, ScrollHint hint = EnsureVisible) override;
    CkuvModelIndex indexAt(const CkuvPoint &point) const override;
    void reset() override;
    void setRootIndex(const CkuvModelIndex &index) override;
    void doItemsLayout() override;
    void dataChanged(const CkuvModelIndex &topLeft, const CkuvModelIndex &bottomRight) override;
    void rowsInserted(const CkuvModelIndex &parent, int start, int end) override;
    void rowsAboutToBeRemoved(const CkuvModelIndex &parent, int start, int end) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    bool kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv) override;

protected:
    void paintEvent(CkuvPaintEvent *e) override;
    void mouseMoveEvent(CkuvMouseEvent *e) override;
    void mouseReleaseEvent(CkuvMouseEvent *e) override;
    void resizeEvent(CkuvResizeEvent *e) override;
    void timerEvent(CkuvTimerEvent *e) override;
    CkuvModelIndex moveCursor(CursorAction cursorAction, CkuvFlags<KUV::KeyboardModifier> modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const CkuvModelIndex &index) const override;
    void setSelection(const CkuvRect &rect, CkuvFlags<CkuvItemSelectionModel::SelectionFlag> command) override;
    CkuvRegion visualRegionForSelection(const CkuvItemSelection &selection) const override;
    CkuvModelIndexList selectedIndexes() const override;
    CkuvStyleOptionViewItemV4 viewOptions() const override;

    CkuvListView(CkuvListViewPrivate *dd, CkuvWidget *parent);

private:
    void initialize();
};

} // namespace Zarvik
